/*
 * Carries out the choice of a language button: it reads the language's entry from the settings,
 * resets the job, reads the configuration, computes default paths for the definition files and
 * programs, chooses the project and output folders, and loads the definition lists into the job.
 * SelectLanguage wraps selectSteps; when a step throws, it disables the button and tells the
 * window through OnButtonFailed. LoadDefinitions validates the pickers, reloads each list only
 * when needed, fills the limits grid and checks the output directory. The window takes part only
 * through the optional hooks, each tested before use, and through the reporter, which the
 * constructor requires. The limit number format and the language file filters are also built here.
 */
#include "LanguageSelection.h"

#include "Errors.h"
#include "ExternalEditor.h"
#include "PathPickerLogic.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A button name starting with this prefix selects for loading a job: the prefix is stripped from
// the stored name, and selectSteps stops after the version list, before any definitions are
// loaded.
const QString kLoadPrefix = QStringLiteral("???");
// Written as an error line under the existing errors when the reporter's severity is 2 or more and
// a limits file exists.
const QString kLimitsSeparator = QStringLiteral("<<<<<<<<<<<<<<>>>>>>>>>>>>>>>");
const QString kNoLimits = QStringLiteral("No LIMITS.TXT exists, internal defaults are used");

QString withoutTrailingDelimiter(QString path)
{
    // Strips every trailing "/" or "\" but keeps at least one character, so "C:/out//" gives
    // "C:/out" and "/" stays "/".
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

// A folder that exists or could be made.
bool existsOrCreated(const QString &folder)
{
    // An empty path counts as unusable. Otherwise a missing folder is created together with its
    // parents, so a true result can leave new folders behind.
    return !folder.isEmpty() && (QFileInfo(folder).isDir() || QDir().mkpath(folder));
}

} // namespace

TShellLanguage::TShellLanguage(TShellSettings &settings, TShellJob &job, IReporter *reporter)
    : m_settings(settings), m_job(job), m_reporter(reporter)
{
    Q_ASSERT(m_reporter);
}

QString TShellLanguage::AnalyserCaption() const { return m_entry.DisplayName + QStringLiteral(" program"); }

// ---- Selection ------------------------------------------------------------------------

void TShellLanguage::SelectLanguage(const QString &buttonName, const QString &loadSubFolder)
{
    if (OnClearOtherGroups)
        OnClearOtherGroups(buttonName);
    // In load mode the selection only clears the other groups; the job, the settings and the
    // button stay as they are.
    if (m_job.LoadMode())
        return;
    const bool loadSelection = buttonName.startsWith(kLoadPrefix);
    const QString name = loadSelection ? buttonName.mid(kLoadPrefix.size()) : buttonName;
    // Cancel abandons the selection; the button stays usable.
    m_job.SetModified(false);
    m_reporter->ClearMessage();
    m_job.SetActiveButton(name);
    m_settings.SetActiveButton(name);
    // The host's ActiveLanguage changes only when every step succeeded. An EAbort disables the
    // button and is rethrown so the caller's abort still ends its work. An EQuenbarError disables
    // it and is only shown.
    try {
        selectSteps(name, loadSelection, loadSubFolder);
        // The host opens the shell on this language next time.
        if (m_job.Hosted() && m_job.Host())
            m_job.Host()->ActiveLanguage = name;
    } catch (const EAbort &) {
        m_settings.SetButtonEnabled(name, false);
        if (OnButtonFailed)
            OnButtonFailed(name);
        throw;
    } catch (const EQuenbarError &e) {
        m_settings.SetButtonEnabled(name, false);
        if (OnButtonFailed)
            OnButtonFailed(name);
        m_reporter->ShowError(e.message(), false);
    }
}

