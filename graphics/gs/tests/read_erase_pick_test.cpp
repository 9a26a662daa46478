// Mesh entities read into the working database from a file, drawn, erased
// and then picked through: the picking ray meets only what is still in the
// database, and no entity keeps pointing at a geometry that left the scene.
#include <map>
#include <set>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "NodeAppearance.h"
#include "OrvPending.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "tagGeIndex3.h"
#include "vyplat/Text.h"
#include "lumevar_test_support.h"

namespace {

// The points where a vertical ray through (x, y) meets the scene.
std::vector<osg::Vec3d> pickAt(osg::Node* root, double x, double y)
{
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(osg::Vec3d(x, y, 100.0), osg::Vec3d(x, y, -100.0));
    osgUtil::IntersectionVisitor visitor(ray.get());
    root->accept(visitor);
    std::vector<osg::Vec3d> hits;
    for (const auto& hit : ray->getIntersections())
        hits.push_back(hit.getWorldIntersectPoint());
    return hits;
}

// The geometries the entity addresses for later operations (its operation
// geometry, outline and triangle ranges) that are not in the scene: each
// would be a freed geometry the next operation hands back to the scene.
int geometriesOutsideTheScene(QnDbEntity* entity, osg::Node* root)
{
    std::set<const void*> inScene;
    for (osg::Geometry* g : nodesOf<osg::Geometry>(root))
        inScene.insert(g);
    auto* mesh = VyDbEntity::cast(entity);
    int outside = 0;
    auto count = [&](const void* p) { outside += p && !inScene.count(p) ? 1 : 0; };
    count(mesh->GetEntityOperGeom());
    count(mesh->GetEntityOperOutLineGeom());
    for (void* entry : *mesh->GetEntityOperGeomMap())
        count(entry ? static_cast<OperGeoRecord*>(entry)->extra : nullptr);
    return outside;
}

// The geometries in the entity's scene group and the triangles they draw.
struct DrawnTriangles {
    int geometries = 0;
    int triangles = 0;
};

DrawnTriangles drawnTriangles(QnDbEntity* entity)
{
    DrawnTriangles drawn;
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    if (!node || !node->osgNode())
        return drawn;
    for (osg::Geometry* g : nodesOf<osg::Geometry>(node->osgNode())) {
        int triangles = 0;
        for (unsigned i = 0; i < g->getNumPrimitiveSets(); ++i) {
            const osg::PrimitiveSet* set = g->getPrimitiveSet(i);
            if (set->getMode() == GL_TRIANGLES)
                triangles += int(set->getNumIndices() / 3);
        }
        if (triangles > 0) {
            ++drawn.geometries;
            drawn.triangles += triangles;
        }
    }
    return drawn;
}

} // namespace

