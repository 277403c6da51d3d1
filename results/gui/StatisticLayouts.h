#pragma once
// The five printed statistics layouts, fed from the entry lists the
// statistics build (the product total last, known by its position only).

#include "ReportPages.h"
#include "StatisticRecords.h"

class TQRfrm_DefectStatistic : public TReportLayout
{
public:
    QList<QPair<QString, TErrorEntities>> Entries;
    QString Heading() const override;
    QList<TReportBlock> Blocks() const override;
};

class TQRfrm_DefectRanking : public TReportLayout
{
public:
    QList<QPair<QString, TErrorEntities>> Entries;
    QString Heading() const override;
    TReportBlock HeaderRows() const override;
    QList<TReportBlock> Blocks() const override;
};

class TQRfrm_ChangeStatistic : public TReportLayout
{
public:
    QList<QPair<QString, TChangeEntities>> Entries;
    QString Heading() const override;
    QList<TReportBlock> Blocks() const override;
};

class TQRfrm_ChangeRanking : public TReportLayout
{
public:
    QList<QPair<QString, TChangeEntities>> Entries;
    QString Heading() const override;
    TReportBlock HeaderRows() const override;
    QList<TReportBlock> Blocks() const override;
};

class TQRfrm_ProjectStatistic : public TReportLayout
{
public:
    QList<QPair<QString, TProjectEntities>> Entries;
    QString Heading() const override;
    TReportBlock HeaderRows() const override;
    QList<TReportBlock> Blocks() const override;
};

// A layout filled from a statistic's report: title, labels and entries.
template<typename Layout, typename Report>
void FillLayout(Layout &layout, const Report &report)
{
    layout.ReportTitle = report.Title;
    layout.QRLabelProductName = report.Product;
    layout.QRLabelVersion = report.Version;
    layout.Entries = report.Entries;
}
