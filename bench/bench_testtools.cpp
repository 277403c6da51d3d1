// The test tools TSC and CTA over 10 million generated trace lines (two
// files, 20 programs of 50 probes, 40 test cases) against "wc -l" of the
// same files. The lines-per-second counter is the figure to watch.
#include "TestTools.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// There are 20 programs of 50 probes, so probe numbers run from 1 to 1,000, spread over 40 test
// cases.
constexpr int kPrograms = 20, kProbes = 50, kCases = 40;
constexpr qint64 kLines = 10'000'000;

// Writes methods.csv, a case file that is read back through readCaseFile, and two trace files of
// 5,000,000 lines each. It all goes into one temporary folder, which QTemporaryDir deletes on
// destruction.
struct Fixture
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/bench_testtools-XXXXXX")};
    TestTools::LogInput in;

    Fixture()
    {
        QFile methods(dir.filePath(QStringLiteral("methods.csv")));
        methods.open(QIODevice::WriteOnly);
        methods.write("Probe,Program,Method,Kind,Line\n");
        for (int p = 0; p < kPrograms; ++p)
            for (int i = 0; i < kProbes; ++i) {
                // Probes are numbered per program from 1: program 2, index 3 gives 2·50+3+1 = 104.
                const int probe = p * kProbes + i + 1;
                methods.write(QStringLiteral("%1,PROG%2,PARA-%3,%4,%5\n")
                                  .arg(probe).arg(p).arg(i).arg(i % 3 ? QStringLiteral("Label") : QStringLiteral("Branch"))
                                  .arg(100 + i * 7).toUtf8());
            }
        in.methodsPath = methods.fileName();
        QFile cases(dir.filePath(QStringLiteral("cases.csv")));
        cases.open(QIODevice::WriteOnly);
        for (int c = 0; c < kCases; ++c)
            cases.write(QStringLiteral("TC-%1,passed\n").arg(c, 3, 10, QLatin1Char('0')).toUtf8());
        cases.close();
        in.caseFiles.push_back(TestTools::readCaseFile(cases.fileName()));
        quint32 seed = 12345;
        for (int f = 0; f < 2; ++f) {
            QFile trace(dir.filePath(QStringLiteral("trace%1.csv").arg(f)));
            trace.open(QIODevice::WriteOnly);
            QByteArray block;
            for (qint64 n = 0; n < kLines / 2; ++n) {
                // A linear congruential step from a fixed seed, so every run writes the same
                // traces.
                seed = seed * 1664525u + 1013904223u;
                const int program = int((seed >> 8) % kPrograms);
                // The index is taken modulo 45, so it only reaches 0 to 44.
                const int i = int((seed >> 16) % (kProbes - 5));   // the last five probes never run
                // Each case covers kLines/kCases = 250,000 consecutive lines, counted across both
                // files. The second file's first line has global index 5,000,000, which gives case
                // 20.
                const int c = int((f * kLines / 2 + n) / (kLines / kCases));
                block += "PROG" + QByteArray::number(program) + ',' + QByteArray::number(program * kProbes + i + 1)
                         + (i % 3 ? ",Label," : ",Branch,") + QByteArray::number(100 + i * 7) + ",TC-"
                         + QByteArray::number(c).rightJustified(3, '0') + '\n';
                // Lines are gathered and written in blocks of just over 1 MiB rather than one
                // write per line. The remainder is written after the loop.
                if (block.size() > (1 << 20)) {
                    trace.write(block);
                    block.clear();
                }
            }
            trace.write(block);
            in.tracePaths << trace.fileName();
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Sums the lines each run reports, so the rate counter divides the total by the real time. A run
// that reads any number other than 10,000,000 lines marks the benchmark as failed.
void runTool(benchmark::State &state, TestTools::Tool tool)
{
    Fixture &f = fixture();
    qint64 lines = 0;
    for (auto _ : state) {
        const TestTools::RunResult r = TestTools::runFiles(tool, f.in, f.dir.filePath(QStringLiteral("out.log")));
        lines += r.lines;
        if (r.lines != kLines)
            state.SkipWithError("not every line was read");
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

void BM_TSC(benchmark::State &state) { runTool(state, TestTools::Tool::Coverage); }
void BM_CTA(benchmark::State &state) { runTool(state, TestTools::Tool::CaseCode); }

void BM_WcLines(benchmark::State &state)
{
    Fixture &f = fixture();
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess wc;
        // The output of wc is never read. The line total is credited as kLines for each run, so
        // the baseline measures only the time wc takes.
        wc.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + f.in.tracePaths);
        wc.waitForFinished(-1);
        lines += kLines;
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

} // namespace

// UseRealTime is needed because wc's work happens in a child process that this process's CPU time
// would not show. MinTime 2.0 gives each benchmark at least two seconds.
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TSC)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CTA)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
