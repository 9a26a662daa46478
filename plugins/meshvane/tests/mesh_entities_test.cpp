// The mesh entity module: loading from a module list, the record against
// bytes built by hand (versions 1 to 3, newer and hostile records), and the
// drawing road each combination of arrays takes.
#include "DbHostApplicationServices.h"
#include "MeshvaneModule.h"
#include "QnDbTextureUnit.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "vyplat/CString.h"
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "QnDbMemoryFiler.h"
#include "QnDbVybFiler.h"
#include "QnGiTraits.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VySpMeshEntities.h"
#include "orv_fake_draw.h"
#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <cwchar>
#include <vector>

namespace {

using ByteVector = std::vector<uint8_t>;

// The entry is looked up anew on each call, so a test sees the registry as it stands after a load
// or unload. Callers use the result unchecked, so the name must be one that is registered.
VyRxDictionary* dictionary(const wchar_t* name)
{
    return VyRxDictionary::cast(vyrxSysRegistry()->at(name));
}

// Copies the bytes out, because the memory file belongs to the filer and the callers' filers end
// with their functions.
ByteVector bytesOf(const QnDbFileMemFiler& f)
{
    const QnDbMemFile* m = f.MemFile();
    return ByteVector(m->data(), m->data() + m->length());
}

// A failed write is reported but does not stop the test: EXPECT is used since ASSERT cannot leave
// a function that returns a value.
ByteVector recordOf(const VyMeshvaneMesh& e)
{
    QnDbFileMemFiler f;
    EXPECT_EQ(e.fileOutFields(&f), Ncad::eOk);
    return bytesOf(f);
}

// The qualified call bypasses the override, so only the base class's fields are written. The
// mesh's fileOutFields puts these same bytes first, which lets a test prepend them without knowing
// their layout.
ByteVector basePartOf(const VyMeshvaneMesh& e)
{
    QnDbFileMemFiler f;
    EXPECT_EQ(e.VyDbGouJian::fileOutFields(&f), Ncad::eOk);
    return bytesOf(f);
}

// A new filer for each read starts at the first byte and carries no failed status over from an
// earlier record.
Ncad::ErrorStatus readInto(VyMeshvaneMesh& e, const ByteVector& bytes)
{
    QnDbFileMemFiler f;
    f.MemFile()->assign(bytes.data(), bytes.size());
    return e.fileInFields(&f);
}

// Little-endian fields appended by hand.
struct Hand {
    ByteVector b;
    // Low byte first, whatever the machine's own order: le(0x0102, 2) appends 02 01. With n at
    // most 8 the shift stays within the 64 bits.
    Hand& le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Hand& i16(int v) { return le(static_cast<uint16_t>(v), 2); }
    Hand& u64(uint64_t v) { return le(v, 8); }
    // The double's bits are moved into an integer unchanged and then go through le, so no number
    // is rounded or converted on the way.
    Hand& f64(double d)
    {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        return le(v, 8);
    }
    Hand& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    // UTF-16LE of an ASCII text, padded with zeros to n bytes.
    Hand& text(const char* s, size_t n)
    {
        const size_t start = b.size();
        // A unit is added only while two more bytes fit, so a text that fills the field has no
        // terminating zero, just as in the record.
        for (const char* c = s; *c && b.size() - start + 2 <= n; ++c)
            le(static_cast<uint8_t>(*c), 2);
        // The loop never passes start + n, so this resize only pads. Counting from start matters
        // because b already holds the fields before this one.
        b.resize(start + n, 0);
        return *this;
    }
};

class MeshvaneTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, and the registry must exist before the module registers its
    // classes in it. The module then stays loaded from test to test, so a test that unloads it has
    // to load it again.
    static void SetUpTestSuite()
    {
        plugintest::startRegistry();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
    }
};

