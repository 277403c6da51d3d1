/*
 * Builds the rows of the five statistic layouts. Each Blocks method turns Entries into one block
 * per entry, through helpers that fix column widths, alignment and signal colours. The statistics
 * give each entry a heading row, column headings and one row per reporter group. The rankings
 * repeat the column headings through HeaderRows on every page and give each entry a single row.
 * The four defect and change layouts treat the last entry as the product total; the project layout
 * treats all entries alike.
 */
#include "StatisticLayouts.h"
#include "Statistics.h"

namespace {

// Column widths in millimetres: the row name, six counters, the weighted
// total or impact, the portion; together the 190 mm between the margins.
constexpr double kName = 30, kCount = 16, kSignal = 24, kPortion = 40;

TReportCell text(const QString &t, double width, Qt::Alignment align = Qt::AlignLeft, bool bold = false)
{
    // Text cells never get a background; bold is their only styling.
    return ReportCell(t, width, align, QColor(), bold);
}

TReportCell count(int value)
{
    return ReportCell(QString::number(value), kCount, Qt::AlignRight);
}

TReportCell signal(const QString &t, quint32 rgb)
{
    // The colour comes from a 0xRRGGBB value, and fromRgb ignores the top byte, so the fill is
    // always opaque.
    return ReportCell(t, kSignal, Qt::AlignRight, QColor::fromRgb(QRgb(rgb)));
}

TReportCell portion(const QString &t, bool white = false)
{
    // white gives an explicit white fill, which the rankings use for the product total; otherwise
    // the cell has no fill.
    return ReportCell(t, kPortion, Qt::AlignRight, white ? QColor(Qt::white) : QColor());
}

TReportRow headings(const QStringList &names, double firstWidth)
{
    TReportRow row;
    row.RuleBelow = true;
    row.RuleAfterFirst = true;
    // The first heading gets firstWidth, the last two get the signal and portion widths, and the
    // rest get the counter width, so headings line up with errorRow and changeRow cells. Nine
    // names give 30 + 6 × 16 + 24 + 40 = 190 mm.
    for (int i = 0; i < names.size(); ++i) {
        double width = i == 0 ? firstWidth : kCount;
        if (i == names.size() - 2)
            width = kSignal;
        else if (i == names.size() - 1)
            width = kPortion;
        row.Cells.append(text(names[i], width, i == 0 ? Qt::AlignLeft : Qt::AlignRight));
    }
    return row;
}

// Each list has eight value columns: six counters, then the signal and the portion, in the order
// headings() sizes them.
const QStringList kDefectColumns = {QStringLiteral("Fatal"),   QStringLiteral("Severe"), QStringLiteral("Medium"),
                                    QStringLiteral("Minor"),   QStringLiteral("Unknown"), QStringLiteral("Total"),
                                    QStringLiteral("Weighted total"), QStringLiteral("Portion (of weighted defects)")};
const QStringList kChangeColumns = {QStringLiteral("Extend"), QStringLiteral("Adapt"), QStringLiteral("Perfect"),
                                    QStringLiteral("Convert"), QStringLiteral("Integr"), QStringLiteral("Total"),
                                    QStringLiteral("Impact"), QStringLiteral("Portion (of impact)")};
// The list is indexed by the group value g in the Blocks loops, so its order follows the group
// constants from sgDevl to sgTotal.
const QStringList kRowNames = {QStringLiteral("Developers"), QStringLiteral("Testers"), QStringLiteral("Managers"),
                               QStringLiteral("Users"), QStringLiteral("System Total")};

// The first line of a statistic's block: "System:" and the system, or
// "Product total:" and nothing for the last entry; the spaced heading over
// the value columns.
TReportRow blockHeading(const QString &key, bool last, const QString &spaced)
{
    // values is 160 mm, so the key takes 70 mm and the spaced heading 90 mm, and the row fills 30
    // + 70 + 90 = 190 mm.
    const double values = 6 * kCount + kSignal + kPortion;
    return {{text(last ? QStringLiteral("Product total:") : QStringLiteral("System:"), kName, Qt::AlignLeft, true),
             text(last ? QString() : key, values / 2 - 10, Qt::AlignLeft, true),
             text(spaced, values / 2 + 10, Qt::AlignLeft, true)}};
}

TReportRow errorRow(const QString &name, const TErrorGroup &g, bool withPortion, double nameWidth = kName)
{
    // The weighted value is both the signal's text and the input from which DefectWeightSignal
    // picks the background colour.
    TReportRow row{{text(name, nameWidth), count(g.Fatal), count(g.Major), count(g.Media), count(g.Minor),
                    count(g.Unknown), count(g.Total),
                    signal(QString::number(g.Weighted), DefectWeightSignal(g.Weighted))}};
    row.RuleAfterFirst = true;
    // The portion cell is always appended, empty when withPortion is false, so every row has nine
    // cells aligned under the headings.
    row.Cells.append(portion(withPortion ? PortionText(g.Share) : QString()));
    return row;
}

TReportRow changeRow(const QString &name, const TChangeGroup &g, bool withPortion, double nameWidth = kName)
{
    TReportRow row{{text(name, nameWidth), count(g.Extend), count(g.Adapt), count(g.Perfect), count(g.Convert),
                    count(g.Integr), count(g.Total), signal(ImpactText(g.Impact), ChangeImpactSignal(g.Impact))}};
    row.RuleAfterFirst = true;
    row.Cells.append(portion(withPortion ? PortionText(g.Share) : QString()));
    return row;
}

} // namespace

