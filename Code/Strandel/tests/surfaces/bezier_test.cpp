// Smooth Bezier curves through fit points: samples against de Casteljau's
// construction, tangent continuity at the joints (also across the closing
// point of a closed list), straight chords and the degenerate fit lists.
#include "CGeoBezierCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vask;
using P = CGeoPoint3d;
using Q = CGeoPoint2d;

namespace {

// de Casteljau's evaluation of the Bezier curve with control points c at t.
P casteljau(std::vector<P> c, double t)
{
    for (std::size_t n = c.size(); n > 1; --n)
        for (std::size_t i = 0; i + 1 < n; ++i)
            c[i] = P(c[i].x + (c[i + 1].x - c[i].x) * t, c[i].y + (c[i + 1].y - c[i].y) * t,
                     c[i].z + (c[i + 1].z - c[i].z) * t);
    return c[0];
}

double crossLength(const CGeoVector3d& a, const CGeoVector3d& b)
{
    return a.crossProduct(b).length() / (a.length() * b.length());
}

const std::vector<P> kFit = {P(0, 0, 0), P(4, 1, 0.5), P(7, 5, 1), P(6, 9, 0), P(2, 11, -1)};

} // namespace

TEST(BezierCurves, SamplesFollowTheSegmentsControlPoints)
{
    const CGeoBezierCurve3d curve(kFit, false);
    EXPECT_EQ(curve.order(), 3);
    const std::vector<P> inner = curve.controlPoints();
    ASSERT_EQ(inner.size(), 2u * (kFit.size() - 1));
    const int segs = 8;
    const std::vector<P> pts = curve.convertToPolyline3d(segs).controlPoints();
    ASSERT_EQ(pts.size(), (kFit.size() - 1) * segs + 1);
    for (std::size_t i = 0; i + 1 < kFit.size(); ++i) {
        const std::vector<P> ctrl = {kFit[i], inner[2 * i], inner[2 * i + 1], kFit[i + 1]};
        for (int m = 0; m < segs; ++m)
            EXPECT_LT(pts[i * segs + m].distanceTo(casteljau(ctrl, double(m) / segs)), 1e-12);
    }
    EXPECT_EQ(pts.back().x, kFit.back().x);

    // Tangents agree at every inner fit point (control points on opposite
    // sides along one line).
    for (std::size_t i = 1; i + 1 < kFit.size(); ++i) {
        const CGeoVector3d in = kFit[i] - inner[2 * (i - 1) + 1];
        const CGeoVector3d out = inner[2 * i] - kFit[i];
        EXPECT_LT(crossLength(in, out), 1e-12);
        EXPECT_GT(in.dotProduct(out), 0.0);
    }

    // The plan curve builds the same control points in x and y.
    std::vector<Q> plan;
    for (const P& p : kFit)
        plan.emplace_back(p.x, p.y);
    const CGeoBezierCurve2d flat(plan, false);
    const std::vector<Q> flatInner = flat.controlPoints();
    ASSERT_EQ(flatInner.size(), inner.size());
    const CGeoBezierCurve3d level(
        std::vector<P>{P(0, 0, 0), P(4, 1, 0), P(7, 5, 0), P(6, 9, 0), P(2, 11, 0)}, false);
    for (std::size_t i = 0; i < flatInner.size(); ++i) {
        EXPECT_NEAR(flatInner[i].x, level.controlPoints()[i].x, 1e-12);
        EXPECT_NEAR(flatInner[i].y, level.controlPoints()[i].y, 1e-12);
    }
    EXPECT_EQ(flat.convertToPolyline2d(4).numControlPoints(), 4u * 4 + 1);
}

TEST(BezierCurves, ClosedListsJoinSmoothlyAtTheClosingPoint)
{
    std::vector<P> ring = {P(0, 0, 0), P(5, 0, 1), P(6, 4, 2), P(1, 5, 1), P(0, 0, 0)};
    const CGeoBezierCurve3d curve(ring, false);
    const std::vector<P> inner = curve.controlPoints();
    ASSERT_EQ(inner.size(), 8u);
    const CGeoVector3d in = ring.back() - inner.back();
    const CGeoVector3d out = inner.front() - ring.front();
    EXPECT_LT(crossLength(in, out), 1e-12);
    EXPECT_GT(in.dotProduct(out), 0.0);
    // An open list does not wrap: its end tangents are unrelated.
    ring.back() = P(0, -0.5, 0);
    const CGeoBezierCurve3d open(ring, false);
    const CGeoVector3d oin = ring.back() - open.controlPoints().back();
    const CGeoVector3d oout = open.controlPoints().front() - ring.front();
    EXPECT_GT(crossLength(oin, oout), 1e-3);
}

