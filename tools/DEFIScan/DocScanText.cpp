// Reading the inputs: encodings, CSV records, header columns, labelled
// forms, numbers and dates as people write them.
#include "DocScan.h"

#include "CodePage1250.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DocScan {

namespace {

// Turns raw input bytes into text and values for the scanner. decodeText and decodePiece choose an
// encoding from byte order marks or from the content. CsvReader splits delimited data into records
// of byte views, and columnOf and columnName map export headers to Column values. readForms
// gathers "Label: value" lines into Report objects, while parseNumber and parseDate read numbers
// and dates written in many local styles. CsvReader picks its separator once in the constructor;
// after that each call to next advances m_pos by one record. The lookup tables are built once, on
// first use.
bool isAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

// Pure ASCII takes the Latin-1 path, and valid UTF-8 is decoded as UTF-8. Anything else falls back
// to code page 1250 and sets *legacy when a pointer is given. It is never set back to false, so
// the caller initialises it.
QString decodePiece(const char *data, qsizetype size, bool *legacy)
{
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    const QByteArrayView view(data, size);
    if (view.isValidUtf8())
        return QString::fromUtf8(view);
    if (legacy)
        *legacy = true;
    return CodePage1250::decode(view);
}

// The UTF-8 byte order mark is stripped. The UTF-16 marks pick little- or big-endian decoding of
// the rest. Without a mark, decodePiece guesses from the content.
QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    return decodePiece(bytes.constData(), bytes.size());
}

// ---- CSV ------------------------------------------------------------------------------------

CsvReader::CsvReader(const QByteArray &bytes) : m_bytes(bytes)
{
    // A leading UTF-8 byte order mark is skipped so it does not end up in the first field.
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    // The separator the header line holds most of, outside quotes.
    int comma = 0, semicolon = 0, tab = 0;
    // Quotes toggle the state, so separators and line ends inside quoted header text are not
    // counted.
    bool quoted = false;
    for (qsizetype i = m_pos; i < m_bytes.size(); ++i) {
        const char c = m_bytes.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ',')
            ++comma;
        else if (!quoted && c == ';')
            ++semicolon;
        else if (!quoted && c == '\t')
            ++tab;
    }
    // Semicolon wins when there are more semicolons than commas and at least as many as tabs. Tab
    // wins only when it beats both outright. Otherwise m_separator keeps its initial value. E.g.
    // "a;b;c" picks ';', while "a\tb,c" (one tab, one comma) changes nothing.
    if (semicolon > comma && semicolon >= tab)
        m_separator = ';';
    else if (tab > comma && tab > semicolon)
        m_separator = '\t';
    // These are the bytes that end an unquoted field: the chosen separator, LF and CR; plainEnd's
    // byte loop stops on them.
    m_stop[static_cast<unsigned char>(m_separator)] = m_stop['\n'] = m_stop['\r'] = true;
}

