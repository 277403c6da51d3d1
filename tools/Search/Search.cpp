// The search program: definitions from the analysers' parsers, uses from
// their references (calls, PERFORMs, data uses) and, where the parsers keep
// none, from the source lines themselves.
#include "Search.h"

#include "CobolRun.h"
#include "CodePage1250.h"
#include "Errors.h"
#include "TextFile.h"
#include "ToolRuntime.h"

#ifdef QUENBAR_SEARCH_JAVA
#include "Java.h"
#endif

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Search {

namespace {

// The name of the file whose presence in the output directory cancels the run; runSearch checks
// for it before each source.
const QString kSemaphore = QStringLiteral("Semaphore.xml");
// A source larger than 64 MiB (67,108,864 bytes) is reported as not searched and is never read.
constexpr qint64 kMaxSourceBytes = qint64(64) * 1024 * 1024;

struct KindRow
{
    Kind kind;
    const char *code;
    const char *name;
};
// kindOf and kindName both scan this table, so a kind without a row can be neither parsed nor
// named.
const KindRow kKinds[] = {
    {Kind::Program, "PROG", "program"},   {Kind::Copybook, "COPY", "copybook"}, {Kind::DataItem, "DATA", "data item"},
    {Kind::Paragraph, "PARA", "paragraph"}, {Kind::Class, "CLAS", "class"},     {Kind::Method, "METH", "method"},
};

// Takes a one-based line number and returns the trimmed text of that line, cut to 160 characters;
// a number outside the list gives an empty string through value().
QString trimmedLine(const QStringList &lines, int line)
{
    return lines.value(line - 1).trimmed().left(160);
}

// Whole-word occurrences: a word character on neither side.
bool containsWord(const QString &line, const QString &word, bool cobol)
{
    // COBOL names may contain hyphens, so "-" counts as part of a word there; in Java "$" does.
    // For example, searching "CUST" in "MOVE CUST-NO" is no hit in COBOL.
    const auto isWordChar = [cobol](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || (cobol ? c == u'-' : c == u'$');
    };
    const Qt::CaseSensitivity cs = cobol ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Every occurrence is tried, not only the first, so "XNAME NAME" still matches NAME at its
    // second, whole-word occurrence. COBOL matching ignores case; Java matching does not.
    for (qsizetype at = line.indexOf(word, 0, cs); at >= 0; at = line.indexOf(word, at + 1, cs)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordChar(line[at - 1])) && (end >= line.size() || !isWordChar(line[end])))
            return true;
    }
    return false;
}

// A fixed-format comment line (indicator "*" or "/" in column 7).
bool cobolComment(const QString &line)
{
    // Column 7 is index 6; a line of six characters or fewer has no indicator and counts as code.
    return line.size() > 6 && (line[6] == u'*' || line[6] == u'/');
}

