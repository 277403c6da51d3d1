/*
 * Runs one command of the tool without the window: Parse turns the arguments into a TCliRequest,
 * and Run hands it to a TCliRun that runs import, reuse, import-wsdl, list, generate or xref
 * against the repository of an output folder. Output is a line per item on the given device, or
 * one JSON document at the end when --json is set. TCliRun owns a TCliProgress and a TCliReporter.
 * The reporter keeps each reported error's text for the document's "errors" list, and any reported
 * error makes the exit status a failure. The SIGINT handler only sets an atomic flag, which the
 * progress turns into its own stop request at the next step.
 */
#include "QuenbarCli.h"

#include "Commands.h"
#include "ConverterRun.h"
#include "Errors.h"
#include "InterfaceFiles.h"
#include "Job.h"
#include "QuenbarDB.h"
#include "Reporting.h"
#include "ScopeGuard.h"
#include "ScriptGenerator.h"
#include "SharedRoutinesCommon.h"
#include "WorkbenchSettings.h"
#include "WsdlGenerator.h"
#include "WsdlImport.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <vector>

namespace {

// Set by RequestStop from the SIGINT handler and cleared by the exchange in TCliProgress, so one
// Ctrl-C is taken once.
std::atomic<bool> g_stopRequested{false};
// A signal handler may only store to a lock-free atomic; the assertion makes sure the store in
// RequestStop is one.
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt handler may only store a lock-free flag");

// One row of the command table; Parse checks the positional arguments after the command name
// against minArguments and maxArguments.
struct TCommandInfo
{
    const char *name;
    TCliCommand command;
    int minArguments;
    int maxArguments; // -1: any number
};

// Example: "xref DIR NAME" has two arguments and fits 2..2; "generate DIR" has one and fits
// 1..any; "import-wsdl DIR" has one and fails its minimum of 2.
const TCommandInfo kCommands[] = {
    {"import", TCliCommand::Import, 1, 1},
    {"reuse", TCliCommand::Reuse, 1, 1},
    {"import-wsdl", TCliCommand::ImportWsdl, 2, -1},
    {"list", TCliCommand::List, 1, 1},
    {"generate", TCliCommand::Generate, 1, -1},
    {"xref", TCliCommand::Xref, 2, 2},
};

struct TBaseInfo
{
    const char *name;
    TCrossrefBase base;
};

// The values --base accepts, compared with case in Parse; the same name is written back as the
// xref document's "base".
const TBaseInfo kBases[] = {
    {"interface", TCrossrefBase::Interfaces},
    {"operation", TCrossrefBase::Operations},
    {"message", TCrossrefBase::InputsOutputs},
    {"parameter", TCrossrefBase::Parameters},
};

// Exact, case-sensitive match; nullptr lets Parse report "Unknown command".
const TCommandInfo *findCommand(const QString &name)
{
    for (const TCommandInfo &info : kCommands)
        if (name == QLatin1String(info.name))
            return &info;
    return nullptr;
}

// Reverse lookup for the document's "command"; TCliCommand::None has no row and gives an empty
// string.
QString commandName(TCliCommand command)
{
    for (const TCommandInfo &info : kCommands)
        if (info.command == command)
            return QLatin1String(info.name);
    return QString();
}

QString baseName(TCrossrefBase base)
{
    for (const TBaseInfo &info : kBases)
        if (info.base == base)
            return QLatin1String(info.name);
    return QString();
}

// Progress on stderr that also takes the stop a Ctrl-C left in the flag:
// at the next step it becomes the progress's own stop request, so the work
// ends there as it does from the window's stop button. Work that only asks
// (the hosted analysis, which stops its tool) sees the flag at once.
class TCliProgress : public TConsoleProgress
{
public:
    using TConsoleProgress::TConsoleProgress;

    // Both sources count: a flag not yet taken by a step, and the progress's own request set by
    // takeStop.
    bool StopRequested() const override { return g_stopRequested.load() || TConsoleProgress::StopRequested(); }

