// Smooth normals of drawn triangle meshes: the same numbers, bit for bit, as
// osgUtil's smoothing gives the same geometry.
#include <cmath>
#include <vector>

#include <osgUtil/SmoothingVisitor>

#include "lumevar_test_support.h"

namespace {

// The normals osgUtil computes for a copy of the geometry's vertices and
// triangles.
osg::ref_ptr<osg::Vec3Array> referenceNormals(const osg::Geometry& drawn)
{
    osg::ref_ptr<osg::Geometry> copy = new osg::Geometry;
    copy->setVertexArray(
        new osg::Vec3Array(*static_cast<const osg::Vec3Array*>(drawn.getVertexArray())));
    for (unsigned p = 0; p < drawn.getNumPrimitiveSets(); ++p)
        copy->addPrimitiveSet(static_cast<osg::PrimitiveSet*>(
            drawn.getPrimitiveSet(p)->clone(osg::CopyOp::DEEP_COPY_ALL)));
    osgUtil::SmoothingVisitor::smooth(*copy, osg::PI);
    return dynamic_cast<osg::Vec3Array*>(copy->getNormalArray());
}

// The per-vertex normals of the first geometry drawn for the shape, after
// checking them against osgUtil's, bit for bit, one per point; null (with a
// failure) when the shape has no such normals.
const osg::Vec3Array* normalsMatchingOsgUtil(TestShape* shape, size_t pointCount)
{
    auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
    const std::vector<osg::Geometry*> geometries =
        node ? nodesOf<osg::Geometry>(node->osgNode()) : std::vector<osg::Geometry*>();
    const auto* normals =
        geometries.empty()
            ? nullptr
            : dynamic_cast<const osg::Vec3Array*>(geometries.front()->getNormalArray());
    const osg::ref_ptr<osg::Vec3Array> expected =
        normals ? referenceNormals(*geometries.front()) : nullptr;
    if (!normals || !expected.valid() || normals->size() != pointCount ||
        expected->size() != pointCount) {
        ADD_FAILURE() << "no normal per point to compare";
        return nullptr;
    }
    EXPECT_EQ(normals->getBinding(), osg::Array::BIND_PER_VERTEX);
    int mismatches = 0;
    for (size_t i = 0; i < pointCount; ++i)
        for (int a = 0; a < 3; ++a)
            if ((*normals)[i][a] != (*expected)[i][a] && ++mismatches <= 10)
                ADD_FAILURE() << "vertex " << i << " axis " << a << ": " << (*normals)[i][a]
                              << " against " << (*expected)[i][a];
    EXPECT_EQ(mismatches, 0);
    return normals;
}

} // namespace

TEST_F(LumevarSceneTest, MeshNormalsMatchOsgUtilSmoothingBitForBit)
{
    // A bumpy surface whose facets each keep three corners of their own, as
    // an STL file gives them, plus corner cases: a triangle with two corners
    // at one place and a corner at -0 where another is at +0. Drawn as a
    // mesh of moderate size, then as the same places met in the opposite
    // order (a table kept from the mesh before must not lend it its places),
    // then as a mesh too large to be grouped in one table sized up front.
    struct Case {
        const char* name;
        int cells;
        bool reversed;
    };
    for (const Case& c : {Case{"33 x 33", 33, false}, Case{"33 x 33 reversed", 33, true},
                          Case{"80 x 80", 80, false}}) {
        SCOPED_TRACE(c.name);
        WqArray<QnGePoint> points;
        WqArray<int32_t> indices;
        auto height = [](int i, int j) { return std::sin(i * 0.7) * std::cos(j * 0.45) * 2.5; };
        auto corner = [&](int i, int j) {
            indices.append(points.length());
            points.append(QnGePoint(1000.0 + i * 0.75, 2000.0 + j * 0.5, height(i, j)));
        };
        for (int k = 0; k < c.cells * c.cells; ++k) {
            const int cell = c.reversed ? c.cells * c.cells - 1 - k : k;
            const int i = cell / c.cells, j = cell % c.cells;
            corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
            corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
        // Degenerate: two corners at one place.
        corner(3, 3), corner(3, 3), corner(4, 5);
        // The scene origin is the first point rounded, (1000, 2000, 0) or
        // near it: the first and fourth of these corners meet at z = +0 and
        // z = -0.
        const int zero = points.length();
        points.append(QnGePoint(1000.0, 1999.0, 0.0));
        points.append(QnGePoint(1000.0, 1998.0, 1.0));
        points.append(QnGePoint(1001.0, 1998.0, 0.0));
        points.append(QnGePoint(1000.0, 1999.0, -0.0));
        points.append(QnGePoint(999.0, 1998.0, 0.5));
        points.append(QnGePoint(1000.0, 1997.0, 0.0));
        for (int k = 0; k < 6; ++k)
            indices.append(zero + k);

        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                return g->texturedTriMesh(points.asArrayPtr(), points.length(), nullptr,
                                          indices.asArrayPtr(), indices.length(), 0.0,
                                          VyDbCmColor(200, 120, 40));
            },
            VyDbCmColor(200, 120, 40));
        handOver();
        const osg::Vec3Array* normals = normalsMatchingOsgUtil(shape, size_t(points.length()));
        ASSERT_NE(normals, nullptr);
        int shared = 0;
        for (size_t i = 0; i < normals->size(); ++i) {
            if ((*normals)[i] != osg::Vec3f(0, 0, 0) &&
                std::fabs((*normals)[i].length() - 1) > 1e-5f)
                ADD_FAILURE() << "vertex " << i << " has a normal that is not a unit";
            shared += (*normals)[i] == (*normals)[0] ? 1 : 0;
        }
        // Corners at one place share one normal: a grid corner is held by
        // two corners of the surface (in the reversed grid the first corner
        // is an inner one, held by six).
        EXPECT_EQ(shared, c.reversed ? 6 : 2);
        const size_t zeroAt = normals->size() - 6;
        EXPECT_EQ((*normals)[zeroAt], (*normals)[zeroAt + 3]);
    }
}

