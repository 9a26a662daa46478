// The file filer: typed fields against the memory filer's bytes, and the
// compressed object records checked against zlib directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "QnDbVybFiler.h"
#include "OrvandelixTestSurface.h"
#include "QnGeVector.h"
#include "VyRxClass.h"
#include "orv_support.h"

namespace {

// A stdio temporary file, removed when closed.
struct TempFile {
    // This is null when no temporary file can be made; the fixture's SetUp checks for that before
    // a test runs.
    FILE* f = std::tmpfile();
    ~TempFile()
    {
        if (f)
            std::fclose(f);
    }
    // Reads the whole file without disturbing a test in the middle of writing: it flushes, notes
    // the position, measures the length at the end, reads from the start and goes back.
    ByteVector bytes() const
    {
        std::fflush(f);
        long pos = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        ByteVector b(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        if (!b.empty()) {
            EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
        }
        // Besides restoring the position, this seek is what the C library requires between a read
        // and a following write on the same stream.
        std::fseek(f, pos, SEEK_SET);
        return b;
    }
    void load(const ByteVector& b)
    {
        // Reopening with "w+b" and no name empties the same file, so nothing of a longer earlier
        // content remains behind the new bytes. On failure the old stream is already closed and f
        // becomes null, which keeps the destructor from closing it twice.
        f = std::freopen(nullptr, "w+b", f);
        ASSERT_NE(f, nullptr);
        if (!b.empty()) {
            ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
        }
        // Leaves the position at 0, so the next read starts at the first loaded byte.
        std::rewind(f);
    }
};

// An object that files nothing.
class SilentObject : public QnDbObject {
public:
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override
    {
        return filer->filerStatus();
    }
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override { return filer->filerStatus(); }
};

// The same typed sequence through any filer.
void writeSequence(QnDbFiler& f)
{
    // The values use the sign, the high bit or bytes that differ from one another, so a wrong
    // width, sign extension or byte order would show up in the bytes or in the value read back.
    f.writeInt16(-2);
    f.writeInt32(-70000);
    f.writeUInt16(65000);
    f.writeUInt32(4000000000u);
    f.writeUInt64(0x0102030405060708ull);
    f.writeUInt8(200);
    f.writeBoolean(1);
    f.writeBool(true);
    f.writeDouble(-1.5e300);
    f.writeChar(L'\x4E2D');
    f.writechar('q');
    f.writeString(L"层 \U0001F600 a");
    f.writestring("narrow");
    f.writePoint3d(QnGePoint(1, 2, 3));
}

} // namespace

// Joins one file filer to one temporary file. tmp is declared after filer and so is destroyed
// first, closing the file while the filer still exists; TearDown takes the pointer out of the
// controller before that.
class VybFilerTest : public OrvDbTest {
protected:
    QnDbVybFiler filer;
    TempFile tmp;
    void SetUp() override
    {
        OrvDbTest::SetUp();
        // A failed assertion in SetUp keeps the test body from running, so the tests can use tmp.f
        // without checking it.
        ASSERT_NE(tmp.f, nullptr);
        filer.controller()->file = tmp.f;
    }
    void TearDown() override
    {
        filer.controller()->file = nullptr;
        OrvDbTest::TearDown();
    }
    // Replaces the file's content and starts over at position 0. The pointer is handed over again
    // because load may change it, and the status is reset because an earlier refusal would
    // otherwise block the reads that follow.
    void reopenFor(const ByteVector& b)
    {
        tmp.load(b);
        filer.controller()->file = tmp.f;
        filer.resetFilerStatus();
    }
    // An entity with some fields set, in model space.
    TestEntity* richEntity()
    {
        TestEntity* e = addEntity();
        // The setters run with the entity open for write, and it is closed again before it is
        // handed out, so the tests file from a closed entity.
        e->setOpenMode(WqDb::kForWrite);
        e->setColorIndex(5);
        e->setLayer(addLayer(L"walls")->objectId());
        e->close();
        return e;
    }
};

TEST_F(VybFilerTest, TypedFieldsTakeTheMemoryFilersBytesAndReadBack)
{
    // The memory filer is the reference: both filers get the same calls, and the file must hold
    // the same bytes. That comparison comes before the reading, since a matching error in the
    // write and the read would cancel out in a round trip.
    QnDbFileMemFiler mem;
    writeSequence(mem);
    writeSequence(filer);
    ASSERT_EQ(filer.filerStatus(), Ncad::eOk);
    const ByteVector fileBytes = tmp.bytes();
    ASSERT_EQ(fileBytes, memFilerBytes(mem));

    // The filer reads from the position of the stdio file, which still stands behind the last
    // write.
    std::rewind(tmp.f);
    int16_t i16;
    int32_t i32;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    uint8_t u8;
    int32_t boolean;
    bool b;
    double d;
    wchar_t c;
    char nc;
    std::wstring s;
    std::string ns;
    QnGePoint p;
    filer.readInt16(&i16);
    filer.readInt32(&i32);
    filer.readUInt16(&u16);
    filer.readUInt32(&u32);
    filer.readUInt64(&u64);
    filer.readUInt8(&u8);
    filer.readBoolean(&boolean);
    filer.readBool(&b);
    filer.readDouble(&d);
    filer.readChar(&c);
    filer.readchar(&nc);
    filer.readString(s);
    filer.readstring(ns);
    filer.readPoint3d(&p);
    EXPECT_EQ(filer.filerStatus(), Ncad::eOk);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -70000);
    EXPECT_EQ(u16, 65000);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(boolean, 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, -1.5e300);
    EXPECT_EQ(c, L'\x4E2D');
    EXPECT_EQ(nc, 'q');
    EXPECT_EQ(s, L"层 \U0001F600 a");
    EXPECT_EQ(ns, "narrow");
    EXPECT_EQ(p, QnGePoint(1, 2, 3));
    // Nothing left over means that the reads together took as many bytes as the writes had put
    // down.
    EXPECT_EQ(filer.bytesRemaining(), 0);

