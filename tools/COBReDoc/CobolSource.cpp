// Source reading: reference format (fixed, with sequence and indicator
// columns, or free), continuation lines, comments, tokens, and COPY with
// REPLACING over tokens.
#include "Cobol.h"
#include "CobolWords.h"

#include "TextFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace Cobol {

namespace {

constexpr int kMaxCopyDepth = 16;
// Copybooks that each copy several others multiply: the lines expanded into
// one source are bounded by a multiple of the lines of the source and its
// distinct copybooks (never below a floor), and absolutely.
constexpr qint64 kCopyLinesFloor = 100000;
constexpr qint64 kCopyLinesPerLine = 50;
constexpr qint64 kCopyLinesMax = 1000000;
// Tokens too: one long line, or a REPLACING that puts many tokens in place
// of one, multiplies without adding lines.
constexpr qint64 kTokensPerLine = 16;
// What REPLACE statements may add to a source's tokens: a multiple of them,
// within the same floor and maximum.
constexpr qint64 kReplaceGrowth = 4;

bool isWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
           || u == '#' || u == '@' || u == '$' || u >= 0xC0;
}

bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\f' || u == '\r' || u == 0;
}

bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x80 ? u == ' ' || (u >= '\t' && u <= '\r') : c.isSpace();
}

// Blanks cut off a line's text without the library's out-of-line call,
// which cost more than the rest of a line's handling. Most lines need only
// their start: the text after it is never read past its last word.
QStringView trimStart(QStringView s)
{
    const QChar *b = s.begin(), *e = s.end();
    while (b < e && isSpace(*b))
        ++b;
    return QStringView(b, e);
}

QStringView trim(QStringView s)
{
    const QChar *b = s.begin(), *e = s.end();
    while (b < e && isSpace(*b))
        ++b;
    while (e > b && isSpace(e[-1]))
        --e;
    return QStringView(b, e);
}

// The padding of a line to column 72 holds nothing the lexer reads: a line
// without quotes keeps one blank of it, so that what follows it (a word
// continued on the next line, "PIC IS" at its end) is read as before. Lines
// with a literal keep theirs: a literal left open runs to the line's end.
QStringView withoutPadding(QStringView body)
{
    qsizetype end = body.size();
    while (end > 0 && body[end - 1] == u' ')
        --end;
    if (end + 1 >= body.size() || body.left(end).contains(u'\'') || body.left(end).contains(u'"'))
        return body;
    return body.left(end + 1);
}

// s begins with the ASCII text prefix (inline: called on every line).
bool begins(QStringView s, QLatin1StringView prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (s[i] != prefix[i])
            return false;
    return true;
}

QChar upperChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') ? QChar(u - 32) : (u < 0x80 ? c : c.toUpper());
}

QString upper(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = upperChar(s[i]);
    return out;
}

// Whether s upper-cased is word (upper-case ASCII).
bool upperIs(QStringView s, QLatin1StringView word)
{
    if (s.size() != word.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (upperChar(s[i]) != QLatin1Char(word[i]))
            return false;
    return true;
}

// The words of a source repeat: each distinct token text is allocated once
// per file and shared by the tokens that hold it.
class TextPool
{
public:
    struct Entry
    {
        QString text;
        quint16 word = 0;   // wordNumber(text)
    };

    const Entry &text(QStringView s)
    {
        static const Entry empty;
        if (s.isEmpty())
            return empty;
        const quint64 h = wordHash(s);
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t k = size_t(h) & mask;; k = (k + 1) & mask) {
            Slot &slot = m_slots[k];
            if (slot.entry.text.isNull()) {
                slot.hash = h;
                slot.entry.text = s.toString();
                slot.entry.word = wordNumber(s);
                ++m_used;
                return slot.entry;
            }
            if (slot.hash == h && QStringView(slot.entry.text) == s)
                return slot.entry;
        }
    }

private:
    struct Slot
    {
        quint64 hash = 0;
        Entry entry;
    };

    void grow()
    {
        std::vector<Slot> old(qMax<size_t>(256, m_slots.size() * 2));
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (slot.entry.text.isNull())
                continue;
            size_t k = size_t(slot.hash) & mask;
            while (!m_slots[k].entry.text.isNull())
                k = (k + 1) & mask;
            m_slots[k] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// A fixed-format line cannot have a letter or digit in column 7; free-format
// text almost always has one there somewhere near the top.
bool looksFree(const SourceLines &lines)
{
    int suspicious = 0, counted = 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QStringView line = lines.at(k);
        if (counted >= 400)
            break;
        if (trimStart(line).isEmpty())
            continue;
        ++counted;
        const QStringView head = trimStart(line.left(6));
        if (begins(head, QLatin1StringView("*>")) || begins(head, QLatin1StringView(">>")))
            continue;
        if (line.size() < 7)
            continue;
        const QChar c = line.at(6);
        if (c != u' ' && c != u'*' && c != u'/' && c != u'-' && c != u'D' && c != u'd' && c != u'$' && c != u'\t')
            ++suspicious;
    }
    return suspicious > 0 && suspicious * 10 >= counted;
}

bool directiveSetsFree(const QString &upperLine, bool current)
{
    if (upperLine.contains(QLatin1String("FORMAT")) || upperLine.contains(QLatin1String("SOURCEFORMAT"))) {
        if (upperLine.contains(QLatin1String("FREE")))
            return true;
        if (upperLine.contains(QLatin1String("FIXED")))
            return false;
    }
    return current;
}

// Whether a literal is still open at the end of a line's text.
bool literalOpenAt(QStringView text)
{
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quote.isNull()) {
            if (c == u'\'' || c == u'"')
                quote = c;
            else if (c == u'*' && i + 1 < text.size() && text[i + 1] == u'>')
                return false;
        } else if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                ++i;
            else
                quote = QChar();
        }
    }
    return !quote.isNull();
}

