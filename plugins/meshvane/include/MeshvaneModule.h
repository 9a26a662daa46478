#pragma once
// The module entry of the mesh entity module.
#include "MeshvaneExport.h"

#include <cstdint>

// Message 1 registers VySpRevit, VySpCtm and the service "Meshvane"; message 2
// removes them. Answers 0.
extern "C" MESHVANE_API int vyrxEntryPoint(int32_t message, void* module);
