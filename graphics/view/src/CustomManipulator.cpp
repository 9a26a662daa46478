/*
 * Orbits, pans and zooms a camera about pivotPoint, which can lie away from the trackball's own
 * _center. Drags arrive in performMovement, which chooses the motion from the mouse button and the
 * mode behind operationCode; wheel notches arrive in handleMouseWheel, which can also pick a new
 * pivot from the scene. Rotations change _rotation and _center together, while zooms build a
 * look-at matrix and hand it to setByInverseMatrix. The base class supplies do-nothing defaults
 * and a fixed matrix that, once set, replaces the computed view. Projection calls go to the
 * viewer's camera and need a viewer.
 */
#include "CustomManipulator.h"

#include <algorithm>
#include <cmath>

#include <osg/Notify>

#include "LumevarViewServices.h"

// ---------------------------------------------------------------------------
// CustomManipulatorBase

CustomManipulatorBase::CustomManipulatorBase() = default;
CustomManipulatorBase::~CustomManipulatorBase() = default;

osg::Matrixd CustomManipulatorBase::getMatrix() const
{
    return useFixedMatrix ? fixedMatrix : osgGA::TrackballManipulator::getMatrix();
}

osg::Matrixd CustomManipulatorBase::getInverseMatrix() const
{
    return useFixedMatrix ? osg::Matrixd::inverse(fixedMatrix)
                          : osgGA::TrackballManipulator::getInverseMatrix();
}

void CustomManipulatorBase::setPivotPoint(const osg::Vec3d&) {}
osg::Vec3d CustomManipulatorBase::getPivotPoint() const { return osg::Vec3d(0, 0, 0); }
void CustomManipulatorBase::setViewByDirection(const osg::Vec3d&, const osg::Vec3d&,
                                               const osg::Vec3d&)
{
}
void CustomManipulatorBase::setViewByLookAt(const osg::Vec3d&, const osg::Vec3d&, const osg::Vec3d&)
{
}
void CustomManipulatorBase::setProjectionAsFrustum(double, double, double, double, double, double)
{
}
void CustomManipulatorBase::setProjectionAsPerspective(double, double, double, double) {}
void CustomManipulatorBase::fitFrustumToBox(const QnGePoint&, const QnGePoint&) {}
void CustomManipulatorBase::zoomAll() {}
float CustomManipulatorBase::getLookDirection(osg::Vec3d&, osg::Vec3d&, osg::Vec3d&)
{
    return 0.0f;
}
void CustomManipulatorBase::getViewMatrix(osg::Matrixd&) {}
bool CustomManipulatorBase::getProjectionAsPerspective(double&, double&, double&, double&)
{
    return false;
}
void CustomManipulatorBase::getProjectionMatrix(osg::Matrixd&) {}

void CustomManipulatorBase::setFixedViewMatrix(const osg::Matrixd& view)
{
    // getMatrix returns the camera's place in the world, the inverse of a view matrix, so the view
    // is inverted here and getInverseMatrix inverts it back.
    fixedMatrix = osg::Matrixd::inverse(view);
    useFixedMatrix = true;
}

OffScreenManipulator::~OffScreenManipulator() = default;

// ---------------------------------------------------------------------------
// CustomManipulator

CustomManipulator::CustomManipulator()
{
    pivotPoint = _center;
    pickHits.reserve(1000);
    setAllowThrow(false);
    setVerticalAxisFixed(true);
    setTrackballSize(0.3);
}

CustomManipulator::~CustomManipulator() = default;

void CustomManipulator::setStatusControl(lumevar::ViewStatus* status)
{
    statusControl = status;
    // Keeps the address, not the value, so each drag reads the mode in force at that moment; the
    // address must stay valid while drags are handled.
    if (status)
        operationCode = status->operationModeAddress();
}

void CustomManipulator::setViewByDirection(const osg::Vec3d& eye, const osg::Vec3d& direction,
                                           const osg::Vec3d& up)
{
    setViewByLookAt(eye, eye + direction, up);
}

