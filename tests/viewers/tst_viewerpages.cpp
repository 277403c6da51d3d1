/*
 * Tests the tab-page manager of the viewers on a real QTabWidget, with settings kept in an
 * in-memory map and dialogs answered by a scripted stub. Each test builds a TViewerWindow and
 * opens files written into a temporary directory. It then checks tab captions, frame object names,
 * the page counter, how often the hooks were called and what the reporter received. The page
 * counter keeps rising across closes, so a page's object name shows whether it was kept or made
 * again. Scripted answers are queued before the call that asks, because Open, ChooseFont and
 * CloseCurrent consult the dialogs while they run.
 */
#include "ViewerPages.h"

#include "core/TestReporter.h"
#include "Errors.h"
#include "ScriptedDialogs.h"
#include "SharedRoutinesCommon.h"
#include "SimpleViewerFrame.h"
#include "TextFile.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QMap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

// A window's tab widget with its viewer pages; counts the hooks' calls.
struct TViewerWindow
{
    // Members are built in declaration order, so the window exists before the tab widget is
    // parented to it, and the tab widget exists before pages takes it.
    QWidget window;
    QTabWidget *tabs = new QTabWidget(&window);
    // Declared before pages, which keeps this reporter and hands it to its frames; destruction
    // runs in reverse, so pages goes before the reporter and the window.
    TTestReporter reporter;
    TViewerPages pages{tabs, reporter};
    int shown = 0;
    int emptied = 0;
    bool shownLast = false;   // no emptying after the last show
    TViewerWindow()
    {
        // Each shown viewer counts once and marks that no emptying has followed yet.
        pages.OnShow = [this] {
            ++shown;
            shownLast = true;
        };
        // Counts the moments the last page went away and clears shownLast, so a later show can be
        // proven to come after it.
        pages.OnLastPageClosed = [this] {
            ++emptied;
            shownLast = false;
        };
    }
};

class TestViewerPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesOpenAndClose();
    void changedFileReloads_data();
    void changedFileReloads();
    void missingFileLeavesNoPage();
    void font();
    void fontApplyTouchesTheCurrentPageOnly();
    void copyAndSelectAll();
    void dragTheFileOut();
    void userPageChangeClearsMessages();
    void closeAsksToSaveChanges_data();
    void closeAsksToSaveChanges();
    void otherFrameKinds();
    void utf16AndXmlPages();
    void printTitle();

private:
    QString file(const QString &name, const QString &text);
    QTemporaryDir m_dir;
    // In-memory settings store behind the procedures installed in initTestCase; tests clear it to
    // prove that nothing was written.
    QMap<QString, QString> m_settings;
};

void TestViewerPages::initTestCase()
{
    // Installed once for the whole case; the lambdas capture this, so they stay valid as long as
    // the test object lives.
    SetSettingsProcedures([this](const QString &name) { return m_settings.value(name); },
                          [this](const QString &name, const QString &text) { m_settings[name] = text; });
}

// Writes text into the shared temporary directory and returns the absolute path; reused names such
// as "a.txt" are overwritten, so every test starts from its own content.
QString TestViewerPages::file(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(name);
    // Lets names such as "Cases/T1.txt" create their folder first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TextFile::writeLines(path, {text});
    return path;
}

