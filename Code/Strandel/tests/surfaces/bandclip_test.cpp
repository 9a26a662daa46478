// Value-band clipping of a triangle: the band cases worked out by hand, the
// turning sense of the result and the area of the pieces of a partition.
#include "GeoBandClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vask;

namespace {

// Shoelace sum, halved. The sign carries the turning sense: positive for a counter-clockwise ring,
// negative for a clockwise one. The index (i + 1) % n closes the ring, so the first point must not
// be repeated. For (0, 0), (2, 0), (0, 2) the sum is 4 and the area 2.
double polygonArea(int n, const double* x, const double* y)
{
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += x[i] * y[(i + 1) % n] - x[(i + 1) % n] * y[i];
    return s / 2;
}

} // namespace

TEST(BandClip, BandCasesOfACounterClockwiseTriangle)
{
    const double x[3] = {0, 2, 0}, y[3] = {0, 0, 2}, z[3] = {0, 0, 0}, v[3] = {0, 1, 2};
    double ox[5], oy[5], oz[5], ov[5];
    // On this triangle v = x / 2 + y, so the band cuts off corners 0 and 2 and keeps corner 1,
    // leaving two crossings on each limit: five vertices.
    ASSERT_EQ(clipTriangleToBand(x, y, z, v, 0.5, 1.5, ox, oy, oz, ov), 5);
    double values[5];
    std::copy(ov, ov + 5, values);
    std::sort(values, values + 5);
    const double want[5] = {0.5, 0.5, 1, 1.5, 1.5};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(values[k], want[k]);
    EXPECT_GT(polygonArea(5, ox, oy), 0.0);
    EXPECT_EQ(clipTriangleToBand(x, y, z, v, -1, 3, ox, oy, oz, ov), 3);
    EXPECT_EQ(ox[1], 2.0);
    EXPECT_EQ(clipTriangleToBand(x, y, z, v, 2.5, 3, ox, oy, oz, ov), 0);
    // Only corner 0, with v = 0, touches this band, and a single touching point gives no piece.
    EXPECT_EQ(clipTriangleToBand(x, y, z, v, -1, 0, ox, oy, oz, ov), 0);

    // A clockwise triangle gives clockwise pieces.
    const double cx[3] = {0, 0, 2}, cy[3] = {0, 2, 0}, cv[3] = {0, 2, 1};
    const int n = clipTriangleToBand(cx, cy, z, cv, 0.5, 1.5, ox, oy, oz, ov);
    ASSERT_GE(n, 3);
    EXPECT_LT(polygonArea(n, ox, oy), 0.0);
}

TEST(BandClip, PiecesOfAPartitionAddUpToTheTriangle)
{
    const double x[3] = {1, 7, 2}, y[3] = {1, 2, 6}, z[3] = {0, 1, 2}, v[3] = {3.3, -1.2, 0.4};
    const double whole = polygonArea(3, x, y);
    double sum = 0;
    double ox[5], oy[5], oz[5], ov[5];
    // Twelve bands from -2 to 4 cover the values -1.2 to 3.3. Steps of 0.5 are exact in binary, so
    // neighbouring bands share their limit without gap or overlap.
    for (double lo = -2.0; lo < 4.0; lo += 0.5) {
        const int n = clipTriangleToBand(x, y, z, v, lo, lo + 0.5, ox, oy, oz, ov);
        if (n >= 3)
            sum += polygonArea(n, ox, oy);
        for (int k = 0; k < n; ++k) {
            EXPECT_GE(ov[k], lo - 1e-12);
            EXPECT_LE(ov[k], lo + 0.5 + 1e-12);
        }
    }
    EXPECT_NEAR(sum, whole, 1e-9);
    double px, py, pz;
    // 1.05 lies midway between 3.3 and -1.2, so the parameter is 0.5 and x = 1 + 0.5 * 6 = 4.
    EXPECT_DOUBLE_EQ(interpolateAtValue(x, y, z, v, 1.05, 0, 1, px, py, pz), 0.5);
    EXPECT_DOUBLE_EQ(px, 4.0);
    const double same[3] = {1, 1, 1};
    // Equal end values leave no slope to divide by; the answer is then parameter 0 and the first
    // corner.
    EXPECT_EQ(interpolateAtValue(x, y, z, same, 5, 0, 1, px, py, pz), 0.0);
    EXPECT_EQ(px, 1.0);
}
