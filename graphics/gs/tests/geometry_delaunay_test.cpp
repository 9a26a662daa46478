// Delaunay meshes of point sets: triangle counts by the hull formula, the
// empty-circle property checked by hand, constraint polylines kept as edges
// where the plain triangulation would cross them, and survey coordinates.
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <set>

#include <osg/Geometry>
#include <osg/PolygonMode>

#include "GeoMeshEngine.h"
#include "QnLumevarGeometry.h"
#include "lumevar_test_support.h"
#include "texture_test_support.h"

namespace {

using Triangle = std::array<osg::Vec3d, 3>;

// The triangles of the entity's one geometry, in world coordinates.
std::vector<Triangle> trianglesOf(QnDbEntity* entity)
{
    // An entity with no node, or with a node of another kind, ends up with an empty list rather
    // than a crash, and the callers' size checks then fail.
    auto* node = dynamic_cast<QnGsOsgNode*>(entity->gsNode());
    std::vector<osg::Geometry*> geometries =
        nodesOf<osg::Geometry>(node ? node->osgNode() : nullptr);
    std::vector<Triangle> out;
    if (geometries.size() != 1)
        return out;
    // Exactly one geometry is accepted, so triangles split over several geometries also give an
    // empty list.
    osg::Geometry* g = geometries[0];
    for (unsigned p = 0; p < g->getNumPrimitiveSets(); ++p) {
        auto* elements = dynamic_cast<osg::DrawElementsUInt*>(g->getPrimitiveSet(p));
        if (!elements || elements->getMode() != GL_TRIANGLES)
            continue;
        // Each three indices make one triangle, so 36 indices give 12. One or two left over at the
        // end are dropped.
        for (size_t i = 0; i + 2 < elements->size(); i += 3)
            out.push_back({worldVertex(g, (*elements)[i]), worldVertex(g, (*elements)[i + 1]),
                           worldVertex(g, (*elements)[i + 2])});
    }
    return out;
}

// Whether p lies strictly inside the plan circumcircle of the triangle (by
// the in-circle determinant, relative to the first corner).
bool insideCircumcircle(const Triangle& t, const osg::Vec3d& p)
{
    // A corner read back from the scene may differ from its input point by rounding, which would
    // leave a determinant near zero of either sign. Such points are taken out before the
    // determinant is formed.
    for (const osg::Vec3d& c : t)
        if ((osg::Vec2d(c.x(), c.y()) - osg::Vec2d(p.x(), p.y())).length() < 1e-4)
            return false; // a corner of its own
    double m[3][3];
    const osg::Vec3d* corners[3] = {&t[0], &t[1], &t[2]};
    for (int r = 0; r < 3; ++r) {
        // Offsets from the tested point keep the numbers small. At survey coordinates the squares
        // of the full values would be near 1e13 and swamp the differences that decide the sign.
        const double dx = corners[r]->x() - p.x(), dy = corners[r]->y() - p.y();
        m[r][0] = dx;
        m[r][1] = dy;
        m[r][2] = dx * dx + dy * dy;
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Twice the signed plan area, positive for counter-clockwise corners. The determinant changes
    // sign with the winding, so the two are read together. For corners (0,0), (2,0), (0,2) and the
    // point (1,1), turn is 4 and det is 8: inside. With two corners swapped both turn negative,
    // and the answer is the same.
    const double turn = (t[1].x() - t[0].x()) * (t[2].y() - t[0].y()) -
                        (t[1].y() - t[0].y()) * (t[2].x() - t[0].x());
    // The margin counts points on the circle itself as outside, so four points on one circle pass
    // with either diagonal.
    return (turn > 0 ? det : -det) > 1e-6;
}

// Looks for the edge in either direction, since the winding of a triangle decides which end comes
// first. Ends are compared in all three coordinates, heights included.
bool hasEdge(const std::vector<Triangle>& triangles, const osg::Vec3d& a, const osg::Vec3d& b)
{
    auto same = [](const osg::Vec3d& p, const osg::Vec3d& q) { return (p - q).length() < 1e-6; };
    for (const Triangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const osg::Vec3d& u = t[size_t(k)];
            const osg::Vec3d& v = t[size_t((k + 1) % 3)];
            if ((same(u, a) && same(v, b)) || (same(u, b) && same(v, a)))
                return true;
        }
    return false;
}

// The Delaunay builders need a mesh engine, which is set for the whole process. It is installed
// after the base set-up and taken away before the base tear-down, so tests on the plain scene
// fixture do not inherit it.
class DelaunayMeshTest : public LumevarSceneTest {
protected:
    void SetUp() override
    {
        LumevarSceneTest::SetUp();
        Vask::installInHouseMeshEngine();
    }
    void TearDown() override
    {
        Vask::setMeshEngine(nullptr);
        LumevarSceneTest::TearDown();
    }

    // Appends a shape whose draw function runs build and stores its answer in result, then hands
    // the scene over so that the drawing takes place. The builder is copied into the shape, but
    // result is held by reference and must live as long as the shape may be drawn. Callers start
    // it at -1, which tells a builder that never ran from one that answered 0.
    TestShape* draw(std::function<int(QnGiWorldGeometry*)> build, int& result)
    {
        TestShape* shape =
            appendShape([&result, build](QnGiWorldGeometry* g) { return result = build(g); },
                        VyDbCmColor(0, 128, 0));
        handOver();
        return shape;
    }
};

} // namespace

TEST_F(DelaunayMeshTest, PointSetsGiveTheDelaunayTrianglesOfTheirHull)
{
    // Four hull corners and five points inside: 2n - 2 - h = 12 triangles,
    // here at survey coordinates.
    const osg::Vec3d o(500000, 3500000, 120);
    const double plan[9][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 2},
                               {7, 3}, {6, 7},  {2, 6},   {5, 5.2}};
    std::vector<QnGePoint> points;
    for (const auto& p : plan)
        points.emplace_back(o.x() + p[0], o.y() + p[1], o.z() + 0.1 * p[0]);
    int result = -1;
    TestShape* shape = draw(
        [&](QnGiWorldGeometry* g) {
            return g->delaunayTriangulate(points.data(), int32_t(points.size()),
                                          VyDbCmColor(0, 128, 0));
        },
        result);
    ASSERT_EQ(result, 1);
    const std::vector<Triangle> triangles = trianglesOf(shape);
    ASSERT_EQ(triangles.size(), 12u);
    // Collects the plan offsets rounded to whole units. The nine points stay distinct when
    // rounded, (5, 5.2) becoming (5, 5), so nine entries mean that every point is a corner of some
    // triangle.
    std::set<std::pair<double, double>> used;
    for (const Triangle& t : triangles) {
        // All nine points are tried against each triangle; its own three corners are passed over
        // inside the check.
        for (const QnGePoint& p : points)
            EXPECT_FALSE(insideCircumcircle(t, osg::Vec3d(p.x, p.y, p.z)))
                << p.x - o.x() << " " << p.y - o.y();
        for (const osg::Vec3d& c : t) {
            used.insert({std::round(c.x() - o.x()), std::round(c.y() - o.y())});
            // Heights are kept with the points, in double precision.
            EXPECT_NEAR(c.z(), o.z() + 0.1 * (c.x() - o.x()), 1e-6);
        }
    }
    EXPECT_EQ(used.size(), 9u);
}

