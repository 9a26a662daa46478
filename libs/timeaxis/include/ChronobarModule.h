#pragma once
// The module entry of the animation library and its empty marker class.
#include <cstdint>

#include "ChronobarExport.h"

// Message 1 registers the six classes of the library and the service
// "Chronobar"; message 2 removes them again. Answers 0.
extern "C" CHRONOBAR_API int vyrxEntryPoint(int32_t message, void* module);

namespace chronobar {
// Registers the library's classes once (also without loading the module);
// the plug-in calls it before it creates model objects.
CHRONOBAR_API void registerClasses();
CHRONOBAR_API void unregisterClasses();
} // namespace chronobar

class CHRONOBAR_API CChronobar {
public:
    CChronobar() = default;
};
