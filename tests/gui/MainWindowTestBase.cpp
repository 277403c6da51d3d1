/*
 * Points the desktop's config, data and documents folders into the temporary folder and creates
 * the program folder and output root. Seeds the per-user settings with the last output and job
 * folders.
 */
#include "MainWindowTestBase.h"

#include "SharedRoutinesCommon.h"

#include <QDir>
#include <QFile>

TMainWindowTestBase::TMainWindowTestBase(const QString &programFolder) : m_programFolder(programFolder)
{
    // These are set before any window exists, so every later lookup sees the temporary folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(path(QStringLiteral("docs"))));
    QDir().mkpath(this->programFolder());
    QDir().mkpath(outputRoot());
    m_dialogs = std::make_unique<TScriptedDialogs>();
}

TMainWindowTestBase::~TMainWindowTestBase() = default;

void TMainWindowTestBase::openUserSettings(const QString &appName, const QString &jobsFolder)
{
    SetSettingsProgram(appName + QStringLiteral(" Shell"));
    SetSettingsSection(QStringLiteral("Parameters"));
    WriteSetting(QStringLiteral("LastOutputDir"), outputRoot());
    WriteSetting(QStringLiteral("LastPosition"), jobsFolder);
}
