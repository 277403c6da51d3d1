// The analysis shell window offscreen, through its named objects and the
// scripted dialog service.
#include "ShellGuiTestBase.h"
#include "TestFiles.h"

#include "FindDirectoryFrame.h"
#include "FindExecFrame.h"
#include "MyStatusBar.h"
#include "OstrinMain.h"
#include "RadioGroup.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "ScriptedDialogs.h"
#include "CheckListModel.h"
#include "RecordingStarter.h"
#include "ScopeGuard.h"
#include "DropFilesHandler.h"
#include "NamesDrag.h"
#include "SimpleViewerFrame.h"
#include "ViewerPages.h"
#include "PrintCommands.h"
#include "StatisticsArchive.h"
#include "results/StatisticsFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>
#include <QSignalSpy>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// Qt Test runs these private slots in the order they are declared, and each `_data` slot supplies
// the rows for the slot of the same name without the suffix. Every test body below builds its own
// TShellGuiTestBase (or TSlowRunShell), so no window, settings file or job carries over from one
// slot to the next.
class TestOstrinMain : public QObject
{
    Q_OBJECT
private slots:
    void pelmarStatisticsAndPreviewSwitch();
    // Rows pair a program name and host tag with the kind number the window must report; the same
    // program name can give different kinds under different tags.
    void kinds_data();
    void kinds();
    void startRestoresFontAndShowsConsole();
    void consoleCommandsNeedNoNames();
    void hostedStartDerivesStructure_data();
    void hostedStartDerivesStructure();
    void startWithoutSettingsIsFatal();
    void xmlExcludesSql_data();
    void xmlExcludesSql();
    void autoRunStartsTheAnalysis();
    void startAnalysisStagesRunsAndRenames();
    void autoRunAnalysesSavesAndCloses();
    void sourceListCommands();
    void countSourceLines();
    void runWhileRunningAndCancel();
    void crashedRunKeepsItsError();
    void prohibitedRunStartsNothing();
    void closeDuringRun();
    void consoleCaptureShowsTheToolsLines();
    void languageSelectionFillsLists();
    void settingsApplyAndSave();
    void captionOverridesFollowTheLanguage();
    void extendedOptions();
    void limits_data();
    void limits();
    void metricWeights();
    void doubleClickReversesTicks_data();
    void doubleClickReversesTicks();
    void jobRoundTrip();
    void outputDirectoryEditCheck_data();
    void outputDirectoryEditCheck();
    void namesDragOntoOutputDirectory();
    void damagedJobFile_data();
    void damagedJobFile();
    void modifiedJobAsks_data();
    void modifiedJobAsks();
    void closeAsks();
    void droppedJobFile();
    void batchCheckOnOpen_data();
    void batchCheckOnOpen();
    void hostedMode();
    void hostedShellEntry();
    void hostedMissingAnalyser();
    void hostedReopensItsJob();
};

namespace {

// One language on each of the four pages, each with its definitions below the tool root.
QStringList kindSettings(const QString &active)
{
    // Each RadioButton line has five comma fields: a caption, which reaches the window title after
    // " - ", then the language key, which the matching "<key>.Extras" line is keyed by.
    // RadioButtonCob85 and RadioButtonInstCob share the key COB85, so one Extras line serves both.
    // "ActiveRadioButton" picks the button the start checks.
    return {QStringLiteral("; a language on every page"),
            QStringLiteral("ActiveRadioButton=") + active,
            QStringLiteral("RadioButtonCob85=COBOL 85,COB85,COB85,1,ANSI 85"),
            QStringLiteral("RadioButtonReqText=Requirement texts,REQ,REQ,1,Plain text"),
            QStringLiteral("RadioButtonInstCob=COBOL,COB85,COB85,1,ANSI 85"),
            QStringLiteral("RadioButtonDefects=Problem reports,DEFI,DEFI,1,Standard"),
            QStringLiteral("COB85.Extras=(DirDepth=2)"),
            QStringLiteral("REQ.Extras=(DirDepth=0,Rules=N,MaxValues=N,Metrics=N,Specs=N,Functab=N)"),
            QStringLiteral("DEFI.Extras=(DirDepth=0,Analpar=N)"),
            QStringLiteral("FileCopy.SystemFileViewStyle=1")};
}

// Callers pass only objects found by name that are actions or widgets. An action's own visible
// flag is what a kind switches.
bool shown(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isVisible();
    // isHidden, not isVisible: the window is offscreen and most of its widgets sit on tab pages
    // that are not current, so isVisible would be false for them even when the kind shows them.
    // isHidden reports only an explicit hide.
    return !qobject_cast<QWidget *>(o)->isHidden();
}

// A page counts as shown when its tab is visible in the tab bar, whichever tab is current.
bool tabShown(QTabWidget *tabs, QWidget *page) { return tabs->isTabVisible(tabs->indexOf(page)); }

// setText alone never emits editingFinished, and the window takes the names only when the user
// leaves the field, so the signal is raised by hand to stand for leaving it.
void leaveEdit(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// Text and tick of each item, as a list compares them.
QStringList ticks(const QList<TCheckListItem> &items)
{
    // One string per item, the tick mark in front of the text (e.g. "+R001 GO TO statement used"),
    // so a failing QCOMPARE of two lists shows tick and text side by side.
    QStringList out;
    for (const TCheckListItem &i : items)
        out << (i.checked ? "+" : "-") + i.text;
    return out;
}

// One weight string per metric, in list order; the tests below read "1" as normal, "0" as off and
// "3" as high.
QStringList weights(TfrmOstrinMain *w) { return w->Job->Definitions().Weights; }

// Chooses a weight for the current metric as the user does: Enter opens the chooser over it.
void chooseWeight(TfrmOstrinMain *w, int row, int weight)
{
    // Enter on the current row is what shows the weight chooser over that row, so the row must be
    // current first.
    w->CheckListBoxMetrics->setCurrentRow(row);
    QTest::keyClick(w->CheckListBoxMetrics, Qt::Key_Return);
    // A failing QVERIFY here returns only from this helper; the calling test goes on to its own
    // checks.
    QVERIFY(!w->ComboBoxMetricWeight->isHidden());
    w->ComboBoxMetricWeight->setCurrentIndex(weight);
    // setCurrentIndex never emits activated, which Qt raises only for a user's choice; the window
    // takes the weight on activated. Example: chooseWeight(w, 1, 0) sets metric 1's weight to "0",
    // unticks it and its text then starts with "Off".
    emit w->ComboBoxMetricWeight->activated(weight);
}

} // namespace

// Each row names the start (program and host tag), the language button made active, the kind
// number and caption expected, the one language page that must be visible, the help file name, and
// objects that must be shown or hidden. The "quenbar tag 7" row has no kind of its own, so its
// caption starts with the separator and its help is kind 0's.
void TestOstrinMain::kinds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("hostTag");
    QTest::addColumn<QString>("active");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QStringList>("shownObjects");
    QTest::addColumn<QStringList>("hiddenObjects");

    // The job-file actions; the rows whose kinds start with a host list them among the hidden
    // objects, since the host hands such a kind its job.
    const QStringList jobActions{"ActOpenProject", "ActNewProject", "ActSaveProjectAs"};
    // Kind 0, started without a host; the objects listed hidden there show that this kind lacks
    // the spec and defect views.
    QTest::newRow("Tarvell") << "Tarvell" << 0 << "RadioButtonCob85" << 0 << "Tarvell main shell - COBOL 85"
                             << "TabSheetLanguage" << "HELP_TARVELL.HLP"
                             << QStringList{"BitBtnModuleRanking", "BitBtnSpecRanking", "BitBtnDeficiencyRanking",
                                            "BitBtnCompoundMetrics", "ActViewDefis", "ActViewMetrics",
                                            "ActNameByDirectory", "ActOpenProject"}
                             << QStringList{"ActViewSpecs", "ActXMLEditor", "ActDefectStatistic", "BitBtnRunPreScanner"};
    // Row 1 carries kind number 2: its behaviour, not kind 1's.
    QTest::newRow("zemrik_tarvell") << "zemrik_tarvell" << 0 << "RadioButtonCob85" << 2
                                    << "Tarvell from Zemrik - COBOL 85" << "TabSheetLanguage" << "HELP_TARVELL.HLP"
                                    << QStringList{"BitBtnSpecRanking"}
                                    << (QStringList{"ActViewDefis", "ActViewMetrics", "BitBtnModuleRanking"} + jobActions);
    // Wexom under host tag 2 is kind 1, while Wexom under tag 1 below is kind 6: the kind is
    // chosen from the program name and the tag together, not from the name alone.
    QTest::newRow("Wexom tag 2") << "Wexom" << 2 << "RadioButtonCob85" << 1 << "Tarvell from Wexom - COBOL 85"
                                 << "TabSheetLanguage" << "HELP_TARVELL.HLP"
                                 << QStringList{"ActViewDefis", "ActViewMetrics"}
                                 << (QStringList{"ActCompoundMetrics"} + jobActions);
    // Kind 3 is the plain Mireth shell; the job-file actions stay, and ActNewProject is expected
    // shown.
    QTest::newRow("Mireth") << "Mireth" << 0 << "RadioButtonCob85" << 3 << "Mireth main shell - COBOL 85"
                            << "TabSheetLanguage" << "HELP_MIRETH.HLP"
                            << QStringList{"ActViewSpecs", "ActNewProject", "ActRunAnal"}
                            << QStringList{"ActViewDefis", "ActViewMetrics", "BitBtnTransf", "BitBtnSearch"};
    // Quenbar under tag 3 becomes kind 4: it takes Mireth's caption and help file but hides the
    // job-file actions as a hosted kind.
    QTest::newRow("Quenbar tag 3") << "Quenbar" << 3 << "RadioButtonCob85" << 4 << "Mireth main shell - COBOL 85"
                                   << "TabSheetLanguage" << "HELP_MIRETH.HLP" << QStringList{"ActViewSpecs"}
                                   << (QStringList{"ActViewDefis"} + jobActions);
    // A requirement-text kind: its language sits on TabSheetTestSpec, and the caption takes
    // "Requirement texts" from the RadioButtonReqText line.
    QTest::newRow("Brisel") << "Brisel" << 0 << "RadioButtonReqText" << 5 << "Brisel main shell - Requirement texts"
                            << "TabSheetTestSpec" << "HELP_BRISEL.HLP"
                            << QStringList{"GroupBoxTestCaseAnalysis", "ActViewTestCases", "ActViewMetrics", "ActNewProject"}
                            << QStringList{"ActViewDefis"};
    QTest::newRow("Wexom tag 1") << "Wexom" << 1 << "RadioButtonReqText" << 6 << "Brisel from Wexom - Requirement texts"
                                 << "TabSheetTestSpec" << "HELP_BRISEL.HLP" << QStringList{"ActViewTestCases"}
                                 << (QStringList{"GroupBoxTestCaseAnalysis"} + jobActions);
    // Cavoth's caption ends in "COBOL", the caption field of RadioButtonInstCob, and not "COBOL
    // 85", although both buttons carry the key COB85.
    QTest::newRow("Cavoth") << "Cavoth" << 0 << "RadioButtonInstCob" << 7 << "Cavoth main shell - COBOL"
                            << "TabSheetTestDoc" << "HELP_CAVOTH.HLP"
                            << QStringList{"ActRunAnal", "ActToggleSelect", "PanelCommonRoot"}
                            << QStringList{"ActViewSpecs", "ActViewMetrics", "ActSelectMethodFile",
                                           "BitBtnProduceTestProfile", "BitBtnSelectTestCaseFile"};
    // The problem-report kind shows the XML editor and the defect statistics, which the COBOL
    // kinds hide, on the TabSheetDocTypes page.
    QTest::newRow("Pelmar") << "Pelmar" << 0 << "RadioButtonDefects" << 8 << "Pelmar main shell - Problem reports"
                            << "TabSheetDocTypes" << "HELP_PELMAR.HLP"
                            << QStringList{"ActXMLEditor", "ActDefectStatistic", "BitBtnDefectStatistic",
                                           "BitBtnSpecRanking"}
                            << QStringList{"ActViewSpecs", "ActModuleRanking"};
    // No row: the empty row's kind 0 with empty names.
    QTest::newRow("quenbar tag 7") << "quenbar" << 7 << "RadioButtonCob85" << 0 << " - COBOL 85"
                                   << "TabSheetLanguage" << "HELP_TARVELL.HLP" << QStringList{"ActViewDefis", "ActModuleRanking"}
                                   << QStringList{"ActViewSpecs"};
}

