// Texture units, images, texture records and the two texture tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QnDbImpObject.h"
#include "QnDbMemoryFiler.h"
#include "QnDbTextureUnit.h"
#include "QnGiImageOperate.h"
#include "QnGsUtils.h"
#include "QnImage.h"
#include "VyDbEntityTexture.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "VyRxClass.h"
#include "orv_support.h"

namespace {

// ---- a stand-in for the graphics module's image operations --------------------
//
// "Files" are byte blocks by path: two little-endian UInt16 (width, height)
// and a payload. Pictures and textures are counted so that a test can see
// that every handle handed out is released.
struct FakePicture {
    int w = 0, h = 0, d = 24;
    // The key under which the picture was decoded: a path in files, or the work path for a picture
    // made from memory. readStreamBytes finds the bytes again through it.
    std::string name;
};
// Points at the picture without owning it; the two are released by separate calls.
struct FakeTexture {
    FakePicture* picture = nullptr;
};

// Builds a fake file. 1000 x 601 becomes E8 03 59 02 followed by the payload. The payload tells
// files apart that share a name but not a folder.
ByteVector imageFile(int w, int h, const std::string& payload = "pixels")
{
    ByteVector b(4 + payload.size());
    b[0] = uint8_t(w);
    b[1] = uint8_t(w >> 8);
    b[2] = uint8_t(h);
    b[3] = uint8_t(h >> 8);
    std::memcpy(b.data() + 4, payload.data(), payload.size());
    return b;
}

class FakeImageOps : public QnGiImageOperate {
public:
    // Frees what was not released, so that a failing test does not leak as well. The tests look at
    // the two sets before this runs.
    ~FakeImageOps()
    {
        for (FakePicture* p : pictures)
            delete p;
        for (FakeTexture* t : textures)
            delete t;
    }

    // Makes a picture from a block and enters it in the set of live handles. Less than the four
    // header bytes gives null, as a broken file would.
    FakePicture* decode(const ByteVector& b, const std::string& name)
    {
        if (b.size() < 4)
            return nullptr;
        auto* p = new FakePicture;
        p->w = b[0] | (b[1] << 8);
        p->h = b[2] | (b[3] << 8);
        p->name = name;
        pictures.insert(p);
        return p;
    }
    // Uses malloc because freeBytes calls free. The caller owns the block.
    static unsigned char* block(const ByteVector& b)
    {
        auto* out = static_cast<unsigned char*>(std::malloc(b.size()));
        std::memcpy(out, b.data(), b.size());
        return out;
    }

    void* readImage(const char* path) override
    {
        // A null path is looked up as an empty one and so ends as a missing file instead of
        // crashing std::string.
        auto it = files.find(path ? path : "");
        return it == files.end() ? nullptr : decode(it->second, it->first);
    }
    bool writeImage(void*, const char*) override { return false; }
    void scaleImage(void* image, int width, int height, int depth) override
    {
        if (auto* p = static_cast<FakePicture*>(image)) {
            p->w = width;
            p->h = height;
            p->d = depth;
        }
    }
    bool imageSize(void* image, int& width, int& height, int& depth) override
    {
        auto* p = static_cast<FakePicture*>(image);
        if (!p)
            return false;
        width = p->w;
        height = p->h;
        depth = p->d;
        return true;
    }
    void* copySubImage(void*, int, int, int, int) override { return nullptr; }
    Ncad::ErrorStatus readBytesFromFiler(QnDbFiler*, unsigned char*&, uint32_t&) override
    {
        // Counts the call and fails it. The image test expects the count to stay 0, which shows
        // that the stream is written without these two functions.
        ++filerByteCalls;
        return Ncad::eInvalidInput;
    }
    Ncad::ErrorStatus writeBytesToFiler(QnDbFiler*, const unsigned char*, uint32_t) override
    {
        ++filerByteCalls;
        return Ncad::eInvalidInput;
    }
    int readFileBytes(const char* path, unsigned char*& bytes, uint32_t& length) override
    {
        auto it = files.find(path ? path : "");
        // The length is reset before the failure return, so a missing or empty file answers 503
        // with length 0. The bytes pointer is not touched in that case.
        length = 0;
        if (it == files.end() || it->second.empty())
            return 503;
        bytes = block(it->second);
        length = static_cast<uint32_t>(it->second.size());
        return 0;
    }
    int readStreamBytes(void* image, unsigned char*& bytes, uint32_t& length) override
    {
        auto* p = static_cast<FakePicture*>(image);
        if (!p)
            return 3;
        // Hands out the stored file bytes and not the picture's current state, so scaling a
        // picture does not change them. Once the entry is gone from files, the answer is 3.
        auto it = files.find(p->name);
        if (it == files.end())
            return 3;
        bytes = block(it->second);
        length = static_cast<uint32_t>(it->second.size());
        return 0;
    }
    void setFileName(void*, const char*) override {}
    void* imageFromMemory(const unsigned char*, uint32_t) override { return nullptr; }
    void* imageFromMemoryEx(const unsigned char* bytes, uint32_t length) override
    {
        // The format comes from the extension of the work path, as the bytes carry no sign of it.
        // A caller has to set a path ending in .png first, otherwise the result is null.
        const size_t dot = work.rfind('.');
        if (!bytes || dot == std::string::npos || work.substr(dot + 1) != "png")
            return nullptr;
        return decode(ByteVector(bytes, bytes + length), work);
    }
    bool saveImage(void* image, const std::string&) override { return image != nullptr; }
    void releaseImage(void* image) override
    {
        auto* p = static_cast<FakePicture*>(image);
        // erase answers 1 only for a handle still in the set, so an unknown or already released
        // pointer is not deleted.
        if (p && pictures.erase(p))
            delete p;
    }
    void releaseObject(void* object) override
    {
        auto* t = static_cast<FakeTexture*>(object);
        if (t && textures.erase(t))
            delete t;
    }
    void freeBytes(unsigned char*& bytes) override
    {
        std::free(bytes);
        bytes = nullptr;
    }
    void imageSizeShort(void* image, uint16_t& width, uint16_t& height) override
    {
        auto* p = static_cast<FakePicture*>(image);
        width = p ? uint16_t(p->w) : 0;
        height = p ? uint16_t(p->h) : 0;
    }
    void forwardImageRequest(void*) override {}
    const char* workPath() override { return work.c_str(); }
    void setWorkPath(const char* path) override { work = path ? path : ""; }
    void* texture2D(void* image) override
    {
        if (!image)
            return nullptr;
        // The texture keeps the plain picture pointer. It is entered in a set of its own, to be
        // released through releaseObject.
        auto* t = new FakeTexture{static_cast<FakePicture*>(image)};
        textures.insert(t);
        return t;
    }
    bool isNonNull(const void* value) override { return value != nullptr; }

