// Meshes of imported building models: parts with their own normals, parts
// placed by matrices (one transform when all matrices agree) and the
// geometry text file with its record and number rules.
#include <cmath>
#include <fstream>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>

#include "entity_group.h"
#include "QnGeMatrix.h"
#include "QnGeVector.h"
#include "QnLumevarGeometry.h"
#include "lumevar_test_support.h"

namespace {

// Checks meshes made of parts, with or without matrices, and meshes read from geometry text files.
// Apart from the line parser, which is tested on its own, the work goes through draw(): it hands a
// callback to a new entity, runs the draw and returns the entity's scene node. The callback calls
// one of the mesh functions and can keep its answer in a captured variable. The tests then count
// the transforms and geometries under the node and compare world positions with values worked out
// by hand. The file readers also fill arrays owned by the caller, which are checked beside the
// scene.
void expectNear(const osg::Vec3d& got, const osg::Vec3d& want, double tol = 1e-6)
{
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
    EXPECT_NEAR(got.z(), want.z(), tol);
}

// A quarter turn about +z ((x, y) -> (-y, x), row vectors), then the move.
QnGeMatrix turnAndMove(double x, double y, double z)
{
    // Only the upper 2x2 block is overwritten below, so the move in row 3 stays. A row vector (1,
    // 0, 0) picks row 0 and becomes (0, 1, 0), and (0, 1, 0) picks row 1 and becomes (-1, 0, 0).
    QnGeMatrix m = translation(x, y, z);
    m(0, 0) = 0;
    m(0, 1) = 1;
    m(1, 0) = -1;
    m(1, 1) = 0;
    return m;
}

// Adds to the scene fixture a one-call draw and a temporary folder for the input files of the file
// readers.
class GeometryPartsTest : public LumevarSceneTest {
protected:
    // Draws one entity through the function; its scene node.
    osg::Group* draw(std::function<int(QnGiWorldGeometry*)> build)
    {
        TestShape* shape = appendShape(std::move(build), VyDbCmColor(200, 200, 200));
        // The callback has run when this returns, so what it captured by reference is filled by
        // the time draw() gives back the node.
        handOver();
        return groupOf(shape);
    }

    // Returns the full path as a wide string, the form the file readers are called with.
    std::wstring writeFile(const std::string& name, const std::string& text)
    {
        const std::filesystem::path file = folder.path() / name;
        // Binary mode keeps the line ends as given, so a test can mix \r\n and \n. The stream is a
        // temporary that closes at the end of the statement, and the file is complete before
        // anything reads it.
        std::ofstream(file, std::ios::binary) << text;
        return file.wstring();
    }

    TempFolder folder{"lumevar_parts"};
};

} // namespace

