// Capturing a viewpoint from a view and applying it again, on a view that
// records what it is asked.
#include "ViewPointRecord.h"
#include "ViewpointView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

class RecordingView : public ViewpointView {
public:
    // False plays the case of no view at all.
    bool present = true;
    // By default the eye is at z = 10 and looks down -z at the origin, with y up.
    QnGePoint eye{0, 0, 10};
    QnGePoint centre{0, 0, 0};
    QnGeVector up{0, 1, 0};
    int flag = 1;
    // Left, right, bottom, top, near, far, in the order of the frustum arguments.
    std::array<double, 6> volume{};
    bool hasBox = false;
    QnGePoint boxMin, boxMax;

    // Only calls that change or redraw the view are counted; a capture, which just reads, must
    // leave the sum of the three at zero.
    int frustumCalls = 0;
    int viewCalls = 0;
    int redraws = 0;

    bool hasView() override { return present; }
    QnGePoint position() override { return eye; }
    QnGePoint target() override { return centre; }
    QnGeVector upVector() override { return up; }
    int projectionFlag() override { return flag; }
    void frustum(double& l, double& r, double& b, double& t, double& n, double& f) override
    {
        l = volume[0], r = volume[1], b = volume[2], t = volume[3], n = volume[4], f = volume[5];
    }
    void setFrustum(double l, double r, double b, double t, double n, double f) override
    {
        ++frustumCalls;
        volume = {l, r, b, t, n, f};
    }
    void setView(const QnGePoint& e, const QnGePoint& c, const QnGeVector& u) override
    {
        ++viewCalls;
        eye = e, centre = c, up = u;
    }
    void redrawAll() override { ++redraws; }
    bool modelExtents(QnGePoint& lo, QnGePoint& hi) override
    {
        // The corners are handed out whatever the result is, so the caller has to go by the
        // returned value.
        lo = boxMin, hi = boxMax;
        return hasBox;
    }
};

// Near 500010 neighbouring doubles lie about 6e-11 apart, so there the default tolerance asks for
// the exact value. Coordinates that went through a division need a wider one.
void expectPoint(const QnGePoint& p, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

} // namespace

TEST(ViewPointCamera, CaptureTakesTheCameraTheVolumeAndTheFlagAndNothingElse)
{
    RecordingView view;
    view.eye = QnGePoint(500010, 3500020, 130);
    view.centre = QnGePoint(500000, 3500000, 100);
    view.up = QnGeVector(0, 0, 1);
    view.volume = {-0.3, 0.5, -0.2, 0.4, 1.5, 800};
    view.flag = 257; // taken as one byte
    ViewPointRecord r;
    // The fields from here to Crpmax are not part of a camera; they get values of their own so
    // that a capture which reset them would be noticed.
    r.name = L"北门";
    r.parentid = L"P";
    r.type = 0;
    r.Td = 5;
    r.Rdir = QnGeVector(1, 2, 3);
    r.Scale = 2;
    r.Crpmax = QnGePoint(4, 5, 6);
    const std::wstring id = r.id;
    ViewPointRecord::CaptureFromView(r, view);
    expectPoint(r.Org, 500010, 3500020, 130);
    // Vdir is eye minus target, here 500010 - 500000 = 10 and so on. It points back from the
    // target to the eye, so applying a record has to subtract it.
    expectPoint(r.Vdir, 10, 20, 30);
    EXPECT_EQ(r.Udir, QnGeVector(0, 0, 1));
    // Hext and Vext are the full width and height: 0.5 + 0.3 and 0.4 + 0.2. Where the volume lies
    // off the axis is not kept.
    EXPECT_DOUBLE_EQ(r.Hext, 0.8);
    EXPECT_DOUBLE_EQ(r.Vext, 0.6000000000000001);
    EXPECT_EQ(r.Nd, 1.5);
    EXPECT_EQ(r.Fd, 800);
    // 257 is 256 + 1, so its low byte is 1.
    EXPECT_EQ(r.Pers, 1);
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.name, L"北门");
    EXPECT_EQ(r.parentid, L"P");
    EXPECT_EQ(r.Td, 5);
    EXPECT_EQ(r.Rdir, QnGeVector(1, 2, 3));
    EXPECT_EQ(r.Scale, 2);
    EXPECT_EQ(r.Crpmax, QnGePoint(4, 5, 6));
    EXPECT_EQ(view.viewCalls + view.frustumCalls + view.redraws, 0);
}

