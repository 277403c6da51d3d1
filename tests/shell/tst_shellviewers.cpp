// The internal viewer of the analysis shell offscreen: its open commands and
// dialogs, the page mechanism and the viewer's own commands, on the results
// of a real analysis run of the example COBOL system.
#include "ShellGuiTestBase.h"

#include "FindExecFrame.h"
#include "MyStatusBar.h"
#include "OstrinMain.h"
#include "RecordingStarter.h"
#include "ScriptedDialogs.h"
#include "SimpleViewerFrame.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "ViewerCommands.h"
#include "ViewerPages.h"
#include "ViewerText.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>
#include <QScopeGuard>
#include <QtTest>

#include "DefiFrame.h"
#include "DropFilesHandler.h"
#include "ToolRunner.h"

namespace {

// Tarvell hosted by Wexom: the source audit kind, its names and folder given by the host.
struct TTarvellShell
{
    // The test base gets the host name "Wexom", 2, and the lines of Tarvell's settings file from
    // the examples.
    TShellGuiTestBase t{"Wexom", 2, TextFile::readLines(QUENBAR_EXAMPLES_DIR "/Tools/Measure/Tarvell/Tarvell.INI")};
    // start fills the host's fields before t.start receives its address.
    Ostrin::TShellHost host;
    // This stays null until start succeeds, and every helper below dereferences it, so start must
    // come first.
    TfrmOstrinMain *w = nullptr;

