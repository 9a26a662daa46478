// The main manipulator's trackball computation against the scene-graph
// library's own, and zoom to extents of a box that is flat across the view.
#include <gtest/gtest.h>

#include "CustomManipulator.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

// The library trackball with the same size and orientation, opened up.
class LibraryTrackball : public osgGA::TrackballManipulator {
public:
    using osgGA::TrackballManipulator::trackball;
};

class OpenManipulator : public CustomManipulator {};

} // namespace

TEST(CustomManipulator, TrackballRotationIsTheLibrarys)
{
    osg::ref_ptr<OpenManipulator> ours = new OpenManipulator;
    osg::ref_ptr<LibraryTrackball> library = new LibraryTrackball;
    library->setTrackballSize(0.3);
    const osg::Quat orientation(0.7, osg::Vec3d(0.3, -0.5, 0.8));
    ours->setRotation(orientation);
    library->setRotation(orientation);
    struct Case {
        float p1x, p1y, p2x, p2y;
    } cases[] = {{0.1f, 0.0f, 0.0f, 0.0f},
                 {0.05f, 0.02f, -0.03f, 0.01f},
                 {0.5f, 0.4f, 0.45f, 0.41f},
                 {-0.9f, 0.9f, 0.9f, -0.9f},
                 {0.0f, 0.3f, 0.0f, 0.29f}};
    for (const Case& c : cases) {
        osg::Vec3d a1, a2;
        float angle1 = 0, angle2 = 0;
        const float result = ours->trackballRotation(a1, angle1, c.p1x, c.p1y, c.p2x, c.p2y);
        library->trackball(a2, angle2, c.p1x, c.p1y, c.p2x, c.p2y);
        EXPECT_NEAR(angle1, angle2, 1e-6);
        EXPECT_EQ(result, angle1);
        EXPECT_NEAR((a1 - a2).length(), 0.0, 1e-5);
    }
}

TEST(CustomManipulator, ZoomToAFlatBoxOnlyMovesTheCentre)
{
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    kernel->setupForWindow(nullptr);
    kernel->getCamera()->setViewport(0, 0, 640, 480);
    kernel->getCamera()->setProjectionMatrixAsPerspective(30, 640.0 / 480.0, 1, 10000);
    CustomManipulator* main = kernel->mainManipulator();
    main->setByInverseMatrix(
        osg::Matrixd::lookAt(osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0)));
    main->setPivotPoint(osg::Vec3d(1, 2, 3));
    const osg::Matrixd projection = kernel->getCamera()->getProjectionMatrix();
    const double distance = main->orbitDistance();
    // Flat in view x: the plane x = 4.
    main->zoomToExtents(QnDbExtents(QnGePoint(4, 0, 0), QnGePoint(4, 6, 2)));
    EXPECT_EQ(kernel->getCamera()->getProjectionMatrix(), projection);
    EXPECT_EQ(main->orbitDistance(), distance);
    EXPECT_EQ(main->getPivotPoint(), osg::Vec3d(1, 2, 3));
    // The centre moved onto the front face centre (4, 3, 2).
    EXPECT_TRUE((main->orbitCentre() - osg::Vec3d(4, 3, 2)).length() < 1e-9);
}