struct Lexer
{
    const QString &buf;
    std::vector<int> lineOf;     // buffer line index -> source line
    FileTokens &out;
    qsizetype pos = 0;
    int bufLine = 0;
    bool expectPicture = false;
    bool inIdentification = false;
    TextPool pool;
    QString scratch;   // a token's text being put together

    Lexer(const QString &b, FileTokens &o) : buf(b), out(o) {}

    int srcLine() const { return bufLine < int(lineOf.size()) ? lineOf[size_t(bufLine)] : int(lineOf.size()); }

    void push(Tok kind, const QString &text, quint16 word)
    {
        Token t;
        t.kind = kind;
        t.word = word;
        t.line = srcLine();
        t.text = text;
        out.tokens.push_back(std::move(t));
    }

    void push(Tok kind, QStringView text)
    {
        const TextPool::Entry &e = pool.text(text);
        push(kind, e.text, e.word);
    }

    // The text upper-cased, in the scratch buffer.
    QStringView upperView(QStringView s)
    {
        scratch.resize(s.size());
        QChar *d = scratch.data();
        for (qsizetype i = 0; i < s.size(); ++i)
            d[i] = upperChar(s[i]);
        return scratch;
    }

    void run()
    {
        const qsizetype n = buf.size();
        while (pos < n) {
            const QChar c = buf[pos];
            const ushort u = c.unicode();
            if (u == '\n') {
                ++bufLine;
                ++pos;
                continue;
            }
            if (isBlank(c) || u == ',' || u == ';') {
                ++pos;
                continue;
            }
            if (expectPicture) {
                expectPicture = false;
                qsizetype e = pos;
                while (e < n && !isBlank(buf[e]) && buf[e] != u'\n')
                    ++e;
                qsizetype end = e;
                // A picture string ends before a separator period or comma.
                while (end > pos && (buf[end - 1] == u'.' || buf[end - 1] == u',' || buf[end - 1] == u';'))
                    --end;
                if (end == pos) {
                    // "PIC ." stands for nothing; let the period through.
                } else {
                    push(Tok::Picture, upperView(QStringView(buf).mid(pos, end - pos)));
                    if (end < e && buf[end] == u'.')
                        push(Tok::Period, QStringLiteral("."), wordNumber("."));
                    pos = e;
                    continue;
                }
            }
            if (u == '*' && pos + 1 < n && buf[pos + 1] == u'>') {
                while (pos < n && buf[pos] != u'\n')
                    ++pos;
                continue;
            }
            if (u == '\'' || u == '"') {
                lexLiteral({});
                continue;
            }
            if (u == '.') {
                if (pos + 1 >= n || isBlank(buf[pos + 1]) || buf[pos + 1] == u'\n') {
                    push(Tok::Period, QStringLiteral("."), wordNumber("."));
                    ++pos;
                    continue;
                }
                if (pos + 1 < n && buf[pos + 1].isDigit()) {
                    lexWord();
                    continue;
                }
                ++pos;
                continue;
            }
            if (u == '(' || u == ')') {
                push(u == '(' ? Tok::LParen : Tok::RParen, u == '(' ? QStringLiteral("(") : QStringLiteral(")"), 0);
                ++pos;
                continue;
            }
            if (u == '=' && pos + 1 < n && buf[pos + 1] == u'=') {
                push(Tok::PseudoText, QStringLiteral("=="), 0);
                pos += 2;
                continue;
            }
            if (u == ':') {
                if (pseudoTag())
                    continue;
                push(Tok::Colon, QStringLiteral(":"), 0);
                ++pos;
                continue;
            }
            if (u == '<' || u == '>' || u == '=' || u == '+' || u == '-' || u == '*' || u == '/' || u == '&') {
                const qsizetype start = pos;
                if (pos + 1 < n && ((u == '<' || u == '>') && buf[pos + 1] == u'='))
                    ++pos;
                else if (u == '*' && pos + 1 < n && buf[pos + 1] == u'*')
                    ++pos;
                ++pos;
                push(Tok::Op, QStringView(buf).mid(start, pos - start));
                continue;
            }
            if (isWordChar(c)) {
                lexWord();
                continue;
            }
            ++out.garbage;
            ++pos;
        }
    }

    // ":TAG:" as a word or part of one, the way REPLACING pseudo-text names it.
    bool pseudoTag()
    {
        qsizetype e = pos + 1;
        while (e < buf.size() && isWordChar(buf[e]) && buf[e] != u'-')
            ++e;
        if (e == pos + 1 || e >= buf.size() || buf[e] != u':')
            return false;
        lexWord();
        return true;
    }

