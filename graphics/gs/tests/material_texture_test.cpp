// Material textures of drawn entities: a material-texture record with its
// texture units becomes texture state and texture coordinates on the
// entity's geometry; simple shapes get fitted coordinate sets; projected
// units drape their image from above. Pictures of a textured quad.
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <algorithm>
#include <vector>

#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/Texture2D>

#include "EntityAppearance.h"
#include "GeoMeshEngine.h"
#include "QnDbTextureUnit.h"
#include "QnGeVector.h"
#include "QnGsMaterialTexOperator.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnImage.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "VyDbTextureTable.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"
#include "texture_test_support.h"

namespace {

// The first drawable of the entity's geode.
osg::Geometry* geometryOf(QnDbEntity* entity)
{
    osg::Geode* geode = entityGeodeOf(entity);
    return geode && geode->getNumDrawables() ? geode->getDrawable(0)->asGeometry() : nullptr;
}

// Every vertex of the geometry (plus the offset) with its coordinate on the
// stage; empty when the two arrays do not pair up. The entity's end may
// have split the geometry into one vertex per triangle corner.
std::vector<std::pair<osg::Vec3d, osg::Vec2>> coordsByVertex(osg::Geometry* g, unsigned stage,
                                                             const osg::Vec3d& offset)
{
    std::vector<std::pair<osg::Vec3d, osg::Vec2>> out;
    auto* v = g ? dynamic_cast<osg::Vec3Array*>(g->getVertexArray()) : nullptr;
    auto* st = g ? dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(stage)) : nullptr;
    if (!v || !st || v->size() != st->size())
        return out;
    for (size_t i = 0; i < v->size(); ++i)
        out.emplace_back(osg::Vec3d((*v)[i]) + offset, (*st)[i]);
    return out;
}

osg::ref_ptr<osg::Vec3Array> vertexList(std::initializer_list<osg::Vec3> points)
{
    return new osg::Vec3Array(points.begin(), points.end());
}

const osg::Vec2Array* coordsOf(osg::Geometry* geometry, unsigned stage)
{
    return geometry ? dynamic_cast<const osg::Vec2Array*>(geometry->getTexCoordArray(stage))
                    : nullptr;
}

// A scene whose database holds texture records made from pictures the test
// writes, and material-texture records naming them.
class MaterialTest {
public:
    explicit MaterialTest(VyDbDatabase* database) : db(database) {}

    // A texture record of the picture saved under the name; null id when
    // the picture could not be saved or loaded.
    DbObjectId addTexture(const osg::Image& picture, const std::string& name)
    {
        const std::string file = (folder.path() / name).string();
        DbObjectId id;
        if (!savePicture(picture, file))
            return id;
        const std::wstring wide(file.begin(), file.end());
        auto* image = new QnImage();
        image->SetImagePath(wide.c_str());
        VyDbTextureTable* textures = nullptr;
        db->getSymbolTable(textures, WqDb::kForWrite);
        if (!textures || textures->add(image, id) != Ncad::eOk) {
            delete image;
            return DbObjectId();
        }
        return id;
    }
    // A texture record without a picture.
    DbObjectId addEmptyTexture()
    {
        VyDbTextureTable* textures = nullptr;
        db->getSymbolTable(textures, WqDb::kForWrite);
        auto* record = new VyDbTextureTableRecord();
        record->setName(L"empty");
        DbObjectId id;
        textures->add(id, record);
        return id;
    }
    VyDbMaterialTextureTableRecord* addMaterial(const wchar_t* name, int face, int meshType,
                                                DbObjectId& id)
    {
        VyDbMaterialTextureTable* materials = nullptr;
        db->getSymbolTable(materials, WqDb::kForWrite);
        auto* record = new VyDbMaterialTextureTableRecord();
        record->setName(name);
        record->TextureFace(TextureFaceType(face));
        record->TriMeshTyp(TriMeshType(meshType));
        materials->add(id, record);
        return record;
    }
    QnDbTextureUnit* addUnit(VyDbMaterialTextureTableRecord* record, DbObjectId texture,
                             int serial = 0, int stage = 0)
    {
        auto* unit = new QnDbTextureUnit();
        unit->State_nId(stage);
        unit->SerialNumber(serial);
        unit->LoadTexture(texture);
        record->appendDbTextureUnit(unit);
        return unit;
    }

    VyDbDatabase* db;
    TempFolder folder{"lumevar_material"};
};

class MaterialTextureTest : public LumevarSceneTest {
protected:
    void SetUp() override
    {
        LumevarSceneTest::SetUp();
        materials = std::make_unique<MaterialTest>(db);
        picture = quadrantPicture(64, 64, kRed, kGreen, kBlue, kYellow);
        texture = materials->addTexture(*picture, "quadrants.png");
        ASSERT_FALSE(texture.isNull());
    }
    void TearDown() override
    {
        materials.reset();
        // The texture table's images release their pictures while the
        // working database still leads to the module's image operations.
        delete db;
        db = nullptr;
        LumevarSceneTest::TearDown();
    }
    QnLumevarGeometry* worldGeometry() const
    {
        return static_cast<QnLumevarDraw*>(model->GiWorldDraw())->lumevarGeometry();
    }
    osg::Vec3d sceneOrigin() const
    {
        return static_cast<QnLumevarDraw*>(model->GiWorldDraw())->origin();
    }
    // A textured rectangle entity naming the material.
    TestMesh* texturedRectangle(double x, double y, double w, double h, DbObjectId material)
    {
        auto* mesh = new TestMesh;
        mesh->setRectangle(x, y, 0, w, h);
        mesh->textured = true;
        mesh->setColor(VyDbCmColor(255, 255, 255));
        mesh->MaterialTextureTableRecordId(material);
        db->addWqDbEntity(mesh);
        return mesh;
    }

