// Embeds constraint polylines into a triangulation already held by a store:
// their points become vertices where no vertex is near, the new vertices are
// inserted into the existing triangles and the polylines' segments are made
// edges. Nothing around them is removed or clipped. The mesh-editing
// operations use it on a mesh's own store before cutting along the lines.
#pragma once

#include "CQnDelaunay.h"

#include <memory>
#include <vector>

namespace QmdTriMesh {

class CQnDelaunayEx : public CQnDelaunay {
public:
    // Crossings are not split; points within 0.01 in plan of a vertex meet it.
    explicit CQnDelaunayEx(CQnMeshData* store = nullptr);
    // Detaches the store without emptying it.
    ~CQnDelaunayEx() override;

    // False (nothing done) below two points. Each point meets the first
    // stored vertex within mergeRadius in plan or becomes a new vertex
    // (listed in newVertices); the segments between consecutive vertices,
    // and the closing one when closed, become constraint edges (an edge
    // whose ends are one vertex is dropped).
    bool addConstraint(const std::vector<CGeoPoint3d>& points, bool closed);
    // Inserts the new vertices, then enforces the constraint edges in order.
    // Without constraint edges: true at once, nothing changes. Otherwise true
    // when the store holds a triangle afterwards; its extents and triangle
    // index are renewed in every case. A vertex outside every triangle stays
    // unconnected and the edges ending at it cannot be enforced; both are
    // listed in report().
    bool insert();

    // The vertices addConstraint created, in creation order (the store owns
    // them).
    std::vector<MeshVertex*> newVertices;

private:
    // The vertex search of addConstraint, kept from call to call while the
    // store and the radius are the same and the store's vertices are only
    // those it has seen.
    std::unique_ptr<VertexFinder> m_finder;
    const CQnMeshData* m_finderStore = nullptr;
    double m_finderRadius = 0.0;
    size_t m_finderCount = 0;
};

} // namespace QmdTriMesh
