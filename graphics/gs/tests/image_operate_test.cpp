// The image operations the framework's texture images use: files, memory,
// filers, sizes, regions and textures.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <osg/Image>
#include <osg/Texture2D>

#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "QnImage.h"
#include "QnLumevarImageOperate.h"
#include "lumevar_test_support.h"

namespace {

// A 4 x 3 RGB picture whose every byte differs from its neighbours.
osg::ref_ptr<osg::Image> pattern()
{
    // At 4 x 3 pixels of 3 bytes the picture holds 36 bytes with no row padding, which is where
    // the 36 in the comparisons further down comes from.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(4, 3, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // The step of 17 is odd, so values wrapped at 256 do not repeat within the 36 bytes: byte 0 is
    // 3, byte 14 is 241, byte 15 is 258 - 256 = 2. A swapped channel, row or column therefore
    // shows up in a comparison.
    for (unsigned i = 0; i < image->getTotalSizeInBytes(); ++i)
        image->data()[i] = static_cast<unsigned char>(17 * i + 3);
    return image;
}

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty vector, not an error.
std::vector<unsigned char> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

// GoogleTest builds a new fixture for each test, so a work path set on ops in one test does not
// reach the next.
class ImageOperateTest : public LumevarSceneTest {
protected:
    // A file of the folder by its UTF-8 name.
    std::filesystem::path file(const std::string& name) const
    {
        return folder / std::filesystem::u8path(name);
    }
    // Converts the whole path, folder included, from UTF-8 through wide characters to the ANSI
    // code page, the form in which these tests hand paths to ops. Direct checks on the disk use
    // file() instead.
    std::string ansi(const std::string& name) const
    {
        return vyplat::wideToAnsi(vyplat::utf8ToWide(file(name).string()));
    }

    QnLumevarImageOperate ops;
    // Must stay declared before folder: members are initialised in declaration order, and folder
    // is a reference taken from temp.path().
    TempFolder temp{"lumevar_images"};
    const std::filesystem::path& folder = temp.path();
};

} // namespace

TEST_F(ImageOperateTest, PicturesGoToFilesAndBackUnderChinesePaths)
{
    osg::ref_ptr<osg::Image> image = pattern();
    // "图像.png": the path arrives in the ANSI code page.
    const std::string name = "\xE5\x9B\xBE\xE5\x83\x8F.png";
    const std::string path = ansi(name);
    // Two Chinese characters take 2 bytes each in GBK, plus 4 for ".png", hence 8; in UTF-8 they
    // would take 6. Without this check the round trip could pass on an unconverted path.
    ASSERT_EQ(path.substr(path.size() - 8), "\xCD\xBC\xCF\xF1.png"); // really GBK
    ASSERT_TRUE(ops.writeImage(image.get(), path.c_str()));
    ASSERT_TRUE(std::filesystem::exists(file(name)));

    void* back = ops.readImage(path.c_str());
    ASSERT_NE(back, nullptr);
    int w = 0, h = 0, d = 0;
    ASSERT_TRUE(ops.imageSize(back, w, h, d));
    EXPECT_EQ((std::vector<int>{w, h, d}), (std::vector<int>{4, 3, 1}));
    const auto* read = static_cast<osg::Image*>(back);
    // PNG is lossless, so the decoded pixels must match byte for byte; a lossy format would break
    // this comparison.
    EXPECT_EQ(std::vector<unsigned char>(read->data(), read->data() + 36),
              std::vector<unsigned char>(image->data(), image->data() + 36));
    // One reference is the caller's.
    EXPECT_EQ(read->referenceCount(), 1);

    // The whole file, as bytes; the picture's own file too.
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ops.readFileBytes(path.c_str(), bytes, length), 0);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + length), fileBytes(file(name)));
    ops.freeBytes(bytes);
    // freeBytes clears the caller's pointer as well, which lets the same variable serve the next
    // read.
    EXPECT_EQ(bytes, nullptr);
    ASSERT_EQ(ops.readStreamBytes(back, bytes, length), 0);
    // The expected length is the size of the encoded file, not the 36 bytes of decoded pixels.
    EXPECT_EQ(length, std::filesystem::file_size(file(name)));
    ops.freeBytes(bytes);
    ops.releaseImage(back);

    // A failed write leaves the file that was there.
    const std::vector<unsigned char> before = fileBytes(file(name));
    // An image without allocated pixels makes the write fail although the path is good, so the old
    // file is really at stake.
    osg::ref_ptr<osg::Image> empty = new osg::Image;
    EXPECT_FALSE(ops.writeImage(empty.get(), path.c_str()));
    EXPECT_EQ(fileBytes(file(name)), before);
    EXPECT_FALSE(ops.writeImage(nullptr, path.c_str()));
    EXPECT_FALSE(ops.writeImage(image.get(), ansi("no/such/folder/a.png").c_str()));
}