// "View Defect Statistic Report" and the ranking show the archive's
// statistics (an empty archive only its message); the preview switch
// renames the print actions and is kept in the job.
void TestOstrinMain::pelmarStatisticsAndPreviewSwitch()
{
    // Pelmar is the kind with the defect statistics, and its page holds RadioButtonDefects.
    TShellGuiTestBase t("Pelmar", 0, kindSettings("RadioButtonDefects"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // The output root must exist before it becomes the job's output directory and is scanned for
    // reports.
    QVERIFY(QDir().mkpath(t.outputRoot()));
    // Product, version and system name the report files and the preview titles: system "Billing"
    // names Billing.xml, and product "ACME" with version "2.0" gives the archive folder ACME/V2.0.
    w->Job->SetProductName("ACME");
    w->Job->SetVersion("2.0");
    w->Job->SetSystemName("Billing");
    w->Job->SetOutputDirectory(t.outputRoot());
    // With no report in the output directory the command opens no preview and only sets the status
    // bar message checked next.
    w->ActDefectStatistic->trigger();
    QVERIFY(!w->findChild<TStatisticPreview *>());
    QCOMPARE(w->MyStB->LastMessage(), QString("No error report files found in output directory"));

    using namespace StatisticsFixture;
    // A defect result for system "Billing" written as the analyser would leave it, with four count
    // rows and one component, "Core".
    TextFile::writeText(t.outputRoot() + "/Billing.xml",
                        defectResult("ACME", "Billing", "2.0",
                                     {counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), counts(0, 0, 1, 0, 0), counts(0, 0, 0, 1, 0)},
                                     {{"Core", counts(1, 1, 0, 0, 0)}}));
    // A log beside the result; the preview switch below opens it from the archive.
    TextFile::writeText(t.outputRoot() + "/Billing.txt", "log\r\n");
    // A run's post-processing files the scan into the archive.
    w->Analysis->Renaming.PostRunProcessing(1);
    QVERIFY(QFileInfo::exists(t.outputRoot() + "/ErrorReports/ACME/V2.0/Original/Billing.xml"));
    QVERIFY(!QFileInfo::exists(t.outputRoot() + "/Billing.xml"));
    w->ActDefectStatistic->trigger();
    auto *preview = w->findChild<TStatisticPreview *>();
    QVERIFY(preview);
    // The title is built from product and version, the dot of "2.0" becoming an underscore: "ACME"
    // and "2.0" give "..._ACME_V2_0".
    QCOMPARE(preview->windowTitle(), QString("Defect_Statistic_Report_ACME_V2_0"));
    preview->close();
    // QTRY_VERIFY polls until the closed preview has left the window's children, so that the
    // ranking lookup below finds the new preview rather than this one.
    QTRY_VERIFY(!w->findChild<TStatisticPreview *>());
    // The ranking command opens its own preview with its own title, from the same archive.
    w->ActSpecRanking->trigger();
    preview = w->findChild<TStatisticPreview *>();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QString("Defect_Ranking_Report_ACME_V2_0"));
    preview->close();

    // The trailing blank is part of the caption, and the comparisons keep it.
    QCOMPARE(w->ActPrintCurrent->text(), QString("&Print "));
    w->ActPreviewBeforePrinting->trigger();
    // The switch is kept in the job, so turning it on also marks the job modified.
    QVERIFY(w->Job->PreviewBeforePrinting() && w->Job->Modified());
    QCOMPARE(w->ActPrintCurrent->text(), QString("&Preview "));
    QCOMPARE(w->ActPrintFile->text(), QString("Preview a file(s)"));
    QCOMPARE(w->ActSelectPrinter->text(), QString("Select printer"));
    // With the switch set, "&Preview " shows the viewer page's file as its hard copy.
    w->ViewerPages->Open(t.outputRoot() + "/ErrorReports/ACME/V2.0/Billing.txt", t.outputRoot());
    w->ActPrintCurrent->trigger();
    QVERIFY(w->PrintCommands->LastHardCopyPreview());
    // The log was written as "log\r\n"; the hard copy holds it as the single line "log", without
    // the line end.
    QCOMPARE(w->PrintCommands->LastHardCopyPreview()->Report().Lines, QStringList{"log"});
    w->PrintCommands->LastHardCopyPreview()->close();
    // A second trigger turns the switch off again, and every print caption goes back to its
    // printing form.
    w->ActPreviewBeforePrinting->trigger();
    QCOMPARE(w->ActPrintCurrent->text(), QString("&Print "));
    QCOMPARE(w->ActPrintFile->text(), QString("Print a file(s)"));
    // PrintCommands keeps its own copy of the switch, which must follow the action.
    QVERIFY(!w->PrintCommands->PreviewBeforePrinting);
}

void TestOstrinMain::kinds()
{
    QFETCH(QString, program);
    QFETCH(int, hostTag);
    QFETCH(QString, active);
    QFETCH(int, kind);
    // The settings lines come from kindSettings with the row's active button, so every kind finds
    // a language on each of the four pages.
    TShellGuiTestBase t(program, hostTag, kindSettings(active));
    // A hosted kind gets its names and folders from its host.
    Ostrin::TShellHost host;
    host.ProductName = "ACME";
    host.SystemName = "billing";
    host.Version = "1";
    host.OutputDirectory = t.outputRoot();
    host.ProjectDirectory = t.jobsFolder();
    // IsHostedKind decides from the expected kind number, so a row whose kind came out wrong still
    // starts with the matching host argument.
    QVERIFY(t.start(Ostrin::IsHostedKind(kind) ? &host : nullptr));
    TfrmOstrinMain *w = t.window();
    // Severity below 2 means the start left no error; on failure every message is printed.
    QVERIFY2(w->MyStB->Severity() < 2, qPrintable(w->MyStB->Messages() + w->MyStB->LastMessage()));
    QCOMPARE(w->kind(), kind);
    QFETCH(QString, caption);
    QCOMPARE(w->windowTitle(), caption);
    QFETCH(QString, page);
    // Exactly one of the four language pages may have a visible tab, the row's page; for each of
    // the others, p->objectName() == page is false, so its tab must be hidden.
    for (QWidget *p : {w->TabSheetLanguage, w->TabSheetTestSpec, w->TabSheetTestDoc, w->TabSheetDocTypes})
        QCOMPARE(tabShown(w->PageControlMain, p), p->objectName() == page);
    QCOMPARE(w->languageButton(active)->isChecked(), true);
    QFETCH(QString, help);
    // Only the file name is compared, since HelpFile carries the program's folder in front.
    QCOMPARE(QFileInfo(w->HelpFile).fileName(), help);
    // Help opens the kind's HTML guide beside the program; without it the bar says which file is missing.
    TRecordingStarter starter;
    // The recording starter notes each file the shell asks the desktop to open, instead of opening
    // it.
    SetDesktopStarter(&starter);
    // The guard puts the desktop starter back to none even when a check below fails and returns
    // early, so no later test calls into this starter after it is gone.
    const TScopeGuard restore([] { SetDesktopStarter(nullptr); });
    // The guide's path is derived from the help file's name: HELP_MIRETH.HLP gives <program
    // folder>/help/HELP_MIRETH.html.
    const QString guide = t.programFolder() + "/help/" + QFileInfo(help).completeBaseName() + ".html";
    // Removed so that the first help command finds no guide.
    QFile::remove(guide);
    w->ActHelpShell->trigger();
    // With the guide missing nothing is opened, and the message names the full path of the file
    // looked for.
    QVERIFY(starter.opened.isEmpty());
    QVERIFY2(w->MyStB->LastMessage().contains(guide + " is not available"), qPrintable(w->MyStB->LastMessage()));
    QVERIFY(writeBytes(guide, "<h1>Guide</h1>"));
    // Help Contents opens the same guide as Help Shell, now that it exists.
    w->ActHelpContents->trigger();
    QCOMPARE(starter.opened, QStringList{guide});
    // A hosted kind shows the names its host gave, the others their language page.
    const bool hosted = Ostrin::IsHostedKind(kind);
    // languagePage() is the kind's own page, so a non-hosted kind starts on the page that was
    // checked as shown above.
    QCOMPARE(w->PageControlMain->currentWidget(), hosted ? w->TabSheetNames : w->languagePage());
    // Hosted kinds take their product name from the host, so the field is read-only exactly for
    // them.
    QCOMPARE(w->EditProductName->isReadOnly(), hosted);
    QFETCH(QStringList, shownObjects);
    for (const QString &name : shownObjects) {
        QObject *o = w->findChild<QObject *>(name);
        QVERIFY2(o, qPrintable(name));
        QVERIFY2(shown(o), qPrintable(name + " hidden"));
    }
    QFETCH(QStringList, hiddenObjects);
    // A name the window does not have at all counts as hidden, so rows can list objects that some
    // kinds never build.
    for (const QString &name : hiddenObjects) {
        QObject *o = w->findChild<QObject *>(name);
        QVERIFY2(!o || !shown(o), qPrintable(name + " shown"));
    }
    // "Start pre-scanner" exists for every kind and comes first among the extra buttons.
    QVERIFY(w->findChild<QPushButton *>("BitBtnRunPreScanner"));
}

// The viewer font the user chose last comes back, and the console pane is shown.
void TestOstrinMain::startRestoresFontAndShowsConsole()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    // The font is written into the stored settings before the start, which reads it back for the
    // viewer pages.
    WriteSetting("FontName", "DejaVu Sans");
    WriteSetting("FontSize", "13");
    WriteSettingBool("FontItalic", true);
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    const QFont font = w->ViewerPages->Font();
    QCOMPARE(font.family(), QString("DejaVu Sans"));
    QCOMPARE(font.pointSize(), 13);
    // Only italic was stored, so bold must stay off.
    QVERIFY(font.italic() && !font.bold());
    QVERIFY(!w->MemoConsole->isHidden());
    // Exactly one of the two console actions is offered at a time: with the pane shown, only
    // "switch off".
    QVERIFY(w->ActSwitchOffLog->isVisible() && !w->ActSwitchOnLog->isVisible());
    // ActSwitchOnLog carries the pane's state as its check mark, so it is checked while its own
    // action is the hidden one.
    QVERIFY(w->ActSwitchOnLog->isChecked());
}

// The console pane is no viewer: its commands need no job names, and "Show
// console" carries the pane's state as its check mark.
void TestOstrinMain::consoleCommandsNeedNoNames()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // The job has no product name yet, so commands that need the job names would end in an error;
    // Severity 0 after each trigger shows these do not.
    QVERIFY(w->Job->ProductName().isEmpty());
    w->ActSwitchOffLog->trigger();
    QCOMPARE(w->MyStB->Severity(), 0);
    QVERIFY(w->MemoConsole->isHidden());
    QVERIFY(!w->ActSwitchOnLog->isChecked());
    // The two console actions swap visibility and enabled state, so only the one that changes the
    // pane's state can be triggered.
    QVERIFY(w->ActSwitchOnLog->isVisible() && w->ActSwitchOnLog->isEnabled());
    QVERIFY(!w->ActSwitchOffLog->isVisible() && !w->ActSwitchOffLog->isEnabled());
    w->ActSwitchOnLog->trigger();
    QCOMPARE(w->MyStB->Severity(), 0);
    QVERIFY(!w->MemoConsole->isHidden());
    QVERIFY(w->ActSwitchOnLog->isChecked());
    // A running batch lets them through as well.
    w->Job->SetBatchRunning(true);
    w->ActSwitchOffLog->trigger();
    QVERIFY(w->MemoConsole->isHidden());
    // Reset, because closing while a batch is marked running asks before closing, as
    // closeDuringRun shows.
    w->Job->SetBatchRunning(false);
}

void TestOstrinMain::startWithoutSettingsIsFatal()
{
    // An empty settings list with false as the last argument leaves the program without a settings
    // file, which the message below reports.
    TShellGuiTestBase t("Brisel", 0, {}, {}, false);
    // start() returns false for a fatal start, and the window keeps the fatal flag checked next.
    QVERIFY(!t.start());
    QVERIFY(t.window()->fatalStart());
    QCOMPARE(t.dialogs().lastMessage().text, QString("Fatal errors during start, application will be stopped"));
    QVERIFY(t.window()->MyStB->Messages().contains("No ini file is available for Brisel"));
    // After the fatal message the window is never shown.
    QVERIFY(!t.window()->isVisible());
}

void TestOstrinMain::xmlExcludesSql_data()
{
    QTest::addColumn<bool>("xmlInstalled");
    QTest::newRow("XML installed") << true;
    QTest::newRow("XML not installed") << false;
}

// Kind 2 offers either XML or the SQL languages, never both.
void TestOstrinMain::xmlExcludesSql()
{
    // Kind 2 is started in both rows; only whether the XML language's audit folder exists differs.
    QFETCH(bool, xmlInstalled);
    QStringList settings = kindSettings("RadioButtonCob85");
    settings << "RadioButtonXML=XML,XML,XML,1,1.0" << "RadioButtonSQLDB2=SQL - DB2,SQLDB2,SQLDB2,1,V9"
             << "RadioButtonSQLMS=SQL - MS,SQLMS,SQLMS,1,2008";
    TShellGuiTestBase t("zemrik_tarvell", 0, settings);
    // The audit folders beside the program are what mark the SQL languages as installed here.
    QVERIFY(QDir().mkpath(t.programFolder() + "/SQLDB2Audit"));
    QVERIFY(QDir().mkpath(t.programFolder() + "/SQLMSAudit"));
    if (xmlInstalled)
        QVERIFY(QDir().mkpath(t.programFolder() + "/XMLAudit"));
    else
        t.dialogs().answerMessage(mbNo);   // not rewritten
    // Kind 2 is hosted, so the start gets a host, here with only an output directory.
    Ostrin::TShellHost host;
    host.OutputDirectory = t.outputRoot();
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    // XML and the two SQL languages are enabled in opposite rows: with XMLAudit present only XML
    // is, without it only the SQL ones.
    QCOMPARE(w->languageButton("RadioButtonXML")->isEnabled(), xmlInstalled);
    QCOMPARE(w->languageButton("RadioButtonSQLDB2")->isEnabled(), !xmlInstalled);
    QCOMPARE(w->languageButton("RadioButtonSQLMS")->isEnabled(), !xmlInstalled);
    // The active button from the settings stays checked whichever group is enabled.
    QVERIFY(w->languageButton("RadioButtonCob85")->isChecked());
}

