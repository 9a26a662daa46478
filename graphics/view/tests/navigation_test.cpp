// The walk manipulator and route following, driven with synthetic events and
// event times (no window).
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/ShapeDrawable>

#include "CameraPathHandler.h"
#include "CustomDriveManipulator.h"
#include "CustomFlightManipulator.h"
#include "LumevarViewStatus.h"
#include "QnFirstPersonCamera.h"
#include "QnGpOsgViewKernelGs.h"
#include "TravelFollowHandler.h"
#include "view_test_support.h"

namespace {

// Stands in for the viewer that manipulators and handlers expect beside each event. Requests for
// redraws, continuous updates or pointer warps go nowhere, so a test sees only the state its own
// events produce.
struct QuietAdapter : osgGA::GUIActionAdapter {
    void requestRedraw() override {}
    void requestContinuousUpdate(bool) override {}
    void requestWarpPointer(float, float) override {}
};

// Builds a key press; Drive::key reuses it and overwrites the type when it needs a release.
osg::ref_ptr<osgGA::GUIEventAdapter> keyEvent(int key)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
    ea->setKey(key);
    return ea;
}

osg::ref_ptr<osgGA::GUIEventAdapter> wheelEvent(osgGA::GUIEventAdapter::ScrollingMotion motion)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::SCROLL);
    ea->setScrollingMotion(motion);
    return ea;
}

// Builds a frame event carrying a chosen time in seconds. Motion depends on the difference between
// successive frame times, so tests set the pace exactly instead of waiting. The flight test adds a
// mouse position to the same event.
osg::ref_ptr<osgGA::GUIEventAdapter> frameAt(double time)
{
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::FRAME);
    ea->setTime(time);
    return ea;
}

// The bounding sphere OSG computes for this node need not have the ball's own radius, so a test
// that scales by model size must read getBound() rather than reuse the number passed here.
osg::ref_ptr<osg::Node> ballOfRadius(double radius)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(radius))));
    return geode;
}

// Compares by straight-line distance, not per component. A NaN in any component also fails,
// because NaN is never less than the tolerance.
void expectNear(const osg::Vec3d& actual, const osg::Vec3d& expected, double tolerance,
                const std::string& what)
{
    EXPECT_LT((actual - expected).length(), tolerance)
        << what << ": (" << actual.x() << ", " << actual.y() << ", " << actual.z() << ") vs ("
        << expected.x() << ", " << expected.y() << ", " << expected.z() << ")";
}

// Binary mode keeps line endings as stored, so two readings can be compared byte for byte. A file
// that cannot be opened reads as empty text.
std::string readText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the code under test opens it. Binary mode keeps an explicit \r\n exactly as given.
void writeText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(QnFirstPersonCamera, KeysStepAQuarterAlongTheCamerasOwnAxes)
{
    // A large model: the walking step stays 0.25 whatever its size.
    osg::ref_ptr<QnFirstPersonCamera> walk = new QnFirstPersonCamera;
    walk->setNode(ballOfRadius(1000.0));
    QuietAdapter aa;
    walk->home(0.0);
    EXPECT_DOUBLE_EQ(walk->getVelocity(), 0.25);

    // Looking north and 45 degrees down: the camera's up axis leans north.
    const double h = std::sqrt(0.5);
    // The tilted view tells camera axes from world axes: q must move the eye by about (0, 0.177,
    // 0.177), whereas a step along world up would give (0, 0, 0.25). The right axis is look cross
    // up, which is (1, 0, 0) here.
    const osg::Vec3d start(10, 20, 30), look(0, h, -h), up(0, h, h), right(1, 0, 0);
    struct Case {
        int key;
        osg::Vec3d move;
        bool handled;
    } cases[] = {
        {'w', look * 0.25, true},   {'s', -look * 0.25, true},  {'a', -right * 0.25, true},
        {'d', right * 0.25, true},  {'q', up * 0.25, true},     {'e', -up * 0.25, true},
        {' ', osg::Vec3d(), false}, {'x', osg::Vec3d(), false},
    };
    // The pose is set again for each key so steps do not add up across cases. Keys the walk does
    // not use must return false and also leave the eye where it was.
    for (const Case& c : cases) {
        walk->setTransformation(start, start + look, up);
        EXPECT_EQ(walk->handle(*keyEvent(c.key), aa), c.handled) << char(c.key);
        osg::Vec3d eye, centre, upNow;
        walk->getTransformation(eye, centre, upNow);
        expectNear(eye, start + c.move, 1e-9, std::string("key ") + char(c.key));
    }

    // Each auto-repeated key press is one more step.
    walk->setTransformation(start, start + look, up);
    // Four steps of 0.25 add up to one unit, the length of look, so the eye ends exactly where the
    // view centre was.
    for (int i = 0; i < 4; ++i)
        walk->handle(*keyEvent('w'), aa);
    osg::Vec3d eye, centre, upNow;
    walk->getTransformation(eye, centre, upNow);
    expectNear(eye, start + look, 1e-9, "four steps forward");
}

