#pragma once
// The tree of a specification listing: programs, below them their list
// types or sections, and below those the sub-trees made on first choice.
// Nodes live in one flat array, so a listing of tens of thousands of lines
// shows its tree at once.

#include "SpecsListing.h"

#include <QAbstractItemModel>
#include <QList>

class TSpecsTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The icon number of a node (the frames map it to a picture).
    static constexpr int IconRole = Qt::UserRole + 1;
    // The icon number when the node is selected.
    static constexpr int SelectedIconRole = Qt::UserRole + 2;

    explicit TSpecsTreeModel(QObject *parent = nullptr);

    // A top node per program change, below it a node per list-type change.
    void BuildProcedural(const TSpecsListing &listing);
    // The same for the sections of a module specification.
    void BuildObj(const TSpecsObjListing &listing);
    void Clear();

    // Adds sub-tree nodes below a node that has none yet.
    void AddChildren(const QModelIndex &parent, const std::vector<TSpecsNode> &nodes);

    // The descriptor a program, list-type or section node carries; -1 for others.
    int DescriptorOf(const QModelIndex &index) const;
    // The entry line a sub-tree node carries; -1 for others.
    int LineOf(const QModelIndex &index) const;
    int DepthOf(const QModelIndex &index) const;
    QString CaptionOf(const QModelIndex &index) const;
    // The ancestor on a depth (the node itself when it is that deep).
    QModelIndex AncestorAt(const QModelIndex &index, int depth) const;
    int NodeCount() const { return int(m_nodes.size()); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct TNode
    {
        QString Caption;
        int Icon = 0;
        int SelectedIcon = 0;
        int Parent = -1;   // -1: top level
        int Row = 0;
        int Depth = 0;
        int Descriptor = -1;
        int Line = -1;
        QList<int> Children;
    };
    int addNode(int parent, const QString &caption, int icon, int selectedIcon, int descriptor, int line);
    void addTree(int parent, const TSpecsNode &node);
    // Top and second-level nodes for (program, type) per descriptor.
    template<typename Caption>
    void buildLevels(const QList<QPair<int, int>> &programAndType, const QStringList &programs, Caption caption);
    int nodeOf(const QModelIndex &index) const;

    QList<TNode> m_nodes;
    QList<int> m_top;
};
