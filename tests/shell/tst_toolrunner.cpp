/*
 * Tests the tool runner against a recording host: `TRecordingHost` stands in for the window and
 * logs every callback, and each tool is a small shell script written into a temporary output
 * directory. The first tests drive the console line splitter and the static command builder
 * directly. The rest start real processes and cover a full command-file run, refused and failed
 * starts, cancel, forced kill and teardown during a run, the console relay, the step order of
 * `RunTool` and the output-directory lock. Most runs are asynchronous: `StartProcess` or `RunTool`
 * returns at once and the test then spins the event loop until the host's `runEnded` sets `ended`.
 */
#include "ToolRunner.h"

#include "TextFile.h"
#include "core/TestReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>

namespace {

// The window's side of a run, recorded.
class TRecordingHost : public IToolRunHost
{
public:
    // Returned by `reporter()`; tests preset message answers on it and afterwards read back the
    // errors, warnings and questions the runner reported.
    TTestReporter bar;
    // One entry per `setBatchRunning` call: a run that ends records `{true, false}`, and an empty
    // list shows the runner never got as far as starting.
    QList<bool> batchRunning;
    QList<TRunType> postRuns;
    QStringList lines;
    QList<TRunProgress> ticks;
    // Set by `runEnded`; `waitForEnd` polls this flag.
    bool ended = false;
    bool cancelled = false;
    // Counts `hideProgress` calls; a start that fails still hides the progress exactly once.
    int hidden = 0;
    QStringList steps;       // the steps of a whole run, in order
    bool prepared = true;    // what the preparation answers
    // Answer of `languageInstalled`; false makes `RunTool` ask before doing anything.
    bool installed = true;

    IReporter *reporter() override { return &bar; }
    void setBatchRunning(bool running) override { batchRunning << running; }
    // Ignored: no test checks the cancel button's state.
    void setCancelRunEnabled(bool) override {}
    void showProgress(const TRunProgress &progress) override { ticks << progress; }
    void hideProgress() override { ++hidden; }
    void consoleLine(const QString &line) override { lines << line; }
    void postRun(TRunType type) override { postRuns << type; }
    void runEnded(const QString &, bool wasCancelled) override
    {
        ended = true;
        cancelled = wasCancelled;
    }
    void checkOutputDirectory() override { steps << QStringLiteral("check"); }
    // Keeps only the text before the first colon, so a caption carrying a time records as e.g. "
    // Last batch started at" and the expected step list stays fixed.
    void setBatchCaption(const QString &suffix) override { steps << suffix.section(u':', 0, 0); }
    void showRunPages() override { steps << QStringLiteral("pages"); }
    bool prepareRun(TRunType type) override
    {
        // Records the type as its integer, so an analysis run logs "prepare 1" and an export
        // conversion "prepare 2".
        steps << QStringLiteral("prepare %1").arg(int(type));
        return prepared;
    }
    // The flag is recorded as 0 or 1, so disabling logs "viewers 0".
    void setLogViewersEnabled(bool enabled) override { steps << QStringLiteral("viewers %1").arg(enabled); }
    bool languageInstalled() override { return installed; }
    void setApplicationTitle(const QString &title) override { steps << title; }
};

// A tool written as a shell script in the output directory.
QString writeTool(const QString &folder, const QString &name, const QString &body)
{
    // Returns a null string if the file cannot be opened, otherwise the full path, which tests
    // pass straight to the runner.
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The shebang line lets the script be started directly as a program.
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    // Adds the owner execute bit; `relayedEnds` removes it again to make a tool that cannot start.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

bool waitForEnd(TRecordingHost &host, int ms = 20000)
{
    // `qWaitFor` processes events between polls, so the queued process signals that lead to
    // `runEnded` are delivered; it gives false after `ms` if the run never ends.
    return QTest::qWaitFor([&] { return host.ended; }, ms);
}

} // namespace

// Qt Test case for `TToolRunner` and its line splitter; each private slot is a test, and a slot
// ending in `_data` supplies rows to the test of the same name.
class TestToolRunner : public QObject
{
    Q_OBJECT

private slots:
    void consoleLines_data();
    void consoleLines();
    void commands_data();
    void commands();
    void runWritesConsoleLogAndEnds();
    void prohibitedStartsNothing();
    void cancelStopsTheTool();
    void toolIgnoringTheCancelIsKilled();
    void destroyedDuringARun();
    void relayedConsoleMarksEntities();
    void relayedEnds_data();
    void relayedEnds();
    void wholeRunInOrder();
    void runThatStartsNothing_data();
    void runThatStartsNothing();
    void incompleteInstallationAsksFirst();
    void busyOutputDirectoryIsRefused();
};

void TestToolRunner::consoleLines_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("pending");
    // CR LF, a lone LF and a lone CR each end one line, so this chunk yields "a", "b", "c", "d"
    // with nothing left pending.
    QTest::newRow("line ends of every kind") << QStringList{QStringLiteral("a\r\nb\nc\rd\n")}
                                             << QStringList{"a", "b", "c", "d"} << QString();
    // The first chunk has no line end and yields nothing. The second completes the line, and
    // "next" stays pending because no terminator follows it.
    QTest::newRow("a line completed by the next chunk")
        << QStringList{QStringLiteral("Orig Sour"), QStringLiteral("ce File = X\nnext")}
        << QStringList{"Orig Source File = X"} << QStringLiteral("next");
    // The CR ending the first chunk already ends "one"; the LF opening the next chunk must not
    // produce an extra empty line.
    QTest::newRow("CR LF split over two chunks ends one line")
        << QStringList{QStringLiteral("one\r"), QStringLiteral("\ntwo\r\n")} << QStringList{"one", "two"} << QString();
    // Two LFs in a row give two empty lines before "x".
    QTest::newRow("empty lines are lines") << QStringList{QStringLiteral("\n\nx\n")} << QStringList{"", "", "x"}
                                           << QString();
}

