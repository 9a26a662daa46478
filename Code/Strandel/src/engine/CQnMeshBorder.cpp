/*
 * Turns a triangle mesh whose vertices are partly labelled into closed outlines of the part
 * labelled 0. getBorderLines runs the stages in a fixed order: labelVertices writes the missing
 * labels into the store, clipTriangleByLabels reads them to cut each store triangle into pieces,
 * and traceRegions joins the pieces into connected regions and takes their rings. The labels are
 * spread through a scratch triangulation of the labelled points and the constraints, so the mesh's
 * own triangles have no influence on them. They stay in the vertices' index fields afterwards, and
 * a second call starts from them.
 */
#include "CQnMeshBorder.h"

#include "CGeoPolyline2d.h"
#include "CGeoRegion2d.h"
#include "CGeoTol.h"
#include "CQnDelaunay.h"
#include "CQnMeshQuery.h"
#include "GeoMeshEngine.h"
#include "GeoPlanPredicates.h"
#include "GeoPredicates.h"

#include <cmath>
#include <deque>
#include <utility>

using Vask::CGeoPoint2d;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;
using Vask::CGeoTriangle3d;

namespace QmdTriMesh {

namespace {

double equalPoint() { return Vask::CGeoContext::gTol.equalPoint(); }
double equalProject() { return Vask::CGeoContext::gTol.equalProject(); }

// The sum is the same whichever end comes first, so the triangles on both sides of a cut edge get
// exactly the same midpoint and their pieces meet there.
CGeoPoint3d mid(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return CGeoPoint3d((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

CGeoPoint3d flat(const CGeoPoint3d& p) { return CGeoPoint3d(p.x, p.y, 0.0); }

double planDistance(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// 1 inside, 0 outside, -1 on the boundary of the closed plan ring.
int inRing(const std::vector<CGeoPoint3d>& ring, const CGeoPoint3d& p, double tol)
{
    std::vector<CGeoPoint2d> r;
    r.reserve(ring.size());
    for (const CGeoPoint3d& q : ring)
        r.emplace_back(q.x, q.y);
    return Vask::isPointInPolygon2d(r, CGeoPoint2d(p.x, p.y), tol);
}

// The tolerance set of the region tests.
Vask::CGeoTol regionTol()
{
    Vask::CGeoTol t(0.01, 0.01, 0.0019198621771937625);
    t.setEqualVector(1e-4);
    t.setDetailRatio(1.0);
    return t;
}

} // namespace

// The store belongs to the caller: nothing is freed here.
CQnMeshBorder::~CQnMeshBorder() { m_store = nullptr; }

// Both points must hit the same polyline; one point on each of two constraints gives false. The
// test is made in plan, on a copy of the polyline because setZ changes it. What HitTest_Temp
// leaves in i and j is not used.
bool CQnMeshBorder::onOneConstraint(const CGeoPoint3d& a, const CGeoPoint3d& b) const
{
    const CGeoPoint3d fa = flat(a), fb = flat(b);
    const double tol = equalProject();
    for (size_t k = constraints.size(); k-- > 0;) {
        CGeoPolyline3d line = constraints[k];
        line.setZ(0.0);
        int i = 0, j = 0;
        if (line.HitTest_Temp(fa, i, j, tol) != 0 && line.HitTest_Temp(fb, i, j, tol) != 0)
            return true;
    }
    return false;
}

bool CQnMeshBorder::getBorderLines(std::vector<CGeoPolyline3d>& outers,
                                   std::vector<std::vector<CGeoPolyline3d>>& holesPerRegion)
{
    outers.clear();
    holesPerRegion.clear();
    if (!m_store)
        return false;
    labelVertices();
    if (m_store->triangles().empty())
        return false;
    std::vector<CGeoTriangle3d> pieces;
    for (const MeshTriangle* t : m_store->triangles())
        clipTriangleByLabels(t, pieces);
    if (pieces.empty())
        return false;
    return traceRegions(outers, holesPerRegion, pieces);
}

// Each unlabelled vertex is looked up in plan in a scratch triangulation of the labelled ones. A
// vertex that cannot be placed gets 2, so after this call no vertex of the store has a negative
// index.
bool CQnMeshBorder::labelVertices()
{
    CQnMeshData scratch;
    CQnDelaunay tri(&scratch);
    tri.mergeRadius = 0.01;
    tri.splitConstraints = false;
    {
        // Heights are ignored here: labelled vertices within 0.01 of each other in plan become one
        // scratch vertex, which keeps the label of the first one visited.
        VertexFinder finder(scratch, 0.01, false);
        for (MeshVertex* v : m_store->vertices()) {
            if (v->index < 0)
                continue;
            MeshVertex* f = finder.find(v->point());
            if (!f)
                finder.added(scratch.addVertex(v->point(), v->index));
            else if (f->index < 0)
                f->index = v->index;
        }
    }
    for (size_t k = constraints.size(); k-- > 0;)
        tri.addConstraint(constraints[k].controlPoints(), false);
    bool built = false;
    // An exception and a false result are treated alike: the given labels stay and the unlabelled
    // vertices all become 2.
    try {
        built = tri.build();
    } catch (...) {
        built = false;
    }
    if (!built) {
        for (MeshVertex* v : m_store->vertices())
            if (v->index < 0)
                v->index = 2;
        tri.attach(nullptr);
        return true;
    }
    CGeoPolyline3d outline;
    {
        CQnMeshQuery query(&scratch);
        query.getMainBorder(outline);
    }
    const std::vector<CGeoPoint3d>& ring = outline.controlPoints();
    std::vector<CGeoPoint2d> ring2;
    for (const CGeoPoint3d& p : ring)
        ring2.emplace_back(p.x, p.y);
    const BoxOctree* index = scratch.triangleIndex();
    const double e = equalPoint();
    std::vector<std::pair<MeshVertex*, int>> labels;
    std::vector<void*> found;
    std::vector<MeshTriangle*> tris;
    for (MeshVertex* v : m_store->vertices()) {
        if (v->index >= 0)
            continue;
        if (ring.size() <= 2 || !index || !index->root()) {
            labels.emplace_back(v, 2);
            continue;
        }
        CGeoPoint3d q = v->point();
        // A vertex outside the labelled triangulation lies in none of its triangles, so it is
        // judged at the nearest point of the outline instead. Only the query point q moves; the
        // vertex stays where it is.
        if (Vask::isPointInPolygon2d(ring2, CGeoPoint2d(q.x, q.y), 0.0) == 0) {
            CGeoPoint3d near;
            if (outline.NearPt2D_Temp(q, near))
                q = near;
        }
        const OctBox& root = index->root()->box();
        found.clear();
        // The box is a thin column over the whole height of the tree, because the scratch
        // triangles take their heights from the labelled vertices and may lie far above or below
        // q.
        index->queryBox(OctBox(q.x - e, q.y - e, root.lo[2], q.x + e, q.y + e, root.hi[2]), found);
        if (found.empty()) {
            labels.emplace_back(v, 2);
            continue;
        }
        tris.clear();
        for (void* f : found)
            tris.push_back(static_cast<MeshTriangle*>(f));
        const int label = labelAtPoint(tris, q);
        labels.emplace_back(v, label < 0 ? 2 : label);
    }
    for (const auto& l : labels)
        l.first->index = l.second;
    tri.attach(nullptr);
    return true;
}

// The first triangle that holds the point decides, and its location code picks the rule: a corner
// gives its own label, a side combines the labels of its two ends, and the inside is divided
// between the three corners. labelVertices turns a result of -1 into 2.
int CQnMeshBorder::labelAtPoint(const std::vector<MeshTriangle*>& triangles,
                                const CGeoPoint3d& point) const
{
    const MeshTriangle* hit = nullptr;
    int code = 1;
    for (const MeshTriangle* t : triangles) {
        code = locatePointInTriangle2d(point, t->v[0]->point(), t->v[1]->point(), t->v[2]->point(),
                                       0.01);
        if (code <= 0) {
            hit = t;
            break;
        }
    }
    if (!hit)
        return -1;
    const MeshVertex* const* v = hit->v;
    if (code == -4) {
        for (int k = 0; k < 3; ++k)
            if (planDistance(v[k]->point(), point) <= 0.01)
                return v[k]->index;
        return -1;
    }
    if (code < 0) {
        // As read here, code -1 is the side v0-v1, -2 is v1-v2, and the remaining negative code is
        // v0-v2.
        const MeshVertex* first = code == -1 ? v[0] : (code == -2 ? v[1] : v[0]);
        const MeshVertex* second = code == -1 ? v[1] : (code == -2 ? v[2] : v[2]);
        const int a = first->index, b = second->index;
        if (onOneConstraint(first->point(), second->point()))
            return (a == 0 || a == 1) && (b == 0 || b == 1) ? 0 : -1;
        if (a == b)
            return a == 1 ? 0 : a;
        if (a == 1)
            return b;
        if ((a == 0 && b == 2) || (a == 2 && b == 0)) {
            // Between a 0 and a 2 the nearer end wins. On a side of length 10, a point 3 from the
            // 0 end gets 0, one 7 from it gets 2, and the exact middle becomes border, 1.
            const double da = point.distanceToSqrd(first->point());
            const double db = point.distanceToSqrd(second->point());
            return da < db ? a : (db < da ? b : 1);
        }
        // With labels 0 to 2, b is 1 here and a is not, so the end that is not border decides.
        return a;
    }
    const int A = v[0]->index, B = v[1]->index, C = v[2]->index;
    if (A == B && B == C)
        return A;
    if (A == B || B == C || A == C) {
        if (A != 0 && B != 0 && C != 0)
            return 2;
        if (A == 1 || B == 1 || C == 1)
            return 0;
        // The corner whose label differs from the other two.
        const int odd = A == B ? 2 : (A == C ? 1 : 0);
        // Here the labels are 0 and 2 in a two-to-one split. The odd corner owns the quadrilateral
        // between its two side midpoints and the centroid. For labels 0, 0, 2 the odd corner is
        // v2: a point inside its part gets 2, one outside gets 0, and one on the dividing line
        // gets 1.
        const CGeoPoint3d pv = v[odd]->point();
        const CGeoPoint3d m1 = mid(pv, v[(odd + 1) % 3]->point());
        const CGeoPoint3d m2 = mid(pv, v[(odd + 2) % 3]->point());
        CGeoPoint3d c;
        polygonCentroid2d({v[0]->point(), v[1]->point(), v[2]->point()}, c);
        c.z = 0.0;
        const int where = inRing({m1, pv, m2, c}, point, 0.01);
        const int label = v[odd]->index;
        if (where == -1)
            return 1;
        if (where == 1)
            return label;
        return label == 0 ? 2 : 0;
    }
    // Three different labels: without a zero corner none is defined.
    int z = -1;
    for (int k = 0; k < 3; ++k)
        if (v[k]->index == 0)
            z = k;
    if (z < 0)
        return 2;
    const MeshVertex* vz = v[z];
    const MeshVertex* vn = v[(z + 1) % 3];
    const MeshVertex* vf = v[(z + 2) % 3];
    std::vector<CGeoPoint3d> poly;
    // The ring is the piece clipTriangleByLabels keeps of a 0, 1, 2 triangle: the 0 corner, the 1
    // corner and the midpoint of the side from 0 to 2.
    if (vn->index == 2)
        poly = {vz->point(), vf->point(), mid(vn->point(), vz->point())};
    else
        poly = {vz->point(), vn->point(), mid(vf->point(), vz->point())};
    const int where = inRing(poly, point, 0.01);
    return where == -1 ? 0 : (where == 1 ? 1 : 2);
}

// A side from 0 to 2 is cut at its midpoint in each case below, while a side from 0 to 1 is kept
// whole because the border itself runs through the 1 corner. The pieces keep the winding of the
// triangle. False means that nothing was appended.
bool CQnMeshBorder::clipTriangleByLabels(const MeshTriangle* triangle,
                                         std::vector<CGeoTriangle3d>& pieces) const
{
    if (!triangle)
        return false;
    const MeshVertex* const* v = triangle->v;
    auto label = [&](int k) { return v[k]->index; };
    auto pt = [&](int k) { return v[k]->point(); };
    int zeros = 0;
    for (int k = 0; k < 3; ++k)
        zeros += label(k) == 0 ? 1 : 0;
    auto add = [&](const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c) {
        pieces.emplace_back(a, b, c);
    };
    if (zeros == 3) {
        add(pt(0), pt(1), pt(2));
        return true;
    }
    if (zeros == 2) {
        int p = 0;
        while (label(p) == 0)
            ++p;
        const int s = (p + 1) % 3, t = (p + 2) % 3;
        if (label(p) == 1) {
            add(pt(p), pt(s), pt(t));
        } else {
            // Only the tip at the outside corner goes: the four-sided rest, s, t, mt, ms, is three
            // quarters of the triangle and is added as two triangles.
            const CGeoPoint3d ms = mid(pt(s), pt(p)), mt = mid(pt(t), pt(p));
            add(pt(s), pt(t), mt);
            add(pt(s), mt, ms);
        }
        return true;
    }
    if (zeros == 1) {
        int z = 0;
        while (label(z) != 0)
            ++z;
        const int a = (z + 1) % 3, b = (z + 2) % 3;
        const CGeoPoint3d ma = mid(pt(a), pt(z)), mb = mid(pt(b), pt(z));
        if (label(a) == label(b)) {
            if (label(a) == 1)
                add(pt(z), pt(a), pt(b));
            else
                add(pt(z), ma, mb);
        } else if (label(a) == 1) {
            add(pt(z), pt(a), mb);
        } else {
            add(pt(z), ma, pt(b));
        }
        return true;
    }
    // No zero corner: a strip along a constraint polyline that two corners
    // labelled 1 lie on. The pieces keep the corners' own heights.
    int ones = 0, p = -1;
    for (int k = 0; k < 3; ++k) {
        if (label(k) == 1)
            ++ones;
        else
            p = k;
    }
    if (ones != 2 || p < 0)
        return false;
    const int b = (p + 1) % 3, c = (p + 2) % 3;
    if (!onOneConstraint(pt(b), pt(c)))
        return false;
    const CGeoPoint3d mb = mid(pt(p), pt(b)), mc = mid(pt(p), pt(c));
    add(pt(b), pt(c), mb);
    add(pt(c), mc, mb);
    return true;
}

// Appends to both lists without emptying them, which getBorderLines does beforehand; the result
// therefore also counts outlines that were there on entry.
bool CQnMeshBorder::traceRegions(std::vector<CGeoPolyline3d>& outers,
                                 std::vector<std::vector<CGeoPolyline3d>>& holesPerRegion,
                                 const std::vector<CGeoTriangle3d>& pieces) const
{
    CQnMeshData scratch;
    // Loading into a store merges corners within the point tolerance, which is what makes separate
    // pieces neighbours across a shared edge.
    scratch.setTriangles(pieces, true, equalPoint());
    if (scratch.triangles().empty())
        return false;
    const std::vector<MeshTriangle*> all(scratch.triangles().begin(), scratch.triangles().end());
    const Vask::CGeoTol rtol = regionTol();
    for (MeshTriangle* seed : all) {
        if (seed->mark == 1)
            continue;
        seed->mark = 1;
        std::vector<CGeoTriangle3d> region{
            CGeoTriangle3d(seed->v[0]->point(), seed->v[1]->point(), seed->v[2]->point())};
        std::deque<std::pair<MeshTriangle*, MeshEdge*>> queue;
        for (MeshEdge* e : seed->e)
            queue.emplace_back(seed, e);
        while (!queue.empty()) {
            const auto [t, e] = queue.front();
            queue.pop_front();
            if (!e)
                continue;
            MeshTriangle* o = e->other(t);
            if (!o || o->mark == 1)
                continue;
            // Marked as soon as it is reached, so a triangle that can be entered over several
            // edges joins the region once.
            o->mark = 1;
            region.emplace_back(o->v[0]->point(), o->v[1]->point(), o->v[2]->point());
            for (MeshEdge* oe : o->e)
                if (oe != e)
                    queue.emplace_back(o, oe);
        }
        if (region.size() == 1) {
            const CGeoTriangle3d& r = region.front();
            outers.emplace_back(std::vector<CGeoPoint3d>{r[0], r[1], r[2], r[0]});
            // One (empty) hole list per outer keeps the two lists in step.
            holesPerRegion.emplace_back();
            continue;
        }
        CQnMeshData part;
        part.setTriangles(region, true, equalPoint());
        CQnMeshQuery query(&part);
        query.buildBorders();
        CGeoPolyline3d outer;
        std::vector<CGeoPolyline3d> holes;
        if (!Vask::ExplainBjxAndHolds(query.borders(), outer, holes))
            continue;
        const std::vector<CGeoPoint3d>& op = outer.controlPoints();
        // A region without a closed outer ring is left out before either list has grown, so their
        // positions still match.
        if (op.size() <= 2 || !op.front().isEqualTo(op.back()))
            continue;
        outers.push_back(outer);
        std::vector<CGeoPoint2d> o2;
        for (const CGeoPoint3d& p : op)
            o2.emplace_back(p.x, p.y);
        const Vask::CGeoRegion2d area(o2);
        for (size_t h = holes.size(); h-- > 0;) {
            std::vector<CGeoPoint3d> pts = holes[h].controlPoints();
            // Hole points that touch the outer ring or lie outside it are removed, from the back
            // so that an erase does not shift the points still to be tested. A hole that loses its
            // closing point this way fails the closed test below and is dropped.
            for (size_t k = pts.size(); k-- > 0;) {
                const CGeoPoint2d q(pts[k].x, pts[k].y);
                if (area.outline().size() < 3 || area.isOnVertex(q, rtol) ||
                    area.isOnSeg(q, rtol) || !area.isInside(q))
                    pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k));
            }
            holes[h] = CGeoPolyline3d(pts);
        }
        std::vector<CGeoPolyline3d> kept;
        for (const CGeoPolyline3d& h : holes)
            if (h.controlPoints().size() > 2 && h.isClosed())
                kept.push_back(h);
        holesPerRegion.push_back(std::move(kept));
    }
    return !outers.empty();
}

} // namespace QmdTriMesh
