// The clip box and planes driven through the status table on a kernel
// without a window: which planes cut, where, and the reuse of their nodes.
#include <cmath>

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include "DragClipHandler.h"
#include "LumevarViewStatus.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

struct ClipScene {
    lumevar::LocalViewStatus status;
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    osg::ref_ptr<osg::MatrixTransform> local = new osg::MatrixTransform;

    explicit ClipScene(const osg::Vec3d& at)
    {
        kernel->setStatusControl(&status);
        kernel->setupForWindow(nullptr);
        local->setMatrix(osg::Matrixd::translate(at));
        kernel->sceneObject()->sceneRoot()->addChild(local.get());
    }
    // A box between lo and hi, relative to the local origin.
    void addBox(const osg::Vec3& lo, const osg::Vec3& hi)
    {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(new osg::ShapeDrawable(
            new osg::Box((lo + hi) * 0.5f, hi.x() - lo.x(), hi.y() - lo.y(), hi.z() - lo.z())));
        local->addChild(geode.get());
    }
    DragCliphandler* clip() const { return kernel->clipHandler(); }
    void set(int mode, int drag)
    {
        status.operationMode = mode;
        status.drag = drag;
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(osgGA::GUIEventAdapter::FRAME);
        clip()->handle(*ea, *kernel);
    }
    // The planes of a kind's clip node as (number, equation).
    std::vector<std::pair<unsigned, osg::Vec4d>> planes(int kind) const
    {
        std::vector<std::pair<unsigned, osg::Vec4d>> out;
        if (osg::ClipNode* node = clip()->clipNode(kind))
            for (unsigned i = 0; i < node->getNumClipPlanes(); ++i)
                out.emplace_back(node->getClipPlane(i)->getClipPlaneNum(),
                                 node->getClipPlane(i)->getClipPlane());
        return out;
    }
};

void expectPlanes(const std::vector<std::pair<unsigned, osg::Vec4d>>& actual,
                  const std::vector<std::pair<unsigned, osg::Vec4d>>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << what;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[i].second[k], expected[i].second[k], 1e-6)
                << what << " plane " << i << " term " << k;
    }
}

} // namespace

TEST(DragCliphandler, PlanesCutAboveTheCentreAndTheBoxFitsTheScene)
{
    for (const osg::Vec3d& at : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 120)}) {
        ClipScene s(at);
        ASSERT_NE(s.clip(), nullptr);
        EXPECT_EQ(s.clip()->clippedGroup()->getName(), "clipped_subgraph");
        s.addBox(osg::Vec3(0, 0, 0), osg::Vec3(10, 20, 30));
        const osg::Vec3d centre = at + osg::Vec3d(5, 10, 15);

        // Across x: everything above the centre's x is cut.
        s.set(lumevar::kOperationClipX, 1);
        ASSERT_TRUE(s.clip()->active());
        expectPlanes(s.planes(20), {{1u, {-1, 0, 0, centre.x()}}}, "x");
        EXPECT_EQ(s.clip()->clippedGroup()->getStateSet(), s.clip()->clipNode(20)->getStateSet());
        EXPECT_NE(s.clip()->dragger(20)->getNodeMask(), 0u);
        const osg::Matrixd placed = s.clip()->dragger(20)->getMatrix();
        EXPECT_LT((placed.getTrans() - centre).length(), 1e-6);
        EXPECT_NEAR(placed.getScale().x(), 10.0, 1e-9);

        // Across y instead: the x cut goes, its dragger hides.
        s.set(lumevar::kOperationClipY, 1);
        EXPECT_EQ(s.clip()->currentKind(), 21);
        EXPECT_TRUE(s.planes(20).empty());
        EXPECT_EQ(s.clip()->dragger(20)->getNodeMask(), 0u);
        expectPlanes(s.planes(21), {{3u, {0, -1, 0, centre.y()}}}, "y");

        // Remove while the mode still names the shown cut: nothing changes;
        // with another mode the cut goes.
        s.set(lumevar::kOperationClipY, 3);
        EXPECT_TRUE(s.clip()->active());
        EXPECT_EQ(s.planes(21).size(), 1u);
        s.set(lumevar::kOperationOrbit, 3);
        EXPECT_FALSE(s.clip()->active());
        EXPECT_TRUE(s.planes(21).empty());

        // The box, twice: the same nodes, fitted to the scene of the moment.
        s.set(lumevar::kOperationClipBox, 1);
        const osg::Vec3d lo = at, hi = at + osg::Vec3d(10, 20, 30);
        expectPlanes(s.planes(19),
                     {{0u, {1, 0, 0, -lo.x()}},
                      {1u, {-1, 0, 0, hi.x()}},
                      {2u, {0, 1, 0, -lo.y()}},
                      {3u, {0, -1, 0, hi.y()}},
                      {4u, {0, 0, 1, -lo.z()}},
                      {5u, {0, 0, -1, hi.z()}}},
                     "box");
        osg::ClipNode* first = s.clip()->clipNode(19);
        s.set(lumevar::kOperationOrbit, 3);
        s.addBox(osg::Vec3(0, 0, 0), osg::Vec3(40, 20, 30));
        s.set(lumevar::kOperationClipBox, 1);
        EXPECT_EQ(s.clip()->clipNode(19), first);
        ASSERT_EQ(s.planes(19).size(), 6u);
        EXPECT_NEAR(s.planes(19)[1].second.w(), at.x() + 40, 1e-6);
        // Leaving the clip modes keeps the shown cut.
        s.set(lumevar::kOperationPick, 1);
        EXPECT_TRUE(s.clip()->active());
        EXPECT_EQ(s.planes(19).size(), 6u);
    }
}

