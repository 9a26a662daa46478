// Colouring a mesh by values interpolated from samples: band pieces, their
// colours and areas, isolines, and the per-vertex gradient.
#include "CGeoMeshTrangular3d.h"
#include "CGeoRibbon.h"
#include "CInterpolationIDW.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

const unsigned long kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

CGeoRibbon ribbon(const std::vector<double>& values, bool gradient, bool isoline)
{
    CGeoRibbon r;
    const unsigned long colours[] = {kRed, kGreen, kBlue};
    for (size_t i = 0; i < values.size(); ++i)
        r.add(values[i], colours[i % 3]);
    r.setGradient(gradient);
    r.setIsoline(isoline);
    return r;
}

std::vector<CGeoAttributePoint3d> constantField(double value)
{
    return {CGeoAttributePoint3d(-50, -50, 0, value), CGeoAttributePoint3d(50, 50, 0, value)};
}

// Samples along two far lines: the field rises from 0 at x = -100 to 20 at
// x = +100 across the meshes near the origin.
std::vector<CGeoAttributePoint3d> risingField()
{
    std::vector<CGeoAttributePoint3d> s;
    for (double y = -20; y <= 20; y += 10) {
        s.emplace_back(-100, y, 0, 0.0);
        s.emplace_back(100, y, 0, 20.0);
    }
    return s;
}

double area(const std::vector<CGeoAttributePoint3d>& p, const std::vector<int>& t)
{
    const CGeoPoint3d a(p[t[0]].x, p[t[0]].y, p[t[0]].z), b(p[t[1]].x, p[t[1]].y, p[t[1]].z),
        c(p[t[2]].x, p[t[2]].y, p[t[2]].z);
    return 0.5 * (b - a).crossProduct(c - a).length();
}

struct Output {
    std::vector<CGeoAttributePoint3d> points;
    std::vector<std::vector<int>> triangles;
    std::vector<CGeoPolyline3d> isolines;
};

} // namespace

TEST(ValueColouring, OneBandFacesAndRibbonsWithoutBands)
{
    const CGeoMeshTinSurface3d face(
        std::vector<CGeoTriangle3d>{
            {CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 1), CGeoPoint3d(0, 1, 2)}},
        true);
    ASSERT_TRUE(face.isValid());
    // Every corner at 5: the face lies inside the band 0..10, whose pieces
    // take the colour of its upper value.
    Output out;
    ASSERT_TRUE(face.get(ribbon({0, 10, 20}, false, false), constantField(5), out.points,
                         out.triangles, out.isolines));
    ASSERT_EQ(out.points.size(), 3u);
    ASSERT_EQ(out.triangles.size(), 1u);
    EXPECT_EQ(out.triangles[0], (std::vector<int>{0, 1, 2}));
    for (const CGeoAttributePoint3d& p : out.points)
        EXPECT_EQ(p.m_attribute, static_cast<double>(kGreen));
    EXPECT_TRUE(out.isolines.empty());

    // Values below or above every band, or a ribbon of one value: nothing,
    // and the caller's lists are appended to, never cleared.
    for (const auto& [values, field] :
         {std::pair<std::vector<double>, double>{{0, 10, 20}, -3}, {{0, 10, 20}, 25}, {{10}, 10}}) {
        Output kept;
        kept.points.emplace_back(9, 9, 9, 9);
        kept.triangles.push_back({0, 0, 0});
        ASSERT_TRUE(face.get(ribbon(values, false, true), constantField(field), kept.points,
                             kept.triangles, kept.isolines));
        EXPECT_EQ(kept.points.size(), 1u);
        EXPECT_EQ(kept.triangles.size(), 1u);
        EXPECT_TRUE(kept.isolines.empty());
    }

    // No samples: no field to colour by; refused with the lists untouched.
    Output none;
    none.points.emplace_back(9, 9, 9, 9);
    EXPECT_FALSE(
        face.get(ribbon({0, 10}, false, true), {}, none.points, none.triangles, none.isolines));
    EXPECT_EQ(none.points.size(), 1u);
    EXPECT_TRUE(none.triangles.empty());
}

