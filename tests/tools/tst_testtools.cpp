// The test tools on a small method list and traces whose counts can be
// checked by hand, bad inputs, and a program's run on "last.xml".
#include "TestFiles.h"
#include "TestTools.h"
#include "ToolRuntime.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestTools;

namespace {

// Three paragraphs and the two branches of one IF in PAY.
const QByteArray kMethods = "Probe,Program,Method,Kind,Line\n"
                            "1,PAY,MAIN-PARA,Label,10\n"
                            "2,PAY,CALC-PARA,Label,20\n"
                            "3,PAY,IF-TRUE,Branch,22\n"
                            "4,PAY,IF-FALSE,Branch,22\n"
                            "5,PAY,ERR-PARA,Label,30\n";

// TC1 runs MAIN, then CALC twice through the true branch; TC2 runs MAIN and
// the false branch. Line 8 is a probe of another instrumentation, line 9
// another program's, line 10 lost its end.
const QByteArray kTrace = "PAY,1,Label,10,TC1\n"
                          "PAY,2,Label,20,TC1\n"
                          "PAY,3,Branch,22,TC1\n"
                          "PAY,2,Label,20,TC1\n"
                          "PAY,3,Branch,22,TC1\r\n"
                          "PAY,1,Label,10,TC2\n"
                          "PAY,4,Branch,22,TC2\n"
                          "PAY,99,Label,99,TC2\n"
                          "OTHER,1,Label,10,TC2\n"
                          "PAY,2,Label,20,TC2";

// TC3 is listed but has no trace line, so the logs report it as never ran.
const QByteArray kCases = "Case\nTC1\nTC2\nTC3\n";
// TSM counts from this log: 3 cases listed, 2 run, 2 passed (TC1 and TC3, although TC3 never ran),
// and 1 failed.
const QByteArray kExecLog = "Case,Result\nTC1,passed\nTC2,failed\nTC3,passed\n";

// These skip lines end with their count and the trace lines they cover. The TSP row expects all
// three, TST only the truncated-line one, and TSC only the unknown-probe one.
const QString kSkipped1 = QStringLiteral("    unknown probe number (trace of another instrumentation?): 1 (trace.csv:8)");
const QString kSkipped2 = QStringLiteral("    probe of another program (trace of another instrumentation?): 1 (trace.csv:9)");
const QString kSkipped3 = QStringLiteral("    truncated last line (no line end): 1 (trace.csv:10)");

// The four files above as methods.csv, trace.csv, cases.csv and exec.csv.
bool writeFixture(const QTemporaryDir &dir)
{
    // The && chain stops at the first failed write and returns false.
    return writeBytes(dir.filePath("methods.csv"), kMethods) && writeBytes(dir.filePath("trace.csv"), kTrace)
           && writeBytes(dir.filePath("cases.csv"), kCases) && writeBytes(dir.filePath("exec.csv"), kExecLog);
}

} // namespace

// Runs the tools as library calls (runFiles, TraceReader) and also as the built program and the
// shell command started as child processes.
class TestTestTools : public QObject
{
    Q_OBJECT

private slots:
    void logs_data();
    void logs();
    void emptyMethodList();
    void unreadableMethodList();
    void longTraceAcrossBlocks();
    void programOnLastXml();
    void shellCommand_data();
    void shellCommand();
};

