// Runs a command file of the analysis shell ("lastbatch.cmd") in the current
// folder, line by line, as its lines are written: "ECHO ..." lines are
// skipped, "ren A B" renames a file of the folder (never through a link
// that leads out of it), and every other line is a
// program (a path that may hold blanks when it ends in ".exe"; looked up as
// written, else without ".exe") with its arguments, which is run to its end
// before the next line. A command processor would split "last.xml;0000" and
// know neither "ren" nor ".exe" names, so none is used. Ends early once
// "Semaphore.xml" appears. A line that cannot be run is reported on the
// error output and the next one runs; the status is 0 unless the file
// cannot be read. A program path with blanks that does not end in ".exe" is
// the longest run of the line's words that names an executable file.
//
//   cmdrun FILE

#include "FolderGuard.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

void complain(const QString &text)
{
    std::fprintf(stderr, "cmdrun: %s\n", qPrintable(text));
}

// A name of a file directly in the current folder.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\\');
}

void rename(const QStringList &words, const QString &line)
{
    if (words.size() != 3 || !plainName(words[1]) || !plainName(words[2])) {
        complain(QStringLiteral("not a rename of two files of this folder: ") + line);
        return;
    }
    // Both names stay in this folder: a link out of it is neither moved through nor replaced.
    if (const QString link = FolderGuard::FirstLinkOut(QDir::currentPath(), {words[1], words[2]}); !link.isEmpty()) {
        complain(FolderGuard::LinkOutMessage(QDir::currentPath(), link));
        return;
    }
    QFile::remove(words[2]);
    if (!QFile::rename(words[1], words[2]))
        complain(QStringLiteral("cannot rename %1 to %2").arg(words[1], words[2]));
}

// The line's program, as written or without ".exe", when it is an executable file.
QString executable(const QString &written)
{
    const QString file = ProgramFile(QDir::fromNativeSeparators(written.trimmed()));
    const QFileInfo info(file);
    return info.isFile() && info.isExecutable() ? file : QString();
}

void run(const QString &line)
{
    // The longest start of the line up to a blank that names an executable
    // file is the program (its folder may hold blanks); failing that the
    // program ends where ".exe" ends when the line names one, else at the
    // first blank.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression exe(QStringLiteral("\\.exe(\\s|$)"), QRegularExpression::CaseInsensitiveOption);
    QString program;
    QString rest;
    qsizetype end = line.size();
    while (end > 0 && program.isEmpty()) {
        program = executable(line.left(end));
        if (program.isEmpty()) {
            const qsizetype blank = line.lastIndexOf(blanks, end - 1);
            end = blank < 0 ? 0 : blank;
            while (end > 0 && line[end - 1].isSpace())
                --end;
        }
    }
    if (!program.isEmpty()) {
        rest = line.mid(end);
    } else if (const QRegularExpressionMatch m = exe.match(line); m.hasMatch()) {
        program = line.left(m.capturedStart() + 4);
        rest = line.mid(m.capturedStart() + 4);
    } else {
        const qsizetype blank = line.indexOf(blanks);
        program = blank < 0 ? line : line.left(blank);
        rest = blank < 0 ? QString() : line.mid(blank);
    }
    program = ProgramFile(QDir::fromNativeSeparators(program.trimmed()));
    const QStringList arguments = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        complain(QStringLiteral("%1: %2").arg(program, process.errorString()));
        return;
    }
    process.waitForFinished(-1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fputs("usage: cmdrun FILE\n", stderr);
        return 2;
    }
    QStringList lines;
    try {
        lines = TextFile::readLines(args[1]);
    } catch (const EQuenbarError &e) {
        complain(e.message());
        return 1;
    }
    for (const QString &raw : std::as_const(lines)) {
        if (QFileInfo::exists(QStringLiteral("Semaphore.xml")))
            break;
        const QString line = raw.trimmed();
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty() || SameText(words.first(), QStringLiteral("ECHO")))
            continue;
        if (SameText(words.first(), QStringLiteral("ren")))
            rename(words, line);
        else
            run(line);
    }
    return 0;
}
