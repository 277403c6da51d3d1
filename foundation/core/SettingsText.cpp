/*
 * Holds a product settings file as lines in m_lines, reads and writes it at a path found once by
 * LocateSettingsFile and cached in m_settingsFilePath, and hands every lookup to the shared
 * Name=Value routines. LoadSettingsText and SaveSettingsText both call textChanged, so the
 * window's memo follows each replacement, and both report failures through the reporter, which
 * ends the command. LocateDosBox passes the search to the shared LocateDosBox with a callback that
 * writes a location the user picked into the text, saves it and reloads it; dosBoxLocated then
 * lets a subclass react to whatever was found.
 */
#include "SettingsText.h"

#include "Errors.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Run-control keys read and written in the settings text; kDosBoxConfigName is the file name
// DOSBox writes its configuration under, beside the settings file.
const QString kUseDosBox = QStringLiteral("Runcontrol.UseDOSBox");
const QString kDosBoxLocation = QStringLiteral("Runcontrol.DOSBoxLocation");
const QString kDateWritten = QStringLiteral("Date Written");
const QString kDosBoxConfigName = QStringLiteral("DOSBox.config");

// cleanPath removes "." and ".." parts and doubled separators, so the cached settings path has a
// single spelling.
QString fullPath(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

} // namespace

// programPath is made absolute once, so ProgramFolder stays the same if the working directory
// changes later.
TSettingsText::TSettingsText(IReporter *reporter, const QString &programPath, const TSettingsFileNames &names)
    : m_reporter(reporter), m_programPath(QFileInfo(programPath).absoluteFilePath()), m_names(names)
{
    Q_ASSERT(m_reporter);
}

TSettingsText::~TSettingsText() = default;

QString TSettingsText::ProgramFolder() const { return QFileInfo(m_programPath).absolutePath(); }

// ---- Text ---------------------------------------------------------------------------

QString TSettingsText::Text() const { return m_lines.join(QLatin1Char('\n')); }

void TSettingsText::setText(const QString &text) { m_lines = TextFile::splitLines(text); }

QStringList TSettingsText::ListOf(const QString &name) const { return ParenthesisedItems(ValueOf(name)); }

QString TSettingsText::ValueIn(const QStringList &lines, const QString &name) { return ValueOfNameIn(lines, name); }

int TSettingsText::IndexOfName(const QStringList &lines, const QString &name) { return IndexOfNameIn(lines, name); }

void TSettingsText::SetValueIn(QStringList &lines, const QString &name, const QString &value)
{
    SetValueOfNameIn(lines, name, value);
}

void TSettingsText::textChanged()
{
    if (OnTextChanged)
        OnTextChanged();
}

// ---- File ---------------------------------------------------------------------------

QString TSettingsText::DevelopmentSettingsPath() const
{
    if (m_names.DevIniPath.isEmpty())
        return QString();
    // DevIniPath may hold environment references and backslashes; both are resolved before it is
    // joined below the program folder.
    return fullPath(ProgramFolder() + QLatin1Char('/') + FromStoredPath(ExpandEnvironment(m_names.DevIniPath)));
}

bool TSettingsText::IsDevelopmentLayout() const
{
    // m_developmentLayout is -1 until the first call; being mutable, it is filled once by this
    // const method, so a development file created later is not noticed.
    if (m_developmentLayout < 0) {
        const QString dev = DevelopmentSettingsPath();
        m_developmentLayout = !dev.isEmpty() && QFileInfo(dev).isFile() ? 1 : 0;
    }
    return m_developmentLayout == 1;
}

QString TSettingsText::LocateSettingsFile()
{
    // The path is fixed by the first call or by setSettingsFilePath; later calls do not look at
    // the disk again.
    if (!m_settingsFilePath.isEmpty())
        return m_settingsFilePath;
    // For example, a program file Shell.exe with no IniFileName gives Shell.INI, because
    // completeBaseName keeps everything before the last dot.
    if (m_names.IniFileName.isEmpty())
        m_names.IniFileName = QFileInfo(m_programPath).completeBaseName() + QStringLiteral(".INI");
    if (IsDevelopmentLayout()) {
        m_settingsFilePath = DevelopmentSettingsPath();
        return m_settingsFilePath;
    }
    // The normal path is cached even when no file is there, so SettingsCaption and the load error
    // can still name it.
    m_settingsFilePath =
        fullPath(ProgramFolder() + QLatin1Char('/') + FromStoredPath(ExpandEnvironment(m_names.IniFileName)));
    if (!QFileInfo(m_settingsFilePath).isFile())
        // Recorded, so a failed start still lists it with what follows.
        m_reporter->AddError(QStringLiteral("No ini file is available for ") + m_names.AppName, false);
    return m_settingsFilePath;
}

QString TSettingsText::SettingsCaption() const { return QStringLiteral("Product ini file : ") + m_settingsFilePath; }

