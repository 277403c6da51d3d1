// Counting reports, change requests and time-sheet rows, and the scan's
// metrics file and log lines.
#include "DocScan.h"

#include "CodePage1250.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace DocScan {

namespace {

// Name that stands in for a missing component in addReport and for a missing project and task in
// addTimeRow; it goes through safeName like any name read from a file.
const QString kUnassigned = QStringLiteral("Unassigned");
// Opens every metrics file that resultLines builds, in time mode and in the defect and change
// modes alike.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\" ?>");
// Cap on the distinct reason texts a ReasonList keeps; past it, each new text is counted under one
// "other reasons" entry.
constexpr int kMaxReasons = 200;
// Line numbers kept per reason; later occurrences only raise the count, and lines() then ends the
// list with ", ...".
constexpr int kLinesPerReason = 5;
// Factors addTimeRow uses to turn days and person-months into hours, so 2.5 days gives 20 hours
// and 0.5 person-months gives 80.
constexpr double kHoursPerDay = 8;
constexpr double kHoursPerMonth = 160;

// Impact of a change request named by a word.
double impactOf(Tag tag)
{
    // Only called when the word list matched the Impact group; any other tag gives 0, which the
    // change counts then add as no impact.
    switch (tag) {
    case TagImpactHigh: return 0.15;
    case TagImpactMedium: return 0.075;
    case TagImpactLow: return 0.025;
    default: return 0;
    }
}

// Collapses inner whitespace, then cuts any value over 40 characters to 37 plus "...", so a
// 50-character value shows as 40 characters between the quotes.
QString quoted(const QString &value)
{
    QString v = value.simplified();
    if (v.size() > 40)
        v = v.left(37) + QStringLiteral("...");
    return u'"' + v + u'"';
}

// Fixed four decimals, so 0.5 prints as "0.5000"; used for the quality figures and for the impact
// share of each change block.
QString number(double v)
{
    return QString::number(v, 'f', 4);
}

// Currency signs written into amounts.
QString currencyOfSign(const QString &text)
{
    // Signs are tried in list order and the first one found in the text wins, so "1 200 Kč" gives
    // CZK.
    static const QList<std::pair<QString, QString>> signs = {
        {QStringLiteral("€"), QStringLiteral("EUR")}, {QStringLiteral("$"), QStringLiteral("USD")},
        {QStringLiteral("£"), QStringLiteral("GBP")}, {QStringLiteral("Kč"), QStringLiteral("CZK")},
        {QStringLiteral("Ft"), QStringLiteral("HUF")}, {QStringLiteral("zł"), QStringLiteral("PLN")}};
    for (const auto &[sign, code] : signs)
        if (text.contains(sign))
            return code;
    // With no sign, the first three-letter capital word stands as the code, so "120 USD" gives
    // USD; no match gives an empty string and addTimeRow falls back to the project's currency or
    // EUR.
    static const QRegularExpression code(QStringLiteral("\\b([A-Z]{3})\\b"));
    if (const auto m = code.match(text); m.hasMatch())
        return m.captured(1);
    return QString();
}

// Only the first 64 KiB are searched, so a NUL byte further on does not mark the file as binary.
bool isBinary(const QByteArray &bytes)
{
    // addFile calls this only for input without a UTF-16 byte order mark, since UTF-16 text holds
    // NUL bytes throughout.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 65536);
    for (qsizetype i = 0; i < n; ++i)
        if (bytes.at(i) == '\0')
            return true;
    return false;
}

} // namespace

// Adds slot by slot and sums the impact; impact() uses it to total the four origin tallies.
void Counts::add(const Counts &other)
{
    for (size_t i = 0; i < n.size(); ++i)
        n[i] += other.n[i];
    impact += other.impact;
}

// A text already present just gains a count. A new text when 200 entries exist goes to "other
// reasons", which is created the first time and reused after, so the map holds at most 201
// entries.
void ReasonList::add(const QString &reason, int line)
{
    auto it = entries.find(reason);
    if (it == entries.end()) {
        // Only a new text reaches this point; existing texts keep being counted under their own
        // entry even after the cap is reached.
        if (entries.size() >= kMaxReasons)
            it = entries.find(QStringLiteral("other reasons"));
        if (it == entries.end())
            it = entries.insert(entries.size() >= kMaxReasons ? QStringLiteral("other reasons") : reason, Entry());
    }
    // Every call raises a count, so total() equals the number of add calls, those folded into
    // "other reasons" included.
    ++it->count;
    if (it->lines.size() < kLinesPerReason)
        it->lines << line;
}

// logLines shows this as the number of skipped records, so it also covers the unclosed-quote and
// version entries addTracker adds.
int ReasonList::total() const
{
    int n = 0;
    for (const Entry &e : entries)
        n += e.count;
    return n;
}

QStringList ReasonList::lines(const QString &indent) const
{
    QStringList out;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QStringList where;
        for (int l : it->lines)
            where << QString::number(l);
        // The three-argument arg fills %3, %4 and %5 in one pass, so a percent sign inside the
        // reason text is not taken for a placeholder.
        out << QStringLiteral("%1%2 x %3 (line %4%5)")
                   .arg(indent)
                   .arg(it->count)
                   .arg(it.key(), where.join(QStringLiteral(", ")),
                        it->count > it->lines.size() ? QStringLiteral(", ...") : QString());
    }
    return out;
}

// Turns a component, project or type name into one usable as a name and as an XML attribute value:
// "A/B: x" becomes "A_B_ x".
QString safeName(const QString &name)
{
    QString out = name.simplified();
    // Control characters and the listed separator, wildcard and markup characters all become
    // underscores; whitespace has already been folded by simplified.
    for (QChar &c : out)
        if (c < u' ' || QStringView(u"/\\:*?\"<>|&'").contains(c))
            c = u'_';
    // A name of only dots would otherwise name the current or parent directory.
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    // Names are cut to 80 characters after every other change.
    return out.left(80);
}

// ---- Scan -----------------------------------------------------------------------------------

