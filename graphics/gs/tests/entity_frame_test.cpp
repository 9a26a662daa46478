// The steps around an entity's drawing: outlines of a compound entity, the
// entity transform and the hand-over of the operation geometry.
#include <memory>

#include <osg/ComputeBoundsVisitor>
#include <osg/LineWidth>
#include <osg/MatrixTransform>

#include "entity_group.h"
#include "QnEntityGraphInfo.h"
#include "QnGeMatrix.h"
#include "QnGiTraits.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "VyDbEntity.h"
#include "EntityAppearance.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"

namespace {

template <class T> std::vector<T*> namedBelow(osg::Node* node, const std::string& name)
{
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node& n) override
        {
            if (auto* t = dynamic_cast<T*>(&n); t && n.getName() == wanted)
                found.push_back(t);
            traverse(n);
        }
        void apply(osg::Drawable& d) override
        {
            if (auto* t = dynamic_cast<T*>(&d); t && d.getName() == wanted)
                found.push_back(t);
        }
        std::string wanted;
        std::vector<T*> found;
    } finder;
    finder.wanted = name;
    finder.setNodeMaskOverride(~0u); // hidden outline groups included
    if (node)
        node->accept(finder);
    return finder.found;
}

WqArray<QnGePoint> pointsOf(std::initializer_list<QnGePoint> list)
{
    WqArray<QnGePoint> points;
    for (const QnGePoint& p : list)
        points.append(p);
    return points;
}

class EntityFrameTest : public LumevarSceneTest {
protected:
    QnGiNonEntityTraits* traits()
    {
        auto* draw = dynamic_cast<QnLumevarDraw*>(model->GiWorldDraw());
        return draw ? QnGiNonEntityTraits::cast(draw->subEntityTraits()) : nullptr;
    }
    void TearDown() override
    {
        if (QnGiNonEntityTraits* t = traits())
            t->setGeomNumAndparentEntity(0, nullptr, 0);
        LumevarSceneTest::TearDown();
    }
};

} // namespace

