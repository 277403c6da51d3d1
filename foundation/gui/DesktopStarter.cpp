/*
 * Implements the desktop starter seam: TPlatformStarter runs programs through QProcess and opens
 * files through QDesktopServices, and a starter given to SetDesktopStarter takes its place in
 * DesktopStarter(). RunExternalEditor and ShowHelpGuide reach the platform only through
 * DesktopStarter().
 */
#include "DesktopStarter.h"

#include "MyStatusBar.h"
#include "SharedRoutinesCommon.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

class TPlatformStarter : public IDesktopStarter
{
public:
    QString RunAndWait(const QString &program, const QStringList &arguments, const QString &folder) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(folder);
        // An editor that reads a terminal finds none and ends instead of waiting for input.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        // A local event loop does the waiting instead of a blocking wait, so events keep being
        // handled; it quits when the process ends or reports an error.
        QEventLoop wait;
        QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
        process.start();
        // A program not started within 10 seconds returns the platform's reason; once a program
        // has started, its exit code is not looked at, so a failed run still returns empty.
        if (!process.waitForStarted(10000))
            return process.errorString();
        // The windows stay usable while the program is open.
        if (process.state() != QProcess::NotRunning)
            wait.exec();
        return QString();
    }
    bool OpenFile(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

IDesktopStarter *g_starter = nullptr;

} // namespace

IDesktopStarter &DesktopStarter()
{
    static TPlatformStarter platform;
    // The installed starter is neither owned nor deleted here.
    return g_starter ? *g_starter : platform;
}

void SetDesktopStarter(IDesktopStarter *starter) { g_starter = starter; }

QString RunExternalEditor(const TEditorStart &start, const QString &folder)
{
    switch (start.Kind) {
    case TEditorStart::TKind::Program: {
        const QString error = DesktopStarter().RunAndWait(start.Program, start.Arguments, folder);
        return error.isEmpty() ? QString() : QStringLiteral("Cannot start ") + start.Program + QStringLiteral(": ") + error;
    }
    case TEditorStart::TKind::DesktopFile:
        if (DesktopStarter().OpenFile(start.File))
            return QString();
        return QStringLiteral("No program of the desktop opens ") + start.File;
    case TEditorStart::TKind::Nothing:
        break;
    }
    return QStringLiteral("No external editor is set: set VISUAL or EDITOR, or choose one on the page \"Technical parameters\"");
}

void ShowHelpGuide(TMyStatusBar *bar, const QString &programFolder, const QString &helpFileName)
{
    const QString guide = HelpGuidePath(programFolder, helpFileName);
    if (!QFileInfo(guide).isFile() || !DesktopStarter().OpenFile(guide))
        bar->ShowWarning(QStringLiteral("Help file ") + guide + QStringLiteral(" is not available"));
}
