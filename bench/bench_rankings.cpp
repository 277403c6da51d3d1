// Module ranking and deficiency ranking over the analyser's results of a
// generated COBOL system of 10,000 programs (two jobs of 5,000, since a job
// numbers at most 9,998 sources, merged into one output directory):
// some 11,000 metrics files (one per program and module) and 10,000
// deficiency reports (and the copybooks' own). Each ranking is held against listing and reading the same files
// once (the bytes, undecoded), measured in the same run by processor time
// (the machine may be shared): "vs_read".

#include "DeficiencyRanking.h"
#include "ModuleRanking.h"
#include "Reporting.h"

#include "CobolBenchSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <time.h>

namespace {

constexpr int kJobs = 2;
constexpr int kComponents = 10;   // per job
constexpr int kModules = 50;      // per component
constexpr int kPrograms = 10;     // per module
constexpr int kCopybooks = 40;

// In memory where there is a memory file system: the generation and the two
// analyses write some 50,000 files, and each write waits for the disk otherwise.
QString temporaryTemplate()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/bench_rankings-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/bench_rankings-XXXXXX");
}

struct TAnalysedSystem
{
    QTemporaryDir dir{temporaryTemplate()};
    QString out;
    bool ok = true;

    TAnalysedSystem()
    {
        out = dir.filePath(QStringLiteral("out"));
        int p = 0;
        for (int j = 0; j < kJobs && ok; ++j) {
            const QString system = dir.filePath(QStringLiteral("src/SYS%1").arg(j));
            // Each job's copybooks in a component of its own name, so the two jobs' results do not meet.
            const QString copy = system + QStringLiteral("/COPY%1/COPYLIB").arg(j);
            QDir().mkpath(copy);
            CobolBenchSystem::writeCopybooks(copy, kCopybooks);
            for (int c = 0; c < kComponents; ++c)
                for (int m = 0; m < kModules; ++m) {
                    const QString folder = system + QStringLiteral("/C%1/M%2").arg(j * kComponents + c, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
                    QDir().mkpath(folder);
                    for (int i = 0; i < kPrograms; ++i, ++p)
                        TextFile::writeLines(folder + QStringLiteral("/PGM%1.cbl").arg(p, 5, 10, QLatin1Char('0')),
                                             CobolBenchSystem::program(p, 40 + p % 60, kCopybooks));
                }
            // Each job analysed on its own, its results then moved into the one output directory.
            const QString jobOut = dir.filePath(QStringLiteral("job%1").arg(j));
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.setStandardOutputFile(QProcess::nullDevice());
            run.start(QStringLiteral(QUENBAR_BIN_DIR "/quenbar-shell"),
                      {QStringLiteral("run"), system, jobOut, QStringLiteral(QUENBAR_BIN_DIR "/COBReDoc/COBReDoc")});
            ok = run.waitForFinished(-1) && run.exitCode() == 0;
            if (!ok)
                std::fprintf(stderr, "quenbar-shell run of %s failed\n", qPrintable(system));
            for (const QString &folder : {QStringLiteral("Metrics"), QStringLiteral("Defis")}) {
                QDir().mkpath(out + QLatin1Char('/') + folder);
                for (const QString &entry : QDir(jobOut + QLatin1Char('/') + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (!QDir().rename(jobOut + QLatin1Char('/') + folder + QLatin1Char('/') + entry,
                                       out + QLatin1Char('/') + folder + QLatin1Char('/') + entry)) {
                        std::fprintf(stderr, "cannot move %s/%s into the output directory\n", qPrintable(folder),
                                     qPrintable(entry));
                        ok = false;
                    }
            }
        }
    }

    int count(const QString &folder, const QString &extension) const
    {
        int n = 0;
        QDirIterator it(out + QLatin1Char('/') + folder, {QLatin1Char('*') + extension}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
};

TAnalysedSystem &analysed()
{
    static TAnalysedSystem system;
    return system;
}

// Lists the files below folder and reads each once.
qint64 readOnce(const QString &folder, const QString &extension)
{
    qint64 bytes = 0;
    QDirIterator it(folder, {QLatin1Char('*') + extension}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll().size();
    }
    return bytes;
}

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double bestReadSeconds(const QString &folder, const QString &extension)
{
    double best = 0;
    for (int k = 0; k < 3; ++k) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(readOnce(folder, extension));
        const double spent = threadSeconds() - start;
        best = k == 0 ? spent : std::min(best, spent);
    }
    return best;
}

template <typename TRun>
void rank(benchmark::State &state, const QString &folder, const QString &extension, TRun run)
{
    TAnalysedSystem &s = analysed();
    if (!s.ok) {
        state.SkipWithError("the generated system could not be analysed");
        return;
    }
    double spent = 0;
    qint64 rounds = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        run(s.out);
        spent += threadSeconds() - start;
        ++rounds;
    }
    const double read = bestReadSeconds(s.out + QLatin1Char('/') + folder, extension);
    state.counters["files"] = s.count(folder, extension);
    state.counters["read_ms"] = read * 1000;
    state.counters["vs_read"] = spent / double(rounds) / read;
}

void BM_ReadMetricsOnce(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce(analysed().out + QStringLiteral("/Metrics"), QStringLiteral(".met")));
    state.counters["files"] = analysed().count(QStringLiteral("Metrics"), QStringLiteral(".met"));
}
BENCHMARK(BM_ReadMetricsOnce)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RankModules(benchmark::State &state)
{
    rank(state, QStringLiteral("Metrics"), QStringLiteral(".met"), [](const QString &out) {
        TConsoleReporter reporter;
        TModuleRankingLimits limits;
        limits.statements = 60;
        const TModuleRankingResult r = TModuleRanking(reporter).Run(out, limits);
        benchmark::DoNotOptimize(r.sizes.size());
    });
}
BENCHMARK(BM_RankModules)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ReadReportsOnce(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce(analysed().out + QStringLiteral("/Defis"), QStringLiteral(".def")));
    state.counters["files"] = analysed().count(QStringLiteral("Defis"), QStringLiteral(".def"));
}
BENCHMARK(BM_ReadReportsOnce)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RankDeficiencies(benchmark::State &state)
{
    rank(state, QStringLiteral("Defis"), QStringLiteral(".def"), [](const QString &out) {
        TConsoleReporter reporter;
        const TDeficiencyRankingResult r = TDeficiencyRanking(reporter).Run(out);
        benchmark::DoNotOptimize(r.rules[1].size());
    });
}
BENCHMARK(BM_RankDeficiencies)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// The system is generated and analysed before the first benchmark, outside its time.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "generating and analysing 10,000 programs...\n");
    analysed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
