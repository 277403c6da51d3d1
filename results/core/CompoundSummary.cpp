/*
 * Reads the head lines of metric summary files, keeps the accepted ones in a sorted, deduplicated
 * import list, and sums the checked ones into one compound summary document. Entries carry Checked
 * and Enabled flags that both the list's own methods and TCompoundMetrics::Compute change, so a
 * file found missing is turned off wherever it is noticed. Compute parses each checked, enabled
 * file, lets TCompoundSums::Add gather its counts and size-weighted averages, folds them into the
 * total with Include, and only then calls Finish. SummaryText writes the totals into Template, and
 * TableLines, TableContent and ToJson turn a result into report lines or JSON.
 */
#include "CompoundSummary.h"

#include "KorvelXML.h"
#include "Reporting.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"
#include "Statistics.h"
#include "TextFile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace {

// code is compared with the kind read from a file's head, label is what the list and errors show,
// and active decides whether such a file is taken into the list.
struct TKind
{
    const char *code;
    const char *label;
    bool active;
};

// A summary file's kinds; the inactive ones are known but never summed.
constexpr TKind kKinds[] = {
    {"CMETRICS", "Prc. Code", true},   {"DBMETRIC", "Data", true},      {"IMETRICS", "Interface", true},
    {"OMETRICS", "OO Code", true},     {"EMETRICS", "Change", false},   {"QMETRICS", "Defect", false},
    {"UMETRICS", "Design", false},     {"PMETRICS", "Productivity", false},
    {"SMETRICS", "Requirement", false}, {"TCMETRIC", "Test Case", false}, {"TMETRICS", "Test Coverage", false},
};

// Linear search in kKinds; any code not in the table, such as the "?" of an unread head, gives
// nullptr.
const TKind *kindOf(const QString &code)
{
    for (const TKind &k : kKinds)
        if (code == QLatin1String(k.code))
            return &k;
    return nullptr;
}

// The trimmed text between the first pair of double quotes after the "="
// that follows key; empty when the line has no such value.
QString quotedAfter(const QString &line, const QString &key)
{
    // Example: key " Product" in ` <METRIC_FILE Product="ABC " System="S1"` finds the "=", then
    // the quotes around "ABC ", and returns "ABC".
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype eq = line.indexOf(u'=', at + key.size());
    const qsizetype open = eq < 0 ? -1 : line.indexOf(u'"', eq);
    const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
    // A -1 from any earlier search carries through to close, so this one test covers a missing
    // "=", a missing opening quote and a missing closing quote.
    if (close < 0)
        return QString();
    return line.mid(open + 1, close - open - 1).trimmed();
}

// The contains() tests are a cheap filter; the line only counts when quotedAfter really finds a
// quoted value after key.
bool valueLine(const QString &line, const QString &key)
{
    return line.contains(key) && line.contains(u'=') && line.contains(u'"') && !quotedAfter(line, key).isNull();
}

// Add reads every value into a local TCompoundSums before Include, so whatever this lookup raises
// leaves the running totals as they were.
qint64 intOf(TMyXMLNodeList &d, const char *name)
{
    return d.FindNode(QLatin1String(name), 0)->GetValueAsInteger();
}

double floatOf(TMyXMLNodeList &d, const char *name)
{
    return d.FindNode(QLatin1String(name), 0)->GetValueAsFloat();
}

// Lets Add pick between two spellings of one element, or skip an element that only some files
// carry.
bool hasElement(TMyXMLNodeList &d, const char *name)
{
    return d.Exists(QLatin1String(name), 0);
}

// Example: {"Data", "Interface"} becomes "Data, Interface".
QString listText(const QStringList &items)
{
    return items.join(QStringLiteral(", "));
}

} // namespace

