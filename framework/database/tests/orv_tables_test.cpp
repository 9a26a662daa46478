// Symbol tables, layer and block tables, their iterators and id resolution.
#include <vector>

#include "QnDbMemoryFiler.h"
#include "VyDbOpen.h"
#include "orv_support.h"

namespace {

// Checks how the layer and block tables take in, look up, walk and destroy their records, and how
// a bare id number is bound to the object it belongs to. Each test runs on the fixture's fresh
// database, whose records already hold numbers up to 7, so the first entity added gets 8. Records
// and entities handed over with success belong to the database, while iterators and refused
// records are deleted by the test itself. The last two tests delete the database in the test body,
// because what they observe is the destruction.
class TablesTest : public OrvDbTest {};

TEST_F(TablesTest, LookupIgnoresCaseAndFindsALiveRecordBeforeAnErasedOne)
{
    VyDbLayerTable* layers = imp()->layerTable();
    VyDbLayerTableRecord* first = addLayer(L"Rock");
    first->erase(1);
    // A live record of the same name is accepted and listed after it; a
    // look-up by name answers it, not the erased one before it.
    VyDbLayerTableRecord* second = addLayer(L"ROCK");
    // A name whose only record is erased.
    VyDbLayerTableRecord* gone = addLayer(L"Soil");
    gone->erase(1);

    // A null record stands for a failed look-up: the pointer answered must then be null and the id
    // answered must be 0.
    struct Case {
        const wchar_t* name;
        bool openErased;
        Ncad::ErrorStatus status;
        VyDbLayerTableRecord* record;
    } cases[] = {
        {L"rock", false, Ncad::eOk, second},
        {L"RoCk", true, Ncad::eOk, second},
        {L"soil", false, Ncad::eRecordErased, nullptr},
        {L"SOIL", true, Ncad::eOk, gone},
        {L"0", false, Ncad::eOk, layerZero()},
        {L"sand", false, Ncad::eKeyNotFound, nullptr},
    };
    for (const Case& c : cases) {
        VyDbLayerTableRecord* found = first; // must be overwritten
        EXPECT_EQ(layers->getAt(c.name, found, WqDb::kForWrite, c.openErased), c.status);
        EXPECT_EQ(found, c.record);
        // The id starts at 99 so that a failed look-up has to reset it; a value left alone would
        // show up as 99 instead of 0.
        DbObjectId id(99);
        EXPECT_EQ(layers->getAt(c.name, id, c.openErased), c.status);
        EXPECT_EQ(id.asIntId(), c.record ? c.record->objectId().asIntId() : 0);
    }
    // The look-ups that found this record asked for kForWrite, and the record keeps that mode
    // afterwards.
    EXPECT_EQ(second->openMode(), WqDb::kForWrite);
    EXPECT_TRUE(layers->has(L"rOCK"));
    EXPECT_TRUE(layers->has(second->objectId()));
    // Asking by id follows the same rule as asking by name: an erased record does not count as
    // present.
    EXPECT_FALSE(layers->has(first->objectId()));
    EXPECT_FALSE(layers->has(L"soil"));
}

TEST_F(TablesTest, AddRefusesLiveDuplicatesAndTablesOutsideADatabase)
{
    VyDbLayerTable* layers = imp()->layerTable();
    auto* dup = new VyDbLayerTableRecord();
    dup->setName(L"0");
    EXPECT_EQ(layers->add(dup), Ncad::eDuplicateRecordName);
    // A refused record gets no id and is not taken over, so the test has to delete it.
    EXPECT_TRUE(dup->objectId().isNull());
    delete dup;

    VyDbLayerTable loose;
    auto* rec = new VyDbLayerTableRecord();
    rec->setName(L"x");
    // Starts non-null, so the check below proves that the refusal clears the caller's id.
    DbObjectId id(5);
    EXPECT_EQ(loose.add(id, rec), Ncad::eNoDatabase);
    EXPECT_TRUE(id.isNull());
    delete rec;

    // The same record twice: listed twice, deleted once with the table.
    VyDbLayerTableRecord* twice = addLayer(L"twice");
    EXPECT_EQ(layers->add(twice), Ncad::eOk);
    // Layer "0" plus the two entries of the same record make 3; the name check does not refuse a
    // record that is already listed.
    EXPECT_EQ(layers->numRecords(), 3);
}

TEST_F(TablesTest, IteratorOnEmptyTableAndSeekMisses)
{
    VyDbLayerTable empty;
    VyDbLayerTableIterator* it = nullptr;
    empty.newIterator(it, true, true);
    it->start(true, true);
    EXPECT_TRUE(it->done());
    // Starting from the far end puts the index at length - 1, which is -1 for an empty table. The
    // direction is a separate state, so the walk is not done although there is no record to get.
    it->start(false, true);
    EXPECT_EQ(it->Index(), -1);
    EXPECT_FALSE(it->done()); // still walking forward
    VyDbLayerTableRecord* rec = nullptr;
    EXPECT_EQ(it->getRecord(rec, WqDb::kForRead), Ncad::eBadVersion);
    // Stepping backward turns the direction round, and -1 then lies past the end of the walk.
    it->step(false, true);
    EXPECT_TRUE(it->done());
    delete it;

    VyDbSymbolTableIterator* sit = nullptr;
    // The cast picks the base table's newIterator, which hands out the general iterator with seek
    // and seekto.
    static_cast<VyDbSymbolTable*>(imp()->layerTable())->newIterator(sit, true, true);
    EXPECT_EQ(sit->seek(DbObjectId(1234)), Ncad::eRecordNotFound);
    EXPECT_EQ(sit->Index(), -1);
    // Number 7 is layer "0", the sole record here, so it sits at index 0 and seekto(1) is already
    // one past the end.
    EXPECT_EQ(sit->seek(DbObjectId(7)), Ncad::eOk);
    EXPECT_EQ(sit->Index(), 0);
    EXPECT_EQ(sit->seekto(1), Ncad::eOutOfRange);
    delete sit;
}

TEST_F(TablesTest, IteratorsSkipErasedRecordsOnlyWhenAsked)
{
    // Erasing marks the record but leaves it in the table's list, which is why the second pass
    // still meets "a" between the others.
    addLayer(L"a")->erase(1);
    addLayer(L"b");
    for (bool skip : {true, false}) {
        VyDbLayerTableIterator* it = nullptr;
        imp()->layerTable()->newIterator(it, true, skip);
        std::vector<std::wstring> names;
        // start and step get no arguments here, so the flag given to newIterator decides whether
        // erased records are passed over.
        for (it->start(); !it->done(); it->step()) {
            VyDbLayerTableRecord* rec = nullptr;
            ASSERT_EQ(it->getRecord(rec, WqDb::kForRead), Ncad::eOk);
            names.push_back(rec->name());
        }
        delete it;
        if (skip)
            EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"b"}));
        else
            EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"a", L"b"}));
    }
}

