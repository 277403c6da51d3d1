#pragma once
// The five statistics over the archive of the document scans: each reads
// every XML file of its archive folder into a record, sorts the records by
// their key, finishes them (totals, shares) and appends the product total.

#include "Errors.h"
#include "StatisticRecords.h"
#include "StatisticsArchive.h"

#include <QJsonObject>

#include <optional>

class IReporter;

// A share over a denominator of zero.
class EZeroDivide : public EQuenbarError
{
public:
    using EQuenbarError::EQuenbarError;
};

enum class TStatisticKind { DefectStatistic, DefectRanking, ChangeStatistic, ChangeRanking, ProjectStatistic };

// What "View Defect Statistic Report" (ranking false) and the ranking
// command build in a mode; nullopt where the mode has none.
std::optional<TStatisticKind> StatisticKindFor(TStatisticMode mode, bool ranking);

class TStatistics
{
public:
    // The archive of names.Product and names.Version below names.OutputDirectory
    // (names.System is not used). An empty archive folder is reported on the
    // reporter with ErrorAndAbort.
    TStatistics(const TArchiveNames &names, IReporter *reporter);

    // Each raises EXMLError for a missing element or a bad counter,
    // EConvertError for a bad date, EZeroDivide for a share over zero,
    // and EAbort after reporting an empty archive.
    TDefectReport DefectStatistic() const;
    TDefectReport DefectRanking() const;
    TChangeReport ChangeStatistic() const;
    TChangeReport ChangeRanking() const;
    TProjectReport ProjectStatistic() const;

    // "Defect_Statistic_Report_", ...; the title is the prefix, Product,
    // "_V" and Version with every "." replaced by "_".
    static QString TitlePrefix(TStatisticKind kind);
    QString Title(TStatisticKind kind) const;
    // The folder a statistic reads.
    QString SourceFolder(TStatisticKind kind) const;

private:
    QStringList files(TStatisticKind kind) const;

    TArchiveNames m_names;
    IReporter *m_reporter;
};

// Runs a statistic; an error, or the end of a statistic over an empty
// archive ("Operation aborted"), is shown as "XML processing error:" with
// its text, and nothing is returned.
template<typename Build>
auto RunStatistic(IReporter *reporter, Build &&build) -> std::optional<decltype(build())>
{
    try {
        return build();
    } catch (const EAbort &) {
        ShowXmlProcessingError(reporter, QStringLiteral("Operation aborted"));
    } catch (const EQuenbarError &e) {
        ShowXmlProcessingError(reporter, e.message());
    } catch (const std::exception &e) {
        ShowXmlProcessingError(reporter, QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// The records as JSON: title, product, version and the entries in order,
// each with its key and fields; the product total is the last entry.
QJsonObject StatisticToJson(const TDefectReport &report, bool ranking);
QJsonObject StatisticToJson(const TChangeReport &report, bool ranking);
QJsonObject StatisticToJson(const TProjectReport &report);

// ---- What the printed layouts show --------------------------------------------------

// Background signals, RGB.
inline constexpr quint32 kSignalGreen = 0x80FF80, kSignalYellow = 0xFFFF00, kSignalRed = 0xFF0000;
// A weighted defect total: below 6 light green, 6 to 9 yellow, 10 and above red.
quint32 DefectWeightSignal(int weighted);
// An impact: up to 0.05 light green, up to 0.1 yellow, above red.
quint32 ChangeImpactSignal(double impact);
// Rounded to significant digits, then to decimals, both half away from zero
// on the decimal value (0.235 is 0.23499... in binary and still gives 0.24).
QString SignificantText(double value, int significant, int decimals);
// A portion: rounded to three significant digits, two decimals (0.333 -> "0.33").
QString PortionText(double share);
// An impact: rounded to four significant digits, three decimals (0.1234 -> "0.123").
QString ImpactText(double impact);
