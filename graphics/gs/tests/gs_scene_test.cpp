// The scene the graphics model builds from the database's pending changes:
// the block, layer and entity groups, their user data and state, and how
// modified, erased and re-layered entities move through it.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include "entity_group.h"
#include "LumevarClientSets.h"
#include "NodeAppearance.h"
#include "QnDbExtents.h"
#include "QnLumevarDraw.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"

namespace {

osg::Group* child(osg::Node* node, unsigned i)
{
    osg::Group* g = node ? node->asGroup() : nullptr;
    return g && g->getNumChildren() > i ? g->getChild(i)->asGroup() : nullptr;
}

// The entity group of an entity, through its node.
// The geode an entity was drawn into: group -> "Entitydeletegate" ->
// "QnTransEntity" -> geode.
osg::Geode* geodeOf(QnDbEntity* entity)
{
    osg::Group* delegate = child(groupOf(entity), 0);
    osg::Group* transform = child(delegate, 0);
    if (!transform || transform->getNumChildren() == 0)
        return nullptr;
    return transform->getChild(0)->asGeode();
}

VyDbCmColor groupColour(osg::Node* node)
{
    VyDbCmColor c(0, 0, 0);
    getNodeColor(node, c);
    return c;
}

} // namespace

TEST_F(LumevarSceneTest, AppendedEntitiesAreFiledUnderBlockAndLayerGroups)
{
    TestMesh* a = appendRectangle(0, 0, 0, 2, 1, VyDbCmColor(200, 30, 40));
    TestMesh* b = appendRectangle(5, 0, 0, 1, 1, VyDbCmColor(10, 220, 30));
    handOver();

    ASSERT_EQ(root->getNumChildren(), 1u);
    auto* origin = dynamic_cast<osg::MatrixTransform*>(root->getChild(0));
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->getName(), "QnSceneOrigin");
    ASSERT_EQ(origin->getNumChildren(), 1u);
    osg::Group* block = child(origin, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getName(), "BlockRd");
    ASSERT_EQ(block->getNumChildren(), 1u); // one layer: "0"
    osg::Group* layer = child(block, 0);
    EXPECT_EQ(layer->getName(), "layerRd");
    ASSERT_EQ(layer->getNumChildren(), 2u);
    osg::Group* scribe = child(layer, 0);
    osg::Group* second = child(layer, 1);
    EXPECT_EQ(scribe->getName(), "layerRdscribe");
    EXPECT_EQ(second->getName(), "layerSecondGroup");
    auto* scribeMaterial = dynamic_cast<osg::Material*>(
        scribe->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_NE(scribeMaterial, nullptr);
    EXPECT_EQ(scribeMaterial->getName(), "materialQnLumevar");
    EXPECT_NEAR(scribeMaterial->getDiffuse(osg::Material::FRONT).b(), 71.0 / 255.0, 1e-6);
    EXPECT_EQ(scribeMaterial->getShininess(osg::Material::FRONT), 20.0f);

    ASSERT_EQ(second->getNumChildren(), 2u);
    for (TestMesh* e : {a, b}) {
        osg::Group* group = groupOf(e);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(second->containsNode(group));
        auto* data = dynamic_cast<OsgNodeUserData*>(group->getUserData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetQnGsOsgNode(), e->gsNode());
        EXPECT_EQ(data->GetQnGsOsgNode()->drawable(), e);
        EXPECT_EQ(entityOfNode(group), e);
        osg::Group* delegate = child(group, 0);
        ASSERT_NE(delegate, nullptr);
        EXPECT_EQ(delegate->getName(), "Entitydeletegate");
        osg::Group* transform = child(delegate, 0);
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->getName(), "QnTransEntity");
        ASSERT_EQ(transform->getNumChildren(), 2u);
        EXPECT_EQ(transform->getChild(1)->getName(), "OutLineGp");
        osg::Geode* geode = geodeOf(e);
        ASSERT_NE(geode, nullptr);
        ASSERT_EQ(geode->getNumDrawables(), 1u);
        const osg::Geometry* g = geode->getDrawable(0)->asGeometry();
        EXPECT_EQ(g->getVertexArray()->getNumElements(), 4u);
        EXPECT_EQ(g->getPrimitiveSet(0)->getNumIndices(), 6u);
        const VyDbCmColor c = groupColour(group);
        EXPECT_EQ(c.red(), e->color().red());
        EXPECT_EQ(c.green(), e->color().green());
        EXPECT_EQ(c.blue(), e->color().blue());
        EXPECT_EQ(group->getNodeMask(), 1u);
    }

    // A second hand-over with nothing pending changes nothing; a third
    // entity of the same layer makes no new layer or block group.
    handOver();
    appendRectangle(9, 0, 0, 1, 1, VyDbCmColor(1, 2, 3));
    handOver();
    EXPECT_EQ(origin->getNumChildren(), 1u);
    EXPECT_EQ(block->getNumChildren(), 1u);
    EXPECT_EQ(second->getNumChildren(), 3u);
    EXPECT_EQ(model->GetGsModelRoot(), root.get());
}

