// Roads laid as textured pieces along their centre line with junctions at
// the vertices, block references sharing their block's scene node, and the
// shadowed demonstration scene.
#include <cmath>

#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>
#include <osgShadow/ShadowMap>
#include <osgShadow/ShadowedScene>

#include "VyDbBlockReference.h"
#include "VyDbBlockTable.h"
#include "VyDbLayerTable.h"
#include "lumevar_test_support.h"

namespace {

// Gives null when the entity has no scene node yet, when the node is of another kind, or when its
// osg node is missing or no group. The casts pass null through, so callers need no check of their
// own before the call.
osg::Group* sceneGroupOf(QnDbEntity* entity)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    return node && node->osgNode() ? node->osgNode()->asGroup() : nullptr;
}

// The placed pieces of a road: the transforms whose geode holds a quad,
// split by the quad's height above its transform (road or junction piece).
struct Pieces {
    // World boxes, one for each quad found, in the order the transforms are visited.
    std::vector<osg::BoundingBoxd> road, junction;
};

// Sorts quads by the z of their first vertex in the transform's own frame, so the elevation of the
// road does not matter. A quad off roadHeight by 1e-6 or more counts as a junction, whatever its
// height.
Pieces piecesOf(osg::Node* road, double roadHeight)
{
    Pieces out;
    for (osg::PositionAttitudeTransform* t : nodesOf<osg::PositionAttitudeTransform>(road)) {
        // Just the first child and its first drawable are looked at; a transform holding something
        // else falls out at the size check below.
        osg::Geode* geode = t->getNumChildren() > 0 ? t->getChild(0)->asGeode() : nullptr;
        osg::Geometry* quad =
            geode && geode->getNumDrawables() > 0 ? geode->getDrawable(0)->asGeometry() : nullptr;
        const auto* vertices =
            quad ? dynamic_cast<const osg::Vec3Array*>(quad->getVertexArray()) : nullptr;
        if (!vertices || vertices->size() != 4)
            continue;
        // The matrix of the first parent path, which includes this transform's own position and
        // attitude, so it carries the quad's vertices straight to world coordinates.
        const osg::Matrixd world = t->getWorldMatrices().front();
        osg::BoundingBoxd box;
        // Each vertex is widened to double before it is transformed. At a northing of 3500000
        // single precision has steps of 0.25, far coarser than the tolerance of expectBox.
        for (const osg::Vec3& v : *vertices)
            box.expandBy(osg::Vec3d(v) * world);
        (std::abs((*vertices)[0].z() - roadHeight) < 1e-6 ? out.road : out.junction).push_back(box);
    }
    return out;
}

// With no boxes the result is an invalid box whose minimum exceeds its maximum, which is why the
// tests assert the piece counts before they compare unions.
osg::BoundingBoxd unionOf(const std::vector<osg::BoundingBoxd>& boxes)
{
    osg::BoundingBoxd all;
    for (const osg::BoundingBoxd& b : boxes)
        all.expandBy(b);
    return all;
}

// Compares in world units to 1e-4. A flat figure is expected with the same z in lo and hi, as the
// road pieces are.
void expectBox(const osg::BoundingBoxd& got, const osg::Vec3d& lo, const osg::Vec3d& hi)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got._min[k], lo[k], 1e-4) << "axis " << k;
        EXPECT_NEAR(got._max[k], hi[k], 1e-4) << "axis " << k;
    }
}

} // namespace

