// The textures of model files: a 3DS model drawn from its saved bytes takes
// the pictures saved with it when its picture files are gone, and the
// texture images of a loaded model go out as pixels and come back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <osg/Geode>
#include <osg/Texture2D>
#include <osgDB/WriteFile>

#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "VyDbAppend.h"
#include "lumevar_test_support.h"
#include "texture_test_support.h"
#include "three_ds_bytes.h"

namespace {

// The 2D textures below a node, in the order met.
std::vector<osg::Texture2D*> texturesOf(osg::Node* node)
{
    // Gathers textures from the state set of every node and drawable below the start.
    // TRAVERSE_ALL_CHILDREN also walks children that are switched off. A texture shared by several
    // state sets is listed once for each of them.
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node& n) override
        {
            look(n.getStateSet());
            traverse(n);
        }
        void apply(osg::Drawable& d) override { look(d.getStateSet()); }
        void look(osg::StateSet* state)
        {
            if (!state)
                return;
            // There is one attribute list per texture unit. A unit without a texture yields null,
            // and the cast of null is null, so gaps between units are skipped.
            for (unsigned u = 0; u < state->getNumTextureAttributeLists(); ++u)
                if (auto* t = dynamic_cast<osg::Texture2D*>(
                        state->getTextureAttribute(u, osg::StateAttribute::TEXTURE)))
                    found.push_back(t);
        }
        // Plain pointers without ownership, so they are good only as long as the scene keeps the
        // textures.
        std::vector<osg::Texture2D*> found;
    } finder;
    // A null node gives an empty list, so a caller whose cast failed gets a failed size or colour
    // check rather than a crash.
    if (node)
        node->accept(finder);
    return finder.found;
}

// Brings 0..255 bytes to the 0..1 range that osg::Image::getColor returns, so 255 becomes 1.0.
// Alpha is fixed at opaque.
osg::Vec4 rgba(Rgb c) { return osg::Vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f); }

class ModelTexturesTest : public LumevarSceneTest {
protected:
    void SetUp() override
    {
        LumevarSceneTest::SetUp();
        // A textured square written as 3DS beside its picture.
        picture = quadrantPicture(8, 8, kRed, kGreen, kBlue, kYellow);
        ASSERT_TRUE(savePicture(*picture, (folder.path() / "tex.png").string()));
        // A deep copy, so that setting the file name leaves the fixture's picture untouched. The
        // name is relative because the picture lies beside the model.
        osg::ref_ptr<osg::Image> named = new osg::Image(*picture, osg::CopyOp::DEEP_COPY_ALL);
        named->setFileName("tex.png");
        osg::ref_ptr<osg::Geometry> square = new osg::Geometry;
        osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
        for (const osg::Vec3 v :
             {osg::Vec3(0, 0, 0), osg::Vec3(2, 0, 0), osg::Vec3(2, 2, 0), osg::Vec3(0, 2, 0)}) {
            corners->push_back(v);
            // Halving the corners of the 2 x 2 square spreads the picture over it exactly once:
            // (2, 2, 0) gets (1, 1).
            uv->push_back(osg::Vec2(v.x() / 2, v.y() / 2));
        }
        square->setVertexArray(corners);
        square->setTexCoordArray(0, uv);
        square->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, 4));
        square->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(named));
        osg::ref_ptr<osg::Geode> model = new osg::Geode;
        model->addDrawable(square);
        ASSERT_TRUE(osgDB::writeNodeFile(*model, (folder.path() / "square.3ds").string()));
        const std::string file = (folder.path() / "square.3ds").string();
        path = std::wstring(file.begin(), file.end());
    }
    QnLumevarGeometry* geometry() const
    {
        return static_cast<QnLumevarDraw*>(model->GiWorldDraw())->lumevarGeometry();
    }

    TempFolder folder{"lumevar_model_textures"};
    osg::ref_ptr<osg::Image> picture;
    // Wide because the geometry calls take wchar_t. It is still passed to load3dsFromBuffer after
    // the file itself has been removed.
    std::wstring path;
};

