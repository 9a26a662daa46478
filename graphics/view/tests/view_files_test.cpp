// Image files a view writes: JPEG pictures of 8-bit RGB go straight from
// their rows to libjpeg and must come out as the scene-graph library's own
// JPEG writer writes the same picture, whatever the size, the row padding
// and the quality option.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <osg/Image>
#include <osgDB/Registry>

#include "ViewFiles.h"
#include "view_test_support.h"

using viewtest::TempFolder;

namespace {

std::string fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The library's JPEG writer's bytes for `image`, given rows without padding.
std::string libraryJpeg(const osg::Image& image)
{
    osgDB::ReaderWriter* rw = osgDB::Registry::instance()->getReaderWriterForExtension("jpeg");
    if (!rw)
        return std::string();
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    if (!rw->writeImage(image, bytes, osgDB::Registry::instance()->getOptions()).success())
        return std::string();
    return bytes.str();
}

// A picture of noise over a gradient that differs from row to row and from
// column to column, so that a flipped, mirrored or shifted picture encodes
// differently; rows padded to `packing` bytes.
osg::ref_ptr<osg::Image> picture(int width, int height, int packing, GLenum format,
                                 std::uint32_t seed)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, format, GL_UNSIGNED_BYTE, packing);
    std::mt19937 random(seed);
    const int channels = format == GL_RGBA ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image->data(0, y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] =
                    static_cast<unsigned char>((x * 7 + y * 3 + c * 40) % 200 + random() % 56);
    }
    return image;
}

// The same picture with rows packed tightly.
osg::ref_ptr<osg::Image> unpadded(const osg::Image& image)
{
    osg::ref_ptr<osg::Image> tight = picture(image.s(), image.t(), 1, image.getPixelFormat(), 0);
    const unsigned rowBytes = tight->getRowSizeInBytes();
    for (int y = 0; y < image.t(); ++y)
        std::copy(image.data(0, y), image.data(0, y) + rowBytes, tight->data(0, y));
    return tight;
}

// Sets the registry's options for one scope.
class RegistryOptions {
public:
    explicit RegistryOptions(const std::string& text)
        : old_(osgDB::Registry::instance()->getOptions())
    {
        if (!text.empty())
            osgDB::Registry::instance()->setOptions(new osgDB::Options(text));
    }
    ~RegistryOptions() { osgDB::Registry::instance()->setOptions(old_.get()); }

private:
    osg::ref_ptr<osgDB::Options> old_;
};

} // namespace

TEST(ViewFiles, JpegPicturesAreTheLibraryWritersBytes)
{
    TempFolder dir;
    struct Case {
        const char* what;
        int width, height, packing;
        GLenum format;
        const char* options;
        const char* file;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 1, GL_RGB, "", "one.jpg"},
        {"sizes off the 8 and 16 pixel blocks", 17, 9, 1, GL_RGB, "", "odd.jpeg"},
        {"a recorded frame's size", 1280, 720, 1, GL_RGB, "", "frame0.jpeg"},
        {"a tall narrow picture", 3, 300, 1, GL_RGB, "", "tall.JPG"},
        {"rows padded to 4 bytes", 33, 21, 4, GL_RGB, "", "padded.jpg"},
        {"the quality option", 64, 48, 1, GL_RGB, "JPEG_QUALITY 75", "q75.jpg"},
        {"the quality option among others", 64, 48, 1, GL_RGB,
         "noTexturesInIVEFile JPEG_QUALITY 40", "q40.jpg"},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryOptions options(c.options);
        const osg::ref_ptr<osg::Image> image =
            picture(c.width, c.height, c.packing, c.format, ++seed);
        const std::string expected = libraryJpeg(*unpadded(*image));
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(lumevar::writeImageReplacing(*image, dir / c.file));
        EXPECT_TRUE(fileBytes(dir / c.file) == expected);
    }
    // Qualities differ in their bytes: the option is not read past.
    EXPECT_NE(fileBytes(dir / "q75.jpg"), fileBytes(dir / "q40.jpg"));
}

TEST(ViewFiles, FailedJpegWriteLeavesTheOldFile)
{
    TempFolder dir;
    const std::string file = dir / "kept.jpeg";
    {
        std::ofstream(file) << "old";
    }
    // No data, a picture with alpha (which the library's JPEG writer
    // refuses), a folder that is not there: false, nothing changed.
    osg::ref_ptr<osg::Image> empty = new osg::Image;
    EXPECT_FALSE(lumevar::writeImageReplacing(*empty, file));
    EXPECT_FALSE(lumevar::writeImageReplacing(*picture(40, 30, 1, GL_RGBA, 2), file));
    EXPECT_FALSE(lumevar::writeImageReplacing(*picture(8, 8, 1, GL_RGB, 3), dir / "none/x.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
    EXPECT_EQ(fileBytes(file), "old");
    // A good picture replaces it.
    ASSERT_TRUE(lumevar::writeImageReplacing(*picture(8, 8, 1, GL_RGB, 4), file));
    EXPECT_EQ(fileBytes(file), libraryJpeg(*picture(8, 8, 1, GL_RGB, 4)));
}
