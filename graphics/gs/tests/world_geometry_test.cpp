// What the world geometry builds for the shape entities: solids, faces and
// curves where the shapes place them, chainage labels, lights and model
// files; and pictures of a box, a label and a light.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <osg/AutoTransform>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/LOD>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include "entity_group.h"
#include "QnGeMatrix.h"
#include "QnGeVector.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "VyDbAppend.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

// The entity's bounds in world coordinates (through the scene origin).
osg::BoundingBoxd worldBounds(QnDbEntity* entity) { return worldBoundsOf(groupOf(entity)); }

// Texts come back in traversal order, so the vector comparisons in the tests below also check the
// order in which labels were added to a level, not just which labels exist.
std::vector<std::string> labelsOf(osg::Node* node)
{
    std::vector<std::string> texts;
    for (osgText::Text* t : nodesOf<osgText::Text>(node))
        texts.push_back(t->getText().createUTF8EncodedString());
    return texts;
}

// A corner of the unit square over the origin as a square section.
const QnGePoint kSquare[4] = {QnGePoint(0, -0.5, -0.5), QnGePoint(0, 0.5, -0.5),
                              QnGePoint(0, 0.5, 0.5), QnGePoint(0, -0.5, 0.5)};

} // namespace

// Draws each case into its own entity and compares that entity's world bounds on all three axes
// with figures worked out by hand. Bounds show position, size and orientation, but not shape: a
// box filling the same space as a cylinder would also pass.
TEST_F(LumevarSceneTest, SolidsFacesAndCurvesStandWhereTheShapesPlaceThem)
{
    using Draw = std::function<int(QnGiWorldGeometry*)>;
    struct Case {
        const char* what;
        Draw draw;
        osg::Vec3d min, max;
    };
    // A quarter turn in radians. The arc face below uses it as the span and half of it as the
    // step, which gives two pieces.
    const double quarter = osg::PI_2;
    const QnGePoint path[2] = {QnGePoint(0, 0, 0), QnGePoint(10, 0, 0)};
    const std::vector<Case> cases = {
        // The box's bottom face is centred on the point.
        {"box",
         [](QnGiWorldGeometry* g) { return g->box(QnGePoint(10, 20, 3), 4, 2, 1.5); },
         {8, 19, 3},
         {12, 21, 4.5}},
        {"cylinder along +X",
         [](QnGiWorldGeometry* g) {
             // With the axis along +X, the length 5 spans x 0 to 5 and the radius 1 spans -1 to 1
             // on both y and z. The given point is the centre of one end, not the middle of the
             // solid.
             return g->cylinder(QnGePoint(0, 0, 0), QnGeVector(1, 0, 0), 1, 5);
         },
         {0, -1, -1},
         {5, 1, 1}},
        {"cylinder with a zero axis stands upright",
         [](QnGiWorldGeometry* g) { return g->cylinder(QnGePoint(0, 0, 0), QnGeVector(), 1, 5); },
         {-1, -1, 0},
         {1, 1, 5}},
        {"cone from its base",
         [](QnGiWorldGeometry* g) {
             return g->cone(QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 1, 4);
         },
         {-1, -1, 0},
         {1, 1, 4}},
        {"upright ellipsoid",
         [](QnGiWorldGeometry* g) {
             // Semi-axes 3, 2 and 1 about the centre (5, 5, 5) lie along x, y and z when the axis
             // is +Z, giving x 2..8, y 3..7 and z 4..6. Three different lengths make a swapped
             // axis visible.
             return g->ellipsoidDetailed(QnGeVector(0, 0, 1), QnGePoint(5, 5, 5), 3, 2, 1, 0, 0.5);
         },
         {2, 3, 4},
         {8, 7, 6}},
        // +Z turned onto +X about Y: the third semi-axis lies along X and
        // the first along Z.
        {"ellipsoid turned onto +X",
         [](QnGiWorldGeometry* g) {
             // Same centre and semi-axes as the upright case. The turn about Y swaps x and z and
             // leaves y alone: x takes the 1 (4..6), y keeps the 2 (3..7), z takes the 3 (2..8).
             return g->ellipsoidDetailed(QnGeVector(1, 0, 0), QnGePoint(5, 5, 5), 3, 2, 1, 1, 0.5);
         },
         {4, 3, 2},
         {6, 7, 8}},
        {"arc face over a quarter",
         [quarter](QnGiWorldGeometry* g) {
             // Radius 2 and height 3. The ends of the arc at (2, 0) and (0, 2) set the bounds in x
             // and y; the middle point near (1.41, 1.41) lies inside them, so this case doesn't
             // check the step.
             return g->arcFaceStepped(QnGePoint(0, 0, 0), 0, quarter, 2, 3, quarter / 2, nullptr);
         },
         {0, 0, 0},
         {2, 2, 3}},
        {"section swept along a straight path",
         [&path](QnGiWorldGeometry* g) { return g->sweepSection(kSquare, 4, path, 2); },
         {0, -0.5, -0.5},
         {10, 0.5, 0.5}},
        {"filled circle of four points",
         [](QnGiWorldGeometry* g) {
             // Four points reach the bounds 1 - 2 = -1 and 1 + 2 = 3 only if they lie on the x and
             // y directions from the centre. A start at 45 degrees would reach just 1.41 to either
             // side.
             return g->circle(QnGePoint(1, 1, 1), QnGeVector(0, 0, 1), 2, true, 4);
         },
         {-1, -1, 1},
         {3, 3, 1}},
        {"upright ellipse outline",
         [](QnGiWorldGeometry* g) {
             // For a normal along +X the first semi-axis, 2, stands along z and the second, 1,
             // lies along y. Eight points starting on an axis include all four extremes, so the
             // outline touches its exact bounds.
             return g->ellipse(QnGePoint(0, 0, 0), QnGeVector(1, 0, 0), 2, 1, false, 8);
         },
         {0, -1, -2},
         {0, 1, 2}},
        {"four-cornered face",
         [](QnGiWorldGeometry* g) {
             // The corners lie in the plane y = 0, so the expected bounds have no thickness in y.
             // The face stands upright, which a face flattened to z = 0 would fail.
             const QnGePoint corners[4] = {QnGePoint(0, 0, 0), QnGePoint(2, 0, 0),
                                           QnGePoint(2, 0, 3), QnGePoint(0, 0, 3)};
             return g->polygonFace(corners, 4);
         },
         {0, 0, 0},
         {2, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1, a value no case expects, so a callback that is never run can't pass for
        // one that drew. The callback writes to it by reference, and it lives until after the
        // hand-over.
        int built = -1;
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                built = c.draw(g);
                return built;
            },
            VyDbCmColor(10, 20, 30));
        handOver();
        EXPECT_EQ(built, 1);
        // Bounds are taken from this shape's own group, so the shapes that earlier cases left in
        // the scene don't widen them.
        const osg::BoundingBoxd b = worldBounds(shape);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b._min[k], c.min[k], 1e-3) << "axis " << k;
            EXPECT_NEAR(b._max[k], c.max[k], 1e-3) << "axis " << k;
        }
    }
}