// The analysis is asked for once the job is open; it passes the action gate
// first. A run that cannot start ends the unattended shell with a failure.
void TestOstrinMain::autoRunStartsTheAnalysis()
{
    // The job file lives in its own temporary folder, which outlives both shells started below.
    QTemporaryDir jobs;
    const QString file = jobs.filePath("Auto.jmrt");
    // The smallest job file this test needs: the format line, the active language, the names under
    // [Properties] and the end marker that closes every job file.
    TextFile::writeLines(file, {"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonCob85",
                                "[Properties]", "ProjectName=Auto", "ProjectProductName=ACME",
                                "ProjectSystemName=billing", "ProjectSystemVersion=1", "[Konyec szkazki]"});
    // The spy must exist before the autorun ends, which happens inside start(), so it is created
    // in the callback start() runs once the window exists, not after start() returns.
    std::unique_ptr<QSignalSpy> finished;
    const auto watch = [&finished](TfrmOstrinMain *w) {
        finished = std::make_unique<QSignalSpy>(w, &TfrmOstrinMain::autoRunFinished);
    };
    {
        // "-ar:anal" without a job: the shell has no product name, so the action gate stops the
        // analysis before any preparation.
        TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"), {"-ar:anal"});
        QVERIFY(t.start(nullptr, watch));
        QCOMPARE(t.window()->MyStB->LastMessage(), QString("Product name missing or incorrect"));
        // autoRunFinished is emitted once, and its argument 1 marks the failed run for both
        // refusals in this test.
        QCOMPARE(finished->count(), 1);
        QCOMPARE(finished->first().first().toInt(), 1);
    }
    // With "-Proj:" the job is opened first, so the names pass the gate and the failure comes
    // later.
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"), {"-ar:anal", "-Proj:" + file});
    QVERIFY(t.start(nullptr, watch));
    QCOMPARE(t.window()->Job->JobName(), QString("Auto"));
    // Past the gate, the preparation finds nothing to analyse.
    QCOMPARE(t.window()->MyStB->LastMessage(), QString("No files are selected for processing!"));
    QCOMPARE(finished->count(), 1);
    // An empty source list also ends the unattended run with 1.
    QCOMPARE(finished->first().first().toInt(), 1);
}

namespace {

// The hosted re-documentation shell on COBOL 85, its sources dropped on the file list.
Ostrin::TShellHost cobolHost(const TShellGuiTestBase &t)
{
    // The host hands the shell its names, its output root and the folder where jobs are saved;
    // tests adjust the copy they get.
    Ostrin::TShellHost host;
    host.OutputDirectory = t.outputRoot();
    host.ActiveLanguage = "RadioButtonCob85";
    host.ProductName = "ACME";
    host.SystemName = "ORDERS";
    host.Version = "1.0";
    // The trailing slash does not double in the saved job's path; hostedReopensItsJob passes the
    // same form and expects a single separator.
    host.ProjectDirectory = t.jobsFolder() + "/";
    return host;
}

// Feeds the paths straight to the drop handler whose target is the file-list group box, skipping
// the drag and drop events; each matching handler gets them.
void dropOnFileList(TfrmOstrinMain *w, const QStringList &paths)
{
    for (TDropFilesHandler *h : w->findChildren<TDropFilesHandler *>())
        if (h->Target() == w->GroupBoxSelectedFiles)
            h->dropFiles(paths);
}

// The captions of the internal viewer's pages, and whether the viewer is showing.
QStringList viewerPages(TfrmOstrinMain *w)
{
    // The tab captions of the internal viewer, in tab order, which is the order the pages were
    // opened.
    QStringList captions;
    for (int i = 0; i < w->PageControlEditor->count(); ++i)
        captions << w->PageControlEditor->tabText(i);
    return captions;
}

void installAnalyser(const TShellGuiTestBase &t, const QString &program)
{
    // The path the shell starts the COBOL analyser from, as the "Batch run prohibited" message in
    // prohibitedRunStartsNothing shows.
    const QString target = t.programFolder() + "/COBReDoc/COBReDoc";
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(target);
    QVERIFY(QFile::copy(program, target));
    // Owner read, write and execute, so the shell can start the copy as a program.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// jobFile is the file written to disk, hostJobPath the path the host hands over. For kind 4 they
// differ: the host's ".jQuenbar" path leads the shell to the ".jmrt" file of the same name beside
// it.
void TestOstrinMain::hostedStartDerivesStructure_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("hostTag");
    QTest::addColumn<QString>("jobFile");
    QTest::addColumn<QString>("hostJobPath");
    QTest::addColumn<int>("kind");
    QTest::newRow("Quenbar tag 3") << "Quenbar" << 3 << "Orders.jmrt" << "Orders.jQuenbar" << 4;
    QTest::newRow("Wexom tag 2") << "Wexom" << 2 << "Orders.jtst" << "Orders.jtst" << 1;
    QTest::newRow("zemrik_tarvell") << "zemrik_tarvell" << 0 << "Orders.jtst" << "Orders.jtst" << 2;
}

// A hosted kind opens its host's job with the components and modules of its
// sources derived again, not only the list that was saved.
void TestOstrinMain::hostedStartDerivesStructure()
{
    QFETCH(QString, program);
    QFETCH(int, hostTag);
    QFETCH(int, kind);
    // Kind 4 uses the example settings that go with Quenbar; the other hosted kinds use the
    // four-page test settings.
    TShellGuiTestBase t(program, hostTag,
                        kind == 4 ? TShellGuiTestBase::exampleSettings("Quenbar_Mireth") : kindSettings("RadioButtonCob85"));
    QFETCH(QString, jobFile);
    // The macro is a string literal, so the path is joined at compile time.
    const QString orders = QUENBAR_EXAMPLES_DIR "/cobol/ORDERS";
    // MaxDirDepth=2 makes the two folder levels below the common root the component and the
    // module: BATCH/ORDBATCH/ORDBATCH.cbl gives component BATCH and module ORDBATCH.
    QStringList job{"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonCob85", "[Properties]",
                    "ProjectName=Orders", "ProjectProductName=ACME", "ProjectSystemName=ORDERS",
                    "ProjectSystemVersion=1", "MaxDirDepth=2", "[Form - frmOstrinMain]", "[CheckListBoxes]",
                    "[TCheckListBox - frmOstrinMain.CheckListBoxSelectedFiles]",
                    "frmOstrinMain.CheckListBoxSelectedFiles=CheckListBoxSelectedFiles"};
    // Each source goes into the saved list as an absolute path after the two-letter prefix saved
    // list entries carry.
    for (const char *source : {"/BATCH/ORDBATCH/ORDBATCH.cbl", "/ONLINE/CUSTINQ/CUSTINQ.cbl"})
        job << "YY" + orders + source;
    job << "[Konyec szkazki]";
    TextFile::writeLines(t.jobsFolder() + "/" + jobFile, job);
    Ostrin::TShellHost host = cobolHost(t);
    QFETCH(QString, hostJobPath);
    // The host's job path is in the jobs folder, where the file above was written.
    host.HostJobPath = t.jobsFolder() + "/" + hostJobPath;
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    QCOMPARE(w->kind(), kind);
    QCOMPARE(w->Analysis->Sources.Count(), 2);
    // The common root is derived again on opening: the deepest folder shared by
    // .../ORDERS/BATCH/... and .../ORDERS/ONLINE/... is ORDERS itself.
    QCOMPARE(w->EditCommonRoot->text(), orders);
    const QAbstractItemModel *list = w->CheckListBoxSelectedFiles->model();
    // Column 1 is the component and column 2 the module, both derived from the path below the
    // root.
    QCOMPARE(list->index(0, 1).data().toString(), QString("BATCH"));
    QCOMPARE(list->index(0, 2).data().toString(), QString("ORDBATCH"));
    QCOMPARE(list->index(1, 1).data().toString(), QString("ONLINE"));
    // Deriving the structure again on opening does not count as a change to the job.
    QVERIFY(!w->Job->Modified());
}

// "Start Analysis" with our COBOL analyser: the dropped tree is staged, the
// analyser runs under the watcher, and its results come back under the tree.
void TestOstrinMain::startAnalysisStagesRunsAndRenames()
{
    // Kind 4 under its host, with the real COBOL analyser copied beside the program.
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    installAnalyser(t, QUENBAR_COBREDOC);
    Ostrin::TShellHost host = cobolHost(t);
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    // The whole ORDERS tree is dropped; the list finds its seven sources, and the caption counts
    // them.
    dropOnFileList(w, {QUENBAR_EXAMPLES_DIR "/cobol/ORDERS"});
    QCOMPARE(w->CheckListBoxSelectedFiles->model()->rowCount(), 7);
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (7)"));
    QCOMPARE(w->EditCommonRoot->text(), QString(QUENBAR_EXAMPLES_DIR "/cobol/ORDERS"));
    // The viewer's tab stays hidden until a file is opened in it.
    QVERIFY(!tabShown(w->PageControlMain, w->TabSheetViewer));
    // Text from an earlier run is put in the console, and the pane is hidden, so the checks after
    // the run can show that the run clears the pane and shows it again.
    w->MemoConsole->setPlainText("a line of an earlier run");
    w->ActSwitchOffLog->trigger();
    QVERIFY(w->MemoConsole->isHidden());
    // Ticked sources show their path below it with their component and module.
    const QAbstractItemModel *list = w->CheckListBoxSelectedFiles->model();
    // Sources are shown by their path below the common root, with the structure in the next two
    // columns.
    QCOMPARE(list->index(0, 0).data().toString(), QString("BATCH/ORDBATCH/ORDBATCH.cbl"));
    QCOMPARE(list->index(0, 1).data().toString(), QString("BATCH"));
    QCOMPARE(list->index(0, 2).data().toString(), QString("ORDBATCH"));
    QCOMPARE(list->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Dropping files changes the job, so it is modified before any save.
    QVERIFY(w->Job->Modified());

    // The spy is made before the trigger so no emission is missed.
    QSignalSpy finished(&w->Analysis->Runner, &TToolRunner::runFinished);
    w->ActRunAnal->trigger();
    // The run may finish before wait() is entered, and wait() sees only later emissions, hence the
    // check of the count first.
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    // false means the run was not cancelled; runWhileRunningAndCancel sees true after a cancel.
    QCOMPARE(finished.first().first().toBool(), false);
    // The run moved the job's output directory into the folder named after the language key,
    // COB85.
    const QString out = t.outputRoot() + "/COB85";
    QCOMPARE(w->Job->OutputDirectory(), out);
    // The analyser works on staged names; renaming brings the results back under the source tree's
    // folders, so the staged name SRC0001 must not remain and the staging folder workinp is gone.
    for (const char *result : {"/Exports/BATCH/RATECALC/RATECALC.csv", "/Metrics/BATCH/RATECALC/RATECALC.met",
                               "/Metrics/BATCH/RATECALC.met", "/Defis/ONLINE/CUSTINQ/CUSTINQ.def"})
        QVERIFY2(QFile::exists(out + result), result);
    QVERIFY(!QFileInfo::exists(out + "/Exports/SRC0001.csv"));
    QVERIFY(!QFileInfo::exists(out + "/workinp"));
    QCOMPARE(w->MyStB->LastMessage(), QString("Analysis completed, processing finished"));
    QVERIFY(!w->ActCancelRun->isEnabled());
    QVERIFY(!w->Job->BatchRunning());
    QVERIFY(w->windowTitle().contains(" Last batch runtime: "));
    // The map of staged names to source paths is kept in NewFileNames after the run.
    QVERIFY(w->NewFileNames->toPlainText().contains("XCPY0000="));
    QVERIFY(w->PanelProgress->isHidden());
    // The preparation counted the lines.
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (7) Number of source lines(234)"));
    // The run shows the console pane, cleared, also without capture.
    QVERIFY(!w->MemoConsole->isHidden());
    QVERIFY(!w->MemoConsole->toPlainText().contains("earlier run"));
    QVERIFY(w->ActSwitchOffLog->isVisible() && !w->ActSwitchOnLog->isVisible());
    // The product log comes up in the internal viewer.
    QVERIFY(w->ActViewProductLog->isEnabled() && w->ActViewConsoleLog->isEnabled());
    QVERIFY(tabShown(w->PageControlMain, w->TabSheetViewer));
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetViewer);
    // Without console capture only the product log is opened after the run.
    QCOMPARE(viewerPages(w), QStringList{"Exports/ORDERS.log"});
    const auto *log = w->PageControlEditor->currentWidget()->findChild<TFrameSimpleViewer *>();
    QVERIFY(log);
    QCOMPARE(log->FileName(), out + "/Exports/ORDERS.log");
    // Compared trimmed, since the viewer and the file can differ in surrounding blank lines.
    QCOMPARE(log->RichEditSourceView->toPlainText().trimmed(), TextFile::readLines(out + "/Exports/ORDERS.log").join('\n').trimmed());
    // The log commands open their files again; the console log is the redirected output.
    w->ViewerPages->CloseAll();
    QVERIFY(!tabShown(w->PageControlMain, w->TabSheetViewer));
    w->ActViewConsoleLog->trigger();
    w->ActViewProductLog->trigger();
    // Each log command opens its file as a new page, in the order triggered.
    QCOMPARE(viewerPages(w), QStringList({"Console.log", "Exports/ORDERS.log"}));
    // With the console log deleted its command opens no page at all.
    QVERIFY(QFile::remove(out + "/Console.log"));   // a missing log opens nothing
    w->ViewerPages->CloseAll();
    w->ActViewConsoleLog->trigger();
    QCOMPARE(w->PageControlEditor->count(), 0);
    // The job keeps its sources and maps: a save and reopen brings them back.
    t.dialogs().answerFile(t.jobsFolder() + "/Orders.jmrt");   // a new job is saved under a name first
    // runCommand lets the save end in an error without ending the test; the status bar's message
    // is printed if it does.
    QVERIFY2(w->runCommand([w] { w->Job->SaveJob(false); }), qPrintable(w->MyStB->LastMessage()));
    // The save reports the file it wrote back through the host.
    const QString saved = host.SavedJobFile;
    QVERIFY(QFile::exists(saved));
    // The host also learns the language version and the output directory, which the run moved into
    // COB85.
    QCOMPARE(host.ProjectSubVersion, w->Job->LanguageVersion());
    QCOMPARE(host.OutputDirectory, out);
    // Clearing the sources in memory first shows that the seven rows below come back from the
    // saved job.
    w->Analysis->Sources.Clear();
    w->runCommand([w, &saved] { w->Job->LoadJob(saved); });
    QCOMPARE(w->CheckListBoxSelectedFiles->model()->rowCount(), 7);
    QVERIFY(w->NewFileNames->toPlainText().contains("XCPY0000="));
}

// An analyser that runs until it is asked to stop.
void installSlowAnalyser(const TShellGuiTestBase &t)
{
    // A shell script in place of the analyser keeps the run busy for as long as a test needs.
    const QString slow = t.path("slow-analyser");
    QFile script(slow);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The loop ends only once a file named Semaphore.xml appears in the folder the script runs in,
    // polling every 0.05 s.
    script.write("#!/bin/sh\nwhile [ ! -f Semaphore.xml ]; do sleep 0.05; done\n");
    script.close();
    installAnalyser(t, slow);
}

// The hosted shell with the examples' batch programs in its list and an
// analyser that runs until it is cancelled.
struct TSlowRunShell
{
    // Kind 4 with the example settings that go with it, as in the other hosted tests.
    TShellGuiTestBase t{"Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth")};
    // The host is a member so that it stays alive as long as the shell: what the shell writes back
    // into it, such as SavedJobFile, is read after the shell closes.
    Ostrin::TShellHost host;
    TfrmOstrinMain *w = nullptr;

