/*
 * Presents a report's descriptors as a one-column Qt item tree whose grouping levels depend on the
 * chosen order. Build copies and stable-sorts the descriptors, then walks them once: it adds
 * grouping nodes wherever a level key changes and one node per distinct line range. All nodes sit
 * in the flat m_nodes list and link to each other by index (Parent, Children, Row), and each
 * QModelIndex carries its node's index as internalId. index, parent, rowCount, data and flags only
 * read that list. Build and SetReport both wrap their changes in a model reset.
 */
#include "DefiTreeModel.h"

#include <algorithm>
#include <tuple>

TDefiTreeModel::TDefiTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// The tree is emptied, not rebuilt, so views show nothing until Build is called for the new
// report.
void TDefiTreeModel::SetReport(const TDefiReport *report)
{
    beginResetModel();
    m_report = report;
    m_sorted.clear();
    m_nodes.clear();
    m_top.clear();
    endResetModel();
}

QString TDefiTreeModel::RangeCaption(const TDefiDescriptor &d)
{
    // A cut-off report can end in a violation without any line.
    if (d.FirstLine < 0 && d.LastLine < 0)
        return QStringLiteral("?");
    if (d.FirstLine == d.LastLine)
        return QString::number(d.FirstLine);
    return QString::number(d.FirstLine) + u'-' + QString::number(d.LastLine);
}

// QList::value yields an empty string for an index past the name list. This is reached only from
// Build's loop, which runs only when a report supplied descriptors, so m_report is set here.
QString TDefiTreeModel::sourceCaption(int sourceIndex) const
{
    // Violations before any source header belong to no source.
    return sourceIndex >= 0 ? m_report->SourceNames().value(sourceIndex) : QStringLiteral("?");
}

int TDefiTreeModel::addNode(int parent, const QString &caption, int descriptor)
{
    TNode node;
    node.Caption = caption;
    node.Parent = parent;
    node.Descriptor = descriptor;
    // Top-level nodes have no parent entry, so their sibling list is m_top.
    QList<int> &siblings = parent < 0 ? m_top : m_nodes[parent].Children;
    // Row is the node's position among its siblings when it is added. Siblings are only ever
    // appended, so this stays its row for parent() to report.
    node.Row = int(siblings.size());
    node.Depth = parent < 0 ? 0 : m_nodes[parent].Depth + 1;
    // The node's index in m_nodes becomes its id and later its QModelIndex internalId.
    const int id = int(m_nodes.size());
    // The id goes into the sibling list before the node goes into m_nodes, because appending to
    // m_nodes may reallocate it and leave the siblings reference dangling.
    siblings << id;
    m_nodes << std::move(node);
    return id;
}

