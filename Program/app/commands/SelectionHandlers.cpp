// The selection's commands: centring on it, finding entities, showing the
// general layer's hidden entities for a while, and entity labels.
#include "CommandHandlers.h"

#include "ViewParts.h"
#include "ShellContext.h"
#include "ViewCommands.h"

namespace handlers {

void centreSelection(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).showing().centreOnSelection();
}

void find(ShellContext& shell, const Command&) { ViewParts::of(shell).search().openDialog(); }

void showHiddenTemporarily(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).showing().toggleTemporaryShowAll();
}

void entityLabels(ShellContext& shell, const Command&)
{
    ViewParts::of(shell).showing().toggleLabels();
}

bool hiddenShownTemporarily(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).showing().temporaryShowAll();
}

bool labelsShown(const ShellContext& shell, const Command&)
{
    return ViewParts::of(shell).showing().labelsShown();
}

} // namespace handlers