    // An entity drawing the geometry text file written from the text as a
    // textured file mesh, in the material.
    TestShape* fileMeshEntity(const std::string& name, const std::string& text, DbObjectId material)
    {
        const std::string file = (materials->folder.path() / name).string();
        std::ofstream(file) << text;
        const std::wstring path(file.begin(), file.end());
        TestShape* shape = appendShape(
            [path](QnGiWorldGeometry* g) {
                QnGePoint vertices[8];
                QnGeVector normals[8];
                int32_t indices[8] = {};
                return g->texturedMeshFromFile(path.c_str(), vertices, normals, indices, 8);
            },
            VyDbCmColor(255, 255, 255));
        shape->MaterialTextureTableRecordId(material);
        return shape;
    }

    std::unique_ptr<MaterialTest> materials;
    osg::ref_ptr<osg::Image> picture;
    DbObjectId texture;
};

TEST_F(MaterialTextureTest, MeshMappingPutsTheUnitsTextureAndCoordinatesOnTheMesh)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"bounds", 3, 1, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture, 0, 2);
    unit->updateTexCoords(true);
    TestMesh* mesh = texturedRectangle(10, 20, 4, 2, id);
    TestMesh* plain = appendRectangle(0, 0, 0, 1, 1, VyDbCmColor(1, 2, 3));
    handOver();

    osg::Geometry* g = geometryOf(mesh);
    ASSERT_NE(g, nullptr);
    // Per-triangle plan bounds: the two triangles of the rectangle spread
    // the picture over it, corner by corner.
    const auto corners = coordsByVertex(g, 2, sceneOrigin());
    ASSERT_GE(corners.size(), 4u);
    for (const auto& [p, st] : corners) {
        EXPECT_NEAR(st.x(), (p.x() - 10) / 4, 1e-6) << p.x() << "," << p.y();
        EXPECT_NEAR(st.y(), (p.y() - 20) / 2, 1e-6) << p.x() << "," << p.y();
    }
    // The split at the entity's end gives stage 0 the pairs of unit 0 at
    // every corner, in place of the (1, 0) the operation geometry starts
    // with.
    ASSERT_NE(coordsOf(g, 0), nullptr);
    ASSERT_EQ(coordsOf(g, 0)->size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ((*coordsOf(g, 0))[i], corners[i].second) << i;
    auto* tex = dynamic_cast<osg::Texture2D*>(
        g->getStateSet()->getTextureAttribute(2, osg::StateAttribute::TEXTURE));
    ASSERT_NE(tex, nullptr);
    ASSERT_NE(tex->getImage(), nullptr);
    EXPECT_EQ(tex->getImage()->s(), 64);
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::REPEAT);
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_R), osg::Texture::REPEAT);
    EXPECT_EQ(tex->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(g->getStateSet()->getTextureMode(2, GL_TEXTURE_2D) & osg::StateAttribute::ON,
              osg::StateAttribute::ON);
    EXPECT_FALSE(unit->updateTexCoords());
    EXPECT_EQ(unit->TextureCoordArrayNum(), 4);

    // An entity without a material gets no texture; the frame kept nothing.
    osg::Geometry* other = geometryOf(plain);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(!other->getStateSet() ||
                !other->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    QnGsOsgMaterialTextureDraw* draw = worldGeometry()->materialTextureDraw();
    EXPECT_EQ(draw->record(), nullptr);
    EXPECT_EQ(draw->geometry(), nullptr);
    EXPECT_FALSE(draw->beginEntity(plain, nullptr));
    EXPECT_FALSE(draw->applyMaterialTexture());
}

// The draw context's own material drawing maps a record onto a geometry the
// caller hands it, as the world geometry maps an entity's, and leaves the
// world geometry's frame alone.
TEST_F(MaterialTextureTest, DrawContextMapsAMaterialOntoAGeometryOfItsOwn)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"context", 3, 1, id);
    materials->addUnit(record, texture, 0, 2)->updateTexCoords(true);
    TestMesh* mesh = texturedRectangle(500010, 3500020, 4, 2, id);
    handOver();

    auto* context = static_cast<QnLumevarDraw*>(model->GiWorldDraw());
    QnGsOsgMaterialTextureDraw* draw = context->materialTextureDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_NE(draw, worldGeometry()->materialTextureDraw());
    EXPECT_EQ(context->materialTextureDraw(), draw); // one per context

    // The same rectangle, relative to the scene origin.
    const osg::Vec3d origin = sceneOrigin();
    ASSERT_NE(origin, osg::Vec3d()); // the survey coordinates fixed one
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    QnGePoint points[4];
    for (int i = 0; i < mesh->points.length(); ++i) {
        points[i] = mesh->points[i];
        vertices->push_back(osg::Vec3(osg::Vec3d(points[i].x, points[i].y, points[i].z) - origin));
    }
    g->setVertexArray(vertices);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    g->addPrimitiveSet(new osg::DrawElementsUInt(GL_TRIANGLES, triangles, triangles + 6));

    ASSERT_TRUE(draw->beginEntity(mesh, nullptr));
    ASSERT_TRUE(draw->setGeometry(g.get()));
    ASSERT_TRUE(draw->setMeshArrays(points, 4, triangles, 6, 0));
    ASSERT_TRUE(draw->applyMaterialTexture());
    // Plan bounds of each triangle: the picture spreads over the rectangle.
    const auto corners = coordsByVertex(g.get(), 2, origin);
    ASSERT_EQ(corners.size(), 4u);
    for (const auto& [p, st] : corners) {
        EXPECT_NEAR(st.x(), (p.x() - 500010) / 4, 1e-6) << p.x() << "," << p.y();
        EXPECT_NEAR(st.y(), (p.y() - 3500020) / 2, 1e-6) << p.x() << "," << p.y();
    }
    auto* tex = dynamic_cast<osg::Texture2D*>(
        g->getStateSet()->getTextureAttribute(2, osg::StateAttribute::TEXTURE));
    ASSERT_NE(tex, nullptr);
    ASSERT_NE(tex->getImage(), nullptr);
    EXPECT_EQ(tex->getImage()->s(), 64);
    draw->reset();
    EXPECT_EQ(draw->record(), nullptr);
    // The world geometry's own frame was not touched.
    EXPECT_EQ(worldGeometry()->materialTextureDraw()->record(), nullptr);
}

