#pragma once
#include <QString>
#include <QUrl>

#include <functional>

class TMyStatusBar;

// Files and addresses go to the desktop's handler through one seam, so tests
// see what would be opened instead of starting a browser or an editor.
using TDesktopOpener = std::function<bool(const QUrl &url)>;

bool OpenWithDesktop(const QUrl &url);
// Replaces the opener (an empty one restores the desktop's); returns the one replaced.
TDesktopOpener SetDesktopOpener(TDesktopOpener opener);

// Opens the HTML guide standing for a help file name (see HelpGuidePath);
// a missing guide or a desktop without a handler is a warning on the bar.
void ShowHelpGuide(TMyStatusBar *bar, const QString &programFolder, const QString &helpFileName);
