/*
 * Reads the shell's ini text through TSettingsText, opened with the selected kind row's name, dev
 * ini path and ini file name. It turns the keys into run-control flags, a file view style and
 * language button state. ApplySettings is the entry point: it reads the flags and repairs a bad
 * view style key. With languageCheck it also validates each language button against the tool root,
 * marks missing products in the text and picks an active button on the kind's page. Problems go to
 * the reporter, and after any error the user may choose to rewrite the ini file.
 */
#include "ShellSettings.h"

#include "Errors.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "StreamToIniCore.h"
#include "TextFile.h"

#include <QFileInfo>

namespace {

const QString kUseDosBox = QStringLiteral("Runcontrol.UseDOSBox");
const QString kActiveRadioButton = QStringLiteral("ActiveRadioButton");
const QString kIOBuffSize = QStringLiteral("FileCopy.SystemIOBuffSize");
const QString kFileViewStyle = QStringLiteral("FileCopy.SystemFileViewStyle");
const QString kNotInstalled = QStringLiteral("Not installed ");

// Reads an ini value as a flag, false unless told otherwise.
bool flag(const QString &value, bool defaultFlag = false) { return TextToBool(value, defaultFlag); }

// The language's name as messages give it: the button name after "RadioButton".
QString languageName(const QString &buttonName)
{
    // Example: "RadioButtonCob85" gives "Cob85"; 11 is the length of "RadioButton". The match
    // ignores case, any text before it is dropped, and a name without it is returned whole.
    const qsizetype p = buttonName.indexOf(QLatin1String("RadioButton"), 0, Qt::CaseInsensitive);
    return p < 0 ? buttonName : buttonName.mid(p + 11);
}

} // namespace

// An entry is "display, code, reserved, count, versions...". A missing reserved item falls back to
// the code. Versions is capped by the items present, so "X, K, R, 3, a, b" gives VersionCount 3
// but only the versions a and b.
TLanguageEntry TLanguageEntry::Parse(const QString &value)
{
    const QStringList items = SplitCommaText(value, TCommaBlanks::Trim);
    TLanguageEntry e;
    e.DisplayName = items.value(0);
    e.Code = items.value(1);
    e.Reserved = items.size() > 2 ? items[2] : e.Code;
    e.VersionCount = items.size() > 3 ? StreamToIniFormat::TextToInt(items[3]) : 0;
    for (int i = 0; i < e.VersionCount && 4 + i < items.size(); ++i)
        e.Versions << items[4 + i];
    return e;
}

TShellSettings::TShellSettings(IReporter *reporter, const QString &programPath, const Ostrin::TAnalTypeConstants &row)
    : TSettingsText(reporter, programPath, {row.AppName, row.DevIniPath, row.IniFileName}), m_row(row)
{
}

// ---- Buttons ------------------------------------------------------------------------------

int TShellSettings::buttonIndex(const QString &name) const
{
    // Linear search by SameText. ButtonEnabled gives false for an unknown name, SetButtonEnabled
    // ignores it, and ButtonPage leaves page untouched and returns false.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (SameText(m_buttons[i].Name, name))
            return i;
    return -1;
}

bool TShellSettings::ButtonEnabled(const QString &name) const
{
    const int i = buttonIndex(name);
    return i >= 0 && m_buttons[i].Enabled;
}

void TShellSettings::SetButtonEnabled(const QString &name, bool enabled)
{
    const int i = buttonIndex(name);
    if (i >= 0)
        m_buttons[i].Enabled = enabled;
}

bool TShellSettings::ButtonPage(const QString &name, Ostrin::TLanguagePage &page) const
{
    const int i = buttonIndex(name);
    if (i < 0)
        return false;
    page = m_buttons[i].Page;
    return true;
}

// ---- Applying -----------------------------------------------------------------------------

