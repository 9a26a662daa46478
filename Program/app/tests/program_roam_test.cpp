// Walks and roams in the program: recorded, played back, paused and made
// from a route of the geology model.
#include "ProgramHarness.h"
#include "ProgramUiHelpers.h"
#include "IndependentProjectReader.h"

#include <DbHostApplicationServices.h>
#include <VyDbDatabase.h>
#include <GeoModelLoader.h>
#include <VyDbEntity.h>
#include <VyRxClass.h>
#include <VySpModelFiles.h>
#include <osgDB/Registry>
#include "ProgramLoadHost.h"
#include <TravelFollowHandler.h>
#include "GraphicsModule.h"
#include "orvista/IniFile.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/MeshSetFile.h"
#include "orvista/ProjectContainer.h"
#include "TriReader.h"
#include "AssociationRecords.h"
#include "VydbRibbonColor.h"
#include <VySelectionSets.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>
#include "ViewTools.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <QDialog>
#include <QFontMetrics>
#include <map>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QPushButton>
#include <QPointer>
#include <QProgressBar>
#include "ModelPositionDialog.h"
#include "ProgressDialog.h"
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <array>
#include <fstream>
#include <sstream>
#include <memory>
#include <algorithm>
#include <map>
#include <QTimer>
#include <QMessageBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QElapsedTimer>
#include <functional>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

using namespace harness;

namespace {

void pressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

double headingOf(const osg::Vec3d& eye, const osg::Vec3d& centre)
{
    return std::atan2(centre.y() - eye.y(), centre.x() - eye.x()) * 180.0 / 3.14159265358979323846;
}

} // namespace

namespace {

// A clock the test steps by hand, which the roam control hands to the view
// for as long as the test runs: roams are recorded and played on its time.
class SteppedRoamClock {
public:
    explicit SteppedRoamClock(MainFrame* frame) : m_frame(frame)
    {
        m_frame->roaming()->setTimeSource([this] { return now; });
    }
    ~SteppedRoamClock()
    {
        m_frame->roaming()->setTimeSource({});
        if (ModelView* view = m_frame->view())
            view->setPathTimeSource({});
    }
    SteppedRoamClock(const SteppedRoamClock&) = delete;
    SteppedRoamClock& operator=(const SteppedRoamClock&) = delete;

    double now = 1000.0;

private:
    MainFrame* m_frame;
};

} // namespace

// A walk turned with mouse drags while it is recorded: played back, the
// camera ends where the walk ended and looks where it looked, with the model
// in sight as it was.
TEST_F(ProgramUi, AWalkTurnedWithMouseDragsPlaysBackLookingWhereItLooked)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    RoamControl* roam = frame->roaming();
    SteppedRoamClock clock(frame);
    grabView();
    frame->runCommand("roam.category");
    frame->runCommand("roam.record");
    ASSERT_TRUE(roam->recording());
    waitFrames(2);
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    // A short turn to the right and down, a tenth of a second a step, with
    // the mouse held still before it is let go.
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) {
        clock.now += 0.1;
        send(QEvent::MouseMove, centre + QPointF(6.0 * i, 2.0 * i), Qt::LeftButton);
        waitFrames(1);
    }
    clock.now += 0.1;
    waitFrames(1);
    send(QEvent::MouseButtonRelease, centre + QPointF(36, 12), Qt::NoButton);
    clock.now += 0.1;
    waitFrames(2);
    osg::Vec3d eye0, centre0, up0;
    ASSERT_TRUE(cameraPoseOf(view, eye0, centre0, up0));
    const QImage walked = grabView();
    const auto asked =
        answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("roam.stopRecording"); });
    ASSERT_EQ(asked.size(), 1u);
    osg::ref_ptr<osg::AnimationPath> path =
        readCameraPath(roam->roamPathFile().toLocal8Bit().toStdString());
    ASSERT_TRUE(path);
    ASSERT_GE(path->getTimeControlPointMap().size(), 3u);
    for (const auto& entry : path->getTimeControlPointMap()) {
        const osg::Vec3d p = entry.second.getPosition();
        const osg::Quat q = entry.second.getRotation();
        ASSERT_TRUE(p.valid() && q.asVec4().valid()) << entry.first;
    }

    s_app->command(QStringLiteral("operView top"));
    grabView();
    roam->roamList()->setCurrentItem(
        roam->roamList()->topLevelItem(roam->roamList()->topLevelItemCount() - 1));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    clock.now += path->getPeriod() + 0.5;
    waitFrames(2);
    osg::Vec3d eye, look, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, look, up));
    const double radius = graphicsControl()->sceneRadius();
    EXPECT_NEAR((eye - eye0).length(), 0.0, 1e-6 * radius);
    osg::Vec3d d0 = centre0 - eye0, d = look - eye;
    d0.normalize();
    d.normalize();
    EXPECT_NEAR((d - d0).length(), 0.0, 1e-6);
    const QImage played = grabView();
    // The model shows as it did at the end of the walk.
    int differing = 0, drawn = 0;
    const QRgb background = played.pixel(2, 2);
    for (int y = 0; y < played.height(); y += 4)
        for (int x = 0; x < played.width(); x += 4) {
            drawn += played.pixel(x, y) != background;
            differing += played.pixel(x, y) != walked.pixel(x, y);
        }
    EXPECT_GT(drawn, 50);
    EXPECT_LT(differing, (played.width() / 4) * (played.height() / 4) / 50);
    frame->runCommand("roam.stop");
    frame->runCommand("roam.category");
}