    bool start()
    {
        host.OutputDirectory = t.outputRoot();
        host.ActiveLanguage = "RadioButtonCob85";
        host.ProductName = "ACME";
        host.SystemName = "ORDERS";
        host.Version = "1.0";
        host.ProjectDirectory = t.jobsFolder() + "/";
        // The output root is created first, so the folder the host names exists when the shell
        // starts.
        QDir().mkpath(t.outputRoot());
        if (!t.start(&host))
            return false;
        w = t.window();
        return true;
    }
    // This is the job's output directory; captions, dialog folders and the written test files are
    // all measured against it.
    QString out() const { return w->Job->OutputDirectory(); }
    // The bytes are written to a path below the output directory, with missing folders created on
    // the way, and the full path is returned. The results of open and write are not checked.
    QString file(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = out() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // "Open a file in the general internal viewer" with the file chosen in its dialog.
    void openGeneral(const QString &path)
    {
        // The answer is queued before the trigger because the dialog is asked during the trigger.
        t.dialogs().answerFile(path);
        w->ActViewGeneral->trigger();
    }
    QStringList captions() const
    {
        QStringList c;
        // The page captions are collected in tab order.
        for (int i = 0; i < w->PageControlEditor->count(); ++i)
            c << w->PageControlEditor->tabText(i);
        return c;
    }
    // This is the page of the current viewer; everyResultOfARunOpens checks it for null before
    // using it.
    TFrameSimpleViewer *viewer() const { return w->ViewerPages->ActiveViewer(); }
    // "Start Analysis" with our COBOL analyser on the example system.
    void analyse()
    {
        // QFile::copy does not overwrite an existing file, so any old analyser is removed first.
        // The owner permissions then let the copy be run.
        const QString analyser = t.programFolder() + "/COBReDoc/COBReDoc";
        QFile::remove(analyser);
        QVERIFY(QFile::copy(QUENBAR_COBREDOC, analyser));
        QFile(analyser).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The example system's folder is dropped on the handler whose target is the selected files
        // box, which fills the run's selection.
        for (TDropFilesHandler *h : w->findChildren<TDropFilesHandler *>())
            if (h->Target() == w->GroupBoxSelectedFiles)
                h->dropFiles({QUENBAR_EXAMPLES_DIR "/cobol/ORDERS"});
        // The spy exists before the trigger, and count() > 0 covers a finish signalled during the
        // trigger itself, before any wait.
        QSignalSpy finished(&w->Analysis->Runner, &TToolRunner::runFinished);
        w->ActRunAnal->trigger();
        QVERIFY(finished.count() > 0 || finished.wait(30000));
        // The first argument of the first finish signal must be false; otherwise the status bar's
        // last message explains the failure.
        QVERIFY2(!finished.first().first().toBool(), qPrintable(w->MyStB->LastMessage()));
    }
};

bool tabShown(QTabWidget *tabs, QWidget *page) { return tabs->isTabVisible(tabs->indexOf(page)); }

} // namespace

class TestShellViewers : public QObject
{
    Q_OBJECT
private slots:
    void everyResultOfARunOpens();
    void deficiencyReportBesideItsSource();
    void openDialogs();
    void resultDialogProposesTheModulesReport_data();
    void resultDialogProposesTheModulesReport();
    void logsAndParameterFile();
    void badInput_data();
    void badInput();
    void findText();
    void closingPages();
    void contextMenuAndFont();
    void externalEditor();
};

// The analysis writes its results; each of them opens on a page of its own,
// captioned below the output directory, the XML metrics re-indented.
void TestShellViewers::everyResultOfARunOpens()
{
    TTarvellShell s;
    QVERIFY(s.start());
    s.analyse();
    // All pages are closed after the run, so the final page count equals the number of results
    // opened here.
    s.w->ActCloseAllPages->trigger();

    QStringList results;
    // Every file below the output directory is collected, including subfolders, and sorted so the
    // pages open in a known order.
    for (QDirIterator it(s.out(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        results << it.next();
    results.sort();
    QStringList kinds;
    for (const QString &r : results)
        kinds << QFileInfo(r).suffix().toLower();
    kinds.removeDuplicates();
    kinds.sort();
    // At least ten distinct lower-case suffixes are required.
    QVERIFY2(kinds.size() >= 10, qPrintable(kinds.join(',')));   // def, met, xml, csv, log and the listings
    for (const QString &path : results) {
        s.openGeneral(path);
        // Severity must stay below 2. The badInput rows show that 2 leaves no page, while 1 still
        // opens the file with a message.
        QVERIFY2(s.w->MyStB->Severity() < 2, qPrintable(path + ": " + s.w->MyStB->LastMessage()));
        TFrameSimpleViewer *v = s.viewer();
        QVERIFY2(v, qPrintable(path));
        QCOMPARE(v->FileName(), path);
        QCOMPARE(s.w->PageControlEditor->tabText(s.w->PageControlEditor->currentIndex()),
                 path.mid(s.out().size() + 1));
        const QString shown = v->RichEditSourceView->toPlainText();
        // XML is shown re-indented, so it is compared by its start and by a tab-indented element
        // rather than byte for byte.
        if (path.endsWith(".xml")) {
            QVERIFY(shown.startsWith("<?xml"));
            QVERIFY2(shown.contains(path.contains("/Metrics/") ? "\n\t<METRIC_ENTITY " : "\n\t<"), qPrintable(path));
        } else if (!path.endsWith(".jtst") && !path.endsWith("Console.log")) {
            // Every other result must show exactly the file's text, with CRLF turned into LF.
            QCOMPARE(shown, TextFile::readText(path).replace("\r\n", "\n"));
        }
    }
    // Each result got a new page; none was reused.
    QCOMPARE(s.w->PageControlEditor->count(), results.size());
    // Pages are named "tsv" plus the counter's value when they were made. With twelve pages and
    // the counter at 12, the last page is tsv11.
    QCOMPARE(s.w->PageControlEditor->widget(results.size() - 1)->objectName(),
             "tsv" + QString::number(s.w->ViewerPages->PageCounter() - 1));
}

// "Open deficiency reports" after a run: the dialog opens in the "Defis"
// folder; the report opens beside its source, the chosen violation's lines
// selected and red; the sort commands reorder the tree; a report of another
// output directory is refused.
void TestShellViewers::deficiencyReportBesideItsSource()
{
    TTarvellShell s;
    QVERIFY(s.start());
    // Both the deficiency command and the sort commands are visible for this kind before any run.
    QVERIFY(s.w->ActViewDefis->isVisible() && s.w->ActSortByLevel->isVisible());
    s.analyse();
    s.w->ActCloseAllPages->trigger();
    const QString report = s.out() + "/Defis/BATCH/ORDBATCH/ORDBATCH.def";
    s.t.dialogs().answerFile(report);
    s.w->ActViewDefis->trigger();
    // The recorded dialog keeps the text, folder and filter the command asked with.
    const TAskedDialog asked = s.t.dialogs().asked().last();
    QCOMPARE(asked.text, QString("Open a deficiency report"));
    QCOMPARE(asked.folder, s.out() + "/Defis");
    QVERIFY(asked.filter.startsWith("Deficiency reports (*.def)"));
    QCOMPARE(s.captions(), QStringList{"Defis/BATCH/ORDBATCH/ORDBATCH.def"});
    // The report's frame lives on the current page and is named after it, page name + "FrameDefi".
    auto *frame = s.w->PageControlEditor->currentWidget()->findChild<TFrameDefi *>();
    QVERIFY(frame);
    QCOMPARE(frame->objectName(), s.w->PageControlEditor->currentWidget()->objectName() + "FrameDefi");
    // Sorting by source is checked when the report opens.
    QVERIFY(s.w->ActSortBySource->isChecked());
    QVERIFY(frame->TreeView1->actions().contains(s.w->ActSortByRuleName));

    // Each violation the analyser found: its lines in the example source.
    const QList<TDefiEntry> entries = ReadDeficiencyEntries(report);
    QVERIFY(!entries.isEmpty());
    // Sorting by rule name unchecks sorting by source, so the two act as exclusive choices.
    s.w->ActSortByRuleName->trigger();
    QVERIFY(s.w->ActSortByRuleName->isChecked() && !s.w->ActSortBySource->isChecked());
    const QAbstractItemModel *tree = frame->TreeView1->model();
    const QString source = QUENBAR_EXAMPLES_DIR "/cobol/ORDERS/BATCH/ORDBATCH/ORDBATCH.cbl";
    const QStringList lines = TextFile::readLines(source);
    // Each top-level row is a rule. Its first child is the source file node, and that node's first
    // child is a line range "start-end".
    for (int rule = 0; rule < tree->rowCount(); ++rule) {
        const QModelIndex sourceNode = tree->index(0, 0, tree->index(rule, 0));
        QCOMPARE(sourceNode.data().toString(), QString("ORDBATCH.cbl"));
        const QModelIndex range = tree->index(0, 0, sourceNode);
        frame->TreeView1->setCurrentIndex(range);
        QCOMPARE(frame->ShownSourceFile(), source);
        // section('-', 0, 0) takes the start line, so "120-134" gives 120.
        const int line = range.data().toString().section('-', 0, 0).toInt();
        QCOMPARE(frame->MarkedRanges().last().first, line);
        QVERIFY(frame->RichEditSourceView->textCursor().selectedText().startsWith(lines.value(line - 1)));
    }
    // One extra selection per rule row stays marked after each of them was made current once.
    QCOMPARE(frame->RichEditSourceView->extraSelections().size(), tree->rowCount());

    // The same report again: its page. Another output directory's report: refused.
    s.t.dialogs().answerFile(report);
    s.w->ActViewDefis->trigger();
    // Opening the same report again shows its existing page and adds no second one.
    QCOMPARE(s.w->PageControlEditor->count(), 1);
    // The copy sits in another folder with the same Defis layout, so only its output directory
    // differs.
    const QString foreign = s.t.path("other/Defis/BATCH/ORDBATCH/ORDBATCH.def");
    QDir().mkpath(QFileInfo(foreign).absolutePath());
    QVERIFY(QFile::copy(report, foreign));
    s.t.dialogs().answerFile(foreign);
    s.w->ActViewDefis->trigger();
    QCOMPARE(s.w->MyStB->LastMessage(), "File " + foreign + " doesn't belong to the current project");
    // The refused report leaves the page count unchanged.
    QCOMPARE(s.w->PageControlEditor->count(), 1);
}

void TestShellViewers::openDialogs()
{
    TTarvellShell s;
    QVERIFY(s.start());
    // A one-line deficiency report is enough to be opened.
    const QString def = s.file("Defis/BATCH/ORDRPT/ordrpt.def", "PROGRAM ORDRPT\r\n");
    s.openGeneral(def);
    const TAskedDialog first = s.t.dialogs().asked().last();
    QCOMPARE(first.text, QString("Open a result file"));
    // With no page open, the dialog starts in the output directory with no file name proposed.
    QCOMPARE(first.folder, s.out());
    QVERIFY(first.fileName.isEmpty());
    QCOMPARE(first.filter, QString("Result files from analysis (*.txt *.xml *.clc *.csv *.def *.met *.log *.rep *.COB85);;"
                                   "All files (*)"));
    const TFileDialogRequest general = s.w->ViewerCommands->GeneralRequest();
    QCOMPARE(general.filterIndex, 2);   // all files
    // The dialog's accept and reject buttons carry the command's own labels.
    QCOMPARE(general.acceptLabel, QString("&Do Open"));
    QCOMPARE(general.rejectLabel, QString("&No, Dismiss"));
    QCOMPARE(s.w->ViewerCommands->MetricsRequest().filterIndex, 3);   // both kinds of metrics files
    QCOMPARE(s.captions(), QStringList{"Defis/BATCH/ORDRPT/ordrpt.def"});
    QCOMPARE(s.w->PageControlMain->currentWidget(), s.w->TabSheetViewer);
    // The first page made is tsv0, so its viewer frame is tsv0FrameSimpleViewer.
    QCOMPARE(s.viewer()->objectName(), QString("tsv0FrameSimpleViewer"));

    // With a page open the dialog starts at its file; cancelling ends the command.
    s.t.dialogs().answerFile(QString());
    s.w->ActViewGeneral->trigger();
    // With a page open, the dialog starts in the folder of that page's file and proposes the
    // file's name.
    QCOMPARE(s.t.dialogs().asked().last().folder, QFileInfo(def).absolutePath());
    QCOMPARE(s.t.dialogs().asked().last().fileName, QString("ordrpt.def"));
    QCOMPARE(s.w->MyStB->LastMessage(), QString("File search cancelled"));
    QCOMPARE(s.w->PageControlEditor->count(), 1);

    // A file chosen that is gone by now.
    s.openGeneral(s.out() + "/gone.txt");
    // A chosen file that does not exist gives a message and no page.
    QCOMPARE(s.w->MyStB->LastMessage(), "File " + s.out() + "/gone.txt doesn't exist");
    QCOMPARE(s.w->PageControlEditor->count(), 1);
    // The same file again: its page, no second one.
    s.openGeneral(def);
    QCOMPARE(s.w->PageControlEditor->count(), 1);
    // A file outside the output directory keeps its whole path.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("notes.txt");
    TextFile::writeLines(outside, {"x"});
    s.openGeneral(outside);
    // Inside the output directory the caption is relative; outside it, the caption is the whole
    // path.
    QCOMPARE(s.captions(), QStringList({"Defis/BATCH/ORDRPT/ordrpt.def", outside}));
}

void TestShellViewers::resultDialogProposesTheModulesReport_data()
{
    QTest::addColumn<QString>("action");        // "Metrics" or "Defis"
    QTest::addColumn<QStringList>("files");     // below the output directory; the first one is open
    QTest::addColumn<QString>("folder");        // "" the output directory
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    // With ORDRPT's deficiency report in front, the metrics dialog proposes ordrpt.met in the
    // matching Metrics folder.
    QTest::newRow("module's report") << "Metrics" << QStringList{"Defis/BATCH/ORDRPT/ordrpt.def", "Metrics/BATCH/ORDRPT/ordrpt.met"}
                                     << "Metrics/BATCH/ORDRPT" << "ordrpt.met" << "";
    // The folder exists through other.met, so the module's name is proposed even though no such
    // file exists, with the extension "MET".
    QTest::newRow("not written yet") << "Metrics" << QStringList{"Specs/BATCH/ORDRPT/ordrpt.prc", "Metrics/BATCH/ORDRPT/other.met"}
                                     << "Metrics/BATCH/ORDRPT" << "ordrpt.MET" << "";
    // Console.log belongs to no module, so the dialog opens in the Metrics root and proposes no
    // name.
    QTest::newRow("no module in front") << "Metrics" << QStringList{"Console.log", "Metrics/a.met"} << "Metrics" << "" << "";
    // Without a Metrics folder the command reports it and the dialog starts in the output
    // directory.
    QTest::newRow("no metrics folder") << "Metrics" << QStringList{"Defis/X/a.def"} << "" << ""
                                       << "Directory for Metrics has not been created yet!";
    QTest::newRow("module's deficiencies") << "Defis" << QStringList{"Metrics/BATCH/ORDRPT/ordrpt.met", "Defis/BATCH/ORDRPT/x.def"}
                                           << "Defis/BATCH/ORDRPT" << "ordrpt.def" << "";
    // Without a Defis folder the deficiency command gives the matching message and starts in the
    // output directory.
    QTest::newRow("no Defis folder") << "Defis" << QStringList{"Metrics/X/a.met"} << "" << ""
                                     << "Directory for Defis has not been created yet!";
}

void TestShellViewers::resultDialogProposesTheModulesReport()
{
    QFETCH(QString, action);
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    TTarvellShell s;
    QVERIFY(s.start());
    for (const QString &f : files)
        s.file(f, "x\r\n");
    // The first file is opened so the dialog has a module page in front.
    s.openGeneral(s.out() + "/" + files.first());
    s.t.dialogs().answerFile(QString());
    s.w->MyStB->setUseMessageBox(true);   // each error also as a message, to see them all
    (action == "Metrics" ? s.w->ActViewMetrics : s.w->ActViewDefis)->trigger();
    QStringList errors;
    // Messages are collected in order: the row's error, if it has one, and then the cancel
    // message.
    for (const TAskedDialog &m : s.t.dialogs().messages())
        errors << m.text;
    const QStringList expected = message.isEmpty() ? QStringList{"File search cancelled"}
                                                   : QStringList{message, "File search cancelled"};
    QCOMPARE(errors, expected);
    TAskedDialog asked;
    // The last open-file dialog is the one the result command asked.
    for (const TAskedDialog &a : s.t.dialogs().asked())
        if (a.kind == TAskedDialog::OpenFile)
            asked = a;
    QCOMPARE(asked.text, QString(action == "Metrics" ? "Open metrics reports" : "Open a deficiency report"));
    // An empty folder in the row means the output directory itself.
    QCOMPARE(asked.folder, folder.isEmpty() ? s.out() : s.out() + "/" + folder);
    QCOMPARE(asked.fileName, fileName);
    QVERIFY(asked.filter.startsWith(action == "Metrics" ? "Metrics files (*.met);;Metrics files in XML format (*.xml);;"
                                                        : "Deficiency reports (*.def)"));
}

void TestShellViewers::logsAndParameterFile()
{
    TTarvellShell s;
    QVERIFY(s.start());
    s.w->ActViewParameters->trigger();   // no parameter file yet: nothing
    QCOMPARE(s.w->PageControlEditor->count(), 0);
    QVERIFY(!tabShown(s.w->PageControlMain, s.w->TabSheetViewer));
    // last.xml is written directly below the output directory.
    s.file("last.xml", "<?xml version=\"1.0\"?>\r\n<Parameters><Job Name=\"ORDERS\"/></Parameters>\r\n");
    s.w->ActViewParameters->trigger();
    QCOMPARE(s.captions(), QStringList{"last.xml"});
    // The parameter file is shown re-indented with tabs and LF line ends.
    QCOMPARE(s.viewer()->RichEditSourceView->toPlainText(),
             QString("<?xml version=\"1.0\"?>\n<Parameters>\n\t<Job Name=\"ORDERS\"/>\n</Parameters>\n"));
    // A parameter file that cannot be read leaves no page.
    s.w->ActCloseAllPages->trigger();
    // The Job element is never closed, so the file cannot be read.
    s.file("last.xml", "<Parameters><Job></Parameters>");
    s.w->ActViewParameters->trigger();
    QCOMPARE(s.w->PageControlEditor->count(), 0);
    // No page is made, and the message names the end tag that found no matching start.
    QCOMPARE(s.w->MyStB->LastMessage(), QString("No matching tag found for </Parameters>!"));
}

void TestShellViewers::badInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");   // "" opens
    QTest::addColumn<int>("severity");
    // Empty files open without a message at severity 0.
    QTest::newRow("empty report") << "Defis/a.def" << QByteArray() << "" << 0;
    QTest::newRow("empty metrics xml") << "Metrics/SYS.xml" << QByteArray() << "" << 0;
    // badInput replaces %1 in the message with the file's full path.
    QTest::newRow("cut off metrics xml") << "Metrics/SYS.xml" << QByteArray("<?xml version=\"1.0\"?>\r\n<CMETRICS>\r\n <METRIC")
                                         << "XML document %1 is cut off: element <CMETRICS> is not closed" << 2;
    // Ten bytes containing zero bytes still open, with a warning at severity 1.
    QTest::newRow("binary") << "Defis/b.def" << QByteArray("\x7f" "ELF\x02\x01\0\0\0\0", 10)
                            << "File b.def is no text file: its zero bytes are shown as \uFFFD" << 1;
    // The big and huge rows write no bytes here; badInput makes their size from the name.
    QTest::newRow("50 MB log") << "Exports/big.log" << QByteArray() << "" << 0;
    QTest::newRow("over the limit") << "Exports/huge.log" << QByteArray() << "File %1 is too large for the internal viewer (65 MB, at most 64 MB)" << 2;
}

void TestShellViewers::badInput()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, severity);
    TTarvellShell s;
    QVERIFY(s.start());
    const QString path = s.file(name, bytes);
    // The size comes from the name: "big" gives 50 MiB, "huge" gives one byte over
    // ViewerText::MaxFileSize, and anything else keeps the row's bytes.
    const qint64 size = name.contains("big") ? 50 * 1024 * 1024 : name.contains("huge") ? ViewerText::MaxFileSize + 1 : 0;
    if (size > 0) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 100-byte lines are written until the size is reached. 50 MiB is 52428800 bytes, exactly
        // 524288 lines, while the huge file may end up to 99 bytes over its size, which still
        // exceeds the limit.
        const QByteArray line = QByteArray(99, 'x') + '\n';
        for (qint64 written = 0; written < size; written += line.size())
            f.write(line);
    }
    s.openGeneral(path);
    QCOMPARE(s.w->MyStB->Severity(), severity);
    // Severity 2 leaves no page, and lower severities open one.
    QCOMPARE(s.w->PageControlEditor->count(), severity < 2 ? 1 : 0);
    if (!message.isEmpty())
        QCOMPARE(s.w->MyStB->LastMessage(), message.contains("%1") ? message.arg(path) : message);
}

