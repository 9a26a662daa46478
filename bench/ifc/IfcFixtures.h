#pragma once
// Writers of large IFC files for the import's benchmarks: a storey of
// extruded walls and a triangulated terrain network.
#include <string>

namespace ifcbench {

// `walls` walls, each an extruded rectangle profile in its own placement,
// contained in one storey (IFC2X3).
bool WriteWalls(const std::string& path, int walls);
// One product whose body is a triangulated face set of about `triangles`
// triangles over a grid (IFC4).
bool WriteTin(const std::string& path, int triangles);

} // namespace ifcbench
