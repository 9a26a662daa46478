// Pressing the part of a mesh that rises above a second mesh down under
// it, and the test whether one mesh passes through another.
#include "CQnMeshTrans.h"

#include "CGeoContext.h"
#include "CGeoTriangle3d.h"
#include "CQnDelaunay.h"
#include "CQnMeshQuery.h"
#include "GeoPredicates.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Plan distance below which a trace point lies on an edge of its triangle.
constexpr double kOnEdge = 1e-4;
// Squared distance within which a point recorded on an edge is met again.
constexpr double kSameOnEdge = 1e-20;
// Lowering passes per new edge at most.
constexpr int kLoweringPasses = 10;

// One point of a segment draped on a mesh: how far the segment runs above
// the mesh there, whether the two touch, and whether it is an inner point
// of its draped piece.
struct EdgeSample {
    CGeoPoint3d point;
    double excess = 0.0;
    bool touch = false;
    bool inner = false;
    bool above() const { return !touch && excess > 0.0; }
    bool below() const { return !touch && excess < 0.0; }
};

// The segment a-b draped on the mesh, piece by piece, with its own height
// (interpolated along its plan length) against the mesh's at every point.
std::vector<std::vector<EdgeSample>> sampleSegment(const CQnMeshQuery& mesh, const CGeoPoint3d& a,
                                                   const CGeoPoint3d& b)
{
    const double tol = eqPoint();
    std::vector<std::vector<EdgeSample>> out;
    std::vector<Vask::CGeoPolyline3d> lines;
    if (!mesh.projectPolyline({a, b}, false, lines, tol))
        return out;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    for (const Vask::CGeoPolyline3d& line : lines) {
        const std::vector<CGeoPoint3d> pts = line.controlPoints();
        out.emplace_back();
        for (size_t k = 0; k < pts.size(); ++k) {
            const CGeoPoint3d& p = pts[k];
            const double s = length > 0.0 ? std::hypot(p.x - a.x, p.y - a.y) / length : 0.0;
            const double h = (1.0 - s) * a.z + s * b.z;
            EdgeSample e;
            e.point = p;
            e.excess = h - p.z;
            e.touch = h == p.z || std::fabs(h - p.z) < tol;
            e.inner = k > 0 && k + 1 < pts.size();
            out.back().push_back(e);
        }
    }
    return out;
}

// The first point where the segment rises above the mesh (above: true) or
// sinks below it, or touches it inside a draped piece.
bool segmentMeets(const CQnMeshQuery& mesh, const CGeoPoint3d& a, const CGeoPoint3d& b, bool above)
{
    for (const std::vector<EdgeSample>& piece : sampleSegment(mesh, a, b))
        for (const EdgeSample& s : piece)
            if ((above ? s.above() : s.below()) || (s.touch && s.inner))
                return true;
    return false;
}

// Plan distance from p to the segment a-b.
double planDistance(const CGeoPoint3d& p, const MeshVertex* a, const MeshVertex* b)
{
    const double dx = b->x - a->x, dy = b->y - a->y;
    const double l2 = dx * dx + dy * dy;
    double u = l2 > 0.0 ? ((p.x - a->x) * dx + (p.y - a->y) * dy) / l2 : 0.0;
    u = std::min(1.0, std::max(0.0, u));
    return std::hypot(p.x - (a->x + u * dx), p.y - (a->y + u * dy));
}

