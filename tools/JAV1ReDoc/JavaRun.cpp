// The Java analyser program: parameter file, staged sources, results
// under the staged names, product log, cancellation.
#include "JavaRun.h"

#include "Errors.h"
#include "TextFile.h"
#include "ToolRuntime.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>

#include <atomic>
#include <chrono>
#include <thread>

namespace Java {

namespace {

// The name of the file whose appearance in the output folder cancels the run; it is handed to
// startTool and then watched both by SemaphoreWatch and by a direct check before each source.
const QString kSemaphore = QStringLiteral("Semaphore.xml");
// Staged files above 64 MiB (67,108,864 bytes) are logged and counted as failed without being
// read.
constexpr qint64 kMaxSourceBytes = qint64(64) * 1024 * 1024;

// Watches for "Semaphore.xml" while a source is parsed, so that even one
// long parse ends soon after the cancel request.
class SemaphoreWatch
{
public:
    // The thread starts in the member initialiser and polls every 100 ms; once the file is seen it
    // stores 1 and exits, so the flag stays raised for the rest of the run even if the file is
    // later removed.
    explicit SemaphoreWatch(const QString &path)
        : m_thread([this, path] {
              while (!m_stop.load()) {
                  if (QFileInfo::exists(path)) {
                      m_flag.store(1);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    // Setting m_stop and then joining means destruction waits for at most about one 100 ms sleep
    // of the polling thread.
    ~SemaphoreWatch()
    {
        m_stop.store(true);
        m_thread.join();
    }
    bool raised() const { return m_flag.load() != 0; }
    // The parser receives the atomic's storage read as a plain size_t; the static_assert below
    // guards that both have the same size.
    CancelFlag flag() const { return reinterpret_cast<const size_t *>(&m_flag); }

private:
    std::atomic<size_t> m_flag{0};
    std::atomic<bool> m_stop{false};
    // Declared after m_flag and m_stop, so both are initialised before the constructor starts the
    // thread that reads them.
    std::thread m_thread;
};
static_assert(sizeof(std::atomic<size_t>) == sizeof(size_t), "the parser reads the flag as a plain size_t");

} // namespace

// Returns startTool's nonzero status, ExitBadDefinitions when the definitions fail to load,
// ExitCancelled once the semaphore is seen, ExitSourcesFailed when any source or any write (the
// log included) failed, else ExitOk.
int runAnalyser(const QStringList &arguments, const QStringList &definitionFolders)
{
    using ToolRuntime::err;
    using ToolRuntime::now;
    using ToolRuntime::out;
    using ToolRuntime::writeLines;
    const QString program = QStringLiteral("JAV1ReDoc");
    ToolRuntime::ToolStart start;
    if (const int status = ToolRuntime::startTool(
            program, arguments, {kSemaphore},
            {QStringLiteral("Metrics"), QStringLiteral("Defis"), QStringLiteral("Specs"), QStringLiteral("Exports"),
             QStringLiteral("Dravik")},
            start))
        return status;
    const QString &outDir = start.outDir, &inputDir = start.inputDir;
    ToolRuntime::JobParameters &job = start.job;
    Settings settings;
    // Only the JobChoices base of Settings is copied from the job; the remaining fields are filled
    // by loadDefinitions.
    static_cast<ToolRuntime::JobChoices &>(settings) = job.choices;
    ToolRuntime::ProductLog log(outDir + QStringLiteral("/Exports/") + job.system + QStringLiteral(".log"));
    // Each message goes both to the product log, prefixed with the time and program name, and to
    // standard output.
    const auto note = [&](const QString &line) {
        log.add(QStringLiteral("%1 %2 %3").arg(now(), program, line));
        out(program + QStringLiteral(": ") + line);
    };
    // A definition error goes to standard error rather than standard output and ends the run
    // before any source is touched.
    try {
        loadDefinitions(settings, definitionFolders);
    } catch (const EQuenbarError &e) {
        log.add(QStringLiteral("%1 %2 %3").arg(now(), program, e.message()));
        err(program + QStringLiteral(": ") + e.message());
        log.flush(true);
        return ExitBadDefinitions;
    }

    const QString semaphore = outDir + u'/' + kSemaphore;
    const SemaphoreWatch watch(semaphore);
    QElapsedTimer clock;
    clock.start();
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString specExt = QStringLiteral(".JAV1");

    struct Done
    {
        const ToolRuntime::JobFile *file;
        QString base, module, shownName, origFile, label;
        Analysis a;
    };
    // The job's types point into these analyses: no reallocation after the reserve.
    std::vector<Done> done;
    // At most count entries are pushed, so this capacity is never exceeded and the Source
    // addresses handed to types.add stay valid.
    done.reserve(job.files.size());
    JobTypes types;
    int failed = 0, analysed = 0;
    bool writeFailed = false, cancelled = false;
    const int count = int(job.files.size());

    // First pass: every source parsed, its listing and deficiency report written.
    for (int n = 0; n < count && !cancelled; ++n) {
        const ToolRuntime::JobFile &file = job.files[size_t(n)];
        // The direct check also catches a semaphore created since the watcher's last 100 ms poll.
        if (watch.raised() || QFileInfo::exists(semaphore)) {
            cancelled = true;
            break;
        }
        // Slashes are normalised only for the path; the label and safeRelative use the staged name
        // exactly as given.
        const QString staged = QString(file.staged).replace(u'\\', u'/');
        const QString label = QStringLiteral("%1 (%2)").arg(file.staged, file.orig);
        // The shell's console pane counts a source at each such line.
        out(QStringLiteral("Orig Source File = ") + file.orig);
        if (!ToolRuntime::safeRelative(file.staged)) {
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
        Done d;
        d.file = &file;
        d.label = label;
        d.base = info.completeBaseName();
        // For example, staged "mod/A.java" gives module "mod", while "A.java" gives "." and so an
        // empty module, which keeps the source out of the per-module sums.
        d.module = QFileInfo(staged).path() == QLatin1String(".") ? QString() : QFileInfo(staged).path();
        const QString origName = QString(file.orig).replace(u'/', u'\\');
        // For example, orig "C:\src\billing\Invoice.java" gives origFile "Invoice.java" and
        // moduleName "billing", so shownName is "billing\Invoice.java"; an orig without folders
        // leaves moduleName empty and the staged folder's last part is used instead.
        d.origFile = origName.section(u'\\', -1);
        const QString moduleName = origName.section(u'\\', -2, -2);
        d.shownName = (moduleName.isEmpty() ? d.module.section(u'/', -1) : moduleName) + u'\\' + d.origFile;
        try {
            // When the watch flag is raised mid-parse, Cancelled ends the loop and this source is
            // never added to done.
            d.a = analyseSource(TextFile::readBytes(path), settings, watch.flag());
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
        // Here only the types of earlier sources are registered; the second pass calls
        // finishAnalysis again once every source's types are known.
        finishAnalysis(d.a, types, settings);
        try {
            if (!d.a.source.failed)
                writeLines(outDir + QStringLiteral("/Specs/") + d.base + specExt, specificationLines(d.a, d.shownName, date));
            if (settings.audit)
                writeLines(outDir + QStringLiteral("/Defis/") + d.base + QStringLiteral(".def"), defiLines(d.a, settings, d.shownName));
        } catch (const EQuenbarError &e) {
            note(label + QStringLiteral(": results not written: ") + e.message());
            // A failed write does not drop the source: it still enters done and its metrics are
            // counted.
            writeFailed = true;
        }
        // The listings are written: the text is no longer needed.
        d.a.source.lines.clear();
        done.push_back(std::move(d));
        // Registered only after push_back, so the stored Source address is the one inside done,
        // not that of the moved-from local.
        types.add(done.back().a.source);
    }

    // Second pass: the figures that need every class of the job, the metrics and the exports.
    Metrics total;
    QMap<QString, Metrics> modules;
    int violations = 0, exportsWritten = 0;
    for (Done &d : done) {
        // A cancelled first pass skips this whole loop, yet the run summaries below are still
        // written from the empty totals.
        if (cancelled)
            break;
        Analysis &a = d.a;
        finishAnalysis(a, types, settings);
        const Source &s = a.source;
        try {
            writeLines(outDir + QStringLiteral("/Metrics/") + d.base + QStringLiteral(".met"),
                       metricsLines(a, settings, d.label));
            if (settings.exports && !s.failed) {
                const std::vector<Export> exports = exportLines(a, types, job.system, QString(d.file->orig).replace(u'\\', u'/'));
                for (size_t k = 0; k < exports.size(); ++k) {
                    // For example, three exports for base "Shop" give Shop.csv, Shop_2.csv and
                    // Shop_3.csv.
                    const QString suffix = k == 0 ? QString() : QStringLiteral("_%1").arg(k + 1);
                    writeLines(outDir + QStringLiteral("/Exports/") + d.base + suffix + QStringLiteral(".csv"), exports[k].lines);
                    ++exportsWritten;
                }
            }
        } catch (const EQuenbarError &e) {
            note(d.label + QStringLiteral(": results not written: ") + e.message());
            writeFailed = true;
        }
        total.add(a.metrics);
        if (!d.module.isEmpty())
            modules[d.module].add(a.metrics);
        violations += int(a.reported.size());
        QString line;
        // Parse failures are counted here, so failed adds these to the first pass's rejected
        // sources.
        if (s.failed) {
            ++failed;
            line = QStringLiteral("%1: %2").arg(d.label, s.problem);
        } else {
            ++analysed;
            QStringList names;
            for (const Type &t : s.types)
                if (t.outer < 0)
                    names << t.name;
            line = QStringLiteral("%1: %2 lines, class(es) %3, %4 method(s), %5 statement(s), %6 violation(s)")
                       .arg(d.label).arg(s.counts.lines).arg(names.join(QStringLiteral(", ")))
                       .arg(s.methods.size()).arg(s.statements).arg(a.reported.size());
        }
        for (const QString &remark : s.notes)
            line += QStringLiteral("; ") + remark;
        note(line);
        log.flush(false);
    }
    try {
        ToolRuntime::writeRunSummaries(
            outDir, modules, total, settings, job, date,
            [](const Metrics &m, const Settings &s, const QString &title) { return metricsLines(m, s, title); },
            summaryXml);
    } catch (const EQuenbarError &e) {
        note(QStringLiteral("summary not written: ") + e.message());
        writeFailed = true;
    }
    // Milliseconds become seconds shown with two decimals, for example 1500 ms as "1.50".
    const double seconds = clock.elapsed() / 1000.0;
    if (cancelled)
        note(QStringLiteral("cancelled (%1 found)").arg(kSemaphore));
    note(QStringLiteral("%1 of %2 source(s) analysed, %3 failed, %4 line(s), %5 statement(s), %6 violation(s), %7 export(s), %8 s")
             .arg(analysed).arg(count).arg(failed).arg(total.lines).arg(total.statements).arg(violations)
             .arg(exportsWritten).arg(seconds, 0, 'f', 2));
    log.flush(true);
    // A log that could not be written also turns the exit into ExitSourcesFailed unless the run
    // was cancelled.
    if (log.failed())
        writeFailed = true;
    // Cancellation takes precedence over any failures counted so far.
    if (cancelled)
        return ExitCancelled;
    return failed > 0 || writeFailed ? ExitSourcesFailed : ExitOk;
}

} // namespace Java
