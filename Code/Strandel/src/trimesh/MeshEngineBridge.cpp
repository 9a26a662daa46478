/*
 * Carries the kernel's mesh and point-set requests over to the mesh engine. An operation copies
 * its input into local CQnMeshData stores, runs an engine class on them, and then writes a store
 * back or returns the answer read from it. Whole meshes mostly enter through loadStore, topologies
 * through setTopology, and loose points through CQnDelaunay, which fills the store it was given.
 * Stores last for one call, so operations share no state here beyond the global tolerances. The
 * public operations turn a std::exception into their failure answer; loadSolidOperands and the
 * file's local helpers let it pass to their caller.
 */
#include "MeshEngineBridge.h"

#include "CGeoTriangleTopology.h"
#include "CGeoSegment3d.h"
#include "CQnDelaunay.h"
#include "CQnMeshBoolean.h"
#include "GeoSegmentLink.h"
#include "CQnMeshBorder.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "CQnSolidBoolean.h"
#include "GeoSideBySide.h"
#include "MeshPrimitives.h"
#include "TopologyMerge.h"

#include <array>
#include <cstdint>
#include <exception>

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

// Read from the global tolerance on every call, so a change to gTol applies from the next store
// loaded.
double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// `firstCorner`: the exact numbering of the mesh's corners that its
// crossing-face test made, if any; the merge then need not number them again.
void loadStore(CQnMeshData& store, const Vask::CGeoMeshTrangular3d& mesh,
               const std::vector<uint32_t>& firstCorner = {})
{
    // The mesh's faces with their corners merged as its topology holds them,
    // without the topology's list per triangle.
    std::vector<CGeoPoint3d> points;
    std::vector<std::array<int32_t, 3>> triples;
    // The cheapest way in reuses a numbering already made. It is applied to mesh.faces(), so it
    // must come from this same mesh with its faces unchanged since. An empty numbering, or a merge
    // that answers false, falls through to the next way.
    if (!firstCorner.empty() &&
        Vask::mergedFaceTriples(mesh.faces(), eqPoint(), firstCorner, points, triples)) {
        store.setTriples(points, triples, true, eqPoint());
        return;
    }
    if (mesh.mergedFaces(points, triples)) {
        store.setTriples(points, triples, true, eqPoint());
        return;
    }
    // Reached only when neither merge gave triples. It builds the full topology, with its separate
    // index list for each triangle, so it is kept for last.
    Vask::CGeoTriangleTopology topo;
    mesh.get(topo);
    store.setTopology(topo, true, eqPoint());
}

} // namespace

bool meshIntersectLines(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                        std::vector<CGeoPolyline3d>& lines)
{
    // Cleared before any work, so that meshes which do not cross give an empty list and not the
    // caller's earlier lines.
    lines.clear();
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        std::vector<Vask::CGeoLineSeg3d> segments;
        CQnMeshBoolean::intersectLines(sa, sb, segments);
        if (segments.empty())
            return false;
        // The engine delivers loose segments; LinkSeg chains them into polylines. Success needs
        // both a link that worked and at least one line.
        return Vask::LinkSeg(segments, lines) && !lines.empty();
    } catch (const std::exception&) {
        lines.clear();
        return false;
    }
}

bool meshTrimBy(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b, bool keepInside)
{
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        // The cutter is the first argument and the mesh being cut the second, so the result is
        // read from sa. Side 0 keeps the inside and 1 the outside. The && leaves a untouched when
        // the trim fails.
        return CQnMeshBoolean::trimBy(sb, sa, keepInside ? 0 : 1) && sa.getMesh(a);
    } catch (const std::exception&) {
        return false;
    }
}

bool meshTrimByPoint(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                     const CGeoPoint3d& point, bool removePiece)
{
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        if (!CQnMeshBoolean::trimByPoint(sb, sa, point, removePiece ? 1 : 0))
            return false;
        // An untouched or emptied store leaves the mesh as it was.
        return sa.triangles().empty() || sa.getMesh(a);
    } catch (const std::exception&) {
        return false;
    }
}

bool meshMerge(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
               const Vask::CGeoTol& tol)
{
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        // The second store receives the first, so sa holds the joined mesh afterwards. No answer
        // is taken from merge itself; success rests on writing sa back.
        CQnMeshBoolean::merge(sb, sa, tol);
        return sa.getMesh(a);
    } catch (const std::exception&) {
        return false;
    }
}

