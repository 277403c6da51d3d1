/*
 * Tests the shell's job, language selection and settings classes against a small installation
 * written into a temporary folder. Each test builds a TJobFixture, which writes a settings file
 * and the analyser's definition files, wires settings, job and language to one another, and routes
 * per-user settings into the in-memory g_store through the procedures installed in initTestCase.
 * Failures show up in two ways: as EAbort exceptions, which threw() catches, and as the messages,
 * warnings and questions that TTestReporter records. The reporter's queued answers take the user's
 * part. Tests then check the job's fields, the job files written to disk and the stored settings.
 */
#include "LanguageSelection.h"
#include "ShellJob.h"
#include "ShellSettings.h"

#include "Errors.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "TestFiles.h"
#include "core/TestReporter.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// Read and written only through the procedures set in initTestCase; make() clears it after
// building the objects and seeds the two folder keys, so each test starts from the same stored
// folders.
QMap<QString, QString> g_store;   // the per-user settings of the test

// A shell of one kind in a temporary folder: program and settings file in
// "bin", tool root "tools" with one language's analyser folder and
// definition files, and the job with its language selection wired.
struct TJobFixture
{
    // Removed with the fixture, so every file and folder a test makes through path() goes away at
    // the end of the test.
    QTemporaryDir dir;
    TTestReporter reporter;
    // Declared before job and language, so it is destroyed after them; the job and the language
    // are both built on a reference to these settings.
    std::unique_ptr<TShellSettings> settings;
    std::unique_ptr<TShellJob> job;
    // Destroyed before the job it refers to, because members are destroyed in reverse order of
    // declaration.
    std::unique_ptr<TShellLanguage> language;
    // Handed to the job by pointer in make(); hostedJob fills its fields and reads back what the
    // job wrote into it.
    Ostrin::TShellHost host;
    // Filled by the language's OnButtonFailed callback, one entry per button whose selection
    // failed.
    QStringList failedButtons;

    // Always joins with '/', so expected paths in the tests compare equal to the paths the code
    // builds, whatever the platform.
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QString toolRoot() const { return path(QStringLiteral("tools")); }
    // The COB button's analyser folder; the other buttons get sibling folders with the same
    // suffix, such as ONEReDoc.
    QString languageFolder() const { return toolRoot() + QStringLiteral("/COBReDoc"); }

    // program "Mireth" is kind 3 (own jobs), "Quenbar" with tag 3 kind 4 (hosted).
    void make(const QString &program = QStringLiteral("Mireth"), const QStringList &extraLines = {})
    {
        // The row supplies the settings file name and the application caption used further down.
        const Ostrin::TAnalTypeConstants row = Ostrin::SelectApplicationKind(program, 3);
        // Without a name in the row the file is named after the program, e.g. "Mireth" gives
        // "Mireth.INI", the file selectLanguageWithVersions reads back.
        const QString iniName = row.IniFileName.isEmpty() ? program + QStringLiteral(".INI") : row.IniFileName;
        QDir().mkpath(path("bin"));
        // Each button line gives a caption, a code, a folder prefix, a version count and the
        // versions. The Cob button has 2 versions, C85 and C85X. The NoVersion button declares 0
        // and lists none, which selectionFailures expects to fail. Between LimitsDef and
        // LimitsDef.End, the comment line and MAXNEST with an empty number yield no default, so
        // MAXSTMT is the only limit default.
        QStringList lines{QStringLiteral("; shell settings"),
                          QStringLiteral("ActiveRadioButton=RadioButtonCob"),
                          QStringLiteral("RadioButtonCob=Cobol 85,COB,COB,2,C85,C85X"),
                          QStringLiteral("RadioButtonOne=One,ONE,ONE,1,V1"),
                          QStringLiteral("RadioButtonNoVersion=None,NOV,NOV,0"),
                          QStringLiteral("COB.Extras=(DirDepth=2)"),
                          QStringLiteral("COB.Filters=COBOL programs|*.cbl"),
                          QStringLiteral("C85.Filters=Copybooks|*.cpy"),
                          QStringLiteral("LimitsDef=x"),
                          QStringLiteral("MAXSTMT=Maximal statements per module,500"),
                          QStringLiteral("; a comment"),
                          QStringLiteral("MAXNEST=Nesting,"),
                          QStringLiteral("LimitsDef.End="),
                          QStringLiteral("FileCopy.SystemFileViewStyle=1")};
        // extraLines are appended after the standard lines, so a test can add buttons or
        // per-language keys.
        TextFile::writeLines(path("bin/") + iniName, lines + extraLines);
        // Only the COB folder gets files; the folders for One and NoVersion stay empty, so their
        // definition files do not exist.
        QDir().mkpath(languageFolder());
        QDir().mkpath(toolRoot() + "/ONEReDoc");
        QDir().mkpath(toolRoot() + "/NOVReDoc");
        // The analyser must exist for the analysis action to be enabled; the Two button in
        // pickerDefaults has no analyser file and shows the other case.
        QVERIFY(writeBytes(languageFolder() + "/COBReDoc.exe", "x"));
        // The one-character line "X" is the kind of line definitionFileWithoutEntries shows giving
        // no entry.
        QVERIFY(writeBytes(languageFolder() + "/Rules.COB", "Rule one\r\nX\r\nRule two\r\n"));
        // Two metrics give two weights, each "1" on a fresh load.
        QVERIFY(writeBytes(languageFolder() + "/Metrics.COB", "M001 Lines\r\nM002 Nesting\r\n"));
        QVERIFY(writeBytes(languageFolder() + "/Specs.COB", "Spec A\r\n"));
        QVERIFY(writeBytes(languageFolder() + "/Functab.COB", "READ\r\nWRITE\r\n"));
        // Matches the LastOutputDir seeded below, so a new job's output folder exists.
        QDir().mkpath(path("out"));

        // The program path lies in "bin", next to the settings file written above.
        settings = std::make_unique<TShellSettings>(&reporter, path("bin/") + program, row);
        settings->SetToolRoot(toolRoot());
        settings->SetLanguageButtons({{QStringLiteral("RadioButtonCob")}, {QStringLiteral("RadioButtonOne")},
                                      {QStringLiteral("RadioButtonNoVersion")}});
        // The text must be loaded before it is applied; ApplySettings works on the lines just
        // read.
        settings->LoadSettingsText();
        settings->ApplySettings(true);
        // The job needs the settings and the language needs both, so they are built in this order;
        // SetLanguage then gives the job its link back to the language.
        job = std::make_unique<TShellJob>(*settings, &reporter);
        language = std::make_unique<TShellLanguage>(*settings, *job, &reporter);
        job->SetLanguage(language.get());
        job->SetHost(&host);
        // The job's caption starts with this prefix; e.g. "Mireth main shell" + " - " + "Cobol 85"
        // is what selectLanguageWithVersions expects.
        job->SetCaption(row.AppCaption + QStringLiteral(" - "));
        language->OnButtonFailed = [this](const QString &name) { failedButtons << name; };
        // Cleared after the objects are built. LastPosition names a "jobs" folder that does not
        // exist yet; newJobFolders shows that the folder is made when a new job starts.
        g_store.clear();
        g_store["LastOutputDir"] = path("out");
        g_store["LastPosition"] = path("jobs");
    }

