// Where a point or a triangle lies against a closed mesh whose normals point
// outwards: decided by the planes of the triangles nearest to the point, not
// by casting rays.
#include "CQnMeshQuery.h"

#include "CGeoTol.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"
#include "MeshPrimitives.h"
#include "TriangleTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

namespace QmdTriMesh {

namespace {

double equalPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// The scales of one question: the mesh's diagonal and the size of its
// coordinates (the rounding of a coordinate difference grows with it).
struct Scale {
    double diag = 0.0;
    double magnitude = 0.0;

    explicit Scale(const CQnMeshData& s)
    {
        const double dx = s.maxX - s.minX, dy = s.maxY - s.minY, dz = s.maxZ - s.minZ;
        diag = std::sqrt(dx * dx + dy * dy + dz * dz);
        magnitude = std::max({std::fabs(s.minX), std::fabs(s.maxX), std::fabs(s.minY),
                              std::fabs(s.maxY), std::fabs(s.minZ), std::fabs(s.maxZ)}) +
                    diag;
    }
    // A distance below this is rounding of the coordinates, not geometry;
    // never below the equal-point tolerance.
    double zero() const { return std::max(equalPoint(), 64.0 * DBL_EPSILON * magnitude); }
    // Two squared distances g and best belong to triangles equally near the
    // point (sharing the nearest edge or corner) when they differ by no more
    // than rounding.
    bool tie(double g, double best) const
    {
        const double d = std::sqrt(std::max(best, 0.0));
        return std::fabs(g - best) <= 1e-9 * best + 2.0 * d * zero() + zero() * zero();
    }
    // The squared distance beyond which no triangle can tie with a nearest
    // one at best.
    double reach(double best) const
    {
        const double z = zero();
        return best + 1e-9 * best + 2.0 * std::sqrt(best) * z + z * z;
    }
};

struct Near {
    MeshTriangle* triangle;
    double g; // squared distance to the point
};

// The squared distance from p to a triangle that counts in the search for
// the nearest (false for one without area or without a distance).
bool distanceOf(const CGeoPoint3d& p, const MeshTriangle* t, double& g)
{
    const CGeoPoint3d a = t->v[0]->point(), b = t->v[1]->point(), c = t->v[2]->point();
    g = squaredDistancePointTriangle3d(p, a, b, c);
    return !(g < 0.0) && !isCollinear3d(a, b, c);
}

// The triangles nearest to p and their squared distance `best`, found by a
// scan of every triangle: the answer of the tree walk in ubietyOfPoint
// where it does not depend on the order in which the walk meets the
// triangles, that is where the triangles within reach of the least
// distance all tie with each other both ways and none of the others ties
// with any of them either way. Then the walk, whatever its order, keeps
// exactly those (one of them, met first, drops any others listed before
// it; the others are never listed after it) and ends with the least
// distance as its best. False (nothing decided) otherwise, or for a
// distance that is not a number.
bool nearestByScan(const CQnMeshData& store, const CGeoPoint3d& p, const Scale& scale,
                   std::vector<Near>& nearest, double& best)
{
    const double zero = scale.zero();
    // A triangle whose box lies beyond far(g) is farther from p than
    // anything within reach of g by more than 4 zero and a millionth: far
    // enough for no tie either way with those, whatever the rounding.
    auto far = [&](double g) {
        const double r = std::sqrt(scale.reach(g));
        const double d = r + 4.0 * zero + 1e-6 * (r + zero);
        return (1.0 + 1e-6) * d * d;
    };
    const std::vector<MeshTriangle*> all(store.triangles().begin(), store.triangles().end());
    std::vector<double> boxes(all.size());
    size_t nearestBox = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        boxes[k] = TriangleTree::boxDistance(p, TriangleTree::boxOf(all[k]));
        if (boxes[k] < boxes[nearestBox])
            nearestBox = k;
    }
    // The triangle of the nearest box bounds the least distance from above
    // (where it counts; else the scan gives up).
    double upper = 0.0;
    if (all.empty() || !distanceOf(p, all[nearestBox], upper) || std::isnan(upper))
        return false;
    const double reachable = far(upper);
    if (!std::isfinite(reachable))
        return false;
    // Every triangle whose box lies within far(upper), with its distance.
    struct Candidate {
        MeshTriangle* triangle;
        double box;
        double g;
    };
    std::vector<Candidate> candidates;
    double least = upper;
    for (size_t k = 0; k < all.size(); ++k) {
        if (!(boxes[k] <= reachable))
            continue;
        double g = 0.0;
        const bool counts = distanceOf(p, all[k], g);
        if (std::isnan(g))
            return false;
        if (!counts)
            continue;
        least = std::min(least, g);
        candidates.push_back({all[k], boxes[k], g});
    }
    // Those within far(least) (all of which are candidates) are sorted by
    // whether they are within reach of the least distance.
    const double bound = far(least);
    const double reach = scale.reach(least);
    std::vector<Near> within, beyond;
    for (const Candidate& c : candidates) {
        if (c.box > bound)
            continue;
        if (c.g <= reach) {
            // The walk opens every box up to its reach, which never falls
            // below that of the least distance.
            if (c.box > reach)
                return false;
            within.push_back({c.triangle, c.g});
        } else {
            beyond.push_back({c.triangle, c.g});
        }
    }
    auto bothWays = [&](double x, double y) { return scale.tie(x, y) && scale.tie(y, x); };
    auto eitherWay = [&](double x, double y) { return scale.tie(x, y) || scale.tie(y, x); };
    for (const Near& w : within) {
        for (const Near& v : within)
            if (!bothWays(w.g, v.g))
                return false;
        for (const Near& o : beyond)
            if (eitherWay(w.g, o.g))
                return false;
    }
    nearest.swap(within);
    best = least;
    return true;
}

CGeoVector3d unitNormal(const MeshTriangle* t, CGeoPoint3d& origin, bool& ok)
{
    CGeoVector3d n;
    ok =
        Vask::planeOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), n, origin) != 0;
    n.normalize(Vask::CGeoContext::gTol);
    return n;
}

} // namespace

