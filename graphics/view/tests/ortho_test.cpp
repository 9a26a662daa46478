// The orthographic manipulator driven with synthetic events: window and
// world mapping, the wheel about the cursor, middle-button panning, resizing
// (a minimised window included) and zooming to rectangles.
#include <cmath>

#include <gtest/gtest.h>
#include <osg/Camera>

#include "CustomManipulatorOrtho3D.h"
#include "LumevarViewStatus.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

struct QuietAdapter : osgGA::GUIActionAdapter {
    void requestRedraw() override {}
    void requestContinuousUpdate(bool) override {}
    void requestWarpPointer(float, float) override {}
};

// A mouse event at a window point (pixels from the top left) of a 400 x 300
// window, in the library's y-up frame.
osg::ref_ptr<osgGA::GUIEventAdapter> at(osgGA::GUIEventAdapter::EventType type, double x, double y,
                                        int buttons = 0)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(type);
    ea->setInputRange(0, 0, 400, 300);
    ea->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
    ea->setX(float(x));
    ea->setY(float(300 - y));
    ea->setButtonMask(buttons);
    return ea;
}

osg::ref_ptr<osgGA::GUIEventAdapter> wheel(double x, double y,
                                           osgGA::GUIEventAdapter::ScrollingMotion motion)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = at(osgGA::GUIEventAdapter::SCROLL, x, y);
    ea->setScrollingMotion(motion);
    return ea;
}

struct Ortho {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    osg::ref_ptr<CustomManipulatorOrtho3D> m = new CustomManipulatorOrtho3D;
    QuietAdapter aa;
    Ortho()
    {
        m->setCamera(camera.get());
        m->setWindow(400, 300);
        m->setOrthoSize(400, 300);
    }
    double width() const { return m->orthoVolume().right - m->orthoVolume().left; }
    double height() const { return m->orthoVolume().top - m->orthoVolume().bottom; }
};

} // namespace

TEST(CustomManipulatorOrtho3D, WindowAndWorldAndTheCameraVolume)
{
    Ortho o;
    double left, right, bottom, top, zNear, zFar;
    ASSERT_TRUE(o.camera->getProjectionMatrixAsOrtho(left, right, bottom, top, zNear, zFar));
    EXPECT_NEAR(left, -200, 1e-9);
    EXPECT_NEAR(top, 150, 1e-9);
    EXPECT_NEAR(zFar, 1000, 1e-9);
    // The top left pixel is the volume's left and top.
    EXPECT_EQ(o.m->windowToWorld(0, 0), osg::Vec3d(-200, 150, 0));
    EXPECT_EQ(o.m->windowToWorld(400, 300), osg::Vec3d(200, -150, 0));
    int wx = 0, wy = 0;
    o.m->worldToWindow(-100, 75, wx, wy);
    EXPECT_EQ(wx, 100);
    EXPECT_EQ(wy, 75);
    EXPECT_DOUBLE_EQ(o.m->pixelsToWorldLength(-10), -10.0);
    EXPECT_DOUBLE_EQ(o.m->pixelsToWorldLength(0), 0.0);
    // A size that is not above 0 changes nothing.
    o.m->setOrthoSize(0, 50);
    EXPECT_DOUBLE_EQ(o.width(), 400);
    // The camera stands at the stored pose.
    o.m->setViewByLookAt(osg::Vec3d(5e5, 3.5e6, 100), osg::Vec3d(5e5, 3.5e6, 0),
                         osg::Vec3d(0, 1, 0));
    EXPECT_EQ(o.m->getMatrix().getTrans(), osg::Vec3d(5e5, 3.5e6, 100));
}