TEST_F(EntityFrameTest, LastGeometryOfACompoundEntityDrawsTheParentsOutlines)
{
    ASSERT_NE(traits(), nullptr);
    // The parent keeps two outlines: three points (the odd last one has no
    // partner) at survey coordinates moved by its matrix, and two segments.
    auto parent = std::make_unique<TestMesh>();
    WqArray<QnGePoint> first =
        pointsOf({QnGePoint(500000, 3500000, 10), QnGePoint(500004, 3500000, 10),
                  QnGePoint(500004, 3500003, 10)});
    QnGeMatrix moved = translation(0.25, -0.5, 1);
    parent->SetEntityInfoOutLine(moved, first);
    WqArray<QnGePoint> second =
        pointsOf({QnGePoint(500000, 3500000, 0), QnGePoint(500000, 3500000, 5),
                  QnGePoint(500001, 3500000, 0), QnGePoint(500001, 3500001, 0)});
    QnGeMatrix identity;
    parent->SetEntityInfoOutLine(identity, second);

    auto drawBox = [](QnGiWorldGeometry* g) {
        return g->box(QnGePoint(500002, 3500002, 0), 1, 1, 1);
    };
    // Geometry 2 of 3: no outlines yet.
    traits()->setGeomNumAndparentEntity(2, parent.get(), 3);
    TestShape* middle = appendShape(drawBox, VyDbCmColor(10, 200, 10));
    handOver();
    ASSERT_NE(groupOf(middle), nullptr);
    auto middleOutlines = namedBelow<osg::Group>(groupOf(middle), "OutLineGp");
    ASSERT_EQ(middleOutlines.size(), 1u);
    EXPECT_EQ(middleOutlines[0]->getNumChildren(), 0u);

    // Geometry 3 of 3: one transform per outline.
    traits()->setGeomNumAndparentEntity(3, parent.get(), 3);
    TestShape* last = appendShape(drawBox, VyDbCmColor(10, 200, 10));
    last->IsShowOutLine(true);
    handOver();
    auto transforms = namedBelow<osg::MatrixTransform>(groupOf(last), "OutLineTransForm");
    ASSERT_EQ(transforms.size(), 2u);
    for (osg::MatrixTransform* t : transforms)
        EXPECT_EQ(t->getParent(0)->getName(), "OutLineGp");
    auto lines = namedBelow<osg::Geometry>(groupOf(last), "LineOutGeo");
    ASSERT_EQ(lines.size(), 2u);
    struct Expected {
        unsigned segments;
        std::vector<osg::Vec3d> world;
    } expected[] = {
        {1, {{500000.25, 3499999.5, 11}, {500004.25, 3499999.5, 11}}},
        {2,
         {{500000, 3500000, 0}, {500000, 3500000, 5}, {500001, 3500000, 0}, {500001, 3500001, 0}}},
    };
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        osg::Geometry* line = lines[k];
        ASSERT_EQ(line->getNumPrimitiveSets(), expected[k].segments);
        for (unsigned s = 0; s < expected[k].segments; ++s) {
            const osg::PrimitiveSet* set = line->getPrimitiveSet(s);
            EXPECT_EQ(set->getMode(), GLenum(GL_LINES));
            EXPECT_EQ(set->index(0), 2 * s);
            EXPECT_EQ(set->getNumIndices(), 2u);
        }
        ASSERT_EQ(line->getVertexArray()->getNumElements(), expected[k].world.size());
        for (unsigned i = 0; i < expected[k].world.size(); ++i)
            EXPECT_LT((worldVertex(line, i) - expected[k].world[i]).length(), 1e-6) << i;
        const auto* colours = static_cast<const osg::Vec4Array*>(line->getColorArray());
        ASSERT_NE(colours, nullptr);
        ASSERT_EQ(colours->size(), 1u);
        EXPECT_FLOAT_EQ((*colours)[0].r(), 0.15f);
        const osg::StateSet* state = line->getStateSet();
        ASSERT_NE(state, nullptr);
        auto* width = dynamic_cast<const osg::LineWidth*>(
            state->getAttribute(osg::StateAttribute::LINEWIDTH));
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->getWidth(), 2.0f);
        EXPECT_EQ(state->getMode(GL_LIGHTING) & osg::StateAttribute::ON, 0u);
    }
}

TEST_F(EntityFrameTest, OutlinesNeedAParentWithOutlinesAndTheOutlineGroup)
{
    auto parent = std::make_unique<TestMesh>();
    QnLumevarGeometry* geometry =
        dynamic_cast<QnLumevarDraw*>(model->GiWorldDraw())->lumevarGeometry();
    // No outlines kept: nothing to draw.
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geometry->setEntityGroup(group);
    geometry->setGeode(geode);
    EXPECT_EQ(geometry->buildOutline(1, parent.get(), 1), 0);
    WqArray<QnGePoint> points = pointsOf({QnGePoint(0, 0, 0), QnGePoint(1, 0, 0)});
    QnGeMatrix identity;
    parent->SetEntityInfoOutLine(identity, points);
    EXPECT_EQ(geometry->buildOutline(1, nullptr, 1), 0);
    EXPECT_EQ(geometry->buildOutline(0, parent.get(), 0), 0);
    // The group beside the geode is not the outline group: refused.
    group->getChild(1)->setName("Other");
    EXPECT_EQ(geometry->buildOutline(1, parent.get(), 1), 0);
    EXPECT_EQ(group->getChild(1)->asGroup()->getNumChildren(), 0u);
    group->getChild(1)->setName("OutLineGp");
    EXPECT_EQ(geometry->buildOutline(1, parent.get(), 1), 1);
    EXPECT_EQ(group->getChild(1)->asGroup()->getNumChildren(), 1u);
    geometry->releaseLastNode();
}

