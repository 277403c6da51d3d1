#pragma once
// The shell's print commands and the statistics reports behind them: the
// printer currently selected, the preview switch, the hard copy of a file,
// the print-a-file dialog, and each statistic's preview with its chart.

#include "HardCopy.h"
#include "Statistics.h"

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <memory>

class IReporter;
class QChart;
class QPrinter;
class QPrintPreviewWidget;
class TReportLayout;

// A layout's pages in a preview, its chart beside them; "Print" prints on
// the printer given, "Save as PDF" exports. Named "StatisticPreview".
class TStatisticPreview : public QDialog
{
    Q_OBJECT
public:
    // Takes the layout and the chart (may be nullptr); the printer stays the caller's.
    TStatisticPreview(std::unique_ptr<TReportLayout> layout, QChart *chart, QPrinter &printer, QWidget *parent = nullptr);
    ~TStatisticPreview() override;

    const TReportLayout &Layout() const { return *m_layout; }
    QChart *Chart() const { return m_chart; }
    QPrintPreviewWidget *PreviewWidget() const { return m_preview; }

private:
    std::unique_ptr<TReportLayout> m_layout;
    QChart *m_chart = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
    QPrinter &m_printer;
};

// The hard copy's pages in a preview. Named "HardCopyPreview".
class THardCopyPreview : public QDialog
{
    Q_OBJECT
public:
    THardCopyPreview(const TQRfrm_HardCopy &report, QPrinter &printer, QWidget *parent = nullptr);
    const TQRfrm_HardCopy &Report() const { return m_report; }

private:
    TQRfrm_HardCopy m_report;
    QPrinter &m_printer;
};

class TPrintCommands
{
public:
    // Messages go to reporter; previews are children of parent. Neither owned.
    TPrintCommands(IReporter &reporter, QWidget *parent);
    ~TPrintCommands();

    // The printer currently selected (the statistics and the hard copy print on it).
    QPrinter &Printer() { return *m_printer; }
    bool PreviewBeforePrinting = false;
    QFont Font = TQRfrm_HardCopy::DefaultFont();

    // "Print " <-> "Preview ": the first occurrence in a print action's caption.
    static QString PrintCaption(const QString &caption, bool preview);

    // The hard copy of a file titled with its name: the preview when the
    // switch is set, else printed at once. A file that cannot be read ends
    // the command with the file error.
    void PrintFile(const QString &path);
    // "Print a file": the dialog's filter for the kind and language; cancelling reports "Print cancelled".
    static QString PrintFileFilter(int kind, const QString &languageCode);
    void PrintFileFromDialog(const QString &outputDirectory, int kind, const QString &languageCode);
    // The printer setup: the one chosen becomes the printer currently selected.
    void SelectPrinter();

    // Builds the statistic (errors shown as "XML processing error:") and
    // opens its preview; nullptr when nothing is shown.
    TStatisticPreview *ShowStatistic(TStatisticKind kind, const TArchiveNames &names);
    // The layout and chart of a statistic, for the preview and the PDF export.
    static std::unique_ptr<TReportLayout> BuildLayout(TStatisticKind kind, const TStatistics &statistics,
                                                      QChart **chart);

    THardCopyPreview *LastHardCopyPreview() const { return m_hardCopyPreview; }

private:
    IReporter &m_reporter;
    QWidget *m_parent;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<THardCopyPreview> m_hardCopyPreview;
};
