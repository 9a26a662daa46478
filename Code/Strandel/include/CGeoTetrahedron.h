// Tetrahedron: a base triangle face and an apex (the element of the kernel's
// tetrahedral meshes).
#pragma once

#include "StrandelExport.h"
#include "CGeoTriangle3d.h"

namespace Vask {

class STRANDEL_API CGeoTetrahedron {
public:
    // Base (0,0,0), (1,0,0), (0,1,0), apex at the origin.
    CGeoTetrahedron();
    CGeoTetrahedron(const CGeoTetrahedron&) = default;
    CGeoTetrahedron& operator=(const CGeoTetrahedron&) = default;
    CGeoTetrahedron(const CGeoTriangleFace& base, const CGeoPoint3d& apex);
    // The face takes the triangle's plane and normals.
    CGeoTetrahedron(const CGeoTriangle3d& base, const CGeoPoint3d& apex);
    CGeoTetrahedron(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                    const CGeoPoint3d& p3);
    ~CGeoTetrahedron() = default;

    void set(const CGeoTetrahedron& t) { *this = t; }
    void set(const CGeoTriangleFace& base, const CGeoPoint3d& apex);
    void set(const CGeoTriangle3d& base, const CGeoPoint3d& apex);
    void set(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
             const CGeoPoint3d& p3);

    // 3 is the apex; any other index than 1, 2, 3 gives base vertex 0.
    CGeoPoint3d operator[](unsigned int i) const;
    const CGeoTriangleFace& baseFace() const { return m_baseFace; }
    const CGeoPoint3d& apex() const { return m_apex; }

    // |det(P1 - P0, P2 - P0, apex - P0)| / 6: 0 when the apex lies in the
    // base plane.
    double volume() const;

private:
    CGeoTriangleFace m_baseFace;
    CGeoPoint3d m_apex;
};

} // namespace Vask