// An arc by its own step: its line, or the figure it closes with its chord.
TEST_F(LumevarSceneTest, SteppedArcDrawsItsLineOrTheFigureItCloses)
{
    struct Case {
        const char* what;
        int32_t lineMode;
        GLenum mode;
    };
    // Line mode 1 expects an open strip through the arc's points. Mode 0 expects a fan over the
    // same three points and no centre vertex: its one triangle is bounded by the chord, so the
    // figure is a segment and not a pie slice.
    for (const Case& c : {Case{"line", 1, GL_LINE_STRIP}, Case{"filled", 0, GL_TRIANGLE_FAN}}) {
        SCOPED_TRACE(c.what);
        int built = -1;
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                // A quarter by an eighth: points at 0, 45 and 90 degrees;
                // a step that is not positive draws nothing.
                EXPECT_EQ(g->arcStepped(QnGePoint(100, 200, 5), 0, osg::PI_2, 2, 0, c.lineMode), 0);
                // A span of 90 degrees in steps of 45 makes two pieces and so three points, the
                // end point included.
                built =
                    g->arcStepped(QnGePoint(100, 200, 5), 0, osg::PI_2, 2, osg::PI_4, c.lineMode);
                return built;
            },
            VyDbCmColor(10, 20, 30));
        handOver();
        EXPECT_EQ(built, 1);
        const std::vector<osg::Geometry*> drawn = nodesOf<osg::Geometry>(groupOf(shape));
        // Exactly one geometry also shows that the refused call with step 0, made earlier in the
        // same entity, left nothing behind.
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0]->getNumPrimitiveSets(), 1u);
        EXPECT_EQ(drawn[0]->getPrimitiveSet(0)->getMode(), c.mode);
        ASSERT_EQ(drawn[0]->getVertexArray()->getNumElements(), 3u);
        // The middle point at 45 degrees: 2 * sqrt(0.5) = 1.41421 along both x and y, so the
        // expected vertex is about (101.41421, 201.41421, 5).
        const double r = 2 * std::sqrt(0.5);
        const osg::Vec3d expected[3] = {{102, 200, 5}, {100 + r, 200 + r, 5}, {100, 202, 5}};
        for (unsigned i = 0; i < 3; ++i) {
            // Vertices are compared in world coordinates rather than as stored, so the check
            // doesn't depend on where the scene origin was put.
            const osg::Vec3d v = worldVertex(drawn[0], i);
            EXPECT_NEAR(v.x(), expected[i].x(), 1e-5) << i;
            EXPECT_NEAR(v.y(), expected[i].y(), 1e-5) << i;
            EXPECT_NEAR(v.z(), expected[i].z(), 1e-5) << i;
        }
    }
}

