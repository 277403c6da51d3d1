/*
 * Qt Test cases covering several parts of the shell: how it picks an application kind from the
 * program name and host tag, how it parses its switches, how it finds the tool root and first job,
 * and how each kind is presented. They also cover how one language's settings become a
 * TLanguageConfiguration. Table-driven checks pair a _data slot with its test, and settings cases
 * build text through TShellFixture, call LoadSettingsText, then ReadLanguageConfiguration with a
 * language prefix and kind number. TFakeActions stands in for a window's actions, so
 * TCaptionMemory can apply and undo caption overrides against plain maps.
 */
#include "LanguageConfiguration.h"
#include "ShellFixture.h"

#include "Errors.h"
#include "SharedRoutinesCommon.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

using namespace Ostrin;

namespace {

// The window's actions as a map: name -> caption, visibility.
class TFakeActions : public IActionCaptions
{
public:
    // Keyed by action name, and the only map HasAction consults, so SetCaption on an unknown name
    // makes that action exist.
    QMap<QString, QString> captions;
    // Visible uses QMap::value, so a name never added or set reads as hidden (false).
    QMap<QString, bool> visible;

    // Writes both maps at once so an added action always has a caption and a visibility; shown
    // defaults to true.
    void add(const QString &name, const QString &caption, bool shown = true)
    {
        captions[name] = caption;
        visible[name] = shown;
    }
    bool HasAction(const QString &name) const override { return captions.contains(name); }
    QString Caption(const QString &name) const override { return captions.value(name); }
    void SetCaption(const QString &name, const QString &caption) override { captions[name] = caption; }
    bool Visible(const QString &name) const override { return visible.value(name); }
    void SetVisible(const QString &name, bool shown) override { visible[name] = shown; }
};

} // namespace

// QtTest runs the private slots in declaration order, feeding each slot the rows of its same-named
// _data slot.
class TestShellKinds : public QObject
{
    Q_OBJECT
private slots:
    void selectKind_data();
    void selectKind();
    void kindGroups();
    void commandLine_data();
    void commandLine();
    void toolRoot();
    void initialJob();
    void presentation();
    void helpGuidesShipped();

    void extras_data();
    void extras();
    void extrasErrors_data();
    void extrasErrors();
    void dictionaryFiles();
    void testToolsAndKindActions();
    void searchKeys();
    void controlWordTypes_data();
    void controlWordTypes();
    void captionOverrides();
};

// A program named after the host (any case, with folder and extension stripped) is resolved
// through the host tag: tag 3 gives Quenbar_Mireth, kind 4, and tag 7 matches nothing. A program
// named after a row's AppName picks that row whatever the tag, as Pelmar with tag 3 still gives
// kind 8.
void TestShellKinds::selectKind_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("hostTag");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<int>("kind");
    QTest::newRow("hosted by the workbench") << "/opt/q/Quenbar" << 3 << "Quenbar_Mireth" << 4;
    QTest::newRow("host name any case") << "QUENBAR.exe" << 3 << "Quenbar_Mireth" << 4;
    QTest::newRow("host with unknown tag") << "quenbar" << 7 << "" << 0;
    QTest::newRow("wexom tag 1") << "Wexom" << 1 << "Wexom_Brisel" << 6;
    QTest::newRow("wexom tag 2") << "wexom" << 2 << "Wexom_Tarvell" << 1;
    QTest::newRow("zemrik tag 4") << "Zemrik" << 4 << "Zemrik_Tarvell" << 2;
    QTest::newRow("row 1 has kind 2") << "zemrik_tarvell" << 0 << "Zemrik_Tarvell" << 2;
    QTest::newRow("own name, tag ignored") << "C:\\Tools\\Pelmar.exe" << 3 << "Pelmar" << 8;
    QTest::newRow("unknown") << "other" << 3 << "" << 0;
}