TEST(ViewPointCamera, CaptureTakesTheModelBoxOnlyWhenItHasSize)
{
    // No box, a box that is one point, a box only 1e-13 high, which still counts as having no
    // size, and a real one.
    const struct {
        bool hasBox;
        QnGePoint lo, hi;
        bool taken;
    } cases[] = {
        {false, {}, {}, false},
        {true, {5, 5, 5}, {5, 5, 5}, false},
        {true, {1, 2, 3}, {1, 2, 3 + 1e-13}, false},
        {true, {-2, 0, 10}, {4, 6, 11}, true},
    };
    for (const auto& c : cases) {
        RecordingView view;
        view.hasBox = c.hasBox;
        view.boxMin = c.lo;
        view.boxMax = c.hi;
        ViewPointRecord r;
        // Not zero, so that an untouched Secorg can be told from one reset to the origin.
        r.Secorg = QnGePoint(7, 7, 7);
        ViewPointRecord::CaptureFromView(r, view);
        if (c.taken) {
            EXPECT_EQ(r.Secmin, c.lo);
            EXPECT_EQ(r.Secmax, c.hi);
            // The middle of the box: (-2 + 4) / 2, (0 + 6) / 2 and (10 + 11) / 2.
            expectPoint(r.Secorg, 1, 3, 10.5);
        } else {
            EXPECT_EQ(r.Secmin, QnGePoint());
            EXPECT_EQ(r.Secmax, QnGePoint());
            EXPECT_EQ(r.Secorg, QnGePoint(7, 7, 7));
        }
    }
}

TEST(ViewPointCamera, WithoutAViewNothingHappens)
{
    RecordingView view;
    view.present = false;
    ViewPointRecord r;
    // The record is given a position and a volume, so the missing view is what stops the apply
    // below.
    r.Org = QnGePoint(1, 2, 3);
    r.Hext = r.Vext = 1;
    r.Nd = 1;
    r.Fd = 10;
    ViewPointRecord::CaptureFromView(r, view);
    EXPECT_EQ(r.Org, QnGePoint(1, 2, 3));
    EXPECT_EQ(r.Hext, 1);
    ViewPointRecord::ApplyToView(r, view);
    EXPECT_EQ(view.viewCalls + view.frustumCalls + view.redraws, 0);
}

TEST(ViewPointCamera, ApplyPutsTheCapturedCameraBackWithACentredVolume)
{
    RecordingView view;
    view.eye = QnGePoint(500010, 3500020, 130);
    view.centre = QnGePoint(500000, 3500000, 100);
    view.up = QnGeVector(0, 0, 1);
    view.volume = {-0.3, 0.5, -0.2, 0.4, 1.5, 800}; // not centred
    ViewPointRecord r;
    ViewPointRecord::CaptureFromView(r, view);

    // The view is moved away first; otherwise an apply that did nothing would pass.
    view.eye = QnGePoint(0, 0, 0);
    view.centre = QnGePoint(1, 1, 1);
    view.volume = {};
    ViewPointRecord::ApplyToView(r, view);
    EXPECT_EQ(view.frustumCalls, 1);
    // Half of the captured width and height to each side, 0.8 / 2 and 0.6 / 2, so the captured
    // -0.3 to 0.5 comes back as -0.4 to 0.4.
    EXPECT_DOUBLE_EQ(view.volume[0], -0.4);
    EXPECT_DOUBLE_EQ(view.volume[1], 0.4);
    EXPECT_DOUBLE_EQ(view.volume[2], -0.30000000000000004);
    EXPECT_DOUBLE_EQ(view.volume[3], 0.30000000000000004);
    EXPECT_EQ(view.volume[4], 1.5);
    EXPECT_EQ(view.volume[5], 800);
    expectPoint(view.eye, 500010, 3500020, 130);
    // One unit from the eye towards the old target.
    const double len = std::sqrt(10.0 * 10 + 20 * 20 + 30 * 30);
    // The distance to the old target, about 37.4, is not restored: only the direction of Vdir
    // counts.
    expectPoint(view.centre, 500010 - 10 / len, 3500020 - 20 / len, 130 - 30 / len, 1e-9);
    EXPECT_EQ(view.up, QnGeVector(0, 0, 1));
    EXPECT_EQ(view.redraws, 1);
}