TEST_F(EntityFrameTest, EntityTransformMovesTheWholeEntityOnce)
{
    // A unit box at survey coordinates, moved by (10, 20, 0) and then turned
    // a quarter about z by the second matrix.
    QnGeMatrix turn;
    turn(0, 0) = 0;
    turn(0, 1) = 1;
    turn(1, 0) = -1;
    turn(1, 1) = 0;
    int results[2] = {-1, -1};
    osg::Matrixd drawn;
    auto drawParts = [](QnGiWorldGeometry* g) {
        g->box(QnGePoint(500000.5, 3500000.5, 0.5), 1, 1, 1);
        return g->cylinder(QnGePoint(500000.5, 3500000.5, 1), QnGeVector(0, 0, 1), 0.25, 1);
    };
    auto* draw = dynamic_cast<QnLumevarDraw*>(model->GiWorldDraw());
    QnLumevarGeometry* geometry = draw->lumevarGeometry();
    TestShape* plain = appendShape(drawParts, VyDbCmColor(200, 10, 10));
    // The entity keeps the matrix it draws with, as mesh entities do, so the
    // node's own update later puts the same matrix on the transform.
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            g->box(QnGePoint(500000.5, 3500000.5, 0.5), 1, 1, 1);
            results[0] = g->setEntityTransform(translation(10, 20, 0), QnGeMatrix());
            // A later solid joins the same transform at the second call.
            g->cylinder(QnGePoint(500000.5, 3500000.5, 1), QnGeVector(0, 0, 1), 0.25, 1);
            results[1] = g->setEntityTransform(translation(10, 20, 0), QnGeMatrix());
            auto* t = dynamic_cast<osg::MatrixTransform*>(geometry->entityGroup()->getChild(0));
            if (t)
                drawn = t->getMatrix();
            return 1;
        },
        VyDbCmColor(200, 10, 10));
    shape->SetVyDbShapeEntityMartix(translation(10, 20, 0));
    handOver();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    osg::Group* group = groupOf(shape);
    ASSERT_NE(group, nullptr);
    auto transforms = namedBelow<osg::MatrixTransform>(group, "QnTransEntity");
    ASSERT_EQ(transforms.size(), 1u);
    osg::MatrixTransform* t = transforms[0];
    // Geode, outline group and the cylinder's node.
    ASSERT_EQ(t->getNumChildren(), 3u);
    EXPECT_EQ(t->getChild(1)->getName(), "OutLineGp");
    EXPECT_EQ(t->getParent(0)->getNumChildren(), 1u);
    // The same parts drawn without the transform lie (10, 20, 0) away, to
    // the tenth of a millimetre at survey coordinates.
    const osg::BoundingBoxd here = worldBoundsOf(groupOf(plain));
    const osg::BoundingBoxd there = worldBoundsOf(group);
    ASSERT_TRUE(here.valid());
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(there._min[c] - here._min[c], c == 0 ? 10 : c == 1 ? 20 : 0, 1e-4);
        EXPECT_NEAR(there._max[c] - here._max[c], c == 0 ? 10 : c == 1 ? 20 : 0, 1e-4);
    }

    // What the drawing itself set, in the scene's local frame: a survey
    // point moves by (10, 20, 0).
    const osg::Vec3d origin = draw->origin();
    const osg::Vec3d survey(500003.25, 3500007.5, 4);
    const osg::Vec3d moved = (survey - origin) * drawn + origin;
    EXPECT_NEAR(moved.x(), 500013.25, 1e-6);
    EXPECT_NEAR(moved.y(), 3500027.5, 1e-6);
    EXPECT_NEAR(moved.z(), 4, 1e-6);

    // The first matrix acts first, as when the node update places the
    // entity (its shape-entity matrix, then the combined one): the move by
    // (1, 0, 0), then the quarter turn (x, y) -> (-y, x), so that (2, 3, 0)
    // goes to (3, 3, 0) and then to (-3, 3, 0).
    osg::ref_ptr<osg::Group> group2 = new osg::Group;
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geometry->setEntityGroup(group2);
    geometry->setGeode(geode);
    ASSERT_EQ(geometry->setEntityTransform(translation(1, 0, 0), turn), 1);
    auto* second = dynamic_cast<osg::MatrixTransform*>(group2->getChild(0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "QnTransEntity");
    EXPECT_EQ(second->getNumChildren(), 2u);
    const osg::Vec3d world = (osg::Vec3d(2, 3, 0) - origin) * second->getMatrix() + origin;
    EXPECT_NEAR(world.x(), -3, 1e-6);
    EXPECT_NEAR(world.y(), 3, 1e-6);
    // The node update composes the same pair the same way.
    osg::ref_ptr<osg::Group> delegate = new osg::Group;
    delegate->setName("Entitydeletegate");
    delegate->addChild(new osg::Geode);
    ASSERT_EQ(setEntityTransformMatrix(delegate.get(), translation(1, 0, 0), turn), 1);
    auto* updated = dynamic_cast<osg::MatrixTransform*>(delegate->getChild(0));
    ASSERT_NE(updated, nullptr);
    const osg::Vec3d placed = osg::Vec3d(2, 3, 0) * updated->getMatrix();
    EXPECT_NEAR(placed.x(), -3, 1e-9);
    EXPECT_NEAR(placed.y(), 3, 1e-9);

    // A first child that is another matrix transform: refused, unchanged.
    osg::ref_ptr<osg::Group> foreign = new osg::Group;
    osg::ref_ptr<osg::MatrixTransform> other = new osg::MatrixTransform;
    other->setName("Other");
    geometry->setEntityGroup(foreign);
    foreign->addChild(other);
    foreign->addChild(new osg::Group);
    EXPECT_EQ(geometry->setEntityTransform(translation(1, 0, 0), QnGeMatrix()), 0);
    EXPECT_EQ(foreign->getNumChildren(), 2u);
    EXPECT_TRUE(other->getMatrix().isIdentity());
    // An empty group: nothing to move.
    geometry->setEntityGroup(new osg::Group);
    EXPECT_EQ(geometry->setEntityTransform(translation(1, 0, 0), QnGeMatrix()), 0);
    geometry->releaseLastNode();
}