void TestViewerPages::pagesOpenAndClose()
{
    TViewerWindow w;
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << file(QString("r%1.txt").arg(i), QString("line %1").arg(i));
    for (const QString &f : files)
        w.pages.Open(f, m_dir.path());
    // Each Open calls OnShow once.
    QCOMPARE(w.shown, 3);
    QCOMPARE(w.pages.Count(), 3);
    // PageCounter counts pages made, so after three opens it is 3 and the next name ends in 3.
    QCOMPARE(w.pages.PageCounter(), 3);
    QCOMPARE(w.tabs->tabText(1), QString("r1.txt"));
    // The second page made is named from the counter, and its caption is the path relative to the
    // directory passed to Open.
    QCOMPARE(w.tabs->widget(1)->objectName(), QString("tsv1"));
    TFrameSimpleViewer *viewer = w.pages.ActiveViewer();
    QVERIFY(viewer);
    // The frame's name joins the page name with the frame kind's suffix.
    QCOMPARE(viewer->objectName(), QString("tsv2FrameSimpleViewer"));
    QCOMPARE(viewer->RichEditSourceView->toPlainText(), QString("line 2\n"));

    w.pages.Open(files[0], m_dir.path());   // unchanged: brought to front, not opened again
    QCOMPARE(w.pages.Count(), 3);
    // The existing page comes to the front, here index 0.
    QCOMPARE(w.tabs->currentIndex(), 0);
    QCOMPARE(w.pages.ActiveViewer()->FileName(), files[0]);

    // Closing the front page at index 0 moves r1.txt to index 0, and the hook stays silent while
    // pages remain.
    QVERIFY(w.pages.CloseCurrent());
    QCOMPARE(w.tabs->tabText(0), QString("r1.txt"));
    QCOMPARE(w.emptied, 0);
    // CloseAll fires OnLastPageClosed once, not once per page.
    w.pages.CloseAll();
    QCOMPARE(w.pages.Count(), 0);
    QCOMPARE(w.emptied, 1);
    // With no pages, CloseCurrent returns false and there is no active viewer.
    QVERIFY(!w.pages.CloseCurrent());
    QVERIFY(!w.pages.ActiveViewer());
    w.pages.Open(files[1], m_dir.path());   // the numbers go on
    // Three pages were made before, so the next one gets number 3 although none is open.
    QCOMPARE(w.tabs->widget(0)->objectName(), QString("tsv3"));
}

void TestViewerPages::changedFileReloads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");   // mbNone: no question expected
    QTest::addColumn<bool>("reloaded");
    // Changed .log files reload without asking; other files ask, and only Yes reloads.
    QTest::newRow("log, without asking") << "S1.log" << int(mbNone) << true;
    QTest::newRow("other file, yes") << "S1.txt" << int(mbYes) << true;
    QTest::newRow("other file, no") << "S1.txt" << int(mbNo) << false;
}

