// The colour dialogs and the swatch list as a user meets them: clicks,
// keys and the colour dialog, checked in the widgets and their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "ColorScheme.h"
#include "ReportCtrl.h"
#include "SchemeDialogs.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

using namespace Chromaven;

namespace {

// Every test calls this first, since widgets need an application object. The first call creates
// it, later calls return the same one, and it is kept until the process ends.
QApplication* application()
{
    // QApplication holds on to argc and argv by reference, so they must live as long as it does;
    // static storage sees to that.
    static int argc = 1;
    static char name[] = "chromaven_dialogs_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // The platform is read when the application is constructed, so the variable has to be set
        // before that. Without an X display the windows are drawn offscreen.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(qApp);
}

// A list of `rows` rows, two columns, colours in column 1.
void fill(ReportCtrl& list, int rows)
{
    // The text of each cell is its own row and column, such as 2/1, so a test can tell that a cell
    // kept its text after an edit was dropped.
    list.setColumnCount(2);
    list.setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 2; ++c)
            list.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1/%2").arg(r).arg(c)));
}

// A key pressed and released in the widget.
void pressKey(QWidget* widget, Qt::Key key)
{
    // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
    ASSERT_NE(widget, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    // The press may have moved the edit to another cell and closed the widget it was sent to, so
    // the release goes to whatever has the focus now.
    if (QWidget* now = QApplication::focusWidget())
        QApplication::sendEvent(now, &release);
}

// Typed character by character, as an input method hands them over.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 and the character travels as the event's text, which also works for
        // Chinese characters that have no key of their own. A line edit treats this as user typing
        // and emits textEdited.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// visualRect answers in viewport coordinates, so the clicks that use this point are sent to
// list.viewport(), not to the list.
QPoint cellCentre(const ReportCtrl& list, int row, int column)
{
    return list.visualRect(list.model()->index(row, column)).center();
}

// With VY_SCREENSHOT_DIR set, the window is also saved there as a picture.
void screenshot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("VY_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

// Runs `act` on the next modal dialog, within a bound.
void onNextModal(std::function<void(QWidget*)> act)
{
    // The timer fires inside the event loop that the dialog's exec() runs. This must therefore be
    // called before the line that opens the dialog, as that line does not return until the dialog
    // is closed.
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        QWidget* w = QApplication::activeModalWidget();
        // Polls until a dialog is up. After 20 seconds it gives up without calling act, so a test
        // that depends on act has to check for its effect.
        if (!w && clock.elapsed() < 20000)
            return;
        // Stopped before act runs, because act may process events itself, as the SchemeView test
        // does with qWait, and a live timer would then call it a second time.
        timer->stop();
        timer->deleteLater();
        if (w)
            act(w);
    });
    timer->start(20);
}

// A uniquely named temporary folder owned by one test. The destructor removes it with its
// contents, also when a failed ASSERT leaves the test early.
class Folder {
public:
    Folder() : m_dir(vyplat::makeUniqueFolder(vyplat::tempFolder() + L"chromavenqt-")) {}
    ~Folder() { vyplat::removeFolderTree(m_dir); }
    std::wstring path(const wchar_t* name) const { return m_dir + L"/" + name; }

private:
    std::wstring m_dir;
};

} // namespace