TEST_F(DelaunayMeshTest, ConstraintPolylinesStayEdgesOfTheMesh)
{
    // The plain triangulation joins (1, 5) and (9, 5) across the middle; the
    // polyline from (5, 0.5) to (5, 9.5), the last two points, must cut that
    // edge away instead.
    std::vector<QnGePoint> points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                                     {1, 5, 0}, {9, 5, 0},  {5, 0.5, 0}, {5, 9.5, 0}};
    int plainResult = -1, constrainedResult = -1;
    TestShape* plain = draw(
        [&](QnGiWorldGeometry* g) {
            return g->delaunayTriangulate(points.data(), 8, VyDbCmColor(0, 128, 0));
        },
        plainResult);
    // Loop sizes count points from the tail of the list: with 8 points and one loop of 2, the
    // first six are free and the last two form the polyline.
    const int32_t loop[1] = {2};
    TestShape* constrained = draw(
        [&](QnGiWorldGeometry* g) {
            return g->delaunayMesh(points.data(), 8, loop, 1, VyDbCmColor(0, 128, 0));
        },
        constrainedResult);
    ASSERT_EQ(plainResult, 1);
    ASSERT_EQ(constrainedResult, 1);
    const std::vector<Triangle> a = trianglesOf(plain);
    const std::vector<Triangle> b = trianglesOf(constrained);
    // n = 8 with a hull of 4: 10 triangles either way.
    EXPECT_EQ(a.size(), 10u);
    EXPECT_EQ(b.size(), 10u);
    // The circle about (5, 5) through (1, 5) and (9, 5) has radius 4, and the other two points lie
    // 4.5 away, so the plain mesh keeps this edge. The polyline crosses it at (5, 5), so a mesh
    // can hold only one of the two.
    EXPECT_TRUE(hasEdge(a, {1, 5, 0}, {9, 5, 0}));
    EXPECT_FALSE(hasEdge(a, {5, 0.5, 0}, {5, 9.5, 0}));
    EXPECT_TRUE(hasEdge(b, {5, 0.5, 0}, {5, 9.5, 0}));
    EXPECT_FALSE(hasEdge(b, {1, 5, 0}, {9, 5, 0}));

    // Only a polyline, no free points: its own points are triangulated.
    const QnGePoint corner[3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    // The one loop takes all three points, which leaves no free ones.
    const int32_t three[1] = {3};
    int loopOnly = -1;
    TestShape* lone = draw(
        [&](QnGiWorldGeometry* g) {
            return g->delaunayMesh(corner, 3, three, 1, VyDbCmColor(0, 128, 0));
        },
        loopOnly);
    EXPECT_EQ(loopOnly, 1);
    EXPECT_EQ(trianglesOf(lone).size(), 1u);

    // Loops longer than the point list, negative sizes, too few points.
    const int32_t tooLong[1] = {9};
    // These sizes add up to 2, which would fit the eight points, so a check of the sum alone would
    // let them through; the negative size has to be refused by itself.
    const int32_t negative[2] = {4, -2};
    // Filled inside the draw function. If that never ran, the list would stay empty and the
    // comparison with four zeros would fail too.
    std::vector<int> refused;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            refused = {g->delaunayMesh(points.data(), 8, tooLong, 1, VyDbCmColor()),
                       g->delaunayMesh(points.data(), 8, negative, 2, VyDbCmColor()),
                       g->delaunayMesh(points.data(), 1, nullptr, 0, VyDbCmColor()),
                       g->delaunayTriangulate(points.data(), 1, VyDbCmColor())};
            return 1;
        },
        VyDbCmColor());
    handOver();
    EXPECT_EQ(refused, std::vector<int>(4, 0));
}