    bool start()
    {
        // The slow analyser must be in place before the start, so that the shell finds it.
        installSlowAnalyser(t);
        host = cobolHost(t);
        if (!t.start(&host))
            return false;
        w = t.window();
        // Only the BATCH folder is dropped, so the list holds three sources.
        dropOnFileList(w, {QUENBAR_EXAMPLES_DIR "/cobol/ORDERS/BATCH"});
        return true;
    }
};

// The file dialog, the folder dialog and the list commands on the source
// list and the irrelevant names, each followed by the structure.
void TestOstrinMain::sourceListCommands()
{
    // The list commands are run on the hosted kind 4, which has the file list.
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    Ostrin::TShellHost host = cobolHost(t);
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    const QString orders = QUENBAR_EXAMPLES_DIR "/cobol/ORDERS";
    // Two answers queued for the single file dialog: both files are added at once.
    t.dialogs().answerFiles({orders + "/BATCH/ORDBATCH/ORDBATCH.cbl", orders + "/BATCH/ORDRPT/ordrpt.cob"});
    w->ActAddfiles->trigger();
    // The last dialog asked is the file dialog, with its title and filter as the shell passed
    // them.
    const TAskedDialog files = t.dialogs().asked().last();
    QCOMPARE(files.text, QString("Add files to process to the project"));
    QCOMPARE(files.filter, QString("COBOL programs (*.cbl *.cob);;Copybooks (*.cpy)"));
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (2)"));
    // The ONLINE folder adds its one program, so the list holds three.
    t.dialogs().answerDirectory(orders + "/ONLINE");
    w->ActAddDirectories->trigger();
    QCOMPARE(w->Analysis->Sources.Count(), 3);
    // The strict root calculation is not offered to this kind.
    QVERIFY(!w->ActCalculateCommonRootStrict->isVisible());

    // Without a list to act on, the command says so.
    w->ActToggleSelect->trigger();
    QCOMPARE(w->MyStB->LastMessage(), QString("Click on a checklistbox first to use this function!"));
    // A double click reverses the ticks of that list.
    QTreeView *list = w->CheckListBoxSelectedFiles;
    list->setCurrentIndex(list->model()->index(0, 0));
    // A double click on a row reverses the ticks of the whole list: all three were ticked, none
    // are after.
    emit list->doubleClicked(list->model()->index(0, 0));
    QCOMPARE(w->Analysis->Sources.TickedCount(), 0);
    // The component of the current file is ticked as a whole, the caption follows.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    // The caption says what the command will do: the component of row 0 is unticked, so it offers
    // to select.
    QCOMPARE(w->ActToggleComponent->text(), QString("Select the whole component"));
    w->ActToggleComponent->trigger();
    // Both rows of component BATCH are ticked; ONLINE's row stays unticked.
    QCOMPARE(w->Analysis->Sources.TickedCount(), 2);   // both BATCH programs
    list->setCurrentIndex(list->model()->index(1, 0));
    // Row 1 is in the same component, now fully ticked, so the caption offers to deselect it.
    QCOMPARE(w->ActToggleComponent->text(), QString("Deselect the whole component"));
    w->ActRemoveFiles->trigger();
    // The removal leaves two files, and the caption follows the count.
    QCOMPARE(w->Analysis->Sources.Count(), 2);
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (2)"));

    // An irrelevant module name ticked by hand changes the structure.
    TCheckListModel &modules = w->Analysis->Sources.ModuleNames();
    QVERIFY(modules.Lines().contains("ORDBATCH"));
    const int row = int(modules.Lines().indexOf("ORDBATCH"));
    modules.setData(modules.index(row), Qt::Checked, Qt::CheckStateRole);
    // The folder of that name is left out of the file's path.
    QCOMPARE(w->Analysis->Sources.DerivedAt(0).Compacted, orders + "/BATCH/ORDBATCH.cbl");
    QVERIFY(w->Job->Modified());

    // A double click on the names reverses their ticks, and the structure follows.
    emit w->ListBoxModules->doubleClicked(w->ListBoxModules->model()->index(0, 0));
    QVERIFY(!modules.CheckedAt(int(modules.Lines().indexOf("ORDBATCH"))));
    QCOMPARE(w->Analysis->Sources.DerivedAt(0).Compacted, orders + "/BATCH/ORDBATCH/ORDBATCH.cbl");
    // With a button of the file panel focused, the command says what to click.
    w->activateWindow();
    w->BitBtnAddFiles->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->BitBtnAddFiles);
    w->ActRemoveDuplicates->trigger();
    // With a button focused the message ends in "(Tag)", not the plain form given when no list is
    // focused.
    QCOMPARE(w->MyStB->LastMessage(), QString("Click on a checklistbox first to use this function(Tag)!"));
    // Duplicated rules go, each once, in order.
    TDefinitionLists &d = w->Job->Definitions();
    const QList<TCheckListItem> rules = d.Rules;
    QVERIFY(rules.size() >= 2);
    // A copy of the first rule with its text in lower case, checked to differ, so it is not a
    // repeat of the original.
    TCheckListItem otherCase = rules.first();
    otherCase.text = otherCase.text.toLower();
    QVERIFY(otherCase.text != rules.first().text);
    // Repeats are found however the other case sorts between them.
    d.Rules = rules + QList<TCheckListItem>{otherCase} + rules;
    // The removal acts on the focused list, so the rules list must hold focus first.
    w->CheckListBoxRules->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->CheckListBoxRules);
    w->ActRemoveDuplicates->trigger();
    QCOMPARE(d.Rules.size(), rules.size() + 1);

    // Saved and opened again: the count and the root are the job's.
    const QString root = w->EditCommonRoot->text();
    QVERIFY(!root.isEmpty());
    const QString file = t.jobsFolder() + "/lists.jmrt";
    t.dialogs().answerFile(file);
    // Save-as writes the job to the queued file name.
    w->ActSaveProjectAs->trigger();
    QVERIFY2(QFile::exists(file), qPrintable(w->MyStB->Messages()));
    // A new job clears the source list, and the caption counts 0.
    w->ActNewProject->trigger();
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (0)"));
    t.dialogs().answerFile(file);
    w->ActOpenProject->trigger();
    // The reopened job's caption also carries a line count, 0 here, since no count ran on these
    // files.
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (2) Number of source lines(0)"));
    QCOMPARE(w->EditCommonRoot->text(), root);
    // The common root comes back from the job, the same as the field showed before saving.
    QCOMPARE(w->Analysis->Sources.CommonRoot(), root);
}

// "Count source lines" stages the ticked sources only to count their lines:
// the file list's caption shows them, nothing staged is left behind.
void TestOstrinMain::countSourceLines()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    Ostrin::TShellHost host = cobolHost(t);
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    // The command is among the file list's context-menu actions.
    QVERIFY(w->CheckListBoxSelectedFiles->actions().contains(w->ActCountLinesOnly));
    dropOnFileList(w, {QUENBAR_EXAMPLES_DIR "/cobol/ORDERS"});
    // The language's folder, which the output directory check keeps.
    const QString out = w->Job->OutputDirectory() + "/COB85";
    // Only the text is set; the check runs when the command starts.
    w->FrameFindDirectoryOutputDir->Edit->setText(out);
    // A staged copy of an earlier run goes too.
    QVERIFY(QDir().mkpath(out + "/workinp/COMP0001/MOD0001"));
    TextFile::writeLines(out + "/workinp/COMP0001/MOD0001/SRC0001.CBL", {"old"});
    // The folder does not exist yet; the queued Yes answers the question whether to create it.
    t.dialogs().answerMessage(mbYes);   // the output directory has not been used yet
    w->ActCountLinesOnly->trigger();
    QCOMPARE(w->MyStB->Severity(), 0);
    QCOMPARE(w->GroupBoxSelectedFiles->title(), QString("Source files of the project (7) Number of source lines(234)"));
    // The job keeps the counted total, 234 lines, the same figure a full run gives.
    QCOMPARE(w->Job->SourceLines(), 234);
    QCOMPARE(w->Job->OutputDirectory(), out);
    // Counting stages the files but leaves neither the staging folder nor the last.xml a run would
    // give the analyser.
    QVERIFY(!QFileInfo::exists(out + "/workinp"));
    QVERIFY(!QFileInfo::exists(out + "/last.xml"));
    // The map of staged names is still filled, here up to entry XCPY0006.
    QVERIFY(w->NewFileNames->toPlainText().contains("XCPY0006="));
}

// "-AutoRun:Anal" on a job with sources: the analysis runs, the job is saved
// and the shell closes by itself.
void TestOstrinMain::autoRunAnalysesSavesAndCloses()
{
    QTemporaryDir jobs;
    const QString file = jobs.filePath("Orders.jmrt");
    // The job file is named on the command line together with the autorun option, so the shell
    // opens it and runs without a user.
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"), {"-ar:anal", "-Proj:" + file});
    installAnalyser(t, QUENBAR_COBREDOC);
    const QString out = t.outputRoot() + "/COB85";
    // The job carries the output directory as the saved text of the output directory field,
    // already inside COB85.
    QStringList job{"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonCob85", "[Properties]",
                    "ProjectName=Orders", "ProjectProductName=ACME", "ProjectSystemName=ORDERS",
                    "ProjectSystemVersion=1", "[Form - frmOstrinMain]", "[TFrames]",
                    "frmOstrinMain.FrameFindDirectoryOutputDir.Edit=" + out, "[CheckListBoxes]",
                    "[TCheckListBox - frmOstrinMain.CheckListBoxSelectedFiles]",
                    "frmOstrinMain.CheckListBoxSelectedFiles=CheckListBoxSelectedFiles"};
    // Two BATCH programs are enough to see results of both under their tree paths.
    for (const char *source : {"/BATCH/ORDBATCH/ORDBATCH.cbl", "/BATCH/RATECALC/RATECALC.cbl"})
        job << QString("YY") + QUENBAR_EXAMPLES_DIR "/cobol/ORDERS" + source;
    job << "[Konyec szkazki]";
    TextFile::writeLines(file, job);
    QVERIFY(QDir().mkpath(out + "/Metrics"));   // used before: nobody is asked
    std::unique_ptr<QSignalSpy> closed;
    // The closed spy must exist before the shell closes, which can happen while start() is still
    // running, so it is made in the callback.
    QVERIFY(t.start(nullptr, [&closed](TfrmOstrinMain *w) {
        closed = std::make_unique<QSignalSpy>(w, &TfrmOstrinMain::closed);
    }));
    // The run, the save and the close happen without a user, so the test waits for the window's
    // closed signal.
    QVERIFY(closed->count() > 0 || closed->wait(30000));
    QVERIFY(QFile::exists(out + "/Exports/BATCH/RATECALC/RATECALC.csv"));
    QVERIFY(QFile::exists(out + "/Defis/BATCH/ORDBATCH/ORDBATCH.def"));
    const QString saved = TextFile::readText(file);
    // The saved job records that no batch is running any more, and keeps the map of staged names.
    QVERIFY(saved.contains("BatchRunning=N"));
    QVERIFY(saved.contains("NewFileNames"));
}