TEST_F(ModelTexturesTest, SavedModelDrawsWithItsSavedPicturesWithoutItsFiles)
{
    // First draw: the file's bytes and the pictures it names, as the 3DS
    // entity keeps them.
    std::vector<unsigned char> bytes;
    // Two slots for a model that names one picture leave room for a surplus one to be counted. The
    // zeroed arrays let the null check on data[0] tell whether anything was stored.
    int32_t count = 0;
    unsigned char* data[2] = {};
    size_t sizes[2] = {};
    wchar_t* names[2] = {};
    size_t nameSizes[2] = {};
    // The callback writes its results into the locals above by reference, and they are read only
    // after handOver().
    appendShape(
        [&](QnGiWorldGeometry* g) {
            size_t size = 0;
            // Leaving here keeps bytes empty, which the check after handOver() reports.
            if (!g->getFileSize(path.c_str(), size))
                return 0;
            // The buffer must have its full size before the read, which gets only a pointer and a
            // length.
            bytes.assign(size, 0);
            const int built = g->readFileToBuffer(path.c_str(), size, bytes.data());
            // This call takes no path, so it depends on the model read just before it and has to
            // stay after that read.
            g->collectTextureFilesBounded(2, count, data, sizes, names, nameSizes);
            return built;
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(count, 1);
    ASSERT_NE(data[0], nullptr);

    // The files are gone; the model comes from the saved bytes.
    std::filesystem::remove(folder.path() / "tex.png");
    std::filesystem::remove(folder.path() / "square.3ds");
    // Draws the model again from the saved bytes and returns the textures of the resulting node.
    // Both uses pass the same arrays and differ only in the picture count, so a different outcome
    // comes from that count.
    const auto drawSaved = [&](int32_t pictures) {
        const wchar_t* stored[1] = {names[0]};
        TestShape* shape = appendShape(
            [&, stored](QnGiWorldGeometry* g) {
                // A copied capture is const inside a lambda that is not mutable, which makes the
                // array's elements const pointers. The cast gives back the const wchar_t** that
                // the parameter needs.
                g->load3dsFromBuffer(path.c_str(), bytes.size(), bytes.data(), data, sizes,
                                     const_cast<const wchar_t**>(stored), pictures);
                return 1;
            },
            VyDbCmColor(255, 255, 255));
        handOver();
        auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
        return texturesOf(node ? node->osgNode() : nullptr);
    };
    std::vector<osg::Texture2D*> textures = drawSaved(1);
    ASSERT_EQ(textures.size(), 1u);
    osg::Image* image = textures[0]->getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->s(), 8);
    ASSERT_EQ(image->t(), 8);
    // Positions are column and row, with row 0 at the bottom. In an 8 x 8 picture each quadrant is
    // 4 pixels wide, so 1 and 6 lie well inside their quadrants, away from the border between 3
    // and 4.
    const std::pair<osg::Vec2i, Rgb> samples[] = {
        {{1, 1}, kRed}, {{6, 1}, kGreen}, {{1, 6}, kBlue}, {{6, 6}, kYellow}};
    for (const auto& [at, colour] : samples) {
        const osg::Vec4 got = image->getColor(unsigned(at.x()), unsigned(at.y()));
        // The tolerance lets a channel be off by one 8-bit step (1/255) but not by two. Alpha is
        // not compared.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], rgba(colour)[k], 1.5 / 255) << at.x() << "," << at.y();
    }

    // Without the saved pictures the texture finds no picture.
    textures = drawSaved(0);
    // Holds whether the loader leaves a texture without an image or makes no texture at all.
    for (osg::Texture2D* t : textures)
        EXPECT_EQ(t->getImage(), nullptr);
    // The collected buffers belong to the caller. They are released only here because both draws
    // read from them.
    acdbFree(data[0]);
    acdbFree(names[0]);
}

TEST_F(ModelTexturesTest, SavedPicturesOfOneNameFromTwoFoldersStayApart)
{
    // Two squares side by side, textured by "a/tex.png" (red) and
    // "b/tex.png" (blue) of the model's folder.
    using namespace three_ds;
    // The two triangles share the diagonal from corner 0 to corner 2. The same indices serve both
    // squares, since each object has its own points.
    const std::vector<Face> two{{0, 1, 2}, {0, 2, 3}};
    const Bytes uv = texcos({0, 0, 1, 0, 1, 1, 0, 1});
    // One name is written with a slash and the other with a backslash, yet both are expected back
    // with a slash. The texture coordinates are equal too, so only position and material tell the
    // squares apart.
    const Bytes bytesOfFile =
        file(join({texturedMaterial("left", "a/tex.png"), texturedMaterial("right", "b\\tex.png"),
                   object("left", join({points({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}), uv,
                                        faces(two, materialGroup("left", 2))})),
                   object("right", join({points({2, 0, 0, 3, 0, 0, 3, 1, 0, 2, 1, 0}), uv,
                                         faces(two, materialGroup("right", 2))}))}));
    // A folder of its own lets remove_all take away the model and both pictures in one step.
    const std::filesystem::path root = folder.path() / "two";
    for (const auto& [sub, colour] : {std::pair{"a", kRed}, std::pair{"b", kBlue}}) {
        std::filesystem::create_directories(root / sub);
        // The colour is a structured binding, so it is handed to the lambda through an initialised
        // capture.
        ASSERT_TRUE(savePicture(*makePicture(2, 2, [c = colour](int, int) { return c; }),
                                (root / sub / "tex.png").string()));
    }
    const std::string file3ds = (root / "two.3ds").string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the model is read. Binary mode keeps newline translation from altering them.
    std::ofstream(file3ds, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytesOfFile.data()),
               static_cast<std::streamsize>(bytesOfFile.size()));
    const std::wstring modelPath(file3ds.begin(), file3ds.end());

    std::vector<unsigned char> bytes;
    int32_t count = 0;
    unsigned char* data[4] = {};
    size_t sizes[4] = {};
    wchar_t* names[4] = {};
    size_t nameSizes[4] = {};
    appendShape(
        [&](QnGiWorldGeometry* g) {
            size_t size = 0;
            if (!g->getFileSize(modelPath.c_str(), size))
                return 0;
            bytes.assign(size, 0);
            const int built = g->readFileToBuffer(modelPath.c_str(), size, bytes.data());
            g->collectTextureFilesBounded(4, count, data, sizes, names, nameSizes);
            return built;
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(count, 2);
    // A set, so the test does not depend on the order in which the pictures are collected.
    std::set<std::wstring> kept;
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(data[i], nullptr);
        kept.insert(names[i]);
    }
    // Each picture keeps its folder in its name.
    EXPECT_EQ(kept, (std::set<std::wstring>{L"a/tex.png", L"b/tex.png"}));

    // Without the picture files each square takes its own saved picture.
    std::filesystem::remove_all(root);
    // Entry i must name the picture in data[i] and sizes[i]. The two unused entries stay null, and
    // the count of 2 passed below leaves them out.
    const wchar_t* stored[4] = {names[0], names[1]};
    TestShape* shape = appendShape(
        [&](QnGiWorldGeometry* g) {
            g->load3dsFromBuffer(modelPath.c_str(), bytes.size(), bytes.data(), data, sizes, stored,
                                 2);
            return 1;
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    auto* node = dynamic_cast<QnGsOsgNode*>(shape->gsNode());
    // If both squares took the same picture, the set would hold one colour and the comparison
    // would fail.
    std::set<std::string> colours;
    for (osg::Texture2D* t : texturesOf(node ? node->osgNode() : nullptr)) {
        ASSERT_NE(t->getImage(), nullptr);
        const osg::Vec4 c = t->getImage()->getColor(0u, 0u);
        colours.insert(c.r() > c.b() ? "red" : "blue");
    }
    EXPECT_EQ(colours, (std::set<std::string>{"red", "blue"}));
    for (int i = 0; i < 2; ++i) {
        acdbFree(data[i]);
        acdbFree(names[i]);
    }
}

TEST_F(ModelTexturesTest, TextureImagesGoOutAsPixelsAndComeBack)
{
    // Starting at -1 makes a value that was never written stand out from a real result.
    int32_t count = -1, width = -1, height = -1, infoWithout = -1;
    std::vector<unsigned char> pixels;
    unsigned char* images[1] = {};
    size_t sizes[1] = {};
    int32_t widths[1] = {}, heights[1] = {};
    osg::ref_ptr<osg::Image> blue = makePicture(2, 2, [](int, int) { return kBlue; });
    std::vector<unsigned char> bluePixels;
    // Four pixels of four bytes, RGBA without padding, make the 16 bytes passed as backSize.
    for (int i = 0; i < 4; ++i)
        bluePixels.insert(bluePixels.end(), {kBlue.r, kBlue.g, kBlue.b, 255});
    unsigned char* back[1] = {bluePixels.data()};
    const size_t backSize[1] = {bluePixels.size()};
    const int32_t backWidth[1] = {2}, backHeight[1] = {2};
    int set = -1;
    osg::Node* loaded = nullptr;
    appendShape(
        [&](QnGiWorldGeometry* g) {
            auto* lumevar = static_cast<QnLumevarGeometry*>(g);
            // -2 marks a geometry that already holds a model, so a wrong starting state is told
            // apart from a result of getTextureInfo.
            infoWithout = lumevar->lastModel() ? -2 : g->getTextureInfo(count, width, height);
            size_t size = 0;
            g->getFileSize(path.c_str(), size);
            std::vector<unsigned char> bytes(size);
            g->readFileToBuffer(path.c_str(), size, bytes.data());
            // Taken after the read, which is what gives the geometry a model. The pointer holds no
            // reference and is used again after handOver().
            loaded = lumevar->lastModel();
            g->getTextureInfo(count, width, height);
            // No capacity is passed, so the arrays need room for every texture of the model, here
            // one.
            g->getTextureImages(images, sizes, widths, heights);
            // Must come last, or the calls above would report the 2 x 2 replacement instead of the
            // 8 x 8 original.
            set = g->setTextureImages(back, backSize, backWidth, backHeight, 1);
            return 1;
        },
        VyDbCmColor(255, 255, 255));
    handOver();
    EXPECT_EQ(infoWithout, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    ASSERT_NE(images[0], nullptr);
    ASSERT_EQ(sizes[0], 8u * 8u * 4u);
    EXPECT_EQ(widths[0], 8);
    // Row 6 from the bottom, column 6: the top right quadrant.
    const unsigned char* p = images[0] + (6 * 8 + 6) * 4;
    // The pixel starts at byte (6 * 8 + 6) * 4 = 216 of 256. Colours may be off by one step, while
    // alpha must be exactly 255.
    EXPECT_NEAR(p[0], kYellow.r, 1);
    EXPECT_NEAR(p[1], kYellow.g, 1);
    EXPECT_NEAR(p[2], kYellow.b, 1);
    EXPECT_EQ(p[3], 255);
    // These pixels are released with delete[], unlike the collected picture files, which go to
    // acdbFree.
    delete[] images[0];

    // The pixels given back texture the model's stage 0.
    EXPECT_EQ(set, 1);
    ASSERT_NE(loaded, nullptr);
    auto* texture = dynamic_cast<osg::Texture2D*>(
        loaded->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(texture, nullptr);
    // A width of 2 instead of 8 shows that the image was replaced.
    ASSERT_EQ(texture->getImage()->s(), 2);
    EXPECT_EQ(texture->getImage()->getColor(1, 1), blue->getColor(1, 1));
}

} // namespace
