// Rules on the parsed programs, data types of PICTURE clauses and the
// interface export.
#include "Cobol.h"

#include <QSet>

#include <functional>

namespace Cobol {

// ALTER and the four input faults are problems, six style rules are warnings, and every other
// number, including ones outside the Rule range such as 0, falls to Defi.
Severity severityOf(int rule)
{
    switch (rule) {
    case RuleAlter:
    case RuleUnbalancedScope:
    case RuleMissingCopybook:
    case RuleRecursiveCopybook:
    case RuleNotCobol:
        return Severity::Problem;
    case RuleFallThrough:
    case RulePerformThru:
    case RuleParameterLimit:
    case RuleNextSentence:
    case RuleNestedIf:
    case RuleLiteralComparison:
        return Severity::Warning;
    default:
        return Severity::Defi;
    }
}

QString ruleText(int rule)
{
    // One text per rule in the enum's order, so entry r-1 names rule r; a new rule needs its text
    // added here at the same place.
    static const char *const texts[] = {
        "GO TO statement used",
        "ALTER statement used",
        "Paragraph falls through into the next one",
        "PERFORM THRU range leaves its section",
        "EVALUATE without WHEN OTHER",
        "Dead paragraph, never performed or reached",
        "Statement limit exceeded",
        "Nesting depth limit exceeded",
        "Parameter limit exceeded",
        "Unbalanced scope terminator",
        "Copybook missing",
        "Copybook includes itself or expands too far",
        "Source is not COBOL or is incomplete",
        "NEXT SENTENCE used",
        "Complexity limit exceeded",
        "Nested IF without END-IF",
        "STOP RUN outside the main program",
        "Hard-coded literal in a comparison",
        "Numeric field used without initialisation",
    };
    // Every violation is named by its rule: make the texts once.
    static const std::vector<QString> made = [] {
        std::vector<QString> v;
        // Each text gets its rule number padded to two digits, so rule 3 becomes "03 Paragraph
        // falls through into the next one".
        for (int r = 1; r <= RuleCount; ++r)
            v.push_back(QStringLiteral("%1 %2").arg(r, 2, 10, QLatin1Char('0')).arg(QLatin1String(texts[r - 1])));
        return v;
    }();
    // Numbers outside 1..RuleCount give an empty string instead of indexing past the table.
    if (rule < 1 || rule > RuleCount)
        return QString();
    return made[size_t(rule - 1)];
}

bool isInputRule(int rule)
{
    // These are the rules severityOf also calls problems, less ALTER, which is a fault of the
    // program and not of its input.
    return rule == RuleUnbalancedScope || rule == RuleMissingCopybook || rule == RuleRecursiveCopybook
           || rule == RuleNotCobol;
}

// ---- Control flow -------------------------------------------------------------

namespace {

// How control moves between the paragraphs of a program.
struct FlowShape
{
    const std::vector<Paragraph> &paras;
    const int n;
    // Paragraph name to index; the first paragraph of a name wins, and the unnamed leading
    // paragraph is never indexed.
    QHash<QString, int> index;
    std::vector<bool> inRange;    // entered as part of a performed range: runs into the next one by design
    std::vector<bool> mainLine;   // what the first paragraph leads to by GO TO and by running on past its end

    explicit FlowShape(const std::vector<Paragraph> &p) : paras(p), n(int(p.size()))
    {
        // index must be filled before the range loop below, since rangeOf looks names up in it.
        for (int k = 0; k < n; ++k)
            if (!paras[size_t(k)].name.isEmpty() && !index.contains(paras[size_t(k)].name))
                index.insert(paras[size_t(k)].name, k);
        inRange.assign(size_t(n), false);
        // Every PERFORM counts here, SORT procedures and CICS targets included, since
        // ProcRef::statement is not checked.
        for (const Paragraph &para : paras)
            for (const ProcRef &r : para.performs) {
                QList<int> range;
                rangeOf(r.target, r.thru, range);
                // The last paragraph of a range is left out: its end returns to the performer
                // instead of running on.
                for (qsizetype k = 0; k + 1 < range.size(); ++k)
                    inRange[size_t(range[k])] = true;
            }
        // A GO TO inside a performed paragraph stays under that PERFORM.
        mainLine.assign(size_t(n), false);
        if (n == 0)
            return;
        // The walk follows GO TO and fall-through from paragraph 0, never PERFORM, so paragraphs
        // reached only by PERFORM stay off the main line.
        QList<int> todo{0};
        mainLine[0] = true;
        while (!todo.isEmpty()) {
            const int k = todo.takeLast();
            const Paragraph &para = paras[size_t(k)];
            QList<int> next;
            for (const ProcRef &r : para.gotos)
                next << index.value(r.target, -1);
            if (para.endReachable && k + 1 < n)
                next << k + 1;
            for (int x : next)
                if (x >= 0 && !mainLine[size_t(x)]) {
                    mainLine[size_t(x)] = true;
                    todo << x;
                }
        }
    }

