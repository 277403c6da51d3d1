/*
 * Builds the bar charts shown beside the statistic previews from the same report entries the
 * layouts print. Each public function fills its bar sets with one value per entry, leaving out the
 * last entry, and passes the series to chartOf. chartOf adds a category axis, an integer value
 * axis and the legend. The returned chart is new and has no parent; it owns its series and axes.
 */
#include "StatisticCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace {

QChart *chartOf(QAbstractBarSeries *series, const QStringList &categories, const QString &title)
{
    // Axes are added to the chart before the series attaches to them. applyNiceNumbers runs after
    // attaching, so it rounds a range that already covers the data.
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    y->applyNiceNumbers();
    // The stacked charts have five sets and show a legend; the single-set charts show none.
    chart->legend()->setVisible(series->count() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

template<typename Entries>
qsizetype withoutTotal(const Entries &entries)
{
    // The count leaves out the last entry; an empty list gives 0 rather than -1, so the loops do
    // not run and the chart stays empty.
    return qMax<qsizetype>(0, entries.size() - 1);
}

} // namespace

QChart *DefectSeverityChart(const TDefectReport &report)
{
    auto *series = new QStackedBarSeries;
    const QStringList names = {QStringLiteral("Fatal"), QStringLiteral("Severe"), QStringLiteral("Medium"),
                               QStringLiteral("Minor"), QStringLiteral("Unknown")};
    QList<QBarSet *> sets;
    for (const QString &name : names)
        sets << new QBarSet(name);
    QStringList systems;
    // Labels and set values are appended in step, so the nth value of every set belongs to the nth
    // system. The Major and Media fields fill the Severe and Medium sets.
    for (qsizetype i = 0; i < withoutTotal(report.Entries); ++i) {
        const TErrorGroup &g = report.Entries[i].second.Groups[sgTotal];
        systems << report.Entries[i].second.System;
        *sets[0] << g.Fatal;
        *sets[1] << g.Major;
        *sets[2] << g.Media;
        *sets[3] << g.Minor;
        *sets[4] << g.Unknown;
    }
    series->append(sets);
    return chartOf(series, systems, QStringLiteral("Defects by severity per system"));
}

QChart *WeightedComponentChart(const TDefectReport &ranking)
{
    auto *series = new QBarSeries;
    auto *set = new QBarSet(QStringLiteral("Weighted total"));
    QStringList components;
    for (qsizetype i = 0; i < withoutTotal(ranking.Entries); ++i) {
        const TErrorEntities &r = ranking.Entries[i].second;
        components << r.Component + QStringLiteral(" (") + r.System + u')';
        *set << r.Groups[sgDevl].Weighted;
    }
    series->append(set);
    return chartOf(series, components, QStringLiteral("Weighted defects per component"));
}

QChart *ChangeKindChart(const TChangeReport &report, bool ranking)
{
    auto *series = new QStackedBarSeries;
    const QStringList names = {QStringLiteral("Extend"), QStringLiteral("Adapt"), QStringLiteral("Perfect"),
                               QStringLiteral("Convert"), QStringLiteral("Integr")};
    QList<QBarSet *> sets;
    for (const QString &name : names)
        sets << new QBarSet(name);
    QStringList categories;
    for (qsizetype i = 0; i < withoutTotal(report.Entries); ++i) {
        const TChangeEntities &r = report.Entries[i].second;
        // The ranking charts each component's sgDevl group, as the change ranking layout prints
        // it; the statistic charts each system's sgTotal group.
        const TChangeGroup &g = r.Groups[ranking ? sgDevl : sgTotal];
        categories << (ranking ? r.Component : r.System);
        *sets[0] << g.Extend;
        *sets[1] << g.Adapt;
        *sets[2] << g.Perfect;
        *sets[3] << g.Convert;
        *sets[4] << g.Integr;
    }
    series->append(sets);
    return chartOf(series, categories, QStringLiteral("Changes by kind"));
}

QChart *ProjectEffortChart(const TProjectReport &report)
{
    auto *series = new QBarSeries;
    auto *set = new QBarSet(QStringLiteral("Effort"));
    QStringList projects;
    for (qsizetype i = 0; i < withoutTotal(report.Entries); ++i) {
        const TProjectEntities &r = report.Entries[i].second;
        projects << r.EName + QStringLiteral(" (") + r.EType + u')';
        *set << r.Effort;
    }
    series->append(set);
    QChart *chart = chartOf(series, projects, QStringLiteral("Effort per project"));
    // The unit is taken from the first entry only. A list holding just the total, or nothing,
    // leaves the title without a unit.
    if (report.Entries.size() > 1)
        chart->setTitle(chart->title() + QStringLiteral(" (") + report.Entries.first().second.EffortUnit + u')');
    return chart;
}