Scan::Scan(Mode mode, const Vocabulary &vocabulary, const QString &version)
    : m_mode(mode), m_words(vocabulary), m_version(version.trimmed())
{
}

// The formats are found by a linear walk of m_reasons, each with its own cache of up to 10000
// values; once a format's cache is full, insert returns nullptr and the text is built again on
// each call.
QString Scan::reason(const char *format, const QString &value, bool quote)
{
    // A handful of formats, each with its values.
    auto known = std::find_if(m_reasons.begin(), m_reasons.end(), [&](const auto &f) { return f.first == format; });
    // A format seen for the first time gets its cache appended at the end, which is where known
    // then points.
    if (known == m_reasons.end()) {
        m_reasons.emplace_back(format, TextCache<QString>(10000));
        known = m_reasons.end() - 1;
    }
    // The cache hashes the raw QChar storage, so the key length is two bytes per character:
    // "Closed" is keyed by 12 bytes.
    const qsizetype bytes = value.size() * qsizetype(sizeof(QChar));
    if (const QString *text = known->second.find(value.constData(), bytes))
        return *text;
    // %1 takes the quoted value, or the bare value when quote is false, as for the tag names
    // addReport passes.
    const QString text = QString::fromUtf8(format).arg(quote ? quoted(value) : value);
    known->second.insert(value.constData(), bytes, text);
    return text;
}

// Answers are cached per raw value in m_versions, so each distinct version cell is split and
// compared once.
bool Scan::versionMatches(const QString &value) const
{
    const qsizetype bytes = value.size() * qsizetype(sizeof(QChar));
    if (const bool *known = m_versions.find(value.constData(), bytes))
        return *known;
    // A cell may list several versions; one that matches is enough.
    static const QRegularExpression split(QStringLiteral("[,;|]"));
    bool match = false;
    // "version 2.1" and "v2.1" are both cut down to "2.1" before comparing; a bare "v" or "v"
    // before a letter is left as it is.
    for (QString v : value.split(split, Qt::SkipEmptyParts)) {
        v = v.trimmed();
        if (v.startsWith(QLatin1String("version "), Qt::CaseInsensitive))
            v = v.mid(8).trimmed();
        else if (v.size() > 1 && (v.at(0) == u'v' || v.at(0) == u'V') && v.at(1).isDigit())
            v = v.mid(1);
        // The exact comparison ignores case; the prefix test needs a dot after the job's version,
        // so a job for "2.1" takes "2.1.3" but not "2.10".
        if (v.compare(m_version, Qt::CaseInsensitive) == 0 || v.startsWith(m_version + u'.'))
            match = true;
    }
    // A cell that matched nothing is cached as false as well, so repeats skip the split too.
    m_versions.insert(value.constData(), bytes, match);
    return match;
}

// Classifies a file by its first non-blank row and hands it to addTracker or addForms, or returns
// it with fileSkipped set and nothing counted.
FileResult Scan::addFile(const QString &name, const QByteArray &input, const std::function<void()> &checkpoint)
{
    FileResult result;
    result.name = name;
    // Input that is empty or only whitespace is skipped, with the two cases told apart in the log.
    if (input.trimmed().isEmpty()) {
        result.fileSkipped = input.isEmpty() ? QStringLiteral("empty file") : QStringLiteral("holds only blanks");
        return result;
    }
    QByteArray bytes = input;
    // UTF-16 input, either byte order, is decoded and re-encoded as UTF-8, so CsvReader, the NUL
    // test and addForms all work on 8-bit text.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (utf16)
        bytes = decodeText(bytes).toUtf8();
    else if (isBinary(bytes)) {
        result.fileSkipped = QStringLiteral("binary file (it holds NUL bytes), not a text or CSV file");
        return result;
    }

    // The header row decides: a tracker export, a time sheet, or else text forms.
    CsvReader reader(bytes);
    CsvRecord header;
    // Leading rows with no non-empty field are passed over; the first row that has one is taken as
    // the header.
    while (reader.next(header)) {
        bool any = false;
        for (const QByteArrayView f : header.fields)
            any = any || !f.isEmpty();
        if (any)
            break;
        // Clearing each blank row means a file of only blank rows leaves no header fields, so it
        // falls through to the text-form reader.
        header.fields.clear();
    }
    // Header names that are no known column all add Column::None, which none of the tests below
    // asks for.
    QSet<Column> columns;
    for (const QByteArrayView f : header.fields)
        columns.insert(columnOf(decodePiece(f.constData(), f.size())));
    const auto has = [&](std::initializer_list<Column> list) {
        for (Column c : list)
            if (columns.contains(c))
                return true;
        return false;
    };
    // A tracker export needs an issue key or title and at least one descriptive column. A header
    // may pass both this and the time-sheet test, for instance with Title, Status, Reporter and
    // Hours.
    const bool tracker = has({Column::Key, Column::Title})
                         && has({Column::Severity, Column::Priority, Column::Type, Column::Labels, Column::Status,
                                 Column::Reporter, Column::ChangeType, Column::Component});
    const bool timeSheet = has({Column::Hours, Column::Days, Column::Months, Column::Effort, Column::Cost})
                           && has({Column::Person, Column::Project, Column::Task, Column::Reporter});
    // In time mode a header that passes both tests is read as a time sheet; text forms are never
    // read in this mode.
    if (m_mode == Mode::Time) {
        if (timeSheet) {
            result.kind = InputKind::TimeSheet;
            addTracker(bytes, result, checkpoint);
        } else if (tracker) {
            result.kind = InputKind::Tracker;
            result.fileSkipped = QStringLiteral("a tracker export, not a time sheet (no hours, days, person-months or cost column)");
        } else {
            result.fileSkipped = QStringLiteral("not a time sheet: the first line names no person or project column "
                                                "together with hours, days, person-months or cost");
        }
        return result;
    }
    // Outside time mode a header that passes both tests is read as a tracker export.
    if (tracker) {
        result.kind = InputKind::Tracker;
        addTracker(bytes, result, checkpoint);
    } else if (timeSheet) {
        result.kind = InputKind::TimeSheet;
        result.fileSkipped = QStringLiteral("a time sheet, not %1")
                                 .arg(m_mode == Mode::Defect ? QStringLiteral("problem reports") : QStringLiteral("change requests"));
    } else {
        // A file that passes neither header test is read as text forms from the start, header row
        // included.
        addForms(decodeText(bytes), result);
    }
    return result;
}

