/*
 * Wires a drag from a names widget to a set of drop widgets through one event filter. A press on
 * the source starts a copy drag carrying a private MIME format when CanStart agrees; the targets
 * accept only that format, and a drop calls OnDropped so the window can call Drop with its names.
 * Drop rewrites the output field and sets Pending, which other keys typed in the field clear.
 */
#include "NamesDrag.h"

#include "PathPickerLogic.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QWidget>

TNamesDrag::TNamesDrag(QWidget *source, const QList<QWidget *> &targets, QLineEdit *edit)
    : QObject(source), m_source(source), m_targets(targets), m_edit(edit)
{
    source->setToolTip(QStringLiteral("Drag to the ouptu directory to create product/system specific output directorry"));
    source->installEventFilter(this);
    for (QWidget *target : targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    // The edit is filtered even when it is not a target, since its key presses clear Pending.
    if (!targets.contains(edit))
        edit->installEventFilter(this);
}

QString TNamesDrag::MimeType()
{
    return QStringLiteral("application/x-quenbar-names");
}

void TNamesDrag::Drop(const QString &languageCode, const QString &jobName)
{
    const QString target = PathPicker::NamesDropTarget(m_edit->text(), languageCode, jobName);
    if (target.isEmpty())
        return;
    m_edit->setText(target);
    m_edit->setModified(true);
    m_edit->setFocus();
    Pending = true;
}

bool TNamesDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_edit && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            Pending = false;
    }
    if (watched == m_source && type == QEvent::MouseButtonPress) {
        // The suppressed press is consumed by the flag alone and passes on to the group.
        if (m_suppressPress) {
            m_suppressPress = false;
        } else if (CanStart && CanStart()) {
            auto *drag = new QDrag(m_source);
            auto *data = new QMimeData;
            // Targets check only the format; the payload bytes are never read.
            data->setData(MimeType(), QByteArray("names"));
            drag->setMimeData(data);
            // exec blocks until the drag ends; returning true keeps the press from the group.
            drag->exec(Qt::CopyAction);
            return true;
        }
    }
    if (m_targets.contains(qobject_cast<QWidget *>(watched))
        && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        auto *drop = static_cast<QDropEvent *>(event);
        // Other formats fall through, so the targets keep their own drag handling.
        if (drop->mimeData()->hasFormat(MimeType())) {
            drop->acceptProposedAction();
            if (type == QEvent::Drop && OnDropped)
                OnDropped();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
