#pragma once
// The walk-through manipulator: dragging looks around, the keys w, s, a, d,
// q and e step forward, back, left, right, up and down along the camera's own
// axes by a fixed step of 0.25 world units per key press (auto-repeat
// included), and the wheel moves forward and back by 5 % of the model's
// size. There is no eye height, gravity or collision.
#include <osgGA/FirstPersonManipulator>

#include "LumevarExport.h"

class LUMEVAR_API QnFirstPersonCamera : public osgGA::FirstPersonManipulator {
public:
    // The walking step every init and home restore.
    static constexpr double kWalkStep = 0.25;

    QnFirstPersonCamera();
    QnFirstPersonCamera(const QnFirstPersonCamera& other,
                        const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);

    osg::Object* cloneType() const override { return new QnFirstPersonCamera; }
    osg::Object* clone(const osg::CopyOp& copyOp) const override
    {
        return new QnFirstPersonCamera(*this, copyOp);
    }
    bool isSameKindAs(const osg::Object* obj) const override
    {
        return dynamic_cast<const QnFirstPersonCamera*>(obj) != nullptr;
    }
    const char* libraryName() const override { return "osgGA"; }
    const char* className() const override { return "QnFirstPersonCamera"; }

    void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    void home(double currentTime) override;

    // eye += rotation * (0, 0, distance): a negative distance walks forward.
    void moveAlongRotated(const osg::Quat& rotation, double distance);
    // Along the camera's own right and up axes.
    void moveAlongLocalX(double distance);
    void moveAlongLocalY(double distance);

    bool handleKeyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

protected:
    ~QnFirstPersonCamera() override;

    bool handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    bool performMovementLeftMouseButton(double eventTimeDelta, double dx, double dy) override;
    bool performMouseDeltaMovement(float dx, float dy) override;

private:
    // The rotation forward moves go by: the target of a running centring
    // animation, else the current one.
    osg::Quat forwardRotation() const;
    void afterMove(osgGA::GUIActionAdapter& aa, bool keepThrow);
};