// Reads the header again with a fresh reader, then decodes only the counted columns of each row
// and turns the row into a TimeRow or a Report.
void Scan::addTracker(const QByteArray &bytes, FileResult &result, const std::function<void()> &checkpoint)
{
    // This reader starts over from the top, so the header found here is the same first non-blank
    // row that addFile tested.
    CsvReader reader(bytes);
    CsvRecord record;
    // The Column of each header field, by position; rows are read through this mapping.
    std::vector<Column> byIndex;
    QStringList known, ignored;
    while (reader.next(record)) {
        bool any = false;
        for (const QByteArrayView f : record.fields)
            any = any || !f.isEmpty();
        if (!any)
            continue;
        for (const QByteArrayView f : record.fields) {
            const QString name = decodePiece(f.data(), f.size());
            const Column c = columnOf(name);
            byIndex.push_back(c);
            if (c == Column::None)
                ignored << name;
            else
                known << QStringLiteral("%1=%2").arg(name, columnName(c));
        }
        // Only the first non-blank row is the header; the data rows are read by the loop below.
        break;
    }
    const bool timeSheet = result.kind == InputKind::TimeSheet;
    // The separator the reader detected is named in the description; any other value is called a
    // comma.
    const char *separator = reader.separator() == ';' ? "semicolon" : reader.separator() == '\t' ? "tab" : "comma";
    result.description = QStringLiteral("%1, %2-separated; columns %3")
                             .arg(timeSheet ? QStringLiteral("time sheet") : QStringLiteral("tracker export"),
                                  QLatin1String(separator), known.join(QStringLiteral(", ")));
    if (!ignored.isEmpty())
        result.description += QStringLiteral("; not read: ") + ignored.join(QStringLiteral(", "));
    // Only the columns that are counted are decoded; the key, title and
    // dates of a report say nothing the counters need.
    std::vector<int> used, present;   // present: only whether they hold a value
    // In a tracker export, key, title and created and resolved dates are only checked for a value,
    // so a row holding only a title still counts as a record. A time sheet decodes them all, since
    // Created stands in for a missing date. Column::None fields go in neither list.
    for (size_t i = 0; i < byIndex.size(); ++i) {
        const Column c = byIndex[i];
        const bool reportOnly = c == Column::Key || c == Column::Title || c == Column::Created || c == Column::Resolved;
        if (c != Column::None && (timeSheet || !reportOnly))
            used.push_back(int(i));
        else if (c != Column::None)
            present.push_back(int(i));
    }
    // Whether any header field names a version; only the closing note about an unnamed version
    // depends on it.
    const bool versions = std::find(byIndex.begin(), byIndex.end(), Column::Version) != byIndex.end();
    // Flags by position the fields in used or present and hands them to the reader.
    std::vector<bool> wanted(byIndex.size(), false);
    for (const int i : used)
        wanted[size_t(i)] = true;
    for (const int i : present)
        wanted[size_t(i)] = true;
    reader.setWanted(std::move(wanted));

    // Values repeat (a few types, severities, statuses, a team of reporters):
    // each column keeps its decoded values by their bytes.
    struct Decoded
    {
        QString text;
        bool legacy = false;
    };
    // One cache per column position, up to 4096 distinct raw values each, keyed by the field's
    // undecoded bytes.
    std::vector<TextCache<Decoded>> cache(byIndex.size(), TextCache<Decoded>(4096));
    Decoded uncached;
    // The reference returned points into the column's cache or into uncached, and holds only until
    // the next call, which may grow the cache or overwrite uncached; the caller copies the text
    // out before decoding another field.
    const auto decoded = [&](int column, QByteArrayView raw) -> const Decoded & {
        TextCache<Decoded> &known = cache[size_t(column)];
        if (const Decoded *d = known.find(raw.data(), raw.size()))
            return *d;
        Decoded d;
        d.text = decodePiece(raw.data(), raw.size(), &d.legacy).simplified();
        // The decoded value is stored with the legacy flag, so a cache hit still raises the count
        // of non-UTF-8 fields.
        if (const Decoded *stored = known.insert(raw.data(), raw.size(), d))
            return *stored;
        // The column's cache is full: the value is kept here just for this field.
        uncached = d;
        return uncached;
    };

    // One slot per Column value from 0 to Column::Currency, indexed by int(Column).
    QString values[int(Column::Currency) + 1];
    // Reports of another version than the job's wait until it is known
    // whether the export names the job's version at all.
    std::vector<Report> otherVersions;
    // Set once any report's version matches the job's version; it decides at the end whether the
    // held reports are skipped or counted.
    bool versionNamed = false;
    // rows counts the data rows for the checkpoint; firstReport is the line of the first report
    // and anchors the closing note.
    int legacyFields = 0, rows = 0, firstReport = 0;
    while (reader.next(record)) {
        // The checkpoint runs at rows 1024, 2048 and so on, since the low ten bits are then zero.
        if (checkpoint && (++rows & 0x3FF) == 0)
            checkpoint();
        bool any = false;
        // Slots are cleared for every used column, so no value carries over from the row before.
        for (const int i : used)
            values[int(byIndex[size_t(i)])].clear();
        for (const int i : used) {
            // A short row ends early: used holds ascending positions, so every later one is out of
            // range too.
            if (size_t(i) >= record.fields.size())
                break;
            const QByteArrayView f = record.fields[size_t(i)];
            const Column c = byIndex[size_t(i)];
            QString &slot = values[int(c)];
            // A repeated column counts its first value, labels all of them.
            if (f.isEmpty() || (!slot.isEmpty() && c != Column::Labels))
                continue;
            // An empty field has already been passed over, so a later column of the same kind can
            // still fill the slot.
            const Decoded &d = decoded(i, f);
            // Counted per field read, not per distinct value: a legacy value in 300 rows adds 300.
            if (d.legacy)
                ++legacyFields;
            // A field of only whitespace is empty after simplified and leaves the row's any flag
            // as it was.
            if (d.text.isEmpty())
                continue;
            any = true;
            if (slot.isEmpty())
                slot = d.text;
            else
                slot += QStringLiteral(", ") + d.text;
        }
        // A key, title or date alone is enough for the row to count as a record.
        for (const int i : present)
            any = any || (size_t(i) < record.fields.size() && !record.fields[size_t(i)].trimmed().isEmpty());
        // A row with no value in any read column counts as a record and a skip only when some
        // field holds text; a row of blank fields is dropped without a trace.
        if (!any) {
            bool blank = true;
            for (const QByteArrayView f : record.fields)
                blank = blank && f.trimmed().isEmpty();
            if (!blank) {
                ++result.records;
                result.skipped.add(QStringLiteral("no value in a column the scanner reads"), record.line);
            }
            continue;
        }
        ++result.records;
        const auto v = [&](Column c) { return values[int(c)]; };
        // Time-sheet rows go to addTimeRow and never become reports, so version filtering does not
        // apply to them.
        if (timeSheet) {
            TimeRow row;
            row.line = record.line;
            // Missing person, work type and date fall back to the reporter, the type and the
            // created date columns.
            row.person = v(Column::Person).isEmpty() ? v(Column::Reporter) : v(Column::Person);
            row.project = v(Column::Project);
            row.task = v(Column::Task);
            row.type = v(Column::WorkType).isEmpty() ? v(Column::Type) : v(Column::WorkType);
            row.start = v(Column::Start);
            row.end = v(Column::End);
            row.date = v(Column::Date).isEmpty() ? v(Column::Created) : v(Column::Date);
            row.hours = v(Column::Hours);
            row.days = v(Column::Days);
            row.months = v(Column::Months);
            row.effort = v(Column::Effort);
            row.unit = v(Column::Unit);
            row.cost = v(Column::Cost);
            row.currency = v(Column::Currency);
            addTimeRow(row, result);
            continue;
        }
        // The values move into the report; the slots start empty again.
        const auto take = [&](Column c) { return std::move(values[int(c)]); };
        // take moves each value out, so the next row starts with these slots empty.
        Report r;
        r.line = record.line;
        r.type = take(Column::Type);
        r.severity = take(Column::Severity);
        r.priority = take(Column::Priority);
        r.component = take(Column::Component);
        r.reporter = take(Column::Reporter);
        r.role = take(Column::Role);
        r.status = take(Column::Status);
        r.resolution = take(Column::Resolution);
        r.version = take(Column::Version);
        r.labels = take(Column::Labels);
        r.changeType = take(Column::ChangeType);
        r.impact = take(Column::Impact);
        // Set from the first report read, whether or not it is counted, so the closing note has a
        // line to point at.
        if (firstReport == 0)
            firstReport = r.line;
        // A job for one version counts the reports of that version when the
        // export names it; an export that never names it is counted whole.
        if (!m_version.isEmpty() && !r.version.isEmpty()) {
            // A report whose version does not match is held back until the whole file has been
            // read; a report with no version, or a job with none, is counted at once.
            if (!versionMatches(r.version)) {
                otherVersions.push_back(std::move(r));
                continue;
            }
            versionNamed = true;
        }
        // Reports counted here go in file order; held reports are counted, if at all, after every
        // other row.
        addReport(r, result);
    }
    // Reports how many fields the decoder flagged as not UTF-8.
    if (legacyFields > 0)
        result.description += QStringLiteral("; %1 field(s) not UTF-8, read as windows-1250").arg(legacyFields);
    // An unclosed quote counts as one more record and a skip at the line where the quote opened.
    if (reader.unclosedQuoteLine() > 0) {
        ++result.records;
        result.skipped.add(QStringLiteral("a quote opened here is never closed: the rest of the file is one field"),
                           reader.unclosedQuoteLine());
    }
    // With at least one report of the job's version, every held report is skipped with its
    // version; with none, they are all counted.
    for (const Report &r : otherVersions) {
        if (versionNamed)
            result.skipped.add(QStringLiteral("version %1, not %2").arg(quoted(r.version), m_version), r.line);
        else
            addReport(r, result);
    }
    // The note is added only when the job names a version, the export has a version column and at
    // least one report was read.
    if (!versionNamed && !m_version.isEmpty() && versions && firstReport > 0)
        result.notes.add(QStringLiteral("no report names version %1: all versions counted").arg(m_version), firstReport);
}

