/*
 * Shared behaviour of the viewer frames: the shown file's name together with its modification
 * time, the viewer font, and a text search that works on either kind of Qt text edit.
 */
#include "ViewerBaseFrame.h"

#include "SharedRoutinesCommon.h"
#include "ViewerText.h"

#include <QPlainTextEdit>
#include <QTextEdit>

TFrameViewerBase::TFrameViewerBase(QWidget *parent)
    : TFrame(parent)
{
}

void TFrameViewerBase::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    // Taken together with the name; TViewerPages compares this time against the file to decide
    // whether an open page is still current.
    m_fileDate = FileModifiedTime(fileName);
}

void TFrameViewerBase::LoadFile(const QString &fileName)
{
    SetFileName(fileName);
}

void TFrameViewerBase::SetViewerFont(const QFont &font)
{
    m_viewerFont = font;
}

void TFrameViewerBase::PrintContent()
{
}

namespace ViewerSearch {

namespace {

// A template because QPlainTextEdit and QTextEdit both offer textCursor and document, but without
// a shared base class that declares them.
template <typename TView>
bool findIn(TView *view, const QString &needle)
{
    QTextCursor cursor = view->textCursor();
    const QString text = view->document()->toPlainText();
    // Without a selection the search starts at the beginning, as the user sees no start point.
    const qsizetype from = cursor.hasSelection() ? cursor.selectionEnd() : 0;
    // Starting at the selection's end means the next call finds the following occurrence, not the
    // one already selected.
    const qsizetype at = ViewerText::FindText(text, needle, from);
    if (at < 0)
        return false;
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
    view->setFocus();
    view->setTextCursor(cursor);
    return true;
}

} // namespace

bool FindNext(QWidget *view, const QString &needle)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        return findIn(plain, needle);
    if (auto *rich = qobject_cast<QTextEdit *>(view))
        return findIn(rich, needle);
    return false;
}

} // namespace ViewerSearch