// A run is one at a time; the cancel request ends it, the window stays usable.
void TestOstrinMain::runWhileRunningAndCancel()
{
    TSlowRunShell shell;
    QVERIFY(shell.start());
    TShellGuiTestBase &t = shell.t;
    TfrmOstrinMain *w = shell.w;
    QSignalSpy finished(&w->Analysis->Runner, &TToolRunner::runFinished);
    // The slow analyser keeps the batch running until it is cancelled.
    w->ActRunAnal->trigger();
    // If the run did not start, the status bar's last message says why.
    QVERIFY2(w->Job->BatchRunning(), qPrintable(w->MyStB->LastMessage()));
    QVERIFY(w->ActCancelRun->isEnabled());
    QVERIFY(w->PanelProgress->isVisible());
    // The log commands are disabled while the batch runs, since the logs are still being written.
    QVERIFY(!w->ActViewProductLog->isEnabled() && !w->ActViewConsoleLog->isEnabled());
    // A second start is refused by the action gate with the processing message, and no run ends.
    w->ActRunAnal->trigger();
    QCOMPARE(w->MyStB->LastMessage(), QString("Only viewing,Save,Cancel & Exit are allowed when processing"));
    QCOMPARE(finished.count(), 0);

    // The queued Yes answers the cancel question.
    t.dialogs().answerMessage(mbYes);   // "Do you really want to cancel processing?"
    w->ActCancelRun->trigger();
    // The cancel ends the run before trigger() returns, so runFinished is counted without waiting.
    QCOMPARE(finished.count(), 1);
    // true marks the run as cancelled, unlike the false of a completed run.
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(w->MyStB->LastMessage(), QString("Background process cancelled!"));
    QVERIFY(!w->Job->BatchRunning());
    QVERIFY(!w->ActCancelRun->isEnabled());
    // Nothing of the sources was touched; the shell takes commands again.
    QVERIFY(QFile::exists(QUENBAR_EXAMPLES_DIR "/cobol/ORDERS/BATCH/RATECALC/RATECALC.cbl"));
    // Any message other than the processing refusal shows the action gate lets commands through
    // again.
    w->ActCalculateCommonRoot->trigger();
    QVERIFY(w->MyStB->LastMessage() != QString("Only viewing,Save,Cancel & Exit are allowed when processing"));
}

// A tool that crashes after writing its log: the log comes up in the viewer
// and the crash is still said on the status bar.
void TestOstrinMain::crashedRunKeepsItsError()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    const QString crashing = t.path("crashing-analyser");
    // The script writes the product log, then sends itself SIGSEGV, so the run ends abnormally
    // after leaving a log.
    QVERIFY(writeBytes(crashing, "#!/bin/sh\nmkdir -p Exports\necho done > Exports/ORDERS.log\nkill -SEGV $$\n"));
    installAnalyser(t, crashing);
    Ostrin::TShellHost host = cobolHost(t);
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    dropOnFileList(w, {QUENBAR_EXAMPLES_DIR "/cobol/ORDERS/BATCH"});
    QSignalSpy finished(&w->Analysis->Runner, &TToolRunner::runFinished);
    w->ActRunAnal->trigger();
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    // The log still comes up in the viewer despite the crash.
    QCOMPARE(viewerPages(w), QStringList{"Exports/ORDERS.log"});
    QVERIFY2(w->MyStB->Messages().contains("The tool ended abnormally"), qPrintable(w->MyStB->Messages()));
    // Severity 2 is an error: the crash is not hidden by the log's success.
    QCOMPARE(w->MyStB->Severity(), 2);
}

// "Stop before starting COBOL subtask" turns a run into the report of its
// command line; turned off again, the tool starts.
void TestOstrinMain::prohibitedRunStartsNothing()
{
    TSlowRunShell shell;
    QVERIFY(shell.start());
    TShellGuiTestBase &t = shell.t;
    TfrmOstrinMain *w = shell.w;
    // The action is looked up by its object name and must be checkable for its tick to count.
    auto *dontRun = w->findChild<QAction *>("ActDontRun");
    QVERIFY(dontRun && dontRun->isCheckable());
    dontRun->trigger();
    QVERIFY(dontRun->isChecked());
    w->ActRunAnal->trigger();
    QVERIFY(!w->Job->BatchRunning());
    QVERIFY(!w->Analysis->Runner.Watching());
    QVERIFY(!w->ActCancelRun->isEnabled());
    // Instead of starting, the shell reports the command line it would have run: the analyser with
    // last.xml as its argument, its output redirected to Console.log.
    const QString prohibited = "- Batch run prohibited : " + t.programFolder() + "/COBReDoc/COBReDoc last.xml > Console.log";
    QCOMPARE(w->MyStB->Messages(), prohibited);

    // Untick and start: the batch now runs.
    dontRun->trigger();
    w->ActRunAnal->trigger();
    QVERIFY2(w->Job->BatchRunning(), qPrintable(w->MyStB->LastMessage()));
    // Ticked during the run, where the command itself is refused: the tick still counts next time.
    dontRun->trigger();
    QVERIFY(dontRun->isChecked());
    // StopRun ends the run directly, without the cancel question.
    w->Analysis->Runner.StopRun();
    QVERIFY(!w->Job->BatchRunning());
    // With the tick set the run is only reported, as at first.
    w->ActRunAnal->trigger();
    QVERIFY(!w->Job->BatchRunning());
    QVERIFY2(w->MyStB->Messages().startsWith("- Batch run prohibited : "), qPrintable(w->MyStB->Messages()));
}

// With console capture the tool runs through the relay: its lines come live
// into the console pane, count the sources, and are kept as "Console.log".
void TestOstrinMain::consoleCaptureShowsTheToolsLines()
{
    QStringList settings = TShellGuiTestBase::exampleSettings("Quenbar_Mireth");
    // Only the capture switch is changed in the example settings; everything else stays as in the
    // other hosted tests.
    settings.replaceInStrings("Runcontrol.SystemCaptureConsole=N", "Runcontrol.SystemCaptureConsole=Y");
    TShellGuiTestBase t("Quenbar", 3, settings);
    installAnalyser(t, QUENBAR_COBREDOC);
    // The relay program is put beside the program, where a captured run starts it.
    QVERIFY(QFile::copy(QUENBAR_CONSOLE_STUB, t.programFolder() + "/console_stub"));
    Ostrin::TShellHost host = cobolHost(t);
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    QVERIFY(w->ActSwitchOffLog->isVisible() && !w->ActSwitchOnLog->isVisible());
    dropOnFileList(w, {QUENBAR_EXAMPLES_DIR "/cobol/ORDERS/BATCH"});
    QSignalSpy finished(&w->Analysis->Runner, &TToolRunner::runFinished);
    w->ActRunAnal->trigger();
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    const QStringList pane = w->MemoConsole->toPlainText().split('\n');
    // The analyser writes one such line per source, three for the BATCH folder, and they reach the
    // pane live.
    QCOMPARE(pane.filter("Orig Source File = ").size(), 3);
    QVERIFY(pane.filter("COBReDoc: 3 of 3 source(s) analysed").size() == 1);
    // Console.log in the language's folder holds exactly the lines of the pane.
    QCOMPARE(TextFile::readLines(t.outputRoot() + "/COB85/Console.log"), pane);
    // A short console log is shown after the product log.
    QCOMPARE(viewerPages(w), QStringList({"Exports/ORDERS.log", "Console.log"}));
    QCOMPARE(w->PageControlEditor->currentIndex(), 1);
    // The tool's lines also drive the progress: three modules reached, and the caption shows
    // "Entity 3 of 3".
    QCOMPARE(w->Analysis->Runner.Progress().modulesPosition, 3);
    QVERIFY(w->Analysis->Runner.Progress().caption.startsWith("Started processing project "));
    QVERIFY(w->Analysis->Runner.Progress().caption.contains("Entity 3 of 3 - "));
}

// Closing while a batch runs asks; a yes stops the tool and keeps the shell
// open with the run ended, and the next close closes it with the job saved.
void TestOstrinMain::closeDuringRun()
{
    TSlowRunShell shell;
    QVERIFY(shell.start());
    TShellGuiTestBase &t = shell.t;
    TfrmOstrinMain *w = shell.w;
    QSignalSpy finished(&w->Analysis->Runner, &TToolRunner::runFinished);
    w->ActRunAnal->trigger();
    QVERIFY(w->Job->BatchRunning());

    // No to the close question refuses the close and leaves the batch running.
    t.dialogs().answerMessage(mbNo);
    QVERIFY(!t.close());
    QVERIFY(w->Job->BatchRunning());
    QCOMPARE(finished.count(), 0);
    // Yes stops the tool, yet the close is still refused; the shell stays open with the run ended.
    t.dialogs().answerMessage(mbYes);
    QVERIFY(!t.close());
    // The question asked was the one about the batch running in the background.
    QVERIFY(t.dialogs().lastMessage().text.startsWith("You are running a batch process in the background."));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!w->Job->BatchRunning());
    QCOMPARE(w->MyStB->LastMessage(), QString("Background process cancelled!"));
    // With no batch running, the next close closes without asking, and the hosted job is saved.
    QVERIFY(t.close());
    QVERIFY(QFile::exists(shell.host.SavedJobFile));
}

void TestOstrinMain::languageSelectionFillsLists()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    QCOMPARE(w->windowTitle(), QString("Mireth main shell - COBOL 85"));
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetLanguage);
    QVERIFY(w->languageButton("RadioButtonCob85")->isChecked());
    // A language is enabled only with an entry in the settings: Java 1 has one, PL/I none.
    QVERIFY(w->languageButton("RadioButtonJava1")->isEnabled());
    QVERIFY(!w->languageButton("RadioButtonPLI")->isEnabled());   // no entry
    // At first the output field holds the output root itself; the language's folder is added only
    // by the check.
    QCOMPARE(w->FrameFindDirectoryOutputDir->Edit->text(), t.outputRoot());
    // The rules file is looked for below the program folder, in the language's analyser folder.
    QCOMPARE(w->FrameFindexecRules->Edit->text(), t.programFolder() + "/COB85ReDoc/Rules.COB85");

    // Every list from the example definition files, all ticked, weights normal.
    QCOMPARE(w->CheckListBoxRules->count(), 10);
    // The full rule text is kept in the item's UserRole data; the visible text can differ.
    QCOMPARE(w->CheckListBoxRules->item(0)->data(Qt::UserRole).toString(), QString("R001 GO TO statement used"));
    QCOMPARE(w->CheckListBoxMetrics->count(), 12);
    QVERIFY(w->CheckListBoxMetrics->item(2)->text().contains("CYCL Cyclomatic complexity"));
    // Each of the twelve metrics starts with weight "1".
    QCOMPARE(weights(w), QStringList(12, "1"));
    QCOMPARE(w->CheckListBoxSpecs->count(), 5);
    QCOMPARE(w->CheckListBoxFunctab->count(), 7);
    for (QListWidget *l : {w->CheckListBoxRules, w->CheckListBoxMetrics, w->CheckListBoxSpecs, w->CheckListBoxFunctab})
        for (int i = 0; i < l->count(); ++i)
            QCOMPARE(l->item(i)->checkState(), Qt::Checked);
    QCOMPARE(w->StringGridNumParams->rowCount(), 5);
    QCOMPARE(w->StringGridNumParams->item(0, 0)->text(), QString("Maximal statements per module"));
    // Limits are shown right-aligned in six characters: 500 becomes "   500".
    QCOMPARE(w->StringGridNumParams->item(0, 1)->text(), QString("   500"));
    QCOMPARE(w->StringGridNumParams->item(0, 2)->text(), QString("MAXSTMT"));
    // The third column holds the limit's key, kept hidden from the user.
    QVERIFY(w->StringGridNumParams->isColumnHidden(2));

    // Versions: the first is chosen, another can be.
    QVERIFY(!w->RadioGroupLanguageVersion->isHidden());
    QCOMPARE(w->RadioGroupLanguageVersion->Items(), QStringList({"IBM Enterprise", "Micro Focus", "ANSI 85"}));
    // The first version in the list is chosen when the language is selected.
    QCOMPARE(w->Job->LanguageVersion(), QString("IBM Enterprise"));
    // Button(2) is the third version; clicking it changes the job's version at once.
    w->RadioGroupLanguageVersion->Button(2)->click();
    QCOMPARE(w->Job->LanguageVersion(), QString("ANSI 85"));

    // Another language: a new job with its own definitions and search keys.
    w->languageButton("RadioButtonJava1")->click();
    QCOMPARE(w->windowTitle(), QString("Mireth main shell - Java 1"));
    QVERIFY(!w->languageButton("RadioButtonCob85")->isChecked());
    QVERIFY(w->languageButton("RadioButtonJava1")->isChecked());
    QCOMPARE(w->CheckListBoxRules->count(), 7);
    QCOMPARE(w->CheckListBoxSpecs->count(), 4);
    QCOMPARE(w->StringGridNumParams->item(0, 1)->text(), QString("    60"));
    QCOMPARE(w->RadioGroupLanguageVersion->Items(), QStringList({"1.4", "5.0"}));
    QVERIFY(w->ActSearch->isVisible());
    QVERIFY(!w->GroupBoxSearch->isHidden());
    // Only Java shows the search group here, with its three search types.
    QCOMPARE(w->ComboBoxSearchType->count(), 3);
    QCOMPARE(w->ComboBoxSearchType->currentText(), QString("Program"));
    // The search run gets the chosen type's key and the typed name, not the type's caption.
    w->ComboBoxSearchType->setCurrentIndex(1);
    w->MemoSearchName->setPlainText("OrderService");
    // RunOptions is built from the widgets' current state: the key of the chosen type ("CLAS" for
    // index 1) and the typed name, not the type's caption.
    const TRunOptions search = w->RunOptions();
    QCOMPARE(search.SearchKey, QString("CLAS"));
    QCOMPARE(search.SearchText, QString("OrderService"));
    QCOMPARE(w->ComboBoxControlWordType->itemText(w->ComboBoxControlWordType->count() - 1), QString("????"));
}

