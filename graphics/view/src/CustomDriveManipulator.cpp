/*
 * Drives the camera over the scene like a vehicle, steered by keys and mouse. handle() turns key
 * events into flags and speed settings through handleKey(), and stacks frame and mouse events;
 * step() uses the time between the two latest ones to update speed, heading and position. It stops
 * ahead of obstacles and sets the eye at a fixed height above the ground it finds.
 */
#include "CustomDriveManipulator.h"

#include <cmath>

#include <osg/Notify>

CustomDriveManipulator::~CustomDriveManipulator() = default;

namespace {

// An absolute tolerance, used to tell whether the velocity is one that the movement keys set.
bool same(double a, double b) { return std::fabs(a - b) < 1e-4; }

} // namespace

bool CustomDriveManipulator::hits(const osg::Vec3d& start, const osg::Vec3d& end, osg::Vec3d& point,
                                  osg::Vec3d& normal) const
{
    // Without a scene there is neither ground nor obstacle (the library's
    // test would read a missing node).
    return _node.valid() && intersect(start, end, point, normal);
}

bool CustomDriveManipulator::handleKey(const osgGA::GUIEventAdapter& ea,
                                       osgGA::GUIActionAdapter& aa, bool down)
{
    using E = osgGA::GUIEventAdapter;
    const int key = ea.getKey();
    if (down) {
        switch (key) {
        case ' ':
            // Empties the event pair, so no time from before the jump home counts as driving time.
            flushMouseEventStack();
            home(ea, aa);
            return true;
        case 'q':
            _speedMode = USE_MOUSE_Y_FOR_SPEED;
            return true;
        case 'a':
            _speedMode = USE_MOUSE_BUTTONS_FOR_SPEED;
            return true;
        case 'i':
            speedFactor = 10.0;
            // Returning false lets other handlers see the key as well, although the factor has
            // changed.
            return false;
        case 'o':
            speedFactor = 100.0;
            return false;
        case 'p':
            speedFactor = 500.0;
            return false;
        default:
            break;
        }
    }
    switch (key) {
    case E::KEY_Up:
    case E::KEY_KP_Up:
    case '9':
        // Follows the key: set on press and cleared on release, so movement lasts while it is
        // held.
        moveForward = down;
        return true;
    case E::KEY_Down:
    case E::KEY_KP_Down:
    case '6':
        moveBackward = down;
        return true;
    case E::KEY_Left:
    case E::KEY_KP_Left:
        turnLeft = down;
        return true;
    case E::KEY_Right:
    case E::KEY_KP_Right:
        turnRight = down;
        return true;
    default:
        return false;
    }
}

bool CustomDriveManipulator::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    using E = osgGA::GUIEventAdapter;
    switch (ea.getEventType()) {
    // Handled before the getHandled() test, so driving goes on even when another handler has taken
    // the event.
    case E::FRAME:
        addMouseEvent(ea);
        if (step())
            aa.requestRedraw();
        return false;
    case E::RESIZE:
        init(ea, aa);
        aa.requestRedraw();
        return true;
    default:
        break;
    }
    if (ea.getHandled())
        return false;
    switch (ea.getEventType()) {
    case E::KEYDOWN:
        return handleKey(ea, aa, true);
    case E::KEYUP:
        return handleKey(ea, aa, false);
    case E::PUSH:
    case E::RELEASE:
    case E::MOVE:
    case E::DRAG:
    case E::SCROLL:
        addMouseEvent(ea);
        aa.requestContinuousUpdate(true);
        if (step())
            aa.requestRedraw();
        return true;
    default:
        return false;
    }
}

bool CustomDriveManipulator::step()
{
    // Two events are needed for a time difference; the first one after a flush only fills the
    // stack.
    if (!_ga_t0.valid() || !_ga_t1.valid())
        return false;
    double dt = _ga_t0->getTime() - _ga_t1->getTime();
    if (dt < 0.0) {
        OSG_INFO << "warning dt = " << dt << std::endl;
        dt = 0.0;
    }
    if (_ga_t1->getScrollingMotion() == osgGA::GUIEventAdapter::SCROLL_UP)
        _pitch += 0.5 * dt;
    else if (_ga_t1->getScrollingMotion() == osgGA::GUIEventAdapter::SCROLL_DOWN)
        _pitch -= 0.5 * dt;

    // With a factor of 10 and a height of 2 the key speed is 10 * 2 * 2 = 40 units per second.
    const double target = speedFactor * _height * _height;
    if (_speedMode == USE_MOUSE_Y_FOR_SPEED)
        _velocity = _ga_t0->getYnormalized() * _height;
    if (moveForward)
        _velocity = same(_velocity, -target) ? 0.0 : target;
    if (moveBackward)
        _velocity = same(_velocity, target) ? 0.0 : -target;
    // Releasing the keys cancels only a speed they set; other speeds stay.
    if (!moveForward && !moveBackward && (same(_velocity, target) || same(_velocity, -target)))
        _velocity = 0.0;

    osg::Matrixd r = osg::Matrixd::rotate(_rotation);
    osg::Vec3d up = osg::Vec3d(0, 1, 0) * r;
    osg::Vec3d look = osg::Vec3d(0, 0, -1) * r;
    const double degree = osg::PI / 180.0;
    // One degree per step, whatever dt is. Right wins if both keys are held.
    const double yaw = turnRight ? -degree : (turnLeft ? degree : 0.0);
    _rotation *= osg::Quat(yaw, up);
    r = osg::Matrixd::rotate(_rotation);
    const osg::Vec3d side = osg::Vec3d(1, 0, 0) * r;
    look = osg::Vec3d(0, 0, -1) * r;

    double dist = _velocity * dt;
    if (std::fabs(dist) > 1e-8) {
        // Lengthens the probe by the buffer in the direction of travel, forward or backward.
        const double signedBuffer = dist >= 0.0 ? _buffer : -_buffer;
        osg::Vec3d ip, np;
        if (checkAhead && hits(_eye, _eye + look * (signedBuffer + dist), ip, np)) {
            const double toHit = (ip - _eye).length();
            // Stops one buffer short of the hit: with a buffer of 2 and a hit at 5, dist becomes 3
            // forward or -3 backward.
            dist = dist >= 0.0 ? toHit - _buffer : _buffer - toHit;
            _velocity = 0.0;
        }
        const osg::Vec3d fp = _eye + look * dist;
        // Looks for ground up to five heights below the new position; without any, the eye moves
        // straight on and keeps its rotation.
        if (hits(fp, fp - up * (5.0 * _height), ip, np)) {
            // The normal may point either way, so it is flipped to the camera's upper side;
            // otherwise the eye could land below the ground.
            up = np * up < 0.0 ? -np : np;
            _eye = ip + up * _height;
            // Tilts the view with the slope while keeping the side axis: up (0,1,0) and side
            // (1,0,0) give (0,0,-1), straight ahead.
            look = up ^ side;
            computePosition(_eye, _eye + look, up);
        } else {
            _eye += look * dist;
        }
    }
    return true;
}
