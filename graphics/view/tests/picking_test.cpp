// Picking without a window: the per-primitive polytope test, the box
// intersector (wholly inside, never the background quad, one hit per path),
// window and world coordinates, the mouse ray and the framing of a window box.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/MatrixTransform>
#include <osg/TemplatePrimitiveFunctor>
#include <osgGA/TrackballManipulator>
#include <vyplat/HostWindow.h>

#include "CustomManipulator.h"
#include "HostGraphicsWindow.h"
#include "LumevarViewServices.h"
#include "PickHandlers.h"
#include "PickSelect.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

using Primitive = ChangePolytopeIntersectorUtils::PolytopePrimitiveIntersector;

// The box 0 <= x, y, z <= 1 as six inward planes.
osg::Polytope unitBox()
{
    osg::Polytope p;
    p.add(osg::Plane(1, 0, 0, 0));
    p.add(osg::Plane(-1, 0, 0, 1));
    p.add(osg::Plane(0, 1, 0, 0));
    p.add(osg::Plane(0, -1, 0, 1));
    p.add(osg::Plane(0, 0, 1, 0));
    p.add(osg::Plane(0, 0, -1, 1));
    return p;
}

// A drawable of the given primitive over the vertices.
osg::ref_ptr<osg::Geometry> geometryOf(GLenum mode, const std::vector<osg::Vec3>& points)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(new osg::Vec3Array(points.begin(), points.end()));
    g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(points.size())));
    return g;
}

// Whether the primitive test finds one of the drawable's primitives.
bool meets(const osg::Polytope& polytope, GLenum mode, const std::vector<osg::Vec3>& points,
           unsigned* found = nullptr, bool limitOne = false)
{
    osg::TemplatePrimitiveFunctor<Primitive> test;
    test.setPolytope(polytope);
    test.limitOne = limitOne;
    geometryOf(mode, points)->accept(test);
    if (found)
        *found = static_cast<unsigned>(test.intersections.size());
    return !test.intersections.empty();
}

} // namespace

TEST(PolytopePrimitives, CasesAgainstTheUnitBox)
{
    const osg::Polytope box = unitBox();
    struct Case {
        const char* what;
        GLenum mode;
        std::vector<osg::Vec3> points;
        bool found;
    };
    const std::vector<Case> cases = {
        {"point inside", GL_POINTS, {{0.5f, 0.5f, 0.5f}}, true},
        {"point exactly on a face", GL_POINTS, {{1.0f, 0.5f, 0.5f}}, true},
        {"point just outside", GL_POINTS, {{1.001f, 0.5f, 0.5f}}, false},
        {"segment crossing, both ends outside",
         GL_LINES,
         {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}},
         true},
        {"segment beside the box", GL_LINES, {{-1, 1.5f, 0.5f}, {2, 1.5f, 0.5f}}, false},
        {"segment cutting a corner off outside",
         GL_LINES,
         {{-0.5f, 0.8f, 0.5f}, {0.2f, 2, 0.5f}},
         false},
        {"triangle inside",
         GL_TRIANGLES,
         {{0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}},
         true},
        {"triangle touching a face with one corner",
         GL_TRIANGLES,
         {{1.0f, 0.5f, 0.5f}, {3, 0.2f, 0.5f}, {3, 0.8f, 0.5f}},
         true},
        {"triangle larger than the box, corners all outside",
         GL_TRIANGLES,
         {{-5, -5, 0.5f}, {10, -5, 0.5f}, {-5, 10, 0.5f}},
         true},
        {"large triangle above the box",
         GL_TRIANGLES,
         {{-5, -5, 1.5f}, {10, -5, 1.5f}, {-5, 10, 1.5f}},
         false},
        {"large slanted triangle passing by a corner",
         GL_TRIANGLES,
         {{3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}},
         true},
        {"slanted triangle short of the box",
         GL_TRIANGLES,
         {{-0.1f, -1, -1}, {-1, -0.1f, -1}, {-1, -1, -0.1f}},
         false},
        {"quad whose second half meets",
         GL_QUADS,
         {{-3, -3, 0.5f}, {-2, -3, 0.5f}, {0.5f, 0.5f, 0.5f}, {-3, -2, 0.5f}},
         true},
        {"quad beside the box",
         GL_QUADS,
         {{2, 2, 0.5f}, {3, 2, 0.5f}, {3, 3, 0.5f}, {2, 3, 0.5f}},
         false},
        {"degenerate triangle (all corners equal) inside",
         GL_TRIANGLES,
         {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
         true},
        {"degenerate triangle (a line) crossing",
         GL_TRIANGLES,
         {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}},
         true},
        {"degenerate triangle (a line) outside",
         GL_TRIANGLES,
         {{-1, 2, 0.5f}, {2, 2, 0.5f}, {3, 2, 0.5f}},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meets(box, c.mode, c.points), c.found) << c.what;
}

