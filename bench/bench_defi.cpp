// A deficiency report of 100,000 lines with 20,000 violations (20 sources,
// 60 rules, all three levels) as the COBOL analyser lays it out: reading it
// and building its tree, as opening it in the viewer does, and re-sorting
// the built tree into each of the three orders. Beside them a plain read of
// the same file into lines, the floor of any reader.

#include "DefiReport.h"
#include "DefiTreeModel.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSources = 20;
constexpr int kViolations = 20000;
constexpr int kRules = 60;

struct TReportFile
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("BIG.def"));
    int lines = 0;

    TReportFile()
    {
        const QString frame = QStringLiteral("+") + QString(78, u'-') + QStringLiteral("+");
        TextFile::TWriter out(path);
        const auto line = [&](const QString &text) {
            out.writeLine(text);
            ++lines;
        };
        static const char *const tags[] = {"PROB", "DEFI", "WARN"};
        const int perSource = kViolations / kSources;
        for (int s = 0; s < kSources; ++s) {
            line(frame);
            line(QStringLiteral("|   SOURCE: %1").arg(QStringLiteral("MOD%1\\PROG%1.cbl").arg(s, 2, 10, QLatin1Char('0')), -52) +
                 QStringLiteral("PAGE: 1        |"));
            line(frame);
            for (int v = 0; v < perSource; ++v) {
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
    }
};

TReportFile &reportFile()
{
    static TReportFile file;
    return file;
}

void BM_ReadLines(benchmark::State &state)
{
    TReportFile &f = reportFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::readLines(f.path).size());
    state.counters["lines"] = f.lines;
}

// What opening a report costs before the view asks for rows: read, parse, tree by source.
void BM_OpenAndBuild(benchmark::State &state)
{
    TReportFile &f = reportFile();
    for (auto _ : state) {
        TDefiReport report;
        report.Load(f.path);
        TDefiTreeModel model;
        model.SetReport(&report);
        model.Build(TDefiSortOrder::BySource);
        benchmark::DoNotOptimize(model.NodeCount());
    }
    state.counters["lines"] = f.lines;
}

void BM_Resort(benchmark::State &state)
{
    TReportFile &f = reportFile();
    TDefiReport report;
    report.Load(f.path);
    TDefiTreeModel model;
    model.SetReport(&report);
    model.Build(TDefiSortOrder::BySource);
    const auto order = TDefiSortOrder(state.range(0));
    for (auto _ : state) {
        model.Build(order);
        benchmark::DoNotOptimize(model.NodeCount());
    }
    state.counters["violations"] = double(report.Descriptors().size());
    state.counters["nodes"] = model.NodeCount();
}

} // namespace

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resort)->Arg(int(TDefiSortOrder::BySource))->Arg(int(TDefiSortOrder::ByLevel))
    ->Arg(int(TDefiSortOrder::ByRuleName))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
