/*
 * Decides what the external-editor action starts. UserEditor splits VISUAL, or else EDITOR, into a
 * program and its arguments, and resolves a bare program name on the environment's PATH.
 * ExternalEditorStart tries a program typed into the field first, then the user editor, then the
 * desktop opening the current file, and otherwise gives Nothing.
 */
#include "ExternalEditor.h"

#include "SharedRoutinesCommon.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString findOnPath(const QString &program, const QProcessEnvironment &env)
{
    // A name with a slash is used as given. A name not found on PATH is also returned unchanged.
    if (program.contains(u'/'))
        return program;
    const QStringList path = env.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    const QString found = QStandardPaths::findExecutable(program, path);
    return found.isEmpty() ? program : found;
}

} // namespace

TEditorCommand UserEditor(const QProcessEnvironment &env)
{
    TEditorCommand command;
    for (const char *variable : {"VISUAL", "EDITOR"}) {
        // An unset or blank variable splits into no words and is skipped, so an empty VISUAL falls
        // through to EDITOR.
        QStringList words = QProcess::splitCommand(env.value(QLatin1String(variable)));
        if (words.isEmpty())
            continue;
        command.Program = findOnPath(words.takeFirst(), env);
        command.Arguments = words;
        break;
    }
    return command;
}

QString DefaultEditorName(const QProcessEnvironment &env)
{
    const TEditorCommand user = UserEditor(env);
    return user.Program.isEmpty() ? QStringLiteral("@") : user.Program;
}

TEditorStart ExternalEditorStart(const QString &fieldProgram, const QString &currentFile, const QProcessEnvironment &env)
{
    TEditorStart start;
    const TEditorCommand user = UserEditor(env);
    const bool fieldDefault = fieldProgram.isEmpty() || fieldProgram == QLatin1String("?")
                              || fieldProgram == QLatin1String("@");
    // A field naming the same program as the user editor falls through to the next branch, so it
    // starts with the user editor's arguments, such as "--wait".
    if (!fieldDefault && fieldProgram != user.Program) {
        start.Kind = TEditorStart::TKind::Program;
        start.Program = ProgramFile(fieldProgram);
        return start;
    }
    if (!user.Program.isEmpty()) {
        start.Kind = TEditorStart::TKind::Program;
        start.Program = user.Program;
        start.Arguments = user.Arguments;
        return start;
    }
    if (!currentFile.isEmpty()) {
        start.Kind = TEditorStart::TKind::DesktopFile;
        start.File = currentFile;
    }
    return start;
}