    std::map<std::string, ByteVector> files;
    std::set<FakePicture*> pictures;
    std::set<FakeTexture*> textures;
    std::string work;
    int filerByteCalls = 0;
};

// Leads the database code to the fake operations through GetImageOperate. The other overrides are
// empty answers that complete the interface.
class ImageGsUtils : public QnGsUtils {
public:
    CStatusControl* GetStatusHandlesControl() override { return nullptr; }
    void SetDrawGraphInterFace(void*, void*, void*, void*) override {}
    int GetFileVersion() override { return 1; }
    void SetFileVersion(int) override {}
    CQnGpViewBaseUtils* GetGpViewBaseUtils() override { return nullptr; }
    QnGiImageOperate* GetImageOperate() override { return ops; }
    // Not owned: the fixture points it at its own member.
    QnGiImageOperate* ops = nullptr;
};

// Gives each test a database whose image operations are the fake ones, with four files ready. The
// operations are members of the fixture, and the database is deleted in TearDown, before they are
// destroyed.
class TextureTest : public OrvDbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since db is used right after it.
        OrvDbTest::SetUp();
        utils.ops = &ops;
        db->setGsUtil(&utils);
        // The four files serve different rules: two share a name in different folders, one differs
        // from them in case alone, and the last has an odd height, so that halving it leaves a
        // fraction.
        ops.files["C:\\maps\\brick.png"] = imageFile(64, 32);
        ops.files["D:/other/brick.png"] = imageFile(16, 16, "other");
        ops.files["C:\\maps\\Brick.png"] = imageFile(8, 8, "upper");
        ops.files["C:\\maps\\wide.png"] = imageFile(1000, 601);
    }
    void TearDown() override
    {
        // The images of the tables release their handles while the
        // operations can still be found.
        delete db;
        // The pointers to the deleted database are cleared at once. The base tear-down is not
        // called from here, so the document link is put back by this override too.
        db = nullptr;
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        vydbSetDocumentLink(previousLink);
    }

    VyDbTextureTable* textures() const { return imp()->textureTable(); }
    VyDbMaterialTextureTable* materials() const { return imp()->materialTextureTable(); }

    // A loaded image of one of the fake files.
    QnImage* loaded(const wchar_t* path)
    {
        auto* image = new QnImage();
        image->SetImagePath(path);
        // InitData loads from the path, which must therefore be set before it. The caller owns the
        // image until it hands it on.
        image->InitData();
        return image;
    }

    // A material record added to the material table.
    VyDbMaterialTextureTableRecord* addMaterial(const wchar_t* name)
    {
        auto* record = new VyDbMaterialTextureTableRecord();
        record->setName(name);
        // Once added, the record is the table's and tests do not delete it. An EXPECT is used
        // because the ASSERT macros cannot return from a function with a result.
        EXPECT_EQ(materials()->add(record), Ncad::eOk);
        return record;
    }

    FakeImageOps ops;
    ImageGsUtils utils;
};

// Every proper prefix of the stream is refused with a status and leaves the
// object's check value as it was.
template <class T, class Check> void expectPrefixesRefused(const ByteVector& bytes, Check unchanged)
{
    // The loop stops one short of the full length, as the whole stream is valid.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // A fresh target for each length, so that nothing left by one attempt can hide or cause a
        // change in the next.
        T target;
        const ByteVector prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_NE(readInto(target, prefix), Ncad::eOk) << "prefix of " << cut << " bytes";
        EXPECT_TRUE(unchanged(target)) << "prefix of " << cut << " bytes";
    }
}

// ---- value filing ----------------------------------------------------------------------

TEST(TextureRWTool, IntegersTravelAsSixteenBitsAndComeBackZeroExtended)
{
    TextureRWTool tool;
    QnDbFileMemFiler out;
    RepeatStruct repeat;
    // Both counts lie outside 16 bits on purpose: 70000 is 65536 + 4464 and comes back as 4464,
    // and -1 comes back as 65535.
    repeat.repeatS = 70000;
    repeat.repeatT = -1;
    repeat.param1 = 0.5;
    repeat.flag = false;
    repeat.param4 = -2.0;
    tool.writeRepeatStruct(repeat, &out);
    tool.writeVec2i(vec2i{70000, -1}, &out);
    pixelCoord pixels;
    pixels.xy[3] = vec2i{7, 65535};
    tool.writePixlCoord(pixels, &out);

    HandBytes expected;
    // The two counts take 2 bytes each, then come two doubles, the flag and two more doubles. The
    // doubles that were not set are filed as 0.0.
    expected.le(70000 & 0xFFFF, 2).le(0xFFFF, 2).dbl(0.5).dbl(0.0).flag(false).dbl(0.0).dbl(-2.0);
    expected.le(4464, 2).le(65535, 2);
    // Three pairs were left at zero. Having the values in the fourth shows that the whole array is
    // filed and in which order.
    for (int i = 0; i < 3; ++i)
        expected.le(0, 2).le(0, 2);
    expected.le(7, 2).le(65535, 2);
    ASSERT_EQ(memFilerBytes(out), expected.b);

    QnDbFileMemFiler in;
    loadMemFiler(in, expected.b);
    RepeatStruct r;
    vec2i v;
    pixelCoord p;
    EXPECT_EQ(tool.readRepeatStruct(r, &in), Ncad::eOk);
    EXPECT_EQ(tool.readVec2i(v, &in), Ncad::eOk);
    EXPECT_EQ(tool.readPixlCoord(p, &in), Ncad::eOk);
    EXPECT_EQ(r.repeatS, 4464); // 70000 - 65536
    EXPECT_EQ(r.repeatT, 65535);
    EXPECT_EQ(r.param1, 0.5);
    EXPECT_FALSE(r.flag);
    EXPECT_EQ(r.param4, -2.0);
    EXPECT_EQ(v.x, 4464);
    EXPECT_EQ(v.y, 65535);
    EXPECT_EQ(p.xy[3].y, 65535);

    // A short stream leaves the value as it was.
    QnDbFileMemFiler shortIn;
    // Ten bytes hold the two counts and six of the eight bytes of the first double. Both counts
    // can be read, yet they must not reach the target, which keeps its defaults 1 and true.
    loadMemFiler(shortIn, ByteVector(expected.b.begin(), expected.b.begin() + 10));
    RepeatStruct kept;
    EXPECT_EQ(tool.readRepeatStruct(kept, &shortIn), Ncad::eStreamTruncated);
    EXPECT_EQ(kept.repeatS, 1);
    EXPECT_TRUE(kept.flag);
}

TEST(TextureRWTool, TextureCoordIsEightDoublesInPairOrder)
{
    TextureRWTool tool;
    textureCoord c;
    // The eight numbers all differ, pair 2 being 2.25 and -2.5, so a swapped pair or a swapped
    // half would change the bytes.
    for (int i = 0; i < 4; ++i)
        c.st[i] = vec2d{i + 0.25, -i - 0.5};
    QnDbFileMemFiler out;
    tool.writeTextureCoord(c, &out);
    HandBytes expected;
    for (int i = 0; i < 4; ++i)
        expected.dbl(i + 0.25).dbl(-i - 0.5);
    EXPECT_EQ(memFilerBytes(out), expected.b);
}

// ---- texture unit ------------------------------------------------------------------------

// The stream of a unit with the given settings, written out by hand.
HandBytes unitBytes(int32_t recordId, bool save, const std::vector<vec2d>& pairs, bool update)
{
    HandBytes h;
    // Version 3 comes first, then the object's base data, the id of the texture record, a flag,
    // the stage 5 and another flag.
    h.i16(3).base(0, 0, 0).id(recordId).flag(true).i16(5).flag(true);
    h.le(3, 2).le(4, 2).dbl(0.0).dbl(0.0).flag(true).dbl(0.0).dbl(0.0); // repeat 3 x 4
    h.flag(true).dbl(0.1).dbl(0.2);                                     // move
    h.flag(true).dbl(1.5).dbl(0.5).dbl(0.5);                            // rotate
    h.flag(true).dbl(2.0).dbl(3.0);                                     // zoom
    h.dbl(1.0);                                                         // weight
    h.flag(true).point(1, 2, 3).dbl(10.0).dbl(20.0);                    // projection
    // The save flag decides whether a count and the pairs follow. Without it the stream goes
    // straight on to the image extents, with no zero count in between.
    h.flag(save);
    if (save) {
        h.i32(static_cast<int32_t>(pairs.size()));
        for (const vec2d& p : pairs)
            h.dbl(p.x).dbl(p.y);
    }
    h.flag(true).dbl(0.25).dbl(0.75).dbl(100.0).dbl(200.0); // image extents
    // The update flag is negated when no pairs are saved. With save false and update false it is
    // filed as true, so that the reader knows that the coordinates have to be worked out again.
    h.i32(1).flag(save ? update : !update);
    return h;
}

