/*
 * Builds the handles that move and tilt a clip plane: an arrow with a square outline for
 * translation and two arcs for rotation, joined in one composite dragger. setPlaneType() creates
 * the three handles and gives each its axis, and setupDefaultGeometry() then builds their shapes
 * and turns them into place, so the calls must come in that order. Shapes are modelled along or
 * around the local z axis and a matrix turns them to the wanted axis. Thin lines are paired with
 * surfaces that are never drawn, so that the pointer has something to hit.
 */
#include "ClipPlaneDraggers.h"

#include <algorithm>
#include <cmath>

#include <osg/Camera>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/PolygonMode>
#include <osg/ShapeDrawable>

namespace lumevar {
namespace {

// One hundredth of a full turn, 3.6 degrees.
constexpr double kStep = 2.0 * 3.14159265358979323846 / 100.0;
constexpr float kRadius = 0.11f;

// The angle of step k of the arcs, k taken modulo 100.
double stepAngle(int k)
{
    // The remainder of a negative number is negative in C++, hence the added 100: k = -6 gives -6
    // + 100 = 94, an angle of about 5.906. Step 99 uses a literal that equals 99 * kStep to six
    // decimals.
    const int i = ((k % 100) + 100) % 100;
    return i == 99 ? 6.220353 : i * kStep;
}

osg::Vec3 onRing(double angle, float z)
{
    return osg::Vec3(kRadius * float(std::cos(angle)), kRadius * float(std::sin(angle)), z);
}

} // namespace

// ---------------------------------------------------------------- arcs

PlaneWithRDragger::~PlaneWithRDragger() = default;

// Makes an arc of twelve steps, from -21.6 to +21.6 degrees, centred on the local x axis. The pick
// band, the visible arc and the dashed circle share the radius, so they coincide.
void PlaneWithRDragger::setupDefaultGeometry()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;

    // The pick band: twelve quads around the arc, never drawn.
    osg::ref_ptr<osg::Geometry> band = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> quads = new osg::Vec3Array;
    for (int k = -6; k < 6; ++k) {
        const double a0 = stepAngle(k), a1 = stepAngle(k + 1);
        // The corners run around the quad, low edge first and then back along the high edge;
        // another order would make the quad cross itself.
        quads->push_back(onRing(a0, -0.005f));
        quads->push_back(onRing(a1, -0.005f));
        quads->push_back(onRing(a1, 0.005f));
        quads->push_back(onRing(a0, 0.005f));
    }
    band->setVertexArray(quads.get());
    band->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, GLsizei(quads->size())));
    // Culling keeps the band off the screen while intersection tests still find it.
    osgManipulator::setDrawableToAlwaysCull(*band);
    geode->addDrawable(band.get());

    // The visible arc, as separate segments.
    osg::ref_ptr<osg::Geometry> arc = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> segments = new osg::Vec3Array;
    for (int k = -6; k < 6; ++k) {
        segments->push_back(onRing(stepAngle(k), 0.0f));
        segments->push_back(onRing(stepAngle(k + 1), 0.0f));
    }
    arc->setVertexArray(segments.get());
    arc->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, GLsizei(segments->size())));
    geode->addDrawable(arc.get());

    // The whole circle in fifty dashes, shown while the arc is grabbed.
    circle_ = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> dashes = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    float angle = 0.0f;
    // GL_LINES takes the points in pairs, so 100 points give 50 dashes of 3.6 degrees with gaps of
    // the same size: points 0 and 1 form a dash, 1 and 2 a gap.
    for (int i = 0; i < 100; ++i) {
        dashes->push_back(onRing(angle, 0.0f));
        normals->push_back(osg::Vec3(std::cos(angle), std::sin(angle), 0.0f));
        angle += float(kStep);
    }
    circle_->setVertexArray(dashes.get());
    circle_->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    circle_->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 100));
    // A zero mask hides the circle from drawing and picking alike, until highlight() or a press
    // sets it to 1.
    circle_->setNodeMask(0);
    geode->addDrawable(circle_.get());

    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setAttributeAndModes(new osg::LineWidth(4.0f), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    addChild(geode.get());

    // The dragger rotates around its local z axis, so z is turned onto x or y. Any other axis
    // value keeps z and needs no matrix.
    switch (axis_) {
    case 0:
        setMatrix(osg::Matrix::rotate(osg::Z_AXIS, osg::X_AXIS));
        setColor(osg::Vec4(1, 0, 0, 1));
        break;
    case 1:
        setMatrix(osg::Matrix::rotate(osg::Z_AXIS, osg::Y_AXIS));
        setColor(osg::Vec4(0, 1, 0, 1));
        break;
    default:
        setColor(osg::Vec4(0, 0, 1, 1));
        break;
    }
}

