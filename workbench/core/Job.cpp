/*
 * Holds a reuse job's state: names, folders, the source list with its name holders, and the two
 * memo texts. It loads and saves that state from a stream-to-ini job file and serves as the
 * converter run's IConverterRunHost. Save starts from the lines the last load or save kept,
 * replacing only the properties section and the components it knows, so other lines in the file
 * survive. Setters go through assign and emit Changed only when a value really changes. The
 * unattended runs lock the output directory, run the hosted analysis, take its CSV exports into
 * the source list, run the converters, generate every interface and save the job if it was
 * modified.
 */
#include "Job.h"

#include "HostedAnalysis.h"

#include "Commands.h"
#include "Errors.h"
#include "FolderGuard.h"
#include "QuenbarDB.h"
#include "Reporting.h"
#include "ScriptGenerator.h"
#include "SharedRoutinesCommon.h"
#include "SourceList.h"
#include "StreamToIniCore.h"
#include "StringListHolder.h"
#include "WorkbenchSettings.h"
#include "WsdlGenerator.h"
#include "WsdlImport.h"

#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlQuery>

using namespace StreamToIniFormat;

namespace {

// A setting whose comma text gives the caption item (first field) and the language code (second
// field). Load refuses a job when it has fewer than two fields.
const QString kStartKey = QStringLiteral("BussinesLogicGeneration");

// The names of the job's components in job files.
const QString kProductEdit = QStringLiteral("EditProductName");
const QString kSystemEdit = QStringLiteral("EditSystemName");
const QString kCommonRootEdit = QStringLiteral("EditCommonRoot");
const QString kOutputFrame = QStringLiteral("FrameFindDirectoryOutputDir");
const QString kSourceList = QStringLiteral("CheckListBoxSelectedFiles");
const QString kNames = QStringLiteral("STLHCentral_Name");
const QString kStatuses = QStringLiteral("STLHCentral_Other");
// Per-user: the language button chosen in the hosted shell last.
const QString kAnalysisLanguage = QStringLiteral("AnalysisLanguage");
const QString kNewFileNames = QStringLiteral("NewFileNames");
const QString kLongExtensions = QStringLiteral("Longextensions");

QString path(const QString &name)
{
    // Components are keyed as "<form name>.<component>" in job files.
    return TReuseJob::FormName() + u'.' + name;
}

// Where lines for a component the file does not hold yet go: before the
// end marker, or at the end.
int insertionPoint(const TStreamToIniCore &ini)
{
    const int end = ini.indexOf(EndMarker);
    // A file without the end marker gets new lines appended at its end.
    return end < 0 ? ini.count() : end;
}

void writeEntry(TStreamToIniCore &ini, const QString &section, const QString &name, const QString &value)
{
    const int key = ini.IndexOfName(name);
    if (key >= 0) {
        // The name is written back as the file spells it; only the value changes.
        ini.setLine(key, ini.nameAt(key) + u'=' + value);
        return;
    }
    // At the end of its section's entries, or in a new section before the end marker.
    const int sectionLine = ini.indexOf(section);
    if (sectionLine >= 0) {
        ini.insert(ini.ListBlockEnd(sectionLine + 1), name + u'=' + value);
        return;
    }
    int at = insertionPoint(ini);
    // The section header goes in first and at moves past it, so the entry follows its header.
    ini.insert(at++, section);
    ini.insert(at, name + u'=' + value);
}

// Puts a component's lines, as the save pass writes them (its header, its
// key line, then its block), in place of the file's: the block after the
// key line is replaced, or the whole component added when the file lacks it.
// Text blocks (memos, holders) may hold empty lines and end only at a section.
void writeComponent(TStreamToIniCore &ini, const QString &name, const TStreamToIniCore &written, bool textBlock)
{
    const int key = ini.IndexOfName(path(name));
    if (key < 0) {
        const int at = insertionPoint(ini);
        for (int i = 0; i < written.count(); ++i)
            ini.insert(at + i, written.at(i));
        return;
    }
    const int first = key + 1;
    const int end = textBlock ? ini.TextBlockEnd(first) : ini.ListBlockEnd(first);
    // Removed from the back so the indices still to be removed stay valid.
    for (int i = end - 1; i >= first; --i)
        ini.removeAt(i);
    // The first two written lines are the header and key line the file already has, so only the
    // block from index 2 on replaces the old block.
    for (int i = 2; i < written.count(); ++i)
        ini.insert(first + i - 2, written.at(i));
}

THolderData readHolder(const TStreamToIniCore &ini, const QString &name)
{
    THolderData data;
    const int key = ini.IndexOfKey(path(name));
    // A component the file lacks gives empty data, and applyHolder then leaves the holder empty.
    if (key >= 0)
        ini.ReadStringListHolder(key, data);
    return data;
}

void applyHolder(TStringListHolder &holder, const THolderData &data)
{
    holder.clear();
    holder.AddData(data);
}

} // namespace