void TestShellKinds::selectKind()
{
    QFETCH(QString, program);
    QFETCH(int, hostTag);
    QFETCH(QString, appName);
    QFETCH(int, kind);
    const TAnalTypeConstants row = SelectApplicationKind(program, hostTag);
    QCOMPARE(row.AppName, appName);
    QCOMPARE(int(row.KindNumber), kind);
    // When nothing matches, the returned row is empty throughout, not a fallback to some real
    // kind.
    if (appName.isEmpty())
        QVERIFY(row.JobExtension.isEmpty() && row.ToolsFolder.isEmpty());
}

void TestShellKinds::kindGroups()
{
    // Nine kind rows, each with the folder "Tools"; hosted kinds are gathered in table order,
    // which is why the list reads 2, 1, 4, 6 rather than sorted.
    QCOMPARE(KindTable().size(), 9);
    QList<int> hosted;
    for (const TAnalTypeConstants &r : KindTable()) {
        QCOMPARE(r.ToolsFolder, QStringLiteral("Tools"));
        if (IsHostedKind(r.KindNumber))
            hosted << r.KindNumber;
    }
    QCOMPARE(hosted, (QList<int>{2, 1, 4, 6}));   // in row order
    const TAnalTypeConstants q = SelectApplicationKind("Quenbar", 3);
    QCOMPARE(q.JobExtension, QStringLiteral(".jmrt"));
    QCOMPARE(q.JobHeader, QStringLiteral("KT Mireth Job Definition"));
    QCOMPARE(q.IniFileName, QStringLiteral("Quenbar_Mireth.INI"));
    // Each predicate is checked on the kind number it belongs to; 0, 3 and 5 are the table's kinds
    // outside the hosted group.
    QVERIFY(IsAuditKind(2) && IsReDocKind(4) && IsTestSpecKind(6) && IsTestDocKind(7) && IsScanKind(8));
    QVERIFY(!IsHostedKind(0) && !IsHostedKind(3) && !IsHostedKind(5));
}

// Switch names and values are matched without regard to case, and a value may follow as the next
// argument ("-ar ANAL") or after '=' ("-AutoRun=scan"). An unrecognised value such as "Run" leaves
// AutoRun at None.
void TestShellKinds::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("autoRun");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("proj");
    QTest::newRow("none") << QStringList{} << int(TAutoRun::None) << "" << "";
    QTest::newRow("anal") << QStringList{"-ar", "ANAL"} << int(TAutoRun::Analysis) << "" << "";
    QTest::newRow("scan long") << QStringList{"-AutoRun=scan"} << int(TAutoRun::PreScanner) << "" << "";
    QTest::newRow("other value") << QStringList{"-ar", "Run"} << int(TAutoRun::None) << "" << "";
    QTest::newRow("root and job") << QStringList{"-r=/t", "-P", "/j/a.jmrt"} << int(TAutoRun::None) << "/t"
                                  << "/j/a.jmrt";
}

void TestShellKinds::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, autoRun);
    QFETCH(QString, root);
    QFETCH(QString, proj);
    const TShellCommandLine c = TShellCommandLine::Parse(args);
    QCOMPARE(int(c.AutoRun), autoRun);
    QCOMPARE(c.Root, root);
    // HasRoot is set exactly when a root was given, so an empty Root with HasRoot false means no
    // switch.
    QCOMPARE(c.HasRoot, !root.isEmpty());
    QCOMPARE(c.Proj, proj);
    // Both switches are parsed together; the pair must set ShowAdvanced and Register in the same
    // result.
    QVERIFY(TShellCommandLine::Parse({"-ShA", "-Shell"}).ShowAdvanced);
    QVERIFY(TShellCommandLine::Parse({"-ShA", "-Shell"}).Register);
    // With true as the third argument the command carries -sha; program and root are quoted, and
    // "%1" is left as the placeholder for the job path.
    QCOMPARE(JobOpenCommand("/p/Quenbar", "/t", true), QStringLiteral("\"/p/Quenbar\" -sha -root \"/t\" -proj \"%1\""));
    // What the registered command passes reads back as the same root and job.
    const TShellCommandLine back = TShellCommandLine::Parse({"-sha", "-root", "/t", "-proj", "/j/a.jmrt"});
    QVERIFY(back.ShowAdvanced && back.HasRoot && back.HasProj);
    QCOMPARE(back.Proj, QStringLiteral("/j/a.jmrt"));
}

