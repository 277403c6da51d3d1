#pragma once
// What every main window of the program shares: the status bar and the main
// page control, the names page split into two panels, the settings group of
// the technical page, the internal viewer's tab that shows only while it has
// pages, the start in two halves (built at creation, started once the event
// loop shows the window) with its fatal end, and the window's place kept in
// the per-user settings.

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QAction;
class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class TMyStatusBar;
class TSettingsText;

class TMainWindowBase : public QMainWindow
{
    Q_OBJECT
public:
    // Components (object names as job files store them).
    TMyStatusBar *MyStB = nullptr;
    QTabWidget *PageControlMain = nullptr;
    QWidget *TabSheetNames = nullptr;
    QSplitter *SplitterMain = nullptr;
    QWidget *PanelBozomek = nullptr;     // left half of the names page
    QWidget *PanelLibraries = nullptr;   // right half
    QGroupBox *GroupBoxNames = nullptr;
    QWidget *TabSheetTech = nullptr;
    QGroupBox *GroupBoxSettings = nullptr;
    QPlainTextEdit *MemoToolNameDefault = nullptr;
    QPushButton *ButtonApplyINI = nullptr;
    QPushButton *ButtonWriteINIFile = nullptr;
    QWidget *TabSheetViewer = nullptr;

    // True after a fatal start: the program ends with a failure status.
    bool fatalStart() const { return m_fatalStart; }

signals:
    void startFinished();
    // The start failed; the window has closed.
    void fatalStartReported();

protected:
    // args: the command line after the program name, the program's own when
    // empty; programPath: the program file, the running one when empty.
    TMainWindowBase(const QStringList &args, QWidget *parent, const QString &programPath);

    // ---- Building ----------------------------------------------------------------
    // The status bar and the main page control.
    void buildMainFrame();
    QWidget *addMainPage(const char *name, const QString &caption);
    // "Names and datasets": the splitter with its two panels and the names group.
    struct TNamesPage
    {
        QVBoxLayout *left;
        QGridLayout *names;
        QVBoxLayout *right;
    };
    TNamesPage buildNamesPage();
    // The settings group at the foot of the technical page's layout.
    void buildSettingsGroup(QBoxLayout *tech);
    // "Internal viewer" with its page control; the tab stays hidden until
    // showViewerPage.
    QTabWidget *buildViewerPage(const char *pageControlName);
    // The viewer's tab shown and current, or hidden with the names page current.
    void showViewerPage(bool shown);
    void setPageVisible(QWidget *page, bool visible);

    // ---- Settings text -------------------------------------------------------------
    // The memo shows the text, the group names the file.
    void showSettingsText(const TSettingsText &settings);
    // The settings reach the window: unusable settings disable the pages and
    // empty the menu (clearModified then clears the job's modified state), a
    // new text refreshes the memo, capture log shows consoleLog.
    void hookSettings(TSettingsText &settings, QAction *consoleLog, std::function<void()> clearModified,
                      std::function<void()> textChanged);

    // ---- Start and end ---------------------------------------------------------------
    // Runs FormShow once, after the event loop has shown the window.
    void showEvent(QShowEvent *event) override;
    virtual void FormShow() = 0;
    // Reports a failed start and closes; posted, never called directly.
    virtual void WMFatalStart() = 0;
    void postFatalStart();
    // An error recorded so far posts the fatal start: true then.
    bool postFatalStartOnErrors();
    // Pending events run, then the per-user settings of appName + " Shell"
    // are opened and "ProgramVersion" written.
    void openPerUserSettings(const QString &appName, const QString &programVersion);
    // The end of WMFatalStart: the window closes without asking.
    void closeAfterFatalStart();

    // ---- Place -----------------------------------------------------------------------
    // The stored place, then kept inside the desktop's work area.
    void restoreWindowPlace();
    // Unless minimised or maximised.
    void saveWindowPlace();

    QStringList m_args;
    QString m_programPath;
    bool m_fatalStart = false;
    bool m_closing = false;   // closes without asking

private:
    bool m_shown = false;
};
