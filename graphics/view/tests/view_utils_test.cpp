// The view utilities behind the framework's window view class: a kernel on
// the view's window by work mode, frames on request, release.
#include <CQNGPViewKernelBase.h>
#include <gtest/gtest.h>

#include "CQnGpOsgViewBaseUtils.h"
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

} // namespace

TEST(ViewBaseUtils, BuildsTheKernelOnTheWindowViewAndDrawsOnRequest)
{
    viewtest::app();
    lumevarqt::HostGLWidget widget(nullptr, 0);
    widget.resize(300, 200);
    widget.show();
    QApplication::processEvents();
    TestWindowView windowView(&widget);
    windowView.setWorkMode(3);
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
