/*
 * Serves a specification listing's tree to Qt views from one flat array, where a node's array
 * position is its id and the internal id of its model index, and each node keeps its parent id,
 * its row among its siblings, its depth and its children's ids. BuildProcedural and BuildObj
 * reduce the descriptors to (program, type or section) pairs, and buildLevels turns them into two
 * levels inside one model reset. AddChildren later hangs a builder's sub-tree below a node that
 * has none, as a row insertion. index, parent and AncestorAt read only the stored ids, rows and
 * depths.
 */
#include "SpecsTreeModel.h"

TSpecsTreeModel::TSpecsTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void TSpecsTreeModel::Clear()
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    endResetModel();
}

// Appends a node and returns its id, which is the array size before the append; its row is the
// number of siblings it joins and its depth is one more than its parent's, or 0 at top level.
int TSpecsTreeModel::addNode(int parent, const QString &caption, int icon, int selectedIcon, int descriptor, int line)
{
    TNode node;
    node.Caption = caption;
    node.Icon = icon;
    node.SelectedIcon = selectedIcon;
    node.Parent = parent;
    node.Descriptor = descriptor;
    node.Line = line;
    const int id = int(m_nodes.size());
    QList<int> &siblings = parent < 0 ? m_top : m_nodes[parent].Children;
    node.Row = int(siblings.size());
    node.Depth = parent < 0 ? 0 : m_nodes.at(parent).Depth + 1;
    // The id goes into siblings before the node goes into m_nodes: siblings may be a reference
    // into m_nodes, and growing m_nodes first could move it.
    siblings << id;
    m_nodes << node;
    return id;
}

template<typename Caption>
void TSpecsTreeModel::buildLevels(const QList<QPair<int, int>> &programAndType, const QStringList &programs, Caption caption)
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    m_nodes.reserve(programAndType.size() * 2);
    // A new top node starts whenever the program differs from the previous descriptor's, and type
    // is reset then, so the first type below it always gets a node. For example, pairs
    // (0,1),(0,1),(0,3),(1,3) give program 0 with type nodes for descriptors 0 and 2, and program
    // 1 with a type node for descriptor 3.
    int program = -2, type = -2, top = -1;
    for (int d = 0; d < programAndType.size(); ++d) {
        const auto [p, t] = programAndType.at(d);
        if (p != program || top < 0) {
            // programs.value gives an empty caption for a program index outside the list; program
            // nodes use icons 7 and 8, and type nodes use 5 and 6.
            top = addNode(-1, programs.value(p), 7, 8, d, -1);
            program = p;
            type = -2;
        }
        if (t != type) {
            addNode(top, caption(t), 5, 6, d, -1);
            type = t;
        }
    }
    endResetModel();
}

void TSpecsTreeModel::BuildProcedural(const TSpecsListing &listing)
{
    QList<QPair<int, int>> levels;
    levels.reserve(listing.Descriptors().size());
    for (const TSpecsDescriptor &d : listing.Descriptors())
        levels << qMakePair(int(d.ProgramIndex), int(d.ListType));
    // A type line naming no list type still shows its entry.
    buildLevels(levels, listing.Programs(), [](int type) {
        const QString caption = SpecsListing::ListTypeCaption(type);
        return caption.isEmpty() ? QStringLiteral("Other list") : caption;
    });
}

void TSpecsTreeModel::BuildObj(const TSpecsObjListing &listing)
{
    QList<QPair<int, int>> levels;
    levels.reserve(listing.Descriptors().size());
    for (const TSpecsObjDescriptor &d : listing.Descriptors())
        levels << qMakePair(int(d.ProgramIndex), int(d.SectionType));
    buildLevels(levels, listing.Programs(), [](int section) { return SpecsObj::SectionCaption(section); });
}

// Copies a builder node and then its sub-tree, depth first; these nodes carry no descriptor and
// show the same icon whether selected or not.
void TSpecsTreeModel::addTree(int parent, const TSpecsNode &node)
{
    const int id = addNode(parent, node.Caption, node.Icon, node.Icon, -1, node.Line);
    for (const TSpecsNode &child : node.Children)
        addTree(id, child);
}

void TSpecsTreeModel::AddChildren(const QModelIndex &parent, const std::vector<TSpecsNode> &nodes)
{
    const int id = nodeOf(parent);
    // Nothing is added for an invalid or foreign index, for a node that already has children (so
    // choosing it again adds no duplicates), or for an empty list, which would make an insertion
    // range from 0 to -1.
    if (id < 0 || !m_nodes.at(id).Children.isEmpty() || nodes.empty())
        return;
    // Only the direct children are announced, as rows counted from 0 because the node had none;
    // their descendants go in during the same insertion.
    beginInsertRows(parent, 0, int(nodes.size()) - 1);
    for (const TSpecsNode &node : nodes)
        addTree(id, node);
    endInsertRows();
}

// Indexes of another model, or ids past the array, map to -1.
int TSpecsTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int id = int(index.internalId());
    return id >= 0 && id < m_nodes.size() ? id : -1;
}

int TSpecsTreeModel::DescriptorOf(const QModelIndex &index) const
{
    const int id = nodeOf(index);
    return id < 0 ? -1 : m_nodes.at(id).Descriptor;
}

int TSpecsTreeModel::LineOf(const QModelIndex &index) const
{
    const int id = nodeOf(index);
    return id < 0 ? -1 : m_nodes.at(id).Line;
}

int TSpecsTreeModel::DepthOf(const QModelIndex &index) const
{
    const int id = nodeOf(index);
    return id < 0 ? -1 : m_nodes.at(id).Depth;
}

QString TSpecsTreeModel::CaptionOf(const QModelIndex &index) const
{
    const int id = nodeOf(index);
    return id < 0 ? QString() : m_nodes.at(id).Caption;
}

QModelIndex TSpecsTreeModel::AncestorAt(const QModelIndex &index, int depth) const
{
    int id = nodeOf(index);
    // A node shallower than the depth asked for has no ancestor there; otherwise the parent chain
    // is followed up, so a depth-2 sub-tree node asked for depth 0 yields its program node.
    if (id < 0 || m_nodes.at(id).Depth < depth)
        return {};
    while (m_nodes.at(id).Depth > depth)
        id = m_nodes.at(id).Parent;
    return createIndex(m_nodes.at(id).Row, 0, quintptr(id));
}

QModelIndex TSpecsTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const int p = nodeOf(parent);
    if (parent.isValid() && p < 0)
        return {};
    const QList<int> &siblings = p < 0 ? m_top : m_nodes.at(p).Children;
    if (row >= siblings.size())
        return {};
    return createIndex(row, 0, quintptr(siblings.at(row)));
}

QModelIndex TSpecsTreeModel::parent(const QModelIndex &child) const
{
    const int id = nodeOf(child);
    if (id < 0)
        return {};
    const int p = m_nodes.at(id).Parent;
    return p < 0 ? QModelIndex() : createIndex(m_nodes.at(p).Row, 0, quintptr(p));
}

int TSpecsTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    const int id = nodeOf(parent);
    return id < 0 ? 0 : int(m_nodes.at(id).Children.size());
}

int TSpecsTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TSpecsTreeModel::data(const QModelIndex &index, int role) const
{
    const int id = nodeOf(index);
    if (id < 0)
        return {};
    const TNode &node = m_nodes.at(id);
    switch (role) {
    case Qt::DisplayRole:
        return node.Caption;
    case IconRole:
        return node.Icon;
    case SelectedIconRole:
        return node.SelectedIcon;
    default:
        return {};
    }
}