TEST(ValueColouring, BandPiecesCoverTheMeshOnce)
{
    const CGeoMeshTinSurface3d ground(terrain(6, 1.0, -3.0, -3.0), true);
    ASSERT_TRUE(ground.isValid());
    Output out;
    ASSERT_TRUE(ground.get(ribbon({-1, 4, 8, 9, 10, 12, 16, 21}, false, false), risingField(),
                           out.points, out.triangles, out.isolines));
    ASSERT_FALSE(out.triangles.empty());
    EXPECT_EQ(out.points.size(), 3 * out.triangles.size());
    double sum = 0.0;
    std::set<double> colours;
    for (const std::vector<int>& t : out.triangles) {
        ASSERT_EQ(t.size(), 3u);
        sum += area(out.points, t);
        // A piece has one colour.
        EXPECT_EQ(out.points[t[0]].m_attribute, out.points[t[1]].m_attribute);
        EXPECT_EQ(out.points[t[0]].m_attribute, out.points[t[2]].m_attribute);
        colours.insert(out.points[t[0]].m_attribute);
    }
    EXPECT_NEAR(sum, ground.area(), 1e-9 * ground.area());
    EXPECT_GT(colours.size(), 1u);
    for (double c : colours)
        EXPECT_TRUE(c == kRed || c == kGreen || c == kBlue);
}

TEST(ValueColouring, IsolinesJoinedAndNoneOnLevelFaces)
{
    // The level 10 runs across the grid near x = 0, through many faces: its
    // pieces are joined into one line, each point near the level.
    const CGeoMeshTinSurface3d ground(terrain(6, 1.0, -2.7, -3.0), true);
    Output out;
    ASSERT_TRUE(ground.get(ribbon({0, 10, 20}, false, true), risingField(), out.points,
                           out.triangles, out.isolines));
    ASSERT_EQ(out.isolines.size(), 1u);
    const CInterpolationIDW idw(risingField());
    const std::vector<CGeoPoint3d> line = out.isolines[0].controlPoints();
    EXPECT_GE(line.size(), 7u);
    for (const CGeoPoint3d& q : line) {
        CGeoAttributePoint3d p(q, 0.0);
        idw.calculation(p);
        EXPECT_NEAR(p.m_attribute, 10.0, 0.05);
    }

    // A level face with every corner at the band's upper value (within its
    // 0.001) draws no isoline; the same face tilted draws one.
    const CGeoPoint3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const CGeoMeshTinSurface3d level(std::vector<CGeoTriangle3d>{{a, b, c}}, true);
    const CGeoMeshTinSurface3d tilted(std::vector<CGeoTriangle3d>{{a, b, CGeoPoint3d(0, 1, 1)}},
                                      true);
    Output flat, steep;
    ASSERT_TRUE(level.get(ribbon({0, 10.0005}, false, true), constantField(10), flat.points,
                          flat.triangles, flat.isolines));
    ASSERT_TRUE(tilted.get(ribbon({0, 10.0005}, false, true), constantField(10), steep.points,
                           steep.triangles, steep.isolines));
    EXPECT_TRUE(flat.isolines.empty());
    EXPECT_EQ(flat.triangles.size(), 1u);
    EXPECT_EQ(steep.isolines.size(), 1u);
}

TEST(ValueColouring, GradientColoursEachSharedVertex)
{
    const CGeoMeshTinSurface3d ground(terrain(3, 1.0, -1.5, -1.5), true);
    const CGeoRibbon r = ribbon({0, 10, 20}, true, true);
    Output out;
    out.isolines.resize(2);
    ASSERT_TRUE(ground.get(r, risingField(), out.points, out.triangles, out.isolines));
    CGeoTriangleTopology topo;
    ground.get(topo);
    ASSERT_EQ(out.points.size(), topo.points().size());
    EXPECT_EQ(out.triangles, topo.indexs());
    const CInterpolationIDW idw(risingField());
    for (size_t i = 0; i < out.points.size(); ++i) {
        CGeoAttributePoint3d p(topo.points()[i], 0.0);
        idw.calculation(p);
        EXPECT_EQ(out.points[i].m_attribute, static_cast<double>(r.color(p.m_attribute)));
    }
    // The isolines are appended to the caller's.
    EXPECT_EQ(out.isolines.size(), 3u);
}