TEST_F(ImageOperateTest, FileBytesReportEmptyAndMissingFiles)
{
    std::ofstream(folder / "empty.png").close();
    unsigned char sentinel = 0;
    // Starts at a real address and a length of 77, so that a failing read which cleared or changed
    // either output would be noticed.
    unsigned char* bytes = &sentinel;
    uint32_t length = 77;
    EXPECT_EQ(ops.readFileBytes(ansi("empty.png").c_str(), bytes, length), 503);
    EXPECT_EQ(bytes, &sentinel);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(ops.readFileBytes(ansi("none.png").c_str(), bytes, length), Ncad::eCantOpenFile);
    EXPECT_EQ(bytes, &sentinel);
    EXPECT_EQ(ops.readStreamBytes(nullptr, bytes, length), Ncad::eInvalidInput);
}

TEST_F(ImageOperateTest, BytesInMemoryDecodeByTheWorkPathOrTheirSignature)
{
    osg::ref_ptr<osg::Image> image = pattern();
    ASSERT_TRUE(ops.writeImage(image.get(), ansi("p.png").c_str()));
    const std::vector<unsigned char> png = fileBytes(folder / "p.png");
    const auto length = static_cast<uint32_t>(png.size());

    struct Case {
        const char* workPath;
        bool decodes;
    };
    const Case cases[] = {
        {"textures/wall.PNG", true}, // the extension as written
        {"png", true},               // no full stop: the whole text
        {"wall.unknownformat", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workPath);
        // The work path is state kept in ops, so it has to be set before each decode. The PNG
        // bytes are the same in every row; only this text decides the outcome.
        ops.setWorkPath(c.workPath);
        EXPECT_STREQ(ops.workPath(), c.workPath);
        void* decoded = ops.imageFromMemoryEx(png.data(), length);
        EXPECT_EQ(decoded != nullptr, c.decodes);
        if (decoded) {
            uint16_t w = 0, h = 0;
            ops.imageSizeShort(decoded, w, h);
            EXPECT_EQ(w, 4);
            EXPECT_EQ(h, 3);
            EXPECT_EQ(static_cast<osg::Image*>(decoded)->getFileName(), c.workPath);
        }
        // Rows that do not decode pass null here, so releaseImage has to accept it.
        ops.releaseImage(decoded);
    }
    // By the bytes' own signature, whatever the work path says.
    ops.setWorkPath("wall.unknownformat");
    void* sniffed = ops.imageFromMemory(png.data(), length);
    ASSERT_NE(sniffed, nullptr);
    ops.releaseImage(sniffed);
    // Shares only the first four of the eight signature bytes of a PNG, so a decoder must look
    // further than those to refuse it.
    const unsigned char junk[] = "\x89PNG but not really";
    EXPECT_EQ(ops.imageFromMemory(junk, sizeof junk), nullptr);
    EXPECT_EQ(ops.imageFromMemoryEx(nullptr, 10), nullptr);
}

TEST_F(ImageOperateTest, BytesOfAPictureAreWrittenAsTheFileTheirPathNames)
{
    osg::ref_ptr<osg::Image> image = pattern();
    ASSERT_TRUE(ops.writeImage(image.get(), ansi("p.png").c_str()));
    const std::vector<unsigned char> png = fileBytes(folder / "p.png");
    const auto length = static_cast<uint32_t>(png.size());

    // "拷贝.png": decoded by the target's extension, written there.
    const std::string name = "\xE6\x8B\xB7\xE8\xB4\x9D.png";
    ASSERT_TRUE(ops.writeImageBytesToFile(png.data(), length, ansi(name).c_str()));
    void* back = ops.readImage(ansi(name).c_str());
    ASSERT_NE(back, nullptr);
    const auto* read = static_cast<osg::Image*>(back);
    EXPECT_EQ(std::vector<unsigned char>(read->data(), read->data() + 36),
              std::vector<unsigned char>(image->data(), image->data() + 36));
    ops.releaseImage(back);

    // Refusals leave the file that was there.
    const std::vector<unsigned char> before = fileBytes(file(name));
    const unsigned char junk[] = "not a picture at all";
    // Each of these four calls spoils one argument of the call that succeeded above: the content,
    // the data pointer, the length, then the path.
    EXPECT_FALSE(ops.writeImageBytesToFile(junk, sizeof junk, ansi(name).c_str()));
    EXPECT_FALSE(ops.writeImageBytesToFile(nullptr, length, ansi(name).c_str()));
    EXPECT_FALSE(ops.writeImageBytesToFile(png.data(), 0, ansi(name).c_str()));
    EXPECT_FALSE(ops.writeImageBytesToFile(png.data(), length, nullptr));
    EXPECT_EQ(fileBytes(file(name)), before);
    EXPECT_FALSE(ops.writeImageBytesToFile(png.data(), length, ansi("a.unknownformat").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.unknownformat"));
}

TEST_F(ImageOperateTest, BytesTravelThroughFilersAndHostileSizesAreRefused)
{
    QnDbFileMemFiler filer;
    const unsigned char data[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(ops.writeBytesToFiler(&filer, data, 5), Ncad::eOk);
    ASSERT_EQ(filer.writeUInt32(0xFFFFFFF0u), Ncad::eOk); // a claimed size beyond any file
    // Goes back to the start to read what was just written. The first read must stop right behind
    // the five bytes, so that the second one meets the oversized length.
    filer.seek(0, 0);
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ops.readBytesFromFiler(&filer, bytes, length), Ncad::eOk);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + length),
              std::vector<unsigned char>(data, data + 5));
    ops.freeBytes(bytes);
    EXPECT_NE(ops.readBytesFromFiler(&filer, bytes, length), Ncad::eOk);
    // Still null from freeBytes above: the refused read must not leave a pointer behind.
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(ops.readBytesFromFiler(nullptr, bytes, length), Ncad::eInvalidInput);
    EXPECT_EQ(ops.writeBytesToFiler(nullptr, data, 5), Ncad::eInvalidInput);
}

