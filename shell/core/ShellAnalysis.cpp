/*
 * Joins one job's source list, staging, result renaming and tool runner, and acts as the runner's
 * IToolRunHost. The constructor gives all four members the same job. It installs the job's hooks
 * for reading and writing the job-file parts, for a batch that finished while the shell was
 * closed, and for a close during a run; the destructor clears them again. StartRun configures the
 * runner, stores the options with their run type in the staging and hands a request to the runner.
 * prepareRun, postRun and runEnded are the host callbacks for preparing the staging, renaming and
 * cleaning by run type, and recording a cancel. Each window hook is optional and is tested before
 * it is called, so an unattended run can leave them all empty.
 */
#include "ShellAnalysis.h"

#include "Errors.h"
#include "LanguageSelection.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "ShellSettings.h"
#include "StagingRoutines.h"
#include "StreamToIniCore.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

using namespace StreamToIniFormat;

// The members are initialised in their declaration order, so Sources exists before Staging
// receives it, and Staging exists before Renaming receives it.
TShellAnalysis::TShellAnalysis(TShellJob &job, TShellLanguage &language, IReporter *reporter, QObject *parent)
    : QObject(parent),
      Sources(job, reporter),
      Staging(job, Sources, reporter),
      Renaming(job, Staging, reporter),
      Runner(*this),
      m_job(job),
      m_language(language),
      m_reporter(reporter)
{
    // A "WAA" batch names each file's sub-processor by the filters of its language.
    Staging.FilterOfCode = [this](const QString &code) { return m_language.LanguageFileFilter(code, QString()); };
    // These lambdas capture this; the destructor sets them back to null so the job cannot call
    // into a destroyed analysis.
    m_job.WriteSourceParts = [this](TStreamToIniCore &ini) { WriteParts(ini); };
    m_job.ReadSourceParts = [this](const TStreamToIniCore &ini) { ReadParts(ini); };
    // A batch that ended while the shell was closed: its results are renamed as after a run.
    m_job.CountArrivedResults = [this] {
        // A finished batch is treated as an Analysis run; countArrived then passes the job's
        // counters on to the runner.
        Renaming.PostRunProcessing(int(TRunType::Analysis));
        countArrived();
    };
    m_job.CleanUpAfterBatch = [this] {
        Renaming.DeleteTemporaryFiles();
        Renaming.RemoveEmptyResultFolders();
    };
    // Closing during a run stops the tool, which is killed when it ignores the request.
    m_job.WaitForWatcher = [this] { Runner.StopRun(); };
    m_job.DisableCancelRun = [this] { setCancelRunEnabled(false); };
}

TShellAnalysis::~TShellAnalysis()
{
    m_job.WriteSourceParts = nullptr;
    m_job.ReadSourceParts = nullptr;
    m_job.CountArrivedResults = nullptr;
    m_job.CleanUpAfterBatch = nullptr;
    m_job.WaitForWatcher = nullptr;
    m_job.DisableCancelRun = nullptr;
}

// The source filter changes only when the job has a language code; otherwise the old filter stays.
void TShellAnalysis::ApplyConfiguration(const TLanguageConfiguration &config)
{
    Staging.SetConfiguration(config);
    if (!m_job.LanguageCode().isEmpty())
        Sources.SetLanguageFilter(m_language.LanguageFileFilter(m_job.LanguageCode(), m_job.LanguageVersion()));
}

void TShellAnalysis::ConfigureRunner()
{
    const TShellSettings &s = m_job.Settings();
    const QString folder = s.ProgramFolder();
    TRunSettings &r = Runner.Settings;
    r.captureLog = s.CaptureLog();
    r.consoleCapture = s.SystemCaptureConsole();
    r.blindRun = s.BlindRun();
    r.dosBoxActive = s.DOSBoxActive();
    r.dosBoxProgram = s.DOSBoxProgram();
    r.dosBoxConfigFile = s.DOSBoxConfigFile();
    // Both helper programs are expected in the program folder given by the settings.
    r.relayProgram = folder + QStringLiteral("/console_stub");
    r.commandRunner = folder + QStringLiteral("/cmdrun");
    Runner.Kind = m_job.Kind();
}