    // The paragraphs a reference reaches: a section with all its paragraphs,
    // a THRU range with everything in between.
    void rangeOf(const QString &from, const QString &thru, QList<int> &out) const
    {
        const int a = index.value(from, -1);
        // An unknown start name adds nothing to out.
        if (a < 0)
            return;
        // An unknown THRU name falls back to the start alone.
        int b = thru.isEmpty() ? a : index.value(thru, a);
        // A section performed on its own covers its heading and every paragraph up to the next
        // section: with S1, P1, P2, S2 at 0..3, rangeOf("S1", "") adds 0, 1 and 2.
        if (paras[size_t(a)].isSection && thru.isEmpty()) {
            b = a;
            while (b + 1 < n && !paras[size_t(b + 1)].isSection)
                ++b;
        } else if (!thru.isEmpty() && paras[size_t(b)].isSection) {
            while (b + 1 < n && !paras[size_t(b + 1)].isSection)
                ++b;
        }
        // qMax keeps a THRU name lying before the start from giving an empty range: only the start
        // is added.
        for (int k = a; k <= qMax(a, b); ++k)
            out << k;
    }

    // Paragraphs before the first section count as a section of their own (-1).
    int sectionOf(int k) const { return paras[size_t(k)].isSection ? k : paras[size_t(k)].section; }

    // Inside a section the paragraphs follow each other by design.
    bool sameSection(int a, int b) const { return sectionOf(a) >= 0 && sectionOf(a) == sectionOf(b); }

    // Control may run on past the end of k into the next paragraph.
    bool runsOn(int k) const
    {
        // All three conditions need a next paragraph and a reachable end; then the main line, a
        // performed range or a shared section makes the run-on intended.
        return k + 1 < n && paras[size_t(k)].endReachable
               && (mainLine[size_t(k)] || inRange[size_t(k)] || sameSection(k, k + 1));
    }
};

// A set of small numbers.
class Bits
{
public:
    Bits() = default;
    explicit Bits(int size) { resize(size); }
    // Word count rounds up, so 65 members take two 64-bit words; new words start empty.
    void resize(int size) { m_words.resize(size_t((size + 63) / 64), 0); }
    void set(int k) { m_words[size_t(k >> 6)] |= quint64(1) << (k & 63); }
    // set and test do no bounds check: k must lie below the size given to resize.
    bool test(int k) const { return m_words[size_t(k >> 6)] >> (k & 63) & 1; }
    // Adds the members of other; true when that added any.
    bool unite(const Bits &other)
    {
        bool grown = false;
        // Only the words both sets have are joined; members of other beyond this set's size are
        // ignored.
        for (size_t w = 0; w < m_words.size() && w < other.m_words.size(); ++w) {
            const quint64 joined = m_words[w] | other.m_words[w];
            grown = grown || joined != m_words[w];
            m_words[w] = joined;
        }
        return grown;
    }

private:
    std::vector<quint64> m_words;
};

// The strongly connected components of a graph, numbered so that a
// component comes after every component it has an edge into (Tarjan's
// algorithm, without recursion: programs have thousands of paragraphs).
std::vector<int> components(const std::vector<std::vector<int>> &next)
{
    const int n = int(next.size());
    std::vector<int> order(size_t(n), -1), low(size_t(n), 0), component(size_t(n), -1), stack;
    // Explicit call stack: each frame holds a vertex and the index of its next edge to visit.
    std::vector<std::pair<int, size_t>> calls;
    int counter = 0, found = 0;
    for (int root = 0; root < n; ++root) {
        if (order[size_t(root)] >= 0)
            continue;
        calls.push_back({root, 0});
        while (!calls.empty()) {
            auto &[v, edge] = calls.back();
            // Entered for the first time: give it the next visit number and put it on the
            // component stack.
            if (edge == 0 && order[size_t(v)] < 0) {
                order[size_t(v)] = low[size_t(v)] = counter++;
                stack.push_back(v);
            }
            if (edge < next[size_t(v)].size()) {
                // The frame's edge index is advanced before a child frame is pushed, so the parent
                // resumes at its following edge when the child is done.
                const int w = next[size_t(v)][edge++];
                if (order[size_t(w)] < 0)
                    calls.push_back({w, 0});
                else if (component[size_t(w)] < 0)
                    low[size_t(v)] = qMin(low[size_t(v)], order[size_t(w)]);
                continue;
            }
            // v is the root of its component: everything above it on the stack belongs to it.
            // Components finish callees first, so for edges 0 -> 1, vertex 1 gets component 0 and
            // vertex 0 gets component 1.
            if (low[size_t(v)] == order[size_t(v)]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    component[size_t(w)] = found;
                } while (w != v);
                ++found;
            }
            const int done = v;
            calls.pop_back();
            // The finished child's low passes up to its parent's frame, as a recursive return
            // would.
            if (!calls.empty())
                low[size_t(calls.back().first)] = qMin(low[size_t(calls.back().first)], low[size_t(done)]);
        }
    }
    return component;
}

} // namespace

