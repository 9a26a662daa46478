/*
 * Writes model files to /tmp, loads them through BimLoadFile and checks both the returned
 * LoadResult and the entities left in the host's database. The STL cubes come from one helper that
 * returns a path; the test that asked for a cube loads it and unlinks it at the end. Extension
 * lookup is checked on path text alone, while the other tests cover a load into an empty model, a
 * second load placed against an earlier one, and refused files. The exact entity counts rely on
 * the model being empty when a test starts.
 */
#include "load_test_support.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/FormatTable.h"
#include "orvista/LoadFile.h"
#include "orvista/StlReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace orvista;

namespace {

// The cube spans ox to ox + size in x and 0 to size in y and z. The process id keeps parallel test
// processes from sharing a file, but two calls with the same name in one process use the same
// path.
std::wstring writeCube(const char* name, double ox, double size, uint32_t colour)
{
    std::vector<float> v;
    auto tri = [&](double a[3], double b[3], double c[3]) {
        for (double* p : {a, b, c})
            for (int k = 0; k < 3; ++k)
                v.push_back(static_cast<float>(p[k]));
    };
    double p[8][3];
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. With ox 100 and size 4,
    // corner 5 (binary 101) is (104, 0, 4).
    for (int i = 0; i < 8; ++i) {
        p[i][0] = ox + size * (i & 1);
        p[i][1] = size * ((i >> 1) & 1);
        p[i][2] = size * ((i >> 2) & 1);
    }
    // Corner indices run counter-clockwise seen from outside, so each facet normal points
    // outwards. Keep that order when editing: 0, 2, 3 gives a normal along -z for the bottom face.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // Each quad is split along the diagonal from its first to its third corner, so 6 faces
        // give 12 facets and 36 vertices, the counts the STL test expects.
        tri(p[f[0]], p[f[1]], p[f[2]]);
        tri(p[f[0]], p[f[2]], p[f[3]]);
    }
    std::string path = std::string("/tmp/") + name + std::to_string(getpid()) + ".stl";
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(stl::WriteStlBinary(path, v, colour));
    // Widening char by char is right only while the path is plain ASCII; the tests narrow it back
    // the same way for unlink.
    return std::wstring(path.begin(), path.end());
}

} // namespace

using LoaderDispatch = LoadTest;

// The match must ignore case, take the whole extension ("stlstlstl" is not "stl") and disregard a
// dot in a folder name, as in "dir.stl/file".
TEST_F(LoaderDispatch, ExtensionsFindTheirRows)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* row; // null: no row
    };
    const Case cases[] = {
        {L"/m/a.Stl", L"STL"},      {L"a.vnpx", L"PACKAGE"},   {L"a.vyp", L"DATABASE"},
        {L"a.VYB", L"DATABASE"},    {L"a.qnqmd", L"GEOLOGY"},  {L"a.3ds", L"3DS"},
        {L"a.xlsx", L"MONITORING"}, {L"a.slp", L"SLOPE"},      {L"a.VyPx", L"PROJECT"},
        {L"noext", nullptr},        {L"a.stlstlstl", nullptr}, {L"dir.stl/file", nullptr},
        {L"a.txt", nullptr},
    };
    for (const auto& c : cases) {
        const FileFormat* row = FormatTable::Instance().find(c.path);
        const std::string path(c.path, c.path + wcslen(c.path));
        // A row not found and a case expecting none both become an empty string, so one comparison
        // covers hits and misses.
        EXPECT_EQ(row ? row->name : L"", c.row ? c.row : L"") << path;
    }
}

