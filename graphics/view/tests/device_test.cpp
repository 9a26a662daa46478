// The graphics device and view on a hosted window: binding, the render loop
// as frame requests, one frame per update under the document rules.
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QOpenGLFunctions>
#include <QScreen>

#include <thread>

#include <gtest/gtest.h>

#include "LumevarModule.h"
#include "LumevarViewServices.h"
#include "QnGsOsgModel.h"
#include "QnGsOsgDevice.h"
#include "QnGsOsgView.h"
#include "view_test_support.h"

namespace {

struct DeviceFixture : ::testing::Test {
    bool haveDocument = true;
    bool allowed = true;
    std::unique_ptr<lumevarqt::HostGLWidget> widget;
    std::unique_ptr<QnGsOsgDevice> device;
    std::unique_ptr<QnGsOsgView> view;

    void SetUp() override
    {
        viewtest::app();
        lumevar::ViewServices& s = lumevar::viewServices();
        s = lumevar::ViewServices{};
        s.haveCurrentDocument = [this] { return haveDocument; };
        s.framesAllowed = [this] { return allowed; };
        widget = std::make_unique<lumevarqt::HostGLWidget>(nullptr, 0);
        widget->resize(320, 240);
        widget->show();
        QApplication::processEvents();
        device = std::make_unique<QnGsOsgDevice>(static_cast<vyplat::HostWindow*>(widget.get()));
        view = std::make_unique<QnGsOsgView>();
        ASSERT_TRUE(device->add(view.get()));
        view->kernel()->sceneObject()->sceneRoot()->addChild(
            viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(2, 2, 2)));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        device.reset();
        view.reset();
        widget.reset();
        lumevar::viewServices() = lumevar::ViewServices{};
    }
    unsigned frames() const { return view->kernel()->getFrameStamp()->getFrameNumber(); }
};

} // namespace

TEST_F(DeviceFixture, BindsTheViewToTheWindow)
{
    EXPECT_EQ(widget->client(), view->kernel());
    EXPECT_EQ(device->view(5), view.get());
    EXPECT_FALSE(device->add(view.get()));
    EXPECT_FALSE(device->add(nullptr));
    EXPECT_EQ(device->viewCount(), 1u);
    EXPECT_EQ(view->device(), device.get());
    EXPECT_EQ(view->kernel()->getCamera()->getViewport()->width(), 320);

    // A camera placed through the framework's interface reads back.
    view->setView(QnGePoint(0, -20, 0), QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 0, 0);
    EXPECT_NEAR(view->position().y, -20.0, 1e-9);
    EXPECT_NEAR(view->upVector().z, 1.0, 1e-9);
    EXPECT_EQ(view->width(), 320);

    device->eraseAll();
    EXPECT_EQ(device->view(0), nullptr);
    EXPECT_EQ(widget->client(), nullptr);
}

TEST_F(DeviceFixture, ResetManipulatorFliesOnceFromThePoseAndTogglesRecording)
{
    QnGpOsgViewKernelGs* kernel = view->kernel();
    view->setView(QnGePoint(0, -20, 0), QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 0, 0);
    view->update();
    const osg::Matrixd pose = kernel->getCameraManipulator()->getMatrix();
    EXPECT_EQ(view->manipulatorState(), 1);
    CameraPathHandler* recorder = kernel->cameraPathRecorder();
    ASSERT_NE(recorder, nullptr);
    ASSERT_FALSE(recorder->isRecording());

    view->resetManipulator();
    osgGA::CameraManipulator* flight = kernel->manipulatorList()[1].get();
    EXPECT_EQ(kernel->getCameraManipulator(), flight);
    EXPECT_EQ(view->manipulatorState(), 2);
    EXPECT_EQ(kernel->navigationState(), 2);
    EXPECT_TRUE((flight->getMatrix().getTrans() - pose.getTrans()).length() < 1e-6);
    EXPECT_TRUE(recorder->isRecording());

    // Once flying it stays so; the recorder stops and starts again.
    kernel->installMainManipulator();
    view->resetManipulator();
    EXPECT_EQ(kernel->getCameraManipulator(), kernel->mainManipulator());
    EXPECT_FALSE(recorder->isRecording());
    view->resetManipulator();
    EXPECT_TRUE(recorder->isRecording());
    recorder->stopRecording();
}

