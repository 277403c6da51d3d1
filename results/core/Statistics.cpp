/*
 * Builds the five statistics reports of a product version from the archived XML metric files,
 * turns them into JSON and formats their figures. Each report method gets its kind's files from
 * files(), already sorted and never empty. It reads each file into a record, adds it into a
 * running product total, and sorts the entries by rank, then key. It fills in shares only after
 * every file is read, because a share divides by a sum over the files. makeReport then appends the
 * total last. StatisticToJson walks a finished report, and the signal and text helpers map single
 * figures to colours and fixed decimals.
 */
#include "Statistics.h"
#include "KorvelXML.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

// Share is left alone here; shares are set only once all counts are summed, by finishErrorRecord
// or the ranking loops.
void TErrorGroup::Add(const TErrorGroup &o)
{
    Fatal += o.Fatal;
    Major += o.Major;
    Media += o.Media;
    Minor += o.Minor;
    Unknown += o.Unknown;
    Total += o.Total;
    Weighted += o.Weighted;
}

// Impact is summed like the counts; Share is not added, for the same reason as in
// TErrorGroup::Add.
void TChangeGroup::Add(const TChangeGroup &o)
{
    Extend += o.Extend;
    Adapt += o.Adapt;
    Perfect += o.Perfect;
    Convert += o.Convert;
    Integr += o.Integr;
    Total += o.Total;
    Impact += o.Impact;
}

namespace {
// With day zero at 30/12/1899, 31/12/1899 is day 1 and 1/1/1900 is day 2.
const QDate kDayZero(1899, 12, 30);
}

double DateToDays(const QDate &date)
{
    return double(kDayZero.daysTo(date));
}

// The cast truncates toward zero, so a fraction is dropped: 2.75 gives 1/1/1900, the same as 2.0.
QDate DaysToDate(double days)
{
    return kDayZero.addDays(qint64(days));
}

// Time sheets have a statistic but no ranking, so TimeSheets with ranking gives nullopt, as None
// does.
std::optional<TStatisticKind> StatisticKindFor(TStatisticMode mode, bool ranking)
{
    switch (mode) {
    case TStatisticMode::Defects:
        return ranking ? TStatisticKind::DefectRanking : TStatisticKind::DefectStatistic;
    case TStatisticMode::Changes:
        return ranking ? TStatisticKind::ChangeRanking : TStatisticKind::ChangeStatistic;
    case TStatisticMode::TimeSheets:
        if (!ranking)
            return TStatisticKind::ProjectStatistic;
        break;
    case TStatisticMode::None:
        break;
    }
    return std::nullopt;
}