void PlaneWithRDragger::highlight()
{
    // The colour changes even if setupDefaultGeometry() has not run; only the circle depends on
    // it.
    osgManipulator::setMaterialColor(getPickColor(), *this);
    if (circle_)
        circle_->setNodeMask(1);
}

bool PlaneWithRDragger::handle(const osgManipulator::PointerInfo& pointer,
                               const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa)
{
    // An event the base class does not take leaves the circle as it was.
    if (!RotateCylinderDragger::handle(pointer, ea, aa))
        return false;
    // The base class has handled the event already, so it still counts as handled without the
    // circle.
    if (!circle_)
        return true;
    // The dashed circle shows while the arc is grabbed: from a press that
    // met it (the projector, set up by the press, meets it again) to the
    // release.
    osg::Vec3d projected;
    if (ea.getEventType() == osgGA::GUIEventAdapter::PUSH &&
        _projector->project(pointer, projected))
        circle_->setNodeMask(1);
    else if (ea.getEventType() == osgGA::GUIEventAdapter::RELEASE)
        circle_->setNodeMask(0);
    return true;
}

// ---------------------------------------------------------------- arrow

PlaneWithTDragger::~PlaneWithTDragger() = default;

// Sizes the arrow from the projector's line. For the line from (0,0,0) to (0,0,1) that
// setPlaneType() passes, the tip is (0,0,0.1) and the length 0.1, which gives a cone of radius
// 0.0025 and height 0.01 and a pick cylinder of radius 0.0015.
void PlaneWithTDragger::setupDefaultGeometry()
{
    const osg::Vec3 s(_projector->getLineStart());
    const osg::Vec3 e(_projector->getLineEnd());
    const osg::Vec3 tip = (s + e) * 0.1f;
    osg::Vec3 direction = tip - s;
    // A zero length would otherwise divide by zero.
    const float length = direction.length();
    if (length > 0.0f)
        direction /= length;
    osg::Quat turn;
    // Cones and cylinders are built along z, so this rotation lays them along the arrow.
    turn.makeRotate(osg::Vec3(0, 0, 1), direction);

    // The cone at the tip and the shaft's pick cylinder, never drawn.
    osg::ref_ptr<osg::Geode> head = new osg::Geode;
    osg::ref_ptr<osg::Cone> cone = new osg::Cone(tip, 0.025f * length, 0.1f * length);
    cone->setRotation(turn);
    head->addDrawable(new osg::ShapeDrawable(cone.get()));
    osg::ref_ptr<osg::Cylinder> shaft =
        new osg::Cylinder((s + tip) * 0.5f, 0.015f * length, length);
    shaft->setRotation(turn);
    osg::ref_ptr<osg::ShapeDrawable> pick = new osg::ShapeDrawable(shaft.get());
    // The visible shaft is a line without a surface; this cylinder is what a pointer ray can hit.
    osgManipulator::setDrawableToAlwaysCull(*pick);
    head->addDrawable(pick.get());
    head->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);

    // The shaft.
    osg::ref_ptr<osg::Geode> line = new osg::Geode;
    osg::ref_ptr<osg::Geometry> segment = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array;
    ends->push_back(s);
    ends->push_back(tip);
    segment->setVertexArray(ends.get());
    segment->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
    line->addDrawable(segment.get());
    line->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    line->getOrCreateStateSet()->setAttribute(new osg::LineWidth(2.0f), osg::StateAttribute::ON);
    addChild(line.get());
    addChild(head.get());

    // The plane's square outline; its face is what the user grabs to move it.
    osg::ref_ptr<osg::Geode> outline = new osg::Geode;
    osg::ref_ptr<osg::Geometry> square = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    corners->push_back(osg::Vec3(0.5f, -0.5f, 0));
    corners->push_back(osg::Vec3(-0.5f, -0.5f, 0));
    corners->push_back(osg::Vec3(-0.5f, 0.5f, 0));
    corners->push_back(osg::Vec3(0.5f, 0.5f, 0));
    square->setVertexArray(corners.get());
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array;
    normal->push_back(osg::Vec3(0, 0, 1));
    square->setNormalArray(normal.get(), osg::Array::BIND_OVERALL);
    square->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    outline->addDrawable(square.get());
    osg::StateSet* state = outline->getOrCreateStateSet();
    // Draws just the edges of the quad. Intersection tests ignore the polygon mode and still treat
    // it as a filled 1 by 1 face.
    state->setAttributeAndModes(
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE),
        osg::StateAttribute::OVERRIDE | osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    addChild(outline.get());

    // Axis 2 keeps the modelled z direction. A value outside 0 to 2 is taken as x here, whereas
    // the arcs take it as z.
    if (axis_ == 1)
        setMatrix(osg::Matrix::rotate(osg::Z_AXIS, osg::Y_AXIS));
    else if (axis_ != 2)
        setMatrix(osg::Matrix::rotate(osg::Z_AXIS, osg::X_AXIS));
}