TEST(PolytopePrimitives, FewerThanThreePlanes)
{
    // No plane: everything meets.
    EXPECT_TRUE(meets(osg::Polytope(), GL_TRIANGLES, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}));
    // One plane (x >= 0): a triangle across it and one behind it.
    osg::Polytope half;
    half.add(osg::Plane(1, 0, 0, 0));
    EXPECT_TRUE(meets(half, GL_TRIANGLES, {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_FALSE(meets(half, GL_TRIANGLES, {{-3, 0, 0}, {-1, 0, 0}, {-2, 1, 0}}));
    // Two planes (the quadrant x, y >= 0): found through an edge crossing;
    // a triangle wholly in the opposite quadrant is not.
    osg::Polytope wedge;
    wedge.add(osg::Plane(1, 0, 0, 0));
    wedge.add(osg::Plane(0, 1, 0, 0));
    EXPECT_TRUE(meets(wedge, GL_TRIANGLES, {{-1, 3, 0}, {3, -1, 0}, {-1, -1, 0}}));
    EXPECT_FALSE(meets(wedge, GL_TRIANGLES, {{-1, 3, 0}, {-0.5f, -1, 0}, {-1, -1, 0}}));
    EXPECT_FALSE(meets(wedge, GL_TRIANGLES, {{-3, -1, 0}, {-1, -3, 0}, {-3, -3, 0}}));
}

TEST(PolytopePrimitives, LimitOneEndsTheTestsAfterTheFirstFind)
{
    const std::vector<osg::Vec3> twoInside = {{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f},
                                              {0.1f, 0.2f, 0.1f}, {0.5f, 0.5f, 0.5f},
                                              {0.6f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.5f}};
    unsigned found = 0;
    meets(unitBox(), GL_TRIANGLES, twoInside, &found, false);
    EXPECT_EQ(found, 2u);
    meets(unitBox(), GL_TRIANGLES, twoInside, &found, true);
    EXPECT_EQ(found, 1u);
}

TEST(PolytopePrimitives, PlanesCarriedIntoAModelFrameStillFindPiercedTriangles)
{
    // The unit box scaled by 1000 and moved to survey coordinates: the
    // planes' normals are no longer of unit length, and the triangle
    // larger than the box is found through the box's edges all the same.
    const osg::Matrixd toModel =
        osg::Matrixd::scale(1000, 1000, 1000) * osg::Matrixd::translate(5e5, 3.5e6, 0);
    osg::Polytope moved;
    moved.setAndTransformProvidingInverse(unitBox(), osg::Matrixd::inverse(toModel));
    // Vertices relative to the box's lower corner, as a local origin keeps them.
    osg::Polytope local;
    local.setAndTransformProvidingInverse(
        unitBox(), osg::Matrixd::inverse(osg::Matrixd::scale(1000, 1000, 1000)));
    EXPECT_TRUE(meets(local, GL_TRIANGLES,
                      {{-5000, -5000, 500}, {10000, -5000, 500}, {-5000, 10000, 500}}));
    EXPECT_FALSE(meets(local, GL_TRIANGLES,
                       {{-5000, -5000, 1500}, {10000, -5000, 1500}, {-5000, 10000, 1500}}));
    EXPECT_EQ(moved.getPlaneList().size(), 6u);
}

namespace {

// A flat square of side s at (x, y) in the plane z, as two triangles.
osg::ref_ptr<osg::Geometry> square(double x, double y, double s, double z = 0)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fs = static_cast<float>(s),
                fz = static_cast<float>(z);
    return geometryOf(GL_TRIANGLES, {{fx, fy, fz},
                                     {fx + fs, fy, fz},
                                     {fx + fs, fy + fs, fz},
                                     {fx, fy, fz},
                                     {fx + fs, fy + fs, fz},
                                     {fx, fy + fs, fz}});
}

osg::ref_ptr<osg::Geode> geodeOf(osg::Drawable* d, const char* name)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName(name);
    geode->addDrawable(d);
    return geode;
}

// A camera looking down at the square 0..100 x 0..100 of the plane z = 0
// (orthographic, 1 unit a pixel), with the scene under a local origin.
struct BoxScene {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    osg::ref_ptr<osg::MatrixTransform> origin = new osg::MatrixTransform;

    explicit BoxScene(const osg::Vec3d& at = osg::Vec3d())
    {
        camera->setViewport(0, 0, 100, 100);
        camera->setProjectionMatrixAsOrtho(-50, 50, -50, 50, 1, 1000);
        camera->setViewMatrixAsLookAt(at + osg::Vec3d(50, 50, 100), at + osg::Vec3d(50, 50, 0),
                                      osg::Vec3d(0, 1, 0));
        origin->setMatrix(osg::Matrixd::translate(at));
        camera->addChild(origin.get());
    }
    // Names of the hit paths' last nodes for the window rectangle (pixels).
    std::vector<std::string> hitsIn(double x0, double y0, double x1, double y1)
    {
        const auto n = [](double v) { return v / 50.0 - 1.0; };
        osg::ref_ptr<osgUtil::ChangePolytopeIntersector> box =
            new osgUtil::ChangePolytopeIntersector(n(x0), n(y0), n(x1), n(y1));
        osgUtil::IntersectionVisitor visitor(box.get());
        camera->accept(visitor);
        std::vector<std::string> names;
        for (const auto& hit : box->getIntersections())
            names.push_back(hit.nodePath.back()->getName());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST(BoxSelection, OnlyWhollyEnclosedDrawablesAreHit)
{
    for (const osg::Vec3d& at : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 120)}) {
        BoxScene scene(at);
        scene.origin->addChild(geodeOf(square(10, 10, 10).get(), "inside"));
        scene.origin->addChild(geodeOf(square(35, 10, 10).get(), "crossing"));
        scene.origin->addChild(geodeOf(square(70, 70, 10).get(), "outside"));
        // The band from (5, 5) to (40, 30): the second square reaches past it.
        EXPECT_EQ(scene.hitsIn(5, 5, 40, 30), std::vector<std::string>{"inside"});
        // A wider band takes both; one over everything takes all three.
        EXPECT_EQ(scene.hitsIn(5, 5, 50, 30), (std::vector<std::string>{"crossing", "inside"}));
        EXPECT_EQ(scene.hitsIn(0, 0, 100, 100).size(), 3u);
        // Corners out of order select nothing (callers order them).
        EXPECT_TRUE(scene.hitsIn(40, 30, 5, 5).empty());
    }
}

TEST(BoxSelection, BackgroundQuadLinesAndHitsPerPath)
{
    BoxScene scene;
    // The background quad is never selected, even wholly inside.
    scene.origin->addChild(geodeOf(square(10, 10, 5).get(), "BlkRect"));
    // Lines alone have no triangles: never selected.
    scene.origin->addChild(
        geodeOf(geometryOf(GL_LINES, {{30, 30, 0}, {32, 32, 0}}).get(), "lines"));
    // Two drawables of one geode: one hit.
    osg::ref_ptr<osg::Geode> pair = geodeOf(square(50, 10, 5).get(), "pair");
    pair->addDrawable(square(60, 10, 5).get());
    scene.origin->addChild(pair.get());
    // One geode reached through two groups: two hits.
    osg::ref_ptr<osg::Geode> shared = geodeOf(square(50, 50, 5).get(), "shared");
    for (int i = 0; i < 2; ++i) {
        osg::ref_ptr<osg::Group> g = new osg::Group;
        g->addChild(shared.get());
        scene.origin->addChild(g.get());
    }
    EXPECT_EQ(scene.hitsIn(0, 0, 100, 100), (std::vector<std::string>{"pair", "shared", "shared"}));

    // A drawable without a parent gives no hit.
    osg::ref_ptr<osgUtil::ChangePolytopeIntersector> box =
        new osgUtil::ChangePolytopeIntersector(osg::Polytope());
    osgUtil::IntersectionVisitor visitor(box.get());
    osg::ref_ptr<osg::Geometry> orphan = square(0, 0, 1);
    box->intersect(visitor, orphan.get());
    EXPECT_FALSE(box->containsIntersections());
}

TEST(WindowAndWorld, RoundTripsAndFrustumCornersAtSeveralViewports)
{
    struct View {
        int x, y, w, h;
        double fovy;
        bool ortho;
    };
    for (const View& v : {View{0, 0, 640, 480, 30, false}, View{10, 20, 300, 900, 45, false},
                          View{0, 0, 1920, 200, 60, false}, View{5, 5, 400, 400, 0, true}}) {
        osg::ref_ptr<osg::Camera> camera = new osg::Camera;
        camera->setViewport(v.x, v.y, v.w, v.h);
        const double aspect = static_cast<double>(v.w) / v.h;
        if (v.ortho)
            camera->setProjectionMatrixAsOrtho(-20 * aspect, 20 * aspect, -20, 20, 2, 500);
        else
            camera->setProjectionMatrixAsPerspective(v.fovy, aspect, 2, 500);
        const osg::Vec3d eye(5e5 + 30, 3.5e6 - 80, 60), centre(5e5, 3.5e6, 10);
        camera->setViewMatrixAsLookAt(eye, centre, osg::Vec3d(0, 0, 1));

        // The near-plane corners, from the frustum's own bounds.
        double l, r, b, t, n, f;
        if (v.ortho)
            ASSERT_TRUE(camera->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
        else
            ASSERT_TRUE(camera->getProjectionMatrixAsFrustum(l, r, b, t, n, f));
        const osg::Matrixd viewToWorld = osg::Matrixd::inverse(camera->getViewMatrix());
        const osg::Vec3d lowerLeft = osg::Vec3d(l, b, -n) * viewToWorld;
        const osg::Vec3d upperRight = osg::Vec3d(r, t, -n) * viewToWorld;
        const osg::Vec3d gotLowerLeft =
            lumevar::windowToWorld(camera.get(), osg::Vec3d(v.x, v.y, 0));
        const osg::Vec3d gotUpperRight =
            lumevar::windowToWorld(camera.get(), osg::Vec3d(v.x + v.w, v.y + v.h, 0));
        EXPECT_LT((gotLowerLeft - lowerLeft).length(), 1e-6);
        EXPECT_LT((gotUpperRight - upperRight).length(), 1e-6);

        // The viewport's centre at depth 1 lies on the line of sight.
        const osg::Vec3d farCentre =
            lumevar::windowToWorld(camera.get(), osg::Vec3d(v.x + v.w / 2.0, v.y + v.h / 2.0, 1));
        osg::Vec3d sight = centre - eye;
        sight.normalize();
        const osg::Vec3d off = (farCentre - eye) - sight * ((farCentre - eye) * sight);
        EXPECT_LT(off.length(), 1e-6);

        // World to window and back.
        for (const osg::Vec3d& p : {centre, osg::Vec3d(5e5 + 3, 3.5e6 + 7, 2)}) {
            const osg::Vec3d w = lumevar::worldToWindow(camera.get(), p);
            EXPECT_LT((lumevar::windowToWorld(camera.get(), w) - p).length(), 1e-6);
        }
    }
    // No viewport: the point comes back unchanged.
    osg::ref_ptr<osg::Camera> bare = new osg::Camera;
    bare->setViewport(nullptr);
    EXPECT_EQ(lumevar::windowToWorld(bare.get(), osg::Vec3d(1, 2, 3)), osg::Vec3d(1, 2, 3));
}

namespace {

// A kernel without a window whose camera looks down at the plane z = 0.
struct KernelScene {
    lumevar::LocalViewStatus status;
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    osg::ref_ptr<osg::MatrixTransform> origin = new osg::MatrixTransform;

    explicit KernelScene(const osg::Vec3d& at = osg::Vec3d())
    {
        kernel->setStatusControl(&status);
        kernel->setupForWindow(nullptr);
        kernel->getCamera()->setViewport(0, 0, 200, 100);
        kernel->getCamera()->setProjectionMatrixAsPerspective(30, 2, 1, 1000);
        const osg::Matrixd view =
            osg::Matrixd::lookAt(at + osg::Vec3d(0, 0, 100), at, osg::Vec3d(0, 1, 0));
        kernel->getCamera()->setViewMatrix(view);
        kernel->mainManipulator()->setByMatrix(osg::Matrixd::inverse(view));
        origin->setMatrix(osg::Matrixd::translate(at));
        kernel->sceneObject()->sceneRoot()->addChild(origin.get());
    }
};

} // namespace

TEST(LinePick, NearestFirstThroughTheLocalOriginAndKdTrees)
{
    for (const osg::Vec3d& at : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 0)}) {
        KernelScene scene(at);
        // Two overlapping squares around the line of sight, the upper one at z = 5.
        scene.origin->addChild(geodeOf(square(-4, -6, 10, 0).get(), "lower"));
        scene.origin->addChild(geodeOf(square(-4, -6, 10, 5).get(), "upper"));
        auto line = lumevar::pickLineAt(scene.kernel.get(), 100, 50);
        ASSERT_TRUE(line.valid());
        ASSERT_EQ(line->getIntersections().size(), 2u);
        EXPECT_EQ(line->getFirstIntersection().nodePath.back()->getName(), "upper");
        const osg::Vec3d p = line->getFirstIntersection().getWorldIntersectPoint();
        EXPECT_NEAR(p.x(), at.x(), 1e-6);
        EXPECT_NEAR(p.y(), at.y(), 1e-6);
        EXPECT_NEAR(p.z(), 5.0, 1e-6);
        // The geometry now carries kd-trees; moving its vertices rebuilds
        // them, so the pick follows the geometry.
        auto* upper = scene.origin->getChild(1)->asGeode()->getDrawable(0)->asGeometry();
        EXPECT_NE(dynamic_cast<osg::KdTree*>(upper->getShape()), nullptr);
        auto* vertices = static_cast<osg::Vec3Array*>(upper->getVertexArray());
        for (auto& v : *vertices)
            v.x() += 50;
        vertices->dirty();
        upper->dirtyBound();
        line = lumevar::pickLineAt(scene.kernel.get(), 100, 50);
        ASSERT_EQ(line->getIntersections().size(), 1u);
        EXPECT_EQ(line->getFirstIntersection().nodePath.back()->getName(), "lower");
        // Beside both: nothing.
        line = lumevar::pickLineAt(scene.kernel.get(), 5, 5);
        ASSERT_TRUE(line.valid());
        EXPECT_FALSE(line->containsIntersections());
        // What the view hangs beside the model (draggers, the measure's
        // drawing) is passed over, also in front of the model.
        osg::ref_ptr<osg::MatrixTransform> beside = new osg::MatrixTransform;
        beside->setMatrix(osg::Matrixd::translate(at));
        beside->addChild(geodeOf(square(-4, -6, 10, 20).get(), "beside"));
        scene.kernel->sceneObject()->root()->addChild(beside.get());
        line = lumevar::pickLineAt(scene.kernel.get(), 100, 50);
        ASSERT_EQ(line->getIntersections().size(), 1u);
        EXPECT_EQ(line->getFirstIntersection().nodePath.back()->getName(), "lower");
    }
}