// Both stores should arrive fresh. A false answer from the crossing test leaves them unloaded,
// while one from the closedness test leaves them filled. Exceptions are not caught here, so the
// caller needs its own try block.
bool loadSolidOperands(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                       CQnMeshData& sa, CQnMeshData& sb)
{
    // The operands' crossing-face tests come before the stores are loaded,
    // so that their scratch and the stores are not held at once. The
    // corners' exact numbering each test makes is kept for the load.
    std::vector<uint32_t> firstA, firstB;
    // Stops at the first operand that crosses itself: when a does, b is not tested at all.
    if (a.isSelfIntersection(firstA) || b.isSelfIntersection(firstB))
        return false;
    // The two stores load side by side.
    using Vask::parallel::kSideBySideItems;
    // Both meshes must reach the threshold, since one large mesh beside a small one gains little
    // from a split. Each task writes only its own store and numbering, which is what lets the two
    // run at once without a lock.
    Vask::parallel::sideBySide(
        a.faces().size() >= kSideBySideItems && b.faces().size() >= kSideBySideItems,
        [&] {
            loadStore(sa, a, firstA);
            // Swapping with an empty temporary gives the memory back at once; clear() would keep
            // the capacity until the function ends.
            std::vector<uint32_t>().swap(firstA);
        },
        [&] {
            loadStore(sb, b, firstB);
            std::vector<uint32_t>().swap(firstB);
        });
    return isClosedOriented(sa) && isClosedOriented(sb);
}