    // One more read runs off the end: truncated, zero stored, status stays.
    int32_t past = 7;
    EXPECT_EQ(filer.readInt32(&past), Ncad::eStreamTruncated);
    EXPECT_EQ(past, 0);
    EXPECT_EQ(filer.readInt16(&i16), Ncad::eStreamTruncated);
}

TEST_F(VybFilerTest, VectorTakesTwentyFourBytesAndReadsBackExactly)
{
    // Comparing doubles for equality is right here, because the eight bytes of each are stored as
    // they are. A detour through float would change 0.1 and turn 1e-300 into 0.
    filer.writeVector3d(QnGeVector(0.1, -2.5, 1e-300));
    EXPECT_EQ(tmp.bytes().size(), 24u);
    std::rewind(tmp.f);
    QnGeVector v;
    EXPECT_EQ(filer.readVector3d(&v), Ncad::eOk);
    EXPECT_EQ(v.x, 0.1);
    EXPECT_EQ(v.y, -2.5);
    EXPECT_EQ(v.z, 1e-300);
}

TEST_F(VybFilerTest, StringReadsIntoBuffers)
{
    // Count 0: 3, the buffer untouched, nothing further read.
    reopenFor(HandBytes().le(0, 8).i16(9).b);
    // The old text in the buffer is what proves that it was left alone.
    wchar_t buffer[8] = {L'x', L'y', 0};
    EXPECT_EQ(filer.readString(buffer, 8), Ncad::eInvalidInput);
    EXPECT_STREQ(buffer, L"xy");
    int16_t next = 0;
    // This read succeeds, so a count of 0 is reported by the return value but does not block the
    // filer, unlike a truncated read, whose status stays. It also shows that just the eight bytes
    // of the count were taken.
    filer.readInt16(&next);
    EXPECT_EQ(next, 9);

    reopenFor(HandBytes().le(0, 8).b);
    char narrow[4] = {'k', 0};
    EXPECT_EQ(filer.readstring(narrow, 4), Ncad::eInvalidInput);
    EXPECT_STREQ(narrow, "k");

    // A count the rest of the file cannot hold is refused before anything is
    // allocated.
    reopenFor(HandBytes().le(uint64_t(1) << 40, 8).i16(1).b);
    std::wstring text;
    EXPECT_EQ(filer.readString(text), Ncad::eStreamTooLarge);

    // A string longer than the buffer is refused, the buffer holds the cut.
    reopenFor(HandBytes().str(L"abcdef").b);
    // Four places hold three characters and the terminator, so "abcdef" is cut to "abc" and the
    // buffer still ends in a null.
    wchar_t small[4];
    EXPECT_EQ(filer.readString(small, 4), Ncad::eStreamTooLarge);
    EXPECT_STREQ(small, L"abc");
}

TEST_F(VybFilerTest, EmptyStreamGivesTheEightByteZlibStream)
{
    SilentObject silent;
    EXPECT_EQ(filer.GetObjectDataLength(&silent), 0);
    // An object that files nothing still packs to eight bytes, because a zlib stream has a header,
    // a final block and a checksum even without data.
    EXPECT_EQ(filer.GetObjectDataCompressLength(&silent), 8);
    // Keeps the order used for the other records in these tests: first the object's length, then
    // its record.
    filer.GetObjectDataLength(&silent);
    EXPECT_EQ(filer.writeObjectData(&silent), Ncad::eOk);
    // Kind 2 takes two bytes and the packed length 8 takes four, so with the eight packed bytes
    // the record is 2 + 4 + 8 = 14 bytes long.
    const ByteVector expected = HandBytes().i16(2).i32(8).b;
    ByteVector want = expected;
    for (uint8_t b : {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})
        want.push_back(b);
    EXPECT_EQ(tmp.bytes(), want);
}

