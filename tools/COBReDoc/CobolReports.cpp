// The analysis of one source and the texts of its results: metrics,
// deficiency report, specification listings and the XML metric summary.
#include "CobolRun.h"

#include "Errors.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace Cobol {

using ToolRuntime::fixed3;

// Holds the metric table in the fixed order that Metrics::value and the normalisation in
// Metrics::finish index by position, so an entry must not be moved without changing both switches.
// Group 0 is size (left out of both averages), group 1 complexity, any other group quality; the
// flag marks ratios, printed with three decimals instead of rounded.
const std::vector<MetricDef> &metricDefinitions()
{
    static const std::vector<MetricDef> defs{
        {"STMT", "Number of executable statements", 0, false},
        {"NEST", "Maximal nesting depth of conditions", 1, false},
        {"CYCL", "Cyclomatic complexity (McCabe)", 1, false},
        {"PARA", "Number of paragraphs", 0, false},
        {"LOCS", "Lines of code without comments", 0, false},
        {"COMM", "Comment lines per statement", 0, true},
        {"CALL", "Number of CALL statements", 1, false},
        {"FILE", "Number of files accessed", 0, false},
        {"CMTQ", "Degree of commenting", 2, true},
        {"STRQ", "Degree of structuredness", 2, true},
        {"MODQ", "Degree of modularity", 2, true},
        {"CONF", "Degree of conformity to the rules", 2, true},
    };
    return defs;
}

// Titles of the five specification lists, picked by specLines as listType - 1; specFor returns the
// same 1-based numbers.
QStringList specDefinitions()
{
    return {QStringLiteral("Interface  Structure"), QStringLiteral("Procedural Structure"),
            QStringLiteral("Decisional Structure"), QStringLiteral("Data Flow  Structure"),
            QStringLiteral("Used Data  Structure")};
}

// ---- Definitions ------------------------------------------------------------

int Settings::weight(size_t metric) const
{
    // Without definitions a weight sits at the metric's own index and a missing one counts 1. With
    // definitions weights belong to file entries, so a metric takes the largest weight among
    // entries mapped to it and 0 if no entry maps to it. Example: entries 3 and 7 both map to CYCL
    // with weights 2 and 5, giving 5.
    if (!definitions)
        return metric < weights.size() ? weights[metric] : 1;
    int w = 0;
    for (size_t e = 0; e < metricOf.size(); ++e)
        if (metricOf[e] == int(metric))
            w = qMax(w, e < weights.size() ? weights[e] : 1);
    return w;
}

// If every metric in this metric's group weighs 0, each member counts 1 instead. This keeps
// Metrics::finish from dividing by a zero total: an all-zero complexity group still averages NEST,
// CYCL and CALL equally.
int Settings::groupWeight(size_t metric) const
{
    const auto &defs = metricDefinitions();
    for (size_t k = 0; k < defs.size(); ++k)
        if (defs[k].group == defs[metric].group && weight(k) > 0)
            return weight(metric);
    return 1;
}

bool Settings::rule(int r) const
{
    // Input rules cannot be switched off by any tick.
    if (isInputRule(r))
        return true;
    // Rules are numbered from 1, so rule r is ticked at r - 1; a rule past the end of the list
    // counts as ticked.
    if (!definitions)
        return size_t(r - 1) >= rules.size() || rules[size_t(r - 1)];
    // With definitions a rule is on when any entry mapped to it is ticked or has no tick stored. A
    // rule that no entry maps to is off, unlike spec below.
    for (size_t e = 0; e < ruleOf.size(); ++e)
        if (ruleOf[e] == r && (e >= rules.size() || rules[e]))
            return true;
    return false;
}

bool Settings::spec(int type) const
{
    // Same 1-based indexing as rule: a type past the end of the list is shown.
    if (!definitions)
        return size_t(type - 1) >= specs.size() || specs[size_t(type - 1)];
    bool listed = false;
    for (size_t e = 0; e < specOf.size(); ++e)
        if (specOf[e] == type) {
            listed = true;
            if (e >= specs.size() || specs[e])
                return true;
        }
    // A list the definitions do not offer cannot be unticked.
    return !listed;
}

QString Settings::ruleName(int r) const
{
    // The name is the text of the first definition entry mapped to the rule; without definitions,
    // or with none mapped, the built-in text is used.
    if (definitions)
        for (size_t e = 0; e < ruleOf.size(); ++e)
            if (ruleOf[e] == r)
                return ruleNames.value(qsizetype(e));
    return ruleText(r);
}

