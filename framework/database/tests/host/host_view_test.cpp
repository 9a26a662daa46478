// The view base class without a graphics module, and the time container.
#include "CQNGPViewKernelBase.h"
#include "QnGeBox.h"
#include "QnGsTmContainer.h"
#include "host_support.h"

namespace {

// Tests the view base class through a subclass that has neither window nor document. The overrides
// record what the base class passes on, such as mode changes, window text and repaint requests,
// and hand it the visible field from four numbers that a test can set. The last test pins the
// fixed answers of the time container, which needs no view.
class FieldView : public CQNGPViewKernelBase {
public:
    HWND GetSafeHwnd() const override { return nullptr; }
    CDocument* GetDocument() const override { return nullptr; }
    void SetWindowText(const wchar_t* text) override { windowText = text; }
    void InvalidateClientArea(bool erase) override { invalidated.push_back(erase); }
    void OnSwitchViewMode(_QnWorkMode from, _QnWorkMode to) override
    {
        switches.emplace_back(from, to);
    }
    void GetViewSpaceField(double& xmin, double& xmax, double& ymin, double& ymax) override
    {
        xmin = field[0];
        xmax = field[1];
        ymin = field[2];
        ymax = field[3];
    }

    // Held as xmin, xmax, ymin, ymax; the initial zeros describe a field without area.
    double field[4] = {0, 0, 0, 0};
    std::wstring windowText;
    std::vector<bool> invalidated;
    std::vector<std::pair<int, int>> switches;
};

TEST(HostView, WorkModeSwitchesAreReportedOnlyFromAModeToAnother)
{
    FieldView view;
    // Leaving the initial state is not reported, and neither is the repeated 2, so three calls
    // yield the single pair {1, 2}.
    view.setWorkMode(1);
    EXPECT_TRUE(view.switches.empty());
    view.setWorkMode(2);
    view.setWorkMode(2);
    EXPECT_EQ(view.switches, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(view.getWorkMode(), 2);
}

TEST(HostView, BoxTestNeedsACornerStrictlyInsideTheField)
{
    FieldView view;
    // The base field is empty: nothing is inside.
    EXPECT_EQ(view.TestIntersectOrContain(QnGeBox(QnGePoint(-5, -5, -5), QnGePoint(5, 5, 5))), 0);
    view.field[0] = -1;
    view.field[1] = 1;
    view.field[2] = -1;
    view.field[3] = 1;
    // One corner is enough: (0.5, 0.5) lies within -1 to 1 on both axes, while (2, 2) lies
    // outside.
    EXPECT_EQ(view.TestIntersectOrContain(QnGeBox(QnGePoint(0.5, 0.5, 0), QnGePoint(2, 2, 1))), 1);
    // Corners with x = 1 lie on the border, not inside.
    EXPECT_EQ(view.TestIntersectOrContain(QnGeBox(QnGePoint(1, 0, 0), QnGePoint(3, 0.5, 1))), 0);
}

TEST(HostView, WithoutUtilitiesTheViewForwardsNothing)
{
    FieldView view;
    EXPECT_EQ(view.getOsgViewer(), nullptr);
    EXPECT_EQ(view.getOsgModel(), nullptr);
    EXPECT_EQ(view.getDataSubset(), nullptr);
    view.ZoomAll();
    LRESULT result = 0;
    // False tells the caller that the message was not handled.
    EXPECT_FALSE(view.OnWndMsg(WM_MOUSEMOVE, 0, 0, &result));
    view.SetViewName(L"三维视图");
    EXPECT_EQ(view.GetViewName(), L"三维视图");
    EXPECT_EQ(view.windowText, L"三维视图");
    view.Invalidate(0); // not mode 3: the window repaints
    EXPECT_EQ(view.invalidated, (std::vector<bool>{false}));
}

TEST(HostView, TimeContainerIsAPlaceholder)
{
    QnGsTmContainer container;
    EXPECT_EQ(container.getFragmentCount(), -1);
    EXPECT_EQ(container.getPlayState(), -1);
    EXPECT_EQ(container.fileOutFields(nullptr), Ncad::eOk);
    EXPECT_FALSE(container.exportVideo(L"x.avi", 0, 0, 0));
}

} // namespace