void checkFlow(Program &program)
{
    const std::vector<Paragraph> &paras = program.paragraphs;
    const int n = int(paras.size());
    if (n == 0)
        return;
    const FlowShape shape(paras);
    // A THRU range is a fault only where it leaves the section it starts in.
    for (const Paragraph &p : paras)
        for (const ProcRef &r : p.performs) {
            // Only THRU ranges written as PERFORM statements are checked.
            if (!r.statement || r.thru.isEmpty())
                continue;
            QList<int> range;
            shape.rangeOf(r.target, r.thru, range);
            const int last = shape.index.value(r.thru, -1);
            // An unknown THRU name, or one lying before the target, leaves a range of the target
            // alone, which cannot leave its section.
            if (range.isEmpty() || last < range.front())
                continue;
            const int from = shape.sectionOf(range.front());
            // The first paragraph of another section is reported once per PERFORM; the break stops
            // further reports for the same range.
            for (int k : range)
                if (shape.sectionOf(k) != from) {
                    program.violations.push_back(
                        {RulePerformThru, r.line, r.line,
                         QStringLiteral("PERFORM %1 THRU %2 runs from %3 into section %4")
                             .arg(r.target, r.thru,
                                  from < 0 ? QStringLiteral("the paragraphs before the first section")
                                           : QStringLiteral("section ") + paras[size_t(from)].name,
                                  paras[size_t(shape.sectionOf(k))].name)});
                    break;
                }
        }
    for (int k = 0; k + 1 < n; ++k) {
        const Paragraph &p = paras[size_t(k)];
        // Fall-through is reported only where control really runs on from the main line, outside
        // performed ranges, declaratives and section bodies.
        if (!shape.mainLine[size_t(k)] || !p.endReachable || shape.inRange[size_t(k)] || p.declaratives
            || shape.sameSection(k, k + 1))
            continue;
        // Skips the empty unnamed start before a first section heading: there is nothing to fall
        // from.
        if (paras[size_t(k + 1)].isSection && p.name.isEmpty() && p.statements == 0)
            continue;
        program.violations.push_back({RuleFallThrough, p.line, p.line,
                                      QStringLiteral("%1 falls through into %2")
                                          .arg(p.name.isEmpty() ? QStringLiteral("(start)") : p.name,
                                               paras[size_t(k + 1)].name)});
    }
    // Reachability over PERFORM, GO TO, other references and fall-through.
    std::vector<bool> reached(size_t(n), false);
    QList<int> work;
    const auto reach = [&](int k) {
        if (k >= 0 && k < n && !reached[size_t(k)]) {
            reached[size_t(k)] = true;
            work << k;
        }
    };
    // The entry paragraph and every declarative are roots of the reachability walk.
    reach(0);
    for (int k = 0; k < n; ++k)
        if (paras[size_t(k)].declaratives)
            reach(k);
    while (!work.isEmpty()) {
        const int k = work.takeLast();
        const Paragraph &p = paras[size_t(k)];
        QList<int> targets;
        // A PERFORM reaches its whole THRU range; GO TO and other references reach one paragraph,
        // or a section with all its paragraphs.
        for (const ProcRef &r : p.performs)
            shape.rangeOf(r.target, r.thru, targets);
        for (const ProcRef &r : p.gotos)
            shape.rangeOf(r.target, QString(), targets);
        for (const QString &r : p.references)
            shape.rangeOf(r, QString(), targets);
        for (int x : targets)
            reach(x);
        if (shape.runsOn(k))
            reach(k + 1);
        // A reached section heading always leads into its first paragraph, even where its end
        // cannot run on.
        if (p.isSection)
            reach(k + 1 < n && !paras[size_t(k + 1)].isSection ? k + 1 : -1);
    }
    for (int k = 0; k < n; ++k) {
        const Paragraph &p = paras[size_t(k)];
        // The unnamed leading paragraph is never reported.
        if (!reached[size_t(k)] && !p.name.isEmpty())
            program.violations.push_back({RuleDeadParagraph, p.line, p.line,
                                          QStringLiteral("%1 %2 is never reached")
                                              .arg(p.isSection ? QStringLiteral("Section") : QStringLiteral("Paragraph"),
                                                   p.name)});
    }
}

