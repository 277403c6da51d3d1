/*
 * Builds and starts the external tool processes of a run. Start turns a TRequest into a running
 * QProcess: under DOSBox it first writes a per-run configuration from DOSBoxConfigLines and starts
 * DOSBox on it instead, a "> name" pair in the arguments becomes the standard output's file unless
 * pipes are asked for, and each child leads a process group of its own so that KillTree can end it
 * together with what it started. A failed start raises EToolStartError with a code that
 * StartErrorCode works out from the program's file. RunAndWait is a simpler blocking start, and
 * the rest formats names, errors and durations for messages.
 */
#include "ToolProcess.h"

#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTime>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace ToolProcess {

namespace {

// True when DOSBox has no display to open a window on: a windowless platform, or neither an X11
// nor a Wayland display variable set.
bool noDisplay()
{
    if (Unasked::WindowlessPlatform())
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

QString Unquoted(const QString &program)
{
    QString p = program.trimmed();
    // Strips nested quote pairs, trimming between them: ` ""tool"" ` becomes `""tool""`, then
    // `"tool"`, then `tool`. A lone quote has size 1 and stays, and `""` becomes empty.
    while (p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')))
        p = p.mid(1, p.size() - 2).trimmed();
    return p;
}

QString Shown(const QString &program)
{
    // Only a blank causes quoting; tabs and other whitespace do not.
    return program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
}

QStringList DOSBoxConfigLines(const QStringList &baseLines, const QString &program, const QStringList &arguments)
{
    QStringList lines = baseLines;
    // The header is compared ignoring case and surrounding blanks, and the loop stops at the first
    // one either way.
    for (int i = 0; i < lines.size(); ++i) {
        if (SameText(lines[i].trimmed(), QStringLiteral("[autoexec]"))) {
            // Keeps only the lines before that header; a header on the first line leaves the list
            // whole.
            if (i > 0)
                lines = lines.mid(0, i);
            break;
        }
    }
    const QFileInfo fi(program);
    const QString suffix = fi.suffix();
    const bool batch = SameText(suffix, QStringLiteral("bat")) || SameText(suffix, QStringLiteral("cmd"));
    lines << QStringLiteral("[autoexec]");
    // c: is the program's own folder with a trailing slash, so "c:\name" below reaches the
    // program; x: is DOSBox's current folder, which Start makes the run folder through the working
    // directory.
    lines << QStringLiteral("mount c: \"%1\"").arg(WithTrailingChar(fi.absolutePath(), QLatin1Char('/')));
    lines << QStringLiteral("mount x: .");
    lines << QStringLiteral("x:");
    // Example: "/tools/conv.bat" with arguments "a b" gives "call c:\conv.bat a b". With no
    // arguments the line ends in a blank.
    lines << (batch ? QStringLiteral("call ") : QString()) + QStringLiteral("c:\\") + fi.fileName() + QLatin1Char(' ')
                 + arguments.join(QLatin1Char(' '));
    lines << QStringLiteral("exit");
    bool cycles = false;
    // Only the first "cycles" key (name compared ignoring case and blanks) is changed, keeping its
    // text up to "="; when none exists, one is appended after "exit".
    for (QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && SameText(line.left(eq).trimmed(), QStringLiteral("cycles"))) {
            line = line.left(eq + 1) + QStringLiteral("max");
            cycles = true;
            break;
        }
    }
    if (!cycles)
        lines << QStringLiteral("cycles=max");
    return lines;
}

// Blocks the caller while its events still run: a local event loop quits on finished. Input is the
// null device, so a tool that reads it sees end of file at once; output and errors go to the
// shell's own channels. The exit code is not looked at.
bool RunAndWait(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProgram(ProgramFile(Unquoted(program)));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    // Connected before the start, so no finish is missed.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // A process already seen as ended emits no further finished and the loop would never quit, so
    // it is entered only while the process still runs.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return true;
}

int StartErrorCode(const QString &program, const QString &folder, QProcess::ProcessError error)
{
    // A path is taken from the folder the program was started in, a bare name from PATH.
    const QString file = program.contains(QLatin1Char('/')) ? QDir(folder).absoluteFilePath(program)
                                                            : QStandardPaths::findExecutable(program);
    const QFileInfo info(file);
    // Example: "tool" not found on PATH gives ENOENT, "./bin" that is a folder gives EACCES, and
    // an existing executable that still failed gives ENOEXEC for FailedToStart or EIO for any
    // other error.
    if (file.isEmpty() || !info.exists())
        return ENOENT;
    if (info.isDir() || !info.isExecutable())
        return EACCES;
    return error == QProcess::FailedToStart ? ENOEXEC : EIO;
}

QString SystemErrorText(int code)
{
    return QStringLiteral("System Error : %1 - %2").arg(code).arg(QString::fromLocal8Bit(std::strerror(code)));
}

QString ElapsedText(qint64 milliseconds)
{
    // Negative durations count as zero, and the value wraps every 24 hours: 90061001 ms (25 h 1
    // min 1 s 1 ms) shows as "01:01:01:001".
    return QTime(0, 0).addMSecs(std::max<qint64>(0, milliseconds) % (24LL * 3600 * 1000))
        .toString(QStringLiteral("hh:mm:ss:zzz"));
}

void KillTree(QProcess &process, int waitMs)
{
    // setpgid(0, 0) in Start made the child its group's leader, so the group id equals the pid and
    // a negative pid sends SIGKILL to every process still in that group; process.kill() still
    // reaches the direct child through QProcess.
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(waitMs);
}

TStarted Start(const TRequest &request, QString *commandLine)
{
    // Each file the start is about to write passes the caller's check first, which may throw; with
    // no check, paths are accepted as given.
    const auto check = [&](const QString &path) {
        if (request.checkInside)
            request.checkInside(path);
    };
    QString command = Unquoted(request.program);
    QStringList commandArguments = request.arguments;
    if (request.dosBoxActive) {
        const QString config = request.folder + QLatin1Char('/') + QString::fromUtf16(DOSBoxConfigName);
        check(config);
        TextFile::writeLines(config, DOSBoxConfigLines(TextFile::readLines(request.dosBoxConfigFile), command, commandArguments),
                             TDurability::Regenerable);
        command = Unquoted(request.dosBoxProgram);
        // The tool's arguments now live in the config's autoexec. -conf gets the bare name, which
        // resolves against the working directory set below, the folder the file was written to.
        commandArguments = {QStringLiteral("-conf"), QString::fromUtf16(DOSBoxConfigName), QStringLiteral("-noconsole"),
                            QStringLiteral("-exit")};
    }
    const QString argumentText = commandArguments.join(QLatin1Char(' '));
    TStarted started;
    started.commandLine = Shown(command) + QLatin1Char(' ') + argumentText + QLatin1Char(' ');
    if (commandLine)
        *commandLine = started.commandLine;

    QStringList argv;
    QString outputTarget;
    // Without pipes, ">" followed by a name is taken out of the arguments and the name, resolved
    // against the run folder, becomes the output file; a later pair wins. Example: {"last.xml",
    // ">", "Console.log"} gives argv {"last.xml"}. A trailing ">" is passed on.
    for (int i = 0; i < commandArguments.size(); ++i) {
        if (!request.pipes && commandArguments[i] == QLatin1String(">") && i + 1 < commandArguments.size())
            outputTarget = QDir(request.folder).absoluteFilePath(commandArguments[++i]);
        else
            argv << commandArguments[i];
    }

    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(request.folder);
    process->setProgram(ProgramFile(command));
    process->setArguments(argv);
    // A group of its own, so that a cancel that has to kill reaches the
    // programs the tool starts too (a command file's, the relay's).
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    // Standard output and input stay pipes for the caller; only the error channel is set here.
    if (request.pipes) {
        // The caller reads the output; errors are the shell's own, or nobody's.
        if (request.blindRun)
            process->setStandardErrorFile(QProcess::nullDevice());
        else
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else {
        // A tool that waits for console input sees end of file instead of hanging.
        process->setStandardInputFile(QProcess::nullDevice());
        if (!outputTarget.isEmpty()) {
            check(outputTarget);
            process->setStandardOutputFile(outputTarget);
            if (request.blindRun)
                process->setStandardErrorFile(QProcess::nullDevice());
            else
                process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        } else if (request.blindRun) {
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
        } else {
            process->setProcessChannelMode(QProcess::ForwardedChannels);
        }
    }
    // SDL's dummy drivers let DOSBox run with no window or sound device; the rest of the system
    // environment is kept.
    if (request.dosBoxActive && noDisplay()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        process->setProcessEnvironment(environment);
    }
    process->start();
    // -1 means no timeout. The code is worked out from the program as set on the process.
    if (!process->waitForStarted(-1))
        throw EToolStartError(process->errorString() + QStringLiteral("\r\n") + Shown(command) + QLatin1Char(' ')
                                  + argumentText + QStringLiteral("\r\n") + request.folder,
                              StartErrorCode(process->program(), request.folder, process->error()));
    // program is what really runs: DOSBox under DOSBox.
    started.program = command;
    started.process = std::move(process);
    return started;
}

} // namespace ToolProcess
