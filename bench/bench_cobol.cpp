// Speed of the COBOL analyser on a generated system of a million source
// lines (2,000 programs of 500 lines, each copying four of 40 copybooks),
// against a plain read of the same files and GnuCOBOL's preprocessor
// "cobc -E" (copybooks and REPLACING only) where it is installed.

#include "CobolBenchSystem.h"
#include "CobolRun.h"
#include "TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>

namespace {

constexpr int kPrograms = 2000;
constexpr int kCopybooks = 40;

struct SourceSet
{
    QTemporaryDir dir;
    QStringList programs;
    qint64 lines = 0;

    SourceSet()
    {
        const QString copy = dir.path() + QStringLiteral("/copy");
        QDir().mkpath(copy);
        CobolBenchSystem::writeCopybooks(copy, kCopybooks);
        for (int p = 0; p < kPrograms; ++p) {
            const QStringList l = CobolBenchSystem::program(p, 500, kCopybooks);
            const QString path = dir.path() + QStringLiteral("/PGM%1.cbl").arg(p, 5, 10, QLatin1Char('0'));
            TextFile::writeLines(path, l);
            programs << path;
            lines += l.size();
        }
    }
    QString copyDir() const { return dir.path() + QStringLiteral("/copy"); }
};

SourceSet &sources()
{
    static SourceSet set;
    return set;
}

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Processor seconds of a plain read of every program, the best of three:
// what the analysis is held against within the same run.
double plainReadSeconds(const SourceSet &set)
{
    double best = 0;
    for (int k = 0; k < 3; ++k) {
        const double start = threadSeconds();
        qsizetype chars = 0;
        for (const QString &path : set.programs)
            chars += TextFile::readText(path).size();
        benchmark::DoNotOptimize(chars);
        const double spent = threadSeconds() - start;
        best = k == 0 ? spent : qMin(best, spent);
    }
    return best;
}

// Every result text of one source made, as the run writes them: their lines.
qsizetype resultLines(const Cobol::SourceAnalysis &a, const Cobol::Settings &settings, const QString &path)
{
    qsizetype lines = Cobol::metricsLines(a.metrics, settings, path).size() + Cobol::defiLines(a, path).size();
    for (int type = 1; type <= 5; ++type)
        lines += Cobol::specLines(a, type, path, QStringLiteral("2026-01-01")).size();
    for (const Cobol::Program &p : a.parsed.programs)
        lines += Cobol::exportLines(p, QStringLiteral("BENCH"), path).size();
    return lines;
}

// Every source of the set analysed, and with listings also every result
// text made (not written); returns the statements.
qint64 analyseAll(const SourceSet &set, bool listings)
{
    const QString copy = set.copyDir();
    const Cobol::Settings settings;
    // A fresh copybook cache each run, as one analyser run has.
    Cobol::CopyLibrary library([&](const QString &name, const QString &) {
        const QString path = copy + u'/' + name + QStringLiteral(".cpy");
        return QFileInfo::exists(path) ? path : QString();
    });
    qint64 statements = 0;
    for (const QString &path : set.programs) {
        const Cobol::SourceAnalysis a = Cobol::analyseSource(TextFile::readText(path), library, settings, false);
        statements += a.metrics.statements;
        if (listings)
            benchmark::DoNotOptimize(resultLines(a, settings, path));
    }
    return statements;
}

// The analysis (range 0) or the analysis and every result text (range 1),
// by processor time; "x read" is how many times a plain read of the same
// files it takes.
void BM_Analyse(benchmark::State &state)
{
    SourceSet &set = sources();
    const bool listings = state.range(0) != 0;
    qint64 statements = 0;
    double spent = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        statements = analyseAll(set, listings);
        spent += threadSeconds() - start;
        benchmark::DoNotOptimize(statements);
    }
    const double read = plainReadSeconds(set);
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["statements"] = double(statements);
    state.counters["x read"] = read > 0 ? spent / double(state.iterations()) / read : 0;
}
BENCHMARK(BM_Analyse)->ArgName("listings")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Resident memory of this process in bytes (Linux): the current size, or the
// peak since resetPeak().
qint64 residentBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(key))
            return l.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// One program of 100,000 lines read, analysed and every listing made of it:
