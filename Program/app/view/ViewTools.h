#pragma once
// The small vertical toolbar inside the 3D view (standard views, pan,
// window zoom, orbit, picking and window selection) and the view's edit
// menu, shown by a right click that does not drag and by the menu key.
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

struct CommandPlace;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

class ViewTools : public QObject {
    Q_OBJECT
public:
    // The toolbar's and the menu's actions come from placeAction (a
    // command in a place of the command layout, owned by the parent given).
    using PlaceAction = std::function<QAction*(const CommandPlace&, QObject* parent)>;
    ViewTools(PlaceAction placeAction, QWidget* view);

    QToolBar* toolBar() const { return m_toolBar; }
    // The edit menu while it is shown (null when it is not).
    QMenu* menu() const;
    // Shows the edit menu at a global point.
    void showMenu(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeToolBar();

    PlaceAction m_placeAction;
    QWidget* m_view;
    QToolBar* m_toolBar;
    QPointer<QMenu> m_menu;
    QPoint m_rightPress;
    bool m_rightDown = false;
};