bool solidBoolean(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                  SolidOperation op)
{
    try {
        CQnMeshData sa, sb;
        if (!loadSolidOperands(a, b, sa, sb))
            return false;
        // The stores are loaded for the cut alone: a failed cut may leave
        // them empty.
        constexpr auto kGivenUp = CQnSolidBoolean::Operands::GivenUp;
        CQnMeshData out;
        {
            // Triangles of either solid whose side could not be told.
            bool unplaced = false;
            // Must be called while the split still exists, because its lists go with it at the end
            // of the lambda below. Only the flag outlives it.
            auto undetermined = [&unplaced](const CQnSolidBoolean& split) {
                unplaced = !split.list(CQnSolidBoolean::kFirstUndetermined).empty() ||
                           !split.list(CQnSolidBoolean::kSecondUndetermined).empty();
            };
            // The first store goes as soon as its part is taken.
            const CQnSolidBoolean::Parts parts = [&] {
                if (op == SolidOperation::Intersection) {
                    // The operands are swapped here: b is the first one, so the callback that
                    // empties the first store clears sb, not sa.
                    const CQnSolidBoolean split(sb, sa, false, CQnSolidBoolean::Path::Engine,
                                                kGivenUp);
                    undetermined(split);
                    return split.parts(2, 3, 2, false, [&] { sb.clear(); });
                }
                // Here a comes first, which a difference needs, as a minus b is not b minus a. The
                // callback therefore clears sa. The selections match those in meshCutting: 1, 4, 2
                // with true gives a minus b, and 2, 3, 2 gives the common part.
                const CQnSolidBoolean split(sa, sb, false, CQnSolidBoolean::Path::Engine, kGivenUp);
                undetermined(split);
                return op == SolidOperation::Union
                           ? split.parts(1, 3, 1, false, [&] { sa.clear(); })
                           : split.parts(1, 4, 2, true, [&] { sa.clear(); });
            }();
            // The cut operands are done with once the result's parts are
            // taken out: their room goes back before the result is loaded;
            // the parts go before it is written into the mesh.
            sa.clear();
            sb.clear();
            if (!parts.ok)
                return false;
            // Empty parts count as a result only when every triangle was placed. For a difference
            // with a wholly inside b, both parts are empty, op is not Union and unplaced is false,
            // so a is emptied. With unplaced true the emptiness proves nothing, and the call fails
            // with a unchanged.
            if (parts.first.indexs().empty() && parts.second.indexs().empty()) {
                if (op == SolidOperation::Union || unplaced)
                    return false;
                // Nothing of either solid is kept: the empty result is
                // written back as the adapter writes it.
                a.setTtransMartix(Vask::CGeoMatrix3d());
                return a.set(std::vector<double>(), std::vector<uint64_t>(), false,
                             CString(L"布尔运算结果为空"));
            }
            if (!CQnSolidBoolean::join(parts, out))
                return false;
        }
        // On this path a has only been read until now, so each failure above leaves it as it was.
        return out.moveToMesh(a);
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Asks the object's runtime class, because the callers hold the mesh only by its base type.
bool isSurfaceMesh(const Vask::CGeoMeshTrangular3d& m)
{
    return m.IsKindOf(VASK_RUNTIME_CLASS(Vask::CGeoMeshTinSurface3d));
}

bool isSolidMesh(const Vask::CGeoMeshTrangular3d& m)
{
    return m.IsKindOf(VASK_RUNTIME_CLASS(Vask::CGeoMeshTinSolid3d));
}

// A surface trimmed by b on fresh stores, written into out when it could be
// cut.
void trimmedInto(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b, int side,
                 Vask::CGeoMeshTrangular3d& out)
{
    // trimBy changes sa, so the second of meshCutting's two calls could not start from the store
    // the first one used.
    CQnMeshData sa, sb;
    loadStore(sa, a);
    loadStore(sb, b);
    // A failed trim does not touch out, which stays as the caller emptied it. A failed write may
    // have left something behind, so out is cleared then.
    if (CQnMeshBoolean::trimBy(sb, sa, side) && !sa.getMesh(out))
        out.clear();
}

} // namespace

// The outputs are emptied before a and b are read, so neither output may be the same object as an
// input.
bool meshCutting(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                 Vask::CGeoMeshTrangular3d& first, Vask::CGeoMeshTrangular3d& second)
{
    first.clear();
    second.clear();
    try {
        if (isSurfaceMesh(a)) {
            if (isSurfaceMesh(b)) {
                CQnMeshData sa, sb, out, in;
                loadStore(sa, a);
                loadStore(sb, b);
                // One split yields both parts, the outside one in out for first and the inside one
                // in in for second.
                if (!CQnMeshBoolean::split(sa, sb, out, in))
                    return false;
                // An empty part leaves its output empty.
                if (!out.triangles().empty() && !out.getMesh(first))
                    first.clear();
                if (!in.triangles().empty() && !in.getMesh(second))
                    second.clear();
                return true;
            }
            // The side numbers are those of meshTrimBy: 1 keeps the outside, 0 the inside.
            trimmedInto(a, b, 1, first);
            trimmedInto(a, b, 0, second);
            return true;
        }
        if (!isSolidMesh(a))
            return false;
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        if (!isClosedOriented(sa) || a.isSelfIntersection())
            return false;
        // A solid that the surface does not reach is sorted by its position;
        // one that another solid does not reach lies outside it.
        const CQnSolidBoolean split(sa, sb, !isSurfaceMesh(b), CQnSolidBoolean::Path::Engine,
                                    CQnSolidBoolean::Operands::GivenUp);
        CQnMeshData outside, inside;
        // Both parts come from the same split, so they are cut along the same lines. Either one
        // failing refuses the whole cut.
        if (!split.assemble(1, 4, 2, outside, true) || !split.assemble(2, 3, 2, inside))
            return false;
        // Both solids are written to locals first. If the second cannot be made, first and second
        // are still empty, and the caller does not get half a cut.
        Vask::CGeoMeshTinSolid3d r1, r2;
        if (!outside.getMesh(r1) || !inside.getMesh(r2))
            return false;
        first = r1;
        second = r2;
        return true;
    } catch (const std::exception&) {
        first.clear();
        second.clear();
        return false;
    }
}

bool CQnMeshEngine::separate(Vask::CGeoMeshTinSurface3d& surface,
                             const Vask::CGeoMeshTinSurface3d& other, double d1, double d2)
{
    try {
        // An empty mesh on either side is refused before any store is loaded, leaving the surface
        // as it was.
        if (surface.faceCount() == 0 || other.faceCount() == 0)
            return false;
        CQnMeshData a, b;
        loadStore(a, surface);
        loadStore(b, other);
        CQnMeshBoolean::separate(a, b, d1, d2);
        return a.getMesh(surface);
    } catch (const std::exception&) {
        return false;
    }
}

int meshUbietyAbout(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b)
{
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        // Four engine answers fold into two: 1 and 3 both become 32, 2 and 4 both become 31. An
        // exception gives the same 255 as an undetermined position, so callers cannot tell those
        // two apart.
        switch (CQnMeshBoolean::ubietyAbout(sa, sb)) {
        case 1:
        case 3:
            return 32;
        case 2:
        case 4:
            return 31;
        default:
            return 255;
        }
    } catch (const std::exception&) {
        return 255;
    }
}

