/*
 * Checks the staging that copies ticked sources into numbered folders and files below the output
 * directory and writes the name map, extension map, parameter file and batch file, and the
 * renaming that moves the analyser's results back to the sources' own names and clears the staging
 * away. A TStagingFixture supplies the job, source list, staging and renaming objects;
 * f.staging->PrepareJob stages, then f.renaming->PostRunProcessing renames results and
 * DeleteTemporaryFiles cleans up, in that order. Results are faked by writing files under staged
 * names between the two steps. Further tests cover the output-directory check, line-end
 * conversion, PDF conversion, sub-processor batches, name maps pointing elsewhere, and links that
 * lead out of the output directory, which staging, renaming and cleanup each refuse to follow.
 */
#include "StagingFixture.h"
#include "LanguageSelection.h"
#include "ShellAnalysis.h"
#include "TestPdf.h"

#include "SharedRoutinesCommon.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Keeps, in map order, the map lines that begin with prefix, so a test can compare one kind of
// entry alone.
QStringList mapLines(const QStringList &map, const QString &prefix)
{
    QStringList out;
    for (const QString &line : map)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

} // namespace

class TestStaging : public QObject
{
    Q_OBJECT
private slots:
    void nameMapOfTheExample();
    void stagedCopiesAndLineEnds();
    void longExtensionsAndUntickedFiles();
    void shallowDepthsLeaveGeneratedFoldersOut_data();
    void shallowDepthsLeaveGeneratedFoldersOut();
    void outputDirectoryCheck_data();
    void outputDirectoryCheck();
    void unusedOutputDirectoryIsConfirmed();
    void parameterFileForOneModule();
    void nameByDirectoryWritesModuleFilesAndBatch();
    void emptyParameterBlocksAreLeftOut();
    void subProcessorBatch_data();
    void subProcessorBatch();
    void renameBackAfterAFakeRun();
    void renamingOffKeepsGeneratedNames();
    void renamingNeverLeavesTheResultFolder();
    void renamingReplacesOrKeeps_data();
    void renamingReplacesOrKeeps();
    void vanishingSourceIsUntickedAndTheRestStaged();
    void unwritableTargetEndsTheCopy();
    void documentsAreConvertedThroughPdf2txt();
    void oddNamesSurviveTheRoundTrip();
    void sourcesInsideTheOutputDirectoryAreNeverCleanedAway();
    void flatStagingByFolder();
    void methodFileStagingAndRenaming();
    void linksOutOfTheOutputDirectoryAreNeverFollowed_data();
    void linksOutOfTheOutputDirectoryAreNeverFollowed();
    void commandFileRenamesNothingThroughALinkOut();
};

// Root S with A/M/x.cbl, A/M/y.cbl and B/N/z.cbl, all ticked.
void TestStaging::nameMapOfTheExample()
{
    TStagingFixture f;
    f.make();
    // Below the root S the three files give components A and B and modules A/M and B/N.
    f.addSources({"S/A/M/x.cbl", "S/A/M/y.cbl", "S/B/N/z.cbl"});
    QVERIFY(f.run([&] { f.staging->WriteParameterText(); }));
    const QString in = f.input();
    // The map is sorted by key. COMP and MOD values are relative to the root, FDR values are full
    // staged folders, and each XCPY number is the file's 0-based list position while its staged
    // name, SRC0001 onwards, is 1-based.
    QCOMPARE(f.staging->NameMap(),
             QStringList({"COMP0001=A", "COMP0002=B", "FDR0001=" + in + "/COMP0001/MOD0001",
                          "FDR0002=" + in + "/COMP0002/MOD0002", "MOD0001=A/M", "MOD0002=B/N", "SRC0001=A/M/x.cbl",
                          "SRC0002=A/M/y.cbl", "SRC0003=B/N/z.cbl", "XCPY0000=" + in + "/COMP0001/MOD0001/SRC0001.CBL",
                          "XCPY0001=" + in + "/COMP0001/MOD0001/SRC0002.CBL",
                          "XCPY0002=" + in + "/COMP0002/MOD0002/SRC0003.CBL"}));
    QCOMPARE(f.staging->NumberOfModules(), 2);
    QCOMPARE(f.staging->NumberOfSourceFiles(), 3);
}

void TestStaging::stagedCopiesAndLineEnds()
{
    TStagingFixture f;
    f.make(2, {"FileCopy.SystemIOBuffSize=4"});   // many chunks: a CR LF may fall on a chunk border
    writeBytes(f.src("S/A/M/lf.cbl"), "one\ntwo\nthree\n");
    writeBytes(f.src("S/A/M/crlf.cbl"), "one\r\ntwo\r\n");
    // UTF-16 text built one code unit at a time, low byte first, after the FF FE mark.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : QString::fromUtf8("Árvíz\r\n"))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    writeBytes(f.src("S/B/N/wide.cbl"), utf16);
    f.sources->AddFiles({f.src("S/A/M/lf.cbl"), f.src("S/A/M/crlf.cbl"), f.src("S/B/N/wide.cbl")});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    // crlf.cbl sorts first.
    QCOMPARE(fileBytes(f.input() + "/COMP0001/MOD0001/SRC0001.CBL"), QByteArray("one\r\ntwo\r\n"));
    // LF line ends become CR LF; the CR LF ends of crlf.cbl stay as they are even though the
    // 4-byte chunks split them.
    QCOMPARE(fileBytes(f.input() + "/COMP0001/MOD0001/SRC0002.CBL"), QByteArray("one\r\ntwo\r\nthree\r\n"));
    // The wide file comes out one byte per character, still with CR LF.
    QCOMPARE(fileBytes(f.input() + "/COMP0002/MOD0002/SRC0003.CBL"), QByteArray("\xC1rv\xEDz\r\n"));
    // Six lines in all: three, two and one.
    QCOMPARE(f.staging->SourceLinesInJob(), qint64(6));
    QCOMPARE(f.job->SourceLines(), 6);
    // Sources are read, never changed.
    QCOMPARE(fileBytes(f.src("S/A/M/lf.cbl")), QByteArray("one\ntwo\nthree\n"));
    // Staging also creates every result folder, SYS and work, and writes the parameter file
    // last.xml.
    for (const QString &folder : TShellStaging::ResultFolderNames())
        QVERIFY2(QFileInfo(f.out() + "/" + folder).isDir(), qPrintable(folder));
    QVERIFY(QFileInfo(f.out() + "/SYS").isDir());
    QVERIFY(QFileInfo(f.out() + "/work").isDir());
    QVERIFY(QFileInfo(f.out() + "/last.xml").isFile());

    // "Count source lines" counts without a parameter file's results.
    TStagingFixture g;
    g.make();
    // Counting only: 3 lines plus 1231 newlines give 1234.
    g.addSources({"S/A/M/x.cbl"}, "a\nb\nc\n");
    g.addSources({"S/A/M/y.cbl"}, QByteArray(1231, '\n'));
    // With true PrepareJob counts lines without staging or writing results.
    QVERIFY(g.run([&] { g.staging->PrepareJob(true); }));
    QCOMPARE(g.staging->SourceLinesInJob(), qint64(1234));
    QVERIFY(!QFileInfo(g.out() + "/Metrics").exists());
    QVERIFY(!QFileInfo(g.input()).exists());   // no copies, no staging folders
    // Thousands are grouped whatever the locale's default.
    QCOMPARE(g.staging->SourceLinesText(),
             QString(" Number of source lines(1") + QLocale::system().groupSeparator() + "234)");
}