// A row or column of -1 stands for all rows or all columns. Columns 2 and 3 have no items when the
// colours are set, since fill creates items for two columns only.
TEST(ChromavenReport, SwatchesWidenToRowsColumnsAndTheWholeList)
{
    application();
    ReportCtrl list;
    fill(list, 4);
    list.setColumnCount(4);
    const unsigned long none = ReportCtrl::kNoSwatch;
    list.SetItemSwatchColor(-1, 3, 0x0000FF);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(list.ItemSwatchColor(r, 3), 0x0000FFul);
    EXPECT_EQ(list.ItemSwatchColor(0, 2), none);
    list.SetItemSwatchColor(2, -1, 0x00FF00);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list.ItemSwatchColor(2, c), 0x00FF00ul);
    EXPECT_EQ(list.ItemSwatchColor(1, 0), none);
    // Set for the whole list, kNoSwatch reads back as the window text colour, whereas a cell that
    // was given no colour reads back as kNoSwatch itself.
    list.SetItemSwatchColor(-1, -1, none);
    const unsigned long text = ReportCtrl::FromQColor(list.palette().color(QPalette::WindowText));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list.ItemSwatchColor(r, c), text);
    // Red sits in the lowest byte: 0x56 is 86, 0x34 is 52 and 0x12 is 18.
    EXPECT_EQ(ReportCtrl::ColourText(0x123456), QStringLiteral("86,52,18")); // red first

    // Rows follow the list's font.
    QFont big = list.font();
    big.setPixelSize(40);
    list.setFont(big);
    // The height has to follow in both directions: at least 40 for 40-pixel text, and below 30
    // once the font is small again.
    EXPECT_GE(list.rowHeight(0), 40);
    big.setPixelSize(10);
    list.setFont(big);
    EXPECT_LT(list.rowHeight(0), 30);
}

TEST(ChromavenReport, ADoubleClickedSwatchTakesTheChosenColour)
{
    application();
    ReportCtrl list;
    fill(list, 3);
    list.resize(300, 200);
    list.SetItemSwatchColor(1, 1, 0xFF0000); // blue
    int asked = 0;
    QColor initial;
    // Takes the place of the colour dialog: it counts the calls, keeps the colour the list offers
    // as a start and answers orange. Returning true means that a colour was chosen.
    list.SetColourChooser([&](const QColor& from, QColor& chosen) {
        ++asked;
        initial = from;
        chosen = QColor(255, 128, 0);
        return true;
    });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Sorting down and then up brings the rows back to their first order, so cell 1,1 still holds
    // the swatch. It also sets the sort indicator, which the colour change is expected to clear.
    list.sortByColumn(0, Qt::DescendingOrder);
    list.sortByColumn(0, Qt::AscendingOrder);
    ASSERT_EQ(list.horizontalHeader()->sortIndicatorSection(), 0);

    // Off at first; a cell without a swatch never asks.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, 1, 1));
    EXPECT_EQ(asked, 0);
    list.SetColourEditEnabled(true);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, 0, 1));
    EXPECT_EQ(asked, 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, 1, 1));
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(initial, QColor(0, 0, 255));
    // From the low byte up, 255,128,0 is FF, 80, 00, which makes 0x0080FF.
    EXPECT_EQ(list.ItemSwatchColor(1, 1), 0x0080FFul);
    EXPECT_EQ(list.item(1, 1)->text(), QStringLiteral("255,128,0"));
    EXPECT_EQ(list.horizontalHeader()->sortIndicatorSection(), -1);
    screenshot(&list, "swatch-list.png");

    // The square is drawn in the cell's image slot.
    const QRect cell = list.visualRect(list.model()->index(1, 1));
    const QImage shot = list.viewport()->grab().toImage();
    // Eight pixels in from the cell's left edge lies inside the square. The same spot in row 0,
    // which has no swatch, must look different.
    EXPECT_EQ(QColor(shot.pixel(cell.left() + 8, cell.center().y())), QColor(255, 128, 0));
    const QRect other = list.visualRect(list.model()->index(0, 1));
    EXPECT_NE(QColor(shot.pixel(other.left() + 8, other.center().y())), QColor(255, 128, 0));

    // Cancel changes nothing.
    list.SetColourChooser([](const QColor&, QColor&) { return false; });
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, 1, 1));
    EXPECT_EQ(list.ItemSwatchColor(1, 1), 0x0080FFul);

    // Through the real colour dialog.
    ReportCtrl real;
    fill(real, 1);
    real.SetItemSwatchColor(0, 1, 0x000000);
    real.SetColourEditEnabled(true);
    real.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&real));
    bool sawDialog = false;
    // This list has no chooser set, so the double click opens the real dialog and waits until this
    // handler accepts it. sawDialog shows afterwards that the handler ran and met a QColorDialog.
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    QTest::mouseDClick(real.viewport(), Qt::LeftButton, {}, cellCentre(real, 0, 1));
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(real.item(0, 1)->text(), QStringLiteral("10,20,30"));

    // The program's lists open the dialog on a press.
    ReportCtrl pressed(nullptr, ReportCtrl::ColourTrigger::Press);
    fill(pressed, 1);
    pressed.SetItemSwatchColor(0, 0, 0);
    pressed.SetColourEditEnabled(true);
    int opened = 0;
    // The commas run in order: count the call, store white as the choice, then return true.
    pressed.SetColourChooser(
        [&](const QColor&, QColor& c) { return ++opened, c = Qt::white, true; });
    pressed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pressed));
    QTest::mouseClick(pressed.viewport(), Qt::LeftButton, {}, cellCentre(pressed, 0, 0));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(pressed.item(0, 0)->text(), QStringLiteral("255,255,255"));
}

