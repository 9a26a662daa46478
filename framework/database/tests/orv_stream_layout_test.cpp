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

using Bytes = HandBytes;

std::vector<uint8_t> written(const QnDbObject& object)
{
    QnDbFileMemFiler filer;
    EXPECT_EQ(object.fileOutFields(&filer), Ncad::eOk);
    const QnDbMemFile* file = filer.MemFile();
    return std::vector<uint8_t>(file->data(), file->data() + file->length());
}

resbuf* node(int code) { return acutNewRb(code); }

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
    TestEntity* e = addEntity(); // id 8, owner 6 ("*Model3D"), layer 7 ("0")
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
    VyDbLayerTableRecord* rock = addLayer(L"Rock"); // id 8, owner: the layer table (2)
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
    want.flag(false).flag(true).flag(false).flag(true).flag(false); // in use .. highlight
    want.i16(60);
    EXPECT_EQ(written(*rock), want.b);
}

TEST_F(StreamLayoutTest, BlockTableWithModelSpace)
{
    VyDbBlockTableRecord* model = modelSpace(); // id 6, owner: the block table (1)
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
    db->addWqDbEntity(ref); // id 8

    Bytes want;
    want.base(8, 6, 7);
    want.i16(4).colour(255, 255, 255, 256, L"ByLayer").str(L"").u8(0);
    want.boolean(0).boolean(0).i16(0).id(0).zeros16(5);
    want.i16(1).point(4, 5, 6).id(6);
    EXPECT_EQ(written(*ref), want.b);
}

} // namespace