TEST(LinePick, NullKernelAndNoHitsEndQuietly)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setX(10);
    ea->setY(10);
    EXPECT_FALSE(lumevar::pickLineAt(nullptr, 1, 1).valid());
    EXPECT_FALSE(lumevar::pickBox(-1, -1, 1, 1, nullptr).valid());
    EXPECT_FALSE(lumevar::pickMisses(*ea, nullptr));
    EXPECT_FALSE(lumevar::pickSelect(nullptr, *ea, true));
    float point[3] = {7, 7, 7};
    EXPECT_FALSE(lumevar::pickFirstPoint(*ea, nullptr, point));
    EXPECT_EQ(point[0], 7.0f);
    EXPECT_EQ(lumevar::zoomToWindowBox(osg::Vec3d(), osg::Vec3d(1, 1, 0), nullptr), nullptr);
    lumevar::selectInBox(0, 0, nullptr, *ea);

    // A scene without entities: the pick hits a plain geode and selects nothing.
    KernelScene scene;
    scene.origin->addChild(geodeOf(square(-5, -5, 10).get(), "plain"));
    int commands = 0;
    lumevar::viewServices().runCommand = [&](const wchar_t*) { ++commands; };
    EXPECT_TRUE(lumevar::pickSelectAt(scene.kernel.get(), 100, 50, lumevar::PickAction::Toggle));
    EXPECT_FALSE(lumevar::pickSelectAt(scene.kernel.get(), 2, 2, lumevar::PickAction::Toggle));
    EXPECT_EQ(lumevar::selectInBoxBetween(-1, -1, 1, 1, scene.kernel.get()), 0);
    EXPECT_EQ(commands, 0);
    lumevar::viewServices().runCommand = nullptr;
    osg::Node* node = nullptr;
    osg::Group* group = nullptr;
    EXPECT_FALSE(lumevar::findEntityNode(osg::NodePath{scene.origin.get()}, node, group));
    EXPECT_EQ(node, nullptr);
}

