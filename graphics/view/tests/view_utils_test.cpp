// The view utilities behind the framework's window view class: a kernel on
// the view's window by work mode, frames on request, release, the off-screen
// capture as a texture.
#include <CQNGPViewKernelBase.h>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>
#include <osgGA/TrackballManipulator>

#include <algorithm>

#include "CQnGpOsgViewBaseUtils.h"
#include "ImGuiHandler.h"
#include "QnGpOsgViewKernelGs.h"
#include "view_test_support.h"

namespace {

// A window view of the framework's kind on a hosted widget.
class TestWindowView : public CQNGPViewKernelBase {
public:
    explicit TestWindowView(vyplat::HostWindow* window) : window_(window) {}
    HWND GetSafeHwnd() const override { return window_; }
    CDocument* GetDocument() const override { return nullptr; }
    void SetWindowText(const wchar_t*) override {}
    void InvalidateClientArea(bool) override {}

private:
    vyplat::HostWindow* window_;
};

// A shown 300 x 200 widget and a window view of work mode 3 on it.
struct WindowViewOnWidget {
    lumevarqt::HostGLWidget widget{nullptr, 0};
    TestWindowView windowView{&widget};
    WindowViewOnWidget()
    {
        widget.resize(300, 200);
        widget.show();
        QApplication::processEvents();
        windowView.setWorkMode(3);
    }
};

// A host UI object that consumes nothing.
class NoUi : public CQnGsImguiDrawBase {
public:
    void drawFrame() override {}
    bool eventConsumed() override { return false; }
    void processEvent(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&,
                      osg::Object*) override
    {
    }
};

// Records what the utilities forward and answers `result`.
class RecordingOutlines : public OutlineHandler {
public:
    bool result = true;
    std::vector<std::string> calls;
    bool addOutline(const DbObjectId& id) override
    {
        calls.push_back("add " + std::to_string(id.asIntId()));
        return result;
    }
    bool removeOutline(const DbObjectId& id) override
    {
        calls.push_back("remove " + std::to_string(id.asIntId()));
        return result;
    }
    void outlineSelection() override { calls.push_back("selection"); }
    void clearSelectionOutline() override { calls.push_back("clear"); }
};

long handlerCount(osgViewer::View* view, osgGA::EventHandler* handler)
{
    const auto& handlers = view->getEventHandlers();
    return std::count(handlers.begin(), handlers.end(), handler);
}

} // namespace

TEST(ViewBaseUtils, BuildsTheKernelOnTheWindowViewAndDrawsOnRequest)
{
    viewtest::app();
    WindowViewOnWidget on;
    lumevarqt::HostGLWidget& widget = on.widget;
    TestWindowView& windowView = on.windowView;
    CQnGpOsgViewBaseUtils utils;
    EXPECT_EQ(utils.getOsgViewer(), nullptr);
    EXPECT_EQ(utils.getOsgModel(), nullptr);
    EXPECT_EQ(utils.onWindowMessage(WM_MOUSEMOVE, 0, 0, nullptr), 0);
    utils.setViewKernel(&windowView);
    windowView.SetGpViewBaseUtils(&utils);
    utils.initViewer(nullptr, nullptr);

    QnGpOsgViewKernelGs* kernel = utils.kernel();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(utils.getOsgViewer(), kernel);
    EXPECT_EQ(widget.client(), kernel);
    EXPECT_EQ(utils.currentManipulator(), kernel->mainManipulator());
    EXPECT_EQ(kernel->getCameraManipulator(), kernel->mainManipulator());
    EXPECT_EQ(utils.getOsgModel(), kernel->sceneObject());
    EXPECT_EQ(kernel->getCamera()->getViewport()->width(), 300);

    kernel->sceneObject()->sceneRoot()->addChild(
        viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(2, 2, 2)));
    const unsigned before = kernel->getFrameStamp()->getFrameNumber();
    utils.invalidate(0);
    EXPECT_EQ(kernel->getFrameStamp()->getFrameNumber(), before + 1);
    utils.zoomAll();
    // Without a document and device, a window message draws nothing here.
    EXPECT_EQ(utils.onWindowMessage(WM_PAINT, 0, 0, nullptr), 0);

    // Work mode 0 has no manipulator.
    windowView.setWorkMode(0);
    EXPECT_EQ(utils.currentManipulator(), nullptr);

    utils.release();
    EXPECT_EQ(utils.kernel(), nullptr);
    EXPECT_EQ(windowView.GetGpViewBaseUtils(), nullptr);
    EXPECT_EQ(widget.client(), nullptr);
}

