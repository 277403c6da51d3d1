/*
 * Builds the workbench's settings object on top of the generic settings text. The constructor
 * picks the row constants from the program's base name. ApplySettings reads the run-control keys,
 * feeds the console-log callback and the WSDL generator's service address, and can offer to
 * rewrite the file. Locating DOSBox keeps a hosted shell's settings file in step.
 * DetermineToolRoot or setToolRoot must run before ConverterDefault and OpenCommand, since both
 * prepend m_toolRoot, which is otherwise empty. RegisterJobFileType hands OpenCommand's text to
 * the desktop registration.
 */
#include "WorkbenchSettings.h"

#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "TextFile.h"
#include "WsdlGenerator.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kUseDosBox = QStringLiteral("Runcontrol.UseDOSBox");
const QString kShellSettingsName = QStringLiteral("Quenbar_Mireth.INI");

// Calls TextToBool without the false default that several other keys pass.
bool readFlag(const QString &value) { return TextToBool(value); }

} // namespace

// ---- Command line -------------------------------------------------------------

TWorkbenchCommandLine TWorkbenchCommandLine::parse(const QStringList &args)
{
    TWorkbenchCommandLine c;
    // HasRoot tells a missing switch from one given with an empty value; ToolRootFor also checks
    // isEmpty, so it treats both as absent.
    c.HasRoot = CommandLineValue(args, QStringLiteral("-Root:-R"), c.Root);
    c.HasProj = CommandLineValue(args, QStringLiteral("-Proj:P"), c.Proj);
    c.ShowAdvanced = CommandLineSwitch(args, QStringLiteral("-ShowAdvanced:-ShA"));
    c.Register = CommandLineSwitch(args, QStringLiteral("-Register:-Shell"));
    c.HasAutoRun = CommandLineValue(args, QStringLiteral("-AutoRun:-ar"), c.AutoRun);
    return c;
}

// ---- Construction ------------------------------------------------------------------

TWorkbenchSettings::TWorkbenchSettings(IReporter *reporter, const QString &programPath)
    : TWorkbenchSettings(reporter, programPath, TakeOverRow(QFileInfo(programPath).completeBaseName()))
{
}

TWorkbenchSettings::TWorkbenchSettings(IReporter *reporter, const QString &programPath, const TAnalTypeConstants &row)
    : TSettingsText(reporter, programPath, {row.AppName, row.DevIniPath, row.IniFileName}), m_row(row)
{
}

// ---- Applying -------------------------------------------------------------------

void TWorkbenchSettings::ApplySettings(bool ask)
{
    // Validated only: the workbench itself has no tree viewers.
    readFlag(ValueOf(QStringLiteral("SpecViewer.CompressedTree")));
    readFlag(ValueOf(QStringLiteral("Viewer.AutoExpand")));
    // Must come before the blind-run and capture-log lines, because both test DOSBoxActive(),
    // which this call settles.
    LocateDosBox(TextToBool(ValueOf(kUseDosBox), false));
    // Both are read (and so validated) even while DOSBox runs the converters.
    m_blindRun = TextToBool(ValueOf(QStringLiteral("Runcontrol.Blindrun")), false) && !DOSBoxActive();
    // An active DOSBox forces this off: CaptureLog=Y with DOSBox active gives false, and
    // OnShowConsoleLog is then told false.
    m_captureLog = TextToBool(ValueOf(QStringLiteral("Runcontrol.CaptureLog")), false) && !DOSBoxActive();
    m_debugMode = readFlag(ValueOf(QStringLiteral("Runcontrol.DebugMode")));
    // The callback is optional and is called only after m_captureLog has its final value.
    if (OnShowConsoleLog)
        OnShowConsoleLog(m_captureLog);
    m_deleteAfter = readFlag(ValueOf(QStringLiteral("Runcontrol.DeleteAfter")));
    m_deleteAfterControl = TextToBool(ValueOf(QStringLiteral("Runcontrol.SystemDeleteAfterControl")), false);
    readSizes();
    // The generators run from the window, the job and the command line alike.
    WsdlGenerator::SetServiceAddress(ValueOf(QStringLiteral("Generate.ServiceAddress")));

    // Runs only when asked and the reporter's severity is at least 1. Message boxes are switched
    // on before the question, and nothing shown here switches them off again.
    if (ask && reporter()->Severity() >= 1) {
        reporter()->setUseMessageBox(true);
        if (reporter()->AskAfterErrors(QStringLiteral("Errors occured durig installation, rewrite ini file?")) == mbYes)
            SaveSettingsText();
    }
}