    // Steps are where the work checks for a stop, so the flag becomes the progress's request
    // before the step runs.
    void StepProgress() override
    {
        takeStop();
        TConsoleProgress::StepProgress();
    }
    void PingPongProgress(bool reset) override
    {
        takeStop();
        TConsoleProgress::PingPongProgress(reset);
    }
    // A stop was asked for during this run (the progress forgets its own
    // request once it has ended the work).
    bool Interrupted()
    {
        // Also takes a flag left after the work's last step, so a Ctrl-C that came too late to
        // stop anything still marks the run interrupted.
        if (g_stopRequested.exchange(false))
            m_interrupted = true;
        return m_interrupted;
    }

private:
    void takeStop()
    {
        // exchange clears the flag, so each Ctrl-C requests one stop; m_interrupted remembers it
        // after the progress has dropped its request.
        if (g_stopRequested.exchange(false)) {
            m_interrupted = true;
            RequestStop();
        }
    }

    bool m_interrupted = false;
};

// The console reporter keeping the text of every error, for the JSON
// document, and ending an open progress line before it prints. Nested
// reports (a message joining stacked errors) count once: an error is taken
// only when the reporter's count has gone past the list.
class TCliReporter : public TConsoleReporter
{
public:
    // The progress is held by reference; TCliRun declares it before the reporter, so it is built
    // first and destroyed last.
    explicit TCliReporter(IProgress &progress) : m_progress(progress) {}

    void ShowWarning(const QString &message) override
    {
        // A guard rather than a call after the base method: it still collects the message when the
        // report leaves by an exception, as ShowFatal never returns.
        const TScopeGuard take([this] { takeError(); });
        // Ends an open progress line on the terminal so the message starts on a line of its own.
        m_progress.ShowProgressWindow(false);
        TConsoleReporter::ShowWarning(message);
    }
    void ShowError(const QString &message, bool carryOn) override
    {
        const TScopeGuard take([this] { takeError(); });
        m_progress.ShowProgressWindow(false);
        TConsoleReporter::ShowError(message, carryOn);
    }
    void AddError(const QString &message, bool carryOn) override
    {
        const TScopeGuard take([this] { takeError(); });
        m_progress.ShowProgressWindow(false);
        TConsoleReporter::AddError(message, carryOn);
    }
    [[noreturn]] void ShowFatal(const QString &message) override
    {
        const TScopeGuard take([this] { takeError(); });
        m_progress.ShowProgressWindow(false);
        TConsoleReporter::ShowFatal(message);
    }
    int AskAfterErrors(const QString &question) override
    {
        const TScopeGuard take([this] { takeError(); });
        return TConsoleReporter::AskAfterErrors(question);
    }
    int Ask(TMsgDlgType type, const QString &text, int buttons, int defaultButton = 0) override
    {
        // Questions print on stderr too, so the progress line ends first; an answer is not an
        // error and is not collected.
        m_progress.ShowProgressWindow(false);
        return TConsoleReporter::Ask(type, text, buttons, defaultButton);
    }

    const QStringList &Errors() const { return m_errors; }

private:
    // Takes at most the last message, and only while fewer messages are kept than reported.
    // Example: count 3 with 2 kept appends LastMessage; an outer guard of a nested report then
    // sees 3 and 3 and adds nothing.
    void takeError()
    {
        if (m_errors.size() < ErrorsReported())
            m_errors << LastMessage();
    }

