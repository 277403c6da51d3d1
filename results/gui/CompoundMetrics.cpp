/*
 * Keeps a dialog in step with a TCompoundImportList of metric files. Each toolbar action runs its
 * slot through RunCommand, changes the list and ends in Refresh, which rebuilds the check list and
 * the common-root label from the list. Tree rows mirror list entries by index, so a row number is
 * used directly as an entry index. Summaries are computed by TCompoundMetrics from the list:
 * Summarize writes and shows one, printResult only computes and prints it, and both fill the
 * per-system table through showSystems. The m_drawing flag keeps Refresh's own check-state changes
 * from being taken as user edits.
 */
#include "CompoundMetrics.h"

#include "Commands.h"
#include "Errors.h"
#include "PrintCommands.h"
#include "Reporting.h"
#include "Statistics.h"
#include "XMLTable.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The QSettings key that selectFiles both reads and writes. The file dialog opens in the folder of
// the first file picked last time.
QString lastImportDirKey()
{
    return QStringLiteral("CompoundMetrics/LastImportDir");
}
} // namespace

// The import list starts empty for the product. Nothing is read until Fill, a drop or one of the
// file actions adds entries.
TfrmCompoundMetrics::TfrmCompoundMetrics(const QString &product, const QString &outputDir, const QString &jobSystem,
                                         IReporter &reporter, QWidget *parent)
    : QDialog(parent), m_list(product, &reporter), m_outputDir(outputDir), m_jobSystem(jobSystem),
      m_reporter(reporter)
{
    setObjectName(QStringLiteral("frmCompoundMetrics"));
    setWindowTitle(QStringLiteral("Create compound metrics"));
    // Without this, dragEnterEvent and dropEvent are never called.
    setAcceptDrops(true);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarCompound"));
    // Each action is made through action(), which also adds it to the dialog. The loop below
    // therefore puts them on the toolbar in the order they are created here.
    ActSelectImporFile = action("ActSelectImporFile", "File", QStringLiteral("Select XML metrics file(s) "),
                                &TfrmCompoundMetrics::selectFiles);
    ActSelectImportDirectory = action("ActSelectImportDirectory", "File",
                                      QStringLiteral("Search a complete directory fort XML metrics file(s)"),
                                      &TfrmCompoundMetrics::selectDirectory);
    ActRemoveUnchecked = action("ActRemoveUnchecked", "EditList", QStringLiteral("Remove unchecked entries from import list"),
                                &TfrmCompoundMetrics::removeUnchecked);
    ActImportReverseSelection = action("ActImportReverseSelection", "EditList", QStringLiteral("Toggle checked status"),
                                       &TfrmCompoundMetrics::reverseSelection);
    ActSelectAll = action("ActSelectAll", "EditList", QStringLiteral("Select all"), &TfrmCompoundMetrics::selectAll);
    ActUnselectAll = action("ActUnselectAll", "EditList", QStringLiteral("Unselect all"), &TfrmCompoundMetrics::unselectAll);
    ActToggleFileType = action("ActToggleFileType", "EditList", QStringLiteral("Select/deselect  the file type under cursor"),
                               &TfrmCompoundMetrics::toggleFileType);
    ActShowSummary = action("ActShowSummary", "GenerateResult", QStringLiteral("Show summary report as XML"),
                            &TfrmCompoundMetrics::showSummary);
    ActSaveToXML = action("ActSaveToXML", "GenerateResult", QStringLiteral("Save summary report to XML file"),
                          &TfrmCompoundMetrics::saveToXML);
    ActPrintResult = action("ActPrintResult", "Print", QStringLiteral("Print summary report"),
                            &TfrmCompoundMetrics::printResult);
    for (QAction *a : actions())
        bar->addAction(a);

    CBImportFiles = new QTreeWidget(this);
    CBImportFiles->setObjectName(QStringLiteral("CBImportFiles"));
    CBImportFiles->setHeaderLabels({QStringLiteral("Product"), QStringLiteral("System"), QStringLiteral("Type"),
                                    QStringLiteral("File")});
    CBImportFiles->setRootIsDecorated(false);
    // itemChanged fires both for user clicks and for Refresh's own item changes; the handler
    // filters out the latter.
    connect(CBImportFiles, &QTreeWidget::itemChanged, this, &TfrmCompoundMetrics::itemChanged);
    // A double click inverts the check state of every entry, not only the clicked row.
    connect(CBImportFiles, &QTreeWidget::itemDoubleClicked, this, [this] { run(&TfrmCompoundMetrics::reverseSelection); });
    // Keeps the toggle action's caption matched to the current row: a checked entry offers to
    // deselect its file type, an unchecked one to select it. A null item gives row -1 and leaves
    // the caption as it was.
    connect(CBImportFiles, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        const int row = item ? CBImportFiles->indexOfTopLevelItem(item) : -1;
        if (row >= 0)
            ActToggleFileType->setText(m_list.Entries()[row].Checked ? QStringLiteral("Deselect the file type under cursor")
                                                                     : QStringLiteral("Select the file type under cursor"));
    });
    LabelCommonRoot = new QLabel(this);
    LabelCommonRoot->setObjectName(QStringLiteral("LabelCommonRoot"));
    TableSystems = new QTableWidget(this);
    TableSystems->setObjectName(QStringLiteral("TableSystems"));
    TableSystems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MemoSummary = new QPlainTextEdit(this);
    MemoSummary->setObjectName(QStringLiteral("MemoSummary"));
    MemoSummary->setReadOnly(true);
    // Files, per-system figures and summary text share one vertical splitter, so the user can
    // resize their shares.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(CBImportFiles);
    split->addWidget(TableSystems);
    split->addWidget(MemoSummary);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(LabelCommonRoot);
    layout->addWidget(split);
    resize(900, 600);
}

