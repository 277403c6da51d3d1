/*
 * Runs external converter programs as a background batch on behalf of an IConverterRunHost.
 * ActRunTool freezes the output, work and staging folders, takes an output-directory lock and
 * imports checked WSDL sources. PrepareConverterRun then copies the checked inputs into the
 * staging folder under CMP-numbered names and writes one XML parameter file per converter kind
 * that has files. StartConverter launches the first converter through ToolProcess and hands it to
 * a TTarvellToolWatcherThread, which calls back processEnded, progressTick and converterEnded.
 * When the first converter ends, a second kind may be started; otherwise finishRun moves .wsd
 * results into WSDLDir as .wsdl files, imports them, cleans up, releases the folders and lock, and
 * emits runEnded. Nearly every path that is written or deleted is checked first to lie inside the
 * output directory.
 */
#include "ConverterRun.h"
#include "StagingRoutines.h"

#include "Commands.h"
#include "FolderGuard.h"
#include "SourceList.h"
#include "Reporting.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"
#include "TarvellToolWatcherThread.h"
#include "ToolProcess.h"
#include "TextFile.h"
#include "WorkbenchSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

const QString kSemaphore = QStringLiteral("Semaphore.xml");
const QString kConsoleLog = QStringLiteral("Console.log");
const QString kWsdlDir = QStringLiteral("WSDLDir");
// Progress-window title; the parameter file name of the running kind is appended to it.
const QString kRunTitle = QStringLiteral("Runnig bacth Converter ");
// Marks where the run suffix starts in the caption, so setCaptionSuffix can cut an earlier suffix
// off before adding a new one.
const QString kLastBatch = QStringLiteral(" Last batch ");
const QString kBroken = QStringLiteral("Process broken with message - ");
const QString kOperationAborted = QStringLiteral("Operation aborted"); // the text of a silent stop