void TShellSettings::ApplySettings(bool languageCheck)
{
    m_compressedTree = flag(ValueOf(QStringLiteral("SpecViewer.CompressedTree")));
    m_autoExpand = flag(ValueOf(QStringLiteral("Viewer.AutoExpand")));
    // DOSBox is located first because the three run flags below are forced off while it is active.
    // Console capture also needs m_relayAvailable.
    LocateDosBox(flag(ValueOf(kUseDosBox)));

    m_blindRun = !DOSBoxActive() && flag(ValueOf(QStringLiteral("Runcontrol.Blindrun")));
    m_captureLog = !DOSBoxActive() && flag(ValueOf(QStringLiteral("Runcontrol.CaptureLog")));
    m_captureConsole =
        m_relayAvailable && !DOSBoxActive() && flag(ValueOf(QStringLiteral("Runcontrol.SystemCaptureConsole")));
    m_debugMode = flag(ValueOf(QStringLiteral("Runcontrol.DebugMode")));
    m_nameByDirectory = flag(ValueOf(QStringLiteral("Runcontrol.NameByDirectory")));
    // Callbacks are told the new values only when they are set.
    if (OnNameByDirectory)
        OnNameByDirectory(m_nameByDirectory);
    if (OnShowConsoleLog)
        OnShowConsoleLog(m_captureLog);

    m_deleteAfter = flag(ValueOf(QStringLiteral("Runcontrol.DeleteAfter")));
    m_deleteAfterControl = flag(ValueOf(QStringLiteral("Runcontrol.SystemDeleteAfterControl")));
    m_renameAfter = flag(ValueOf(QStringLiteral("Runcontrol.RenameAfter")), true);
    // Sizes are read before the view style, whose repair writes m_ioBuffSize back into the text.
    readSizes();

    int style = 0;
    if (TryTextToInt(ValueOf(kFileViewStyle), style)) {
        // Out of the five styles: details.
        m_fileViewStyle = style < 0 || style > 4 ? 2 : style;
    } else {
        // A missing or unreadable key gives the list style and rewrites the text. A readable value
        // such as 7 or -1 is only mapped in memory.
        m_fileViewStyle = 1;
        repairFileViewStyle();
    }

    // Without the language check, limit defaults, language codes and the active button keep their
    // earlier values.
    if (!languageCheck)
        return;
    readLimitDefaults();
    checkLanguages();
    chooseActiveLanguage();
    // Only when the reporter's severity is at least 1 is the user asked, and only a Yes saves the
    // text.
    if (reporter()->Severity() >= 1
        && reporter()->AskAfterErrors(QStringLiteral("Errors occured durig installation, rewrite ini file?")) == mbYes)
        SaveSettingsText();
}

void TShellSettings::repairFileViewStyle()
{
    // Lines of the key that could not be read would hide the repaired one.
    for (int i = int(m_lines.size()) - 1; i >= 0; --i)
        if (m_lines[i].contains(QLatin1Char('=')) && SameText(ListName(m_lines[i]), kFileViewStyle))
            m_lines.removeAt(i);
    // With no buffer size line, an empty line is appended and named below. Otherwise that line
    // keeps its own name spelling. The comment line and the style key then follow it directly, and
    // the text is saved and reloaded.
    int at = IndexOfNameIn(m_lines, kIOBuffSize);
    if (at < 0) {
        m_lines.append(QString());
        at = int(m_lines.size()) - 1;
    }
    m_lines[at] = (m_lines[at].isEmpty() ? kIOBuffSize : ListName(m_lines[at])) + QLatin1Char('=')
                  + QString::number(m_ioBuffSize);
    m_lines.insert(at + 1, QStringLiteral(
                               ";TFileViewStyle = (fvsIcons - 0, fvsList - 1, fvsDetails - 2, fvsThumbnails - 3, "
                               "fvsTiles - 4)"));
    m_lines.insert(at + 2, kFileViewStyle + QStringLiteral("=1"));
    SaveSettingsText();
    LoadSettingsText();
}

void TShellSettings::readLimitDefaults()
{
    m_limitDefaults.clear();
    const int begin = IndexOfNameIn(m_lines, QStringLiteral("LimitsDef"));
    const int end = IndexOfNameIn(m_lines, QStringLiteral("LimitsDef.End"));
    if (end < 0 || end <= begin)
        return;
    for (int i = begin + 1; i < end; ++i)
        m_limitDefaults << m_lines[i];
}

