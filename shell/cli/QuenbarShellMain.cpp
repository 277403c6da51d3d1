// quenbar-shell: the analysis shell's work without a window; it needs no
// display. The main only dispatches to the command named first.

#include "Commands.h"
#include "ShellCommands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

struct TCommand
{
    const char *name;
    int (*run)(const QStringList &arguments);
};

const TCommand kCommands[] = {
    {"run", ShellCommands::Run},
    {"rank-modules", ShellCommands::RankModules},
    {"rank-deficiencies", ShellCommands::RankDeficiencies},
    {"reset", ShellCommands::Reset},
    {"statistics", ShellCommands::Statistics},
    {"compound", ShellCommands::Compound},
    {"test-tool", ShellCommands::TestTool},
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenbar-shell"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(qPrintable(ShellCommands::UsageText()), stdout);
        return ShellCommands::ExitDone;
    }
    for (const TCommand &command : kCommands)
        if (!arguments.isEmpty() && arguments.first() == QLatin1String(command.name)) {
            try {
                return command.run(arguments);
            } catch (...) {
                // Whatever escaped ends the run with its message, never with an abort.
                ReportCurrentException(nullptr);
                return ShellCommands::ExitFailed;
            }
        }
    return ShellCommands::Usage("expected a command");
}