TEST_F(VybFilerTest, RecordHoldsTheZlibLevelOneStreamOfTheMemoryFilersBytes)
{
    TestEntity* e = richEntity();
    const ByteVector stream = streamOf(*e);

    // A full entry is the class name, the unpacked length n as Int32, the kind as Int16, the
    // packed length m as Int32 and m packed bytes. The compress call adds m and the packed bytes;
    // the name, n and the kind are the caller's to write.
    filer.writeString(e->isA()->name());
    filer.writeInt32(filer.GetObjectDataLength(e));
    filer.writeInt16(2);
    ASSERT_EQ(filer.writeCompressDataNoobligate(e), Ncad::eOk);
    const ByteVector file = tmp.bytes();

    // Take the record apart by hand.
    const ByteVector name = HandBytes().str(L"TestEntity").b;
    // The 10 bytes after the name are n (4), the kind (2) and m (4). Checking the size first keeps
    // the indexing below within the vector.
    ASSERT_GE(file.size(), name.size() + 10);
    ASSERT_TRUE(std::equal(name.begin(), name.end(), file.begin()));
    size_t at = name.size();
    // Puts the number together byte by byte, so the result does not depend on the byte order of
    // the machine. The work is done unsigned, because shifting a high byte into the sign bit is
    // best kept out of int.
    auto le32 = [&](size_t i) {
        return int32_t(uint32_t(file[i]) | uint32_t(file[i + 1]) << 8 |
                       uint32_t(file[i + 2]) << 16 | uint32_t(file[i + 3]) << 24);
    };
    const int32_t n = le32(at);
    EXPECT_EQ(n, int32_t(stream.size()));
    EXPECT_EQ(file[at + 4], 2);
    EXPECT_EQ(file[at + 5], 0);
    const int32_t m = le32(at + 6);
    // The packed bytes must reach exactly to the end of the file. This is an ASSERT because m is
    // used as a length for the pointer into the file right after.
    ASSERT_EQ(file.size(), at + 10 + size_t(m));
    const uint8_t* packed = file.data() + at + 10;
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0x01);

    // zlib itself inflates the bytes to the memory filer's stream ...
    ByteVector plain(stream.size());
    uLongf plainLength = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &plainLength, packed, uLong(m)), Z_OK);
    EXPECT_EQ(plainLength, stream.size());
    EXPECT_EQ(plain, stream);
    // ... and deflates that stream at level 1 to the same bytes.
    ByteVector again(compressBound(stream.size()));
    uLongf againLength = again.size();
    ASSERT_EQ(compress2(again.data(), &againLength, stream.data(), stream.size(), 1), Z_OK);
    again.resize(againLength);
    EXPECT_EQ(again, ByteVector(packed, packed + m));

    // Read back through the record operations.
    std::rewind(tmp.f);
    std::wstring cls;
    filer.readString(cls);
    EXPECT_EQ(cls, L"TestEntity");
    int32_t length = 0;
    filer.readObjectDataLength(&length);
    TestEntity copy;
    // The call reads the kind, m and the packed bytes itself, but n is not part of that stretch.
    // It has to be read before and passed in, and the inflated size is held against it.
    EXPECT_EQ(filer.readObjectDataByVersion(&copy, length), Ncad::eOk);
    // Comparing the field streams covers whatever the entity files, without naming its fields one
    // by one.
    EXPECT_EQ(streamOf(copy), stream);
    EXPECT_EQ(filer.bytesRemaining(), 0);
}

TEST_F(VybFilerTest, KindOneRecordReadsLikeKindTwo)
{
    TestEntity* e = richEntity();
    // The length is kept in a variable because this file holds the bare record, without the name
    // and n in front of it.
    const int32_t n = filer.GetObjectDataLength(e);
    filer.writeInt16(1);
    ASSERT_EQ(filer.writeCompressDataobligate(e), Ncad::eOk);
    const ByteVector file = tmp.bytes();
    ASSERT_GE(file.size(), 14u);
    // A kind 1 record differs in its framing: two zero Int16 follow the kind and two more close
    // the record. A reader has to take the closing pair too, or the next field would start four
    // bytes early.
    EXPECT_EQ(ByteVector(file.begin(), file.begin() + 6), HandBytes().i16(1).i16(0).i16(0).b);
    EXPECT_EQ(ByteVector(file.end() - 4, file.end()), HandBytes().i16(0).i16(0).b);

    std::rewind(tmp.f);
    TestEntity copy;
    EXPECT_EQ(filer.readObjectDataByVersion(&copy, n), Ncad::eOk);
    EXPECT_EQ(streamOf(copy), streamOf(*e));
    EXPECT_EQ(filer.bytesRemaining(), 0);
}

TEST_F(VybFilerTest, RawRecordReadsTheStreamAsStored)
{
    TestEntity* e = richEntity();
    const ByteVector stream = streamOf(*e);
    // The file holds the field stream alone, with no kind, no packed length and no compression, so
    // the length passed to readObjectData is the one thing that tells where the object ends.
    reopenFor(stream);
    TestEntity copy;
    EXPECT_EQ(filer.readObjectData(&copy, int32_t(stream.size())), Ncad::eOk);
    EXPECT_EQ(streamOf(copy), stream);
}

TEST_F(VybFilerTest, RecordKindsOutsideOneAndTwo)
{
    TestEntity copy;
    reopenFor(HandBytes().i16(3).i32(8).b);
    // A kind above 2 gives eMakeMeProxy and a kind below 1 gives eBadVersion, so a caller can tell
    // the two apart. In both cases the position is 2: the kind has been taken and the rest of the
    // record has not.
    EXPECT_EQ(filer.readObjectDataByVersion(&copy, 0), Ncad::eMakeMeProxy);
    EXPECT_EQ(filer.tell(), 2);
    reopenFor(HandBytes().i16(0).i32(8).b);
    EXPECT_EQ(filer.readObjectDataByVersion(&copy, 0), Ncad::eBadVersion);
    EXPECT_EQ(filer.tell(), 2);
    reopenFor(HandBytes().i16(2).b);
    EXPECT_EQ(filer.readObjectDataByVersion(nullptr, 0), Ncad::eUnknownClass);
    // Without an object the call is refused before it reads anything, so even the kind is still
    // ahead.
    EXPECT_EQ(filer.tell(), 0);
}

