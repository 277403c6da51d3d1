#pragma once
// The internal viewer of a window: every file opened gets a page on the
// tab widget it is given, named "tsv" + a running number, holding one frame
// derived from TFrameViewerBase (named page name + the kind's suffix) in the
// viewer font. A file opened again brings its page to front (reloaded after
// a question when it changed). The tab widget stays the window's; the pages
// only add and remove its tabs.

#include <QFont>
#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <functional>

class IReporter;
class QAction;
class QWidget;
class TFrameSimpleViewer;
class TFrameViewerBase;

// What kind of frame a page holds and how it is made.
struct TViewerPageKind
{
    QString FrameSuffix = QStringLiteral("FrameSimpleViewer");
    // Makes the frame on the page; the pages load the file into it.
    std::function<TFrameViewerBase *(QWidget *page)> Make;
    // Asked (warning, Yes/No) when the file changed since its page loaded
    // it; %1 is the full path.
    QString ReloadQuestion = QStringLiteral("Module %1's date/time changed. Reload?");
    // Logs grow while a run writes them: they are reloaded without asking.
    bool LogsWithoutAsking = true;

    static TViewerPageKind SimpleViewer();
};

class TViewerPages
{
public:
    // Failures (a file that does not exist) are reported there, ending the
    // command; the frames show their messages there too.
    TViewerPages(QTabWidget *tabs, IReporter &reporter);

    QTabWidget *Tabs() const { return m_tabs; }
    int Count() const;
    // The frame of the current page; nullptr without pages.
    TFrameViewerBase *ActiveFrame() const;
    // The plain text viewer of the current page; nullptr when it holds none.
    TFrameSimpleViewer *ActiveViewer() const;
    // The caption of the current page; empty without pages.
    QString ActiveCaption() const;

    // Before a file is shown: the window brings the tab widget's own page to front.
    std::function<void()> OnShow;
    // The last page was closed: the window may hide the viewer again.
    std::function<void()> OnLastPageClosed;
    // Runs OnShow.
    void Show();
    // When set, each frame's "Print" button triggers it instead of the frame's own printing.
    QPointer<QAction> PrintAction;

    // The page caption of a file: its path below baseFolder when it lies
    // there (compared without case), else the whole path.
    static QString Caption(const QString &path, const QString &baseFolder);
    // Shows the file on a page captioned Caption(path, baseFolder). A page
    // with that caption holding a frame of the kind is brought to front;
    // when its file changed since it was loaded it is loaded again on a
    // new page, after the kind's question. A file that cannot be read
    // leaves no page. Returns the frame shown.
    TFrameViewerBase *OpenFrame(const QString &path, const QString &baseFolder, const TViewerPageKind &kind);
    // The same with the plain text viewer.
    TFrameSimpleViewer *Open(const QString &path, const QString &baseFolder);
    // Closes the page without questions.
    void ClosePage(int index);
    // Closes the current page, asking first to save a modified frame's
    // changes; false when there was none.
    bool CloseCurrent();
    void CloseAll();

    // Pages opened so far: the number the next page's name carries.
    int PageCounter() const { return m_pageCounter; }

    // The viewer font, applied to open pages too.
    QFont Font() const { return m_font; }
    void SetFont(const QFont &font);
    // A monospaced "Lucida Console" of 11 pixels.
    static QFont DefaultFont();
    // The font the user chose last ("FontName", "FontSize", ... in the
    // per-user settings); the font stays when none was stored.
    void ReadFontSettings();
    // The font dialog; a chosen font is applied to every page and stored in
    // the settings, its Apply button sets the font of the current page only.
    // False when the user cancelled.
    bool ChooseFont(QWidget *parent);

    // "Find": selects the next occurrence of text in the current page's
    // text view after its selection (from the start without one). Not
    // found ends the command with "String not found"; pages without a text
    // view are left alone.
    void FindText(const QString &text);

    // The edit commands on the current page's text: the selection to the
    // clipboard, the whole text selected. Nothing without pages.
    void CopySelection();
    void SelectAllText();

private:
    QPointer<QTabWidget> m_tabs;
    IReporter &m_reporter;
    int m_pageCounter = 0;
    QFont m_font;
    bool m_ownChange = false;   // the pages change the current page themselves
};