void TestTestTools::logs_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    // Of the 10 lines read, the three skipped ones leave 7 used, and TC1 and TC2 are the 2 cases
    // that occur.
    const QString read = QStringLiteral("Trace lines read: 10, used: 7, test cases: 2");
    // Shares are taken of the 7 used lines. MAIN-PARA runs once in each case, so 2 of 7 gives
    // 28.6%, and IF-FALSE runs once, so 1 of 7 gives 14.3%. ERR-PARA is the one probe never run.
    QTest::newRow("TSP hottest first") << "TSP"
        << QStringList{read,
                       QStringLiteral("     1            2   28.6%  PAY MAIN-PARA (Label, line 10, probe 1)"),
                       QStringLiteral("     3            2   28.6%  PAY IF-TRUE (Branch, line 22, probe 3)"),
                       QStringLiteral("     4            1   14.3%  PAY IF-FALSE (Branch, line 22, probe 4)"),
                       QStringLiteral("Probes run: 4, never run: 1"),
                       QStringLiteral("  never run: PAY ERR-PARA (Label, line 30, probe 5)"), kSkipped1, kSkipped2, kSkipped3};
    // Each number matches the last position of that probe in the case's run order. CALC-PARA runs
    // 2nd and 4th in TC1 and shows 4. TC1 used five lines and TC2 two, because TC2's CALC line was
    // cut.
    QTest::newRow("TST run order per case") << "TST"
        << QStringList{QStringLiteral("Test case TC1: 5 probes passed"),
                       QStringLiteral("       1  PAY MAIN-PARA (Label, line 10, probe 1)"),
                       QStringLiteral("       4  PAY CALC-PARA (Label, line 20, probe 2)"),
                       QStringLiteral("       5  PAY IF-TRUE (Branch, line 22, probe 3)"),
                       QStringLiteral("Test case TC2: 2 probes passed"),
                       QStringLiteral("       2  PAY IF-FALSE (Branch, line 22, probe 4)"), kSkipped3};
    // Paragraphs are the three Label probes and branches the two Branch probes. TC1 reaches MAIN
    // and CALC (2 of 3) and IF-TRUE (1 of 2). TC2 reaches only MAIN and IF-FALSE. The union gives
    // 2 of 3, 2 of 2 and 4 of 5.
    QTest::newRow("TSC per case and in total") << "TSC"
        << QStringList{QStringLiteral("  TC1: paragraphs 2 of 3 (66.7%), branches 1 of 2 (50.0%), probes 3 of 5 (60.0%)"),
                       QStringLiteral("  TC2: paragraphs 1 of 3 (33.3%), branches 1 of 2 (50.0%), probes 2 of 5 (40.0%)"),
                       QStringLiteral("  TC3: never ran (no trace line), skipped"),
                       QStringLiteral("  PAY: paragraphs 2 of 3 (66.7%), branches 2 of 2 (100.0%), probes 4 of 5 (80.0%)"),
                       QStringLiteral("Total: paragraphs 2 of 3 (66.7%), branches 2 of 2 (100.0%), probes 4 of 5 (80.0%)"),
                       QStringLiteral("  PAY ERR-PARA (Label, line 30, probe 5)"), kSkipped1};
    // Gain is counted in log order. TC1 adds MAIN and CALC (2 of 3). TC2 reaches only MAIN, which
    // is already counted, so it adds 0.
    QTest::newRow("TSM per execution log") << "TSM"
        << QStringList{QStringLiteral("  Cases listed: 3, run: 2, passed: 2, failed: 1, other result: 0, never ran: 1"),
                       QStringLiteral("  TC1 [passed]: paragraphs reached 2 of 3 (66.7%), coverage gained 2 (66.7%)"),
                       QStringLiteral("  TC2 [failed]: paragraphs reached 1 of 3 (33.3%), coverage gained 0 (0.0%)"),
                       QStringLiteral("  TC3 [passed]: never ran (no trace line), skipped"),
                       QStringLiteral("  Paragraphs reached by this log: 2 of 3 (66.7%)")};
    // The log lists each method with the cases that reached it, and each case with the paragraphs
    // it reached and their count. ERR-PARA is reached by no case.
    QTest::newRow("CTA both directions") << "CTA"
        << QStringList{QStringLiteral("Case TC3: never ran (no trace line), skipped"),
                       QStringLiteral("  PAY MAIN-PARA (Label, line 10, probe 1): TC1, TC2"),
                       QStringLiteral("  PAY CALC-PARA (Label, line 20, probe 2): TC1"),
                       QStringLiteral("  PAY ERR-PARA (Label, line 30, probe 5): no case"),
                       QStringLiteral("  TC1 (2): PAY MAIN-PARA, PAY CALC-PARA"),
                       QStringLiteral("  TC2 (1): PAY MAIN-PARA")};
}

void TestTestTools::logs()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(writeFixture(dir));
    Tool tool;
    QVERIFY(toolByCode(code, tool));
    LogInput in;
    in.methodsPath = dir.filePath("methods.csv");
    in.tracePaths << dir.filePath("trace.csv");
    // Coverage reads the case list, while Metrics and CaseCode read the execution log with
    // results. The other tools get no case file.
    if (tool == Tool::Coverage)
        in.caseFiles.push_back(readCaseFile(dir.filePath("cases.csv")));
    else if (tool == Tool::Metrics || tool == Tool::CaseCode)
        in.caseFiles.push_back(readCaseFile(dir.filePath("exec.csv")));
    const QString logPath = dir.filePath(QLatin1String(toolInfo(tool).logName));
    const RunResult r = runFiles(tool, in, logPath);
    QCOMPARE(r.status, int(ToolRuntime::ExitOk));
    QCOMPARE(r.lines, 10);
    const QString written = QString::fromUtf8(fileBytes(logPath));
    for (const QString &line : std::as_const(expected)) {
        // On a miss, the whole log is printed before the check fails, so the difference can be
        // seen.
        if (!r.log.contains(line))
            qWarning().noquote() << r.log.join(u'\n');
        QVERIFY2(r.log.contains(line), qPrintable(line));
        // The line must be both in the log the call returns and in the file it writes.
        QVERIFY(written.contains(line));
    }
}

