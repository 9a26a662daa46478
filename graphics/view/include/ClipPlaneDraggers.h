#pragma once
// The dragger of a clip plane across the x, y or z axis: an arrow and the
// plane's square outline that move the plane along its normal, and two arc
// handles that turn it about the two other axes. The draggers draw in their
// own units (arrow 0.1 long, arcs of radius 0.11, a 1 x 1 square); the
// owner scales the composite to the model.
#include <osg/Geometry>
#include <osg/Quat>
#include <osgManipulator/RotateCylinderDragger>
#include <osgManipulator/Translate1DDragger>

#include "AxisDraggers.h"
#include "LumevarExport.h"

namespace lumevar {

// An arc handle turning about its local z axis: the library's cylinder
// rotation dragger with an arc for geometry. While grabbed it shows in the
// pick colour with its whole circle dashed around it.
class LUMEVAR_API PlaneWithRDragger : public osgManipulator::RotateCylinderDragger {
public:
    PlaneWithRDragger() = default;

    void setupDefaultGeometry() override;
    bool handle(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& ea,
                osgGA::GUIActionAdapter& aa) override;
    using osgManipulator::RotateCylinderDragger::handle;

    // 0 x, 1 y, 2 z: the arc's orientation and colour; set before the
    // geometry is built.
    void setAxis(int axis) { axis_ = axis; }
    int axis() const { return axis_; }
    const osg::Vec4& color() const { return getColor(); }
    const osg::Vec4& pickColor() const { return getPickColor(); }
    void highlight();
    // The dashed circle, null until the geometry is built.
    osg::Geometry* circle() const { return circle_.get(); }

protected:
    ~PlaneWithRDragger() override;

private:
    osg::ref_ptr<osg::Geometry> circle_;
    int axis_ = 0;
};

// The arrow and the square outline, moving along the line from `start` to
// `end`: the library's one-axis translate dragger with this geometry.
class LUMEVAR_API PlaneWithTDragger : public osgManipulator::Translate1DDragger {
public:
    PlaneWithTDragger(const osg::Vec3d& start, const osg::Vec3d& end)
        : osgManipulator::Translate1DDragger(start, end)
    {
    }

    void setupDefaultGeometry() override;

    void setAxis(int axis) { axis_ = axis; }
    int axis() const { return axis_; }

protected:
    ~PlaneWithTDragger() override;

private:
    int axis_ = 0;
};

// The composite: drawn over the model, grabbed wherever the mouse ray
// passes through it, even behind model geometry.
class LUMEVAR_API PlaneWithTAndRDragger : public AllHitsDragger<osgManipulator::CompositeDragger> {
public:
    PlaneWithTAndRDragger();

    // 0, 1 or 2 for the plane across x, y or z: makes the arrow and the
    // two arcs; any other type makes nothing. Call once, before the
    // geometry.
    void setPlaneType(int type);
    int planeType() const { return planeType_; }
    void setupDefaultGeometry() override;

    PlaneWithTDragger* translateChild() const { return translate_.get(); }
    PlaneWithRDragger* firstRotateChild() const { return firstRotate_.get(); }
    PlaneWithRDragger* secondRotateChild() const { return secondRotate_.get(); }

protected:
    ~PlaneWithTAndRDragger() override;

private:
    osg::ref_ptr<PlaneWithTDragger> translate_;
    osg::ref_ptr<PlaneWithRDragger> firstRotate_;
    osg::ref_ptr<PlaneWithRDragger> secondRotate_;
    int planeType_ = -1;
};

} // namespace lumevar
