/*
 * Keeps the job's source files as a checkable list model whose lines read "path=NNNN", where NNNN
 * is the file's index in m_names (the path, with its kind as object) and in m_statuses (its status
 * text). Files arrive one at a time, from dialogs, from drops or as whole folders, and each
 * addition or removal keeps the two holders parallel and renumbers the lines to match them. TBatch
 * defers renumbering, sorting and the count signal to the end of the outermost batch, and
 * TProgressShown shows progress for big lists. CalculateCommonRoot derives the common root and
 * depth, after which SetCommonRoot recomputes the widths used to draw shortened paths and
 * statuses. Every hook in m_h is optional, and ReportError both shows a message and throws
 * ESourceListError.
 */
#include "SourceList.h"
#include "StagingRoutines.h"

#include "ScopeGuard.h"

#include "CodePage1250.h"
#include "PathPickerLogic.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "StreamToIniCore.h"
#include "StringListHolder.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// One text serves both as the error of a strict check and as the info message otherwise.
const QString kNoFilesSelected = QStringLiteral("No files are selected for processing!");

// Extension with its dot, empty when the name has none.
QString extensionOf(const QString &path)
{
    // QFileInfo::suffix takes only what follows the last dot: "a.tar.gz" gives ".gz", and "README"
    // gives an empty text.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QString baseNameOf(const QString &path)
{
    // Everything before the last dot, so "a.tar.gz" gives "a.tar"; it names the WSDL result and is
    // passed to the interface-removal hook.
    return QFileInfo(path).completeBaseName();
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

qint64 modifiedTime(const QString &path)
{
    // Returns 0 for an empty path or an invalid time, so a missing WSDL result counts as older
    // than any existing source.
    if (path.isEmpty())
        return 0;
    const QDateTime t = FileModifiedTime(path);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// The path part of a line as a view (before the last "=").
QStringView pathView(const QString &line)
{
    // The last "=" is taken, so a path that itself contains "=" survives: "a=b.cbl=0003" gives
    // "a=b.cbl". A line with no "=" is all path.
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}

bool lessText(const QString &a, const QString &b)
{
    // The single ordering used by insertLine, sortLines, AddSourceFolder and RefreshSourceList, so
    // all of them agree.
    return CompareText(a, b) < 0;
}

// The patterns of a dialog filter ("*.csv", "*.*", "*"), whichever of the
// two stored forms it has: descriptions and patterns are told apart by the
// leading star.
QStringList filterPatterns(const QString &filter)
{
    // Separators become spaces and only tokens starting with "*" are kept: "Sources
    // (*.cbl;*.cob)|*.cbl;*.cob" gives "*.cbl", "*.cob", "*.cbl", "*.cob", with the repeats
    // included.
    QString text = filter;
    for (QChar c : {QLatin1Char(';'), QLatin1Char('|'), QLatin1Char('('), QLatin1Char(')')})
        text.replace(c, QLatin1Char(' '));
    QStringList patterns;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (token.startsWith(QLatin1Char('*')))
            patterns.append(token);
    return patterns;
}

} // namespace

// The busy cursor for the length of a scope, when the window shows one.
// Shows the progress window for a big list and hides it on every way out.
class TSourceList::TProgressShown
{
public:
    TProgressShown(IProgress *progress, int count, const QString &title)
        : m_progress(progress)
    {
        // A null progress makes every call a no-op, which is how lists at or below the limit get
        // no window.
        if (m_progress) {
            m_progress->StartCounting(count, title);
            m_progress->ShowProgressWindow(true);
        }
    }
    ~TProgressShown()
    {
        // The destructor runs on every exit, exceptions included, so a failed computation does not
        // leave the window up.
        if (m_progress)
            m_progress->ShowProgressWindow(false);
    }
    TProgressShown(const TProgressShown &) = delete;
    TProgressShown &operator=(const TProgressShown &) = delete;
    void step()
    {
        if (m_progress)
            m_progress->StepProgress();
    }

private:
    IProgress *m_progress;
};

// Several removals and additions in a row: the lines are renumbered once at
// the end and sorted then when sorting is on.
struct TSourceList::TBatch
{
    TBatch(TSourceList &list, bool sortedAfter)
        : m_list(list), m_sortedAfter(sortedAfter)
    {
        // m_batch counts nested batches. While it is above zero, insertLine appends,
        // RemoveSourceFile skips renumbering and the count signal is held back.
        ++m_list.m_batch;
    }
    ~TBatch()
    {
        // Only the outermost batch does the work below; inner ones just step the count down.
        if (--m_list.m_batch > 0)
            return;
        // Numbers are set before sorting, so the sort sees each line's final text.
        m_list.renumberLines();
        // The batch sets the sorting mode for good: AddSourceFolder turns it on, while
        // RemoveUncheckedFiles keeps whatever was set.
        m_list.m_sorted = m_sortedAfter;
        if (m_list.m_sorted)
            m_list.sortLines();
        // The count signal held back during the batch is sent once here.
        emit m_list.GroupCaptionChanged(m_list.Count());
    }
    TBatch(const TBatch &) = delete;
    TBatch &operator=(const TBatch &) = delete;

private:
    TSourceList &m_list;
    bool m_sortedAfter;
};

// ---- Helpers ----------------------------------------------------------------

QString TSourceList::KindName(int kind)
{
    // These texts begin each status; an unknown kind shows as "<None>".
    switch (kind) {
    case skProc:
        return QStringLiteral("<Proc>");
    case skObjt:
        return QStringLiteral("<Objt>");
    case skOrigWSDL:
        return QStringLiteral("<OrigWSDL>");
    default:
        return QStringLiteral("<None>");
    }
}

int TSourceList::SourceKindOf(const QString &path)
{
    // A missing path, an empty path or a folder has no kind.
    if (!isFile(path))
        return skNone;
    // The extension alone decides WSDL, before any content is read.
    if (SameText(extensionOf(path), QStringLiteral(".wsdl")))
        return skOrigWSDL;
    // Only the second line tells the kind: a huge or binary file is looked at,
    // not read. A second line the limit cuts off is unknown, so no kind.
    const QStringList lines = TextFile::readFirstLines(path, 2, 64 * 1024);
    if (lines.size() < 2)
        return skNone;
    // Semicolons count as commas, so either separator works. A second line "A,B,C,LANG,COBOL"
    // gives items[3] "LANG" and items[4] "COBOL", which is procedural; "JAVA" in that place gives
    // skObjt.
    QString second = lines.at(1);
    second.replace(QLatin1Char(';'), QLatin1Char(','));
    const QStringList items = StreamToIniFormat::FromCommaText(second);
    if (items.size() > 4 && SameText(items.at(3), QStringLiteral("LANG"))) {
        // The commas on both sides make this a whole-item match, so "PL" is not found inside
        // ",PLI,"; upper-casing both sides ignores case.
        const QString procedural = QStringLiteral(",COBOL,PLI,ASM,");
        return UpperCase(procedural).contains(UpperCase(QLatin1Char(',') + items.at(4) + QLatin1Char(',')))
                   ? skProc
                   : skObjt;
    }
    return skNone;
}

QString TSourceList::WSDLResultOf(const QString &outputDirectory, const QString &path)
{
    // No output directory means no result path, and modifiedTime then gives 0 for it.
    if (outputDirectory.isEmpty())
        return QString();
    // For example "/out" and "/src/a.cbl" give "/out/WSDLDir/a.wsdl".
    return WithTrailingChar(outputDirectory, QLatin1Char('/')) + QStringLiteral("WSDLDir/") + baseNameOf(path)
           + QStringLiteral(".wsdl");
}

QString TSourceList::MakeLine(const QString &path, int number)
{
    // At least four digits, zero-padded: path "a.cbl" with number 3 gives "a.cbl=0003".
    return path + QLatin1Char('=') + QString::asprintf("%4.4d", number);
}

QString TSourceList::LinePath(const QString &line)
{
    return pathView(line).toString();
}

bool TSourceList::LineNumber(const QString &line, int &number)
{
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    // No "=", or a tail that is not a number, leaves number at -1, which callers read as no entry.
    if (eq < 0) {
        number = -1;
        return false;
    }
    if (!TryTextToInt(line.mid(eq + 1), number)) {
        number = -1;
        return false;
    }
    return true;
}

QString TSourceList::DriveOf(const QString &path)
{
    return Staging::DriveOf(path);
}

QString TSourceList::CountCaption(const QString &caption, int count)
{
    // Whatever followed the first "(" is replaced: "Sources (12)" with 15 gives "Sources (15)".
    return TextBefore(caption, QStringLiteral("(")) + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

TSourceList::TCommonRoot TSourceList::ComputeCommonRoot(const QStringList &paths, bool fullDepth)
{
    Staging::TCommonRoot common;
    try {
        common = Staging::CommonRootOf(paths, fullDepth);
    } catch (const EQuenbarError &e) {
        // Rethrown as ESourceListError so that CalculateCommonRoot's handler reports it like its
        // own errors.
        throw ESourceListError(e.message());
    }
    TCommonRoot result;
    result.Root = common.Root;
    result.Depth = common.Depth;
    return result;
}

QStringList TSourceList::DialogExtensions(const QString &filter)
{
    QStringList extensions;
    // "*.cbl" gives ".cbl"; a bare "*" does not start with "*." and gives nothing.
    for (const QString &pattern : filterPatterns(filter))
        if (pattern.startsWith(QLatin1String("*.")))
            extensions.append(pattern.mid(1));
    return extensions;
}

QString TSourceList::FolderExtensions(const QString &filter)
{
    QString list;
    for (const QString &pattern : filterPatterns(filter))
        list += (pattern == QLatin1String("*") ? QStringLiteral("*.*") : pattern) + QLatin1Char(';');
    return list;
}

QString TSourceList::DialogFilter(const QString &filter)
{
    // A filter containing "|" is in the stored pair form and is converted; any other filter is
    // passed on as it stands.
    return filter.contains(QLatin1Char('|')) ? PathPicker::QtFilter(filter) : filter;
}

// ---- The list -----------------------------------------------------------------

TSourceList::TSourceList(const TSourceListHooks &hooks, TStringListHolder *names, TStringListHolder *statuses,
                         QObject *parent)
    : TCheckListModel(parent), m_h(hooks), m_names(names), m_statuses(statuses)
{
    // Holders that were not supplied are created with this model as parent; the names holder saves
    // objects because each entry's kind is kept as its object.
    if (!m_names) {
        m_names = new TStringListHolder(this);
        m_names->SetSaveObjects(true);
    }
    if (!m_statuses)
        m_statuses = new TStringListHolder(this);
    // Called only after both holders exist, since it sets the names holder's MaxLen and the
    // drawing widths.
    SetCommonRoot(QString());
    // The group caption's count follows the lines however they change.
    const auto countChanged = [this] {
        // Inside a batch the signal is held back, and TBatch sends it once at the end.
        if (m_batch == 0)
            emit GroupCaptionChanged(Count());
    };
    connect(this, &QAbstractItemModel::rowsInserted, this, countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, countChanged);
}

TSourceList::~TSourceList() = default;

QStringList TSourceList::HolderPaths() const
{
    return m_names->StringList();
}

QList<int> TSourceList::HolderKinds() const
{
    return m_names->objects();
}

void TSourceList::SetSorted(bool on)
{
    m_sorted = on;
    // Switching on sorts at once unless a batch will sort when it ends; switching off leaves the
    // order as it is.
    if (on && m_batch == 0)
        sortLines();
}

QString TSourceList::PathAt(int row) const
{
    return row >= 0 && row < Count() ? LinePath(TextAt(row)) : QString();
}

int TSourceList::NumberAt(int row) const
{
    int number = -1;
    if (row < 0 || row >= Count() || !LineNumber(TextAt(row), number))
        return -1;
    return number;
}

int TSourceList::RowOfPath(const QString &path) const
{
    // A linear scan over the path part only, so the number never affects the match; the first
    // match wins, and -1 means none.
    for (int row = 0; row < Count(); ++row) {
        const QString text = TextAt(row);
        if (CodePage1250::sameText(pathView(text), path))
            return row;
    }
    return -1;
}

void TSourceList::DisableSource(int row)
{
    SetChecked(row, false);
    SetEnabled(row, false);
}

int TSourceList::indexOfName(const QString &path) const
{
    const QStringList names = m_names->StringList();
    for (int i = 0; i < names.size(); ++i)
        if (CodePage1250::sameText(names.at(i), path))
            return i;
    return -1;
}

void TSourceList::insertLine(const QString &line)
{
    const TCheckListItem item{line, true, true};
    // When unsorted, or inside a batch, the line is appended; a batch sorts everything when it
    // ends.
    if (!m_sorted || m_batch > 0) {
        AppendItem(item);
        return;
    }
    // After the last line that does not sort behind the new one.
    int low = 0;
    int high = Count();
    // Binary search for the first line that sorts after the new one, so equal lines keep their
    // insertion order. With lines "a", "c" and new "b": mid 1, "b" sorts before "c", so high
    // becomes 1; mid 0, "b" does not sort before "a", so low becomes 1; "b" is inserted at 1.
    while (low < high) {
        const int mid = (low + high) / 2;
        if (CompareText(line, TextAt(mid)) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    InsertItem(low, item);
}

void TSourceList::sortLines()
{
    SortItems(lessText);
}

int TSourceList::bigLimit() const
{
    return m_h.BigDirectoryLimit ? m_h.BigDirectoryLimit() : 50;
}

int TSourceList::textWidth(const QString &text) const
{
    // Without a hook the width is the character count, which the examples below use.
    return m_h.TextWidth ? m_h.TextWidth(text) : int(text.size());
}

void TSourceList::MarkModified()
{
    if (m_h.MarkModified)
        m_h.MarkModified();
}

void TSourceList::ReportError(const QString &message)
{
    // Shows the error when there is a reporter, then always throws, so every call ends the
    // operation that made it.
    if (m_h.Reporter)
        m_h.Reporter->ShowError(message, false);
    throw ESourceListError(message);
}

void TSourceList::info(const QString &message)
{
    if (m_h.Reporter)
        m_h.Reporter->ShowInfo(message);
}

void TSourceList::allChanged()
{
    if (Count() > 0)
        emit dataChanged(index(0), index(Count() - 1));
}

void TSourceList::removeHolderEntry(TStringListHolder *holder, int index)
{
    if (index < 0 || index >= holder->count())
        return;
    QStringList entries = holder->StringList();
    QList<int> objects = holder->objects();
    entries.removeAt(index);
    objects.removeAt(index);
    const int maxLen = holder->MaxLen();
    holder->SetStringList(entries);
    for (int i = 0; i < objects.size(); ++i)
        holder->putObject(i, objects.at(i));
    holder->SetMaxLen(maxLen);
}

void TSourceList::renumberLines()
{
    // Each upper-cased path maps to its first index in m_names, so a repeated path resolves to its
    // first entry.
    QHash<QString, int> positions;
    const QStringList names = m_names->StringList();
    for (int i = 0; i < names.size(); ++i) {
        const QString key = UpperCase(names.at(i));
        if (!positions.contains(key))
            positions.insert(key, i);
    }
    for (int row = 0; row < Count(); ++row) {
        const QString path = PathAt(row);
        // Each line gets its path's current index, or -1 when no entry matches: with m_names
        // "/a.cbl", "/b.cbl", the line "/b.cbl=0005" becomes "/b.cbl=0001".
        SetText(row, MakeLine(path, positions.value(UpperCase(path), -1)));
    }
}

int TSourceList::widestPath() const
{
    int widest = 0;
    // Measured in the hook's units, over whole paths with the root included.
    for (int row = 0; row < Count(); ++row)
        widest = std::max(widest, textWidth(PathAt(row)));
    return widest;
}

// ---- Adding and removing ------------------------------------------------------

bool TSourceList::AddSourceFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // A checked line for the path blocks the add, and so does an entry that has no line; an
    // unchecked line lets the add through, and addFile then replaces it.
    const int row = RowOfPath(path);
    if (row >= 0 && CheckedAt(row))
        return false;
    if (row < 0 && indexOfName(path) >= 0)
        return false;
    // Read before an unchecked duplicate is removed: a file that cannot be
    // read must not take the listed entry with it.
    return addFile(path, SourceKindOf(path));
}

bool TSourceList::addFile(const QString &path, int kind)
{
    const int row = RowOfPath(path);
    // An unchecked line for the path is replaced, and its removal also drops its entry and status.
    if (row >= 0) {
        if (CheckedAt(row))
            return false;
        RemoveSourceFile(row);
    }
    // An entry left without a line blocks the add.
    if (indexOfName(path) >= 0)
        return false;
    // Only kinds from skProc to skOrigWSDL are listed; any other kind returns false with nothing
    // changed.
    if (kind < skProc || kind > skOrigWSDL)
        return false;
    // The new entry takes the next holder slot, so the line number, the name index and the status
    // index agree.
    const int number = m_names->count();
    insertLine(MakeLine(path, number));
    m_names->add(path, kind);
    // The status of entry N must stand at N even when the holders drifted apart.
    while (m_statuses->count() < number)
        m_statuses->add(QString());
    // The status is appended when the status holder is exactly as long as the new index, and
    // overwritten when the holder is longer.
    if (m_statuses->count() == number)
        m_statuses->add(KindName(kind));
    else
        m_statuses->put(number, KindName(kind));
    // MaxLen only grows here; SetCommonRoot recomputes it from scratch.
    const int width = textWidth(path);
    if (width > m_names->MaxLen())
        m_names->SetMaxLen(width);
    widenExtent(path);
    return true;
}

bool TSourceList::RemoveSourceFile(const QString &path)
{
    return RemoveSourceFile(RowOfPath(path));
}

bool TSourceList::RemoveSourceFile(int row)
{
    if (row < 0 || row >= Count())
        return false;
    // The path and number are read before the row is removed.
    const QString path = PathAt(row);
    int number = NumberAt(row);
    // The hook is passed the base name: "/src/a.cbl" gives "a".
    if (m_h.RemoveInterface)
        m_h.RemoveInterface(baseNameOf(path));
    RemoveItem(row);
    // A line whose number points at another file's entry must not take
    // that entry with it.
    if (number < 0 || number >= m_names->count() || !SameText(m_names->get(number), path))
        number = indexOfName(path);
    // Removing the same index from both holders keeps them parallel; later entries move down by
    // one, which is why the lines need new numbers.
    if (number >= 0) {
        removeHolderEntry(m_names, number);
        removeHolderEntry(m_statuses, number);
    }
    // Within a batch the numbers are put right once at its end; meanwhile
    // the check above finds each entry by its path.
    if (m_batch == 0)
        RenumberSourceList();
    return true;
}

void TSourceList::RenumberSourceList()
{
    renumberLines();
    // Sorting is turned on for good, and the lines are sorted now unless a batch is open.
    SetSorted(true);
}

void TSourceList::RefreshSourceList()
{
    TStringListHolder *names = m_names;
    // 1. Lines of missing files and lines that lost their entry.
    for (int row = Count() - 1; row >= 0; --row) {
        // Walked backwards so a removal does not shift rows still to be visited. A line stays only
        // if its file exists and its number points at an entry with exactly the same path; ==
        // compares case here, unlike the lookups elsewhere.
        const QString text = TextAt(row);
        const QString path = LinePath(text);
        int number = -1;
        const bool stays = !path.isEmpty() && isFile(path) && LineNumber(text, number) && number >= 0
                           && number < names->count() && names->get(number) == path;
        if (!stays)
            RemoveItem(row);
    }
    // 2. Entries no line refers to; 3. the rest sorted by path.
    QSet<QString> referenced;
    // Paths are collected as written in the lines, and entries are kept only on an exact match.
    for (int row = 0; row < Count(); ++row)
        referenced.insert(PathAt(row));
    QList<QPair<QString, int>> entries;
    for (int i = 0; i < names->count(); ++i)
        if (referenced.contains(names->get(i)))
            entries.append({names->get(i), names->object(i)});
    // A stable sort keeps entries with equal paths in their holder order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QPair<QString, int> &a, const QPair<QString, int> &b) { return lessText(a.first, b.first); });
    // MaxLen is kept across SetStringList, and each kind is put back as its entry's object.
    const int maxLen = names->MaxLen();
    QStringList paths;
    for (const auto &entry : std::as_const(entries))
        paths.append(entry.first);
    names->SetStringList(paths);
    for (int i = 0; i < entries.size(); ++i)
        names->putObject(i, entries.at(i).second);
    names->SetMaxLen(maxLen);
    // The lines now take the entries' new positions and are sorted; the statuses are rebuilt below
    // in the same order.
    RenumberSourceList();
    // 4. Status texts: the kind, and how the file's WSDL result stands.
    const QString output = m_h.OutputDirectory ? m_h.OutputDirectory() : QString();
    QStringList statuses;
    for (int i = 0; i < names->count(); ++i) {
        const QString path = names->get(i);
        QString status = KindName(names->object(i));
        const QString wsdl = WSDLResultOf(output, path);
        // With the source written at 100 and its WSDL at 200, "<WSDL>" is added; at 300 against
        // 200 it gets "<WSDL-expired>" if the WSDL still exists; with no WSDL, its time is 0 and
        // nothing is added.
        if (modifiedTime(path) <= modifiedTime(wsdl))
            status += QStringLiteral("<WSDL>");
        else if (isFile(wsdl))
            status += QStringLiteral("<WSDL-expired>");
        statuses.append(status);
    }
    m_statuses->clear();
    m_statuses->SetStringList(statuses);
    MarkModified();
    // The status texts are drawn from the holder: every line looks different now.
    allChanged();
}

QString TSourceList::listExtensions()
{
    return FolderExtensions(LanguageFileFilter());
}

void TSourceList::AddSourceFolder(const QString &folder, bool ask)
{
    // The extensions come from the language's filter, in FolderExtensions' form.
    const QString extensions = listExtensions();
    QStringList found;
    {
        if (m_h.ShowBusy)
            m_h.ShowBusy(true);
        // The guard ends the busy cursor even when the search throws.
        const TScopeGuard busy([this] {
            if (m_h.ShowBusy)
                m_h.ShowBusy(false);
        });
        FindFilesByExtension(folder, QString(), extensions, found, true);
    }
    // Only a folder above the limit, with ask set, is questioned. Without a reporter,
    // Unasked::DefaultAnswer decides, and a refusal throws before anything changes.
    if (found.size() > bigLimit() && ask) {
        const QString question =
            QStringLiteral("You are going to add %1 source files\r\nDo you really want to proceed?").arg(found.size());
        const int answer = m_h.Reporter ? m_h.Reporter->Ask(TMsgDlgType::Warning, question, mbOKCancel, 0)
                                        : Unasked::DefaultAnswer(mbOKCancel, 0);
        if (answer != mbOK)
            ReportError(QStringLiteral("Cancelled due to too many files in directory"));
    }
    // Sorted so that files are added, and numbered, in lessText order.
    std::sort(found.begin(), found.end(), lessText);
    // Every kind is read before anything is removed: an unreadable file keeps its
    // line and interface, does not stop the others, and is reported at the end.
    QList<QPair<QString, int>> readable;
    QStringList unreadable;
    for (const QString &path : std::as_const(found)) {
        try {
            // An EFileError from reading the kind is collected; any other exception ends the whole
            // call before the list changes.
            readable.append({path, SourceKindOf(path)});
        } catch (const EFileError &e) {
            unreadable.append(e.message());
        }
    }
    {
        // One batch covers all removals and additions, giving one renumbering and one sort at the
        // end, with sorting left on.
        TBatch batch(*this, true);
        // Entries the folder yields again are added afresh (the first line
        // included, so every one of them is treated alike).
        QSet<QString> keys;
        for (const auto &entry : std::as_const(readable))
            keys.insert(UpperCase(entry.first));
        // Walked backwards so removals do not shift rows not yet visited; matching is on
        // upper-cased paths.
        for (int row = Count() - 1; row >= 0; --row)
            if (keys.contains(UpperCase(PathAt(row))))
                RemoveSourceFile(row);
        // addFile may still refuse a file, for example one without a listable kind, without
        // reporting it.
        for (const auto &entry : std::as_const(readable))
            addFile(entry.first, entry.second);
    }
    // Marked before the common root, which may stop on a missing file.
    MarkModified();
    CalculateCommonRoot(false);
    // Marked again once the root and widths have changed.
    MarkModified();
    if (!unreadable.isEmpty())
        ReportError(QStringLiteral("Some source files cannot be read: ") + unreadable.join(QStringLiteral("; ")));
}

// ---- Common root ------------------------------------------------------------------

void TSourceList::UpdateGroupCaption()
{
    // The Recalculate button is shown only while the list is above the limit.
    if (m_h.ShowRecalculate)
        m_h.ShowRecalculate(Count() > bigLimit());
    emit GroupCaptionChanged(Count());
}

void TSourceList::CalculateCommonRoot(bool strict)
{
    const int count = Count();
    const int limit = bigLimit();
    // The caption is updated even for an empty list, before the early return.
    UpdateGroupCaption();
    if (count == 0)
        return;
    // 9999 lines or more stop with an error before any file is checked.
    if (count > 9998)
        ReportError(QStringLiteral("The number of file in one job must be less than 9999"));
    bool missing = false;
    bool anyChecked = false;
    // Only checked rows are tested; every missing one is unticked and disabled before the single
    // error is raised.
    for (int row = 0; row < count; ++row) {
        if (!CheckedAt(row))
            continue;
        if (isFile(PathAt(row))) {
            anyChecked = true;
            continue;
        }
        DisableSource(row);
        missing = true;
    }
    if (missing)
        ReportError(QStringLiteral("Some input files cannot be found!"));
    // With nothing checked, a strict call throws, while a loose one only informs and leaves the
    // root as it was.
    if (!anyChecked) {
        if (strict)
            ReportError(kNoFilesSelected);
        info(kNoFilesSelected);
        return;
    }
    // A loose call on a big list only warns; the root stays unchanged until a strict call, such as
    // the one from CheckSourcesSelected, computes it.
    if (!strict && count > limit) {
        if (m_h.Reporter)
            m_h.Reporter->ShowWarning(
                QStringLiteral("Press the \"Recalculate modular structure\" button to apply the changes !"));
        return;
    }
    {
        if (m_h.ShowBusy)
            m_h.ShowBusy(true);
        const TScopeGuard busy([this] {
            if (m_h.ShowBusy)
                m_h.ShowBusy(false);
        });
        // The progress window appears only above the limit; with a null progress, step() does
        // nothing.
        TProgressShown progress(count > limit ? m_h.Progress : nullptr, count,
                                QStringLiteral("Determine longest common path"));
        UpdateGroupCaption();
        TCommonRoot result;
        try {
            QStringList paths;
            paths.reserve(count);
            // Every row's path goes in, checked or not.
            for (int row = 0; row < count; ++row) {
                paths.append(PathAt(row));
                progress.step();
            }
            // Full depth is used only when the MaxDirDepth hook exists and returns 99.
            result = ComputeCommonRoot(paths, m_h.MaxDirDepth && m_h.MaxDirDepth() == 99);
        } catch (const ESourceListError &e) {
            SetCommonRoot(QString());
            ReportError(e.message());
        } catch (...) {
            SetCommonRoot(QString());
            throw;
        }
        // The depth is signalled before SetCommonRoot recomputes the drawing widths.
        m_depth = result.Depth;
        emit DepthChanged(m_depth);
        SetCommonRoot(result.Root);
    }
    MarkModified();
    // A successful run clears any message left by an earlier one.
    if (m_h.Reporter)
        m_h.Reporter->ClearMessage();
}

void TSourceList::SetCommonRoot(const QString &root)
{
    m_root = root;
    // m_rootPosition is the 1-based position where the shown part begins: root "/src" gives prefix
    // "/src/" and position 6, so "/src/a.cbl" shows as "a.cbl".
    m_rootPosition = root.isEmpty() ? 1 : int(rootPrefix().size()) + 1;
    emit CommonRootChanged(root);
    // Without a root the full path is drawn: nothing is cut off to make up for.
    m_rootWidth = root.isEmpty() ? 0 : textWidth(rootPrefix());
    // MaxLen is recomputed from every path, so unlike in addFile it can shrink here.
    m_names->SetMaxLen(widestPath());
    // The extent is rebuilt from zero; an empty list still gets room for a status through
    // widenExtent on an empty path.
    m_extent = 0;
    for (int row = 0; row < Count(); ++row)
        widenExtent(PathAt(row));
    if (Count() == 0)
        widenExtent(QString());
    emit DrawingChanged();
}

void TSourceList::widenExtent(const QString &path)
{
    // Room for the status behind the part of the path drawn, the whole path when it lies outside the root.
    const int cut = path.isEmpty() || belowRoot(path) || m_root.isEmpty() ? m_rootWidth : 0;
    // The root's width is subtracted for paths drawn shortened and for the empty path of an empty
    // list. Without a TextWidth hook, the 17-character status sample with MaxLen 30 and root width
    // 5 gives 17 + 30 - 5 + 5 = 47.
    m_extent = std::max(m_extent, textWidth(QStringLiteral("<Proc><WSDL><xxx>")) + m_names->MaxLen() - cut + 5);
}

void TSourceList::CheckSourcesSelected()
{
    // The job-name check runs first and may stop the call before the list is looked at.
    if (m_h.CheckJobNames)
        m_h.CheckJobNames();
    bool anyChecked = false;
    for (int row = 0; row < Count() && !anyChecked; ++row)
        anyChecked = CheckedAt(row);
    if (!anyChecked) {
        if (m_h.ShowNamesPage)
            m_h.ShowNamesPage();
        ReportError(kNoFilesSelected);
    }
    // With something ticked, the strict computation runs, and it throws for missing files or a
    // failed root.
    CalculateCommonRoot(true);
}

QString TSourceList::LanguageFileFilter()
{
    const QString code = m_h.LanguageCode ? m_h.LanguageCode() : QString();
    // The filter is the setting "<code>.Filters" for the current language code.
    QString filter = m_h.SettingValue ? m_h.SettingValue(code + QStringLiteral(".Filters")) : QString();
    if (filter.isEmpty()) {
        info(QStringLiteral("Shell program error, missing filter definition, inform Velmora"));
        // The fallback is in the "|" form, so DialogFilter converts it.
        filter = QStringLiteral("All files (Possible definition error)|*.*");
    }
    return filter;
}

// ---- Commands -------------------------------------------------------------------------

void TSourceList::AddFilesFromDialog()
{
    if (m_h.ShowNamesPage)
        m_h.ShowNamesPage();
    const QString filter = LanguageFileFilter();
    TFileDialogRequest request;
    request.caption = QStringLiteral("Add files to process to the project");
    // The dialog opens at the common root, or at its default when there is none.
    request.folder = m_root;
    request.filter = DialogFilter(filter);
    const QStringList files = m_h.Reporter ? m_h.Reporter->AskOpenFileNames(request) : QStringList();
    const QStringList extensions = DialogExtensions(filter);
    // Only files whose extension matches one of the filter's, ignoring case, go to AddSourceFile,
    // and its refusals are not reported.
    for (const QString &file : files) {
        const QString extension = extensionOf(file);
        if (std::any_of(extensions.begin(), extensions.end(),
                        [&](const QString &e) { return SameText(e, extension); }))
            AddSourceFile(file);
    }
    MarkModified();
    // The root is recomputed even when no file was added.
    CalculateCommonRoot(false);
    MarkModified();
}

void TSourceList::AddFolderFromDialog()
{
    // The folder dialog starts at the root's drive, or with no start when there is no root.
    const QString start = m_root.isEmpty() ? QString() : DriveOf(m_root) + QLatin1Char('/');
    const QString folder =
        m_h.Reporter ? m_h.Reporter->AskDirectory(
                           QStringLiteral("Select a folder containing files to add to the project"), start)
                     : QString();
    if (folder.isEmpty())
        return;
    // ask is true here, so a big folder is questioned first.
    AddSourceFolder(folder, true);
}

void TSourceList::RemoveUncheckedFiles()
{
    {
        // The batch keeps the current sorting mode; rows are walked backwards so removals do not
        // shift rows still to be visited.
        TBatch batch(*this, m_sorted);
        for (int row = Count() - 1; row >= 0; --row)
            if (!CheckedAt(row))
                RemoveSourceFile(row);
    }
    MarkModified();
    // Only the caption follows; the root is not recomputed after the removals.
    UpdateGroupCaption();
}

void TSourceList::SelectAll()
{
    SetAllChecked(true);
    MarkModified();
    CalculateCommonRoot(false);
}

void TSourceList::UnselectAll()
{
    // Unlike SelectAll, no root computation follows: with nothing ticked, it would only report
    // that no files are selected.
    SetAllChecked(false);
    MarkModified();
}

void TSourceList::ToggleSelect()
{
    ToggleAllChecked();
    MarkModified();
    CalculateCommonRoot(false);
}

void TSourceList::DropFiles(const QStringList &names)
{
    // The extension list is built once, on the first dropped file, and compared in lower case.
    QStringList extensions;
    bool extensionsKnown = false;
    bool added = false;
    for (const QString &name : names) {
        const QFileInfo info(name);
        if (info.isDir()) {
            // Dropped folders are added without the size question and compute their own root.
            AddSourceFolder(name, false);
            continue;
        }
        if (!extensionsKnown) {
            for (const QString &e : DialogExtensions(LanguageFileFilter()))
                extensions.append(LowerCase(e));
            extensionsKnown = true;
        }
        if (extensions.contains(LowerCase(extensionOf(name))) && AddSourceFile(name))
            added = true;
    }
    // The root is recomputed only when at least one dropped file was added.
    if (added) {
        MarkModified();
        CalculateCommonRoot(false);
        MarkModified();
    }
}

// ---- Drawing support ----------------------------------------------------------

QString TSourceList::StatusTextAt(int row) const
{
    const int number = NumberAt(row);
    // The status is found through the line's number; a number outside the holder gives an empty
    // text.
    return number >= 0 && number < m_statuses->count() ? m_statuses->get(number) : QString();
}

bool TSourceList::belowRoot(const QString &path) const
{
    if (m_root.isEmpty())
        return false;
    const QString prefix = rootPrefix();
    // The path must be longer than the prefix: with root "/src", "/src/a.cbl" is below it, while
    // "/src" and "/srcx/a" are not.
    return path.size() > prefix.size() && CodePage1250::sameText(QStringView(path).left(prefix.size()), prefix);
}

QString TSourceList::ShownPath(int row) const
{
    // The path is shown from m_rootPosition on, so the prefix and its delimiter are dropped.
    const QString path = PathAt(row);
    // Only a ticked path that lies below the root loses its front part.
    return CheckedAt(row) && belowRoot(path) ? path.mid(m_rootPosition - 1) : path;
}

int TSourceList::StatusOffset(int row) const
{
    // With MaxLen 40 and root width 10, an unticked row gives 42, a ticked row below the root
    // gives 37, and a ticked row outside it gives 47.
    const int widest = m_names->MaxLen();
    if (!CheckedAt(row))
        return widest + 2;
    // A ticked line outside the root (an export added after the root was
    // taken) is drawn whole: its status must not lie under its path.
    return widest - (belowRoot(PathAt(row)) || m_root.isEmpty() ? m_rootWidth : 0) + 7;
}

QString TSourceList::rootPrefix() const
{
    // The file system's root "/" already ends with its delimiter.
    return m_root.endsWith(QLatin1Char('/')) ? m_root : m_root + QLatin1Char('/');
}
