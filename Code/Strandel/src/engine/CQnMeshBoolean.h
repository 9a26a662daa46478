// Operations between two triangle meshes held in engine stores: their
// intersection lines, whether they cross, where one lies against the other,
// the imprint of one on the other with the classification of its pieces,
// trimming, splitting and merging, and pulling one surface away from
// another's chords. The class holds nothing; every operation is given the
// stores it works on.
#pragma once

#include "CGeoPoint3d.h"
#include "CGeoTol.h"
#include "CGeoTriangleTopology.h"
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

class CQnMeshBoolean {
public:
    CQnMeshBoolean() = default;
    virtual ~CQnMeshBoolean();

    // Calls f(triangle of a, triangle of b) for every pair whose boxes
    // overlap, the smaller store's triangles (the second store's on a tie)
    // in the order of its octree pruned against the other's; both triangle
    // octrees are rebuilt before it returns (with rebuildLater, remade from
    // the triangles the stores then hold when next asked for). f answers
    // false to stop.
    static void forEachCandidatePair(CQnMeshData& a, CQnMeshData& b,
                                     const std::function<bool(MeshTriangle*, MeshTriangle*)>& f,
                                     bool rebuildLater = false);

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

    // Both ends of every edge of the store with a triangle on one side only.
    static void borderVertexSet(const CQnMeshData& store,
                                std::unordered_set<const MeshVertex*>& out);
    // Cuts triangle a of A by triangle b of B and records the cut for a:
    // -1 a degenerate, -2 b degenerate, 0 no cut, 1 the two lie in one plane,
    // 2 a segment recorded, 3 a single point. Which corners lie on the
    // other's plane is decided exactly; corners of b in borderB count as on
    // a's plane within borderTol. Cut points within sqrt(snap) of a corner of
    // a move onto it.
    static int imprintTrianglePair(MeshTriangle* a, MeshTriangle* b, TracePoints& points,
                                   EdgePointTable& edges, TraceTable& traces,
                                   const std::unordered_set<const MeshVertex*>& borderB,
                                   double snap, double tol, double borderTol);
    // Every candidate pair of A and B imprinted on A (triangles of A lying in
    // a plane of B get flag 1), then the tables reconciled.
    static void imprint(CQnMeshData& a, CQnMeshData& b, TracePoints& points, EdgePointTable& edges,
                        TraceTable& traces);
    // Cuts A along B and sorts A's triangles into the lists by where they
    // lie against B (see CQnMeshTrans::classifyTriangles); without a cut A
    // goes whole to the outside list (assumeOutside) or where its first
    // triangle with a clear position lies. False when a crossed triangle
    // could not be rebuilt (A is then cut only in part).
    static bool splitAndClassify(CQnMeshData& b, CQnMeshData& a, TriangleList& outside,
                                 TriangleList& inside, TriangleList& same, TriangleList& opposite,
                                 TriangleList& undetermined, bool assumeOutside);
    // Cuts A and B along each other in one pass, so that both carry the very
    // same points along their intersection, and sorts each one's triangles
    // against the other into its lists (outside, inside, same, opposite,
    // undetermined). False when a crossed triangle could not be rebuilt.
    static bool splitAndClassifyBoth(CQnMeshData& a, CQnMeshData& b, TriangleList listsA[5],
                                     TriangleList listsB[5], bool assumeOutside);

    // Cuts A along B and removes the part inside B (side non-zero in its
    // low byte) or outside it (side 0); parts lying on B and parts without
    // a position always go. False when A could not be cut soundly.
    static bool trimBy(CQnMeshData& b, CQnMeshData& a, int side);
    // Cuts A along B and removes the piece holding the point (mode 1) or
    // everything else (mode 0). True and A unchanged when either mesh is
    // empty or B does not cut A; false when no triangle of A is at the point
    // or A could not be cut soundly.
    static bool trimByPoint(CQnMeshData& b, CQnMeshData& a, const CGeoPoint3d& point, int mode);
    // Cuts A along B into the part outside B (out) and the part inside (in);
    // the parts on B belong to neither. False when A could not be cut
    // soundly (out and in are then empty).
    static bool split(CQnMeshData& a, CQnMeshData& b, CQnMeshData& out, CQnMeshData& in);
    // Adds B to A after making their borders share their points: each
    // border edge spanning points of the other's border is fanned through
    // them, and B's vertices within tol's point tolerance of A's merge. Into
    // an empty or closed A, A becomes a copy of B.
    static void merge(CQnMeshData& b, CQnMeshData& a, const Vask::CGeoTol& tol);

    // Pulls surface A off surface B where an inner edge of A lies on a chord
    // of B (an inner edge of B joining two of B's border vertices): the
    // triangles of A on both sides of such an edge are split at its midpoint,
    // lowered by offset. Positions are compared within tol. A is left as it
    // was when nothing matches.
    static void separate(CQnMeshData& a, CQnMeshData& b, double offset, double tol);
};

// The topology of a list of triangles of one store: their corners numbered
// in coordinate order, repeats within the point tolerance removed; reversed
// triangles run v1, v0, v2. Writes the numbering into the vertices' index.
Vask::CGeoTriangleTopology topologyOfTriangles(const TriangleList& list, bool reversed);

// Whether the store is a closed, consistently oriented surface: not empty,
// every edge with two triangles that run it in opposite directions.
bool isClosedOriented(const CQnMeshData& store);

} // namespace QmdTriMesh