// The Brisel kind appends Test/Brisel below the -Root folder, so that folder is created first;
// Pelmar takes the root itself, with a trailing slash dropped.
void TestShellKinds::toolRoot()
{
    QTemporaryDir dir;
    const QString tools = dir.path() + "/X/TOOLS";
    QVERIFY(QDir().mkpath(tools + "/Test/Brisel"));
    const TAnalTypeConstants brisel = SelectApplicationKind("Brisel", 0);
    QCOMPARE(ToolRoot(brisel, "/prog", TShellCommandLine::Parse({"-Root", tools})), tools + "/Test/Brisel");
    const TAnalTypeConstants pelmar = SelectApplicationKind("Pelmar", 0);
    QCOMPARE(ToolRoot(pelmar, "/prog", TShellCommandLine::Parse({"-Root", tools + "/"})), tools);
    QCOMPARE(ToolRoot(pelmar, tools, TShellCommandLine{}), tools);   // the program folder without "-Root"
}

void TestShellKinds::initialJob()
{
    QTemporaryDir dir;
    const QString job = dir.path() + "/AcmeBilling.jmrt";
    // The kind 4 job must exist on disk, since the lookup at the second kind 4 call returns empty
    // for a missing file.
    QVERIFY(writeBytes(job, "StreamToIni.FileFormat=1\r\n"));
    QVERIFY(writeBytes(dir.path() + "/Other.jtst", ""));
    TShellHost host;
    // "AcmeBilling.jQuenbar" becomes "AcmeBilling.jmrt" in the same folder.
    host.HostJobPath = dir.path() + "/AcmeBilling.jQuenbar";   // kind 4: the extension is replaced
    QCOMPARE(InitialJobPath(4, ".jmrt", host, {}), job);
    host.HostJobPath = dir.path() + "/Missing.jQuenbar";
    QCOMPARE(InitialJobPath(4, ".jmrt", host, {}), QString());
    // The workbench hands over its job name and the version as chosen; the
    // shell saved the version with capitalised words, a dotted version whole.
    const QString saved = dir.path() + "/AcmeBillingIbm Enterprise.jmrt";
    QVERIFY(writeBytes(saved, "StreamToIni.FileFormat=1\r\n"));
    // The host name has no extension; "IBM Enterprise" must still find the file saved as "Ibm
    // Enterprise".
    host.HostJobPath = dir.path() + "/AcmeBillingIBM Enterprise";
    QCOMPARE(InitialJobPath(4, ".jmrt", host, {}), saved);
    const QString dotted = dir.path() + "/AcmeStock1.4.jmrt";
    QVERIFY(writeBytes(dotted, "StreamToIni.FileFormat=1\r\n"));
    // "1.4" is not taken as an extension, so ".jmrt" is appended to give "AcmeStock1.4.jmrt".
    host.HostJobPath = dir.path() + "/AcmeStock1.4";
    QCOMPARE(InitialJobPath(4, ".jmrt", host, {}), dotted);
    // Kinds 1, 2: the path itself, with the job extension in any case.
    host.HostJobPath = dir.path() + "/Other.JTST";
    QVERIFY(writeBytes(host.HostJobPath, ""));
    QCOMPARE(InitialJobPath(2, ".jtst", host, {}), host.HostJobPath);
    // Kind 6 reads its own field, HostJobPath6, not HostJobPath.
    host.HostJobPath6 = dir.path() + "/Other.jtst";
    QCOMPARE(InitialJobPath(6, ".jtst", host, {}), host.HostJobPath6);
    // Otherwise "-Proj" when it names an existing job file.
    QCOMPARE(InitialJobPath(3, ".jmrt", {}, TShellCommandLine::Parse({"-Proj", job})), job);
    QCOMPARE(InitialJobPath(3, ".jmrt", {}, TShellCommandLine::Parse({"-Proj", dir.path() + "/Other.jtst"})),
             QString());
}

