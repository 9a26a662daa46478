/*
 * Builds a tabbed ribbon and keeps the state of its controls. The calls nest: addCategory returns
 * the scroller that addPanel needs, and addPanel returns the row that the button and slider
 * methods fill. Init comes after the categories are added, because it applies the configured rules
 * to the tabs that exist. User actions leave as signals carrying a command id, while the setters
 * called by the program change controls without sending those signals. Sliders and colour buttons
 * may repeat an id on several categories, so reading one takes the control on the current tab.
 */
#include "Ribbon.h"

#include "CommandTable.h"

#include "orvista/IniFile.h"
#include "orvista/RibbonRules.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// A topic category's data word is the classification mode the pane's tree
// commands send.
static_assert(int(orvista::kCategoryIntegrated) == int(cmd::kTreeIntegrated));
static_assert(int(orvista::kCategoryMonitoring) == int(cmd::kTreeMonitoring));

// A category's row of panels scrolls sideways in a window too narrow for
// it, instead of squeezing its buttons below their texts; the ribbon grows
// by the scroll bar while one is shown.
class CategoryScroller : public QScrollArea {
public:
    explicit CategoryScroller(QWidget* page)
    {
        setWidget(page);
        // The page fills the viewport when there is room but is not squeezed below its minimum
        // size, which is what makes the scroll bar come up.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override
    {
        const QSize page = widget()->sizeHint();
        return {page.width(), page.height() + barRoom()};
    }
    // The zero width lets the window become narrower than the row; the height is still held, so
    // the buttons are not cut off.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The height at a width: with the scroll bar when the row is wider, so
    // that the window's first layout already gives the bar its room (a
    // later one would move everything below the ribbon).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The row's least width decides, not its preferred one: with a least width of 900, a width
        // of 800 adds the bar's height and a width of 1000 adds nothing.
        const QSize least = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
        const int bar = least.width() > width ? horizontalScrollBar()->sizeHint().height() : 0;
        return widget()->sizeHint().height() + bar;
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        // The size hint depends on m_barShown, so the layout is told only when the bar comes or
        // goes. Doing it on every resize would ask for needless layout passes.
        if (m_barShown != horizontalScrollBar()->isVisible()) {
            m_barShown = horizontalScrollBar()->isVisible();
            updateGeometry();
        }
    }

private:
    int barRoom() const { return m_barShown ? horizontalScrollBar()->sizeHint().height() : 0; }
    bool m_barShown = false;
};

} // namespace

Ribbon::Ribbon(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int Ribbon::heightForWidth(int width) const
{
    // The tab widget measures its pages at its width less its frame, but
    // in document mode a page takes the whole width: measured narrower, a
    // row that just fits would be given a scroll bar's room it never shows.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QSize frame = style()->sizeFromContents(QStyle::CT_TabWidget, &option, QSize(0, 0), this);
    return QTabWidget::heightForWidth(documentMode() ? width + frame.width() : width);
}

QWidget* Ribbon::addCategory(const QString& name)
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // This stretch stays the last item of the row and keeps the panels to the left; addPanel
    // counts on it being there.
    layout->addStretch(1);
    auto* category = new CategoryScroller(page);
    int index = addTab(category, name);
    // The command a category sends when it becomes active, until its rule
    // names another.
    tabBar()->setTabData(index, cmd::kTreeIntegrated);
    return category;
}

QWidget* Ribbon::addPanel(QWidget* category, const QString& name)
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(2, 2, 2, 1);
    v->setSpacing(1);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    v->addWidget(row, 1);
    auto* label = new QLabel(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: palette(mid);"));
    v->addWidget(label);
    // The category must be a widget returned by addCategory, as the casts are unchecked. Inserting
    // at count() - 1 puts the panel before the stretch: with two panels the layout holds three
    // items, and the new one goes in at index 2.
    auto* layout =
        static_cast<QHBoxLayout*>(static_cast<QScrollArea*>(category)->widget()->layout());
    layout->insertWidget(layout->count() - 1, frame);
    return row;
}

QToolButton* Ribbon::addButton(QWidget* panel, QAction* action)
{
    auto* b = new QToolButton;
    b->setDefaultAction(action);
    // Chosen once, from the icon the action has now; an icon given to the action later does not
    // change the style.
    b->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly
                                                  : Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumHeight(44);
    panel->layout()->addWidget(b);
    return b;
}

