// Commands and the command registry.

#include <cwchar>
#include <new>

#include "VyEdCommandImp.h"

// --- VyEdCommand ----------------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyEdCommand, VyRxObject);

VyEdCommand::VyEdCommand() = default;
// Copying, moving and assigning carry over no state of this class: the constructors copy only the
// VyRxObject base, and the assignments return the target unchanged.
VyEdCommand::VyEdCommand(const VyEdCommand& other) : VyRxObject(other) {}
VyEdCommand::VyEdCommand(VyEdCommand&& other) : VyRxObject(other) {}
VyEdCommand& VyEdCommand::operator=(const VyEdCommand&) { return *this; }
VyEdCommand& VyEdCommand::operator=(VyEdCommand&&) { return *this; }
VyEdCommand::~VyEdCommand() = default;

// --- VyEdImpCommand ---------------------------------------------------------------

VYRX_DEFINE_SHORT_MEMBERS(VyEdImpCommand, VyEdCommand);

VyEdImpCommand::VyEdImpCommand() : mDef(new Definition) {}
VyEdImpCommand::~VyEdImpCommand() { delete mDef; }

// Changes only the kVyCmdUndefined bit and keeps the other flags. The lookups below do not read
// the bit, so they still return the command.
void VyEdImpCommand::setUndefined(bool undefined)
{
    if (undefined)
        mDef->flags |= kVyCmdUndefined;
    else
        mDef->flags &= ~static_cast<uint32_t>(kVyCmdUndefined);
}

// --- VyEdImpCommandGroup ----------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyEdImpCommandGroup, VyRxObject);

VyEdImpCommandGroup::VyEdImpCommandGroup()
    : mByGlobalName(new VyRxImpDictionary(false)),
      mByLocalName(new VyRxImpDictionary(false))
{
}

VyEdImpCommandGroup::~VyEdImpCommandGroup()
{
    delete mByGlobalName;
    delete mByLocalName;
}

// --- VyEdCommandStack ---------------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyEdCommandStack, VyRxObject);

VyEdCommandStack::VyEdCommandStack() = default;
VyEdCommandStack::VyEdCommandStack(const VyEdCommandStack& other) : VyRxObject(other) {}
VyEdCommandStack::VyEdCommandStack(VyEdCommandStack&& other) : VyRxObject(other) {}
VyEdCommandStack& VyEdCommandStack::operator=(const VyEdCommandStack&) { return *this; }
VyEdCommandStack& VyEdCommandStack::operator=(VyEdCommandStack&&) { return *this; }
VyEdCommandStack::~VyEdCommandStack() = default;

// --- VyEdImpCommandStack ------------------------------------------------------------

VYRX_DEFINE_SHORT_MEMBERS(VyEdImpCommandStack, VyEdCommandStack);

VyEdImpCommandStack::VyEdImpCommandStack() : mGroups(new VyRxImpDictionary(true)) {}

VyEdImpCommandStack::~VyEdImpCommandStack()
{
    // The group dictionary goes first, while the commands its groups refer to still exist.
    delete mGroups;
    // A command is filed in two dictionaries but sits only once in mCommands, so deleting through
    // this list frees it once, even when its group was removed earlier.
    for (int i = 0; i < mCommands.logicalLength(); ++i)
        delete mCommands[i];
    mCommands.setPhysicalLength(0);
}

// Returns true only when it had to make the group. False means either an existing group, with both
// dictionaries set, or a null name or refused insert, with both null. Callers must therefore test
// the dictionaries and not the result, as addCommand does.
bool VyEdImpCommandStack::getGroup(const wchar_t* groupName, VyRxDictionary*& byGlobalName,
                                   VyRxDictionary*& byLocalName)
{
    if (auto* group = dynamic_cast<VyEdImpCommandGroup*>(mGroups->at(groupName))) {
        byGlobalName = group->mByGlobalName;
        byLocalName = group->mByLocalName;
        return false;
    }
    byGlobalName = nullptr;
    byLocalName = nullptr;
    if (!groupName)
        return false;
    auto* group = new VyEdImpCommandGroup;
    // A group that was not stored has no other owner, so it is deleted here and both references
    // stay null.
    if (!mGroups->insert(groupName, 0, group)) {
        delete group;
        return false;
    }
    byGlobalName = group->mByGlobalName;
    byLocalName = group->mByLocalName;
    return true;
}