void TShellLanguage::selectSteps(const QString &name, bool loadSelection, const QString &loadSubFolder)
{
    m_job.SetModified(false);
    if (m_settings.Lines().isEmpty())
        m_reporter->ShowError(QStringLiteral("Szar van a palacsintában"), false);
    const QString value = m_settings.ValueOf(name);
    if (value.isEmpty())
        m_reporter->ShowError(QStringLiteral("Shell error,missing language definition, inform Velmora"), false);
    TLanguageEntry entry = TLanguageEntry::Parse(value);
    // An entry without a version name throws before m_entry or the job is changed, so the previous
    // language's entry stays.
    if (entry.Versions.isEmpty())
        throw EConvertError(QStringLiteral("List index out of bounds (4)"));   // an entry without a version name
    m_entry = entry;
    m_job.SetLanguageCode(entry.Code);
    m_job.SetLanguageVersion(entry.Versions.first());
    m_job.SetCaption(CaptionWithItem(m_job.Caption(), entry.DisplayName));
    if (OnAnalyserCaption)
        OnAnalyserCaption(AnalyserCaption());

    // The order matters: the job is reset before the configuration is read, and DefaultPickers
    // reads m_config and the job's version set above.
    m_job.NewJobReset();
    ApplyLanguageConfiguration();
    m_pickers = DefaultPickers();
    if (OnPickerDefaults)
        OnPickerDefaults(m_pickers);

    // A hosted job keeps the folders the host gave; only a standalone job reads them from the
    // stored settings.
    if (!m_job.Hosted())
        newJobFolders(loadSubFolder);

    // The version group; the first version is chosen.
    m_job.SetLanguageVersion(entry.Versions.first());
    if (OnVersions)
        OnVersions(entry.Versions);
    // A load selection stops here, because the job being loaded supplies its own lists.
    if (loadSelection)
        return;
    LoadDefinitions();
    m_reporter->ClearMessage();
    bool reported = false;

    // With a host, a visible language page (or no such hook) and a product name, the job file is
    // looked for under the project folder. Its name is product, system and version, each
    // capitalized, followed by the row's job extension, and the lookup ignores case.
    if (m_job.Hosted() && (!LanguagePageVisible || LanguagePageVisible()) && !m_job.ProductName().isEmpty()) {
        const QString jobFile = WithTrailingChar(m_job.ProjectFolder(), QLatin1Char('/'))
                                + CapitalizeWords(m_job.ProductName()) + CapitalizeWords(m_job.SystemName())
                                + CapitalizeWords(m_job.LanguageVersion()) + m_settings.Row().JobExtension;
        if (const QString existing = ExistingFileAnyCase(jobFile); !existing.isEmpty()) {
            // A loaded job reports its own missing files, so ReportMissingFiles is skipped below.
            m_job.LoadJob(existing);   // names what is missing itself
            reported = true;
        }
        m_job.SetModifiedDirectly(false);
        if (m_job.OnShowNamesPage)
            m_job.OnShowNamesPage();
    }
    // Every selection that gets this far marks the job as never saved.
    m_job.SetNeverSaved(true);
    if (!reported)
        ReportMissingFiles();
}

void TShellLanguage::ReportMissingFiles()
{
    // The programs' pickers and their captions (the definition files report themselves).
    const std::pair<const TPickerState *, QString> pickers[] = {
        {&m_pickers.Analyser, AnalyserCaption()},
        {&m_pickers.WordScanner, QStringLiteral("Word scanner program")},
        {&m_pickers.SearchProgram, QStringLiteral("Search program")},
        {&m_pickers.TestDesigner, QStringLiteral("Test design generator program")},
        {&m_pickers.Converter, QStringLiteral("Export file converter program")}};
    // Only a visible, invalid picker with a path counts. A picker with an empty path, such as a
    // test designer with no "TstDesignProg", is not reported, and everything found goes out as one
    // warning.
    QStringList missing;
    for (const auto &[p, caption] : pickers)
        if (p->Visible && !p->Valid && !p->Path.isEmpty())
            missing << QStringLiteral("%1 is missing (looked for %2)").arg(caption, p->Path);
    // A warning: the language stays chosen and every other one can still be chosen.
    if (!missing.isEmpty())
        m_reporter->ShowWarning(missing.join(QStringLiteral("; ")));
}

