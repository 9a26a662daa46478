// Draggers shown in a window: the container keeps a dragger's size on the
// screen at any camera distance.
#include <gtest/gtest.h>
#include <osg/Depth>
#include <osg/Material>
#include <osg/ShapeDrawable>
#include <osgManipulator/TranslateAxisDragger>

#include "AxisDraggers.h"
#include "ClipPlaneDraggers.h"

#include "DraggerContainer.h"
#include "view_test_support.h"

TEST(DraggerContainer, KeepsTheDraggersPixelSizeAtAnyDistance)
{
    for (const osg::Vec3d& at : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 40)}) {
        viewtest::HostedView v(400, 300, nullptr);
        osg::ref_ptr<osgManipulator::TranslateAxisDragger> dragger =
            new osgManipulator::TranslateAxisDragger;
        dragger->setupDefaultGeometry();
        // A turn that the container drops; the position stays.
        dragger->setMatrix(osg::Matrixd::rotate(0.7, osg::Z_AXIS) * osg::Matrixd::translate(at));
        osg::ref_ptr<DraggerContainer> container = new DraggerContainer;
        container->setDragger(dragger.get());
        container->setDragger(dragger.get());
        EXPECT_EQ(container->getNumChildren(), 1u);
        v.kernel->sceneObject()->root()->addChild(container.get());

        osg::Camera* camera = v.kernel->getCamera();
        double extents[2] = {0, 0};
        const double distances[2] = {50, 400};
        for (int i = 0; i < 2; ++i) {
            v.kernel->postCameraEvent(at + osg::Vec3d(0, -distances[i], 0), at, osg::Vec3d(0, 0, 1),
                                      nullptr, nullptr, osg::Matrixd::identity());
            v.grab();
            v.grab();
            const osg::Matrixd m = dragger->getMatrix();
            EXPECT_LT((m.getTrans() - at).length(), 1e-6) << i;
            const double s = m.getScale().x();
            EXPECT_NEAR(m.getScale().y(), s, 1e-9 * s);
            EXPECT_NEAR(m(0, 1), 0.0, 1e-12) << "the turn is dropped";
            const osg::Vec3d a = viewtest::project(camera, at - osg::Vec3d(0.48 * s, 0, 0));
            const osg::Vec3d b = viewtest::project(camera, at + osg::Vec3d(0.48 * s, 0, 0));
            extents[i] = (b - a).length();
        }
        EXPECT_GT(extents[0], 20.0);
        EXPECT_NEAR(extents[0], extents[1], 2.0);

        // Switched off, the container leaves the dragger as it is.
        container->active = false;
        dragger->setMatrix(osg::Matrixd::translate(at));
        v.grab();
        EXPECT_EQ(dragger->getMatrix(), osg::Matrixd::translate(at));
    }
}

namespace {

// A translate-axis dragger of size 10 at the origin, handling the window's
// events, seen from -y with a box of the model in front of its x arrow.
struct ArrowBehindABox {
    viewtest::HostedView v{400, 300, nullptr};
    osg::ref_ptr<osg::MatrixTransform> moved = new osg::MatrixTransform;

    explicit ArrowBehindABox(osgManipulator::Dragger* dragger)
    {
        osg::ref_ptr<osg::Geode> box = new osg::Geode;
        box->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(5, -30, 0), 4, 2, 4)));
        v.kernel->sceneObject()->sceneRoot()->addChild(box.get());
        dragger->setupDefaultGeometry();
        dragger->setMatrix(osg::Matrixd::scale(10, 10, 10));
        dragger->addTransformUpdating(moved.get());
        dragger->setHandleEvents(true);
        v.kernel->sceneObject()->root()->addChild(dragger);
        v.kernel->postCameraEvent(osg::Vec3d(0, -100, 0), osg::Vec3d(), osg::Vec3d(0, 0, 1),
                                  nullptr, nullptr, osg::Matrixd::identity());
        v.grab();
        v.grab();
    }
    QPointF windowOf(const osg::Vec3d& world)
    {
        const osg::Vec3d w = viewtest::project(v.kernel->getCamera(), world);
        return QPointF(w.x(), v.widget->height() - w.y());
    }
    osg::Vec3d eye() { return viewtest::poseOf(v.kernel->getCamera()).eye; }
};

} // namespace

