// Pictures of the scene the graphics model builds, rendered off screen into
// a pixel buffer (needs an X server: the tests run under Xvfb).
#include <cmath>
#include <functional>

#include "entity_group.h"
#include "NodeAppearance.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

TEST_F(LumevarRenderTest, MeshShowsItsColourThenTheHighlight)
{
    const VyDbCmColor colour(200, 60, 30);
    TestMesh* red = appendRectangle(-2, -1, 0, 2, 2, colour);
    TestMesh* black = appendRectangle(1, -1, 0, 2, 2, VyDbCmColor(0, 0, 0));
    handOver();

    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("mesh_colour.png");
    // Centre of the first rectangle: x = -1 m is a quarter across.
    expectColour(view.pixel(kSize * 3 / 8, kSize / 2), colour);
    expectColour(view.pixel(kSize * 5 / 8 + 8, kSize / 2), VyDbCmColor(0, 0, 0));
    expectColour(view.pixel(4, 4), VyDbCmColor(255, 255, 255)); // background

    ASSERT_TRUE(selectEntityNode(groupOf(red), gHighlightColor.red(), gHighlightColor.green(),
                                 gHighlightColor.blue(), false));
    ASSERT_TRUE(selectEntityNode(groupOf(black), gHighlightColor.red(), gHighlightColor.green(),
                                 gHighlightColor.blue(), false));
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("mesh_selected.png");
    // A black entity shows the highlight colour itself; a coloured one the
    // highlight blended with its colour.
    expectColour(view.pixel(kSize * 5 / 8 + 8, kSize / 2), VyDbCmColor(92, 169, 221));
    VyDbCmColor blended;
    blendHighlightColor(blended, colour, gHighlightColor);
    expectColour(view.pixel(kSize * 3 / 8, kSize / 2), blended);
    EXPECT_EQ(blended.red(), 111);
}

// The column range of non-background pixels along the middle row, and the
// row range along the middle column.
struct Extent {
    int left = -1, right = -1, bottom = -1, top = -1;
};

static Extent coloured(const OffscreenView& view)
{
    Extent e;
    for (int x = 0; x < kSize; ++x)
        if (view.pixel(x, kSize / 2).x() < 250) {
            if (e.left < 0)
                e.left = x;
            e.right = x;
        }
    for (int y = 0; y < kSize; ++y)
        if (view.pixel(kSize / 2, y).x() < 250) {
            if (e.bottom < 0)
                e.bottom = y;
            e.top = y;
        }
    return e;
}

TEST_F(LumevarRenderTest, SurveyCoordinatesRenderInPlaceWithoutJitter)
{
    // A 2.56 m square at survey coordinates with centimetre fractions, seen
    // over 6.4 m: 4 pixels per decimetre.
    const double x = 500000.37, y = 3500000.81, z = 250.0;
    appendRectangle(x - 1.28, y - 1.28, z, 2.56, 2.56, VyDbCmColor(20, 120, 60));
    handOver();

    const osg::Vec3d centre(x, y, z);
    view.frame(centre, 6.4);
    view.save("utm_first.png");
    const std::vector<unsigned char> first(view.image->data(),
                                           view.image->data() + view.image->getTotalSizeInBytes());
    const Extent e = coloured(view);
    // 2.56 / 6.4 * 256 = 102.4 pixels wide, centred.
    EXPECT_NEAR(e.left, 77, 1);
    EXPECT_NEAR(e.right, 178, 1);
    EXPECT_NEAR(e.bottom, 77, 1);
    EXPECT_NEAR(e.top, 178, 1);

    // Sub-millimetre camera moves give the same picture.
    for (const osg::Vec3d step :
         {osg::Vec3d(0.0004, 0, 0), osg::Vec3d(0, 0.0007, 0), osg::Vec3d(-0.0003, 0.0002, 0)}) {
        view.frame(centre + step, 6.4);
        const std::vector<unsigned char> next(
            view.image->data(), view.image->data() + view.image->getTotalSizeInBytes());
        EXPECT_EQ(first, next) << step.x() << " " << step.y();
    }
    // A move of one pixel (2.5 cm) moves the square by one pixel.
    view.frame(centre + osg::Vec3d(0.025, 0, 0), 6.4);
    const Extent moved = coloured(view);
    EXPECT_EQ(moved.left, e.left - 1);
}

