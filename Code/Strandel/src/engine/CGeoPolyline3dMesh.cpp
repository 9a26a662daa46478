// Members of the 3D polyline that work with a second polyline or a mesh:
// clipping by a closed bound, shared vertices with another polyline, the
// boundary pieces away from it, draping onto a mesh and the boundary of
// sample points.
#include "CGeoPolyline3d.h"

#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline2d.h"
#include "CInterpolationKriging.h"
#include "GeoMeshEngine.h"
#include "PolylineClip.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// Relates a polyline to a bound, a second polyline, a mesh or a set of samples. Clipping, crossing
// points and draping are handed to the mesh library, while merging and extracting are worked out
// here from the plan queries HitTest2D_Temp and NearPt2D_Temp. Methods that edit a polyline build
// the new vertices in a copy and swap them in at the end; converges then also adjusts heights in
// place.
double planDistanceSqrd(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

bool CGeoPolyline3d::getInBound(const CGeoPolyline3d& bound, std::vector<CGeoPolyline3d>& pieces,
                                bool keepOnBound, const CGeoTol& tol) const
{
    // The fifth argument selects the side to keep and is the only difference from the call in
    // getOutBound.
    return QmdTriMesh::clipPolylineByBound(*this, bound, pieces, tol.equalPoint(), true,
                                           keepOnBound);
}

bool CGeoPolyline3d::getOutBound(const CGeoPolyline3d& bound, std::vector<CGeoPolyline3d>& pieces,
                                 bool keepOnBound, const CGeoTol& tol) const
{
    return QmdTriMesh::clipPolylineByBound(*this, bound, pieces, tol.equalPoint(), false,
                                           keepOnBound);
}

CGeoPolyline3d& CGeoPolyline3d::addPointWithPolyline(CGeoPolyline3d& other, const CGeoTol& tol)
{
    CGeoPolyline3d copy(*this);
    // other is passed directly and can be changed by the call, while this polyline takes back only
    // the vertices of its copy.
    QmdTriMesh::insertCrossPoints(copy, other, tol.equalPoint());
    m_controlPoints.swap(copy.m_controlPoints);
    return *this;
}

CGeoPolyline3d& CGeoPolyline3d::addPointWithPolylineEx(CGeoPolyline3d& other, const CGeoTol& tol)
{
    CGeoPolyline3d copy(*this);
    QmdTriMesh::insertCrossPointsEx(copy, other, tol.equalPoint());
    m_controlPoints.swap(copy.m_controlPoints);
    return *this;
}

// Makes other use this polyline's vertices where the two run together: first the missing ones are
// inserted, then other's own vertices that are no longer needed there are taken out.
void CGeoPolyline3d::mergeCoincide(CGeoPolyline3d& other, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    const size_t m = other.m_controlPoints.size();
    if (n < 2 || m < 2)
        return;
    const double t = tol.equalPoint();
    CGeoPolyline3d W(other);
    for (const CGeoPoint3d& v : m_controlPoints) {
        int i = 0, j = 0;
        // Only a hit between two vertices inserts; a hit on a vertex returns 1. On the closing
        // segment j wraps to 0, so with 4 vertices i = 3 gives index 4, after the last one.
        if (W.HitTest2D_Temp(v, i, j, t) == 2)
            W.InsertVertex_Temp(static_cast<unsigned>(j == 0 ? i + 1 : j), v);
    }
    auto hitsThis = [&](const CGeoPoint3d& p, int& kind) {
        int i = 0, j = 0;
        kind = HitTest2D_Temp(p, i, j, t);
        return kind != 0;
    };
    const bool closed = other.isClosed();
    const std::vector<CGeoPoint3d>& o = other.m_controlPoints;
    // The ends of an open polyline are never candidates for removal. The counter is signed because
    // it passes below 0 when a closed one is finished.
    const long long first = closed ? static_cast<long long>(m) - 1 : static_cast<long long>(m) - 2;
    const long long last = closed ? 0 : 1;
    for (long long k = first; k >= last; --k) {
        const CGeoPoint3d& v = o[static_cast<size_t>(k)];
        const CGeoPoint3d& p = o[k == 0 ? m - 1 : static_cast<size_t>(k - 1)];
        const CGeoPoint3d& q = o[static_cast<size_t>(k + 1) % m];
        int kv = 0, kp = 0, kq = 0;
        hitsThis(v, kv);
        // A vertex goes only if it lies between vertices of this polyline and both its neighbours
        // lie on it too. Against a line from (0,0) to (10,0), the path (0,0), (4,0), (10,0),
        // (10,5) loses (4,0) but keeps (10,0), which matches a vertex.
        if (kv != 2 || !hitsThis(p, kp) || !hitsThis(q, kq))
            continue;
        // Neighbours are read from the unchanged other, but insertions and deletions have shifted
        // the positions in W, so the vertex is looked up by its point.
        const int at = W.indexAt(v);
        if (at >= 0)
            W.DelVertex_Temp(static_cast<unsigned>(at));
    }
    if (closed)
        W.setClosed(true);
    other.m_controlPoints.swap(W.m_controlPoints);
}

void CGeoPolyline3d::converges(CGeoPolyline3d& other, const CGeoTol& tol) const
{
    mergeCoincide(other, tol);
    for (CGeoPoint3d& v : other.m_controlPoints)
        for (const CGeoPoint3d& w : m_controlPoints)
            if (planDistanceSqrd(v, w) < 0.01 * 0.01)
                v.z = w.z;
}

// Marks each boundary vertex as near (1), far (-1) or undecided (0) by its plan distance to this
// polyline, settles the undecided ones, then cuts out the stretches that are not near.
bool CGeoPolyline3d::extract(const CGeoPolyline3d& boundary, std::vector<CGeoPolyline3d>& pieces,
                             double nearDist, double farDist) const
{
    pieces.clear();
    const std::vector<CGeoPoint3d>& B = boundary.m_controlPoints;
    const size_t n = B.size();
    if (n < 3 || !boundary.isClosed())
        return false;
    if (m_controlPoints.size() < 2) {
        pieces.push_back(boundary);
        return true;
    }
    std::vector<int> mark(n, 0);
    for (size_t i = 0; i < n; ++i) {
        CGeoPoint3d near;
        if (!NearPt2D_Temp(B[i], near)) {
            pieces.clear();
            return false;
        }
        const double d2 = planDistanceSqrd(B[i], near);
        // With nearDist 1 and farDist 3, distances 0.5, 2 and 5 give 1, 0 and -1. The near test
        // comes first and wins if the limits overlap.
        mark[i] = d2 <= nearDist * nearDist ? 1 : (d2 >= farDist * farDist ? -1 : 0);
    }
    if (std::all_of(mark.begin(), mark.end(), [](int m) { return m == -1; })) {
        pieces.push_back(boundary);
        return true;
    }
    if (std::all_of(mark.begin(), mark.end(), [](int m) { return m == 1; }))
        return true;
    // Runs of undecided vertices take the side of the vertices around them
    // when both agree, else count as far.
    while (true) {
        size_t l = n;
        for (size_t i = 0; i < n && l == n; ++i)
            if (mark[i] != 0 && mark[(i + 1) % n] == 0)
                l = i;
        if (l == n)
            break;
        size_t r = (l + 1) % n;
        // Ends at l at the latest, since mark[l] is not 0, even when l is the only decided vertex.
        while (mark[r] == 0)
            r = (r + 1) % n;
        const int fill = mark[l] == mark[r] ? mark[l] : -1;
        for (size_t k = (l + 1) % n; k != r; k = (k + 1) % n)
            mark[k] = fill;
    }
    // Each piece runs from the end of one near run to the start of the next.
    while (true) {
        size_t s = n;
        for (size_t i = 0; i < n && s == n; ++i)
            if (mark[i] == 1 && mark[(i + 1) % n] != 1)
                s = i;
        if (s == n)
            break;
        size_t e = (s + 1) % n;
        while (!(mark[e] == 1 && mark[(e + n - 1) % n] != 1))
            e = (e + 1) % n;
        // Coming back to s means that it is the sole near vertex, so the whole boundary is one
        // piece.
        if (e == s) {
            pieces.assign(1, boundary);
            break;
        }
        std::vector<CGeoPoint3d> piece;
        for (size_t k = s;; k = (k + 1) % n) {
            piece.push_back(B[k]);
            // Marking the piece as near keeps the next scan from finding it again, so the loop
            // ends. Marks 1 1 -1 -1 1 1 give s = 1 and e = 4: one piece of vertices 1 to 4,
            // including the near vertex at each end.
            mark[k] = 1;
            if (k == e)
                break;
        }
        pieces.emplace_back(piece);
    }
    return true;
}

std::vector<CGeoPolyline3d> CGeoPolyline3d::project(const CGeoMeshTrangular3d& mesh,
                                                    const CGeoTal& tal, const CGeoTol& tol) const
{
    std::vector<CGeoPolyline3d> result;
    if (mesh.isValid() && tal.algorithmLibrary() == 2) {
        // A vertical wall on the polyline reaching 10 beyond the mesh above
        // and below, cut with the mesh.
        const CGeoExtents3d box = mesh.extents();
        CGeoPolyline3d upper(*this), lower(*this);
        upper.setZ(box.maxPoint().z + 10.0);
        lower.setZ(box.minPoint().z - 10.0);
        CGeoMeshTinSurface3d wall;
        wall.fromBoundary(upper, lower);
        if (!wall.intersectWith(mesh, result))
            return result;
        // The pieces are turned to run the same way round as this polyline. Fewer than 3 points
        // enclose no area and so have no sense of rotation.
        if (m_controlPoints.size() >= 3) {
            bool clockwise = false;
            CGeoPolyline2d(*this).isClosedAndClockwise(clockwise);
            for (CGeoPolyline3d& piece : result) {
                if (piece.m_controlPoints.size() < 3)
                    continue;
                bool pieceClockwise = false;
                CGeoPolyline2d(piece).isClosedAndClockwise(pieceClockwise);
                if (pieceClockwise != clockwise)
                    piece.reverse();
            }
        }
        return result;
    }
    meshEngine().projectPolyline(mesh, m_controlPoints, isClosed(), result, tol.equalPoint());
    return result;
}

bool CGeoPolyline3d::convert2Boundary(const std::vector<CGeoPoint3d>& samples,
                                      CGeoPolyline3d& out) const
{
    CGeoPolyline3d flat(*this);
    // Flattened first so that height differences do not keep vertices that are collinear in plan.
    flat.setZ(0.0);
    const CGeoPolyline3d outline = flat.mergeConllinear(CGeoContext::gTol);
    CGeoTal settings;
    settings.setOptimizationParameters(false, false, 0.0, 0.05, 0.0);
    CGeoMeshTinSurface3d surface;
    if (!surface.refresh(outline, {}, {}, samples, settings))
        return false;
    CGeoPolyline3d boundary;
    surface.get(boundary);
    // The boundary's vertices that are samples keep their heights; the
    // others came from the outline and take interpolated ones (a sample or
    // an outline corner at height 0 is told apart by position, not by z).
    std::vector<CGeoPoint3d> sorted = samples;
    std::sort(sorted.begin(), sorted.end(), [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    const double eq = CGeoContext::gTol.equalPoint();
    auto isSample = [&](const CGeoPoint3d& p) {
        // Needs the list sorted by x: the search jumps to the first sample at p.x - eq, and the
        // scan stops beyond p.x + eq.
        auto it = std::lower_bound(sorted.begin(), sorted.end(), p.x - eq,
                                   [](const CGeoPoint3d& s, double x) { return s.x < x; });
        for (; it != sorted.end() && it->x <= p.x + eq; ++it)
            if (std::fabs(it->y - p.y) <= eq)
                return true;
        return false;
    };
    CInterpolationKriging kriging;
    kriging.setSamplePoints(samples);
    for (CGeoPoint3d& p : boundary.m_controlPoints)
        if (!isSample(p))
            kriging.calculation(p);
    boundary.setClosed(true);
    out = boundary;
    // out has been assigned even when four or fewer vertices make the result false; a failed
    // refresh leaves it untouched.
    return out.m_controlPoints.size() > 4;
}

} // namespace Vask
