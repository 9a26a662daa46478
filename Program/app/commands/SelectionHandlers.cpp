// The selection's commands: centring on it, finding entities, showing the
// general layer's hidden entities for a while, and entity labels.
#include "CommandHandlers.h"

#include "ShellContext.h"
#include "ViewCommands.h"

namespace handlers {

void centreSelection(ShellContext& shell, const Command&) { shell.showing().centreOnSelection(); }

void find(ShellContext& shell, const Command&) { shell.search().openDialog(); }

void showHiddenTemporarily(ShellContext& shell, const Command&)
{
    shell.showing().toggleTemporaryShowAll();
}

void entityLabels(ShellContext& shell, const Command&) { shell.showing().toggleLabels(); }

bool hiddenShownTemporarily(const ShellContext& shell, const Command&)
{
    return shell.showing().temporaryShowAll();
}

bool labelsShown(const ShellContext& shell, const Command&)
{
    return shell.showing().labelsShown();
}

} // namespace handlers
