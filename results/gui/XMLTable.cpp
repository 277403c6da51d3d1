/*
 * Lays out a two-column report from a TXMLTableContent. Fill copies the title, the labels and the
 * tab-separated lines, and the report frame then asks Heading, HeaderRows and Blocks for the page
 * content, so Fill must run first. Blocks reads Lines in order: each heading line starts a new
 * block, and each caption/value row is appended to the latest block. Lines whose value starts with
 * '#' and is not a heading print nothing. RowCount scans the same lines without building rows.
 */
#include "XMLTable.h"

#include "SharedRoutinesCommon.h"

namespace {
// Widths are in millimetres; with a caption column of kCaption, 70 mm are left for the
// right-aligned value column.
constexpr double kPage = 190.0;   // printable width, mm
constexpr double kCaption = 120.0;
const QString kMain = QStringLiteral("#mainfejlec");
const QString kSub = QStringLiteral("#subfejlec");

TReportRow headingRow(const QString &caption, bool main)
{
    TReportRow row;
    row.Cells = {ReportCell(SpreadLetters(caption.trimmed()), kPage, Qt::AlignLeft, QColor(), main)};
    row.RuleBelow = main;
    return row;
}
} // namespace

void TQRfrm_XMLTable::Fill(const TXMLTableContent &c)
{
    ReportTitle = c.Title;
    QRLabelProductName = c.ProductName;
    QRLabelSystemName = c.SystemName;
    QRLabelTableName = c.TableName;
    QRLabelElementType = c.ElementType;
    Lines = c.Lines;
}

QString TQRfrm_XMLTable::Heading() const
{
    return QStringLiteral("T a r v e l l   C o m p r e h e n s i v e  M e t r i c s  P r i n t o u t ");
}

TReportBlock TQRfrm_XMLTable::HeaderRows() const
{
    TReportBlock rows(2);
    rows[0].Cells = {ReportCell(QStringLiteral("Systems: ") + QRLabelSystemName, kPage)};
    // Two cells of 95 mm each share the full width.
    rows[1].Cells = {ReportCell(QStringLiteral("Data type:") + u' ' + QRLabelTableName, kPage / 2),
                     ReportCell(QStringLiteral("Element Type:") + u' ' + QRLabelElementType, kPage / 2)};
    rows[1].RuleBelow = true;
    return rows;
}

QList<TReportBlock> TQRfrm_XMLTable::Blocks() const
{
    // A heading keeps the rows under it on its page.
    QList<TReportBlock> blocks;
    for (const QString &line : Lines) {
        // Only the first tab splits the line, so a value that contains further tabs keeps them.
        const qsizetype tab = line.indexOf(u'\t');
        const QString caption = tab < 0 ? line : line.left(tab);
        const QString data = tab < 0 ? QString() : line.mid(tab + 1);
        if (data == kMain || data == kSub) {
            blocks.append({headingRow(caption, data == kMain)});
            continue;
        }
        if (data.startsWith(u'#'))
            continue;
        TReportRow row;
        row.Cells = {ReportCell(caption, kCaption), ReportCell(data.trimmed(), kPage - kCaption, Qt::AlignRight)};
        // Rows that come before any heading go into an unheaded first block.
        if (blocks.isEmpty())
            blocks.append(TReportBlock());
        blocks.last().append(row);
    }
    return blocks;
}

int TQRfrm_XMLTable::RowCount() const
{
    int rows = 0;
    for (const QString &line : Lines) {
        const qsizetype tab = line.indexOf(u'\t');
        // Only lines with a tab count, and the first character of the value decides, so heading
        // lines and other '#' lines are left out.
        if (tab >= 0 && !line.mid(tab + 1).startsWith(u'#'))
            ++rows;
    }
    return rows;
}