void CustomManipulator::setViewByLookAt(const osg::Vec3d& eye, const osg::Vec3d& center,
                                        const osg::Vec3d& up)
{
    // This stores the home position; the camera takes it up at the next home(). The automatic home
    // is switched off because it would replace these values with ones computed from the model's
    // bounds.
    setHomePosition(eye, center, up, false);
    setAutoComputeHomePosition(false);
}

void CustomManipulator::setProjectionAsFrustum(double left, double right, double bottom, double top,
                                               double zNear, double zFar)
{
    if (viewer)
        viewer->getCamera()->setProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar);
}

void CustomManipulator::setProjectionAsPerspective(double fovy, double aspect, double zNear,
                                                   double zFar)
{
    if (viewer)
        viewer->getCamera()->setProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
}

float CustomManipulator::getLookDirection(osg::Vec3d& eye, osg::Vec3d& direction, osg::Vec3d& up)
{
    osg::Vec3d e, c, u;
    getInverseMatrix().getLookAt(e, c, u, 1.0);
    eye = e;
    up = u;
    osg::Vec3d d = c - e;
    const double length = d.length();
    d.normalize();
    direction = d;
    return static_cast<float>(length);
}

void CustomManipulator::getViewMatrix(osg::Matrixd& matrix) { matrix = getInverseMatrix(); }

bool CustomManipulator::getProjectionAsPerspective(double& fovy, double& aspect, double& zNear,
                                                   double& zFar)
{
    return viewer &&
           viewer->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
}

void CustomManipulator::getProjectionMatrix(osg::Matrixd& matrix)
{
    if (viewer)
        matrix = viewer->getCamera()->getProjectionMatrix();
}

bool CustomManipulator::getProjectionAsFrustum(double& left, double& right, double& bottom,
                                               double& top, double& zNear, double& zFar)
{
    return viewer &&
           viewer->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar);
}

// Builds the matrix from world to window pixels. OSG multiplies row vectors from the left, so view
// comes first and window last. A viewport without area is refused because callers invert the
// result, and m is left untouched on failure.
bool CustomManipulator::screenMatrix(osg::Matrixd& m) const
{
    if (!viewer)
        return false;
    const osg::Camera* camera = viewer->getCamera();
    const osg::Viewport* viewport = camera->getViewport();
    if (!viewport || viewport->width() <= 0 || viewport->height() <= 0)
        return false;
    m = camera->getViewMatrix() * camera->getProjectionMatrix() * viewport->computeWindowMatrix();
    return true;
}

float CustomManipulator::trackballRotation(osg::Vec3d& axis, float& angle, float p1x, float p1y,
                                           float p2x, float p2y)
{
    const osg::Matrixd rotationMatrix(_rotation);
    const osg::Vec3d up = osg::Vec3d(0, 1, 0) * rotationMatrix;
    const osg::Vec3d side = osg::Vec3d(1, 0, 0) * rotationMatrix;
    const osg::Vec3d look = osg::Vec3d(0, 0, -1) * rotationMatrix;
    const float r = static_cast<float>(_trackballSize);
    // Height of the trackball surface above the screen: a sphere near the centre and a hyperbola
    // further out, where the sphere's square root would turn negative. The two meet at r /
    // sqrt(2): with r = 0.3 both give about 0.212 at d = 0.212.
    auto height = [r](float x, float y) {
        const float d = std::sqrt(x * x + y * y);
        if (d < r * 0.70710678118654752440f)
            return std::sqrt(r * r - d * d);
        const float t = r / 1.41421356237309504880f;
        return t * t / d;
    };
    const osg::Vec3d P1 = side * p1x + up * p1y - look * height(p1x, p1y);
    const osg::Vec3d P2 = side * p2x + up * p2y - look * height(p2x, p2y);
    axis = P2 ^ P1;
    axis.normalize();
    // Half the chord over the radius, clamped for asin since distant points can lie further apart
    // than the ball is wide. With r = 0.3, moving from (0, 0) to (0.1, 0) gives a chord near
    // 0.101, t near 0.169 and an angle near 0.170.
    float t = static_cast<float>((P2 - P1).length() / (2.0 * _trackballSize));
    t = std::min(1.0f, std::max(-1.0f, t));
    angle = std::asin(t);
    return angle;
}