TEST_F(LumevarSceneTest, WhatAnEntityDrawsBesideItsMeshesFollowsThemUnderItsTransform)
{
    // Nodes drawn straight into the entity group (a solid under its own
    // transform) and meshes drawn into the geode end up in the order they
    // would have without the transform: geode, "OutLineGp", then the rest,
    // all below "QnTransEntity", whichever comes first.
    const QnGePoint corners[4] = {QnGePoint(500000, 3500000, 0), QnGePoint(500001, 3500000, 0),
                                  QnGePoint(500001, 3500001, 0), QnGePoint(500000, 3500001, 0)};
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const VyDbCmColor grey(120, 120, 120);
    const auto mesh = [&](QnGiWorldGeometry* g) {
        return g->indexedMesh(corners, 4, triangles, 6, grey);
    };
    const auto solid = [&](QnGiWorldGeometry* g) {
        return g->cylinder(corners[0], QnGeVector(0, 0, 1), 0.25, 1);
    };
    struct Case {
        const char* what;
        std::vector<std::function<int(QnGiWorldGeometry*)>> steps;
        unsigned meshes;
    } cases[] = {
        {"mesh, solid, mesh", {mesh, solid, mesh}, 2},
        {"solid, mesh", {solid, mesh}, 1},
        {"solid alone", {solid}, 0},
    };
    std::vector<TestShape*> shapes;
    for (const Case& c : cases)
        shapes.push_back(appendShape(
            [&c](QnGiWorldGeometry* g) {
                for (const auto& step : c.steps)
                    step(g);
                return 1;
            },
            grey));
    handOver();
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        osg::Group* delegate = child(groupOf(shapes[i]), 0);
        ASSERT_NE(delegate, nullptr);
        ASSERT_EQ(delegate->getNumChildren(), 1u);
        auto* transform = dynamic_cast<osg::MatrixTransform*>(delegate->getChild(0));
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->getName(), "QnTransEntity");
        ASSERT_EQ(transform->getNumChildren(), 3u);
        osg::Geode* geode = transform->getChild(0)->asGeode();
        ASSERT_NE(geode, nullptr);
        EXPECT_EQ(geode->getNumDrawables(), cases[i].meshes);
        EXPECT_EQ(transform->getChild(1)->getName(), "OutLineGp");
        auto* solidTransform = dynamic_cast<osg::MatrixTransform*>(transform->getChild(2));
        ASSERT_NE(solidTransform, nullptr);
        EXPECT_NE(solidTransform->getName(), "QnTransEntity");
    }
}

TEST_F(LumevarSceneTest, ModifiedEntitiesAreRedrawnAndRecoloured)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 30, 40));
    handOver();
    osg::Group* group = groupOf(e);

    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, e->objectId(), WqDb::kForWrite), Ncad::eOk);
    e->setColor(VyDbCmColor(0, 0, 255));
    e->points.append(QnGePoint(0.5, 2, 0));
    e->indices.append(3);
    e->indices.append(2);
    e->indices.append(4);
    e->assertWriteEnabled();
    e->close();
    handOver();

    EXPECT_EQ(groupOf(e), group); // the same group, redrawn
    const VyDbCmColor c = groupColour(group);
    EXPECT_EQ(c.red(), 0);
    EXPECT_EQ(c.blue(), 255);
    osg::Geode* geode = geodeOf(e);
    ASSERT_NE(geode, nullptr);
    ASSERT_EQ(geode->getNumDrawables(), 1u);
    EXPECT_EQ(geode->getDrawable(0)->asGeometry()->getVertexArray()->getNumElements(), 5u);

    // Invisible: the group is masked and the id joins the hide set.
    ASSERT_EQ(vydbOpenQnDbEntity(opened, e->objectId(), WqDb::kForWrite), Ncad::eOk);
    e->setVisibility(WqDb::kInvisible);
    e->close();
    handOver();
    EXPECT_EQ(group->getNodeMask(), 0u);
    EXPECT_EQ(lumevarClientSets().hide->count(e->objectId()), 1u);
}

// Once drawn, an entity no longer counts as changed: its node, given to it
// again (as a further view does), is not drawn a second time.
TEST_F(LumevarSceneTest, AHandedOverEntityIsNoLongerMarkedChanged)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 30, 40));
    handOver();
    QnGsNode* node = e->gsNode();
    ASSERT_NE(node, nullptr);
    for (const char* step : {"added", "modified"}) {
        EXPECT_EQ(e->IsChangeAttribute(), 0) << step;
        EXPECT_EQ(node->isGeometryChanged(), 0) << step;
        e->setGsNode(node);
        EXPECT_EQ(node->isGeometryChanged(), 0) << step;
        // Changed and handed over again.
        QnDbEntity* opened = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(opened, e->objectId(), WqDb::kForWrite), Ncad::eOk);
        e->setColor(VyDbCmColor(0, 0, 255));
        e->assertWriteEnabled();
        e->close();
        EXPECT_EQ(node->isGeometryChanged(), 1) << step;
        handOver();
    }
}

