// Carrying entities into another database with their layers, blocks,
// materials and textures, and the shared byte buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QnDbImpObject.h"
#include "QnDbTextureUnit.h"
#include "VyDbAppend.h"
#include "VyDbEntity.h"
#include "VyDbTextureTable.h"
#include "VyRxClass.h"
#include "vyplat/Text.h"
#include "orv_support.h"

// A mesh entity that counts its instances and records the material hook.
class AppendMeshEntity : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(AppendMeshEntity);
    // Goes up here and down in the destructor, so comparing sLive before and after an append that
    // fails shows whether a clone was left undeleted.
    AppendMeshEntity() { ++sLive; }
    ~AppendMeshEntity() override { --sLive; }

    // Only stores what it was given. It returns false, yet the tests expect append() to answer
    // true and the material to arrive, so this answer does not make an append fail.
    bool appendEntptrArrToDbDealMaterial(QnDbEntity* entity, VyDbMaterialTextureTable* materials,
                                         VyDbTextureTable* textures) override
    {
        hookEntity = entity;
        hookMaterials = materials;
        hookTextures = textures;
        return false;
    }

    QnDbEntity* hookEntity = nullptr;
    VyDbMaterialTextureTable* hookMaterials = nullptr;
    VyDbTextureTable* hookTextures = nullptr;
    // One count for the whole class, whichever database an instance is in, and no test sets it
    // back. Tests compare with a value taken just before, except where the exact number of
    // survivors is known.
    static int sLive;
};
int AppendMeshEntity::sLive = 0;

VYRX_DEFINE_FULL_MEMBERS(AppendMeshEntity, VyDbEntity, 1u);

namespace {

class AppendTest : public OrvDbTest {
protected:
    // The target is created after the base fixture is up and deleted before it goes down. Tests
    // with several cases call TearDown() and SetUp() themselves, so the pair must work repeatedly
    // within one test.
    void SetUp() override
    {
        OrvDbTest::SetUp();
        AppendMeshEntity::rxInit();
        target = new VyDbDatabase(true);
    }
    void TearDown() override
    {
        delete target;
        target = nullptr;
        OrvDbTest::TearDown();
    }

    VyDbImpDatabase* timp() const { return target->ImpDb(); }

    // An entity of the source database on the named layer (made when the
    // source has none of that name).
    AppendMeshEntity* sourceEntity(const wchar_t* layerName = L"Foo")
    {
        if (!imp()->layerTable()->has(layerName))
            addLayer(layerName);
        // The database owns the entity once it is added: deleting the database deletes it, which
        // the sLive check of the moving test relies on.
        auto* e = new AppendMeshEntity();
        EXPECT_EQ(db->addWqDbEntity(e), Ncad::eOk);
        EXPECT_EQ(e->setLayer(layerName), Ncad::eOk);
        return e;
    }

    bool append(QnDbEntity*& entity, bool copy)
    {
        // The entity is passed by reference. After a successful copy the caller's pointer is the
        // clone in the target, after a move it is the same object, and after a failure it is still
        // the source.
        return AppendEntSinglePtrToDb(entity, timp()->blockTable(), timp()->layerTable(),
                                      timp()->materialTextureTable(), timp()->textureTable(), copy);
    }

    // Counts records by name, ignoring case and skipping erased ones. An erased PIECES beside a
    // live Pieces gives 1 for "pieces".
    static int liveCount(const VyDbSymbolTable* table, const wchar_t* name)
    {
        int n = 0;
        for (int i = 0; i < table->records().length(); ++i) {
            const VyDbSymbolTableRecord* r = table->records()[i];
            if (r->isErased() == 0 && _wcsicmp(r->name(), name) == 0)
                ++n;
        }
        return n;
    }

    // The live block record of that name.
    static VyDbBlockTableRecord* blockNamed(VyDbDatabase* d, const wchar_t* name)
    {
        // Takes the first match in record order. Without the erased check in the loop, an erased
        // namesake that was added earlier could be returned instead of the live record.
        const VyDbBlockTable* table = d->ImpDb()->blockTable();
        for (int i = 0; i < table->records().length(); ++i) {
            VyDbSymbolTableRecord* r = table->records()[i];
            if (r->isErased() == 0 && _wcsicmp(r->name(), name) == 0)
                return VyDbBlockTableRecord::cast(r);
        }
        return nullptr;
    }

