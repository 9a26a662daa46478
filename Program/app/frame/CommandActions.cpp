// The frame's commands: one action per row of the command table, the
// ribbon, menus, toolbars and accelerators built from the table's layout,
// the dispatch of a command to its handler, and the rules that enable,
// check and relabel the actions.
#include "MainFrame.h"

#include "CommandTable.h"
#include "ClassTreePane.h"
#include "Ribbon.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>

#include <map>

namespace {

// The 16-pixel pictures of the commands that have one: the tree commands'
// plus, cross and arrows (up or down, with a bar for the first or last
// place).
QIcon commandIcon(const char* name)
{
    const QString n = QString::fromLatin1(name);
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(40, 70, 140);
    p.setPen(QPen(blue, 2));
    if (n == QLatin1String("tree-new")) {
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
    } else if (n == QLatin1String("tree-delete")) {
        p.setPen(QPen(QColor(170, 40, 40), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
    } else {
        const bool up = n == QLatin1String("tree-top") || n == QLatin1String("tree-up");
        const bool bar = n == QLatin1String("tree-top") || n == QLatin1String("tree-bottom");
        const int tip = up ? 4 : 12, base = up ? 10 : 6;
        QPainterPath arrow;
        arrow.moveTo(8, tip);
        arrow.lineTo(3, base);
        arrow.lineTo(13, base);
        arrow.closeSubpath();
        p.fillPath(arrow, blue);
        p.drawLine(8, base, 8, up ? 14 : 2);
        if (bar)
            p.drawLine(3, up ? 2 : 14, 13, up ? 2 : 14);
    }
    return QIcon(picture);
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

} // namespace

void MainFrame::buildCommands()
{
    std::map<CommandRule, QActionGroup*> groups; // exclusive groups by their rule
    for (const Command& c : commandTable()) {
        if (!c.handler)
            continue; // a split button's own row: the button runs its items
        auto* a = new QAction(utf8(c.text), this);
        a->setData(c.id);
        a->setObjectName(QString::fromLatin1(c.name));
        a->setToolTip(utf8(c.tooltipText()));
        a->setStatusTip(utf8(c.statusText()));
        if (c.icon)
            a->setIcon(commandIcon(c.icon));
        if (c.checked) {
            a->setCheckable(true);
            if (c.radio) {
                QActionGroup*& group = groups[c.checked];
                if (!group)
                    group = new QActionGroup(this);
                group->addAction(a);
            }
        }
        if (c.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(c.shortcut)));
            // The key works in the whole window, the help key in every
            // window of the program, its dialogs too.
            if (c.appWideShortcut)
                a->setShortcutContext(Qt::ApplicationShortcut);
            addAction(a);
        }
        const int id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        m_actions.insert(id, a);
    }
}

QAction* MainFrame::placedAction(const CommandPlace& place, QObject* parent)
{
    // The command's own action, or one with the place's own text that runs
    // the same command.
    if (!place.label)
        return m_actions.value(place.id);
    const Command* c = findCommand(place.id);
    auto* a = new QAction(utf8(place.label), parent);
    a->setData(place.id);
    if (c)
        a->setToolTip(utf8(c->tooltipText()));
    const int id = place.id;
    connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    return a;
}

void MainFrame::buildRibbon()
{
    const CommandLayout& layout = commandLayout();
    m_ribbon = new Ribbon(this);
    setPart<Ribbon>(*m_ribbon);
    // The application button with the file commands and the recent documents.
    auto* fileButton = new QToolButton(m_ribbon);
    fileButton->setText(QStringLiteral("文件"));
    fileButton->setPopupMode(QToolButton::InstantPopup);
    fileButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* fileMenu = new QMenu(fileButton);
    for (const CommandPlace& place : layout.applicationMenu) {
        if (place.id == CommandLayout::kRecentFiles)
            m_recent->setMenu(fileMenu->addMenu(QStringLiteral("最近使用的文档")));
        else if (!place.id)
            fileMenu->addSeparator();
        else
            fileMenu->addAction(placedAction(place, fileMenu));
    }
    fileButton->setMenu(fileMenu);
    m_ribbon->setCornerWidget(fileButton, Qt::TopLeftCorner);

    // Quick access, the application looks and the help menu on the tab row.
    auto* corner = new QWidget(m_ribbon);
    auto* cl = new QHBoxLayout(corner);
    cl->setContentsMargins(0, 0, 4, 0);
    for (int id : layout.quickAccess) {
        auto* b = new QToolButton;
        b->setDefaultAction(m_actions.value(id));
        b->setAutoRaise(true);
        cl->addWidget(b);
    }
    auto menuButton = [this](const QString& text, const std::vector<int>& ids) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(b);
        for (int id : ids)
            menu->addAction(m_actions.value(id));
        b->setMenu(menu);
        return b;
    };
    cl->addWidget(menuButton(QStringLiteral("样式"), layout.looks));
    cl->addWidget(menuButton(QStringLiteral("帮助"), layout.helpMenu));
    m_ribbon->setCornerWidget(corner, Qt::TopRightCorner);

