#pragma once
// The commands of quenbar-shell, each in a file of its own; the main only
// dispatches. A command takes its arguments without the program name (its
// own name first) and returns the exit status: 0 done, 1 failed, 2 bad
// usage, as quenbar-cli's.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class IReporter;
class IProgress;

namespace ShellCommands {

enum TExitStatus { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// The usage error on stderr with the whole usage text; ExitUsage.
int Usage(const char *error);
QString UsageText();

const char *RunUsage();
int Run(const QStringList &arguments);
// run with --kind: a kind's own analyser and post-run processing.
const char *RunKindUsage();
int RunKind(const QStringList &arguments);
const char *StatisticsUsage();
int Statistics(const QStringList &arguments);
const char *RankModulesUsage();
int RankModules(const QStringList &arguments);
const char *RankDeficienciesUsage();
int RankDeficiencies(const QStringList &arguments);
const char *ResetUsage();
int Reset(const QStringList &arguments);
const char *CompoundUsage();
int Compound(const QStringList &arguments);
const char *TestToolUsage();
int TestTool(const QStringList &arguments);

// What the commands over an output directory share: the arguments read
// (OUTPUT_DIR, --json, the command's own options), messages on stderr, a
// line per item on stdout or one JSON document at the end.
class TOutputCommand
{
public:
    // options: the command's options that take a value; moreArguments:
    // arguments after OUTPUT_DIR are taken (Arguments()) instead of refused.
    TOutputCommand(const QString &name, const QStringList &arguments, const QStringList &options,
                   bool moreArguments = false);
    ~TOutputCommand();

    // Empty when the arguments can run.
    QString UsageError() const { return m_usageError; }
    QString OutputDirectory() const { return m_outputDir; }   // absolute, cleaned
    QString NamedOutputDirectory() const { return m_named; }  // as given
    QString Option(const QString &name) const;
    QStringList Arguments() const { return m_more; }
    bool Json() const { return m_json; }
    IReporter &Reporter();
    IProgress &Progress();

    void Line(const QString &text);
    void Insert(const QString &key, const QJsonValue &value) { m_document.insert(key, value); }
    // Runs body as a command and ends the run: the document when asked
    // for, and the exit status.
    int Exec(const std::function<void()> &body);

private:
    struct TParts;
    TParts *m_parts;
    QString m_name;
    QString m_outputDir;
    QString m_named;
    QString m_usageError;
    bool m_json = false;
    QStringList m_optionValues;   // name=value
    QStringList m_more;
    QJsonObject m_document;
};

} // namespace ShellCommands