// Definitions and uses come from the parser's structures for the kind asked; hit lines are
// one-based, as the parser reports them.
std::vector<Hit> searchCobol(const QByteArray &bytes, Kind kind, const QString &name, const QString &fileBaseName)
{
    std::vector<Hit> hits;
    const QString text = CodePage1250::decode(bytes);
    const QStringList lines = TextFile::splitLines(text);
    const auto same = [&name](const QString &other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
    const auto add = [&](bool def, int line, const QString &what) { hits.push_back({def, line, what, trimmedLine(lines, line)}); };
    // Copybooks stay unexpanded: each file answers for its own text.
    Cobol::CopyLibrary library([](const QString &, const QString &) { return QString(); });
    const Cobol::Settings settings;
    const Cobol::SourceAnalysis a = Cobol::analyseSource(text, library, settings, false);
    switch (kind) {
    case Kind::Program:
        for (const Cobol::Program &p : a.parsed.programs) {
            if (!same(p.name))
                continue;
            // The program starts at its division header; the name stands a few lines on.
            int at = p.line;
            // Looks at most 30 lines on from the program's start for PROGRAM-ID; when none is
            // found, the hit stays on the start line.
            for (int l = p.line; l < qMin<int>(int(lines.size()), p.line + 30); ++l)
                if (lines[l - 1].contains(QLatin1String("PROGRAM-ID"), Qt::CaseInsensitive)) {
                    at = l;
                    break;
                }
            add(true, at, QStringLiteral("PROGRAM-ID"));
        }
        // A program's uses are the CALL targets recorded in every paragraph of every program in
        // this file.
        for (const Cobol::Program &p : a.parsed.programs)
            for (const Cobol::Paragraph &pa : p.paragraphs)
                for (const Cobol::ProcRef &r : pa.calls)
                    if (same(r.target))
                        add(false, r.line, QStringLiteral("CALL"));
        break;
    case Kind::Copybook: {
        if (same(fileBaseName) && a.parsed.programs.empty())
            add(true, 1, QStringLiteral("copybook"));
        // Matches COPY or INCLUDE, an optional quote, the name, then a quote, period, blank or
        // line end. "COPY CUSTREC." matches CUSTREC; "COPY CUSTRECX" does not.
        const QRegularExpression copy(QStringLiteral("\\b(COPY|INCLUDE)\\s+[\"']?") + QRegularExpression::escape(name) + QStringLiteral("([\"'.\\s]|$)"),
                                      QRegularExpression::CaseInsensitiveOption);
        for (int l = 0; l < lines.size(); ++l)
            if (!cobolComment(lines[l]) && copy.match(lines[l]).hasMatch())
                add(false, l + 1, QStringLiteral("COPY"));
        break;
    }
    case Kind::DataItem: {
        for (const Cobol::Program &p : a.parsed.programs) {
            for (const Cobol::DataItem &d : p.data)
                if (!d.fromCopy && same(d.name))
                    add(true, d.line, QStringLiteral("level %1").arg(d.level, 2, 10, QLatin1Char('0')));
            // The parser keys uses by upper-case name; a name it never saw gives an empty list.
            for (const int l : p.uses.value(name.toUpper()))
                add(false, l, QStringLiteral("reference"));
        }
        // Only a file without programs, such as a copybook, is scanned line by line for level
        // entries; programs take their data items from the parser.
        if (a.parsed.programs.empty()) {
            // A copybook's entries: a level number and the name.
            const QRegularExpression entry(QStringLiteral("^\\s*(\\d{1,2})\\s+") + QRegularExpression::escape(name) + QStringLiteral("(\\s|\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
            for (int l = 0; l < lines.size(); ++l) {
                if (cobolComment(lines[l]))
                    continue;
                // When columns 1-6 hold a positive number, the text from column 8 is matched.
                // "000100 05 CUST-NO PIC X." becomes "05 CUST-NO PIC X." and gives "level 05"; a
                // blank sequence area leaves the whole line.
                const QString body = lines[l].size() > 7 && lines[l].left(6).trimmed().toInt() > 0 ? lines[l].mid(7) : lines[l];
                const QRegularExpressionMatch m = entry.match(body);
                if (m.hasMatch())
                    add(true, l + 1, QStringLiteral("level %1").arg(m.captured(1).rightJustified(2, u'0')));
            }
        }
        break;
    }
    case Kind::Paragraph:
        for (const Cobol::Program &p : a.parsed.programs)
            for (const Cobol::Paragraph &pa : p.paragraphs) {
                if (!pa.name.isEmpty() && same(pa.name))
                    add(true, pa.line, pa.isSection ? QStringLiteral("SECTION") : QStringLiteral("paragraph"));
                // A PERFORM counts as a use when the name is either its start or its THRU end.
                for (const Cobol::ProcRef &r : pa.performs)
                    if (same(r.target) || same(r.thru))
                        add(false, r.line, QStringLiteral("PERFORM"));
                for (const Cobol::ProcRef &r : pa.gotos)
                    if (same(r.target))
                        add(false, r.line, QStringLiteral("GO TO"));
            }
        break;
    // These kinds give no hits in COBOL.
    case Kind::Class:
    case Kind::Method:
        break;
    }
    return hits;
}

#ifdef QUENBAR_SEARCH_JAVA
// Java hits come from the analyser's types, methods, fields and calls; a file it cannot analyse
// gives no hits.
std::vector<Hit> searchJava(const QByteArray &bytes, Kind kind, const QString &name)
{
    std::vector<Hit> hits;
    const Java::Source s = Java::analyse(bytes);
    if (s.failed)
        return hits;
    const QStringList &lines = s.lines;
    const auto add = [&](bool def, int line, const QString &what) { hits.push_back({def, line, what, trimmedLine(lines, line)}); };
    // Uses found in the text: each line holding the name as a whole, case-sensitive word, except
    // the definition lines and lines that start like a comment. Each is labelled import, new or
    // reference.
    const auto wordUses = [&](const std::vector<int> &definitionLines) {
        for (int l = 0; l < lines.size(); ++l) {
            if (std::find(definitionLines.begin(), definitionLines.end(), l + 1) != definitionLines.end())
                continue;
            const QString t = lines[l].trimmed();
            if (t.startsWith(QLatin1String("//")) || t.startsWith(u'*') || t.startsWith(QLatin1String("/*")))
                continue;
            if (!containsWord(lines[l], name, false))
                continue;
            add(false, l + 1, t.startsWith(QLatin1String("import ")) ? QStringLiteral("import")
                              : lines[l].contains(QStringLiteral("new ") + name) ? QStringLiteral("new")
                                                                                : QStringLiteral("reference"));
        }
    };
    switch (kind) {
    case Kind::Program:
    case Kind::Class: {
        std::vector<int> defs;
        // Program and Class both search types, matching the simple or the qualified name.
        for (const Java::Type &t : s.types)
            if (t.name == name || t.qualifiedName == name) {
                add(true, t.line, t.kind);
                defs.push_back(t.line);
            }
        wordUses(defs);
        break;
    }
    case Kind::Method:
        for (const Java::Method &m : s.methods)
            if (m.name == name)
                add(true, m.line, m.isConstructor ? QStringLiteral("constructor") : QStringLiteral("method"));
        for (const Java::Method &m : s.methods)
            for (const Java::Call &c : m.calls)
                if (c.text == name || c.text.endsWith(u'.' + name))
                    add(false, c.line, QStringLiteral("call"));
        break;
    case Kind::DataItem: {
        std::vector<int> defs;
        for (const Java::Type &t : s.types)
            for (const Java::Field &f : t.fields)
                if (f.name == name) {
                    add(true, f.line, QStringLiteral("field"));
                    defs.push_back(f.line);
                }
        // Without a field of that name in this file no uses are looked for, so a field's uses are
        // only reported where it is declared.
        if (!defs.empty())
            wordUses(defs);
        break;
    }
    case Kind::Copybook:
    case Kind::Paragraph:
        break;
    }
    return hits;
}
#endif

} // namespace

// Surrounding blanks are ignored, and either the code or the name matches in any case: " data item
// " or "data" gives DataItem. kind is left unchanged when the result is false.
bool kindOf(const QString &searchType, Kind &kind)
{
    const QString t = searchType.trimmed();
    for (const KindRow &row : kKinds)
        if (t.compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
            kind = row.kind;
            return true;
        }
    return false;
}

QString kindName(Kind kind)
{
    for (const KindRow &row : kKinds)
        if (row.kind == kind)
            return QLatin1String(row.name);
    return QString();
}

// When built without Java support, Java files give no hits.
std::vector<Hit> searchSource(const QByteArray &bytes, bool java, Kind kind, const QString &name, const QString &fileBaseName)
{
    std::vector<Hit> hits;
#ifdef QUENBAR_SEARCH_JAVA
    hits = java ? searchJava(bytes, kind, name) : searchCobol(bytes, kind, name, fileBaseName);
#else
    if (!java)
        hits = searchCobol(bytes, kind, name, fileBaseName);
#endif
    // Definitions sort before uses, each group by line; std::unique then drops adjacent hits that
    // are equal in kind, line and label.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return a.definition != b.definition ? a.definition : a.line < b.line;
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Hit &a, const Hit &b) { return a.definition == b.definition && a.line == b.line && a.what == b.what; }),
               hits.end());
    return hits;
}

