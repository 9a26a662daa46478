// An entity's node object and its scene group: the model file name behind
// a group, export, bounds far out, the geometry lookup, nodes given to
// drawables, filing twice, a model taking another model's scene, colours
// and transparency by layer, wink and drawing on top, and stored normals of
// refilled triangle ranges.
#include <cstring>
#include <filesystem>

#include <osg/BlendColor>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>

#include "entity_group.h"
#include "EntityAppearance.h"
#include "LumevarClientSets.h"
#include "NodeAppearance.h"
#include "QnDbExtents.h"
#include "QnDbObjectReactor.h"
#include "QnLumevarMeshData.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "lumevar_test_support.h"

namespace {

osg::ref_ptr<osg::Geometry> triangleAt(double x)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back(osg::Vec3(float(x), 0, 0));
    v->push_back(osg::Vec3(float(x) + 1, 0, 0));
    v->push_back(osg::Vec3(float(x), 1, 0));
    g->setVertexArray(v);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    return g;
}

// group -> child 0 (named) -> child 0 (named): the layout a model file
// entity draws into.
osg::ref_ptr<osg::Group> nestedGroups(const std::string& innerName)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Group> middle = new osg::Group;
    osg::ref_ptr<osg::Group> inner = new osg::Group;
    inner->setName(innerName);
    middle->addChild(inner);
    group->addChild(middle);
    return group;
}

double constantAlpha(osg::Node* node)
{
    const osg::StateSet* state = node->getStateSet();
    const auto* blend = state ? dynamic_cast<const osg::BlendColor*>(
                                    state->getAttribute(osg::StateAttribute::BLENDCOLOR))
                              : nullptr;
    return blend ? blend->getConstantColor().a() : -1.0;
}

} // namespace

TEST(EntityNode, ModelFileNameExportAndFarBounds)
{
    QnGsOsgNode node(nullptr);
    std::wstring name;
    EXPECT_FALSE(node.modelFileName(name)); // no scene node
    struct Case {
        const char* inner;
        bool is3ds;
    };
    for (const Case& c : {Case{"site/Model.3DS", true}, Case{"tunnel.3ds", true},
                          Case{"site.3ds/model.obj", false}, Case{"noextension", false}}) {
        osg::ref_ptr<osg::Group> group = nestedGroups(c.inner);
        node.setSceneNode(group.get());
        EXPECT_EQ(node.modelFileName(name), c.is3ds) << c.inner;
        EXPECT_EQ(name, std::wstring(c.inner, c.inner + std::strlen(c.inner))) << c.inner;
    }

    // Export leaves the first child's mask as it found it.
    osg::ref_ptr<osg::Group> group = nestedGroups("inner");
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(triangleAt(0));
    group->addChild(geode);
    group->getChild(0)->setNodeMask(0x5u);
    node.setSceneNode(group.get());
    TempFolder folder("entity_node_export");
    const std::filesystem::path file = folder.path() / "entity.osgt";
    EXPECT_TRUE(node.exportNode(file.wstring().c_str()));
    EXPECT_EQ(group->getChild(0)->getNodeMask(), 0x5u);
    EXPECT_TRUE(std::filesystem::exists(file));

    // Bounds: nothing drawn gives none; a box reaching past 1e10 collapses
    // to the origin.
    osg::ref_ptr<osg::Group> empty = new osg::Group;
    node.setSceneNode(empty.get());
    QnDbExtents box;
    EXPECT_FALSE(node.bounds(box));
    osg::ref_ptr<osg::Geode> far = new osg::Geode;
    far->addDrawable(triangleAt(2e10));
    node.setSceneNode(far.get());
    node.bounds(box);
    EXPECT_EQ(box.minPoint().x, 0.0);
    EXPECT_EQ(box.maxPoint().x, 0.0);
    EXPECT_EQ(box.maxPoint().y, 0.0);
    osg::ref_ptr<osg::Geode> near = new osg::Geode;
    near->addDrawable(triangleAt(5));
    node.setSceneNode(near.get());
    ASSERT_TRUE(node.bounds(box));
    EXPECT_NEAR(box.minPoint().x, 5, 1e-6);
    EXPECT_NEAR(box.maxPoint().y, 1, 1e-6);
    node.setSceneNode(nullptr);
}