// Reads "Label: value" forms from the decoded text; labelled is the number of labelled lines
// readForms found.
void Scan::addForms(const QString &text, FileResult &result)
{
    int labelled = 0;
    // The kind is set before the empty test, so a file with no forms is logged as text forms that
    // were skipped.
    const std::vector<Report> forms = readForms(text, &labelled);
    result.kind = InputKind::Forms;
    if (forms.empty()) {
        result.fileSkipped = QStringLiteral("neither a tracker export (its first line names no issue key or title "
                                            "column with a severity, type, status or reporter) nor text forms "
                                            "(no line such as \"Severity: Major\")");
        return;
    }
    result.description = QStringLiteral("text forms, %1 labelled line(s)").arg(labelled);
    // Each form counts as a record. A form holding both a severity and a change type passes both
    // tests below, and addReport decides by its word lists.
    for (const Report &r : forms) {
        ++result.records;
        // A change request among problem reports, or the other way round.
        if (m_mode == Mode::Defect && r.severity.isEmpty() && r.priority.isEmpty() && !r.changeType.isEmpty()) {
            result.skipped.add(QStringLiteral("a change request form (\"Change type:\"), not a problem report"), r.line);
            continue;
        }
        if (m_mode == Mode::Change && r.changeType.isEmpty() && r.type.isEmpty() && !r.severity.isEmpty()) {
            result.skipped.add(QStringLiteral("a problem report form (\"Severity:\"), not a change request"), r.line);
            continue;
        }
        // Forms are not filtered by version; only tracker exports are.
        addReport(r, result);
    }
}