    void lexWord()
    {
        const qsizetype start = pos;
        const qsizetype n = buf.size();
        const bool leadingPoint = buf[pos] == u'.';   // ".05"
        if (leadingPoint)
            ++pos;
        while (pos < n) {
            const QChar c = buf[pos];
            if (isWordChar(c)) {
                ++pos;
            } else if (c == u':') {
                qsizetype e = pos + 1;
                while (e < n && isWordChar(buf[e]) && buf[e] != u'-')
                    ++e;
                if (e > pos + 1 && e < n && buf[e] == u':')
                    pos = e + 1;
                else
                    break;
            } else if (c == u'.' && !leadingPoint && pos + 1 < n && buf[pos + 1].isDigit() && buf[start].isDigit()) {
                ++pos;   // decimal point of a numeric literal
            } else {
                break;
            }
        }
        const QStringView word = upperView(QStringView(buf).mid(start, pos - start));
        // A trailing hyphen is never part of a word ("A-" before a continuation).
        if (pos < n && (buf[pos] == u'\'' || buf[pos] == u'"')
            && (word == QLatin1String("X") || word == QLatin1String("N") || word == QLatin1String("Z")
                || word == QLatin1String("G") || word == QLatin1String("B") || word == QLatin1String("NX")
                || word == QLatin1String("BX") || word == QLatin1String("U"))) {
            lexLiteral(word);
            return;
        }
        if (word == QLatin1String("PIC") || word == QLatin1String("PICTURE")) {
            push(Tok::Word, word);
            // "PIC IS X(3)": IS is not the picture.
            qsizetype p = pos;
            while (p < n && (isBlank(buf[p]) || buf[p] == u'\n'))
                ++p;
            if (p + 2 < n && upperIs(QStringView(buf).mid(p, 2), QLatin1StringView("IS")) && isBlank(buf[p + 2])) {
                pos = p + 2;
            }
            expectPicture = true;
            return;
        }
        const bool division = word == QLatin1String("DIVISION");
        push(Tok::Word, word);
        if (division)
            divisionHeader();
    }

    // The identification division's comment entries (AUTHOR, REMARKS, ...)
    // are free text: a quote there opens no literal. A division header is
    // its name and DIVISION at the start of a line or before a period.
    void divisionHeader()
    {
        const size_t n = out.tokens.size();
        if (n < 2 || out.tokens[n - 2].kind != Tok::Word)
            return;
        const Token &name = out.tokens[n - 2];
        qsizetype p = pos;
        while (p < buf.size() && (isBlank(buf[p]) || buf[p] == u'\n'))
            ++p;
        const bool atLineStart = n < 3 || out.tokens[n - 3].line < name.line;
        if (!atLineStart && !(p < buf.size() && buf[p] == u'.'))
            return;
        if (name.named("IDENTIFICATION") || name.named("ID"))
            inIdentification = true;
        else if (name.named("ENVIRONMENT") || name.named("DATA") || name.named("PROCEDURE"))
            inIdentification = false;
    }

    // prefix: the literal's kind ("X", "N", ...), upper-cased.
    void lexLiteral(QStringView prefix)
    {
        const QChar quote = buf[pos];
        const qsizetype start = pos;
        ++pos;
        const qsizetype n = buf.size();
        bool closed = false;
        while (pos < n && buf[pos] != u'\n') {
            if (buf[pos] == quote) {
                if (pos + 1 < n && buf[pos + 1] == quote) {
                    pos += 2;
                    continue;
                }
                ++pos;
                closed = true;
                break;
            }
            ++pos;
        }
        if (prefix.isEmpty()) {
            push(Tok::Literal, QStringView(buf).mid(start, pos - start));
        } else {
            // The prefix may lie in the scratch buffer itself.
            QString text = prefix.toString();
            text += QStringView(buf).mid(start, pos - start);
            push(Tok::Literal, QStringView(text));
        }
        if (!closed && !inIdentification) {
            // The closing quote is missing: the literal ends with its line
            // (continuation lines are joined already), and so does the
            // sentence, or it would swallow everything up to the next period.
            out.openLiterals.push_back(srcLine());
            push(Tok::Period, QStringLiteral("."), wordNumber("."));
        }
    }
};

} // namespace

quint16 wordNumber(QStringView text)
{
    struct Table
    {
        std::vector<quint16> cells;   // open addressing by wordHash
        Table() : cells(1024, 0)
        {
            for (int k = 1; k < kWordCount; ++k) {
                size_t at = size_t(wordHash(QString::fromLatin1(kWords[k]))) & (cells.size() - 1);
                while (cells[at])
                    at = (at + 1) & (cells.size() - 1);
                cells[at] = quint16(k);
            }
        }
    };
    static const Table table;
    if (text.isEmpty() || text.size() > 20)
        return 0;
    const size_t mask = table.cells.size() - 1;
    for (size_t at = size_t(wordHash(text)) & mask; table.cells[at]; at = (at + 1) & mask)
        if (text == QLatin1StringView(kWords[table.cells[at]]))
            return table.cells[at];
    return 0;
}