// ---- Construction -------------------------------------------------------------------

TReuseJob::TReuseJob(TWorkbenchSettings &settings, IReporter *reporter, TStringListHolder *names,
                     TStringListHolder *statuses, const TSourceListHooks &hooks, QObject *parent)
    : QObject(parent), m_settings(settings), m_reporter(reporter)
{
    // Every hook the caller leaves unset falls back to this job's state. The lambdas capture this,
    // which is safe because the job owns m_sources.
    TSourceListHooks h = hooks;
    if (!h.Reporter)
        h.Reporter = reporter;
    if (!h.OutputDirectory)
        h.OutputDirectory = [this] { return m_outputDirectory; };
    if (!h.LanguageCode)
        h.LanguageCode = [this] { return m_languageCode; };
    if (!h.SettingValue)
        h.SettingValue = [this](const QString &name) { return m_settings.ValueOf(name); };
    if (!h.BigDirectoryLimit)
        h.BigDirectoryLimit = [this] { return m_settings.BigDirectoryLimit(); };
    if (!h.MaxDirDepth)
        h.MaxDirDepth = [this] { return m_maxDirDepth; };
    if (!h.CheckJobNames)
        h.CheckJobNames = [this] {
            // Cleared so that DerivedJobName derives the name again from product and system.
            m_jobName.clear();
            SetJobNameFromFile(DerivedJobName());
        };
    if (!h.MarkModified)
        h.MarkModified = [this] { SetModified(true); };
    if (!h.ShowNamesPage)
        h.ShowNamesPage = [this] { emit NamesPageWanted(); };
    if (!h.RemoveInterface)
        h.RemoveInterface = [this](const QString &csvName) {
            if (m_dm)
                m_dm->DeleteInterfaceByCSVName(csvName);
        };
    m_sources = std::make_unique<TSourceList>(h, names, statuses);
    // A converter's document goes straight to the repository; a list of
    // them is written as one bulk run.
    IConverterRunHost::ImportWsdl = [this](const QString &path) { ImportWsdlDocument(path); };
    ImportsUnderway = [this](bool underway) {
        if (m_dm)
            m_dm->SetBulkWrites(underway);
    };
    // A new common root counts as a change of the job.
    connect(m_sources.get(), &TSourceList::CommonRootChanged, this, &TReuseJob::Changed);
}

TReuseJob::~TReuseJob() = default;

const TAnalTypeConstants &TReuseJob::Row() const
{
    return m_settings.Row();
}

void TReuseJob::SetProgress(IProgress *progress)
{
    m_progress = progress;
    m_sources->SetProgress(progress);
}

// ---- State -------------------------------------------------------------------------

template <typename T>
void TReuseJob::assign(T &member, const T &value)
{
    // Equal values emit nothing. Setting the product to the name it already has sends no Changed.
    if (member == value)
        return;
    member = value;
    emit Changed();
}

