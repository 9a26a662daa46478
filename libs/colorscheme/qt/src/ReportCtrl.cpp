/*
 * Keeps a colour in a table cell's own data, paints it beside the text, lets a chooser replace it,
 * and runs in-place text edits. A left press records the clicked cell's state before the table
 * reacts, and the release uses that record to decide whether an edit starts. Edits begun by key,
 * click or code pass through edit(), which notes the edit box, the cell and its starting text;
 * closeEditor() forgets the box and reports a text that differs. Typed text is kept only if
 * commitData() runs before closeEditor().
 */
#include "ReportCtrl.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace Chromaven {
namespace {

// The colour is stored in the item as a qulonglong under this role; an invalid variant means the
// cell has no swatch.
constexpr int kSwatchRole = Qt::UserRole + 101;
constexpr int kSlotWidth = 16; // the image slot the swatch is drawn in

// Draws the swatch in the image slot, then the cell as usual beside it.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant swatch = index.data(kSwatchRole);
        if (!swatch.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Background first, so the square sits on the cell's own colour.
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>())
            painter->fillRect(option.rect, background.value<QBrush>());
        QStyleOptionViewItem rest = option;
        // The standard painting starts 18 pixels further right, so neither text nor selection
        // covers the slot.
        rest.rect.setLeft(option.rect.left() + kSlotWidth + 2);
        QStyledItemDelegate::paint(painter, rest, index);

        QRect square = option.rect;
        if (square.width() > 0)
            square.setRight(square.left() + kSlotWidth + 1);
        // For a cell whose left edge is 0 the right edge was set to 17, and this leaves a square
        // from 1 to 15.
        square.adjust(1, 1, -2, -2);
        painter->save();
        painter->fillRect(square, ReportCtrl::ToQColor(swatch.toULongLong()));
        painter->setPen(QPen(option.palette.color(QPalette::Dark), 1));
        painter->drawLine(square.bottomLeft(), square.bottomRight());
        painter->drawLine(square.topLeft(), square.topRight());
        painter->drawLine(square.topLeft(), square.bottomLeft());
        painter->drawLine(square.topRight(), square.bottomRight());
        painter->restore();
    }
};

} // namespace

ReportCtrl::ReportCtrl(QWidget* parent, ColourTrigger trigger)
    : QTableWidget(parent),
      m_trigger(trigger)
{
    // The view does not own its delegate, so the parent passed here is what deletes it.
    setItemDelegate(new SwatchDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    setShowGrid(true);
    FitRowsToFont();
    m_chooser = [this](const QColor& initial, QColor& chosen) {
        const QColor c = QColorDialog::getColor(initial, this);
        // Cancel gives an invalid colour; `chosen` is then left untouched.
        if (!c.isValid())
            return false;
        chosen = c;
        return true;
    };
}

void ReportCtrl::SetTextEditEnabled(bool on)
{
    // Clicks start edits through the press and release below.
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed : QAbstractItemView::NoEditTriggers);
}

QString ReportCtrl::ColourText(unsigned long c)
{
    // Red is the lowest byte: 0x00336699 gives "153,102,51".
    return QStringLiteral("%1,%2,%3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

QColor ReportCtrl::ToQColor(unsigned long c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

unsigned long ReportCtrl::FromQColor(const QColor& c)
{
    return static_cast<unsigned long>(c.red()) | (static_cast<unsigned long>(c.green()) << 8) |
           (static_cast<unsigned long>(c.blue()) << 16);
}

void ReportCtrl::SetItemSwatchColor(int row, int column, unsigned long colour)
{
    // Where unsigned long has 64 bits, -1 is not equal to 0xFFFFFFFF, so both forms are tested.
    if (colour == kNoSwatch || colour == static_cast<unsigned long>(-1))
        colour = FromQColor(palette().color(QPalette::WindowText));
    const bool rowOk = row >= 0 && row < rowCount();
    const bool columnOk = column >= 0 && column < columnCount();
    // An index out of range on either side widens to the whole axis: in a table of 3 rows and 2
    // columns, (-1, 1) covers rows 0 to 2 of column 1.
    const int r0 = rowOk ? row : 0, r1 = rowOk ? row + 1 : rowCount();
    const int c0 = columnOk ? column : 0, c1 = columnOk ? column + 1 : columnCount();
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            QTableWidgetItem* it = item(r, c);
            // A cell that was never filled has no item; the table takes ownership of the one made
            // here.
            if (!it) {
                it = new QTableWidgetItem;
                setItem(r, c, it);
            }
            it->setData(kSwatchRole, QVariant::fromValue<qulonglong>(colour));
        }
    viewport()->update();
}

unsigned long ReportCtrl::ItemSwatchColor(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    const QVariant v = it ? it->data(kSwatchRole) : QVariant();
    return v.isValid() ? static_cast<unsigned long>(v.toULongLong()) : kNoSwatch;
}

void ReportCtrl::ClearItemSwatch(int row, int column)
{
    if (QTableWidgetItem* it = item(row, column))
        it->setData(kSwatchRole, QVariant());
}

// True means the position holds an editable swatch, even when the chooser was cancelled and
// nothing changed.
bool ReportCtrl::EditColourAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !m_colourEdit)
        return false;
    const unsigned long current = ItemSwatchColor(index.row(), index.column());
    if (current == kNoSwatch)
        return false;
    QColor chosen;
    if (!m_chooser || !m_chooser(ToQColor(current), chosen))
        return true;
    const unsigned long k = FromQColor(chosen);
    SetItemSwatchColor(index.row(), index.column(), k);
    // A changed colour ends the column's sort order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // With sorting on, a new text in the sorted column could move the row, so the sort indicator
    // is cleared before the text is written. The item exists, because a swatch was read from it
    // above.
    item(index.row(), index.column())->setText(ColourText(k));
    emit swatchChanged(index.row(), index.column(), k);
    return true;
}

