// The analyser program: parameter file, staged sources, copybook lookup,
// result files under the staged names, product log, cancellation.
#include "CobolRun.h"

#include "Errors.h"
#include "KorvelXML.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "ToolRuntime.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>


namespace Cobol {

using ToolRuntime::JobFile;
using ToolRuntime::JobParameters;
using ToolRuntime::safeRelative;
using ToolRuntime::writeLines;

namespace {

// The run stops when a file of this name appears in the output folder; it is checked before each
// source and, through the checkpoint, while a source is being analysed.
const QString kSemaphore = QStringLiteral("Semaphore.xml");
// 64 MiB, that is 67,108,864 bytes; a larger staged source is not read and counts as failed.
constexpr qint64 kMaxSourceBytes = qint64(64) * 1024 * 1024;

// Thrown by the checkpoint to unwind out of analyseSource at once; the source loop catches it and
// ends the run as cancelled.
struct Cancelled
{
};

// Copybooks: the job's staged copies first (same module, then same
// component, then any), then the system folder's files.
class CopyIndex
{
public:
    // Each job file is keyed by the upper-cased base name of its original name and maps to its
    // staged path and staged folder. Several sources may share a key, so all are kept. Example:
    // orig "PAY\CUST.cpy" staged "MOD0001/SRC0003.cpy" gives key "CUST", path inputDir +
    // "/MOD0001/SRC0003.cpy" and module "MOD0001".
    CopyIndex(const JobParameters &job, const QString &inputDir) : m_origDir(FromStoredPath(job.origInputDir))
    {
        for (const JobFile &f : job.files) {
            // Backslashes become slashes so QFileInfo splits the path into folder and name on
            // every platform.
            const QString staged = QString(f.staged).replace(u'\\', u'/');
            const QString base = QFileInfo(QString(f.orig).replace(u'\\', u'/')).completeBaseName().toUpper();
            m_staged.insert(base, {inputDir + u'/' + staged, QFileInfo(staged).path()});
        }
    }

    // The copy name is reduced to its upper-cased base name, so "cust.cpy" and "CUST" find the
    // same entries. The component is the first folder of the module, for example "A" for "A/B".
    QString resolve(const QString &name, const QString &module)
    {
        const QString key = QFileInfo(name).completeBaseName().toUpper();
        const QList<Entry> hits = m_staged.values(key);
        if (!hits.isEmpty()) {
            const QString component = module.section(u'/', 0, 0);
            for (const Entry &e : hits)
                if (e.module == module)
                    return e.path;
            for (const Entry &e : hits)
                if (e.module.section(u'/', 0, 0) == component)
                    return e.path;
            // With no module or component match, the last entry that values() lists is taken.
            return hits.back().path;
        }
        // The system folder is only scanned on a miss among the staged copies; an empty string
        // comes back when neither source knows the name.
        scanSystemFolder();
        return m_files.value(key);
    }

private:
    struct Entry
    {
        QString path;
        QString module;
    };