void TestOstrinMain::settingsApplyAndSave()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // The settings file's lines before any change, to show that applying alone writes nothing.
    const QStringList before = TextFile::readLines(t.settingsPath());
    QVERIFY(w->GroupBoxSettings->title().endsWith("/Mireth.INI"));

    // Java's analyser folder goes missing: the language is no longer installed.
    QString text = w->MemoToolNameDefault->toPlainText();
    // In the C++ string each doubled backslash is one backslash in the settings text; the change
    // points Java's analyser at a folder that does not exist.
    text.replace("Procpgm=JAV1ReDoc\\JAV1ReDoc", "Procpgm=Missing\\JAV1ReDoc");
    w->MemoToolNameDefault->setPlainText(text);
    // The queued No refuses the rewrite question that applying asks after the installation error.
    t.dialogs().answerMessage(mbNo);   // not rewritten yet
    w->ButtonApplyINI->click();
    QVERIFY(t.dialogs().lastMessage().text.endsWith("Errors occured durig installation, rewrite ini file?"));
    QVERIFY(!w->languageButton("RadioButtonJava1")->isEnabled());
    QVERIFY(w->languageButton("RadioButtonCob85")->isEnabled());
    // The settings text now marks the Java line as not installed.
    QVERIFY(w->MemoToolNameDefault->toPlainText().contains("\nNot installed RadioButtonJava1=Java 1"));
    QVERIFY(w->MyStB->Messages().contains("Product reference Java 1,JAV1"));
    // Applying with No left the file as it was.
    QCOMPARE(TextFile::readLines(t.settingsPath()), before);

    // Saving writes the text with its stamp and applies it again.
    t.dialogs().clearAsked();
    w->ButtonWriteINIFile->click();
    const QStringList after = TextFile::readLines(t.settingsPath());
    // The written line keeps every field of the Java entry behind its "Not installed" mark.
    QVERIFY(after.contains("Not installed RadioButtonJava1=Java 1,JAV1,JAV1,2,1.4,5.0"));
    QVERIFY(after.contains("COB85.Extras=(DirDepth=2,Exports=Y,Procpgm=COBReDoc\\COBReDoc)"));
    // The first line, a comment, stays first: the save keeps comments and order.
    QCOMPARE(after.first(), before.first());   // comments and order kept
    // The second line is the date stamp, replaced on each save.
    QVERIFY(after[1].startsWith("Date Written="));
    QVERIFY(after[1] != before[1]);
    QVERIFY(!w->languageButton("RadioButtonJava1")->isEnabled());
    // Saving asks nothing.
    QCOMPARE(t.dialogs().messageCount(), 0);
}

void TestOstrinMain::captionOverridesFollowTheLanguage()
{
    QStringList settings = TShellGuiTestBase::exampleSettings("Mireth");
    // Captions for the COB85 key: "*" hides the run action and its button, a quoted text replaces
    // the specs view's caption.
    settings << "COB85.Captions=(ActRunAnal=*,ActViewSpecs=\"Open listings\")";
    TShellGuiTestBase t("Mireth", 0, settings);
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    QVERIFY(!w->ActRunAnal->isVisible());
    QVERIFY(w->BitBtnRunTool->isHidden());
    QCOMPARE(w->ActViewSpecs->text(), QString("Open listings"));
    // Java has no caption line, so choosing it brings the run action back and restores the default
    // caption.
    w->languageButton("RadioButtonJava1")->click();
    QVERIFY(w->ActRunAnal->isVisible());
    QCOMPARE(w->ActViewSpecs->text(), QString("Open specification listings"));
}

void TestOstrinMain::extendedOptions()
{
    {
        TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
        QVERIFY(t.start());
        // Without the option the extended options and the settings-writing action are not offered.
        QVERIFY(!t.window()->ActShowAdvanced->isVisible());
        QVERIFY(!t.window()->ActWriteINIFile->isVisible());
    }
    {
        // Debug mode starts the extended options switched on, when they are offered.
        QStringList settings = TShellGuiTestBase::exampleSettings("Mireth");
        // Debug mode with "-ShowAdvanced" starts the extended options switched on, and the
        // technical tab shows.
        settings.replaceInStrings("Runcontrol.DebugMode=N", "Runcontrol.DebugMode=Y");
        TShellGuiTestBase t("Mireth", 0, settings, {"-ShowAdvanced"});
        QVERIFY(t.start());
        QVERIFY(t.window()->ActShowAdvanced->isChecked());
        QVERIFY(tabShown(t.window()->PageControlMain, t.window()->TabSheetTech));
    }
    // "-ShA" offers the extended options but leaves them off.
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"), {"-ShA"});
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    QVERIFY(w->ActShowAdvanced->isVisible());
    QVERIFY(!w->ActShowAdvanced->isChecked());
    QVERIFY(!tabShown(w->PageControlMain, w->TabSheetTech));
    // The action shows the technical tab, the settings-writing action and the helper pages, and
    // leaves the names page current.
    w->ActShowAdvanced->trigger();
    QVERIFY(w->ActShowAdvanced->isChecked());
    QVERIFY(tabShown(w->PageControlMain, w->TabSheetTech));
    QVERIFY(w->ActWriteINIFile->isVisible());
    QVERIFY(!w->PageControlHelper->isHidden());
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetNames);
    // Switched off again, the technical tab and the settings-writing action go.
    w->ActShowAdvanced->trigger();
    QVERIFY(!tabShown(w->PageControlMain, w->TabSheetTech));
    QVERIFY(!w->ActWriteINIFile->isVisible());
}

void TestOstrinMain::limits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error");
    // A refused entry stays in the cell as typed while the job keeps its old limit, "   500", with
    // the error on the status bar.
    QTest::newRow("seven digits") << "1234567" << "1234567" << "   500" << "Max six digits are allowed!";
    QTest::newRow("not a number") << "12a" << "12a" << "   500" << "Only numeric constants are allowed!";
    QTest::newRow("empty") << "" << "" << "   500" << "Only numeric constants are allowed!";
    // An accepted number is stored and shown padded to six characters: "42" becomes "    42".
    QTest::newRow("number") << "42" << "    42" << "    42" << "";
    // Blanks around the number are dropped before padding: " 7 " becomes "     7".
    QTest::newRow("blanks around") << " 7 " << "     7" << "     7" << "";
    // Six digits fill the width exactly and are accepted.
    QTest::newRow("six digits") << "999999" << "999999" << "999999" << "";
}

void TestOstrinMain::limits()
{
    QFETCH(QString, typed);
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    QVERIFY(!w->Job->Modified());
    // Setting the cell's text raises the grid's change handling, as an edit by the user would.
    w->StringGridNumParams->item(0, 1)->setText(typed);
    QFETCH(QString, cell);
    QCOMPARE(w->StringGridNumParams->item(0, 1)->text(), cell);
    QFETCH(QString, stored);
    QCOMPARE(w->Job->Definitions().Limits[0].Number, stored);
    QFETCH(QString, error);
    if (!error.isEmpty())
        QCOMPARE(w->MyStB->LastMessage(), error);
    else
        QVERIFY(w->MyStB->Severity() < 2);
    // In every row, accepted or refused, the job ends up modified.
    QVERIFY(w->Job->Modified());
    // Only the number can be edited.
    QVERIFY(!(w->StringGridNumParams->item(0, 0)->flags() & Qt::ItemIsEditable));
}

void TestOstrinMain::metricWeights()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // Weight 0 takes the metric off: unticked, and its text starts with "Off".
    chooseWeight(w, 1, 0);
    QVERIFY(w->ComboBoxMetricWeight->isHidden());
    QCOMPARE(weights(w)[1], QString("0"));
    QCOMPARE(w->CheckListBoxMetrics->item(1)->checkState(), Qt::Unchecked);
    QVERIFY(w->CheckListBoxMetrics->item(1)->text().startsWith("Off"));
    QVERIFY(w->Job->Modified());

    // Ticking it again makes it normal.
    w->CheckListBoxMetrics->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(weights(w)[1], QString("1"));

    // Weight index 3 is stored as "3" and shown as "High".
    chooseWeight(w, 3, 3);
    QCOMPARE(weights(w)[3], QString("3"));
    QVERIFY(w->CheckListBoxMetrics->item(3)->text().startsWith("High"));

    // A click right of the tick box opens the chooser; moving away takes the choice.
    w->PageControlMain->setCurrentWidget(w->TabSheetAnalPar);
    w->PageControlAnalPar->setCurrentWidget(w->TabSheetMetrics);
    QWidget *viewport = w->CheckListBoxMetrics->viewport();
    const QRect item = w->CheckListBoxMetrics->visualItemRect(w->CheckListBoxMetrics->item(5));
    // A click 120 pixels into the item, right of the tick box, opens the chooser without toggling
    // the tick.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(item.left() + 120, item.center().y()));
    QTRY_VERIFY(!w->ComboBoxMetricWeight->isHidden());
    QCOMPARE(w->CheckListBoxMetrics->currentRow(), 5);
    w->ComboBoxMetricWeight->setCurrentIndex(2);
    // The pointer moves well below and to the right of the item; leaving it hides the chooser and
    // takes the choice shown, index 2.
    QTest::mouseMove(viewport, QPoint(item.left() + 300, item.bottom() + 60));
    QTRY_VERIFY(w->ComboBoxMetricWeight->isHidden());
    QCOMPARE(weights(w)[5], QString("2"));

    // Escape leaves the weight as it was.
    w->CheckListBoxMetrics->setCurrentRow(3);
    QTest::keyClick(w->CheckListBoxMetrics, Qt::Key_Return);
    // Reopened on row 3, the chooser starts at that metric's weight, 3.
    QCOMPARE(w->ComboBoxMetricWeight->currentIndex(), 3);
    w->ComboBoxMetricWeight->setCurrentIndex(0);
    // Escape hides the chooser without taking the index set in it.
    QTest::keyClick(w->ComboBoxMetricWeight, Qt::Key_Escape);
    QVERIFY(w->ComboBoxMetricWeight->isHidden());
    QCOMPARE(weights(w)[3], QString("3"));
}

void TestOstrinMain::doubleClickReversesTicks_data()
{
    QTest::addColumn<QString>("list");
    // The list names are the lists' object names, looked up in the window below.
    QTest::newRow("rules") << ShellJobNames::Rules;
    QTest::newRow("metrics") << ShellJobNames::Metrics;
    QTest::newRow("specs") << ShellJobNames::Specs;
    QTest::newRow("function table") << ShellJobNames::Functab;
}

// A double click on a definition list reverses its ticks once, whether the
// job has names or not; only a running batch refuses it.
void TestOstrinMain::doubleClickReversesTicks()
{
    QFETCH(QString, list);
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    QVERIFY(w->Job->ProductName().isEmpty());
    // The list is found by the row's object name.
    auto *view = w->findChild<QListWidget *>(list);
    QVERIFY(view && view->count() > 1);
    w->PageControlMain->setCurrentWidget(w->TabSheetAnalPar);
    // Each list sits on its own page under the analysis parameters, its parent widget.
    w->PageControlAnalPar->setCurrentWidget(view->parentWidget());
    QTRY_VERIFY(view->isVisible());
    // The first item is unticked so the list holds both states, e.g. "-+++": a reversal is then
    // told apart from ticking all.
    view->item(0)->setCheckState(Qt::Unchecked);
    const auto shownTicks = [view] {
        QString marks;
        for (int i = 0; i < view->count(); ++i)
            marks += view->item(i)->checkState() == Qt::Checked ? u'+' : u'-';
        return marks;
    };
    // The events a double click on an item's text brings.
    const QRect row = view->visualItemRect(view->item(1));
    const QPoint onText(row.left() + 60, row.center().y());
    // A real double click arrives as press, release, double click, release; QTest::mouseDClick
    // alone sends only the double-click event. If the click part also toggled ticks, the result
    // would not be a single reversal.
    const auto doubleClick = [view, onText] {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onText);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onText);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onText);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onText);
    };
    const QString before = shownTicks();
    // The expected state after one reversal: with "-+++" before, "+---".
    QString reversed = before;
    for (QChar &c : reversed)
        c = c == u'+' ? u'-' : u'+';

    // The job has no names yet, and the double click still works without an error.
    doubleClick();
    QVERIFY2(w->MyStB->Severity() == 0, qPrintable(w->MyStB->LastMessage()));
    QCOMPARE(shownTicks(), reversed);
    QVERIFY(w->Job->Modified());
    // The metrics' weights follow their new ticks.
    if (view == w->CheckListBoxMetrics)
        for (int i = 0; i < view->count(); ++i)
            QCOMPARE(weights(w).at(i), QString(reversed[i] == u'+' ? "1" : "0"));

    // With names given, a second double click reverses the ticks back to the first state.
    leaveEdit(w->EditProductName, "ACME");
    leaveEdit(w->EditSystemName, "billing");
    doubleClick();
    QVERIFY2(w->MyStB->Severity() == 0, qPrintable(w->MyStB->LastMessage()));
    QCOMPARE(shownTicks(), before);

    // Only a running batch refuses the double click; the ticks stay as they were.
    w->Job->SetBatchRunning(true);
    doubleClick();
    QCOMPARE(w->MyStB->LastMessage(), QString("Only viewing,Save,Cancel & Exit are allowed when processing"));
    QCOMPARE(shownTicks(), before);
    w->Job->SetBatchRunning(false);
}