    static VyDbSymbolTableRecord* recordOf(const DbObjectId& id)
    {
        return VyDbSymbolTableRecord::cast(id.objectPtr());
    }

    // A record of the table made in the database of the table.
    template <class Record, class Table> static Record* addRecord(Table* table, const wchar_t* name)
    {
        auto* r = new Record();
        r->setName(name);
        EXPECT_EQ(table->add(r), Ncad::eOk);
        return r;
    }

    // A material record with one texture unit of coordCount coordinates,
    // pointed at the texture record (or no unit at all for -1).
    static VyDbMaterialTextureTableRecord* addMaterial(VyDbDatabase* d, const wchar_t* name,
                                                       int coordCount,
                                                       VyDbTextureTableRecord* texture)
    {
        auto* m =
            addRecord<VyDbMaterialTextureTableRecord>(d->ImpDb()->materialTextureTable(), name);
        // A count of -1 ends here with no unit. A count of 0 would go on and append a unit without
        // coordinates, which is a different state.
        if (coordCount < 0)
            return m;
        auto* unit = new QnDbTextureUnit();
        // Sized before any address is taken: coords holds pointers to these elements, and a vector
        // that grew afterwards would move them.
        std::vector<vec2d> pairs(static_cast<size_t>(coordCount));
        WqArray<vec2d*> coords;
        for (int i = 0; i < coordCount; ++i) {
            pairs[static_cast<size_t>(i)] = vec2d{double(i), 0.5};
            coords.append(&pairs[static_cast<size_t>(i)]);
        }
        unit->TextureCoordArray(coords);
        // Without a texture the unit keeps its initial texture id, which the case about a unit
        // without texture needs.
        if (texture)
            unit->LoadTexture(texture->objectId());
        EXPECT_EQ(m->appendDbTextureUnit(unit), Ncad::eOk);
        return m;
    }