    IProgress &m_progress;
    QStringList m_errors;
};

// One row of readInterfaces; kulcs is read but left out of the JSON item.
struct TInterfaceSummary
{
    qint64 kulcs = 0;
    QString name;
    QString csvName;
    qint64 operations = 0;
    qint64 messages = 0;
    qint64 parameters = 0;
};

// The interfaces in name order, as the generation of a whole job takes them.
std::vector<TInterfaceSummary> readInterfaces(TDM &dm)
{
    QSqlQuery q = dm.QWork();
    q.setForwardOnly(true);
    // Counts come from correlated subqueries per interface; ordering by NameFold then Kulcs gives
    // interfaces that share a folded name a fixed order.
    const QString sql = QStringLiteral(
        "select i.Kulcs, i.Name, i.CSVName,"
        " (select count(*) from Operations o where o.InterfacesKulcs = i.Kulcs),"
        " (select count(*) from InputsOutputs m where m.InterfacesKulcs = i.Kulcs),"
        " (select count(*) from Parameters p where p.InterfacesKulcs = i.Kulcs)"
        " from Interfaces i order by i.NameFold, i.Kulcs");
    // The error travels as EDatabaseError to the RunCommand around the caller, which reports it.
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
    std::vector<TInterfaceSummary> result;
    while (q.next()) {
        TInterfaceSummary s;
        s.kulcs = q.value(0).toLongLong();
        s.name = q.value(1).toString();
        s.csvName = q.value(2).toString();
        s.operations = q.value(3).toLongLong();
        s.messages = q.value(4).toLongLong();
        s.parameters = q.value(5).toLongLong();
        result.push_back(s);
    }
    return result;
}

QJsonObject interfaceJson(const TInterfaceSummary &s)
{
    return {{QStringLiteral("name"), s.name},
            {QStringLiteral("csvName"), s.csvName},
            {QStringLiteral("operations"), s.operations},
            {QStringLiteral("messages"), s.messages},
            {QStringLiteral("parameters"), s.parameters}};
}

// A depth that reads as a whole number goes out as a JSON number, anything else as its text: "3"
// gives 3, "" gives "".
QJsonValue depthJson(const QString &depth)
{
    bool ok = false;
    const qlonglong level = depth.toLongLong(&ok);
    return ok ? QJsonValue(level) : QJsonValue(depth);
}

QJsonObject crossrefJson(const TCrossrefRow &row)
{
    return {{QStringLiteral("interface"), row.interface},
            {QStringLiteral("csvName"), row.csv},
            {QStringLiteral("interfaceComment"), row.interfaceComment},
            {QStringLiteral("operation"), row.operation},
            {QStringLiteral("operationComment"), row.operationComment},
            {QStringLiteral("message"), row.ioname},
            {QStringLiteral("direction"), row.direction},
            {QStringLiteral("messageComment"), row.ioComment},
            {QStringLiteral("kulcs"), row.kulcs},
            {QStringLiteral("depth"), depthJson(row.depth)},
            {QStringLiteral("parameter"), row.parametername},
            {QStringLiteral("parameterType"), row.parametertype},
            {QStringLiteral("parameterComment"), row.parameterComment}};
}

// Resolved against the current directory and with "." and ".." removed: "out/../jobs/a.job" run
// from /work gives /work/jobs/a.job.
QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// One run of a command: the reporter and progress it reports to, the text
// lines it prints as it goes, and the JSON document it prints at its end.
class TCliRun
{
public:
    // m_progress is built before m_reporter because it is declared first, and the reporter keeps a
    // reference to it.
    TCliRun(const TCliRequest &request, const QString &programFolder, QIODevice &out, bool showProgress)
        : m_request(request), m_programFolder(programFolder), m_out(out), m_progress(showProgress),
          m_reporter(m_progress)
    {
    }

