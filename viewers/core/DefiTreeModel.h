#pragma once
// The violations of a deficiency report as a tree in one of three orders:
// by source (source, level, rule, line range), by level (level, rule,
// source, line range) or by rule (rule, source, line range). Nodes live in
// one flat array, so a report of tens of thousands of violations builds and
// re-sorts at once and a view asks for rows without copying.

#include "DefiReport.h"

#include <QAbstractItemModel>
#include <QList>

enum class TDefiSortOrder { BySource, ByLevel, ByRuleName };

class TDefiTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TDefiTreeModel(QObject *parent = nullptr);

    // The report stays the caller's and must outlive the model's use of it.
    void SetReport(const TDefiReport *report);
    const TDefiReport *Report() const { return m_report; }

    // Sorts the report's descriptors by the order and builds the tree anew.
    void Build(TDefiSortOrder order);
    TDefiSortOrder Order() const { return m_order; }
    // True while the tree is being rebuilt.
    bool Building() const { return m_building; }

    // The descriptor a node carries (source and line-range nodes); nullptr for others.
    const TDefiDescriptor *DescriptorOf(const QModelIndex &index) const;
    // The node's depth: 0 for the top level.
    int DepthOf(const QModelIndex &index) const;
    // The line-range caption of a descriptor: "12" or "12-15"; "?" when it has no line.
    static QString RangeCaption(const TDefiDescriptor &d);
    // The descriptors in the order of the last build.
    const QList<TDefiDescriptor> &Sorted() const { return m_sorted; }
    int NodeCount() const { return int(m_nodes.size()); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Nodes without descriptor cannot be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct TNode
    {
        QString Caption;
        int Parent = -1;   // -1: top level
        int Row = 0;
        int Depth = 0;
        int Descriptor = -1;   // into m_sorted
        QList<int> Children;
    };
    int addNode(int parent, const QString &caption, int descriptor);
    QString sourceCaption(int sourceIndex) const;

    const TDefiReport *m_report = nullptr;
    TDefiSortOrder m_order = TDefiSortOrder::BySource;
    bool m_building = false;
    QList<TDefiDescriptor> m_sorted;
    QList<TNode> m_nodes;
    QList<int> m_top;
};
