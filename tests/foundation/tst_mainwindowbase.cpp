/*
 * Tests the shared main-window base through a minimal subclass. Restoring a stored place must fit
 * it into the primary screen's work area. Saving and then restoring must bring back the position,
 * the size and the splitter width. The start must run once, after the first show, and must either
 * finish or report a fatal start when an error was recorded during construction. init routes every
 * settings read and write into an in-memory map, and cleanup detaches those procedures after each
 * test function.
 */
#include "MainWindowBase.h"

#include "MyStatusBar.h"
#include "SharedRoutinesCommon.h"

#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QtTest>

namespace {

// The smallest main window: the shared frame and names page, and a start
// that only counts.
class TWindow : public TMainWindowBase
{
public:
    // The frame is built before the names page. When failStart is set, an error is recorded on the
    // status bar during construction, so the later start takes the fatal branch.
    explicit TWindow(bool failStart = false) : TMainWindowBase({QStringLiteral("-x")}, nullptr, QStringLiteral("/p/Tool"))
    {
        buildMainFrame();
        buildNamesPage();
        if (failStart)
            MyStB->AddError(QStringLiteral("broken"), true);
    }
    // Counts calls to FormShow. The start test expects 1 even after a hide and a second show,
    // which shows that the base runs the start only once.
    int shows = 0;
    int fatalStarts = 0;
    using TMainWindowBase::restoreWindowPlace;
    using TMainWindowBase::saveWindowPlace;

protected:
    // Returns early when postFatalStartOnErrors reports recorded errors. In that case the per-user
    // settings are never opened and startFinished is never emitted, so the start test sees no
    // program name and no ProgramVersion.
    void FormShow() override
    {
        ++shows;
        if (postFatalStartOnErrors())
            return;
        // In the sound case the start test expects this call to set the settings program back to
        // "Tool Shell" and to store ProgramVersion 1.2 in the map.
        openPerUserSettings(QStringLiteral("Tool"), QStringLiteral("1.2"));
        emit startFinished();
    }
    void WMFatalStart() override
    {
        // Counts fatal-start handling. It should reach 1 only for the failing row.
        ++fatalStarts;
        closeAfterFatalStart();
    }
};

} // namespace

class TestMainWindowBase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restorePlace_data();
    void restorePlace();
    void saveAndRestore();
    void start_data();
    void start();

private:
    // Stands in for the settings store, keyed by setting name. init empties it for each test
    // function.
    QMap<QString, QString> m_store;
};

void TestMainWindowBase::init()
{
    m_store.clear();
    SetSettingsProcedures([this](const QString &name) { return m_store.value(name); },
                          [this](const QString &name, const QString &text) { m_store[name] = text; });
    SetSettingsProgram(QStringLiteral("Tool Shell"));
    SetSettingsSection(QStringLiteral("Parameters"));
}

void TestMainWindowBase::cleanup() { SetSettingsProcedures({}, {}); }

void TestMainWindowBase::restorePlace_data()
{
    // Every row is derived from the primary screen's work area, so the expectations hold on any
    // display size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QRect>("stored");   // null: nothing stored
    QTest::addColumn<QRect>("expected");
    const QRect inside(area.x() + 10, area.y() + 20, area.width() / 2, area.height() / 2);
    QTest::newRow("inside the work area") << inside << inside;
    // Stored on a desktop twice as large, at its far corner.
    QTest::newRow("from a larger desktop")
        << QRect(area.right() + 900, area.bottom() + 700, area.width() * 2, area.height() * 2)
        << QRect(area.x() + area.width() - 50, area.y() + area.height() - 50, area.x() + area.width(),
                 area.y() + area.height());
    // Negative coordinates are pulled to 0,0 while the 300x200 size is kept.
    QTest::newRow("left of and above the desktop")
        << QRect(-3000, -2000, 300, 200) << QRect(0, 0, 300, 200);
}

void TestMainWindowBase::restorePlace()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    // The four Form values are written before the window exists, so restoreWindowPlace reads them
    // from the map.
    WriteSettingInt("FormLeft", stored.x());
    WriteSettingInt("FormTop", stored.y());
    WriteSettingInt("FormWidth", stored.width());
    WriteSettingInt("FormHeight", stored.height());
    TWindow w;
    w.restoreWindowPlace();
    // geometry() excludes the window frame, so this checks the client origin.
    QCOMPARE(w.geometry().topLeft(), expected.topLeft());
    QCOMPARE(w.size(), expected.size());
}

// What a window stored when it was hidden comes back at the next start,
// the left panel's width included.
void TestMainWindowBase::saveAndRestore()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place(area.x() + 30, area.y() + 40, 600, 400);
    {
        TWindow w;
        w.move(place.topLeft());
        w.resize(place.size());
        w.SplitterMain->setSizes({220, 380});
        // The window is shown and exposed before saving, so the saved geometry is the one the
        // window system applied.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.saveWindowPlace();
    }
    QCOMPARE(ReadSettingInt("FormLeft"), place.x());
    QCOMPARE(ReadSettingInt("FormTop"), place.y());
    QCOMPARE(ReadSettingInt("FormWidth"), 600);
    // The first splitter section is saved under this name. The second panel's width depends on the
    // layout, so only a positive value is checked.
    QCOMPARE(ReadSettingInt("PanelBozomek.Width"), 220);
    QVERIFY(ReadSettingInt("PanelLibraries.Width") > 0);
    // The frame comes back where it was, not moved by its own margins.
    TWindow again;
    again.restoreWindowPlace();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // pos() includes the frame, so this catches a restore that shifts the window by its decoration
    // margins.
    QCOMPARE(again.pos(), place.topLeft());
    QCOMPARE(again.size(), place.size());
    QCOMPARE(again.SplitterMain->sizes().value(0), 220);
}

void TestMainWindowBase::start_data()
{
    QTest::addColumn<bool>("fail");
    QTest::newRow("sound start") << false;
    QTest::newRow("error recorded at creation") << true;
}

// The start runs once, after the window is shown; an error recorded while
// the window was built ends it before the per-user settings are touched.
void TestMainWindowBase::start()
{
    QFETCH(bool, fail);
    // Clears the program name so the test can tell whether openPerUserSettings set it again.
    SetSettingsProgram(QString());
    TWindow w(fail);
    QSignalSpy started(&w, &TMainWindowBase::startFinished);
    QSignalSpy failed(&w, &TMainWindowBase::fatalStartReported);
    w.show();
    // Waits until exactly one of the two signals has fired.
    QTRY_COMPARE(started.count() + failed.count(), 1);
    // The hide, the second show and the short wait give a repeated start the chance to happen. The
    // shows check below proves it does not.
    w.hide();
    w.show();
    QTest::qWait(20);
    QCOMPARE(w.shows, 1);
    QCOMPARE(failed.count(), fail ? 1 : 0);
    QCOMPARE(w.fatalStarts, fail ? 1 : 0);
    QCOMPARE(w.fatalStart(), fail);
    QCOMPARE(SettingsProgram(), fail ? QString() : QStringLiteral("Tool Shell"));
    QCOMPARE(m_store.value("ProgramVersion"), fail ? QString() : QStringLiteral("1.2"));
}

QTEST_MAIN(TestMainWindowBase)
#include "tst_mainwindowbase.moc"
