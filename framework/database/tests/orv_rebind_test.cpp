// Entities read from a stream carry only id numbers; binding them again
// (relevance) ties layer, owner and model space of the target database to
// them. Also the copy of entity properties and the reader's handling of an
// extended-data application without entries.
#include <cwchar>
#include <string>

#include "QnDbImpObject.h"
#include "QnDbMemoryFiler.h"
#include "orv_support.h"
#include "resbuf.h"

namespace {

class RebindTest : public OrvDbTest {};

TEST_F(RebindTest, EntitiesReadIntoAnotherDatabaseAreBoundToItsTablesAndModelSpace)
{
    VyDbLayerTableRecord* rock = addLayer(L"Rock"); // id 8
    TestEntity* source = addEntity();               // id 9
    ASSERT_EQ(source->setLayer(rock->objectId()), Ncad::eOk);
    QnDbFileMemFiler filer;
    ASSERT_EQ(source->fileOutFields(&filer), Ncad::eOk);
    filer.seek(0, 0);

    // The target has its own layer with number 8 under another name.
    VyDbDatabase target(true);
    auto* granite = new VyDbLayerTableRecord();
    granite->setName(L"Granite");
    ASSERT_EQ(target.ImpDb()->layerTable()->add(granite), Ncad::eOk);
    ASSERT_EQ(granite->objectId().asIntId(), 8);
    VyDbBlockTableRecord* targetModel = nullptr;
    target.ImpDb()->blockTable()->getAt(L"*Model3D", targetModel, WqDb::kForRead, false);
    ASSERT_NE(targetModel, nullptr);

    auto* read = new TestEntity();
    ASSERT_EQ(read->fileInFields(&filer), Ncad::eOk);
    EXPECT_TRUE(read->layerId().isPtNULL());
    EXPECT_STREQ(read->layer(), L"Rock");
    target.ImpDb()->pendingAddedEntities().clear();
    target.ImpDb()->pendingModifiedEntities().clear();

    WqArray<QnDbEntity*> entities;
    entities.append(read);
    EXPECT_EQ(target.relevance(entities), Ncad::eOk);
    EXPECT_EQ(read->database(), &target);
    EXPECT_EQ(read->layerId().objectPtr(), granite);
    EXPECT_STREQ(read->layer(), L"Granite"); // refreshed from the bound layer
    EXPECT_EQ(read->ownerId().objectPtr(), targetModel);
    ASSERT_EQ(targetModel->entities().length(), 1);
    EXPECT_EQ(targetModel->entities()[0], read);
    EXPECT_EQ(read->objectId().asIntId(), 9); // an entity with an id keeps it
    EXPECT_EQ(target.ImpDb()->pendingAddedEntities().count(DbObjectId(9L)), 1u);
    EXPECT_EQ(target.ImpDb()->pendingModifiedEntities().count(DbObjectId(9L)), 1u);

    // Both forms answer 13 whatever they bound; without a database nothing.
    EXPECT_EQ(read->relevance(nullptr), Ncad::eWasAlreadyBound);
    EXPECT_EQ(read->relevance(), Ncad::eWasAlreadyBound);
    EXPECT_EQ(targetModel->entities().length(), 1);
}

TEST_F(RebindTest, PropertiesAreCopiedInTheirDocumentedOrder)
{
    VyDbLayerTableRecord* rock = addLayer(L"Rock");
    TestEntity* source = addEntity();
    source->setLayer(rock->objectId());
    source->setTransparency(12);
    source->ImpObject()->setHighlight(7);
    source->MaterialTextureTableRecordId(DbObjectId(44L));
    setTestAppName(L"GEO");
    resbuf* chain = acutNewRb(kResbufText);
    chain->value.text = new wchar_t[4];
    std::wcscpy(chain->value.text, L"GEO");
    chain->next = acutNewRb(kResbufLong);
    chain->next->value.longValue = 5;
    ASSERT_EQ(source->setXData(chain), Ncad::eOk);
    acutRelRb(chain);
    ASSERT_EQ(source->erase(1), Ncad::eOk); // stored visibility stays 0

    TestEntity target;
    target.ChangeAttribute(0);
    EXPECT_EQ(target.setPropertiesFrom(source), Ncad::eOk);
    EXPECT_EQ(target.ownerId().asIntId(), 6);
    // setColor takes white from the by-layer colour (index 7); the index
    // copied afterwards puts it back to by layer.
    EXPECT_EQ(target.colorIndex(), 256);
    EXPECT_STREQ(target.color().colorNameForDisplay(), L"ByLayer");
    EXPECT_EQ(target.layerId().objectPtr(), rock);
    EXPECT_STREQ(target.layer(), L"Rock");
    EXPECT_EQ(target.transparency(), 12);
    EXPECT_EQ(target.visibility(), WqDb::kInvisible); // the source's visibility()
    EXPECT_EQ(target.isErase(), 0);
    EXPECT_EQ(target.isHighlight(), 1);
    ASSERT_NE(target.xData(L"GEO"), nullptr);
    EXPECT_EQ(target.xData(L"GEO")->value.longValue, 5);
    EXPECT_NE(target.xData(L"GEO"), source->xData(L"GEO")); // a copy
    EXPECT_EQ(target.IsChangeAttribute(), 1);
    EXPECT_EQ(target.MaterialTextureTableRecordId().asIntId(), 44);
}

TEST_F(RebindTest, ExtendedDataApplicationWithoutEntriesIsSkipped)
{
    QnDbFileMemFiler filer;
    filer.writeInt16(2);
    filer.writeInt32(41);
    filer.writeInt32(0);
    filer.writeInt32(0);
    filer.writeInt16(-1);
    filer.writeInt16(2); // two applications
    filer.writeString(L"EMPTY");
    filer.writeInt16(0);
    filer.writeString(L"GEO");
    filer.writeInt16(2);
    filer.writeInt16(kResbufText);
    filer.writeUInt32(4);
    filer.writeString(L"GEO");
    filer.writeInt16(kResbufLong);
    filer.writeInt32(5);
    for (int i = 0; i < 8; ++i)
        filer.writeInt16(0);
    filer.writeInt16(1234); // what follows the object
    filer.seek(0, 0);

    TestObject object;
    ASSERT_EQ(object.fileInFields(&filer), Ncad::eOk);
    EXPECT_EQ(object.objectId().asIntId(), 41);
    EXPECT_EQ(object.ImpObject()->xDataMap().size(), 1u);
    EXPECT_EQ(object.xData(L"EMPTY"), nullptr);
    ASSERT_NE(object.xData(L"GEO"), nullptr);
    EXPECT_EQ(object.xData(L"GEO")->value.longValue, 5);
    int16_t marker = 0;
    filer.readInt16(&marker);
    EXPECT_EQ(marker, 1234);
}

} // namespace