// Kind 7 opens on the test documentation page with 13 extra buttons, 5 of them placed beside Add
// files. Kind 0 puts its last button on a row below. Kind 4 has a help file but no contexts, and
// kind 8 opens on the document types page.
void TestShellKinds::presentation()
{
    const TKindPresentation seven = KindPresentation(7);
    QCOMPARE(seven.Page, TLanguagePage::TestDocumentation);
    QCOMPARE(seven.PageCaption, QStringLiteral("Language or utility function selection"));
    QCOMPARE(seven.ExtraButtons.size(), 13);
    QCOMPARE(seven.ExtraButtons.first().Action, QStringLiteral("Start pre-scanner"));
    int besideAddFiles = 0;
    for (const TExtraButton &b : seven.ExtraButtons)
        besideAddFiles += b.From == TExtraButton::AddFiles;
    QCOMPARE(besideAddFiles, 5);
    const TKindPresentation audit = KindPresentation(0);
    QVERIFY(audit.ExtraButtons.last().RowBelow);
    QCOMPARE(audit.ExtraButtons.last().Action, QStringLiteral("Calculate compound metrics"));
    QCOMPARE(KindPresentation(4).HelpFile, QStringLiteral("HELP_MIRETH.HLP"));
    QVERIFY(KindPresentation(4).HelpContexts.isEmpty());
    // Kind 6 is kind 5 without the window context and with its test case group hidden.
    QCOMPARE(KindPresentation(6).HelpContexts.size() + 1, KindPresentation(5).HelpContexts.size());
    QVERIFY(KindPresentation(6).TestCaseGroupHidden && !KindPresentation(5).TestCaseGroupHidden);
    QCOMPARE(KindPresentation(8).Page, TLanguagePage::DocumentTypes);
}

// Every kind's help name, and the workbench's, has its guide beside the
// program, with the pages and pictures it links to.
void TestShellKinds::helpGuidesShipped()
{
    // Starts from the workbench's own help name, adds each of kinds 0 to 8, then drops repeats
    // before counting.
    QStringList names{QStringLiteral("Quenbar.HLP")};
    for (int kind = 0; kind <= 8; ++kind)
        names << KindPresentation(kind).HelpFile;
    names.removeDuplicates();
    // Each tool family has a guide of its own.
    QCOMPARE(names.size(), 6);
    const QString bin = QStringLiteral(QUENBAR_BIN_DIR);
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    for (const QString &name : names) {
        const QString guide = HelpGuidePath(bin, name);
        QFile page(guide);
        // Each failure message carries the guide path, so a missing file names which guide lacks
        // it.
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(guide));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY2(html.contains(QStringLiteral("<h1>")), qPrintable(guide));
        for (auto m = link.globalMatch(html); m.hasNext();) {
            // Link targets are resolved against the guide's own folder, not the working directory.
            const QString target = QFileInfo(guide).absolutePath() + QLatin1Char('/') + m.next().captured(1);
            QVERIFY2(QFileInfo(target).isFile(), qPrintable(guide + QStringLiteral(" links to ") + target));
        }
    }
}

// ---- Language configuration -----------------------------------------------------------

