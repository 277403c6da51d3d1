#pragma once
// The names drag of a main window: its "Names" group dragged onto the
// output directory makes that directory product/system specific. The
// window says when the drag may start and what the job's names are; the
// folder itself is created by the window's next check of the field.

#include <QObject>
#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

class TNamesDrag : public QObject
{
    Q_OBJECT
public:
    // source: the names group (it gets the hint); targets: the widgets that
    // take the drop; edit: the output directory's field, one of the targets
    // or inside one.
    TNamesDrag(QWidget *source, const QList<QWidget *> &targets, QLineEdit *edit);

    static QString MimeType();

    // Both names are set.
    std::function<bool()> CanStart;
    // A drop arrived; the window runs Drop with its job's names.
    std::function<void()> OnDropped;

    // The field shows NamesDropTarget of its text, modified and focused, and
    // Pending is set; nothing when that leaves the field as it is.
    void Drop(const QString &languageCode, const QString &jobName);
    // A drop changed the field: its next check creates the folder. A key
    // other than Enter typed in the field clears it.
    bool Pending = false;
    // The next press on the group starts no drag: it is the press that
    // left the output directory's field.
    void SuppressNextPress() { m_suppressPress = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_source;
    QList<QWidget *> m_targets;
    QLineEdit *m_edit;
    bool m_suppressPress = false;
};
