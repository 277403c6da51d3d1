// quenbar-shell run SOURCE_DIR OUTPUT_DIR --kind NAME --language CODE [--version V]:
// the run "Start Analysis" makes in the shell of a kind, without a window:
// the kind's settings file beside the program, the language whose code is
// CODE, the sources below SOURCE_DIR, the language's analyser to its end,
// and the kind's post-run processing (for Pelmar the archive import).

#include "ShellCommands.h"

#include "Commands.h"
#include "HostedAnalysis.h"
#include "LanguageConfiguration.h"
#include "Reporting.h"
#include "ShellAnalysis.h"
#include "ShellJob.h"
#include "ShellKinds.h"
#include "ShellSettings.h"
#include "SharedRoutinesCommon.h"
#include "StatisticsArchive.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>

namespace {

// The language button whose entry in the settings file names code.
QString languageButton(const TShellSettings &settings, const QString &code)
{
    // Takes the first button whose settings entry, split at commas and trimmed, has CODE as its
    // second field, compared by SameText. An entry with fewer than two fields yields an empty
    // field and so does not match.
    for (const auto &[name, page] : Ostrin::AllLanguageButtons()) {
        const QString entry = settings.ValueOf(name);
        if (!entry.isEmpty() && SameText(SplitCommaText(entry, TCommaBlanks::Trim).value(1), code))
            return name;
    }
    return QString();
}

// Prints every file below folder, at any depth and sorted, as a path relative to base; the
// mid(base.size() + 1) cut needs folder to lie inside base.
void listFiles(const QString &folder, const QString &base)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next().mid(base.size() + 1);
    files.sort();
    for (const QString &f : std::as_const(files))
        std::printf("%s\n", qPrintable(f));
}

} // namespace

const char *ShellCommands::RunKindUsage()
{
    return "  run SOURCE_DIR OUTPUT_DIR --kind NAME --language CODE [--version V] [--product NAME] [--system NAME]\n"
           "                        the run \"Start Analysis\" makes in the shell of the kind NAME (Mireth,\n"
           "                        Pelmar, ...) with the language CODE of its settings file, the kind's\n"
           "                        post-run processing included: Pelmar files its scan into the archive\n";
}

