/*
 * Reads analyser listing files and turns them into a cleaned line list plus descriptors that mark
 * sections of it. TSpecsListing splits procedural listings at program header lines,
 * TSpecsObjListing splits module specifications at framed section titles, and SpecsGer collects
 * object names from requirement listings. Each Parse first scans the raw lines to find headers and
 * to mark lines as consumed. It then copies the remaining lines into m_lines and gives each
 * descriptor a start index and a line count into that list. ContentOf cuts that slice out, and the
 * SubTree functions build TSpecsNode trees from such slices by fixed column positions.
 */
#include "SpecsListing.h"

#include "Errors.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

const QString kHeaderPrefix = QStringLiteral("/ Post Documentation of Program:");

void replaceBars(QString &line)
{
    line.replace(u'|', u' ');
}

// Only trailing whitespace is removed, so leading indentation that encodes columns is kept.
QString trimmedEnd(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    text.truncate(n);
    return text;
}

int integerIn(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// ---- Procedural listings ----------------------------------------------------------------

namespace SpecsListing {

QString ListTypeCaption(int listType)
{
    // List types are 1-based: type 1 maps to the first caption. QStringList::value returns an
    // empty string for a type outside 1 to 5.
    static const QStringList captions = {
        QStringLiteral("Interface  Structure"), QStringLiteral("Procedural Structure"),
        QStringLiteral("Decisional Structure"), QStringLiteral("Data Flow  Structure"),
        QStringLiteral("Used Data  Structure")};
    return captions.value(listType - 1);
}

// The match is exact, including the doubled spaces inside the captions. Type text that matches no
// caption gives 0.
int ListTypeOf(const QString &caption)
{
    for (int t = Interface; t <= UsedData; ++t)
        if (caption == ListTypeCaption(t))
            return t;
    return 0;
}

const QStringList &NativeExtensions()
{
    // FilesToRead probes these in this order, so the joined listing follows it.
    static const QStringList extensions = {QStringLiteral(".inf"), QStringLiteral(".prc"), QStringLiteral(".dec"),
                                           QStringLiteral(".dat"), QStringLiteral(".use")};
    return extensions;
}

bool IsProceduralLanguage(const QString &languageCode)
{
    for (const char *code : {"ASM", "COB", "PLI", "RPG"})
        if (SameText(languageCode, QLatin1String(code)))
            return true;
    return false;
}

// The result is a sequence of caption|pattern pairs joined by '|'. Example for "GER": "Spec's
// files(*.GER;*.txt;*.use;*.xml)|*.GER;*.txt;*.use;*.xml|All files(*.*)|*.*". preselected ends as
// 0 unless the native-files pair is appended, in which case it is 1.
QString FilesFilter(const QString &languageCode, int &preselected)
{
    preselected = 0;
    if (SameText(languageCode, QStringLiteral("CSS")))
        return QStringLiteral("Spec's(*.css,*.cs)|*.css;*.cs");
    if (SameText(languageCode, QStringLiteral("GER")) || SameText(languageCode, QStringLiteral("ENG"))) {
        const QString more = QStringLiteral(";*.txt;*.use;*.xml");
        const QString first = QStringLiteral("Spec's files(*.%1").arg(languageCode) + more;
        return QStringLiteral("%1)|*.%2").arg(first, languageCode) + more + QStringLiteral("|All files(*.*)|*.*");
    }
    QString filter = QStringLiteral("Spec's(*.%1)|*.%1").arg(languageCode);
    if (IsProceduralLanguage(languageCode)) {
        filter += QStringLiteral("|Native (not joined) Spec files|");
        for (const QString &extension : NativeExtensions())
            filter += QStringLiteral(";*") + extension;
        preselected = 1;
    }
    return filter;
}

QStringList FilesToRead(const QString &path, const QString &languageCode)
{
    // Example: path "d/PAY.inf" with language "COB". The suffix "inf" is not the language, so the
    // base "d/PAY" is tried with each native extension, and every file that exists is returned.
    const QString suffix = QFileInfo(path).suffix();
    if (SameText(suffix, languageCode))
        return {path};
    // Removing the suffix also drops its dot, hence the extra 1. A path with no suffix is its own
    // base.
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    QStringList files;
    for (const QString &extension : NativeExtensions()) {
        // The analysers write the extension in either case.
        const QString existing = ExistingFileAnyCase(base + extension);
        if (!existing.isEmpty())
            files << existing;
    }
    // A listing of another name still shows itself.
    if (files.isEmpty())
        files << path;
    return files;
}

QString FrameLine()
{
    return QString(37, u'-');
}

QString HeaderRule()
{
    return QString(44, u'-');
}

// The source line number sits in fixed columns of the item line: 1 to 5 for interface and
// procedural items, and 4 to 8 for decisional ones. Any other type, or non-numeric text, gives 0.
int ItemSourceLine(int listType, const QString &itemLine)
{
    switch (listType) {
    case Interface:
    case Procedural:
        return integerIn(itemLine.mid(1, 5));
    case Decisional:
        return integerIn(itemLine.mid(4, 5));
    default:
        return 0;
    }
}

namespace {

// Each item in a listing's content is a separator line beginning with '-', followed by the item
// line that the parsers read.
bool isItemSeparator(const QString &line)
{
    return line.startsWith(u'-');
}

// The first three characters of each item line give its nesting depth. Nodes are collected flat
// with parent indices, and the nested tree is built only at the end.
std::vector<TSpecsNode> decisional(const QStringList &lines)
{
    // Flat first (parents by index), nested at the end.
    struct TFlat
    {
        TSpecsNode Node;
        int Parent;
    };
    std::vector<TFlat> flat;
    const auto parentOf = [&flat](int node) { return node < 0 ? -1 : flat[size_t(node)].Parent; };
    int previous = -1;
    int previousDepth = -1;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!isItemSeparator(lines.at(i)))
            continue;
        const QString item = lines.at(i + 1);
        bool ok = false;
        // An item line whose first three characters are not a non-negative integer is skipped, and
        // the previous node stays the anchor for the next item.
        const int depth = item.left(3).trimmed().toInt(&ok);
        if (!ok || depth < 0)
            continue;
        const QString keyword = item.mid(10, 8).trimmed();
        // Characters 10 to 17 hold the keyword. An empty keyword gives the fixed sequence caption;
        // otherwise the result reads "Keyword:Rest".
        const QString caption = keyword.isEmpty()
                                    ? QStringLiteral("<..Sequence ..>")
                                    : CapitalizeFirst(keyword) + u':' + CapitalizeFirst(item.mid(18).trimmed());
        int parent;
        // A deeper item becomes a child of the previous node. Skipped levels are filled with "?"
        // placeholders. Example: previous depth 1 and depth 4 give levels 3, so two placeholders
        // are added and the item hangs under the second one. The first item (previousDepth -1) at
        // depth 0 lands at the top with none.
        if (depth > previousDepth) {
            parent = previous;
            // A depth far beyond the previous one would make a tree no one can read.
            const int levels = qMin(depth - previousDepth, 64);
            for (int l = 1; l < levels; ++l) {
                flat.push_back({TSpecsNode{QStringLiteral("?"), 11, int(i + 1), {}}, parent});
                parent = int(flat.size()) - 1;
            }
        } else if (depth == previousDepth) {
            // An item at the same depth becomes a sibling of the previous node. When the previous
            // node is at the top, parentOf returns -1 and the item goes to the top as well.
            parent = parentOf(previous);
        } else {
            // A shallower item is attached to the previous node's grandparent, that is, one level
            // up from the previous node's parent, whatever the size of the drop.
            parent = parentOf(parentOf(previous));
        }
        // Line holds the index of the item line, the one after the separator.
        flat.push_back({TSpecsNode{caption, 11, int(i + 1), {}}, parent});
        previous = int(flat.size()) - 1;
        previousDepth = depth;
    }
    // Children come after their parents: fold from the end.
    std::vector<std::vector<TSpecsNode>> children(flat.size());
    std::vector<TSpecsNode> top;
    // Every parent has a smaller index than its children, so walking backwards finishes each
    // node's children before the node itself is visited. Children are collected in reverse order,
    // and both the rbegin assignment and the final reverse of top restore the input order.
    for (qsizetype k = qsizetype(flat.size()) - 1; k >= 0; --k) {
        TSpecsNode node = std::move(flat[size_t(k)].Node);
        node.Children.assign(std::make_move_iterator(children[size_t(k)].rbegin()),
                             std::make_move_iterator(children[size_t(k)].rend()));
        const int parent = flat[size_t(k)].Parent;
        (parent < 0 ? top : children[size_t(parent)]).push_back(std::move(node));
    }
    std::reverse(top.begin(), top.end());
    return top;
}

std::vector<TSpecsNode> dataFlow(const QStringList &lines, bool compressed)
{
    // Columns 0 to 2 of a value row map to these group captions and to the matching icons entries
    // by position.
    static const char *const groups[] = {"Inputs/Arguments", "Predicates", "Outputs/Results"};
    static const int icons[] = {1, 3, 2};
    std::vector<TSpecsNode> entries;
    // An entry needs five lines after its separator, so a separator within the last five lines is
    // ignored.
    for (qsizetype i = 0; i + 5 < lines.size(); ++i) {
        if (!isItemSeparator(lines.at(i)))
            continue;
        const QString next = lines.at(i + 1);
        // The entry caption is the text after the first ':'. If the line has no colon, indexOf
        // returns -1, mid(0) takes the whole line, and the caption is that line trimmed.
        const qsizetype colon = next.indexOf(u':');
        TSpecsNode entry{next.mid(colon + 1).trimmed(), 0, int(i + 1), {}};
        int groupOf[3] = {-1, -1, -1};
        // Value rows start four lines below the item line and run until the next separator or the
        // end of the list.
        for (qsizetype k = i + 5; k < lines.size() && !isItemSeparator(lines.at(k)); ++k) {
            const QString &line = lines.at(k);
            // Each value row has three fixed-width columns: 0 to 31, 32 to 60, and 61 to 92.
            const QString values[3] = {line.mid(0, 32).trimmed(), line.mid(32, 29).trimmed(), line.mid(61, 32).trimmed()};
            for (int c = 0; c < 3; ++c) {
                if (values[c].isEmpty())
                    continue;
                TSpecsNode value{values[c], icons[c], entry.Line, {}};
                // In compressed mode the values sit directly under the entry. Otherwise each
                // non-empty column gets one group node, created when it is first used, so groups
                // appear in order of first use.
                if (compressed) {
                    entry.Children.push_back(std::move(value));
                    continue;
                }
                if (groupOf[c] < 0) {
                    groupOf[c] = int(entry.Children.size());
                    entry.Children.push_back(TSpecsNode{QLatin1String(groups[c]), icons[c], entry.Line, {}});
                }
                entry.Children[size_t(groupOf[c])].Children.push_back(std::move(value));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

std::vector<TSpecsNode> SubTree(int listType, const QStringList &lines, bool compressed)
{
    std::vector<TSpecsNode> nodes;
    switch (listType) {
    case Interface:
    case Procedural:
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (!isItemSeparator(lines.at(i)))
                continue;
            const QString &item = lines.at(i + 1);
            // Interface captions take the text from column 23 on. Procedural captions join columns
            // 10 to 18 and the rest of the line as "Keyword:Rest".
            const QString caption = listType == Interface
                                        ? CapitalizeFirst(item.mid(23).trimmed())
                                        : CapitalizeFirst(item.mid(10, 9).trimmed()) + u':' + CapitalizeFirst(item.mid(19).trimmed());
            nodes.push_back(TSpecsNode{caption, 0, int(i + 1), {}});
        }
        break;
    case Decisional:
        nodes = decisional(lines);
        break;
    case DataFlow:
        nodes = dataFlow(lines, compressed);
        break;
    // Used-data listings, and any unknown type, get no tree.
    default:
        break;
    }
    return nodes;
}

} // namespace SpecsListing

bool TSpecsListing::IsHeader(const QString &line)
{
    return line.startsWith(kHeaderPrefix);
}

// Example: "/ Post Documentation of Program: SRC\PAY01 Date: x" gives "PAY01". The text is cut at
// "Date:", trimmed, and then everything up to the first backslash is dropped. A line that is not a
// header gives an empty string.
QString TSpecsListing::ProgramOfHeader(const QString &line)
{
    if (!IsHeader(line))
        return QString();
    QString name = line.mid(kHeaderPrefix.size());
    const qsizetype date = name.indexOf(QLatin1String("Date:"));
    if (date >= 0)
        name.truncate(date);
    name = name.trimmed();
    const qsizetype slash = name.indexOf(u'\\');
    if (slash >= 0)
        name = name.mid(slash + 1);
    return name;
}

void TSpecsListing::Parse(const QStringList &lines)
{
    using namespace SpecsListing;
    m_lines.clear();
    m_programs.clear();
    m_descriptors.clear();
    m_headerLines.clear();

    const qsizetype n = lines.size();
    // consumed marks raw lines that the header scan has already interpreted, and descriptorAt maps
    // each header line to its descriptor. The cleaning pass below relies on both.
    std::vector<bool> consumed(size_t(n), false);
    QList<int> descriptorAt(n, -1);
    // A line is free only if it exists and is not a header, so a section's scan stops at the end
    // of the input or at the next header.
    const auto free = [&](qsizetype k) { return k < n && !IsHeader(lines.at(k)); };
    for (qsizetype i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (!IsHeader(line))
            continue;
        const QString program = ProgramOfHeader(line);
        // Consecutive headers naming the same program share one entry in m_programs.
        if (m_programs.isEmpty() || m_programs.constLast() != program)
            m_programs << program;
        TSpecsDescriptor d;
        d.ProgramIndex = int(m_programs.size()) - 1;
        // A listing cut off after its header has no type line.
        if (free(i + 1) && free(i + 2)) {
            QString type = lines.at(i + 2);
            // The type line names the source by its file name; the header may give its folder too.
            qsizetype at = program.isEmpty() ? -1 : type.indexOf(program);
            if (at < 0 && !program.isEmpty())
                at = type.indexOf(program.section(u'\\', -1));
            if (at >= 0)
                type.truncate(at);
            const qsizetype colon = type.indexOf(u':');
            if (colon >= 0)
                type.truncate(colon);
            // The line directly after the header is never consumed, so the cleaning pass keeps it
            // unless it is empty or repeats the line before it.
            d.ListType = ListTypeOf(type.mid(1).trimmed());
            consumed[size_t(i + 2)] = true;
            qsizetype k = i + 3;
            QStringList comment;
            for (; free(k) && !lines.at(k).startsWith(QLatin1String("+--")); ++k) {
                // Each comment line loses its first character and up to two trailing characters.
                // Example: "| abc |" becomes " abc |", then " abc", then "abc". The clamp keeps
                // chopped within the shortened line, so a lone "|" yields an empty string.
                comment << lines.at(k).mid(1).chopped(qMin<qsizetype>(2, qMax<qsizetype>(0, lines.at(k).size() - 1))).trimmed();
                consumed[size_t(k)] = true;
            }
            d.Comment = comment.join(QStringLiteral("\r\n"));
            for (; free(k) && lines.at(k).startsWith(QLatin1String("+--")); ++k)
                consumed[size_t(k)] = true;
            // Data-flow listings have no table header. For other types, the line after the frames
            // is the header, with its '|' replaced by spaces, and one frame line directly after it
            // is consumed too.
            if (d.ListType != DataFlow && free(k)) {
                d.TableHeader = lines.at(k);
                replaceBars(d.TableHeader);
                consumed[size_t(k)] = true;
                ++k;
                if (free(k) && lines.at(k).startsWith(QLatin1String("+--")))
                    consumed[size_t(k)] = true;
            }
        }
        descriptorAt[i] = int(m_descriptors.size());
        m_descriptors << d;
    }

    // Cleaning: what is left are headers and content, without blank lines,
    // frames drawn alike and repeated lines once.
    const QString frame = FrameLine();
    bool started = false;
    // Lines before the first header are never kept. Only identical adjacent lines are collapsed,
    // which is checked after "+--" frames have been redrawn as FrameLine, so frames of different
    // widths merge.
    for (qsizetype i = 0; i < n; ++i) {
        const int descriptor = descriptorAt.at(i);
        if (descriptor >= 0) {
            started = true;
            // m_headerLines gets one entry per header, in the same order as m_descriptors, so the
            // k-th entry gives the k-th descriptor's header position.
            m_headerLines << int(m_lines.size());
            m_lines << lines.at(i);
            continue;
        }
        if (!started || consumed[size_t(i)] || lines.at(i).isEmpty())
            continue;
        const QString line = lines.at(i).startsWith(QLatin1String("+--")) ? frame : lines.at(i);
        if (!m_lines.isEmpty() && m_lines.constLast() == line)
            continue;
        m_lines << line;
    }
    for (qsizetype k = 0; k < m_descriptors.size(); ++k) {
        // Content starts after the header line and runs up to the next header, or to the end of
        // m_lines for the last descriptor.
        const int first = m_headerLines.at(k) + 1;
        const int end = k + 1 < m_headerLines.size() ? m_headerLines.at(k + 1) : int(m_lines.size());
        m_descriptors[k].FirstContentLine = first;
        m_descriptors[k].ContentLineCount = end - first;
    }
}

void TSpecsListing::Load(const QString &path, const QString &languageCode)
{
    QStringList lines;
    int read = 0;
    QString failure;
    // The files' lines are joined in the order FilesToRead returns them. A file that fails to read
    // is skipped and only its message is kept. The load throws only when no file could be read,
    // using the last failure message or a "doesn't exist" message if there was none.
    for (const QString &file : SpecsListing::FilesToRead(path, languageCode)) {
        try {
            lines << TextFile::readLines(file);
            ++read;
        } catch (const EFileError &e) {
            failure = e.message();
        }
    }
    if (read == 0)
        throw EFileError(failure.isEmpty() ? QStringLiteral("File ") + path + QStringLiteral(" doesn't exist") : failure);
    Parse(lines);
}

QStringList TSpecsListing::ContentOf(int descriptor) const
{
    if (descriptor < 0 || descriptor >= m_descriptors.size())
        return {};
    const TSpecsDescriptor &d = m_descriptors.at(descriptor);
    // Bars are replaced only in the returned copy. m_lines keeps the raw text that the cleaning
    // comparisons used.
    QStringList content = m_lines.mid(d.FirstContentLine, d.ContentLineCount);
    for (QString &line : content)
        replaceBars(line);
    return content;
}

// ---- Module specifications ----------------------------------------------------------------

namespace SpecsObj {

namespace {
// Sections are numbered 1 to 10. Each of these three arrays is indexed by section minus 1, and
// valid() guards every lookup.
const char *const kTitles[] = {"INCLUDES", "DEFINES", "CLASSES", "METHODS/PROCEDURES", "FUNCTION REFERENCES",
                               "FUNCTION INTERFACES", "DATA ATTRIBUTES", "FILE/DB ACCESSES", "CONDITION LOGIC", "TEST CASES"};
const char *const kCaptions[] = {"Includes", "Defines", "Classes", "Methods/Procedures", "Function references",
                                 "Function interfaces", "Data attributes", "File/DB accesses", "Condition logic", "Test cases"};
const char *const kComments[] = {"This section contains the includes used in the source module",
                                 "This section contains the defines used in the source module",
                                 "CLASSES", "METHODS/PROCEDURES", "FUNCTIONS REFERENCES", "FUNCTION INTERFACES",
                                 "DATA ATTRIBUTES", "FILE/DB ACCESSES", "CONDITION LOGIC", "TEST CASES"};
const QString kBanner = QStringLiteral("|          O S T R I N   M O D U L E   S P E C I F I C A T I O N");
const QString kShortFrame = QStringLiteral("|      :+----------");

bool valid(int section)
{
    return section >= 1 && section <= 10;
}
} // namespace

QString SectionCaption(int section)
{
    return valid(section) ? QLatin1String(kCaptions[section - 1]) : QString();
}

QString SectionComment(int section)
{
    return valid(section) ? QLatin1String(kComments[section - 1]) : QString();
}

QString SectionTitle(int section)
{
    return valid(section) ? QLatin1String(kTitles[section - 1]) : QString();
}

// Titles are matched by prefix in section order, and the first match wins. Text that starts with
// no title gives 0.
int SectionOfTitle(const QString &text)
{
    for (int s = 1; s <= 10; ++s)
        if (text.startsWith(QLatin1String(kTitles[s - 1])))
            return s;
    return 0;
}

QString FrameLine()
{
    return u'+' + QString(118, u'-') + u'+';
}

QString Separator()
{
    return u'+' + QString(53, u'-');
}

bool IsBanner(const QString &line)
{
    return line.startsWith(kBanner);
}

// After Parse rewrites item lines, the source line number occupies the first five characters and
// the referenced name starts at column 6.
int ItemSourceLine(const QString &line)
{
    return integerIn(line.left(5));
}

QString ReferencedName(const QString &line)
{
    return line.mid(6).trimmed();
}

// Returns the start and length of the name within the source line, or {-1, 0}. It first looks for
// "name(". Failing that, it looks for the name minus its last character, with trailing whitespace
// trimmed. Example: "PRINT" in "x = PRINT (a)" misses "PRINT(", finds "PRIN" at 4, and returns {4,
// 5}. The length is clipped at the end of the line.
QPair<int, int> FindReference(const QString &sourceLine, const QString &name)
{
    if (name.isEmpty())
        return {-1, 0};
    qsizetype at = sourceLine.indexOf(name + u'(');
    if (at < 0) {
        const QString shorter = trimmedEnd(name.chopped(1));
        if (!shorter.isEmpty())
            at = sourceLine.indexOf(shorter);
    }
    if (at < 0)
        return {-1, 0};
    return {int(at), int(qMin<qsizetype>(name.size(), sourceLine.size() - at))};
}

bool HasSourceLines(int section)
{
    return (section >= 4 && section <= 7) || section == 10;
}

std::vector<TSpecsNode> SubTree(int section, const QStringList &lines)
{
    const QString separator = Separator();
    const auto caption = [](const QString &line) { return CollapseWhitespace(line.mid(6)); };
    std::vector<TSpecsNode> nodes;
    if (section == 5) {
        // Lines before the first separator (past the caption) stand directly below the section.
        int group = -1;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.startsWith(separator)) {
                // A separator on the last line creates no group. The extra increment in that case
                // only ends the loop.
                if (i + 1 < lines.size()) {
                    nodes.push_back(TSpecsNode{caption(lines.at(i + 1)), 9, int(i + 1), {}});
                    group = int(nodes.size()) - 1;
                }
                ++i;
                continue;
            }
            TSpecsNode reference{caption(line), 10, int(i), {}};
            if (group < 0)
                nodes.push_back(std::move(reference));
            else
                nodes[size_t(group)].Children.push_back(std::move(reference));
        }
        return nodes;
    }
    // Only sections 4, 6, 7 and 10 get a flat list of items. Every other section number yields an
    // empty tree.
    if (section != 4 && section != 6 && section != 7 && section != 10)
        return nodes;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // In section 10, a separator may also start at column 6.
        if (line.startsWith(separator) || (section == 10 && line.mid(6).startsWith(separator))) {
            nodes.push_back(TSpecsNode{caption(lines.at(i + 1)), 11, int(i + 1), {}});
            ++i;
        }
    }
    return nodes;
}

} // namespace SpecsObj

