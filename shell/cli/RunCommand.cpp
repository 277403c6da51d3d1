// quenbar-shell run SOURCE_DIR OUTPUT_DIR [ANALYSER] [options]: one analysis run of the shell without a window: the source tree is added
// to a job, its modular structure derived, the ticked sources staged into
// OUTPUT_DIR/workinp under generated names with "last.xml" (and, by
// directory, the per-module files and "lastbatch.cmd") written; then the
// analyser runs in OUTPUT_DIR with "last.xml" (by directory: lastbatch.cmd
// through cmdrun). Without an analyser a simulated one writes a result per
// staged source and module. Finally the results are renamed back into
// folders that mirror the source tree, the staging is cleaned up and the
// result files are listed.

#include "ShellCommands.h"

#include "Commands.h"
#include "FolderGuard.h"
#include "InputStaging.h"
#include "Reporting.h"
#include "ResultRenaming.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "ShellKinds.h"
#include "ShellSettings.h"
#include "SourceStructure.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Printed by RunUsage; the filter default given here matches the one that Run sets.
const char *kRunUsage =
    "  run SOURCE_DIR OUTPUT_DIR [ANALYSER] [options]\n"
    "                        one analysis run of the sources below SOURCE_DIR\n"
    "    --filter PATTERNS   source files taken, e.g. \"*.cbl;*.cob\" (default: *.cbl;*.cob;*.cpy)\n"
    "    --depth N           0 sources, 1 modules, 2 components and modules (default), 99 by folder\n"
    "    --irrelevant NAMES  folder names left out of the structure, comma-separated\n"
    "    --by-directory      one analyser call per module (last####.xml, lastbatch.cmd)\n"
    "    --product NAME      product name (default SHELL), --system NAME (default DEMO)\n"
    "    --keep              keep the staged inputs and parameter files\n"
    "    Without ANALYSER a simulated analyser writes Metrics/SRC####.met per source,\n"
    "    Metrics/MOD####.met per module, Exports/SRC#### (a copy) per source and the\n"
    "    product log Exports/SYSTEM.log. An analyser that fails or leaves no product log\n"
    "    fails the run.\n";

// Stands in for an analyser. It first writes the product log that the run checks for, then goes
// through the staging's name map, whose lines are NAME=value. Entries whose name starts with XCPY
// are staged sources: each gets Metrics/<base>.met with its line count, plus a copy in Exports.
// Entries whose name starts with MOD get Metrics/<name>.met naming the module, and all other
// entries are ignored.
void simulateRun(const TShellStaging &staging, const QString &system)
{
    const QString out = staging.OutputDirectory();
    TextFile::writeLines(out + QStringLiteral("/Exports/") + system + QStringLiteral(".log"),
                         {QStringLiteral("Simulated analysis of %1 sources").arg(staging.StagedFiles())});
    for (const QString &line : staging.NameMap()) {
        const QString name = ListName(line);
        const QString value = TextAfter(line, QStringLiteral("="));
        if (name.startsWith(QLatin1String("XCPY"))) {
            const QFileInfo staged(value);
            const QString source = staged.completeBaseName();   // SRC####
            // For example, a staged file of 120 lines gives Lines=120.
            const qsizetype lines = TextFile::readLines(value).size();
            TextFile::writeLines(out + QStringLiteral("/Metrics/") + source + QStringLiteral(".met"),
                                 {QStringLiteral("Lines=%1").arg(lines)});
            QFile::copy(value, out + QStringLiteral("/Exports/") + staged.fileName());
        } else if (name.startsWith(QLatin1String("MOD"))) {
            TextFile::writeLines(out + QStringLiteral("/Metrics/") + name + QStringLiteral(".met"),
                                 {QStringLiteral("Module=") + value});
        }
    }
}

