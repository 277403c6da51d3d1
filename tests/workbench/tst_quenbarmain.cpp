/*
 * Drives the workbench's main window, TfrmQuenbarMain, through Qt Test slots. Each test builds a
 * TGuiTestBase, starts the window, then triggers its actions or calls its handlers directly. It
 * reads the outcome from the status bar MyStB, from the job and source objects, and from the files
 * written below the test's output root. Dialogs never appear: answers are queued on t.dialogs()
 * before the action that asks, and each dialog the window asked is recorded there for checking.
 * Desktop launches go to a TRecordingStarter installed with SetDesktopStarter, and the hand-off
 * tests close the hosted shell from a single-shot timer that fires while the triggering action
 * waits.
 */
#include "GuiTestBase.h"
#include "RecordingStarter.h"
#include "TestFiles.h"

#include "CommandDispatch.h"
#include "DesktopStarter.h"
#include "FindDirectoryFrame.h"
#include "FindExecFrame.h"
#include "Kereso.h"
#include "NamesDrag.h"
#include "MyStatusBar.h"
#include "CrossrefReport.h"
#include "QuenbarMain.h"
#include "RepositoryBrowser.h"
#include "SharedRoutinesCommon.h"
#include "SimpleViewerFrame.h"
#include "ScopeGuard.h"
#include "SourceList.h"
#include "StringListHolder.h"
#include "TextFile.h"
#include "DropFilesHandler.h"
#include "OstrinMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QSignalSpy>
#include <QtTest>

// Each private slot is one Qt Test function; a slot ending in _data supplies the rows that the
// slot of the same name without the suffix reads with QFETCH, and runs once per row.
class TestQuenbarMain : public QObject
{
    Q_OBJECT
private slots:
    void startsWithSettings();
    void callMirethHandsOffAndTakesTheExport();
    void callMirethAnalysesByHand();
    void callMirethReopensTheDemoJob();
    void startWithoutSettingsIsFatal();
    void startSelfCheck_data();
    void startSelfCheck();
    void actionGateDuringRun_data();
    void actionGateDuringRun();
    void gateNeedsNamesAndOutput();
    void jobRoundTrip();
    void jobLoadDamaged();
    void modifiedJobAsksToSave();
    void outputDirectoryField_data();
    void outputDirectoryField();
    void typedFolderIsOffered_data();
    void typedFolderIsOffered();
    void relativeFolderIsNotCreated();
    void namesDrop();
    void resetOutputQuestion();
    void resetOutputKeepsJobFiles();
    void viewerPagesAndClose();
    void viewerContextMenu();
    void externalEditor();
    void helpOpensTheGuide();
    void productLogOfTheRun_data();
    void productLogOfTheRun();
    void closeDuringRun();
};

// Fills both name fields the window builds its job name from; the window's title shows that the
// product "abc" and system "def_x" become AbcDef_X.
static void setNames(TfrmQuenbarMain *w, const QString &product, const QString &system)
{
    w->EditProductName->setText(product);
    w->EditSystemName->setText(system);
}

// Lays the demo out in folder; returns its workbench job file, empty on failure.
static QString prepareDemo(const QString &folder)
{
    // Runs the example folder's prepare-demo script with sh, giving it the target folder as its
    // only argument.
    QProcess prepare;
    prepare.start(QStringLiteral("sh"), {QStringLiteral(QUENBAR_EXAMPLES_DIR "/prepare-demo"), folder});
    // A script that is still running after 60 seconds, or that exits with a nonzero code, yields
    // the empty string, which callers catch with QFile::exists.
    if (!prepare.waitForFinished(60000) || prepare.exitCode() != 0)
        return QString();
    // Only the last line of the trimmed standard output is taken as the job file, so the script
    // may print progress lines before it.
    return QString::fromLocal8Bit(prepare.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last().trimmed();
}

// Collects every file below folder, hidden ones included, at any depth; the paths are formed from
// folder, so a before and after pair of calls can be subtracted as sets.
static QSet<QString> filesBelow(const QString &folder)
{
    QSet<QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(it.next());
    return files;
}

// With settings present the start succeeds and the window opens on the names page with default
// paths taken from the output root and the program folder.
void TestQuenbarMain::startsWithSettings()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    QVERIFY(!w->fatalStart());
    // Severity 0 means the start put no error on the status bar.
    QCOMPARE(w->MyStB->Severity(), 0);
    // The empty brackets hold the job name, which is empty while both name fields are empty.
    QCOMPARE(w->windowTitle(), QString("Quenbar main shell - Business logic generation []"));
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetNames);
    QCOMPARE(w->Job->LanguageCode(), QString("WSDLGEN"));
    // The output directory defaults to the test's output root, and the job's work folder lies in
    // "work" below it.
    QCOMPARE(w->OutputDirectory(), t.outputRoot());
    QCOMPARE(w->Job->WorkDir(), t.outputRoot() + "/work");
    QVERIFY(w->MemoToolNameDefault->toPlainText().contains("BussinesLogicGeneration=Business logic generation,WSDLGEN"));
    QCOMPARE(w->FrameFindexecWSDLProc->DefaultName, t.programFolder() + "/WSDLProc");
    QCOMPARE(w->FrameFindexecWSDLProc->Edit->text(), t.programFolder() + "/WSDLProc");
    QCOMPARE(w->ActSaveProject->text(), QString("&Save "));
    QCOMPARE(w->BitBtnAddFiles->text(), QString("Add &files to the job"));
    QCOMPARE(w->BitBtnAddDirectories->text(), QString("Add complete directories "));
    QCOMPARE(w->ActCancelRun->shortcut(), QKeySequence("Ctrl+C"));
    QVERIFY(!w->ActSaveProject->isEnabled());
    QVERIFY(!w->ActShowAdvanced->isVisible());
    // A successful start stores the program's file version under ProgramVersion in the settings.
    QCOMPARE(ReadSetting("ProgramVersion"), ProgramVersionString("FileVersion"));
}

