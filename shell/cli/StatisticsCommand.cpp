// quenbar-shell statistics OUTPUT_DIR --mode defect|change|project [--ranking]
//     [--product NAME] [--version V] [--pdf FILE] [--json]:
// the records of a statistic over the archive of the document scans, the
// product total last; a PDF of its printed layout comes from the report
// printer beside this program, which needs no display either.

#include "ShellCommands.h"

#include "Reporting.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

namespace {

// The one folder below folder whose name starts with prefix, else the reason there is none.
QString onlyFolder(const QString &folder, const QString &prefix, const QString &what, QString &error)
{
    // With an empty prefix every folder matches. Example: prefix "V" and a single folder "V2.1"
    // give "2.1". Two matching folders give "2 version in FOLDER: name one with --version",
    // because what also names the option.
    const QStringList names = QDir(folder).entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (names.size() == 1)
        return names.first().mid(prefix.size());
    error = names.isEmpty() ? QStringLiteral("no %1 in %2").arg(what, folder)
                            : QStringLiteral("%1 %2 in %3: name one with --%2").arg(names.size()).arg(what, folder);
    return QString();
}

QString groupLine(const QString &name, const TErrorGroup &g, bool withPortion)
{
    // Major is printed as Severe and Media as Medium. The portion is appended with its leading
    // comma only when asked for; otherwise %9 is empty.
    return QStringLiteral("%1: Fatal %2, Severe %3, Medium %4, Minor %5, Unknown %6, Total %7, Weighted total %8%9")
        .arg(name)
        .arg(g.Fatal)
        .arg(g.Major)
        .arg(g.Media)
        .arg(g.Minor)
        .arg(g.Unknown)
        .arg(g.Total)
        .arg(g.Weighted)
        .arg(withPortion ? QStringLiteral(", Portion ") + PortionText(g.Share) : QString());
}

QString groupLine(const QString &name, const TChangeGroup &g, bool withPortion)
{
    // The change counterpart of the defect line, with the impact and the portion turned into text
    // by their helpers.
    return QStringLiteral("%1: Extend %2, Adapt %3, Perfect %4, Convert %5, Integr %6, Total %7, Impact %8%9")
        .arg(name)
        .arg(g.Extend)
        .arg(g.Adapt)
        .arg(g.Perfect)
        .arg(g.Convert)
        .arg(g.Integr)
        .arg(g.Total)
        .arg(ImpactText(g.Impact))
        .arg(withPortion ? QStringLiteral(", Portion ") + PortionText(g.Share) : QString());
}

template<typename Report>
void groupedLines(ShellCommands::TOutputCommand &command, const Report &report, bool ranking)
{
    // Entries are pairs whose second part is the record, and the last one is the product total. A
    // ranking labels each component with its system in brackets and shows its development group
    // with its portion; the total gets its component name alone and no portion. A plain statistic
    // shows every record's total group under its system name.
    for (qsizetype i = 0; i < report.Entries.size(); ++i) {
        const auto &r = report.Entries[i].second;
        const bool last = i == report.Entries.size() - 1;
        if (ranking)
            command.Line(groupLine(last ? r.Component : r.Component + QStringLiteral(" (") + r.System + u')',
                                   r.Groups[sgDevl], !last));
        else
            command.Line(groupLine(r.System, r.Groups[sgTotal], false));
    }
}

} // namespace

const char *ShellCommands::StatisticsUsage()
{
    return "  statistics OUTPUT_DIR --mode defect|change|project [--ranking] [--product NAME] [--version V]\n"
           "             [--pdf FILE]\n"
           "                        the statistic of the archived scans of a product version (the only\n"
           "                        one in the archive when not named): a line per record, the product\n"
           "                        total last; --ranking ranks the components; --pdf prints the layout\n";
}