SourceLines::SourceLines(const QString &text) : m_text(text)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    qsizetype start = 0;
    m_starts.clear();
    m_starts.reserve(size_t(n / 40) + 2);
    // The next CR and LF found by the library's vectorised search.
    const QStringView all(text);
    const auto next = [&](char16_t ch, qsizetype from) {
        const qsizetype at = all.indexOf(QChar(ch), from);
        return at < 0 ? n : at;
    };
    qsizetype cr = next(u'\r', 0), lf = next(u'\n', 0);
    while (qMin(cr, lf) < n) {
        qsizetype i = qMin(cr, lf);
        m_starts.push_back(start);
        if (c[i] == u'\r' && i + 1 < n && c[i + 1] == u'\n')
            ++i;
        start = i + 1;
        if (cr < start)
            cr = next(u'\r', start);
        if (lf < start)
            lf = next(u'\n', start);
    }
    if (start < n)
        m_starts.push_back(start);
    m_starts.push_back(n);
}

QStringView SourceLines::at(qsizetype line) const
{
    const qsizetype start = m_starts[size_t(line)];
    qsizetype end = m_starts[size_t(line) + 1];
    if (end > start && m_text[end - 1] == u'\n')
        --end;
    if (end > start && m_text[end - 1] == u'\r')
        --end;
    return QStringView(m_text).mid(start, end - start);
}

FileTokens tokenize(const QString &text)
{
    return tokenize(SourceLines(text));
}

FileTokens tokenize(const SourceLines &lines)
{
    FileTokens result;
    bool free = looksFree(lines);
    result.freeFormat = free;
    // Fixed-format lines keep their columns 8 to 72 only, without their
    // padding. Not reserved from the text's size: that overstates it, and a
    // block reserved that large stays resident while the analysis goes on.
    QString buf;
    std::vector<int> lineOf;
    lineOf.reserve(size_t(lines.size()) + 1);
    int number = 0;
    qsizetype lastLineStart = 0;
    bool inProgramHead = true;
    QString expanded;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QStringView raw = lines.at(k);
        ++number;
        ++result.counts.lines;
        QStringView line(raw);
        // Editors that wrote tabs meant stops every eight columns.
        if (!free && raw.contains(u'\t')) {
            expanded.clear();
            for (const QChar c : raw) {
                if (c == u'\t')
                    expanded.append(QString(8 - expanded.size() % 8, u' '));
                else
                    expanded.append(c);
            }
            line = QStringView(expanded);
        }
        QStringView body;
        bool comment = false, continuation = false;
        // Directives and listing controls carry no COBOL text.
        const QStringView lead = trimStart(line);
        if (begins(lead, QLatin1StringView(">>")) || (lead.startsWith(u'$') && !free)
            || (line.size() > 6 && line[6] == u'$' && !free)) {
            free = directiveSetsFree(upper(lead), free);
            continue;   // a directive: neither code nor comment
        }
        if (free) {
            if (begins(lead, QLatin1StringView("*>")) || (line.size() && (line[0] == u'*' || line[0] == u'/'))) {
                comment = true;
            } else if (line.size() && (line[0] == u'D' || line[0] == u'd') && line.size() > 1 && line[1] == u' ') {
                comment = true;   // debugging line
            } else {
                body = line;
            }
        } else {
            if (line.size() > 6) {
                const QChar ind = line[6];
                if (ind == u'*' || ind == u'/')
                    comment = true;
                else if (ind == u'D' || ind == u'd')
                    comment = true;   // debugging line, compiled only WITH DEBUGGING MODE
                else {
                    continuation = ind == u'-';
                    body = line.mid(7, 65);
                }
            }
        }
        if (comment) {
            ++result.counts.comment;
            continue;
        }
        // Library managers' includes (Panvalet "++INCLUDE", Librarian "-INC"
        // from column 1) stand for COPY.
        QString include;
        const QStringView trimmedBody = trimStart(body);
        if (begins(line, QLatin1StringView("-INC ")))
            include = trim(line.mid(5)).toString();
        else if (begins(trimmedBody, QLatin1StringView("++INCLUDE ")))
            include = trim(trimmedBody.mid(10)).toString();
        if (!include.isEmpty()) {
            include = QStringLiteral("COPY ") + include.section(u' ', 0, 0).section(u'.', 0, 0) + QStringLiteral(".");
            body = QStringView(include);
        }
        const QStringView trimmed = include.isEmpty() ? trimmedBody : trimStart(body);
        if (trimmed.isEmpty()) {
            continue;
        }
        if (begins(trimmed, QLatin1StringView("*>"))) {
            ++result.counts.comment;
            continue;
        }
        // Compiler option lines before the program ("CBL", "PROCESS") and
        // listing controls are not COBOL text.
        QStringView firstWord = trim(trimmed.left(8));
        if (const qsizetype space = firstWord.indexOf(u' '); space >= 0)
            firstWord.truncate(space);
        if (const qsizetype point = firstWord.indexOf(u'.'); point >= 0)
            firstWord.truncate(point);
        const auto is = [&firstWord](const char *w) { return upperIs(firstWord, QLatin1StringView(w)); };
        if ((inProgramHead && (is("CBL") || is("PROCESS"))) || is("EJECT") || is("SKIP1") || is("SKIP2") || is("SKIP3")
            || (is("TITLE") && trimmed.size() > 6 && (trimmed[6] == u'\'' || trimmed[6] == u'"'))) {
            continue;
        }
        if ((firstWord.size() >= 8 && upperIs(firstWord.left(8), QLatin1StringView("IDENTIFI"))) || is("ID"))
            inProgramHead = false;
        ++result.counts.code;
        if (continuation && !buf.isEmpty() && buf.endsWith(u'\n')) {
            buf.chop(1);
            QStringView rest = trim(trimmed);
            const QStringView previous = QStringView(buf).mid(lastLineStart);
            if (literalOpenAt(previous) && rest.size() && (rest[0] == u'\'' || rest[0] == u'"')) {
                // The literal runs on to column 72 of the line before.
                const qsizetype width = buf.size() - lastLineStart;
                if (width < 65)
                    buf.append(QString(65 - width, u' '));
                rest = rest.mid(1);
            }
            buf.append(rest);
            buf.append(u'\n');
            continue;
        }
        lastLineStart = buf.size();
        buf.append(withoutPadding(body));
        buf.append(u'\n');
        lineOf.push_back(number);
    }
    // Room for the tokens at once: growing by doubling leaves the smaller
    // arrays behind, resident, as the largest one fills.
    result.tokens.reserve(size_t(buf.size() / 4) + 16);
    Lexer lexer(buf, result);
    lexer.lineOf = std::move(lineOf);
    lexer.run();
    return result;
}