TEST(QnFirstPersonCamera, WheelStepsAreFivePercentOfTheModelAndHomeRestoresTheStep)
{
    osg::ref_ptr<QnFirstPersonCamera> walk = new QnFirstPersonCamera;
    osg::ref_ptr<osg::Node> model = ballOfRadius(200.0);
    walk->setNode(model.get());
    // Taken from the node's bound, the same measure the wheel step scales with, unlike the fixed
    // 0.25 of the keys.
    const double step = 0.05 * model->getBound().radius();
    QuietAdapter aa;
    const osg::Vec3d start(0, 0, 0), look(0, 1, 0), up(0, 0, 1);
    walk->setTransformation(start, start + look, up);
    osg::Vec3d eye, centre, upNow;
    EXPECT_TRUE(walk->handle(*wheelEvent(osgGA::GUIEventAdapter::SCROLL_UP), aa));
    walk->getTransformation(eye, centre, upNow);
    expectNear(eye, look * step, 1e-9, "wheel up walks forward 5 % of the model");
    EXPECT_TRUE(walk->handle(*wheelEvent(osgGA::GUIEventAdapter::SCROLL_DOWN), aa));
    // One step forward and two back leave the eye one step behind the start, so the expected
    // position is -look * step. Sideways scrolling after that is refused.
    EXPECT_TRUE(walk->handle(*wheelEvent(osgGA::GUIEventAdapter::SCROLL_DOWN), aa));
    walk->getTransformation(eye, centre, upNow);
    expectNear(eye, -look * step, 1e-9, "two steps back");
    EXPECT_FALSE(walk->handle(*wheelEvent(osgGA::GUIEventAdapter::SCROLL_LEFT), aa));

    // Both overloads of home, the one taking a time and the one taking an event, must put the key
    // step back to 0.25, so the velocity is disturbed before each.
    walk->setVelocity(3.0);
    walk->home(0.0);
    EXPECT_DOUBLE_EQ(walk->getVelocity(), 0.25);
    walk->setVelocity(3.0);
    walk->home(*frameAt(0.0), aa);
    EXPECT_DOUBLE_EQ(walk->getVelocity(), 0.25);

    // Guards the class's own cloning and naming: if they were inherited unchanged, the copy would
    // be of the base manipulator and report its name.
    osg::ref_ptr<osg::Object> copy = walk->clone(osg::CopyOp::SHALLOW_COPY);
    EXPECT_STREQ(copy->className(), "QnFirstPersonCamera");
    EXPECT_TRUE(walk->isSameKindAs(copy.get()));
}

TEST(QnFirstPersonCamera, IsTheKernelsWalkManipulator)
{
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    lumevar::LocalViewStatus status;
    kernel->setStatusControl(&status);
    kernel->setupForWindow(nullptr);
    // Stops the test before the fixed indices 5 and 8 are read from a list that is too short.
    // Those positions matter, since the checks below find the manipulators by index and not by
    // type.
    ASSERT_GT(kernel->manipulatorList().size(), 8u);
    EXPECT_NE(dynamic_cast<QnFirstPersonCamera*>(kernel->manipulatorList()[8].get()), nullptr);
    EXPECT_NE(dynamic_cast<CustomAnimationPathManipulator*>(kernel->manipulatorList()[5].get()),
              nullptr);
    EXPECT_NE(kernel->travelFollowHandler(), nullptr);
}