void configureUnit(QnDbTextureUnit& u, bool save, const std::vector<vec2d>& pairs, bool update)
{
    u.LoadTexture(DbObjectId(41L));
    u.flagA(true);
    u.flagB(true);
    u.State_nId(5);
    RepeatStruct r;
    r.repeatS = 3;
    r.repeatT = 4;
    u.SetRepeatStruct(r);
    u.SetMoveVec2(vec2d{0.1, 0.2});
    u.Rotate(vec2d{0.5, 0.5}, 1.5);
    u.Zoom(vec2d{2.0, 3.0});
    u.ProjectionTexture(true);
    u.ProjectionBasePoint(QnGePoint(1, 2, 3));
    u.ProjectionRealTexWith(10.0);
    u.ProjectionRealTexHeight(20.0);
    QnGePoint2d origin(100.0, 200.0);
    u.SetImagesExtendsPro(&origin, 0.25, 0.75);
    WqArray<vec2d*> source;
    // The setter wants pointers to changeable pairs, so it gets pointers into a local copy. That
    // copy may go out of scope, because the unit stores copies of its own.
    std::vector<vec2d> copies = pairs;
    for (vec2d& p : copies)
        source.append(&p);
    u.TextureCoordArray(source);
    u.IsSaveTextureCoordArray(save);
    // Set last, so the filed flag is the argument and not a value that an earlier setter may have
    // left.
    u.updateTexCoords(update);
}

TEST_F(TextureTest, UnitStreamMatchesTheDocumentedLayoutAndReadsBack)
{
    const std::vector<vec2d> pairs = {{0.0, 1.0}, {0.5, 0.25}};
    QnDbTextureUnit unit;
    configureUnit(unit, true, pairs, false);
    // These four settings are not part of the stream. They are moved away from their defaults so
    // that the checks at the end can tell a reader that leaves them alone from one that restores
    // them.
    unit.SerialNumber(9);
    unit.USE_MODE(kUseAspectRatio);
    unit.SetImageValve(4.0, 5.0);
    unit.SetOrginImageST(64, 32);
    const ByteVector bytes = streamOf(unit);
    // Compared with bytes put together by hand. A round trip alone would miss a mistake that
    // writer and reader share.
    EXPECT_EQ(bytes, unitBytes(41, true, pairs, false).b);

    QnDbTextureUnit back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.GetTextureTdId().asIntId(), 41);
    EXPECT_TRUE(back.flagA());
    EXPECT_TRUE(back.flagB());
    EXPECT_EQ(back.State_nId(), 5);
    EXPECT_EQ(back.IsUseRepeatStruct(), 1);
    EXPECT_EQ(back.GetRepeatStruct()->repeatT, 4);
    EXPECT_EQ(back.GetMoveVec2().y, 0.2);
    EXPECT_EQ(back.RotateAngle(), 1.5);
    EXPECT_EQ(back.Zoom().y, 3.0);
    EXPECT_EQ(back.ProjectionBasePoint().z, 3.0);
    EXPECT_EQ(back.ProjectionRealTexHeight(), 20.0);
    ASSERT_EQ(back.TextureCoordArrayNum(), 2);
    EXPECT_EQ((*back.TextureCoordArray())[1]->x, 0.5);
    EXPECT_FALSE(back.updateTexCoords());
    QnGePoint2d origin;
    double px = 0, py = 0;
    back.GetImagesExtendsPro(origin, px, py);
    EXPECT_EQ(origin.y, 200.0);
    EXPECT_EQ(py, 0.75);
    // Not filed: back as a new unit has them.
    EXPECT_EQ(back.SerialNumber(), 0);
    EXPECT_EQ(back.USE_MODE(), kUseStretch);
    double vx = 0, vy = 0, s = -1, t = -1;
    back.GetImageValve(vx, vy);
    back.GetOrginImageST(s, t);
    EXPECT_EQ(vx, 1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(t, 0.0);
}

TEST_F(TextureTest, UnitWithoutSavedPairsFilesNoPairsAndTheNegatedUpdateFlag)
{
    QnDbTextureUnit unit;
    configureUnit(unit, false, {{1.0, 1.0}}, false);
    const ByteVector bytes = streamOf(unit);
    // The unit holds one pair, but its save flag is off, so the expected stream has neither pair
    // nor count.
    EXPECT_EQ(bytes, unitBytes(41, false, {}, false).b);
    QnDbTextureUnit back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_FALSE(back.IsSaveTextureCoordArray());
    EXPECT_EQ(back.TextureCoordArrayNum(), 0);
    // The unit was written with update false and reads back as true: its pairs are gone and must
    // be computed anew.
    EXPECT_TRUE(back.updateTexCoords());
}

TEST_F(TextureTest, UnitReaderRefusesVersionsAndShortStreams)
{
    QnDbTextureUnit newer;
    // Version 4 is newer than the 3 written now and asks for a proxy, while 0 is a bad version.
    // The two cases answer with different codes.
    EXPECT_EQ(readInto(newer, HandBytes().i16(4).base(0, 0, 0).b), Ncad::eMakeMeProxy);
    QnDbTextureUnit zero;
    EXPECT_EQ(readInto(zero, HandBytes().i16(0).base(0, 0, 0).b), Ncad::eBadTextureVersion);

    // Version 1 ends after the projection; the coordinate array stays empty.
    HandBytes v1 = unitBytes(41, false, {}, false);
    // Cuts the tail that version 1 does not have: the save flag (1 byte), the extents flag and
    // four doubles (1 + 32), the integer (4) and the update flag (1), 39 bytes in all.
    const size_t v1Length = v1.b.size() - 1 - (1 + 32 + 4 + 1);
    QnDbTextureUnit old;
    v1.b.resize(v1Length);
    // The version is stored low byte first, so changing byte 0 turns the 3 into a 1.
    v1.b[0] = 1;
    ASSERT_EQ(readInto(old, v1.b), Ncad::eOk);
    EXPECT_EQ(old.GetTextureTdId().asIntId(), 41);
    EXPECT_FALSE(old.updateTexCoords());
    EXPECT_TRUE(old.IsSaveTextureCoordArray());

    const ByteVector full = unitBytes(41, true, {{0.5, 0.5}, {1, 1}}, true).b;
    // The four fields are filed at different places in the stream, so a reader that stores values
    // as it goes is caught wherever the stream was cut.
    expectPrefixesRefused<QnDbTextureUnit>(full, [](const QnDbTextureUnit& u) {
        return u.GetTextureTdId().isNull() && u.State_nId() == 0 && u.TextureCoordArrayNum() == 0 &&
               !u.IsUseMove();
    });

    // A pair count larger than the data is refused before anything is built.
    HandBytes huge = unitBytes(41, true, {}, true);
    // Counts back from the end to the pair count: integer 4, update flag 1, four doubles 32,
    // extents flag 1, two pairs of 16 bytes and the count's own 4.
    const size_t countAt = full.size() - 4 - 1 - 32 - 1 - 16 * 2 - 4;
    huge.b.resize(countAt);
    // A count of 0x7FFFFFFF would need about 34 GB of pairs, and 16 bytes follow. The reader must
    // compare the two before it reserves memory.
    huge.i32(0x7FFFFFFF).dbl(1).dbl(1);
    QnDbTextureUnit big;
    EXPECT_EQ(readInto(big, huge.b), Ncad::eStreamTooLarge);
    EXPECT_EQ(big.TextureCoordArrayNum(), 0);
}

