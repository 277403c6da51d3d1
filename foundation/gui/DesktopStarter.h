#pragma once
// Programs and files the user opens outside the program: a program started
// with an argument list and waited for while the windows stay usable, or a
// file handed to the desktop's handler for its type. Tests put a recorder
// in the platform's place.

#include "ExternalEditor.h"

#include <QString>
#include <QStringList>

class IDesktopStarter
{
public:
    virtual ~IDesktopStarter() = default;
    // Starts program with arguments in folder and waits for its end; the
    // platform's reason when it could not be started, else empty.
    virtual QString RunAndWait(const QString &program, const QStringList &arguments, const QString &folder) = 0;
    // Hands the file to the desktop's handler for its type; false when none took it.
    virtual bool OpenFile(const QString &path) = 0;
};

IDesktopStarter &DesktopStarter();
// Replaces the starter (not owned); nullptr gives the platform's back.
void SetDesktopStarter(IDesktopStarter *starter);

// Starts what ExternalEditorStart chose, in folder, and waits for a
// program's end. The message to report when nothing could be started,
// else empty.
QString RunExternalEditor(const TEditorStart &start, const QString &folder);

class TMyStatusBar;
// Opens the HTML guide standing for a help file name (see HelpGuidePath)
// with the desktop's handler; a missing guide or a desktop without a
// handler is a warning on the bar.
void ShowHelpGuide(TMyStatusBar *bar, const QString &programFolder, const QString &helpFileName);