void TSpecsObjListing::Parse(const QStringList &input)
{
    using namespace SpecsObj;
    m_lines.clear();
    m_programs.clear();
    m_descriptors.clear();

    // The "/" line appended to the input lets a frame on the last real line look at a following
    // line. That line yields no section, and removed() drops it because it starts with '/'.
    QStringList lines = input;
    lines << QStringLiteral("/");
    const qsizetype n = lines.size();
    std::vector<bool> consumed(size_t(n), false);
    QList<int> sectionAt(n, 0);
    QList<int> programAt(n, -1);
    const QString frame = FrameLine();
    for (qsizetype i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (IsBanner(line)) {
            // The source name is read from the sixth line after the banner, following "SOURCE
            // NAME:". It is cut at the first space, and everything up to the first backslash is
            // dropped. lines.value gives an empty string past the end.
            QString name = lines.value(i + 6);
            const qsizetype at = name.indexOf(QLatin1String("SOURCE NAME:"));
            name = at < 0 ? QString() : name.mid(at + 12).trimmed();
            const qsizetype blank = name.indexOf(u' ');
            if (blank >= 0)
                name.truncate(blank);
            const qsizetype slash = name.indexOf(u'\\');
            if (slash >= 0)
                name = name.mid(slash + 1);
            // Only a banner that starts a new program has its lines, from the one before it to six
            // after it, marked consumed. The scan skips six lines after every banner.
            if (m_programs.isEmpty() || m_programs.constLast() != name) {
                m_programs << name;
                for (qsizetype k = qMax<qsizetype>(0, i - 1); k <= qMin(i + 6, n - 1); ++k)
                    consumed[size_t(k)] = true;
            }
            i += 6;
            continue;
        }
        if (line.startsWith(frame) && i + 1 < n) {
            const QString &title = lines.at(i + 1);
            // A section title is the line after a full frame, read from column 9.
            const int section = title.isEmpty() || title.startsWith(u'/') ? 0 : SectionOfTitle(title.mid(9));
            if (section > 0) {
                // Sections before any banner: a listing cut at its top still shows them.
                if (m_programs.isEmpty())
                    m_programs << QStringLiteral("?");
                sectionAt[i + 1] = section;
                programAt[i + 1] = int(m_programs.size()) - 1;
            }
        }
    }

    const QString blankBox = u'|' + QString(118, u' ') + u'|';
    // Besides consumed lines, empty lines, lines starting with '/', full frames and blank boxes
    // are dropped, as are lines whose columns 8 to 27 are blank. Section title lines are kept
    // regardless, and nothing before the first title is kept.
    const auto removed = [&](qsizetype i) {
        const QString &line = lines.at(i);
        return consumed[size_t(i)] || line.isEmpty() || line.startsWith(u'/') || line == frame
               || line.mid(8, 20).trimmed().isEmpty() || line == blankBox;
    };
    QList<int> captions;
    for (qsizetype i = 0; i < n; ++i) {
        const bool caption = sectionAt.at(i) > 0;
        if (!caption && (captions.isEmpty() || removed(i)))
            continue;
        QString line = lines.at(i);
        // Short frames are redrawn as Separator, which SubTree searches for. An item line such as
        // "| 00123:CALL X" becomes "00123 CALL X", which puts the number in the first five
        // characters and the name at column 6.
        if (line.startsWith(kShortFrame))
            line = Separator();
        else if (line.startsWith(QLatin1String("| ")) && line.size() > 7 && line.at(7) == u':')
            line = line.mid(2, 5) + u' ' + line.mid(8);
        if (caption) {
            captions << int(m_lines.size());
            // FirstContentLine points at the section's own title line, so its content includes the
            // title. This is why SubTree starts reading at index 1 or after a separator.
            m_descriptors << TSpecsObjDescriptor{programAt.at(i), sectionAt.at(i), int(m_lines.size()), 0};
        }
        m_lines << line;
    }
    QList<TSpecsObjDescriptor> kept;
    for (qsizetype k = 0; k < m_descriptors.size(); ++k) {
        TSpecsObjDescriptor d = m_descriptors.at(k);
        const int end = k + 1 < captions.size() ? captions.at(k + 1) : int(m_lines.size());
        d.ContentLineCount = end - d.FirstContentLine;
        // A section whose content is only its title line is dropped.
        if (d.ContentLineCount > 1)
            kept << d;
    }
    m_descriptors = kept;
}

