#pragma once
// The debugger-output sink. Messages go to stderr (one line each) unless a
// sink is installed; nothing written here is ever dropped silently.
#include "vyplat/Export.h"
#include <functional>
#include <string>

VYPLAT_API void OutputDebugStringW(const wchar_t* text);
VYPLAT_API void OutputDebugStringA(const char* text);

namespace vyplat {

using DebugSink = std::function<void(const std::wstring&)>;

// Installs a sink that receives every message (in place of stderr); an empty
// function restores stderr. Returns the previous sink.
VYPLAT_API DebugSink setDebugSink(DebugSink sink);

VYPLAT_API void debugPrintf(const wchar_t* fmt, ...);

} // namespace vyplat
