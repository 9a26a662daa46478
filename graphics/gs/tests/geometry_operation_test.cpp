// The entity's operation geometry moved under a transform of its own: made
// once, reused by later calls, placed at survey coordinates.
#include <osg/MatrixTransform>

#include "QnGiGeometryPoolMgr.h"
#include "EntityAppearance.h"
#include "QnLumevarGeometry.h"
#include "QnLumevarMeshData.h"
#include "VyDbEntity.h"
#include "lumevar_test_support.h"

// Drives pooled, textured and split operation geometry through real draws and checks where its
// vertices end up in the world, mostly at survey coordinates. A test fills a mesh or hands over a
// draw callback, lets handOver() run the draw, then reads the scene graph or the entity's
// operation geometry. Pooled meshes are stored under a key first, and the callbacks name that key.
// The later tests look at the records of triangle ranges that an entity holds, which depend on two
// flags set on it before the draw. Values captured by the callbacks are therefore read only after
// handOver().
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
    // beginKey() opens the entry that add() then fills, so the order matters. The draw callback
    // finds the mesh again by this same key.
    ASSERT_TRUE(pools->beginKey("triangle"));
    ASSERT_TRUE(pools->add(mesh));

    // Starts at -1 because the calls are expected to answer 1, so a callback that never ran fails
    // the checks.
    int results[3] = {-1, -1, -1};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            // Answers 1 although no operation geometry exists yet, and the move is not kept for
            // later: it would shift the corner checked at the end by 5 on each axis.
            results[0] = g->setTransform(translation(5, 5, 5)); // nothing to move yet
            EXPECT_EQ(g->useGeometryPool("triangle", 0), 1);
            // The first call that has geometry to move. The next call replaces this matrix and
            // does not add to it, or x would end at 500008 in place of 500001.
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
    // Picked by name, so that other matrix transforms below the entity's node do not upset the
    // count.
    std::vector<osg::MatrixTransform*> moved;
    for (osg::MatrixTransform* t : nodesOf<osg::MatrixTransform>(node->osgNode()))
        if (t->getName() == "QnTransForm")
            moved.push_back(t);
    // Three setTransform() calls leave one transform: the last call found the one already made and
    // changed its matrix.
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved[0]->getNumChildren(), 1u);
    osg::Geode* geode = moved[0]->getChild(0)->asGeode();
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(geode->getName(), "QnTransGeo");
    ASSERT_EQ(geode->getNumDrawables(), 1u);
    // The same pointer, so the entity's operation geometry itself hangs under the transform and
    // not a copy of it.
    EXPECT_EQ(geode->getDrawable(0), shape->GetEntityOperGeom());
    // Only the last matrix counts, in double precision.
    const osg::Vec3d corner = worldVertex(geode->getDrawable(0)->asGeometry(), 1);
    // Vertex 1 is (1, 0, 0) in the mesh, so the last matrix puts it at 1 + 500000 = 500001.
    EXPECT_NEAR(corner.x(), 500001, 1e-6);
    EXPECT_NEAR(corner.y(), 3500000, 1e-6);
    EXPECT_NEAR(corner.z(), 2, 1e-6);
}

