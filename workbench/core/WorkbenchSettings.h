#pragma once
// The workbench's start-up settings without any widget: where the settings
// file lives, its Name=Value text, the run-control keys read from it, the
// optional DOSBox set-up for converter runs, the tool root, the converter
// defaults and the registration of the job file type. Every message goes
// through the reporter (the window's status bar); the window shows the text in its memo and
// hands edited text back with setLines.

#include "SettingsText.h"
#include "WorkbenchRow.h"

#include <QString>
#include <QStringList>

class IReporter;

// The switches the program reads at start.
struct TWorkbenchCommandLine
{
    bool HasRoot = false;
    QString Root;          // "-Root:-R"
    bool HasProj = false;
    QString Proj;          // "-Proj:P"
    bool ShowAdvanced = false;   // "-ShowAdvanced:-ShA"
    bool Register = false;       // "-Register:-Shell"
    bool HasAutoRun = false;
    QString AutoRun;       // "-AutoRun:-ar", read by the hosted shell

    // Arguments without the program name.
    static TWorkbenchCommandLine parse(const QStringList &args);
};

class TWorkbenchSettings : public TSettingsText
{
public:
    // reporter is not owned and must outlive this object; programPath is the
    // program file (its folder holds the settings file, its base name decides
    // whether the workbench row is taken over).
    TWorkbenchSettings(IReporter *reporter, const QString &programPath);

    const TAnalTypeConstants &Row() const { return m_row; }

    // Reads the run-control keys in their fixed order. A boolean or integer
    // that cannot be read raises EConvertError. With ask set and a warning or
    // error on the bar, offers to rewrite the settings file.
    void ApplySettings(bool ask);

    // ---- Tool root, converters, captions -----------------------------------
    QString ToolRoot() const { return m_toolRoot; }
    void setToolRoot(const QString &root) { m_toolRoot = root; }
    // The "-Root" folder when given, else the program folder; a folder named
    // like the row's tools folder that holds the install subfolder gives way
    // to that subfolder.
    void DetermineToolRoot(const TWorkbenchCommandLine &commandLine);
    static QString ToolRootFor(const TAnalTypeConstants &row, const QString &programFolder, bool hasRoot,
                               const QString &root);
    // Default program of a converter field: the key's value when it is an
    // absolute path, otherwise ToolRoot + "/" + the value.
    QString ConverterDefault(const QString &key) const;
    // Items 0 and 1 of "BussinesLogicGeneration" (comma text, TCommaBlanks::Trim).
    QString CaptionItem() const;
    QString LanguageCode() const;
    // The filter key's ".Filters" value: the source file dialog filter.
    QString SourceFileFilter() const;

    // Registers the job extension, its icon and the "OpenAdvanced" and "Open"
    // commands; false when the desktop refused (never raises).
    bool RegisterJobFileType();
    QString OpenCommand(bool advanced) const;

private:
    TWorkbenchSettings(IReporter *reporter, const QString &programPath, const TAnalTypeConstants &row);
    // Keeps the hosted shell's "Runcontrol.UseDOSBox" in step with the outcome.
    void dosBoxLocated() override;

    TAnalTypeConstants m_row;
    QString m_toolRoot;
};
