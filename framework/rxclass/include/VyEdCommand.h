#pragma once
// Commands, the command registry and the command line.
//
// A command has a global name (with the group's prefix) and a local name (the
// word typed on the command line), both of at most 30 characters, and belongs
// to a named group (at most 31 characters).  The one command registry of the
// process is stored in the system registry under "CAD_REGISTERED_COMMANDS";
// find it with
//   VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS")).

#include <cstdint>
#include <string>
#include <vector>

#include "NcadErrorStatus.h"
#include "VyRxExport.h"
#include "VyRxObject.h"

class VyRxDictionary;

// A command function: no arguments, no result; it reads its arguments with
// vyedGetString and vyedGetInt.
typedef void (*VyRxFunctionPtr)();

// Command flag bits.
enum : uint32_t {
    kVyCmdRedraw = 0x4,            // run "redrawall" after the command
    kVyCmdUndefined = 0x200,       // the mark of setUndefined
    kVyCmdFullRedraw = 0x20000000, // with kVyCmdRedraw: "redrawall 1"
};

class VYRX_API VyEdCommand : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyEdCommand);

    VyEdCommand();
    VyEdCommand(const VyEdCommand&);
    VyEdCommand(VyEdCommand&&);
    VyEdCommand& operator=(const VyEdCommand&);
    VyEdCommand& operator=(VyEdCommand&&);
    ~VyEdCommand() override;

    virtual void setUndefined(bool undefined) = 0;
    virtual uint32_t commandFlags() const = 0;
    virtual void setFunctionAddr(VyRxFunctionPtr fn) = 0;
    virtual VyRxFunctionPtr functionAddr() const = 0;
    virtual uint64_t userData() const = 0;
    virtual uint64_t context() const = 0;
    virtual void setFunctionCode(int32_t code) = 0;
    virtual int32_t functionCode() const = 0;
    virtual const wchar_t* globalName() const = 0;
    virtual const wchar_t* localName() const = 0;
    virtual uint64_t extraData() const = 0;
};

class VYRX_API VyEdCommandStack : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyEdCommandStack);

    VyEdCommandStack();
    VyEdCommandStack(const VyEdCommandStack&);
    VyEdCommandStack(VyEdCommandStack&&);
    VyEdCommandStack& operator=(const VyEdCommandStack&);
    VyEdCommandStack& operator=(VyEdCommandStack&&);
    ~VyEdCommandStack() override;

    // Finds or creates the group; hands out its dictionaries of commands by
    // global and by local name; true when the group was created.
    virtual bool getGroup(const wchar_t* groupName, VyRxDictionary*& byGlobalName,
                          VyRxDictionary*& byLocalName) = 0;
    // eOk; eInvalidInput when a name is null, a command name has 31 or more
    // characters or the group name 32 or more (nothing is created);
    // eDuplicateKey when a name is taken in the group.  Modules pass 0, -1, 0
    // and null (the defaults) for context, code, extra and the out-parameter;
    // the two words are integers, so pass 0 for them, not nullptr.
    virtual Ncad::ErrorStatus addCommand(const wchar_t* groupName, const wchar_t* globalName,
                                         const wchar_t* localName, uint32_t flags,
                                         VyRxFunctionPtr fn, uint64_t context = 0,
                                         int32_t functionCode = -1, uint64_t extra = 0,
                                         VyEdCommand** newCommand = nullptr) = 0;
    // Groups are searched in the order in which they were created.
    virtual VyEdCommand* lookupGlobalCmd(const wchar_t* name) = 0;
    virtual VyEdCommand* lookupLocalCmd(const wchar_t* name) = 0;
    virtual VyEdCommand* lookupCmd(const wchar_t* name, bool globalFlag) = 0;
    // Removes the group (its commands stay alive until the registry goes).
    virtual Ncad::ErrorStatus removeGroup(const wchar_t* groupName) = 0;
};

// The command words vyedCommand runs: the local names of every registered
// group, in the order of the groups and of the words within each group,
// then the global names that run their own command as they are typed (none
// a local name takes first, each once). Empty without a registry.
VYRX_API std::vector<std::wstring> vyedCommandWords();

// Results of vyedCommand.
enum : int {
    kVyCmdRan = 5100,
    kVyCmdNotFound = -5001,
};

extern "C" {

// Runs one command line: an optional "." or "_", the command word up to the
// first blank, then the argument text.  The word is looked up without regard
// to case among the local names of all groups (in group order), then among
// the global names.  Answers 5100 when the command ran, -5001 when there is no
// registry, no such command, no function or the word is 50 characters or
// longer, 0 for a null or empty text.
//
// The argument text is split at commas only: blanks, quotes and tabs are
// ordinary characters and a field cannot hold a comma.  Callers must never
// splice free text (names typed by the user, file names, texts read from
// files) into command text: a comma or blank in it adds or shifts arguments.
VYRX_API int vyedCommand(const wchar_t* cmdText);

// The next text field of the running command's argument text.  Answers 1 when
// a comma followed the field, -1 for the last field (written) or when none is
// left or the field is longer than 133 characters (*result untouched).  The
// field lies in a buffer of the command line and stays valid until the next
// call.  prompt and reserved are not read.
VYRX_API int vyedGetString(const wchar_t* prompt, int reserved, wchar_t** result);

// The next field as a number of decimal digits.  Answers 1 when a comma
// followed it, -1 for the last field (written) or when none is left, the
// field holds anything but digits (a sign included), has more than 99 digits
// or exceeds the int range (*value untouched).  prompt is not read.
VYRX_API int vyedGetInt(const wchar_t* prompt, int* value);

} // extern "C"
