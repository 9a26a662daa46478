// Saving keeps its bytes: a fixed database saved now gives exactly the file
// the earlier writer gave (its length and checksums are written down here),
// and so does that file read back and saved again (reading fills in what the
// first file left out, such as drawn faces, so the second file differs from
// the first but not from the earlier writer's second file).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <zlib.h>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "vyplat/CString.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {

// Saves a database built in memory, compares the file's length, CRC-32 and Adler-32 with fixed
// numbers, then reads that file into a second database, saves it again and compares a second set.
// The content comes from loop counters and literals alone, so every run puts in the same values.
// The two entity classes add no data members by hand; what they hold comes from their bases. The
// fixture sets up the classes and a document link before the test body, then restores the earlier
// link and removes both files.
class SameBytesPlain : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(SameBytesPlain);
    SameBytesPlain() = default;
};

class SameBytesMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(SameBytesMesh);
    SameBytesMesh() = default;
};

} // namespace

VYRX_DEFINE_FULL_MEMBERS(SameBytesPlain, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(SameBytesMesh, VyDbEntity, 1u);

namespace {

// Hands out the same mutex on every call. It is recursive, so a thread that already holds it can
// lock it again without blocking itself.
class OneDocument : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};

// A file that cannot be opened gives an empty vector, which then shows up as a length of 0 in the
// digest.
std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

struct Digest {
    size_t length;
    unsigned long crc;
    unsigned long adler;
};

// The inner calls with Z_NULL fetch zlib's starting values (0 for the CRC, 1 for Adler), which the
// outer calls carry on from.
Digest digestOf(const std::vector<unsigned char>& b)
{
    const auto n = static_cast<uInt>(b.size());
    return {b.size(), crc32(crc32(0L, Z_NULL, 0), b.data(), n),
            adler32(adler32(0L, Z_NULL, 0), b.data(), n)};
}

// Plain entities, a large mesh (records of several hundred kilobytes), small
// meshes with every text field, extended properties, file links, operation
// records and placement matrices.
void fill(VyDbDatabase* db)
{
    for (int i = 0; i < 40; ++i)
        db->addWqDbEntity(new SameBytesPlain());
    auto* big = new SameBytesMesh();
    const int n = 120;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The exclusive or gives an uneven but repeatable height: i = 5, j = 3 gives 6, so z =
            // 100.06.
            big->Get3dPtrArrayOriginal()->append(
                new QnGePoint(5e5 + i * 2.0, 3.2e6 + j * 2.0, 100.0 + 0.01 * (i ^ j)));
            // Negative zero compares equal to 0.0 but has another bit pattern, so a writer that
            // normalised it could change the bytes.
            big->GetGeNormal3dPtrArray()->append(new QnGePoint(0.0, -0.0, 1.0));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Points were appended row by row, so point (i, j) has index j * n + i. For i = 2, j =
            // 1 the cell's corners are 122, 123, 242 and 243, split along the diagonal from a to
            // d.
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            big->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{a, b, d});
            big->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{a, d, c});
            big->GetGeNormaIndexArray()->append(new tagGeIndex3{a, b, d});
        }
    big->SetEntName(CString(L"terrain 地形"));
    db->addWqDbEntity(big);
    for (int k = 0; k < 30; ++k) {
        auto* mesh = new SameBytesMesh();
        // The low bit of v steps x and the high bit steps y, giving a unit square; at k = 0 its z
        // is -0.0.
        for (int v = 0; v < 4; ++v)
            mesh->Get3dPtrArrayOriginal()->append(
                new QnGePoint(5e5 + k + (v & 1), 3.2e6 - k + (v >> 1), -0.5 * k));
        // The square's two triangles go into different face arrays, so both are filled.
        mesh->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 1, 3});
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3{0, 3, 2});
        mesh->SetBaseProperties(CString(L"{guid-" + std::to_wstring(k) + L"}"),
                                CString(L"No." + std::to_wstring(k)), CString(L"pile 桩"),
                                k % 2 ? CString(L"") : CString(L"shown"), CString(L"T-01"));
        // The conditions overlap at k = 9 and 21, so those two meshes carry the label, texture and
        // photo as well as the extended properties and file links.
        if (k % 3 == 0) {
            mesh->SetEntLable(CString(L"label"), QnGePoint(1.5, -2.5, 3.25), 0x00ff00ul, true, 2.5,
                              7, CString(L"SimSun"), true, 0.5, 40.0);
            mesh->SetTextureProperties(CString(L"tex/concrete.png"), 0.25);
            mesh->SetPhotoProperties(CString(L"photo/site.jpg"), 2.0);
        }
        if (k % 4 == 1) {
            mesh->SetExtProperties({CString(L"soil"), CString(L"土层")},
                                   {{CString(L"depth"), CString(L"kind")}, {CString(L"编号")}},
                                   {{CString(L"12.5"), CString(L"clay")}, {CString(L"A-3")}});
            mesh->SetEntFileLink({CString(L"docs/report.pdf"), CString(L"图纸.dwg")});
        }
        QnGeMatrix m;
        m(0, 3) = 10.0 * k;
        m(1, 1) = 0.5;
        mesh->SetVyDbEntityMartix(m);
        mesh->SetEntColor(0x102030ul + static_cast<unsigned long>(k));
        mesh->SetEntShowType(k % 5);
        // Seven keys serve thirty meshes, so keys repeat: k = 0, 7, 14, 21 and 28 all use pool-0.
        mesh->SetGeometryPoolKey("pool-" + std::to_string(k % 7));
        db->addWqDbEntity(mesh);
    }
}

class VybSameBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipped when the class dictionary is already registered, for instance by an earlier test
        // in the same process.
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        vydbRxInitObjectModel();
        SameBytesPlain::rxInit();
        SameBytesMesh::rxInit();
        // Kept for TearDown, because document is a fixture member and a link to it must not
        // outlive the fixture.
        previous = vydbDocumentLink();
        vydbSetDocumentLink(&document);
        const std::string base =
            vyplat::toFsPath(vyplat::tempFolder()) + "vyb-same-bytes-" + std::to_string(::getpid());
        first = base + "-1.vyb";
        second = base + "-2.vyb";
    }
    void TearDown() override
    {
        // Needed here too, since a failed ASSERT leaves the test body before its own reset.
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        vydbSetDocumentLink(previous);
        std::remove(first.c_str());
        std::remove(second.c_str());
    }

    OneDocument document;
    VyDbDocumentLink* previous = nullptr;
    std::string first, second;
};

TEST_F(VybSameBytesTest, SavedFileKeepsTheEarlierWritersBytesAndSurvivesARoundTrip)
{
    {
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        fill(db);
        ASSERT_EQ(db->saveAs(vyplat::utf8ToWide(first).c_str()), Ncad::eOk);
        // Cleared before the delete so that the host does not keep a pointer to a destroyed
        // database.
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    const Digest d = digestOf(fileBytes(first));
    if (std::getenv("VY_PRINT_VYB_DIGEST"))
        std::printf("first: length %zu crc %lu adler %lu\n", d.length, d.crc, d.adler);
    // The files the writer before the reading and saving speed-ups gave.
    EXPECT_EQ(d.length, 247545u);
    EXPECT_EQ(d.crc, 1612512163ul);
    EXPECT_EQ(d.adler, 1129655286ul);

    {
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        ASSERT_EQ(db->readFile(vyplat::utf8ToWide(first).c_str()), Ncad::eOk);
        ASSERT_EQ(db->saveAs(vyplat::utf8ToWide(second).c_str()), Ncad::eOk);
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    // 91295 bytes longer than the first file, so the two saves need separate expected values.
    const Digest again = digestOf(fileBytes(second));
    if (std::getenv("VY_PRINT_VYB_DIGEST"))
        std::printf("second: length %zu crc %lu adler %lu\n", again.length, again.crc, again.adler);
    EXPECT_EQ(again.length, 338840u);
    EXPECT_EQ(again.crc, 2968545511ul);
    EXPECT_EQ(again.adler, 343291764ul);
}

} // namespace
