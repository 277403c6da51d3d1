#pragma once
// What every external program the shell and the workbench start shares: the
// console lines (captured into "Console.log") and the product log
// "Exports/" + system name + ".log".

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace ToolRuntime {

// UTF-8 on a terminal; windows-1250 with CR LF when captured, since the
// capture becomes the text file "Console.log".
void writeConsole(std::FILE *stream, const QString &text);
inline void out(const QString &text) { writeConsole(stdout, text); }
inline void err(const QString &text) { writeConsole(stderr, text); }

// "yyyy-MM-dd hh:mm:ss", the time stamp of a product log line.
QString now();

// The product log is appended to; the programs of one run all write into it.
// Text files are only ever written whole, so the lines are kept and the file
// is rewritten, at most every quarter second unless forced. A failure is
// reported on stderr once and remembered.
class ProductLog
{
public:
    explicit ProductLog(const QString &path);
    void add(const QString &line);
    void flush(bool force);
    bool failed() const { return m_failed; }

private:
    void fail(const QString &message);

    QString m_path;
    QStringList m_lines;
    QElapsedTimer m_timer;
    bool m_dirty = false;
    bool m_failed = false;
};

// ---- The analysers' shared job reading and result writing ----------------

// The job's choices as "last.xml" gives them: one character per entry of the
// language's definition lists, in their order.
struct JobChoices
{
    std::vector<int> weights;    // per metric entry, 0..3; missing ones count 1
    std::vector<bool> rules;     // per rule entry; missing ones are ticked
    std::vector<bool> specs;     // per specification entry
    bool audit = true;
    bool exports = true;
    QHash<QString, int> limits;  // the MaxLimits attributes, upper-case keys
};

struct JobFile
{
    QString number;
    QString orig;     // source path relative to the system folder, "\" as written
    QString staged;   // relative to the input folder
};

struct JobParameters
{
    QString product, system, language, version;
    JobChoices choices;
    QHash<QString, QString> parameters;   // every attribute of <Parameters>, upper-case keys, decoded
    QString origInputDir, inputDir, outputDir;
    QString funcTab;   // the word list or function table, relative to the output directory
    std::vector<JobFile> files;
    // The test tools' inputs in their order: number holds the staged tag
    // ("Methods", "TestCases", "Test_Exec_Log", "TraceFile", "ProblemFile").
    std::vector<JobFile> testFiles;
};

// Raises EQuenbarError when the file is missing, unreadable or lacks names.
JobParameters readJobParameters(const QString &path);

// The exit statuses of the programs started with "last.xml".
enum ExitCode {
    ExitOk = 0,
    ExitSourcesFailed = 1,     // some sources could not be read or analysed (or a result not written)
    ExitBadArguments = 2,
    ExitBadParameterFile = 3,  // missing, unreadable or malformed
    ExitCancelled = 4,         // "Semaphore.xml" appeared
    ExitBadDefinitions = 5,    // a rules, metrics or specifications file unusable
};

// The start every such program makes: the parameter file named by the
// first argument, its staged input folder inside the output directory (the
// parameter file's folder), and no link out of that directory through the
// given result files and folders. Returns ExitOk, or the status after the
// reason went to stderr.
struct ToolStart
{
    QString outDir, inputDir;
    JobParameters job;
};
int startTool(const QString &program, const QStringList &arguments, const QStringList &resultFiles,
              const QStringList &resultFolders, ToolStart &start);

// A staged name the shell wrote: relative, no "..", plain characters only.
bool safeRelative(const QString &path);

// A result file, its folder made first: replaced in one step, not synced
// (the next run makes it again). Raises EQuenbarError.
void writeLines(const QString &path, const QStringList &lines);

// The definition files "Rules.*", "Metrics.*" and "Specs.*" of the first
// folder that has a rules or a metrics file; all empty when none has.
struct DefinitionFiles
{
    QString folder, rules, metrics, specs;
};
DefinitionFiles findDefinitionFiles(const QStringList &folders);
// Definition file lines: one entry per line, lines of at most one character dropped.
QStringList definitionEntries(const QStringList &lines);

// The deficiency report of one source: the violations with their source
// lines (at most 20 each), then the statistics block of ten rows.
struct ReportedViolation
{
    int level;        // 1 problem, 2 deficiency, 3 warning
    QString rule;     // as the rules file names it
    QString detail;
    int firstLine, lastLine;
};
QStringList deficiencyReport(const QString &sourceName, const std::vector<ReportedViolation> &violations,
                             const std::function<QString(int line)> &sourceLine,
                             const std::vector<std::pair<QString, QString>> &statistics);

QString fixed3(double v);

// The XML metric summary of a system that compound metrics reads: root
// element (CMETRICS, OMETRICS ...), the METRIC_FILE line, one METRIC_ENTITY
// of the given type holding the groups in order, each element with its
// caption and value.
struct SummaryElement
{
    const char *name;
    const char *caption;
    QString value;
};
struct SummaryGroup
{
    const char *element;
    const char *header;
    std::vector<SummaryElement> elements;
};
QStringList metricSummaryXml(const char *root, const QString &source, const QString &product, const QString &system,
                             const QString &date, const QString &entityType, const std::vector<SummaryGroup> &groups);

// The module metrics files (each named after its folder's last part and
// titled with its path, "\" separated) and the system's summary, the same in
// "Metrics" and "Dravik"; each module and the total are finished first.
// Raises EQuenbarError.
template <class Metrics, class Settings, class MetricsLines, class SummaryXml>
void writeRunSummaries(const QString &outDir, QMap<QString, Metrics> &modules, Metrics &total,
                       const Settings &settings, const JobParameters &job, const QString &date,
                       MetricsLines metricsLines, SummaryXml summaryXml)
{
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        it.value().finish(settings);
        writeLines(outDir + QStringLiteral("/Metrics/") + it.key().section(u'/', -1) + QStringLiteral(".met"),
                   metricsLines(it.value(), settings, QString(it.key()).replace(u'/', u'\\')));
    }
    total.finish(settings);
    const QStringList xml = summaryXml(total, job.product, job.system, date);
    writeLines(outDir + QStringLiteral("/Metrics/") + job.system + QStringLiteral(".xml"), xml);
    writeLines(outDir + QStringLiteral("/Dravik/") + job.system + QStringLiteral(".xml"), xml);
}

} // namespace ToolRuntime
