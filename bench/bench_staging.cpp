// Staging 10,000 small sources into "workinp" and renaming as many results
// back into the source tree, against a plain recursive copy of the same
// tree (std::filesystem::copy). The ratio of the two is what the staging
// costs beyond the copy itself: the name map, line-end handling, line
// counting and the renaming.

#include "InputStaging.h"
#include "Reporting.h"
#include "ResultRenaming.h"
#include "ShellJob.h"
#include "ShellKinds.h"
#include "ShellSettings.h"
#include "SourceStructure.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

// A job holds at most 9,998 files: the 10,000 are two jobs of 5,000.
constexpr int kJobs = 2;
// Two jobs times 5 components times 10 modules times the files per module: 100 per module gives
// 10,000 files, 5,000 per job.
constexpr int kComponents = 5;
constexpr int kModules = 10;
// Files per module: 100 gives the 10,000; 50 shows how the time grows.

const QByteArray kSource = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. P.\n       PROCEDURE DIVISION.\n           STOP RUN.\n";

// A temporary tree src/SYS<j>/C<c>/M<m>/prog<i>.cbl, each file holding kSource. The paths are kept
// per job, so each job lists only its own system's sources. QTemporaryDir removes the whole tree
// when the TTree is destroyed.
struct TTree
{
    QTemporaryDir dir;
    QList<QStringList> files;   // per job

    int filesPerModule;

    explicit TTree(int perModule) : filesPerModule(perModule)
    {
        for (int j = 0; j < kJobs; ++j) {
            files.append(QStringList());
            for (int c = 0; c < kComponents; ++c)
                for (int m = 0; m < kModules; ++m) {
                    const QString folder = dir.filePath(QStringLiteral("src/SYS%1/C%2/M%3").arg(j).arg(c).arg(m));
                    QDir().mkpath(folder);
                    for (int i = 0; i < filesPerModule; ++i) {
                        const QString path = folder + QStringLiteral("/prog%1.cbl").arg(i);
                        QFile f(path);
                        // A failed write is not checked, and the path is listed anyway.
                        if (f.open(QIODevice::WriteOnly))
                            f.write(kSource);
                        files.last() << path;
                    }
                }
        }
    }
    int count() const { return kJobs * kComponents * kModules * filesPerModule; }
};

// One tree per files-per-module value, cached in a static map. Benchmarks with the same argument
// share it. It is built before the timed loop of its first user and lives until the program ends.
TTree &tree(int filesPerModule)
{
    static std::map<int, std::unique_ptr<TTree>> trees;
    std::unique_ptr<TTree> &t = trees[filesPerModule];
    if (!t)
        t = std::make_unique<TTree>(filesPerModule);
    return *t;
}

// One job over one system's sources with its own output directory.
struct TJobRun
{
    TConsoleReporter reporter;
    std::unique_ptr<TShellSettings> settings;
    std::unique_ptr<TShellJob> job;
    std::unique_ptr<TShellSourceList> sources;
    std::unique_ptr<TShellStaging> staging;
    std::unique_ptr<TResultRenaming> renaming;
    QString metrics;

    // Writes the settings file first and loads it. It then makes the job, the source list, the
    // staging and the renaming, each constructed from the ones before it. The members are declared
    // in that same order, so they are destroyed in reverse.
    TJobRun(const QString &base, const QStringList &files)
    {
        QDir().mkpath(base + QStringLiteral("/bin"));
        TextFile::writeLines(base + QStringLiteral("/bin/Mireth.INI"),
                             {QStringLiteral("Runcontrol.DeleteAfter=Y"), QStringLiteral("Runcontrol.SystemBigDirectoryLimit=20000")});
        settings = std::make_unique<TShellSettings>(&reporter, base + QStringLiteral("/bin/Mireth"),
                                                    Ostrin::SelectApplicationKind(QStringLiteral("Mireth"), 0));
        settings->LoadSettingsText();
        settings->ApplySettings(false);
        job = std::make_unique<TShellJob>(*settings, &reporter);
        job->SetMaxDirDepth(2);
        job->SetLanguageCode(QStringLiteral("COB"));
        job->SetLanguageVersion(QStringLiteral("C85"));
        job->SetProductName(QStringLiteral("PROD"));
        job->SetSystemName(QStringLiteral("SYS"));
        job->SetVersion(QStringLiteral("1.0"));
        // The metrics folder is made here so that the untimed loop in StagingAndRenaming has a
        // place to write the analyser's results.
        metrics = base + QStringLiteral("/out/Metrics");
        QDir().mkpath(metrics);
        job->SetOutputDirectory(base + QStringLiteral("/out"));
        sources = std::make_unique<TShellSourceList>(*job, &reporter);
        sources->SetLanguageFilter(QStringLiteral("COBOL|*.cbl"));
        sources->AddFiles(files);
        staging = std::make_unique<TShellStaging>(*job, *sources, &reporter);
        renaming = std::make_unique<TResultRenaming>(*job, *staging, &reporter);
    }
};

