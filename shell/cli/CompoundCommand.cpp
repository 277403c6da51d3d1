// quenbar-shell compound OUTPUT_DIR [FILE|FOLDER...] [--product NAME] [--system NAME] [--pdf FILE] [--json]:
// the metric summaries of several systems summed into the product's compound
// summary <Product>_Compound_Metrics.xml in OUTPUT_DIR; the summaries are
// the files and folders named, else those the analysers filed under
// OUTPUT_DIR/Dravik. The table report's PDF comes from the report printer.

#include "ShellCommands.h"

#include "CompoundSummary.h"
#include "Reporting.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

const char *ShellCommands::CompoundUsage()
{
    return "  compound OUTPUT_DIR [FILE|FOLDER...] [--product NAME] [--system NAME] [--pdf FILE]\n"
           "                        the metric summaries named (else those under OUTPUT_DIR/Dravik) of the\n"
           "                        product (the only one among them when not named) summed into\n"
           "                        OUTPUT_DIR/<Product>_Compound_Metrics.xml, complexity, conformity and\n"
           "                        quality weighted by size; a line per system, the compound last;\n"
           "                        --pdf prints the table report (titled with --system)\n";
}

namespace {

// Builds one output line per summed set: the counts as stored, and complexity, conformity and
// quality formatted by SignificantText with the arguments 2, 2.
QString figuresLine(const QString &name, const TCompoundSums &s)
{
    return QStringLiteral("%1: Sources %2, Lines %3, Modules %4, Statements %5, Weight %6, Complexity %7, "
                          "Conformity %8, Quality %9")
        .arg(name)
        .arg(s.Sources)
        .arg(s.Lines)
        .arg(s.Modules)
        .arg(s.Stmts)
        .arg(s.Weight)
        .arg(SignificantText(s.Complexity, 2, 2), SignificantText(s.Conformity, 2, 2), SignificantText(s.Quality, 2, 2));
}

} // namespace

// Parses the options and then does all the work inside Exec. The summaries are imported and
// limited to one product, then summed into the compound summary file and reported both line by
// line and as document fields; with --pdf a separate report program prints the table.
int ShellCommands::Compound(const QStringList &arguments)
{
    TOutputCommand command(QStringLiteral("compound"), arguments,
                           {QStringLiteral("--product"), QStringLiteral("--system"), QStringLiteral("--pdf")}, true);
    if (!command.UsageError().isEmpty())
        return Usage(qPrintable(command.UsageError()));
    // The PDF path is resolved against the current directory before any work starts, so the path
    // that is recorded and passed to the printer is absolute.
    QString pdf = command.Option(QStringLiteral("--pdf"));
    if (!pdf.isEmpty())
        pdf = QFileInfo(pdf).absoluteFilePath();

    return command.Exec([&] {
        IReporter &reporter = command.Reporter();
        QString product = command.Option(QStringLiteral("--product"));
        const QStringList named = command.Arguments();
        // Every named path is checked before any import, so one missing file stops the command
        // before a summary is written.
        for (const QString &path : named)
            if (!QFileInfo::exists(path))
                reporter.ErrorAndAbort(QStringLiteral("File ") + path + QStringLiteral(" doesn't exist"));
        const QStringList sources = named.isEmpty() ? QStringList{command.OutputDirectory() + QStringLiteral("/Dravik")}
                                                    : named;

        TCompoundImportList list(product, &reporter);
        list.AddDropped(sources);
        // With no --product, the list is first built with an empty product name to see which
        // products occur. Names that differ only in case count once, and exactly one product is
        // required. The list is then built again for that product alone.
        if (product.isEmpty()) {
            QStringList products;
            for (const TSummaryEntry &e : list.Entries())
                if (!products.contains(e.Product, Qt::CaseInsensitive))
                    products << e.Product;
            // For example, summaries of products A and B give the message "2 products among the
            // summaries (A, B)".
            if (products.size() != 1)
                reporter.ErrorAndAbort(products.isEmpty()
                                           ? QStringLiteral("no metric summaries found")
                                           : QStringLiteral("%1 products among the summaries (%2): name one with --product")
                                                 .arg(products.size())
                                                 .arg(products.join(QStringLiteral(", "))));
            product = products.first();
            TCompoundImportList ofProduct(product, &reporter);
            ofProduct.AddDropped(sources);
            list = ofProduct;
        }
        // The common root is computed on the final list, after any rebuild for the product.
        list.RecomputeCommonRoot();

        const TCompoundMetrics metrics(product, &reporter, &command.Progress());
        TCompoundResult result;
        // WriteSummary returns the file it wrote and fills result; the systems and sums in result
        // feed the JSON fields and the lines below.
        const QString file = metrics.WriteSummary(
            list, TCompoundMetrics::SummaryFileName(command.OutputDirectory(), product), &result);
        command.Insert(QStringLiteral("product"), product);
        command.Insert(QStringLiteral("file"), file);
        const QJsonObject json = TCompoundMetrics::ToJson(result);
        for (auto it = json.begin(); it != json.end(); ++it)
            command.Insert(it.key(), it.value());
        // Each system line is labelled "System (Label)", and the compound line follows the
        // systems.
        for (const TSystemFigures &f : result.Systems)
            command.Line(figuresLine(f.System + QStringLiteral(" (") + f.Label + u')', f.Sums));
        command.Line(figuresLine(QStringLiteral("Compound summary"), result.Sums));
        command.Line(QStringLiteral("Summary: ") + file);
        if (pdf.isEmpty())
            return;
        // The report is painted by the report printer: this program stays free of any display library.
        QProcess printer;
        printer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString system = command.Option(QStringLiteral("--system"));
        // The printer is the quenbar-report program in this program's folder. It is called with
        // compound, the summary file, the product, the title (--system, else "Compound") and the
        // PDF path.
        printer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quenbar-report"),
                      {QStringLiteral("compound"), file, product,
                       system.isEmpty() ? QStringLiteral("Compound") : system, pdf});
        // Both waits have no timeout. A failure to start, a crash or any non-zero exit status ends
        // the command with an error.
        if (!printer.waitForStarted(-1) || !printer.waitForFinished(-1) || printer.exitStatus() != QProcess::NormalExit
            || printer.exitCode() != 0)
            reporter.ErrorAndAbort(QStringLiteral("The report printer could not write ") + pdf);
        // The pdf field and the PDF line are added only after the printer has succeeded.
        command.Insert(QStringLiteral("pdf"), pdf);
        command.Line(QStringLiteral("PDF: ") + pdf);
    });
}