int CQnMeshQuery::classifyPointByPlanes(const std::vector<MeshTriangle*>& triangles,
                                        const CGeoPoint3d& point) const
{
    if (triangles.empty() || !m_store)
        return 0;
    const Scale scale(*m_store);
    const double zero = scale.zero();
    std::vector<MeshTriangle*> list = triangles;
    // Each level splits the list by the plane of its first triangle and goes
    // on with the part on the point's side; the list shrinks every time.
    while (true) {
        const MeshTriangle* t0 = list.front();
        CGeoPoint3d p0;
        bool ok = false;
        const CGeoVector3d n = unitNormal(t0, p0, ok);
        const double d = n.dotProduct(point - p0);
        const int side = d > zero ? 1 : (d < -zero ? -1 : 0);
        if (list.size() == 1)
            return side <= 0 ? 2 : 1;
        std::vector<MeshTriangle*> front, back;
        for (size_t k = 1; k < list.size(); ++k) {
            const MeshTriangle* t = list[k];
            const int c = classifyTriangleByPlane(t->v[0]->point(), t->v[1]->point(),
                                                  t->v[2]->point(), p0, n, zero);
            if (c == 1 || c == 0)
                front.push_back(list[k]);
            if (c == -1 || c == 0)
                back.push_back(list[k]);
        }
        if (side <= 0) {
            if (back.empty())
                return 2;
            list.swap(back);
        } else {
            if (front.empty())
                return 1;
            list.swap(front);
        }
    }
}

int CQnMeshQuery::ubietyOfPoint(const CGeoPoint3d& point, const CGeoVector3d& direction) const
{
    if (!m_store || m_store->triangles().empty())
        return 0;
    const Scale scale(*m_store);
    // The triangles nearest to the point (all those equally near within
    // rounding). A few questions are answered by a scan; else, or where the
    // scan cannot tell, through the nearest-triangle tree: a box lying
    // farther than the nearest triangle found so far is never opened.
    std::vector<Near> nearest;
    double best = DBL_MAX;
    if (!m_store->takeNearScan() || !nearestByScan(*m_store, point, scale, nearest, best)) {
        const TriangleTree* tree = m_store->nearIndex();
        if (!tree)
            return 0;
        nearest.clear();
        best = DBL_MAX;
        // The squared distance beyond which no triangle can tie with the
        // best, kept with it.
        double limit = DBL_MAX;
        auto setBest = [&](double g) {
            best = g;
            limit = scale.reach(best);
        };
        tree->nearest(
            point, [&] { return limit; },
            [&](MeshTriangle* tri) {
                double g = 0.0;
                if (!distanceOf(point, tri, g))
                    return;
                if (best == DBL_MAX || (g < best && !scale.tie(g, best))) {
                    // Those listed that this one does not tie with go.
                    nearest.erase(std::remove_if(nearest.begin(), nearest.end(),
                                                 [&](const Near& m) { return !scale.tie(m.g, g); }),
                                  nearest.end());
                    nearest.push_back({tri, g});
                    setBest(g);
                } else if (scale.tie(g, best)) {
                    nearest.push_back({tri, g});
                    if (g < best)
                        setBest(g);
                }
            });
    }
    if (nearest.empty())
        return 0;
    // The list in the order the triangle set keeps them, so that the answer
    // does not depend on how the index happened to file them.
    std::sort(nearest.begin(), nearest.end(),
              [](const Near& x, const Near& y) { return x.triangle->slot < y.triangle->slot; });
    const double zero = scale.zero();
    if (std::sqrt(best) <= zero) {
        CGeoPoint3d p0;
        bool ok = false;
        const CGeoVector3d n = unitNormal(nearest.front().triangle, p0, ok);
        return n.dotProduct(direction) > equalPoint() ? 3 : 4;
    }
    if (nearest.size() == 1) {
        CGeoPoint3d p0;
        bool ok = false;
        const CGeoVector3d n = unitNormal(nearest.front().triangle, p0, ok);
        return n.dotProduct(point - p0) > zero ? 1 : 2;
    }
    std::vector<MeshTriangle*> list;
    for (const Near& m : nearest)
        list.push_back(m.triangle);
    return classifyPointByPlanes(list, point);
}

int CQnMeshQuery::ubietyOfTriangle(const CGeoPoint3d& a, const CGeoPoint3d& b,
                                   const CGeoPoint3d& c) const
{
    CGeoVector3d n;
    CGeoPoint3d o;
    if (!Vask::planeOfTriangle(a, b, c, n, o))
        return 0;
    const double k = 0.3333333333333333;
    const CGeoPoint3d g((a.x + b.x + c.x) * k, (a.y + b.y + c.y) * k, (a.z + b.z + c.z) * k);
    return ubietyOfPoint(g, n);
}

} // namespace QmdTriMesh