void TestQuenbarMain::startWithoutSettingsIsFatal()
{
    // Passing false starts the window with no settings file, and start's own result is not checked
    // because failure is the case under test.
    TGuiTestBase t(false);
    t.start();
    TfrmQuenbarMain *w = t.window();
    // QTRY_VERIFY keeps polling, so the fatal state may be reached after start returns, while the
    // event loop runs.
    QTRY_VERIFY(w->fatalStart());
    QVERIFY(w->MyStB->Messages().contains("No ini file is available for Quenbar"));
    QVERIFY(w->MyStB->Messages().contains("Cannot access product ini file - " + t.programFolder() + "/Quenbar.INI"));
    QVERIFY(w->MyStB->Messages().contains("Fatal errors during start, application cannot run!"));
    // After a fatal start the window stays hidden and its main page control is disabled, so
    // nothing can be worked on.
    QVERIFY(!w->isVisible());
    QVERIFY(!w->PageControlMain->isEnabled());
}

// A window whose repository links were lost records each loss, then the
// start fails as after any recorded error.
void TestQuenbarMain::startSelfCheck_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QStringList>("recorded");
    const QString editorLost = "DataSources wanished from frmEditorFrame1";
    const QString reportLost = "DataSources wanished from QRfrm_Crossref";
    const QString recompile = "Program has to be recompiled";
    const QString fatal = "Fatal errors during start, application cannot run!";
    QTest::newRow("editor") << true << false << QStringList{editorLost, recompile, fatal};
    QTest::newRow("report") << false << true << QStringList{reportLost, recompile, fatal};
    QTest::newRow("both") << true << true << QStringList{editorLost, reportLost, recompile, fatal};
}

void TestQuenbarMain::startSelfCheck()
{
    QFETCH(bool, editor);
    QFETCH(bool, report);
    QFETCH(QStringList, recorded);
    TGuiTestBase t;
    // The hook given to start receives the window and clears the chosen data links before the
    // start's self check, so start must report failure.
    QVERIFY(!t.start([&](TfrmQuenbarMain *w) {
        if (editor)
            w->WSDLView->frmEditorFrame1->SetTable(nullptr);
        if (report)
            w->QRfrm_Crossref->SetDataModule(nullptr);
    }));
    TfrmQuenbarMain *w = t.window();
    QTRY_VERIFY(w->fatalStart());
    QStringList expected;
    for (const QString &message : recorded)
        expected << "- " + message;
    // Each recorded line carries a "- " prefix and lines are joined by "\r\n"; the "both" row
    // therefore expects four lines in the order editor, report, recompile, fatal.
    QCOMPARE(w->MyStB->Messages().split("\r\n"), expected);
    QVERIFY(!w->isVisible());
}

// Rows that would alter the job or the settings are refused while a batch runs; closing viewer
// pages, saving and cancelling stay allowed.
void TestQuenbarMain::actionGateDuringRun_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("refused");
    QTest::newRow("new-job") << "ActNewProject" << true;
    QTest::newRow("reset") << "ActRestartProject" << true;
    QTest::newRow("settings") << "ActWriteINIFile" << true;
    QTest::newRow("viewer") << "ActCloseAllPages" << false;
    QTest::newRow("save") << "ActSaveProject" << false;
    QTest::newRow("cancel") << "ActCancelRun" << false;
}

void TestQuenbarMain::actionGateDuringRun()
{
    QFETCH(QString, action);
    QFETCH(bool, refused);
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    setNames(w, "abc", "def");
    // A file answer is queued so that the save row, whose job has never been saved, gets a path
    // instead of waiting on a real dialog.
    t.dialogs().answerFile(t.path("jobs/AbcDef.jQuenbar"));
    // Only the running flag is set; no process is started.
    w->Job->SetBatchRunning(true);
    QAction *a = w->findChild<QAction *>(action);
    QVERIFY(a);
    // The action is enabled by hand so that the window's own running-batch gate, not the action's
    // enabled state, decides the outcome.
    a->setEnabled(true);
    a->trigger();
    const QString refusal = "Only viewing,Save,Cancel & Exit are allowed when processing";
    // Refused rows must end with the refusal text; allowed rows must end with any other message.
    QCOMPARE(w->MyStB->LastMessage() == refusal, refused);
}

// The restart action checks the product name first, then the system name, then the output
// directory, and stops at the first that fails.
void TestQuenbarMain::gateNeedsNamesAndOutput()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    w->ActRestartProject->trigger();
    QCOMPARE(w->MyStB->LastMessage(), QString("Product name missing or incorrect"));
    // A valid product with the system name "1AB" moves the failure on to the system name.
    setNames(w, "abc", "1AB");
    w->ActRestartProject->trigger();
    QCOMPARE(w->MyStB->LastMessage(), QString("System name missing or incorrect"));
    // With both names accepted, an empty output field is the last gate that fails.
    setNames(w, "abc", "def_x");
    w->FrameFindDirectoryOutputDir->Edit->clear();
    w->ActRestartProject->trigger();
    QCOMPARE(w->MyStB->LastMessage(), QString("You have to set the output directory(s) first!"));
    // The title already follows the names even though the restart was refused.
    QCOMPARE(w->windowTitle(), QString("Quenbar main shell - Business logic generation [AbcDef_X]"));
}

