// Cutting a mesh along closed plan outlines (traced in or inserted as
// constraints), the division of a store by triangle marks, and the test by
// which border amending finds thin border triangles.
#include "CQnMeshTrans.h"

#include "CGeoContext.h"
#include "CGeoSegment3d.h"
#include "CGeoTriangle3d.h"
#include "CQnDelaunayEx.h"
#include "CQnMeshQuery.h"
#include "GeoPlanPredicates.h"
#include "MeshPrimitives.h"
#include "VertexThinning.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace QmdTriMesh {

namespace {

// Cuts the mesh along a closed plan outline and then removes triangles or divides them between two
// stores. The outline is first thinned, then its edges are put into the mesh, either by tracing
// each segment across the triangles below it or by draping it and inserting the pieces as Delaunay
// constraints. Triangles are marked afterwards by their centroids, which stands for the whole
// triangle because the cut has already put edges along the outline. Hole outlines clear marks
// again, so they must follow the outer one. The marks on the triangles of m_store carry the result
// to the removal or division step. A separate test picks out border triangles with a small angle
// at the border edge.
double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Spacing below which consecutive outline points are thinned.
constexpr double kOutlineSpacing = 0.01;

// A copy of the closed outline thinned at `spacing`, counter-clockwise in
// plan when `orient` is set; false when it is too short or cannot be
// thinned or oriented.
bool prepareOutline(const std::vector<CGeoPoint3d>& in, double spacing, bool orient,
                    std::vector<CGeoPoint3d>& out)
{
    if (in.size() < 3)
        return false;
    out = in;
    // The size is checked again because thinning can leave fewer than three points of an outline
    // that began with enough.
    if (!Vask::CGeoPolyline3d::Simply_Temp(out, spacing, true, false) || out.size() < 3)
        return false;
    if (orient) {
        int clockwise = 0;
        // The return value tells whether a direction could be found, and the argument receives the
        // direction itself, so an outline without one is refused instead of passing on unoriented.
        if (!isClockwise(out, clockwise))
            return false;
        if (clockwise)
            std::reverse(out.begin(), out.end());
    }
    return true;
}

// Drapes the closed polyline on the store and links the pieces; empty when
// nothing lies on the mesh or the pieces do not link.
std::vector<Vask::CGeoPolyline3d> drapeClosed(const CQnMeshData& store,
                                              const std::vector<CGeoPoint3d>& line, double tol)
{
    const CQnMeshQuery query(&store);
    std::vector<Vask::CGeoLineSeg3d> pieces;
    const size_t n = line.size();
    // The modulo closes the ring: with four points the last segment runs from point 3 back to
    // point 0, so the first point need not be repeated.
    for (size_t i = 0; i < n; ++i)
        query.drapeSegment(line[i], line[(i + 1) % n], pieces, tol);
    std::list<Vask::CGeoLineSeg3d> list(pieces.begin(), pieces.end());
    std::vector<Vask::CGeoPolyline3d> out;
    if (!linkSegmentsToPolylines(list, out))
        out.clear();
    return out;
}

// Only queues the lines; the mesh changes when the caller runs insert(), so several outlines can
// go into one insertion. An empty list adds nothing.
void addConstraints(CQnDelaunayEx& ex, const std::vector<Vask::CGeoPolyline3d>& lines)
{
    for (const Vask::CGeoPolyline3d& l : lines)
        ex.addConstraint(l.controlPoints(), l.isClosed());
}

// One unusable hole fails the whole set, which lets callers give up before they cut anything. On
// failure out still holds the rings handled so far.
bool prepareHoles(const std::vector<Vask::CGeoPolyline3d>& holes, bool orient,
                  std::vector<std::vector<CGeoPoint3d>>& out)
{
    out.clear();
    for (const Vask::CGeoPolyline3d& h : holes) {
        out.emplace_back();
        if (!prepareOutline(h.controlPoints(), kOutlineSpacing, orient, out.back()))
            return false;
    }
    return true;
}

} // namespace