TEST_F(MeshvaneTest, ModuleListRegistersBothClassesAndTheServiceAndUnloadsClean)
{
    // Takes away what the suite's setup registered, so the classes found below can only come from
    // the module list.
    vyrxEntryPoint(kVyRxUnloadModule, nullptr);
    EXPECT_EQ(dictionary(L"ClassDictionary")->at(L"VySpCtm"), nullptr);
    ASSERT_TRUE(plugintest::loadModuleList("// meshes\nMeshvane.dll\n"));
    VyRxDynamicLinker* linker = plugintest::linker();

    for (const wchar_t* name : {L"VySpCtm", L"VySpRevit"}) {
        SCOPED_TRACE(vyplat::wideToUtf8(name));
        VyRxClass* cls = VyRxClass::cast(dictionary(L"ClassDictionary")->at(name));
        // Stops here on null, since the lines below go through the pointer.
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->parent(), nullptr);
        EXPECT_STREQ(cls->parent()->name(), L"VyDbGouJian");
        int32_t version = 0, maintenance = 0;
        cls->getClassVersion(version, maintenance);
        EXPECT_EQ(version, 29);
        EXPECT_EQ(maintenance, 6);
        EXPECT_EQ(cls->flags(), 1u);
        // The expected owner name is two quote characters, not an empty string.
        EXPECT_STREQ(cls->ownerName(), L"\"\"");
        // Records are made by name, grey and empty.
        std::unique_ptr<VyRxObject> made(cls->create());
        ASSERT_NE(made, nullptr);
        // The runtime parent checked above is VyDbGouJian, so there is no runtime check for the
        // shared mesh class in between. The cast to QnDbEntity is checked; the step down to
        // VyMeshvaneMesh rests on both classes deriving from it.
        auto* mesh = static_cast<VyMeshvaneMesh*>(QnDbEntity::cast(made.get()));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->color().red(), 204);
        EXPECT_EQ(mesh->color().green(), 204);
        EXPECT_EQ(mesh->color().blue(), 204);
        // No number has been set, and wcstol gives 0 for an empty text.
        EXPECT_EQ(mesh->GeomNum(), 0);
    }
    EXPECT_NE(dictionary(L"ServiceDictionary")->at(L"Meshvane"), nullptr);
    // The two classes are siblings: a cast to the other one gives null, while a cast to the common
    // parent gives the same object.
    VySpRevit revit;
    EXPECT_EQ(VySpCtm::cast(&revit), nullptr);
    EXPECT_EQ(VyDbGouJian::cast(&revit), &revit);

    ASSERT_TRUE(linker->unloadModule(L"Meshvane.dll", false));
    EXPECT_EQ(dictionary(L"ClassDictionary")->at(L"VySpCtm"), nullptr);
    EXPECT_EQ(dictionary(L"ClassDictionary")->at(L"VySpRevit"), nullptr);
    EXPECT_EQ(dictionary(L"ServiceDictionary")->at(L"Meshvane"), nullptr);
    // The setup does not run again, so the module is put back for the tests that follow.
    vyrxEntryPoint(kVyRxLoadModule, nullptr);
}

