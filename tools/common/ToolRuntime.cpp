/*
 * Provides the runtime the external tools share. It writes console lines encoded for where they
 * go, and keeps a product log in memory that is rewritten whole. It reads the job parameter file
 * into JobParameters, runs the common start sequence, and writes result files, deficiency reports
 * and XML metric summaries. startTool calls readJobParameters, then checks the input folder with
 * safeRelative and the output directory with FolderGuard before anything is written.
 * ProductLog::add only marks the log dirty, so a caller must end with flush(true) or the last
 * lines may never reach the file. readJobParameters and writeLines let EQuenbarError through;
 * ProductLog and startTool turn it into a stderr line and a remembered flag or returned status.
 */
#include "ToolRuntime.h"

#include "CodePage1250.h"
#include "Errors.h"
#include "FolderGuard.h"
#include "KorvelXML.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <unistd.h>

namespace ToolRuntime {

void writeConsole(std::FILE *stream, const QString &text)
{
    // isatty gives 1 only for a terminal, so any other result, including an error on the
    // descriptor, is treated as captured output.
    const bool terminal = isatty(fileno(stream)) == 1;
    QByteArray bytes = terminal ? text.toUtf8() : CodePage1250::encode(text);
    bytes += terminal ? "\n" : "\r\n";
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Each line is flushed at once, so a captured line is already in the file if the program dies
    // later.
    std::fflush(stream);
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

ProductLog::ProductLog(const QString &path) : m_path(path)
{
    // The timer runs from construction, so a non-forced flush within the first 250 ms writes
    // nothing.
    m_timer.start();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        fail(QStringLiteral("cannot create the folder %1").arg(QFileInfo(path).path()));
        return;
    }
    // The existing lines are read first so the rewrite keeps what earlier programs of the run
    // wrote. A read error marks the log failed, which keeps flush from overwriting the unread file
    // with this program's lines alone.
    if (QFileInfo::exists(path)) {
        try {
            m_lines = TextFile::readLines(path);
        } catch (const EQuenbarError &e) {
            fail(e.message());
        }
    }
}

void ProductLog::add(const QString &line)
{
    m_lines << line;
    m_dirty = true;
}

void ProductLog::flush(bool force)
{
    // For example, flush(false) 100 ms after the last write returns and the lines stay dirty,
    // while flush(true) writes whatever the timer says. Once failed, the log is never written
    // again.
    if (!m_dirty || m_failed || (!force && m_timer.elapsed() < 250))
        return;
    try {
        TextFile::writeLines(m_path, m_lines, TDurability::Regenerable);
        m_dirty = false;
    } catch (const EQuenbarError &e) {
        fail(e.message());
    }
    // The timer restarts after every attempt, failed or not, so the 250 ms spacing counts from the
    // last try.
    m_timer.restart();
}

void ProductLog::fail(const QString &message)
{
    // flush returns early once m_failed is set, and the constructor stops after its first failure,
    // so each log reports at most one failure.
    m_failed = true;
    err(QStringLiteral("Product log %1 not written: %2").arg(m_path, message));
}

// ---- Job reading and result writing -------------------------------------------------

namespace {

bool yes(const QString &v)
{
    // Any text TextToBool raises on counts as yes, so a malformed choice leaves the option on.
    try {
        return TextToBool(v.trimmed(), true);
    } catch (const EQuenbarError &) {
        return true;
    }
}

// The attribute lines "Name = \"value\"" of an element such as <Parameters ... />.
QHash<QString, QString> attributeLines(const QString &text, const QString &element)
{
    QHash<QString, QString> out;
    // Takes the text from the element name up to the first "/>" after it, or to the end of the
    // text when there is none. For example, <Parameters AUDIT="N" Metrics="1203"/> gives the keys
    // AUDIT and METRICS with the raw, undecoded values.
    const qsizetype start = text.indexOf(u'<' + element);
    if (start < 0)
        return out;
    const qsizetype end = text.indexOf(QLatin1String("/>"), start);
    const QString body = text.mid(start + element.size() + 1, end < 0 ? -1 : end - start - element.size() - 1);
    static const QRegularExpression pair(QStringLiteral("([A-Za-z_][A-Za-z0-9_.]*)\\s*=\\s*\"([^\"]*)\""));
    auto it = pair.globalMatch(body);
    while (it.hasNext()) {
        const auto m = it.next();
        // Keys are upper-cased, so attributes that differ only in case collide and the later one
        // replaces the earlier.
        out.insert(m.captured(1).toUpper(), m.captured(2));
    }
    return out;
}

} // namespace

bool safeRelative(const QString &path)
{
    // Allows only letters, digits, "_", ".", "-", space and both separators, so a drive colon
    // fails. "workinp\a.txt" passes, "a/../b" fails on its ".." part, and "..." passes as an
    // ordinary name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.\\- /\\\\]+$"));
    if (path.isEmpty() || !plain.match(path).hasMatch() || path.startsWith(u'/') || path.startsWith(u'\\'))
        return false;
    for (const QString &part : QString(path).replace(u'\\', u'/').split(u'/'))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

JobParameters readJobParameters(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw EFileError(QStringLiteral("The parameter file %1 does not exist").arg(path));
    // The file is read twice. The raw text is scanned with patterns for Parameters, MaxLimits and
    // the numbered file and test tags; the XML model serves Names and the single-valued elements.
    const QString text = TextFile::readText(path);
    const auto doc = TMyXMLNodeList::fromFile(path, true);
    JobParameters job;
    if (!doc->Exists(QStringLiteral("Names"), 0))
        throw EConvertError(QStringLiteral("The parameter file %1 has no Names element").arg(path));
    TMyXMLNode *names = doc->FindNode(QStringLiteral("Names"), 0);
    job.product = XmlDecodedText(names->GetAttribute(QStringLiteral("ProductName"))).trimmed();
    job.system = XmlDecodedText(names->GetAttribute(QStringLiteral("SystemName"))).trimmed();
    job.language = XmlDecodedText(names->GetAttribute(QStringLiteral("Language"))).trimmed();
    job.version = XmlDecodedText(names->GetAttribute(QStringLiteral("Version"))).trimmed();
    const QString &system = job.system;
    // The system name becomes part of file names such as the summaries written by
    // writeRunSummaries, so empty, dot and path-like values are refused.
    if (system.isEmpty() || system == QLatin1String(".") || system == QLatin1String("..") || system.contains(u'/')
        || system.contains(u'\\') || system.contains(u':'))
        throw EConvertError(QStringLiteral("The parameter file %1 has no usable SystemName (\"%2\")").arg(path, system));

    const QHash<QString, QString> params = attributeLines(text, QStringLiteral("Parameters"));
    for (auto it = params.begin(); it != params.end(); ++it)
        job.parameters.insert(it.key(), XmlDecodedText(it.value()));
    JobChoices &s = job.choices;
    s.audit = yes(params.value(QStringLiteral("AUDIT")));
    s.exports = yes(params.value(QStringLiteral("EXPORTS")));
    // One weight per character: digits are clamped to 0..3 and anything else counts 1, so "05x9"
    // gives 0, 3, 1, 3.
    for (const QChar c : params.value(QStringLiteral("METRICS")))
        s.weights.push_back(c.isDigit() ? qBound(0, c.digitValue(), 3) : 1);
    for (const QChar c : params.value(QStringLiteral("RULES")))
        s.rules.push_back(c.toUpper() != u'N');
    for (const QChar c : params.value(QStringLiteral("SPECS")))
        s.specs.push_back(c.toUpper() != u'N');
    const QHash<QString, QString> limits = attributeLines(text, QStringLiteral("MaxLimits"));
    for (auto it = limits.begin(); it != limits.end(); ++it) {
        bool ok = false;
        // MaxLimits values that are not integers are dropped, not stored as zero.
        const int v = it.value().trimmed().toInt(&ok);
        if (ok)
            s.limits.insert(it.key(), v);
    }
    const auto value = [&](const char *name) {
        const QString tag = QLatin1String(name);
        return doc->Exists(tag, 0) ? XmlDecodedText(doc->FindNode(tag, 0)->GetValue()).trimmed() : QString();
    };
    // value() yields an empty string for an absent element, which is why an empty Input_Dir falls
    // back to "workinp".
    job.origInputDir = value("Orig_Input_Dir");
    job.inputDir = value("Input_Dir");
    if (job.inputDir.isEmpty())
        job.inputDir = QStringLiteral("workinp");
    job.outputDir = value("Output_Dir");
    job.funcTab = value("Func_Tab");

    static const QRegularExpression fileTag(QStringLiteral("<(Orig_)?File_(\\d+)>([^<]*)</"));
    // File_n and Orig_File_n meet in one JobFile keyed by the digit string, whatever order they
    // come in. The QMap orders keys as strings, so "10" comes before "2", and entries with only an
    // original are dropped.
    QMap<QString, JobFile> byNumber;
    auto it = fileTag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        JobFile &f = byNumber[m.captured(2)];
        f.number = m.captured(2);
        (m.captured(1).isEmpty() ? f.staged : f.orig) = XmlDecodedText(m.captured(3)).trimmed();
    }
    for (const JobFile &f : byNumber)
        if (!f.staged.isEmpty())
            job.files.push_back(f);

    // Each original path is written just before its staged name.
    static const QRegularExpression testTag(
        QStringLiteral("<(Orig_)?(TestCases|Methods|Problemfile|ProblemFile|Test_Exec_Log|Trace_File|TraceFile)>([^<]*)</"));
    auto tests = testTag.globalMatch(text);
    while (tests.hasNext()) {
        const auto m = tests.next();
        QString tag = m.captured(2);
        // Both spellings are merged so that an Orig_ tag and its staged tag pair up even when
        // spelled differently.
        if (tag == QLatin1String("Problemfile"))
            tag = QStringLiteral("ProblemFile");
        else if (tag == QLatin1String("Trace_File"))
            tag = QStringLiteral("TraceFile");
        const QString value = XmlDecodedText(m.captured(3)).trimmed();
        const bool orig = !m.captured(1).isEmpty();
        // An Orig_ tag always opens a new entry. A staged tag fills the last entry only when that
        // entry has the same tag and no staged value yet. Orig_Methods a, Methods b, TestCases c
        // give {Methods, a, b} and {TestCases, "", c}.
        if (orig || job.testFiles.empty() || job.testFiles.back().number != tag || !job.testFiles.back().staged.isEmpty())
            job.testFiles.push_back({tag, QString(), QString()});
        (orig ? job.testFiles.back().orig : job.testFiles.back().staged) = value;
    }
    return job;
}

int startTool(const QString &program, const QStringList &arguments, const QStringList &resultFiles,
              const QStringList &resultFolders, ToolStart &start)
{
    if (arguments.isEmpty() || arguments.at(0).isEmpty()) {
        err(QStringLiteral("usage: %1 last.xml").arg(program));
        return ExitBadArguments;
    }
    const QFileInfo paramInfo(arguments.at(0));
    // The output directory is the absolute folder of the parameter file.
    start.outDir = paramInfo.absolutePath();
    try {
        start.job = readJobParameters(paramInfo.absoluteFilePath());
    } catch (const EQuenbarError &e) {
        err(program + QStringLiteral(": ") + e.message());
        return ExitBadParameterFile;
    }
    const QString &input = start.job.inputDir;
    if (!safeRelative(input) && input != QLatin1String(".")) {
        err(QStringLiteral("%1: the input folder %2 is not inside the output directory").arg(program, input));
        return ExitBadParameterFile;
    }
    // For example, outDir "/w/run" and input "workinp\sub" give "/w/run/workinp/sub".
    start.inputDir = QDir::cleanPath(start.outDir + u'/' + QString(input).replace(u'\\', u'/'));
    // Results and the log go below the output directory, never through a link out of it.
    if (const QString link = FolderGuard::FirstLinkOut(start.outDir, resultFiles, resultFolders); !link.isEmpty()) {
        err(program + QStringLiteral(": ") + FolderGuard::LinkOutMessage(start.outDir, link));
        return ExitBadArguments;
    }
    return ExitOk;
}

void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).path());
    TextFile::writeLines(path, lines, TDurability::Regenerable);
}