void TDefiTreeModel::Build(TDefiSortOrder order)
{
    beginResetModel();
    // m_building is raised only after beginResetModel, so slots reacting to modelAboutToBeReset
    // still see false.
    m_building = true;
    m_order = order;
    m_nodes.clear();
    m_top.clear();
    // With no report, m_sorted is empty, the loop below does not run, and the result is an empty
    // tree.
    m_sorted = m_report ? m_report->Descriptors() : QList<TDefiDescriptor>();
    // Each descriptor adds at most its group nodes plus one range node, so this reserves room for
    // about two nodes per descriptor.
    m_nodes.reserve(m_sorted.size() * 2 + 16);

    using Key = std::tuple<int, int, int, int>;
    const auto keyOf = [order](const TDefiDescriptor &d) -> Key {
        switch (order) {
        case TDefiSortOrder::BySource:
            return {d.SourceIndex, d.Level, d.FirstLine, 0};
        case TDefiSortOrder::ByLevel:
            return {d.Level, d.RuleIndex, d.SourceIndex, d.FirstLine};
        case TDefiSortOrder::ByRuleName:
            break;
        }
        return {d.RuleIndex, d.Level, d.SourceIndex, d.FirstLine};
    };
    // The sort is stable, so descriptors with equal keys keep the order the report gave them.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [&keyOf](const TDefiDescriptor &a, const TDefiDescriptor &b) { return keyOf(a) < keyOf(b); });

    // The keys of the levels above the range nodes, top first.
    const auto levelKeys = [order](const TDefiDescriptor &d) -> QList<int> {
        switch (order) {
        case TDefiSortOrder::BySource:
            return {d.SourceIndex, d.Level, d.RuleIndex};
        case TDefiSortOrder::ByLevel:
            return {d.Level, d.RuleIndex, d.SourceIndex};
        case TDefiSortOrder::ByRuleName:
            break;
        }
        return {d.RuleIndex, d.SourceIndex};
    };
    const auto caption = [this, order](int depth, const TDefiDescriptor &d) -> QString {
        const auto rule = [this](int i) { return m_report->RuleNames().value(i); };
        switch (order) {
        case TDefiSortOrder::BySource:
            return depth == 0 ? sourceCaption(d.SourceIndex) : depth == 1 ? TDefiReport::LevelName(d.Level) : rule(d.RuleIndex);
        case TDefiSortOrder::ByLevel:
            return depth == 0 ? TDefiReport::LevelName(d.Level) : depth == 1 ? rule(d.RuleIndex) : sourceCaption(d.SourceIndex);
        case TDefiSortOrder::ByRuleName:
            break;
        }
        return depth == 0 ? rule(d.RuleIndex) : sourceCaption(d.SourceIndex);
    };
    // The level whose nodes carry a descriptor: the source's.
    const int sourceDepth = order == TDefiSortOrder::BySource ? 0 : order == TDefiSortOrder::ByLevel ? 2 : 1;

    QList<int> previousKeys;
    QList<int> path;          // the current node of each level above the ranges
    QString lastRange;        // caption of the last range node under the current parent
    for (int i = 0; i < m_sorted.size(); ++i) {
        const TDefiDescriptor &d = m_sorted[i];
        const QList<int> keys = levelKeys(d);
        // changed counts the leading level keys shared with the previous descriptor. Example:
        // previous {3,1,7}, current {3,2,7} gives changed = 1, so the level-0 node is kept and new
        // nodes are added at depths 1 and 2.
        int changed = 0;
        if (!previousKeys.isEmpty())
            while (changed < keys.size() && keys[changed] == previousKeys[changed])
                ++changed;
        if (previousKeys.isEmpty() || changed < keys.size()) {
            // Path entries below the first changed level belong to the previous group and are
            // dropped before the new ones are appended.
            path.resize(changed);
            for (int depth = changed; depth < keys.size(); ++depth)
                path << addNode(depth == 0 ? -1 : path[depth - 1], caption(depth, d), depth == sourceDepth ? i : -1);
            // Clearing lastRange makes the first range under a new parent always get a node.
            lastRange.clear();
        }
        const QString range = RangeCaption(d);
        // Consecutive descriptors with the same range caption under one parent share a single
        // node, which points at the first of them.
        if (range != lastRange) {
            addNode(path.last(), range, i);
            lastRange = range;
        }
        previousKeys = keys;
    }
    m_building = false;
    endResetModel();
}

const TDefiDescriptor *TDefiTreeModel::DescriptorOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const int d = m_nodes[int(index.internalId())].Descriptor;
    // The pointer refers into m_sorted, so it is valid only until the next Build or SetReport
    // replaces that list.
    return d >= 0 ? &m_sorted[d] : nullptr;
}

int TDefiTreeModel::DepthOf(const QModelIndex &index) const
{
    return index.isValid() ? m_nodes[int(index.internalId())].Depth : -1;
}

QModelIndex TDefiTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists, so any other column yields an invalid index.
    if (column != 0 || row < 0)
        return QModelIndex();
    const QList<int> &children = parent.isValid() ? m_nodes[int(parent.internalId())].Children : m_top;
    if (row >= children.size())
        return QModelIndex();
    return createIndex(row, 0, quintptr(children[row]));
}

QModelIndex TDefiTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int p = m_nodes[int(child.internalId())].Parent;
    if (p < 0)
        return QModelIndex();
    // The parent's row comes from the Row stored when it was added, which avoids searching its
    // siblings.
    return createIndex(m_nodes[p].Row, 0, quintptr(p));
}

int TDefiTreeModel::rowCount(const QModelIndex &parent) const
{
    // Per Qt convention, only column-0 items have children.
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? m_nodes[int(parent.internalId())].Children.size() : m_top.size());
}

int TDefiTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TDefiTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return m_nodes[int(index.internalId())].Caption;
}

Qt::ItemFlags TDefiTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_nodes[int(index.internalId())].Descriptor >= 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
