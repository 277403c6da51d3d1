// quenbar-shell reset OUTPUT_DIR [options]: the window's "Reset output"
// without its question; it prints each file it removed. Job files and
// anything outside OUTPUT_DIR are never removed, and an OUTPUT_DIR that
// could lead elsewhere is refused.

#include "ShellCommands.h"

#include "Errors.h"
#include "OutputReset.h"
#include "Reporting.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"

#include <QDir>
#include <QJsonArray>

const char *ShellCommands::ResetUsage()
{
    return "  reset OUTPUT_DIR [--product NAME] [--system NAME] [--job NAME] [--depth N]\n"
           "                        remove what analysis runs left in OUTPUT_DIR (result folders,\n"
           "                        rankings, last files, staged inputs; --depth as the job's, default 2)\n";
}

int ShellCommands::Reset(const QStringList &arguments)
{
    TOutputCommand command(QStringLiteral("reset"), arguments,
                           {QStringLiteral("--product"), QStringLiteral("--system"), QStringLiteral("--job"),
                            QStringLiteral("--depth")});
    if (!command.UsageError().isEmpty())
        return Usage(qPrintable(command.UsageError()));
    TResetRequest request;
    // The folder as named: a link or ".." is refused, not resolved.
    const QString named = command.NamedOutputDirectory();
    request.outputDir = named.startsWith(QLatin1Char('/')) ? named : QDir::currentPath() + QLatin1Char('/') + named;
    request.product = command.Option(QStringLiteral("--product"));
    request.system = command.Option(QStringLiteral("--system"));
    request.jobName = command.Option(QStringLiteral("--job"));
    if (const QString depth = command.Option(QStringLiteral("--depth")); !depth.isEmpty()
        && !TryTextToInt(depth, request.depth))
        return Usage("--depth needs a number");
    return command.Exec([&] {
        const TResetPlan plan = OutputReset::Plan(request);
        if (!plan.refusal.isEmpty())
            command.Reporter().ErrorAndAbort(plan.refusal);
        QJsonArray removed;
        const TScopeGuard document([&] { command.Insert(QStringLiteral("removed"), removed); });
        for (const QString &file : OutputReset::Execute(plan)) {
            removed.append(file);
            command.Line(file);
        }
        command.Line(QStringLiteral("Removed %1 files from %2").arg(removed.size()).arg(plan.outputDir));
    });
}