bool refreshMesh(Vask::CGeoMeshTrangular3d& mesh, const CGeoPolyline3d& boundary,
                 const std::vector<CGeoPolyline3d>& holes,
                 const std::vector<CGeoPolyline3d>& constraints,
                 const std::vector<CGeoPoint3d>& points)
{
    try {
        CQnMeshData store;
        CQnDelaunay tri(&store);
        // Both settings have to be in place before triangulate runs, as that one call does all the
        // work and fills the store.
        tri.splitConstraints = true;
        tri.mergeRadius = 0.01;
        if (!tri.triangulate(boundary, holes, constraints, points, {}))
            return false;
        return store.getMesh(mesh);
    } catch (const std::exception&) {
        return false;
    }
}

bool swapMeshEdges(Vask::CGeoMeshTrangular3d& mesh, const CGeoPolyline3d& line)
{
    try {
        Vask::CGeoTriangleTopology topo;
        mesh.get(topo);
        CQnMeshData store;
        store.setTopology(topo, true, eqPoint());
        const std::vector<CGeoPoint3d>& pts = line.controlPoints();
        // A copy of the edge list is walked because swapEdge alters the store during the loop.
        std::vector<MeshEdge*> edges(store.edges().begin(), store.edges().end());
        bool swapped = false;
        for (MeshEdge* e : edges) {
            // An edge with a triangle on one side only lies on a border; it has no quadrilateral
            // whose diagonal could be swapped.
            if (!e->t0 || !e->t1)
                continue;
            // Consecutive control points form the segments: three points give two segments, and
            // one point or none gives none, so nothing is swapped.
            for (size_t i = 1; i < pts.size(); ++i)
                if (segmentsCross2d(e->end0->point(), e->end1->point(), pts[i - 1], pts[i],
                                    eqPoint())) {
                    // swapEdge stands left of the || so that it still runs once swapped is true;
                    // the other way round, only the first edge would be swapped. The break tries
                    // each edge once, since a second crossing segment could otherwise turn the
                    // diagonal back.
                    swapped = store.swapEdge(e) || swapped;
                    break;
                }
        }
        // Without a swap the mesh is not rewritten and the answer is false.
        return swapped && store.getMesh(mesh);
    } catch (const std::exception&) {
        return false;
    }
}

