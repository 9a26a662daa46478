/*
 * Wraps the engine's mesh store in a movable owner, so that benchmark code can edit meshes through
 * plain calls. Each edit puts a short-lived CQnMeshTrans over the owned store, which carries the
 * state from one call to the next; load() or partStores() fills a store before it is dug, exploded
 * or measured. The free functions at the end pass straight on to the engine.
 */
#include "MeshEditTesting.h"

#include "CQnMeshData.h"
#include "CQnMeshTrans.h"
#include "TopologyMerge.h"

#include <utility>

namespace strandeltest {

using QmdTriMesh::CQnMeshData;
using QmdTriMesh::CQnMeshTrans;

EditStore::EditStore() : m_store(std::make_unique<CQnMeshData>()) {}

EditStore::EditStore(std::unique_ptr<CQnMeshData> store) : m_store(std::move(store)) {}

// Defined here, where CQnMeshData is a complete type: unique_ptr's deleter needs that, and the
// header only declares the class.
EditStore::~EditStore() = default;

// A moved-from store holds a null pointer; the other methods dereference it unchecked, so it may
// then only be assigned to or destroyed.
EditStore::EditStore(EditStore&&) noexcept = default;

EditStore& EditStore::operator=(EditStore&&) noexcept = default;

void EditStore::load(const Vask::CGeoTriangleTopology& topo, double radius)
{
    m_store->setTopology(topo, true, radius);
}

bool EditStore::dig(const std::vector<Vask::CGeoPoint3d>& outline, uint8_t mark)
{
    return CQnMeshTrans(m_store.get()).dig(outline, mark);
}

std::vector<EditStore> EditStore::explode()
{
    std::vector<std::unique_ptr<CQnMeshData>> out;
    CQnMeshTrans(m_store.get()).explode(out);
    std::vector<EditStore> parts;
    parts.reserve(out.size());
    for (std::unique_ptr<CQnMeshData>& s : out)
        parts.emplace_back(std::move(s));
    return parts;
}

bool EditStore::movePart(const EditStore& b)
{
    return CQnMeshTrans(m_store.get()).movePart(*b.m_store);
}

size_t EditStore::triangles() const { return m_store->triangles().size(); }

double EditStore::area() const
{
    double a = 0;
    for (const QmdTriMesh::MeshTriangle* t : m_store->triangles()) {
        const Vask::CGeoVector3d u = t->v[1]->point() - t->v[0]->point();
        const Vask::CGeoVector3d v = t->v[2]->point() - t->v[0]->point();
        // Half the cross product's length, whatever the winding: legs of 3 and 4 at a right angle
        // give 12 / 2 = 6.
        a += u.crossProduct(v).length() / 2;
    }
    return a;
}

std::vector<EditStore> partStores(const std::vector<Vask::CGeoPoint3d>& points,
                                  const std::vector<std::vector<int>>& faces,
                                  const std::vector<std::vector<uint32_t>>& parts)
{
    std::vector<EditStore> stores;
    stores.reserve(parts.size());
    // stamp[v] is the last part that used point v, and local[v] counts only while that is the
    // current part, which spares clearing both arrays for each part. A point used by parts 0 and 1
    // is stamped 0, found different from 1, and added again to the second store.
    std::vector<uint32_t> stamp(points.size(), UINT32_MAX);
    std::vector<uint32_t> local(points.size());
    std::vector<QmdTriMesh::MeshVertex*> verts;
    std::vector<std::array<int, 3>> tris;
    for (size_t p = 0; p < parts.size(); ++p) {
        auto store = std::make_unique<CQnMeshData>();
        verts.clear();
        tris.clear();
        for (uint32_t f : parts[p]) {
            const std::vector<int>& t = faces[f];
            std::array<int, 3> out;
            for (int i = 0; i < 3; ++i) {
                const size_t v = static_cast<size_t>(t[i]);
                if (stamp[v] != p) {
                    stamp[v] = static_cast<uint32_t>(p);
                    local[v] = static_cast<uint32_t>(verts.size());
                    verts.push_back(store->addNewVertex(points[v]));
                }
                out[i] = static_cast<int>(local[v]);
            }
            tris.push_back(out);
        }
        store->addMeshTriangles(verts, tris.data(), tris.size());
        stores.emplace_back(std::move(store));
    }
    return stores;
}

bool explodeIndexed(const Vask::CGeoTriangleTopology& topo, const Vask::CGeoPoint3d& origin,
                    double radius, std::vector<std::vector<uint32_t>>& parts)
{
    // The qualified name is needed: unqualified, the call would find this function itself.
    return QmdTriMesh::explodeIndexed(topo, origin, radius, parts);
}

bool explodeIndexed(const std::vector<Vask::CGeoPoint3d>& points,
                    const std::vector<std::array<int32_t, 3>>& faces,
                    const Vask::CGeoPoint3d& origin, double radius,
                    std::vector<std::vector<uint32_t>>& parts)
{
    return QmdTriMesh::explodeIndexed(points, faces, origin, radius, parts);
}

bool mergedFaceTriples(const std::vector<Vask::CGeoTriangleFace>& faces, double pointTol,
                       std::vector<Vask::CGeoPoint3d>& points,
                       std::vector<std::array<int32_t, 3>>& tris)
{
    return Vask::mergedFaceTriples(faces, pointTol, points, tris);
}

} // namespace strandeltest
