/*
 * Provides the print and preview commands of the result windows. Text files become TQRfrm_HardCopy
 * reports; statistics become TReportLayout reports with an optional chart. A single
 * high-resolution QPrinter held by TPrintCommands serves every print, preview and printer choice,
 * so a printer picked in SelectPrinter applies to later output. The previews opened here are
 * non-modal, delete themselves on close and share the Print and Save-as-PDF buttons built by
 * previewButtons.
 */
#include "PrintCommands.h"
#include "Reporting.h"
#include "StatisticCharts.h"
#include "StatisticLayouts.h"
#include "TextFile.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Set on the printer before each preview, matching the page that TQRfrm_HardCopy::Paint lays out.
void setA4(QPrinter &printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
}

// The Close button has the reject role and is wired to close, so a dialog with WA_DeleteOnClose is
// deleted. PDF export proposes a file name from the window title; a cancelled file dialog exports
// nothing.
QDialogButtonBox *previewButtons(QDialog *dialog, const std::function<void()> &print,
                                 const std::function<void(const QString &)> &pdf)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QPushButton *printButton = buttons->addButton(QStringLiteral("&Print"), QDialogButtonBox::ActionRole);
    printButton->setObjectName(QStringLiteral("ButtonPrint"));
    QPushButton *pdfButton = buttons->addButton(QStringLiteral("Save as &PDF..."), QDialogButtonBox::ActionRole);
    pdfButton->setObjectName(QStringLiteral("ButtonPdf"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    QObject::connect(printButton, &QPushButton::clicked, dialog, [print] { print(); });
    QObject::connect(pdfButton, &QPushButton::clicked, dialog, [dialog, pdf] {
        const QString file = QFileDialog::getSaveFileName(dialog, QStringLiteral("Save as PDF"), dialog->windowTitle() + QStringLiteral(".pdf"),
                                                          QStringLiteral("PDF files (*.pdf)"));
        if (!file.isEmpty())
            pdf(file);
    });
    return buttons;
}

} // namespace

// The preview owns the layout, and chart may be null, in which case only the page preview is
// shown. A non-null chart goes into a QChartView, which takes ownership of it.
TStatisticPreview::TStatisticPreview(std::unique_ptr<TReportLayout> layout, QChart *chart, QPrinter &printer,
                                     QWidget *parent)
    : QDialog(parent), m_layout(std::move(layout)), m_chart(chart), m_printer(printer)
{
    setObjectName(QStringLiteral("StatisticPreview"));
    setWindowTitle(m_layout->ReportTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *split = new QSplitter(this);
    setA4(m_printer);
    m_preview = new QPrintPreviewWidget(&m_printer, split);
    m_preview->setObjectName(QStringLiteral("PreviewPages"));
    // QPrintPreviewWidget asks for the pages again whenever it redraws, so the layout is repainted
    // each time onto the preview's printer.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) { m_layout->Paint(*p); });
    split->addWidget(m_preview);
    if (m_chart) {
        auto *view = new QChartView(m_chart, split);
        view->setObjectName(QStringLiteral("StatisticChart"));
        view->setRenderHint(QPainter::Antialiasing);
        split->addWidget(view);
    }
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(split);
    layoutBox->addWidget(previewButtons(
        this, [this] { m_layout->Print(m_printer); }, [this](const QString &file) { m_layout->ExportPdf(file); }));
    resize(1100, 800);
}

TStatisticPreview::~TStatisticPreview() = default;

THardCopyPreview::THardCopyPreview(const TQRfrm_HardCopy &report, QPrinter &printer, QWidget *parent)
    : QDialog(parent), m_report(report), m_printer(printer)
{
    setObjectName(QStringLiteral("HardCopyPreview"));
    setWindowTitle(m_report.Title);
    setAttribute(Qt::WA_DeleteOnClose);
    setA4(m_printer);
    auto *preview = new QPrintPreviewWidget(&m_printer, this);
    preview->setObjectName(QStringLiteral("PreviewPages"));
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *p) { m_report.Paint(*p); });
    auto *box = new QVBoxLayout(this);
    box->addWidget(preview);
    box->addWidget(previewButtons(
        this, [this] { m_report.Print(m_printer); }, [this](const QString &file) { m_report.ExportPdf(file); }));
    resize(800, 900);
}

