#pragma once
// The test tools TSP, TST, TSC, TSM and CTA: they read the instrumenting
// analyser's method list and the traces its probes wrote during test runs,
// and write one log each.
//
// Method list (CSV, an optional header line): probe number, program,
// paragraph or statement, kind, source line.
// Trace (CSV, one line per probe passed): program, probe number, kind,
// source line, test case.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace TestTools {

enum class Tool { Profile, Trace, Coverage, Metrics, CaseCode };

struct ToolInfo
{
    Tool tool;
    const char *code;      // "TSP" ...
    const char *logName;   // "profile.log" ...
};
const ToolInfo &toolInfo(Tool tool);
bool toolByCode(const QString &code, Tool &tool);

struct Method
{
    int probe = 0;
    QString program, name, kind;
    int line = 0;
    bool isLabel() const;    // a paragraph or section entry
    bool isBranch() const;
};

// What was left out of an input, by reason, with the first few places.
struct Skipped
{
    QString reason;
    qint64 count = 0;
    QStringList examples;   // "file:line"
};
class SkipList
{
public:
    void add(const QString &reason, const QString &where);
    const std::vector<Skipped> &items() const { return m_items; }
    bool empty() const { return m_items.empty(); }
    QStringList lines() const;

private:
    std::vector<Skipped> m_items;
};

struct MethodList
{
    std::vector<Method> methods;
    std::vector<int> byProbe;   // probe number -> index into methods, -1 none
    SkipList skipped;
    int indexOf(int probe) const { return probe >= 0 && probe < int(byProbe.size()) ? byProbe[size_t(probe)] : -1; }
};
// Raises EQuenbarError when the file cannot be read.
MethodList readMethodList(const QString &path);
MethodList parseMethodList(const QByteArray &bytes, const QString &name);

// One test case as the traces show it.
struct CaseRun
{
    QString name;
    std::vector<quint64> hits;        // per method
    std::vector<std::pair<int, quint64>> order;   // method index and repeat count, in run order
    bool orderCut = false;            // more steps than kept
};

struct TraceData
{
    std::vector<CaseRun> cases;       // in order of first appearance
    std::vector<quint64> total;       // per method over all cases
    qint64 lines = 0, used = 0;
    int files = 0, unreadable = 0;
    SkipList skipped;
    bool cancelled = false;
    int caseIndex(const QString &name) const;
};

struct TraceOptions
{
    bool keepOrder = false;
    size_t maxOrder = 200000;                  // run-order steps kept per case
    std::function<bool()> cancel;             // asked between blocks
};

class TraceReader
{
public:
    TraceReader(const MethodList &methods, TraceOptions options);
    // Adds one trace file; false when it could not be read (noted as skipped).
    bool addFile(const QString &path);
    TraceData take() { return std::move(m_data); }
    const TraceData &data() const { return m_data; }

private:
    void line(const char *begin, const char *end, const QString &name, qint64 number);
    int caseFor(const char *begin, qsizetype size);

    const MethodList &m_methods;
    TraceOptions m_options;
    TraceData m_data;
    QHash<QByteArray, int> m_caseIndex;
    std::vector<QByteArray> m_programs;   // per method, as the traces spell it
    QByteArray m_lastCase;
    int m_lastCaseIndex = -1;
};

// A test case file or test execution log (CSV, an optional header line):
// case name first, then for an execution log its result ("passed", "ok",
// "failed", "error" ...).
struct CaseEntry
{
    QString name, result;
    bool passed() const;
    bool failed() const;
};
struct CaseFile
{
    QString path;
    std::vector<CaseEntry> entries;
    SkipList skipped;
};
CaseFile readCaseFile(const QString &path);

struct LogInput
{
    QString product, system, date;
    QString methodsPath;
    QStringList tracePaths;
    std::vector<CaseFile> caseFiles;   // TSC: the test case file; TSM, CTA: the execution logs
};

QStringList profileLog(const LogInput &in, const MethodList &m, const TraceData &t);
QStringList traceLog(const LogInput &in, const MethodList &m, const TraceData &t);
QStringList coverageLog(const LogInput &in, const MethodList &m, const TraceData &t);
QStringList metricsLog(const LogInput &in, const MethodList &m, const TraceData &t);
QStringList caseCodeLog(const LogInput &in, const MethodList &m, const TraceData &t);
QStringList toolLog(Tool tool, const LogInput &in, const MethodList &m, const TraceData &t);

// A whole run outside the shell: reads, writes the log, returns its lines.
struct RunResult
{
    QStringList log;
    int status = 0;      // the ToolRuntime exit status
    qint64 lines = 0;
    QString error;
};
RunResult runFiles(Tool tool, const LogInput &in, const QString &logPath, const std::function<bool()> &cancel = {});

// The program started with "last.xml".
int runTool(Tool tool, const QStringList &arguments);

} // namespace TestTools