TEST(EntityNode, GeometryLookupBelowTheEntityGroup)
{
    osg::Geometry* found = nullptr;
    EXPECT_EQ(findEntityGeometry(found, nullptr, 0), 0);

    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Group> delegate = new osg::Group;
    group->addChild(delegate);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    delegate->addChild(geode);
    EXPECT_EQ(findEntityGeometry(found, group.get(), 0), 0); // a geode without drawables
    osg::ref_ptr<osg::Geometry> first = triangleAt(0), second = triangleAt(1);
    geode->addDrawable(first);
    geode->addDrawable(second);
    found = nullptr;
    EXPECT_EQ(findEntityGeometry(found, group.get(), 1), 1);
    EXPECT_EQ(found, second.get());
    // More than one child below the delegate: answered, but nothing found.
    delegate->addChild(new osg::Group);
    EXPECT_EQ(findEntityGeometry(found, group.get(), 0), 1);
    EXPECT_EQ(found, nullptr);
    // The first child must be a group.
    osg::ref_ptr<osg::Group> drawableFirst = new osg::Group;
    drawableFirst->addChild(triangleAt(0));
    EXPECT_EQ(findEntityGeometry(found, drawableFirst.get(), 0), 0);
}

TEST(EntityNode, UserDataWithoutNodeChangesNothing)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<OsgNodeUserData> empty = new OsgNodeUserData(nullptr);
    empty->setRelObj(group.get(), nullptr);
    EXPECT_EQ(group->getUserData(), nullptr);
    empty->updateOsgNode();
    empty->updateDbEntity();
    empty->SetObjState(1);
    EXPECT_EQ(empty->GetQnGsOsgNode(), nullptr);
}

TEST_F(LumevarSceneTest, NodesAreGivenOnceAndFilingTwiceDoesNothing)
{
    // createGsNode: entities only, and only once; a drawable outside any
    // database cannot keep one.
    auto* loose = new TestMesh;
    EXPECT_FALSE(model->createGsNode(loose));
    EXPECT_EQ(loose->gsNode(), nullptr);
    // Nor is it drawn: nothing reaches the scene (and the sanitizer tree
    // sees no node left behind).
    loose->setRectangle(0, 0, 0, 1, 1);
    const unsigned before = model->sceneOriginNode()->getNumChildren();
    EXPECT_FALSE(model->add(loose));
    EXPECT_EQ(loose->gsNode(), nullptr);
    EXPECT_EQ(model->sceneOriginNode()->getNumChildren(), before);
    // Nor filed when it is handed over as added.
    EXPECT_FALSE(model->onadd(loose));
    EXPECT_EQ(loose->gsNode(), nullptr);
    EXPECT_EQ(model->sceneOriginNode()->getNumChildren(), before);
    delete loose;
    EXPECT_FALSE(model->createGsNode(nullptr));
    auto* kept = new TestMesh;
    kept->setRectangle(0, 0, 0, 1, 1);
    db->addWqDbEntity(kept);
    db->ClearArray();
    ASSERT_TRUE(model->createGsNode(kept));
    auto* node = dynamic_cast<QnGsOsgNode*>(kept->gsNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->drawable(), kept);
    EXPECT_FALSE(model->createGsNode(kept));
    EXPECT_EQ(kept->gsNode(), node);

    // onadd twice in the same work mode: the second time nothing to do.
    auto* e = new TestMesh;
    e->setRectangle(0, 0, 0, 1, 1);
    db->addWqDbEntity(e);
    db->ClearArray();
    EXPECT_TRUE(model->onadd(e));
    osg::Group* group = groupOf(e);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(model->onadd(e));
    EXPECT_EQ(groupOf(e), group);
    EXPECT_EQ(group->getNumParents(), 1u);
}