// ---------------------------------------------------------------- composite

PlaneWithTAndRDragger::PlaneWithTAndRDragger() = default;
PlaneWithTAndRDragger::~PlaneWithTAndRDragger() = default;

// Call once, before setupDefaultGeometry(): each valid call adds three draggers and removes none.
// A type outside 0 to 2 is stored but creates no handles.
void PlaneWithTAndRDragger::setPlaneType(int type)
{
    planeType_ = type;
    // Axes of the arrow and the two arcs for planes across x, y and z.
    static const int kAxes[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    if (type >= 0 && type <= 2) {
        translate_ = new PlaneWithTDragger(osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
        firstRotate_ = new PlaneWithRDragger;
        secondRotate_ = new PlaneWithRDragger;
        // Type 1, for example, puts the arrow on y and the arcs on axes 0 and 2.
        translate_->setAxis(kAxes[type][0]);
        firstRotate_->setAxis(kAxes[type][1]);
        secondRotate_->setAxis(kAxes[type][2]);
        for (osgManipulator::Dragger* d :
             {static_cast<osgManipulator::Dragger*>(translate_.get()),
              static_cast<osgManipulator::Dragger*>(firstRotate_.get()),
              static_cast<osgManipulator::Dragger*>(secondRotate_.get())}) {
            addChild(d);
            // addChild() puts the handle into the scene graph; addDragger() makes it part of the
            // composite, which passes events and the parent dragger on to it.
            addDragger(d);
        }
    }
    // A new dragger starts as its own parent. Setting the composite's parent again hands it down
    // to the three just added, so their motion is reported through it.
    setParentDragger(getParentDragger());
}

void PlaneWithTAndRDragger::setupDefaultGeometry()
{
    // Drawn over the model.
    getOrCreateStateSet()->setAttributeAndModes(new osg::Depth(osg::Depth::ALWAYS, 0.0, 0.0, true),
                                                osg::StateAttribute::ON);
    if (!translate_)
        return; // no plane type, no handles
    // The children set their own matrices here, so the corrections below must come afterwards or
    // they would be overwritten.
    translate_->setupDefaultGeometry();
    firstRotate_->setupDefaultGeometry();
    secondRotate_->setupDefaultGeometry();
    // Both arcs should straddle the arrow. For type 0 they already lie around +x; for the other
    // types setMatrix() replaces their matrices. With type 1 the middle of each arc, (0.11, 0, 0),
    // ends at (0, 0.11, 0) on the y arrow.
    if (planeType_ == 1) {
        secondRotate_->setMatrix(osg::Matrix::rotate(osg::X_AXIS, osg::Y_AXIS));
        firstRotate_->setMatrix(
            osg::Matrix::rotate(osg::Vec3d(0, 0.1, 0), osg::Vec3d(osg::Z_AXIS)) *
            osg::Matrix::rotate(osg::X_AXIS, osg::Y_AXIS));
    } else if (planeType_ == 2) {
        secondRotate_->setMatrix(osg::Matrix::rotate(osg::X_AXIS, osg::Z_AXIS));
        // The left matrix applies first: y is turned to z, which stands the arc upright, and then
        // x to z, which centres it on the arrow. Only the direction of (0, 0.1, 0) matters, not
        // its length.
        firstRotate_->setMatrix(
            osg::Matrix::rotate(osg::Vec3d(0, 0.1, 0), osg::Vec3d(osg::Z_AXIS)) *
            osg::Matrix::rotate(osg::X_AXIS, osg::Z_AXIS));
    }
}

} // namespace lumevar