TEST_F(TextureTest, UnitSettersAndTheirLimits)
{
    QnDbTextureUnit unit;
    // A unit takes the texture table of the working database when it is constructed. The end of
    // this test uses that to make a unit without one.
    EXPECT_EQ(unit.textureTable(), textures());
    struct {
        int value;
        int expected;
    } stages[] = {{7, 7}, {8, 7}, {-1, 7}, {0, 0}, {3, 3}};
    // The entries depend on their order: 8 and -1 are out of range and must leave the 7 set before
    // them.
    for (const auto& c : stages) {
        unit.State_nId(c.value);
        EXPECT_EQ(unit.State_nId(), c.expected) << c.value;
    }

    // Coordinates: copies are taken; an empty source keeps the stored pairs.
    vec2d a{1, 2}, b{3, 4};
    WqArray<vec2d*> source;
    source.append(&a);
    source.append(&b);
    unit.TextureCoordArray(source);
    // Changing the caller's pair after the call must not reach the unit, which still shows 1.0.
    a.x = 99;
    WqArray<vec2d*> empty;
    unit.TextureCoordArray(empty);
    ASSERT_EQ(unit.TextureCoordArrayNum(), 2);
    EXPECT_EQ((*unit.TextureCoordArray())[0]->x, 1.0);
    EXPECT_NE((*unit.TextureCoordArray())[0], &a);

    // The extent rectangle is valid only with four distinct corners.
    QnGePoint p1, p2, p3, p4(7, 7, 7);
    // No corners are set yet. The getter answers false and leaves the outputs alone, as p4 shows.
    EXPECT_FALSE(unit.GetExtendsRectData(p1, p2, p3, p4));
    EXPECT_EQ(p4.x, 7.0);
    QnGePoint c1(0, 0, 0), c2(1, 0, 0), c3(1, 1, 0), c4(0, 1, 0);
    EXPECT_TRUE(unit.SetExtendsRectData(c1, c2, c3, c4));
    ASSERT_TRUE(unit.GetExtendsRectData(p1, p2, p3, p4));
    EXPECT_EQ(p2.x, 1.0);
    EXPECT_EQ(p4.y, 1.0);
    QnGePoint near4(1e-12, 1, 0);
    // Corners are compared with a tolerance: a distance of 1e-11 or 1e-12 counts as the same
    // point. The first case pairs corners 1 and 4, the second corners 3 and 4, so neighbours and
    // ends are both compared.
    QnGePoint near1(0, 0, 1e-11);
    unit.SetExtendsRectData(c1, c2, c3, near1);
    EXPECT_FALSE(unit.GetExtendsRectData(p1, p2, p3, p4));
    unit.SetExtendsRectData(c1, c2, near4, c4);
    EXPECT_FALSE(unit.GetExtendsRectData(p1, p2, p3, p4));

    WqArray<QnGePoint*> none;
    EXPECT_FALSE(unit.SetExtendsRectDetialData(none));
    WqArray<QnGePoint*> detail;
    detail.append(&c3);
    EXPECT_TRUE(unit.SetExtendsRectDetialData(detail));
    ASSERT_EQ(unit.GetExtendsRectDetialData()->length(), 1);
    EXPECT_NE((*unit.GetExtendsRectDetialData())[0], &c3);

    // A copy owns copies of the pairs and points and shares the table.
    QnDbTextureUnit copy(unit);
    EXPECT_EQ(copy.TextureCoordArrayNum(), 2);
    EXPECT_NE((*copy.TextureCoordArray())[0], (*unit.TextureCoordArray())[0]);
    EXPECT_NE((*copy.GetExtendsRectDetialData())[0], (*unit.GetExtendsRectDetialData())[0]);
    EXPECT_EQ(copy.textureTable(), unit.textureTable());
    EXPECT_EQ(copy.State_nId(), 3);

    // Without a texture table re-binding answers 13.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    // Built while there is no working database, so it has no texture table. Setting the database
    // again afterwards does not give it one.
    QnDbTextureUnit loose;
    dbHostApplicationServices()->setWorkingDatabase(db);
    EXPECT_EQ(loose.textureTable(), nullptr);
    EXPECT_EQ(loose.relevance(), Ncad::eWasAlreadyBound);
    // With a name and no image the answer follows from the table: false for the unit without one,
    // true for the other.
    EXPECT_FALSE(loose.LoadTexture(L"ignored"));
    EXPECT_TRUE(unit.LoadTexture(L"ignored"));
}

TEST_F(TextureTest, UnitIsNotRegisteredByStartUp)
{
    QnDbTextureUnit unit;
    ASSERT_EQ(QnDbTextureUnit::desc(), nullptr);
    // Without a registered class the cast fails even for an object of exactly this type.
    EXPECT_EQ(QnDbTextureUnit::cast(&unit), nullptr);
    EXPECT_EQ(unit.isA(), nullptr);

    // From here on the cast works. The test has to undo this call, because the registration is
    // shared by the whole process.
    QnDbTextureUnit::rxInit();
    VyRxClass* cls = QnDbTextureUnit::desc();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(QnDbTextureUnit::cast(&unit), &unit);
    EXPECT_STREQ(cls->parent()->name(), L"QnDbObject");
    int32_t version = 0, maintenance = 0;
    cls->getClassVersion(version, maintenance);
    EXPECT_EQ(version, 29);
    EXPECT_EQ(maintenance, 6);
    EXPECT_EQ(cls->flags(), 1u);
    // Removes the class again, so that tests running later find the unit unregistered as well.
    deleteVyRxClass(cls);
    EXPECT_EQ(QnDbTextureUnit::desc(), nullptr);
}