void TestToolRunner::consoleLines()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, lines);
    QFETCH(QString, pending);
    TConsoleLineSplitter splitter;
    QStringList got;
    for (const QString &chunk : chunks)
        got << splitter.Feed(chunk);
    QCOMPARE(got, lines);
    // `Pending` does not consume the tail, since `Flush` on the next line still returns it.
    QCOMPARE(splitter.Pending(), pending);
    // `Flush` turns an unterminated tail into a last line and gives an empty list, not one empty
    // line, when nothing is pending.
    QCOMPARE(splitter.Flush(), pending.isEmpty() ? QStringList() : QStringList{pending});
}

void TestToolRunner::commands_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("commandFile");
    QTest::addColumn<bool>("captureLog");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    const QString tool = QStringLiteral("/opt/tools/COBReDoc");
    QTest::newRow("analysis") << 1 << false << false << tool << QStringList{"last.xml"};
    // Capturing the log appends the redirection as two separate arguments, ">" and "Console.log".
    QTest::newRow("analysis with the console log") << 1 << false << true << tool
                                                   << QStringList{"last.xml", ">", "Console.log"};
    // With the command file the program becomes the command runner and `lastbatch.cmd` replaces
    // `last.xml`.
    QTest::newRow("analysis through the command file")
        << 1 << true << true << QStringLiteral("/opt/q/cmdrun") << QStringList{"lastbatch.cmd", ">", "Console.log"};
    // Type 2 builds the plain tool command even when the command-file flag is set.
    QTest::newRow("conversion ignores the command file") << 2 << true << false << tool << QStringList{"last.xml"};
}

