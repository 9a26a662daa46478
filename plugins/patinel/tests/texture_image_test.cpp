// The system texture images as an independent reader sees them: size,
// orientation (the white bar along the bottom) and the checker's colours.
#include "VyTextureLibrary.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"

#include <gtest/gtest.h>
#include <osg/Image>
#include <osgDB/ReadFile>

#include <string>

namespace {

TEST(PatinelTextureImages, GeneratedFilesDecodeToTheirPatterns)
{
    for (int number : patinel::systemTextureNumbers()) {
        SCOPED_TRACE(number);
        const std::wstring path =
            vyplat::moduleFolder() + L"textures/" + patinel::systemTextureFileName(number);
        osg::ref_ptr<osg::Image> image = osgDB::readImageFile(vyplat::toFsPath(path));
        ASSERT_TRUE(image.valid());
        ASSERT_EQ(image->s(), 64);
        ASSERT_EQ(image->t(), 64);
        // osg's row 0 is the bottom row of the picture.
        const osg::Vec4 bar = image->getColor(10, 1);
        EXPECT_NEAR(bar.r(), 1.0, 1e-3);
        EXPECT_NEAR(bar.g(), 1.0, 1e-3);
        EXPECT_NEAR(bar.b(), 1.0, 1e-3);
        // The checker: the first colour at the cell of column 0, row 0 of
        // cells (pixel row 4 and up lies above the bar), its complement next.
        const int cell = 4 + number % 5;
        const int row = cell * 2; // an even cell row, above the bar
        const osg::Vec4 first = image->getColor(0, row);
        const osg::Vec4 second = image->getColor(cell, row);
        EXPECT_NEAR(first.r() * 255, number * 37 % 256, 0.5);
        EXPECT_NEAR(first.g() * 255, number * 91 % 256, 0.5);
        EXPECT_NEAR(first.b() * 255, number * 53 % 256, 0.5);
        EXPECT_NEAR(second.r() * 255, 255 - number * 37 % 256, 0.5);
    }
}

} // namespace
