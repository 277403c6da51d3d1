/*
 * A viewer page for a DEFI report: on the left a tree of the report's descriptors with a
 * statistics label above it, on the right the chosen descriptor's source file, read-only. SetJob
 * stores what LoadFile and showSource use later. LoadFile resets the page, loads the report, hands
 * it to the tree model and builds the tree by source. When the current node changes, the
 * descriptor's source is loaded first if another one is shown, and the selection goes back when
 * that fails; the caret then moves to the descriptor's lines and marks them red. m_quiet keeps
 * programmatic caret and selection changes out of the handlers.
 */
#include "DefiFrame.h"

#include "Commands.h"
#include "DialogService.h"
#include "LayoutHelpers.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "ViewerText.h"
#include "WidgetRoutines.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeView>
#include <QVBoxLayout>

TFrameDefi::TFrameDefi(QWidget *parent)
    : TFrameViewerBase(parent)
    , m_model(new TDefiTreeModel(this))
{
    PanelDefiTop = new QWidget(this);
    PanelDefiTop->setObjectName(QStringLiteral("PanelDefiTop"));
    Label1 = new QLabel(PanelDefiTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtnPrint = new QPushButton(QStringLiteral("&Print"), PanelDefiTop);
    BitBtnPrint->setObjectName(QStringLiteral("BitBtnPrint"));
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), PanelDefiTop);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    auto *top = new QHBoxLayout(PanelDefiTop);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(Label1, 1);
    top->addWidget(BitBtnPrint);
    top->addWidget(BitBtnClose);

    SplitterDefi = new QSplitter(Qt::Horizontal, this);
    SplitterDefi->setObjectName(QStringLiteral("SplitterDefi"));
    auto *left = new QWidget(SplitterDefi);
    left->setObjectName(QStringLiteral("PanelDefiTree"));
    LabelCounters = new QLabel(left);
    LabelCounters->setObjectName(QStringLiteral("LabelCounters"));
    LabelCounters->setTextFormat(Qt::PlainText);
    TreeView1 = new QTreeView(left);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // Rows of one height: the view need not measure tens of thousands of nodes.
    TreeView1->setUniformRowHeights(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setModel(m_model);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(LabelCounters);
    leftLayout->addWidget(TreeView1, 1);

    RichEditSourceView = new QPlainTextEdit(SplitterDefi);
    RichEditSourceView->setObjectName(QStringLiteral("RichEditSourceView"));
    RichEditSourceView->setReadOnly(true);
    RichEditSourceView->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEditSourceView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The source view, the splitter's second widget, takes any extra width.
    SplitterDefi->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelDefiTop);
    layout->addWidget(SplitterDefi, 1);

    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { PrintContent(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &TFrameViewerBase::CloseRequested);
    // Changes are ignored while m_quiet is set or the model is building, and for nodes that carry
    // no descriptor.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (m_quiet || m_model->Building() || !m_model->DescriptorOf(current))
                    return;
                if (!nodeChanging(current)) {
                    // The source cannot be shown: the selection stays where it was.
                    const QScopedValueRollback quiet(m_quiet, true);
                    TreeView1->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
                    return;
                }
                nodeChanged(current);
            });
    connect(RichEditSourceView, &QPlainTextEdit::cursorPositionChanged, this, [this] { showCaretLine(); });
}

QString TFrameDefi::NoStatisticsText()
{
    return QStringLiteral("Statistical data is not available.\nThe DEFI listing was incomplete\n"
                          "Probably embedded binary zeros can be found\nin a source program literal");
}

void TFrameDefi::SetViewerFont(const QFont &font)
{
    TFrameViewerBase::SetViewerFont(font);
    RichEditSourceView->setFont(font);
    LabelCounters->setFont(font);
    // The statistics are as wide as their widest line can be.
    LabelCounters->parentWidget()->setMinimumWidth(
        TextPixelWidth(QStringLiteral("Number of major Rule Violations = 99999"), font) + 10);
}

// LoadFile reads the output directory and the duplicates setting, and showSource reads the lookup,
// so these values hold for the next load and the sources it shows.
void TFrameDefi::SetJob(const QString &outputDirectory, const TDefiSourceLookup &lookup, bool duplicatesAreErrors)
{
    m_outputDirectory = outputDirectory;
    m_lookup = lookup;
    m_duplicatesAreErrors = duplicatesAreErrors;
}

void TFrameDefi::LoadFile(const QString &fileName)
{
    SetFileName(fileName);
    QString relative = DefiReports::RelativePath(fileName, m_outputDirectory);
    // A file for which RelativePath gives nothing is placed by its bare file name.
    if (relative.isEmpty())
        relative = QFileInfo(fileName).fileName();
    m_place = TDefiReportPlace::FromRelativePath(relative);
    Label1->setText(m_place.Caption());
    RichEditSourceView->clear();
    LabelCounters->clear();
    // Called again so that the statistics panel's minimum width follows the current font.
    SetViewerFont(RichEditSourceView->font());
    // nodeChanging compares each chosen descriptor's source against this, so the first choice
    // loads its source.
    m_shownSource = -2;
    m_shownSourceFile.clear();
    m_marked.clear();
    m_red.clear();
    // The red marks of the previous report are removed before it is replaced.
    RichEditSourceView->setExtraSelections(m_red);

    // The report is loaded and its duplicates reported before the model points at it; SortBy then
    // builds the tree ordered by source.
    m_report.Load(fileName, m_duplicatesAreErrors);
    reportDuplicates();
    m_model->SetReport(&m_report);
    // Nothing to choose in the tree: say at once why nothing is shown.
    if (m_report.Descriptors().isEmpty() && !m_report.HasStatistics()) {
        LabelCounters->setText(NoStatisticsText());
        if (StatusBar)
            StatusBar->ShowWarning(QStringLiteral("Probably embedded binary zeros can be found in a source program literal"));
    }
    SortBy(TDefiSortOrder::BySource);
}

