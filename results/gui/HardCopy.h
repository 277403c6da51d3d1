#pragma once
// The hard copy of a text file: A4 portrait, 10 mm margins, one line of the
// file per printed line in the font given. A line beginning with "/" is
// not printed; it starts a new page unless it is the report's first line.

#include <QFont>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPrinter;

class TQRfrm_HardCopy
{
public:
    QString Title;
    QFont Font;
    QStringList Lines;

    // "Lucida Console" as the viewers show text.
    static QFont DefaultFont();

    // The printed lines page by page for a page of linesPerPage lines.
    QList<QStringList> Pages(int linesPerPage) const;
    // Paints every page (at least one); the number of pages.
    int Paint(QPagedPaintDevice &device) const;
    void Print(QPrinter &printer) const;
    void ExportPdf(const QString &fileName) const;
};
