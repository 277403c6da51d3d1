/*
 * Drives a tool run for the shell through the IToolRunHost interface. RunTool does the whole
 * sequence: output directory lock, preparation, progress reset, the installation question and
 * StartProcess, which builds a ToolProcess request (through the relay, with pipes, when the
 * console is captured), starts it and hands it to a watcher thread. The watcher then calls
 * processEnded to learn of the end or kill after a cancel, progressTick for counters and console
 * lines, and completion, which drains the console, reports crashes, runs postRun, saves the log
 * and releases the lock. StopRun writes the semaphore file and arms a kill deadline; m_destroying
 * makes late callbacks touch nothing.
 */
#include "ToolRunner.h"

#include "Errors.h"
#include "FolderGuard.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "TarvellToolWatcherThread.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cerrno>

// ---- Console lines ------------------------------------------------------------------------

QStringList TConsoleLineSplitter::Feed(QStringView chunk)
{
    // Example: chunks "a\r" then "\nb\nc" give ["a"], then ["b"] with "c" pending; the LF opening
    // the second chunk is skipped because the first ended in CR.
    QStringList lines;
    qsizetype start = 0;
    if (m_afterCR && !chunk.isEmpty() && chunk.front() == u'\n')
        start = 1; // the LF of a CR LF that the last chunk ended in
    // Only the chunk right after a trailing CR may skip a leading LF.
    m_afterCR = false;
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const QChar c = chunk[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // A line joins the text left from earlier chunks; "a\n\nb" gives "a" and an empty line,
        // with "b" pending.
        lines << m_pending + chunk.sliced(start, i - start).toString();
        m_pending.clear();
        if (c == u'\r') {
            // A CR followed by LF in this chunk is one end, the LF skipped; a CR that ends the
            // chunk leaves the decision to the next Feed.
            if (i + 1 < chunk.size()) {
                if (chunk[i + 1] == u'\n')
                    ++i;
            } else {
                m_afterCR = true;
            }
        }
        start = i + 1;
    }
    m_pending += chunk.sliced(start).toString();
    return lines;
}

// With nothing pending the result is an empty list, not an empty line; the CR memory is dropped so
// a next stream starts clean.
QStringList TConsoleLineSplitter::Flush()
{
    m_afterCR = false;
    if (m_pending.isEmpty())
        return {};
    QStringList last{m_pending};
    m_pending.clear();
    return last;
}

// ---- Commands and captions ----------------------------------------------------------------

TToolRunner::TCommand TToolRunner::CommandFor(TRunType type, bool commandFile, const QString &toolProgram,
                                              bool captureLog, const QString &commandRunner)
{
    TCommand command;
    // Only an analysis with a command file goes through commandRunner; every other case runs
    // toolProgram on "last.xml". With captureLog the result is e.g. {"last.xml", ">",
    // "Console.log"}.
    if (type == TRunType::Analysis && commandFile) {
        command.program = commandRunner;
        command.arguments = {QStringLiteral("lastbatch.cmd")};
    } else {
        command.program = toolProgram;
        command.arguments = {QStringLiteral("last.xml")};
    }
    if (captureLog)
        command.arguments << QStringLiteral(">") << ConsoleLogName();
    return command;
}

QString TToolRunner::ProcessingCaption(const QString &jobName, int renamedModules, int modules, int renamedSources,
                                       int sources)
{
    return QStringLiteral("Started processing project %1 - Modules %2 of %3 - Sources %4 of %5")
        .arg(jobName)
        .arg(renamedModules)
        .arg(modules)
        .arg(renamedSources)
        .arg(sources);
}

QString TToolRunner::EntityCaption(const QString &jobName, int position, int maximum)
{
    // The short form ends in a blank where the long one adds " - entity".
    return QStringLiteral("Started processing project %1 - Entity %2 of %3 ").arg(jobName).arg(position).arg(maximum);
}

QString TToolRunner::EntityCaption(const QString &jobName, int position, int maximum, const QString &entity)
{
    return QStringLiteral("Started processing project %1 - Entity %2 of %3 - %4")
        .arg(jobName)
        .arg(position)
        .arg(maximum)
        .arg(entity);
}

QString TToolRunner::StartFailureMessage(int systemError)
{
    return QStringLiteral("Failed to start batch processing task ") + ToolProcess::SystemErrorText(systemError);
}

