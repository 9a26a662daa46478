// The quick "clear of an edge" answer of the segment-against-triangle test
// against the test worked out in full: segments beside, beyond and across
// triangles of several shapes and places, at gaps around the tolerance.
#include "CGeoMeshTrangular3d.h"
#include "FaceContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vask;

namespace {

struct Shape {
    const char* name;
    CGeoPoint3d a, b, c;
    double scale; // about the triangle's size
};

// Triangles of several shapes and places.
std::vector<Shape> triangleShapes()
{
    return {
        {"right", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0},
        {"tilted", {0.1, -0.2, 0.3}, {1.3, 0.4, -0.5}, {-0.4, 1.1, 0.8}, 1.5},
        {"needle", {0, 0, 0}, {1, 0, 0}, {0.5, 1e-7, 0}, 1.0},
        {"survey", {5e5, 3e6, 100}, {5e5 + 0.06, 3e6, 100}, {5e5, 3e6 + 0.06, 100.01}, 0.06},
        {"survey far",
         {5e5 + 7, 3e6 - 3, 120},
         {5e5 + 9, 3e6 - 2, 121},
         {5e5 + 6, 3e6 - 1, 119},
         2.0},
    };
}

CGeoVector3d unit(const CGeoVector3d& v) { return v * (1.0 / v.length()); }

struct Outcome {
    int cases = 0;
    int clear = 0;
};

// One segment against t: the quick answer may only be given when the full
// test answers no. Returns whether it was given.
bool checkSegment(const CGeoTriangle3d& t, const CGeoPoint3d& p0, const CGeoPoint3d& p1, double tol,
                  const std::string& what)
{
    bool clear = false, full = false;
    if (!segmentMeetsTriangleBothWays(p0, p1, t, tol, clear, full))
        return false; // answered by the plane test before either
    EXPECT_FALSE(clear && full) << what;
    return clear;
}

} // namespace

TEST(FaceContact, QuickClearAnswerAgreesWithTheFullTest)
{
    const double tol = CGeoContext::gTol.equalPoint();
    const std::vector<Shape> shapes = triangleShapes();
    // Gaps from the edge's line, in tolerances, and two of the triangle's size.
    const std::vector<double> gapsInTol = {0.5, 0.9, 0.999, 1.0,   1.001, 1.01,
                                           1.1, 2.0, 5.0,   100.0, 1e4,   1e6};
    Outcome unitScale, surveyScale;
    for (const Shape& s : shapes) {
        const CGeoTriangle3d t(s.a, s.b, s.c);
        const CGeoVector3d n = unit((s.b - s.a).crossProduct(s.c - s.a));
        const bool survey = std::string(s.name).rfind("survey", 0) == 0;
        Outcome& tally = survey ? surveyScale : unitScale;
        std::vector<double> gaps;
        for (double g : gapsInTol)
            gaps.push_back(g * tol);
        gaps.push_back(1e-3 * s.scale);
        gaps.push_back(0.25 * s.scale);
        for (unsigned k = 0; k < 3; ++k) {
            const CGeoPoint3d& o = t[k];
            const CGeoVector3d e = t[(k + 1) % 3] - o;
            const CGeoPoint3d m = o + e * 0.5;
            // Away from the triangle, in its plane, square to the edge.
            const CGeoVector3d out = unit(e.crossProduct(n));
            // Outward at corner k: between the outer sides of its two edges.
            const CGeoVector3d back = t[(k + 2) % 3] - o;
            const CGeoVector3d corner = unit(unit(e) * -1.0 + unit(back) * -1.0);
            const CGeoVector3d round = n.crossProduct(corner);
            for (double g : gaps) {
                const std::string what = std::string(s.name) + " edge " + std::to_string(k) +
                                         " gap " + std::to_string(g / tol) + " tol";
                const CGeoPoint3d beside = m + out * g;
                const CGeoPoint3d beyond = o + corner * g;
                const struct {
                    const char* kind;
                    CGeoPoint3d p0, p1;
                    bool withinTol; // parts of it lie within tol of the triangle
                } segs[] = {
                    {"along", beside - e * 0.3, beside + e * 0.3, g <= tol},
                    {"away", beside, beside + out * s.scale, g <= tol},
                    {"above", beside + n * (0.5 * tol) - e * 0.2,
                     beside + n * (0.5 * tol) + e * 0.2, g <= tol},
                    {"across", beside + n * s.scale, beside - n * s.scale, g <= tol},
                    {"steep", beside + n * (3.0 * tol), beside - out * (0.5 * g) - n * (3.0 * tol),
                     0.5 * g <= tol},
                    {"past corner", beyond, beyond + corner * s.scale, g <= tol},
                    {"across past corner", beyond + n * s.scale, beyond - n * s.scale, g <= tol},
                    // In the plane, square to the corner's bisector: its ends
                    // lie beyond different edges.
                    {"round corner", beyond + round * s.scale, beyond - round * s.scale, g <= tol},
                };
                for (const auto& seg : segs) {
                    const bool clear = checkSegment(t, seg.p0, seg.p1, tol, what + " " + seg.kind);
                    ++tally.cases;
                    tally.clear += clear ? 1 : 0;
                    // Never answered quickly where the segment comes within tol.
                    if (seg.withinTol) {
                        EXPECT_FALSE(clear) << what << " " << seg.kind;
                    }
                    // Clearly apart from the edges' lines on a triangle of
                    // good shape near the origin: the quick answer is given
                    // (past a corner of 45 degrees the lines are 0.38 g off).
                    const std::string kind = seg.kind;
                    const double clearFrom = kind.find("corner") != std::string::npos ? 5.0 : 2.0;
                    if (!survey && std::string(s.name) != "needle" && g >= clearFrom * tol &&
                        kind != "steep") {
                        EXPECT_TRUE(clear) << what << " " << seg.kind;
                    }
                }
            }
        }
    }
    EXPECT_GT(unitScale.clear, unitScale.cases / 3);
    // At survey coordinates the rounding of the coordinates (about 5e-10 at
    // 3e6) exceeds the tolerance: only gaps well beyond it are answered.
    EXPECT_GT(surveyScale.clear, 0);
    EXPECT_LT(surveyScale.clear, surveyScale.cases);
}

