// The scanner program: parameter file, vocabulary, staged inputs, the
// metrics file and log in the output directory, cancellation.
#include "DocScan.h"

#include "CodePage1250.h"
#include "Errors.h"
#include "FolderGuard.h"
#include "TextFile.h"
#include "ToolRuntime.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace DocScan {

namespace {

// Runs one scan job. It reads the parameter file named by the first argument, chooses the mode and
// the word list, and feeds each staged input file to a Scan. It then writes the result XML and a
// text log beside the parameter file, and adds lines to a product log under Exports. A
// Semaphore.xml appearing in the output directory cancels the run: it is checked before each file
// and, through checkpoint, while a file is being scanned. The exit code tells apart bad arguments,
// a bad parameter file, cancellation, and runs where a file was skipped or an output failed.
const QString kSemaphore = QStringLiteral("Semaphore.xml");
// Inputs larger than 2^30 bytes (1 GiB) are skipped before any read.
constexpr qint64 kMaxInputBytes = qint64(1) << 30;

// Thrown by checkpoint from inside Scan::addFile to unwind out of a file scan; only the file loop
// catches it.
struct Cancelled
{
};

// windows-1250 while the code page holds every character, UTF-8 otherwise;
// the declaration says which.
void writeXml(const QString &path, QStringList lines)
{
    bool single = true;
    for (const QString &line : lines)
        for (const QChar c : line)
            if (!CodePage1250::isRepresentable(c)) {
                single = false;
                break;
            }
    if (single) {
        TextFile::writeLines(path, lines);
        return;
    }
    // Assumes the first line is the XML declaration; it is swapped so the encoding it names
    // matches the UTF-8 bytes written.
    lines[0] = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    TextFile::writeText(path, TextFile::joinLines(lines), QByteArrayLiteral("UTF-8"));
}

QString modeText(Mode mode)
{
    switch (mode) {
    case Mode::Defect: return QStringLiteral("problem reports");
    case Mode::Change: return QStringLiteral("change requests");
    case Mode::Time: return QStringLiteral("time sheets");
    }
    return QString();
}

} // namespace