void TestQuenbarMain::jobRoundTrip()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    const QString out = t.outputRoot() + "/AbcDef_X";
    // The output folder is created first so that setting it needs no creation question.
    QDir().mkpath(out);
    setNames(w, "abc", "def_x");
    w->SetOutputDirectory(out);
    w->Sources->SetCommonRoot("/src/legacy");
    w->Job->SetMaxDirDepth(3);
    w->Job->SetQuenbarJobName("AbcDef_X.jMireth");
    // Two source items; only the first is checked, which the reload must keep.
    w->Sources->SetItems({{"/src/legacy/a.csv=0001", true, true}, {"/src/legacy/b.wsdl=0003", false, true}});
    // A non-ASCII name with the attached number 42 checks that both text and object survive the
    // save and load.
    w->STLHCentral_Name->add(QString::fromUtf8("Főkönyv"), 42);
    w->STLHCentral_Other->add("other entry");
    w->SetModified(true);

    const QString jobFile = t.path("jobs/AbcDef_X.jQuenbar");
    t.dialogs().answerFile(jobFile);   // the first save asks where
    w->ActSaveProject->trigger();
    QVERIFY2(QFile::exists(jobFile), qPrintable(w->MyStB->LastMessage()));
    QVERIFY(!w->modified());
    const QStringList lines = TextFile::readLines(jobFile);
    // The job file starts with a format line and the Properties section, with the project name as
    // its first entry.
    QCOMPARE(lines.first(), QString("StreamToIni.FileFormat=1"));
    QCOMPARE(lines.at(1), QString("[Properties]"));
    QCOMPARE(lines.at(2), QString("ProjectName=AbcDef_X"));
    QVERIFY(lines.contains("ProjectCommonRoot=/src/legacy"));
    // The language code is written behind a semicolon, and the memo of default tool names is not
    // written at all.
    QVERIFY(lines.contains(";ProjectVersion=WSDLGEN"));
    QVERIFY(!lines.join('\n').contains("MemoToolNameDefault"));
    // The file ends with this section heading.
    QCOMPARE(lines.last(), QString("[Konyec szkazki]"));
    // Saving records the parent of the output folder: the output AbcDef_X below the root stores
    // the root itself.
    QCOMPARE(ReadSetting("LastOutputDir"), t.outputRoot());

    // A second save writes without asking.
    const int asked = int(t.dialogs().asked().size());
    // The job is marked changed again; the save must not add a dialog, because the path is known
    // from the first save.
    w->SetModified(true);
    w->ActSaveProject->trigger();
    QCOMPARE(int(t.dialogs().asked().size()), asked);

    // A new job clears the source list and the name fields, so the reload below has to restore
    // them.
    w->ActNewProject->trigger();
    QCOMPARE(w->Sources->Count(), 0);
    QCOMPARE(w->EditProductName->text(), QString());

    // Reloading restores every field that was set before the save, clears the modified flag, and
    // puts the item count, (2), into the group box caption.
    w->OpenJobFile(jobFile);
    QCOMPARE(w->MyStB->Severity(), 0);
    QCOMPARE(w->EditProductName->text(), QString("abc"));
    QCOMPARE(w->EditSystemName->text(), QString("def_x"));
    QCOMPARE(w->OutputDirectory(), out);
    QCOMPARE(w->EditCommonRoot->text(), QString("/src/legacy"));
    QCOMPARE(w->Job->MaxDirDepth(), 3);
    QCOMPARE(w->Job->QuenbarJobName(), QString("AbcDef_X.jMireth"));
    QCOMPARE(w->Sources->Count(), 2);
    QCOMPARE(w->Sources->TextAt(0), QString("/src/legacy/a.csv=0001"));
    QVERIFY(w->Sources->CheckedAt(0));
    QVERIFY(!w->Sources->CheckedAt(1));
    QCOMPARE(w->STLHCentral_Name->StringList(), QStringList{QString::fromUtf8("Főkönyv")});
    QCOMPARE(w->STLHCentral_Name->object(0), 42);
    QCOMPARE(w->STLHCentral_Other->StringList(), QStringList{"other entry"});
    QCOMPARE(w->windowTitle(), QString("Quenbar main shell - Business logic generation [AbcDef_X]"));
    QVERIFY(!w->modified());
    QVERIFY(w->GroupBoxSelectedFiles->title().endsWith("(2)"));
}

void TestQuenbarMain::jobLoadDamaged()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    const QString bad = t.path("jobs/Bad.jQuenbar");
    QDir().mkpath(t.path("jobs"));
    // A hand-written job whose depth entry is not a number, followed by a form section with no
    // entries, fails to load with the message below.
    TextFile::writeLines(bad, {"StreamToIni.FileFormat=1", "[Properties]", "ProjectName=Bad", "MaxDirDepth=deep",
                               "[Form - frmQuenbarMain]"});
    w->OpenJobFile(bad);
    QCOMPARE(w->MyStB->LastMessage(),
             QString(" Error while loading project definition, it was possibly generated with an older version of the tool"));
    // A missing file and one without properties end the same way; the window stays usable.
    w->OpenJobFile(t.path("jobs/none.jQuenbar"));
    // A missing file leaves the status bar at severity 2.
    QCOMPARE(w->MyStB->Severity(), 2);
    w->ActNewProject->trigger();
    // A new job resets the severity to 0, showing the window stays usable after a failed load.
    QCOMPARE(w->MyStB->Severity(), 0);
}

void TestQuenbarMain::modifiedJobAsksToSave()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    setNames(w, "abc", "def");
    w->SetModified(true);
    // Cancel on the save question must stop the new job and keep the names.
    t.dialogs().answerMessage(mbCancel);
    w->ActNewProject->trigger();
    QCOMPARE(t.dialogs().lastMessage().text,
             QString("The current project has been modified \r\nDo you want to save the changes?'"));
    // The cancelled action is reported on the status bar.
    QCOMPARE(w->MyStB->LastMessage(), QString("Action cancelled"));
    QCOMPARE(w->EditProductName->text(), QString("abc"));   // nothing lost
    // No discards the changes without saving, so the new job clears the names.
    t.dialogs().answerMessage(mbNo);
    w->ActNewProject->trigger();
    QCOMPARE(w->EditProductName->text(), QString());
}

void TestQuenbarMain::outputDirectoryField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    // OUT is replaced by the output root; the doubled and trailing slashes in "R//Sub/" give
    // "R/Sub", while refused texts stay as typed.
    QTest::newRow("doubled") << "OUT//Sub/" << "OUT/Sub" << "";
    QTest::newRow("empty") << "" << "" << "This field must not be empty";
    QTest::newRow("relative") << "Out" << "Out" << "Invalid output directory (No relative or UNC format path is allowed here)!";
    QTest::newRow("network") << "//server/share" << "//server/share"
                             << "Invalid output directory (No relative or UNC format path is allowed here)!";
}

