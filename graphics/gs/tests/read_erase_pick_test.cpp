// Mesh entities read into the working database from a file, drawn, erased
// and then picked through: the picking ray meets only what is still in the
// database, and no entity keeps pointing at a geometry that left the scene.
#include <set>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "OrvPending.h"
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