// ---- DOSBox ----------------------------------------------------------------------

void TWorkbenchSettings::dosBoxLocated()
{
    const QString path = settingsFolder() + QLatin1Char('/') + kShellSettingsName;
    if (!QFileInfo(path).isFile())
        return;   // no hosted shell settings: nothing to keep in step
    QStringList lines = TextFile::readLines(path);
    const QString flag = BoolToYN(DOSBoxActive());
    // The file is rewritten only when the stored flag differs, so a file already in step stays
    // untouched.
    if (ValueIn(lines, kUseDosBox) == flag)
        return;
    SetValueIn(lines, kUseDosBox, flag);
    TextFile::writeLines(path, lines);
}

// ---- Tool root, converters, captions ---------------------------------------------

QString TWorkbenchSettings::ToolRootFor(const TAnalTypeConstants &row, const QString &programFolder, bool hasRoot,
                                        const QString &root)
{
    // A root given as "-Root" with an empty value falls back to programFolder, just like a missing
    // switch.
    return ToolRootOf(hasRoot && !root.isEmpty() ? root : programFolder, row.ToolsFolder, row.InstallSubPath);
}

void TWorkbenchSettings::DetermineToolRoot(const TWorkbenchCommandLine &commandLine)
{
    // Only a row whose KindNumber is 0 sets the root here; any other row keeps m_toolRoot as it
    // was.
    if (m_row.KindNumber != 0)
        return;
    m_toolRoot = ToolRootFor(m_row, ProgramFolder(), commandLine.HasRoot, commandLine.Root);
}

QString TWorkbenchSettings::ConverterDefault(const QString &key) const
{
    const QString value = FromStoredPath(ValueOf(key));
    // With tool root "/opt/tools", the value "bin/conv" gives "/opt/tools/bin/conv", while
    // "/usr/bin/conv" is returned unchanged.
    if (QDir::isAbsolutePath(value))
        return value;
    return m_toolRoot + QLatin1Char('/') + value;
}

QString TWorkbenchSettings::CaptionItem() const
{
    // QStringList::value returns an empty string past the end, so a missing key or a missing item
    // gives an empty result.
    return SplitCommaText(ValueOf(QStringLiteral("BussinesLogicGeneration")), TCommaBlanks::Trim).value(0);
}

QString TWorkbenchSettings::LanguageCode() const
{
    return SplitCommaText(ValueOf(QStringLiteral("BussinesLogicGeneration")), TCommaBlanks::Trim).value(1);
}

QString TWorkbenchSettings::SourceFileFilter() const
{
    const QString code = LanguageCode();
    // An empty language code gives an empty filter without looking up any ".Filters" key.
    return code.isEmpty() ? QString() : ValueOf(code + QStringLiteral(".Filters"));
}

// ---- Job file type ----------------------------------------------------------------

QString TWorkbenchSettings::OpenCommand(bool advanced) const
{
    // The "%1" after -proj stays literal in the returned text. Passing true only adds " -sha"
    // after the quoted program path.
    return QLatin1Char('"') + ProgramPath() + QLatin1Char('"') + (advanced ? QStringLiteral(" -sha") : QString())
           + QStringLiteral(" -root \"") + m_toolRoot + QStringLiteral("\" -proj \"%1\"");
}

bool TWorkbenchSettings::RegisterJobFileType()
{
    // Each call's result is combined with "&& ok" after the call, so every step still runs after a
    // failure, and any failure makes the result false.
    bool ok = RegisterFileExtension(m_row.JobExtension, m_row.JobHeader);
    ok = RegisterFileTypeIcon(m_row.JobHeader, QStringLiteral("quenbar")) && ok;
    ok = RegisterFileTypeVerb(m_row.JobHeader, QStringLiteral("OpenAdvanced"),
                              QStringLiteral("Start job with advanced options enabled"), OpenCommand(true))
         && ok;
    // Registered last, so it becomes the default command.
    ok = RegisterFileTypeVerb(m_row.JobHeader, QStringLiteral("Open"), QStringLiteral("Start job"), OpenCommand(false))
         && ok;
    return ok;
}
