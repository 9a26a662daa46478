// Collision of two solids: every pair of faces whose boxes meet is tested.
#include "CGeoMeshTrangular3d.h"

#include "FaceContact.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// Answers whether the surfaces of two solids touch, stopping at the first pair of faces that does.
// IsCollisionWith narrows both face lists by padded boxes, and facesMeet decides a pair by its
// edges.
bool facesMeet(const CGeoTriangle3d& a, const CGeoTriangle3d& b, const CGeoTol& tol)
{
    // Has to precede the parallel test, which would reject identical triangles because the cross
    // product of their normals is zero.
    if (a.isCoincidenceTo(b, tol))
        return true;
    // Parallel faces never count, as coplanar overlaps do not.
    const CGeoVector3d c = a.normal().crossProduct(b.normal());
    if (c.length() < tol.equalVector())
        return false;
    const double e = tol.equalPoint();
    for (unsigned k = 0; k < 3; ++k) {
        if (segmentMeetsTriangle(a[k], a[(k + 1) % 3], b, e))
            return true;
        if (segmentMeetsTriangle(b[k], b[(k + 1) % 3], a, e))
            return true;
    }
    return false;
}

} // namespace

bool CGeoMeshTinSolid3d::IsCollisionWith(const CGeoMeshTinSolid3d& other, const CGeoTol& tol) const
{
    if (m_faces.empty() || other.m_faces.empty())
        return false;
    const double e = tol.equalPoint();
    CGeoExtents3d box = other.m_extents;
    // Padding by twice the point tolerance keeps near contacts from being lost in the box search.
    box.expandBy(2.0 * e, 2.0 * e, 2.0 * e);
    std::vector<const CGeoTriangleFace*> mine;
    facesInBox(box, mine);
    std::vector<const CGeoTriangleFace*> theirs;
    for (const CGeoTriangleFace* a : mine) {
        CGeoExtents3d fb = a->extents();
        fb.expandBy(2.0 * e, 2.0 * e, 2.0 * e);
        other.facesInBox(fb, theirs);
        for (const CGeoTriangleFace* b : theirs)
            if (facesMeet(*a, *b, tol))
                return true;
    }
    // A solid lying wholly inside the other without touching its faces also ends here.
    return false;
}

} // namespace Vask
