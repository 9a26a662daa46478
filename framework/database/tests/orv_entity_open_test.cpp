// Entities: properties, layer binding, bounds, filing; opening by id; round
// trips of every object class through the memory filer.
#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QnDbImpObject.h"
#include "QnDbMemoryFiler.h"
#include "VyDbBlockReference.h"
#include "VyDbOpen.h"
#include "orv_support.h"

namespace {

// Ids expected in these tests count on from 8 in the order things are added within a test, so
// inserting an entity or layer early in a test shifts the numbers checked after it.
class EntityTest : public OrvDbTest {};

TEST_F(EntityTest, ColourSettersUseComponentsOrPaletteIndex)
{
    TestEntity* e = addEntity();
    EXPECT_EQ(e->colorIndex(), 256); // new entities are by layer: white, named so
    EXPECT_EQ(e->color().red(), 255);
    EXPECT_EQ(e->color().green(), 255);
    EXPECT_EQ(e->color().blue(), 255);
    EXPECT_FALSE(e->color().IsAvailColor());
    EXPECT_STREQ(e->color().storedName(), L"ByLayer");
    VyDbCmColor byLayer;
    byLayer.SetColorIndex(256);
    // setColor goes by the components and looks the index up afresh. White is found at 7, so the
    // 256 carried by the argument is lost and the entity is no longer by layer. Going through
    // setColorIndex keeps the number given, as the 300 below shows.
    e->setColor(byLayer);
    EXPECT_EQ(e->colorIndex(), 7);
    e->setColorIndex(300);
    EXPECT_EQ(e->colorIndex(), 300);
    EXPECT_EQ(e->color().red(), 255);
    EXPECT_STREQ(e->color().colorNameForDisplay(), L"300");
}

TEST_F(EntityTest, LayerByUnopenableIdAnswers3ButKeepsTheId)
{
    TestEntity* e = addEntity();
    // No object stands behind id 55, so the layer cannot be opened and its name stays empty. The
    // failure status does not undo the assignment: the entity holds the new id afterwards.
    EXPECT_EQ(e->setLayer(DbObjectId(55L)), Ncad::eInvalidInput);
    EXPECT_EQ(e->layerId().asIntId(), 55);
    EXPECT_STREQ(e->layer(), L"");
    addLayer(L"Sand");
    // The layer was added as Sand and is found as SAND, so names are matched without regard to
    // case.
    EXPECT_EQ(e->setLayer(L"SAND"), Ncad::eOk);
    EXPECT_EQ(e->layerId().asIntId(), 9);       // entity 8, then the layer
    // The status is eOk for an unknown name too. Whether the layer exists can be told from the id,
    // which is null here, and not from the return value.
    EXPECT_EQ(e->setLayer(L"clay"), Ncad::eOk); // unknown: name kept, id emptied
    EXPECT_STREQ(e->layer(), L"clay");
    EXPECT_TRUE(e->layerId().isNull());
}

TEST_F(EntityTest, LayerNameKeepsAtMost127CharactersAndMayBeSetFromItself)
{
    TestEntity* e = addEntity();
    // 127 characters ending in 'z', then more that must be cut away.
    std::wstring name(126, L'a');
    // The z marks the last character to be kept: a cut one place too early loses it, a cut too
    // late lets the t of the tail through.
    name += L'z';
    const std::wstring kept = name;
    name += L"tail";
    EXPECT_EQ(e->setLayer(name.c_str()), Ncad::eOk);
    EXPECT_EQ(std::wstring(e->layer()), kept);

    // Setting the name it already holds keeps it intact.
    e->ImpObject()->setLayerName(e->layer());
    // The argument was the record's own name, so its text has to stay alive until the new name has
    // been taken. Letting go of the old name first would leave nothing to read from.
    EXPECT_EQ(std::wstring(e->layer()), kept);
    e->ImpObject()->setLayerName(L"P");
    EXPECT_STREQ(e->layer(), L"P");
    // Null counts as no name, and layer() still answers with an empty string that can be read, not
    // with null.
    e->ImpObject()->setLayerName(nullptr);
    EXPECT_STREQ(e->layer(), L"");
}

// Records holding the same layer name share it, yet each changes or drops
// its own without touching the others'.
TEST(LayerNameTest, RecordsShareANameAndStillChangeItAlone)
{
    auto a = std::make_unique<QnDbImpObject>();
    auto b = std::make_unique<QnDbImpObject>();
    const std::wstring name = L"Sand";
    a->setLayerName(name.c_str());
    b->setLayerName(L"Sand");
    // This compares addresses, not text: equal names given from different buffers must lead to one
    // block. The check after it shows that the block is a copy, so the caller's string may go
    // away.
    EXPECT_EQ(a->layerName(), b->layerName()); // one block for both
    EXPECT_NE(a->layerName(), name.c_str());

    // Renaming b has to move it to another block. Writing into the shared one would rename a as
    // well.
    b->setLayerName(L"Clay");
    EXPECT_STREQ(a->layerName(), L"Sand");
    EXPECT_STREQ(b->layerName(), L"Clay");
    b->setLayerName(a->layerName());
    a.reset(); // the name outlives the record that first held it
    EXPECT_STREQ(b->layerName(), L"Sand");
    // Cut at 127 characters, the name is shared with one given at that length.
    const std::wstring longName(130, L'q');
    b->setLayerName(longName.c_str());
    QnDbImpObject c;
    c.setLayerName(longName.substr(0, 127).c_str());
    // The texts given have 130 and 127 characters but come to the same name after the cut, so both
    // records must end up on one block.
    EXPECT_EQ(c.layerName(), b->layerName());
    EXPECT_EQ(std::wcslen(c.layerName()), 127u);
    b.reset();
    c.setLayerName(L"");
    EXPECT_STREQ(c.layerName(), L"");
    // A name let go by every record is made anew, from the text given.
    QnDbImpObject d;
    // The last holder of this name gave it up when b took the long one, so the record must not be
    // led to the old block.
    d.setLayerName(L"Sand");
    EXPECT_STREQ(d.layerName(), L"Sand");
}

// Records made, renamed and deleted on several threads at once, over a few
// shared names: every record reads the name it was last given.
TEST(LayerNameTest, RecordsOnSeveralThreadsTakeAndLetGoSharedNames)
{
    // Four names for four threads with sixteen records each, so the same name is constantly taken
    // and let go by several threads.
    const wchar_t* const names[] = {L"0", L"Sand", L"Clay", L"Gravel"};
    // Shared by the threads, hence atomic. Mismatches are counted while the threads run and
    // asserted once, after they have been joined.
    std::atomic<int> wrong{0};
    auto work = [&](int seed) {
        // Each thread has records of its own, so the names behind them are what the threads share.
        // The given list remembers the index of the name each record last took, or -1 when there
        // is no record.
        std::vector<std::unique_ptr<QnDbImpObject>> records(16);
        std::vector<int> given(records.size(), -1);
        // A different start for each thread makes their steps differ, yet repeats the same steps
        // in every run. Unsigned arithmetic wraps round on overflow, which this generator relies
        // on.
        unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
        for (int step = 0; step < 20000; ++step) {
            state = state * 1103515245u + 12345u;
            // The slot and the name come from the higher bits, because the lowest bits of such a
            // generator repeat after a few steps.
            const size_t at = (state >> 8) % records.size();
            const int name = static_cast<int>((state >> 20) % 5); // 4: delete
            if (name == 4) {
                records[at].reset();
                given[at] = -1;
                continue;
            }
            if (!records[at])
                records[at] = std::make_unique<QnDbImpObject>();
            records[at]->setLayerName(names[name]);
            given[at] = name;
            // Every existing record of the thread is compared, not just the one that changed, so a
            // block freed or overwritten on behalf of another record is noticed as well.
            for (size_t i = 0; i < records.size(); ++i)
                if (records[i] &&
                    std::wcscmp(records[i]->layerName(), given[i] < 0 ? L"" : names[given[i]]) != 0)
                    ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t);
    // Joining comes before the count is read and before the names and the counter, which the
    // threads use by reference, go out of scope. A std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A box can come from the entity itself or from its graphics node, and it is given out only while
// the entity is visible and not erased. The first half uses the node for e, the second the
// entity's own box for f.
TEST_F(EntityTest, BoundsNeedAVisibleLiveEntityAndSomewhereToGetThem)
{
    TestEntity* e = addEntity();
    QnDbExtents out;
    EXPECT_FALSE(e->bounds(out)); // no override, no node
    EXPECT_EQ(e->ImpObject()->cachedExtents(), nullptr);

    auto* node = new FakeNode();
    node->hasBox = true;
    node->nodeBox = QnDbExtents(QnGePoint(0, 0, 0), QnGePoint(2, 3, 4));
    e->setGsNode(node);
    EXPECT_TRUE(e->bounds(out));
    EXPECT_EQ(out.maxPoint().y, 3.0);
    // The successful call also left the box in the entity's cache, which was still null after the
    // failed one.
    ASSERT_NE(e->ImpObject()->cachedExtents(), nullptr);

    TestEntity* f = addEntity();
    f->hasBox = true;
    f->box = QnDbExtents(QnGePoint(2, 3, 4), QnGePoint(5, 5, 5)); // touches e's corner
    WqArray<QnGePoint> points;
    EXPECT_EQ(e->boundingBoxIntersectWith(f, WqDb::kOnBothOperands, points), Ncad::eBoxesOverlap);
    // Moving the near side to 2.5 in x, past e's 2, is enough to part the boxes, although y and z
    // still touch.
    f->box = QnDbExtents(QnGePoint(2.5, 3, 4), QnGePoint(5, 5, 5));
    EXPECT_EQ(e->boundingBoxIntersectWith(f, WqDb::kOnBothOperands, points), Ncad::eBoxesApart);

    f->setVisibility(WqDb::kInvisible);
    EXPECT_FALSE(f->bounds(out));
    // Here eOk means that no comparison took place, since f has no bounds to give. An overlap has
    // a status of its own, so eOk must not be read as one.
    EXPECT_EQ(e->boundingBoxIntersectWith(f, WqDb::kOnBothOperands, points), Ncad::eOk);
    e->erase(1);
    // Erasing an entity also turns it invisible, so code that looks at visibility alone skips it
    // as well.
    EXPECT_EQ(e->visibility(), WqDb::kInvisible);
    EXPECT_FALSE(e->bounds(out));
}

TEST_F(EntityTest, ToolTipIsCopiedAndLeftUntouchedWhenAbsent)
{
    TestEntity* e = addEntity();
    wchar_t buffer[8] = L"keep";
    // The answer is true without a tip as well, and the buffer is not written. A caller has to put
    // something readable in it beforehand and cannot tell from the result whether there was a tip.
    EXPECT_TRUE(e->getToolTip(buffer));
    EXPECT_STREQ(buffer, L"keep");
    wchar_t tip[] = L"borehole";
    e->SetToolTip(tip);
    // No length goes with the buffer, so the caller must make it large enough: this tip needs nine
    // characters with its terminator.
    wchar_t out[16] = {};
    e->getToolTip(out);
    EXPECT_STREQ(out, L"borehole");
}

// Writes the source to memory, rewinds and reads it into a new object that the caller must delete.
// Nothing may remain unread, which catches a reader that takes fewer fields than the writer put
// out. With a status pointer the caller judges the read result itself; without one, anything but
// eOk fails the test.
template <class T> T* roundTrip(const T& source, Ncad::ErrorStatus* status = nullptr)
{
    QnDbFileMemFiler filer;
    EXPECT_EQ(source.fileOutFields(&filer), Ncad::eOk);
    filer.seek(0, 0);
    T* copy = new T();
    Ncad::ErrorStatus es = copy->fileInFields(&filer);
    if (status)
        *status = es;
    else
        EXPECT_EQ(es, Ncad::eOk);
    EXPECT_EQ(filer.MemFile()->remaining(), 0u);
    return copy;
}

TEST_F(EntityTest, EntityStreamKeepsEveryFieldAndRefusesVersionFive)
{
    TestEntity* e = addEntity();
    e->setLayer(L"0");
    e->setColor(VyDbCmColor(10, 20, 30));
    e->setTransparency(40);
    e->setVisibility(WqDb::kInvisible);
    e->highlight();
    e->wink();
    e->MaterialTextureTableRecordId(DbObjectId(99L));
    TestEntity* copy = roundTrip(*e);
    // The number is filed with the object, so the copy answers to the same id as the source
    // although it was not appended to the database.
    EXPECT_EQ(copy->objectId().asIntId(), 8);
    EXPECT_EQ(copy->ownerId().asIntId(), 6);
    EXPECT_EQ(copy->layerId().asIntId(), 7);
    EXPECT_STREQ(copy->layer(), L"0");
    EXPECT_EQ(copy->color().blue(), 30);
    EXPECT_EQ(copy->colorIndex(), 260);
    EXPECT_EQ(copy->transparency(), 40);
    EXPECT_EQ(copy->visibility(), WqDb::kInvisible);
    EXPECT_EQ(copy->isHighlight(), 1);
    EXPECT_EQ(copy->isWink(), 1);
    EXPECT_EQ(copy->MaterialTextureTableRecordId().asIntId(), 99);
    delete copy;

    // Patch the entity version (right after the base fields) to 5.
    QnDbFileMemFiler filer;
    // The qualified call passes over the override and writes the base part alone. Its length is
    // the offset at which the entity's own version number begins.
    static_cast<const QnDbObject*>(e)->QnDbObject::fileOutFields(&filer);
    const int32_t base = filer.tell();
    e->fileOutFields(&filer);
    QnDbFileMemFiler patched;
    filer.seek(0, 0);
    e->fileOutFields(&patched);
    // Overwrites just the two version bytes in place; the fields before and after them stay as
    // written.
    patched.seek(base, 0);
    patched.writeInt16(5);
    patched.seek(0, 0);
    TestEntity reader;
    // The version is met after the base part has been taken in, so a refused entity is left partly
    // filled. The colour differs here: a failed read leaves it as it was.
    EXPECT_EQ(reader.fileInFields(&patched), Ncad::eMakeMeProxy);
    EXPECT_EQ(reader.objectId().asIntId(), 8); // the base fields were read
}

TEST_F(EntityTest, TablesAndRecordsSurviveTheMemoryFiler)
{
    VyDbLayerTableRecord* rock = addLayer(L"Rock layer");
    rock->setDescription(L"fractured granite");
    rock->setIsFrozen(true);
    rock->setIsLocked(true);
    rock->setIsWink(true);
    rock->setColor(VyDbCmColor(1, 2, 3));
    rock->setMaterialId(DbObjectId(31L));

    VyDbLayerTableRecord* layerCopy = roundTrip(*rock);
    EXPECT_STREQ(layerCopy->name(), L"Rock layer");
    EXPECT_STREQ(layerCopy->description(), L"fractured granite");
    EXPECT_TRUE(layerCopy->isFrozen());
    EXPECT_TRUE(layerCopy->isLocked());
    EXPECT_TRUE(layerCopy->isWink());
    // Not set above, so this shows that the flags on either side of it are not mixed up in the
    // stream.
    EXPECT_FALSE(layerCopy->isOff());
    EXPECT_EQ(layerCopy->trans(), 60);
    EXPECT_EQ(layerCopy->color().green(), 2);
    EXPECT_EQ(layerCopy->materialId().asIntId(), 31);
    EXPECT_EQ(layerCopy->objectId().asIntId(), rock->objectId().asIntId());
    delete layerCopy;

    VyDbBlockTableRecord* model = modelSpace();
    // The z value needs a double. At this size neighbouring floats lie 64 apart, so a coordinate
    // filed as a float would lose the 0.25 and fail the equality below.
    model->setOrigin(QnGePoint(1.5, -2.0, 1e9 + 0.25));
    model->setLayoutId(DbObjectId(17L));
    model->setIsUnloaded(true);
    VyDbBlockTableRecord* blockCopy = roundTrip(*model);
    EXPECT_STREQ(blockCopy->name(), L"*Model3D");
    EXPECT_EQ(blockCopy->origin().z, 1e9 + 0.25);
    EXPECT_EQ(blockCopy->getLayoutId().asIntId(), 17);
    EXPECT_TRUE(blockCopy->isUnloaded());
    EXPECT_EQ(blockCopy->entities().length(), 0);
    delete blockCopy;

    // A whole table: names, order and id numbers come back.
    imp()->layerTable()->SavedAll(true);
    QnDbFileMemFiler filer;
    ASSERT_EQ(imp()->layerTable()->fileOutFields(&filer), Ncad::eOk);
    filer.seek(0, 0);
    // Made without default records, so its layer table starts empty and the two records found
    // later must come from the stream.
    VyDbDatabase target(false);
    VyDbLayerTable* into = target.ImpDb()->layerTable();
    ASSERT_EQ(into->fileInFields(&filer), Ncad::eOk);
    ASSERT_EQ(into->numRecords(), 2);
    EXPECT_STREQ(into->records()[0]->name(), L"0");
    EXPECT_STREQ(into->records()[1]->name(), L"Rock layer");
    // The record keeps the number it had in its first database, although the counter of a bare
    // database stands at 5. It now belongs to the target and is pending there as added.
    EXPECT_EQ(into->records()[1]->objectId().asIntId(), 8);
    EXPECT_EQ(into->records()[1]->database(), &target);
    EXPECT_EQ(target.ImpDb()->pendingAddedObjects().size(), 2u);
}

TEST_F(EntityTest, TableStreamWithUnknownClassOrShortDataIsAnError)
{
    QnDbFileMemFiler filer;
    filer.writeInt16(1); // layer table
    static_cast<const QnDbObject*>(imp()->layerTable())->QnDbObject::fileOutFields(&filer);
    // The symbol table stream: version, object fields, one record of a
    // class nobody registered.
    QnDbFileMemFiler table;
    table.writeInt16(1);
    table.writeInt16(1);
    static_cast<const QnDbObject*>(imp()->layerTable())->QnDbObject::fileOutFields(&table);
    // One record is announced, followed by the class name it is to be created from. Nothing is
    // registered under that name, so reading stops before there is an object to read into.
    table.writeUInt32(1);
    table.writeString(L"NoSuchRecordClass");
    table.writeInt16(1);
    table.seek(0, 0);
    VyDbDatabase target(false);
    EXPECT_EQ(target.ImpDb()->layerTable()->fileInFields(&table), Ncad::eUnknownClass);

    // A count far beyond the data is refused before any record is made.
    QnDbFileMemFiler huge;
    huge.writeInt16(1);
    huge.writeInt16(1);
    static_cast<const QnDbObject*>(imp()->layerTable())->QnDbObject::fileOutFields(&huge);
    // The data ends right after this count. The reader has to weigh the count against the bytes
    // that are left before it starts on the records.
    huge.writeUInt32(100000);
    huge.seek(0, 0);
    EXPECT_EQ(target.ImpDb()->layerTable()->fileInFields(&huge), Ncad::eStreamTooLarge);
    // The same table was used for the unknown class before, so this covers both failed reads:
    // neither may leave a record behind.
    EXPECT_EQ(target.ImpDb()->layerTable()->numRecords(), 0);
}

TEST_F(EntityTest, BlockReferenceTransformStreamAndVersionCheck)
{
    // The constructor point goes into both the position and the transform, which carries 0,0,0 to
    // 1,2,3. The two are held apart afterwards: setting the position to 9,9,9 leaves the transform
    // as it was built.
    auto* ref = new VyDbBlockReference(QnGePoint(1, 2, 3), modelSpace()->objectId());
    QnGePoint origin(0, 0, 0);
    origin.transformBy(ref->blockTransform());
    EXPECT_EQ(origin.x, 1.0);
    EXPECT_EQ(origin.y, 2.0);
    EXPECT_EQ(origin.z, 3.0);
    ref->setPosition(QnGePoint(9, 9, 9));
    ref->setRotation(0.5);
    EXPECT_EQ(ref->rotation(), 1.0);
    QnGePoint again(0, 0, 0);
    again.transformBy(ref->blockTransform());
    EXPECT_EQ(again.x, 1.0);
    // From here on the database deletes the reference, so the test deletes only the copies it
    // makes.
    db->addWqDbEntity(ref);

    VyDbBlockReference* copy = roundTrip(*ref);
    EXPECT_EQ(copy->position().x, 9.0);
    EXPECT_EQ(copy->blockTableRecord().asIntId(), 6);
    QnGePoint fromCopy(0, 0, 0);
    fromCopy.transformBy(copy->blockTransform());
    EXPECT_EQ(fromCopy.x, 0.0); // the transform is not filed
    delete copy;

    QnDbFileMemFiler filer;
    // The base part is written through the qualified call and the rest by hand: version 2, then a
    // position and a record id. With those fields in place the data is not short, so the refusal
    // comes from the version.
    static_cast<const QnDbEntity*>(ref)->QnDbEntity::fileOutFields(&filer);
    filer.writeInt16(2);
    filer.writePoint3d(QnGePoint(0, 0, 0));
    filer.writeInt32(6);
    filer.seek(0, 0);
    VyDbBlockReference reader;
    EXPECT_EQ(reader.fileInFields(&filer), Ncad::eMakeMeProxy);
}

// Opening needs a current document record, which the fixture's link provides. Tests switch it off
// at the end, because ids that opened before are refused from then on.
class OpenTest : public OrvDbTest {};

TEST_F(OpenTest, OpenStatuses)
{
    TestEntity* live = addEntity();
    TestEntity* erased = addEntity();
    erased->erase(1);
    VyDbLayerTableRecord* locked = addLayer(L"locked");
    TestEntity* onLocked = addEntity();
    onLocked->setLayer(locked->objectId());
    locked->setIsLocked(true);

    struct Case {
        DbObjectId id;
        WqDb::OpenMode mode;
        bool openErased;
        Ncad::ErrorStatus status;
        // Tells whether the entity pointer is filled in. That also happens with eWasErased and
        // eOnLockedLayer, so callers must go by the status: a pointer that is not null does not
        // mean the open succeeded.
        bool gotEntity;
    } cases[] = {
        {DbObjectId(), WqDb::kForRead, false, Ncad::eInvalidInput, false},
        {layerZero()->objectId(), WqDb::kForRead, false, Ncad::eInvalidInput, false},
        {live->objectId(), WqDb::kForWrite, false, Ncad::eOk, true},
        {erased->objectId(), WqDb::kForRead, false, Ncad::eWasErased, true},
        {erased->objectId(), WqDb::kForRead, true, Ncad::eOk, true},
        {onLocked->objectId(), WqDb::kForRead, false, Ncad::eOnLockedLayer, true},
        {onLocked->objectId(), WqDb::kForWrite, false, Ncad::eOnLockedLayer, true},
        {DbObjectId(live->objectId().asIntId()), WqDb::kForRead, false, Ncad::eInvalidInput,
         false}, // a number without the object pointer
    };
    for (const Case& c : cases) {
        // Reset for each row, so a pointer left by the row before cannot pass for one handed out
        // now.
        QnDbEntity* entity = nullptr;
        EXPECT_EQ(vydbOpenQnDbEntity(entity, c.id, c.mode, c.openErased), c.status)
            << c.id.asIntId();
        EXPECT_EQ(entity != nullptr, c.gotEntity) << c.id.asIntId();
        if (entity) {
            // The mode asked for is set even when the status is a refusal: the entity on the
            // locked layer, asked for write, ends up open for write.
            EXPECT_EQ(entity->openMode(), c.mode);
        }
    }

    // The lock test leaves the layer as its holder opened it, locked or not:
    // a layer held for write stays pending for its close.
    QnDbEntity* entity = nullptr;
    // Opening an entity has to look at its layer to learn of the lock. All four pairs of lock
    // state and held mode are tried, since closing the layer after the look would take the mode
    // away from whoever holds it.
    for (bool isLocked : {true, false}) {
        locked->setIsLocked(isLocked);
        for (WqDb::OpenMode held : {WqDb::kForRead, WqDb::kForWrite}) {
            locked->setOpenMode(held);
            EXPECT_EQ(vydbOpenQnDbEntity(entity, onLocked->objectId(), WqDb::kForWrite),
                      isLocked ? Ncad::eOnLockedLayer : Ncad::eOk);
            EXPECT_EQ(locked->openMode(), held) << isLocked;
        }
    }

    QnDbObject* object = nullptr;
    // Layer zero was refused above because it is not an entity; opened as a plain object, the same
    // id works.
    EXPECT_EQ(vydbOpenQnDbObject(object, layerZero()->objectId(), WqDb::kForWrite), Ncad::eOk);
    EXPECT_EQ(object, layerZero());
    // Set to read first, so that the check below can show that a refused open for write leaves the
    // mode alone. The entity form differs in this and sets the mode asked for.
    erased->setOpenMode(WqDb::kForRead);
    EXPECT_EQ(vydbOpenQnDbObject(object, erased->objectId(), WqDb::kForWrite), Ncad::eWasErased);
    EXPECT_EQ(object, erased);
    EXPECT_EQ(erased->openMode(), WqDb::kForRead);

    link.active = false; // no current document record
    // Even the live entity is refused now, with the same status as a null id, so the status does
    // not tell the two causes apart.
    EXPECT_EQ(vydbOpenQnDbObject(object, live->objectId(), WqDb::kForRead), Ncad::eInvalidInput);
    EXPECT_EQ(vydbOpenQnDbEntity(entity, live->objectId(), WqDb::kForRead), Ncad::eInvalidInput);
}

TEST_F(OpenTest, ListCompleteAndEraseEntitiesOfTheWorkingDatabase)
{
    TestEntity* a = addEntity();
    TestEntity* b = addEntity();
    TestEntity* c = addEntity();
    b->erase(1);
    DbObjectIdArray ids;
    // A leftover entry, put in to show that vyedDbGet replaces the contents of the array. If it
    // appended, the length would be 3 and not 2.
    ids.append(DbObjectId(500L));
    EXPECT_EQ(vyedDbGet(ids), Ncad::eOk);
    ASSERT_EQ(ids.length(), 2);
    EXPECT_EQ(ids[0].objectPtr(), a);
    EXPECT_EQ(ids[1].objectPtr(), c);

    // Built from the number alone, so it has no address yet. cDbIDGet looks the number up in the
    // working database and fills the address in; for a number it does not find, the address stays
    // null.
    DbObjectId number(c->objectId().asIntId());
    cDbIDGet(number);
    EXPECT_EQ(number.objectPtr(), c);
    DbObjectId unknown(400L);
    cDbIDGet(unknown);
    EXPECT_TRUE(unknown.isPtNULL());

    std::vector<std::string> log;
    a->addReactor(new LogReactor(&log, "a"));
    // The appends and the erase above left entries here; without them the size below counts the
    // two entities erased by the next call.
    imp()->pendingModifiedEntities().clear();
    EXPECT_EQ(cDeldDbGet(ids), Ncad::eOk);
    EXPECT_EQ(a->isErased(), 1);
    EXPECT_EQ(c->isErased(), 1);
    EXPECT_EQ(imp()->pendingModifiedEntities().size(), 2u);
    EXPECT_EQ(cDeldDbGet(ids), Ncad::eOk); // all erased now: nothing changes
    // The log covers both calls. One pair of entries for a shows that erasing it a second time
    // tells its reactors nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a:erased1", "a:openedForModify"}));
}

TEST_F(OpenTest, FindWalksTheListedEntitiesThatOpenAndGoesOnAfterTheLastFound)
{
    TestEntity* a = addEntity();
    TestEntity* b = addEntity();
    TestEntity* c = addEntity();
    TestEntity* d = addEntity();
    TestEntity* e = addEntity();
    // With b erased and c on a locked layer, a, d and e are left to open. The walks below must
    // pass over the other two without stopping.
    b->erase(1);
    VyDbLayerTableRecord* locked = addLayer(L"locked");
    c->setLayer(locked->objectId());
    locked->setIsLocked(true);

    // A test that takes nothing visits what vyedDbGet lists and opens, in
    // its order, each opened for read.
    struct Visits {
        std::vector<const QnDbEntity*> seen;
        const QnDbEntity* wanted = nullptr;
        static bool test(const QnDbEntity& entity, void* context)
        {
            auto* v = static_cast<Visits*>(context);
            v->seen.push_back(&entity);
            EXPECT_EQ(entity.openMode(), WqDb::kForRead);
            // True ends the walk. With wanted left null this cannot be true, as no entity has a
            // null address, so the walk runs to the end.
            return &entity == v->wanted;
        }
    };
    DbObjectIdArray listed;
    vyedDbGet(listed);
    // Collected by listing and opening one by one, which the walk has to match. The fixed list a,
    // d, e checked afterwards would catch a mistake common to both ways.
    std::vector<const QnDbEntity*> openable;
    for (int i = 0; i < listed.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, listed[i], WqDb::kForRead) == Ncad::eOk)
            openable.push_back(entity);
    }
    Visits all;
    // Starts out filled, so the null afterwards shows that a walk without a match empties it. The
    // status is eOk even then, so callers have to look at the id.
    DbObjectId found(a->objectId());
    EXPECT_EQ(vyedDbFindEntity(found, DbObjectId(), &Visits::test, &all), Ncad::eOk);
    EXPECT_TRUE(found.isNull());
    EXPECT_EQ(all.seen, openable);
    EXPECT_EQ(all.seen, (std::vector<const QnDbEntity*>{a, d, e}));

    // Each walk starts after the given entity, also one erased or on a
    // locked layer, and from the first when that one is not listed.
    const struct {
        DbObjectId after;
        const QnDbEntity* wanted;
        const QnDbEntity* found;
        size_t visited;
    } cases[] = {
        {DbObjectId(), d, d, 2},     {a->objectId(), d, d, 1},       {b->objectId(), d, d, 1},
        {c->objectId(), e, e, 2},    {d->objectId(), a, nullptr, 1}, {e->objectId(), a, nullptr, 0},
        {DbObjectId(400L), a, a, 1},
    };
    for (const auto& k : cases) {
        Visits v;
        v.wanted = k.wanted;
        EXPECT_EQ(vyedDbFindEntity(found, k.after, &Visits::test, &v), Ncad::eOk);
        EXPECT_EQ(found.objectPtr(), k.found) << k.after.asIntId();
        EXPECT_EQ(v.seen.size(), k.visited) << k.after.asIntId();
    }

    // A missing test function is refused and not treated as one that takes every entity.
    EXPECT_EQ(vyedDbFindEntity(found, DbObjectId(), nullptr, nullptr), Ncad::eInvalidInput);
    link.active = false; // no current document record
    EXPECT_EQ(vyedDbFindEntity(found, DbObjectId(), &Visits::test, &all), Ncad::eInvalidInput);
    EXPECT_TRUE(found.isNull());
}

} // namespace