void TestQuenbarMain::outputDirectoryField()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    // Sub is created so the cleaned path of the first row exists and no creation question comes.
    QDir().mkpath(t.outputRoot() + "/Sub");
    typed.replace("OUT", t.outputRoot());
    stored.replace("OUT", t.outputRoot());
    w->FrameFindDirectoryOutputDir->Edit->setText(typed);
    // Marked as edited, as typing would leave it, before the exit handler runs.
    w->FrameFindDirectoryOutputDir->Edit->setModified(true);
    // The exit handler runs through RunCommand with the status bar, and its message is checked
    // below.
    RunCommand(w->MyStB, [w] { w->FrameFindDirectoryOutputDirEditExit(); });
    QCOMPARE(w->FrameFindDirectoryOutputDir->Edit->text(), stored);
    QCOMPARE(w->MyStB->LastMessage(), message);
    // Only an accepted directory moves the job's staging folder to "workinp" below it.
    if (message.isEmpty())
        QCOMPARE(w->Job->StagingDir(), stored + "/workinp");
}

// A typed folder that does not exist is offered for creation; the folder
// dialog comes only when it was declined or could not be made.
void TestQuenbarMain::typedFolderIsOffered_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QStringList>("asked");
    // The answer is the queued result of the creation question; the asked list names the dialogs
    // in the order they came.
    QTest::newRow("created") << "OUT/new/deep" << int(mbOK) << true << QStringList{"Confirmation"};
    QTest::newRow("declined") << "OUT/new/deep" << int(mbCancel) << false << QStringList{"Confirmation", "Directory"};
    QTest::newRow("cannot be made") << "OUT/file.txt/sub" << int(mbOK) << false
                                    << QStringList{"Confirmation", "Warning: Cannot create directory", "Directory"};
}

void TestQuenbarMain::typedFolderIsOffered()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, created);
    QFETCH(QStringList, asked);
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    // A plain file; asking for a folder below it gives a path that cannot be created, which the
    // third row uses.
    TextFile::writeText(t.outputRoot() + "/file.txt", "x");
    typed.replace("OUT", t.outputRoot());
    // Earlier dialogs are cleared so that only those of this exit are compared.
    t.dialogs().clearAsked();
    t.dialogs().answerMessage(answer);
    w->FrameFindDirectoryOutputDir->Edit->setText(typed);
    w->FrameFindDirectoryOutputDir->Edit->setModified(true);
    RunCommand(w->MyStB, [w] { w->FrameFindDirectoryOutputDirEditExit(); });

    QCOMPARE(QFileInfo(typed).isDir(), created);
    QStringList seen;
    // Each recorded dialog is reduced to a label: folder dialogs, confirmations, and the warning
    // text.
    for (const TAskedDialog &d : t.dialogs().asked()) {
        if (d.kind == TAskedDialog::Directory)
            seen << "Directory";
        else if (d.type == TMsgDlgType::Confirmation)
            seen << "Confirmation";
        else
            seen << (d.type == TMsgDlgType::Warning ? "Warning: " : "Other: ") + d.text;
    }
    QCOMPARE(seen, asked);
    // The first dialog is the creation question, with OK and Cancel buttons, for each row.
    const TAskedDialog question = t.dialogs().asked().first();
    QCOMPARE(question.text, "Directory " + typed + " doesn't exists, create it? ");
    QCOMPARE(question.buttons, int(mbOKCancel));
    // Whatever happened, the field keeps the typed path.
    QCOMPARE(w->FrameFindDirectoryOutputDir->Edit->text(), typed);
}

// A relative text is refused; nothing is created below the current folder.
void TestQuenbarMain::relativeFolderIsNotCreated()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    const QString previous = QDir::currentPath();
    // The output root becomes the current folder so that a relative path, if it were created,
    // would appear below it.
    QVERIFY(QDir::setCurrent(t.outputRoot()));
    // The guard restores the previous current folder when the test returns, also when a QVERIFY
    // returns early.
    const TScopeGuard back([&] { QDir::setCurrent(previous); });
    t.dialogs().clearAsked();
    // OK is queued so that a creation question, had one been asked, would create the folder and
    // show up in the checks.
    t.dialogs().answerMessage(mbOK);
    w->FrameFindDirectoryOutputDir->Edit->setText("relative/out");
    w->FrameFindDirectoryOutputDir->Edit->setModified(true);
    RunCommand(w->MyStB, [w] { w->FrameFindDirectoryOutputDirEditExit(); });
    QVERIFY(!QFileInfo::exists(t.outputRoot() + "/relative"));
    // No confirmation may have been asked for the relative text.
    for (const TAskedDialog &d : t.dialogs().asked())
        QVERIFY2(d.type != TMsgDlgType::Confirmation, qPrintable(d.text));
    QCOMPARE(w->MyStB->LastMessage(), "Invalid output directory (No relative or UNC format path is allowed here)!");
}

void TestQuenbarMain::namesDrop()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    setNames(w, "abc", "def");
    w->SetOutputDirectory(t.outputRoot());
    // Dropping the names appends the job name AbcDef to the output folder and marks the drop as
    // pending.
    w->DropNames();
    QCOMPARE(w->OutputDirectory(), t.outputRoot() + "/AbcDef");
    QVERIFY(w->NamesDrag->Pending);
    w->DropNames();   // already ends in the job name
    QCOMPARE(w->OutputDirectory(), t.outputRoot() + "/AbcDef");
    // Leaving the field creates the folder the drop proposed.
    RunCommand(w->MyStB, [w] { w->FrameFindDirectoryOutputDirEditExit(); });
    QVERIFY(QFileInfo(t.outputRoot() + "/AbcDef").isDir());
    QVERIFY(!w->NamesDrag->Pending);
}