TEST_F(LumevarSceneTest, RoadsLayPiecesAlongTheCentreLineWithJunctionsAtItsVertices)
{
    // Width 4: pieces 2 long, 4 wide, 0.04 above the segment's mean height;
    // junction squares 4 x 4 centred on the vertex, 0.12 above it.
    const osg::Vec3d o(500000, 3500000, 10);
    // Points and boxes are offsets from o, and the boxes bound the union of the quads, not single
    // ones.
    struct Case {
        const char* what;
        std::vector<osg::Vec3d> line;
        size_t pieces, junctions;
        osg::Vec3d roadLo, roadHi, junctionLo, junctionHi;
    };
    // In the first case the heights 0 and 2 average 1, so pieces lie at 1.04, while the junctions
    // at the end vertex lie at 2 + 0.12. Both junction quads fall within the one square round the
    // end, x from 8 to 12; none lies at the start. A segment 9 long takes four whole pieces and
    // leaves its last unit bare. The vertical step adds neither pieces nor junctions, leaving 6 /
    // 2 = 3 pieces.
    const Case cases[] = {
        {"10 long",
         {{0, 0, 0}, {10, 0, 2}},
         5,
         2,
         {0, -2, 1.04},
         {10, 2, 1.04},
         {8, -2, 2.12},
         {12, 2, 2.12}},
        {"9 long",
         {{0, 0, 0}, {9, 0, 0}},
         4,
         2,
         {0, -2, 0.04},
         {8, 2, 0.04},
         {7, -2, 0.12},
         {11, 2, 0.12}},
        {"westwards",
         {{0, 0, 0}, {-10, 0, 0}},
         5,
         2,
         {-10, -2, 0.04},
         {0, 2, 0.04},
         {-12, -2, 0.12},
         {-8, 2, 0.12}},
        {"a vertical step is skipped",
         {{0, 0, 0}, {0, 0, 5}, {0, 6, 5}},
         3,
         2,
         {-2, 0, 5.04},
         {2, 6, 5.04},
         {-2, 4, 5.12},
         {2, 8, 5.12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QnGePoint> line;
        for (const osg::Vec3d& p : c.line)
            line.emplace_back(o.x() + p.x(), o.y() + p.y(), o.z() + p.z());
        int result = -1;
        // The callback holds line and result by reference, so the shape has to be drawn before
        // this pass of the loop ends.
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                return result = g->road(line.data(), int32_t(line.size()), 4.0, L"", L"", L"");
            },
            VyDbCmColor(90, 90, 90));
        handOver();
        EXPECT_EQ(result, 1);
        const Pieces pieces = piecesOf(sceneGroupOf(shape), 0.04f);
        // Counts come first and stop the test, as the unions would hide a missing or doubled
        // piece.
        ASSERT_EQ(pieces.road.size(), c.pieces);
        ASSERT_EQ(pieces.junction.size(), c.junctions);
        expectBox(unionOf(pieces.road), o + c.roadLo, o + c.roadHi);
        expectBox(unionOf(pieces.junction), o + c.junctionLo, o + c.junctionHi);
    }

    // Rising to the upper right at 45 degrees: 7 pieces, each 2 along the
    // heading, reach 14 of the 14.14 of the segment.
    std::vector<QnGePoint> diagonal = {{o.x(), o.y(), o.z()}, {o.x() + 10, o.y() + 10, o.z()}};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) { return g->road(diagonal.data(), 2, 4.0, L"", L"", L""); },
        VyDbCmColor(90, 90, 90));
    handOver();
    const Pieces pieces = piecesOf(sceneGroupOf(shape), 0.04f);
    ASSERT_EQ(pieces.road.size(), 7u);
    // Both components of the unit heading, about 0.7071. The start corners are (-2r, 2r) and (2r,
    // -2r), so each axis begins at -2r = -1.414. The far corners reach 14r + 2r = 11.314, a little
    // short of the 11.414 that the full segment would give.
    const double r = std::sqrt(0.5);
    // The far corner of the last piece's left edge: 14 along, 2 to the left.
    expectBox(unionOf(pieces.road), o + osg::Vec3d(-2 * r, -2 * r, 0.04),
              o + osg::Vec3d(14 * r + 2 * r, 14 * r + 2 * r, 0.04));

    // Fewer than two points: an empty road.
    int result = -1;
    TestShape* empty = appendShape(
        [&](QnGiWorldGeometry* g) { return result = g->road(nullptr, 0, 4.0, L"", L"", L""); },
        VyDbCmColor(90, 90, 90));
    handOver();
    // An empty road still answers 1, unlike a refused segment or block reference, which answers 0.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(piecesOf(sceneGroupOf(empty), 0.04f).road.empty());
}

// The third argument is the point the segment starts from and the array holds where it goes. The
// first call runs from (10, 0, 5) to (10, 0, 1), which has no length in plan; the second runs 10
// along x and gives five pieces.
TEST_F(LumevarSceneTest, RoadSegmentDrawsItsCentreLineAndNoJunction)
{
    const QnGePoint end(10, 0, 1);
    int results[2] = {-1, -1};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            results[0] = g->roadSegment(&end, 1, QnGePoint(10, 0, 5), 4.0, L"", L"");
            return results[1] = g->roadSegment(&end, 1, QnGePoint(0, 0, 1), 4.0, L"", L"");
        },
        VyDbCmColor(90, 90, 90));
    handOver();
    EXPECT_EQ(results[0], 0); // the same plan position
    EXPECT_EQ(results[1], 1);
    const Pieces pieces = piecesOf(sceneGroupOf(shape), 0.04f);
    EXPECT_EQ(pieces.road.size(), 5u);
    EXPECT_TRUE(pieces.junction.empty());
    std::vector<osg::Geometry*> lines;
    // The strip mode tells the centre line from the quads. Finding exactly one also shows that the
    // refused call left no line behind.
    for (osg::Geometry* g : nodesOf<osg::Geometry>(sceneGroupOf(shape)))
        if (g->getNumPrimitiveSets() == 1 && g->getPrimitiveSet(0)->getMode() == GL_LINE_STRIP)
            lines.push_back(g);
    ASSERT_EQ(lines.size(), 1u);
    const osg::Vec3d a = worldVertex(lines[0], 0), b = worldVertex(lines[0], 1);
    // The line lies 0.1 above the segment's height of 1, over the pieces at 1.04.
    EXPECT_NEAR(a.z(), 1.1, 1e-6);
    EXPECT_NEAR(b.x(), 10, 1e-6);
    EXPECT_NEAR(b.z(), 1.1, 1e-6);
}