// Decides whether a report is counted, in which count slot and origin, and whether it is complete
// and conforming. Each skip or note gives a reason at the report's line.
void Scan::addReport(const Report &r, FileResult &result)
{
    // The status is tested before the resolution, so a report both would skip is logged under its
    // status.
    if (const auto skip = m_words.match(Group::Skip, r.status); skip) {
        result.skipped.add(reason("status %1", r.status), r.line);
        return;
    }
    if (const auto skip = m_words.match(Group::Skip, r.resolution); skip) {
        result.skipped.add(reason("resolution %1", r.resolution), r.line);
        return;
    }

    // slot is the column of the origin and component tallies; impact stays 0 for problem reports.
    int slot = 0;
    double impact = 0;
    bool conforming = true, complete = true;
    // A report with no type is a problem report unless its labels, severity or priority first
    // match a change word.
    if (m_mode == Mode::Defect) {
        // The type says whether it is a problem report; without one the labels
        // or a change word in the severity ("enhancement") may tell otherwise.
        if (!r.type.isEmpty()) {
            // A type that is set but matches no Kind word skips the report just as a change type
            // does.
            const auto kind = m_words.match(Group::Kind, r.type);
            if (!kind || *kind != TagBug) {
                result.skipped.add(reason("type %1 is not a problem report", r.type), r.line);
                return;
            }
        } else {
            // The first of these values that matches a Kind word decides; if none matches, the
            // report counts as a problem report.
            for (const QString &other : {r.labels, r.severity, r.priority}) {
                const auto kind = m_words.match(Group::Kind, other);
                if (!kind)
                    continue;
                if (*kind != TagBug) {
                    result.skipped.add(reason("%1 names a change request", other), r.line);
                    return;
                }
                break;
            }
        }
        std::optional<Tag> severity;
        QString written;
        // The first value that matches a Severity word gives the severity, so a severity "S2"
        // missing from the list with a priority "High" that is listed counts by the priority and
        // stays conforming.
        for (const QString &value : {r.severity, r.priority, r.labels}) {
            if (value.isEmpty())
                continue;
            if (written.isEmpty())
                written = value;
            severity = m_words.match(Group::Severity, value);
            if (severity)
                break;
        }
        // Only a report where none of the three values matches is non-conforming; it is incomplete
        // only when all three are empty.
        if (!severity) {
            conforming = false;
            if (written.isEmpty()) {
                complete = false;
                result.notes.add(QStringLiteral("no severity: counted as Unknown"), r.line);
            } else {
                result.notes.add(reason("severity %1 not in the word list: counted as Unknown", written), r.line);
            }
            severity = TagUnknown;
        }
        // The slot is the tag's offset from TagFatal, so the Severity tags must follow the order
        // of the five slots resultLines writes: Fatal, Major, Media, Minor, Unkno.
        slot = int(*severity) - int(TagFatal);
    } else {
        // Change mode: the first of change type, type, labels and severity that matches a Kind
        // word gives the kind, and written keeps the first non-empty one of them for the log.
        std::optional<Tag> kind;
        QString written;
        for (const QString &value : {r.changeType, r.type, r.labels, r.severity}) {
            if (value.isEmpty())
                continue;
            if (written.isEmpty())
                written = value;
            kind = m_words.match(Group::Kind, value);
            if (kind)
                break;
        }
        // A change scan skips reports whose matching word is a problem-report word.
        if (kind && *kind == TagBug) {
            result.skipped.add(reason("%1 is a problem report, not a change request", written), r.line);
            return;
        }
        // Change requests without a known kind are skipped, not counted under a fallback slot as
        // unknown severities are.
        if (!kind) {
            result.skipped.add(written.isEmpty() ? QStringLiteral("no change type")
                                                 : reason("change type %1 not in the word list", written),
                               r.line);
            return;
        }
        // The kind's offset from TagExtend picks one of the five change slots: Extend, Adapt,
        // Perfect, Convert, Integr.
        slot = int(*kind) - int(TagExtend);
        // A missing impact makes the report incomplete but not non-conforming.
        if (!r.impact.isEmpty()) {
            const std::optional<double> n = parseNumber(r.impact);
            if (n) {
                // "8%" and "8" are percent, "0.08" a fraction.
                impact = r.impact.contains(u'%') || *n > 1 ? *n / 100 : *n;
                // Traced: "8%" and "8" give 0.08, "0.08" stays 0.08, "1" stays 1, "150%" gives 1.5
                // and "-5" stays -5; the last two fail this range test and count as 0.
                if (impact < 0 || impact > 1) {
                    result.notes.add(QStringLiteral("impact %1 is not between 0 and 1 (or 0% and 100%): counted as 0")
                                         .arg(quoted(r.impact)), r.line);
                    impact = 0;
                    conforming = false;
                } else {
                    // m_withImpact counts reports with a usable impact; quality() in change mode
                    // is its share of all counted reports.
                    ++m_withImpact;
                }
            } else if (const auto word = m_words.match(Group::Impact, r.impact); word) {
                // An impact word gives one of the fractions of impactOf.
                impact = impactOf(*word);
                ++m_withImpact;
            } else {
                result.notes.add(reason("impact %1 not in the word list: counted as 0", r.impact), r.line);
                conforming = false;
            }
        } else {
            // No impact given: the report still counts, with impact 0.
            complete = false;
        }
    }

    // The role is tried before the reporter; either one matching an Origin word gives the origin.
    std::optional<Tag> origin = m_words.match(Group::Origin, r.role);
    if (!origin)
        origin = m_words.match(Group::Origin, r.reporter);
    if (!origin) {
        conforming = false;
        // Without a match the word list's default origin applies, else TagUser, and the report is
        // non-conforming.
        origin = m_words.defaultOrigin().value_or(TagUser);
        if (r.reporter.isEmpty() && r.role.isEmpty()) {
            complete = false;
            // quote is false, so the tag name appears in the note without quotation marks.
            result.notes.add(reason("no reporter: counted as %1", tagName(*origin), false), r.line);
        } else {
            result.notes.add(reason("reporter not in the word list: counted as %1", tagName(*origin), false), r.line);
        }
    }
    // Component names are cached by the whole raw value, so each distinct component cell is cut
    // and cleaned only once.
    const qsizetype componentBytes = r.component.size() * qsizetype(sizeof(QChar));
    QString component;
    if (const QString *known = m_componentNames.find(r.component.constData(), componentBytes)) {
        component = *known;
    } else {
        // Only the first comma-separated part is used: "UI, Core" counts under "UI", and ", Core"
        // under kUnassigned.
        component = r.component.section(u',', 0, 0).trimmed();
        component = safeName(component.isEmpty() ? kUnassigned : component);
        m_componentNames.insert(r.component.constData(), componentBytes, component);
    }
    if (r.component.trimmed().isEmpty() || r.component.trimmed().startsWith(u','))
        complete = false;

    // The origin's offset from TagDevl gives index 0 to 3, which resultLines writes as Devl, Test,
    // Mngr and User.
    Counts &o = m_origins[size_t(int(*origin) - int(TagDevl))];
    Counts &c = m_components[component];
    // Each counted report adds one to its slot in both its origin tally and its component tally,
    // so both views hold the same total.
    ++o.n[size_t(slot)];
    ++c.n[size_t(slot)];
    o.impact += impact;
    c.impact += impact;
    // Completeness and conformity are shares of m_counted, which counts time rows as well as
    // reports.
    ++m_counted;
    ++result.counted;
    if (complete)
        ++m_complete;
    if (conforming)
        ++m_conforming;
}

