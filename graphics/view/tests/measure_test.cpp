// Distance measuring driven with synthetic mouse events on a kernel without
// a window, over ground at z = 0 near the origin and at survey coordinates.
#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include "LumevarViewStatus.h"
#include "MeasureHandler.h"
#include "PickSelect.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

const char* const kLength = " \xE9\x95\xBF\xE5\xBA\xA6:"; // " 长度:"

} // namespace

TEST(MeasureLabel, TruncatesToThreeDecimalsAndSixDigits)
{
    struct Case {
        osg::Vec3d a, b;
        std::string text;
    } cases[] = {
        {{1, 1, 1}, {4, 5, 1}, std::string(kLength) + "5m\n dx:3\n dy:4\n dz:0"},
        {{0, 0, 0}, {12.34567, 0, 0}, std::string(kLength) + "12.345m\n dx:12.345\n dy:0\n dz:0"},
        {{0, 0, 0}, {0, -2.5009, 0}, std::string(kLength) + "2.5m\n dx:0\n dy:-2.5\n dz:0"},
        {{0, 0, 0}, {0, 0, 123456.789}, std::string(kLength) + "123457m\n dx:0\n dy:0\n dz:123457"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measureLabelText(c.a, c.b), c.text);
}

TEST(QnGpOsgVboGeometry, KindsAndACountAboveTheStorage)
{
    osg::ref_ptr<QnGpOsgVboGeometry> points = new QnGpOsgVboGeometry(0);
    osg::ref_ptr<QnGpOsgVboGeometry> line = new QnGpOsgVboGeometry(1);
    osg::ref_ptr<QnGpOsgVboGeometry> other = new QnGpOsgVboGeometry(7);
    EXPECT_EQ(points->getPrimitiveSet(0)->getMode(), GLenum(GL_POINTS));
    EXPECT_EQ(line->getPrimitiveSet(0)->getMode(), GLenum(GL_LINES));
    EXPECT_EQ(other->getNumPrimitiveSets(), 0u);
    EXPECT_EQ((*static_cast<osg::Vec4Array*>(points->getColorArray()))[0], osg::Vec4(1, 0, 0, 1));
    EXPECT_FALSE(points->getUseDisplayList());
    EXPECT_TRUE(points->getUseVertexBufferObjects());

    // Four points offered: two taken, nothing written past the storage.
    const double x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8}, z[4] = {9, 10, 11, 12};
    line->setPoints(4, x, y, z);
    EXPECT_EQ(line->pointCount(), 2);
    ASSERT_EQ(line->vertices()->size(), 2u);
    EXPECT_EQ((*line->vertices())[1], osg::Vec3(2, 6, 10));
    line->clearPoints();
    EXPECT_EQ(line->pointCount(), 0);
    EXPECT_EQ(line->vertices()->size(), 2u);
}

namespace {

// A kernel without a window looking down at a 100-unit square of ground at
// z = 0 around `at`.
struct MeasureScene {
    lumevar::LocalViewStatus status;
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    osg::Vec3d at;

    explicit MeasureScene(const osg::Vec3d& origin) : at(origin)
    {
        kernel->setStatusControl(&status);
        kernel->setupForWindow(nullptr);
        kernel->getCamera()->setViewport(0, 0, 400, 300);
        kernel->getCamera()->setProjectionMatrixAsPerspective(30, 4.0 / 3.0, 1, 1000);
        kernel->getCamera()->setViewMatrix(
            osg::Matrixd::lookAt(at + osg::Vec3d(0, 0, 100), at, osg::Vec3d(0, 1, 0)));
        osg::ref_ptr<osg::MatrixTransform> local = new osg::MatrixTransform;
        local->setMatrix(osg::Matrixd::translate(at));
        osg::ref_ptr<osg::Geometry> ground = new osg::Geometry;
        osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
        for (const osg::Vec3& c : {osg::Vec3(-50, -50, 0), osg::Vec3(50, -50, 0),
                                   osg::Vec3(50, 50, 0), osg::Vec3(-50, 50, 0)})
            corners->push_back(c);
        ground->setVertexArray(corners.get());
        ground->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(ground.get());
        local->addChild(geode.get());
        kernel->sceneObject()->sceneRoot()->addChild(local.get());
    }
    measureHandler* measure() const { return kernel->distanceMeasurer(); }
    void mouse(osgGA::GUIEventAdapter::EventType type, const osg::Vec3d& world, int buttons = 0)
    {
        const osg::Vec3d w = lumevar::worldToWindow(kernel->getCamera(), world);
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(type);
        ea->setButtonMask(buttons);
        ea->setInputRange(0, 0, 400, 300);
        ea->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
        ea->setX(float(w.x()));
        ea->setY(float(w.y()));
        measure()->handle(*ea, *kernel);
    }
    void key(int k)
    {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
        ea->setKey(k);
        measure()->handle(*ea, *kernel);
    }
    void click(const osg::Vec3d& world)
    {
        mouse(osgGA::GUIEventAdapter::MOVE, world);
        mouse(osgGA::GUIEventAdapter::PUSH, world, osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON);
    }
    bool labelShown() const { return measure()->label()->getParent(0)->getNodeMask() != 0; }
};

} // namespace