void TestStaging::longExtensionsAndUntickedFiles()
{
    TStagingFixture f;
    f.make();
    // Test.java sorts first, and the second entry, u.cbl, is unticked next.
    f.addSources({"S/A/M/Test.java", "S/A/M/u.cbl", "S/A/M/x.cbl"});
    f.sources->SetChecked(1, false);
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    // The long extension is shortened to .JAV for the staged copy, and the map keeps both
    // directions so renaming can restore .java.
    QCOMPARE(f.staging->ExtensionMap(), QStringList({".java=.JAV", ".JAV=.java"}));
    // Numbers keep list positions: the unticked u.cbl leaves SRC0002 and XCPY0001 unused rather
    // than shifting x.cbl down.
    QCOMPARE(mapLines(f.staging->NameMap(), "SRC"), QStringList({"SRC0001=A/M/Test.java", "SRC0003=A/M/x.cbl"}));
    QCOMPARE(mapLines(f.staging->NameMap(), "XCPY"),
             QStringList({"XCPY0000=" + f.input() + "/COMP0001/MOD0001/SRC0001.JAV",
                          "XCPY0002=" + f.input() + "/COMP0001/MOD0001/SRC0003.CBL"}));
    QVERIFY(QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0001.JAV").isFile());
    QVERIFY(!QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0002.CBL").exists());
    // Only the two ticked files count as staged.
    QCOMPARE(f.staging->StagedFiles(), 2);
}

void TestStaging::shallowDepthsLeaveGeneratedFoldersOut_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("stagedEntry");
    // Depth 1 keeps only the module level: COMP0001 is empty and the copy lies in MOD0001 directly
    // below the input folder.
    QTest::newRow("module level") << 1 << QStringList({"COMP0001=", "MOD0001=M", "SRC0001=M/x.cbl"})
                                  << "MOD0001/SRC0001.CBL";
    // Depth 0 leaves both names empty and stages straight into the input folder.
    QTest::newRow("source level") << 0 << QStringList({"COMP0001=", "MOD0001=", "SRC0001=x.cbl"}) << "SRC0001.CBL";
}

void TestStaging::shallowDepthsLeaveGeneratedFoldersOut()
{
    QFETCH(int, depth);
    QFETCH(QStringList, lines);
    QFETCH(QString, stagedEntry);
    TStagingFixture f;
    f.make(depth);
    f.addSources({"S/A/M/x.cbl", "S/A/M/y.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    for (const QString &line : lines)
        QVERIFY2(f.staging->NameMap().contains(line), qPrintable(line));
    // XCPY0000 holds the full path of the first staged copy.
    const QString xcpy = ValueOfNameIn(f.staging->NameMap(), "XCPY0000");
    QCOMPARE(xcpy, f.input() + "/" + stagedEntry);
    QVERIFY(QFileInfo(xcpy).isFile());
    // The parameter file names the file where it was staged.
    QVERIFY(f.staging->ParameterText().contains("  <File_0001>" + stagedEntry + "</File_0001>"));
}

void TestStaging::outputDirectoryCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");   // empty: accepted
    QTest::addColumn<QString>("shown");   // relative to the fixture's out
    QTest::newRow("empty") << "" << "This field must not be empty" << "";
    QTest::newRow("relative") << "out/x" << "Invalid output directory (No relative or UNC format path is allowed here)!" << "";
    QTest::newRow("network share") << "//server/share/COB" << "Invalid output directory (No relative or UNC format path is allowed here)!" << "";
    // A .. in the path is refused like relative and UNC paths.
    QTest::newRow("dot-dot") << "@/COB/../../x" << "Invalid output directory (No relative or UNC format path is allowed here)!" << "";
    // A folder that is neither the language folder nor named after the job gets COB appended; the
    // message is reported but the check still succeeds.
    QTest::newRow("forced to the language") << "@" << "Output directory forced to COB subdirectory!" << "/COB";
    // Trailing slashes are dropped and a COB folder given by the user is kept.
    QTest::newRow("language folder kept") << "@/COB//" << "" << "/COB";
    // A folder named after the job, PROD_SYS_C85, is accepted together with what lies below it.
    QTest::newRow("job folder kept") << "@/PROD_SYS_C85/new" << "" << "/PROD_SYS_C85/new";
}

void TestStaging::outputDirectoryCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    TStagingFixture f;
    f.make();
    f.job->SetJobName("PROD_SYS_C85");
    // @ in the typed text becomes the fixture's out folder.
    f.job->SetOutputDirectory(QString(typed).replace("@", f.out()));
    QString result;
    const bool ok = f.run([&] { result = f.staging->CheckOutputDirectory(); });
    // A reported message need not fail the check: the forced row reports one and still succeeds,
    // so success is decided by shown.
    if (error.isEmpty()) {
        QVERIFY(ok);
        QVERIFY(f.reporter.errors().isEmpty());
    } else {
        QCOMPARE(f.reporter.errors().value(0), error);
    }
    if (!shown.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(result, f.out() + shown);
        QCOMPARE(f.job->OutputDirectory(), f.out() + shown);
        // The accepted folder exists once the check has run.
        QVERIFY(QFileInfo(result).isDir());
    } else {
        QVERIFY(!ok);
    }
}

void TestStaging::unusedOutputDirectoryIsConfirmed()
{
    TStagingFixture f;
    f.make();
    f.addSources({"S/A/M/x.cbl"});
    // The question about the unused output folder is answered No.
    f.reporter.answerMessage(mbNo);
    QVERIFY(!f.run([&] { f.staging->PrepareJob(); }));
    QVERIFY(f.reporter.lastQuestion().text.startsWith("Your current output directory \r\n" + f.out() + "\r\nhasn't been used yet"));
    QCOMPARE(f.reporter.errors().last(), QString("Go and select another output directory,and then try again"));
    // The refusal comes before anything is copied.
    QVERIFY(!QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0001.CBL").exists());
    // Once used, nobody is asked again.
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    const int asked = f.reporter.messageCount();
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    QCOMPARE(f.reporter.messageCount(), asked);
}

void TestStaging::parameterFileForOneModule()
{
    TStagingFixture f;
    f.make();
    // A function table is written in the tool folder and its path given to the options.
    writeBytes(f.path("tools/COBReDoc/Functab.COB"), "READ\r\n");
    TRunOptions options = f.staging->Options();
    options.FunctionTableFile = f.path("tools/COBReDoc/Functab.COB");
    options.Comments = false;
    f.staging->SetOptions(options);
    TDefinitionLists &defs = f.job->Definitions();
    // The weights 1, 0, 3 appear joined as Metrics = "103"; the ticks of Specs and Rules give YN
    // and NY.
    defs.Weights = QStringList({"1", "0", "3"});
    defs.Specs = {{"Spec A", true, true}, {"Spec B", false, true}};
    defs.Rules = {{"R1", false, true}, {"R2", true, true}};
    // Blanks around the limit's value and key are trimmed, giving MAXSTMT = "500".
    defs.Limits = {{"Statements", "   500", " MAXSTMT "}};
    f.addSources({"S/A/M/x.cbl", "S/A/M/y.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));

    const QString root = UpperCase(f.job->Row().AppName);
    // Trailing blanks on several lines are part of the expected text and compared exactly.
    const QStringList expected = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>                 ",
        "<!--DOCTYPE OSTRIN SYSTEM \"Ostrin.dtd\"-->               ",
        "<" + root + ">",
        " <Names                                                 ",
        "  Language = \"C85\"",
        "  ProductName = \"PROD\"",
        "  SystemName  = \"SYS\"",
        "  Version = \"1.0\"",
        " />",
        " <Parameters",
        "  Audit = \"Y\"",
        "  Comments = \"N\"",
        "  Exports = \"Y\" ",
        "  Metrics = \"103\" ",
        "  Specs = \"YN\" ",
        "  Rules = \"NY\" ",
        " /> ",
        " <MaxLimits",
        "  MAXSTMT = \"500\" ",
        " /> ",
        " <Directories>",
        "  <Orig_Input_Dir>" + f.src("S") + "</Orig_Input_Dir>",
        "  <Input_Dir>workinp</Input_Dir>",
        "  <Orig_Output_Dir>" + f.out() + "</Orig_Output_Dir>",
        "  <Output_Dir>.</Output_Dir>",
        "  <Work_Dir>./work</Work_Dir>",
        "  <Func_Tab>Functab.COB</Func_Tab>",
        " </Directories>",
        " <Files>",
        "  <Orig_File_0001>A/M/x.cbl</Orig_File_0001>",
        "  <File_0001>COMP0001/MOD0001/SRC0001.CBL</File_0001>",
        "  <Orig_File_0002>A/M/y.cbl</Orig_File_0002>",
        "  <File_0002>COMP0001/MOD0001/SRC0002.CBL</File_0002>",
        " </Files>",
        "</" + root + ">"};
    const QStringList written = TextFile::readLines(f.out() + "/last.xml");
    // Looping to the longer length makes a missing or extra line fail, since value() gives an
    // empty string past the end.
    for (int i = 0; i < std::max(expected.size(), written.size()); ++i)
        QCOMPARE(written.value(i), expected.value(i));
    // Every line ends with CR LF, the last one included.
    QVERIFY(fileBytes(f.out() + "/last.xml").endsWith("</" + root.toLatin1() + ">\r\n"));
    // The function table is copied into the output folder and named in Func_Tab; a single
    // parameter file needs no batch file.
    QVERIFY(QFileInfo(f.out() + "/Functab.COB").isFile());
    QVERIFY(!QFileInfo(f.out() + "/lastbatch.cmd").exists());
}

void TestStaging::nameByDirectoryWritesModuleFilesAndBatch()
{
    TStagingFixture f;
    f.make();
    // Name by directory: one parameter file per module.
    f.job->SetNameByDirectory(true);
    // The analyser records each parameter file it is called with.
    const QString analyser = f.path("tools/COBReDoc/COBReDoc");
    // The shell script appends its first argument and its argument count to calls.log in its
    // working folder.
    writeBytes(analyser, "#!/bin/sh\necho \"$1 $#\" >> calls.log\n");
    // The script must be executable for the batch to start it.
    QFile::setPermissions(analyser, QFile::permissions(analyser) | QFile::ExeOwner);
    f.addSources({"S/A/VERYLONGMODULE/x.cbl", "S/A/VERYLONGMODULE/y.cbl", "S/B/N/z.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));

    const QStringList first = TextFile::readLines(f.out() + "/last0001.xml");
    const QStringList second = TextFile::readLines(f.out() + "/last0002.xml");
    const QString root = UpperCase(f.job->Row().AppName);
    // The module name VERYLONGMODULE is cut to its first eight characters as SystemName.
    QVERIFY(first.contains("  SystemName  = \"VERYLONG\""));
    QVERIFY(second.contains("  SystemName  = \"N\""));
    const auto files = [](const QStringList &lines) {
        return lines.mid(lines.indexOf(" <Files>"));
    };
    QCOMPARE(files(first), QStringList({" <Files>", "  <Orig_File_0001>A/VERYLONGMODULE/x.cbl</Orig_File_0001>",
                                        "  <File_0001>COMP0001/MOD0001/SRC0001.CBL</File_0001>",
                                        "  <Orig_File_0002>A/VERYLONGMODULE/y.cbl</Orig_File_0002>",
                                        "  <File_0002>COMP0001/MOD0001/SRC0002.CBL</File_0002>", " </Files>",
                                        "</" + root + ">"}));
    // File numbers run through the whole job, so the second module's only file stays 0003.
    QCOMPARE(files(second), QStringList({" <Files>", "  <Orig_File_0003>B/N/z.cbl</Orig_File_0003>",
                                         "  <File_0003>COMP0002/MOD0002/SRC0003.CBL</File_0003>", " </Files>",
                                         "</" + root + ">"}));
    // Everything before the files is the common skeleton.
    QCOMPARE(first.mid(0, 4), second.mid(0, 4));
    // The batch starts with ECHO ON and calls the analyser once per module file; each call line
    // ends with a blank before CR LF.
    QCOMPARE(fileBytes(f.out() + "/lastbatch.cmd"),
             ("ECHO ON\r\n" + analyser + " last0001.xml \r\n" + analyser + " last0002.xml \r\n").toUtf8());
    // The batch runs through cmdrun, line by line.
    QProcess sh;
    sh.setWorkingDirectory(f.out());
    sh.start(QStringLiteral(QUENBAR_CMDRUN), {"lastbatch.cmd"});
    QVERIFY(sh.waitForFinished(10000));
    QCOMPARE(sh.exitCode(), 0);
    // Each call got exactly one argument, so the trailing blank adds none.
    QCOMPARE(fileBytes(f.out() + "/calls.log"), QByteArray("last0001.xml 1\nlast0002.xml 1\n"));
}

void TestStaging::emptyParameterBlocksAreLeftOut()
{
    TStagingFixture f;
    f.make();
    TLanguageConfiguration config;
    // With both flags off the Parameters and MaxLimits blocks are left out, while Names stays.
    config.ExtrasGroup = false;
    config.AnalysisParametersPage = false;
    f.staging->SetConfiguration(config);
    f.addSources({"S/A/M/x.cbl"});
    QVERIFY(f.run([&] { f.staging->WriteParameterText(); }));
    const QStringList text = f.staging->ParameterText();
    QVERIFY(!text.contains(" <Parameters"));
    QVERIFY(!text.contains(" <MaxLimits"));
    QVERIFY(text.contains(" <Names                                                 "));

    // A search writes its two values and nothing of the analysis.
    f.staging->SetConfiguration(TLanguageConfiguration());
    TRunOptions options = f.staging->Options();
    options.RunType = 6;
    options.SearchKey = "PROG";
    // 70 characters of search text, of which only the first 60 reach the file.
    options.SearchText = QString(70, 'x');
    f.staging->SetOptions(options);
    // Limits are defined, yet a search must not write them.
    f.job->Definitions().Limits = {{"Statements", "500", "MAXSTMT"}};
    QVERIFY(f.run([&] { f.staging->WriteParameterText(); }));
    const QStringList search = f.staging->ParameterText();
    QVERIFY(search.contains("  SearchType = \"PROG\" "));
    QVERIFY(search.contains("  SearchName = \"" + QString(60, 'x') + "\" "));
    QVERIFY(!search.join("\n").contains("Audit"));
    QVERIFY(!search.contains(" <MaxLimits"));
}

void TestStaging::subProcessorBatch_data()
{
    QTest::addColumn<bool>("byDirectory");
    QTest::addColumn<QStringList>("batch");   // "@" stands for the analyser's folder
    // Without name by directory the audit sub-processor runs first with ;0000 and last with ;9999,
    // and each file runs through its language's sub-processor with its 1-based number.
    QTest::newRow("one parameter file")
        << false
        << QStringList({"ECHO ON", "@/WAAAudit.exe last.xml;0000 ", "@/WAACob.exe last.xml;0001 ", "@/WAAJcl.exe last.xml;0002 ",
                        "@/WAACob.exe last.xml;0003 ", "@/WAAAudit.exe last.xml;9999 "});
    // By directory each module's file is renamed to last.xml for its own run and renamed back
    // after it; module B/N has only z.cbl, file 0003.
    QTest::newRow("by directory")
        << true
        << QStringList({"ECHO ON", "ren last0001.xml last.xml", "@/WAAAudit.exe last.xml;0000 ", "@/WAACob.exe last.xml;0001 ",
                        "@/WAAJcl.exe last.xml;0002 ", "@/WAAAudit.exe last.xml;9999 ", "ren last.xml last0001.xml",
                        "ren last0002.xml last.xml", "@/WAAAudit.exe last.xml;0000 ", "@/WAACob.exe last.xml;0003 ",
                        "@/WAAAudit.exe last.xml;9999 ", "ren last.xml last0002.xml"});
}

void TestStaging::subProcessorBatch()
{
    QFETCH(bool, byDirectory);
    QFETCH(QStringList, batch);
    TStagingFixture f;
    // The settings give language WAA the sub-processors WAACob for COB and WAAJcl for JCL, and
    // each code a filter that picks its files by extension.
    f.make(2, {"WAA.SubProcessors=(WAACob=COB,WAAJcl=JCL)", "COB.Filters=COBOL|*.cbl", "JCL.Filters=Jobs|*.jcl"});
    f.job->SetLanguageCode("WAA");
    f.job->SetNameByDirectory(byDirectory);
    f.sources->SetLanguageFilter("All|*.cbl;*.jcl");
    // The fixture's staging gets its code-to-filter mapping here; the shell's analysis object
    // below sets up its own.
    f.staging->FilterOfCode = [](const QString &code) {
        return code == "COB" ? QString("COBOL|*.cbl") : QString("Jobs|*.jcl");
    };
    f.addSources({"S/A/M/x.cbl", "S/A/M/y.jcl", "S/B/N/z.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    const QString folder = f.path("tools/COBReDoc");
    QStringList expected;
    for (const QString &line : batch)
        expected << QString(line).replace("@", folder);
    QCOMPARE(TextFile::readLines(f.out() + "/lastbatch.cmd"), expected);
    // The shell's analysis takes each sub-processor's files from its language's filter.
    TShellLanguage language(*f.settings, *f.job, &f.reporter);
    TShellAnalysis analysis(*f.job, language, &f.reporter);
    QCOMPARE(analysis.Staging.FilterOfCode("COB"), QString("COBOL|*.cbl"));
    // By directory the modules' files replace the single one.
    QCOMPARE(QFileInfo(f.out() + "/last.xml").exists(), !byDirectory);
    QCOMPARE(QFileInfo(f.out() + "/last0002.xml").exists(), byDirectory);
}

void TestStaging::renameBackAfterAFakeRun()
{
    TStagingFixture f;
    // Both delete switches are on, so the cleanup removes the staging.
    f.make(2, {"Runcontrol.DeleteAfter=Y", "Runcontrol.SystemDeleteAfterControl=Y"});
    f.addSources({"S/A/M/Test.java", "S/A/M/x.cbl", "S/B/N/z.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    QCOMPARE(ValueOfNameIn(f.staging->NameMap(), "SRC0001"), QString("A/M/Test.java"));
    // The analyser's results under the staged names.
    writeBytes(f.out() + "/Metrics/SRC0002.met", "m");
    writeBytes(f.out() + "/Metrics/MOD0001.met", "m");
    writeBytes(f.out() + "/Metrics/COMP0002.met", "c");
    writeBytes(f.out() + "/Metrics/SRC0009.met", "no such source");
    writeBytes(f.out() + "/Exports/SRC0001.JAV", "j");
    writeBytes(f.out() + "/Exports/SRC0003.CBL", "z");
    writeBytes(f.out() + "/Exports/A/M/Test.java", "an earlier result");
    writeBytes(f.out() + "/Specs/notes.txt", "kept");
    // Counters start at zero so the counts checked below belong to this run.
    f.renaming->ResetCounters();
    QVERIFY(f.run([&] { f.renaming->PostRunProcessing(1); }));
    // Each result keeps its own extension and takes the original's path and base: SRC0002.met
    // becomes A/M/x.met, MOD0001.met A/M.met and COMP0002.met B.met.
    QCOMPARE(fileBytes(f.out() + "/Metrics/A/M/x.met"), QByteArray("m"));
    QCOMPARE(fileBytes(f.out() + "/Metrics/A/M.met"), QByteArray("m"));
    QCOMPARE(fileBytes(f.out() + "/Metrics/B.met"), QByteArray("c"));
    QVERIFY(QFileInfo(f.out() + "/Metrics/SRC0009.met").isFile());
    // SRC0001.JAV turns back into Test.java through the extension map, while .CBL, which has no
    // entry, stays upper case in z.CBL.
    QCOMPARE(fileBytes(f.out() + "/Exports/A/M/Test.java"), QByteArray("j"));
    QCOMPARE(fileBytes(f.out() + "/Exports/B/N/z.CBL"), QByteArray("z"));
    QCOMPARE(f.job->RenamedModules, 1);
    QCOMPARE(f.job->RenamedSourceFiles, 2);

    QVERIFY(f.run([&] {
        f.renaming->DeleteTemporaryFiles();
        f.renaming->RemoveEmptyResultFolders();
    }));
    // The cleanup removes the staging folder, last.xml, work, SYS and the empty Comments folder;
    // Specs, which holds a file, and Metrics stay.
    QVERIFY(!QFileInfo(f.input()).exists());
    QVERIFY(!QFileInfo(f.out() + "/last.xml").exists());
    QVERIFY(!QFileInfo(f.out() + "/work").exists());
    QVERIFY(!QFileInfo(f.out() + "/Comments").exists());
    QVERIFY(!QFileInfo(f.out() + "/SYS").exists());
    QVERIFY(QFileInfo(f.out() + "/Specs/notes.txt").isFile());
    QVERIFY(QFileInfo(f.out() + "/Metrics").isDir());
    // Only staged copies went.
    for (const char *s : {"S/A/M/Test.java", "S/A/M/x.cbl", "S/B/N/z.cbl"})
        QVERIFY2(QFileInfo(f.src(QString::fromLatin1(s))).isFile(), s);
}

void TestStaging::renamingOffKeepsGeneratedNames()
{
    TStagingFixture f;
    // RenameAfter=N turns renaming off.
    f.make(2, {"Runcontrol.RenameAfter=N"});
    f.addSources({"S/A/M/x.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    writeBytes(f.out() + "/Metrics/SRC0001.met", "m");
    writeBytes(f.out() + "/Metrics/MOD0001.met", "m");
    QVERIFY(f.run([&] { f.renaming->PostRunProcessing(1); }));
    QVERIFY(QFileInfo(f.out() + "/Metrics/SRC0001.met").isFile());
    QVERIFY(QFileInfo(f.out() + "/Metrics/MOD0001.met").isFile());
    QCOMPARE(f.job->RenamedModules, 0);
    QCOMPARE(f.job->RenamedSourceFiles, 0);
    // Without DeleteAfter the staging stays for a look at it.
    QVERIFY(f.run([&] { f.renaming->DeleteTemporaryFiles(); }));
    QVERIFY(QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0001.CBL").isFile());
}

void TestStaging::renamingNeverLeavesTheResultFolder()
{
    TStagingFixture f;
    f.make(2, {"Runcontrol.DeleteAfter=Y"});
    writeBytes(f.src("keep.cbl"), "source");
    // A job file's memo may hold anything: a map that points outside.
    f.staging->SetNameMap({"MOD0001=../../src", "SRC0001=../../../src/keep.cbl", "XCPY0000=" + f.src("keep.cbl")});
    writeBytes(f.out() + "/Metrics/SRC0001.cbl", "result");
    writeBytes(f.out() + "/Metrics/MOD0001.met", "result");
    // Map entries that climb out with .. are not followed: nothing is renamed and the result stays
    // where it is.
    QCOMPARE(f.renaming->RenameResults("Metrics"), 0);
    QCOMPARE(fileBytes(f.src("keep.cbl")), QByteArray("source"));
    QVERIFY(QFileInfo(f.out() + "/Metrics/SRC0001.cbl").isFile());
    // XCPY0000 names the source itself, yet the cleanup leaves it intact.
    QVERIFY(f.run([&] { f.renaming->DeleteTemporaryFiles(); }));
    QCOMPARE(fileBytes(f.src("keep.cbl")), QByteArray("source"));
}

// One result, Metrics/SRC0001.met, and what its renaming leaves: the file
// found at the target (empty: none; "<folder>": a folder stays in its way).
void TestStaging::renamingReplacesOrKeeps_data()
{
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<QString>("before");     // at the target beforehand: "" none, "<folder>", or bytes
    QTest::addColumn<QString>("target");     // relative to Metrics
    QTest::addColumn<int>("moved");
    QTest::newRow("new") << QStringList{"SRC0001=A/M/x.cbl"} << "" << "A/M/x.met" << 1;
    QTest::newRow("earlier result replaced") << QStringList{"SRC0001=A/M/x.cbl"} << "old" << "A/M/x.met" << 1;
    // A folder at the target blocks the move: the result stays as SRC0001.met, nothing counts as
    // moved, and the folder is kept.
    QTest::newRow("folder in the way") << QStringList{"SRC0001=A/M/x.cbl"} << "<folder>" << "SRC0001.met" << 0;
    // Map keys match in any case.
    QTest::newRow("name in another case") << QStringList{"src0001=A/M/x.cbl"} << "" << "A/M/x.met" << 1;
    // With two lines for the same key in different case, the first one wins.
    QTest::newRow("first line of a name") << QStringList{"SRC0001=A/M/x.cbl", "Src0001=B/N/y.cbl"} << "" << "A/M/x.met" << 1;
    // A map that names the result itself: it must not be lost on the way.
    QTest::newRow("its own name") << QStringList{"SRC0001=SRC0001.cbl"} << "" << "SRC0001.met" << 1;
}

void TestStaging::renamingReplacesOrKeeps()
{
    QFETCH(QStringList, map);
    QFETCH(QString, before);
    QFETCH(QString, target);
    QFETCH(int, moved);
    TStagingFixture f;
    f.make(2, {});
    f.staging->SetNameMap(map);
    const QString metrics = f.out() + "/Metrics";
    const QString to = metrics + "/A/M/x.met";
    // before sets up the target: a folder, a file holding those bytes, or nothing.
    if (before == "<folder>")
        QVERIFY(QDir().mkpath(to));
    else if (!before.isEmpty())
        writeBytes(to, before.toLatin1());
    writeBytes(metrics + "/SRC0001.met", "result");
    QCOMPARE(f.renaming->RenameResults("Metrics"), moved);
    QCOMPARE(fileBytes(metrics + u'/' + target), QByteArray("result"));
    if (before == "<folder>")
        QVERIFY(QFileInfo(to).isDir());
    else if (target != "SRC0001.met")
        QVERIFY(!QFileInfo::exists(metrics + "/SRC0001.met"));
}

void TestStaging::vanishingSourceIsUntickedAndTheRestStaged()
{
    TStagingFixture f;
    f.make();
    f.addSources({"S/A/M/x.cbl", "S/A/M/y.cbl", "S/B/N/z.cbl"});
    // The progress hook deletes y.cbl during the phase captioned Building input structure, so the
    // file vanishes in the middle of staging.
    f.staging->OnProgress = [&](const QString &caption, qint64, qint64) {
        if (caption == "Building input structure")
            QFile::remove(f.src("S/A/M/y.cbl"));
    };
    // A source vanishing during staging is only a warning: it is unticked and disabled, and the
    // others are staged under their own numbers, SRC0003 included.
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    QCOMPARE(f.reporter.warnings().last(), QString("Some input files cannot be found!"));
    QVERIFY(!f.sources->CheckedAt(1));
    QVERIFY(!f.sources->EnabledAt(1));
    QVERIFY(QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0001.CBL").isFile());
    QVERIFY(!QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0002.CBL").exists());
    QVERIFY(QFileInfo(f.input() + "/COMP0002/MOD0002/SRC0003.CBL").isFile());
}

void TestStaging::unwritableTargetEndsTheCopy()
{
    TStagingFixture f;
    f.make();
    writeBytes(f.src("x.cbl"), "x\r\n");
    // A file named blocker sits where the copy needs a folder.
    writeBytes(f.out() + "/blocker", "a file where a folder should be");
    QVERIFY(!f.staging->CopyInput(f.src("x.cbl"), f.out() + "/blocker/SRC0001.CBL"));
    QVERIFY(f.reporter.errors().last().startsWith("Cannot create file " + f.out() + "/blocker/SRC0001.CBL for ouput \r\n  "));
    // A missing input fails before any target file is made.
    QVERIFY(!f.staging->CopyInput(f.src("gone.cbl"), f.out() + "/SRC0002.CBL"));
    QVERIFY(f.reporter.errors().last().startsWith("Cannot open file " + f.src("gone.cbl") + " for input \r\n  "));
    QVERIFY(!QFileInfo(f.out() + "/SRC0002.CBL").exists());
}

void TestStaging::documentsAreConvertedThroughPdf2txt()
{
    TStagingFixture f;
    f.make();
    // The tool root points at the folder holding pdf2txt.
    f.settings->SetToolRoot(QStringLiteral(PDF2TXT_DIR));
    writeBytes(f.src("S/A/M/spec.pdf"), tinyPdf("Hello staging"));
    f.sources->AddFiles({f.src("S/A/M/spec.pdf")});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    // After conversion the document is staged as .TXT.
    const QString staged = f.input() + "/COMP0001/MOD0001/SRC0001.TXT";
    QCOMPARE(ValueOfNameIn(f.staging->NameMap(), "XCPY0000"), staged);
    // Empty lines are dropped; the document copy is gone, the raw text kept.
    QCOMPARE(fileBytes(staged), QByteArray("Hello staging\r\n"));
    QVERIFY(QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0001.raw").isFile());
    QVERIFY(!QFileInfo(f.input() + "/COMP0001/MOD0001/SRC0001.pdf").exists());

    // A document the converter cannot read ends the preparation.
    writeBytes(f.src("S/A/M/spec.pdf"), "not a pdf");
    // For invalid content the conversion error is reported, and the whole preparation then ends
    // with the cancel message.
    QVERIFY(!f.run([&] { f.staging->PrepareJob(); }));
    QVERIFY(f.reporter.errors().contains(
        QString("File .pdf %1 was not converted to %2").arg(f.src("S/A/M/spec.pdf"), staged)));
    QCOMPARE(f.reporter.errors().last(), QString("Process cancelled by the user!"));
}

void TestStaging::oddNamesSurviveTheRoundTrip()
{
    TStagingFixture f;
    f.make(2, {"Runcontrol.DeleteAfter=Y"});
    // Quotes, a semicolon, blanks and accents in folder and file names.
    const QString odd = QString::fromUtf8("S/Köz 'A'/M \"x\"/pénz; ügy.cbl");
    f.addSources({odd, "S/B/N/y.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    // The odd path sorts after S/B, so it is SRC0002.
    const QString sourceName = ValueOfNameIn(f.staging->NameMap(), "SRC0002");
    QCOMPARE(sourceName, QString::fromUtf8("Köz 'A'/M \"x\"/pénz; ügy.cbl"));
    writeBytes(f.out() + "/Metrics/SRC0002.met", "m");
    QVERIFY(f.run([&] { f.renaming->PostRunProcessing(1); }));
    QVERIFY(QFileInfo(f.out() + QString::fromUtf8("/Metrics/Köz 'A'/M \"x\"/pénz; ügy.met")).isFile());
    QVERIFY(f.run([&] { f.renaming->DeleteTemporaryFiles(); }));
    // The source itself survives the cleanup.
    QVERIFY(QFileInfo(f.src(odd)).isFile());
}

void TestStaging::sourcesInsideTheOutputDirectoryAreNeverCleanedAway()
{
    TStagingFixture f;
    f.make();
    // A source named like a generated file, within the cleaned depth of the output directory.
    writeBytes(f.out() + "/A/M/SRC0001.cbl", "source one");
    writeBytes(f.out() + "/A/M/SRC0007.met", "an old result");
    writeBytes(f.out() + "/A/N/x.cbl", "x");
    f.sources->AddFiles({f.out() + "/A/M/SRC0001.cbl", f.out() + "/A/N/x.cbl"});
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    QCOMPARE(fileBytes(f.out() + "/A/M/SRC0001.cbl"), QByteArray("source one"));
    QVERIFY(!QFileInfo(f.out() + "/A/M/SRC0007.met").exists());

    // A source in the staging folder itself would be overwritten by its copy.
    writeBytes(f.input() + "/COMP0001/MOD0001/SRC0001.CBL", "a source in the wrong place");
    f.sources->Clear();
    f.sources->AddFiles({f.input() + "/COMP0001/MOD0001/SRC0001.CBL"});
    // Staging refuses rather than overwrite the source with its own copy, and the file stays
    // untouched.
    QVERIFY(!f.run([&] { f.staging->PrepareJob(); }));
    QVERIFY(f.reporter.errors().last().startsWith("Source file " + f.input() + "/COMP0001/MOD0001/SRC0001.CBL lies in the staging folder"));
    QCOMPARE(fileBytes(f.input() + "/COMP0001/MOD0001/SRC0001.CBL"), QByteArray("a source in the wrong place"));
}

// Depth 99: every source staged flat, numbered by its folder.
void TestStaging::flatStagingByFolder()
{
    TStagingFixture f;
    f.make(99);
    f.addSources({"S/A/x.cbl", "S/A/y.cbl", "S/B/z.cbl"});
    // y.cbl is unticked.
    f.sources->SetChecked(1, false);
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
    // Depth 99 writes FCDR entries for the folders and stages files straight into the input
    // folder; SRC numbers count staged files (z.cbl is SRC0002) while XCPY numbers keep list
    // positions (XCPY0002).
    QCOMPARE(f.staging->NameMap(), QStringList({"FCDR0001=A", "FCDR0002=B", "SRC0001=A/x.cbl", "SRC0002=B/z.cbl",
                                                "XCPY0000=" + f.input() + "/SRC0001.CBL",
                                                "XCPY0002=" + f.input() + "/SRC0002.CBL"}));
    QVERIFY(QFileInfo(f.input() + "/SRC0002.CBL").isFile());
    writeBytes(f.out() + "/Metrics/SRC0002.met", "z");
    QVERIFY(f.run([&] { f.renaming->PostRunProcessing(1); }));
    // Renaming restores folder and base name: B/z.met.
    QCOMPARE(fileBytes(f.out() + "/Metrics/B/z.met"), QByteArray("z"));
}

// Test documentation's tool inputs: the first test case, method and
// problem file, then every ticked log and trace, each under its own extension.
void TestStaging::methodFileStagingAndRenaming()
{
    TStagingFixture f;
    // The third argument to make gives a job whose Kind() is checked next.
    f.make(99, {"Runcontrol.DeleteAfter=Y"}, "Cavoth");
    QCOMPARE(f.job->Kind(), 7);
    const QStringList files = {"prog.cbl",  "methods.csv", "defects.xml", "older.xml", "cases.csv",
                               "exec1.txt", "exec2.csv",   "trace1.trc",  "trace2.dat"};
    for (const QString &file : files)
        writeBytes(f.src("T/" + file), file.toLatin1() + "\r\n");
    const auto t = [&](const QString &file) { return f.src("T/" + file); };
    // As the list keeps them: sorted, an ordinary source among the entries.
    f.sources->SetItems({{t("prog.cbl"), true, true},
                         {"Methods:=" + t("methods.csv"), true, true},
                         {"Problems:=" + t("defects.xml"), true, true},
                         {"Problems:=" + t("older.xml"), true, true},
                         {"Test Cases:=" + t("cases.csv"), true, true},
                         {"Test execution log:=" + t("exec1.txt"), true, true},
                         {"Test execution log:=" + t("exec2.csv"), false, true},
                         {"Trace file:=" + t("trace1.trc"), true, true},
                         {"Trace file:=" + t("trace2.dat"), true, true}});
    f.sources->SetMethodFileMode(true);
    f.job->SetNameByDirectory(true);   // the tools' inputs still share one parameter file
    QVERIFY(f.run([&] { f.staging->PrepareJob(); }));

    const QString in = f.input();
    // older.xml, the second Problems entry, the unticked exec2.csv and the plain prog.cbl are left
    // out; SRC numbers follow the order cases, methods, problems, log, traces, while XCPY numbers
    // keep list positions.
    QCOMPARE(f.staging->NameMap(),
             QStringList({"SRC0001=" + t("cases.csv"), "SRC0002=" + t("methods.csv"), "SRC0003=" + t("defects.xml"),
                          "SRC0004=" + t("exec1.txt"), "SRC0005=" + t("trace1.trc"), "SRC0006=" + t("trace2.dat"),
                          "XCPY0001=" + in + "/SRC0002.csv", "XCPY0002=" + in + "/SRC0003.xml",
                          "XCPY0004=" + in + "/SRC0001.csv", "XCPY0005=" + in + "/SRC0004.txt",
                          "XCPY0007=" + in + "/SRC0005.trc", "XCPY0008=" + in + "/SRC0006.dat"}));
    // Entries keep their own lower-case extensions, so no extension map is written.
    QVERIFY(f.staging->ExtensionMap().isEmpty());
    const QStringList xml = TextFile::readLines(f.out() + "/last.xml");
    const qsizetype begin = xml.indexOf(" <Files>");
    QVERIFY(begin > 0);
    // Each input gets an Orig_ line with its full path and a line with its staged name, twelve
    // lines in all, and nothing but </Files> follows.
    QCOMPARE(xml.mid(begin + 1, 12),
             QStringList({"  <Orig_TestCases>" + t("cases.csv") + "</Orig_TestCases>", "  <TestCases>SRC0001.csv</TestCases>",
                          "  <Orig_Methods>" + t("methods.csv") + "</Orig_Methods>", "  <Methods>SRC0002.csv</Methods>",
                          "  <Orig_Problemfile>" + t("defects.xml") + "</Orig_Problemfile>",
                          "  <ProblemFile>SRC0003.xml</ProblemFile>",
                          "  <Orig_Test_Exec_Log>" + t("exec1.txt") + "</Orig_Test_Exec_Log>",
                          "  <Test_Exec_Log>SRC0004.txt</Test_Exec_Log>",
                          "  <Orig_Trace_File>" + t("trace1.trc") + "</Orig_Trace_File>", "  <TraceFile>SRC0005.trc</TraceFile>",
                          "  <Orig_Trace_File>" + t("trace2.dat") + "</Orig_Trace_File>", "  <TraceFile>SRC0006.dat</TraceFile>"}));
    QCOMPARE(xml.value(begin + 13), QString(" </Files>"));
    // The input folder holds the six copies and nothing else.
    QCOMPARE(QDir(in).entryList(QDir::Files, QDir::Name),
             QStringList({"SRC0001.csv", "SRC0002.csv", "SRC0003.xml", "SRC0004.txt", "SRC0005.trc", "SRC0006.dat"}));
    QCOMPARE(fileBytes(in + "/SRC0001.csv"), QByteArray("cases.csv\r\n"));
    QCOMPARE(fileBytes(in + "/SRC0006.dat"), QByteArray("trace2.dat\r\n"));

    // Results come back under their own extensions, below folders that
    // mirror the inputs' full paths.
    writeBytes(f.out() + "/Cases/SRC0002.txt", "profile");
    writeBytes(f.out() + "/Metrics/SRC0005.met", "metrics");
    QVERIFY(f.run([&] { f.renaming->PostRunProcessing(5); }));
    // t() returns an absolute path, so Cases plus that path mirrors the input's folders, and the
    // result keeps its .txt.
    QCOMPARE(fileBytes(f.out() + "/Cases" + t("methods.txt")), QByteArray("profile"));
    QCOMPARE(fileBytes(f.out() + "/Metrics" + t("trace1.met")), QByteArray("metrics"));
    QCOMPARE(f.job->RenamedSourceFiles, 1);
    QVERIFY(f.run([&] { f.renaming->DeleteTemporaryFiles(); }));
    QVERIFY(!QFileInfo(in).exists());
    // Every input survives the cleanup unchanged.
    for (const QString &file : files)
        QCOMPARE(fileBytes(t(file)), (file + "\r\n").toLatin1());
}


void TestStaging::linksOutOfTheOutputDirectoryAreNeverFollowed_data()
{
    QTest::addColumn<QString>("link");     // below the output directory, to the folder "elsewhere"
    QTest::addColumn<bool>("toFile");      // to a file of it instead
    QTest::addColumn<QString>("step");     // when the link appears: before the preparation, or before the cleanup
    QTest::newRow("input folder") << "workinp" << false << "prepare";
    QTest::newRow("work folder") << "work" << false << "prepare";
    QTest::newRow("result folder") << "Metrics" << false << "prepare";
    QTest::newRow("staging folder") << "workinp/COMP0001" << false << "prepare";
    QTest::newRow("result sub-folder") << "Exports/A" << false << "prepare";
    // A link in place of the parameter file points at keep.txt.
    QTest::newRow("parameter file") << "last.xml" << true << "prepare";
    // These links appear only after staging has succeeded, in place of a folder that cleanup or
    // renaming works on.
    QTest::newRow("work folder after the run") << "work" << false << "cleanup";
    QTest::newRow("input folder after the run") << "workinp" << false << "cleanup";
    QTest::newRow("result folder after the run") << "Metrics" << false << "rename";
}

// A link on the way leads the staging, the renaming or the cleanup into a
// folder of the user's elsewhere: each refuses, names the link and leaves
// the folder as it was.
void TestStaging::linksOutOfTheOutputDirectoryAreNeverFollowed()
{
    QFETCH(QString, link);
    QFETCH(bool, toFile);
    QFETCH(QString, step);
    TStagingFixture f;
    f.make(2, {"Runcontrol.DeleteAfter=Y", "Runcontrol.SystemDeleteAfterControl=Y"});
    f.addSources({"S/A/M/x.cbl"});
    const QString elsewhere = f.path("elsewhere");
    writeBytes(elsewhere + "/keep.txt", "keep");
    writeBytes(elsewhere + "/COMP0001/MOD0001/SRC0001.CBL", "not a staged copy");
    writeBytes(elsewhere + "/SRC0001.met", "not a result");
    // Snapshot of every file under elsewhere as path=content, sorted, to compare before and after.
    const auto contents = [&] {
        QStringList found;
        QDirIterator it(elsewhere, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            found << file.mid(elsewhere.size() + 1) + "=" + QString::fromLatin1(fileBytes(file));
        }
        found.sort();
        return found;
    };
    const QStringList before = contents();
    const QString at = f.out() + "/" + link;
    // Whatever sits at the link's place is removed first, and the parent folder is created for
    // nested places such as workinp/COMP0001.
    const auto makeLink = [&] {
        QDir(at).removeRecursively();
        QFile::remove(at);
        QDir().mkpath(QFileInfo(at).path());
        return QFile::link(toFile ? elsewhere + "/keep.txt" : elsewhere, at);
    };

    if (step == "prepare") {
        QVERIFY(makeLink());
        // With the link already in place, staging must fail.
        QVERIFY(!f.run([&] { f.staging->PrepareJob(); }));
    } else {
        QVERIFY(f.run([&] { f.staging->PrepareJob(); }));
        writeBytes(f.out() + "/Metrics/SRC0001.met", "result");
        QVERIFY(makeLink());
        if (step == "rename")
            QVERIFY(!f.run([&] { f.renaming->PostRunProcessing(1); }));
        else
            QVERIFY(!f.run([&] { f.renaming->DeleteTemporaryFiles(); }));
    }
    const QString target = toFile ? elsewhere + "/keep.txt" : elsewhere;
    // The first error names the link, its target and the output folder.
    QCOMPARE(f.reporter.errors().value(0), at + " is a link to " + target + ", outside the output directory " + f.out()
                                               + ": nothing is written or deleted through it");
    // elsewhere holds files named like staged copies and results; none may change.
    QCOMPARE(contents(), before);
}

// "ren A B" of the command file moves nothing through a link that leads out
// of its folder and replaces no such link.
void TestStaging::commandFileRenamesNothingThroughALinkOut()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    writeBytes(dir.filePath("elsewhere/keep.txt"), "keep");
    writeBytes(out + "/a.txt", "a");
    // b.txt is a link to a file outside out.
    QVERIFY(QFile::link(dir.filePath("elsewhere/keep.txt"), out + "/b.txt"));
    writeBytes(out + "/lastbatch.cmd", "ren a.txt b.txt\r\n");
    QProcess cmd;
    cmd.setWorkingDirectory(out);
    // The command file is run through the cmdrun tool with out as working folder.
    cmd.start(QStringLiteral(QUENBAR_CMDRUN), {"lastbatch.cmd"});
    QVERIFY(cmd.waitForFinished(10000));
    const QString err = QString::fromLocal8Bit(cmd.readAllStandardError());
    QVERIFY2(err.contains(out + "/b.txt is a link to " + dir.filePath("elsewhere/keep.txt")
                          + ", outside the output directory " + out),
             qPrintable(err));
    // The link stays a link, a.txt stays in place and the linked file keeps its content.
    QVERIFY(QFileInfo(out + "/b.txt").isSymLink());
    QCOMPARE(fileBytes(out + "/a.txt"), QByteArray("a"));
    QCOMPARE(fileBytes(dir.filePath("elsewhere/keep.txt")), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(TestStaging)
#include "tst_staging.moc"