    // A language selected and named, ready to be saved.
    void namedJob(const QString &button = QStringLiteral("RadioButtonCob"))
    {
        // Selecting the language starts a fresh job; the names are set after that so they stay,
        // and the records are cleared so messages from the load do not count in the test.
        language->SelectLanguage(button);
        job->SetProductName("ACME");
        job->SetSystemName("billing");
        job->SetVersion("1.0");
        reporter.clearRecords();
    }
};

// Returns true only for EAbort. Any other exception passes through and fails the test. A normal
// return gives false.
bool threw(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EAbort &) {
        return true;
    }
    return false;
}

} // namespace

// Each slot named "_data" supplies the rows for the slot of the same name without the suffix.
class TestShellJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // Language selection
    void selectLanguageWithVersions();
    void selectionFailures_data();
    void selectionFailures();
    void cancelledSaveQuestionKeepsButton();
    void pickerDefaults();
    void newJobFolders();
    void newJobFoldersFromStoredPaths();
    void definitionsReloadedOnlyWhenNewer();
    void limitRowsAndNumbers_data();
    void limitRowsAndNumbers();
    void limitsFileMissing();
    void definitionFileWithoutEntries_data();
    void definitionFileWithoutEntries();
    void outputDirectoryCheck();
    void languageFileFilter();

    // Job
    void names_data();
    void names();
    void derivedJobName();
    void saveAndLoadRoundTrip();
    void modifiedQuestion_data();
    void modifiedQuestion();
    void saveDialog();
    void loadFailure();
    void damagedJobFile_data();
    void damagedJobFile();
    void droppedFiles();
    void batchOnOpen_data();
    void batchOnOpen();
    void closeWithBatchRunning();
    void actionGate();
    void hostedJob();
};

void TestShellJob::initTestCase()
{
    // Every per-user setting the code reads or writes goes to g_store, so the tests never touch
    // the real user's settings.
    SetSettingsProcedures([](const QString &name) { return g_store.value(name); },
                          [](const QString &name, const QString &text) { g_store[name] = text; });
}

// Empty procedures undo the hook once all tests have run.
void TestShellJob::cleanupTestCase() { SetSettingsProcedures({}, {}); }

// ---- Language selection -------------------------------------------------------------------

void TestShellJob::selectLanguageWithVersions()
{
    TJobFixture f;
    f.make();
    // A definition file named after a version is taken instead of the language's file: Rules.C85
    // replaces Rules.COB, while Metrics has no C85 file and stays on Metrics.COB.
    QVERIFY(writeBytes(f.languageFolder() + "/Rules.C85", "Rule for C85\r\n"));
    QStringList versions;
    // Receives the version list of the button at selection; the two versions come from the Cob
    // button's line.
    f.language->OnVersions = [&](const QStringList &v) { versions = v; };
    f.language->SelectLanguage("RadioButtonCob");
    QCOMPARE(versions, (QStringList{"C85", "C85X"}));
    QVERIFY(f.language->VersionGroupVisible());
    // The first version of the list is chosen when the language is selected.
    QCOMPARE(f.job->LanguageVersion(), QStringLiteral("C85"));
    QCOMPARE(f.job->LanguageCode(), QStringLiteral("COB"));
    QCOMPARE(f.language->Pickers().Rules.Path, f.languageFolder() + "/Rules.C85");
    QCOMPARE(f.language->Pickers().Metrics.Path, f.languageFolder() + "/Metrics.COB");
    QCOMPARE(f.job->Caption(), QStringLiteral("Mireth main shell - Cobol 85"));
    QCOMPARE(f.language->AnalyserCaption(), QStringLiteral("Cobol 85 program"));
    const TDefinitionLists &d = f.job->Definitions();
    QCOMPARE(d.Rules.size(), 1);   // from the version's file
    QCOMPARE(d.Metrics.size(), 2);
    // A freshly read metrics file has every entry ticked and a weight of "1" for each.
    QVERIFY(d.Metrics[0].checked && d.Metrics[1].checked);
    QCOMPARE(d.Weights, (QStringList{"1", "1"}));
    QCOMPARE(d.Functab.size(), 2);
    // A language selection starts a job that has never been saved and is not modified.
    QVERIFY(f.job->NeverSaved());
    QVERIFY(!f.job->Modified());
    // Index 1 of the version list gives C85X.
    f.language->ChooseLanguageVersion(1);
    QCOMPARE(f.job->LanguageVersion(), QStringLiteral("C85X"));
    // Edited settings reach the language at "Apply changes" and, saved, at the next start.
    f.settings->SetValue("COB.Extras", "(DirDepth=3,Rules=N)");
    f.language->ApplySettingsChanges();
    QCOMPARE(f.job->MaxDirDepth(), 3);
    QVERIFY(!f.language->Configuration().RulesPage);
    f.language->SaveSettingsChanges();
    QCOMPARE(ValueOfNameIn(TextFile::readLines(f.path("bin/Mireth.INI")), "COB.Extras"), QStringLiteral("(DirDepth=3,Rules=N)"));

    // Taken before switching, so the test can show that Cobol had rules and that One's empty list
    // is not left over from Cobol.
    const bool cobolRules = !f.job->Definitions().Rules.isEmpty();
    f.language->SelectLanguage("RadioButtonOne");
    QVERIFY(!f.language->VersionGroupVisible());
    QCOMPARE(f.job->LanguageVersion(), QStringLiteral("V1"));
    // Rules of the first language are not left behind: the new language has no rules file.
    QCOMPARE(f.language->Pickers().Rules.Path, f.toolRoot() + "/ONEReDoc/Rules.ONE");
    QVERIFY(cobolRules);
    QVERIFY(f.job->Definitions().Rules.isEmpty());
    QVERIFY(f.job->Definitions().Metrics.isEmpty());
    // With no limits file for One, the limit defaults come from the settings' LimitsDef block.
    QCOMPARE(f.job->Definitions().LimitDefaults, f.settings->LimitDefaults());
}

void TestShellJob::selectionFailures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("emptySettings");
    QTest::addColumn<QString>("message");
    // The NoVersion line ends after its count field, so there is no version field at index 4 to
    // read.
    QTest::newRow("no version name") << "RadioButtonNoVersion" << false << "List index out of bounds (4)";
    // No line in the settings names this button.
    QTest::newRow("no entry") << "RadioButtonAda" << false << "Shell error,missing language definition, inform Velmora";
    // The settings are emptied after make(), so even the Cob button's line is gone; the message is
    // compared verbatim.
    QTest::newRow("empty settings") << "RadioButtonCob" << true << "Szar van a palacsintában";
}

void TestShellJob::selectionFailures()
{
    QFETCH(QString, button);
    QFETCH(bool, emptySettings);
    QFETCH(QString, message);
    TJobFixture f;
    f.make();
    if (emptySettings)
        f.settings->setLines({});
    f.reporter.clearRecords();
    // Every failure aborts, reports the button once through OnButtonFailed, disables that button
    // and leaves the given text as the first error.
    QVERIFY(threw([&] { f.language->SelectLanguage(button); }));
    QCOMPARE(f.failedButtons, QStringList{button});
    QVERIFY(!f.settings->ButtonEnabled(button));
    QCOMPARE(f.reporter.errors().value(0), message);
}