void TestOstrinMain::jobRoundTrip()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // Button(1) picks the second version, which the reopened job must restore.
    w->RadioGroupLanguageVersion->Button(1)->click();
    leaveEdit(w->EditProductName, "ACME");
    leaveEdit(w->EditSystemName, "billing");
    leaveEdit(w->EditSystemVersion, "2.10");
    w->CheckListBoxRules->item(2)->setCheckState(Qt::Unchecked);
    w->CheckListBoxSpecs->item(0)->setCheckState(Qt::Unchecked);
    // Metric 0 gets weight 3; metric 4 gets weight 0, which also unticks it, as checked after
    // reopening.
    chooseWeight(w, 0, 3);
    chooseWeight(w, 4, 0);
    // The limit typed as "8" is stored padded, as the reopened grid shows.
    w->StringGridNumParams->item(1, 1)->setText("8");
    w->CheckBoxComments->setChecked(false);
    QVERIFY(w->Job->Modified());
    QVERIFY(w->ActSaveProject->isEnabled());
    // A copy of the lists before saving, to compare with what is loaded back.
    const TDefinitionLists saved = w->Job->Definitions();

    const QString file = t.jobsFolder() + "/round.jmrt";
    t.dialogs().answerFile(file);
    w->ActSaveProjectAs->trigger();
    QVERIFY2(QFile::exists(file), qPrintable(w->MyStB->Messages()));
    // Saving clears the modified flag and disables Save until the next change.
    QVERIFY(!w->Job->Modified());
    QVERIFY(!w->ActSaveProject->isEnabled());
    // The job is named after the file, without its extension.
    QCOMPARE(w->Job->JobName(), QString("round"));
    QVERIFY(w->windowTitle().contains("[round]"));

    // A new job: the lists start over.
    w->ActNewProject->trigger();
    QCOMPARE(w->EditProductName->text(), QString());
    QCOMPARE(w->CheckListBoxRules->item(2)->checkState(), Qt::Checked);
    QCOMPARE(weights(w)[0], QString("1"));
    QVERIFY(w->CheckBoxComments->isChecked());

    t.dialogs().answerFile(file);
    w->ActOpenProject->trigger();
    QVERIFY2(w->MyStB->Severity() < 2, qPrintable(w->MyStB->Messages()));
    QCOMPARE(w->EditProductName->text(), QString("ACME"));
    QCOMPARE(w->EditSystemName->text(), QString("billing"));
    QCOMPARE(w->EditSystemVersion->text(), QString("2.10"));
    QCOMPARE(w->Job->LanguageVersion(), QString("Micro Focus"));
    // The version comes back both in the job and as the button the group selects.
    QCOMPARE(w->RadioGroupLanguageVersion->ItemIndex(), 1);
    const TDefinitionLists &loaded = w->Job->Definitions();
    QCOMPARE(ticks(loaded.Rules), ticks(saved.Rules));
    QCOMPARE(ticks(loaded.Metrics), ticks(saved.Metrics));
    QCOMPARE(ticks(loaded.Specs), ticks(saved.Specs));
    QCOMPARE(ticks(loaded.Functab), ticks(saved.Functab));
    QCOMPARE(loaded.Weights, saved.Weights);
    QCOMPARE(loaded.Limits.size(), saved.Limits.size());
    for (int i = 0; i < saved.Limits.size(); ++i) {
        QCOMPARE(loaded.Limits[i].Key, saved.Limits[i].Key);
        QCOMPARE(loaded.Limits[i].Number, saved.Limits[i].Number);
    }
    // The stored limit is shown padded, "     8".
    QCOMPARE(w->StringGridNumParams->item(1, 1)->text(), QString("     8"));
    QCOMPARE(w->CheckListBoxRules->item(2)->checkState(), Qt::Unchecked);
    QCOMPARE(w->CheckListBoxMetrics->item(4)->checkState(), Qt::Unchecked);
    QVERIFY(!w->CheckBoxComments->isChecked());
    // An option left as it was keeps its value through the round trip.
    QVERIFY(w->CheckBoxAudit->isChecked());
    // The save-as checked the output directory first: the language's folder.
    QCOMPARE(w->FrameFindDirectoryOutputDir->Edit->text(), t.outputRoot() + "/COB85");
    QVERIFY(!w->Job->Modified());
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetNames);
    // The settings text stays the settings file's.
    QVERIFY(!TextFile::readLines(file).join("\n").contains("MemoToolNameDefault"));
}

// Leaving the output directory edit runs the job's check: what is refused,
// the move into the language's folder and the offer to create a missing one.
void TestOstrinMain::outputDirectoryEditCheck_data()
{
    QTest::addColumn<QString>("typed");   // "@" stands for the test's output root
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // mbNone means no question is expected, so no answer is queued.
    QTest::newRow("empty") << "" << int(mbNone) << "" << "This field must not be empty";
    // A relative path is refused and left in the field as typed.
    QTest::newRow("relative") << "rel/out" << int(mbNone) << "rel/out"
                              << "Invalid output directory (No relative or UNC format path is allowed here)!";
    // A folder outside the language's folder is moved into it: "@/new" becomes "@/new/COB85".
    QTest::newRow("forced into the language's folder")
        << "@/new" << int(mbNone) << "@/new/COB85" << "Output directory forced to COB85 subdirectory!";
    // A missing folder already ending in COB85 is kept, the user is asked whether to create it,
    // and OK creates it.
    QTest::newRow("missing, created") << "@/made/COB85" << int(mbOK) << "@/made/COB85" << "";
}

void TestOstrinMain::outputDirectoryEditCheck()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // "@" is replaced by the test's output root in both the typed and the expected text.
    typed.replace("@", t.outputRoot());
    shown.replace("@", t.outputRoot());
    if (answer != mbNone)
        t.dialogs().answerMessage(answer);
    QLineEdit *edit = w->FrameFindDirectoryOutputDir->Edit;
    edit->setText(typed);
    // QLineEdit::setText clears the modified flag, so it is set again to make the text count as
    // typed.
    edit->setModified(true);
    // Return ends the editing, which runs the check.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), shown);
    if (!message.isEmpty())
        QCOMPARE(w->MyStB->LastMessage(), message);
    if (answer != mbNone) {
        QCOMPARE(t.dialogs().messages().size(), 1);
        // The question names the directory after the check, i.e. with any language folder added.
        QCOMPARE(t.dialogs().messages().first().text, QString("Directory %1 doesn't exists, create it? ").arg(shown));
    }
    // A folder that passed the check exists and is the job's.
    if (shown.startsWith(t.outputRoot())) {
        QVERIFY(QFileInfo(shown).isDir());
        QCOMPARE(w->Job->OutputDirectory(), shown);
    }
    // The move shows the names page, where the folder is.
    QCOMPARE(w->PageControlMain->currentWidget() == w->TabSheetNames, message.contains("forced"));
}

// The names dropped on the output directory give the job its own folder
// beside the language's, made by the field's check without a question.
void TestOstrinMain::namesDragOntoOutputDirectory()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    Ostrin::TShellHost host = cobolHost(t);
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    QLineEdit *edit = w->FrameFindDirectoryOutputDir->Edit;
    // The field starts at the language's folder, written with a trailing slash.
    edit->setText(t.outputRoot() + "/COB85/");
    QMimeData names;
    // The names drag is recognised by its own MIME type; the payload is not used here.
    names.setData(TNamesDrag::MimeType(), "names");
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &names, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    // The field accepts the drag on entering, which the drop needs.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &names, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);
    QVERIFY(drop.isAccepted());
    // The drop replaces the language's folder with a folder named after the job, directly under
    // the output root.
    const QString folder = t.outputRoot() + "/" + w->Job->DerivedJobName();
    QCOMPARE(edit->text(), folder);
    // The folder is only pending: the field is marked modified, but nothing exists on disk yet.
    QVERIFY(edit->isModified() && w->NamesDrag->Pending);
    QVERIFY(!QFileInfo::exists(folder));
    // Leaving the field runs its check, which creates the pending folder without asking.
    QTest::keyClick(edit, Qt::Key_Return);   // leaves the field
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(w->Job->OutputDirectory(), folder);
    QVERIFY(t.dialogs().messages().isEmpty());
    QVERIFY(!w->NamesDrag->Pending);
    // Typing into the field after a drop takes the creation back.
    edit->setText(t.outputRoot() + "/other");
    QCoreApplication::sendEvent(edit, &enter);
    QCoreApplication::sendEvent(edit, &drop);
    QVERIFY(w->NamesDrag->Pending);
    QTest::keyClick(edit, Qt::Key_End);
    QVERIFY(!w->NamesDrag->Pending);
}

void TestOstrinMain::damagedJobFile_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");   // "@" stands for the job file
    // The general load error for a job whose content the shell refuses.
    const QString loadError =
        "Error while loading project definition, it was possibly generated with an older version of the tool";
    // The job's language has no entry in the settings.
    QTest::newRow("language not installed")
        << QStringList{"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonPLI", "[Properties]",
                       "ProjectName=Other", "ProjectProductName=ACME", "[Konyec szkazki]"}
        << loadError;
    // The file breaks off inside a section, so the end marker is missing and the message names the
    // file.
    QTest::newRow("truncated") << QStringList{"StreamToIni.FileFormat=1", "[Radio"}
                               << "The job file @ is damaged: its end marker \"[Konyec szkazki]\" is missing";
    // A product name starting with a digit is refused while loading.
    QTest::newRow("bad product name")
        << QStringList{"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonCob85",
                       "[Properties]", "ProjectName=Bad", "ProjectProductName=1ACME", "[Konyec szkazki]"}
        << loadError;
}

// A job file the shell cannot read ends in its error; the shell stays usable.
void TestOstrinMain::damagedJobFile()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    const QString file = t.jobsFolder() + "/damaged.jmrt";
    TextFile::writeLines(file, lines);
    t.dialogs().answerFile(file);
    w->ActOpenProject->trigger();
    // "@" in the expected message is replaced by the job file's path.
    QVERIFY2(w->MyStB->Messages().contains(message.replace("@", file)), qPrintable(w->MyStB->Messages()));
    // A failed load writes nothing back to the file.
    QCOMPARE(TextFile::readLines(file), lines);   // nothing written back
    // The shell leaves its loading state after the error, so later commands are not treated as
    // part of a load.
    QVERIFY(!w->Job->LoadMode());
    // The user goes on with a language of the settings.
    QVERIFY(w->languageButton("RadioButtonCob85")->isEnabled());
    // A language of the settings can still be chosen, with its full definitions.
    w->languageButton("RadioButtonCob85")->click();
    QCOMPARE(w->CheckListBoxRules->count(), 10);
    QVERIFY(w->windowTitle().startsWith("Mireth main shell - COBOL 85"));
}

void TestOstrinMain::modifiedJobAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("productAfter");
    QTest::addColumn<bool>("savedFile");
    // Cancel keeps the job as it is; No starts the new job without saving; Yes saves first, to the
    // queued file name, then starts it.
    QTest::newRow("Cancel keeps the job") << int(mbCancel) << "ACME" << false;
    QTest::newRow("No discards it") << int(mbNo) << "" << false;
    QTest::newRow("Yes saves it first") << int(mbYes) << "" << true;
}

void TestOstrinMain::modifiedJobAsks()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // Giving the names marks the job modified, which makes the new-job command ask.
    leaveEdit(w->EditProductName, "ACME");
    leaveEdit(w->EditSystemName, "billing");
    QVERIFY(w->Job->Modified());
    QFETCH(int, answer);
    // The answer and the file name are queued before the command; the file name is used only when
    // Yes saves the unnamed job.
    t.dialogs().answerMessage(answer);
    const QString file = t.jobsFolder() + "/asked.jmrt";
    t.dialogs().answerFile(file);
    w->ActNewProject->trigger();
    // The first message asked is the save question.
    const TAskedDialog question = t.dialogs().messages().first();
    // The text is compared exactly, line break and trailing quote included.
    QCOMPARE(question.text, QString("The current project has been modified \r\nDo you want to save the changes?'"));
    QCOMPARE(question.type, TMsgDlgType::Warning);
    QCOMPARE(question.buttons, mbYesNoCancel);
    QFETCH(QString, productAfter);
    QCOMPARE(w->EditProductName->text(), productAfter);
    QFETCH(bool, savedFile);
    QCOMPARE(QFile::exists(file), savedFile);
    if (answer == mbCancel) {
        // Cancel ends the command with this message and leaves the job modified.
        QCOMPARE(w->MyStB->LastMessage(), QString("Action cancelled"));
        QVERIFY(w->Job->Modified());
    } else {
        QVERIFY(!w->Job->Modified());
    }
}

void TestOstrinMain::closeAsks()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    // Unticking a rule modifies the job, so closing asks.
    w->CheckListBoxRules->item(0)->setCheckState(Qt::Unchecked);
    t.dialogs().answerMessage(mbCancel);
    // Cancel refuses the close.
    QVERIFY(!t.close());
    QVERIFY(w->Job->Modified());
    t.dialogs().answerMessage(mbNo);
    // No closes without saving.
    QVERIFY(t.close());
    // Each close attempt asked once.
    QCOMPARE(t.dialogs().messageCount(), 2);
    // The window's place is remembered for the next start.
    QCOMPARE(ReadSettingInt("FormWidth"), w->width());
}

