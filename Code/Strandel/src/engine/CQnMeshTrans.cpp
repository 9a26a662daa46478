#include "CQnMeshTrans.h"

#include "CGeoTol.h"
#include "CQnDelaunay.h"
#include "GeoPredicates.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace QmdTriMesh {

namespace {

constexpr double kEdgeMergeSquared = 1e-4;

double squared(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The edge of a triangle joining corners i and j.
int edgeBetween(int i, int j)
{
    if (i > j)
        std::swap(i, j);
    return i == 0 ? (j == 1 ? 0 : 2) : 1;
}

// Where the triangle's edge between corners i and j meets the plane, from
// the signed distances when the segment test gives no single point.
CGeoPoint3d edgeCrossing(const MeshTriangle* t, int i, int j, const CGeoPoint3d& o,
                         const CGeoVector3d& n, const double s[3], double tol)
{
    const CGeoPoint3d p = t->v[i]->point(), q = t->v[j]->point();
    CGeoPoint3d out;
    if (intersectSegmentPlane(p, q, o, n, out, tol) == 1)
        return out;
    const double f = std::min(std::max(s[i] / (s[i] - s[j]), 0.0), 1.0);
    return CGeoPoint3d(p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f);
}

// The section of both plane operations; cuts and edgeIndex only when given.
int planeSection(const MeshTriangle* t, const CGeoPoint3d& o, const CGeoVector3d& normal,
                 const double tol[3], CGeoPoint3d& end1, CGeoPoint3d& end2,
                 std::vector<EdgeCut>* cuts, int* edgeIndex)
{
    CGeoVector3d n = normal;
    n.normalize(Vask::CGeoContext::gTol);
    double s[3];
    int side[3];
    const double off = n.dotProduct(CGeoVector3d(o.x, o.y, o.z));
    for (int i = 0; i < 3; ++i) {
        s[i] = n.dotProduct(CGeoVector3d(t->v[i]->x, t->v[i]->y, t->v[i]->z)) - off;
        side[i] = s[i] > tol[i] ? 1 : (s[i] < -tol[i] ? -1 : 0);
    }
    return sectionBySides(t, side, s, o, n, end1, end2, cuts, edgeIndex);
}

} // namespace

int sectionBySides(const MeshTriangle* t, const int side[3], const double s[3],
                   const CGeoPoint3d& o, const CGeoVector3d& n, CGeoPoint3d& end1,
                   CGeoPoint3d& end2, std::vector<EdgeCut>* cuts, int* edgeIndex)
{
    if (side[0] == 0 && side[1] == 0 && side[2] == 0)
        return 1;
    if (side[0] == side[1] && side[1] == side[2])
        return 0;
    // The two records a corner on the plane leaves: on the edges it joins.
    auto cornerCuts = [&](int c) {
        if (!cuts)
            return;
        static const int edgesAt[3][2] = {{0, 2}, {0, 1}, {1, 2}};
        for (int e : edgesAt[c])
            cuts->push_back({t->e[e], t->v[c]->point()});
    };
    auto crossingCut = [&](int i, int j, CGeoPoint3d& end) {
        end = edgeCrossing(t, i, j, o, n, s, 0.0);
        if (cuts)
            cuts->push_back({t->e[edgeBetween(i, j)], end});
    };
    int on[3], nOn = 0;
    for (int i = 0; i < 3; ++i)
        if (side[i] == 0)
            on[nOn++] = i;
    if (nOn == 2) {
        end1 = t->v[on[0]]->point();
        end2 = t->v[on[1]]->point();
        cornerCuts(on[0]);
        cornerCuts(on[1]);
        if (edgeIndex)
            *edgeIndex = edgeBetween(on[0], on[1]);
        return 2;
    }
    if (nOn == 1) {
        const int c = on[0], a = (c + 1) % 3, b = (c + 2) % 3;
        end1 = t->v[c]->point();
        cornerCuts(c);
        if (side[a] == side[b]) {
            end2 = end1;
            return 2;
        }
        crossingCut(std::min(a, b), std::max(a, b), end2);
        return 2;
    }
    int lone = 0;
    if (side[1] != side[0] && side[1] != side[2])
        lone = 1;
    else if (side[2] != side[0] && side[2] != side[1])
        lone = 2;
    const int o1 = lone == 0 ? 1 : 0, o2 = lone == 2 ? 1 : 2;
    crossingCut(lone, o1, end1);
    crossingCut(lone, o2, end2);
    return 2;
}

namespace {

// Moves z onto the triangle's nearest corner when within snap (squared).
bool snapToCorner(const MeshTriangle* t, CGeoPoint3d& z, double snap)
{
    const double d0 = squared(z, t->v[0]->point()), d1 = squared(z, t->v[1]->point()),
                 d2 = squared(z, t->v[2]->point());
    int c = 0;
    double d = d0;
    if (d2 <= std::min(d0, d1)) {
        c = 2;
        d = d2;
    } else if (d0 >= d1) {
        c = 1;
        d = d1;
    }
    if (d > snap)
        return false;
    z = t->v[c]->point();
    return true;
}

} // namespace

CQnMeshTrans::~CQnMeshTrans() { m_store = nullptr; }

int CQnMeshTrans::splitTriangleByPlane(const MeshTriangle* t, const CGeoPoint3d& o,
                                       const CGeoVector3d& n, CGeoPoint3d& end1, CGeoPoint3d& end2,
                                       std::vector<EdgeCut>& cuts, int& edgeIndex, double tol)
{
    const double tols[3] = {tol, tol, tol};
    return planeSection(t, o, n, tols, end1, end2, &cuts, &edgeIndex);
}

int CQnMeshTrans::intersectTriangleWithPlane(const MeshTriangle* t, const CGeoPoint3d& o,
                                             const CGeoVector3d& n, CGeoPoint3d& end1,
                                             CGeoPoint3d& end2,
                                             const std::unordered_set<const MeshVertex*>* near,
                                             double tol, double nearTol)
{
    double tols[3];
    for (int i = 0; i < 3; ++i)
        tols[i] = near && near->count(t->v[i]) ? nearTol : tol;
    return planeSection(t, o, n, tols, end1, end2, nullptr, nullptr);
}

int recordTriangleCut(MeshTriangle* t, int overlap, CGeoPoint3d x, CGeoPoint3d y,
                      std::vector<EdgeCut>& cuts, int edgeIndex, double snap, double tol,
                      TracePoints& points, EdgePointTable& edges, TraceTable& traces,
                      double mergeSquared)
{
    if (overlap == 0)
        return 0;
    if (edgeIndex >= 0 && edgeIndex <= 2) {
        const MeshEdge* e = t->e[edgeIndex];
        for (int k = 0; k < overlap; ++k) {
            const CGeoPoint3d& p = k == 0 ? x : y;
            if (squared(p, e->end0->point()) > snap && squared(p, e->end1->point()) > snap)
                cuts.push_back({t->e[edgeIndex], p});
        }
    }
    const bool snapX = snapToCorner(t, x, snap);
    if (overlap == 1) {
        points.findOrAdd(x);
        return 3;
    }
    const bool snapY = snapToCorner(t, y, snap);
    if (x.isEqualTo(y, Vask::CGeoContext::gTol) || std::sqrt(squared(x, y)) < tol) {
        points.findOrAdd(x);
        return 3;
    }
    MeshVertex* p = points.findOrAdd(x);
    MeshVertex* q = points.findOrAdd(y);
    // Points on the triangle's edges stand for the cut there: snapped ones
    // exactly where they are recorded, the others merged within 0.01. Only
    // an end at the edge's crossing (within the point tolerance) is on the
    // edge: an end a little inside the triangle stays inside, or the rebuilt
    // triangles would fold over the edge.
    const double reachSquared = tol * tol;
    for (int pass = 0; pass < 2; ++pass)
        for (const EdgeCut& c : cuts) {
            const double dp = squared(p->point(), c.point), dq = squared(q->point(), c.point);
            const bool takeP = dp <= dq;
            MeshVertex*& r = takeP ? p : q;
            const bool snapped = takeP ? snapX : snapY;
            if ((takeP ? dp : dq) < reachSquared && snapped == (pass == 0))
                r = edges.recordPointOnEdge(c.edge, r, pass == 0 ? 0.0 : mergeSquared);
        }
    if (p == q)
        return 3;
    TriangleTrace& trace = traces.entry(t);
    trace.addSegment(p, q);
    return 2;
}

int CQnMeshTrans::traceSegmentOnTriangle(MeshTriangle* t, const CGeoPoint3d& a,
                                         const CGeoPoint3d& b, TracePoints& points,
                                         EdgePointTable& edges, TraceTable& traces, double snap)
{
    const double tol = Vask::CGeoContext::gTol.equalPoint();
    const double p0[3] = {t->v[0]->x, t->v[0]->y, t->v[0]->z};
    const double p1[3] = {t->v[1]->x, t->v[1]->y, t->v[1]->z};
    const double p2[3] = {t->v[2]->x, t->v[2]->y, t->v[2]->z};
    CGeoVector3d unitN, rawN;
    double d = 0.0;
    CGeoPoint3d origin;
    if (!Vask::planeOfTriangleXYZ(p0, p1, p2, unitN, d) ||
        !Vask::planeOfTriangleRaw(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), rawN,
                                  origin))
        return -1;
    CGeoVector3d wallN;
    CGeoPoint3d wallO;
    if (!Vask::planeOfTriangleRaw(a, b, CGeoPoint3d(a.x, a.y, a.z - 100.0), wallN, wallO))
        return 0;
    const CGeoVector3d cross = rawN.crossProduct(wallN);
    if (std::fabs(cross.x) + std::fabs(cross.y) + std::fabs(cross.z) < tol)
        return std::fabs((wallO - origin).dotProduct(rawN)) < tol ? 1 : 0;
    CGeoPoint3d e1, e2;
    std::vector<EdgeCut> cuts;
    int edgeIndex = -1;
    const int r = splitTriangleByPlane(t, wallO, wallN, e1, e2, cuts, edgeIndex, tol);
    if (r != 2)
        return r;
    if (std::fabs(unitN.z) < tol)
        return 0;
    auto drop = [&](const CGeoPoint3d& p) {
        const double h = -(unitN.dotProduct(CGeoVector3d(p.x, p.y, p.z)) + d) / unitN.z;
        return CGeoPoint3d(p.x, p.y, p.z + h);
    };
    CGeoPoint3d x, y;
    const int k = overlapCollinearSegments3d(e1, e2, drop(a), drop(b), x, y);
    return recordTriangleCut(t, k, x, y, cuts, edgeIndex, snap, tol, points, edges, traces,
                             kEdgeMergeSquared);
}