bool pointSetBoundary(const std::vector<CGeoPoint3d>& points, CGeoPolyline3d& out)
{
    try {
        CQnMeshData store;
        CQnDelaunay tri(&store);
        tri.mergeRadius = 0.01;
        if (!tri.triangulate(CGeoPolyline3d(), {}, {}, points, {}))
            return false;
        // The query reads the store that the triangulation has just filled, so it has to come
        // after triangulate.
        CQnMeshQuery query(&store);
        return query.getMainBorder(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool CQnMeshEngine::borderLines(const Vask::CGeoTriangleTopology& topo,
                                std::vector<CGeoPolyline3d>& lines)
{
    lines.clear();
    try {
        CQnMeshData store;
        store.setTopology(topo, true, eqPoint());
        CQnMeshQuery query(&store);
        // The borders have to be built before borders() is read below.
        query.buildBorders();
        for (const CGeoPolyline3d& b : query.borders()) {
            lines.push_back(b);
            // Closes the copy in lines, not the query's own border.
            lines.back().setClosed(true);
        }
    } catch (const std::exception&) {
        lines.clear();
    }
    return !lines.empty();
}

bool CQnMeshEngine::triangulatePoints(const std::vector<CGeoPoint3d>& points,
                                      Vask::CGeoTriangleTopology& mesh)
{
    try {
        CQnMeshData store;
        CQnDelaunay tri(&store);
        if (!tri.triangulate(CGeoPolyline3d(), {}, {}, points, {}))
            return false;
        // The topology is completed in a local first, so an exception while it is being read out
        // leaves the caller's mesh as it was.
        Vask::CGeoTriangleTopology out;
        store.getTopology(out);
        mesh = out;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CQnMeshEngine::refresh(Vask::CGeoMeshTrangular3d& mesh, const CGeoPolyline3d& boundary,
                            const std::vector<CGeoPolyline3d>& holes,
                            const std::vector<CGeoPolyline3d>& constraints,
                            const std::vector<CGeoPoint3d>& points)
{
    return refreshMesh(mesh, boundary, holes, constraints, points);
}

bool CQnMeshEngine::swapEdges(Vask::CGeoMeshTrangular3d& mesh, const CGeoPolyline3d& line)
{
    return swapMeshEdges(mesh, line);
}

bool CQnMeshEngine::borderLinesByPoints(const Vask::CGeoTriangleTopology& topo,
                                        const std::vector<Vask::CGeoVertex3d>& vertices,
                                        const std::vector<CGeoPolyline3d>& constraints,
                                        std::vector<CGeoPolyline3d>& lines,
                                        std::vector<std::vector<CGeoPolyline3d>>& groups)
{
    lines.clear();
    groups.clear();
    try {
        CQnMeshData store;
        store.setTopology(topo, true, eqPoint());
        const double near = Vask::CGeoContext::gTol.equalProject();
        for (const Vask::CGeoVertex3d& v : vertices) {
            // A point with index -1 carries no label to hand on.
            if (v.index == -1)
                continue;
            MeshVertex* m = store.findVertex(v, near, false);
            // The first label to reach a vertex stays. With a vertex still at -1 and two points
            // labelled 4 and 7 both finding it, 4 is set and 7 is passed over, so the order of the
            // points matters.
            if (m && m->index < 0)
                m->index = v.index;
        }
        // The labels reach the border search through the store's vertices, so this step must
        // follow the loop above.
        CQnMeshBorder border(&store);
        border.constraints = constraints;
        return border.getBorderLines(lines, groups);
    } catch (const std::exception&) {
        lines.clear();
        groups.clear();
        return false;
    }
}

// The engine's answer is passed on unchanged; an exception gives 0.
int CQnMeshEngine::ubietyOfPoint(const Vask::CGeoTriangleTopology& topo, const CGeoPoint3d& p,
                                 const Vask::CGeoVector3d& direction)
{
    try {
        CQnMeshData store;
        store.setTopology(topo, false, eqPoint());
        CQnMeshQuery query(&store);
        return query.ubietyOfPoint(p, direction);
    } catch (const std::exception&) {
        return 0;
    }
}

bool CQnMeshEngine::isInclusion(const Vask::CGeoTriangleTopology& topo,
                                const Vask::CGeoTriangleTopology& inner)
{
    try {
        CQnMeshData store;
        store.setTopology(topo, false, eqPoint());
        CQnMeshQuery query(&store);
        const std::vector<CGeoPoint3d>& pts = inner.points();
        // Guards against an inner topology with nothing to test: without it, an empty one would
        // count as included.
        bool any = false;
        for (const std::vector<int>& t : inner.indexs()) {
            // Entries with fewer than three corners are skipped and do not count. With entries of
            // two and three corners, the second alone decides the answer.
            if (t.size() < 3)
                continue;
            // Checked before the points are read, since a corner index outside the list would read
            // beyond it. One such index refuses the whole topology.
            for (int k = 0; k < 3; ++k)
                if (t[k] < 0 || static_cast<size_t>(t[k]) >= pts.size())
                    return false;
            // Every tested triangle must get the answer 2; the first that does not ends the
            // search.
            if (query.ubietyOfTriangle(pts[t[0]], pts[t[1]], pts[t[2]]) != 2)
                return false;
            any = true;
        }
        return any;
    } catch (const std::exception&) {
        return false;
    }
}

bool CQnMeshEngine::projectPolyline(const Vask::CGeoMeshTrangular3d& mesh,
                                    const std::vector<CGeoPoint3d>& points, bool closed,
                                    std::vector<CGeoPolyline3d>& out, double tol)
{
    try {
        Vask::CGeoTriangleTopology topo;
        mesh.get(topo);
        CQnMeshData store;
        store.setTopology(topo, false, eqPoint());
        CQnMeshQuery query(&store);
        return query.projectPolyline(points, closed, out, tol);
    } catch (const std::exception&) {
        // Lines gathered before an exception are dropped, so a partial projection is not handed
        // back.
        out.clear();
        return false;
    }
}

} // namespace QmdTriMesh
