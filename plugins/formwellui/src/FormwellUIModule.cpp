// The module entry: the service "FormwellUI" and the command group
// "ZOZAR_FORMWELL".
#include "FormwellUIModule.h"

#include "ShapeCommands.h"
#include "VyEdCommand.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxModuleService.h"

namespace {

// Adds a service name and a table of editor commands on the load message and takes both back on
// the unload message. kRows is the one list behind it: vyrxEntryPoint() walks it to fill the
// host's command stack, and commandRows() copies its names out for callers.
const wchar_t kService[] = L"FormwellUI";
const wchar_t kGroup[] = L"ZOZAR_FORMWELL";

// Keeps the handler apart from the public names, so commandRows() can hand out the names without
// exposing function pointers.
struct Row {
    formwellui::CommandRow names;
    VyRxFunctionPtr handler;
};

using namespace formwellui::cmd;
const Row kRows[] = {
    {{L"ZOZAR_HELLO", L"HELLO", 5}, &hello},
    {{L"ZOZAR_drawshape", L"drawshape", 5}, &drawShape},
    {{L"ZOZAR_randshapes", L"randshapes", 5}, &randShapes},
    {{L"ZOZAR_createIndexManager", L"createIndexManager", 5}, &createIndexManager},
    {{L"ZOZAR_drawOctreeBox", L"drawOctreeBox", 5}, &drawOctreeBox},
    {{L"ZOZAR_drawFormwellAll", L"drawFormwellAll", 5}, &drawFormwellAll},
    {{L"ZOZAR_EDITLIGHT", L"EDITLIGHT", 5}, &editLight},
    {{L"ZOZAR_ADDTHREELIGHT", L"ADDTHREELIGHT", 1}, &addThreeLights},
    {{L"ZOZAR_HighlightAll", L"HighlightAll", 5}, &highlightAll},
    {{L"ZOZAR_EARSEALL", L"earseall", 5}, &eraseAll},
    {{L"ZOZAR_UnHighlightAll", L"UnHighlightAll", 5}, &unHighlightAll},
    {{L"ZOZAR_PURLSELECT", L"purlselect", 5}, &purlSelect},
    {{L"ZOZAR_HideAll", L"HideAll", 5}, &hideAll},
    {{L"ZOZAR_UnHideAll", L"UnHideAll", 5}, &unHideAll},
    {{L"ZOZAR_TransAll", L"TransAll", 5}, &transAll},
    {{L"ZOZAR_LOAD3DS", L"load3ds", 5}, &load3ds},
    {{L"ZOZAR_LOADDXF", L"loaddxf", 5}, &loadDxf},
    {{L"ZOZAR_loadIve", L"loadIve", 5}, &loadIve},
    {{L"ZOZAR_DELETESELECTED", L"deleteselected", 5}, &deleteSelected},
    {{L"ZOZAR_CollisionCheck", L"CollisionCheck", 5}, &collisionCheck},
    {{L"ZOZAR_OffScreen", L"OffScreen", 5}, &offScreen},
    {{L"ZOZAR_FileClice", L"FileClice", 5}, &fileSlices},
};
// Taken from the table, so a new row reaches both the copy in commandRows() and its array size.
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

VyRxObject* gService = nullptr;

VyEdCommandStack* commandStack()
{
    // May give null, which both callers test before use.
    return VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

} // namespace

namespace formwellui {

const CommandRow* commandRows(int& count)
{
    // Static, so the returned pointer stays valid after the call; callers must not free it.
    static CommandRow rows[kRowCount];
    for (int i = 0; i < kRowCount; ++i)
        rows[i] = kRows[i].names;
    count = kRowCount;
    return rows;
}

} // namespace formwellui

extern "C" FORMWELLUI_API int vyrxEntryPoint(int32_t message, void*)
{
    // Nothing thrown inside crosses the C interface; the answer is 0 then too. Messages other than
    // load and unload do nothing.
    try {
        if (message == kVyRxLoadModule) {
            vyrxAddModuleService(kService, gService);
            if (VyEdCommandStack* stack = commandStack())
                for (const Row& row : kRows)
                    stack->addCommand(kGroup, row.names.globalName, row.names.localName,
                                      row.names.flags, row.handler, 0, -1, 0, nullptr);
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            // The commands go before the module's objects are released, so none can be started on
            // objects that are gone.
            if (VyEdCommandStack* stack = commandStack())
                stack->removeGroup(kGroup);
            vyrxRemoveModuleService(kService, gService);
            formwellui::releaseModuleObjects();
        }
    } catch (...) {
        // A failed registration leaves the commands unregistered.
    }
    return 0;
}