// Turns a time-sheet row into hours and an optional cost, and adds them to the project-and-type
// entity the row names.
void Scan::addTimeRow(const TimeRow &row, FileResult &result)
{
    // Effort in hours: a day is 8 hours, a person-month 160.
    double hours = 0;
    bool effort = false;
    // The first non-empty of hours, days and person-months is taken and any later one is neither
    // read nor checked; a value that is not a number of at least 0 skips the whole row.
    const auto take = [&](const QString &text, double factor, const char *what) {
        if (text.isEmpty() || effort)
            return true;
        const std::optional<double> n = parseNumber(text);
        if (!n || *n < 0) {
            result.skipped.add(QStringLiteral("%1 %2 is not a number of at least 0").arg(QLatin1String(what), quoted(text)), row.line);
            return false;
        }
        hours = *n * factor;
        effort = true;
        return true;
    };
    // Traced: hours empty and days "2.5" gives 20 hours; a person-months value of "1" on the same
    // row is then ignored.
    if (!take(row.hours, 1, "hours") || !take(row.days, kHoursPerDay, "days")
        || !take(row.months, kHoursPerMonth, "person-months"))
        return;
    // A generic effort column is read only when none of the three unit columns gave a value, and
    // its unit column picks the factor.
    if (!row.effort.isEmpty() && !effort) {
        const QString unit = row.unit.simplified().toLower();
        double factor = 1;
        // "md" and "pd" are tested before the "m" prefix, so "MD" lowered to "md" counts as days;
        // an empty unit or one starting with "h" is hours with no note.
        if (unit.startsWith(u'd') || unit == QLatin1String("md") || unit == QLatin1String("pd"))
            factor = kHoursPerDay;
        else if (unit.startsWith(u'm') || unit == QLatin1String("pm") || unit.startsWith(QLatin1String("person-m"))
                 || unit.startsWith(QLatin1String("person m")))
            factor = kHoursPerMonth;
        else if (!unit.isEmpty() && !unit.startsWith(u'h'))
            result.notes.add(QStringLiteral("effort unit %1 unknown: read as hours").arg(quoted(row.unit)), row.line);
        if (!take(row.effort, factor, "effort"))
            return;
    }
    // A cost that does not parse skips the row even when its effort was valid.
    std::optional<double> cost;
    if (!row.cost.isEmpty()) {
        cost = parseNumber(row.cost);
        if (!cost || *cost < 0) {
            result.skipped.add(QStringLiteral("cost %1 is not a number of at least 0").arg(quoted(row.cost)), row.line);
            return;
        }
    }
    // A row needs effort or cost; a cost-only row still adds to hours, by 0.
    if (!effort && !cost) {
        result.skipped.add(QStringLiteral("no hours, days, person-months or cost"), row.line);
        return;
    }
    // The entity is named by the project, else the task, else kUnassigned; its type is the work
    // type, else the task when a project is named, else "Work". Project "Alpha" with task "Design"
    // gives Alpha/Design; task "Design" alone gives Design/Work.
    const QString name = safeName(!row.project.isEmpty() ? row.project : !row.task.isEmpty() ? row.task : kUnassigned);
    // The type of work, else the task within a named project.
    const QString type = safeName(!row.type.isEmpty()                          ? row.type
                                  : !row.project.isEmpty() && !row.task.isEmpty() ? row.task
                                                                                   : QStringLiteral("Work"));
    // The key is lower-cased, so "Alpha" and "ALPHA" share one entity, which keeps the spelling of
    // the first row.
    ProjectEntity &e = m_projects[name.toLower() + u'\n' + type.toLower()];
    if (e.name.isEmpty()) {
        e.name = name;
        e.type = type;
    }
    // A date that cannot be read adds a note and leaves that end of the range unchanged.
    const auto date = [&](const QString &text) -> std::optional<QDate> {
        if (text.isEmpty())
            return std::nullopt;
        const std::optional<QDate> d = parseDate(text);
        if (!d)
            result.notes.add(QStringLiteral("date %1 not read").arg(quoted(text)), row.line);
        return d;
    };
    // The start comes from the start column, else the date column; with no readable end the row is
    // treated as a single day.
    const std::optional<QDate> start = date(!row.start.isEmpty() ? row.start : row.date);
    std::optional<QDate> end = date(row.end);
    if (!end)
        end = start;
    // Each entity keeps the earliest start and latest end of all its rows.
    if (start && (!e.start.isValid() || *start < e.start))
        e.start = *start;
    if (end && (!e.end.isValid() || *end > e.end))
        e.end = *end;
    // Persons are compared simplified and lower-cased, so "Ann  Lee" and "ann lee" count once in
    // the head count.
    if (!row.person.isEmpty()) {
        const QString person = row.person.simplified().toLower();
        if (!e.persons.contains(person))
            e.persons << person;
    } else {
        result.notes.add(QStringLiteral("no person: not in the head count"), row.line);
    }
    // Hours are added even for a row whose cost is later noted as not added.
    e.hours += hours;
    if (cost) {
        // The currency is the currency column, else a sign or code in the cost text, else the
        // entity's currency, else EUR. The entity's first currency is fixed, so after "100 €" a
        // row of "50 USD" is only noted.
        QString currency = row.currency.trimmed().toUpper();
        if (currency.isEmpty())
            currency = currencyOfSign(row.cost);
        if (currency.isEmpty())
            currency = e.currency.isEmpty() ? QStringLiteral("EUR") : e.currency;
        if (e.currency.isEmpty())
            e.currency = currency;
        if (currency == e.currency)
            e.costs += *cost;
        else
            result.notes.add(QStringLiteral("cost in %1 not added to the %2 costs of %3").arg(currency, e.currency, name), row.line);
    }
    // Each row that reaches this point counts as one record counted, for the log and the shares
    // alike.
    ++m_counted;
    ++result.counted;
}

