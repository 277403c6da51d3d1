/*
 * Runs the built command-line tools as child processes in temporary folders and checks their exit
 * codes, printed text and the files they leave behind. The tools are a PDF-to-text converter, a
 * CSV export converter driven by a parameter file, and the shell's run command. The staging tests
 * keep a fixed order: write the converter parameters, run the converter on last.xml in the output
 * folder, then apply the converted exports, because each step reads what the step before it wrote.
 * Other tests plant a Semaphore.xml file, a failing analyser script, a second run or symbolic
 * links that point outside the output folder, and check that the tool stops and leaves outside
 * files as they were.
 */
#include "TestPdf.h"
#include "FolderGuard.h"
#include "shell/StagingFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Starts the program in folder and waits up to timeoutMs. It returns -1 when waitForFinished
// fails, which covers a timeout and a program that never started, and otherwise the exit code. The
// tests expect only 0, 1 or 2, so -1 never matches an expected status.
int runTool(const QString &program, const QStringList &args, const QString &folder, int timeoutMs = 30000)
{
    QProcess p;
    // The tests pass relative names such as "a.pdf" or "last.xml", so the working directory has to
    // be set before start for those names to resolve inside folder.
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return -1;
    return p.exitCode();
}

} // namespace

// Each private slot is a Qt Test function, and each slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestShellTools : public QObject
{
    Q_OBJECT
private slots:
    void pdf2txtWritesTheText();
    void pdf2txtLeavesNoTextForUnreadableDocuments_data();
    void pdf2txtLeavesNoTextForUnreadableDocuments();
    void csvTranConvertsTheListedExports();
    void csvTranEndsOnTheSemaphore();
    void csvTranReadsNothingOutsideExports();
    void shellRunOnTheExampleSources();
    void shellRunKeepsOddNamesApart();
    void shellRunFailsWithItsAnalyser_data();
    void shellRunFailsWithItsAnalyser();
    void shellRunHasTheOutputDirectoryToItself();
    void shellRunFollowsNoLinkOut_data();
    void shellRunFollowsNoLinkOut();
    void csvTranWritesNothingThroughALinkOut();
};

void TestShellTools::pdf2txtWritesTheText()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("a.pdf"), tinyPdf("Hello tools")));
    QCOMPARE(runTool(PDF2TXT_BINARY, {"a.pdf", "a.txt"}, dir.path()), 0);
    const QStringList lines = TextFile::readLines(dir.filePath("a.txt"));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), QString("Hello tools"));
    // The line check cannot see line ends; this byte check also requires the text to end in CR LF.
    QVERIFY(fileBytes(dir.filePath("a.txt")).contains("Hello tools\r\n"));
}

// Every unreadable input expects status 1. The "missing" row has an empty name and no bytes, so no
// document is written at all.
void TestShellTools::pdf2txtLeavesNoTextForUnreadableDocuments_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::newRow("broken pdf") << "b.pdf" << QByteArray("%PDF-1.4 nothing else") << 1;
    QTest::newRow("not a word document") << "b.doc" << QByteArray("plain text, not Word") << 1;
    QTest::newRow("other type") << "b.rtf" << QByteArray("{\\rtf1}") << 1;
    QTest::newRow("missing") << "" << QByteArray() << 1;
}

void TestShellTools::pdf2txtLeavesNoTextForUnreadableDocuments()
{
    QFETCH(QString, document);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QTemporaryDir dir;
    // With an empty name the tool is given none.pdf, a file that is never created.
    const QString name = document.isEmpty() ? QStringLiteral("none.pdf") : document;
    if (!document.isEmpty())
        QVERIFY(writeBytes(dir.filePath(name), bytes));
    // A text file of an earlier conversion must not pass for this one.
    QVERIFY(writeBytes(dir.filePath("b.txt"), "stale"));
    // b.txt already holds "stale", so the check after the run shows that a failed conversion
    // removes the old output instead of leaving it in place.
    QCOMPARE(runTool(PDF2TXT_BINARY, {name, "b.txt"}, dir.path()), status);
    QVERIFY(!QFileInfo::exists(dir.filePath("b.txt")));
    // With the output name left out, the tool must end with 2 in every row, whatever the input is.
    QCOMPARE(runTool(PDF2TXT_BINARY, {name}, dir.path()), 2);
}

