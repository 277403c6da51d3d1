#pragma once
// One run of the Java analyser: reads "last.xml", analyses every staged
// Java source and writes the module specifications, metrics, deficiency
// reports, interface exports, the XML summary and the product log below
// the output directory.

#include "Java.h"
#include "ToolRuntime.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace Java {

// The exit statuses every "last.xml" program shares.
using enum ToolRuntime::ExitCode;

// The metrics this analyser computes, by the codes of "Metrics.JAV1".
struct MetricDef
{
    const char *code;
    const char *description;
    int group;    // 0 size, 1 complexity, 2 quality
    bool ratio;   // written with three decimals
};
const std::vector<MetricDef> &metricDefinitions();

// The job's ticks mapped onto what this analyser computes: by the
// language's definition files when they are found, else in its own order.
struct Settings : ToolRuntime::JobChoices
{
    bool definitions = false;
    std::vector<int> ruleOf;     // per rule entry: Rule, or -1
    std::vector<int> metricOf;   // per metric entry: index in metricDefinitions(), or -1
    QStringList ruleNames, metricNames;
    FunctionTable functions;

    bool rule(int r) const;
    QString ruleName(int r) const;
    int weight(size_t metric) const;
    int limit(const char *key, int fallback) const { return limits.value(QLatin1String(key), fallback); }
};
// Raises EQuenbarError naming a definition file none of whose entries
// this analyser knows. False when no folder holds definitions.
bool loadDefinitions(Settings &settings, const QStringList &folders);
void mapDefinitions(Settings &settings, const QStringList &rules, const QStringList &metrics);

// The per-source (or summed) figures the metrics file and the summary show.
struct Metrics
{
    int sources = 0, lines = 0, code = 0, comment = 0;
    int types = 0, methods = 0, statements = 0, fields = 0;
    int cyclomatic = 0;     // summed over methods
    int nesting = 0;        // deepest
    int wmc = 0, dit = 0, cbo = 0, lcom = 0;   // the largest of the source's classes
    int major = 0, medium = 0, minor = 0;
    int objectPoints = 0, dataPoints = 0, funcPoints = 0;
    double commenting = 1, modularity = 1, conformity = 1;
    double complexity = 0, quality = 1;
    double value(size_t metric) const;
    void add(const Metrics &other);
    void finish(const Settings &settings);
};

// One analysed source with what the job reports of it.
struct Analysis
{
    Source source;
    std::vector<Violation> reported;   // ticked rules, limits applied, in line order
    Metrics metrics;
};

// Known types of the whole job by simple and qualified name, for the depth
// of inheritance and the exports' types.
struct JobTypes
{
    struct Ref
    {
        const Source *source;
        int type;
    };
    QHash<QString, Ref> byName;
    void add(const Source &s);
    const Type *find(const QString &name) const;
    int depthOfInheritance(const Type &t) const;
};

// The analysis of one source's bytes with the job's settings.
Analysis analyseSource(const QByteArray &bytes, const Settings &settings, CancelFlag cancel = nullptr);
// The figures that need the job's other sources (inheritance).
void finishAnalysis(Analysis &a, const JobTypes &types, const Settings &settings);

// Report texts, lines without line ends.
QStringList specificationLines(const Analysis &a, const QString &sourceName, const QString &date);
QStringList metricsLines(const Analysis &a, const Settings &settings, const QString &title);
QStringList metricsLines(const Metrics &m, const Settings &settings, const QString &title);
QStringList defiLines(const Analysis &a, const Settings &settings, const QString &sourceName);
QStringList summaryXml(const Metrics &m, const QString &product, const QString &system, const QString &date);
// One export per public class or interface with public methods: its file
// suffix ("", "_2", ...) and lines.
struct Export
{
    QString className;
    QStringList lines;
};
std::vector<Export> exportLines(const Analysis &a, const JobTypes &types, const QString &system, const QString &sourceFile);

// The whole program: arguments without the program name; the definitions
// are looked for in definitionFolders.
int runAnalyser(const QStringList &arguments, const QStringList &definitionFolders = {});

} // namespace Java