void TestShellKinds::extras_data()
{
    QTest::addColumn<QString>("extras");   // the ".Extras" value
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("expected");
    // An empty Extras value leaves every item at its default, and the test below expects DirDepth
    // 2 then.
    QTest::newRow("defaults: rules") << "" << "rules" << true;
    QTest::newRow("no analpar hides rules") << "(DirDepth=1,Analpar=N)" << "rules" << false;
    // The max-values page stays visible while rules are on, even with MaxValues=N, and goes only
    // when both are N.
    QTest::newRow("max values with rules") << "(DirDepth=1,MaxValues=N)" << "maxValues" << true;
    QTest::newRow("max values without both") << "(DirDepth=1,MaxValues=N,Rules=N)" << "maxValues" << false;
    QTest::newRow("scan hides functab") << "(DirDepth=1,Scan=Y)" << "functab" << false;
    QTest::newRow("scan shows word lists") << "(DirDepth=1,Scan=Y)" << "wordList" << true;
    // Extras=N switches the whole extras group off, overriding Calc=Y; "i" counts as true, and an
    // empty item keeps its default.
    QTest::newRow("extras group off") << "(DirDepth=1,Extras=N,Calc=Y)" << "calc" << false;
    QTest::newRow("calc on") << "(DirDepth=1,Calc=i)" << "calc" << true;
    QTest::newRow("empty item takes default") << "(DirDepth=1,Audit=)" << "audit" << true;
    // Every row reads as kind 4, where the test specification template has no effect.
    QTest::newRow("test document template needs kind 5 or 6") << "(DirDepth=1,TstSpecTemplate=T\\x.rtf)" << "spec"
                                                          << false;
    QTest::newRow("search program") << "(DirDepth=1,SearchProg=S\\s)" << "search" << true;
    QTest::newRow("depth 3 components") << "(DirDepth=3)" << "component" << true;
    QTest::newRow("depth 1 no components") << "(DirDepth=1)" << "component" << false;
    QTest::newRow("depth 99") << "(DirDepth=99)" << "byDirectory" << true;
}

void TestShellKinds::extras()
{
    QFETCH(QString, extras);
    QFETCH(QString, what);
    QFETCH(bool, expected);
    TShellFixture f;
    TShellSettings &s = f.make({"JAV1.Extras=" + extras});
    s.LoadSettingsText();
    TLanguageConfiguration c;
    ReadLanguageConfiguration(s, &f.reporter, "JAV1", 4, c);
    // Maps each row's name to one field, so a single row checks one flag; the contains check
    // catches a misspelt name.
    const QMap<QString, bool> got{{"rules", c.RulesPage},        {"maxValues", c.MaxValuesPage},
                                  {"functab", c.FunctabPage},    {"wordList", c.WordListCategory},
                                  {"calc", c.Calc},              {"audit", c.AuditOn},
                                  {"spec", c.TestSpecification}, {"search", c.Search},
                                  {"component", c.ComponentLevel()}, {"byDirectory", c.NameByDirectoryDepth()}};
    QVERIFY(got.contains(what));
    QCOMPARE(got.value(what), expected);
    if (extras.isEmpty())
        QCOMPARE(c.DirDepth, 2);
}

void TestShellKinds::extrasErrors_data()
{
    QTest::addColumn<QString>("extras");
    QTest::addColumn<QString>("message");
    // -1 means DirDepth was never written; 3 shows the depth was stored before the bad boolean
    // threw.
    QTest::addColumn<int>("dirDepth");   // what was read before the error
    QTest::newRow("no depth") << "(Rules=N)" << "'' is not a valid integer value" << -1;
    QTest::newRow("depth not a number") << "(DirDepth=two)" << "'two' is not a valid integer value" << -1;
    QTest::newRow("bad boolean") << "(DirDepth=3,Rules=maybe)" << "maybe is not valid boolean value (Y,J,I,N,True,False)"
                                 << 3;
}