// Two entities that use one pool key must share one geometry, stored as small offsets from the
// scene origin and still landing at its full survey position.
TEST_F(LumevarSceneTest, PooledGeometryAtSurveyCoordinatesLandsAtItsWorldPosition)
{
    // A pooled triangle at survey coordinates, drawn by two entities; the
    // scene origin is fixed first by a rectangle a little away from it.
    const osg::Vec3d corners[3] = {
        {500010.25, 3500020.5, 12.75}, {500011.25, 3500020.5, 12.75}, {500010.25, 3500021.5, 13.0}};
    auto* mesh = new QnLumevarMeshData;
    WqArray<QnGePoint> points;
    WqArray<QnGePoint> normals;
    WqArray<int> indices;
    for (int i : {0, 1, 2}) {
        points.append(QnGePoint(corners[i].x(), corners[i].y(), corners[i].z()));
        normals.append(QnGePoint(0, 0, 1));
        indices.append(i);
    }
    mesh->setData(points, normals, indices);
    QnGiGeometryPoolMgr* pools = utils->GetGeometryPoolMgr();
    ASSERT_TRUE(pools->beginKey("survey"));
    ASSERT_TRUE(pools->add(mesh));

    // Added before the two shapes so that it settles the scene origin. The mesh then has to be
    // stored relative to an origin that is not one of its own points.
    appendRectangle(500000, 3500000, 10, 20, 20, VyDbCmColor(255, 0, 0));
    TestShape* shapes[2];
    for (TestShape*& shape : shapes)
        shape = appendShape([](QnGiWorldGeometry* g) { return g->useGeometryPool("survey", 0); },
                            VyDbCmColor(0, 0, 200));
    handOver();
    // Checked before the comparison, because two null pointers would also be equal, and before the
    // cast pointer is used.
    ASSERT_NE(shapes[0]->GetEntityOperGeom(), nullptr);
    // One shared geometry, relative to the one scene origin.
    EXPECT_EQ(shapes[0]->GetEntityOperGeom(), shapes[1]->GetEntityOperGeom());
    auto* geometry = static_cast<osg::Geometry*>(shapes[0]->GetEntityOperGeom());
    // One parent for each entity that draws the mesh.
    EXPECT_EQ(geometry->getNumParents(), 2u);
    for (unsigned i = 0; i < 3; ++i) {
        const osg::Vec3d world = worldVertex(geometry, i);
        EXPECT_NEAR(world.x(), corners[i].x(), 1e-4) << i;
        EXPECT_NEAR(world.y(), corners[i].y(), 1e-4) << i;
        EXPECT_NEAR(world.z(), corners[i].z(), 1e-4) << i;
        // Small local coordinates keep the single-precision vertices exact.
        const auto* local = static_cast<const osg::Vec3Array*>(geometry->getVertexArray());
        // The corners are multiples of a quarter, which single precision can still hold at
        // 3500000, where its step is 0.25. Full-size vertices could thus pass the position checks
        // above, and this bound is what catches them.
        EXPECT_LT((*local)[i].length(), 100.0f) << i;
    }
}

// The marked-edge outline of a pooled mesh at survey coordinates lies
// relative to the same scene origin as the shared triangles, whether it was
// built before the mesh was drawn or after.
TEST_F(LumevarSceneTest, PooledOutlineAtSurveyCoordinatesSharesTheSceneOrigin)
{
    const osg::Vec3d corners[3] = {
        {500003.125, 3500004.5, 7.25}, {500005.5, 3500004.5, 7.25}, {500003.125, 3500006.75, 7.5}};
    auto* mesh = new QnLumevarMeshData;
    WqArray<QnGePoint> points;
    WqArray<QnGePoint> normals;
    for (const osg::Vec3d& c : corners) {
        points.append(QnGePoint(c.x(), c.y(), c.z()));
        normals.append(QnGePoint(0, 0, 1));
    }
    WqArray<int> indices;
    // The second triple names point 0 twice, so it covers no area and marks an edge. It gives the
    // outline two vertices, corners[2] and then corners[0], the order in which the check below
    // lists the ends.
    for (int i : {0, 1, 2, 2, 0, 0}) // a triangle and the edge from point 2 to point 0
        indices.append(i);
    mesh->setData(points, normals, indices);
    QnGiGeometryPoolMgr* pools = utils->GetGeometryPoolMgr();
    ASSERT_TRUE(pools->beginKey("edged"));
    ASSERT_TRUE(pools->add(mesh));

    // Runs once after each way of building the outline. A failed ASSERT leaves this lambda but not
    // the test, so the second check still runs, and the trace text tells which one failed.
    const auto checkOutline = [&](const char* when) {
        SCOPED_TRACE(when);
        // The mesh keeps its geometries by number: 2 is the outline and 1, read further down, the
        // shared triangles.
        auto* outline = static_cast<osg::Geometry*>(mesh->geometry(2));
        ASSERT_NE(outline, nullptr);
        const auto* local = static_cast<const osg::Vec3Array*>(outline->getVertexArray());
        ASSERT_EQ(local->size(), 2u);
        // Read from the scene at each check, so the outline is held against the origin the model
        // uses now and not one remembered from before.
        const osg::Vec3d origin = model->sceneOriginNode()->getMatrix().getTrans();
        EXPECT_EQ(mesh->outlineOrigin(), origin);
        const osg::Vec3d ends[2] = {corners[2], corners[0]};
        for (unsigned i = 0; i < 2; ++i) {
            // Small local coordinates keep the single-precision vertices
            // exact: a quarter metre apart at these coordinates otherwise.
            EXPECT_LT((*local)[i].length(), 100.0f) << i;
            // Widened before the origin is added, so the sum is made in double precision.
            const osg::Vec3d world = osg::Vec3d((*local)[i]) + origin;
            EXPECT_NEAR(world.x(), ends[i].x(), 1e-4) << i;
            EXPECT_NEAR(world.y(), ends[i].y(), 1e-4) << i;
            EXPECT_NEAR(world.z(), ends[i].z(), 1e-4) << i;
        }
        // The outline's ends are the shared triangles' own vertices.
        auto* shared = static_cast<osg::Geometry*>(mesh->geometry(1));
        ASSERT_NE(shared, nullptr);
        const auto* vertices = static_cast<const osg::Vec3Array*>(shared->getVertexArray());
        // Compared exactly, without a tolerance: if outline and triangles were taken relative to
        // different origins, or rounded differently, the edge would no longer lie on the
        // triangle's side.
        EXPECT_EQ((*local)[0], (*vertices)[2]);
        EXPECT_EQ((*local)[1], (*vertices)[0]);
    };

    // Nothing is drawn yet, so the rectangle has not settled the origin. The first check still
    // demands an outline relative to that origin once handOver() is done.
    mesh->createOutlineGeometry(); // before any scene has drawn the mesh
    appendRectangle(500000, 3500000, 10, 20, 20, VyDbCmColor(255, 0, 0));
    appendShape([](QnGiWorldGeometry* g) { return g->useGeometryPool("edged", 0); },
                VyDbCmColor(0, 0, 200));
    handOver();
    checkOutline("built before the draw");
    // Built again now that the origin is settled; the result has to meet the same conditions.
    mesh->createOutlineGeometry();
    checkOutline("built after the draw");
}

