#pragma once
// The base of every frame a viewer page holds: which file it shows, when
// that file was last changed as it was loaded, the viewer font and the
// message bar. The page mechanism (TViewerPages) knows frames only through
// this class: it loads the file, hands over the font, searches the text
// view and asks a modified frame to save before its page closes.

#include "Frame.h"

#include <QDateTime>
#include <QFont>
#include <QString>

class IReporter;
class QTextDocument;
class QWidget;

class TFrameViewerBase : public TFrame
{
    Q_OBJECT
public:
    explicit TFrameViewerBase(QWidget *parent = nullptr);

    QString FileName() const { return m_fileName; }
    // Also records FileDate.
    void SetFileName(const QString &fileName);
    // The file's modification time when it was loaded.
    QDateTime FileDate() const { return m_fileDate; }
    QFont ViewerFont() const { return m_viewerFont; }
    // The window's message bar; may be absent.
    IReporter *StatusBar = nullptr;

    // Shows the file; raises EFileError (or the reader's error) when it
    // cannot. The base only records the name.
    virtual void LoadFile(const QString &fileName);
    virtual void SetViewerFont(const QFont &font);
    // Prints what the frame shows; the base prints nothing.
    virtual void PrintContent();

    // The text view that "Find text" searches; none by default.
    virtual QWidget *TextView() const { return nullptr; }
    // Unsaved changes: the page asks before it closes, and a modified
    // file is not dragged out.
    virtual bool Modified() const { return false; }
    virtual void SaveModifications() {}

signals:
    // The frame's own "Close": its page goes (after the save question).
    void CloseRequested();

private:
    QString m_fileName;
    QDateTime m_fileDate;
    QFont m_viewerFont;
};

namespace ViewerSearch {
// Selects the next occurrence of needle in view (a QPlainTextEdit or a
// QTextEdit) after its selection, else from the start, without regard to
// case, and gives view the focus. False when there is none.
bool FindNext(QWidget *view, const QString &needle);
} // namespace ViewerSearch