TEST_F(LumevarSceneTest, GeometryRefusesValuesItCannotDraw)
{
    // Without an entity node nothing is built.
    QnLumevarDraw draw;
    // This geometry belongs to a draw object that was never given an entity. Every building call
    // on it has to return 0, even though the values passed are drawable ones.
    QnLumevarGeometry* loose = draw.lumevarGeometry();
    const QnGePoint p(0, 0, 0);
    const QnGeVector up(0, 0, 1);
    EXPECT_EQ(loose->box(p, 1, 1, 1), 0);
    EXPECT_EQ(loose->cylinder(p, up, 1, 1), 0);
    EXPECT_EQ(loose->ellipsoidDetailed(up, p, 1, 1, 1, 0, 1), 0);
    EXPECT_EQ(loose->circle(p, up, 1, true, 8), 0);
    EXPECT_EQ(loose->autoTransformText(p, "a", VyDbCmColor(0, 0, 0), 1, 4, false, "", 0, 1), 0);
    // Asks for the next free number. It has to stay -1 after the refusal, so a light that was not
    // built doesn't report a number to its caller.
    int32_t number = -1;
    QnGiLightRecord light{};
    EXPECT_EQ(loose->numberedLight(light, QnGeMatrix(), &number, 1), 0);
    EXPECT_EQ(number, -1);

    // Inside an entity, values that would draw nothing or never finish.
    std::vector<int> results;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            // The results are gathered here and judged after the hand-over. The third span asks
            // for 1e9 / 1e-9 = 1e18 pieces. The two-cornered face passes the address of a single
            // point, so its count has to be refused before a second corner is read. The swept
            // section fails on both counts, with one corner and one path point.
            results = {
                g->arcFaceStepped(p, 0, 1, 1, 1, 0.0, nullptr), // step never advances
                g->arcFaceStepped(p, 0, 1, 1, 1, -0.1, nullptr),
                g->arcFaceStepped(p, 0, 1e9, 1, 1, 1e-9, nullptr), // too many pieces
                g->circle(p, up, 1, true, 2),
                g->box(p, -1, 1, 1),
                g->sphere(p, std::nan("")),
                g->polygonFace(&p, 2),
                g->sweepSection(kSquare, 1, &p, 1),
                g->addModelNode(&draw), // not a node this geometry handed out
            };
            // Returns 1 whatever the calls gave, since the test looks at their separate results
            // and not at the answer of the entity as a whole.
            return 1;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(results, std::vector<int>(results.size(), 0));
}

// Follows one 1000 m path through its levels of detail: the pixel range of each level, the labels
// at several spacings, their sizes, and the lengths of the spikes below them.
TEST_F(LumevarSceneTest, ChainageLabelsFollowTheSpacingOfEachLevel)
{
    const QnGePoint path[2] = {QnGePoint(0, 0, 0), QnGePoint(1000, 0, 0)};
    const VyDbCmColor line(0, 0, 255), text(255, 0, 0);
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            // The last argument is the chainage of the path's first point. The pattern receives
            // whole kilometres and the remaining metres, so the point 300 m along has chainage
            // 2300 and reads K2+300.
            return g->mileageLine(path, 2, line, 2.0, text, 5.0, L"K%d+%03d", 0, 0, 2000.0);
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    std::vector<osg::LOD*> lods = nodesOf<osg::LOD>(groupOf(shape));
    ASSERT_EQ(lods.size(), 1u);
    osg::LOD* lod = lods[0];
    EXPECT_EQ(lod->getRangeMode(), osg::LOD::PIXEL_SIZE_ON_SCREEN);
    ASSERT_EQ(lod->getNumChildren(), 8u);
    // The ranges join without gaps: the upper limit of one level is the lower limit of the next.
    // LOD includes the lower limit and excludes the upper one, so a size of exactly 500 pixels
    // picks child 2 and not child 1 as well.
    const float ranges[8][2] = {{0, 100},     {100, 500},    {500, 1000},   {1000, 2000},
                                {2000, 5000}, {5000, 10000}, {10000, 1e5f}, {1e5f, 1e6f}};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(lod->getMinRange(i), ranges[i][0]);
        EXPECT_EQ(lod->getMaxRange(i), ranges[i][1]);
    }
    // The first level, for a line under 100 pixels on screen, has no labels at all.
    EXPECT_TRUE(labelsOf(lod->getChild(0)).empty());

    // Spacing 1000: whole kilometres only.
    EXPECT_EQ(labelsOf(lod->getChild(1)), (std::vector<std::string>{"K2+000", "K3+000"}));
    // Spacing 100: every 100 m at 0.6 of the size, kilometres at full size.
    std::vector<std::string> want{"K2+000"};
    for (int m = 100; m < 1000; m += 100)
        want.push_back("K2+" + std::to_string(m));
    want.push_back("K3+000");
    // Eleven labels in the order of the path: 1000 / 100 = 10 intervals, so nine labels between
    // the two kilometres at the ends.
    EXPECT_EQ(labelsOf(lod->getChild(4)), want);
    for (osgText::Text* t : nodesOf<osgText::Text>(lod->getChild(4))) {
        // Skips the three characters "K2+" to reach the metres. This holds while the kilometre has
        // a single digit, as it does between 2000 and 3000.
        const bool km = t->getText().createUTF8EncodedString().substr(3) == "000";
        // Full size 5.0 at the kilometres and 0.6 * 5.0 = 3.0 for the labels between them.
        EXPECT_FLOAT_EQ(t->getCharacterHeight(), km ? 5.0f : 3.0f);
        // The label stands on its spike's tip: 2.0 at every tenth tick.
        EXPECT_NEAR(t->getPosition().z(), km ? 2.0f : 2.0f, 1e-6);
    }
    // Spacing 20: 49 labels between the kilometres.
    EXPECT_EQ(labelsOf(lod->getChild(6)).size(), 51u);
    // The spikes: one tick every tenth of the spacing (101 over 1000 m at
    // spacing 100), two vertices each, after the path's two points.
    auto* geode = lod->getChild(4)->asGeode();
    ASSERT_NE(geode, nullptr);
    // The level's geode holds the label texts and the line work side by side, so the drawable that
    // is not a text is taken as the strokes.
    osg::Geometry* strokes = nullptr;
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i)
        if (!dynamic_cast<osgText::Text*>(geode->getDrawable(i)))
            strokes = geode->getDrawable(i)->asGeometry();
    ASSERT_NE(strokes, nullptr);
    auto* vertices = static_cast<osg::Vec3Array*>(strokes->getVertexArray());
    // 2 + 2 * 101 = 204 vertices. Tick n has its foot at index 2 + 2n and its tip at 3 + 2n, so
    // tick 5 uses vertices 12 and 13. The height checks below rely on this layout.
    EXPECT_EQ(vertices->size(), 2u + 2u * 101u);
    // Tick 5 (50 m) is a middle spike of 1.6, tick 1 a short one of 1.2.
    EXPECT_NEAR((*vertices)[2 + 2 * 5 + 1].z() - (*vertices)[2 + 2 * 5].z(), 1.6f, 1e-5);
    // The difference between tip and foot is the spike's length, whatever height the path has. For
    // the given height 2.0, the short spike is 0.6 of it and the middle one 0.8.
    EXPECT_NEAR((*vertices)[2 + 2 * 1 + 1].z() - (*vertices)[2 + 2 * 1].z(), 1.2f, 1e-5);
}

