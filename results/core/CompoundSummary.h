#pragma once
// Compound metrics of a product: the XML metric summaries the analysers write
// per system, listed, picked and summed into one summary for the product.
// Counts are added; complexity, conformity and quality are averaged with each
// file's size as weight. No window: the dialog and quenbar-shell compound
// both work through these classes.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class IReporter;
class IProgress;

// Kind code, Product and System read from the first lines of a summary file;
// "?" where not found.
struct TSummaryHead
{
    QString Code = QStringLiteral("?");
    QString Product = QStringLiteral("?");
    QString System = QStringLiteral("?");
};
TSummaryHead ReadSummaryHead(const QString &path);

// The display label of a kind code (also for the inactive ones), empty for
// an unknown code; only the active kinds are summed.
QString SummaryKindLabel(const QString &code);
bool SummaryKindAccepted(const QString &code);

struct TSummaryEntry
{
    QString Product, System, Code, Path;
    bool Checked = false;
    bool Enabled = true;
    QString Label() const { return SummaryKindLabel(Code); }
    // Product, System and code, tab-separated, then " - " and the path: the
    // list is kept sorted by it and holds each text once.
    QString Text() const;
};

// The import list with its common root.
class TCompoundImportList
{
public:
    TCompoundImportList(const QString &product, IReporter *reporter);

    QString Product() const { return m_product; }
    const QList<TSummaryEntry> &Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }
    void Clear() { m_entries.clear(); m_root.clear(); }

    // Adds the ".xml" files of the accepted kinds; the others are named in
    // one error at the end (ErrorAndAbort). prefix is that error's start.
    void AddFiles(const QStringList &files,
                  const QString &prefix = QStringLiteral("The following files are not valid for processing - "));
    // Every ".xml" file below folder.
    void AddFolder(const QString &folder);
    // A dropped item: a file, or a folder with every ".xml" file below it.
    void AddDropped(const QStringList &paths);

    void SetChecked(int row, bool checked);
    void SetEnabled(int row, bool enabled);
    void ReverseSelection();              // enabled entries only
    void SelectAll(bool checked);
    void ToggleKind(int row);             // every entry of that row's kind
    void RemoveUnchecked();
    int CheckedCount() const;             // checked and enabled

    // Unchecks and disables the checked entries whose file is gone (an error
    // stacked for each), then finds the folder the checked files share.
    QString RecomputeCommonRoot();
    QString CommonRoot() const { return m_root; }
    // The path as the list shows it, the root replaced by " ... ".
    QString ShownPath(int row) const;

private:
    void addOne(const QString &path, QString &rejected);

    QString m_product;
    IReporter *m_reporter;
    QList<TSummaryEntry> m_entries;
    QString m_root;
};

// The common root of files' folders: the folders all of them share, but no
// deeper than one above the deepest folder; each name followed by "/".
QString CommonRootOf(const QStringList &files);

struct TCompoundSums
{
    int Files = 0;
    qint64 Sources = 0, Lines = 0, CodeLines = 0, CommentLines = 0, Modules = 0, DataDefinitions = 0, Stmts = 0,
           TestCases = 0, ObjtPoints = 0, DataPoints = 0, FuncPoints = 0, MajorDefis = 0, MediaDefis = 0,
           MinorDefis = 0;
    qint64 Weight = 0;
    double Complexity = 0, Conformity = 0, Quality = 0;  // weighted sums, averages after Finish()
    QStringList Labels, Systems;

    // Adds one summary document, by the kind of its label; raises EXMLError
    // when an element is missing or not a number. Returns the file's weight.
    qint64 Add(class TMyXMLNodeList &document, const QString &label, const QString &system);
    // Adds sums not yet finished.
    void Include(const TCompoundSums &other);
    void Finish();
};

// One system's main figures, for the side-by-side table.
struct TSystemFigures
{
    QString System, Label, Path;
    TCompoundSums Sums;  // this file alone, averages finished
};

struct TCompoundResult
{
    TCompoundSums Sums;
    QList<TSystemFigures> Systems;
    QString Text;  // the compound summary document
};

// What the XML table report prints of a compound summary.
struct TXMLTableContent
{
    QString Title;         // <Product>_<System>_Comprehensive_Report
    QString ProductName, SystemName, TableName, ElementType;
    QStringList Lines;     // see TCompoundMetrics::TableLines
};

class TCompoundMetrics
{
public:
    // date: "yyyy-mm-dd"; today when empty.
    TCompoundMetrics(const QString &product, IReporter *reporter, IProgress *progress = nullptr,
                     const QString &date = QString());

    // Sums the checked, enabled entries in list order. A file gone since it
    // was listed is left out with an error; a missing element or a value that
    // is not a number ends the computation (EXMLError) before anything is
    // written.
    TCompoundResult Compute(TCompoundImportList &list) const;
    // The summary document filled from sums.
    QString SummaryText(const TCompoundSums &sums) const;
    // Computes and writes the summary (replaced whole or not at all); the
    // file written.
    QString WriteSummary(TCompoundImportList &list, const QString &fileName, TCompoundResult *result = nullptr) const;

    static QString SummaryFileName(const QString &outputDir, const QString &product);
    // Caption/value lines of a summary document for the table report: a
    // captioned element gives "caption\t value", a header "header\t#mainfejlec".
    static QStringList TableLines(const QString &summaryText);
    // The table report of a summary; jobSystem names the report.
    static TXMLTableContent TableContent(const QString &summaryText, const QString &product, const QString &jobSystem);
    static QJsonObject ToJson(const TCompoundResult &result);

    static const char *const Template;

private:
    QString m_product;
    IReporter *m_reporter;
    IProgress *m_progress;
    QString m_date;
};
