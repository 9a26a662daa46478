/*
 * Turns a route into a timed camera path and plays it in the view. Routes come as points from a
 * text file or a vector, or as a ready path; points become timed poses in rebuildPath(), and each
 * of these ways ends in setPath(), which arms the next start. handle() then reads the playback
 * command from the status table and drives the player, which keeps the pause state and the time
 * offset. sampleViewMatrices() reads the same path without the player, at a fixed frame rate.
 */
#include "TravelFollowHandler.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include <osgViewer/View>

#include "CameraPathHandler.h"
#include "LumevarViewStatus.h"
#include "QnGpOsgViewKernelGs.h"

CustomAnimationPathManipulator::~CustomAnimationPathManipulator() = default;

bool CustomAnimationPathManipulator::handle(const osgGA::GUIEventAdapter& ea,
                                            osgGA::GUIActionAdapter&)
{
    if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME && valid())
        handleFrame(_isPaused ? _pauseTime : now(ea.getTime()));
    return false;
}

void CustomAnimationPathManipulator::restartAt(double time)
{
    _isPaused = false;
    home(time);
}

void CustomAnimationPathManipulator::pauseAt(double time)
{
    // A repeated pause keeps the first pause time, from which resumeAt() measures the gap.
    if (_isPaused)
        return;
    _isPaused = true;
    _pauseTime = time;
}

void CustomAnimationPathManipulator::resumeAt(double time)
{
    if (!_isPaused)
        return;
    _isPaused = false;
    // Takes the length of the pause out of the path time: paused at 10 and resumed at 14, the
    // offset drops by 4, so the camera goes on from where it stood.
    _timeOffset -= time - _pauseTime;
}

bool routeLegRotation(const osg::Vec3d& from, const osg::Vec3d& to, osg::Quat& rotation)
{
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    // atan2(0, 0) would pass for a heading of north. `rotation` stays untouched here, and
    // rebuildPath() relies on that to keep the last real heading.
    if (dx == 0.0 && dy == 0.0)
        return false;
    // Heading clockwise from north (+y): the default camera, looking along
    // -z with y up, is first turned to look north with z up, then about z.
    const double heading = std::atan2(dx, dy);
    // A leg due east, (0,0) to (1,0), has heading pi/2; the turn of -pi/2 about z brings the north
    // look round to east.
    rotation = osg::Quat(osg::PI_2, osg::X_AXIS) * osg::Quat(-heading, osg::Z_AXIS);
    return true;
}

TravelFollowHandler::TravelFollowHandler(QnGpOsgViewKernelGs* kernel,
                                         CustomAnimationPathManipulator* player)
    : BaseHandler(kernel),
      view(kernel),
      routePoints_(new osg::Vec3dArray),
      player_(player),
      path_(new osg::AnimationPath)
{
    path_->setLoopMode(osg::AnimationPath::NO_LOOPING);
}

TravelFollowHandler::~TravelFollowHandler() = default;

bool TravelFollowHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    if (!enabled || !statusControl || !player_ || !view ||
        statusControl->navigationMode() != lumevar::kNavigationRoute)
        return false;
    const double time = player_->now(ea.getTime());
    switch (statusControl->playbackCommand()) {
    case lumevar::kPlaybackRestart:
        player_->restartAt(time);
        aa.requestRedraw();
        aa.requestContinuousUpdate(false);
        // A restart is carried out once: left in the table, the command would send the route back
        // to its beginning on every event.
        statusControl->setPlaybackCommand(lumevar::kPlaybackStart);
        break;
    case lumevar::kPlaybackPause:
        // The pause command stays in the table, so this test keeps later events from asking for
        // redraws again.
        if (!player_->paused()) {
            player_->pauseAt(time);
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
        }
        break;
    case lumevar::kPlaybackResume:
        if (player_->paused()) {
            player_->resumeAt(time);
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
        }
        break;
    case lumevar::kPlaybackStart:
        if (!started_ && !path_->empty()) {
            player_->setAnimationPath(path_.get());
            player_->init(ea, aa);
            // Also clears a pause left over from an earlier route.
            player_->restartAt(time);
            aa.requestRedraw();
            aa.requestContinuousUpdate(false);
            started_ = true;
        }
        break;
    default:
        break;
    }
    return false;
}