namespace {

// One point of a triangle's outline: its place, and the edge it lies on
// with its parameter from the edge's start (a corner: edge -1, u 0).
struct OutlinePoint {
    CGeoPoint3d point;
    int corner = -1; // the corner it is, or -1
    int edge = -1;
    double u = 0.0;
};

std::vector<OutlinePoint> outlineOf(const MeshTriangle* t, EdgePointTable& edges)
{
    std::vector<OutlinePoint> out;
    for (int i = 0; i < 3; ++i) {
        const MeshVertex* from = t->v[i];
        const MeshVertex* to = t->v[(i + 1) % 3];
        out.push_back({from->point(), i, -1, 0.0});
        const EdgePoints* entry = edges.find(t->e[i]);
        if (!entry || entry->points.empty())
            continue;
        std::vector<MeshVertex*> pts = entry->points;
        if (entry->edge->end0 != from)
            std::reverse(pts.begin(), pts.end());
        size_t first = 0, last = pts.size();
        if (pts.front()->point().isEqualTo(from->point(), Vask::CGeoContext::gTol))
            first = 1;
        if (last > first && pts.back()->point().isEqualTo(to->point(), Vask::CGeoContext::gTol))
            --last;
        const CGeoVector3d d = to->point() - from->point();
        const double l2 = d.dotProduct(d);
        for (size_t k = first; k < last; ++k) {
            const CGeoPoint3d p = pts[k]->point();
            const double u = l2 > 0.0 ? (p - from->point()).dotProduct(d) / l2 : 0.0;
            out.push_back({p, -1, i, std::min(std::max(u, 0.0), 1.0)});
        }
    }
    return out;
}

// The triangle's own affine coordinates of an outline point: corners at
// (0, 0), (1, 0), (0, 1), and points on an edge exactly on that edge's line
// (y = 0, x + y = 1, x = 0), so that no rounding bends an edge.
CGeoPoint3d affineOfOutline(const OutlinePoint& p)
{
    static const CGeoPoint3d corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    if (p.corner >= 0)
        return corners[p.corner];
    if (p.edge == 0)
        return CGeoPoint3d(p.u, 0.0, 0.0);
    if (p.edge == 2)
        return CGeoPoint3d(0.0, 1.0 - p.u, 0.0);
    // x + y = 1 exactly: the larger of the two is 1 - the smaller one.
    if (p.u >= 0.5)
        return CGeoPoint3d(1.0 - p.u, p.u, 0.0);
    const double x = 1.0 - p.u;
    return CGeoPoint3d(x, 1.0 - x, 0.0);
}

// Affine coordinates of a point of the triangle's plane (least squares
// about the first corner).
CGeoPoint3d affineOfPoint(const MeshTriangle* t, const CGeoPoint3d& p)
{
    const CGeoVector3d e1 = t->v[1]->point() - t->v[0]->point();
    const CGeoVector3d e2 = t->v[2]->point() - t->v[0]->point();
    const CGeoVector3d r = p - t->v[0]->point();
    const double a = e1.dotProduct(e1), b = e1.dotProduct(e2), c = e2.dotProduct(e2);
    const double r1 = r.dotProduct(e1), r2 = r.dotProduct(e2);
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 0.0))
        return CGeoPoint3d(0, 0, 0);
    return CGeoPoint3d((r1 * c - r2 * b) / det, (r2 * a - r1 * b) / det, 0.0);
}

} // namespace