namespace {

const QStringList kOrigins = {QStringLiteral("Devl"), QStringLiteral("Test"), QStringLiteral("Mngr"), QStringLiteral("User")};

// A zero whole raises EZeroDivide instead of yielding an infinity or NaN. A report whose divisor
// sums to zero therefore ends with this exception.
double share(double part, double whole)
{
    if (whole == 0.0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    return part / whole;
}

// "%30.30s": cut to 30 characters and right-aligned in 30.
QString field30(const QString &text)
{
    // For example, "abc" becomes 27 blanks followed by "abc", and a 40-character name keeps only
    // its first 30.
    return text.left(30).rightJustified(30, u' ');
}

int integer(TMyXMLNodeList &doc, const QString &name)
{
    return doc.FindNode(name, 0)->GetValueAsInteger();
}

double number(TMyXMLNodeList &doc, const QString &name)
{
    return doc.FindNode(name, 0)->GetValueAsFloat();
}

QString fileAttribute(TMyXMLNodeList &doc, const QString &name)
{
    return doc.FindNode(QStringLiteral("METRIC_FILE"), 0)->GetAttribute(name);
}

// Node names are the count, "_", the origin and "_Defects", e.g. "Fatal_Devl_Defects". The
// statistic reads "Unkno"/"Weigh" prefixes and the ranking "Unknown"/"Weighted", so both are
// passed in.
TErrorGroup readErrorGroup(TMyXMLNodeList &doc, const QString &who, const QString &unknown, const QString &weighted)
{
    const QString suffix = u'_' + who + QStringLiteral("_Defects");
    TErrorGroup g;
    g.Fatal = integer(doc, QStringLiteral("Fatal") + suffix);
    g.Major = integer(doc, QStringLiteral("Major") + suffix);
    g.Media = integer(doc, QStringLiteral("Media") + suffix);
    g.Minor = integer(doc, QStringLiteral("Minor") + suffix);
    g.Unknown = integer(doc, unknown + suffix);
    g.Total = integer(doc, QStringLiteral("Total") + suffix);
    g.Weighted = integer(doc, weighted + suffix);
    return g;
}

// Node names are the count, "_", the origin and "_Changes", e.g. "Adapt_Test_Changes"; only Impact
// is read as a float.
TChangeGroup readChangeGroup(TMyXMLNodeList &doc, const QString &who)
{
    const QString suffix = u'_' + who + QStringLiteral("_Changes");
    TChangeGroup g;
    g.Extend = integer(doc, QStringLiteral("Extend") + suffix);
    g.Adapt = integer(doc, QStringLiteral("Adapt") + suffix);
    g.Perfect = integer(doc, QStringLiteral("Perfect") + suffix);
    g.Convert = integer(doc, QStringLiteral("Convert") + suffix);
    g.Integr = integer(doc, QStringLiteral("Integr") + suffix);
    g.Total = integer(doc, QStringLiteral("Total") + suffix);
    g.Impact = number(doc, QStringLiteral("Impact") + suffix);
    return g;
}

// An entry while the list is built; rankings sort on their count first,
// so that counts beyond what the key's digits hold still rank right.
template<typename Record>
struct TBuiltEntry
{
    // Becomes the entry's key in the report, so the key order shown is the order sorted here.
    QString Key;
    double Rank = 0.0;   // higher first; equal for the statistics
    Record Value;
};

template<typename Record>
void sortEntries(QList<TBuiltEntry<Record>> &entries)
{
    // Higher Rank comes first, then keys ascend by CompareText. With every statistic's Rank at 0,
    // the key alone decides there. stable_sort keeps the sorted file order for equal rank and key.
    std::stable_sort(entries.begin(), entries.end(), [](const TBuiltEntry<Record> &a, const TBuiltEntry<Record> &b) {
        if (a.Rank != b.Rank)
            return a.Rank > b.Rank;
        return CompareText(a.Key, b.Key) < 0;
    });
}

template<typename Record>
TStatisticReport<Record> makeReport(const QString &title, const TArchiveNames &names,
                                    const QList<TBuiltEntry<Record>> &entries, const QString &totalKey,
                                    const Record &total)
{
    TStatisticReport<Record> report;
    report.Title = title;
    report.Product = names.Product;
    report.Version = names.Version;
    for (const auto &e : entries)
        report.Entries.append({e.Key, e.Value});
    // The total goes in after the sorted entries, so it never takes part in the sort and is always
    // the last entry.
    report.Entries.append({totalKey, total});
    return report;
}

// The total group sums the four origin groups. Each origin's share is its Weighted over that sum.
// For example, Devl 3 and Test 1 give a total of 4, with shares 0.75 and 0.25. A record whose four
// Weighted values are all zero makes share throw.
void finishErrorRecord(TErrorEntities &r)
{
    TErrorGroup total;
    for (int g = sgDevl; g <= sgUser; ++g)
        total.Add(r.Groups[g]);
    r.Groups[sgTotal] = total;
    for (int g = sgDevl; g <= sgUser; ++g)
        r.Groups[g].Share = share(r.Groups[g].Weighted, total.Weighted);
    r.Groups[sgTotal].Share = 1.0;
}

void finishChangeRecord(TChangeEntities &r)
{
    TChangeGroup total;
    for (int g = sgDevl; g <= sgUser; ++g)
        total.Add(r.Groups[g]);
    r.Groups[sgTotal] = total;
    for (int g = sgDevl; g <= sgUser; ++g)
        r.Groups[g].Share = share(r.Groups[g].Impact, total.Impact);
    r.Groups[sgTotal].Share = 1.0;
}

// Surrounding blanks are trimmed and d/M/yyyy takes "5/3/2020" as well as "05/03/2020". Text that
// is not a valid date raises EConvertError naming the text and the tag.
QDate projectDate(const TMyXMLNode *entity, const QString &name)
{
    const TMyXMLNode *node = entity->ChildByName(name);
    const QString text = node->GetValue().trimmed();
    const QDate date = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date,tag:<%2>").arg(text, name));
    return date;
}

} // namespace

TStatistics::TStatistics(const TArchiveNames &names, IReporter *reporter) : m_names(names), m_reporter(reporter)
{
}

QString TStatistics::TitlePrefix(TStatisticKind kind)
{
    switch (kind) {
    case TStatisticKind::DefectStatistic:
        return QStringLiteral("Defect_Statistic_Report_");
    case TStatisticKind::DefectRanking:
        return QStringLiteral("Defect_Ranking_Report_");
    case TStatisticKind::ChangeStatistic:
        return QStringLiteral("Change_Statistic_Report_");
    case TStatisticKind::ChangeRanking:
        return QStringLiteral("Change_Ranking_Report_");
    case TStatisticKind::ProjectStatistic:
        return QStringLiteral("Projects_Statistic_Report_");
    }
    return {};
}

// Product "Core" and version "2.1" give "Defect_Statistic_Report_Core_V2_1". Every dot is
// replaced, including any dot in the product name.
QString TStatistics::Title(TStatisticKind kind) const
{
    QString title = TitlePrefix(kind) + m_names.Product + QStringLiteral("_V") + m_names.Version;
    return title.replace(u'.', u'_');
}

// The two statistics read the archive's original folder. The two rankings and the project
// statistic read its components folder, under the archive of the mode matching the kind.
QString TStatistics::SourceFolder(TStatisticKind kind) const
{
    TStatisticMode mode = TStatisticMode::Defects;
    if (kind == TStatisticKind::ChangeStatistic || kind == TStatisticKind::ChangeRanking)
        mode = TStatisticMode::Changes;
    else if (kind == TStatisticKind::ProjectStatistic)
        mode = TStatisticMode::TimeSheets;
    const TStatisticsArchive archive(mode, m_names, nullptr);
    const bool original = kind == TStatisticKind::DefectStatistic || kind == TStatisticKind::ChangeStatistic;
    return original ? archive.OriginalFolder() : archive.ComponentsFolder();
}

// Only files ending in ".xml" are taken. With none, the reporter, if there is one, gets the kind's
// message, and EAbort is raised either way. So the report methods never build from an empty list.
QStringList TStatistics::files(TStatisticKind kind) const
{
    QStringList list;
    FindFilesByExtension(SourceFolder(kind), QString(), QStringLiteral(".xml"), list);
    if (list.isEmpty()) {
        QString message = QStringLiteral("No error report files found in output directory");
        if (kind == TStatisticKind::ChangeStatistic || kind == TStatisticKind::ChangeRanking)
            message = QStringLiteral("No change request files found in output directory");
        else if (kind == TStatisticKind::ProjectStatistic)
            message = QStringLiteral("No project report files found in output directory");
        if (m_reporter)
            m_reporter->ErrorAndAbort(message);
        throw EAbort();
    }
    // A fixed order before the sort: equal keys keep it.
    std::sort(list.begin(), list.end());
    return list;
}

// One entry per file keyed by its System, with all four origin groups read. The total keeps raw
// sums per origin until every file is read.
TDefectReport TStatistics::DefectStatistic() const
{
    const TStatisticKind kind = TStatisticKind::DefectStatistic;
    const QStringList list = files(kind);
    TErrorEntities total;
    total.System = QStringLiteral("Product total");
    QList<TBuiltEntry<TErrorEntities>> entries;
    for (const QString &file : list) {
        TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
        TErrorEntities r;
        r.System = fileAttribute(doc, QStringLiteral("System"));
        r.Date = fileAttribute(doc, QStringLiteral("Date"));
        for (int g = sgDevl; g <= sgUser; ++g) {
            r.Groups[g] = readErrorGroup(doc, kOrigins[g], QStringLiteral("Unkno"), QStringLiteral("Weigh"));
            total.Groups[g].Add(r.Groups[g]);
        }
        // Rank 0 makes the entries ordered by system name alone.
        entries.append({r.System, 0.0, r});
    }
    sortEntries(entries);
    // Each entry's shares are relative to its own file's total, not to the product total.
    for (auto &e : entries)
        finishErrorRecord(e.Value);
    finishErrorRecord(total);
    return makeReport(Title(kind), m_names, entries, m_names.Product, total);
}

// Reads only the "Self" group of each file and keeps it in the Devl slot; the other slots stay
// zero.
TDefectReport TStatistics::DefectRanking() const
{
    const TStatisticKind kind = TStatisticKind::DefectRanking;
    const QStringList list = files(kind);
    TErrorEntities total;
    total.Component = QStringLiteral("Product Total");
    QList<TBuiltEntry<TErrorEntities>> entries;
    for (const QString &file : list) {
        TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
        TErrorEntities r;
        r.System = fileAttribute(doc, QStringLiteral("System"));
        r.Date = fileAttribute(doc, QStringLiteral("Date"));
        r.Component = fileAttribute(doc, QStringLiteral("Component"));
        r.Groups[sgDevl] = readErrorGroup(doc, QStringLiteral("Self"), QStringLiteral("Unknown"), QStringLiteral("Weighted"));
        total.Groups[sgDevl].Add(r.Groups[sgDevl]);
        // The key is 100000 minus Weighted as five zero-padded digits, "=", the component in 30
        // columns, "_" and the system. Weighted 12 gives "99988=".
        const QString key = QStringLiteral("%1=%2_%3")
                                .arg(100000 - r.Groups[sgDevl].Weighted, 5, 10, QLatin1Char('0'))
                                .arg(field30(r.Component), r.System);
        // Rank is the Weighted count, so the heaviest component comes first; ties fall to the key,
        // i.e. component then system.
        entries.append({key, double(r.Groups[sgDevl].Weighted), r});
    }
    sortEntries(entries);
    // Here shares are against the product's summed Weighted across all files, so an all-zero
    // product throws from share.
    const int weighted = total.Groups[sgDevl].Weighted;
    for (auto &e : entries)
        e.Value.Groups[sgDevl].Share = share(e.Value.Groups[sgDevl].Weighted, weighted);
    total.Groups[sgDevl].Share = 1.0;
    // The total key has the same layout, with blank component columns and the product in place of
    // the system.
    const QString totalKey = QStringLiteral("%1=%2_%3")
                                 .arg(100000 - weighted, 5, 10, QLatin1Char('0'))
                                 .arg(field30(QString()), m_names.Product);
    return makeReport(Title(kind), m_names, entries, totalKey, total);
}

TChangeReport TStatistics::ChangeStatistic() const
{
    const TStatisticKind kind = TStatisticKind::ChangeStatistic;
    const QStringList list = files(kind);
    TChangeEntities total;
    total.System = QStringLiteral("Product total");
    QList<TBuiltEntry<TChangeEntities>> entries;
    for (const QString &file : list) {
        TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
        TChangeEntities r;
        r.System = fileAttribute(doc, QStringLiteral("System"));
        r.Date = fileAttribute(doc, QStringLiteral("Date"));
        for (int g = sgDevl; g <= sgUser; ++g) {
            r.Groups[g] = readChangeGroup(doc, kOrigins[g]);
            total.Groups[g].Add(r.Groups[g]);
        }
        entries.append({r.System, 0.0, r});
    }
    sortEntries(entries);
    for (auto &e : entries)
        finishChangeRecord(e.Value);
    finishChangeRecord(total);
    return makeReport(Title(kind), m_names, entries, m_names.Product, total);
}

TChangeReport TStatistics::ChangeRanking() const
{
    const TStatisticKind kind = TStatisticKind::ChangeRanking;
    const QStringList list = files(kind);
    TChangeEntities total;
    total.Component = QStringLiteral("Product Total");
    QList<TBuiltEntry<TChangeEntities>> entries;
    for (const QString &file : list) {
        TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
        TChangeEntities r;
        r.System = fileAttribute(doc, QStringLiteral("System"));
        r.Date = fileAttribute(doc, QStringLiteral("Date"));
        r.Component = fileAttribute(doc, QStringLiteral("Component"));
        r.Groups[sgDevl] = readChangeGroup(doc, QStringLiteral("Self"));
        total.Groups[sgDevl].Add(r.Groups[sgDevl]);
        // The key starts with 1 minus Impact to three decimals: an impact of 0.25 gives "0.750=".
        const QString key = QStringLiteral("%1=%2_%3")
                                .arg(1.0 - r.Groups[sgDevl].Impact, 4, 'f', 3)
                                .arg(field30(r.Component), r.System);
        // The key's rounding decides, as the key would.
        entries.append({key, -QString::number(1.0 - r.Groups[sgDevl].Impact, 'f', 3).toDouble(), r});
    }
    sortEntries(entries);
    // Shares are against the product's summed impact of the Self groups.
    const double impact = total.Groups[sgDevl].Impact;
    for (auto &e : entries)
        e.Value.Groups[sgDevl].Share = share(e.Value.Groups[sgDevl].Impact, impact);
    total.Groups[sgDevl].Share = 1.0;
    const QString totalKey =
        QStringLiteral("%1=%2_%3").arg(1.0 - impact, 4, 'f', 3).arg(field30(QString()), m_names.Product);
    return makeReport(Title(kind), m_names, entries, totalKey, total);
}

// No shares here. The total takes the earliest start, the latest end and the sums of head count,
// effort, elapsed time and costs.
TProjectReport TStatistics::ProjectStatistic() const
{
    const TStatisticKind kind = TStatisticKind::ProjectStatistic;
    const QStringList list = files(kind);
    TProjectEntities total;
    total.EName = QStringLiteral("Product Total");
    // Makes the first file's dates seed the total, rather than comparing them against the 0.0
    // defaults.
    bool first = true;
    QList<TBuiltEntry<TProjectEntities>> entries;
    for (const QString &file : list) {
        TMyXMLNodeList doc(TMyXMLNodeList::FromFile, file, true);
        TProjectEntities r;
        r.System = fileAttribute(doc, QStringLiteral("System"));
        r.Date = fileAttribute(doc, QStringLiteral("Date"));
        const TMyXMLNode *entity = doc.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
        r.EName = entity->GetAttribute(QStringLiteral("EName"));
        r.EType = entity->GetAttribute(QStringLiteral("EType"));
        r.StartDate = DateToDays(projectDate(entity, QStringLiteral("StartDate")));
        r.EndDate = DateToDays(projectDate(entity, QStringLiteral("EndDate")));
        r.HeadCount = entity->ChildByName(QStringLiteral("HeadCount"))->GetValueAsInteger();
        const TMyXMLNode *effort = entity->ChildByName(QStringLiteral("Effort"));
        r.Effort = effort->GetValueAsInteger();
        r.EffortUnit = effort->GetAttribute(QStringLiteral("Unit"));
        const TMyXMLNode *elapsed = entity->ChildByName(QStringLiteral("ElapsedTime"));
        r.ElapsedTime = elapsed->GetValueAsInteger();
        r.ElapsedTimeUnit = elapsed->GetAttribute(QStringLiteral("Unit"));
        const TMyXMLNode *costs = entity->ChildByName(QStringLiteral("Accumulated_Costs"));
        r.AccumulatedCosts = costs->GetValueAsInteger();
        r.CostsUnit = costs->GetAttribute(QStringLiteral("Unit"));

        total.StartDate = first ? r.StartDate : std::min(total.StartDate, r.StartDate);
        total.EndDate = first ? r.EndDate : std::max(total.EndDate, r.EndDate);
        first = false;
        total.HeadCount += r.HeadCount;
        total.Effort += r.Effort;
        total.ElapsedTime += r.ElapsedTime;
        total.AccumulatedCosts += r.AccumulatedCosts;
        // The units are overwritten by each file, so the total carries those of the last file in
        // sorted path order.
        total.EffortUnit = r.EffortUnit;
        total.ElapsedTimeUnit = r.ElapsedTimeUnit;
        total.CostsUnit = r.CostsUnit;
        // The key is the entity name in 30 columns, then "_" and its type; with Rank 0 the key
        // decides the order.
        entries.append({field30(r.EName) + u'_' + r.EType, 0.0, r});
    }
    sortEntries(entries);
    return makeReport(Title(kind), m_names, entries, field30(m_names.Product) + u'_' + m_names.Product, total);
}

// ---- JSON -----------------------------------------------------------------------------

namespace {

// Indexed by TStatisticGroup, so the order must match the enum, with Total last.
const char *const kGroupNames[kStatisticGroups] = {"Devl", "Test", "Mngr", "User", "Total"};

QJsonObject header(const QString &title, const QString &product, const QString &version)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("product"), product}, {QStringLiteral("version"), version}};
}