    VyDbDatabase* target = nullptr;
};

// ---- entities, layers and blocks --------------------------------------------------------

TEST_F(AppendTest, CopiesGetConsecutiveIdsInTargetModelSpaceAndLeaveTheSourcesAlone)
{
    AppendMeshEntity* a = sourceEntity();
    AppendMeshEntity* b = sourceEntity();
    const DbObjectId sourceLayer = a->layerId();
    const long aId = a->objectId().asIntId();
    WqArray<QnDbEntity*> entities;
    entities.append(a);
    entities.append(b);

    // Read right before the append, so the expected ids can be counted from it: with 20 here the
    // layer gets 21 and the two copies 22 and 23.
    const int32_t before = timp()->idCounter();
    ASSERT_TRUE(AppendEntPtrArrToDb(entities, target, true));

    // The caller's array keeps the source pointers.
    EXPECT_EQ(entities[0], a);
    EXPECT_EQ(entities[1], b);
    EXPECT_EQ(a->database(), db);
    EXPECT_EQ(a->objectId().asIntId(), aId);
    EXPECT_EQ(a->layerId().asIntId(), sourceLayer.asIntId());
    EXPECT_EQ(modelSpace()->entities().length(), 2);

    VyDbBlockTableRecord* model = blockNamed(target, L"*Model3D");
    ASSERT_EQ(model->entities().length(), 2);
    QnDbEntity* ca = model->entities()[0];
    QnDbEntity* cb = model->entities()[1];
    EXPECT_NE(ca, a);
    EXPECT_NE(cb, b);
    // The new layer takes the first id, the two copies the next ones.
    VyDbLayerTableRecord* foo = nullptr;
    ASSERT_EQ(timp()->layerTable()->getAt(L"Foo", foo, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(foo->objectId().asIntId(), before + 1);
    EXPECT_EQ(ca->objectId().asIntId(), before + 2);
    EXPECT_EQ(cb->objectId().asIntId(), before + 3);
    for (QnDbEntity* c : {ca, cb}) {
        EXPECT_EQ(c->database(), target);
        EXPECT_EQ(c->ownerId().asIntId(), model->objectId().asIntId());
        // Compared by the object the id leads to, which shows that the copy uses the target's own
        // record and not the source layer of the same name.
        EXPECT_EQ(c->layerId().objectPtr(), foo);
        EXPECT_EQ(std::wstring(c->layer()), L"Foo");
        EXPECT_EQ(timp()->pendingAddedEntities().count(c->objectId()), 1u);
        EXPECT_EQ(c->openMode(), WqDb::kForRead);
    }
    // The four tables are handed out for write and stay so.
    EXPECT_EQ(timp()->blockTable()->openMode(), WqDb::kForWrite);
    EXPECT_EQ(timp()->textureTable()->openMode(), WqDb::kForWrite);
}

TEST_F(AppendTest, LayerIsMatchedByNameIgnoringCaseOrCopied)
{
    struct Case {
        const char* what;
        std::function<void(VyDbLayerTable*)> prepare;
        int layersAdded;
        const wchar_t* expectName;
    };
    const std::vector<Case> cases = {
        {"absent: copied once for both entities", [](VyDbLayerTable*) {}, 1, L"Foo"},
        {"FOO present: reused",
         [](VyDbLayerTable* t) { addRecord<VyDbLayerTableRecord>(t, L"FOO"); }, 0, L"FOO"},
        {"erased foo before live FOO: the live one",
         [](VyDbLayerTable* t) {
             // The erased record is added first, so a search that stops at the first matching name
             // without looking at the erased mark would pick the wrong one.
             addRecord<VyDbLayerTableRecord>(t, L"foo")->erase(1);
             addRecord<VyDbLayerTableRecord>(t, L"FOO");
         },
         0, L"FOO"},
        {"only an erased foo: a copy is added",
         [](VyDbLayerTable* t) { addRecord<VyDbLayerTableRecord>(t, L"foo")->erase(1); }, 1,
         L"Foo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh pair of databases. The test framework has already run SetUp(),
        // so the order is down, then up; the framework's own TearDown() then closes the last case.
        TearDown();
        SetUp();
        VyDbLayerTable* layers = timp()->layerTable();
        c.prepare(layers);
        const int recordsBefore = layers->numRecords();
        QnDbEntity* first = sourceEntity(L"Foo");
        QnDbEntity* second = sourceEntity(L"Foo");
        ASSERT_TRUE(append(first, true));
        // The second append has to find the layer that the first one copied or reused; another
        // copy would raise the record count by one more.
        ASSERT_TRUE(append(second, true));
        EXPECT_EQ(layers->numRecords(), recordsBefore + c.layersAdded);
        auto* layer = VyDbLayerTableRecord::cast(first->layerId().objectPtr());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->database(), target);
        EXPECT_EQ(layer->isErased(), 0);
        // The exact spelling tells which record was used: a reused one keeps FOO, a copy brings
        // Foo from the source.
        EXPECT_EQ(std::wstring(layer->name()), c.expectName);
        EXPECT_EQ(second->layerId().objectPtr(), layer);
    }
}

TEST_F(AppendTest, OwningBlockIsCreatedOnceOrTheLiveOneOfThatNameTaken)
{
    // A block other than model space, so the test shows that the target block follows the name of
    // the source's owner. The last check, that *Model3D stayed empty, belongs to this.
    auto* pieces = addRecord<VyDbBlockTableRecord>(imp()->blockTable(), L"Pieces");
    addLayer(L"Foo");
    auto makeEntity = [&]() {
        auto* e = new AppendMeshEntity();
        EXPECT_EQ(pieces->appendDbEntity(e), Ncad::eOk);
        e->setLayer(L"Foo");
        return static_cast<QnDbEntity*>(e);
    };
    // An erased record of the name in the target is passed over.
    addRecord<VyDbBlockTableRecord>(timp()->blockTable(), L"PIECES")->erase(1);

    QnDbEntity* first = makeEntity();
    QnDbEntity* second = makeEntity();
    ASSERT_TRUE(append(first, true));
    ASSERT_TRUE(append(second, true));
    EXPECT_EQ(liveCount(timp()->blockTable(), L"pieces"), 1);
    VyDbBlockTableRecord* made = blockNamed(target, L"Pieces");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->entities().length(), 2);
    // Both pointers were replaced by their clones in append(), so this compares the clones, in the
    // order they were appended.
    EXPECT_EQ(made->entities()[0], first);
    EXPECT_EQ(made->entities()[1], second);
    EXPECT_EQ(first->ownerId().asIntId(), made->objectId().asIntId());
    EXPECT_TRUE(blockNamed(target, L"*Model3D")->entities().isEmpty());
}

TEST_F(AppendTest, FailuresAnswerFalseKeepTheSourceAndReleaseTheClone)
{
    struct Case {
        const char* what;
        std::function<QnDbEntity*()> make;
    };
    const std::vector<Case> cases = {
        {"no entity", []() -> QnDbEntity* { return nullptr; }},
        {"no layer",
         [this]() -> QnDbEntity* {
             QnDbEntity* e = sourceEntity();
             // Written through the implementation object, because the broken state has to exist
             // without setLayer() having a say in it.
             e->ImpObject()->layerId().setNull();
             return e;
         }},
        {"layer id names a block record",
         [this]() -> QnDbEntity* {
             QnDbEntity* e = sourceEntity();
             // An id of the wrong kind: it leads to an object, but not to a layer, so a check for
             // null alone would let it through.
             e->ImpObject()->layerId() = modelSpace()->objectId();
             return e;
         }},
        {"no owner",
         [this]() -> QnDbEntity* {
             QnDbEntity* e = sourceEntity();
             e->ImpObject()->ownerId().setNull();
             return e;
         }},
        {"owner id names a layer",
         [this]() -> QnDbEntity* {
             QnDbEntity* e = sourceEntity();
             e->ImpObject()->ownerId() = e->layerId();
             return e;
         }},
    };
    // Five cases in two modes make ten rounds on the same target, so the checks that it is empty
    // also cover what earlier rounds might have left.
    for (bool copy : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (copy ? " (copy)" : " (move)"));
            QnDbEntity* source = c.make();
            const DbObjectId layerBefore = source ? source->layerId() : DbObjectId();
            // Taken after make(), so the source itself is already counted. A failed copy must
            // delete its clone to come back to this number; a failed move must leave the source
            // alive.
            const int live = AppendMeshEntity::sLive;
            QnDbEntity* entity = source;
            EXPECT_FALSE(append(entity, copy));
            EXPECT_EQ(entity, source);
            EXPECT_EQ(AppendMeshEntity::sLive, live);
            if (source) {
                // In move mode the source is the very object worked on, so a failure at the owner
                // step must not leave it with a target layer.
                EXPECT_EQ(source->layerId().objectPtr(), layerBefore.objectPtr());
                EXPECT_EQ(source->database(), db);
            }
            EXPECT_TRUE(blockNamed(target, L"*Model3D")->entities().isEmpty());
            EXPECT_TRUE(timp()->pendingAddedEntities().empty());
        }
    }
    // A target block table of no database takes no new record.
    VyDbBlockTable loose;
    VyDbLayerTable looseLayers;
    QnDbEntity* entity = sourceEntity();
    const int live = AppendMeshEntity::sLive;
    EXPECT_FALSE(
        AppendEntSinglePtrToDb(entity, &loose, timp()->layerTable(), nullptr, nullptr, true));
    EXPECT_EQ(AppendMeshEntity::sLive, live);
    EXPECT_EQ(loose.numRecords(), 0);
}

