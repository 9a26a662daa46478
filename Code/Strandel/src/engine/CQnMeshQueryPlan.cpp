// Plan questions about a mesh store: the triangles near a point, the heights
// where a vertical line meets the mesh, polylines draped onto it and the
// vertices inside a polygon or around a vertex.
#include "CQnMeshQuery.h"

#include "CGeoTol.h"
#include "GeoPlanPredicates.h"
#include "GeoPredicates.h"
#include "MeshPrimitives.h"
#include "PlanGrid.h"
#include "PointGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <memory>

using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

namespace QmdTriMesh {

namespace {

// Read afresh on each call, so a change of the global tolerance reaches the next query.
double equalPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// The vertical-line heights at (x, y) with the intersection tolerance tol.
void heightsAt(const std::vector<MeshTriangle*>& tris, double x, double y, double tol,
               std::vector<double>& out)
{
    // The line starts at height 0 and runs along z, so the z of a hit is directly the height
    // wanted. Only an answer of 1 is taken as a hit.
    const CGeoPoint3d p(x, y, 0.0);
    const CGeoVector3d up(0.0, 0.0, 1.0);
    for (const MeshTriangle* t : tris) {
        CGeoPoint3d hit;
        if (intersectLineTriangle3d(p, up, t->v[0]->point(), t->v[1]->point(), t->v[2]->point(),
                                    hit, tol) == 1)
            out.push_back(hit.z);
    }
}

// The triangles whose boxes meet the plan box, whatever their heights (the
// octree's query with z over its whole range gives the same triangles).
void trianglesInPlanBox(const CQnMeshData* store, double x0, double y0, double x1, double y1,
                        std::vector<MeshTriangle*>& found)
{
    // Without a store or a plan index nothing is added, which callers see as no triangles.
    if (const PlanGrid* grid = store ? store->planIndex() : nullptr)
        grid->query(x0, y0, x1, y1, found);
}

// Pieces found so far, by their start points: a piece equal to a new one
// (either way round, both ends within the tolerance) is found among those
// starting near one of the new piece's ends.
class PieceIndex {
public:
    // The first grid argument is 16 times the tolerance but at least 1e-3: a tolerance of 1e-4
    // gives 1.6e-3, and a tolerance of 0 still gives a positive value.
    PieceIndex(std::vector<Vask::CGeoLineSeg3d>& pieces, double tol)
        : m_pieces(pieces),
          m_tol(tol),
          m_grid(std::max(tol * 16.0, 1e-3), tol)
    {
        // Pieces already in the list are only indexed. Appending them again would double them and
        // grow the vector while it is being walked.
        for (Vask::CGeoLineSeg3d p : pieces) // a copy: the end readers are not const
            add(p.startPoint(), p.endPoint(), false);
    }
    bool holds(const CGeoPoint3d& a, const CGeoPoint3d& b) const
    {
        bool found = false;
        auto test = [&](const CGeoPoint3d& s, const CGeoPoint3d& e) {
            // found is overwritten for each entry offered, so the callback answers false at a
            // match to end the search there.
            m_grid.near(s, [&](const PointGrid::Entry& en) {
                const auto& p = m_ends[static_cast<size_t>(en.tag)];
                found = equal(p[0], s) && equal(p[1], e);
                return !found;
            });
        };
        // Only start points are indexed, so the reversed piece needs a second search from b.
        test(a, b);
        if (!found)
            test(b, a);
        return found;
    }
    // Does not look for repeats itself; callers ask holds first.
    void add(const CGeoPoint3d& a, const CGeoPoint3d& b, bool append = true)
    {
        // The tag is the position the ends are about to take in m_ends, so the insertion must come
        // before the push_back.
        m_grid.insert(a, static_cast<int64_t>(m_ends.size()));
        m_ends.push_back({a, b});
        if (append)
            m_pieces.emplace_back(a, b);
    }

private:
    bool equal(const CGeoPoint3d& p, const CGeoPoint3d& q) const
    {
        // With a zero tolerance no distance could be less than it, so the coordinates are compared
        // exactly instead.
        return m_tol == 0.0 ? (p.x == q.x && p.y == q.y && p.z == q.z) : p.distanceTo(q) < m_tol;
    }
    // The caller's vector, which must outlive the index; a piece appended to it directly would not
    // be known to holds.
    std::vector<Vask::CGeoLineSeg3d>& m_pieces;
    std::vector<std::array<CGeoPoint3d, 2>> m_ends;
    double m_tol;
    PointGrid m_grid;
};

// Cuts the triangles under one segment by its vertical wall and drops repeats twice: first among
// this segment's own pieces at 1e-4, then against everything gathered so far at the tolerance of
// all. The first check catches, for instance, a segment running along an edge shared by two
// triangles, where both can give the same section.
void drapeInto(const CQnMeshData* store, const CGeoPoint3d& p, const CGeoPoint3d& q,
               PieceIndex& all, double tol)
{
    std::vector<MeshTriangle*> found;
    trianglesInPlanBox(store, std::min(p.x, q.x) - tol, std::min(p.y, q.y) - tol,
                       std::max(p.x, q.x) + tol, std::max(p.y, q.y) + tol, found);
    // The pieces of this segment, compared at 1e-4 (the local tolerance set):
    // scanned while they are few, through an index of their own for a long
    // segment.
    constexpr size_t kScanned = 32;
    std::vector<std::array<CGeoPoint3d, 2>> local;
    // Must be declared before localIndex, which keeps a reference to it and so has to be destroyed
    // first.
    std::vector<Vask::CGeoLineSeg3d> localPieces;
    std::unique_ptr<PieceIndex> localIndex;
    auto near = [](const CGeoPoint3d& a, const CGeoPoint3d& b) { return a.distanceTo(b) < 1e-4; };
    for (const MeshTriangle* t : found) {
        CGeoPoint3d e1, e2;
        if (!sectionTriangleByWall(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), p, q, e1,
                                   e2, tol))
            continue;
        // A wall that only touches a corner leaves a section without length, which is no piece.
        if (e1.isEqualTo(e2))
            continue;
        bool seen = false;
        if (localIndex) {
            seen = localIndex->holds(e1, e2);
        } else {
            for (const auto& l : local)
                seen = seen || (near(l[0], e1) && near(l[1], e2)) ||
                       (near(l[0], e2) && near(l[1], e1));
        }
        if (seen)
            continue;
        if (localIndex) {
            localIndex->add(e1, e2);
        } else {
            local.push_back({e1, e2});
            // The 33rd piece triggers the change: all 33 are copied to localPieces, the index
            // takes them in through its constructor, and local is not read again.
            if (local.size() > kScanned) {
                for (const auto& l : local)
                    localPieces.emplace_back(l[0], l[1]);
                localIndex = std::make_unique<PieceIndex>(localPieces, 1e-4);
            }
        }
        // The piece is recorded locally before this test, so a later triangle giving the same
        // section is dropped without asking all again.
        if (!all.holds(e1, e2))
            all.add(e1, e2);
    }
}

// Heights are sought with the equal-point tolerance first, and the caller's tol is used only when
// that finds none, so a wide tol does not add hits where an exact one exists.
bool planHeights(const CQnMeshQuery& q, double x, double y, double tol, std::vector<double>& out)
{
    std::vector<MeshTriangle*> tris;
    q.trianglesNear(CGeoPoint3d(x, y, 0.0), tris, false);
    if (tris.empty())
        return false;
    heightsAt(tris, x, y, equalPoint(), out);
    if (out.empty())
        heightsAt(tris, x, y, tol, out);
    if (out.empty())
        return false;
    std::sort(out.begin(), out.end());
    // Only exact repeats go: 2.0, 2.0, 5.0 becomes 2.0, 5.0, while two heights differing by
    // rounding both stay. The sort before it brings equal values together.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

} // namespace

void CQnMeshQuery::trianglesNear(const CGeoPoint3d& point, std::vector<MeshTriangle*>& triangles,
                                 bool useZ) const
{
    // Cleared before anything can fail, so a missing store or index gives an empty list and not
    // the caller's old one.
    triangles.clear();
    const double e = equalPoint();
    if (!useZ) {
        trianglesInPlanBox(m_store, point.x - e, point.y - e, point.x + e, point.y + e, triangles);
        return;
    }
    const BoxOctree* index = m_store ? m_store->triangleIndex() : nullptr;
    if (!index || !index->root())
        return;
    const OctBox& root = index->root()->box();
    const OctBox box(point.x - e, point.y - e, useZ ? point.z - e : root.lo[2], point.x + e,
                     point.y + e, useZ ? point.z + e : root.hi[2]);
    std::vector<void*> found;
    index->queryBox(box, found);
    triangles.reserve(found.size());
    // The octree hands back untyped pointers; the cast holds only as long as this index is filled
    // with MeshTriangle pointers.
    for (void* p : found)
        triangles.push_back(static_cast<MeshTriangle*>(p));
}

bool CQnMeshQuery::queryAtPlanPoint(double x, double y, std::vector<double>& heights,
                                    double tol) const
{
    // Collected apart, so that heights keeps its old content when nothing is hit.
    std::vector<double> list;
    if (!planHeights(*this, x, y, tol, list))
        return false;
    heights.swap(list);
    return true;
}

bool CQnMeshQuery::topZAt(double x, double y, double& z, double tol) const
{
    std::vector<double> list;
    if (!planHeights(*this, x, y, tol, list))
        return false;
    // planHeights sorts upwards and returns true only for a non-empty list, so the last entry
    // exists and is the highest.
    z = list.back();
    return true;
}

void CQnMeshQuery::drapeSegment(const CGeoPoint3d& p, const CGeoPoint3d& q,
                                std::vector<Vask::CGeoLineSeg3d>& pieces, double tol) const
{
    // Indexing the caller's pieces first is what keeps those already present from being appended
    // again.
    PieceIndex all(pieces, equalPoint());
    drapeInto(m_store, p, q, all, tol);
}

bool CQnMeshQuery::projectPolyline(const std::vector<CGeoPoint3d>& points, bool closed,
                                   std::vector<Vask::CGeoPolyline3d>& polylines, double tol) const
{
    const size_t n = points.size();
    if (n < 2)
        return false;
    std::vector<Vask::CGeoLineSeg3d> pieces;
    // One index serves all segments, so a piece found under two of them, as when the line runs
    // back over itself, is kept once.
    PieceIndex all(pieces, equalPoint());
    // Four points give three segments when open and four when closed, the last running from point
    // 3 to point 0 through the modulo.
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i)
        drapeInto(m_store, points[i], points[(i + 1) % n], all, tol);
    polylines.clear();
    std::list<Vask::CGeoLineSeg3d> list(pieces.begin(), pieces.end());
    if (!linkSegmentsToPolylines(list, polylines)) {
        // Linking may have written something before it failed, and a false answer must leave the
        // list empty.
        polylines.clear();
        return false;
    }
    return true;
}

