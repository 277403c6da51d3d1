/*
 * Shows a flat source list as a table. The first column is the file path with its check box; the
 * others are derived values of each ticked source: component, module, unique name and, when
 * switched on, the compacted path. Any structural change in the list (reset, insert, remove, move,
 * layout change) resets this model as a whole. A data change is widened to every column of the
 * affected rows. StructureChanged repaints all cells when derived values change but no row does,
 * and SetCompactedShown changes the column count through a reset.
 */
#include "SourceColumns.h"

#include "SourceStructure.h"

// Keeps a reference to sources, so the list must outlive this model; every cell is read live from
// it and nothing is cached here.
TSourceColumns::TSourceColumns(TShellSourceList &sources, QObject *parent)
    : QAbstractTableModel(parent), m_sources(sources)
{
    // Rows come and go with the list; a tick or text changes its row in place.
    const auto reset = [this] {
        // An empty reset pair is enough because no rows are cached: views simply ask again for
        // rowCount and data.
        beginResetModel();
        endResetModel();
    };
    connect(&sources, &QAbstractItemModel::modelReset, this, reset);
    connect(&sources, &QAbstractItemModel::rowsInserted, this, reset);
    connect(&sources, &QAbstractItemModel::rowsRemoved, this, reset);
    connect(&sources, &QAbstractItemModel::rowsMoved, this, reset);
    // A sort moves rows: the view starts afresh rather than keep a row on another file.
    connect(&sources, &QAbstractItemModel::layoutChanged, this, reset);
    // The list has one column, but the derived columns depend on the same path and tick. A change
    // to rows 2..4 is therefore sent on as index(2,0)..index(4,last) so that every column
    // repaints.
    connect(&sources, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
    });
}

void TSourceColumns::SetCompactedShown(bool shown)
{
    // The same value causes no reset, so views keep their selection and scroll position.
    if (shown == m_compacted)
        return;
    // The column count changes, so this uses a full reset rather than column insert or remove
    // signals.
    beginResetModel();
    m_compacted = shown;
    endResetModel();
}

void TSourceColumns::StructureChanged()
{
    // Guarded because on an empty list index(rowCount() - 1, ...) would be index(-1, ...), which
    // is invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TSourceColumns::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sources.Count();
}

int TSourceColumns::columnCount(const QModelIndex &parent) const
{
    // Relies on Compacted being the column right after UniqueName: shown, the table ends at
    // Compacted, otherwise at UniqueName.
    return parent.isValid() ? 0 : (m_compacted ? Compacted + 1 : UniqueName + 1);
}

QVariant TSourceColumns::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Rows at or past the list's current count answer nothing, as do invalid indexes.
    if (!index.isValid() || row >= m_sources.Count())
        return {};
    // The path column passes every other role, such as the check state, straight to the list, so
    // the tick shown is the list's own.
    if (index.column() == Path && role != Qt::DisplayRole)
        return m_sources.data(m_sources.index(row), role);
    // Derived columns answer only display and tooltip roles.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QString path = m_sources.PathAt(row);
    // Every column's tooltip is the full path, whatever the cell shows.
    if (role == Qt::ToolTipRole)
        return path;
    // Unticked sources take no part in the structure.
    const bool ticked = m_sources.CheckedAt(row);
    const TSourceDerived d = m_sources.DerivedAt(row);
    switch (index.column()) {
    // Ticked rows show the list's RelativePath form; unticked ones show the full path and leave
    // their derived cells blank.
    case Path: return ticked ? m_sources.RelativePath(path) : path;
    case Component: return ticked ? d.Component : QString();
    case Module: return ticked ? d.Module : QString();
    // The unique name appears only when the derived Duplicate count is above zero, so most rows
    // leave this column empty.
    case UniqueName: return ticked && d.Duplicate > 0 ? d.UniqueName() : QString();
    case Compacted: return ticked ? d.Compacted : QString();
    default: return {};
    }
}

bool TSourceColumns::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the path column can be edited. The tick or text goes to the list, and the list's
    // dataChanged comes back through the constructor's hook to repaint the whole row.
    if (!index.isValid() || index.column() != Path)
        return false;
    return m_sources.setData(m_sources.index(index.row()), value, role);
}

Qt::ItemFlags TSourceColumns::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags own = m_sources.flags(m_sources.index(index.row()));
    // Only the path column keeps the checkable flag, so each row shows a single check box; other
    // columns take the list's flags without it.
    return index.column() == Path ? own : own & ~Qt::ItemIsUserCheckable;
}

QVariant TSourceColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Path: return QStringLiteral("Source file");
    case Component: return QStringLiteral("Component");
    case Module: return QStringLiteral("Module");
    case UniqueName: return QStringLiteral("Unique name");
    case Compacted: return QStringLiteral("Compacted path");
    default: return {};
    }
}