bool CsvReader::next(CsvRecord &record)
{
    record.fields.clear();
    record.owned.clear();
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    // Once an unclosed quote has been met, this and every later call return false.
    if (m_pos >= size || m_unclosedLine)
        return false;
    record.line = m_line;
    const char sep = m_separator;
    const std::array<bool, 256> &stop = m_stop;
    // Eight bytes at a time while none of them is a separator or line end.
    const quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const quint64 sepWord = ones * static_cast<unsigned char>(sep), lfWord = ones * '\n', crWord = ones * '\r';
    // Tells whether any of the eight bytes of w equals the byte repeated in pattern. XOR turns
    // matching bytes to zero, and (v - ones) & ~v & highs is nonzero exactly when v holds a zero
    // byte.
    const auto holds = [&](quint64 w, quint64 pattern) {
        const quint64 v = w ^ pattern;
        return ((v - ones) & ~v & highs) != 0;
    };
    // Returns the index of the next separator, LF or CR at or after k, or size if there is none.
    // Whole eight-byte words holding none of them are skipped, then the scan goes byte by byte, so
    // the result equals a plain byte scan.
    const auto plainEnd = [&](qsizetype k) {
        while (k + 8 <= size) {
            quint64 w;
            std::memcpy(&w, data + k, 8);
            if (holds(w, sepWord) || holds(w, lfWord) || holds(w, crWord))
                break;
            k += 8;
        }
        while (k < size && !stop[static_cast<unsigned char>(data[k])])
            ++k;
        return k;
    };
    // Drops blanks and tabs at both ends and returns a view into the data, copying nothing.
    const auto trimmed = [&](qsizetype from, qsizetype to) {
        while (from < to && (data[from] == ' ' || data[from] == '\t'))
            ++from;
        while (to > from && (data[to - 1] == ' ' || data[to - 1] == '\t'))
            --to;
        return QByteArrayView(data + from, to - from);
    };
    qsizetype i = m_pos;
    while (true) {
        qsizetype s = i;
        // Leading blanks are skipped to look for an opening quote, and tabs too unless tab is the
        // separator.
        while (s < size && (data[s] == ' ' || (data[s] == '\t' && sep != '\t')))
            ++s;
        if (s < size && data[s] == '"') {
            // A quoted field: the views point into the file unless quotes were doubled.
            qsizetype j = s + 1;
            bool doubled = false;
            qsizetype end = -1;
            // Each memchr hop finds the next quote. A doubled quote is a literal and the search
            // goes on past it; a single quote closes the field.
            while (end < 0) {
                const void *q = std::memchr(data + j, '"', size_t(size - j));
                const qsizetype at = q ? static_cast<const char *>(q) - data : size;
                // Newlines inside the quoted text are counted, so m_line stays right for records
                // after a multi-line field.
                for (const char *n = data + j; (n = static_cast<const char *>(std::memchr(n, '\n', size_t(data + at - n))));
                     ++n)
                    ++m_line;
                // With no closing quote before the end of the data, the record is dropped. The
                // line where it began is kept in m_unclosedLine and the reader stops.
                if (!q) {
                    m_unclosedLine = record.line;
                    m_pos = size;
                    return false;
                }
                if (at + 1 < size && data[at + 1] == '"') {
                    doubled = true;
                    j = at + 2;
                } else {
                    end = at;
                }
            }
            QByteArrayView content(data + s + 1, end - s - 1);
            const qsizetype k = plainEnd(end + 1);
            const QByteArrayView after = trimmed(end + 1, k);
            // Text between the closing quote and the separator is kept, trimmed: "ab" x gives abx.
            // Only then, or when quotes were doubled, is a copy stored in record.owned for the
            // view to point at.
            if (doubled || !after.isEmpty()) {
                QByteArray text = content.toByteArray();
                if (doubled)
                    text.replace("\"\"", "\"");
                text += after;
                record.owned.push_back(std::move(text));
                content = record.owned.back();
            }
            record.fields.push_back(content);
            i = k;
        } else {
            const qsizetype k = plainEnd(i);
            const size_t n = record.fields.size();
            // Columns flagged false in m_wanted keep their blanks; the rest are trimmed, so " a "
            // becomes "a".
            record.fields.push_back(n < m_wanted.size() && !m_wanted[n] ? QByteArrayView(data + i, k - i) : trimmed(i, k));
            i = k;
        }
        // End of data ends the record. A separator as the very last byte still produces a trailing
        // empty field on the next pass, so "a," gives two fields.
        if (i >= size) {
            m_pos = size;
            return true;
        }
        if (data[i] == sep) {
            ++i;
            continue;
        }
        // CRLF counts as one line end; a lone CR or LF also ends the record.
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        ++i;
        ++m_line;
        m_pos = i;
        return true;
    }
}

// ---- Columns --------------------------------------------------------------------------------

namespace {

// Lowercases and trims the header, unwraps "custom field (x)" to "x", turns underscores and
// hyphens into blanks and collapses runs of blanks. "Bug_Severity" and "bug-severity" both become
// "bug severity".
QString foldedHeader(QString header)
{
    header = header.trimmed().toLower();
    // "Custom field (Severity)" as one tracker exports its own fields.
    static const QRegularExpression custom(QStringLiteral("^custom ?field ?\\((.*)\\)$"));
    if (const auto m = custom.match(header); m.hasMatch())
        header = m.captured(1).trimmed();
    header.replace(u'_', u' ');
    header.replace(u'-', u' ');
    return header.simplified();
}

} // namespace