// The first letters of a line choose its kind: "vn" counts as a vertex and "mrow" as a matrix row,
// while a t needs its second letter, so "tr" and "te" are known and "tx" is not. Face, texture and
// colour lines report no numbers even when some follow.
TEST(GeometryTextFile, RecordKindsAndNumberFields)
{
    struct Case {
        const char* line;
        // The expected record kind, or -1 for a line that is no record.
        int code;
        std::vector<double> numbers;
    };
    // A token with a foreign character is dropped whole, so "12abc" gives nothing. One made of
    // number characters gives the part that reads as a number: "1-2" is 1, "3e" is 3 and "4.5.6"
    // is 4.5. Of twelve numbers the first ten are kept.
    const Case cases[] = {
        {"v 1 2 3", QnLumevarGeometry::kVertexRecord, {1, 2, 3}},
        {"v 1,2,3", QnLumevarGeometry::kVertexRecord, {1, 2, 3}},
        // After a comma and a space the token starts with the space.
        {"v 1, 2, 3", QnLumevarGeometry::kVertexRecord, {1}},
        {"f 1/2/3 4/5/6 7/8/9", QnLumevarGeometry::kFaceRecord, {}},
        {"vn 0 0 1", QnLumevarGeometry::kVertexRecord, {0, 0, 1}},
        {"mrow 1 0 0 0", QnLumevarGeometry::kMatrixRowRecord, {1, 0, 0, 0}},
        {"tr   ", QnLumevarGeometry::kTriangleRecord, {}},
        {"te 1 2", QnLumevarGeometry::kTextureRecord, {}},
        {"c 1 2", QnLumevarGeometry::kColourRecord, {}},
        {"tx 1 2", -1, {}},
        {"", -1, {}},
        {"# v 1 2 3", -1, {}},
        {"v 1e3 -2.5E-1 .5", QnLumevarGeometry::kVertexRecord, {1000, -0.25, 0.5}},
        {"v 12abc 3 4", QnLumevarGeometry::kVertexRecord, {3, 4}},
        {"v 1 2 3 4 5 6 7 8 9 10 11 12",
         QnLumevarGeometry::kVertexRecord,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"v 1-2 3e 4.5.6", QnLumevarGeometry::kVertexRecord, {1, 3, 4.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        double values[QnLumevarGeometry::kMaxLineNumbers] = {};
        // Not 0, so that a line without numbers passes only if the parser itself sets the count.
        int count = -1;
        EXPECT_EQ(QnLumevarGeometry::parseGeometryTextLine(c.line, values, &count), c.code);
        ASSERT_EQ(count, int(c.numbers.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_DOUBLE_EQ(values[i], c.numbers[size_t(i)]);
    }
    // The decimal reader never refuses its text: an exponent without digits is ignored, so "-.5e"
    // is -0.5, and text without digits before the exponent gives 0.
    EXPECT_DOUBLE_EQ(QnLumevarGeometry::parseDecimal("1e-2"), 0.01);
    EXPECT_DOUBLE_EQ(QnLumevarGeometry::parseDecimal("-"), 0.0);
    EXPECT_DOUBLE_EQ(QnLumevarGeometry::parseDecimal("-.5e"), -0.5);
    EXPECT_DOUBLE_EQ(QnLumevarGeometry::parseDecimal("E5"), 0.0);
    // A token longer than 99 characters is dropped whole.
    const std::string longLine = "v " + std::string(100, '1') + " 7";
    double values[QnLumevarGeometry::kMaxLineNumbers] = {};
    int count = 0;
    QnLumevarGeometry::parseGeometryTextLine(longLine.c_str(), values, &count);
    // The token after the dropped one is still read and takes the first place, so a dropped token
    // leaves no gap.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(values[0], 7);
}

TEST_F(GeometryPartsTest, InstancedFileGroupsPartsUnderTheirMatrices)
{
    // Triangles before any matrix are placed by the identity; each group of
    // four matrix rows then places the triangles that follow it.
    const std::wstring path = writeFile("parts.txt", "tr 0 0 0 1 0 0 0 1 0\r\n"
                                                     "m 0 1 0 0\n"
                                                     "m -1 0 0 0\n"
                                                     "m 0 0 1 0\n"
                                                     "m 10 20 0 1\n"
                                                     "tr 0 0 0 1 0 0 0 1 0\n"
                                                     "n 0 0 1 0 0 1 0 0 1\n"
                                                     "tr 0 0 5 1 0 5 0 1 5\n"
                                                     "m 1 0 0 0\nm 0 1 0 0\nm 0 0 1 0\n"
                                                     "m 500000 3500000 7 1\n"
                                                     "tr 0 0 0 0 1 0 1 0 0\n");
    // Declared outside the callback so that they can be read after the draw. The last argument of
    // the call, 16, is the room in the vertex and normal arrays, of which the four triangles need
    // 12.
    QnGePoint vertices[16];
    QnGeVector normals[16];
    int32_t parts[4] = {};
    QnGeMatrix matrices[4];
    int result = -1;
    osg::Group* node = draw([&](QnGiWorldGeometry* g) {
        result = g->instancedMeshFromFile(path.c_str(), vertices, normals, parts, matrices, 16);
        return result;
    });
    ASSERT_EQ(result, 1);
    // Counts are in vertices, not triangles: one triangle before any matrix, two under the first
    // matrix and one under the second.
    EXPECT_EQ(parts[0], 3);
    EXPECT_EQ(parts[1], 6);
    EXPECT_EQ(parts[2], 3);
    EXPECT_EQ(parts[3], 0);
    EXPECT_EQ(matrices[0], QnGeMatrix());
    EXPECT_EQ(matrices[1], turnAndMove(10, 20, 0));
    EXPECT_EQ(matrices[2], translation(500000, 3500000, 7));
    // The array keeps the points as the file has them, before any matrix: entry 6 is the first
    // corner of the third triangle, 0 0 5.
    EXPECT_EQ(vertices[6].z, 5);
    // Flat normals, three per triangle; the third part turns clockwise.
    EXPECT_EQ(normals[3].z, 1);
    // The last triangle runs (0, 0, 0), (0, 1, 0), (1, 0, 0), and the cross product of its sides
    // is (0, 0, -1).
    EXPECT_EQ(normals[11].z, -1);

    const auto transforms = nodesOf<osg::PositionAttitudeTransform>(node);
    // One transform for each part, the identity part included.
    ASSERT_EQ(transforms.size(), 3u);
    const auto geometries = nodesOf<osg::Geometry>(node);
    ASSERT_EQ(geometries.size(), 3u);
    // (1, 0, 0) turned a quarter about z is (0, 1, 0), then moved.
    expectNear(worldVertex(geometries[0], 1), osg::Vec3d(1, 0, 0));
    expectNear(worldVertex(geometries[1], 1), osg::Vec3d(10, 21, 0));
    // Vertex 5 of this part is (0, 1, 5); the quarter turn makes it (-1, 0, 5), and the move by
    // (10, 20, 0) gives (9, 20, 5).
    expectNear(worldVertex(geometries[1], 5), osg::Vec3d(9, 20, 5));
    expectNear(worldVertex(geometries[2], 1), osg::Vec3d(500000, 3500001, 7));
    EXPECT_EQ(geometries[1]->getNormalArray()->getBinding(), osg::Array::BIND_PER_VERTEX);

    // No triangle record, or no file: nothing, and the caller falls back.
    const std::wstring empty = writeFile("empty.txt", "v 1 2 3\nm 1 0 0 0\n");
    int results[2] = {-1, -1};
    osg::Group* none = draw([&](QnGiWorldGeometry* g) {
        results[0] =
            g->instancedMeshFromFile(empty.c_str(), vertices, normals, parts, matrices, 16);
        results[1] = g->instancedMeshFromFile((folder.path() / "missing.txt").wstring().c_str(),
                                              vertices, normals, parts, matrices, 16);
        // A single point is drawn in place of the meshes, so the node searched below belongs to an
        // entity that did draw.
        return g->points(vertices, 1);
    });
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_TRUE(nodesOf<osg::PositionAttitudeTransform>(none).empty());
}

TEST_F(GeometryPartsTest, TexturedFileMeshAveragesTheNormalsOfSharedVertices)
{
    // Faces 1 2 3 (normal +z) and 1 2 4 (normal -y) share vertices 1 and 2.
    const std::wstring path = writeFile("mesh.txt", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                                    "f 1 2 3\nf 1 2 4\nf 1 2 99\n");
    QnGePoint vertices[8];
    QnGeVector normals[8];
    int32_t indices[8] = {};
    int result = -1;
    osg::Group* node = draw([&](QnGiWorldGeometry* g) {
        result = g->texturedMeshFromFile(path.c_str(), vertices, normals, indices, 8);
        return result;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(vertices[3].z, 1);
    // The indices are handed back as the file counts them, from 1, so 4 here means vertices[3].
    EXPECT_EQ(indices[5], 4);
    // The two face normals add up to (0, -1, 1), and scaling that to length 1 gives (0, -h, h) for
    // the two shared vertices. Vertices 3 and 4 lie on one face each and keep its normal.
    const double h = std::sqrt(0.5);
    const osg::Vec3d want[4] = {{0, -h, h}, {0, -h, h}, {0, 0, 1}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i)
        expectNear(osg::Vec3d(normals[i].x, normals[i].y, normals[i].z), want[i], 1e-6);
    const auto geometries = nodesOf<osg::Geometry>(node);
    ASSERT_EQ(geometries.size(), 1u);
    // The face naming vertex 99 is left out.
    EXPECT_EQ(geometries[0]->getPrimitiveSet(0)->getNumIndices(), 6u);
    expectNear(worldVertex(geometries[0], 3), osg::Vec3d(0, 0, 1));

    // A file without faces builds no mesh and still answers 1.
    const std::wstring bare = writeFile("bare.txt", "v 0 0 0\n");
    osg::Group* plain = draw([&](QnGiWorldGeometry* g) {
        result = g->texturedMeshFromFile(bare.c_str(), vertices, normals, indices, 8);
        return g->points(vertices, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(nodesOf<osg::Geometry>(plain).size(), 1u); // the point only
}

TEST_F(GeometryPartsTest, PartsShareOneTransformOnlyWhenAllMatricesAgree)
{
    // Three parts of one triangle each, at heights 0, 1 and 2.
    QnGePoint vertices[9];
    QnGeVector normals[9];
    for (int k = 0; k < 3; ++k) {
        vertices[3 * k] = QnGePoint(0, 0, k);
        vertices[3 * k + 1] = QnGePoint(1, 0, k);
        vertices[3 * k + 2] = QnGePoint(0, 1, k);
        for (int i = 0; i < 3; ++i)
            normals[3 * k + i] = QnGeVector(0, 0, 1);
    }
    // Vertices in each part, one triangle apiece.
    const int32_t counts[3] = {3, 3, 3};
    QnGeMatrix close = turnAndMove(100, 0, 0);
    close(3, 0) += 5e-11; // equal within the tolerance
    const QnGeMatrix same[3] = {turnAndMove(100, 0, 0), turnAndMove(100, 0, 0), close};
    osg::Group* shared = draw([&](QnGiWorldGeometry* g) {
        return g->instancedPartMeshes(vertices, normals, counts, 3, same);
    });
    ASSERT_EQ(nodesOf<osg::PositionAttitudeTransform>(shared).size(), 1u);
    const auto one = nodesOf<osg::Geometry>(shared);
    // The merged parts share one geometry but keep a primitive set each. The third starts behind
    // two parts of three vertices, at 6.
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0]->getNumPrimitiveSets(), 3u);
    EXPECT_EQ(static_cast<osg::DrawArrays*>(one[0]->getPrimitiveSet(2))->getFirst(), 6);
    // Vertex 7 is (1, 0, 2), the second corner of the third part: turned to (0, 1, 2) and then
    // moved by 100 along x.
    expectNear(worldVertex(one[0], 7), osg::Vec3d(100, 1, 2));

    // Two matrices still agree, but a single odd one is enough to give all three parts a transform
    // of their own.
    const QnGeMatrix apart[3] = {turnAndMove(100, 0, 0), turnAndMove(100, 0, 0),
                                 translation(0, 0, 50)};
    osg::Group* separate = draw([&](QnGiWorldGeometry* g) {
        return g->instancedPartMeshes(vertices, normals, counts, 3, apart);
    });
    EXPECT_EQ(nodesOf<osg::PositionAttitudeTransform>(separate).size(), 3u);
    const auto three = nodesOf<osg::Geometry>(separate);
    ASSERT_EQ(three.size(), 3u);
    expectNear(worldVertex(three[1], 1), osg::Vec3d(100, 1, 1));
    // This part is just raised: (1, 0, 2) goes up by 50 to height 52.
    expectNear(worldVertex(three[2], 1), osg::Vec3d(1, 0, 52));

    // Parts without transforms: one geode each, drawn where they are.
    osg::Group* plain =
        draw([&](QnGiWorldGeometry* g) { return g->partMeshes(vertices, normals, counts, 3); });
    const auto parts = nodesOf<osg::Geometry>(plain);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(nodesOf<osg::PositionAttitudeTransform>(plain).empty());
    expectNear(worldVertex(parts[2], 2), osg::Vec3d(0, 1, 2));
    EXPECT_EQ((*static_cast<osg::Vec3Array*>(parts[2]->getNormalArray()))[0], osg::Vec3(0, 0, 1));
}

// The first half passes neither normals nor part counts and lets the call work them out. The
// second half passes arrays whose sizes do not fit together, which must answer 0.
TEST_F(GeometryPartsTest, SinglePartMeshesAndArraysThatDoNotFit)
{
    QnGePoint vertices[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    int32_t partCounts[2] = {};
    int32_t partCount = 0;
    osg::Group* node = draw([&](QnGiWorldGeometry* g) {
        // Entering with a part count of 0, the call treats all six vertices as one part and writes
        // that back, so partCount becomes 1 and partCounts[0] becomes 6.
        return g->meshWithNormals(vertices, 6, partCounts, partCount, nullptr);
    });
    EXPECT_EQ(partCount, 1);
    EXPECT_EQ(partCounts[0], 6);
    const auto geometries = nodesOf<osg::Geometry>(node);
    ASSERT_EQ(geometries.size(), 1u);
    const auto& n = *static_cast<osg::Vec3Array*>(geometries[0]->getNormalArray());
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[2], osg::Vec3(0, 0, 1));
    // The second triangle has sides (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0). Its
    // normal is flat and not blended with the first, although both have a corner at the origin.
    EXPECT_EQ(n[3], osg::Vec3(0, 1, 0));

    QnGeVector normals[6];
    const int32_t indices[6] = {1, 2, 3, 4, 5, 6};
    const int32_t negative[1] = {-3};
    std::vector<int> results;
    draw([&](QnGiWorldGeometry* g) {
        // In turn: five normals for six vertices, no indices at all, and a part of -3 vertices in
        // both part calls, the second also without matrices.
        results = {
            g->indexedMeshWithNormals(vertices, 6, normals, 5, indices, 6),
            g->indexedMeshWithNormals(vertices, 6, normals, 6, indices, 0),
            g->partMeshes(vertices, normals, negative, 1),
            g->instancedPartMeshes(vertices, normals, negative, 1, nullptr),
        };
        // Six normals for six vertices and indices from 1 to 6 fit together, so this call differs
        // from the first refused one in the number of normals alone.
        return g->indexedMeshWithNormals(vertices, 6, normals, 6, indices, 6);
    });
    EXPECT_EQ(results, std::vector<int>(results.size(), 0));
}
