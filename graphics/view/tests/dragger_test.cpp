// Draggers shown in a window: the container keeps a dragger's size on the
// screen at any camera distance.
#include <gtest/gtest.h>
#include <osgManipulator/TranslateAxisDragger>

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
