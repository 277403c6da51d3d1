/*
 * Builds the standard widgets every main window shares, wires a settings object to them and runs
 * the start in two steps. buildMainFrame must run first, because PageControlMain is used by
 * addMainPage, the page builders and setPageVisible. buildSettingsGroup parents its group to
 * TabSheetTech, which must already be set. showEvent hands FormShow to the event loop once. A
 * fatal start is posted to WMFatalStart and ends in closeAfterFatalStart, and the window's place
 * is restored from the per-user settings and then clipped to the work area.
 */
#include "MainWindowBase.h"

#include "LayoutHelpers.h"
#include "MyStatusBar.h"
#include "SettingsText.h"
#include "SharedRoutinesCommon.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TMainWindowBase::TMainWindowBase(const QStringList &args, QWidget *parent, const QString &programPath)
    : QMainWindow(parent),
      m_args(args),
      m_programPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath)
{
    if (m_args.isEmpty()) {
        m_args = QCoreApplication::arguments();
        // The guard matters because removeFirst on an empty list is not allowed in Qt.
        if (!m_args.isEmpty())
            m_args.removeFirst();
    }
}

// ---- Building ---------------------------------------------------------------------------

void TMainWindowBase::buildMainFrame()
{
    // MyStB is created here, so postFatalStartOnErrors needs this call to have run.
    MyStB = new TMyStatusBar(this);
    MyStB->setObjectName(QStringLiteral("MyStB"));
    setStatusBar(MyStB);
    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    setCentralWidget(PageControlMain);
}

QWidget *TMainWindowBase::addMainPage(const char *name, const QString &caption)
{
    // Created without a parent; addTab reparents the page to the tab widget, which then owns it.
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    PageControlMain->addTab(page, caption);
    return page;
}

TMainWindowBase::TNamesPage TMainWindowBase::buildNamesPage()
{
    TabSheetNames = addMainPage("TabSheetNames", QStringLiteral("Names and datasets"));
    auto *namesLayout = new QHBoxLayout(TabSheetNames);
    SplitterMain = new QSplitter(Qt::Horizontal, TabSheetNames);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    namesLayout->addWidget(SplitterMain);
    PanelBozomek = new QWidget(SplitterMain);
    PanelBozomek->setObjectName(QStringLiteral("PanelBozomek"));
    auto *left = new QVBoxLayout(PanelBozomek);
    GroupBoxNames = new QGroupBox(QStringLiteral("Names"), PanelBozomek);
    GroupBoxNames->setObjectName(QStringLiteral("GroupBoxNames"));
    auto *names = new QGridLayout(GroupBoxNames);
    PanelLibraries = new QWidget(SplitterMain);
    PanelLibraries->setObjectName(QStringLiteral("PanelLibraries"));
    auto *right = new QVBoxLayout(PanelLibraries);
    // Only the right panel has a stretch factor, so growth of the splitter goes to it.
    SplitterMain->setStretchFactor(1, 1);
    // The layouts are returned for the subclass to fill. The names group is parented to the left
    // panel, but it is not added to any layout here.
    return {left, names, right};
}

void TMainWindowBase::buildSettingsGroup(QBoxLayout *tech)
{
    GroupBoxSettings = new QGroupBox(QStringLiteral("Product ini file : "), TabSheetTech);
    GroupBoxSettings->setObjectName(QStringLiteral("GroupBoxSettings"));
    auto *settings = new QVBoxLayout(GroupBoxSettings);
    MemoToolNameDefault = new QPlainTextEdit(GroupBoxSettings);
    MemoToolNameDefault->setObjectName(QStringLiteral("MemoToolNameDefault"));
    MemoToolNameDefault->setLineWrapMode(QPlainTextEdit::NoWrap);
    settings->addWidget(MemoToolNameDefault, 1);
    auto *settingsButtons = new QHBoxLayout;
    ButtonApplyINI = new QPushButton(QStringLiteral("Apply changes"), GroupBoxSettings);
    ButtonApplyINI->setObjectName(QStringLiteral("ButtonApplyINI"));
    ButtonWriteINIFile = new QPushButton(QStringLiteral("Save initialisation parameters"), GroupBoxSettings);
    ButtonWriteINIFile->setObjectName(QStringLiteral("ButtonWriteINIFile"));
    settingsButtons->addWidget(ButtonApplyINI);
    settingsButtons->addWidget(ButtonWriteINIFile);
    settingsButtons->addStretch();
    settings->addLayout(settingsButtons);
    tech->addWidget(GroupBoxSettings, 1);
}