// ConfigureRunner runs first so every run uses the current settings. The caller's options are
// copied, and only the run type is overwritten.
bool TShellAnalysis::StartRun(TRunType type, const TRunOptions &options, const QString &toolProgram)
{
    ConfigureRunner();
    TRunOptions o = options;
    o.RunType = int(type);
    Staging.SetOptions(o);
    Runner.JobName = m_job.DerivedJobName();
    TToolRunner::TRunRequest request;
    request.type = type;
    request.toolProgram = ProgramFile(FromStoredPath(toolProgram));
    // A command file is requested only for an Analysis run of language "WAA" or of a staging with
    // per-module files.
    request.commandFile = type == TRunType::Analysis
                          && (m_job.LanguageCode() == QLatin1String("WAA") || Staging.PerModuleFiles());
    request.outputDirectory = m_job.OutputDirectory();
    request.systemName = m_job.SystemName();
    // The cancel flag is cleared before the start so an earlier run's cancel cannot make this run
    // look cancelled.
    m_cancelled = false;
    return Runner.RunTool(request);
}

bool TShellAnalysis::RunToEnd(TRunType type, const TRunOptions &options, const QString &toolProgram,
                              const std::function<bool()> &stopRequested)
{
    QEventLoop loop;
    bool ended = false;
    // The lambda sets the local flag and ends the local loop; it holds references to locals, so
    // the connection must be dropped before they go.
    const QMetaObject::Connection finished = connect(&Runner, &TToolRunner::runFinished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer stopCheck;
    stopCheck.setInterval(200);
    connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        // The check fires every 200 ms, and only while the runner is watching. The timer stops
        // before StopRun, so a stop is requested at most once.
        if (stopRequested && stopRequested() && Runner.Watching()) {
            stopCheck.stop();
            Runner.StopRun();
        }
    });
    bool started = false;
    try {
        started = StartRun(type, options, toolProgram);
    } catch (...) {
        // On an exception the connection is dropped before the locals go, and the exception is
        // passed on unchanged.
        disconnect(finished);
        throw;
    }
    // The completion may come before the loop runs: the watcher hands it over through events.
    if (started && !ended) {
        if (stopRequested)
            stopCheck.start();
        loop.exec();
    }
    disconnect(finished);
    // m_cancelled is set by runEnded during the run; a start that failed returns false as well.
    return started && !m_cancelled;
}

void TShellAnalysis::CountSourceLines(const TRunOptions &options)
{
    // The preparation cleans generated names in the output directory: only in a checked one.
    checkOutputDirectory();
    TRunOptions o = options;
    o.RunType = int(TRunType::Analysis);
    Staging.SetOptions(o);
    // The true argument asks the staging to count lines only; the run type is set to Analysis so
    // the preparation follows an analysis run's rules.
    Staging.PrepareJob(true);
    showMapsAndLines();
}

QString TShellAnalysis::FileListCaption(const QString &caption) const
{
    return TShellSourceList::CountCaption(caption, Sources.Count()) + Staging.SourceLinesText();
}

void TShellAnalysis::showMapsAndLines()
{
    if (OnMapsChanged)
        OnMapsChanged();
    if (OnSourceLinesCounted)
        OnSourceLinesCounted();
}

// ---- The job file ---------------------------------------------------------------------------

void TShellAnalysis::WriteParts(TStreamToIniCore &ini) const
{
    using namespace ShellAnalysisNames;
    // The check-list section, with the source files and both name lists, is written before the
    // memo section, with the name map and extension map.
    const QString window = ShellJobNames::Window;
    ini.add(KindSection(skCheckListBox));
    ini.AppendCheckListBox(window, SourceFiles, Sources.Items());
    ini.AppendCheckListBox(window, Components, Sources.ComponentNames().Items());
    ini.AppendCheckListBox(window, Modules, Sources.ModuleNames().Items());
    ini.add(KindSection(skMemo));
    ini.AppendMemo(window, NameMap, Staging.NameMap());
    ini.AppendMemo(window, ExtensionMap, Staging.ExtensionMap());
}

