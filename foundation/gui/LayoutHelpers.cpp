/*
 * Places windows inside the screen's work area, selects and scrolls to lines in text edits,
 * switches file dialog views, sizes table columns and lays out tagged buttons in rows. Button tags
 * are stored in a widget property. ArrangeFormButtons and ArrangeFrameButtons both collect buttons
 * with collectButtons, pack them into TButtonRow rows and pass the result to applyLayout, which
 * also writes each parent's tag. The column helpers share visibleColumns, and GridColumnsWidth and
 * GridFillWidth count the row indicator and grid lines the same way, so their results compare
 * directly. RestoreMainWindowPlace and SaveMainWindowPlace use the same setting keys.
 */
#include "LayoutHelpers.h"

#include "CodePage1250.h"
#include "SharedRoutinesCommon.h"
#include "WidgetRoutines.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

int WidgetTag(const QWidget *widget)
{
    // A null widget and an unset property both give 0, because an invalid QVariant converts to 0.
    return widget ? widget->property(TagProperty).toInt() : 0;
}

void SetWidgetTag(QWidget *widget, int tag)
{
    // The property is written only when its value differs; a null widget is ignored.
    if (widget && WidgetTag(widget) != tag)
        widget->setProperty(TagProperty, tag);
}

// ---- Windows ----------------------------------------------------------------

void FitFormToWorkArea(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen();
    // A window not yet on a screen falls back to the primary one; with no screen at all nothing is
    // changed.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // right and bottom are the far edges of the work area in global coordinates. A 1920x1040 area
    // at 0,0 gives 1920 and 1040; an area offset from the origin gives larger values than its
    // width and height.
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();

    window->setMaximumSize(right, bottom);
    QPoint pos = window->pos();
    QSize size = window->size();
    if (pos.y() < 0)
        pos.setY(0);
    // The top-left corner may sit no lower than 50 above the bottom edge: with bottom 1040, a
    // window at y 1010 moves to y 990.
    if (pos.y() > bottom - 50)
        pos.setY(bottom - 50);
    if (size.height() > bottom)
        size.setHeight(bottom);
    // The same limit applies horizontally: with right 1920, x 1900 becomes 1870.
    if (pos.x() > right - 50)
        pos.setX(right - 50);
    if (pos.x() < 0)
        pos.setX(0);
    if (size.width() > right)
        size.setWidth(right);
    // Only values that changed are applied, so a window that already fits is neither moved nor
    // resized.
    if (pos != window->pos())
        window->move(pos);
    if (size != window->size())
        window->resize(size);
}

namespace {

// The cursor selecting a whole line (to the start of the next one); an
// invalid block when the line does not exist.
QTextBlock lineSelection(QTextDocument *doc, int line, QTextCursor &cursor)
{
    // A negative line gives an invalid block without querying the document; findBlockByNumber also
    // returns an invalid block past the last line.
    const QTextBlock block = line < 0 ? QTextBlock() : doc->findBlockByNumber(line);
    if (!block.isValid())
        return block;
    cursor = QTextCursor(block);
    const QTextBlock next = block.next();
    // The last line has no following block, so its cursor stays at the block's start with nothing
    // selected.
    if (next.isValid())
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    return block;
}

} // namespace

// Returns false for a null edit or a missing line. Otherwise it selects the line and scrolls so
// linesAbove lines show above it, as far as the scroll range allows.
bool SelectEditLine(QPlainTextEdit *edit, int line, int linesAbove)
{
    if (!edit)
        return false;
    QTextCursor cursor;
    const QTextBlock block = lineSelection(edit->document(), line, cursor);
    if (!block.isValid())
        return false;
    edit->setTextCursor(cursor);
    // ensureCursorVisible runs first, and the explicit scroll value set after it takes precedence.
    edit->ensureCursorVisible();
    // The plain text edit scrolls by (wrapped) lines; the scroll bar clamps.
    edit->verticalScrollBar()->setValue(block.firstLineNumber() - linesAbove);
    return true;
}

