#pragma once
// One analyser run: reads "last.xml", analyses every staged source and
// writes metrics, deficiency reports, specification listings, interface
// exports and the product log below the output directory.

#include "Cobol.h"
#include "ToolRuntime.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace Cobol {

// The exit statuses every "last.xml" program shares.
using enum ToolRuntime::ExitCode;

// The metrics this analyser computes, by the codes and in the order of the
// definition file "Metrics.COB85": the shell ticks them there, and the
// metrics files show each ticked one under that code.
struct MetricDef
{
    const char *code;
    const char *description;
    int group;    // 0 size, 1 complexity, 2 quality
    bool ratio;   // written with three decimals
};
const std::vector<MetricDef> &metricDefinitions();
// The specification lists of "Specs.COB85", in its order.
QStringList specDefinitions();

// The job's choices. The shell ticks rules, metrics and specifications in
// the lists of the language's definition files; when those files are known
// (loadDefinitions) each entry is mapped to what this analyser computes,
// otherwise the lists count in this analyser's own order.
struct Settings : ToolRuntime::JobChoices
{
    // limits: MAXSTMT, MAXNEST, MAXPARM, MAXCYCL
    bool definitions = false;    // the entries below come from definition files
    std::vector<int> metricOf;   // per metric entry: index in metricDefinitions(), or -1
    std::vector<int> ruleOf;     // per rule entry: Rule, or 0
    std::vector<int> specOf;     // per specification entry: list type 1..5, or 0
    QStringList ruleNames;       // the rule entries as the definition file names them
    QStringList metricNames;     // the metric entries as the definition file names them

    int weight(size_t metric) const;
    // The weight of a metric in the program's complexity or quality: the
    // job's, or when the job weights no metric of that group, the weight a
    // freshly loaded definition list gives every entry.
    int groupWeight(size_t metric) const;
    bool rule(int r) const;
    bool spec(int type) const;
    QString ruleName(int r) const;
    int limit(const char *key, int fallback) const { return limits.value(QLatin1String(key), fallback); }
};

// Reads "Rules.*", "Metrics.*" and "Specs.*" of the first folder that has
// them and maps their entries; false when none is found. Raises
// EQuenbarError naming the file when one cannot be read or yields no entry,
// or when the folder lacks the rules or the metrics file.
bool loadDefinitions(Settings &settings, const QStringList &folders);
// The mapping of definition lines alone (the first four characters of a
// metrics line are its code).
void mapDefinitions(Settings &settings, const QStringList &rules, const QStringList &metrics, const QStringList &specs);

struct Metrics
{
    int sources = 0;
    int lines = 0, code = 0, comment = 0;
    int programs = 0, statements = 0, paragraphs = 0, sections = 0, dataItems = 0;
    int files = 0;   // distinct files each program accesses, summed
    int cyclomatic = 0, nesting = 0, calls = 0;
    int gotos = 0, alters = 0;
    int major = 0, medium = 0, minor = 0;
    int dataPoints = 0, funcPoints = 0;
    // Normalised to 0..1.
    double commenting = 1, structuredness = 1, modularity = 1, conformity = 1;
    double complexity = 0, quality = 1;
    // Raw metric value of a definition by index.
    double value(size_t metric) const;
    void add(const Metrics &other);
    void finish(const Settings &settings);   // the normalised values from the counts
};

struct PlacedViolation
{
    Violation v;
    QString program;
    QString ruleName;
};

struct SourceAnalysis
{
    SourceLines sourceLines;
    ParseResult parsed;
    std::vector<PlacedViolation> violations;   // ticked rules only, in line order
    Metrics metrics;
    QStringList copybooks;
    bool copybook = false;     // a copybook, not a program
    bool failed = false;       // not analysable: binary, not COBOL
    QString problem;           // what was wrong, for the log
};

// The analysis of one source text.
SourceAnalysis analyseSource(const QString &text, CopyLibrary &library, const Settings &settings,
                             bool copybookName, const Checkpoint &checkpoint = {});

// Report texts (lines without line ends).
QStringList metricsLines(const Metrics &m, const Settings &settings, const QString &title);
QStringList defiLines(const SourceAnalysis &a, const QString &sourceName);
QStringList specLines(const SourceAnalysis &a, int listType, const QString &sourceName, const QString &date);
QStringList summaryXml(const Metrics &m, const QString &product, const QString &system, const QString &date);

// The whole program: arguments without the program name; the output
// directory is the parameter file's folder. The definition files are looked
// for in definitionFolders.
int runAnalyser(const QStringList &arguments, const QStringList &definitionFolders = {});

} // namespace Cobol