namespace {

// Where the camera of a rotation looks, and its up.
osg::Vec3d lookOf(const osg::Quat& rotation) { return rotation * osg::Vec3d(0, 0, -1); }
// An OSG camera looks along its local -Z with +Y up, so turning those two axes by the rotation
// gives the world directions. An unrotated camera therefore looks straight down with north at the
// top.
osg::Vec3d upOf(const osg::Quat& rotation) { return rotation * osg::Vec3d(0, 1, 0); }

} // namespace

// Only the horizontal part of a leg sets the heading: (-5, 5, 30) must look along (-0.707, 0.707,
// 0), without pitching up for the climb. Up stays vertical for each heading, including those close
// to and exactly on north and south.
TEST(RouteLegRotation, LooksLevelAlongTheLegForEveryHeading)
{
    struct Case {
        const char* name;
        osg::Vec3d to;
        osg::Vec3d look;
    } cases[] = {
        {"east", {10, 0, 0}, {1, 0, 0}},
        {"north", {0, 10, 0}, {0, 1, 0}},
        {"west", {-10, 0, 0}, {-1, 0, 0}},
        {"south", {0, -10, 0}, {0, -1, 0}},
        {"near north", {0.001, 10, 0}, {0.0001, 1, 0}},
        {"north-west and climbing", {-5, 5, 30}, {-std::sqrt(0.5), std::sqrt(0.5), 0}},
    };
    for (const Case& c : cases) {
        osg::Quat rotation;
        ASSERT_TRUE(routeLegRotation(osg::Vec3d(0, 0, 0), c.to, rotation)) << c.name;
        osg::Vec3d expected = c.look;
        // Needed even for the near-north case: (0.0001, 1, 0) is about 5e-9 too long, which is
        // already more than the 1e-9 tolerance.
        expected.normalize();
        expectNear(lookOf(rotation), expected, 1e-9, c.name);
        expectNear(upOf(rotation), osg::Vec3d(0, 0, 1), 1e-9, c.name);
    }
    osg::Quat rotation;
    // A purely vertical leg has no horizontal direction to look along, so the function reports
    // failure instead of returning a rotation.
    EXPECT_FALSE(routeLegRotation(osg::Vec3d(3, 4, 0), osg::Vec3d(3, 4, 8), rotation));
}

namespace {

// A handler and its player, wired by hand without setting up the kernel for a window. The member
// order matters: the handler's initialiser uses the kernel and player, which must be constructed
// before it, and the status it points to is declared earlier so that it is destroyed later.
struct Route {
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    lumevar::LocalViewStatus status;
    osg::ref_ptr<CustomAnimationPathManipulator> player = new CustomAnimationPathManipulator;
    osg::ref_ptr<TravelFollowHandler> handler = new TravelFollowHandler(kernel.get(), player.get());
    QuietAdapter aa;
    Route()
    {
        handler->enabled = true;
        handler->statusControl = &status;
    }
    // The path keeps its control points in a map keyed by time, so the result is in time order and
    // holds one entry per distinct time.
    std::vector<std::pair<double, osg::Vec3d>> controlPositions() const
    {
        std::vector<std::pair<double, osg::Vec3d>> out;
        for (const auto& entry : handler->path()->getTimeControlPointMap())
            out.emplace_back(entry.first, entry.second.getPosition());
        return out;
    }
    // Lets the handler act on the current navigation and playback values at the given time. It
    // does not move the camera; cameraAt does that through the player, so a command and the frame
    // that shows its effect can have different times.
    void event(double time) { handler->handle(*frameAt(time), aa); }
    // Sends the player a frame and reads the resulting eye position. The call changes the player's
    // state, so calls have to follow the order of the test's timeline.
    osg::Vec3d cameraAt(double time)
    {
        player->handle(*frameAt(time), aa);
        return player->getMatrix().getTrans();
    }
};

} // namespace