void TFrameDefi::reportDuplicates()
{
    if (!StatusBar)
        return;
    for (const QString &name : m_report.DuplicateSources())
        StatusBar->AddError(QStringLiteral("Duplicate source names! - ") + name, true);
}

void TFrameDefi::SortBy(TDefiSortOrder order)
{
    m_model->Build(order);
}

bool TFrameDefi::nodeChanging(const QModelIndex &index)
{
    const TDefiDescriptor *d = m_model->DescriptorOf(index);
    // With no descriptor, or with its source already shown, there is nothing to load and the
    // change goes on; otherwise it goes on only when RunCommand returns true for showSource.
    if (!d || d->SourceIndex == m_shownSource)
        return true;
    return RunCommand(StatusBar, [this, d] { showSource(d->SourceIndex); });
}

void TFrameDefi::showSource(int sourceIndex)
{
    if (StatusBar)
        StatusBar->ClearMessage();
    // value gives an empty name for an index outside the source names.
    const QString name = m_report.SourceNames().value(sourceIndex);
    m_place.SourceName = name;
    Label1->setText(m_place.Caption());
    // Statistics come before the lookup, so they show even when the source file is not found.
    showStatistics(sourceIndex);

    // Until this method returns, the caret moves caused by clearing and filling the view put no
    // position on the status bar.
    const QScopedValueRollback quiet(m_quiet, true);
    RichEditSourceView->clear();
    m_red.clear();
    m_marked.clear();
    RichEditSourceView->setExtraSelections(m_red);
    // Set before the lookup; a failed lookup sets it back to -2 below.
    m_shownSource = sourceIndex;
    m_shownSourceFile.clear();
    bool found = false;
    const QString path = m_lookup.Locate(m_place, name, found);
    if (!found) {
        // Nothing shown: the next choice of this source tries again.
        m_shownSource = -2;
        if (StatusBar)
            StatusBar->ErrorAndAbort(QStringLiteral("Source file ") + path + QStringLiteral(" is not available"));
        return;
    }
    // UTF-16 after a byte order mark, else the code page; a source is never re-indented as XML.
    RichEditSourceView->setPlainText(ViewerText::FromBytes(TextFile::readBytes(path), QString()).Text);
    // Set only once the text is in the view; nodeChanged and PrintContent do nothing while it is
    // empty.
    m_shownSourceFile = path;
}

void TFrameDefi::showStatistics(int sourceIndex)
{
    if (m_report.HasStatistics()) {
        // The label shows plain text, so CR LF becomes LF.
        LabelCounters->setText(m_report.StatisticsTextOf(sourceIndex).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return;
    }
    LabelCounters->setText(NoStatisticsText());
    if (StatusBar)
        StatusBar->ShowWarning(QStringLiteral("Probably embedded binary zeros can be found in a source program literal"));
}

void TFrameDefi::nodeChanged(const QModelIndex &index)
{
    // The caret moves by program here: the messages of the load stay.
    const QScopedValueRollback quiet(m_quiet, true);
    // The caret goes to the document's start first, so a node that is skipped below leaves it
    // there.
    QTextCursor start(RichEditSourceView->document());
    RichEditSourceView->setTextCursor(start);
    const TDefiDescriptor *d = m_model->DescriptorOf(index);
    const int lines = RichEditSourceView->document()->blockCount();
    // A range node or a source node below a level or rule: its lines. A
    // violation on the source's last line is marked too.
    if (!d || m_model->DepthOf(index) == 0 || d->FirstLine < 1 || d->FirstLine > lines || m_shownSourceFile.isEmpty())
        return;
    // Block numbers count from 0, while FirstLine counts from 1.
    SelectEditLine(RichEditSourceView, d->FirstLine - 1, 5);
    markLines(d->FirstLine, qBound(d->FirstLine, int(d->LastLine), lines));
}

void TFrameDefi::markLines(int first, int last)
{
    QTextDocument *doc = RichEditSourceView->document();
    // The selection runs from the start of the first line to the end of the last, stopping before
    // the separator that a block's length counts: a block "abc" at position 40 has length 4 and
    // ends the selection at 43.
    QTextCursor cursor(doc->findBlockByNumber(first - 1));
    const QTextBlock end = doc->findBlockByNumber(last - 1);
    cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
    RichEditSourceView->setTextCursor(cursor);
    // The marks of earlier violations of this source stay.
    QTextEdit::ExtraSelection red;
    red.cursor = cursor;
    red.format.setForeground(Qt::red);
    // m_red and m_marked are emptied only when a report is loaded or another source is shown.
    m_red << red;
    m_marked << qMakePair(first, last);
    RichEditSourceView->setExtraSelections(m_red);
}

void TFrameDefi::showCaretLine()
{
    if (m_quiet || !StatusBar)
        return;
    const QTextCursor c = RichEditSourceView->textCursor();
    // blockNumber counts from 0, while the position line counts from 1.
    StatusBar->ShowInfo(ViewerText::LinePosition(c.blockNumber() + 1, RichEditSourceView->blockCount(), m_shownSourceFile));
}

QWidget *TFrameDefi::TextView() const
{
    return RichEditSourceView;
}

void TFrameDefi::PrintContent()
{
    // Without a shown source there is nothing to print.
    if (m_shownSourceFile.isEmpty())
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // The dialog opens only when Dialogs::canAsk allows it.
    if (!Dialogs::canAsk() || dialog.exec() != QDialog::Accepted)
        return;
    // The print job is named after the source file.
    printer.setDocName(QFileInfo(m_shownSourceFile).fileName());
    RichEditSourceView->document()->print(&printer);
}