// ---- Data use -------------------------------------------------------------------

void checkInitialisation(Program &program)
{
    const std::vector<DataItem> &data = program.data;
    const int n = int(data.size());
    // Storage another name can reach: records with a RENAMES, items that
    // redefine or are redefined.
    QSet<QString> redefined;
    for (const DataItem &d : data)
        if (!d.redefines.isEmpty())
            redefined.insert(d.redefines);
    std::vector<bool> aliased(size_t(n), false);
    // record is the last level 01 or 77 item; a level 66 after it marks that record as renamed.
    int record = -1;
    for (int k = 0; k < n; ++k) {
        const DataItem &d = data[size_t(k)];
        if (d.level == 1 || d.level == 77)
            record = k;
        else if (d.level == 66 && record >= 0)
            aliased[size_t(record)] = true;
    }
    // The items followed: numeric elementary working items that neither they
    // nor a group above them give a value, share, overlay or repeat.
    std::vector<int> items;
    QHash<QString, QList<int>> itemsNamed;
    for (int k = 0; k < n; ++k) {
        const DataItem &d = data[size_t(k)];
        // Only elementary items of WORKING-STORAGE or LOCAL-STORAGE are candidates; condition
        // names, RENAMES and INDEX items are not.
        if ((d.section != DataSection::Working && d.section != DataSection::Local) || d.hasChildren || d.level == 88
            || d.level == 66 || d.usage == QLatin1String("INDEX"))
            continue;
        const QString type = typeOf(d).dataType;
        if (type != QLatin1String("NUMERIC") && type != QLatin1String("PACKED") && type != QLatin1String("BINARY")
            && type != QLatin1String("FLOAT"))
            continue;
        bool skip = false;
        // The walk covers the item itself and each group above it; any of them with a VALUE,
        // EXTERNAL or GLOBAL, OCCURS, REDEFINES or an overlay drops the item.
        for (int g = k; g >= 0 && !skip; g = data[size_t(g)].parent) {
            const DataItem &up = data[size_t(g)];
            skip = up.hasValue || up.shared || up.occurs > 0 || !up.redefines.isEmpty() || redefined.contains(up.name)
                   || aliased[size_t(g)];
        }
        if (skip)
            continue;
        // Followed items are numbered c by their place in items; a name used in several groups
        // maps to several numbers.
        itemsNamed[d.name] << int(items.size());
        items.push_back(k);
    }
    const std::vector<Paragraph> &paras = program.paragraphs;
    const int np = int(paras.size());
    // No followed item or no paragraph: nothing can be read unset.
    if (items.empty() || np == 0)
        return;
    const int m = int(items.size());
    // What a store into a name sets: the item, or every followed item of a
    // group; SET of a condition name stores into its conditional variable.
    QHash<QString, Bits> stores;
    // A name stores into every followed item under it: for 01 T with followed 05 A and 05 B as c =
    // 0 and 1, stores["T"] = {0, 1} and stores["A"] = {0}.
    for (int c = 0; c < m; ++c)
        for (int g = items[size_t(c)]; g >= 0; g = data[size_t(g)].parent) {
            Bits &bits = stores[data[size_t(g)].name];
            bits.resize(m);
            bits.set(c);
        }
    // variable is the last item that is neither a level 88 nor a level 66, the conditional
    // variable of the level 88 items that follow it.
    int variable = -1;
    for (int k = 0; k < n; ++k) {
        const DataItem &d = data[size_t(k)];
        if (d.level != 88 && d.level != 66)
            variable = k;
        else if (d.level == 88 && variable >= 0 && stores.contains(data[size_t(variable)].name)) {
            // Copied, not referenced: inserting d.name into stores may rehash and move the value.
            const Bits bits = stores.value(data[size_t(variable)].name);
            Bits &to = stores[d.name];
            to.resize(m);
            to.unite(bits);
        }
    }
    // Each paragraph's steps with the names resolved; steps that concern no
    // followed item are dropped.
    const FlowShape shape(paras);
    struct Step
    {
        FlowStep::Kind kind;
        int line;
        // Points into stores, which is not changed after this, so the pointer stays valid.
        const Bits *stored;              // Write
        int paragraph;                   // Perform, PerformWrites, GoTo
        const QList<int> *read;          // Read: the followed items of the name
    };
    std::vector<std::vector<Step>> steps(static_cast<size_t>(np));
    // The empty set sized for all m followed items; every per-paragraph set starts from it.
    const Bits none(m);
    std::vector<Bits> own(size_t(np), none);
    for (int k = 0; k < np; ++k)
        for (const FlowStep &f : paras[size_t(k)].flow) {
            if (f.kind == FlowStep::Read) {
                const auto it = itemsNamed.constFind(f.name);
                if (it != itemsNamed.constEnd())
                    steps[size_t(k)].push_back({f.kind, f.line, nullptr, -1, &it.value()});
            } else if (f.kind == FlowStep::Write) {
                const auto it = stores.constFind(f.name);
                if (it != stores.constEnd()) {
                    steps[size_t(k)].push_back({f.kind, f.line, &it.value(), -1, nullptr});
                    own[size_t(k)].unite(it.value());
                }
            } else {
                // Perform, PerformWrites and GoTo keep only their target's index; an unknown
                // target drops the step.
                const int target = shape.index.value(f.name, -1);
                if (target >= 0)
                    steps[size_t(k)].push_back({f.kind, f.line, nullptr, target, nullptr});
            }
        }
    // What may be stored once control has entered a paragraph, until it
    // returns or the program ends: its own stores and those of every
    // paragraph it performs, goes to or runs on into. A performed range is
    // entered at its first paragraph. Strongly connected paragraphs share one
    // set, so the sets are built once per component, callees first.
    std::vector<std::vector<int>> next(static_cast<size_t>(np));
    // Edges for the components: PERFORM and GO TO targets and the run-on paragraph; PerformWrites
    // adds no edge.
    for (int k = 0; k < np; ++k) {
        for (const Step &st : steps[size_t(k)])
            if (st.kind == FlowStep::Perform || st.kind == FlowStep::GoTo)
                next[size_t(k)].push_back(st.paragraph);
        if (shape.runsOn(k))
            next[size_t(k)].push_back(k + 1);
    }
    const std::vector<int> component = components(next);
    int count = 0;
    for (int c : component)
        count = qMax(count, c + 1);
    std::vector<Bits> reach(size_t(count), none);
    {
        // components() numbers a component after every component it leads to.
        std::vector<std::vector<int>> members(static_cast<size_t>(count));
        for (int k = 0; k < np; ++k)
            members[size_t(component[size_t(k)])].push_back(k);
        // Components go in ascending number, so every component an edge leads into already has its
        // set; edges inside the component are skipped since its members share the set being built.
        for (int c = 0; c < count; ++c)
            for (int k : members[size_t(c)]) {
                reach[size_t(c)].unite(own[size_t(k)]);
                for (int x : next[size_t(k)])
                    if (component[size_t(x)] != c)
                        reach[size_t(c)].unite(reach[size_t(component[size_t(x)])]);
            }
    }
    // What may be stored once paragraph k is entered, taken from its component's set.
    const auto performed = [&](int k) -> const Bits & { return reach[size_t(component[size_t(k)])]; };
    // Forward over the paragraphs: the items some path into each has stored.
    std::vector<Bits> in(size_t(np), none);
    std::vector<bool> reached(size_t(np), false), pending(size_t(np), false);
    bool again = false;
    // Joins bits into a paragraph's entry state and queues it when the state grew or the paragraph
    // is reached for the first time; unknown indexes such as -1 are ignored.
    const auto enter = [&](int k, const Bits &bits) {
        if (k < 0 || k >= np)
            return;
        // unite runs first, so the entry state grows even for a paragraph already reached.
        if (in[size_t(k)].unite(bits) || !reached[size_t(k)]) {
            reached[size_t(k)] = true;
            pending[size_t(k)] = true;
            again = true;
        }
    };
    // The program starts at paragraph 0 with nothing stored.
    enter(0, none);
    // Declaratives, ALTER and CICS HANDLE targets may be entered from
    // anywhere: with whatever any statement stores.
    Bits anywhere = none;
    for (const Bits &bits : own)
        anywhere.unite(bits);
    for (int k = 0; k < np; ++k) {
        if (paras[size_t(k)].declaratives)
            enter(k, anywhere);
        // Unresolved reference names give -1, which enter ignores.
        for (const QString &r : paras[size_t(k)].references)
            enter(shape.index.value(r, -1), anywhere);
    }
    // One paragraph's steps from its entry state; reads are reported to `read`.
    Bits now = none;
    const auto walk = [&](int k, const std::function<void(const Step &)> &read) {
        // now is shared with the read callback, which tests each read against the state at that
        // point.
        now = in[size_t(k)];
        for (const Step &st : steps[size_t(k)]) {
            switch (st.kind) {
            case FlowStep::Read:
                if (read)
                    read(st);
                break;
            case FlowStep::Write:
                now.unite(*st.stored);
                break;
            case FlowStep::PerformWrites:
                // The stores of a repeated range count as done here without entering it.
                now.unite(performed(st.paragraph));
                break;
            case FlowStep::Perform:
                // Only the first pass enters targets; the reporting pass just replays the states.
                // After the call returns, anything the target may store counts as stored.
                if (!read)
                    enter(st.paragraph, now);
                now.unite(performed(st.paragraph));
                break;
            case FlowStep::GoTo:
                if (!read)
                    enter(st.paragraph, now);
                break;
            }
        }
        if (!read && shape.runsOn(k))
            enter(k + 1, now);
    };
    // Entry states only grow and hold at most m members each, so the rounds end once no paragraph
    // is queued again.
    while (again) {
        again = false;
        for (int k = 0; k < np; ++k)
            if (pending[size_t(k)]) {
                pending[size_t(k)] = false;
                walk(k, {});
            }
    }
    // Per followed item the earliest line of a read without a store before it; 0 means none yet.
    std::vector<int> firstLine(size_t(m), 0);
    // The reporting pass runs only on reached paragraphs, after all entry states are final.
    for (int k = 0; k < np; ++k)
        if (reached[size_t(k)])
            walk(k, [&](const Step &st) {
                for (int c : *st.read)
                    if (!now.test(c) && (firstLine[size_t(c)] == 0 || st.line < firstLine[size_t(c)]))
                        firstLine[size_t(c)] = st.line;
            });
    // At most one violation per item, at its earliest unset read.
    for (int c = 0; c < m; ++c)
        if (firstLine[size_t(c)] > 0)
            program.violations.push_back({RuleUninitialised, firstLine[size_t(c)], firstLine[size_t(c)],
                                          QStringLiteral("%1 is read before any statement gives it a value")
                                              .arg(data[size_t(items[size_t(c)])].name)});
}

