/*
 * Builds and reads a line-based text of window controls. A save pass appends a "[...]" section
 * header, a key line window.name=value and the control's item lines. A restore pass finds a key
 * line and reads the lines after it, up to the next blank or "[" line. All state is the list
 * m_lines plus FileFormat, which LoadFromFile sets from the format line and which picks between
 * the current and the older layouts of check lists and string-list holders. SaveToFile stamps the
 * format line and may append the end marker; Complete tells whether a loaded text ends as a saved
 * one does.
 */
#include "StreamToIniCore.h"

#include "Errors.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <algorithm>

namespace StreamToIniFormat {
namespace {

bool isBlank(QChar c)
{
    // Characters 0..32 count as blank, the same range that separates unquoted items under
    // TCommaBlanks::Separate.
    return c.unicode() <= 32;
}

// An item holding a blank, quote or comma is quoted so that FromCommaText reads it back as one
// item.
bool needsQuotes(const QString &item)
{
    for (const QChar c : item) {
        if (isBlank(c) || c == u'"' || c == u',')
            return true;
    }
    return false;
}

bool isFlagLetter(QChar c)
{
    // Only Y and N are accepted when telling the two check-list layouts apart.
    return c == u'Y' || c == u'N';
}

} // namespace

QString KindSection(quint16 kind)
{
    // Any other kind gives an empty text.
    switch (kind) {
    case skCaption: return QStringLiteral("[Captions]");
    case skComboBox: return QStringLiteral("[ComboBoxes]");
    case skEdit: return QStringLiteral("[Editboxes]");
    case skIncCombo: return QStringLiteral("[IncComboBoxes]");
    case skCheckListBox: return QStringLiteral("[CheckListBoxes]");
    case skMemo: return QStringLiteral("[Memos]");
    case skStringListHolder: return QStringLiteral("[StringListHolders]");
    case skFrameEdits: return QStringLiteral("[TFrames]");
    case skCheckBox: return QStringLiteral("[Checkboxes]");
    case skRadioGroup: return QStringLiteral("[RadioGroups]");
    default: return QString();
    }
}

QString CommaText(const QStringList &items)
{
    // A list of one empty item is written as "" because empty comma text reads back as no items at
    // all.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString &item = items.at(i);
        if (needsQuotes(item)) {
            out += u'"';
            // Quotes inside an item are doubled, so the item a"b becomes "a""b".
            for (const QChar c : item) {
                if (c == u'"')
                    out += u'"';
                out += c;
            }
            out += u'"';
        } else {
            out += item;
        }
    }
    return out;
}

QStringList FromCommaText(const QString &text)
{
    // Stored lists use the Separate blank rule, the one CommaText writes for.
    return SplitCommaText(text, TCommaBlanks::Separate);
}

QString WithoutOuterChars(const QString &text)
{
    // Drops the first and last character, so "(a,b)" gives a,b; texts of two characters or fewer,
    // such as "()", give empty.
    return text.size() <= 2 ? QString() : text.mid(1, text.size() - 2);
}

QString CheckListItemLine(const TCheckListItem &item)
{
    // Two flag letters, checked then enabled, are followed directly by the text;
    // ReadCheckListItems relies on this layout.
    return BoolToYN(item.checked) + BoolToYN(item.enabled) + item.text;
}

QString IncComboItemLine(const TIncComboItem &item)
{
    // The text and key are joined by "==", so text Red with key 1 gives Red==1.
    return item.text + QStringLiteral("==") + item.key;
}

TIncComboItem SplitIncComboLine(const QString &line)
{
    // The line is split at the first "=="; a line without it is all text with an empty key.
    const qsizetype at = line.indexOf(QStringLiteral("=="));
    if (at < 0)
        return {line, QString()};
    return {line.left(at), line.mid(at + 2)};
}

QString HolderEntryLine(int object, const QString &text)
{
    // The object number and the text are joined by "@", so 7 and abc give 7@abc.
    return QString::number(object) + u'@' + text;
}

void SplitHolderEntryLine(const QString &line, int &object, QString &text)
{
    // The line is split at the first "@", so the text may hold further "@". A line without "@" is
    // read wholly as the number, with empty text. A non-integer number raises EConvertError
    // through TextToInt.
    const qsizetype at = line.indexOf(u'@');
    object = TextToInt(at < 0 ? line : line.left(at));
    text = at < 0 ? QString() : line.mid(at + 1);
}

