// The Java analyser's figures and result texts: definitions, metrics,
// deficiency report, module specification, XML summary and exports.
#include "JavaRun.h"

#include "Errors.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Java {

using ToolRuntime::fixed3;

// Returns one shared table whose positions are the metric numbers used everywhere else:
// Metrics::value switches on the same indices, so STMT is 0 and CONF is 10, and inserting or
// reordering entries shifts every caller. The third field is the group: 0 for size, 1 for
// complexity and 2 for quality; finish and metricsLines both read it. The fourth field marks
// ratios, which metricsLines prints with three decimals instead of as a rounded whole number.
const std::vector<MetricDef> &metricDefinitions()
{
    static const std::vector<MetricDef> defs{
        {"STMT", "Number of statements in methods", 0, false},
        {"LOCS", "Lines of code without comments", 0, false},
        {"NEST", "Maximal nesting depth of blocks", 1, false},
        {"CYCL", "Cyclomatic complexity (McCabe)", 1, false},
        {"WMC", "Weighted methods per class", 1, false},
        {"DIT", "Depth of inheritance tree", 1, false},
        {"CBO", "Coupling between objects", 1, false},
        {"LCOM", "Lack of cohesion in methods", 1, false},
        {"CMTQ", "Degree of commenting", 2, true},
        {"MODQ", "Degree of modularity", 2, true},
        {"CONF", "Degree of conformity to the rules", 2, true},
    };
    return defs;
}

// ---- Definitions ------------------------------------------------------------

namespace {

// Matches a free-text rule entry by upper-cased keyword search, and the first test that succeeds
// wins. That order is why "EMPTY CATCH" is tried before the generic catch test: "Empty catch of
// Exception" maps to RuleEmptyCatch and not to RuleCatchGeneric. Returns -1 for an entry this
// analyser does not check.
int ruleFor(const QString &entry)
{
    const QString u = entry.toUpper();
    const auto has = [&](const char *w) { return u.contains(QLatin1String(w)); };
    if (has("EMPTY CATCH"))
        return RuleEmptyCatch;
    if (has("CATCH") && (has("EXCEPTION") || has("THROWABLE")))
        return RuleCatchGeneric;
    if (has("PUBLIC") && has("FIELD"))
        return RulePublicField;
    if (has("METHOD") && (has("LONG") || has("LIMIT")))
        return RuleLongMethod;
    if (has("SERIALVERSIONUID") || has("SERIALIZABLE"))
        return RuleNoSerialVersion;
    if (has("SYSTEM.OUT") || has("SYSTEM.ERR"))
        return RuleSystemOut;
    if (has("EQUALS") && has("HASHCODE"))
        return RuleEqualsNoHashCode;
    if (has("NOT JAVA") || has("SYNTAX"))
        return RuleInput;
    return -1;
}

// Only the first space-separated word of the entry counts, compared without case against the table
// codes. For example "cbo Coupling between objects" gives 6. Any other word gives -1.
int metricFor(const QString &entry)
{
    const QString code = entry.section(u' ', 0, 0).trimmed().toUpper();
    const auto &defs = metricDefinitions();
    for (size_t k = 0; k < defs.size(); ++k)
        if (code == QLatin1String(defs[k].code))
            return int(k);
    return -1;
}

} // namespace

// Builds parallel lists: ruleNames[e] and ruleOf[e] describe the same definition entry, and
// metricNames with metricOf likewise. Once definitions is set, the rules and weights vectors are
// read by this entry index e and not by rule or metric number. Clearing before each refill keeps
// the paired lists the same length.
void mapDefinitions(Settings &s, const QStringList &rules, const QStringList &metrics)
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
}

