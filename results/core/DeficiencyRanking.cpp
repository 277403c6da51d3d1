/*
 * Ranks the rule violations found in the analyser's deficiency reports. Run collects the .def
 * files below the Defis folder and keeps those in component subfolders. It hands each file's lines
 * to Violations, which walks them from the bottom up and yields a severity and a rule key for each
 * violation line. One TRuleCounter per severity merges keys that differ only in case and remembers
 * the first file that named each one. Run then lists each severity by key and again by falling
 * count, and writes the report through ResultReports::WriteReport; one non-empty key that does not
 * start with a digit switches every entry from code mode to name mode.
 */
#include "DeficiencyRanking.h"

#include "DefiReport.h"

#include "Errors.h"
#include "Reporting.h"
#include "ResultReports.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

// Ties a line prefix to the severity it marks; the tables below are tried entry by entry, so the
// first matching prefix wins.
struct TLineKind
{
    const char *prefix;
    TDefiSeverity severity;
};

// After the problem, deficiency and warning lines, tried in this order; the first that holds decides.
const TLineKind kFramed[] = {{"| MAJOR  |", TDefiSeverity::Major}, {"| MEDIA  |", TDefiSeverity::Medium}, {"| MINOR  |", TDefiSeverity::Minor}};
// Compact lines carry their prefix at column 1 and their rule text in the 53 columns from column
// 19, so they need no detail line.
const TLineKind kCompact[] = {{"|MAJOR |", TDefiSeverity::Major}, {"|MEDIA |", TDefiSeverity::Medium}, {"|MINOR |", TDefiSeverity::Minor}};

// Indexed by the severity's value, so Major, Medium and Minor map to 0, 1 and 2 as in
// TDefiSeverity.
const char *const kSeverityNames[] = {"Major", "Medium", "Minor"};

// The rule number of a framed violation's detail line (columns 18 to 22)
// with the rule text from column 25 on; empty when the line has none.
QString detailKey(QStringView line)
{
    // Shorter lines cannot reach column 18, so they never carry a rule number.
    if (line.size() < 18)
        return QString();
    // Looked at in place: nearly every line of a report has no number there.
    qsizetype from = 17, to = std::min<qsizetype>(22, line.size());
    // Blanks and control characters (code 32 or less) are dropped on both sides; a field that is
    // all blank gives no key.
    while (from < to && line[from].unicode() <= 32)
        ++from;
    while (to > from && line[to - 1].unicode() <= 32)
        --to;
    if (from == to)
        return QString();
    // One leading sign is allowed only when more follows it, so a lone "+" fails the digit test
    // below. Example: "  12 " in columns 18 to 22 and "GO TO used" from column 25 give "12 GO TO
    // used".
    qsizetype digits = from;
    if ((line[from] == QLatin1Char('+') || line[from] == QLatin1Char('-')) && to - from > 1)
        ++digits;
    for (qsizetype i = digits; i < to; ++i)
        if (line[i] < QLatin1Char('0') || line[i] > QLatin1Char('9'))
            return QString();
    return line.mid(from, to - from).toString() + QLatin1Char(' ') + line.mid(24).toString();
}

// Counting per severity: one entry per rule key, compared without case.
class TRuleCounter
{
public:
    // Keys are folded to upper case for lookup only: "07 go to" after "07 GO TO" raises that
    // entry's count to 2, while the stored key and first file stay those of the first occurrence.
    void Add(const QString &key, const QString &file)
    {
        const QString fold = UpperCase(key);
        const auto it = m_index.constFind(fold);
        if (it != m_index.cend()) {
            ++m_rules[*it].count;
            return;
        }
        // A new key's index is its position in m_rules, and m_files grows in step, so both lists
        // stay aligned.
        m_index.insert(fold, m_rules.size());
        m_rules.append({key, 1});
        m_files.append(file);
    }
    // By rule key.
    QList<TRuleCount> Sorted(QStringList *files) const
    {
        // Sorts indices rather than entries so that the first-file list can follow the same order;
        // files are appended to *files, which the caller passes in empty, so files[i] belongs to
        // returned entry i.
        std::vector<qsizetype> order(size_t(m_rules.size()));
        for (qsizetype i = 0; i < m_rules.size(); ++i)
            order[size_t(i)] = i;
        std::sort(order.begin(), order.end(),
                  [this](qsizetype a, qsizetype b) { return CompareText(m_rules[a].key, m_rules[b].key) < 0; });
        QList<TRuleCount> sorted;
        for (qsizetype i : order) {
            sorted.append(m_rules[i]);
            files->append(m_files[i]);
        }
        return sorted;
    }

private:
    // Upper-cased key to its index in m_rules.
    QHash<QString, qsizetype> m_index;
    QList<TRuleCount> m_rules;
    QStringList m_files;   // where each rule was met first
};