TEST(TravelFollowHandler, ConvertsAPointFileIntoATimedPathFile)
{
    viewtest::TempFolder folder;
    Route r;
    // Heights differ but timing goes by horizontal distance; reading stops
    // at the first line that is not three numbers.
    writeText(folder / "route.txt", "0,0,5\r\n10, 0, 7\n10,10,5\nend\n99,99,99\n");
    ASSERT_TRUE(r.handler->convertPointFileToPath(folder / "route.txt", folder / "route.path"));
    EXPECT_EQ(r.handler->routePoints()->size(), 3u);
    EXPECT_EQ(r.handler->pointFileName(), folder / "route.txt");
    const auto poses = r.controlPositions();
    ASSERT_EQ(poses.size(), 3u);
    // Each leg is 10 units long on the ground and takes 0.2 s, which is 50 units a second.
    // Counting the climb from 5 to 7 would make the first leg about 10.2 units and 0.204 s, far
    // outside the tolerance.
    const double times[] = {0.0, 0.2, 0.4};
    const osg::Vec3d places[] = {{0, 0, 5}, {10, 0, 7}, {10, 10, 5}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(poses[i].first, times[i], 1e-12) << i;
        expectNear(poses[i].second, places[i], 1e-12, "pose " + std::to_string(i));
    }
    // The last pose keeps the heading of the last leg (north).
    const auto& last = r.handler->path()->getTimeControlPointMap().rbegin()->second;
    expectNear(lookOf(last.getRotation()), osg::Vec3d(0, 1, 0), 1e-9, "last heading");

    // The file: one line of eight numbers per pose, read back the same.
    std::istringstream lines(readText(folder / "route.path"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double value;
        int n = 0;
        // Extraction stops at the end of the line or at the first text that is not a number, so a
        // stray word makes the count fall short. A blank line counts zero and fails too.
        while (fields >> value)
            ++n;
        EXPECT_EQ(n, 8) << line;
        ++count;
    }
    EXPECT_EQ(count, 3);
    osg::ref_ptr<osg::AnimationPath> back = readCameraPath(folder / "route.path");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getTimeControlPointMap().size(), 3u);
}

TEST(TravelFollowHandler, AnUnreadablePointFileChangesNothing)
{
    viewtest::TempFolder folder;
    Route r;
    writeText(folder / "route.txt", "0,0,0\n20,0,0\n");
    ASSERT_TRUE(r.handler->convertPointFileToPath(folder / "route.txt", folder / "route.path"));
    const std::string before = readText(folder / "route.path");
    // Kept only to compare identity: after a failed conversion the handler must still hold this
    // very path object, not an equal one built anew.
    osg::AnimationPath* path = r.handler->path();

    // The failure has to be noticed before anything is replaced: the output file, path object,
    // route points and remembered file name all keep the values of the last good conversion.
    EXPECT_FALSE(r.handler->convertPointFileToPath(folder / "missing.txt", folder / "route.path"));
    EXPECT_EQ(readText(folder / "route.path"), before);
    EXPECT_EQ(r.handler->path(), path);
    EXPECT_EQ(r.handler->routePoints()->size(), 2u);
    EXPECT_EQ(r.handler->pointFileName(), folder / "route.txt");

    // A read-only point file is read.
    writeText(folder / "locked.txt", "0,0,0\n0,30,0\n0,60,0\n");
    // With only the owner's read permission left, an ordinary user's attempt to open the file for
    // reading and writing would be refused, so the conversion succeeds only if it asks for read
    // access alone.
    std::filesystem::permissions(folder / "locked.txt", std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    EXPECT_TRUE(r.handler->convertPointFileToPath(folder / "locked.txt", folder / "route.path"));
    EXPECT_EQ(r.handler->routePoints()->size(), 3u);
    EXPECT_NE(readText(folder / "route.path"), before);
}

TEST(TravelFollowHandler, RepeatedAndVerticalLegsGiveNoNaN)
{
    Route r;
    // Five points give three poses. The repeated origin adds nothing, and the vertical leg covers
    // no ground and so takes no time: both (10, 0, 0) and (10, 0, 3) fall at 0.2 s, where the
    // later one is kept.
    r.handler->buildPath({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 3}, {10, 10, 0}});
    const auto poses = r.controlPositions();
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_NEAR(poses[0].first, 0.0, 1e-12);
    EXPECT_NEAR(poses[1].first, 0.2, 1e-12);
    EXPECT_NEAR(poses[2].first, 0.4, 1e-12);
    expectNear(poses[1].second, osg::Vec3d(10, 0, 3), 1e-12, "the vertical leg's top");
    for (const auto& entry : r.handler->path()->getTimeControlPointMap()) {
        // Normalising the direction of a leg without horizontal length would divide zero by zero,
        // and the NaN would spread into the camera matrix. Hence each component of each stored
        // rotation is checked.
        const osg::Quat& q = entry.second.getRotation();
        EXPECT_TRUE(std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
                    std::isfinite(q.w()));
    }
    // Under two distinct places there is nothing to travel.
    r.handler->buildPath({{1, 1, 1}, {1, 1, 1}});
    EXPECT_TRUE(r.handler->path()->empty());
    std::vector<osg::Matrixd> matrices;
    EXPECT_FALSE(r.handler->sampleViewMatrices(matrices, 25));
}

