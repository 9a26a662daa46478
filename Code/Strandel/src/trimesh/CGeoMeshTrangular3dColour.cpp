// Colouring a triangle mesh by a scalar field known at sample points: one
// colour per vertex (gradient), value bands with one colour per piece
// (steps), isolines at the ribbon's values, or steps with isolines.
#include "CGeoMeshTrangular3d.h"

#include "CGeoRibbon.h"
#include "CInterpolationIDW.h"
#include "GeoBandClip.h"
#include "GeoSegmentLink.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// Corners of one height need the stepped colour mapping and draw no isoline.
bool level(const double z[], int k)
{
    // Pieces of four or five corners never count as level. Heights 1.0000, 1.0005 and 1.0012 do:
    // the neighbours differ by 0.0005 and 0.0007, and the first and last are not compared.
    return k == 3 && std::fabs(z[0] - z[1]) < 0.001 && std::fabs(z[1] - z[2]) < 0.001;
}

} // namespace

// Colours come back in the attribute of points. Stepped output is appended, with indices counted
// from the points already there, and isolines are appended too; gradient output replaces points
// and triangles.
bool CGeoMeshTrangular3d::get(const CGeoRibbon& ribbon,
                              const std::vector<CGeoAttributePoint3d>& samples,
                              std::vector<CGeoAttributePoint3d>& points,
                              std::vector<std::vector<int>>& triangles,
                              std::vector<CGeoPolyline3d>& isolines) const
{
    // Without samples the field has no value anywhere.
    if (samples.empty())
        return false;
    const CInterpolationIDW idw(samples);
    const bool gradient = ribbon.isGradient();
    // A gradient ribbon without isolines skips the bands and goes straight to the vertex colours.
    if (ribbon.isIsoline() || !gradient) {
        std::vector<double> values;
        ribbon.getValues(values);
        // Each face corner is interpolated once, all in one list call, and
        // serves every band.
        const size_t n = m_faces.size();
        std::vector<CGeoAttributePoint3d> corners;
        corners.reserve(3 * n);
        for (size_t i = 0; i < n; ++i)
            for (unsigned k = 0; k < 3; ++k)
                corners.emplace_back(m_faces[i][k], 0.0);
        idw.calculation(corners);
        // Three values to a face: corner k of face i sits at 3 * i + k, so the clip of face 2
        // reads from index 6.
        std::vector<double> cornerValue(3 * n);
        for (size_t c = 0; c < corners.size(); ++c)
            cornerValue[c] = corners[c].m_attribute;
        const CGeoTol joinTol(0.001, 0.001, CGeoContext::gTol.equalIncludedAngle());
        // Neighbouring values bound a band: 0, 10, 20 give 0 to 10 and 10 to 20. Fewer than two
        // values give no band.
        for (size_t band = 1; band < values.size(); ++band) {
            const double lower = values[band - 1];
            const double upper = values[band];
            std::vector<CGeoLineSeg3d> pieces;
            for (size_t i = 0; i < n; ++i) {
                const CGeoTriangleFace& f = m_faces[i];
                const double x[3] = {f[0].x, f[1].x, f[2].x};
                const double y[3] = {f[0].y, f[1].y, f[2].y};
                const double z[3] = {f[0].z, f[1].z, f[2].z};
                // A triangle cut by two parallel lines has at most five corners.
                double ox[5], oy[5], oz[5], ov[5];
                const int k =
                    clipTriangleToBand(x, y, z, &cornerValue[3 * i], lower, upper, ox, oy, oz, ov);
                const bool flat = level(oz, k);
                if (!gradient && k >= 3) {
                    // The highest step among the corners colours the whole piece, so corners lying
                    // on the lower bound do not split it into two colours.
                    double top = -HUGE_VAL;
                    for (int c = 0; c < k; ++c)
                        top = std::max(top, flat ? ribbon.getValue(ov[c], true)
                                                 : ribbon.getValue(ov[c]));
                    const double colour = static_cast<double>(ribbon.color(top));
                    // A fan from corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4). Points
                    // are written anew for each triangle, not shared.
                    for (int t = 1; t + 1 < k; ++t)
                        for (int c : {0, t, t + 1}) {
                            if (c == 0)
                                triangles.emplace_back();
                            triangles.back().push_back(static_cast<int>(points.size()));
                            points.emplace_back(ox[c], oy[c], oz[c], colour);
                        }
                }
                // Only the upper bound is drawn, so a bound shared by two bands gives one line,
                // not two. With 0, 10, 20 the lines lie at 10 and 20.
                if (ribbon.isIsoline() && k > 0 && !flat) {
                    int start = -1, end = -1;
                    for (int c = 0; c < k; ++c)
                        if (std::fabs(ov[c] - upper) < 0.001) {
                            if (start < 0)
                                start = c;
                            else
                                end = c;
                        }
                    // A single corner on the bound leaves end at -1: the piece merely touches the
                    // value there and has no segment to give.
                    if (end >= 0)
                        pieces.emplace_back(CGeoPoint3d(ox[start], oy[start], oz[start]),
                                            CGeoPoint3d(ox[end], oy[end], oz[end]));
                }
            }
            // The pieces of one band that meet end to end form one line.
            std::vector<CGeoPolyline3d> joined;
            if (!pieces.empty() && LinkSeg(pieces, joined, joinTol))
                isolines.insert(isolines.end(), joined.begin(), joined.end());
        }
    }
    if (!gradient)
        return true;
    CGeoTriangleTopology topo;
    get(topo);
    triangles = topo.indexs();
    points.clear();
    points.reserve(topo.points().size());
    for (const CGeoPoint3d& p : topo.points())
        points.emplace_back(p, 0.0);
    idw.calculation(points);
    // Iterations write only their own point, but they share the ribbon, so its colour lookup must
    // not change shared state.
    const long count = static_cast<long>(points.size());
#pragma omp parallel for schedule(static) if (parallel::worth(count))
    for (long i = 0; i < count; ++i) {
        CGeoAttributePoint3d& p = points[static_cast<size_t>(i)];
        // The attribute holds the interpolated value up to here and the colour afterwards, so the
        // interpolation has to be finished first.
        p.m_attribute = static_cast<double>(ribbon.color(p.m_attribute));
    }
    return true;
}

} // namespace Vask