QTabWidget *TMainWindowBase::buildViewerPage(const char *pageControlName)
{
    TabSheetViewer = addMainPage("TabSheetViewer", QStringLiteral("Internal viewer"));
    auto *viewer = new QVBoxLayout(TabSheetViewer);
    auto *pages = new QTabWidget(TabSheetViewer);
    pages->setObjectName(QLatin1String(pageControlName));
    viewer->addWidget(pages);
    // Hidden at once, so the tab appears only through showViewerPage.
    setPageVisible(TabSheetViewer, false);
    return pages;
}

void TMainWindowBase::showViewerPage(bool shown)
{
    setPageVisible(TabSheetViewer, shown);
    PageControlMain->setCurrentWidget(shown ? TabSheetViewer : TabSheetNames);
}

void TMainWindowBase::setPageVisible(QWidget *page, bool visible)
{
    const int index = PageControlMain->indexOf(page);
    // A page not in the main control (index -1) is ignored.
    if (index >= 0)
        PageControlMain->setTabVisible(index, visible);
}

// ---- Settings text ------------------------------------------------------------------------

void TMainWindowBase::showSettingsText(const TSettingsText &settings)
{
    // Unchanged text keeps the user's place in the memo.
    if (MemoToolNameDefault->toPlainText() != settings.Text())
        MemoToolNameDefault->setPlainText(settings.Text());
    // The title is set every time, even when the text is unchanged.
    GroupBoxSettings->setTitle(settings.SettingsCaption());
}

void TMainWindowBase::hookSettings(TSettingsText &settings, QAction *consoleLog, std::function<void()> clearModified,
                                   std::function<void()> textChanged)
{
    // clearModified is moved into the handler; an empty function is skipped.
    settings.OnSettingsUnavailable = [this, clearModified = std::move(clearModified)] {
        PageControlMain->setEnabled(false);
        menuBar()->clear();
        if (clearModified)
            clearModified();
    };
    settings.OnTextChanged = std::move(textChanged);
    // consoleLog is captured as a raw pointer, so the action must outlive any call of this
    // handler.
    settings.OnShowConsoleLog = [consoleLog](bool on) { consoleLog->setVisible(on); };
}

// ---- Start and end --------------------------------------------------------------------------

void TMainWindowBase::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_shown keeps a later hide and show from running FormShow again.
    if (!m_shown) {
        m_shown = true;
        // After the event loop has shown the window and every other window exists.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TMainWindowBase::postFatalStart()
{
    // Queued, so WMFatalStart runs from the event loop after the current handler returns.
    QMetaObject::invokeMethod(this, [this] { WMFatalStart(); }, Qt::QueuedConnection);
}

bool TMainWindowBase::postFatalStartOnErrors()
{
    // Severity 0 or 1 posts nothing; anything higher posts the fatal start.
    if (MyStB->Severity() <= 1)
        return false;
    postFatalStart();
    return true;
}

void TMainWindowBase::openPerUserSettings(const QString &appName, const QString &programVersion)
{
    // Pending events are processed before the per-user settings are opened.
    QCoreApplication::processEvents();
    SetSettingsProgram(appName + QStringLiteral(" Shell"));
    SetSettingsSection(QStringLiteral("Parameters"));
    WriteSetting(QStringLiteral("ProgramVersion"), programVersion);
}

void TMainWindowBase::closeAfterFatalStart()
{
    // Both flags are set before close(), so close handling already sees a fatal start. The signal
    // follows the close.
    m_fatalStart = true;
    m_closing = true;
    close();
    emit fatalStartReported();
}

// ---- Place ------------------------------------------------------------------------------------

void TMainWindowBase::restoreWindowPlace()
{
    // The splitter's first panel is PanelBozomek, matching the first panel saved below.
    RestoreMainWindowPlace(this, SplitterMain, PanelBozomek);
    // A place stored on a larger desktop must not leave the window out of reach.
    FitFormToWorkArea(this);
}

void TMainWindowBase::saveWindowPlace() { SaveMainWindowPlace(this, {PanelBozomek, PanelLibraries}); }