// Stores category as a dynamic "Category" property and connects triggered to run(), so every
// action's slot passes through RunCommand. addAction registers the action with the dialog, which
// is what actions() returns in the constructor.
QAction *TfrmCompoundMetrics::action(const char *name, const QString &category, const QString &caption,
                                     void (TfrmCompoundMetrics::*slot)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Category", category);
    connect(a, &QAction::triggered, this, [this, slot] { run(slot); });
    addAction(a);
    return a;
}

// The reporter's previous message is cleared before the slot is called. The slot then runs as one
// command under RunCommand with the dialog's reporter.
void TfrmCompoundMetrics::run(void (TfrmCompoundMetrics::*slot)())
{
    RunCommand(&m_reporter, [&] {
        m_reporter.ClearMessage();
        (this->*slot)();
    });
}

// Each Fill starts from an empty list. The folder read runs under RunCommand, and Refresh follows
// so the view shows the list as it then stands.
void TfrmCompoundMetrics::Fill()
{
    m_list.Clear();
    RunCommand(&m_reporter, [&] { m_list.AddFolder(m_outputDir + QStringLiteral("/Dravik")); });
    Refresh();
}

void TfrmCompoundMetrics::Refresh()
{
    QString root;
    // If the recomputation fails inside RunCommand, root keeps its empty value and the label is
    // cleared.
    RunCommand(&m_reporter, [&] { root = m_list.RecomputeCommonRoot(); });
    LabelCommonRoot->setText(root);
    // The previous flag is saved and restored rather than reset to false. A Refresh nested inside
    // another drawing pass therefore keeps the outer guard on.
    const bool drawing = m_drawing;
    m_drawing = true;
    CBImportFiles->clear();
    for (int row = 0; row < m_list.Count(); ++row) {
        const TSummaryEntry &e = m_list.Entries()[row];
        auto *item = new QTreeWidgetItem({e.Product, e.System, e.Label(), m_list.ShownPath(row)});
        // Entries that are not Enabled lose ItemIsEnabled, so the user cannot toggle their check
        // box, though it still shows the entry's state.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | (e.Enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
        item->setCheckState(0, e.Checked ? Qt::Checked : Qt::Unchecked);
        CBImportFiles->addTopLevelItem(item);
    }
    m_drawing = drawing;
}

