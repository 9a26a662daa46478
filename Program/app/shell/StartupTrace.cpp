#include "StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <vyplat/Locale.h>
#include <vyplat/System.h>

namespace startupTrace {

namespace {
const auto g_start = std::chrono::steady_clock::now();
const bool g_enabled = std::getenv("ORVISTA_TRACE") != nullptr;
} // namespace

void mark(const char* phase)
{
    if (!g_enabled)
        return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start)
            .count();
    // The processor time of all the process's threads beside the wall
    // clock: on a busy machine it tells the work from the waiting.
    std::fputs(vyplat::c_format("[trace] %9.1f ms  %s (processor %.1f ms)\n", ms, phase,
                                vyplat::processCpuMilliseconds())
                   .c_str(),
               stderr);
}

} // namespace startupTrace