void TShellLanguage::newJobFolders(const QString &loadSubFolder)
{
    const QString code = m_entry.Code;
    // Stored paths may hold "\": they are made native before any folder is made.
    QString project = FromStoredPath(ReadSetting(QStringLiteral("LastPosition") + code, ReadSetting(QStringLiteral("LastPosition"))));
    // When the project folder is not an existing directory, the general position is used with its
    // trailing delimiters removed and is created if needed. Otherwise the documents folder with a
    // trailing "/" is used.
    if (project.isEmpty() || !QFileInfo(project).isDir()) {
        const QString last = withoutTrailingDelimiter(FromStoredPath(ReadSetting(QStringLiteral("LastPosition"))));
        project = existsOrCreated(last) ? last : WithTrailingChar(DocumentsFolder(), QLatin1Char('/'));
    }
    m_job.SetProjectFolderDirectly(project);

    const QString documents = DocumentsFolder();
    // The output directory follows the same fallback, with the documents folder as the last
    // default.
    QString output = withoutTrailingDelimiter(FromStoredPath(ReadSetting(
        QStringLiteral("LastOutputDir") + code, ReadSetting(QStringLiteral("LastOutputDir"), documents))));
    if (!existsOrCreated(output)) {
        const QString last = withoutTrailingDelimiter(FromStoredPath(ReadSetting(QStringLiteral("LastOutputDir"), documents)));
        output = existsOrCreated(last) ? last : documents;
    }
    // The load subfolder is appended after the existence checks, so it is not created here.
    if (!loadSubFolder.isEmpty())
        output += QLatin1Char('/') + loadSubFolder;
    m_job.SetOutputDirectory(output);
}

void TShellLanguage::ChooseLanguageVersion(int index)
{
    // An index outside the entry's versions leaves the job's version unchanged.
    if (index < 0 || index >= m_entry.Versions.size())
        return;
    m_job.SetLanguageVersion(m_entry.Versions[index]);
}

// ---- Configuration and pickers -----------------------------------------------------------

void TShellLanguage::ApplyLanguageConfiguration()
{
    ReadLanguageConfiguration(m_settings, m_reporter, m_job.LanguageCode(), m_settings.Row().KindNumber, m_config);
    // The configured depth becomes the job's maximum depth, and a kind without the
    // name-by-directory action switches name-by-directory off in the job.
    m_job.SetMaxDirDepth(m_config.DirDepth);
    if (!m_config.NameByDirectoryAction)
        m_job.SetNameByDirectory(false);
    if (OnConfiguration)
        OnConfiguration(m_config);
}

void TShellLanguage::ApplySettingsChanges()
{
    m_settings.ApplySettings(true);
    ApplyLanguageConfiguration();
}

void TShellLanguage::SaveSettingsChanges()
{
    // The settings text is saved first, then the settings are applied and the language is
    // configured again from them.
    m_settings.SaveSettingsText();
    ApplySettingsChanges();
}

TPickers TShellLanguage::DefaultPickers() const
{
    const QString root = m_settings.ToolRoot();
    const QString code = m_entry.Code;
    const QString suffix = m_settings.Row().ProgramSuffix;
    // Definition files and programs default to the language folder below the tool root, code plus
    // the row's program suffix. With root "/t", code "PB" and suffix "X", the rules default to
    // "/t/PBX/Rules.PB" and the analyser to "/t/PBX/PBX.exe".
    const QString folder = root + QLatin1Char('/') + code + suffix;
    const QString version = m_job.LanguageVersion();
    const TLanguageConfiguration &c = m_config;
    const auto definition = [&](const char *word, bool visible) {
        const QString name = folder + QLatin1Char('/') + QString::fromLatin1(word) + QLatin1Char('.') + code;
        // When the job has a version, PathPicker::DefaultWithExtension may give a versioned name;
        // an empty result keeps the plain name.
        const QString versioned = version.isEmpty() ? QString() : PathPicker::DefaultWithExtension(name, version);
        // Every picker starts invalid; LoadDefinitions or the ValidatePickers hook decides
        // validity.
        return TPickerState{versioned.isEmpty() ? name : versioned, false, visible};
    };
    TPickers p;
    p.Editor = {DefaultEditorName(), false, true};
    p.Limits = definition("Limits", c.MaxValuesPage);
    p.Rules = definition("Rules", c.RulesPage);
    p.Metrics = definition("Metrics", c.MetricsPage);
    p.Functab = definition("Functab", c.FunctabPage);
    p.Specs = definition("Specs", c.SpecsPage);
    const QString analyser = c.Procpgm.isEmpty() ? folder + QLatin1Char('/') + code + suffix + QStringLiteral(".exe")
                                                 : StoredPathBelow(root, c.Procpgm);
    p.Analyser = {analyser, false, true};
    p.Converter = {root + QStringLiteral("/CSVTran/CSVTran.exe"), false, c.ConvertExportFiles};
    // With no "ScanProg" the scanner is the analyser itself. An absolute one is used as stored,
    // and a relative one is placed in the language folder with ".exe" appended.
    const QString scanner = c.ScanProg.isEmpty()        ? analyser
                            : IsAbsolutePath(c.ScanProg) ? FromStoredPath(c.ScanProg)
                                                        : folder + QLatin1Char('/') + FromStoredPath(c.ScanProg)
                                                              + QStringLiteral(".exe");
    p.WordScanner = {scanner, false, c.PreScanner};
    p.TestDesigner = {c.TstDesignProg.isEmpty() ? QString() : StoredPathBelow(root, c.TstDesignProg), false, c.TestDesign};
    QString tstemplate;
    if (!c.TstSpecTemplate.isEmpty()) {
        // A relative template is taken, in the development layout, from "TextTemplates" beside the
        // development settings file, keeping only its file name; otherwise it lies below the tool
        // root.
        if (IsAbsolutePath(c.TstSpecTemplate))
            tstemplate = FromStoredPath(c.TstSpecTemplate);
        else if (m_settings.IsDevelopmentLayout())
            tstemplate = QFileInfo(m_settings.DevelopmentSettingsPath()).absolutePath() + QStringLiteral("/TextTemplates/")
                         + QFileInfo(FromStoredPath(c.TstSpecTemplate)).fileName();
        else
            tstemplate = StoredPathBelow(root, c.TstSpecTemplate);
    }
    p.TestSpecTemplate = {tstemplate, false, c.TestSpecification};
    p.SearchProgram = {c.SearchProg.isEmpty() ? QString() : StoredPathBelow(root, c.SearchProg), false, c.Search};
    return p;
}