TEST(ViewBaseUtils, WorkModesInstallTheirOwnManipulators)
{
    viewtest::app();
    WindowViewOnWidget on;
    CQnGpOsgViewBaseUtils utils;
    // Without a kernel there is nothing to hold the manipulators.
    osg::ref_ptr<osgGA::TrackballManipulator> one = new osgGA::TrackballManipulator;
    osg::ref_ptr<osgGA::TrackballManipulator> two = new osgGA::TrackballManipulator;
    utils.setModeOneManipulator(one.get());
    EXPECT_EQ(utils.modeOneManipulator(), nullptr);
    utils.setViewKernel(&on.windowView);
    on.windowView.SetGpViewBaseUtils(&utils);
    utils.initViewer(nullptr, nullptr);
    QnGpOsgViewKernelGs* kernel = utils.kernel();
    ASSERT_NE(kernel, nullptr);
    EXPECT_TRUE(utils.hasGraphicsContext());

    utils.setModeOneManipulator(one.get());
    utils.setModeTwoManipulator(two.get());
    EXPECT_EQ(utils.modeOneManipulator(), one.get());
    EXPECT_EQ(utils.modeTwoManipulator(), two.get());
    const struct {
        int mode;
        osgGA::CameraManipulator* installed;
    } cases[] = {{1, one.get()}, {2, two.get()}, {3, kernel->mainManipulator()}};
    for (const auto& c : cases) {
        on.windowView.setWorkMode(c.mode);
        utils.applyWorkMode();
        EXPECT_EQ(kernel->getCameraManipulator(), c.installed) << "work mode " << c.mode;
    }
    on.windowView.setWorkMode(1);
    utils.applyWorkMode();
    utils.installMainManipulator();
    EXPECT_EQ(kernel->getCameraManipulator(), kernel->mainManipulator());

    int owner = 0;
    EXPECT_EQ(utils.userObject(), nullptr);
    utils.setUserObject(&owner);
    EXPECT_EQ(utils.userObject(), &owner);
    utils.release();
    EXPECT_EQ(utils.modeOneManipulator(), nullptr);
}

TEST(ViewBaseUtils, TheOffscreenCaptureUploadsTheLastFrameAsATexture)
{
    viewtest::app();
    WindowViewOnWidget on;
    lumevarqt::HostGLWidget& widget = on.widget;
    TestWindowView& windowView = on.windowView;
    CQnGpOsgViewBaseUtils utils;
    EXPECT_EQ(utils.uploadTexture(), 0u); // no kernel
    utils.setViewKernel(&windowView);
    windowView.SetGpViewBaseUtils(&utils);
    utils.initViewer(nullptr, nullptr);
    QnGpOsgViewKernelGs* kernel = utils.kernel();
    ASSERT_NE(kernel, nullptr);
    kernel->hudAxesCamera()->setNodeMask(0);
    kernel->sceneObject()->sceneRoot()->addChild(
        viewtest::makeBox(osg::Vec3(0, 0, 0), osg::Vec3(2, 2, 2)));
    kernel->postCameraEvent(osg::Vec3d(0, -20, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1),
                            nullptr, nullptr, osg::Matrixd::identity());
    EXPECT_EQ(utils.uploadTexture(), 0u); // no capture yet

    utils.createOffscreenOperation();
    OffscreenCaptureOperation* capture = kernel->offscreenOperation();
    ASSERT_NE(capture, nullptr);
    utils.invalidate(0);
    utils.invalidate(0);
    osg::Image* image = capture->image();
    ASSERT_EQ(image->s(), 300);
    ASSERT_EQ(image->t(), 200);
    ASSERT_EQ(image->getDataType(), static_cast<GLenum>(GL_FLOAT));
    // The frame as the window shows it: the red box in the middle, the
    // background colour in a corner (rows from the bottom).
    const float* centre = reinterpret_cast<const float*>(image->data(150, 100));
    EXPECT_GT(centre[0], 2 * centre[1] + 0.08f);
    const float* corner = reinterpret_cast<const float*>(image->data(2, 2));
    EXPECT_NEAR(corner[0], 0.502f, 0.01f);
    EXPECT_NEAR(corner[2], 0.761f, 0.01f);

    const unsigned name = utils.uploadTexture();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(capture->textureName, name);
    EXPECT_EQ(utils.uploadTexture(), name); // the same texture, filled again

    // The texture holds the frame; the binding before the upload is back.
    widget.makeCurrent();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    ASSERT_NE(context, nullptr);
    using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    auto getTexImage = reinterpret_cast<GetTexImage>(context->getProcAddress("glGetTexImage"));
    ASSERT_NE(getTexImage, nullptr);
    QOpenGLFunctions* gl = context->functions();
    GLint bound = -1;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(static_cast<unsigned>(bound), name);
    std::vector<float> texels(300 * 200 * 4);
    gl->glBindTexture(GL_TEXTURE_2D, name);
    getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    const float* texel = &texels[(100 * 300 + 150) * 4];
    EXPECT_NEAR(texel[0], centre[0], 0.01f);
    EXPECT_NEAR(texel[1], centre[1], 0.01f);
    EXPECT_NEAR(texel[2], centre[2], 0.01f);
    widget.doneCurrent();

    // A new capture replaces the old one on the main camera.
    utils.createOffscreenOperation();
    EXPECT_NE(kernel->offscreenOperation(), capture);
    EXPECT_EQ(kernel->offscreenOperation()->textureName, 0u);
    utils.release();
}

