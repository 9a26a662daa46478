// A view hosted in a native GL window under Xvfb: the model shows, the camera
// moves by the navigation formulas and the frame follows, resizes re-render,
// the background and lights are those of the view.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <osg/LightSource>

#include "LumevarViewServices.h"
#include "view_test_support.h"

using viewtest::HostedView;

namespace {

// The box (0,0,0)-(10,4,2), red, seen from the front (-y) at a distance.
osg::Node* frontBox() { return viewtest::makeBox(osg::Vec3(5, 2, 1), osg::Vec3(10, 4, 2)); }

void lookFromFront(HostedView& v)
{
    v.kernel->postCameraEvent(osg::Vec3d(5, -40, 1), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
}

bool near(const osg::Vec3d& a, const osg::Vec3d& b, double tol) { return (a - b).length() <= tol; }

} // namespace

// The processors the calling thread may run on.
cpu_set_t threadProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    return set;
}

TEST(ViewWindow, DrawingLeavesTheThreadOnTheProcessorsItWasGiven)
{
    // The thread is given every processor there is but the first, whatever
    // views of earlier tests did to it (the system may grant fewer): the
    // library would tie it to the first one, or free it to run on all.
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 1; i < online && i < CPU_SETSIZE; ++i)
        CPU_SET(i, &wanted);
    if (CPU_COUNT(&wanted) < 1 ||
        pthread_setaffinity_np(pthread_self(), sizeof(wanted), &wanted) != 0)
        GTEST_SKIP() << "one processor: nothing to tie the thread to";
    const cpu_set_t given = threadProcessors();
    // A hosted view realized and drawn, then an image off the window.
    {
        HostedView v(160, 120, frontBox());
        lookFromFront(v);
        osg::ref_ptr<osg::Image> image = new osg::Image;
        ASSERT_TRUE(v.kernel->renderToImage(*image, 64, 48));
        const cpu_set_t after = threadProcessors();
        EXPECT_TRUE(CPU_EQUAL(&after, &given))
            << CPU_COUNT(&after) << " of " << CPU_COUNT(&given) << " processors left";
    }
    // An off-screen view realizes its own buffer at once.
    {
        osg::ref_ptr<QnGpOsgViewKernelGs> offscreen = new QnGpOsgViewKernelGs;
        offscreen->initOffscreenViewer();
        ASSERT_TRUE(offscreen->isRealized());
        const cpu_set_t after = threadProcessors();
        EXPECT_TRUE(CPU_EQUAL(&after, &given))
            << CPU_COUNT(&after) << " of " << CPU_COUNT(&given) << " processors left off screen";
    }
    // Every processor given back for the tests after this one.
    for (long i = 0; i < online && i < CPU_SETSIZE; ++i)
        CPU_SET(i, &wanted);
    pthread_setaffinity_np(pthread_self(), sizeof(wanted), &wanted);
}

TEST(ViewWindow, AGradientBackgroundIsDrawnAcrossTheWindow)
{
    HostedView v(200, 160, nullptr);
    v.kernel->setBackgroundColor(30, 60, 90);
    const QImage plain = v.grab();
    EXPECT_EQ(viewtest::fractionUnlike(plain, 0, 0), 0.0);
    EXPECT_EQ(plain.pixel(100, 80) & 0xFFFFFF, 0x1E3C5Au);
    // Black along the bottom edge, white along the top one.
    auto* quad = v.kernel->backgroundCamera()->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    for (float c : {0.0f, 0.0f, 1.0f, 1.0f})
        colours->push_back(osg::Vec4(c, c, c, 1));
    quad->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
    const QImage gradient = v.grab();
    EXPECT_LT(qRed(gradient.pixel(100, 158)), 10);
    EXPECT_GT(qRed(gradient.pixel(100, 1)), 245);
    EXPECT_NEAR(qRed(gradient.pixel(100, 80)), 128, 4);
    EXPECT_NEAR(qRed(gradient.pixel(5, 80)), qRed(gradient.pixel(195, 80)), 1);
}

