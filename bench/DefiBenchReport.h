#pragma once
// The deficiency report both deficiency benchmarks read: 100,000 lines
// with 20,000 violations (20 sources, 60 rules, all three levels) laid out
// as the COBOL analyser writes them, sources "MOD00\PROG00.cbl" onwards.

#include "TextFile.h"

#include <QString>

namespace DefiBench {

constexpr int kSources = 20;
constexpr int kViolations = 20000;
constexpr int kRules = 60;

// Writes the report; returns its number of lines.
inline int WriteReport(const QString &path)
{
    const QString frame = QStringLiteral("+") + QString(78, u'-') + QStringLiteral("+");
    TextFile::TWriter out(path);
    int lines = 0;
    const auto line = [&](const QString &text) {
        out.writeLine(text);
        ++lines;
    };
    static const char *const tags[] = {"PROB", "DEFI", "WARN"};
    for (int s = 0; s < kSources; ++s) {
        line(frame);
        line(QStringLiteral("|   SOURCE: %1").arg(QStringLiteral("MOD00\\PROG%1.cbl").arg(s, 2, 10, QLatin1Char('0')), -52) +
             QStringLiteral("PAGE: 1        |"));
        line(frame);
        for (int v = 0; v < kViolations / kSources; ++v) {
            // Rules and levels interleave as they would in a real program.
            const int rule = (v * 7 + s) % kRules;
            line(QStringLiteral("| %1 | %2 |")
                     .arg(QLatin1String(tags[rule % 3]))
                     .arg(QStringLiteral("R%1 Rule text number %1").arg(rule, 3, 10, QLatin1Char('0')), -69));
            line(QStringLiteral("|      |   PROG: detail of violation %1").arg(v));
            for (int l = 0; l < 3; ++l)
                line(QStringLiteral("|%1 | %2           MOVE WS-A TO WS-B.").arg(v * 3 + l + 1, 6).arg(v * 3 + l + 1, 6, 10, QLatin1Char('0')));
        }
        line(frame);
        for (int k = 0; k < 10; ++k)
            line(QStringLiteral("|   Number of major Rule Violations =  %1 |").arg(k, 7));
        line(frame);
    }
    out.commit();
    return lines;
}

} // namespace DefiBench