TEST_F(TextureTest, LoadingATextureFromAnImageAddsOneRecordPerFileName)
{
    QnDbTextureUnit unit;
    QnImage* image = loaded(L"C:\\maps\\brick.png");
    // Loading through an image makes the table record, binds the unit to it, takes over the
    // image's size as the original one and marks the coordinates for updating.
    ASSERT_TRUE(unit.LoadTexture(L"", image));
    EXPECT_TRUE(unit.updateTexCoords());
    double s = 0, t = 0;
    unit.GetOrginImageST(s, t);
    EXPECT_EQ(s, 64.0);
    EXPECT_EQ(t, 32.0);
    VyDbTextureTableRecord* record = nullptr;
    // Record names match regardless of case, so the upper-case form finds brick.png.
    ASSERT_EQ(textures()->getAt(L"BRICK.PNG", record, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(record->objectId().asIntId(), unit.GetTextureTdId().asIntId());
    EXPECT_NE(record->getImage(), image); // the record holds a copy

    // Same file name from another folder: refused, table unchanged.
    QnDbTextureUnit second;
    QnImage* other = loaded(L"D:/other/brick.png");
    // The file name alone decides, although folder, size and content differ. The unit stays
    // unbound; it is not bound to the record already there.
    EXPECT_FALSE(second.LoadTexture(L"", other));
    EXPECT_TRUE(second.GetTextureTdId().isNull());
    EXPECT_EQ(textures()->numRecords(), 1);
    EXPECT_FALSE(second.LoadTexture(L"", nullptr));
    // The images still belong to the test, because the record made its own copy.
    delete image;
    delete other;
}

// ---- images ----------------------------------------------------------------------------

TEST_F(TextureTest, DefinitionScalesThePictureButNotTheStoredBytes)
{
    // The definition is a percentage limited to 1 to 100: 0 acts as 1 and 250 as 100. Results are
    // truncated, so 1 percent of 1000 x 601 is 10 x 6.
    struct {
        int definition;
        int applied;
        int w;
        int h;
    } cases[] = {
        {50, 50, 500, 300}, // 300.5 truncated
        {100, 100, 1000, 601},
        {0, 1, 10, 6},
        {250, 100, 1000, 601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        QnImage image(L"C:\\maps\\wide.png");
        QnImage::Definition d{c.definition};
        // Set before InitData, as loading is the step in which the scaling is applied.
        image.SetDefinition(d);
        image.InitData();
        EXPECT_EQ(image.GetDefinition().value, c.applied);
        EXPECT_EQ(image.S(), c.w);
        EXPECT_EQ(image.T(), c.h);
        ASSERT_EQ(image.byteLength(), ops.files["C:\\maps\\wide.png"].size());
        EXPECT_EQ(ByteVector(image.bytes(), image.bytes() + image.byteLength()),
                  ops.files["C:\\maps\\wide.png"]);
    }
    // The images of the loop are destroyed by now, so a handle still in one of the sets was not
    // released.
    EXPECT_TRUE(ops.pictures.empty());
    EXPECT_TRUE(ops.textures.empty());
}

TEST_F(TextureTest, ImageNamesAndCopies)
{
    QnImage a, b;
    a.SetImagePath(L"C:\\maps\\brick.png");
    b.SetImagePath(L"C:\\maps\\Brick.png");
    EXPECT_STREQ(a.FileName(), L"brick.png");
    // Images are the same when their file names are equal with case respected. The folder does not
    // count, as the next check shows.
    EXPECT_FALSE(a.IsCheckSame(b));
    b.SetImagePath(L"D:/other/brick.png");
    EXPECT_TRUE(a.IsCheckSame(b));
    QnImage bare;
    bare.SetImagePath(L"bare.png");
    EXPECT_STREQ(bare.FileName(), L"bare.png");

    QnImage empty;
    // Copying an image without a picture gives an empty image and not null, so the caller has
    // something to delete in this case too.
    QnImage* copy = empty.CopyImage();
    EXPECT_EQ(copy->GetImage(), nullptr);
    EXPECT_EQ(copy->S(), 0);
    delete copy;

    QnImage* brick = loaded(L"C:\\maps\\brick.png");
    QnImage* twin = brick->CopyImage();
    EXPECT_NE(twin->GetImage(), nullptr);
    // The copy needs a picture handle of its own, since both images release theirs when deleted.
    EXPECT_NE(twin->GetImage(), brick->GetImage());
    EXPECT_EQ(twin->GetDefinition().value, 100);
    EXPECT_EQ(twin->S(), 64);
    delete twin;
    delete brick;
    EXPECT_TRUE(ops.pictures.empty());
}

HandBytes imageBytes(int definition, const ByteVector& bytes, const std::wstring& name,
                     const std::wstring& path, int s, int t)
{
    HandBytes h;
    // Version 2, the definition, the length of the file bytes and then the bytes themselves,
    // without a terminator. The length is what leads a reader to the names behind them.
    h.i16(2).i32(definition).i32(static_cast<int32_t>(bytes.size()));
    h.b.insert(h.b.end(), bytes.begin(), bytes.end());
    return h.str(name).str(path).u8(1).le(s, 2).le(t, 2).u8(0);
}

TEST_F(TextureTest, ImageStreamCarriesTheFileBytesAndDecodesWithoutTheFile)
{
    QnImage* image = loaded(L"C:\\maps\\brick.png");
    const ByteVector bytes = streamOf(*image);
    EXPECT_EQ(bytes, imageBytes(100, ops.files["C:\\maps\\brick.png"], L"brick.png",
                                L"C:\\maps\\brick.png", 64, 32)
                         .b);
    EXPECT_EQ(ops.filerByteCalls, 0);
    delete image;

    // With the entries gone, neither the path nor readFileBytes can supply the picture; the bytes
    // in the stream are the one source left.
    ops.files.clear(); // the file is gone
    QnImage back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_STREQ(back.GetImagePath(), L"C:\\maps\\brick.png");
    EXPECT_EQ(back.S(), 64);
    EXPECT_EQ(back.storedDefinition(), 100u);
    auto* picture = static_cast<FakePicture*>(back.GetStreamImage());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 64);
    // The fake names a memory picture after the work path. The name shows that the image set its
    // file name there before decoding, without which the format would be unknown.
    EXPECT_EQ(picture->name, "brick.png");

    QnImage zero;
    EXPECT_EQ(readInto(zero, HandBytes().i16(0).b), Ncad::eBadVersion);
    expectPrefixesRefused<QnImage>(bytes, [](const QnImage& i) {
        return i.byteLength() == 0 && i.FileName()[0] == 0 && i.S() == 0;
    });
    HandBytes huge;
    // The length claims nearly 4 GB and one byte follows. It must be refused before a buffer is
    // made, which the null pointer confirms.
    huge.i16(2).i32(100).le(0xFFFFFFF0u, 4).u8(1);
    QnImage big;
    EXPECT_EQ(readInto(big, huge.b), Ncad::eStreamTooLarge);
    EXPECT_EQ(big.bytes(), nullptr);
}

// ---- texture records and table ---------------------------------------------------------

TEST_F(TextureTest, TextureRecordWithoutImageFilesAFalseFlag)
{
    VyDbTextureTableRecord record;
    record.setName(L"plain");
    const ByteVector bytes = streamOf(record);
    HandBytes expected;
    // Two versions come first, the record's own and that of the symbol record beneath it. The name
    // fills a field of fixed size whatever its length.
    expected.i16(1).i16(1).base(0, 0, 0).fixed(L"plain", 256);
    // The default coordinates are the corners of the unit square in order: 0,0 then 1,0 then 1,1
    // then 0,1.
    expected.dbl(0).dbl(0).dbl(1).dbl(0).dbl(1).dbl(1).dbl(0).dbl(1);
    expected.flag(false).flag(false).i32(0);
    EXPECT_EQ(bytes, expected.b);

    VyDbTextureTableRecord back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.getImage(), nullptr);
    EXPECT_FALSE(back.hasImage());
    EXPECT_STREQ(back.name(), L"plain");
    EXPECT_EQ(readInto(back, HandBytes().i16(0).b), Ncad::eBadVersion);
}

TEST_F(TextureTest, TextureRecordWithImageReadsBackWholeOrNotAtAll)
{
    VyDbTextureTableRecord record;
    record.setName(L"brick");
    // The record takes over the image, so the test does not delete it.
    record.setImage(loaded(L"C:\\maps\\brick.png"));
    textureCoord c = record.TextureCoord();
    // Moves the third corner from 1 to 2. The prefix check below looks for the default 1.0 there,
    // so coordinates stored from a broken stream would be noticed.
    c.st[2] = vec2d{2.0, 2.0};
    record.TextureCoord(c);
    const ByteVector bytes = streamOf(record);

    VyDbTextureTableRecord back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    ASSERT_NE(back.getImage(), nullptr);
    EXPECT_TRUE(back.hasImage());
    EXPECT_STREQ(back.LoadImageCatalog(), L"C:\\maps\\brick.png");
    EXPECT_EQ(back.TextureCoord().st[2].x, 2.0);
    EXPECT_NE(back.getImage()->GetImage(), nullptr); // decoded while reading

    expectPrefixesRefused<VyDbTextureTableRecord>(bytes, [](const VyDbTextureTableRecord& r) {
        return r.getImage() == nullptr && r.TextureCoord().st[2].x == 1.0;
    });
}

TEST_F(TextureTest, AddingAnImageSharesTheRecordOfAnEqualFileName)
{
    DbObjectId first, second, third;
    QnImage* image = new QnImage();
    // Just the path is set. The size checked after the add proves that the table loaded the
    // picture itself.
    image->SetImagePath(L"C:\\maps\\brick.png");
    ASSERT_EQ(textures()->add(image, first), Ncad::eOk);
    EXPECT_EQ(first.asIntId(), 8);
    EXPECT_EQ(image->S(), 64); // loaded once it joined
    EXPECT_TRUE(textures()->has(L"brick.png_TextureTableRecord"));

    QnImage* again = new QnImage();
    again->SetImagePath(L"D:/other/brick.png");
    // The image is passed by reference. On a duplicate the call fails, yet it gives the id of the
    // existing record and turns the pointer to the held image, which the caller must not delete.
    EXPECT_EQ(textures()->add(again, second), Ncad::eDuplicateImage);
    EXPECT_EQ(second.asIntId(), first.asIntId());
    EXPECT_EQ(again, image); // now the held image
    EXPECT_EQ(textures()->numRecords(), 1);

    // Names differing in case are different images, but the record names
    // match regardless of case: the add is refused by name and the image
    // stays the caller's.
    QnImage* upper = new QnImage();
    upper->SetImagePath(L"C:\\maps\\Brick.png");
    EXPECT_EQ(textures()->add(upper, third), Ncad::eDuplicateRecordName);
    EXPECT_EQ(textures()->numRecords(), 1);
    // The refusal by record name, unlike the one by image, leaves the pointer alone. The test can
    // still read the image and has to delete it.
    EXPECT_STREQ(upper->FileName(), L"Brick.png");
    delete upper;

    QnImage* none = nullptr;
    EXPECT_EQ(textures()->add(none, third), Ncad::eNullImage);

    // A record holding the same image object is refused too.
    VyDbTextureTableRecord* dup = new VyDbTextureTableRecord();
    dup->setName(L"dup");
    dup->setImage(loaded(L"D:/other/brick.png"));
    DbObjectId dupId;
    // The overload for records checks the image as well: the name dup is free, but its image has
    // the file name of a held one. The id of the existing record is given and the refused record
    // stays with the caller.
    EXPECT_EQ(textures()->add(dupId, dup), Ncad::eDuplicateImage);
    EXPECT_EQ(dupId.asIntId(), first.asIntId());
    delete dup;
}

TEST_F(TextureTest, TextureTableIteratorAndStream)
{
    DbObjectId id;
    QnImage* image = loaded(L"C:\\maps\\brick.png");
    ASSERT_EQ(textures()->add(image, id), Ncad::eOk);
    VyDbTextureTableIterator* it = nullptr;
    ASSERT_EQ(textures()->newIterator(it), Ncad::eOk);
    VyDbTextureTableRecord* record = nullptr;
    ASSERT_EQ(it->getRecord(record, WqDb::kForWrite), Ncad::eOk);
    EXPECT_EQ(record->objectId().asIntId(), id.asIntId());
    EXPECT_EQ(record->openMode(), WqDb::kForWrite);
    DbObjectId found;
    QnImage probe;
    // A probe needs a file name and no picture, because images are compared by name.
    probe.FileName(L"brick.png");
    EXPECT_TRUE(it->IsCheckSame(&probe, found));
    // The search opens the records it looks at for read, so a record held for write is in read
    // mode afterwards.
    EXPECT_EQ(record->openMode(), WqDb::kForRead);
    EXPECT_EQ(found.asIntId(), id.asIntId());
    VyDbTextureTableRecord stranger;
    EXPECT_EQ(it->seek(&stranger), Ncad::eRecordNotFound);
    // A failed seek leaves the iterator at no position, and asking it for a record then fails
    // instead of giving the previous one.
    EXPECT_EQ(it->Index(), -1);
    EXPECT_EQ(it->getRecord(record, WqDb::kForRead), Ncad::eBadVersion);
    delete it;

    record->saved(true);
    QnDbFileMemFiler f;
    ASSERT_EQ(textures()->fileOutFields(&f), Ncad::eOk);
    const ByteVector bytes = memFilerBytes(f);
    // Versions are two bytes with the low one first, so the two version numbers are seen at bytes
    // 0 and 2.
    EXPECT_EQ(bytes[0], 1); // own version, then the symbol table's
    EXPECT_EQ(bytes[2], 1);
    VyDbTextureTable back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    ASSERT_EQ(back.numRecords(), 1);
    VyDbTextureTableRecord* read = VyDbTextureTableRecord::cast(back.records()[0]);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getImage(), nullptr);
    EXPECT_STREQ(read->getImage()->FileName(), L"brick.png");

    VyDbTextureTable zero;
    EXPECT_EQ(readInto(zero, HandBytes().i16(0).b), Ncad::eBadVersion);
    // The condition is always true here, so the status alone is tested for each cut.
    expectPrefixesRefused<VyDbTextureTable>(bytes, [](const VyDbTextureTable&) { return true; });
}

