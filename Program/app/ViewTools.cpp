#include "ViewTools.h"

#include "CommandTable.h"
#include "MainFrame.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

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
    for (const CommandPlace& place : commandLayout().viewToolBar) {
        if (place.id)
            m_toolBar->addAction(m_frame->placedAction(place, m_toolBar));
        else
            m_toolBar->addSeparator();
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
        for (const CommandPlace& place : commandLayout().editMenu) {
            if (!place.id) {
                m_menu->addSeparator();
                continue;
            }
            // The menu's own actions: its checks do not follow the commands.
            const Command* c = findCommand(place.id);
            m_menu->addAction(
                m_frame->placedAction({place.id, place.label ? place.label : c->text}, m_menu));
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
