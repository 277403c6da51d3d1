#pragma once
// Records what the windows would start or hand to the desktop instead of doing it.

#include "DesktopStarter.h"

#include <QStringList>

struct TRecordingStarter : IDesktopStarter
{
    QStringList runs, opened;
    QString RunAndWait(const QString &program, const QStringList &arguments, const QString &folder) override
    {
        runs << QStringList(QStringList{program} + arguments).join(' ') + " in " + folder;
        return {};
    }
    bool OpenFile(const QString &path) override
    {
        opened << path;
        return true;
    }
};