Column columnOf(const QString &header)
{
    // Built once on first call; lookups use the folded header, and unknown headers give
    // Column::None. QHash::insert replaces, so a word listed under two columns would map to the
    // later one.
    static const QHash<QString, Column> names = [] {
        QHash<QString, Column> h;
        const auto add = [&](Column c, std::initializer_list<const char *> words) {
            for (const char *w : words)
                h.insert(QString::fromLatin1(w), c);
        };
        add(Column::Key, {"issue key", "key", "bug id", "id", "number", "#", "issue id", "issue", "ticket", "ticket id",
                          "report no", "report number", "cr number", "change id", "request id", "iid"});
        add(Column::Type, {"issue type", "type", "tracker", "work item type", "kind", "bug type", "request type",
                           "item type"});
        add(Column::Severity, {"severity", "bug severity", "sev", "defect severity"});
        add(Column::Priority, {"priority", "prio", "priority id"});
        add(Column::Component, {"component/s", "component", "components", "module", "subsystem", "area path", "area",
                                "category", "functional area"});
        add(Column::Reporter, {"reporter", "author", "created by", "opened by", "reported by", "submitter", "creator",
                               "requester", "requested by", "raised by", "originator", "user", "reporter realname",
                               "reporter name", "opener"});
        add(Column::Role, {"reporter role", "role", "found by", "detected by", "origin", "raised by role"});
        add(Column::Status, {"status", "bug status", "state"});
        add(Column::Resolution, {"resolution"});
        add(Column::Created, {"created", "opendate", "created at", "creation ts", "created date", "date opened",
                              "opened", "submitted", "reported", "creation date", "open date", "date created"});
        add(Column::Resolved, {"resolved", "closed at", "resolution date", "closed", "cf last resolved",
                               "closed date", "date closed", "resolved date", "resolved at"});
        add(Column::Version, {"affects version/s", "version", "affected version", "affects version",
                              "found in version", "affected versions", "version/s", "milestone"});
        add(Column::Labels, {"labels", "label", "tags", "keywords"});
        add(Column::Title, {"summary", "title", "short desc", "subject"});
        add(Column::ChangeType, {"change type", "change kind", "type of change", "change category", "maintenance type"});
        add(Column::Impact, {"impact", "change impact"});
        add(Column::Person, {"person", "employee", "name", "resource", "worker", "staff", "member", "team member",
                             "consultant"});
        add(Column::Project, {"project", "project name", "project/task"});
        add(Column::Task, {"task", "task name", "work package", "activity"});
        add(Column::WorkType, {"work type", "activity type", "task type", "role type", "cost type"});
        add(Column::Start, {"start", "start date", "from", "begin", "date from", "started"});
        add(Column::End, {"end", "end date", "to", "until", "finish", "date to", "finished"});
        add(Column::Date, {"date", "day", "work date", "booking date"});
        add(Column::Hours, {"hours", "hrs", "time spent", "time spent (h)", "hours spent", "duration (h)", "effort (h)",
                            "worked hours", "logged hours"});
        add(Column::Days, {"days", "person days", "man days", "md", "pd", "effort (d)", "effort (days)"});
        add(Column::Months, {"person months", "person month", "pm", "man months", "effort (pm)", "months",
                             "effort (months)"});
        add(Column::Effort, {"effort", "amount of work", "workload"});
        add(Column::Unit, {"unit", "effort unit", "uom"});
        add(Column::Cost, {"cost", "costs", "amount", "cost amount", "price"});
        add(Column::Currency, {"currency", "cur", "ccy"});
        return h;
    }();
    return names.value(foldedHeader(header), Column::None);
}

QString columnName(Column column)
{
    // Indexed by the Column value, so the order must follow Column's enumerators, with "-" for
    // None. Type and WorkType both print as "type".
    static const char *const names[] = {
        "-", "key", "type", "severity", "priority", "component", "reporter", "role", "status", "resolution",
        "created", "resolved", "version", "labels", "title", "change type", "impact",
        "person", "project", "task", "type", "start", "end", "date", "hours", "days", "person-months", "effort",
        "unit", "cost", "currency"};
    return QString::fromLatin1(names[int(column)]);
}