const FileTokens *CopyLibrary::load(const QString &path)
{
    auto it = m_cache.constFind(path);
    if (it != m_cache.constEnd())
        return &it.value();
    if (m_failed.contains(path))
        return nullptr;
    QFileInfo info(path);
    if (!info.isFile() || info.size() > qint64(64) * 1024 * 1024) {
        m_failed.insert(path, true);
        return nullptr;
    }
    try {
        FileTokens tokens = tokenize(TextFile::readText(path));
        return &m_cache.insert(path, std::move(tokens)).value();
    } catch (const std::exception &) {
        m_failed.insert(path, true);
        return nullptr;
    }
}

QString CopyLibrary::resolve(const QString &name, const QString &library) const
{
    return m_resolver ? m_resolver(name, library) : QString();
}

namespace {

// One REPLACING operand pair, as tokens.
struct Replacement
{
    std::vector<Token> from;
    std::vector<Token> to;
    bool leading = false;
    bool trailing = false;
};

QString unquote(const QString &text)
{
    if (text.size() >= 2 && (text[0] == u'\'' || text[0] == u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

// Which REPLACING pair applies at a token. Whole operands sit in a trie of
// tokens; LEADING and TRAILING parts and ":TAG:" texts in hashes by text,
// looked up only at the lengths some pair has.
class ReplacingIndex
{
public:
    enum How { Whole, Partial, Tag };
    struct Match
    {
        int rep = -1;   // index of the pair, -1: none
        How how = Whole;
    };

    explicit ReplacingIndex(const std::vector<Replacement> &reps)
    {
        m_nodes.emplace_back();
        for (int k = 0; k < int(reps.size()); ++k) {
            const Replacement &r = reps[size_t(k)];
            if (r.from.empty())
                continue;
            const QString &first = r.from.front().text;
            if (r.leading || r.trailing) {
                add(r.leading ? m_leading : m_trailing, first, k);
                continue;
            }
            int node = 0;
            for (const Token &t : r.from) {
                const Key key{t.kind, t.text};
                auto it = m_nodes[size_t(node)].next.constFind(key);
                if (it == m_nodes[size_t(node)].next.constEnd()) {
                    m_nodes.emplace_back();
                    it = m_nodes[size_t(node)].next.insert(key, int(m_nodes.size()) - 1);
                }
                node = it.value();
            }
            int &rep = m_nodes[size_t(node)].rep;
            if (rep < 0)
                rep = k;
            if (r.from.size() == 1 && first.size() > 2 && first.startsWith(u':') && first.endsWith(u':'))
                add(m_tags, first, k);
        }
    }

    Match match(const std::vector<Token> &src, size_t at) const
    {
        Match best;
        const auto consider = [&best](int rep, How how) {
            if (rep >= 0 && (best.rep < 0 || rep < best.rep)) {
                best.rep = rep;
                best.how = how;
            }
        };
        int node = 0;
        for (size_t k = at; k < src.size(); ++k) {
            const auto &next = m_nodes[size_t(node)].next;
            const auto it = next.constFind(Key{src[k].kind, src[k].text});
            if (it == next.constEnd())
                break;
            node = it.value();
            consider(m_nodes[size_t(node)].rep, Whole);
        }
        const Token &t = src[at];
        if (t.kind != Tok::Word)
            return best;
        const QString &w = t.text;
        for (const int len : m_leading.lengths)
            if (len < w.size())
                consider(m_leading.reps.value(w.left(len), -1), Partial);
        for (const int len : m_trailing.lengths)
            if (len < w.size())
                consider(m_trailing.reps.value(w.right(len), -1), Partial);
        if (!m_tags.lengths.empty() && w.contains(u':')) {
            for (qsizetype p = w.indexOf(u':'); p >= 0; p = w.indexOf(u':', p + 1))
                for (const int len : m_tags.lengths)
                    if (p + len <= w.size() && w[p + len - 1] == u':')
                        consider(m_tags.reps.value(w.mid(p, len), -1), Tag);
        }
        return best;
    }

private:
    struct Key
    {
        Tok kind;
        QString text;
        bool operator==(const Key &o) const { return kind == o.kind && text == o.text; }
        friend size_t qHash(const Key &k, size_t seed = 0) { return qHash(k.text, seed) ^ size_t(k.kind); }
    };

    struct Node
    {
        QHash<Key, int> next;
        int rep = -1;   // the first pair whose operand ends here
    };
    // Texts of one kind of pair: the first pair per text, and the lengths in use.
    struct ByText
    {
        QHash<QString, int> reps;
        std::vector<int> lengths;
    };

    static void add(ByText &into, const QString &text, int rep)
    {
        if (into.reps.contains(text))
            return;
        into.reps.insert(text, rep);
        if (std::find(into.lengths.begin(), into.lengths.end(), int(text.size())) == into.lengths.end())
            into.lengths.push_back(int(text.size()));
    }

    std::vector<Node> m_nodes;
    ByText m_leading, m_trailing, m_tags;
};

struct Expander
{
    CopyLibrary &library;
    SourceText &out;
    const Checkpoint &checkpoint;
    QStringList stack;   // copybook paths being expanded
    int sinceCheck = 0;
    int sourceLines = 0;
    qint64 distinctLines = 0;   // lines of the distinct copybooks met
    QSet<QString> met;          // copybook paths
    QSet<QString> listed;       // names in out.copybooks
    qint64 copyTokens = 0;      // tokens expanded from copybooks
    bool exhausted = false;     // the bound was reached: no further COPY is expanded
    std::vector<Token> *sink = nullptr;   // where expanded tokens go

    qint64 copyBudget() const
    {
        return qMin(kCopyLinesMax, qMax(kCopyLinesFloor, kCopyLinesPerLine * (sourceLines + distinctLines)));
    }

    // Reads one operand: pseudo-text "== ... ==" or a single token.
    bool operand(const std::vector<Token> &t, size_t &i, std::vector<Token> &into)
    {
        if (i >= t.size())
            return false;
        if (t[i].kind == Tok::PseudoText) {
            ++i;
            while (i < t.size() && t[i].kind != Tok::PseudoText)
                into.push_back(t[i++]);
            if (i < t.size())
                ++i;
            return true;
        }
        if (t[i].kind == Tok::Period)
            return false;
        into.push_back(t[i++]);
        // A qualified or subscripted identifier stays one operand.
        while (i + 1 < t.size() && (t[i].is("OF") || t[i].is("IN")) && t[i + 1].kind == Tok::Word) {
            into.push_back(t[i++]);
            into.push_back(t[i++]);
        }
        return true;
    }

    // Applies the pairs in one pass: at each token the first pair (in
    // written order) that matches wins. The pairs are indexed so that a
    // REPLACE of many pairs costs a few lookups per token, not one test per pair.
    // Stops, setting *cut, when the result would hold more than limit tokens.
    std::vector<Token> applyReplacing(const std::vector<Token> &src, const std::vector<Replacement> &reps,
                                      size_t limit = SIZE_MAX, bool *cut = nullptr)
    {
        const auto overLimit = [&](size_t size) {
            if (size <= limit)
                return false;
            if (cut)
                *cut = true;
            return true;
        };
        if (reps.empty())
            return overLimit(src.size()) ? std::vector<Token>() : src;
        const ReplacingIndex index(reps);
        std::vector<Token> result;
        result.reserve(qMin(src.size(), limit));
        for (size_t i = 0; i < src.size();) {
            if (overLimit(result.size()))
                return result;
            const ReplacingIndex::Match m = index.match(src, i);
            if (m.rep < 0) {
                result.push_back(src[i++]);
                continue;
            }
            const Replacement &r = reps[size_t(m.rep)];
            const Token &t = src[i];
            const QString by = r.to.empty() ? QString() : r.to.front().text;
            if (m.how == ReplacingIndex::Partial) {
                const QString &part = r.from.front().text;
                Token nt = t;
                nt.text = r.leading ? by + t.text.mid(part.size()) : t.text.left(t.text.size() - part.size()) + by;
                nt.word = wordNumber(nt.text);
                result.push_back(std::move(nt));
                ++i;
            } else if (m.how == ReplacingIndex::Tag) {
                Token nt = t;
                nt.text.replace(r.from.front().text, by);
                nt.word = wordNumber(nt.text);
                result.push_back(std::move(nt));
                ++i;
            } else {
                for (const Token &b : r.to) {
                    Token nt = b;
                    nt.line = t.line;
                    result.push_back(std::move(nt));
                }
                i += r.from.size();
            }
        }
        return result;
    }

    void problem(int rule, int line, const QString &detail)
    {
        out.problems.push_back({rule, line, line, detail});
    }

    void include(const QString &name, const QString &lib, const std::vector<Replacement> &reps, int line, int depth,
                 bool optional)
    {
        if (exhausted)
            return;
        const QString path = library.resolve(name, lib);
        if (path.isEmpty()) {
            if (!optional)
                problem(RuleMissingCopybook, line, QStringLiteral("Copybook %1 not found").arg(name));
            return;
        }
        if (stack.contains(path) || depth >= kMaxCopyDepth) {
            problem(RuleRecursiveCopybook, line,
                    QStringLiteral("Copybook %1 includes itself%2").arg(name, stack.contains(path) ? QString() : QStringLiteral(" too deeply")));
            return;
        }
        const FileTokens *file = library.load(path);
        if (!file) {
            problem(RuleMissingCopybook, line, QStringLiteral("Copybook %1 cannot be read").arg(name));
            return;
        }
        if (!met.contains(path)) {
            met.insert(path);
            distinctLines += file->counts.lines;
            if (!file->openLiterals.empty())
                problem(RuleNotCobol, line,
                        QStringLiteral("Copybook %1: literal without its closing quote on line %2")
                            .arg(name)
                            .arg(file->openLiterals.front()));
        }
        bool over = out.copybookLines + file->counts.lines > copyBudget();
        std::vector<Token> tokens;
        if (!over)
            tokens = applyReplacing(file->tokens, reps, size_t(qMax<qint64>(0, copyBudget() * kTokensPerLine - copyTokens)),
                                    &over);
        if (over) {
            exhausted = true;
            problem(RuleRecursiveCopybook, line,
                    QStringLiteral("Copybook %1 not expanded: the copybooks would add more than %2 lines (%3 tokens) "
                                   "to this source; no further COPY is expanded")
                        .arg(name)
                        .arg(copyBudget())
                        .arg(copyBudget() * kTokensPerLine));
            return;
        }
        if (!listed.contains(name)) {
            listed.insert(name);
            out.copybooks << name;
        }
        out.copybookLines += file->counts.lines;
        copyTokens += qint64(tokens.size());
        for (Token &t : tokens) {
            t.line = line;
            t.fromCopy = true;
        }
        stack << path;
        expand(tokens, depth + 1);
        stack.removeLast();
    }

    void tick()
    {
        if (++sinceCheck >= 4096 && checkpoint) {
            sinceCheck = 0;
            checkpoint();
        }
    }

    void expand(const std::vector<Token> &t, int depth)
    {
        for (size_t i = 0; i < t.size();) {
            tick();
            size_t next = i;
            if (directive(t, i, next, depth)) {
                i = next;
                continue;
            }
            sink->push_back(t[i]);
            ++i;
        }
    }

    // The source's own tokens expanded where they lie: the copybooks'
    // tokens are made aside and merged in, so that the source's tokens are
    // never held twice.
    void expandSource(std::vector<Token> &t)
    {
        struct Piece
        {
            size_t from, to;             // the COPY statement
            std::vector<Token> tokens;   // what it brings in
        };
        std::vector<Piece> pieces;
        std::vector<Token> *const into = sink;
        for (size_t i = 0; i < t.size();) {
            tick();
            std::vector<Token> got;
            sink = &got;
            size_t next = i;
            const bool found = directive(t, i, next, 0);
            sink = into;
            if (found) {
                pieces.push_back({i, next, std::move(got)});
                i = next;
                continue;
            }
            ++i;
        }
        // Moving the tokens back to front is safe while no copybook so far
        // has brought in fewer tokens than its statement took.
        qint64 growth = 0;
        bool inPlace = true;
        for (const Piece &p : pieces) {
            growth += qint64(p.tokens.size()) - qint64(p.to - p.from);
            inPlace = inPlace && growth >= 0;
        }
        if (inPlace) {
            size_t src = t.size();
            t.resize(t.size() + size_t(growth));
            size_t dst = t.size();
            for (size_t k = pieces.size(); k-- > 0;) {
                Piece &p = pieces[k];
                while (src > p.to) {
                    --src;
                    --dst;
                    if (dst != src)
                        t[dst] = std::move(t[src]);
                }
                for (size_t m = p.tokens.size(); m-- > 0;)
                    t[--dst] = std::move(p.tokens[m]);
                src = p.from;
            }
            *into = std::move(t);
            return;
        }
        into->reserve(size_t(qMax<qint64>(0, qint64(t.size()) + growth)));
        size_t src = 0;
        for (Piece &p : pieces) {
            std::move(t.begin() + qsizetype(src), t.begin() + qsizetype(p.from), std::back_inserter(*into));
            std::move(p.tokens.begin(), p.tokens.end(), std::back_inserter(*into));
            src = p.to;
        }
        std::move(t.begin() + qsizetype(src), t.end(), std::back_inserter(*into));
        std::vector<Token>().swap(t);
    }

    // A COPY statement or EXEC SQL INCLUDE at i, expanded into the sink:
    // next is set past it. False when none starts at i.
    bool directive(const std::vector<Token> &t, size_t i, size_t &next, int depth)
    {
        const Token &tok = t[i];
        if (tok.is("COPY") && i + 1 < t.size()
            && (t[i + 1].kind == Tok::Word || t[i + 1].kind == Tok::Literal)) {
            size_t j = i + 1;
            const QString name = unquote(t[j++].text);
            QString lib;
            if (j + 1 < t.size() && (t[j].is("OF") || t[j].is("IN"))) {
                lib = unquote(t[j + 1].text);
                j += 2;
            }
            if (j < t.size() && t[j].is("SUPPRESS"))
                ++j;
            std::vector<Replacement> reps;
            if (j < t.size() && t[j].is("REPLACING")) {
                ++j;
                while (j < t.size() && t[j].kind != Tok::Period) {
                    Replacement r;
                    if (t[j].is("LEADING")) {
                        r.leading = true;
                        ++j;
                    } else if (t[j].is("TRAILING")) {
                        r.trailing = true;
                        ++j;
                    }
                    if (!operand(t, j, r.from))
                        break;
                    if (j < t.size() && t[j].is("BY"))
                        ++j;
                    else
                        break;
                    if (!operand(t, j, r.to))
                        break;
                    reps.push_back(std::move(r));
                }
            }
            // Up to and including the period that ends the COPY statement.
            while (j < t.size() && t[j].kind != Tok::Period && !t[j].is("COPY"))
                ++j;
            if (j < t.size() && t[j].kind == Tok::Period)
                ++j;
            include(name, lib, reps, tok.line, depth, false);
            next = j;
            return true;
        }
        // EXEC SQL INCLUDE member END-EXEC brings in a member like COPY.
        if (tok.is("EXEC") && i + 3 < t.size() && t[i + 1].is("SQL")
            && t[i + 2].is("INCLUDE") && (t[i + 3].kind == Tok::Word || t[i + 3].kind == Tok::Literal)) {
            const QString name = unquote(t[i + 3].text);
            size_t j = i + 4;
            while (j < t.size() && !t[j].is("END-EXEC"))
                ++j;
            if (j < t.size())
                ++j;
            if (j < t.size() && t[j].kind == Tok::Period)
                ++j;
            // SQLCA and SQLDA come from the precompiler, not from the job.
            const bool optional = name == QLatin1String("SQLCA") || name == QLatin1String("SQLDA");
            include(name, QString(), {}, tok.line, depth, optional);
            next = j;
            return true;
        }
        return false;
    }
};

} // namespace

// REPLACE ==a== BY ==b== ... . applies to the text after it (copybooks
// expanded) up to the next REPLACE; REPLACE OFF . ends it.
void applyReplaceStatements(SourceText &out, Expander &expander)
{
    std::vector<Token> &t = out.tokens;
    bool any = false;
    for (size_t i = 0; i + 1 < t.size() && !any; ++i)
        any = t[i].is("REPLACE") && (t[i + 1].kind == Tok::PseudoText || t[i + 1].is("OFF"));
    if (!any)
        return;
    std::vector<Token> result, segment;
    std::vector<Replacement> active;
    const qint64 budget = qMin(kCopyLinesMax * kTokensPerLine,
                               qMax(kCopyLinesFloor * kTokensPerLine, kReplaceGrowth * qint64(t.size())));
    bool stopped = false;   // the budget was reached: the rest stays as written
    int firstLine = 0;      // of the text the current REPLACE applies to
    const auto flush = [&] {
        bool cut = false;
        std::vector<Token> replaced;
        if (!stopped && !active.empty())
            replaced = expander.applyReplacing(segment, active, size_t(qMax<qint64>(0, budget - qint64(result.size()))), &cut);
        if (cut) {
            stopped = true;
            expander.problem(RuleNotCobol, firstLine,
                             QStringLiteral("REPLACE would make the text longer than %1 tokens; it is left as written from here on")
                                 .arg(budget));
        }
        if (stopped || active.empty())
            replaced = std::move(segment);
        result.insert(result.end(), std::make_move_iterator(replaced.begin()), std::make_move_iterator(replaced.end()));
        segment.clear();
    };
    for (size_t i = 0; i < t.size();) {
        if (t[i].is("REPLACE") && i + 1 < t.size() && (t[i + 1].kind == Tok::PseudoText || t[i + 1].is("OFF"))) {
            flush();
            active.clear();
            firstLine = t[i].line;
            size_t j = i + 1;
            if (t[j].is("OFF")) {
                ++j;
            } else {
                while (j < t.size() && t[j].kind == Tok::PseudoText) {
                    Replacement r;
                    if (!expander.operand(t, j, r.from) || j >= t.size() || !t[j].is("BY"))
                        break;
                    ++j;
                    if (!expander.operand(t, j, r.to))
                        break;
                    active.push_back(std::move(r));
                }
            }
            while (j < t.size() && t[j].kind != Tok::Period)
                ++j;
            i = j < t.size() ? j + 1 : j;
            continue;
        }
        segment.push_back(std::move(t[i++]));
    }
    flush();
    t = std::move(result);
}

SourceText readSource(const QString &text, CopyLibrary &library, const Checkpoint &checkpoint)
{
    return readSource(SourceLines(text), library, checkpoint);
}

SourceText readSource(const SourceLines &lines, CopyLibrary &library, const Checkpoint &checkpoint)
{
    SourceText out;
    FileTokens file = tokenize(lines);
    out.counts = file.counts;
    out.freeFormat = file.freeFormat;
    out.garbage = file.garbage;
    Expander expander{library, out, checkpoint, {}, 0, file.counts.lines, 0, {}, {}, false};
    // Text that is not COBOL may leave a literal open on every line: name a few.
    constexpr size_t kOpenLiteralsNamed = 20;
    for (size_t k = 0; k < file.openLiterals.size() && k < kOpenLiteralsNamed; ++k)
        expander.problem(RuleNotCobol, file.openLiterals[k],
                         QStringLiteral("Literal without its closing quote; it ends with its line"));
    if (file.openLiterals.size() > kOpenLiteralsNamed)
        expander.problem(RuleNotCobol, file.openLiterals[kOpenLiteralsNamed],
                         QStringLiteral("%1 more literals without their closing quote")
                             .arg(file.openLiterals.size() - kOpenLiteralsNamed));
    expander.sink = &out.tokens;
    expander.expandSource(file.tokens);
    applyReplaceStatements(out, expander);
    return out;
}

} // namespace Cobol
