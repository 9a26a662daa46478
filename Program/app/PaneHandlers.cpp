// The panes' commands: showing and hiding the classification and the
// properties pane.
#include "CommandHandlers.h"

#include "MainFrame.h"

#include <QDockWidget>

namespace {
QDockWidget* paneOf(const MainFrame& frame, const Command& c)
{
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
