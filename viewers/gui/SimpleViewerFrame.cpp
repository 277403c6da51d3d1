/*
 * Builds a plain text viewer page: a top panel with Print and Close buttons above a read-only,
 * unwrapped text edit. LoadFile fills the edit through ViewerText::Load and records the file name,
 * and the caret and selection signals report the current line to the status bar. A left press on
 * the panel, caught by the event filter, starts a copy drag of the file through the replaceable
 * DragRunner, which is refused while the document is modified. A font change keeps the XML tab
 * width of two "w" in step with the new font.
 */
#include "SimpleViewerFrame.h"

#include "DialogService.h"
#include "LayoutHelpers.h"
#include "Reporting.h"
#include "ViewerText.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QUrl>
#include <QVBoxLayout>

// The default runner gives the mime data to a QDrag on the source widget; exec blocks until the
// drop and offers only copy.
std::function<void(QMimeData *, QWidget *)> TFrameSimpleViewer::DragRunner = [](QMimeData *data, QWidget *source) {
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
};

TFrameSimpleViewer::TFrameSimpleViewer(QWidget *parent)
    : TFrameViewerBase(parent)
{
    PanelSimpleViewer = new QWidget(this);
    PanelSimpleViewer->setObjectName(QStringLiteral("PanelSimpleViewer"));
    PanelSimpleViewer->setMinimumHeight(30);
    PanelSimpleViewer->setToolTip(QStringLiteral("Drag from here to copy the file"));
    // The filter turns left presses on the panel into file drags (see eventFilter).
    PanelSimpleViewer->installEventFilter(this);
    BitBtnPrint = new QPushButton(QStringLiteral("&Print"), PanelSimpleViewer);
    BitBtnPrint->setObjectName(QStringLiteral("BitBtnPrint"));
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), PanelSimpleViewer);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    RichEditSourceView = new QPlainTextEdit(this);
    RichEditSourceView->setObjectName(QStringLiteral("RichEditSourceView"));
    RichEditSourceView->setReadOnly(true);
    RichEditSourceView->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEditSourceView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditSourceView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditSourceView->setContextMenuPolicy(Qt::NoContextMenu);   // the page area's menu serves
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelSimpleViewer);
    // Stretch 1 gives the edit all the height the panel does not take.
    layout->addWidget(RichEditSourceView, 1);

    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { PrintContent(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &TFrameViewerBase::CloseRequested);
    // Both signals are connected so the status line follows plain caret moves and selections
    // alike.
    connect(RichEditSourceView, &QPlainTextEdit::cursorPositionChanged, this, [this] { showPosition(); });
    connect(RichEditSourceView, &QPlainTextEdit::selectionChanged, this, [this] { showPosition(); });
}

void TFrameSimpleViewer::LoadFile(const QString &fileName)
{
    const ViewerText::TLoaded loaded = ViewerText::Load(fileName);
    RichEditSourceView->setPlainText(loaded.Text);
    // XML text gets tab stops two "w" wide; SetViewerFont later recognises exactly this width and
    // keeps it.
    if (loaded.Xml)
        RichEditSourceView->setTabStopDistance(QFontMetricsF(RichEditSourceView->font()).horizontalAdvance(
            QStringLiteral("ww")));
    // The name is set only after Load has returned, so a load that raises leaves the page's file
    // unchanged.
    SetFileName(fileName);
    // The warning needs a status bar; without one, binary content is shown silently.
    if (loaded.Binary && StatusBar)
        StatusBar->ShowWarning(QStringLiteral("File %1 is no text file: its zero bytes are shown as \uFFFD")
                                   .arg(QFileInfo(fileName).fileName()));
}

void TFrameSimpleViewer::SetViewerFont(const QFont &font)
{
    TFrameViewerBase::SetViewerFont(font);
    // The XML tab width is detected before setFont, against "ww" in the old font. For example, if
    // the old font's "ww" is 14.0 and the tab stop is 14.0, the tabs are rescaled to "ww" in the
    // new font. Any other tab distance is left alone.
    const qreal tabs = RichEditSourceView->tabStopDistance();
    const qreal ww = QFontMetricsF(RichEditSourceView->font()).horizontalAdvance(QStringLiteral("ww"));
    const bool xmlTabs = qFuzzyCompare(tabs, ww);
    RichEditSourceView->setFont(font);
    if (xmlTabs)
        RichEditSourceView->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QStringLiteral("ww")));
}

void TFrameSimpleViewer::PrintContent()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Without permission to ask, no dialog is shown and nothing is printed.
    if (!Dialogs::canAsk() || dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

void TFrameSimpleViewer::PrintTo(QPrinter &printer)
{
    // The job title is the bare file name, without its directory.
    printer.setDocName(QFileInfo(FileName()).fileName());
    RichEditSourceView->document()->print(&printer);
}

QWidget *TFrameSimpleViewer::TextView() const
{
    return RichEditSourceView;
}

bool TFrameSimpleViewer::Modified() const
{
    return RichEditSourceView->document()->isModified();
}

QMimeData *TFrameSimpleViewer::FileDragData() const
{
    auto *data = new QMimeData;
    // The data is allocated for each drag; the default runner hands it to the QDrag.
    data->setUrls({QUrl::fromLocalFile(FileName())});
    return data;
}

bool TFrameSimpleViewer::StartFileDrag()
{
    // With no file loaded there is nothing to drag.
    if (FileName().isEmpty())
        return false;
    if (Modified()) {
        Dialogs::message(TMsgDlgType::Warning,
                         QStringLiteral("%1 was modified, you have to save it before copying! ")
                             .arg(QFileInfo(FileName()).fileName()),
                         mbOK, 0, this);
        return false;
    }
    // The panel is the drag source because it is the widget that was pressed.
    DragRunner(FileDragData(), PanelSimpleViewer);
    return true;
}

bool TFrameSimpleViewer::eventFilter(QObject *watched, QEvent *event)
{
    // Each left press on the panel is consumed (true) even when no drag starts, so the panel
    // itself never sees it.
    if (watched == PanelSimpleViewer && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        StartFileDrag();
        return true;
    }
    return TFrameViewerBase::eventFilter(watched, event);
}

void TFrameSimpleViewer::resizeEvent(QResizeEvent *event)
{
    TFrameViewerBase::resizeEvent(event);
    // The buttons are rearranged after every resize, once the base class has handled it.
    ArrangeFrameButtons(PanelSimpleViewer);
}

void TFrameSimpleViewer::showPosition()
{
    if (!StatusBar)
        return;
    const QTextCursor cursor = RichEditSourceView->textCursor();
    StatusBar->ShowInfo(ViewerText::LinePosition(cursor.blockNumber() + 1, RichEditSourceView->blockCount(),
                                                 FileName()));
}
