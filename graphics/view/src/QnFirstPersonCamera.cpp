/*
 * A first-person camera manipulator that walks by fixed steps on key presses, moves by wheel steps
 * and turns with the mouse. Key and wheel events shift _eye along axes of a rotation, while mouse
 * events change _rotation and leave _eye alone. Because _velocity serves as the step length of the
 * keys, init and both home methods set it again after the base class has run.
 */
#include "QnFirstPersonCamera.h"

#include <osg/CoordinateSystemNode>

QnFirstPersonCamera::QnFirstPersonCamera() : osgGA::FirstPersonManipulator(DEFAULT_SETTINGS)
{
    setAcceleration(1.0, true);
    setMaxVelocity(0.25, true);
    setWheelMovement(0.05, true);
    // A walk turns while the mouse is dragged and stops where the button
    // is let go: a turn thrown on after the release would keep the camera
    // spinning (and a recorded walk with it).
    setAllowThrow(false);
    if (_flags & SET_CENTER_ON_WHEEL_FORWARD_MOVEMENT)
        setAnimationTime(0.2);
}

// The virtual bases are constructed by the most derived class, so they are named here; otherwise
// they would be default-constructed and their data not copied.
QnFirstPersonCamera::QnFirstPersonCamera(const QnFirstPersonCamera& other,
                                         const osg::CopyOp& copyOp)
    : osg::Object(other, copyOp),
      osg::Callback(other, copyOp),
      osgGA::FirstPersonManipulator(other, copyOp)
{
}

QnFirstPersonCamera::~QnFirstPersonCamera() = default;

void QnFirstPersonCamera::init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    osgGA::FirstPersonManipulator::init(ea, aa);
    // Must follow the base call, which sets the velocity to zero; the keys would then move the eye
    // by nothing.
    _velocity = kWalkStep;
}

void QnFirstPersonCamera::home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    osgGA::FirstPersonManipulator::home(ea, aa);
    _velocity = kWalkStep;
}

void QnFirstPersonCamera::home(double currentTime)
{
    osgGA::FirstPersonManipulator::home(currentTime);
    _velocity = kWalkStep;
}

void QnFirstPersonCamera::moveAlongRotated(const osg::Quat& rotation, double distance)
{
    // The camera looks along its negative z axis, so a negative distance goes forward: without
    // rotation, -2 takes the eye from z = 0 to z = -2.
    _eye += rotation * osg::Vec3d(0.0, 0.0, distance);
}

void QnFirstPersonCamera::moveAlongLocalX(double distance)
{
    _eye += _rotation * osg::Vec3d(distance, 0.0, 0.0);
}

void QnFirstPersonCamera::moveAlongLocalY(double distance)
{
    _eye += _rotation * osg::Vec3d(0.0, distance, 0.0);
}

osg::Quat QnFirstPersonCamera::forwardRotation() const
{
    // During an animated turn, forward means the direction the turn will end in, not the one
    // passing by at the moment.
    if (isAnimating())
        if (auto* data = dynamic_cast<const FirstPersonAnimationData*>(_animationData.get()))
            return data->_targetRot;
    return _rotation;
}

void QnFirstPersonCamera::afterMove(osgGA::GUIActionAdapter& aa, bool keepThrow)
{
    aa.requestRedraw();
    // Continuous updates go on only while something still moves by itself; otherwise the single
    // redraw is enough.
    aa.requestContinuousUpdate(isAnimating() || (keepThrow && _thrown));
}

bool QnFirstPersonCamera::handleKeyDown(const osgGA::GUIEventAdapter& ea,
                                        osgGA::GUIActionAdapter& aa)
{
    switch (ea.getKey()) {
    case 'w':
        // Walking forward follows a running turn and leaves a throw alone. The other keys use the
        // current rotation and end the throw below.
        moveAlongRotated(forwardRotation(), -_velocity);
        afterMove(aa, true);
        return true;
    case 's':
        moveAlongRotated(_rotation, _velocity);
        break;
    case 'a':
        moveAlongLocalX(-_velocity);
        break;
    case 'd':
        moveAlongLocalX(_velocity);
        break;
    case 'q':
        moveAlongLocalY(_velocity);
        break;
    case 'e':
        moveAlongLocalY(-_velocity);
        break;
    default:
        // Keys not listed here, capitals included, are reported as not handled.
        return false;
    }
    _thrown = false;
    afterMove(aa, false);
    return true;
}

bool QnFirstPersonCamera::handleMouseWheel(const osgGA::GUIEventAdapter& ea,
                                           osgGA::GUIActionAdapter& aa)
{
    const osgGA::GUIEventAdapter::ScrollingMotion motion = ea.getScrollingMotion();
    if (motion != osgGA::GUIEventAdapter::SCROLL_UP &&
        motion != osgGA::GUIEventAdapter::SCROLL_DOWN)
        return false;
    if (_flags & SET_CENTER_ON_WHEEL_FORWARD_MOVEMENT) {
        const bool forward =
            (motion == osgGA::GUIEventAdapter::SCROLL_DOWN && _wheelMovement > 0.0) ||
            (motion == osgGA::GUIEventAdapter::SCROLL_UP && _wheelMovement < 0.0);
        if (forward) {
            _thrown = false;
            if (getAnimationTime() <= 0.0)
                setCenterByMousePointerIntersection(ea, aa);
            else if (!isAnimating())
                startAnimationByMousePointerIntersection(ea, aa);
        }
    }
    // A relative wheel movement scales with the model: 0.05 at a model size of 200 gives a step of
    // 10 units.
    const double step =
        getRelativeFlag(_wheelMovementFlagIndex) ? _wheelMovement * _modelSize : _wheelMovement;
    if (motion == osgGA::GUIEventAdapter::SCROLL_UP) {
        moveAlongRotated(forwardRotation(), -step);
    } else {
        moveAlongRotated(_rotation, step);
        _thrown = false;
    }
    aa.requestRedraw();
    aa.requestContinuousUpdate(isAnimating());
    return true;
}

bool QnFirstPersonCamera::performMovementLeftMouseButton(double, double dx, double dy)
{
    osg::CoordinateFrame frame = getCoordinateFrame(_eye);
    // Yaw turns about the up direction at the eye's position, which keeps the horizon level while
    // dragging.
    rotateYawPitch(_rotation, dx, dy, getUpVector(frame));
    return true;
}

bool QnFirstPersonCamera::performMouseDeltaMovement(float dx, float dy)
{
    // A zero up vector tells rotateYawPitch that the vertical axis is free, and yaw then turns
    // about the camera's own up direction.
    const osg::Vec3d up =
        getVerticalAxisFixed() ? getUpVector(getCoordinateFrame(_eye)) : osg::Vec3d();
    rotateYawPitch(_rotation, dx, dy, up);
    return true;
}