void TSpecsObjListing::Load(const QString &path)
{
    // Read errors from TextFile::readLines are not caught here and reach the caller.
    Parse(TextFile::readLines(path));
}

QStringList TSpecsObjListing::ContentOf(int descriptor) const
{
    if (descriptor < 0 || descriptor >= m_descriptors.size())
        return {};
    const TSpecsObjDescriptor &d = m_descriptors.at(descriptor);
    QStringList content = m_lines.mid(d.FirstContentLine, d.ContentLineCount);
    for (QString &line : content) {
        replaceBars(line);
        // Trailing spaces, including those left by replaced bars, are cut from each returned line.
        line = trimmedEnd(line);
    }
    return content;
}

// ---- Requirement listings ----------------------------------------------------------------

namespace SpecsGer {

QList<TObjectEntry> Objects(const QStringList &lines)
{
    static const QString prefix = QStringLiteral("|   OBJECT: ");
    QList<TObjectEntry> entries;
    QSet<QString> seen;
    // An object name is the text after the prefix, up to its last '|', with trailing spaces
    // removed. Only the first occurrence of each name is listed, and its Line is the line's index
    // plus one.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(prefix))
            continue;
        QString name = lines.at(i).mid(prefix.size());
        const qsizetype bar = name.lastIndexOf(u'|');
        if (bar >= 0)
            name.truncate(bar);
        name = trimmedEnd(name);
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        entries << TObjectEntry{name, int(i + 1)};
    }
    return entries;
}

QList<TObjectEntry> Narrow(const QList<TObjectEntry> &entries, const QString &typed)
{
    // A leading '*' matches the rest anywhere in the name, so "*pay" finds "MONTHLY_PAY". Without
    // it, the name must start with the typed text. Both ignore case, and "*" alone keeps every
    // entry.
    if (typed.isEmpty())
        return entries;
    const bool within = typed.startsWith(u'*');
    const QString text = within ? typed.mid(1) : typed;
    QList<TObjectEntry> kept;
    for (const TObjectEntry &e : entries)
        if (within ? e.Name.contains(text, Qt::CaseInsensitive) : e.Name.startsWith(text, Qt::CaseInsensitive))
            kept << e;
    return kept;
}

} // namespace SpecsGer