void TestTestTools::emptyMethodList()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("methods.csv"), "Probe,Program,Method,Kind,Line\n"));
    QVERIFY(writeBytes(dir.filePath("trace.csv"), kTrace));
    QVERIFY(writeBytes(dir.filePath("cases.csv"), kCases));
    // The first three members stay empty. After them come the method list, the trace files and one
    // case file, in that order.
    LogInput in{{}, {}, {}, dir.filePath("methods.csv"), {dir.filePath("trace.csv")}, {readCaseFile(dir.filePath("cases.csv"))}};
    const RunResult r = runFiles(Tool::Coverage, in, dir.filePath("coverage.log"));
    QCOMPARE(r.status, int(ToolRuntime::ExitOk));
    // A header-only list has no probes, yet the run still succeeds and explains why nothing
    // counts.
    QVERIFY(r.log.contains(QStringLiteral("The method list holds no probes: every trace line is skipped.")));
    QVERIFY(r.log.contains(QStringLiteral("Trace lines read: 10, used: 0, test cases: 0")));
    // There are 9 unknown-probe lines, and the list of locations is cut after five with "...".
    QVERIFY(r.log.contains(QStringLiteral("    unknown probe number (trace of another instrumentation?): 9 (trace.csv:1, trace.csv:2, trace.csv:3, trace.csv:4, trace.csv:5, ...)")));
    // With 0 of 0, the percentage is shown as "-" instead of being computed.
    QVERIFY(r.log.contains(QStringLiteral("Total: paragraphs 0 of 0 (-), branches 0 of 0 (-), probes 0 of 0 (-)")));
}

void TestTestTools::unreadableMethodList()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("trace.csv"), kTrace));
    // Both the method list and the second trace file are missing.
    LogInput in{{}, {}, {}, dir.filePath("gone.csv"), {dir.filePath("trace.csv"), dir.filePath("gone.trc")}, {}};
    const RunResult r = runFiles(Tool::Profile, in, dir.filePath("profile.log"));
    QCOMPARE(r.status, int(ToolRuntime::ExitSourcesFailed));
    QVERIFY(!r.error.isEmpty());
    // The skip reason names the missing method list's path, and the log file is still written even
    // though the status is an error.
    QVERIFY(r.log.contains(QStringLiteral("    method list not readable, nothing counted: 1 (%1)").arg(dir.filePath("gone.csv"))));
    QVERIFY(QFileInfo::exists(dir.filePath("profile.log")));
}

// Lines cut by the reader's block boundary are read whole.
void TestTestTools::longTraceAcrossBlocks()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("methods.csv"), kMethods));
    QByteArray trace;
    const int n = 400000;   // about 8 MB, two blocks and more
    for (int i = 0; i < n; ++i)
        trace += QByteArray("PAY,") + QByteArray::number(1 + i % 5) + ",Label,10,CASE-" + QByteArray::number(i % 3) + '\n';
    QVERIFY(writeBytes(dir.filePath("trace.csv"), trace));
    const MethodList m = readMethodList(dir.filePath("methods.csv"));
    TraceReader reader(m, {});
    QVERIFY(reader.addFile(dir.filePath("trace.csv")));
    const TraceData t = reader.take();
    QCOMPARE(t.lines, n);
    // used equal to n means no line was dropped, including lines split at a block edge.
    QCOMPARE(t.used, n);
    QVERIFY(t.skipped.empty());
    QCOMPARE(t.cases.size(), size_t(3));
    for (quint64 v : t.total)
        QCOMPARE(v, quint64(n / 5));
}

