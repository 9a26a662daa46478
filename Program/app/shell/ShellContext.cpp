/*
 * Looks up a command's id by name, then runs the virtual overload.
 */
#include "ShellContext.h"

#include "CommandTable.h"

bool ShellContext::runCommand(const std::string& name)
{
    const Command* c = findCommand(name);
    return c && runCommand(c->id);
}