void CQnMeshTrans::collectTriangleOutline(const MeshTriangle* t, EdgePointTable& edges,
                                          std::vector<CGeoPoint3d>& out)
{
    out.clear();
    for (const OutlinePoint& p : outlineOf(t, edges))
        out.push_back(p.point);
}

bool CQnMeshTrans::retriangulateTriangle(TriangleTrace& trace, EdgePointTable& edges)
{
    MeshTriangle* t = trace.triangle;
    CGeoVector3d normal;
    CGeoPoint3d origin;
    if (!Vask::planeOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), normal,
                               origin)) {
        t->mark = -1;
        return false;
    }
    const std::vector<OutlinePoint> outline = outlineOf(t, edges);
    // The triangulation runs in the triangle's affine coordinates: points
    // on its edges stay exactly on the edges' lines there, and the
    // triangle's own orientation is counter-clockwise.
    std::unordered_map<const MeshVertex*, CGeoPoint3d> onOutline;
    for (const OutlinePoint& p : outline)
        onOutline.emplace(m_store->addVertex(p.point, -1), affineOfOutline(p));
    std::vector<MeshVertex*> local;
    std::vector<CGeoPoint3d> flat;
    std::vector<std::vector<CGeoPoint3d>> constraints;
    std::vector<std::pair<MeshVertex*, MeshVertex*>> keys;
    // A trace point within the point tolerance of a corner is that corner:
    // the trace points are shared with the other mesh, whose nearly equal
    // point may have been made first, and a second vertex a rounding away
    // from the corner would leave the cut's edge beside the triangle's own.
    auto take = [&](const CGeoPoint3d& p) {
        MeshVertex* v = nullptr;
        for (MeshVertex* c : t->v)
            if (!v && p.isEqualTo(c->point(), Vask::CGeoContext::gTol))
                v = c;
        if (!v)
            v = m_store->addVertex(p, -1);
        local.push_back(v);
        const auto it = onOutline.find(v);
        flat.push_back(it != onOutline.end() ? it->second : affineOfPoint(t, p));
    };
    for (const TraceSegment& s : trace.segments) {
        take(s.first->point());
        take(s.second->point());
        constraints.push_back({flat[flat.size() - 2], flat.back()});
        keys.emplace_back(local[local.size() - 2], local.back());
    }
    std::vector<CGeoPoint3d> ring;
    for (const OutlinePoint& p : outline) {
        local.push_back(m_store->addVertex(p.point, -1));
        flat.push_back(affineOfOutline(p));
        ring.push_back(flat.back());
    }
    CQnMeshData plane;
    bool built = false;
    {
        // The local triangulation merges only exactly equal points; the
        // scope gives this thread its own zero tolerances and restores both
        // values when it ends.
        Vask::CGeoTol exact;
        exact.setEqualPoint(0.0);
        Vask::CGeoTolScope scope(exact);
        CQnDelaunay cdt(&plane);
        for (size_t i = 0; i < flat.size(); ++i) {
            MeshVertex* v = plane.findVertex(flat[i], 0.0, false);
            if (!v)
                plane.addVertex(flat[i], static_cast<int32_t>(i));
            else if (v->index < 0)
                v->index = static_cast<int32_t>(i);
        }
        for (const std::vector<CGeoPoint3d>& c : constraints)
            cdt.addConstraint(c, false);
        cdt.setBoundary(ring);
        built = cdt.build();
        if (built) {
            const uint8_t flag = t->flag;
            m_store->removeTriangle(t);
            trace.triangle = nullptr;
            std::vector<MeshTriangle*> added;
            for (const MeshTriangle* lt : plane.triangles()) {
                MeshVertex* c[3];
                for (int i = 0; i < 3; ++i)
                    c[i] = local[static_cast<size_t>(std::max(lt->v[i]->index, 0))];
                if (MeshTriangle* nt = m_store->addTriangle(c[0], c[1], c[2])) {
                    if (flag)
                        nt->flag = 1;
                    added.push_back(nt);
                }
            }
            bool allFound = !keys.empty();
            std::vector<MeshEdge*> marked;
            for (const auto& k : keys) {
                MeshEdge* e = k.first == k.second ? nullptr : m_store->findEdge(k.first, k.second);
                if (!e) {
                    allFound = false;
                    break;
                }
                marked.push_back(e);
            }
            if (!allFound) {
                marked.clear();
                const std::set<const MeshVertex*> inLocal(local.begin(), local.end());
                for (const MeshTriangle* nt : added)
                    for (MeshEdge* e : nt->e)
                        if (inLocal.count(e->end0) && inLocal.count(e->end1))
                            marked.push_back(e);
            }
            for (MeshEdge* e : marked)
                e->mark = 1;
        }
        cdt.clear();
    }
    if (!built)
        t->mark = -1;
    return built;
}

void CQnMeshTrans::removeMarkedTriangles(uint8_t mark)
{
    std::vector<MeshTriangle*> doomed;
    for (MeshTriangle* t : m_store->triangles())
        if (t->mark == static_cast<int32_t>(mark))
            doomed.push_back(t);
    for (MeshTriangle* t : doomed)
        m_store->removeTriangle(t);
    m_store->removeFreeEdges();
    m_store->removeFreeVertices();
    m_store->buildTriangleIndex();
    m_store->resetMarks();
}

} // namespace QmdTriMesh