TEST_F(LumevarSceneTest, ErasedEntitiesLeaveTheScene)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 30, 40));
    TestMesh* keep = appendRectangle(3, 0, 0, 1, 1, VyDbCmColor(1, 2, 3));
    handOver();
    osg::ref_ptr<osg::Group> group = groupOf(e);
    osg::ref_ptr<osg::Group> second = group->getParent(0);

    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, e->objectId(), WqDb::kForWrite), Ncad::eOk);
    e->erase();
    e->close();
    handOver();
    // The hand-over empties the group; it stays in its layer group.
    EXPECT_EQ(group->getNumChildren(), 0u);
    EXPECT_TRUE(second->containsNode(group.get()));

    // Erasing from the model takes the group out of every group and leaves
    // no user data leading to the deleted node.
    EXPECT_TRUE(model->erase(e));
    EXPECT_EQ(group->getNumParents(), 0u);
    EXPECT_EQ(group->getUserData(), nullptr);
    EXPECT_EQ(e->gsNode(), nullptr);
    EXPECT_EQ(entityOfNode(group.get()), nullptr);
    EXPECT_TRUE(model->erase(e)); // no node: nothing to do
    EXPECT_TRUE(second->containsNode(groupOf(keep)));
}

TEST_F(LumevarSceneTest, NodeObjectDeletedBeforeItsGroupLeavesNoDanglingUserData)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 30, 40));
    handOver();
    osg::ref_ptr<osg::Group> group = groupOf(e);
    QnGsNode* node = e->gsNode();
    e->setGsNode(nullptr);
    delete node;
    auto* data = dynamic_cast<OsgNodeUserData*>(group->getUserData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetQnGsOsgNode(), nullptr);
    EXPECT_EQ(entityOfNode(group.get()), nullptr);
    EXPECT_FALSE(selectEntityNode(group.get(), 92, 169, 221, false));
}

TEST_F(LumevarSceneTest, ChangingTheLayerMovesTheGroup)
{
    VyDbLayerTableRecord* layer = new VyDbLayerTableRecord;
    layer->setName(L"rock");
    layer->setColor(VyDbCmColor(9, 8, 7));
    VyDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, WqDb::kForWrite);
    DbObjectId rockId;
    ASSERT_EQ(layers->add(rockId, layer), Ncad::eOk);
    layer->close();

    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 30, 40));
    handOver();
    osg::Group* group = groupOf(e);
    osg::Group* oldSecond = group->getParent(0);

    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, e->objectId(), WqDb::kForWrite), Ncad::eOk);
    e->setLayer(rockId);
    e->setColorIndex(256); // by layer
    e->close();
    handOver();

    ASSERT_EQ(group->getNumParents(), 1u);
    osg::Group* newSecond = group->getParent(0);
    EXPECT_NE(newSecond, oldSecond);
    EXPECT_EQ(newSecond->getName(), "layerSecondGroup");
    EXPECT_FALSE(oldSecond->containsNode(group));
    auto* layerNode = dynamic_cast<QnGsOsgNode*>(layer->gsNode());
    ASSERT_NE(layerNode, nullptr);
    EXPECT_EQ(layerNode->osgNode()->getName(), "layerRd");
    // By layer: the entity group keeps no colour of its own change; the
    // node stores the layer colour.
    auto* node = dynamic_cast<QnGsOsgNode*>(e->gsNode());
    EXPECT_EQ(node->storedColor().red(), 9);
    EXPECT_EQ(node->storedColor().blue(), 7);
}

TEST_F(LumevarSceneTest, SelectionKeepsTheFlagAsTruth)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 0, 0));
    handOver();
    osg::Group* group = groupOf(e);
    auto* node = dynamic_cast<QnGsOsgNode*>(e->gsNode());
    VyDbCmColor expected;
    blendHighlightColor(expected, VyDbCmColor(200, 0, 0), gHighlightColor);

    ASSERT_TRUE(selectEntityNode(group, 92, 169, 221, false));
    EXPECT_EQ(node->selected(), 1);
    EXPECT_NE(e->isHighlight(), 0);
    EXPECT_EQ(lumevarClientSets().selection->count(e->objectId()), 1u);
    VyDbCmColor shown = groupColour(group);
    EXPECT_EQ(shown.red(), expected.red());
    EXPECT_EQ(shown.green(), expected.green());
    EXPECT_EQ(shown.blue(), expected.blue());

    // Selecting again shows the same highlight, not a blend of a blend.
    ASSERT_TRUE(selectEntityNode(group, 92, 169, 221, false));
    shown = groupColour(group);
    EXPECT_EQ(shown.red(), expected.red());
    EXPECT_EQ(shown.green(), expected.green());

    // An entity whose own colour equals a highlight is still known as
    // selected, and deselecting restores its colour.
    ASSERT_TRUE(selectEntityNode(group, 92, 169, 221, true));
    EXPECT_EQ(node->selected(), 0);
    EXPECT_EQ(e->isHighlight(), 0);
    EXPECT_EQ(lumevarClientSets().selection->count(e->objectId()), 0u);
    EXPECT_EQ(lumevarClientSets().unselection->count(e->objectId()), 1u);
    shown = groupColour(group);
    EXPECT_EQ(shown.red(), 200);
    EXPECT_EQ(shown.green(), 0);

    // A locked layer refuses the selection and keeps the colour.
    QnDbObject* object = nullptr;
    ASSERT_EQ(vydbOpenQnDbObject(object, e->layerId(), WqDb::kForWrite), Ncad::eOk);
    VyDbLayerTableRecord::cast(object)->setIsLocked(true);
    object->close();
    EXPECT_FALSE(selectEntityNode(group, 92, 169, 221, false));
    EXPECT_EQ(node->selected(), 0);
    EXPECT_EQ(groupColour(group).red(), 200);
}