TEST_F(EntityFrameTest, OperationGeometryHandOverReachesOnlyEntities)
{
    QnLumevarGeometry* geometry =
        dynamic_cast<QnLumevarDraw*>(model->GiWorldDraw())->lumevarGeometry();
    auto entity = std::make_unique<TestMesh>();
    osg::ref_ptr<osg::Geometry> stale = new osg::Geometry;
    entity->SetEntityOperGeom(stale.get());
    entity->SetEntityOperOutLineGeom(stale.get());
    entity->AddEntityOperGeoTommap(new OperGeoRecord);
    // Nothing shared was drawn: the entity is left without operation
    // geometry and its records stay.
    EXPECT_EQ(geometry->storeOperationGeometry(entity.get()), 1);
    EXPECT_EQ(entity->GetEntityOperGeom(), nullptr);
    EXPECT_EQ(entity->GetEntityOperOutLineGeom(), nullptr);
    EXPECT_EQ(geometry->storeOperationGeometryMap(entity.get()), 1);
    EXPECT_EQ(entity->GetEntityOperGeomMap()->size(), 1u);
    // Objects that are no entities are passed by.
    EXPECT_EQ(geometry->storeOperationGeometry(nullptr), 1);
    EXPECT_EQ(geometry->storeOperationGeometryMap(nullptr), 1);
    EXPECT_EQ(geometry->endEntity(), 1);
}

class EntityFrameRenderTest : public LumevarRenderTest {};