QJsonObject errorGroup(const TErrorGroup &g)
{
    return {{QStringLiteral("Fatal"), g.Fatal},     {QStringLiteral("Major"), g.Major},   {QStringLiteral("Media"), g.Media},
            {QStringLiteral("Minor"), g.Minor},     {QStringLiteral("Unknown"), g.Unknown}, {QStringLiteral("Total"), g.Total},
            {QStringLiteral("Weighted"), g.Weighted}, {QStringLiteral("Share"), g.Share}};
}

QJsonObject changeGroup(const TChangeGroup &g)
{
    return {{QStringLiteral("Extend"), g.Extend},   {QStringLiteral("Adapt"), g.Adapt},   {QStringLiteral("Perfect"), g.Perfect},
            {QStringLiteral("Convert"), g.Convert}, {QStringLiteral("Integr"), g.Integr}, {QStringLiteral("Total"), g.Total},
            {QStringLiteral("Impact"), g.Impact},   {QStringLiteral("Share"), g.Share}};
}

// A ranking entry gets Component and one "Counts" object from the Devl slot, where the ranking
// keeps its Self counts. A statistic entry gets all five groups under their names. The total,
// being the last entry, is written like any other.
template<typename Record, typename GroupToJson>
QJsonObject groupedToJson(const TStatisticReport<Record> &report, bool ranking, GroupToJson groupToJson)
{
    QJsonObject out = header(report.Title, report.Product, report.Version);
    QJsonArray entries;
    for (const auto &[key, r] : report.Entries) {
        QJsonObject e{{QStringLiteral("key"), key}, {QStringLiteral("System"), r.System}, {QStringLiteral("Date"), r.Date}};
        if (ranking) {
            e.insert(QStringLiteral("Component"), r.Component);
            e.insert(QStringLiteral("Counts"), groupToJson(r.Groups[sgDevl]));
        } else {
            for (int g = 0; g < kStatisticGroups; ++g)
                e.insert(QLatin1String(kGroupNames[g]), groupToJson(r.Groups[g]));
        }
        entries.append(e);
    }
    out.insert(QStringLiteral("entries"), entries);
    return out;
}

} // namespace