QToolButton* Ribbon::addSplitButton(QWidget* panel, int id, const QString& text,
                                    const QList<QAction*>& items, int defaultItem)
{
    auto* b = new QToolButton;
    b->setText(text);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumHeight(44);
    b->setProperty("command", id);
    // -1 stands for no remembered item, so a click sends the default item until setSplitCommand
    // stores another.
    b->setProperty("remembered", -1);
    auto* menu = new QMenu(b);
    for (QAction* a : items)
        menu->addAction(a);
    b->setMenu(menu);
    // The remembered item is read at the click, not captured here, so the signal carries whatever
    // setSplitCommand stored last. Choosing from the menu only triggers that action and does not
    // change the remembered item by itself.
    connect(b, &QToolButton::clicked, this, [this, b, id] {
        int remembered = b->property("remembered").toInt();
        emit splitClicked(id, remembered >= 0 ? remembered : m_splitDefault.value(id));
    });
    m_split.insert(id, b);
    m_splitDefault.insert(id, defaultItem);
    panel->layout()->addWidget(b);
    return b;
}

QToolButton* Ribbon::addMenuButton(QWidget* panel, const QString& text,
                                   const QList<QAction*>& items)
{
    auto* b = new QToolButton;
    b->setText(text);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumHeight(44);
    auto* menu = new QMenu(b);
    // A null item is a separator.
    for (QAction* a : items) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    b->setMenu(menu);
    panel->layout()->addWidget(b);
    return b;
}

QSlider* Ribbon::addSlider(QWidget* panel, int id, const QString& label, int min, int max)
{
    panel->layout()->addWidget(new QLabel(label));
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QStringLiteral("slider-%1").arg(id));
    s->setRange(min, max);
    s->setFixedWidth(100);
    // Connected after setRange, which may move the value: a minimum of 10 lifts the initial 0 to
    // 10, and that must not go out as a move by the user.
    connect(s, &QSlider::valueChanged, this, [this, id](int v) { emit sliderMoved(id, v); });
    m_sliders.insert(id, s);
    panel->layout()->addWidget(s);
    return s;
}

void Ribbon::init(const orvista::IniFile& config)
{
    // Tab 0 is left out: it stays visible and keeps the command set by addCategory. A rule with a
    // negative command id leaves the tab's command alone but still decides whether the tab is
    // shown.
    for (int i = 1; i < count(); ++i) {
        orvista::CategoryRule rule = orvista::RibbonCategoryRule(tabText(i).toStdWString(), config);
        if (rule.commandId >= 0)
            tabBar()->setTabData(i, rule.commandId);
        setTabVisible(i, rule.shown);
    }
    if (count() > 1)
        setCurrentIndex(1);
}

int Ribbon::categoryCommand(int index) const { return tabBar()->tabData(index).toInt(); }

bool Ribbon::isCategoryShown(int index) const { return isTabVisible(index); }

// An unknown id is ignored, and the result is -1 in either case, so it tells the caller nothing.
int Ribbon::setSplitCommand(int id, const QString& text, const QString& tooltip,
                            const QString& description, int subCommand)
{
    if (QToolButton* b = m_split.value(id)) {
        b->setProperty("remembered", subCommand);
        b->setText(text);
        b->setToolTip(tooltip + QStringLiteral("\n") + description);
        b->setStatusTip(description);
    }
    return -1;
}

// -1 means either that there is no such button or that nothing is remembered yet; the default item
// is not returned here.
int Ribbon::getSplitCommand(int id) const
{
    QToolButton* b = m_split.value(id);
    return b ? b->property("remembered").toInt() : -1;
}

// Climbs from a control through its row, panel and page to the scroller, which is the widget the
// tab widget knows. Returns -1 for a widget outside the categories.
int Ribbon::categoryOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int index = indexOf(const_cast<QWidget*>(w));
        if (index >= 0)
            return index;
    }
    return -1;
}

// Returns -1 when the current category has no slider with this id, even if another category has
// one.
int Ribbon::getSliderPos(int id) const
{
    for (QSlider* s : m_sliders.values(id))
        if (categoryOf(s) == currentIndex())
            return s->value();
    return -1;
}

