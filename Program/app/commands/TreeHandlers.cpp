// The classification trees' commands: the pane's kind, and new, delete,
// move, rename and hide on the chosen item.
#include "CommandHandlers.h"

#include "PaneParts.h"
#include "ClassTreeCommands.h"
#include "ClassTreePane.h"
#include "ShellContext.h"
#include "TreeController.h"

namespace {
// The tree rules' own names of the commands.
ClassTreeCommand treeRule(int id)
{
    switch (id) {
    case cmd::kTreeDelete:
        return kCmdDeleteDirectory;
    case cmd::kTreeMoveTop:
        return kCmdMoveTop;
    case cmd::kTreeMoveUp:
        return kCmdMoveUp;
    case cmd::kTreeMoveDown:
        return kCmdMoveDown;
    case cmd::kTreeMoveBottom:
        return kCmdMoveBottom;
    case cmd::kTreeRename:
        return kCmdRename;
    case cmd::kTreeHide:
        return kCmdHide;
    default:
        return kCmdNewItem;
    }
}

// The pane's kind a tree-kind command shows.
TreeController::Kind treeKindOf(int id)
{
    switch (id) {
    case cmd::kTreeGeology:
        return TreeController::Kind::Geology;
    case cmd::kTreeMonitoring:
        return TreeController::Kind::Monitoring;
    default:
        return TreeController::Kind::Integrated;
    }
}
} // namespace

namespace handlers {

void treeCommand(ShellContext& shell, const Command& c)
{
    shell.trees().treeCommand(treeRule(c.id));
}

void treeKind(ShellContext& shell, const Command& c)
{
    shell.trees().setTreeKind(treeKindOf(c.id));
}

bool treeKindShown(const ShellContext& shell, const Command& c)
{
    return shell.trees().treeKind() == treeKindOf(c.id);
}

const char* hideLabel(const ShellContext& shell)
{
    // "隐藏" for a checked item, "显示" for an unchecked one.
    QTreeWidgetItem* item = PaneParts::of(shell).classPane()->currentItem();
    return item && item->checkState(0) == Qt::Unchecked ? "显示" : nullptr;
}

} // namespace handlers