// Collects candidates by plan extent alone, so callers must still test each triangle exactly. The
// pointers stay owned by the store. Without an index or points the result is empty.
void trianglesUnderPoints(const CQnMeshData& store, const std::vector<CGeoPoint3d>& pts,
                          double grow, std::vector<MeshTriangle*>& out)
{
    out.clear();
    BoxOctree* index = store.triangleIndex();
    if (!index || pts.empty())
        return;
    double x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (const CGeoPoint3d& p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Makes the box taller than the mesh so that the heights of the points play no part. The
    // minimum of 1 keeps a flat mesh from giving a box without height: at z = 5 throughout, the
    // box runs from 4 to 6.
    const double span = std::max(1.0, store.maxZ - store.minZ);
    const OctBox box(x0 - grow, y0 - grow, store.minZ - span, x1 + grow, y1 + grow,
                     store.maxZ + span);
    std::vector<void*> found;
    index->queryBox(box, found);
    out.reserve(found.size());
    for (void* p : found)
        out.push_back(static_cast<MeshTriangle*>(p));
}

// Works in two passes: all segments are traced first, collecting crossings per triangle and per
// edge in shared tables, and only then is each crossed triangle divided. Dividing during tracing
// would replace triangles that later segments still have to cross.
void CQnMeshTrans::layPolyline(const std::vector<CGeoPoint3d>& line, bool closed, bool reconcile)
{
    const double tol = eqPoint();
    TracePoints points(tol);
    EdgePointTable edges;
    TraceTable traces;
    std::vector<MeshTriangle*> candidates;
    const size_t n = line.size();
    // An open line of four points has three segments, a closed one four. The test for zero keeps
    // the unsigned n - 1 from wrapping round on an empty line.
    const size_t segments = closed ? n : (n ? n - 1 : 0);
    for (size_t j = 0; j < segments; ++j) {
        const CGeoPoint3d& a = line[j];
        const CGeoPoint3d& b = line[(j + 1) % n];
        trianglesUnderPoints(*m_store, {a, b}, 0.0, candidates);
        for (MeshTriangle* t : candidates)
            traceSegmentOnTriangle(t, a, b, points, edges, traces, tol * tol);
    }
    // The chains are joined only where their points meet within the point
    // tolerance, so that the cut follows the outline exactly.
    if (reconcile) {
        ReconcileReach reach;
        reach.nearSquared = tol * tol;
        reach.edgeReach = tol;
        reconcileTraces(edges, traces, reach);
    }
    for (auto& kv : traces.entries())
        retriangulateTriangle(kv.second, edges);
    m_store->removeFreeEdges();
}

// Expects the mesh to be cut along the outline already; a triangle that straddles it would go
// wholly to the side of its centroid. All old marks are cleared first, even when the outline is
// too short to mark anything.
void CQnMeshTrans::markInsideOutline(const std::vector<CGeoPoint3d>& outline)
{
    for (MeshTriangle* t : m_store->triangles())
        t->mark = 0;
    if (outline.size() <= 2)
        return;
    const double tol = eqPoint();
    std::vector<MeshTriangle*> candidates;
    trianglesUnderPoints(*m_store, outline, tol, candidates);
    for (MeshTriangle* t : candidates) {
        // The centroid lies strictly inside a proper triangle, away from the cut edges: corners
        // (0,0), (3,0) and (0,3) give (1,1).
        const double cx = (t->v[0]->x + t->v[1]->x + t->v[2]->x) / 3.0;
        const double cy = (t->v[0]->y + t->v[1]->y + t->v[2]->y) / 3.0;
        if (pointInPolygon2d(outline, cx, cy, tol) == 1)
            t->mark = 1;
    }
}

// Clears marks and never sets them, so it has to run after markInsideOutline, which would
// otherwise mark the hole's triangles again.
void CQnMeshTrans::unmarkInsideOutline(const std::vector<CGeoPoint3d>& polygon)
{
    if (polygon.size() <= 2)
        return;
    const double tol = eqPoint();
    std::vector<MeshTriangle*> candidates;
    trianglesUnderPoints(*m_store, polygon, tol, candidates);
    for (MeshTriangle* t : candidates) {
        const double cx = (t->v[0]->x + t->v[1]->x + t->v[2]->x) / 3.0;
        const double cy = (t->v[0]->y + t->v[1]->y + t->v[2]->y) / 3.0;
        if (pointInPolygon2d(polygon, cx, cy, tol) == 1)
            t->mark = 0;
    }
}

// Returns false with the triangles uncut when the outline cannot be prepared, though the marks are
// reset by then. The mark argument goes unchanged to removeMarkedTriangles, which finds 1 on
// triangles inside the ring and 0 elsewhere.
bool CQnMeshTrans::dig(const std::vector<CGeoPoint3d>& outline, uint8_t mark)
{
    m_store->resetMarks();
    std::vector<CGeoPoint3d> ring;
    if (!prepareOutline(outline, kOutlineSpacing, true, ring))
        return false;
    layPolyline(ring, true, true);
    markInsideOutline(ring);
    removeMarkedTriangles(mark);
    return true;
}

bool CQnMeshTrans::embedOutline(const std::vector<CGeoPoint3d>& outline, uint8_t mark)
{
    std::vector<CGeoPoint3d> ring;
    if (!prepareOutline(outline, kOutlineSpacing, false, ring))
        return false;
    {
        // Marking waits until the insertion is done, because it must see the triangles that the
        // constraints leave behind.
        CQnDelaunayEx ex(m_store);
        addConstraints(ex, drapeClosed(*m_store, ring, 0.0));
        if (!ex.insert())
            return false;
    }
    markInsideOutline(ring);
    removeMarkedTriangles(mark);
    return true;
}

// Inner receives the area within the outline less the holes; outer receives the rest, hole
// interiors included. All rings are prepared before the first cut, so a bad hole leaves the mesh
// uncut.
bool CQnMeshTrans::digWithHoles(const std::vector<CGeoPoint3d>& outline,
                                const std::vector<Vask::CGeoPolyline3d>& holes, CQnMeshData& inner,
                                CQnMeshData& outer)
{
    m_store->resetMarks();
    std::vector<CGeoPoint3d> ring;
    std::vector<std::vector<CGeoPoint3d>> rings;
    if (!prepareOutline(outline, kOutlineSpacing, true, ring) || !prepareHoles(holes, true, rings))
        return false;
    for (const std::vector<CGeoPoint3d>& h : rings)
        layPolyline(h, true, true);
    layPolyline(ring, true, true);
    markInsideOutline(ring);
    for (const std::vector<CGeoPoint3d>& h : rings)
        unmarkInsideOutline(h);
    splitStoreByFlag(inner, outer);
    return true;
}

// Divides as digWithHoles does, but by constraints. The outline is thinned at the projection
// tolerance, while the holes keep kOutlineSpacing.
bool CQnMeshTrans::embedOutlineWithHoles(const std::vector<CGeoPoint3d>& outline,
                                         const std::vector<Vask::CGeoPolyline3d>& holes,
                                         CQnMeshData& inner, CQnMeshData& outer)
{
    const double tol = eqPoint();
    const double spacing = Vask::CGeoContext::gTol.equalProject();
    std::vector<CGeoPoint3d> ring;
    std::vector<std::vector<CGeoPoint3d>> rings;
    if (!prepareOutline(outline, spacing, false, ring) || !prepareHoles(holes, false, rings))
        return false;
    {
        CQnDelaunayEx ex(m_store);
        addConstraints(ex, drapeClosed(*m_store, ring, tol));
        for (const std::vector<CGeoPoint3d>& h : rings)
            addConstraints(ex, drapeClosed(*m_store, h, tol));
        // Outline and holes go in together, so a failed insertion ends the call before inner or
        // outer is touched.
        if (!ex.insert())
            return false;
    }
    markInsideOutline(ring);
    for (const std::vector<CGeoPoint3d>& h : rings)
        unmarkInsideOutline(h);
    splitStoreByFlag(inner, outer);
    return true;
}

// Triangles travel as bare corner points, and each target store joins them again within the point
// tolerance. Both lists are complete before either store is loaded. Any nonzero mark sends a
// triangle to p.
void CQnMeshTrans::splitStoreByFlag(CQnMeshData& p, CQnMeshData& q) const
{
    std::vector<Vask::CGeoTriangle3d> toP, toQ;
    for (const MeshTriangle* t : m_store->triangles()) {
        const Vask::CGeoTriangle3d tri(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
        (t->mark != 0 ? toP : toQ).push_back(tri);
    }
    const double radius = eqPoint();
    q.setTriangles(toQ, true, radius);
    p.setTriangles(toP, true, radius);
}

// Looks only at the angles at the two ends of the border edge, in plan and in radians. With a
// limit of 20 degrees, angles of 5, 5 and 170 count as thin, but 85 and 85 at the ends with 10
// opposite do not. Both outputs stay null unless it returns true.
bool CQnMeshTrans::thinBorderTriangleEdges(const MeshEdge* edge, double limit, MeshEdge*& e1,
                                           MeshEdge*& e2)
{
    e1 = nullptr;
    e2 = nullptr;
    if (!edge || limit < eqPoint())
        return false;
    // Equal answers mean two triangles or none, so only an edge with exactly one triangle goes on.
    if ((edge->t0 != nullptr) == (edge->t1 != nullptr))
        return false;
    const MeshTriangle* t = edge->t0 ? edge->t0 : edge->t1;
    const MeshVertex* a = edge->end0;
    const MeshVertex* b = edge->end1;
    const MeshVertex* c = nullptr;
    for (const MeshVertex* v : t->v)
        if (v != a && v != b) {
            c = v;
            break;
        }
    if (!c)
        return false;
    // Folds a reflex angle to the one within the triangle, whichever way round it was measured:
    // 350 degrees becomes 10.
    auto folded = [](double angle) { return angle > M_PI ? 2.0 * M_PI - angle : angle; };
    const double atB = folded(angleAtVertex2d(a->x, a->y, b->x, b->y, c->x, c->y));
    const double atA = folded(angleAtVertex2d(b->x, b->y, a->x, a->y, c->x, c->y));
    if (std::min(atA, atB) > limit)
        return false;
    for (int j = 0; j < 3; ++j)
        if (t->e[j] == edge) {
            // The other two edges follow in the triangle's cyclic order: when the border edge is
            // number 2, they are 0 and 1.
            e1 = t->e[(j + 1) % 3];
            e2 = t->e[(j + 2) % 3];
            return true;
        }
    return false;
}

} // namespace QmdTriMesh
