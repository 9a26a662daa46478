/*
 * Sends debug text to a replaceable sink, or to stderr when none is set. Formatted and narrow text
 * are turned into wide text first and end in OutputDebugStringW. The sink is shared by all threads
 * and is read and swapped under one mutex.
 */
#include "vyplat/Debug.h"

#include "vyplat/Locale.h"
#include "vyplat/Text.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vyplat {
namespace {
// Built at first use, so it also works for calls made during static initialization.
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
DebugSink& currentSink()
{
    static DebugSink s;
    return s;
}
} // namespace

DebugSink setDebugSink(DebugSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    DebugSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

void debugPrintf(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::wstring s = c_vwformat(fmt, ap);
    va_end(ap);
    OutputDebugStringW(s.c_str());
}

} // namespace vyplat

void OutputDebugStringW(const wchar_t* text)
{
    std::wstring msg(text ? text : L"");
    vyplat::DebugSink sink;
    {
        // The sink is copied under the lock and called outside it, so it may itself print or
        // change the sink without deadlock. A replaced sink can therefore still be running after
        // setDebugSink returns.
        std::lock_guard<std::mutex> lock(vyplat::sinkMutex());
        sink = vyplat::currentSink();
    }
    if (sink) {
        sink(msg);
        return;
    }
    // The line format below adds its own line break.
    while (!msg.empty() && (msg.back() == L'\n' || msg.back() == L'\r'))
        msg.pop_back();
    std::string line = vyplat::wideToUtf8(msg);
    std::fprintf(stderr, "[debug] %s\n", line.c_str());
    std::fflush(stderr);
}

void OutputDebugStringA(const char* text)
{
    OutputDebugStringW(vyplat::ansiToWide(text ? text : "").c_str());
}
