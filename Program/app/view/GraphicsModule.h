#pragma once
// The graphics module's view control, taken from the module the framework
// loaded at start-up; the shell never links the module.
#include <LumevarViewControl.h>

// Null before the framework has loaded the graphics module, after it has
// released it, and when the module has no view control.
lumevar::ViewControl* graphicsControl();