TEST_F(MaterialTextureTest, MappingsWithoutPictureOrOfOtherModesApplyNothing)
{
    struct Case {
        int face, meshType;
        bool emptyTexture;
        const char* what;
    };
    const Case cases[] = {{3, 1, true, "texture record without a picture"},
                          {3, 7, false, "unknown mesh type"},
                          {5, 1, false, "unknown mapping mode"}};
    int n = 0;
    for (const Case& c : cases) {
        DbObjectId id;
        const std::wstring name = L"m" + std::to_wstring(n++);
        VyDbMaterialTextureTableRecord* record =
            materials->addMaterial(name.c_str(), c.face, c.meshType, id);
        QnDbTextureUnit* unit =
            materials->addUnit(record, c.emptyTexture ? materials->addEmptyTexture() : texture);
        unit->updateTexCoords(true);
        TestMesh* mesh = texturedRectangle(0, 0, 2, 2, id);
        handOver();
        osg::Geometry* g = geometryOf(mesh);
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_TRUE(!g->getStateSet() ||
                    !g->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
            << c.what;
        EXPECT_TRUE(unit->updateTexCoords()) << c.what;
        EXPECT_EQ((*coordsOf(g, 0))[0], osg::Vec2(1, 0)) << c.what;
    }
}

TEST_F(MaterialTextureTest, PlanarAndBoxMeshMappingsFollowTheGeneratorOnTheDrawnMesh)
{
    // Planar mapping at scale 40 of a flat rectangle: the second corner
    // only in the first triangle's frame (x along +x), the fourth only in
    // the second's (x along (4, 2) / sqrt 20, y along (-2, 4) / sqrt 20).
    DbObjectId planarId, boxId;
    VyDbMaterialTextureTableRecord* planar = materials->addMaterial(L"planar", 3, 0, planarId);
    materials->addUnit(planar, texture)->updateTexCoords(true);
    VyDbMaterialTextureTableRecord* box = materials->addMaterial(L"box", 3, 2, boxId);
    materials->addUnit(box, texture)->updateTexCoords(true);
    TestMesh* a = texturedRectangle(0, 0, 4, 2, planarId);
    TestMesh* b = texturedRectangle(100, 50, 4, 2, boxId);
    handOver();
    const double r = std::sqrt(20.0);
    int seen = 0;
    for (const auto& [p, st] : coordsByVertex(geometryOf(a), 0, sceneOrigin())) {
        if (p == osg::Vec3d(4, 0, 0)) {
            EXPECT_NEAR(st.x(), 4.0 / 64 * 40, 1e-5);
            EXPECT_NEAR(st.y(), 0.0, 1e-5);
            ++seen;
        } else if (p == osg::Vec3d(0, 2, 0)) {
            EXPECT_NEAR(st.x(), 4.0 / r / 64 * 40, 1e-5);
            EXPECT_NEAR(st.y(), 8.0 / r / 64 * 40, 1e-5);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
    // Box mapping within the entity's extents (100, 50)-(104, 52): faces up
    // map x and y over the larger plan size.
    const auto boxed = coordsByVertex(geometryOf(b), 0, sceneOrigin());
    ASSERT_GE(boxed.size(), 4u);
    for (const auto& [p, st] : boxed) {
        EXPECT_NEAR(st.x(), (p.x() - 100) / 4, 1e-5);
        EXPECT_NEAR(st.y(), (p.y() - 50) / 4, 1e-5);
    }
}

TEST_F(MaterialTextureTest, RectangleMappingOfAFaceAtConstantXUsesYAndZ)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"wall", 1, 0, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture);
    unit->updateTexCoords(true);
    unit->SetOrginImageST(64, 64);
    // A wall in the plane x = 5: 8 along y, 3 up.
    const QnGePoint wall[4] = {{5, 0, 0}, {5, 8, 0}, {5, 8, 3}, {5, 0, 3}};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
            return g->texturedTriMesh(wall, 4, nullptr, indices, 6, 0.0, VyDbCmColor(9, 9, 9));
        },
        VyDbCmColor(9, 9, 9));
    shape->MaterialTextureTableRecordId(id);
    handOver();
    const auto mapped = coordsByVertex(geometryOf(shape), 0, sceneOrigin());
    ASSERT_GE(mapped.size(), 4u);
    for (const auto& [p, st] : mapped) {
        EXPECT_NEAR(st.x(), p.y() / 64, 1e-6) << p.y() << "," << p.z();
        EXPECT_NEAR(st.y(), p.z() / 64, 1e-6) << p.y() << "," << p.z();
    }

    // The corners from a flat geometry: first at the minimum, the second
    // along y and the fourth along z.
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const QnGePoint& p : wall)
        v->push_back(osg::Vec3(float(p.x), float(p.y), float(p.z)));
    g->setVertexArray(v);
    QnGsOsgMaterialTextureDraw draw;
    QnGePoint corners[4];
    ASSERT_TRUE(draw.rectCornersFromGeometry(g.get(), corners));
    EXPECT_EQ(corners[0].y, 0.0);
    EXPECT_EQ(corners[1].y, 8.0);
    EXPECT_EQ(corners[3].z, 3.0);
    osg::ref_ptr<osg::Geometry> empty = new osg::Geometry;
    EXPECT_FALSE(draw.rectCornersFromGeometry(empty.get(), corners));
}

TEST(MaterialCoordinates, PaddingFillsTheVerticesPastTheCoordinatesWithZero)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(new osg::Vec3Array(10));
    WqArray<vec2d*> coords;
    vec2d pairs[6];
    for (int i = 0; i < 6; ++i) {
        pairs[i] = vec2d{double(i), 0.5};
        coords.append(&pairs[i]);
    }
    QnGsOsgMaterialTextureDraw::applyCoordinates(g.get(), &coords, 1, true);
    auto* st = dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(1));
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->size(), 10u);
    EXPECT_EQ((*st)[5], osg::Vec2(5, 0.5f));
    for (size_t i = 6; i < 10; ++i)
        EXPECT_EQ((*st)[i], osg::Vec2(0, 0)) << i;
    QnGsOsgMaterialTextureDraw::applyCoordinates(g.get(), &coords, 3, false);
    EXPECT_EQ(g->getTexCoordArray(3)->getNumElements(), 6u);
    // Without vertices every coordinate is copied.
    osg::ref_ptr<osg::Geometry> bare = new osg::Geometry;
    QnGsOsgMaterialTextureDraw::applyCoordinates(bare.get(), &coords, 0, true);
    EXPECT_EQ(bare->getTexCoordArray(0)->getNumElements(), 6u);
}