// the memory one source takes at its peak, against the file's size.
void BM_BigProgramMemory(benchmark::State &state)
{
    SourceSet &set = sources();
    const QString path = set.dir.path() + QStringLiteral("/BIG.cbl");
    if (!QFileInfo::exists(path))
        TextFile::writeLines(path, CobolBenchSystem::program(0, 100000, kCopybooks));
    const double size = double(QFileInfo(path).size());
    const QString copy = set.copyDir();
    Cobol::Settings settings;
    double peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        if (!resetPeak()) {
            state.SkipWithError("the peak resident size cannot be reset");
            break;
        }
        const qint64 before = residentBytes("VmRSS:");
        {
            Cobol::CopyLibrary library([&](const QString &name, const QString &) {
                const QString p = copy + u'/' + name + QStringLiteral(".cpy");
                return QFileInfo::exists(p) ? p : QString();
            });
            const Cobol::SourceAnalysis a = Cobol::analyseSource(TextFile::readText(path), library, settings, false);
            benchmark::DoNotOptimize(resultLines(a, settings, path));
        }
        peak = double(residentBytes("VmHWM:") - before);
    }
    state.counters["peak MB"] = peak / 1e6;
    state.counters["peak/size"] = peak / size;
    // At most 1: within ten times the file's size.
    state.counters["of 10x"] = peak / size / 10;
    state.counters["lines/s"] = benchmark::Counter(100000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BigProgramMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainRead(benchmark::State &state)
{
    SourceSet &set = sources();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (const QString &path : set.programs)
            chars += TextFile::readText(path).size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// An output directory as the shell leaves it for the analyser: "last.xml",
// the first programs of the set and the copybooks staged under "workinp".
// Returns the lines of the programs staged.
qint64 stageRun(const SourceSet &set, const QString &out, qsizetype programs)
{
    QStringList entries;
    int n = 0;
    const auto stageFile = [&](const QString &path, const QString &folder) {
        const QString num = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
        const QString staged = QStringLiteral("COMP0001\\%1\\SRC%2.%3").arg(folder, num, QFileInfo(path).suffix().toUpper());
        const QString target = out + QStringLiteral("/workinp/") + QString(staged).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
        entries << QStringLiteral("<Orig_File_%1>SYS\\%2\\%3</Orig_File_%1>").arg(num, folder, QFileInfo(path).fileName())
                << QStringLiteral("<File_%1>%2</File_%1>").arg(num, staged);
    };
    for (const QFileInfo &c : QDir(set.copyDir()).entryInfoList(QDir::Files))
        stageFile(c.filePath(), QStringLiteral("MOD0001"));
    programs = std::min(programs, set.programs.size());
    for (int p = 0; p < programs; ++p)
        stageFile(set.programs[p], QStringLiteral("MOD%1").arg(2 + p / 100, 4, 10, QLatin1Char('0')));
    TextFile::writeLines(out + QStringLiteral("/last.xml"),
                         QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<QUENBAR_MIRETH>", " <Names",
                                     "  ProductName = \"Bench\"", "  SystemName  = \"BENCH\"", " />", " <Directories>",
                                     "  <Input_Dir>workinp</Input_Dir>", " </Directories>", " <Files>"}
                             + entries + QStringList{" </Files>", "</QUENBAR_MIRETH>"});
    return set.lines * programs / set.programs.size();
}

// The whole program as the shell runs it: "last.xml", staged sources and
// copybooks, every result file written.
void BM_Run(benchmark::State &state)
{
    SourceSet &set = sources();
    QTemporaryDir out;
    stageRun(set, out.path(), set.programs.size());
    for (auto _ : state) {
        const int rc = Cobol::runAnalyser({out.path() + QStringLiteral("/last.xml")});
        if (rc != Cobol::ExitOk)
            state.SkipWithError("the run failed");
    }
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same run of 312 programs (156,000 lines) with its output directory on
// disk (the temporary folder, or QUENBAR_BENCH_DISK_DIR) and on the memory
// file system /dev/shm, alternately, the best of three each: what the run
// waits for the disk. disk/memory should stay at most 1.5.
void BM_RunDiskAgainstMemory(benchmark::State &state)
{
    const QString memoryBase = QStringLiteral("/dev/shm");
    if (!QFileInfo(memoryBase).isDir()) {
        state.SkipWithError("no memory file system at /dev/shm");
        return;
    }
    const QString diskBase = qEnvironmentVariable("QUENBAR_BENCH_DISK_DIR", QDir::tempPath());
    SourceSet &set = sources();
    QTemporaryDir disk(diskBase + QStringLiteral("/bench-cobol-XXXXXX"));
    QTemporaryDir memory(memoryBase + QStringLiteral("/bench-cobol-XXXXXX"));
    const qint64 lines = stageRun(set, disk.path(), 312);
    stageRun(set, memory.path(), 312);
    const auto run = [&state](const QString &out) {
        QElapsedTimer clock;
        clock.start();
        if (Cobol::runAnalyser({out + QStringLiteral("/last.xml")}) != Cobol::ExitOk)
            state.SkipWithError("the run failed");
        return double(clock.nsecsElapsed()) / 1e9;
    };
    double onDisk = 1e9, inMemory = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            onDisk = std::min(onDisk, run(disk.path()));
            inMemory = std::min(inMemory, run(memory.path()));
        }
    }
    state.counters["lines"] = double(lines);
    state.counters["disk s"] = onDisk;
    state.counters["memory s"] = inMemory;
    state.counters["disk/memory"] = onDisk / inMemory;
}
BENCHMARK(BM_RunDiskAgainstMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One cobc process per program, as a preprocessing step would be run; the
// first 200 programs only, the rate scales to the whole set.
void BM_CobcPreprocess(benchmark::State &state)
{
    const QString cobc = QStandardPaths::findExecutable(QStringLiteral("cobc"));
    if (cobc.isEmpty()) {
        state.SkipWithError("cobc is not installed");
        return;
    }
    SourceSet &set = sources();
    const QStringList subset = set.programs.mid(0, 200);
    const double lines = double(set.lines) * subset.size() / set.programs.size();
    for (auto _ : state) {
        for (const QString &path : subset) {
            QProcess p;
            p.start(cobc, {QStringLiteral("-E"), QStringLiteral("-I"), set.copyDir(), path, QStringLiteral("-o"),
                           path + QStringLiteral(".i")});
            p.waitForFinished(-1);
        }
    }
    state.counters["lines/s"] = benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time: the work is done in child processes, not on this thread.
BENCHMARK(BM_CobcPreprocess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Growth with the size of one construct: the time per unit must stay flat
// (the complexity fit reports O(N)). Free-format text, no copybooks.
QString freeProgram(const QStringList &data, const QStringList &beforeProcedure, const QStringList &procedure)
{
    QStringList l{QStringLiteral(">>SOURCE FORMAT FREE"), QStringLiteral("IDENTIFICATION DIVISION."), QStringLiteral("PROGRAM-ID. GROWTH."),
                  QStringLiteral("DATA DIVISION."), QStringLiteral("WORKING-STORAGE SECTION.")};
    l << data << beforeProcedure << QStringLiteral("PROCEDURE DIVISION.") << QStringLiteral("MAIN-PARA.") << procedure
      << QStringLiteral("    GOBACK.");
    return TextFile::joinLines(l);
}

void analyseText(benchmark::State &state, const QString &text, int expectedStatements)
{
    const Cobol::Settings settings;
    Cobol::CopyLibrary library([](const QString &, const QString &) { return QString(); });
    for (auto _ : state) {
        const Cobol::SourceAnalysis a = Cobol::analyseSource(text, library, settings, false);
        if (a.metrics.statements != expectedStatements) {
            state.SkipWithError("unexpected statement count");
            break;
        }
        benchmark::DoNotOptimize(a.metrics.dataItems);
    }
    state.SetComplexityN(state.range(0));
}

// A REPLACE of N pairs over 2.5 N lines of statements using the replaced words.
void BM_ReplacePairs(benchmark::State &state)
{
    const int pairs = int(state.range(0));
    QStringList data, replace{QStringLiteral("REPLACE")}, procedure;
    data << QStringLiteral("01  WS-AREA.");
    for (int k = 0; k < pairs; ++k)
        replace << QStringLiteral("    ==:W%1:== BY ==WS-F%2==").arg(k).arg(k % 100);
    replace.back() += u'.';
    for (int k = 0; k < 100; ++k)
        data << QStringLiteral("    05  WS-F%1 PIC 9(4).").arg(k);
    const int statements = pairs * 5 / 2;
    for (int k = 0; k < statements; ++k)
        procedure << QStringLiteral("    MOVE :W%1: TO :W%2:").arg((k * 7) % pairs).arg((k * 13) % pairs);
    analyseText(state, freeProgram(data, replace, procedure), statements + 1);
}
BENCHMARK(BM_ReplacePairs)->RangeMultiplier(2)->Range(2500, 20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// N elementary items under one 01.
void BM_DataItems(benchmark::State &state)
{
    const int items = int(state.range(0));
    QStringList data{QStringLiteral("01  WS-BIG.")};
    for (int k = 0; k < items; ++k)
        data << QStringLiteral("    05  WS-I%1 PIC X(4).").arg(k);
    analyseText(state, freeProgram(data, {}, {QStringLiteral("    MOVE SPACES TO WS-BIG")}), 2);
}
BENCHMARK(BM_DataItems)->RangeMultiplier(2)->Range(12500, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// N paragraphs performed from the main one, each storing into and reading
// 200 numeric items and performing another paragraph: the data flow the
// uninitialised-item rule follows.
void BM_DataFlow(benchmark::State &state)
{
    const int paragraphs = int(state.range(0));
    QStringList data, procedure;
    for (int k = 0; k < 200; ++k)
        data << QStringLiteral("01  WS-N%1 PIC S9(7) COMP-3.").arg(k);
    for (int k = 0; k < paragraphs; ++k)
        procedure << QStringLiteral("    PERFORM P%1").arg(k);
    procedure << QStringLiteral("    GOBACK.");
    for (int k = 0; k < paragraphs; ++k)
        procedure << QStringLiteral("P%1.").arg(k) << QStringLiteral("    ADD WS-N%1 TO WS-N%2").arg(k % 200).arg((k * 7 + 1) % 200)
                  << QStringLiteral("    IF WS-N%1 > 0 PERFORM P%2 END-IF.").arg((k * 13) % 200).arg((k * 31 + 5) % paragraphs);
    analyseText(state, freeProgram(data, {}, procedure), 4 * paragraphs + 2);
}
BENCHMARK(BM_DataFlow)->RangeMultiplier(2)->Range(1000, 8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