void TestShellJob::cancelledSaveQuestionKeepsButton()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    // A modified job makes a language change ask whether to save first; the queued Cancel answers
    // that question.
    f.job->SetModified(true);
    f.reporter.answerMessage(mbCancel);
    // A cancel aborts the change like a failure, but the button is neither reported nor disabled,
    // and the Cobol job with its names and modified flag is kept.
    QVERIFY(threw([&] { f.language->SelectLanguage("RadioButtonOne"); }));
    QCOMPARE(f.reporter.errors(), QStringList{"Action cancelled"});
    QVERIFY(f.failedButtons.isEmpty());
    QVERIFY(f.settings->ButtonEnabled("RadioButtonOne"));
    QCOMPARE(f.job->LanguageCode(), QStringLiteral("COB"));
    QCOMPARE(f.job->ProductName(), QStringLiteral("ACME"));   // the job is still there
    QVERIFY(f.job->Modified());
}

void TestShellJob::pickerDefaults()
{
    // The user's editor, not on the PATH: the field shows it as named.
    const QByteArray visual = qgetenv("VISUAL");
    // Restores VISUAL, or unsets it if it was not set, when the test leaves this scope, even when
    // a QVERIFY returns early.
    const TScopeGuard restore([&visual] { visual.isNull() ? qunsetenv("VISUAL") : qputenv("VISUAL", visual); });
    // A command with an argument; the editor picker keeps only the first word (checked below).
    qputenv("VISUAL", "quenbar-no-such-editor --wait");
    TJobFixture f;
    // For Two, Procpgm is taken as given. ScanProg=Scan is looked up in TWOReDoc with ".exe"
    // added. The backslash paths of SearchProg and TstDesignProg are resolved under the tool root
    // with '/'. Scan=Y and Transf=Y show the scanner and converter pickers, and Rules=N hides the
    // rules picker.
    f.make("Mireth", {"TWO.Extras=(DirDepth=1,Procpgm=/opt/two/Two.exe,ScanProg=Scan,Scan=Y,Transf=Y,SearchProg=S\\Find.exe,"
                      "TstDesignProg=D\\Design.exe,Rules=N)",
                      "RadioButtonTwo=Two,TWO,TWO,1,T"});
    QDir().mkpath(f.toolRoot() + "/TWOReDoc");
    // Replaces the fixture's three buttons with Cob and the new Two button.
    f.settings->SetLanguageButtons({{"RadioButtonCob"}, {"RadioButtonTwo"}});
    f.language->SelectLanguage("RadioButtonCob");
    TPickers p = f.language->Pickers();
    QCOMPARE(p.Analyser.Path, f.languageFolder() + "/COBReDoc.exe");
    QCOMPARE(p.WordScanner.Path, p.Analyser.Path);   // without "ScanProg" the analyser's
    // The default converter lies under the tool root in CSVTran, not in the language folder.
    QCOMPARE(p.Converter.Path, f.toolRoot() + "/CSVTran/CSVTran.exe");
    QCOMPARE(p.Editor.Path, QStringLiteral("quenbar-no-such-editor"));   // the user's editor
    // The limits path is set even though no Limits.COB exists yet.
    QCOMPARE(p.Limits.Path, f.languageFolder() + "/Limits.COB");
    QVERIFY(!p.Converter.Visible && !p.WordScanner.Visible);
    bool analysis = false, convert = true, scanner = true;
    // LoadDefinitions reports which actions are enabled. Cobol's analyser exists, so analysis is
    // on; converter and scanner are off because their pickers are hidden.
    f.language->OnActionsEnabled = [&](bool a, bool c, bool s) { analysis = a; convert = c; scanner = s; };
    f.language->LoadDefinitions();
    QVERIFY(analysis && !convert && !scanner);

    f.language->SelectLanguage("RadioButtonTwo");
    p = f.language->Pickers();
    QCOMPARE(p.Analyser.Path, QStringLiteral("/opt/two/Two.exe"));
    QCOMPARE(p.WordScanner.Path, f.toolRoot() + "/TWOReDoc/Scan.exe");
    QCOMPARE(p.SearchProgram.Path, f.toolRoot() + "/S/Find.exe");
    QCOMPARE(p.TestDesigner.Path, f.toolRoot() + "/D/Design.exe");
    QVERIFY(p.Converter.Visible && p.WordScanner.Visible && p.SearchProgram.Visible && p.TestDesigner.Visible);
    QVERIFY(!p.Rules.Visible);
    // The handler is still set, so selecting Two reports again, and analysis is off because
    // /opt/two/Two.exe does not exist.
    QVERIFY(!analysis);   // the analyser does not exist
}

void TestShellJob::newJobFolders()
{
    TJobFixture f;
    f.make();
    g_store["LastPositionCOB"] = f.path("cobjobs");   // missing folder: "LastPosition" instead, created
    g_store["LastOutputDirCOB"] = f.path("cobout");   // created when possible
    f.language->SelectLanguage("RadioButtonCob");
    // The stored jobs folder comes from the LastPosition seeded in make() and is created on the
    // spot.
    QCOMPARE(f.job->ProjectFolder(), f.path("jobs"));
    QVERIFY(QFileInfo(f.path("jobs")).isDir());
    QCOMPARE(f.job->OutputDirectory(), f.path("cobout"));
    QVERIFY(QFileInfo(f.path("cobout")).isDir());
    // The work folder is the output folder with "/work" appended.
    QCOMPARE(f.job->WorkFolder(), f.path("cobout") + "/work");
}

// A stored output folder written with "\" is made as the native folder, not as one odd name.
void TestShellJob::newJobFoldersFromStoredPaths()
{
    TJobFixture f;
    f.make();
    // The stored path uses backslashes throughout, e.g. "…\stored\out".
    g_store["LastOutputDirCOB"] = QString(f.path("stored/out")).replace('/', '\\');
    f.language->SelectLanguage("RadioButtonCob");
    QCOMPARE(f.job->OutputDirectory(), f.path("stored/out"));
    QVERIFY(QFileInfo(f.path("stored/out")).isDir());
    // No entry in the temporary folder has a backslash in its name, so the two folders were made
    // as real nested folders.
    QVERIFY(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter("\\").isEmpty());
}