// Runs the analyser to its end; a start failure ends the run, a crash or a
// status other than 0 is reported and the results that came are still taken in.
void runAnalyser(IReporter &reporter, const QString &analyser, const QString &out, bool byDirectory)
{
    QProcess process;
    // The analyser runs in the output directory and gets its parameter file by a relative name.
    process.setWorkingDirectory(out);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Standard input is the null device, so an analyser that reads input gets end of file instead
    // of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    if (byDirectory)
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/cmdrun"), {QStringLiteral("lastbatch.cmd")});
    else
        process.start(ProgramFile(analyser), {QStringLiteral("last.xml")});
    // Both waits have no timeout. In the by-directory case the message still names ANALYSER,
    // although cmdrun is the program that was started.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        reporter.ErrorAndAbort(QStringLiteral("Cannot start ") + analyser);
    if (process.exitStatus() != QProcess::NormalExit)
        reporter.AddError(QStringLiteral("The analyser %1 crashed").arg(analyser), true);
    else if (process.exitCode() != 0)
        reporter.AddError(QStringLiteral("The analyser %1 ended with status %2").arg(analyser).arg(process.exitCode()), true);
}

} // namespace

const char *ShellCommands::RunUsage()
{
    return kRunUsage;
}

// Any --kind, wherever it stands, hands the whole call to RunKind.
int ShellCommands::Run(const QStringList &arguments)
{
    if (arguments.contains(QStringLiteral("--kind")))
        return RunKind(arguments);
    const QStringList &args = arguments;
    const QCoreApplication &app = *QCoreApplication::instance();
    QString filter = QStringLiteral("Sources|*.cbl;*.cob;*.cpy");
    QString product = QStringLiteral("SHELL"), system = QStringLiteral("DEMO");
    QStringList irrelevant;
    int depth = 2;
    bool byDirectory = false, keep = false;
    QStringList positional;
    // Unlike RunKind, scanning starts at 0, so the command name itself becomes the first
    // positional.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // value consumes the next argument; an option given as the last argument gets an empty
        // value.
        const auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--filter"))
            filter = QStringLiteral("Sources|") + value();
        else if (a == QLatin1String("--depth"))
            depth = value().toInt();
        else if (a == QLatin1String("--irrelevant"))
            irrelevant = value().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--product"))
            product = value();
        else if (a == QLatin1String("--system"))
            system = value();
        else if (a == QLatin1String("--by-directory"))
            byDirectory = true;
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a.startsWith(QLatin1String("--")))
            return Usage("unknown option");
        else
            positional << a;
    }
    // Three or four positionals are accepted: run, SOURCE_DIR, OUTPUT_DIR and an optional
    // ANALYSER.
    if (positional.size() < 3 || positional.size() > 4 || positional[0] != QLatin1String("run"))
        return Usage("expected: run SOURCE_DIR OUTPUT_DIR [ANALYSER]");
    const QString sourceDir = QFileInfo(positional[1]).absoluteFilePath();
    const QString outputDir = QFileInfo(positional[2]).absoluteFilePath();
    const QString analyser = positional.size() > 3 ? QFileInfo(positional[3]).absoluteFilePath() : QString();
    if (!QFileInfo(sourceDir).isDir())
        return Usage("SOURCE_DIR is not a folder");

    TConsoleReporter reporter(true);
    const Ostrin::TAnalTypeConstants row = Ostrin::SelectApplicationKind(QStringLiteral("Mireth"), 0);
    // The run's own settings file, beside a program path of the shell's kind.
    QTemporaryDir settingsDir;
    const QString settingsProgram = settingsDir.filePath(QStringLiteral("Mireth"));
    TextFile::writeLines(settingsProgram + QStringLiteral(".INI"),
                         {QStringLiteral("Runcontrol.DeleteAfter=%1").arg(keep ? QStringLiteral("N") : QStringLiteral("Y")),
                          QStringLiteral("Runcontrol.SystemDeleteAfterControl=Y"),
                          QStringLiteral("Runcontrol.SystemBigDirectoryLimit=10000")});
    // settings, job, sources, staging and renaming are built in this order, each on the ones
    // before it.
    TShellSettings settings(&reporter, settingsProgram, row);
    settings.SetToolRoot(app.applicationDirPath());
    TShellJob job(settings, &reporter);
    TShellSourceList sources(job, &reporter);
    TShellStaging staging(job, sources, &reporter);
    TResultRenaming renaming(job, staging, &reporter);
    int renamed = 0;

    // Everything that can abort runs inside RunCommand; its result and the reporter's error count
    // decide the exit status.
    const bool ok = RunCommand(&reporter, [&] {
        settings.LoadSettingsText();
        settings.ApplySettings(false);
        job.SetMaxDirDepth(depth);
        job.SetLanguageCode(QStringLiteral("COB"));
        job.SetLanguageVersion(QStringLiteral("COB"));
        job.SetProductName(product);
        job.SetSystemName(system);
        job.SetVersion(QStringLiteral("1.0"));
        job.SetNameByDirectory(byDirectory);
        if (!QDir().mkpath(outputDir))
            reporter.ErrorAndAbort(QStringLiteral("Cannot create directory ") + outputDir);
        // The whole run, staging to cleanup, has the output directory to itself.
        const TOutputDirectoryLock lock(outputDir);
        job.SetOutputDirectory(outputDir);
        sources.SetLanguageFilter(filter);
        // Each irrelevant name is added to both the component list and the module list, so it is
        // left out at either level.
        for (const QString &name : std::as_const(irrelevant)) {
            sources.ComponentNames().AppendItem({name, true, true});
            sources.ModuleNames().AppendItem({name, true, true});
        }
        TLanguageConfiguration config;
        config.DirDepth = depth;
        staging.SetConfiguration(config);
        TRunOptions options;
        // Without ANALYSER the program path defaults to analyser beside this program, although the
        // simulated run is used in that case.
        options.AnalyserProgram = analyser.isEmpty() ? app.applicationDirPath() + QStringLiteral("/analyser") : analyser;
        staging.SetOptions(options);

        // Sources are added before PrepareJob stages them; the staging then supplies the counts
        // printed next.
        sources.AddDirectoryTree(sourceDir, true);
        staging.PrepareJob();
        std::printf("Staged %d of %d files in %d modules, %lld source lines; root %s\n", staging.StagedFiles(),
                    int(sources.Count()), staging.NumberOfModules(), static_cast<long long>(staging.SourceLinesInJob()),
                    qPrintable(sources.CommonRoot()));
        // The counters are reset before the run, so the renamed counts printed at the end belong
        // to this run.
        renaming.ResetCounters();
        const QString productLog = outputDir + QStringLiteral("/Exports/") + system + QStringLiteral(".log");
        QFile::remove(productLog);   // only this run's log counts
        // The simulated run writes into the output directory directly, whereas a real analyser is
        // awaited to its end.
        if (analyser.isEmpty())
            simulateRun(staging, system);
        else
            runAnalyser(reporter, analyser, outputDir, byDirectory);
        // Every analyser writes its product log: a run without one did not do its work.
        if (!QFileInfo(productLog).isFile())
            reporter.AddError(QStringLiteral("The analyser left no product log ") + productLog, true);
        // Renaming, deletion of temporary files and removal of empty result folders run in this
        // order after the analyser, whatever its exit status.
        renaming.PostRunProcessing(1);
        renaming.DeleteTemporaryFiles();
        renaming.RemoveEmptyResultFolders();
        // Each renamed folder is listed as sorted paths relative to the output directory.
        for (const QString &folder : TResultRenaming::RenamedFolderNames()) {
            QDirIterator it(outputDir + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << it.next().mid(outputDir.size() + 1);
            files.sort();
            for (const QString &f : std::as_const(files))
                std::printf("%s\n", qPrintable(f));
            renamed += int(files.size());
        }
        std::printf("Renamed %d module results and %d source results\n", job.RenamedModules, job.RenamedSourceFiles);
    });
    // A run succeeds only when RunCommand completed and no error was reported, so a missing
    // product log or a failing analyser fails it.
    return ok && reporter.ErrorsReported() == 0 ? ExitDone : ExitFailed;
}
