#pragma once
// A product settings file held in memory as Name=Value lines (comments,
// blank lines and order kept): where the file lives, loading and saving it
// with its "Date Written" stamp, lookups by name, and the optional DOSBox
// set-up that the run-control keys ask for. The shell's and the workbench's
// settings build on it and add the keys they read. Every message goes
// through the reporter; a window shows the text in its memo and hands edits
// back with setText or setLines.

#include <QString>
#include <QStringList>

#include <functional>

class QDateTime;
class IReporter;

// The names a settings file is found under, from a program's constant row.
struct TSettingsFileNames
{
    QString AppName;       // named when no file is found
    QString DevIniPath;    // below the program folder; wins when it exists
    QString IniFileName;   // below the program folder; empty: program base name + ".INI"
};

class TSettingsText
{
public:
    // reporter is not owned and must outlive this object; programPath is the
    // program file: its folder holds the settings file.
    TSettingsText(IReporter *reporter, const QString &programPath, const TSettingsFileNames &names);
    virtual ~TSettingsText();
    TSettingsText(const TSettingsText &) = delete;
    TSettingsText &operator=(const TSettingsText &) = delete;

    QString ProgramPath() const { return m_programPath; }
    QString ProgramFolder() const;

    // ---- Text ------------------------------------------------------------------
    const QStringList &Lines() const { return m_lines; }
    void setLines(const QStringList &lines) { m_lines = lines; }
    // The text as the memo shows it (lines joined by "\n") and back.
    QString Text() const;
    void setText(const QString &text);
    // First line of that name wins, case-insensitive; empty when none.
    QString ValueOf(const QString &name) const { return ValueIn(m_lines, name); }
    // Replaces the value of the first line of that name, or appends a line.
    void SetValue(const QString &name, const QString &value) { SetValueIn(m_lines, name, value); }
    // The items of a parenthesised list value.
    QStringList ListOf(const QString &name) const;
    static QString ValueIn(const QStringList &lines, const QString &name);
    static int IndexOfName(const QStringList &lines, const QString &name);
    static void SetValueIn(QStringList &lines, const QString &name, const QString &value);
    // The value of item name in a list of Name=Value items; empty when none.
    static QString ItemValue(const QStringList &items, const QString &name) { return ValueIn(items, name); }

    // ---- File ------------------------------------------------------------------
    // Cached after the first call: the development path when it exists, else
    // the normal one. Neither existing is the recorded error "No ini file is
    // available for " + AppName (EAbort); the normal path is cached all the same.
    QString LocateSettingsFile();
    QString SettingsFilePath() const { return m_settingsFilePath; }
    void setSettingsFilePath(const QString &path) { m_settingsFilePath = path; }
    // Program folder + DevIniPath exists; computed once.
    bool IsDevelopmentLayout() const;
    QString DevelopmentSettingsPath() const;
    // "Product ini file : " + path, the caption of the settings group.
    QString SettingsCaption() const;
    // On failure OnSettingsUnavailable runs, then the recorded error
    // "Cannot access product ini file - " + path ends the command.
    void LoadSettingsText();
    bool SettingsLoaded() const { return m_loaded; }
    // Stamps "Date Written" (a line inserted second when it has no value)
    // and writes the text; failure: "Cannot write to " + path in a message
    // box, ending the command.
    void SaveSettingsText();
    // The "Date Written" value for a moment: short date and long time.
    static QString DateWrittenText(const QDateTime &moment);

    // ---- DOSBox ----------------------------------------------------------------
    // Finds DOSBox (candidates, then "Runcontrol.DOSBoxLocation", then the
    // user) and writes its default configuration beside the settings file once.
    void LocateDosBox(bool use);
    bool DOSBoxActive() const { return m_dosBoxActive; }
    QString DOSBoxProgram() const { return m_dosBoxProgram; }
    QString DOSBoxConfigFile() const { return m_dosBoxConfigFile; }
    // Candidates in the order tried before "Runcontrol.DOSBoxLocation";
    // the standard places by default, tests replace it.
    std::function<QStringList()> FindDosBoxCandidates;
    static QStringList StandardDosBoxCandidates();
    static constexpr int DOSBoxConfigTimeoutMs = 30000;

    // ---- Run-control state read by ApplySettings ----------------------------------
    bool BlindRun() const { return m_blindRun; }
    bool CaptureLog() const { return m_captureLog; }
    bool DebugMode() const { return m_debugMode; }
    bool DeleteAfter() const { return m_deleteAfter; }
    bool DeleteAfterControl() const { return m_deleteAfterControl; }
    int BigDirectoryLimit() const { return m_bigDirectoryLimit; }
    int IOBuffSize() const { return m_ioBuffSize; }

    // ---- Hooks for the window ----------------------------------------------------
    // The settings cannot be used: the window disables its pages, empties its
    // menu and clears the job's modified state.
    std::function<void()> OnSettingsUnavailable;
    // The text was replaced from the file or rewritten (memo refresh).
    std::function<void()> OnTextChanged;
    // "View console log from the last run" is shown exactly when capture log is on.
    std::function<void(bool)> OnShowConsoleLog;

protected:
    IReporter *reporter() const { return m_reporter; }
    void textChanged();
    QString settingsFolder();
    // After every LocateDosBox, whatever it found.
    virtual void dosBoxLocated() {}
    // The two sizes read as "0" + text; 0 gives the default.
    void readSizes();

    QStringList m_lines;
    bool m_blindRun = false;
    bool m_captureLog = false;
    bool m_debugMode = false;
    bool m_deleteAfter = false;
    bool m_deleteAfterControl = false;
    int m_bigDirectoryLimit = 50;
    int m_ioBuffSize = 200000;

private:
    void storeDosBoxLocation(const QString &path);

    IReporter *m_reporter;
    QString m_programPath;
    TSettingsFileNames m_names;
    QString m_settingsFilePath;
    mutable int m_developmentLayout = -1;   // not yet determined
    bool m_loaded = false;

    bool m_dosBoxActive = false;
    QString m_dosBoxProgram;
    QString m_dosBoxConfigFile;
};
