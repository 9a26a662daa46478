#pragma once
// The mesh engine's editing reached without the engine's headers, for the
// editing benchmark: stores loaded from a topology or filled part by part,
// dug along an outline, exploded into parts or pressed under another store,
// and the engine's explode of indexed faces.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CGeoPoint3d.h"
#include "CGeoTriangleTopology.h"

namespace QmdTriMesh {
class CQnMeshData;
}

namespace strandeltest {

// A mesh store of its own.
class EditStore {
public:
    EditStore();
    explicit EditStore(std::unique_ptr<QmdTriMesh::CQnMeshData> store);
    ~EditStore();
    EditStore(EditStore&&) noexcept;
    EditStore& operator=(EditStore&&) noexcept;

    // The topology's points and faces (the store emptied first; points
    // within `radius` of each other one vertex).
    void load(const Vask::CGeoTriangleTopology& topo, double radius);
    // The part inside the closed outline kept, the rest dug away.
    bool dig(const std::vector<Vask::CGeoPoint3d>& outline, uint8_t mark);
    // The store's connected parts, each a store of its own.
    std::vector<EditStore> explode();
    // This store pressed under `b`.
    bool movePart(const EditStore& b);

    size_t triangles() const;
    double area() const;

private:
    std::unique_ptr<QmdTriMesh::CQnMeshData> m_store;
};

// Each part's faces (numbers into `faces`, index triples over `points`)
// filled into a store of its own, each distinct corner once: the plainest
// way to the engine's records from a labelling.
std::vector<EditStore> partStores(const std::vector<Vask::CGeoPoint3d>& points,
                                  const std::vector<std::vector<int>>& faces,
                                  const std::vector<std::vector<uint32_t>>& parts);

// The engine's explode of indexed faces and the merge of separate faces into
// points and index triples (see the engine's own declarations).
bool explodeIndexed(const Vask::CGeoTriangleTopology& topo, const Vask::CGeoPoint3d& origin,
                    double radius, std::vector<std::vector<uint32_t>>& parts);
bool explodeIndexed(const std::vector<Vask::CGeoPoint3d>& points,
                    const std::vector<std::array<int32_t, 3>>& faces,
                    const Vask::CGeoPoint3d& origin, double radius,
                    std::vector<std::vector<uint32_t>>& parts);
bool mergedFaceTriples(const std::vector<Vask::CGeoTriangleFace>& faces, double pointTol,
                       std::vector<Vask::CGeoPoint3d>& points,
                       std::vector<std::array<int32_t, 3>>& tris);

} // namespace strandeltest
