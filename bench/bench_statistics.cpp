// Speed of the defect statistic over an archive of 1,000 systems (each a
// scanner result with its components, as filed), against reading the same
// files once as text, as the system reads text files, and parsing them once
// into the XML model. Compare the CPU times: the statistic is to take at
// most three times the text read.

#include "KorvelXML.h"
#include "Statistics.h"
#include "TextFile.h"
#include "results/StatisticsFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSystems = 1000;

struct Fixture
{
    QTemporaryDir dir;
    TArchiveNames names;
    QStringList files;

    Fixture()
    {
        using namespace StatisticsFixture;
        names = {dir.path(), QStringLiteral("ACME"), QString(), QStringLiteral("1.0")};
        const QString original = TStatisticsArchive(TStatisticMode::Defects, names, nullptr).OriginalFolder();
        QDir().mkpath(original);
        for (int i = 0; i < kSystems; ++i) {
            const QString system = QStringLiteral("SYS%1").arg(i, 4, 10, QLatin1Char('0'));
            QList<TComponentCounts> components;
            for (int c = 0; c < 8; ++c)
                components.append({QStringLiteral("Component%1").arg(c), counts(c % 3, i % 5, c, 1, i % 2)});
            const QString text = defectResult(QStringLiteral("ACME"), system, QStringLiteral("1.0"),
                                              {counts(i % 4, 2, 3, 4, 1), counts(1, i % 7, 0, 2, 0), counts(0, 1, i % 3, 0, 1),
                                               counts(2, 0, 1, i % 5, 0)},
                                              components);
            // As filed: without the scanner's two leading lines.
            const QString file = original + u'/' + system + QStringLiteral(".xml");
            TextFile::writeText(file, text.section(QStringLiteral("\r\n"), 2));
            files << file;
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_DefectStatistic(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const TDefectReport report = TStatistics(f.names, nullptr).DefectStatistic();
        if (report.Entries.size() != kSystems + 1)
            state.SkipWithError("wrong number of records");
        benchmark::DoNotOptimize(report.Entries.last().second.Groups[sgTotal].Weighted);
    }
    state.counters["files"] = kSystems;
}

void BM_ReadFilesAsText(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        qsizetype size = 0;
        for (const QString &file : f.files)
            size += TextFile::readText(file).size();
        benchmark::DoNotOptimize(size);
    }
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

BENCHMARK(BM_DefectStatistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFilesAsText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFilesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