// The names are copied, so the result outlives the commands. A name used in two groups appears
// twice; vyedCommandWords filters repeated global names itself.
std::vector<std::wstring> VyEdImpCommandStack::names(bool global) const
{
    std::vector<std::wstring> names;
    for (int32_t g = 0; g < mGroups->numEntries(); ++g) {
        auto* group = dynamic_cast<VyEdImpCommandGroup*>(mGroups->getAt(g));
        if (!group)
            continue;
        VyRxImpDictionary* byName = global ? group->mByGlobalName : group->mByLocalName;
        for (int32_t c = 0; c < byName->numEntries(); ++c)
            if (auto* cmd = dynamic_cast<VyEdCommand*>(byName->getAt(c)))
                if (const wchar_t* name = global ? cmd->globalName() : cmd->localName())
                    names.emplace_back(name);
    }
    return names;
}

Ncad::ErrorStatus VyEdImpCommandStack::addCommand(const wchar_t* groupName,
                                                  const wchar_t* globalName,
                                                  const wchar_t* localName, uint32_t flags,
                                                  VyRxFunctionPtr fn, uint64_t context,
                                                  int32_t functionCode, uint64_t extra,
                                                  VyEdCommand** newCommand)
{
    if (!groupName || !globalName || !localName)
        return Ncad::eInvalidInput;
    // A name of exactly 30 characters passes and one of 31 is refused. The checks come before
    // getGroup because that call creates a missing group, and a refused name would otherwise leave
    // an empty one behind.
    if (std::wcslen(globalName) > kMaxCommandName || std::wcslen(localName) > kMaxCommandName)
        return Ncad::eInvalidInput;
    if (std::wcslen(groupName) > kMaxGroupName)
        return Ncad::eInvalidInput;

    VyRxDictionary* byGlobal = nullptr;
    VyRxDictionary* byLocal = nullptr;
    getGroup(groupName, byGlobal, byLocal);
    if (!byGlobal || !byLocal)
        return Ncad::eInvalidInput;
    // One clashing name is enough to refuse the command, but only within this group; the same name
    // in another group is accepted.
    if (byGlobal->has(globalName) || byLocal->has(localName))
        return Ncad::eDuplicateKey;

    auto* cmd = new VyEdImpCommand;
    // The stack owns the command from here on. The pointer handed out through newCommand is
    // borrowed and must not be deleted by the caller.
    mCommands.append(cmd);
    byGlobal->atPut(globalName, cmd);
    byLocal->atPut(localName, cmd);
    cmd->mGroupName = groupName;
    cmd->mGlobalName = globalName;
    cmd->mLocalName = localName;
    cmd->mDef->flags = flags;
    cmd->setFunctionAddr(fn);
    cmd->mContext = context;
    cmd->setFunctionCode(functionCode);
    cmd->mDef->extraData = extra;
    if (newCommand)
        *newCommand = cmd;
    return Ncad::eOk;
}

VyEdCommand* VyEdImpCommandStack::lookup(const wchar_t* name, bool global)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < mGroups->numEntries(); ++i) {
        auto* group = dynamic_cast<VyEdImpCommandGroup*>(mGroups->getAt(i));
        if (!group)
            continue;
        VyRxDictionary* names = global ? group->mByGlobalName : group->mByLocalName;
        // The first group in getAt order that holds the name wins and hides the same name in later
        // groups. An entry that is not a VyEdCommand counts as no match, and the search goes on.
        if (auto* cmd = dynamic_cast<VyEdCommand*>(names->at(name)))
            return cmd;
    }
    return nullptr;
}

VyEdCommand* VyEdImpCommandStack::lookupGlobalCmd(const wchar_t* name)
{
    return lookup(name, true);
}
VyEdCommand* VyEdImpCommandStack::lookupLocalCmd(const wchar_t* name)
{
    return lookup(name, false);
}

VyEdCommand* VyEdImpCommandStack::lookupCmd(const wchar_t* name, bool globalFlag)
{
    return globalFlag ? lookupGlobalCmd(name) : lookupLocalCmd(name);
}

// Takes out only the group entry. Its commands stay in mCommands until the stack is destroyed, so
// they are no longer found by name but pointers to them remain valid. An unknown or null name also
// answers eOk.
Ncad::ErrorStatus VyEdImpCommandStack::removeGroup(const wchar_t* groupName)
{
    if (groupName && mGroups->has(groupName))
        mGroups->remove(groupName);
    return Ncad::eOk;
}