// With nothing counted, both shares are 0 rather than a division by zero.
double Scan::completeness() const
{
    return m_counted == 0 ? 0 : double(m_complete) / m_counted;
}

double Scan::conformity() const
{
    return m_counted == 0 ? 0 : double(m_conforming) / m_counted;
}

// Change mode gives the share of counted requests that carry an impact; defect mode compares
// weighted counts by origin.
double Scan::quality() const
{
    if (m_mode == Mode::Change)
        return m_counted == 0 ? 0 : double(m_withImpact) / m_counted;
    // The share of the weighted defects found before the users found them.
    int inHouse = 0, all = 0;
    // Index 3 is User; Devl, Test and Mngr make up in-house, so weighted counts of 30 in-house and
    // 10 from users give 0.75.
    for (int o = 0; o < 4; ++o) {
        all += m_origins[size_t(o)].weighted();
        if (o != 3)
            inHouse += m_origins[size_t(o)].weighted();
    }
    // A scan with no weighted defects scores 1.
    return all == 0 ? 1 : double(inHouse) / all;
}

// Change mode: the mean impact over all counted requests, so impacts 0.15, 0.075 and 0 give 0.075.
// Defect mode: the weighted count divided by eight times the total count.
double Scan::impact() const
{
    if (m_counted == 0)
        return 0;
    Counts all;
    for (const Counts &c : m_origins)
        all.add(c);
    if (m_mode == Mode::Change)
        return all.impact / m_counted;
    return all.total() == 0 ? 0 : double(all.weighted()) / (8.0 * all.total());
}