void TestQuenbarMain::resetOutputQuestion()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    setNames(w, "abc", "def");
    const QString out = t.outputRoot() + "/job";
    QDir().mkpath(out + "/WSDLDir");
    // Twelve files, CMP0000.wsd to CMP0011.wsd, plus lastprc.xml make the 13 files the question
    // counts.
    for (int i = 0; i < 12; ++i)
        TextFile::writeText(QString("%1/WSDLDir/CMP%2.wsd").arg(out).arg(i, 4, 10, QChar('0')), "x");
    TextFile::writeText(out + "/lastprc.xml", "<x/>");
    w->SetOutputDirectory(out);
    // No must leave every file in place.
    t.dialogs().answerMessage(mbNo);
    w->ActRestartProject->trigger();
    const TAskedDialog q = t.dialogs().lastMessage();
    QVERIFY(q.text.startsWith("You are going to reset your job to it's initial state.\r\nYou have  13 files in your "
                              "output folders. Should I continue ?\r\n\r\nYour files:\r\n" + out + "/lastprc.xml"));
    // Eleven paths follow "\r\n", the first right after "Your files:"; the other two of the 13 are
    // replaced by the trailing "...".
    QCOMPARE(q.text.count("\r\n" + out), 11);
    QVERIFY(q.text.endsWith("\r\n..."));
    QCOMPARE(q.type, TMsgDlgType::Warning);
    QVERIFY(QFile::exists(out + "/lastprc.xml"));   // No keeps everything

    // Yes removes the results but keeps the output folder.
    t.dialogs().answerMessage(mbYes);
    w->ActRestartProject->trigger();
    QVERIFY(!QFile::exists(out + "/lastprc.xml"));
    QVERIFY(!QFile::exists(out + "/WSDLDir/CMP0001.wsd"));
    QVERIFY(QFileInfo(out).isDir());
    // After the reset, the repository file is present again in ParadoxDB.
    QVERIFY(QFile::exists(out + "/ParadoxDB/Interfaces.db"));   // the repository starts again, empty
}

// On the demo layout: the results go, the job files of every kind stay
// wherever they lie, and the question names exactly the files that go.
void TestQuenbarMain::resetOutputKeepsJobFiles()
{
    // The demo is laid out in a temporary folder that QTemporaryDir removes when the test ends.
    QTemporaryDir demo;
    const QString job = prepareDemo(demo.path());
    QVERIFY2(QFile::exists(job), qPrintable(job));
    const QString out = demo.filePath("out");
    // The shell's job file must already be there from prepare-demo.
    const QString shellJob = out + "/DemoLegacyIbm Enterprise.jmrt";
    QVERIFY(QFile::exists(shellJob));
    // Job files of four kinds, some in subfolders, must survive the reset, while the result files
    // must go.
    const QStringList jobFiles{shellJob, out + "/DemoLegacy.jQuenbar", out + "/COB85/Other.JMRT", out + "/WSDLDir/Audit.jtvl"};
    const QStringList results{out + "/lastprc.xml", out + "/WSDLDir/CUSTMAINT.wsdl", out + "/COB85/ORDBATCH.met",
                              out + "/DemoLegacy_run.log", out + "/workinp/CMP0001.CSV"};
    // Missing files are created with one byte of text, so each kind is present whether or not
    // prepare-demo made it.
    for (const QString &file : jobFiles + results) {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        if (!QFile::exists(file))
            TextFile::writeText(file, "x");
    }

    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    w->LoadJob(job);
    QCOMPARE(w->OutputDirectory(), out);
    // Snapshot of all files before the reset, for comparison with what remains afterwards.
    const QSet<QString> before = filesBelow(out);
    t.dialogs().answerMessage(mbYes);
    w->ActRestartProject->trigger();

    for (const QString &file : jobFiles)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    for (const QString &file : results)
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    const QString question = t.dialogs().lastMessage().text;
    // The lines after "Your files:", without the "...", are the listed paths: at least one and at
    // most eleven.
    QStringList listed = question.split("\r\n");
    listed = listed.mid(listed.indexOf("Your files:") + 1);
    listed.removeAll("...");
    QVERIFY(!listed.isEmpty() && listed.size() <= 11);
    // Files that vanished are those in the snapshot but not present after the reset.
    QSet<QString> gone = before - filesBelow(out);
    // The repository starts again at once: its files are listed but come back.
    for (const QString &file : filesBelow(out + "/ParadoxDB"))
        if (before.contains(file))
            gone.insert(file);
    // The count in the question must equal the vanished set's size, and each listed path must be
    // in that set.
    QVERIFY2(question.contains(QString("You have  %1 files").arg(gone.size())), qPrintable(question));
    for (const QString &file : listed)
        QVERIFY2(gone.contains(file), qPrintable(file));
}

void TestQuenbarMain::viewerPagesAndClose()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << t.outputRoot() + QString("/r%1.log").arg(i);
        TextFile::writeLines(files.last(), {QString("line %1").arg(i)});
        // Each file opens a page captioned with its file name; the third page's widget is named
        // tsv2 and holds a viewer frame named tsv2FrameSimpleViewer.
        w->OpenViewerFile(files.last());
    }
    QCOMPARE(w->PageControlViewer->count(), 3);
    QCOMPARE(w->PageControlViewer->tabText(0), QString("r0.log"));
    QCOMPARE(w->PageControlViewer->widget(2)->objectName(), QString("tsv2"));
    QVERIFY(w->PageControlViewer->widget(2)->findChild<TFrameSimpleViewer *>("tsv2FrameSimpleViewer"));
    w->OpenViewerFile(files[1]);   // same caption: activated, not opened again
    QCOMPARE(w->PageControlViewer->count(), 3);
    QCOMPARE(w->PageControlViewer->currentIndex(), 1);
    // A missing file opens no page and puts this message on the status bar.
    RunCommand(w->MyStB, [&] { w->OpenViewerFile(t.outputRoot() + "/none.txt"); });
    QCOMPARE(w->MyStB->LastMessage(), "File " + t.outputRoot() + "/none.txt doesn't exist");

    // While viewer pages remain, each close request closes one page and refuses to close the
    // window: three requests leave zero pages.
    for (int i = 3; i > 0; --i) {
        QVERIFY(!w->close());
        QCOMPARE(w->PageControlViewer->count(), i - 1);
    }
    // With no viewer page left, the names page is shown and the next close request closes the
    // window.
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetNames);
    QVERIFY(w->close());
}

