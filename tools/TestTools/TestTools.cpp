/*
 * Turns test instrumentation output into one of five text logs. A CSV method list (probe, program,
 * name, kind, line) maps probe numbers to method positions. TraceReader streams trace files block
 * by block into per-case and total hit counts indexed by those positions. Optional case files add
 * each case's listed result. runFiles calls readMethodList, then TraceReader::addFile for each
 * trace, then toolLog, which relies on TraceData::total and every CaseRun::hits being as long as
 * MethodList::methods. Input that cannot be used is gathered in SkipList objects by reason, and
 * each log's footer prints them.
 */
#include "TestTools.h"

#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace TestTools {

namespace {

// toolInfo indexes this array by int(tool), so the rows must stay in the order of the Tool values;
// toolByCode scans it by code.
const ToolInfo kTools[] = {
    {Tool::Profile, "TSP", "profile.log"},
    {Tool::Trace, "TST", "trace.log"},
    {Tool::Coverage, "TSC", "coverage.log"},
    {Tool::Metrics, "TSM", "metrics.log"},
    {Tool::CaseCode, "CTA", "testcode.log"},
};

// Probe numbers index a vector; a number past this is no probe of ours.
constexpr int kMaxProbe = 10'000'000;
// At most this many example locations are kept for each skip reason.
constexpr int kExamples = 5;
// The first read buffer for a trace file, 4 MiB (4,194,304 bytes); it doubles when one line does
// not fit.
constexpr qint64 kBlock = 4 << 20;

// Gives one decimal place, so 1 of 3 gives "33.3%"; a zero whole gives "-" and avoids a division
// by zero.
QString percent(qint64 part, qint64 whole)
{
    return whole > 0 ? QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%' : QStringLiteral("-");
}

QString fraction(qint64 part, qint64 whole)
{
    return QStringLiteral("%1 of %2 (%3)").arg(part).arg(whole).arg(percent(part, whole));
}

// Digits only, no sign, no blanks around: anything else is no number.
bool parseNumber(const char *b, const char *e, qint64 &value)
{
    // Blanks and tabs are skipped on both sides, and a trailing CR, before the digit check. More
    // than 12 digits is refused, which keeps the value far below qint64's limit.
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r'))
        --e;
    if (b == e || e - b > 12)
        return false;
    qint64 v = 0;
    for (; b < e; ++b) {
        if (*b < '0' || *b > '9')
            return false;
        v = v * 10 + (*b - '0');
    }
    value = v;
    return true;
}

// Trims as parseNumber does and returns a view into the caller's bytes, with no copy.
QByteArrayView trimmed(const char *b, const char *e)
{
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r'))
        --e;
    return QByteArrayView(b, e - b);
}

// A plain comma split with no quoting, each field trimmed: "12, PROG1 ,P1,Label,40\r" gives 12,
// PROG1, P1, Label and 40.
QList<QByteArray> csvFields(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    QList<QByteArray> fields = line.split(',');
    for (QByteArray &f : fields)
        f = f.trimmed();
    return fields;
}

QString methodText(const Method &m)
{
    return QStringLiteral("%1 %2 (%3, line %4, probe %5)").arg(m.program, m.name, m.kind).arg(m.line).arg(m.probe);
}

QStringList header(const char *title, const LogInput &in, const MethodList &m, const TraceData &t)
{
    QStringList out;
    out << QStringLiteral("%1 of %2 %3, %4").arg(QLatin1String(title), in.product, in.system, in.date);
    out << QStringLiteral("Method list: %1 (%2 probes)").arg(in.methodsPath).arg(m.methods.size());
    for (const QString &p : in.tracePaths)
        out << QStringLiteral("Trace file: %1").arg(p);
    out << QStringLiteral("Trace lines read: %1, used: %2, test cases: %3").arg(t.lines).arg(t.used).arg(t.cases.size());
    if (m.methods.empty())
        out << QStringLiteral("The method list holds no probes: every trace line is skipped.");
    if (t.cancelled)
        out << QStringLiteral("Cancelled: the traces were read only in part.");
    out << QString();
    return out;
}

// What was skipped, at the end of every log.
QStringList footer(const MethodList &m, const TraceData &t, const std::vector<CaseFile> &caseFiles)
{
    QStringList out;
    out << QString();
    // "Skipped: nothing" is printed only when the method list, the traces and every case file all
    // have no skips.
    const bool any = !m.skipped.empty() || !t.skipped.empty()
                     || std::any_of(caseFiles.begin(), caseFiles.end(), [](const CaseFile &f) { return !f.skipped.empty(); });
    if (!any) {
        out << QStringLiteral("Skipped: nothing");
        return out;
    }
    out << QStringLiteral("Skipped:");
    const auto add = [&](const QString &what, const SkipList &s) {
        if (s.empty())
            return;
        out << QStringLiteral("  in %1:").arg(what);
        for (const QString &l : s.lines())
            out << QStringLiteral("    ") + l;
    };
    add(QStringLiteral("the method list"), m.skipped);
    add(QStringLiteral("the traces"), t.skipped);
    for (const CaseFile &f : caseFiles)
        add(f.path, f.skipped);
    return out;
}

struct Counts
{
    qint64 labels = 0, labelsHit = 0, branches = 0, branchesHit = 0, probes = 0, probesHit = 0;
    // Every probe counts toward probes; Label and Branch kinds also count toward their own totals,
    // and any other kind only toward probes.
    void add(const Method &m, bool hit)
    {
        ++probes;
        probesHit += hit;
        if (m.isLabel()) {
            ++labels;
            labelsHit += hit;
        } else if (m.isBranch()) {
            ++branches;
            branchesHit += hit;
        }
    }
};

// hits must be indexed like m.methods and be at least as long.
Counts countsOf(const MethodList &m, const std::vector<quint64> &hits)
{
    Counts c;
    for (size_t i = 0; i < m.methods.size(); ++i)
        c.add(m.methods[i], hits[i] > 0);
    return c;
}

// The cases of the given files in order, each once, and their entries.
std::vector<const CaseEntry *> listedCases(const std::vector<CaseFile> &files)
{
    // The pointers point into the files' entries and stay valid only while those files live; a
    // case named in several files is taken from the first.
    std::vector<const CaseEntry *> out;
    QSet<QString> seen;
    for (const CaseFile &f : files)
        for (const CaseEntry &e : f.entries)
            if (!seen.contains(e.name)) {
                seen.insert(e.name);
                out.push_back(&e);
            }
    return out;
}

} // namespace

