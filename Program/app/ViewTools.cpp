#include "ViewTools.h"

#include "MainFrame.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

namespace {

struct Tool {
    int id; // 0: a separator
    const char* text;
    const char* tip;
};

// The toolbar's buttons from the top (distance measuring is not offered).
const Tool kTools[] = {
    {32780, "轴", "西南等轴测"}, {0, nullptr, nullptr},       {32774, "俯", "俯视"},
    {32778, "前", "前视"},       {32780, "轴", "西南等轴测"}, {0, nullptr, nullptr},
    {32788, "移", "平移"},       {32790, "窗", "缩放窗口"},   {32785, "转", "受约束的动态观察"},
    {0, nullptr, nullptr},       {32796, "选", "选择"},       {32797, "框", "框选"}};

// The edit menu.
const Tool kMenu[] = {{32800, "全部选择", nullptr},
                      {32801, "反向选择", nullptr},
                      {0, nullptr, nullptr},
                      {32844, "着色", nullptr},
                      {32845, "网格", nullptr},
                      {0, nullptr, nullptr},
                      {32802, "查找", nullptr},
                      {32929, "显示/隐藏文字", nullptr},
                      {32946, "显示/隐藏图例", nullptr}};

} // namespace

ViewTools::ViewTools(MainFrame* frame, QWidget* view)
    : QObject(view),
      m_frame(frame),
      m_view(view),
      m_toolBar(new QToolBar(view))
{
    m_toolBar->setObjectName(QStringLiteral("ViewToolBar"));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setContentsMargins(1, 1, 1, 1);
    // Drawn on the window's colour, so its labels stay legible over any
    // background of the 3D view.
    m_toolBar->setAutoFillBackground(true);
    for (const Tool& t : kTools) {
        if (!t.id) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(QString::fromUtf8(t.text));
        a->setToolTip(QString::fromUtf8(t.tip));
        a->setData(t.id);
        const int id = t.id;
        connect(a, &QAction::triggered, m_frame, [this, id] { m_frame->runCommand(id); });
    }
    view->installEventFilter(this);
    placeToolBar();
    m_toolBar->show();
}

QMenu* ViewTools::menu() const { return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr; }

void ViewTools::showMenu(const QPoint& globalPos)
{
    if (!m_menu) {
        m_menu = new QMenu(m_view);
        m_menu->setObjectName(QStringLiteral("ViewContextMenu"));
        for (const Tool& t : kMenu) {
            if (!t.id) {
                m_menu->addSeparator();
                continue;
            }
            QAction* a = m_menu->addAction(QString::fromUtf8(t.text));
            a->setData(t.id);
            const int id = t.id;
            connect(a, &QAction::triggered, m_frame, [this, id] { m_frame->runCommand(id); });
        }
    }
    m_menu->popup(globalPos);
}

void ViewTools::placeToolBar()
{
    // 28 x 282 pixels, 35 from the right and 10 from the top.
    m_toolBar->setGeometry(m_view->width() - 35, 10, 28, 282);
}

bool ViewTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        placeToolBar();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            m_rightDown = true;
            m_rightPress = e->position().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A right click that did not drag (a drag moves the camera).
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton && m_rightDown) {
            m_rightDown = false;
            if ((e->position().toPoint() - m_rightPress).manhattanLength() < 4)
                showMenu(m_view->mapToGlobal(e->position().toPoint()));
        }
        break;
    }
    case QEvent::ContextMenu: {
        // The menu key shows the menu; the mouse's comes with the release.
        auto* e = static_cast<QContextMenuEvent*>(event);
        if (e->reason() != QContextMenuEvent::Mouse)
            showMenu(e->globalPos());
        return true;
    }
    default:
        break;
    }
    return false;
}