TEST_F(TablesTest, RelevanceResolvesNumbersReadFromFiles)
{
    VyDbLayerTable* layers = imp()->layerTable();
    VyDbLayerTable empty;
    DbObjectId bound = layerZero()->objectId();
    // The status alone does not tell whether the id now has an object: eAlreadyInDb is expected
    // once with a pointer and once, for the empty table, without. That is why resolved is a column
    // of its own.
    struct Case {
        VyDbSymbolTable* table;
        DbObjectId id;
        Ncad::ErrorStatus status;
        bool resolved;
    } cases[] = {
        {layers, DbObjectId(7), Ncad::eIdBoundByTable, true},
        {layers, DbObjectId(0L), Ncad::eInvalidInput, false},
        {layers, bound, Ncad::eAlreadyInDb, true},
        {layers, DbObjectId(6), Ncad::eInvalidInput, false}, // a block record's number
        {&empty, DbObjectId(7), Ncad::eAlreadyInDb, false},
    };
    // Taken by reference because relevance writes the object into the id, and the first case is
    // looked at again after the loop.
    for (Case& c : cases) {
        EXPECT_EQ(c.table->relevance(c.id), c.status);
        EXPECT_EQ(!c.id.isPtNULL(), c.resolved);
    }
    EXPECT_EQ(cases[0].id.objectPtr(), layerZero());
}

TEST_F(TablesTest, LayerDefaultsAndLockTransparency)
{
    VyDbLayerTableRecord* zero = layerZero();
    EXPECT_FALSE(zero->isFrozen() || zero->isOff() || zero->isLocked() || zero->isHidden() ||
                 zero->isReconciled() || zero->isHighlight() || zero->isWink() || zero->isInUse());
    EXPECT_EQ(zero->trans(), 0);
    EXPECT_EQ(zero->color().red(), 0);
    EXPECT_EQ(zero->color().ColorIndex(), 0);
    EXPECT_STREQ(zero->description(), L"");
    EXPECT_TRUE(zero->materialId().isNull());

    zero->setTrans(33);
    zero->setIsLocked(true);
    // Locking replaces the transparency with 60, whatever was set before; the 33 is gone.
    EXPECT_EQ(zero->trans(), 60);
    zero->setTrans(12);
    zero->setIsLocked(false);
    // Unlocking sets it to 0 and brings back neither the 12 set while locked nor the earlier 33.
    EXPECT_EQ(zero->trans(), 0);

    VyDbLayerTableIterator* it = nullptr;
    imp()->layerTable()->newIterator(it);
    it->setSkipHidden(true);
    it->setSkipReconciled(true);
    EXPECT_FALSE(it->getSkipHidden());
    EXPECT_TRUE(it->getSkipReconciled());
    delete it;
}

