#pragma once
// The page layouts of the printed reports as rows of cells: a page header
// repeated on every page (title, product, version, date, page number and
// a layout's own heading rows) and blocks that stay together on one page.
// The same rows are painted on a printer, a PDF file or the preview.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

struct TReportCell
{
    QString Text;
    double Width = 20.0;                  // millimetres
    Qt::Alignment Align = Qt::AlignRight;
    QColor Background;                    // invalid: none
    bool Bold = false;
};

inline TReportCell ReportCell(const QString &text, double width, Qt::Alignment align = Qt::AlignLeft,
                              const QColor &background = QColor(), bool bold = false)
{
    TReportCell cell;
    cell.Text = text;
    cell.Width = width;
    cell.Align = align;
    cell.Background = background;
    cell.Bold = bold;
    return cell;
}

struct TReportRow
{
    QList<TReportCell> Cells;
    bool RuleBelow = false;               // a horizontal rule under the row
    bool RuleAfterFirst = false;          // a vertical rule after the first cell

    QString Text() const;                 // the cells' texts joined by blanks, for tests
};

using TReportBlock = QList<TReportRow>;

// A layout of the five statistics: A4 portrait, 10 mm margins, Arial with a
// 13-pixel character height, the page header in bold.
class TReportLayout
{
public:
    virtual ~TReportLayout() = default;

    QString ReportTitle;            // the document's name (the statistic's title)
    QString QRLabelProductName;     // after "Product name: "
    QString QRLabelVersion;         // after "Version"

    // The spaced title over each page.
    virtual QString Heading() const = 0;
    // Rows repeated under the common page header.
    virtual TReportBlock HeaderRows() const { return {}; }
    virtual QList<TReportBlock> Blocks() const = 0;

    static QFont BodyFont();
    // Paints every page; the number of pages painted.
    int Paint(QPagedPaintDevice &device) const;
    // The pages as their blocks are placed, for the preview's count and tests.
    QList<QList<int>> PageBlocks(QPagedPaintDevice &device) const;
    void ExportPdf(const QString &fileName) const;
    void Print(QPrinter &printer) const;

private:
    QList<QList<int>> paginate(QPainter &painter) const;
    void paintHeader(QPainter &p, double x, double &y, double width, int page) const;
};

// Paints rows at the top-left x, y (device pixels); returns the height used.
double PaintRows(QPainter &painter, const TReportBlock &rows, double x, double y, double pixelsPerMm);
// A row's height in device pixels with the painter's font.
double RowHeight(const QPainter &painter);
