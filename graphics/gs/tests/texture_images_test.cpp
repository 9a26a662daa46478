// Pictures the world geometry puts on what an entity draws: images draped
// from above, picture textures, cube maps and sky boxes, and the composed
// image built from tiles and pasted pictures. A picture of a draped
// terrain.
#include <string>

#include <osg/Depth>
#include <osg/ShapeDrawable>
#include <osg/TexEnv>
#include <osg/TexGen>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>

#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "lumevar_test_support.h"
#include "offscreen_view.h"
#include "texture_test_support.h"

namespace {

osg::Vec4 colourAt(const osg::Image& image, int column, int row)
{
    return image.getColor(unsigned(column), unsigned(row));
}

osg::Vec4 rgba(Rgb c) { return osg::Vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f); }

void expectColour(const osg::Vec4& got, const osg::Vec4& want, const std::string& what)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6) << what << " component " << k;
}

class TextureImagesTest : public LumevarSceneTest {
protected:
    void SetUp() override
    {
        LumevarSceneTest::SetUp();
        // A 64 x 64 picture with a distinct colour per column band of 8
        // and a red bottom row band.
        tiles = makePicture(64, 64, [](int column, int row) {
            return row < 4 ? kRed : Rgb{uint8_t(column * 4), uint8_t(row * 4), 90};
        });
        tilePath = save(*tiles, "tile.png");
        window = makePicture(16, 8, [](int, int) { return kYellow; });
        windowPath = save(*window, "window.png");
    }
    std::wstring save(const osg::Image& image, const std::string& name)
    {
        const std::string file = (folder.path() / name).string();
        EXPECT_TRUE(savePicture(image, file));
        return std::wstring(file.begin(), file.end());
    }
    QnLumevarGeometry* geometry() const
    {
        return static_cast<QnLumevarDraw*>(model->GiWorldDraw())->lumevarGeometry();
    }
    // A 4 x 4 square entity that runs the extra drawing after its mesh.
    TestShape* square(std::function<int(QnGiWorldGeometry*)> extra)
    {
        return appendShape(
            [extra](QnGiWorldGeometry* g) {
                const QnGePoint p[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
                const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
                const int built = g->indexedMesh(p, 4, indices, 6, VyDbCmColor(128, 128, 128));
                extra(g);
                return built;
            },
            VyDbCmColor(128, 128, 128));
    }

    TempFolder folder{"lumevar_images"};
    osg::ref_ptr<osg::Image> tiles, window;
    std::wstring tilePath, windowPath;
    std::wstring missing = L"/nonexistent/picture.png";
};

TEST_F(TextureImagesTest, SizedAndScaledCompositionsTileThePicture)
{
    QnLumevarGeometry* g = geometry();
    EXPECT_EQ(g->beginComposedImageSized(missing.c_str(), 200, 100), 0);
    EXPECT_EQ(g->composedImage(), nullptr);
    // 200 x 100 holds 3 x 1 whole copies.
    ASSERT_EQ(g->beginComposedImageSized(tilePath.c_str(), 200, 100), 1);
    osg::Image* composed = g->composedImage();
    ASSERT_NE(composed, nullptr);
    EXPECT_EQ(composed->s(), 192);
    EXPECT_EQ(composed->t(), 64);
    EXPECT_EQ(composed->getPixelFormat(), GLenum(GL_RGBA));
    EXPECT_EQ(composed->getDataType(), GLenum(GL_FLOAT));
    for (int column : {5, 64 + 5, 128 + 40})
        expectColour(colourAt(*composed, column, 30), colourAt(*tiles, column % 64, 30),
                     "tile column " + std::to_string(column));
    // Not even one copy fits across: refused, the composition stays.
    EXPECT_EQ(g->beginComposedImageSized(tilePath.c_str(), 50, 100), 0);
    EXPECT_EQ(g->composedImage(), composed);

    // By factors: whole copies, then the picture's first columns.
    EXPECT_EQ(g->beginComposedImageScaled(tilePath.c_str(), 0.0, 1.0), 0);
    ASSERT_EQ(g->beginComposedImageScaled(tilePath.c_str(), 1.5, 1.0), 1);
    composed = g->composedImage();
    EXPECT_EQ(composed->s(), 96);
    EXPECT_EQ(composed->t(), 64);
    expectColour(colourAt(*composed, 64 + 6, 20), colourAt(*tiles, 6, 20), "partial tile");
    expectColour(colourAt(*composed, 95, 63), colourAt(*tiles, 31, 63), "last pixel");
    ASSERT_EQ(g->beginComposedImageScaled(tilePath.c_str(), 1.0, 1.25), 1);
    EXPECT_EQ(g->composedImage()->t(), 80);
    expectColour(colourAt(*g->composedImage(), 3, 66), rgba(kRed), "partial rows repeat row 2");

    // A plain begin holds the picture as it is (as colours).
    ASSERT_EQ(g->beginComposedImage(tilePath.c_str()), 1);
    EXPECT_EQ(g->composedImage()->s(), 64);
    expectColour(colourAt(*g->composedImage(), 10, 10), colourAt(*tiles, 10, 10), "begun");
    EXPECT_EQ(g->beginComposedImage(missing.c_str()), 0);
}

TEST_F(TextureImagesTest, PastesAndRepeatsCopyPicturesWhereTheyFit)
{
    QnLumevarGeometry* g = geometry();
    ASSERT_EQ(g->beginComposedImageSized(tilePath.c_str(), 128, 64), 1);
    osg::Image* composed = g->composedImage();
    const osg::Vec4 yellow = rgba(kYellow);
    const osg::Vec4 before = colourAt(*composed, 120, 10);

    // Row 10, column 20: the 16 x 8 window fits.
    ASSERT_EQ(g->pasteImage(windowPath.c_str(), 10, 20, 0), 1);
    expectColour(colourAt(*composed, 20, 10), yellow, "window corner");
    expectColour(colourAt(*composed, 35, 17), yellow, "window far corner");
    expectColour(colourAt(*composed, 36, 17), colourAt(*tiles, 36, 17), "beside the window");
    // Overhanging the right edge: only with the clip flag, then the part inside.
    EXPECT_EQ(g->pasteImage(windowPath.c_str(), 10, 120, 0), 0);
    expectColour(colourAt(*composed, 120, 10), before, "unchanged without clip");
    EXPECT_EQ(g->pasteImage(windowPath.c_str(), 10, 120, 1), 1);
    expectColour(colourAt(*composed, 127, 10), yellow, "clipped part");
    // A position beyond the image is refused even with the clip flag.
    EXPECT_EQ(g->pasteImage(windowPath.c_str(), 10, 129, 1), 0);
    EXPECT_EQ(g->pasteImage(windowPath.c_str(), 65, 0, 1), 0);
    EXPECT_EQ(g->pasteImage(missing.c_str(), 0, 0, 1), 0);

    // Repeats: along the row band from column 0 without spacing, three
    // copies of a picture a third as wide as the composition.
    ASSERT_EQ(g->beginComposedImageSized(tilePath.c_str(), 48, 64), 0); // narrower than a tile
    osg::ref_ptr<osg::Image> third = makePicture(16, 4, [](int, int) { return kBlue; });
    const std::wstring thirdPath = save(*third, "third.png");
    osg::ref_ptr<osg::Image> base = makePicture(48, 16, [](int, int) { return kGreen; });
    const std::wstring basePath = save(*base, "base.png");
    ASSERT_EQ(g->beginComposedImage(basePath.c_str()), 1);
    ASSERT_EQ(g->repeatImageDown(thirdPath.c_str(), 6, 0, 0, 0), 1);
    for (int column : {0, 15, 16, 31, 32, 47})
        expectColour(colourAt(*g->composedImage(), column, 7), rgba(kBlue),
                     "row band column " + std::to_string(column));
    expectColour(colourAt(*g->composedImage(), 20, 5), rgba(kGreen), "above the band");
    // A first column far before the image lays the same copies, at once.
    ASSERT_EQ(g->beginComposedImage(basePath.c_str()), 1);
    ASSERT_EQ(g->repeatImageDown(thirdPath.c_str(), 6, -16 * 100000000, 0, 0), 1);
    for (int column : {0, 20, 47})
        expectColour(colourAt(*g->composedImage(), column, 9), rgba(kBlue),
                     "far start column " + std::to_string(column));
    // Down the column band with a spacing of 2: rows 0-3, 6-9, 12-15.
    ASSERT_EQ(g->beginComposedImage(basePath.c_str()), 1);
    ASSERT_EQ(g->repeatImageAcross(thirdPath.c_str(), 0, 30, 2, 1), 1);
    expectColour(colourAt(*g->composedImage(), 31, 3), rgba(kBlue), "first copy");
    expectColour(colourAt(*g->composedImage(), 31, 4), rgba(kGreen), "spacing");
    expectColour(colourAt(*g->composedImage(), 45, 12), rgba(kBlue), "third copy");
    expectColour(colourAt(*g->composedImage(), 29, 12), rgba(kGreen), "left of the band");
    // Unreadable pictures: the row repeat fails, the column repeat does not.
    EXPECT_EQ(g->repeatImageAcross(missing.c_str(), 0, 0, 0, 0), 1);
    EXPECT_EQ(g->repeatImageDown(missing.c_str(), 0, 0, 0, 0), 0);
}

TEST_F(TextureImagesTest, DrapedImagesProjectFromAboveOnStageOne)
{
    const std::wstring path = tilePath;
    int draped = -1, pictureless = -1;
    TestShape* shape = square([&](QnGiWorldGeometry* g) {
        pictureless = g->drapeImage(missing.c_str());
        draped = g->drapeImage(path.c_str());
        return 1;
    });
    handOver();
    EXPECT_EQ(pictureless, 0);
    EXPECT_EQ(draped, 1);
    osg::Geode* geode = entityGeodeOf(shape);
    ASSERT_NE(geode, nullptr);
    osg::StateSet* state = geode->getStateSet();
    ASSERT_NE(state, nullptr);
    auto* generation =
        dynamic_cast<osg::TexGen*>(state->getTextureAttribute(1, osg::StateAttribute::TEXGEN));
    ASSERT_NE(generation, nullptr);
    EXPECT_EQ(generation->getMode(), osg::TexGen::OBJECT_LINEAR);
    auto* environment =
        dynamic_cast<osg::TexEnv*>(state->getTextureAttribute(1, osg::StateAttribute::TEXENV));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->getMode(), osg::TexEnv::DECAL);
    EXPECT_EQ(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
    // The picture covers the 2R x 2R square around the bound's centre
    // (scene-local coordinates).
    const double r = geode->getBound().radius();
    const osg::Vec3d c = geode->getBound().center();
    const auto st = [&](double x, double y) {
        const osg::Vec4d p(c.x() + x, c.y() + y, c.z(), 1);
        return osg::Vec2d(generation->getPlane(osg::TexGen::S).asVec4() * p,
                          generation->getPlane(osg::TexGen::T).asVec4() * p);
    };
    EXPECT_NEAR(st(-r, -r).x(), 0.0, 1e-6);
    EXPECT_NEAR(st(r, r).y(), 1.0, 1e-6);
    EXPECT_NEAR(st(0, r / 2).y(), 0.75, 1e-6);

    // Without an entity geode nothing is draped.
    QnLumevarGeometry* g = geometry();
    g->releaseLastNode();
    EXPECT_EQ(g->drapeImage(path.c_str()), 0);
    EXPECT_EQ(g->setTextureImage(path.c_str()), 0);
}

TEST_F(TextureImagesTest, CubeMapsSkyBoxesAndPictureTextures)
{
    const wchar_t* six[6] = {tilePath.c_str(), tilePath.c_str(), tilePath.c_str(),
                             tilePath.c_str(), tilePath.c_str(), tilePath.c_str()};
    const wchar_t* five[6] = {tilePath.c_str(), tilePath.c_str(), tilePath.c_str(),
                              tilePath.c_str(), tilePath.c_str(), missing.c_str()};
    int cube = -1, inBin = -1, sky = -1, picture = -1;
    TestShape* a = square([&](QnGiWorldGeometry* g) { return cube = g->cubeMapTexture(six); });
    TestShape* b =
        square([&](QnGiWorldGeometry* g) { return inBin = g->cubeMapTextureInBin(five); });
    TestShape* c = square([&](QnGiWorldGeometry* g) { return sky = g->skyBoxFromImages(six); });
    TestShape* d = square([&](QnGiWorldGeometry* g) {
        const std::wstring path = tilePath;
        return picture = g->setTextureImage(path.c_str());
    });
    handOver();
    // The cube map is applied although the operation answers 0.
    EXPECT_EQ(cube, 0);
    EXPECT_EQ(inBin, 0);
    for (TestShape* shape : {a, b, c, d})
        ASSERT_NE(entityGeodeOf(shape), nullptr);
    osg::StateSet* state = entityGeodeOf(a)->getStateSet();
    auto* map = dynamic_cast<osg::TextureCubeMap*>(
        state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getNumImages(), 6u);
    for (unsigned face = 0; face < 6; ++face)
        EXPECT_NE(map->getImage(face), nullptr) << face;
    EXPECT_EQ(map->getWrap(osg::Texture::WRAP_R), osg::Texture::CLAMP_TO_EDGE);
    auto* depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    EXPECT_EQ(depth->getZFar(), 10000.0);
    EXPECT_FALSE(entityGeodeOf(a)->getCullingActive());
    auto* generation =
        dynamic_cast<osg::TexGen*>(state->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
    ASSERT_NE(generation, nullptr);
    EXPECT_EQ(generation->getMode(), osg::TexGen::NORMAL_MAP);

    // A missing face: the cube map has no faces; drawn first, at the far plane.
    state = entityGeodeOf(b)->getStateSet();
    map = dynamic_cast<osg::TextureCubeMap*>(
        state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getImage(osg::TextureCubeMap::POSITIVE_X), nullptr);
    EXPECT_EQ(state->getBinNumber(), -1);
    EXPECT_EQ(state->getBinName(), "RenderBin");
    depth = dynamic_cast<osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getZNear(), 1.0);
    EXPECT_EQ(depth->getZFar(), 1.0);

    // The sky box: a side-70 box drawn with the cube map, eye-linear.
    EXPECT_EQ(sky, 1);
    osg::Geode* skyGeode = entityGeodeOf(c);
    ASSERT_EQ(skyGeode->getNumDrawables(), 2u);
    auto* box = dynamic_cast<osg::ShapeDrawable*>(skyGeode->getDrawable(1));
    ASSERT_NE(box, nullptr);
    auto* shape = dynamic_cast<osg::Box*>(box->getShape());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getHalfLengths(), osg::Vec3(35, 35, 35));
    generation = dynamic_cast<osg::TexGen*>(
        skyGeode->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXGEN));
    ASSERT_NE(generation, nullptr);
    EXPECT_EQ(generation->getMode(), osg::TexGen::EYE_LINEAR);

    // A picture texture replaces the geode's state set, on stage 1.
    EXPECT_EQ(picture, 1);
    state = entityGeodeOf(d)->getStateSet();
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state->getTextureAttribute(1, osg::StateAttribute::TEXTURE), nullptr);
    auto* environment =
        dynamic_cast<osg::TexEnv*>(state->getTextureAttribute(1, osg::StateAttribute::TEXENV));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->getMode(), osg::TexEnv::REPLACE);
}