// EditCell gives the column as x and the row as y, so QPoint(1, 2) is row 2, column 1. QPoint(-1,
// -1) means that nothing is being edited.
TEST(ChromavenReport, TabUpAndDownMoveTheEditAndScrollingDropsIt)
{
    application();
    ReportCtrl list;
    fill(list, 40);
    // Forty rows do not fit into 200 pixels, so the scroll bar has room to move further down.
    list.resize(300, 200);
    list.SetTextEditEnabled(true);
    int committed = 0;
    QObject::connect(&list, &ReportCtrl::cellTextCommitted, [&] { ++committed; });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setCurrentCell(2, 1);
    list.editItem(list.item(2, 1));
    ASSERT_EQ(list.EditCell(), QPoint(1, 2));

    ASSERT_NE(list.EditBox(), nullptr);
    // Setting the text by its Qt property spares the test from knowing the class of the edit box.
    list.EditBox()->setProperty("text", QStringLiteral("typed"));
    pressKey(list.EditBox(), Qt::Key_Tab); // last column: back to column 0 of the same row
    EXPECT_EQ(list.item(2, 1)->text(), QStringLiteral("typed"));
    EXPECT_EQ(list.EditCell(), QPoint(0, 2));
    EXPECT_EQ(committed, 1);

    ASSERT_NE(list.EditBox(), nullptr);
    // The edit box is fetched anew for each key, since the move to another cell may have put a
    // different widget in place.
    pressKey(list.EditBox(), Qt::Key_Down);
    EXPECT_EQ(list.EditCell(), QPoint(0, 3));
    pressKey(list.EditBox(), Qt::Key_Up);
    pressKey(list.EditBox(), Qt::Key_Up);
    EXPECT_EQ(list.EditCell(), QPoint(0, 1));

    ASSERT_NE(list.EditBox(), nullptr);
    list.EditBox()->setProperty("text", QStringLiteral("dropped"));
    // Scrolling ends the edit without storing it: the cell still reads 1/0, not the text just set.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + 5);
    EXPECT_EQ(list.EditCell(), QPoint(-1, -1));
    EXPECT_EQ(list.item(1, 0)->text(), QStringLiteral("1/0"));
}

