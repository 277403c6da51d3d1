#pragma once
// The records behind the five statistics reports: one per archived file and
// one product total, carried in key order by the entry list that owns them.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <array>

// Counters of one reporter group of a defect record.
struct TErrorGroup
{
    qint32 Fatal = 0, Major = 0, Media = 0, Minor = 0, Unknown = 0, Total = 0, Weighted = 0;
    double Share = 0.0;

    void Add(const TErrorGroup &other);
};

// Origins of the groups, then the total: Devl, Test, Mngr, User, Total.
enum TStatisticGroup { sgDevl, sgTest, sgMngr, sgUser, sgTotal };
inline constexpr int kStatisticGroups = 5;

struct TErrorEntities
{
    QString System, Component, Date;
    std::array<TErrorGroup, kStatisticGroups> Groups;
};

struct TChangeGroup
{
    qint32 Extend = 0, Adapt = 0, Perfect = 0, Convert = 0, Integr = 0, Total = 0;
    double Impact = 0.0;
    double Share = 0.0;

    void Add(const TChangeGroup &other);
};

struct TChangeEntities
{
    QString System, Component, Date;
    std::array<TChangeGroup, kStatisticGroups> Groups;
};

struct TProjectEntities
{
    QString System, EName, EType, Date;
    double StartDate = 0.0, EndDate = 0.0;   // days since 30/12/1899
    qint32 HeadCount = 0, Effort = 0;
    QString EffortUnit;
    qint32 ElapsedTime = 0;
    QString ElapsedTimeUnit;
    qint32 AccumulatedCosts = 0;
    QString CostsUnit;
};

// Days since 30/12/1899 of a date and back, as the project records keep them.
double DateToDays(const QDate &date);
QDate DaysToDate(double days);

// What a statistic hands its layout: the title, the two labels and the
// entries in key order, the product total last.
template<typename Record>
struct TStatisticReport
{
    QString Title;
    QString Product;
    QString Version;
    QList<QPair<QString, Record>> Entries;
};

using TDefectReport = TStatisticReport<TErrorEntities>;
using TChangeReport = TStatisticReport<TChangeEntities>;
using TProjectReport = TStatisticReport<TProjectEntities>;