// Code may be set by more than one line, and the last matching line wins. The loop ends at the
// first line with a System value, so a Product value must come on or before that line.
TSummaryHead ReadSummaryHead(const QString &path)
{
    TSummaryHead head;
    // The head is in the first lines; a file of any size is looked at only there.
    const QStringList lines = TextFile::readFirstLines(path, 10, 64 * 1024);
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("<!--")) && line.contains(QLatin1String("DOCTYPE"))
            && line.contains(QLatin1String("SYSTEM"))) {
            // 7 is the length of "DOCTYPE". Example: `<!--DOCTYPE CMETRICS SYSTEM
            // "cmetrics.xsd"-->` gives "CMETRICS".
            const qsizetype from = line.indexOf(QLatin1String("DOCTYPE")) + 7;
            head.Code = line.mid(from, line.indexOf(QLatin1String("SYSTEM"), from) - from).trimmed();
        } else if (line.contains(u'<')
                   && (line.contains(QLatin1String("METRICS>")) || line.contains(QLatin1String("METRIC>")))) {
            // The root element's tag is taken as the code. Example: "<DBMETRIC>" gives "DBMETRIC".
            const qsizetype from = line.indexOf(u'<') + 1;
            const qsizetype to = line.indexOf(u'>', from);
            head.Code = line.mid(from, to - from).trimmed();
        }
        // The leading space keeps a value such as Entity="Product" from matching, since that word
        // follows a quote rather than a space.
        if (valueLine(line, QStringLiteral(" Product")))
            head.Product = quotedAfter(line, QStringLiteral(" Product"));
        if (valueLine(line, QStringLiteral(" System"))) {
            head.System = quotedAfter(line, QStringLiteral(" System"));
            break;
        }
    }
    return head;
}

QString SummaryKindLabel(const QString &code)
{
    const TKind *k = kindOf(code);
    return k ? QLatin1String(k->label) : QString();
}

bool SummaryKindAccepted(const QString &code)
{
    const TKind *k = kindOf(code);
    return k && k->active;
}

// Example: "P1\tSys\tCMETRICS\t - /a/b.xml". Sorting on this text orders the list by product, then
// system, then kind, then path.
QString TSummaryEntry::Text() const
{
    return Product + u'\t' + System + u'\t' + Code + u'\t' + QStringLiteral(" - ") + Path;
}

// ---- Import list ------------------------------------------------------------

TCompoundImportList::TCompoundImportList(const QString &product, IReporter *reporter)
    : m_product(product), m_reporter(reporter)
{
}

// Only ".xml" files in any letter case are looked at. The absolute path makes one file reached
// through different relative paths give the same Text, so it is listed once. A file whose head
// can't be read keeps the "?" defaults and is rejected. A file of the list's product, matched
// without regard to case, starts out checked.
void TCompoundImportList::addOne(const QString &path, QString &rejected)
{
    if (!path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    TSummaryHead head;
    try {
        head = ReadSummaryHead(full);
    } catch (const EQuenbarError &) {
        // Unreadable or gone: rejected below with the unknown code.
    }
    if (head.Code.contains(QLatin1String("METRIC")) && SummaryKindAccepted(head.Code)) {
        TSummaryEntry entry{head.Product, head.System, head.Code, full};
        entry.Checked = head.Product.compare(m_product, Qt::CaseInsensitive) == 0;
        const QString text = entry.Text();
        // Binary search on Text keeps m_entries sorted. An entry whose text is already there is
        // dropped silently rather than rejected.
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), text,
                                         [](const TSummaryEntry &e, const QString &t) { return e.Text() < t; });
        if (at != m_entries.end() && at->Text() == text)
            return;
        m_entries.insert(at, entry);
        return;
    }
    const QString label = SummaryKindLabel(head.Code);
    // Each rejection is appended with a leading comma, for example ",a.xml - QMETRICS(Defect)"; an
    // unknown kind gets no parenthesis.
    rejected = QStringLiteral("%1,%2 - %3%4")
                   .arg(rejected, QFileInfo(full).fileName(), head.Code,
                        label.isEmpty() ? QString() : u'(' + label + u')');
}

// Accepted files are already in the list when the one error naming the rejected files is reported.
// mid(1) drops the first rejection's leading comma.
void TCompoundImportList::AddFiles(const QStringList &files, const QString &prefix)
{
    QString rejected;
    for (const QString &f : files)
        addOne(f, rejected);
    if (!rejected.isEmpty() && m_reporter)
        m_reporter->ErrorAndAbort(prefix + rejected.mid(1));
}

void TCompoundImportList::AddFolder(const QString &folder)
{
    QStringList files;
    FindFilesByExtension(folder, QString(), QStringLiteral(".xml"), files);
    AddFiles(files);
}