// ---- The run ------------------------------------------------------------------------------

TToolRunner::TToolRunner(IToolRunHost &host, QObject *parent) : QObject(parent), m_host(host)
{
}

// The flag is set first so any callback still made returns at once; then the tool's group is
// killed and waited for up to KillGraceMs, and only then is the watcher stopped and waited for.
TToolRunner::~TToolRunner()
{
    // The host may be half gone (a window that is host and parent): the
    // watcher's last hand-overs find the flag and touch nothing.
    m_destroying = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        ToolProcess::KillTree(*m_process, KillGraceMs);
    if (m_watcher) {
        m_watcher->Terminate();
        TTarvellToolWatcherThread::WaitFor(m_watcher);
    }
}

QString TToolRunner::outputFile(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

void TToolRunner::ResetProgress()
{
    m_progress = TRunProgress();
    NumberOfRenamedModules = 0;
    NumberOfRenamedSourceFiles = 0;
    // Under capture the modules bar counts staged files and advances per marker line; otherwise it
    // follows the host's renamed modules. The sources bar's maximum is ten times the source files,
    // e.g. 40 files give 400, and progressTick wraps it as a moving indicator.
    if (Settings.consoleCapture) {
        m_progress.modulesMaximum = StagedFiles;
        m_progress.sourcesMaximum = 10 * NumberOfSourceFiles;
        m_progress.caption = EntityCaption(JobName, 0, StagedFiles);
    } else {
        m_progress.modulesMaximum = NumberOfModules;
        m_progress.sourcesMaximum = 10 * NumberOfSourceFiles;
        m_progress.caption = ProcessingCaption(JobName, 0, NumberOfModules, 0, NumberOfSourceFiles);
    }
}

bool TToolRunner::RunTool(const TRunRequest &request)
{
    IReporter *reporter = m_host.reporter();
    m_host.checkOutputDirectory();
    const QString checked = m_host.checkedOutputDirectory();
    // The host's check may move the run to another folder; its answer wins.
    const QString folder = checked.isEmpty() ? request.outputDirectory : checked;
    // A second run in the same output directory would stage over this one's
    // inputs and rename its results away: the directory is this run's.
    std::unique_ptr<TOutputDirectoryLock> lock;
    // Only an existing folder is locked; a lock that cannot be taken ends the run before any
    // window step.
    if (QFileInfo(folder).isDir()) {
        try {
            lock = std::make_unique<TOutputDirectoryLock>(folder);
        } catch (const EQuenbarError &e) {
            reporter->ErrorAndAbort(e.message());
            return false;
        }
    }
    m_host.setBatchCaption(QStringLiteral(" Last batch started at: ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    m_host.showRunPages();
    if (!m_host.prepareRun(request.type))
        return false;
    m_host.setLogViewersEnabled(false);
    ResetProgress();
    m_host.showProgress(m_progress);
    // The product log of an earlier run goes, so the one found afterwards is this run's.
    QFile::remove(QDir(folder).filePath(QStringLiteral("Exports/") + request.systemName + QStringLiteral(".log")));
    // Any answer but Yes, the default, stops the run.
    if (!m_host.languageInstalled()
        && reporter->Ask(TMsgDlgType::Confirmation,
                         QStringLiteral("At least one of the required components for this \r\nlanguage was not found at "
                                        "startup. This may lead to processing \r\nerrors. You had better to revise your "
                                        "installation.\r\nShould I proceed ? "),
                         mbYesNo, mbYes)
               != mbYes) {
        m_host.hideProgress();
        reporter->ErrorAndAbort(QStringLiteral("Incorrect installation, processing stopped"));
        return false;
    }
    const TCommand command =
        CommandFor(request.type, request.commandFile, request.toolProgram, Settings.captureLog, Settings.commandRunner);
    bool started = false;
    // When a run is already watched, the new lock stays local and is released on return, leaving
    // that run's lock in place.
    if (!Watching())
        m_outputLock = std::move(lock);   // before the start: the completion lets it go
    try {
        started = StartProcess(command.program, command.arguments, folder, request.type);
    } catch (const EToolStartError &e) {
        reporter->AddError(e.message(), true);
    }
    if (!started) {
        m_host.hideProgress();
        // A prohibited run has said why; there is no system error to add.
        if (m_lastStartError != 0)
            reporter->AddError(StartFailureMessage(m_lastStartError), true);
        // The lock is dropped only when no watcher took the run over.
        if (!Watching())
            m_outputLock.reset();
    }
    return started;
}

bool TToolRunner::Running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool TToolRunner::Watching() const
{
    // The watcher frees itself, and the QPointer then reads null.
    return !m_watcher.isNull();
}

void TToolRunner::setCancelEnabled(bool enabled)
{
    // completion reads this flag to tell a cancelled run.
    m_cancelEnabled = enabled;
    m_host.setCancelRunEnabled(enabled);
}

bool TToolRunner::StartProcess(const QString &program, const QStringList &arguments, const QString &folder, TRunType type)
{
    IReporter *reporter = m_host.reporter();
    if (Watching())
        throw EQuenbarError(QStringLiteral("Only viewing,Save,Cancel & Exit are allowed when processing"));
    m_lastStartError = 0;
    // A prohibited run leaves m_lastStartError at 0, so RunTool adds no system error.
    if (Prohibited) {
        reporter->AddError(QStringLiteral("Batch run prohibited : ") + program + QLatin1Char(' ')
                                + arguments.join(QLatin1Char(' ')),
                            true);
        return false;
    }
    m_folder = folder;
    m_type = type;
    // An old semaphore would make the new tool stop at once, and an old console log could pass for
    // this run's.
    QFile::remove(outputFile(SemaphoreName()));
    QFile::remove(outputFile(ConsoleLogName()));

    ToolProcess::TRequest request;
    request.folder = folder;
    request.blindRun = Settings.blindRun;
    request.dosBoxActive = Settings.dosBoxActive;
    request.dosBoxProgram = Settings.dosBoxProgram;
    request.dosBoxConfigFile = Settings.dosBoxConfigFile;
    m_capturing = Settings.consoleCapture;
    if (m_capturing) {
        // The relay starts the real program and passes its console on; the
        // pane is saved as the console log at the end.
        request.program = Settings.relayProgram;
        // The relay gets the real program first, then its arguments without "> name" pairs, since
        // the pane is saved as the log: "tool" with {"last.xml", ">", "Console.log"} gives
        // {"tool", "last.xml"}.
        request.arguments << program;
        // Kept for completion's check of the relay's exit code 127.
        m_relayedProgram = ProgramFile(ToolProcess::Unquoted(program));
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == QLatin1String(">") && i + 1 < arguments.size())
                ++i;
            else
                request.arguments << arguments[i];
        }
        request.pipes = true;
    } else {
        request.program = program;
        request.arguments = arguments;
    }
    const QString root = QDir(folder).absolutePath();
    // root is captured by value, so the check outlives this call; a cleaned path must start with
    // root plus "/". Example: root "/runs/a": "Console.log" passes, "../b/x" becomes "/runs/b/x"
    // and raises with EACCES, and "/runs/ab" fails as well.
    request.checkInside = [root](const QString &path) {
        const QString absolute = QDir::cleanPath(QDir(root).absoluteFilePath(path));
        if (!absolute.startsWith(WithTrailingChar(root, QLatin1Char('/'))))
            throw EToolStartError(QStringLiteral("%1 lies outside the output directory %2").arg(absolute, root), EACCES);
    };
    ToolProcess::TStarted started;
    try {
        started = ToolProcess::Start(request, &m_lastCommandLine);
    } catch (const EToolStartError &e) {
        // The code is kept for RunTool's report before the error goes on.
        m_lastStartError = e.systemError();
        throw;
    }
    m_process = std::move(started.process);
    // Fresh per run, so no text or half character of an earlier run leaks in.
    m_splitter = TConsoleLineSplitter();
    m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::System);
    m_consoleLog.reset();
    m_consoleLineCount = 0;
    if (m_capturing) {
        try {
            // Lines are counted so the completion commits the log only when something came.
            m_consoleLog = std::make_unique<TextFile::TWriter>(outputFile(ConsoleLogName()), QByteArray(),
                                                                  TDurability::Regenerable);
        } catch (const EQuenbarError &e) {
            m_host.reporter()->AddError(e.message(), true);   // the run goes on without its log
        }
    }
    m_stopRequested = false;
    // A deadline that never expires keeps processEnded from killing until StopRun arms it.
    m_killDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_elapsed.start();
    m_host.setBatchRunning(true);

    auto *watcher = new TTarvellToolWatcherThread(); // frees itself when it ends
    watcher->ProcessEnded = [this] { return processEnded(); };
    watcher->OnProgress = [this] { progressTick(); };
    watcher->OnCompleted = [this] { completion(); };
    watcher->TickAfterWait = true;
    m_watcher = watcher;
    // The QPointer check skips the call once the watcher is gone.
    connect(m_process.get(), &QProcess::finished, this, [this] {
        if (m_watcher)
            m_watcher->Wake();
    });
    // Enabled before the start, so completion sees a cancel only when StopRun cleared it.
    setCancelEnabled(true);
    watcher->Start();
    return true;
}