TEST_F(LoaderDispatch, StlBecomesOneEntityWithOneEntityItemInTheFilesGroup)
{
    std::wstring path = writeCube("orv-cube", 0, 2, 0x00112233u);
    BimLoadFile loader;
    LoadResult r = loader.LoadFile(host, path);
    ASSERT_TRUE(r.error.empty());
    ASSERT_EQ(ModelSpaceEntities().size(), 1u);
    ASSERT_EQ(r.ids.size(), 1u);
    VySpTriMesh* e = mesh(r.ids[0]);
    // Must be fatal: the lines below dereference the mesh.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEntColor(), 0x00112233u);
    EXPECT_EQ(layerOf(r.ids[0]), L"其他模型");
    EXPECT_EQ(e->GetFaceIndexCount(), 12);
    // Every facet keeps its own three corners, each with the facet's normal.
    EXPECT_EQ(e->GetPoint3dCount(), 36);
    EXPECT_EQ(e->NormalArray().length(), 36);
    CString guid, code, name, showName, typeCode;
    e->GetBaseProperties(guid, code, name, showName, typeCode);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(r.xml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, L"Node");
    // The group and its single item both carry the entity's own name, while the item's id is the
    // entity's GUID, which is what links the tree to the database.
    EXPECT_EQ(items[0].name, name.GetString());
    ASSERT_EQ(items[0].children.size(), 1u);
    const TreeItem& item = items[0].children[0];
    EXPECT_EQ(item.type, L"Entity");
    EXPECT_EQ(item.id, guid.GetString());
    EXPECT_EQ(item.name, name.GetString());
    EXPECT_EQ(item.parentId, items[0].id);
    EXPECT_EQ(host.findEntity(guid), r.ids[0]);
    // Into an empty model: no placement; the view turns to it.
    EXPECT_TRUE(r.firstModel);
    EXPECT_FALSE(r.placeByHand);
    unlink(std::string(path.begin(), path.end()).c_str());
}

// The host, counting the entity boxes a load measures.
class CountingHost : public ShapeLoadHost {
public:
    bool entityBox(const DbObjectId& id, QnDbExtents& box) override
    {
        // Counted before delegating, so a measurement that fails counts as well.
        ++boxes;
        return ShapeLoadHost::entityBox(id, box);
    }
    int boxes = 0;
};

// Both cubes start at y = 0, 10 and 4 wide. Mode 1 sets the new one beside the old in x and
// centres it in y: 5 - 2 = 3. Mode 2 centres it in both axes, giving 3 and 3. The other modes
// leave it at 100, 0.
TEST_F(LoaderDispatch, PlacementModesMoveOnlyTheNewEntities)
{
    std::wstring first = writeCube("orv-first", 0, 10, 1);
    std::wstring second = writeCube("orv-second", 100, 4, 2);
    struct Case {
        int mode;
        double minX, minY;
        bool byHand;
        int boxes; // entity boxes the second load measures
    };
    // Worked example: current X 0..10, new X 100..104 -> mode 1 puts it at 10..14.
    // Without a placement (mode 0) neither model is measured; every other
    // mode measures the earlier entity and the new one.
    const Case cases[] = {{0, 100, 0, false, 0}, {1, 10, 3, false, 2}, {2, 3, 3, false, 2},
                          {3, 100, 0, true, 2},  {4, 100, 0, true, 2}, {7, 100, 0, true, 2}};
    for (const Case& c : cases) {
        // Each mode starts from an empty model again; otherwise the count of 2 and the measured
        // boxes would include earlier rounds.
        eraseAll();
        BimLoadFile loader;
        const LoadResult a = loader.LoadFile(host, first);
        loader.m_nPlacementMode = c.mode;
        CountingHost counting;
        // Only this load goes through the counting host. The first load and the EntitiesBox checks
        // below use the plain host and so stay out of the count.
        LoadResult r = loader.LoadFile(counting, second);
        EXPECT_EQ(counting.boxes, c.boxes) << "mode " << c.mode;
        ASSERT_EQ(ModelSpaceEntities().size(), 2u);
        Box3 old = EntitiesBox(host, a.ids);
        EXPECT_EQ(old.min[0], 0.0) << "mode " << c.mode << " moved the earlier model";
        Box3 added = EntitiesBox(host, r.ids);
        EXPECT_NEAR(added.min[0], c.minX, 1e-9) << "mode " << c.mode;
        EXPECT_NEAR(added.min[1], c.minY, 1e-9) << "mode " << c.mode;
        EXPECT_EQ(r.placeByHand, c.byHand) << "mode " << c.mode;
        EXPECT_EQ(r.singlePoint, c.mode == 3);
        EXPECT_FALSE(r.firstModel);
        // For manual placement the result hands over both boxes, with the new one still at its
        // position in the file.
        if (c.byHand) {
            EXPECT_NEAR(r.current.max[0], 10.0, 1e-9);
            EXPECT_NEAR(r.added.min[0], 100.0, 1e-9);
        }
    }
    unlink(std::string(first.begin(), first.end()).c_str());
    unlink(std::string(second.begin(), second.end()).c_str());
}