void TestToolRunner::commands()
{
    QFETCH(int, type);
    QFETCH(bool, commandFile);
    QFETCH(bool, captureLog);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // `CommandFor` is static; every row passes the same tool and command-runner paths, so only the
    // flags and type vary.
    const TToolRunner::TCommand c = TToolRunner::CommandFor(TRunType(type), commandFile, QStringLiteral("/opt/tools/COBReDoc"),
                                                            captureLog, QStringLiteral("/opt/q/cmdrun"));
    QCOMPARE(c.program, program);
    QCOMPARE(c.arguments, arguments);
}

// Runs a whole command file through the command runner. Checks the host callbacks, each tool call
// in order, the captured console log and the cleanup of the output directory afterwards.
void TestToolRunner::runWritesConsoleLogAndEnds()
{
    QTemporaryDir out;
    // A tool in a folder with a blank, named with ".exe" as the command file
    // names programs (or without it), given "last.xml;0000"-style arguments:
    // each call appends its argument and the parameter file's first line.
    QDir(out.path()).mkpath(QStringLiteral("My Tools"));
    // Each call appends "$1" and the first line of `last.xml` to `calls` and prints "called $1".
    // `tr` drops carriage returns so the recorded line matches either way the parameter file ends
    // its lines.
    const QString tool = writeTool(out.filePath(QStringLiteral("My Tools")), QStringLiteral("WAAAudit"),
                                   QStringLiteral("echo \"$1 $(head -n 1 last.xml | tr -d '\\r')\" >> calls; echo \"called $1\""));
    // The ".exe" name has no file behind it; the two calls made under it appear in `calls`, so the
    // command runner resolves it to the script.
    const QString exe = QDir::toNativeSeparators(tool) + QStringLiteral(".exe");
    // One parameter file per module; the command file renames each to `last.xml` in turn and back
    // afterwards.
    TextFile::writeLines(out.filePath(QStringLiteral("last0001.xml")), {QStringLiteral("module 1")});
    TextFile::writeLines(out.filePath(QStringLiteral("last0002.xml")), {QStringLiteral("module 2")});
    // The last line names a path above the output directory; the run must still complete and leave
    // both module files in place.
    TextFile::writeLines(out.filePath(QStringLiteral("lastbatch.cmd")),
                         {QStringLiteral("ECHO ON"), QStringLiteral("ren last0001.xml last.xml"),
                          exe + QStringLiteral(" last.xml;0000 "), exe + QStringLiteral(" last.xml;9999 "),
                          QStringLiteral("ren last.xml last0001.xml"), QStringLiteral("ren last0002.xml last.xml"),
                          QDir::toNativeSeparators(tool) + QStringLiteral(" last.xml;0000 "),
                          QStringLiteral("ren last.xml last0002.xml"),
                          QStringLiteral("ren ../escape last.xml")});
    TextFile::writeText(out.filePath(QStringLiteral("Semaphore.xml")), QString()); // a stale request goes first
    TRecordingHost host;
    TToolRunner runner(host);
    // With `captureLog` the tool's standard output is written to `Console.log` in the output
    // directory.
    runner.Settings.captureLog = true;
    runner.Settings.commandRunner = QStringLiteral(QUENBAR_CMDRUN);
    runner.JobName = QStringLiteral("Legacy");
    runner.NumberOfModules = 2;
    runner.NumberOfSourceFiles = 3;
    // `ResetProgress` builds the caption from `JobName` and the counts; with 3 source files the
    // sources maximum comes out at 30.
    runner.ResetProgress();
    QCOMPARE(runner.Progress().caption, QStringLiteral("Started processing project Legacy - Modules 0 of 2 - Sources 0 of 3"));
    QCOMPARE(runner.Progress().sourcesMaximum, 30);
    // The tool path is empty because the command file names the programs; the command is the
    // runner with "lastbatch.cmd > Console.log".
    const TToolRunner::TCommand c =
        TToolRunner::CommandFor(TRunType::Analysis, true, QString(), true, runner.Settings.commandRunner);
    // `StartProcess` returns as soon as the process is started, with the runner watching it.
    QVERIFY(runner.StartProcess(c.program, c.arguments, out.path(), TRunType::Analysis));
    QVERIFY(runner.Watching());
    QVERIFY(waitForEnd(host));
    QCOMPARE(host.batchRunning, (QList<bool>{true, false}));
    QCOMPARE(host.postRuns, QList<TRunType>{TRunType::Analysis});
    QCOMPARE(host.hidden, 1);
    QVERIFY(!host.cancelled);
    QVERIFY(!host.ticks.isEmpty()); // the tick after the wait at least
    // The completion message is reported as a warning, not an error.
    QCOMPARE(host.bar.warnings(), QStringList{QStringLiteral("Analysis completed, processing finished")});
    // Three calls in command-file order; the first two see module 1's parameter file and the third
    // sees module 2's.
    QCOMPARE(TextFile::readLines(out.filePath(QStringLiteral("calls"))),
             (QStringList{"last.xml;0000 module 1", "last.xml;9999 module 1", "last.xml;0000 module 2"}));
    // `Console.log` holds only the tool's own output, none of the command file's echoed lines.
    QCOMPARE(TextFile::readLines(out.filePath(QStringLiteral("Console.log"))),
             (QStringList{"called last.xml;0000", "called last.xml;9999", "called last.xml;0000"}));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("last0001.xml"))));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("last0002.xml"))));
    // The stale `Semaphore.xml` written before the start is gone after the run.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("Semaphore.xml"))));
    // Watching may stop only after `runEnded`, so this is polled instead of checked once.
    QTRY_VERIFY(!runner.Watching());
}