// The staging lists only the .csv files under Exports (readme.txt stays out), and the converter
// writes one csx file per entry. Applying the exports replaces each csv with its normalised text.
// PROG1 shows the rules: spaces around fields are trimmed, the empty fields after COBOL are
// dropped, the "# note" line and the blank line go, the quoted "A;B" stays one field, and every
// line ends in CR LF.
void TestShellTools::csvTranConvertsTheListedExports()
{
    TStagingFixture f;
    f.make();
    const QString exports = f.out() + "/Exports";
    writeBytes(exports + "/PROG1.csv", "RECORD;NAME\nEXPORT ; 1.0;SYS;LANG;COBOL;;\n# note\n\nPARAM;\"A;B\" ; 1\n");
    writeBytes(exports + "/sub/PROG2.csv", "RECORD;NAME\r\nEXPORT;1.0;SYS;LANG;COBOL\r\n");
    writeBytes(exports + "/readme.txt", "not an export");
    // The analysis' map stays beside the conversion's lines; an earlier conversion's go.
    f.staging->SetNameMap({"SRC0001=A/M/x.cbl", "csx0007.csx=" + exports + "/OLD.csv"});
    QVERIFY(f.run([&] { f.staging->WriteConverterParameters(); }));
    const QStringList text = f.staging->ParameterText();
    // The comparison starts at the third line. Entries are numbered from 0000 in the order the
    // files are listed, and each Orig_File holds the path relative to Exports.
    QCOMPARE(text.mid(2), (QStringList{"<CSVTRAN>" + QString(46, ' '), " <Names" + QString(49, ' '),
                                       "  Version = \"C85\"", "  ProductName = \"PROD\"", "  SystemName  = \"SYS\"",
                                       " />", " <Directories>", "  <Output_Dir>.</Output_Dir>", "  <Work_Dir>work</Work_Dir>",
                                       " </Directories>", " <Files>", "  <Orig_File_0000>PROG1.csv</Orig_File_0000>",
                                       "  <File_0000>csx0000.csx</File_0000>",
                                       "  <Orig_File_0001>sub/PROG2.csv</Orig_File_0001>",
                                       "  <File_0001>csx0001.csx</File_0001>", " </Files>", "</CSVTRAN>"}));
    // The conversion's entries come first in file order, followed by the analysis entry. The stale
    // csx0007.csx entry for OLD.csv is gone.
    QCOMPARE(f.staging->NameMap(), (QStringList{"csx0000.csx=" + exports + "/PROG1.csv",
                                                "csx0001.csx=" + exports + "/sub/PROG2.csv", "SRC0001=A/M/x.cbl"}));
    // The converter runs in the output folder on last.xml, which is the file
    // WriteConverterParameters wrote there.
    QCOMPARE(runTool(CSVTRAN_BINARY, {"last.xml"}, f.out()), 0);
    QVERIFY(QFileInfo(exports + "/csx0000.csx").isFile());
    QVERIFY(QFileInfo(exports + "/csx0001.csx").isFile());
    // This must follow the converter run. Afterwards the csx files are removed and readme.txt
    // keeps its bytes.
    QVERIFY(f.run([&] { f.staging->ApplyConvertedExports(); }));
    QCOMPARE(fileBytes(exports + "/PROG1.csv"), QByteArray("RECORD;NAME\r\nEXPORT;1.0;SYS;LANG;COBOL\r\nPARAM;\"A;B\";1\r\n"));
    QCOMPARE(fileBytes(exports + "/sub/PROG2.csv"), QByteArray("RECORD;NAME\r\nEXPORT;1.0;SYS;LANG;COBOL\r\n"));
    QVERIFY(!QFileInfo(exports + "/csx0000.csx").exists());
    QCOMPARE(fileBytes(exports + "/readme.txt"), QByteArray("not an export"));
}

