// The selection's commands: centring on it, finding entities, showing the
// general layer's hidden entities for a while, and entity labels.
#include "CommandHandlers.h"

#include "MainFrame.h"

namespace handlers {

void centreSelection(MainFrame& frame, const Command&) { frame.centreOnSelection(); }

void find(MainFrame& frame, const Command&) { frame.openFindDialog(); }

void showHiddenTemporarily(MainFrame& frame, const Command&) { frame.toggleTemporaryShowAll(); }

void entityLabels(MainFrame& frame, const Command&) { frame.toggleLabels(); }

bool hiddenShownTemporarily(const MainFrame& frame, const Command&)
{
    return frame.temporaryShowAll();
}

bool labelsShown(const MainFrame& frame, const Command&) { return frame.labelsShown(); }

} // namespace handlers