// Small meshes (most entities) take another road through the position
// table; they too give osgUtil's numbers.
TEST_F(LumevarSceneTest, SmallMeshNormalsMatchOsgUtilSmoothingBitForBit)
{
    struct Case {
        const char* name;
        std::vector<QnGePoint> points;
        std::vector<int32_t> indices;
    };
    std::vector<Case> cases;
    {
        // A 3 x 3 grid sharing its inner corners, the commonest entity.
        Case grid{"grid", {}, {}};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                grid.points.emplace_back(10.0 + i * 0.5, 20.0 + j * 0.5,
                                         0.01 * ((i * 7 + j * 3) % 11));
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = j * 3 + i;
                for (int v : {a, a + 1, a + 4, a, a + 4, a + 3})
                    grid.indices.push_back(v);
            }
        cases.push_back(grid);
    }
    // Corners at +0 and -0, a degenerate triangle, and as many corners of
    // their own as the small road takes at most.
    cases.push_back({"signed zeros",
                     {{0, 1, 0}, {0, 2, 1}, {1, 2, 0}, {0, 1, -0.0}, {-1, 2, 0.5}, {0, 3, 0}},
                     {0, 1, 2, 3, 4, 5}});
    cases.push_back(
        {"degenerate", {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 1}}, {0, 1, 2, 1, 2, 3}});
    // Every place held by two corners of different triangles, at the most
    // corners compared place by place and one more.
    for (int count : {16, 18}) {
        Case twins{count == 16 ? "16 corners in pairs" : "18 corners in pairs", {}, {}};
        for (int k = 0; k < count / 2; ++k)
            twins.points.emplace_back(k * 0.5, (k % 2) * 0.75, 0.1 * k * k);
        for (int k = 0; k < count / 2; ++k)
            twins.points.push_back(twins.points[size_t((k + 1) % (count / 2))]);
        for (int k = 0; k + 2 < count; k += 2)
            for (int c : {k, k + 1, k + 2})
                twins.indices.push_back(c % count);
        cases.push_back(twins);
    }
    {
        Case facets{"64 corners", {}, {}};
        for (int k = 0; k < 64; ++k) {
            facets.points.emplace_back(k * 0.25, (k % 3) * 0.5, std::sin(k * 0.3));
            if (k % 3 == 2)
                for (int c : {k - 2, k - 1, k})
                    facets.indices.push_back(c);
        }
        cases.push_back(facets);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShape* shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                return g->indexedMesh(c.points.data(), int32_t(c.points.size()), c.indices.data(),
                                      int32_t(c.indices.size()), VyDbCmColor(90, 120, 40));
            },
            VyDbCmColor(90, 120, 40));
        handOver();
        normalsMatchingOsgUtil(shape, c.points.size());
    }
}