int ShellCommands::Statistics(const QStringList &arguments)
{
    QStringList args = arguments;
    // Taken out before the arguments are read, because it takes no value and would otherwise be an
    // unknown option.
    const bool ranking = args.removeAll(QStringLiteral("--ranking")) > 0;
    TOutputCommand command(QStringLiteral("statistics"), args,
                           {QStringLiteral("--mode"), QStringLiteral("--product"), QStringLiteral("--version"),
                            QStringLiteral("--pdf")});
    if (!command.UsageError().isEmpty())
        return Usage(qPrintable(command.UsageError()));
    const QString modeName = command.Option(QStringLiteral("--mode"));
    // A missing --mode gives an empty name and so None, the same usage error as an unknown mode.
    const TStatisticMode mode = modeName == QLatin1String("defect")    ? TStatisticMode::Defects
                                : modeName == QLatin1String("change")  ? TStatisticMode::Changes
                                : modeName == QLatin1String("project") ? TStatisticMode::TimeSheets
                                                                       : TStatisticMode::None;
    if (mode == TStatisticMode::None)
        return Usage("--mode is defect, change or project");
    const std::optional<TStatisticKind> kind = StatisticKindFor(mode, ranking);
    // An empty kind is reported as the project mode asked to rank.
    if (!kind)
        return Usage("the project mode has no ranking");
    QString pdf = command.Option(QStringLiteral("--pdf"));
    // Made absolute before the run, so the printer and the JSON document get the full path.
    if (!pdf.isEmpty())
        pdf = QFileInfo(pdf).absoluteFilePath();

    return command.Exec([&] {
        IReporter &reporter = command.Reporter();
        TArchiveNames names{command.OutputDirectory(), command.Option(QStringLiteral("--product")), QString(),
                            command.Option(QStringLiteral("--version"))};
        // The mode's own area in the archive under OUTPUT_DIR. Product folders are looked for in
        // it, and version folders, named with a leading V, in the product's folder.
        const QString area = command.OutputDirectory() + u'/' + TStatisticsArchive::AreaName(mode);
        QString error;
        if (names.Product.isEmpty())
            names.Product = onlyFolder(area, QString(), QStringLiteral("product"), error);
        // The version is looked for only when the product was found, because the product's folder
        // is part of its path.
        if (error.isEmpty() && names.Version.isEmpty())
            names.Version = onlyFolder(area + u'/' + names.Product, QStringLiteral("V"), QStringLiteral("version"), error);
        if (!error.isEmpty())
            reporter.ErrorAndAbort(error);

        const TStatistics statistics(names, &reporter);
        try {
            switch (*kind) {
            case TStatisticKind::DefectStatistic:
            case TStatisticKind::DefectRanking: {
                // Ranking and statistic share the report type, so one branch serves both kinds.
                const TDefectReport r = ranking ? statistics.DefectRanking() : statistics.DefectStatistic();
                // The JSON form is inserted alongside the lines, so the document holds the
                // statistic in either output mode.
                command.Insert(QStringLiteral("statistic"), StatisticToJson(r, ranking));
                command.Line(r.Title);
                groupedLines(command, r, ranking);
                break;
            }
            case TStatisticKind::ChangeStatistic:
            case TStatisticKind::ChangeRanking: {
                const TChangeReport r = ranking ? statistics.ChangeRanking() : statistics.ChangeStatistic();
                command.Insert(QStringLiteral("statistic"), StatisticToJson(r, ranking));
                command.Line(r.Title);
                groupedLines(command, r, ranking);
                break;
            }
            case TStatisticKind::ProjectStatistic: {
                const TProjectReport r = statistics.ProjectStatistic();
                command.Insert(QStringLiteral("statistic"), StatisticToJson(r));
                command.Line(r.Title);
                // One line per entry. Joining name and type and then trimming drops the stray
                // space when the type is empty.
                for (const auto &[key, p] : r.Entries)
                    command.Line(QStringLiteral("%1: Persons %2, Effort %3 %4, Time %5 %6, Costs %7 %8")
                                     .arg(QStringList{p.EName, p.EType}.join(u' ').trimmed())
                                     .arg(p.HeadCount)
                                     .arg(p.Effort)
                                     .arg(p.EffortUnit)
                                     .arg(p.ElapsedTime)
                                     .arg(p.ElapsedTimeUnit)
                                     .arg(p.AccumulatedCosts)
                                     .arg(p.CostsUnit));
                break;
            }
            }
        } catch (const EQuenbarError &e) {
            // Caught here so that an XML processing error is reported through ShowError instead of
            // leaving the body as an exception.
            reporter.ShowError(QStringLiteral("XML processing error:") + QStringLiteral("\r\n") + e.message(), false);
        }
        if (pdf.isEmpty())
            return;
        // The layout is painted by the report printer: this program stays free of any display library.
        QProcess printer;
        // The printer's messages reach this program's stderr; its stdout stays on a separate
        // channel that is not read, so it never mixes into this program's output.
        printer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Looked for beside this program. Its arguments are the statistic verb, the output
        // directory, the kind as its integer value, the product and version names as resolved
        // above, and the absolute PDF path.
        printer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quenbar-report"),
                      {QStringLiteral("statistic"), command.OutputDirectory(), QString::number(int(*kind)), names.Product,
                       names.Version, pdf});
        // A value of -1 waits without a time limit. A printer that cannot start, crashes or exits
        // with a non-zero status counts as a failure.
        if (!printer.waitForStarted(-1) || !printer.waitForFinished(-1) || printer.exitStatus() != QProcess::NormalExit
            || printer.exitCode() != 0)
            reporter.ErrorAndAbort(QStringLiteral("The report printer could not write ") + pdf);
        // The PDF path goes into the document and, in line mode, is printed as the last line.
        command.Insert(QStringLiteral("pdf"), pdf);
        command.Line(QStringLiteral("PDF: ") + pdf);
    });
}