void TReuseJob::SetProductName(const QString &name) { assign(m_product, name); }
void TReuseJob::SetSystemName(const QString &name) { assign(m_system, name); }
void TReuseJob::SetLanguageCode(const QString &code) { assign(m_languageCode, code); }
void TReuseJob::SetQuenbarJobName(const QString &name) { assign(m_quenbarJobName, name); }
void TReuseJob::SetInterfaceType(const QString &type) { assign(m_interfaceType, type); }
void TReuseJob::SetMaxDirDepth(int depth) { assign(m_maxDirDepth, depth); }
void TReuseJob::SetListWidth(int width) { assign(m_listWidth, width); }
void TReuseJob::SetStopRequested(bool stop) { assign(m_stopRequested, stop); }
void TReuseJob::SetNewFileNames(const QStringList &lines) { assign(m_newFileNames, lines); }
void TReuseJob::SetLongExtensions(const QStringList &lines) { assign(m_longExtensions, lines); }
void TReuseJob::SetCaption(const QString &caption) { assign(m_caption, caption); }

void TReuseJob::SetJobName(const QString &name)
{
    assign(m_jobName, name);
}

void TReuseJob::SetJobNameFromFile(const QString &fileName)
{
    // "*" and an empty name both mean no job name.
    const bool none = fileName.isEmpty() || fileName == QLatin1String("*");
    // completeBaseName keeps inner dots: "Jobs/alpha.v2.job" gives "alpha.v2".
    SetJobName(none ? QString() : QFileInfo(fileName).completeBaseName());
    SetCaption(ReuseJob::CaptionWithJobName(m_caption, m_jobName));
}

QString TReuseJob::DerivedJobName()
{
    // Only an empty name is derived. A name once set stays until cleared.
    if (m_jobName.isEmpty()) {
        // Invalid names are reported but not refused, and the name is derived from them anyway.
        if (!ReuseJob::NameIsValid(m_product) && m_reporter)
            m_reporter->ShowError(QStringLiteral("Product name missing or incorrect"), false);
        if (!ReuseJob::NameIsValid(m_system) && m_reporter)
            m_reporter->ShowError(QStringLiteral("System name missing or incorrect"), false);
        assign(m_jobName, ReuseJob::DeriveJobName(m_product, m_system));
    }
    return m_jobName;
}

void TReuseJob::SetProjectDirectory(const QString &folder)
{
    // Stored paths are read back into this program's form and always end in "/".
    assign(m_projectDirectory, WithTrailingChar(FromStoredPath(folder), QLatin1Char('/')));
}

void TReuseJob::SetOutputDirectory(const QString &folder)
{
    // As given: the window's field normalises the text when it is left.
    assign(m_outputDirectory, folder);
}

void TReuseJob::SetBatchRunning(bool running)
{
    assign(m_batchRunning, running);
}

void TReuseJob::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    // Both signals go out, so listeners that watch only Changed still see a change in the modified
    // state.
    emit ModifiedChanged(modified);
    emit Changed();
}

QString TReuseJob::ConverterChoice(int kind) const
{
    // Kinds run from 1 to ConverterKinds. Slot 0 is unused, and other kinds read empty or are
    // ignored when set.
    return kind >= 1 && kind <= TConverterRun::ConverterKinds ? m_converterChoice[kind] : QString();
}

void TReuseJob::SetConverterChoice(int kind, const QString &program)
{
    if (kind >= 1 && kind <= TConverterRun::ConverterKinds)
        assign(m_converterChoice[kind], program);
}

// ---- Job file ------------------------------------------------------------------------

TJobProperties TReuseJob::Properties() const
{
    TJobProperties p;
    p.ProjectName = m_jobName;
    p.ProjectProductName = m_product;
    p.ProjectSystemName = m_system;
    p.BatchRunning = m_batchRunning;
    p.ProjectDirectory = m_projectDirectory;
    p.LanguageCode = m_languageCode;
    p.ToolRoot = m_settings.ToolRoot();
    p.ProjectInterFaceType = m_interfaceType;
    p.MaxDirDepth = m_maxDirDepth;
    p.ProjectCommonRoot = m_sources->CommonRoot();
    p.SelectedFilesScreenWidth = m_listWidth;
    p.QuenbarJobName = m_quenbarJobName;
    return p;
}