int filesAccessed(const Program &program)
{
    // SELECT names when there are any, else FD names; duplicates count once, so IN, OUT, IN gives
    // 2.
    const QStringList &names = program.selectedFiles.isEmpty() ? program.describedFiles : program.selectedFiles;
    return int(QSet<QString>(names.begin(), names.end()).size());
}

// ---- Data types -----------------------------------------------------------------

namespace {

// The picture with its repeat counts written out: "S9(5)V99" -> "S99999V99".
QString expandPicture(const QString &pic)
{
    QString out;
    for (qsizetype k = 0; k < pic.size(); ++k) {
        const QChar c = pic[k];
        // A parenthesis with nothing before it is copied as is.
        if (c == u'(' && !out.isEmpty()) {
            const qsizetype close = pic.indexOf(u')', k);
            // A repeat count without its closing parenthesis ends the expansion; the rest is
            // dropped.
            if (close < 0)
                break;
            // The count is clamped to 0..100000, and text that is not a number gives 0. "X(3)"
            // adds two more X to the one written, while "X(0)" adds none and keeps one X.
            const int count = qBound(0, pic.mid(k + 1, close - k - 1).toInt(), 100000);
            const QChar last = out.back();
            out += QString(qMax(0, count - 1), last);
            k = close;
        } else {
            out += c;
        }
        // Caps the expanded picture at about 100000 characters.
        if (out.size() > 100000)
            break;
    }
    return out;
}

} // namespace