TEST_F(EntityFrameRenderTest, OutlineShowsDarkOverTheBackground)
{
    auto* draw = dynamic_cast<QnLumevarDraw*>(model->GiWorldDraw());
    QnGiNonEntityTraits* traits = QnGiNonEntityTraits::cast(draw->subEntityTraits());
    ASSERT_NE(traits, nullptr);
    auto parent = std::make_unique<TestMesh>();
    // A segment along x through the view's centre, lifted by its matrix.
    WqArray<QnGePoint> points = pointsOf({QnGePoint(-3, -1, 0), QnGePoint(3, -1, 0)});
    QnGeMatrix lift = translation(0, 1, 0);
    parent->SetEntityInfoOutLine(lift, points);
    traits->setGeomNumAndparentEntity(1, parent.get(), 1);
    TestShape* shape = appendShape([](QnGiWorldGeometry*) { return 1; }, VyDbCmColor(0, 0, 0));
    shape->IsShowOutLine(true);
    handOver();
    traits->setGeomNumAndparentEntity(0, nullptr, 0);
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("outline.png");
    // Darkest pixel of the rows around the centre line, on the line and off
    // its ends (3 m of 4 m half width: 96 of 128 pixels).
    auto darkest = [&](int x) {
        int value = 255;
        for (int y = kSize / 2 - 3; y <= kSize / 2 + 3; ++y)
            value = std::min(value, view.pixel(x, y).x());
        return value;
    };
    EXPECT_NEAR(darkest(kSize / 2), 38, 3);
    EXPECT_NEAR(darkest(kSize / 2 + 60), 38, 3);
    EXPECT_EQ(darkest(kSize / 2 + 110), 255);
    expectColour(view.pixel(kSize / 2, kSize / 2 + 20), VyDbCmColor(255, 255, 255));
}

// The entity transform finds the delegate group and its transform by their
// exact names: a name that only begins like them, or is cut short, belongs
// to a node of someone else's, which is left as it is.
TEST(EntityTransformNames, OnlyTheExactNamesAreTheEntitysGroups)
{
    const struct {
        const char* delegate;
        const char* transform; // child 0 of the delegate, null: none yet
        int placed;
    } cases[] = {
        {"Entitydeletegate", nullptr, 1},         {"EntitydeletegateX", nullptr, 0},
        {"Entitydeletegat", nullptr, 0},          {"entitydeletegate", nullptr, 0},
        {"Entitydeletegate", "QnTransEntity", 1}, {"Entitydeletegate", "QnTransEntityX", 0},
        {"Entitydeletegate", "QnTransEntit", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.delegate) + " / " + (c.transform ? c.transform : "-"));
        osg::ref_ptr<osg::Group> group = new osg::Group;
        osg::ref_ptr<osg::Group> delegate = new osg::Group;
        delegate->setName(c.delegate);
        group->addChild(delegate);
        osg::ref_ptr<osg::MatrixTransform> before;
        if (c.transform) {
            before = new osg::MatrixTransform;
            before->setName(c.transform);
            delegate->addChild(before);
        }
        osg::ref_ptr<osg::Geode> drawn = new osg::Geode;
        delegate->addChild(drawn);
        EXPECT_EQ(setEntityTransformMatrix(group, translation(10, 20, 0), QnGeMatrix()), c.placed);
        ASSERT_GE(delegate->getNumChildren(), 1u);
        auto* t = dynamic_cast<osg::MatrixTransform*>(delegate->getChild(0));
        if (c.placed) {
            // The drawing hangs below the one entity transform, moved.
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getName(), "QnTransEntity");
            EXPECT_EQ(delegate->getNumChildren(), 1u);
            EXPECT_TRUE(t->containsNode(drawn));
            EXPECT_EQ(t->getMatrix().getTrans(), osg::Vec3d(10, 20, 0));
        } else {
            // Nothing moved, nothing made.
            EXPECT_EQ(delegate->getNumChildren(), c.transform ? 2u : 1u);
            EXPECT_EQ(delegate->getChild(c.transform ? 1 : 0), drawn.get());
            if (before) {
                EXPECT_TRUE(before->getMatrix().isIdentity());
            }
        }
    }
}