void TestShellJob::definitionsReloadedOnlyWhenNewer()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    // With a limits file, the reload messages are no reason to end the load.
    QVERIFY(writeBytes(f.languageFolder() + "/Limits.COB", "MAXSTMT=Statements,500\r\n"));
    // Weight of metric 1 set to 3 and rule 0 unticked: state that only survives the reload if the
    // job's own lists are kept.
    f.job->SetMetricWeight(1, 3);
    f.job->Definitions().Rules[0].checked = false;
    // The queued file answers the save dialog, which appears because the job has never been saved.
    f.reporter.answerFile(f.path("jobs/Acme.jmrt"));
    f.job->SaveJob(false);
    // Definition files older than the job: the job's lists and weights stay.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *name : {"Rules.COB", "Metrics.COB", "Specs.COB", "Functab.COB"}) {
        QFile file(f.languageFolder() + "/" + name);
        // The file is opened because setFileTime works only on an open file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    f.reporter.clearRecords();
    f.job->OpenJob(f.path("jobs/Acme.jmrt"));
    // Files older than the job leave the saved weights, "1" and "3", and the unticked rule as they
    // were.
    QCOMPARE(f.job->Definitions().Weights, (QStringList{"1", "3"}));
    QVERIFY(!f.job->Definitions().Rules[0].checked);
    QVERIFY(f.reporter.errors().isEmpty());
    // A newer metrics file is read again, all ticked, weights reset, and the picker says so.
    QVERIFY(writeBytes(f.languageFolder() + "/Metrics.COB", "M001 Lines\r\nM002 Nesting\r\nM003 Calls\r\n"));
    QFile file(f.languageFolder() + "/Metrics.COB");
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    file.close();
    f.job->OpenJob(f.path("jobs/Acme.jmrt"));
    // The newer file is read again: three entries, each with weight "1", and the saved "3" is
    // dropped.
    QCOMPARE(f.job->Definitions().Weights, (QStringList{"1", "1", "1"}));
    // The change message comes first and the separator line follows it; both are compared
    // verbatim.
    QCOMPARE(f.reporter.errors(),
             (QStringList{"Metrics.COB - has been changed sience the project was changed, all entries are selected ",
                          "<<<<<<<<<<<<<<>>>>>>>>>>>>>>>"}));
}

void TestShellJob::limitRowsAndNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");   // formatted or the message
    // Numbers are right-aligned to six characters: "500" becomes "   500".
    QTest::newRow("plain") << "500" << true << "   500";
    // Blanks around the digits are trimmed before aligning, so " 42 " gives "    42".
    QTest::newRow("blanks") << " 42 " << true << "    42";
    QTest::newRow("six digits") << "123456" << true << "123456";
    // More than six digits are rejected with their own message.
    QTest::newRow("seven digits") << "1234567" << false << "Max six digits are allowed!";
    QTest::newRow("letters") << "12a" << false << "Only numeric constants are allowed!";
    // An empty entry counts as non-numeric.
    QTest::newRow("empty") << "" << false << "Only numeric constants are allowed!";
}

void TestShellJob::limitRowsAndNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QString formatted, error;
    QCOMPARE(TShellLanguage::FormatLimitNumber(typed, formatted, error), ok);
    QCOMPARE(ok ? formatted : error, result);

    // Empty lines, the ";" comment, "EMPTY=" and "NONUM=Nothing," (no number) give no row. " K = D
    // , 7 " is trimmed to key K with number "     7", so two rows remain.
    const QList<TLimitRow> rows = TShellLanguage::LimitRows(
        {"MAXSTMT=Maximal statements per module,500", "", "; MAXX=comment,1", "EMPTY=", "NONUM=Nothing,", " K = D , 7 "});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].Description, QStringLiteral("Maximal statements per module"));
    QCOMPARE(rows[0].Number, QStringLiteral("   500"));
    QCOMPARE(rows[0].Key, QStringLiteral("MAXSTMT"));
    QCOMPARE(rows[1].Key, QStringLiteral("K"));
    QCOMPARE(rows[1].Number, QStringLiteral("     7"));
}

void TestShellJob::limitsFileMissing()
{
    TJobFixture f;
    f.make();
    f.language->SelectLanguage("RadioButtonCob");
    // The settings' defaults fill the grid; the missing file is a warning.
    QCOMPARE(f.job->Definitions().Limits.size(), 1);
    QCOMPARE(f.job->Definitions().Limits[0].Key, QStringLiteral("MAXSTMT"));
    QCOMPARE(f.reporter.warnings(), QStringList{"No LIMITS.TXT exists, internal defaults are used"});
    // With other errors pending it is an error that ends the load.
    f.reporter.AddError("earlier", true);
    QVERIFY(threw([&] { f.language->LoadDefinitions(); }));
    QCOMPARE(f.reporter.errors().last(), QStringLiteral("No LIMITS.TXT exists, internal defaults are used"));
    // With a limits file the pending errors get the separator instead; the file fills the defaults.
    QVERIFY(writeBytes(f.languageFolder() + "/Limits.COB", "MAXCALL=Calls,9\r\n"));
    // Both lists are emptied so the rows seen afterwards can only come from the new Limits.COB.
    f.job->Definitions().Limits.clear();
    f.job->Definitions().LimitDefaults.clear();
    f.language->LoadDefinitions();
    // When the file exists, the load appends the separator line after the pending errors instead
    // of the missing-file message.
    QCOMPARE(f.reporter.errors().last(), QStringLiteral("<<<<<<<<<<<<<<>>>>>>>>>>>>>>>"));
    QCOMPARE(f.job->Definitions().Limits.value(0).Key, QStringLiteral("MAXCALL"));
}

void TestShellJob::definitionFileWithoutEntries_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // The fixed seed gives the same 4096 bytes on every run, so a failing row can be repeated.
    QByteArray noise(4096, 0);
    QRandomGenerator random(6);
    for (char &c : noise)
        c = char(random.bounded(256));
    for (const char *file : {"Rules.COB", "Metrics.COB", "Specs.COB", "Functab.COB"}) {
        QTest::addRow("%s empty", file) << file << QByteArray();
        QTest::addRow("%s garbage", file) << file << noise;
        // Only one-character lines and an empty line, none of which gives an entry.
        QTest::addRow("%s single characters", file) << file << QByteArray("x\r\n\r\ny\r\n");
    }
}

// A definition file that yields no entry would leave the analyser nothing
// to apply without anybody noticing: it is an error naming the file.
void TestShellJob::definitionFileWithoutEntries()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    TJobFixture f;
    f.make();
    // The error names the file by this full path.
    const QString path = f.languageFolder() + '/' + file;
    QVERIFY(writeBytes(path, content));
    // A limits file is present, so the missing-limits message does not mix with the error under
    // test.
    QVERIFY(writeBytes(f.languageFolder() + "/Limits.COB", "MAXSTMT=Statements,500\r\n"));
    f.reporter.clearRecords();
    f.language->SelectLanguage("RadioButtonCob");
    // On failure, the message lists every recorded error.
    QVERIFY2(f.reporter.errors().contains(QStringLiteral("The definition file %1 holds no entries").arg(path)),
             qPrintable(f.reporter.errors().join('\n')));
    // The other files still give their entries.
    const TDefinitionLists &d = f.job->Definitions();
    // Only the list of the emptied file is empty; the other files are still read.
    QCOMPARE(d.Metrics.isEmpty(), file == "Metrics.COB");
    QCOMPARE(d.Functab.isEmpty(), file == "Functab.COB");
}