TEST_F(AppendTest, MovingLeavesTheSourceDatabaseForGood)
{
    QnDbEntity* stay = sourceEntity();
    QnDbEntity* moved = sourceEntity();
    const DbObjectId oldId = moved->objectId();
    // Shows that the old id is on the list now, so the count of 0 after the move means it was
    // removed and not that it was never there.
    ASSERT_EQ(imp()->pendingAddedEntities().count(oldId), 1u);

    QnDbEntity* entity = moved;
    ASSERT_TRUE(append(entity, false));
    EXPECT_EQ(entity, moved);
    EXPECT_EQ(moved->database(), target);
    ASSERT_EQ(modelSpace()->entities().length(), 1);
    EXPECT_EQ(modelSpace()->entities()[0], stay);
    EXPECT_EQ(imp()->pendingAddedEntities().count(oldId), 0u);
    VyDbBlockTableRecord* model = blockNamed(target, L"*Model3D");
    ASSERT_EQ(model->entities().length(), 1);
    EXPECT_EQ(model->entities()[0], moved);
    EXPECT_EQ(moved->objectId().objectPtr(), moved);
    EXPECT_EQ(timp()->pendingAddedEntities().count(moved->objectId()), 1u);
    EXPECT_EQ(moved->ownerId().asIntId(), model->objectId().asIntId());
    EXPECT_EQ(VyDbLayerTableRecord::cast(moved->layerId().objectPtr())->database(), target);
    // Deleting the source database leaves the moved entity alive.
    dbHostApplicationServices()->setWorkingDatabase(target);
    // The target was made the working database just above, so the host services do not keep a
    // pointer to the database deleted here.
    delete db;
    db = nullptr;
    // Exactly one is left: `stay` went with its database, while `moved` belongs to the target now.
    EXPECT_EQ(AppendMeshEntity::sLive, 1);
}