TEST_F(DeviceFixture, UpdateDrawsOneFrameAndKeepsTheRenderLoop)
{
    view->startRendering();
    EXPECT_TRUE(view->isRendering());
    const unsigned before = frames();
    device->update();
    EXPECT_EQ(frames(), before + 1);
    // The document worker's periodic update does not end the loop.
    EXPECT_TRUE(view->isRendering());
    // The loop draws frame after frame while the window paints.
    const unsigned looping = frames();
    // (Looked at every 10 ms for at most 30 s: a bound, never a measure.)
    for (int i = 0; i < 3000 && frames() < looping + 3; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(frames(), looping + 3);

    // Pausing ends the loop and disables rendering: resuming alone does
    // nothing until rendering is enabled again.
    device->pauseRendering();
    EXPECT_FALSE(view->isRendering());
    view->resumeRendering();
    EXPECT_FALSE(view->isRendering());
    view->setRenderingEnabled(1);
    device->resumeRendering();
    EXPECT_TRUE(view->isRendering());
    view->deleteRenderThread();
    EXPECT_FALSE(view->isRendering());
}

TEST_F(DeviceFixture, NoFramesWithoutDocumentOrWhileLocked)
{
    const unsigned before = frames();
    haveDocument = false;
    device->update();
    EXPECT_EQ(frames(), before);
    haveDocument = true;
    allowed = false; // lock mode 4
    device->update();
    view->kernel()->hostPaint();
    EXPECT_EQ(frames(), before);
    allowed = true;
    device->update();
    EXPECT_EQ(frames(), before + 1);
}

TEST_F(DeviceFixture, UpdateFromAnotherThreadAsksTheWindowForAFrame)
{
    const unsigned before = frames();
    std::thread worker([this] { device->update(); });
    worker.join();
    EXPECT_EQ(frames(), before);
    for (int i = 0; i < 3000 && frames() == before; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(frames(), before);
}

TEST_F(DeviceFixture, BackgroundLightsAndRenderModes)
{
    view->setBackgroundColor(0x00332211); // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(view->backgroundColor(), 0x00332211);
    view->update();
    const QImage image = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_NEAR(qRed(image.pixel(300, 5)), 0x11, 1);
    EXPECT_NEAR(qGreen(image.pixel(300, 5)), 0x22, 1);
    EXPECT_NEAR(qBlue(image.pixel(300, 5)), 0x33, 1);

    view->setLightingMode(1, 3);
    EXPECT_EQ(view->kernel()->sceneObject()->lightGroup()->getNumChildren(), 1u);

    osg::StateSet* ss = view->kernel()->sceneObject()->sceneRoot()->getOrCreateStateSet();
    view->setRenderMode(2);
    EXPECT_NE(ss->getAttribute(osg::StateAttribute::POLYGONMODE), nullptr);
    view->setRenderMode(10);
    ASSERT_NE(ss->getAttribute(osg::StateAttribute::POLYGONMODE), nullptr);
    EXPECT_EQ(ss->getAttributePair(osg::StateAttribute::POLYGONMODE)->second &
                  osg::StateAttribute::ON,
              0u);
    view->setFrontFaceCulling(true);
    EXPECT_EQ(view->frontFaceCulling(), 1);
    ASSERT_NE(ss->getAttribute(osg::StateAttribute::CULLFACE), nullptr);
}

TEST(DeviceFactory, HandsOutTheViewersDeviceAndViewWithTheModelsSceneShown)
{
    viewtest::app();
    lumevar::viewServices() = lumevar::ViewServices{};
    lumevarqt::HostGLWidget widget(nullptr, 0);
    widget.resize(200, 150);
    widget.show();
    QApplication::processEvents();

    QnGsClassFactory* factory = CreateClassFactory();
    ASSERT_NE(factory, nullptr);
    QnGsDevice* device = factory->createDevice(static_cast<vyplat::HostWindow*>(&widget));
    QnGsView* view = factory->createView();
    QnGsModel* model = factory->createModel();
    auto* osgDevice = dynamic_cast<QnGsOsgDevice*>(device);
    auto* osgView = dynamic_cast<QnGsOsgView*>(view);
    auto* osgModel = dynamic_cast<QnGsOsgModel*>(model);
    ASSERT_NE(osgDevice, nullptr);
    ASSERT_NE(osgView, nullptr);
    ASSERT_NE(osgModel, nullptr);
    EXPECT_EQ(osgDevice->window(), static_cast<vyplat::HostWindow*>(&widget));
    ASSERT_TRUE(device->add(view));

    // The model's scene goes under a group of the view's scene root.
    view->setModel(model);
    osg::Group* root = osgModel->GetGsModelRoot();
    ASSERT_NE(root, nullptr);
    osg::Switch* sceneRoot = osgView->kernel()->sceneObject()->sceneRoot();
    EXPECT_TRUE(sceneRoot->containsNode(root));
    const unsigned sceneChildren = sceneRoot->getNumChildren();
    root->addChild(viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(4, 4, 4)));
    // A regeneration hands the model over again: what it built stays.
    view->setModel(model);
    EXPECT_EQ(osgModel->GetGsModelRoot(), root);
    EXPECT_EQ(root->getNumChildren(), 1u);
    EXPECT_EQ(sceneRoot->getNumChildren(), sceneChildren);

    view->setView(QnGePoint(0, -30, 0), QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 0, 0);
    const QImage image = widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_GT(qRed(centre), 2 * qGreen(centre) + 20);
    const QRgb corner = image.pixel(2, 2);
    EXPECT_LT(qRed(corner), 2 * qGreen(corner) + 20);

    device->erase(view);
    factory->deleteView(view);
    factory->deleteDevice(device);
    factory->deleteModel(model);
    DeleteClassFactory(factory);
    lumevar::viewServices() = lumevar::ViewServices{};
}

TEST_F(DeviceFixture, SeveralViewsShareTheWindowInTheirLayout)
{
    view->kernel()->hudAxesCamera()->setNodeMask(0);
    view->setView(QnGePoint(0, -20, 0), QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 0, 0);
    auto second = std::make_unique<QnGsOsgView>();
    ASSERT_TRUE(device->add(second.get()));
    QnGpOsgViewKernelGs* k2 = second->kernel();
    ASSERT_NE(k2, nullptr);
    EXPECT_EQ(k2->windowOwner(), view->kernel());
    EXPECT_EQ(widget->client(), view->kernel()); // the window stays the first view's
    k2->hudAxesCamera()->setNodeMask(0);
    k2->sceneObject()->sceneRoot()->addChild(
        viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(2, 2, 2), osg::Vec4(0.1f, 0.9f, 0.1f, 1)));
    second->setView(QnGePoint(0, -20, 0), QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 0, 0);

    // Left and right halves, each with its own model.
    const osg::Viewport* vp1 = view->kernel()->getCamera()->getViewport();
    const osg::Viewport* vp2 = k2->getCamera()->getViewport();
    EXPECT_EQ(vp1->x(), 0);
    EXPECT_EQ(vp1->width(), 160);
    EXPECT_EQ(vp2->x(), 160);
    EXPECT_EQ(vp2->width(), 160);
    EXPECT_EQ(vp2->height(), 240);
    widget->grabFramebuffer();
    const QImage image = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    viewtest::keepPicture(image, "device_two_views.png");
    auto colourAt = [&](int x0, int x1, bool green) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x) {
                const QRgb c = image.pixel(x, y);
                const int main = green ? qGreen(c) : qRed(c);
                const int other = green ? qRed(c) : qGreen(c);
                n += main > 60 && main > 2 * other + 20 && main > 2 * qBlue(c) + 20;
            }
        return n;
    };
    EXPECT_GT(colourAt(0, 160, false), 50);
    EXPECT_EQ(colourAt(0, 160, true), 0);
    EXPECT_GT(colourAt(160, 320, true), 50);
    EXPECT_EQ(colourAt(160, 320, false), 0);
    // Each view's background fills its own half only.
    view->setBackgroundColor(0x00302010);
    second->setBackgroundColor(0x00103050);
    const QImage backgrounds = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    for (int y : {2, 237}) {
        EXPECT_EQ(backgrounds.pixel(2, y) & 0xFFFFFF, 0x102030u) << y;
        EXPECT_EQ(backgrounds.pixel(157, y) & 0xFFFFFF, 0x102030u) << y;
        EXPECT_EQ(backgrounds.pixel(162, y) & 0xFFFFFF, 0x503010u) << y;
        EXPECT_EQ(backgrounds.pixel(317, y) & 0xFFFFFF, 0x503010u) << y;
    }

    // A wheel turn over the right half zooms only the right view.
    const viewtest::Pose before1 = viewtest::poseOf(view->kernel()->getCamera());
    const viewtest::Pose before2 = viewtest::poseOf(k2->getCamera());
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel(QPointF(240, 120), widget->mapToGlobal(QPointF(240, 120)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget.get(), &wheel);
        widget->grabFramebuffer();
    }
    EXPECT_LT((viewtest::poseOf(view->kernel()->getCamera()).eye - before1.eye).length(), 1e-9);
    EXPECT_GT((viewtest::poseOf(k2->getCamera()).eye - before2.eye).length(), 1.0);

    // Four views: the quarters, lower left, upper left, lower right, upper
    // right; a resize lays them out again.
    auto third = std::make_unique<QnGsOsgView>();
    auto fourth = std::make_unique<QnGsOsgView>();
    ASSERT_TRUE(device->add(third.get()));
    ASSERT_TRUE(device->add(fourth.get()));
    widget->resize(400, 300);
    QApplication::processEvents();
    widget->grabFramebuffer();
    const int expected[4][4] = {
        {0, 0, 200, 150}, {0, 150, 200, 150}, {200, 0, 200, 150}, {200, 150, 200, 150}};
    QnGsOsgView* views[4] = {view.get(), second.get(), third.get(), fourth.get()};
    for (int i = 0; i < 4; ++i) {
        const osg::Viewport* vp = views[i]->kernel()->getCamera()->getViewport();
        EXPECT_EQ(vp->x(), expected[i][0]) << i;
        EXPECT_EQ(vp->y(), expected[i][1]) << i;
        EXPECT_EQ(vp->width(), expected[i][2]) << i;
        EXPECT_EQ(vp->height(), expected[i][3]) << i;
    }

    // Back to one view: it takes the whole window again.
    EXPECT_TRUE(device->erase(fourth.get()));
    EXPECT_TRUE(device->erase(third.get()));
    EXPECT_TRUE(device->erase(second.get()));
    EXPECT_EQ(k2->windowOwner(), nullptr);
    widget->grabFramebuffer();
    EXPECT_EQ(view->kernel()->getCamera()->getViewport()->width(), 400);
    EXPECT_EQ(view->kernel()->getCamera()->getViewport()->height(), 300);
}