TEST_F(MaterialTextureTest, ShapesGetFittedCoordinatesAndUnitsFindTheirDrawables)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"shapes", 3, 0, id);
    osg::ref_ptr<osg::Image> wide = quadrantPicture(512, 256, kRed, kGreen, kBlue, kYellow);
    const DbObjectId wideTexture = materials->addTexture(*wide, "wide.png");
    QnDbTextureUnit* side = materials->addUnit(record, wideTexture, 2, 0);
    QnDbTextureUnit* top = materials->addUnit(record, wideTexture, 0, 0);
    QnDbTextureUnit* none = materials->addUnit(record, wideTexture, -1, 1);
    side->USE_MODE(kUseImageSize);
    top->USE_MODE(kUseStretch);
    TestShape* shape = appendShape([](QnGiWorldGeometry*) { return 0; }, VyDbCmColor(1, 1, 1));
    shape->MaterialTextureTableRecordId(id);

    QnGsOsgMaterialTextureDraw draw;
    ASSERT_TRUE(draw.beginEntity(shape, nullptr));
    ASSERT_EQ(draw.record(), record);

    // A 4 x 2 face by real size with a 512 x 256 picture.
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    for (const osg::Vec3 v :
         {osg::Vec3(0, 0, 2), osg::Vec3(0, 0, 0), osg::Vec3(4, 0, 0), osg::Vec3(4, 0, 2)})
        corners->push_back(v);
    quad->setVertexArray(corners);
    ASSERT_TRUE(draw.applyQuadTexture(quad.get(), 0));
    const osg::Vec2Array* st = coordsOf(quad.get(), 0);
    ASSERT_NE(st, nullptr);
    EXPECT_NEAR((*st)[0].y(), 2.0 / 256, 1e-7);
    EXPECT_NEAR((*st)[2].x(), 4.0 / 512, 1e-7);
    auto* tex = dynamic_cast<osg::Texture2D*>(
        quad->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_T), osg::Texture::CLAMP_TO_BORDER);
    double w = 0, h = 0;
    osg::ref_ptr<osg::Geometry> squashed = new osg::Geometry;
    squashed->setVertexArray(vertexList({osg::Vec3(), osg::Vec3(), osg::Vec3(2, 0, 0)}));
    ASSERT_TRUE(draw.quadSides(squashed.get(), w, h));
    EXPECT_EQ(w, 2.0);
    EXPECT_EQ(h, 0.0);
    EXPECT_FALSE(draw.applyQuadTexture(quad.get(), 5)); // no such unit

    // A cylinder: serial number 2 textures the side with the 722-pair
    // strip, the others a cap with the circle.
    osg::ref_ptr<osg::Geode> cylinder = new osg::Geode;
    for (int i = 0; i < 3; ++i) {
        osg::ref_ptr<osg::Geometry> part = new osg::Geometry;
        part->setVertexArray(new osg::Vec3Array(i == 2 ? 722 : 360));
        cylinder->addDrawable(part);
    }
    ASSERT_TRUE(draw.applyCylinderTextures(cylinder.get(), 1.0, 3.0));
    EXPECT_EQ(coordsOf(cylinder->getDrawable(2)->asGeometry(), 0)->size(), 722u);
    EXPECT_EQ(coordsOf(cylinder->getDrawable(0)->asGeometry(), 0)->size(), 360u);
    EXPECT_EQ(coordsOf(cylinder->getDrawable(1)->asGeometry(), 0), nullptr);
    // Side by real size: the strip's s reaches 2 pi r / 512 after fitting.
    EXPECT_NEAR((*coordsOf(cylinder->getDrawable(2)->asGeometry(), 0))[720].x(), 6.2831852 / 512,
                1e-6);
    EXPECT_FALSE(draw.applyTextureToPart(none, GL_REPEAT));

    // A triangle stretched over the picture: corners (0, 0), (1, 0), (0, 1).
    osg::ref_ptr<osg::Geometry> triangle = new osg::Geometry;
    triangle->setVertexArray(
        vertexList({osg::Vec3(0, 0, 0), osg::Vec3(4, 0, 0), osg::Vec3(1, 3, 0)}));
    ASSERT_TRUE(draw.applyTriangleTexture(triangle.get()));
    st = coordsOf(triangle.get(), 0);
    ASSERT_NE(st, nullptr);
    // Unit 0 is the side unit, fitted by real size: (4 / 512, 0), (1 / 512, 3 / 256).
    EXPECT_NEAR((*st)[1].x(), 4.0 / 512, 1e-7);
    EXPECT_NEAR((*st)[2].y(), 3.0 / 256, 1e-7);

    // Nothing is marked for projection: nothing is draped.
    EXPECT_TRUE(draw.applyProjectedImages(triangle.get()));
    EXPECT_EQ(triangle->getStateSet()->getTextureAttribute(1, osg::StateAttribute::TEXGEN),
              nullptr);
    draw.reset();
    EXPECT_FALSE(draw.applyQuadTextures(cylinder.get()));
    EXPECT_FALSE(draw.applyTriangleTexture(triangle.get()));
}

