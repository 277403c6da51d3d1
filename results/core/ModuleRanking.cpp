/*
 * Lists the modules whose metrics reach three limits: size at least the statement limit,
 * complexity at least its limit, and quality at most its limit. Run takes the metric keys from the
 * first .met file below Metrics through KeysOf, aborts through the reporter when they are unknown,
 * and then filters the files by folder and family. Each kept file is read from its last line up to
 * its size line, and qualifying values go into three lists that falling orders. The lists, headed
 * by the names MetricName derives from the keys, are formatted and written to the report; the
 * limits come from FromTexts or FromList.
 */
#include "ModuleRanking.h"

#include "Errors.h"
#include "Reporting.h"
#include "ResultReports.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// A complexity line must also name one of these, and they are looked for anywhere in the
// lower-cased line.
const char *const kComplexityWords[] = {"database", "interface", "program", "overall requirement", "average design"};

bool containsAll(const QString &lower, std::initializer_list<const char *> words)
{
    return std::all_of(words.begin(), words.end(), [&lower](const char *w) { return lower.contains(QLatin1String(w)); });
}

// The first family word found decides, in this order, so a line naming both "program" and
// "database" is Database; a line without "quality" belongs to no family.
TMetricsFamily qualityFamily(const QString &lower)
{
    if (!lower.contains(QLatin1String("quality")))
        return TMetricsFamily::None;
    if (lower.contains(QLatin1String("database")))
        return TMetricsFamily::Database;
    if (lower.contains(QLatin1String("interface")))
        return TMetricsFamily::Interface;
    if (lower.contains(QLatin1String("program")))
        return TMetricsFamily::Program;
    if (lower.contains(QLatin1String("overall requirement")))
        return TMetricsFamily::Requirement;
    if (lower.contains(QLatin1String("design")))
        return TMetricsFamily::Design;
    return TMetricsFamily::None;
}

bool isComplexityLine(const QString &lower)
{
    return lower.contains(QLatin1String("complexity"))
           && std::any_of(std::begin(kComplexityWords), std::end(kComplexityWords),
                          [&lower](const char *w) { return lower.contains(QLatin1String(w)); });
}

// Each family has its own words for its size line; Database and Interface lines must hold all of
// theirs.
bool isSizeLine(TMetricsFamily family, const QString &lower)
{
    switch (family) {
    case TMetricsFamily::Database: return containsAll(lower, {"number", "data", "attributes"});
    case TMetricsFamily::Interface: return containsAll(lower, {"number", "data", "variables", "declared"});
    case TMetricsFamily::Program: return lower.contains(QLatin1String("number of statements"));
    case TMetricsFamily::Requirement: return lower.contains(QLatin1String("number of sentences"));
    case TMetricsFamily::Design: return lower.contains(QLatin1String("number of design entities"));
    case TMetricsFamily::None: break;
    }
    return false;
}

// Only a line with a key text before its ">" carries a value.
QString keyOf(const QString &line)
{
    // A ">" at position 0 leaves no key, so such a line is treated as carrying no value.
    const qsizetype gt = line.indexOf(QLatin1Char('>'));
    return gt > 0 ? line.left(gt) : QString();
}

QString fileLine(const QString &file, qsizetype index)
{
    // Turns the 0-based index into a 1-based line number.
    return QStringLiteral(" (%1, line %2)").arg(file).arg(index + 1);
}

int integerValue(const QString &line, const QString &file, qsizetype index)
{
    const QString text = ModuleRanking::ValueText(line);
    bool ok = false;
    // Only integer text is converted; anything else, such as "12.5", throws with its file and
    // line.
    const int value = IsIntegerText(text) ? text.toInt(&ok) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text) + fileLine(file, index));
    return value;
}

double floatValue(const QString &line, const QString &file, qsizetype index)
{
    const QString text = ModuleRanking::ValueText(line);
    bool ok = false;
    // The C locale fixes "." as the decimal separator; infinite and NaN results are rejected as
    // well.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text)
                            + fileLine(file, index));
    return value;
}

// The number as "%5.3f" stores it in an entry.
double stored3(double value)
{
    // Rounds through text, so 0.12345 becomes 0.123 and lists compare and print the value with
    // three decimals.
    return QString::asprintf("%5.3f", value).toDouble();
}

struct TEntry
{
    double value;
    QString module;
};

// Ascending by value, equal values by module path (case-insensitive), then
// taken from the last: by falling value, equal values by falling path.
QList<TModuleHit> falling(std::vector<TEntry> &entries)
{
    // Example: (0.8, a), (0.9, b), (0.8, c) give b 0.9, c 0.8, a 0.8.
    std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
        if (a.value != b.value)
            return a.value < b.value;
        return CompareText(a.module, b.module) < 0;
    });
    QList<TModuleHit> hits;
    hits.reserve(qsizetype(entries.size()));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        hits.append({it->module, it->value});
    return hits;
}

