#pragma once
// The document scanner of the statistics kind: reads problem reports,
// change requests or time sheets (tracker CSV exports, labelled text forms,
// time-sheet CSV files), counts them by the words of a vocabulary and writes
// the scan's metrics file and its text log.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include "DocScanCache.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace DocScan {

enum class Mode { Defect, Change, Time };
// "DEFI", "CHNG", "TIME" (case-insensitive); nothing for any other text.
std::optional<Mode> modeFromCode(const QString &code);
QString modeCode(Mode mode);

// The tags of the vocabulary, four characters each, as the word list file
// and the shell's control words carry them.
enum Tag {
    TagFatal, TagMajor, TagMedia, TagMinor, TagUnknown,     // severity
    TagDevl, TagTest, TagMngr, TagUser,                       // who found or asked
    TagBug,                                                   // a problem report's type
    TagExtend, TagAdapt, TagPerfect, TagConvert, TagIntegr,   // change kinds
    TagImpactHigh, TagImpactMedium, TagImpactLow,             // impact words
    TagSkip,                                                  // status or resolution that is not counted
    TagCount
};
// "FATL", "MAJR", "MEDI", "MINR", "UNKN", "DEVL", "TEST", "MNGR", "USER",
// "BUGS", "EXTD", "ADPT", "PERF", "CONV", "INTG", "IMPH", "IMPM", "IMPL", "SKIP".
QString tagName(Tag tag);
std::optional<Tag> tagFromName(const QString &name);

// Which tags answer one question.
enum class Group { Severity, Origin, Kind, Impact, Skip };

// Words to tags. A value matches a word when it is that word, or holds it
// as a whole word (so "P1 - Critical" matches "critical"); the longest word
// wins. Case and blanks around do not matter. The word "*" of an origin tag
// is the origin of reporters no word names.
class Vocabulary
{
public:
    // The words shipped with the scanner for the usual trackers.
    static Vocabulary defaults();
    static QStringList defaultLines();   // the same, as word list lines

    // Lines of a word list file ("0001 08 FATL blocker") or plain "TAG word"
    // lines; other lines are left out. Returns the entries taken.
    int addLines(const QStringList &lines);
    void add(Tag tag, const QString &word);
    int size() const { return m_size; }

    std::optional<Tag> match(Group group, const QString &value) const;
    std::optional<Tag> defaultOrigin() const { return m_defaultOrigin; }

private:
    struct Word
    {
        QString text;   // folded
        Tag tag;
    };
    std::array<std::vector<Word>, 5> m_words;   // per group, longest first
    std::array<QHash<QString, Tag>, 5> m_exact;
    // Values as written, and what they matched.
    mutable std::array<TextCache<std::optional<Tag>>, 5> m_cache;
    std::optional<Tag> m_defaultOrigin;
    int m_size = 0;
};

Group groupOf(Tag tag);

// Text of input bytes: UTF-8 or UTF-16 by byte order mark, UTF-8 when the
// bytes are valid UTF-8, windows-1250 otherwise.
QString decodeText(const QByteArray &bytes);
// One field or line: UTF-8 when valid, else windows-1250 (files that mix
// both, as appended exports do); legacy is set for the latter when it
// holds a non-ASCII byte.
QString decodePiece(const char *data, qsizetype size, bool *legacy = nullptr);

// CSV records read from bytes: the separator (",", ";" or tab) is the one
// the first line holds most of outside quotes; quoted fields may hold
// separators, doubled quotes and line breaks.
struct CsvRecord
{
    int line = 0;                          // first line of the record, from 1
    std::vector<QByteArrayView> fields;    // raw bytes, quotes removed
    std::vector<QByteArray> owned;         // fields that held doubled quotes, which views point into
};
class CsvReader
{
public:
    explicit CsvReader(const QByteArray &bytes);
    char separator() const { return m_separator; }
    // False at the end. A quote that is never closed ends the reading with
    // unclosedQuoteLine() set.
    bool next(CsvRecord &record);
    int unclosedQuoteLine() const { return m_unclosedLine; }
    // From here on, plain fields at the positions not wanted are passed
    // over untrimmed; fields past the end of the list are wanted.
    void setWanted(std::vector<bool> wanted) { m_wanted = std::move(wanted); }

private:
    const QByteArray &m_bytes;
    std::array<bool, 256> m_stop{};   // separator and line ends
    std::vector<bool> m_wanted;
    qsizetype m_pos = 0;
    int m_line = 1;
    char m_separator = ',';
    int m_unclosedLine = 0;
};

// What a column of a header row stands for.
enum class Column {
    None,
    Key, Type, Severity, Priority, Component, Reporter, Role, Status, Resolution,
    Created, Resolved, Version, Labels, Title, ChangeType, Impact,
    Person, Project, Task, WorkType, Start, End, Date, Hours, Days, Months, Effort, Unit, Cost, Currency,
};
Column columnOf(const QString &header);
QString columnName(Column column);

enum class InputKind { Tracker, TimeSheet, Forms, Unknown };

// One problem report or change request, from a tracker row or a form.
struct Report
{
    int line = 0;
    QString key, type, severity, priority, component, reporter, role, status, resolution;
    QString version, labels, title, changeType, impact;
};

