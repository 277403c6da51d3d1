#pragma once
// A viewer page's deficiency report: the violations as a tree in one of
// three orders, the statistics of the chosen violation's source above it,
// and that source beside it with the violation's lines selected and red.
// The report and its tree are the core model's; the frame only shows them.

#include "DefiReport.h"
#include "DefiTreeModel.h"
#include "ViewerBaseFrame.h"

#include <QList>
#include <QString>
#include <QTextEdit>

class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeView;
class QWidget;

class TFrameDefi : public TFrameViewerBase
{
    Q_OBJECT
public:
    explicit TFrameDefi(QWidget *parent = nullptr);

    QWidget *PanelDefiTop;
    QLabel *Label1;
    QPushButton *BitBtnPrint;
    QPushButton *BitBtnClose;
    QSplitter *SplitterDefi;
    QLabel *LabelCounters;
    QTreeView *TreeView1;
    QPlainTextEdit *RichEditSourceView;

    // What the report is read with: the output directory whose "Defis"
    // folder gives component and module, the lookup of the job's sources,
    // and whether duplicate source names are errors (languages "DLI", "SQL").
    void SetJob(const QString &outputDirectory, const TDefiSourceLookup &lookup, bool duplicatesAreErrors);
    // Reads the report; raises EFileError. The tree is built in source order.
    void LoadFile(const QString &fileName) override;
    void SetViewerFont(const QFont &font) override;
    // The print dialog, then the source shown with its name as the job title.
    void PrintContent() override;
    QWidget *TextView() const override;
    void SortBy(TDefiSortOrder order);

    QDateTime ReportDate() const { return FileDate(); }
    QString ShownSourceFile() const { return m_shownSourceFile; }
    const TDefiReportPlace &Place() const { return m_place; }
    const TDefiReport &Report() const { return m_report; }
    TDefiTreeModel *Model() const { return m_model; }
    // The line ranges marked red in the shown source, 1-based.
    QList<QPair<int, int>> MarkedRanges() const { return m_marked; }

    // The four lines shown when a report holds no statistics.
    static QString NoStatisticsText();

private:
    // Before a node becomes current: loads its source when it is another
    // one; false when the source cannot be shown (reported).
    bool nodeChanging(const QModelIndex &index);
    void nodeChanged(const QModelIndex &index);
    void showSource(int sourceIndex);
    void showStatistics(int sourceIndex);
    void markLines(int first, int last);
    void showCaretLine();
    void reportDuplicates();

    TDefiTreeModel *m_model;
    TDefiReport m_report;
    TDefiReportPlace m_place;
    TDefiSourceLookup m_lookup;
    QString m_outputDirectory;
    bool m_duplicatesAreErrors = false;
    QString m_shownSourceFile;
    int m_shownSource = -2;   // -2: none shown yet
    QList<QPair<int, int>> m_marked;
    QList<QTextEdit::ExtraSelection> m_red;
    bool m_quiet = false;   // selection and caret moved by the frame itself
};