void TCompoundImportList::AddDropped(const QStringList &paths)
{
    QStringList files;
    for (const QString &p : paths) {
        if (QFileInfo(p).isDir())
            FindFilesByExtension(p, QString(), QStringLiteral(".xml"), files);
        else
            files << p;
    }
    AddFiles(files);
}

// row must be a valid index into the entries.
void TCompoundImportList::SetChecked(int row, bool checked)
{
    m_entries[row].Checked = checked;
}

void TCompoundImportList::SetEnabled(int row, bool enabled)
{
    m_entries[row].Enabled = enabled;
}

// Disabled entries keep their flag here, whereas SelectAll also sets disabled ones; CheckedCount
// never counts a disabled entry.
void TCompoundImportList::ReverseSelection()
{
    for (TSummaryEntry &e : m_entries)
        if (e.Enabled)
            e.Checked = !e.Checked;
}

void TCompoundImportList::SelectAll(bool checked)
{
    for (TSummaryEntry &e : m_entries)
        e.Checked = checked;
}

// An out-of-range row is ignored. Every entry with the same code is flipped, disabled ones
// included, so mixed entries of one kind stay mixed.
void TCompoundImportList::ToggleKind(int row)
{
    if (row < 0 || row >= Count())
        return;
    const QString code = m_entries[row].Code;
    for (TSummaryEntry &e : m_entries)
        if (e.Code == code)
            e.Checked = !e.Checked;
}

// Entries that are checked but disabled are kept.
void TCompoundImportList::RemoveUnchecked()
{
    m_entries.removeIf([](const TSummaryEntry &e) { return !e.Checked; });
}

int TCompoundImportList::CheckedCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const TSummaryEntry &e) { return e.Checked && e.Enabled; }));
}

// Example: /a/b/c/x.xml and /a/b/y.xml give folders [a,b,c] and [a,b], a shared prefix [a,b],
// deepest 3, limit 2, root "/a/b/". A single file /a/b/x.xml gives "/a/", because the root stays
// at least one level above the deepest folder.
QString CommonRootOf(const QStringList &files)
{
    if (files.isEmpty())
        return QString();
    QList<QStringList> folders;
    for (const QString &f : files)
        folders << QFileInfo(f).absolutePath().split(u'/', Qt::SkipEmptyParts);
    qsizetype shallowest = 0, deepest = 0;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (folders[i].size() <= folders[shallowest].size())
            shallowest = i;
        deepest = std::max(deepest, folders[i].size());
    }
    // The shallowest folder list is the longest prefix any folder could share; each folder then
    // shortens it to what they have in common.
    QStringList candidate = folders[shallowest];
    for (const QStringList &names : folders) {
        qsizetype same = 0;
        while (same < candidate.size() && same < names.size() && names[same] == candidate[same])
            ++same;
        candidate = candidate.mid(0, same);
    }
    QString root = QStringLiteral("/");
    // deepest - 1 caps the depth. Example: /a/x.xml and /a/y.xml have deepest 1, so the loop runs
    // zero times and the root is "/".
    for (qsizetype i = 0; i < std::min(candidate.size(), deepest - 1); ++i)
        root += candidate[i] + u'/';
    return root;
}

// Unlike CheckedCount, this looks at every checked entry, enabled or not. With no checked entry
// files stays empty and the root becomes empty.
QString TCompoundImportList::RecomputeCommonRoot()
{
    QStringList files;
    for (TSummaryEntry &e : m_entries) {
        if (!e.Checked)
            continue;
        if (!QFileInfo::exists(e.Path)) {
            e.Checked = false;
            e.Enabled = false;
            if (m_reporter)
                m_reporter->AddError(QStringLiteral("File ") + e.Path + QStringLiteral(" doesn't exist any more!"), true);
            continue;
        }
        files << e.Path;
    }
    // Every path of this platform hangs below the one root "/": one drive.
    m_root = CommonRootOf(files);
    return m_root;
}

// Example: root "/a/b/" and path "/a/b/c/x.xml" show as " ... c/x.xml". With an empty root, or a
// path outside it, the full path is shown.
QString TCompoundImportList::ShownPath(int row) const
{
    const QString &path = m_entries[row].Path;
    if (m_root.isEmpty() || !path.startsWith(m_root))
        return path;
    return QStringLiteral(" ... ") + path.mid(m_root.size());
}

// ---- Sums -------------------------------------------------------------------

