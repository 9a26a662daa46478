// Helpers shared by the kernel's tests: point comparisons and the conversion
// of points, vectors and matrices to Eigen for independent reference
// computations.
#pragma once

#include "CGeoMatrix3d.h"
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

namespace StrandelTestSupport {

inline void expectPoint(const Vask::CGeoPoint2d& got, const Vask::CGeoPoint2d& want,
                        double eps = 1e-12)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

inline void expectPoint(const Vask::CGeoPoint3d& got, const Vask::CGeoPoint3d& want,
                        double eps = 1e-12)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

inline Eigen::Vector3d E(const Vask::CGeoPoint3d& p) { return Eigen::Vector3d(p.x, p.y, p.z); }
inline Eigen::Vector3d E(const Vask::CGeoVector3d& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

inline Eigen::Matrix4d E(const Vask::CGeoMatrix3d& m)
{
    Eigen::Matrix4d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = m(i, j);
    return r;
}

// Row-vector product (x, y, z, 1) M, as the kernel applies matrices to points.
inline Eigen::Vector3d rowTransform(const Eigen::Matrix4d& m, const Eigen::Vector3d& p)
{
    const Eigen::RowVector4d q = Eigen::RowVector4d(p.x(), p.y(), p.z(), 1.0) * m;
    return Eigen::Vector3d(q(0), q(1), q(2));
}

} // namespace StrandelTestSupport