void CustomManipulator::rotateTrackball(const float px0, const float py0, const float px1,
                                        const float py1, const float /*scale*/)
{
    osg::Vec3d axis;
    float angle = 0.0f;
    trackballRotation(axis, angle, px1, py1, px0, py0);
    const osg::Quat delta(angle, axis);
    _rotation = _rotation * delta;
    // Turning _center about the pivot by the same delta carries the whole camera round the pivot,
    // so the pivot keeps its place on the screen. Changing _rotation alone would swing the view
    // about _center instead.
    _center = pivotPoint + delta * (_center - pivotPoint);
}

void CustomManipulator::rotateWithFixedVertical(const float dx, const float dy)
{
    const osg::CoordinateFrame frame = getCoordinateFrame(_center);
    const osg::Vec3d localUp = getUpVector(frame);
    const bool fixed = localUp.length2() != 0.0;
    if (fixed)
        osgGA::StandardManipulator::fixVerticalAxis(_rotation, localUp, true);
    const osg::Quat yaw(-dx, fixed ? localUp : _rotation * osg::Vec3d(0, 1, 0));
    const osg::Vec3d right = _rotation * osg::Vec3d(1, 0, 0);
    double pitch = dy;
    // A pitch that would turn the camera upside down is halved until its up vector again points to
    // the side of localUp. If only 0.3 is left before that limit, dy = 0.8 is tried as 0.8, then
    // 0.4, and taken as 0.2. After 20 failures the yaw alone is applied.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const osg::Quat pitchQ(pitch, right);
        osg::Quat candidate = _rotation * yaw * pitchQ;
        if (fixed)
            osgGA::StandardManipulator::fixVerticalAxis(candidate, localUp, false);
        if ((candidate * osg::Vec3d(0, 1, 0)) * localUp > 0.0) {
            _rotation = candidate;
            _center = pivotPoint + (yaw * pitchQ) * (_center - pivotPoint);
            return;
        }
        pitch *= 0.5;
    }
    _rotation = _rotation * yaw;
    _center = pivotPoint + yaw * (_center - pivotPoint);
}

bool CustomManipulator::performMovement()
{
    if (!_ga_t0.valid() || !_ga_t1.valid())
        return false;
    double dt = _ga_t0->getTime() - _ga_t1->getTime();
    if (dt < 0.0) {
        OSG_NOTICE << "Manipulator warning: eventTimeDelta = " << dt << std::endl;
        dt = 0.0;
    }
    const double dx = _ga_t0->getXnormalized() - _ga_t1->getXnormalized();
    const double dy = _ga_t0->getYnormalized() - _ga_t1->getYnormalized();
    if (dx == 0.0 && dy == 0.0)
        return false;

    // The world points under the previous and the current cursor position at
    // the depth of the reference point, for the pan.
    auto pan = [&]() {
        osg::Matrixd m;
        if (!screenMatrix(m))
            return false;
        // The pivot's depth serves unless a point was picked. A picked point within 1e-5 of the
        // origin on all three axes is taken as no pick.
        osg::Vec3d reference = pivotPoint;
        osg::Vec3d picked;
        const auto& lastPicked = lumevar::viewServices().lastPickedPoint;
        if (lastPicked && lastPicked(picked) &&
            !(std::fabs(picked.x()) < 1e-5 && std::fabs(picked.y()) < 1e-5 &&
              std::fabs(picked.z()) < 1e-5))
            reference = picked;
        const double zR = (reference * m).z();
        const osg::Matrixd inverse = osg::Matrixd::inverse(m);
        const osg::Vec2d previous = lumevar::windowPointOf(*_ga_t1);
        const osg::Vec2d current = lumevar::windowPointOf(*_ga_t0);
        const osg::Vec3d a1 = osg::Vec3d(previous.x(), previous.y(), zR) * inverse;
        const osg::Vec3d a0 = osg::Vec3d(current.x(), current.y(), zR) * inverse;
        // The camera moves against the cursor, so the scene follows it: if the cursor's world
        // point goes 2 units along x, _center goes 2 units back. pivotPoint stays where it is.
        _center -= (a0 - a1);
        return true;
    };

    const unsigned mask = _ga_t1->getButtonMask();
    using GA = osgGA::GUIEventAdapter;
    if (mask == GA::LEFT_MOUSE_BUTTON) {
        const int code = operationCode ? *operationCode : lumevar::kOperationOrbit;
        switch (code) {
        case lumevar::kOperationPan:
            return pan();
        case lumevar::kOperationDolly:
            return performMovementRightMouseButton(dt, dx, dy);
        case lumevar::kOperationOrbit:
            // The flag decides whether the base class turns the trackball freely through
            // rotateTrackball or keeps the vertical through rotateWithFixedVertical. It persists,
            // so both turning modes set it before they call the handler.
            setVerticalAxisFixed(false);
            return performMovementLeftMouseButton(dt, dx, dy);
        case lumevar::kOperationTurnVertical:
            setVerticalAxisFixed(true);
            return performMovementLeftMouseButton(dt, dx, dy);
        default:
            return false;
        }
    }
    if (mask == GA::MIDDLE_MOUSE_BUTTON || mask == (GA::LEFT_MOUSE_BUTTON | GA::RIGHT_MOUSE_BUTTON))
        return pan();
    // Reported as handled without moving the camera; the dolly is reached through the left
    // button's mode.
    if (mask == GA::RIGHT_MOUSE_BUTTON)
        return true;
    return false;
}

