#pragma once
// A viewer page's plain text frame: the file's text in the viewer font,
// read-only, with a panel of buttons above it from which the file itself
// can be dragged out to the desktop.

#include "ViewerBaseFrame.h"

#include <functional>

class QMimeData;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

class TFrameSimpleViewer : public TFrameViewerBase
{
    Q_OBJECT
public:
    explicit TFrameSimpleViewer(QWidget *parent = nullptr);

    QWidget *PanelSimpleViewer;
    QPushButton *BitBtnPrint;
    QPushButton *BitBtnClose;
    QPlainTextEdit *RichEditSourceView;

    // UTF-16 after a byte order mark, XML documents re-indented with tabs
    // (and 15 tab stops of two "w"), else the code page; raises EFileError
    // or EXMLError and then leaves the view as it was.
    void LoadFile(const QString &fileName) override;
    void SetViewerFont(const QFont &font) override;
    // The print dialog, then the text with the file's name as the job title.
    void PrintContent() override;
    void PrintTo(QPrinter &printer);
    QWidget *TextView() const override;
    bool Modified() const override;

    // The press on the top panel: drags the file out (copy), or warns when
    // the text holds unsaved changes. False when no drag was started.
    bool StartFileDrag();
    // What the drag carries: the file as a local URL.
    QMimeData *FileDragData() const;
    // Runs a prepared drag; the desktop's drag and drop unless replaced (tests).
    static std::function<void(QMimeData *, QWidget *)> DragRunner;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPosition();
};
