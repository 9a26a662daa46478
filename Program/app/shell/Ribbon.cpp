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
#include <QGuiApplication>
#include <QScreen>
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
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <vector>
#include <functional>
#include <utility>

namespace {

// The drop-down of a collapsed panel; it says when it hides, so that the
// row it holds goes back into its panel before the drop-down goes.
class PanelPopup : public QFrame {
public:
    PanelPopup(QWidget* parent, std::function<void()> hidden)
        : QFrame(parent, Qt::Popup),
          m_hidden(std::move(hidden))
    {
        setObjectName(QStringLiteral("panelPopup"));
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    void hideEvent(QHideEvent* e) override
    {
        QFrame::hideEvent(e);
        if (auto hidden = std::exchange(m_hidden, nullptr))
            hidden();
        deleteLater();
    }

private:
    std::function<void()> m_hidden;
};

// A panel: its row of buttons above its name. In a window too narrow for
// the category's row, a panel collapses into one button of its name whose
// drop-down holds the row, as ribbons do.
class PanelFrame : public QFrame {
public:
    explicit PanelFrame(const QString& name)
    {
        setObjectName(QStringLiteral("panel-") + name);
        setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(2, 2, 2, 1);
        v->setSpacing(1);
        m_row = new QWidget;
        auto* h = new QHBoxLayout(m_row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        v->addWidget(m_row, 1);
        m_collapsed = new QToolButton;
        m_collapsed->setObjectName(QStringLiteral("collapsed-") + name);
        m_collapsed->setText(name + QStringLiteral(" ▾"));
        m_collapsed->setToolTip(name);
        m_collapsed->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_collapsed->setPopupMode(QToolButton::InstantPopup);
        m_collapsed->setArrowType(Qt::NoArrow);
        m_collapsed->setAutoRaise(true);
        m_collapsed->setMinimumHeight(44);
        m_collapsed->hide();
        v->addWidget(m_collapsed, 1);
        m_label = new QLabel(name);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setStyleSheet(QStringLiteral("color: palette(mid);"));
        v->addWidget(m_label);
        QObject::connect(m_collapsed, &QToolButton::clicked, this, [this] { dropDown(); });
    }

    QWidget* row() const { return m_row; }
    QToolButton* collapsedButton() const { return m_collapsed; }
    bool isCollapsed() const { return m_isCollapsed; }

    // The panel's width whole and collapsed, whichever it shows now.
    int widthWhole() const { return widthAround(m_row->sizeHint().width()); }
    int widthCollapsed() const { return widthAround(m_collapsed->sizeHint().width()); }

    void setCollapsed(bool collapsed)
    {
        if (collapsed == m_isCollapsed)
            return;
        m_isCollapsed = collapsed;
        if (m_popup)
            m_popup->close();
        m_row->setVisible(!collapsed);
        m_collapsed->setVisible(collapsed);
    }

    // The row shown under the collapsed button until a command of it runs
    // or the user clicks elsewhere; then it goes back into the panel.
    void dropDown()
    {
        if (!m_isCollapsed || m_popup)
            return;
        auto* popup = new PanelPopup(this, [this] { takeRowBack(); });
        auto* l = new QHBoxLayout(popup);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(m_row);
        m_row->show();
        m_popup = popup;
        for (QToolButton* b : m_row->findChildren<QToolButton*>())
            if (!b->menu())
                QObject::connect(b, &QAbstractButton::clicked, popup, &QWidget::close);
        popup->adjustSize();
        popup->move(placeOnScreen(popup->size()));
        popup->show();
    }

private:
    // Where a drop-down of that size opens: under the collapsed button, its
    // left edge on the button's, moved left as far as it must to end inside
    // the screen (a last panel sits at the window's right edge, and a
    // window the size of the screen leaves no room to its right), and
    // above the button when there is no room below.
    QPoint placeOnScreen(const QSize& size) const
    {
        const QPoint below = m_collapsed->mapToGlobal(QPoint(0, m_collapsed->height()));
        QScreen* screen = QGuiApplication::screenAt(
            m_collapsed->mapToGlobal(QPoint(m_collapsed->width() / 2, m_collapsed->height() / 2)));
        if (!screen)
            screen = m_collapsed->screen();
        const QRect room = screen->availableGeometry();
        QPoint at = below;
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
        if (at.y() + size.height() > room.bottom() + 1) {
            const int above = m_collapsed->mapToGlobal(QPoint(0, 0)).y() - size.height();
            at.setY(above >= room.top() ? above : room.bottom() + 1 - size.height());
        }
        return at;
    }

    int widthAround(int content) const
    {
        const QMargins m = layout()->contentsMargins();
        return std::max(content, m_label->sizeHint().width()) + m.left() + m.right() +
               2 * frameWidth();
    }

    void takeRowBack()
    {
        m_popup = nullptr;
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_row, 1);
        m_row->setVisible(!m_isCollapsed);
    }