void TfrmCompoundMetrics::itemChanged(QTreeWidgetItem *item)
{
    // Changes made by Refresh itself are ignored here.
    if (m_drawing)
        return;
    const int row = CBImportFiles->indexOfTopLevelItem(item);
    // Only a check state that differs from the entry's goes on; any other item change returns
    // here. SetChecked and the following Refresh therefore run once per real toggle.
    if (row < 0 || (item->checkState(0) == Qt::Checked) == m_list.Entries()[row].Checked)
        return;
    m_list.SetChecked(row, item->checkState(0) == Qt::Checked);
    // The whole view is redrawn after each toggle, which also recomputes the common root.
    Refresh();
}

void TfrmCompoundMetrics::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying URLs are accepted; any other drag is refused and dropEvent is not
    // reached.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmCompoundMetrics::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // URLs that are not local files are skipped silently; only local paths reach AddDropped.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    RunCommand(&m_reporter, [&] { m_list.AddDropped(paths); });
    Refresh();
}

void TfrmCompoundMetrics::selectFiles()
{
    QSettings settings;
    TFileDialogRequest request;
    request.caption = QStringLiteral("Find importable data");
    request.folder = settings.value(lastImportDirKey()).toString();
    request.filter = QStringLiteral("XML files  (*.xml)");
    // An empty list means the dialog was cancelled; the stored folder and the import list stay
    // untouched.
    const QStringList files = m_reporter.AskOpenFileNames(request);
    if (files.isEmpty())
        return;
    settings.setValue(lastImportDirKey(), QFileInfo(files.first()).absolutePath());
    // The scope guard redraws the list when the function ends, whether AddFiles returns or throws.
    // The second argument is the text AddFiles uses for files that no longer exist.
    const auto refresh = qScopeGuard([this] { Refresh(); });
    m_list.AddFiles(files, QStringLiteral("The following files do not exist any more - "));
}

void TfrmCompoundMetrics::selectDirectory()
{
    // The search starts in the output directory; an empty result is treated as a cancel.
    const QString folder = m_reporter.AskDirectory(
        QStringLiteral("Select a folder containing metrics import files to add to the import list"), m_outputDir);
    if (folder.isEmpty())
        return;
    const auto refresh = qScopeGuard([this] { Refresh(); });
    m_list.AddFolder(folder);
}

void TfrmCompoundMetrics::removeUnchecked()
{
    m_list.RemoveUnchecked();
    Refresh();
}

void TfrmCompoundMetrics::reverseSelection()
{
    m_list.ReverseSelection();
    Refresh();
}

void TfrmCompoundMetrics::selectAll()
{
    m_list.SelectAll(true);
    Refresh();
}

void TfrmCompoundMetrics::unselectAll()
{
    m_list.SelectAll(false);
    Refresh();
}

void TfrmCompoundMetrics::toggleFileType()
{
    // indexOfTopLevelItem gives -1 when there is no current item, and that value is passed on as
    // it is.
    m_list.ToggleKind(CBImportFiles->indexOfTopLevelItem(CBImportFiles->currentItem()));
    Refresh();
}

// The guard makes Refresh run last, also when WriteSummary throws. The summary text and the system
// table change only when WriteSummary returns.
TCompoundResult TfrmCompoundMetrics::Summarize(const QString &fileName)
{
    TCompoundResult result;
    const auto refresh = qScopeGuard([this] { Refresh(); });
    TCompoundMetrics(m_list.Product(), &m_reporter).WriteSummary(m_list, fileName, &result);
    MemoSummary->setPlainText(result.Text);
    showSystems(result);
    return result;
}