TEST_F(MaterialTextureTest, SolidsFacesAndTrianglesTextureTheDrawablesTheirUnitsName)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"solids", 3, 0, id);
    QnDbTextureUnit* top = materials->addUnit(record, texture, 5, 0);
    top->USE_MODE(kUseImageSize);
    materials->addUnit(record, texture, 2, 1);
    const auto drawn = [&](std::function<int(QnGiWorldGeometry*)> draw) {
        TestShape* shape = appendShape(std::move(draw), VyDbCmColor(200, 200, 200));
        shape->MaterialTextureTableRecordId(id);
        return shape;
    };
    TestShape* box =
        drawn([](QnGiWorldGeometry* g) { return g->box(QnGePoint(10, 20, 3), 4, 2, 1.5); });
    TestShape* cylinder = drawn([](QnGiWorldGeometry* g) {
        return g->cylinder(QnGePoint(0, 0, 0), QnGeVector(0, 0, 1), 1, 3);
    });
    TestShape* face = drawn([](QnGiWorldGeometry* g) {
        const QnGePoint corners[4] = {{0, 0, 2}, {0, 0, 0}, {4, 0, 0}, {4, 0, 2}};
        return g->polygonFace(corners, 4);
    });
    TestShape* triangle = drawn([](QnGiWorldGeometry* g) {
        return g->triangle(QnGePoint(0, 0, 0), QnGePoint(4, 0, 0), QnGePoint(1, 3, 0),
                           VyDbCmColor(1, 2, 3));
    });
    handOver();

    // Six quads: the sides, the bottom and the top. The unit of serial
    // number 5 puts the picture on the top (2 m by 4 m, by real size).
    osg::Geode* boxGeode = entityGeodeOf(box);
    ASSERT_NE(boxGeode, nullptr);
    ASSERT_EQ(boxGeode->getNumDrawables(), 6u);
    const osg::Vec2Array* st = coordsOf(boxGeode->getDrawable(5)->asGeometry(), 0);
    ASSERT_NE(st, nullptr);
    EXPECT_NEAR((*st)[0].y(), 4.0 / 64, 1e-7);
    EXPECT_NEAR((*st)[2].x(), 2.0 / 64, 1e-7);
    EXPECT_NE(boxGeode->getDrawable(5)->getStateSet()->getTextureAttribute(
                  0, osg::StateAttribute::TEXTURE),
              nullptr);
    EXPECT_EQ(coordsOf(boxGeode->getDrawable(0)->asGeometry(), 0), nullptr);
    // The second unit names drawable 2: a side of the box, which is a quad.
    EXPECT_EQ(coordsOf(boxGeode->getDrawable(2)->asGeometry(), 1)->size(), 4u);

    // The cylinder's side band is drawable 2 of its own geode and the
    // entity's operation geometry; unit 1 wraps the 722-pair strip around it.
    auto* entity = VyDbEntity::cast(cylinder);
    ASSERT_NE(entity, nullptr);
    auto* side = static_cast<osg::Geometry*>(entity->GetEntityOperGeom());
    ASSERT_NE(side, nullptr);
    // The top row takes t = 1, the bottom row t = 0 (the strip may have been
    // split into triangle corners since).
    const auto band = coordsByVertex(side, 1, osg::Vec3d());
    ASSERT_GE(band.size(), 722u);
    for (const auto& [p, st] : band)
        EXPECT_EQ(st.y(), p.z() > 1.5 ? 1.0f : 0.0f) << p.z();
    const osg::BoundingBox bounds = side->getBoundingBox();
    EXPECT_NEAR(bounds.xMax() - bounds.xMin(), 2.0, 1e-5);
    EXPECT_NEAR(bounds.zMax() - bounds.zMin(), 3.0, 1e-5);

    // A rectangular face takes unit 0 sized by its edges (4 by 2).
    st = coordsOf(entityGeodeOf(face)->getDrawable(0)->asGeometry(), 0);
    ASSERT_NE(st, nullptr);
    EXPECT_NEAR((*st)[0].y(), 2.0 / 64, 1e-7);
    EXPECT_NEAR((*st)[2].x(), 4.0 / 64, 1e-7);
    // A triangle takes unit 0 fitted to its sides: (4 / 64, 0), (1 / 64, 3 / 64).
    st = coordsOf(entityGeodeOf(triangle)->getDrawable(0)->asGeometry(), 0);
    ASSERT_NE(st, nullptr);
    EXPECT_NEAR((*st)[1].x(), 4.0 / 64, 1e-7);
    EXPECT_NEAR((*st)[2].x(), 1.0 / 64, 1e-7);
    EXPECT_NEAR((*st)[2].y(), 3.0 / 64, 1e-7);
}

TEST_F(MaterialTextureTest, ArcFaceShowsTheComposedImage)
{
    const std::string file = (materials->folder.path() / "wall.png").string();
    ASSERT_TRUE(savePicture(*picture, file));
    const std::wstring wall(file.begin(), file.end());
    TestShape* face = appendShape(
        [&](QnGiWorldGeometry* g) {
            g->beginComposedImageSized(wall.c_str(), 128, 64);
            return g->arcFaceStepped(QnGePoint(0, 0, 0), 0, 1.5, 5, 3, 0.1, wall.c_str());
        },
        VyDbCmColor(9, 9, 9));
    handOver();
    osg::Geometry* g = geometryOf(face);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->getStateSet(), nullptr);
    auto* tex = dynamic_cast<osg::Texture2D*>(
        g->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getImage(), worldGeometry()->composedImage());
    EXPECT_EQ(tex->getImage()->s(), 128);
    EXPECT_EQ(g->getStateSet()->getMode(GL_LIGHTING),
              osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
}

TEST_F(MaterialTextureTest, IndexListMappingPutsOnePairPerIndexOnTheGeometry)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"list", 3, 0, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture);
    TestShape* shape = appendShape([](QnGiWorldGeometry*) { return 0; }, VyDbCmColor(1, 1, 1));
    shape->MaterialTextureTableRecordId(id);
    QnGsOsgMaterialTextureDraw draw;
    ASSERT_TRUE(draw.beginEntity(shape, nullptr));
    // Planar in the triangle's frame with the 64-pixel picture at scale 2.
    WqArray<QnGePoint> flat;
    for (const QnGePoint& p : {QnGePoint(0, 0, 0), QnGePoint(64, 0, 0), QnGePoint(0, 64, 0)})
        flat.append(p);
    WqArray<int> list;
    for (int i : {1, 2, 3})
        list.append(i);
    osg::ref_ptr<osg::Geometry> listed = new osg::Geometry;
    listed->setVertexArray(new osg::Vec3Array(3));
    ASSERT_TRUE(draw.applyIndexListTexture(flat, list, 2.0, listed.get()));
    const osg::Vec2Array* st = coordsOf(listed.get(), 0);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ((*st)[1], osg::Vec2(2, 0));
    EXPECT_EQ((*st)[2], osg::Vec2(0, 2));
    EXPECT_EQ(unit->TextureCoordArrayNum(), 3);
    EXPECT_NE(listed->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
}