// Draws a 300 m path once per pattern and reads the level with spacing 100, where labels are due
// at 0, 100, 200 and 300 m.
TEST_F(LumevarSceneTest, ChainagePatternsFormatMetresOrRefuse)
{
    const QnGePoint path[2] = {QnGePoint(0, 0, 0), QnGePoint(300, 0, 0)};
    struct Case {
        const wchar_t* pattern;
        // Shifts the chainage by whole ticks; at spacing 100 a tick is 10 m, so 10 of them add 100
        // m.
        int32_t startCount;
        std::vector<std::string> labels; // at spacing 100
    };
    // In the patterns with "+" every label goes through the pattern, so a refused one leaves none.
    // Without "+" just the kilometre goes through it: "%d%d%d" loses the label at 0 and keeps 100,
    // 200 and 300. The pattern "%05d" shows that the field width is honoured, with 100 m written
    // as 00100.
    const std::vector<Case> cases = {
        // Without "+" the metres stand alone.
        {L"%d km", 0, {"0 km", "100", "200", "300"}},
        // Ten ticks of 10 m before the first point move every chainage.
        {L"K%d+%03d", 10, {"K0+100", "K0+200", "K0+300", "K0+400"}},
        // A pattern that is not at most two integer conversions gives no
        // label through it; without "+" the metres go without it.
        {L"K%s+", 0, {}},
        {L"%d%d%d", 0, {"100", "200", "300"}},
        {L"K%d+%05d", 0, {"K0+00000", "K0+00100", "K0+00200", "K0+00300"}},
        {L"", 0, {}}, // no text, no labels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)));
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                return g->mileageLine(path, 2, VyDbCmColor(0, 0, 0), 1.0, VyDbCmColor(0, 0, 0), 5.0,
                                      c.pattern, 0, c.startCount, 0.0);
            },
            VyDbCmColor(0, 0, 0));
        handOver();
        std::vector<osg::LOD*> lods = nodesOf<osg::LOD>(groupOf(shape));
        // The level-of-detail node is expected for refused and empty patterns too: losing the
        // labels doesn't lose the line.
        ASSERT_EQ(lods.size(), 1u);
        EXPECT_EQ(labelsOf(lods[0]->getChild(4)), c.labels);
    }
}