// ---- material-texture records and table ----------------------------------------------------

TEST_F(TextureTest, AppendingUnitsNeedsADatabaseAndGivesIds)
{
    VyDbMaterialTextureTableRecord loose;
    QnDbTextureUnit* stray = new QnDbTextureUnit();
    // A record outside a database cannot give ids. The unit must come back without an owner,
    // because the test still has to delete it.
    EXPECT_EQ(loose.appendDbTextureUnit(stray), Ncad::eNoDatabase);
    EXPECT_TRUE(stray->ownerId().isNull());
    EXPECT_EQ(loose.GetTextureUnitNumber(), 0);
    delete stray;

    VyDbMaterialTextureTableRecord* record = addMaterial(L"wall");
    EXPECT_EQ(record->objectId().asIntId(), 8);
    QnDbTextureUnit* units[6];
    for (auto*& u : units)
        u = new QnDbTextureUnit();
    // The six sides are appended in argument order. The record has id 8, so they get 9 to 14 and
    // the next free id is 15.
    EXPECT_TRUE(
        record->addTextureUnit_Box(units[0], units[1], units[2], units[3], units[4], units[5]));
    EXPECT_EQ(record->GetProceduralModel(), kProceduralBox);
    ASSERT_EQ(record->GetTextureUnitNumber(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(record->getTextureUnit(i), units[i]);
        EXPECT_EQ(units[i]->objectId().asIntId(), 9 + i);
        EXPECT_EQ(units[i]->ownerId().asIntId(), 8);
        // Units are put on the current layer when they are appended.
        EXPECT_EQ(units[i]->ImpObject()->layerId().asIntId(), db->clayer().asIntId());
    }
    EXPECT_EQ(db->incIdCount(), 15);
    EXPECT_EQ(record->getTextureUnit(-1), nullptr);
    EXPECT_EQ(record->getTextureUnit(6), nullptr);
    // Units are reached only through their record.
    EXPECT_EQ(imp()->pendingAddedObjects().count(units[0]->objectId()), 0u);

    VyDbMaterialTextureTableRecordIterator* it = nullptr;
    record->newIterator(it);
    // A seek works by pointer or by id. Unit 4 has id 9 + 4 = 13, and id 11 belongs to index 2.
    EXPECT_EQ(it->seek(units[4]), Ncad::eOk);
    DbObjectId unitId;
    EXPECT_EQ(it->getTextureUnitId(unitId), Ncad::eOk);
    EXPECT_EQ(unitId.asIntId(), 13);
    EXPECT_EQ(it->seek(DbObjectId(11L)), Ncad::eOk);
    EXPECT_EQ(it->Index(), 2);
    EXPECT_EQ(it->seek(DbObjectId(99L)), Ncad::eSeekNotFound);
    QnDbTextureUnit* got = nullptr;
    // The failed seek for id 99 moved the iterator out of range, so it gives no unit until the
    // next successful seek.
    EXPECT_EQ(it->getTextureUnit(got, WqDb::kForRead), Ncad::eOutOfRange);

    // The iterator keeps its copy while units are removed.
    EXPECT_TRUE(record->removeTextureUnit(units[5]));
    EXPECT_FALSE(record->removeTextureUnit(units[5]));
    EXPECT_EQ(it->length(), 6);
    delete it;
    delete units[5];
    // Runs from the last unit to the first, so the list shrinks from its end and the record is
    // empty afterwards.
    for (int i = 4; i >= 0; --i) {
        EXPECT_TRUE(record->removeTextureUnit(units[i]));
        delete units[i];
    }
    EXPECT_EQ(record->GetTextureUnitNumber(), 0);
    EXPECT_FALSE(record->removeTextureUnit(units[0]));
}

TEST_F(TextureTest, MaterialRecordFilesItsUnitsAndTwoModes)
{
    VyDbMaterialTextureTableRecord* record = addMaterial(L"wall");
    // The numbers differ from the defaults, which are 3 for the face and 0 for the mesh type, so a
    // mode that was not read back would show.
    record->TextureFace(TextureFaceType(5));
    record->TriMeshTyp(TriMeshType(4));
    record->Lod(LodMode(2));
    DbObjectId firstId, secondId;
    QnDbTextureUnit* first = new QnDbTextureUnit();
    QnDbTextureUnit* second = new QnDbTextureUnit();
    first->State_nId(1);
    second->State_nId(2);
    record->appendDbTextureUnit(firstId, first);
    record->appendDbTextureUnit(secondId, second);
    EXPECT_EQ(secondId.asIntId(), second->objectId().asIntId());
    const ByteVector bytes = streamOf(*record);

    // Version, record stream, count, two unit streams, face, type, 0.
    HandBytes head;
    // The record has id 8 and its owner is the material table with id 4. The unit count 2 is the
    // last field before the units.
    head.i16(2).i16(1).base(8, 4, 0).fixed(L"wall", 256).i32(2);
    ASSERT_GT(bytes.size(), head.b.size());
    EXPECT_EQ(ByteVector(bytes.begin(), bytes.begin() + long(head.b.size())), head.b);
    HandBytes tail;
    tail.i32(5).i32(4).i32(0);
    EXPECT_EQ(ByteVector(bytes.end() - 12, bytes.end()), tail.b);
    // What lies between head and tail must be the two unit streams one after the other, with no
    // length or separator. A unit must therefore read exactly its own bytes, or the next one
    // starts at the wrong place.
    EXPECT_EQ(ByteVector(bytes.begin() + long(head.b.size()), bytes.end() - 12), [&] {
        ByteVector units = streamOf(*first);
        ByteVector two = streamOf(*second);
        units.insert(units.end(), two.begin(), two.end());
        return units;
    }());

    VyDbMaterialTextureTableRecord back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    ASSERT_EQ(back.GetTextureUnitNumber(), 2);
    EXPECT_EQ(back.getTextureUnit(0)->State_nId(), 1);
    EXPECT_EQ(back.getTextureUnit(1)->State_nId(), 2);
    EXPECT_EQ(back.getTextureUnit(1)->objectId().asIntId(), secondId.asIntId());
    // The units read back belong to the record they were filed with, id 8.
    EXPECT_EQ(back.getTextureUnit(1)->ownerId().asIntId(), 8);
    EXPECT_EQ(back.TextureFace(), 5);
    EXPECT_EQ(back.TriMeshTyp(), 4);
    EXPECT_EQ(back.Lod(), 0); // not filed

    // Version 1 stops after the units: the modes keep their defaults.
    ByteVector v1(bytes.begin(), bytes.end() - 12);
    // The last 12 bytes are the three integers that version 2 added. Without them and with version
    // byte 1 the stream is a valid older one.
    v1[0] = 1;
    VyDbMaterialTextureTableRecord old;
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.GetTextureUnitNumber(), 2);
    EXPECT_EQ(old.TextureFace(), 3);
    EXPECT_EQ(old.TriMeshTyp(), 0);

    VyDbMaterialTextureTableRecord bad;
    EXPECT_EQ(readInto(bad, HandBytes().i16(3).b), Ncad::eMakeMeProxy);
    EXPECT_EQ(readInto(bad, HandBytes().i16(0).b), Ncad::eBadTextureVersion);
    expectPrefixesRefused<VyDbMaterialTextureTableRecord>(
        bytes, [](const VyDbMaterialTextureTableRecord& r) {
            return r.GetTextureUnitNumber() == 0 && r.TextureFace() == 3;
        });

    // A unit count the data cannot hold is refused before any unit is made.
    HandBytes huge = head;
    // The count is the last four bytes of the head, low byte first. Setting the two low ones turns
    // 2 into 65535, with no unit data behind it.
    huge.b[head.b.size() - 4] = 0xFF;
    huge.b[head.b.size() - 3] = 0xFF;
    VyDbMaterialTextureTableRecord big;
    EXPECT_EQ(readInto(big, huge.b), Ncad::eStreamTooLarge);
    EXPECT_EQ(big.GetTextureUnitNumber(), 0);

    // A unit of a newer version inside the record fails the record.
    ByteVector newer = bytes;
    // The first byte after the head is the low byte of the first unit's version. Raising it from 3
    // to 4 makes the unit fail, and the record passes on that status and keeps no units.
    newer[head.b.size()] = 4;
    VyDbMaterialTextureTableRecord withNewer;
    EXPECT_EQ(readInto(withNewer, newer), Ncad::eMakeMeProxy);
    EXPECT_EQ(withNewer.GetTextureUnitNumber(), 0);
}

