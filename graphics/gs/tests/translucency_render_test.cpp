// Translucent entities seen off screen: blended colours against a hand
// computation, from several camera positions, without stripes.
#include <algorithm>
#include <cmath>

#include <osg/Viewport>

#include "NodeAppearance.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

// A closed box from (x0, y0, z0) to (x1, y1, z1), outward faces, as the
// geology layers are drawn.
void setBox(TestMesh& mesh, double x0, double y0, double z0, double x1, double y1, double z1)
{
    mesh.points.setLogicalLength(0);
    mesh.indices.setLogicalLength(0);
    for (const QnGePoint& p : {QnGePoint(x0, y0, z0), QnGePoint(x1, y0, z0), QnGePoint(x1, y1, z0),
                               QnGePoint(x0, y1, z0), QnGePoint(x0, y0, z1), QnGePoint(x1, y0, z1),
                               QnGePoint(x1, y1, z1), QnGePoint(x0, y1, z1)})
        mesh.points.append(p);
    for (int i : {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                  1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7})
        mesh.indices.append(i);
}

class TranslucencyTest : public LumevarRenderTest {
protected:
    TestMesh* appendBox(double x0, double y0, double z0, double x1, double y1, double z1,
                        const VyDbCmColor& colour)
    {
        auto* mesh = new TestMesh;
        setBox(*mesh, x0, y0, z0, x1, y1, z1);
        mesh->setColor(colour);
        db->addWqDbEntity(mesh);
        return mesh;
    }

    // Unlit: every face shows its entity's colour, so that the blend can be
    // computed by hand from any camera position.
    void unlit()
    {
        root->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF |
                                                              osg::StateAttribute::OVERRIDE);
    }

    // Looks at the centre from the direction (a perspective view with a
    // generous depth range, as a viewer fitting a whole model has).
    void look(const osg::Vec3d& centre, const osg::Vec3d& from, double distance)
    {
        osg::Camera* camera = view.viewer->getCamera();
        camera->setProjectionMatrixAsPerspective(40.0, 1.0, distance * 0.05, distance * 4.0);
        osg::Vec3d dir = from;
        dir.normalize();
        const osg::Vec3d up = std::fabs(dir.z()) > 0.99 ? osg::Vec3d(0, 1, 0) : osg::Vec3d(0, 0, 1);
        camera->setViewMatrixAsLookAt(centre + dir * distance, centre, up);
        // The software GL driver builds and keeps pipeline variants for the
        // two translucent passes while it draws; they are not ours to free.
        LUMEVAR_GL_DRIVER_SCOPE;
        view.viewer->frame();
    }

    // The pixel a world point projects to.
    osg::Vec3i pixelAt(const osg::Vec3d& world)
    {
        osg::Camera* camera = view.viewer->getCamera();
        const osg::Vec3d w = world * camera->getViewMatrix() * camera->getProjectionMatrix() *
                             camera->getViewport()->computeWindowMatrix();
        const int x = static_cast<int>(std::floor(w.x()));
        const int y = static_cast<int>(std::floor(w.y()));
        EXPECT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << x << " " << y;
        return view.pixel(std::clamp(x, 0, kSize - 1), std::clamp(y, 0, kSize - 1));
    }
};

// Camera directions from above, at several azimuths and elevations.
const osg::Vec3d kFromAbove[] = {osg::Vec3d(0, 0, 1), osg::Vec3d(1, 1, 1.5),
                                 osg::Vec3d(-1, 0.3, 0.8), osg::Vec3d(0.2, -1, 0.9),
                                 osg::Vec3d(-0.6, -0.7, 2.0)};

// Over (1 - a) of what lies behind: the colour a translucent surface of
// colour c and opacity a gives over the background b.
osg::Vec3d over(const osg::Vec3d& c, double a, const osg::Vec3d& b) { return c * a + b * (1 - a); }

osg::Vec3d rgb(const VyDbCmColor& c) { return osg::Vec3d(c.red(), c.green(), c.blue()); }

void expectNear(const osg::Vec3i& got, const osg::Vec3d& want, int tolerance, const char* what)
{
    EXPECT_NEAR(got.x(), want.x(), tolerance) << what;
    EXPECT_NEAR(got.y(), want.y(), tolerance) << what;
    EXPECT_NEAR(got.z(), want.z(), tolerance) << what;
}

} // namespace

TEST_F(TranslucencyTest, OverlappingTranslucentQuadsBlendInDepthOrder)
{
    // Both quads close enough that no line of sight through a corner only one of them covers
    // meets the other one.
    unlit();
    const VyDbCmColor red(220, 40, 30), blue(30, 60, 200);
    TestMesh* low = appendRectangle(-2, -2, 0, 3, 3, red);
    TestMesh* high = appendRectangle(-1, -1, 0.2, 3, 3, blue);
    low->setTransparency(40, 1);  // opacity 0.6
    high->setTransparency(70, 1); // opacity 0.3
    handOver();

    const osg::Vec3d white(255, 255, 255);
    const osg::Vec3d both = over(rgb(blue), 0.3, over(rgb(red), 0.6, white));
    const osg::Vec3d bothFromBelow = over(rgb(red), 0.6, over(rgb(blue), 0.3, white));
    int n = 0;
    for (const osg::Vec3d& from : kFromAbove) {
        look(osg::Vec3d(0, 0, 0.1), from, 12);
        view.save("quads_" + std::to_string(n++) + ".png");
        expectNear(pixelAt(osg::Vec3d(-1.6, -1.6, 0)), over(rgb(red), 0.6, white), 2, "low only");
        expectNear(pixelAt(osg::Vec3d(1.6, 1.6, 0.2)), over(rgb(blue), 0.3, white), 2, "high only");
        expectNear(pixelAt(osg::Vec3d(0, 0, 0.2)), both, 2, "high over low");
    }
    for (const osg::Vec3d& from : {osg::Vec3d(0, 0, -1), osg::Vec3d(0.7, -0.4, -1)}) {
        look(osg::Vec3d(0, 0, 0.1), from, 12);
        view.save("quads_" + std::to_string(n++) + ".png");
        expectNear(pixelAt(osg::Vec3d(0, 0, 0)), bothFromBelow, 2, "low over high, from below");
    }
}