TEST_F(MeshvaneTest, RecordMatchesHandBuiltBytesAndReadsBackWhole)
{
    VySpRevit e;
    WqArray<QnGePoint> points;
    points.append(QnGePoint(1, 2, 3));
    points.append(QnGePoint(4e6, -5.5, 6.25));
    points.append(QnGePoint(7, 8, 9));
    e.PointArray(points);
    WqArray<QnGePoint> normals;
    normals.append(QnGePoint(0, 0, 1));
    normals.append(QnGePoint(0, 1, 0));
    normals.append(QnGePoint(1, 0, 0));
    e.SetNormals(normals);
    WqArray<int> parts;
    parts.append(3);
    // In this form the translation is the last four values' first three: m[12] to m[14] are 100,
    // 200 and 300. The checks on translation() below rely on that.
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1};
    WqArray<QnGeMatrix> matrices;
    matrices.append(QnGeMatrix(m, 16, QnGeContext::gMatrixForm));
    e.SetParts(parts, matrices);
    WqArray<int> indices;
    for (int i : {1, 2, 3})
        indices.append(i);
    e.SetTriangleIndices(indices);
    e.SetGeomNum(L"42");
    e.EntityName(L"Wall");
    e.SetModelInfo(L"/models/wall.txt");
    EXPECT_EQ(e.GeomNum(), 42);

    // Version 3, in the order fileOutFields writes: vertices, normals, part counts, the two texts,
    // indices, matrices. Each array starts with a 64-bit count, integers take eight bytes each,
    // and the texts have fixed fields of 24 and 256 bytes.
    Hand tail;
    tail.i16(3).u64(3).point(1, 2, 3).point(4e6, -5.5, 6.25).point(7, 8, 9);
    tail.u64(3).point(0, 0, 1).point(0, 1, 0).point(1, 0, 0);
    tail.u64(1).u64(3).text("42", 24).text("Wall", 256);
    tail.u64(3).u64(1).u64(2).u64(3).u64(1);
    // The values come from the matrix's own storage, which is also what the record writes, and not
    // from m. This pins their number and order in the record without assuming how the matrix lays
    // them out.
    const double* stored = matrices[0];
    for (int k = 0; k < 16; ++k)
        tail.f64(stored[k]);
    ByteVector expected = basePartOf(e);
    expected.insert(expected.end(), tail.b.begin(), tail.b.end());
    const ByteVector record = recordOf(e);
    EXPECT_EQ(record, expected);

    VySpRevit back;
    ASSERT_EQ(readInto(back, record), Ncad::eOk);
    // Writing the read entity again compares every filed field at once, including those not looked
    // at one by one below.
    EXPECT_EQ(recordOf(back), record);
    EXPECT_STREQ(back.ModelPath(), L"") << "the path is not part of the record";
    EXPECT_STREQ(back.EntityName(), L"Wall");
    EXPECT_EQ(back.GeomNum(), 42);
    QnGeMatrix first;
    ASSERT_TRUE(back.GetFirstMartix(first));
    EXPECT_DOUBLE_EQ(first.translation().y, 200.0);
    EXPECT_DOUBLE_EQ(back.vertices()[1].x, 4e6);
    EXPECT_FALSE(back.modelInfoSet());

    // Without matrices the call answers false and must leave its argument alone, so the
    // translation still has the 100 from m[12].
    VySpRevit none;
    QnGeMatrix untouched(m, 16, QnGeContext::gMatrixForm);
    EXPECT_FALSE(none.GetFirstMartix(untouched));
    EXPECT_DOUBLE_EQ(untouched.translation().x, 100.0);
}