TEST(TravelFollowHandler, SamplingRunsFromTheFirstPointToTheLast)
{
    Route r;
    r.handler->buildPath({{0, 0, 2}, {10, 0, 2}});
    std::vector<osg::Matrixd> matrices;
    // A rate of zero frames a second gives no sampling interval and must be refused.
    EXPECT_FALSE(r.handler->sampleViewMatrices(matrices, 0));
    ASSERT_TRUE(r.handler->sampleViewMatrices(matrices, 25));
    // 0.2 s at 25 frames a second: 0, 0.04, ... 0.2.
    ASSERT_EQ(matrices.size(), 6u);
    // Five intervals of 0.04 s give six matrices, both ends included. At 50 units a second each
    // interval covers 2 units, so frame 3 stands at x = 6. The look distance of 1.0 makes centre -
    // eye a unit vector that can be compared with the heading directly.
    for (size_t i = 0; i < matrices.size(); ++i) {
        osg::Vec3d eye, centre, up;
        matrices[i].getLookAt(eye, centre, up, 1.0);
        expectNear(eye, osg::Vec3d(2.0 * double(i), 0, 2), 1e-9, "frame " + std::to_string(i));
        expectNear(centre - eye, osg::Vec3d(1, 0, 0), 1e-9, "looking east");
        expectNear(up, osg::Vec3d(0, 0, 1), 1e-9, "up");
    }
}