namespace {

// Maps a free-text rule entry to a rule number by keywords in its upper-cased text, and returns 0
// for an unknown entry. The first test that matches wins, so order matters: "Fall through" also
// contains THROUGH but yields RuleFallThrough because FALL is tested first, and "GO TO in nested
// IF" yields RuleGoTo.
int ruleFor(const QString &entry)
{
    const QString u = entry.toUpper();
    const auto has = [&](const char *w) { return u.contains(QLatin1String(w)); };
    if (has("GO TO") || has("GOTO"))
        return RuleGoTo;
    if (has("ALTER"))
        return RuleAlter;
    if (has("FALL"))
        return RuleFallThrough;
    if (has("THRU") || has("THROUGH"))
        return RulePerformThru;
    if (has("WHEN OTHER"))
        return RuleNoWhenOther;
    if (has("DEAD") || has("NEVER PERFORMED") || has("UNREACHABLE"))
        return RuleDeadParagraph;
    // COPY alone is not enough: it must come with a missing or a recursive wording.
    if (has("COPY") && (has("NOT FOUND") || has("MISSING")))
        return RuleMissingCopybook;
    if (has("COPY") && (has("ITSELF") || has("RECURSIVE")))
        return RuleRecursiveCopybook;
    if (has("UNBALANCED") || has("SCOPE TERMINATOR"))
        return RuleUnbalancedScope;
    if (has("NOT COBOL"))
        return RuleNotCobol;
    if (has("NEXT SENTENCE"))
        return RuleNextSentence;
    if (has("NESTED IF"))
        return RuleNestedIf;
    if (has("STOP RUN"))
        return RuleStopRunInSubprogram;
    if (has("LITERAL"))
        return RuleLiteralComparison;
    if (has("WITHOUT INITIALI") || has("UNINITIALI") || has("NOT INITIALI"))
        return RuleUninitialised;
    // The limit rules need both a limit word and a subject: "Too many statements" gives
    // RuleStatementLimit, while "Limit" alone falls through to 0.
    if (has("LIMIT") || has("MAXIMAL") || has("TOO MANY") || has("TOO DEEP")) {
        if (has("STATEMENT"))
            return RuleStatementLimit;
        if (has("NEST"))
            return RuleNestingLimit;
        if (has("PARAMETER"))
            return RuleParameterLimit;
        if (has("COMPLEXITY"))
            return RuleComplexityLimit;
    }
    return 0;
}

int metricFor(const QString &entry)
{
    // Only the first four characters are the code, compared without case: "cycl  Cyclomatic" gives
    // index 2.
    const QString code = entry.left(4).trimmed().toUpper();
    const auto &defs = metricDefinitions();
    for (size_t k = 0; k < defs.size(); ++k)
        if (code == QLatin1String(defs[k].code))
            return int(k);
    return -1;
}

// Returns the 1-based list number used by specDefinitions, or 0. FLOW is tested before DATA, so
// "Data Flow  Structure" gives 4 and not 5.
int specFor(const QString &entry)
{
    const QString u = entry.toUpper();
    const auto has = [&](const char *w) { return u.contains(QLatin1String(w)); };
    if (has("INTERFACE") || has("LINK"))
        return 1;
    if (has("DECISION"))
        return 3;
    if (has("FLOW"))
        return 4;
    if (has("PROCEDUR") || has("PGM") || has("PROGRAM") || has("CALL"))
        return 2;
    if (has("DATA") || has("FILE") || has("USED"))
        return 5;
    return 0;
}

} // namespace

// Fills vectors that run parallel to the definition file lines: entry e of ruleOf, metricOf and
// specOf is the mapped number for line e. Settings reads its weights, rules and specs ticks at
// that same position e. Spec entry texts are not kept, only their mapping.
void mapDefinitions(Settings &s, const QStringList &rules, const QStringList &metrics, const QStringList &specs)
{
    s.definitions = true;
    s.ruleNames = ToolRuntime::definitionEntries(rules);
    s.ruleOf.clear();
    for (const QString &e : s.ruleNames)
        s.ruleOf.push_back(ruleFor(e));
    s.metricNames = ToolRuntime::definitionEntries(metrics);
    s.metricOf.clear();
    for (const QString &e : s.metricNames)
        s.metricOf.push_back(metricFor(e));
    s.specOf.clear();
    for (const QString &e : ToolRuntime::definitionEntries(specs))
        s.specOf.push_back(specFor(e));
}