TEST_F(MaterialTextureTest, FileMeshTakesPlanarCoordinatesOfUnitZeroPerVertex)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"file", 3, 0, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture);
    // Two triangles sharing vertices 1 and 3; each is mapped in its own
    // frame at scale 10 against the 64-pixel picture: s = x' / 6.4 and
    // t = y' / 6.4 along its first edge and across it.
    TestShape* shape = fileMeshEntity(
        "mesh.txt", "v 0 0 0\nv 6.4 0 0\nv 0 6.4 0\nv 0 0 6.4\nf 1 2 3\nf 3 1 4\n", id);
    handOver();

    // The unit: one pair per index. Triangle 2 runs from (0, 6.4, 0) down
    // to the origin, then up z: x' = -y, y' = z.
    ASSERT_EQ(unit->TextureCoordArrayNum(), 6);
    const vec2d want[6] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR((*unit->TextureCoordArray())[i]->x, want[i].x, 1e-6) << i;
        EXPECT_NEAR((*unit->TextureCoordArray())[i]->y, want[i].y, 1e-6) << i;
    }
    // The mesh: one pair per vertex, shared vertices with the later pair.
    osg::Geode* entityGeode = entityGeodeOf(shape);
    ASSERT_NE(entityGeode, nullptr);
    const auto geometries = nodesOf<osg::Geometry>(entityGeode->getParent(0));
    ASSERT_EQ(geometries.size(), 1u);
    const osg::Vec2Array* st = coordsOf(geometries[0], 0);
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->size(), 4u);
    const osg::Vec2 perVertex[4] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_NEAR((*st)[size_t(v)].x(), perVertex[v].x(), 1e-6) << v;
        EXPECT_NEAR((*st)[size_t(v)].y(), perVertex[v].y(), 1e-6) << v;
    }
    auto* tex = dynamic_cast<osg::Texture2D*>(
        geometries[0]->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_T), osg::Texture::REPEAT);

    // A material without texture units leaves the mesh untextured.
    DbObjectId bare;
    materials->addMaterial(L"bare", 3, 0, bare);
    TestShape* plain = fileMeshEntity("small.txt", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", bare);
    handOver();
    osg::Geode* geode = entityGeodeOf(plain);
    ASSERT_NE(geode, nullptr);
    const auto untextured = nodesOf<osg::Geometry>(geode->getParent(0));
    ASSERT_EQ(untextured.size(), 1u);
    EXPECT_EQ(untextured[0]->getTexCoordArray(0), nullptr);
}

TEST_F(MaterialTextureTest, SplitRangesTakeTheCornersAndTheFirstUnitsPairsInOrder)
{
    // A strip of 40 triangles (j, j + 1, j + 2) over 42 points; unit 0
    // already holds the pair (j, -j) of point j.
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"split", 0, 0, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture);
    std::vector<QnGePoint> points;
    std::vector<int32_t> strip;
    for (int j = 0; j < 42; ++j) {
        points.emplace_back(j, j % 2, 0);
        unit->TextureCoordArray()->append(new vec2d{double(j), double(-j)});
    }
    for (int j = 0; j < 40; ++j)
        for (int k = 0; k < 3; ++k)
            strip.push_back(j + k);
    struct Case {
        int32_t perRange;
        std::vector<std::pair<int, int>> ranges; // first triangle, count
    };
    std::vector<std::pair<int, int>> threes;
    for (int first = 0; first < 40; first += 3)
        threes.emplace_back(first, std::min(3, 40 - first));
    const Case cases[] = {{0, {{0, 40}}}, {3, threes}, {40, {{0, 40}}}, {100, {{0, 40}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perRange);
        bool split = false;
        TestShape* shape = nullptr;
        shape = appendShape(
            [&](QnGiWorldGeometry* g) {
                const int built =
                    g->texturedTriMesh(points.data(), 42, nullptr, strip.data(),
                                       int32_t(strip.size()), 1.0, VyDbCmColor(255, 255, 255));
                split = static_cast<QnLumevarGeometry*>(g)->splitOperationGeometry(c.perRange);
                // Neither asked to slice nor to regenerate its triangles:
                // no split of its own at the end.
                shape->SetIsSliceGeom(false);
                shape->SetIsCalcRegenedTri(true);
                return built;
            },
            VyDbCmColor(255, 255, 255));
        shape->MaterialTextureTableRecordId(id);
        handOver();
        ASSERT_TRUE(split);
        const std::vector<void*>& records = *shape->GetEntityOperGeomMap();
        ASSERT_EQ(records.size(), c.ranges.size());
        osg::Geode* geode = entityGeodeOf(shape);
        ASSERT_NE(geode, nullptr);
        EXPECT_EQ(geode->getNumDrawables(), c.ranges.size());
        for (size_t r = 0; r < records.size(); ++r) {
            const auto* range = static_cast<const OperGeoRecord*>(records[r]);
            ASSERT_EQ(range->first.length(), 2);
            EXPECT_EQ(range->first[0], c.ranges[r].first) << r;
            ASSERT_EQ(range->first[1], c.ranges[r].second) << r;
            auto* g = static_cast<osg::Geometry*>(range->extra);
            // Drawn indexed over the points its triangles name: the whole
            // strip over all 42, a range of n triangles over n + 2.
            const size_t points = r == 0 && records.size() == 1 ? 42 : size_t(range->first[1] + 2);
            ASSERT_EQ(g->getVertexArray()->getNumElements(), points) << r;
            const osg::Vec2Array* st = coordsOf(g, 0);
            ASSERT_NE(st, nullptr);
            ASSERT_EQ(st->size(), points);
            ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
            ASSERT_EQ(g->getPrimitiveSet(0)->getNumIndices(), unsigned(3 * range->first[1]));
            for (int k = 0; k < 3 * range->first[1]; ++k) {
                // Corner k of the range is corner 3 first + k of the strip.
                const int point = strip[size_t(3 * range->first[0] + k)];
                EXPECT_NEAR(worldCorner(g, unsigned(k)).x(), point, 1e-6);
                EXPECT_NEAR(worldCorner(g, unsigned(k)).y(), point % 2, 1e-6);
                EXPECT_EQ((*st)[cornerVertex(g, unsigned(k))], osg::Vec2(point, -point));
            }
            EXPECT_EQ(g->getStateSet(), geode->getDrawable(0)->getStateSet());
        }
    }
}