QString separator()
{
    return QStringLiteral("  ") + QString(77, QLatin1Char('-'));
}

// "(%2.2d) rule" in code mode, the whole key in name mode.
QString entryLine(const TRuleCount &rule, bool codeMode, const QString &file)
{
    // The count is right-aligned in seven characters in both modes.
    const QString count = QString::asprintf("%7d", rule.count);
    if (!codeMode)
        return QStringLiteral("   ") + ResultReports::Column(rule.key, 65) + QStringLiteral("   ") + count;
    // Code mode takes the key's first two characters as the code and the text from column 4 on as
    // the rule, so "07 GO TO used" prints as "   (07) GO TO used" followed by the count.
    const QString code = rule.key.left(2);
    bool ok = false;
    // The code must be integer text that trimming leaves unchanged, so "7 GO" (code "7 ") is
    // rejected; a rejected code throws EConvertError naming the code, the rule and its first file.
    const int number = IsIntegerText(code) && code == TrimControls(code) ? code.toInt(&ok) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value (the rule \"%2\" in %3)")
                                .arg(code, rule.key, file));
    return QStringLiteral("   (") + QString::asprintf("%2.2d", number) + QStringLiteral(") ")
           + ResultReports::Column(rule.key.mid(3), 60) + QStringLiteral("   ") + count;
}

} // namespace

namespace DeficiencyRanking {

QString ReportFileName()
{
    return QStringLiteral("Rule Violations.txt");
}

// Wraps each string in a view over it; the views are only used while lines, which outlives this
// call, is still alive.
QList<TViolation> Violations(const QStringList &lines)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    for (const QString &line : lines)
        views.append(line);
    return Violations(views);
}

QList<TViolation> Violations(const QList<QStringView> &lines)
{
    QList<TViolation> found;
    QString below;   // the nearest detail key below the current line
    // Walking up lets a framed violation take the detail key of the nearest detail line below it;
    // the returned list is therefore in bottom-to-top order.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QStringView line = lines[i];
        TViolation v{TDefiSeverity::None, QString()};
        // A problem, deficiency or warning line as the viewer reads it; its
        // rule runs from column 10 to the line's last "|".
        if (const int level = DefiLines::LevelOf(line); level > 0)
            v = {TDefiSeverity(level - 1), TrimControls(line.left(line.lastIndexOf(u'|')).mid(9).toString())};
        // Framed prefixes start at column 8 and are only tried when the viewer check found
        // nothing; their key is the detail key met below, which is empty when there was none.
        if (v.severity == TDefiSeverity::None && line.size() > 7) {
            const QStringView from8 = line.mid(7);
            for (const TLineKind &k : kFramed)
                if (from8.startsWith(QLatin1String(k.prefix))) {
                    v = {k.severity, below};
                    break;
                }
        }
        // Compact prefixes are tried last.
        if (v.severity == TDefiSeverity::None)
            for (const TLineKind &k : kCompact)
                if (line.startsWith(QLatin1String(k.prefix))) {
                    v = {k.severity, TrimControls(line.mid(18, 53).toString())};
                    break;
                }
        if (v.severity != TDefiSeverity::None)
            found.append(v);
        // A line's own detail key is recorded only after the line was classified, so it applies to
        // the violation lines above it and never to itself.
        if (const QString key = detailKey(line); !key.isEmpty())
            below = key;
    }
    return found;
}

} // namespace DeficiencyRanking

TDeficiencyRanking::TDeficiencyRanking(IReporter &reporter, IProgress *progress, int bigDirectoryLimit)
    : m_reporter(reporter), m_progress(progress), m_bigDirectoryLimit(bigDirectoryLimit)
{
}

