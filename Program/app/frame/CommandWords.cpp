#include "CommandWords.h"

#include <VyEdCommand.h>
#include <VyRxDictionary.h>

#include <array>
#include <string>
#include <utility>

namespace {

constexpr const wchar_t* kGroup = L"ORVISTA_VIEW";

constexpr const wchar_t* kWords[] = {
    L"ModeEngageRotate",
    L"ModeDynamicRotate",
    L"ModeTrans",
    L"ModeFrameScale",
    L"ModeadjustEye",
    L"ModePick",
    L"ModeFrameSaw",
    L"ModeShader",
    L"ModeLine",
    L"Mode_3DWalk",
    L"CameraPath_Start",
    L"CameraPath_End",
    L"Mode_3DWALKBYPATH",
    L"Mode_3DWALKBYPATH_STOP",
    L"Mode_3DWALKBYPATH_CON",
    L"Mode_3DWALKBYPATH_HOME",
    L"Drag_Start",
    L"Drag_Stop",
    L"Drag_EntityStart",
    L"Drag_EntityStop",
    L"ModeCatch",
    L"OPER_ZOOM",
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);
// The first of the words that a module may have registered before.
constexpr int kFirstOptional = 21;

std::function<void(const QString&, const QString&)>& handler()
{
    static std::function<void(const QString&, const QString&)> h;
    return h;
}

// The argument text of the running command: its fields joined by commas.
QString argumentText()
{
    QString text;
    wchar_t* field = nullptr;
    for (int more = 1; more == 1;) {
        more = vyedGetString(nullptr, 0, &field);
        if (!field)
            break;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::fromWCharArray(field);
        field = nullptr;
    }
    return text;
}

template <int N> void runWord()
{
    if (handler())
        handler()(QString::fromWCharArray(kWords[N]), argumentText());
}

template <int... N> constexpr auto makeTable(std::integer_sequence<int, N...>)
{
    return std::array<VyRxFunctionPtr, sizeof...(N)>{&runWord<N>...};
}

VyEdCommandStack* commandStack()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEdCommandStack::cast(registry->at(L"CAD_REGISTERED_COMMANDS")) : nullptr;
}

} // namespace

bool registerCommandWords(std::function<void(const QString&, const QString&)> run)
{
    VyEdCommandStack* stack = commandStack();
    if (!stack)
        return false;
    handler() = std::move(run);
    static const auto table = makeTable(std::make_integer_sequence<int, kWordCount>());
    for (int i = 0; i < kWordCount; ++i) {
        if (i >= kFirstOptional && stack->lookupCmd(kWords[i], false))
            continue;
        const std::wstring global = std::wstring(L"ORV_") + kWords[i];
        stack->addCommand(kGroup, global.c_str(), kWords[i], 0, table[i]);
    }
    return true;
}

void unregisterCommandWords()
{
    if (VyEdCommandStack* stack = commandStack())
        stack->removeGroup(kGroup);
    handler() = nullptr;
}