// Semaphore.xml is in place before the converter starts, so the converter meets the cancel request
// while it works. It must end with 1, write no csx file and leave BIG.csv byte for byte as it was.
void TestShellTools::csvTranEndsOnTheSemaphore()
{
    TStagingFixture f;
    f.make();
    QByteArray big = "RECORD;NAME\r\nEXPORT;1.0;SYS;LANG;COBOL\r\n";
    for (int i = 0; i < 200000; ++i)
        big += "PARAM;NAME" + QByteArray::number(i) + ";1;IN;CHAR;10\r\n";
    writeBytes(f.out() + "/Exports/BIG.csv", big);
    QVERIFY(f.run([&] { f.staging->WriteConverterParameters(); }));
    writeBytes(f.out() + "/Semaphore.xml", "");
    QCOMPARE(runTool(CSVTRAN_BINARY, {"last.xml"}, f.out()), 1);
    QVERIFY(!QFileInfo(f.out() + "/Exports/csx0000.csx").exists());
    QCOMPARE(fileBytes(f.out() + "/Exports/BIG.csv"), big);
}

// The parameter file is written by hand. One Orig_File climbs out of Exports to secret.csv, and
// the valid ok.csv entry names an output that climbs out to out/escaped.csx. The converter must
// end with 1 and write neither file.
void TestShellTools::csvTranReadsNothingOutsideExports()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("out/Exports"));
    writeBytes(dir.filePath("secret.csv"), "RECORD;NAME\r\n");
    TextFile::writeLines(dir.filePath("out/last.xml"),
                         {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<CSVTRAN>", " <Files>",
                          "  <Orig_File_0000>../../secret.csv</Orig_File_0000>", "  <File_0000>csx0000.csx</File_0000>",
                          "  <Orig_File_0001>ok.csv</Orig_File_0001>", "  <File_0001>../escaped.csx</File_0001>",
                          " </Files>", "</CSVTRAN>"});
    writeBytes(dir.filePath("out/Exports/ok.csv"), "RECORD;NAME\r\n");
    QCOMPARE(runTool(CSVTRAN_BINARY, {"last.xml"}, dir.filePath("out")), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath("out/Exports/csx0000.csx")));
    QVERIFY(!QFileInfo::exists(dir.filePath("out/escaped.csx")));
    // Any other root element is not a converter job.
    TextFile::writeLines(dir.filePath("out/other.xml"), {"<MIRETH>", "</MIRETH>"});
    // The file has well-formed markup with the root MIRETH, and the converter must still refuse it
    // with status 1.
    QCOMPARE(runTool(CSVTRAN_BINARY, {"other.xml"}, dir.filePath("out")), 1);
}