TEST(CustomManipulatorOrtho3D, WheelZoomsAboutTheCursorAndMiddleDragPans)
{
    Ortho o;
    const osg::Vec3d under = o.m->windowToWorld(100, 75);
    EXPECT_TRUE(o.m->handle(*wheel(100, 75, osgGA::GUIEventAdapter::SCROLL_UP), o.aa));
    EXPECT_NEAR(o.width(), 360, 1e-9);
    EXPECT_TRUE(o.m->handle(*wheel(100, 75, osgGA::GUIEventAdapter::SCROLL_DOWN), o.aa));
    EXPECT_NEAR(o.width(), 400 * 0.99, 1e-9);
    EXPECT_NEAR(o.height(), 300 * 0.99, 1e-9);
    EXPECT_LT((o.m->windowToWorld(100, 75) - under).length(), 1e-9);

    // A left drag leaves the volume; a middle drag of 20 pixels right and 10
    // down moves the world with the cursor.
    const auto before = o.m->orthoVolume();
    const double perPixel = o.width() / 400;
    o.m->handle(*at(osgGA::GUIEventAdapter::PUSH, 200, 150, 1), o.aa);
    o.m->handle(*at(osgGA::GUIEventAdapter::DRAG, 220, 160, 1), o.aa);
    EXPECT_EQ(o.m->orthoVolume().left, before.left);
    o.m->handle(*at(osgGA::GUIEventAdapter::RELEASE, 220, 160, 0), o.aa);
    const osg::Vec3d grabbed = o.m->windowToWorld(200, 150);
    o.m->handle(*at(osgGA::GUIEventAdapter::PUSH, 200, 150, 2), o.aa);
    o.m->handle(*at(osgGA::GUIEventAdapter::DRAG, 220, 160, 2), o.aa);
    EXPECT_NEAR(o.m->orthoVolume().left, before.left - 20 * perPixel, 1e-9);
    EXPECT_LT((o.m->windowToWorld(220, 160) - grabbed).length(), 1e-9);
}

TEST(CustomManipulatorOrtho3D, ResizeKeepsTheScaleAndAMinimisedWindowIsHarmless)
{
    Ortho o;
    const auto resize = [&](int w, int h, int x = 0, int y = 0) {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(osgGA::GUIEventAdapter::RESIZE);
        ea->setWindowRectangle(x, y, w, h);
        return o.m->handle(*ea, o.aa);
    };
    // Minimised: nothing divides by zero, the volume stays.
    EXPECT_TRUE(resize(0, 0));
    EXPECT_DOUBLE_EQ(o.width(), 400);
    // Wider and taller to the right and down: more world, the same scale.
    EXPECT_TRUE(resize(600, 450));
    EXPECT_NEAR(o.m->orthoVolume().left, -200, 1e-9);
    EXPECT_NEAR(o.m->orthoVolume().top, 150, 1e-9);
    EXPECT_NEAR(o.width(), 600, 1e-9);
    EXPECT_NEAR(o.height(), 450, 1e-9);
    // Moved 30 pixels right on the screen: the world stays put there.
    EXPECT_TRUE(resize(600, 450, 30, 0));
    EXPECT_NEAR(o.m->orthoVolume().left, -170, 1e-9);

    // A window without pixels zooms nowhere and maps to the volume's centre.
    o.m->setWindow(0, 0);
    const double before = o.m->orthoVolume().left;
    o.m->zoomToWorldRect({0, 0, 10, 10});
    o.m->handle(*wheel(10, 10, osgGA::GUIEventAdapter::SCROLL_UP), o.aa);
    EXPECT_EQ(o.m->orthoVolume().left, before);
    EXPECT_TRUE(std::isfinite(o.m->windowToWorld(5, 5).x()));
}

TEST(CustomManipulatorOrtho3D, ZoomToARectangleKeepsTheWindowsAspect)
{
    Ortho o;
    // Wider than the window: the height stays, the width is cropped.
    o.m->zoomToWorldRect({0, 0, 100, 10});
    EXPECT_NEAR(o.height(), 10, 1e-9);
    EXPECT_NEAR(o.width(), 10 * 400.0 / 300.0, 1e-9);
    EXPECT_NEAR(o.m->orthoVolume().left + o.width() / 2, 50, 1e-9);
    // A window rectangle: its top left and bottom right become the corners.
    o.m->setOrthoSize(400, 300);
    o.m->zoomToWindowRect({0, 0, 200, 150});
    EXPECT_NEAR(o.m->orthoVolume().left, -200, 1e-9);
    EXPECT_NEAR(o.m->orthoVolume().top, 150, 1e-9);
    EXPECT_NEAR(o.width(), 200, 1e-9);
}

TEST(CustomManipulatorOrtho3D, IsTheKernelsOrthographicManipulator)
{
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    lumevar::LocalViewStatus status;
    kernel->setStatusControl(&status);
    kernel->setupForWindow(nullptr);
    ASSERT_GT(kernel->manipulatorList().size(), 7u);
    EXPECT_NE(dynamic_cast<CustomManipulatorOrtho3D*>(kernel->manipulatorList()[7].get()), nullptr);
}