qint64 TCompoundSums::Add(TMyXMLNodeList &d, const QString &label, const QString &system)
{
    // Only the labels of the four active kinds get past this test. Code kinds are weighted by
    // statements; interface and data kinds by modules.
    const bool program = label == QLatin1String("Prc. Code") || label == QLatin1String("OO Code");
    const bool interface = label == QLatin1String("Interface");
    const bool data = label == QLatin1String("Data");
    if (!program && !interface && !data)
        throw EXMLError(QStringLiteral("No compound metrics for the kind ") + label);

    // Read everything first, so a file that fails adds nothing.
    TCompoundSums f;
    f.Sources = intOf(d, "Nr_Sources");
    f.Lines = intOf(d, "Nr_Lines");
    f.CodeLines = intOf(d, "Nr_Code_Lines");
    f.CommentLines = intOf(d, "Nr_Comment_Lines");
    f.DataPoints = intOf(d, "Nr_Data_Points");
    f.FuncPoints = intOf(d, "Nr_Func_Points");
    f.MajorDefis = intOf(d, "Nr_Major_Defis");
    f.MediaDefis = intOf(d, "Nr_Media_Defis");
    f.MinorDefis = intOf(d, "Nr_Minor_Defis");
    double complexity = 0, quality = 0;
    if (program) {
        f.Modules = intOf(d, "Nr_Modules");
        // OO code files carry their data definitions as Nr_Variables, and they must also hold
        // Nr_Objt_Points, which interface files may leave out.
        f.DataDefinitions = intOf(d, label == QLatin1String("OO Code") ? "Nr_Variables" : "Nr_Data_Definitions");
        f.Stmts = intOf(d, "Nr_Stmts");
        f.TestCases = intOf(d, "Nr_TestCases");
        if (label == QLatin1String("OO Code"))
            f.ObjtPoints = intOf(d, "Nr_Objt_Points");
        f.Weight = f.Stmts;
        complexity = floatOf(d, "Program_Complexity");
        quality = floatOf(d, "Program_Quality");
    } else {
        f.DataDefinitions = intOf(d, "Nr_Attributes");
        // Both spellings of the test-case element occur; Nr_TestCases is preferred when it is
        // present.
        f.TestCases = hasElement(d, "Nr_TestCases") ? intOf(d, "Nr_TestCases") : intOf(d, "Nr_Test_Cases");
        if (interface) {
            f.Modules = intOf(d, "Nr_Interfaces");
            if (hasElement(d, "Nr_Objt_Points"))
                f.ObjtPoints = intOf(d, "Nr_Objt_Points");
            complexity = floatOf(d, "Interface_Complexity");
            quality = floatOf(d, "Interface_Quality");
        } else {
            // For data summaries the module count is tables plus records plus segments.
            f.Modules = intOf(d, "Nr_Tables") + intOf(d, "Nr_Records") + intOf(d, "Nr_Segments");
            complexity = floatOf(d, "DB_Complexity");
            quality = floatOf(d, "DB_Quality");
        }
        f.Weight = f.Modules;
    }
    const double conformity = floatOf(d, "Conformity");

    // Example: file A has weight 100 and complexity 2.0, file B has weight 300 and complexity 4.0;
    // the stored sums 200 and 1200 add to 1400, and Finish divides by 400 to give 3.5.
    f.Complexity = complexity * double(f.Weight);
    f.Conformity = conformity * double(f.Weight);
    f.Quality = quality * double(f.Weight);
    f.Files = 1;
    f.Labels = QStringList{label};
    f.Systems = QStringList{system};
    Include(f);
    return f.Weight;
}

// f must hold unfinished weighted sums, or the averages come out wrong. Labels and Systems gain
// each new name once, in first-seen order.
void TCompoundSums::Include(const TCompoundSums &f)
{
    Files += f.Files;
    Sources += f.Sources;
    Lines += f.Lines;
    CodeLines += f.CodeLines;
    CommentLines += f.CommentLines;
    Modules += f.Modules;
    DataDefinitions += f.DataDefinitions;
    Stmts += f.Stmts;
    TestCases += f.TestCases;
    ObjtPoints += f.ObjtPoints;
    DataPoints += f.DataPoints;
    FuncPoints += f.FuncPoints;
    MajorDefis += f.MajorDefis;
    MediaDefis += f.MediaDefis;
    MinorDefis += f.MinorDefis;
    Weight += f.Weight;
    Complexity += f.Complexity;
    Conformity += f.Conformity;
    Quality += f.Quality;
    for (const QString &l : f.Labels)
        if (!Labels.contains(l))
            Labels << l;
    for (const QString &s : f.Systems)
        if (!Systems.contains(s))
            Systems << s;
}

