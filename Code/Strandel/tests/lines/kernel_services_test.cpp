// Kernel services the polyline and plane operations lean on, where they
// promise more than the types' own rules: cross products never hand a
// not-a-number component on.
#include "CGeoVector3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vask;

namespace {

TEST(KernelServices, CrossProductComponentsThatAreNotNumbersBecomeZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        CGeoVector3d a, b, want;
    } cases[] = {
        // (y z' - z y', z x' - x z', x y' - y x')
        {{nan, 1, 0}, {0, 0, 1}, {1, 0, 0}},     // x feeds the second and third
        {{1, 2, 3}, {nan, nan, nan}, {0, 0, 0}}, // every component
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}},       // parallel: zeros, all positive
        {{-1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {{inf, 0, 0}, {0, 1, 0}, {0, 0, inf}}, // inf * 0 is not a number
        {{2, 0, 0}, {0, 3, 0}, {0, 0, 6}},
    };
    for (const Case& c : cases) {
        const CGeoVector3d r = c.a.crossProduct(c.b);
        for (int k = 0; k < 3; ++k) {
            const double got = k == 0 ? r.x : k == 1 ? r.y : r.z;
            const double want = k == 0 ? c.want.x : k == 1 ? c.want.y : c.want.z;
            SCOPED_TRACE(k);
            EXPECT_FALSE(std::isnan(got));
            EXPECT_EQ(got, want);
            if (want == 0.0) {
                EXPECT_FALSE(std::signbit(got));
            }
        }
        const CGeoVector3d op = c.a ^ c.b;
        EXPECT_EQ(op.x, r.x);
        EXPECT_EQ(op.y, r.y);
        EXPECT_EQ(op.z, r.z);
    }
}

} // namespace