TEST_F(AppendTest, MovingIntoTheOwningRecordDoesNotListTheEntityTwice)
{
    QnDbEntity* e = sourceEntity();
    QnDbEntity* entity = e;
    // Source and target are the same database here, so the owning block found by name is the one
    // that already lists the entity; the move must still end with one entry.
    ASSERT_TRUE(AppendEntSinglePtrToDb(entity, imp()->blockTable(), imp()->layerTable(),
                                       imp()->materialTextureTable(), imp()->textureTable(),
                                       false));
    ASSERT_EQ(modelSpace()->entities().length(), 1);
    EXPECT_EQ(modelSpace()->entities()[0], e);
    // Copying into the same database lists a second entity.
    ASSERT_TRUE(AppendEntSinglePtrToDb(entity, imp()->blockTable(), imp()->layerTable(),
                                       imp()->materialTextureTable(), imp()->textureTable(), true));
    EXPECT_NE(entity, e);
    EXPECT_EQ(modelSpace()->entities().length(), 2);
}

TEST_F(AppendTest, MeshEntityHookGetsTheAppendedEntityAndTheTargetTables)
{
    AppendMeshEntity* e = sourceEntity();
    QnDbEntity* entity = e;
    ASSERT_TRUE(append(entity, true));
    // The hook runs on the source object and receives the clone as its argument, so the fields are
    // read from e.
    EXPECT_EQ(e->hookEntity, entity);
    EXPECT_EQ(e->hookMaterials, timp()->materialTextureTable());
    EXPECT_EQ(e->hookTextures, timp()->textureTable());
}

TEST_F(AppendTest, ArrayAndIdFunctionsRefuseNothingToDo)
{
    WqArray<QnDbEntity*> none;
    WqArray<QnDbEntity*> one;
    one.append(sourceEntity());
    EXPECT_FALSE(AppendEntPtrArrToDb(none, target, true));
    EXPECT_FALSE(AppendEntPtrArrToDb(one, nullptr, true));
    WqArray<DbObjectId> ids;
    EXPECT_FALSE(AppendEntIdArrToDb(ids, target));

    // Ids that do not open: erased, null, not an entity.
    QnDbEntity* erased = sourceEntity();
    erased->erase(1);
    // Three ids follow that fail for different reasons. With none that opens, the function answers
    // false, as it does for an empty array.
    ids.append(erased->objectId());
    ids.append(DbObjectId());
    ids.append(layerZero()->objectId());
    EXPECT_FALSE(AppendEntIdArrToDb(ids, target));
    EXPECT_TRUE(blockNamed(target, L"*Model3D")->entities().isEmpty());

    // One that opens is copied; a failure of one entity is not reported.
    QnDbEntity* good = one[0];
    // Emptied first, so the source's entry at the end can only come from the append and not from
    // making the entity.
    imp()->pendingModifiedEntities().clear();
    ids.append(good->objectId());
    // The array still holds the three ids that fail, and the fourth is enough for a true answer.
    // The result thus says that something could be opened, not that each id was copied.
    EXPECT_TRUE(AppendEntIdArrToDb(ids, target));
    VyDbBlockTableRecord* model = blockNamed(target, L"*Model3D");
    ASSERT_EQ(model->entities().length(), 1);
    EXPECT_NE(model->entities()[0], good);
    EXPECT_EQ(good->database(), db);
    // Closing after the write open recorded the source as modified.
    EXPECT_EQ(imp()->pendingModifiedEntities().count(good->objectId()), 1u);
}