bool CQnMeshQuery::verticesInPolygon(const std::vector<CGeoPoint3d>& polygon,
                                     std::vector<MeshVertex*>& vertices) const
{
    if (polygon.size() < 3)
        return false;
    double x0 = polygon[0].x, y0 = polygon[0].y, x1 = x0, y1 = y0;
    for (const CGeoPoint3d& p : polygon) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // The margin keeps triangles that merely touch the polygon's box among the candidates; the
    // exact test on each vertex follows below.
    const double e = equalPoint();
    std::vector<MeshTriangle*> found;
    trianglesInPlanBox(m_store, x0 - e, y0 - e, x1 + e, y1 + e, found);
    // Returns before the clearing, so on this path vertices still holds what the caller passed in.
    if (found.empty())
        return false;
    vertices.clear();
    for (const MeshTriangle* f : found)
        for (MeshVertex* v : f->v)
            vertices.push_back(v);
    // Neighbouring triangles share vertices, so each may be listed several times. The order is by
    // address and says nothing about position.
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    vertices.erase(std::remove_if(vertices.begin(), vertices.end(),
                                  [&](const MeshVertex* v) {
                                      // Only the answer 1 counts as inside; any other result, the
                                      // boundary included, removes the vertex.
                                      return pointInPolygon2d(polygon, v->x, v->y, e) != 1;
                                  }),
                   vertices.end());
    return !vertices.empty();
}

