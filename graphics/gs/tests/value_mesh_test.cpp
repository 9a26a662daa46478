// Triangle meshes coloured by one value per point: colour bands cut along the
// ramp's values, contour lines along the band boundaries (every fifth contour
// interval heavier), and gradient chunks of at most 64999 triangles.
#include <cmath>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/PolygonMode>

#include "GeoBandClip.h"
#include "QnLumevarGeometry.h"
#include "VydbRibbonColor.h"
#include "lumevar_test_support.h"

namespace {

constexpr double kX0 = 5e5, kY0 = 3.4e6, kZ0 = 100; // survey coordinates

// Unit squares over x in [0, columns], y in [0, rows], two triangles each,
// value x at every point and height z0 + slope * x.
struct Grid {
    std::vector<QnGePoint> points;
    std::vector<double> values;
    std::vector<int32_t> indices;
};

Grid grid(int columns, int rows, double slope)
{
    Grid g;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            g.points.emplace_back(kX0 + i, kY0 + j, kZ0 + slope * i);
            g.values.push_back(i);
        }
    const int w = columns + 1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int a = j * w + i;
            for (int k : {a, a + 1, a + w + 1, a, a + w + 1, a + w})
                g.indices.push_back(k);
        }
    return g;
}

osg::Vec4 rgb(const VyDbCmColor& c)
{
    return osg::Vec4(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, 1.0f);
}

// Stops 0 .. top, colour (20 i, 100, 250 - 20 i) at i.
VyDbCmColor stopColour(int i) { return VyDbCmColor(20 * i, 100, 250 - 20 * i); }

void fillRamp(int top, bool gradient, bool lines, double interval)
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->ClearColor();
    for (int i = 0; i <= top; ++i)
        ramp->AddToColorMap(double(i), stopColour(i));
    ramp->SetGradient(gradient);
    ramp->SetDrawGradientLine(lines);
    ramp->SetSpaceBtn(interval);
}

class ValueMeshTest : public LumevarSceneTest {
protected:
    void TearDown() override
    {
        vygsGetOrCreateRibbonColorData()->ClearColor();
        LumevarSceneTest::TearDown();
    }
    // The geometries the mesh drew, in order; answer: TriMesh's result.
    std::vector<osg::Geometry*> draw(const Grid& g, int& answer, bool isolines = false)
    {
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* wg) {
                if (isolines)
                    answer = static_cast<QnLumevarGeometry*>(wg)->isolineMesh(
                        g.points.data(), int32_t(g.points.size()), g.indices.data(),
                        int32_t(g.indices.size()), g.values.data(), int32_t(g.values.size()));
                else
                    answer = wg->TriMesh(g.points.data(), int32_t(g.points.size()),
                                         g.indices.data(), int32_t(g.indices.size()), 5,
                                         g.values.data(), int32_t(g.values.size()));
                return answer;
            },
            VyDbCmColor(0, 0, 0));
        handOver();
        auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
        return nodesOf<osg::Geometry>(node ? node->osgNode() : nullptr);
    }
};

size_t triangles(osg::Geometry* g)
{
    return g->getNumPrimitiveSets() ? g->getPrimitiveSet(0)->getNumIndices() / 3 : 0;
}

float lineWidth(osg::Geometry* g)
{
    auto* width = g->getStateSet() ? dynamic_cast<osg::LineWidth*>(g->getStateSet()->getAttribute(
                                         osg::StateAttribute::LINEWIDTH))
                                   : nullptr;
    return width ? width->getWidth() : 0.0f;
}

} // namespace