TEST_F(TablesTest, LayerColourRedrawsItsModelSpaceEntitiesUnlessLocked)
{
    VyDbLayerTableRecord* rock = addLayer(L"rock");
    TestEntity* onRock[3];
    for (auto*& e : onRock) {
        e = addEntity();
        e->setLayer(rock->objectId());
    }
    TestEntity* elsewhere = addEntity();
    // Adding the entities and moving them to the layer may already have queued them, so the set is
    // emptied to leave just what the colour change puts in.
    imp()->pendingModifiedEntities().clear();

    rock->setColor(VyDbCmColor(10, 20, 30));
    EXPECT_EQ(rock->color().ColorIndex(), 260);
    EXPECT_EQ(imp()->pendingModifiedEntities().size(), 3u);
    for (auto* e : onRock)
        EXPECT_EQ(imp()->pendingModifiedEntities().count(e->objectId()), 1u);
    EXPECT_EQ(imp()->pendingModifiedEntities().count(elsewhere->objectId()), 0u);

    imp()->pendingModifiedEntities().clear();
    // Locked after the set was emptied, so the check below covers both steps: neither the locking
    // nor the colour change may queue an entity.
    rock->setIsLocked(true);
    rock->setColor(VyDbCmColor(1, 1, 1));
    EXPECT_TRUE(imp()->pendingModifiedEntities().empty());
}

TEST_F(TablesTest, RelevanceEntityFindsFirstMiddleLastAndNothingElse)
{
    TestEntity* e[5];
    for (auto*& x : e)
        x = addEntity(); // ids 8 to 12
    VyDbBlockTableRecord* model = modelSpace();
    // The first, middle and last entity of the list, then the numbers just above and just below
    // its range; 7 exists, but as a layer.
    struct Case {
        long number;
        QnDbEntity* expected;
    } cases[] = {{8, e[0]}, {10, e[2]}, {12, e[4]}, {13, nullptr}, {7, nullptr}};
    for (const Case& c : cases) {
        DbObjectId id(c.number);
        EXPECT_EQ(model->relevanceEntity(id), c.expected != nullptr) << c.number;
        EXPECT_EQ(id.objectPtr(), c.expected);
        // The number stays as it was on a miss too, so the caller can still try the id elsewhere.
        EXPECT_EQ(id.asIntId(), c.number);
    }
    DbObjectId alreadyBound = e[1]->objectId();
    // The answer is true just when this call did the binding; an id that already has its object
    // gives false.
    EXPECT_FALSE(model->relevanceEntity(alreadyBound));

    DbObjectId viaTable(11);
    // The block table looks through its records for the entity and answers a status instead of a
    // bool.
    EXPECT_EQ(imp()->blockTable()->relevanceEntity(viaTable), Ncad::eOk);
    EXPECT_EQ(viaTable.objectPtr(), e[3]);
}

TEST_F(TablesTest, RelevanceEntityWorksWhenIdsAreNotAscending)
{
    // Entities that already carry ids come in the order 12, 8, 10, 9, 11.
    auto* pile = new VyDbBlockTableRecord();
    pile->setName(L"pile");
    ASSERT_EQ(imp()->blockTable()->add(pile), Ncad::eOk);
    const long order[] = {12, 8, 10, 9, 11};
    TestEntity* e[5];
    for (int i = 0; i < 5; ++i) {
        e[i] = new TestEntity();
        // Bound before the append, so the record keeps the given number instead of handing out a
        // new one.
        e[i]->objectId().bind(order[i], e[i]);
        ASSERT_EQ(pile->appendDbEntity(e[i]), Ncad::eOk);
    }
    for (int i = 0; i < 5; ++i) {
        DbObjectId id(order[i]);
        EXPECT_TRUE(pile->relevanceEntity(id)) << order[i];
        EXPECT_EQ(id.objectPtr(), e[i]);
    }
    DbObjectId missing(13L);
    EXPECT_FALSE(pile->relevanceEntity(missing));
}