QString ComboSelectionValue(int index, const QString &text)
{
    // A selected index is stored as its number; a negative index stores the edit text instead.
    return index >= 0 ? QString::number(index) : text;
}

int ComboIndexFromValue(const QString &value, int itemCount)
{
    const QString t = TrimControls(value);
    // At most nine digits keeps toInt within int range, since 999999999 is below 2^31.
    if (t.isEmpty() || t.size() > 9)   // more digits than any item count
        return -1;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    const int index = t.toInt();
    // With 5 items, "3" gives 3, while "7" or "12a" give -1, meaning the value is not an index.
    return index < itemCount ? index : -1;
}

QString DamagedJobText(const QString &path)
{
    return QStringLiteral("The job file %1 is damaged: its end marker \"%2\" is missing").arg(path, EndMarker);
}

int TextToInt(const QString &text)
{
    int value = 0;
    // Raises EConvertError with the integer message, quoting the text as given.
    if (!TryTextToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace StreamToIniFormat

using namespace StreamToIniFormat;

// ---- The string list ----------------------------------------------------------

int TStreamToIniCore::add(const QString &line)
{
    m_lines.append(line);
    // Returns the index of the appended line.
    return count() - 1;
}

int TStreamToIniCore::indexOf(const QString &line) const
{
    // Whole lines are compared without regard to case; the first match wins.
    for (int i = 0; i < count(); ++i) {
        if (SameText(m_lines.at(i), line))
            return i;
    }
    return -1;
}

QString TStreamToIniCore::nameAt(int index) const
{
    const QString &line = m_lines.at(index);
    // A line without "=" has an empty name, and valueAt gives it an empty value; index must name
    // an existing line.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString TStreamToIniCore::valueAt(int index) const
{
    const QString &line = m_lines.at(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// ---- Keys -----------------------------------------------------------------------

int TStreamToIniCore::IndexOfName(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        const QString &line = m_lines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        // The name must end exactly at the line's first "=", so a line a=b=c has the name a.
        // Comparing lengths first skips most lines cheaply.
        if (eq >= 0 && eq == name.size() && SameText(line.left(eq), name))
            return i;
    }
    return -1;
}

void TStreamToIniCore::WriteValue(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    // An empty value is never stored: it removes the first line of that name, so a missing key and
    // an empty value read alike.
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    // A new name is appended at the end, which during a save pass is inside the current section;
    // an existing line is replaced in place.
    if (i < 0)
        m_lines.append(line);
    else
        m_lines[i] = line;
}

int TStreamToIniCore::IndexOfKey(const QString &name) const
{
    const int i = IndexOfName(name);
    // An exact match wins; undotted names have no fallback. For example, Main.Edit1 that is not
    // found is looked up again as Edit1.
    if (i >= 0 || !name.contains(u'.'))
        return i;
    // The short key serves lines written without the window prefix. A name
    // ending in "." has no short key (it would match lines beginning with "=").
    const QString shortKey = TextAfterLast(name, QStringLiteral("."));
    return shortKey.isEmpty() ? -1 : IndexOfName(shortKey);
}

QString TStreamToIniCore::ReadValue(const QString &name) const
{
    const int i = IndexOfKey(name);
    // A missing key gives an empty value.
    return i < 0 ? QString() : valueAt(i);
}

// ---- Files ------------------------------------------------------------------------

void TStreamToIniCore::SaveToFile(const QString &path)
{
    const QString formatLine = FileFormatName + QStringLiteral("=1");
    const int i = IndexOfName(FileFormatName);
    // The format line goes first when absent and is otherwise replaced where it stands; saved
    // files are always marked as format 1.
    if (i < 0)
        m_lines.insert(0, formatLine);
    else
        m_lines[i] = formatLine;
    // The list is never empty here because the format line was just ensured. No marker is appended
    // when the text already ends in a blank or "[" line.
    const QString &last = m_lines.last();
    if (!last.isEmpty() && !last.startsWith(u'['))
        m_lines.append(EndMarker);
    TextFile::writeLines(path, m_lines);
}

bool TStreamToIniCore::Complete() const
{
    // A text without any non-blank line is incomplete; this also guards the last() call below on
    // an empty list.
    if (std::none_of(m_lines.cbegin(), m_lines.cend(), [](const QString &line) { return !line.trimmed().isEmpty(); }))
        return false;
    const QString &last = m_lines.last();
    return last.isEmpty() || (last.startsWith(u'[') && last.endsWith(u']'));
}

void TStreamToIniCore::LoadFromFile(const QString &path)
{
    m_lines = TextFile::readLines(path);
    // Only the exact value 1 selects the current layouts; anything else, or no line, means an
    // older file.
    FileFormat = ReadValue(FileFormatName) == QLatin1String("1");
}

// ---- Save pass lines ------------------------------------------------------------------

void TStreamToIniCore::AppendFormHeader(const QString &window)
{
    m_lines.append(QStringLiteral("[Form - ") + window + u']');
}

void TStreamToIniCore::AppendCaption(const QString &window, const QString &caption)
{
    m_lines.append(KindSection(skCaption));
    // WriteValue matches the first line of that name anywhere in the list, so writing a second
    // caption for the same window overwrites the earlier line and leaves this header bare; an
    // empty caption writes no line.
    WriteValue(window + QStringLiteral(".Caption"), caption);
}

void TStreamToIniCore::AppendEntry(const QString &path, const QString &value)
{
    m_lines.append(path + u'=' + value);
}

void TStreamToIniCore::AppendComboBox(const QString &window, const QString &name, int index, const QString &text,
                                      const QStringList &items, bool withItems)
{
    const QString path = window + u'.' + name;
    // Unlike the other kinds, the header carries only the control name. The items go into a
    // separate path.Content=(...) line only when asked for and non-empty.
    m_lines.append(QStringLiteral("[TComboBox - ") + name + u']');
    AppendEntry(path, ComboSelectionValue(index, text));
    if (withItems && !items.isEmpty())
        m_lines.append(path + QStringLiteral(".Content=(") + CommaText(items) + u')');
}

void TStreamToIniCore::AppendIncCombo(const QString &window, const QString &name, int index, const QString &text,
                                      const QList<TIncComboItem> &items, bool withItems)
{
    const QString path = window + u'.' + name;
    m_lines.append(QStringLiteral("[TIncCombo - ") + path + u']');
    AppendEntry(path, ComboSelectionValue(index, text));
    if (withItems) {
        // Item lines follow the key line directly and are read back by ReadIncComboItems up to the
        // next blank or "[" line.
        for (const TIncComboItem &item : items)
            m_lines.append(IncComboItemLine(item));
    }
}

void TStreamToIniCore::AppendCheckListBox(const QString &window, const QString &name,
                                          const QList<TCheckListItem> &items)
{
    const QString path = window + u'.' + name;
    m_lines.append(QStringLiteral("[TCheckListBox - ") + path + u']');
    // The key line's value is the control's own name; for these kinds the content is the lines
    // that follow.
    AppendEntry(path, name);
    for (const TCheckListItem &item : items)
        m_lines.append(CheckListItemLine(item));
}

void TStreamToIniCore::AppendMemo(const QString &window, const QString &name, const QStringList &memoLines)
{
    const QString path = window + u'.' + name;
    m_lines.append(QStringLiteral("[TMemo - ") + path + u']');
    AppendEntry(path, name);
    // Memo lines are copied as they are; ReadMemoLines reads up to the next "[" line, so blank
    // memo lines survive.
    m_lines += memoLines;
}

void TStreamToIniCore::AppendStringListHolder(const QString &window, const QString &name, const THolderData &data)
{
    const QString path = window + u'.' + name;
    m_lines.append(QStringLiteral("[TStringListHolder - ") + path + u']');
    AppendEntry(path, name);
    // Both keys are new, so they are appended right after the key line; ReadStringListHolder
    // counts on this order to find the first entry.
    WriteValue(path + QStringLiteral(".MaxLen"), QString::number(data.maxLen));
    WriteValue(path + QStringLiteral(".SaveObjects"), BoolToYN(data.saveObjects));
    for (qsizetype i = 0; i < data.entries.size(); ++i) {
        if (data.saveObjects)
            m_lines.append(HolderEntryLine(i < data.objects.size() ? data.objects.at(i) : 0, data.entries.at(i)));
        else
            m_lines.append(data.entries.at(i));
    }
}

// ---- Restore pass reading --------------------------------------------------------------

int TStreamToIniCore::ListBlockEnd(int first) const
{
    int i = first;
    // A list block ends at a blank line, a "[" line or the end of the text.
    while (i < count() && !m_lines.at(i).isEmpty() && !m_lines.at(i).startsWith(u'['))
        ++i;
    return i;
}

int TStreamToIniCore::TextBlockEnd(int first) const
{
    int i = first;
    // Unlike ListBlockEnd, a blank line does not end the block.
    while (i < count() && !m_lines.at(i).startsWith(u'['))
        ++i;
    return i;
}

QStringList TStreamToIniCore::ReadComboItems(const QString &path) const
{
    // The parentheses around the stored list are stripped; a missing Content key gives no items.
    return FromCommaText(WithoutOuterChars(ReadValue(path + QStringLiteral(".Content"))));
}

QList<TIncComboItem> TStreamToIniCore::ReadIncComboItems(int keyIndex) const
{
    QList<TIncComboItem> items;
    const int end = ListBlockEnd(keyIndex + 1);
    for (int i = keyIndex + 1; i < end; ++i) {
        const TIncComboItem item = SplitIncComboLine(m_lines.at(i));
        bool present = false;
        // Items are matched by text without regard to case, and only the first is kept: Red==1
        // followed by red==2 keeps Red==1.
        for (const TIncComboItem &had : std::as_const(items)) {
            if (SameText(had.text, item.text)) {
                present = true;
                break;
            }
        }
        if (!present)
            items.append(item);
    }
    return items;
}

void TStreamToIniCore::ReadCheckListItems(int keyIndex, bool restoreEnabled, QList<TCheckListItem> &items) const
{
    const int first = keyIndex + 1;
    const int end = ListBlockEnd(first);
    // Older writers put one flag letter before the text; without the format
    // line, any line not starting with two flag letters marks such a file.
    bool twoFlags = true;
    // With the format line present the two-flag layout is assumed. Otherwise lines YNfoo and Ybar
    // give one flag for every line, so the texts become Nfoo and bar.
    if (!FileFormat) {
        for (int i = first; i < end && twoFlags; ++i) {
            const QString &line = m_lines.at(i);
            twoFlags = line.size() >= 2 && isFlagLetter(line[0]) && isFlagLetter(line[1]);
        }
    }
    const int textStart = twoFlags ? 2 : 1;
    for (int i = first; i < end; ++i) {
        const QString &line = m_lines.at(i);
        TCheckListItem item;
        // The first letter goes through TextToBool without a default, so an unreadable letter
        // raises EConvertError. enabled keeps its default unless two flags are read and
        // restoreEnabled is set.
        item.checked = TextToBool(line.left(1));
        if (twoFlags && restoreEnabled)
            item.enabled = TextToBool(line.mid(1, 1));
        item.text = line.mid(textStart);
        items.append(item);
    }
}

QStringList TStreamToIniCore::ReadMemoLines(int keyIndex) const
{
    const int first = keyIndex + 1;
    // The memo is the lines after the key line up to the next "[" line or the end.
    return m_lines.mid(first, TextBlockEnd(first) - first);
}

void TStreamToIniCore::ReadStringListHolder(int keyIndex, THolderData &data) const
{
    // Further keys use the name of the line found, so a short key serves too.
    const QString name = nameAt(keyIndex);
    const QString maxLen = ReadValue(name + QStringLiteral(".MaxLen"));
    // A missing MaxLen or SaveObjects key leaves the value in data untouched; a non-integer MaxLen
    // raises EConvertError.
    if (!maxLen.isEmpty())
        data.maxLen = TextToInt(maxLen);
    const QString saveObjectsKey = name + QStringLiteral(".SaveObjects");
    const QString saveObjects = ReadValue(saveObjectsKey);
    if (!saveObjects.isEmpty())
        data.saveObjects = TextToBool(saveObjects, false);

    if (!FileFormat) {
        // Older files kept the entries as the parenthesised comma text of the key line.
        const QStringList entries = FromCommaText(WithoutOuterChars(valueAt(keyIndex)));
        for (const QString &entry : entries) {
            data.entries.append(entry);
            data.objects.append(0);
        }
        return;
    }
    // Entries start after the key line and the MaxLen line, plus the SaveObjects line when that
    // key is found.
    const int first = keyIndex + (IndexOfKey(saveObjectsKey) >= 0 ? 3 : 2);
    const int end = TextBlockEnd(first);
    for (int i = first; i < end; ++i) {
        int object = 0;
        QString text = m_lines.at(i);
        // With objects saved, each line is split at its first "@" into the number and the text.
        if (data.saveObjects)
            SplitHolderEntryLine(m_lines.at(i), object, text);
        data.entries.append(text);
        data.objects.append(object);
    }
}
