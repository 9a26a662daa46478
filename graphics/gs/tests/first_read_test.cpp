// The first scene-graph read of a process. This program links the older
// lib3ds, whose functions carry the names of the lib3ds that the scene
// graph's 3DS reader holds in itself, as the viewer program does for its own
// 3DS import: whichever read comes first must find the reader loaded apart,
// keeping to its own copy.
#include <gtest/gtest.h>

#include <lib3ds/file.h>

#include <cstdlib>

#include "GuardedRead.h"
#include "ModelImport.h"
#include "three_ds_bytes.h"

namespace {

// Runs the read in a process of its own, started afresh, in which nothing
// of the scene graph has run before: the read must give a model and the
// process end normally.
void inAFreshProcess(int (*read)())
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(read()), testing::ExitedWithCode(0), "");
}

int threeDsBytes()
{
    const three_ds::Bytes bytes = three_ds::square();
    const osg::ref_ptr<osg::Node> node = lumevar::nodeFromBytes("3ds", bytes.data(), bytes.size());
    return node ? 0 : 3;
}

int readerLookUp()
{
    // The reader itself, as a program asks for a reader or writer of a
    // model kind, and then the bytes through it.
    return lumevar::readerWriterFor("3ds") ? threeDsBytes() : 4;
}

} // namespace

TEST(FirstSceneGraphRead, ThreeDsBytesAreReadByTheReaderKeptApart)
{
    // The program's lib3ds is in the process, as in the viewer.
    Lib3dsFile* own = lib3ds_file_new();
    ASSERT_NE(own, nullptr);
    lib3ds_file_free(own);
    inAFreshProcess(threeDsBytes);
    inAFreshProcess(readerLookUp);
}