void TestShellJob::outputDirectoryCheck()
{
    TJobFixture f;
    f.make();
    int checks = 0;
    // Counts the calls the language makes to check the output folder.
    f.language->CheckOutputDirectory = [&] { ++checks; };
    f.language->SelectLanguage("RadioButtonCob");
    // Selection with the existing "out" folder makes no check.
    QCOMPARE(checks, 0);
    // A folder that does not exist: the next load calls the check once and warns, and, unlike a
    // new job's stored folders, it is not created.
    f.job->SetOutputDirectory(f.path("gone"));
    f.language->LoadDefinitions();
    QCOMPARE(checks, 1);
    QVERIFY(f.reporter.warnings().contains("The project's output directory - " + f.path("gone")
                                           + " - doesn't exist\r\nplease define an output directory"));
    QVERIFY(!QFileInfo::exists(f.path("gone")));
}

void TestShellJob::languageFileFilter()
{
    TJobFixture f;
    // WAA lists sub-processors that name COB, WAA itself and an unknown code.
    f.make("Mireth", {"WAA.SubProcessors=(Cobol=COB,Self=WAA,Other=ZZZ)"});
    QCOMPARE(f.language->LanguageFileFilter("COB", ""), QStringLiteral("COBOL programs|*.cbl"));
    // The version's filter is appended to the language's with '|'.
    QCOMPARE(f.language->LanguageFileFilter("COB", "C85"), QStringLiteral("COBOL programs|*.cbl|Copybooks|*.cpy"));
    f.reporter.clearRecords();
    // An unknown code gets the all-files filter and an Information question naming the missing
    // definition.
    QCOMPARE(f.language->LanguageFileFilter("ZZZ", ""), QStringLiteral("All files (Possible definition error)|*.*"));
    QCOMPARE(f.reporter.lastQuestion().text, QStringLiteral("Shell program error, missing filter definition, inform Velmora"));
    QCOMPARE(f.reporter.lastQuestion().type, TMsgDlgType::Information);
    // The sub-processors in order; one naming the list itself adds nothing.
    QCOMPARE(f.language->LanguageFileFilter("WAA", ""),
             QStringLiteral("COBOL programs|*.cbl|All files (Possible definition error)|*.*"));
    // Without settings, the sub-processor key is missing: the filter is empty and a warning names
    // the key.
    f.settings->setLines({});
    QCOMPARE(f.language->LanguageFileFilter("WAA", ""), QString());
    QCOMPARE(f.reporter.warnings().last(), QStringLiteral("Installation error #1, WAA.SubProcessors is missing from ini file"));
}

// ---- Job ------------------------------------------------------------------------------------

void TestShellJob::names_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");   // null: rejected
    QTest::newRow("product") << "product" << "BETA" << "BETA";
    // A name may not start with a digit.
    QTest::newRow("product digit first") << "product" << "1ABC" << QString();
    // Nine letters are too many for a product name.
    QTest::newRow("product too long") << "product" << "ABCDEFGHI" << QString();
    // "*" is accepted and stored as an empty name.
    QTest::newRow("product star") << "product" << "*" << "";
    QTest::newRow("system") << "system" << "my_sys" << "my_sys";
    QTest::newRow("system digit first") << "system" << "9x" << QString();
    QTest::newRow("version") << "version" << "2.10" << "2.10";
    // A version takes only digits and dots, so the letter is rejected.
    QTest::newRow("version letter") << "version" << "1.0a" << QString();
    QTest::newRow("version star") << "version" << "*" << "";
}

void TestShellJob::names()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    TJobFixture f;
    f.make();
    f.namedJob();
    QString focused;
    // Receives the name of the edit field that should get the focus after a rejected name.
    f.job->OnNameError = [&](const QString &edit) { focused = edit; };
    const QMap<QString, QString> messages{{"product", "Product name missing or incorrect"},
                                          {"system", "System name missing or incorrect"},
                                          {"version", "Version missing or incorrect (0..9 and . are accepted)"}};
    const auto set = [&] {
        if (field == "product")
            f.job->SetProductName(text);
        else if (field == "system")
            f.job->SetSystemName(text);
        else
            f.job->SetVersion(text);
    };
    const auto value = [&] {
        return field == "product" ? f.job->ProductName() : field == "system" ? f.job->SystemName() : f.job->Version();
    };
    // Taken before any change, so a rejected set can be shown to leave the value as it was.
    const QString before = value();
    // A job name and cleared flags, so the effect of the set on the name and on both flags can be
    // seen; SetModifiedDirectly clears the flag without the save question that SetModified(false)
    // asks.
    f.job->SetJobName("Named");
    f.job->SetNeverSaved(false);
    f.job->SetModifiedDirectly(false);
    if (stored.isNull()) {
        // A rejected name aborts with exactly its message, moves the focus, keeps the old value
        // and leaves the job unmodified.
        QVERIFY(threw(set));
        QCOMPARE(f.reporter.errors(), QStringList{messages[field]});
        QVERIFY(!focused.isEmpty());
        QCOMPARE(value(), before);
        QVERIFY(!f.job->Modified());
    } else {
        set();
        QCOMPARE(value(), stored);
        QVERIFY(f.job->Modified());
        // A changed product or system name means a new job file; a version does not.
        QCOMPARE(f.job->JobName().isEmpty(), field != "version");
        QCOMPARE(f.job->NeverSaved(), field != "version");
    }
}

void TestShellJob::derivedJobName()
{
    TJobFixture f;
    f.make();
    f.language->SelectLanguage("RadioButtonCob");
    f.job->SetProductName("ACME");
    f.job->SetSystemName("my_sys");
    f.job->SetVersion("1.0");
    f.job->SetLanguageVersion("r1.2");
    // Each part is capitalized: "ACME" gives "Acme", "my_sys" gives "My_Sys" with the letter after
    // "_" raised, and "r1.2" gives "R1.2". The system version "1.0" is not part of the name.
    QCOMPARE(f.job->DerivedJobName(), QStringLiteral("AcmeMy_SysR1.2"));
    // The caption adds the job name in brackets after the language caption.
    QCOMPARE(f.job->Caption(), QStringLiteral("Mireth main shell - Cobol 85 [AcmeMy_SysR1.2]"));
    // An empty product cannot make a name.
    f.job->SetJobName("*");
    f.job->SetProductName("*");
    QVERIFY(threw([&] { f.job->DerivedJobName(); }));
    QCOMPARE(f.reporter.errors().last(), QStringLiteral("Product name missing or incorrect"));
    // Names without an output directory are not enough for file commands.
    f.job->SetProductName("ACME");
    // With valid names but an empty output directory, the validation for file commands aborts.
    f.job->SetOutputDirectory("");
    QVERIFY(threw([&] { f.job->ValidateJobNames(); }));
    QCOMPARE(f.reporter.errors().last(), QStringLiteral("You have to set the output directory(s) first!"));
}