QString TQRfrm_DefectStatistic::Heading() const
{
    return QStringLiteral("P e l m a r   D e f e c t   S t a t i s t i c   R e p o r t ");
}

QList<TReportBlock> TQRfrm_DefectStatistic::Blocks() const
{
    QList<TReportBlock> blocks;
    // One block per entry lets pagination keep its heading, column headings and group rows on the
    // same page; the last entry gets the product-total heading.
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        const auto &[key, r] = Entries[i];
        TReportBlock block{blockHeading(key, i == Entries.size() - 1,
                                        QStringLiteral("E r r o r   S e v e r i t y   C l a s s e s ")),
                           headings(QStringList{QStringLiteral("Defect Reporter")} + kDefectColumns, kName)};
        // There is one row per group up to the system total, and only the total row leaves the
        // portion empty.
        for (int g = sgDevl; g <= sgTotal; ++g)
            block.append(errorRow(kRowNames[g], r.Groups[g], g != sgTotal));
        blocks.append(block);
    }
    return blocks;
}

QString TQRfrm_DefectRanking::Heading() const
{
    return QStringLiteral("P e l m a r   D e f e c t  R a n k i n g   R e p o r t ");
}

TReportBlock TQRfrm_DefectRanking::HeaderRows() const
{
    // These rows repeat on every page: a bold 190 mm centred caption above the column headings.
    return {{{text(QStringLiteral("E r r o r   S e v e r i t y   C l a s s e s "), 190, Qt::AlignHCenter, true)}},
            headings(QStringList{QStringLiteral("Component")} + kDefectColumns, kName)};
}

QList<TReportBlock> TQRfrm_DefectRanking::Blocks() const
{
    QList<TReportBlock> blocks;
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        const TErrorEntities &r = Entries[i].second;
        const bool last = i == Entries.size() - 1;
        // Each component is a single-row block, so rows flow across pages one at a time; the
        // ranking prints only the sgDevl group.
        TReportRow row = errorRow(r.Component, r.Groups[sgDevl], !last);
        // The product total keeps its counters, but its portion cell is replaced by an empty cell
        // filled white.
        if (last)
            row.Cells.last() = portion(QString(), true);
        blocks.append({row});
    }
    return blocks;
}

QString TQRfrm_ChangeStatistic::Heading() const
{
    return QStringLiteral("P e l m a r   C h a n g e   S t a t i s t i c   R e p o r t ");
}