void TestShellViewers::findText()
{
    TTarvellShell s;
    QVERIFY(s.start());
    // The view shows the text with LF, so "MOVE A\n" takes 7 characters and "PERFORM" spans 7 to
    // 14.
    s.openGeneral(s.file("Defis/a.def", "MOVE A\r\nPERFORM X\r\nperform y\r\n"));
    s.w->ActFindText->trigger();
    auto *dialog = s.w->findChild<QDialog *>("FindDialog1");
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QLineEdit *>("EditFindText")->setText("Perform");
    auto *find = dialog->findChild<QPushButton *>("ButtonFind");
    QPlainTextEdit *view = s.viewer()->RichEditSourceView;
    const auto selected = [view] { return QPair<int, int>(view->textCursor().selectionStart(), view->textCursor().selectionEnd()); };
    find->click();
    // The match ignores case: "Perform" selects "PERFORM".
    QCOMPARE(selected(), (QPair<int, int>(7, 14)));
    find->click();   // after the match
    // "PERFORM X\n" takes 10 characters, so the third line starts at 17 and "perform" spans 17 to
    // 24.
    QCOMPARE(selected(), (QPair<int, int>(17, 24)));
    s.w->MyStB->ShowInfo("before");
    find->click();
    // A third search finds nothing and replaces "before" with its message, while the last
    // selection stays.
    QCOMPARE(s.w->MyStB->LastMessage(), QString("String not found"));
    QCOMPARE(selected(), (QPair<int, int>(17, 24)));
    // Without a selection the search starts at the top again.
    QTextCursor c = view->textCursor();
    c.clearSelection();
    view->setTextCursor(c);
    find->click();
    QCOMPARE(selected(), (QPair<int, int>(7, 14)));
    // The caret's line is on the bar.
    QCOMPARE(s.w->MyStB->text(), "Line 2 of 4 in " + s.out() + "/Defis/a.def ");
}

