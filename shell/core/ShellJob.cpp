/*
 * Keeps the analysis shell's job state apart from any widget and moves it to and from an ini-style
 * job file through TStreamToIniCore. Name setters go through setName and validateName, which call
 * OnNameError to point the window at the edit and then report through the reporter's
 * ErrorAndAbort. SaveJob writes through WriteJobFile: first the job's own keys, then writeLists,
 * then the window's WriteSourceParts and WriteWindowState hooks. LoadJob reads back through
 * readJob and readLists in the same order and then lets the language load its definitions. NewJob,
 * OpenJob, DropJobFiles and CloseRequest settle unsaved changes through SetModified(false) before
 * they touch the job, while hosted kinds take their names in ApplyHost and receive saved paths in
 * recordForHost.
 */
#include "ShellJob.h"

#include "Errors.h"
#include "LanguageSelection.h"
#include "PathPickerLogic.h"
#include "Reporting.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"
#include "ShellSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace StreamToIniFormat;

namespace {

const QString kProductMessage = QStringLiteral("Product name missing or incorrect");
const QString kSystemMessage = QStringLiteral("System name missing or incorrect");
const QString kVersionMessage = QStringLiteral("Version missing or incorrect (0..9 and . are accepted)");
// The message starts with a space and is passed to AddError exactly as written.
const QString kLoadError =
    QStringLiteral(" Error while loading project definition, it was possibly generated with an older version of the tool");
// WriteJobFile and readJob both use this key name, so they stay in step.
const QString kActiveRadioButton = QStringLiteral("ActiveRadioButton");

// Drops trailing slashes but never the last character, so "C:/out//" becomes "C:/out" and a lone
// "/" stays "/".
QString withoutTrailingDelimiter(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

// The range 0..3 is the one SetMetricWeight accepts. Any other value gives an empty string.
QString WeightName(int weight)
{
    switch (weight) {
    case 0: return QStringLiteral("Off");
    case 1: return QStringLiteral("Normal");
    case 2: return QStringLiteral("Double");
    case 3: return QStringLiteral("High");
    default: return QString();
    }
}

// Neither argument is owned. The assertion only catches a null reporter in builds where Q_ASSERT
// is active.
TShellJob::TShellJob(TShellSettings &settings, IReporter *reporter) : m_settings(settings), m_reporter(reporter)
{
    Q_ASSERT(m_reporter);
}

const Ostrin::TAnalTypeConstants &TShellJob::Row() const { return m_settings.Row(); }
int TShellJob::Kind() const { return m_settings.Row().KindNumber; }
// Hosted-ness depends only on the kind number in the settings row, so every hosted branch below
// follows the settings.
bool TShellJob::Hosted() const { return Ostrin::IsHostedKind(Kind()); }

// Does nothing without a host. The output directory goes through the same slash trimming as
// SetOutputDirectory.
void TShellJob::ApplyHost()
{
    if (!m_host)
        return;
    m_product = m_host->ProductName;
    m_system = m_host->SystemName;
    m_version = m_host->Version;
    m_outputDirectory = withoutTrailingDelimiter(FromStoredPath(m_host->OutputDirectory));
    m_projectFolder = FromStoredPath(m_host->ProjectDirectory);
    // An empty host language keeps the active button the job already has, instead of clearing it.
    if (!m_host->ActiveLanguage.isEmpty()) {
        m_activeButton = m_host->ActiveLanguage;
        m_settings.SetActiveButton(m_host->ActiveLanguage);
    }
}

// ---- Identity ---------------------------------------------------------------------------

bool TShellJob::ProductNameIsValid(const QString &name) { return name.size() <= 8 && NameIsValid(name); }

// Only ASCII digits count: the check below 128 rejects digits from other scripts that isDigit
// accepts. "1.2.3" passes, while "1.2a", "" and any 9-character text fail.
bool TShellJob::VersionIsValid(const QString &version)
{
    if (version.isEmpty() || version.size() > 8)
        return false;
    for (const QChar c : version)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.')
            return false;
    return true;
}

// Returns quietly on a valid value. Otherwise the window is first pointed at the edit, and then
// the message goes to ErrorAndAbort.
void TShellJob::validateName(const QString &value, bool version, const QString &edit, const QString &message)
{
    if (version ? VersionIsValid(value) : ProductNameIsValid(value))
        return;
    if (OnNameError)
        OnNameError(edit);
    m_reporter->ErrorAndAbort(message);
}

// Returns whether the member changed. Empty text leaves everything as it is. "*" clears the member
// without validation, and it counts as a change only if the member was not already empty.
bool TShellJob::setName(QString &member, const QString &text, bool version, const QString &edit, const QString &message)
{
    if (text.isEmpty())
        return false;   // leaving an empty edit validates nothing
    const QString value = text == QLatin1String("*") ? QString() : text;
    if (!value.isEmpty())
        validateName(value, version, edit, message);
    if (value == member)
        return false;
    member = value;
    return true;
}

// A new product invalidates the job name, so the name is cleared and the job counts as never
// saved, which sends the next save to the dialog.
void TShellJob::SetProductName(const QString &text)
{
    if (setName(m_product, text, false, ShellJobNames::ProductEdit, kProductMessage)) {
        SetJobName(QString());
        m_neverSaved = true;
        SetModified(true);
    }
}

// Same rule as the product: a changed system clears the job name and forces the next save through
// the dialog.
void TShellJob::SetSystemName(const QString &text)
{
    if (setName(m_system, text, false, ShellJobNames::SystemEdit, kSystemMessage)) {
        SetJobName(QString());
        m_neverSaved = true;
        SetModified(true);
    }
}

// The version is not part of the job name, so a changed version only marks the job modified.
void TShellJob::SetVersion(const QString &text)
{
    if (setName(m_version, text, true, ShellJobNames::VersionEdit, kVersionMessage))
        SetModified(true);
}

// "*" and empty both clear the name. A non-empty name is merged into the caption through
// CaptionWithJobName.
void TShellJob::SetJobName(const QString &name)
{
    const QString base = name == QLatin1String("*") ? QString() : name;
    m_jobName = base;
    if (!base.isEmpty()) {
        SetCaption(CaptionWithJobName(m_caption, m_jobName));
    } else if (m_caption.contains(QLatin1String(" ["))) {
        // No job name, no empty brackets: the caption loses its name part.
        const QString tail = TextAfterLast(m_caption, QStringLiteral("]"));
        // The caption keeps what comes before its last " [" and what follows its last "]", so the
        // bracketed name part is dropped.
        SetCaption(TextBeforeLast(m_caption, QStringLiteral(" [")) + tail);
    }
}

// An existing job name wins. Otherwise the proposal is the capitalized product, system and
// language version joined with no separator.
QString TShellJob::proposedJobName() const
{
    if (!m_jobName.isEmpty())
        return m_jobName;
    return CapitalizeWords(m_product) + CapitalizeWords(m_system) + CapitalizeWords(m_languageVersion);
}

// Runs the three validations only when a name has to be derived. Each failing one stops through
// ErrorAndAbort before any name is set.
QString TShellJob::DerivedJobName()
{
    if (m_jobName.isEmpty()) {
        validateName(m_product, false, ShellJobNames::ProductEdit, kProductMessage);
        validateName(m_system, false, ShellJobNames::SystemEdit, kSystemMessage);
        validateName(m_version, true, ShellJobNames::VersionEdit, kVersionMessage);
        SetJobName(proposedJobName());
    }
    return m_jobName;
}

// Product and system are checked even when a job name already exists. The output directory is
// checked last, after the name has reached the caption.
void TShellJob::ValidateJobNames()
{
    validateName(m_product, false, ShellJobNames::ProductEdit, kProductMessage);
    validateName(m_system, false, ShellJobNames::SystemEdit, kSystemMessage);
    SetJobName(DerivedJobName());
    if (m_outputDirectory.isEmpty()) {
        if (OnNameError)
            OnNameError(ShellJobNames::OutputFrame);
        m_reporter->ErrorAndAbort(QStringLiteral("You have to set the output directory(s) first!"));
    }
}

// A folder path is kept whole, while a file path gives its folder: "C:/p/a.job" becomes "C:/p".
// Kinds that are not hosted record it twice, once under a key that carries the language code and
// once under the plain key.
void TShellJob::SetProjectFolder(const QString &path)
{
    const QFileInfo fi(FromStoredPath(path));
    m_projectFolder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    if (!Hosted()) {
        WriteSetting(QStringLiteral("LastPosition") + m_languageCode, m_projectFolder);
        WriteSetting(QStringLiteral("LastPosition"), m_projectFolder);
    }
}

void TShellJob::SetOutputDirectory(const QString &folder) { m_outputDirectory = withoutTrailingDelimiter(FromStoredPath(folder)); }

// No trailing slash is needed, because SetOutputDirectory and ApplyHost already trim the
// directory.
QString TShellJob::WorkFolder() const { return m_outputDirectory + QStringLiteral("/work"); }

// OnCaptionChanged fires only on a real change, so repeated SetJobName calls do not redraw the
// caption.
void TShellJob::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    if (OnCaptionChanged)
        OnCaptionChanged(m_caption);
}

// ---- Flags -------------------------------------------------------------------------------

void TShellJob::SetModifiedDirectly(bool value)
{
    // The hook sees only real transitions. Setting the same value twice notifies once.
    const bool changed = value != m_modified;
    m_modified = value;
    if (changed && OnModifiedChanged)
        OnModifiedChanged(m_modified);
}

// Setting true never asks anything. Setting false with pending changes either saves (hosted kinds)
// or asks the user, and the flag is cleared only after that, so a Cancel that stops at
// ErrorAndAbort leaves the job modified.
void TShellJob::SetModified(bool value)
{
    if (!value && m_modified) {
        if (Hosted()) {
            SaveJob(false);
        } else {
            const int answer = m_reporter->Ask(
                TMsgDlgType::Warning,
                QStringLiteral("The current project has been modified \r\nDo you want to save the changes?'"),
                mbYesNoCancel);
            // Any other answer (No) discards the changes: the flag is simply cleared below.
            if (answer == mbYes)
                SaveJob(false);
            else if (answer == mbCancel)
                m_reporter->ErrorAndAbort(QStringLiteral("Action cancelled"));
        }
    }
    SetModifiedDirectly(value);
}

// ---- Definitions ---------------------------------------------------------------------------

void TShellJob::MetricTicked(int index, bool ticked)
{
    // Out-of-range indexes are ignored before anything is marked modified.
    if (index < 0 || index >= m_definitions.Metrics.size())
        return;
    SetModified(true);
    m_definitions.Metrics[index].checked = ticked;
    // Weights may be shorter than Metrics. Missing entries are filled with "1" so the index is
    // valid: with 3 metrics and 1 weight the list becomes [w0, "1", "1"] before the tick is
    // stored.
    while (m_definitions.Weights.size() < m_definitions.Metrics.size())
        m_definitions.Weights << QStringLiteral("1");
    m_definitions.Weights[index] = ticked ? QStringLiteral("1") : QStringLiteral("0");
}

void TShellJob::SetMetricWeight(int index, int weight)
{
    // Values outside 0..3 are ignored, matching WeightName. Weight 2 stores "2" and ticks the
    // metric, and weight 0 stores "0" and unticks it.
    if (index < 0 || index >= m_definitions.Metrics.size() || weight < 0 || weight > 3)
        return;
    while (m_definitions.Weights.size() < m_definitions.Metrics.size())
        m_definitions.Weights << QStringLiteral("1");
    m_definitions.Weights[index] = QString::number(weight);
    m_definitions.Metrics[index].checked = weight != 0;
    SetModified(true);
}

// ---- Job file -------------------------------------------------------------------------------

QString TShellJob::JobFilePath() const
{
    // The folder gets exactly one trailing slash, so "C:/p" and "C:/p/" both give "C:/p/" + job
    // name + extension.
    return WithTrailingChar(m_projectFolder, QLatin1Char('/')) + m_jobName + Row().JobExtension;
}

QString TShellJob::JobFileFilter() const
{
    const QString ext = Row().JobExtension;
    // For an extension ".x" this gives "Job definitions files(*.x)|*.x", which
    // PathPicker::QtFilter turns into a dialog filter.
    return QStringLiteral("Job definitions files(*%1)|*%1").arg(ext);
}

// Hosted kinds keep product, system and version, because they come from the host and not from a
// job file.
void TShellJob::NewJobReset()
{
    if (!Hosted()) {
        m_system.clear();
        m_product.clear();
        m_version.clear();
    }
    m_commonRoot.clear();
    m_definitions.Limits.clear();
    if (OnNewJobReset)
        OnNewJobReset();
    SetJobName(QString());
    m_saveTime = QDateTime();
    // The reset clears the flag directly. The old job must already have been settled by the
    // caller.
    SetModifiedDirectly(false);
}

// For example, path(ProductEdit) gives "frmOstrinMain.EditProductName", the key that writeLists
// writes and readLists looks up.
QString TShellJob::path(const QString &component) const { return ShellJobNames::Window + QLatin1Char('.') + component; }

void TShellJob::WriteJobFile(const QString &target)
{
    TStreamToIniCore ini;
    ini.add(QStringLiteral("[RadioButtons]"));
    ini.WriteValue(kActiveRadioButton, m_activeButton);
    ini.add(QStringLiteral("[Properties]"));
    ini.WriteValue(QStringLiteral("ProjectName"), m_jobName);
    ini.WriteValue(QStringLiteral("ProjectProductName"), m_product);
    ini.WriteValue(QStringLiteral("ProjectSystemName"), m_system);
    ini.WriteValue(QStringLiteral("ProjectSystemVersion"), m_version);
    ini.WriteValue(QStringLiteral("BatchRunning"), BoolToYN(m_batchRunning));
    // readJob reads back neither of the two keys that start with ";".
    ini.WriteValue(QStringLiteral(";ProjectVersion"), m_languageCode);
    ini.WriteValue(QStringLiteral("ProjectSubVersion"), m_languageVersion);
    ini.WriteValue(QStringLiteral(";ToolRootDir"), m_settings.ToolRoot());
    ini.WriteValue(QStringLiteral("ProjectInterFaceType"), m_interfaceType);
    ini.WriteValue(QStringLiteral("MaxDirDepth"), QString::number(m_maxDirDepth));
    ini.WriteValue(QStringLiteral("ProjectCommonRoot"), m_commonRoot);
    ini.WriteValue(QStringLiteral("SelectedFilesScreenWidth"), QString::number(m_listWidth));
    ini.WriteValue(QStringLiteral("SystemNameByDirectory"), BoolToYN(m_nameByDirectory));
    ini.WriteValue(QStringLiteral("SourceLinesInJob"), QString::number(m_sourceLines));
    ini.WriteValue(QStringLiteral("PreviewBeforePrinting"), BoolToYN(m_previewBeforePrinting));
    // The batch counters are written only while a batch runs, so that a reopened job can compare
    // them in CheckBatchOnOpen.
    if (m_batchRunning) {
        ini.WriteValue(QStringLiteral("NumberOfRenamedModules"), QString::number(RenamedModules));
        ini.WriteValue(QStringLiteral("NumberOfModules"), QString::number(Modules));
        ini.WriteValue(QStringLiteral("NumberOfRenamedSourceFiles"), QString::number(RenamedSourceFiles));
        ini.WriteValue(QStringLiteral("NumberOfSourceFiles"), QString::number(SourceFiles));
    }
    // The grid section starts with a "StringGridNumParams=StringGridNumParams" marker line.
    // readJob finds it by name and treats every following line up to the next "[" as a limit row
    // "Key=Description,Number".
    if (m_language && m_language->Configuration().MaxValuesPage) {
        ini.add(QStringLiteral("[TStringGrid]"));
        ini.add(ShellJobNames::LimitsGrid + QLatin1Char('=') + ShellJobNames::LimitsGrid);
        for (const TLimitRow &row : m_definitions.Limits)
            ini.add(row.Key + QLatin1Char('=') + row.Description.trimmed() + QLatin1Char(',') + row.Number.trimmed());
    }
    // The job's own components come before the window hooks, matching the order that readJob reads
    // them in.
    writeLists(ini);
    if (WriteSourceParts)
        WriteSourceParts(ini);
    if (WriteWindowState)
        WriteWindowState(ini);
    ini.SaveToFile(target);
}

void TShellJob::writeLists(TStreamToIniCore &ini) const
{
    using namespace ShellJobNames;
    ini.AppendFormHeader(Window);
    ini.add(KindSection(skFrameEdits));
    ini.AppendEntry(path(OutputFrame + QStringLiteral(".Edit")), m_outputDirectory);
    ini.add(KindSection(skEdit));
    ini.AppendEntry(path(ProductEdit), m_product);
    ini.AppendEntry(path(SystemEdit), m_system);
    ini.AppendEntry(path(VersionEdit), m_version);
    ini.add(KindSection(skCheckListBox));
    ini.AppendCheckListBox(Window, Rules, m_definitions.Rules);
    ini.AppendCheckListBox(Window, Metrics, m_definitions.Metrics);
    ini.AppendCheckListBox(Window, Specs, m_definitions.Specs);
    ini.AppendCheckListBox(Window, Functab, m_definitions.Functab);
    ini.add(KindSection(skStringListHolder));
    THolderData weights;
    weights.entries = m_definitions.Weights;
    ini.AppendStringListHolder(Window, Weights, weights);
}

// Any key that is missing from the file keeps the current value, so a partial file only overwrites
// what it holds.
void TShellJob::readLists(const TStreamToIniCore &ini)
{
    using namespace ShellJobNames;
    const auto edit = [&](const QString &name, QString &value) {
        const int key = ini.IndexOfKey(path(name));
        if (key >= 0)
            value = ini.valueAt(key);
    };
    QString output = m_outputDirectory;
    edit(OutputFrame + QStringLiteral(".Edit"), output);
    // The output directory is passed through the setter so that trailing slashes from the file are
    // trimmed.
    SetOutputDirectory(output);
    edit(ProductEdit, m_product);
    edit(SystemEdit, m_system);
    edit(VersionEdit, m_version);
    const auto list = [&](const QString &name, QList<TCheckListItem> &items) {
        const int key = ini.IndexOfKey(path(name));
        if (key < 0)
            return;
        // A list is cleared only when its key exists, so an absent list keeps what the job had.
        items.clear();
        ini.ReadCheckListItems(key, false, items);
    };
    list(Rules, m_definitions.Rules);
    list(Metrics, m_definitions.Metrics);
    list(Specs, m_definitions.Specs);
    list(Functab, m_definitions.Functab);
    const int key = ini.IndexOfKey(path(Weights));
    if (key >= 0) {
        THolderData weights;
        ini.ReadStringListHolder(key, weights);
        m_definitions.Weights = weights.entries;
    }
}

// A plain save goes straight to the job file only when that file already exists on disk and a job
// name is set. Otherwise it falls back to the save-as dialog.
void TShellJob::SaveJob(bool saveAs)
{
    QString target;
    if (!saveAs) {
        target = JobFilePath();
        m_neverSaved = !QFileInfo(target).isFile();
    }
    if (saveAs || m_jobName.isEmpty() || m_neverSaved) {
        if (CheckOutputDirectory) {
            try {
                // Errors from the output check are swallowed so that the save dialog still
                // appears.
                CheckOutputDirectory();
            } catch (const EAbort &) {
            } catch (const EQuenbarError &) {
            }
        }
        TFileDialogRequest request;
        request.caption = QStringLiteral("Save job as...");
        request.fileName = proposedJobName() + Row().JobExtension;
        request.folder = m_projectFolder;
        request.filter = PathPicker::QtFilter(JobFileFilter());
        const QString chosen = m_reporter->AskSaveFileName(request);
        if (chosen.isEmpty())
            m_reporter->ErrorAndAbort(QStringLiteral("Save cancelled"));
        target = FromStoredPath(chosen);
        SetProjectFolder(target);
        // completeBaseName drops only the last suffix, so "a.b.job" names the job "a.b".
        SetJobName(QFileInfo(target).completeBaseName());
    }
    const QString parent = TextBeforeLast(m_outputDirectory, QStringLiteral("/"));
    // Records the parent of the output directory when that parent still holds a slash: "C:/a/out"
    // records "C:/a", while "C:/out" records itself.
    const QString lastOutput = parent.contains(u'/') ? parent : m_outputDirectory;
    WriteSetting(QStringLiteral("LastOutputDir") + m_languageCode, lastOutput);
    WriteSetting(QStringLiteral("LastOutputDir"), lastOutput);
    // The file is written before the flags change, so a write that throws leaves the job modified
    // and never saved.
    WriteJobFile(target);
    m_neverSaved = false;
    recordForHost(target);
    SetModifiedDirectly(false);
}

// Only hosted kinds with a host report back. The kind decides which host field receives the saved
// path.
void TShellJob::recordForHost(const QString &saved)
{
    if (!m_host || !Hosted())
        return;
    m_host->SavedJobFile = saved;
    switch (Kind()) {
    case 1:
    case 2: m_host->HostJobPath = saved; break;
    case 6: {
        m_host->HostJobPath6 = saved;
        const QString cases = m_outputDirectory + QStringLiteral("/Cases/") + m_system + QStringLiteral(".csv");
        // The test case file is passed on only if output + "/Cases/" + system + ".csv" exists.
        // Otherwise the field is cleared.
        m_host->TestCaseFile = QFileInfo(cases).isFile() ? cases : QString();
        break;
    }
    case 4:
        m_host->ProjectSubVersion = m_languageVersion;
        // The language's folder below the host's: the host finds the exports there.
        m_host->OutputDirectory = m_outputDirectory;
        break;
    default: break;
    }
}

// Two outcomes are tracked separately: a file that loaded incomplete is damaged, and an exception
// while reading is a failure. Damage is reported with its own text and takes priority over the
// generic load error.
void TShellJob::LoadJob(const QString &file)
{
    const QString jobFile = FromStoredPath(file);
    bool failed = false;
    bool damaged = false;
    try {
        TStreamToIniCore ini;
        ini.LoadFromFile(jobFile);
        // A file cut short would load as a smaller job: nothing of it is taken.
        damaged = !ini.Complete();
        if (!damaged)
            readJob(ini, jobFile);
    } catch (const EAbort &) {
        failed = true;
    } catch (const EQuenbarError &) {
        failed = true;
    }
    if (damaged)
        m_reporter->AddError(StreamToIniFormat::DamagedJobText(QFileInfo(jobFile).absoluteFilePath()), true);
    else if (failed)
        m_reporter->AddError(kLoadError, true);
    failed = failed || damaged;
    // The save time comes from the file even when loading failed.
    m_saveTime = FileModifiedTime(jobFile);
    {
        // The names page comes up however the definitions end.
        const TScopeGuard namesPage([this] {
            if (OnShowNamesPage)
                OnShowNamesPage();
        });
        // Guards unwind in reverse order, so load mode is switched off before the names page is
        // shown, even if LoadDefinitions throws.
        const TScopeGuard loadModeOff([this] { m_loadMode = false; });
        if (m_language) {
            // The language's definitions are loaded even after a failed read, so the shell shows a
            // usable set of lists.
            m_language->LoadDefinitions();
            m_language->ReportMissingFiles();
        }
    }
    // The failure surfaces only after the definitions and page steps have run. Callers such as
    // OpenJob then skip their remaining steps.
    if (failed)
        throw EAbort();
}

// The language is selected before load mode is switched on. Load mode stays on until LoadJob's
// guard clears it.
void TShellJob::readJob(const TStreamToIniCore &ini, const QString &jobFile)
{
    const QString active = ini.ReadValue(kActiveRadioButton);
    if (m_language)
        m_language->SelectLanguage(QStringLiteral("???") + active, ini.ReadValue(QStringLiteral("ProjectName")));
    m_loadMode = true;
    m_commonRoot = ini.ReadValue(QStringLiteral("ProjectCommonRoot"));
    m_activeButton = active;
    m_settings.SetActiveButton(active);
    SetJobName(ini.ReadValue(QStringLiteral("ProjectName")));
    const QString product = ini.ReadValue(QStringLiteral("ProjectProductName"));
    // An empty product or system is accepted as is. Only a non-empty one is validated.
    if (!product.isEmpty())
        validateName(product, false, ShellJobNames::ProductEdit, kProductMessage);
    m_product = product;
    const QString system = ini.ReadValue(QStringLiteral("ProjectSystemName"));
    if (!system.isEmpty())
        validateName(system, false, ShellJobNames::SystemEdit, kSystemMessage);
    m_system = system;
    m_version = ini.ReadValue(QStringLiteral("ProjectSystemVersion"));   // validation errors ignored
    m_languageVersion = ini.ReadValue(QStringLiteral("ProjectSubVersion"));
    m_interfaceType = ini.ReadValue(QStringLiteral("ProjectInterFaceType"));
    // The project folder follows where the job file actually lies, not any folder stored inside
    // it.
    SetProjectFolder(QFileInfo(jobFile).absolutePath());
    m_maxDirDepth = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("MaxDirDepth")));
    if (ini.ReadValue(QStringLiteral("BatchRunning")) == QLatin1String("Y")) {
        m_batchRunning = true;
        SetModifiedDirectly(true);
    } else {
        m_batchRunning = false;
    }
    RenamedModules = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("NumberOfRenamedModules")));
    Modules = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("NumberOfModules")));
    RenamedSourceFiles = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("NumberOfRenamedSourceFiles")));
    SourceFiles = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("NumberOfSourceFiles")));
    m_listWidth = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("SelectedFilesScreenWidth")));
    m_nameByDirectory = TextToBool(ini.ReadValue(QStringLiteral("SystemNameByDirectory")));
    m_sourceLines = ZeroPrefixedInt(ini.ReadValue(QStringLiteral("SourceLinesInJob")));
    m_previewBeforePrinting = TextToBool(ini.ReadValue(QStringLiteral("PreviewBeforePrinting")), false);
    // The language's caption replaces the item part. Setting the job name again puts the name part
    // back.
    if (m_language) {
        SetCaption(CaptionWithItem(m_caption, m_language->DisplayName()));
        SetJobName(m_jobName);   // the language's caption drops the name part
    }

    // The lists are read before the source and window hooks, in the same order WriteJobFile used.
    readLists(ini);
    if (ReadSourceParts)
        ReadSourceParts(ini);
    if (RestoreWindowState)
        RestoreWindowState(ini);
    TDefinitionLists &d = m_definitions;
    // When the counts disagree the weights are rebuilt from the ticks: metrics ticked, unticked,
    // ticked give "1", "0", "1". Weights 2 and 3 from the file are lost in that case.
    if (d.Weights.size() != d.Metrics.size()) {
        d.Weights.clear();
        for (const TCheckListItem &m : d.Metrics)
            d.Weights << (m.checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const int grid = ini.IndexOfName(ShellJobNames::LimitsGrid);
    // Limits are taken only when the marker line has a value and either no language is set or its
    // configuration has a limits page.
    if (grid >= 0 && !ini.valueAt(grid).isEmpty() && (!m_language || m_language->Configuration().MaxValuesPage)) {
        QStringList lines;
        for (int i = grid + 1; i < ini.count() && !ini.at(i).startsWith(QLatin1Char('[')); ++i)
            lines << ini.at(i);
        d.Limits = TShellLanguage::LimitRows(lines);
    }
    // A loaded job starts unmodified, whatever the steps above did to the flag.
    SetModifiedDirectly(false);
}

void TShellJob::NewJob()
{
    // Settles the old job first. A Cancel stops here before the language is selected again.
    SetModified(false);
    if (m_language && !m_activeButton.isEmpty())
        m_language->SelectLanguage(m_activeButton);
    if (OnShowNamesPage)
        OnShowNamesPage();
}

void TShellJob::OpenJob(const QString &file)
{
    // Settling comes before the reset and the dialog, so a Cancel leaves the current job
    // untouched.
    SetModified(false);
    NewJobReset();
    if (OnShowNamesPage)
        OnShowNamesPage();
    QString chosen = file;
    if (chosen.isEmpty()) {
        TFileDialogRequest request;
        request.caption = QStringLiteral("Open a ") + Row().JobHeader;
        request.folder = m_projectFolder;
        request.filter = PathPicker::QtFilter(JobFileFilter());
        // The default extension drops the first character of the job extension.
        request.defaultExtension = Row().JobExtension.mid(1);
        chosen = m_reporter->AskOpenFileName(request);
        if (chosen.isEmpty())
            m_reporter->ErrorAndAbort(QStringLiteral("File search cancelled, new project created"));
    }
    // If LoadJob throws, the never-saved flag and the batch check below are skipped.
    LoadJob(chosen);
    m_neverSaved = false;
    CheckBatchOnOpen();
}

bool TShellJob::DropJobFiles(const QStringList &files)
{
    // Hosted kinds never accept drops, and neither does a drop of more than one file.
    if (Hosted() || files.size() != 1)
        return false;
    const QFileInfo fi(FromStoredPath(files.first()));
    // The extension must match exactly, letter case included.
    if (fi.isDir() || !fi.fileName().endsWith(Row().JobExtension, Qt::CaseSensitive))
        return false;
    SetModified(false);
    NewJobReset();
    if (OnShowNamesPage)
        OnShowNamesPage();
    LoadJob(fi.filePath());
    m_neverSaved = false;
    return true;
}

void TShellJob::CheckBatchOnOpen()
{
    if (!m_batchRunning)
        return;
    if (CountArrivedResults)
        CountArrivedResults();
    // Equal counters count as finished, including 0 of 0. The finished job is saved with the batch
    // flag cleared, so reopening it does not ask again.
    if (RenamedModules == Modules) {
        m_reporter->Ask(TMsgDlgType::Information,
                        QStringLiteral("Your batch process seems to have finished in the mean time. \r\nEnjoy the results. "),
                        mbOK);
        m_batchRunning = false;
        if (CleanUpAfterBatch)
            CleanUpAfterBatch();
        SaveJob(false);
        return;
    }
    const int answer = m_reporter->Ask(
        TMsgDlgType::Warning,
        QStringLiteral("Some awaited outputs are still misssing from your previous processing.\r\nIf your background job "
                       "is still running, reply Cancel to exit.\r\nReply OK, if the process was broken, and you want to "
                       "restart this project."),
        mbOKCancel);
    if (answer == mbCancel) {
        // The job is saved while the batch flag is still set, so the file keeps "BatchRunning=Y"
        // and its counters for the next open.
        SetModifiedDirectly(true);
        SaveJob(false);
        m_batchRunning = false;
        if (CloseShell)
            CloseShell();
    } else {
        // The tool is gone: its inputs and leftovers with it. A tool still
        // running (Cancel) keeps them.
        m_batchRunning = false;
        // The job is marked modified so that the cleared batch state is offered for saving later.
        SetModifiedDirectly(true);
        if (CleanUpAfterBatch)
            CleanUpAfterBatch();
    }
}

bool TShellJob::CloseRequest()
{
    // A running operation blocks closing. The user can only confirm a stop request, and the shell
    // stays open for now.
    if (StoppableOperationRunning && StoppableOperationRunning()) {
        if (m_reporter->Ask(TMsgDlgType::Confirmation,
                            QStringLiteral("The User requested to stop the process, please confirm?"), mbYesNo)
                == mbYes
            && RequestStop)
            RequestStop();
        return false;
    }
    if (CloseViewerPages && !CloseViewerPages())
        return false;
    if (m_batchRunning) {
        const int answer = m_reporter->Ask(
            TMsgDlgType::Warning,
            QStringLiteral("You are running a batch process in the background. If you quit \r\nnow, you will loose the "
                           "connection with it. If you open the same \r\nproject again later, it will try to synchrornize "
                           "with the results. It is \r\nbetter not to exit this task.\r\n\r\nDo you still want to exit?"),
            mbYesNo);
        if (answer == mbYes) {
            SetModifiedDirectly(true);
            // With Yes, an empty Semaphore.xml is written in the output directory. A file that
            // cannot be opened is passed over without an error.
            QFile semaphore(m_outputDirectory + QStringLiteral("/Semaphore.xml"));
            if (semaphore.open(QIODevice::WriteOnly))
                semaphore.close();
            if (WaitForWatcher)
                WaitForWatcher();
            if (DisableCancelRun)
                DisableCancelRun();
            m_reporter->ShowError(QStringLiteral("Background process cancelled!"), true);
        }
        return false;
    }
    try {
        // A hosted job without a name is settled like any other, so its changes are not lost.
        if (Hosted() && !m_jobName.isEmpty()) {
            const QString file = JobFilePath();
            if (!QFileInfo(file).isFile()) {
                QDir().mkpath(QFileInfo(file).absolutePath());
                QFile empty(file);
                if (empty.open(QIODevice::WriteOnly))
                    empty.close();
            }
            SaveJob(false);
        } else {
            // Other jobs are settled with the usual question. A Cancel arrives as EAbort and keeps
            // the shell open.
            SetModified(false);
        }
    } catch (const EAbort &) {
        return false;
    } catch (const EQuenbarError &e) {
        // A save that fails (a read-only folder, a full disk) keeps the shell open with the job.
        m_reporter->AddError(e.message(), true);
        return false;
    }
    return true;
}

// ---- Action gate ----------------------------------------------------------------------------

void TShellJob::ActionGate(const QString &category, const QString &caption)
{
    if (m_batchRunning) {
        // Captions must match exactly, including the trailing space in "&Save " and the
        // ampersands.
        static const QStringList allowed{QStringLiteral("&Save "), QStringLiteral("&Exit"),
                                         QStringLiteral("Skip the rest of processing (&Cancel run)"),
                                         QStringLiteral("Show console"), QStringLiteral("Hide console")};
        if (category != QLatin1String("Viewer") && !allowed.contains(caption))
            m_reporter->ErrorAndAbort(QStringLiteral("Only viewing,Save,Cancel & Exit are allowed when processing"));
    }
    // Names are validated for these categories even while a batch runs, after the batch check has
    // let the action through.
    if (category == QLatin1String("FileCollect") || category == QLatin1String("Generate")
        || category == QLatin1String("Viewer"))
        ValidateJobNames();
    // The message area is left alone during a batch, so its status stays visible.
    if (!m_batchRunning)
        m_reporter->ClearMessage();
}