// Figures drawn as their lines leave their inside to the background; filled
// ones cover it.
TEST_F(LumevarRenderTest, LineModeLeavesTheInsideOfAFigureOpen)
{
    const VyDbCmColor colour(200, 60, 30);
    using Draw = std::function<int(QnGiWorldGeometry*)>;
    const auto arc = [](int32_t lineMode) -> Draw {
        return [lineMode](QnGiWorldGeometry* g) {
            return g->arcStepped(QnGePoint(-1, -1, 0), 0, osg::PI_2, 3, osg::PI / 36, lineMode);
        };
    };
    const auto triangle = [colour](int32_t wireframe) -> Draw {
        return [colour, wireframe](QnGiWorldGeometry* g) {
            return g->triangle(QnGePoint(-2, -2, 0), QnGePoint(2, -2, 0), QnGePoint(0, 2, 0),
                               colour, wireframe);
        };
    };
    struct Case {
        const char* what;
        Draw draw;
        osg::Vec2d inside; // world point inside the figure
        bool covered;
    };
    // The arc's inside point lies between its chord (x + y = 1) and the arc.
    const Case cases[] = {
        {"filled arc", arc(0), {0.8, 0.8}, true},
        {"arc as its line", arc(1), {0.8, 0.8}, false},
        {"filled triangle", triangle(0), {0, -0.5}, true},
        {"triangle as its lines", triangle(1), {0, -0.5}, false},
    };
    // 8 m across 256 pixels, looking down on the origin.
    const auto pixelOf = [](const osg::Vec2d& p) {
        return osg::Vec2i(int(kSize / 2 + p.x() * kSize / 8), int(kSize / 2 + p.y() * kSize / 8));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestShape* shape = appendShape(c.draw, colour);
        handOver();
        view.frame(osg::Vec3d(0, 0, 0), 8.0);
        view.save(std::string("line_mode_") + c.what + ".png");
        const osg::Vec2i inside = pixelOf(c.inside);
        if (c.covered)
            expectColour(view.pixel(inside.x(), inside.y()), colour);
        else
            expectColour(view.pixel(inside.x(), inside.y()), VyDbCmColor(255, 255, 255));
        // Either way the figure shows: some pixel differs from the background.
        bool shown = false;
        for (int y = 0; y < kSize && !shown; ++y)
            for (int x = 0; x < kSize && !shown; ++x)
                shown = view.pixel(x, y).x() < 250 || view.pixel(x, y).z() < 250;
        EXPECT_TRUE(shown);
        groupOf(shape)->setNodeMask(0); // out of the next picture
    }
}

TEST_F(LumevarRenderTest, AMeshGivenMoreTrianglesShowsThemInTheNextFrame)
{
    // A 2 m square left of the centre; a second square right of it joins
    // the same mesh later.
    const VyDbCmColor colour(30, 140, 200);
    TestMesh* mesh = appendRectangle(-3, -1, 0, 2, 2, colour);
    mesh->textured = true; // drawn as the triangle-mesh shapes draw
    mesh->keepRectangle();
    handOver();
    const int row = kSize / 2, left = kSize * 2 / 8, right = kSize * 6 / 8;
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    expectColour(view.pixel(left, row), colour);
    expectColour(view.pixel(right, row), VyDbCmColor(255, 255, 255));

    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, mesh->objectId(), WqDb::kForWrite), Ncad::eOk);
    for (const QnGePoint& p :
         {QnGePoint(1, -1, 0), QnGePoint(3, -1, 0), QnGePoint(3, 1, 0), QnGePoint(1, 1, 0)}) {
        mesh->points.append(p);
        mesh->Get3dPtrArrayOriginal()->append(new QnGePoint(p));
    }
    for (int i : {4, 5, 6, 4, 6, 7})
        mesh->indices.append(i);
    mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{4, 5, 6});
    mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{4, 6, 7});
    mesh->assertWriteEnabled();
    mesh->close();
    handOver();

    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("mesh_grown.png");
    expectColour(view.pixel(left, row), colour);
    expectColour(view.pixel(right, row), colour);
}