TEST(ViewPointCamera, AProjectionFlagOfZeroRecomputesNearAndMovesTheEye)
{
    // Near for 45 degrees over the larger side: 1.2071067811865475 x 4.
    const struct {
        double nd;
        double eyeZ; // the eye starts at z = 10 looking down -z
    } cases[] = {
        {1.0, 10 + 3.82842712474619},  // near grows: the eye moves back
        {10.0, 10 - 5.17157287525381}, // near shrinks: the eye moves towards the target
    };
    for (const auto& c : cases) {
        ViewPointRecord r;
        r.Pers = 0;
        r.Hext = 4;
        r.Vext = 2;
        r.Nd = c.nd;
        r.Fd = 50;
        r.Org = QnGePoint(0, 0, 10);
        // Length 5 on purpose: the centre must still end up one unit in front of the eye.
        r.Vdir = QnGePoint(0, 0, 5);
        r.Udir = QnGeVector(0, 1, 0);
        RecordingView view;
        ViewPointRecord::ApplyToView(r, view);
        EXPECT_NEAR(view.volume[4], 4.82842712474619, 1e-13);
        // The far distance of 50 in the record is replaced as well.
        EXPECT_EQ(view.volume[5], 10000.0);
        EXPECT_EQ(view.volume[0], -2);
        EXPECT_EQ(view.volume[3], 1);
        expectPoint(view.eye, 0, 0, c.eyeZ, 1e-12);
        expectPoint(view.centre, 0, 0, c.eyeZ - 1, 1e-12);
        // The near plane stays where it was in the world.
        EXPECT_NEAR(view.eye.z - view.volume[4], 10 - c.nd, 1e-12);
    }
}

TEST(ViewPointCamera, AGroupIsNeverApplied)
{
    // Apart from its type this record could be applied, so type 1 alone must hold it back.
    ViewPointRecord r;
    r.type = 1;
    r.Org = QnGePoint(1, 2, 3);
    r.Vdir = QnGePoint(0, 0, 1);
    r.Hext = r.Vext = 1;
    r.Nd = 1;
    r.Fd = 10;
    RecordingView view;
    ViewPointRecord::ApplyToView(r, view);
    EXPECT_EQ(view.viewCalls + view.frustumCalls + view.redraws, 0);
    EXPECT_EQ(view.eye, QnGePoint(0, 0, 10));
}

TEST(ViewPointCamera, ARecordWithoutVolumeOrDirectionKeepsWhatTheViewHas)
{
    // Captured before the view had a volume: zeros, which the view keeps
    // out of its projection.
    for (int pers : {0, 1}) {
        ViewPointRecord r;
        r.Pers = pers;
        r.Org = QnGePoint(3, 4, 5);
        r.Vdir = QnGePoint(0, 0, 2);
        r.Udir = QnGeVector(0, 1, 0);
        RecordingView view;
        view.volume = {-1, 1, -1, 1, 2, 100};
        ViewPointRecord::ApplyToView(r, view);
        EXPECT_EQ(view.frustumCalls, 0);
        // The near distance of 2 set above survives, while eye, centre and redraw still follow the
        // record.
        EXPECT_EQ(view.volume[4], 2);
        expectPoint(view.eye, 3, 4, 5);
        expectPoint(view.centre, 3, 4, 4);
        EXPECT_EQ(view.redraws, 1);
    }
    // No direction: the view's target stays the target...
    ViewPointRecord r;
    r.Pers = 1;
    r.Org = QnGePoint(3, 4, 5);
    r.Udir = QnGeVector(0, 0, 1);
    RecordingView view;
    // Differs from the record's Org, so it can serve as the target once the eye has moved there.
    view.centre = QnGePoint(10, 4, 5);
    ViewPointRecord::ApplyToView(r, view);
    expectPoint(view.eye, 3, 4, 5);
    expectPoint(view.centre, 10, 4, 5);
    // ...unless it is the eye itself: then the view's direction.
    view.eye = QnGePoint(0, 0, 0);
    // The target is now the very point the eye moves to, which would leave no direction. The old
    // line of sight, (3, 4, 5) - (0, 0, 0), is added to the new eye instead, at full length,
    // giving (6, 8, 10).
    view.centre = QnGePoint(3, 4, 5);
    ViewPointRecord::ApplyToView(r, view);
    expectPoint(view.eye, 3, 4, 5);
    expectPoint(view.centre, 6, 8, 10);
}