TEST(TravelFollowHandler, PlaybackCommandsInNavigationModeFour)
{
    // The path lasts 0.4 s: east to (10, 0, 0) by 0.2 s, then north to (10, 10, 0). The playback
    // values used here are 0 restart, 1 pause, 2 resume and 3 start.
    Route r;
    r.handler->buildPath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    // Outside mode 4 the commands wait.
    r.status.navigation = 0;
    r.status.playback = 0;
    r.event(100.0);
    EXPECT_EQ(r.status.playback, 0);
    EXPECT_FALSE(r.handler->started());

    r.status.navigation = 4;
    r.event(100.0); // restart turns into start
    EXPECT_EQ(r.status.playback, 3);
    r.event(100.0); // start hands the path over and plays from now
    EXPECT_TRUE(r.handler->started());
    ASSERT_EQ(r.player->getAnimationPath(), r.handler->path());
    expectNear(r.cameraAt(100.1), osg::Vec3d(5, 0, 0), 1e-9, "half the first leg");

    // The steps run in sequence on one timeline, each relying on the state the last one left. The
    // handler gets the command at eventTime, then the player draws at frameTime. Resuming at 110.0
    // from path time 0.1 gives 0.15 at 110.05, so x = 7.5. Restarting at 112.0 gives 0.3 at 112.3,
    // halfway along the second leg. Had the start at 113.0 begun again, the camera would be back
    // at the origin.
    struct Step {
        int command;
        double eventTime, frameTime;
        osg::Vec3d camera;
    } steps[] = {
        {1, 100.1, 105.0, {5, 0, 0}},    // paused: the camera stays
        {1, 106.0, 107.0, {5, 0, 0}},    // a repeated pause keeps the first pause time
        {2, 110.0, 110.05, {7.5, 0, 0}}, // resumed where it stood
        {1, 110.05, 111.0, {7.5, 0, 0}},
        {0, 112.0, 112.3, {10, 5, 0}},  // restart while paused plays from the start
        {3, 113.0, 113.0, {10, 10, 0}}, // a second start hands nothing over; the end holds
    };
    for (const Step& s : steps) {
        r.status.playback = s.command;
        r.event(s.eventTime);
        expectNear(r.cameraAt(s.frameTime), s.camera, 1e-9,
                   "command " + std::to_string(s.command) + " at " + std::to_string(s.frameTime));
    }
    EXPECT_FALSE(r.player->paused());
}

TEST(TravelFollowHandler, ANewPathPlaysOnTheNextStartByThePathClock)
{
    Route r;
    double clock = 50.0;
    // The lambda captures the variable by reference, so assigning to clock moves path time without
    // any event. The odd event times 1e6 and -7.0 further down would throw the camera far off if
    // they were still used.
    r.player->setTimeSource([&clock] { return clock; });
    r.status.navigation = lumevar::kNavigationRoute;
    r.status.playback = lumevar::kPlaybackStart;
    r.handler->buildPath({{0, 0, 0}, {10, 0, 0}});
    r.event(1e6); // event times do not count while a clock is given
    ASSERT_TRUE(r.handler->started());
    clock = 50.1;
    expectNear(r.cameraAt(-7.0), osg::Vec3d(5, 0, 0), 1e-9, "half the leg by the clock");

    // A recorded path handed over later is played by the next start, from
    // its own beginning; the one before is dropped.
    osg::ref_ptr<osg::AnimationPath> walk = new osg::AnimationPath;
    // This path begins at 2.0, not zero. One second after the start its time must be 3.0, halfway
    // from 100 to 120; counting from zero would give 1.0, before the first point.
    walk->insert(2.0, osg::AnimationPath::ControlPoint(osg::Vec3d(0, 100, 0)));
    walk->insert(4.0, osg::AnimationPath::ControlPoint(osg::Vec3d(0, 120, 0)));
    r.handler->setPath(walk.get());
    EXPECT_FALSE(r.handler->started());
    // OSG paths loop by default. Without this mode the walk would begin again after its last point
    // instead of holding at y = 120 when the clock reaches 70.
    EXPECT_EQ(r.handler->path()->getLoopMode(), osg::AnimationPath::NO_LOOPING);
    clock = 60.0;
    r.event(0.0);
    ASSERT_EQ(r.player->getAnimationPath(), walk.get());
    clock = 61.0;
    expectNear(r.cameraAt(0.0), osg::Vec3d(0, 110, 0), 1e-9, "half the walk");
    clock = 70.0;
    expectNear(r.cameraAt(0.0), osg::Vec3d(0, 120, 0), 1e-9, "the walk's end holds");

    // No path: a start hands nothing over.
    r.handler->setPath(nullptr);
    // Handing over null still leaves a path object to ask, so callers of path() need no null check
    // here. The player keeps the walk it already had.
    ASSERT_TRUE(r.handler->path());
    r.event(0.0);
    EXPECT_FALSE(r.handler->started());
    EXPECT_EQ(r.player->getAnimationPath(), walk.get());
}