TEST_F(LumevarSceneTest, ModelTakesACloneOfAnotherModelsScene)
{
    appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(10, 20, 30));
    handOver();
    QnGsOsgModel other;
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    osg::ref_ptr<osg::Group> otherRoot = new osg::Group;
    parent->addChild(otherRoot);
    other.addSceneGraphRoot(otherRoot.get());

    // Another kind of model, or this one's root without a parent: nothing.
    EXPECT_TRUE(other.changeContextByGsModel(nullptr));
    EXPECT_EQ(other.GetGsModelRoot(), otherRoot.get());
    EXPECT_TRUE(model->changeContextByGsModel(&other));
    EXPECT_EQ(model->GetGsModelRoot(), root.get());

    EXPECT_TRUE(other.changeContextByGsModel(model));
    osg::Group* taken = other.GetGsModelRoot();
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, root.get());
    EXPECT_FALSE(parent->containsNode(otherRoot.get()));
    ASSERT_EQ(parent->getNumChildren(), 1u);
    EXPECT_EQ(parent->getChild(0), taken);
    // A shallow clone: the same children as the model's root.
    ASSERT_EQ(taken->getNumChildren(), root->getNumChildren());
    EXPECT_EQ(taken->getChild(0), root->getChild(0));
    other.eraseSceneGraphRoot(static_cast<osg::Group*>(nullptr));
}