void TestViewerPages::changedFileReloads()
{
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(bool, reloaded);
    TViewerWindow w;
    TScriptedDialogs dialogs;
    const QString path = file(name, "first");
    w.pages.Open(path, m_dir.path());
    TextFile::writeLines(path, {"second"});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Moves the time 10 s ahead so it differs from the time seen at the first Open, even when both
    // writes fall in the same second.
    QVERIFY(f.setFileTime(QFileInfo(path).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    f.close();
    // Queued before the Open that asks.
    if (answer != mbNone)
        dialogs.answerMessage(answer);

    w.pages.Open(path, m_dir.path());
    QCOMPARE(dialogs.messageCount(), answer == mbNone ? 0 : 1);
    if (answer != mbNone)
        QCOMPARE(dialogs.lastMessage().text, "Module " + path + "'s date/time changed. Reload?");
    QCOMPARE(w.pages.Count(), 1);
    // A reload makes a new page, so the counter gives it number 1; a refusal keeps page 0.
    QCOMPARE(w.tabs->widget(0)->objectName(), QString(reloaded ? "tsv1" : "tsv0"));
    QCOMPARE(w.pages.ActiveViewer()->RichEditSourceView->toPlainText(), QString(reloaded ? "second\n" : "first\n"));
    QCOMPARE(w.emptied, reloaded ? 1 : 0);   // the old page goes before the new one comes
    // ... and the viewer is shown after that.
    QVERIFY(w.shownLast);
}

void TestViewerPages::missingFileLeavesNoPage()
{
    TViewerWindow w;
    const QString missing = m_dir.filePath("none.txt");
    // Open reports the error, then throws EAbort; no page is made, the counter stays at 0 and no
    // viewer is shown.
    QVERIFY_THROWS_EXCEPTION(EAbort, w.pages.Open(missing, m_dir.path()));
    QCOMPARE(w.reporter.errors(), QStringList{"File " + missing + " doesn't exist"});
    QCOMPARE(w.pages.Count(), 0);
    QCOMPARE(w.pages.PageCounter(), 0);
    QCOMPARE(w.shown, 0);
}

void TestViewerPages::font()
{
    TViewerWindow w;
    TScriptedDialogs dialogs;
    // A new window starts with the default font, whatever the settings hold, until
    // ReadFontSettings is called.
    QCOMPARE(w.pages.Font(), TViewerPages::DefaultFont());
    QCOMPARE(w.pages.Font().pixelSize(), 11);
    w.pages.Open(file("a.txt", "a"), m_dir.path());
    QCOMPARE(w.pages.ActiveViewer()->RichEditSourceView->font(), TViewerPages::DefaultFont());

    m_settings.clear();
    dialogs.answerFontCancelled();
    // A cancelled dialog makes ChooseFont return false and store nothing.
    QVERIFY(!w.pages.ChooseFont(&w.window));
    QVERIFY(m_settings.isEmpty());

    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSize(13);
    chosen.setBold(true);
    dialogs.answerFont(chosen);
    QVERIFY(w.pages.ChooseFont(&w.window));
    QCOMPARE(w.pages.ActiveViewer()->RichEditSourceView->font(), chosen);   // open pages follow
    QCOMPARE(m_settings.value("FontName"), QString("DejaVu Sans Mono"));
    QCOMPARE(m_settings.value("FontSize"), QString("13"));
    // Bold is stored as "1"; all four keys together make up the stored font.
    QCOMPARE(m_settings.value("FontBold"), QString("1"));
    QCOMPARE(m_settings.value("FontCharSet"), QString("238"));

    // The stored font comes back in another window.
    TViewerWindow other;
    other.pages.ReadFontSettings();
    QCOMPARE(other.pages.Font().family(), QString("DejaVu Sans Mono"));
    QVERIFY(other.pages.Font().bold());
    other.pages.Open(file("b.txt", "b"), m_dir.path());
    QCOMPARE(other.pages.ActiveViewer()->RichEditSourceView->font(), other.pages.Font());
}

// Apply tries a font on the page in front; only a confirmed choice goes to
// every page and into the settings.
void TestViewerPages::fontApplyTouchesTheCurrentPageOnly()
{
    TViewerWindow w;
    TScriptedDialogs dialogs;
    w.pages.Open(file("a.txt", "a"), m_dir.path());
    w.pages.Open(file("b.txt", "b"), m_dir.path());
    QCOMPARE(w.tabs->currentIndex(), 1);
    // Finds the text view of the viewer on a given tab.
    auto memo = [&](int page) { return w.tabs->widget(page)->findChild<TFrameSimpleViewer *>()->RichEditSourceView; };
    QFont first("DejaVu Sans Mono");
    first.setPointSize(15);
    QFont second("DejaVu Sans");
    second.setPointSize(8);

    m_settings.clear();
    // Queued in order: one Apply with first, then Cancel. Apply changes only the front page (index
    // 1), and Cancel does not undo it.
    dialogs.answerFontApplied(first);
    dialogs.answerFontCancelled();
    QVERIFY(!w.pages.ChooseFont(&w.window));
    QCOMPARE(memo(1)->font(), first);
    QCOMPARE(memo(0)->font(), TViewerPages::DefaultFont());
    QCOMPARE(w.pages.Font(), TViewerPages::DefaultFont());
    QVERIFY(m_settings.isEmpty());
    // The dialog records each applied font as its string form.
    QCOMPARE(dialogs.asked().last().applied, QStringList{first.toString()});

    w.tabs->setCurrentIndex(0);
    dialogs.answerFontApplied(first);
    dialogs.answerFontApplied(second);
    // Two Applies on page 0, then a confirmed second; the confirmed font goes to both pages and
    // into the settings.
    dialogs.answerFont(second);
    QVERIFY(w.pages.ChooseFont(&w.window));
    QCOMPARE(memo(0)->font(), second);
    QCOMPARE(memo(1)->font(), second);
    QCOMPARE(m_settings.value("FontName"), QString("DejaVu Sans"));
    // Every queued answer was used, so the dialog asked exactly as often as scripted.
    QVERIFY(dialogs.allAnswersUsed());
}

void TestViewerPages::copyAndSelectAll()
{
    TViewerWindow w;
    // With no page open, both calls do nothing.
    w.pages.CopySelection();   // no page: nothing happens
    w.pages.SelectAllText();
    w.pages.Open(file("a.txt", "first line"), m_dir.path());
    w.pages.Open(file("b.txt", "second page"), m_dir.path());
    QGuiApplication::clipboard()->setText("before");
    w.pages.CopySelection();   // nothing selected: the clipboard keeps its text
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    // Acts on the front page, b.txt.
    w.pages.SelectAllText();
    QPlainTextEdit *memo = w.pages.ActiveViewer()->RichEditSourceView;
    QVERIFY(memo->toPlainText().startsWith("second page"));
    // selectedText separates lines with U+2029, so they are turned into '\n' before comparing with
    // the plain text.
    QCOMPARE(memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'), memo->toPlainText());
    w.pages.CopySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(), memo->toPlainText());
    // The page behind keeps no selection.
    QVERIFY(!w.tabs->widget(0)->findChild<TFrameSimpleViewer *>()->RichEditSourceView->textCursor().hasSelection());
}

namespace {

// A frame with unsaved edits, as an editing viewer has them.
class TEditedFrame : public TFrameSimpleViewer
{
public:
    using TFrameSimpleViewer::TFrameSimpleViewer;
    bool Modified() const override { return true; }
    // saved counts the calls, so a test can tell whether Yes saved.
    void SaveModifications() override { ++saved; }
    int saved = 0;
};

// Builds a page kind whose frames are TEditedFrame under the page widget; the suffix becomes the
// end of the frame's object name.
TViewerPageKind editedKind(const QString &suffix)
{
    TViewerPageKind kind;
    kind.FrameSuffix = suffix;
    kind.Make = [](QWidget *page) { return new TEditedFrame(page); };
    return kind;
}

} // namespace

void TestViewerPages::dragTheFileOut()
{
    TViewerWindow w;
    TScriptedDialogs dialogs;
    const QString path = file("S1.def", "a");
    TFrameSimpleViewer *v = w.pages.Open(path, m_dir.path());
    QStringList dragged;
    // DragRunner is a static hook shared by all viewers, so the old one is kept and put back at
    // the end.
    const auto before = TFrameSimpleViewer::DragRunner;
    TFrameSimpleViewer::DragRunner = [&dragged](QMimeData *data, QWidget *) {
        for (const QUrl &u : data->urls())
            dragged << u.toLocalFile();
        // The runner receives the mime data and deletes it here.
        delete data;
    };
    // A left press on the panel starts a drag carrying the file's local URL.
    QTest::mousePress(v->PanelSimpleViewer, Qt::LeftButton);
    QCOMPARE(dragged, QStringList{path});
    // Unsaved changes are not copied.
    v->RichEditSourceView->document()->setModified(true);
    // With unsaved changes, the press starts no drag and shows a warning instead.
    QTest::mousePress(v->PanelSimpleViewer, Qt::LeftButton);
    QCOMPARE(dragged.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, QString("S1.def was modified, you have to save it before copying! "));
    QCOMPARE(dialogs.lastMessage().type, TMsgDlgType::Warning);
    TFrameSimpleViewer::DragRunner = before;
}

// A page the user brings to front starts with a clear bar; the pages'
// own changes (a file opened, a page closed) keep what a command reported.
void TestViewerPages::userPageChangeClearsMessages()
{
    TViewerWindow w;
    w.pages.Open(file("a.txt", "a"), m_dir.path());
    // A warning raises the reporter's severity to 1.
    w.reporter.ShowWarning("a run's warning");
    w.pages.Open(file("b.txt", "b"), m_dir.path());
    QCOMPARE(w.reporter.Severity(), 1);
    w.pages.CloseCurrent();
    QCOMPARE(w.reporter.Severity(), 1);
    w.pages.Open(file("c.txt", "c"), m_dir.path());
    // Only a tab change made by the user clears the bar back to severity 0.
    w.tabs->setCurrentIndex(0);
    QCOMPARE(w.reporter.Severity(), 0);
}

void TestViewerPages::closeAsksToSaveChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("save") << int(mbYes);
    QTest::newRow("discard") << int(mbNo);
}

void TestViewerPages::closeAsksToSaveChanges()
{
    QFETCH(int, answer);
    TViewerWindow w;
    TScriptedDialogs dialogs;
    // The static_cast holds because this kind's Make always creates a TEditedFrame.
    auto *f = static_cast<TEditedFrame *>(w.pages.OpenFrame(file("Cases/T1.txt", "x"), m_dir.path(), editedKind("FrameSimpleViewer")));
    dialogs.answerMessage(answer);
    QVERIFY(w.pages.CloseCurrent());
    // The question names the page by its caption relative to the base directory, with a CR LF
    // inside.
    QCOMPARE(dialogs.lastMessage().text, QString("Cases/T1.txt has been changed,\r\nDo you want to save the changes ?"));
    QCOMPARE(dialogs.lastMessage().buttons, int(mbYesNo));
    // Save runs only on Yes; the page closes either way.
    QCOMPARE(f->saved, answer == mbYes ? 1 : 0);
    QCOMPARE(w.pages.Count(), 0);
    // Closing all asks nothing.
    w.pages.OpenFrame(file("Cases/T2.txt", "x"), m_dir.path(), editedKind("FrameSimpleViewer"));
    // CloseAll asks nothing, so the count stays at the one question from before.
    w.pages.CloseAll();
    QCOMPARE(dialogs.messageCount(), 1);
}

// A page of another frame kind with the same caption is not taken for the
// plain viewer's; each kind names its frame.
void TestViewerPages::otherFrameKinds()
{
    TViewerWindow w;
    const QString path = file("Defis/a.def", "x");
    TFrameViewerBase *other = w.pages.OpenFrame(path, m_dir.path(), editedKind("FrameDefi"));
    QCOMPARE(other->objectName(), QString("tsv0FrameDefi"));
    // The frame reports to the window's reporter.
    QCOMPARE(other->StatusBar, static_cast<IReporter *>(&w.reporter));
    // The same path with the plain viewer kind opens a second page, because the kinds differ.
    TFrameSimpleViewer *plain = w.pages.Open(path, m_dir.path());
    QCOMPARE(w.pages.Count(), 2);
    QCOMPARE(plain->objectName(), QString("tsv1FrameSimpleViewer"));
    // The same kind again returns the existing frame and makes no page.
    QCOMPARE(w.pages.OpenFrame(path, m_dir.path(), editedKind("FrameDefi")), other);
    QCOMPARE(w.pages.Count(), 2);
    // Its own Close button closes its own page, the one in front or not.
    plain->BitBtnClose->click();
    QCOMPARE(w.pages.Count(), 1);
}

void TestViewerPages::utf16AndXmlPages()
{
    TViewerWindow w;
    // Little-endian UTF-16 after the FF FE mark: the low byte of each character, then the high
    // byte.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : QString::fromUtf8("Žluťoučký\r\nkůň"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const QString u = m_dir.filePath("u.log");
    QFile f(u);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(utf16);
    f.close();
    // CR LF becomes '\n' after decoding.
    QCOMPARE(w.pages.Open(u, m_dir.path())->RichEditSourceView->toPlainText(), QString::fromUtf8("Žluťoučký\nkůň"));
    TFrameSimpleViewer *x = w.pages.Open(file("m.wsdl", "<a><b>1</b></a>"), m_dir.path());
    QCOMPARE(x->RichEditSourceView->toPlainText(), QString("<a>\n\t<b>1</b>\n</a>\n"));
    const qreal ww = QFontMetricsF(x->RichEditSourceView->font()).horizontalAdvance("ww");
    // Tab stops are as wide as "ww" in the viewer font.
    QCOMPARE(x->RichEditSourceView->tabStopDistance(), ww);
    // The position line counts the lines the view holds.
    x->RichEditSourceView->moveCursor(QTextCursor::Down);
    QCOMPARE(w.reporter.texts(TTestReporter::TMessage::Info).last(), "Line 2 of 4 in " + m_dir.filePath("m.wsdl") + " ");
}

void TestViewerPages::printTitle()
{
    TViewerWindow w;
    TFrameSimpleViewer *v = w.pages.Open(file("Defis/p.def", "PRINTED LINE"), m_dir.path());
    QPrinter printer;
    // PDF output needs no real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath("p.pdf"));
    v->PrintTo(printer);
    // The document name is the file name alone, not the caption "Defis/p.def".
    QCOMPARE(printer.docName(), QString("p.def"));
    QVERIFY(QFileInfo(m_dir.filePath("p.pdf")).size() > 0);
}

// Runs with a full application object, since the tests need widgets and the clipboard.
QTEST_MAIN(TestViewerPages)
#include "tst_viewerpages.moc"
