// Byte layout of the object streams, checked against streams written out
// by hand from the documented field order and the memory filer's encoding
// (little-endian; Int16 2 bytes, ObjectId 4, Boolean 4, Bool 1, Double 8,
// String = UInt64 count of UTF-16 units with the terminator, then the units).
#include <cstring>
#include <string>
#include <vector>

#include "QnDbMemoryFiler.h"
#include "VyDbBlockReference.h"
#include "orv_support.h"
#include "resbuf.h"

namespace {

class Bytes {
public:
    Bytes& le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& i16(int v) { return le(static_cast<uint16_t>(v), 2); }
    Bytes& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    Bytes& u8(int v) { return le(static_cast<uint8_t>(v), 1); }
    Bytes& flag(bool v) { return u8(v ? 1 : 0); }          // Bool
    Bytes& boolean(int32_t v) { return i32(v); }           // Boolean
    Bytes& id(int32_t v) { return i32(v); }                // ObjectId
    Bytes& dbl(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return le(bits, 8);
    }
    Bytes& point(double x, double y, double z) { return dbl(x).dbl(y).dbl(z); }
    Bytes& str(const std::wstring& s)
    {
        // UTF-16 units written out by hand: a pair for characters past U+FFFF.
        std::vector<uint16_t> units;
        for (wchar_t c : s) {
            uint32_t v = static_cast<uint32_t>(c);
            if (v > 0xFFFF) {
                v -= 0x10000;
                units.push_back(static_cast<uint16_t>(0xD800 + (v >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
            } else {
                units.push_back(static_cast<uint16_t>(v));
            }
        }
        le(units.size() + 1, 8);
        for (uint16_t u : units)
            le(u, 2);
        return le(0, 2);
    }
    // A fixed field of UTF-16 units, zero-padded.
    Bytes& fixed(const std::wstring& s, size_t byteCount)
    {
        for (size_t i = 0; i < byteCount / 2; ++i)
            le(i < s.size() ? static_cast<uint16_t>(s[i]) : 0, 2);
        return *this;
    }
    Bytes& zeros16(int count)
    {
        for (int i = 0; i < count; ++i)
            i16(0);
        return *this;
    }
    // Base fields of an object without extended data.
    Bytes& base(int32_t own, int32_t owner, int32_t layer)
    {
        return i16(2).id(own).id(owner).id(layer).i16(-1).i16(0).zeros16(8);
    }
    Bytes& colour(int r, int g, int b_, int index, const std::wstring& name)
    {
        return u8(1).u8(r).u8(g).u8(b_).i16(index).flag(false).fixed(name, 24);
    }

    std::vector<uint8_t> b;
};

std::vector<uint8_t> written(const QnDbObject& object)
{
    QnDbFileMemFiler filer;
    EXPECT_EQ(object.fileOutFields(&filer), Ncad::eOk);
    const QnDbMemFile* file = filer.MemFile();
    return std::vector<uint8_t>(file->data(), file->data() + file->length());
}

resbuf* node(int code)
{
    return acutNewRb(code);
}

resbuf* textNode(const wchar_t* text)
{
    resbuf* rb = acutNewRb(kResbufText);
    rb->value.text = new wchar_t[std::wcslen(text) + 1];
    std::wcscpy(rb->value.text, text);
    return rb;
}

class StreamLayoutTest : public OrvDbTest {};

TEST_F(StreamLayoutTest, EntityWithExtendedData)
{
    TestEntity* e = addEntity();  // id 8, owner 6 ("*Model3D"), layer 7 ("0")
    e->setLayer(L"0");
    e->setColor(VyDbCmColor(10, 20, 30));
    e->setVisibility(WqDb::kInvisible);
    e->highlight();
    e->wink();
    e->setTransparency(40);
    e->MaterialTextureTableRecordId(DbObjectId(99L));
    e->setXData(5);

    setTestAppName(L"GEO");
    resbuf* chain = textNode(L"GEO");
    resbuf* s = chain->next = node(kResbufShort);
    s->value.shortValue = -2;
    resbuf* p = s->next = node(kResbufPoint);
    p->value.point[0] = 1.5;
    p->value.point[1] = 2.0;
    p->value.point[2] = 3.0;
    resbuf* l = p->next = node(kResbufLong);
    l->value.longValue = 70000;
    // A character beyond U+FFFF counts as the two UTF-16 units it is filed as.
    l->next = textNode(L"v\U0001F600");
    ASSERT_EQ(e->setXData(chain), Ncad::eOk);
    acutRelRb(chain);

    Bytes want;
    want.i16(2).id(8).id(6).id(7).i16(5);
    want.i16(1).str(L"GEO").i16(5);
    want.i16(5005).le(4, 4).str(L"GEO");
    want.i16(5003).i32(-2);
    want.i16(5009).point(1.5, 2.0, 3.0);
    want.i16(5010).i32(70000);
    want.i16(5005).le(4, 4).str(L"v\U0001F600");
    want.zeros16(8);
    want.i16(4).colour(10, 20, 30, 260, L"(10,20,30)").str(L"0").u8(1);
    want.boolean(1).boolean(1).i16(40).id(99).zeros16(5);
    EXPECT_EQ(written(*e), want.b);
}

TEST_F(StreamLayoutTest, LayerRecord)
{
    VyDbLayerTableRecord* rock = addLayer(L"Rock");  // id 8, owner: the layer table (2)
    rock->setIsFrozen(true);
    rock->setIsLocked(true);
    rock->setColor(VyDbCmColor(1, 2, 3));
    rock->setMaterialId(DbObjectId(31L));
    rock->setDescription(L"granite");
    rock->setIsHidden(true);
    rock->setIsWink(true);

    Bytes want;
    want.i16(1).i16(1).base(8, 2, 0).fixed(L"Rock", 256);
    want.flag(true).flag(false).flag(true);
    want.colour(1, 2, 3, 260, L"(1,2,3)").id(31).fixed(L"granite", 256);
    want.flag(false).flag(true).flag(false).flag(true).flag(false);  // in use .. highlight
    want.i16(60);
    EXPECT_EQ(written(*rock), want.b);
}

TEST_F(StreamLayoutTest, BlockTableWithModelSpace)
{
    VyDbBlockTableRecord* model = modelSpace();  // id 6, owner: the block table (1)
    model->setOrigin(QnGePoint(1.5, -2.0, 0.25));
    model->setLayoutId(DbObjectId(17L));
    model->setIsUnloaded(true);

    Bytes record;
    record.i16(3).i16(1).base(6, 1, 0).fixed(L"*Model3D", 256);
    record.point(1.5, -2.0, 0.25).id(17).flag(true).zeros16(4);
    EXPECT_EQ(written(*model), record.b);

    // The table: its own version, the symbol table stream, the records it
    // saves (all of them once saved-all is set), each behind its class name.
    VyDbBlockTable* table = imp()->blockTable();
    Bytes empty;
    empty.i16(1).i16(1).base(1, 0, 0).le(0, 4);
    EXPECT_EQ(written(*table), empty.b);

    table->SavedAll(true);
    Bytes full;
    full.i16(1).i16(1).base(1, 0, 0).le(1, 4).str(L"VyDbBlockTableRecord");
    full.b.insert(full.b.end(), record.b.begin(), record.b.end());
    EXPECT_EQ(written(*table), full.b);
}

TEST_F(StreamLayoutTest, BlockReferenceVersionFollowsTheEntityFields)
{
    auto* ref = new VyDbBlockReference(QnGePoint(4, 5, 6), modelSpace()->objectId());
    db->addWqDbEntity(ref);  // id 8

    Bytes want;
    want.base(8, 6, 7);
    want.i16(4).colour(255, 255, 255, 256, L"ByLayer").str(L"").u8(0);
    want.boolean(0).boolean(0).i16(0).id(0).zeros16(5);
    want.i16(1).point(4, 5, 6).id(6);
    EXPECT_EQ(written(*ref), want.b);
}

} // namespace