TypeInfo typeOf(const DataItem &item)
{
    TypeInfo info;
    const QString &u = item.usage;
    // A group is GROUP whatever its usage says.
    if (item.hasChildren) {
        info.dataType = QStringLiteral("GROUP");
        return info;
    }
    if (u == QLatin1String("COMP-1") || u == QLatin1String("COMPUTATIONAL-1") || u == QLatin1String("FLOAT-SHORT")) {
        info.dataType = QStringLiteral("FLOAT");
        info.length = 4;
        return info;
    }
    if (u == QLatin1String("COMP-2") || u == QLatin1String("COMPUTATIONAL-2") || u == QLatin1String("FLOAT-LONG")) {
        info.dataType = QStringLiteral("FLOAT");
        info.length = 8;
        return info;
    }
    // Any usage ending in POINTER is a 4-byte HEX item.
    if (u.endsWith(QLatin1String("POINTER"))) {
        info.dataType = QStringLiteral("HEX");
        info.length = 4;
        return info;
    }
    if (u == QLatin1String("INDEX")) {
        info.dataType = QStringLiteral("BINARY");
        info.length = 9;
        return info;
    }
    const QString pic = expandPicture(item.picture);
    // An elementary item without a PICTURE is CHAR with no length.
    if (pic.isEmpty()) {
        info.dataType = QStringLiteral("CHAR");
        return info;
    }
    int nines = 0, decimals = 0, other = 0, display = 0;
    bool afterV = false, edited = false;
    // 9 counts digits and decimals after V; S, V and P take no place; X, A, N and G make the item
    // alphanumeric; any other symbol makes it edited.
    for (qsizetype k = 0; k < pic.size(); ++k) {
        const QChar c = pic[k];
        switch (c.unicode()) {
        case '9':
            ++nines;
            ++display;
            if (afterV)
                ++decimals;
            break;
        case 'S':
            break;
        case 'V':
            afterV = true;
            break;
        case 'P':
            break;
        case 'X':
        case 'A':
            ++other;
            ++display;
            break;
        case 'N':
        case 'G':
            ++other;
            ++display;
            break;
        default:
            edited = true;
            ++display;
            break;
        }
    }
    // Edited or alphanumeric items are CHAR of their display width: "ZZ9.99" gives CHAR, length 6.
    if (other > 0 || edited) {
        info.dataType = QStringLiteral("CHAR");
        info.length = display;
        return info;
    }
    // Length is the digit count, not the storage size: "S9(5)V99" gives length 7 and decimals 2,
    // and under COMP-3 it is PACKED.
    info.length = nines;
    info.decimals = decimals > 0 ? decimals : -1;
    if (u == QLatin1String("COMP-3") || u == QLatin1String("COMPUTATIONAL-3") || u == QLatin1String("PACKED-DECIMAL"))
        info.dataType = QStringLiteral("PACKED");
    else if (u.startsWith(QLatin1String("COMP")) || u == QLatin1String("BINARY"))
        info.dataType = QStringLiteral("BINARY");
    else
        info.dataType = QStringLiteral("NUMERIC");
    return info;
}