// Arrays longer than the filers take in one piece: the record is still the
// fields in order, byte for byte, and a bad value late in a long array
// refuses the whole record.
TEST_F(MeshvaneTest, LongArraysKeepTheirBytesAndAreCheckedToTheEnd)
{
    // The filers work in runs of 8192 items, so 20011 points make two full runs and one of 3627,
    // and the 60033 indices make seven full runs and one of 2689.
    const int n = 20011;
    WqArray<QnGePoint> points, normals;
    WqArray<int> indices;
    for (int i = 0; i < n; ++i) {
        points.append(QnGePoint(500000.0 + i * 0.5, 3400000.0 - i, i % 7 - 3.25));
        normals.append(QnGePoint(0, i % 2, 1 - i % 2));
    }
    // Every fifth index is negative (i = 4 gives -4), so sign extension is tested within long runs
    // too.
    for (int i = 0; i < 3 * n; ++i)
        indices.append(i % 5 == 4 ? -i : i + 1);
    VySpRevit e;
    e.PointArray(points);
    e.SetNormals(normals);
    e.SetTriangleIndices(indices);

    Hand tail;
    tail.i16(3).u64(n);
    for (int i = 0; i < n; ++i)
        tail.point(points[i].x, points[i].y, points[i].z);
    tail.u64(n);
    for (int i = 0; i < n; ++i)
        tail.point(normals[i].x, normals[i].y, normals[i].z);
    tail.u64(0).text("", 24).text("", 256).u64(3 * n);
    // Widened to signed 64 bits first, so -4 becomes FFFFFFFFFFFFFFFC. A cast through an unsigned
    // 32-bit type would lose the upper ones.
    for (int i = 0; i < 3 * n; ++i)
        tail.u64(static_cast<uint64_t>(static_cast<int64_t>(indices[i])));
    tail.u64(0);
    ByteVector expected = basePartOf(e);
    expected.insert(expected.end(), tail.b.begin(), tail.b.end());
    const ByteVector record = recordOf(e);
    ASSERT_EQ(record, expected);

    VySpRevit back;
    ASSERT_EQ(readInto(back, record), Ncad::eOk);
    ASSERT_EQ(back.vertices().length(), n);
    EXPECT_EQ(back.vertices()[n - 1].x, points[n - 1].x);
    EXPECT_EQ(back.vertices()[n - 1].y, points[n - 1].y);
    // Item n - 2 is 20009, an odd one, so its y is 1; the last normal has y = 0 and would match an
    // array left at zero.
    EXPECT_EQ(back.normals()[n - 2].y, normals[n - 2].y);
    ASSERT_EQ(back.triangleIndices().length(), 3 * n);
    EXPECT_EQ(back.triangleIndices()[3 * n - 1], indices[3 * n - 1]);
    EXPECT_EQ(recordOf(back), record);

    // The last index out of int: refused, the entity keeps what it had.
    ByteVector bad = record;
    // The record ends with the eight bytes of the matrix count, which is 0 here, and the last
    // index is the eight bytes before it.
    const size_t lastIndex = bad.size() - 8 - 8;
    // Byte 4 holds bits 32 to 39, so this adds 2^32 to the index 60033. Its low 32 bits stay
    // valid, so only a check of the full 64-bit value finds it.
    bad[lastIndex + 4] = 0x01;
    VySpRevit target;
    target.PointArray(points);
    EXPECT_EQ(readInto(target, bad), Ncad::eInvalidInput);
    EXPECT_EQ(target.vertices().length(), n);
    // The target had no indices before, so any taken from the refused record would show here.
    EXPECT_TRUE(target.triangleIndices().isEmpty());
}

// A record large enough to be compressed in chunks and taken apart while it
// is still being inflated comes back whole through a file.
TEST_F(MeshvaneTest, LargeRecordThroughTheFileFilerReadsBackWhole)
{
    const int n = 100003;
    WqArray<QnGePoint> points, normals;
    WqArray<int> indices;
    for (int i = 0; i < n; ++i) {
        points.append(QnGePoint(523456.0 + i * 0.125, 3512345.0 - i * 0.5, (i * 37) % 101 * 0.01));
        normals.append(QnGePoint(0, 0.6, 0.8));
    }
    // Mostly values from 1 to n, with a negative one at every eleventh place: i = 3 gives -5.
    for (int i = 0; i < 3 * n; ++i)
        indices.append(i % 11 == 3 ? -(i + 2) : (i * 7) % n + 1);
    VySpRevit e;
    e.PointArray(points);
    e.SetNormals(normals);
    e.SetTriangleIndices(indices);
    e.EntityName(L"Terrain");

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int32_t length = 0;
    {
        QnDbVybFiler out;
        out.bindFile(file);
        // The length is measured here because the reader below must be told how many bytes the
        // record has.
        length = out.GetObjectDataLength(&e);
        out.writeObjectData(&e);
        ASSERT_EQ(out.filerStatus(), Ncad::eOk);
        // The file stays the test's own: it is unbound from each filer and closed once, after the
        // reading.
        out.unbindFile();
    }
    // Two arrays of 100003 points at 24 bytes and 300009 indices at 8 bytes come to 7200216 bytes
    // before the smaller fields.
    EXPECT_GE(length, 7 * 1000 * 1000);
    // Back to the start of the record. The C library also requires a repositioning between writing
    // a stream and reading it.
    std::rewind(file);
    VySpRevit back;
    {
        QnDbVybFiler in;
        in.bindFile(file);
        // EXPECT, so that after a failure the file is still unbound and closed.
        EXPECT_EQ(in.readNewObjectDataByVersion(&back, length), Ncad::eOk);
        in.unbindFile();
    }
    std::fclose(file);
    EXPECT_EQ(recordOf(back), recordOf(e));
    ASSERT_EQ(back.vertices().length(), n);
    ASSERT_EQ(back.triangleIndices().length(), 3 * n);
    // ASSERT in these loops stops at the first difference and names its index, instead of
    // reporting each of many thousands.
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(back.vertices()[i].x, points[i].x) << i;
        ASSERT_EQ(back.normals()[i].z, normals[i].z) << i;
    }
    for (int i = 0; i < 3 * n; ++i)
        ASSERT_EQ(back.triangleIndices()[i], indices[i]) << i;
    EXPECT_STREQ(back.EntityName(), L"Terrain");
}