TEST_F(VybFilerTest, DamagedRecordsAreRefused)
{
    TestEntity* e = richEntity();
    const int32_t n = filer.GetObjectDataLength(e);
    filer.writeObjectData(e);
    const ByteVector good = tmp.bytes();
    ASSERT_GT(good.size(), 12u);

    struct Case {
        const char* what;
        ByteVector bytes;
        int32_t length;
        Ncad::ErrorStatus expected;
    };
    ByteVector flipped = good;
    // The record is 6 bytes of kind and m, then m packed bytes. Half of 6 + m, plus 3, is 6 + m /
    // 2, the middle of the packed bytes, so the damage hits the data and not the fields before it.
    flipped[good.size() / 2 + 3] ^= 0x5A;
    ByteVector badTrailer = good;
    // The last byte belongs to the Adler-32 checksum that ends a zlib stream. The data still
    // inflates, and just the final comparison fails.
    badTrailer.back() ^= 0x01;
    ByteVector hugeM = good;
    // Bytes 2 to 5 are m, low byte first, and become 0x7FFFFFFF. That is still a positive Int32,
    // so the refusal has to come from comparing it with the bytes left in the file.
    hugeM[2] = 0xFF;
    hugeM[3] = 0xFF;
    hugeM[4] = 0xFF;
    hugeM[5] = 0x7F;
    // The status depends on where the damage lies. Cutting three bytes off leaves m larger than
    // the rest of the file, hence eStreamTooLarge; four bytes hold the kind and half of m, hence
    // eStreamTruncated. Where the packed bytes are all there but do not inflate to exactly the
    // stated length, it is eBadCompressedData.
    const std::vector<Case> cases = {
        {"cut short", ByteVector(good.begin(), good.end() - 3), n, Ncad::eStreamTooLarge},
        {"no body", ByteVector(good.begin(), good.begin() + 4), n, Ncad::eStreamTruncated},
        {"a flipped byte", flipped, n, Ncad::eBadCompressedData},
        {"a wrong checksum", badTrailer, n, Ncad::eBadCompressedData},
        {"a stated length too long", good, n + 1, Ncad::eBadCompressedData},
        {"a stated length too short", good, n - 1, Ncad::eBadCompressedData},
        {"a negative stated length", good, -1, Ncad::eBadCompressedData},
        {"a length past any inflation", good, 0x7FFFFFFF, Ncad::eBadCompressedData},
        {"a packed length past the file", hugeM, n, Ncad::eStreamTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopenFor(c.bytes);
        TestEntity copy;
        EXPECT_EQ(filer.readObjectDataByVersion(&copy, c.length), c.expected);
        EXPECT_EQ(filer.filerStatus(), c.expected);
    }
    // The undamaged record is read with the same filer, so a refused record leaves nothing behind
    // that a status reset does not clear.
    reopenFor(good);
    TestEntity copy;
    EXPECT_EQ(filer.readObjectDataByVersion(&copy, n), Ncad::eOk);
}

// An object filing a block of bytes; it takes a read block only whole.
class BytesObject : public QnDbObject {
public:
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override
    {
        filer->writeUInt32(static_cast<uint32_t>(bytes.size()));
        filer->writeBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return filer->filerStatus();
    }
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override
    {
        // Counts the calls, so a test can tell that a damaged record was refused before the object
        // was asked to read, and not by the object itself.
        ++reads;
        uint32_t n = 0;
        filer->readUInt32(&n);
        // The count comes from the stream, so it is checked before a vector of that size is
        // allocated.
        if (!filer->checkCount(n, 1, UINT32_MAX))
            return filer->filerStatus();
        ByteVector in(n);
        filer->readBytes(in.data(), n);
        // The bytes are read into a local vector and swapped in after success, so a failed read
        // leaves the old content whole.
        if (filer->filerStatus() == Ncad::eOk)
            bytes.swap(in);
        return filer->filerStatus();
    }
    ByteVector bytes;
    int reads = 0;
};

// Bytes repeating every 1000 bytes, every 4099th one drawn anew: the stream
// reaches far back, also across the chunks of a large record.
ByteVector farReaching(size_t n)
{
    ByteVector b(n);
    // A fixed seed makes the bytes repeatable, which the pinned digest further down relies on. The
    // arithmetic is unsigned and wraps by definition.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        // The bytes at 0 to 999 are drawn, and so are those at 4099, 8198 and so on. Byte 4099
        // then returns at 5099, 6099 and further, so the pattern changes slowly and does not
        // become one fixed block.
        if (i < 1000 || i % 4099 == 0) {
            x = x * 1103515245u + 12345u;
            // Takes the top byte, since the low bits of a generator of this form repeat after
            // short periods.
            b[i] = static_cast<uint8_t>(x >> 24);
        } else {
            b[i] = b[i - 1000];
        }
    }
    return b;
}

// A record of the given packed bytes: Int16 kind 2, Int32 m, the bytes.
ByteVector recordOf(const ByteVector& z)
{
    ByteVector r = {2, 0};
    const auto m = static_cast<uint32_t>(z.size());
    // Writes m low byte first whatever the machine's byte order: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<uint8_t>(m >> (8 * i)));
    r.insert(r.end(), z.begin(), z.end());
    return r;
}