void TestShellJob::saveAndLoadRoundTrip()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    f.job->SetLanguageVersion(QString());   // an empty sub-version writes no line
    f.job->SetInterfaceType("CICS");
    f.job->SetCommonRoot("/src/System");
    f.job->SetListWidth(640);
    f.job->SetSourceLines(1234);
    // Metric 0 gets weight 2 and metric 1 is unticked; after the load the weights read "2" and
    // "0".
    f.job->SetMetricWeight(0, 2);
    f.job->MetricTicked(1, false);
    // The grid holds the six-wide form; the file gets the trimmed "77", as checked below.
    f.job->Definitions().Limits[0].Number = "    77";
    bool windowWrote = false;
    // Called while the job is saved, so the window can add its own section to the job file.
    f.job->WriteWindowState = [&](TStreamToIniCore &ini) {
        windowWrote = true;
        ini.add("[Form - frmOstrinMain]");
        ini.add("frmOstrinMain.CheckBoxAudit=N");
    };
    const QString file = f.path("jobs/AcmeBilling.jmrt");
    // Answers the "Save job as..." dialog, whose suggested file name is the derived job name with
    // ".jmrt".
    f.reporter.answerFile(file);
    f.job->SaveJob(false);
    QVERIFY(windowWrote);
    QCOMPARE(f.reporter.lastQuestion().kind, TTestReporter::TQuestion::SaveFile);
    QCOMPARE(f.reporter.lastQuestion().text, QStringLiteral("Save job as..."));
    QCOMPARE(f.reporter.lastQuestion().fileName, QStringLiteral("AcmeBilling.jmrt"));
    // The job name and the project folder are taken from the chosen file.
    QCOMPARE(f.job->JobName(), QStringLiteral("AcmeBilling"));
    QCOMPARE(f.job->ProjectFolder(), f.path("jobs"));
    QVERIFY(!f.job->Modified() && !f.job->NeverSaved());
    // The stored output folder for COB is the parent of "out", i.e. the temporary folder itself.
    QCOMPARE(g_store.value("LastOutputDirCOB"), f.dir.path());   // the output directory's parent

    const QStringList lines = TextFile::readLines(file);
    // The file starts with the format line, then the button section, then the properties; the
    // language code and tool root are written as ";" lines.
    QCOMPARE(lines.first(), QStringLiteral("StreamToIni.FileFormat=1"));
    QCOMPARE(lines.mid(1, 2), (QStringList{"[RadioButtons]", "ActiveRadioButton=RadioButtonCob"}));
    QCOMPARE(lines.mid(3, 6), (QStringList{"[Properties]", "ProjectName=AcmeBilling", "ProjectProductName=ACME",
                                           "ProjectSystemName=billing", "ProjectSystemVersion=1.0", "BatchRunning=N"}));
    QCOMPARE(lines.value(9), QStringLiteral(";ProjectVersion=COB"));
    QVERIFY(lines.value(10).startsWith(";ToolRootDir="));   // no "ProjectSubVersion" line
    QVERIFY(!lines.join('\n').contains("ProjectSubVersion"));
    // No module count is written while no batch is running; batchOnOpen shows it with a batch.
    QVERIFY(!lines.join('\n').contains("NumberOfModules"));
    QVERIFY(lines.contains("MAXSTMT=Maximal statements per module,77"));
    // The last line is the end marker whose absence damagedJobFile checks.
    QCOMPARE(lines.last(), QStringLiteral("[Konyec szkazki]"));
    // Lines end with CR LF.
    QVERIFY(fileBytes(file).contains("\r\n"));

    // A new job, then the file again.
    f.job->NewJob();
    QVERIFY(f.job->ProductName().isEmpty());
    QVERIFY(f.job->Definitions().Limits.size() == 1 && f.job->Definitions().Limits[0].Number == "   500");
    bool windowRead = false;
    // Handed the read file, so the window can restore the values it wrote.
    f.job->RestoreWindowState = [&](const TStreamToIniCore &ini) {
        windowRead = ini.ReadValue("frmOstrinMain.CheckBoxAudit") == "N";
    };
    f.reporter.clearRecords();
    f.job->OpenJob(file);
    QVERIFY(windowRead);
    QVERIFY(f.reporter.errors().isEmpty());
    QCOMPARE(f.job->ProductName(), QStringLiteral("ACME"));
    QCOMPARE(f.job->SystemName(), QStringLiteral("billing"));
    QCOMPARE(f.job->Version(), QStringLiteral("1.0"));
    QCOMPARE(f.job->LanguageVersion(), QString());
    QCOMPARE(f.job->InterfaceType(), QStringLiteral("CICS"));
    QCOMPARE(f.job->CommonRoot(), QStringLiteral("/src/System"));
    QCOMPARE(f.job->ListWidth(), 640);
    QCOMPARE(f.job->SourceLines(), 1234);
    // The depth comes from COB.Extras, not from the job file.
    QCOMPARE(f.job->MaxDirDepth(), 2);
    // The output folder comes back as the one the job was saved with.
    QCOMPARE(f.job->OutputDirectory(), f.path("out"));
    QCOMPARE(f.job->Definitions().Weights, (QStringList{"2", "0"}));
    QVERIFY(f.job->Definitions().Metrics[0].checked && !f.job->Definitions().Metrics[1].checked);
    QCOMPARE(f.job->Definitions().Limits.value(0).Number, QStringLiteral("    77"));
    QCOMPARE(f.job->Caption(), QStringLiteral("Mireth main shell - Cobol 85 [AcmeBilling]"));
    // Load mode is only on while a file is read; it is off again after a good load.
    QVERIFY(!f.job->Modified() && !f.job->NeverSaved() && !f.job->LoadMode());
    // The save time is the job file's modification time.
    QCOMPARE(f.job->SaveTime(), QFileInfo(file).lastModified());

    // "&Save " now writes to the same file without asking.
    const int asked = int(f.reporter.asked().size());
    f.job->SetModified(true);
    f.job->SaveJob(false);
    QCOMPARE(int(f.reporter.asked().size()), asked);
}

void TestShellJob::modifiedQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("yes") << int(mbYes) << true << false;
    QTest::newRow("no") << int(mbNo) << false << false;
    QTest::newRow("cancel") << int(mbCancel) << false << true;
}

void TestShellJob::modifiedQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, aborted);
    TJobFixture f;
    f.make();
    f.namedJob();
    f.reporter.answerFile(f.path("jobs/Q.jmrt"));
    // Saves once, so the later answers can be checked against a file that exists.
    f.job->SaveJob(true);
    f.job->SetInterfaceType("changed");
    f.job->SetModified(true);
    f.reporter.clearRecords();
    f.reporter.answerMessage(answer);
    // Clearing the modified flag of a modified job asks the save question. Yes saves, No drops the
    // change, and Cancel aborts and keeps the job modified.
    QCOMPARE(threw([&] { f.job->SetModified(false); }), aborted);
    const TTestReporter::TQuestion q = f.reporter.askedMessages().value(0);
    QCOMPARE(q.text, QStringLiteral("The current project has been modified \r\nDo you want to save the changes?'"));
    QCOMPARE(q.buttons, int(mbYesNoCancel));
    QCOMPARE(q.type, TMsgDlgType::Warning);
    // Only the Yes row writes the changed interface type to the file.
    QCOMPARE(TextFile::readText(f.path("jobs/Q.jmrt")).contains("ProjectInterFaceType=changed"), saved);
    QCOMPARE(f.job->Modified(), aborted);
    if (aborted)
        QCOMPARE(f.reporter.errors(), QStringList{"Action cancelled"});
    // Not modified: nothing is asked.
    f.job->SetModifiedDirectly(false);
    const int asked = f.reporter.messageCount();
    f.job->SetModified(false);
    QCOMPARE(f.reporter.messageCount(), asked);
}