TEST(CustomFlightManipulator, TurnsThreeDegreesASecondAtTheWindowsEdge)
{
    // Three degrees in radians, the turn expected after one second with the mouse at the edge. The
    // right-edge case tilts up to about (0.052, 0, 0.999) and leaves the heading alone.
    const double d = 3.0 * osg::PI / 180.0;
    struct Case {
        const char* what;
        float x, y; // normalised mouse position
        osg::Vec3d look, up;
    } cases[] = {
        {"centre: straight on", 0, 0, {0, 1, 0}, {0, 0, 1}},
        {"right edge: rolls right", 1, 0, {0, 1, 0}, {std::sin(d), 0, std::cos(d)}},
        // The library's sense: the mouse above the centre lifts the nose.
        {"top edge: noses up", 0, 1, {0, std::cos(d), std::sin(d)}, {0, -std::sin(d), std::cos(d)}},
    };
    for (const Case& c : cases) {
        osg::ref_ptr<CustomFlightManipulator> flight = new CustomFlightManipulator;
        // Automatic yaw would turn the heading while the craft is rolled, and the right-edge case
        // expects the look direction to stay due north.
        flight->setYawControlMode(osgGA::FlightManipulator::NO_AUTOMATIC_YAW);
        flight->setTransformation(osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1));
        flight->setVelocity(2.0);
        QuietAdapter aa;
        // The first frame only sets the time to measure from; the second, one second later, does
        // the moving and turning. The eye must reach exactly (0, 2, 0) even with the nose lifting:
        // turning before moving would raise it by about 0.1.
        for (double t : {10.0, 11.0}) {
            osg::ref_ptr<osgGA::GUIEventAdapter> ea = frameAt(t);
            // With the input range from -1 to 1, the raw mouse position equals the normalised one,
            // so the case values can be set directly.
            ea->setInputRange(-1, -1, 1, 1);
            ea->setX(c.x);
            ea->setY(c.y);
            flight->handle(*ea, aa);
        }
        osg::Vec3d eye, centre, up;
        flight->getTransformation(eye, centre, up);
        // One second at 2 units a second along the old heading.
        expectNear(eye, osg::Vec3d(0, 2, 0), 1e-9, c.what);
        expectNear(centre - eye, c.look, 1e-9, c.what);
        expectNear(up, c.up, 1e-9, c.what);
    }
}

namespace {

// A drive manipulator with its own clock. The constructor places the camera, selects key control
// and sends a frame at time zero, so that the first frame(dt) of a test measures exactly dt.
struct Drive {
    osg::ref_ptr<CustomDriveManipulator> drive = new CustomDriveManipulator;
    QuietAdapter aa;
    double time = 0.0;
    // Standing at eye height on the origin, looking north.
    explicit Drive(osg::Node* scene = nullptr)
    {
        if (scene)
            drive->setNode(scene);
        const osg::Vec3d eye(0, 0, drive->getHeight());
        // setByMatrix takes the camera's placement in the world, while lookAt yields the view
        // matrix, its inverse.
        drive->setByMatrix(osg::Matrixd::inverse(
            osg::Matrixd::lookAt(eye, eye + osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1))));
        key(osgGA::GUIEventAdapter::KEYDOWN, 'a'); // speed from the keys
        frame(0.0);
    }
    bool key(osgGA::GUIEventAdapter::EventType type, int k)
    {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = keyEvent(k);
        ea->setEventType(type);
        return drive->handle(*ea, aa);
    }
    // Advances the clock by dt and sends one frame. Keys take effect over such frames, so a press
    // alone does not move the eye.
    void frame(double dt)
    {
        time += dt;
        drive->handle(*frameAt(time), aa);
    }
    osg::Vec3d eye() const { return drive->getMatrix().getTrans(); }
    osg::Vec3d look() const
    {
        // OSG multiplies row vectors from the left. Only the rotation is applied, because the eye
        // position must not leak into a direction.
        return osg::Vec3d(0, 0, -1) * osg::Matrixd::rotate(drive->getMatrix().getRotate());
    }
};

} // namespace