const ToolInfo &toolInfo(Tool tool)
{
    return kTools[int(tool)];
}

// The code is compared without case, so "tsc" gives Coverage; tool is left unchanged when the
// result is false.
bool toolByCode(const QString &code, Tool &tool)
{
    for (const ToolInfo &t : kTools)
        if (code.compare(QLatin1String(t.code), Qt::CaseInsensitive) == 0) {
            tool = t.tool;
            return true;
        }
    return false;
}

bool Method::isLabel() const
{
    return kind.compare(QLatin1String("Label"), Qt::CaseInsensitive) == 0;
}

bool Method::isBranch() const
{
    return kind.compare(QLatin1String("Branch"), Qt::CaseInsensitive) == 0;
}

void SkipList::add(const QString &reason, const QString &where)
{
    // Reasons keep the order in which they were first seen; the search is linear.
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Skipped &s) { return s.reason == reason; });
    if (it == m_items.end()) {
        m_items.push_back({reason, 0, {}});
        it = m_items.end() - 1;
    }
    ++it->count;
    // Every skip is counted, but only the first kExamples locations are kept.
    if (it->examples.size() < kExamples)
        it->examples << where;
}

QStringList SkipList::lines() const
{
    QStringList out;
    // Each reason becomes "reason: count (examples)", with ", ..." when more were counted than
    // kept: seven skips show five examples and ", ...".
    for (const Skipped &s : m_items)
        out << QStringLiteral("%1: %2 (%3%4)")
                   .arg(s.reason)
                   .arg(s.count)
                   .arg(s.examples.join(QStringLiteral(", ")), s.count > s.examples.size() ? QStringLiteral(", ...") : QString());
    return out;
}

