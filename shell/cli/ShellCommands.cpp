/*
 * Gives the commands over an output directory a shared frame. The constructor reads the arguments
 * into OUTPUT_DIR, --json and name=value pairs for the command's value options, or into a usage
 * error that the command checks before it calls Exec. The body passed to Exec writes item lines
 * with Line or fills the JSON document with Insert. Exec then adds the run's outcome and prints
 * the document once at the end.
 */
#include "ShellCommands.h"

#include "Commands.h"
#include "Reporting.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace ShellCommands {

QString UsageText()
{
    // Each command's usage block in turn, with an empty line between the run commands and the
    // rest, then the notes shared by every command.
    return QStringLiteral("Usage: quenbar-shell COMMAND ARGUMENTS... [options]\n\nCommands:\n") + QLatin1String(RunUsage())
           + QLatin1String(RunKindUsage()) + QLatin1Char('\n') + QLatin1String(RankModulesUsage()) + QLatin1String(RankDeficienciesUsage())
           + QLatin1String(ResetUsage()) + QLatin1String(StatisticsUsage()) + QLatin1String(CompoundUsage())
           + QLatin1String(TestToolUsage())
           + QStringLiteral("\n"
                            "The commands over an OUTPUT_DIR take --json: one JSON document on stdout instead of a\n"
                            "line per item. Messages go to stderr. Exit status: 0 done, 1 failed, 2 bad usage.\n");
}

int Usage(const char *error)
{
    std::fprintf(stderr, "quenbar-shell: %s\n\n%s", error, qPrintable(UsageText()));
    return ExitUsage;
}

struct TOutputCommand::TParts
{
    TConsoleProgress progress;
    TConsoleReporter reporter;
};

TOutputCommand::TOutputCommand(const QString &name, const QStringList &arguments, const QStringList &options,
                               bool moreArguments)
    : m_parts(new TParts), m_name(name)
{
    QStringList positional;
    // Index 0 is the command's own name. An option listed in options takes the next argument as
    // its value whatever it looks like, so "--pdf --json" sets --pdf to "--json".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--json")) {
            m_json = true;
        } else if (options.contains(a)) {
            if (i + 1 >= arguments.size()) {
                m_usageError = a + QStringLiteral(" needs a value");
                return;
            }
            m_optionValues << a + QLatin1Char('=') + arguments[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            m_usageError = QStringLiteral("unknown option ") + a;
            return;
        } else {
            positional << a;
        }
    }
    if (moreArguments && positional.size() > 1)
        m_more = positional.mid(1);
    // Exactly one positional argument is accepted, or one or more with moreArguments; none at all
    // is a usage error, and m_named then stays empty.
    if (positional.size() != 1 && !(moreArguments && positional.size() > 1))
        m_usageError = QStringLiteral("expected: ") + name + QStringLiteral(" OUTPUT_DIR");
    else
        m_named = positional.first();
    m_outputDir = m_named.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(m_named).absoluteFilePath());
}

TOutputCommand::~TOutputCommand()
{
    delete m_parts;
}

QString TOutputCommand::Option(const QString &name) const
{
    // When an option is repeated, the first pair given wins. An option not given yields an empty
    // string, the same as one given an empty value.
    for (const QString &v : m_optionValues)
        if (v.startsWith(name + QLatin1Char('=')))
            return v.mid(name.size() + 1);
    return QString();
}

IReporter &TOutputCommand::Reporter()
{
    return m_parts->reporter;
}

IProgress &TOutputCommand::Progress()
{
    return m_parts->progress;
}

void TOutputCommand::Line(const QString &text)
{
    // In JSON mode stdout carries only the document, so item lines are dropped.
    if (m_json)
        return;
    m_parts->progress.ShowProgressWindow(false);   // a progress line on the same terminal ends first
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
}

int TOutputCommand::Exec(const std::function<void()> &body)
{
    // Nobody is asked: every question takes its default, printed on stderr.
    Unasked::SetAutoRun(true);
    const bool ran = RunCommand(&m_parts->reporter, body);
    // A body that ran through still fails when any error was reported on the way.
    const bool ok = ran && m_parts->reporter.ErrorsReported() == 0;
    if (m_json) {
        // These keys are inserted after the body, so they replace any the body set under the same
        // names.
        m_document.insert(QStringLiteral("command"), m_name);
        m_document.insert(QStringLiteral("outputDirectory"), m_outputDir);
        m_document.insert(QStringLiteral("ok"), ok);
        QJsonArray errors;
        // Only the last message reported is listed, not every error.
        if (!ok)
            errors.append(m_parts->reporter.LastMessage());
        m_document.insert(QStringLiteral("errors"), errors);
        m_parts->progress.ShowProgressWindow(false);
        std::fputs(QJsonDocument(m_document).toJson(QJsonDocument::Indented).constData(), stdout);
    }
    return ok ? ExitDone : ExitFailed;
}

} // namespace ShellCommands