TEST_F(DeviceFixture, AnotherThreadsUpdateReadsTheCameraBackOnTheWindowsThread)
{
    view->setView(QnGePoint(0, -20, 0), QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 0, 0);
    ASSERT_NEAR(view->position().y, -20.0, 1e-9);
    // The window's thread moves the camera; the document's worker asks for
    // a frame meanwhile. The worker leaves the camera alone: the window's
    // thread reads it back after the frame is painted.
    osgGA::CameraManipulator* main = view->kernel()->getCameraManipulator();
    main->setByInverseMatrix(
        osg::Matrixd::lookAt(osg::Vec3d(0, -35, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1)));
    const unsigned before = frames();
    std::thread worker([this] { device->update(); });
    worker.join();
    EXPECT_NEAR(view->position().y, -20.0, 1e-9);
    for (int i = 0; i < 3000 && frames() == before; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(frames(), before);
    EXPECT_NEAR(view->position().y, -35.0, 1e-6);
}

namespace {

// Counts what the host window tells its client.
struct CountingClient : vyplat::HostWindowClient {
    int initialized = 0;
    int paints = 0;
    void hostInitialized() override { ++initialized; }
    // Each frame all red.
    void hostPaint() override
    {
        ++paints;
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
    void hostResized(int, int) override {}
    void hostInput(const vyplat::HostInputEvent&) override {}
};

// Counts the exposures the display sends a window. The display is shared
// with the other tests of the run: a window of theirs that covered this one
// and goes away exposes it, and an exposure of a window without samples is
// drawn anew, beside the paints a test asks for.
struct ExposureCounter : QObject {
    int exposures = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        exposures += e->type() == QEvent::Expose;
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

// Shows the widget with the client on it and waits (at most 5 s) for the
// window's first paint.
void showAndWaitForAPaint(lumevarqt::HostGLWidget& widget, CountingClient& client)
{
    widget.setClient(&client);
    widget.resize(160, 120);
    widget.show();
    QElapsedTimer clock;
    clock.start();
    while (client.paints == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// The native window paints once for the requests made before its paint, a
// request that a grab's frame has answered paints nothing more, and a paint
// asked for while the widget's updates are off (a window holding its paints)
// comes when they are back on.
TEST(HostWindowPaints, RequestsComeToOnePaintAndAHeldPaintComesWhenUpdatesAreBack)
{
    viewtest::app();
    lumevarqt::HostGLWidget widget(nullptr, 0);
    CountingClient client;
    showAndWaitForAPaint(widget, client);
    ASSERT_EQ(client.initialized, 1);
    ASSERT_GE(client.paints, 1);
    settle();
    ExposureCounter counter;
    widget.surfaceWindow()->installEventFilter(&counter);
    // The paints since `before`, less those the display's exposures since
    // `exposed` may have added, are `asked` (one more for each exposure
    // the window was not holding its paints through).
    auto expectPaints = [&](int before, int exposed, int asked) {
        const int extra = counter.exposures - exposed;
        EXPECT_GE(client.paints, before + asked);
        EXPECT_LE(client.paints, before + asked + extra) << extra << " exposures";
    };

    int before = client.paints, exposed = counter.exposures;
    widget.update();
    widget.update();
    widget.requestFrame();
    settle();
    expectPaints(before, exposed, 1);

    before = client.paints;
    exposed = counter.exposures;
    widget.update();
    const QImage frame = widget.grabFramebuffer();
    EXPECT_EQ(frame.size(), QSize(widget.pixelWidth(), widget.pixelHeight()));
    settle();
    expectPaints(before, exposed, 1);

    before = client.paints;
    exposed = counter.exposures;
    widget.setUpdatesEnabled(false);
    widget.update();
    settle();
    EXPECT_EQ(client.paints, before);
    widget.setUpdatesEnabled(true);
    settle();
    expectPaints(before, exposed, 1);
    widget.surfaceWindow()->removeEventFilter(&counter);
    widget.setClient(nullptr);
}

// A multisampled window that is exposed again shows its last frame without
// drawing it anew: the frame is kept in the multisampled frame buffer.
TEST(HostWindowPaints, AnExposureOfAMultisampledWindowShowsItsLastFrameUndrawn)
{
    viewtest::app();
    lumevarqt::HostGLWidget widget(nullptr, 4);
    CountingClient client;
    showAndWaitForAPaint(widget, client);
    ASSERT_GE(client.paints, 1);
    if (widget.samples() == 0)
        GTEST_SKIP() << "no multisampling from this driver";
    settle();
    const int before = client.paints;
    QWindow* surface = widget.surfaceWindow();
    QExposeEvent expose(QRegion(QRect(QPoint(0, 0), surface->size())));
    QCoreApplication::sendEvent(surface, &expose);
    settle();
    EXPECT_EQ(client.paints, before);
    const QPoint at = widget.mapToGlobal(QPoint(0, 0));
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), widget.width(), widget.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(255, 0, 0));
    // A paint asked for draws anew.
    widget.update();
    settle();
    EXPECT_EQ(client.paints, before + 1);
    widget.setClient(nullptr);
}