// The README's command: stage the example COBOL tree, simulate a run,
// rename back; then the same by directory with a real analyser script.
void TestShellTools::shellRunOnTheExampleSources()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QProcess p;
    // No analyser path is given, yet the run still stages, simulates and renames. The printed
    // counts of 6 files in 3 modules come from the example tree.
    p.start(QUENBAR_SHELL_BINARY, {"run", QUENBAR_SHELL_SOURCES, out, "--irrelevant", "copy"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(printed.contains("Staged 6 of 6 files in 3 modules"), qPrintable(printed));
    QVERIFY(printed.contains("Renamed 3 module results and 6 source results"));
    QVERIFY(QFileInfo(out + "/Metrics/BILLING/INVOICE/INVCALC.met").isFile());
    QVERIFY(QFileInfo(out + "/Metrics/BILLING/INVOICE.met").isFile());
    QVERIFY(QFileInfo(out + "/Exports/STOCK/LEDGER/STKREC.CPY").isFile());
    // Without --keep, the run removes the staged input folder and last.xml when it ends.
    QVERIFY(!QFileInfo(out + "/workinp").exists());
    QVERIFY(!QFileInfo(out + "/last.xml").exists());

    const QString analyser = dir.filePath("analyser.sh");
    // The script appends its first argument to calls.log and to Exports/DEMO.log. The second file
    // is the product log the run looks for after the analyser ends.
    writeBytes(analyser, "#!/bin/sh\necho \"$1\" >> calls.log\necho \"$1\" >> Exports/DEMO.log\n");
    // The owner execute bit lets the shell start the script directly, and its first line selects
    // /bin/sh.
    QFile::setPermissions(analyser, QFile::permissions(analyser) | QFile::ExeOwner);
    const QString out2 = dir.filePath("out2");
    p.start(QUENBAR_SHELL_BINARY, {"run", QUENBAR_SHELL_SOURCES, out2, analyser, "--by-directory", "--keep"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // With --by-directory the analyser is called once per module with numbered parameter files, so
    // the 3 modules give three calls in order.
    QCOMPARE(fileBytes(out2 + "/calls.log"), QByteArray("last0001.xml\nlast0002.xml\nlast0003.xml\n"));
    // --keep leaves the staged input tree in place, so its first module folder can be checked.
    QVERIFY(QFileInfo(out2 + "/workinp/COMP0001/MOD0001").isDir());
}

// Names the file system takes but the staging once mixed up or left out: a
// backslash, markup characters, a leading dot in a file and in a folder name.
// Each source is staged and its results come back under its own name.
void TestShellTools::shellRunKeepsOddNamesApart()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("sources/APP");
    // The line count tells the results apart: the simulated analyser writes it.
    const QList<std::pair<QString, int>> sources{{"MAIN/A<B>&C.cbl", 1}, {"MAIN/BACK\\SLASH.cbl", 2},
                                                 {"MAIN/SLASH.cbl", 3}, {"MAIN/..DOTS.cbl", 4},
                                                 {"..odd dir/X.cbl", 5}};
    // Each source gets as many CONTINUE lines as its number, so the Lines= value in a result shows
    // which source it came from.
    for (const auto &[name, lines] : sources)
        QVERIFY(writeBytes(src + '/' + name, QByteArray("       CONTINUE.\r\n").repeated(lines)));
    const QString out = dir.filePath("out");
    QProcess p;
    // There is no analyser, and --keep leaves last.xml behind for the markup check below.
    p.start(QUENBAR_SHELL_BINARY, {"run", dir.filePath("sources"), out, "--keep"});
    QVERIFY(p.waitForFinished(60000));
    const QString printed = QString::fromLocal8Bit(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(printed.contains("Staged 5 of 5 files"), qPrintable(printed));
    for (const auto &[name, lines] : sources) {
        // Drops the four-character ".cbl". For example, "MAIN/..DOTS.cbl" becomes "MAIN/..DOTS",
        // which is expected as Metrics/APP/MAIN/..DOTS.met and Exports/APP/MAIN/..DOTS.CBL.
        const QString base = name.left(name.size() - 4);
        // The backslash stays part of the file name, so BACK\SLASH.cbl and SLASH.cbl must give
        // "Lines=2" and "Lines=3" in two separate results.
        QCOMPARE(fileBytes(out + "/Metrics/APP/" + base + ".met"), "Lines=" + QByteArray::number(lines) + "\r\n");
        QVERIFY2(QFileInfo(out + "/Exports/APP/" + base + ".CBL").isFile(), qPrintable(name));
    }
    // The parameter file holds the names as they are, in well-formed markup.
    QFile xml(out + "/last.xml");
    QVERIFY(xml.open(QIODevice::ReadOnly));
    // The reader decodes entities, so a name must come back exactly as written. It reports an
    // error if the file holds a raw "<" or "&" in text.
    QXmlStreamReader reader(&xml);
    QStringList named;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name().startsWith(QLatin1String("Orig_File_")))
            named << reader.readElementText();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY2(named.contains("APP/MAIN/A<B>&C.cbl"), qPrintable(named.join(", ")));
    // There must be one Orig_File_ element for each of the five sources, with none lost or
    // doubled.
    QCOMPARE(named.size(), 5);
}

// Three rows must fail with 1 and their message. "fails after its log" shows that a product log
// does not rescue a failing status. Only "does its work" writes the log and exits 0, and it
// expects no message.
void TestShellTools::shellRunFailsWithItsAnalyser_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("refuses its parameter file") << QByteArray("exit 3") << 1 << "ended with status 3";
    QTest::newRow("leaves no product log") << QByteArray("exit 0") << 1 << "left no product log";
    QTest::newRow("fails after its log") << QByteArray("echo run > Exports/DEMO.log\nexit 1") << 1 << "ended with status 1";
    QTest::newRow("does its work") << QByteArray("echo run > Exports/DEMO.log") << 0 << "";
}

// A run is only done when its analyser is: a failing status or a missing
// product log fail the run, with the results that came still taken in.
void TestShellTools::shellRunFailsWithItsAnalyser()
{
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString analyser = dir.filePath("analyser.sh");
    QVERIFY(writeBytes(analyser, "#!/bin/sh\n" + script + "\n"));
    QVERIFY(QFile::setPermissions(analyser, QFile::permissions(analyser) | QFile::ExeOwner));
    const QString out = dir.filePath("out");
    QProcess p;
    p.start(QUENBAR_SHELL_BINARY, {"run", QUENBAR_SHELL_SOURCES, out, analyser, "--irrelevant", "copy"});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // The shell has to end by itself with a code, not by a crash, so the exit code compared next
    // is meaningful.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    if (!message.isEmpty())
        QVERIFY2(err.contains("Error: ") && err.contains(message), qPrintable(err));
    // Every row runs without --keep, so the staged input is removed even when the run fails.
    QVERIFY(!QFileInfo(out + "/workinp").exists());
}

// Two runs on one output directory: the second is refused while the first
// runs, and the first keeps all its results; a killed run's lock is taken over.
void TestShellTools::shellRunHasTheOutputDirectoryToItself()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString slow = dir.filePath("slow.sh");
    // The script sleeps for $SLEEP seconds and then writes the product log. The environment sets
    // how long it holds the output folder.
    writeBytes(slow, "#!/bin/sh\nsleep \"$SLEEP\"\necho run > Exports/DEMO.log\n");
    QFile::setPermissions(slow, QFile::permissions(slow) | QFile::ExeOwner);
    // Starts a run with SLEEP set, then polls every 20 ms for up to 30 s until last.xml appears,
    // which is when the run has staged and holds the folder. It stops early if the process has
    // ended and returns whether last.xml exists.
    const auto startSlow = [&](QProcess &p, const QString &seconds) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SLEEP", seconds);
        p.setProcessEnvironment(env);
        p.start(QUENBAR_SHELL_BINARY, {"run", QUENBAR_SHELL_SOURCES, out, slow, "--keep"});
        QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(out + "/last.xml") && !deadline.hasExpired() && p.state() != QProcess::NotRunning)
            QThread::msleep(20);
        return QFileInfo::exists(out + "/last.xml");
    };
    // A run without an analyser on the same output folder. It returns the exit code together with
    // stderr.
    const auto second = [&] {
        QProcess p;
        p.start(QUENBAR_SHELL_BINARY, {"run", QUENBAR_SHELL_SOURCES, out, "--irrelevant", "copy"});
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    };

    QProcess first;
    // Three seconds of sleep keep the first run busy while the second one is tried and refused.
    QVERIFY(startSlow(first, "3"));
    const auto [refused, message] = second();
    QCOMPARE(refused, 1);
    // The message must name the process id of the first run, so the lock records who holds the
    // folder.
    QVERIFY2(message.contains("Output directory " + out + " is in use by another program (process "
                              + QString::number(first.processId()) + ")"),
             qPrintable(message));
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    // The refused run changed nothing: the first one's staging is whole.
    QVERIFY(QFileInfo(out + "/workinp/COMP0001/MOD0001").isDir());

    QProcess killed;
    // Thirty seconds of sleep keep the run busy until the kill. The kill leaves its lock behind
    // without the run releasing it.
    QVERIFY(startSlow(killed, "30"));
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));
    const auto [status, err] = second();
    // The next run must take over the lock left by the dead process, end with 0 and produce
    // results again.
    QVERIFY2(status == 0, qPrintable(err));
    QVERIFY(QFileInfo(out + "/Metrics/BILLING/INVOICE/INVCALC.met").isFile());
}

