#include "ShellContext.h"

#include "Looks.h"

void ShellContext::applyLook(int id)
{
    m_look = knownLook(id);
    commandStatesChanged();
    applyApplicationLook(m_look);
}