// ---- materials and textures -------------------------------------------------------------

TEST_F(AppendTest, MaterialIsReusedOrCopiedAndItsTextureCarriedOver)
{
    struct Case {
        const char* what;
        int targetCoords;      // -2: no target record; -1: record without units
        bool targetHasTexture; // a texture record "ROCK" in the target
        bool reused;
        bool renamed;
    };
    // The source material has 3 coordinates, so a target record with 3 is reused, while 2, or no
    // unit at all, leads to a renamed copy next to it.
    const std::vector<Case> cases = {
        {"absent: copied under its name", -2, false, false, false},
        {"same name, same coordinate count: reused", 3, false, true, false},
        {"same name, other coordinate count: renamed copy", 2, false, false, true},
        {"same name, no units: renamed copy", -1, false, false, true},
        {"texture present by name: reused", -2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto* rock = addRecord<VyDbTextureTableRecord>(imp()->textureTable(), L"rock");
        VyDbMaterialTextureTableRecord* stone = addMaterial(db, L"Stone", 3, rock);
        VyDbMaterialTextureTableRecord* existing = nullptr;
        // STONE against Stone also checks that the name match ignores case. The target record gets
        // no texture, so a texture seen later cannot come from it.
        if (c.targetCoords != -2)
            existing = addMaterial(target, L"STONE", c.targetCoords, nullptr);
        VyDbTextureTableRecord* targetRock = nullptr;
        if (c.targetHasTexture)
            targetRock = addRecord<VyDbTextureTableRecord>(timp()->textureTable(), L"ROCK");

        QnDbEntity* source = sourceEntity();
        source->MaterialTextureTableRecordId(stone->objectId());
        QnDbEntity* entity = source;
        ASSERT_TRUE(append(entity, true));

        VyDbMaterialTextureTable* materials = timp()->materialTextureTable();
        auto* placed = VyDbMaterialTextureTableRecord::cast(
            entity->MaterialTextureTableRecordId().objectPtr());
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->database(), target);
        if (c.reused) {
            EXPECT_EQ(placed, existing);
            EXPECT_EQ(materials->numRecords(), 1);
            // No texture is carried over when the material is reused: the rock of the source stays
            // out of the target.
            EXPECT_EQ(timp()->textureTable()->numRecords(), 0);
            continue;
        }
        EXPECT_NE(placed, existing);
        EXPECT_NE(placed, stone);
        EXPECT_EQ(materials->numRecords(), existing ? 2 : 1);
        if (c.renamed) {
            // The name takes the count handed out just before the record's id.
            const std::wstring expected = std::to_wstring(placed->objectId().asIntId() - 1) +
                                          L"_VyDbMaterialTextureTableRecord";
            // For a record with id 31 the expected name is 30_VyDbMaterialTextureTableRecord.
            EXPECT_EQ(std::wstring(placed->name()), expected);
        } else {
            EXPECT_EQ(std::wstring(placed->name()), L"Stone");
        }
        ASSERT_EQ(placed->GetTextureUnitNumber(), 1);
        EXPECT_EQ(placed->getTextureUnit(0)->TextureCoordArrayNum(), 3);
        auto* texture =
            VyDbTextureTableRecord::cast(placed->getTextureUnit(0)->GetTextureTdId().objectPtr());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->database(), target);
        // One in either case: the copied rock, or the ROCK that was there before and is reused.
        EXPECT_EQ(timp()->textureTable()->numRecords(), 1);
        if (targetRock)
            EXPECT_EQ(texture, targetRock);
        else
            EXPECT_EQ(std::wstring(texture->name()), L"rock");
        // The source record is untouched.
        EXPECT_EQ(stone->getTextureUnit(0)->GetTextureTdId().objectPtr(), rock);
    }
}