void TShellAnalysis::ReadParts(const TStreamToIniCore &ini)
{
    using namespace ShellAnalysisNames;
    const QString prefix = ShellJobNames::Window + QLatin1Char('.');
    // A missing check-list key leaves that list as it was. A missing memo key yields an empty
    // list, which then replaces the map.
    const auto list = [&](const QString &name, TCheckListModel &model) {
        const int key = ini.IndexOfKey(prefix + name);
        if (key < 0)
            return;
        QList<TCheckListItem> items;
        ini.ReadCheckListItems(key, true, items);
        model.SetItems(items);
    };
    const auto memo = [&](const QString &name) {
        const int key = ini.IndexOfKey(prefix + name);
        return key < 0 ? QStringList() : ini.ReadMemoLines(key);
    };
    list(SourceFiles, Sources);
    // Called after the source list has been read and before the component and module lists are
    // read.
    Sources.ForgetStructure();
    list(Components, Sources.ComponentNames());
    list(Modules, Sources.ModuleNames());
    Staging.SetNameMap(memo(NameMap));
    Staging.SetExtensionMap(memo(ExtensionMap));
    showMapsAndLines();
}

void TShellAnalysis::Reset()
{
    m_lastRunType = 0;
    // Kind 1 jobs keep their source list; the name lists and both maps are always emptied.
    if (m_job.Kind() != 1)
        Sources.Clear();
    Sources.ComponentNames().Clear();
    Sources.ModuleNames().Clear();
    Staging.SetNameMap({});
    Staging.SetExtensionMap({});
    if (OnMapsChanged)
        OnMapsChanged();
}

// ---- The runner's host ---------------------------------------------------------------------------

void TShellAnalysis::setBatchRunning(bool running)
{
    // Only the start of a batch marks the job as modified; its end changes only the running flag.
    m_job.SetBatchRunning(running);
    if (running)
        m_job.SetModifiedDirectly(true);
}

void TShellAnalysis::setCancelRunEnabled(bool enabled)
{
    if (OnCancelEnabled)
        OnCancelEnabled(enabled);
}

void TShellAnalysis::showProgress(const TRunProgress &progress)
{
    if (OnProgress)
        OnProgress(progress);
}

void TShellAnalysis::hideProgress()
{
    if (OnHideProgress)
        OnHideProgress();
}

void TShellAnalysis::consoleLine(const QString &line)
{
    if (OnConsoleLine)
        OnConsoleLine(line);
}

void TShellAnalysis::countArrived()
{
    Runner.NumberOfRenamedModules = m_job.RenamedModules;
    Runner.NumberOfRenamedSourceFiles = m_job.RenamedSourceFiles;
}

// Renaming is optional, but temporary files and empty result folders are handled after every run
// that reaches here. The counters passed to the runner are the ones the renaming has just raised.
void TShellAnalysis::finishResults(bool rename, int runType)
{
    if (rename)
        Renaming.PostRunProcessing(runType);
    Renaming.DeleteTemporaryFiles();
    Renaming.RemoveEmptyResultFolders();
    countArrived();
}

void TShellAnalysis::postRun(TRunType type)
{
    // ExportConversion only applies the converted exports and cleans the work folder to the
    // configuration's depth plus one: nothing is renamed or deleted. TestDesign cleans the same
    // way and finishes without renaming. Every other type renames and then cleans.
    if (type == TRunType::ExportConversion || type == TRunType::TestDesign)
        Staging.RefuseLinksOut();
    switch (type) {
    case TRunType::ExportConversion:
        Staging.ApplyConvertedExports();
        Staging::CleanFolder(m_job.WorkFolder(), m_job.DerivedJobName(), Staging.Configuration().DirDepth + 1, false,
                             QString());
        break;
    case TRunType::TestDesign:
        Staging::CleanFolder(m_job.WorkFolder(), m_job.DerivedJobName(), Staging.Configuration().DirDepth + 1, false,
                             QString());
        finishResults(false, int(type));
        break;
    default:
        finishResults(true, int(type));
        break;
    }
    // Recorded before the log is opened, because ProductLogFile depends on it.
    m_lastRunType = int(type);
    setLogViewersEnabled(true);
    openLog(ProductLogFile());
}

