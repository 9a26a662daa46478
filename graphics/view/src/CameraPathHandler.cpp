#include "CameraPathHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <osgGA/CameraManipulator>
#include <osgViewer/View>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

namespace {

void writePose(std::ostream& out, double time, const osg::AnimationPath::ControlPoint& cp)
{
    const osg::Vec3d& p = cp.getPosition();
    const osg::Quat& q = cp.getRotation();
    out << time << ' ' << p.x() << ' ' << p.y() << ' ' << p.z() << ' ' << q.x() << ' ' << q.y()
        << ' ' << q.z() << ' ' << q.w() << '\n';
}

// The unit rotation of four finite components, scaled by the largest first
// so that neither huge nor tiny components overflow or lose their digits;
// false for the zero quaternion.
bool unitRotation(double x, double y, double z, double w, osg::Quat& q)
{
    const double scale = std::max({std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(w)});
    if (!(scale > 0.0))
        return false;
    q.set(x / scale, y / scale, z / scale, w / scale);
    q /= q.length();
    return true;
}

} // namespace

CameraPathHandler::CameraPathHandler(double samplesPerSecond)
    : path_(new osg::AnimationPath),
      interval_(samplesPerSecond > 0.0 ? 1.0 / samplesPerSecond : 1.0 / 25.0)
{
}

CameraPathHandler::~CameraPathHandler() = default;

void CameraPathHandler::setTimeSource(PathTimeSource source)
{
    timeSource_ = std::move(source);
    // Times of the old clock say nothing on the new one.
    lastFrameTime_ = -1.0;
}

bool CameraPathHandler::startRecording()
{
    if (out_.is_open())
        out_.close();
    recording_ = true;
    path_ = new osg::AnimationPath;
    startTime_ = -1.0;
    if (fileName_.empty())
        return true;
    out_.open(fileName_, std::ios::out | std::ios::trunc);
    out_.imbue(std::locale::classic());
    out_.precision(15);
    return out_.good();
}

void CameraPathHandler::stopRecording()
{
    recording_ = false;
    accumulated_ = 0.0;
    if (out_.is_open())
        out_.close();
}

void CameraPathHandler::finishRecording(const osg::Matrixd& viewMatrix)
{
    if (recording_ && startTime_ >= 0.0 && path_ && !path_->empty()) {
        const osg::Matrixd camera = osg::Matrixd::inverse(viewMatrix);
        const osg::AnimationPath::ControlPoint& last =
            path_->getTimeControlPointMap().rbegin()->second;
        const bool moved =
            (camera.getTrans() - last.getPosition()).length() > 0.0 ||
            (camera.getRotate().asVec4() - last.getRotation().asVec4()).length() > 0.0;
        // At the last frame's time, never before the last pose sampled
        // (which a pose of the same time replaces).
        if (moved) {
            const double lastKey = path_->getTimeControlPointMap().rbegin()->first;
            const double frame = lastFrameTime_ >= 0.0 ? lastFrameTime_ - startTime_ : lastKey;
            samplePose(viewMatrix, startTime_ + std::max(lastKey, frame));
        }
    }
    stopRecording();
}

void CameraPathHandler::samplePose(const osg::Matrixd& viewMatrix, double time)
{
    if (!recording_)
        return;
    if (startTime_ < 0.0)
        startTime_ = time;
    const osg::Matrixd camera = osg::Matrixd::inverse(viewMatrix);
    osg::AnimationPath::ControlPoint cp(camera.getTrans(), camera.getRotate());
    const double t = time - startTime_;
    path_->insert(t, cp);
    if (out_.is_open() && out_.good()) {
        writePose(out_, t, cp);
        out_.flush();
    }
}

bool CameraPathHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    if (ea.getEventType() != osgGA::GUIEventAdapter::FRAME)
        return false;
    auto* view = dynamic_cast<osgViewer::View*>(&aa);
    if (!view)
        return false;
    const double now = timeSource_ ? timeSource_() : ea.getTime();
    const double delta = lastFrameTime_ < 0.0 ? interval_ : now - lastFrameTime_;
    lastFrameTime_ = now;
    // Time runs on while idle, so the first frame of a recording is sampled
    // at once; afterwards at most one pose per sampling interval.
    accumulated_ += delta;
    if (recording_ && (startTime_ < 0.0 || accumulated_ >= interval_)) {
        // The pose of this frame: the manipulator has taken this frame's
        // events already, the camera shows the last frame's pose.
        osgGA::CameraManipulator* manipulator = view->getCameraManipulator();
        samplePose(manipulator ? manipulator->getInverseMatrix()
                               : view->getCamera()->getViewMatrix(),
                   now);
        accumulated_ = 0.0;
    }
    return false;
}

bool CameraPathHandler::pathPoints(std::vector<osg::Vec3d>& points) const
{
    if (!path_ || path_->empty())
        return false;
    for (const auto& entry : path_->getTimeControlPointMap()) {
        osg::Matrixd camera;
        entry.second.getMatrix(camera);
        osg::Vec3d eye, centre, up;
        osg::Matrixd::inverse(camera).getLookAt(eye, centre, up, 1.0);
        points.push_back(eye);
        points.push_back(centre);
        points.push_back(up);
    }
    return !points.empty();
}

bool CameraPathPlayer::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    if (!timeSource_) {
        if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME)
            lastFrameTime_ = ea.getTime();
        return AnimationPathManipulator::handle(ea, aa);
    }
    osg::ref_ptr<osgGA::GUIEventAdapter> timed = new osgGA::GUIEventAdapter(ea);
    timed->setTime(timeSource_());
    if (timed->getEventType() == osgGA::GUIEventAdapter::FRAME)
        lastFrameTime_ = timed->getTime();
    return AnimationPathManipulator::handle(*timed, aa);
}

osg::ref_ptr<osg::AnimationPath> readCameraPath(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        return nullptr;
    in.imbue(std::locale::classic());
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    // Eight numbers a pose; a line may hold several poses (a roam's data
    // file holds all of them on one line). A line that ends inside a pose,
    // or holds anything but numbers, ends the path.
    std::string line;
    bool ended = false;
    while (!ended && std::getline(in, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        for (;;) {
            double t, x, y, z, qx, qy, qz, qw;
            if (!(fields >> t)) {
                ended = !fields.eof();
                break;
            }
            if (!(fields >> x >> y >> z >> qx >> qy >> qz >> qw)) {
                ended = true;
                break;
            }
            // A pose with a non-finite value or a zero rotation is not a camera
            // pose: the path ends before it.
            bool finite = true;
            for (double v : {t, x, y, z, qx, qy, qz, qw})
                finite = finite && std::isfinite(v);
            osg::Quat q;
            if (!finite || !unitRotation(qx, qy, qz, qw, q)) {
                ended = true;
                break;
            }
            path->insert(t, osg::AnimationPath::ControlPoint(osg::Vec3d(x, y, z), q));
        }
    }
    if (path->empty())
        return nullptr;
    return path;
}

bool writeCameraPath(const osg::AnimationPath& path, const std::string& file)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Every digit a double needs: poses closer in time than 15 digits tell
    // apart stay apart, and each value reads back unchanged.
    out.precision(std::numeric_limits<double>::max_digits10);
    for (const auto& entry : path.getTimeControlPointMap())
        writePose(out, entry.first, entry.second);
    return vyplat::writeFileAtomically(vyplat::utf8ToWide(file), out.str());
}