TEST(ViewWindow, ShowsTheModelOverTheBackgroundColour)
{
    HostedView v(640, 480, frontBox());
    v.kernel->setBackgroundColor(30, 60, 90);
    lookFromFront(v);
    const QImage image = v.grab();
    viewtest::keepPicture(image, "view_window_model.png");
    ASSERT_EQ(image.width(), 640);
    ASSERT_EQ(image.height(), 480);
    // Corner: the background quad's colour.
    const QRgb corner = image.pixel(2, 2);
    EXPECT_NEAR(qRed(corner), 30, 1);
    EXPECT_NEAR(qGreen(corner), 60, 1);
    EXPECT_NEAR(qBlue(corner), 90, 1);
    // The box covers the centre and a fair share of the frame.
    double cx = 0, cy = 0;
    ASSERT_TRUE(viewtest::redCentroid(image, cx, cy));
    EXPECT_NEAR(cx, 320, 6);
    EXPECT_NEAR(cy, 240, 6);
    const double covered = viewtest::fractionUnlike(image, 2, 2);
    EXPECT_GT(covered, 0.02);
    EXPECT_LT(covered, 0.98);

    // The axes overlay: x red, y green and z blue in the lower-left 200 x 200
    // pixels, turning with the view.
    v.kernel->hudAxesCamera()->setNodeMask(~0u);
    v.grab(); // the overlay takes the main view's turn from the frame before
    const QImage withAxes = v.grab();
    viewtest::keepPicture(withAxes, "view_window_axes.png");
    int red = 0, blue = 0, elsewhere = 0;
    for (int y = 0; y < withAxes.height(); ++y)
        for (int x = 0; x < withAxes.width(); ++x) {
            const QRgb c = withAxes.pixel(x, y);
            const bool inCorner = x < 200 && y >= withAxes.height() - 200;
            if (!inCorner && c != image.pixel(x, y))
                ++elsewhere;
            if (inCorner && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                ++red;
            if (inCorner && qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60)
                ++blue;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    EXPECT_EQ(elsewhere, 0);

    // Seen from a corner, three faces of the box take different shades.
    v.kernel->postCameraEvent(osg::Vec3d(30, -25, 20), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 0, 1),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.kernel->hudAxesCamera()->setNodeMask(0);
    v.grab();
    EXPECT_GE(viewtest::distinctColours(v.grab()), 3);
}

TEST(ViewWindow, AMultisampledViewShowsTheMeanOfItsSamplesFrameAfterFrame)
{
    // The box seen from a corner: its slanted edges cross pixels.
    auto look = [](HostedView& v) {
        v.kernel->setBackgroundColor(30, 60, 90);
        v.kernel->postCameraEvent(osg::Vec3d(30, -25, 20), osg::Vec3d(5, 2, 1), osg::Vec3d(0, 0, 1),
                                  nullptr, nullptr, osg::Matrixd::identity());
        v.grab();
        return v.grab();
    };
    HostedView single(320, 240, frontBox());
    const QImage plain = look(single);
    HostedView v(320, 240, frontBox(), 8);
    const QImage smooth = look(v);
    viewtest::keepPicture(smooth, "view_window_multisampled.png");
    ASSERT_GT(v.widget->samples(), 1);
    ASSERT_EQ(smooth.size(), plain.size());
    // Inside the faces and on the background both agree; along the edges
    // the multisampled frame has the shades between face and background
    // that a single sample per pixel cannot give.
    EXPECT_EQ(smooth.pixel(160, 120), plain.pixel(160, 120));
    EXPECT_EQ(smooth.pixel(2, 2), plain.pixel(2, 2));
    int differ = 0, mixed = 0;
    const QRgb background = plain.pixel(2, 2);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = plain.pixel(x, y);
            const QRgb b = smooth.pixel(x, y);
            if (a == b)
                continue;
            ++differ;
            // Between the background and the face colour on the other side.
            const QRgb face = a == background ? b : a;
            if (qRed(b) > qRed(background) && qRed(b) < qRed(face))
                ++mixed;
        }
    EXPECT_GT(mixed, 50);
    EXPECT_LT(differ, plain.width() * plain.height() / 20);
    // The resolve leaves the renderer's state as it found it: the next
    // frames are the same, also at a new size.
    EXPECT_EQ(v.grab(), smooth);
    v.widget->resize(200, 150);
    QApplication::processEvents();
    single.widget->resize(200, 150);
    QApplication::processEvents();
    const QImage smaller = v.grab();
    EXPECT_EQ(smaller.size(), QSize(200, 150));
    EXPECT_EQ(smaller.pixel(100, 75), single.grab().pixel(100, 75));
}

TEST(ViewWindow, StandardViewPlacesTheCameraExactly)
{
    HostedView v(640, 480, frontBox());
    const osg::Vec3d eye(0, -10, 0), centre(0, 0, 0), up(0, 0, 1);
    v.kernel->postCameraEvent(eye, centre, up, nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    const osg::Matrixd expected = osg::Matrixd::lookAt(eye, centre, up);
    const osg::Matrixd& actual = v.kernel->getCamera()->getViewMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual(i, j), expected(i, j), 1e-12) << i << "," << j;

    // A top view, then an isometric one: each lands exactly.
    struct Case {
        osg::Vec3d eye, centre, up;
    } cases[] = {{{5, 2, 60}, {5, 2, 1}, {0, 1, 0}}, {{40, -38, 41}, {5, 2, 1}, {0, 0, 1}}};
    for (const Case& c : cases) {
        v.kernel->postCameraEvent(c.eye, c.centre, c.up, nullptr, nullptr,
                                  osg::Matrixd::identity());
        v.grab();
        const viewtest::Pose pose = viewtest::poseOf(v.kernel->getCamera());
        EXPECT_TRUE(near(pose.eye, osg::Vec3d(osg::Vec3f(c.eye)), 1e-9));
        osg::Vec3d dir = c.centre - c.eye;
        dir.normalize();
        EXPECT_TRUE(near(pose.centre - pose.eye, dir, 1e-6));
    }
}

TEST(ViewWindow, PanKeepsThePointUnderTheCursor)
{
    HostedView v(640, 480, frontBox());
    lookFromFront(v);
    auto* status = v.kernel->statusControl();
    ASSERT_NE(status, nullptr);
    auto* local = dynamic_cast<lumevar::LocalViewStatus*>(status);
    ASSERT_NE(local, nullptr);
    local->operationMode = 1; // pan with the left button
    v.main()->setPivotPoint(osg::Vec3d(5, 0, 1));
    osg::Camera* camera = v.kernel->getCamera();
    const osg::Vec3d before = viewtest::project(camera, osg::Vec3d(5, 0, 1));
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    ASSERT_TRUE(viewtest::redCentroid(v.grab(), cx0, cy0));
    v.drag(Qt::LeftButton, QPointF(320, 240), QPointF(420, 190));
    const osg::Vec3d after = viewtest::project(camera, osg::Vec3d(5, 0, 1));
    // The pivot's depth point follows the cursor: 100 right, 50 up.
    EXPECT_NEAR(after.x() - before.x(), 100.0, 1e-6);
    EXPECT_NEAR(after.y() - before.y(), 50.0, 1e-6);
    const QImage image = v.grab();
    viewtest::keepPicture(image, "view_window_pan.png");
    ASSERT_TRUE(viewtest::redCentroid(image, cx1, cy1));
    EXPECT_NEAR(cx1 - cx0, 100.0, 4.0);
    EXPECT_NEAR(cy1 - cy0, -50.0, 4.0);
}

TEST(ViewWindow, OrbitTurnsAboutThePivot)
{
    HostedView v(640, 480, frontBox());
    lookFromFront(v);
    const osg::Vec3d pivot(5, 2, 1);
    v.main()->setPivotPoint(pivot);
    osg::Camera* camera = v.kernel->getCamera();
    const osg::Vec3d pivotBefore = viewtest::project(camera, pivot);
    const viewtest::Pose before = viewtest::poseOf(camera);
    const QImage first = v.grab();
    // Default operation mode 11: free trackball rotation.
    v.drag(Qt::LeftButton, QPointF(320, 240), QPointF(400, 240));
    const viewtest::Pose after = viewtest::poseOf(camera);
    const osg::Vec3d pivotAfter = viewtest::project(camera, pivot);
    EXPECT_NEAR(pivotAfter.x(), pivotBefore.x(), 1e-6);
    EXPECT_NEAR(pivotAfter.y(), pivotBefore.y(), 1e-6);
    EXPECT_NEAR((after.eye - pivot).length(), (before.eye - pivot).length(), 1e-9);
    EXPECT_GT((after.eye - before.eye).length(), 1.0);
    // Dragging right turns the model right: the eye goes round it towards -x.
    EXPECT_LT(after.eye.x(), before.eye.x());
    EXPECT_NE(v.grab(), first);

    // Operation mode 14 keeps the vertical axis fixed: the view's up stays
    // in the plane of z and the look direction.
    dynamic_cast<lumevar::LocalViewStatus*>(v.kernel->statusControl())->operationMode = 14;
    v.drag(Qt::LeftButton, QPointF(320, 240), QPointF(360, 200));
    const viewtest::Pose fixed = viewtest::poseOf(camera);
    const osg::Vec3d side = (fixed.centre - fixed.eye) ^ fixed.up;
    EXPECT_NEAR(side.z(), 0.0, 1e-9);
    EXPECT_NEAR((fixed.eye - pivot).length(), (before.eye - pivot).length(), 1e-9);
}

TEST(ViewWindow, DollyAndWheelMoveTheEyeAFifthTowardThePivot)
{
    HostedView v(640, 480, frontBox());
    lookFromFront(v);
    auto* local = dynamic_cast<lumevar::LocalViewStatus*>(v.kernel->statusControl());
    const osg::Vec3d pivot(5, 2, 1);
    v.main()->setPivotPoint(pivot);
    osg::Camera* camera = v.kernel->getCamera();

    // Dolly (operation mode 5): dragging up brings the eye 20 % closer.
    local->operationMode = 5;
    viewtest::Pose p0 = viewtest::poseOf(camera);
    v.drag(Qt::LeftButton, QPointF(320, 240), QPointF(320, 200));
    viewtest::Pose p1 = viewtest::poseOf(camera);
    EXPECT_TRUE(near(p1.eye, p0.eye - (p0.eye - pivot) * 0.2, 1e-9));
    EXPECT_TRUE(near(p1.centre - p1.eye, p0.centre - p0.eye, 1e-9));
    // A sideways drag (dy = 0) moves it 20 % away.
    v.drag(Qt::LeftButton, QPointF(320, 240), QPointF(360, 240));
    viewtest::Pose p2 = viewtest::poseOf(camera);
    EXPECT_TRUE(near(p2.eye, p1.eye + (p1.eye - pivot) * 0.2, 1e-9));

    // A right drag and operation mode 2 move nothing.
    local->operationMode = 2;
    v.drag(Qt::LeftButton, QPointF(320, 240), QPointF(300, 100));
    v.drag(Qt::RightButton, QPointF(320, 240), QPointF(300, 100));
    EXPECT_TRUE(near(viewtest::poseOf(camera).eye, p2.eye, 1e-12));

    // Wheel: the first event after construction does not pick; up moves the
    // eye a fifth closer to the pivot, down a fifth away.
    double cx = 0, cy = 0;
    const QImage farImage = v.grab();
    ASSERT_TRUE(viewtest::redCentroid(farImage, cx, cy));
    const int farArea = static_cast<int>(viewtest::fractionUnlike(farImage, 2, 2) * 1e6);
    v.wheel(QPointF(320, 240), 120);
    const QImage nearImage = v.grab();
    viewtest::Pose p3 = viewtest::poseOf(camera);
    EXPECT_TRUE(near(p3.eye, p2.eye - (p2.eye - pivot) * 0.2, 1e-9));
    EXPECT_TRUE(near(p3.centre - p3.eye, p2.centre - p2.eye, 1e-9));
    EXPECT_GT(static_cast<int>(viewtest::fractionUnlike(nearImage, 2, 2) * 1e6), farArea);
    v.wheel(QPointF(320, 240), -120);
    v.grab();
    viewtest::Pose p4 = viewtest::poseOf(camera);
    EXPECT_TRUE(near(p4.eye, p3.eye + (p3.eye - pivot) * 0.2, 1e-9));
}

TEST(ViewWindow, WheelAfterAPausePicksThePivotOnTheModel)
{
    double now = 10000.0;
    lumevar::viewServices().tickMilliseconds = [&now] { return now; };
    HostedView v(640, 480, frontBox());
    lookFromFront(v);
    // A pivot far behind the box on the line of sight: the first wheel step
    // keeps the box under the window centre.
    v.main()->setPivotPoint(osg::Vec3d(5, 100, 1));
    v.wheel(QPointF(320, 240), 120); // first event: no pick
    v.grab();
    EXPECT_TRUE(near(v.main()->getPivotPoint(), osg::Vec3d(5, 100, 1), 0));
    now += 1500.0; // a pause of more than a second starts a new gesture
    const viewtest::Pose before = viewtest::poseOf(v.kernel->getCamera());
    v.wheel(QPointF(320, 240), 120);
    v.grab();
    // The ray through the window centre meets the box's front face y = 0 on
    // the line of sight, at x 5 and z 1.
    const osg::Vec3d picked = v.main()->getPivotPoint();
    EXPECT_NEAR(picked.y(), 0.0, 1e-4);
    EXPECT_NEAR(picked.x(), 5.0, 0.05);
    EXPECT_NEAR(picked.z(), 1.0, 0.05);
    const viewtest::Pose after = viewtest::poseOf(v.kernel->getCamera());
    EXPECT_TRUE(near(after.eye, before.eye - (before.eye - picked) * 0.2, 1e-9));
    lumevar::viewServices().tickMilliseconds = nullptr;
}

TEST(ViewWindow, ZoomAllFramesTheModelExtents)
{
    lumevar::viewServices().modelExtents = [](osg::BoundingBoxd& box) {
        box = osg::BoundingBoxd(0, 0, 0, 10, 4, 2);
        return true;
    };
    HostedView v(800, 600, frontBox());
    v.kernel->postCameraEvent(osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0),
                              nullptr, nullptr, osg::Matrixd::identity());
    v.grab();
    double fovy, aspect, zNear, zFar;
    ASSERT_TRUE(v.kernel->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar));
    ASSERT_NEAR(fovy, 30.0, 1e-9);
    ASSERT_GT(aspect, 1.0);
    ASSERT_LT(aspect, 2.5);
    v.main()->zoomAll();
    // By hand: seen from +z the box spans x 0..10, y 0..4 and its front face
    // is z = 2. Wider than the window's aspect: the width decides, H = 10 /
    // aspect, and 4 % more on each side for the margin; near = (H / 2) /
    // tan(15 degrees), far keeps the depth range and the eye stands `near`
    // above the face centre.
    const double t = std::tan(30.0 * 0.5 / 180.0 * 3.1415926);
    const double H = 10.0 / aspect * 1.08;
    const double nearPlane = (H / 2) / t;
    double l, r, b, top, n, f;
    ASSERT_TRUE(v.kernel->getCamera()->getProjectionMatrixAsFrustum(l, r, b, top, n, f));
    EXPECT_NEAR(l, -5.4, 1e-9);
    EXPECT_NEAR(r, 5.4, 1e-9);
    EXPECT_NEAR(b, -H / 2, 1e-9);
    EXPECT_NEAR(top, H / 2, 1e-9);
    EXPECT_NEAR(n, nearPlane, 1e-9);
    EXPECT_NEAR(f, nearPlane + (zFar - zNear), 1e-6);
    v.grab();
    const viewtest::Pose pose = viewtest::poseOf(v.kernel->getCamera());
    EXPECT_TRUE(near(pose.eye, osg::Vec3d(5, 2, 2 + nearPlane), 1e-6));
    EXPECT_TRUE(near(v.main()->getPivotPoint(), osg::Vec3d(5, 2, 1), 1e-12));
    // The frame shows the box across the full width of the window.
    const QImage image = v.grab();
    viewtest::keepPicture(image, "view_window_zoomall.png");
    double cx = 0, cy = 0;
    ASSERT_TRUE(viewtest::redCentroid(image, cx, cy));
    EXPECT_NEAR(cx, image.width() / 2.0, 4);
    EXPECT_NEAR(cy, image.height() / 2.0, 4);
    const int mid = image.height() / 2;
    EXPECT_TRUE(qRed(image.pixel(5, mid)) > 60 && qRed(image.pixel(image.width() - 6, mid)) > 60);
    lumevar::viewServices().modelExtents = nullptr;
}