TEST_F(LumevarSceneTest, BlockReferencesShareTheBlocksSceneNode)
{
    // A block "door" holding one 1 x 2 rectangle on a layer of its own (the
    // block's scene node holds the groups of the layers first used in it).
    auto* doors = new VyDbLayerTableRecord;
    doors->setName(L"doors");
    VyDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, WqDb::kForWrite), Ncad::eOk);
    DbObjectId doorsLayer;
    ASSERT_EQ(layers->add(doorsLayer, doors), Ncad::eOk);
    doors->close();
    layers->close();
    VyDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, WqDb::kForWrite), Ncad::eOk);
    auto* door = new VyDbBlockTableRecord;
    door->setName(L"door");
    DbObjectId doorId;
    ASSERT_EQ(blocks->add(doorId, door), Ncad::eOk);
    auto* leaf = new TestMesh;
    leaf->setRectangle(0, 0, 0, 1, 2);
    leaf->setColor(VyDbCmColor(150, 75, 0));
    // The leaf takes the new layer's id, so the layer has to be added to its table before this.
    leaf->setLayer(doorsLayer);
    ASSERT_EQ(door->appendDbEntity(leaf), Ncad::eOk);
    door->close();
    blocks->close();
    appendRectangle(500000, 3500000, 0, 1, 1, VyDbCmColor(0, 0, 0)); // fixes the origin
    handOver();

    // Starting at -1 tells a callback that never ran from a reference refused with 0.
    int results[4] = {-1, -1, -1, -1};
    TestShape* first = appendShape(
        [&](QnGiWorldGeometry* g) {
            return results[0] =
                       g->blockReference(translation(500100, 3500000, 0), QnGePoint(), doorId);
        },
        VyDbCmColor(0, 0, 0));
    TestShape* second = appendShape(
        [&](QnGiWorldGeometry* g) {
            return results[1] =
                       g->blockReference(translation(500200, 3500050, 3), QnGePoint(), doorId);
        },
        VyDbCmColor(0, 0, 0));
    appendShape(
        [&](QnGiWorldGeometry* g) {
            // A record that is no block: refused.
            results[2] = g->blockReference(QnGeMatrix(), QnGePoint(), leaf->objectId());
            return 1;
        },
        VyDbCmColor(0, 0, 0));
    // Built by hand because it needs the door's layer, set before the entity joins the database.
    auto* loop = new TestShape;
    loop->drawWith = [&](QnGiWorldGeometry* g) {
        // In the door's own layer, below the door's node: refused, no cycle.
        return results[3] = g->blockReference(QnGeMatrix(), QnGePoint(), doorId);
    };
    loop->setLayer(doorsLayer);
    db->addWqDbEntity(loop);
    appendShape([](QnGiWorldGeometry*) { return 1; }, VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], 0);
    auto* doorNode = dynamic_cast<QnGsOsgNode*>(door->gsNode());
    ASSERT_NE(doorNode, nullptr);
    osg::Node* shared = doorNode->osgNode();
    // Two accepted references and the block itself make three parents; a refused reference that
    // had still attached the node would raise the count.
    ASSERT_NE(shared, nullptr);
    // The block's own place and one per reference.
    EXPECT_EQ(shared->getNumParents(), 3u);
    // The same leaf, from (0, 0) to (1, 2), appears at both places: the second reference shifts it
    // by (500200, 3500050, 3), so its far corner is (500201, 3500052, 3).
    const osg::BoundingBoxd a = worldBoundsOf(sceneGroupOf(first));
    const osg::BoundingBoxd b = worldBoundsOf(sceneGroupOf(second));
    expectBox(a, {500100, 3500000, 0}, {500101, 3500002, 0});
    expectBox(b, {500200, 3500050, 3}, {500201, 3500052, 3});
}

TEST_F(LumevarSceneTest, ShadowEntityShowsTheShadowedDemonstrationScene)
{
    int result = -1;
    TestShape* shape = appendShape([&](QnGiWorldGeometry* g) { return result = g->shadowScene(); },
                                   VyDbCmColor(0, 0, 0));
    handOver();
    EXPECT_EQ(result, 1);
    std::vector<osgShadow::ShadowedScene*> scenes =
        nodesOf<osgShadow::ShadowedScene>(sceneGroupOf(shape));
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_NE(dynamic_cast<osgShadow::ShadowMap*>(scenes[0]->getShadowTechnique()), nullptr);
    // Receiving and casting use different mask bits, 1 and 2, so a node's mask can choose either
    // one or both.
    EXPECT_EQ(scenes[0]->getShadowSettings()->getReceivesShadowTraversalMask(), 1u);
    EXPECT_EQ(scenes[0]->getShadowSettings()->getCastsShadowTraversalMask(), 2u);
    std::vector<osg::ShapeDrawable*> boxes = nodesOf<osg::ShapeDrawable>(scenes[0]);
    // Asserted before the first box is read by index.
    ASSERT_EQ(boxes.size(), 18u);
    EXPECT_EQ(boxes[0]->getName(), "base box");
    const osg::BoundingBoxd all = worldBoundsOf(scenes[0]);
    expectBox(all, {0, 0, -0.1}, {300, 300, 100});
}