void TestOstrinMain::droppedJobFile()
{
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"));
    QVERIFY(t.start());
    TfrmOstrinMain *w = t.window();
    leaveEdit(w->EditProductName, "ACME");
    leaveEdit(w->EditSystemName, "billing");
    leaveEdit(w->EditSystemVersion, "1");
    const QString file = t.jobsFolder() + "/dropped.jmrt";
    t.dialogs().answerFile(file);
    // Two file names are queued for the save; the job file must end up at the first.
    t.dialogs().answerFile(t.jobsFolder() + "/Orders.jmrt");   // a new job is saved under a name first
    QVERIFY2(w->runCommand([w] { w->Job->SaveJob(false); }), qPrintable(w->MyStB->LastMessage()));
    QVERIFY(QFile::exists(file));
    // A new job clears the names, so loading the dropped file can be seen.
    w->ActNewProject->trigger();
    QCOMPARE(w->EditProductName->text(), QString());

    // The extension must match in letter case too.
    const QString upper = t.jobsFolder() + "/other.JMRT";
    QVERIFY(QFile::copy(file, upper));
    // A job file with its extension in upper case is not opened.
    w->DropFiles(w->GroupBoxNames, {upper});
    QCOMPARE(w->EditProductName->text(), QString());
    // Two files dropped at once are ignored, even though one of them is a job file.
    w->DropFiles(w->GroupBoxNames, {file, upper});   // only a single file counts
    QCOMPARE(w->EditProductName->text(), QString());
    // Exactly one job file with the right extension is opened, and the job takes its name.
    w->DropFiles(w->GroupBoxNames, {file});
    QCOMPARE(w->EditProductName->text(), QString("ACME"));
    QCOMPARE(w->Job->JobName(), QString("dropped"));
}

void TestOstrinMain::batchCheckOnOpen_data()
{
    // renamed is the number of modules already renamed out of the job's 2, which tells a finished
    // batch from one with outputs missing.
    QTest::addColumn<int>("renamed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QString>("batchInFile");
    // 2 of 2 renamed: the batch is taken as finished and the file's flag is turned to N.
    QTest::newRow("finished") << 2 << int(mbOK)
                              << "Your batch process seems to have finished in the mean time. \r\nEnjoy the results. "
                              << true << "N";
    // 1 of 2 renamed: outputs are missing; OK keeps the shell open with the flag in the file left
    // at Y.
    QTest::newRow("missing, restart") << 1 << int(mbOK) << "Some awaited outputs are still misssing" << true << "Y";
    // Cancel on the same question closes the shell; the file's flag stays Y.
    QTest::newRow("missing, still running") << 1 << int(mbCancel) << "Some awaited outputs are still misssing" << false
                                            << "Y";
}

void TestOstrinMain::batchCheckOnOpen()
{
    QFETCH(int, renamed);
    QTemporaryDir jobs;
    const QString file = jobs.filePath("Batch.jmrt");
    // The job claims a batch is running, with the given count of renamed modules out of 2.
    TextFile::writeLines(file, {"StreamToIni.FileFormat=1", "[RadioButtons]", "ActiveRadioButton=RadioButtonCob85",
                                "[Properties]", "ProjectName=Batch", "ProjectProductName=ACME",
                                "ProjectSystemName=billing", "ProjectSystemVersion=1", "BatchRunning=Y",
                                QString("NumberOfRenamedModules=%1").arg(renamed), "NumberOfModules=2",
                                "[Konyec szkazki]"});
    TShellGuiTestBase t("Mireth", 0, TShellGuiTestBase::exampleSettings("Mireth"), {"-Proj:" + file});
    QFETCH(int, answer);
    // The question comes during the start, so its answer is queued before it.
    t.dialogs().answerMessage(answer);
    QVERIFY(t.start());
    // A short wait lets events posted during the start run before the checks.
    QTest::qWait(20);
    TfrmOstrinMain *w = t.window();
    QFETCH(QString, message);
    QVERIFY2(t.dialogs().messageCount() > 0 && t.dialogs().messages().first().text.startsWith(message),
             qPrintable(w->MyStB->Messages()));
    // The job was opened in every row, whatever the answer.
    QCOMPARE(w->EditProductName->text(), QString("ACME"));
    QFETCH(bool, staysOpen);
    QCOMPARE(w->isVisible(), staysOpen);
    // The shell itself never runs a batch after the check, even where the file keeps Y.
    QVERIFY(!w->Job->BatchRunning());
    QFETCH(QString, batchInFile);
    QVERIFY(TextFile::readLines(file).contains("BatchRunning=" + batchInFile));
}

void TestOstrinMain::hostedMode()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    Ostrin::TShellHost host;
    host.ProductName = "ACME";
    host.SystemName = "billing";
    host.Version = "1.0";
    // The host's output directory is a folder of its own under the output root.
    host.OutputDirectory = t.outputRoot() + "/acme";
    // The folder is created beforehand, as the host's would be.
    QVERIFY(QDir().mkpath(host.OutputDirectory));
    host.ProjectDirectory = t.jobsFolder();
    host.ActiveLanguage = "RadioButtonCob85";
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    QVERIFY2(w->MyStB->Severity() < 2, qPrintable(w->MyStB->Messages()));
    QCOMPARE(w->kind(), 4);
    QCOMPARE(w->windowTitle(), QString("Mireth main shell - COBOL 85"));
    QCOMPARE(w->EditProductName->text(), QString("ACME"));
    QCOMPARE(w->EditSystemName->text(), QString("billing"));
    QCOMPARE(w->EditSystemVersion->text(), QString("1.0"));
    QCOMPARE(w->FrameFindDirectoryOutputDir->Edit->text(), host.OutputDirectory);
    // The host's names and folder are shown but cannot be edited.
    for (QLineEdit *e : {w->EditProductName, w->EditSystemName, w->EditSystemVersion, w->FrameFindDirectoryOutputDir->Edit})
        QVERIFY(e->isReadOnly());
    // The button that browses for another folder is hidden.
    QVERIFY(w->FrameFindDirectoryOutputDir->SpeedButton->isHidden());
    // Jobs come from the host, so no job-file action is offered.
    for (QAction *a : {w->ActOpenProject, w->ActNewProject, w->ActSaveProject, w->ActSaveProjectAs})
        QVERIFY(!a->isVisible());
    QCOMPARE(w->PageControlMain->currentWidget(), w->TabSheetNames);
    QCOMPARE(w->CheckListBoxRules->count(), 10);
    QCOMPARE(w->StringGridNumParams->rowCount(), 5);

    // A collecting command settles the job's name; closing saves it without asking.
    w->ActAddfiles->trigger();
    QCOMPARE(w->Job->JobName(), QString("AcmeBillingIbm Enterprise"));
    w->CheckListBoxRules->item(1)->setCheckState(Qt::Unchecked);
    // Closing saves the hosted job without a question, in the host's jobs folder.
    QVERIFY(t.close());
    QVERIFY2(t.dialogs().messageCount() == 0, qPrintable(t.dialogs().lastMessage().text));
    QCOMPARE(host.SavedJobFile, t.jobsFolder() + "/AcmeBillingIbm Enterprise.jmrt");
    QVERIFY(QFile::exists(host.SavedJobFile));
    // The host learns the version as the settings spell it, not the capitalised form in the file
    // name.
    QCOMPARE(host.ProjectSubVersion, QString("IBM Enterprise"));

    // The next hosted start finds the job of these names again.
    QVERIFY(t.start(&host));
    w = t.window();
    QCOMPARE(w->CheckListBoxRules->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(w->CheckListBoxRules->item(0)->checkState(), Qt::Checked);
    QVERIFY(!w->Job->Modified());
    QVERIFY(t.close());

    // The host's job path with the host's own extension names the shell's job beside it.
    QVERIFY(QFile::copy(host.SavedJobFile, t.jobsFolder() + "/Handed.jmrt"));
    host.ProductName = "OTHER";
    // The host's job path with the host's extension leads to Handed.jmrt beside it, whose names
    // win over the host's: the product stays ACME.
    host.HostJobPath = t.jobsFolder() + "/Handed.jQuenbar";
    QVERIFY(t.start(&host));
    w = t.window();
    QCOMPARE(w->CheckListBoxRules->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(w->EditProductName->text(), QString("ACME"));
}

void TestOstrinMain::hostedShellEntry()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    Ostrin::TShellHost host;
    host.ProductName = "ACME";
    host.SystemName = "stock";
    host.Version = "1";
    host.OutputDirectory = t.outputRoot();
    host.ProjectDirectory = t.jobsFolder();
    host.ActiveLanguage = "RadioButtonJava1";
    QString caption;
    // The user works in the shell and closes it; the host reads back what it saved.
    QTimer::singleShot(300, [&caption] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shell = qobject_cast<TfrmOstrinMain *>(top); shell && shell->isVisible()) {
                // The collecting command settles the job's name before the caption is read.
                shell->ActAddfiles->trigger();
                caption = shell->windowTitle();
                shell->close();
            }
    });
    RunHostedShell(host, 3, nullptr, t.programPath(), {QString()});
    // Java's first version, "1.4", ends the job's name: "ACME" and "stock" become "AcmeStock", so
    // the caption shows [AcmeStock1.4].
    QCOMPARE(caption, QString("Mireth main shell - Java 1 [AcmeStock1.4]"));
    QCOMPARE(host.ProjectSubVersion, QString("1.4"));
    QVERIFY(QFile::exists(t.jobsFolder() + "/AcmeStock1.4.jmrt"));
}

// A language whose programs are not installed greets nobody with a file
// dialog: the status bar names each missing program and where it was looked
// for, and another language can still be chosen.
void TestOstrinMain::hostedMissingAnalyser()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    const QString analyser = t.programFolder() + "/JAV1ReDoc/JAV1ReDoc";
    // Removing Java's analyser makes the hosted start meet a language whose program is missing.
    QVERIFY(QFile::remove(analyser));
    Ostrin::TShellHost host;
    host.ProductName = "ACME";
    host.SystemName = "stock";
    host.Version = "1.0";
    host.OutputDirectory = t.outputRoot();
    host.ProjectDirectory = t.jobsFolder();
    host.ActiveLanguage = "RadioButtonJava1";
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    // Every dialog asked must be a message; none may be a file dialog.
    for (const TAskedDialog &d : t.dialogs().asked())
        QVERIFY2(d.kind == TAskedDialog::Message, qPrintable(d.text));
    QCOMPARE(w->windowTitle(), QString("Mireth main shell - Java 1"));
    const QString shown = w->MyStB->LastMessage() + w->MyStB->Messages();
    // Each missing program is named with the exact path where it was looked for.
    QVERIFY2(shown.contains("Java 1 program is missing (looked for " + analyser + ")"), qPrintable(shown));
    QVERIFY2(shown.contains("Search program is missing (looked for " + t.programFolder() + "/Search/Search)"),
             qPrintable(shown));
    // Missing programs are warnings, not errors: the start goes on.
    QVERIFY(w->MyStB->Severity() < 2);
    // Without its analyser the language cannot run.
    QVERIFY(!w->ActRunAnal->isEnabled());
    QVERIFY(w->languageButton("RadioButtonJava1")->isEnabled());
    QVERIFY(w->languageButton("RadioButtonCob85")->isEnabled());

    // Choosing COBOL 85 gives a language whose programs exist, so running is possible again.
    w->SelectLanguage("RadioButtonCob85");
    QCOMPARE(w->windowTitle(), QString("Mireth main shell - COBOL 85"));
    QVERIFY(w->ActRunAnal->isEnabled());
    for (const TAskedDialog &d : t.dialogs().asked())
        QVERIFY2(d.kind == TAskedDialog::Message, qPrintable(d.text));
    // The choice is written back into the host.
    QCOMPARE(host.ActiveLanguage, QString("RadioButtonCob85"));   // the host opens on it next time
}

// The workbench names the job after the version as the settings write it
// ("IBM Enterprise"), the shell saved it with capitalised words: the shell
// opens its job, on its language, whatever the host asked for.
void TestOstrinMain::hostedReopensItsJob()
{
    TShellGuiTestBase t("Quenbar", 3, TShellGuiTestBase::exampleSettings("Quenbar_Mireth"));
    Ostrin::TShellHost host;
    host.ProductName = "Demo";
    host.SystemName = "Legacy";
    host.Version = "1.0";
    host.OutputDirectory = t.outputRoot();
    // Jobs are saved in the output root this time, the folder given with a trailing slash.
    host.ProjectDirectory = t.outputRoot() + "/";
    host.ActiveLanguage = "RadioButtonCob85";
    QVERIFY(t.start(&host));
    TfrmOstrinMain *w = t.window();
    // The collecting command settles the job's name, so closing saves it under that name.
    w->ActAddfiles->trigger();   // settles the job's name
    QVERIFY(t.close());
    // The file name uses the capitalised version, the host record the settings' spelling.
    QCOMPARE(host.SavedJobFile, t.outputRoot() + "/DemoLegacyIbm Enterprise.jmrt");
    QCOMPARE(host.ProjectSubVersion, QString("IBM Enterprise"));

    host.ActiveLanguage = "RadioButtonJava1";
    // The host builds its job path from its own spelling of the version and without extension:
    // ".../DemoLegacyIBM Enterprise" while the file is "DemoLegacyIbm Enterprise.jmrt". The host
    // also asks for Java.
    host.HostJobPath = t.outputRoot() + "/DemoLegacy" + host.ProjectSubVersion;
    t.dialogs().clearAsked();
    QVERIFY(t.start(&host));
    w = t.window();
    // The shell opens its saved job anyway, on the job's own language, COB85, and not the Java the
    // host asked for.
    QCOMPARE(w->windowTitle(), QString("Mireth main shell - COBOL 85 [DemoLegacyIbm Enterprise]"));
    QCOMPARE(w->Job->ActiveButton(), QString("RadioButtonCob85"));
    // Opening the job asked nothing.
    QVERIFY(t.dialogs().asked().isEmpty());
}

// QTEST_MAIN makes the application object the widget tests need and runs every slot of the class
// in order.
QTEST_MAIN(TestOstrinMain)
#include "tst_ostrinmain.moc"
