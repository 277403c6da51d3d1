// quenbar-shell test-tool TSP|TST|TSC|TSM|CTA OUTPUT_DIR --methods FILE
// --traces FILE... [--cases FILE] [--log FILE] [--json]: one test tool's run
// on files named directly, as the window's tool starts do through
// "last.xml". The log goes to OUTPUT_DIR under the tool's log name unless
// --log names another file.

#include "ShellCommands.h"

#include "Reporting.h"
#include "TestTools.h"
#include "ToolRuntime.h"

#include <QDir>
#include <QJsonArray>

const char *ShellCommands::TestToolUsage()
{
    return "  test-tool TSP|TST|TSC|TSM|CTA OUTPUT_DIR --methods FILE --traces FILE... [--cases FILE] [--log FILE]\n"
           "                        run a test tool over a method list and traces; --cases is the test case\n"
           "                        file (TSC) or the test execution log (TSM, CTA) and required there\n";
}

int ShellCommands::TestTool(const QStringList &arguments)
{
    // Index 0 is the command's name and index 1 the tool code. The code is read before the common
    // parsing because it would otherwise be taken as OUTPUT_DIR.
    if (arguments.size() < 2)
        return Usage("test-tool needs a tool: TSP, TST, TSC, TSM or CTA");
    TestTools::Tool tool;
    if (!TestTools::toolByCode(arguments.at(1), tool))
        return Usage("test-tool: the tool is one of TSP, TST, TSC, TSM, CTA");
    // --traces takes every file up to the next option; the rest is the
    // common form of the commands over an output directory.
    QStringList rest{arguments.at(0)}, traces;
    // Example: "TSP out --traces a.trc b.trc --methods m.txt" gives the traces a.trc and b.trc as
    // absolute paths and leaves "out --methods m.txt" in rest. A positional argument after the
    // trace files is taken as a trace too, so OUTPUT_DIR comes before --traces. Repeated --traces
    // options add up.
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--traces")) {
            rest << arguments.at(i);
            continue;
        }
        while (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--")))
            traces << QFileInfo(arguments.at(++i)).absoluteFilePath();
    }
    TOutputCommand command(QStringLiteral("test-tool"), rest,
                           {QStringLiteral("--methods"), QStringLiteral("--cases"), QStringLiteral("--log")});
    if (!command.UsageError().isEmpty())
        return Usage(qPrintable(command.UsageError()));
    const QString methods = command.Option(QStringLiteral("--methods"));
    const QString cases = command.Option(QStringLiteral("--cases"));
    if (methods.isEmpty())
        return Usage("test-tool needs --methods FILE");
    if (traces.isEmpty())
        return Usage("test-tool needs --traces FILE...");
    // Coverage gets the TSC message; Metrics and CaseCode share the TSM and CTA one.
    const bool needsCases = tool == TestTools::Tool::Coverage || tool == TestTools::Tool::Metrics
                            || tool == TestTools::Tool::CaseCode;
    if (needsCases && cases.isEmpty())
        return Usage(tool == TestTools::Tool::Coverage ? "TSC needs --cases FILE (the test case file)"
                                                       : "TSM and CTA need --cases FILE (the test execution log)");
    const TestTools::ToolInfo &info = TestTools::toolInfo(tool);
    QString logPath = command.Option(QStringLiteral("--log"));
    // A given --log path is made absolute. The default lies in the output directory, which the
    // body creates before the run.
    logPath = logPath.isEmpty() ? command.OutputDirectory() + u'/' + QLatin1String(info.logName)
                                : QFileInfo(logPath).absoluteFilePath();
    return command.Exec([&] {
        TestTools::LogInput in;
        in.methodsPath = QFileInfo(methods).absoluteFilePath();
        in.tracePaths = traces;
        // Only the tools that need it read the case file; for the others --cases is accepted and
        // not read.
        if (needsCases)
            in.caseFiles.push_back(TestTools::readCaseFile(QFileInfo(cases).absoluteFilePath()));
        // Created first so that the default log path inside OUTPUT_DIR can be written.
        QDir().mkpath(command.OutputDirectory());
        const TestTools::RunResult r = TestTools::runFiles(tool, in, logPath);
        // The document is filled before the status check, so it carries the log path and the line
        // count for a failed run as well.
        command.Insert(QStringLiteral("tool"), QLatin1String(info.code));
        command.Insert(QStringLiteral("log"), logPath);
        command.Insert(QStringLiteral("traceLines"), r.lines);
        command.Insert(QStringLiteral("status"), r.status);
        command.Line(QStringLiteral("%1: %2 trace lines read, log %3").arg(QLatin1String(info.code)).arg(r.lines).arg(logPath));
        // A status other than ExitOk fails the command. When the tool gave no message, the error
        // points at the log.
        if (r.status != ToolRuntime::ExitOk)
            command.Reporter().ErrorAndAbort(r.error.isEmpty() ? QStringLiteral("%1: some inputs could not be read, see %2")
                                                                     .arg(QLatin1String(info.code), logPath)
                                                               : r.error);
    });
}
