#include "ShellContext.h"

#include "CommandTable.h"
#include "Looks.h"

void ShellContext::applyLook(int id)
{
    m_look = knownLook(id);
    commandStatesChanged();
    applyApplicationLook(m_look);
}

bool ShellContext::runCommand(const std::string& name)
{
    const Command* c = findCommand(name);
    return c && runCommand(c->id);
}
