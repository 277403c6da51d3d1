/*
 * Builds the analysis shell window fixture. The constructor picks the application kind from the
 * program path and host tag, then writes the settings under that kind's file name. It fills the
 * program folder with copies of the example definitions and empty executable analyser files, and
 * sends per-user settings to an in-memory map. start then creates the window, and the destructor
 * unhooks the map again.
 */
#include "ShellGuiTestBase.h"

#include "OstrinMain.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const QString kExamples = QStringLiteral(QUENBAR_EXAMPLES_DIR);

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Only the files directly inside from are copied, not subfolders, and QFile::copy leaves an
    // existing target untouched.
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

void standIn(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.close();
    // setPermissions replaces all permission bits, so the empty file becomes readable, writable
    // and executable by its owner alone.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TShellGuiTestBase::TShellGuiTestBase(const QString &programName, int hostTag, const QStringList &settings,
                                     const QStringList &args, bool withSettings)
    : TMainWindowTestBase(QStringLiteral("bin")), m_programName(programName), m_hostTag(hostTag), m_args(args)
{
    QDir().mkpath(jobsFolder());
    // The kind is chosen first because settingsPath reads its IniFileName.
    m_row = Ostrin::SelectApplicationKind(programPath(), hostTag);
    if (withSettings)
        TextFile::writeLines(settingsPath(), settings);
    // The example languages' definitions in every analyser folder a kind may look in.
    for (const QString &suffix : {QString(), QStringLiteral("ReDoc"), QStringLiteral("Audit"), QStringLiteral("Anal"),
                                  QStringLiteral("Inst"), QStringLiteral("Scan")}) {
        for (const QString &code : {QStringLiteral("COB85"), QStringLiteral("JAV1")}) {
            copyFolder(kExamples + QStringLiteral("/Tools/Maintain/Quenbar/") + code + QStringLiteral("ReDoc"),
                       programFolder() + QLatin1Char('/') + code + suffix);
            // For example, code JAV1 with suffix Audit copies the JAV1ReDoc definitions into
            // JAV1Audit and creates the empty program JAV1Audit/JAV1Audit. The empty suffix gives
            // JAV1/JAV1.
            standIn(programFolder() + QLatin1Char('/') + code + suffix + QLatin1Char('/') + code + suffix);
        }
        for (const QString &code : {QStringLiteral("REQ"), QStringLiteral("DEFI"), QStringLiteral("PLI")})
            standIn(programFolder() + QLatin1Char('/') + code + suffix + QLatin1Char('/') + code + suffix);
    }
    // The COBOL analyser the hosted kind's settings name (Procpgm=COBReDoc\COBReDoc).
    standIn(programFolder() + QStringLiteral("/COBReDoc/COBReDoc"));
    // Each test starts with empty per-user settings, and leaves none behind.
    const auto key = [](const QString &name) { return SettingsProgram() + u'/' + SettingsSection() + u'/' + name; };
    // key reads the program and section current at each call, so a value is stored as
    // program/section/name in m_userSettings.
    SetSettingsProcedures([this, key](const QString &name) { return m_userSettings.value(key(name)); },
                          [this, key](const QString &name, const QString &text) { m_userSettings[key(name)] = text; });
    openUserSettings(m_row.AppName, jobsFolder());
}

TShellGuiTestBase::~TShellGuiTestBase()
{
    if (m_window) {
        m_window->Job->SetBatchRunning(false);
        m_window->Job->SetModifiedDirectly(false);
        m_window->Job->SetHost(nullptr);
    }
    m_window.reset();
    SetSettingsProcedures({}, {});
}

QString TShellGuiTestBase::settingsPath() const
{
    // An empty IniFileName falls back to the program name plus .INI, so a program named Demo uses
    // Demo.INI.
    const QString name = m_row.IniFileName.isEmpty() ? m_programName + QStringLiteral(".INI") : m_row.IniFileName;
    return programFolder() + QLatin1Char('/') + name;
}

QStringList TShellGuiTestBase::exampleSettings(const QString &name)
{
    const QString file = name == QLatin1String("Mireth") ? kExamples + QStringLiteral("/Tools/Maintain/Mireth/Mireth.INI")
                                                        : kExamples + QStringLiteral("/Tools/Maintain/Quenbar/Quenbar_Mireth.INI");
    return TextFile::readLines(file);
}

bool TShellGuiTestBase::start(Ostrin::TShellHost *host, const std::function<void(TfrmOstrinMain *)> &beforeShow)
{
    return startWindow<TfrmOstrinMain>(
        m_window,
        [this, host] {
            // An empty argument list is replaced by one empty string, so the window always
            // receives at least one argument.
            return new TfrmOstrinMain(m_args.isEmpty() ? QStringList{QString()} : m_args, nullptr, programPath(),
                                      m_hostTag, host);
        },
        beforeShow);
}

bool TShellGuiTestBase::close()
{
    m_window->close();
    // The short wait lets the event loop handle the close before visibility is checked.
    QTest::qWait(10);
    return !m_window->isVisible();
}