QString TShellAnalysis::ProductLogFile() const
{
    if (m_lastRunType == 0)
        return QString();
    // With output "/o" and system "S", a Search run gives "/o/Search.txt" and any other run gives
    // "/o/Exports/S.log".
    const QString out = WithTrailingChar(m_job.OutputDirectory(), QLatin1Char('/'));
    if (m_lastRunType == int(TRunType::Search))
        return out + QStringLiteral("Search.txt");
    return out + QStringLiteral("Exports/") + m_job.SystemName() + QStringLiteral(".log");
}

QString TShellAnalysis::ConsoleLogFile() const
{
    return WithTrailingChar(m_job.OutputDirectory(), QLatin1Char('/')) + TToolRunner::ConsoleLogName();
}

void TShellAnalysis::openLog(const QString &path)
{
    if (OnOpenLog)
        OnOpenLog(path);
}

void TShellAnalysis::consoleLogSaved(qint64 lines)
{
    // A long log would only slow the viewer down; the file stays for the log command.
    if (lines <= 1000 && ConsolePaneShown && ConsolePaneShown())
        openLog(ConsoleLogFile());
}

void TShellAnalysis::runEnded(const QString &, bool cancelled)
{
    // Stored for RunToEnd and LastRunCancelled before the window hears of the end.
    m_cancelled = cancelled;
    if (OnRunEnded)
        OnRunEnded(cancelled);
}

void TShellAnalysis::checkOutputDirectory()
{
    // The window's edit runs the check itself and offers a folder still missing.
    if (OnCheckOutputDirectory)
        OnCheckOutputDirectory();
    else
        m_job.SetOutputDirectory(Staging.CheckOutputDirectory());
}

QString TShellAnalysis::checkedOutputDirectory()
{
    return m_job.OutputDirectory();
}

void TShellAnalysis::setBatchCaption(const QString &suffix)
{
    if (OnBatchCaption)
        OnBatchCaption(suffix);
}

void TShellAnalysis::showRunPages()
{
    if (OnShowRunPages)
        OnShowRunPages();
}

bool TShellAnalysis::prepareRun(TRunType type)
{
    // A conversion writes converter parameters instead of preparing the job. It reports only a map
    // change, because no lines were counted.
    const bool conversion = type == TRunType::ExportConversion;
    if (conversion) {
        Staging.RefuseLinksOut();
        Staging.WriteConverterParameters();
    }
    else
        Staging.PrepareJob();
    Renaming.ResetCounters();
    // The runner and the job both receive the staging's counts from this preparation; this host
    // always allows the run to go on.
    Runner.NumberOfModules = Staging.NumberOfModules();
    Runner.NumberOfSourceFiles = Staging.NumberOfSourceFiles();
    Runner.StagedFiles = Staging.StagedFiles();
    m_job.Modules = Staging.NumberOfModules();
    m_job.SourceFiles = Staging.NumberOfSourceFiles();
    if (conversion) {
        if (OnMapsChanged)
            OnMapsChanged();
    } else {
        showMapsAndLines();
    }
    return true;
}

void TShellAnalysis::setLogViewersEnabled(bool enabled)
{
    if (OnLogViewersEnabled)
        OnLogViewersEnabled(enabled);
}

bool TShellAnalysis::languageInstalled()
{
    // Without a hook, the language counts as installed when the settings enable the job's active
    // button.
    if (OnLanguageInstalled)
        return OnLanguageInstalled();
    return m_job.Settings().ButtonEnabled(m_job.ActiveButton());
}

void TShellAnalysis::setApplicationTitle(const QString &title)
{
    if (OnApplicationTitle)
        OnApplicationTitle(title);
}