TEST(ZoomWindow, FramesTheBoxOnlyThroughTheMainManipulator)
{
    KernelScene scene;
    scene.origin->addChild(geodeOf(square(-50, -50, 100).get(), "ground"));
    // The box around the window's upper right quarter, at the ground's depth.
    osgGA::CameraManipulator* m = lumevar::zoomToWindowRect(120, 60, 180, 90, scene.kernel.get());
    ASSERT_EQ(m, scene.kernel->mainManipulator());
    scene.kernel->getCamera()->setViewMatrix(m->getInverseMatrix());
    if (auto* main = dynamic_cast<CustomManipulator*>(m)) {
        double l, r, b, t, n, f;
        osg::Matrixd projection;
        main->getProjectionMatrix(projection);
        if (projection.getFrustum(l, r, b, t, n, f))
            scene.kernel->getCamera()->setProjectionMatrix(projection);
    }
    // Where the box's corners on the ground are now: inside the view, one
    // pair of sides near the edges.
    osg::ref_ptr<osg::Camera> before = new osg::Camera;
    before->setViewport(0, 0, 200, 100);
    before->setProjectionMatrixAsPerspective(30, 2, 1, 1000);
    before->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 100), osg::Vec3d(), osg::Vec3d(0, 1, 0));
    const auto ground = [&](double x, double y) {
        const osg::Vec3d nearPoint = lumevar::windowToWorld(before.get(), osg::Vec3d(x, y, 0));
        const osg::Vec3d farPoint = lumevar::windowToWorld(before.get(), osg::Vec3d(x, y, 1));
        return nearPoint +
               (farPoint - nearPoint) * (nearPoint.z() / (nearPoint.z() - farPoint.z()));
    };
    const osg::Vec3d lo = lumevar::worldToWindow(scene.kernel->getCamera(), ground(120, 60));
    const osg::Vec3d hi = lumevar::worldToWindow(scene.kernel->getCamera(), ground(180, 90));
    EXPECT_GE(lo.x(), -1);
    EXPECT_GE(lo.y(), -1);
    EXPECT_LE(hi.x(), 201);
    EXPECT_LE(hi.y(), 101);
    const double widthShare = (hi.x() - lo.x()) / 200, heightShare = (hi.y() - lo.y()) / 100;
    EXPECT_GT(std::max(widthShare, heightShare), 0.85);

    // Another manipulator in place: nothing happens.
    osg::ref_ptr<osgGA::TrackballManipulator> other = new osgGA::TrackballManipulator;
    scene.kernel->setCameraManipulator(other.get(), false);
    const osg::Matrixd pose = other->getMatrix();
    EXPECT_EQ(lumevar::zoomToWindowBox(osg::Vec3d(10, 10, 0.5), osg::Vec3d(50, 50, 0.5),
                                       scene.kernel.get()),
              nullptr);
    EXPECT_EQ(other->getMatrix(), pose);
}