TEST_F(DelaunayMeshTest, TriangleBuildersDrawInLinesWhenAskedForAWireframe)
{
    // Four points of a square with two triangles over them.
    const QnGePoint square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const QnGePoint* pointers[3] = {&square[0], &square[1], &square[2]};
    // The square cut along the diagonal from point 0 to point 2. The same array serves builders
    // that count triangles and builders that count indices.
    const int32_t two[6] = {0, 1, 2, 0, 2, 3};
    // The whole square is one polyline, with no free points.
    const int32_t loop[1] = {4};
    const QnGiTriangleRecord record = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    const VyDbCmColor green(0, 128, 0);
    using Build = std::function<int(QnGiWorldGeometry*, int32_t)>;
    // Each entry wraps one builder behind the same signature, so the loop below can run them all
    // with different wireframe values. A new triangle builder with that argument only needs a line
    // here.
    const std::pair<const char*, Build> builders[] = {
        {"constrainedTriangles",
         [&](QnGiWorldGeometry* g, int32_t w) {
             // The count here is of triangles, 2, where the indexed builders below take the 6
             // indices.
             return g->constrainedTriangles(square, 4, two, 2, green, w);
         }},
        {"indexedTriangles",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->indexedTriangles(square, 4, two, 6, green, w);
         }},
        {"constrainedMesh",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->constrainedMesh(square, 4, two, 6, green, w);
         }},
        {"delaunayMesh", [&](QnGiWorldGeometry* g,
                             int32_t w) { return g->delaunayMesh(square, 4, loop, 1, green, w); }},
        {"delaunayTriangulate",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->delaunayTriangulate(square, 4, green, w);
         }},
        {"indexedMesh", [&](QnGiWorldGeometry* g,
                            int32_t w) { return g->indexedMesh(square, 4, two, 6, green, w); }},
        {"trianglesFromPointers",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->trianglesFromPointers(pointers, 3, green, w);
         }},
        {"trianglesFromPoints",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->trianglesFromPoints(square, 3, green, w);
         }},
        {"triangle",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->triangle(square[0], square[1], square[2], green, w);
         }},
        {"triangleBack",
         [&](QnGiWorldGeometry* g, int32_t w) {
             return g->triangleBack(square[0], square[1], square[2], green, w);
         }},
        {"triangleRecord",
         [&](QnGiWorldGeometry* g, int32_t w) { return g->triangleRecord(record, green, w); }},
    };
    for (const auto& [name, build] : builders) {
        // 0 asks for filled triangles; 1 and 7 check that other nonzero values ask for lines as
        // well.
        for (int32_t wire : {0, 1, 7}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(wire));
            int result = -1;
            // A lambda cannot capture a structured binding before C++20, so the builder is copied
            // into a plain variable first.
            const Build once = build;
            TestShape* shape =
                draw([once, wire](QnGiWorldGeometry* g) { return once(g, wire); }, result);
            EXPECT_EQ(result, 1);
            osg::Geode* geode = entityGeodeOf(shape);
            ASSERT_NE(geode, nullptr);
            ASSERT_EQ(geode->getNumDrawables(), 1u);
            // The drawable may have no state set at all, which counts the same as one without a
            // polygon mode.
            const osg::StateSet* state = geode->getDrawable(0)->getStateSet();
            const auto* mode = state ? dynamic_cast<const osg::PolygonMode*>(
                                           state->getAttribute(osg::StateAttribute::POLYGONMODE))
                                     : nullptr;
            if (wire == 0) {
                // Filled drawing sets no polygon mode of its own, rather than setting FILL
                // explicitly.
                EXPECT_EQ(mode, nullptr);
                continue;
            }
            ASSERT_NE(mode, nullptr);
            // Both faces are checked, since a mode set on one side only would leave the triangles
            // filled when seen from the other.
            EXPECT_EQ(mode->getMode(osg::PolygonMode::FRONT), osg::PolygonMode::LINE);
            EXPECT_EQ(mode->getMode(osg::PolygonMode::BACK), osg::PolygonMode::LINE);
        }
    }
}