TEST_F(MeshvaneTest, OlderNewerAndDamagedRecords)
{
    VySpCtm e;
    const ByteVector base = basePartOf(e);
    auto with = [&](const Hand& tail) {
        ByteVector bytes = base;
        bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
        return bytes;
    };
    // A version 1 record ends after the name; it has neither indices nor matrices.
    Hand v1;
    v1.i16(1).u64(1).point(1, 1, 1).u64(0).u64(0).text("7", 24).text("Old", 256);
    Hand v2 = v1;
    // Only the low byte of the little-endian version changes; the high byte is already 0.
    v2.b[0] = 2; // version 2: the same, then indices
    v2.u64(3).u64(1).u64(1).u64(1);

    // The counts and the name are what the target must hold after the read: the record's if it was
    // taken, otherwise the target's earlier ones.
    struct Case {
        const char* what;
        ByteVector bytes;
        Ncad::ErrorStatus status;
        int vertices;
        int indices;
        const wchar_t* name;
    };
    Hand v4, v0, hugeCount, negativePart, partsBeyond, outOfRange;
    // The read stops at the version, so what follows it in the newer record does not matter.
    v4.i16(4).u64(0);
    v0.i16(0);
    // Claims 2^40 vertices with no data behind them; checkCount refuses the count before the array
    // is sized to it.
    hugeCount.i16(3).u64(uint64_t(1) << 40);
    // A count of -1 lies within int, so readInts takes it; the later pass over the part counts
    // refuses it.
    negativePart.i16(1)
        .u64(1)
        .point(0, 0, 0)
        .u64(0)
        .u64(1)
        .u64(uint64_t(-1))
        .text("", 24)
        .text("", 256);
    // One part of two vertices over a single vertex: the sum 2 exceeds the length 1.
    partsBeyond.i16(1).u64(1).point(0, 0, 0).u64(0).u64(1).u64(2).text("", 24).text("", 256);
    // The low 32 bits of 2^33 are 0, so a reader that merely cut the value to int would see a
    // valid index.
    outOfRange.i16(2).u64(0).u64(0).u64(0).text("", 24).text("", 256).u64(1).u64(uint64_t(1) << 33);
    // Cuts into the name, the last field. readTextBytes then gives an empty text, and it is the
    // filer's status, checked before anything is stored, that refuses the record.
    Hand truncated = v1;
    truncated.b.resize(truncated.b.size() - 3);
    // The target starts with 5 vertices, 3 indices and the name Kept. Version 1 replaces the
    // indices too: it files none, so the 3 old ones go. Version 0 succeeds but changes nothing.
    const Case cases[] = {
        {"version 1", with(v1), Ncad::eOk, 1, 0, L"Old"},
        {"version 2", with(v2), Ncad::eOk, 1, 3, L"Old"},
        {"version 4", with(v4), Ncad::eMakeMeProxy, 5, 3, L"Kept"},
        {"version 0", with(v0), Ncad::eOk, 5, 3, L"Kept"},
        {"count past the data", with(hugeCount), Ncad::eStreamTooLarge, 5, 3, L"Kept"},
        {"negative part", with(negativePart), Ncad::eInvalidInput, 5, 3, L"Kept"},
        {"parts beyond the vertices", with(partsBeyond), Ncad::eInvalidInput, 5, 3, L"Kept"},
        {"index beyond int", with(outOfRange), Ncad::eInvalidInput, 5, 3, L"Kept"},
        {"truncated", with(truncated), Ncad::eStreamTruncated, 5, 3, L"Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VySpCtm target;
        WqArray<QnGePoint> five;
        five.setLogicalLength(5);
        target.PointArray(five);
        WqArray<int> three;
        for (int i : {3, 2, 1})
            three.append(i);
        target.SetTriangleIndices(three);
        target.EntityName(L"Kept");
        EXPECT_EQ(readInto(target, c.bytes), c.status);
        EXPECT_EQ(target.vertices().length(), c.vertices);
        EXPECT_EQ(target.triangleIndices().length(), c.indices);
        EXPECT_STREQ(target.EntityName(), c.name);
        if (c.status == Ncad::eOk) {
            EXPECT_TRUE(target.partMatrices().isEmpty());
        }
    }
}

TEST_F(MeshvaneTest, IndicesAreTakenExactlyWithinInt)
{
    VySpCtm e;
    const ByteVector base = basePartOf(e);
    // The values sit at the edges of the test value + 2^31 < 2^32. INT32_MAX gives 2^32 - 1 and
    // passes, one more gives 2^32 and fails; INT32_MIN gives 0, and one less wraps round to a huge
    // number.
    struct Case {
        int64_t value;
        bool taken;
    } cases[] = {{INT32_MAX, true},
                 {INT32_MIN, true},
                 {-1, true},
                 {0, true},
                 {int64_t(INT32_MAX) + 1, false},
                 {int64_t(INT32_MIN) - 1, false},
                 {int64_t(1) << 32, false},
                 {INT64_MIN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Hand tail;
        // The tested value stands between the valid 7 and 9, so a good value after a bad one must
        // not hide it.
        tail.i16(2).u64(0).u64(0).u64(0).text("", 24).text("", 256).u64(3).u64(7);
        tail.u64(static_cast<uint64_t>(c.value)).u64(9);
        ByteVector bytes = base;
        bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
        VySpCtm target;
        EXPECT_EQ(readInto(target, bytes), c.taken ? Ncad::eOk : Ncad::eInvalidInput);
        if (c.taken) {
            ASSERT_EQ(target.triangleIndices().length(), 3);
            EXPECT_EQ(target.triangleIndices()[1], c.value);
            EXPECT_EQ(target.triangleIndices()[2], 9);
        } else {
            EXPECT_TRUE(target.triangleIndices().isEmpty());
        }
    }
}

TEST_F(MeshvaneTest, TextsAreCutToTheirFieldsAndTheRecordKeepsLess)
{
    VySpCtm e;
    // Sixteen units, of which the record's 24 bytes hold the first twelve: ten zeros and 42. The
    // 1234 is lost on the way through the record.
    e.SetGeomNum(L"0000000000421234");
    e.EntityName(std::wstring(300, L'n').c_str());
    e.SetModelInfo(std::wstring(600, L'p').c_str());
    // One unit of each limit is kept back for a terminator, so limits of 256 and 512 leave 255 and
    // 511.
    EXPECT_EQ(std::wcslen(e.EntityName()), 255u);
    EXPECT_EQ(std::wcslen(e.ModelPath()), 511u);
    // A character beyond the basic plane is not split at the end.
    std::wstring pairs(11, L'a');
    pairs += L'\U0001F600';
    e.EntityName(pairs.c_str());
    EXPECT_EQ(std::wstring(e.EntityName()), pairs);
    // 254 letters and a surrogate pair make 256 units. The cut to 255 would leave half the pair,
    // so that half goes as well and 254 remain.
    std::wstring over(254, L'a');
    over += L'\U0001F600';
    e.EntityName(over.c_str());
    EXPECT_EQ(std::wstring(e.EntityName()), std::wstring(254, L'a'));

    // Short enough for the entity to keep whole, but the record's 256 bytes hold only 128 units,
    // which then fill the field with no zero at its end.
    e.EntityName(std::wstring(200, L'n').c_str());
    VySpCtm back;
    ASSERT_EQ(readInto(back, recordOf(e)), Ncad::eOk);
    EXPECT_EQ(std::wstring(back.EntityName()), std::wstring(128, L'n'));
    EXPECT_EQ(back.GeomNum(), 42) << "the record keeps twelve units of the number";
}

// Records the mesh operations asked of it.
class MeshGeometry : public FakeWorldGeometry {
public:
    int indexedMeshWithNormals(const QnGePoint*, int32_t, const QnGeVector*, int32_t,
                               const int32_t*, int32_t) override
    {
        asked.push_back("indexed");
        return 1;
    }
    int texturedMeshFromFile(const wchar_t* path, QnGePoint*, QnGeVector*, int32_t*,
                             int32_t) override
    {
        asked.push_back("textured " + vyplat::wideToUtf8(path));
        return 1;
    }
    int meshWithNormals(const QnGePoint*, int32_t count, int32_t* parts, int32_t& partCount,
                        const QnGeVector*) override
    {
        // Reports one part covering all the vertices through the caller's array, appended at the
        // caller's own count.
        parts[partCount++] = count;
        asked.push_back("single");
        return 1;
    }
    int partMeshes(const QnGePoint*, const QnGeVector*, const int32_t*, int32_t) override
    {
        asked.push_back("parts");
        return 1;
    }
    int instancedMeshFromFile(const wchar_t* path, QnGePoint*, QnGeVector*, int32_t*, QnGeMatrix*,
                              int32_t) override
    {
        asked.push_back("instanced " + vyplat::wideToUtf8(path));
        // The answer decides the next step: after 0 the entity goes on to ask for the textured
        // mesh, after 1 it asks for nothing more.
        return instancedAnswer;
    }
    int instancedPartMeshes(const QnGePoint*, const QnGeVector*, const int32_t*, int32_t,
                            const QnGeMatrix*) override
    {
        asked.push_back("instanced parts");
        return 1;
    }
    int ctmMesh(const wchar_t* name) override
    {
        asked.push_back("ctm " + vyplat::wideToUtf8(name));
        return 0;
    }
    // Kept in call order, so a test checks both which operations were asked for and their
    // sequence.
    std::vector<std::string> asked;
    int instancedAnswer = 0;
};

TEST_F(MeshvaneTest, DrawingTakesTheRoadTheArraysCallFor)
{
    struct Case {
        const char* what;
        const wchar_t* path;
        int vertices, normals;
        std::vector<int> parts;
        int matrices, indices;
        int instancedAnswer;
        std::vector<std::string> asked;
    };
    // An empty asked list means that nothing may be drawn: the arrays contradict each other, as
    // with parts of 3 + 3 vertices over 3 normals, or a path is given beside arrays.
    const Case cases[] = {
        {"parts", L"", 6, 6, {3, 3}, 0, 0, 0, {"parts"}},
        {"parts with matrices", L"", 6, 6, {3, 3}, 2, 0, 0, {"instanced parts"}},
        {"indexed", L"", 3, 3, {}, 0, 3, 0, {"indexed"}},
        {"file, instanced", L"/m/a.txt", 0, 0, {}, 0, 0, 1, {"instanced /m/a.txt"}},
        {"file, textured after",
         L"/m/a.txt",
         0,
         0,
         {},
         0,
         0,
         0,
         {"instanced /m/a.txt", "textured /m/a.txt"}},
        {"single part", L"", 3, 0, {}, 0, 0, 0, {"single"}},
        {"normals without parts or indices", L"", 3, 3, {}, 0, 0, 0, {}},
        {"parts beyond the vertices", L"", 3, 3, {3, 3}, 0, 0, 0, {}},
        {"parts beyond the normals", L"", 6, 3, {3, 3}, 0, 0, 0, {}},
        {"fewer matrices than parts", L"", 6, 6, {3, 3}, 1, 0, 0, {}},
        {"a path beside arrays", L"/m/a.txt", 6, 6, {3, 3}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VySpRevit e;
        WqArray<QnGePoint> v, n;
        // Only lengths are set for the points, matrices and indices, as the fake geometry looks at
        // none of their values.
        v.setLogicalLength(c.vertices);
        n.setLogicalLength(c.normals);
        e.PointArray(v);
        e.SetNormals(n);
        WqArray<int> parts, indices;
        for (int p : c.parts)
            parts.append(p);
        WqArray<QnGeMatrix> matrices;
        matrices.setLogicalLength(c.matrices);
        e.SetParts(parts, matrices);
        indices.setLogicalLength(c.indices);
        e.SetTriangleIndices(indices);
        e.SetModelInfo(c.path);
        MeshGeometry geometry;
        geometry.instancedAnswer = c.instancedAnswer;
        FakeWorldDraw draw;
        draw.geo = &geometry;
        EXPECT_EQ(e.subWorldDraw(&draw), 1);
        EXPECT_EQ(geometry.asked, c.asked);
        // A second draw takes the same road.
        geometry.asked.clear();
        // In the single part case the first draw filled in a part count, and that must not send
        // the second draw down another road.
        e.subWorldDraw(&draw);
        EXPECT_EQ(geometry.asked, c.asked);
    }

    VySpCtm ctm;
    ctm.SetModelInfo(L"/m/b.ctm");
    MeshGeometry geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
    draw.geo = &geometry;
    draw.traits = &traits;
    // The draw answers 1 although ctmMesh answered 0.
    EXPECT_EQ(ctm.subWorldDraw(&draw), 1);
    EXPECT_EQ(geometry.asked, std::vector<std::string>{"ctm /m/b.ctm"});
}

TEST_F(MeshvaneTest, TextureImageGoesIntoUnitZeroOfTheEntitysOwnRecord)
{
    const wchar_t* picture = L"/usr/share/assimp/models/3DS/test.png";
    if (access("/usr/share/assimp/models/3DS/test.png", R_OK) != 0)
        GTEST_SKIP() << "the sample images of assimp-testmodels are not installed";
    VySpRevit e;
    CString path(picture);
    // No working database is set yet, so the call has nowhere to put a texture record and the
    // entity's id stays null.
    e.ResetImagePath(path, 0.0);
    EXPECT_TRUE(e.MaterialTextureTableRecordId().isNull()) << "no working database: nothing";

    // The former link is kept so that it can be put back at the end, leaving the other tests'
    // document state as it was.
    VyDbDocumentLink* previous = vydbSetDocumentLink(&orvtest::sharedDocument());
    auto* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    auto* mesh = new VySpRevit;
    ASSERT_EQ(db->addWqDbEntity(mesh), Ncad::eOk);
    mesh->ResetImagePath(path, 0.0);
    const DbObjectId record = mesh->MaterialTextureTableRecordId();
    ASSERT_FALSE(record.isNull());
    QnDbObject* object = nullptr;
    ASSERT_EQ(vydbOpenQnDbObject(object, record, WqDb::kForRead), Ncad::eOk);
    auto* materials = VyDbMaterialTextureTableRecord::cast(object);
    ASSERT_NE(materials, nullptr);
    const wchar_t* name = nullptr;
    materials->getName(name);
    ASSERT_NE(name, nullptr);
    // Only this part of the name is checked; what stands around it is left open.
    EXPECT_NE(std::wcsstr(name, L"_VyDbMaterialTextureTableRecord"), nullptr);
    QnDbTextureUnit* unit = materials->getTextureUnit(0);
    ASSERT_NE(unit, nullptr);
    const DbObjectId first = unit->GetTextureTdId();
    EXPECT_FALSE(first.isNull());
    // The record was opened for reading and is closed before the second image has to reach it.
    materials->close();
    // A second image reuses the record and its unit 0.
    CString other(L"/usr/share/assimp/models/3DS/IMAGE1.jpg");
    mesh->ResetImagePath(other, 0.0);
    EXPECT_EQ(mesh->MaterialTextureTableRecordId(), record);
    mesh->close();

    // Cleared before the delete, so the host services are not left pointing at a database that is
    // gone.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    vydbSetDocumentLink(previous);
}

} // namespace