void TestToolRunner::prohibitedStartsNothing()
{
    QTemporaryDir out;
    const QString tool = writeTool(out.path(), QStringLiteral("tool"), QStringLiteral("touch ran"));
    TRecordingHost host;
    TToolRunner runner(host);
    runner.Prohibited = true;
    // Refused before any process exists; the error joins program and arguments with spaces.
    QVERIFY(!runner.StartProcess(tool, {QStringLiteral("last.xml")}, out.path(), TRunType::Analysis));
    QCOMPARE(host.bar.errors(), QStringList{QStringLiteral("Batch run prohibited : ") + tool + QStringLiteral(" last.xml")});
    QVERIFY(host.batchRunning.isEmpty());
    QVERIFY(!runner.Watching());
    // Gives a tool that had started wrongly time to create `ran`.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("ran"))));
}

// The tool loops until `Semaphore.xml` exists and then writes `stopped`. That file existing right
// after `CancelRun` returns shows the cancel creates the semaphore and waits for the tool to end.
void TestToolRunner::cancelStopsTheTool()
{
    QTemporaryDir out;
    const QString tool = writeTool(out.path(), QStringLiteral("tool"),
                                   QStringLiteral("while [ ! -e Semaphore.xml ]; do sleep 0.05; done; touch stopped"));
    TRecordingHost host;
    // Answers yes to the confirmation question that `CancelRun` asks.
    host.bar.answerMessage(mbYes);
    TToolRunner runner(host);
    QVERIFY(runner.StartProcess(tool, {QStringLiteral("last.xml")}, out.path(), TRunType::Analysis));
    QTest::qWait(300);
    QVERIFY(!host.ended);
    // `CancelRun` may end by throwing `EAbort` after its reports; both outcomes are accepted, and
    // the checks below hold either way.
    try {
        runner.CancelRun();
    } catch (const EAbort &) {
        // the report ends the command
    }
    // The end is reported synchronously inside the cancel, without waiting for the event loop.
    QVERIFY(host.ended);
    QVERIFY(host.cancelled);
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("stopped"))));
    QCOMPARE(host.bar.askedMessages().size(), 1);
    QCOMPARE(host.bar.askedMessages().first().text, QStringLiteral("Do you really want to cancel processing?"));
    QCOMPARE(host.bar.errors(), (QStringList{QStringLiteral("Process cancelled, analysis incomplete!"),
                                             QStringLiteral("Background process cancelled!")}));
}