TEST_F(ValueMeshTest, BandsTakeTheColourOfTheirUpperValueAndContoursFollowTheLevels)
{
    fillRamp(10, false, true, 1.0);
    int answer = 0;
    const std::vector<osg::Geometry*> drawn = draw(grid(10, 2, 1.0), answer);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(drawn.size(), 3u); // heavy contours, light contours, bands

    // Every triangle lies in one band and is drawn whole, in the colour of
    // the band's upper value (its largest corner value).
    osg::Geometry* fill = drawn[2];
    EXPECT_FLOAT_EQ(lineWidth(fill), 5.0f);
    EXPECT_EQ(fill->getStateSet()->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
    ASSERT_EQ(triangles(fill), 40u);
    const auto* colours = static_cast<const osg::Vec4Array*>(fill->getColorArray());
    ASSERT_EQ(colours->size(), 120u);
    for (unsigned t = 0; t < 40; ++t) {
        double top = -1;
        for (unsigned k = 0; k < 3; ++k)
            top = std::max(top, worldVertex(fill, 3 * t + k).x() - kX0);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ((*colours)[3 * t + k], rgb(stopColour(int(std::lround(top))))) << t;
    }

    // One straight contour per level 1 .. 10 across the grid (y 0 .. 2),
    // the pieces of its two rows joined; levels 5 and 10 (five intervals)
    // heavy.
    struct Weight {
        osg::Geometry* geometry;
        float width;
        std::vector<double> levels;
    };
    for (const Weight& w :
         {Weight{drawn[0], 4.0f, {5, 10}}, Weight{drawn[1], 2.0f, {1, 2, 3, 4, 6, 7, 8, 9}}}) {
        SCOPED_TRACE(w.width);
        EXPECT_FLOAT_EQ(lineWidth(w.geometry), w.width);
        EXPECT_NE(w.geometry->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE),
                  nullptr);
        ASSERT_EQ(w.geometry->getNumPrimitiveSets(), w.levels.size());
        std::vector<double> found;
        for (unsigned s = 0; s < w.geometry->getNumPrimitiveSets(); ++s) {
            const auto* strip = dynamic_cast<osg::DrawArrays*>(w.geometry->getPrimitiveSet(s));
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->getMode(), GLenum(GL_LINE_STRIP));
            ASSERT_EQ(strip->getCount(), 2);
            const osg::Vec3d a = worldVertex(w.geometry, strip->getFirst());
            const osg::Vec3d b = worldVertex(w.geometry, strip->getFirst() + 1);
            EXPECT_NEAR(a.x(), b.x(), 1e-6);
            EXPECT_NEAR(std::fabs(a.y() - b.y()), 2.0, 1e-6);
            EXPECT_NEAR(a.z() - kZ0, a.x() - kX0, 1e-4); // on the slope
            found.push_back(std::round(a.x() - kX0));
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, w.levels);
    }
}