TEST(ChromavenReport, TheButtonModeShowsTheButtonBesideTheEdit)
{
    application();
    ReportCtrl list;
    fill(list, 3);
    list.resize(300, 200);
    EXPECT_FALSE(list.StartButtonEdit(0, 0)); // editing is off
    list.SetTextEditEnabled(true);
    // The list has rows 0 to 2 and columns 0 and 1, so row 5 and column 2 are both outside it and
    // are refused.
    EXPECT_FALSE(list.StartButtonEdit(5, 0));
    EXPECT_FALSE(list.StartButtonEdit(0, 2));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(list.StartButtonEdit(1, 0));
    QWidget* button = list.EditButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // QRect::right is left + width - 1, so a button flush with the viewport's edge ends at width -
    // 1.
    EXPECT_EQ(button->geometry().right(), list.viewport()->width() - 1);
    EXPECT_LE(list.EditBox()->geometry().right(), button->geometry().left());
    QPoint clicked(-1, -1);
    QObject::connect(&list, &ReportCtrl::buttonClicked,
                     [&](int r, int c) { clicked = QPoint(c, r); });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, QPoint(0, 1));

    list.EditBox()->setProperty("text", QStringLiteral("kept"));
    // The result tells whether text was stored: true here, false when no edit is under way, and
    // false again below where the edit is dropped.
    EXPECT_TRUE(list.EndButtonEdit(true));
    EXPECT_EQ(list.item(1, 0)->text(), QStringLiteral("kept"));
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(list.EndButtonEdit(true)); // nothing being edited

    ASSERT_TRUE(list.StartButtonEdit(2, 1));
    list.EditBox()->setProperty("text", QStringLiteral("dropped"));
    EXPECT_FALSE(list.EndButtonEdit(false));
    EXPECT_EQ(list.item(2, 1)->text(), QStringLiteral("2/1"));

    // A click that starts an edit shows the button too in button mode.
    list.SetButtonMode(true);
    list.setCurrentCell(0, 1);
    // The pointer from the first edit is used again here: the button was hidden when that edit
    // ended, not destroyed.
    list.editItem(list.item(0, 1));
    EXPECT_TRUE(button->isVisible());
}