QString num4(int n)
{
    // Zero-pads to four digits, e.g. 7 gives "0007"; numbers above 9999 keep all their digits.
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString xmlText(QString s)
{
    // The ampersand is escaped first; doing it after the others would turn "&lt;" into "&amp;lt;".
    // Example: "a<b&c" gives "a&lt;b&amp;c".
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

QString xmlAttribute(const QString &s)
{
    // Same as xmlText plus double quotes, because the parameter lines put attribute values inside
    // "...".
    return xmlText(s).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

QString element(const QString &name, const QString &value)
{
    // Example: element("Work_Dir", "./work") gives "<Work_Dir>./work</Work_Dir>".
    return QLatin1Char('<') + name + QLatin1Char('>') + xmlText(value) + QLatin1String("</") + name + QLatin1Char('>');
}

// A name usable as one file name inside a folder.
bool plainFileName(const QString &name)
{
    // Rejects "." and "..", any slash or backslash, and NUL, so joining the name to a folder
    // cannot climb out of that folder or name the folder itself.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

QString TConverterRun::outputDir() const
{
    // While a run lasts, m_runFolders holds the folders frozen at its start; with no run, Output
    // is empty and the host's current field is used.
    return m_runFolders.Output.isEmpty() ? m_host.outputDirectory() : m_runFolders.Output;
}

QString TConverterRun::runWorkDir() const
{
    // Keys on Output, not Work, so all three folders switch together between the host's values and
    // the frozen set.
    return m_runFolders.Output.isEmpty() ? m_host.workDir() : m_runFolders.Work;
}

QString TConverterRun::runStagingDir() const
{
    // Same rule as runWorkDir: the frozen staging folder applies only while a frozen output folder
    // is set.
    return m_runFolders.Output.isEmpty() ? m_host.stagingDir() : m_runFolders.Staging;
}

// ---- Converter table --------------------------------------------------------------

QString TConverterRun::ParameterFile(int kind)
{
    // Kinds 1 and 2 are the two converters; any other kind yields an empty name.
    switch (kind) {
    case 1: return QStringLiteral("lastprc.xml");
    case 2: return QStringLiteral("lastobj.xml");
    default: return QString();
    }
}

QString TConverterRun::DefaultProgram(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("WSDLProc.exe");
    case 2: return QStringLiteral("WSDLObjt.exe");
    default: return QString();
    }
}

QString TConverterRun::ProgramField(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("Program for procedural languages");
    case 2: return QStringLiteral("Program for object oriented languages");
    default: return QString();
    }
}

// ---- Widget-free helpers -----------------------------------------------------------

QString TConverterRun::ExtensionOf(const QString &path)
{
    // Only the file name is searched, so dots in folder names are ignored. The dot is kept:
    // "a/x.tar.gz" gives ".gz", and ".profile" gives ".profile" because its dot is at position 0.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString TConverterRun::BaseNameOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Strips only the last extension: "x.tar.gz" gives "x.tar", and ".profile" gives an empty
    // name.
    return dot < 0 ? name : name.left(dot);
}

QString TConverterRun::ShortExtension(const QString &path)
{
    return Staging::ShortExtension(path);
}

QStringList TConverterRun::StagingLines(const QStringList &paths, const QList<bool> &checked,
                                        const QString &stagingDir, QStringList &longExtensions)
{
    QStringList lines;
    for (int p = 0; p < paths.size(); ++p) {
        // Unchecked sources, and sources beyond the end of checked, get no lines, but their index
        // still counts in the numbering.
        if (p >= checked.size() || !checked[p])
            continue;
        const QString &path = paths[p];
        const QString extension = ExtensionOf(path);
        const QString shortExtension = ShortExtension(path);
        // Two lines per checked source. Index p=0 with path "in/foo.cobol" gives "CMP0001=foo" and
        // "XCPY0000=<stagingDir>/CMP0001" plus the short extension. The XCPY number is the
        // zero-based list index that PrepareConverterRun parses back, while the CMP number is
        // one-based.
        lines << QStringLiteral("CMP") + num4(p + 1) + QLatin1Char('=') + BaseNameOf(path);
        lines << QStringLiteral("XCPY") + num4(p) + QLatin1Char('=') + stagingDir + QLatin1Char('/')
                     + QStringLiteral("CMP") + num4(p + 1) + shortExtension;
        // Extensions longer than four characters including the dot (".cobol" is six) are recorded
        // in both directions, long to short and short to long.
        if (extension.size() > 4) {
            TWorkbenchSettings::SetValueIn(longExtensions, extension, shortExtension);
            TWorkbenchSettings::SetValueIn(longExtensions, shortExtension, extension);
        }
    }
    return lines;
}

QStringList TConverterRun::ParameterLines(const TParameterJob &job, int kind, bool *listsFile)
{
    // The application name, upper-cased, becomes the root element.
    const QString root = UpperCase(job.AppName);
    QStringList l;
    // Both the declaration and the Names line are padded with fixed runs of spaces.
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + QString(17, QLatin1Char(' '));
    l << QLatin1Char('<') + root + QLatin1Char('>');
    l << QStringLiteral(" <Names") + QString(49, QLatin1Char(' '));
    l << QStringLiteral("  ProductName = \"") + xmlAttribute(job.ProductName) + QLatin1Char('"');
    l << QStringLiteral("  SystemName  = \"") + xmlAttribute(job.SystemName) + QLatin1Char('"');
    l << QStringLiteral(" />");
    l << QStringLiteral(" <Directories>");
    l << QStringLiteral("  ") + element(QStringLiteral("Orig_Input_Dir"), job.CommonRoot);
    l << QStringLiteral("  ") + element(QStringLiteral("Input_Dir"), QStringLiteral("workinp"));
    l << QStringLiteral("  ") + element(QStringLiteral("Orig_Output_Dir"), job.OutputDir);
    l << QStringLiteral("  ") + element(QStringLiteral("Output_Dir"), QStringLiteral("."));
    l << QStringLiteral("  ") + element(QStringLiteral("Work_Dir"), QStringLiteral("./work"));
    l << QStringLiteral(" </Directories>");
    bool listed = false;
    // A Files element is written whenever there are any paths, even if no checked path has this
    // kind; listsFile tells the caller whether one was listed.
    if (!job.Paths.isEmpty()) {
        l << QStringLiteral(" <Files>");
        for (int p = 0; p < job.Paths.size(); ++p) {
            // A path is skipped unless it is checked and its kind equals this converter's kind; a
            // missing Checked or Kinds entry counts as a skip.
            if (p >= job.Checked.size() || !job.Checked[p] || p >= job.Kinds.size() || job.Kinds[p] != kind)
                continue;
            // The one-based number matches the CMP name StagingLines gave the same source, so
            // File_0003 refers to the staged CMP0003 copy.
            const int n = p + 1;
            l << QStringLiteral("  ") + element(QStringLiteral("Orig_File_") + num4(n), job.Paths[p]);
            l << QStringLiteral("  ")
                     + element(QStringLiteral("File_") + num4(n),
                               QStringLiteral("CMP") + num4(n) + ShortExtension(job.Paths[p]));
            listed = true;
        }
        l << QStringLiteral(" </Files>");
    }
    l << QStringLiteral("</") + root + QLatin1Char('>');
    if (listsFile)
        *listsFile = listed;
    return l;
}

QStringList TConverterRun::DOSBoxConfigLines(const QStringList &baseLines, const QString &program,
                                             const QStringList &arguments)
{
    // Forwards to ToolProcess.
    return ToolProcess::DOSBoxConfigLines(baseLines, program, arguments);
}

int TConverterRun::CountOrDeleteFiles(const QString &folder, const QString &subfolder, int depth, bool countOnly,
                                      const QString &mask)
{
    // Forwards to Staging::CleanFolder; countOnly=false deletes, and the count it returns is
    // ignored by every caller here.
    return Staging::CleanFolder(folder, subfolder, depth, countOnly, mask);
}

bool TConverterRun::RunAndWait(const QString &program, const QStringList &arguments, const QString &folder)
{
    return ToolProcess::RunAndWait(program, arguments, folder);
}

QString TConverterRun::ElapsedText(qint64 milliseconds)
{
    return ToolProcess::ElapsedText(milliseconds);
}

// ---- The run ---------------------------------------------------------------------------

TConverterRun::TConverterRun(IConverterRunHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
}

TConverterRun::~TConverterRun()
{
    // Set first: progressTick and converterEnded check it, so a callback arriving during teardown
    // does not touch the host.
    m_destroying = true;
    if (m_watcher) {
        // The watcher is told to end before the process is killed. Up to 3000 ms is allowed for
        // the process to exit before the watcher is awaited.
        m_watcher->Terminate();
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
        WaitForWatcher();
    }
    releaseProcess();
    restoreWatchCursor();
}

bool TConverterRun::Watching() const
{
    // A watcher that has ended stays pointed to until it is replaced, so running state is checked
    // too.
    return m_watcher && m_watcher->isRunning();
}

bool TConverterRun::InHandOver() const
{
    // True only while the watcher is inside one of its callbacks, where it cannot be waited for.
    return Watching() && m_watcher->Serving();
}

QList<TConverterRun::TSource> TConverterRun::sources()
{
    const QStringList lines = m_host.sourceLines();
    const QStringList paths = m_host.holderPaths();
    const QList<int> kinds = m_host.holderKinds();
    QList<TSource> result;
    result.reserve(lines.size());
    for (int p = 0; p < lines.size(); ++p) {
        TSource s;
        // Split as the list writes its lines: a path may hold "=" itself.
        s.Path = TSourceList::LinePath(lines[p]);
        s.Checked = m_host.sourceChecked(p);
        int n = -1;
        // When the line carries a valid holder index, the holder's path and kind replace the text
        // split from the line. Otherwise the split path stands and Kind keeps its default.
        if (TSourceList::LineNumber(lines[p], n) && n >= 0 && n < paths.size()) {
            s.Path = paths[n];
            s.Kind = n < kinds.size() ? kinds[n] : 0;
        }
        result << s;
    }
    return result;
}

QString TConverterRun::outputFile(const QString &name)
{
    return outputDir() + QLatin1Char('/') + name;
}

bool TConverterRun::insideOutput(const QString &path)
{
    const QString out = outputDir();
    // An empty output setting, an empty path or an output folder that does not exist all count as
    // outside. Otherwise an empty answer from FolderGuard::LinkOut counts as inside.
    return !out.isEmpty() && !path.isEmpty() && QFileInfo(out).isDir() && FolderGuard::LinkOut(out, path).isEmpty();
}

void TConverterRun::ensureInsideOutput(const QString &path)
{
    if (!insideOutput(path))
        throw EConverterRunError(QStringLiteral("Target is outside the output directory: ") + path);
}

void TConverterRun::setCaptionSuffix(const QString &suffix)
{
    QString caption = m_host.caption();
    // Example: "Job Last batch started at: 10:00:00" is cut to "Job" before the new suffix is
    // added, so suffixes never pile up.
    const qsizetype at = caption.lastIndexOf(kLastBatch);
    if (at >= 0)
        caption.truncate(at);
    m_host.setCaption(caption + suffix);
}

QStringList TConverterRun::ConverterArguments(int kind) const
{
    QStringList arguments{ParameterFile(kind)};
    // With CaptureLog, kind 1 gets the arguments "lastprc.xml", ">", "Console.log"; what the
    // redirection token does is up to ToolProcess.
    if (m_host.runFlags().CaptureLog)
        arguments << QStringLiteral(">") << kConsoleLog;
    return arguments;
}

namespace {

// Brackets a list of imports, however the list ends.
class TImportsUnderway
{
public:
    // Calls ImportsUnderway(true) on entry and (false) on every exit, exceptions included, if the
    // host set the callback. It is not copyable, so each true is matched by exactly one false.
    explicit TImportsUnderway(IConverterRunHost &host) : m_host(host)
    {
        if (m_host.ImportsUnderway)
            m_host.ImportsUnderway(true);
    }
    ~TImportsUnderway()
    {
        if (m_host.ImportsUnderway)
            m_host.ImportsUnderway(false);
    }
    TImportsUnderway(const TImportsUnderway &) = delete;
    TImportsUnderway &operator=(const TImportsUnderway &) = delete;

private:
    IConverterRunHost &m_host;
};

} // namespace

void TConverterRun::importWsdl(const QString &path)
{
    // A host without the callback imports nothing.
    if (m_host.ImportWsdl)
        m_host.ImportWsdl(path);
}

// ---- Commands --------------------------------------------------------------------------

void TConverterRun::ActRunTool()
{
    // Both refusals go through the host's reporter with ShowError.
    IReporter *bar = m_host.reporter();
    if (Watching() || m_host.batchRunning())
        bar->ShowError(QStringLiteral("Only viewing,Save,Cancel & Exit are allowed when processing"), false);
    m_host.leaveOutputDirectory();
    // Cleared before the output folder is read, so the host's current field is used rather than a
    // frozen value from an earlier run.
    m_runFolders = {};
    const QString out = m_host.outputDirectory();
    if (out.isEmpty())
        bar->ShowError(QStringLiteral("You have to set the output directory(s) first!"), false);
    // The folders stay those of the start while the run lasts: the field may
    // be edited meanwhile, and the cleanup deletes below them.
    m_runFolders = {out, m_host.workDir(), m_host.stagingDir()};
    // On any exit that leaves no watcher running (error, early return or failed start), the frozen
    // folders and the lock are dropped. When a converter was started they stay until finishRun
    // clears them.
    const TScopeGuard keepFolders([this] {
        if (!Watching()) {
            m_runFolders = {};
            m_outputLock.reset();
        }
    });
    // Another program's run there would stage over this one's inputs.
    QDir().mkpath(out);
    try {
        // A lock already held by this object is reused rather than taken twice.
        if (!m_outputLock)
            m_outputLock = std::make_unique<TOutputDirectoryLock>(out);
    } catch (const EQuenbarError &e) {
        // Lock errors are re-raised as run errors so callers handle a single error type.
        throw EConverterRunError(e.message());
    }
    // Nothing is written or deleted through a link that leads out.
    const QString link = FolderGuard::FirstLinkOut(
        out,
        {ParameterFile(1), ParameterFile(2), kSemaphore, kConsoleLog, kWsdlDir, QStringLiteral("ExportDir"),
         QStringLiteral("Exports")},
        {m_runFolders.Work, m_runFolders.Staging});
    if (!link.isEmpty())
        throw EConverterRunError(FolderGuard::LinkOutMessage(out, link));
    // Clearing the stop state here means a stop from an earlier run cannot end this one.
    m_startTime = QDateTime::currentDateTime();
    m_elapsed.start();
    m_stopRequested = false;
    m_cancelReportPending = false;
    setCaptionSuffix(QStringLiteral(" Last batch started at: ") + m_startTime.toString(QStringLiteral("hh:mm:ss")));
    m_host.showNamesPage();

    // Its result is not used; the run goes on to the preparation even if no WSDL source was
    // checked.
    ImportOriginalWsdlFiles();
    // False means no parameter file listed any input. The caption then shows the runtime, and the
    // guard above releases the folders.
    if (!PrepareConverterRun()) {
        setCaptionSuffix(QStringLiteral(" Last batch runtime: ") + ElapsedText(m_elapsed.elapsed()));
        return;
    }

    m_host.setLogViewsEnabled(false);
    const QString productLog = out + QStringLiteral("/Exports/") + m_host.systemName() + QStringLiteral(".log");
    // Removed only when the system-name path resolves inside the output folder.
    if (insideOutput(productLog))
        QFile::remove(productLog);

    // Everything that lets events run comes before the start: the watcher's
    // completion must not overtake the set-up of the run.
    const int kind = m_firstKind;
    IProgress *progress = m_host.progress();
    // The window runs in ping-pong mode because a converter's progress is not known.
    if (progress)
        progress->StartPingPong(20, kRunTitle + ParameterFile(kind));
    m_host.setCancelRunEnabled(true);
    bool started = false;
    try {
        // m_firstKind is 1 if kind 1 has files and 2 if only kind 2 does; m_programs was filled
        // during preparation.
        started = StartConverter(m_programs[kind], ConverterArguments(kind), out);
    } catch (...) {
        // The controls are put back before the error goes on, since no run will end later and
        // re-enable them.
        m_host.setCancelRunEnabled(false);
        m_host.setLogViewsEnabled(true);
        throw;
    }
    m_host.setBatchRunning(started);
    if (progress)
        progress->ShowProgressWindow(true);
}

void TConverterRun::requestStop()
{
    // Only the first request sets the deadline, so repeated cancels do not push the kill further
    // away.
    if (!m_stopRequested) {
        m_stopRequested = true;
        m_stopDeadline = QDeadlineTimer(KillGraceMs);
    }
    const QString semaphore = outputFile(kSemaphore);
    // The empty semaphore file is the stop signal to the converter; it is created only when it
    // resolves inside the output folder.
    if (insideOutput(semaphore)) {
        QFile file(semaphore);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    // finishRun reads this flag: disabled at the end means the run was stopped.
    m_host.setCancelRunEnabled(false);
}

void TConverterRun::ActCancelRun()
{
    if (!m_host.batchRunning())
        return;
    // Nothing happens unless the user answers Yes.
    if (m_host.reporter()->Ask(TMsgDlgType::Warning, QStringLiteral("Do you really want to cancel processing?"),
                               mbYesNo, mbNo)
        != mbYes)
        return;
    requestStop();
    if (InHandOver()) {
        // Raised while a tick lets events run: the watcher cannot be awaited
        // from here. The completion follows once the tick returns and reports
        // the cancel after its own message.
        m_cancelReportPending = true;
        // EAbort unwinds out of the tick back into the watcher; finishRun then reports the cancel
        // after its own message, through m_cancelReportPending.
        throw EAbort();
    }
    WaitForWatcher();
    // A run flag without a watcher (a job saved during a run) would keep
    // every command locked.
    if (!Watching() && m_host.batchRunning())
        m_host.setBatchRunning(false);
    m_host.reporter()->ShowError(QStringLiteral("Background process cancelled!"), false);
}

void TConverterRun::StopRunForClose()
{
    // Unlike ActCancelRun, this asks nothing and always waits for the watcher to end.
    m_host.markModified();
    requestStop();
    WaitForWatcher();
    m_host.setCancelRunEnabled(false);
    if (!Watching() && m_host.batchRunning())
        m_host.setBatchRunning(false);
    m_host.reporter()->ShowError(QStringLiteral("Background process cancelled!"), false);
}

void TConverterRun::WaitForWatcher()
{
    // A completion may start the second converter with a watcher of its own.
    // Inside one of the watcher's own hand-overs (a cancel raised while a
    // tick lets events run) nothing can be awaited: the completion follows
    // once that hand-over has returned.
    while (m_watcher && m_watcher->isRunning() && !m_watcher->Serving())
        TTarvellToolWatcherThread::WaitFor(m_watcher.data());
}

// ---- Steps -----------------------------------------------------------------------------

bool TConverterRun::ImportOriginalWsdlFiles()
{
    // Only checked sources of kind 3 are handled; each is imported, then copied into WSDLDir.
    const QString wsdlDir = outputFile(kWsdlDir);
    bool any = false;
    // A document that cannot be imported, or a stop, ends the run command
    // before anything is staged; the list still shows what came in.
    const TScopeGuard refresh([this] { m_host.refreshSourceList(); });
    const TImportsUnderway underway(m_host);
    for (const TSource &s : sources()) {
        if (!s.Checked || s.Kind != 3)
            continue;
        importWsdl(s.Path);
        // Example: "/in/svc.v2.wsdl" becomes WSDLDir/svc.v2.wsdl, since only the last extension is
        // dropped before ".wsdl" is added.
        const QString target = wsdlDir + QLatin1Char('/') + BaseNameOf(s.Path) + QStringLiteral(".wsdl");
        ensureInsideOutput(target);
        QDir().mkpath(wsdlDir);
        const QString sourceCanonical = QFileInfo(s.Path).canonicalFilePath();
        // A WSDL file already kept in WSDLDir is its own copy: deleting the
        // "existing target" would delete the source.
        if (sourceCanonical.isEmpty() || sourceCanonical != QFileInfo(target).canonicalFilePath()) {
            // exists() follows links and is false for a dangling one, so isSymLink is checked too;
            // otherwise such a link would stay in place of the copy.
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                QFile::remove(target);
            CopyFileTo(s.Path, target);
        }
        any = true;
    }
    return any;
}

bool TConverterRun::WriteConverterParameters(int kind)
{
    // Called for each kind, before the host's values are read.
    m_host.checkSourcesSelected();
    TParameterJob job;
    job.AppName = m_host.appName();
    if (job.AppName.isEmpty())
        job.AppName = QStringLiteral("Quenbar");   // an empty root element would make the file unreadable
    job.ProductName = m_host.productName();
    job.SystemName = m_host.systemName();
    job.CommonRoot = m_host.commonRoot();
    job.OutputDir = outputDir();
    for (const TSource &s : sources()) {
        job.Paths << s.Path;
        job.Kinds << s.Kind;
        job.Checked << s.Checked;
    }
    bool listed = false;
    const QStringList lines = ParameterLines(job, kind, &listed);
    const QString file = outputFile(ParameterFile(kind));
    ensureInsideOutput(file);
    // The file is written even when no source of this kind is listed; only the return value tells
    // the caller whether the kind has work.
    TextFile::writeLines(file, lines, TDurability::Regenerable);
    return listed;
}

bool TConverterRun::PrepareConverterRun()
{
    IReporter *bar = m_host.reporter();
    IProgress *progress = m_host.progress();
    const TConverterRunFlags flags = m_host.runFlags();
    const QString out = outputDir();
    // Reset first, so an early error leaves no kind from an earlier run behind.
    m_firstKind = 0;
    m_kinds = 0;

    // An output folder with neither parameter file and no WSDLDir counts as unused, and the user
    // must confirm it.
    if (!QFileInfo::exists(outputFile(ParameterFile(1))) && !QFileInfo::exists(outputFile(ParameterFile(2)))
        && !QFileInfo(outputFile(kWsdlDir)).isDir()) {
        if (bar->Ask(TMsgDlgType::Warning,
                     QStringLiteral("Your current output directory \r\n") + out
                         + QStringLiteral("\r\nhasn't been used yet\r\ndo you really want to use this directory for output?"),
                     mbYesNo, 0)
            != mbYes)
            bar->ShowError(QStringLiteral("Go and select another output directory,and then try again"), false);
    }

    const QString workDir = runWorkDir();
    const QString stagingDir = runStagingDir();
    QDir().mkpath(out);
    // Both checks run before the folders are created, so no folder is ever made outside the output
    // directory.
    ensureInsideOutput(workDir);
    ensureInsideOutput(stagingDir);
    QDir().mkpath(workDir);
    QDir().mkpath(stagingDir);

    m_host.waitCursor(true);
    const TScopeGuard cursor([this] { m_host.waitCursor(false); });
    bool busy = false;
    // Its destructor swallows everything, so a failure while restoring during unwinding cannot end
    // the program. It runs on every exit, early returns and errors included.
    struct TRestore
    {
        std::function<void()> run;
        ~TRestore()
        {
            try {
                run();
            } catch (...) {
            }
        }
    } restore{[&] {
        // busy is captured by reference, so the preparing state is cleared only if it was set and
        // not yet cleared.
        if (busy)
            m_host.setBusyPreparing(false);
        m_host.updateSourceCountCaption();
        if (progress)
            progress->ShowProgressWindow(false);
    }};

    // Cleared first, so an error during staging leaves no stale list.
    m_host.setNewFileNames(QStringList());
    const QList<TSource> list = sources();
    QStringList paths;
    QList<bool> checked;
    for (const TSource &s : list) {
        paths << s.Path;
        checked << s.Checked;
    }
    QStringList longExtensions = m_host.longExtensions();
    QStringList lines = StagingLines(paths, checked, stagingDir, longExtensions);
    m_host.setLongExtensions(longExtensions);
    std::function<void()> pump;
    int compares = 0;
    // For big lists the sort lets events run on every 256th comparison; 1000 comparisons give
    // three pauses, at 256, 512 and 768.
    if (lines.size() > flags.BigDirectoryLimit)
        pump = [&compares] {
            if (++compares % 256 == 0)
                QCoreApplication::processEvents();
        };
    SortListByName(lines, pump);
    m_host.setNewFileNames(lines);

    for (int kind = 1; kind <= ConverterKinds; ++kind)
        m_programs[kind] = m_host.converterProgram(kind);

    // Only kind 1 gives first 1 with one kind; only kind 2 gives first 2 with one kind. Both give
    // first 1 with two kinds, which is the one case in which converterEnded starts the second
    // converter.
    if (WriteConverterParameters(1)) {
        m_firstKind = 1;
        m_kinds = 1;
    }
    if (WriteConverterParameters(2)) {
        if (m_firstKind == 0)
            m_firstKind = 2;
        ++m_kinds;
    }

    if (m_kinds > 0) {
        // Staged files from an earlier run are deleted before the new copies are made, in the
        // staging tree and at the top level of the output folder.
        CountOrDeleteFiles(stagingDir, QString(), m_host.maxDirDepth() + 1, false, QStringLiteral("CMP####"));
        CountOrDeleteFiles(out, QString(), 1, false, QStringLiteral("CMP####"));
        QDir().mkpath(workDir);
        QDir().mkpath(stagingDir);

        int staged = 0;
        for (const QString &line : lines)
            if (ListName(line).startsWith(QLatin1String("XCPY")))
                ++staged;
        if (progress) {
            progress->StartCounting(staged, QStringLiteral("Preparing directories"));
            // The window is shown only for more copies than BigDirectoryLimit.
            if (staged > flags.BigDirectoryLimit)
                progress->ShowProgressWindow(true);
        }
        m_host.setBusyPreparing(true);
        busy = true;
        for (const QString &line : lines) {
            const QString name = ListName(line);
            if (!name.startsWith(QLatin1String("XCPY")))
                continue;
            bool ok = false;
            // The number after "XCPY" is the zero-based source index; a line that does not parse
            // or is out of range cannot be copied and only raises the warning.
            const int p = name.mid(4).toInt(&ok);
            const bool known = ok && p >= 0 && p < list.size();
            // The target is the text after "=", the staged CMP path that StagingLines built.
            const QString target = TextAfter(line, QStringLiteral("="));
            if (known && QFileInfo(list[p].Path).isFile()) {
                ensureInsideOutput(target);
                // Copied as regenerable, like the parameter files.
                CopyFileTo(list[p].Path, target, TDurability::Regenerable);
            } else {
                // A missing or non-file source is disabled so the next run skips it; the warning
                // is shown once per missing file.
                if (known)
                    m_host.disableSource(p);
                bar->ShowWarning(QStringLiteral("Some input files cannot be found!"));
            }
            if (progress)
                progress->StepProgress();
            else
                QCoreApplication::processEvents();
            if (m_host.stopRequested()) {
                if (m_host.reporter()->Ask(TMsgDlgType::Confirmation,
                                           QStringLiteral("The User requested to stop the process, please confirm?"),
                                           mbYesNo, 0)
                    == mbYes)
                    bar->ShowError(QStringLiteral("Process aborted on user request!"), false);
                // Cleared whatever the answer, so a declined stop is not asked about again on the
                // next file.
                m_host.clearStopRequest();
            }
        }
        m_host.setBusyPreparing(false);
        busy = false;
        QDir().mkpath(outputFile(kWsdlDir));
        QDir().mkpath(workDir);
        QDir().mkpath(stagingDir);
    }
    return m_kinds > 0;
}

bool TConverterRun::StartConverter(const QString &program, const QStringList &arguments, const QString &folder)
{
    const TConverterRunFlags flags = m_host.runFlags();
    // A second converter cannot be started while one still runs.
    if (m_process && m_process->state() != QProcess::NotRunning)
        throw EConverterRunError(QStringLiteral("Only viewing,Save,Cancel & Exit are allowed when processing"));
    releaseProcess();
    // Removed so that a stop signal or log left by an earlier converter does not carry over to
    // this one.
    QFile::remove(outputFile(kSemaphore));
    QFile::remove(outputFile(kConsoleLog));

    ToolProcess::TRequest request;
    request.program = program;
    request.arguments = arguments;
    request.folder = folder;
    request.blindRun = flags.BlindRun;
    request.dosBoxActive = flags.DOSBoxActive;
    request.dosBoxProgram = flags.DOSBoxProgram;
    request.dosBoxConfigFile = flags.DOSBoxConfigFile;
    // ToolProcess runs the same inside-output check on the paths it writes.
    request.checkInside = [this](const QString &path) { ensureInsideOutput(path); };
    ToolProcess::TStarted started;
    try {
        started = ToolProcess::Start(request, &m_lastCommandLine);
    } catch (const EToolStartError &e) {
        throw EConverterRunError(e.message());
    }
    std::unique_ptr<QProcess> process = std::move(started.process);
    const QString command = started.program;
    m_process = std::move(process);
    m_processProgram = command;
    m_killed = false;
    // Until requestStop sets a deadline, processEnded never kills the converter.
    m_stopDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    auto *watcher = new TTarvellToolWatcherThread();   // frees itself when it ends
    // The watcher polls ProcessEnded, calls OnProgress on its ticks and OnCompleted once at the
    // end.
    watcher->ProcessEnded = [this] { return processEnded(); };
    watcher->OnProgress = [this] { progressTick(); };
    watcher->OnCompleted = [this] { converterEnded(); };
    m_watcher = watcher;
    // The finished signal wakes the watcher so the end is seen without waiting for the next poll.
    connect(m_process.get(), &QProcess::finished, this, [this] {
        if (m_watcher)
            m_watcher->Wake();
    });
    // Set only once, so a second converter does not set the watch cursor twice; restoreWatchCursor
    // undoes it.
    if (!m_watchCursor) {
        m_host.watchCursor(true);
        m_watchCursor = true;
    }
    watcher->Start();
    return true;
}

void TConverterRun::CollectConverterResults()
{
    const QString out = outputDir();
    QStringList results;
    // Results are files named CMP... with the extension ".wsd", matched without regard to case,
    // and handled in sorted order.
    for (const QString &name : QDir(out).entryList(QDir::Files, QDir::NoSort))
        if (StartsWithText(QStringLiteral("CMP"), name) && SameText(ExtensionOf(name), QStringLiteral(".wsd")))
            results << name;
    std::sort(results.begin(), results.end(),
              [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    if (results.isEmpty())
        return;
    QStringList names = m_host.newFileNames();
    SortListByName(names);   // the lookup below searches a sorted list
    const QString wsdlDir = outputFile(kWsdlDir);
    ensureInsideOutput(wsdlDir);
    QDir().mkpath(wsdlDir);
    const TImportsUnderway underway(m_host);
    for (const QString &result : results) {
        const QString base = BaseNameOf(result);
        // Example: result "CMP0001.wsd" has base "CMP0001", which finds the line "CMP0001=foo", so
        // the target is WSDLDir/foo.wsdl.
        const int at = FindFirstByName(names, base);
        QString sourceBase = at >= 0 ? TextAfter(names[at], QStringLiteral("=")) : QString();
        // A result without a usable source name keeps its own name rather
        // than becoming ".wsdl" or leaving the folder.
        if (!plainFileName(sourceBase))
            sourceBase = base;
        const QString target = wsdlDir + QLatin1Char('/') + sourceBase + QStringLiteral(".wsdl");
        // The first failure ends the collection; the run reports it.
        ensureInsideOutput(target);
        // The dangling-link case is covered as in ImportOriginalWsdlFiles.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            QFile::remove(target);
        // Each result is moved, then imported from its new place.
        MoveFileTo(out + QLatin1Char('/') + result, target);
        importWsdl(target);
    }
}

void TConverterRun::CleanupAfterRun()
{
    const TConverterRunFlags flags = m_host.runFlags();
    // Nothing is deleted unless DeleteAfter is set.
    if (!flags.DeleteAfter)
        return;
    m_host.waitCursor(true);
    const TScopeGuard cursor([this] { m_host.waitCursor(false); });
    const QString out = outputDir();
    if (flags.DeleteAfterControl) {
        QFile::remove(outputFile(ParameterFile(1)));
        QFile::remove(outputFile(ParameterFile(2)));
        // Besides both parameter files, "LAST####" files at the top level of the output folder go
        // too.
        CountOrDeleteFiles(out, QString(), 1, false, QStringLiteral("LAST####"));
    }
    const QStringList names = m_host.newFileNames();
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        // Only the staged copies are listed on XCPY lines; the CMP lines are names, not files.
        if (!ListName(names[i]).startsWith(QLatin1String("XCPY")))
            continue;
        // The text is editable: only files inside the output directory go.
        const QString file = TextAfter(names[i], QStringLiteral("="));
        if (insideOutput(file))
            QFile::remove(file);
    }
    const QString workDir = runWorkDir();
    if (insideOutput(workDir))
        CountOrDeleteFiles(workDir, QString(), 99, false, QString());
    const QString stagingDir = runStagingDir();
    // QDir::rmdir removes only an empty folder, so a staging folder still holding files stays.
    if (insideOutput(stagingDir))
        QDir().rmdir(stagingDir);
}

// ---- Watcher hand-overs ----------------------------------------------------------------

bool TConverterRun::processEnded()
{
    // No process, or a process that has ended, counts as ended.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return true;
    if (m_stopRequested && m_stopDeadline.hasExpired()) {
        // The converter ignored the semaphore: end it rather than wait forever.
        m_process->kill();
        // Up to 5000 ms is allowed for the exit; m_killed makes converterEnded report the kill
        // rather than a crash.
        m_process->waitForFinished(5000);
        m_killed = true;
        return true;
    }
    return false;
}

void TConverterRun::progressTick()
{
    if (m_destroying)
        return;
    IProgress *progress = m_host.progress();
    if (!progress)
        return;
    try {
        progress->PingPongProgress(false);
    } catch (const EAbort &) {
        // The user confirmed a stop in the progress window: stop the
        // converter the same way a cancel does, so the run still ends cleanly.
        requestStop();
    } catch (...) {
        // Any other error is reported here, so it does not escape into the watcher's tick.
        ReportCurrentException(m_host.reporter());
    }
}

void TConverterRun::releaseProcess()
{
    if (!m_process)
        return;
    // Disconnected first, so the finished signal caused by the kill does not wake a watcher.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waits up to 3000 ms, then drops the process whatever its state.
        m_process->waitForFinished(3000);
    }
    m_process.reset();
}

void TConverterRun::restoreWatchCursor()
{
    if (m_watchCursor) {
        m_host.watchCursor(false);
        m_watchCursor = false;
    }
}

void TConverterRun::converterEnded()
{
    restoreWatchCursor();
    if (m_destroying) {
        // During teardown the process is still released, but no result is collected and nothing is
        // reported.
        releaseProcess();
        return;
    }
    IReporter *bar = m_host.reporter();
    QString failure;
    try {
        const bool killed = m_killed;
        // A kill also ends with CrashExit, so a killed converter is reported only as killed, not
        // as crashed.
        const bool crashed = m_process && !killed && m_process->exitStatus() == QProcess::CrashExit;
        const QString commandLine = m_lastCommandLine.trimmed();
        // Cleared before a possible second start; the second start sets it again.
        m_host.setBatchRunning(false);
        if (IProgress *progress = m_host.progress()) {
            progress->ShowProgressWindow(false);
            // The label names the second parameter file only when kind 1 ran first.
            progress->StartPingPong(100, kRunTitle + (m_firstKind == 1 ? ParameterFile(2) : QString()));
        }
        if (killed)
            bar->AddError(QStringLiteral("The converter did not stop on request and was terminated: ") + commandLine, true);
        if (crashed)
            failure = QStringLiteral("The converter ended abnormally: ") + commandLine;

        // After a cancel or a crash the second converter is not started.
        if (m_kinds == 2 && failure.isEmpty() && !m_stopRequested) {
            // Reset before the second start, so the end of the second converter does not chain
            // another one.
            m_kinds = 0;
            releaseProcess();
            try {
                const bool started = StartConverter(m_programs[2], ConverterArguments(2), outputDir());
                m_host.setBatchRunning(started);
                if (IProgress *progress = m_host.progress())
                    progress->ShowProgressWindow(true);
                // The run stays open; this function runs again when the second converter ends.
                return;
            } catch (...) {
                failure = CurrentErrorText();
                // A failed second start always leaves a non-empty failure, so finishRun reports
                // it.
                if (failure.isEmpty())
                    failure = ErrorWithoutMessageText();
            }
        }
    } catch (...) {
        // Any error in this handling is recorded as the failure; finishRun still runs below.
        failure = CurrentErrorText();
    }
    m_kinds = 0;
    releaseProcess();
    finishRun(failure);
}

void TConverterRun::finishRun(const QString &failure)
{
    IReporter *bar = m_host.reporter();
    try {
        // Results are collected and the cleanup runs even after a failure, before the failure is
        // raised.
        CollectConverterResults();
        CleanupAfterRun();
        const QString out = outputDir();
        // Each rmdir removes only an empty folder, so leftover results and exports stay.
        QDir().rmdir(out + QLatin1Char('/') + kWsdlDir);
        QDir().rmdir(out + QStringLiteral("/ExportDir"));
        // The system name is used as a folder only when it is a plain single name, so the rmdir
        // stays one level under the output folder.
        if (plainFileName(m_host.systemName()))
            QDir().rmdir(out + QLatin1Char('/') + m_host.systemName());
        m_host.setLogViewsEnabled(true);
        m_host.viewProductLog();
        if (IProgress *progress = m_host.progress())
            progress->ShowProgressWindow(false);
        m_host.refreshSourceList();
        m_host.setApplicationTitle(QStringLiteral("Completed - ") + m_host.jobName());
        if (!failure.isEmpty())
            throw EConverterRunError(failure);
        // The cancel control stays enabled only if no stop was requested, since requestStop
        // disables it.
        if (m_host.cancelRunEnabled())
            bar->ShowWarning(QStringLiteral("Analysis completed, processing finished"));
        else
            bar->ShowError(QStringLiteral("Process cancelled, analysis incomplete!"), true);
    } catch (const EAbort &) {
        bar->ShowError(kBroken + kOperationAborted, true); // a stop in the progress window
    } catch (...) {
        const QString message = CurrentErrorText();
        // An error without a message is not shown.
        if (!message.isEmpty())
            bar->ShowError(kBroken + message, true);
    }
    try {
        m_host.setCancelRunEnabled(false);
        setCaptionSuffix(QStringLiteral(" Last batch runtime: ") + ElapsedText(m_elapsed.elapsed()));
        // exchange clears the flag as it is read, so a pending cancel is reported exactly once.
        if (std::exchange(m_cancelReportPending, false))
            bar->ShowError(QStringLiteral("Background process cancelled!"), true);
    } catch (...) {
        ReportCurrentException(bar);
    }
    // Released last, after everything above, so the next run freezes its own folders and takes the
    // lock anew.
    m_runFolders = {};
    m_outputLock.reset();
    emit runEnded();
}