// Neither the tool nor its background `sleep` looks at the semaphore. After `KillGraceMs` the
// runner must terminate both, well before the 60 s sleep would end.
void TestToolRunner::toolIgnoringTheCancelIsKilled()
{
    QTemporaryDir out;
    // The tool and what it started ignore the request: the kill reaches both.
    const QString tool = writeTool(out.path(), QStringLiteral("tool"),
                                   QStringLiteral("sleep 60 & echo $! > child.pid; wait"));
    TRecordingHost host;
    TToolRunner runner(host);
    runner.KillGraceMs = 300;
    QVERIFY(runner.StartProcess(tool, {QStringLiteral("last.xml")}, out.path(), TRunType::Analysis));
    QElapsedTimer timer;
    timer.start();
    // `StopRun` returns only after the run has ended, as the next check shows.
    runner.StopRun();
    QVERIFY(host.ended);
    QVERIFY(timer.elapsed() < 20000);
    QVERIFY(host.bar.errors().first().startsWith(QStringLiteral("The tool did not stop on request and was terminated: ")));
    QCOMPARE(host.bar.errors().last(), QStringLiteral("Process cancelled, analysis incomplete!"));
    const QStringList pid = TextFile::readLines(out.filePath(QStringLiteral("child.pid")));
    QCOMPARE(pid.size(), 1);
    // The child counts as stopped when its `/proc` entry is gone or its status shows zombie state,
    // meaning it was killed but not yet reaped.
    QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/") + pid.first()) || QProcess::execute(
                    QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("grep -q '^State:.*Z' /proc/") + pid.first()
                                                                          + QStringLiteral("/status")}) == 0);
}

void TestToolRunner::destroyedDuringARun()
{
    QTemporaryDir out;
    // `exec` makes the running process the `sleep` itself, with no shell left between the runner
    // and it.
    const QString tool = writeTool(out.path(), QStringLiteral("tool"), QStringLiteral("exec sleep 60"));
    TRecordingHost host;
    auto runner = std::make_unique<TToolRunner>(host);
    QVERIFY(runner->StartProcess(tool, {QStringLiteral("last.xml")}, out.path(), TRunType::Analysis));
    QTest::qWait(100);
    QElapsedTimer timer;
    timer.start();
    // Destroying the runner mid-run must stop the tool within 10 s, with no callback to the host.
    runner.reset();
    QVERIFY(timer.elapsed() < 10000);
    // Nothing more reached the host: no post-run processing during teardown.
    QVERIFY(host.postRuns.isEmpty());
    QVERIFY(!host.ended);
}

// Runs the tool through the console relay program. One line arrives in two pieces 0.7 s apart and
// the final "done" has no line end.
void TestToolRunner::relayedConsoleMarksEntities()
{
    QTemporaryDir out;
    // A line that arrives in two pieces is shown once, whole.
    const QString tool = writeTool(out.path(), QStringLiteral("tool"),
                                   QStringLiteral("echo 'Orig Source File = SRC0001.cbl'\n"
                                                  "printf 'Orig Source File = SR'; sleep 0.7; echo 'C0002.cbl'\n"
                                                  "printf 'done'"));
    TRecordingHost host;
    TToolRunner runner(host);
    runner.Settings.consoleCapture = true;
    runner.Settings.relayProgram = QStringLiteral(QUENBAR_CONSOLE_STUB);
    runner.JobName = QStringLiteral("Legacy");
    runner.StagedFiles = 2;
    // With `StagedFiles` and `Kind` 1 the caption counts entities instead of modules and sources.
    runner.Kind = 1;
    runner.ResetProgress();
    QCOMPARE(runner.Progress().caption, QStringLiteral("Started processing project Legacy - Entity 0 of 2 "));
    QVERIFY(runner.StartProcess(tool, {QStringLiteral("last.xml"), QStringLiteral(">"), QStringLiteral("Console.log")},
                                out.path(), TRunType::Analysis));
    QVERIFY(waitForEnd(host));
    const QStringList expected{QStringLiteral("Orig Source File = SRC0001.cbl"), QStringLiteral("Orig Source File = SRC0002.cbl"),
                               QStringLiteral("done")};
    QCOMPARE(host.lines, expected);
    QCOMPARE(TextFile::readLines(out.filePath(QStringLiteral("Console.log"))), expected);
    // Each "Orig Source File =" line advances the entity count, and the caption shows the name
    // after " = "; two such lines give "Entity 2 of 2 - SRC0002.cbl".
    QCOMPARE(runner.Progress().modulesPosition, 2);
    QCOMPARE(runner.Progress().caption, QStringLiteral("Started processing project Legacy - Entity 2 of 2 - SRC0002.cbl"));
    // Checked as the runner produces it after the two counted lines and the final one.
    QCOMPARE(runner.Progress().applicationTitle, QStringLiteral("3 of 2 - Legacy"));
}

