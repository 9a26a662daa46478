// Regions of triangles bounded by constraint edges: their classification
// against a closed mesh, the region at a point, and border fans that make a
// mesh's border follow given polylines.
#include "CQnMeshTrans.h"

#include "CGeoSegment3d.h"
#include "CGeoTol.h"
#include "CQnMeshQuery.h"
#include "GeoPredicates.h"

#include <algorithm>

namespace QmdTriMesh {

// Depth-first walk with its own stack that appends to out each triangle reachable from seed
// without crossing an edge whose mark is nonzero. Triangles with mark 1 are not entered, though
// seed itself is not tested. The caller must set mark2 on seed first; otherwise a neighbour would
// push it again and it would be listed twice.
void CQnMeshTrans::walkRegion(MeshTriangle* seed, std::vector<MeshTriangle*>& out)
{
    std::vector<MeshTriangle*> stack{seed};
    while (!stack.empty()) {
        MeshTriangle* t = stack.back();
        stack.pop_back();
        out.push_back(t);
        for (const MeshEdge* e : t->e) {
            if (!e || e->mark != 0)
                continue;
            MeshTriangle* n = e->other(t);
            if (n && n->mark2 != 1 && n->mark != 1) {
                // Marked when pushed, not when popped, so a triangle reached from two neighbours
                // goes on the stack once.
                n->mark2 = 1;
                stack.push_back(n);
            }
        }
    }
}

// Sorts each triangle whose mark2 is not yet 1 into one of the five lists, which are appended to.
// mark2 serves as the "already sorted" flag through all three passes and stays set on return, so
// triangles marked before the call are passed over.
bool CQnMeshTrans::classifyTriangles(const CQnMeshData& other, std::vector<MeshTriangle*>& outside,
                                     std::vector<MeshTriangle*>& inside,
                                     std::vector<MeshTriangle*>& same,
                                     std::vector<MeshTriangle*>& opposite,
                                     std::vector<MeshTriangle*>& undetermined)
{
    const CQnMeshQuery query(&other);
    // Files a single triangle without spreading to its neighbours. It returns false for codes
    // other than 0, 3 and 4, which tells seed to walk the whole region instead.
    auto alone = [&](MeshTriangle* t, int code) {
        std::vector<MeshTriangle*>* list =
            code == 3 ? &same : (code == 4 ? &opposite : (code == 0 ? &undetermined : nullptr));
        if (!list)
            return false;
        list->push_back(t);
        t->mark2 = 1;
        return true;
    };
    const std::vector<MeshTriangle*> all(m_store->triangles().begin(), m_store->triangles().end());
    // Pieces lying on the other mesh's surface are sorted one by one. A
    // piece whose own position cannot be told (a sliver the plane of which
    // is lost in rounding) is left to the region around it: the cut's
    // constraint edges bound every region, so a region lies wholly on one
    // side and any neighbour across an open edge shares the side.
    for (MeshTriangle* t : all)
        if (t->mark2 != 1 && t->flag) {
            const int code =
                query.ubietyOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
            // Other codes are ignored here and the triangle stays unmarked, so a later walk can
            // still take it.
            if (code == 3 || code == 4)
                alone(t, code);
        }
    // With last false, a triangle with no usable plane or with code 0 is left unmarked, since a
    // walk from a decidable neighbour may yet collect it. With last true, such a triangle goes to
    // undetermined.
    auto seed = [&](MeshTriangle* t, bool last) {
        CGeoVector3d n;
        CGeoPoint3d o;
        if (!Vask::planeOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), n, o)) {
            if (last)
                alone(t, 0);
            return;
        }
        n.normalize(Vask::CGeoContext::gTol);
        const int code = query.ubietyOfPoint(t->center(), n);
        if (code == 0 && !last)
            return;
        if (alone(t, code))
            return;
        t->mark2 = 1;
        // The one code found at the seed's centre decides for the whole region: 1 means outside,
        // and whatever alone did not take means inside.
        walkRegion(t, code == 1 ? outside : inside);
    };
    for (MeshTriangle* t : all)
        if (t->mark2 != 1)
            seed(t, false);
    // What no region reached is sorted on its own.
    for (MeshTriangle* t : all)
        if (t->mark2 != 1)
            seed(t, true);
    return true;
}

// Appends the region around the first triangle the query returns for the point, or returns false
// if there is none. Marks are not reset here, so triangles with mark2 already 1 from earlier work
// are left out and also stop the walk.
bool CQnMeshTrans::collectRegionAtPoint(const CGeoPoint3d& point, std::vector<MeshTriangle*>& out)
{
    std::vector<MeshTriangle*> near;
    CQnMeshQuery(m_store).trianglesNear(point, near, true);
    if (near.empty())
        return false;
    near.front()->mark2 = 1;
    walkRegion(near.front(), out);
    return true;
}