// ---- Forms ----------------------------------------------------------------------------------

namespace {

// Form labels and the report field each fills.
enum class FormField { None, Key, Type, Severity, Priority, Component, Reporter, Role, Status, Version, Title, ChangeType, Impact };

// Labels match after collapsing blanks and lowercasing, so "Report   No" finds Key; unknown labels
// give None.
FormField formFieldOf(const QString &label)
{
    static const QHash<QString, FormField> names = [] {
        QHash<QString, FormField> h;
        const auto add = [&](FormField f, std::initializer_list<const char *> words) {
            for (const char *w : words)
                h.insert(QString::fromLatin1(w), f);
        };
        add(FormField::Key, {"id", "number", "no", "report no", "report number", "problem report", "change request",
                             "cr", "cr no", "cr number", "pr", "pr no", "pr number", "ticket", "reference", "ref"});
        add(FormField::Type, {"type", "report type", "issue type", "request type"});
        add(FormField::Severity, {"severity", "sev", "classification", "criticality"});
        add(FormField::Priority, {"priority", "prio", "urgency"});
        add(FormField::Component, {"component", "module", "subsystem", "system part", "area", "program"});
        add(FormField::Reporter, {"reported by", "reporter", "raised by", "requested by", "requester", "submitted by",
                                  "originator", "author", "found by", "detected by", "from"});
        add(FormField::Role, {"role", "reporter role", "department", "origin"});
        add(FormField::Status, {"status", "state", "resolution"});
        add(FormField::Version, {"version", "release", "affects version", "found in version", "product version"});
        add(FormField::Title, {"title", "summary", "subject", "short description"});
        add(FormField::ChangeType, {"change type", "type of change", "change kind", "change category", "maintenance type"});
        add(FormField::Impact, {"impact", "change impact", "impact assessment"});
        return h;
    }();
    return names.value(label.simplified().toLower(), FormField::None);
}

QString &fieldOf(Report &r, FormField f)
{
    switch (f) {
    case FormField::Key: return r.key;
    case FormField::Type: return r.type;
    case FormField::Severity: return r.severity;
    case FormField::Priority: return r.priority;
    case FormField::Component: return r.component;
    case FormField::Reporter: return r.reporter;
    case FormField::Role: return r.role;
    case FormField::Status: return r.status;
    case FormField::Version: return r.version;
    case FormField::Title: return r.title;
    case FormField::ChangeType: return r.changeType;
    case FormField::Impact: return r.impact;
    case FormField::None: break;
    }
    // Reached only for FormField::None. The scratch string is cleared on each call, so anything
    // written to it is discarded; readForms never passes None.
    static QString none;
    none.clear();
    return none;
}

// True for a line holding a form feed, or for one that, once trimmed, has at least three
// characters that are all the same one of - = * _ #, with blanks allowed between them. "---" and
// "= = =" qualify; "--" does not.
bool separatorLine(const QString &line)
{
    const QString t = line.trimmed();
    if (t.contains(u'\f'))
        return true;
    if (t.size() < 3)
        return false;
    const QChar c = t.at(0);
    if (c != u'-' && c != u'=' && c != u'*' && c != u'_' && c != u'#')
        return false;
    for (const QChar x : t)
        if (x != c && x != u' ')
            return false;
    return true;
}

} // namespace

// A form ends at a separator line, at a label already seen in it, or at the end of the text. Only
// forms with at least one recognised label are returned, in text order.
std::vector<Report> readForms(const QString &text, int *labelledLines)
{
    std::vector<Report> forms;
    Report current;
    QList<FormField> seen;
    int labelled = 0;
    const auto close = [&] {
        if (!seen.isEmpty())
            forms.push_back(current);
        current = Report();
        seen.clear();
    };
    // The label is 1 to 40 characters without a colon or tab and is matched lazily, so the first
    // colon splits: "Time: 10:15" gives label "Time" and value "10:15".
    static const QRegularExpression labelLine(QStringLiteral("^\\s*([^:\\t]{1,40}?)\\s*:\\s*(.*)$"));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        if (separatorLine(line)) {
            close();
            continue;
        }
        const auto m = labelLine.match(line);
        if (!m.hasMatch())
            continue;
        const FormField f = formFieldOf(m.captured(1));
        if (f == FormField::None)
            continue;
        // Counts every recognised label line, including those that start a new form.
        ++labelled;
        if (seen.contains(f))
            close();
        if (seen.isEmpty())
            current.line = n + 1;
        seen << f;
        fieldOf(current, f) = m.captured(2).trimmed();
    }
    close();
    if (labelledLines)
        *labelledLines = labelled;
    return forms;
}