    // The flag is set before the folder is tested, so a missing or empty folder is not tested
    // again on later misses.
    void scanSystemFolder()
    {
        if (m_scanned)
            return;
        m_scanned = true;
        if (m_origDir.isEmpty() || !QFileInfo(m_origDir).isDir())
            return;
        // The empty entry admits files without a suffix; suffixes are compared upper-cased.
        static const QStringList exts{QString(), QStringLiteral("CPY"), QStringLiteral("COPY"), QStringLiteral("CBL"),
                                      QStringLiteral("COB"), QStringLiteral("INC"), QStringLiteral("TXT")};
        QDirIterator it(m_origDir, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        // Every file visited counts toward the 20000 limit, including those skipped for their
        // suffix.
        while (it.hasNext() && count < 20000) {
            const QFileInfo info(it.next());
            ++count;
            if (!exts.contains(info.suffix().toUpper()))
                continue;
            const QString key = info.completeBaseName().toUpper();
            // The first file found for a base name wins; later files with that name elsewhere in
            // the tree are ignored.
            if (!m_files.contains(key))
                m_files.insert(key, info.filePath());
        }
    }

    QString m_origDir;
    QMultiHash<QString, Entry> m_staged;
    QHash<QString, QString> m_files;
    bool m_scanned = false;
};

} // namespace

// Returns startTool's status when it is nonzero; otherwise ExitBadDefinitions, ExitCancelled,
// ExitSourcesFailed or ExitOk.
int runAnalyser(const QStringList &arguments, const QStringList &definitionFolders)
{
    using ToolRuntime::err;
    using ToolRuntime::now;
    using ToolRuntime::out;
    ToolRuntime::ToolStart start;
    if (const int status = ToolRuntime::startTool(
            QStringLiteral("COBReDoc"), arguments, {kSemaphore},
            {QStringLiteral("Metrics"), QStringLiteral("Defis"), QStringLiteral("Specs"), QStringLiteral("Exports"),
             QStringLiteral("Dravik")},
            start))
        return status;
    const QString &outDir = start.outDir, &inputDir = start.inputDir;
    JobParameters &job = start.job;
    Settings settings;
    // Only the JobChoices part is copied; the definition mappings keep their defaults until
    // loadDefinitions fills them.
    static_cast<ToolRuntime::JobChoices &>(settings) = job.choices;
    const QString semaphore = outDir + u'/' + kSemaphore;
    ToolRuntime::ProductLog log(outDir + QStringLiteral("/Exports/") + job.system + QStringLiteral(".log"));
    const QString program = QStringLiteral("COBReDoc");
    // Each note goes, timestamped, to the product log and, without the timestamp, to the standard
    // output.
    const auto note = [&](const QString &line) {
        log.add(QStringLiteral("%1 %2 %3").arg(now(), program, line));
        out(program + QStringLiteral(": ") + line);
    };
    // Unreadable definitions stop the run before any source is touched; the message goes to the
    // error stream and the log is flushed at once.
    try {
        loadDefinitions(settings, definitionFolders);
    } catch (const EQuenbarError &e) {
        log.add(QStringLiteral("%1 %2 %3").arg(now(), program, e.message()));
        err(program + QStringLiteral(": ") + e.message());
        log.flush(true);
        return ExitBadDefinitions;
    }

    QElapsedTimer clock, pollTimer;
    clock.start();
    pollTimer.start();
    // File existence is tested at most once per 20 ms, which keeps the frequent calls from inside
    // the analysis cheap.
    const Checkpoint checkpoint = [&] {
        if (pollTimer.elapsed() < 20)
            return;
        pollTimer.restart();
        if (QFileInfo::exists(semaphore))
            throw Cancelled();
    };

    CopyIndex index(job, inputDir);
    // The library's lookup captures this by reference, so it must be set to the current source's
    // folder before that source is analysed.
    QString currentModule;
    CopyLibrary library([&](const QString &name, const QString &) { return index.resolve(name, currentModule); });
    // One date stamps every listing and summary of the run.
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    Metrics total;
    QMap<QString, Metrics> modules;
    int failed = 0, analysed = 0, copybooks = 0, violations = 0;
    bool writeFailed = false, cancelled = false;
    const int count = int(job.files.size());
    for (int n = 0; n < count; ++n) {
        const JobFile &file = job.files[size_t(n)];
        // On cancellation the remaining sources are neither analysed nor counted, while the final
        // note still reports the job's full count.
        if (QFileInfo::exists(semaphore)) {
            cancelled = true;
            break;
        }
        const QString staged = QString(file.staged).replace(u'\\', u'/');
        const QString label = QStringLiteral("%1 (%2)").arg(file.staged, file.orig);
        // The shell's console pane counts a source at each such line.
        out(QStringLiteral("Orig Source File = ") + file.orig);
        if (!safeRelative(file.staged)) {
            note(label + QStringLiteral(": staged name is not inside the input folder, skipped"));
            ++failed;
            continue;
        }
        const QString path = inputDir + u'/' + staged;
        const QFileInfo info(path);
        if (!info.isFile()) {
            note(label + QStringLiteral(": staged file missing"));
            ++failed;
            continue;
        }
        if (info.size() > kMaxSourceBytes) {
            note(label + QStringLiteral(": %1 bytes, larger than a source can be; not analysed").arg(info.size()));
            ++failed;
            continue;
        }
        // Results lie directly in their folders under the staged names (SRC####,
        // MOD####): the shell renames them back into the source tree.
        const QString base = info.completeBaseName();
        // The staged folder, empty for a source staged at the top of the input folder.
        const QString module = QFileInfo(staged).path() == QLatin1String(".") ? QString() : QFileInfo(staged).path();
        currentModule = module;
        // Example: "SYS/PAY/CUST.cbl" gives origFile "CUST.cbl", moduleName "PAY" and shownName
        // "PAY\CUST.cbl"; a bare "CUST.cbl" has no module name, so the staged folder's last part
        // is shown instead.
        const QString origName = QString(file.orig).replace(u'/', u'\\');
        const QString origFile = origName.section(u'\\', -1);
        const QString moduleName = origName.section(u'\\', -2, -2);
        const QString shownName = (moduleName.isEmpty() ? module.section(u'/', -1) : moduleName) + u'\\' + origFile;
        const QString ext = QFileInfo(origFile).suffix().toUpper();
        // Only CPY, COPY and INC mark a copybook by name; CBL and COB do not.
        const bool copybookName = ext == QLatin1String("CPY") || ext == QLatin1String("COPY") || ext == QLatin1String("INC");

        SourceAnalysis a;
        try {
            a = analyseSource(TextFile::readText(path), library, settings, copybookName, checkpoint);
        } catch (const Cancelled &) {
            cancelled = true;
            break;
        } catch (const EQuenbarError &e) {
            note(label + QStringLiteral(": cannot be read: ") + e.message());
            ++failed;
            continue;
        } catch (const std::bad_alloc &) {
            note(label + QStringLiteral(": too large to analyse"));
            ++failed;
            continue;
        }
        // A failed write does not count the source as failed, but it sets writeFailed, and the
        // source's metrics are still added to the totals.
        try {
            writeLines(outDir + QStringLiteral("/Metrics/") + base + QStringLiteral(".met"),
                       metricsLines(a.metrics, settings, QStringLiteral("%1 (%2)").arg(file.staged, file.orig)));
            if (settings.audit)
                writeLines(outDir + QStringLiteral("/Defis/") + base + QStringLiteral(".def"), defiLines(a, shownName));
            // Indexed by list type minus one for the types 1 to 5; no listing is written when no
            // program was parsed.
            static const char *const specExt[] = {".inf", ".prc", ".dec", ".dat", ".use"};
            if (!a.parsed.programs.empty())
                for (int type = 1; type <= 5; ++type)
                    if (settings.spec(type))
                        writeLines(outDir + QStringLiteral("/Specs/") + base + QLatin1String(specExt[type - 1]),
                                   specLines(a, type, shownName, date));
            if (settings.exports) {
                int exported = 0;
                for (const Program &p : a.parsed.programs) {
                    if (p.nesting != 0)
                        continue;
                    // The first top-level program writes base.csv, the second base_2.csv, the
                    // third base_3.csv; nested programs are not exported.
                    const QString suffix = exported == 0 ? QString() : QStringLiteral("_%1").arg(exported + 1);
                    writeLines(outDir + QStringLiteral("/Exports/") + base + suffix + QStringLiteral(".csv"),
                               exportLines(p, job.system, origFile));
                    ++exported;
                }
            }
        } catch (const EQuenbarError &e) {
            note(label + QStringLiteral(": results not written: ") + e.message());
            writeFailed = true;
        }
        // The metrics of sources the analysis marked as failed are added to the totals and module
        // sums as well.
        total.add(a.metrics);
        if (!module.isEmpty())
            modules[module].add(a.metrics);
        violations += int(a.violations.size());
        QString line;
        // Each source that reached this point falls into exactly one of failed, copybook or
        // analysed.
        if (a.failed) {
            ++failed;
            line = QStringLiteral("%1: %2").arg(label, a.problem);
        } else if (a.copybook) {
            ++copybooks;
            line = QStringLiteral("%1: copybook, %2 lines, %3 data items").arg(label).arg(a.metrics.lines).arg(a.metrics.dataItems);
        } else {
            ++analysed;
            QStringList names;
            for (const Program &p : a.parsed.programs)
                names << p.name;
            line = QStringLiteral("%1: %2 lines, program(s) %3, %4 statements, %5 violation(s)")
                       .arg(label).arg(a.metrics.lines).arg(names.join(QStringLiteral(", ")))
                       .arg(a.metrics.statements).arg(a.violations.size());
        }
        // Only the first three input faults are shown in the line; with five, three details are
        // followed by "2 more input fault(s)".
        int inputFaults = 0;
        for (const PlacedViolation &pv : a.violations)
            if (isInputRule(pv.v.rule) && ++inputFaults <= 3)
                line += QStringLiteral("; line %1: %2").arg(pv.v.firstLine).arg(pv.v.detail);
        if (inputFaults > 3)
            line += QStringLiteral("; %1 more input fault(s) in the deficiency report").arg(inputFaults - 3);
        note(line);
        // After each source the log is flushed without forcing; the forced flush comes at the end.
        log.flush(false);
    }
    // Summaries are written even after a cancellation, covering the sources done so far.
    try {
        ToolRuntime::writeRunSummaries(
            outDir, modules, total, settings, job, date,
            [](const Metrics &m, const Settings &s, const QString &title) { return metricsLines(m, s, title); },
            summaryXml);
    } catch (const EQuenbarError &e) {
        note(QStringLiteral("summary not written: ") + e.message());
        writeFailed = true;
    }
    const double seconds = clock.elapsed() / 1000.0;
    if (cancelled)
        note(QStringLiteral("cancelled (%1 found)").arg(kSemaphore));
    note(QStringLiteral("%1 of %2 source(s) analysed, %3 copybook(s), %4 failed, %5 line(s), %6 statement(s), %7 violation(s), %8 s")
             .arg(analysed).arg(count).arg(copybooks).arg(failed).arg(total.lines).arg(total.statements)
             .arg(violations).arg(seconds, 0, 'f', 2));
    log.flush(true);
    // A log that could not be written also makes the run report failure.
    if (log.failed())
        writeFailed = true;
    // Cancellation takes precedence over any failure status.
    if (cancelled)
        return ExitCancelled;
    // Any failed source or any failed write gives ExitSourcesFailed.
    return failed > 0 || writeFailed ? ExitSourcesFailed : ExitOk;
}

} // namespace Cobol