TEST_F(LumevarSceneTest, MeshesReadFromAFileAndErasedLeaveNothingToPick)
{
    TempFolder folder("lumevar_read_erase");
    const std::wstring path = vyplat::utf8ToWide((folder.path() / "model.vyb").string());
    // Each mesh keeps its triangles and one range of them, as meshes filed
    // after an earlier draw do.
    for (double x : {0.0, 5.0}) {
        TestMesh* mesh = appendRectangle(x, 0, 0, 2, 2, VyDbCmColor(200, 30, 40));
        mesh->setOpenMode(WqDb::kForWrite);
        for (int i = 0; i < mesh->points.length(); ++i)
            mesh->Get3dPtrArrayOriginal()->append(new QnGePoint(mesh->points[i]));
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 1, 2});
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 2, 3});
        auto* range = new OperGeoRecord;
        range->first.append(0);
        range->first.append(2);
        range->second.append(0);
        range->second.append(0);
        mesh->AddEntityOperGeoTommap(range);
        mesh->close();
    }
    handOver();
    ASSERT_EQ(db->saveAs(path.c_str()), Ncad::eOk);

    // Reading hands the entities read straight to the graphics model.
    ASSERT_EQ(db->readFile(path.c_str()), Ncad::eOk);
    handOver();
    const WqArray<QnDbEntity*> read = orvtest::collectModelEntities(db);
    ASSERT_EQ(read.length(), 2);
    for (int k = 0; k < read.length(); ++k)
        EXPECT_EQ(geometriesOutsideTheScene(read[k], root.get()), 0) << k;

    // Drawn again, as plain meshes and then as textured triangle meshes as
    // the mesh shapes draw: the rebuilt range stands in for the triangles
    // drawn, so a ray meets each rectangle once and its two triangles are
    // drawn once.
    for (bool textured : {false, true}) {
        for (int k = 0; k < read.length(); ++k) {
            QnDbEntity* opened = nullptr;
            ASSERT_EQ(vydbOpenQnDbEntity(opened, read[k]->objectId(), WqDb::kForWrite), Ncad::eOk);
            auto* mesh = TestMesh::cast(opened);
            ASSERT_NE(mesh, nullptr);
            mesh->setRectangle(k * 5.0, 0, 0, 2, 2);
            mesh->textured = textured;
            opened->close();
        }
        handOver();
        EXPECT_EQ(pickAt(root.get(), 0.5, 1.5).size(), 1u) << textured;
        EXPECT_EQ(pickAt(root.get(), 5.5, 1.5).size(), 1u) << textured;
        for (int k = 0; k < read.length(); ++k) {
            EXPECT_EQ(drawnTriangles(read[k]).geometries, 1) << textured << k;
            EXPECT_EQ(drawnTriangles(read[k]).triangles, 2) << textured << k;
        }
    }
    for (int k = 0; k < read.length(); ++k)
        EXPECT_EQ(geometriesOutsideTheScene(read[k], root.get()), 0) << k;

    // Erased through the hand-over, then through the model directly.
    QnDbEntity* gone = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(gone, read[0]->objectId(), WqDb::kForWrite), Ncad::eOk);
    gone->erase();
    gone->close();
    handOver();
    EXPECT_TRUE(pickAt(root.get(), 0.5, 1.5).empty());
    EXPECT_FALSE(pickAt(root.get(), 5.5, 1.5).empty());
    EXPECT_EQ(geometriesOutsideTheScene(gone, root.get()), 0);
    EXPECT_TRUE(model->erase(gone));
    EXPECT_EQ(geometriesOutsideTheScene(gone, root.get()), 0);
    EXPECT_TRUE(model->erase(read[1]));
    EXPECT_TRUE(pickAt(root.get(), 5.5, 1.5).empty());
    EXPECT_EQ(geometriesOutsideTheScene(read[1], root.get()), 0);

    // Read once more: the old entities are freed with the old scene; the
    // new ones point only into the new one, and picking meets nothing freed.
    ASSERT_EQ(db->readFile(path.c_str()), Ncad::eOk);
    handOver();
    const WqArray<QnDbEntity*> again = orvtest::collectModelEntities(db);
    ASSERT_EQ(again.length(), 2);
    for (int k = 0; k < again.length(); ++k)
        EXPECT_EQ(geometriesOutsideTheScene(again[k], root.get()), 0) << k;
    pickAt(root.get(), 0.5, 1.5);
    pickAt(root.get(), 5.5, 1.5);
}

namespace {

// Adds a layer record of the name to the database; its id.
DbObjectId addLayer(VyDbDatabase* db, const wchar_t* name)
{
    auto* layer = new VyDbLayerTableRecord;
    layer->setName(name);
    VyDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, WqDb::kForWrite);
    DbObjectId id;
    if (!layers || layers->add(id, layer) != Ncad::eOk)
        return DbObjectId();
    layer->close();
    return id;
}

// Switches the named layer of the working database on or off as a command
// does: opened for write, changed and closed.
void switchLayer(VyDbDatabase* db, const wchar_t* name, bool off)
{
    VyDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, WqDb::kForRead), Ncad::eOk);
    DbObjectId id;
    ASSERT_EQ(layers->getAt(name, id), Ncad::eOk);
    QnDbObject* object = nullptr;
    ASSERT_EQ(vydbOpenQnDbObject(object, id, WqDb::kForWrite), Ncad::eOk);
    VyDbLayerTableRecord::cast(object)->setIsOff(off);
    object->close();
}

// The entities whose groups a traversal that honours node masks (as the
// cull and the picking ray do) reaches below the root.
std::set<QnDbEntity*> reachedEntities(osg::Node* root)
{
    struct Reach : osg::NodeVisitor {
        Reach() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}
        void apply(osg::Node& node) override
        {
            if (QnDbEntity* e = entityOfNode(&node))
                found.insert(e);
            traverse(node);
        }
        std::set<QnDbEntity*> found;
    } reach;
    root->accept(reach);
    return reach.found;
}