bool TToolRunner::processEnded()
{
    // The flag keeps a half-destroyed host untouched.
    if (m_destroying || !m_process || m_process->state() == QProcess::NotRunning)
        return true;
    // A tool that does not stop on the cancel request is ended after the grace.
    if (m_stopRequested && m_killDeadline.hasExpired()) {
        m_host.reporter()->AddError(QStringLiteral("The tool did not stop on request and was terminated: ")
                                        + m_lastCommandLine.trimmed(),
                                    true);
        // Reached only once KillGraceMs has passed since StopRun, 5000 ms by default.
        ToolProcess::KillTree(*m_process, KillGraceMs);
        return true;
    }
    return false;
}

void TToolRunner::progressTick()
{
    if (m_destroying)
        return;
    try {
        m_host.countArrived();
        if (m_capturing) {
            pumpConsole();
        } else {
            // countArrived has just refreshed the renamed counters; the sources bar steps by 2 per
            // tick.
            m_progress.modulesPosition = NumberOfRenamedModules;
            m_progress.sourcesPosition += 2;
            m_progress.caption = ProcessingCaption(JobName, NumberOfRenamedModules, NumberOfModules,
                                                   NumberOfRenamedSourceFiles, NumberOfSourceFiles);
        }
        // With maximum 400, position 400 goes back to 0; a maximum of 0 keeps it at 0.
        if (m_progress.sourcesPosition >= m_progress.sourcesMaximum)
            m_progress.sourcesPosition = 0;
        m_host.showProgress(m_progress);
    } catch (const EAbort &) {
        // A silent stop ends this tick only.
    } catch (const EQuenbarError &e) {
        m_host.reporter()->AddError(e.message(), true);
    }
}