bool CQnMeshQuery::neighbourAcrossEdge(const MeshTriangle* triangle, const MeshEdge* edge,
                                       const CGeoVector3d& normal, const CGeoPoint3d& centre,
                                       double radius,
                                       const std::unordered_set<const MeshTriangle*>& visited,
                                       MeshTriangle*& next) const
{
    if (!edge)
        return true;
    MeshTriangle* other = edge->other(triangle);
    if (!other || visited.count(other))
        return true;
    CGeoVector3d n;
    CGeoPoint3d o;
    // A triangle without a plane has no facing to compare, so the walk does not pass through it.
    if (!Vask::planeOfTriangle(other->v[0]->point(), other->v[1]->point(), other->v[2]->point(), n,
                               o))
        return true;
    // The product is positive only when both normals point up or both down: 0.8 and 0.3 pass, 0.8
    // and -0.3 do not. A vertical triangle gives 0 and stops the walk.
    if (!(n.z * normal.z > 0.0))
        return true;
    for (const MeshVertex* v : other->v) {
        const double dx = v->x - centre.x, dy = v->y - centre.y;
        // One corner in range is enough, so an accepted triangle may still bring in corners beyond
        // the radius.
        if (!(std::sqrt(dx * dx + dy * dy) > radius)) {
            next = other;
            return false;
        }
    }
    return true;
}

