// Database objects: open/close protocol, erasing, reactors, extended data,
// graphics nodes, the base field stream and cloning.
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "QnDbImpObject.h"
#include "QnDbMemoryFiler.h"
#include "orv_support.h"
#include "resbuf.h"

namespace {

// The base fixture gives each test a new database `db`, already made the working one. object()
// hands out its layer "0", whose id number is 7, so "modified:7" in a log below means this record.
class ObjectTest : public OrvDbTest {
protected:
    // A layer record stands for a database object that is no entity.
    VyDbLayerTableRecord* object() { return layerZero(); }
};

TEST_F(ObjectTest, ClosingForReadRecordsNothingClosingForWriteRecordsOnceAndNotifiesEachTime)
{
    // Database and object reactors write into one log, so the order between the two kinds shows as
    // well.
    std::vector<std::string> log;
    db->addReactor(new LogDbReactor(&log));
    VyDbLayerTableRecord* obj = object();
    obj->addReactor(new LogReactor(&log, "r"));
    // Cleared so that the counts below hold only what the closes in this test record.
    imp()->pendingModifiedObjects().clear();

    // upgradeOpen() answers eOk yet leaves the mode at kForRead, so the close that follows still
    // counts as a close for read.
    obj->setOpenMode(WqDb::kForRead);
    EXPECT_EQ(obj->upgradeOpen(), Ncad::eOk);
    EXPECT_EQ(obj->openMode(), WqDb::kForRead);
    EXPECT_EQ(obj->close(), Ncad::eOk);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(imp()->pendingModifiedObjects().empty());

    // Two closes for write leave one pending entry but four log lines: the pending set holds an
    // object once, while reactors hear each close. Within a close the database reactor comes
    // before the object's own.
    obj->setOpenMode(WqDb::kForWrite);
    obj->close();
    obj->close();
    EXPECT_EQ(imp()->pendingModifiedObjects().size(), 1u);
    EXPECT_EQ(imp()->pendingModifiedObjects().ordered().front(), obj);
    const std::vector<std::string> expected = {"modified:7", "r:openedForModify", "modified:7",
                                               "r:openedForModify"};
    EXPECT_EQ(log, expected);
}

TEST_F(ObjectTest, ObjectsOutsideADatabaseCloseIntoTheWorkingDatabase)
{
    TestObject loose;
    // Binding gives the object an id without adding it to a database, so close() has to fall back
    // on the working database to record 77.
    loose.objectId().bind(77, &loose);
    loose.close();
    EXPECT_EQ(imp()->pendingModifiedObjects().count(DbObjectId(77L)), 1u);
    imp()->pendingModifiedObjects().clear();

    // With no working database either, close() still succeeds and has nowhere to record the
    // object.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    EXPECT_EQ(loose.close(), Ncad::eOk);
    EXPECT_TRUE(imp()->pendingModifiedObjects().empty());
}

TEST_F(ObjectTest, EraseOnceThenRefused)
{
    std::vector<std::string> log;
    TestObject a;
    // erase(0) on an object that is not erased still notifies. The third call is refused without a
    // log line, so a refusal never reaches the reactors.
    a.addReactor(new LogReactor(&log, "a"));
    EXPECT_EQ(a.erase(0), Ncad::eOk); // not erased: flag stays 0
    EXPECT_EQ(a.erase(1), Ncad::eOk);
    EXPECT_EQ(a.erase(1), Ncad::eWasErased);
    EXPECT_EQ(a.isErased(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:erased0", "a:erased1"}));
}

TEST_F(ObjectTest, AReactorAttachedTwiceHearsTwiceAndIsDeletedOnce)
{
    std::vector<std::string> log;
    int deaths = 0;
    auto* twice = new LogReactor(&log, "t", &deaths);
    auto* removed = new LogReactor(&log, "x", &deaths);
    {
        // The inner block ends the object's life before the deletions are counted.
        TestObject obj;
        obj.addReactor(twice);
        obj.addReactor(removed);
        // A second entry for the same reactor is kept, in the order of attachment, hence t, x, t
        // below.
        obj.addReactor(twice);
        obj.modified(&obj);
        EXPECT_EQ(log, (std::vector<std::string>{"t:modified", "x:modified", "t:modified"}));
        log.clear();
        obj.removeReactor(twice); // the first entry only
        obj.removeReactor(removed);
        // One entry of "twice" is left after the two removals, so a single line is logged.
        obj.copied(&obj, &obj);
        EXPECT_EQ(log, (std::vector<std::string>{"t:copied"}));
    }
    EXPECT_EQ(deaths, 1); // "twice" deleted once; "removed" handed back
    delete removed;
}

TEST_F(ObjectTest, AReactorAddedDuringANotificationWaitsForTheNextWalk)
{
    // A reactor that attaches another one while the list it sits in is being walked.
    struct Adder : QnDbObjectReactor {
        std::vector<std::string>* log;
        QnDbObject* target;
        void modified(const QnDbObject*) override
        {
            log->push_back("adder");
            target->addReactor(new LogReactor(log, "late"));
        }
    };
    std::vector<std::string> log;
    TestObject obj;
    auto* adder = new Adder();
    adder->log = &log;
    adder->target = &obj;
    obj.addReactor(adder);
    obj.modified(&obj);
    EXPECT_EQ(log, (std::vector<std::string>{"adder"}));
    // removeReactor() hands the reactor back, so the test deletes it. Were it still attached, the
    // second walk would add yet another "late" reactor.
    obj.removeReactor(adder);
    delete adder;
    obj.modified(&obj);
    EXPECT_EQ(log.back(), "late:modified");
}

resbuf* textBuffer(const wchar_t* text)
{
    resbuf* rb = acutNewRb(kResbufText);
    // The node gets its own new[] copy with one extra unit for the terminator: "GEO" takes four.
    // The caller releases the whole chain with acutRelRb.
    rb->value.text = new wchar_t[std::wcslen(text) + 1];
    std::wcscpy(rb->value.text, text);
    return rb;
}

std::vector<std::wstring> texts(const resbuf* chain)
{
    // A null chain gives an empty list, and a node that holds no text shows as "?" so that it
    // still counts in a comparison.
    std::vector<std::wstring> out;
    for (const resbuf* p = chain; p; p = p->next)
        out.push_back(p->type == kResbufText && p->value.text ? p->value.text : L"?");
    return out;
}

// The update protocol callers follow to add one value to an application.
void appendValue(QnDbObject& obj, const wchar_t* app, const wchar_t* value)
{
    // Null means the object has nothing under this application yet. Otherwise the chain starts at
    // the first value, without the application name.
    resbuf* start = obj.xData(app);
    resbuf* chain = start;
    if (!start) {
        // A first value needs the name registered and a leading node that carries it: "GEO" then
        // "one". Later calls only lengthen the chain that xData() returned.
        acdbRegApp(app);
        chain = textBuffer(app);
    }
    // The chain has at least one node here, either found or just made, so the walk needs no null
    // check.
    resbuf* tail = chain;
    while (tail->next)
        tail = tail->next;
    tail->next = textBuffer(value);
    obj.setXData(chain);
    // Neither the chain nor the pointers into it may be used after this line; the object's data is
    // read again through xData().
    acutRelRb(chain);
}

TEST_F(ObjectTest, ExtendedDataUpdateProtocolAppendsInOrder)
{
    TestObject obj;
    appendValue(obj, L"GEO", L"one");
    appendValue(obj, L"GEO", L"two");
    appendValue(obj, L"GEO", L"three");
    // Two views of the same data: xData() answers the values alone, while the stored map entry
    // keeps the application name in front.
    EXPECT_EQ(texts(obj.xData(L"GEO")), (std::vector<std::wstring>{L"one", L"two", L"three"}));
    const auto& map = obj.ImpObject()->xDataMap();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(texts(map.begin()->second),
              (std::vector<std::wstring>{L"GEO", L"one", L"two", L"three"}));
}

TEST_F(ObjectTest, SetXDataWithoutMatchStoresNothingAndUnknownAppsAreNull)
{
    TestObject obj;
    // setXData() depends on the current application name. With "APP" set the first call stores the
    // chain; the same call repeated is refused and leaves the stored value as it was.
    setTestAppName(L"APP");
    resbuf* chain = textBuffer(L"APP");
    chain->next = textBuffer(L"value");
    EXPECT_EQ(obj.setXData(chain), Ncad::eOk);
    EXPECT_EQ(obj.setXData(chain), Ncad::eNotApplicable);
    EXPECT_EQ(texts(obj.xData(L"APP")), (std::vector<std::wstring>{L"value"}));
    acutRelRb(chain);
    // The cast names the overload for chains, since setXData() also takes a plain number.
    EXPECT_EQ(obj.setXData(static_cast<const resbuf*>(nullptr)), Ncad::eNotApplicable);

    // A failed lookup must leave the current application name alone, because a later setXData()
    // relies on it.
    setTestAppName(L"KEEP");
    EXPECT_EQ(obj.xData(L"NEVER"), nullptr);
    EXPECT_STREQ(acedGetAppName(), L"KEEP");
}

TEST_F(ObjectTest, GraphicsNodesAreKeyedByTheDatabaseViewName)
{
    int deaths = 0;
    VyDbLayerTableRecord* obj = object();
    auto* a = new FakeNode(&deaths);
    obj->setGsNode(a);
    EXPECT_EQ(obj->gsNode(), a);
    // Storing null takes the node out without deleting it, which is why the same node can be
    // stored again two lines on.
    obj->setGsNode(nullptr);
    EXPECT_EQ(obj->gsNode(), nullptr);
    obj->setGsNode(a);

    // Another current view means another key, so the node stored before is not found. The name is
    // set as "side" and deleted below as "SIDE": case makes no difference to the key.
    CString other(L"side");
    db->setCurViewName(other);
    EXPECT_EQ(obj->gsNode(), nullptr);
    auto* b = new FakeNode(&deaths);
    obj->setGsNode(b);
    EXPECT_EQ(obj->gsNode(), b);

    CString missing(L"NOPE");
    // The answer tells whether an entry was there: 0 for an unknown view, 1 for one removed
    // together with its node.
    EXPECT_EQ(obj->DeleteGsNode(missing), 0);
    CString first(L"");
    EXPECT_EQ(obj->DeleteGsNode(first), 1);
    EXPECT_EQ(deaths, 1);

    // Storing null empties the entry but keeps it: removing it still
    // answers 1 and deletes nothing.
    CString sideName(L"SIDE");
    obj->setGsNode(nullptr);
    EXPECT_EQ(obj->gsNode(), nullptr);
    EXPECT_EQ(obj->DeleteGsNode(sideName), 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(obj->DeleteGsNode(sideName), 0);
    // This node left the object when null was stored, so the test has to delete it. That raises
    // the count, which is therefore reset before the next node.
    delete b;
    deaths = 0;
    obj->setGsNode(b = new FakeNode(&deaths));

    // Asking for write access is what passes the change on to the node.
    obj->assertWriteEnabled();
    EXPECT_EQ(b->geometryChanged, 1);
    // The node counts into this frame: remove it before the frame ends.
    EXPECT_EQ(obj->DeleteGsNode(sideName), 1);
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, NodesOfManyViewsStayApartInNameOrderAndGoWithTheObject)
{
    int deaths = 0;
    std::map<std::wstring, FakeNode*> made;
    {
        TestObject obj;
        // The object needs a database because the current view name, the key for its nodes, is
        // read from there.
        obj.ImpObject()->setDatabase(db);
        // Stored in an order that puts each new view before, after and
        // between the ones already there.
        for (const wchar_t* view : {L"M", L"A", L"Z", L"B"}) {
            CString name(view);
            db->setCurViewName(name);
            made[view] = new FakeNode(&deaths);
            obj.setGsNode(made[view]);
        }
        std::vector<std::wstring> names;
        // The walk must give name order, A B M Z, although the nodes were stored as M A Z B.
        for (const auto& entry : obj.ImpObject()->gsNodes())
            names.push_back(entry.first.c_str());
        EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B", L"M", L"Z"}));
        for (const auto& entry : made) {
            CString name(entry.first.c_str());
            db->setCurViewName(name);
            EXPECT_EQ(obj.gsNode(), entry.second);
        }

        obj.assertWriteEnabled(); // every node hears of the change
        for (const auto& entry : made)
            EXPECT_EQ(entry.second->geometryChanged, 1);

        // Removing an entry from the middle must not disturb those behind it, so "Z" is looked up
        // afterwards.
        CString middle(L"M");
        EXPECT_EQ(obj.DeleteGsNode(middle), 1);
        EXPECT_EQ(deaths, 1);
        db->setCurViewName(middle);
        EXPECT_EQ(obj.gsNode(), nullptr);
        CString last(L"Z");
        db->setCurViewName(last);
        EXPECT_EQ(obj.gsNode(), made[L"Z"]);
    }
    EXPECT_EQ(deaths, 4); // the three left went with the object
    CString none(L"");
    db->setCurViewName(none);
}

// Views come and go in any order: the entries left are found and listed
// alone, whether the object ever had one view or several.
TEST_F(ObjectTest, NodesStayFoundAsViewsComeAndGo)
{
    int deaths = 0;
    TestObject obj;
    obj.ImpObject()->setDatabase(db);
    CString a(L"A"), b(L"B"), c(L"C"), none(L"");
    // Reads the view names straight from the stored entries, so leftovers that gsNode() would not
    // reveal show up too.
    const auto listed = [&] {
        std::vector<std::wstring> names;
        for (const auto& entry : obj.ImpObject()->gsNodes())
            names.push_back(entry.first.c_str());
        return names;
    };
    db->setCurViewName(b);
    auto* nodeB = new FakeNode(&deaths);
    obj.setGsNode(nodeB);
    db->setCurViewName(a);
    // With a single entry stored, the name must still be compared: the node for "B" is no answer
    // for "A".
    EXPECT_EQ(obj.gsNode(), nullptr);
    auto* nodeA = new FakeNode(&deaths);
    obj.setGsNode(nodeA);
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(obj.DeleteGsNode(a), 1);
    EXPECT_EQ(obj.DeleteGsNode(b), 1);
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(obj.gsNode(), nullptr);
    // Storing after the last entry has gone starts again from an empty object, and only "C" may be
    // listed.
    db->setCurViewName(c);
    auto* nodeC = new FakeNode(&deaths);
    obj.setGsNode(nodeC);
    EXPECT_EQ(obj.gsNode(), nodeC);
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"C"}));
    obj.assertWriteEnabled();
    EXPECT_EQ(nodeC->geometryChanged, 1);
    // A removed view stays unknown while another entry exists: lookup gives null and deletion
    // answers 0.
    db->setCurViewName(b);
    EXPECT_EQ(obj.gsNode(), nullptr);
    EXPECT_EQ(obj.DeleteGsNode(b), 0);
    EXPECT_EQ(obj.DeleteGsNode(c), 1);
    EXPECT_EQ(deaths, 3);
    db->setCurViewName(none);
}

// A node told of a change that stores a node for another view on its own
// object: the one entry it sat in becomes a list of two while it is told,
// and both nodes stay found, hear later changes and go with the object.
TEST_F(ObjectTest, NodeStoringAnotherViewWhileToldKeepsBothEntries)
{
    struct StoringNode : FakeNode {
        StoringNode(int* deaths, TestObject* owner, VyDbDatabase* db)
            : FakeNode(deaths),
              owner(owner),
              db(db)
        {
        }
        int setGeometryChanged(int changed) override
        {
            FakeNode::setGeometryChanged(changed);
            // The guard on `stored` makes this happen once; a later change must not store a
            // further node for the same view.
            if (changed && !stored) {
                stored = new FakeNode(m_deaths);
                CString side(L"SIDE"), top(L"TOP");
                // setGsNode() files under the current view, so the view is switched for the call
                // and then put back to "TOP" for the lookups that follow.
                db->setCurViewName(side);
                owner->setGsNode(stored);
                db->setCurViewName(top);
            }
            return 0;
        }
        TestObject* owner;
        VyDbDatabase* db;
        FakeNode* stored = nullptr;
    };
    int deaths = 0;
    CString top(L"TOP"), side(L"SIDE"), none(L"");
    {
        TestObject obj;
        obj.ImpObject()->setDatabase(db);
        db->setCurViewName(top);
        // The node keeps a plain pointer to its owner, which holds because the object deletes its
        // nodes and so outlives them.
        auto* first = new StoringNode(&deaths, &obj, db);
        obj.setGsNode(first);
        // Being stored does not count as a change, so nothing has been added yet.
        EXPECT_EQ(first->stored, nullptr);
        obj.assertWriteEnabled();
        ASSERT_NE(first->stored, nullptr);
        EXPECT_EQ(obj.gsNode(), first);
        db->setCurViewName(side);
        EXPECT_EQ(obj.gsNode(), first->stored);
        std::vector<std::wstring> names;
        for (const auto& entry : obj.ImpObject()->gsNodes())
            names.push_back(entry.first.c_str());
        EXPECT_EQ(names, (std::vector<std::wstring>{L"SIDE", L"TOP"}));
        // Both marks are reset because the first walk may or may not have reached the node added
        // during it; the test leaves that open and checks only the next walk.
        first->stored->geometryChanged = 0;
        first->geometryChanged = 0;
        obj.assertWriteEnabled();
        EXPECT_EQ(first->geometryChanged, 1);
        EXPECT_EQ(first->stored->geometryChanged, 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);
    db->setCurViewName(none);
}

TEST_F(ObjectTest, BaseStreamRefusesNewerVersionsAndReadsVersionOneWithoutExtendedData)
{
    // Version 3 is refused and leaves the id at 0, version 1 reads all its fields, and version 0
    // succeeds without taking an id from the stream.
    struct Case {
        int16_t version;
        Ncad::ErrorStatus status;
        long ownId;
    } cases[] = {{3, Ncad::eMakeMeProxy, 0}, {1, Ncad::eOk, 41}, {0, Ncad::eOk, 0}};
    for (const Case& c : cases) {
        QnDbFileMemFiler filer;
        // The fields in stream order: version, own id 41, owner 42, a third id, then the number
        // that xData() answers.
        filer.writeInt16(c.version);
        filer.writeInt32(41);
        filer.writeInt32(42);
        filer.writeInt32(43);
        filer.writeInt16(5);
        // Writing leaves the position at the end, so reading has to start with a seek to the
        // front.
        filer.seek(0, 0);
        TestObject obj;
        EXPECT_EQ(obj.fileInFields(&filer), c.status) << c.version;
        EXPECT_EQ(obj.objectId().asIntId(), c.ownId);
        if (c.version == 1) {
            // Reading also binds the id to the object that was read, not just its number.
            EXPECT_EQ(obj.objectId().objectPtr(), &obj);
            EXPECT_EQ(obj.ownerId().asIntId(), 42);
            EXPECT_EQ(obj.xData(), 5);
            // A version 1 stream ends after the number: nothing is left over, and no extended data
            // is looked for.
            EXPECT_EQ(filer.MemFile()->remaining(), 0u);
        }
    }
}

TEST_F(ObjectTest, ShortBaseStreamIsAnErrorAndChangesNothing)
{
    QnDbFileMemFiler filer;
    // Version 2 needs 2 + 3 * 4 = 14 bytes up to the end of the ids; this stream has 2 + 2 * 4 =
    // 10.
    filer.writeInt16(2);
    filer.writeInt32(41);
    filer.writeInt32(42); // the stream ends inside the ids
    filer.seek(0, 0);
    TestObject obj;
    EXPECT_EQ(obj.fileInFields(&filer), Ncad::eStreamTruncated);
    // The 41 was read in full and still must not show: the ids are kept only if all of them
    // arrive.
    EXPECT_TRUE(obj.objectId().isNull());
    EXPECT_TRUE(obj.ownerId().isNull());
}

TEST_F(ObjectTest, CloneCarriesFiledFieldsButNoIdOrDatabase)
{
    TestEntity* source = addEntity();
    // Two separate kinds of extended data are set, the chain per application and the plain number,
    // and both must reach the copy.
    appendValue(*source, L"GEO", L"kept");
    source->setXData(12);
    TestEntity* copy = TestEntity::cast(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->objectId().isNull());
    EXPECT_EQ(copy->database(), nullptr);
    // Owner and layer travel as id numbers, 6 for the model space and 7 for layer "0", while the
    // copy's own id stays null.
    EXPECT_EQ(copy->ownerId().asIntId(), 6);
    EXPECT_EQ(copy->layerId().asIntId(), 7);
    EXPECT_EQ(copy->xData(), 12);
    EXPECT_EQ(texts(copy->xData(L"GEO")), (std::vector<std::wstring>{L"kept"}));
    // The copy was added to no database, so the test owns it.
    delete copy;
}

// A provider that counts its deletion and writes a fixed text.
class CountedProvider : public QnDbDebugInfoProvider {
public:
    explicit CountedProvider(int* deaths) : m_deaths(deaths) {}
    ~CountedProvider() override { ++*m_deaths; }
    int debugInfo(char* buffer) override
    {
        // The text takes six characters with its terminator; the caller's buffer has to hold them.
        std::strcpy(buffer, "probe");
        return 1;
    }

private:
    // The counter has to outlive the provider, whose destructor writes to it.
    int* m_deaths;
};

TEST_F(ObjectTest, TheRecordOwnsItsDebugProviderAndItsCloningFiler)
{
    int deaths = 0;
    char text[16] = {};
    {
        TestEntity entity;
        EXPECT_FALSE(entity.GetDebugInfo(text)); // none until one is given
        // Null is accepted where no provider is set, and changes nothing.
        entity.ImpObject()->setDebugInfoProvider(nullptr);
        EXPECT_EQ(entity.ImpObject()->debugInfoProvider(), nullptr);

        auto* first = new CountedProvider(&deaths);
        entity.ImpObject()->setDebugInfoProvider(first);
        entity.ImpObject()->setDebugInfoProvider(first); // the same one: kept
        EXPECT_EQ(deaths, 0);
        EXPECT_TRUE(entity.GetDebugInfo(text));
        EXPECT_STREQ(text, "probe");
        entity.ImpObject()->setDebugInfoProvider(new CountedProvider(&deaths));
        EXPECT_EQ(deaths, 1); // the replaced provider is gone

        // The first clone makes the filer; later clones reuse it.
        EXPECT_EQ(entity.ImpObject()->cloneFiler(), nullptr);
        VyRxObject* one = entity.clone();
        QnDbFileMemFiler* filer = entity.ImpObject()->cloneFiler();
        ASSERT_NE(filer, nullptr);
        VyRxObject* two = entity.clone();
        // The same address after the second clone shows that the filer was kept and not made anew.
        EXPECT_EQ(entity.ImpObject()->cloneFiler(), filer);
        // Each clone belongs to the caller, unlike the filer, which stays with the entity's
        // record.
        delete one;
        delete two;
        // Attaching nothing keeps the object without reactors.
        entity.removeReactor(nullptr);
        EXPECT_EQ(entity.ImpObject()->reactors().length(), 0);
        EXPECT_TRUE(entity.ImpObject()->xDataMap().empty());
    }
    EXPECT_EQ(deaths, 2); // the second provider goes with the entity
}

} // namespace