// Parses the options, then resolves the kind and its language button. It then opens a hosted shell
// on the output directory, prepares and saves the job, runs the analysis and prints what it left,
// in that order.
int ShellCommands::RunKind(const QStringList &args)
{
    QString kindName, code, version = QStringLiteral("1.0"), product = QStringLiteral("SHELL"),
                            system = QStringLiteral("DEMO");
    QStringList positional;
    // Scanning starts at 1 because the first argument is the command name run.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        QString *target = nullptr;
        if (a == QLatin1String("--kind"))
            target = &kindName;
        else if (a == QLatin1String("--language"))
            target = &code;
        else if (a == QLatin1String("--version"))
            target = &version;
        else if (a == QLatin1String("--product"))
            target = &product;
        else if (a == QLatin1String("--system"))
            target = &system;
        else if (a.startsWith(QLatin1String("--")))
            return Usage(qPrintable(QStringLiteral("unknown option ") + a));
        else
            positional << a;
        // An option always consumes the next argument as its value, even one that starts with --.
        if (target) {
            if (i + 1 >= args.size())
                return Usage(qPrintable(a + QStringLiteral(" needs a value")));
            *target = args[++i];
        }
    }
    // Exactly two positionals are accepted: SOURCE_DIR, then OUTPUT_DIR.
    if (positional.size() != 2)
        return Usage("expected: run SOURCE_DIR OUTPUT_DIR --kind NAME --language CODE");
    if (kindName.isEmpty() || code.isEmpty())
        return Usage("--kind and --language are both needed");
    const QString sourceDir = QFileInfo(positional[0]).absoluteFilePath();
    const QString outputDir = QDir::cleanPath(QFileInfo(positional[1]).absoluteFilePath());
    if (!QFileInfo(sourceDir).isDir())
        return Usage("SOURCE_DIR is not a folder");
    // The kind's program is this program's folder + the kind's name, its settings file beside it.
    const QString programPath = QCoreApplication::applicationDirPath() + u'/' + kindName;
    const Ostrin::TAnalTypeConstants row = Ostrin::SelectApplicationKind(programPath, 0);
    // A KindNumber of 0 is taken as an unknown kind.
    if (row.KindNumber == 0)
        return Usage(qPrintable(QStringLiteral("unknown kind ") + kindName));

    Unasked::SetAutoRun(true);
    TConsoleReporter reporter(true);
    QString button;
    // The settings are read once in a probe, only to find the button for CODE and to create the
    // output directory. A failure inside makes RunCommand return false, and the command fails.
    if (!RunCommand(&reporter, [&] {
            TShellSettings probe(&reporter, programPath, row);
            probe.LoadSettingsText();
            button = languageButton(probe, code);
            if (button.isEmpty())
                reporter.ErrorAndAbort(QStringLiteral("The settings of %1 name no language %2").arg(row.AppName, code));
            if (!QDir().mkpath(outputDir))
                reporter.ErrorAndAbort(QStringLiteral("Cannot create directory ") + outputDir);
        }))
        return ExitFailed;

    Ostrin::TShellHost host;
    host.OutputDirectory = outputDir;
    host.ProjectDirectory = outputDir;
    host.ProductName = product;
    host.SystemName = system;
    host.Version = version;
    host.ActiveLanguage = button;
    // The shell opens with the host fields set above, and ActiveLanguage selects the button that
    // the probe found.
    THostedShell shell(host, 0, programPath, &reporter);
    if (!shell.Open())
        return ExitFailed;
    const TStatisticMode mode = StatisticModeFor(row.KindNumber, code);
    bool filed = false;
    // The hook records whether the archive import reported success, so that the outcome can be
    // checked after Analyse.
    shell.Analysis().Renaming.ImportStatistics = [&] {
        filed = TStatisticsArchive(mode, ArchiveNamesOf(shell.Job()), &reporter).Import();
    };
    // A new job for the language starts empty: the run's names are set again.
    if (!RunCommand(&reporter, [&] {
            TShellJob &job = shell.Job();
            job.SetProductName(product);
            job.SetSystemName(system);
            job.SetVersion(version);
            job.SetOutputDirectory(outputDir);
            shell.Analysis().Sources.AddDirectoryTree(sourceDir, true);
            // The job is kept in the output directory, where the run saves it again.
            const QString jobFile = outputDir + u'/' + product + system + row.JobExtension;
            job.SetProjectFolder(jobFile);
            job.SetJobName(product + system);
            job.WriteJobFile(job.JobFilePath());
        }))
        return ExitFailed;
    std::printf("%s %s: %d sources from %s\n", qPrintable(row.AppName), qPrintable(code),
                int(shell.Analysis().Sources.Count()), qPrintable(sourceDir));
    // The result of Analyse is kept for the exit status; the listing below runs even when the
    // analysis failed.
    const bool ran = shell.Analyse();
    // The shell puts the results in the language's folder below the one named.
    std::printf("Output directory %s\n", qPrintable(shell.Job().OutputDirectory()));
    // When the kind has a statistics mode, the archive folder is listed and an import that did not
    // succeed is an error. Otherwise the renamed result folders are listed.
    if (mode != TStatisticMode::None) {
        // This archive has no reporter; it is only asked for its folder name.
        const TStatisticsArchive archive(mode, ArchiveNamesOf(shell.Job()), nullptr);
        if (filed)
            std::printf("Filed into %s\n", qPrintable(archive.ArchiveFolder()));
        else
            reporter.AddError(QStringLiteral("Nothing was filed into ") + archive.ArchiveFolder(), true);
        listFiles(archive.ArchiveFolder(), shell.Job().OutputDirectory());
    } else {
        for (const QString &folder : TResultRenaming::RenamedFolderNames())
            listFiles(shell.Job().OutputDirectory() + u'/' + folder, shell.Job().OutputDirectory());
    }
    // Success needs a completed analysis, no errors counted by the shell and no errors reported
    // through the console reporter.
    return ran && shell.ErrorsDuringRun() == 0 && reporter.ErrorsReported() == 0 ? ExitDone : ExitFailed;
}