TEST_F(LumevarSceneTest, ColourAndTransparencyByLayer)
{
    QnDbObject* object = nullptr;
    TestMesh* probe = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(1, 1, 1));
    handOver();
    const DbObjectId layerId = probe->layerId();
    ASSERT_EQ(vydbOpenQnDbObject(object, layerId, WqDb::kForWrite), Ncad::eOk);
    VyDbLayerTableRecord* layer = VyDbLayerTableRecord::cast(object);
    ASSERT_NE(layer, nullptr);
    // The colour opens the layer's entities for write, which must leave the
    // layer open for write so that closing it hands it over.
    layer->setColor(VyDbCmColor(40, 50, 60));
    layer->setTrans(30);
    object->close();
    handOver();
    {
        osg::Node* layerGroup = groupOf(probe)->getParent(0);
        ASSERT_EQ(layerGroup->getName(), "layerSecondGroup");
        VyDbCmColor shown(0, 0, 0);
        ASSERT_TRUE(getNodeColor(layerGroup, shown));
        EXPECT_EQ(shown.red(), 40);
        EXPECT_NEAR(constantAlpha(layerGroup), 0.7, 1e-6);
    }

    struct Case {
        const char* what;
        bool colourByLayer;
        unsigned short transparency;
        // What the group shows once the update gave it the colour an
        // unselected entity shows (its own, or its layer's when by layer).
        unsigned char shown;
        double groupAlpha; // constant alpha on the group, -1 none
        unsigned char stored[3];
    };
    const Case cases[] = {
        {"own colour, own transparency", false, 20, 200, 0.8, {200, 100, 50}},
        {"colour by layer", true, 20, 40, 0.8, {40, 50, 60}},
        {"transparency by layer", false, 256, 200, -1.0, {40, 50, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* e = new TestMesh;
        e->setRectangle(0, 0, 0, 1, 1);
        e->setColor(VyDbCmColor(200, 100, 50));
        if (c.colourByLayer)
            e->setColorIndex(256);
        e->setTransparency(c.transparency);
        db->addWqDbEntity(e);
        handOver();
        osg::Group* group = groupOf(e);
        ASSERT_NE(group, nullptr);
        VyDbCmColor shown(0, 0, 0);
        ASSERT_TRUE(getNodeColor(group, shown));
        EXPECT_EQ(shown.red(), c.shown);
        EXPECT_NEAR(constantAlpha(group), c.groupAlpha, 1e-6);
        const VyDbCmColor stored = dynamic_cast<QnGsOsgNode*>(e->gsNode())->storedColor();
        EXPECT_EQ(stored.red(), c.stored[0]);
        EXPECT_EQ(stored.green(), c.stored[1]);
        EXPECT_EQ(stored.blue(), c.stored[2]);
        // The layer's own group shows the layer's colour and transparency.
        osg::Node* second = group->getParent(0);
        EXPECT_EQ(second->getName(), "layerSecondGroup");
        ASSERT_TRUE(getNodeColor(second, shown));
        EXPECT_EQ(shown.red(), 40);
        EXPECT_NEAR(constantAlpha(second), 0.7, 1e-6);
    }
}

TEST_F(LumevarSceneTest, RefilledRangesKeepStoredNormalsOnlyWhenEveryIndexHolds)
{
    // Stored normals: 0 tilted, 1 straight up. The first triangle's corners
    // all take normal 0; the second's take the normals given.
    struct Case {
        const char* what;
        int second[3];   // normal indexes of the second triangle's corners
        float z[6];      // the normal z of each corner
        size_t vertices; // drawn: a corner shares a point's vertex only
                         // where its normal is the same
    };
    const Case cases[] = {
        {"stored normals", {0, 0, 0}, {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f}, 4},
        {"a crease at the shared corners", {1, 1, 0}, {0.6f, 0.6f, 0.6f, 1, 1, 0.6f}, 6},
        {"index out of range", {7, 0, 0}, {1, 1, 1, 1, 1, 1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* mesh = new TestMesh;
        mesh->textured = true;
        mesh->setRectangle(500000, 3500000, 10, 2, 1);
        db->addWqDbEntity(mesh);
        handOver();
        ASSERT_EQ(mesh->GetEntityOperGeomMap()->size(), 1u);

        const QnGePoint points[4] = {QnGePoint(500000, 3500000, 10), QnGePoint(500002, 3500000, 10),
                                     QnGePoint(500002, 3500001, 10),
                                     QnGePoint(500000, 3500001, 10)};
        for (const QnGePoint& p : points)
            mesh->Get3dPtrArrayOriginal()->append(new QnGePoint(p));
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 1, 2});
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 2, 3});
        mesh->GetGeNormal3dPtrArray()->append(new QnGePoint(0.8, 0, 0.6));
        mesh->GetGeNormal3dPtrArray()->append(new QnGePoint(0, 0, 1));
        mesh->GetGeNormaIndexArray()->append(new tagGeIndex3{0, 0, 0});
        mesh->GetGeNormaIndexArray()->append(
            new tagGeIndex3{c.second[0], c.second[1], c.second[2]});
        mesh->SetRegenButNoAllCreateGeometry(true);
        updateOsgNode(dynamic_cast<QnGsOsgNode*>(mesh->gsNode()));

        auto* g = static_cast<osg::Geometry*>(mesh->GetEntityOperGeom());
        ASSERT_NE(g, nullptr);
        const auto* normals = dynamic_cast<const osg::Vec3Array*>(g->getNormalArray());
        ASSERT_NE(normals, nullptr);
        ASSERT_EQ(normals->size(), g->getVertexArray()->getNumElements());
        EXPECT_EQ(normals->size(), c.vertices);
        ASSERT_EQ(g->getPrimitiveSet(0)->getNumIndices(), 6u);
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        for (unsigned k = 0; k < 6; ++k) {
            ASSERT_LT(cornerVertex(g, k), normals->size());
            EXPECT_NEAR((*normals)[cornerVertex(g, k)].z(), c.z[k], 1e-6) << k;
            const osg::Vec3d at = worldCorner(g, k);
            EXPECT_NEAR(at.x(), points[corners[k]].x, 1e-6) << k;
            EXPECT_NEAR(at.y(), points[corners[k]].y, 1e-6) << k;
        }
        EXPECT_FALSE(mesh->GetRegenButNoAllCreateGeometry());
    }
}

TEST(NodeAppearance, ColourReadBackAndTransparencyOutOfRange)
{
    osg::ref_ptr<osg::Group> node = new osg::Group;
    VyDbCmColor colour(1, 2, 3);
    EXPECT_FALSE(getNodeColor(node.get(), colour));
    EXPECT_EQ(colour.red(), 1); // untouched
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    node->getOrCreateStateSet()->setAttribute(material);
    ASSERT_TRUE(getNodeColor(node.get(), colour));
    EXPECT_EQ(colour.red(), 127);
    EXPECT_EQ(colour.blue(), 127);

    // The reserved colour of the layers' selection groups is the only one
    // a node takes back when it stops winking.
    const double other[3] = {16, 25, 71}, reserved[3] = {15, 25, 71};
    applyReservedColor(node.get(), other);
    ASSERT_TRUE(getNodeColor(node.get(), colour));
    EXPECT_EQ(colour.red(), 127);
    applyReservedColor(node.get(), reserved);
    ASSERT_TRUE(getNodeColor(node.get(), colour));
    EXPECT_EQ(colour.red(), 15);
    EXPECT_EQ(colour.blue(), 71);

    setNodeTransparency(node.get(), 40);
    setNodeTransparency(node.get(), 101);
    setNodeTransparency(node.get(), static_cast<unsigned>(-1));
    EXPECT_NEAR(constantAlpha(node.get()), 0.6, 1e-6);
    EXPECT_EQ(node->getStateSet()->getBinName(), "DepthSortedBin");
}