// Each iteration runs both jobs. Only PrepareJob, RenameResults and DeleteTemporaryFiles are
// timed; writing the result files and clearing the metrics folder run with the timer paused.
void StagingAndRenaming(benchmark::State &state)
{
    TTree &t = tree(int(state.range(0)));
    std::vector<std::unique_ptr<TJobRun>> runs;
    for (int j = 0; j < kJobs; ++j)
        runs.push_back(std::make_unique<TJobRun>(t.dir.filePath(QStringLiteral("job%1").arg(j)), t.files[j]));
    qint64 renamed = 0;
    for (auto _ : state) {
        for (auto &run : runs) {
            run->staging->PrepareJob();
            state.PauseTiming();
            // The analyser's results under the staged names.
            for (int n = 1; n <= run->sources->Count(); ++n) {
                // One result per staged source, with the number zero-padded to four digits: n = 12
                // gives SRC0012.met.
                QFile f(run->metrics + QStringLiteral("/SRC%1.met").arg(n, 4, 10, QLatin1Char('0')));
                if (f.open(QIODevice::WriteOnly))
                    f.write("m");
            }
            state.ResumeTiming();
            // The assignment is overwritten by each job, so the renamed_per_job counter shows the
            // count of the last job run.
            renamed = run->renaming->RenameResults(QStringLiteral("Metrics"));
            run->renaming->DeleteTemporaryFiles();
            state.PauseTiming();
            // Emptying the folder again makes every iteration start from the same state.
            QDir(run->metrics).removeRecursively();
            QDir().mkpath(run->metrics);
            state.ResumeTiming();
        }
    }
    state.counters["files"] = double(t.count());
    state.counters["renamed_per_job"] = double(renamed);
}

// The baseline copies src to copy. The target is removed outside the timing. Without that, the
// next copy would meet existing files, and with no overwrite option std::filesystem::copy would
// throw.
void PlainRecursiveCopy(benchmark::State &state)
{
    TTree &t = tree(int(state.range(0)));
    // encodeName gives the path in the local 8-bit file-name encoding that std::filesystem expects
    // here.
    const std::filesystem::path from = QFile::encodeName(t.dir.filePath(QStringLiteral("src"))).toStdString();
    const std::filesystem::path to = QFile::encodeName(t.dir.filePath(QStringLiteral("copy"))).toStdString();
    for (auto _ : state) {
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
        state.PauseTiming();
        std::filesystem::remove_all(to);
        state.ResumeTiming();
    }
    state.counters["files"] = double(t.count());
}

// Renaming the results of one analyser run back into the source tree, for
// 500, 1,000 and 2,000 programs: per program a metrics file, a deficiency
// report, five specification listings and an export, per module a metrics
// file, as the COBOL analyser leaves them. The time per program should not
// grow with the count (the complexity fit reports O(N)).
void RenamingResults(benchmark::State &state)
{
    const int programs = int(state.range(0));
    // The files per module are programs / 50: 500 gives 10, 1,000 gives 20 and 2,000 gives 40. Job
    // 0's tree then holds exactly as many sources as programs.
    TTree &t = tree(programs / (kComponents * kModules));
    TJobRun run(t.dir.filePath(QStringLiteral("rename%1").arg(programs)), t.files[0]);
    // The staging runs once, before the loop and untimed, because only the renaming is measured
    // here.
    run.staging->PrepareJob();
    const QString out = run.job->OutputDirectory();
    const auto write = [](const QString &path) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("r");
    };
    static const char *const specs[] = {".inf", ".prc", ".dec", ".dat", ".use"};
    qint64 files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration removes the folders named by RenamedFolderNames and refills the four
        // result folders, all untimed. That is 8 files per program plus 50 module files: 500
        // programs give 4,050 files.
        for (const QString &folder : TResultRenaming::RenamedFolderNames())
            QDir(out + u'/' + folder).removeRecursively();
        for (const char *folder : {"Metrics", "Defis", "Specs", "Exports"})
            QDir().mkpath(out + u'/' + QLatin1String(folder));
        files = 0;
        for (int n = 1; n <= run.sources->Count(); ++n) {
            const QString src = QStringLiteral("SRC%1").arg(n, 4, 10, QLatin1Char('0'));
            write(out + QStringLiteral("/Metrics/") + src + QStringLiteral(".met"));
            write(out + QStringLiteral("/Defis/") + src + QStringLiteral(".def"));
            for (const char *ext : specs)
                write(out + QStringLiteral("/Specs/") + src + QLatin1String(ext));
            write(out + QStringLiteral("/Exports/") + src + QStringLiteral(".csv"));
            files += 8;
        }
        for (int m = 1; m <= kComponents * kModules; ++m, ++files)
            write(out + QStringLiteral("/Metrics/MOD%1.met").arg(m, 4, 10, QLatin1Char('0')));
        // ResetCounters is called so that RenamedModules, read after the loop, counts one
        // iteration only.
        run.renaming->ResetCounters();
        state.ResumeTiming();
        run.renaming->PostRunProcessing(1);
    }
    // The program count becomes N for the O(N) fit over the three arguments.
    state.SetComplexityN(programs);
    state.counters["files"] = double(files);
    state.counters["renamed modules"] = double(run.job->RenamedModules);
}

} // namespace

// Iterations(3) fixes the count, because each iteration rewrites thousands of files.
BENCHMARK(RenamingResults)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->Complexity(benchmark::oN);
BENCHMARK(StagingAndRenaming)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainRecursiveCopy)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
