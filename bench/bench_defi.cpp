// A deficiency report of 100,000 lines with 20,000 violations (see
// DefiBenchReport.h): reading it and building its tree, as opening it in
// the viewer does, and re-sorting the built tree into each of the three
// orders. Beside them a plain read of
// the same file into lines, the floor of any reader.

#include "DefiBenchReport.h"
#include "DefiReport.h"
#include "DefiTreeModel.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct TReportFile
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("BIG.def"));
    int lines = DefiBench::WriteReport(path);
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