// Winking shows the highlight at the update and then alternates with the
// entity's colour at each tick of the wink timer; drawing on top follows the
// entity's flag.
TEST_F(LumevarSceneTest, WinkAndDrawingOnTopFollowTheEntity)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 60, 30));
    handOver();
    osg::Group* group = groupOf(e);
    auto* node = dynamic_cast<QnGsOsgNode*>(e->gsNode());
    ASSERT_NE(node, nullptr);
    const auto red = [&] {
        VyDbCmColor c(0, 0, 0);
        getNodeColor(group, c);
        return int(c.red());
    };
    const DbObjectId id = e->objectId();
    EXPECT_EQ(red(), 200);

    e->wink();
    node->updateOsgNode();
    EXPECT_EQ(red(), gHighlightColor.red());
    EXPECT_EQ(lumevarClientSets().wink->count(id), 1u);
    EXPECT_EQ(lumevarClientSets().unwink->count(id), 0u);
    for (int expected : {200, int(gHighlightColor.red()), 200}) {
        ASSERT_TRUE(node->applyColorMaterial()); // one tick of the wink timer
        EXPECT_EQ(red(), expected);
    }
    e->unwink();
    node->updateOsgNode();
    EXPECT_EQ(red(), 200);
    EXPECT_EQ(lumevarClientSets().wink->count(id), 0u);
    EXPECT_EQ(lumevarClientSets().unwink->count(id), 1u);

    // On top: the first child draws with an always-passing depth test over
    // no depth range; back to normal, the attribute stays switched off.
    e->RenderPre();
    node->updateOsgNode();
    osg::StateSet* state = group->getChild(0)->getStateSet();
    ASSERT_NE(state, nullptr);
    auto* depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    EXPECT_EQ(depth->getZFar(), 0.0);
    EXPECT_EQ(state->getMode(0x0B74) & osg::StateAttribute::ON, osg::StateAttribute::ON);
    e->UnRenderPre();
    node->updateOsgNode();
    EXPECT_EQ(state->getMode(0x0B74) & osg::StateAttribute::ON, 0u);
}

namespace {
struct ModifiedCounter : QnDbObjectReactor {
    void modified(const QnDbObject*) override { ++count; }
    int count = 0;
};
} // namespace

// The entity's highlight follows the node's selected state; only a change
// tells the entity it was modified.
TEST_F(LumevarSceneTest, HighlightFollowsTheSelectedStateAndOnlyChangesNotify)
{
    TestMesh* e = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(200, 60, 30));
    handOver();
    auto* node = dynamic_cast<QnGsOsgNode*>(e->gsNode());
    ASSERT_NE(node, nullptr);
    ModifiedCounter counter;
    e->addReactor(&counter);
    struct Step {
        int selected;
        bool highlighted;
        int notices; // modified notices so far
    };
    for (const Step& s :
         {Step{1, true, 1}, Step{1, true, 1}, Step{0, false, 2}, Step{0, false, 2}}) {
        node->setSelected(s.selected);
        node->syncHighlight();
        EXPECT_EQ(e->isHighlight() != 0, s.highlighted) << s.selected;
        EXPECT_EQ(counter.count, s.notices) << s.selected;
    }
    e->removeReactor(&counter);
}