void TReuseJob::Load(const QString &fileName)
{
    TStreamToIniCore ini;
    ini.LoadFromFile(fileName);
    // A file cut short would load as a smaller job: it is refused.
    if (!ini.Complete()) {
        if (m_reporter)
            m_reporter->ShowError(DamagedJobText(QFileInfo(fileName).absoluteFilePath()), false);
        throw EFileError(DamagedJobText(QFileInfo(fileName).absoluteFilePath()));
    }
    const TJobProperties p = ReuseJob::ReadProperties(ini);
    const QStringList start = SplitCommaText(m_settings.ValueOf(kStartKey), TCommaBlanks::Trim);
    if (start.size() < 2) {
        if (m_reporter)
            m_reporter->AddError(ReuseJob::CorruptSettingsText(m_settings.SettingsFilePath(), kStartKey), true);
        throw EAbort();
    }
    // Read everything before changing anything: a bad file leaves the job as it was.
    QList<TCheckListItem> items;
    if (const int key = ini.IndexOfKey(path(kSourceList)); key >= 0)
        ini.ReadCheckListItems(key, false, items);
    const THolderData names = readHolder(ini, kNames);
    const THolderData statuses = readHolder(ini, kStatuses);
    const auto memo = [&](const QString &name) {
        const int key = ini.IndexOfKey(path(name));
        return key < 0 ? QStringList() : ini.ReadMemoLines(key);
    };
    const auto edit = [&](const QString &name, const QString &fallback) {
        const int key = ini.IndexOfName(path(name));
        return key < 0 ? fallback : ini.valueAt(key);
    };
    // Without a stored project directory, the job file's own folder is used.
    const QString projectDirectory = WithTrailingChar(
        FromStoredPath(p.ProjectDirectory.isEmpty() ? QFileInfo(fileName).absolutePath() : p.ProjectDirectory),
        QLatin1Char('/'));
    // The output directory defaults to project directory plus project name, for example "C:/Jobs/"
    // and "Alpha" give "C:/Jobs/Alpha".
    const QString outputDir = edit(kOutputFrame + QStringLiteral(".Edit"), projectDirectory + p.ProjectName);

    m_fileName = QFileInfo(fileName).absoluteFilePath();
    // The lines are kept so that Save patches them instead of writing a new file.
    m_fileLines = ini.lines();
    m_languageCode = start.at(1);
    m_caption = ReuseJob::CaptionWithItem(Row().AppCaption + QStringLiteral(" - "), start.at(0));
    m_product = edit(kProductEdit, p.ProjectProductName);
    m_system = edit(kSystemEdit, p.ProjectSystemName);
    m_projectDirectory = projectDirectory;
    m_outputDirectory = ReuseJob::NormalizeOutputDirectory(FromStoredPath(outputDir));
    m_interfaceType = p.ProjectInterFaceType;
    m_maxDirDepth = p.MaxDirDepth;
    m_batchRunning = p.BatchRunning;
    m_listWidth = p.SelectedFilesScreenWidth;
    m_quenbarJobName = p.QuenbarJobName;
    m_newFileNames = memo(kNewFileNames);
    m_longExtensions = memo(kLongExtensions);
    applyHolder(*m_sources->Names(), names);
    applyHolder(*m_sources->Statuses(), statuses);
    m_sources->SetItems(items);
    m_sources->SetCommonRoot(p.ProjectCommonRoot);
    // Cleared first so that SetJobNameFromFile sets the name and the caption from the file even
    // when they match.
    m_jobName.clear();
    SetJobNameFromFile(p.ProjectName);
    // A job whose output directory is gone gets its folders again; one that
    // cannot be an output directory (a relative path) gets nothing made.
    if (ReuseJob::OutputDirectoryProblem(m_outputDirectory).isEmpty() && !QFileInfo(m_outputDirectory).isDir()) {
        QDir().mkpath(WorkDir());
        QDir().mkpath(StagingDir());
    }
    // A batch that was running when the job was saved must be looked at.
    m_modified = p.BatchRunning;
    emit ModifiedChanged(m_modified);
    emit Changed();
}