void TSettingsText::LoadSettingsText()
{
    bool failed = false;
    try {
        // Both the recorded missing-file abort and any read error are caught here, so the hooks
        // below run before the command ends; on failure m_lines keeps its previous lines, because
        // the assignment never happens.
        m_lines = TextFile::readLines(LocateSettingsFile());
    } catch (const EAbort &) {
        failed = true;
    } catch (const EQuenbarError &) {
        failed = true;
    }
    m_loaded = !failed;
    textChanged();
    if (failed) {
        if (OnSettingsUnavailable)
            OnSettingsUnavailable();
        // AddErrorAndAbort does not return, so nothing after a failed load runs in this command.
        m_reporter->AddErrorAndAbort(QStringLiteral("Cannot access product ini file - ") + m_settingsFilePath);
    }
}

QString TSettingsText::DateWrittenText(const QDateTime &moment) { return ::DateWrittenText(moment); }

void TSettingsText::SaveSettingsText()
{
    // An empty value covers both a missing line and a "Date Written=" line that has no value.
    if (ValueOf(kDateWritten).isEmpty()) {
        // An empty stamp line standing first would hide the new one.
        const int old = IndexOfNameIn(m_lines, kDateWritten);
        if (old >= 0)
            m_lines.removeAt(old);
        // qMin puts the new line at index 0 in an empty text and at index 1 otherwise; the
        // placeholder "0" is replaced by the real stamp in the next step.
        m_lines.insert(qMin<qsizetype>(1, m_lines.size()), kDateWritten + QStringLiteral("=0"));
    }
    SetValue(kDateWritten, DateWrittenText(QDateTime::currentDateTime()));
    textChanged();
    QString path;
    bool failed = false;
    try {
        // Only EFileError is caught, so an abort raised while locating the file passes straight on
        // to the caller.
        path = LocateSettingsFile();
        TextFile::writeLines(path, m_lines);
    } catch (const EFileError &) {
        failed = true;
    }
    if (failed) {
        // This is switched on before the error, so this failure and every later warning and error
        // also appear as a message of their own; ShowError with carryOn false ends the command.
        m_reporter->setUseMessageBox(true);
        m_reporter->ShowError(QStringLiteral("Cannot write to ") + path, false);
    }
}

void TSettingsText::readSizes()
{
    // ZeroPrefixedInt throws EConvertError for text that is not a number; for example "120" is
    // read as "0120", which is 120.
    const int limit = ZeroPrefixedInt(ValueOf(QStringLiteral("Runcontrol.SystemBigDirectoryLimit")));
    m_bigDirectoryLimit = limit == 0 ? 50 : limit;
    const int buffer = ZeroPrefixedInt(ValueOf(QStringLiteral("FileCopy.SystemIOBuffSize")));
    m_ioBuffSize = buffer == 0 ? 200000 : buffer;
}

// ---- DOSBox -------------------------------------------------------------------------

QStringList TSettingsText::StandardDosBoxCandidates()
{
    // An unset variable stays in the text and names no file.
    const QStringList candidates{ExpandEnvironment(QStringLiteral("%ProgramFiles%\\DOSBox-0.74\\DOSBox.exe")),
                                 ExpandEnvironment(QStringLiteral("%ProgramFiles(x86)%\\DOSBox-0.74\\DOSBox.exe"))};
    // The Windows install places come first, then the platform's own places; LocateDosBox takes
    // the first of them that exists.
    return candidates + DefaultDosBoxCandidates();
}

// Locating the settings file may record the missing-file error; either way the folder is that of
// the cached path.
QString TSettingsText::settingsFolder() { return QFileInfo(LocateSettingsFile()).absolutePath(); }

void TSettingsText::LocateDosBox(bool use)
{
    // Switching off forgets the program and configuration found, so a later LocateDosBox(true)
    // searches again.
    if (!use) {
        m_dosBoxActive = false;
        m_dosBoxProgram.clear();
        m_dosBoxConfigFile.clear();
    } else if (!m_dosBoxActive) {
        // An already active DOSBox is not searched again; only dosBoxLocated runs.
        // FindDosBoxCandidates, when set, replaces the standard list, and the callback stores a
        // location the user picked.
        const TDosBoxLocation found = ::LocateDosBox(
            FindDosBoxCandidates ? FindDosBoxCandidates() : StandardDosBoxCandidates(), ValueOf(kDosBoxLocation),
            settingsFolder(), kDosBoxConfigName, DOSBoxConfigTimeoutMs, m_reporter,
            [this](const QString &program) { storeDosBoxLocation(program); });
        m_dosBoxActive = found.active;
        m_dosBoxProgram = found.program;
        m_dosBoxConfigFile = found.configFile;
    }
    dosBoxLocated();
}

void TSettingsText::storeDosBoxLocation(const QString &path)
{
    // The location line goes right after the use line, then the text is saved with a new stamp and
    // reloaded, so m_lines matches the file; a failed reload ends the command.
    SetLocationLine(m_lines, kDosBoxLocation, kUseDosBox, path);
    SaveSettingsText();
    LoadSettingsText();
}
