// The test tools as programs: the inputs "last.xml" names, the log, the
// exit status.
#include "TestTools.h"

#include "Errors.h"
#include "ToolRuntime.h"

#include <QDateTime>
#include <QFileInfo>

namespace TestTools {

namespace {

// The name of the file whose presence in the output directory cancels trace reading; it is checked
// between read blocks.
const QString kSemaphore = QStringLiteral("Semaphore.xml");

// Only these tools read test case files; Profile and Trace work from the method list and traces
// alone.
bool needsCases(Tool tool)
{
    return tool == Tool::Coverage || tool == Tool::Metrics || tool == Tool::CaseCode;
}

} // namespace

// Reads the method list and every trace into counts, builds the tool's log, and writes it unless
// logPath is empty. The status starts at ExitOk and is lowered as problems turn up.
RunResult runFiles(Tool tool, const LogInput &input, const QString &logPath, const std::function<bool()> &cancel)
{
    RunResult r;
    LogInput in = input;
    if (in.date.isEmpty())
        in.date = ToolRuntime::now();
    MethodList methods;
    TraceData traces;
    bool methodsRead = true;
    // An unreadable method list does not end the run: the error is kept, a skip is noted, and a
    // log with empty counts is still built.
    try {
        methods = readMethodList(in.methodsPath);
    } catch (const EQuenbarError &e) {
        methodsRead = false;
        r.error = e.message();
        methods.skipped.add(QStringLiteral("method list not readable, nothing counted"), in.methodsPath);
    }
    if (methodsRead) {
        // Only the Trace tool keeps each case's run order, up to 200000 steps per case; the reader
        // polls cancel before each block.
        TraceReader reader(methods, {tool == Tool::Trace, 200000, cancel});
        for (const QString &path : std::as_const(in.tracePaths)) {
            reader.addFile(path);
            if (reader.data().cancelled)
                break;
        }
        traces = reader.take();
    } else {
        traces.total.assign(methods.methods.size(), 0);
    }
    r.lines = traces.lines;
    r.log = toolLog(tool, in, methods, traces);
    r.status = ToolRuntime::ExitOk;
    // Cancellation, set next, overrides source failures, but a failed log write, set below,
    // overrides both.
    if (!methodsRead || traces.unreadable > 0)
        r.status = ToolRuntime::ExitSourcesFailed;
    // A case file with skips but no entries, such as an unreadable one, counts as a failed source.
    for (const CaseFile &f : in.caseFiles)
        if (f.entries.empty() && !f.skipped.empty())
            r.status = ToolRuntime::ExitSourcesFailed;
    if (traces.cancelled)
        r.status = ToolRuntime::ExitCancelled;
    if (!logPath.isEmpty()) {
        try {
            ToolRuntime::writeLines(logPath, r.log);
        } catch (const EQuenbarError &e) {
            r.error = QStringLiteral("%1 not written: %2").arg(logPath, e.message());
            r.status = ToolRuntime::ExitSourcesFailed;
        }
    }
    return r;
}

// Sorts the job's test files into a LogInput by their tag and passes it to runFiles. A missing
// input ends with ExitBadParameterFile and a one-line log.
int runTool(Tool tool, const QStringList &arguments)
{
    const ToolInfo &info = toolInfo(tool);
    const QString program = QLatin1String(info.code);
    const QString logName = QLatin1String(info.logName);
    ToolRuntime::ToolStart start;
    if (const int status = ToolRuntime::startTool(program, arguments, {kSemaphore, logName}, {}, start))
        return status;
    const QString logPath = start.outDir + u'/' + logName;
    LogInput in;
    in.product = start.job.product;
    in.system = start.job.system;
    QString problem;
    // An unsafe staged name records the problem and returns empty, which ends the file loop below.
    const auto staged = [&](const ToolRuntime::JobFile &f) {
        if (!ToolRuntime::safeRelative(f.staged)) {
            problem = QStringLiteral("The staged name %1 is not inside the input folder").arg(f.staged);
            return QString();
        }
        return start.inputDir + u'/' + QString(f.staged).replace(u'\\', u'/');
    };
    const QString casesTag = tool == Tool::Coverage ? QStringLiteral("TestCases") : QStringLiteral("Test_Exec_Log");
    for (const ToolRuntime::JobFile &f : start.job.testFiles) {
        if (f.staged.isEmpty())
            continue;   // an original that was not staged
        const QString path = staged(f);
        if (path.isEmpty())
            break;
        // Only the first "Methods" file is used; every "TraceFile" is read, in job order.
        if (f.number == QLatin1String("Methods") && in.methodsPath.isEmpty())
            in.methodsPath = path;
        else if (f.number == QLatin1String("TraceFile"))
            in.tracePaths << path;
        else if (needsCases(tool) && f.number == casesTag)
            in.caseFiles.push_back(readCaseFile(path));
    }
    // The checks run in order, so only the first problem found is reported.
    if (problem.isEmpty() && in.methodsPath.isEmpty())
        problem = QStringLiteral("The parameter file names no method list");
    else if (problem.isEmpty() && in.tracePaths.isEmpty())
        problem = QStringLiteral("The parameter file names no trace file");
    else if (problem.isEmpty() && needsCases(tool) && in.caseFiles.empty())
        problem = tool == Tool::Coverage ? QStringLiteral("The parameter file names no test case file")
                                         : QStringLiteral("The parameter file names no test execution log");
    if (!problem.isEmpty()) {
        ToolRuntime::err(program + QStringLiteral(": ") + problem);
        try {
            ToolRuntime::writeLines(logPath, {program + QStringLiteral(": nothing done. ") + problem});
        } catch (const EQuenbarError &) {
        }
        return ToolRuntime::ExitBadParameterFile;
    }
    const QString semaphore = start.outDir + u'/' + kSemaphore;
    // The callback looks for the semaphore each time the reader asks.
    const RunResult r = runFiles(tool, in, logPath, [&] { return QFileInfo::exists(semaphore); });
    if (!r.error.isEmpty())
        ToolRuntime::err(program + QStringLiteral(": ") + r.error);
    ToolRuntime::out(QStringLiteral("%1: %2 trace lines read, %3 written").arg(program).arg(r.lines).arg(logName));
    return r.status;
}

} // namespace TestTools