void TfrmCompoundMetrics::showSummary()
{
    // The file name is derived from the output directory and the product, so showing a summary
    // also writes that file.
    Summarize(TCompoundMetrics::SummaryFileName(m_outputDir, m_list.Product()));
}

void TfrmCompoundMetrics::saveToXML()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Save metrics file as...");
    request.folder = m_outputDir;
    request.fileName = m_list.Product() + QStringLiteral("_Compound_Metrics");
    request.filter = QStringLiteral("Metrics files (*.xml)");
    request.defaultExtension = QStringLiteral("xml");
    const QString file = m_reporter.AskSaveFileName(request);
    // A cancelled save dialog goes to ErrorAndAbort rather than returning silently.
    if (file.isEmpty())
        m_reporter.ErrorAndAbort(QStringLiteral("Save cancelled"));
    Summarize(file);
}

void TfrmCompoundMetrics::printResult()
{
    // The inner block ends the scope guard right after Compute. The list is therefore redrawn
    // before the printing step, and also when Compute throws.
    TCompoundResult result;
    {
        const auto refresh = qScopeGuard([this] { Refresh(); });
        result = TCompoundMetrics(m_list.Product(), &m_reporter).Compute(m_list);
    }
    showSystems(result);
    auto report = std::make_unique<TQRfrm_XMLTable>();
    report->Fill(TCompoundMetrics::TableContent(result.Text, m_list.Product(), m_jobSystem));
    QPrinter printer;
    // With preview on, the report is handed to a modal preview; otherwise it is printed straight
    // to a default QPrinter.
    if (PreviewBeforePrinting) {
        TStatisticPreview preview(std::move(report), nullptr, printer, this);
        preview.exec();
    } else {
        report->Print(printer);
    }
}

void TfrmCompoundMetrics::showSystems(const TCompoundResult &result)
{
    struct TFigure
    {
        const char *name;
        QString (*text)(const TCompoundSums &);
    };
    // One entry per table row: a caption and a converter from the sums to cell text. Counts are
    // printed as plain numbers, and the three ratio figures go through SignificantText.
    static const TFigure figures[] = {
        {"Sources", [](const TCompoundSums &s) { return QString::number(s.Sources); }},
        {"Lines", [](const TCompoundSums &s) { return QString::number(s.Lines); }},
        {"Modules", [](const TCompoundSums &s) { return QString::number(s.Modules); }},
        {"Statements", [](const TCompoundSums &s) { return QString::number(s.Stmts); }},
        {"Weight", [](const TCompoundSums &s) { return QString::number(s.Weight); }},
        {"Complexity", [](const TCompoundSums &s) { return SignificantText(s.Complexity, 2, 2); }},
        {"Conformity", [](const TCompoundSums &s) { return SignificantText(s.Conformity, 2, 2); }},
        {"Quality", [](const TCompoundSums &s) { return SignificantText(s.Quality, 2, 2); }},
    };
    // There is one column per summed system plus a last Compound column. With two systems, columns
    // is 3: columns 0 and 1 read Systems[0] and Systems[1], and column 2 reads result.Sums.
    const int columns = int(result.Systems.size()) + 1;
    TableSystems->clear();
    TableSystems->setRowCount(int(std::size(figures)));
    TableSystems->setColumnCount(columns);
    QStringList headers;
    for (const TSystemFigures &f : result.Systems)
        headers << f.System + QStringLiteral(" (") + f.Label + u')';
    headers << QStringLiteral("Compound");
    TableSystems->setHorizontalHeaderLabels(headers);
    QStringList rows;
    for (int r = 0; r < int(std::size(figures)); ++r) {
        rows << QLatin1String(figures[r].name);
        for (int c = 0; c < columns; ++c) {
            const TCompoundSums &s = c < columns - 1 ? result.Systems[c].Sums : result.Sums;
            auto *cell = new QTableWidgetItem(figures[r].text(s));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            TableSystems->setItem(r, c, cell);
        }
    }
    TableSystems->setVerticalHeaderLabels(rows);
}