// A needle's sides widened by the tolerance meet far beyond its tip: the
// full test takes a point there as inside, and the quick answer must not
// claim it clear.
TEST(FaceContact, QuickClearAnswerLeavesANeedlesWidenedTipToTheFullTest)
{
    const double tol = CGeoContext::gTol.equalPoint();
    // Tip angle 2e-12 rad: the widened sides meet about tol / 1e-12 = 100
    // beyond the tip.
    const CGeoTriangle3d t({0, -1e-12, 0}, {0, 1e-12, 0}, {1, 0, 0});
    for (double beyond : {1e-3, 0.5, 10.0}) {
        // On the needle's axis, pointing away from it.
        const CGeoPoint3d p0(1 + beyond, 0, 0), p1(1 + beyond + 1e-3, 0, 0);
        bool clear = true, full = false;
        EXPECT_TRUE(segmentMeetsTriangleBothWays(p0, p1, t, tol, clear, full)) << beyond;
        EXPECT_TRUE(full) << beyond;
        EXPECT_FALSE(clear) << beyond;
    }
}

// The pair test works out each corner's distance from the other's plane
// once for the two edges it ends: its answer must be that of the six edges
// asked one by one. Pairs lie beside each other across an edge of b at gaps around the
// tolerance, in b's plane, tilted off it or crossing it, in every order of
// their corners, near the origin and at survey coordinates.
TEST(FaceContact, PairTestAgreesWithItsEdgesAskedOneByOne)
{
    const double tol = CGeoContext::gTol.equalPoint();
    const std::vector<Shape> shapes = triangleShapes();
    const std::vector<double> gapsInTol = {-1e3,  -1.0, 0.0, 0.5, 0.999, 1.0,
                                           1.001, 1.01, 2.0, 5.0, 100.0, 1e6};
    // Heights of a's corners over b's plane, in tolerances: in the plane,
    // near it, tilted away and through it.
    const double heights[][3] = {
        {0, 0, 0},   {0.5, 0.5, 0.5}, {0.999, -0.999, 0.5}, {1.001, 1.001, 1.001},
        {0, 0, 1e6}, {-1e6, 1e6, 0},  {3, -0.5, 2}};
    int pairs = 0, meet = 0;
    for (const Shape& s : shapes) {
        const CGeoTriangle3d b(s.a, s.b, s.c);
        const CGeoVector3d n = unit((s.b - s.a).crossProduct(s.c - s.a));
        for (unsigned k = 0; k < 3; ++k) {
            const CGeoPoint3d& o = b[k];
            const CGeoVector3d e = b[(k + 1) % 3] - o;
            const CGeoVector3d out = unit(e.crossProduct(n));
            for (double g : gapsInTol) {
                for (const auto& h : heights) {
                    // a's first edge runs beside b's edge k, a quarter
                    // longer at each end; its third corner lies outward
                    // (a beside b) or inward (a over b).
                    for (double third : {1.0, -1.0}) {
                        const CGeoPoint3d c0 = o - e * 0.25 + out * (g * tol) + n * (h[0] * tol);
                        const CGeoPoint3d c1 = o + e * 1.25 + out * (g * tol) + n * (h[1] * tol);
                        const CGeoPoint3d c2 =
                            o + e * 0.5 + out * (third * 0.5 * s.scale) + n * (h[2] * tol);
                        const CGeoPoint3d corners[3] = {c0, c1, c2};
                        for (unsigned r = 0; r < 3; ++r) {
                            const CGeoTriangle3d a(corners[r], corners[(r + 1) % 3],
                                                   corners[(r + 2) % 3]);
                            const std::string what =
                                std::string(s.name) + " edge " + std::to_string(k) + " gap " +
                                std::to_string(g) + " tol heights " + std::to_string(h[0]) + " " +
                                std::to_string(h[1]) + " " + std::to_string(h[2]) + " third " +
                                std::to_string(third) + " turn " + std::to_string(r);
                            for (bool swapped : {false, true}) {
                                bool byEdges = false;
                                const bool together =
                                    swapped ? trianglesMeetBothWays(b, a, tol, byEdges)
                                            : trianglesMeetBothWays(a, b, tol, byEdges);
                                EXPECT_EQ(together, byEdges) << what << (swapped ? " b, a" : "");
                                ++pairs;
                                meet += together ? 1 : 0;
                            }
                        }
                    }
                }
            }
        }
    }
    // Both answers come up often.
    EXPECT_GT(meet, pairs / 5);
    EXPECT_LT(meet, pairs * 4 / 5);
}