// ---- Definitions ----------------------------------------------------------------------------

bool TShellLanguage::reload(QList<TCheckListItem> &list, const TPickerState &picker, bool fresh)
{
    // The result is true only when the list was refilled from the file. A hidden, invalid or
    // absent file clears the list only on a fresh load and otherwise keeps the job's own entries.
    if (!picker.Valid || !picker.Visible || !QFileInfo(picker.Path).isFile()) {
        if (fresh)
            list.clear(); // nothing of the language before stays behind
        return false;
    }
    // Outside a fresh load the file is read again only when PathPicker::NeedsReload judges its
    // modification time against the job's save time.
    if (!fresh && !PathPicker::NeedsReload(QFileInfo(picker.Path).lastModified(), m_job.SaveTime()))
        return false;
    list.clear();
    // Every item read from the file starts ticked.
    for (const QString &text : PathPicker::ReloadedItems(TextFile::readLines(picker.Path)))
        list << TCheckListItem{text, true, true};
    // An empty or unreadable file would leave the analyser with nothing to apply, unnoticed.
    if (list.isEmpty())
        m_reporter->AddError(QStringLiteral("The definition file %1 holds no entries").arg(picker.Path), true);
    // A job that was saved before is told that the changed file's entries are all selected again.
    if (m_job.SaveTime().isValid())
        m_reporter->AddError(QStringLiteral("%1 - has been changed sience the project was changed, all entries are selected ")
                                 .arg(QFileInfo(picker.Path).fileName()),
                             true);
    return true;
}

