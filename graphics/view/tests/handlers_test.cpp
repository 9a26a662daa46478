// The base operation handler and the camera user-event handler, driven with
// events directly (no window).
#include <gtest/gtest.h>
#include <osg/LightModel>
#include <osgGA/EventQueue>

#include "BaseHandler.h"
#include "CustomManipulator.h"
#include "LumevarViewServices.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

// Drives a kernel that has no window. The kernel is given the address of `status`, so `status` is
// declared first and outlives it: members are destroyed in reverse order.
struct Fixture {
    lumevar::LocalViewStatus status;
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    Fixture()
    {
        kernel->setStatusControl(&status);
        kernel->setupForWindow(nullptr);
        kernel->getCamera()->setViewport(0, 0, 640, 480);
    }
    // Calls the base handler directly, past the event queue, and returns whether it reports the
    // key as handled. The event carries nothing but its type and key.
    bool key(int k)
    {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
        ea->setKey(k);
        return kernel->baseOperHandler()->handle(*ea, *kernel);
    }
    // A change of `status.navigation` switches the manipulator when the handler sees a frame
    // event, so tests write the mode first and then call this.
    bool frameEvent()
    {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(osgGA::GUIEventAdapter::FRAME);
        return kernel->baseOperHandler()->handle(*ea, *kernel);
    }
    // Runs the kernel's own user events through the camera handler.
    void deliverUserEvents()
    {
        osgGA::EventQueue::Events events;
        // Taking the events empties the queue, so a second call delivers only what was posted
        // since.
        kernel->getEventQueue()->takeEvents(events);
        for (auto& event : events) {
            auto* ea = event->asGUIEventAdapter();
            // The queue holds general events; one that is no GUI event gives null here and is
            // skipped.
            if (!ea)
                continue;
            for (auto& handler : kernel->getEventHandlers())
                if (auto* h = dynamic_cast<ViewOperHandles*>(handler.get()))
                    h->handle(*ea, *kernel);
        }
    }
};

} // namespace

TEST(BaseOperHandler, NavigationModeSwitchesTheManipulatorAndKeepsTheView)
{
    Fixture f;
    // A manipulator's matrix is the inverse of the view matrix, so its translation is the eye,
    // here (1, -30, 5). The check after the loop compares that translation.
    f.kernel->mainManipulator()->setByMatrix(osg::Matrixd::inverse(
        osg::Matrixd::lookAt(osg::Vec3d(1, -30, 5), osg::Vec3d(1, 0, 5), osg::Vec3d(0, 0, 1))));
    const osg::Matrixd before = f.kernel->getCameraManipulator()->getMatrix();
    // The mode is not the index in the manipulator list: mode 2 takes entry 1 and mode 5 takes
    // entry 8. Mode 0 must stay last, as the checks after the loop expect the main manipulator.
    struct Case {
        int mode, index;
    } cases[] = {{2, 1}, {1, 2}, {3, 4}, {4, 5}, {5, 8}, {0, 0}};
    for (const Case& c : cases) {
        f.status.navigation = c.mode;
        // The switch happens although the handler reports the frame event as not handled.
        EXPECT_FALSE(f.frameEvent());
        EXPECT_EQ(f.kernel->getCameraManipulator(), f.kernel->manipulatorList()[c.index].get())
            << "mode " << c.mode;
        EXPECT_EQ(f.kernel->baseOperHandler()->currentIndex, c.index);
    }
    // Back on the orbit: the camera stands where it stood.
    EXPECT_TRUE(
        (f.kernel->getCameraManipulator()->getMatrix().getTrans() - before.getTrans()).length() <
        1e-6);
    // An unknown mode switches nothing.
    f.status.navigation = 7;
    f.frameEvent();
    EXPECT_EQ(f.kernel->getCameraManipulator(), f.kernel->mainManipulator());
}