TEST_F(LumevarSceneTest, SurveyCoordinatesKeepALocalOrigin)
{
    const double x = 500000.123, y = 3500000.456, z = 12.5;
    TestMesh* e = appendRectangle(x, y, z, 10, 5, VyDbCmColor(1, 2, 3));
    handOver();
    auto* origin = dynamic_cast<osg::MatrixTransform*>(root->getChild(0));
    ASSERT_NE(origin, nullptr);
    const osg::Vec3d t = origin->getMatrix().getTrans();
    EXPECT_EQ(t, osg::Vec3d(500000, 3500000, 13));
    // Vertices are small offsets from the origin.
    const auto* v = static_cast<const osg::Vec3Array*>(
        geodeOf(e)->getDrawable(0)->asGeometry()->getVertexArray());
    EXPECT_NEAR((*v)[0].x(), 0.123, 1e-6);
    EXPECT_NEAR((*v)[0].y(), 0.456, 1e-6);
    EXPECT_NEAR((*v)[0].z(), -0.5, 1e-6);

    // Bounds come back in world coordinates.
    QnDbExtents box;
    ASSERT_TRUE(e->gsNode()->bounds(box));
    EXPECT_NEAR(box.minPoint().x, x, 1e-6);
    EXPECT_NEAR(box.minPoint().y, y, 1e-6);
    EXPECT_NEAR(box.maxPoint().x, x + 10, 1e-6);
    EXPECT_NEAR(box.maxPoint().y, y + 5, 1e-6);

    // A world translation of the entity is applied about the origin.
    QnDbEntity* opened = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(opened, e->objectId(), WqDb::kForWrite), Ncad::eOk);
    QnGeMatrix heft;
    heft(3, 0) = 100;
    e->SetVyDbHeftEntityMartix(heft);
    e->close();
    handOver();
    ASSERT_TRUE(e->gsNode()->bounds(box));
    // Single-precision local offsets of about 100 m: within 10 micrometres.
    EXPECT_NEAR(box.minPoint().x, x + 100, 1e-5);
    EXPECT_NEAR(box.minPoint().y, y, 1e-5);
}

TEST_F(LumevarSceneTest, DirectAddFilesUnderTheLayerAndModiReplaces)
{
    auto* e = new TestMesh;
    e->setRectangle(0, 0, 0, 1, 1);
    db->addWqDbEntity(e);
    db->ClearArray(); // the readFile path draws directly, not by hand-over
    EXPECT_TRUE(model->add(e));
    // The layout of a filed entity: origin -> block -> layer -> its second
    // group -> entity group -> "Entitydeletegate".
    osg::Group* origin = root->getChild(0)->asGroup();
    ASSERT_EQ(origin->getNumChildren(), 1u);
    osg::Group* block = child(origin, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getName(), "BlockRd");
    osg::Group* second = child(child(block, 0), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "layerSecondGroup");
    osg::ref_ptr<osg::Group> first = groupOf(e);
    ASSERT_EQ(first->getNumParents(), 1u);
    EXPECT_EQ(first->getParent(0), second);
    ASSERT_NE(child(first.get(), 0), nullptr);
    EXPECT_EQ(child(first.get(), 0)->getName(), "Entitydeletegate");
    EXPECT_EQ(first->getNumChildren(), 1u);
    EXPECT_EQ(entityOfNode(first.get()), e);
    EXPECT_TRUE(model->modi(e));
    EXPECT_EQ(origin->getNumChildren(), 1u);
    EXPECT_EQ(second->getNumChildren(), 1u);
    EXPECT_NE(groupOf(e), first.get());
    EXPECT_EQ(groupOf(e)->getParent(0), second);
    EXPECT_EQ(first->getNumParents(), 0u);

    // An entity that draws nothing is not attached.
    auto* empty = new TestMesh;
    db->addWqDbEntity(empty);
    db->ClearArray();
    EXPECT_TRUE(model->add(empty)); // geode removed, outline group stays
    EXPECT_TRUE(model->EndingMySelf());
    EXPECT_EQ(root->getNumChildren(), 0u);
    EXPECT_TRUE(model->StartingMySelf());
}

