#include "orvista/ProjectContainer.h"
#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace orvista;

namespace {
std::wstring scratch()
{
    char tmpl[] = "/tmp/orv-vypx-XXXXXX";
    const char* made = mkdtemp(tmpl);
    return vyplat::utf8ToWide(made) + L"/";
}
void writeFile(const std::wstring& p, const std::string& bytes)
{
    FILE* f = std::fopen(vyplat::toFsPath(p).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
std::string readFile(const std::wstring& p)
{
    std::string bytes;
    FILE* f = std::fopen(vyplat::toFsPath(p).c_str(), "rb");
    if (!f)
        return bytes;
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0)
        bytes.append(b, n);
    std::fclose(f);
    return bytes;
}
} // namespace

TEST(ProjectContainer, LayoutAndRoundTrip)
{
    const std::wstring dir = scratch();
    writeFile(dir + L"~p.idx", "<root/>");
    writeFile(dir + L"~p.vyb", std::string(5000, 'g'));
    writeFile(dir + L"empty.db", "");
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(
        dir + L"p.vypx", {dir + L"~p.idx", dir + L"~p.vyb", dir + L"empty.db"}, error));
    const std::string bytes = readFile(dir + L"p.vypx");
    ASSERT_EQ(bytes.size(), 48 + 2 * kContainerRecordSize + 7 + 5000);
    EXPECT_EQ(vyplat::utf16leToWide(bytes.data(), 30), L"QN-FILE-FM-VYPX");
    double version;
    std::memcpy(&version, bytes.data() + 32, 8);
    EXPECT_EQ(version, 1.01);
    EXPECT_EQ(bytes[40], 2); // the empty member is left out

    std::vector<ContainerMember> members;
    ASSERT_TRUE(ReadProjectContainer(dir + L"p.vypx", version, members, error));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].kind, 0);
    EXPECT_EQ(members[1].kind, 1);
    EXPECT_EQ(members[0].name, L"~p.idx");
    EXPECT_EQ(members[0].id.size(), 38u);
    EXPECT_EQ(members[1].offset, static_cast<int64_t>(48 + 2 * kContainerRecordSize + 7));

    std::vector<std::wstring> unpacked;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"p.vypx", dir + L"work", unpacked, error));
    ASSERT_EQ(unpacked.size(), 2u);
    EXPECT_EQ(unpacked[0], dir + L"work/Index.idx");
    EXPECT_EQ(readFile(unpacked[1]), std::string(5000, 'g'));
    DeleteFolderTree(dir.substr(0, dir.size() - 1));
}

TEST(ProjectContainer, MembersCannotEscapeTheWorkFolder)
{
    const std::wstring dir = scratch();
    std::vector<std::wstring> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(dir + L"m" + std::to_wstring(i));
        writeFile(files.back(), "member" + std::to_string(i));
    }
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(dir + L"evil.vypx", files, error));
    // Rename the fifth member to climb out of the work folder.
    std::string bytes = readFile(dir + L"evil.vypx");
    std::string evil = vyplat::wideToUtf16le(L"../../escaped.txt");
    const size_t nameAt = 48 + 4 * kContainerRecordSize + 104;
    std::memset(&bytes[nameAt], 0, 520);
    std::memcpy(&bytes[nameAt], evil.data(), evil.size());
    writeFile(dir + L"evil.vypx", bytes);
    std::vector<std::wstring> unpacked;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"evil.vypx", dir + L"w/x", unpacked, error));
    ASSERT_EQ(unpacked.size(), 5u);
    EXPECT_EQ(unpacked[4], dir + L"w/x/escaped.txt");
    struct stat st;
    EXPECT_NE(::stat(vyplat::toFsPath(dir + L"escaped.txt").c_str(), &st), 0);
    DeleteFolderTree(dir.substr(0, dir.size() - 1));
}

TEST(ProjectContainer, DamagedContainersAreRefusedWithAReason)
{
    const std::wstring dir = scratch();
    writeFile(dir + L"a", "index");
    writeFile(dir + L"b", std::string(100, 'b'));
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(dir + L"ok.vypx", {dir + L"a", dir + L"b"}, error));
    const std::string good = readFile(dir + L"ok.vypx");
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string truncated = good.substr(0, good.size() - 10);
    std::string hugeCount = good;
    hugeCount[47] = 0x7f;
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badLength = good;
    badLength[48 + kContainerRecordSize + 88 + 6] = 0x40;
    const Damage cases[] = {{"truncated member", truncated},
                            {"record count beyond the file", hugeCount},
                            {"magic", badMagic},
                            {"member length", badLength},
                            {"tiny", good.substr(0, 20)}};
    for (const auto& d : cases) {
        writeFile(dir + L"bad.vypx", d.bytes);
        std::vector<std::wstring> unpacked;
        error.clear();
        EXPECT_FALSE(UnpackProjectContainer(dir + L"bad.vypx", dir + L"w", unpacked, error))
            << d.what;
        EXPECT_FALSE(error.empty()) << d.what;
        std::vector<std::wstring> left;
        CollectFilesRecursive(left, dir + L"w");
        EXPECT_TRUE(left.empty()) << d.what << ": a half-unpacked member stayed";
    }
    DeleteFolderTree(dir.substr(0, dir.size() - 1));
}

#include "orvista/MeshSetFile.h"

TEST(MeshSetFile, RoundTripKeepsLargeCoordinatesAndRefusesDamage)
{
    const std::wstring dir = scratch();
    ModelStore store;
    MeshEntity e;
    e.guid = L"G";
    e.name = L"地层";
    e.layer = L"其他模型";
    e.colour = 0x123456;
    e.vertices = {500000.125, 3000000.5, 10, 500001, 3000000.5, 10, 500000, 3000001.75, 10};
    e.triangles = {0, 1, 2};
    store.add(e);
    std::wstring error;
    ASSERT_TRUE(WriteMeshSet(dir + L"m.bin", store, error));
    ModelStore back;
    ASSERT_TRUE(ReadMeshSet(dir + L"m.bin", back, error));
    ASSERT_EQ(back.count(), 1u);
    EXPECT_EQ(back.entities()[0].vertices, e.vertices); // exact, in double
    EXPECT_EQ(back.entities()[0].name, L"地层");
    EXPECT_EQ(back.entities()[0].colour, 0x123456u);

    const std::string good = readFile(dir + L"m.bin");
    for (size_t cut : {size_t(4), size_t(20), good.size() - 3}) {
        writeFile(dir + L"bad.bin", good.substr(0, cut));
        ModelStore none;
        EXPECT_FALSE(ReadMeshSet(dir + L"bad.bin", none, error)) << cut;
        EXPECT_EQ(none.count(), 0u);
    }
    std::string badIndex = good;
    badIndex[good.size() - 8 - 12 + 4] = 9; // a triangle index past the vertices
    writeFile(dir + L"bad.bin", badIndex);
    ModelStore none;
    EXPECT_FALSE(ReadMeshSet(dir + L"bad.bin", none, error));
    DeleteFolderTree(dir.substr(0, dir.size() - 1));
}
