#pragma once
// Deficiency ranking: the analyser's deficiency reports below the output
// directory's "Defis" folder are read line by line, every violated rule is
// counted per severity (major, medium, minor), and the counts are written
// to "Rule Violations.txt" in the output directory: by rule, then by
// falling number of occurrences.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class IProgress;
class IReporter;

enum class TDefiSeverity { None = -1, Major = 0, Medium = 1, Minor = 2 };

struct TRuleCount
{
    QString key;     // the rule as met first ("07 GO TO statement used")
    int count = 0;   // occurrences
};

struct TDeficiencyRankingResult
{
    QString reportFile;
    int filesFound = 0;   // ".def" files below Defis
    int filesRead = 0;    // those in component folders
    bool codeMode = true; // every rule key starts with its two-digit code
    // Per severity, by rule key (case-insensitive).
    std::array<QList<TRuleCount>, 3> rules;
    QStringList lines;
};

namespace DeficiencyRanking {

QString ReportFileName();   // "Rule Violations.txt"

// One report's lines as the ranking reads them: for each line that names a
// violation (walked from the last line up), its severity and rule key.
struct TViolation
{
    TDefiSeverity severity;
    QString key;
};
QList<TViolation> Violations(const QList<QStringView> &lines);
QList<TViolation> Violations(const QStringList &lines);

} // namespace DeficiencyRanking

class TDeficiencyRanking
{
public:
    // Errors reach reporter (the command then ends); progress, when given,
    // shows the files read once there are more than bigDirectoryLimit.
    explicit TDeficiencyRanking(IReporter &reporter, IProgress *progress = nullptr, int bigDirectoryLimit = 50);

    TDeficiencyRankingResult Run(const QString &outputDir);

private:
    IReporter &m_reporter;
    IProgress *m_progress;
    int m_bigDirectoryLimit;
};