void TestShellJob::saveDialog()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    f.reporter.answerFile(f.path("jobs/Typed"));   // typed without extension: used as typed
    f.job->SaveJob(false);
    // A name typed without an extension is written exactly as typed, and the job name is that
    // name.
    QVERIFY(QFileInfo(f.path("jobs/Typed")).isFile());
    QCOMPARE(f.job->JobName(), QStringLiteral("Typed"));
    QCOMPARE(f.reporter.lastQuestion().filter, QStringLiteral("Job definitions files (*.jmrt)"));
    // "&Save " of a job whose file was deleted meanwhile asks again; cancelled, nothing is written.
    QVERIFY(QFile::remove(f.path("jobs/Typed.jmrt")) || !QFileInfo::exists(f.path("jobs/Typed.jmrt")));
    f.job->SetModified(true);
    f.reporter.clearRecords();
    // This time the dialog gets no file, so the save aborts with "Save cancelled" and the job
    // stays modified.
    QVERIFY(threw([&] { f.job->SaveJob(false); }));
    QCOMPARE(f.reporter.lastQuestion().kind, TTestReporter::TQuestion::SaveFile);
    QCOMPARE(f.reporter.errors(), QStringList{"Save cancelled"});
    QVERIFY(f.job->Modified());
}

void TestShellJob::loadFailure()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    const QString file = f.path("jobs/Bad.jmrt");
    f.reporter.answerFile(file);
    f.job->SaveJob(false);
    QStringList lines = TextFile::readLines(file);
    // Points the saved job at a button that does not exist in the settings.
    lines.replaceInStrings("ActiveRadioButton=RadioButtonCob", "ActiveRadioButton=RadioButtonAda");
    TextFile::writeLines(file, lines);
    f.reporter.clearRecords();
    int namesShown = 0;
    f.job->OnShowNamesPage = [&] { ++namesShown; };
    int checked = 0;
    f.job->CountArrivedResults = [&] { ++checked; };
    // The load aborts with the older-version message, leaves load mode, shows the names page at
    // least once and does not count arrived results.
    QVERIFY(threw([&] { f.job->OpenJob(file); }));
    QVERIFY(f.reporter.errors().contains(
        " Error while loading project definition, it was possibly generated with an older version of the tool"));
    QVERIFY(!f.job->LoadMode());
    QVERIFY(namesShown >= 1);
    QCOMPARE(checked, 0);
}

void TestShellJob::damagedJobFile_data()
{
    QTest::addColumn<int>("keptLines");   // of the saved file; -1 keeps half of its bytes
    QTest::newRow("empty") << 0;
    QTest::newRow("format line only") << 1;
    // The first eight lines, which stop inside the properties section.
    QTest::newRow("cut after a line") << 8;
    QTest::newRow("cut in half") << -1;
}

// A job file that lost its end is not read as a smaller job: the load says
// the file is damaged, takes nothing of it and ends the command.
void TestShellJob::damagedJobFile()
{
    QFETCH(int, keptLines);
    TJobFixture f;
    f.make();
    f.namedJob();
    const QString file = f.path("jobs/Cut.jmrt");
    f.reporter.answerFile(file);
    f.job->SaveJob(false);
    const QByteArray whole = fileBytes(file);
    // The default cut keeps half of the bytes and may end in the middle of a line.
    QByteArray cut = whole.left(whole.size() / 2);
    if (keptLines >= 0) {
        const QList<QByteArray> lines = whole.split('\n');
        // Splitting on '\n' leaves each '\r' in place, so the kept lines stay in the file's CR LF
        // form.
        cut = keptLines == 0 ? QByteArray() : lines.mid(0, keptLines).join('\n') + '\n';
    }
    // Every row must really shorten the file; otherwise the end marker would still be there.
    QVERIFY(cut.size() < whole.size());
    QVERIFY(writeBytes(file, cut));
    // Empties the job, so an empty product name afterwards shows that nothing was taken from the
    // damaged file.
    f.job->NewJobReset();
    f.reporter.clearRecords();
    QVERIFY(threw([&] { f.job->OpenJob(file); }));
    // The damage message comes first, and the older-version message does not follow it.
    QCOMPARE(f.reporter.errors().value(0),
             QStringLiteral("The job file %1 is damaged: its end marker \"[Konyec szkazki]\" is missing").arg(file));
    QVERIFY(!f.reporter.errors().contains(
        " Error while loading project definition, it was possibly generated with an older version of the tool"));
    QCOMPARE(f.job->ProductName(), QString());
    QVERIFY(!f.job->LoadMode());
}

void TestShellJob::droppedFiles()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    const QString file = f.path("jobs/Drop.jmrt");
    f.reporter.answerFile(file);
    f.job->SaveJob(false);
    QVERIFY(QFile::copy(file, f.path("jobs/Other.JMRT")));
    // The extension is compared case by case, so ".JMRT" is refused.
    QVERIFY(!f.job->DropJobFiles({f.path("jobs/Other.JMRT")}));   // other letter case
    // A drop of more than one file is refused, even the same file twice.
    QVERIFY(!f.job->DropJobFiles({file, file}));
    QVERIFY(QDir().mkpath(f.path("jobs/Folder.jmrt")));
    // A folder with a job file's name is refused.
    QVERIFY(!f.job->DropJobFiles({f.path("jobs/Folder.jmrt")}));
    f.job->NewJob();
    // A single job file with the right extension is loaded, and the job then counts as saved.
    QVERIFY(f.job->DropJobFiles({file}));
    QCOMPARE(f.job->ProductName(), QStringLiteral("ACME"));
    QVERIFY(!f.job->NeverSaved());
}