TEST_F(VybFilerTest, LargeRecordsAreTakenOrRefusedAsZlibTakesOrRefusesThem)
{
    // Two MiB (one stream of one deflater) and five and a bit (chunks).
    for (const size_t size : {size_t(2) << 20, (size_t(5) << 20) + 4321}) {
        SCOPED_TRACE(size);
        BytesObject source;
        source.bytes = farReaching(size);
        // The object files a four-byte count before its bytes, so n is size + 4.
        const int32_t n = filer.GetObjectDataLength(&source);
        filer.writeObjectData(&source);
        ASSERT_EQ(filer.filerStatus(), Ncad::eOk);
        const ByteVector record = tmp.bytes(); // Int16 kind, Int32 m, m packed bytes
        const ByteVector packed(record.begin() + 6, record.end());

        // A header with the given first byte and flags, its check bits made good.
        auto withHeader = [&](uint8_t cmf, uint8_t flags) {
            // The header's two bytes, read as one big-endian number, must be a multiple of 31. For
            // 0x78 with flags 0 the number is 30720, remainder 30, so 1 is added and 0x7801
            // results. With flags 0x20 it is 30752 = 31 * 992; the outer % 31 turns the 31 into 0
            // and leaves it as it is.
            ByteVector z = packed;
            z[0] = cmf;
            z[1] = flags & 0xE0;
            z[1] = static_cast<uint8_t>(z[1] + (31 - (cmf * 256 + z[1]) % 31) % 31);
            return z;
        };
        ByteVector badCheck = packed;
        // Takes the header off its multiple of 31, while the method and window it names stay the
        // same.
        badCheck[1] ^= 0x01;
        ByteVector flipped = packed;
        flipped[packed.size() / 2] ^= 0x10;
        ByteVector badSum = packed;
        badSum.back() ^= 0x01;
        ByteVector trailing = packed;
        // recordOf counts these bytes in m, so they lie inside the record, behind the end of the
        // zlib stream.
        trailing.insert(trailing.end(), {1, 2, 3});
        // Up to the last sync flush (the end of a chunk), then the checksum.
        const uint8_t flush[] = {0x00, 0x00, 0xFF, 0xFF};
        // The search stops before the four checksum bytes. If there is no flush marker, find_end
        // returns its end, packed.end() - 4; the copy below is then the whole stream with the
        // checksum repeated, which amounts to bytes after the end.
        const auto lastFlush =
            std::find_end(packed.begin(), packed.end() - 4, std::begin(flush), std::end(flush));
        ByteVector lastChunkLeftOut(packed.begin(), lastFlush + 4);
        lastChunkLeftOut.insert(lastChunkLeftOut.end(), packed.end() - 4, packed.end());
        // There is no expected status here: what zlib makes of the same bytes decides each case.
        struct Case {
            const char* what;
            ByteVector z;
            int32_t length;
        };
        const std::vector<Case> cases = {
            {"as written", packed, n},
            {"a smaller window in the header", withHeader(0x08, packed[1]), n},
            {"a window past 32 KiB", withHeader(0x88, packed[1]), n},
            {"another method", withHeader(0x77, packed[1]), n},
            {"a preset dictionary", withHeader(packed[0], packed[1] | 0x20), n},
            {"a bad header check", badCheck, n},
            {"a flipped byte", flipped, n},
            {"a wrong checksum", badSum, n},
            {"a checksum cut short", ByteVector(packed.begin(), packed.end() - 1), n},
            {"bytes after the checksum", trailing, n},
            {"the last chunk left out", lastChunkLeftOut, n},
            {"a stated length too long", packed, n + 1},
            {"a stated length too short", packed, n - 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const ByteVector& z = c.z;
            // One byte more than n lets a stream that runs past n show itself by its length. The
            // length must also match exactly, because uncompress accepts a stream that is shorter
            // than the buffer.
            ByteVector plain(static_cast<size_t>(n) + 1);
            uLongf got = static_cast<uLongf>(plain.size());
            const bool zlibTakes =
                uncompress(plain.data(), &got, z.data(), uLong(z.size())) == Z_OK &&
                got == uLongf(c.length);
            reopenFor(recordOf(z));
            BytesObject copy;
            // Two bytes that no source here consists of: they are still there if the object was
            // left alone.
            copy.bytes = {7, 7};
            const Ncad::ErrorStatus es = filer.readObjectDataByVersion(&copy, c.length);
            if (zlibTakes) {
                EXPECT_EQ(es, Ncad::eOk);
                EXPECT_EQ(copy.bytes, source.bytes);
            } else {
                EXPECT_EQ(es, Ncad::eBadCompressedData);
                EXPECT_EQ(copy.reads, 0); // the object never saw the bytes
                EXPECT_EQ(copy.bytes, (ByteVector{7, 7}));
            }
            // An object made for the record gets the same answer, and never
            // sees the bytes of a stream found damaged either.
            reopenFor(recordOf(z));
            BytesObject made;
            EXPECT_EQ(filer.readNewObjectDataByVersion(&made, c.length), es);
            EXPECT_EQ(filer.filerStatus(), es);
            if (zlibTakes)
                EXPECT_TRUE(made.bytes == source.bytes);
            else
                EXPECT_EQ(made.reads, 0);
        }
        // Empties the file, so the next size writes its record at position 0 and tmp.bytes()
        // returns that record alone.
        reopenFor({});
    }
}

// Records of every size are taken or refused as zlib's uncompress takes or
// refuses them, and take the bytes it gives: streams of other levels, stored
// blocks, and damaged streams, some of them drawn at random.
TEST_F(VybFilerTest, WholeRecordsAreTakenOrRefusedAsZlibTakesOrRefusesThem)
{
    // The empty stream: n = 0 and the eight bytes level 1 gives for it.
    const ByteVector empty = {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    {
        ByteVector packed(16);
        uLongf m = packed.size();
        // Confirms that the bytes written out by hand are what the linked zlib gives for no data,
        // before the cases build on them.
        ASSERT_EQ(compress2(packed.data(), &m, nullptr, 0, 1), Z_OK);
        packed.resize(m);
        ASSERT_EQ(packed, empty);
    }
    struct Empty {
        const char* what;
        ByteVector z;
        int32_t length;
        Ncad::ErrorStatus expected;
    };
    ByteVector emptyBadSum = empty;
    // The checksum of no data is 1, so a zero in the last byte makes it wrong.
    emptyBadSum.back() = 0x00;
    const std::vector<Empty> emptyCases = {
        {"the empty stream", empty, 0, Ncad::eOk},
        {"the empty stream for one byte", empty, 1, Ncad::eBadCompressedData},
        {"the empty stream, a wrong checksum", emptyBadSum, 0, Ncad::eBadCompressedData},
        {"the empty stream cut short", ByteVector(empty.begin(), empty.end() - 1), 0,
         Ncad::eBadCompressedData},
        {"no bytes at all", {}, 0, Ncad::eBadCompressedData},
    };
    for (const Empty& c : emptyCases) {
        SCOPED_TRACE(c.what);
        reopenFor(recordOf(c.z));
        // With n = 0 there is nothing to read, which suits an object that files nothing; a
        // BytesObject would already fail on its count.
        SilentObject copy;
        EXPECT_EQ(filer.readObjectDataByVersion(&copy, c.length), c.expected);
        EXPECT_EQ(filer.filerStatus(), c.expected);
        if (c.expected == Ncad::eOk) {
            EXPECT_EQ(filer.bytesRemaining(), 0);
        }
    }

    for (const size_t size : {size_t(1), size_t(100), size_t(70000), (size_t(1) << 20) + 17}) {
        SCOPED_TRACE(size);
        BytesObject source;
        source.bytes = farReaching(size);
        // The stream includes the object's four-byte count, so size 1 gives five bytes. Packing it
        // directly with zlib allows levels and block types that the filer's own writing does not
        // use here.
        const ByteVector stream = streamOf(source);
        const auto n = static_cast<int32_t>(stream.size());
        auto packedAt = [&](int level) {
            ByteVector z(compressBound(stream.size()));
            uLongf m = z.size();
            // EXPECT and not ASSERT, because the lambda returns a value and ASSERT works just in
            // functions returning void.
            EXPECT_EQ(compress2(z.data(), &m, stream.data(), stream.size(), level), Z_OK);
            z.resize(m);
            return z;
        };
        const ByteVector packed = packedAt(1);
        ByteVector flipped = packed;
        flipped[packed.size() / 2] ^= 0x10;
        ByteVector badSum = packed;
        badSum.back() ^= 0x01;
        ByteVector badCheck = packed;
        badCheck[1] ^= 0x01;
        ByteVector trailing = packed;
        trailing.insert(trailing.end(), {9, 9});
        struct Case {
            const char* what;
            ByteVector z;
            int32_t length;
        };
        std::vector<Case> cases = {
            {"level 1", packed, n},
            {"stored blocks (level 0)", packedAt(0), n},
            {"level 9", packedAt(9), n},
            {"a flipped byte", flipped, n},
            {"a wrong checksum", badSum, n},
            {"a bad header check", badCheck, n},
            {"cut short by a byte", ByteVector(packed.begin(), packed.end() - 1), n},
            {"cut to its header", ByteVector(packed.begin(), packed.begin() + 2), n},
            {"bytes after the checksum", trailing, n},
            {"a stated length too long", packed, n + 1},
            {"a stated length too short", packed, n - 1},
        };
        // Damage drawn at random: a byte changed anywhere, or the stream cut
        // anywhere.
        uint32_t x = 2024u + static_cast<uint32_t>(size);
        auto draw = [&x](size_t below) {
            // The low eight bits are dropped as the weakest of the generator. The limit must not
            // be 0; the calls pass 255 or the length of a packed stream, which is at least its
            // header and checksum.
            x = x * 1664525u + 1013904223u;
            return static_cast<size_t>(x >> 8) % below;
        };
        for (int i = 0; i < 60; ++i) {
            ByteVector z = packed;
            // Of the 60 rounds, 20 cut the stream and 40 change a byte.
            if (i % 3 == 2) {
                // The new length is below the old one, so at least one byte is lost; it can also
                // be 0, which gives a record without packed bytes.
                z.resize(draw(z.size()));
            } else {
                // The value lies between 1 and 255. A 0 would leave the byte as it was and the
                // stream undamaged.
                z[draw(z.size())] ^= static_cast<uint8_t>(1 + draw(255));
            }
            cases.push_back({"drawn damage", z, n});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ByteVector plain(stream.size() + 1);
            uLongf got = static_cast<uLongf>(plain.size());
            const bool zlibTakes =
                uncompress(plain.data(), &got, c.z.data(), uLong(c.z.size())) == Z_OK &&
                got == uLongf(c.length);
            reopenFor(recordOf(c.z));
            BytesObject copy;
            copy.bytes = {7, 7};
            const Ncad::ErrorStatus es = filer.readObjectDataByVersion(&copy, c.length);
            if (zlibTakes) {
                EXPECT_EQ(es, Ncad::eOk);
                EXPECT_TRUE(copy.bytes == source.bytes);
                // Cuts off the spare byte, so the comparison covers just what zlib gave out.
                plain.resize(got);
                EXPECT_TRUE(plain == stream);
            } else {
                EXPECT_EQ(es, Ncad::eBadCompressedData);
                EXPECT_EQ(copy.reads, 0); // the object never saw the bytes
                EXPECT_EQ(copy.bytes, (ByteVector{7, 7}));
            }
        }
        reopenFor({});
    }
}

// Records from 4 MiB on are deflated in chunks of 1 MiB on several threads
// and joined into one stream: plain zlib inflates it to the record's exact
// bytes, its bytes do not depend on the number of threads, and smaller
// records keep the one-deflater stream compress2 gives.
TEST_F(VybFilerTest, LargeRecordsAreOneStreamOfChunksWhateverTheThreads)
{
    struct Case {
        const char* what;
        size_t size;
        bool chunked;
    };
    // The limit applies to the field stream, which is four bytes longer than the object's bytes.
    // Minus 5 therefore gives a stream one byte below the limit, and minus 4 one exactly on it.
    const std::vector<Case> cases = {
        {"just below the chunked size", vyfiler::kChunkedRecordBytes - 5, false},
        {"exactly four chunks", vyfiler::kChunkedRecordBytes - 4, true},
        {"five chunks, the last a short one", (size_t(5) << 20) + 4321, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BytesObject source; // an UInt32 count, then the bytes
        source.bytes = farReaching(c.size);
        const int32_t n = filer.GetObjectDataLength(&source);
        // The two sizes around the limit rest on these four bytes; if the object filed anything
        // more, they would no longer meet the boundary.
        ASSERT_EQ(size_t(n), c.size + 4);
        ASSERT_EQ(filer.writeObjectData(&source), Ncad::eOk);
        const ByteVector record = tmp.bytes();
        const ByteVector packed(record.begin() + 6, record.end());
        // Building the record again from its packed bytes checks the kind and m in one comparison.
        EXPECT_EQ(record, recordOf(packed));
        const ByteVector stream = streamOf(source);
        ASSERT_EQ(stream.size(), size_t(n));

        // Plain zlib inflates the record to the field stream.
        ByteVector plain(stream.size() + 1);
        uLongf plainLength = plain.size();
        ASSERT_EQ(uncompress(plain.data(), &plainLength, packed.data(), uLong(packed.size())),
                  Z_OK);
        plain.resize(plainLength);
        EXPECT_TRUE(plain == stream);
        EXPECT_EQ(packed[0], 0x78);
        EXPECT_EQ(packed[1], 0x01);

        // A small record is the stream of one deflater; a large one that of
        // chunks, whose bytes are the same on any number of threads.
        ByteVector serial(compressBound(stream.size()));
        uLongf serialLength = serial.size();
        ASSERT_EQ(compress2(serial.data(), &serialLength, stream.data(), stream.size(), 1), Z_OK);
        serial.resize(serialLength);
        // Works in both directions: below the limit the bytes must equal those of compress2, and
        // from the limit on they must differ, which shows that the chunked way was really taken.
        EXPECT_EQ(packed == serial, !c.chunked);
        if (c.chunked) {
            // Runs from a single thread to eight, which is more than the four chunks of the middle
            // case, so threads without a chunk of their own are covered as well.
            for (unsigned threads : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(threads);
                vyfiler::ByteBuffer out;
                ASSERT_TRUE(vyfiler::deflateInChunks(stream.data(), stream.size(), threads, out));
                EXPECT_TRUE(ByteVector(out.data.get(), out.data.get() + out.size) == packed);
            }
        }

        // Read back through the record operations.
        reopenFor(record);
        BytesObject copy;
        EXPECT_EQ(filer.readObjectDataByVersion(&copy, n), Ncad::eOk);
        EXPECT_TRUE(copy.bytes == source.bytes);
        reopenFor({});
    }
}

// The chunked stream of a fixed record is pinned: a file saved later holds
// the same bytes.
TEST_F(VybFilerTest, ChunkedStreamKeepsItsBytes)
{
    const ByteVector plain = farReaching((size_t(5) << 20) + 4321);
    vyfiler::ByteBuffer out;
    ASSERT_TRUE(vyfiler::deflateInChunks(plain.data(), plain.size(), 4, out));
    // crc32 with a null buffer returns the starting value for the sum.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data.get(), static_cast<uInt>(out.size));
    // With this variable set, the test prints the current length and sum, which is how new values
    // are obtained after a deliberate change. The checks below run either way.
    if (std::getenv("VY_PRINT_CHUNKED_DIGEST"))
        std::printf("chunked: length %zu crc %lu\n", out.size, crc);
    // These numbers change with the chunk size, the compression level, the way the chunks are
    // joined, or farReaching itself. A different deflate implementation may also choose other
    // bytes for the same data.
    EXPECT_EQ(out.size, 132226u);
    EXPECT_EQ(crc, 3206573869ul);
}

TEST_F(VybFilerTest, RecordSkippedWithoutAnObjectKeepsTheStreamInStep)
{
    TestEntity* e = richEntity();
    filer.GetObjectDataLength(e);
    // writeObjectData puts down the kind itself, while the second record needs its kind 1 written
    // first. The file then holds one record of each kind and a 77 as the mark behind them.
    filer.writeObjectData(e);
    filer.GetObjectDataLength(e);
    filer.writeInt16(1);
    filer.writeCompressDataobligate(e);
    filer.writeInt16(77);
    std::rewind(tmp.f);
    for (int i = 0; i < 2; ++i) {
        int16_t kind = 0;
        filer.readInt16(&kind);
        // The caller has already taken the kind and passes it on, since the two kinds are framed
        // differently and the rest of the record cannot be skipped without knowing which it is.
        EXPECT_EQ(filer.skipObjectData(kind), Ncad::eOk);
    }
    int16_t last = 0;
    filer.readInt16(&last);
    EXPECT_EQ(last, 77);
}

TEST_F(VybFilerTest, FailedWriteIsReported)
{
    // A file opened for reading refuses the write whatever the rights of the user running the
    // test.
    FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    filer.controller()->file = readOnly;
    filer.writeInt32(1);
    // Output may be held in a buffer, so the first write's own result is not checked; by the write
    // after this flush the failure must be reported.
    std::fflush(readOnly);
    EXPECT_EQ(filer.writeString(L"a longer text to push the buffer"), Ncad::eFileWriteFailed);
    std::fclose(readOnly);
    // The file is closed, so its pointer must not stay in the controller. tmp.f is untouched and
    // is closed by its own destructor.
    filer.controller()->file = nullptr;
}

// Records compressed on worker threads: the file, the positions told on the
// way and the status are those of the same writes without threads, with
// records of both kinds, fields between them and more records than the
// workers hold at once.
TEST_F(VybFilerTest, RecordsCompressedOnWorkersKeepTheBytesOfOneThread)
{
    // Small records are compressed by the writer itself, large ones by the
    // workers: both kinds take turns.
    std::vector<QnDbEntity*> entities{richEntity()};
    // Owns the meshes that entities points to. When the vector grows it moves the owning pointers
    // and not the meshes, so the plain pointers stay valid. It must outlive the writing below.
    std::vector<std::unique_ptr<TestSampleMesh>> meshes;
    for (int i = 1; i < 23; ++i) {
        if (i % 2 == 0) {
            TestEntity* e = addEntity();
            e->setOpenMode(WqDb::kForWrite);
            // i is at most 22 here, so i * 11 reaches 242 and the remainder changes nothing: each
            // of these entities gets a colour index of its own.
            e->setColorIndex(static_cast<uint16_t>(i * 11 % 256));
            e->close();
            entities.push_back(e);
            continue;
        }
        meshes.push_back(std::make_unique<TestSampleMesh>());
        // The meshes differ in length, from 1097 points for i = 1 to 3037 for i = 21, so their
        // records need different amounts of work and may be finished out of order.
        for (int k = 0; k < 1000 + 97 * i; ++k)
            meshes.back()->Get3dPtrArrayOriginal()->append(
                new QnGePoint(5e5 + k, 3.2e6 - i * k, 0.25 * (k % 17)));
        entities.push_back(meshes.back().get());
    }
    // Both filers run through the same calls, so a difference in the bytes can only come from the
    // packing.
    auto writeAll = [&](QnDbVybFiler& f, std::vector<int32_t>& told) {
        f.writeInt16(7);
        for (size_t i = 0; i < entities.size(); ++i) {
            f.writeString(entities[i]->isA()->name());
            f.writeInt32(f.GetObjectDataLength(entities[i]));
            // Records 1, 4, 7 and so on are of kind 1, the rest of kind 2. As small and large
            // objects alternate, both kinds occur with both sizes.
            if (i % 3 == 1) {
                f.writeInt16(1);
                f.writeCompressDataobligate(entities[i]);
            } else {
                f.writeInt16(2);
                f.writeCompressDataNoobligate(entities[i]);
            }
            // Positions are asked for after records 5, 13 and 21. They depend on the packed length
            // of everything before them, so the packing filer must know those lengths by then,
            // even for records given to a worker.
            if (i % 8 == 5)
                told.push_back(f.tell());
        }
        f.writeString(L"end");
    };
    std::vector<int32_t> toldPlain, toldPacked;
    writeAll(filer, toldPlain);
    ASSERT_EQ(filer.filerStatus(), Ncad::eOk);

    TempFile other;
    ASSERT_NE(other.f, nullptr);
    QnDbVybFiler packing;
    packing.controller()->file = other.f;
    packing.beginPacking(2);
    writeAll(packing, toldPacked);
    // Has to come before the bytes are compared and before the file is taken away, because records
    // may still be waiting to be written until the packing ends.
    EXPECT_EQ(packing.endPacking(), Ncad::eOk);
    packing.controller()->file = nullptr;

    EXPECT_EQ(toldPacked, toldPlain);
    EXPECT_EQ(other.bytes(), tmp.bytes());

    // A file that takes no writes fails the packed save too.
    FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    QnDbVybFiler failing;
    failing.controller()->file = readOnly;
    failing.beginPacking(2);
    std::vector<int32_t> ignored;
    writeAll(failing, ignored);
    // The single writes are not checked. endPacking must return the failure, even though it may
    // have happened long before, or a caller would take a broken save for a good one.
    EXPECT_EQ(failing.endPacking(), Ncad::eFileWriteFailed);
    failing.controller()->file = nullptr;
    std::fclose(readOnly);
}
