// The viewer's side of the module's class factory: the framework's
// documents get their graphics device and view from here.
#include <new>

#include "LumevarModule.h"
#include "QnGsOsgDevice.h"
#include "QnGsOsgView.h"

namespace {

QnGsView* makeView() { return new (std::nothrow) QnGsOsgView; }

QnGsDevice* makeDevice(void* window) { return new (std::nothrow) QnGsOsgDevice(window); }

// Registered when the module is loaded; the factory's maker table is
// constant-initialised, so the order of the module's initialisers does not
// matter.
struct ViewMakersRegistration {
    ViewMakersRegistration()
    {
        LumevarViewMakers makers;
        makers.createView = &makeView;
        makers.createDevice = &makeDevice;
        lumevarSetViewMakers(makers);
    }
} gRegistration;

} // namespace
