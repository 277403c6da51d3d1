/*
 * TViewerPages manages the tab pages, each holding one TFrameViewerBase as a direct child named
 * from the page ("tsv" with a counter) plus the kind's suffix. OpenFrame reuses a page with the
 * same caption and suffix while the file's modification time is unchanged, and otherwise asks
 * before reloading. A new page is built by kind.Make, given the font and the message bar, and
 * loaded; a failed load removes the page and passes the error on. m_ownChange stops the page's own
 * tab switches from clearing messages. The viewer font is shared by all pages and kept in the
 * settings.
 */
#include "ViewerPages.h"

#include "DialogService.h"
#include "Errors.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "SimpleViewerFrame.h"
#include "ViewerText.h"
#include "WidgetRoutines.h"

#include <QAction>
#include <QFileInfo>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cstdlib>

TViewerPageKind TViewerPageKind::SimpleViewer()
{
    TViewerPageKind kind;
    kind.Make = [](QWidget *page) { return new TFrameSimpleViewer(page); };
    return kind;
}

namespace {

TFrameViewerBase *frameOf(QWidget *page)
{
    // Only direct children are searched, so frames nested deeper in a page are not found.
    return page ? page->findChild<TFrameViewerBase *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

TViewerPages::TViewerPages(QTabWidget *tabs, IReporter &reporter)
    : m_tabs(tabs), m_reporter(reporter), m_font(DefaultFont())
{
    // A page the user brings to front starts with a clear message bar.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] {
        // During OpenFrame and ClosePage the flag is set, so a message such as "doesn't exist"
        // survives the tab switch they cause.
        if (!m_ownChange)
            m_reporter.ClearMessage();
    });
}

int TViewerPages::Count() const
{
    return m_tabs ? m_tabs->count() : 0;
}

TFrameViewerBase *TViewerPages::ActiveFrame() const
{
    return m_tabs ? frameOf(m_tabs->currentWidget()) : nullptr;
}

TFrameSimpleViewer *TViewerPages::ActiveViewer() const
{
    return qobject_cast<TFrameSimpleViewer *>(ActiveFrame());
}

QString TViewerPages::ActiveCaption() const
{
    return Count() > 0 ? m_tabs->tabText(m_tabs->currentIndex()) : QString();
}

void TViewerPages::Show()
{
    if (OnShow)
        OnShow();
}

QString TViewerPages::Caption(const QString &path, const QString &baseFolder)
{
    return ViewerText::PageCaption(path, baseFolder);
}

TFrameSimpleViewer *TViewerPages::Open(const QString &path, const QString &baseFolder)
{
    return static_cast<TFrameSimpleViewer *>(OpenFrame(path, baseFolder, TViewerPageKind::SimpleViewer()));
}

TFrameViewerBase *TViewerPages::OpenFrame(const QString &path, const QString &baseFolder, const TViewerPageKind &kind)
{
    // A missing file is only reported here; the load below is left to fail.
    if (!QFileInfo(path).isFile())
        m_reporter.ShowError(QStringLiteral("File ") + path + QStringLiteral(" doesn't exist"), false);
    const QScopedValueRollback own(m_ownChange, true);
    const QString caption = Caption(path, baseFolder);
    Show();
    bool reloading = false;
    for (int i = 0; i < m_tabs->count(); ++i) {
        TFrameViewerBase *frame = frameOf(m_tabs->widget(i));
        // A page is reused only when its caption matches, it has a frame, and that frame's name
        // ends with the kind's suffix.
        if (!SameText(m_tabs->tabText(i), caption) || !frame || !frame->objectName().endsWith(kind.FrameSuffix))
            continue;
        m_tabs->setCurrentIndex(i);
        // An unchanged modification time means the page is current, so it is brought to front as
        // it is.
        if (frame->FileDate() == FileModifiedTime(path))
            return frame;
        // Log files of a kind with LogsWithoutAsking reload without the question; for any other
        // file, a No keeps the old page.
        if (!(kind.LogsWithoutAsking && ViewerText::IsLogFile(path))
            && Dialogs::message(TMsgDlgType::Warning, kind.ReloadQuestion.arg(path), mbYesNo, 0, m_tabs->window())
                   != mbYes)
            return frame;
        reloading = true;
        if (!CloseCurrent())
            return frame;
        break;
    }
    auto *page = new QWidget;
    // The counter only grows here, so each page gets a distinct name.
    page->setObjectName(QStringLiteral("tsv") + QString::number(m_pageCounter++));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    TFrameViewerBase *frame = kind.Make(page);
    // The suffix is appended so that the reuse check above recognises this kind later.
    frame->setObjectName(page->objectName() + kind.FrameSuffix);
    frame->SetViewerFont(m_font);
    layout->addWidget(frame);
    m_tabs->addTab(page, caption);
    m_tabs->setCurrentWidget(page);
    // Closing the only page for the reload may have hidden the viewer.
    if (reloading)
        Show();
    // Set before LoadFile so the frame can report while it loads.
    frame->StatusBar = &m_reporter;
    try {
        frame->LoadFile(path);
    } catch (...) {
        // A failed load removes its page (possibly calling OnLastPageClosed) and rethrows, so the
        // command still ends with the error.
        ClosePage(m_tabs->indexOf(page));
        throw;
    }
    QObject::connect(frame, &TFrameViewerBase::CloseRequested, m_tabs, [this, page] {
        // Brought to front first, because CloseCurrent acts on the current index.
        m_tabs->setCurrentWidget(page);
        CloseCurrent();
    });
    if (PrintAction)
        if (auto *print = frame->findChild<QPushButton *>(QStringLiteral("BitBtnPrint"))) {
            // The frame's own connections to the Print button are dropped, so clicking it triggers
            // the shared PrintAction instead.
            print->disconnect(frame);
            QObject::connect(print, &QPushButton::clicked, PrintAction.data(), &QAction::trigger);
        }
    return frame;
}