// Triangle ranges filled again from the entity's own triangles take the
// pairs its material's first unit keeps for each vertex, corner by corner.
TEST_F(MaterialTextureTest, RefilledTriangleRangesTakeTheFirstUnitsPairsPerVertex)
{
    struct Case {
        const char* what;
        int pairs; // vertices with a pair of their own
    };
    for (const Case& c : {Case{"every vertex", 4}, Case{"last vertex without a pair", 3}}) {
        SCOPED_TRACE(c.what);
        DbObjectId id;
        const std::wstring name = L"refill" + std::to_wstring(c.pairs);
        VyDbMaterialTextureTableRecord* record = materials->addMaterial(name.c_str(), 0, 0, id);
        QnDbTextureUnit* unit = materials->addUnit(record, texture);
        TestMesh* mesh = texturedRectangle(500000, 3500000, 2, 1, id);
        handOver();
        ASSERT_EQ(mesh->GetEntityOperGeomMap()->size(), 1u);

        for (int v = 0; v < c.pairs; ++v)
            unit->TextureCoordArray()->append(new vec2d{0.25 * v, 1.0 - 0.25 * v});
        for (const QnGePoint& p : {QnGePoint(500000, 3500000, 5), QnGePoint(500002, 3500000, 5),
                                   QnGePoint(500002, 3500001, 5), QnGePoint(500000, 3500001, 5)})
            mesh->Get3dPtrArrayOriginal()->append(new QnGePoint(p));
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 1, 2});
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 2, 3});
        mesh->SetRegenButNoAllCreateGeometry(true);
        updateOsgNode(dynamic_cast<QnGsOsgNode*>(mesh->gsNode()));

        auto* g = static_cast<osg::Geometry*>(mesh->GetEntityOperGeom());
        ASSERT_NE(g, nullptr);
        // Drawn indexed: one vertex a point.
        ASSERT_EQ(g->getVertexArray()->getNumElements(), 4u);
        const osg::Vec2Array* st = coordsOf(g, 0);
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(st->size(), 4u);
        ASSERT_EQ(g->getPrimitiveSet(0)->getNumIndices(), 6u);
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            const int v = corners[k];
            const osg::Vec2 want =
                v < c.pairs ? osg::Vec2(0.25f * v, 1.0f - 0.25f * v) : osg::Vec2(0, 0);
            EXPECT_EQ((*st)[cornerVertex(g, unsigned(k))], want) << "corner " << k;
            EXPECT_NEAR(worldCorner(g, unsigned(k)).x(), mesh->Get3dPtrArrayOriginal()->at(v)->x,
                        1e-6);
            EXPECT_NEAR(worldCorner(g, unsigned(k)).y(), mesh->Get3dPtrArrayOriginal()->at(v)->y,
                        1e-6);
        }
    }
}

TEST_F(MaterialTextureTest, ProjectedUnitsAndTheProjectedMeshTypeGenerateCoordinates)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"drape", 3, 4, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture, 0, 0);
    unit->IsUseZoom(true);
    unit->Zoom(vec2d{-4, 0});
    unit->ProjectionTexture(true);
    unit->ProjectionBasePoint(QnGePoint(0, 0, 0));
    unit->ProjectionRealTexWith(8);
    unit->ProjectionRealTexHeight(8);
    TestMesh* mesh = texturedRectangle(0, 0, 8, 8, id);
    handOver();

    // Mesh type 4: object-linear planes of the zoom, blended, transparent.
    osg::Geometry* g = geometryOf(mesh);
    ASSERT_NE(g, nullptr);
    osg::StateSet* state = g->getStateSet();
    auto* generation =
        dynamic_cast<osg::TexGen*>(state->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
    ASSERT_NE(generation, nullptr);
    EXPECT_EQ(generation->getMode(), osg::TexGen::OBJECT_LINEAR);
    EXPECT_EQ(generation->getPlane(osg::TexGen::S), osg::Plane(0, 0.25, 0.25, 0));
    EXPECT_EQ(generation->getPlane(osg::TexGen::T), osg::Plane(0.25, 0, -0.25, 0));
    EXPECT_EQ(state->getRenderingHint(), int(osg::StateSet::TRANSPARENT_BIN));
    EXPECT_TRUE(state->getMode(GL_BLEND) & osg::StateAttribute::ON);

    // The unit's image seen from above over its 8 x 8 rectangle from the
    // base point: the base maps to (0, 0), the far corner to (1, 1).
    QnGsOsgMaterialTextureDraw draw;
    ASSERT_TRUE(draw.beginEntity(mesh, nullptr));
    osg::ref_ptr<osg::Geometry> terrain = new osg::Geometry;
    terrain->setVertexArray(vertexList(
        {osg::Vec3(0, 0, 0), osg::Vec3(8, 0, 0), osg::Vec3(8, 8, 0), osg::Vec3(0, 8, 0)}));
    terrain->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    ASSERT_TRUE(draw.applyProjectedImages(terrain.get()));
    ASSERT_NE(terrain->getStateSet(), nullptr);
    auto* planes = dynamic_cast<osg::TexGen*>(
        terrain->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
    ASSERT_NE(planes, nullptr);
    const auto st = [&](const osg::Vec3d& p) {
        const osg::Vec4d h(p, 1.0);
        return osg::Vec2d(planes->getPlane(osg::TexGen::S).asVec4() * h,
                          planes->getPlane(osg::TexGen::T).asVec4() * h) /
               (planes->getPlane(osg::TexGen::Q).asVec4() * h);
    };
    EXPECT_NEAR(st(osg::Vec3d(0, 0, 0)).x(), 0.0, 1e-6);
    EXPECT_NEAR(st(osg::Vec3d(0, 0, 0)).y(), 0.0, 1e-6);
    EXPECT_NEAR(st(osg::Vec3d(8, 8, 0)).x(), 1.0, 1e-6);
    EXPECT_NEAR(st(osg::Vec3d(2, 6, 0)).y(), 0.75, 1e-6);
    auto* environment = dynamic_cast<osg::TexEnv*>(
        terrain->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXENV));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->getMode(), osg::TexEnv::MODULATE);
}