// Returns false when no definition folder is found and leaves the settings untouched. Throws when
// only one of the Rules and Metrics files exists, or when a file maps to nothing known. Settings
// are already changed by the time the second check throws.
bool loadDefinitions(Settings &settings, const QStringList &folders)
{
    const ToolRuntime::DefinitionFiles f = ToolRuntime::findDefinitionFiles(folders);
    if (f.folder.isEmpty())
        return false;
    const QString &rules = f.rules, &metrics = f.metrics, &specs = f.specs;
    // Without one of the two the job's ticks would count in no list at all.
    if (rules.isEmpty() || metrics.isEmpty())
        throw EFileError(QStringLiteral("The definition folder %1 has %2 but no %3.* file")
                             .arg(QDir::toNativeSeparators(f.folder),
                                  QFileInfo(rules.isEmpty() ? metrics : rules).fileName(),
                                  QLatin1String(rules.isEmpty() ? "Rules" : "Metrics")));
    // A missing Specs file yields an empty list and hence an empty specOf, which spec() then
    // treats as every list offered.
    const auto read = [](const QString &path) { return path.isEmpty() ? QStringList() : TextFile::readLines(path); };
    mapDefinitions(settings, read(rules), read(metrics), read(specs));
    // A file none of whose lines names something this analyser computes
    // is not a definition file: the run would report nothing.
    const auto check = [](const QString &path, bool any) {
        if (!any)
            throw EConvertError(QStringLiteral("The definition file %1 has no entry this analyser knows")
                                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    };
    // True when at least one entry maps to something other than the value meaning unknown (0 for
    // rules and specs, -1 for metrics).
    const auto has = [](const std::vector<int> &of, int none) {
        return std::any_of(of.begin(), of.end(), [none](int x) { return x != none; });
    };
    check(rules, has(settings.ruleOf, 0));
    check(metrics, has(settings.metricOf, -1));
    // The Specs file is optional; it is only checked when present.
    if (!specs.isEmpty())
        check(specs, has(settings.specOf, 0));
    return true;
}

double Metrics::value(size_t metric) const
{
    // Cases follow the order of metricDefinitions.
    switch (metric) {
    case 0: return statements;
    case 1: return nesting;
    case 2: return cyclomatic;
    case 3: return paragraphs;
    case 4: return code;
    // COMM is derived here rather than stored: 30 comment lines over 0 statements gives 30, since
    // the divisor is at least 1.
    case 5: return double(comment) / qMax(1, statements);
    case 6: return calls;
    case 7: return files;
    case 8: return commenting;
    case 9: return structuredness;
    case 10: return modularity;
    case 11: return conformity;
    default: return 0;
    }
}

// Sums the counts of a second result; nesting takes the larger of the two. The derived degrees,
// complexity and quality are not combined, so finish must run again on the total.
void Metrics::add(const Metrics &o)
{
    sources += o.sources;
    lines += o.lines;
    code += o.code;
    comment += o.comment;
    programs += o.programs;
    statements += o.statements;
    paragraphs += o.paragraphs;
    sections += o.sections;
    dataItems += o.dataItems;
    files += o.files;
    cyclomatic += o.cyclomatic;
    nesting = qMax(nesting, o.nesting);
    calls += o.calls;
    gotos += o.gotos;
    alters += o.alters;
    major += o.major;
    medium += o.medium;
    minor += o.minor;
    dataPoints += o.dataPoints;
    funcPoints += o.funcPoints;
}

// Computes the quality degrees and the two weighted averages from the raw counts. It is called
// once per source in analyseSource and must follow every add.
void Metrics::finish(const Settings &s)
{
    const double stmts = qMax(1, statements);
    // Four comment lines per code line count as full: 10 comments over 100 code lines give 0.4,
    // and 25 or more give 1.0.
    commenting = qMin(1.0, double(comment) / qMax(1, code) * 4.0);
    // Each GO TO costs 10 and each ALTER 20 per statement: 2 GO TOs and 1 ALTER over 200
    // statements give 1 - 40/200 = 0.8, floored at 0.
    structuredness = qMax(0.0, 1.0 - (gotos + 2.0 * alters) * 10.0 / stmts);
    const int procedures = paragraphs + sections;
    // Twenty statements per paragraph or section count as fully modular: 300 statements in 10
    // procedures average 30, giving 0.667. Without procedures, 40 statements give 0.5.
    modularity = procedures == 0 ? (statements <= 20 ? 1.0 : 20.0 / statements)
                                 : qMin(1.0, 20.0 / qMax(1.0, double(statements) / procedures));
    const double wv = 3.0 * major + 2.0 * medium + minor;
    // A major finding weighs 3, a medium one 2 and a minor one 1, set against one twentieth of the
    // statements. Example: 1 major and 2 minor over 100 statements give wv 5 and 1 - 5/11 = 0.545.
    conformity = 1.0 - wv / (wv + statements / 20.0 + 1.0);
    // Complexity metrics on a 0..1 scale, by index in metricDefinitions().
    const auto normalised = [&](size_t k) {
        switch (k) {
        // Nesting is measured against MAXNEST, default 6: depth 3 gives 0.5.
        case 1: return qMin(1.0, double(nesting) / qMax(1, s.limit("MAXNEST", 6)));
        // cyclomatic holds 1 + decisions per program, so subtracting programs leaves the
        // decisions: 25 decisions over 200 statements give 0.5.
        case 2: return qMin(1.0, qMax(0, cyclomatic - programs) / stmts * 4.0);
        case 6: return qMin(1.0, calls / 10.0);
        default: return 0.0;
        }
    };
    // cw/cs sum weights and weighted scores for complexity, qw/qs for quality; quality metrics use
    // their 0..1 value directly.
    double cw = 0, cs = 0, qw = 0, qs = 0;
    for (size_t k = 0; k < metricDefinitions().size(); ++k) {
        const int group = metricDefinitions()[k].group;
        if (group == 0)
            continue;
        const int w = s.groupWeight(k);
        if (group == 1) {
            cw += w;
            cs += w * normalised(k);
        } else {
            qw += w;
            qs += w * value(k);
        }
    }
    // Either average is 0 when its group has no weight at all.
    complexity = cw > 0 ? cs / cw : 0.0;
    quality = qw > 0 ? qs / qw : 0.0;
}

namespace {

// Only the first 65536 characters are inspected. A NUL means binary at once. Otherwise the text is
// binary when other control characters (not tab, CR, LF, form feed or 0x1A) exceed 5%: 51 in 1000
// characters is binary, 50 is not. Empty text is never binary.
bool looksBinary(const QString &text)
{
    const qsizetype n = qMin<qsizetype>(text.size(), 65536);
    int control = 0;
    const QChar *c = text.constData();
    for (qsizetype k = 0; k < n; ++k) {
        const ushort u = c[k].unicode();
        if (u >= 0x20)
            continue;
        if (u == 0)
            return true;
        if (u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != '\f' && u != 0x1A)
            ++control;
    }
    return n > 0 && control * 20 > n;
}

} // namespace

// Reads, parses and checks one source, then counts its metrics. Source-level problems come first,
// followed per program by the rule checks, the counts and the limit checks. All findings are then
// filtered by the ticked rules, named, counted by severity and sorted by line before finish
// computes the degrees.
SourceAnalysis analyseSource(const QString &text, CopyLibrary &library, const Settings &settings, bool copybookName,
                             const Checkpoint &checkpoint)
{
    SourceAnalysis a;
    a.sourceLines = SourceLines(text);
    Metrics &m = a.metrics;
    m.sources = 1;
    std::vector<Violation> all;
    if (looksBinary(text)) {
        a.failed = true;
        a.problem = QStringLiteral("binary data, not a COBOL source");
        m.lines = int(a.sourceLines.size());
        all.push_back({RuleNotCobol, 1, 1, QStringLiteral("The file holds binary data")});
    } else {
        SourceText src = readSource(a.sourceLines, library, checkpoint);
        m.lines = src.counts.lines;
        m.code = src.counts.code;
        m.comment = src.counts.comment;
        a.copybooks = src.copybooks;
        a.parsed = parse(src.tokens, checkpoint);
        // The tokens are done with: give their memory back to the rules and listings.
        const bool noTokens = src.tokens.empty();
        // Swapping with an empty vector frees the capacity, which clear would keep.
        std::vector<Token>().swap(src.tokens);
        all = src.problems;
        for (const Violation &v : a.parsed.problems)
            all.push_back(v);
        const ParseResult &p = a.parsed;
        if (p.programs.empty()) {
            // Data entries alone make a copybook whatever its name; statements
            // without a program only in a file named as a copybook.
            const bool copybook = copybookName ? p.copybookLike || noTokens
                                               : p.copybookLike && !p.proceduralOutside;
            // A copybook may hold at most 10% unreadable text: 600 garbage characters in a
            // 5000-character text fail. The qMax keeps an empty text from failing on 0 <= 0.
            if (copybook && src.garbage * 10 <= qMax<qsizetype>(1, text.size())) {
                a.copybook = true;
                a.problem = QStringLiteral("copybook");
            } else {
                a.failed = true;
                a.problem = noTokens ? QStringLiteral("no COBOL text") : QStringLiteral("not a COBOL program");
                all.push_back({RuleNotCobol, 1, 1,
                               QStringLiteral("No IDENTIFICATION DIVISION or PROGRAM-ID found")});
            }
            // Data items of a programless source are taken from the parse here; those of programs
            // are counted in the loop below.
            m.dataItems = p.dataItems;
        }
    }
    // Program rules, limits, and the per-program counts.
    std::vector<PlacedViolation> placed;
    // Findings not tied to a program carry an empty program name, so the report prints them
    // without a prefix.
    for (const Violation &v : all)
        placed.push_back({v, QString(), QString()});
    for (Program &prog : a.parsed.programs) {
        // The rules' findings are placed below; the parsed program keeps its own.
        const size_t parsedViolations = prog.violations.size();
        checkFlow(prog);
        checkInitialisation(prog);
        // The data flow serves that rule alone: its memory goes back before
        // the listings are made.
        for (Paragraph &pa : prog.paragraphs)
            std::vector<FlowStep>().swap(pa.flow);
        ++m.programs;
        m.files += filesAccessed(prog);
        m.statements += prog.statements;
        // Each program adds one plus its decisions: a program with 7 decisions adds 8.
        m.cyclomatic += 1 + prog.decisions;
        m.nesting = qMax(m.nesting, prog.maxNesting);
        for (const DataItem &d : prog.data) {
            if (d.level != 88)
                ++m.dataItems;
            // Data points are the 01-level items of the LINKAGE and FILE sections; 88-level
            // condition names never count as data items.
            if (d.level == 1 && (d.section == DataSection::Linkage || d.section == DataSection::File))
                ++m.dataPoints;
        }
        for (const Paragraph &pa : prog.paragraphs) {
            if (pa.isSection)
                ++m.sections;
            else if (!pa.name.isEmpty())
                ++m.paragraphs;
            // Each reference adds int(r.statement), so a reference whose statement field is zero
            // or false adds nothing.
            for (const ProcRef &r : pa.calls)
                m.calls += int(r.statement);
            m.gotos += int(pa.gotos.size());
        }
        // One function point per entry point, plus one when the program has any paragraph.
        m.funcPoints += int(prog.entries.size()) + int(prog.paragraphs.size() > 0);
        // A limit of 0 or less disables the check, and only a value above the limit is reported:
        // 501 statements against the default 500 give a finding on the program's first line.
        const auto limitCheck = [&](int rule, int value, const char *key, int fallback, const QString &what) {
            const int lim = settings.limit(key, fallback);
            if (lim > 0 && value > lim)
                prog.violations.push_back({rule, prog.line, prog.line,
                                           QStringLiteral("%1: %2 exceeds the limit of %3").arg(what).arg(value).arg(lim)});
        };
        limitCheck(RuleStatementLimit, prog.statements, "MAXSTMT", 500, QStringLiteral("Statements of %1").arg(prog.name));
        limitCheck(RuleNestingLimit, prog.maxNesting, "MAXNEST", 6, QStringLiteral("Nesting depth of %1").arg(prog.name));
        limitCheck(RuleComplexityLimit, 1 + prog.decisions, "MAXCYCL", 50,
                   QStringLiteral("Cyclomatic complexity of %1").arg(prog.name));
        for (const EntryPoint &e : prog.entries)
            limitCheck(RuleParameterLimit, int(e.params.size()), "MAXPARM", 12,
                       QStringLiteral("Parameters of entry %1").arg(e.name));
        for (const Violation &v : prog.violations) {
            // ALTERs are counted before the rule filter below, so structuredness still drops when
            // the ALTER rule is unticked.
            if (v.rule == RuleAlter)
                ++m.alters;
            placed.push_back({v, prog.name, QString()});
        }
        // Drops what was appended after the parse, leaving the program's list as the parser built
        // it. The findings themselves already live in placed.
        prog.violations.resize(parsedViolations);
    }
    // Unticked rules are neither reported nor counted by severity, so they do not lower
    // conformity.
    for (PlacedViolation &pv : placed) {
        if (!settings.rule(pv.v.rule))
            continue;
        pv.ruleName = settings.ruleName(pv.v.rule);
        a.violations.push_back(pv);
        switch (severityOf(pv.v.rule)) {
        case Severity::Problem: ++m.major; break;
        case Severity::Defi: ++m.medium; break;
        case Severity::Warning: ++m.minor; break;
        }
    }
    // The stable sort keeps equal lines in placement order: source problems before program
    // findings, then programs in source order.
    std::stable_sort(a.violations.begin(), a.violations.end(), [](const PlacedViolation &x, const PlacedViolation &y) {
        return x.v.firstLine < y.v.firstLine;
    });
    m.finish(settings);
    return a;
}

// ---- Metrics file ------------------------------------------------------------

namespace {

QString metricLine(const QString &code, const QString &description, const QString &value)
{
    // Negative widths left-align: the code is padded to 4, the description to 44, and the value is
    // right-aligned in 10.
    return QStringLiteral("%1 %2= > %3").arg(code, -4).arg(description, -44).arg(value, 10);
}

} // namespace

// Builds the metrics file: a title and counts, then the ticked metrics by group, then the three
// summary lines that ranking reads from the bottom.
QStringList metricsLines(const Metrics &m, const Settings &s, const QString &title)
{
    QStringList out;
    out << QStringLiteral("COBReDoc metrics of ") + title;
    out << QStringLiteral("Programs: %1, sources: %2").arg(m.programs).arg(m.sources);
    out << QString();
    const auto &defs = metricDefinitions();
    // The ticked metrics as the definition file names them (the analyser's
    // own list without one), size before complexity before quality.
    struct Shown
    {
        int metric;
        QString code, description;
    };
    std::vector<Shown> shown;
    // An entry is shown when it maps to a metric and has a weight above 0 or none stored; its
    // first four characters are the code and the rest its description. Two entries mapped to one
    // metric print it twice.
    if (s.definitions) {
        for (size_t e = 0; e < s.metricOf.size(); ++e) {
            const int k = s.metricOf[e];
            const QString entry = s.metricNames.value(qsizetype(e));
            if (k >= 0 && (e >= s.weights.size() || s.weights[e] > 0))
                shown.push_back({k, entry.left(4).trimmed(), entry.mid(4).trimmed()});
        }
    } else {
        // Without definitions weight() gives 1 for a missing entry, so every metric shows unless
        // weighted 0.
        for (size_t k = 0; k < defs.size(); ++k)
            if (s.weight(k) > 0)
                shown.push_back({int(k), QLatin1String(defs[k].code), QLatin1String(defs[k].description)});
    }
    // Size, complexity and quality in that order; within a group the order of shown is kept.
    for (int group = 0; group < 3; ++group)
        for (const Shown &x : shown)
            if (defs[size_t(x.metric)].group == group) {
                const double v = m.value(size_t(x.metric));
                // A ratio of 2.6 prints as fixed3(2.6); a count of 2.6 rounds to 3.
                out << metricLine(x.code, x.description, defs[size_t(x.metric)].ratio ? fixed3(v) : QString::number(qRound64(v)));
            }
    // The lines module ranking reads from the bottom up: quality, complexity,
    // and above them the size line. Blank codes: they are no tickable metric.
    out << QString();
    out << metricLine(QString(), QStringLiteral("Number of statements"), QString::number(m.statements));
    out << metricLine(QString(), QStringLiteral("Program complexity"), fixed3(m.complexity));
    out << metricLine(QString(), QStringLiteral("Program quality"), fixed3(m.quality));
    return out;
}

// ---- Deficiency report -------------------------------------------------------------

QStringList defiLines(const SourceAnalysis &a, const QString &sourceName)
{
    // Turns each placed finding into a report entry; program findings are prefixed with the
    // program name, as in "PAYROLL: detail".
    std::vector<ToolRuntime::ReportedViolation> reported;
    reported.reserve(a.violations.size());
    for (const PlacedViolation &pv : a.violations) {
        const Violation &v = pv.v;
        // Severity maps to level 1 for problems, 2 for deficiencies and 3 for anything else.
        const int level = severityOf(v.rule) == Severity::Problem ? 1 : severityOf(v.rule) == Severity::Defi ? 2 : 3;
        QString detail = v.detail;
        if (!pv.program.isEmpty()) {
            // Made at its size: a program with many findings holds these at the report's peak.
            detail = QString();
            detail.reserve(pv.program.size() + 2 + v.detail.size());
            detail.append(pv.program).append(QLatin1String(": ")).append(v.detail);
        }
        // A finding without a name from the settings falls back to the built-in rule text.
        reported.push_back({level, pv.ruleName.isEmpty() ? ruleText(v.rule) : pv.ruleName, detail, v.firstLine, v.lastLine});
    }
    const Metrics &m = a.metrics;
    const auto n = [](int v) { return QString::number(v); };
    // The callback returns the text of 1-based source line l, or an empty string past the last
    // line. The pairs that follow are the report's summary rows.
    return ToolRuntime::deficiencyReport(
        sourceName, reported,
        [&](int l) { return l <= a.sourceLines.size() ? a.sourceLines.at(l - 1).toString() : QString(); },
        {{QStringLiteral("Number of major Rule Violations"), n(m.major)},
         {QStringLiteral("Number of medium Rule Violations"), n(m.medium)},
         {QStringLiteral("Number of minor Rule Violations"), n(m.minor)},
         {QStringLiteral("Number of programs"), n(m.programs)},
         {QStringLiteral("Number of source lines"), n(m.lines)},
         {QStringLiteral("Number of statements"), n(m.statements)},
         {QStringLiteral("Number of paragraphs"), n(m.paragraphs)},
         {QStringLiteral("Cyclomatic complexity"), n(m.cyclomatic)},
         {QStringLiteral("Degree of conformity"), fixed3(m.conformity)},
         {QStringLiteral("Program quality"), fixed3(m.quality)}});
}

// ---- Specification listings ---------------------------------------------------------

namespace {

// Drawn between entries of every list; 70 dashes, unlike the 76-dash frame lines.
const QString kSeparator(70, u'-');

// Cuts the three cells to 31, 28 and 32 characters and pads the first two to 32 and 29. A row
// whose cells are all blank becomes an empty string, which specLines removes at the end.
QString columns(const QString &a, const QString &b, const QString &c)
{
    return QStringLiteral("%1%2%3").arg(a.left(31), -32).arg(b.left(28), -29).arg(c.left(32)).trimmed().isEmpty()
               ? QString()
               : QStringLiteral("%1%2%3").arg(a.left(31), -32).arg(b.left(28), -29).arg(c.left(32));
}

// Keeps the first occurrence of each non-empty string, in input order.
QStringList distinct(const QStringList &in)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &s : in)
        if (!s.isEmpty() && !seen.contains(s)) {
            seen.insert(s);
            out << s;
        }
    return out;
}

} // namespace