namespace {

// One "x,y,z" line; spaces around the numbers are allowed.
bool parsePointLine(const std::string& line, osg::Vec3d& point)
{
    const char* at = line.data();
    const char* end = at + line.size();
    for (int i = 0; i < 3; ++i) {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
        // from_chars takes no leading plus sign, so it is stepped over here.
        if (at < end && *at == '+')
            ++at;
        double value = 0.0;
        const auto result = std::from_chars(at, end, value);
        // from_chars also accepts "inf" and "nan", which isfinite() turns away.
        if (result.ec != std::errc() || !std::isfinite(value))
            return false;
        point[i] = value;
        at = result.ptr;
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r'))
            ++at;
        if (i < 2) {
            if (at >= end || *at != ',')
                return false;
            ++at;
        }
    }
    return true;
}

} // namespace

bool TravelFollowHandler::convertPointFileToPath(const std::string& pointFile,
                                                 const std::string& pathFile)
{
    std::ifstream in(pointFile, std::ios::in | std::ios::binary);
    if (!in)
        return false;
    osg::ref_ptr<osg::Vec3dArray> points = new osg::Vec3dArray;
    std::string line;
    osg::Vec3d point;
    // Reading ends at the first line that is no point, a blank one included; the points before it
    // make the route.
    while (std::getline(in, line) && parsePointLine(line, point))
        points->push_back(point);
    if (in.bad())
        return false;
    pointFileName_ = pointFile;
    routePoints_ = points;
    // The handler's own route is replaced before the file is written, so it stays replaced even
    // when the write fails.
    rebuildPath();
    return writeCameraPath(*path_, pathFile);
}

void TravelFollowHandler::buildPath(const std::vector<osg::Vec3d>& points)
{
    routePoints_ = new osg::Vec3dArray(points.begin(), points.end());
    rebuildPath();
}

void TravelFollowHandler::setPath(osg::AnimationPath* path)
{
    path_ = path ? path : new osg::AnimationPath;
    path_->setLoopMode(osg::AnimationPath::NO_LOOPING);
    // A new path is played by the next start, as the first one was: kept
    // set, a start after the first would hand the player nothing new and a
    // restart would replay the route handed over first.
    started_ = false;
}

void TravelFollowHandler::rebuildPath()
{
    // A new path object: one already handed to the player keeps playing
    // what it was given.
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    path->setLoopMode(osg::AnimationPath::NO_LOOPING);
    const osg::Vec3dArray& p = *routePoints_;
    double time = 0.0;
    osg::Quat rotation;
    bool any = false;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        // A leg without horizontal length has no heading and takes no time.
        if (!routeLegRotation(p[i], p[i + 1], rotation))
            continue;
        // Points (0,0,0), (3,4,0), (3,4,5), (3,14,5) give poses at 0, 5 and 15 times
        // secondsPerUnit. The vertical leg is skipped, so the second pose stands at (3,4,5) and
        // the climb is spread over the first leg.
        path->insert(time, osg::AnimationPath::ControlPoint(p[i], rotation));
        const double dx = p[i + 1].x() - p[i].x(), dy = p[i + 1].y() - p[i].y();
        time += std::sqrt(dx * dx + dy * dy) * secondsPerUnit;
        any = true;
    }
    // The camera travels the last leg too and stops on the last point,
    // still facing along that leg.
    if (any)
        path->insert(time, osg::AnimationPath::ControlPoint(p.back(), rotation));
    setPath(path.get());
}

bool TravelFollowHandler::sampleViewMatrices(std::vector<osg::Matrixd>& matrices,
                                             int framesPerSecond) const
{
    if (!path_ || path_->empty() || framesPerSecond <= 0)
        return false;
    matrices.clear();
    const double first = path_->getFirstTime(), last = path_->getLastTime();
    const double step = 1.0 / framesPerSecond;
    // Each time is computed from k, so rounding does not add up. A 2 second path at 25 frames
    // gives k = 0 to 50, 51 matrices; the tolerance keeps the last one when rounding puts it just
    // past the end.
    for (long k = 0;; ++k) {
        const double t = first + k * step;
        if (t > last + 1e-9 * std::max(1.0, std::fabs(last)))
            break;
        osg::AnimationPath::ControlPoint cp;
        path_->getInterpolatedControlPoint(std::min(t, last), cp);
        osg::Matrixd camera;
        cp.getMatrix(camera);
        // The control point gives the camera's pose in the world; a view matrix is its inverse.
        matrices.push_back(osg::Matrixd::inverse(camera));
    }
    return !matrices.empty();
}
