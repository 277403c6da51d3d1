#pragma once
// Deficiency reports (".def") as the analysers write them: per source a
// header, the violations (problem, deficiency, warning) each followed by the
// numbered listing lines it concerns, and a statistics block. Everything
// else in a report is free text and ignored. QtCore only: the viewer frame,
// the deficiency ranking and the tests share this reader.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

// One violation: its line range in the source and its indexes into the
// report's sorted source and rule names.
struct TDefiDescriptor
{
    int32_t FirstLine = -1;   // -1 until a numbered line is met
    int32_t LastLine = -1;
    uint8_t Level = 0;        // 1 problem, 2 deficiency, 3 warning
    int32_t SourceIndex = -1;
    int32_t RuleIndex = -1;
};

// A violation spelled out, for readers that want no indexes.
struct TDefiEntry
{
    QString File;       // the source's name as its header gives it
    int FirstLine = -1;
    int LastLine = -1;
    QString Rule;
    int Level = 0;      // 1 problem (major), 2 deficiency (medium), 3 warning (minor)
    QString Text;       // the free text line below the violation's header, trimmed
};

class TDefiReport
{
public:
    // The tree captions of the levels 1..3; empty for others.
    static QString LevelName(int level);

    // Reads the report's lines. Duplicate source headers are an error when
    // duplicatesAreErrors (languages "DLI" and "SQL"): a header repeated
    // after a statistics block was read since the last accepted one is
    // listed in DuplicateSources; statistics read after it stay with the
    // source before it.
    void Parse(const QStringList &lines, bool duplicatesAreErrors = false);
    // Reads a file (code page 1250); raises EFileError.
    void Load(const QString &path, bool duplicatesAreErrors = false);

    const QStringList &RuleNames() const { return m_ruleNames; }
    const QStringList &SourceNames() const { return m_sourceNames; }
    const QStringList &StatisticsTexts() const { return m_statistics; }
    const QList<TDefiDescriptor> &Descriptors() const { return m_descriptors; }
    const QStringList &DuplicateSources() const { return m_duplicates; }
    // The free text below each descriptor's header, parallel to Descriptors.
    const QStringList &Texts() const { return m_texts; }

    // The statistics text of a source: its own, else the first one; empty
    // when the report holds none.
    QString StatisticsTextOf(int sourceIndex) const;
    bool HasStatistics() const { return !m_statistics.isEmpty(); }

    QList<TDefiEntry> Entries() const;

private:
    int sourceIndex(const QString &name) const;
    int ruleIndex(const QString &name) const;

    QStringList m_ruleNames;         // sorted, case-insensitive, distinct
    QStringList m_sourceNames;       // sorted, case-insensitive, distinct
    QList<int> m_sourceStatistics;   // parallel to m_sourceNames, -1: none
    QStringList m_statistics;
    QList<TDefiDescriptor> m_descriptors;
    QStringList m_texts;
    QStringList m_duplicates;
};

// The violations of a report file; raises EFileError.
QList<TDefiEntry> ReadDeficiencyEntries(const QString &path);

// The parts of a report line this reader takes; empty when the line is not
// of that kind. Exposed for the tests and the ranking.
namespace DefiLines {
// 1..3 for a violation header, else 0.
int LevelOf(QStringView line);
QString RuleName(const QString &line);        // of a violation header
bool IsSourceHeader(const QString &line);
QString SourceName(const QString &line);      // of a source header
bool IsStatisticsStart(const QString &line);
// The line number of a listing line (characters 2 to 8), or false.
bool ListingNumber(const QString &line, int &number);
} // namespace DefiLines

// Where a report lies in the job's output directory "Defis" folder.
struct TDefiReportPlace
{
    QString ComponentName;
    QString ModuleName;
    QString SourceName;

    // From the report's path relative to the "Defis" folder ("\" or "/"):
    // component, module and source are its first three parts; the last
    // present one loses its extension when it is the component or module.
    static TDefiReportPlace FromRelativePath(const QString &relative);
    // "Component: " ... " Module: " ... " Source: " ..., each part only when not empty.
    QString Caption() const;
};

namespace DefiReports {
// The folder of the job's reports: outputDirectory + "/" + folderWord
// ("Defis", or "Specs" for the specification listings).
QString Folder(const QString &outputDirectory, const QString &folderWord = QStringLiteral("Defis"));
// The report's path relative to that folder, compared without case after
// "." and ".." are resolved; empty when it does not lie below it.
QString RelativePath(const QString &path, const QString &outputDirectory, const QString &folderWord = QStringLiteral("Defis"));
// Why a report cannot be opened in the job: "File X doesn't belong to the
// current project" or "File X doesn't exist"; empty when it can.
QString Refusal(const QString &path, const QString &outputDirectory, const QString &folderWord = QStringLiteral("Defis"));
} // namespace DefiReports

// The source files of the job a report's violations are looked up in.
struct TDefiJobFile
{
    QString Path;        // the list entry's full path
    QString Component;
    QString Module;
    QString FileName;    // source name with extension
};

struct TDefiSourceLookup
{
    QString CommonRoot;          // the job's "System" directory
    QString LanguageCode;        // appended as extension to names without one
    QList<TDefiJobFile> Files;   // in the list's order
    // Extension -> long extension ("Longextensions" of the job), tried
    // before the name without its component.
    QList<QPair<QString, QString>> LongExtensions;

    // The source file of a source named in the report: the file below the
    // common root by component, module and name (with the language's
    // extension when the name has none, then without the component), else
    // the job's list entry of that component and module. found tells whether
    // the result exists; when nothing exists it is the last path tried.
    QString Locate(const TDefiReportPlace &place, const QString &sourceName, bool &found) const;
};