// Writes one specification list of the source, chosen by listType from 1 to 5 as in
// specDefinitions. A common header (title, programs, list name, description and column heads) is
// followed by one block per program.
QStringList specLines(const SourceAnalysis &a, int listType, const QString &sourceName, const QString &date)
{
    // The file name is what follows the last backslash; a name without one is kept whole.
    const QString fileName = sourceName.section(u'\\', -1);
    const QString type = specDefinitions().value(listType - 1);
    QStringList out;
    out << QStringLiteral("/ Post Documentation of Program: %1   Date: %2").arg(sourceName, date);
    QStringList programs;
    for (const Program &p : a.parsed.programs)
        programs << p.name;
    out << QStringLiteral("  Programs %1 in %2").arg(programs.isEmpty() ? QStringLiteral("(none)") : programs.join(QStringLiteral(", ")), sourceName);
    out << QStringLiteral("| %1  %2").arg(type, fileName);
    static const char *const comments[] = {
        "Entry points of each program with their parameters, and the programs it calls",
        "Sections and paragraphs in source order with their PERFORM, GO TO and CALL statements",
        "Decisions by nesting depth: IF, EVALUATE WHEN, loop conditions, conditional phrases",
        "Per paragraph the data it reads, the conditions it tests and the data it changes",
        "Data items with their declaration and the lines that use them",
    };
    out << QStringLiteral("| %1 |").arg(QLatin1String(comments[listType - 1]));
    out << QStringLiteral("+") + QString(76, u'-');
    static const char *const headers[] = {
        "  Line  Program          Interface",
        "  Line    Kind     Name",
        "Dep  Line Keyword Condition",
        nullptr,
        "  Name                            Level Picture          Defined  Used in lines",
    };
    // The data flow list has no common header because each paragraph prints its own column heads.
    if (headers[listType - 1]) {
        out << QStringLiteral("|") + QLatin1String(headers[listType - 1]);
        out << QStringLiteral("+") + QString(76, u'-');
    }
    for (const Program &p : a.parsed.programs) {
        switch (listType) {
        case 1: {
            for (const EntryPoint &e : p.entries) {
                out << kSeparator;
                QStringList names;
                for (const Parameter &par : e.params)
                    names << par.name;
                out << QStringLiteral(" %1  %2").arg(e.line, 5).arg(p.name.left(15), -15)
                           + QStringLiteral("Entry %1%2").arg(e.name, names.isEmpty() ? QString() : QStringLiteral(" USING ") + names.join(u' '));
                // For each parameter only the first 01- or 77-level item of that name is printed,
                // with its direction and type.
                for (const Parameter &par : e.params)
                    for (const DataItem &d : p.data)
                        if (d.name == par.name && (d.level == 1 || d.level == 77)) {
                            const TypeInfo ti = typeOf(d);
                            out << QStringLiteral("          %1 %2 %3 %4").arg(d.level, 2, 10, QLatin1Char('0'))
                                       .arg(d.name, -30).arg(par.direction, -6).arg(ti.dataType);
                            break;
                        }
            }
            // Called targets are listed once each, in the order first seen.
            QStringList calls;
            for (const Paragraph &pa : p.paragraphs)
                for (const ProcRef &r : pa.calls)
                    if (!calls.contains(r.target))
                        calls << r.target;
            if (!calls.isEmpty()) {
                out << kSeparator;
                out << QStringLiteral(" %1  %2").arg(p.line, 5).arg(p.name.left(15), -15)
                           + QStringLiteral("Calls %1").arg(calls.join(QStringLiteral(", ")));
            }
            break;
        }
        case 2: {
            out << kSeparator;
            out << QStringLiteral(" %1    %2%3").arg(p.line, 5).arg(QStringLiteral("PROGRAM"), -9).arg(p.name);
            for (const Paragraph &pa : p.paragraphs) {
                // An unnamed start paragraph is shown only when it performs, calls or jumps
                // somewhere.
                if (pa.name.isEmpty() && pa.performs.empty() && pa.calls.empty() && pa.gotos.empty())
                    continue;
                out << kSeparator;
                out << QStringLiteral(" %1    %2%3").arg(pa.line, 5)
                           .arg(pa.isSection ? QStringLiteral("SECTION") : QStringLiteral("PARAGRAPH"), -9)
                           .arg(pa.name.isEmpty() ? QStringLiteral("(start)") : pa.name);
                for (const ProcRef &r : pa.performs)
                    out << QStringLiteral("                   PERFORM %1%2   (line %3)")
                               .arg(r.target, r.thru.isEmpty() ? QString() : QStringLiteral(" THRU ") + r.thru)
                               .arg(r.line);
                for (const ProcRef &r : pa.gotos)
                    out << QStringLiteral("                   GO TO %1   (line %2)").arg(r.target).arg(r.line);
                for (const ProcRef &r : pa.calls)
                    out << QStringLiteral("                   CALL %1   (line %2)").arg(r.target).arg(r.line);
            }
            break;
        }
        case 3: {
            for (const Paragraph &pa : p.paragraphs) {
                out << kSeparator;
                // The paragraph heading takes depth 0; decision depths are capped at 999 to fit
                // the three-digit column.
                out << QStringLiteral("%1 %2 %3%4").arg(0, 3).arg(pa.line, 5)
                           .arg(pa.isSection ? QStringLiteral("SECTION") : QStringLiteral("PARA"), -8)
                           .arg(p.name + u'.' + (pa.name.isEmpty() ? QStringLiteral("(start)") : pa.name));
                for (const Decision &d : pa.decisions) {
                    out << kSeparator;
                    out << QStringLiteral("%1 %2 %3%4").arg(qMin(d.depth, 999), 3).arg(d.line, 5)
                               .arg(d.keyword.left(8), -8).arg(d.text);
                }
            }
            break;
        }
        case 4: {
            for (const Paragraph &pa : p.paragraphs) {
                // An unnamed start paragraph without statements has no data flow to list.
                if (pa.name.isEmpty() && pa.statements == 0)
                    continue;
                out << kSeparator;
                out << QStringLiteral("Paragraph: %1").arg(p.name + u'.' + (pa.name.isEmpty() ? QStringLiteral("(start)") : pa.name));
                out << columns(QStringLiteral("Inputs/Arguments"), QStringLiteral("Predicates"), QStringLiteral("Outputs/Results"));
                out << QString(93, u'=');
                out << QStringLiteral("  lines %1-%2, %3 statements").arg(pa.line).arg(pa.lastLine).arg(pa.statements);
                const QStringList in = distinct(pa.inputs), pr = distinct(pa.predicates), ou = distinct(pa.outputs);
                // The row count is the longest of the three columns, capped at 200: 3 inputs, 7
                // predicates and no outputs give 7 rows. value() fills the shorter columns with
                // empty cells.
                const qsizetype rows = qMin<qsizetype>(200, qMax(in.size(), qMax(pr.size(), ou.size())));
                for (qsizetype r = 0; r < rows; ++r)
                    out << columns(in.value(r), pr.value(r), ou.value(r));
            }
            break;
        }
        case 5: {
            out << kSeparator;
            out << QStringLiteral("  Program %1").arg(p.name);
            for (const DataItem &d : p.data) {
                if (d.level == 88)
                    continue;
                QStringList used;
                // Only the first 12 using lines of an item are listed.
                for (int l : p.uses.value(d.name).mid(0, 12))
                    used << QString::number(l);
                out << QStringLiteral("  %1 %2 %3 %4  %5").arg(d.name.left(31), -31).arg(d.level, 5)
                           .arg(d.picture.left(16), -16).arg(d.line, 7).arg(used.join(u' '));
            }
            break;
        }
        default:
            break;
        }
    }
    // Drops the blank rows produced by columns(), so no empty line reaches the listing.
    out.removeAll(QString());
    return out;
}

