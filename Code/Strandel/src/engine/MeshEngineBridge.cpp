/*
 * Answers the kernel's mesh and point-set requests by building a fresh CQnMeshData for each call,
 * filling it from a topology or by triangulation, and running a boolean, Delaunay, border or query
 * object over it. The result is then copied into the caller's arguments. No mesh state survives a
 * call, so calls share only the global tolerances in gTol. A std::exception raised while an
 * operation runs is turned into that operation's failure value. CQnMeshEngine offers the same work
 * through the kernel's interface once installInHouseMeshEngine has registered it.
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
#include "MeshPrimitives.h"

#include <exception>

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

void loadStore(CQnMeshData& store, const Vask::CGeoMeshTrangular3d& mesh)
{
    Vask::CGeoTriangleTopology topo;
    mesh.get(topo);
    store.setTopology(topo, true, eqPoint());
}

} // namespace

bool meshIntersectLines(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                        std::vector<CGeoPolyline3d>& lines)
{
    // Cleared up front so that an early false can't leave the lines of a previous call behind.
    lines.clear();
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        std::vector<Vask::CGeoLineSeg3d> segments;
        CQnMeshBoolean::intersectLines(sa, sb, segments);
        if (segments.empty())
            return false;
        return Vask::LinkSeg(segments, lines) && !lines.empty();
    } catch (const std::exception&) {
        // LinkSeg may have added some polylines before the exception, so a failed call drops them.
        lines.clear();
        return false;
    }
}

int meshUbietyAbout(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b)
{
    try {
        CQnMeshData sa, sb;
        loadStore(sa, a);
        loadStore(sb, b);
        // Four engine codes fold into two answers: 1 and 3 give 32, 2 and 4 give 31. Any other
        // code gives 255, as an exception does, so a caller can't tell a failure from an
        // undetermined position.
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
        // The triangulator works on the store through this pointer, which is why the result is
        // read from the store afterwards. The store is declared first so that it outlives the
        // triangulator.
        CQnDelaunay tri(&store);
        tri.splitConstraints = true;
        tri.mergeRadius = 0.01;
        if (!tri.triangulate(boundary, holes, constraints, points, {}))
            return false;
        // This is the first step that touches the caller's mesh; a failed triangulation has
        // already returned.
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
        // The pointers are copied so that the loop doesn't walk the store's own edge container
        // while swapEdge is changing the mesh.
        std::vector<MeshEdge*> edges(store.edges().begin(), store.edges().end());
        bool swapped = false;
        for (MeshEdge* e : edges) {
            // A border edge has a triangle on one side only, so there is no quadrilateral whose
            // other diagonal could replace it.
            if (!e->t0 || !e->t1)
                continue;
            // Starting at 1 pairs each point with the one before it; a line of fewer than two
            // points crosses nothing and the call returns false.
            for (size_t i = 1; i < pts.size(); ++i)
                if (segmentsCross2d(e->end0->point(), e->end1->point(), pts[i - 1], pts[i],
                                    eqPoint())) {
                    // swapEdge stands on the left of the || so that it runs for every crossed
                    // edge; with the operands the other way round, the first success would
                    // short-circuit all later swaps.
                    swapped = store.swapEdge(e) || swapped;
                    // One swap per edge is enough: a second segment of the line crossing the same
                    // edge must not swap it again.
                    break;
                }
        }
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
        // With no boundary, holes or constraints, the points alone shape the triangulation whose
        // main border is then read.
        if (!tri.triangulate(CGeoPolyline3d(), {}, {}, points, {}))
            return false;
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
        query.buildBorders();
        for (const CGeoPolyline3d& b : query.borders()) {
            lines.push_back(b);
            // The flag is set on the copy in `lines`, which leaves the query's own border as it
            // was.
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
        // Unlike pointSetBoundary, this keeps the triangulator's default merge radius.
        if (!tri.triangulate(CGeoPolyline3d(), {}, {}, points, {}))
            return false;
        // Filled locally first, so an exception while reading the store leaves the caller's mesh
        // unchanged.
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
        // Carries the callers' labels over to the mesh vertices before the border search uses the
        // store. An index of -1 marks a vertex without a label. A mesh vertex that already has a
        // non-negative index keeps it, so if labels 5 and 9 both land on one unlabelled vertex, 5
        // stays.
        for (const Vask::CGeoVertex3d& v : vertices) {
            if (v.index == -1)
                continue;
            MeshVertex* m = store.findVertex(v, near, false);
            if (m && m->index < 0)
                m->index = v.index;
        }
        CQnMeshBorder border(&store);
        border.constraints = constraints;
        return border.getBorderLines(lines, groups);
    } catch (const std::exception&) {
        lines.clear();
        groups.clear();
        return false;
    }
}

int CQnMeshEngine::ubietyOfPoint(const Vask::CGeoTriangleTopology& topo, const CGeoPoint3d& p,
                                 const Vask::CGeoVector3d& direction)
{
    try {
        CQnMeshData store;
        store.setTopology(topo, false, eqPoint());
        CQnMeshQuery query(&store);
        return query.ubietyOfPoint(p, direction);
    } catch (const std::exception&) {
        // A failure gives 0 here, not the 255 that meshUbietyAbout uses.
        return 0;
    }
}

// Holds only if each usable triangle of `inner` gets code 2 from the query; the first one with
// another code settles it as false. `any` makes an inner mesh without a usable triangle count as
// not included.
bool CQnMeshEngine::isInclusion(const Vask::CGeoTriangleTopology& topo,
                                const Vask::CGeoTriangleTopology& inner)
{
    try {
        CQnMeshData store;
        store.setTopology(topo, false, eqPoint());
        CQnMeshQuery query(&store);
        const std::vector<CGeoPoint3d>& pts = inner.points();
        bool any = false;
        for (const std::vector<int>& t : inner.indexs()) {
            if (t.size() < 3)
                continue;
            // The corner indexes are checked before they are used on pts; one index out of range
            // rejects the whole inner mesh.
            for (int k = 0; k < 3; ++k)
                if (t[k] < 0 || static_cast<size_t>(t[k]) >= pts.size())
                    return false;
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
        // An exception may come after some pieces were written, so the partial result is dropped.
        out.clear();
        return false;
    }
}

} // namespace QmdTriMesh

namespace Vask {

void installInHouseMeshEngine()
{
    // Lives as long as the library, so it outlasts every caller.
    static QmdTriMesh::CQnMeshEngine engine;
    // A repeated call registers the same object again.
    setMeshEngine(&engine);
}

} // namespace Vask