TEST_F(ProgramUi, AWalkRecordedAsARoamPlaysBackPausesGoesOnAndStops)
{
    ASSERT_TRUE(doc()->open(QString::fromStdString(sampleFile())));
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    RoamControl* roam = frame->roaming();
    SteppedRoamClock clock(frame);
    grabView();

    // The roam category and its list come and go with the roam button.
    frame->runCommand("roam.category");
    ASSERT_TRUE(roam->categoryShown());
    EXPECT_TRUE(roam->roamDock()->isVisible());
    const int roamsBefore = roam->roamList()->topLevelItemCount();

    // Recording walks on the view's walk manipulator: ten steps forward
    // with w, a step to the left with a, then a wheel step up.
    frame->runCommand("roam.record");
    ASSERT_TRUE(roam->recording());
    EXPECT_EQ(view->mode(), ModelView::Mode::Walk);
    EXPECT_EQ(view->viewStatus().navigation, lumevar::kNavigationWalk);
    EXPECT_FALSE(isEnabled(frame, "roam.play"));
    waitFrames(2); // the pose the walk starts from is sampled
    osg::Vec3d eye0, centre0, up0, eye1, centre1, up1;
    ASSERT_TRUE(cameraPoseOf(view, eye0, centre0, up0));
    // A key press steps a fixed quarter of a world unit, whatever the
    // model's size.
    const double step = 0.25;
    // Each step a tenth of a second after the one before: one pose each.
    for (int i = 0; i < 10; ++i) {
        clock.now += 0.1;
        pressKey(view, Qt::Key_W);
        waitFrames(1);
    }
    ASSERT_TRUE(cameraPoseOf(view, eye1, centre1, up1));
    // The eye moved ten steps along the camera's own forward axis; the view
    // kept its direction.
    osg::Vec3d forward = centre0 - eye0;
    forward.normalize();
    osg::Vec3d forward1 = centre1 - eye1;
    forward1.normalize();
    EXPECT_NEAR((eye1 - (eye0 + forward * (10 * step))).length(), 0.0, 1e-6);
    EXPECT_NEAR((forward1 - forward).length(), 0.0, 1e-9);
    clock.now += 0.06;
    pressKey(view, Qt::Key_A);
    waitFrames(1);
    osg::Vec3d eye2, centre2, up2;
    ASSERT_TRUE(cameraPoseOf(view, eye2, centre2, up2));
    // Sideways along the camera's right axis, heading unchanged.
    osg::Vec3d right = forward1 ^ up1;
    right.normalize();
    EXPECT_NEAR((eye2 - (eye1 - right * step)).length(), 0.0, 1e-6);
    EXPECT_NEAR(headingOf(eye2, centre2), headingOf(eye1, centre1), 1e-6);
    // A wheel step up goes forward by 5 % of the model's radius.
    {
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    waitFrames(1);
    osg::Vec3d eye3, centre3, up3;
    ASSERT_TRUE(cameraPoseOf(view, eye3, centre3, up3));
    const double radius = graphicsControl()->sceneRadius();
    ASSERT_GT(radius, 0.0);
    EXPECT_NEAR((eye3 - (eye2 + forward1 * (0.05 * radius))).length(), 0.0, 1e-6 * radius);
    eye2 = eye3;
    clock.now += 0.06;
    waitFrames(2);

    // Stopping asks whether to keep the walk; kept, it is a new roam named
    // "漫游" anew among the roams, whose path runs from where the walk began
    // to where it ended.
    std::vector<std::wstring> names;
    for (int i = 0; i < roam->roamCount(); ++i)
        names.push_back(roam->roamAt(i)->name);
    const auto asked =
        answeringBoxes(QMessageBox::Yes, [&] { frame->runCommand("roam.stopRecording"); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("您是否需要保存本次漫游数据？"));
    EXPECT_FALSE(roam->recording());
    EXPECT_EQ(view->mode(), ModelView::Mode::EngageRotate);
    ASSERT_EQ(roam->roamList()->topLevelItemCount(), roamsBefore + 1);
    EXPECT_EQ(roam->roamList()->topLevelItem(roamsBefore)->text(1),
              QString::fromStdWString(association::MakeUniqueName(L"漫游", names)));
    osg::ref_ptr<osg::AnimationPath> path =
        readCameraPath(roam->roamPathFile().toLocal8Bit().toStdString());
    ASSERT_TRUE(path);
    ASSERT_GE(path->getTimeControlPointMap().size(), 3u);
    const osg::Vec3d first = path->getTimeControlPointMap().begin()->second.getPosition();
    const osg::Vec3d last = path->getTimeControlPointMap().rbegin()->second.getPosition();
    EXPECT_NEAR((first - eye0).length(), 0.0, 1e-3 * step);
    EXPECT_NEAR((last - eye2).length(), 0.0, 1e-3 * step);
    // Timed on the clock: a pose for the start, each step and the turn.
    EXPECT_EQ(path->getTimeControlPointMap().size(), 13u);
    const double period = path->getPeriod();
    EXPECT_NEAR(period, 1.12, 1e-9);

    // Playing it from elsewhere brings the camera to the walk's end.
    s_app->command(QStringLiteral("operView top"));
    grabView();
    auto playFor = [&](double seconds) {
        clock.now += seconds;
        waitFrames(1);
    };
    auto playUntilEnd = [&] { playFor(period + 0.5); };
    roam->roamList()->setCurrentItem(roam->roamList()->topLevelItem(roamsBefore));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    EXPECT_TRUE(view->isPlayingPath());
    EXPECT_FALSE(isEnabled(frame, "roam.record"));
    // The view's route player plays it, in the route navigation mode.
    EXPECT_EQ(view->viewStatus().navigation, lumevar::kNavigationRoute);
    ASSERT_NE(osgViewOf(view), nullptr);
    EXPECT_NE(dynamic_cast<CustomAnimationPathManipulator*>(
                  osgViewOf(view)->kernel()->getCameraManipulator()),
              nullptr);
    playUntilEnd();
    osg::Vec3d eye, centre, up;
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - eye2).length(), 0.0, 1e-3 * step);

    // Again from the start, paused half-way: the camera holds still, and
    // goes on from there to the end.
    frame->runCommand("roam.restart");
    playFor(period / 2);
    frame->runCommand("roam.pause");
    EXPECT_TRUE(roam->paused());
    EXPECT_EQ(view->viewStatus().playback, lumevar::kPlaybackPause);
    EXPECT_EQ(frame->action("roam.pause")->text(), QStringLiteral("继续"));
    osg::Vec3d held, heldCentre, heldUp;
    ASSERT_TRUE(cameraPoseOf(view, held, heldCentre, heldUp));
    EXPECT_GT((held - eye0).length(), 2 * step);
    EXPECT_GT((held - eye2).length(), 2 * step);
    clock.now += 0.3;
    waitFrames(3);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - held).length(), 0.0, 1e-9 * step);
    frame->runCommand("roam.pause");
    EXPECT_FALSE(roam->paused());
    EXPECT_EQ(frame->action("roam.pause")->text(), QStringLiteral("暂停"));
    waitFrames(1);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - held).length(), 0.0, 1e-6 * step);
    playFor(0.1);
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_GT((eye - held).length(), 0.5 * step);
    playUntilEnd();
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - eye2).length(), 0.0, 1e-3 * step);

    // Stopping hands the camera back to the navigation where it is.
    frame->runCommand("roam.stop");
    EXPECT_FALSE(roam->playing());
    EXPECT_FALSE(view->isPlayingPath());
    ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
    EXPECT_NEAR((eye - eye2).length(), 0.0, 1e-3 * step);

    // Nothing chosen: nothing plays.
    roam->roamList()->setCurrentItem(nullptr);
    frame->runCommand("roam.play");
    EXPECT_FALSE(roam->playing());

    // A recording whose file went away is not filed, and recording starts again.
    frame->runCommand("roam.record");
    ASSERT_TRUE(roam->recording());
    QFile::remove(roam->roamPathFile());
    frame->runCommand("roam.stopRecording");
    EXPECT_FALSE(roam->recording());
    EXPECT_EQ(roam->roamList()->topLevelItemCount(), roamsBefore + 1);
    frame->runCommand("roam.record");
    EXPECT_TRUE(roam->recording());
    // Hiding the category ends the recording; a walk the user does not keep
    // leaves no roam and no file.
    answeringBoxes(QMessageBox::No, [&] { frame->runCommand("roam.category"); });
    EXPECT_FALSE(roam->recording());
    EXPECT_EQ(roam->roamList()->topLevelItemCount(), roamsBefore + 1);
    EXPECT_FALSE(QFileInfo::exists(roam->roamPathFile()));
    EXPECT_FALSE(roam->categoryShown());
    EXPECT_EQ(view->mode(), ModelView::Mode::EngageRotate);
}

