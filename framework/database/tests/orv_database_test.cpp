// The database: id counter, default records, appending to model space, the
// pending lists and their hand-over, reactors, view names and extents.
#include <memory>

#include "VyDbOpen.h"
#include "orv_support.h"

namespace {

// Gives these tests a suite name of their own and adds nothing to the OrvDbTest fixture.
// GoogleTest builds a new fixture object for each test, so the first id handed out in a test is 8
// again, whatever ran before.
class DatabaseTest : public OrvDbTest {};

// Five of the seven ids are checked against their objects; 3 and 4 are not looked at here.
TEST_F(DatabaseTest, DefaultRecordsTakeTheFirstSevenIds)
{
    struct Expect {
        long id;
        const QnDbObject* object;
    } table[] = {
        {1, imp()->blockTable()}, {2, imp()->layerTable()}, {5, imp()->namedObjectsDictionary()},
        {6, modelSpace()},        {7, layerZero()},
    };
    for (const Expect& e : table) {
        ASSERT_NE(e.object, nullptr) << e.id;
        EXPECT_EQ(e.object->objectId().asIntId(), e.id);
        // An id carries the object's address beside its number. Opening by id needs that address,
        // so a correct number alone would not be enough.
        EXPECT_EQ(e.object->objectId().objectPtr(), e.object);
        EXPECT_EQ(e.object->database(), db);
    }
    EXPECT_EQ(modelSpace()->ownerId().asIntId(), 1);
    EXPECT_EQ(layerZero()->ownerId().asIntId(), 2);
    EXPECT_TRUE(imp()->blockTable()->ownerId().isNull());
    EXPECT_EQ(db->clayer().asIntId(), 7);
    EXPECT_EQ(db->incIdCount(), 8);
}

TEST_F(DatabaseTest, WithoutDefaultRecordsNothingCanBeAppendedAndTheCallerIsTold)
{
    VyDbDatabase bare(false);
    // The counter stands at 5, so the model space and layer zero, ids 6 and 7 in a full database,
    // have not been made.
    EXPECT_EQ(bare.ImpDb()->idCounter(), 5);
    EXPECT_TRUE(bare.clayer().isNull());
    auto* e = new TestEntity();
    DbObjectId id(42);
    // A refused append must leave both arguments alone: the caller's id keeps its 42 and the
    // entity gets no id. The entity still belongs to the caller, who deletes it.
    EXPECT_EQ(bare.addWqDbEntity(id, e), Ncad::eKeyNotFound);
    EXPECT_EQ(id.asIntId(), 42);
    EXPECT_TRUE(e->objectId().isNull());
    delete e;
}

TEST_F(DatabaseTest, AnErasedModelSpaceRefusesEntities)
{
    modelSpace()->erase(1);
    auto* e = new TestEntity();
    // An erased model space has a status of its own, apart from the eKeyNotFound of a database
    // that has none. The entity stays with the caller here as well.
    EXPECT_EQ(db->addWqDbEntity(e), Ncad::eRecordErased);
    EXPECT_TRUE(e->objectId().isNull());
    delete e;
}

TEST_F(DatabaseTest, AppendedEntitiesGetConsecutiveIdsOwnerAndCurrentLayer)
{
    // The layer is added before any entity and takes id 8, which moves the entities to 9, 10 and
    // 11.
    VyDbLayerTableRecord* walls = addLayer(L"walls"); // id 8
    db->setClayer(walls->objectId());
    TestEntity* a = addEntity();
    TestEntity* b = addEntity();
    TestEntity* c = addEntity();
    const TestEntity* expected[] = {a, b, c};
    const WqArray<QnDbEntity*>& list = modelSpace()->entities();
    ASSERT_EQ(list.length(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i], expected[i]);
        EXPECT_EQ(list[i]->objectId().asIntId(), 9 + i);
        EXPECT_EQ(list[i]->ownerId().asIntId(), 6);
        EXPECT_EQ(list[i]->layerId().asIntId(), 8);
        EXPECT_EQ(list[i]->database(), db);
    }
    // An entity with a layer of its own keeps it.
    auto* own = new TestEntity();
    // The layer is set before the append, because the append gives an entity without one the
    // current layer, here 8.
    own->setLayer(layerZero()->objectId());
    db->addWqDbEntity(own);
    EXPECT_EQ(own->layerId().asIntId(), 7);
    EXPECT_STREQ(own->layer(), L"0");
}

