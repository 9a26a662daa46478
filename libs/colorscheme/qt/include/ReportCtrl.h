#pragma once
// A report list whose cells can carry a colour swatch: a framed square in
// the cell's image slot, edited through the colour dialog, with the cell's
// text "r,g,b". Cells can also be edited in place; Tab moves the edit to
// the next column of the row (wrapping to the first), Up and Down to the
// row above or below, and scrolling drops an edit.
#include <QColor>
#include <QTableWidget>

#include <functional>

#include "ChromavenQtExport.h"

class QPushButton;

namespace Chromaven {

class CHROMAVENQT_API ReportCtrl : public QTableWidget {
    Q_OBJECT
public:
    // Where a swatch cell opens the colour dialog: on a double click (the
    // colour library's lists) or on the press of the left button.
    enum class ColourTrigger { DoubleClick, Press };
    static constexpr unsigned long kNoSwatch = 0xFFFFFFFFul;

    explicit ReportCtrl(QWidget* parent = nullptr,
                        ColourTrigger trigger = ColourTrigger::DoubleClick);

    // Both valid: that cell; a valid row: every column of it; a valid
    // column: that column of every row; neither: every cell. kNoSwatch
    // stands for the window-text colour here.
    void SetItemSwatchColor(int row, int column, unsigned long colour);
    // The cell's swatch (COLORREF 0x00BBGGRR), kNoSwatch when it has none.
    unsigned long ItemSwatchColor(int row, int column) const;
    void ClearItemSwatch(int row, int column);

    // Colours open the dialog only while this is on; off at first.
    void SetColourEditEnabled(bool on) { m_colourEdit = on; }
    bool ColourEditEnabled() const { return m_colourEdit; }
    // In-place text editing; off at first. While on, a click into the row
    // that is already selected and focused edits the clicked cell (not when
    // the click changed a check box or ended another edit), a click ends an
    // edit going on, keeping what was typed, and, in the button mode, once
    // a cell has been edited every click edits the clicked cell with the
    // button beside it. Space does nothing while no cell is edited.
    void SetTextEditEnabled(bool on);
    bool TextEditEnabled() const { return editTriggers() != NoEditTriggers; }

    // The colour dialog; tests put their own chooser here. Answers false on
    // Cancel.
    using ColourChooser = std::function<bool(const QColor& initial, QColor& chosen)>;
    void SetColourChooser(ColourChooser chooser) { m_chooser = std::move(chooser); }

    // Text "%d,%d,%d" of a COLORREF's red, green and blue.
    static QString ColourText(unsigned long colour);
    static QColor ToQColor(unsigned long colour);
    static unsigned long FromQColor(const QColor& colour);

    // With the button mode on, a cell edited in place shows a ">>>" button
    // at the right end of its row; clicking it sends buttonClicked.
    void SetButtonMode(bool on) { m_buttonMode = on; }
    bool ButtonMode() const { return m_buttonMode; }
    // Starts an edit of the cell with the button beside it; false when
    // editing is off or the cell is out of range.
    bool StartButtonEdit(int row, int column);
    // Ends it, keeping the typed text when `commit`; answers whether the
    // cell's text changed.
    bool EndButtonEdit(bool commit);
    QWidget* EditButton() const;

    // The cell being edited in place, or (-1, -1), and its edit box.
    QPoint EditCell() const;
    QWidget* EditBox() const { return m_editor; }

signals:
    // A swatch took a colour from the dialog.
    void swatchChanged(int row, int column, unsigned long colour);
    // An in-place edit changed a cell's text.
    void cellTextCommitted(int row, int column);
    // The ">>>" button of the edited cell was clicked.
    void buttonClicked(int row, int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void changeEvent(QEvent* event) override;

private:
    bool EditColourAt(const QPoint& pos);
    void MoveEdit(int rows);
    void PlaceButton();
    void FitRowsToFont();

    ColourTrigger m_trigger;
    bool m_colourEdit = false;
    ColourChooser m_chooser;
    QWidget* m_editor = nullptr;
    QPersistentModelIndex m_editIndex;
    QString m_editStartText;
    bool m_buttonMode = false;
    QPushButton* m_button = nullptr;
    bool m_hadEdit = false; // an edit box was made once
    // What a left press found, for its release: the cell, whether an edit
    // was going on, whether the row was already selected and focused, and
    // the cell's check state.
    struct Press {
        QPersistentModelIndex cell;
        bool wasEditing = false;
        bool rowWasCurrent = false;
        QVariant check;
    } m_press;
};

} // namespace Chromaven