// ---- pictures ----------------------------------------------------------------------------

class TextureImagesRenderTest : public TextureImagesTest {
protected:
    void SetUp() override
    {
        TextureImagesTest::SetUp();
        if (!view.open(root.get()))
            GTEST_SKIP() << "no X display for an off-screen pixel buffer";
    }
    void TearDown() override
    {
        {
            LUMEVAR_GL_DRIVER_SCOPE;
            view.viewer = nullptr;
        }
        TextureImagesTest::TearDown();
    }
    OffscreenView view;
};

TEST_F(TextureImagesRenderTest, DrapedPictureColoursTheTerrainBelowIt)
{
    // Left half red, right half blue, draped over a grey 4 x 4 terrain.
    osg::ref_ptr<osg::Image> halves =
        makePicture(32, 32, [](int column, int) { return column < 16 ? kRed : kBlue; });
    const std::wstring path = save(*halves, "halves.png");
    square([path](QnGiWorldGeometry* g) { return g->drapeImage(path.c_str()); });
    handOver();
    view.frame(osg::Vec3d(0, 0, 0), 8.0);
    view.save("draped_terrain.png");
    // The terrain spans pixels 64 to 192; x = -1 and x = +1 lie at 96 and 160.
    const osg::Vec3i left = view.pixel(96, 128), right = view.pixel(160, 128);
    EXPECT_NEAR(left.x(), kRed.r, 3);
    EXPECT_NEAR(left.y(), kRed.g, 3);
    EXPECT_NEAR(left.z(), kRed.b, 3);
    EXPECT_NEAR(right.x(), kBlue.r, 3);
    EXPECT_NEAR(right.z(), kBlue.b, 3);
    const osg::Vec3i outside = view.pixel(20, 128);
    EXPECT_EQ(outside, osg::Vec3i(255, 255, 255));
}

} // namespace
