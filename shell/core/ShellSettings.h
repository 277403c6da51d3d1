#pragma once
// The shell's product settings file without any widget: locating it, its
// Name=Value text (comments and order kept), the run-control and file-copy
// keys read from it, the limit defaults, which languages are installed and
// which one is active, and DOSBox. Every message and question goes through
// the reporter; the window shows the text in its memo, hands edits back with
// setText, tells the settings its language buttons and reads the outcome.

#include "SettingsText.h"
#include "ShellKinds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IReporter;

// A language button of the shell window, in the window's component order.
struct TLanguageButton
{
    QString Name;                 // e.g. "RadioButtonCob85": the settings line's name
    Ostrin::TLanguagePage Page = Ostrin::TLanguagePage::ProgrammingLanguages;
    bool Enabled = true;
};

// A language entry: display name, code, reserved, version count, versions.
struct TLanguageEntry
{
    QString DisplayName;
    QString Code;
    QString Reserved;
    int VersionCount = 0;
    QStringList Versions;

    // Settings comma text; EConvertError when the count is not a number.
    static TLanguageEntry Parse(const QString &value);
};

class TShellSettings : public TSettingsText
{
public:
    // reporter is not owned and must outlive this object; programPath is the
    // program file: its folder holds the settings file.
    TShellSettings(IReporter *reporter, const QString &programPath, const Ostrin::TAnalTypeConstants &row);

    const Ostrin::TAnalTypeConstants &Row() const { return m_row; }

    // ---- Applying ----------------------------------------------------------------
    // The window's language buttons, in component order; set before
    // ApplySettings with the language check. The settings keep their enabled state.
    void SetLanguageButtons(const QList<TLanguageButton> &buttons) { m_buttons = buttons; }
    const QList<TLanguageButton> &LanguageButtons() const { return m_buttons; }
    bool ButtonEnabled(const QString &name) const;
    void SetButtonEnabled(const QString &name, bool enabled);
    // The tool root (Part of the start); language folders are found below it.
    QString ToolRoot() const { return m_toolRoot; }
    void SetToolRoot(const QString &root) { m_toolRoot = root; }
    // The console relay program exists (console capture needs it).
    void SetConsoleRelayAvailable(bool available) { m_relayAvailable = available; }

    // Reads the run-control keys; with languageCheck also the limit
    // defaults, the installed languages and the active language. A value
    // that cannot be read raises EConvertError.
    void ApplySettings(bool languageCheck);

    // Kind 2 after the settings were applied: an enabled "XML" language
    // disables the three SQL languages, otherwise "XML" is disabled.
    // captionOf gives a button's caption by its name.
    void ExcludeXmlOrSql(const std::function<QString(const QString &button)> &captionOf);

    // ---- State read by ApplySettings -------------------------------------------
    bool CompressedTree() const { return m_compressedTree; }
    bool AutoExpand() const { return m_autoExpand; }
    bool SystemCaptureConsole() const { return m_captureConsole; }
    bool NameByDirectory() const { return m_nameByDirectory; }
    bool RenameAfter() const { return m_renameAfter; }
    // 0 icons, 1 list, 2 details, 3 thumbnails, 4 tiles.
    int FileViewStyle() const { return m_fileViewStyle; }
    // The lines between "LimitsDef" and "LimitsDef.End" (all selected).
    const QStringList &LimitDefaults() const { return m_limitDefaults; }
    // Codes of the installed languages, sorted, without duplicates.
    const QStringList &LanguageCodes() const { return m_languageCodes; }
    QString ActiveButton() const { return m_activeButton; }
    void SetActiveButton(const QString &name) { m_activeButton = name; }
    // The page a button lies on; false when the window has no such button.
    bool ButtonPage(const QString &name, Ostrin::TLanguagePage &page) const;

    // ---- Hooks for the window --------------------------------------------------------
    // Name-by-directory mode read: applied at once.
    std::function<void(bool)> OnNameByDirectory;

private:
    void readLimitDefaults();
    void checkLanguages();
    void chooseActiveLanguage();
    void repairFileViewStyle();
    int buttonIndex(const QString &name) const;

    Ostrin::TAnalTypeConstants m_row;
    QString m_toolRoot;
    bool m_relayAvailable = false;
    QList<TLanguageButton> m_buttons;

    bool m_compressedTree = false;
    bool m_autoExpand = false;
    bool m_captureConsole = false;
    bool m_nameByDirectory = false;
    bool m_renameAfter = true;
    int m_fileViewStyle = 1;
    QStringList m_limitDefaults;
    QStringList m_languageCodes;
    QString m_activeButton;
};