bool SelectEditLine(QTextEdit *edit, int line, int linesAbove)
{
    if (!edit)
        return false;
    QTextDocument *doc = edit->document();
    QTextCursor cursor;
    const QTextBlock block = lineSelection(doc, line, cursor);
    if (!block.isValid())
        return false;
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    // This edit scrolls by pixels: bring the paragraph linesAbove paragraphs
    // higher up to the top.
    const QTextBlock top = doc->findBlockByNumber(std::max(0, line - linesAbove));
    // The top of that paragraph's layout rectangle, in document pixels, becomes the rounded scroll
    // value.
    const qreal y = doc->documentLayout()->blockBoundingRect(top).top();
    edit->verticalScrollBar()->setValue(qRound(y));
    return true;
}

bool SetFileDialogViewMode(QFileDialog *dialog, int mode)
{
    // Only modes 0 to 4 are accepted. Mode 2 selects the detail view and every other accepted mode
    // the list view.
    if (!dialog || mode < 0 || mode > 4)
        return false;
    // A native dialog has no item views of ours to switch.
    if (!dialog->findChild<QAbstractItemView *>())
        return false;
    const QFileDialog::ViewMode viewMode = mode == 2 ? QFileDialog::Detail : QFileDialog::List;
    if (dialog->viewMode() != viewMode)
        dialog->setViewMode(viewMode);
    return true;
}

QCursor LoadAnimatedCursor(const QString &name)
{
    // The result is always one of two standard shapes: the busy cursor when the name matches HORSE
    // under CodePage1250::sameText, the wait cursor for any other name.
    return QCursor(CodePage1250::sameText(name, u"HORSE") ? Qt::BusyCursor : Qt::WaitCursor);
}

// ---- Data grids ---------------------------------------------------------------

