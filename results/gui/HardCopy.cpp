/*
 * Splits a list of lines into pages and paints them on any paged device. Printing and PDF export
 * share one paint routine on an A4 portrait page with 10 mm margins.
 */
#include "HardCopy.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

QFont TQRfrm_HardCopy::DefaultFont()
{
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    return font;
}

// A count below 1 is taken as 1. Example with linesPerPage 3: lines a, b, c, "/x", d give pages
// [a, b, c] and [d]. With no lines at all, one empty page results.
QList<QStringList> TQRfrm_HardCopy::Pages(int linesPerPage) const
{
    QList<QStringList> pages(1);
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString &line = Lines[i];
        if (line.startsWith(u'/')) {
            if (i > 0)
                pages.append(QStringList());
            continue;
        }
        if (pages.last().size() >= qMax(1, linesPerPage))
            pages.append(QStringList());
        pages.last().append(line);
    }
    return pages;
}

int TQRfrm_HardCopy::Paint(QPagedPaintDevice &device) const
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    QPainter painter(&device);
    painter.setFont(Font);
    const QFontMetricsF metrics(Font, &device);
    const QRect paper = device.pageLayout().paintRectPixels(device.logicalDpiY());
    const double lineHeight = metrics.lineSpacing();
    // Lines per page is the whole number of line spacings that fit the printable height.
    const QList<QStringList> pages = Pages(int(paper.height() / lineHeight));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            device.newPage();
        // Each page starts one ascent down, so the first line's glyph tops sit at the top of the
        // printable area.
        double y = metrics.ascent();
        for (const QString &line : pages[page]) {
            painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
    }
    return int(pages.size());
}

void TQRfrm_HardCopy::Print(QPrinter &printer) const
{
    printer.setDocName(Title);
    Paint(printer);
}

void TQRfrm_HardCopy::ExportPdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setTitle(Title);
    writer.setResolution(300);
    Paint(writer);
}
