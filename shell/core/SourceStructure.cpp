/*
 * Keeps the job's source list sorted and free of repeated paths as files come in from dialogs,
 * folder searches and drops, each checked against the language's extension filter. The structure
 * analysis then finds the common root and strips the ticked irrelevant folder names. Per file it
 * derives component, module and a unique base name into m_derived, whose rows line up with the
 * list rows only right after a complete analysis. Commands that change ticks rerun the non-strict
 * analysis and mark the job modified. Errors go through the reporter's ErrorAndAbort; catch blocks
 * and a scope guard reset the busy and progress displays when an exception passes.
 */
#include "SourceStructure.h"

#include "PathPickerLogic.h"
#include "Errors.h"
#include "Reporting.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "ShellSettings.h"
#include "StagingRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// The one ordering used by sortList, the folder merge, the name lists and RemoveDuplicates, so
// that all of them sort the same way.
bool lessText(const QString &a, const QString &b)
{
    return CompareText(a, b) < 0;
}

// Replaces "/name/" by "/" until none is left, so that repeated folders go too.
void removeFolderName(QString &rest, const QString &name)
{
    // An empty name would give the pattern "//", which names no folder.
    if (name.isEmpty())
        return;
    const QString pattern = QLatin1Char('/') + name + QLatin1Char('/');
    qsizetype at;
    // The search restarts at 0 after every replacement because neighbouring copies share a
    // delimiter: with name "x", "/a/x/x/b.cbl" becomes "/a/x/b.cbl" and then "/a/b.cbl". The match
    // ignores case.
    while ((at = rest.indexOf(pattern, 0, Qt::CaseInsensitive)) >= 0)
        rest.replace(at, pattern.size(), QStringLiteral("/"));
}

} // namespace

TShellSourceList::TShellSourceList(TShellJob &job, IReporter *reporter, QObject *parent)
    : TCheckListModel(parent), m_job(job), m_reporter(reporter)
{
}

QStringList TShellSourceList::AcceptedExtensions(const QString &filter)
{
    // Both separators become line breaks and "*." becomes ".". For example, "COBOL|*.cbl;*.cob"
    // gives the lines "COBOL", ".cbl" and ".cob". The description stays as a line of its own.
    QString text = filter;
    text.replace(QLatin1Char(';'), QLatin1Char('\n')).replace(QLatin1Char('|'), QLatin1Char('\n'));
    text.replace(QLatin1String("*."), QLatin1String("."));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

bool TShellSourceList::Accepted(const QString &path) const
{
    // A path without an extension is never accepted.
    const QString ext = Staging::ExtensionOf(path);
    if (ext.isEmpty())
        return false;
    // The filter is split again on every call, so each file tested in AddFiles or AddDirectoryTree
    // pays for one split.
    for (const QString &line : AcceptedExtensions(m_filter))
        if (SameText(line, ext))
            return true;
    return false;
}

int TShellSourceList::RowOfPath(const QString &path) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(TextAt(i), path))
            return i;
    return -1;
}

QString TShellSourceList::FileAt(int row) const
{
    const QString text = TextAt(row);
    if (!m_methodFileMode)
        return text;
    // In method-file mode, "Methods:=C:/in/m.txt" gives "C:/in/m.txt". Only the first "=" splits
    // the entry, so later ones stay in the file part.
    const qsizetype at = text.indexOf(QLatin1Char('='));
    return at < 0 ? text : text.mid(at + 1);
}

int TShellSourceList::TickedCount() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += CheckedAt(i) ? 1 : 0;
    return n;
}