TEST(DragCliphandler, AnEmptySceneWaitsForAModel)
{
    ClipScene s{osg::Vec3d()};
    s.set(lumevar::kOperationClipZ, 1);
    EXPECT_FALSE(s.clip()->active());
    EXPECT_TRUE(s.planes(22).empty());
    // Once there is something to cut, the next event shows the cut.
    s.addBox(osg::Vec3(-1, -1, -4), osg::Vec3(1, 1, 4));
    s.set(lumevar::kOperationClipZ, 1);
    ASSERT_TRUE(s.clip()->active());
    expectPlanes(s.planes(22), {{5u, {0, 0, -1, 0}}}, "z");
    const osg::Matrixd placed = s.clip()->dragger(22)->getMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(placed(i, j)));
}

#include "view_test_support.h"

namespace {

bool isRed(QRgb c) { return qRed(c) > 120 && qGreen(c) < 80 && qBlue(c) < 80; }

} // namespace

TEST(DragCliphandlerWindow, APlaneCutShowsTheBackgroundAndMovesWithItsDragger)
{
    viewtest::HostedView v(640, 480, viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(20, 20, 20)));
    v.kernel->setBackgroundColor(30, 60, 90);
    // Looking north at the box: world x runs to the right of the window.
    v.kernel->postCameraEvent(osg::Vec3d(0, -80, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    auto* status = dynamic_cast<lumevar::LocalViewStatus*>(v.kernel->statusControl());
    ASSERT_NE(status, nullptr);
    osg::Camera* camera = v.kernel->getCamera();
    const auto pixelAt = [&](const QImage& image, double x) {
        const osg::Vec3d w = viewtest::project(camera, osg::Vec3d(x, -10, 5));
        return image.pixel(int(w.x()), image.height() - 1 - int(w.y()));
    };
    QImage whole = v.grab();
    EXPECT_TRUE(isRed(pixelAt(whole, -5)));
    EXPECT_TRUE(isRed(pixelAt(whole, 5)));

    status->operationMode = lumevar::kOperationClipX;
    status->drag = 1;
    v.grab(); // the handler acts on the frame's events
    const QImage cut = v.grab();
    viewtest::keepPicture(cut, "clip_plane_x.png");
    EXPECT_TRUE(isRed(pixelAt(cut, -5)));
    EXPECT_TRUE(isRed(pixelAt(cut, -1.5)));
    const QRgb beyond = pixelAt(cut, 5);
    EXPECT_NEAR(qRed(beyond), 30, 2);
    EXPECT_NEAR(qGreen(beyond), 60, 2);
    EXPECT_NEAR(qBlue(beyond), 90, 2);

    // The user presses on the plane's square through the kept half of the
    // box, at the centre, and drags to x = -6: the cut follows. The view
    // looks a little from the left so the plane is not seen edge on.
    v.kernel->postCameraEvent(osg::Vec3d(-30, -80, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    v.grab();
    const auto windowOf = [&](const osg::Vec3d& world) {
        const osg::Vec3d w = viewtest::project(camera, world);
        return QPointF(w.x(), v.widget->height() - w.y());
    };
    const QPointF from = windowOf(osg::Vec3d(0, 0, 0));
    const QPointF to = windowOf(osg::Vec3d(-6, 0, 0));
    const osg::Vec3d eyeBefore = viewtest::poseOf(camera).eye;
    v.drag(Qt::LeftButton, from, to);
    const QImage moved = v.grab();
    viewtest::keepPicture(moved, "clip_plane_x_moved.png");
    EXPECT_TRUE(isRed(pixelAt(moved, -8)));
    EXPECT_FALSE(isRed(pixelAt(moved, -4)));
    EXPECT_FALSE(isRed(pixelAt(moved, 5)));
    // The camera stayed where it was.
    EXPECT_LT((viewtest::poseOf(camera).eye - eyeBefore).length(), 1e-9);
}