void TToolRunner::pumpConsole()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (bytes.isEmpty()) {
        // Tools that wait for Enter get one.
        if (m_process->state() == QProcess::Running)
            m_process->write("\r\n");
        return;
    }
    // Kinds 5 and 6 look for "Orig Text File =", kinds 0, 1, 3 and 4 for "Orig Source File =";
    // other kinds mark no line, so their lines move only the sources bar.
    const QString marker = Kind == 5 || Kind == 6 ? QStringLiteral("Orig Text File =") : QStringLiteral("Orig Source File =");
    const bool marks = Kind == 0 || Kind == 1 || Kind == 3 || Kind == 4 || Kind == 5 || Kind == 6;
    for (const QString &line : m_splitter.Feed(QString(m_decoder->decode(bytes)))) {
        keepConsoleLine(line);
        ++m_progress.sourcesPosition;
        const qsizetype at = marks ? line.indexOf(marker) : -1;
        if (at < 0)
            continue;
        ++m_progress.modulesPosition;
        // "  Orig Source File = PAYROLL.CBL" gives "PAYROLL.CBL", and the caption counts that
        // entity.
        const QString entity = line.mid(at + marker.size()).trimmed();
        m_progress.caption = EntityCaption(JobName, m_progress.modulesPosition, m_progress.modulesMaximum, entity);
        // The title counts one ahead of the caption: after the first marker, caption "Entity 1 of
        // 40", title "2 of 40".
        m_progress.applicationTitle =
            QStringLiteral("%1 of %2 - %3").arg(m_progress.modulesPosition + 1).arg(m_progress.modulesMaximum).arg(JobName);
    }
}

void TToolRunner::keepConsoleLine(const QString &line)
{
    if (m_consoleLog) {
        try {
            // After a failed write the writer is reset, so the error is reported once and later
            // lines only reach the pane.
            m_consoleLog->writeLine(line);
            ++m_consoleLineCount;
        } catch (const EQuenbarError &e) {
            // A full disk loses the log, not the run.
            m_consoleLog.reset();
            m_host.reporter()->AddError(e.message(), true);
        }
    }
    m_host.consoleLine(line);
}