TEST_F(ValueMeshTest, PiecesOfTrianglesFollowTheBandsAndFlatOnesTakeTheNextValueUp)
{
    struct Case {
        const char* what;
        std::vector<double> stops;
        std::vector<double> values;
        double slope; // z = slope * value
        size_t fillTriangles;
        std::vector<int> colours; // expected stop colour index per fill triangle
    };
    const std::vector<Case> cases = {
        // Values 0, 10, 20 cut by [5, 15]: five corners, three fan triangles
        // in the colour of 15.
        {"crossing both boundaries", {5, 15}, {0, 10, 20}, 0.1, 3, {15, 15, 15}},
        // Inside one band: the whole triangle.
        {"inside one band", {0, 30}, {0, 10, 20}, 0.1, 1, {30}},
        // Outside every band: nothing.
        {"above the ramp", {25, 30}, {0, 10, 20}, 0.1, 0, {}},
        // On the value 2 of 0, 2, 4: a flat triangle counts for 4 in both
        // bands it touches, a sloped one for 2.
        {"flat on a ramp value", {0, 2, 4}, {2, 2, 2}, 0.0, 2, {4, 4}},
        {"sloped on a ramp value", {0, 2, 4}, {2, 2, 2}, 0.5, 2, {2, 2}},
        {"fewer than two ramp values", {4}, {0, 10, 20}, 0.1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
        ramp->ClearColor();
        for (double s : c.stops)
            ramp->AddToColorMap(s, stopColour(int(s) % 13));
        Grid g;
        g.points = {QnGePoint(kX0, kY0, kZ0), QnGePoint(kX0 + 1, kY0, kZ0 + c.slope),
                    QnGePoint(kX0, kY0 + 1, kZ0 + 2 * c.slope)};
        g.values = c.values;
        g.indices = {0, 1, 2};
        int answer = 0;
        const std::vector<osg::Geometry*> drawn = draw(g, answer);
        EXPECT_EQ(answer, 1);
        // The three geometries of the band path are there, empty or not.
        ASSERT_EQ(drawn.size(), 3u);
        osg::Geometry* fill = drawn[2];
        ASSERT_EQ(triangles(fill), c.fillTriangles);
        const auto* colours = static_cast<const osg::Vec4Array*>(fill->getColorArray());
        for (size_t t = 0; t < c.fillTriangles; ++t)
            EXPECT_EQ((*colours)[3 * t], rgb(stopColour(c.colours[t] % 13))) << t;
        // Band parts stay inside the triangle.
        for (unsigned i = 0; i < 3 * c.fillTriangles; ++i) {
            const osg::Vec3d p = worldVertex(fill, i) - osg::Vec3d(kX0, kY0, kZ0);
            EXPECT_GE(p.x(), -1e-6);
            EXPECT_GE(p.y(), -1e-6);
            EXPECT_LE(p.x() + p.y(), 1 + 1e-6);
        }
    }
}

// Band pieces and their colours as the ramp's own answers give them, on a
// mesh whose values sit on ramp values, within the snap tolerance of them,
// between them and outside the ramp, on flat and sloped triangles: every
// band of every triangle cut on its own, each piece in the colour of its
// largest corner value snapped up to a ramp value (on a flat piece, a value
// on a ramp value taking the next one up).
TEST_F(ValueMeshTest, BandColoursAreTheRampsOwnAnswersForEveryPiece)
{
    const std::vector<double> stops = {-1.5, 0, 0.5, 2, 2.0005, 3, 7};
    const double pool[] = {-3,     -1.5, -1.4995, 0,      0.0004, 0.25, 0.5,
                           0.4996, 1.2,  2,       2.0005, 2.0002, 2.5,  3,
                           2.9995, 4,    6.9998,  7,      7.0004, 9.5,  -0.0006};
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->ClearColor();
    for (size_t i = 0; i < stops.size(); ++i)
        ramp->AddToColorMap(stops[i], stopColour(int(i) + 3));
    ramp->SetGradient(false);
    ramp->SetDrawGradientLine(false);

    // A 12 x 12 grid; values drawn from the pool, the left half flat.
    const int n = 12;
    Grid g;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const size_t k = size_t(i * 7 + j * 11 + (i * j) % 5) % (sizeof pool / sizeof *pool);
            g.values.push_back(pool[k]);
            g.points.emplace_back(kX0 + i, kY0 + j, kZ0 + (i < n / 2 ? 0.0 : 0.3 * pool[k]));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            for (int k : {a, a + 1, a + n + 1, a, a + n + 1, a + n})
                g.indices.push_back(k);
        }
    // Flat triangles apart, on and about the two ramp values closer than
    // the snap tolerance and the ends of the ramp.
    const double flat[][3] = {{2.0005, 2.0005, 2.0005}, {2.0002, 1, 2.0005}, {2, 2, 2},
                              {0.0004, 0, 0},           {7.0004, 7, 7},      {-1.4995, -1.5, -3}};
    double x = kX0 + n + 1;
    for (const auto& values : flat) {
        x += 2;
        for (int k = 0; k < 3; ++k) {
            g.indices.push_back(int32_t(g.points.size()));
            g.points.emplace_back(x + (k == 1), kY0 + (k == 2), kZ0);
            g.values.push_back(values[k]);
        }
    }

    // The expected fill: every triangle against every band, in order.
    std::vector<osg::Vec3d> corners;
    std::vector<osg::Vec4> colours;
    for (size_t t = 0; t < g.indices.size(); t += 3) {
        double x[3], y[3], z[3], v[3];
        for (int k = 0; k < 3; ++k) {
            const QnGePoint& p = g.points[size_t(g.indices[t + k])];
            x[k] = p.x - kX0;
            y[k] = p.y - kY0;
            z[k] = p.z - kZ0;
            v[k] = g.values[size_t(g.indices[t + k])];
        }
        for (size_t b = 1; b < stops.size(); ++b) {
            double px[5], py[5], pz[5], pv[5];
            const int count =
                Vask::clipTriangleToBand(x, y, z, v, stops[b - 1], stops[b], px, py, pz, pv);
            if (count < 3)
                continue;
            const bool flat = count == 3 && std::fabs(pz[0] - pz[1]) < 0.001 &&
                              std::fabs(pz[0] - pz[2]) < 0.001 && std::fabs(pz[1] - pz[2]) < 0.001;
            double top = -1e300;
            for (int k = 0; k < 3; ++k) {
                double snapped = pv[k];
                if (flat)
                    ramp->GetColorMapValue(pv[k], snapped, 1);
                else
                    ramp->GetColorMapValue(pv[k], snapped);
                top = std::max(top, snapped);
            }
            VyDbCmColor c;
            ramp->GetColorByVal(c, top);
            for (int i = 1; i + 1 < count; ++i)
                for (int k : {0, i, i + 1}) {
                    corners.emplace_back(px[k] + kX0, py[k] + kY0, pz[k] + kZ0);
                    colours.push_back(rgb(c));
                }
        }
    }

    int answer = 0;
    const std::vector<osg::Geometry*> drawn = draw(g, answer);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(drawn.size(), 3u);
    osg::Geometry* fill = drawn[2];
    ASSERT_EQ(triangles(fill), corners.size() / 3);
    const auto* drawnColours = static_cast<const osg::Vec4Array*>(fill->getColorArray());
    size_t wrong = 0;
    for (unsigned i = 0; i < corners.size(); ++i) {
        EXPECT_LT((worldVertex(fill, i) - corners[i]).length(), 1e-5)
            << i; // floats within 30 of the origin
        wrong += (*drawnColours)[i] != colours[i];
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(ValueMeshTest, GradientChunksHoldAtMost64999Triangles)
{
    // 130000 separate triangles (65000 squares of a 650 x 100 grid).
    const Grid big = grid(650, 100, 0.01);
    ASSERT_EQ(big.indices.size(), 3u * 130000);
    struct Case {
        const char* what;
        bool gradient, lines;
        std::vector<size_t> triangles; // of the drawn geometries
    };
    const std::vector<Case> cases = {
        {"gradient", true, false, {64999, 64999, 2}},
        // With contours the band path's geometries come first, the fill
        // empty.
        {"gradient with contours", true, true, {0, 0, 0, 64999, 64999, 2}},
        // Values past the last ramp value lie in no band: the ten columns
        // of 0 .. 10 are drawn.
        {"bands", false, false, {0, 0, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillRamp(10, c.gradient, c.lines, 1.0);
        int answer = 0;
        const std::vector<osg::Geometry*> drawn = draw(big, answer);
        EXPECT_EQ(answer, 1);
        std::vector<size_t> counts;
        for (osg::Geometry* g : drawn)
            counts.push_back(triangles(g));
        if (c.lines) // contours are line strips, not triangles
            counts[0] = counts[1] = 0;
        EXPECT_EQ(counts, c.triangles);
        if (c.gradient) {
            // Every corner in the colour of its own value (x of the grid;
            // values past the last ramp value take its colour).
            osg::Geometry* chunk = drawn[drawn.size() - 3];
            const auto* colours = static_cast<const osg::Vec4Array*>(chunk->getColorArray());
            ASSERT_EQ(colours->size(), 3u * 64999);
            for (unsigned i = 0; i < colours->size(); i += 997) {
                const int x = int(std::lround(worldVertex(chunk, i).x() - kX0));
                EXPECT_EQ((*colours)[i], rgb(stopColour(std::min(x, 10)))) << i;
            }
            EXPECT_FLOAT_EQ(lineWidth(chunk), 2.0f);
        }
    }
}

TEST_F(ValueMeshTest, MismatchedValuesAndBadIndicesDrawNothingWrong)
{
    fillRamp(10, true, false, 1.0);
    Grid g = grid(2, 1, 1.0);
    g.values.pop_back();
    int answer = -1;
    EXPECT_TRUE(draw(g, answer).empty());
    EXPECT_EQ(answer, 0);

    // A triangle naming a point past the mesh is left out.
    g = grid(2, 1, 1.0);
    g.indices.insert(g.indices.end(), {0, 1, 99});
    g.indices.insert(g.indices.end(), {-1, 0, 1});
    g.indices.insert(g.indices.end(), {0, 1}); // not a whole triangle
    const std::vector<osg::Geometry*> drawn = draw(g, answer);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(triangles(drawn[0]), 4u);
}

TEST_F(ValueMeshTest, IsolineMeshesDrawEveryLevelAsALine)
{
    fillRamp(10, false, true, 1.0);
    int answer = 0;
    const std::vector<osg::Geometry*> drawn = draw(grid(10, 2, 1.0), answer, true);
    EXPECT_EQ(answer, 1);
    // The fill, then per level 0 .. 10 its line (and, above the lowest
    // level, its outline).
    ASSERT_EQ(drawn.size(), 1u + 11 + 10);
    EXPECT_EQ(triangles(drawn[0]), 40u);
    std::vector<float> widths;
    for (size_t i = 1; i < drawn.size(); ++i)
        if (!drawn[i]->getNormalArray()) // the lines; outlines carry a normal
            widths.push_back(lineWidth(drawn[i]));
    EXPECT_EQ(widths, (std::vector<float>{4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4}));
}
