/*
 * Routes desktop opens through a replaceable function kept in a function-local static, and falls
 * back to QDesktopServices while that function is empty.
 */
#include "DesktopOpener.h"

#include "MyStatusBar.h"
#include "SharedRoutinesCommon.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace {
TDesktopOpener &opener()
{
    static TDesktopOpener current;
    return current;
}
} // namespace

bool OpenWithDesktop(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

TDesktopOpener SetDesktopOpener(TDesktopOpener replacement)
{
    // Returns the previous opener so that a test can put it back afterwards.
    return std::exchange(opener(), std::move(replacement));
}

void ShowHelpGuide(TMyStatusBar *bar, const QString &programFolder, const QString &helpFileName)
{
    const QString guide = HelpGuidePath(programFolder, helpFileName);
    // The file check comes first, so the desktop is not asked to open a missing guide.
    if (!QFileInfo(guide).isFile() || !OpenWithDesktop(QUrl::fromLocalFile(guide)))
        bar->ShowWarning(QStringLiteral("Help file ") + guide + QStringLiteral(" is not available"));
}