    // Runs the chosen command, reports a Ctrl-C, writes the document when asked, and maps the
    // outcome to an exit status.
    int Exec()
    {
        // Nobody is asked: every question takes its default, printed on stderr.
        Unasked::SetAutoRun(true);
        m_document.insert(QStringLiteral("command"), commandName(m_request.command));
        if (!m_request.outputDir.isEmpty())
            m_outputDir = absolutePath(m_request.outputDir);
        bool done = false;
        switch (m_request.command) {
        case TCliCommand::Import: done = importJob(false); break;
        case TCliCommand::Reuse: done = importJob(true); break;
        case TCliCommand::ImportWsdl: done = command([this] { importWsdl(); }); break;
        case TCliCommand::List: done = command([this] { list(); }); break;
        case TCliCommand::Generate: done = command([this] { generate(); }); break;
        case TCliCommand::Xref: done = command([this] { xref(); }); break;
        // None leaves done false, so such a request ends as ExitFailed.
        case TCliCommand::None: break;
        }
        // A stop is reported as an error like any other report here, so a stopped run counts as
        // failed and its document says why.
        if (m_progress.Interrupted())
            RunCommand(&m_reporter, [this] { m_reporter.ShowError(QStringLiteral("Stopped on request"), true); });
        // Both conditions count: a body that ran to its end can still have reported errors that
        // carried on.
        const bool ok = done && m_reporter.ErrorsReported() == 0;
        if (m_request.json) {
            if (!m_outputDir.isEmpty())
                m_document.insert(QStringLiteral("outputDirectory"), m_outputDir);
            m_document.insert(QStringLiteral("ok"), ok);
            m_document.insert(QStringLiteral("errors"), QJsonArray::fromStringList(m_reporter.Errors()));
            // Ends the progress line before the document is written.
            m_progress.ShowProgressWindow(false);
            m_out.write(QJsonDocument(m_document).toJson(QJsonDocument::Indented));
        }
        // ExitDone and ExitFailed; the usage text gives 0 and 1, with 2 for bad usage decided
        // outside this run.
        return ok ? QuenbarCli::ExitDone : QuenbarCli::ExitFailed;
    }

private:
    bool command(const std::function<void()> &body) { return RunCommand(&m_reporter, body); }

    // In JSON mode the output carries only the document, so item lines are dropped.
    void line(const QString &text)
    {
        if (m_request.json)
            return;
        m_progress.ShowProgressWindow(false); // a progress line on the same terminal ends first
        m_out.write((text + QLatin1Char('\n')).toLocal8Bit());
    }

    // Follows m_outputDir, which importJob changes, so each call asks afresh.
    QString repositoryFolder() const { return ReuseJob::RepositoryFolderOf(m_outputDir); }

    // Reading commands never make a repository: OpenRepository would.
    void openExisting(TDM &dm)
    {
        const QString file = QDir(repositoryFolder()).filePath(TDM::DatabaseFileName());
        // Checked before OpenRepository: the report with carryOn false ends the command, so a
        // missing database file is never created by a reading command.
        if (!QFileInfo(file).isFile())
            m_reporter.ShowError(QStringLiteral("No repository in ") + m_outputDir + QStringLiteral(" (") + file
                                     + QStringLiteral(" does not exist)"),
                                 false);
        dm.SetReporter(&m_reporter);
        dm.OpenRepository(repositoryFolder(), false);
    }