namespace {

QList<int> visibleColumns(const QTableView *grid)
{
    // Walks visual positions, so the logical indices come in on-screen order and last() is the
    // rightmost shown column even after the user moves sections.
    QList<int> columns;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

bool titlesShown(const QTableView *grid)
{
    return !grid->horizontalHeader()->isHidden();
}

int indicatorWidth(const QTableView *grid)
{
    if (grid->verticalHeader()->isHidden())
        return 0;
    return grid->showGrid() ? 12 : 11;
}

QString columnTitle(const QTableView *grid, int column)
{
    const QAbstractItemModel *model = grid->model();
    // Without a model the title is empty, and titleWidth then measures empty text.
    return model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

int titleWidth(const QTableView *grid, int column)
{
    return TextPixelWidth(columnTitle(grid, column), grid->horizontalHeader()->font());
}

// Width of the column's content in the current record (the first record
// when none is current), measured as the grid sizes its columns.
int contentWidth(const QTableView *grid, int column, bool digitsOnly, bool wholeView = false)
{
    const QAbstractItemModel *model = grid->model();
    const bool titles = titlesShown(grid);
    const QFontMetrics metrics(grid->font());
    // A column with no kind in its header data is measured as text.
    int kind = GridTextField;
    QString value;
    int displayWidth = -1;
    if (model) {
        const QVariant kindData = model->headerData(column, Qt::Horizontal, GridFieldKindRole);
        if (kindData.isValid())
            kind = kindData.toInt();
        // Row 0 is read when no index is current. An empty model leaves value empty.
        int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        if (row < model->rowCount())
            value = model->data(model->index(row, column), Qt::DisplayRole).toString();
        const QVariant widthData = model->headerData(column, Qt::Horizontal, GridDisplayWidthRole);
        if (widthData.isValid())
            displayWidth = widthData.toInt();
    }
    // Without a display width in the header data, the value's character count is used: "12345"
    // gives 5.
    if (displayWidth < 0)
        displayWidth = int(value.length());

    int width;
    // A no-field column measures one '0'. A text column measures its actual value unless
    // digitsOnly is set. Any other case multiplies displayWidth by one digit's advance, '1' when
    // titles show and digitsOnly is off: a display width of 6 with a 7-pixel digit gives 42.
    if (kind == GridNoField) {
        width = metrics.horizontalAdvance(QLatin1Char('0'));
    } else if (kind == GridTextField && !digitsOnly) {
        width = TextPixelWidth(value, grid->font());
        // Without titles, an empty text value still gets at least the width of one space.
        if (!titles)
            width = std::max(width, metrics.horizontalAdvance(QLatin1Char(' ')));
    } else {
        const QChar digit = titles && !digitsOnly ? QLatin1Char('1') : QLatin1Char('0');
        width = displayWidth * metrics.horizontalAdvance(digit);
    }
    // With titles shown, no column is measured narrower than its title.
    if (titles)
        width = std::max(width, titleWidth(grid, column));
    if (wholeView && model) {
        // What the rows in view need to be drawn without an ellipsis (the
        // cell's text margins included), and the title as the header draws
        // it. Only those rows are read: a long table stays unread.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1)
                            + (grid->showGrid() ? 1 : 0);
        const int rows = model->rowCount();
        const int first = std::max(0, grid->rowAt(0));
        // rowAt gives -1 when the viewport's bottom row lies past the last row. The last row is
        // then estimated from the default row height, capped at the final row.
        int last = grid->rowAt(grid->viewport()->height() - 1);
        if (last < 0) {
            const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
            // With rows at 0 this gives -1, and the loop below reads nothing.
            last = std::min(rows - 1, first + grid->viewport()->height() / rowHeight);
        }
        for (int row = first; row <= last && row < rows; ++row) {
            const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            width = std::max(width, metrics.horizontalAdvance(text) + margins);
        }
        if (titles)
            width = std::max(width, grid->horizontalHeader()->sectionSizeHint(column));
    }
    return width;
}

// The whole shortfall goes to the last visible column: a total of 480 against a fill of 500 widens
// it by 20. Nothing happens with no visible column or no shortfall.
void widenLastToFill(QTableView *grid, const QList<int> &columns, int fill)
{
    const int total = GridColumnsWidth(grid);
    if (columns.isEmpty() || total >= fill)
        return;
    const int last = columns.last();
    grid->setColumnWidth(last, grid->columnWidth(last) + fill - total);
}

} // namespace

// Three 100-pixel columns with grid lines and a row header give 12 + 3*101 = 315.
int GridColumnsWidth(const QTableView *grid)
{
    if (!grid)
        return 0;
    const int lines = grid->showGrid() ? 1 : 0;
    int total = indicatorWidth(grid);
    for (int column : visibleColumns(grid))
        total += grid->columnWidth(column) + lines;
    return total;
}

// With a row header, grid lines and three columns, a 300-pixel viewport gives 300 + 12 + 3 = 315.
// This matches GridColumnsWidth exactly when the columns fill the viewport.
int GridFillWidth(const QTableView *grid)
{
    if (!grid)
        return 0;
    // The indicator and the line pixels are counted by GridColumnsWidth but
    // take no room in the viewport.
    const int lines = grid->showGrid() ? int(visibleColumns(grid).size()) : 0;
    return grid->viewport()->width() + indicatorWidth(grid) + lines;
}

// Returns 0 both when no column is visible and when logical column 0 is the rightmost.
int GridLastVisibleColumn(const QTableView *grid)
{
    if (!grid)
        return 0;
    const QList<int> columns = visibleColumns(grid);
    return columns.isEmpty() ? 0 : columns.last();
}

// Returns true when it widened the last column or removed the whole excess. It returns false for
// no visible column, an exact fit, an excess with titles hidden, or an excess left once every
// column is down to its title width.
bool FitGridColumns(QTableView *grid, int keptColumn)
{
    if (!grid)
        return false;
    const QList<int> columns = visibleColumns(grid);
    if (columns.isEmpty())
        return false;
    const int total = GridColumnsWidth(grid);
    const int fill = GridFillWidth(grid);
    if (total < fill) {
        widenLastToFill(grid, columns, fill);
        return true;
    }
    if (total > fill && titlesShown(grid)) {
        int excess = total - fill;
        // Columns shrink from the rightmost leftwards until the excess is gone.
        for (int i = int(columns.size()) - 1; i >= 0 && excess > 0; --i) {
            const int column = columns.at(i);
            // A column is spared when its logical index equals keptColumn - 1, so keptColumn 3
            // spares column 2 and keptColumn 0 spares none.
            if (column + 1 == keptColumn)
                continue;
            const int width = grid->columnWidth(column);
            // A column is never cut below its title width, or below its current width if that is
            // already narrower. Width 120 with a title of 80 loses 30 when the excess is 30, and
            // 40 when it is 50.
            const int floor = std::min(width, titleWidth(grid, column));
            const int cut = std::min(width - floor, excess);
            if (cut > 0) {
                grid->setColumnWidth(column, width - cut);
                excess -= cut;
            }
        }
        return excess == 0;
    }
    return false;
}

// Returns the total column width while it still exceeds the fill width, and -1 otherwise,
// including for a null grid.
int AutoSizeGridColumns(QTableView *grid, bool force, bool wholeView)
{
    if (!grid)
        return -1;
    const QList<int> columns = visibleColumns(grid);
    const int fill = GridFillWidth(grid);
    // Unforced, columns are resized only when they overflow the viewport.
    if (force || GridColumnsWidth(grid) > fill) {
        for (int column : columns) {
            const int width = contentWidth(grid, column, false, wholeView);
            // The last column takes its measured width even when that is smaller; the others only
            // grow. widenLastToFill then gives the last column any room that remains.
            if (column == columns.last())
                grid->setColumnWidth(column, width);
            else if (width > grid->columnWidth(column))
                grid->setColumnWidth(column, width);
        }
        widenLastToFill(grid, columns, fill);
    }
    const int total = GridColumnsWidth(grid);
    return total > fill ? total : -1;
}

int GridPreferredWidth(const QTableView *grid, bool digitsOnly, bool wholeView)
{
    if (!grid)
        return 0;
    int total = 0;
    for (int column : visibleColumns(grid))
        total += contentWidth(grid, column, digitsOnly, wholeView) + 2;
    // Two 50-pixel columns with a 16-pixel scroll bar give 52 + 52 + 16 + 2 = 122.
    return total + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 2;
}

// ---- Button layout --------------------------------------------------------------

namespace {

// Spacing in pixels between buttons, between rows, and from a parent's edges.
constexpr int ButtonGap = 2;

// One laid-out button, with the keys it is sorted by and the rectangle computed for it.
struct TButtonSlot
{
    QAbstractButton *button = nullptr;
    QWidget *parent = nullptr;
    QString parentName;
    // The parent's position in the focus chain walked from the root. A widget off the chain gets
    // the number of widgets walked.
    int parentOrder = 0;
    // Buttons with different tags never share a row.
    int tag = 0;
    int tabOrder = 0;
    QRect target;   // in the parent's client coordinates
};

// Caption as drawn: "&&" is a literal ampersand, a single "&" marks the mnemonic.
QString displayedCaption(const QString &text)
{
    // "Save && &Exit" becomes "Save & Exit"; a trailing single "&" is dropped.
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                shown.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        shown.append(text.at(i));
    }
    return shown;
}

int clientWidth(const QWidget *parent)
{
    return parent->contentsRect().width();
}

int captionWidth(const QAbstractButton *button)
{
    // Without an icon, the caption width plus 8. With an icon, half the icon width rounded, three
    // times the Spacing property (4 when unset) and the caption: a 16-pixel icon and 40-pixel text
    // give 8 + 12 + 40 = 60.
    const int textWidth = TextPixelWidth(displayedCaption(button->text()), button->font());
    if (button->icon().isNull())
        return textWidth + 8;
    const QVariant spacingData = button->property("Spacing");
    const int spacing = spacingData.isValid() ? spacingData.toInt() : 4;
    return qRound(button->iconSize().width() / 2.0) + 3 * spacing + textWidth;
}

QList<TButtonSlot> collectButtons(QWidget *root, QWidget *onlyParent)
{
    QHash<const QWidget *, int> chainOrder;
    QWidget *w = root;
    int position = 0;
    // The walk stops on reaching a widget already seen, so a cyclic focus chain ends. position
    // ends up as the number of widgets visited.
    while (w && !chainOrder.contains(w)) {
        chainOrder.insert(w, position++);
        w = w->nextInFocusChain();
    }

    QList<TButtonSlot> entries;
    const QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // Only push and tool buttons with a parent, a positive tag, a focus policy other than
        // NoFocus and visibility relative to root are laid out. A given onlyParent limits them to
        // its direct children.
        if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button))
            continue;
        QWidget *parent = button->parentWidget();
        if (!parent || (onlyParent && parent != onlyParent))
            continue;
        const int tag = WidgetTag(button);
        if (tag <= 0 || button->focusPolicy() == Qt::NoFocus || !button->isVisibleTo(root))
            continue;
        TButtonSlot slot;
        slot.button = button;
        slot.parent = parent;
        slot.parentName = parent->objectName();
        slot.parentOrder = chainOrder.value(parent, position);
        slot.tag = tag;
        slot.tabOrder = chainOrder.value(button, position);
        int width = captionWidth(button);
        const int available = clientWidth(parent);
        // A caption as wide as the parent's client area or wider is cut to one pixel less than
        // that area.
        if (width >= available)
            width = available - 1;
        // A button that was explicitly resized keeps its height; otherwise its size hint's height
        // is used.
        const int height = button->testAttribute(Qt::WA_Resized) ? button->height() : button->sizeHint().height();
        slot.target = QRect(0, 0, width, height);
        entries.append(slot);
    }
    // Sorting is by parent name under CodePage1250::compareText, then the parent's focus position,
    // then tag, then focus order. The stable sort keeps findChildren order for full ties.
    std::stable_sort(entries.begin(), entries.end(), [](const TButtonSlot &a, const TButtonSlot &b) {
        const int byName = CodePage1250::compareText(a.parentName, b.parentName);
        if (byName != 0)
            return byName < 0;
        // Parents sharing a name are still kept apart.
        if (a.parentOrder != b.parentOrder)
            return a.parentOrder < b.parentOrder;
        if (a.tag != b.tag)
            return a.tag < b.tag;
        return a.tabOrder < b.tabOrder;
    });
    return entries;
}