TEST_F(TablesTest, EntityIteratorAndSeek)
{
    TestEntity* a = addEntity();
    TestEntity* b = addEntity();
    b->erase(1);
    TestEntity* c = addEntity();
    VyDbBlockTableRecordIterator* it = nullptr;
    // With skipping on, the iterator's own list leaves out erased entities: it holds a and c, so c
    // is at index 1 and not 2.
    modelSpace()->newIterator(it, true, true);
    std::vector<QnDbEntity*> seen;
    for (it->start(); !it->done(); it->step()) {
        QnDbEntity* e = nullptr;
        it->getEntity(e, WqDb::kForRead);
        seen.push_back(e);
    }
    EXPECT_EQ(seen, (std::vector<QnDbEntity*>{a, c}));
    // A failed seek also drops the position to -1, and getEntity then answers eOutOfRange until a
    // later seek succeeds.
    EXPECT_EQ(it->seek(b), Ncad::eSeekNotFound);
    EXPECT_EQ(it->Index(), -1);
    QnDbEntity* none = nullptr;
    EXPECT_EQ(it->getEntity(none, WqDb::kForRead), Ncad::eOutOfRange);
    EXPECT_EQ(it->seek(c->objectId()), Ncad::eOk);
    EXPECT_EQ(it->Index(), 1);
    delete it;
    modelSpace()->newIterator(it, true, false);
    EXPECT_EQ(it->length(), 3);
    delete it;
}

TEST_F(TablesTest, DeletingABlockRecordDeletesItsEntities)
{
    int deaths = 0;
    // Adds to the counter on each destruction, so the pointer has to be set before the entity can
    // be deleted.
    struct Counted : TestEntity {
        int* d = nullptr;
        ~Counted() override { ++*d; }
    };
    auto* record = new VyDbBlockTableRecord();
    record->setName(L"scratch");
    ASSERT_EQ(imp()->blockTable()->add(record), Ncad::eOk);
    for (int i = 0; i < 2; ++i) {
        auto* e = new Counted();
        e->d = &deaths;
        record->appendDbEntity(e);
    }
    record->appendDbEntity(record->entities()[0]); // listed twice
    // Detach from the table and delete directly.
    imp()->blockTable()->ClearArrayNoFree(); // the block table keeps its list
    // Model space and the scratch record are both still listed, so deleting the database reaches
    // the entities through them.
    EXPECT_EQ(imp()->blockTable()->numRecords(), 2);
    delete db;
    // The fixture and the host services both still hold the old pointer; clearing them keeps the
    // teardown from using a deleted database.
    db = nullptr;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    // The record lists three entries but only two objects, and each object dies once.
    EXPECT_EQ(deaths, 2);
}

TEST_F(TablesTest, ABlockRecordDeletesItsEntitiesInListOrderEachOnce)
{
    struct Tagged : TestEntity {
        std::vector<int>* log = nullptr;
        int tag = 0;
        ~Tagged() override { log->push_back(tag); }
    };
    // The falling case tells list order from id order: deletion by ascending id would give 2, 1, 0
    // instead of 0, 1, 2.
    struct Case {
        const wchar_t* record;
        std::vector<int> listed;    // tags in list order
        std::vector<long> presetId; // per tag; 0 leaves the id to the record
        std::vector<int> deleted;   // tags in deletion order
    };
    const std::vector<Case> cases = {
        // Repeats: each entity goes once, at its first place.
        {L"repeats", {2, 0, 2, 3, 0, 1, 3}, {0, 0, 0, 0}, {2, 0, 3, 1}},
        // Ids falling along the list, no repeats: all go, in list order.
        {L"falling", {0, 1, 2}, {300, 200, 100}, {0, 1, 2}},
        // Ids handed out by the record: rising, all go in list order.
        {L"rising", {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}},
    };
    // Sized before the entities take addresses into it; growing it later would move the logs and
    // leave their pointers dangling.
    std::vector<std::vector<int>> logs(cases.size());
    for (size_t c = 0; c < cases.size(); ++c) {
        auto* record = new VyDbBlockTableRecord();
        record->setName(cases[c].record);
        ASSERT_EQ(imp()->blockTable()->add(record), Ncad::eOk);
        std::vector<Tagged*> made;
        for (size_t t = 0; t < cases[c].presetId.size(); ++t) {
            auto* e = new Tagged();
            e->log = &logs[c];
            e->tag = static_cast<int>(t);
            if (cases[c].presetId[t] != 0)
                e->objectId().bind(cases[c].presetId[t], e);
            made.push_back(e);
        }
        // For the first record the tags go in as 2, 0, 2, 3, 0, 1, 3; keeping the first place of
        // each leaves 2, 0, 3, 1.
        for (int t : cases[c].listed)
            record->appendDbEntity(made[static_cast<size_t>(t)]);
        // The list keeps repeats, 7 entries for 4 entities, so it is the deletion that must drop
        // them.
        ASSERT_EQ(record->entities().length(), static_cast<int>(cases[c].listed.size()));
    }
    // Destroys all three records in one go; with a log per record, the order among the records
    // does not affect the result.
    delete db;
    db = nullptr;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    for (size_t c = 0; c < cases.size(); ++c)
        EXPECT_EQ(logs[c], cases[c].deleted) << "record " << c;
}

} // namespace