// The viewer page's menu: the page commands, the standard edit commands and
// the font, whose Apply tries a font on the page in front.
namespace {

// Sets an environment variable for the length of a scope.
struct TEnvironmentValue
{
    // Keeps the variable's old value; qgetenv returns a null array for an unset variable, and a
    // null value given here unsets the variable.
    TEnvironmentValue(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    // Restores the old value, or unsets the variable if it had none before.
    ~TEnvironmentValue() { m_old.isNull() ? qunsetenv(m_name) : qputenv(m_name, m_old); }
    // Stores only the pointer, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    QByteArray m_old;
};

} // namespace

// Help opens the workbench's own guide beside the program.
void TestQuenbarMain::helpOpensTheGuide()
{
    // Opened files and started programs go to the recorder; the guard puts back the default
    // starter when the test returns.
    TRecordingStarter starter;
    SetDesktopStarter(&starter);
    const TScopeGuard restore([] { SetDesktopStarter(nullptr); });
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    const QString guide = t.programFolder() + "/help/Quenbar.html";
    w->ActHelpShell->trigger();
    // Without the guide file, nothing is opened and the status bar names the missing path.
    QVERIFY(starter.opened.isEmpty());
    QVERIFY(w->MyStB->LastMessage().contains(guide + " is not available"));
    // Once the guide exists, the same action hands exactly its path to the desktop.
    QVERIFY(writeBytes(guide, "<h1>Quenbar</h1>"));
    w->ActHelpShell->trigger();
    QCOMPARE(starter.opened, QStringList{guide});
}

// "Call external editor" starts the user's editor with its own arguments in
// the output directory; without one the desktop's handler opens the file in front.
void TestQuenbarMain::externalEditor()
{
    TRecordingStarter starter;
    SetDesktopStarter(&starter);
    const TScopeGuard restore([] { SetDesktopStarter(nullptr); });
    {
        // VISUAL takes precedence over EDITOR here; its first word becomes the editor's default
        // name and the rest stays as its arguments.
        const TEnvironmentValue visual("VISUAL", "quenbar-editor --wait"), editor("EDITOR", "other");
        TGuiTestBase t;
        QVERIFY(t.start());
        TfrmQuenbarMain *w = t.window();
        QCOMPARE(w->FrameFindexecEditorGeneral->DefaultName, QString("quenbar-editor"));
        setNames(w, "ACME", "ORDERS");
        w->ActViewNotepad->trigger();
        // The recorder notes the command line and its working folder, and here the folder is the
        // output directory.
        QCOMPARE(starter.runs, QStringList{"quenbar-editor --wait in " + w->OutputDirectory()});
        QVERIFY2(w->MyStB->Severity() == 0, qPrintable(w->MyStB->LastMessage()));
    }
    starter.runs.clear();
    // Null values unset both variables, leaving no editor to find.
    const TEnvironmentValue visual("VISUAL", QByteArray()), editor("EDITOR", QByteArray());
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    setNames(w, "ACME", "ORDERS");
    w->ActViewNotepad->trigger();
    // With no editor and no viewer page, the action only reports that none is set.
    QVERIFY(w->MyStB->LastMessage().startsWith("No external editor is set"));
    const QString log = t.outputRoot() + "/ORDERS.log";
    TextFile::writeLines(log, {"a line"});
    // With a viewer page in front, the desktop handler opens that page's file and no editor runs.
    w->OpenViewerFile(log);
    w->ActViewNotepad->trigger();
    QCOMPARE(starter.opened, QStringList{log});
    QVERIFY(starter.runs.isEmpty());
}

void TestQuenbarMain::viewerContextMenu()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    QStringList captions;
    // The menu entries are the actions attached to the viewer's page control, compared in their
    // order.
    for (QAction *a : w->PageControlViewer->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"Close current page", "Close all editor pages",
                                    "Open a file in the general internal viewer",
                                    "View product log (<Productname>.log)", "View console log from the last run",
                                    "&Copy", "Select &All", "Select font for the viewer"}));
    QCOMPARE(w->ActEditCopy->shortcut(), QKeySequence(QKeySequence::Copy));

    for (const char *name : {"a.log", "b.log"}) {
        TextFile::writeLines(t.outputRoot() + "/" + name, {QString("text of ") + name});
        w->OpenViewerFile(t.outputRoot() + "/" + name);
    }
    // Pages open in order, so page 1, b.log, is the one in front.
    QPlainTextEdit *front = w->PageControlViewer->widget(1)->findChild<QPlainTextEdit *>();
    QPlainTextEdit *back = w->PageControlViewer->widget(0)->findChild<QPlainTextEdit *>();
    QVERIFY(front->toPlainText().startsWith("text of b.log"));
    w->ActEditSelectAll->trigger();
    // QTextCursor::selectedText uses the paragraph separator for line breaks, which is mapped back
    // to '\n' before comparing.
    QCOMPARE(front->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'), front->toPlainText());
    w->ActEditCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), front->toPlainText());

    const QFont before = back->font();
    QFont tried("DejaVu Sans Mono");
    tried.setPointSize(17);
    // The fake font dialog first applies the tried font and is then cancelled; the font applied
    // reaches only the front page and remains after the cancel.
    t.dialogs().answerFontApplied(tried);
    t.dialogs().answerFontCancelled();
    w->ActSelectFont->trigger();
    QCOMPARE(front->font(), tried);
    QCOMPARE(back->font(), before);
}

void TestQuenbarMain::productLogOfTheRun_data()
{
    QTest::addColumn<QStringList>("logs"); // below the output directory
    QTest::addColumn<QString>("shown");    // the page's caption; empty: none opens
    // The log is named after the system, S1; the copy under Exports is chosen when both files
    // exist, and with none, no page opens.
    QTest::newRow("converters' log") << QStringList{"Exports/S1.log", "S1.log"} << "Exports/S1.log";
    QTest::newRow("beside the outputs") << QStringList{"S1.log"} << "S1.log";
    QTest::newRow("none") << QStringList{} << QString();
}

