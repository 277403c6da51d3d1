// quenbar-report: paints a printed layout into a PDF file without a display.
//   quenbar-report statistic OUTPUT_DIR KIND PRODUCT VERSION PDF_FILE
//   quenbar-report hardcopy TEXT_FILE PDF_FILE
//   quenbar-report compound SUMMARY_FILE PRODUCT SYSTEM PDF_FILE
// KIND is the statistic's number (0 defect statistic, 1 defect ranking,
// 2 change statistic, 3 change ranking, 4 project statistic). Errors go to
// stderr; exit status 0 done, 1 failed, 2 bad usage.

#include "Commands.h"
#include "HardCopy.h"
#include "PrintCommands.h"
#include "ReportPages.h"
#include "Reporting.h"
#include "TextFile.h"
#include "XMLTable.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Nothing is shown: the offscreen platform serves without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    TConsoleReporter reporter;
    bool ok = false;
    if (args.size() == 6 && args[0] == QLatin1String("statistic")) {
        ok = RunCommand(&reporter, [&] {
            const TStatistics statistics({args[1], args[3], QString(), args[4]}, &reporter);
            const auto layout = TPrintCommands::BuildLayout(TStatisticKind(args[2].toInt()), statistics, nullptr);
            if (layout)
                layout->ExportPdf(args[5]);
        });
    } else if (args.size() == 3 && args[0] == QLatin1String("hardcopy")) {
        ok = RunCommand(&reporter, [&] {
            TQRfrm_HardCopy report;
            report.Title = QFileInfo(args[1]).fileName();
            report.Font = TQRfrm_HardCopy::DefaultFont();
            report.Lines = TextFile::readLines(args[1]);
            report.ExportPdf(args[2]);
        });
    } else if (args.size() == 5 && args[0] == QLatin1String("compound")) {
        ok = RunCommand(&reporter, [&] {
            TQRfrm_XMLTable report;
            report.Fill(TCompoundMetrics::TableContent(TextFile::readText(args[1]), args[2], args[3]));
            report.ExportPdf(args[4]);
        });
    } else {
        std::fputs("Usage: quenbar-report statistic OUTPUT_DIR KIND PRODUCT VERSION PDF_FILE\n"
                   "       quenbar-report hardcopy TEXT_FILE PDF_FILE\n"
                   "       quenbar-report compound SUMMARY_FILE PRODUCT SYSTEM PDF_FILE\n",
                   stderr);
        return 2;
    }
    return ok && reporter.ErrorsReported() == 0 ? 0 : 1;
}