// ---- Method list ---------------------------------------------------------------------------

MethodList parseMethodList(const QByteArray &bytes, const QString &name)
{
    MethodList list;
    const QList<QByteArray> lines = bytes.split('\n');
    bool first = true;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<QByteArray> f = csvFields(lines[n]);
        // A blank line gives one empty field and is passed over without using up the header check.
        if (f.size() == 1 && f[0].isEmpty())
            continue;
        const QString where = QStringLiteral("%1:%2").arg(name).arg(n + 1);
        qint64 probe = -1;
        const bool number = parseNumber(f[0].constData(), f[0].constData() + f[0].size(), probe);
        // Only the first non-blank line may be a header, and only when its first field is not a
        // number; a later non-numeric line is skipped as malformed.
        if (!number && first) {   // the header line
            first = false;
            continue;
        }
        first = false;
        if (f.size() < 5 || !number) {
            list.skipped.add(QStringLiteral("not a method line (probe, program, name, kind, line)"), where);
            continue;
        }
        if (probe > kMaxProbe) {
            list.skipped.add(QStringLiteral("probe number out of range"), where);
            continue;
        }
        // byProbe maps a probe number to a method index and grows with -1 for unused numbers:
        // probes 3 then 1 give [-1, 1, -1, 0].
        if (probe >= qint64(list.byProbe.size()))
            list.byProbe.resize(size_t(probe) + 1, -1);
        if (list.byProbe[size_t(probe)] >= 0) {
            list.skipped.add(QStringLiteral("probe number listed twice, the first kept"), where);
            continue;
        }
        Method m;
        m.probe = int(probe);
        m.program = QString::fromUtf8(f[1]);
        m.name = QString::fromUtf8(f[2]);
        m.kind = QString::fromUtf8(f[3]);
        // toInt gives 0 for a line field that is not a number.
        m.line = f[4].toInt();
        list.byProbe[size_t(probe)] = int(list.methods.size());
        list.methods.push_back(m);
    }
    return list;
}

MethodList readMethodList(const QString &path)
{
    QFile file(path);
    // Unlike trace and case files, an unreadable method list throws; runFiles catches it.
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The method list %1 cannot be read: %2").arg(path, file.errorString()));
    return parseMethodList(file.readAll(), QFileInfo(path).fileName());
}

// ---- Traces ----------------------------------------------------------------------------------

int TraceData::caseIndex(const QString &name) const
{
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].name == name)
            return int(i);
    return -1;
}

TraceReader::TraceReader(const MethodList &methods, TraceOptions options) : m_methods(methods), m_options(std::move(options))
{
    // total holds one count per method index, like each case's hits.
    m_data.total.assign(methods.methods.size(), 0);
    m_programs.reserve(methods.methods.size());
    for (const Method &m : methods.methods)
        m_programs.push_back(m.program.toUtf8());
}

int TraceReader::caseFor(const char *begin, qsizetype size)
{
    // Lines of one case come in runs: the last one answers most look-ups.
    const QByteArrayView name(begin, size);
    if (m_lastCaseIndex >= 0 && QByteArrayView(m_lastCase) == name)
        return m_lastCaseIndex;
    m_lastCase = name.toByteArray();
    auto it = m_caseIndex.constFind(m_lastCase);
    if (it == m_caseIndex.constEnd()) {
        CaseRun run;
        // An empty case field still forms a case, named "(no test case)"; its hits start at zero,
        // one per method.
        run.name = name.isEmpty() ? QStringLiteral("(no test case)") : QString::fromUtf8(name);
        run.hits.assign(m_methods.methods.size(), 0);
        m_data.cases.push_back(std::move(run));
        it = m_caseIndex.insert(m_lastCase, int(m_data.cases.size()) - 1);
    }
    m_lastCaseIndex = it.value();
    return m_lastCaseIndex;
}