DefinitionFiles findDefinitionFiles(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const auto file = [&](const char *word) {
            // The first file in name order wins, so "Rules.cfg" is taken before "Rules.txt".
            const QStringList found = dir.entryList({QLatin1String(word) + QStringLiteral(".*")}, QDir::Files, QDir::Name);
            return found.isEmpty() ? QString() : dir.filePath(found.front());
        };
        DefinitionFiles f{dir.absolutePath(), file("Rules"), file("Metrics"), file("Specs")};
        // A folder holding only a specifications file does not qualify, and the search moves on.
        if (!f.rules.isEmpty() || !f.metrics.isEmpty())
            return f;
    }
    return {};
}

QStringList definitionEntries(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.size() > 1)
            out << l;
    return out;
}

QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

QStringList deficiencyReport(const QString &sourceName, const std::vector<ReportedViolation> &violations,
                             const std::function<QString(int line)> &sourceLine,
                             const std::vector<std::pair<QString, QString>> &statistics)
{
    const QString frame = QStringLiteral("+") + QString(78, u'-') + QStringLiteral("+");
    // A negative field width pads on the right to 78 characters. Longer text is not cut, so it
    // widens its row beyond the frame.
    const auto boxed = [](const QString &text) { return QStringLiteral("|%1|").arg(text, -78); };
    QStringList out;
    out << frame;
    // "   SOURCE: " is 11 characters and the name is padded to 52, so "PAGE: 1" starts at the same
    // column whenever the name fits.
    out << boxed(QStringLiteral("   SOURCE: %1").arg(sourceName, -52) + QStringLiteral("PAGE: 1"));
    out << frame;
    for (const ReportedViolation &v : violations) {
        // Every level other than 1 or 2 is printed as WARN.
        const char *tag = v.level == 1 ? "PROB" : v.level == 2 ? "DEFI" : "WARN";
        out << QStringLiteral("| %1 | %2 |").arg(QLatin1String(tag)).arg(v.rule, -69);
        out << QStringLiteral("|      |   %1").arg(v.detail);
        const int first = qMax(1, v.firstLine);
        const int last = qMin(qMax(first, v.lastLine), first + 19);
        for (int l = first; l <= last; ++l)
            out << QStringLiteral("|%1 | %2").arg(l, 6).arg(sourceLine(l).left(200));
    }
    out << frame;
    // The viewer reads the ten rows from the first one on: missing rows stay empty.
    for (size_t k = 0; k < 10; ++k) {
        if (k < statistics.size())
            out << QStringLiteral("|   %1%2 |").arg(statistics[k].first + QStringLiteral(" ="), -35).arg(statistics[k].second, 7);
        else
            out << QStringLiteral("|%1|").arg(QString(), -48);
    }
    out << frame;
    return out;
}