void TestShellViewers::closingPages()
{
    TTarvellShell s;
    QVERIFY(s.start());
    const QString a = s.file("Defis/a.def", "a\r\n");
    s.openGeneral(a);
    s.openGeneral(s.file("Defis/b.def", "b\r\n"));
    s.openGeneral(s.file("Defis/c.def", "c\r\n"));
    // The frame's own button closes its page; the shell stays.
    s.viewer()->BitBtnClose->click();
    QCOMPARE(s.captions(), QStringList({"Defis/a.def", "Defis/b.def"}));
    QVERIFY(s.w->isVisible());
    // ActCloseTab closes the current page, which is now b.
    s.w->ActCloseTab->trigger();
    QCOMPARE(s.captions(), QStringList{"Defis/a.def"});
    // A changed report asks before it is loaded again; No keeps the page.
    TextFile::writeLines(a, {"a2"});
    QFile f(a);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The modification time is set a minute ahead, so it differs from the time the page was
    // loaded.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    // A No answer is queued for the reload question.
    s.t.dialogs().answerMessage(mbNo);
    s.openGeneral(a);
    QCOMPARE(s.t.dialogs().lastMessage().text, "Module " + a + "'s date/time changed. Reload?");
    QCOMPARE(s.t.dialogs().lastMessage().type, TMsgDlgType::Warning);
    // After the No, the page still shows the old text.
    QCOMPARE(s.viewer()->RichEditSourceView->toPlainText(), QString("a\n"));
    // The last page closed hides the viewer and shows the names.
    s.w->ActCloseTab->trigger();
    QCOMPARE(s.w->PageControlEditor->count(), 0);
    QVERIFY(!tabShown(s.w->PageControlMain, s.w->TabSheetViewer));
    // The names sheet becomes current once the viewer is hidden.
    QCOMPARE(s.w->PageControlMain->currentWidget(), s.w->TabSheetNames);
    s.w->ActCloseTab->trigger();   // nothing left to close
    QVERIFY(s.w->isVisible());
}

