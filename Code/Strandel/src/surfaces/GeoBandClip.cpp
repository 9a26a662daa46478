/*
 * Cuts a triangle that carries a value at each corner down to the part whose value lies between
 * lower and upper. clipTriangleToBand sorts the corners by value, walks round the kept part with
 * interpolateAtValue placing the cuts on the sides, drops repeated corners and finally restores
 * the turning sense of the triangle. The result has at most five corners, each with its value.
 */
#include "GeoBandClip.h"

#include <algorithm>

namespace Vask {

// Answers the fraction of the way from i to j: values 2 and 6 with level 3 give 0.25. Equal values
// have no single crossing, so corner i and 0 come back instead of a division by zero. The fraction
// is not clamped; a level outside the two values extrapolates.
double interpolateAtValue(const double x[3], const double y[3], const double z[3],
                          const double v[3], double level, int i, int j, double& px, double& py,
                          double& pz)
{
    if (v[i] != v[j]) {
        const double t = (level - v[i]) / (v[j] - v[i]);
        px = x[i] + t * (x[j] - x[i]);
        py = y[i] + t * (y[j] - y[i]);
        pz = z[i] + t * (z[j] - z[i]);
        return t;
    }
    px = x[i];
    py = y[i];
    pz = z[i];
    return 0.0;
}

int clipTriangleToBand(const double x[3], const double y[3], const double z[3], const double v[3],
                       double lower, double upper, double (&outX)[5], double (&outY)[5],
                       double (&outZ)[5], double (&outV)[5])
{
    // Corners ordered by value: L, M, H.
    int o[3] = {0, 1, 2};
    for (int i = 0; i < 2; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (v[o[i]] > v[o[j]])
                std::swap(o[i], o[j]);
    const int L = o[0], M = o[1], H = o[2];
    const double vL = v[L], vM = v[M], vH = v[H];
    if (upper < vL || lower > vH)
        return 0;
    if (lower <= vL && upper >= vH) {
        for (int k = 0; k < 3; ++k) {
            outX[k] = x[k];
            outY[k] = y[k];
            outZ[k] = z[k];
            outV[k] = v[k];
        }
        return 3;
    }
    double px[5], py[5], pz[5], pv[5];
    int n = 0;
    auto corner = [&](int c) {
        px[n] = x[c];
        py[n] = y[c];
        pz[n] = z[c];
        pv[n] = v[c];
        ++n;
    };
    auto cut = [&](int a, int b, double level) {
        interpolateAtValue(x, y, z, v, level, a, b, px[n], py[n], pz[n]);
        pv[n] = level;
        ++n;
    };
    // Worked case: values 0, 5, 10 and the band 2 to 7. The lower cuts fall on L-H at 0.2 and on
    // L-M at 0.4, M follows, then the upper cuts on M-H at 0.4 and on L-H at 0.7: five corners in
    // order round the polygon.
    if (lower > vL) {
        cut(L, H, lower);
        if (lower <= vM)
            cut(L, M, lower);
        else
            cut(M, H, lower);
    } else {
        corner(L);
    }
    // A band that ends exactly at the lowest value counts as a miss.
    if (upper == vL)
        return 0;
    const bool mInBand = vM >= lower && vM <= upper;
    if (upper > vL && upper < vM) {
        cut(L, M, upper);
        cut(L, H, upper);
    } else if (upper >= vH) {
        if (mInBand)
            corner(M);
        corner(H);
    } else {
        if (mInBand)
            corner(M);
        cut(M, H, upper);
        cut(L, H, upper);
    }
    // Drop exact repeats of the previous corner and of the first.
    int count = 0;
    // A level equal to a corner value repeats that corner: upper equal to vM adds M and then a cut
    // at fraction 0 on M-H. Repeats have to go before the turn test below, which relies on the
    // first three corners.
    for (int k = 0; k < n; ++k) {
        if (count > 0 && px[k] == outX[count - 1] && py[k] == outY[count - 1] &&
            pz[k] == outZ[count - 1])
            continue;
        outX[count] = px[k];
        outY[count] = py[k];
        outZ[count] = pz[k];
        outV[count] = pv[k];
        ++count;
    }
    if (count > 1 && outX[count - 1] == outX[0] && outY[count - 1] == outY[0] &&
        outZ[count - 1] == outZ[0])
        --count;
    if (count >= 3) {
        // Turn the polygon the way the triangle turns.
        const double tx = (y[1] - y[0]) * (z[2] - z[0]) - (z[1] - z[0]) * (y[2] - y[0]);
        const double ty = (z[1] - z[0]) * (x[2] - x[0]) - (x[1] - x[0]) * (z[2] - z[0]);
        const double tz = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        const double qx =
            (outY[1] - outY[0]) * (outZ[2] - outZ[0]) - (outZ[1] - outZ[0]) * (outY[2] - outY[0]);
        const double qy =
            (outZ[1] - outZ[0]) * (outX[2] - outX[0]) - (outX[1] - outX[0]) * (outZ[2] - outZ[0]);
        const double qz =
            (outX[1] - outX[0]) * (outY[2] - outY[0]) - (outY[1] - outY[0]) * (outX[2] - outX[0]);
        if (tx * qx + ty * qy + tz * qz < 0) {
            std::reverse(outX, outX + count);
            std::reverse(outY, outY + count);
            std::reverse(outZ, outZ + count);
            std::reverse(outV, outV + count);
        }
    }
    return count;
}

} // namespace Vask
