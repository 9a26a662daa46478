#pragma once
// The file of triangle-mesh entities that projects of the older layout hold
// in place of the object database (GUID, name, code, layer, colour,
// visibility, vertices in double precision, triangles, normals),
// little-endian, magic "ORVMESH1". Saved through a temporary file.
#include <cstdint>
#include <string>
#include <vector>

namespace orvista {

struct MeshEntity {
    std::wstring guid, name, code, layer;
    uint32_t colour = 0xFFF8F8; // red in the low byte, then green, then blue
    bool visible = true;
    std::vector<double> vertices;    // x, y, z per vertex
    std::vector<uint32_t> triangles; // three vertex indices per facet
    std::vector<float> normals;      // x, y, z per vertex, or empty
};

bool WriteMeshSet(const std::wstring& path, const std::vector<MeshEntity>& meshes,
                  std::wstring& error);
// Appends every entity to meshes; on any fault (a cut file, an index beyond
// the vertices, a coordinate or normal that is not a finite number) meshes
// is unchanged.
bool ReadMeshSet(const std::wstring& path, std::vector<MeshEntity>& meshes, std::wstring& error);

} // namespace orvista