void ReportCtrl::mousePressEvent(QMouseEvent* event)
{
    // A press of another button leaves this record empty, so its release starts no edit.
    m_press = Press();
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex hit = indexAt(pos);
    m_press.cell = hit;
    m_press.wasEditing = m_editor != nullptr;
    // Focus, current row and selection must be read before the base class handles the press, which
    // changes them.
    m_press.rowWasCurrent = hit.isValid() && hasFocus() && currentIndex().row() == hit.row() &&
                            selectionModel()->isRowSelected(hit.row(), QModelIndex());
    m_press.check = hit.isValid() ? hit.data(Qt::CheckStateRole) : QVariant();
    // A click ends an edit going on, keeping what was typed.
    if (m_editor) {
        // closeEditor() clears m_editor, hence the local copy. wasEditing was recorded earlier, so
        // the release still knows this click ended an edit.
        QWidget* editor = m_editor;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    }
    if (m_trigger == ColourTrigger::Press)
        EditColourAt(pos);
    QTableWidget::mousePressEvent(event);
}

// Check boxes change on the release, so the edit that a click starts is
// decided here.
void ReportCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first because it toggles the check box; the comparison below needs the
    // new state.
    QTableWidget::mouseReleaseEvent(event);
    const Press press = m_press;
    m_press = Press();
    // A press dragged to another cell starts no edit.
    if (event->button() != Qt::LeftButton || !TextEditEnabled() || !press.cell.isValid() ||
        indexAt(event->position().toPoint()) != press.cell)
        return;
    const QModelIndex cell = press.cell;
    // This path skips the check-box and current-row tests that guard the plain edit below.
    if (m_buttonMode && m_hadEdit) {
        StartButtonEdit(cell.row(), cell.column());
        return;
    }
    const bool checkChanged = cell.data(Qt::CheckStateRole) != press.check;
    if (!checkChanged && !press.wasEditing && press.rowWasCurrent && !m_editor)
        edit(cell, AllEditTriggers, event);
}

void ReportCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !m_editor) {
        // Accepting the key keeps it from the base class and from the parent widget.
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void ReportCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_trigger == ColourTrigger::DoubleClick && event->button() == Qt::LeftButton)
        EditColourAt(event->position().toPoint());
    QTableWidget::mouseDoubleClickEvent(event);
}

QPoint ReportCtrl::EditCell() const
{
    // x is the column and y the row. m_editIndex outlives the edit, so m_editor is what tells
    // whether one is going on.
    return m_editor && m_editIndex.isValid() ? QPoint(m_editIndex.column(), m_editIndex.row())
                                             : QPoint(-1, -1);
}

bool ReportCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTableWidget::edit(index, trigger, event);
    // The base class also answers true when the delegate merely used the event, as for a toggled
    // check box; the state shows whether an edit box really opened.
    if (started && state() == EditingState) {
        m_hadEdit = true;
        m_editIndex = index;
        m_editStartText = index.data().toString();
        m_editor = indexWidget(index);
        if (!m_editor)
            m_editor = viewport()->findChild<QLineEdit*>();
        if (m_editor)
            m_editor->installEventFilter(this);
        if (m_buttonMode)
            PlaceButton();
    }
    return started;
}

