// quenbar-shell rank-deficiencies OUTPUT_DIR: the deficiency ranking of the
// window's "Rank deficiencies" over the deficiency reports below
// OUTPUT_DIR/Defis, written to "Rule Violations.txt" there.

#include "ShellCommands.h"

#include "DeficiencyRanking.h"

#include <QJsonArray>

const char *ShellCommands::RankDeficienciesUsage()
{
    return "  rank-deficiencies OUTPUT_DIR\n"
           "                        count the rule violations of the deficiency reports per severity\n"
           "                        into OUTPUT_DIR/Rule Violations.txt\n";
}

// Takes no options beyond those TOutputCommand handles. The ranking runs inside Exec, and its
// counts become document fields and one summary line.
int ShellCommands::RankDeficiencies(const QStringList &arguments)
{
    TOutputCommand command(QStringLiteral("rank-deficiencies"), arguments, {});
    if (!command.UsageError().isEmpty())
        return Usage(qPrintable(command.UsageError()));
    return command.Exec([&] {
        TDeficiencyRanking ranking(command.Reporter(), &command.Progress());
        // Run takes the output directory and returns the report path, the file counts and the rule
        // counts per severity.
        const TDeficiencyRankingResult r = ranking.Run(command.OutputDirectory());
        command.Insert(QStringLiteral("report"), r.reportFile);
        command.Insert(QStringLiteral("filesFound"), r.filesFound);
        command.Insert(QStringLiteral("filesRead"), r.filesRead);
        command.Insert(QStringLiteral("codeMode"), r.codeMode);
        QStringList counts;
        // r.rules is indexed by severity in this order: major, medium, minor.
        const char *const names[] = {"major", "medium", "minor"};
        for (int s = 0; s < 3; ++s) {
            QJsonArray rules;
            int total = 0;
            // Each severity gets an array of rule/count pairs in the field named after it, and its
            // total is the sum of those counts.
            for (const TRuleCount &rule : r.rules[size_t(s)]) {
                rules.append(QJsonObject{{QStringLiteral("rule"), rule.key}, {QStringLiteral("count"), rule.count}});
                total += rule.count;
            }
            command.Insert(QLatin1String(names[s]), rules);
            counts << QStringLiteral("%1 %2 (%3 rules)").arg(total).arg(QLatin1String(names[s])).arg(r.rules[size_t(s)].size());
        }
        // The line reads like "<report>: 5 major (2 rules), 0 medium (0 rules), 1 minor (1 rules)
        // violations in 4 reports".
        command.Line(QStringLiteral("%1: %2 violations in %3 reports").arg(r.reportFile, counts.join(QStringLiteral(", ")))
                         .arg(r.filesRead));
    });
}
