#pragma once
// The external editor on this platform. Its default is the user's editor:
// VISUAL, else EDITOR, a command line of a program and its own arguments;
// without either, the desktop's handler for text files opens the file in
// front. A program chosen in an editor field is started as it is, without
// arguments.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TEditorCommand
{
    QString Program;         // empty: no user editor is set
    QStringList Arguments;   // the variable's own arguments, such as "--wait"
};

// VISUAL, else EDITOR of env, split as a shell splits a command line; the
// program is looked up on env's PATH when it names no folder.
TEditorCommand UserEditor(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// The default an editor field shows: the user editor's program, else "@",
// which exempts the field from validation (the desktop's handler serves).
QString DefaultEditorName(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// What "Call external editor" starts.
struct TEditorStart
{
    enum class TKind { Program, DesktopFile, Nothing };
    TKind Kind = TKind::Nothing;
    QString Program;
    QStringList Arguments;
    QString File;   // DesktopFile: the file handed to the desktop
};

// fieldProgram: the editor field's text ("" or "?" for its default,
// "@" for the desktop); currentFile: the file in front, if any. The user
// editor runs with its own arguments; with none set, the desktop opens
// currentFile, and without a file there is nothing to start.
TEditorStart ExternalEditorStart(const QString &fieldProgram, const QString &currentFile,
                                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