// A run of buttons in one parent on one line: indices into the sorted entries, the run's top, and
// its tallest member's height.
struct TButtonRow
{
    QWidget *parent = nullptr;
    QList<int> members;   // indices into the entries
    int top = 0;
    int height = 0;
};

// Width a row needs: its buttons, the gaps between them and a margin on both sides.
int rowNeed(const QList<TButtonSlot> &entries, const TButtonRow &row)
{
    // Buttons 60, 70 and 80 wide give 2*2 + 2*2 + 210 = 218.
    int need = 2 * ButtonGap + ButtonGap * (int(row.members.size()) - 1);
    for (int index : row.members)
        need += entries.at(index).target.width();
    return need;
}

// Per parent, the width its widest row needs.
QHash<QWidget *, int> rowNeeds(const QList<TButtonSlot> &entries, const QList<TButtonRow> &rows)
{
    QHash<QWidget *, int> needs;
    for (const TButtonRow &row : rows)
        needs[row.parent] = std::max(needs.value(row.parent, 0), rowNeed(entries, row));
    return needs;
}

// Client height and tag of each parent, then the geometry of each button;
// only what changed is touched.
void applyLayout(const QList<TButtonSlot> &entries, const QList<TButtonRow> &rows, const QHash<QWidget *, int> &needs)
{
    QList<QWidget *> parents;
    QHash<QWidget *, int> bottoms;
    for (const TButtonRow &row : rows) {
        if (!parents.contains(row.parent))
            parents.append(row.parent);
        // Each parent's lowest row bottom decides its height.
        bottoms[row.parent] = std::max(bottoms.value(row.parent, 0), row.top + row.height);
    }
    for (QWidget *parent : parents) {
        const QMargins margins = parent->contentsMargins();
        // One row at top 2 with height 25, and top and bottom margins of 9, gives 27 + 4 + 18 =
        // 49.
        const int height = bottoms.value(parent) + 4 + margins.top() + margins.bottom();
        if (parent->height() != height) {
            // A window is resized; a panel keeps its height inside any layout.
            if (parent->isWindow())
                parent->resize(parent->width(), height);
            else
                parent->setFixedHeight(height);
        }
        // The parent's tag receives the width its widest row needs.
        SetWidgetTag(parent, needs.value(parent));
    }
    for (const TButtonSlot &slot : entries) {
        // Targets are relative to the client area, so they are shifted by the contents rectangle's
        // top-left before comparison.
        const QRect geometry = slot.target.translated(slot.parent->contentsRect().topLeft());
        if (slot.button->geometry() != geometry)
            slot.button->setGeometry(geometry);
    }
}

} // namespace