// ---- Export ----------------------------------------------------------------------

namespace {

QString csvField(const QString &text)
{
    // Semicolons, quotes and leading or trailing blanks force quoting, with inner quotes doubled:
    // a"b becomes "a""b".
    if (text.contains(u';') || text.contains(u'"') || text != text.trimmed())
        return u'"' + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
    return text;
}

// Export identification items hold no blank, comma or quote.
QString token(const QString &text)
{
    // Blanks, commas, quotes, semicolons and control characters become '_': "My System" becomes
    // My_System; an empty name becomes SYSTEM.
    QString out = text.trimmed();
    for (QChar &c : out)
        if (c == u' ' || c == u',' || c == u'"' || c == u';' || c < u' ')
            c = u'_';
    return out.isEmpty() ? QStringLiteral("SYSTEM") : out;
}

struct Emitter
{
    const Program &program;
    QStringList &lines;

    // The children of a group, in order.
    std::vector<int> children(int parent) const
    {
        std::vector<int> out;
        // Scans the items after the group up to the first one at its level or higher, keeping
        // direct children only; levels 88 and 66 are skipped.
        for (int k = parent + 1; k < int(program.data.size()); ++k) {
            const DataItem &d = program.data[size_t(k)];
            if (d.level == 88 || d.level == 66)
                continue;
            if (d.parent == parent)
                out.push_back(k);
            else if (d.level <= program.data[size_t(parent)].level)
                break;
        }
        return out;
    }