// Only the dragger that looks at every hit along the mouse ray is grabbed
// through the model in front of it.
TEST(AxisDraggers, AreGrabbedThroughTheModelInFrontOfThem)
{
    const osg::Vec3d onArrow(5, 0, 0), along(8, 0, 3);
    {
        // The library's own dragger sees only the box: the drag turns the view.
        osg::ref_ptr<osgManipulator::TranslateAxisDragger> plain =
            new osgManipulator::TranslateAxisDragger;
        ArrowBehindABox scene(plain.get());
        scene.v.drag(Qt::LeftButton, scene.windowOf(onArrow), scene.windowOf(along));
        scene.v.grab();
        EXPECT_EQ(scene.moved->getMatrix(), osg::Matrixd::identity());
        EXPECT_FALSE(plain->getDraggerActive());
    }

    osg::ref_ptr<lumevar::TransAxisDraggerPlus> dragger = new lumevar::TransAxisDraggerPlus;
    ArrowBehindABox scene(dragger.get());
    const osg::Vec3d eye = scene.eye();
    // Through the box onto the x arrow: grabbed, and the drag moves along x
    // only; the view stays.
    scene.v.drag(Qt::LeftButton, scene.windowOf(onArrow), scene.windowOf(along));
    scene.v.grab();
    const osg::Vec3d moveBy = scene.moved->getMatrix().getTrans();
    EXPECT_NEAR(moveBy.x(), 3.0, 0.2);
    EXPECT_NEAR(moveBy.y(), 0.0, 1e-9);
    EXPECT_NEAR(moveBy.z(), 0.0, 1e-9);
    EXPECT_LT((scene.eye() - eye).length(), 1e-9);
    // The release ended the drag.
    EXPECT_FALSE(dragger->getDraggerActive());

    // With an activation modifier, a press without it is not taken.
    dragger->setActivationModKeyMask(osgGA::GUIEventAdapter::MODKEY_CTRL);
    scene.v.drag(Qt::LeftButton, scene.windowOf(onArrow + moveBy),
                 scene.windowOf(onArrow + moveBy + osg::Vec3d(2, 0, 0)));
    scene.v.grab();
    EXPECT_EQ(scene.moved->getMatrix().getTrans(), moveBy);
}

namespace {

osg::Vec4 materialColour(osg::Node* node)
{
    osg::StateSet* state = node->getStateSet();
    auto* material =
        state ? dynamic_cast<osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL))
              : nullptr;
    return material ? material->getDiffuse(osg::Material::FRONT) : osg::Vec4(-1, -1, -1, -1);
}

bool sameDirection(const osg::Vec3d& a, const osg::Vec3d& b) { return (a - b).length() < 1e-6; }

} // namespace