TEST_F(MaterialTextureTest, TriangulatedAndIndexedTrianglesTakeTheProjectedUnits)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"ground", 3, 0, id);
    QnDbTextureUnit* unit = materials->addUnit(record, texture, 0, 1);
    unit->ProjectionTexture(true);
    unit->ProjectionBasePoint(QnGePoint(0, 0, 0));
    unit->ProjectionRealTexWith(4);
    unit->ProjectionRealTexHeight(4);
    const QnGePoint ground[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 1}, {0, 4, 0}};
    // The triangulation runs on the in-house mesh engine for this test.
    struct EngineScope {
        EngineScope() { Vask::installInHouseMeshEngine(); }
        ~EngineScope() { Vask::setMeshEngine(nullptr); }
    } engine;
    const std::function<int(QnGiWorldGeometry*)> draws[2] = {
        [&](QnGiWorldGeometry* g) {
            return g->delaunayTriangulate(ground, 4, VyDbCmColor(5, 5, 5));
        },
        [&](QnGiWorldGeometry* g) {
            const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
            return g->indexedTriangles(ground, 4, indices, 6, VyDbCmColor(5, 5, 5));
        }};
    for (const auto& draw : draws) {
        TestShape* shape = appendShape(draw, VyDbCmColor(5, 5, 5));
        shape->MaterialTextureTableRecordId(id);
        handOver();
        osg::Geometry* g = geometryOf(shape);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->getStateSet(), nullptr);
        EXPECT_NE(g->getStateSet()->getTextureAttribute(1, osg::StateAttribute::TEXGEN), nullptr);
        EXPECT_NE(g->getStateSet()->getTextureAttribute(1, osg::StateAttribute::TEXTURE), nullptr);
    }
    // Without the projection flag nothing is draped.
    unit->ProjectionTexture(false);
    TestShape* plain = appendShape(draws[0], VyDbCmColor(5, 5, 5));
    plain->MaterialTextureTableRecordId(id);
    handOver();
    osg::Geometry* g = geometryOf(plain);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(!g->getStateSet() ||
                !g->getStateSet()->getTextureAttribute(1, osg::StateAttribute::TEXGEN));
}

// ---- pictures ----------------------------------------------------------------------------

class MaterialRenderTest : public MaterialTextureTest {
protected:
    void SetUp() override
    {
        MaterialTextureTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!view.open(root.get()))
            GTEST_SKIP() << "no X display for an off-screen pixel buffer";
    }
    void TearDown() override
    {
        {
            LUMEVAR_GL_DRIVER_SCOPE;
            view.viewer = nullptr;
        }
        MaterialTextureTest::TearDown();
    }
    OffscreenView view;
};

void expectRgb(const osg::Vec3i& got, Rgb want, const char* what)
{
    EXPECT_NEAR(got.x(), want.r, 3) << what;
    EXPECT_NEAR(got.y(), want.g, 3) << what;
    EXPECT_NEAR(got.z(), want.b, 3) << what;
}

TEST_F(MaterialRenderTest, TexturedQuadShowsThePicturesQuadrants)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"quad", 3, 1, id);
    materials->addUnit(record, texture)->updateTexCoords(true);
    // A white 4 x 4 square at survey coordinates, centred on the view.
    const double x = 500000.0, y = 3500000.0;
    texturedRectangle(x - 2, y - 2, 4, 4, id);
    handOver();
    view.frame(osg::Vec3d(x, y, 0), 8.0);
    view.save("material_quadrants.png");
    // The square covers the middle half of the picture; quadrant centres
    // lie a quarter of it from the middle.
    expectRgb(view.pixel(kSize * 3 / 8, kSize * 3 / 8), kRed, "bottom left");
    expectRgb(view.pixel(kSize * 5 / 8, kSize * 3 / 8), kGreen, "bottom right");
    expectRgb(view.pixel(kSize * 3 / 8, kSize * 5 / 8), kBlue, "top left");
    expectRgb(view.pixel(kSize * 5 / 8, kSize * 5 / 8), kYellow, "top right");
    expectRgb(view.pixel(4, 4), Rgb{255, 255, 255}, "background");
}

TEST_F(MaterialRenderTest, TexturedFileMeshShowsThePictureInItsPlane)
{
    DbObjectId id;
    VyDbMaterialTextureTableRecord* record = materials->addMaterial(L"file", 3, 0, id);
    materials->addUnit(record, texture);
    // One triangle whose legs are 6.4 long from the origin: at scale 10 the
    // 64-pixel picture spans them once, its quadrants in the corners.
    fileMeshEntity("big.txt", "v 0 0 0\nv 6.4 0 0\nv 0 6.4 0\nf 1 2 3\n", id);
    handOver();
    view.frame(osg::Vec3d(3.2, 3.2, 0), 8.0);
    view.save("material_file_mesh.png");
    // The view spans -0.8 to 7.2: x = 1.6 lies at 3/10 of it, x = 4 at 6/10.
    const int low = kSize * 3 / 10, high = kSize * 6 / 10;
    expectRgb(view.pixel(low, low), kRed, "bottom left");
    expectRgb(view.pixel(high, low), kGreen, "bottom right");
    expectRgb(view.pixel(low, high), kBlue, "top left");
    expectRgb(view.pixel(kSize * 9 / 10, kSize * 9 / 10), Rgb{255, 255, 255}, "outside");
}

} // namespace
