/*
 * Shows the job's source list in a list view and runs select, unselect and toggle on whichever
 * check list is meant. The view object makes the TSourceList the model and installs a delegate;
 * the delegate lets the style draw background, selection, check box and focus, then draws each
 * row's shown path and, further right, its status text. The list's DrawingChanged signal re-lays
 * out and repaints the view. Commands find their list from the invoker or the focused widget: the
 * sources view uses the list's own methods, and any other QListWidget gets its items' check states
 * set directly.
 */
#include "SourceListView.h"

#include "SourceList.h"
#include "StringListHolder.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QListView>
#include <QListWidget>
#include <QPainter>

// ---- Delegate -------------------------------------------------------------------------

TSourceListDelegate::TSourceListDelegate(TSourceList *owner, QObject *parent)
    : QStyledItemDelegate(parent), m_owner(owner)
{
}

namespace {

// Left edge of the text part of a line: behind the check box.
int textLeft(const QStyleOptionViewItem &opt)
{
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return opt.rect.left();
    const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    // Text starts one pixel past the check indicator plus the focus frame margin; an indicator
    // ending at x 20 with margin 2 gives 23.
    return check.right() + 1 + style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget);
}

} // namespace

void TSourceListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The style must draw no text, since the path and status are drawn below at their own
    // positions.
    opt.text.clear();
    // Background, selection, check box and focus as the style draws them.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!m_owner)
        return;
    const int row = index.row();
    const int left = textLeft(opt);
    const int statusX = left + m_owner->StatusOffset(row);

    // Picks the same colour group the style used: Disabled, Normal in an active window, otherwise
    // Inactive.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    // The text rectangles reach far past the row, so the clip keeps text inside the row.
    painter->setClipRect(opt.rect);
    const int height = opt.rect.height();
    // A width of 1048576 pixels keeps single-line text from being cut short; the clip trims what
    // the row can't show.
    const int far = 1 << 20;
    painter->drawText(QRect(left + 2, opt.rect.top(), far, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      m_owner->ShownPath(row));
    painter->drawText(QRect(statusX, opt.rect.top(), far, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      m_owner->StatusTextAt(row));
    painter->restore();
}

QSize TSourceListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // Row height is the tallest of the "Wg" bounding box, the font line height and, with a check
    // box, the indicator height.
    int height = QFontMetrics(opt.font).boundingRect(QStringLiteral("Wg")).height();
    height = std::max(height, QFontMetrics(opt.font).height());
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator)
        height = std::max(height, style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget));
    // The check box area plus the owner's horizontal extent, so the view can scroll sideways to
    // the longest line.
    const int width = (textLeft(opt) - opt.rect.left()) + (m_owner ? m_owner->HorizontalExtent() : 0);
    return QSize(width, height);
}

// ---- View -------------------------------------------------------------------------------

TSourceListView::TSourceListView(QListView *view, TSourceList *sources)
    : QObject(view), m_view(view), m_sources(sources)
{
    Q_ASSERT(view && sources);
    view->setModel(sources);
    // The delegate is parented to the view and is deleted with it.
    view->setItemDelegate(new TSourceListDelegate(sources, view));
    view->installEventFilter(this);
    connect(sources, &TSourceList::DrawingChanged, view, [view] {
        view->doItemsLayout();
        view->viewport()->update();
    });
}

bool TSourceListView::eventFilter(QObject *watched, QEvent *event)
{
    // On focus with no current row, the first row becomes current so the keyboard starts at the
    // top; an empty model is left alone.
    if (watched == m_view && event->type() == QEvent::FocusIn && !m_view->currentIndex().isValid() && m_view->model()
        && m_view->model()->rowCount() > 0)
        m_view->setCurrentIndex(m_view->model()->index(0, 0));
    return QObject::eventFilter(watched, event);
}

bool TSourceListView::isCheckList(const QObject *object) const
{
    // Any QListWidget counts as a check list, besides the sources view itself.
    return object && (object == m_view || qobject_cast<const QListWidget *>(object));
}

QAbstractItemView *TSourceListView::target(QObject *invoker)
{
    if (isCheckList(invoker))
        return static_cast<QAbstractItemView *>(invoker);
    // A nonzero Tag reports an error, yet the focused widget is still tried.
    if (invoker && invoker->property("Tag").toInt() != 0)
        m_sources->ReportError(QStringLiteral("Click on a checklistbox first to use this function(Tag)!"));
    QWidget *focus = m_view->window()->focusWidget();
    if (isCheckList(focus))
        return static_cast<QAbstractItemView *>(focus);
    m_sources->ReportError(QStringLiteral("Click on a checklistbox first to use this function!"));
}

void TSourceListView::run(TCommand command, QObject *invoker)
{
    QAbstractItemView *list = target(invoker);
    if (list == m_view) {
        switch (command) {
        case TCommand::Select:
            m_sources->SelectAll();
            break;
        case TCommand::Unselect:
            m_sources->UnselectAll();
            break;
        case TCommand::Toggle:
            m_sources->ToggleSelect();
            break;
        }
        return;
    }
    // Another check list of the window: its marks only.
    auto *other = static_cast<QListWidget *>(list);
    for (int row = 0; row < other->count(); ++row) {
        QListWidgetItem *item = other->item(row);
        // Toggle checks any item not fully checked, so a partly checked item becomes checked and a
        // checked one unchecked.
        const bool checked = command == TCommand::Select
                             || (command == TCommand::Toggle && item->checkState() != Qt::Checked);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // A changed mark in another list also counts as a change to the job.
    m_sources->MarkModified();
}

void TSourceListView::SelectAll(QObject *invoker)
{
    run(TCommand::Select, invoker);
}

void TSourceListView::UnselectAll(QObject *invoker)
{
    run(TCommand::Unselect, invoker);
}

void TSourceListView::ToggleSelect(QObject *invoker)
{
    run(TCommand::Toggle, invoker);
}