int runScanner(const QString &programName, const QStringList &arguments, const QStringList &definitionFolders)
{
    using ToolRuntime::err;
    using ToolRuntime::now;
    using ToolRuntime::out;
    // Falls back to DEFIScan when the program path yields an empty base name.
    const QString program = QFileInfo(programName).completeBaseName().isEmpty() ? QStringLiteral("DEFIScan")
                                                                                : QFileInfo(programName).completeBaseName();
    if (arguments.isEmpty() || arguments.at(0).isEmpty()) {
        err(QStringLiteral("usage: %1 last.xml").arg(program));
        return ExitBadArguments;
    }
    const QFileInfo paramInfo(arguments.at(0));
    // The output directory is the parameter file's folder; the input folder, word list and every
    // output are resolved against it.
    const QString outDir = paramInfo.absolutePath();
    ToolRuntime::JobParameters job;
    try {
        job = ToolRuntime::readJobParameters(paramInfo.absoluteFilePath());
    } catch (const EQuenbarError &e) {
        err(program + QStringLiteral(": ") + e.message());
        return ExitBadParameterFile;
    }
    // Accepts "." (the output directory itself) as well as any path safeRelative accepts.
    if (!ToolRuntime::safeRelative(job.inputDir) && job.inputDir != QLatin1String(".")) {
        err(QStringLiteral("%1: the input folder %2 is not inside the output directory").arg(program, job.inputDir));
        return ExitBadParameterFile;
    }
    const QString resultName = job.system + QStringLiteral(".xml");
    const QString logName = job.system + QStringLiteral(".txt");
    // Refuses to run when any name the run writes or checks (semaphore, result, log, Exports) is a
    // link leading out of the output directory, as FolderGuard judges it.
    if (const QString link = FolderGuard::FirstLinkOut(outDir, {kSemaphore, resultName, logName, QStringLiteral("Exports")});
        !link.isEmpty()) {
        err(program + QStringLiteral(": ") + FolderGuard::LinkOutMessage(outDir, link));
        return ExitBadArguments;
    }
    // The program's name tells the mode (one program, started under the
    // name of each language); else the language the job names.
    std::optional<Mode> mode = modeFromCode(program.left(4));
    if (!mode)
        mode = modeFromCode(job.language);
    // When neither the program name nor the job's language yields a mode, problem reports are
    // scanned.
    if (!mode)
        mode = Mode::Defect;
    const QString code = modeCode(*mode);

    // Backslashes from the parameter file become slashes before joining, e.g. "in\batch" under
    // /out gives /out/in/batch.
    const QString inputDir = QDir::cleanPath(outDir + u'/' + QString(job.inputDir).replace(u'\\', u'/'));
    const QString semaphore = outDir + u'/' + kSemaphore;
    ToolRuntime::ProductLog productLog(outDir + QStringLiteral("/Exports/") + job.system + QStringLiteral(".log"));
    QStringList log;
    // note timestamps a line into the product log and echoes it on standard output; per file only
    // the first log line passes through it, while the full detail goes only to the text log.
    const auto note = [&](const QString &line) {
        productLog.add(QStringLiteral("%1 %2 %3").arg(now(), program, line));
        out(program + QStringLiteral(": ") + line);
    };
    log << QStringLiteral("%1 %2: %3 of %4 %5, version %6")
               .arg(program, now(), modeText(*mode), job.product, job.system, job.version);

    // The words: the job's word list, else the language's definition file
    // beside the program, else the defaults for the usual trackers.
    Vocabulary words;
    QString wordSource;
    // A list counts only if it exists, reads, and at least one line adds an entry; otherwise the
    // reason is logged, words is left untouched and the next source is tried.
    const auto tryList = [&](const QString &path) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return false;
        try {
            Vocabulary v;
            if (v.addLines(TextFile::readLines(path)) == 0) {
                log << QStringLiteral("Word list %1 holds no entry with a known tag; not used").arg(QDir::toNativeSeparators(path));
                return false;
            }
            words = std::move(v);
            wordSource = QStringLiteral("%1 (%2 words)").arg(QDir::toNativeSeparators(path)).arg(words.size());
            return true;
        } catch (const EQuenbarError &e) {
            log << QStringLiteral("Word list %1 not read: %2").arg(QDir::toNativeSeparators(path), e.message());
            return false;
        }
    };
    // The job's own list is tried only when its path is safely relative; then each definition
    // folder's Functab.<mode code>, in order, until one is usable.
    bool found = !job.funcTab.isEmpty() && ToolRuntime::safeRelative(job.funcTab)
                 && tryList(outDir + u'/' + QString(job.funcTab).replace(u'\\', u'/'));
    for (const QString &folder : definitionFolders) {
        if (found)
            break;
        found = tryList(folder + QStringLiteral("/Functab.") + code);
    }
    if (!found) {
        words = Vocabulary::defaults();
        wordSource = QStringLiteral("the scanner's own defaults (%1 words)").arg(words.size());
    }
    log << QStringLiteral("Words: ") + wordSource;

    QElapsedTimer clock, pollTimer;
    clock.start();
    pollTimer.start();
    // The semaphore is checked at most once per 20 ms, so a scan calling checkpoint for every
    // record does not hit the file system each time.
    const auto checkpoint = [&] {
        if (pollTimer.elapsed() < 20)
            return;
        pollTimer.restart();
        if (QFileInfo::exists(semaphore))
            throw Cancelled();
    };

    Scan scan(*mode, words, job.version);
    int unreadable = 0;
    bool cancelled = false;
    for (const ToolRuntime::JobFile &file : job.files) {
        // Between files the semaphore is checked directly, without waiting on the poll timer.
        if (QFileInfo::exists(semaphore)) {
            cancelled = true;
            break;
        }
        // The shell's console pane counts a source at each such line.
        out(QStringLiteral("Orig Source File = ") + file.orig);
        FileResult result;
        // The original name labels the result; the staged name stands in when no original is
        // given.
        result.name = file.orig.isEmpty() ? file.staged : file.orig;
        result.staged = file.staged;
        const QString path = inputDir + u'/' + QString(file.staged).replace(u'\\', u'/');
        const QFileInfo info(path);
        // Checks run in order (path escaping the input folder, missing file, size); the first
        // failure sets the skip reason and the file is never opened.
        if (!ToolRuntime::safeRelative(file.staged))
            result.fileSkipped = QStringLiteral("staged name is not inside the input folder");
        else if (!info.isFile())
            result.fileSkipped = QStringLiteral("staged file missing");
        else if (info.size() > kMaxInputBytes)
            result.fileSkipped = QStringLiteral("%1 bytes, larger than the scanner reads").arg(info.size());
        if (result.fileSkipped.isEmpty()) {
            try {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    throw EFileError(f.errorString());
                const QByteArray bytes = f.readAll();
                FileResult scanned = scan.addFile(result.name, bytes, checkpoint);
                // addFile builds a fresh FileResult, so the staged name is carried over by hand.
                scanned.staged = result.staged;
                result = std::move(scanned);
            } catch (const Cancelled &) {
                cancelled = true;
                break;
            } catch (const EQuenbarError &e) {
                result.fileSkipped = QStringLiteral("cannot be read: ") + e.message();
            } catch (const std::bad_alloc &) {
                result.fileSkipped = QStringLiteral("too large to read");
            }
        }
        if (!result.fileSkipped.isEmpty())
            ++unreadable;
        const QStringList lines = logLines(result);
        log << lines;
        note(lines.front());
        productLog.flush(false);
    }

    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    bool writeFailed = false;
    // Any earlier result is removed first, so a cancelled, empty or failed run leaves no stale
    // result behind.
    QFile::remove(outDir + u'/' + resultName);
    if (cancelled) {
        log << QStringLiteral("Cancelled (%1 found): no result written").arg(kSemaphore);
    } else if (scan.counted() == 0) {
        log << QStringLiteral("Nothing counted: no result written");
    } else {
        try {
            writeXml(outDir + u'/' + resultName, scan.resultLines(job.product, job.system, date));
        } catch (const EQuenbarError &e) {
            log << QStringLiteral("%1 not written: %2").arg(resultName, e.message());
            writeFailed = true;
        }
    }
    // E.g. 5 files with 1 skipped and 1234 ms elapsed reads "4 of 5 file(s) read, … 1.23 s".
    const QString summary = QStringLiteral("%1 of %2 file(s) read, %3 record(s) counted, %4 s")
                                .arg(int(job.files.size()) - unreadable).arg(job.files.size()).arg(scan.counted())
                                .arg(clock.elapsed() / 1000.0, 0, 'f', 2);
    log << summary;
    note(summary);
    try {
        TextFile::writeLines(outDir + u'/' + logName, log);
    } catch (const EQuenbarError &e) {
        err(QStringLiteral("%1: %2 not written: %3").arg(program, logName, e.message()));
        writeFailed = true;
    }
    // The final flush may fail; that failure also turns into a non-OK exit.
    productLog.flush(true);
    if (productLog.failed())
        writeFailed = true;
    if (cancelled)
        return ExitCancelled;
    // A run that counted nothing also returns ExitSomeSkipped, even if every file was read and
    // every write succeeded.
    return unreadable > 0 || writeFailed || scan.counted() == 0 ? ExitSomeSkipped : ExitOk;
}

} // namespace DocScan