TEST_F(LumevarSceneTest, TexturedTriangleMeshesDrawTheirOwnTriangles)
{
    auto* e = new TestMesh;
    e->textured = true;
    e->setRectangle(500000, 3500000, 10, 2, 1);
    e->indices.append(7); // a triangle naming a missing point is left out
    e->indices.append(0);
    e->indices.append(1);
    db->addWqDbEntity(e);
    handOver();
    osg::Geode* geode = geodeOf(e);
    ASSERT_NE(geode, nullptr);
    ASSERT_EQ(geode->getNumDrawables(), 1u);
    osg::Geometry* geometry = geode->getDrawable(0)->asGeometry();
    ASSERT_NE(geometry, nullptr);
    auto* vertices = dynamic_cast<osg::Vec3Array*>(geometry->getVertexArray());
    ASSERT_NE(vertices, nullptr);
    // Drawn for the first time, the mesh keeps its two triangles over its
    // four points.
    ASSERT_EQ(vertices->size(), 4u);
    ASSERT_EQ(geometry->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(geometry->getPrimitiveSet(0)->getNumIndices(), 6u);
    EXPECT_EQ(geometry->getPrimitiveSet(0)->index(2), 2u);
    // Vertices are stored relative to the scene origin, not as survey floats.
    auto* origin = dynamic_cast<osg::MatrixTransform*>(root->getChild(0));
    ASSERT_NE(origin, nullptr);
    const osg::Vec3d world = osg::Vec3d((*vertices)[2]) * origin->getMatrix();
    EXPECT_NEAR(world.x(), 500002.0, 1e-6);
    EXPECT_NEAR(world.y(), 3500001.0, 1e-6);
    EXPECT_NEAR(world.z(), 10.0, 1e-6);
}

TEST_F(LumevarSceneTest, EmptyHandOversAnswerFalse)
{
    std::vector<QnDbEntity*> entities;
    std::vector<QnDbObject*> objects;
    EXPECT_FALSE(model->DealEntArrRelation(entities));
    EXPECT_FALSE(model->DealEntArrRelation(objects));
    WqArray<QnDbEntity*> entityArray;
    EXPECT_FALSE(model->DealEntArrRelation(entityArray));
    EXPECT_FALSE(model->onadd(nullptr));
    QnGsOsgModel rootless;
    EXPECT_FALSE(rootless.add(nullptr));
    EXPECT_FALSE(rootless.erase(nullptr));
}

namespace {

// The first drawn vertex below an entity's group, in world coordinates:
// taken through every transform above its geode, in double precision.
osg::Vec3d firstWorldVertex(QnDbEntity* entity)
{
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Geode& geode) override
        {
            if (!found && geode.getNumDrawables() > 0)
                found = &geode;
        }
        osg::Geode* found = nullptr;
    } finder;
    osg::Group* group = groupOf(entity);
    if (!group)
        return osg::Vec3d(NAN, NAN, NAN);
    group->accept(finder);
    if (!finder.found)
        return osg::Vec3d(NAN, NAN, NAN);
    const auto* v = static_cast<const osg::Vec3Array*>(
        finder.found->getDrawable(0)->asGeometry()->getVertexArray());
    const osg::MatrixList worlds = finder.found->getWorldMatrices();
    const osg::Matrixd toWorld = worlds.empty() ? osg::Matrixd() : worlds.front();
    return osg::Vec3d((*v)[0]) * toWorld;
}

// One 10 x 5 rectangle placed by its shape-entity matrix (a quarter turn
// about z), then its placeholder and heft translations.
struct PlacedBody {
    osg::Vec3d corner;      // the rectangle's first point, in its own frame
    osg::Vec3d placeholder; // translations
    osg::Vec3d heft;
    double boundsTolerance; // the box is read back in single precision
};

TestMesh* placedRectangle(const PlacedBody& body)
{
    auto* e = new TestMesh;
    e->setRectangle(body.corner.x(), body.corner.y(), body.corner.z(), 10, 5);
    e->setColor(VyDbCmColor(90, 90, 90));
    QnGeMatrix turn; // row vectors: x goes to y, y to -x
    turn(0, 0) = 0;
    turn(0, 1) = 1;
    turn(1, 0) = -1;
    turn(1, 1) = 0;
    QnGeMatrix placeholder, heft;
    for (int k = 0; k < 3; ++k) {
        placeholder(3, k) = body.placeholder[k];
        heft(3, k) = body.heft[k];
    }
    e->SetVyDbShapeEntityMartix(turn);
    e->SetVyDbPlaceHolderEntityMartix(placeholder);
    e->SetVyDbHeftEntityMartix(heft);
    return e;
}

} // namespace