TEST(ViewWindow, ResizeRendersAtTheNewSizeAndMinimisingIsHarmless)
{
    HostedView v(640, 480, frontBox());
    lookFromFront(v);
    v.widget->resize(400, 300);
    QApplication::processEvents();
    const QImage image = v.grab();
    EXPECT_EQ(image.width(), 400);
    EXPECT_EQ(image.height(), 300);
    const osg::Viewport* vp = v.kernel->getCamera()->getViewport();
    EXPECT_EQ(vp->width(), 400);
    EXPECT_EQ(vp->height(), 300);
    double fovy, aspect, zn, zf;
    ASSERT_TRUE(v.kernel->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zn, zf));
    EXPECT_NEAR(aspect, 400.0 / 300.0, 1e-9);
    EXPECT_NEAR(fovy, 30.0, 1e-6);
    double cx = 0, cy = 0;
    ASSERT_TRUE(viewtest::redCentroid(image, cx, cy));
    EXPECT_NEAR(cx, 200, 4);
    EXPECT_NEAR(cy, 150, 4);
    // The background quad follows the new viewport.
    EXPECT_EQ(v.kernel->backgroundCamera()->getViewport(), vp);

    // A minimised window (0 x 0) keeps the last size; zoom all does not
    // divide by it.
    v.kernel->hostResized(0, 0);
    EXPECT_EQ(v.kernel->getCamera()->getViewport()->width(), 400);
    v.main()->zoomAll();
    double l, r, b, t, n, f;
    ASSERT_TRUE(v.kernel->getCamera()->getProjectionMatrixAsFrustum(l, r, b, t, n, f));
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(n));
}