TEST_F(ProgramUi, ARouteOfTheGeologyModelBecomesARoamWhoseCameraGoesAlongIt)
{
    MainFrame* frame = s_app->mainFrame();
    ModelView* view = frame->view();
    RoamControl* roam = frame->roaming();
    SteppedRoamClock clock(frame);
    const int before = roam->roamList()->topLevelItemCount();
    ASSERT_TRUE(doc()->open(QString::fromStdString(geologyFile())))
        << doc()->lastError().toStdString();
    // The route of four points is a roam named after its code; the one of
    // two points is not; the path file it came through is gone.
    ASSERT_EQ(roam->roamList()->topLevelItemCount(), before + 1);
    const int row = before;
    EXPECT_EQ(roam->roamList()->topLevelItem(row)->text(1), QStringLiteral("XL1"));
    EXPECT_FALSE(QFileInfo::exists(s_app->tempFolder() + QStringLiteral("XL1.txt")));

    // The route runs along x at y = 100, z = 64 from x = 10 to 190 (model
    // coordinates, base point 500000, 3500000): 180 m at the route follower's
    // 50 m/s.
    const double bx = 500000.0, by = 3500000.0;
    const osg::Vec3d start(bx + 10, by + 100, 64), end(bx + 190, by + 100, 64);
    osg::ref_ptr<osg::AnimationPath> path =
        readCameraPath(roam->writeDataFile(row).toLocal8Bit().toStdString());
    ASSERT_TRUE(path);
    const auto& poses = path->getTimeControlPointMap();
    ASSERT_EQ(poses.size(), 4u);
    EXPECT_NEAR((poses.begin()->second.getPosition() - start).length(), 0.0, 1e-6);
    EXPECT_NEAR((poses.rbegin()->second.getPosition() - end).length(), 0.0, 1e-6);
    EXPECT_NEAR(path->getPeriod(), 3.6, 1e-9);
    EXPECT_NEAR(std::next(poses.begin())->first, 1.0, 1e-9); // the point at x = 60

    // Played, the eye stays on the route, moves on along it and looks ahead.
    frame->runCommand("roam.category");
    roam->roamList()->setCurrentItem(roam->roamList()->topLevelItem(row));
    frame->runCommand("roam.play");
    ASSERT_TRUE(roam->playing());
    // Every 0.7 s the eye is 35 m further along at 50 m/s.
    for (int sample = 0; sample < 4; ++sample) {
        clock.now += 0.7;
        waitFrames(1);
        osg::Vec3d eye, centre, up;
        ASSERT_TRUE(cameraPoseOf(view, eye, centre, up));
        SCOPED_TRACE(sample);
        EXPECT_NEAR(eye.x(), start.x() + 35.0 * (sample + 1), 1e-3);
        EXPECT_NEAR(eye.y(), start.y(), 1e-3);
        EXPECT_NEAR(eye.z(), start.z(), 1e-3);
        EXPECT_NEAR(headingOf(eye, centre), 0.0, 1e-3);
        EXPECT_NEAR(up.z(), 1.0, 1e-6);
    }
    frame->runCommand("roam.stop");
    EXPECT_FALSE(roam->playing());
    frame->runCommand("roam.category");
}