// The name of the layer record an entity's group is filed under ("" when it
// hangs elsewhere).
std::wstring filedLayerName(QnDbEntity* entity)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    osg::Node* group = node ? node->osgNode() : nullptr;
    if (!group || group->getNumParents() == 0)
        return L"";
    osg::Group* second = group->getParent(0);
    if (second->getName() != "layerSecondGroup" || second->getNumParents() == 0)
        return L"";
    osg::Group* layerGroup = second->getParent(0);
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, entity->layerId(), WqDb::kForRead) != Ncad::eOk)
        return L"";
    std::wstring name;
    auto* layerNode = dynamic_cast<QnGsOsgNode*>(object->gsNode());
    if (layerNode && layerNode->osgNode() == layerGroup)
        name = VyDbLayerTableRecord::cast(object)->name();
    object->close();
    return name;
}

} // namespace

// Entities read from a file go under their layers' groups as entities
// appended live do, so switching a layer off hides what it holds, and a
// layer saved off stays hidden when the file is read again.
TEST_F(LumevarSceneTest, EntitiesReadFromAFileHideWithTheirLayer)
{
    TempFolder folder("lumevar_read_layers");
    const std::wstring path = vyplat::utf8ToWide((folder.path() / "layers.vyb").string());
    const DbObjectId rock = addLayer(db, L"rock");
    const DbObjectId water = addLayer(db, L"water");
    const DbObjectId shut = addLayer(db, L"shut");
    ASSERT_FALSE(rock.isNull());
    ASSERT_FALSE(water.isNull());
    ASSERT_FALSE(shut.isNull());
    const struct {
        DbObjectId layer;
        double x;
    } placed[] = {{rock, 0}, {rock, 10}, {water, 5}, {shut, 15}};
    for (const auto& p : placed) {
        TestMesh* mesh = appendRectangle(p.x, 0, 0, 2, 2, VyDbCmColor(200, 30, 40));
        mesh->setLayer(p.layer);
        mesh->keepRectangle();
    }
    handOver();
    switchLayer(db, L"shut", true);
    handOver();
    ASSERT_TRUE(pickAt(root.get(), 15.5, 1.5).empty());
    ASSERT_EQ(db->saveAs(path.c_str()), Ncad::eOk);

    ASSERT_EQ(db->readFile(path.c_str()), Ncad::eOk);
    const WqArray<QnDbEntity*> read = orvtest::collectModelEntities(db);
    ASSERT_EQ(read.length(), 4);
    std::map<std::wstring, std::set<QnDbEntity*>> onLayer;
    for (int k = 0; k < read.length(); ++k) {
        QnDbObject* object = nullptr;
        ASSERT_EQ(vydbOpenQnDbObject(object, read[k]->layerId(), WqDb::kForRead), Ncad::eOk);
        const std::wstring name = VyDbLayerTableRecord::cast(object)->name();
        object->close();
        onLayer[name].insert(read[k]);
        EXPECT_EQ(filedLayerName(read[k]), name) << k;
    }
    ASSERT_EQ(onLayer[L"rock"].size(), 2u);
    ASSERT_EQ(onLayer[L"water"].size(), 1u);
    ASSERT_EQ(onLayer[L"shut"].size(), 1u);

    // As read: the layer saved off hides its entity, the others show.
    std::set<QnDbEntity*> shown = onLayer[L"rock"];
    shown.insert(onLayer[L"water"].begin(), onLayer[L"water"].end());
    EXPECT_EQ(reachedEntities(root.get()), shown);
    EXPECT_EQ(pickAt(root.get(), 5.5, 1.5).size(), 1u);
    EXPECT_TRUE(pickAt(root.get(), 15.5, 1.5).empty());
    handOver();
    EXPECT_EQ(reachedEntities(root.get()), shown);

    // Off: the water layer's entity leaves the drawn scene, the rock
    // layer's stay; on again, it is back.
    switchLayer(db, L"water", true);
    handOver();
    EXPECT_EQ(reachedEntities(root.get()), onLayer[L"rock"]);
    EXPECT_TRUE(pickAt(root.get(), 5.5, 1.5).empty());
    EXPECT_EQ(pickAt(root.get(), 0.5, 1.5).size(), 1u);
    EXPECT_EQ(pickAt(root.get(), 10.5, 1.5).size(), 1u);
    switchLayer(db, L"water", false);
    handOver();
    EXPECT_EQ(reachedEntities(root.get()), shown);
    EXPECT_EQ(pickAt(root.get(), 5.5, 1.5).size(), 1u);
}