// One good cube is loaded first, so each refusal can be checked to leave exactly that entity
// behind.
TEST_F(LoaderDispatch, UnreadableFilesKeepTheModelAndSayWhy)
{
    std::wstring good = writeCube("orv-keep", 0, 1, 1);
    const std::string broken = "/tmp/orv-broken" + std::to_string(getpid()) + ".stl";
    FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not an stl", f);
    std::fclose(f);
    // A binary file of a terabyte of facets, sparse on disk: far more than
    // any machine running the tests can hold, refused before it is read.
    const std::string huge = "/tmp/orv-huge" + std::to_string(getpid()) + ".stl";
    f = std::fopen(huge.c_str(), "wb");
    std::fputs("binary", f);
    std::fclose(f);
    // The shift needs a 64-bit operand, since 1 << 40 overflows an int. truncate extends the file
    // without writing data, so little disk space is used.
    ASSERT_EQ(truncate(huge.c_str(), int64_t(1) << 40), 0);
    // A pipe and a socket named like models: never waited on, never taken
    // for damaged files.
    const std::string pipe = "/tmp/orv-pipe" + std::to_string(getpid()) + ".stl";
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that did not
    // check the file type first could hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = "/tmp/orv-socket" + std::to_string(getpid()) + ".stl";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed structure and the size less one keep the path terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // bind alone creates the socket's name in the file system; nothing has to listen on it.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    BimLoadFile loader;
    loader.LoadFile(host, good);
    const struct {
        std::wstring path;
        const wchar_t* reason;
    } cases[] = {
        {std::wstring(broken.begin(), broken.end()), L"太短或被截断"},
        {L"/nonexistent/x.stl", L"无法打开文件"},
        {L"/tmp/x.unknown", L"不支持的文件格式"},
        {std::wstring(huge.begin(), huge.end()), L"内存不足"},
        {std::wstring(pipe.begin(), pipe.end()), L"不是一个普通文件"},
        {std::wstring(socketPath.begin(), socketPath.end()), L"不是一个普通文件"},
    };
    for (const auto& c : cases) {
        LoadResult r = loader.LoadFile(host, c.path);
        EXPECT_TRUE(r.xml.empty());
        EXPECT_TRUE(r.ids.empty());
        // The reason only has to occur somewhere in the message, which may hold other text too.
        EXPECT_NE(r.error.find(c.reason), std::wstring::npos)
            << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(ModelSpaceEntities().size(), 1u);
    }
    // A file the user may not read says so (the superuser reads any file).
    if (geteuid() != 0) {
        // This file was reported as too short above. Without read permission the failure to open
        // has to be reported instead.
        ASSERT_EQ(chmod(broken.c_str(), 0), 0);
        const LoadResult r = loader.LoadFile(host, std::wstring(broken.begin(), broken.end()));
        EXPECT_NE(r.error.find(L"无法打开文件"), std::wstring::npos);
    }
    // Closing the descriptor leaves the socket's name on disk, so it is unlinked as well.
    close(sock);
    unlink(socketPath.c_str());
    unlink(pipe.c_str());
    unlink(broken.c_str());
    unlink(huge.c_str());
    unlink(std::string(good.begin(), good.end()).c_str());
}