TEST(ViewBaseUtils, OverlayHudAndOutlineSlotsKeepWhatTheyAreGiven)
{
    viewtest::app();
    WindowViewOnWidget on;
    CQnGpOsgViewBaseUtils utils;

    // Defaults: an overlay handler without drawing object, option byte 0,
    // no outline handler to forward to.
    ASSERT_NE(utils.imguiHandler(), nullptr);
    EXPECT_EQ(utils.imguiHandler()->drawObject(), nullptr);
    EXPECT_EQ(utils.hudOption(), 0);
    EXPECT_FALSE(utils.addOutline(DbObjectId(7)));
    EXPECT_FALSE(utils.removeOutline(DbObjectId(7)));
    utils.outlineSelection();
    utils.clearSelectionOutline();

    // Only the low byte of the option is kept.
    const struct {
        int option;
        unsigned char kept;
    } options[] = {{5, 5}, {0x1ff, 0xff}, {0x300, 0}, {-2, 0xfe}};
    for (const auto& c : options) {
        utils.setHudOption(c.option);
        EXPECT_EQ(utils.hudOption(), c.kept) << "option " << c.option;
    }

    utils.setViewKernel(&on.windowView);
    on.windowView.SetGpViewBaseUtils(&utils);
    utils.initViewer(nullptr, nullptr);
    QnGpOsgViewKernelGs* kernel = utils.kernel();
    ASSERT_NE(kernel, nullptr);
    ImGuiHandler* overlay = utils.imguiHandler();

    // The drawing object reaches the handler only together with a viewer;
    // the handler is added to the viewer once however often it is given.
    NoUi ui;
    utils.addEventHandler(&ui, nullptr);
    EXPECT_EQ(overlay->drawObject(), nullptr);
    EXPECT_EQ(handlerCount(kernel, overlay), 0);
    const struct {
        CQnGsImguiDrawBase* given;
        CQnGsImguiDrawBase* held;
    } draws[] = {{&ui, &ui}, {&ui, &ui}, {nullptr, nullptr}};
    for (const auto& c : draws) {
        utils.addEventHandler(c.given, kernel);
        EXPECT_EQ(overlay->drawObject(), c.held);
        EXPECT_EQ(handlerCount(kernel, overlay), 1);
    }

    // The outline slot is empty after set-up; a handler set on the kernel
    // gets the calls and its answers; null empties the slot again.
    EXPECT_EQ(kernel->outlineHandler(), nullptr);
    EXPECT_FALSE(utils.addOutline(DbObjectId(7)));
    osg::ref_ptr<RecordingOutlines> outlines = new RecordingOutlines;
    kernel->setOutlineHandler(outlines.get());
    EXPECT_EQ(kernel->outlineHandler(), outlines.get());
    for (bool answer : {true, false}) {
        outlines->result = answer;
        EXPECT_EQ(utils.addOutline(DbObjectId(7)), answer);
        EXPECT_EQ(utils.removeOutline(DbObjectId(9)), answer);
    }
    utils.outlineSelection();
    utils.clearSelectionOutline();
    EXPECT_EQ(outlines->calls, (std::vector<std::string>{"add 7", "remove 9", "add 7", "remove 9",
                                                         "selection", "clear"}));
    kernel->setOutlineHandler(nullptr);
    EXPECT_EQ(kernel->outlineHandler(), nullptr);
    EXPECT_FALSE(utils.removeOutline(DbObjectId(9)));
    EXPECT_EQ(outlines->calls.size(), 6u);

    // Starting over drops the kernel and the window view and makes a new
    // overlay handler without drawing object.
    utils.addEventHandler(&ui, kernel);
    osg::ref_ptr<ImGuiHandler> old = overlay;
    utils.createEventHandler();
    EXPECT_EQ(utils.kernel(), nullptr);
    EXPECT_EQ(utils.viewKernel(), nullptr);
    ASSERT_NE(utils.imguiHandler(), nullptr);
    EXPECT_NE(utils.imguiHandler(), old.get());
    EXPECT_EQ(utils.imguiHandler()->drawObject(), nullptr);
    EXPECT_FALSE(utils.addOutline(DbObjectId(7)));
    on.windowView.SetGpViewBaseUtils(nullptr);
}