    // The window's unattended start, without the window: the settings file
    // beside the program read and applied, the tool root found, the job
    // loaded, then the job's own unattended import. Per-user settings
    // (last folders, program version) are left alone.
    // reuse: the hosted shell's analysis of the job's sources first.
    bool importJob(bool reuse)
    {
        // Made absolute so the document and the summary line name the same file however it was
        // given.
        const QString jobFile = absolutePath(m_request.job);
        m_document.insert(QStringLiteral("job"), jobFile);
        // Its base name makes the settings take over the workbench row.
        TWorkbenchSettings settings(&m_reporter, QDir(m_programFolder).filePath(QStringLiteral("Quenbar")));
        // Reports the failed start as one more error and makes importJob return false.
        const auto fatalStart = [this] {
            RunCommand(&m_reporter, [this] {
                m_reporter.AddError(QStringLiteral("Fatal errors during start, application cannot run!"), true);
            });
            return false;
        };
        bool started = RunCommand(&m_reporter, [&] {
            settings.LoadSettingsText();
            settings.ApplySettings(false);
            // When the applied settings leave KindNumber at 0 the tool root is looked up, with a
            // default-built command line since there is no window's command line here.
            if (settings.Row().KindNumber == 0)
                settings.DetermineToolRoot(TWorkbenchCommandLine());
        });
        // A severity above 1 stops the start even when RunCommand returned true, as reports that
        // carried on still count.
        if (!started || m_reporter.Severity() > 1)
            return fatalStart();
        // The second apply, with true, runs only after the first load and apply passed.
        started = RunCommand(&m_reporter, [&] { settings.ApplySettings(true); });
        if (!started || m_reporter.Severity() > 1)
            return fatalStart();

        TDM dm;
        dm.SetReporter(&m_reporter);
        TReuseJob job(settings, &m_reporter);
        job.SetDataModule(&dm);
        job.SetProgress(&m_progress);
        const bool loaded = RunCommand(&m_reporter, [&] {
            const QFileInfo info(jobFile);
            if (!info.isFile())
                m_reporter.ShowError(QStringLiteral("No job file ") + jobFile, false);
            // suffix() has no dot, so one is added before the case-insensitive compare: "a.JOB"
            // gives ".JOB".
            if (!SameText(QLatin1Char('.') + info.suffix(), settings.Row().JobExtension))
                m_reporter.ShowError(jobFile + QStringLiteral(" is not a job file (*") + settings.Row().JobExtension
                                         + QLatin1Char(')'),
                                     false);
            try {
                job.Load(jobFile);
            } catch (const EAbort &) {
                throw;   // the load said what is wrong itself
            } catch (...) {
                // Any other exception from Load becomes this message; carryOn false ends the
                // load's RunCommand.
                m_reporter.ShowError(QStringLiteral(" Error while loading project definition, it was possibly "
                                                    "generated with an older version of the tool"),
                                     false);
            }
        });
        if (!loaded)
            return false;
        // From here on the repository and the document's output directory are the job's, not the
        // request's.
        m_outputDir = absolutePath(job.OutputDirectory());

        TConverterRun run(job);
        // The hosted shell keeps last folders per user; this tool leaves them alone.
        if (reuse)
            SetSettingsProcedures([](const QString &) { return QString(); }, [](const QString &, const QString &) {});
        // Puts the default procedures back when the run ends, also when it throws.
        const TScopeGuard settingsBack([reuse] {
            if (reuse)
                SetSettingsProcedures({}, {});
        });
        // Status 0 is success; reported errors still fail the run in Exec.
        const int status = reuse ? job.RunUnattendedReuse(run, QDir(m_programFolder).filePath(QStringLiteral("Quenbar")))
                                 : job.RunUnattendedImport(run);
        job.SetModified(false);
        QJsonArray generated;
        for (const TGeneratedInterface &done : job.GeneratedInterfaces())
            generated.append(generatedJson(done));
        m_document.insert(QStringLiteral("files"), generated);
        // Its own RunCommand, so a database error here is reported without losing the files
        // already in the document; an unconnected data module gives an empty list.
        RunCommand(&m_reporter, [&] {
            const std::vector<TInterfaceSummary> interfaces = dm.Connected() ? readInterfaces(dm)
                                                                              : std::vector<TInterfaceSummary>();
            QJsonArray items;
            for (const TInterfaceSummary &s : interfaces)
                items.append(interfaceJson(s));
            m_document.insert(QStringLiteral("interfaces"), items);
            line(QStringLiteral("%1: %2 interfaces in %3").arg(jobFile).arg(interfaces.size()).arg(repositoryFolder()));
        });
        return status == 0;
    }

