// Reading drawn geometry back into an entity's graph info, and the smooth
// normals of an entity's own mesh.
#include <cmath>
#include <filesystem>
#include <limits>

#include <unistd.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "InfoVisitor.h"
#include "QnEntityGraphInfo.h"
#include "QnGsOsgNode.h"
#include "lumevar_test_support.h"

namespace {

osg::ref_ptr<osg::Geometry> triangles(std::initializer_list<osg::Vec3> corners,
                                      std::initializer_list<unsigned> indices,
                                      GLenum mode = GL_TRIANGLES)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(new osg::Vec3Array(corners.begin(), corners.end()));
    osg::ref_ptr<osg::DrawElementsUInt> e = new osg::DrawElementsUInt(mode);
    for (unsigned i : indices)
        e->push_back(i);
    g->addPrimitiveSet(e);
    return g;
}

// Reads the node back into the info with texture images written under the
// prefix; false when the prefix is refused.
bool readWithImagesUnder(osg::Node* node, const std::wstring& prefix, QnEntityGraphInfo& info)
{
    InfoVisitor reader;
    reader.setGraphInfo(&info);
    if (!reader.setImagePathPrefix(prefix))
        return false;
    node->accept(reader);
    return true;
}

std::vector<int> ints(const WqArray<int32_t>& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.length(); ++i)
        out.push_back(a[i]);
    return out;
}

QnGePoint translationOf(const QnGeMatrix& m)
{
    const double* a = m;
    return QnGePoint(a[12], a[13], a[14]);
}

} // namespace

TEST(InfoVisitorTest, GeometriesFollowEachOtherWithLocalIndices)
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    // A quad of two triangles, a line strip, a triangle, a strip of only
    // degenerate triangles.
    geode->addDrawable(triangles({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}));
    geode->addDrawable(triangles({{0, 0, 0}, {5, 5, 5}}, {0, 1}, GL_LINE_STRIP));
    osg::ref_ptr<osg::Geometry> third = triangles({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, {0, 1, 2});
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    uv->push_back(osg::Vec2(std::numeric_limits<float>::quiet_NaN(), 0.5f));
    uv->push_back(osg::Vec2(1, std::numeric_limits<float>::infinity()));
    uv->push_back(osg::Vec2(0.25f, 0.75f));
    third->setTexCoordArray(0, uv);
    geode->addDrawable(third);
    geode->addDrawable(
        triangles({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 1, 2}, GL_TRIANGLE_STRIP));

    QnEntityGraphInfo info;
    InfoVisitor reader;
    reader.setGraphInfo(&info);
    geode->accept(reader);
    EXPECT_EQ(info.subNumGeo, 2);
    EXPECT_EQ(reader.geometryNumber(), 2);
    EXPECT_EQ(ints(info.vertexCounts), (std::vector<int>{4, 3}));
    EXPECT_EQ(ints(info.indexCounts), (std::vector<int>{6, 3}));
    EXPECT_EQ(info.vertices.length(), 7);
    EXPECT_EQ(ints(info.indices), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 1, 2}));
    EXPECT_EQ(info.matrices.length(), 2);
    ASSERT_EQ(info.textureCoords.length(), 3);
    EXPECT_EQ(info.textureCoords[0].x, 0.0);
    EXPECT_EQ(info.textureCoords[0].y, 0.5);
    EXPECT_EQ(info.textureCoords[1].y, 0.0);
    // The graph info's own readers find each part.
    WqArray<QnGePoint> second;
    info.GetGeoPointsArrbyNum(2, second);
    ASSERT_EQ(second.length(), 3);
    EXPECT_EQ(second[1].x, 3.0);
}

TEST(InfoVisitorTest, PlacementSkipsTheEntityTransformWhenAsked)
{
    osg::ref_ptr<osg::MatrixTransform> outer = new osg::MatrixTransform(
        osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(5, 0, 0));
    osg::ref_ptr<osg::MatrixTransform> entity =
        new osg::MatrixTransform(osg::Matrixd::translate(10, 0, 0));
    entity->setName("QnTransEntity");
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(triangles({{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 1, 2}));
    outer->addChild(entity);
    entity->addChild(geode);

    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip);
        QnEntityGraphInfo info;
        InfoVisitor reader;
        reader.setGraphInfo(&info);
        reader.setSkipEntityTransform(skip);
        outer->accept(reader);
        ASSERT_EQ(info.matrices.length(), 1);
        // The vertex (1, 0, 0) through the placement: turned a quarter about
        // Z, then moved 5 along X; with the entity transform moved 10 first.
        const double* m = info.matrices[0];
        EXPECT_NEAR(m[0] + m[12], 5.0, 1e-12);
        EXPECT_NEAR(m[1] + m[13], skip ? 1.0 : 11.0, 1e-12);
    }
}