// Two flags on the entity decide whether the draw records a triangle range. It does so when the
// regenerated flag is off, or when slicing is asked for even though that flag is on; with
// regenerated on and slicing off it records none. In all three cases the draw leaves slicing off
// and regenerated on.
TEST_F(LumevarSceneTest, OperationGeometrySplitsIntoOneTriangleRangeWhenTheEntityAsks)
{
    // Two triangles over four points with smoothed normals, one per point.
    struct Case {
        const char* what;
        bool slice, regenerated;
        size_t vertices; // after the draw
        size_t records;  // triangle ranges the entity holds
        bool sliceAfter, regeneratedAfter;
    };
    const Case cases[] = {
        {"first draw", false, false, 4, 1, false, true},
        {"asked to slice", true, true, 4, 1, false, true},
        {"already regenerated", false, true, 4, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* mesh = new TestMesh;
        mesh->textured = true;
        // A rectangle 2 wide and 1 deep at height 10, so point 2 is (500002, 3500001) and point 3
        // is (500000, 3500001).
        mesh->setRectangle(500000, 3500000, 10, 2, 1);
        mesh->SetIsSliceGeom(c.slice);
        mesh->SetIsCalcRegenedTri(c.regenerated);
        db->addWqDbEntity(mesh);
        handOver();
        auto* geometry = static_cast<osg::Geometry*>(mesh->GetEntityOperGeom());
        ASSERT_NE(geometry, nullptr);
        const auto* vertices = static_cast<const osg::Vec3Array*>(geometry->getVertexArray());
        ASSERT_EQ(vertices->size(), c.vertices);
        const auto* normals = dynamic_cast<const osg::Vec3Array*>(geometry->getNormalArray());
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->size(), c.vertices);
        ASSERT_EQ(geometry->getNumPrimitiveSets(), 1u);
        // Two triangles of three corners each, while the vertex array holds just the four points.
        EXPECT_EQ(geometry->getPrimitiveSet(0)->getNumIndices(), 6u);
        EXPECT_EQ(mesh->GetIsSliceGeom(), c.sliceAfter);
        EXPECT_EQ(mesh->GetIsCalcRegenedTri(), c.regeneratedAfter);
        ASSERT_EQ(mesh->GetEntityOperGeomMap()->size(), c.records);
        // Without a record there is nothing further to compare, and front() on an empty vector is
        // undefined.
        if (c.records == 0)
            continue;
        // The triangles keep their corners, drawn indexed.
        const unsigned corners[6] = {0, 1, 2, 0, 2, 3};
        for (unsigned i = 0; i < 6; ++i)
            EXPECT_EQ(cornerVertex(geometry, i), corners[i]);
        // The second triangle (0, 2, 3) keeps its corners and their normals.
        const osg::Vec3d corner = worldCorner(geometry, 5);
        EXPECT_NEAR(corner.x(), 500000, 1e-6);
        EXPECT_NEAR(corner.y(), 3500001, 1e-6);
        EXPECT_NEAR((*normals)[cornerVertex(geometry, 5)].z(), 1, 1e-6);
        // The map stores untyped pointers, hence the cast. In the record, first holds the starting
        // triangle and the number of triangles, here 0 and 2, and extra points to the geometry
        // that draws them.
        auto* record = static_cast<OperGeoRecord*>(mesh->GetEntityOperGeomMap()->front());
        ASSERT_EQ(record->first.length(), 2);
        EXPECT_EQ(record->first[0], 0);
        EXPECT_EQ(record->first[1], 2);
        EXPECT_EQ(record->second.length(), 0);
        EXPECT_EQ(record->extra, geometry);
    }
}