void Ribbon::setSliderPos(int id, int pos)
{
    for (QSlider* s : m_sliders.values(id))
        if (s->value() != pos) {
            // Without the blocker, sliderMoved would go out for each slider brought into step, as
            // if the user had dragged it.
            const QSignalBlocker quiet(s);
            s->setValue(pos);
        }
}

namespace {

// The picture of a colour button: a swatch of its colour.
QIcon swatch(const QColor& colour)
{
    QPixmap picture(16, 16);
    picture.fill(colour);
    QPainter p(&picture);
    p.setPen(QColor(96, 96, 96));
    // A one-pixel pen draws a rectangle one pixel larger than its size, so 15 by 15 puts the
    // outline on the outermost pixels, 0 and 15, of the 16-pixel picture.
    p.drawRect(0, 0, 15, 15);
    return QIcon(picture);
}

// The palette of a colour button's menu: the standard colours, black
// among them.
constexpr QRgb kPalette[] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x800000, 0xFF0000,
                             0xFF8000, 0xFFFF00, 0x808000, 0x00FF00, 0x008000, 0x00FFFF,
                             0x008080, 0x0000FF, 0x000080, 0xFF00FF, 0x800080, 0x804000};

} // namespace

QToolButton* Ribbon::addColourButton(QWidget* panel, int id, const QString& text, QColor initial)
{
    auto* b = new QToolButton;
    b->setText(text);
    b->setObjectName(QStringLiteral("colour-%1").arg(id));
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumHeight(44);
    b->setProperty("command", id);
    b->setProperty("colour", initial);
    b->setIcon(swatch(initial));
    auto* menu = new QMenu(b);
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // A click on a widget inside the menu does not close it, hence the hide. The colour dialog
    // returns an invalid colour when cancelled, which changes nothing. The new colour is stored
    // before the signal, so a receiver that asks for the button's colour gets the new one. Other
    // buttons with the same id keep theirs until setColourButtons is called.
    auto choose = [this, b, menu, id](const QColor& colour) {
        menu->hide();
        if (!colour.isValid())
            return;
        b->setProperty("colour", colour);
        b->setIcon(swatch(colour));
        emit colourChosen(id);
    };
    int n = 0;
    for (QRgb rgb : kPalette) {
        // The palette values carry no alpha; this constructor ignores it and makes the colour
        // opaque.
        const QColor colour(rgb);
        auto* cell = new QToolButton;
        cell->setObjectName(QStringLiteral("swatch-%1").arg(rgb, 6, 16, QLatin1Char('0')));
        cell->setIcon(swatch(colour));
        cell->setAutoRaise(true);
        cell->setToolTip(colour.name());
        connect(cell, &QToolButton::clicked, this, [choose, colour] { choose(colour); });
        // Six cells to a row: the tenth colour has n = 9 and lands in row 1, column 3. The 18
        // colours fill three rows.
        layout->addWidget(cell, n / 6, n % 6);
        ++n;
    }
    auto* cells = new QWidgetAction(menu);
    cells->setDefaultWidget(grid);
    menu->addAction(cells);
    menu->addSeparator();
    QAction* more = menu->addAction(QStringLiteral("其他颜色..."));
    connect(more, &QAction::triggered, this, [this, b, choose] {
        choose(QColorDialog::getColor(b->property("colour").value<QColor>(), this,
                                      QStringLiteral("颜色")));
    });
    b->setMenu(menu);
    // The button's main part applies the colour it already shows, with the same signal as a new
    // choice.
    connect(b, &QToolButton::clicked, this, [this, id] { emit colourChosen(id); });
    m_colourButtons << b;
    panel->layout()->addWidget(b);
    return b;
}

QList<QToolButton*> Ribbon::colourButtons(int id) const
{
    QList<QToolButton*> found;
    for (QToolButton* b : m_colourButtons)
        if (b->property("command").toInt() == id)
            found << b;
    return found;
}

// Gives an invalid colour when the current category has no button with this id, so callers need to
// check isValid().
QColor Ribbon::colourButtonColour(int id) const
{
    for (QToolButton* b : colourButtons(id))
        if (categoryOf(b) == currentIndex())
            return b->property("colour").value<QColor>();
    return QColor();
}

// Brings the buttons of this id into step on all categories, without emitting colourChosen.
void Ribbon::setColourButtons(int id, const QColor& colour)
{
    for (QToolButton* b : colourButtons(id)) {
        b->setProperty("colour", colour);
        b->setIcon(swatch(colour));
    }
}
