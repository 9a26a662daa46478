/*
 * Steers a flying camera from the latest two mouse events. Each step lets the held button's
 * handler act first, then turns _rotation by how far the cursor stands from the window's centre
 * and moves _eye by _velocity. The step scales with the time between the events.
 */
#include "CustomFlightManipulator.h"

#include <cmath>

#include <osg/CoordinateSystemNode>
#include <osg/Notify>

CustomFlightManipulator::~CustomFlightManipulator() = default;

bool CustomFlightManipulator::performMovement()
{
    if (!_ga_t0.valid() || !_ga_t1.valid())
        return false;
    double dt = _ga_t0->getTime() - _ga_t1->getTime();
    if (dt < 0.0) {
        OSG_INFO << "Manipulator warning: eventTimeDelta = " << dt << std::endl;
        dt = 0.0;
    }
    const unsigned buttons = _ga_t1->getButtonMask();
    using E = osgGA::GUIEventAdapter;
    if (buttons == E::LEFT_MOUSE_BUTTON)
        performMovementLeftMouseButton(dt, 0, 0);
    else if (buttons == E::MIDDLE_MOUSE_BUTTON ||
             buttons == (E::LEFT_MOUSE_BUTTON | E::RIGHT_MOUSE_BUTTON))
        performMovementMiddleMouseButton(dt, 0, 0);
    else if (buttons == E::RIGHT_MOUSE_BUTTON)
        performMovementRightMouseButton(dt, 0, 0);

    const double x = _ga_t0->getXnormalized(), y = _ga_t0->getYnormalized();
    const osg::Matrixd r = osg::Matrixd::rotate(_rotation);
    const osg::Vec3d up = osg::Vec3d(0, 1, 0) * r;
    const osg::Vec3d look = osg::Vec3d(0, 0, -1) * r;
    osg::Vec3d side = look ^ up;
    side.normalize();
    const double rate = kTurnRate * dt * osg::PI / 180.0;
    osg::Quat delta = osg::Quat(-y * rate, side) * osg::Quat(x * rate, look);
    if (_yawMode == YAW_AUTOMATICALLY_WHEN_BANKED) {
        const osg::Vec3d frameUp = getUpVector(getCoordinateFrame(_eye));
        // Rounding can push the dot product just past 1, where asin gives NaN, hence the clamp.
        // With side raised 30 degrees the product is 0.5, and 0.1 s of flight yaws by about 0.052
        // radians.
        const double bank = std::asin(std::max(-1.0, std::min(1.0, side * frameUp)));
        delta = delta * osg::Quat(bank * dt, frameUp);
    }
    _eye += look * (_velocity * dt);
    _rotation = _rotation * delta;
    return true;
}
