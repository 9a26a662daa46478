// Draggers shown in a window: the container keeps a dragger's size on the
// screen at any camera distance.
#include <gtest/gtest.h>
#include <osg/ShapeDrawable>
#include <osgManipulator/TranslateAxisDragger>

#include "AxisDraggers.h"

#include "DraggerContainer.h"
#include "view_test_support.h"

TEST(DraggerContainer, KeepsTheDraggersPixelSizeAtAnyDistance)
{
    for (const osg::Vec3d& at : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 40)}) {
        viewtest::HostedView v(400, 300, nullptr);
        osg::ref_ptr<osgManipulator::TranslateAxisDragger> dragger =
            new osgManipulator::TranslateAxisDragger;
        dragger->setupDefaultGeometry();
        // A turn that the container drops; the position stays.
        dragger->setMatrix(osg::Matrixd::rotate(0.7, osg::Z_AXIS) * osg::Matrixd::translate(at));
        osg::ref_ptr<DraggerContainer> container = new DraggerContainer;
        container->setDragger(dragger.get());
        container->setDragger(dragger.get());
        EXPECT_EQ(container->getNumChildren(), 1u);
        v.kernel->sceneObject()->root()->addChild(container.get());

        osg::Camera* camera = v.kernel->getCamera();
        double extents[2] = {0, 0};
        const double distances[2] = {50, 400};
        for (int i = 0; i < 2; ++i) {
            v.kernel->postCameraEvent(at + osg::Vec3d(0, -distances[i], 0), at, osg::Vec3d(0, 0, 1),
                                      nullptr, nullptr, osg::Matrixd::identity());
            v.grab();
            v.grab();
            const osg::Matrixd m = dragger->getMatrix();
            EXPECT_LT((m.getTrans() - at).length(), 1e-6) << i;
            const double s = m.getScale().x();
            EXPECT_NEAR(m.getScale().y(), s, 1e-9 * s);
            EXPECT_NEAR(m(0, 1), 0.0, 1e-12) << "the turn is dropped";
            const osg::Vec3d a = viewtest::project(camera, at - osg::Vec3d(0.48 * s, 0, 0));
            const osg::Vec3d b = viewtest::project(camera, at + osg::Vec3d(0.48 * s, 0, 0));
            extents[i] = (b - a).length();
        }
        EXPECT_GT(extents[0], 20.0);
        EXPECT_NEAR(extents[0], extents[1], 2.0);

        // Switched off, the container leaves the dragger as it is.
        container->active = false;
        dragger->setMatrix(osg::Matrixd::translate(at));
        v.grab();
        EXPECT_EQ(dragger->getMatrix(), osg::Matrixd::translate(at));
    }
}

namespace {

// A translate-axis dragger of size 10 at the origin, handling the window's
// events, seen from -y with a box of the model in front of its x arrow.
struct ArrowBehindABox {
    viewtest::HostedView v{400, 300, nullptr};
    osg::ref_ptr<osg::MatrixTransform> moved = new osg::MatrixTransform;

    explicit ArrowBehindABox(osgManipulator::Dragger* dragger)
    {
        osg::ref_ptr<osg::Geode> box = new osg::Geode;
        box->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(5, -30, 0), 4, 2, 4)));
        v.kernel->sceneObject()->sceneRoot()->addChild(box.get());
        dragger->setupDefaultGeometry();
        dragger->setMatrix(osg::Matrixd::scale(10, 10, 10));
        dragger->addTransformUpdating(moved.get());
        dragger->setHandleEvents(true);
        v.kernel->sceneObject()->root()->addChild(dragger);
        v.kernel->postCameraEvent(osg::Vec3d(0, -100, 0), osg::Vec3d(), osg::Vec3d(0, 0, 1),
                                  nullptr, nullptr, osg::Matrixd::identity());
        v.grab();
        v.grab();
    }
    QPointF windowOf(const osg::Vec3d& world)
    {
        const osg::Vec3d w = viewtest::project(v.kernel->getCamera(), world);
        return QPointF(w.x(), v.widget->height() - w.y());
    }
    osg::Vec3d eye() { return viewtest::poseOf(v.kernel->getCamera()).eye; }
};

} // namespace

// Only the dragger that looks at every hit along the mouse ray is grabbed
// through the model in front of it.
TEST(AxisDraggers, AreGrabbedThroughTheModelInFrontOfThem)
{
    const osg::Vec3d onArrow(5, 0, 0), along(8, 0, 3);
    {
        // The library's own dragger sees only the box: the drag turns the view.
        osg::ref_ptr<osgManipulator::TranslateAxisDragger> plain =
            new osgManipulator::TranslateAxisDragger;
        ArrowBehindABox scene(plain.get());
        scene.v.drag(Qt::LeftButton, scene.windowOf(onArrow), scene.windowOf(along));
        scene.v.grab();
        EXPECT_EQ(scene.moved->getMatrix(), osg::Matrixd::identity());
        EXPECT_FALSE(plain->getDraggerActive());
    }

    osg::ref_ptr<lumevar::TransAxisDraggerPlus> dragger = new lumevar::TransAxisDraggerPlus;
    ArrowBehindABox scene(dragger.get());
    const osg::Vec3d eye = scene.eye();
    // Through the box onto the x arrow: grabbed, and the drag moves along x
    // only; the view stays.
    scene.v.drag(Qt::LeftButton, scene.windowOf(onArrow), scene.windowOf(along));
    scene.v.grab();
    const osg::Vec3d moveBy = scene.moved->getMatrix().getTrans();
    EXPECT_NEAR(moveBy.x(), 3.0, 0.2);
    EXPECT_NEAR(moveBy.y(), 0.0, 1e-9);
    EXPECT_NEAR(moveBy.z(), 0.0, 1e-9);
    EXPECT_LT((scene.eye() - eye).length(), 1e-9);
    // The release ended the drag.
    EXPECT_FALSE(dragger->getDraggerActive());

    // With an activation modifier, a press without it is not taken.
    dragger->setActivationModKeyMask(osgGA::GUIEventAdapter::MODKEY_CTRL);
    scene.v.drag(Qt::LeftButton, scene.windowOf(onArrow + moveBy),
                 scene.windowOf(onArrow + moveBy + osg::Vec3d(2, 0, 0)));
    scene.v.grab();
    EXPECT_EQ(scene.moved->getMatrix().getTrans(), moveBy);
}