// With zero weight every weighted sum is already 0, and dividing by 1 keeps it 0. Each call
// divides again, so Finish belongs only after the last Include.
void TCompoundSums::Finish()
{
    const double w = Weight == 0 ? 1.0 : double(Weight);
    Complexity /= w;
    Conformity /= w;
    Quality /= w;
}

// ---- The summary ------------------------------------------------------------

const char *const TCompoundMetrics::Template =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<!--DOCTYPE CMETRICS SYSTEM \"cmetrics.xsd\"-->\r\n"
    "<CMETRICS>\r\n"
    " <METRIC_FILE Product=\"\" System=\"Compound summary\" Date=\"\" Source=\"Tarvell Compound Summary\"/>\r\n"
    " <METRIC_ENTITY Entity=\"Product\" EName=\"Compound summary\" ENumOfSummed=\"\" EType=\"\" ESystems=\"\">\r\n"
    "  <Quantity_Metrics Header=\"QUANTITY METRICS\">\r\n"
    "   <Nr_Sources Caption=\"Number of Source Members analyzed\">0</Nr_Sources>\r\n"
    "   <Nr_Lines Caption=\"Number of Source Lines in all\">0</Nr_Lines>\r\n"
    "   <Nr_Code_Lines Caption=\"Number of Genuine Code Lines\">0</Nr_Code_Lines>\r\n"
    "   <Nr_Comment_Lines Caption=\"Number of Comment Lines\">0</Nr_Comment_Lines>\r\n"
    "   <Nr_Modules Caption=\"Number of Modules\">0</Nr_Modules>\r\n"
    "   <Nr_TestCases Caption=\"Number of required Test Cases\">0</Nr_TestCases>\r\n"
    "   <Nr_Data_Definitions Caption=\"Number of Data Variables declared\">0</Nr_Data_Definitions>\r\n"
    "   <Nr_Stmts Caption=\"Number of Statements\">0</Nr_Stmts>\r\n"
    "  </Quantity_Metrics>\r\n"
    "  <Size_Metrics Header=\"SIZE METRICS\">\r\n"
    "   <Nr_Objt_Points Caption=\"Number of Object-Points\">0</Nr_Objt_Points>\r\n"
    "   <Nr_Data_Points Caption=\"Number of Data-Points\">0</Nr_Data_Points>\r\n"
    "   <Nr_Func_Points Caption=\"Number of Function-Points\">0</Nr_Func_Points>\r\n"
    "  </Size_Metrics>\r\n"
    "  <Deficiency_Metrics Header=\"DEFICIENCY METRICS\">\r\n"
    "   <Nr_Major_Defis Caption=\"Number of Major Rule Violations\">0</Nr_Major_Defis>\r\n"
    "   <Nr_Media_Defis Caption=\"Number of Medium Rule Violations\">0</Nr_Media_Defis>\r\n"
    "   <Nr_Minor_Defis Caption=\"Number of Minor Rule Violations \">0</Nr_Minor_Defis>\r\n"
    "  </Deficiency_Metrics>\r\n"
    "  <Complexity_Metrics Header=\"COMPLEXITY METRICS\">\r\n"
    "   <Program_Complexity Caption=\"Weighted Average Product Complexity\">0.00</Program_Complexity>\r\n"
    "  </Complexity_Metrics>\r\n"
    "  <Quality_Metrics Header=\"QUALITY METRICS\">\r\n"
    "   <Conformity Caption=\"Average Degree of Conformity\">0.00</Conformity>\r\n"
    "   <Program_Quality Caption=\"Weighted Average Product Quality\">0.00</Program_Quality>\r\n"
    "  </Quality_Metrics>\r\n"
    " </METRIC_ENTITY>\r\n"
    "</CMETRICS>\r\n";

// An empty date becomes today's date as "yyyy-MM-dd".
TCompoundMetrics::TCompoundMetrics(const QString &product, IReporter *reporter, IProgress *progress,
                                   const QString &date)
    : m_product(product), m_reporter(reporter), m_progress(progress),
      m_date(date.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) : date)
{
}