// Returns false and leaves the settings untouched when no definition folder is found. A missing
// rules or metrics file reads as an empty list, which maps nothing. A file that is present but
// yields no known entry raises EConvertError with its absolute native path.
bool loadDefinitions(Settings &settings, const QStringList &folders)
{
    const ToolRuntime::DefinitionFiles f = ToolRuntime::findDefinitionFiles(folders);
    if (f.folder.isEmpty())
        return false;
    const auto read = [](const QString &path) { return path.isEmpty() ? QStringList() : TextFile::readLines(path); };
    mapDefinitions(settings, read(f.rules), read(f.metrics));
    // Only a file that exists is checked, so a folder holding only a metrics file does not fail
    // because it has no rules file.
    const auto check = [](const QString &path, const std::vector<int> &of) {
        if (!path.isEmpty() && std::none_of(of.begin(), of.end(), [](int x) { return x >= 0; }))
            throw EConvertError(QStringLiteral("The definition file %1 has no entry this analyser knows")
                                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    };
    check(f.rules, settings.ruleOf);
    check(f.metrics, settings.metricOf);
    // entryList sorts by name, so when several Functab.* files exist the alphabetically first one
    // supplies the function table.
    const QStringList table = QDir(f.folder).entryList({QStringLiteral("Functab.*")}, QDir::Files, QDir::Name);
    if (!table.isEmpty())
        settings.functions = FunctionTable::fromLines(read(QDir(f.folder).filePath(table.front())));
    return true;
}

// Input errors are always reported, whatever the job switched off. Without definitions, rule r
// sits at rules[r - 1], and a rule past the end of the vector counts as enabled. With definitions,
// the rule is on if any entry mapped to it is on or lies past the end of rules.
bool Settings::rule(int r) const
{
    if (r == RuleInput)
        return true;
    if (!definitions)
        return size_t(r - 1) >= rules.size() || rules[size_t(r - 1)];
    for (size_t e = 0; e < ruleOf.size(); ++e)
        if (ruleOf[e] == r && (e >= rules.size() || rules[e]))
            return true;
    return false;
}

// Uses the text of the first definition entry mapped to the rule, so the report carries the job's
// own wording; otherwise it falls back to the built-in ruleText.
QString Settings::ruleName(int r) const
{
    if (definitions)
        for (size_t e = 0; e < ruleOf.size(); ++e)
            if (ruleOf[e] == r)
                return ruleNames.value(qsizetype(e));
    return ruleText(r);
}

// Without definitions, weights is indexed by metric number and defaults to 1. With definitions,
// the largest weight of all entries naming the metric is used. For example, two CBO entries
// weighted 0 and 3 give 3.
int Settings::weight(size_t metric) const
{
    if (!definitions)
        return metric < weights.size() ? weights[metric] : 1;
    int w = -1;
    for (size_t e = 0; e < metricOf.size(); ++e)
        if (metricOf[e] == int(metric))
            w = qMax(w, e < weights.size() ? weights[e] : 1);
    // A metric the definition list does not name still counts in its group.
    return w < 0 ? 1 : w;
}

// ---- Figures --------------------------------------------------------------------

double Metrics::value(size_t metric) const
{
    // The cases must follow the order of metricDefinitions. An index outside 0 to 10 reads as 0.
    switch (metric) {
    case 0: return statements;
    case 1: return code;
    case 2: return nesting;
    case 3: return cyclomatic;
    case 4: return wmc;
    case 5: return dit;
    case 6: return cbo;
    case 7: return lcom;
    case 8: return commenting;
    case 9: return modularity;
    case 10: return conformity;
    default: return 0;
    }
}

// Counts and points are summed, while nesting, WMC, DIT, CBO and LCOM keep the largest value, so a
// job total shows its worst single element. The ratios, complexity and quality are not combined
// here; finish must run again on the sum to recompute them.
void Metrics::add(const Metrics &o)
{
    sources += o.sources;
    lines += o.lines;
    code += o.code;
    comment += o.comment;
    types += o.types;
    methods += o.methods;
    statements += o.statements;
    fields += o.fields;
    cyclomatic += o.cyclomatic;
    nesting = qMax(nesting, o.nesting);
    wmc = qMax(wmc, o.wmc);
    dit = qMax(dit, o.dit);
    cbo = qMax(cbo, o.cbo);
    lcom = qMax(lcom, o.lcom);
    major += o.major;
    medium += o.medium;
    minor += o.minor;
    objectPoints += o.objectPoints;
    dataPoints += o.dataPoints;
    funcPoints += o.funcPoints;
}

// At least one statement is assumed, so the cyclomatic share below never divides by zero.
void Metrics::finish(const Settings &s)
{
    const double stmts = qMax(1, statements);
    // Comment lines count four times against code lines, capped at 1. For example, 50 comment
    // lines over 400 code lines gives 0.125 × 4 = 0.5.
    commenting = qMin(1.0, double(comment) / qMax(1, code) * 4.0);
    // The ratio is 15 divided by the average statements per method, capped at 1. For example, 600
    // statements in 20 methods averages 30, which gives 0.5. A file without methods counts as
    // fully modular.
    modularity = methods == 0 ? 1.0 : qMin(1.0, 15.0 / qMax(1.0, double(statements) / methods));
    // Violations are weighted 3, 2 and 1 by level. For example, 1 major and 2 minor violations
    // over 200 statements give wv = 5, and conformity = 1 − 5 / (5 + 10 + 1) = 0.6875.
    const double wv = 3.0 * major + 2.0 * medium + minor;
    conformity = 1.0 - wv / (wv + statements / 20.0 + 1.0);
    // Maps each complexity metric onto 0..1 against a limit, which can be set by the job through
    // limit() with the shown defaults. Case 3 counts decisions beyond one path per method:
    // cyclomatic 60, 20 methods and 200 statements give 40 / 200 × 4 = 0.8. Case 7 divides LCOM by
    // the number of method pairs; 5 methods give 10 pairs.
    const auto normalised = [&](size_t k) {
        switch (k) {
        case 2: return qMin(1.0, double(nesting) / qMax(1, s.limit("MAXNEST", 5)));
        case 3: return qMin(1.0, qMax(0, cyclomatic - methods) / stmts * 4.0);
        case 4: return qMin(1.0, double(wmc) / qMax(1, s.limit("MAXWMC", 50)));
        case 5: return qMin(1.0, double(dit) / qMax(1, s.limit("MAXDIT", 6)));
        case 6: return qMin(1.0, cbo / 20.0);
        case 7: return methods <= 1 ? 0.0 : qMin(1.0, lcom / (methods * (methods - 1) / 2.0));
        default: return 0.0;
        }
    };
    // This loop reads the three ratios through value(), so they must already be computed above it.
    // Size metrics (group 0) never enter either average.
    double cw = 0, cs = 0, qw = 0, qs = 0;
    const auto &defs = metricDefinitions();
    for (size_t k = 0; k < defs.size(); ++k) {
        if (defs[k].group == 0)
            continue;
        const int w = s.weight(k);
        if (defs[k].group == 1) {
            cw += w;
            cs += w * normalised(k);
        } else {
            qw += w;
            qs += w * value(k);
        }
    }
    // A job that weights a whole group with zero still gets a figure.
    if (cw == 0)
        for (size_t k = 2; k <= 7; ++k) {
            cw += 1;
            cs += normalised(k);
        }
    if (qw == 0) {
        qw = 3;
        qs = commenting + modularity + conformity;
    }
    // Each figure is a weighted mean over its group, for example complexity with weights 2 and 1
    // on values 0.8 and 0.2 gives 0.6.
    complexity = cs / cw;
    quality = qs / qw;
}

// ---- The job's types ------------------------------------------------------------

void JobTypes::add(const Source &s)
{
    // Each named type is stored under both its qualified and its simple name. The first
    // registration of a name wins, so a later duplicate from another source does not replace it.
    // The map keeps a pointer to the Source, so every added Source must stay alive at the same
    // address while this object is used.
    for (int k = 0; k < int(s.types.size()); ++k) {
        const Type &t = s.types[size_t(k)];
        if (t.kind == QLatin1String("anonymous"))
            continue;
        if (!byName.contains(t.qualifiedName))
            byName.insert(t.qualifiedName, {&s, k});
        if (!byName.contains(t.name))
            byName.insert(t.name, {&s, k});
    }
}

const Type *JobTypes::find(const QString &name) const
{
    // Generic arguments are dropped before lookup; "java.util.List<Foo>" is tried as
    // "java.util.List" and then as "List".
    QString n = name.section(u'<', 0, 0).trimmed();
    auto it = byName.constFind(n);
    if (it == byName.cend())
        it = byName.constFind(n.section(u'.', -1));
    return it == byName.cend() ? nullptr : &it->source->types[size_t(it->type)];
}

// Each superclass step adds one level, including the last step to a base that cannot be found,
// after which the walk stops. For example, A extends B in the job and B extends Thread outside it:
// 1, then 2 at B, then 3 at Thread.
int JobTypes::depthOfInheritance(const Type &t) const
{
    // Object is level 0; a base outside the job counts one level.
    int depth = 1;
    const Type *at = &t;
    while (at && !at->superclass.isEmpty() && depth < 64) {
        ++depth;
        const Type *base = find(at->superclass);
        // A type naming itself ends the walk, and the cap of 64 stops longer cycles.
        at = base == at ? nullptr : base;
    }
    return depth;
}

namespace {

bool isNamedType(const Type &t)
{
    return t.kind != QLatin1String("anonymous");
}

// These names never count towards CBO: wrapper types, Object, String, common exceptions, standard
// annotations and var.
const QSet<QString> &ignoredTypeNames()
{
    static const QSet<QString> names{
        QStringLiteral("String"), QStringLiteral("Object"), QStringLiteral("Integer"), QStringLiteral("Long"),
        QStringLiteral("Boolean"), QStringLiteral("Double"), QStringLiteral("Float"), QStringLiteral("Short"),
        QStringLiteral("Byte"), QStringLiteral("Character"), QStringLiteral("Void"), QStringLiteral("Override"),
        QStringLiteral("Exception"), QStringLiteral("RuntimeException"), QStringLiteral("Throwable"),
        QStringLiteral("Deprecated"), QStringLiteral("SuppressWarnings"), QStringLiteral("FunctionalInterface"),
        QStringLiteral("var")};
    return names;
}

} // namespace

// Only parses the bytes; the metrics stay default. finishAnalysis must follow with a JobTypes that
// holds the job's types, which depth of inheritance looks up.
Analysis analyseSource(const QByteArray &bytes, const Settings &settings, CancelFlag cancel)
{
    Analysis a;
    a.source = analyse(bytes, settings.functions, cancel);
    return a;
}

void finishAnalysis(Analysis &a, const JobTypes &types, const Settings &settings)
{
    const Source &s = a.source;
    Metrics &m = a.metrics;
    // The metrics are reset first, so calling finishAnalysis again on the same Analysis does not
    // double the counts.
    m = Metrics{};
    m.sources = 1;
    m.lines = s.counts.lines;
    m.code = s.counts.code;
    m.comment = s.counts.comment;
    m.statements = s.statements;
    // The parser's violations are copied, so the long-method findings added below never change the
    // Source.
    std::vector<Violation> found = s.violations;
    const int maxStatements = settings.limit("MAXSTMT", 60);
    for (const Method &me : s.methods) {
        ++m.methods;
        m.cyclomatic += me.cyclomatic;
        m.nesting = qMax(m.nesting, me.nesting);
        // A MAXSTMT of 0 or less turns the long-method check off.
        if (maxStatements > 0 && me.statements > maxStatements)
            found.push_back({RuleLongMethod, me.line, me.line,
                             QStringLiteral("%1 has %2 statements, more than the limit of %3").arg(me.name).arg(me.statements).arg(maxStatements)});
    }
    for (const Type &t : s.types) {
        if (!isNamedType(t))
            continue;
        ++m.types;
        m.fields += int(t.fields.size());
        int wmc = 0;
        // t.methods holds indices into s.methods; WMC is the sum of cyclomatic complexity over the
        // type's methods.
        for (int mi : t.methods)
            wmc += s.methods[size_t(mi)].cyclomatic;
        m.wmc = qMax(m.wmc, wmc);
        m.dit = qMax(m.dit, types.depthOfInheritance(t));
        // Each entry in typeRefs counts once, except the type's own name and the ignored names.
        int cbo = 0;
        for (const QString &ref : t.typeRefs)
            if (ref != t.name && !ignoredTypeNames().contains(ref))
                ++cbo;
        m.cbo = qMax(m.cbo, cbo);
        // Pairs of methods sharing no field less pairs sharing one, not below 0.
        std::vector<QSet<QString>> used;
        for (int mi : t.methods) {
            const Method &me = s.methods[size_t(mi)];
            if (me.isStatic || me.isConstructor)
                continue;
            QSet<QString> u;
            for (const Field &f : t.fields)
                if (!f.isStatic && me.fieldsUsed.contains(f.name))
                    u.insert(f.name);
            used.push_back(u);
        }
        // For example, three methods using {a}, {a, b} and {c} give one sharing pair and two
        // disjoint pairs, so LCOM = 2 − 1 = 1. Static methods and constructors take no part.
        int disjoint = 0, sharing = 0;
        for (size_t i = 0; i < used.size(); ++i)
            for (size_t j = i + 1; j < used.size(); ++j)
                (used[i].intersects(used[j]) ? sharing : disjoint) += 1;
        m.lcom = qMax(m.lcom, qMax(0, disjoint - sharing));
        // A type is worth one object point plus one per method; function points count only public
        // methods of public types.
        m.objectPoints += 1 + int(t.methods.size());
        if (t.isPublic)
            for (int mi : t.methods)
                if (s.methods[size_t(mi)].isPublic)
                    ++m.funcPoints;
        m.dataPoints += int(t.fields.size());
    }
    a.reported.clear();
    for (const Violation &v : found) {
        // Violations of disabled rules are dropped before counting, so the level counts and
        // conformity reflect only what is reported.
        if (!settings.rule(v.rule))
            continue;
        a.reported.push_back(v);
        // Level 1 is major and 2 is medium; every other level counts as minor.
        switch (levelOf(v.rule)) {
        case 1: ++m.major; break;
        case 2: ++m.medium; break;
        default: ++m.minor; break;
        }
    }
    // Sorting by first line while stable keeps the detection order within a line: parser findings
    // come before long-method findings.
    std::stable_sort(a.reported.begin(), a.reported.end(),
                     [](const Violation &x, const Violation &y) { return x.firstLine < y.firstLine; });
    // finish runs last because it needs the counts gathered above.
    m.finish(settings);
}

// ---- Metrics file -----------------------------------------------------------------

namespace {

QString metricLine(const QString &code, const QString &description, const QString &value)
{
    // The code is left-aligned in 4 columns, the description in 44, and the value is right-aligned
    // in 10 after the "= >" marker.
    return QStringLiteral("%1 %2= > %3").arg(code, -4).arg(description, -44).arg(value, 10);
}

QString typeName(const Source &s, const Method &m)
{
    // A negative type index means the method belongs to no type and gives an empty name.
    return m.type >= 0 ? s.types[size_t(m.type)].name : QString();
}

QString qualifiedMethod(const Source &s, const Method &m)
{
    const QString t = typeName(s, m);
    return t.isEmpty() ? m.name : t + u'.' + m.name;
}

} // namespace

QStringList metricsLines(const Metrics &m, const Settings &s, const QString &title)
{
    QStringList out;
    out << QStringLiteral("JAV1ReDoc metrics of ") + title;
    out << QStringLiteral("Classes: %1, methods: %2, sources: %3").arg(m.types).arg(m.methods).arg(m.sources);
    out << QString();
    const auto &defs = metricDefinitions();
    struct Shown
    {
        int metric;
        QString code, description;
    };
    std::vector<Shown> shown;
    // With definitions, lines follow the definition file: its first word becomes the shown code
    // and the rest the description. An entry is shown when it maps to a metric and its weight is
    // positive or missing. Without definitions, the built-in table is used, and a weight of 0
    // hides a metric.
    if (s.definitions) {
        for (size_t e = 0; e < s.metricOf.size(); ++e) {
            const int k = s.metricOf[e];
            const QString entry = s.metricNames.value(qsizetype(e));
            if (k >= 0 && (e >= s.weights.size() || s.weights[e] > 0))
                shown.push_back({k, entry.section(u' ', 0, 0), entry.section(u' ', 1).trimmed()});
        }
    } else {
        for (size_t k = 0; k < defs.size(); ++k)
            if (s.weight(k) > 0)
                shown.push_back({int(k), QLatin1String(defs[k].code), QLatin1String(defs[k].description)});
    }
    // Lines are grouped as size, complexity, then quality, keeping the order within each group.
    for (int group = 0; group < 3; ++group)
        for (const Shown &x : shown)
            if (defs[size_t(x.metric)].group == group) {
                const double v = m.value(size_t(x.metric));
                out << metricLine(x.code, x.description, defs[size_t(x.metric)].ratio ? fixed3(v) : QString::number(qRound64(v)));
            }
    return out;
}

QStringList metricsLines(const Analysis &a, const Settings &s, const QString &title)
{
    QStringList out = metricsLines(a.metrics, s, title);
    const Source &src = a.source;
    if (!src.methods.empty()) {
        out << QString();
        out << QStringLiteral("Per method: line, statements, cyclomatic complexity, nesting depth");
        // Qualified names are cut to 60 characters and padded, so the four numbers line up in
        // columns of 6.
        for (const Method &m : src.methods)
            out << QStringLiteral("  %1 %2 %3 %4 %5").arg(qualifiedMethod(src, m).left(60), -60).arg(m.line, 6)
                       .arg(m.statements, 6).arg(m.cyclomatic, 6).arg(m.nesting, 6);
    }
    // The lines module ranking reads from the bottom up: quality, complexity,
    // and directly above them the size line.
    const Metrics &m = a.metrics;
    out << QString();
    out << metricLine(QString(), QStringLiteral("Number of statements"), QString::number(m.statements));
    out << metricLine(QString(), QStringLiteral("Program complexity"), fixed3(m.complexity));
    out << metricLine(QString(), QStringLiteral("Program quality"), fixed3(m.quality));
    return out;
}

// ---- Deficiency report -------------------------------------------------------------

QStringList defiLines(const Analysis &a, const Settings &settings, const QString &sourceName)
{
    std::vector<ToolRuntime::ReportedViolation> reported;
    // Each reported violation carries its level and the job's rule name into the shared report
    // format.
    for (const Violation &v : a.reported)
        reported.push_back({levelOf(v.rule), settings.ruleName(v.rule), v.detail, v.firstLine, v.lastLine});
    const Metrics &m = a.metrics;
    const auto n = [](int v) { return QString::number(v); };
    const QStringList &lines = a.source.lines;
    // The report asks for text lines by 1-based number; QStringList::value returns an empty string
    // for a number outside the source.
    return ToolRuntime::deficiencyReport(
        sourceName, reported, [&](int l) { return lines.value(l - 1); },
        {{QStringLiteral("Number of major Rule Violations"), n(m.major)},
         {QStringLiteral("Number of medium Rule Violations"), n(m.medium)},
         {QStringLiteral("Number of minor Rule Violations"), n(m.minor)},
         {QStringLiteral("Number of classes"), n(m.types)},
         {QStringLiteral("Number of source lines"), n(m.lines)},
         {QStringLiteral("Number of statements"), n(m.statements)},
         {QStringLiteral("Number of methods"), n(m.methods)},
         {QStringLiteral("Cyclomatic complexity"), n(m.cyclomatic)},
         {QStringLiteral("Degree of conformity"), fixed3(m.conformity)},
         {QStringLiteral("Program quality"), fixed3(m.quality)}});
}

// ---- Module specification --------------------------------------------------------

namespace {

// The frame is 120 characters wide: a border, 118 dashes and a border. boxed pads or cuts text to
// the same 118 columns.
const QString kFrame = QStringLiteral("+") + QString(118, u'-') + QStringLiteral("+");
const QString kShortFrame = QStringLiteral("|      :+") + QString(60, u'-');

QString boxed(const QString &text)
{
    return QStringLiteral("|%1|").arg(text.left(118), -118);
}

// "| 00012: text": the viewer shows the number and the text; a text that
// leaves its first twenty columns blank would be dropped, so it starts at once.
QString numbered(int line, const QString &text)
{
    // The line number is clamped to 0..99999 and zero-padded, for example 42 gives "| 00042:
    // text".
    return QStringLiteral("| %1: %2").arg(qBound(0, line, 99999), 5, 10, QLatin1Char('0')).arg(text.trimmed());
}

} // namespace

// Writes fixed sections in a fixed order, each between full frames; items within a section are
// separated by short frames. The date is used as given, and spaces in the source name become
// underscores.
QStringList specificationLines(const Analysis &a, const QString &sourceName, const QString &date)
{
    const Source &s = a.source;
    QStringList out;
    out << QStringLiteral("/ Module specification written by JAV1ReDoc");
    out << kFrame;
    out << boxed(QStringLiteral("          O S T R I N   M O D U L E   S P E C I F I C A T I O N"));
    out << boxed(QString());
    out << boxed(QStringLiteral("   LANGUAGE: Java 1      ANALYSER: JAV1ReDoc"));
    out << boxed(QStringLiteral("   PACKAGE: %1").arg(s.package.isEmpty() ? QStringLiteral("(default)") : s.package));
    out << boxed(QStringLiteral("   DATE: %1").arg(date));
    out << boxed(QStringLiteral("   LINES: %1   CLASSES: %2   METHODS: %3").arg(s.counts.lines).arg(a.metrics.types).arg(s.methods.size()));
    out << boxed(QStringLiteral("   SOURCE NAME: %1").arg(QString(sourceName).replace(u' ', u'_')));
    const auto section = [&](const char *title) {
        out << kFrame;
        out << boxed(QStringLiteral("        ") + QLatin1String(title));
        out << kFrame;
    };

    section("INCLUDES");
    for (const auto &[line, name] : s.imports)
        out << numbered(line, QStringLiteral("import ") + name);

    // Static final fields count as constants, except enum constants, which the parser marks by a
    // declaration starting with "enum constant".
    section("DEFINES");
    for (const Type &t : s.types)
        for (const Field &f : t.fields)
            if (f.isStatic && f.isFinal && !f.declaration.startsWith(QLatin1String("enum constant")))
                out << numbered(f.line, QStringLiteral("%1.%2 : %3").arg(t.name, f.name, f.declaration));

    section("CLASSES");
    for (int k = 0; k < int(s.types.size()); ++k) {
        const Type &t = s.types[size_t(k)];
        out << kShortFrame;
        out << numbered(t.line, t.header);
        QStringList facts;
        facts << QStringLiteral("%1 %2").arg(t.kind, t.qualifiedName);
        facts << QStringLiteral("lines %1-%2").arg(t.line).arg(t.lastLine);
        facts << QStringLiteral("%1 method(s), %2 field(s)").arg(t.methods.size()).arg(t.fields.size());
        // outer is an index into s.types; a negative value means a top-level type.
        if (t.outer >= 0)
            facts << QStringLiteral("inside %1").arg(s.types[size_t(t.outer)].name);
        out << numbered(t.line, facts.join(QStringLiteral(", ")));
        if (!t.superclass.isEmpty())
            out << numbered(t.line, QStringLiteral("extends %1").arg(t.superclass));
        if (!t.interfaces.isEmpty())
            out << numbered(t.line, QStringLiteral("implements %1").arg(t.interfaces.join(QStringLiteral(", "))));
    }

    section("METHODS/PROCEDURES");
    for (const Method &m : s.methods) {
        out << kShortFrame;
        out << numbered(m.line, qualifiedMethod(s, m));
        out << numbered(m.line, QStringLiteral("%1lines %2-%3, %4 statement(s), cyclomatic complexity %5, nesting %6")
                                    .arg(m.isConstructor ? QStringLiteral("constructor, ") : QString())
                                    .arg(m.line).arg(m.lastLine).arg(m.statements).arg(m.cyclomatic).arg(m.nesting));
    }

    section("FUNCTION REFERENCES");
    for (const Method &m : s.methods) {
        if (m.calls.empty())
            continue;
        out << kShortFrame;
        out << numbered(m.line, qualifiedMethod(s, m));
        for (const Call &c : m.calls)
            out << numbered(c.line, c.text);
    }

    section("FUNCTION INTERFACES");
    for (const Method &m : s.methods) {
        out << kShortFrame;
        out << numbered(m.line, m.signature);
        for (const Param &p : m.params)
            out << numbered(m.line, QStringLiteral("IN     %1 : %2").arg(p.name, p.type));
        if (!m.isConstructor && !m.returnType.isEmpty() && m.returnType != QLatin1String("void"))
            out << numbered(m.line, QStringLiteral("RETURN %1").arg(m.returnType));
    }

    section("DATA ATTRIBUTES");
    for (const Type &t : s.types)
        for (const Field &f : t.fields) {
            out << kShortFrame;
            out << numbered(f.line, QStringLiteral("%1.%2 : %3").arg(t.name, f.name, f.type));
            out << numbered(f.line, f.declaration);
        }

    section("FILE/DB ACCESSES");
    for (const Access &x : s.accesses)
        out << numbered(x.line, QStringLiteral("%1 %2%3").arg(x.kind, -9).arg(x.operation,
                                                                               x.method.isEmpty() ? QString() : QStringLiteral("   in ") + x.method));

    // The cursor d only moves forward, so this relies on both methods and decisions being in
    // ascending line order. A method's decisions are those between its first and last line, and
    // its header is written only when it has at least one.
    section("CONDITION LOGIC");
    {
        size_t d = 0;
        for (const Method &m : s.methods) {
            while (d < s.decisions.size() && s.decisions[d].line < m.line)
                ++d;
            bool opened = false;
            for (size_t k = d; k < s.decisions.size() && s.decisions[k].line <= m.lastLine; ++k) {
                if (!opened) {
                    out << kShortFrame;
                    out << numbered(m.line, qualifiedMethod(s, m));
                    opened = true;
                }
                const Decision &x = s.decisions[k];
                // Depth is capped at 99 to fit its two columns.
                out << numbered(x.line, QStringLiteral("%1 %2 %3").arg(qMin(x.depth, 99), 2).arg(x.keyword, -8).arg(x.text));
            }
        }
    }
    out << kFrame;
    return out;
}

// ---- XML summary ---------------------------------------------------------------------

QStringList summaryXml(const Metrics &m, const QString &product, const QString &system, const QString &date)
{
    // Counts are written as whole numbers and figures with two decimals. The total cyclomatic
    // complexity stands for the required test cases.
    const auto n = [](int v) { return QString::number(v); };
    const auto two = [](double v) { return QString::number(v, 'f', 2); };
    return ToolRuntime::metricSummaryXml(
        "OMETRICS", QStringLiteral("JAV1ReDoc Java analyser"), product, system, date, QStringLiteral("OO Code"),
        {{"Quantity_Metrics", "QUANTITY METRICS",
          {{"Nr_Sources", "Number of Source Members analyzed", n(m.sources)},
           {"Nr_Lines", "Number of Source Lines in all", n(m.lines)},
           {"Nr_Code_Lines", "Number of Genuine Code Lines", n(m.code)},
           {"Nr_Comment_Lines", "Number of Comment Lines", n(m.comment)},
           {"Nr_Modules", "Number of Classes", n(m.types)},
           {"Nr_Methods", "Number of Methods", n(m.methods)},
           {"Nr_TestCases", "Number of required Test Cases", n(m.cyclomatic)},
           {"Nr_Variables", "Number of Data Attributes declared", n(m.fields)},
           {"Nr_Stmts", "Number of Statements", n(m.statements)}}},
         {"Size_Metrics", "SIZE METRICS",
          {{"Nr_Objt_Points", "Number of Object-Points", n(m.objectPoints)},
           {"Nr_Data_Points", "Number of Data-Points", n(m.dataPoints)},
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

// ---- Interface exports ---------------------------------------------------------------

namespace {

QString csvField(const QString &text)
{
    // A field is quoted only when it holds a semicolon or a quote, with quotes doubled: a"b
    // becomes "a""b".
    if (!text.contains(u';') && !text.contains(u'"'))
        return text;
    return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Type arguments of "Base<A, B<C>>" at the top level.
QStringList typeArguments(const QString &type)
{
    // Splits only at commas outside nested angle brackets, between the first '<' and the last '>'.
    // For example, "Map<String, List<Integer>>" gives "String" and "List<Integer>". A type without
    // arguments gives an empty list.
    const qsizetype open = type.indexOf(u'<');
    const qsizetype close = type.lastIndexOf(u'>');
    QStringList out;
    if (open < 0 || close <= open)
        return out;
    int depth = 0;
    QString cur;
    for (const QChar c : QStringView(type).mid(open + 1, close - open - 1)) {
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            --depth;
        if (c == u',' && depth == 0) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

struct CsvType
{
    // datatype is the exported type name, array marks a repeated value, and known points at the
    // job type whose fields are exported too.
    QString datatype;
    bool array = false;
    const Type *known = nullptr;
};

CsvType csvType(QString type, const JobTypes &types, const QSet<QString> &typeParameters)
{
    CsvType r;
    // Annotations and modifiers say nothing of the data.
    static const QRegularExpression annotation(QStringLiteral("@[\\w.]+(\\([^)]*\\))?\\s*"));
    // Annotations are removed together with their arguments, then a leading final.
    type.remove(annotation);
    type = type.trimmed();
    if (type.startsWith(QLatin1String("final ")))
        type = type.mid(6).trimmed();
    // "? extends Foo" becomes Foo; any other wildcard becomes Object.
    if (type.startsWith(u'?')) {
        type = type.mid(1).trimmed();
        type = type.startsWith(QLatin1String("extends ")) ? type.mid(8).trimmed()
               : type.startsWith(QLatin1String("super ")) ? QStringLiteral("Object")
                                                          : QStringLiteral("Object");
    }
    // All array suffixes are stripped, so a multi-dimensional array is exported as a single
    // repeated value.
    if (type.endsWith(QLatin1String("[]"))) {
        r.array = true;
        while (type.endsWith(QLatin1String("[]")))
            type = type.left(type.size() - 2).trimmed();
    }
    const QString base = type.section(u'<', 0, 0).trimmed().section(u'.', -1);
    const QStringList args = typeArguments(type);
    // The first type argument of a collection or Optional is unwrapped recursively. A collection
    // makes the result repeated, while Optional keeps whatever array flag the inner and outer
    // types had. For example, "List<Address>" gives a repeated Address, and "Optional<Foo>" gives
    // a single Foo.
    if (!args.isEmpty() && (isCollectionName(base) || base == QLatin1String("Optional"))) {
        CsvType inner = csvType(args.front(), types, typeParameters);
        inner.array = inner.array || base != QLatin1String("Optional") || r.array;
        return inner;
    }
    // Maps, the method's own type variables, var and an empty name give no concrete type and
    // become Object.
    if (base == QLatin1String("Map") || base == QLatin1String("HashMap") || base == QLatin1String("TreeMap")
        || typeParameters.contains(base) || base.isEmpty() || base == QLatin1String("var")) {
        r.datatype = QStringLiteral("Object");
        return r;
    }
    r.known = types.find(base);
    // An enumeration travels as its constant's name.
    if (r.known && r.known->kind == QLatin1String("enum")) {
        r.known = nullptr;
        r.datatype = QStringLiteral("String");
        return r;
    }
    // A job type is named by its simple name; an unknown type keeps the last dotted segment of its
    // text.
    r.datatype = r.known ? r.known->name : base;
    return r;
}

} // namespace

// One Export is produced per public class, interface or record that is top-level or static nested
// and has at least one public method other than a constructor. Its lines begin with a column
// header, an EXPORT line and a CLASS line, then one METHOD line per operation with its PARAM
// lines. They end with TYPE and FIELD lines for the job types used.
std::vector<Export> exportLines(const Analysis &a, const JobTypes &types, const QString &system, const QString &sourceFile)
{
    std::vector<Export> out;
    const Source &s = a.source;
    for (const Type &t : s.types) {
        if (!t.isPublic
            || (t.kind != QLatin1String("class") && t.kind != QLatin1String("interface") && t.kind != QLatin1String("record")))
            continue;
        // A nested class is an interface of its own only when it can stand alone.
        if (t.outer >= 0 && !t.isStatic)
            continue;
        std::vector<const Method *> operations;
        for (int mi : t.methods) {
            const Method &m = s.methods[size_t(mi)];
            if (m.isPublic && !m.isConstructor)
                operations.push_back(&m);
        }
        if (operations.empty())
            continue;
        Export e;
        e.className = t.qualifiedName;
        QStringList &x = e.lines;
        x << QStringLiteral("RECORD;NAME;LEVEL;DIRECTION;DATATYPE;LENGTH;DECIMALS;OCCURS;DECLARATION");
        x << QStringLiteral("EXPORT;1.0;%1;LANG;Java;SOURCE;%2").arg(system, csvField(sourceFile));
        x << QStringLiteral("CLASS;%1").arg(t.qualifiedName);
        std::vector<const Type *> wanted;
        // A job type is queued once, compared by pointer. The queue is capped at 200, which bounds
        // the chain of types reached through fields.
        const auto use = [&](const CsvType &c) {
            if (c.known && std::find(wanted.begin(), wanted.end(), c.known) == wanted.end() && wanted.size() < 200)
                wanted.push_back(c.known);
        };
        static const QRegularExpression typeParams(QStringLiteral("<([^()]*)>\\s*[\\w.<>\\[\\], ?]+\\s+\\w+\\s*\\("));
        for (const Method *m : operations) {
            QSet<QString> params;
            // "<T extends X> T name(": the method's own type variables.
            const QRegularExpressionMatch tm = typeParams.match(m->signature);
            if (tm.hasMatch())
                for (const QString &p : tm.captured(1).split(u','))
                    params.insert(p.trimmed().section(u' ', 0, 0));
            x << QStringLiteral("METHOD;%1").arg(m->name);
            for (const Param &p : m->params) {
                const CsvType c = csvType(p.type, types, params);
                use(c);
                // OCCURS holds "*" for a repeated value; the original declaration goes last.
                x << QStringLiteral("PARAM;%1;1;IN;%2;;;%3;%4").arg(p.name, c.datatype, c.array ? QStringLiteral("*") : QString(),
                                                                    csvField(p.type + u' ' + p.name));
            }
            // void and an empty return type write no return line.
            if (!m->returnType.isEmpty() && m->returnType != QLatin1String("void")) {
                const CsvType c = csvType(m->returnType, types, params);
                use(c);
                x << QStringLiteral("PARAM;return;1;RETURN;%1;;;%2;%3").arg(c.datatype, c.array ? QStringLiteral("*") : QString(),
                                                                            csvField(m->returnType));
            }
        }
        // The job's own classes used as parameter types, with the types their fields use.
        for (size_t k = 0; k < wanted.size(); ++k) {
            // Indexing, not iterating, is needed here because use() appends to wanted inside this
            // loop, which would invalidate iterators. It also lets each newly reached field type
            // be exported in turn.
            const Type *w = wanted[k];
            x << QStringLiteral("TYPE;%1").arg(w->qualifiedName);
            int written = 0;
            for (const Field &f : w->fields) {
                // Static fields are not part of a value and are skipped.
                if (f.isStatic)
                    continue;
                const CsvType c = csvType(f.type, types, {});
                use(c);
                x << QStringLiteral("FIELD;%1;1;;%2;;;%3;%4").arg(f.name, c.datatype, c.array ? QStringLiteral("*") : QString(),
                                                                  csvField(f.type + u' ' + f.name));
                ++written;
            }
            // A type without data (an interface) still needs a member.
            if (written == 0)
                x << QStringLiteral("FIELD;value;1;;Object;;;;%1").arg(csvField(w->qualifiedName));
        }
        out.push_back(e);
    }
    return out;
}

bool isCollectionName(const QString &base)
{
    static const QSet<QString> names{
        QStringLiteral("List"), QStringLiteral("ArrayList"), QStringLiteral("LinkedList"), QStringLiteral("Set"),
        QStringLiteral("HashSet"), QStringLiteral("TreeSet"), QStringLiteral("SortedSet"), QStringLiteral("Collection"),
        QStringLiteral("Iterable"), QStringLiteral("Queue"), QStringLiteral("Deque"), QStringLiteral("Stream")};
    // Compared against the simple name, so callers strip any package prefix first.
    return names.contains(base);
}

} // namespace Java