QString separator()
{
    return QStringLiteral("  ") + QString(62, QLatin1Char('-'));
}

QString entryLine(const QString &module, const QString &number)
{
    return QStringLiteral("   ") + ResultReports::Column(module, 60) + QStringLiteral("   ") + number;
}

} // namespace

TModuleRankingLimits TModuleRankingLimits::FromTexts(const QString &statements, const QString &complexity,
                                                     const QString &quality)
{
    TModuleRankingLimits limits;
    // Texts are trimmed first, so " 1000 " is accepted; the statement limit must be integer text.
    const QString s = TrimControls(statements);
    bool ok = false;
    limits.statements = IsIntegerText(s) ? s.toInt(&ok) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    // Complexity and quality share one conversion: each is read with "." as the decimal separator
    // and must be finite, and a bad text throws naming it.
    for (const auto &[text, target] : {std::pair{TrimControls(complexity), &limits.complexity},
                                       std::pair{TrimControls(quality), &limits.quality}}) {
        *target = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(*target))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    return limits;
}

TModuleRankingLimits TModuleRankingLimits::FromList(const QString &list)
{
    // Exactly three comma-separated parts are required: "1000,0.7,0.5" works, while "1000,0,7,0.5"
    // has four parts and throws; FromTexts trims blanks around each part.
    const QStringList parts = list.split(QLatin1Char(','));
    if (parts.size() != 3)
        throw EConvertError(QStringLiteral("'%1' is not a list of three limits (SIZE,COMPLEXITY,QUALITY)").arg(list));
    return FromTexts(parts[0], parts[1], parts[2]);
}

namespace ModuleRanking {

QString ReportFileName()
{
    return QStringLiteral("Module Ranking.txt");
}

TMetricsKeys KeysOf(const QStringList &lines)
{
    TMetricsKeys keys;
    // Walks up from the last line in stages: first the quality key, then a complexity line above
    // it, then size lines further up. Lines that do not fit the current stage are skipped. Once a
    // size key is set, the first line that is not a keyed size line ends the walk, so the topmost
    // line of that adjacent run of size lines wins.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString key = keyOf(lines[i]);
        // The family and metric words are looked for in the whole line, value included, not only
        // in its key.
        const QString lower = key.isEmpty() ? QString() : LowerCase(lines[i]);
        if (keys.quality.isEmpty()) {
            // The family is only set together with the quality key, so a known family always has a
            // quality key.
            const TMetricsFamily family = key.isEmpty() ? TMetricsFamily::None : qualityFamily(lower);
            if (family != TMetricsFamily::None) {
                keys.family = family;
                keys.quality = key;
            }
        } else if (keys.complexity.isEmpty()) {
            // Without a complexity line above the quality line the size stage is never reached,
            // size stays empty, and Known reports the keys as unknown.
            if (!key.isEmpty() && isComplexityLine(lower))
                keys.complexity = key;
        } else if (!key.isEmpty() && isSizeLine(keys.family, lower)) {
            keys.size = key;   // a line further up replaces it
        } else if (!keys.size.isEmpty()) {
            break;
        }
    }
    return keys;
}

QString MetricName(const QString &key)
{
    // Example: the key "M12  Program  Quality =" gives "program quality".
    return CollapseRepeats(LowerCase(TrimControls(TextBefore(TextAfter(key, QStringLiteral(" ")), QStringLiteral("=")))),
                           QLatin1Char(' '));
}

QString ValueText(const QString &line)
{
    // Example: "Quality   > 0.812 good" gives "0.812".
    const QString text = TrimControls(TextAfter(line, QStringLiteral(">")));
    qsizetype end = 0;
    while (end < text.size() && text[end].unicode() > 32)
        ++end;
    return text.left(end);
}

} // namespace ModuleRanking

TModuleRanking::TModuleRanking(IReporter &reporter, IProgress *progress, int bigDirectoryLimit)
    : m_reporter(reporter), m_progress(progress), m_bigDirectoryLimit(bigDirectoryLimit)
{
}