void TShellLanguage::LoadDefinitions()
{
    ApplyLanguageConfiguration();
    // The ValidatePickers hook replaces the whole picker set. Without it, a visible picker is
    // valid when ProgramFileExists finds its path, and a hidden one is always valid.
    if (ValidatePickers) {
        m_pickers = ValidatePickers();
    } else {
        for (TPickerState *p : {&m_pickers.Limits, &m_pickers.Rules, &m_pickers.Metrics, &m_pickers.Functab,
                                &m_pickers.Specs, &m_pickers.Analyser, &m_pickers.Converter, &m_pickers.WordScanner,
                                &m_pickers.TestDesigner, &m_pickers.SearchProgram, &m_pickers.TestSpecTemplate})
            p->Valid = !p->Visible || ProgramFileExists(p->Path);
        m_pickers.Editor.Valid = true;   // found on the search path when it is a bare name
    }
    bool allValid = true;
    // Any visible invalid picker, the editor included, opens the technical page.
    for (const TPickerState *p : {&m_pickers.Limits, &m_pickers.Rules, &m_pickers.Metrics, &m_pickers.Functab,
                                  &m_pickers.Specs, &m_pickers.Analyser, &m_pickers.Converter, &m_pickers.Editor,
                                  &m_pickers.WordScanner, &m_pickers.TestDesigner, &m_pickers.SearchProgram,
                                  &m_pickers.TestSpecTemplate})
        allValid = allValid && (!p->Visible || p->Valid);
    if (!allValid && OnShowTechnicalPage)
        OnShowTechnicalPage();
    // Analysis is enabled on the analyser's validity alone; the converter and the scanner must
    // also be visible.
    if (OnActionsEnabled)
        OnActionsEnabled(m_pickers.Analyser.Valid, m_pickers.Converter.Visible && m_pickers.Converter.Valid,
                         m_pickers.WordScanner.Visible && m_pickers.WordScanner.Valid);

    TDefinitionLists &d = m_job.Definitions();
    // A job being loaded brings its own language's lists; another language
    // chosen afterwards gets its own, whatever the files' age.
    const QString language = m_job.LanguageCode() + QLatin1Char('|') + m_job.LanguageVersion();
    // A load is fresh only outside load mode, when a language was loaded before and it differs in
    // code or version. Choosing "PB|v1" and then "PB|v2" is fresh, while the very first selection
    // is not.
    const bool fresh = !m_job.LoadMode() && !m_definitionsOf.isNull() && language != m_definitionsOf;
    m_definitionsOf = language;
    const bool metricsReloaded = reload(d.Metrics, m_pickers.Metrics, fresh);
    // Weights are reset to "1" per metric, for example 12 metrics give 12 weights, when the
    // metrics were reloaded, the load is fresh, the job was never saved, or the counts differ.
    if (metricsReloaded || fresh || !m_job.SaveTime().isValid() || d.Weights.size() != d.Metrics.size())
        d.Weights = QStringList(d.Metrics.size(), QStringLiteral("1"));
    reload(d.Functab, m_pickers.Functab, fresh);
    reload(d.Rules, m_pickers.Rules, fresh);
    reload(d.Specs, m_pickers.Specs, fresh);
    QList<TCheckListItem> limitItems;
    // The limits file is read into a temporary list, and only its texts become the defaults.
    const bool limitsReloaded = reload(limitItems, m_pickers.Limits, fresh);
    if (limitsReloaded) {
        d.LimitDefaults.clear();
        for (const TCheckListItem &item : limitItems)
            d.LimitDefaults << item.text;
    }
    // The settings' defaults are used when there are none, or when a fresh load could not read the
    // new language's limits file.
    if (d.LimitDefaults.isEmpty() || (fresh && !limitsReloaded))
        d.LimitDefaults = m_settings.LimitDefaults();
    if (fresh)
        d.Limits.clear(); // the grid takes the new language's defaults below

    if (m_config.WordListCategory && OnWordListPage)
        OnWordListPage();
    // Only an empty grid takes the defaults: a job's own limits are kept.
    if (m_pickers.Limits.Visible && d.Limits.isEmpty())
        d.Limits = LimitRows(d.LimitDefaults);

    const QString output = m_job.OutputDirectory();
    // A missing output directory is created by its work folders only in load mode with a name; PB
    // also gets its six table folders. Otherwise the user is warned and asked for a directory
    // through the CheckOutputDirectory hook.
    if (output.isEmpty() || !QFileInfo(output).isDir()) {
        if (m_job.LoadMode() && !output.isEmpty()) {
            QDir().mkpath(m_job.WorkFolder());
            if (SameText(m_job.LanguageCode(), QStringLiteral("PB")))
                for (const char *sub : {"ProcTabs", "InclTabs", "CommTabs", "DataTabs", "MaskTabs", "StmtTabs"})
                    QDir().mkpath(m_job.WorkFolder() + QLatin1Char('/') + QString::fromLatin1(sub));
        } else {
            m_reporter->ShowWarning(QStringLiteral("The project's output directory - ") + output
                                    + QStringLiteral(" - doesn't exist") + QStringLiteral("\r\n")
                                    + QStringLiteral("please define an output directory"));
            if (CheckOutputDirectory)
                CheckOutputDirectory();
        }
    }

    const bool limitsFile = QFileInfo(m_pickers.Limits.Path).isFile();
    // At severity 2 or more a missing limits file aborts through the reporter. Below that, a
    // visible limits picker without a file only warns.
    if (m_reporter->Severity() >= 2) {
        if (limitsFile)
            m_reporter->AddError(kLimitsSeparator, true);
        else
            m_reporter->AddErrorAndAbort(kNoLimits);
    } else if (m_pickers.Limits.Visible && !limitsFile) {
        m_reporter->ShowWarning(kNoLimits);
    }
}