TEST(CustomDriveManipulator, KeysDriveAtTheFactorTimesTheHeightSquared)
{
    Drive d;
    const double h = d.drive->getHeight();
    const osg::Vec3d start = d.eye();
    EXPECT_TRUE(d.key(osgGA::GUIEventAdapter::KEYDOWN, osgGA::GUIEventAdapter::KEY_Up));
    d.frame(0.5);
    // The default factor is 100, so a height of 2 would give 400 units a second and 200 units in
    // this half second.
    expectNear(d.eye(), start + osg::Vec3d(0, 0.5 * 100 * h * h, 0), 1e-9, "forward");
    // Released: it stops at once.
    EXPECT_TRUE(d.key(osgGA::GUIEventAdapter::KEYUP, osgGA::GUIEventAdapter::KEY_Up));
    const osg::Vec3d stopped = d.eye();
    d.frame(0.5);
    expectNear(d.eye(), stopped, 1e-9, "released");
    // Both held: standing still; backward while going forward stops first.
    d.key(osgGA::GUIEventAdapter::KEYDOWN, osgGA::GUIEventAdapter::KEY_Up);
    d.frame(0.1);
    d.key(osgGA::GUIEventAdapter::KEYDOWN, '6');
    const osg::Vec3d both = d.eye();
    d.frame(0.5);
    expectNear(d.eye(), both, 1e-9, "both held");
    d.key(osgGA::GUIEventAdapter::KEYUP, osgGA::GUIEventAdapter::KEY_Up);
    // Two frames, because the first after the release may only finish the stop. The check then
    // asks for the direction of travel, not the distance.
    d.frame(0.5);
    d.frame(0.5);
    EXPECT_LT(d.eye().y(), both.y());
    d.key(osgGA::GUIEventAdapter::KEYUP, '6');

    // i, o and p change the speed but leave the key to later handlers.
    EXPECT_FALSE(d.key(osgGA::GUIEventAdapter::KEYDOWN, 'i'));
    EXPECT_DOUBLE_EQ(d.drive->speedFactor, 10.0);
    EXPECT_FALSE(d.key(osgGA::GUIEventAdapter::KEYDOWN, 'p'));
    EXPECT_DOUBLE_EQ(d.drive->speedFactor, 500.0);

    // A turn key turns one degree a step, whatever the step's length.
    d.key(osgGA::GUIEventAdapter::KEYDOWN, osgGA::GUIEventAdapter::KEY_Left);
    for (double dt : {0.01, 0.5}) {
        const osg::Vec3d before = d.look();
        d.frame(dt);
        // The signed angle about the vertical between the two headings: the cross product's z
        // gives the sine and the dot product the cosine. A left turn is positive, so a turn the
        // wrong way fails as well.
        const double turned = std::atan2((before ^ d.look()).z(), before * d.look());
        EXPECT_NEAR(turned * 180.0 / osg::PI, 1.0, 1e-9) << dt;
    }
}

TEST(CustomDriveManipulator, StopsShortOfAWallAhead)
{
    // A wall across the way 20 units north.
    osg::ref_ptr<osg::Geode> wall = new osg::Geode;
    // The box is one unit deep and centred at y = 20.5, which puts its near face at exactly y =
    // 20.
    wall->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 20.5f, 0), 100, 1, 100)));
    Drive d(wall.get());
    // Dividing by the height squared cancels the height in the speed rule, leaving 10 units a
    // second whatever the eye height.
    d.drive->speedFactor = 10.0 / (d.drive->getHeight() * d.drive->getHeight()); // 10 a second
    d.key(osgGA::GUIEventAdapter::KEYDOWN, osgGA::GUIEventAdapter::KEY_Up);
    // Ten frames of 5 units would carry the eye 50 units, well past the wall. One frame covers
    // more than the wall's depth, so looking only at where a step ends could miss the wall
    // entirely.
    for (int i = 0; i < 10; ++i)
        d.frame(0.5);
    EXPECT_NEAR(d.eye().y(), 20.0 - d.drive->buffer(), 1e-6);
    // Together with the check above, this requires the buffer to be a real gap: a buffer of zero
    // would leave the eye on the wall's face.
    EXPECT_LT(d.eye().y(), 20.0);
}