// Through the relay a crash is still a crash, an exit code is the tool's
// own, and a program the relay cannot start is a start that failed.
void TestToolRunner::relayedEnds_data()
{
    QTest::addColumn<QString>("body");          // null: no such program
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("error");         // the start of the one error, empty: none
    // The shell sends SIGSEGV to itself, so the tool dies from a signal.
    QTest::newRow("crashes") << QStringLiteral("kill -SEGV $$") << true << QStringLiteral("The tool ended abnormally: ");
    QTest::newRow("ends with 255") << QStringLiteral("exit 255") << true << QString();
    // The tool's own exit code 127 must not be read as the relay failing to start it.
    QTest::newRow("ends with 127 itself") << QStringLiteral("exit 127") << true << QString();
    // A null body makes the test use a path where no file is ever written.
    QTest::newRow("does not exist") << QString() << true
                                    << QStringLiteral("Failed to start batch processing task System Error : 2 - No such file or directory");
    QTest::newRow("not executable") << QStringLiteral("exit 0") << false
                                    << QStringLiteral("Failed to start batch processing task System Error : 13 - Permission denied");
}

void TestToolRunner::relayedEnds()
{
    QFETCH(QString, body);
    QFETCH(bool, executable);
    QFETCH(QString, error);
    QTemporaryDir out;
    // `isNull` tells the "does not exist" row apart; every other row writes a script.
    QString tool = body.isNull() ? out.filePath(QStringLiteral("missing")) : writeTool(out.path(), QStringLiteral("tool"), body);
    if (!executable)
        QVERIFY(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    TRecordingHost host;
    TToolRunner runner(host);
    runner.Settings.consoleCapture = true;
    runner.Settings.relayProgram = QStringLiteral(QUENBAR_CONSOLE_STUB);
    // Through the relay even a program that cannot run starts, because the relay process itself
    // starts; the failure is reported when the run ends.
    QVERIFY(runner.StartProcess(tool, {QStringLiteral("last.xml")}, out.path(), TRunType::Analysis));
    QVERIFY(waitForEnd(host));
    // Every row, including the failed starts, records the batch as running and then stopped.
    QCOMPARE(host.batchRunning, (QList<bool>{true, false}));
    QStringList errors = host.bar.errors();
    errors.removeAll(QStringLiteral("Analysis completed, processing finished")); // stacked after an error
    if (error.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
    }
}

// Checks that `RunTool` removes the old export log before the run. It then checks the exact order
// of host steps from the output-directory check to the completed title.
void TestToolRunner::wholeRunInOrder()
{
    QTemporaryDir out;
    QDir(out.path()).mkpath(QStringLiteral("Exports"));
    TextFile::writeText(out.filePath(QStringLiteral("Exports/Legacy.log")), QStringLiteral("old"));
    const QString tool = writeTool(out.path(), QStringLiteral("COBReDoc"), QStringLiteral("echo \"$1\" > args"));
    TRecordingHost host;
    TToolRunner runner(host);
    runner.JobName = QStringLiteral("Legacy");
    QVERIFY(runner.RunTool({TRunType::Analysis, tool, false, out.path(), QStringLiteral("Legacy")}));
    // Checked before waiting, so the log is removed during `RunTool` itself.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("Exports/Legacy.log"))));
    QVERIFY(waitForEnd(host));
    // The caption appears twice, once at the start and once with the runtime, each cut at its
    // colon by the host.
    QCOMPARE(host.steps, (QStringList{QStringLiteral("check"), QStringLiteral(" Last batch started at"), QStringLiteral("pages"),
                                      QStringLiteral("prepare 1"), QStringLiteral("viewers 0"),
                                      QStringLiteral(" Last batch runtime"), QStringLiteral("Completed - Legacy")}));
    QCOMPARE(TextFile::readLines(out.filePath(QStringLiteral("args"))), QStringList{QStringLiteral("last.xml")});

    // A preparation that fails starts nothing.
    TRecordingHost stopped;
    // A failed preparation makes `RunTool` return false; "prepare 2" is the last step and the
    // batch never runs.
    stopped.prepared = false;
    TToolRunner second(stopped);
    QVERIFY(!second.RunTool({TRunType::ExportConversion, tool, false, out.path(), QStringLiteral("Legacy")}));
    QCOMPARE(stopped.steps.last(), QStringLiteral("prepare 2"));
    QVERIFY(stopped.batchRunning.isEmpty());
}

// A run that starts nothing reports why, then that nothing started, and
// leaves the job without a running batch.
void TestToolRunner::runThatStartsNothing_data()
{
    QTest::addColumn<QString>("tool");          // below the output directory
    QTest::addColumn<bool>("prohibited");
    QTest::addColumn<QString>("first");         // the first error starts so, the tool's path after it
    QTest::addColumn<QString>("systemError");
    QTest::newRow("missing program") << QStringLiteral("missing") << false << QString()
                                     << QStringLiteral("System Error : 2 - No such file or directory");
    // `last.xml` is written as a plain data file without the execute bit, so starting it fails
    // with permission denied.
    QTest::newRow("not executable") << QStringLiteral("last.xml") << false << QString()
                                    << QStringLiteral("System Error : 13 - Permission denied");
    QTest::newRow("prohibited") << QStringLiteral("tool") << true << QStringLiteral("Batch run prohibited : ")
                                << QString();   // no system error to add
}

// Writes both the tool and `last.xml` every time, so only the row's choice of path and the
// prohibited flag differ.
void TestToolRunner::runThatStartsNothing()
{
    QFETCH(QString, tool);
    QFETCH(bool, prohibited);
    QFETCH(QString, first);
    QFETCH(QString, systemError);
    QTemporaryDir out;
    writeTool(out.path(), QStringLiteral("tool"), QStringLiteral("touch ran"));
    TextFile::writeLines(out.filePath(QStringLiteral("last.xml")), {QStringLiteral("<not a program/>")});
    TRecordingHost host;
    TToolRunner runner(host);
    runner.Prohibited = prohibited;
    QVERIFY(!runner.RunTool({TRunType::Analysis, out.filePath(tool), false, out.path(), QStringLiteral("Legacy")}));
    const QStringList errors = host.bar.errors();
    // A prohibited run reports one error; a failed start reports one naming the tool's path and
    // then the system error.
    QCOMPARE(errors.size(), systemError.isEmpty() ? 1 : 2);
    QVERIFY2(errors.first().startsWith(first) && errors.first().contains(out.filePath(tool)), qPrintable(errors.first()));
    if (!systemError.isEmpty())
        QCOMPARE(errors.last(), QStringLiteral("Failed to start batch processing task ") + systemError);
    QVERIFY(host.batchRunning.isEmpty());
    // Progress is hidden once even though no process started.
    QCOMPARE(host.hidden, 1);
    QVERIFY(!runner.Watching());
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("ran"))));
}