QList<TReportBlock> TQRfrm_ChangeStatistic::Blocks() const
{
    QList<TReportBlock> blocks;
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        const auto &[key, r] = Entries[i];
        TReportBlock block{blockHeading(key, i == Entries.size() - 1,
                                        QStringLiteral("C h a n g  e   R e p o r t   C l a s s e s ")),
                           headings(QStringList{QStringLiteral("Change requester")} + kChangeColumns, kName)};
        // The change statistic mirrors the defect statistic, with change rows and change headings.
        for (int g = sgDevl; g <= sgTotal; ++g)
            block.append(changeRow(kRowNames[g], r.Groups[g], g != sgTotal));
        blocks.append(block);
    }
    return blocks;
}

QString TQRfrm_ChangeRanking::Heading() const
{
    return QStringLiteral("P e l m a r   C h a n g e  R a n k i n g   R e p o r t ");
}

TReportBlock TQRfrm_ChangeRanking::HeaderRows() const
{
    return {{{text(QStringLiteral("C h a n g e   R e p o r t   C l a s s e s "), 190, Qt::AlignHCenter, true)}},
            headings(QStringList{QStringLiteral("Component")} + kChangeColumns, kName)};
}

QList<TReportBlock> TQRfrm_ChangeRanking::Blocks() const
{
    QList<TReportBlock> blocks;
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        const TChangeEntities &r = Entries[i].second;
        const bool last = i == Entries.size() - 1;
        // The change ranking mirrors the defect ranking, built from change rows.
        TReportRow row = changeRow(r.Component, r.Groups[sgDevl], !last);
        if (last)
            row.Cells.last() = portion(QString(), true);
        blocks.append({row});
    }
    return blocks;
}

QString TQRfrm_ProjectStatistic::Heading() const
{
    return QStringLiteral("P e l m a r   P r o j e c t  S t a t i s t i c   R e p o r t ");
}

namespace {
// "Project name", "Type", "Persons", "Effort", "Unit", "Time", "Unit", "Costs", "Currency"
constexpr double kProjectWidths[] = {45, 25, 15, 15, 20, 15, 20, 20, 15};
} // namespace

TReportBlock TQRfrm_ProjectStatistic::HeaderRows() const
{
    const QStringList names = {QStringLiteral("Project name"), QStringLiteral("Type"), QStringLiteral("Persons"),
                               QStringLiteral("Effort"),       QStringLiteral("Unit"), QStringLiteral("Time"),
                               QStringLiteral("Unit"),         QStringLiteral("Costs"), QStringLiteral("Currency")};
    TReportRow row;
    row.RuleBelow = true;
    // The widths add up to 190 mm. The first two columns are left-aligned text and the rest
    // right-aligned; there is a rule below but no vertical rule.
    for (int i = 0; i < names.size(); ++i)
        row.Cells.append(text(names[i], kProjectWidths[i], i < 2 ? Qt::AlignLeft : Qt::AlignRight, true));
    return {row};
}

QList<TReportBlock> TQRfrm_ProjectStatistic::Blocks() const
{
    QList<TReportBlock> blocks;
    // Every entry, the last included, becomes a single-row block with no heading and no portion;
    // the key itself is not printed.
    for (const auto &[key, r] : Entries) {
        const QStringList values = {r.EName,
                                    r.EType,
                                    QString::number(r.HeadCount),
                                    QString::number(r.Effort),
                                    r.EffortUnit,
                                    QString::number(r.ElapsedTime),
                                    r.ElapsedTimeUnit,
                                    QString::number(r.AccumulatedCosts),
                                    r.CostsUnit};
        TReportRow row;
        // values and kProjectWidths both hold nine items, so each value gets its own column width.
        for (int i = 0; i < values.size(); ++i)
            row.Cells.append(text(values[i], kProjectWidths[i], i < 2 ? Qt::AlignLeft : Qt::AlignRight));
        blocks.append({row});
    }
    return blocks;
}