void TReuseJob::Save(const QString &fileName)
{
    // An empty fileName saves to the file last loaded or saved.
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    if (target.isEmpty())
        throw EFileError(QStringLiteral("The job has no file to be saved to"));
    TStreamToIniCore ini;
    ini.setLines(m_fileLines);

    // The properties section in place of the old one (or first).
    TStreamToIniCore properties;
    ReuseJob::WriteProperties(properties, Properties());
    int at = ini.indexOf(QStringLiteral("[Properties]"));
    if (at >= 0) {
        // The removal starts at at, so the section header goes too and is written again from
        // properties.
        const int end = ini.ListBlockEnd(at + 1);
        for (int i = end - 1; i >= at; --i)
            ini.removeAt(i);
    } else {
        // Without a properties section, it goes right after the file format line, or at the top of
        // the file.
        at = ini.IndexOfName(FileFormatName) >= 0 ? ini.IndexOfName(FileFormatName) + 1 : 0;
    }
    for (int i = 0; i < properties.count(); ++i)
        ini.insert(at + i, properties.at(i));

    writeComponents(ini);
    ini.SaveToFile(target);
    // The saved lines become the base of the next save.
    m_fileName = QFileInfo(target).absoluteFilePath();
    m_fileLines = ini.lines();
    SetModified(false);
}

void TReuseJob::writeComponents(TStreamToIniCore &ini) const
{
    const QString edits = KindSection(skEdit);
    // An empty caption is never written, and an existing caption entry keeps its old value.
    if (!m_caption.isEmpty())
        writeEntry(ini, KindSection(skCaption), path(QStringLiteral("Caption")), m_caption);
    writeEntry(ini, KindSection(skFrameEdits), path(kOutputFrame + QStringLiteral(".Edit")), m_outputDirectory);
    writeEntry(ini, edits, path(kProductEdit), m_product);
    writeEntry(ini, edits, path(kSystemEdit), m_system);
    writeEntry(ini, edits, path(kCommonRootEdit), m_sources->CommonRoot());

    TStreamToIniCore list;
    list.AppendCheckListBox(FormName(), kSourceList, m_sources->Items());
    writeComponent(ini, kSourceList, list, false);
    for (const auto &[name, holder] : {std::pair{kNames, m_sources->Names()}, std::pair{kStatuses, m_sources->Statuses()}}) {
        TStreamToIniCore written;
        written.AppendStringListHolder(FormName(), name, holder->Data());
        writeComponent(ini, name, written, true);
    }
    for (const auto &[name, lines] : {std::pair{kNewFileNames, m_newFileNames}, std::pair{kLongExtensions, m_longExtensions}}) {
        // An empty memo is not added to a file that lacks it, but one already in the file is
        // emptied.
        if (lines.isEmpty() && ini.IndexOfName(path(name)) < 0)
            continue;
        TStreamToIniCore written;
        written.AppendMemo(FormName(), name, lines);
        writeComponent(ini, name, written, true);
    }
}

// ---- Work --------------------------------------------------------------------------------

void TReuseJob::ImportWsdlDocument(const QString &path)
{
    if (!m_dm)
        throw EQuenbarError(QStringLiteral("No repository for ") + path);
    // The importer writes into the repository and takes the output directory and progress of the
    // job.
    TWsdlImporter importer(*m_dm, m_outputDirectory, m_progress);
    importer.ImportWsdlFile(path);
}

std::vector<TGeneratedInterface> TReuseJob::GenerateAllInterfaces()
{
    // With no data module nothing is generated, and the unattended run ends without interface
    // files.
    if (!m_dm)
        return {};
    // The repository is opened from the output directory's repository folder on first need.
    if (!m_dm->Connected())
        m_dm->OpenRepository(ReuseJob::RepositoryFolderOf(m_outputDirectory), false);
    return InterfaceFiles::GenerateAll(*m_dm, m_outputDirectory, m_reporter);
}

