/*
 * Runs the analysis shell without a window on behalf of a host. THostedShell switches the settings
 * key to the shell's own, builds settings, job, language and analysis in the order each needs the
 * ones before it, and wires their hooks. Open then loads the settings and the job, and Analyse
 * settles the output directory and runs the analyser to its end. Each step runs through RunCommand
 * with the one reporter, and RunHostedAnalysis chains the two, counting any reported error as a
 * failure.
 */
#include "HostedAnalysis.h"

#include "Commands.h"
#include "LanguageSelection.h"
#include "Reporting.h"
#include "ShellAnalysis.h"
#include "ShellJob.h"
#include "ShellSettings.h"
#include "SharedRoutinesCommon.h"

#include <QFileInfo>

THostedShell::THostedShell(Ostrin::TShellHost &host, int hostTag, const QString &programPath, IReporter *reporter)
    : m_host(host),
      m_row(Ostrin::SelectApplicationKind(programPath, hostTag)),
      m_programFolder(QFileInfo(programPath).absolutePath()),
      m_reporter(reporter),
      m_hostSettingsKey([program = SettingsProgram(), section = SettingsSection()] {
          SetSettingsProgram(program);
          SetSettingsSection(section);
      })
{
    // The shell's last folders are its own, not the host's.
    SetSettingsProgram(m_row.AppName + QStringLiteral(" Shell"));
    SetSettingsSection(QStringLiteral("Parameters"));
    // Each part takes the ones made before it, so this order is fixed. The job and the language
    // then point at each other through SetLanguage.
    m_settings = std::make_unique<TShellSettings>(reporter, programPath, m_row);
    m_job = std::make_unique<TShellJob>(*m_settings, reporter);
    m_language = std::make_unique<TShellLanguage>(*m_settings, *m_job, reporter);
    m_analysis = std::make_unique<TShellAnalysis>(*m_job, *m_language, reporter);
    m_analysis->Staging.ForcedFolderIsWarning = true;
    m_job->SetLanguage(m_language.get());
    m_job->SetHost(&m_host);
    // Configuration changes from the language are passed on to the analysis, and the
    // name-by-directory setting is passed on to the job.
    m_language->OnConfiguration = [this](const TLanguageConfiguration &c) { m_analysis->ApplyConfiguration(c); };
    m_language->LanguagePageVisible = [] { return true; };
    m_settings->OnNameByDirectory = [this](bool on) { m_job->SetNameByDirectory(on); };
}

THostedShell::~THostedShell()
{
    // The job's hooks point into the analysis; the host is the caller's.
    m_analysis.reset();
    m_job->SetHost(nullptr);
}

bool THostedShell::Open()
{
    return RunCommand(m_reporter, [this] {
        // The console relay counts as available only when a console_stub file lies in the hosting
        // program's folder.
        m_settings->SetConsoleRelayAvailable(QFileInfo(m_programFolder + QStringLiteral("/console_stub")).isFile());
        m_settings->LoadSettingsText();
        // The settings are applied once before the tool root, language buttons and host hand-over
        // are set, and once after.
        m_settings->ApplySettings(false);
        m_settings->SetToolRoot(Ostrin::ToolRoot(m_row, m_programFolder, Ostrin::TShellCommandLine()));
        QList<TLanguageButton> buttons;
        for (const auto &[name, page] : Ostrin::AllLanguageButtons())
            buttons << TLanguageButton{name, page, true};
        m_settings->SetLanguageButtons(buttons);
        m_job->ApplyHost();
        m_settings->ApplySettings(true);
        m_job->SetModifiedDirectly(false);

        const QString initial =
            Ostrin::InitialJobPath(m_row.KindNumber, m_row.JobExtension, m_host, Ostrin::TShellCommandLine());
        // A job named by the host is loaded and marked as saved before. Otherwise selecting the
        // active language button leads to the job.
        if (!initial.isEmpty()) {
            m_job->LoadJob(initial);
            m_job->SetNeverSaved(false);
            m_job->CheckBatchOnOpen();
        } else {
            m_language->SelectLanguage(m_settings->ActiveButton());
        }
    });
}

bool THostedShell::Analyse()
{
    // A job saved before its first run moves into the language's folder now.
    if (!RunCommand(m_reporter, [this] { m_job->SetOutputDirectory(m_analysis->Staging.CheckOutputDirectory()); }))
        return false;
    // Counted only after the output directory is settled, so errors from that step are not part of
    // ErrorsDuringRun. Example: 1 error before and 3 after give 2.
    const int errorsBefore = m_reporter->ErrorsReported();
    bool ran = false;
    const bool done = RunCommand(m_reporter, [this, &ran] {
        TShellSourceList &sources = m_analysis->Sources;
        if (sources.Count() == 0)
            m_reporter->ErrorAndAbort(QStringLiteral("No analysis job with source files for %1 %2 in %3: open the "
                                                     "analysis shell from the workbench, add the sources and save the job")
                                          .arg(m_host.ProductName, m_host.SystemName, m_host.ProjectDirectory));
        sources.AnalyseStructure(true);
        const TPickers &pickers = m_language->Pickers();
        if (!pickers.Analyser.Valid)
            m_reporter->ErrorAndAbort(QStringLiteral("The analyser %1 of %2 cannot be found")
                                          .arg(pickers.Analyser.Path, m_language->DisplayName()));
        TRunOptions options;
        options.AnalyserProgram = pickers.Analyser.Path;
        options.FunctionTableFile = pickers.Functab.Path;
        ran = m_analysis->RunToEnd(TRunType::Analysis, options, pickers.Analyser.Path, StopRequested);
        // The job is marked modified and saved after the run whatever ran holds, so the host can
        // read the results back.
        m_job->SetModifiedDirectly(true);
        m_job->SaveJob(false);
    });
    m_errorsDuringRun = m_reporter->ErrorsReported() - errorsBefore;
    return done && ran;
}

bool RunHostedAnalysis(Ostrin::TShellHost &host, int hostTag, const QString &programPath, IReporter *reporter,
                       const std::function<bool()> &stopRequested)
{
    const int errorsBefore = reporter->ErrorsReported();
    THostedShell shell(host, hostTag, programPath, reporter);
    shell.StopRequested = stopRequested;
    // Any error reported while the shell is made or opened fails the run, even when Open itself
    // returns true.
    if (!shell.Open() || reporter->ErrorsReported() != errorsBefore)
        return false;
    // Analyse must succeed, and no error may be reported during the run.
    return shell.Analyse() && shell.ErrorsDuringRun() == 0;
}
