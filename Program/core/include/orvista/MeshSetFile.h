#pragma once
// The program's own file of the model's triangle-mesh entities (GUID, name,
// code, layer, colour, visibility, vertices in double precision, triangles,
// normals), little-endian, magic "ORVMESH1". Saved through a temporary file.
#include "orvista/ModelStore.h"

#include <string>

namespace orvista {

bool WriteMeshSet(const std::wstring& path, const ModelStore& store, std::wstring& error);
// Reads every entity into store (appending); on any fault (a cut file, an
// index beyond the vertices, a coordinate or normal that is not a finite
// number) store is unchanged.
bool ReadMeshSet(const std::wstring& path, ModelStore& store, std::wstring& error);

} // namespace orvista