void TestToolRunner::incompleteInstallationAsksFirst()
{
    QTemporaryDir out;
    const QString tool = writeTool(out.path(), QStringLiteral("tool"), QStringLiteral("touch ran"));
    TRecordingHost host;
    // Reports the language as not installed, and the preset "no" declines to continue.
    host.installed = false;
    host.bar.answerMessage(mbNo);
    TToolRunner runner(host);
    try {
        // The refusal may throw `EAbort`; the checks below hold either way.
        runner.RunTool({TRunType::Analysis, tool, false, out.path(), QStringLiteral("Legacy")});
    } catch (const EAbort &) {
        // the error ends the command
    }
    QCOMPARE(host.bar.askedMessages().size(), 1);
    QVERIFY(host.bar.askedMessages().first().text.startsWith(
        QStringLiteral("At least one of the required components for this \r\nlanguage was not found at startup.")));
    QCOMPARE(host.bar.errors(), QStringList{QStringLiteral("Incorrect installation, processing stopped")});
    QVERIFY(host.batchRunning.isEmpty());
    // Gives a wrongly started tool time to create `ran`.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("ran"))));
}

// Another program runs in the output directory (a program holding its
// lock): the run is refused before its preparation; once that program is
// killed, its lock is taken over and held until the run's completion.
void TestToolRunner::busyOutputDirectoryIsRefused()
{
    // Holds the output directory with a separate helper process. The first run is refused before
    // preparation; after the helper is killed, a second run proceeds and holds `Quenbar.lock`
    // until it ends.
    QTemporaryDir out;
    const QString tool = writeTool(out.path(), QStringLiteral("tool"), QStringLiteral("touch ran"));
    QProcess holder;
    // The helper's stderr goes to the test's own; only stdout is read, for its "ready" line.
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(QUENBAR_OUTPUT_HOLDER), {QStringLiteral("--hold-output"), out.path()});
    QVERIFY(holder.waitForStarted());
    QByteArray said;
    // Reads until the helper prints "ready", allowing up to 60 s per wait, so the run is attempted
    // only after that line.
    while (!said.contains("ready\n") && holder.waitForReadyRead(60000))
        said += holder.readAllStandardOutput();
    QVERIFY2(said.contains("ready\n"), said.constData());

    TRecordingHost host;
    TToolRunner runner(host);
    bool aborted = false;
    try {
        runner.RunTool({TRunType::Analysis, tool, false, out.path(), QStringLiteral("Legacy")});
    } catch (const EAbort &) {
        aborted = true;
    }
    QVERIFY(aborted);
    // The error names the directory and the helper's process id.
    QCOMPARE(host.bar.errors(), QStringList{QStringLiteral("Output directory ") + out.path()
                                            + QStringLiteral(" is in use by another program (process ")
                                            + QString::number(holder.processId()) + QLatin1Char(')')});
    QVERIFY(!host.steps.contains(QStringLiteral("prepare 1")));
    QVERIFY(host.batchRunning.isEmpty());

    holder.kill();
    QVERIFY(holder.waitForFinished());
    // Clears the first attempt's records so the second run is judged on its own.
    host.bar.clearRecords();
    QVERIFY(runner.RunTool({TRunType::Analysis, tool, false, out.path(), QStringLiteral("Legacy")}));
    const QString lock = out.filePath(QStringLiteral("Quenbar.lock"));
    // The lock file exists as soon as `RunTool` returns, while the tool is still running.
    QVERIFY(QFileInfo::exists(lock));
    QVERIFY(waitForEnd(host));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("ran"))));
    QVERIFY(!QFileInfo::exists(lock));
}

// Runs the tests on a `QCoreApplication` event loop, without GUI.
QTEST_GUILESS_MAIN(TestToolRunner)
#include "tst_toolrunner.moc"
