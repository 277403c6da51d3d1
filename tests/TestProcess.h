#pragma once
// Programs started by tests: offscreen, with their settings, data, documents
// and runtime folders in the test's own folder.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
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