TEST(ViewWindow, LightSetUpsLightTheModelAsGiven)
{
    HostedView v(640, 480, frontBox());
    lookFromFront(v);
    QnGpOsgModelObject* scene = v.kernel->sceneObject();
    scene->setLightingMode(0, 1);
    const QImage twoSuns = v.grab();
    scene->setLightingMode(0, 3);
    const QImage sideLights = v.grab();
    viewtest::keepPicture(twoSuns, "view_window_lights1.png");
    viewtest::keepPicture(sideLights, "view_window_lights3.png");
    // Mode 1: light 0 from azimuth 315 degrees, elevation 45 degrees lights
    // the front face (normal -y); mode 3 lights along x only, which leaves
    // the front face with the ambient and the head light.
    const QRgb lit = twoSuns.pixel(320, 240);
    const QRgb side = sideLights.pixel(320, 240);
    EXPECT_GT(qRed(lit), qRed(side));
    EXPECT_NE(twoSuns, sideLights);
}

TEST(ViewWindow, FrameWaitsForTheDocumentMutex)
{
    struct MutexLock : lumevar::FrameLock {
        std::recursive_mutex m;
        void lock() override { m.lock(); }
        void unlock() override { m.unlock(); }
    } lock;
    lumevar::viewServices().documentLock = [&lock]() -> lumevar::FrameLock* { return &lock; };
    HostedView v(320, 240, frontBox());
    std::atomic<bool> released{false};
    std::atomic<bool> held{false};
    std::thread other([&] {
        lock.lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        lock.unlock();
    });
    while (!held)
        std::this_thread::yield();
    v.grab();
    EXPECT_TRUE(released.load());
    other.join();
    lumevar::viewServices().documentLock = nullptr;
}