// After a database file is read its entities reach the scene through the
// direct add, never through the appearance update: they must stand where
// the update puts a filed entity.
class LumevarPlacementTest : public LumevarSceneTest {
protected:
    void checkPlacement(const PlacedBody& body)
    {
        TestMesh* added = placedRectangle(body);
        db->addWqDbEntity(added);
        db->ClearArray(); // drawn as after reading a file
        ASSERT_TRUE(model->add(added));
        TestMesh* filed = placedRectangle(body);
        db->addWqDbEntity(filed);
        handOver(); // filed, then placed by the appearance update

        // Hand computation: turn first, then both translations.
        const osg::Vec3d shift = body.placeholder + body.heft;
        const osg::Vec3d c = body.corner;
        const osg::Vec3d expected(-c.y() + shift.x(), c.x() + shift.y(), c.z() + shift.z());
        for (TestMesh* e : {added, filed}) {
            const osg::Vec3d v = firstWorldVertex(e);
            EXPECT_NEAR(v.x(), expected.x(), 1e-6);
            EXPECT_NEAR(v.y(), expected.y(), 1e-6);
            EXPECT_NEAR(v.z(), expected.z(), 1e-6);
            // The turned rectangle spans 5 in x (towards -x) and 10 in y.
            QnDbExtents box;
            ASSERT_TRUE(e->gsNode()->bounds(box));
            EXPECT_NEAR(box.minPoint().x, expected.x() - 5, body.boundsTolerance);
            EXPECT_NEAR(box.maxPoint().x, expected.x(), body.boundsTolerance);
            EXPECT_NEAR(box.minPoint().y, expected.y(), body.boundsTolerance);
            EXPECT_NEAR(box.maxPoint().y, expected.y() + 10, body.boundsTolerance);
            EXPECT_NEAR(box.minPoint().z, expected.z(), body.boundsTolerance);
        }
        // The entity transform sits where a filed entity's does, alone in
        // the added group's "Entitydeletegate", and is reset through the
        // node like that one.
        osg::Group* delegate = child(groupOf(added), 0);
        ASSERT_NE(delegate, nullptr);
        EXPECT_EQ(delegate->getName(), "Entitydeletegate");
        ASSERT_EQ(delegate->getNumChildren(), 1u);
        EXPECT_EQ(delegate->getChild(0)->getName(), "QnTransEntity");
        auto* node = dynamic_cast<QnGsOsgNode*>(added->gsNode());
        ASSERT_NE(node, nullptr);
        node->resetTransform();
        const osg::Vec3d unplaced = firstWorldVertex(added);
        EXPECT_NEAR(unplaced.x(), c.x(), 1e-5);
        EXPECT_NEAR(unplaced.y(), c.y(), 1e-5);
    }
};

// A body in its own frame, carried to survey coordinates.
TEST_F(LumevarPlacementTest, DirectlyAddedBodyIsCarriedToSurveyCoordinates)
{
    checkPlacement({{0, 0, 0}, {1, 2, 0}, {500000, 3500000, 12}, 0.5});
}

// A body drawn at survey coordinates, turned and carried back near where
// it was: the local origin keeps the box precise.
TEST_F(LumevarPlacementTest, DirectlyAddedBodyAtSurveyCoordinatesIsTurnedInPlace)
{
    checkPlacement({{500000.123, 3500000.456, 12.5}, {0.25, 0, -1}, {4000000, 3000000, 0}, 1e-5});
}

// An unmoved entity drawn by add is laid out as an unmoved filed one: its
// drawing below an identity "QnTransEntity" in its "Entitydeletegate".
TEST_F(LumevarSceneTest, DirectlyAddedUnmovedEntityIsLaidOutAsAFiledOne)
{
    TestMesh* added = appendRectangle(3, 4, 5, 1, 1, VyDbCmColor(1, 2, 3));
    db->ClearArray();
    ASSERT_TRUE(model->add(added));
    TestMesh* filed = appendRectangle(3, 4, 5, 1, 1, VyDbCmColor(1, 2, 3));
    handOver();
    std::vector<std::vector<std::string>> layouts;
    for (TestMesh* e : {added, filed}) {
        osg::Group* delegate = child(groupOf(e), 0);
        ASSERT_NE(delegate, nullptr);
        EXPECT_EQ(delegate->getName(), "Entitydeletegate");
        ASSERT_EQ(delegate->getNumChildren(), 1u);
        auto* transform = dynamic_cast<osg::MatrixTransform*>(delegate->getChild(0));
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->getName(), "QnTransEntity");
        EXPECT_TRUE(transform->getMatrix().isIdentity());
        std::vector<std::string> names;
        for (unsigned i = 0; i < transform->getNumChildren(); ++i)
            names.push_back(transform->getChild(i)->getName());
        layouts.push_back(names);
        const osg::Vec3d v = firstWorldVertex(e);
        EXPECT_NEAR(v.x(), 3, 1e-6);
        EXPECT_NEAR(v.y(), 4, 1e-6);
        EXPECT_NEAR(v.z(), 5, 1e-6);
    }
    EXPECT_EQ(layouts[0], layouts[1]);
}