void TestShellKinds::extrasErrors()
{
    QFETCH(QString, extras);
    QFETCH(QString, message);
    QFETCH(int, dirDepth);
    TShellFixture f;
    TShellSettings &s = f.make({"JAV1.Extras=" + extras});
    s.LoadSettingsText();
    TLanguageConfiguration c;
    // Sentinel that tells an untouched DirDepth apart from one written before the exception.
    c.DirDepth = -1;
    try {
        ReadLanguageConfiguration(s, &f.reporter, "JAV1", 4, c);
        QFAIL("no error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(c.DirDepth, dirDepth);
}

// With only "words.tdfc" present the read aborts, reports the path without extension and leaves
// DictionaryMode off. Once "words.tdfall" also exists, the same setting turns on DictionaryMode
// and TextTags.
void TestShellKinds::dictionaryFiles()
{
    TShellFixture f;
    TShellSettings &s = f.make({"REQ.Extras=(DirDepth=1,DictionaryFiles=Dict\\words)"});
    s.LoadSettingsText();
    QVERIFY(writeBytes(f.toolRoot() + "/Dict/words.tdfc", "x"));
    TLanguageConfiguration c;
    QVERIFY_THROWS_EXCEPTION(EAbort, ReadLanguageConfiguration(s, &f.reporter, "REQ", 4, c));
    QCOMPARE(f.reporter.errors(),
             QStringList{"DictionaryFilesName " + f.toolRoot() + "/Dict/words is invalid or file doesn't exist"});
    QVERIFY(!c.DictionaryMode);
    QVERIFY(writeBytes(f.toolRoot() + "/Dict/words.tdfall", "x"));
    ReadLanguageConfiguration(s, &f.reporter, "REQ", 4, c);
    QVERIFY(c.DictionaryMode);
    QVERIFY(c.TextTags);
}

// One configuration object is reused for every read, so each read must overwrite earlier flags;
// PelmarCategory, set by the kind 8 read, must be false again for kind 0.
void TestShellKinds::testToolsAndKindActions()
{
    TShellFixture f;
    TShellSettings &s = f.make({"TDOC.Extras=(DirDepth=1,CavothPost=Y)", "TSP.Extras=(Procpgm=TSP\\Profile.exe)",
                                "TST.Extras=(Procpgm=TST\\Missing.exe)"});
    s.LoadSettingsText();
    // Procpgm names "Profile.exe" but only "Profile" exists, and that is enough for
    // ProduceTestProfile; TST's missing program leaves ProduceTestTrace off.
    QVERIFY(writeBytes(f.toolRoot() + "/TSP/Profile", "#!/bin/sh\n"));   // found without ".exe"
    TLanguageConfiguration c;
    ReadLanguageConfiguration(s, &f.reporter, "TDOC", 7, c);
    QVERIFY(c.ProduceTestProfile);
    QVERIFY(!c.ProduceTestTrace);
    QVERIFY(!c.FileListAcceptsDrops && !c.SelectionToggles && !c.CommonRootRow);
    ReadLanguageConfiguration(s, &f.reporter, "TDOC", 5, c);   // post-processing only takes the drops in kind 7
    QVERIFY(c.FileListAcceptsDrops);

    ReadLanguageConfiguration(s, &f.reporter, "TIME", 8, c);
    QVERIFY(c.PelmarCategory && c.XmlEditor);
    QCOMPARE(c.StatisticMode, TStatisticMode::TimeSheets);
    QVERIFY(c.DefectStatisticReport && !c.SpecRanking);
    QVERIFY(c.WordListCategory);
    // The lowercase "defi" language still turns on spec ranking, which "TIME" does not.
    ReadLanguageConfiguration(s, &f.reporter, "defi", 8, c);
    QVERIFY(c.DefectStatisticReport && c.SpecRanking);
    ReadLanguageConfiguration(s, &f.reporter, "X", 0, c);
    QVERIFY(c.RankModules && c.CompoundMetrics && c.OpenDeficiencyReports && c.NameByDirectoryAction);
    QVERIFY(!c.PelmarCategory && !c.OpenSpecificationListings);
    // Kind 1 keeps deficiency reports but drops module ranking and the name-by-directory action
    // that kind 0 has.
    ReadLanguageConfiguration(s, &f.reporter, "X", 1, c);
    QVERIFY(c.OpenDeficiencyReports && c.ShowMetrics && !c.RankModules && !c.NameByDirectoryAction);
}

void TestShellKinds::searchKeys()
{
    TShellFixture f;
    // Loads the shipped example INI and appends a language whose only search item is a bare
    // SearchProg.
    TShellSettings &s = f.make(TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/Quenbar_Mireth.INI"))
                               << "NOSK.Extras=(DirDepth=1,SearchProg=S)");
    s.LoadSettingsText();
    TLanguageConfiguration c;
    ReadLanguageConfiguration(s, &f.reporter, "JAV1", 4, c);
    // Types and keys come as parallel lists in the same order, Program to PROG and so on.
    QCOMPARE(c.SearchTypes, (QStringList{"Program", "Class", "Method"}));
    QCOMPARE(c.SearchKeys, (QStringList{"PROG", "CLAS", "METH"}));
    QCOMPARE(c.DirDepth, 3);
    QVERIFY(!c.RulesPage && !c.MetricsPage);
    ReadLanguageConfiguration(s, &f.reporter, "NOSK", 4, c);
    QCOMPARE(c.SearchTypes, QStringList{"Program"});
    // Without a search program no search types are offered at all.
    ReadLanguageConfiguration(s, &f.reporter, "COB85", 4, c);   // no search program: no types
    QVERIFY(c.SearchTypes.isEmpty());
}

void TestShellKinds::controlWordTypes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << QStringList{} << "INPT,OUTP,MASK,REPO,CASE,SKIP,LINK,FUNC,PROC,????";
    QTest::newRow("common") << QStringList{"WordScan.ObjectTypes=(A,B)"} << "A,B,????";
    QTest::newRow("language wins") << QStringList{"WordScan.ObjectTypes=(A,B)", "L.WordScan.ObjectTypes=(C)"}
                                   << "C,????";
    QTest::newRow("???? in the middle") << QStringList{"WordScan.ObjectTypes=(A,????,B)"} << "A,????,B";
    QTest::newRow("???? at the end") << QStringList{"WordScan.ObjectTypes=(A,???\?)"} << "A,????";
    // Only a trailing comma is added before the test: a leading "????" is not found.
    QTest::newRow("???? first") << QStringList{"WordScan.ObjectTypes=(????,A)"} << "????,A,????";
}

void TestShellKinds::controlWordTypes()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    TShellFixture f;
    TShellSettings &s = f.make(lines);
    s.LoadSettingsText();
    TLanguageConfiguration c;
    // All rows read language "L" as kind 4, so the "L." prefixed key is the language's own.
    ReadLanguageConfiguration(s, &f.reporter, "L", 4, c);
    QCOMPARE(c.ControlWordTypes.join(','), expected);
}