namespace {

// The output directory taken for a whole unattended run (a second program's
// run there is refused); null after the refusal was reported.
std::unique_ptr<TOutputDirectoryLock> takeOutputDirectory(const QString &folder, IReporter *reporter)
{
    const QString problem = ReuseJob::OutputDirectoryProblem(folder);
    try {
        if (!problem.isEmpty())
            throw EQuenbarError(problem);
        // The folder is made before it is locked, so a job whose output directory was never
        // created can still run.
        QDir().mkpath(folder);
        return std::make_unique<TOutputDirectoryLock>(folder);
    } catch (const EQuenbarError &e) {
        // The refusal counts as an error, so the unattended run's exit code is 1.
        if (reporter)
            reporter->AddError(e.message(), true);
    }
    return nullptr;
}

} // namespace

int TReuseJob::RunUnattendedImport(TConverterRun &run)
{
    m_generated.clear();
    // The lock lives until this function returns, over the converters, the generation and the
    // save.
    const std::unique_ptr<TOutputDirectoryLock> taken = takeOutputDirectory(m_outputDirectory, m_reporter);
    if (!taken)
        return 1;
    RunCommand(m_reporter, [&] {
        run.ActRunCSVToWSDL();
        // While a converter is still being watched, a local event loop runs until runEnded; it is
        // checked again after connecting so the loop starts only while a run is still watched.
        if (run.Watching()) {
            QEventLoop wait;
            connect(&run, &TConverterRun::runEnded, &wait, &QEventLoop::quit);
            if (run.Watching())
                wait.exec();
        }
        // Generation follows only when the converter step did not raise; a raise skips the rest of
        // the command.
        m_generated = GenerateAllInterfaces();
        if (m_modified) {
            // A SaveJob hook, when set, saves in place of Save.
            if (SaveJob)
                SaveJob();
            else
                Save();
        }
    });
    // Exit code 1 when any error was reported during the run, 0 otherwise.
    return m_reporter && m_reporter->ErrorsReported() > 0 ? 1 : 0;
}

// ---- The analysis hand-off -------------------------------------------------------------

Ostrin::TShellHost TReuseJob::AnalysisHost(const QString &languageButton)
{
    const QString out = WithTrailingChar(m_outputDirectory, QLatin1Char('/'));
    Ostrin::TShellHost host;
    host.OutputDirectory = m_outputDirectory;
    // With no button given, the last one saved per user is used, or "RadioButtonJava1" on first
    // use.
    host.ActiveLanguage = languageButton.isEmpty()
                              ? ReadSetting(kAnalysisLanguage, QStringLiteral("RadioButtonJava1"))
                              : languageButton;
    host.ProductName = m_product;
    host.SystemName = m_system;
    host.ProjectDirectory = out;
    host.Version = QStringLiteral("1.0");
    // For example "C:/Out/" plus derived name "ProdSys" plus job name "A" gives "C:/Out/ProdSysA".
    host.HostJobPath = out + DerivedJobName() + m_quenbarJobName;
    // A shell that saves nothing leaves the name of its job as it was.
    host.ProjectSubVersion = m_quenbarJobName;
    return host;
}

void TReuseJob::TakeAnalysisHost(const Ostrin::TShellHost &host)
{
    // Takes back whatever name the shell left, which is the old one if it saved nothing.
    SetQuenbarJobName(host.ProjectSubVersion);
    if (!host.ActiveLanguage.isEmpty())
        WriteSetting(kAnalysisLanguage, host.ActiveLanguage);
}

