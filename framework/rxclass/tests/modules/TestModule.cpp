// A module for the linker tests.  Built twice (tags A and B): on load it
// registers a class, a command group with one command and a service; on
// unload it removes them.  Every message is written to the debugger output
// so that tests can follow the order across modules.

#include <string>

#include "VyRxFramework.h"
#include "vyplat/Debug.h"

#ifndef VYRX_TEST_CLASS
#error "VYRX_TEST_CLASS must name the module's class"
#endif

class VYRX_TEST_CLASS : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VYRX_TEST_CLASS);
    VYRX_TEST_CLASS() = default;
};

VYRX_DEFINE_SHORT_MEMBERS(VYRX_TEST_CLASS, VyRxObject);

namespace {

std::wstring gLastText;
int gLastNumber = -1;
int gCommandRuns = 0;
VyRxObject* gService = nullptr;

const wchar_t* tag() { return VYRX_TEST_TAG; }

void say(const std::wstring& what)
{
    OutputDebugStringW((std::wstring(L"test module ") + tag() + L": " + what).c_str());
}

// Reads a text field and a number.
void echoCommand()
{
    ++gCommandRuns;
    wchar_t* text = nullptr;
    int number = -1;
    vyedGetString(nullptr, 0, &text);
    vyedGetInt(0, &number);
    gLastText = text ? text : L"(none)";
    gLastNumber = number;
}

VyEdCommandStack* commands()
{
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

VyRxDynamicLinker* linker()
{
    return VyRxDynamicLinker::cast(vyrxSysRegistry()->at(L"DynamicLinker"));
}

} // namespace

extern "C" VYRX_MODULE_EXPORT int vyrxEntryPoint(int32_t message, void*)
{
    if (message == kVyRxLoadModule) {
        say(L"message 1");
        VYRX_TEST_CLASS::rxInit();
        vyRxBuildClassHierarchy();
        if (VyEdCommandStack* stack = commands())
            stack->addCommand(VYRX_TEST_GROUP, VYRX_TEST_GLOBAL, VYRX_TEST_LOCAL, 1, &echoCommand);
        if (VyRxDynamicLinker* l = linker()) {
            if (!gService)
                gService = vyrxNewDictionary(false);
            l->registerService(VYRX_TEST_SERVICE, gService);
        }
    } else if (message == kVyRxUnloadModule) {
        say(L"message 2");
        if (VyEdCommandStack* stack = commands())
            stack->removeGroup(VYRX_TEST_GROUP);
        deleteVyRxClass(VYRX_TEST_CLASS::desc());
        if (VyRxDictionary* services =
                VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"))) {
            if (services->at(VYRX_TEST_SERVICE) == gService)
                services->remove(VYRX_TEST_SERVICE);
        }
        delete gService;
        gService = nullptr;
    }
    return 0;
}

// What the module's command read last.
extern "C" VYRX_MODULE_EXPORT const wchar_t* vyrxTestLastText() { return gLastText.c_str(); }
extern "C" VYRX_MODULE_EXPORT int vyrxTestLastNumber() { return gLastNumber; }
extern "C" VYRX_MODULE_EXPORT int vyrxTestCommandRuns() { return gCommandRuns; }