// An entity drawn straight into the scene and moved afterwards (as the drag
// handlers move it, through its user data): every part it drew moves with
// it, whether it stood plain or already placed.
TEST_F(LumevarSceneTest, DirectlyAddedEntityMovedLaterCarriesEveryDrawnPart)
{
    const double x0 = 500000, y0 = 3500000;
    for (bool placedFirst : {false, true}) {
        SCOPED_TRACE(placedFirst ? "placed when added" : "plain when added");
        auto* e = new TestShape;
        e->setColor(VyDbCmColor(200, 40, 40));
        e->drawWith = [x0, y0](QnGiWorldGeometry* g) {
            const QnGePoint corners[4] = {QnGePoint(x0, y0, 10), QnGePoint(x0 + 4, y0, 10),
                                          QnGePoint(x0 + 4, y0 + 3, 10), QnGePoint(x0, y0 + 3, 10)};
            const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
            g->indexedMesh(corners, 4, triangles, 6, VyDbCmColor(200, 40, 40));
            // A figure of its own geode and transform beside the mesh.
            g->circle(QnGePoint(x0 + 10, y0 + 10, 10), QnGeVector(0, 0, 1), 2, true, 16);
            return 1;
        };
        if (placedFirst)
            e->SetVyDbHeftEntityMartix(translation(1, 2, 3));
        db->addWqDbEntity(e);
        db->ClearArray();
        ASSERT_TRUE(model->add(e));
        osg::Group* group = groupOf(e);
        ASSERT_NE(group, nullptr);
        const std::vector<osg::Geometry*> parts = nodesOf<osg::Geometry>(group);
        ASSERT_GE(parts.size(), 2u);
        std::vector<osg::Vec3d> before;
        for (osg::Geometry* part : parts)
            before.push_back(worldVertex(part, 0));

        e->SetVyDbShapeEntityMartix(translation(10, -20, 0.5));
        auto* data = dynamic_cast<OsgNodeUserData*>(group->getUserData());
        ASSERT_NE(data, nullptr);
        data->updateOsgNode();
        ASSERT_EQ(nodesOf<osg::Geometry>(group), parts);
        for (size_t i = 0; i < parts.size(); ++i) {
            const osg::Vec3d after = worldVertex(parts[i], 0);
            EXPECT_NEAR(after.x() - before[i].x(), 10, 1e-6) << "part " << i;
            EXPECT_NEAR(after.y() - before[i].y(), -20, 1e-6) << "part " << i;
            EXPECT_NEAR(after.z() - before[i].z(), 0.5, 1e-6) << "part " << i;
        }

        // Back to no move at all: every part stands where it was drawn.
        e->SetVyDbShapeEntityMartix(QnGeMatrix::kIdentity);
        e->SetVyDbHeftEntityMartix(QnGeMatrix::kIdentity);
        data->updateOsgNode();
        const osg::Vec3d drawn = worldVertex(parts[0], 0);
        EXPECT_NEAR(drawn.x(), x0, 1e-6);
        EXPECT_NEAR(drawn.y(), y0, 1e-6);
        EXPECT_NEAR(drawn.z(), 10, 1e-6);
    }
}

namespace {

// What an entity's scene holds of its drawn geometry, drawable by drawable
// in scene order: kind of the drawable, vertices (local to the scene
// origin), normals, colours with their binding, primitive sets and whether
// a state set of its own was made.
std::string drawnGeometryOf(QnDbEntity* entity)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    if (!node || !node->osgNode())
        return "no scene group";
    std::string out;
    const auto vec = [&out](const float* v, int n) {
        for (int i = 0; i < n; ++i)
            out += std::to_string(v[i]) + (i + 1 < n ? "," : " ");
    };
    for (osg::Geometry* g : nodesOf<osg::Geometry>(node->osgNode())) {
        out += std::string(g->className()) + " \"" + g->getName() + "\"\n  v ";
        if (const auto* v = dynamic_cast<const osg::Vec3Array*>(g->getVertexArray()))
            for (const osg::Vec3& p : *v)
                vec(p.ptr(), 3);
        out += "\n  n ";
        if (const auto* n = dynamic_cast<const osg::Vec3Array*>(g->getNormalArray()))
            for (const osg::Vec3& p : *n)
                vec(p.ptr(), 3);
        out += "\n  c ";
        if (const auto* c = dynamic_cast<const osg::Vec4Array*>(g->getColorArray())) {
            out += std::to_string(int(c->getBinding())) + ": ";
            for (const osg::Vec4& p : *c)
                vec(p.ptr(), 4);
        }
        for (unsigned s = 0; s < g->getNumPrimitiveSets(); ++s) {
            const osg::PrimitiveSet* set = g->getPrimitiveSet(s);
            out += "\n  p " + std::to_string(set->getMode()) + ": ";
            for (unsigned i = 0; i < set->getNumIndices(); ++i)
                out += std::to_string(set->index(i)) + " ";
        }
        out += std::string("\n  state ") + (g->getStateSet() ? "own" : "none") + "\n";
    }
    return out;
}

} // namespace