// ---- XML metric summary -------------------------------------------------------------

QStringList summaryXml(const Metrics &m, const QString &product, const QString &system, const QString &date)
{
    // Counts are written as integers and ratios with two decimals.
    const auto n = [](int v) { return QString::number(v); };
    const auto two = [](double v) { return QString::number(v, 'f', 2); };
    // Five groups of measures; Nr_TestCases is the summed cyclomatic complexity, one plus
    // decisions per program.
    return ToolRuntime::metricSummaryXml(
        "CMETRICS", QStringLiteral("COBReDoc COBOL analyser"), product, system, date, QStringLiteral("Prc. Code"),
        {{"Quantity_Metrics", "QUANTITY METRICS",
          {{"Nr_Sources", "Number of Source Members analyzed", n(m.sources)},
           {"Nr_Lines", "Number of Source Lines in all", n(m.lines)},
           {"Nr_Code_Lines", "Number of Genuine Code Lines", n(m.code)},
           {"Nr_Comment_Lines", "Number of Comment Lines", n(m.comment)},
           {"Nr_Modules", "Number of Modules", n(m.programs)},
           {"Nr_TestCases", "Number of required Test Cases", n(m.cyclomatic)},
           {"Nr_Data_Definitions", "Number of Data Variables declared", n(m.dataItems)},
           {"Nr_Stmts", "Number of Statements", n(m.statements)}}},
         {"Size_Metrics", "SIZE METRICS",
          {{"Nr_Data_Points", "Number of Data-Points", n(m.dataPoints)},
           {"Nr_Func_Points", "Number of Function-Points", n(m.funcPoints)}}},
         {"Deficiency_Metrics", "DEFICIENCY METRICS",
          {{"Nr_Major_Defis", "Number of Major Rule Violations", n(m.major)},
           {"Nr_Media_Defis", "Number of Medium Rule Violations", n(m.medium)},
           {"Nr_Minor_Defis", "Number of Minor Rule Violations ", n(m.minor)}}},
         {"Complexity_Metrics", "COMPLEXITY METRICS",
          {{"Program_Complexity", "Weighted Average Program Complexity", two(m.complexity)}}},
         {"Quality_Metrics", "QUALITY METRICS",
          {{"Conformity", "Average Degree of Conformity", two(m.conformity)},
           {"Program_Quality", "Weighted Average Program Quality", two(m.quality)}}}});
}

} // namespace Cobol
