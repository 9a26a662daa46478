// The panes' commands: showing and hiding the classification, the
// properties and the delivery-document pane.
#include "CommandHandlers.h"

#include "MainFrame.h"

#include <QDockWidget>

namespace {
QDockWidget* paneOf(const MainFrame& frame, const Command& c)
{
    if (c.id == cmd::kDeliveryPane)
        return frame.deliveryDock();
    return c.id == cmd::kClassPane ? frame.classDock() : frame.propertiesDock();
}
} // namespace

namespace handlers {

void togglePane(MainFrame& frame, const Command& c)
{
    QDockWidget* pane = paneOf(frame, c);
    pane->setVisible(!pane->isVisible());
}

bool paneShown(const MainFrame& frame, const Command& c)
{
    return frame.paneShown(paneOf(frame, c));
}

} // namespace handlers