void ArrangeFormButtons(QWidget *window, int reserve, QWidget *onlyParent)
{
    if (!window)
        return;
    QList<TButtonSlot> entries = collectButtons(window, onlyParent);
    if (entries.isEmpty())
        return;

    QList<TButtonRow> rows;
    const auto startRow = [&rows](QWidget *parent, int top) { rows.append(TButtonRow{parent, {}, top, 0}); };
    for (int i = 0; i < entries.size(); ++i) {
        TButtonSlot &slot = entries[i];
        int left = ButtonGap;
        // A new parent starts a row at the top. A new tag starts a row below the previous one. The
        // same tag continues to the right of the previous button.
        if (i == 0 || slot.parent != entries.at(i - 1).parent) {
            startRow(slot.parent, ButtonGap);
        } else if (slot.tag != entries.at(i - 1).tag) {
            startRow(slot.parent, rows.last().top + rows.last().height + ButtonGap);
        } else {
            // A previous button whose right edge is 61 puts the next one at 64.
            left = entries.at(i - 1).target.right() + 1 + ButtonGap;
            // With client width 300 and reserve 20, a 40-pixel button at left 250 reaches 290 >
            // 280, so it wraps to a new row.
            if (left + slot.target.width() > clientWidth(slot.parent) - reserve) {
                left = ButtonGap;
                startRow(slot.parent, rows.last().top + rows.last().height + ButtonGap);
            }
        }
        TButtonRow &row = rows.last();
        slot.target.moveTo(left, row.top);
        row.members.append(i);
        row.height = std::max(row.height, slot.target.height());
    }

    // The parent's tag tells the width the natural rows need, so it is taken
    // before any button is widened.
    const QHash<QWidget *, int> needs = rowNeeds(entries, rows);

    // A nonzero reserve stretches buttons. A lone button spans the client area less the gaps, so a
    // 300-pixel client gives width 296 from left 2. Otherwise each row's last button is stretched
    // so that all rows of a parent end at the same right edge.
    if (reserve != 0) {
        if (entries.size() == 1) {
            TButtonSlot &only = entries[0];
            only.target.setLeft(ButtonGap);
            only.target.setWidth(clientWidth(only.parent) - 2 * ButtonGap);
        } else {
            QHash<QWidget *, int> rightEdges;
            for (const TButtonRow &row : rows) {
                const int right = entries.at(row.members.last()).target.right();
                rightEdges[row.parent] = std::max(rightEdges.value(row.parent, 0), right);
            }
            for (const TButtonRow &row : rows) {
                TButtonSlot &last = entries[row.members.last()];
                // The row already ending at that edge keeps its width.
                last.target.setRight(rightEdges.value(row.parent));
            }
        }
    }
    applyLayout(entries, rows, needs);
}