// The button takes the last 20 pixels of the edited row; the edit box ends
// before it.
void ReportCtrl::PlaceButton()
{
    if (!m_editor || !m_editIndex.isValid())
        return;
    if (!m_button) {
        m_button = new QPushButton(QStringLiteral(">>>"), viewport());
        m_button->setFont(font());
        // The cell is looked up at the time of the click, so this one connection serves whichever
        // cell is being edited.
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (m_editIndex.isValid())
                emit buttonClicked(m_editIndex.row(), m_editIndex.column());
        });
    }
    const QRect cell = visualRect(m_editIndex);
    const int right = viewport()->width();
    // In a viewport 300 pixels wide the button starts at x = 280, whichever column is edited.
    m_button->setGeometry(right - 20, cell.top(), 20, cell.height());
    QRect box = m_editor->geometry();
    if (box.right() > right - 20)
        box.setRight(right - 20);
    m_editor->setGeometry(box);
    m_button->show();
    m_button->raise();
}

QWidget* ReportCtrl::EditButton() const { return m_button; }

bool ReportCtrl::StartButtonEdit(int row, int column)
{
    if (!TextEditEnabled() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    if (m_button && m_button->isVisible())
        EndButtonEdit(true);
    const QModelIndex index = model()->index(row, column);
    clearSelection();
    setCurrentIndex(index);
    selectRow(row);
    if (!edit(index, AllEditTriggers, nullptr))
        return false;
    // edit() places the button only in button mode; this call shows it when that mode is off.
    PlaceButton();
    return m_button != nullptr;
}

bool ReportCtrl::EndButtonEdit(bool commit)
{
    if (!m_editor || !m_button)
        return false;
    const QModelIndex index = m_editIndex;
    QWidget* editor = m_editor;
    if (commit)
        commitData(editor);
    closeEditor(editor, commit ? QAbstractItemDelegate::SubmitModelCache
                               : QAbstractItemDelegate::RevertModelCache);
    return index.isValid() && index.data().toString() != m_editStartText;
}

void ReportCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base class may open the next cell's edit box before it returns, as after Tab, and edit()
    // then overwrites these members. So the old values are copied, and the box and button dropped,
    // before that call; doing it afterwards would wipe out the new edit.
    const QModelIndex index = m_editIndex;
    const QString before = m_editStartText;
    m_editor = nullptr;
    if (m_button)
        m_button->hide();
    QTableWidget::closeEditor(editor, hint);
    if (index.isValid() && index.data().toString() != before)
        emit cellTextCommitted(index.row(), index.column());
}

// Tab moves along the row and wraps to its first column.
QModelIndex ReportCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && columnCount() > 0) {
        if (action == MoveNext)
            return model()->index(current.row(), (current.column() + 1) % columnCount());
        if (action == MovePrevious)
            return model()->index(current.row(),
                                  (current.column() + columnCount() - 1) % columnCount());
    }
    return QTableWidget::moveCursor(action, modifiers);
}

void ReportCtrl::MoveEdit(int rows)
{
    const QModelIndex from = m_editIndex;
    const int row = from.row() + rows;
    if (!m_editor || row < 0 || row >= rowCount())
        return;
    QWidget* editor = m_editor;
    commitData(editor);
    // NoHint keeps the base class from opening an edit box of its own choice.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex to = model()->index(row, from.column());
    setCurrentIndex(to);
    // Scrolling must come before the new edit, since scrollContentsBy() closes an open one.
    scrollTo(to);
    edit(to, AllEditTriggers, nullptr);
}

bool ReportCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // In the first row Up, and in the last row Down, is not taken here and goes on to the edit
        // box.
        if ((key == Qt::Key_Up && m_editIndex.row() > 0) ||
            (key == Qt::Key_Down && m_editIndex.row() + 1 < rowCount())) {
            MoveEdit(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// Rows are as high as the list's font, and follow it when it changes.
void ReportCtrl::FitRowsToFont()
{
    verticalHeader()->setMinimumSectionSize(1);
    // A font 14 pixels high gives rows of max(14, 16) + 2 = 18, one of 22 gives 24; the slot width
    // is the floor so that small fonts leave room for the swatch.
    verticalHeader()->setDefaultSectionSize(std::max(QFontMetrics(font()).height(), kSlotWidth) +
                                            2);
}

void ReportCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FitRowsToFont();
    QTableWidget::changeEvent(event);
}

// Scrolling drops an edit with what was typed.
void ReportCtrl::scrollContentsBy(int dx, int dy)
{
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    QTableWidget::scrollContentsBy(dx, dy);
}

} // namespace Chromaven
