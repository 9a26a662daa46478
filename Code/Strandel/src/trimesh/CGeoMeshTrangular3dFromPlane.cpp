// The plane surface of a mesh: the part of a plane around the mesh,
// triangulated through the points where the mesh crosses it.
#include "CGeoMeshTrangular3d.h"

#include "CGeoPointSets.h"
#include "MeshEngineBridge.h"

#include <cmath>

namespace Vask {

namespace {

// The points where the faces meet the plane: edge crossings and corners in
// the plane. False when no face reaches it.
bool planeSectionPoints(const std::vector<CGeoTriangleFace>& faces, const CGeoPlane& plane,
                        std::vector<CGeoPoint3d>& out)
{
    out.clear();
    const double tol = CGeoContext::gTol.equalPoint();
    for (const CGeoTriangleFace& f : faces) {
        double d[3];
        for (unsigned k = 0; k < 3; ++k)
            d[k] = plane.signedDistanceTo(f[k]);
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned j = (k + 1) % 3;
            if (std::fabs(d[k]) <= tol)
                out.push_back(f[k]);
            else if (std::fabs(d[j]) > tol && ((d[k] < 0.0) != (d[j] < 0.0)))
                out.push_back(f[k] + (f[j] - f[k]) * (d[k] / (d[k] - d[j])));
        }
    }
    return !out.empty();
}

} // namespace

CGeoMeshTinSurface3d CGeoMeshTrangular3d::FromPlane(const CGeoPlane& plane,
                                                    const CGeoExtents3d& box)
{
    CGeoMeshTinSurface3d surface;
    const double tol = CGeoContext::gTol.equalPoint();
    const CGeoPoint3d& lo = box.minPoint();
    const CGeoPoint3d& hi = box.maxPoint();
    if (hi.x - lo.x > tol && hi.y - lo.y > tol && hi.z - lo.z > tol)
        m_extents = box;
    std::vector<CGeoPoint3d> section;
    if (!m_valid || !planeSectionPoints(m_faces, plane, section))
        return surface;
    CGeoTriangle3d cover;
    planeCoverTriangle(cover, plane);
    // Triangulated in the plane's own frame, then carried back.
    const CGeoMatrix3d toLocal = plane.transformToPlaneLocalCS();
    const CGeoMatrix3d toGlobal = plane.transformToGlobalCS();
    auto local = [&](const CGeoPoint3d& p) {
        CGeoPoint3d q;
        q.setToProduct(toLocal, p);
        q.z = 0.0;
        return q;
    };
    std::vector<CGeoPoint3d> ring = {local(cover.A()), local(cover.B()), local(cover.C()),
                                     local(cover.A())};
    CGeoPointSets3d unique;
    unique.setPoints(section);
    unique.uniquePoint(CGeoContext::gTol.equalProject());
    std::vector<CGeoPoint3d> points;
    for (const CGeoPoint3d& p : unique.points())
        points.push_back(local(p));
    CGeoMeshTrangular3d flat;
    if (!QmdTriMesh::refreshMesh(flat, CGeoPolyline3d(ring), {}, {}, points))
        return surface;
    std::vector<CGeoTriangle3d> tris;
    tris.reserve(flat.numTriangles());
    for (const CGeoTriangleFace& f : flat.faces()) {
        CGeoPoint3d c[3];
        for (unsigned k = 0; k < 3; ++k)
            c[k].setToProduct(toGlobal, f[k]);
        tris.emplace_back(c[0], c[1], c[2]);
    }
    surface.set(tris, true);
    return surface;
}

CGeoMeshTinSurface3d::CGeoMeshTinSurface3d(const CGeoPlane& plane, const CGeoExtents3d& box)
{
    CGeoMeshTinSurface3d::operator=(FromPlane(plane, box));
}

} // namespace Vask