// Buttons are right-aligned. The walk runs from the last sorted entry, so it lands at the right
// edge, and earlier buttons with the same tag go leftwards. A new row is started below once a
// button's left edge would be at or below ButtonGap. No button is stretched here.
void ArrangeFrameButtons(QWidget *frame)
{
    if (!frame)
        return;
    QList<TButtonSlot> entries = collectButtons(frame, nullptr);
    if (entries.isEmpty())
        return;

    QList<TButtonRow> rows;
    const auto startRow = [&rows](QWidget *parent, int top) { rows.append(TButtonRow{parent, {}, top, 0}); };
    const int lastIndex = int(entries.size()) - 1;
    for (int i = lastIndex; i >= 0; --i) {
        TButtonSlot &slot = entries[i];
        const int width = slot.target.width();
        // Client width 300 and a 60-pixel button give left 238.
        const int rightAligned = clientWidth(slot.parent) - ButtonGap - width;
        int left = rightAligned;
        if (i == lastIndex || slot.parent != entries.at(i + 1).parent) {
            startRow(slot.parent, ButtonGap);
        } else if (slot.tag == entries.at(i + 1).tag) {
            left = entries.at(i + 1).target.left() - ButtonGap - width;
            if (left <= ButtonGap) {
                left = rightAligned;
                startRow(slot.parent, rows.last().top + rows.last().height + ButtonGap);
            }
        } else {
            startRow(slot.parent, rows.last().top + rows.last().height + ButtonGap);
        }
        TButtonRow &row = rows.last();
        slot.target.moveTo(left, row.top);
        // Prepending keeps members in entry order, so members.last() is the rightmost button of
        // the row.
        row.members.prepend(i);
        row.height = std::max(row.height, slot.target.height());
    }
    applyLayout(entries, rows, rowNeeds(entries, rows));
}