TEST(ChromavenReport, ClicksEditTheFocusedRowButNotOnACheckBoxOrWhenTheyEndAnEdit)
{
    application();
    ReportCtrl list;
    fill(list, 3);
    list.resize(300, 200);
    list.item(1, 0)->setFlags(list.item(1, 0)->flags() | Qt::ItemIsUserCheckable);
    list.item(1, 0)->setCheckState(Qt::Unchecked);
    int committed = 0;
    QObject::connect(&list, &ReportCtrl::cellTextCommitted, [&] { ++committed; });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Other test windows share the X server and no window manager hands out
    // activation, so make the list Qt's active window directly.
    QApplication::setActiveWindow(&list);
    list.setFocus();
    // The focus arrives through events, so the test has to wait for it before it clicks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }));
    auto click = [&](int row, int column) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(list, row, column));
    };

    // Editing off: clicks only select.
    click(2, 1);
    click(2, 1);
    EXPECT_EQ(list.EditCell(), QPoint(-1, -1));

    list.SetTextEditEnabled(true);
    click(0, 1); // another row: selected, not edited
    EXPECT_EQ(list.EditCell(), QPoint(-1, -1));
    click(0, 1); // the selected, focused row: edited at once
    ASSERT_EQ(list.EditCell(), QPoint(1, 0));

    // A click elsewhere ends the edit with what was typed and starts none.
    list.EditBox()->setProperty("text", QStringLiteral("typed"));
    click(2, 0);
    EXPECT_EQ(list.item(0, 1)->text(), QStringLiteral("typed"));
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(list.EditCell(), QPoint(-1, -1));

    // A click on the check box of the selected row turns it and edits nothing.
    click(1, 1);
    ASSERT_TRUE(list.selectionModel()->isRowSelected(1, QModelIndex()));
    const QRect cell = list.visualRect(list.model()->index(1, 0));
    // Ten pixels in from the left edge hits the check box rather than the text beside it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 10, cell.center().y()));
    ASSERT_EQ(list.item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(list.EditCell(), QPoint(-1, -1));
    // Space while nothing is edited does nothing, not even to the check box.
    list.setCurrentCell(1, 0);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(list.item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(list.EditCell(), QPoint(-1, -1));

    // In the button mode, after a first edit, every click edits the clicked
    // cell with the button beside it.
    list.SetButtonMode(true);
    // Row 1 was current until now, so outside the button mode this click would merely have
    // selected row 2.
    click(2, 1);
    EXPECT_EQ(list.EditCell(), QPoint(1, 2));
    ASSERT_NE(list.EditButton(), nullptr);
    EXPECT_TRUE(list.EditButton()->isVisible());
    click(0, 0);
    EXPECT_EQ(list.EditCell(), QPoint(0, 0));
    EXPECT_TRUE(list.EditButton()->isVisible());
}

TEST(ChromavenDialogs, TheEditorAddsRenamesAndDeletesAsTheUserTypes)
{
    application();
    CColorSchemeStore& store = CColorSchemeStore::Instance();
    Folder folder;
    const std::wstring file = folder.path(L"ColorSchemeFile.xml");
    // The store is opened before the dialog is built on it. The file does not exist yet, and the
    // checks below expect the defaults: 14 schemes, the first with 30 colours.
    ASSERT_TRUE(store.OpenOrCreate(file.c_str()));
    SchemeEditDialog dialog;
    std::vector<std::wstring> shown;
    // Collects the messages instead of showing modal boxes, which would hold up the test.
    // Returning true answers a question with Yes.
    dialog.SetMessageService([&](const CString& text, const CString&, MessageKind) {
        shown.push_back(text.GetString());
        return true;
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Combo()->count(), 14);
    EXPECT_EQ(dialog.List()->rowCount(), 30);
    // Written from blue to red, 8A is 138, 49 is 73 and DD is 221; the text shows red first.
    EXPECT_EQ(dialog.List()->item(0, 1)->text(), QStringLiteral("221,73,138")); // 8A49DD

    auto press = [&](const char* text) {
        // The whole caption is compared, so 新增 does not also press the button 新增行.
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text)) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << text;
    };
    // Nothing has been typed yet, and the name in the combo box is that of an existing scheme. The
    // editor asks for a new name and adds nothing.
    press("新增");
    EXPECT_EQ(shown.back(), L"请输入新方案的名称。");
    QLineEdit* edit = dialog.Combo()->lineEdit();
    // With the old name selected, the first character typed replaces it.
    edit->selectAll();
    typeText(edit, QStringLiteral("我的方案"));
    press("新增");
    // A new scheme is put first, becomes the selected one and starts without rows.
    EXPECT_EQ(dialog.Combo()->itemText(0), QStringLiteral("我的方案"));
    EXPECT_EQ(dialog.List()->rowCount(), 0);
    press("新增行");
    press("新增行");
    EXPECT_EQ(dialog.List()->rowCount(), 2);
    EXPECT_EQ(dialog.List()->item(1, 1)->text(), QStringLiteral("255,255,255"));

    // Renaming a scheme to the name it already has is refused too, with the message for an empty
    // name. The name of another scheme gets the message for duplicates.
    edit->selectAll();
    typeText(edit, QStringLiteral("我的方案"));
    press("改名");
    EXPECT_EQ(shown.back(), L"方案名称不能为空。");
    edit->selectAll();
    typeText(edit, QStringLiteral("红色系（标准）"));
    press("改名");
    EXPECT_EQ(shown.back(), L"方案名称不能重复。");
    edit->selectAll();
    typeText(edit, QStringLiteral("改过的"));
    press("改名");
    // The renamed scheme keeps its place. The count is the 14 defaults plus the one added, so the
    // refused attempts left nothing behind.
    EXPECT_EQ(dialog.Combo()->itemText(0), QStringLiteral("改过的"));
    EXPECT_EQ(dialog.Combo()->count(), 15);

    // Sorting the list by its colour column sorts the scheme's colours too.
    emit dialog.Combo()->activated(1);
    QTest::mouseClick(dialog.List()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(dialog.List()->columnViewportPosition(1) + 20, 5));
    std::vector<unsigned long> shownOrder;
    for (int r = 0; r < dialog.List()->rowCount(); ++r)
        shownOrder.push_back(dialog.List()->ItemSwatchColor(r, 1));
    EXPECT_EQ(dialog.Editor().Rows(), shownOrder);
    // Compared with the first scheme of a newly constructed store, to show that the click really
    // moved colours.
    EXPECT_NE(shownOrder, CColorSchemeStore().Schemes()[0].colours);
    EXPECT_TRUE(
        std::is_sorted(shownOrder.begin(), shownOrder.end(), [](unsigned long a, unsigned long b) {
            // Rows are ordered by their text and not by number, so 100,0,0 comes before 99,0,0.
            return ReportCtrl::ColourText(a) < ReportCtrl::ColourText(b);
        }));
    // Goes back to the added scheme, so that the deletion hits it and not a default one.
    emit dialog.Combo()->activated(0);

    press("删除");
    EXPECT_EQ(dialog.Combo()->count(), 14);
    EXPECT_EQ(dialog.Combo()->itemText(0), QStringLiteral("红色系（鲜艳）"));
    // The three refusals are the only messages in the whole run; the successful add, rename and
    // deletion raised none.
    EXPECT_EQ(shown.size(), 3u);
    screenshot(&dialog, "scheme-editor.png");
    dialog.reject();
}

