#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(VyPlatformPaths, TempFolderIsPrivate)
{
    std::wstring dir = vyplat::tempFolder();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'/');
    struct stat st;
    ASSERT_EQ(lstat(vyplat::toFsPath(dir).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    wchar_t buf[4096];
    EXPECT_EQ(GetTempPathW(4096, buf), dir.size());
    EXPECT_EQ(std::wstring(buf), dir);
    EXPECT_EQ(GetTempPathW(2, buf), dir.size() + 1);
}

TEST(VyPlatformPaths, NoFollowRefusesPlantedLink)
{
    std::string dir = vyplat::toFsPath(vyplat::tempFolder());
    std::string victim = dir + "victim.txt", link = dir + "planted.txt";
    { std::ofstream(victim) << "keep me"; }
    unlink(link.c_str());
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_EQ(vyplat::openFileNoFollow(vyplat::utf8ToWide(link), "w"), nullptr);
    EXPECT_EQ(readAll(victim), "keep me");
    unlink(link.c_str());
    FILE *f = vyplat::openFileNoFollow(vyplat::utf8ToWide(link), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    unlink(link.c_str());
    unlink(victim.c_str());
}

TEST(VyPlatformPaths, AtomicWriteReplacesWholeFile)
{
    std::string path = vyplat::toFsPath(vyplat::tempFolder()) + "atomic.bin";
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(path), "first"));
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(path), std::string("se\0cond", 7)));
    EXPECT_EQ(readAll(path), std::string("se\0cond", 7));
    // A target in a missing folder fails and leaves nothing behind.
    EXPECT_FALSE(vyplat::writeFileAtomically(L"/nonexistent-folder-xyz/file", "x"));
    unlink(path.c_str());
}

TEST(VyPlatformPaths, ReplacingFileTakesTheTargetsPlaceOnlyOnCommit)
{
    std::string path = vyplat::toFsPath(vyplat::tempFolder()) + "replacing.bin";
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(path), "old"));
    {
        vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
        ASSERT_NE(out.file(), nullptr);
        std::fputs("dropped", out.file());
    }
    EXPECT_EQ(readAll(path), "old");
    {
        vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
        ASSERT_NE(out.file(), nullptr);
        std::fputs("new", out.file());
        EXPECT_TRUE(out.commit());
        EXPECT_EQ(out.file(), nullptr);
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(readAll(path), "new");
    vyplat::ReplacingFile nowhere(L"/nonexistent-folder-xyz/file");
    EXPECT_EQ(nowhere.file(), nullptr);
    EXPECT_FALSE(nowhere.commit());
    unlink(path.c_str());
}