void RestoreMainWindowPlace(QWidget *window, QSplitter *splitter, QWidget *firstPanel)
{
    if (ReadSettingInt(QStringLiteral("FormWidth")) == 0)
        return;
    const int panel = ReadSettingInt(firstPanel->objectName() + QStringLiteral(".Width"), firstPanel->width());
    // The right side gets the rest of the current width but at least 100: a window of 800 with a
    // 750 panel gives 750 and 100.
    splitter->setSizes({panel, std::max(100, window->width() - panel)});
    // Left and top are the frame's, as SaveMainWindowPlace stores them: a
    // window placed by its inside would creep down by its title bar at every start.
    window->move(ReadSettingInt(QStringLiteral("FormLeft"), window->x()),
                 ReadSettingInt(QStringLiteral("FormTop"), window->y()));
    window->resize(ReadSettingInt(QStringLiteral("FormWidth"), window->width()),
                   ReadSettingInt(QStringLiteral("FormHeight"), window->height()));
}

void SaveMainWindowPlace(QWidget *window, const QList<QWidget *> &panels)
{
    // A minimised or maximised window leaves the stored place untouched, so the last normal place
    // is kept.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    if (SettingsProgram().isEmpty())
        return;   // the start never reached the per-user settings
    WriteSettingInt(QStringLiteral("FormTop"), window->y());
    WriteSettingInt(QStringLiteral("FormLeft"), window->x());
    WriteSettingInt(QStringLiteral("FormWidth"), window->width());
    WriteSettingInt(QStringLiteral("FormHeight"), window->height());
    for (QWidget *panel : panels)
        WriteSettingInt(panel->objectName() + QStringLiteral(".Width"), panel->width());
}
