#pragma once
// Module ranking: every metrics file the analyser left below the output
// directory's "Metrics" folder is measured against three limits, and the
// modules that reach them are written, by falling value, to
// "Module Ranking.txt" in the output directory.

#include <QList>
#include <QString>
#include <QStringList>

class IProgress;
class IReporter;

struct TModuleRankingLimits
{
    int statements = 1000;    // lowest size listed
    double complexity = 0.7;  // lowest complexity listed
    double quality = 0.5;     // highest quality listed

    // The texts of the limits dialog's edits (characters 0..32 trimmed,
    // "." as decimal separator); raises EConvertError naming the bad text.
    static TModuleRankingLimits FromTexts(const QString &statements, const QString &complexity,
                                          const QString &quality);
    // "SIZE,COMPLEXITY,QUALITY" as the command line gives them.
    static TModuleRankingLimits FromList(const QString &list);
};

// The metric families a first metrics file can belong to.
enum class TMetricsFamily { None = -1, Database = 0, Interface = 1, Program = 2, Requirement = 3, Design = 4 };

// The keys of the three metrics, as the first file of a set gives them.
struct TMetricsKeys
{
    TMetricsFamily family = TMetricsFamily::None;
    QString quality, complexity, size;   // texts before the first ">" of their lines

    bool Known() const { return family != TMetricsFamily::None && !size.isEmpty(); }
};

struct TModuleHit
{
    QString module;   // the metrics file below the Metrics folder
    double value = 0; // the size, complexity or quality as listed
};

struct TModuleRankingResult
{
    QString reportFile;
    int filesFound = 0;   // ".met" files below Metrics
    int filesRead = 0;    // those the family lets count
    TMetricsKeys keys;
    QString sizeName, complexityName, qualityName;
    // In report order: by falling size and complexity, by rising quality.
    QList<TModuleHit> sizes, complexities, qualities;
    QStringList lines;
};

namespace ModuleRanking {

QString ReportFileName();   // "Module Ranking.txt"
// The keys of a metrics file's lines (walked from the last line up).
TMetricsKeys KeysOf(const QStringList &lines);
// The display name of a key: after its first blank, before its first "=",
// trimmed, lower case, runs of blanks as one.
QString MetricName(const QString &key);
// The value text of a line: the first blank-delimited token after its first ">".
QString ValueText(const QString &line);

} // namespace ModuleRanking

class TModuleRanking
{
public:
    // Errors reach reporter (the command then ends); progress, when given,
    // shows the files read once there are more than bigDirectoryLimit.
    explicit TModuleRanking(IReporter &reporter, IProgress *progress = nullptr, int bigDirectoryLimit = 50);

    // The whole run over outputDir; the report is written and named in the result.
    TModuleRankingResult Run(const QString &outputDir, const TModuleRankingLimits &limits);

private:
    IReporter &m_reporter;
    IProgress *m_progress;
    int m_bigDirectoryLimit;
};