TEST_F(AppendTest, RenamedCopyNameFollowsTheTargetIdCount)
{
    auto* rock = addRecord<VyDbTextureTableRecord>(imp()->textureTable(), L"rock");
    VyDbMaterialTextureTableRecord* stone = addMaterial(db, L"Stone", 4, rock);
    addMaterial(target, L"Stone", 1, nullptr);
    QnDbEntity* source = sourceEntity();
    source->MaterialTextureTableRecordId(stone->objectId());
    QnDbEntity* appended = sourceEntity();
    // Straight through the function, onto an entity of the source database.
    const int32_t count = timp()->idCounter();
    EXPECT_TRUE(appendEntptrArrToDbDealMaterialInAPI(
        source, appended, timp()->materialTextureTable(), timp()->textureTable()));
    auto* placed =
        VyDbMaterialTextureTableRecord::cast(appended->MaterialTextureTableRecordId().objectPtr());
    ASSERT_NE(placed, nullptr);
    // The counter is used twice: from 40, the name gets 41 and the record id is 42.
    EXPECT_EQ(std::wstring(placed->name()),
              std::to_wstring(count + 1) + L"_VyDbMaterialTextureTableRecord");
    EXPECT_EQ(placed->objectId().asIntId(), count + 2);
}

TEST_F(AppendTest, MaterialStepsThatCannotFinishAnswerFalse)
{
    auto* rock = addRecord<VyDbTextureTableRecord>(imp()->textureTable(), L"rock");
    struct Case {
        const char* what;
        std::function<DbObjectId()> material;
        // A false answer does not mean that nothing happened: the material can be copied and set
        // before the step for its texture fails.
        bool materialSet; // the target got a (copied) material record
    };
    const std::vector<Case> cases = {
        {"no material", []() { return DbObjectId(); }, false},
        {"material id names a layer", [this]() { return layerZero()->objectId(); }, false},
        {"material without units",
         [this]() { return addMaterial(db, L"Bare", -1, nullptr)->objectId(); }, true},
        {"unit without texture",
         [this]() { return addMaterial(db, L"Blank", 2, nullptr)->objectId(); }, true},
        {"unit texture id names a layer",
         [this]() {
             VyDbMaterialTextureTableRecord* m = addMaterial(db, L"Odd", 2, nullptr);
             m->getTextureUnit(0)->LoadTexture(layerZero()->objectId());
             return m->objectId();
         },
         true},
    };
    // The fixture is not restarted here, so material records pile up in the target. Bare, Blank
    // and Odd are different names, so no case meets the record of an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QnDbEntity* source = sourceEntity();
        QnDbEntity* appended = sourceEntity();
        source->MaterialTextureTableRecordId(c.material());
        EXPECT_FALSE(appendEntptrArrToDbDealMaterialInAPI(
            source, appended, timp()->materialTextureTable(), timp()->textureTable()));
        EXPECT_EQ(!appended->MaterialTextureTableRecordId().isNull(), c.materialSet);
    }
    EXPECT_EQ(timp()->textureTable()->numRecords(), 0);
    (void)rock;
    EXPECT_FALSE(appendEntptrArrToDbDealMaterialInAPI(nullptr, nullptr, nullptr, nullptr));
}

// ---- buffers --------------------------------------------------------------------------------

TEST(AcdbBuffers, AllocatedBlockIsWritableAndFreedByTheOtherFunction)
{
    auto* block = static_cast<unsigned char*>(acdbAlloc(4096));
    ASSERT_NE(block, nullptr);
    // The values wrap every 256 bytes; 4095 is 15 * 256 + 255, so the last byte holds 255.
    for (int i = 0; i < 4096; ++i)
        block[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(block[4095], 255);
    acdbFree(block);
    acdbFree(nullptr);
}

} // namespace