TEST(ViewWindow, FramesNotDrawnMoveTheCameraAndOnlyAPaintDraws)
{
    HostedView v(320, 240, frontBox());
    lookFromFront(v);
    // The window's own frame buffer, read without a paint.
    auto centre = [&v] {
        v.widget->makeCurrent();
        unsigned char rgba[4] = {0, 0, 0, 0};
        QOpenGLContext::currentContext()->functions()->glReadPixels(
            v.widget->width() / 2, v.widget->height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        v.widget->doneCurrent();
        return qRgb(rgba[0], rgba[1], rgba[2]);
    };
    auto isRed = [](QRgb c) { return qRed(c) > 60 && qRed(c) > 2 * qGreen(c) + 20; };
    ASSERT_TRUE(isRed(centre()));

    // Turned away from the box in a frame that is not drawn: the camera
    // moves, the picture stays.
    v.kernel->setFramesDrawn(false);
    const osg::Vec3d eye(5, -40, 1), away(5, -80, 1), up(0, 0, 1);
    v.kernel->postCameraEvent(eye, away, up, nullptr, nullptr, osg::Matrixd::identity());
    v.widget->makeCurrent();
    v.kernel->frame();
    v.widget->doneCurrent();
    const viewtest::Pose pose = viewtest::poseOf(v.kernel->getCamera());
    EXPECT_TRUE(near(pose.eye, eye, 1e-6));
    EXPECT_TRUE(near(pose.centre - pose.eye, osg::Vec3d(0, -1, 0), 1e-6));
    EXPECT_TRUE(isRed(centre()));

    // The window's paint draws all the same: the box is gone from it.
    EXPECT_FALSE(isRed(v.grab().pixel(160, 120)));
    EXPECT_FALSE(isRed(centre()));
    v.kernel->setFramesDrawn(true);
}