// Takes three lights through their life: numbering, the modes they set on the scene, the kind of
// light source each becomes, the symbol, and the clean-up when two of them are erased.
TEST_F(LumevarSceneTest, LightsTakeNumbersAndSwitchThemselvesOnInTheScene)
{
    // Goes in as a request and comes back as the number given: the first two lights ask for a free
    // number, the third asks for 6.
    int32_t numbers[3] = {-1, -1, 6};
    int32_t shows[3] = {1, 0, 1};
    TestShape* lights[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop changes it, while the arrays are
        // captured by reference so that the assigned numbers reach the test.
        lights[i] = appendShape(
            [&numbers, &shows, i](QnGiWorldGeometry* g) {
                QnGiLightRecord record{};
                // Type 0 is checked below as a directional light, 1 as a spot and 2 as a point
                // light.
                record.type = i == 0 ? 0 : (i == 1 ? 1 : 2);
                record.diffuse[0] = 1;
                record.position[2] = 1;
                record.direction[2] = -1;
                record.spotCutoff = 30;
                record.linearAttenuation = 0.5;
                QnGeMatrix at;
                at(3, 0) = 4; // translation row: x = 4
                return g->numberedLight(record, at, &numbers[i], shows[i]);
            },
            VyDbCmColor(255, 255, 255));
    }
    handOver();
    // -1 asks for the next free number (0 and 1 are the view's), a given
    // number is kept.
    EXPECT_EQ(numbers[0], 2);
    // Free numbers are handed out in the order the lights were appended. The third light's 6
    // leaves 4 and 5 unused rather than being moved down to 4.
    EXPECT_EQ(numbers[1], 3);
    EXPECT_EQ(numbers[2], 6);
    // The light modes are set on the state of the root's first child, above the entities, so a
    // light reaches more than the entity that made it.
    osg::StateSet* scene = root->getChild(0)->getStateSet();
    ASSERT_NE(scene, nullptr);
    for (int n : {2, 3, 6})
        EXPECT_EQ(scene->getMode(GL_LIGHT0 + n) & osg::StateAttribute::ON, osg::StateAttribute::ON);
    // Number 4 lies in the gap that no light took, so its mode must not have been touched.
    EXPECT_EQ(scene->getMode(GL_LIGHT4), osg::StateAttribute::INHERIT);

    std::vector<osg::LightSource*> directional = nodesOf<osg::LightSource>(groupOf(lights[0]));
    ASSERT_EQ(directional.size(), 1u);
    // A fourth component of 0 tells OpenGL that this is a direction and not a place, so the
    // translation by 4 has no bearing on it.
    EXPECT_EQ(directional[0]->getLight()->getPosition(), osg::Vec4(0, 0, 1, 0));
    std::vector<osg::LightSource*> spot = nodesOf<osg::LightSource>(groupOf(lights[1]));
    ASSERT_EQ(spot.size(), 1u);
    EXPECT_EQ(spot[0]->getLight()->getSpotCutoff(), 30.0f);
    // The record's position (0, 0, 1) is not used for a spot. The source sits at its local origin,
    // with 1 as the fourth component, and the transform above it does the placing.
    EXPECT_EQ(spot[0]->getLight()->getPosition(), osg::Vec4(0, 0, 0, 1));
    std::vector<osg::LightSource*> point = nodesOf<osg::LightSource>(groupOf(lights[2]));
    ASSERT_EQ(point.size(), 1u);
    // The record sets just the linear term, but the constant has to come out as 1. The falloff is
    // then 1 / (1 + 0.5 d): full strength at distance 0 and one half at 2 m.
    EXPECT_EQ(point[0]->getLight()->getConstantAttenuation(), 1.0f);
    EXPECT_EQ(point[0]->getLight()->getLinearAttenuation(), 0.5f);
    // Point and spot lights sit at the transform's origin, x = 4 here.
    EXPECT_NEAR(worldBounds(lights[2]).center().x(), 4.0, 1e-6);
    // The symbol follows the show flag.
    const auto symbols = [](osg::Node* n) {
        int count = 0;
        // The comparison adds 1 for a geode with the symbol's name and 0 for any other. Renaming
        // the geode in the geometry would make this count 0.
        for (osg::Geode* g : nodesOf<osg::Geode>(n))
            count += g->getName() == "LightSymbol";
        return count;
    };
    EXPECT_EQ(symbols(groupOf(lights[1])), 0);
    EXPECT_EQ(symbols(groupOf(lights[2])), 1);

    // A light that leaves the scene switches its number off.
    for (TestShape* light : {lights[0], lights[2]}) {
        // The entity has to be open for write before it is erased, and is closed again before the
        // hand-over that carries the erasure into the scene.
        QnDbEntity* opened = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(opened, light->objectId(), WqDb::kForWrite), Ncad::eOk);
        light->erase();
        light->close();
    }
    handOver();
    // The erased lights' modes go back to INHERIT, as if never set, and not to OFF. Light 3 was
    // not erased and stays on, so removing one light leaves the others' numbers alone.
    EXPECT_EQ(scene->getMode(GL_LIGHT2), osg::StateAttribute::INHERIT);
    EXPECT_EQ(scene->getMode(GL_LIGHT6), osg::StateAttribute::INHERIT);
    EXPECT_EQ(scene->getMode(GL_LIGHT3) & osg::StateAttribute::ON, osg::StateAttribute::ON);
}

// Covers both forms of a sign: an entity with nothing else drawn gets a box of the record's size,
// while one that has already drawn something turns that into the sign and gets no box.
TEST_F(LumevarSceneTest, SignsTurnToTheScreenAtTheirInsertPoint)
{
    QnGiSignRecord record{};
    record.position[0] = 10;
    record.position[1] = 20;
    record.size[0] = 2;
    record.size[1] = 3;
    record.size[2] = 0;               // no depth given: 1 m
    record.caption = L"\x6D4B\x70B9"; // "测点"
    TestShape* plain = appendShape([&](QnGiWorldGeometry* g) { return g->signBase(record); },
                                   VyDbCmColor(0, 0, 0));
    TestShape* drawn = appendShape(
        [&](QnGiWorldGeometry* g) {
            // Drawn before the sign on purpose: signBase() has to bring what the entity already
            // holds under its turning node.
            g->sphere(QnGePoint(0, 0, 0), 0.5);
            return g->signBase(record);
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    for (TestShape* shape : {plain, drawn}) {
        std::vector<osg::AutoTransform*> turns = nodesOf<osg::AutoTransform>(groupOf(shape));
        // One turning node per entity. The count further down compares the shapes below the entity
        // with those below this node; if they are equal, nothing was left standing outside it.
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0]->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_SCREEN);
        EXPECT_TRUE(turns[0]->getAutoScaleToScreen());
        EXPECT_EQ(labelsOf(turns[0]), (std::vector<std::string>{"\xE6\xB5\x8B\xE7\x82\xB9"}));
        // Everything the entity shows stands under the sign.
        EXPECT_EQ(nodesOf<osg::ShapeDrawable>(groupOf(shape)).size(),
                  nodesOf<osg::ShapeDrawable>(turns[0]).size());
    }
    std::vector<osg::ShapeDrawable*> box = nodesOf<osg::ShapeDrawable>(groupOf(plain));
    ASSERT_EQ(box.size(), 1u);
    auto* shape = dynamic_cast<osg::Box*>(box[0]->getShape());
    ASSERT_NE(shape, nullptr);
    // A Box keeps half lengths, so the size 2 by 3 becomes 1.0 and 1.5, and the missing depth,
    // taken as 1 m, becomes 0.5.
    EXPECT_EQ(shape->getHalfLengths(), osg::Vec3(1.0f, 1.5f, 0.5f));
    std::vector<osg::ShapeDrawable*> ball = nodesOf<osg::ShapeDrawable>(groupOf(drawn));
    ASSERT_EQ(ball.size(), 1u);
    // The single shape is the sphere from the callback, which shows that no box was added beside
    // it.
    EXPECT_NE(dynamic_cast<osg::Sphere*>(ball[0]->getShape()), nullptr);
}

