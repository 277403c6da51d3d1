#pragma once
// Programs started by tests: offscreen, with their settings, data, documents
// and runtime folders in the test's own folder.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QString>

inline QProcessEnvironment quietEnvironment(const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    env.insert("XDG_DATA_HOME", dir + "/data");
    env.insert("XDG_DOCUMENTS_DIR", dir + "/docs");
    env.insert("HOME", dir);
    QDir().mkpath(dir + "/runtime");
    QFile(dir + "/runtime").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", dir + "/runtime");
    return env;
}

// A command-line program's run as built: exit status (-1 when it did not
// finish in time or crashed), its output and its JSON document.
struct TProgramOutcome
{
    int status = -1;
    QByteArray out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

inline TProgramOutcome runProgram(const QString &program, const QStringList &arguments, int timeoutMs = 180000)
{
    QProcess p;
    p.start(program, arguments);
    TProgramOutcome o;
    if (!p.waitForFinished(timeoutMs))
        return o;
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
    return o;
}
