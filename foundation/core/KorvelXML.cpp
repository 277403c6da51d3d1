/*
 * Reads XML text or files into a flat list of nodes, one per tag, text line or other markup line,
 * each carrying its nesting level, and writes such lists back out as text. One template reader
 * walks either UTF-16 text or code page bytes through Source, keeps each element name once in a
 * NameTable, and hands every line to a sink. NodeSink makes one node per line; RecordSink merges
 * start tag, value and end tag into single element nodes while reading, which gives the same list
 * as reading line by line and then calling Compact. TMyXMLNodeList stores read nodes in growing
 * blocks and owns added nodes, and keeps a cursor (CurrentIndex, CurrentLevel) that the search,
 * Next and child calls either move or restore. TMyXMLNode sends its child look-ups to its Owner
 * list by its Index, so a node works only while that list holds it.
 */
#include "KorvelXML.h"

#include "CodePage1250.h"
#include "TextFile.h"

#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <deque>

namespace {

// Every output line, every collected processing instruction, the document header and every
// rejoined file line end with this pair.
const QString kCrLf = QStringLiteral("\r\n");

inline bool isWhite(char16_t c)
{
    // Only these four ASCII characters count as whitespace, so other Unicode spaces stay part of
    // names, attributes and text.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

inline bool isControl(char16_t c)
{
    // Every code unit up to 32 counts as a control, the blank included; text lines are trimmed
    // with this and numbers are cleaned with it before conversion.
    return c <= 32;
}

// Exact comparison, inlined for the short names of tags.
inline bool sameChars(const QString &a, QStringView b)
{
    // The sizes are compared first, so memcmp never reads past either string; case and prefixes
    // must already agree.
    return a.size() == b.size() && std::memcmp(a.constData(), b.data(), std::size_t(b.size()) * sizeof(QChar)) == 0;
}

QString upperCased(const QString &text)
{
    // Folds with the code page's own rules, the same ones SetUpperCase applies to node text, so
    // searched names and stored names fold alike.
    return CodePage1250::toUpper(text);
}

QString removeControls(const QString &text)
{
    // Drops every character up to 32, inner blanks included, so " 1 2\r" becomes "12" before it is
    // converted.
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c.unicode()))
            out.append(c);
    return out;
}

QString indentOf(int level, bool useTabs)
{
    if (level <= 0)
        return QString();
    // One tab per level, or two blanks per level, so level 3 gives three tabs or six blanks; zero
    // and negative levels give no indent.
    return useTabs ? QString(level, u'\t') : QString(qsizetype(level) * 2, u' ');
}

// Appends one line (already indented) and CR LF; in tab mode a line longer
// than the wrap column is broken at blanks outside quotes, continuations
// indented by level + 2 tabs. A line without such a blank stays long.
void appendLine(QString &out, const QString &line, int level, bool wrap, int wrapColumn)
{
    // Only tab-mode output from writeRange asks for wrapping; a line that already fits is written
    // unchanged.
    if (!wrap || line.size() <= wrapColumn) {
        out += line;
        out += kCrLf;
        return;
    }
    // Collects the blanks outside quoted runs; a quote stays open until the same quote character
    // comes again, so an apostrophe inside a double-quoted value does not open a run.
    std::vector<qsizetype> blanks;
    char16_t quote = 0;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line[i].unicode();
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u' ') {
            blanks.push_back(i);
        }
    }
    // Continuation lines start with level + 2 tabs; a negative level counts as zero, so there are
    // always at least two tabs.
    const QString continuation = QString(qMax(level, 0) + 2, u'\t');
    qsizetype start = 0;   // start of the current piece in line
    qsizetype base = 0;    // characters before the piece on its output line
    std::size_t k = 0;
    // Runs while the rest of the line, placed after base characters on its output line, passes the
    // column. With a column of 20 and a line of 30 characters the first pass breaks it.
    while (base + (n - start) > wrapColumn) {
        // Skips the blanks at or before the start of the current piece, since those were used by
        // earlier breaks.
        while (k < blanks.size() && blanks[k] <= start)
            ++k;
        // With no blank left after the piece start, the remainder is written whole, however long
        // it is.
        if (k == blanks.size())
            break;
        // The last blank that keeps the piece within the column, or else the
        // first one after the piece start.
        std::size_t pick = k;
        // Moves to later blanks while the piece would still end within the column. With blanks at
        // 5, 12 and 25, start 0, base 0 and column 20, pick stops at 12 and the piece has 12
        // characters.
        while (pick + 1 < blanks.size() && base + (blanks[pick + 1] - start) <= wrapColumn)
            ++pick;
        // If even the first blank after the start is past the column, the break is made there,
        // which gives the shortest piece possible.
        if (base + (blanks[pick] - start) > wrapColumn)
            pick = k;
        out += QStringView(line).mid(start, blanks[pick] - start);
        out += kCrLf;
        out += continuation;
        // The blank at the break is not written; the next piece follows the continuation tabs, so
        // base becomes their count.
        start = blanks[pick] + 1;
        base = continuation.size();
        k = pick + 1;
    }
    out += QStringView(line).mid(start);
    out += kCrLf;
}

// A line without its first two and its last character: the name in "</name>".
QStringView closedName(const QString &text)
{
    // Texts shorter than three characters give an empty view; both callers compare the result only
    // with non-empty start tag names.
    if (text.size() < 3)
        return QStringView();
    // The leading "</" and the final ">" are not checked: "<ab>" yields "b", so any line of three
    // or more characters yields some name.
    return QStringView(text).sliced(2, text.size() - 3);
}

// The element names of one reading: every name is kept once, with its
// "<name>" and "</name>" texts, so the many nodes that repeat them share
// one string instead of allocating their own.
class NameTable
{
public:
    // Open addressing over a slot vector that starts at 64 slots, -1 marking a free one; the count
    // stays a power of two, so hash & mask selects a slot.
    NameTable() : m_slots(64, -1) {}

    // Returns the entry index of the name, creating the entry the first time. Probing starts at
    // hash & mask and steps one slot on, wrapping, until it meets the name or a free slot.
    int entry(QStringView name)
    {
        const std::size_t h = hashOf(name);
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
            const int e = m_slots[slot];
            if (e < 0)
                break;
            // The stored hash is compared before the characters, so most colliding slots are
            // passed over without a character comparison.
            if (m_entries[e].hash == h && sameChars(m_entries[e].name, name))
                return e;
        }
        // The colon and equals flags are worked out once per name; the tag texts stay null until
        // they are first asked for.
        m_entries.push_back({name.toString(), QString(), QString(), h, name.contains(u':'), name.contains(u'=')});
        const int e = int(m_entries.size()) - 1;
        // The table grows once entries fill more than half the slots: the 33rd entry doubles 64
        // slots to 128 and every earlier entry is placed again before the new one, so a free slot
        // always ends the probe.
        if (m_entries.size() * 2 > m_slots.size()) {
            m_slots.assign(m_slots.size() * 2, -1);
            mask = m_slots.size() - 1;
            for (int k = 0; k < e; ++k)
                place(k, mask);
        }
        place(e, mask);
        return e;
    }

    const QString &name(int e) const { return m_entries[e].name; }
    bool hasColon(int e) const { return m_entries[e].colon; }
    bool hasEquals(int e) const { return m_entries[e].equals; }

    // Built and cached on first use. The returned reference points into m_entries and can move
    // when a new entry is added, so callers copy it at once.
    const QString &startTag(int e)
    {
        Entry &x = m_entries[e];
        if (x.startTag.isNull())
            x.startTag = u'<' + x.name + u'>';
        return x.startTag;
    }

    const QString &endTag(int e)
    {
        Entry &x = m_entries[e];
        if (x.endTag.isNull())
            x.endTag = QLatin1String("</") + x.name + u'>';
        return x.endTag;
    }

private:
    struct Entry
    {
        QString name;
        QString startTag;
        QString endTag;
        std::size_t hash;
        bool colon;
        bool equals;
    };

    // Mixes each UTF-16 unit into a 64-bit value with xor and multiply, then folds the high bits
    // down so the low bits taken by the mask depend on all of them.
    static std::size_t hashOf(QStringView name)
    {
        std::size_t h = 1469598103934665603ull;
        for (QChar c : name)
            h = (h ^ c.unicode()) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    // Puts entry e into the first free slot from its hash; used for new entries and for every
    // entry again after the table grows.
    void place(int e, std::size_t mask)
    {
        std::size_t slot = m_entries[e].hash & mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = e;
    }

    std::vector<Entry> m_entries;
    std::vector<int> m_slots;
};