TEST(RubberBand, OverlayFollowsTheDragAndClearsOnRelease)
{
    KernelScene scene;
    ASSERT_NE(scene.kernel->frameSawHandler(), nullptr);
    ASSERT_NE(scene.kernel->frameScaleHandler(), nullptr);
    osg::ref_ptr<osg::Geometry> loop;
    ASSERT_TRUE(scene.kernel->frameSawHandler()->overlay.lock(loop));
    const auto event = [](osgGA::GUIEventAdapter::EventType type, int buttons, float x, float y) {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(type);
        ea->setButtonMask(buttons);
        ea->setInputRange(0, 0, 200, 100);
        ea->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
        ea->setX(x);
        ea->setY(y);
        return ea;
    };
    CFrameSawHandler* saw = scene.kernel->frameSawHandler();
    const auto vertex = [&](unsigned i) {
        return (*static_cast<osg::Vec3Array*>(loop->getVertexArray()))[i];
    };
    // Not in its mode: nothing.
    EXPECT_FALSE(saw->handle(*event(osgGA::GUIEventAdapter::PUSH, 1, 50, 50), *scene.kernel));
    EXPECT_FALSE(saw->selecting);
    scene.status.operationMode = lumevar::kOperationBoxSelect;
    // Left and right together draw no band.
    saw->handle(*event(osgGA::GUIEventAdapter::PUSH, 5, 50, 50), *scene.kernel);
    EXPECT_FALSE(saw->selecting);
    saw->handle(*event(osgGA::GUIEventAdapter::PUSH, 1, 50, 25), *scene.kernel);
    EXPECT_TRUE(saw->selecting);
    saw->handle(*event(osgGA::GUIEventAdapter::DRAG, 1, 150, 75), *scene.kernel);
    EXPECT_EQ(vertex(0), osg::Vec3(-0.5f, 0, -0.5f));
    EXPECT_EQ(vertex(2), osg::Vec3(0.5f, 0, 0.5f));
    saw->handle(*event(osgGA::GUIEventAdapter::RELEASE, 0, 150, 75), *scene.kernel);
    EXPECT_FALSE(saw->selecting);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(vertex(i), osg::Vec3());

    // The zoom band gets a new array while dragging and four zeros after.
    CFrameScaleHandler* scale = scene.kernel->frameScaleHandler();
    ASSERT_TRUE(scale->overlay.lock(loop));
    scene.status.operationMode = lumevar::kOperationZoomWindow;
    scale->handle(*event(osgGA::GUIEventAdapter::PUSH, 1, 20, 20), *scene.kernel);
    scale->handle(*event(osgGA::GUIEventAdapter::DRAG, 1, 60, 40), *scene.kernel);
    EXPECT_LT((vertex(2) - osg::Vec3(-0.4f, 0, -0.2f)).length(), 1e-6f);
    scale->handle(*event(osgGA::GUIEventAdapter::RELEASE, 0, 60, 40), *scene.kernel);
    EXPECT_FALSE(scale->zooming);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(vertex(i), osg::Vec3());

    // A click, or a band a pixel or two thin, leaves the camera where it is;
    // a band over the ground frames it.
    scene.origin->addChild(geodeOf(square(-50, -50, 100).get(), "ground"));
    CustomManipulator* main = scene.kernel->mainManipulator();
    ASSERT_EQ(scene.kernel->getCameraManipulator(), main);
    const osg::Matrixd pose = main->getMatrix();
    const struct {
        float x0, y0, x1, y1;
    } thin[] = {{100, 50, 100, 50}, {100, 50, 101, 51}, {40, 50, 160, 52}, {100, 20, 101, 80}};
    for (const auto& band : thin) {
        scale->handle(*event(osgGA::GUIEventAdapter::PUSH, 1, band.x0, band.y0), *scene.kernel);
        scale->handle(*event(osgGA::GUIEventAdapter::RELEASE, 0, band.x1, band.y1), *scene.kernel);
        EXPECT_FALSE(scale->zooming);
        EXPECT_EQ(main->getMatrix(), pose) << band.x0 << "," << band.y0 << " " << band.x1;
    }
    scale->handle(*event(osgGA::GUIEventAdapter::PUSH, 1, 80, 40), *scene.kernel);
    scale->handle(*event(osgGA::GUIEventAdapter::RELEASE, 0, 120, 60), *scene.kernel);
    EXPECT_NE(main->getMatrix(), pose);
}