QJsonObject StatisticToJson(const TDefectReport &report, bool ranking)
{
    return groupedToJson(report, ranking, errorGroup);
}

QJsonObject StatisticToJson(const TChangeReport &report, bool ranking)
{
    return groupedToJson(report, ranking, changeGroup);
}

QJsonObject StatisticToJson(const TProjectReport &report)
{
    QJsonObject out = header(report.Title, report.Product, report.Version);
    QJsonArray entries;
    // Dates go out as zero-padded dd/MM/yyyy, e.g. 1/1/1900 as "01/01/1900", whatever the form
    // read in.
    const auto date = [](double days) { return DaysToDate(days).toString(QStringLiteral("dd/MM/yyyy")); };
    for (const auto &[key, r] : report.Entries)
        entries.append(QJsonObject{{QStringLiteral("key"), key},
                                   {QStringLiteral("System"), r.System},
                                   {QStringLiteral("EName"), r.EName},
                                   {QStringLiteral("EType"), r.EType},
                                   {QStringLiteral("Date"), r.Date},
                                   {QStringLiteral("StartDate"), date(r.StartDate)},
                                   {QStringLiteral("EndDate"), date(r.EndDate)},
                                   {QStringLiteral("HeadCount"), r.HeadCount},
                                   {QStringLiteral("Effort"), r.Effort},
                                   {QStringLiteral("EffortUnit"), r.EffortUnit},
                                   {QStringLiteral("ElapsedTime"), r.ElapsedTime},
                                   {QStringLiteral("ElapsedTimeUnit"), r.ElapsedTimeUnit},
                                   {QStringLiteral("AccumulatedCosts"), r.AccumulatedCosts},
                                   {QStringLiteral("CostsUnit"), r.CostsUnit}});
    out.insert(QStringLiteral("entries"), entries);
    return out;
}