    // One bulk run: each document is its own transaction, a failing one is
    // reported and the next goes on; a stop ends the list.
    void importWsdl()
    {
        TDM dm;
        dm.SetReporter(&m_reporter);
        // The data module opens or makes the repository in the output folder; unlike openExisting
        // there is no check that it exists first.
        dm.OpenRepository(repositoryFolder(), false);
        dm.SetBulkWrites(true);
        // Ends bulk writes when the import leaves, even by an exception; a failure there is
        // swallowed so it cannot replace the exception under way.
        const TScopeGuard bulkEnds([&dm] {
            try {
                dm.SetBulkWrites(false);
            } catch (...) {
                // The close takes the log back.
            }
        });
        TWsdlImporter importer(dm, m_outputDir, &m_progress);
        QJsonArray files;
        for (const QString &name : m_request.files) {
            // Checked before each document, so a Ctrl-C taken during one ends the list before the
            // next starts.
            if (m_progress.Interrupted())
                break;
            const QString file = absolutePath(name);
            TWsdlImportCounts counts;
            // Each document in its own RunCommand: a failure marks only that file and the loop
            // goes on.
            const bool imported = RunCommand(&m_reporter, [&] { counts = importer.ImportWsdlFile(file); });
            QJsonObject item{{QStringLiteral("file"), file}, {QStringLiteral("ok"), imported}};
            if (imported) {
                item.insert(QStringLiteral("interfaceKey"), counts.interfaceKey);
                item.insert(QStringLiteral("interfaces"), counts.interfaces);
                item.insert(QStringLiteral("operations"), counts.operations);
                item.insert(QStringLiteral("messages"), counts.messages);
                item.insert(QStringLiteral("parameters"), counts.parameters);
                // One port type is the common case and keeps its short line.
                line(QStringLiteral("%1: %2%3 operations, %4 messages, %5 parameters")
                         .arg(file)
                         .arg(counts.interfaces > 1 ? QStringLiteral("%1 interfaces, ").arg(counts.interfaces) : QString())
                         .arg(counts.operations)
                         .arg(counts.messages)
                         .arg(counts.parameters));
            } else if (m_progress.Interrupted()) {
                item.insert(QStringLiteral("stopped"), true);
            } else {
                item.insert(QStringLiteral("error"), m_reporter.LastMessage());
            }
            files.append(item);
        }
        m_document.insert(QStringLiteral("files"), files);
    }

    void list()
    {
        TDM dm;
        openExisting(dm);
        QJsonArray items;
        for (const TInterfaceSummary &s : readInterfaces(dm)) {
            items.append(interfaceJson(s));
            line(QStringLiteral("%1 (%2): %3 operations, %4 messages, %5 parameters")
                     .arg(s.name, s.csvName)
                     .arg(s.operations)
                     .arg(s.messages)
                     .arg(s.parameters));
        }
        m_document.insert(QStringLiteral("interfaces"), items);
    }

    // Every name must be known before anything is written. The files are
    // named as the unattended import names them: over the whole
    // repository, so a file's name does not depend on which were chosen.
    void generate()
    {
        // The settings file beside the program gives the service address,
        // as in an import; without one the default serves.
        if (QFileInfo(QDir(m_programFolder).filePath(QStringLiteral("Quenbar.INI"))).isFile()) {
            TWorkbenchSettings settings(&m_reporter, QDir(m_programFolder).filePath(QStringLiteral("Quenbar")));
            settings.LoadSettingsText();
            settings.ApplySettings(false);
        }
        TDM dm;
        openExisting(dm);
        const std::vector<TInterfaceFile> all = InterfaceFiles::ReadAll(dm);
        std::vector<TInterfaceFile> chosen;
        // No names chooses every interface of the repository.
        if (m_request.names.isEmpty()) {
            chosen = all;
        } else {
            QStringList unknown;
            // Names match without case, and every interface with that name is chosen; kulcs keeps
            // one entry each, so "generate DIR A a" takes A's interfaces once.
            for (const QString &name : m_request.names) {
                bool found = false;
                for (const TInterfaceFile &s : all)
                    if (SameText(s.name, name)) {
                        found = true;
                        const bool taken = std::any_of(chosen.cbegin(), chosen.cend(),
                                                       [&s](const TInterfaceFile &c) { return c.kulcs == s.kulcs; });
                        if (!taken)
                            chosen.push_back(s);
                    }
                if (!found)
                    unknown << name;
            }
            // Every unknown name is reported, carrying on, and then EAbort ends the command before
            // any file is written.
            for (const QString &name : std::as_const(unknown))
                m_reporter.ShowError(QStringLiteral("No interface ") + name + QStringLiteral(" in ") + m_outputDir,
                                     true);
            if (!unknown.isEmpty())
                throw EAbort();
        }
        QJsonArray files;
        // The guard stores the files list even when a generation throws partway, so the document
        // names what was written.
        const TScopeGuard document([&] { m_document.insert(QStringLiteral("files"), files); });
        // One step per interface; StepProgress is where a Ctrl-C turns into a stop request.
        m_progress.StartCounting(int(chosen.size()), QStringLiteral("Generating"));
        std::vector<TGeneratedInterface> done;
        for (const TInterfaceFile &s : chosen) {
            // The paths go to the output below; the messages carry only failures.
            done.push_back(InterfaceFiles::Generate(dm, s, m_outputDir, &m_reporter, false));
            files.append(generatedJson(done.back()));
            m_progress.StepProgress();
        }
        // Runs only when every chosen interface was generated, since a throw leaves the loop; it
        // gets the whole repository's list and those just written.
        InterfaceFiles::RetireStaleFiles(m_outputDir, all, done, &m_reporter);
    }

