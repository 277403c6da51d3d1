/*
 * Lays out report pages from rows of cells and paints them. paginate measures the bold page header
 * and each block in the body font, then places whole blocks on pages. Paint sets up the A4 page
 * and, for each page, paints the header with that page's number followed by the blocks placed
 * there. PageBlocks runs only the pagination; ExportPdf and Print name the document and call
 * Paint. Widths are kept in millimetres and turned into device pixels through the device's logical
 * vertical DPI, which also serves for horizontal sizes.
 */
#include "ReportPages.h"

#include <QDate>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

QString TReportRow::Text() const
{
    QStringList texts;
    for (const TReportCell &c : Cells)
        texts << c.Text;
    // A row with no cells gives an empty string; empty cells still add their separating blanks.
    return texts.join(u' ');
}

namespace {

// The inner margin on each side of a cell's text, in millimetres. Measuring subtracts it from the
// width and painting insets the rectangle by it, so both agree on where text wraps.
constexpr double kPaddingMm = 0.6;

double pixelsPerMm(const QPaintDevice &device)
{
    // There are 25.4 mm per inch. At the PDF writer's 300 dpi this gives about 11.81 pixels per
    // millimetre, so a 190 mm row spans about 2244 pixels.
    return device.logicalDpiY() / 25.4;
}

void setupPage(QPagedPaintDevice &device)
{
    // A4 portrait with 10 mm margins leaves a 190 by 277 mm paint rect, whose top-left corner is
    // the painter's origin.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
}

double rowHeightOf(const QPainter &painter, const TReportRow &row, double ppm)
{
    // A row is never lower than one standard line. Each cell is measured with word wrap inside its
    // width less the padding, in bold if the cell or the current font asks for it; the tallest
    // cell plus 0.6 mm sets the height.
    double height = RowHeight(painter);
    for (const TReportCell &cell : row.Cells) {
        // The 10000-pixel height leaves the box effectively unbounded, so boundingRect reports the
        // full wrapped height. qMax keeps the width at one pixel or more when a cell is narrower
        // than its padding (under 1.2 mm).
        const QRectF box(0, 0, qMax(1.0, (cell.Width - 2 * kPaddingMm) * ppm), 10000);
        QFont font = painter.font();
        font.setBold(cell.Bold || font.bold());
        const QFontMetricsF metrics(font, painter.device());
        const QRectF needed = metrics.boundingRect(box, int(cell.Align | Qt::TextWordWrap), cell.Text);
        // For example, at 300 dpi two wrapped lines of 50 pixels give 100 + 0.6 × 11.81 ≈ 107
        // pixels, which beats the 62.5-pixel standard line.
        height = qMax(height, needed.height() + 0.6 * ppm);
    }
    return height;
}

double blockHeight(const QPainter &painter, const TReportBlock &rows, double ppm)
{
    double height = 0;
    // An empty block gives 0, so the default empty HeaderRows adds nothing to the header estimate.
    for (const TReportRow &row : rows)
        height += rowHeightOf(painter, row, ppm);
    return height;
}

// Blocks of several rows stand apart; one-line blocks follow each other.
double blockGap(const QPainter &painter, const TReportBlock &block)
{
    // paginate counts this half-line gap inside the block's height, and Paint adds it after
    // painting the block, so both see the same vertical advance.
    return block.size() > 1 ? RowHeight(painter) / 2 : 0.0;
}

} // namespace

double RowHeight(const QPainter &painter)
{
    // This height depends on the font currently set on the painter, which is why paginate and
    // paintHeader switch fonts before measuring.
    return QFontMetricsF(painter.font(), painter.device()).height() * 1.25;
}

double PaintRows(QPainter &painter, const TReportBlock &rows, double x, double y, double ppm)
{
    const double top = y;
    // Each row is measured first so that every cell in it, background included, spans the same
    // height; cells are laid left to right at their millimetre widths scaled by ppm.
    for (const TReportRow &row : rows) {
        const double height = rowHeightOf(painter, row, ppm);
        double cx = x;
        for (const TReportCell &cell : row.Cells) {
            const QRectF rect(cx, y, cell.Width * ppm, height);
            if (cell.Background.isValid())
                painter.fillRect(rect, cell.Background);
            // save/restore keeps one cell's bold font from carrying over to the next cell.
            painter.save();
            if (cell.Bold) {
                QFont font = painter.font();
                font.setBold(true);
                painter.setFont(font);
            }
            painter.drawText(rect.adjusted(kPaddingMm * ppm, 0, -kPaddingMm * ppm, 0),
                             int(cell.Align | Qt::AlignVCenter | Qt::TextWordWrap), cell.Text);
            painter.restore();
            cx += cell.Width * ppm;
        }
        // The vertical rule sits at the first cell's right edge and runs over the row's full
        // height; a row with no cells gets none.
        if (row.RuleAfterFirst && !row.Cells.isEmpty()) {
            const double rx = x + row.Cells.first().Width * ppm;
            painter.drawLine(QPointF(rx, y), QPointF(rx, y + height));
        }
        y += height;
        // y has already advanced, so the rule lies on the row's bottom edge. It ends at cx, the
        // right edge of the last cell, not at the page width.
        if (row.RuleBelow)
            painter.drawLine(QPointF(x, y), QPointF(cx, y));
    }
    return y - top;
}