void TraceReader::line(const char *b, const char *e, const QString &name, qint64 number)
{
    // Every line is counted first; a blank one is taken back out below.
    ++m_data.lines;
    const auto where = [&] { return QStringLiteral("%1:%2").arg(name).arg(number); };
    const char *c[4];
    const char *p = b;
    // The first four commas split the five fields. The last field runs to the line end and may
    // hold more commas; the kind and line fields are never read.
    for (int i = 0; i < 4; ++i) {
        c[i] = static_cast<const char *>(std::memchr(p, ',', size_t(e - p)));
        if (!c[i]) {
            if (trimmed(b, e).isEmpty())
                --m_data.lines;   // blank lines are no trace lines
            else
                m_data.skipped.add(QStringLiteral("malformed line (program, probe, kind, line, test case)"), where());
            return;
        }
        p = c[i] + 1;
    }
    qint64 probe = -1;
    if (!parseNumber(c[0] + 1, c[1], probe)) {
        m_data.skipped.add(QStringLiteral("malformed line (probe number)"), where());
        return;
    }
    // A probe above kMaxProbe is refused before the conversion to int.
    const int index = probe <= kMaxProbe ? m_methods.indexOf(int(probe)) : -1;
    if (index < 0) {
        m_data.skipped.add(QStringLiteral("unknown probe number (trace of another instrumentation?)"), where());
        return;
    }
    // The program field must equal the method list's program byte for byte, case included: "PROG1,
    // 42, Label, 100, TC01" counts only if probe 42 belongs to PROG1.
    if (trimmed(b, c[0]) != QByteArrayView(m_programs[size_t(index)])) {
        m_data.skipped.add(QStringLiteral("probe of another program (trace of another instrumentation?)"), where());
        return;
    }
    const QByteArrayView caseName = trimmed(c[3] + 1, e);
    CaseRun &run = m_data.cases[size_t(caseFor(caseName.data(), caseName.size()))];
    ++run.hits[size_t(index)];
    ++m_data.total[size_t(index)];
    ++m_data.used;
    // Consecutive hits of one probe merge into one step, so probes 5, 5, 7 give (5, 2), (7, 1).
    // Once maxOrder steps exist, new steps are dropped and orderCut is set; the hit counts above
    // stay complete.
    if (m_options.keepOrder) {
        if (!run.order.empty() && run.order.back().first == index)
            ++run.order.back().second;
        else if (run.order.size() < m_options.maxOrder)
            run.order.emplace_back(index, 1);
        else
            run.orderCut = true;
    }
}

// Returns false only when the file cannot be opened or read. On cancel it returns true with
// cancelled set, and the rest of the file stays unread.
bool TraceReader::addFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    ++m_data.files;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ++m_data.unreadable;
        m_data.skipped.add(QStringLiteral("trace file not readable"), path);
        return false;
    }
    QByteArray buffer(kBlock, Qt::Uninitialized);
    qsizetype kept = 0;   // the start of a line cut by the block's end
    qint64 number = 0;
    for (;;) {
        // Cancellation is polled once per block, so it takes effect within one block's lines.
        if (m_options.cancel && m_options.cancel()) {
            m_data.cancelled = true;
            return true;
        }
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2);   // one line longer than a block
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            ++m_data.unreadable;
            m_data.skipped.add(QStringLiteral("trace file read error: ") + file.errorString(), path);
            return false;
        }
        const qsizetype filled = kept + qsizetype(got);
        const char *data = buffer.constData();
        // At end of file, text after the last newline is counted as a line but skipped, not
        // parsed.
        if (got == 0) {
            if (filled > 0 && !trimmed(data, data + filled).isEmpty()) {
                ++m_data.lines;
                m_data.skipped.add(QStringLiteral("truncated last line (no line end)"), QStringLiteral("%1:%2").arg(name).arg(number + 1));
            }
            return true;
        }
        const char *p = data, *end = data + filled;
        for (;;) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl)
                break;
            line(p, nl, name, ++number);
            p = nl + 1;
        }
        // The start of an unfinished line moves to the buffer's front, and the next read appends
        // after it.
        kept = end - p;
        std::memmove(buffer.data(), p, size_t(kept));
    }
}

