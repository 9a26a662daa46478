// The entity's operation geometry moved under a transform of its own: made
// once, reused by later calls, placed at survey coordinates.
#include <osg/MatrixTransform>

#include "QnGiGeometryPoolMgr.h"
#include "QnLumevarMeshData.h"
#include "lumevar_test_support.h"

TEST_F(LumevarSceneTest, OperationGeometryMovesUnderOneTransformOfItsOwn)
{
    // One pooled triangle that the entity draws as its operation geometry.
    auto* mesh = new QnLumevarMeshData;
    WqArray<QnGePoint> points;
    points.append(QnGePoint(0, 0, 0));
    points.append(QnGePoint(1, 0, 0));
    points.append(QnGePoint(0, 1, 0));
    WqArray<QnGePoint> normals;
    WqArray<int> indices;
    for (int i : {0, 1, 2}) {
        normals.append(QnGePoint(0, 0, 1));
        indices.append(i);
    }
    mesh->setData(points, normals, indices);
    QnGiGeometryPoolMgr* pools = utils->GetGeometryPoolMgr();
    ASSERT_TRUE(pools->beginKey("triangle"));
    ASSERT_TRUE(pools->add(mesh));

    int results[3] = {-1, -1, -1};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            results[0] = g->setTransform(translation(5, 5, 5)); // nothing to move yet
            EXPECT_EQ(g->useGeometryPool("triangle", 0), 1);
            results[1] = g->setTransform(translation(7, 0, 0));
            results[2] = g->setTransform(translation(500000, 3500000, 2));
            return 1;
        },
        VyDbCmColor(0, 0, 200));
    handOver();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 1);
    auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
    ASSERT_NE(node, nullptr);
    std::vector<osg::MatrixTransform*> moved;
    for (osg::MatrixTransform* t : nodesOf<osg::MatrixTransform>(node->osgNode()))
        if (t->getName() == "QnTransForm")
            moved.push_back(t);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved[0]->getNumChildren(), 1u);
    osg::Geode* geode = moved[0]->getChild(0)->asGeode();
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(geode->getName(), "QnTransGeo");
    ASSERT_EQ(geode->getNumDrawables(), 1u);
    EXPECT_EQ(geode->getDrawable(0), shape->GetEntityOperGeom());
    // Only the last matrix counts, in double precision.
    const osg::Vec3d corner = worldVertex(geode->getDrawable(0)->asGeometry(), 1);
    EXPECT_NEAR(corner.x(), 500001, 1e-6);
    EXPECT_NEAR(corner.y(), 3500000, 1e-6);
    EXPECT_NEAR(corner.z(), 2, 1e-6);
}