QStringList metricSummaryXml(const char *root, const QString &source, const QString &product, const QString &system,
                             const QString &date, const QString &entityType, const std::vector<SummaryGroup> &groups)
{
    const auto esc = [](QString s) {
        // The ampersand is replaced first so that the entities added after it are not escaped
        // again.
        s.replace(u'&', QLatin1String("&amp;"));
        s.replace(u'<', QLatin1String("&lt;"));
        s.replace(u'>', QLatin1String("&gt;"));
        s.replace(u'"', QLatin1String("&quot;"));
        return s;
    };
    const QString rootName = QLatin1String(root);
    QStringList x;
    x << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    // The DOCTYPE is written inside an XML comment, so parsers do not read it as a declaration.
    x << QStringLiteral("<!--DOCTYPE %1 SYSTEM \"%2.xsd\"-->").arg(rootName, rootName.toLower());
    x << QStringLiteral("<%1>").arg(rootName);
    x << QStringLiteral(" <METRIC_FILE Product=\"%1\" System=\"%2\" Date=\"%3\" Source=\"%4\"/>")
             .arg(esc(product), esc(system), date, esc(source));
    x << QStringLiteral(" <METRIC_ENTITY Entity=\"System\" EName=\"%1\" EType=\"%2\">").arg(esc(system), esc(entityType));
    for (const SummaryGroup &g : groups) {
        // Group and element names, headers and captions come from constant strings and are written
        // unescaped; only values and names from the job pass through esc.
        x << QStringLiteral("  <%1 Header=\"%2\">").arg(QLatin1String(g.element), QLatin1String(g.header));
        for (const SummaryElement &e : g.elements)
            x << QStringLiteral("   <%1 Caption=\"%2\">%3</%1>").arg(QLatin1String(e.name), QLatin1String(e.caption), esc(e.value));
        x << QStringLiteral("  </%1>").arg(QLatin1String(g.element));
    }
    x << QStringLiteral(" </METRIC_ENTITY>");
    x << QStringLiteral("</%1>").arg(rootName);
    return x;
}

} // namespace ToolRuntime
