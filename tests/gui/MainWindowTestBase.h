#pragma once
// What every window fixture prepares before its window exists: a temporary
// folder with the program folder and the output root, the desktop's folders
// inside it, per-user settings that start with only the last folders, and
// scripted dialogs; and the start that shows the window and waits for it.

#include "ScriptedDialogs.h"
#include "WindowStart.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TMainWindowTestBase
{
public:
    TScriptedDialogs &dialogs() { return *m_dialogs; }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString programFolder() const { return path(m_programFolder); }
    QString outputRoot() const { return path(QStringLiteral("out")); }

protected:
    // programFolder: below the temporary folder.
    explicit TMainWindowTestBase(const QString &programFolder);
    ~TMainWindowTestBase();
    TMainWindowTestBase(const TMainWindowTestBase &) = delete;
    TMainWindowTestBase &operator=(const TMainWindowTestBase &) = delete;

    // The per-user settings of appName + " Shell" remember the output root
    // and jobsFolder as the last folders.
    void openUserSettings(const QString &appName, const QString &jobsFolder);

    // Shows the window made by make and waits for its start to finish
    // (true) or fail; beforeShow runs on it just before it is shown.
    template <typename TWindow>
    bool startWindow(std::unique_ptr<TWindow> &window, const std::function<TWindow *()> &make,
                     const std::function<void(TWindow *)> &beforeShow)
    {
        window.reset(make());
        if (beforeShow)
            beforeShow(window.get());
        return ShowAndWaitForStart(window.get());
    }

private:
    QTemporaryDir m_dir;
    QString m_programFolder;
    std::unique_ptr<TScriptedDialogs> m_dialogs;
};
