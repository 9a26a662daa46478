// Where a point or a triangle lies against a closed mesh whose normals point
// outwards: decided by the planes of the triangles nearest to the point, not
// by casting rays.
#include "CQnMeshQuery.h"

#include "CGeoTol.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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
    // Size steps smaller than this are not worth another box test: the
    // candidate box is then at most this much larger than it must be.
    double step() const { return std::min(10.0, std::max(1e-3 * diag, zero())); }
    // Two squared distances g and best belong to triangles equally near the
    // point (sharing the nearest edge or corner) when they differ by no more
    // than rounding.
    bool tie(double g, double best) const
    {
        const double d = std::sqrt(std::max(best, 0.0));
        return std::fabs(g - best) <= 1e-9 * best + 2.0 * d * zero() + zero() * zero();
    }
};

CGeoVector3d unitNormal(const MeshTriangle* t, CGeoPoint3d& origin, bool& ok)
{
    CGeoVector3d n;
    ok =
        Vask::planeOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point(), n, origin) != 0;
    n.normalize(Vask::CGeoContext::gTol);
    return n;
}

// The triangles whose boxes meet the cube of half-width h about p.
void trianglesInCube(const BoxOctree& index, const CGeoPoint3d& p, double h,
                     std::vector<void*>& out)
{
    out.clear();
    index.queryBox(OctBox(p.x - h, p.y - h, p.z - h, p.x + h, p.y + h, p.z + h), out);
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
    const BoxOctree* index = m_store->triangleIndex();
    if (!index || !index->root())
        return 0;
    const CQnMeshData& s = *m_store;
    const Scale scale(s);
    // Start size: the nearer corner of the extents.
    const double r0 = std::min(point.distanceTo(CGeoPoint3d(s.minX, s.minY, s.minZ)),
                               point.distanceTo(CGeoPoint3d(s.maxX, s.maxY, s.maxZ)));
    // The smallest cube (to within a step) that some triangle box meets.
    const double step = scale.step();
    double o = std::max(r0, scale.zero());
    double t = o;
    double u = -1.0;
    auto cubeHolds = [&](double h) {
        return index->anyInBox(
            OctBox(point.x - h, point.y - h, point.z - h, point.x + h, point.y + h, point.z + h));
    };
    for (int guard = 0; guard < 200; ++guard) {
        if (cubeHolds(o)) {
            t = o;
            const double next = u > 0.0 ? (u + o) / 2.0 : o / 2.0;
            if (t - next < step) {
                o = t;
                break;
            }
            o = next;
        } else {
            if (o == t || std::fabs(t - o) < equalPoint())
                break;
            u = o;
            const double next = (o + t) / 2.0;
            if (t - next < step) {
                o = t;
                break;
            }
            o = next;
        }
    }
    // The nearest triangles among those whose boxes meet the cube. A box
    // meeting the cube does not bound its triangle's distance, so when the
    // nearest one found lies beyond the cube, the cube grows to its distance
    // and the search runs again over that cube.
    std::vector<void*> found;
    std::vector<MeshTriangle*> nearest;
    double best = DBL_MAX;
    double half = 1.4142135623730951 * o;
    // The cube that surely meets every triangle: out to the farthest corner
    // of the extents.
    double whole = 0.0;
    for (int k = 0; k < 8; ++k)
        whole = std::max(
            whole, point.distanceTo(CGeoPoint3d(k & 1 ? s.maxX : s.minX, k & 2 ? s.maxY : s.minY,
                                                k & 4 ? s.maxZ : s.minZ)));
    whole += 2.0 * scale.zero();
    for (int round = 0; round < 3; ++round) {
        trianglesInCube(*index, point, half, found);
        best = DBL_MAX;
        nearest.clear();
        for (void* f : found) {
            MeshTriangle* tri = static_cast<MeshTriangle*>(f);
            const CGeoPoint3d a = tri->v[0]->point(), b = tri->v[1]->point(),
                              c = tri->v[2]->point();
            const double g = squaredDistancePointTriangle3d(point, a, b, c);
            if (g < 0.0 || isCollinear3d(a, b, c))
                continue;
            if (best == DBL_MAX || (g < best && !scale.tie(g, best))) {
                // Ties already listed that this one does not tie with go.
                std::vector<MeshTriangle*> keep{tri};
                for (MeshTriangle* m : nearest) {
                    const double gm = squaredDistancePointTriangle3d(
                        point, m->v[0]->point(), m->v[1]->point(), m->v[2]->point());
                    if (scale.tie(gm, g))
                        keep.push_back(m);
                }
                nearest.swap(keep);
                best = g;
            } else if (scale.tie(g, best)) {
                nearest.push_back(tri);
                best = std::min(best, g);
            }
        }
        if (nearest.empty()) {
            // No usable triangle meets the cube: look at all of them.
            if (half >= whole)
                return 0;
            half = whole;
            continue;
        }
        const double reach = std::sqrt(best) + 2.0 * scale.zero();
        if (reach <= half)
            break;
        half = reach;
    }
    if (nearest.empty())
        return 0;
    const double zero = scale.zero();
    if (std::sqrt(best) <= zero) {
        CGeoPoint3d p0;
        bool ok = false;
        const CGeoVector3d n = unitNormal(nearest.front(), p0, ok);
        return n.dotProduct(direction) > equalPoint() * std::max(1.0, direction.length()) ? 3 : 4;
    }
    if (nearest.size() == 1) {
        CGeoPoint3d p0;
        bool ok = false;
        const CGeoVector3d n = unitNormal(nearest.front(), p0, ok);
        return n.dotProduct(point - p0) > zero ? 1 : 2;
    }
    return classifyPointByPlanes(nearest, point);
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