// The progress window opens only for more than 10 files. The guard hides it on every exit,
// including an EXMLError from Add.
TCompoundResult TCompoundMetrics::Compute(TCompoundImportList &list) const
{
    TCompoundResult result;
    const int n = list.CheckedCount();
    if (m_progress) {
        m_progress->StartCounting(n, QStringLiteral("Coputing compund metrics from XML data"));
        m_progress->ShowProgressWindow(n > 10);
    }
    TScopeGuard hide([this] {
        if (m_progress)
            m_progress->ShowProgressWindow(false);
    });
    for (int row = 0; row < list.Count(); ++row) {
        // A copy, because SetChecked and SetEnabled below change the list's entries.
        const TSummaryEntry entry = list.Entries()[row];
        if (!entry.Checked || !entry.Enabled)
            continue;
        if (!QFileInfo::exists(entry.Path)) {
            // Gone since it was listed: left out and marked, never summed as zero.
            list.SetChecked(row, false);
            list.SetEnabled(row, false);
            if (m_reporter)
                m_reporter->AddError(QStringLiteral("File ") + entry.Path + QStringLiteral(" doesn't exist any more!"),
                                     true);
            continue;
        }
        TMyXMLNodeList document(TMyXMLNodeList::FromFile, entry.Path, true);
        TSystemFigures one{entry.System, entry.Label(), entry.Path, {}};
        one.Sums.Add(document, entry.Label(), entry.System);
        // The file's sums go into the total before Finish turns them into averages for its own
        // row; the other order would add averages instead of weighted sums.
        result.Sums.Include(one.Sums);
        one.Sums.Finish();
        result.Systems << one;
        if (m_progress)
            m_progress->StepProgress();
    }
    // With no file summed, every figure stays 0 and Files is 0.
    result.Sums.Finish();
    result.Text = SummaryText(result.Sums);
    return result;
}

QString TCompoundMetrics::SummaryText(const TCompoundSums &s) const
{
    // The template only has program element names, so Program_Complexity and Program_Quality carry
    // the weighted averages whatever kinds were summed.
    TMyXMLNodeList d(QString::fromLatin1(Template), true);
    TMyXMLNode *file = d.FindNode(QStringLiteral("METRIC_FILE"), 0);
    file->SetAttribute(QStringLiteral("Product"), m_product);
    file->SetAttribute(QStringLiteral("Date"), m_date);
    TMyXMLNode *entity = d.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
    entity->SetAttribute(QStringLiteral("EType"), listText(s.Labels));
    entity->SetAttribute(QStringLiteral("ESystems"), listText(s.Systems));
    entity->SetAttribute(QStringLiteral("ENumOfSummed"), QString::number(s.Files));
    const auto set = [&d](const char *name, qint64 value) {
        d.FindNode(QLatin1String(name), 0)->Value = QString::number(value);
    };
    set("Nr_Sources", s.Sources);
    set("Nr_Lines", s.Lines);
    set("Nr_Code_Lines", s.CodeLines);
    set("Nr_Comment_Lines", s.CommentLines);
    set("Nr_Modules", s.Modules);
    set("Nr_TestCases", s.TestCases);
    set("Nr_Data_Definitions", s.DataDefinitions);
    set("Nr_Stmts", s.Stmts);
    set("Nr_Objt_Points", s.ObjtPoints);
    set("Nr_Data_Points", s.DataPoints);
    set("Nr_Func_Points", s.FuncPoints);
    set("Nr_Major_Defis", s.MajorDefis);
    set("Nr_Media_Defis", s.MediaDefis);
    set("Nr_Minor_Defis", s.MinorDefis);
    const auto two = [&d](const char *name, double value) {
        d.FindNode(QLatin1String(name), 0)->Value = SignificantText(value, 2, 2);
    };
    two("Program_Complexity", s.Complexity);
    two("Conformity", s.Conformity);
    two("Program_Quality", s.Quality);
    // The declaration and the doctype comment are put back in front of the element text.
    return d.ProcessingInstructions + d.DocumentHeader + d.GetText();
}