// ---- Case files ------------------------------------------------------------------------------

bool CaseEntry::passed() const
{
    // Results compare without case; a result that is neither passed nor failed counts as "other
    // result" in the metrics log.
    const QString r = result.toLower();
    return r == QLatin1String("passed") || r == QLatin1String("pass") || r == QLatin1String("ok") || r == QLatin1String("p");
}

bool CaseEntry::failed() const
{
    const QString r = result.toLower();
    return r == QLatin1String("failed") || r == QLatin1String("fail") || r == QLatin1String("f") || r == QLatin1String("error")
           || r == QLatin1String("nok");
}

CaseFile readCaseFile(const QString &path)
{
    CaseFile out;
    out.path = path;
    QFile file(path);
    // An unreadable case file gives no entries and one skip, which runFiles treats as a failed
    // source.
    if (!file.open(QIODevice::ReadOnly)) {
        out.skipped.add(QStringLiteral("file not readable"), path);
        return out;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    QSet<QString> seen;
    bool first = true;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<QByteArray> f = csvFields(lines[n]);
        // Lines whose first field is empty, blank lines included, are passed over.
        if (f[0].isEmpty())
            continue;
        CaseEntry e{QString::fromUtf8(f[0]), f.size() > 1 ? QString::fromUtf8(f[1]) : QString()};
        const QString lower = e.name.toLower();
        // Only the first non-blank line can be a header, named "case", "test case" or "testcase"
        // in any case.
        if (first && (lower == QLatin1String("case") || lower == QLatin1String("test case") || lower == QLatin1String("testcase"))) {
            first = false;
            continue;
        }
        first = false;
        const QString where = QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(n + 1);
        // Duplicates are checked within this file only; across files, listedCases keeps the first.
        if (seen.contains(e.name)) {
            out.skipped.add(QStringLiteral("case listed twice, the first kept"), where);
            continue;
        }
        seen.insert(e.name);
        out.entries.push_back(e);
    }
    return out;
}

// ---- Logs --------------------------------------------------------------------------------------

QStringList profileLog(const LogInput &in, const MethodList &m, const TraceData &t)
{
    QStringList out = header("Test profile", in, m, t);
    std::vector<int> order(m.methods.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Methods are ranked by total hits; stable_sort keeps method-list order among equal counts.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return t.total[size_t(a)] > t.total[size_t(b)]; });
    out << QStringLiteral("%1 %2 %3  %4").arg(QStringLiteral("Rank"), 6).arg(QStringLiteral("Count"), 12).arg(QStringLiteral("Share"), 7).arg(QStringLiteral("Method"));
    int rank = 0, never = 0;
    for (int i : order) {
        const quint64 n = t.total[size_t(i)];
        if (n == 0) {
            ++never;
            continue;
        }
        // Share is the count over all used trace lines, so the shares of the ranked probes add up
        // to 100% up to rounding.
        out << QStringLiteral("%1 %2 %3  %4").arg(++rank, 6).arg(n, 12).arg(percent(qint64(n), t.used), 7).arg(methodText(m.methods[size_t(i)]));
    }
    out << QString() << QStringLiteral("Probes run: %1, never run: %2").arg(rank).arg(never);
    for (int i : order)
        if (t.total[size_t(i)] == 0)
            out << QStringLiteral("  never run: ") + methodText(m.methods[size_t(i)]);
    return out + footer(m, t, {});
}

QStringList traceLog(const LogInput &in, const MethodList &m, const TraceData &t)
{
    QStringList out = header("Test trace", in, m, t);
    for (const CaseRun &c : t.cases) {
        // steps adds up the run lengths, which equals the case's hits unless the order was cut.
        quint64 steps = 0;
        for (const auto &s : c.order)
            steps += s.second;
        out << QStringLiteral("Test case %1: %2 probes passed").arg(c.name).arg(steps);
        int n = 0;
        for (const auto &s : c.order) {
            const QString times = s.second > 1 ? QStringLiteral(" x%1").arg(s.second) : QString();
            out << QStringLiteral("%1  %2%3").arg(++n, 8).arg(methodText(m.methods[size_t(s.first)]), times);
        }
        if (c.orderCut)
            out << QStringLiteral("  ... the run order is cut after %1 steps; the counts above the cut are complete").arg(c.order.size());
        out << QString();
    }
    return out + footer(m, t, {});
}

