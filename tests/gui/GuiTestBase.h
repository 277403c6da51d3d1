#pragma once
// Opens the real workbench window offscreen on a private tool root: its own
// settings file beside a program path in a temporary folder, per-user
// settings and desktop files in temporary folders, scripted dialogs.

#include "MainWindowTestBase.h"

#include <QStringList>

#include <functional>
#include <memory>

class TDM;
class TfrmProgressQuenbar;
class TfrmQuenbarMain;

class TGuiTestBase : public TMainWindowTestBase
{
public:
    // withSettings false: the program folder holds no settings file.
    explicit TGuiTestBase(bool withSettings = true, const QStringList &extraArgs = {});
    ~TGuiTestBase();

    // Creates and shows the window and waits for its start to finish (true)
    // or to fail. beforeShow runs on the built window just before it is shown.
    bool start(const std::function<void(TfrmQuenbarMain *)> &beforeShow = {});

    TfrmQuenbarMain *window() const { return m_window.get(); }
    TDM *dm() const { return m_dm.get(); }

private:
    QStringList m_args;
    std::unique_ptr<TfrmQuenbarMain> m_window;
    std::unique_ptr<TfrmProgressQuenbar> m_progress;
    std::unique_ptr<TDM> m_dm;
};