    // One interface's files as an item of the document, each path also a line.
    QJsonObject generatedJson(const TGeneratedInterface &done)
    {
        QJsonObject item{{QStringLiteral("interface"), done.face.name},
                         {QStringLiteral("csvName"), done.face.csvName}};
        // The two files an interface may have; an empty path becomes JSON null and prints no line.
        for (const auto &[key, path] :
             {std::pair{QStringLiteral("wsdl"), done.wsdl}, std::pair{QStringLiteral("asr"), done.asr}}) {
            item.insert(key, path.isEmpty() ? QJsonValue() : QJsonValue(path));
            if (!path.isEmpty())
                line(path);
        }
        return item;
    }

    void xref()
    {
        TDM dm;
        openExisting(dm);
        m_document.insert(QStringLiteral("name"), m_request.name);
        m_document.insert(QStringLiteral("base"), baseName(m_request.base));
        QJsonArray rows;
        // The rows reached from items called m_request.name in the chosen base; the base stays at
        // its default when --base was not given.
        for (const TCrossrefRow &row : Crossref::Rows(dm, m_request.base, m_request.name)) {
            rows.append(crossrefJson(row));
            line(QStringLiteral("%1 > %2 > %3 (%4) > %5 %6 : %7")
                     .arg(row.interface, row.operation, row.ioname, row.direction, row.depth, row.parametername,
                          row.parametertype));
        }
        m_document.insert(QStringLiteral("rows"), rows);
    }

    const TCliRequest &m_request;
    QString m_programFolder;
    QIODevice &m_out;
    TCliProgress m_progress;
    TCliReporter m_reporter; // ends the progress line: made after it
    QString m_outputDir;
    QJsonObject m_document;
};

// Runs in the signal handler, so it does nothing but set the flag.
void interrupted(int)
{
    QuenbarCli::RequestStop();
}

} // namespace