QStringList coverageLog(const LogInput &in, const MethodList &m, const TraceData &t)
{
    QStringList out = header("Test coverage", in, m, t);
    // Listed cases come first, in file order, followed by traced cases that no file lists; the
    // totals below use every traced hit.
    const std::vector<const CaseEntry *> listed = listedCases(in.caseFiles);
    QSet<QString> listedNames;
    for (const CaseEntry *e : listed)
        listedNames.insert(e->name);
    out << QStringLiteral("Per test case:");
    for (const CaseEntry *e : listed) {
        const int c = t.caseIndex(e->name);
        if (c < 0) {
            out << QStringLiteral("  %1: never ran (no trace line), skipped").arg(e->name);
            continue;
        }
        const Counts k = countsOf(m, t.cases[size_t(c)].hits);
        out << QStringLiteral("  %1: paragraphs %2, branches %3, probes %4")
                   .arg(e->name, fraction(k.labelsHit, k.labels), fraction(k.branchesHit, k.branches), fraction(k.probesHit, k.probes));
    }
    for (const CaseRun &c : t.cases)
        if (!listedNames.contains(c.name)) {
            const Counts k = countsOf(m, c.hits);
            out << QStringLiteral("  %1 (not in the test case file, counted in the total): paragraphs %2, branches %3, probes %4")
                       .arg(c.name, fraction(k.labelsHit, k.labels), fraction(k.branchesHit, k.branches), fraction(k.probesHit, k.probes));
        }
    out << QString() << QStringLiteral("Per program, all test cases:");
    QStringList programs;
    // Programs appear in order of first appearance in the method list.
    for (const Method &x : m.methods)
        if (!programs.contains(x.program))
            programs << x.program;
    Counts all;
    for (const QString &p : std::as_const(programs)) {
        Counts k;
        for (size_t i = 0; i < m.methods.size(); ++i)
            if (m.methods[i].program == p) {
                k.add(m.methods[i], t.total[i] > 0);
                all.add(m.methods[i], t.total[i] > 0);
            }
        out << QStringLiteral("  %1: paragraphs %2, branches %3, probes %4")
                   .arg(p, fraction(k.labelsHit, k.labels), fraction(k.branchesHit, k.branches), fraction(k.probesHit, k.probes));
    }
    out << QStringLiteral("Total: paragraphs %1, branches %2, probes %3")
               .arg(fraction(all.labelsHit, all.labels), fraction(all.branchesHit, all.branches), fraction(all.probesHit, all.probes));
    out << QString() << QStringLiteral("Never reached:");
    for (size_t i = 0; i < m.methods.size(); ++i)
        if (t.total[i] == 0)
            out << QStringLiteral("  ") + methodText(m.methods[i]);
    return out + footer(m, t, in.caseFiles);
}