TEST(ChromavenDialogs, TheExportedFunctionsAnswerTheUsersChoice)
{
    application();
    Folder folder;
    const std::wstring file = folder.path(L"ColorSchemeFile.xml");
    // A missing file is created with the defaults before the picker shows.
    onNextModal([&](QWidget* w) {
        auto* picker = qobject_cast<SchemeViewDialog*>(w);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(vyplat::pathKind(file), vyplat::PathKind::File);
        // setCurrentIndex changes the name shown but does not emit activated, and the dialog
        // fetches the colours only on that signal. The index has to be set first, because the
        // handler reads the current name.
        picker->Combo()->setCurrentIndex(2);
        QTest::qWait(1);
        emit picker->Combo()->activated(2);
        picker->accept();
    });
    const std::vector<unsigned long> scheme = SchemeView(file.c_str());
    ASSERT_EQ(scheme.size(), 30u);
    // Blue is FF, green CC and red 00, that is 0,204,255 in the list's notation.
    EXPECT_EQ(scheme.front(), 0xFFCC00ul); // "蓝色系（鲜艳）"

    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(SchemeView(CString()).empty());

    // The ramp picker: each strip shows its ramp with the first colour at
    // the right; OK answers the chosen ramp.
    onNextModal([](QWidget* w) {
        auto* picker = qobject_cast<ColourbarViewDialog*>(w);
        ASSERT_NE(picker, nullptr);
        RampStrip* strip = picker->Strip(14);
        const QImage image = strip->grab().toImage();
        const std::vector<unsigned long> ramp = GetColourbarByIndex(14);
        const int y = image.height() / 2;
        // Both samples lie inside the one-pixel black frame. The colours run from right to left,
        // so index 0 is looked for at the right end and index 16 at the left.
        EXPECT_EQ(QColor(image.pixel(image.width() - 3, y)), ReportCtrl::ToQColor(ramp[0]));
        EXPECT_EQ(QColor(image.pixel(2, y)), ReportCtrl::ToQColor(ramp[16]));
        // The click also unchecks the preset first button. Without it, OK would answer ramp 0 and
        // the comparison with ramp 3 would fail.
        QTest::mouseClick(picker->Button(3), Qt::LeftButton);
        screenshot(picker, "ramp-picker.png");
        picker->accept();
    });
    EXPECT_EQ(ColourbarView(CString()), GetColourbarByIndex(3));
    onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(ColourbarView(CString()).empty());
}
