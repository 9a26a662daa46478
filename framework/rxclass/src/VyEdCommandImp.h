/*
 * Keeps the registered commands in named groups and finds them by global or local name. A command
 * enters through addCommand, which fetches or makes its group with getGroup, adds the command to
 * the stack's list and files it under both names in the group's two dictionaries. The lookups walk
 * the groups and return the first match, whose function vyedCommand then calls. The stack's list
 * owns the commands and the dictionaries only refer to them, so a command outlives the removal of
 * its group.
 */
#pragma once
// Implementation classes of the command registry (not exported).

#include <string>

#include "VyEdCommand.h"
#include "VyRxInternal.h"

class VyEdImpCommand : public VyEdCommand {
public:
    VYRX_DECLARE_MEMBERS(VyEdImpCommand);

    VyEdImpCommand();
    ~VyEdImpCommand() override;

    void setUndefined(bool undefined) override;
    uint32_t commandFlags() const override { return mDef->flags; }
    void setFunctionAddr(VyRxFunctionPtr fn) override { mDef->function = fn; }
    VyRxFunctionPtr functionAddr() const override { return mDef->function; }
    uint64_t userData() const override { return mDef->userData; }
    uint64_t context() const override { return mContext; }
    void setFunctionCode(int32_t code) override { mFunctionCode = code; }
    int32_t functionCode() const override { return mFunctionCode; }
    // Points into the command's own string, so the result is valid only while the command exists
    // and its name is not reassigned.
    const wchar_t* globalName() const override { return mGlobalName.c_str(); }
    const wchar_t* localName() const override { return mLocalName.c_str(); }
    uint64_t extraData() const override { return mDef->extraData; }
    virtual const wchar_t* groupName() const { return mGroupName.c_str(); }

    struct Definition {
        // Null until setFunctionAddr is called; vyedCommand answers kVyCmdNotFound for a command
        // without a function.
        VyRxFunctionPtr function = nullptr;
        uint32_t flags = 0;
        uint64_t userData = 0;
        uint64_t extraData = 0;
    };
    Definition* mDef;
    uint64_t mContext = 0;
    int32_t mFunctionCode = 0;
    std::wstring mGlobalName;
    std::wstring mLocalName;
    std::wstring mGroupName;
};

class VyEdImpCommandGroup : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyEdImpCommandGroup);

    VyEdImpCommandGroup();
    ~VyEdImpCommandGroup() override;

    // Both dictionaries refer to the same commands under different keys, so a command must be
    // added to both or one kind of lookup will miss it.
    VyRxImpDictionary* mByGlobalName;
    VyRxImpDictionary* mByLocalName;
};

class VyEdImpCommandStack : public VyEdCommandStack {
public:
    VYRX_DECLARE_MEMBERS(VyEdImpCommandStack);

    VyEdImpCommandStack();
    ~VyEdImpCommandStack() override;

    bool getGroup(const wchar_t* groupName, VyRxDictionary*& byGlobalName,
                  VyRxDictionary*& byLocalName) override;
    Ncad::ErrorStatus addCommand(const wchar_t* groupName, const wchar_t* globalName,
                                 const wchar_t* localName, uint32_t flags, VyRxFunctionPtr fn,
                                 uint64_t context, int32_t functionCode, uint64_t extra,
                                 VyEdCommand** newCommand) override;
    VyEdCommand* lookupGlobalCmd(const wchar_t* name) override;
    VyEdCommand* lookupLocalCmd(const wchar_t* name) override;
    VyEdCommand* lookupCmd(const wchar_t* name, bool globalFlag) override;
    Ncad::ErrorStatus removeGroup(const wchar_t* groupName) override;
    // The local (or global) names of the commands of every group, group by
    // group.
    std::vector<std::wstring> names(bool global) const;

    virtual int reserved1() { return 0; }
    virtual int reserved2() { return 0; }
    virtual VyEdCommand* reserved3(const wchar_t* name, bool globalFlag, bool enabled)
    {
        return enabled ? lookupCmd(name, globalFlag) : nullptr;
    }
    virtual int reserved4() { return 0; }
    virtual bool reserved5() { return true; }
    virtual bool reserved6() { return true; }

    // Longest global or local name accepted, and longest group name.
    static constexpr size_t kMaxCommandName = 30;
    static constexpr size_t kMaxGroupName = 31;

private:
    VyEdCommand* lookup(const wchar_t* name, bool global);

    VyRxImpDictionary* mGroups;
    // Allocates nothing until the first append, then grows to 8, 16 and 32 places. Removing a
    // group does not shorten it.
    WqArray<VyEdImpCommand*> mCommands{0, 8};
};