// ---- Formats ---------------------------------------------------------------------------

quint32 DefectWeightSignal(int weighted)
{
    if (weighted < 6)
        return kSignalGreen;
    return weighted < 10 ? kSignalYellow : kSignalRed;
}

// Both bounds are inclusive: 0.05 is still green, 0.1 still yellow, and anything above 0.1 red.
quint32 ChangeImpactSignal(double impact)
{
    if (impact <= 0.05)
        return kSignalGreen;
    return impact <= 0.1 ? kSignalYellow : kSignalRed;
}

// The value is rounded twice: first to significant digits through the 'g' form, then to decimals.
// The 1e-7 nudge away from zero lets a product that lands just below a half in binary round up as
// a half would.
QString SignificantText(double value, int significant, int decimals)
{
    const double first = QString::number(value, 'g', significant).toDouble();
    const double scale = std::pow(10.0, decimals);
    const double scaled = first * scale;
    const double rounded = std::round(scaled + (scaled < 0 ? -1e-7 : 1e-7)) / scale;
    return QString::number(rounded, 'f', decimals);
}

QString PortionText(double share)
{
    // For example, 0.12345 gives 0.123 at three significant digits, then 12.3 rounds to 12, giving
    // "0.12".
    return SignificantText(share, 3, 2);
}

QString ImpactText(double impact)
{
    // For example, 0.12346 gives 0.1235 at four significant digits, then 123.5 rounds to 124,
    // giving "0.124"; rounding straight to three decimals would give "0.123".
    return SignificantText(impact, 4, 3);
}