TEST(measureHandler, TwoClicksOnTheGroundMeasureNearTheOriginAndAtSurveyCoordinates)
{
    for (const osg::Vec3d& at : {osg::Vec3d(), osg::Vec3d(5e5, 3.5e6, 0)}) {
        MeasureScene s(at);
        ASSERT_NE(s.measure(), nullptr);
        s.status.operationMode = lumevar::kOperationMeasure;

        // A click before the cursor found the model fixes nothing.
        s.mouse(osgGA::GUIEventAdapter::PUSH, at, osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON);
        EXPECT_FALSE(s.measure()->firstFixed);

        // Hovering over the ground (z = 0) shows one marker there.
        s.mouse(osgGA::GUIEventAdapter::MOVE, at + osg::Vec3d(-10, -10, 0));
        EXPECT_TRUE(s.measure()->hasHover);
        EXPECT_NEAR(s.measure()->hover.z(), 0.0, 1e-6);
        EXPECT_EQ(s.measure()->points()->pointCount(), 1);
        EXPECT_EQ(s.measure()->line()->pointCount(), 0);

        s.click(at + osg::Vec3d(-10, -10, 0));
        ASSERT_TRUE(s.measure()->firstFixed);
        const osg::Vec3d start = s.measure()->start;
        EXPECT_LT((start - (at + osg::Vec3d(-10, -10, 0))).length(), 0.3);
        // The rubber line follows the cursor; a move off the model keeps it.
        s.mouse(osgGA::GUIEventAdapter::MOVE, at + osg::Vec3d(20, 30, 0));
        EXPECT_EQ(s.measure()->line()->pointCount(), 2);
        EXPECT_TRUE(s.labelShown());
        s.click(at + osg::Vec3d(20, 30, 0));
        ASSERT_TRUE(s.measure()->secondFixed);
        const osg::Vec3d end = s.measure()->end;
        EXPECT_LT((end - (at + osg::Vec3d(20, 30, 0))).length(), 0.3);

        // The drawing hangs from the start point: its vertices keep
        // centimetres at survey coordinates.
        EXPECT_LT((s.measure()->anchor()->getMatrix().getTrans() - start).length(), 1e-9);
        const osg::Vec3 tip = (*s.measure()->line()->vertices())[1];
        EXPECT_LT((osg::Vec3d(tip) - (end - start)).length(), 1e-4);
        EXPECT_LT(
            (osg::Vec3d(s.measure()->label()->getPosition()) - (end - start + osg::Vec3d(2, 2, 2)))
                .length(),
            1e-4);
        EXPECT_EQ(s.measure()->label()->getText().createUTF8EncodedString(),
                  measureLabelText(start, end));

        // A third click changes nothing; Escape clears.
        s.click(at + osg::Vec3d(0, 40, 0));
        EXPECT_EQ(s.measure()->end, end);
        EXPECT_EQ(s.measure()->start, start);
        s.key(osgGA::GUIEventAdapter::KEY_Escape);
        EXPECT_FALSE(s.measure()->firstFixed || s.measure()->secondFixed);
        EXPECT_EQ(s.measure()->line()->pointCount(), 0);
        EXPECT_EQ(s.measure()->points()->pointCount(), 0);
        EXPECT_FALSE(s.labelShown());
        EXPECT_EQ(s.kernel->getKeyEventSetsDone(), 0);

        // Leaving the mode clears at the next event, and outside it the
        // handler fixes nothing.
        s.click(at);
        ASSERT_TRUE(s.measure()->firstFixed);
        s.status.operationMode = lumevar::kOperationOrbit;
        s.click(at + osg::Vec3d(5, 5, 0));
        EXPECT_FALSE(s.measure()->firstFixed);
        EXPECT_EQ(s.measure()->line()->pointCount(), 0);
    }
}

// The marker, line and label are written (and so uploaded again) only when
// what they show changes: resting the cursor, or moving it once both points
// are fixed, touches none of them.
TEST(measureHandler, TheDrawingChangesOnlyWithWhatItShows)
{
    MeasureScene s(osg::Vec3d(5e5, 3.5e6, 0));
    s.status.operationMode = lumevar::kOperationMeasure;
    const auto revisions = [&] {
        return std::make_pair(s.measure()->points()->vertices()->getModifiedCount(),
                              s.measure()->line()->vertices()->getModifiedCount());
    };
    const osg::Vec3d p = s.at + osg::Vec3d(-10, -10, 0), q = s.at + osg::Vec3d(15, 5, 0);
    s.mouse(osgGA::GUIEventAdapter::MOVE, p);
    const auto shown = revisions();
    // The same point again, and another one before a click: the marker
    // stays the one point at the anchor, which alone follows the cursor.
    s.mouse(osgGA::GUIEventAdapter::MOVE, p);
    EXPECT_EQ(revisions(), shown);
    s.mouse(osgGA::GUIEventAdapter::MOVE, q);
    EXPECT_EQ(revisions(), shown);
    EXPECT_LT((s.measure()->anchor()->getMatrix().getTrans() - s.measure()->hover).length(), 1e-9);

    // While the line follows the cursor it is written on every new point.
    s.click(p);
    s.mouse(osgGA::GUIEventAdapter::MOVE, q);
    const auto following = revisions();
    const osg::Vec3d onGround = s.measure()->hover;
    EXPECT_NE(following.second, shown.second);
    // The marker and line now drawn at the hover point are not the model:
    // the same cursor finds the same ground point.
    s.mouse(osgGA::GUIEventAdapter::MOVE, q);
    EXPECT_EQ(s.measure()->hover, onGround);
    EXPECT_EQ(revisions(), following);

    // Both ends fixed: moving on changes nothing of the drawing.
    s.click(q);
    const auto fixed = revisions();
    const std::string label = s.measure()->label()->getText().createUTF8EncodedString();
    s.mouse(osgGA::GUIEventAdapter::MOVE, s.at);
    EXPECT_EQ(revisions(), fixed);
    EXPECT_EQ(s.measure()->label()->getText().createUTF8EncodedString(), label);
    EXPECT_EQ(label, measureLabelText(s.measure()->start, s.measure()->end));
}
