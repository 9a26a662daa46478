// Operations between two triangle meshes held in engine stores: their
// intersection lines, whether they cross, where one lies against the other,
// the imprint of one on the other with the classification of its pieces,
// trimming, splitting and merging, and pulling one surface away from
// another's chords. The class holds nothing; every operation is given the
// stores it works on.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoTol.h"
#include "CQnMeshData.h"
#include "MeshEditRecords.h"

#include <functional>
#include <unordered_set>
#include <vector>

namespace Vask {
class CGeoLineSeg3d;
} // namespace Vask

namespace QmdTriMesh {

using TriangleList = std::vector<MeshTriangle*>;

class STRANDEL_API CQnMeshBoolean {
public:
    CQnMeshBoolean() = default;
    virtual ~CQnMeshBoolean();

    // Calls f(triangle of a, triangle of b) for every pair whose boxes
    // overlap, the smaller store's triangles (the second store's on a tie)
    // in the order of its octree pruned against the other's; both triangle
    // octrees are rebuilt before it returns. f answers false to stop.
    static void forEachCandidatePair(CQnMeshData& a, CQnMeshData& b,
                                     const std::function<bool(MeshTriangle*, MeshTriangle*)>& f);

    // The segments where the two meshes cross (coplanar overlaps and single
    // touching points give none), linked and emitted chain by chain, each
    // segment starting where the one before it ended; a closed chain ends at
    // its first point without a zero-length closing segment.
    static void intersectLines(CQnMeshData& a, CQnMeshData& b,
                               std::vector<Vask::CGeoLineSeg3d>& segments);
    // Whether some pair of triangles meets in a segment of non-zero length.
    static bool intersects(CQnMeshData& a, CQnMeshData& b);
    // Where a lies against b at the first vertex of either that lies over
    // the other in plan: 0 undetermined, 1 above, 2 below or level, 3 and 4
    // the same where the meshes cross.
    static int ubietyAbout(CQnMeshData& a, CQnMeshData& b);
};

} // namespace QmdTriMesh