TEST(BaseOperHandler, LightKeysActOnlyWhileOrbiting)
{
    Fixture f;
    osg::ref_ptr<osg::LightModel> model = new osg::LightModel;
    model->setAmbientIntensity(osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    f.kernel->getCamera()->getOrCreateStateSet()->setAttribute(model.get());
    // Each press adds 0.1 to the colour parts, 0.2 to 0.5 in three, and leaves alpha at 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(f.key('z'));
    EXPECT_NEAR(model->getAmbientIntensity().r(), 0.5f, 1e-6);
    EXPECT_NEAR(model->getAmbientIntensity().b(), 0.5f, 1e-6);
    EXPECT_EQ(model->getAmbientIntensity().a(), 1.0f);
    const osg::Vec4 diffuse = f.kernel->getLight()->getDiffuse();
    f.key('m');
    EXPECT_NEAR(f.kernel->getLight()->getDiffuse().g(), diffuse.g() + 0.1f, 1e-6);
    const float y = f.kernel->getLight()->getPosition().y();
    f.key('p');
    EXPECT_NEAR(f.kernel->getLight()->getPosition().y(), y - 0.1f, 1e-6);

    // While walking (first person) or dragging entities the letters belong
    // to them.
    f.status.navigation = 5;
    f.key('a');
    EXPECT_NEAR(model->getAmbientIntensity().r(), 0.5f, 1e-6);
    // Navigation goes back to 0 so that operation mode 15 alone can hold the key back.
    f.status.navigation = 0;
    f.status.operationMode = 15;
    f.key('a');
    EXPECT_NEAR(model->getAmbientIntensity().r(), 0.5f, 1e-6);
    // The same key now takes 0.5 to 0.4, which shows that the modes blocked it before.
    f.status.operationMode = 11;
    f.key('a');
    EXPECT_NEAR(model->getAmbientIntensity().r(), 0.4f, 1e-6);
}

TEST(BaseOperHandler, EscapeClearsTheSelectionWhenAsked)
{
    Fixture f;
    int cleared = 0;
    // The hook is shared by the whole program and refers to a local counter, so it is reset before
    // the test ends.
    lumevar::viewServices().clearSelection = [&cleared] { ++cleared; };
    f.key(osgGA::GUIEventAdapter::KEY_Escape);
    EXPECT_EQ(cleared, 1);
    f.status.escape = 9;
    f.key(osgGA::GUIEventAdapter::KEY_Escape);
    EXPECT_EQ(cleared, 1);
    lumevar::viewServices().clearSelection = nullptr;
}

TEST(ViewOperHandles, CameraAndValueEvents)
{
    Fixture f;
    CustomManipulator* main = f.kernel->mainManipulator();
    // With an identity matrix the eye, centre and up vectors set the pose, and the home position
    // with it.
    f.kernel->postCameraEvent(osg::Vec3d(0, -10, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    f.deliverUserEvents();
    osg::Vec3d eye, centre, up;
    main->getHomePosition(eye, centre, up);
    EXPECT_EQ(eye, osg::Vec3d(0, -10, 0));
    EXPECT_TRUE((main->getMatrix().getTrans() - osg::Vec3d(0, -10, 0)).length() < 1e-9);

    // A whole view matrix freezes the camera; a wheel step then moves only
    // the hidden orbit, and the kernel's restore keeps the frozen pose.
    const osg::Matrixd view =
        osg::Matrixd::lookAt(osg::Vec3d(7, 7, 7), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    f.kernel->postCameraEvent(osg::Vec3d(), osg::Vec3d(), osg::Vec3d(), nullptr, nullptr, view);
    f.deliverUserEvents();
    EXPECT_TRUE(main->usesFixedMatrix());
    EXPECT_TRUE((main->getInverseMatrix().getTrans() - view.getTrans()).length() < 1e-9);
    osg::ref_ptr<osgGA::GUIEventAdapter> wheel = new osgGA::GUIEventAdapter;
    wheel->setEventType(osgGA::GUIEventAdapter::SCROLL);
    wheel->setScrollingMotion(osgGA::GUIEventAdapter::SCROLL_UP);
    wheel->setX(320);
    wheel->setY(240);
    // This range puts (320, 240) in the middle of the window, (0, 0) in normalised coordinates.
    wheel->setInputRange(0, 0, 640, 480);
    main->handle(*wheel, *f.kernel);
    EXPECT_TRUE((main->getInverseMatrix().getTrans() - view.getTrans()).length() < 1e-9);
    // No viewer frame runs here to copy the manipulator's matrix to the camera, so the test does
    // it before the restore.
    f.kernel->getCamera()->setViewMatrix(main->getInverseMatrix());
    f.kernel->restoreMainManipulator();
    EXPECT_FALSE(main->usesFixedMatrix());
    EXPECT_TRUE((main->getInverseMatrix().getTrans() - view.getTrans()).length() < 1e-9);

    // A value event sets the frustum.
    f.kernel->postValueEvent(-2, 2, -1, 1, 3, 300);
    f.deliverUserEvents();
    double l, r, b, t, n, fa;
    ASSERT_TRUE(f.kernel->getCamera()->getProjectionMatrixAsFrustum(l, r, b, t, n, fa));
    EXPECT_NEAR(l, -2, 1e-9);
    EXPECT_NEAR(t, 1, 1e-9);
    EXPECT_NEAR(n, 3, 1e-9);
    // The far plane is read back by dividing by a small difference, 1 - 303/297 or about -0.02,
    // which magnifies rounding; hence the wider tolerance.
    EXPECT_NEAR(fa, 300, 1e-6);

    // With the first-person manipulator current, a value event does nothing.
    f.status.navigation = 5;
    // The frame event makes the first-person manipulator current; setting the mode alone would
    // leave the main one in place and the frustum would change.
    f.frameEvent();
    f.kernel->postValueEvent(-9, 9, -9, 9, 1, 10);
    f.deliverUserEvents();
    ASSERT_TRUE(f.kernel->getCamera()->getProjectionMatrixAsFrustum(l, r, b, t, n, fa));
    EXPECT_NEAR(l, -2, 1e-9);
}