    void item(int k, int level, const QString &direction)
    {
        const DataItem &d = program.data[size_t(k)];
        const TypeInfo type = typeOf(d);
        // A group none of whose children can be found is written as a CHAR item.
        const std::vector<int> kids = d.hasChildren ? children(k) : std::vector<int>();
        const bool group = !kids.empty();
        QString declaration = d.declaration;
        QStringList row;
        // Row fields follow the header written by exportLines; groups carry no length or decimals.
        row << QStringLiteral("PARAM") << d.name << QString::number(level) << direction
            << (group ? QStringLiteral("GROUP") : (type.dataType == QLatin1String("GROUP") ? QStringLiteral("CHAR") : type.dataType))
            << (group || type.length < 0 ? QString() : QString::number(type.length))
            << (group || type.decimals < 0 ? QString() : QString::number(type.decimals))
            << (d.occurs > 0 ? QString::number(d.occurs) : QString()) << csvField(declaration);
        // Trailing empty fields are dropped, so an item without decimals, occurs or declaration
        // ends at its length.
        while (!row.isEmpty() && row.back().isEmpty())
            row.removeLast();
        lines << row.join(u';');
        if (!group)
            return;
        // Members of one group share one level: the first member's.
        const int memberLevel = program.data[size_t(kids.front())].level;
        for (int c : kids)
            item(c, memberLevel, QString());
    }

    int find(const QString &name) const
    {
        // A LINKAGE record first, then any record of that name.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < int(program.data.size()); ++k) {
                const DataItem &d = program.data[size_t(k)];
                // Only level 01 or 77 records are found; a LINKAGE record wins over a record of
                // the same name elsewhere, and -1 means none.
                if (d.name == name && (d.level == 1 || d.level == 77)
                    && (pass == 1 || d.section == DataSection::Linkage))
                    return k;
            }
        return -1;
    }
};

} // namespace

QStringList exportLines(const Program &program, const QString &systemName, const QString &sourceName)
{
    QStringList lines;
    lines << QStringLiteral("RECORD;NAME;LEVEL;DIRECTION;DATATYPE;LENGTH;DECIMALS;OCCURS;DECLARATION");
    lines << QStringLiteral("EXPORT;1.0;%1;LANG;COBOL;SOURCE;%2").arg(token(systemName), csvField(sourceName));
    lines << QStringLiteral("PROGRAM;") + program.name;
    Emitter out{program, lines};
    std::vector<EntryPoint> entries = program.entries;
    // A program without entries is exported with its own name and no parameters.
    if (entries.empty())
        entries.push_back({program.name, program.line, {}});
    // A CICS transaction gets its data through DFHCOMMAREA.
    if (program.cics) {
        // Only the first entry, the program itself, is changed: DFHEIBLK is dropped, and
        // DFHCOMMAREA is added as INOUT when such a record exists and is not yet listed.
        EntryPoint &main = entries.front();
        std::vector<Parameter> kept;
        for (const Parameter &p : main.params)
            if (p.name != QLatin1String("DFHEIBLK"))
                kept.push_back(p);
        main.params = kept;
        bool has = false;
        for (const Parameter &p : main.params)
            has = has || p.name == QLatin1String("DFHCOMMAREA");
        if (!has && out.find(QStringLiteral("DFHCOMMAREA")) >= 0)
            main.params.push_back({QStringLiteral("DFHCOMMAREA"), QStringLiteral("INOUT")});
    }
    QSet<QString> names;
    for (const EntryPoint &e : entries) {
        // Entries without a name and repeated entry names are written once.
        if (e.name.isEmpty() || names.contains(e.name))
            continue;
        names.insert(e.name);
        lines << QStringLiteral("ENTRY;") + e.name;
        bool returned = false;
        for (const Parameter &p : e.params) {
            const int k = out.find(p.name);
            QString direction = p.direction;
            if (direction == QLatin1String("RETURN")) {
                // Each entry writes only its first RETURN parameter.
                if (returned)
                    continue;
                returned = true;
            }
            if (k < 0) {
                // A parameter with no record of its name gets one CHAR row at level 1.
                lines << QStringLiteral("PARAM;%1;1;%2;CHAR").arg(p.name, direction);
                continue;
            }
            // A found record is written at its own level with the parameter's direction, followed
            // by its members.
            out.item(k, program.data[size_t(k)].level, direction);
        }
    }
    return lines;
}

} // namespace Cobol
