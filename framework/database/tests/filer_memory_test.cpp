// Memory filer: byte-exact encodings, round trips, position rules, and
// refusal of truncated or oversized data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DbObjectId.h"
#include "QnDbMemoryFiler.h"
#include "QnDbStreamFiler.h"
#include "QnGeDriverPathPoint.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the whole stored length wherever the position is, so a test may call it without a seek. A
// filer that has stored nothing has length 0, which gives an empty vector.
Bytes contents(const QnDbFileMemFiler& f)
{
    const QnDbMemFile* m = f.MemFile();
    return Bytes(m->data(), m->data() + m->length());
}

// Replaces the whole content, and the tests read straight afterwards without a seek. ASSERT_TRUE
// needs a function returning void and leaves only this helper, so the calling test runs on after a
// failed assign.
void load(QnDbFileMemFiler& f, const Bytes& b)
{
    ASSERT_TRUE(f.MemFile()->assign(b.data(), b.size()));
}

// The write step takes the base class, so each case goes through the QnDbFiler interface. The
// expected bytes are the entire content of a fresh filer, not a fragment of it.
struct EncodingCase {
    const char* name;
    std::function<void(QnDbFiler&)> write;
    Bytes expected;
};

// Every typed field with its bytes, worked out by hand (little-endian,
// IEEE 754 doubles: 1.0 = 3FF0000000000000, -2.5 = C004000000000000,
// 0.5 = 3FE0000000000000).
std::vector<EncodingCase> encodingCases()
{
    // Both string forms begin with an eight-byte count that includes the terminator: L"abc" has
    // count 4 and takes 8 + 4 * 2 = 16 bytes, while narrow "ab" has count 3 and takes 8 + 3 = 11.
    // For U+1F600, subtracting 0x10000 leaves 0xF600; its upper bits give 0xD800 + 0x3D = 0xD83D
    // and its low ten bits 0xDC00 + 0x200 = 0xDE00. Two units and the terminator make the count 3.
    return {
        {"Int16 -2", [](QnDbFiler& f) { f.writeInt16(-2); }, {0xFE, 0xFF}},
        {"UInt16", [](QnDbFiler& f) { f.writeUInt16(0xABCD); }, {0xCD, 0xAB}},
        {"Int32", [](QnDbFiler& f) { f.writeInt32(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"Int32 -1", [](QnDbFiler& f) { f.writeInt32(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"UInt32", [](QnDbFiler& f) { f.writeUInt32(0xDEADBEEFu); }, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"UInt64",
         [](QnDbFiler& f) { f.writeUInt64(0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"UInt8", [](QnDbFiler& f) { f.writeUInt8(0xA5); }, {0xA5}},
        {"Boolean is four bytes",
         [](QnDbFiler& f) { f.writeBoolean(1); },
         {0x01, 0x00, 0x00, 0x00}},
        {"Boolean keeps the int",
         [](QnDbFiler& f) { f.writeBoolean(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"Bool is one byte", [](QnDbFiler& f) { f.writeBool(true); }, {0x01}},
        {"Bool false", [](QnDbFiler& f) { f.writeBool(false); }, {0x00}},
        {"Double 1.0",
         [](QnDbFiler& f) { f.writeDouble(1.0); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {"Double -2.5",
         [](QnDbFiler& f) { f.writeDouble(-2.5); },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},
        {"Char is one UTF-16 unit", [](QnDbFiler& f) { f.writeChar(L'A'); }, {0x41, 0x00}},
        {"Char CJK", [](QnDbFiler& f) { f.writeChar(L'\x4E2D'); }, {0x2D, 0x4E}},
        {"char", [](QnDbFiler& f) { f.writechar('z'); }, {0x7A}},
        {"ObjectId is the integer id",
         [](QnDbFiler& f) { f.writeObjectId(DbObjectId(258)); },
         {0x02, 0x01, 0x00, 0x00}},
        {"Point3d x y z",
         [](QnDbFiler& f) { f.writePoint3d(QnGePoint(1.0, -2.5, 0.5)); },
         {0, 0, 0,    0,    0, 0, 0xF0, 0x3F, 0, 0, 0,    0,
          0, 0, 0x04, 0xC0, 0, 0, 0,    0,    0, 0, 0xE0, 0x3F}},
        {"Vector3d is not carried",
         [](QnDbFiler& f) { f.writeVector3d(QnGeVector(1.0, 2.0, 3.0)); },
         {}},
        {"Bytes raw", [](QnDbFiler& f) { f.writeBytes("\x01\x00\x02", 3); }, {0x01, 0x00, 0x02}},
        {"String abc",
         [](QnDbFiler& f) { f.writeString(L"abc"); },
         {4, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"String empty", [](QnDbFiler& f) { f.writeString(L""); }, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"String beyond the BMP takes a surrogate pair",
         [](QnDbFiler& f) { f.writeString(L"\U0001F600"); },
         {3, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {"string ab",
         [](QnDbFiler& f) { f.writestring("ab"); },
         {3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0}},
        {"string empty", [](QnDbFiler& f) { f.writestring(""); }, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
}

TEST(MemoryFilerEncoding, EveryTypedFieldHasItsExactBytes)
{
    for (const EncodingCase& c : encodingCases()) {
        // A fresh filer per case keeps offsets at zero and stops a failed status from one case
        // refusing the next.
        QnDbFileMemFiler f;
        c.write(f);
        EXPECT_EQ(contents(f), c.expected) << c.name;
        // Holds for the empty expectation too: a field that is not carried must leave the length
        // at 0 and the status at eOk.
        EXPECT_EQ(f.tell(), int32_t(c.expected.size())) << c.name;
        EXPECT_EQ(f.filerStatus(), Ncad::eOk) << c.name;
    }
}

TEST(MemoryFilerEncoding, DriverPathPointIsEightDoublesInOrder)
{
    QnDbFileMemFiler f;
    f.writeDriverPathPoint(QnGeDriverPathPoint(1, 2, 3, 4, 5, 6, 7, 8));
    Bytes b = contents(f);
    // This must stop the test on a mismatch, because the loop below copies from offsets up to 56
    // and reads eight bytes at each.
    ASSERT_EQ(b.size(), 64u);
    for (int i = 0; i < 8; ++i) {
        double d;
        // Copying avoids reading a double through a byte pointer, which need not be aligned for
        // it. The comparison relies on the host storing doubles in the same byte order as the
        // filer.
        std::memcpy(&d, b.data() + 8 * i, 8);
        EXPECT_EQ(d, double(i + 1));
    }
}

TEST(MemoryFilerRoundTrip, MixedFieldsReadBackInOrder)
{
    // The values sit where a wrong width or sign would show: 4000000000 is above INT32_MAX,
    // INT32_MIN and UINT64_MAX are the ends of their ranges, and a Boolean of 7 must not come back
    // as 1.
    QnDbFileMemFiler f;
    f.writeInt16(-12345);
    f.writeUInt16(65535);
    f.writeInt32(INT32_MIN);
    f.writeUInt32(4000000000u);
    f.writeUInt64(UINT64_MAX);
    f.writeUInt8(200);
    f.writeBoolean(7);
    f.writeBool(true);
    f.writeDouble(-1.0e300);
    f.writeChar(L'\x4E2D');
    f.writechar('q');
    f.writeObjectId(DbObjectId(-5));
    f.writePoint3d(QnGePoint(1.5e9, -0.25, 3.0));
    f.writeDriverPathPoint(QnGeDriverPathPoint(8, 7, 6, 5, 4, 3, 2, 1));
    f.writeString(L"名字 with spaces \U0001F600");
    f.writestring("narrow");
    f.writeBytes("xyz", 3);
    ASSERT_EQ(f.seek(0, 0), Ncad::eOk);

    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    uint64_t u64;
    uint8_t u8;
    int32_t boolean;
    bool b;
    double d;
    wchar_t wc;
    char c;
    DbObjectId id;
    QnGePoint p;
    QnGeDriverPathPoint dp;
    wchar_t ws[64];
    char ns[16];
    char raw[3];
    // The bytes carry no type marks, so the reads must follow the writes exactly in type and
    // order. A field added to one list has to be added at the same place in the other.
    f.readInt16(&i16);
    f.readUInt16(&u16);
    f.readInt32(&i32);
    f.readUInt32(&u32);
    f.readUInt64(&u64);
    f.readUInt8(&u8);
    f.readBoolean(&boolean);
    f.readBool(&b);
    f.readDouble(&d);
    f.readChar(&wc);
    f.readchar(&c);
    f.readObjectId(&id);
    f.readPoint3d(&p);
    f.readDriverPathPoint(&dp);
    f.readString(ws, 64);
    f.readstring(ns, 16);
    f.readBytes(raw, 3);

    // One check covers all the reads above, because the first failure stays in the status and
    // refuses every later read.
    EXPECT_EQ(f.filerStatus(), Ncad::eOk);
    EXPECT_EQ(i16, -12345);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(i32, INT32_MIN);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(boolean, 7);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, -1.0e300);
    EXPECT_EQ(wc, L'\x4E2D');
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(id.asIntId(), -5);
    EXPECT_EQ(p.x, 1.5e9);
    EXPECT_EQ(p.y, -0.25);
    EXPECT_EQ(p.z, 3.0);
    EXPECT_EQ(dp.v[0], 8.0);
    EXPECT_EQ(dp.v[7], 1.0);
    EXPECT_EQ(std::wstring(ws), L"名字 with spaces \U0001F600");
    EXPECT_STREQ(ns, "narrow");
    // writeBytes stores neither count nor terminator, so the length has to be supplied here.
    EXPECT_EQ(std::string(raw, 3), "xyz");
    // Zero left over shows that the reads consumed exactly what the writes produced, which
    // matching values alone would not prove.
    EXPECT_EQ(f.bytesRemaining(), 0);
}

TEST(MemoryFilerRoundTrip, VectorBetweenTwoInt16IsNotCarried)
{
    QnDbFileMemFiler f;
    f.writeInt16(11);
    f.writeVector3d(QnGeVector(1, 2, 3));
    f.writeInt16(22);
    // Two Int16 fields make 2 + 2 = 4 bytes; the vector between them added nothing and caused no
    // error.
    EXPECT_EQ(f.tell(), 4);
    f.seek(0, 0);
    int16_t a = 0, b = 0;
    // The nines show that readVector3d leaves its target alone. It must also consume nothing, or
    // the second Int16 would not come back as 22.
    QnGeVector v(9, 9, 9);
    f.readInt16(&a);
    f.readVector3d(&v);
    f.readInt16(&b);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    EXPECT_EQ(v.x, 9.0);
    EXPECT_EQ(v.y, 9.0);
    EXPECT_EQ(v.z, 9.0);
}

TEST(MemoryFilerRoundTrip, ReadIdChangesOnlyTheIntegerOfABoundId)
{
    QnDbFileMemFiler f;
    // An object id is stored as a plain four-byte integer, so a written Int32 can be read back as
    // one.
    f.writeInt32(42);
    f.seek(0, 0);
    // Only an address to compare against: the test never uses it as a VyRxObject, which it is not.
    VyRxObject* marker = reinterpret_cast<VyRxObject*>(&f);
    DbObjectId id;
    id.bind(7, marker);
    EXPECT_EQ(f.readObjectId(&id), Ncad::eOk);
    EXPECT_EQ(id.asIntId(), 42);
    // Reading must not drop the binding: the integer goes from 7 to 42 while the object pointer
    // stays the one given to bind.
    EXPECT_EQ(id.objectPtr(), marker);
}

TEST(MemoryFilerPosition, TellAnswersTheLengthNotThePosition)
{
    QnDbFileMemFiler f;
    f.writeBytes("0123456789", 10);
    f.seek(0, 0);
    EXPECT_EQ(f.tell(), 10);
    EXPECT_EQ(f.MemFile()->position(), 0u);
    // The second argument chooses the origin: 0 is the start, 1 the current position, 2 the end.
    // Here 10 - 3 = 7, and the next seek gives 7 + 2 = 9.
    f.seek(-3, 2);
    EXPECT_EQ(f.MemFile()->position(), 7u);
    f.seek(2, 1);
    EXPECT_EQ(f.MemFile()->position(), 9u);
    // Out of range or unknown origin: refused, position kept.
    EXPECT_EQ(f.seek(-20, 1), Ncad::eInvalidInput);
    EXPECT_EQ(f.seek(0, 3), Ncad::eInvalidInput);
    // From position 9 a move of -20 would land at -11, before the start. Neither refused call may
    // move the position.
    EXPECT_EQ(f.MemFile()->position(), 9u);
}

TEST(MemoryFilerPosition, SeekPastTheEndThenWriteFillsTheGapWithZeros)
{
    // Fresh storage is not zeroed (the sanitizer build fills it with junk).
    QnDbFileMemFiler f;
    f.MemFile()->assign("\x01", 1);
    // A seek beyond the end is accepted and does not itself lengthen the file; the gap is filled
    // by the write that follows.
    ASSERT_EQ(f.seek(5, 0), Ncad::eOk);
    f.writeInt16(0x0302);
    // One original byte, four zeros for offsets 1 to 4, then 0x0302 with its low byte first, seven
    // bytes in all.
    EXPECT_EQ(contents(f), (Bytes{0x01, 0, 0, 0, 0, 0x02, 0x03}));
    // Reading past the end copies nothing and reports it.
    f.seek(2, 2);
    uint8_t v = 9;
    EXPECT_EQ(f.readUInt8(&v), Ncad::eStreamTruncated);
    // The target is zeroed although no byte was there to read, so the caller never sees its old
    // value of 9.
    EXPECT_EQ(v, 0);
}

TEST(MemoryFilerPosition, WriteAtStartOverwritesAndKeepsTheLongerTail)
{
    QnDbFileMemFiler f;
    f.writeInt32(0x11111111);
    f.writeInt32(0x22222222);
    f.seek(0, 0);
    f.writeInt16(0x3333);
    // Only the first two bytes of 0x11111111 change. A write that ends before the end of the file
    // does not shorten it, so tell still answers 8.
    EXPECT_EQ(contents(f), (Bytes{0x33, 0x33, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
    EXPECT_EQ(f.tell(), 8);
}

TEST(MemoryFilerPosition, CapacityGrowsInStepsOf1024)
{
    QnDbFileMemFiler f;
    EXPECT_EQ(f.MemFile()->capacity(), 0u);
    f.writeUInt8(1);
    EXPECT_EQ(f.MemFile()->capacity(), 1024u);
    // One byte plus 1023 fills the first step exactly, which must not grow the storage. The single
    // byte after it makes 1025 and takes the capacity to 2048.
    std::vector<char> block(1023, 'x');
    f.writeBytes(block.data(), 1023);
    EXPECT_EQ(f.MemFile()->capacity(), 1024u);
    f.writeUInt8(2);
    EXPECT_EQ(f.MemFile()->capacity(), 2048u);
    std::vector<char> big(5000, 'y');
    f.writeBytes(big.data(), 5000);
    EXPECT_EQ(f.MemFile()->capacity(), 6144u); // 1025 + 5000 = 6025 -> 6 * 1024
    EXPECT_EQ(f.tell(), 6025);
}

TEST(MemoryFilerPosition, DetachLeavesAnEmptyFileAndHandsOverTheBytes)
{
    QnDbFileMemFiler f;
    f.writeInt32(0x04030201);
    // Ownership passes to the caller, who has to release the storage with
    // QnDbMemFile::freeDetached; the filer no longer refers to it.
    uint8_t* storage = f.MemFile()->detach();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage[0], 1);
    EXPECT_EQ(storage[3], 4);
    QnDbMemFile::freeDetached(storage);
    EXPECT_EQ(f.tell(), 0);
    EXPECT_EQ(f.MemFile()->position(), 0u);
    EXPECT_EQ(f.MemFile()->data(), nullptr);
    // The filer stays usable after detach and starts again at offset 0 in new storage.
    f.writeInt16(5);
    EXPECT_EQ(contents(f), (Bytes{5, 0}));
}

TEST(MemoryFilerPosition, BytesInPlaceMoveAsWriteAndReadBytesDo)
{
    QnDbFileMemFiler f;
    f.writeInt16(7);
    // The call reserves three bytes at the position and moves past them before they are filled, so
    // the UInt8 written later lands behind them at offset 5.
    uint8_t* room = f.writeInPlace(3);
    ASSERT_NE(room, nullptr);
    room[0] = 0xA1, room[1] = 0xA2, room[2] = 0xA3;
    f.writeUInt8(9);
    EXPECT_EQ(contents(f), (Bytes{7, 0, 0xA1, 0xA2, 0xA3, 9}));
    // A request for zero bytes gives null without failing the filer; the eOk check further down
    // would catch a status set here.
    EXPECT_EQ(f.writeInPlace(0), nullptr);

    f.seek(0, 0);
    int16_t first = 0;
    f.readInt16(&first);
    const uint8_t* bytes = f.readInPlace(3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0xA1);
    EXPECT_EQ(bytes[2], 0xA3);
    uint8_t last = 0;
    f.readUInt8(&last);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(f.filerStatus(), Ncad::eOk);

    // Past the end: nothing, and the filer fails as a short read fails it;
    // a failed filer lends no bytes either way.
    EXPECT_EQ(f.readInPlace(1), nullptr);
    EXPECT_EQ(f.filerStatus(), Ncad::eStreamTruncated);
    // Null here comes from the status left by the failed read, not from a lack of room, and the
    // length stays at 2 + 3 + 1 = 6.
    EXPECT_EQ(f.writeInPlace(4), nullptr);
    EXPECT_EQ(f.MemFile()->length(), 6u);
    f.resetFilerStatus();
    f.seek(0, 0);
    // After a reset and a rewind the whole content can be lent in one piece, since 6 is exactly
    // the length.
    EXPECT_NE(f.readInPlace(6), nullptr);

    // Content arriving from another thread: the bytes are lent only once
    // they are there, and never when they will not come.
    QnDbFileMemFiler arriving;
    QnDbMemArrival arrival;
    // The file has its full length of eight from the start, while the bytes themselves come later.
    // The arrival is started and attached before the thread exists, so the first read already
    // knows it must wait.
    uint8_t* plain = arriving.MemFile()->fill(8);
    ASSERT_NE(plain, nullptr);
    arrival.start();
    arriving.MemFile()->setArrival(&arrival);
    std::thread writer([&] {
        for (uint8_t i = 0; i < 4; ++i)
            plain[i] = static_cast<uint8_t>(i + 1);
        // The bytes are stored before reach announces them, because a waiting reader may look at
        // them from that moment on. Calling stop after 4 of the 8 tells readers that the rest will
        // not come.
        arrival.reach(4);
        arrival.stop();
    });
    const uint8_t* got = arriving.readInPlace(4);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[3], 4);
    // Bytes 4 to 7 lie inside the length but never arrive. The read must end with null instead of
    // waiting forever, and the status is eBadCompressedData, not the eStreamTruncated of a read
    // past the end.
    EXPECT_EQ(arriving.readInPlace(4), nullptr);
    EXPECT_EQ(arriving.filerStatus(), Ncad::eBadCompressedData);
    writer.join();
    // The arrival is declared after the filer and so is destroyed first; detaching it keeps the
    // file from holding a pointer to a dead object.
    arriving.MemFile()->setArrival(nullptr);
}

TEST(MemoryFilerInterface, UnsupportedOperationsTransferNothing)
{
    QnDbFileMemFiler f;
    f.writeString(L"abc");
    f.seek(0, 0);
    wchar_t sentinel = L'S';
    wchar_t* p = &sentinel;
    // The form taking a pointer to a pointer answers eOk yet neither allocates nor consumes: the
    // pointer still names the sentinel, and the position checked below is still 0.
    EXPECT_EQ(f.readString(&p), Ncad::eOk);
    EXPECT_EQ(p, &sentinel);
    char csentinel = 'c';
    char* cp = &csentinel;
    EXPECT_EQ(f.readstring(&cp), Ncad::eOk);
    EXPECT_EQ(cp, &csentinel);
    void* addr = &sentinel;
    EXPECT_EQ(f.readAddress(&addr), Ncad::eOk);
    EXPECT_EQ(addr, &sentinel);
    EXPECT_EQ(f.writeAddress(&sentinel), Ncad::eOk);
    EXPECT_EQ(f.MemFile()->position(), 0u);
    // The string alone accounts for this: 8 bytes of count and 4 units of 2 bytes. writeAddress
    // added nothing.
    EXPECT_EQ(f.tell(), 16);

    // Arbitrary marker values: dwgVersion reports success but must leave both arguments as they
    // were.
    WqDb::WqDbFileVersion v = static_cast<WqDb::WqDbFileVersion>(17);
    WqDb::MaintenanceReleaseVersion m = static_cast<WqDb::MaintenanceReleaseVersion>(23);
    EXPECT_EQ(f.dwgVersion(v, m), Ncad::eOk);
    EXPECT_EQ(int(v), 17);
    EXPECT_EQ(int(m), 23);
    EXPECT_EQ(f.filerType(), WqDb::kFileFiler);
    EXPECT_EQ(f.controller()->memFile, f.MemFile());
    EXPECT_EQ(f.controller()->file, nullptr);
    EXPECT_EQ(f.controller()->stream, nullptr);
}

// ---- damaged data --------------------------------------------------------

struct TruncCase {
    const char* name;
    Bytes data; // one byte short of the field
    // Returns the status of the read and checks the target itself, since the target's type differs
    // from case to case.
    std::function<Ncad::ErrorStatus(QnDbFiler&)> read;
};

TEST(MemoryFilerDamage, ShortReadSetsTruncatedAndZeroesTheTarget)
{
    // Targets start with a value other than zero, so a zero afterwards can only come from the
    // failed read.
    std::vector<TruncCase> cases = {
        {"Int16",
         {0x01},
         [](QnDbFiler& f) {
             int16_t v = 9;
             auto s = f.readInt16(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"UInt16",
         {0x01},
         [](QnDbFiler& f) {
             uint16_t v = 9;
             auto s = f.readUInt16(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"Int32",
         {1, 2, 3},
         [](QnDbFiler& f) {
             int32_t v = 9;
             auto s = f.readInt32(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"UInt32",
         {1, 2, 3},
         [](QnDbFiler& f) {
             uint32_t v = 9;
             auto s = f.readUInt32(&v);
             EXPECT_EQ(v, 0u);
             return s;
         }},
        {"UInt64",
         {1, 2, 3, 4, 5, 6, 7},
         [](QnDbFiler& f) {
             uint64_t v = 9;
             auto s = f.readUInt64(&v);
             EXPECT_EQ(v, 0u);
             return s;
         }},
        {"UInt8",
         {},
         [](QnDbFiler& f) {
             uint8_t v = 9;
             auto s = f.readUInt8(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"Boolean",
         {1, 0, 0},
         [](QnDbFiler& f) {
             int32_t v = 9;
             auto s = f.readBoolean(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"Bool",
         {},
         [](QnDbFiler& f) {
             bool v = true;
             auto s = f.readBool(&v);
             EXPECT_FALSE(v);
             return s;
         }},
        {"Double",
         {0, 0, 0, 0, 0, 0, 0xF0},
         [](QnDbFiler& f) {
             double v = 9;
             auto s = f.readDouble(&v);
             EXPECT_EQ(v, 0.0);
             return s;
         }},
        {"Char",
         {0x41},
         [](QnDbFiler& f) {
             wchar_t v = 9;
             auto s = f.readChar(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"char",
         {},
         [](QnDbFiler& f) {
             char v = 9;
             auto s = f.readchar(&v);
             EXPECT_EQ(v, 0);
             return s;
         }},
        {"ObjectId",
         {1, 0, 0},
         [](QnDbFiler& f) {
             DbObjectId v(9);
             auto s = f.readObjectId(&v);
             EXPECT_EQ(v.asIntId(), 0);
             return s;
         }},
        {"Point3d", Bytes(23, 0x11),
         [](QnDbFiler& f) {
             QnGePoint v(9, 9, 9);
             auto s = f.readPoint3d(&v);
             // With 23 of 24 bytes present, x and y are complete and only z lacks a byte, so z is
             // the coordinate that shows the zeroing.
             EXPECT_EQ(v.z, 0.0);
             return s;
         }},
        {"Bytes",
         {1, 2},
         [](QnDbFiler& f) {
             char v[3] = {9, 9, 9};
             auto s = f.readBytes(v, 3);
             // Two of the three bytes exist, yet the first is zeroed as well: a short read does
             // not hand over the part that was there.
             EXPECT_EQ(v[0], 0);
             return s;
         }},
        {"String count",
         {4, 0, 0, 0, 0, 0, 0},
         [](QnDbFiler& f) {
             std::wstring v = L"old";
             auto s = f.readString(v);
             // Seven bytes cannot hold the eight-byte count, so this is a truncated read. A count
             // that is complete but too big gives eStreamTooLarge instead.
             EXPECT_TRUE(v.empty());
             return s;
         }},
    };
    for (const TruncCase& c : cases) {
        QnDbFileMemFiler f;
        load(f, c.data);
        EXPECT_EQ(c.read(f), Ncad::eStreamTruncated) << c.name;
        // The status is both returned and kept in the filer, so callers may check either.
        EXPECT_EQ(f.filerStatus(), Ncad::eStreamTruncated) << c.name;
    }
}

TEST(MemoryFilerDamage, StatusStaysUntilResetAndBlocksLaterReads)
{
    QnDbFileMemFiler f;
    load(f, {0x01, 0x02, 0x03});
    int32_t v = 0;
    EXPECT_EQ(f.readInt32(&v), Ncad::eStreamTruncated);
    // A field that would fit is still refused while the status holds.
    int16_t s = 7;
    EXPECT_EQ(f.readInt16(&s), Ncad::eStreamTruncated);
    EXPECT_EQ(s, 0);
    f.resetFilerStatus();
    EXPECT_EQ(f.filerStatus(), Ncad::eOk);
    EXPECT_EQ(f.readInt16(&s), Ncad::eOk);
    // The failed Int32 consumed nothing, so after the reset the Int16 takes the first two bytes,
    // 0x01 and 0x02, low byte first.
    EXPECT_EQ(s, 0x0201);
}

TEST(MemoryFilerDamage, StringCountsBeyondTheDataAreRefused)
{
    struct Case {
        const char* name;
        Bytes data;
        Ncad::ErrorStatus expected;
    };
    // The count has to be compared in whole units, not multiplied first: 2^63 * 2 wraps to 0 in 64
    // bits and would seem to fit. With an odd byte, 3 bytes left hold only 3 / 2 = 1 whole unit,
    // so a count of 2 is refused.
    std::vector<Case> cases = {
        {"count 2^64-1",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0},
         Ncad::eStreamTooLarge},
        {"count 2^63 (times two overflows)",
         {0, 0, 0, 0, 0, 0, 0, 0x80, 'a', 0},
         Ncad::eStreamTooLarge},
        {"count one more than the units present",
         {3, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0, 0},
         Ncad::eStreamTooLarge},
        {"odd byte left", {2, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0}, Ncad::eStreamTooLarge},
    };
    for (const Case& c : cases) {
        QnDbFileMemFiler f;
        load(f, c.data);
        wchar_t buf[4] = {L'k', L'k', L'k', 0};
        EXPECT_EQ(f.readString(buf, 4), c.expected) << c.name;
        EXPECT_EQ(f.filerStatus(), c.expected) << c.name;
        // A refused string leaves an empty text in the buffer, not the old one.
        EXPECT_EQ(buf[0], 0) << c.name;
    }
    // The narrow form checks bytes, not units.
    QnDbFileMemFiler n;
    // Count 5 with three bytes left.
    load(n, {5, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0});
    std::string s = "old";
    EXPECT_EQ(n.readstring(s), Ncad::eStreamTooLarge);
    EXPECT_TRUE(s.empty());
}

TEST(MemoryFilerDamage, StringLongerThanTheBufferIsCutTerminatedAndReported)
{
    QnDbFileMemFiler f;
    f.writeString(L"abcdef");
    f.writeInt16(77);
    f.seek(0, 0);
    // Filled with ones so that the terminator after L"abc" must have been written by the read.
    // Capacity 4 leaves room for three units of text.
    wchar_t buf[4] = {1, 1, 1, 1};
    EXPECT_EQ(f.readString(buf, 4), Ncad::eStreamTooLarge);
    EXPECT_EQ(std::wstring(buf), L"abc");
    // The whole string was consumed: the stream is in step after a reset.
    f.resetFilerStatus();
    int16_t v = 0;
    EXPECT_EQ(f.readInt16(&v), Ncad::eOk);
    EXPECT_EQ(v, 77);
}

TEST(MemoryFilerDamage, CapacityLessReadNeverWritesPastItsDocumentedBuffer)
{
    // A 600-unit string into the capacity-less form, whose buffer is
    // kMaxUnboundedStringUnits: cut to fit and refused.
    QnDbFileMemFiler f;
    f.writeString(std::wstring(600, L'x').c_str());
    f.seek(0, 0);
    // Exactly as long as the documented limit, so the last element is the last one the read may
    // touch. The '?' filling makes a terminator there visible. The test needs the limit to be no
    // more than 600, or the text would not be cut.
    std::vector<wchar_t> buf(QnDbFiler::kMaxUnboundedStringUnits, L'?');
    EXPECT_EQ(f.readString(buf.data()), Ncad::eStreamTooLarge);
    EXPECT_EQ(buf.back(), 0);
    EXPECT_EQ(std::wcslen(buf.data()), QnDbFiler::kMaxUnboundedStringUnits - 1);

    QnDbFileMemFiler n;
    n.writestring(std::string(600, 'y').c_str());
    n.seek(0, 0);
    std::vector<char> nbuf(QnDbFiler::kMaxUnboundedStringUnits, '?');
    EXPECT_EQ(n.readstring(nbuf.data()), Ncad::eStreamTooLarge);
    EXPECT_EQ(nbuf.back(), 0);
}

TEST(MemoryFilerDamage, StringWithoutTerminatorEndsAtItsCount)
{
    // Count 2 but the second unit is not zero: the text is the units before
    // the first zero unit within the count, never more.
    QnDbFileMemFiler f;
    load(f, {2, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0});
    std::wstring s;
    EXPECT_EQ(f.readString(s), Ncad::eOk);
    EXPECT_EQ(s, L"ab");
    // Of 14 bytes, 8 go to the count and 2 * 2 to the units, which leaves the 'c' unread for the
    // next field.
    EXPECT_EQ(f.bytesRemaining(), 2);
}

TEST(MemoryFilerDamage, CheckCountBoundsLoopsByTheDataLeft)
{
    QnDbFileMemFiler f;
    load(f, Bytes(10, 0));
    // The arguments are a count, the least bytes per item and an upper limit. Five items of 2
    // bytes use the 10 bytes exactly and pass; six would need 12.
    EXPECT_TRUE(f.checkCount(5, 2, 100));
    EXPECT_FALSE(f.checkCount(6, 2, 100));
    EXPECT_EQ(f.filerStatus(), Ncad::eStreamTooLarge);
    f.resetFilerStatus();
    // Three items of one byte would fit the data, so this refusal comes from the limit of 2 alone.
    // The reset before it is needed, or the earlier error would have caused the refusal.
    EXPECT_FALSE(f.checkCount(3, 1, 2));
    EXPECT_EQ(f.filerStatus(), Ncad::eStreamTooLarge);
    EXPECT_FALSE(f.checkCount(0, 1, 2)); // a filer in error refuses everything
}

TEST(MemoryFilerDamage, NullTargetsStillConsumeTheirBytes)
{
    QnDbFileMemFiler f;
    f.writeInt32(1);
    f.writeBytes("ab", 2);
    f.writeInt16(3);
    f.seek(0, 0);
    // A null target skips the field: four bytes here and two in the next call bring the position
    // to the Int16.
    f.readInt32(nullptr);
    f.readBytes(nullptr, 2);
    int16_t v = 0;
    f.readInt16(&v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(f.filerStatus(), Ncad::eOk);
}

// ---- registration ----------------------------------------------------------

class FilerRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry outlives a single test, so the runtime is initialised only if nothing in
        // this process has done it yet.
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        // The base class goes first because the two concrete filers are registered with it as
        // their parent, which the test checks.
        QnDbFiler::rxInit();
        QnDbFileMemFiler::rxInit();
        QnDbStreamFiler::rxInit();
    }
};

TEST_F(FilerRegistration, ConcreteFilersAreCreatableByNameTheAbstractFilerIsNot)
{
    for (const wchar_t* name : {L"QnDbFileMemFiler", L"QnDbStreamFiler"}) {
        VyRxDictionary* classes = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
        ASSERT_NE(classes, nullptr);
        VyRxClass* cls = VyRxClass::cast(classes->at(name));
        ASSERT_NE(cls, nullptr) << name;
        ASSERT_NE(cls->parent(), nullptr);
        EXPECT_STREQ(cls->parent()->name(), L"QnDbFiler");
        int32_t ver = 0, maint = 0;
        cls->getClassVersion(ver, maint);
        EXPECT_EQ(ver, 29);
        EXPECT_EQ(maint, 6);
        EXPECT_EQ(cls->flags(), 1u);
        EXPECT_STREQ(cls->registrationName(), name);
        // The owner name is two quotation mark characters, not an empty string.
        EXPECT_STREQ(cls->ownerName(), L"\"\"");

        VyRxObject* obj = nullptr;
        ASSERT_EQ(WqNewObject(obj, name), Ncad::eOk) << name;
        QnDbFiler* filer = QnDbFiler::cast(obj);
        ASSERT_NE(filer, nullptr);
        EXPECT_NE(filer->controller(), nullptr);
        EXPECT_EQ(filer->filerStatus(), Ncad::eOk);
        // The object made by WqNewObject belongs to the caller. It is deleted through the
        // VyRxObject pointer, not the cast one.
        delete obj;
    }
    // A cast answers null for null and for an object of a sibling class, while a cast to the base
    // gives back the same object.
    EXPECT_EQ(QnDbFileMemFiler::cast(nullptr), nullptr);
    QnDbFileMemFiler memory;
    EXPECT_EQ(QnDbStreamFiler::cast(&memory), nullptr);
    EXPECT_EQ(QnDbFiler::cast(&memory), &memory);
    VyRxObject* none = nullptr;
    EXPECT_NE(WqNewObject(none, L"QnDbFiler"), Ncad::eOk);
    // A refused creation leaves the output pointer null, so there is nothing to delete.
    EXPECT_EQ(none, nullptr);
}

} // namespace