TEST(BezierCurves, StraightAndDegenerateFitLists)
{
    // Four collinear points: the samples stay on the line.
    const std::vector<P> line = {P(0, 0, 0), P(1, 2, 3), P(3, 6, 9), P(4, 8, 12)};
    const CGeoBezierCurve3d straight(line, false);
    const std::vector<P> pts = straight.convertToPolyline3d(5).controlPoints();
    ASSERT_EQ(pts.size(), 16u);
    for (const P& p : pts)
        EXPECT_LT(CGeoVector3d(1, 2, 3).crossProduct(p.asVector()).length(), 1e-12);
    EXPECT_EQ(pts.front().x, 0.0);
    EXPECT_EQ(pts.back().z, 12.0);

    // A zero coefficient makes every segment its chord.
    CGeoBezierCurve3d chords(kFit, false);
    chords.setSmoothCoefficient(0.0);
    const std::vector<P> inner = chords.controlPoints();
    for (std::size_t i = 0; i + 1 < kFit.size(); ++i) {
        EXPECT_EQ(inner[2 * i].x, kFit[i].x);
        EXPECT_EQ(inner[2 * i + 1].y, kFit[i + 1].y);
    }

    // Three fit points lower the order to 2, two to 1 (no polyline).
    const CGeoBezierCurve3d three(std::vector<P>(kFit.begin(), kFit.begin() + 3), false);
    EXPECT_EQ(three.order(), 2);
    EXPECT_EQ(three.controlPoints().size(), 2u);
    const CGeoBezierCurve3d two(std::vector<P>(kFit.begin(), kFit.begin() + 2), false);
    EXPECT_EQ(two.order(), 1);
    EXPECT_EQ(two.convertToPolyline3d(8).numControlPoints(), 0u);
    EXPECT_EQ(CGeoBezierCurve3d(std::vector<P>(), false).convertToPolyline3d(8).numControlPoints(),
              0u);
    EXPECT_EQ(CGeoBezierCurve3d(std::vector<P>(1, P(1, 1, 1)), false)
                  .convertToPolyline3d(8)
                  .numControlPoints(),
              1u);

    // Control points given directly: no fit points, no polyline.
    const CGeoBezierCurve3d given(kFit, true);
    EXPECT_EQ(given.controlPoints().size(), kFit.size());
    EXPECT_EQ(given.convertToPolyline3d(8).numControlPoints(), 0u);

    // One sample per segment gives the fit points; none gives the last one.
    const CGeoBezierCurve3d curve(kFit, false);
    const std::vector<P> one = curve.convertToPolyline3d(1).controlPoints();
    ASSERT_EQ(one.size(), kFit.size());
    for (std::size_t i = 0; i < kFit.size(); ++i)
        EXPECT_EQ(one[i].y, kFit[i].y);
    EXPECT_EQ(curve.convertToPolyline3d(0).numControlPoints(), 1u);
    EXPECT_EQ(curve.convertToPolyline3d(-3).numControlPoints(), 1u);

    // A control list that no longer matches the fit points is not read
    // beyond its end.
    CGeoBezierCurve3d cut(kFit, false);
    cut.setControlPoints(std::vector<P>(2, P(0, 0, 0)));
    EXPECT_EQ(cut.convertToPolyline3d(4).numControlPoints(), 1u);
}

TEST(BezierCurves, OrderChangesRebuild)
{
    CGeoBezierCurve3d curve(kFit, false);
    const std::vector<P> before = curve.controlPoints();
    curve.setOrder(3);
    EXPECT_EQ(curve.controlPoints().size(), before.size());
    curve.setOrder(4);
    EXPECT_EQ(curve.order(), 4);
    EXPECT_EQ(curve.controlPoints().size(), 3u * (kFit.size() - 1));
    const std::vector<P> pts = curve.convertToPolyline3d(6).controlPoints();
    EXPECT_EQ(pts.size(), 6u * (kFit.size() - 1) + 1);
    // Every fit point is passed through, and the open ends (repeated by
    // the construction) give finite samples.
    for (const P& f : kFit) {
        double best = 1e9;
        for (const P& p : pts)
            best = std::min(best, p.distanceTo(f));
        EXPECT_LT(best, 1e-12);
    }
    for (const P& p : pts)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    const CGeoBezierCurve3d copy(curve);
    EXPECT_EQ(copy.order(), 4);
    EXPECT_EQ(copy.controlPoints().size(), curve.controlPoints().size());
    CGeoBezierCurve2d plan(2, 0.5);
    plan.setFitPoints({Q(0, 0), Q(1, 1), Q(2, 0), Q(3, 1)});
    EXPECT_EQ(plan.order(), 2);
    EXPECT_EQ(plan.controlPoints().size(), 3u);
}