double CustomManipulator::closestApproach() const
{
    if (!viewer)
        return 0.0;
    const osg::Camera* camera = viewer->getCamera();
    double left, right, bottom, top, zNear, zFar;
    if (!camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) ||
        !(zFar > 0.0) || !std::isfinite(zFar))
        return 0.0;
    // OSG's automatic near plane goes no closer than zFar times this ratio, and the factor 2 keeps
    // a margin. With zFar = 1000 and a ratio of 0.0005 the limit is 1. The 0.0 returned above
    // means no limit, as no positive depth is below it.
    return 2.0 * zFar * camera->getNearFarRatio();
}

namespace {

// Whether moving the eye a fifth of the way to the pivot would bring the
// pivot nearer than `closest` along the view: the near plane would then cut
// away the surface the user zooms to and show what lies behind it.
bool stepTooClose(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& pivot,
                  double closest)
{
    osg::Vec3d direction = centre - eye;
    if (direction.normalize() <= 0.0)
        return false;
    // Signed depth along the view; a pivot behind the eye sets no limit. With closest = 1 a depth
    // of 1.2 is refused, as 0.96 would remain, and 1.3 passes with 1.04.
    const double depth = (pivot - eye) * direction;
    return depth > 0.0 && depth * 0.8 < closest;
}

} // namespace

bool CustomManipulator::performMovementRightMouseButton(const double, const double, const double dy)
{
    osg::Vec3d eye, centre, up;
    getInverseMatrix().getLookAt(eye, centre, up, 1.0);
    if (dy > 0.0 && stepTooClose(eye, centre, pivotPoint, closestApproach()))
        return true;
    const osg::Vec3d d = eye - pivotPoint;
    // Only the sign of dy counts, each event being one step of a fifth of the distance: from 10
    // units, in gives 8 and out gives 12. In followed by out gives 9.6, not the starting 10.
    const osg::Vec3d newEye = dy > 0.0 ? eye - d * 0.2 : eye + d * 0.2;
    const osg::Vec3d newCentre = newEye + (centre - eye) * 11.0;
    setByInverseMatrix(osg::Matrixd::lookAt(newEye, newCentre, up));
    return true;
}