void TToolRunner::completion()
{
    if (m_destroying)
        return;
    IReporter *reporter = m_host.reporter();
    // Output that arrived after the last tick is read and split, the partial line flushed, then
    // the input closed.
    if (m_capturing && m_process) {
        QStringList rest = m_splitter.Feed(QString(m_decoder->decode(m_process->readAllStandardOutput())));
        rest << m_splitter.Flush();
        for (const QString &line : std::as_const(rest)) {
            keepConsoleLine(line);
        }
        m_process->closeWriteChannel();
    }
    m_host.setBatchRunning(false);
    // Exit codes are the tool's own business, but a tool that crashed has not
    // done its work. The relay dies of the signal its program died of, and
    // ends with 127 only when it could not start the program.
    if (m_process && m_process->state() == QProcess::NotRunning && !m_stopRequested) {
        if (m_process->exitStatus() == QProcess::CrashExit) {
            reporter->AddError(QStringLiteral("The tool ended abnormally: ") + m_lastCommandLine.trimmed(), true);
        } else if (m_capturing && m_process->exitCode() == 127) {
            // The relay's "could not start" only when the program's file says so;
            // a tool may end with 127 itself.
            const int code = ToolProcess::StartErrorCode(m_relayedProgram, m_folder, QProcess::FailedToStart);
            if (code == ENOENT || code == EACCES) {
                m_lastStartError = code;
                reporter->AddError(StartFailureMessage(m_lastStartError), true);
            }
        }
    }
    // postRun errors are reported and EAbort ignored, so the remaining steps still run.
    try {
        m_host.postRun(m_type);
    } catch (const EAbort &) {
    } catch (const EQuenbarError &e) {
        reporter->AddError(e.message(), true);
    }
    m_host.hideProgress();
    // A log with no lines is not committed.
    if (m_consoleLog && m_consoleLineCount > 0) {
        try {
            m_consoleLog->commit();
            m_host.consoleLogSaved(m_consoleLineCount);
        } catch (const EAbort &) {
        } catch (const EQuenbarError &e) {
            reporter->AddError(e.message(), true);
        }
    }
    m_consoleLog.reset();
    // Released after postRun, so the host's renaming still runs holding the directory.
    m_outputLock.reset();
    // StopRun cleared the flag, so a stop counts as a cancel even when the tool ended by itself
    // meanwhile.
    const bool cancelled = !m_cancelEnabled;
    if (cancelled)
        reporter->ShowError(QStringLiteral("Process cancelled, analysis incomplete!"), true);
    else
        reporter->ShowWarning(QStringLiteral("Analysis completed, processing finished"));
    setCancelEnabled(false);
    const QString runtime = ToolProcess::ElapsedText(m_elapsed.elapsed());
    m_host.setBatchCaption(QStringLiteral(" Last batch runtime: ") + runtime);
    m_host.setApplicationTitle(QStringLiteral("Completed - ") + JobName);
    m_host.runEnded(runtime, cancelled);
    emit runFinished(cancelled);
}

void TToolRunner::StopRun()
{
    if (!Watching())
        return;
    {
        // Opening for writing creates the file, or empties an existing one. A failure is reported,
        // but the stop goes on, so the kill deadline still ends a tool that never sees it.
        QFile semaphore(outputFile(SemaphoreName()));
        if (!semaphore.open(QIODevice::WriteOnly))
            m_host.reporter()->AddError(QStringLiteral("Cannot create ") + semaphore.fileName(), true);
    }
    setCancelEnabled(false);
    m_stopRequested = true;
    m_killDeadline = QDeadlineTimer(KillGraceMs);
    // StopRun returns only after the watcher has been waited for.
    WaitForWatcher();
}

void TToolRunner::WaitForWatcher()
{
    if (m_watcher)
        TTarvellToolWatcherThread::WaitFor(m_watcher);
}

void TToolRunner::CancelRun()
{
    if (!Watching())
        return;
    IReporter *reporter = m_host.reporter();
    // The default is No; only Yes cancels.
    if (reporter->Ask(TMsgDlgType::Warning, QStringLiteral("Do you really want to cancel processing?"), mbYesNo, mbNo)
        != mbYes)
        return;
    StopRun();
    reporter->ShowError(QStringLiteral("Background process cancelled!"), false);
}