void TestTestTools::programOnLastXml()
{
    QTemporaryDir dir;
    const QString out = dir.path();
    // The staged copies have SRC000n names under workinp. The Orig_ paths in the XML point to
    // files that are never written, so the program must read the staged names.
    QVERIFY(writeBytes(out + "/workinp/SRC0001.csv", kCases));
    QVERIFY(writeBytes(out + "/workinp/SRC0002.csv", kMethods));
    QVERIFY(writeBytes(out + "/workinp/SRC0003.csv", kTrace));
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<Quenbar>\n"
                           " <Names ProductName=\"ACME\" SystemName=\"Pay\" Language=\"COB85\" Version=\"1\"/>\n"
                           " <Input_Dir>workinp</Input_Dir>\n <Files>\n"
                           "  <Orig_TestCases>/home/u/cases.csv</Orig_TestCases>\n  <TestCases>SRC0001.csv</TestCases>\n"
                           "  <Orig_Methods>/home/u/methods.csv</Orig_Methods>\n  <Methods>SRC0002.csv</Methods>\n"
                           "  <Orig_Trace_File>/home/u/t.csv</Orig_Trace_File>\n  <TraceFile>SRC0003.csv</TraceFile>\n"
                           " </Files>\n</Quenbar>\n";
    QVERIFY(writeBytes(out + "/last.xml", xml));
    QProcess p;
    p.setWorkingDirectory(out);
    // The program writes coverage.log into its working folder, next to last.xml.
    p.start(QStringLiteral(TSC_BINARY), {QStringLiteral("last.xml")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), int(ToolRuntime::ExitOk));
    const QString log = QString::fromUtf8(fileBytes(out + "/coverage.log"));
    QVERIFY2(log.contains(QStringLiteral("Total: paragraphs 2 of 3 (66.7%), branches 2 of 2 (100.0%)")), qPrintable(log));
    // The heading takes its names from the ProductName and SystemName attributes.
    QVERIFY(log.contains(QStringLiteral("Test coverage of ACME Pay")));

    // The shell's cancel request stops the reading; the log says so.
    QVERIFY(writeBytes(out + "/Semaphore.xml", QByteArray()));
    p.start(QStringLiteral(TSC_BINARY), {QStringLiteral("last.xml")});
    QVERIFY(p.waitForFinished(30000));
    // The empty Semaphore.xml is enough to cancel the run, which then ends with ExitCancelled and
    // notes this in the log.
    QCOMPARE(p.exitCode(), int(ToolRuntime::ExitCancelled));
    QVERIFY(fileBytes(out + "/coverage.log").contains("Cancelled: the traces were read only in part."));
    // Removing the file lets the next run go through uncancelled.
    QVERIFY(QFile::remove(out + "/Semaphore.xml"));

    // Without a trace file the program says so and stops.
    QByteArray noTrace = xml;
    // Only the staged trace name is removed, and Orig_Trace_File stays, yet the parameter file
    // counts as naming no trace file.
    noTrace.replace("<TraceFile>SRC0003.csv</TraceFile>", "");
    QVERIFY(writeBytes(out + "/last.xml", noTrace));
    p.start(QStringLiteral(TSC_BINARY), {QStringLiteral("last.xml")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), int(ToolRuntime::ExitBadParameterFile));
    QVERIFY(fileBytes(out + "/coverage.log").contains("names no trace file"));
}

void TestTestTools::shellCommand_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logLine");
    // Rows with status 2 are usage errors that produce no JSON or log to check. "missing trace
    // file" still counts the readable file (10 read, 7 used) but ends with 1. The same file given
    // twice doubles the counts to 20 and 14.
    QTest::newRow("TSC") << QStringList{"TSC", "--cases", "cases.csv", "--traces", "trace.csv"} << 0
                         << "Total: paragraphs 2 of 3 (66.7%), branches 2 of 2 (100.0%), probes 4 of 5 (80.0%)";
    QTest::newRow("two trace files count twice") << QStringList{"TSP", "--traces", "trace.csv", "trace.csv"} << 0
                                                 << "Trace lines read: 20, used: 14, test cases: 2";
    QTest::newRow("missing trace file") << QStringList{"TSP", "--traces", "trace.csv", "gone.csv"} << 1
                                        << "Trace lines read: 10, used: 7, test cases: 2";
    QTest::newRow("TSC without cases") << QStringList{"TSC", "--traces", "trace.csv"} << 2 << QString();
    QTest::newRow("no trace") << QStringList{"CTA", "--cases", "exec.csv"} << 2 << QString();
    QTest::newRow("unknown tool") << QStringList{"TSX", "--traces", "trace.csv"} << 2 << QString();
}

void TestTestTools::shellCommand()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, logLine);
    QTemporaryDir dir;
    QVERIFY(writeFixture(dir));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // The command is "test-tool <code> out --methods methods.csv --json" followed by the row's
    // other options. Relative paths resolve in the temporary folder.
    const QStringList arguments = QStringList{"test-tool", options.first(), "out", "--methods", "methods.csv", "--json"}
                                  + options.mid(1);
    p.start(QStringLiteral(QUENBAR_SHELL_BINARY), arguments);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), status);
    if (status == 2)
        return;
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // "ok" is true only for status 0, and "log" is the absolute path of out/ joined with the
    // tool's log name.
    QCOMPARE(json.value("ok").toBool(), status == 0);
    Tool tool;
    QVERIFY(toolByCode(options.first(), tool));
    const QString log = dir.filePath(QStringLiteral("out/") + QLatin1String(toolInfo(tool).logName));
    QCOMPARE(json.value("log").toString(), log);
    QVERIFY2(QString::fromUtf8(fileBytes(log)).contains(logLine), qPrintable(logLine));
}

QTEST_GUILESS_MAIN(TestTestTools)
#include "tst_testtools.moc"