QStringList TReuseJob::TakeAnalyserExports(const QString &shellOutputDirectory)
{
    // Our analyser writes one export per program (the export format holds
    // one program), in folders that mirror the sources: then each joins.
    const QString exports = WithTrailingChar(shellOutputDirectory, QLatin1Char('/')) + QStringLiteral("Exports");
    QStringList exported;
    // A single export named after the system wins. Only without it is every CSV below Exports
    // taken.
    const QString systemExport = exports + QLatin1Char('/') + m_system + QStringLiteral(".csv");
    if (QFileInfo::exists(systemExport)) {
        exported << systemExport;
    } else {
        QDirIterator it(exports, {QStringLiteral("*.csv")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            exported << it.next();
        // Sorted so that, of two exports with one name, the same one comes first on every run.
        exported.sort();
    }
    // The base name is the interface's CSV name: two files of one name would
    // import over each other.
    static const QRegularExpression generated(QStringLiteral("^SRC\\d{4}(_\\d+)?$"), QRegularExpression::CaseInsensitiveOption);
    // Sources from before this call. Only these can be replaced, so an export taken now is never
    // removed by a later one.
    QStringList earlier;
    for (int row = 0; row < m_sources->Count(); ++row)
        earlier << m_sources->PathAt(row);
    QStringList taken;
    QHash<QString, QString> takenByName;
    for (const QString &file : std::as_const(exported)) {
        const QString base = QFileInfo(file).completeBaseName();
        if (generated.match(base).hasMatch()) {
            // A result the renaming did not reach has no program name to import under.
            if (m_reporter)
                m_reporter->ShowWarning(QStringLiteral("%1 still has its staged name and is left out").arg(file));
            continue;
        }
        // Names are compared without case, as the CSV names under which they import.
        const QString key = base.toUpper();
        if (takenByName.contains(key)) {
            if (m_reporter)
                m_reporter->AddError(QStringLiteral("The analyser's exports %1 and %2 share a name; only the first is taken")
                                         .arg(takenByName.value(key), file),
                                     true);
            continue;
        }
        takenByName.insert(key, file);
        // Removed first so that adding the file again does not list it twice.
        m_sources->RemoveSourceFile(file);
        // An older source of the same name would import over the fresh export: the export replaces it.
        for (int row = m_sources->Count() - 1; row >= 0; --row) {
            const QString path = m_sources->PathAt(row);
            if (earlier.contains(path) && path != file && QFileInfo(path).completeBaseName().toUpper() == key) {
                if (m_reporter)
                    m_reporter->ShowWarning(QStringLiteral("%1 is replaced by the analyser's export %2").arg(path, file));
                m_sources->RemoveSourceFile(row);
            }
        }
        m_sources->AddSourceFile(file);
        taken << file;
    }
    // Refreshed once after all changes, not once per export.
    m_sources->RefreshSourceList();
    return taken;
}

int TReuseJob::RunUnattendedReuse(TConverterRun &run, const QString &programPath)
{
    // The analysis of the COBOL sources the shell's job holds.
    if (!m_reporter)
        return 1;   // an unattended run must be able to say what went wrong
    // The analysis and the import after it: no other run comes in between.
    const std::unique_ptr<TOutputDirectoryLock> outputTaken = takeOutputDirectory(m_outputDirectory, m_reporter);
    if (!outputTaken)
        return 1;
    Ostrin::TShellHost host;
    // A job without usable names ends here with its message.
    bool analysed = RunCommand(m_reporter, [&] { host = AnalysisHost(QStringLiteral("RadioButtonCob85")); });
    if (analysed) {
        analysed = RunHostedAnalysis(host, 3, programPath, m_reporter,
                                     [this] { return m_progress && m_progress->StopRequested(); });
        // The shell's job name is kept and the job marked modified, so the import step saves it.
        SetQuenbarJobName(host.ProjectSubVersion);
        SetModified(true);
    }
    if (!analysed) {
        if (m_reporter)
            m_reporter->AddError(QStringLiteral("The analysis of the sources failed, nothing was imported"), true);
        return 1;
    }
    QStringList taken;
    if (!RunCommand(m_reporter, [&] { taken = TakeAnalyserExports(host.OutputDirectory); }))
        return 1;
    // Reported as an error, so the exit code is 1, yet the import still runs over the sources the
    // list already has.
    if (taken.isEmpty())
        m_reporter->AddError(QStringLiteral("The analyser left no export in ") + host.OutputDirectory
                                 + QStringLiteral("/Exports"),
                             true);
    return RunUnattendedImport(run);
}

// ---- IConverterRunHost -----------------------------------------------------------------

QString TReuseJob::appName()
{
    return Row().AppName;
}

QString TReuseJob::commonRoot()
{
    return m_sources->CommonRoot();
}

QString TReuseJob::converterProgram(int kind)
{
    const QString chosen = ConverterChoice(kind);
    // An empty choice or "?" falls back to the settings' default for the kind:
    // "WSDLProc_Processor" for kind 1, "WSDLObjt_Processor" for any other.
    if (!chosen.isEmpty() && chosen != QLatin1String("?"))
        return chosen;
    return m_settings.ConverterDefault(kind == 1 ? QStringLiteral("WSDLProc_Processor")
                                                 : QStringLiteral("WSDLObjt_Processor"));
}

TConverterRunFlags TReuseJob::runFlags()
{
    TConverterRunFlags f;
    f.BlindRun = m_settings.BlindRun();
    f.CaptureLog = m_settings.CaptureLog();
    f.DOSBoxActive = m_settings.DOSBoxActive();
    f.DOSBoxProgram = m_settings.DOSBoxProgram();
    f.DOSBoxConfigFile = m_settings.DOSBoxConfigFile();
    f.DeleteAfter = m_settings.DeleteAfter();
    f.DeleteAfterControl = m_settings.DeleteAfterControl();
    f.BigDirectoryLimit = m_settings.BigDirectoryLimit();
    return f;
}

QStringList TReuseJob::sourceLines() { return m_sources->Lines(); }
bool TReuseJob::sourceChecked(int position) { return m_sources->CheckedAt(position); }
void TReuseJob::disableSource(int position) { m_sources->DisableSource(position); }
QStringList TReuseJob::holderPaths() { return m_sources->HolderPaths(); }
QList<int> TReuseJob::holderKinds() { return m_sources->HolderKinds(); }
void TReuseJob::checkSourcesSelected() { m_sources->CheckSourcesSelected(); }
void TReuseJob::refreshSourceList() { m_sources->RefreshSourceList(); }
void TReuseJob::updateSourceCountCaption() { m_sources->UpdateGroupCaption(); }

void TReuseJob::leaveOutputDirectory()
{
    // A window's handler, when set, takes over the leave handling completely.
    if (OnLeaveOutputDirectory) {
        OnLeaveOutputDirectory();
        return;
    }
    const QString problem = ReuseJob::OutputDirectoryProblem(m_outputDirectory);
    // A problem is only shown. The text is still normalised and kept.
    if (!problem.isEmpty() && m_reporter)
        m_reporter->ShowError(problem, false);
    SetOutputDirectory(ReuseJob::NormalizeOutputDirectory(m_outputDirectory));
    // Marked modified even when the normalised text is unchanged, as leaving the field counts as
    // an edit.
    SetModified(true);
}

void TReuseJob::setApplicationTitle(const QString &title)
{
    assign(m_applicationTitle, title);
}

void TReuseJob::setBatchRunning(bool running)
{
    SetBatchRunning(running);
    // The host's version also marks the job modified; SetBatchRunning alone does not.
    SetModified(true);
}

void TReuseJob::SetBusyPreparing(bool busy)
{
    assign(m_busyPreparing, busy);
}

void TReuseJob::SetCancelRunEnabled(bool enabled)
{
    assign(m_cancelRunEnabled, enabled);
}

void TReuseJob::setLogViewsEnabled(bool enabled)
{
    assign(m_logViewsEnabled, enabled);
}

void TReuseJob::viewProductLog()
{
    // Without a handler the request does nothing.
    if (OnViewProductLog)
        OnViewProductLog();
}