TEST(InfoVisitorTest, OutlinesAreCreasesAndBorders)
{
    // A flat quad: only its four border edges. A box corner of three faces
    // at right angles: nine edges (three creases, six borders).
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(triangles({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}));
    geode->addDrawable(
        triangles({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                  {0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4, 0, 4, 6, 0, 6, 3}));
    QnEntityGraphInfo info;
    InfoVisitor reader;
    reader.setGraphInfo(&info);
    reader.setCollectOutline(true);
    geode->accept(reader);
    EXPECT_EQ(ints(info.outlineCounts), (std::vector<int>{8, 18}));
    EXPECT_EQ(info.outlineMatrices.length(), 2);
    // Off without the vertices.
    QnEntityGraphInfo none;
    InfoVisitor lines;
    lines.setGraphInfo(&none);
    lines.setCollectOutline(true);
    lines.setCollectVertices(false);
    geode->accept(lines);
    EXPECT_EQ(none.outlineCounts.length(), 0);
    EXPECT_EQ(none.subNumGeo, 2); // still counted, normals and coordinates read
}

TEST(InfoVisitorTest, TextureImagesGoUnderThePrefix)
{
    TempFolder temp("lumevar_readback");
    const std::filesystem::path& folder = temp.path();
    osg::ref_ptr<osg::Geometry> g = triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    int unit = 0;
    for (const char* name : {"/models/textures/wall.png", "c:\\maps\\roof.png"}) {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
        std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 200);
        image->setFileName(name);
        g->getOrCreateStateSet()->setTextureAttributeAndModes(unit++, new osg::Texture2D(image));
    }
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g);
    QnEntityGraphInfo info;
    const std::wstring prefix = (folder / "e12_").wstring();
    ASSERT_TRUE(readWithImagesUnder(geode.get(), prefix, info));
    // Both written; the map keeps unit 0's path; no folder of the image's
    // own name leaks into the path.
    EXPECT_TRUE(std::filesystem::exists(folder / "e12_wall.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "e12_roof.png"));
    ASSERT_EQ(info.imageNames.count(1), 1u);
    EXPECT_EQ(std::wstring(info.imageNames[1]), prefix + L"wall.png");
    osg::ref_ptr<osg::Image> back = osgDB::readRefImageFile((folder / "e12_wall.png").string());
    ASSERT_TRUE(back.valid());
    EXPECT_EQ(back->s(), 2);
    // A prefix beyond 127 characters is refused and writes nothing.
    InfoVisitor reader;
    EXPECT_FALSE(reader.setImagePathPrefix(std::wstring(128, L'a')));
    EXPECT_TRUE(reader.imagePathPrefix().empty());
}

TEST(InfoVisitorTest, PicturesOfOneNameFromTwoFoldersKeepFilesOfTheirOwn)
{
    TempFolder temp("lumevar_readback_names");
    const std::filesystem::path& folder = temp.path();
    // Three geometries: red "a/tex.png", blue "b/tex.png", and the red
    // picture again (one file for one picture).
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    const auto picture = [](const char* name, unsigned char red) {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
        for (unsigned i = 0; i < 4; ++i) {
            image->data()[3 * i] = red;
            image->data()[3 * i + 1] = 0;
            image->data()[3 * i + 2] = static_cast<unsigned char>(255 - red);
        }
        image->setFileName(name);
        return image;
    };
    osg::ref_ptr<osg::Image> red = picture("/models/a/tex.png", 255);
    osg::ref_ptr<osg::Image> blue = picture("/models/b/tex.png", 0);
    for (osg::Image* image : {red.get(), blue.get(), red.get()}) {
        osg::ref_ptr<osg::Geometry> g = triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        g->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));
        geode->addDrawable(g);
    }
    QnEntityGraphInfo info;
    const std::wstring prefix = (folder / "e7_").wstring();
    ASSERT_TRUE(readWithImagesUnder(geode.get(), prefix, info));
    ASSERT_EQ(info.imageNames.size(), 3u);
    EXPECT_EQ(std::wstring(info.imageNames[1]), prefix + L"tex.png");
    EXPECT_EQ(std::wstring(info.imageNames[2]), prefix + L"tex_2.png");
    EXPECT_EQ(std::wstring(info.imageNames[3]), prefix + L"tex.png");
    // Each file holds its own picture.
    for (const auto& [number, wantRed] : {std::pair{1, true}, std::pair{2, false}}) {
        const std::wstring path = info.imageNames[number];
        osg::ref_ptr<osg::Image> back =
            osgDB::readRefImageFile(std::string(path.begin(), path.end()));
        ASSERT_TRUE(back.valid()) << number;
        EXPECT_EQ(back->getColor(0u, 0u).r() > 0.5f, wantRed) << number;
    }
}

