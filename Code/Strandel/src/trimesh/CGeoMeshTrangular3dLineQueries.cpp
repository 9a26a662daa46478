// Where lines, rays and polylines meet a triangle mesh, and the distance
// between two meshes.
#include "CGeoMeshTrangular3d.h"

#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoCompare.h"
#include "MeshEngineBridge.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Vask {

namespace {

// A copy of the entity of the same kind through the two points; null for a
// kind this query does not know.
std::unique_ptr<CGeoLinearEnt3d> sameKind(const CGeoLinearEnt3d& e, const CGeoPoint3d& p,
                                          const CGeoPoint3d& q)
{
    if (dynamic_cast<const CGeoRay3d*>(&e))
        return std::make_unique<CGeoRay3d>(p, q);
    if (dynamic_cast<const CGeoLineSeg3d*>(&e))
        return std::make_unique<CGeoLineSeg3d>(p, q);
    if (dynamic_cast<const CGeoLine3d*>(&e))
        return std::make_unique<CGeoLine3d>(p, q);
    return nullptr;
}

// Where the entity meets the closed triangle (within the tolerance, in the
// entity's reach); false for an entity parallel to the triangle's plane.
bool meetsFace(const CGeoTriangle3d& t, const CGeoLinearEnt3d& e, const CGeoPoint3d& p,
               const CGeoVector3d& d, CGeoPoint3d& hit, const CGeoTol& tol)
{
    const CGeoVector3d n = (t.B() - t.A()).crossProduct(t.C() - t.A());
    const double denom = n.dotProduct(d);
    if (std::fabs(denom) <= 1e-14 * n.length() * d.length())
        return false;
    const double s = n.dotProduct(t.A() - p) / denom;
    hit = p + d * s;
    return t.isOn(hit, tol) && e.isOn(hit, tol);
}

} // namespace

bool CGeoMeshTrangular3d::intersectWith(const CGeoLinearEnt3d& entity,
                                        std::vector<CGeoPoint3d>& points, const CGeoTol& tol) const
{
    points.clear();
    if (!isValid())
        return false;
    CGeoLinearEnt3d& e = const_cast<CGeoLinearEnt3d&>(entity);
    // The test runs in the mesh's own coordinates.
    CGeoMatrix3d toMesh;
    if (!m_matrix.inverse(toMesh))
        return false;
    CGeoPoint3d p, q;
    p.setToProduct(toMesh, e.startPoint());
    q.setToProduct(toMesh, e.endPoint());
    const std::unique_ptr<CGeoLinearEnt3d> local = sameKind(entity, p, q);
    if (!local)
        return false;
    CGeoVector3d dir = q - p;
    dir.normalize(CGeoContext::gTol);
    const double eps = CGeoContext::gTol.equalPoint();
    const bool vertical = (dir - CGeoVector3d::kZAxis).length() < CGeoContext::gTol.equalVector() ||
                          (dir + CGeoVector3d::kZAxis).length() < CGeoContext::gTol.equalVector();
    if (vertical) {
        // Only the faces in the column over the line's point can be met.
        const CGeoExtents3d& ext = m_extents;
        const CGeoExtents3d column(p.x - eps, p.y - eps, ext.minPoint().z - eps, p.x + eps,
                                   p.y + eps, ext.maxPoint().z + eps);
        std::vector<const CGeoTriangleFace*> near;
        facesInBox(column, near);
        for (const CGeoTriangleFace* f : near) {
            CGeoPoint3d hit;
            if (meetsFace(*f, *local, p, q - p, hit, tol))
                points.push_back(hit);
        }
    } else {
        const long n = static_cast<long>(m_faces.size());
#pragma omp parallel if (parallel::worth(n, parallel::kSearchItems))
        {
            std::vector<CGeoPoint3d> mine;
#pragma omp for schedule(static) nowait
            for (long i = 0; i < n; ++i) {
                CGeoPoint3d hit;
                if (meetsFace(m_faces[static_cast<size_t>(i)], *local, p, q - p, hit, tol))
                    mine.push_back(hit);
            }
#pragma omp critical
            points.insert(points.end(), mine.begin(), mine.end());
        }
    }
    // The threads' order is not the answer's: points go along the line.
    std::sort(points.begin(), points.end(), [&](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        const double ta = (a - p).dotProduct(dir), tb = (b - p).dotProduct(dir);
        if (ta != tb)
            return ta < tb;
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    });
    // A line through an edge or a corner meets each face there: one point.
    std::vector<CGeoPoint3d> merged;
    for (const CGeoPoint3d& x : points)
        if (merged.empty() || merged.back().distanceTo(x) >= tol.equalPoint())
            merged.push_back(x);
    points.swap(merged);
    return !points.empty();
}

bool CGeoMeshTrangular3d::intersectWith(const CGeoRay3d& ray, CGeoPoint3d& point,
                                        const CGeoTol& tol) const
{
    std::vector<CGeoPoint3d> hits;
    if (!intersectWith(static_cast<const CGeoLinearEnt3d&>(ray), hits, tol))
        return false;
    // Sorted along the ray: the first is the nearest to its start.
    point = hits.front();
    return true;
}

bool CGeoMeshTrangular3d::intersectWith(const CGeoPolyline3d& polyline,
                                        std::vector<CGeoPoint3d>& points, const CGeoTol& tol) const
{
    points.clear();
    if (!isValid())
        return false;
    for (const CGeoLineSeg3d& s : polyline.explode()) {
        std::vector<CGeoPoint3d> hits;
        if (intersectWith(static_cast<const CGeoLinearEnt3d&>(s), hits, tol)) {
            for (const CGeoPoint3d& h : hits)
                if (points.empty() || points.back().distanceTo(h) >= tol.equalPoint())
                    points.push_back(h);
        }
    }
    return !points.empty();
}

_Geo_Ubiety_Enum CGeoMeshTrangular3d::ubietyAbout(const CGeoMeshTrangular3d& other) const
{
    if (!isValid() || !other.isValid())
        return GEO_UBIETY_UNDETERMINED;
    return static_cast<_Geo_Ubiety_Enum>(QmdTriMesh::meshUbietyAbout(*this, other));
}

bool CGeoMeshTrangular3d::isPenetration(const CGeoMeshTrangular3d& other) const
{
    std::vector<CGeoPolyline3d> lines;
    if (!intersectWith(other, lines) || lines.empty())
        return false;
    for (const CGeoPolyline3d& l : lines)
        if (!l.isClosed())
            return false;
    return true;
}

} // namespace Vask