TEST_F(LumevarSceneTest, AHandOverDrawsTheMeshesEachEntityDrawsAlone)
{
    // A hand-over draws many entities before it fills their meshes; each
    // entity's geometry must come out as when it is drawn on its own, in
    // the same order among what else it draws.
    const std::vector<QnGePoint> points = {
        QnGePoint(500000, 3500000, 10), QnGePoint(500002, 3500000, 10),
        QnGePoint(500002, 3500001, 11), QnGePoint(500000, 3500001, 12)};
    const std::vector<int32_t> two = {0, 1, 2, 0, 2, 3};
    const std::vector<int32_t> oneLeftOut = {0, 1, 2, 0, 2, 9, 1, 2, 3};
    const std::vector<int32_t> noneLeft = {0, 1, 9, -1, 2, 3};
    struct Case {
        const char* what;
        std::function<int(QnGiWorldGeometry*)> draw;
    };
    const auto mesh = [&](QnGiWorldGeometry* g, const std::vector<int32_t>& corners,
                          const VyDbCmColor& colour, int32_t wireframe = 0) {
        return g->indexedMesh(points.data(), int32_t(points.size()), corners.data(),
                              int32_t(corners.size()), colour, wireframe);
    };
    const Case cases[] = {
        {"one mesh", [&](QnGiWorldGeometry* g) { return mesh(g, two, VyDbCmColor(200, 0, 0)); }},
        {"a triangle naming no point left out",
         [&](QnGiWorldGeometry* g) { return mesh(g, oneLeftOut, VyDbCmColor(0, 200, 0)); }},
        {"no triangle left",
         [&](QnGiWorldGeometry* g) { return mesh(g, noneLeft, VyDbCmColor(0, 0, 200)); }},
        {"meshes around a line and a wireframe mesh",
         [&](QnGiWorldGeometry* g) {
             int drawn = mesh(g, two, VyDbCmColor(10, 20, 30));
             drawn += g->polyline(points.data(), int32_t(points.size()), 2.0, false, 0);
             drawn += mesh(g, oneLeftOut, VyDbCmColor(40, 50, 60), 1);
             drawn += mesh(g, two, VyDbCmColor(70, 80, 90));
             return drawn;
         }},
        {"points, then a mesh",
         [&](QnGiWorldGeometry* g) {
             return g->points(points.data(), 3) + mesh(g, two, VyDbCmColor(1, 2, 3));
         }},
        {"a mesh and a triangle",
         [&](QnGiWorldGeometry* g) {
             return mesh(g, two, VyDbCmColor(5, 6, 7)) +
                    g->triangle(points[0], points[1], points[3], VyDbCmColor(8, 9, 10));
         }},
    };
    // Each case three times over, so that the hand-over draws them in a
    // batch with the others.
    std::vector<std::pair<const Case*, TestShape*>> shapes;
    std::vector<int> answers;
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            const size_t at = answers.size();
            answers.push_back(-1);
            shapes.emplace_back(
                &c, appendShape([&c, &answers,
                                 at](QnGiWorldGeometry* g) { return answers[at] = c.draw(g); },
                                VyDbCmColor(255, 255, 255)));
        }
    handOver();
    std::vector<std::string> handed;
    const std::vector<int> handedAnswers = answers;
    for (const auto& [c, shape] : shapes)
        handed.push_back(drawnGeometryOf(shape));
    // Each drawn again on its own, as an entity changed later is.
    for (size_t k = 0; k < shapes.size(); ++k) {
        SCOPED_TRACE(std::string(shapes[k].first->what) + " #" + std::to_string(k));
        auto* node = dynamic_cast<QnGsOsgNode*>(shapes[k].second->gsNode());
        ASSERT_NE(node, nullptr);
        node->setGeometryChanged(1);
        model->DealSingleEntRelation(shapes[k].second);
        EXPECT_EQ(answers[k], handedAnswers[k]);
        EXPECT_EQ(drawnGeometryOf(shapes[k].second), handed[k]);
        // Something was drawn, but for the mesh without a triangle.
        EXPECT_EQ(handed[k].empty(), handedAnswers[k] == 0);
    }
}

TEST_F(LumevarSceneTest, AnEntityDrawnAgainAfterAHandOverKeepsToItsOwnGroups)
{
    // The entity handed over last leaves its groups in the scene; one drawn
    // again afterwards must not draw into them.
    auto* first = new TestMesh;
    first->setRectangle(500000, 3500000, 10, 2, 1);
    auto* last = new TestMesh;
    last->setRectangle(500010, 3500000, 10, 2, 1);
    db->addWqDbEntity(first);
    db->addWqDbEntity(last);
    handOver();
    ASSERT_EQ(nodesOf<osg::Geometry>(dynamic_cast<QnGsOsgNode*>(last->gsNode())->osgNode()).size(),
              1u);
    ASSERT_TRUE(model->modi(first));
    for (TestMesh* mesh : {first, last}) {
        auto* node = dynamic_cast<QnGsOsgNode*>(mesh->gsNode());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(nodesOf<osg::Geometry>(node->osgNode()).size(), 1u);
    }
}