QStringList metricsLog(const LogInput &in, const MethodList &m, const TraceData &t)
{
    QStringList out = header("Test metrics", in, m, t);
    for (const CaseFile &f : in.caseFiles) {
        int run = 0, passed = 0, failed = 0, never = 0;
        // reached is kept per case file, so coverage gains start over with each file.
        std::vector<char> reached(m.methods.size(), 0);
        QStringList rows;
        for (const CaseEntry &e : f.entries) {
            passed += e.passed();
            failed += e.failed();
            const int c = t.caseIndex(e.name);
            if (c < 0) {
                ++never;
                rows << QStringLiteral("  %1 [%2]: never ran (no trace line), skipped").arg(e.name, e.result);
                continue;
            }
            ++run;
            const CaseRun &cr = t.cases[size_t(c)];
            qint64 hit = 0, gained = 0, labels = 0;
            for (size_t i = 0; i < m.methods.size(); ++i) {
                if (!m.methods[i].isLabel())
                    continue;
                ++labels;
                if (cr.hits[i] > 0) {
                    ++hit;
                    // A paragraph counts as gained only for the first case, in listing order, that
                    // reaches it: if A reaches paragraphs 1 and 2 and B reaches 2 and 3, A gains 2
                    // and B gains 1.
                    if (!reached[i]) {
                        reached[i] = 1;
                        ++gained;
                    }
                }
            }
            rows << QStringLiteral("  %1 [%2]: paragraphs reached %3, coverage gained %4 (%5)")
                        .arg(e.name, e.result, fraction(hit, labels))
                        .arg(gained)
                        .arg(percent(gained, labels));
        }
        qint64 labels = 0, covered = 0;
        for (size_t i = 0; i < m.methods.size(); ++i)
            if (m.methods[i].isLabel()) {
                ++labels;
                covered += reached[i];
            }
        out << QStringLiteral("Test execution log: %1").arg(f.path);
        // "Other result" is the listed cases minus passed and failed, so it includes cases that
        // never ran.
        out << QStringLiteral("  Cases listed: %1, run: %2, passed: %3, failed: %4, other result: %5, never ran: %6")
                   .arg(f.entries.size())
                   .arg(run)
                   .arg(passed)
                   .arg(failed)
                   .arg(qint64(f.entries.size()) - passed - failed)
                   .arg(never);
        out << rows;
        out << QStringLiteral("  Paragraphs reached by this log: %1").arg(fraction(covered, labels));
        out << QString();
    }
    return out + footer(m, t, in.caseFiles);
}

QStringList caseCodeLog(const LogInput &in, const MethodList &m, const TraceData &t)
{
    QStringList out = header("Test case to code relations", in, m, t);
    const std::vector<const CaseEntry *> listed = listedCases(in.caseFiles);
    QSet<QString> listedNames;
    for (const CaseEntry *e : listed) {
        listedNames.insert(e->name);
        if (t.caseIndex(e->name) < 0)
            out << QStringLiteral("Case %1: never ran (no trace line), skipped").arg(e->name);
    }
    for (const CaseRun &c : t.cases)
        if (!listedNames.contains(c.name))
            out << QStringLiteral("Case %1: not in the test execution logs, related from its trace").arg(c.name);
    out << QString() << QStringLiteral("Paragraphs and the cases reaching them:");
    // Only Label probes are related here; each paragraph names every traced case that hit it,
    // listed or not.
    for (size_t i = 0; i < m.methods.size(); ++i) {
        if (!m.methods[i].isLabel())
            continue;
        QStringList names;
        for (const CaseRun &c : t.cases)
            if (c.hits[i] > 0)
                names << c.name;
        out << QStringLiteral("  %1: %2").arg(methodText(m.methods[i]), names.isEmpty() ? QStringLiteral("no case") : names.join(QStringLiteral(", ")));
    }
    out << QString() << QStringLiteral("Cases and the paragraphs they reach:");
    for (const CaseRun &c : t.cases) {
        QStringList names;
        for (size_t i = 0; i < m.methods.size(); ++i)
            if (m.methods[i].isLabel() && c.hits[i] > 0)
                names << m.methods[i].program + u' ' + m.methods[i].name;
        out << QStringLiteral("  %1 (%2): %3").arg(c.name).arg(names.size()).arg(names.isEmpty() ? QStringLiteral("no paragraph") : names.join(QStringLiteral(", ")));
    }
    return out + footer(m, t, in.caseFiles);
}

// Picks the tool's log; a value outside the five tools gives an empty log.
QStringList toolLog(Tool tool, const LogInput &in, const MethodList &m, const TraceData &t)
{
    switch (tool) {
    case Tool::Profile: return profileLog(in, m, t);
    case Tool::Trace: return traceLog(in, m, t);
    case Tool::Coverage: return coverageLog(in, m, t);
    case Tool::Metrics: return metricsLog(in, m, t);
    case Tool::CaseCode: return caseCodeLog(in, m, t);
    }
    return {};
}

} // namespace TestTools