void TestQuenbarMain::productLogOfTheRun()
{
    QFETCH(QStringList, logs);
    QFETCH(QString, shown);
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    setNames(w, "P1", "S1");
    for (const QString &log : logs) {
        QDir().mkpath(QFileInfo(t.outputRoot() + "/" + log).path());
        TextFile::writeLines(t.outputRoot() + "/" + log, {log});
    }
    w->ActViewProductLog->trigger();
    QCOMPARE(w->PageControlViewer->count(), shown.isEmpty() ? 0 : 1);
    if (!shown.isEmpty())
        QCOMPARE(QDir::fromNativeSeparators(w->PageControlViewer->tabText(0)), shown);
}

void TestQuenbarMain::closeDuringRun()
{
    TGuiTestBase t;
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    // Only the flag is set, so the close handler sees a batch without any process.
    w->Job->SetBatchRunning(true);
    // Yes on the running-batch question cancels the batch; the window then stays open and a
    // Semaphore.xml is written into the output directory.
    t.dialogs().answerMessage(mbYes);
    QVERIFY(!w->close());
    QVERIFY(t.dialogs().lastMessage().text.startsWith("You are running a batch process in the background."));
    QCOMPARE(w->MyStB->LastMessage(), QString("Background process cancelled!"));
    QVERIFY(QFile::exists(w->OutputDirectory() + "/Semaphore.xml"));
    QVERIFY(w->isVisible());
}

// The hand-off opens the hosted shell on the job's names and output
// directory; once it has closed, the analyser's export joins the source list.
void TestQuenbarMain::callMirethHandsOffAndTakesTheExport()
{
    TGuiTestBase t;
    // The example hand-off settings are copied beside the program before start, so the window
    // finds them at startup.
    TextFile::writeLines(t.programFolder() + "/Quenbar_Mireth.INI",
                         TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/Quenbar_Mireth.INI")));
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    w->EditProductName->setText("Demo");
    w->EditSystemName->setText("Legacy");
    w->SetOutputDirectory(t.outputRoot());
    QVERIFY(QDir().mkpath(t.outputRoot() + "/Exports"));
    const QString exported = t.outputRoot() + "/Exports/Legacy.csv";
    QVERIFY(QFile::copy(QStringLiteral(QUENBAR_EXAMPLES_DIR "/demo/sources/CUSTMAINT.csv"), exported));
    QString shellProduct;
    QString shellOutput;
    // The action's trigger does not return until the shell closes; the timer fires during that
    // wait, reads the shell's fields and closes it.
    QTimer::singleShot(500, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible() && top->inherits("TfrmOstrinMain")) {
                if (auto *edit = top->findChild<QLineEdit *>("EditProductName"))
                    shellProduct = edit->text();
                if (auto *frame = top->findChild<QWidget *>("FrameFindDirectoryOutputDir"))
                    if (auto *edit = frame->findChild<QLineEdit *>())
                        shellOutput = edit->text();
                top->close();
            }
    });
    w->ActCallMireth->trigger();
    QCOMPARE(shellProduct, QString("Demo"));
    // Both paths are cleaned first, since the shell may add or drop a trailing separator.
    QVERIFY2(QDir::cleanPath(shellOutput) == QDir::cleanPath(t.outputRoot()), qPrintable(shellOutput));
    // The system's export, Exports/Legacy.csv, joins the source list and marks the job as
    // modified.
    QVERIFY(w->Sources->HolderPaths().contains(exported));
    QVERIFY(w->modified());
    QCOMPARE(w->EditSystemName->text(), QString("Legacy"));

    // Without the system's export, the analyser's exports per program join.
    QVERIFY(QFile::remove(exported));
    // With the system's export gone, each CSV in a per-program folder below Exports joins instead.
    QVERIFY(QDir().mkpath(t.outputRoot() + "/Exports/ORDERS"));
    const QStringList perProgram{t.outputRoot() + "/Exports/ORDERS/ORDMAIN.csv", t.outputRoot() + "/Exports/ORDERS/ORDSUB.csv"};
    for (const QString &file : perProgram)
        QVERIFY(QFile::copy(QStringLiteral(QUENBAR_EXAMPLES_DIR "/demo/sources/CUSTMAINT.csv"), file));
    QTimer::singleShot(500, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible() && top->inherits("TfrmOstrinMain"))
                top->close();
    });
    w->ActCallMireth->trigger();
    for (const QString &file : perProgram)
        QVERIFY2(w->Sources->HolderPaths().contains(file), qPrintable(file));
}