// Raised by FindNode and LocateNode when their search finds nothing.
[[noreturn]] void notFound(const QString &name)
{
    throw EXMLError(QStringLiteral("Tag \"%1\" doesn't exist").arg(name));
}

} // namespace

// Keeps the text after the first colon only, so "a:b:c" gives "b:c"; text without a colon comes
// back whole.
QString StripPrefix(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? text : text.mid(colon + 1);
}

namespace {

bool startsWithBytes(QByteArrayView bytes, const char *prefix)
{
    return bytes.startsWith(QByteArrayView(prefix));
}

// The value of "encoding" in the XML declaration at the start; empty when
// there is none.
QByteArray declaredEncoding(QByteArrayView bytes)
{
    // A leading three-byte mark, the one XmlFileEncoding reports as UTF-8, is skipped so a
    // declaration after it is still found.
    if (startsWithBytes(bytes, "\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (!startsWithBytes(bytes, "<?xml"))
        return {};
    // The closing "?>" is looked for only in the first 1024 bytes; a declaration reaching past
    // them counts as none.
    const qsizetype end = bytes.first(qMin<qsizetype>(bytes.size(), 1024)).indexOf("?>");
    if (end < 0)
        return {};
    const QByteArrayView declaration = bytes.first(end);
    // The first "encoding" inside the declaration is taken; blanks may stand on both sides of "=",
    // and the value may be in single or double quotes.
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    auto skipWhite = [&] {
        while (at < declaration.size() && isWhite(char16_t(declaration[at])))
            ++at;
    };
    skipWhite();
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    skipWhite();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at++];
    const qsizetype close = declaration.indexOf(quote, at);
    // A value without its closing quote gives empty; the value is trimmed here and lowercased by
    // the caller.
    return close < 0 ? QByteArray() : declaration.sliced(at, close - at).toByteArray().trimmed();
}

bool isAsciiBytes(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isValidUtf8(QByteArrayView bytes)
{
    // Decodes all the bytes in one stateless pass; any invalid or unfinished sequence sets the
    // error flag checked below.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

// Returns the codec name to decode the file with, or empty when the bytes are to be read in the
// code page. A leading byte order mark decides before any declaration is looked at.
QByteArray XmlFileEncoding(QByteArrayView bytes)
{
    if (startsWithBytes(bytes, "\xFF\xFE"))
        return QByteArrayLiteral("UTF-16LE");
    if (startsWithBytes(bytes, "\xFE\xFF"))
        return QByteArrayLiteral("UTF-16BE");
    if (startsWithBytes(bytes, "\xEF\xBB\xBF"))
        return QByteArrayLiteral("UTF-8");
    // Lowercased so the comparisons below ignore case; found before the ASCII test and used only
    // after it.
    const QByteArray declared = declaredEncoding(bytes).toLower();
    // ASCII reads alike in the code page, and the code page's reader is the quickest.
    if (isAsciiBytes(bytes))
        return {};
    // No declaration or a UTF-8 one: bytes that do not decode as UTF-8 fall back to the code page
    // instead of failing, so a stray single high byte reads as one code page character.
    if (declared.isEmpty() || declared == "utf-8" || declared == "utf8")
        return isValidUtf8(bytes) ? QByteArrayLiteral("UTF-8") : QByteArray();
    // These declared names are read by the code page's own reader, so they return empty like an
    // ASCII file.
    if (declared == "windows-1250" || declared == "cp1250" || declared == "x-cp1250" || declared == "us-ascii"
        || declared == "ascii")
        return {};
    // Any other declared name is used only when Qt has a decoder for it; an unknown name falls
    // back to the code page.
    return QStringDecoder(declared.constData()).isValid() ? declared : QByteArray();
}

QString DecodeXmlBytes(QByteArrayView bytes, const QByteArray &encoding)
{
    // An empty or unknown encoding name reads the bytes in the code page.
    if (encoding.isEmpty())
        return CodePage1250::decode(bytes);
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        return CodePage1250::decode(bytes);
    QString text = decoder.decode(bytes);
    // A byte order mark decoded as U+FEFF is removed so the text starts at the markup.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// ---- TMyXMLNode -------------------------------------------------------------

TMyXMLNode::TMyXMLNode(int level, const QString &text)
    : Level(level)
{
    SetText(text);
}

// Stores the line, turning an empty-element tag such as "<a x=\"1\"/>" into "<a x=\"1\">" with
// IsEmpty set, and then recomputes Name, HasAttributes and HasPrefix from the stored text.
void TMyXMLNode::SetText(const QString &text)
{
    // An empty-element tag ends in "/>"; a "/" inside a quoted value (such
    // as path="/") does not make one.
    IsEmpty = false;
    // Only the double quotes before the final "/" are counted; an odd count means the "/" sits
    // inside a value that is still open, so the line is not an empty element.
    if (text.size() >= 2 && text[0] == u'<' && text[text.size() - 2] == u'/') {
        qsizetype quotes = 0;
        for (qsizetype i = 0; i < text.size() - 2; ++i)
            if (text[i] == u'"')
                ++quotes;
        IsEmpty = (quotes % 2) == 0;
    }
    // Only the "/" is dropped, so Text has the same form as a start tag; NodeText puts the "/>"
    // back when writing uncompacted lists.
    if (IsEmpty)
        Text = text.first(text.size() - 2) + u'>';
    else
        Text = text;
    parseFields();
}

void TMyXMLNode::parseFields()
{
    // Any "=" in the line marks attributes, one inside a quoted value included.
    HasAttributes = Text.contains(u'=');
    Name.clear();
    // The name runs from after "<" to the first blank when the line has attributes, otherwise to
    // ">" or the end, so "<item id=\"3\">" gives "item". End tags, comments, instructions and text
    // lines get an empty name.
    if (IsStartTag()) {
        qsizetype end = -1;
        if (HasAttributes)
            end = Text.indexOf(u' ', 1);
        if (end < 0)
            end = Text.indexOf(u'>', 1);
        if (end < 0)
            end = Text.size();
        Name = Text.mid(1, end - 1);
    }
    HasPrefix = Name.contains(u':');
}

bool TMyXMLNode::IsStartTag() const
{
    if (Text.size() < 2 || Text[0] != u'<')
        return false;
    const QChar c = Text[1];
    // Lines starting "<!", "</" or "<?" are not start tags; a line of one character is never a
    // tag.
    return c != u'!' && c != u'/' && c != u'?';
}

bool TMyXMLNode::IsEndTag() const
{
    return Text.startsWith(QLatin1String("</"));
}

bool TMyXMLNode::IsComment() const
{
    return Text.startsWith(QLatin1String("<!"));
}

bool TMyXMLNode::IsProcessingInstruction() const
{
    return Text.startsWith(QLatin1String("<?"));
}

bool TMyXMLNode::IsTextLine() const
{
    // Every line of two or more characters that begins with "<" is markup.
    return Text.size() < 2 || Text[0] != u'<';
}

QString TMyXMLNode::GetName() const
{
    // "x:item" reads as "item" when prefixes are ignored; a copy is returned, unlike LocalName.
    if (IgnorePrefixes && HasPrefix)
        return StripPrefix(Name);
    return Name;
}

// Gives the same name as GetName as a view into Name, with no allocation; it stays valid only
// while Name is unchanged.
QStringView TMyXMLNode::LocalName() const
{
    QStringView name = Name;
    if (IgnorePrefixes && HasPrefix) {
        const qsizetype colon = name.indexOf(u':');
        if (colon >= 0)
            name = name.sliced(colon + 1);
    }
    return name;
}

namespace {

// The first occurrence of lead + name + '="' in text; the position after
// the quote or -1. Searches for the name and checks its neighbours, so no
// pattern text is built for each look-up.
qsizetype findAttribute(const QString &text, QChar lead, QStringView name)
{
    const qsizetype n = text.size();
    const qsizetype len = name.size();
    // An empty name means lead followed directly by '="'.
    if (len == 0) {
        // lead followed by '="' directly
        for (qsizetype at = text.indexOf(lead); at >= 0 && at + 2 < n; at = text.indexOf(lead, at + 1))
            if (text[at + 1] == u'=' && text[at + 2] == u'"')
                return at + 3;
        return -1;
    }
    // The search starts at 1, so text[at - 1] always exists. In "<a id=\"1\" xid=\"2\">" with name
    // "id" and a blank lead, the first match is taken and the one in "xid" would be refused for
    // its lead "x".
    for (qsizetype at = text.indexOf(name, 1); at >= 0; at = text.indexOf(name, at + 1)) {
        const qsizetype end = at + len;
        // A match that leaves no room for '="' before the end ends the search, since every later
        // match lies later still.
        if (end + 1 >= n)
            return -1;
        if (text[at - 1] == lead && text[end] == u'=' && text[end + 1] == u'"')
            return end + 2;
    }
    return -1;
}

} // namespace

// Returns the position of the first character of the value, or -1. With prefixes ignored and Text
// "<a b:id=\"7\">", "id" is not found after a blank but is found after ":", and prefixedForm is
// set to true.
qsizetype TMyXMLNode::attributeValueStart(const QString &name, bool *prefixedForm) const
{
    // The searched name: upper-cased with the node, without its prefix when
    // prefixes are ignored; no copy in the common case.
    QString folded;
    QStringView n = name;
    // Nodes folded by SetUpperCase hold upper-case attribute names, so the searched name is folded
    // the same way.
    if (UpperCaseNames) {
        folded = upperCased(name);
        n = folded;
    }
    if (IgnorePrefixes) {
        const qsizetype colon = n.indexOf(u':');
        if (colon >= 0)
            n = n.sliced(colon + 1);
    }
    qsizetype at = findAttribute(Text, u' ', n);
    if (at >= 0) {
        if (prefixedForm)
            *prefixedForm = false;
        return at;
    }
    // With prefixes ignored, a second search accepts the attribute written with any prefix.
    if (IgnorePrefixes) {
        at = findAttribute(Text, u':', n);
        if (at >= 0) {
            if (prefixedForm)
                *prefixedForm = true;
            return at;
        }
    }
    return -1;
}

bool TMyXMLNode::HasAttribute(const QString &name) const
{
    return attributeValueStart(name) >= 0;
}

QString TMyXMLNode::GetAttribute(const QString &name) const
{
    // Absent attributes and empty values both give an empty string; HasAttribute tells them apart.
    const qsizetype start = attributeValueStart(name);
    if (start < 0)
        return QString();
    // The value runs to the next double quote; without one it runs to the end of Text, ">"
    // included.
    qsizetype end = Text.indexOf(u'"', start);
    if (end < 0)
        end = Text.size();
    return Text.mid(start, end - start);
}

void TMyXMLNode::SetAttribute(const QString &name, const QString &value)
{
    // The name is folded like the node text but, unlike a look-up, keeps any prefix it is given.
    const QString n = UpperCaseNames ? upperCased(name) : name;
    if (HasAttributes) {
        // An attribute that is present is replaced even when its value is
        // empty, so setting it never leaves a duplicate behind.
        const QString plain = u' ' + n + QLatin1String("=\"");
        // Looks for " name=\"" first and then, for an unprefixed name, ":name=\"", so a prefixed
        // attribute is updated where it stands.
        qsizetype start = Text.indexOf(plain);
        if (start >= 0) {
            start += plain.size();
        } else if (!n.contains(u':')) {
            const QString prefixed = u':' + n + QLatin1String("=\"");
            start = Text.indexOf(prefixed);
            if (start >= 0)
                start += prefixed.size();
        }
        if (start >= 0) {
            qsizetype end = Text.indexOf(u'"', start);
            if (end < 0)
                end = Text.size();
            // Only the old value is replaced and its quotes stay; the new value goes in as given,
            // without escaping.
            Text.replace(start, end - start, value);
        } else {
            const QString attr = u' ' + n + QLatin1String("=\"") + value + u'"';
            // A new attribute goes right after the last double quote, which follows the last
            // value; with no quote at all it goes before a final ">".
            qsizetype at = Text.lastIndexOf(u'"');
            if (at >= 0)
                ++at;
            else
                at = Text.endsWith(u'>') ? Text.size() - 1 : Text.size();
            Text.insert(at, attr);
        }
    } else {
        // For a node with no "=" yet the attribute goes right after "<name" with a blank after it:
        // "<a>" becomes "<a x=\"1\" >".
        const qsizetype at = qMin<qsizetype>(1 + Name.size(), Text.size());
        Text.insert(at, u' ' + n + QLatin1String("=\"") + value + QLatin1String("\" "));
    }
    // Set so later calls take the first branch and AttributesText returns the text.
    HasAttributes = true;
}

// Gives the text between the first blank and a final ">", so "<a x=\"1\">" gives "x=\"1\""; a node
// without "=" gives empty.
QString TMyXMLNode::AttributesText() const
{
    if (!HasAttributes)
        return QString();
    const qsizetype blank = Text.indexOf(u' ');
    if (blank < 0)
        return QString();
    qsizetype end = Text.size();
    if (Text.endsWith(u'>'))
        --end;
    if (end <= blank)
        return QString();
    return Text.mid(blank + 1, end - blank - 1);
}

// Splits the attribute text into entries with the quotes removed: "x=\"1\" y=\"2\"" gives "x=1"
// and "y=2". It returns nullopt only when the node has no "=" at all.
std::optional<QStringList> TMyXMLNode::AttributeValues() const
{
    if (!HasAttributes)
        return std::nullopt;
    const QString attrs = AttributesText();
    QStringList list;
    qsizetype pos = 0;
    while (pos < attrs.size()) {
        const qsizetype open = attrs.indexOf(u'"', pos);
        if (open < 0)
            break;
        const qsizetype close = attrs.indexOf(u'"', open + 1);
        if (close < 0)
            break;
        QString entry = attrs.mid(pos, close + 1 - pos);
        entry.remove(u'"');
        list.append(entry);
        // Steps over the closing quote and the single blank that follows it in tag text the reader
        // has normalised.
        pos = close + 2;
    }
    return list;
}

QString TMyXMLNode::GetValue() const
{
    // A text line is its own value; an element's value comes from Value, which compaction,
    // SetNodeValue or the setters below fill.
    return IsTextLine() ? Text : Value;
}

int TMyXMLNode::GetValueAsInteger() const
{
    const QString value = GetValue();
    bool ok = false;
    // Controls are dropped first, so " 42\r" parses as 42; an empty, overflowing or non-numeric
    // value throws with the raw value and the tag name.
    const int result = removeControls(value).toInt(&ok, 10);
    if (!ok)
        throw EXMLError(QStringLiteral("\"%1\" is not a valid integer value,tag:<%2>").arg(value, Name));
    return result;
}

double TMyXMLNode::GetValueAsFloat() const
{
    const QString value = GetValue();
    bool ok = false;
    // Infinite and NaN results are refused as well as text that does not parse.
    const double result = removeControls(value).toDouble(&ok);
    if (!ok || !std::isfinite(result))
        throw EXMLError(QStringLiteral("\"%1\" is not a valid floating point value,tag:<%2>").arg(value, Name));
    return result;
}

void TMyXMLNode::SetValueAsInteger(int value)
{
    Value = QString::number(value);
}

void TMyXMLNode::SetValueAsFloat(double value)
{
    // The shortest text that reads back as the same double, so 0.1 is written "0.1".
    Value = QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Folds every character outside double quotes and leaves quoted values as they are, then parses
// the text again so Name and the flags follow. Turning the flag off changes only the flag; the
// text stays folded.
void TMyXMLNode::SetUpperCase(bool flag)
{
    UpperCaseNames = flag;
    if (!flag)
        return;
    QString text = Text;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted)
            text[i] = CodePage1250::toUpper(c);
    }
    // Text no longer holds the "/>" of an empty element: keep the flag.
    const bool wasEmpty = IsEmpty;
    SetText(text);
    IsEmpty = IsEmpty || wasEmpty;
}

bool TMyXMLNode::HasChildren() const
{
    // Nodes without an owning list, including those Compact dropped, report no children.
    return Owner && Owner->HasChildren(Index);
}

TMyXMLNode *TMyXMLNode::FirstChild() const
{
    if (!Owner)
        throw EXMLError(QStringLiteral("Node has no children"));
    // ChildOf throws when the next node in the list is not deeper.
    return Owner->ChildOf(Index);
}

TMyXMLNode *TMyXMLNode::ChildByName(const QString &name) const
{
    if (!HasChildren())
        throw EXMLError(QStringLiteral("Tag %1 has no children!").arg(Name));
    // Searches from the first child among all later nodes deeper than the parent, so a match can
    // be a grandchild; the list's cursor is left where it was.
    return Owner->FindNode(name, Index + 1);
}

TMyXMLNode *TMyXMLNode::ChildByAttributes(const QString &name, const QStringList &keys) const
{
    if (!HasChildren())
        throw EXMLError(QStringLiteral("Tag %1 has no children!").arg(Name));
    return Owner->LocateNode(name, keys, Index + 1);
}

// Unlike ChildByName, this form moves the list's cursor to the match when one is found.
bool TMyXMLNode::FindChild(const QString &name)
{
    return HasChildren() && Owner->Find(name, Index + 1);
}

bool TMyXMLNode::LocateChild(const QString &name, const QStringList &keys)
{
    return HasChildren() && Owner->Locate(name, keys, Index + 1);
}

bool TMyXMLNode::ChildExists(const QString &name) const
{
    return HasChildren() && Owner->Exists(name, Index + 1);
}

bool TMyXMLNode::LocateChildExists(const QString &name, const QStringList &keys) const
{
    return HasChildren() && Owner->LocateExists(name, keys, Index + 1);
}

bool TMyXMLNode::NextSibling()
{
    if (!Owner)
        return false;
    // The result is held by the list's cursor: it moves to this node and then to the next node at
    // the same level before the parent ends.
    Owner->GoTo(Index);
    return Owner->Next();
}

bool TMyXMLNode::GoToFirstChild()
{
    if (!Owner)
        return false;
    Owner->GoTo(Index);
    // Index -1 means the cursor, which was just set to this node.
    return Owner->GoToFirstChild(-1);
}

// ---- TMyXMLNodeList ---------------------------------------------------------

TMyXMLNodeList::TMyXMLNodeList() = default;

TMyXMLNodeList::TMyXMLNodeList(const QString &text, bool compact)
{
    LoadFromText(text, compact);
}

TMyXMLNodeList::TMyXMLNodeList(FromFileTag, const QString &fileName, bool compact)
{
    LoadFromFile(fileName, compact);
}

std::unique_ptr<TMyXMLNodeList> TMyXMLNodeList::fromFile(const QString &fileName, bool compact)
{
    auto doc = std::make_unique<TMyXMLNodeList>();
    doc->LoadFromFile(fileName, compact);
    return doc;
}

// Storage for many reader nodes in one allocation; nodes are constructed
// as they are taken.
struct TMyXMLNodeList::NodeBlock
{
    // Takes raw memory for capacity nodes without constructing any; used counts the constructed
    // ones, and only those are destroyed.
    explicit NodeBlock(std::size_t capacity)
        : capacity(capacity), nodes(static_cast<TMyXMLNode *>(::operator new(capacity * sizeof(TMyXMLNode))))
    {
    }
    ~NodeBlock()
    {
        for (std::size_t i = 0; i < used; ++i)
            nodes[i].~TMyXMLNode();
        ::operator delete(nodes);
    }
    NodeBlock(const NodeBlock &) = delete;
    NodeBlock &operator=(const NodeBlock &) = delete;

    std::size_t capacity;
    std::size_t used = 0;
    TMyXMLNode *nodes;
};

TMyXMLNodeList::~TMyXMLNodeList() = default;

TMyXMLNode *TMyXMLNodeList::newNode(int level, QString &&text, const QString &name)
{
    // Blocks hold 32, 64, 128 and so on nodes, at most 4096 each.
    if (m_blocks.empty() || m_blocks.back()->used == m_blocks.back()->capacity) {
        // Blocks grow with the document, so a small one stays small.
        const std::size_t size = m_blocks.empty() ? 32 : qMin<std::size_t>(m_blocks.back()->capacity * 2, 4096);
        m_blocks.push_back(std::make_unique<NodeBlock>(size));
    }
    NodeBlock &block = *m_blocks.back();
    // Built in place in the next free slot; nodes never move, so the pointers in m_nodes stay
    // valid until releaseNodes.
    TMyXMLNode *node = new (block.nodes + block.used) TMyXMLNode(level, std::move(text), name);
    ++block.used;
    node->Owner = this;
    // Index is the node's position in m_nodes; Compact renumbers the nodes it keeps.
    node->Index = int(m_nodes.size());
    m_nodes.push_back(node);
    return node;
}

void TMyXMLNodeList::releaseNodes()
{
    // The pointer list goes first, then the blocks that hold the read nodes and m_added, which
    // owns the added ones.
    m_nodes.clear();
    m_blocks.clear();
    m_added.clear();
}

void TMyXMLNodeList::Clear()
{
    // Flags and encoding go back to their defaults as well, so a new load keeps nothing from the
    // last one.
    releaseNodes();
    DocumentHeader.clear();
    ProcessingInstructions.clear();
    Compacted = false;
    CaseInsensitiveValues = false;
    UpperCaseNames = false;
    IgnorePrefixes = false;
    FileEncoding.clear();
    CurrentLevel = 0;
    CurrentIndex = 0;
}

namespace {

// The text the reader walks: the document's characters, or the bytes of a
// file in the code page, which has one character per byte and the same
// ASCII characters, so the markup is found at the same places in both and
// only the pieces kept are decoded (a file is read without a decoded copy).
template <class Char>
struct Source;

// UTF-16 text: positions are characters and pieces are copied straight out.
template <>
struct Source<char16_t>
{
    const char16_t *d;
    qsizetype n;

    static char16_t unit(char16_t c) { return c; }
    QString str(qsizetype from, qsizetype len) const { return QString(reinterpret_cast<const QChar *>(d + from), len); }
    QChar chr(qsizetype i) const { return QChar(d[i]); }
    QStringView view(qsizetype from, qsizetype len) { return QStringView(d + from, len); }
};

// Code page bytes: one byte is one character, so byte positions serve as character positions and
// only kept pieces are decoded.
template <>
struct Source<char>
{
    const char *d;
    qsizetype n;
    QString scratch; // the last view's characters

    static char16_t unit(char c) { return static_cast<unsigned char>(c); }
    QString str(qsizetype from, qsizetype len) const { return CodePage1250::decode(QByteArrayView(d + from, len)); }
    QChar chr(qsizetype i) const { return CodePage1250::fromByte(static_cast<unsigned char>(d[i])); }
    // Valid until the next call.
    QStringView view(qsizetype from, qsizetype len)
    {
        // Every call overwrites scratch, so a view must be used or copied before the next call.
        scratch.resize(len);
        QChar *out = scratch.data();
        for (qsizetype i = 0; i < len; ++i)
            out[i] = chr(from + i);
        return scratch;
    }
};

// The first occurrence of an ASCII literal at or after from; -1 when none.
template <class Char>
qsizetype findText(const Char *d, qsizetype from, qsizetype n, const char *lit)
{
    // Plain scan; each literal byte is compared as an unsigned value with the source's code unit.
    const qsizetype len = qsizetype(std::strlen(lit));
    for (qsizetype i = from; i + len <= n; ++i) {
        qsizetype k = 0;
        while (k < len && Source<Char>::unit(d[i + k]) == char16_t(static_cast<unsigned char>(lit[k])))
            ++k;
        if (k == len)
            return i;
    }
    return -1;
}

template <class Char>
qsizetype findUnit(const Char *d, qsizetype from, qsizetype n, char16_t c)
{
    for (qsizetype i = from; i < n; ++i)
        if (Source<Char>::unit(d[i]) == c)
            return i;
    return -1;
}

// Literal match at a position; caseless compares ASCII letters only.
template <class Char>
bool matchesAt(const Char *d, qsizetype n, qsizetype p, const char16_t *lit, bool caseless)
{
    // lit ends with a zero unit; running past n means no match. Only the source is folded, so lit
    // must be upper case, as "<!DOCTYPE" is.
    for (qsizetype i = 0; lit[i]; ++i) {
        if (p + i >= n)
            return false;
        char16_t c = Source<Char>::unit(d[p + i]);
        if (caseless && c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != lit[i])
            return false;
    }
    return true;
}

// The reading state machine. It hands every node it makes to the sink:
// text lines, other lines (processing instructions, comments,
// declarations), end tags and start tags.
template <class Char, class Sink>
void parse(Source<Char> &src, NameTable &names, Sink &sink, QString &processingInstructions,
           QString &documentHeader)
{
    const Char *raw = src.d;
    const qsizetype n = src.n;
    auto at = [raw](qsizetype i) { return Source<Char>::unit(raw[i]); };
    // Its size is the level of the next node; its top is compared with every end tag.
    std::vector<int> open;   // the name entries of the elements open around the reader
    // Everything before the first "<" is skipped, and a source without any "<" gives an empty
    // list.
    qsizetype p = findUnit(raw, 0, n, u'<');
    if (p < 0)
        return;
    // Reserves about one node per 32 characters of source.
    sink.reserve(std::size_t((n - p) / 32));

    while (p < n) {
        // Whitespace between nodes never becomes a node.
        while (p < n && isWhite(at(p)))
            ++p;
        if (p >= n)
            break;
        // End tags take the depth after the pop below, so each shares its start tag's level and
        // the lines between sit one level deeper.
        const int depth = int(open.size());

        // The characters up to the next "<" become one text line, trimmed of controls at both
        // ends: "\tHi there \r" gives "Hi there", inner blanks kept.
        if (at(p) != u'<') {
            const qsizetype lt = findUnit(raw, p, n, u'<');
            if (lt < 0)
                break;   // text after the last tag
            qsizetype b = p, e = lt;
            while (b < e && isControl(at(b)))
                ++b;
            while (e > b && isControl(at(e - 1)))
                --e;
            if (e > b)
                sink.textLine(depth, src.str(b, e - b));
            p = lt;
            continue;
        }
        if (p + 1 >= n)
            break;

        const char16_t c1 = at(p + 1);
        // Processing instructions are collected in order, each followed by CR LF, and also become
        // nodes; one with no "?>" ends the reading with no error.
        if (c1 == u'?') {
            const qsizetype e = findText(raw, p + 2, n, "?>");
            if (e < 0)
                break;
            const QString pi = src.str(p, e + 2 - p);
            processingInstructions += pi;
            processingInstructions += kCrLf;
            sink.other(depth, QString(pi));
            p = e + 2;
            continue;
        }

        if (c1 == u'!') {
            if (matchesAt(raw, n, p, u"<!--", false)) {
                const qsizetype e = findText(raw, p + 4, n, "-->");
                if (e < 0)
                    break;
                const QString comment = src.str(p, e + 3 - p);
                // A comment containing "DOCTYPE " replaces the document header as a real
                // declaration does, and it still becomes a node.
                if (comment.contains(QLatin1String("DOCTYPE "), Qt::CaseInsensitive))
                    documentHeader = comment + kCrLf;
                sink.other(depth, QString(comment));
                p = e + 3;
            } else if (matchesAt(raw, n, p, u"<!DOCTYPE", true)) {
                // The declaration ends at the first ">" after it; it is kept only in
                // documentHeader and makes no node.
                const qsizetype e = findUnit(raw, p + 9, n, u'>');
                if (e < 0)
                    break;
                documentHeader = src.str(p, e + 1 - p) + kCrLf;
                p = e + 1;
            } else if (matchesAt(raw, n, p, u"<![CDATA[", false)) {
                // A CDATA section is skipped whole and makes neither a node nor a text line.
                const qsizetype e = findText(raw, p + 9, n, "]]>");
                if (e < 0)
                    break;
                p = e + 3;
            } else {
                // Any other declaration is kept as a line of its own.
                const qsizetype e = findUnit(raw, p + 2, n, u'>');
                if (e < 0)
                    break;
                sink.other(depth, src.str(p, e + 1 - p));
                p = e + 1;
            }
            continue;
        }

        // Whitespace inside an end tag is removed before the comparison, so "</ a >" still closes
        // "a".
        if (c1 == u'/') {
            const qsizetype gt = findUnit(raw, p + 2, n, u'>');
            if (gt < 0)
                break;
            bool spaced = false;
            for (qsizetype i = p + 2; i < gt && !spaced; ++i)
                spaced = isWhite(at(i));
            QString spacedName;
            if (spaced) {
                spacedName.reserve(gt - p);
                for (qsizetype i = p + 2; i < gt; ++i)
                    if (!isWhite(at(i)))
                        spacedName.append(src.chr(i));
            }
            const QStringView name = spaced ? QStringView(spacedName) : src.view(p + 2, gt - p - 2);
            // The end tag must name the innermost open element exactly; "</b>" while "a" is
            // innermost throws and ends the reading with the nodes made so far.
            if (open.empty() || !sameChars(names.name(open.back()), name))
                throw EXMLError(QStringLiteral("No matching tag found for </%1>!").arg(name));
            const int entry = open.back();
            open.pop_back();
            sink.endTag(int(open.size()), entry);
            p = gt + 1;
            continue;
        }

        // Start tag or empty-element tag. The name runs to whitespace, "/>"
        // or ">"; inside the tag whitespace runs become one blank, whitespace
        // around "=" and before the end goes, quoted values stay as they are.
        qsizetype q = p + 1;
        // The name ends at whitespace, ">" or "/>"; a "/" not followed by ">" stays in the name.
        while (q < n) {
            const char16_t c = at(q);
            if (isWhite(c) || c == u'>' || (c == u'/' && q + 1 < n && at(q + 1) == u'>'))
                break;
            ++q;
        }
        // A source ending inside a name ends the reading; the nodes made so far stay.
        if (q >= n)
            break;
        const qsizetype nameEnd = q;
        // dirty means the tag differs from its normal form and is rebuilt below; pending marks
        // whitespace just seen, afterEq an "=" just seen, and sawEq any "=" outside quotes.
        bool dirty = false, quoted = false, pending = false, afterEq = false, empty = false, sawEq = false;
        qsizetype close = -1;
        for (; q < n; ++q) {
            const char16_t c = at(q);
            if (isWhite(c)) {
                // One blank between parts is the normal form; a second whitespace character or any
                // tab or line break makes the tag dirty.
                if (pending || c != u' ')
                    dirty = true;
                pending = true;
                continue;
            }
            // Whitespace right before ">" or "/>" must go, so it makes the tag dirty.
            if (c == u'>' || (c == u'/' && q + 1 < n && at(q + 1) == u'>')) {
                dirty = dirty || pending;
                empty = c == u'/';
                close = q;
                break;
            }
            // Whitespace before "=" must go as well.
            if (c == u'=') {
                dirty = dirty || pending;
                pending = false;
                afterEq = sawEq = true;
                continue;
            }
            // Whitespace between "=" and the value, as in "a= \"1\"", must go.
            if (pending && afterEq)
                dirty = true;
            pending = false;
            afterEq = false;
            if (c == u'"') {
                // A quoted value is copied as it stands: jump to its end.
                q = findUnit(raw, q + 1, n, u'"');
                if (q < 0)
                    q = n;
            }
        }
        if (close < 0)
            break;   // unfinished tag at the end

        // The name is copied out of the view here, before the next view call overwrites it.
        const int entry = names.entry(src.view(p + 1, nameEnd - p - 1));
        QString tag;
        // Three forms: a bare "<name>" shares the table's cached text; a clean start tag with
        // attributes is copied as it stands; empty-element and dirty tags are rebuilt, always
        // ending in ">" without "/".
        if (!dirty && close == nameEnd) {
            tag = names.startTag(entry);   // "<name>": shared by all such tags
        } else if (!dirty && !empty) {
            tag = src.str(p, close + 1 - p);
        } else {
            tag.reserve(close - p + 1);
            tag.append(src.str(p, nameEnd - p));
            // A clean empty-element tag is copied up to its "/" and closed with ">", so "<br/>"
            // becomes "<br>".
            if (!dirty) {
                tag.append(src.str(nameEnd, close - nameEnd));
            } else {
                quoted = pending = afterEq = false;
                // Whitespace becomes one blank before the next part unless it follows "=", and is
                // dropped before "=" and at the end. "<a  x = \"1\"  >" becomes "<a x=\"1\">".
                for (qsizetype i = nameEnd; i < close; ++i) {
                    const QChar c = src.chr(i);
                    if (quoted) {
                        tag.append(c);
                        if (c == u'"')
                            quoted = false;
                    } else if (isWhite(c.unicode())) {
                        pending = true;
                    } else if (c == u'=') {
                        tag.append(c);
                        pending = false;
                        afterEq = true;
                    } else {
                        if (pending && !afterEq)
                            tag.append(u' ');
                        pending = afterEq = false;
                        tag.append(c);
                        if (c == u'"')
                            quoted = true;
                    }
                }
            }
            tag.append(u'>');
        }

        // An unquoted "=" seen by the scan or any "=" in the kept text marks attributes.
        const bool hasEquals = sawEq || tag.contains(u'=');
        sink.startTag(depth, std::move(tag), entry, empty, hasEquals);
        if (!empty)
            open.push_back(entry);
        // Continues after the ">" or after the "/>".
        p = empty ? close + 2 : close + 1;
    }
}

} // namespace

// Reading into nodes, one node per line.
struct TMyXMLNodeList::NodeSink
{
    TMyXMLNodeList &doc;
    NameTable &names;

    void reserve(std::size_t count) { doc.m_nodes.reserve(count); }
    // Text lines and other lines become the same kind of node and differ only in their text.
    void textLine(int level, QString &&text) { other(level, std::move(text)); }
    void other(int level, QString &&text)
    {
        const bool hasEquals = text.contains(u'=');
        doc.newNode(level, std::move(text))->HasAttributes = hasEquals;
    }
    void endTag(int level, int entry)
    {
        // End tag nodes copy the table's cached "</name>"; HasAttributes takes the name's own "="
        // flag.
        doc.newNode(level, QString(names.endTag(entry)))->HasAttributes = names.hasEquals(entry);
    }
    TMyXMLNode *startTag(int level, QString &&tag, int entry, bool empty, bool hasEquals)
    {
        // Name, flags and prefix come from the reader and the name table rather than from parsing
        // the text again.
        TMyXMLNode *node = doc.newNode(level, std::move(tag), names.name(entry));
        node->HasAttributes = hasEquals;
        node->IsEmpty = empty;
        node->HasPrefix = names.hasColon(entry);
        return node;
    }
};

// Reading for the compact form: the compaction walk runs over the lines as
// they are read, looking at most four lines ahead, and only the elements it
// keeps become nodes, so the lines it drops never take memory at once. Gives
// the same list as reading into nodes and calling Compact.
struct TMyXMLNodeList::RecordSink
{
    enum Kind : unsigned char { Text, Other, End, Start };
    // One line read but not yet walked, holding what the node-based walk would read from its node.
    struct Record
    {
        QString text;   // empty for end tags: their text is the name's
        int level;
        int entry;      // name entry of start and end tags, -1 otherwise
        Kind kind;
        bool empty;
        bool hasEquals;
    };

    TMyXMLNodeList &doc;
    NameTable &names;
    // Holds up to three lines between steps and four at the moment a step runs.
    std::deque<Record> window; // the lines read and not yet walked

    // Compacted lists keep fewer nodes, so half the estimate is reserved.
    void reserve(std::size_t count) { doc.m_nodes.reserve(count / 2); }
    void textLine(int level, QString &&text) { push({std::move(text), level, -1, Text, false, false}); }
    void other(int level, QString &&text) { push({std::move(text), level, -1, Other, false, false}); }
    void endTag(int level, int entry) { push({QString(), level, entry, End, false, false}); }
    void startTag(int level, QString &&tag, int entry, bool empty, bool hasEquals)
    {
        push({std::move(tag), level, entry, Start, empty, hasEquals});
    }

    // The walk at a line needs the three after it to know that at least one
    // more follows a triple; until the end it waits for them.
    void push(Record &&r)
    {
        window.push_back(std::move(r));
        // Each step uses one to three lines; steps run while at least four are waiting.
        while (window.size() >= 4)
            walk();
    }

    // Only start tags with a non-empty name become nodes in the compact form; text, other lines
    // and end tags are dropped.
    bool named(const Record &r) const { return r.kind == Start && !names.name(r.entry).isEmpty(); }

    // The name in "</name>" of the line, as the node-based walk sees it.
    bool closes(const Record &r, int entry) const
    {
        if (r.kind == End)
            return r.entry == entry;
        // Lines other than end tags are judged by their text, as Compact judges node text, so both
        // walks decide alike.
        return closedName(r.text) == names.name(entry);
    }

    // One step of the walk at the first line of the window: "at least one
    // further node follows" is a window of four (a triple) or three (a pair).
    void walk()
    {
        NodeSink nodes{doc, names};
        Record &r = window[0];
        std::size_t step = 1;
        bool hasValue = false, closed = false;
        QString value;
        // A triple is a line, a deeper line and a line back at the first level, with a fourth
        // after them. "<a>", "5", "</a>", "<b>" gives "a" the value "5" and uses three lines.
        if (window.size() >= 4 && r.level == window[2].level && window[1].level > r.level) {
            // Nothing has a value yet after reading: only a text line gives one.
            if (window[1].kind == Text)
                value = std::move(window[1].text);
            hasValue = true;
            step = 3;
        } else if (window.size() >= 3 && named(r) && r.level == window[1].level && closes(window[1], r.entry)) {
            closed = true;
            step = 2;
        }
        for (std::size_t k = 0; k < step; ++k) {
            Record &line = window[k];
            if (!named(line))
                continue;
            // Every named line in the step becomes a node, a start tag in the middle of a triple
            // included; the other lines are discarded.
            TMyXMLNode *node = nodes.startTag(line.level, std::move(line.text), line.entry, line.empty, line.hasEquals);
            if (k == 0) {
                if (hasValue) {
                    node->Value = std::move(value);
                    node->HasValue = true;
                } else if (closed) {
                    node->IsEmpty = true;
                }
            }
        }
        window.erase(window.begin(), window.begin() + std::ptrdiff_t(step));
    }

    void finish()
    {
        // The last lines are walked with less look-ahead, matching the count - 3 and count - 2
        // bounds in Compact.
        while (!window.empty())
            walk();
        doc.Compacted = true;
        // The cursor starts at the level of the first kept node, or 0 when none is kept.
        doc.CurrentLevel = doc.m_nodes.empty() ? 0 : doc.m_nodes.front()->Level;
    }

    // Reads the source into the cleared document, as lines or compacted.
    template <class Char>
    static void load(TMyXMLNodeList &doc, Source<Char> &source, bool compact)
    {
        NameTable names;
        if (!compact) {
            NodeSink sink{doc, names};
            parse(source, names, sink, doc.ProcessingInstructions, doc.DocumentHeader);
            return;
        }
        RecordSink sink{doc, names, {}};
        try {
            parse(source, names, sink, doc.ProcessingInstructions, doc.DocumentHeader);
        } catch (const EXMLError &) {
            // After a reading error the document holds the lines read so
            // far, uncompacted: read them again as lines, up to the same error.
            doc.Clear();
            NameTable lineNames;
            NodeSink lines{doc, lineNames};
            // The second reading fills the header and instruction fields cleared above and stops
            // at the same error, which is thrown on.
            parse(source, lineNames, lines, doc.ProcessingInstructions, doc.DocumentHeader);
            throw;
        }
        sink.finish();
    }
};

void TMyXMLNodeList::LoadFromText(const QString &text, bool compact)
{
    // Clearing first resets the flags and the encoding, so an earlier load leaves nothing behind.
    Clear();
    Source<char16_t> source{reinterpret_cast<const char16_t *>(text.utf16()), text.size()};
    RecordSink::load(*this, source, compact);
}

namespace {

// The bytes of a file as its lines joined with CR LF: every line break (CR
// LF, LF or CR) becomes CR LF, a break at the very end goes. Bytes that
// have only CR LF breaks are kept as they are, without a second copy.
QByteArray joinedLines(QByteArray raw)
{
    const char *d = raw.constData();
    const qsizetype n = raw.size();
    bool onlyCrLf = true;
    // Any CR or LF that is not part of a CR LF pair means the bytes must be rewritten.
    for (qsizetype i = 0; i < n && onlyCrLf; ++i) {
        const char c = d[i];
        if (c == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        else if (c == '\r' || c == '\n')
            onlyCrLf = false;
    }
    if (onlyCrLf) {
        // Only one CR LF at the very end is removed.
        if (raw.endsWith("\r\n"))
            raw.chop(2);
        return raw;
    }
    QByteArray text;
    // Leaves room for one added byte in every sixteen, for lone CR or LF breaks that become pairs.
    text.reserve(n + n / 16);
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = d[i];
        if (c != '\r' && c != '\n')
            continue;
        text.append(d + from, i - from);
        text.append("\r\n", 2);
        if (c == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    // "a\nb\n" becomes "a\r\nb\r\n" in the loop, then from equals n and the final pair is removed,
    // giving "a\r\nb".
    if (from < n)
        text.append(d + from, n - from);
    else if (text.endsWith("\r\n"))
        text.chop(2);
    return text;
}

} // namespace

void TMyXMLNodeList::LoadFromFile(const QString &fileName, bool compact)
{
    QByteArray raw = TextFile::readBytes(fileName);
    const QByteArray encoding = XmlFileEncoding(raw);
    if (!encoding.isEmpty()) {
        // Read as the lines of its text, as a file in the code page is.
        const QString text = TextFile::splitLines(DecodeXmlBytes(raw, encoding)).join(kCrLf);
        Clear();
        FileEncoding = encoding;
        Source<char16_t> source{reinterpret_cast<const char16_t *>(text.utf16()), text.size()};
        RecordSink::load(*this, source, compact);
        return;
    }
    // The reader walks the code page's bytes and decodes only what it keeps.
    const QByteArray bytes = joinedLines(std::move(raw));
    Clear();
    Source<char> source{bytes.constData(), bytes.size(), {}};
    RecordSink::load(*this, source, compact);
}

void TMyXMLNodeList::Compact()
{
    if (Compacted)
        return;
    // One pass: the walk merges values and closes elements, and the nodes it
    // leaves behind are kept (renumbered) or dropped while still in cache.
    // The dropped nodes stay allocated with the document until it is cleared
    // (their texts are mostly shared with the values and names kept).
    const int count = Count();
    int kept = 0;
    int i = 0;
    while (i < count) {
        TMyXMLNode *node = m_nodes[i];
        int step = 1;
        // A triple needs at least one more node after it. With four nodes only index 0 can start
        // one; a deeper middle node hands over its text if it is a text line, or else its Value.
        if (i < count - 3 && node->Level == m_nodes[i + 2]->Level && m_nodes[i + 1]->Level > node->Level) {
            TMyXMLNode *inner = m_nodes[i + 1];
            // A text line has no name and goes below: its text can move.
            if (inner->IsTextLine())
                node->Value = std::move(inner->Text);
            else
                node->Value = inner->Value;
            node->HasValue = true;
            step = 3;
        } else if (i < count - 2 && !node->Name.isEmpty() && node->Level == m_nodes[i + 1]->Level
                   && closedName(m_nodes[i + 1]->Text) == node->Name) {
            // Only an element can be closed at once: a nameless node (end
            // tag, text, comment) would match the "<x>" of a one-letter
            // element after it and make the walk skip that element's value.
            node->IsEmpty = true;
            node->HasValue = false;
            step = 2;
        }
        // Named nodes in the step move down to position kept with a new Index; nameless ones lose
        // their Owner, so their child calls find nothing.
        for (const int end = i + step; i < end; ++i) {
            TMyXMLNode *n = m_nodes[i];
            if (n->Name.isEmpty()) {
                n->Owner = nullptr;
            } else {
                n->Index = kept;
                m_nodes[kept++] = n;
            }
        }
    }
    // The list now holds only the kept nodes.
    m_nodes.resize(std::size_t(kept));
    Compacted = true;
    // The old positions mean nothing now.
    CurrentIndex = 0;
    CurrentLevel = m_nodes.empty() ? 0 : m_nodes.front()->Level;
}

void TMyXMLNodeList::writeRange(QString &out, int begin, int end, bool useTabs) const
{
    const int count = Count();
    if (Compacted) {
        std::vector<QString> closing;
        for (int i = begin; i < end; ++i) {
            const TMyXMLNode *node = m_nodes[i];
            const TMyXMLNode *next = i + 1 < end ? m_nodes[i + 1] : nullptr;
            const int level = node->Level;
            const QString indent = indentOf(level, useTabs);
            // Compacted lists hold no end tags or values as lines, so each element is written
            // again from its name, attributes and Value.
            const QString head = indent + u'<' + node->Name + NodeAttributesText(i);
            // Written as "<a/>" when marked empty, or when it has no value and the next node is
            // not deeper.
            if (node->IsEmpty || (node->Value.isEmpty() && next && next->Level <= level)) {
                out += head + QLatin1String("/>");
            } else if (next && next->Level > level) {
                out += head + u'>' + node->Value;
                closing.push_back(indent + QLatin1String("</") + node->Name + u'>');
            } else {
                out += head + u'>' + node->Value + QLatin1String("</") + node->Name + u'>';
            }
            out += kCrLf;
            // Climbing to a shallower next node writes one waiting end tag per level climbed: from
            // level 3 to level 1, two.
            if (next && next->Level < level) {
                for (int k = level - next->Level; k > 0 && !closing.empty(); --k) {
                    out += closing.back();
                    out += kCrLf;
                    closing.pop_back();
                }
            }
        }
        // End tags still waiting when the range ends are written last, innermost first.
        while (!closing.empty()) {
            out += closing.back();
            out += kCrLf;
            closing.pop_back();
        }
        return;
    }

    // Only tab mode wraps long lines.
    const bool wrap = useTabs;
    int i = begin;
    while (i < end) {
        const int level = m_nodes[i]->Level;
        // A triple also needs a fourth node anywhere in the list; a text middle gives one line
        // "<a>5</a>", a tag middle gives three lines.
        if (i + 2 < end && i + 3 < count && m_nodes[i + 2]->Level == level && m_nodes[i + 1]->Level > level) {
            const int inner = m_nodes[i + 1]->Level;
            const QString middle = NodeText(i + 1);
            if (middle.startsWith(u'<')) {
                appendLine(out, indentOf(level, useTabs) + NodeText(i), level, wrap, WrapColumn);
                appendLine(out, indentOf(inner, useTabs) + middle, inner, wrap, WrapColumn);
                // The closing line of a triple is never wrapped.
                appendLine(out, indentOf(level, useTabs) + NodeText(i + 2), level, false, WrapColumn);
            } else {
                appendLine(out, indentOf(level, useTabs) + NodeText(i) + middle + NodeText(i + 2), level, false,
                           WrapColumn);
            }
            i += 3;
        } else {
            appendLine(out, indentOf(level, useTabs) + NodeText(i), level, wrap, WrapColumn);
            ++i;
        }
    }
}

QString TMyXMLNodeList::GetText(int startIndex, bool useTabs) const
{
    const int count = Count();
    // A negative start writes the whole list; otherwise the node and the deeper nodes after it are
    // written.
    if (startIndex >= count)
        return QString();
    int begin = 0, end = count;
    if (startIndex >= 0) {
        begin = startIndex;
        const int level = m_nodes[begin]->Level;
        end = begin + 1;
        while (end < count && m_nodes[end]->Level > level)
            ++end;
        // A start tag's own end tag shares its level: the subtree includes it.
        const TMyXMLNode *first = m_nodes[begin];
        // In uncompacted lists a start tag's end tag sits at its own level, so it is added to the
        // range.
        if (!Compacted && end < count && first->IsStartTag() && !first->IsEmpty && m_nodes[end]->Level == level
            && m_nodes[end]->IsEndTag())
            ++end;
    }
    QString out;
    qsizetype estimate = 0;
    for (int i = begin; i < end; ++i)
        estimate += m_nodes[i]->Text.size() + m_nodes[i]->Value.size() + 2 * m_nodes[i]->Level + 4;
    out.reserve(estimate + estimate / 4);
    writeRange(out, begin, end, useTabs);
    return out;
}

void TMyXMLNodeList::SaveToFile(const QString &fileName, int startIndex) const
{
    QString text;
    // Compacted lists hold no instruction, comment or declaration nodes, so the collected
    // instructions and the header are written in front again.
    if (Compacted) {
        text = ProcessingInstructions + DocumentHeader + GetText(startIndex, false);
    } else if (startIndex < 0 && !DocumentHeader.isEmpty() && !DocumentHeader.startsWith(QLatin1String("<!--"))) {
        // A document type declaration makes no node: put it back before the
        // first node that is not a processing instruction or comment.
        int at = 0;
        while (at < Count() && m_nodes[at]->Level == 0
               && (m_nodes[at]->IsProcessingInstruction() || m_nodes[at]->IsComment()))
            ++at;
        writeRange(text, 0, at, false);
        text += DocumentHeader;
        writeRange(text, at, Count(), false);
    } else {
        text = GetText(startIndex, false);
    }
    // Written in the encoding the file was read with; FileEncoding is empty after a code page file
    // or a text load.
    TextFile::writeText(fileName, text, FileEncoding);
}

TMyXMLNode *TMyXMLNodeList::at(int index) const
{
    // Every accessor below goes through here, so a bad index throws rather than giving null.
    if (index < 0 || index >= Count())
        throw EXMLError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_nodes[index];
}

TMyXMLNode *TMyXMLNodeList::Node(int index) const
{
    return at(index);
}

int TMyXMLNodeList::NodeLevel(int index) const
{
    return at(index)->Level;
}

QString TMyXMLNodeList::NodeName(int index) const
{
    return at(index)->GetName();
}

QString TMyXMLNodeList::NodeValue(int index) const
{
    return at(index)->GetValue();
}

void TMyXMLNodeList::SetNodeValue(int index, const QString &value)
{
    at(index)->Value = value;
}

QString TMyXMLNodeList::NodeAttributesText(int index) const
{
    const QString attrs = at(index)->AttributesText();
    return attrs.isEmpty() ? QString() : u' ' + attrs;
}

QString TMyXMLNodeList::NodeText(int index) const
{
    const TMyXMLNode *node = at(index);
    // Uncompacted lists keep empty elements without their "/", and it is put back here; compacted
    // output builds its own tags.
    if (node->IsEmpty && !Compacted) {
        if (node->Text.endsWith(u'>'))
            return node->Text.first(node->Text.size() - 1) + QLatin1String("/>");
        return node->Text + QLatin1String("/>");
    }
    return node->Text;
}

// levelMode 0 gives the last node's level, 1 one less, 2 one more, and other values keep the
// node's own level; the first node always keeps its own. The list takes ownership.
int TMyXMLNodeList::AddNode(std::unique_ptr<TMyXMLNode> node, int levelMode)
{
    if (!node)
        return -1;
    if (!m_nodes.empty()) {
        const int previous = m_nodes.back()->Level;
        switch (levelMode) {
        case 0: node->Level = previous; break;
        case 1: node->Level = previous - 1; break;
        case 2: node->Level = previous + 1; break;
        default: break;
        }
    }
    node->Owner = this;
    node->Index = Count();
    // The node takes the list's IgnorePrefixes setting but not its UpperCaseNames setting.
    node->IgnorePrefixes = IgnorePrefixes;
    m_added.push_back(std::move(node));
    m_nodes.push_back(m_added.back().get());
    return Count() - 1;
}

void TMyXMLNodeList::GoTo(int index)
{
    if (m_nodes.empty()) {
        CurrentIndex = 0;
        CurrentLevel = 0;
        return;
    }
    // The index is clamped: past the end goes to the last node, a negative one to the first.
    CurrentIndex = qBound(0, index, Count() - 1);
    CurrentLevel = m_nodes[CurrentIndex]->Level;
}

void TMyXMLNodeList::GoToNode(const TMyXMLNode *node)
{
    if (node)
        GoTo(node->Index);
}

bool TMyXMLNodeList::First()
{
    // Returns true even for an empty list.
    GoTo(0);
    return true;
}

TMyXMLNode *TMyXMLNodeList::CurrentNode() const
{
    if (CurrentIndex < 0 || CurrentIndex >= Count())
        return nullptr;
    return m_nodes[CurrentIndex];
}

bool TMyXMLNodeList::Next()
{
    // Scans forward for the next node at the cursor's level; a shallower node means the parent has
    // ended. On false the cursor stays where it was.
    for (int i = qMax(CurrentIndex, -1) + 1; i < Count(); ++i) {
        const int level = m_nodes[i]->Level;
        if (level < CurrentLevel)
            return false;
        if (level == CurrentLevel) {
            CurrentIndex = i;
            return true;
        }
    }
    return false;
}

bool TMyXMLNodeList::HasChildren(int index) const
{
    if (index == -1)
        index = CurrentIndex;
    if (index < 0 || index + 1 >= Count())
        return false;
    // A node has children exactly when the next node is deeper.
    return m_nodes[index + 1]->Level > m_nodes[index]->Level;
}

bool TMyXMLNodeList::GoToFirstChild(int index)
{
    if (index == -1)
        index = CurrentIndex;
    if (!HasChildren(index))
        return false;
    GoTo(index + 1);
    return true;
}

TMyXMLNode *TMyXMLNodeList::ChildOf(int index) const
{
    if (index == -1)
        index = CurrentIndex;
    if (!HasChildren(index))
        throw EXMLError(QStringLiteral("Node has no children"));
    return m_nodes[index + 1];
}

int TMyXMLNodeList::searchIndex(const QString &name, const QStringList *keys) const
{
    const int count = Count();
    if (count == 0)
        return -1;
    const int cursor = qBound(0, CurrentIndex, count - 1);
    // The range begins after the parent of the cursor node and ends at the
    // first node above the cursor's level.
    int begin = 0;
    // Walks back to the nearest shallower node, the parent, and begins after it, so the search
    // covers earlier siblings of the cursor too and not only what follows it.
    for (int i = cursor - 1; i >= 0; --i) {
        if (m_nodes[i]->Level < CurrentLevel) {
            begin = i + 1;
            break;
        }
    }
    const QString wanted = UpperCaseNames ? upperCased(name) : name;
    // "*" matches any name only in the forms that take keys; Find looks for a node literally named
    // "*".
    const bool anyName = keys && name == QLatin1String("*");
    for (int i = begin; i < count; ++i) {
        const TMyXMLNode *node = m_nodes[i];
        if (node->Level < CurrentLevel)
            break;
        // The node's local name is compared with the whole wanted name, which keeps any prefix
        // given.
        if (!anyName && node->LocalName() != wanted)
            continue;
        bool matches = true;
        if (keys) {
            // Keys come in name and value pairs and all of them must match; with an empty key list
            // every node of that name matches.
            for (qsizetype k = 0; k + 1 < keys->size() && matches; k += 2) {
                const QString actual = node->GetAttribute(keys->at(k));
                const QString &required = keys->at(k + 1);
                // With CaseInsensitiveValues both sides are folded, so "abc" matches "ABC".
                matches = CaseInsensitiveValues ? upperCased(actual) == upperCased(required) : actual == required;
            }
        }
        if (matches)
            return i;
    }
    return -1;
}

int TMyXMLNodeList::search(const QString &name, const QStringList *keys, int startIndex, bool keepCursor)
{
    // An odd key count throws before the cursor moves.
    if (keys && keys->size() % 2 != 0)
        throw EXMLError(QStringLiteral("Number of keys for TMyXMLNodeList.Locate is not even!"));
    const int savedIndex = CurrentIndex;
    const int savedLevel = CurrentLevel;
    if (startIndex >= 0)
        GoTo(startIndex);
    const int found = searchIndex(name, keys);
    // With keepCursor both index and level are restored, found or not; otherwise the cursor moves
    // only when something is found.
    if (keepCursor) {
        CurrentIndex = savedIndex;
        CurrentLevel = savedLevel;
    } else if (found >= 0) {
        GoTo(found);
    }
    return found;
}

bool TMyXMLNodeList::Find(const QString &name, int startIndex)
{
    return search(name, nullptr, startIndex, false) >= 0;
}

TMyXMLNode *TMyXMLNodeList::FindNode(const QString &name, int startIndex)
{
    const int found = search(name, nullptr, startIndex, true);
    if (found < 0)
        notFound(name);
    return m_nodes[found];
}

bool TMyXMLNodeList::Exists(const QString &name, int startIndex)
{
    return search(name, nullptr, startIndex, true) >= 0;
}

bool TMyXMLNodeList::Locate(const QString &name, const QStringList &keys, int startIndex)
{
    return search(name, &keys, startIndex, false) >= 0;
}

TMyXMLNode *TMyXMLNodeList::LocateNode(const QString &name, const QStringList &keys, int startIndex)
{
    const int found = search(name, &keys, startIndex, true);
    if (found < 0)
        notFound(name);
    return m_nodes[found];
}

bool TMyXMLNodeList::LocateExists(const QString &name, const QStringList &keys, int startIndex)
{
    return search(name, &keys, startIndex, true) >= 0;
}

void TMyXMLNodeList::SetUpperCaseNames(bool flag)
{
    UpperCaseNames = flag;
    // Every node in the list is folded, added nodes included.
    for (auto &node : m_nodes)
        node->SetUpperCase(flag);
}

void TMyXMLNodeList::SetIgnorePrefixes(bool flag)
{
    IgnorePrefixes = flag;
    for (auto &node : m_nodes)
        node->IgnorePrefixes = flag;
}

QString XmlDecodedText(const QString &text)
{
    // Decodes the five named entities and numeric references; any other "&" sequence stays as
    // written.
    if (!text.contains(u'&'))
        return text;
    static const std::pair<QLatin1StringView, QChar> named[] = {
        {QLatin1StringView("amp"), u'&'}, {QLatin1StringView("lt"), u'<'}, {QLatin1StringView("gt"), u'>'},
        {QLatin1StringView("quot"), u'"'}, {QLatin1StringView("apos"), u'\''}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = text.at(i) == u'&' ? text.indexOf(u';', i + 1) : -1;
        // An "&" with no ";" within the next ten characters is copied as it is, so "&amp;"
        // (distance 4) is decoded but a long run is not.
        if (end < 0 || end - i > 10) {
            out += text.at(i);
            continue;
        }
        const QStringView name = QStringView(text).sliced(i + 1, end - i - 1);
        bool decoded = false;
        if (name.startsWith(u'#') && name.size() > 1) {
            const bool hex = name.at(1) == u'x' || name.at(1) == u'X';
            bool ok = false;
            const uint code = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Decimal and hex forms both work: "&#65;" and "&#x41;" each give "A". Zero, surrogate
            // values and values above 0x10FFFF stay as written.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
                decoded = true;
            }
        } else {
            for (const auto &[entity, c] : named)
                if (name == entity) {
                    out += c;
                    decoded = true;
                    break;
                }
        }
        // On success the loop jumps to the ";", so the whole reference is consumed.
        if (decoded)
            i = end;
        else
            out += text.at(i);
    }
    return out;
}