TEST_F(LumevarSceneTest, DrawnEntitiesReadBackAtWorldCoordinates)
{
    // A 2 x 1 rectangle at survey coordinates (the scene origin is near it).
    TestMesh* mesh = appendRectangle(500000.5, 3500000.25, 10, 2, 1, VyDbCmColor(1, 2, 3));
    handOver();
    auto* node = dynamic_cast<QnGsOsgNode*>(mesh->gsNode());
    ASSERT_NE(node, nullptr);

    const QnGePoint corners[4] = {
        QnGePoint(500000.5, 3500000.25, 10), QnGePoint(500002.5, 3500000.25, 10),
        QnGePoint(500002.5, 3500001.25, 10), QnGePoint(500000.5, 3500001.25, 10)};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // a second read gives the same, not twice as much
        WqArray<QnGePoint> points;
        points.append(QnGePoint(7, 7, 7));
        ASSERT_TRUE(node->collectMesh(points));
        ASSERT_EQ(points.length(), 6);
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(points[i].x, corners[order[i]].x, 1e-6);
            EXPECT_NEAR(points[i].y, corners[order[i]].y, 1e-6);
            EXPECT_NEAR(points[i].z, corners[order[i]].z, 1e-6);
        }
    }

    // Read through the framework's node interface, as commands do.
    QnEntityGraphInfo* info = nullptr;
    ASSERT_TRUE(mesh->gsNode()->readGeometryInfo(info, L""));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->subNumGeo, 1);
    EXPECT_EQ(info->vertices.length(), 4);
    EXPECT_EQ(info->normals.length(), 4);
    // Local vertices, the scene origin in the placement.
    ASSERT_EQ(info->matrices.length(), 1);
    const QnGePoint origin = translationOf(info->matrices[0]);
    EXPECT_NEAR(info->vertices[2].x + origin.x, 500002.5, 1e-6);
    EXPECT_NEAR(info->vertices[2].y + origin.y, 3500001.25, 1e-6);
    EXPECT_LT(std::fabs(info->vertices[2].x), 10.0);

    QnEntityGraphInfo* outline = nullptr;
    EXPECT_TRUE(node->readOutlineInfo(outline, false));
    EXPECT_EQ(outline, info);
    EXPECT_EQ(info->outlineCounts.length(), 0);
    EXPECT_TRUE(node->readOutlineInfo(outline, true));
    EXPECT_EQ(ints(info->outlineCounts), (std::vector<int>{8})); // four border edges

    QnGsOsgNode loose;
    WqArray<QnGePoint> none;
    EXPECT_FALSE(loose.collectMesh(none));
    EXPECT_FALSE(loose.readGeometryInfo(info, L""));
}

TEST(RelcCalcNormalTest, CreasesSplitNormalsAndTrianglesKeepTheirVertices)
{
    // Two faces folded at a right angle along the edge (0,0,0)-(1,0,0): the
    // floor faces +Z, the wall +Y. The wall names vertex 4, which lies on
    // vertex 1 to three decimals.
    VyDbPointPtrArray vertices, normals;
    VyDbIndexPtrArray input, tris, normalTris;
    for (const QnGePoint& p : {QnGePoint(0, 0, 0), QnGePoint(1, 0, 0), QnGePoint(0, 1, 0),
                               QnGePoint(0, 0, 1), QnGePoint(1.0004, 0, 0)})
        vertices.append(new QnGePoint(p));
    input.append(new tagGeIndex3{0, 1, 2});
    input.append(new tagGeIndex3{0, 3, 4});
    normals.append(new QnGePoint(9, 9, 9)); // replaced
    RelcCalcNormal(vertices, input, normals, tris, normalTris);

    ASSERT_EQ(tris.length(), 2);
    ASSERT_EQ(normalTris.length(), 2);
    // The triangles index the entity's own vertices; vertex 4 is found as
    // vertex 1, the first with its key.
    EXPECT_EQ((std::vector<int>{tris[0]->a, tris[0]->b, tris[0]->c}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ((std::vector<int>{tris[1]->a, tris[1]->b, tris[1]->c}), (std::vector<int>{0, 3, 1}));
    // At a right angle no corner shares its normal: six normals, the face
    // normals (cross products of the edges).
    ASSERT_EQ(normals.length(), 6);
    const auto normalOf = [&](int triangle, int corner) {
        const tagGeIndex3* t = normalTris[triangle];
        return *normals[corner == 0 ? t->a : (corner == 1 ? t->b : t->c)];
    };
    for (int corner = 0; corner < 3; ++corner) {
        const QnGePoint floor = normalOf(0, corner), wall = normalOf(1, corner);
        EXPECT_NEAR(floor.z, 1.0, 1e-9);
        EXPECT_NEAR(wall.y, 1.0, 1e-9);
    }
    for (VyDbPointPtrArray* a : {&vertices, &normals})
        for (int i = 0; i < a->length(); ++i)
            delete (*a)[i];
    for (VyDbIndexPtrArray* a : {&input, &tris, &normalTris})
        for (int i = 0; i < a->length(); ++i)
            delete (*a)[i];
}