QString TShellSourceList::RelativePath(const QString &path) const
{
    if (m_root.isEmpty())
        return path;
    // The prefix test is case-sensitive: with root "/src", "/src/a/b.cbl" gives "a/b.cbl", while
    // "/SRC/a/b.cbl" comes back unchanged.
    const QString prefix = WithTrailingChar(m_root, QLatin1Char('/'));
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

QString TShellSourceList::CountCaption(const QString &caption, int count)
{
    return TextBefore(caption, QStringLiteral("(")) + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

bool TShellSourceList::RecalculateVisible() const
{
    // Above the big directory limit, the non-strict analysis only warns, so the window offers an
    // explicit recalculation.
    return Count() > bigLimit();
}

int TShellSourceList::dirDepth() const
{
    return m_job.MaxDirDepth();
}

int TShellSourceList::bigLimit() const
{
    return m_job.Settings().BigDirectoryLimit();
}

void TShellSourceList::sortList()
{
    SortItems(lessText);
}

void TShellSourceList::updateCounts()
{
    if (OnRecalculateVisible)
        OnRecalculateVisible(RecalculateVisible());
    if (OnCountChanged)
        OnCountChanged(Count());
}

void TShellSourceList::modified()
{
    m_job.SetModified(true);
}

void TShellSourceList::busy(bool on)
{
    if (ShowBusy)
        ShowBusy(on);
}

// ---- Adding ------------------------------------------------------------------

int TShellSourceList::AddFiles(const QStringList &files)
{
    // The set holds lowercased paths, so a file is refused when it differs only in case from a
    // listed path or from an earlier file in the same call.
    QSet<QString> known;
    for (int i = 0; i < Count(); ++i)
        known.insert(LowerCase(TextAt(i)));
    int added = 0;
    for (const QString &file : files) {
        // ".." and repeated delimiters go, so that no name leads out of a folder.
        const QString path = QDir::cleanPath(FromStoredPath(file));
        if (!Accepted(path) || known.contains(LowerCase(path)))
            continue;
        known.insert(LowerCase(path));
        AppendItem(TCheckListItem{path, true, true});
        ++added;
    }
    // The list is resorted only when something was added, but the counts are always reported.
    if (added)
        sortList();
    updateCounts();
    return added;
}

void TShellSourceList::AddFilesFromDialog()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Add files to process to the project");
    request.folder = m_root;
    request.filter = PathPicker::QtFilter(m_filter);   // the dialog's own form of the stored filter
    const QStringList files = m_reporter->AskOpenFileNames(request);
    if (files.isEmpty())
        return;
    AddFiles(files);
    AnalyseStructure(false);
    modified();
}

void TShellSourceList::AddDirectoryFromDialog()
{
    // The folder dialog starts at the drive of the current root, not at the root itself.
    const QString start = m_root.isEmpty() ? QString() : (Staging::DriveOf(m_root) + QLatin1Char('/'));
    const QString folder =
        m_reporter->AskDirectory(QStringLiteral("Select a folder containing files to add to the project"), start);
    if (!folder.isEmpty())
        AddDirectoryTree(folder, false);
}

void TShellSourceList::AddDirectoryTree(const QString &folder, bool dropped)
{
    // FindFiles gets the whole stored filter as one ';' list, the description included and ended
    // by ';'. The Accepted pass below keeps only the real extensions.
    QString extensions = m_filter;
    extensions.replace(QLatin1Char('|'), QLatin1Char(';'));
    extensions += QLatin1Char(';');
    QStringList found;
    busy(true);
    // The busy display is switched off before the exception from the search goes on.
    try {
        FindFiles(QDir::cleanPath(FromStoredPath(folder)), QString(), QString(), -1, found, extensions, true);
    } catch (...) {
        busy(false);
        throw;
    }
    busy(false);
    // The folder search matches extensions as text; only what the filter
    // really names is taken.
    QStringList accepted;
    for (const QString &f : std::as_const(found))
        if (Accepted(f))
            accepted << f;
    // The confirmation appears only above the big limit and never for a drop. Cancelling aborts
    // before the list changes.
    if (accepted.size() > bigLimit() && !dropped) {
        const int answer = m_reporter->Ask(
            TMsgDlgType::Confirmation,
            QStringLiteral("You are going to add %1 source files\r\nDo you really want to proceed?").arg(accepted.size()),
            mbOKCancel);
        if (answer != mbOK)
            m_reporter->ErrorAndAbort(QStringLiteral("Cancelled due to too many files in directory"));
    }
    // The progress ends however the merge does (a stop ends it with an error).
    const TScopeGuard progressEnds([this] {
        if (m_progress)
            m_progress->ShowProgressWindow(false);
    });
    // An empty list takes the found files as they are and sorts them; no merge pass runs.
    if (Count() == 0) {
        QList<TCheckListItem> items;
        items.reserve(accepted.size());
        for (const QString &f : std::as_const(accepted))
            items.append(TCheckListItem{f, true, true});
        SetItems(items);
        sortList();
    } else {
        QList<TCheckListItem> items = Items();
        for (const QString &f : std::as_const(accepted))
            items.append(TCheckListItem{f, true, true});
        // The stable sort leaves an existing entry ahead of a newly found one that sorts equal.
        // The backward pass then merges exactly equal neighbours (case-sensitive) into the earlier
        // one and ticks it. For example, an unticked "/s/a.cbl" found again stays once, now
        // ticked.
        std::stable_sort(items.begin(), items.end(),
                         [](const TCheckListItem &a, const TCheckListItem &b) { return lessText(a.text, b.text); });
        const int total = int(items.size());
        if (m_progress)
            m_progress->StartCounting(total, QStringLiteral("Processing"));
        // Going backward keeps removeAt from shifting the indices still to be visited. done counts
        // up from 1 to total - 1.
        for (qsizetype i = items.size() - 1; i > 0; --i) {
            // A step now and then lets the close request in without slowing the merge.
            const int done = total - int(i);
            if (m_progress && done % 64 == 0) {
                m_progress->ShowPosition(done, QStringLiteral("Processing %1 of %2").arg(done).arg(total));
                // A half-merged list would hold files twice: it stays as it was.
                if (m_progress->StopRequested())
                    m_reporter->ErrorAndAbort(QStringLiteral("Process aborted!"));
            }
            if (items[i].text == items[i - 1].text) {
                items[i - 1].checked = true;
                items.removeAt(i);
            }
        }
        // The merged list replaces the old one only after the whole pass, so a stop leaves the old
        // list in place.
        SetItems(items);
    }
    updateCounts();
    AnalyseStructure(false);
    modified();
}

void TShellSourceList::DropPaths(const QStringList &paths)
{
    QStringList files;
    for (const QString &p : paths) {
        // Dropped folders go through AddDirectoryTree with dropped set, which runs its own
        // analysis and modified call.
        const QString path = QDir::cleanPath(FromStoredPath(p));
        const QFileInfo fi(path);
        if (fi.isDir())
            AddDirectoryTree(path, true);
        else if (fi.isFile())
            files << path;
    }
    // The analysis runs and the job is marked modified only when at least one dropped file was
    // actually added.
    if (!files.isEmpty() && AddFiles(files) > 0) {
        AnalyseStructure(false);
        modified();
    }
}

// ---- Structure -----------------------------------------------------------------

void TShellSourceList::AnalyseStructure(bool strict)
{
    // Whatever analyse throws, busy and progress are switched off before it is rethrown.
    try {
        analyse(strict);
    } catch (...) {
        busy(false);
        if (m_progress)
            m_progress->ShowProgressWindow(false);
        throw;
    }
    busy(false);
}

void TShellSourceList::analyse(bool strict)
{
    // The counts are reported first, so an empty list or an aborted analysis still shows the
    // current count.
    updateCounts();
    const int count = Count();
    if (count == 0)
        return;
    // MaxFiles is 9998, so a list of 9999 entries aborts here.
    if (count > MaxFiles)
        m_reporter->ErrorAndAbort(QStringLiteral("The number of file in one job must be less than 9999"));

    bool missing = false;
    // Every missing ticked file is unticked and disabled before the abort, so the list marks all
    // of them, not just the first.
    for (int i = 0; i < count; ++i)
        if (CheckedAt(i) && !QFileInfo::exists(FileAt(i))) {
            SetChecked(i, false);
            SetEnabled(i, false);
            missing = true;
        }
    if (missing)
        m_reporter->ErrorAndAbort(QStringLiteral("Some input files cannot be found!"));
    // In method-file mode, the check that the files exist is the whole analysis.
    if (m_methodFileMode)
        return;   // the tools' inputs have no modular structure

    if (TickedCount() == 0) {
        if (strict)
            m_reporter->ErrorAndAbort(QStringLiteral("No files are selected for processing!"));
        m_reporter->ShowInfo(QStringLiteral("No files are selected for processing!"));
        return;
    }
    // The non-strict analysis of a big list stops here and leaves m_derived as it was, which
    // toggleLevel has to check.
    if (!strict && count > bigLimit()) {
        m_reporter->ShowWarning(QStringLiteral("Press the \"Recalculate modular structure\" button to apply the changes !"));
        return;
    }

    busy(true);
    const bool showProgress = count > bigLimit();
    if (m_progress && showProgress)
        m_progress->StartPingPong(count, QStringLiteral("Determine longest common path"));

    const int kind = m_job.Kind();
    // For kinds 0 and 3, an empty component list is seeded from the language's and the common
    // DummyNames settings. The names are trimmed, sorted and deduplicated ignoring case, and all
    // of them are ticked as irrelevant. The module list gets the same names only when it is empty
    // too.
    if ((kind == 0 || kind == 3) && m_componentNames.Count() == 0) {
        const TShellSettings &settings = m_job.Settings();
        QStringList names = settings.ListOf(m_job.LanguageCode() + QStringLiteral(".DummyNames"))
                            + settings.ListOf(QStringLiteral("Common.DummyNames"));
        for (QString &n : names)
            n = n.trimmed();
        std::sort(names.begin(), names.end(), lessText);
        QList<TCheckListItem> items;
        for (const QString &n : std::as_const(names))
            if (!n.isEmpty() && (items.isEmpty() || !SameText(items.last().text, n)))
                items.append(TCheckListItem{n, true, true});
        m_componentNames.SetItems(items);
        if (m_moduleNames.Count() == 0)
            m_moduleNames.SetItems(items);
    }

    QStringList compacted = Paths();
    Staging::TCommonRoot common;
    // If no common root can be found, the root is cleared both here and in the job before the
    // abort. The flag passed is whether the job's depth is 99.
    try {
        common = Staging::CommonRootOf(compacted, dirDepth() == 99);
    } catch (const EQuenbarError &e) {
        m_root.clear();
        m_job.SetCommonRoot(QString());
        m_reporter->ErrorAndAbort(e.message());
    }
    const QString root = common.Root;
    const QString rootPrefix = WithTrailingChar(root, QLatin1Char('/'));
    if (m_progress && showProgress)
        m_progress->StartPingPong(count, QStringLiteral("Remove irrelevant directories from path"));

    QStringList componentIrrelevant, moduleIrrelevant;
    for (int i = 0; i < m_componentNames.Count(); ++i)
        if (m_componentNames.CheckedAt(i))
            componentIrrelevant << m_componentNames.TextAt(i);
    for (int i = 0; i < m_moduleNames.Count(); ++i)
        if (m_moduleNames.CheckedAt(i))
            moduleIrrelevant << m_moduleNames.TextAt(i);

    for (QString &path : compacted) {
        // The list holds built paths: a backslash in them is part of a name, never a delimiter.
        QString rest = path.mid(rootPrefix.size() - 1);
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        // Component-irrelevant names go anywhere. The first folder left is the component, and
        // module-irrelevant names go only after it. For example, "/r/tmp/app/src/a.cbl" with "tmp"
        // and "src" ticked becomes "/r/app/a.cbl".
        for (const QString &x : std::as_const(componentIrrelevant))
            removeFolderName(rest, x);
        const QString first = rest.mid(1).section(QLatin1Char('/'), 0, 0);
        QString after = rest.mid(first.size() + 1);
        // When the first part is already the file name, after is empty and nothing more is
        // removed.
        if (after.startsWith(QLatin1Char('/')))
            for (const QString &y : std::as_const(moduleIrrelevant))
                removeFolderName(after, y);
        path = rootPrefix + first + after;
    }

    if (m_progress && showProgress)
        m_progress->StartPingPong(count, QStringLiteral("Determine component/module names and source duplicates  "));
    // The name lists keep only their irrelevant names between analyses.
    for (TCheckListModel *list : {&m_componentNames, &m_moduleNames})
        for (int i = list->Count() - 1; i >= 0; --i)
            if (!list->CheckedAt(i))
                list->RemoveItem(i);

    // Components are derived at depths 2–3, modules at 1–3 and source names at 0–3. At any other
    // depth only Compacted is filled.
    const int depth = dirDepth();
    const bool componentLevel = depth == 2 || depth == 3;
    const bool moduleLevel = depth >= 1 && depth <= 3;
    const bool sourceLevel = depth >= 0 && depth <= 3;
    QSet<QString> components, modules;
    for (int i = 0; i < m_componentNames.Count(); ++i)
        components.insert(LowerCase(m_componentNames.TextAt(i)));
    for (int i = 0; i < m_moduleNames.Count(); ++i)
        modules.insert(LowerCase(m_moduleNames.TextAt(i)));
    QList<TCheckListItem> newComponents, newModules;
    QHash<QString, int> sameTriple;

    m_derived.clear();
    m_derived.reserve(count);
    for (const QString &path : std::as_const(compacted)) {
        TSourceDerived d;
        d.Compacted = path;
        QStringList parts = path.mid(rootPrefix.size()).split(QLatin1Char('/'));
        // Padding gives short paths the missing slots. At depth 2, "/r/a.cbl" becomes
        // ["Gen_Comp","Gen_Modu","a.cbl"] and "/r/m/a.cbl" becomes ["Gen_Comp","m","a.cbl"].
        if (moduleLevel && parts.size() < 2)
            parts.prepend(QStringLiteral("Gen_Modu"));
        if (componentLevel && parts.size() < 3)
            parts.prepend(QStringLiteral("Gen_Comp"));
        if (componentLevel) {
            d.Component = parts.value(0);
            // Each new name is appended unticked, once ignoring case. The placeholders are never
            // listed.
            if (d.Component != QLatin1String("Gen_Comp") && !components.contains(LowerCase(d.Component))) {
                components.insert(LowerCase(d.Component));
                newComponents.append(TCheckListItem{d.Component, false, true});
            }
        }
        if (moduleLevel) {
            d.Module = parts.value(1);
            if (d.Module != QLatin1String("Gen_Modu") && !modules.contains(LowerCase(d.Module))) {
                modules.insert(LowerCase(d.Module));
                newModules.append(TCheckListItem{d.Module, false, true});
            }
        }
        if (sourceLevel) {
            const QString name = parts.last();
            d.Extension = Staging::ExtensionOf(name);
            d.Base = name.left(name.size() - d.Extension.size());
            // Equal component, module and base (case-sensitive) implies the
            // same base ignoring case, so counting the triple is enough.
            const QString key = d.Component + QChar(0) + d.Module + QChar(0) + d.Base;
            // The count is per key and ignores the extension. So "a.cbl" and then "a.cob" in the
            // same module give Duplicate 1 and Base "a_1" to the second.
            int &seen = sameTriple[key];
            d.Duplicate = seen++;
            if (d.Duplicate > 0)
                d.Base = QStringLiteral("%1_%2").arg(d.Base).arg(d.Duplicate);
        }
        m_derived.append(d);
    }

    if (m_progress && showProgress)
        m_progress->StartPingPong(count, QStringLiteral("Sort component/module names "));
    // Each list, with its new names appended, is sorted with ticked entries first and then by
    // text.
    for (const auto &[list, added] : {std::pair{&m_componentNames, &newComponents}, std::pair{&m_moduleNames, &newModules}}) {
        QList<TCheckListItem> items = list->Items() + *added;
        std::stable_sort(items.begin(), items.end(), [](const TCheckListItem &a, const TCheckListItem &b) {
            if (a.checked != b.checked)
                return a.checked;
            return lessText(a.text, b.text);
        });
        list->SetItems(items);
    }

    // The root and depth are stored only after a complete analysis; an earlier abort leaves the
    // previous values, except when no common root is found.
    m_root = root;
    m_depth = common.Depth;
    m_job.SetCommonRoot(root);
    if (OnStructureChanged)
        OnStructureChanged(m_root, m_depth);
    if (m_progress && showProgress)
        m_progress->ShowProgressWindow(false);
    busy(false);
    modified();

    // Only kinds other than 0 and 3 compare the job's maximum depth with the depth that was found.
    if (kind != 0 && kind != 3) {
        if (m_job.MaxDirDepth() < m_depth) {
            if (strict)
                m_reporter->ErrorAndAbort(
                    QStringLiteral("Maximum allowed directory depth is %1, remove some files from the list!").arg(m_job.MaxDirDepth()));
            m_reporter->ShowWarning(
                QStringLiteral("Maximum allowed directory depth is %1, uncheck some files!").arg(m_job.MaxDirDepth()));
        } else {
            m_reporter->ClearMessage();
        }
    }
}

// ---- Commands ----------------------------------------------------------------------

void TShellSourceList::ForgetStructure()
{
    m_derived.clear();
    // The job's stored root still holds: relative paths and the dialogs start there.
    m_root = FromStoredPath(m_job.CommonRoot());
    updateCounts();
    if (OnStructureChanged)
        OnStructureChanged(m_root, m_depth);
}

// Level 1 toggles the row's component and level 2 its module.
void TShellSourceList::toggleLevel(int row, int level)
{
    if (row < 0 || row >= Count())
        return;
    if (CheckedAt(row)) {
        // Unticking goes by the derived names; a list read from a job has none yet.
        if (m_derived.size() != Count())
            AnalyseStructure(false);
        if (m_derived.size() != Count())
            return;   // a big list waits for "Recalculate modular structure"
        const TSourceDerived d = DerivedAt(row);
        for (int i = 0; i < Count(); ++i) {
            const TSourceDerived o = DerivedAt(i);
            if (level == 1 ? o.Component == d.Component : o.Module == d.Module)
                SetChecked(i, false);
        }
    } else {
        // The row's path up to and including the first (second) delimiter after the root.
        const QString path = TextAt(row);
        // With root "/r" and row "/r/c/m/a.cbl", level 1 ticks every row starting with "/r/c/" and
        // level 2 every row starting with "/r/c/m/". The prefix comes from the raw path, not the
        // compacted one, and the test is case-sensitive.
        const qsizetype start = m_root.isEmpty() ? 0 : WithTrailingChar(m_root, QLatin1Char('/')).size();
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (level == 2 && end >= 0)
            end = path.indexOf(QLatin1Char('/'), end + 1);
        const QString prefix = end < 0 ? path : path.left(end + 1);
        for (int i = 0; i < Count(); ++i)
            if (TextAt(i).startsWith(prefix))
                SetChecked(i, true);
    }
    modified();
    AnalyseStructure(false);
}

void TShellSourceList::ToggleComponent(int row)
{
    toggleLevel(row, 1);
}

void TShellSourceList::ToggleModule(int row)
{
    toggleLevel(row, 2);
}

QString TShellSourceList::ToggleComponentCaption(int row) const
{
    return CheckedAt(row) ? QStringLiteral("Deselect the whole component") : QStringLiteral("Select the whole component");
}

QString TShellSourceList::ToggleModuleCaption(int row) const
{
    return CheckedAt(row) ? QStringLiteral("Deselect the whole module") : QStringLiteral("Select the whole module");
}

void TShellSourceList::ReverseSelection()
{
    ToggleAllChecked();
    // In method-file mode, reversing the ticks runs no analysis.
    if (!m_methodFileMode)
        AnalyseStructure(false);
    modified();
}

void TShellSourceList::SelectAll()
{
    SetAllChecked(true);
    modified();
    AnalyseStructure(false);
}

// No analysis follows, so m_derived keeps its last state.
void TShellSourceList::UnselectAll()
{
    SetAllChecked(false);
    modified();
}

void TShellSourceList::RemoveUnchecked()
{
    for (int i = Count() - 1; i >= 0; --i)
        if (!CheckedAt(i))
            RemoveItem(i);
    // The derived rows no longer line up with the list once rows have been removed, so they are
    // cleared until the next analysis.
    m_derived.clear();
    modified();
    updateCounts();
}

void TShellSourceList::RemoveDuplicates(TCheckListModel &list)
{
    list.SortItems(lessText);
    // The backward pass keeps the indices below i valid while rows are removed; lines that differ
    // only in case all stay.
    for (int i = list.Count() - 1; i > 0; --i)
        if (list.TextAt(i) == list.TextAt(i - 1))
            list.RemoveItem(i);
}