bool CustomManipulator::handleMouseWheel(const osgGA::GUIEventAdapter& ea,
                                         osgGA::GUIActionAdapter& us)
{
    const auto motion = ea.getScrollingMotion();
    if (motion != osgGA::GUIEventAdapter::SCROLL_UP &&
        motion != osgGA::GUIEventAdapter::SCROLL_DOWN)
        return false;
    osgViewer::View* view = dynamic_cast<osgViewer::View*>(&us);
    if (!view)
        view = viewer;

    const auto& tickSource = lumevar::viewServices().tickMilliseconds;
    const double t = tickSource ? tickSource() : lumevar::monotonicMilliseconds();
    // Zero here means that this notch may pick. With 3000 stored, a notch at 5000 resets to 0 and
    // picks; one at 5100 stores its time and reuses the hits, so a quick run of notches does not
    // search the scene each time.
    if (lastWheelTick != 0.0 && t - lastWheelTick > 1000.0)
        lastWheelTick = 0.0;
    else
        lastWheelTick = t;

    const osg::Vec2d mouse = lumevar::windowPointOf(ea);
    osg::Matrixd m;
    const bool haveMatrix = screenMatrix(m);
    // Window depth 1.0 is the far plane, so this is the farthest visible point under the cursor.
    const osg::Vec3d farPoint =
        haveMatrix ? osg::Vec3d(mouse.x(), mouse.y(), 1.0) * osg::Matrixd::inverse(m) : pivotPoint;
    auto pickNow = [&]() {
        return lastWheelTick == 0.0 && view &&
               lumevar::pickScenePoints(view, mouse.x(), mouse.y(), pickHits);
    };
    auto nearPivot = [&](const osg::Vec3d& d) {
        // A cube of 5 world units each way rather than a sphere: (4.9, 4.9, 4.9) counts as near
        // though it is about 8.5 away.
        return std::fabs(d.x()) < 5.0 && std::fabs(d.y()) < 5.0 && std::fabs(d.z()) < 5.0;
    };

    osg::Vec3d eye, centre, up;
    if (motion == osgGA::GUIEventAdapter::SCROLL_UP) {
        if (pickNow()) {
            const int count = static_cast<int>(pickHits.size());
            if (pickHitIndex >= count && pickHitIndex != 0)
                pivotPoint = farPoint;
            else if (count > 0)
                pivotPoint = pickHits.front();
        }
        getInverseMatrix().getLookAt(eye, centre, up, 1.0);
        osg::Vec3d newCentre = centre + (centre - eye) * 10.0;
        osg::Vec3d d = eye - pivotPoint;
        if (nearPivot(d) && pickHitIndex + 1 < static_cast<int>(pickHits.size())) {
            ++pickHitIndex;
            pivotPoint = pickHits.front();
            d = eye - pivotPoint;
        }
        if (stepTooClose(eye, centre, pivotPoint, closestApproach())) {
            us.requestRedraw();
            return true;
        }
        // Eye and centre shift by the same vector, so the view direction stays and the pivot keeps
        // its pixel while its distance shrinks to 0.8 of what it was.
        const osg::Vec3d newEye = eye - d * 0.2;
        newCentre -= d * 0.2;
        setByInverseMatrix(osg::Matrixd::lookAt(newEye, newCentre, up));
    } else {
        if (pickNow() && !pickHits.empty() && pickHits.front() != pivotPoint) {
            pickHitIndex = 0;
            pivotPoint = pickHits.front();
        }
        getInverseMatrix().getLookAt(eye, centre, up, 1.0);
        osg::Vec3d newCentre = centre + (centre - eye) * 10.0;
        osg::Vec3d d = eye - pivotPoint;
        if (pickHitIndex > 0 && nearPivot(d) &&
            pickHitIndex + 1 < static_cast<int>(pickHits.size())) {
            --pickHitIndex;
            pivotPoint = pickHits.front();
            d = eye - pivotPoint;
        }
        const osg::Vec3d newEye = eye + d * 0.2;
        newCentre += d * 0.2;
        setByInverseMatrix(osg::Matrixd::lookAt(newEye, newCentre, up));
    }
    us.requestRedraw();
    return true;
}