// Appends the stretch between a and b of the first polyline that holds both as vertices. Polylines
// lacking either point are skipped.
bool pathBetweenPoints(const CGeoPoint3d& a, const CGeoPoint3d& b,
                       const std::vector<Vask::CGeoPolyline3d>& polylines,
                       std::vector<CGeoPoint3d>& out)
{
    for (const Vask::CGeoPolyline3d& line : polylines) {
        std::vector<CGeoPoint3d> pts;
        line.OutputData_Temp(pts);
        long ia = -1, ib = -1;
        // Stops once both points are found. On a closed line with a at index 0 and b at 3, the
        // scan ends at 3 and never meets the repeated closing point.
        for (size_t i = 0; i < pts.size() && (ia < 0 || ib < 0); ++i) {
            if (pts[i].isEqualTo(a))
                ia = static_cast<long>(i);
            if (pts[i].isEqualTo(b))
                ib = static_cast<long>(i);
        }
        if (ia < 0 || ib < 0)
            continue;
        const size_t lo = static_cast<size_t>(std::min(ia, ib));
        const size_t hi = static_cast<size_t>(std::max(ia, ib));
        if (hi - lo == 1) {
            out.push_back(pts[static_cast<size_t>(ia)]);
            // Adjacent vertices give just the two points, which conformBorders takes as nothing to
            // insert.
            out.push_back(pts[static_cast<size_t>(ib)]);
        } else if (Vask::CGeoLineSeg3d(a, b).isOn(pts[lo + 1])) {
            out.insert(out.end(), pts.begin() + static_cast<long>(lo),
                       pts.begin() + static_cast<long>(hi) + 1);
        } else {
            // The point after lo is off the straight line a-b, so the stretch runs through the
            // polyline's end and start. With six points, lo 1 and hi 4, this gives 4, 5, 0, 1,
            // where the branch above would give 1, 2, 3, 4.
            out.insert(out.end(), pts.begin() + static_cast<long>(hi), pts.end());
            out.insert(out.end(), pts.begin(), pts.begin() + static_cast<long>(lo) + 1);
        }
        return !out.empty();
    }
    return !out.empty();
}

// Replaces each border triangle whose border edge has extra polyline points between its ends with
// a fan over those points. Returns false only when no polylines are given; true does not mean that
// anything changed.
bool CQnMeshTrans::conformBorders(const std::vector<Vask::CGeoPolyline3d>& polylines)
{
    if (polylines.empty())
        return false;
    CQnMeshQuery query(m_store);
    query.buildBorders();
    // Taken once before the loop, so the walk follows the original border while triangles are
    // being replaced.
    const std::vector<Vask::CGeoPolyline3d> borders = query.borders();
    const double tol = Vask::CGeoContext::gTol.equalPoint();
    for (const Vask::CGeoPolyline3d& border : borders) {
        std::vector<CGeoPoint3d> pts;
        border.OutputData_Temp(pts);
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            const CGeoPoint3d& a = pts[k];
            const CGeoPoint3d& b = pts[k + 1];
            std::vector<CGeoPoint3d> path;
            pathBetweenPoints(a, b, polylines, path);
            if (path.size() <= 2)
                continue;
            MeshEdge* edge = nullptr;
            for (MeshEdge* e : m_store->edges()) {
                // Only an edge with exactly one triangle is on the border, so t below is never
                // null.
                if ((e->t0 && e->t1) || (!e->t0 && !e->t1))
                    continue;
                const CGeoPoint3d p = e->end0->point(), q = e->end1->point();
                if ((p.isEqualTo(a) && q.isEqualTo(b)) || (p.isEqualTo(b) && q.isEqualTo(a))) {
                    edge = e;
                    break;
                }
            }
            if (!edge)
                continue;
            MeshTriangle* t = edge->t0 ? edge->t0 : edge->t1;
            int i = 0;
            while (i < 3 && t->e[i] != edge)
                ++i;
            if (i == 3)
                continue;
            const CGeoPoint3d start = t->v[i]->point();
            const bool atB = tol != 0.0 ? start.isEqualTo(b)
                                        : (start.x == b.x && start.y == b.y && start.z == b.z);
            if (atB)
                std::reverse(path.begin(), path.end());
            // Edge i runs from v[i] to the next corner, so the corner opposite is two further on:
            // for i = 1 the edge joins v[1] and v[2], and the apex is v[0]. It is read before t is
            // removed.
            MeshVertex* apex = t->v[(i + 2) % 3];
            m_store->removeTriangle(t);
            // A path of four points yields three triangles, all sharing the apex.
            for (size_t j = 0; j + 1 < path.size(); ++j)
                m_store->addTriangle(apex, m_store->addVertex(path[j], -1),
                                     m_store->addVertex(path[j + 1], -1));
        }
    }
    m_store->removeFreeEdges();
    m_store->rebuild();
    return true;
}

} // namespace QmdTriMesh