void TViewerPages::ClosePage(int index)
{
    QWidget *page = m_tabs ? m_tabs->widget(index) : nullptr;
    if (!page)
        return;
    const QScopedValueRollback own(m_ownChange, true);
    m_tabs->removeTab(index);
    // deleteLater, because a close can start from a signal of a widget on this very page.
    page->deleteLater();
    if (m_tabs->count() == 0 && OnLastPageClosed)
        OnLastPageClosed();
}

bool TViewerPages::CloseCurrent()
{
    if (Count() == 0)
        return false;
    // Only a modified frame asks; answering No closes the page without saving.
    if (TFrameViewerBase *frame = ActiveFrame(); frame && frame->Modified()) {
        const QString question = ActiveCaption() + QStringLiteral(" has been changed,\r\nDo you want to save the changes ?");
        if (Dialogs::message(TMsgDlgType::Information, question, mbYesNo, 0, m_tabs->window()) == mbYes)
            frame->SaveModifications();
    }
    ClosePage(m_tabs->currentIndex());
    return true;
}

void TViewerPages::CloseAll()
{
    // Closes from the last page, with no save questions.
    while (Count() > 0)
        ClosePage(m_tabs->count() - 1);
}

void TViewerPages::SetFont(const QFont &font)
{
    m_font = font;
    if (!m_tabs)
        return;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (TFrameViewerBase *frame = frameOf(m_tabs->widget(i)))
            frame->SetViewerFont(font);
}

QFont TViewerPages::DefaultFont()
{
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

void TViewerPages::ReadFontSettings()
{
    // Without a stored font name, the current font is kept unchanged.
    if (ReadSetting(QStringLiteral("FontName")).isEmpty())
        return;
    QFont f = m_font;
    ReadSettingInt(QStringLiteral("FontCharSet"), 238);   // unused; reading stores the default when missing
    const int size = ReadSettingInt(QStringLiteral("FontSize"), 9);
    if (size > 0)
        f.setPointSize(size);
    // A pixel height, when stored, overrides the point size set just before; a negative height
    // counts by its size, so -15 gives 15 pixels.
    const int height = std::abs(ReadSettingInt(QStringLiteral("FontHeight"), 0));
    if (height > 0)
        f.setPixelSize(height);
    f.setFamily(ReadSetting(QStringLiteral("FontName")));
    f.setBold(ReadSettingBool(QStringLiteral("FontBold")));
    f.setItalic(ReadSettingBool(QStringLiteral("FontItalic")));
    f.setUnderline(ReadSettingBool(QStringLiteral("FontUnderline")));
    f.setStrikeOut(ReadSettingBool(QStringLiteral("FontStrikeOut")));
    SetFont(f);
}

bool TViewerPages::ChooseFont(QWidget *parent)
{
    QFont font = m_font;
    // Apply tries a font on the page in front only; the viewer font stays.
    const TFontApply apply = [this](const QFont &shown) {
        if (TFrameViewerBase *frame = ActiveFrame())
            frame->SetViewerFont(shown);
    };
    if (!Dialogs::service().chooseFont(font, parent, apply))
        return false;
    SetFont(font);
    WriteSettingInt(QStringLiteral("FontCharSet"), 238);
    WriteSettingInt(QStringLiteral("FontSize"), font.pointSize());
    // pixelSize() is -1 for a font set in points, so the pixel size the font actually gets is
    // stored instead.
    WriteSettingInt(QStringLiteral("FontHeight"), font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    WriteSetting(QStringLiteral("FontName"), font.family());
    WriteSettingBool(QStringLiteral("FontBold"), font.bold());
    WriteSettingBool(QStringLiteral("FontItalic"), font.italic());
    WriteSettingBool(QStringLiteral("FontUnderline"), font.underline());
    WriteSettingBool(QStringLiteral("FontStrikeOut"), font.strikeOut());
    return true;
}

void TViewerPages::FindText(const QString &text)
{
    // Cleared first, so an earlier "String not found" does not remain after a search that
    // succeeds.
    m_reporter.ClearMessage();
    TFrameViewerBase *frame = ActiveFrame();
    QWidget *view = frame ? frame->TextView() : nullptr;
    if (!view)
        return;
    if (!ViewerSearch::FindNext(view, text))
        m_reporter.ErrorAndAbort(QStringLiteral("String not found"));
}

void TViewerPages::CopySelection()
{
    // Copy and select-all act only on QPlainTextEdit views; a QTextEdit view is left alone.
    if (TFrameViewerBase *frame = ActiveFrame())
        if (auto *view = qobject_cast<QPlainTextEdit *>(frame->TextView()))
            view->copy();
}

void TViewerPages::SelectAllText()
{
    if (TFrameViewerBase *frame = ActiveFrame())
        if (auto *view = qobject_cast<QPlainTextEdit *>(frame->TextView()))
            view->selectAll();
}
