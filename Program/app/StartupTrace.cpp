/*
 * Measures each phase against a start time taken during static initialisation, on a steady clock
 * that changes to the system time cannot disturb.
 */
#include "StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace startupTrace {

namespace {
const auto g_start = std::chrono::steady_clock::now();
// Only presence counts: ORVISTA_TRACE=0 also turns the trace on.
const bool g_enabled = std::getenv("ORVISTA_TRACE") != nullptr;
} // namespace

void mark(const char* phase)
{
    if (!g_enabled)
        return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start)
            .count();
    std::fprintf(stderr, "[trace] %9.1f ms  %s\n", ms, phase);
}

} // namespace startupTrace