    QWidget* m_row = nullptr;
    QToolButton* m_collapsed = nullptr;
    QLabel* m_label = nullptr;
    QPointer<QFrame> m_popup;
    bool m_isCollapsed = false;
};

// A category's row of panels. When the window is too narrow for it, its
// panels collapse from the last one on; only when even the collapsed row
// is wider does the row scroll sideways (the ribbon then grows by the
// scroll bar).
class CategoryScroller : public QScrollArea {
public:
    explicit CategoryScroller(QWidget* page)
    {
        setWidget(page);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A button's text that grows or shrinks changes what fits.
        page->installEventFilter(this);
    }
    QSize sizeHint() const override
    {
        const QSize page = widget()->sizeHint();
        return {page.width(), page.height() + barRoom()};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == widget() && e->type() == QEvent::LayoutRequest)
            fitPanels(width());
        return QScrollArea::eventFilter(watched, e);
    }
    // The height at a width: with the scroll bar when even the collapsed
    // row is wider, so that the window's first layout already gives the bar
    // its room (a later one would move everything below the ribbon).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int bar = rowWidth({}) > width ? horizontalScrollBar()->sizeHint().height() : 0;
        return widget()->sizeHint().height() + bar;
    }

    QList<PanelFrame*> panels() const
    {
        QList<PanelFrame*> found;
        QLayout* l = widget()->layout();
        for (int i = 0; i < l->count(); ++i)
            if (auto* p = dynamic_cast<PanelFrame*>(l->itemAt(i)->widget()))
                found << p;
        return found;
    }

    // Collapses panels from the last one on until the row fits the width;
    // then a collapsed panel after the first one collapsed opens again
    // where the room left holds it whole.
    void fitPanels(int width)
    {
        const QList<PanelFrame*> all = panels();
        std::vector<bool> collapsed(size_t(all.size()), false);
        for (int i = int(all.size()) - 1; i >= 0 && rowWidth(collapsed) > width; --i)
            collapsed[size_t(i)] = true;
        for (size_t i = 0; i < collapsed.size(); ++i) {
            if (!collapsed[i] || i == 0 || !collapsed[i - 1])
                continue;
            collapsed[i] = false;
            if (rowWidth(collapsed) > width)
                collapsed[i] = true;
        }
        for (int i = 0; i < all.size(); ++i)
            all[i]->setCollapsed(collapsed[size_t(i)]);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        fitPanels(e->size().width());
        QScrollArea::resizeEvent(e);
        if (m_barShown != horizontalScrollBar()->isVisible()) {
            m_barShown = horizontalScrollBar()->isVisible();
            updateGeometry();
        }
    }

private:
    // The row's width with the panels marked collapsed collapsed (all
    // collapsed where no marks are given).
    int rowWidth(const std::vector<bool>& collapsed) const
    {
        const QList<PanelFrame*> all = panels();
        auto* l = static_cast<QBoxLayout*>(widget()->layout());
        const QMargins m = l->contentsMargins();
        int sum = m.left() + m.right() + l->spacing() * std::max<int>(0, all.size() - 1);
        for (int i = 0; i < all.size(); ++i)
            sum += size_t(i) < collapsed.size() && !collapsed[size_t(i)] ? all[i]->widthWhole()
                                                                         : all[i]->widthCollapsed();
        return sum;
    }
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
    layout->addStretch(1);
    auto* category = new CategoryScroller(page);
    int index = addTab(category, name);
    // The classification mode a category sends when it becomes active,
    // until its rule names another.
    tabBar()->setTabData(index, orvista::kCategoryIntegrated);
    return category;
}

QWidget* Ribbon::addPanel(QWidget* category, const QString& name)
{
    auto* panel = new PanelFrame(name);
    auto* layout =
        static_cast<QHBoxLayout*>(static_cast<QScrollArea*>(category)->widget()->layout());
    layout->insertWidget(layout->count() - 1, panel);
    return panel->row();
}

QToolButton* Ribbon::addButton(QWidget* panel, QAction* action)
{
    auto* b = new QToolButton;
    b->setDefaultAction(action);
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
    b->setProperty("remembered", -1);
    auto* menu = new QMenu(b);
    for (QAction* a : items)
        menu->addAction(a);
    b->setMenu(menu);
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
    connect(s, &QSlider::valueChanged, this, [this, id](int v) { emit sliderMoved(id, v); });
    m_sliders.insert(id, s);
    panel->layout()->addWidget(s);
    return s;
}

void Ribbon::init(const orvista::IniFile& config)
{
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

int Ribbon::getSplitCommand(int id) const
{
    QToolButton* b = m_split.value(id);
    return b ? b->property("remembered").toInt() : -1;
}

int Ribbon::categoryOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int index = indexOf(const_cast<QWidget*>(w));
        if (index >= 0)
            return index;
    }
    return -1;
}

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
        const QColor colour(rgb);
        auto* cell = new QToolButton;
        cell->setObjectName(QStringLiteral("swatch-%1").arg(rgb, 6, 16, QLatin1Char('0')));
        cell->setIcon(swatch(colour));
        cell->setAutoRaise(true);
        cell->setToolTip(colour.name());
        connect(cell, &QToolButton::clicked, this, [choose, colour] { choose(colour); });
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

QColor Ribbon::colourButtonColour(int id) const
{
    for (QToolButton* b : colourButtons(id))
        if (categoryOf(b) == currentIndex())
            return b->property("colour").value<QColor>();
    return QColor();
}

void Ribbon::setColourButtons(int id, const QColor& colour)
{
    for (QToolButton* b : colourButtons(id)) {
        b->setProperty("colour", colour);
        b->setIcon(swatch(colour));
    }
}