// Reads the job through ToolRuntime, searches each staged source and writes the definitions and
// uses to Search.txt, noting progress in Exports/<system>.log and on standard output.
int runSearch(const QStringList &arguments)
{
    using ToolRuntime::now;
    using ToolRuntime::out;
    const QString program = QStringLiteral("Search");
    ToolRuntime::ToolStart start;
    // A nonzero status from startTool ends the run at once with that status.
    if (const int status = ToolRuntime::startTool(program, arguments, {kSemaphore, QStringLiteral("Search.txt")},
                                                  {QStringLiteral("Exports")}, start))
        return status;
    const QString &outDir = start.outDir, &inputDir = start.inputDir;
    const ToolRuntime::JobParameters &job = start.job;
    ToolRuntime::ProductLog log(outDir + QStringLiteral("/Exports/") + job.system + QStringLiteral(".log"));
    const auto note = [&](const QString &line) {
        log.add(QStringLiteral("%1 %2 %3").arg(now(), program, line));
        out(program + QStringLiteral(": ") + line);
    };
    const QString resultPath = outDir + QStringLiteral("/Search.txt");
    const QString searchType = job.parameters.value(QStringLiteral("SEARCHTYPE"));
    const QString name = job.parameters.value(QStringLiteral("SEARCHNAME")).trimmed();
    Kind kind = Kind::Program;
    QStringList report;
    report << QStringLiteral("Search of %1 %2, %3").arg(job.product, job.system, now());
    // A bad search type or an empty name still writes a short Search.txt stating the problem;
    // failing to write it is only noted, and the exit is ExitBadParameterFile.
    if (!kindOf(searchType, kind) || name.isEmpty()) {
        const QString problem = name.isEmpty() ? QStringLiteral("No name to search for was given")
                                               : QStringLiteral("Unknown search type \"%1\"").arg(searchType);
        report << problem;
        note(problem);
        try {
            TextFile::writeLines(resultPath, report);
        } catch (const EQuenbarError &e) {
            note(QStringLiteral("Search.txt not written: ") + e.message());
        }
        log.flush(true);
        return ExitBadParameterFile;
    }
    report << QStringLiteral("Searched for %1 \"%2\" in %3 source(s)").arg(kindName(kind), name).arg(job.files.size());
    QStringList definitions, uses;
    int failed = 0;
    bool cancelled = false;
    const QString semaphore = outDir + u'/' + kSemaphore;
    for (const ToolRuntime::JobFile &file : job.files) {
        // Sources after the cancellation point are not searched, but the partial report is still
        // written.
        if (QFileInfo::exists(semaphore)) {
            cancelled = true;
            break;
        }
        const QString staged = QString(file.staged).replace(u'\\', u'/');
        const QString path = inputDir + u'/' + staged;
        const QFileInfo info(path);
        // Unsafe, missing, non-regular or oversized staged files are counted as failures and
        // skipped; the run goes on with the next file.
        if (!ToolRuntime::safeRelative(file.staged) || !info.isFile() || info.size() > kMaxSourceBytes) {
            note(QStringLiteral("%1 (%2): not searched").arg(file.staged, file.orig));
            ++failed;
            continue;
        }
        // The original path is shown with backslashes. Its last segment decides Java by a
        // case-insensitive "java" suffix and gives the base name for copybook matching:
        // "src/CUSTREC.cpy" gives "CUSTREC".
        const QString orig = QString(file.orig).replace(u'/', u'\\');
        const QString origFile = orig.section(u'\\', -1);
        const bool java = QFileInfo(origFile).suffix().compare(QLatin1String("java"), Qt::CaseInsensitive) == 0;
        std::vector<Hit> hits;
        try {
            hits = searchSource(TextFile::readBytes(path), java, kind, name, QFileInfo(origFile).completeBaseName());
        } catch (const EQuenbarError &e) {
            note(QStringLiteral("%1 (%2): cannot be read: %3").arg(file.staged, file.orig, e.message()));
            ++failed;
            continue;
        }
        // Columns: the original path cut and padded to 60 characters, the line right-aligned in 6,
        // the label padded to 12, then the source text.
        for (const Hit &h : hits)
            (h.definition ? definitions : uses)
                << QStringLiteral("  %1 line %2  %3 %4").arg(orig.left(60), -60).arg(h.line, 6).arg(h.what, -12).arg(h.text);
    }
    report << QString() << QStringLiteral("Definitions");
    report << (definitions.isEmpty() ? QStringList{QStringLiteral("  (none)")} : definitions);
    report << QString() << QStringLiteral("Uses");
    report << (uses.isEmpty() ? QStringList{QStringLiteral("  (none)")} : uses);
    report << QString();
    if (cancelled)
        report << QStringLiteral("Cancelled: %1 found").arg(kSemaphore);
    report << QStringLiteral("%1 definition(s), %2 use(s)").arg(definitions.size()).arg(uses.size());
    bool written = true;
    try {
        TextFile::writeLines(resultPath, report);
    } catch (const EQuenbarError &e) {
        note(QStringLiteral("Search.txt not written: ") + e.message());
        written = false;
    }
    note(QStringLiteral("%1 \"%2\": %3 definition(s), %4 use(s) in %5 source(s)%6")
             .arg(kindName(kind), name).arg(definitions.size()).arg(uses.size()).arg(job.files.size())
             .arg(cancelled ? QStringLiteral(", cancelled") : QString()));
    log.flush(true);
    // Cancellation takes precedence. Otherwise any unsearched source, an unwritten result or a
    // failed log gives ExitSourcesFailed.
    if (cancelled)
        return ExitCancelled;
    return failed > 0 || !written || log.failed() ? ExitSourcesFailed : ExitOk;
}

} // namespace Search