void TestShellJob::batchOnOpen_data()
{
    QTest::addColumn<int>("renamed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("running");   // as the file says afterwards
    QTest::addColumn<bool>("closed");
    // All five modules arrived: an Information message, and the file no longer says the batch is
    // running.
    QTest::newRow("finished") << 5 << int(mbOK) << false << false;
    // Outputs missing and OK answered: the file still says the batch is running and the shell
    // stays open.
    QTest::newRow("missing, restart") << 3 << int(mbOK) << true << false;
    // Outputs missing and Cancel answered: the shell is closed.
    QTest::newRow("missing, still running") << 3 << int(mbCancel) << true << true;
}

void TestShellJob::batchOnOpen()
{
    QFETCH(int, renamed);
    QFETCH(int, answer);
    QFETCH(bool, running);
    QFETCH(bool, closed);
    TJobFixture f;
    f.make();
    f.namedJob();
    f.job->SetBatchRunning(true);
    // The module counts are written only with a running batch; the first count is checked in the
    // file below.
    f.job->Modules = 5;
    f.job->RenamedModules = 3;
    const QString file = f.path("jobs/Batch.jmrt");
    f.reporter.answerFile(file);
    f.job->SaveJob(false);
    QVERIFY(TextFile::readLines(file).contains("NumberOfModules=5"));
    bool shellClosed = false;
    f.job->CloseShell = [&] { shellClosed = true; };
    // Runs while the job is opened and sets how many results arrived.
    f.job->CountArrivedResults = [&] { f.job->RenamedModules = renamed; };
    f.job->NewJob();
    f.reporter.clearRecords();
    f.reporter.answerMessage(answer);
    f.job->OpenJob(file);
    QCOMPARE(shellClosed, closed);
    // In memory the batch is never left running after the open, whatever the answer.
    QVERIFY(!f.job->BatchRunning());
    QCOMPARE(TextFile::readLines(file).contains("BatchRunning=Y"), running);
    const TTestReporter::TQuestion q = f.reporter.askedMessages().value(0);
    if (renamed == 5) {
        QCOMPARE(q.type, TMsgDlgType::Information);
        QVERIFY(q.text.startsWith("Your batch process seems to have finished in the mean time."));
    } else {
        QCOMPARE(q.buttons, int(mbOKCancel));
        QVERIFY(q.text.startsWith("Some awaited outputs are still misssing from your previous processing."));
        // The missing-output case either marks the job modified or closes the shell.
        QVERIFY(f.job->Modified() || closed);
    }
}

void TestShellJob::closeWithBatchRunning()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    f.job->SetBatchRunning(true);
    bool waited = false;
    // Called when closing has to wait for the background watcher.
    f.job->WaitForWatcher = [&] { waited = true; };
    // No keeps the batch and the shell, and no semaphore file is written.
    f.reporter.answerMessage(mbNo);
    QVERIFY(!f.job->CloseRequest());
    QVERIFY(!QFileInfo::exists(f.path("out/Semaphore.xml")));
    // Yes writes Semaphore.xml into the output folder, waits for the watcher and aborts with the
    // cancel message; the close is still refused.
    f.reporter.answerMessage(mbYes);
    QVERIFY(!f.job->CloseRequest());
    QVERIFY(QFileInfo::exists(f.path("out/Semaphore.xml")));
    QVERIFY(waited);
    QCOMPARE(f.reporter.errors(), QStringList{"Background process cancelled!"});

    // A stoppable operation: asked, the stop requested, the shell stays.
    f.job->SetBatchRunning(false);
    bool stop = false;
    // A stoppable operation: Yes requests the stop with a Confirmation question, and the shell
    // stays.
    f.job->StoppableOperationRunning = [] { return true; };
    f.job->RequestStop = [&] { stop = true; };
    f.reporter.answerMessage(mbYes);
    QVERIFY(!f.job->CloseRequest());
    QVERIFY(stop);
    QCOMPARE(f.reporter.lastQuestion().type, TMsgDlgType::Confirmation);
    // Nothing running: a modified job is settled first; Cancel keeps the shell.
    f.job->StoppableOperationRunning = nullptr;
    f.job->SetModified(true);
    f.reporter.answerMessage(mbCancel);
    QVERIFY(!f.job->CloseRequest());
    f.reporter.answerMessage(mbNo);
    QVERIFY(f.job->CloseRequest());
}

void TestShellJob::actionGate()
{
    TJobFixture f;
    f.make();
    f.namedJob();
    f.job->SetBatchRunning(true);
    // While a batch runs, viewing is allowed.
    f.job->ActionGate("Viewer", "Open deficiency reports");   // viewing runs
    // Collecting files is refused while the batch runs, with the message listing what is allowed.
    QVERIFY(threw([&] { f.job->ActionGate("FileCollect", "Add &files to the job"); }));
    QCOMPARE(f.reporter.errors(), QStringList{"Only viewing,Save,Cancel & Exit are allowed when processing"});
    // Saving is allowed during a batch.
    f.job->ActionGate("File", "&Save ");
    f.job->SetBatchRunning(false);
    f.job->SetProductName("*");
    // Starting an analysis needs valid names, so the empty product aborts it.
    QVERIFY(threw([&] { f.job->ActionGate("Generate", "Start Analysis"); }));
    QCOMPARE(f.reporter.errors().last(), QStringLiteral("Product name missing or incorrect"));
    // Help needs no names.
    f.job->ActionGate("Help", "Contents");   // no names needed
}

void TestShellJob::hostedJob()
{
    TJobFixture f;
    // The hosted kind: the job takes its names from the host rather than from its own job files.
    f.make("Quenbar");
    QVERIFY(f.job->Hosted());
    f.host.ProductName = "ACME";
    f.host.SystemName = "billing";
    f.host.Version = "1.0";
    // Given with a trailing slash; the job keeps the folder without it.
    f.host.OutputDirectory = f.path("out/");
    f.host.ProjectDirectory = f.path("out/");
    f.host.ActiveLanguage = "RadioButtonCob";
    // Copies the host's names, folders and active button into the job.
    f.job->ApplyHost();
    f.language->SelectLanguage(f.job->ActiveButton());
    // The host's names survive the new job of the language.
    QCOMPARE(f.job->ProductName(), QStringLiteral("ACME"));
    QCOMPARE(f.job->OutputDirectory(), f.path("out"));
    // The name ends in the language version C85 chosen by the selection.
    QCOMPARE(f.job->DerivedJobName(), QStringLiteral("AcmeBillingC85"));
    // Hosted: a modified job is saved without the save-changes question (the
    // save dialog comes only because the job has no file yet).
    f.job->SetModified(true);
    f.reporter.answerFile(f.path("out/AcmeBillingC85.jmrt"));
    // Clearing the flag saves at once: no message, only the file dialog, and the host gets the
    // sub-version and the saved file's path.
    f.job->SetModified(false);
    QVERIFY(QFileInfo(f.path("out/AcmeBillingC85.jmrt")).isFile());
    QCOMPARE(f.reporter.messageCount(), 0);
    QCOMPARE(f.reporter.lastQuestion().fileName, QStringLiteral("AcmeBillingC85.jmrt"));
    QCOMPARE(f.host.ProjectSubVersion, QStringLiteral("C85"));
    QCOMPARE(f.host.SavedJobFile, f.path("out/AcmeBillingC85.jmrt"));
    QVERIFY(!f.job->DropJobFiles({f.path("out/AcmeBillingC85.jmrt")}));   // hosted kinds take no job files

    // Selecting the language again finds the host's job file and loads it.
    f.job->SetInterfaceType("kept");
    // Saves to the existing file without a dialog, so the selection below finds it.
    f.job->SaveJob(false);
    // Selecting the same language again loads the saved file, so the interface type is back and
    // the job is unmodified.
    f.language->SelectLanguage("RadioButtonCob");
    QCOMPARE(f.job->InterfaceType(), QStringLiteral("kept"));
    QVERIFY(!f.job->Modified());
    // Closing saves the hosted job.
    f.job->SetInterfaceType("at close");
    // Closing a hosted job saves it and lets the shell close.
    QVERIFY(f.job->CloseRequest());
    QVERIFY(TextFile::readText(f.path("out/AcmeBillingC85.jmrt")).contains("ProjectInterFaceType=at close"));
    // Without a job name a modified hosted job is still saved: a cancelled save keeps the shell open.
    f.job->SetJobName("*");
    f.job->SetModified(true);
    f.reporter.clearRecords();
    QVERIFY(!f.job->CloseRequest());
    QCOMPARE(f.reporter.errors(), QStringList{"Save cancelled"});
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestShellJob)
#include "tst_shelljob.moc"