TEST_F(LumevarSceneTest, SplitRangesDrawTheirCornersIndexedAndOneRangeKeepsTheArrays)
{
    // Two triangles; a range draws its triangles indexed over the vertices
    // they name, each corner at its point with the normal it had. A single
    // range of all triangles keeps the arrays themselves.
    struct Case {
        const char* what;
        int32_t points;
        std::vector<int32_t> corners;
        // Triangles in each range; 0 puts all of them into one range.
        int32_t perRange;
        // One range keeps the whole point count, even the seventh point that no corner names. With
        // a range a triangle each has 3: in the shared case the second range holds its own copies
        // of points 0, 2 and 3.
        size_t vertices; // of each range
    };
    const Case cases[] = {
        {"in order, one range", 6, {0, 1, 2, 3, 4, 5}, 0, 6},
        {"in order, a range a triangle", 6, {0, 1, 2, 3, 4, 5}, 1, 3},
        {"out of order", 6, {0, 2, 1, 3, 5, 4}, 0, 6},
        {"a point no corner names", 7, {0, 1, 2, 3, 4, 5}, 0, 7},
        {"shared corners", 4, {0, 1, 2, 0, 2, 3}, 0, 4},
        {"shared corners, a range a triangle", 4, {0, 1, 2, 0, 2, 3}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QnGePoint> points;
        // x grows by one from point to point, so no two points coincide and a corner drawn at the
        // wrong point shows up. Point 2, for example, is (500002, 3500004, 4).
        for (int32_t j = 0; j < c.points; ++j)
            points.emplace_back(500000 + j, 3500000 + (j * j) % 5, 2 * (j % 3));
        bool split = false;
        // Counted references keep the original arrays alive after the split. If they were freed, a
        // new array could take an old address and the pointer comparisons below would mean
        // nothing.
        osg::ref_ptr<osg::Array> vertexArray, normalArray;
        std::vector<osg::Vec3f> normalsBefore;
        // Declared ahead of the call because the callback uses it. The pointer is set when
        // appendShape() returns, so the callback must not run before that.
        TestShape* shape = nullptr;
        shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                auto* lumevarGeometry = static_cast<QnLumevarGeometry*>(g);
                // The number of drawables before the mesh is built is also the index of the one it
                // adds.
                const unsigned before = lumevarGeometry->geode()->getNumDrawables();
                const int built =
                    g->texturedTriMesh(points.data(), c.points, nullptr, c.corners.data(),
                                       int32_t(c.corners.size()), 1.0, VyDbCmColor(255, 255, 255));
                osg::Geometry* drawn = lumevarGeometry->geode()->getDrawable(before)->asGeometry();
                vertexArray = drawn->getVertexArray();
                normalArray = drawn->getNormalArray();
                const auto* normals = dynamic_cast<const osg::Vec3Array*>(normalArray.get());
                // With a null cast the list stays empty, and the size check after the draw stops
                // the test before any normal is read from it.
                if (normals)
                    normalsBefore.assign(normals->begin(), normals->end());
                split = lumevarGeometry->splitOperationGeometry(c.perRange);
                // Slicing off and regenerated on is the state in which a draw records no range of
                // its own, as the test before this one shows. The records counted below are then
                // those of the split.
                shape->SetIsSliceGeom(false);
                shape->SetIsCalcRegenedTri(true);
                return built;
            },
            VyDbCmColor(255, 255, 255));
        handOver();
        ASSERT_TRUE(split);
        ASSERT_EQ(normalsBefore.size(), size_t(c.points));
        const std::vector<void*>& records = *shape->GetEntityOperGeomMap();
        // Both triangles when perRange is 0, which gives 2 / 2 = 1 record; a range a triangle
        // gives 2 / 1 = 2.
        const size_t perRange = c.perRange > 0 ? size_t(c.perRange) : 2;
        ASSERT_EQ(records.size(), 2 / perRange);
        const bool keepsArrays = records.size() == 1;
        for (size_t r = 0; r < records.size(); ++r) {
            const auto* range = static_cast<const OperGeoRecord*>(records[r]);
            ASSERT_EQ(range->first.length(), 2);
            EXPECT_EQ(range->first[0], int32_t(r * perRange));
            ASSERT_EQ(range->first[1], int32_t(perRange));
            auto* g = static_cast<osg::Geometry*>(range->extra);
            // Compares addresses, not contents: a single range must hold the very arrays of the
            // drawn mesh, while several ranges must each have others.
            EXPECT_EQ(g->getVertexArray() == vertexArray.get(), keepsArrays);
            EXPECT_EQ(g->getNormalArray() == normalArray.get(), keepsArrays);
            const auto* normals = dynamic_cast<const osg::Vec3Array*>(g->getNormalArray());
            ASSERT_NE(normals, nullptr);
            ASSERT_EQ(g->getVertexArray()->getNumElements(), c.vertices);
            ASSERT_EQ(normals->size(), c.vertices);
            ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
            const unsigned count = 3 * unsigned(perRange);
            ASSERT_EQ(g->getPrimitiveSet(0)->getNumIndices(), count);
            for (unsigned k = 0; k < count; ++k) {
                // Corner k of range r stands at r * count + k in the full list. With shared
                // corners and a range a triangle, r = 1 and k = 2 give entry 5, which is point 3.
                const int32_t point = c.corners[r * count + k];
                // Checked first, since the index is used on the vertices and normals below.
                ASSERT_LT(cornerVertex(g, k), c.vertices);
                const osg::Vec3d at = worldCorner(g, k);
                EXPECT_NEAR(at.x(), points[size_t(point)].x, 1e-6) << k;
                EXPECT_NEAR(at.y(), points[size_t(point)].y, 1e-6) << k;
                EXPECT_NEAR(at.z(), points[size_t(point)].z, 1e-6) << k;
                // Exact, because a split has to carry the normals over. Working them out again
                // from the fewer triangles of one range could change a smoothed normal.
                EXPECT_EQ((*normals)[cornerVertex(g, k)], normalsBefore[size_t(point)]) << k;
            }
        }
    }
}