// Builds the lines of the metrics file: in time mode a total entity and one entity per project,
// otherwise quantity blocks per origin and per component followed by the four quality figures.
QStringList Scan::resultLines(const QString &product, const QString &system, const QString &date) const
{
    static const char *const origins[] = {"Devl", "Test", "Mngr", "User"};
    QStringList x;
    const auto attr = [](const QString &v) { return safeName(v); };
    if (m_mode == Mode::Time) {
        x << kDeclaration << QStringLiteral("<!--DOCTYPE PMETRICS SYSTEM \"pmetrics.xsd\"-->") << QStringLiteral("<PMETRICS>");
        // The archive turns " Organisation =" into " System =", "Time" into
        // "ElapsedTime" and "Costs" into "Accumulated_Costs", line by line.
        x << QStringLiteral(" <METRIC_FILE Product=\"%1\" Organisation = \"%2\" Version=\"%3\" Date=\"%4\" Source=\"TIMESCAN\"/>")
                 .arg(attr(product), attr(system), attr(m_version), date);
        // The total entity spans all projects: earliest start, latest end, hours summed, and
        // persons counted once across projects.
        ProjectEntity total;
        total.name = system;
        total.type = QStringLiteral("Total");
        QStringList persons;
        // The total takes the first non-empty currency among the projects; costs of projects in
        // any other currency are left out of it.
        for (const ProjectEntity &e : m_projects) {
            if (e.start.isValid() && (!total.start.isValid() || e.start < total.start))
                total.start = e.start;
            if (e.end.isValid() && (!total.end.isValid() || e.end > total.end))
                total.end = e.end;
            for (const QString &p : e.persons)
                if (!persons.contains(p))
                    persons << p;
            total.hours += e.hours;
            if (total.currency.isEmpty())
                total.currency = e.currency;
            if (e.currency == total.currency)
                total.costs += e.costs;
        }
        total.persons = persons;
        // The scan date, read as dd.MM.yyyy, stands in for the start of an entity that has no
        // dates.
        const QDate today = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
        // Time is in calendar days with both ends included, so 1 March to 10 March gives 10;
        // effort and costs are rounded to whole numbers.
        const auto entity = [&](const ProjectEntity &e, const char *kind) {
            const QDate start = e.start.isValid() ? e.start : today;
            const QDate end = e.end.isValid() ? e.end : start;
            x << QStringLiteral(" <METRIC_ENTITY Entity=\"%1\" EName=\"%2\" EType=\"%3\">").arg(QLatin1String(kind), attr(e.name), attr(e.type))
              << QStringLiteral("  <Project_Metrics>")
              << QStringLiteral("   <StartDate>%1</StartDate>").arg(start.toString(QStringLiteral("dd/MM/yyyy")))
              << QStringLiteral("   <EndDate>%1</EndDate>").arg(end.toString(QStringLiteral("dd/MM/yyyy")))
              << QStringLiteral("   <HeadCount>%1</HeadCount>").arg(e.persons.size())
              << QStringLiteral("   <Effort Unit=\"Hours\">%1</Effort>").arg(qRound64(e.hours))
              << QStringLiteral("   <Time Unit=\"Days\">%1</Time>").arg(start.daysTo(end) + 1)
              << QStringLiteral("   <Costs Unit=\"%1\">%2</Costs>").arg(attr(e.currency.isEmpty() ? QStringLiteral("EUR") : e.currency))
                     .arg(qRound64(e.costs))
              << QStringLiteral("  </Project_Metrics>") << QStringLiteral(" </METRIC_ENTITY>");
        };
        // The total comes first, then each project in the order m_projects holds them.
        entity(total, "Organisation");
        for (const ProjectEntity &e : m_projects)
            entity(e, "Project");
        x << QStringLiteral("</PMETRICS>");
        return x;
    }

    // Defect and change files share one layout and differ in root, element, schema, source and the
    // names of the seven values.
    const bool defects = m_mode == Mode::Defect;
    const QString root = defects ? QStringLiteral("QMETRICS") : QStringLiteral("EMETRICS");
    const QString element = defects ? QStringLiteral("Defects") : QStringLiteral("Changes");
    static const char *const defectNames[] = {"Fatal", "Major", "Media", "Minor", "Unkno", "Total", "Weigh"};
    static const char *const changeNames[] = {"Extend", "Adapt", "Perfect", "Convert", "Integr", "Total", "Impact"};
    x << kDeclaration << QStringLiteral("<!--DOCTYPE %1 SYSTEM \"%2\"-->").arg(root, defects ? QStringLiteral("Qmetrics.xsd") : QStringLiteral("Emetrics.xsd"))
      << QStringLiteral("<%1>").arg(root)
      << QStringLiteral(" <METRIC_FILE Product=\"%1\" System=\"%2\" Version=\"%3\" Date=\"%4\" Source=\"%5\"/>")
             .arg(attr(product), attr(system), attr(m_version), date, defects ? QStringLiteral("DEFISCAN") : QStringLiteral("CHNGSCAN"))
      << QStringLiteral(" <METRIC_ENTITY Entity=\"System\" EName=\"%1\" EType=\"%2\">").arg(attr(system), defects ? QStringLiteral("PR") : QStringLiteral("CR"))
      << QStringLiteral("  <Quantity_Metrics>");
    // Each block writes five slot counts, the total, and then the weighted count for defects or,
    // for changes, the block's impact divided by all counted requests, not by the block's own
    // count.
    const auto block = [&](const QString &attribute, const QString &suffix, const Counts &c) {
        x << QStringLiteral("   <%1 %2>").arg(element, attribute);
        for (int i = 0; i < 7; ++i) {
            // Names join value, suffix and element, for example "Fatal_Devl_Defects", or
            // "Adapt_Comp_Changes" in a component block.
            const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(defects ? defectNames[i] : changeNames[i]), suffix, element);
            QString value;
            if (i < 5)
                value = QString::number(c.n[size_t(i)]);
            else if (i == 5)
                value = QString::number(c.total());
            else
                value = defects ? QString::number(c.weighted()) : number(m_counted == 0 ? 0 : c.impact / m_counted);
            x << QStringLiteral("    <%1>%2</%1>").arg(name, value);
        }
        x << QStringLiteral("   </%1>").arg(element);
    };
    // Origins come out in index order, Devl, Test, Mngr and User, matching the offsets from
    // TagDevl in addReport.
    for (int o = 0; o < 4; ++o)
        block(QStringLiteral("type=\"%1\"").arg(QLatin1String(origins[o])), QLatin1String(origins[o]), m_origins[size_t(o)]);
    // Component keys went through safeName when they were first stored, so they go into the
    // attribute as they are.
    for (auto it = m_components.begin(); it != m_components.end(); ++it)
        block(QStringLiteral("comp=\"%1\"").arg(it.key()), QStringLiteral("Comp"), it.value());
    // All four figures are written with four decimals.
    x << QStringLiteral("  </Quantity_Metrics>") << QStringLiteral("  <Quality_Metrics>") << QStringLiteral("   <Qualities>")
      << QStringLiteral("    <Completeness>%1</Completeness>").arg(number(completeness()))
      << QStringLiteral("    <Conformity>%1</Conformity>").arg(number(conformity()))
      << QStringLiteral("    <Quality>%1</Quality>").arg(number(quality()))
      << QStringLiteral("    <Impact>%1</Impact>").arg(number(impact()))
      << QStringLiteral("   </Qualities>") << QStringLiteral("  </Quality_Metrics>") << QStringLiteral(" </METRIC_ENTITY>")
      << QStringLiteral("</%1>").arg(root);
    return x;
}

// A skipped file gives a single line with its reason; any other file gives its description, its
// counts and then the skip and note lists.
QStringList logLines(const FileResult &r)
{
    QStringList out;
    QString head = QStringLiteral("File %1").arg(r.name);
    if (!r.staged.isEmpty())
        head += QStringLiteral(" (%1)").arg(r.staged);
    // Nothing of a skipped file was counted, so no counts are written for it.
    if (!r.fileSkipped.isEmpty()) {
        out << head + QStringLiteral(": skipped, ") + r.fileSkipped;
        return out;
    }
    out << head + QStringLiteral(": ") + r.description;
    // Records include skipped rows; the skipped figure is the sum of the reason counts, so it also
    // covers the unclosed-quote entry and skipped versions.
    out << QStringLiteral("  %1 record(s) read, %2 counted, %3 skipped").arg(r.records).arg(r.counted).arg(r.skipped.total());
    if (!r.skipped.entries.isEmpty()) {
        out << QStringLiteral("  Skipped:");
        out << r.skipped.lines(QStringLiteral("    "));
    }
    if (!r.notes.entries.isEmpty()) {
        out << QStringLiteral("  Counted with a remark:");
        out << r.notes.lines(QStringLiteral("    "));
    }
    return out;
}

} // namespace DocScan