void TestShellViewers::contextMenuAndFont()
{
    TTarvellShell s;
    QVERIFY(s.start());
    QStringList items;
    // Separators are recorded as "-" so their places in the menu are checked.
    for (QAction *a : s.w->PopupMenuViewer->actions())
        items << (a->isSeparator() ? "-" : a->objectName());
    QCOMPARE(items, QStringList({"ActCloseTab", "ActCloseAllPages", "ActPrintCurrent", "-", "ActViewGeneral", "ActViewDefis", "ActViewSpecs",
                                 "ActViewTestCases", "ActViewMetrics", "-", "ActViewProductLog", "ActViewConsoleLog",
                                 "ActViewParameters"}));
    QCOMPARE(s.w->ActViewGeneral->shortcut(), QKeySequence("Ctrl+W"));
    QCOMPARE(s.w->ActViewMetrics->shortcut(), QKeySequence("Ctrl+M"));
    QCOMPARE(s.w->ActCloseTab->shortcut(), QKeySequence("Ctrl+F4"));
    QCOMPARE(s.w->ActFindText->shortcut(), QKeySequence("Ctrl+F"));

    s.openGeneral(s.file("a.txt", "a\r\n"));
    // The page's "Print" is the shell's print command.
    QSignalSpy printed(s.w->ActPrintCurrent, &QAction::triggered);
    // The page's print button triggers the shell's print action exactly once.
    s.viewer()->BitBtnPrint->click();
    QCOMPARE(printed.count(), 1);
    // A right click on the text brings the menu up.
    QWidget *text = s.viewer()->RichEditSourceView->viewport();
    // The event carries the point inside the viewport and the same point in global coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), text->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(text, &click);
    // QTRY_VERIFY retries the check until its timeout.
    QTRY_VERIFY(s.w->PopupMenuViewer->isVisible());
    // The menu is closed again before the font command.
    s.w->PopupMenuViewer->close();
    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSize(12);
    // The font dialog's answer is queued before the command asks.
    s.t.dialogs().answerFont(chosen);
    s.w->ActSelectFont->trigger();
    QCOMPARE(s.viewer()->RichEditSourceView->font(), chosen);
    QCOMPARE(s.viewer()->ViewerFont(), chosen);
    // The chosen name and size are stored as settings, the size as the text "12".
    QCOMPARE(ReadSetting("FontName"), QString("DejaVu Sans Mono"));
    QCOMPARE(ReadSetting("FontSize"), QString("12"));
}

void TestShellViewers::externalEditor()
{
    TTarvellShell s;
    QVERIFY(s.start());
    TRecordingStarter starter;
    // A recording starter replaces the desktop starter, and the guard resets it to null at scope
    // end, even after a failed check.
    SetDesktopStarter(&starter);
    const auto restore = qScopeGuard([] { SetDesktopStarter(nullptr); });
    // The editor's path contains a space.
    s.w->FrameFindexecEditor->Edit->setText("/usr/bin/my editor");
    s.w->ActViewNotepad->trigger();
    // The recorded run names the editor and starts it in the output directory.
    QCOMPARE(starter.runs, QStringList{"/usr/bin/my editor in " + s.out()});
}

QTEST_MAIN(TestShellViewers)
#include "tst_shellviewers.moc"
