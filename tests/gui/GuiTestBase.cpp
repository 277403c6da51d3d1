/*
 * Builds the workbench window fixture on top of the shared window fixture. The constructor can
 * write a settings file and empty converter files into the program folder, then seeds the per-user
 * settings. start builds the window and wires its progress window and data module into it. The
 * destructor clears the job's flags before the window is destroyed.
 */
#include "GuiTestBase.h"

#include "MyStatusBar.h"
#include "ProgressQuenbar.h"
#include "QuenbarDB.h"
#include "QuenbarMain.h"
#include "TextFile.h"

#include <QFile>

TGuiTestBase::TGuiTestBase(bool withSettings, const QStringList &extraArgs)
    : TMainWindowTestBase(QStringLiteral("Tools/Maintain/Quenbar")), m_args(extraArgs)
{
    if (withSettings) {
        QStringList lines = TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR) + QStringLiteral("/Tools/Maintain/Quenbar/Quenbar.INI"));
        // The example file carries the @QUENBAR_TOOLS_DIR@ token, and each line has it replaced by
        // this fixture's temporary program folder.
        for (QString &l : lines)
            l.replace(QStringLiteral("@QUENBAR_TOOLS_DIR@"), programFolder());
        TextFile::writeLines(programFolder() + QStringLiteral("/Quenbar.INI"), lines);
        // Stand-ins for the converters, so the program fields are valid.
        for (const char *tool : {"WSDLProc", "WSDLObjt"}) {
            QFile f(programFolder() + QLatin1Char('/') + QLatin1String(tool));
            if (f.open(QIODevice::WriteOnly))
                f.close();
        }
    }
    // Each test starts with empty per-user settings and the output root remembered.
    openUserSettings(QStringLiteral("Quenbar"), path(QStringLiteral("jobs")));
}

TGuiTestBase::~TGuiTestBase()
{
    if (m_window) {
        // The flags are reset while the window still exists, because the resets below destroy it.
        m_window->Job->SetBatchRunning(false);
        m_window->Job->SetBusyPreparing(false);
    }
    m_progress.reset();   // a child of the window: goes first
    m_window.reset();
    m_dm.reset();
}

bool TGuiTestBase::start(const std::function<void(TfrmQuenbarMain *)> &beforeShow)
{
    return startWindow<TfrmQuenbarMain>(
        m_window,
        [this] {
            auto *window = new TfrmQuenbarMain(m_args, nullptr, programFolder() + QStringLiteral("/Quenbar"));
            m_progress = std::make_unique<TfrmProgressQuenbar>(window);
            m_dm = std::make_unique<TDM>();
            m_dm->SetReporter(window->MyStB);
            window->setProgressWindow(m_progress.get());
            window->setDataModule(m_dm.get());
            return window;
        },
        beforeShow);
}