TEST_F(TextureTest, MaterialTableRebindsTheTextureIdsOfItsUnits)
{
    DbObjectId textureId;
    QnImage* image = loaded(L"C:\\maps\\brick.png");
    ASSERT_EQ(textures()->add(image, textureId), Ncad::eOk);
    VyDbMaterialTextureTableRecord* record = addMaterial(L"wall");
    QnDbTextureUnit* unit = new QnDbTextureUnit();
    unit->LoadTexture(DbObjectId(textureId.asIntId())); // a number only, as read
    record->appendDbTextureUnit(unit);
    // The id has its number but no object pointer, the state in which a drawing is read. Such an
    // id must be bound before it can be opened.
    ASSERT_TRUE(unit->GetTextureTdId().isPtNULL());
    // The call goes from the material table through its records to the units and binds their ids
    // to the records of the texture table.
    EXPECT_EQ(materials()->relevance(), Ncad::eOk);
    QnDbObject* bound = nullptr;
    ASSERT_EQ(vydbOpenQnDbObject(bound, unit->GetTextureTdId(), WqDb::kForRead, false), Ncad::eOk);
    EXPECT_EQ(bound, textures()->records()[0]);

    VyDbMaterialTextureTableIterator* it = nullptr;
    materials()->newIterator(it);
    VyDbMaterialTextureTableRecord* got = nullptr;
    ASSERT_EQ(it->getRecord(got, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(got, record);
    delete it;
    VyDbMaterialTextureTableRecord* byName = nullptr;
    EXPECT_EQ(materials()->getAt(L"WALL", byName, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(byName, record);
    EXPECT_EQ(materials()->getAt(L"none", byName, WqDb::kForRead), Ncad::eKeyNotFound);

    // A refused add is reported, not hidden.
    VyDbMaterialTextureTableRecord* twin = new VyDbMaterialTextureTableRecord();
    // Wall and wall are the same record name, as case is ignored. The refused record stays with
    // the test, which deletes it.
    twin->setName(L"Wall");
    DbObjectId twinId;
    EXPECT_EQ(materials()->add(twinId, twin), Ncad::eDuplicateRecordName);
    delete twin;
}

TEST_F(TextureTest, DatabaseHoldsTypedTextureTables)
{
    VyDbTextureTable* t = nullptr;
    VyDbMaterialTextureTable* m = nullptr;
    ASSERT_EQ(db->getSymbolTable(t, WqDb::kForWrite), Ncad::eOk);
    ASSERT_EQ(db->getSymbolTable(m, WqDb::kForWrite), Ncad::eOk);
    // The two tables have the fixed ids 3 and 4. The plain getters below must give the same
    // objects through the base type.
    EXPECT_EQ(t->objectId().asIntId(), 3);
    EXPECT_EQ(m->objectId().asIntId(), 4);
    EXPECT_EQ(VyDbTextureTable::cast(t), t);
    EXPECT_EQ(VyDbMaterialTextureTable::cast(m), m);
    VyDbSymbolTable* plain = nullptr;
    db->getTextureSymbolTable(plain, WqDb::kForRead);
    EXPECT_EQ(plain, t);
    db->getMaterialTextureSymbolTable(plain, WqDb::kForRead);
    EXPECT_EQ(plain, m);
}

} // namespace

// ---- an entity's texture image ------------------------------------------------------------

namespace {

// Unit 0 of the entity's material-texture record, opened for read (the
// record stays open until `close`), or null.
struct EntityUnit {
    // Stays null when the entity names no record, the object cannot be opened or it is of another
    // kind, so callers check it before use.
    VyDbMaterialTextureTableRecord* record = nullptr;
    QnDbTextureUnit* unit = nullptr;
    explicit EntityUnit(const QnDbEntity& e)
    {
        QnDbObject* object = nullptr;
        if (vydbOpenQnDbObject(object, e.MaterialTextureTableRecordId(), WqDb::kForRead) !=
                Ncad::eOk ||
            !object)
            return;
        record = VyDbMaterialTextureTableRecord::cast(object);
        unit = record ? record->getTextureUnit(0) : nullptr;
    }
    // There is no destructor that does this: a test has to call it when it is done with the
    // record, and does so before setting the next image.
    void close()
    {
        if (record)
            record->close();
    }
};

} // namespace

TEST_F(TextureTest, EntityTextureImageMakesTheRecordOnceAndFollowsItsRules)
{
    // Declared outside the loop, since the texture table keeps its record from one case to the
    // next. The first case creates it and the later ones find it again.
    DbObjectId brick;
    struct Case {
        const char* what;
        VyDbTextureImageRules rules;
        bool sizedUnit;        // a new unit gets the image's size
        bool refusedKeepsUnit; // an image the table refuses leaves unit 0
    };
    const Case cases[] = {
        {"defaults", {}, false, false},
        {"load first, whatever id", {true, false, false}, false, false},
        {"sized unit, refusal kept out", {false, true, true}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new entity for each case starts without a material record, so each case has to add
        // exactly one.
        TestEntity* e = addEntity();
        const int32_t before = materials()->numRecords();
        ASSERT_TRUE(vydbSetEntityTextureImage(e, L"C:\\maps\\brick.png", c.rules));
        ASSERT_FALSE(e->MaterialTextureTableRecordId().isNull());
        EXPECT_EQ(materials()->numRecords(), before + 1);
        ASSERT_EQ(textures()->getAt(L"brick.png_TextureTableRecord", brick), Ncad::eOk);
        const DbObjectId record = e->MaterialTextureTableRecordId();
        {
            EntityUnit u(*e);
            ASSERT_NE(u.record, nullptr);
            const wchar_t* name = nullptr;
            u.record->getName(name);
            ASSERT_NE(name, nullptr);
            // "<n>_VyDbMaterialTextureTableRecord": a number, then the suffix.
            const std::wstring text = name;
            const size_t cut = text.find(L'_');
            ASSERT_NE(cut, std::wstring::npos);
            EXPECT_GT(cut, 0u);
            // The first character that is not a digit must be the underscore. With cut above 0
            // this means that the name starts with at least one digit and has nothing else before
            // the suffix.
            EXPECT_EQ(text.find_first_not_of(L"0123456789"), cut);
            EXPECT_EQ(text.substr(cut), L"_VyDbMaterialTextureTableRecord");
            ASSERT_NE(u.unit, nullptr);
            EXPECT_EQ(u.unit->GetTextureTdId(), brick);
            double s = 0, t = 0;
            u.unit->GetOrginImageST(s, t);
            // Compares two truth values: the unit must have the size 64 x 32 exactly in the case
            // that asks for it, and must not have it in the others.
            EXPECT_EQ(s == 64.0 && t == 32.0, c.sizedUnit) << s << " x " << t;
            u.close();
        }

        // A second image of the same file name from elsewhere: the same
        // record, unit and texture.
        ASSERT_TRUE(vydbSetEntityTextureImage(e, L"D:/other/brick.png", c.rules));
        EXPECT_EQ(e->MaterialTextureTableRecordId(), record);
        EXPECT_EQ(materials()->numRecords(), before + 1);
        {
            EntityUnit u(*e);
            ASSERT_NE(u.unit, nullptr);
            EXPECT_EQ(u.unit->GetTextureTdId(), brick);
            EXPECT_EQ(u.record->GetTextureUnitNumber(), 1);
            u.close();
        }

        // A name the texture table refuses (it differs from a held one in
        // case only): no texture id.
        ASSERT_TRUE(vydbSetEntityTextureImage(e, L"C:\\maps\\Brick.png", c.rules));
        EXPECT_EQ(e->MaterialTextureTableRecordId(), record);
        {
            EntityUnit u(*e);
            ASSERT_NE(u.unit, nullptr);
            // The call answers true although the texture table refuses the image. Under the third
            // set of rules the unit keeps brick; under the other two it loses that id.
            EXPECT_EQ(u.unit->GetTextureTdId() == brick, c.refusedKeepsUnit);
            u.close();
        }
        e->close();
    }
}

TEST_F(TextureTest, EntityTextureImageNeedsAWorkingDatabaseAndARecordOfItsKind)
{
    TestEntity* e = addEntity();
    // The entity names an object of another kind (a texture record): a
    // record of its own is made.
    DbObjectId notAMaterial;
    QnImage* image = loaded(L"C:\\maps\\wide.png");
    ASSERT_EQ(textures()->add(image, notAMaterial), Ncad::eOk);
    // The id is valid and can be opened, so the kind of the object has to be checked and not
    // merely whether the id is null.
    e->MaterialTextureTableRecordId(notAMaterial);
    ASSERT_TRUE(vydbSetEntityTextureImage(e, L"C:\\maps\\brick.png", VyDbTextureImageRules()));
    EXPECT_NE(e->MaterialTextureTableRecordId(), notAMaterial);
    EXPECT_EQ(materials()->numRecords(), 1);

    const DbObjectId record = e->MaterialTextureTableRecordId();
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    EXPECT_FALSE(vydbSetEntityTextureImage(e, L"C:\\maps\\wide.png", VyDbTextureImageRules()));
    EXPECT_EQ(e->MaterialTextureTableRecordId(), record);
    // Set again before the null entity is tried, so that the second refusal comes from the missing
    // entity and not from the missing database.
    dbHostApplicationServices()->setWorkingDatabase(db);
    EXPECT_FALSE(
        vydbSetEntityTextureImage(nullptr, L"C:\\maps\\wide.png", VyDbTextureImageRules()));

    // The next record's name already taken: nothing is added, and an entity
    // without a record gets none.
    for (int round = 0; round < 2; ++round) {
        // (Adding a record moves the id count too: the name is given after.)
        VyDbMaterialTextureTableRecord* blocking = addMaterial(L"placeholder");
        // Foretells the name of the next record: the id counter plus one, then the suffix. With a
        // counter of 20 that is 21_VyDbMaterialTextureTableRecord. Giving this name to the
        // placeholder makes the next add collide.
        const std::wstring taken =
            std::to_wstring(imp()->idCounter() + 1) + L"_VyDbMaterialTextureTableRecord";
        blocking->setName(taken.c_str());
        blocking->close();
        const int32_t count = materials()->numRecords();
        // The first round calls the function that adds the record, the second goes through the
        // entity. Both must pass on the refusal.
        if (round == 0) {
            EXPECT_EQ(vydbAddMaterialTextureRecord(db, materials()), nullptr);
        } else {
            // The entity still names the record made earlier, which would simply be used again.
            // Clearing the id forces the path that needs a new one.
            e->MaterialTextureTableRecordId(DbObjectId());
            EXPECT_FALSE(
                vydbSetEntityTextureImage(e, L"C:\\maps\\wide.png", VyDbTextureImageRules()));
            EXPECT_TRUE(e->MaterialTextureTableRecordId().isNull());
        }
        // The count was taken after the placeholder was added, so it shows whether the refused
        // record was left in the table.
        EXPECT_EQ(materials()->numRecords(), count);
    }
    e->close();
}