TEST_F(TranslucencyTest, TranslucentBoxInFrontOfAnOpaqueOneShowsBothOfItsFaces)
{
    unlit();
    const VyDbCmColor green(40, 200, 90), grey(128, 128, 128);
    // Seen from above over an opaque slab, and (100 m away) from below
    // under one: the box's triangles come bottom first, so one of the two
    // views draws the near face before the far one.
    TestMesh* glass = appendBox(-2, -2, 2, 2, 2, 4, green);
    appendBox(-10, -10, -4, 10, 10, 0, grey);
    TestMesh* under = appendBox(98, -2, 2, 102, 2, 4, green);
    appendBox(90, -10, 6, 110, 10, 10, grey);
    glass->setTransparency(50, 1);
    under->setTransparency(50, 1);
    handOver();

    // The near face over the far face over the opaque slab.
    const osg::Vec3d want = over(rgb(green), 0.5, over(rgb(green), 0.5, rgb(grey)));
    int n = 0;
    for (const osg::Vec3d& from : kFromAbove) {
        look(osg::Vec3d(0, 0, 1), from, 40);
        view.save("box_" + std::to_string(n++) + ".png");
        expectNear(pixelAt(osg::Vec3d(0, 0, 3)), want, 2, "through the box, from above");
        expectNear(pixelAt(osg::Vec3d(8, 8, 0)), rgb(grey), 1, "opaque slab");
        look(osg::Vec3d(100, 0, 5), osg::Vec3d(from.x(), from.y(), -from.z()), 40);
        view.save("box_" + std::to_string(n++) + ".png");
        expectNear(pixelAt(osg::Vec3d(100, 0, 3)), want, 2, "through the box, from below");
    }

    // Opaque again: the box's own colour only.
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, glass->objectId(), WqDb::kForWrite), Ncad::eOk);
    glass->setTransparency(0, 1);
    glass->assertWriteEnabled();
    glass->close();
    handOver();
    look(osg::Vec3d(0, 0, 1), kFromAbove[1], 40);
    expectNear(pixelAt(osg::Vec3d(0, 0, 3)), rgb(green), 1, "opaque again");
}

TEST_F(TranslucencyTest, StackedLayersShowNoStripes)
{
    // Geology layers: each box's bottom lies in the plane of the next one's
    // top; the two upper layers are translucent, the lowest is opaque.
    unlit();
    const VyDbCmColor sand(200, 150, 50), clay(100, 150, 200), rock(120, 120, 120);
    TestMesh* top = appendBox(0, 0, 90, 200, 200, 98, sand);
    TestMesh* middle = appendBox(0, 0, 80, 200, 200, 90, clay);
    appendBox(0, 0, 40, 200, 200, 80, rock);
    top->setTransparency(60, 1);
    middle->setTransparency(30, 1);
    handOver();

    // The far (bottom) faces first, the middle layer's blended over the
    // rock's top it lies on, then the near faces, each layer's after the one
    // below it.
    const osg::Vec3d want =
        over(rgb(sand), 0.4,
             over(rgb(clay), 0.7, over(rgb(sand), 0.4, over(rgb(clay), 0.7, rgb(rock)))));
    int n = 0;
    for (const osg::Vec3d& from : kFromAbove) {
        look(osg::Vec3d(100, 100, 80), from, 500);
        view.save("layers_" + std::to_string(n++) + ".png");
        // Every pixel of the top face whose line of sight goes on through
        // both layers' horizontal faces down to the rock, clear of the side
        // walls.
        const osg::Vec3d eye =
            osg::Vec3d() * osg::Matrixd::inverse(view.viewer->getCamera()->getViewMatrix());
        const auto inside = [](const osg::Vec3d& p) {
            return p.x() > 4 && p.x() < 196 && p.y() > 4 && p.y() < 196;
        };
        int worst = 0, seen = 0;
        for (double x = 2; x <= 198; x += 1)
            for (double y = 2; y <= 198; y += 1) {
                const osg::Vec3d onTop(x, y, 98);
                const osg::Vec3d onRock = eye + (onTop - eye) * ((eye.z() - 80) / (eye.z() - 98));
                if (!inside(onRock))
                    continue;
                ++seen;
                const osg::Vec3i p = pixelAt(onTop);
                for (int c = 0; c < 3; ++c)
                    worst =
                        std::max(worst, static_cast<int>(std::lround(std::fabs(p[c] - want[c]))));
            }
        EXPECT_GT(seen, 10000);
        EXPECT_LE(worst, 2) << "camera " << n - 1;
        expectNear(pixelAt(osg::Vec3d(100, 100, 98)), want, 2, "top face");
    }
}