TEST(HostModifiers, EachSideOfShiftAndControlKeepsItsBitAndAnUnknownSideSetsBoth)
{
    using E = vyplat::HostInputEvent;
    using G = osgGA::GUIEventAdapter;
    const struct {
        int host;
        int osg;
    } cases[] = {
        {0, 0},
        {E::ControlModifier, G::MODKEY_CTRL},
        {E::ControlModifier | E::LeftControlModifier, G::MODKEY_LEFT_CTRL},
        {E::ControlModifier | E::RightControlModifier, G::MODKEY_RIGHT_CTRL},
        {E::ControlModifier | E::LeftControlModifier | E::RightControlModifier, G::MODKEY_CTRL},
        {E::ShiftModifier, G::MODKEY_SHIFT},
        {E::ShiftModifier | E::LeftShiftModifier, G::MODKEY_LEFT_SHIFT},
        {E::ShiftModifier | E::RightShiftModifier | E::LeftControlModifier, G::MODKEY_RIGHT_SHIFT},
        {E::ShiftModifier | E::ControlModifier | E::LeftControlModifier | E::AltModifier,
         G::MODKEY_SHIFT | G::MODKEY_LEFT_CTRL | G::MODKEY_LEFT_ALT | G::MODKEY_RIGHT_ALT},
        // A side bit without its modifier held is stale: nothing.
        {E::RightControlModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumevar::toOsgModifiers(c.host), c.osg) << c.host;
}