TPrintCommands::TPrintCommands(IReporter &reporter, QWidget *parent)
    : m_reporter(reporter), m_parent(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

TPrintCommands::~TPrintCommands() = default;

// Swaps the first occurrence of one word for the other. With preview on, "Print report" becomes
// "Preview report"; with preview off, "Preview report" becomes "Print report". A caption without
// the word comes back unchanged.
QString TPrintCommands::PrintCaption(const QString &caption, bool preview)
{
    const QString from = preview ? QStringLiteral("Print ") : QStringLiteral("Preview ");
    const QString to = preview ? QStringLiteral("Preview ") : QStringLiteral("Print ");
    QString result = caption;
    const qsizetype at = result.indexOf(from);
    if (at >= 0)
        result.replace(at, from.size(), to);
    return result;
}

void TPrintCommands::PrintFile(const QString &path)
{
    TQRfrm_HardCopy report;
    report.Title = QFileInfo(path).fileName();
    report.Font = Font;
    report.Lines = TextFile::readLines(path);
    // Only one hard-copy preview is open at a time: an earlier one is closed before the new one is
    // made.
    if (PreviewBeforePrinting) {
        if (m_hardCopyPreview)
            m_hardCopyPreview->close();
        m_hardCopyPreview = new THardCopyPreview(report, *m_printer, m_parent);
        m_hardCopyPreview->show();
    } else {
        report.Print(*m_printer);
    }
}

QString TPrintCommands::PrintFileFilter(int kind, const QString &languageCode)
{
    // Kind 7 adds *.pro, *.trc and *.cov to the result files plus a separate Cavoth group; every
    // other kind gets the analysis set. In both cases the language code is appended as one more
    // extension.
    if (kind == 7)
        return QStringLiteral("Result files (*.txt *.xml *.clc *.csv *.def *.met *.log *.rep *.pro *.trc *.cov *.")
            + languageCode + QStringLiteral(");;Cavoth files (*.pro,*.trc,*.cov) (*.pro *.trc *.cov);;All files(*.*) (*)");
    return QStringLiteral("Result files from analysis (*.txt *.xml *.clc *.csv *.def *.met *.log *.rep *.") + languageCode
        + QStringLiteral(");;All files(*.*) (*)");
}

void TPrintCommands::PrintFileFromDialog(const QString &outputDirectory, int kind, const QString &languageCode)
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Print a file");
    request.folder = outputDirectory;
    request.filter = PrintFileFilter(kind, languageCode);
    const QString file = m_reporter.AskOpenFileName(request);
    if (file.isEmpty())
        m_reporter.ErrorAndAbort(QStringLiteral("Print cancelled"));
    PrintFile(file);
}

void TPrintCommands::SelectPrinter()
{
    // With nobody to ask, the printer stays as it is.
    if (Unasked::NobodyToAsk())
        return;
    QPrintDialog dialog(m_printer.get(), m_parent);
    dialog.setWindowTitle(QStringLiteral("Select printer"));
    dialog.exec();
}

std::unique_ptr<TReportLayout> TPrintCommands::BuildLayout(TStatisticKind kind, const TStatistics &statistics,
                                                           QChart **chart)
{
    // Fills the layout from the report, then either hands the chart to the caller through chart or
    // deletes it. A chart is only built when chart is non-null, so the delete branch only ever
    // sees null.
    const auto make = [&](auto layout, const auto &report, QChart *c) -> std::unique_ptr<TReportLayout> {
        FillLayout(*layout, report);
        if (chart)
            *chart = c;
        else
            delete c;
        return layout;
    };
    switch (kind) {
    case TStatisticKind::DefectStatistic: {
        const TDefectReport r = statistics.DefectStatistic();
        return make(std::make_unique<TQRfrm_DefectStatistic>(), r, chart ? DefectSeverityChart(r) : nullptr);
    }
    case TStatisticKind::DefectRanking: {
        const TDefectReport r = statistics.DefectRanking();
        return make(std::make_unique<TQRfrm_DefectRanking>(), r, chart ? WeightedComponentChart(r) : nullptr);
    }
    case TStatisticKind::ChangeStatistic: {
        const TChangeReport r = statistics.ChangeStatistic();
        return make(std::make_unique<TQRfrm_ChangeStatistic>(), r, chart ? ChangeKindChart(r, false) : nullptr);
    }
    case TStatisticKind::ChangeRanking: {
        const TChangeReport r = statistics.ChangeRanking();
        return make(std::make_unique<TQRfrm_ChangeRanking>(), r, chart ? ChangeKindChart(r, true) : nullptr);
    }
    case TStatisticKind::ProjectStatistic: {
        const TProjectReport r = statistics.ProjectStatistic();
        return make(std::make_unique<TQRfrm_ProjectStatistic>(), r, chart ? ProjectEffortChart(r) : nullptr);
    }
    }
    // Reached only for a kind value outside the cases above.
    return nullptr;
}

TStatisticPreview *TPrintCommands::ShowStatistic(TStatisticKind kind, const TArchiveNames &names)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor if building throws. On the normal path it is dismissed and the
    // cursor is restored by hand, so the wait cursor is gone before the preview opens.
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const TStatistics statistics(names, &m_reporter);
    QChart *chart = nullptr;
    auto layout = RunStatistic(&m_reporter, [&] { return BuildLayout(kind, statistics, &chart); });
    restore.dismiss();
    QApplication::restoreOverrideCursor();
    // Nothing is shown when the run gave no layout or a null one.
    if (!layout || !*layout)
        return nullptr;
    auto *preview = new TStatisticPreview(std::move(*layout), chart, *m_printer, m_parent);
    preview->show();
    return preview;
}