// An entity's group hung below another entity's group draws there as well,
// at the same place (both groups lie below the scene origin), and comes
// away again; loops, doubles and nodes without a group are refused. Mesh
// data hangs its triangle geometry below a group the same way.
TEST_F(LumevarSceneTest, GroupsAndMeshDataAttachBelowAnotherEntitysGroup)
{
    TestMesh* a = appendRectangle(500000, 3500000, 0, 2, 1, VyDbCmColor(200, 10, 10));
    TestMesh* b = appendRectangle(500010, 3500000, 5, 1, 1, VyDbCmColor(10, 10, 200));
    handOver();
    auto* nodeA = dynamic_cast<QnGsOsgNode*>(a->gsNode());
    auto* nodeB = dynamic_cast<QnGsOsgNode*>(b->gsNode());
    ASSERT_TRUE(nodeA && nodeB);
    osg::Group* groupA = groupOf(a);
    osg::Group* groupB = groupOf(b);
    ASSERT_TRUE(groupA && groupB);
    ASSERT_EQ(groupB->getNumParents(), 1u);

    EXPECT_TRUE(nodeB->attachTo(*nodeA));
    EXPECT_TRUE(groupA->containsNode(groupB));
    ASSERT_EQ(groupB->getNumParents(), 2u);
    // Both paths put the group in the same place of the world.
    const osg::MatrixList worlds = groupB->getWorldMatrices();
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[0], worlds[1]);
    // Once only, and never in a loop.
    EXPECT_FALSE(nodeB->attachTo(*nodeA));
    EXPECT_FALSE(nodeA->attachTo(*nodeB));
    EXPECT_FALSE(nodeA->attachTo(*nodeA));
    EXPECT_FALSE(nodeA->attachChild(nullptr));

    EXPECT_TRUE(nodeB->detachFrom(*nodeA));
    EXPECT_FALSE(groupA->containsNode(groupB));
    EXPECT_EQ(groupB->getNumParents(), 1u);
    EXPECT_FALSE(nodeB->detachFrom(*nodeA));
    // Now the other way round.
    EXPECT_TRUE(nodeA->attachTo(*nodeB));
    EXPECT_TRUE(nodeA->detachFrom(*nodeB));

    // A node without a scene group takes nothing and is taken nowhere.
    QnGsOsgNode bare(nullptr);
    EXPECT_FALSE(bare.attachTo(*nodeA));
    EXPECT_FALSE(nodeA->attachTo(bare));
    EXPECT_FALSE(bare.detachChild(groupB));

    // Mesh data: only a built geometry, only below a graphics node's group.
    QnLumevarMeshData mesh;
    WqArray<QnGePoint> points, normals;
    for (const QnGePoint& p : {QnGePoint(0, 0, 0), QnGePoint(1, 0, 0), QnGePoint(0, 1, 0)}) {
        points.append(p);
        normals.append(QnGePoint(0, 0, 1));
    }
    WqArray<int> indices;
    for (int i : {0, 1, 2})
        indices.append(i);
    mesh.setData(points, normals, indices);
    EXPECT_FALSE(mesh.attachTo(nodeA)); // not built yet
    mesh.createMeshGeometry();
    ASSERT_NE(mesh.geometry(1), nullptr);
    EXPECT_FALSE(mesh.attachTo(nullptr));
    EXPECT_FALSE(mesh.attachTo(&bare));
    const unsigned before = groupA->getNumChildren();
    EXPECT_TRUE(mesh.attachTo(nodeA));
    ASSERT_EQ(groupA->getNumChildren(), before + 1);
    osg::Geode* carried = groupA->getChild(before)->asGeode();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->getName(), "QnMeshData");
    ASSERT_EQ(carried->getNumDrawables(), 1u);
    EXPECT_EQ(carried->getDrawable(0), mesh.geometry(1));
    EXPECT_FALSE(mesh.attachTo(nodeA));
    // Below a second group as well, then away from the first.
    EXPECT_TRUE(mesh.attachTo(nodeB));
    EXPECT_TRUE(mesh.detachFrom(nodeA));
    EXPECT_EQ(groupA->getNumChildren(), before);
    EXPECT_FALSE(mesh.detachFrom(nodeA));
    EXPECT_TRUE(mesh.detachFrom(nodeB));
}