bool CQnMeshQuery::verticesAround(const CGeoPoint3d& point, double radius,
                                  std::vector<MeshVertex*>& vertices) const
{
    if (!m_store)
        return false;
    const MeshVertex* at = m_store->findVertex(point, equalPoint(), true);
    if (!at || at->triangles.empty())
        return false;
    // The facing of this one triangle decides which side of the mesh is walked when triangles of
    // both facings meet at the vertex.
    MeshTriangle* start = *at->triangles.begin();
    CGeoVector3d normal;
    CGeoPoint3d origin;
    if (!Vask::planeOfTriangle(start->v[0]->point(), start->v[1]->point(), start->v[2]->point(),
                               normal, origin))
        return false;
    // visited prevents a second entry, order keeps each triangle reached for the final collection,
    // and stack holds those still to be examined or returned to.
    std::unordered_set<const MeshTriangle*> visited{start};
    std::vector<MeshTriangle*> order{start};
    std::vector<MeshTriangle*> stack{start};
    MeshTriangle* current = start;
    while (true) {
        MeshTriangle* found[3] = {nullptr, nullptr, nullptr};
        int count = 0;
        // count moves on only when a neighbour was found, so the results fill found from the front
        // without gaps.
        for (int k = 0; k < 3; ++k)
            if (!neighbourAcrossEdge(current, current->e[k], normal, point, radius, visited,
                                     found[count]))
                ++count;
        if (count > 0) {
            for (int k = 0; k < count; ++k) {
                // Two edges of one triangle never lead to the same neighbour
                // in a valid store; a repeat is pushed once.
                if (!visited.insert(found[k]).second)
                    continue;
                order.push_back(found[k]);
                stack.push_back(found[k]);
            }
            // Goes on from the last neighbour pushed; the others wait on the stack. Each pass that
            // gets here marks at least one new triangle as visited, so the walk ends.
            current = stack.back();
            continue;
        }
        // With no new neighbour the walk steps back and examines the triangle now on top, whose
        // own edges may not have been tried yet.
        stack.pop_back();
        if (stack.empty())
            break;
        current = stack.back();
    }
    for (const MeshTriangle* t : order)
        for (MeshVertex* v : t->v)
            vertices.push_back(v);
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    const double r2 = radius * radius;
    // Applies to the whole list, so vertices the caller passed in are also removed when out of
    // range, and those that remain count towards a true answer. With radius 5, an offset of (3, 4)
    // gives 25 and stays, while (4, 4) gives 32 and goes.
    vertices.erase(std::remove_if(vertices.begin(), vertices.end(),
                                  [&](const MeshVertex* v) {
                                      const double dx = v->x - point.x, dy = v->y - point.y;
                                      return dx * dx + dy * dy > r2;
                                  }),
                   vertices.end());
    return !vertices.empty();
}

} // namespace QmdTriMesh