void TestShellKinds::captionOverrides()
{
    // Four items give two overrides: a quoted caption and '*' for hide, while "ActNone=" with no
    // value and "Junk" with no '=' are both dropped.
    const QList<TCaptionOverride> parsed =
        ParseCaptionOverrides(QStringLiteral("(ActSearch=\"Find it\",ActRankModules=*,ActNone=,Junk)"));
    QCOMPARE(parsed.size(), 2);
    QCOMPARE(parsed[0].Caption, QStringLiteral("Find it"));
    QVERIFY(parsed[1].Hide);

    TFakeActions actions;
    actions.add("ActSearch", "Search");
    // Rank modules starts hidden, so restoring it must give hidden, not shown.
    actions.add("ActRankModules", "Rank modules", false);
    actions.add("ActViewDefis", "Open deficiency reports");
    TCaptionMemory memory;
    // Apply remembers each touched action's caption and visibility before changing it.
    memory.Apply(parsed, actions);
    QCOMPARE(actions.captions["ActSearch"], QStringLiteral("Find it"));
    QVERIFY(!actions.visible["ActRankModules"]);
    // The next language has no override of them: each gets back what it had.
    actions.visible["ActRankModules"] = true;   // shown meanwhile; the remembered state wins
    // The next Apply first restores what the previous one changed, then applies both items for
    // ActViewDefis, hiding it and setting its caption.
    memory.Apply(ParseCaptionOverrides("(ActViewDefis=*,ActViewDefis=Defects)"), actions);
    QCOMPARE(actions.captions["ActSearch"], QStringLiteral("Search"));
    QVERIFY(!actions.visible["ActRankModules"]);
    QVERIFY(!actions.visible["ActViewDefis"]);
    QCOMPARE(actions.captions["ActViewDefis"], QStringLiteral("Defects"));
    // Undo puts back the state remembered before the last Apply: visible, with its first caption.
    memory.Undo(actions);
    QVERIFY(actions.visible["ActViewDefis"]);
    QCOMPARE(actions.captions["ActViewDefis"], QStringLiteral("Open deficiency reports"));
}

// Runs under QCoreApplication without a GUI; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestShellKinds)
#include "tst_shellkinds.moc"