TEST_F(DatabaseTest, AppendingFillsThePendingLists)
{
    // Emptied first so that the counts below come from this one append and not from the setting up
    // of the database.
    imp()->pendingModifiedObjects().clear();
    std::vector<std::string> log;
    // The database deletes its reactors when it is destroyed, so this one is not deleted here.
    db->addReactor(new LogDbReactor(&log));
    DbObjectId id;
    auto* e = new TestEntity();
    ASSERT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
    EXPECT_EQ(id.asIntId(), 8);
    EXPECT_EQ(imp()->pendingAddedEntities().count(id), 1u);
    EXPECT_EQ(imp()->pendingModifiedEntities().count(id), 1u);
    EXPECT_EQ(imp()->pendingModifiedObjects().count(DbObjectId(6)), 1u);
    EXPECT_EQ(imp()->pendingModifiedObjects().count(DbObjectId(1)), 1u);
    // objectAppended before entering, objectModified at each close: entity,
    // model space, block table.
    const std::vector<std::string> expected = {"appended:8", "modified:8", "modified:6",
                                               "modified:1"};
    EXPECT_EQ(log, expected);

    // The lists are keyed by id. The second append closes the model space and the block table
    // again, but ids 6 and 1 are already entered, so the objects stay at two while the added
    // entities grow to two.
    addEntity();
    EXPECT_EQ(imp()->pendingModifiedObjects().size(), 2u); // block table only once
    EXPECT_EQ(imp()->pendingAddedEntities().size(), 2u);
}