// The edge of t nearest p in plan (the first of equals) and its distance.
int nearestEdge(const MeshTriangle* t, const CGeoPoint3d& p, double& distance)
{
    int best = 0;
    distance = planDistance(p, t->v[0], t->v[1]);
    for (int i = 1; i < 3; ++i) {
        const double d = planDistance(p, t->v[i], t->v[(i + 1) % 3]);
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

bool lessByCentroid(const MeshTriangle* a, const MeshTriangle* b)
{
    const CGeoPoint3d ca = a->center(), cb = b->center();
    if (ca.x != cb.x)
        return ca.x < cb.x;
    if (ca.y != cb.y)
        return ca.y < cb.y;
    return ca.z < cb.z;
}

// One triangle to rebuild: its trace, the points that must become its
// vertices without ending a traced segment, and the points inside it.
struct Rebuild {
    TriangleTrace trace;
    std::vector<CGeoPoint3d> singles;
    std::vector<CGeoPoint3d> inner;
};

// Traces the edges of b over the crossing triangle: where b's edge runs
// over the triangle, the triangle's points there go to `clearance` below
// the edge.
void traceOver(const CQnMeshData& b, Rebuild& r, TracePoints& points, double clearance)
{
    const double tol = eqPoint();
    MeshTriangle* t = r.trace.triangle;
    const CGeoPoint3d corners[3] = {t->v[0]->point(), t->v[1]->point(), t->v[2]->point()};
    std::vector<MeshTriangle*> found;
    trianglesUnderPoints(b, {corners[0], corners[1], corners[2]}, 0.0, found);
    std::vector<MeshEdge*> edges;
    std::unordered_set<const MeshEdge*> seen;
    for (const MeshTriangle* f : found)
        for (MeshEdge* e : f->e)
            if (seen.insert(e).second)
                edges.push_back(e);
    std::sort(edges.begin(), edges.end(),
              [](const MeshEdge* x, const MeshEdge* y) { return edgeKeyOf(x) < edgeKeyOf(y); });
    CQnMeshData scratch;
    scratch.setTriangles({Vask::CGeoTriangle3d(corners[0], corners[1], corners[2])}, true, tol);
    const CQnMeshQuery onT(&scratch);
    for (const MeshEdge* e : edges) {
        for (const std::vector<EdgeSample>& piece :
             sampleSegment(onT, e->end0->point(), e->end1->point())) {
            CGeoPoint3d p[2];
            int c[2] = {1, 1};
            const size_t n = std::min<size_t>(2, piece.size());
            for (size_t k = 0; k < n; ++k) {
                const EdgeSample& s = piece[k];
                c[k] = s.touch ? 0 : (s.excess >= tol ? 1 : -1);
                p[k] = s.point;
                if (c[k] > 0)
                    continue;
                int corner = -1;
                for (int i = 0; i < 3 && corner < 0; ++i)
                    if (s.point.isEqualTo(corners[i], Vask::CGeoContext::gTol))
                        corner = i;
                p[k] = corner >= 0
                           ? corners[corner]
                           : CGeoPoint3d(s.point.x, s.point.y, s.point.z + s.excess - clearance);
            }
            if (n == 1) {
                if (c[0] <= 0)
                    r.singles.push_back(p[0]);
            } else if (n == 2) {
                if (c[0] > 0 && c[1] <= 0)
                    r.singles.push_back(p[1]);
                else if (c[0] <= 0 && c[1] > 0)
                    r.singles.push_back(p[0]);
                else if (c[0] <= 0 && c[1] <= 0) {
                    MeshVertex* x = points.findOrAdd(p[0]);
                    MeshVertex* y = points.findOrAdd(p[1]);
                    if (x != y)
                        r.trace.addSegment(x, y);
                }
            }
        }
    }
}

// Sorts the points of the trace onto the triangle's edges or inside it.
// Points on a border edge are recorded there as on any other edge: the
// border keeps its plan shape, and where b dips below it between two border
// vertices the new point takes the border under b.
void placeTracePoints(Rebuild& r, TracePoints& points, EdgePointTable& table)
{
    MeshTriangle* t = r.trace.triangle;
    std::vector<TraceSegment>& segs = r.trace.segments;
    for (size_t s = segs.size(); s-- > 0;) {
        MeshVertex* ends[2] = {segs[s].first, segs[s].second};
        for (int k = 0; k < 2; ++k) {
            double d = 0.0;
            const int i = nearestEdge(t, ends[k]->point(), d);
            if (d < kOnEdge)
                ends[k] = table.recordPointOnEdge(t->e[i], ends[k], kSameOnEdge);
            else
                r.inner.push_back(ends[k]->point());
        }
        segs[s] = TraceSegment(ends[0], ends[1]);
    }
    for (size_t s = r.singles.size(); s-- > 0;) {
        MeshVertex* v = points.findOrAdd(r.singles[s]);
        double d = 0.0;
        MeshEdge* e = t->e[nearestEdge(t, v->point(), d)];
        if (d < kOnEdge)
            table.recordPointOnEdge(e, v, kSameOnEdge);
        else
            r.inner.push_back(v->point());
    }
}

// A point of the table lies inside the edge (not at one of its ends).
bool holdsInnerPoints(const EdgePoints& entry)
{
    const Vask::CGeoTol& tol = Vask::CGeoContext::gTol;
    for (const MeshVertex* p : entry.points)
        if (!p->point().isEqualTo(entry.edge->end0->point(), tol) &&
            !p->point().isEqualTo(entry.edge->end1->point(), tol))
            return true;
    return false;
}

} // namespace

bool CQnMeshTrans::movePart(const CQnMeshData& b, double clearance)
{
    const double tol = eqPoint();
    if (!(clearance >= 0.0) || !std::isfinite(clearance))
        return false;
    const CQnMeshQuery onB(&b);
    // 1. Inner vertices on or above b go below it.
    std::vector<MeshVertex*> borderList;
    m_store->getBorderVertices(borderList);
    const std::unordered_set<const MeshVertex*> border(borderList.begin(), borderList.end());
    std::vector<std::pair<MeshVertex*, double>> lowered;
    for (MeshVertex* v : m_store->vertices()) {
        double z = 0.0;
        if (!border.count(v) && onB.topZAt(v->x, v->y, z, tol) && v->z >= z)
            lowered.emplace_back(v, z - clearance);
    }
    for (const auto& l : lowered)
        m_store->moveVertex(l.first, CGeoPoint3d(l.first->x, l.first->y, l.second));
    // 2, 3. The triangles beside an edge that still rises above b.
    std::vector<MeshTriangle*> crossing;
    std::unordered_set<const MeshTriangle*> listed;
    for (MeshEdge* e : m_store->edges())
        if ((e->t0 || e->t1) && segmentMeets(onB, e->end0->point(), e->end1->point(), true))
            for (MeshTriangle* t : {e->t0, e->t1})
                if (t && listed.insert(t).second)
                    crossing.push_back(t);
    if (crossing.empty())
        return true;
    std::stable_sort(crossing.begin(), crossing.end(), lessByCentroid);
    // 4, 5. b's edges traced over each, the points sorted onto edges.
    TracePoints points(tol);
    EdgePointTable table;
    std::vector<Rebuild> rebuilds(crossing.size());
    for (size_t i = 0; i < crossing.size(); ++i) {
        rebuilds[i].trace.triangle = crossing[i];
        traceOver(b, rebuilds[i], points, clearance);
    }
    for (Rebuild& r : rebuilds)
        placeTracePoints(r, points, table);
    // A neighbour that shares an edge holding new points is rebuilt too, so
    // that both sides of the edge keep the same points.
    for (const auto& kv : table.entries()) {
        if (!holdsInnerPoints(kv.second))
            continue;
        for (MeshTriangle* t : {kv.second.edge->t0, kv.second.edge->t1})
            if (t && listed.insert(t).second) {
                rebuilds.emplace_back();
                rebuilds.back().trace.triangle = t;
            }
    }
    // 6. Each triangle rebuilt from its outline, inner points and trace.
    bool ok = true;
    std::unordered_set<const MeshVertex*> kept;
    std::vector<MeshEdge*> fresh;
    std::unordered_set<const MeshEdge*> freshSeen;
    for (Rebuild& r : rebuilds) {
        MeshTriangle* t = r.trace.triangle;
        Vask::CGeoVector3d normal;
        CGeoPoint3d origin;
        if (!Vask::planeOfTriangleRaw(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), normal,
                                      origin)) {
            ok = false;
            continue;
        }
        std::vector<CGeoPoint3d> outline;
        collectTriangleOutline(t, table, outline);
        CQnMeshData scratch;
        std::vector<Vask::CGeoTriangle3d> tris;
        {
            CQnDelaunay cdt(&scratch);
            cdt.splitConstraints = false;
            cdt.mergeRadius = 0.0;
            cdt.setBoundary(outline);
            for (const CGeoPoint3d& p : r.inner)
                if (!scratch.findVertex(p, 0.0, false))
                    scratch.addVertex(p, -1);
            for (const TraceSegment& s : r.trace.segments)
                cdt.addConstraint({s.first->point(), s.second->point()}, false);
            if (cdt.build())
                scratch.getTriangles(tris);
            cdt.clear();
        }
        if (tris.empty()) {
            ok = false;
            continue;
        }
        for (const MeshVertex* v : t->v)
            kept.insert(v);
        m_store->deleteTriangle(t);
        for (const Vask::CGeoTriangle3d& nt : tris) {
            CGeoPoint3d c[3] = {nt.A(), nt.B(), nt.C()};
            if (normal.z < 0.0)
                std::swap(c[1], c[2]);
            MeshTriangle* added =
                m_store->addTriangle(m_store->addVertex(c[0], -1), m_store->addVertex(c[1], -1),
                                     m_store->addVertex(c[2], -1));
            if (added)
                for (MeshEdge* e : added->e)
                    if (freshSeen.insert(e).second)
                        fresh.push_back(e);
        }
    }
    // 7. New edges that still rise above b are lowered, a few times at most.
    for (MeshEdge* e : fresh) {
        for (int pass = 0; pass < kLoweringPasses && e->end0; ++pass) {
            double h = -1.0;
            for (const std::vector<EdgeSample>& piece :
                 sampleSegment(onB, e->end0->point(), e->end1->point()))
                for (const EdgeSample& s : piece) {
                    if (s.touch && s.inner)
                        h = std::max(h, clearance);
                    else if (s.above())
                        h = std::max(h, s.excess + clearance);
                }
            if (h < 0.0)
                break;
            h = std::max(h, clearance);
            bool moved = false;
            for (MeshVertex* v : {e->end0, e->end1})
                if (!kept.count(v)) {
                    m_store->moveVertex(v, CGeoPoint3d(v->x, v->y, v->z - h));
                    moved = true;
                }
            if (!moved)
                break;
        }
    }
    m_store->removeFreeEdges();
    return ok;
}

bool CQnMeshTrans::isAcross(const CQnMeshData& b, std::vector<CGeoPoint3d>& points) const
{
    const size_t before = points.size();
    auto midpoint = [](const MeshEdge* e) {
        return CGeoPoint3d((e->end0->x + e->end1->x) / 2, (e->end0->y + e->end1->y) / 2,
                           (e->end0->z + e->end1->z) / 2);
    };
    const CQnMeshQuery onB(&b);
    for (const MeshEdge* e : m_store->edges())
        if (e->t0 && e->t1 && segmentMeets(onB, e->end0->point(), e->end1->point(), true))
            points.push_back(midpoint(e));
    const CQnMeshQuery onA(m_store);
    for (const MeshEdge* e : b.edges())
        if (e->t0 && e->t1 && segmentMeets(onA, e->end0->point(), e->end1->point(), false))
            points.push_back(midpoint(e));
    return points.size() > before;
}

} // namespace QmdTriMesh