void TShellSettings::checkLanguages()
{
    m_languageCodes.clear();
    // An empty entry disables the button silently. Otherwise the product folder must exist: with
    // no Procpgm extra it is tool root/code + suffix, for example "/t" + "/" + "CB" + "Audit"
    // gives "/t/CBAudit". A missing folder disables the button, reports an error and prefixes its
    // ini line, which changes that line's name.
    for (TLanguageButton &button : m_buttons) {
        const QString entry = ValueOf(button.Name);
        button.Enabled = !entry.isEmpty();
        if (!button.Enabled)
            continue;
        // Only the code matters here; the rest of the entry is checked when the language is chosen.
        const QString code = SplitCommaText(entry, TCommaBlanks::Trim).value(1);
        const QString procpgm = ItemValue(ListOf(code + QStringLiteral(".Extras")), QStringLiteral("Procpgm"));
        const QString folder =
            procpgm.isEmpty()
                ? m_toolRoot + QLatin1Char('/') + code + m_row.ProgramSuffix
                : QFileInfo(StoredPathBelow(m_toolRoot, procpgm)).path(); // an absolute program as written, like its picker
        if (!QFileInfo(folder).isDir()) {
            button.Enabled = false;
            reporter()->AddError(QStringLiteral("Directory ") + folder + QStringLiteral(" doesn't exist, ")
                                     + QStringLiteral("Product reference ") + entry
                                     + QStringLiteral(" removed from ini file"),
                                 true);
        }
        if (button.Enabled) {
            if (!m_languageCodes.contains(code, Qt::CaseInsensitive))
                m_languageCodes << code;
        } else {
            const int line = IndexOfNameIn(m_lines, button.Name);
            m_lines[line] = kNotInstalled + m_lines[line];
        }
    }
    // Codes are kept once each, compared without case, and sorted with CompareText before the text
    // is marked changed.
    std::sort(m_languageCodes.begin(), m_languageCodes.end(),
              [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    textChanged();
}

void TShellSettings::chooseActiveLanguage()
{
    const Ostrin::TLanguagePage kindPage = Ostrin::KindPresentation(m_row.KindNumber).Page;
    // A usable button is known, lies on this kind's page and has a non-empty ini entry.
    const auto usable = [&](const QString &name) {
        Ostrin::TLanguagePage page;
        return ButtonPage(name, page) && page == kindPage && !ValueOf(name).isEmpty();
    };
    // The current active button is kept while it is still enabled. Otherwise the stored one is
    // adopted, using the button's own spelling, without saving. Failing that, the first usable
    // button in list order is stored and saved, and the user is told.
    if (m_activeButton.isEmpty() || !ButtonEnabled(m_activeButton)) {
        const QString stored = ValueOf(kActiveRadioButton);
        if (usable(stored)) {
            m_activeButton = m_buttons[buttonIndex(stored)].Name;
        } else {
            m_activeButton.clear();
            reporter()->AddError(
                QStringLiteral("Installation problem - required components missing for : ") + languageName(stored),
                true);
            for (const TLanguageButton &button : m_buttons)
                if (usable(button.Name)) {
                    m_activeButton = button.Name;
                    SetValue(kActiveRadioButton, button.Name);
                    SaveSettingsText();
                    reporter()->setUseMessageBox(true);
                    reporter()->ShowError(QStringLiteral("Default product changed to: ") + languageName(button.Name),
                                          false);
                    return;
                }
        }
    }
    // Reached when neither the stored button nor any other was usable.
    if (m_activeButton.isEmpty()) {
        if (OnSettingsUnavailable)
            OnSettingsUnavailable();
        reporter()->setUseMessageBox(true);
        reporter()->ShowError(
            QStringLiteral("Installation error , no product is available - probably misplaced TOOL library"), false);
    }
}

void TShellSettings::ExcludeXmlOrSql(const std::function<QString(const QString &button)> &captionOf)
{
    // Only kind 2 filters these languages. If any enabled button is captioned "XML", the three SQL
    // buttons are disabled; otherwise every XML button is. Captions must match exactly.
    if (m_row.KindNumber != 2 || !captionOf)
        return;
    static const QStringList sql{QStringLiteral("SQL - DB2"), QStringLiteral("SQL - Oracle"), QStringLiteral("SQL - MS")};
    bool xml = false;
    for (const TLanguageButton &b : m_buttons)
        xml = xml || (b.Enabled && captionOf(b.Name) == QLatin1String("XML"));
    for (TLanguageButton &b : m_buttons) {
        const QString caption = captionOf(b.Name);
        if (xml ? sql.contains(caption) : caption == QLatin1String("XML"))
            b.Enabled = false;
    }
}