// The last object reuses id 10 and is refused, so objects[1], the first to bring that id, stays in
// place. Entered as 30, 10, 20, the ids come back as 10, 20, 30.
TEST_F(DatabaseTest, PendingMapsKeepTheFirstEntryPerIdInAscendingOrder)
{
    struct Case {
        long id;
        Ncad::ErrorStatus status;
    } cases[] = {{30, Ncad::eOk}, {10, Ncad::eOk}, {20, Ncad::eOk}, {10, Ncad::eAlreadyInDb}};
    TestObject objects[4];
    imp()->pendingAddedObjects().clear();
    for (int i = 0; i < 4; ++i) {
        // Binding gives number and address by hand, so the objects can be entered without being
        // appended to a record.
        objects[i].objectId().bind(cases[i].id, &objects[i]);
        EXPECT_EQ(imp()->addPendingAddedObject(&objects[i]), cases[i].status);
    }
    EXPECT_EQ(imp()->pendingAddedObjects().orderedIds(), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(imp()->pendingAddedObjects().at(DbObjectId(10)), &objects[1]);
    // The list holds the addresses of objects on this stack. It is emptied before they go out of
    // scope, because the database outlives them.
    imp()->pendingAddedObjects().clear();
}

TEST_F(DatabaseTest, PendingListsHandEachIdOnceInAscendingOrderWhateverTheEntryOrder)
{
    // Starts from empty lists, so the hand-over at the end holds just what this test enters.
    db->ClearArray();
    TestEntity* e[4];
    for (TestEntity*& x : e)
        x = addEntity(); // ids 8 to 11
    imp()->pendingModifiedEntities().clear();
    // Closed for write out of id order, some more than once; one entity
    // leaves the database before the hand-over.
    for (int i : {3, 0, 3, 2, 1, 0, 2}) {
        // Closing an object that is open for write is what enters it, so the mode is set before
        // each close. The seven closes touch four entities and leave four entries.
        e[i]->setOpenMode(WqDb::kForWrite);
        e[i]->close();
    }
    EXPECT_EQ(imp()->pendingModifiedEntities().size(), 4u);
    // Forgetting e[2], id 10, has to take it out of the added list as well as the modified one;
    // otherwise the model would be handed an entity that has left the database.
    imp()->forgetEntity(e[2]);
    EXPECT_EQ(imp()->pendingModifiedEntities().count(e[2]->objectId()), 0u);
    EXPECT_EQ(imp()->pendingAddedEntities().orderedIds(), (std::vector<int32_t>{8, 9, 11}));

    // Many ids entered from the top down, then entered again by other
    // objects: the first object of each id stays.
    constexpr int kCount = 3000;
    std::unique_ptr<TestObject[]> first(new TestObject[kCount]);
    std::unique_ptr<TestObject[]> again(new TestObject[kCount]);
    imp()->pendingAddedObjects().clear();
    for (int i = kCount - 1; i >= 0; --i) {
        // Ids 1000 to 3999 stay clear of the entities' 8 to 11 and of the default records.
        first[i].objectId().bind(1000 + i, &first[i]);
        ASSERT_EQ(imp()->addPendingAddedObject(&first[i]), Ncad::eOk) << i;
    }
    for (int i = 0; i < kCount; i += 7) {
        again[i].objectId().bind(1000 + i, &again[i]);
        ASSERT_EQ(imp()->addPendingAddedObject(&again[i]), Ncad::eAlreadyInDb) << i;
    }
    // Index 700 is a multiple of 7, so id 1700 is one of those offered twice, and the object
    // entered first must still be there.
    EXPECT_EQ(imp()->pendingAddedObjects().at(DbObjectId(1000L + 700)), &first[700]);

    FakeModel model;
    db->setGsModel(&model);
    imp()->passPendingLists();
    // The same three ids come twice, once from the added list and once from the modified list. Id
    // 10 is in neither.
    EXPECT_EQ(model.handedEntities, (std::vector<long>{8, 9, 11, 8, 9, 11}));
    ASSERT_EQ(model.handedObjects.size(), size_t(kCount) + 2); // model space, block table
    // Ids 1 and 6 come first, so id 1000 + i is found at place 2 + i: 1000 at 2 and 3999 at 3001.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(model.handedObjects[2 + size_t(i)], 1000 + i) << i;
    // The test objects are freed on leaving this test, so no pending entry may still point to one.
    EXPECT_FALSE(imp()->hasPending());
}

// A close inside the model's call enters the object anew. The lists therefore have to be emptied
// before the model is called; emptying them afterwards would drop these new entries, and the
// changes behind them would not reach the model next time.
TEST_F(DatabaseTest, ObjectsClosedForWriteWhileHandedOverArePendingAfterwards)
{
    // As the graphics module does: the handed objects are closed, still
    // open for write, after the model took the list.
    struct ClosingModel : FakeModel {
        using FakeModel::DealEntArrRelation;
        // Overriding one overload hides the others of the same name, which is why the using line
        // above brings the base's back.
        bool DealEntArrRelation(std::vector<QnDbObject*>& objects) override
        {
            // The base call gets the vector by non-const reference and may change it, so the
            // objects to close are copied first.
            const std::vector<QnDbObject*> handed = objects;
            const bool any = FakeModel::DealEntArrRelation(objects);
            for (QnDbObject* o : handed) {
                o->setOpenMode(WqDb::kForWrite);
                o->close();
            }
            return any;
        }
    } model;
    db->ClearArray();
    addEntity();
    db->setGsModel(&model);
    imp()->passPendingLists();
    EXPECT_EQ(model.handedObjects, (std::vector<long>{1, 6}));
    EXPECT_EQ(imp()->pendingModifiedObjects().orderedIds(), (std::vector<int32_t>{1, 6}));
    EXPECT_TRUE(imp()->pendingAddedEntities().empty());
}

// Appending an entity that already has an id puts it in the list a second time without a new id.
// Code that walks entities() can therefore meet the same object twice.
TEST_F(DatabaseTest, AnEntityWithAnIdIsListedAgainUnchanged)
{
    TestEntity* e = addEntity();
    ASSERT_EQ(modelSpace()->appendDbEntity(e), Ncad::eOk);
    EXPECT_EQ(e->objectId().asIntId(), 8);
    EXPECT_EQ(modelSpace()->entities().length(), 2);
    // Destroying the database deletes the twice-listed entity once (ASan).
}

TEST_F(DatabaseTest, HandOverGoesToTheModelOfTheCurrentViewOnly)
{
    addEntity();
    const size_t modified = imp()->pendingModifiedObjects().size();
    // No model is set for the current view yet. The entries must stay pending until there is one,
    // as dropping them would leave a later model without this entity.
    imp()->announceAdded();
    imp()->passPendingLists();
    EXPECT_EQ(imp()->pendingAddedEntities().size(), 1u);
    EXPECT_EQ(imp()->pendingModifiedObjects().size(), modified);

    FakeModel model;
    FakeModel other;
    db->setGsModel(&model);
    db->setGsModel(&other); // the first model of a view name stays
    EXPECT_EQ(db->gsModel(), &model);
    imp()->announceAdded();
    imp()->passPendingLists();
    imp()->collectEntities();
    EXPECT_FALSE(imp()->hasPending());
    EXPECT_EQ(model.onadds, 2 + 1); // "*Model3D", layer "0", the entity
    // Entity 8 waited in both the added and the modified list, so it is handed over once from
    // each.
    EXPECT_EQ(model.handedEntities, (std::vector<long>{8, 8}));
    EXPECT_EQ(other.onadds, 0);
    EXPECT_EQ(imp()->modelEntities().length(), 1);
}

// The setter changes the caller's own string, so a caller that still needs the text as typed has
// to keep a copy. The space between the words stays. No model is registered under FRONT VIEW,
// hence the null at the end.
TEST_F(DatabaseTest, ViewNameIsTrimmedAndUpperCasedInPlace)
{
    CString name(L"  front view ");
    db->setCurViewName(name);
    EXPECT_STREQ(name.c_str(), L"FRONT VIEW");
    EXPECT_STREQ(db->getCurViewName().c_str(), L"FRONT VIEW");
    EXPECT_EQ(db->gsModel(), nullptr);
}

TEST_F(DatabaseTest, ReactorsAddedTwiceHearTwiceAndAreDeletedOnce)
{
    std::vector<std::string> log;
    int deaths = 0;
    auto* reactor = new LogDbReactor(&log, &deaths);
    auto* stranger = new LogDbReactor(&log, &deaths);
    {
        // The inner block ends the database while log and deaths still exist, so the reactor's
        // destruction can be counted.
        VyDbDatabase local(true);
        local.addReactor(reactor);
        local.addReactor(reactor);
        local.removeReactor(stranger); // never added: nothing happens
        auto* e = new TestEntity();
        local.addWqDbEntity(e);
        EXPECT_EQ(std::count(log.begin(), log.end(), "appended:8"), 2);
    }
    // Deleting once per registration would free the same reactor twice. The stranger was not
    // registered, so the database leaves it to the test.
    EXPECT_EQ(deaths, 1);
    delete stranger;
}

TEST_F(DatabaseTest, UpdateExtUsesVisibleLiveEntitiesOnly)
{
    TestEntity* a = addEntity();
    TestEntity* b = addEntity();
    TestEntity* hidden = addEntity();
    a->hasBox = true;
    a->box = QnDbExtents(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    b->hasBox = true;
    b->box = QnDbExtents(QnGePoint(-3, 2, 0), QnGePoint(-1, 5, 4));
    hidden->hasBox = true;
    // Far outside the other two boxes: if the hidden entity were counted, the maximum would be 200
    // on each axis.
    hidden->box = QnDbExtents(QnGePoint(100, 100, 100), QnGePoint(200, 200, 200));
    hidden->setVisibility(WqDb::kInvisible);
    imp()->collectEntities();
    db->updateExt();
    // Merging 0..1 with -3..-1 in x gives a minimum of -3, and 1 with 5 in y a maximum of 5.
    EXPECT_EQ(db->extmin().x, -3.0);
    EXPECT_EQ(db->extmin().y, 0.0);
    EXPECT_EQ(db->extmax().y, 5.0);
    EXPECT_EQ(db->extmax().z, 4.0);

    // Growing by a point inside changes nothing.
    db->setExtmax(QnGePoint(0, 1, 1));
    // The maximum was 1,5,4 and the point given is 0,1,1, smaller on each axis. The setter widens
    // the extents and does not pull a corner back.
    EXPECT_EQ(db->extmax().x, 1.0);
    EXPECT_EQ(db->extmax().y, 5.0);
}

TEST_F(DatabaseTest, UpdateExtStartsFromTheFirstEntityWithBounds)
{
    // The first visible entity has no bounds: the extents are those of the
    // later ones alone, not widened from what the database held before.
    addEntity();
    TestEntity* a = addEntity();
    TestEntity* b = addEntity();
    a->hasBox = true;
    a->box = QnDbExtents(QnGePoint(10, 10, 10), QnGePoint(11, 12, 13));
    b->hasBox = true;
    b->box = QnDbExtents(QnGePoint(9, 10, 10), QnGePoint(10, 11, 11));
    // Wider than both boxes below, so extents merged with the old ones would show up as -100 and
    // 100.
    db->setExtmin(QnGePoint(-100, -100, -100));
    db->setExtmax(QnGePoint(100, 100, 100));
    imp()->collectEntities();
    db->updateExt();
    EXPECT_EQ(db->extmin().x, 9.0);
    EXPECT_EQ(db->extmin().y, 10.0);
    EXPECT_EQ(db->extmin().z, 10.0);
    EXPECT_EQ(db->extmax().x, 11.0);
    EXPECT_EQ(db->extmax().y, 12.0);
    EXPECT_EQ(db->extmax().z, 13.0);
}

// For relevance an empty array is an error and not a call with nothing to do, so callers have to
// expect this status.
TEST_F(DatabaseTest, AdoptingAnEmptyArrayIsRefused)
{
    WqArray<QnDbEntity*> none;
    EXPECT_EQ(db->relevance(none), Ncad::eInvalidInput);
}

TEST_F(DatabaseTest, OwnerFormAppendsToTheNamedRecordOrSaysWhyNot)
{
    DbObjectId owner = modelSpace()->objectId();
    auto* e = new TestEntity();
    DbObjectId id;
    EXPECT_EQ(db->addWqDbEntity(id, e, owner), Ncad::eOk);
    EXPECT_EQ(id.asIntId(), 8);

    auto* orphan = new TestEntity();
    DbObjectId nothing;
    EXPECT_EQ(db->addWqDbEntity(orphan, nothing), Ncad::eInvalidInput);
    // Without a current document record the owner id cannot be opened, so the owner that worked
    // above is now refused. After either refusal the orphan has no id and is still the caller's to
    // delete.
    link.active = false;
    EXPECT_EQ(db->addWqDbEntity(orphan, owner), Ncad::eInvalidInput);
    EXPECT_TRUE(orphan->objectId().isNull());
    delete orphan;
}

} // namespace