// Each row turns one folder name inside the output folder into a link to a folder outside it.
void TestShellTools::shellRunFollowsNoLinkOut_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("work folder") << "work";
    QTest::newRow("input folder") << "workinp";
    QTest::newRow("result folder") << "Metrics";
}

void TestShellTools::shellRunFollowsNoLinkOut()
{
    QFETCH(QString, link);
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString elsewhere = dir.filePath("elsewhere");
    writeBytes(elsewhere + "/keep.txt", "keep");
    // This file sits at a path the staging writes to, so a run that wrote or cleaned through the
    // link would change or remove it.
    writeBytes(elsewhere + "/COMP0001/MOD0001/SRC0001.CBL", "keep");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QFile::link(elsewhere, out + "/" + link));
    QProcess p;
    p.start(QUENBAR_SHELL_BINARY, {"run", QUENBAR_SHELL_SOURCES, out});
    QVERIFY(p.waitForFinished(60000));
    // The run must stop with 1 as soon as it finds the link, and the message must name the link,
    // its target and the output folder.
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(out + "/" + link + " is a link to " + elsewhere + ", outside the output directory " + out),
             qPrintable(err));
    QStringList left;
    QDirIterator it(elsewhere, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next().mid(elsewhere.size() + 1);
    left.sort();
    // Exactly the two planted files remain, with nothing added or deleted, and the staged-path
    // file keeps its bytes.
    QCOMPARE(left, (QStringList{"COMP0001/MOD0001/SRC0001.CBL", "keep.txt"}));
    QCOMPARE(fileBytes(elsewhere + "/COMP0001/MOD0001/SRC0001.CBL"), QByteArray("keep"));
}

void TestShellTools::csvTranWritesNothingThroughALinkOut()
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("elsewhere/keep.csx"), "keep");
    QVERIFY(QDir().mkpath(dir.filePath("out/Exports")));
    writeBytes(dir.filePath("out/Exports/ok.csv"), "RECORD;NAME\r\n");
    // The output name the converter will write is already a link to a file outside the output
    // folder. The converter must end with 1 and leave that file's bytes unchanged.
    QVERIFY(QFile::link(dir.filePath("elsewhere/keep.csx"), dir.filePath("out/Exports/csx0000.csx")));
    TextFile::writeLines(dir.filePath("out/last.xml"),
                         {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<CSVTRAN>", " <Files>",
                          "  <Orig_File_0000>ok.csv</Orig_File_0000>", "  <File_0000>csx0000.csx</File_0000>",
                          " </Files>", "</CSVTRAN>"});
    QCOMPARE(runTool(CSVTRAN_BINARY, {"last.xml"}, dir.filePath("out")), 1);
    QCOMPARE(fileBytes(dir.filePath("elsewhere/keep.csx")), QByteArray("keep"));
}

// Builds a main with a QCoreApplication, without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestShellTools)
#include "tst_shelltools.moc"