    for (const RibbonCategory& category : layout.ribbon)
        if (!category.onDemand)
            addRibbonCategory(category);

    connect(m_ribbon, &Ribbon::splitClicked, this, [this](int, int item) { runCommand(item); });
    connect(m_ribbon, &Ribbon::sliderMoved, this, [this](int id, int) { runCommand(id); });
    connect(m_ribbon, &Ribbon::colourChosen, this, [this](int id) { runCommand(id); });
    // The active category's command word goes with the classification tree.
    connect(m_ribbon, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_classPane->setProperty("classificationMode", m_ribbon->categoryCommand(index));
    });
    setMenuWidget(m_ribbon);
}

void MainFrame::addOnDemandCategories()
{
    // After the configuration ruled the others: these stay hidden until a
    // command shows them (unless shown from the start).
    for (const RibbonCategory& category : commandLayout().ribbon)
        if (category.onDemand)
            m_ribbon->setTabVisible(m_ribbon->indexOf(addRibbonCategory(category)),
                                    category.shownFromStart);
}

QWidget* MainFrame::addRibbonCategory(const RibbonCategory& category)
{
    QWidget* page = m_ribbon->addCategory(utf8(category.name));
    for (const RibbonPanel& p : category.panels) {
        QWidget* panel = m_ribbon->addPanel(page, utf8(p.name));
        for (const RibbonElement& e : p.elements) {
            QList<QAction*> items;
            for (int id : e.items)
                items << m_actions.value(id);
            const Command* c = findCommand(e.id);
            switch (e.kind) {
            case RibbonElement::Button:
                m_ribbon->addButton(panel, placedAction({e.id, e.label}, m_ribbon));
                break;
            case RibbonElement::Split:
                m_ribbon->addSplitButton(panel, e.id, utf8(c->text), items, e.defaultItem);
                break;
            case RibbonElement::Menu:
                m_ribbon->addMenuButton(panel, utf8(e.label), items);
                break;
            case RibbonElement::Colour:
                m_ribbon->addColourButton(panel, e.id, utf8(c->text), QColor(Qt::red))
                    ->setToolTip(utf8(c->tooltipText()));
                break;
            case RibbonElement::Slider:
                m_ribbon->addSlider(panel, e.id, utf8(c->text), e.minimum, e.maximum)
                    ->setToolTip(utf8(c->tooltipText()));
                break;
            }
        }
    }
    return page;
}

bool MainFrame::runCommand(int id)
{
    const Command* c = findCommand(id);
    if (!c || !c->handler)
        return false;
    // An item of a split button becomes the button's remembered one first.
    if (c->splitOwner)
        m_ribbon->setSplitCommand(c->splitOwner, utf8(c->splitLabel ? c->splitLabel : c->text),
                                  utf8(c->tooltipText()), utf8(c->statusText()), id);
    c->handler(*this, *c);
    commandStatesChanged();
    return true;
}

QAction* MainFrame::action(const std::string& name) const
{
    const Command* c = findCommand(name);
    return c ? m_actions.value(c->id) : nullptr;
}

void MainFrame::commandStatesChanged()
{
    if (!m_roam)
        return; // still being built: the states come at its end
    for (const Command& c : commandTable()) {
        QAction* a = m_actions.value(c.id);
        if (!a)
            continue;
        if (c.enabled)
            a->setEnabled(c.enabled(*this, c));
        if (c.checked) {
            const bool on = c.checked(*this, c);
            if (on != a->isChecked())
                a->setChecked(on);
        }
        if (c.label) {
            const char* text = c.label(*this);
            a->setText(utf8(text ? text : c.text));
        }
    }
}