// Each plane type's arrow and arcs: the arrow along the plane's normal, the
// arcs turning about the two other axes, in their axis colours.
TEST(ClipPlaneDraggers, EachPlaneTypeHasItsArrowAndArcs)
{
    const osg::Vec3d X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const osg::Vec4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    const struct {
        int type;
        osg::Vec3d arrow;
        osg::Vec4 firstColour;
        osg::Vec3d firstRing, firstArc;
        osg::Vec4 secondColour;
        osg::Vec3d secondRing, secondArc;
    } cases[] = {
        {0, X, green, Y, X, blue, Z, X},
        {1, Y, red, X, Y, blue, Z, Y},
        {2, Z, red, -Y, Z, green, -X, Z},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        osg::ref_ptr<lumevar::PlaneWithTAndRDragger> d = new lumevar::PlaneWithTAndRDragger;
        d->setPlaneType(c.type);
        d->setupDefaultGeometry();
        ASSERT_EQ(d->getNumDraggers(), 3u);
        EXPECT_EQ(d->getDragger(0), d->translateChild());
        const osg::Matrixd t = d->translateChild()->getMatrix();
        EXPECT_TRUE(sameDirection(Z * t, c.arrow));
        lumevar::PlaneWithRDragger* first = d->firstRotateChild();
        lumevar::PlaneWithRDragger* second = d->secondRotateChild();
        EXPECT_TRUE(sameDirection(Z * first->getMatrix(), c.firstRing));
        EXPECT_TRUE(sameDirection(X * first->getMatrix(), c.firstArc));
        EXPECT_EQ(first->color(), c.firstColour);
        EXPECT_EQ(materialColour(first), c.firstColour);
        EXPECT_TRUE(sameDirection(Z * second->getMatrix(), c.secondRing));
        EXPECT_TRUE(sameDirection(X * second->getMatrix(), c.secondArc));
        EXPECT_EQ(second->color(), c.secondColour);
        ASSERT_NE(first->circle(), nullptr);
        EXPECT_EQ(first->circle()->getNodeMask(), 0u);
        // Drawn over the model.
        auto* depth =
            dynamic_cast<osg::Depth*>(d->getStateSet()->getAttribute(osg::StateAttribute::DEPTH));
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    }
    osg::ref_ptr<lumevar::PlaneWithTAndRDragger> none = new lumevar::PlaneWithTAndRDragger;
    none->setPlaneType(3);
    none->setupDefaultGeometry();
    EXPECT_EQ(none->getNumDraggers(), 0u);
    EXPECT_EQ(none->getNumChildren(), 0u);
}

// A z-plane dragger seen from above: pressing its first arc shows the pick
// colour and the dashed circle, dragging turns the clip transform about the
// arc's ring axis (y), and the release brings the arc back to red.
TEST(ClipPlaneDraggers, AnArcTurnsThePlaneAboutItsRingAxis)
{
    viewtest::HostedView v(400, 400, nullptr);
    osg::ref_ptr<osg::MatrixTransform> moved = new osg::MatrixTransform;
    osg::ref_ptr<lumevar::PlaneWithTAndRDragger> d = new lumevar::PlaneWithTAndRDragger;
    d->setPlaneType(2);
    d->setupDefaultGeometry();
    d->setMatrix(osg::Matrixd::scale(20, 20, 20));
    d->addTransformUpdating(moved.get());
    d->setHandleEvents(true);
    v.kernel->sceneObject()->root()->addChild(d.get());
    v.kernel->postCameraEvent(osg::Vec3d(0, 0, 60), osg::Vec3d(), osg::Vec3d(0, 1, 0), nullptr,
                              nullptr, osg::Matrixd::identity());
    v.grab();
    v.grab();
    osg::Camera* camera = v.kernel->getCamera();
    const auto windowOf = [&](const osg::Vec3d& world) {
        const osg::Vec3d w = viewtest::project(camera, world);
        return QPointF(w.x(), v.widget->height() - w.y());
    };
    lumevar::PlaneWithRDragger* arc = d->firstRotateChild();
    // The arc's band lies 2.2 above the centre, along x.
    v.mouse(QEvent::MouseButtonPress, windowOf(osg::Vec3d(0.6, 0, 2.2)), Qt::LeftButton,
            Qt::LeftButton);
    v.grab();
    EXPECT_EQ(materialColour(arc), arc->pickColor());
    EXPECT_NE(arc->circle()->getNodeMask(), 0u);
    EXPECT_EQ(materialColour(d->secondRotateChild()), osg::Vec4(0, 1, 0, 1));
    v.mouse(QEvent::MouseMove, windowOf(osg::Vec3d(1.6, 0, 2.2)), Qt::NoButton, Qt::LeftButton);
    v.grab();
    double angle = 0;
    osg::Vec3d axis;
    moved->getMatrix().getRotate().getRotate(angle, axis);
    EXPECT_GT(std::abs(angle), 0.01);
    EXPECT_GT(std::abs(axis.y()), 0.999) << axis.x() << " " << axis.y() << " " << axis.z();
    v.mouse(QEvent::MouseButtonRelease, windowOf(osg::Vec3d(1.6, 0, 2.2)), Qt::LeftButton,
            Qt::NoButton);
    v.grab();
    EXPECT_EQ(materialColour(arc), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(arc->circle()->getNodeMask(), 0u);
    EXPECT_FALSE(d->getDraggerActive());
}