// By hand: the hand-off opens the shell on Java; the user chooses COBOL 85,
// drops the sources, starts the analysis and closes the shell; the analyser's
// exports, renamed back below the shell's language folder, join the list.
void TestQuenbarMain::callMirethAnalysesByHand()
{
    TGuiTestBase t;
    const QString bin = t.programFolder();
    TextFile::writeLines(bin + "/Quenbar_Mireth.INI",
                         TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/Quenbar_Mireth.INI")));
    // The program folder gets the analyser program and the COBOL 85 definitions the shell needs to
    // run an analysis.
    QVERIFY(QDir().mkpath(bin + "/COBReDoc") && QDir().mkpath(bin + "/COB85ReDoc"));
    QVERIFY(QFile::copy(QUENBAR_COBREDOC, bin + "/COBReDoc/COBReDoc"));
    const QString definitions = QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/COB85ReDoc");
    for (const QString &name : QDir(definitions).entryList(QDir::Files))
        QVERIFY(QFile::copy(definitions + '/' + name, bin + "/COB85ReDoc/" + name));
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    w->EditProductName->setText("Demo");
    w->EditSystemName->setText("Legacy");
    w->SetOutputDirectory(t.outputRoot());
    bool ran = false;
    QTimer::singleShot(500, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The timer finds the shell by type; any other top-level window, or a hidden shell, is
            // passed over.
            auto *shell = qobject_cast<TfrmOstrinMain *>(top);
            if (!shell || !shell->isVisible())
                continue;
            // The language is chosen before dropping, so the sources go to the COBOL 85 job.
            shell->SelectLanguage("RadioButtonCob85");
            // Only the drop handler whose target is the selected-files box receives the source
            // folder.
            for (TDropFilesHandler *h : shell->findChildren<TDropFilesHandler *>())
                if (h->Target() == shell->GroupBoxSelectedFiles)
                    h->dropFiles({QUENBAR_EXAMPLES_DIR "/cobol/ORDERS"});
            // The spy is made before the run starts, so a run that finishes at once is still
            // counted.
            QSignalSpy finished(&shell->Analysis->Runner, &TToolRunner::runFinished);
            t.dialogs().answerMessage(mbYes);   // the output directory has not been used yet
            shell->ActRunAnal->trigger();
            // A signal already counted ends the wait; otherwise the run has up to 30 seconds to
            // finish.
            ran = finished.count() > 0 || finished.wait(30000);
            shell->close();
        }
    });
    w->ActCallMireth->trigger();
    QVERIFY(ran);
    const QString exports = t.outputRoot() + "/COB85/Exports";
    // The exports lie below COB85/Exports in subfolders, and each file must be in the main
    // window's source list.
    for (const char *file : {"/BATCH/ORDBATCH/ORDBATCH.csv", "/BATCH/RATECALC/RATECALC.csv", "/BATCH/ORDRPT/ordrpt.csv",
                             "/ONLINE/CUSTINQ/CUSTINQ.csv"})
        QVERIFY2(w->Sources->HolderPaths().contains(exports + file), file);
    // The main job takes its job name from the shell's job.
    QCOMPARE(w->Job->QuenbarJobName(), QString("IBM Enterprise"));
    // The shell saved its job where the next hand-off looks for it.
    QVERIFY(QFile::exists(t.outputRoot() + "/DemoLegacyIbm Enterprise.jmrt"));
}

// The demo's hand-off: the shell greets with no file dialog although the
// analysers are not installed here; the user chooses COBOL 85 once and its
// job with the sources opens; the next hand-off opens on that job at once.
// Afterwards the source list's caption counts its lines.
void TestQuenbarMain::callMirethReopensTheDemoJob()
{
    QTemporaryDir demo;
    const QString job = prepareDemo(demo.path());
    QVERIFY2(QFile::exists(job), qPrintable(job));
    TGuiTestBase t;
    const QString bin = t.programFolder();
    TextFile::writeLines(bin + "/Quenbar_Mireth.INI",
                         TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/Quenbar_Mireth.INI")));
    // The languages' definitions as the build lays them out; no analyser program.
    QVERIFY(QDir().mkpath(bin + "/COBReDoc"));
    // The COBOL 85 and JAV1 definitions are copied, but no analyser program is.
    for (const QString folder : {"COB85ReDoc", "JAV1ReDoc"}) {
        const QString definitions = QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/") + folder;
        QVERIFY(QDir().mkpath(bin + '/' + folder));
        for (const QString &name : QDir(definitions).entryList(QDir::Files))
            QVERIFY(QFile::copy(definitions + '/' + name, bin + '/' + folder + '/' + name));
    }
    QVERIFY(t.start());
    TfrmQuenbarMain *w = t.window();
    w->LoadJob(job);
    QCOMPARE(w->EditSystemName->text(), QString("Legacy"));

    // What the timer saw in the shell; a row count of -1 means no shell was found.
    struct TSeen
    {
        QString title;
        QString sources;
        int rows = -1;
    };
    // seen is filled by the timer while the trigger waits, so it is complete when returned.
    const auto handOff = [&](bool chooseCobol) {
        TSeen seen;
        QTimer::singleShot(500, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *shell = qobject_cast<TfrmOstrinMain *>(top);
                if (!shell || !shell->isVisible())
                    continue;
                if (chooseCobol)
                    shell->SelectLanguage("RadioButtonCob85");
                seen.title = shell->windowTitle();
                seen.sources = shell->GroupBoxSelectedFiles->title();
                seen.rows = shell->CheckListBoxSelectedFiles->model()->rowCount();
                shell->close();
            }
        });
        w->ActCallMireth->trigger();
        return seen;
    };
    // Dialogs are cleared so that only those of the hand-off are checked.
    t.dialogs().clearAsked();
    // The demo's job names the shell's job, so even the first hand-off opens on COBOL 85.
    const TSeen first = handOff(false);
    // Only message dialogs may have been asked; a file or folder dialog fails the test.
    for (const TAskedDialog &d : t.dialogs().asked())
        QVERIFY2(d.kind == TAskedDialog::Message, qPrintable(d.text));
    QVERIFY2(first.title.startsWith("Mireth main shell - COBOL 85"), qPrintable(first.title));
    // The shell opens on the demo's COBOL 85 job with its seven sources.
    QCOMPARE(first.rows, 7);
    QVERIFY2(first.sources.startsWith("Source files of the project (7)"), qPrintable(first.sources));

    // The analyser's export of the system joins the list after the next hand-off.
    const QString exported = demo.filePath("out/COB85/Exports/Legacy.csv");
    QVERIFY(QDir().mkpath(QFileInfo(exported).absolutePath()));
    QVERIFY(QFile::copy(QStringLiteral(QUENBAR_EXAMPLES_DIR "/demo/sources/CUSTMAINT.csv"), exported));
    const TSeen second = handOff(false);
    QVERIFY2(second.title.startsWith("Mireth main shell - COBOL 85"), qPrintable(second.title));
    QCOMPARE(second.rows, 7);
    QVERIFY2(second.sources.startsWith("Source files of the project (7)"), qPrintable(second.sources));
    // After the second hand-off the main list holds seven items and its caption shows (7).
    QCOMPARE(w->Sources->Count(), 7);
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (7)"));
}

// QTEST_MAIN creates the application and runs each slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestQuenbarMain)
#include "tst_quenbarmain.moc"