// ---- Helpers ------------------------------------------------------------------------------------

bool TShellLanguage::FormatLimitNumber(const QString &text, QString &formatted, QString &error)
{
    const QString t = text.trimmed();
    int value = 0;
    // The length of the trimmed text is checked before the conversion, so "1234567" fails on its
    // digit count even though it is numeric.
    if (t.size() > 6) {
        error = QStringLiteral("Max six digits are allowed!");
        return false;
    }
    if (!TryTextToInt(t, value)) {
        error = QStringLiteral("Only numeric constants are allowed!");
        return false;
    }
    // The value is right-justified to six places, so "42" gives "    42"; a successful call also
    // clears the error.
    formatted = QString::number(value).rightJustified(6, QLatin1Char(' '));
    error.clear();
    return true;
}

QList<TLimitRow> TShellLanguage::LimitRows(const QStringList &lines)
{
    QList<TLimitRow> rows;
    for (const QString &line : lines) {
        // Empty lines, ";" comments and entries with nothing after "=" are skipped. A line reads
        // as Key=Description,Number.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || TextAfter(line, QStringLiteral("=")).isEmpty())
            continue;
        const QString value = TextAfter(line, QStringLiteral("="));
        TLimitRow row;
        row.Description = TextBefore(value, QStringLiteral(",")).trimmed();
        row.Number = TextAfter(value, QStringLiteral(",")).trimmed();
        row.Key = ListName(line).trimmed();
        // An entry without a number after its comma gives no row. "MAXLEN=Maximal length, 80"
        // gives the key "MAXLEN", the description "Maximal length" and the number "    80".
        if (row.Number.isEmpty())
            continue;
        QString formatted, error;
        // A default that is no number is shown as written, for the user to correct.
        if (FormatLimitNumber(row.Number, formatted, error))
            row.Number = formatted;
        rows << row;
    }
    return rows;
}

QString TShellLanguage::LanguageFileFilter(const QString &code, const QString &version)
{
    // Starts at depth 0, so "WAA" may expand its sub-processors once.
    return languageFileFilter(code, version, 0);
}

QString TShellLanguage::languageFileFilter(const QString &code, const QString &version, int depth)
{
    QString filter;
    if (!SameText(code, QStringLiteral("WAA"))) {
        // The code's ".Filters" comes first, and the version's ".Filters", when set, is appended
        // after a "|".
        filter = m_settings.ValueOf(code + QStringLiteral(".Filters"));
        if (!version.isEmpty()) {
            const QString extra = m_settings.ValueOf(version + QStringLiteral(".Filters"));
            if (!extra.isEmpty())
                filter += QLatin1Char('|') + extra;
        }
        // A missing definition shows an information message and falls back to a catch-all filter,
        // so the caller always gets a usable filter.
        if (filter.isEmpty()) {
            m_reporter->Ask(TMsgDlgType::Information,
                            QStringLiteral("Shell program error, missing filter definition, inform Velmora"), mbOK);
            filter = QStringLiteral("All files (Possible definition error)|*.*");
        }
    } else if (depth > 0) {
        // A sub-processor list naming itself would never end.
        return QString();
    } else {
        const QString key = code + QStringLiteral(".SubProcessors");
        const QStringList items = m_settings.ListOf(key);
        if (items.isEmpty())
            m_reporter->ShowWarning(QStringLiteral("Installation error #1, %1 is missing from ini file").arg(key));
        // Each sub-processor item names a language code after "=", and that code's filter is
        // appended after a "|". Sub-processors without a filter add nothing.
        for (const QString &item : items) {
            const QString sub = languageFileFilter(TextAfter(item, QStringLiteral("=")), QString(), depth + 1);
            if (!sub.isEmpty())
                filter += QLatin1Char('|') + sub;
        }
    }
    // The first joined part leaves a leading "|". Sub-processors giving "A|*.a" and "B|*.b"
    // produce "|A|*.a|B|*.b", which becomes "A|*.a|B|*.b".
    if (filter.startsWith(QLatin1Char('|')))
        filter.remove(0, 1);
    return filter;
}