TEST_F(ImageOperateTest, RegionsScalingAndTextures)
{
    osg::ref_ptr<osg::Image> image = pattern();
    // The 2 x 2 region at (1, 1): rows 1 and 2, columns 1 and 2.
    void* part = ops.copySubImage(image.get(), 1, 1, 2, 2);
    ASSERT_NE(part, nullptr);
    const auto* p = static_cast<osg::Image*>(part);
    ASSERT_EQ(p->s(), 2);
    ASSERT_EQ(p->t(), 2);
    // Compared row by row, 2 pixels of 3 bytes at a time, because the region's rows lie 12 bytes
    // apart in the source.
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(std::vector<unsigned char>(p->data(0, row), p->data(0, row) + 6),
                  std::vector<unsigned char>(image->data(1, row + 1), image->data(1, row + 1) + 6));
    ops.releaseImage(part);
    // Cut to the picture; nothing of it inside: none.
    void* edge = ops.copySubImage(image.get(), 3, 2, 5, 5);
    ASSERT_NE(edge, nullptr);
    // Column 3 is the last of 4, so of the 5 columns asked for only 4 - 3 = 1 remains.
    EXPECT_EQ(static_cast<osg::Image*>(edge)->s(), 1);
    ops.releaseImage(edge);
    // Column 4 is the first one past the edge, so nothing overlaps.
    EXPECT_EQ(ops.copySubImage(image.get(), 4, 0, 1, 1), nullptr);
    EXPECT_EQ(ops.copySubImage(nullptr, 0, 0, 1, 1), nullptr);

    // Depth 0 keeps the depth.
    ops.scaleImage(image.get(), 8, 6, 0);
    EXPECT_EQ(image->s(), 8);
    EXPECT_EQ(image->t(), 6);
    EXPECT_EQ(image->r(), 1);
    int w = -1, h = -1, d = -1;
    EXPECT_FALSE(ops.imageSize(nullptr, w, h, d));
    EXPECT_EQ(w, -1);
    uint16_t sw = 9, sh = 9;
    ops.imageSizeShort(nullptr, sw, sh);
    // Unlike imageSize, which leaves its outputs alone on null, the short form sets them to 0.
    // Both are unsigned, so a sum of 0 means each is 0.
    EXPECT_EQ(sw + sh, 0);

    void* texture = ops.texture2D(image.get());
    ASSERT_NE(texture, nullptr);
    // The void pointer is first read as an osg::Object, and the dynamic cast then proves the
    // actual type.
    auto* t = dynamic_cast<osg::Texture2D*>(static_cast<osg::Object*>(texture));
    ASSERT_NE(t, nullptr);
    // The texture refers to the same image object, not to a copy of it.
    EXPECT_EQ(t->getImage(), image.get());
    ops.releaseObject(texture);
    EXPECT_EQ(ops.texture2D(nullptr), nullptr);
    ops.setFileName(image.get(), "named.png");
    EXPECT_EQ(image->getFileName(), "named.png");
    ops.setFileName(nullptr, "x");
}

TEST_F(ImageOperateTest, TextureImagesOfTheFrameworkLoadThroughTheUtilities)
{
    ASSERT_NE(utils->GetImageOperate(), nullptr);
    osg::ref_ptr<osg::Image> image = pattern();
    ASSERT_TRUE(ops.writeImage(image.get(), ansi("tex.png").c_str()));
    {
        // The inner block ends the texture's life before the fixture and its folder are torn down.
        // This path is wide, so it needs no ANSI conversion.
        QnImage texture((folder / "tex.png").wstring().c_str());
        texture.InitData();
        EXPECT_EQ(texture.S(), 4);
        EXPECT_EQ(texture.T(), 3);
        ASSERT_NE(texture.GetTexture2D(), nullptr);
        ASSERT_NE(texture.bytes(), nullptr);
        // bytes() holds the encoded file as it lies on disk, not the decoded pixels.
        EXPECT_EQ(
            std::vector<unsigned char>(texture.bytes(), texture.bytes() + texture.byteLength()),
            fileBytes(folder / "tex.png"));
    }
}
