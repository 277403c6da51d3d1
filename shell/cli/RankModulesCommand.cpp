// quenbar-shell rank-modules OUTPUT_DIR [--limits SIZE,COMPLEXITY,QUALITY]:
// the module ranking of the window's "Rank modules" over the metrics files
// below OUTPUT_DIR/Metrics, written to "Module Ranking.txt" there.

#include "ShellCommands.h"

#include "Errors.h"
#include "ModuleRanking.h"

#include <QJsonArray>

namespace {

// Turns ranked hits into an array of module/value objects, keeping their order.
QJsonArray hitsJson(const QList<TModuleHit> &hits)
{
    QJsonArray items;
    for (const TModuleHit &h : hits)
        items.append(QJsonObject{{QStringLiteral("module"), h.module}, {QStringLiteral("value"), h.value}});
    return items;
}

} // namespace

const char *ShellCommands::RankModulesUsage()
{
    return "  rank-modules OUTPUT_DIR [--limits SIZE,COMPLEXITY,QUALITY]\n"
           "                        rank the modules by their metrics files against the limits\n"
           "                        (default 1000,0.7,0.5) into OUTPUT_DIR/Module Ranking.txt\n";
}

// The limits are parsed before Exec, so a malformed --limits list is reported as a usage error and
// nothing is ranked.
int ShellCommands::RankModules(const QStringList &arguments)
{
    TOutputCommand command(QStringLiteral("rank-modules"), arguments, {QStringLiteral("--limits")});
    if (!command.UsageError().isEmpty())
        return Usage(qPrintable(command.UsageError()));
    // Default-constructed limits are used when --limits is absent or empty.
    TModuleRankingLimits limits;
    try {
        if (const QString list = command.Option(QStringLiteral("--limits")); !list.isEmpty())
            limits = TModuleRankingLimits::FromList(list);
    } catch (const EConvertError &e) {
        // The conversion error's message is prefixed with the option name.
        return Usage(qPrintable(QStringLiteral("--limits: ") + e.message()));
    }
    return command.Exec([&] {
        // The limits in force are recorded under statements, complexity and quality.
        command.Insert(QStringLiteral("limits"), QJsonObject{{QStringLiteral("statements"), limits.statements},
                                                             {QStringLiteral("complexity"), limits.complexity},
                                                             {QStringLiteral("quality"), limits.quality}});
        TModuleRanking ranking(command.Reporter(), &command.Progress());
        // Run returns the report path, the file counts, the names of the size, complexity and
        // quality metrics used, and the modules hit under each metric.
        const TModuleRankingResult r = ranking.Run(command.OutputDirectory(), limits);
        command.Insert(QStringLiteral("report"), r.reportFile);
        command.Insert(QStringLiteral("filesFound"), r.filesFound);
        command.Insert(QStringLiteral("filesRead"), r.filesRead);
        command.Insert(QStringLiteral("sizeMetric"), r.sizeName);
        command.Insert(QStringLiteral("complexityMetric"), r.complexityName);
        command.Insert(QStringLiteral("qualityMetric"), r.qualityName);
        command.Insert(QStringLiteral("sizes"), hitsJson(r.sizes));
        command.Insert(QStringLiteral("complexities"), hitsJson(r.complexities));
        command.Insert(QStringLiteral("qualities"), hitsJson(r.qualities));
        // Each count is the number of modules listed for that metric, for example "<report>: 3 by
        // <size>, 0 by <complexity>, 1 by <quality> in 40 metrics files".
        command.Line(QStringLiteral("%1: %2 by %3, %4 by %5, %6 by %7 in %8 metrics files")
                         .arg(r.reportFile)
                         .arg(r.sizes.size())
                         .arg(r.sizeName)
                         .arg(r.complexities.size())
                         .arg(r.complexityName)
                         .arg(r.qualities.size())
                         .arg(r.qualityName)
                         .arg(r.filesRead));
    });
}