TEST_F(LumevarSceneTest, TriangleRangesFilledAgainFromTheEntityStayAtSurveyCoordinates)
{
    auto* mesh = new TestMesh;
    mesh->textured = true;
    mesh->setRectangle(500000, 3500000, 10, 2, 1);
    db->addWqDbEntity(mesh);
    handOver();
    // The first draw has to leave a range, because the update below fills that one again.
    ASSERT_EQ(mesh->GetEntityOperGeomMap()->size(), 1u);

    // The entity's own triangles, the rectangle raised by 5, fill its
    // triangle range again without a new draw.
    for (const QnGePoint& p : {QnGePoint(500000, 3500000, 15), QnGePoint(500002, 3500000, 15),
                               QnGePoint(500002, 3500001, 15), QnGePoint(500000, 3500001, 15)})
        mesh->Get3dPtrArrayOriginal()->append(new QnGePoint(p));
    // Face indices count from 0 into the points just appended, and divide the rectangle along the
    // same diagonal as the drawn one.
    mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 1, 2});
    mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 2, 3});
    // This flag and the arrays above must all be in place before the node is updated, since the
    // update works from them.
    mesh->SetRegenButNoAllCreateGeometry(true);
    updateOsgNode(dynamic_cast<QnGsOsgNode*>(mesh->gsNode()));
    auto* geometry = static_cast<osg::Geometry*>(mesh->GetEntityOperGeom());
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->getVertexArray()->getNumElements(), 4u);
    ASSERT_EQ(geometry->getPrimitiveSet(0)->getNumIndices(), 6u);
    // Corner 2 is the third appended point. Its height of 15, where the draw had 10, shows that
    // the vertices really were replaced.
    const osg::Vec3d corner = worldCorner(geometry, 2);
    EXPECT_NEAR(corner.x(), 500002, 1e-6);
    EXPECT_NEAR(corner.y(), 3500001, 1e-6);
    EXPECT_NEAR(corner.z(), 15, 1e-6);
}