TModuleRankingResult TModuleRanking::Run(const QString &outputDir, const TModuleRankingLimits &limits)
{
    TModuleRankingResult result;
    const QString metrics = QDir(outputDir).filePath(QStringLiteral("Metrics"));
    QStringList files = ResultReports::FindResultFiles(outputDir, QStringLiteral("Metrics"), QStringLiteral(".met"));
    // filesFound counts every .met file below Metrics, before filtering.
    result.filesFound = int(files.size());
    if (files.isEmpty())
        m_reporter.ErrorAndAbort(QStringLiteral("No metrics file found in output directory"));

    ResultReports::TFileProgress progress(m_progress, files.size(), m_bigDirectoryLimit,
                                          QStringLiteral("Searching for exceptional modules in %1 metrics files").arg(files.size()));

    // The keys come from the first file found, before the filter below, and every other file is
    // read with these same keys.
    const TMetricsKeys keys = ModuleRanking::KeysOf(TextFile::readLines(files.first()));
    if (!keys.Known())
        m_reporter.ErrorAndAbort(QStringLiteral("Unknown metrics file format - ") + files.first());
    result.keys = keys;

    // Family 1 and 2 count only the files in component folders; the others
    // also a file in the Metrics folder itself that has its XML beside it.
    const bool needsXml = keys.family != TMetricsFamily::Interface && keys.family != TMetricsFamily::Program;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QString &file) {
                                   if (ResultReports::RelativePath(metrics, file).contains(QLatin1Char('/')))
                                       return false;
                                   if (!needsXml)
                                       return true;
                                   const QFileInfo info(file);
                                   // completeBaseName drops only the last suffix, so x.y.met looks
                                   // for x.y.xml.
                                   return ExistingFileAnyCase(info.path() + QLatin1Char('/') + info.completeBaseName()
                                                              + QStringLiteral(".xml"))
                                       .isEmpty();
                               }),
                files.end());
    result.filesRead = int(files.size());

    std::vector<TEntry> sizes, complexities, qualities;
    for (const QString &file : std::as_const(files)) {
        const QStringList lines = TextFile::readLines(file);
        progress.Step();
        // The module shown in the report is the file's path relative to Metrics.
        const QString module = ResultReports::RelativePath(metrics, file);
        // Quality and complexity lines count below the last size line only.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const QString &line = lines[i];
            // Quality is tested first, then complexity, then size, so a line whose start matches
            // more than one key counts under the first.
            if (line.startsWith(keys.quality)) {
                const double q = floatValue(line, file, i);
                // A quality at or below the limit qualifies and is stored as 1 - q, so the falling
                // sort lists the lowest quality first: q 0.3 and 0.4 are stored as 0.7 and 0.6.
                if (q <= limits.quality)
                    qualities.push_back({stored3(1 - q), module});
            } else if (!keys.complexity.isEmpty() && line.startsWith(keys.complexity)) {
                const double c = floatValue(line, file, i);
                if (c >= limits.complexity)
                    complexities.push_back({stored3(c), module});
            } else if (line.startsWith(keys.size)) {
                const int n = integerValue(line, file, i);
                if (n >= limits.statements)
                    sizes.push_back({double(n), module});
                // The walk stops at the last size line whether or not it qualified, so lines above
                // it are never read; a file without one is read to its top.
                break;
            }
        }
    }
    result.sizes = falling(sizes);
    result.complexities = falling(complexities);
    result.qualities = falling(qualities);
    // Turns the stored 1 - q back into the quality, rounded again to three decimals: 0.7 gives
    // 0.3, leaving the list in rising quality.
    for (TModuleHit &hit : result.qualities)
        hit.value = stored3(1 - hit.value);
    result.sizeName = ModuleRanking::MetricName(keys.size);
    result.complexityName = ModuleRanking::MetricName(keys.complexity);
    result.qualityName = ModuleRanking::MetricName(keys.quality);

    QStringList &out = result.lines;
    const auto section = [&out](const QString &title, const QList<TModuleHit> &hits,
                                const std::function<QString(double)> &number) {
        out << title << separator();
        for (const TModuleHit &hit : hits)
            out << entryLine(hit.module, number(hit.value));
        if (hits.isEmpty())
            out << QStringLiteral("   <No hit>");
        out << separator();
    };
    const auto decimal = [](double v) { return QString::asprintf("%7.3f", v); };
    out << QString();
    // Sizes are held as doubles for sorting and printed back as integers.
    section(QStringLiteral("   Modules with %1 more than %2 ").arg(result.sizeName).arg(limits.statements), result.sizes,
            [](double v) { return QString::asprintf("%7d", int(v)); });
    out << QString();
    section(QStringLiteral("   Modules with %1 greater than %2 ")
                .arg(result.complexityName, QString::asprintf("%5.3f", limits.complexity)),
            result.complexities, decimal);
    out << QString();
    section(QStringLiteral("   Modules with %1 less than %2 ")
                .arg(result.qualityName, QString::asprintf("%5.3f", limits.quality)),
            result.qualities, decimal);
    result.reportFile = ResultReports::WriteReport(outputDir, ModuleRanking::ReportFileName(), out);
    return result;
}
