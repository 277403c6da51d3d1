#pragma once
// The XML table report: caption/value lines of an XML document in two
// columns under main and sub headings, with the statistics layouts' page
// frame, so it is previewed, printed and written as PDF the same way.

#include "CompoundSummary.h"
#include "ReportPages.h"

class TQRfrm_XMLTable : public TReportLayout
{
public:
    QString QRLabelSystemName;
    QString QRLabelTableName;
    QString QRLabelElementType;
    // "caption\tdata": data "#mainfejlec" a main heading, "#subfejlec" a sub
    // heading, other data not starting with "#" a caption/value row; the rest
    // prints nothing.
    QStringList Lines;

    void Fill(const TXMLTableContent &content);

    QString Heading() const override;
    TReportBlock HeaderRows() const override;
    QList<TReportBlock> Blocks() const override;
    // The caption/value rows printed, as the line counter counts them.
    int RowCount() const;
};
