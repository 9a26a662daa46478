#pragma once
// The debugger-output sink. Messages go to stderr (one line each) unless a
// sink is installed; nothing written here is ever dropped silently.
#include <functional>
#include <string>

void OutputDebugStringW(const wchar_t* text);
void OutputDebugStringA(const char* text);

namespace vyplat {

using DebugSink = std::function<void(const std::wstring&)>;

// Installs a sink that receives every message (in place of stderr); an empty
// function restores stderr. Returns the previous sink.
DebugSink setDebugSink(DebugSink sink);

void debugPrintf(const wchar_t* fmt, ...);

} // namespace vyplat