// Runs on the plain scene fixture without a mesh engine, because the triangles are given and
// nothing has to be triangulated.
TEST_F(LumevarSceneTest, MeshesFromArraysKeepTheirPointsNormalsAndTriangles)
{
    // At 3.4e6 a float moves in steps of 0.25, so the 1e-6 tolerances below hold only if the world
    // position is rebuilt in double precision.
    const QnGePoint points[4] = {QnGePoint(5e5, 3.4e6, 10), QnGePoint(5e5 + 2, 3.4e6, 10),
                                 QnGePoint(5e5 + 2, 3.4e6 + 2, 11), QnGePoint(5e5, 3.4e6 + 2, 11)};
    const QnGeVector normals[4] = {QnGeVector(0, 0, 1), QnGeVector(0, 0.6, 0.8),
                                   QnGeVector(0, 0.6, 0.8), QnGeVector(0, 0, 1)};
    // With four points, index 9 is out of range. Only that triangle is dropped: the call still
    // answers 1 and the other two triangles, six indices, are drawn.
    const int32_t triangles[9] = {0, 1, 2, 0, 2, 3, 0, 2, 9}; // the last names no point
    int answers[4] = {-1, -1, -1, -1};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            // The array and box builders are reached through the module's own geometry class, so
            // the cast relies on the scene drawing with that class.
            auto* lg = static_cast<QnLumevarGeometry*>(g);
            answers[0] = lg->meshFromArrays(points, 1, normals, 1, triangles, 3);
            answers[1] = lg->meshFromArrays(points, 4, normals, 4, triangles, 9);
            // Boxes: the height reaches up to the second point.
            answers[2] = lg->boxWithTexture(points[0], QnGePoint(5e5 + 1, 3.4e6, 15), 1, 1);
            // The second point is 5 below the base at 10, so the height would be -5.
            answers[3] = lg->boxWithTexture(points[0], QnGePoint(5e5, 3.4e6, 5), 1, 1);
            return 1;
        },
        VyDbCmColor(10, 20, 30));
    handOver();
    EXPECT_EQ(answers[0], 0); // one point is no mesh
    EXPECT_EQ(answers[1], 1);
    EXPECT_EQ(answers[2], 1);
    EXPECT_EQ(answers[3], 0); // below the base: no height
    auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
    const std::vector<osg::Geometry*> drawn = nodesOf<osg::Geometry>(node->osgNode());
    // One geometry for the mesh and six for the accepted box; the two refused calls must leave
    // nothing behind.
    ASSERT_EQ(drawn.size(), 1u + 6u);
    osg::Geometry* mesh = drawn[0];
    // As an operation geometry it is drawn indexed over its four points:
    // every corner its point and its normal.
    ASSERT_EQ(mesh->getVertexArray()->getNumElements(), 4u);
    ASSERT_EQ(mesh->getPrimitiveSet(0)->getNumIndices(), 6u);
    // Corner k can be matched with triangles[k] because the dropped triangle is the last one, so
    // the first six indices keep their places.
    for (unsigned k = 0; k < 6; ++k) {
        const int32_t i = triangles[k];
        const osg::Vec3d p = worldCorner(mesh, k);
        EXPECT_NEAR(p.x(), points[i].x, 1e-6);
        EXPECT_NEAR(p.y(), points[i].y, 1e-6);
        EXPECT_NEAR(p.z(), points[i].z, 1e-6);
        const osg::Vec3 n =
            (*static_cast<const osg::Vec3Array*>(mesh->getNormalArray()))[cornerVertex(mesh, k)];
        // The x part is 0 in all the given normals, so y and z are enough to tell them apart.
        EXPECT_NEAR(n.y(), normals[i].y, 1e-6) << k;
        EXPECT_NEAR(n.z(), normals[i].z, 1e-6) << k;
    }
    // The box stands 5 above its base.
    double top = -1e9;
    // Starts at 1 to skip the mesh, so the highest point is taken from the box alone.
    for (size_t k = 1; k < drawn.size(); ++k)
        for (unsigned i = 0; i < drawn[k]->getVertexArray()->getNumElements(); ++i)
            top = std::max(top, worldVertex(drawn[k], i).z());
    EXPECT_NEAR(top, 15.0, 1e-6);
}