// Compute runs before anything touches the disk, so an EXMLError leaves the old file as it was.
// The output folder is created when missing, and *result is filled only after the write.
QString TCompoundMetrics::WriteSummary(TCompoundImportList &list, const QString &fileName,
                                       TCompoundResult *result) const
{
    TCompoundResult r = Compute(list);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    TextFile::writeText(fileName, r.Text, QByteArrayLiteral("UTF-8"));
    if (result)
        *result = std::move(r);
    return fileName;
}

QString TCompoundMetrics::SummaryFileName(const QString &outputDir, const QString &product)
{
    // Example: outputDir "out/" and product "P" give "out/P_Compound_Metrics.xml", because
    // cleanPath drops the trailing slash.
    return QDir::cleanPath(outputDir) + u'/' + product + QStringLiteral("_Compound_Metrics.xml");
}

// Only start tags count, and Caption is tested before Header. Example lines: "Number of
// Statements\t 1234" and "QUANTITY METRICS\t#mainfejlec".
QStringList TCompoundMetrics::TableLines(const QString &summaryText)
{
    TMyXMLNodeList d(summaryText, true);
    QStringList lines;
    for (int i = 0; i < d.Count(); ++i) {
        const TMyXMLNode *n = d.Node(i);
        if (!n->IsStartTag())
            continue;
        if (n->HasAttribute(QStringLiteral("Caption")))
            lines << n->GetAttribute(QStringLiteral("Caption")) + QStringLiteral("\t ") + n->GetValue();
        else if (n->HasAttribute(QStringLiteral("Header")))
            lines << n->GetAttribute(QStringLiteral("Header")) + QStringLiteral("\t#mainfejlec");
    }
    return lines;
}

TXMLTableContent TCompoundMetrics::TableContent(const QString &summaryText, const QString &product,
                                                const QString &jobSystem)
{
    // The kind and system lists come from the EType and ESystems attributes that SummaryText set
    // on METRIC_ENTITY.
    TMyXMLNodeList d(summaryText, true);
    const TMyXMLNode *entity = d.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
    TXMLTableContent c;
    c.Title = product + u'_' + jobSystem + QStringLiteral("_Comprehensive_Report");
    c.ProductName = product;
    c.SystemName = entity->GetAttribute(QStringLiteral("ESystems"));
    c.TableName = entity->GetAttribute(QStringLiteral("EType"));
    c.ElementType = QStringLiteral("Comprehensive Report");
    c.Lines = TableLines(summaryText);
    return c;
}

namespace {
// Counts go in as JSON numbers; the three averages go in as the same text SummaryText writes.
QJsonObject sumsToJson(const TCompoundSums &s)
{
    return QJsonObject{{"files", s.Files},
                       {"sources", s.Sources},
                       {"lines", s.Lines},
                       {"codeLines", s.CodeLines},
                       {"commentLines", s.CommentLines},
                       {"modules", s.Modules},
                       {"testCases", s.TestCases},
                       {"dataDefinitions", s.DataDefinitions},
                       {"statements", s.Stmts},
                       {"objectPoints", s.ObjtPoints},
                       {"dataPoints", s.DataPoints},
                       {"functionPoints", s.FuncPoints},
                       {"majorDeficiencies", s.MajorDefis},
                       {"mediumDeficiencies", s.MediaDefis},
                       {"minorDeficiencies", s.MinorDefis},
                       {"weight", s.Weight},
                       {"complexity", SignificantText(s.Complexity, 2, 2)},
                       {"conformity", SignificantText(s.Conformity, 2, 2)},
                       {"quality", SignificantText(s.Quality, 2, 2)}};
}
} // namespace

// "compound" holds the totals together with their kind and system lists; "summed" holds one object
// per file, in the order Compute summed them.
QJsonObject TCompoundMetrics::ToJson(const TCompoundResult &result)
{
    QJsonObject compound = sumsToJson(result.Sums);
    compound.insert("kinds", QJsonArray::fromStringList(result.Sums.Labels));
    compound.insert("systems", QJsonArray::fromStringList(result.Sums.Systems));
    QJsonArray systems;
    for (const TSystemFigures &f : result.Systems) {
        QJsonObject o = sumsToJson(f.Sums);
        o.insert("system", f.System);
        o.insert("kind", f.Label);
        o.insert("file", f.Path);
        systems.append(o);
    }
    return QJsonObject{{"compound", compound}, {"summed", systems}};
}