// One time-sheet row.
struct TimeRow
{
    int line = 0;
    QString person, project, task, type, start, end, date;
    QString hours, days, months, effort, unit, cost, currency;
};

// Labelled text forms: "Severity: Major" lines; a form ends at a line of
// dashes, equals signs or asterisks, a form feed, or where a field it
// already has starts again.
std::vector<Report> readForms(const QString &text, int *labelledLines = nullptr);

// Numbers as sheets write them: "7.5", "7,5", "1 234,50", "1,234.50",
// "€ 1.200", "12%" (the percent sign is left to the caller's meaning).
std::optional<double> parseNumber(QString text);
// Dates as trackers and sheets write them; day first where it is unclear.
std::optional<QDate> parseDate(const QString &text);

// Counters of one origin or component, in the order Fatal, Major, Media,
// Minor, Unknown (defects) or Extend, Adapt, Perfect, Convert, Integr
// (changes).
struct Counts
{
    std::array<int, 5> n{};
    double impact = 0;   // changes: the sum of the impacts
    int total() const { return n[0] + n[1] + n[2] + n[3] + n[4]; }
    int weighted() const { return 8 * n[0] + 4 * n[1] + 2 * n[2] + n[3]; }
    void add(const Counts &other);
};

struct ProjectEntity
{
    QString name, type;
    QDate start, end;
    QStringList persons;   // folded, distinct
    double hours = 0;
    double costs = 0;
    QString currency;
};

// Why records were left out or counted with a default, by reason text,
// with the first line numbers where it happened.
struct ReasonList
{
    struct Entry
    {
        int count = 0;
        QList<int> lines;
    };
    QMap<QString, Entry> entries;
    void add(const QString &reason, int line);
    int total() const;
    QStringList lines(const QString &indent) const;
};

// The outcome of one input file, for the log.
struct FileResult
{
    QString name;            // as the job names it
    QString staged;
    InputKind kind = InputKind::Unknown;
    QString description;     // how it was read
    int records = 0, counted = 0;
    ReasonList skipped;      // left out
    ReasonList notes;        // counted, with a default or a remark
    QString fileSkipped;     // the whole file left out, and why
};

// The counting of one scan.
class Scan
{
public:
    Scan(Mode mode, const Vocabulary &vocabulary, const QString &version = QString());

    Mode mode() const { return m_mode; }
    // Reads one input (bytes as staged) and counts what it can;
    // checkpoint is called now and then and may throw to stop.
    FileResult addFile(const QString &name, const QByteArray &bytes, const std::function<void()> &checkpoint = {});
    // Counts one report (tracker row or form) in the defect or change mode.
    void addReport(const Report &report, FileResult &result);
    void addTimeRow(const TimeRow &row, FileResult &result);

    const std::array<Counts, 4> &origins() const { return m_origins; }
    const QMap<QString, Counts> &components() const { return m_components; }
    const QMap<QString, ProjectEntity> &projects() const { return m_projects; }
    int counted() const { return m_counted; }
    double completeness() const;
    double conformity() const;
    double quality() const;
    double impact() const;

    // The metrics file: two leading lines (declaration and document type
    // comment), then the document.
    QStringList resultLines(const QString &product, const QString &system, const QString &date) const;

private:
    bool versionMatches(const QString &value) const;
    void addTracker(const QByteArray &bytes, FileResult &result, const std::function<void()> &checkpoint);
    void addForms(const QString &text, FileResult &result);

    Mode m_mode;
    const Vocabulary &m_words;
    QString m_version;
    std::array<Counts, 4> m_origins;
    QMap<QString, Counts> m_components;
    QMap<QString, ProjectEntity> m_projects;
    int m_counted = 0, m_complete = 0, m_conforming = 0, m_withImpact = 0;
    // A reason's text for a value (quoted unless a tag name), made once per
    // distinct value.
    QString reason(const char *format, const QString &value, bool quote = true);
    std::vector<std::pair<const char *, TextCache<QString>>> m_reasons;   // per format, by value
    mutable TextCache<bool> m_versions{10000};           // version texts seen, and whether they are the job's
    TextCache<QString> m_componentNames{10000};          // component texts seen, and the name counted
};

// A name usable as a component or project in file names and attributes:
// characters that a file name or an XML attribute cannot hold become "_".
QString safeName(const QString &name);

// The log lines of one file.
QStringList logLines(const FileResult &result);

enum ExitCode {
    ExitOk = 0,
    ExitSomeSkipped = 1,       // some inputs could not be read at all, or a result not written
    ExitBadArguments = 2,
    ExitBadParameterFile = 3,
    ExitCancelled = 4,         // "Semaphore.xml" appeared
};

// The program: arguments without the program name; programName tells the
// mode ("DEFIScan", "CHNGScan", "TIMEScan"), else the parameter file's
// language; definitionFolders hold the language's word list
// ("Functab.<code>") used when the job brings none.
int runScanner(const QString &programName, const QStringList &arguments, const QStringList &definitionFolders = {});

} // namespace DocScan
