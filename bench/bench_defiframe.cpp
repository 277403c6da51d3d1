// The deficiency viewer frame, offscreen, on bench_defi's report
// (100,000 lines, 20,000 violations): from the report's file to its
// tree painted, re-sorting and painting again, and choosing a violation
// (its source of 60,000 lines loaded, the lines selected and marked).

#include "DefiBenchReport.h"
#include "DefiFrame.h"
#include "TextFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSourceLines = 60000;

struct TJob
{
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("out"));
    QString root = dir.filePath(QStringLiteral("src"));
    QString report = output + QStringLiteral("/Defis/COMP/MOD00/BIG.def");

    TJob()
    {
        QDir().mkpath(output + QStringLiteral("/Defis/COMP/MOD00"));
        QDir().mkpath(root + QStringLiteral("/COMP/MOD00"));
        DefiBench::WriteReport(report);
        for (const char *name : {"PROG00.cbl", "PROG01.cbl"}) {
            TextFile::TWriter source(root + QStringLiteral("/COMP/MOD00/") + QLatin1String(name));
            for (int i = 1; i <= kSourceLines; ++i)
                source.writeLine(QStringLiteral("%1           MOVE WS-A TO WS-B.").arg(i, 6, 10, QLatin1Char('0')));
            source.commit();
        }
    }
    TDefiSourceLookup lookup() const { return {root, QStringLiteral("COB"), {}}; }
};

TJob &job()
{
    static TJob j;
    return j;
}

void paint(TFrameDefi &frame)
{
    frame.TreeView1->expandToDepth(0);
    frame.repaint();
    QCoreApplication::processEvents();
}

// The report on a frame of the window's size.
void openReport(TFrameDefi &frame)
{
    frame.resize(1000, 700);
    frame.show();
    frame.SetJob(job().output, job().lookup(), false);
    frame.LoadFile(job().report);
}

void BM_OpenShowTree(benchmark::State &state)
{
    for (auto _ : state) {
        TFrameDefi frame;
        openReport(frame);
        paint(frame);
        benchmark::DoNotOptimize(frame.Model()->NodeCount());
    }
}

void BM_ResortShowTree(benchmark::State &state)
{
    TFrameDefi frame;
    openReport(frame);
    paint(frame);
    int i = 0;
    for (auto _ : state) {
        frame.SortBy(TDefiSortOrder(++i % 3));
        paint(frame);
    }
}

void BM_ChooseViolation(benchmark::State &state)
{
    TFrameDefi frame;
    openReport(frame);
    const QAbstractItemModel *model = frame.TreeView1->model();
    int i = 0;
    for (auto _ : state) {
        // The first two sources in turn, so that each choice loads its source:
        // the last range of the first rule of the first level.
        const QModelIndex rule = model->index(0, 0, model->index(0, 0, model->index(++i % 2, 0)));
        frame.TreeView1->setCurrentIndex(model->index(model->rowCount(rule) - 1, 0, rule));
        frame.repaint();
        QCoreApplication::processEvents();
    }
    state.counters["marked"] = double(frame.MarkedRanges().size());
}

} // namespace

BENCHMARK(BM_OpenShowTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResortShowTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseViolation)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