// Gives each model test a folder of its own for the files it writes, and a small box whose three
// different edge lengths reveal swapped or turned axes.
class LumevarModelFileTest : public LumevarSceneTest {
protected:
    std::wstring path(const std::string& name) const { return (folder / name).wstring(); }

    // A 1 x 2 x 3 box with its corner at the origin.
    static osg::ref_ptr<osg::Geode> boxModel()
    {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        // Box takes its centre and full edge lengths, so the centre is half of 1, 2 and 3 to bring
        // the corner to the origin.
        geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0.5f, 1, 1.5f), 1, 2, 3)));
        return geode;
    }

    TempFolder temp{"lumevar_models"};
    // Refers into temp and therefore has to be declared after it, because members are initialised
    // in the order of their declaration.
    const std::filesystem::path& folder = temp.path();
};

// Writes a textured square as 3DS, then has the geometry measure the file, read it into the
// caller's buffer, build the model and hand back the image it refers to. All of this happens
// inside one draw callback.
TEST_F(LumevarModelFileTest, ThreeDsModelIsBuiltFromTheFileBytesAndNamesItsTextures)
{
    // A textured square written as 3DS beside its image.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 128);
    ASSERT_TRUE(osgDB::writeImageFile(*image, (folder / "tex.png").string()));
    // The image is written under its full path first and then given its bare name, which is the
    // name the 3DS file stores for the texture and the one expected back below.
    image->setFileName("tex.png");
    osg::ref_ptr<osg::Geometry> square = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    for (const osg::Vec3 v :
         {osg::Vec3(0, 0, 0), osg::Vec3(2, 0, 0), osg::Vec3(2, 2, 0), osg::Vec3(0, 2, 0)})
        corners->push_back(v);
    square->setVertexArray(corners);
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    for (const osg::Vec2 t : {osg::Vec2(0, 0), osg::Vec2(1, 0), osg::Vec2(1, 1), osg::Vec2(0, 1)})
        uv->push_back(t);
    square->setTexCoordArray(0, uv);
    square->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, 4));
    square->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));
    osg::ref_ptr<osg::Geode> model = new osg::Geode;
    model->addDrawable(square);
    ASSERT_TRUE(osgDB::writeNodeFile(*model, (folder / "square.3ds").string()));
    const std::wstring file = path("square.3ds");
    const auto onDisk = std::filesystem::file_size(folder / "square.3ds");
    std::ifstream in(folder / "tex.png", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::vector<unsigned char> imageBytes((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>());

    size_t size = 0, read = 0;
    int built = 0, collected = 0;
    int32_t count = 0;
    // Four slots in each array, matching the capacity of 4 passed to collectTextureFilesBounded().
    unsigned char* data[4] = {};
    size_t sizes[4] = {};
    wchar_t* names[4] = {};
    size_t nameSizes[4] = {};
    std::vector<unsigned char> bytes;
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            // The size has to be known first, so that the buffer can be made large enough before
            // the file is read into it.
            if (!g->getFileSize(file.c_str(), size))
                return 0;
            bytes.assign(size, 0);
            read = size;
            // Besides filling the buffer, this call builds the model into the entity, as the
            // bounds below show. The textures are collected after it, once there is a model that
            // names them.
            built = g->readFileToBuffer(file.c_str(), read, bytes.data());
            collected = g->collectTextureFilesBounded(4, count, data, sizes, names, nameSizes);
            return built;
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    EXPECT_EQ(size, onDisk);
    EXPECT_EQ(read, onDisk);
    EXPECT_EQ(built, 1);
    const osg::BoundingBoxd b = worldBounds(shape);
    EXPECT_NEAR(b.xMax() - b.xMin(), 2.0, 1e-4);
    EXPECT_NEAR(b.yMax() - b.yMin(), 2.0, 1e-4);
    ASSERT_EQ(collected, 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::wstring(names[0]), L"tex.png");
    // The seven characters of "tex.png", without the closing zero.
    EXPECT_EQ(nameSizes[0], 7u);
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(std::vector<unsigned char>(data[0], data[0] + sizes[0]), imageBytes);
    // The image bytes and the name are separate allocations that pass to the caller, and both are
    // released with acdbFree(). The arrays holding the pointers belong to the test.
    acdbFree(data[0]);
    acdbFree(names[0]);

    // Capacity 0 collects nothing; a file that is not there has no size.
    size_t missing = 7;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            collected = g->collectTextureFilesBounded(0, count, data, sizes, names, nameSizes);
            return g->getFileSize(path("none.3ds").c_str(), missing);
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(collected, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(missing, 0u);
}

TEST_F(LumevarModelFileTest, PosedModelFilesTurnAboutTheirAxisAndScale)
{
    ASSERT_TRUE(osgDB::writeNodeFile(*boxModel(), (folder / "box.ive").string()));
    const std::wstring file = path("box.ive");
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            // A quarter turn about +Z (the axis need not be a unit vector),
            // twice the size, at (100, 200, 10).
            return g->loadIveAxisAngle(file.c_str(), QnGePoint(100, 200, 10), QnGeVector(0, 0, 5),
                                       osg::PI_2, 2.0) != nullptr;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    // The box's x extent 0..1 becomes y 0..2, its y extent 0..2 becomes
    // x -4..0, its z extent 0..3 becomes 0..6.
    const osg::BoundingBoxd b = worldBounds(shape);
    // The far corner (1, 2, 3) turns to (-2, 1, 3), doubles to (-4, 2, 6) and moves to (96, 202,
    // 16). Scaling is about the model's own origin, so the origin lands exactly on the insert
    // point (100, 200, 10).
    EXPECT_NEAR(b.xMin(), 96, 1e-4);
    EXPECT_NEAR(b.xMax(), 100, 1e-4);
    EXPECT_NEAR(b.yMin(), 200, 1e-4);
    EXPECT_NEAR(b.yMax(), 202, 1e-4);
    EXPECT_NEAR(b.zMin(), 10, 1e-4);
    EXPECT_NEAR(b.zMax(), 16, 1e-4);
    // The pose is held by one transform node above the model and not worked into its vertices.
    EXPECT_EQ(nodesOf<osg::PositionAttitudeTransform>(groupOf(shape)).size(), 1u);

    // The fallback of an implementation without the axis-angle form gets
    // the same pose as a rotation vector.
    TestShape* plain = appendShape(
        [&](QnGiWorldGeometry* g) {
            // The qualified name calls the base class's version directly, past the override that
            // the first shape used.
            return g->QnGiGeometry::loadIveAxisAngle(file.c_str(), QnGePoint(100, 200, 10),
                                                     QnGeVector(0, 0, 5), osg::PI_2,
                                                     2.0) != nullptr;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    const osg::BoundingBoxd same = worldBounds(plain);
    EXPECT_NEAR((same._min - b._min).length(), 0.0, 1e-4);
    EXPECT_NEAR((same._max - b._max).length(), 0.0, 1e-4);
}

// Takes a model from a file to a byte stream and back, and adds the node handle from the first
// load to a second entity. Both ways must give the box its 1 by 2 by 3 size again.
TEST_F(LumevarModelFileTest, ModelNodesTravelAsStreamsAndComeBack)
{
    ASSERT_TRUE(osgDB::writeNodeFile(*boxModel(), (folder / "box.osgt").string()));
    const std::wstring file = path("box.osgt");
    void* node = nullptr;
    std::vector<unsigned char> stream;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            node = g->loadModelFile(file.c_str());
            size_t length = 0;
            // The length comes back through the second argument. The bytes belong to the
            // geometry's allocator, so they are copied into the vector before being given back
            // through freeBufferArray().
            unsigned char* bytes = g->saveModelToBuffer(node, length);
            if (bytes)
                stream.assign(bytes, bytes + length);
            g->freeBufferArray(&bytes, 1);
            return node ? 1 : 0;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    ASSERT_NE(node, nullptr);
    ASSERT_FALSE(stream.empty());

    // From the stream, and the handed-out node again: the same box.
    TestShape* fromStream = appendShape(
        [&](QnGiWorldGeometry* g) {
            return g->loadModelFromBuffer(stream.data(), stream.size()) ? 1 : 0;
        },
        VyDbCmColor(0, 0, 0));
    // The handle came from loadModelFile() in another entity's callback and is still accepted
    // here, unlike the foreign pointer refused in GeometryRefusesValuesItCannotDraw.
    TestShape* again = appendShape([&](QnGiWorldGeometry* g) { return g->addModelNode(node); },
                                   VyDbCmColor(0, 0, 0));
    handOver();
    for (TestShape* shape : {fromStream, again}) {
        const osg::BoundingBoxd b = worldBounds(shape);
        EXPECT_NEAR(b.xMax() - b.xMin(), 1.0, 1e-4);
        EXPECT_NEAR(b.yMax() - b.yMin(), 2.0, 1e-4);
        EXPECT_NEAR(b.zMax() - b.zMin(), 3.0, 1e-4);
    }
    // A stream that is not a model builds nothing.
    const unsigned char junk[] = "not a scene";
    int junkBuilt = -1;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            // Twelve bytes, since sizeof counts the closing zero of the text. The callback itself
            // still returns 1, so the failure is seen in junkBuilt alone.
            junkBuilt = g->loadModelFromBuffer(junk, sizeof junk) ? 1 : 0;
            return 1;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(junkBuilt, 0);
}

TEST_F(LumevarModelFileTest, FilesWithoutASceneReaderComeThroughTheAssetImporter)
{
    const std::filesystem::path sample = "/usr/share/assimp/models/FBX/box.fbx";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << "sample model " << sample
                     << " is not installed (package assimp-testmodels)";
    // What the importer itself finds in the file.
    Assimp::Importer importer;
    // Read here independently of the geometry, to get a figure to compare with. Triangulation
    // leaves points and lines as they are, so the count below takes just the faces with three
    // corners.
    const aiScene* scene = importer.ReadFile(sample.string(), aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr);
    size_t triangles = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        for (unsigned f = 0; f < scene->mMeshes[i]->mNumFaces; ++f)
            triangles += scene->mMeshes[i]->mFaces[f].mNumIndices == 3;
    // Without this, a sample with no triangles would let the final comparison pass as 0 equal to
    // 0.
    ASSERT_GT(triangles, 0u);

    const std::wstring file = sample.wstring();
    void* node = nullptr;
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            node = g->loadModelFile(file.c_str());
            return node ? 1 : 0;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    ASSERT_NE(node, nullptr);
    // Divides the index count by three, which fits separate triangles: 36 indices make 12. Strips
    // or fans would need another count.
    size_t drawn = 0;
    for (osg::Geometry* g : nodesOf<osg::Geometry>(groupOf(shape)))
        for (unsigned p = 0; p < g->getNumPrimitiveSets(); ++p)
            drawn += g->getPrimitiveSet(p)->getNumIndices() / 3;
    EXPECT_EQ(drawn, triangles);
    EXPECT_TRUE(worldBounds(shape).valid());
    // A file no reader knows gives nothing.
    std::ofstream(folder / "noise.fbx") << "not a model";
    // The temporary stream above is closed at the end of its statement, so the file is complete
    // before the load starts.
    const std::wstring noise = path("noise.fbx");
    // Starts as some address that is not null, so a null at the end must have come from the load.
    void* none = &node;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            none = g->loadModelFile(noise.c_str());
            return 1;
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(none, nullptr);
}

// ---- pictures -------------------------------------------------------------------------------

TEST_F(LumevarRenderTest, BoxShowsItsColourAtItsProjectedCentre)
{
    const VyDbCmColor colour(200, 60, 30);
    appendShape([](QnGiWorldGeometry* g) { return g->box(QnGePoint(0, 0, 0), 2, 2, 1); }, colour);
    handOver();
    // The view spans 8 m, so the box's edges at 1 m from the centre fall an eighth of the picture
    // away from it, which is 32 pixels for a picture of 256. The samples at 40 and 28 pixels lie
    // just outside and just inside.
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("box_colour.png");
    expectColour(view.pixel(kSize / 2, kSize / 2), colour);
    // 2 m of 8 m: the box covers the middle quarter.
    expectColour(view.pixel(kSize / 2 + 40, kSize / 2), VyDbCmColor(255, 255, 255));
    expectColour(view.pixel(kSize / 2 + 28, kSize / 2 - 28), colour);
}

TEST_F(LumevarRenderTest, LabelDrawsItsChineseTextInItsColour)
{
    // "测试" in GBK, as entity labels hold it, 2 m high, centred.
    const char gbk[] = "\xB2\xE2\xCA\xD4";
    const VyDbCmColor colour(0, 0, 200);
    appendShape(
        [&](QnGiWorldGeometry* g) {
            return g->autoTransformText(QnGePoint(0, 0, 0), gbk, colour, 2.0, 4, false,
                                        "fonts/simsun.ttc", 0.0f, 0.0f);
        },
        VyDbCmColor(0, 0, 0));
    handOver();
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("label.png");
    // The limits start reversed, left at the far edge and right at -1, so the first inked pixel
    // sets both.
    int inked = 0, left = kSize, right = -1, stray = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const osg::Vec3i p = view.pixel(x, y);
            // Counts solid strokes of the colour (0, 0, 200). White fails on red and green, and so
            // does a half-covered edge pixel at about (128, 128, 228), which keeps smoothed edges
            // out of the measured width.
            if (p.z() > 150 && p.x() < 100 && p.y() < 100) {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
                // Two glyphs 2 m high: nothing beyond 1.5 m above or below.
                if (std::abs(y - kSize / 2) > 48)
                    ++stray;
            }
        }
    // Both glyphs drawn: strokes across about 4 m (128 pixels) of the view.
    EXPECT_GT(inked, 300);
    // One glyph 2 m wide covers about 64 pixels, so more than 80 needs both. The upper limit of
    // 160 catches text drawn too large or spaced too far apart.
    EXPECT_GT(right - left, 80);
    EXPECT_LT(right - left, 160);
    EXPECT_NEAR((left + right) / 2.0, kSize / 2.0, 12);
    EXPECT_EQ(stray, 0);
}

TEST_F(LumevarRenderTest, LightEntityChangesTheShading)
{
    // The grey square is measured first under the view's own lights, which gives the value that
    // the entity's light is then added to.
    appendRectangle(-2, -2, 0, 4, 4, VyDbCmColor(100, 100, 100));
    handOver();
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    expectColour(view.pixel(kSize / 2, kSize / 2), VyDbCmColor(100, 100, 100));

    // A red directional light from straight above adds its diffuse part.
    int32_t number = -1;
    appendShape(
        [&number](QnGiWorldGeometry* g) {
            QnGiLightRecord record{};
            record.type = 0;
            record.diffuse[0] = 1.0;
            record.position[2] = 1.0;
            // The symbol is switched off, so nothing but the square is drawn at the pixel sampled
            // below.
            return g->numberedLight(record, QnGeMatrix(), &number, 0);
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("light_red.png");
    EXPECT_EQ(number, 2);
    // The light falls straight onto the face, so its full diffuse part counts: red is 100 + 1.0 *
    // 100 = 200. Its green and blue are 0 and leave those channels at 100.
    expectColour(view.pixel(kSize / 2, kSize / 2), VyDbCmColor(200, 100, 100));
}
