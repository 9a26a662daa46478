#pragma once
#include "OrvandelixExport.h"
// The process's colour ramp is held here until the framework client takes
// it over: vygsGetOrCreateRibbonColorData creates it on first use, and
// vyReleaseRibbonColorData deletes it (the client's shutdown calls it; it
// also runs when the library is unloaded). A call after the release creates
// a fresh ramp with the defaults.

// Deletes the ramp when there is one; the next request creates a new one.
ORVANDELIX_API void vyReleaseRibbonColorData();