// ---- Numbers and dates ----------------------------------------------------------------------

std::optional<double> parseNumber(QString text)
{
    text = text.trimmed();
    // Currency signs and codes around the number, blanks between groups.
    static const QRegularExpression around(QStringLiteral("^[^0-9+\\-.,]*|[^0-9.,%]*$"));
    text.remove(around);
    text.remove(u' ');
    text.remove(QChar(0x00A0));
    // Blanks, non-breaking spaces and apostrophes act as group marks: "1'000" and "1 000" both
    // become "1000".
    text.remove(u'\'');
    if (text.endsWith(u'%'))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype comma = text.lastIndexOf(u','), dot = text.lastIndexOf(u'.');
    // With both marks present, "1.234,50" drops the dots and reads 1234.5, and "1,234.50" drops
    // the commas and reads the same.
    if (comma >= 0 && dot >= 0) {
        // The later one is the decimal mark.
        if (comma > dot) {
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else if (comma >= 0) {
        // "1,500" and "1,234,567" group thousands; "7,5" is a decimal comma.
        const bool grouping = text.count(u',') > 1 || text.size() - comma - 1 == 3;
        // Grouping means more than one comma, or exactly three digits after the last one. So
        // "1,500" reads 1500 while "1,5000" reads 1.5.
        if (grouping)
            text.remove(u',');
        else
            text.replace(u',', u'.');
    } else if (dot >= 0 && text.count(u'.') > 1) {
        text.remove(u'.');
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QDate> parseDate(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // ISO first (with time and zone), then the date part of stamps.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    // Only the start is anchored, so a trailing time or zone is ignored. An impossible ISO date
    // such as 2026-02-30 returns nothing rather than trying the other patterns.
    if (const auto m = iso.match(text); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // "12/Mar/26 10:15 AM", "12-Mar-2026", "12 Mar 2026".
    static const QRegularExpression named(QStringLiteral("^(\\d{1,2})[/\\- .]+([A-Za-z]{3})[A-Za-z]*[/\\- .,]+(\\d{2,4})"));
    if (const auto m = named.match(text); m.hasMatch()) {
        static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
        // Only the first three letters of the month name count, in any case, so "March" and "MAR"
        // both give 3. An unknown name gives indexOf -1, month 0, and no date.
        const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
        int year = m.captured(3).toInt();
        // Two-digit years pivot at 70: 26 becomes 2026 and 85 becomes 1985.
        if (year < 100)
            year += year < 70 ? 2000 : 1900;
        const QDate d(year, month, m.captured(1).toInt());
        return month > 0 && d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // "dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yy"; month first only when the day
    // cannot be a month ("03/25/2026").
    static const QRegularExpression numeric(QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{2,4})"));
    if (const auto m = numeric.match(text); m.hasMatch()) {
        int day = m.captured(1).toInt(), month = m.captured(2).toInt(), year = m.captured(3).toInt();
        if (year < 100)
            year += year < 70 ? 2000 : 1900;
        // The day comes first by default, so "03/04/2026" is 3 April. Day and month swap only when
        // the middle number exceeds 12 and the first does not: "03/25/2026" gives 25 March, while
        // "13/25/2026" stays invalid.
        if (month > 12 && day <= 12)
            std::swap(day, month);
        const QDate d(year, month, day);
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // "2026.03.12" as some locales write it.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{4})[./](\\d{1,2})[./](\\d{1,2})"));
    // Reached only when the earlier patterns fail: "2026.03.12" and "2026/3/12" both give 12 March
    // 2026.
    if (const auto m = dotted.match(text); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    // Anything else, such as "12 March" with no year, gives no date.
    return std::nullopt;
}

} // namespace DocScan
