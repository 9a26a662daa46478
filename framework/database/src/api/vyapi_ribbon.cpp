// The process's colour ramp: created on first request, deleted on release
// or when the library is unloaded.
#include <mutex>
#include <new>

#include "OrvandelixTestSurface.h"
#include "VydbRibbonColor.h"

namespace {

std::mutex& rampMutex()
{
    static std::mutex mutex;
    return mutex;
}

VydbRibbonColor* g_ramp = nullptr;

// Deletes the ramp when the library goes away, so that nothing is left over.
// Constructing the mutex first keeps it alive until this release has run.
struct RampRelease {
    RampRelease() { rampMutex(); }
    ~RampRelease() { vyReleaseRibbonColorData(); }
};
const RampRelease kRampRelease;

} // namespace

extern "C" VydbRibbonColor* vygsGetOrCreateRibbonColorData()
{
    std::lock_guard<std::mutex> lock(rampMutex());
    if (!g_ramp)
        g_ramp = new (std::nothrow) VydbRibbonColor;
    return g_ramp;
}

void vyReleaseRibbonColorData()
{
    VydbRibbonColor* ramp = nullptr;
    {
        std::lock_guard<std::mutex> lock(rampMutex());
        ramp = g_ramp;
        g_ramp = nullptr;
    }
    delete ramp;
}
