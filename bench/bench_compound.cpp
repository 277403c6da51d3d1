// Speed of the compound metrics over 1,000 system summaries (listing them by
// their head lines, summing and writing the compound summary), against
// parsing the same files once into the XML model. Compare the CPU times: the
// compound summary is to take at most three times the parse.

#include "CompoundSummary.h"
#include "KorvelXML.h"
#include "results/CompoundFixture.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSystems = 1000;

struct Fixture
{
    QTemporaryDir dir;
    QStringList files;

    Fixture()
    {
        using namespace CompoundFixture;
        const char *const codes[] = {"CMETRICS", "OMETRICS", "IMETRICS", "DBMETRIC"};
        for (int i = 0; i < kSystems; ++i) {
            TFigures f;
            f.code = QLatin1String(codes[i % 4]);
            f.system = QStringLiteral("SYS%1").arg(i, 4, 10, QLatin1Char('0'));
            f.stmts = 100 + i;
            f.complexity = QString::number(0.1 + (i % 9) / 10.0);
            files << write(dir.filePath(QStringLiteral("Dravik/") + f.system + QStringLiteral(".xml")), summary(f));
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CompoundSummary(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        TCompoundImportList list(QStringLiteral("Prod"), nullptr);
        list.AddFolder(f.dir.filePath(QStringLiteral("Dravik")));
        TCompoundResult result;
        TCompoundMetrics(QStringLiteral("Prod"), nullptr)
            .WriteSummary(list, TCompoundMetrics::SummaryFileName(f.dir.path(), QStringLiteral("Prod")), &result);
        if (result.Sums.Files != kSystems)
            state.SkipWithError("wrong number of summed files");
        benchmark::DoNotOptimize(result.Sums.Complexity);
    }
    state.counters["files"] = kSystems;
}

void BM_ParseFilesOnce(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        int nodes = 0;
        for (const QString &file : f.files)
            nodes += TMyXMLNodeList(TMyXMLNodeList::FromFile, file, true).Count();
        benchmark::DoNotOptimize(nodes);
    }
}

} // namespace

BENCHMARK(BM_CompoundSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFilesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