QFont TReportLayout::BodyFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(13.0 * 72.0 / 96.0);   // 13 pixels on the screen
    return font;
}

void TReportLayout::paintHeader(QPainter &p, double x, double &y, double width, int page) const
{
    // width arrives in pixels and is turned back into millimetres because cells take millimetre
    // widths.
    const double ppm = pixelsPerMm(*p.device());
    const double mm = width / ppm;
    QFont bold = BodyFont();
    bold.setBold(true);
    p.setFont(bold);
    // The first three rows are painted in bold: the centred heading, then product and date in
    // halves, then version and page number in halves with a rule below.
    TReportBlock rows(3);
    rows[0].Cells = {ReportCell(Heading(), mm, Qt::AlignHCenter)};
    rows[1].Cells = {ReportCell(QStringLiteral("Product name: ") + QRLabelProductName, mm / 2),
                     ReportCell(QStringLiteral("Date: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                mm / 2, Qt::AlignRight)};
    rows[2].Cells = {ReportCell(QStringLiteral("Version ") + QRLabelVersion, mm / 2),
                     ReportCell(QStringLiteral("Page: ") + QString::number(page), mm / 2, Qt::AlignRight)};
    rows[2].RuleBelow = true;
    y += PaintRows(p, rows, x, y, ppm);
    // The layout's own header rows inherit the bold font as well.
    const TReportBlock own = HeaderRows();
    if (!own.isEmpty())
        y += PaintRows(p, own, x, y, ppm);
    // Half a line of space follows the header, and blocks then use the regular body font.
    // paginate's header estimate follows these same steps.
    y += RowHeight(p) / 2;
    p.setFont(BodyFont());
}

QList<QList<int>> TReportLayout::paginate(QPainter &p) const
{
    const QPaintDevice &device = *p.device();
    const double ppm = pixelsPerMm(device);
    // The cast relies on the painter drawing on a paged device, which PageBlocks and Paint ensure
    // by taking a QPagedPaintDevice.
    const double paperHeight = static_cast<const QPagedPaintDevice &>(device).pageLayout().paintRectPixels(device.logicalDpiY()).height();
    QFont bold = BodyFont();
    bold.setBold(true);
    p.setFont(bold);
    // The header is estimated in bold, as paintHeader paints it: three standard lines, the own
    // rows and half a line.
    const double header = 3 * RowHeight(p) + blockHeight(p, HeaderRows(), ppm) + RowHeight(p) / 2;
    p.setFont(BodyFont());
    // Pagination starts with one empty page, so an empty layout still yields one page and Paint
    // still paints its header.
    QList<QList<int>> pages(1);
    double y = header;
    const QList<TReportBlock> blocks = Blocks();
    for (int i = 0; i < blocks.size(); ++i) {
        const double h = blockHeight(p, blocks[i], ppm) + blockGap(p, blocks[i]);
        // A block that does not fit starts a new page unless the current page is still empty, so
        // an oversized block stands alone; blocks are never split. For example, with a 3272-pixel
        // paper, a 300-pixel header and 1000-pixel blocks, pages hold {0, 1} and then {2}.
        if (y + h > paperHeight && !pages.last().isEmpty()) {
            pages.append(QList<int>());
            y = header;
        }
        pages.last().append(i);
        y += h;
    }
    return pages;
}

QList<QList<int>> TReportLayout::PageBlocks(QPagedPaintDevice &device) const
{
    // The page layout is set on the device before the painter opens, so measuring uses A4 metrics.
    setupPage(device);
    QPainter p(&device);
    return paginate(p);
}

int TReportLayout::Paint(QPagedPaintDevice &device) const
{
    setupPage(device);
    QPainter p(&device);
    // Pagination measures on the same painter and device that then paint, so the planned heights
    // match the painted ones.
    const QList<QList<int>> pages = paginate(p);
    const double ppm = pixelsPerMm(device);
    const QRect paper = device.pageLayout().paintRectPixels(device.logicalDpiY());
    const QList<TReportBlock> blocks = Blocks();
    for (int page = 0; page < pages.size(); ++page) {
        // The painter opens on the first page, so a new page is needed only before each later one.
        if (page > 0)
            device.newPage();
        double y = 0;
        // Each page starts at y 0 with its header; page numbers count from 1.
        paintHeader(p, 0, y, paper.width(), page + 1);
        for (int index : pages[page]) {
            y += PaintRows(p, blocks[index], 0, y, ppm);
            y += blockGap(p, blocks[index]);
        }
    }
    return int(pages.size());
}

void TReportLayout::ExportPdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setTitle(ReportTitle);
    // The 300 dpi resolution fixes the pixels per millimetre used in all measuring; the file is
    // complete once Paint's painter ends.
    writer.setResolution(300);
    Paint(writer);
}

void TReportLayout::Print(QPrinter &printer) const
{
    // Paint replaces the printer's page layout but keeps its other settings.
    printer.setDocName(ReportTitle);
    Paint(printer);
}