namespace QuenbarCli {

QString UsageText()
{
    return QStringLiteral(
        "Usage: quenbar-cli COMMAND [--json] ARGUMENTS...\n"
        "\n"
        "Commands:\n"
        "  import JOB                       run the reuse job unattended, as Quenbar -AutoRun:Import does\n"
        "  reuse JOB                        analyse the sources of the job's analysis job, then import as above,\n"
        "                                   as Quenbar -AutoRun:Reuse does\n"
        "  import-wsdl OUTPUT_DIR FILE...   import WSDL files into the repository of OUTPUT_DIR\n"
        "  list OUTPUT_DIR                  the interfaces with their operation, message and parameter counts\n"
        "  generate OUTPUT_DIR [INTERFACE...]\n"
        "                                   write WSDL and ASR files of the interfaces (all when none is named)\n"
        "  xref OUTPUT_DIR NAME [--base interface|operation|message|parameter]\n"
        "                                   the parameters reached from the items of that name (default: parameter)\n"
        "\n"
        "Options:\n"
        "  --json   print one JSON document on stdout instead of a line per item\n"
        "  --help   print this text\n"
        "\n"
        "The repository is OUTPUT_DIR/ParadoxDB/Interfaces.db; generated files go to OUTPUT_DIR/ExportDir,\n"
        "named after the interface, with _ and its CSV name added where interfaces share a name.\n"
        "Messages go to stderr, with a progress line when stderr is a terminal. Ctrl-C stops at the next\n"
        "step; the document under way is rolled back.\n"
        "Exit status: 0 done, 1 failed, 2 bad usage.\n");
}

TCliRequest Parse(const QStringList &arguments)
{
    TCliRequest request;
    // Keeps the first failure only, so later checks cannot hide the first thing wrong.
    const auto fail = [&request](const QString &message) {
        if (request.usageError.isEmpty())
            request.usageError = message;
    };
    QStringList positional;
    bool hasBase = false;
    QString baseText;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Positional when after "--", not starting with '-', or a lone "-"; an empty argument is
        // flagged yet still kept.
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (argument.isEmpty())
                fail(QStringLiteral("An argument is empty"));
            positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            request.help = true;
        } else if (argument == QLatin1String("--json")) {
            request.json = true;
        } else if (argument == QLatin1String("--base")) {
            hasBase = true;
            // The next argument is taken as the value even if it starts with '-'; i is advanced so
            // it is not read again.
            if (i + 1 < arguments.size())
                baseText = arguments.at(++i);
            else
                fail(QStringLiteral("Option --base needs a value"));
        } else if (argument.startsWith(QLatin1String("--base="))) {
            hasBase = true;
            // 7 is the length of "--base=", so "--base=message" leaves "message".
            baseText = argument.mid(7);
        } else {
            fail(QStringLiteral("Unknown option ") + argument);
        }
    }
    // Help wins over whatever else is wrong: it is what was asked for.
    if (request.help) {
        // A help request returns before the command is looked up, so "--help" alone is valid.
        request.usageError.clear();
        return request;
    }
    if (positional.isEmpty()) {
        fail(QStringLiteral("No command given"));
        return request;
    }
    const TCommandInfo *info = findCommand(positional.first());
    if (!info) {
        fail(QStringLiteral("Unknown command ") + positional.first());
        return request;
    }
    request.command = info->command;
    const QStringList args = positional.mid(1);
    const QString name = QLatin1String(info->name);
    // Counts are checked on the arguments after the command name.
    if (args.size() < info->minArguments)
        fail(QStringLiteral("Missing arguments for ") + name);
    if (info->maxArguments >= 0 && args.size() > info->maxArguments)
        fail(QStringLiteral("Too many arguments for ") + name);
    // --base belongs to xref alone; with another command it is a usage error.
    if (hasBase && info->command != TCliCommand::Xref)
        fail(QStringLiteral("Unknown option --base for ") + name);
    if (hasBase && info->command == TCliCommand::Xref) {
        const TBaseInfo *base = nullptr;
        // The names are distinct, so at most one row matches.
        for (const TBaseInfo &b : kBases)
            if (baseText == QLatin1String(b.name))
                base = &b;
        if (base)
            request.base = base->base;
        else
            fail(QStringLiteral("Unknown base ") + baseText
                 + QStringLiteral(" (interface, operation, message or parameter)"));
    }
    // Any failure returns before the arguments are read, as args.at would go out of range with too
    // few.
    if (!request.usageError.isEmpty())
        return request;
    switch (info->command) {
    case TCliCommand::Import:
    case TCliCommand::Reuse:
        request.job = args.at(0);
        break;
    case TCliCommand::ImportWsdl:
        request.outputDir = args.at(0);
        request.files = args.mid(1);
        break;
    case TCliCommand::List:
        request.outputDir = args.at(0);
        break;
    case TCliCommand::Generate:
        request.outputDir = args.at(0);
        request.names = args.mid(1);
        break;
    case TCliCommand::Xref:
        request.outputDir = args.at(0);
        request.name = args.at(1);
        break;
    case TCliCommand::None:
        break;
    }
    return request;
}

// Only an atomic store, so it may be called from the signal handler.
void RequestStop()
{
    g_stopRequested.store(true);
}

void InstallInterruptHandler()
{
    // SA_RESETHAND puts the default action back after the first SIGINT, so a second Ctrl-C ends
    // the process at once; SA_RESTART restarts interrupted system calls instead of failing them
    // with EINTR.
    struct sigaction action = {};
    action.sa_handler = interrupted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

// The run's reporter and progress live only for this call.
int Run(const TCliRequest &request, const QString &programFolder, QIODevice &out, bool showProgress)
{
    TCliRun run(request, programFolder, out, showProgress);
    return run.Exec();
}

} // namespace QuenbarCli