TDeficiencyRankingResult TDeficiencyRanking::Run(const QString &outputDir)
{
    TDeficiencyRankingResult result;
    const QString defis = QDir(outputDir).filePath(QStringLiteral("Defis"));
    QStringList files = ResultReports::FindResultFiles(outputDir, QStringLiteral("Defis"), QStringLiteral(".def"));
    // filesFound counts every .def file below Defis, before the component-folder filter.
    result.filesFound = int(files.size());
    if (files.isEmpty())
        m_reporter.ErrorAndAbort(QStringLiteral("No deficiency files found in output directory"));

    ResultReports::TFileProgress progress(m_progress, files.size(), m_bigDirectoryLimit,
                                          QStringLiteral("Ranking deficiencies in %1 defi files").arg(files.size()));
    // Only the reports in component folders count.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&defis](const QString &file) {
                                   // A file directly in Defis has no "/" in its relative path and
                                   // is dropped; one in a subfolder, such as Comp/a.def, is kept.
                                   return !ResultReports::RelativePath(defis, file).contains(QLatin1Char('/'));
                               }),
                files.end());
    result.filesRead = int(files.size());

    // One counter per severity, indexed by the severity's value; Violations returns no None
    // entries, so the index stays within 0 to 2.
    TRuleCounter counters[3];
    for (const QString &file : std::as_const(files)) {
        const QString text = TextFile::readText(file);
        progress.Step();
        for (const DeficiencyRanking::TViolation &v : DeficiencyRanking::Violations(TextFile::splitLineViews(text))) {
            counters[int(v.severity)].Add(v.key, file);
            // Code mode holds only while every non-empty key starts with a digit; once one does
            // not, it stays off for the whole report.
            if (!v.key.isEmpty() && result.codeMode && !v.key[0].isDigit())
                result.codeMode = false;
        }
    }

    // firstFiles[s] is filled in the same order as result.rules[s], pairing each rule with the
    // file that first named it for conversion errors.
    std::array<QStringList, 3> firstFiles;
    for (int s = 0; s < 3; ++s)
        result.rules[size_t(s)] = counters[s].Sorted(&firstFiles[size_t(s)]);

    QStringList &out = result.lines;
    // Writes one line per rule, or a placeholder line when the severity has none.
    const auto entries = [&](int s, const QList<TRuleCount> &rules, const QStringList &where) {
        for (qsizetype i = 0; i < rules.size(); ++i)
            out << entryLine(rules[i], result.codeMode, where[i]);
        if (rules.isEmpty())
            out << QStringLiteral("   <No %1 deficiences>").arg(LowerCase(QLatin1String(kSeverityNames[s])));
    };
    out << QString();
    // The first three sections list rules by key, with a blank line between sections but none
    // after the last.
    for (int s = 0; s < 3; ++s) {
        out << QStringLiteral("   %1 deficiences sorted by %2")
                   .arg(QLatin1String(kSeverityNames[s]),
                        result.codeMode ? QStringLiteral("deficiency code") : QStringLiteral("name"))
            << separator();
        entries(s, result.rules[size_t(s)], firstFiles[size_t(s)]);
        out << separator();
        if (s < 2)
            out << QString();
    }
    for (int s = 0; s < 3; ++s) {
        // By falling count, equal counts by falling key.
        QList<TRuleCount> rules = result.rules[size_t(s)];
        QStringList where = firstFiles[size_t(s)];
        // The rules and their first files are reordered together through a sorted list of indices.
        std::vector<qsizetype> order(size_t(rules.size()));
        for (qsizetype i = 0; i < rules.size(); ++i)
            order[size_t(i)] = i;
        // Example: counts A 3, B 5 and C 3 sort as B 5, C 3, A 3; stable_sort keeps the key order
        // for pairs that CompareText calls equal.
        std::stable_sort(order.begin(), order.end(), [&rules](qsizetype a, qsizetype b) {
            if (rules[a].count != rules[b].count)
                return rules[a].count > rules[b].count;
            return CompareText(rules[a].key, rules[b].key) > 0;
        });
        QList<TRuleCount> byCount;
        QStringList byCountWhere;
        for (qsizetype i : order) {
            byCount.append(rules[i]);
            byCountWhere.append(where[i]);
        }
        out << QString()
            << QStringLiteral("   %1 deficiences sorted by number of occurences").arg(QLatin1String(kSeverityNames[s]))
            << separator();
        entries(s, byCount, byCountWhere);
        out << separator();
    }
    // The path WriteReport returns becomes the result's reportFile.
    result.reportFile = ResultReports::WriteReport(outputDir, DeficiencyRanking::ReportFileName(), out);
    return result;
}
