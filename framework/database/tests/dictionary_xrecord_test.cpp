// Dictionaries and extended-data records: entries, ids, key order,
// iterators, field streams and their refusal of damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "QnDbDictionary.h"
#include "QnDbMemoryFiler.h"
#include "QnDbXrecord.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyDbImpDatabase.h"
#include "orv_support.h"
#include "resbuf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A database object that counts its relevance calls and its destruction.
class CountingObject : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(CountingObject);
    CountingObject() = default;
    ~CountingObject() override
    {
        // The pointer is null unless a test sets it, so other objects die uncounted. The counter
        // must outlive the object, as the destructor writes to it.
        if (deaths)
            ++*deaths;
    }
    Ncad::ErrorStatus relevance() override
    {
        ++relevanceCalls;
        return Ncad::eOk;
    }
    int relevanceCalls = 0;
    int* deaths = nullptr;
};

} // namespace

// With full members the class can be made from its name, which reading a dictionary needs: the
// stream names the class of each entry and the reader builds the object from that.
VYRX_DEFINE_FULL_MEMBERS(CountingObject, QnDbObject, 1u);

namespace {

// Offset of the first occurrence of a byte pattern, or -1.
long find(const Bytes& hay, const Bytes& needle, size_t from = 0)
{
    // The result is an offset into hay even when the search starts later. Callers test for -1
    // before they use it as an index, since as a size_t it would point far outside.
    auto it = std::search(hay.begin() + long(from), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? -1 : long(it - hay.begin());
}

// The bytes of a String as every binary filer writes it.
Bytes stringBytes(const std::u16string& units)
{
    Bytes b;
    // The terminator is counted: "k2" gives 3, filed in eight bytes, then the units 'k', '2' and
    // 0, 14 bytes in all. Tests that patch a stream depend on the text starting at offset 8.
    uint64_t count = units.size() + 1;
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(count >> (8 * i)));
    for (char16_t u : units) {
        b.push_back(uint8_t(u & 0xFF));
        b.push_back(uint8_t(u >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Takes over the chain: the record makes its own copy and the chain is released here, so the
// caller must not touch it again. The record belongs to the caller until a dictionary accepts it.
VyDbXrecord* xrecordWith(resbuf* chain)
{
    VyDbXrecord* xr = new VyDbXrecord;
    EXPECT_EQ(xr->setFromRbChain(*chain), Ncad::eOk);
    acutRelRb(chain);
    return xr;
}

// The base fields of a fresh object that belongs to no database: version 2,
// three null ids, extended-data number -1, no application, eight zeros.
Bytes freshBaseFields()
{
    // The fields add up to 2 + 12 + 4 + 16 = 34 bytes. With the two bytes of the class version
    // before them, an object's own data starts at offset 36.
    Bytes b = {0x02, 0x00};
    b.insert(b.end(), 12, 0x00);
    b.insert(b.end(), {0xFF, 0xFF, 0x00, 0x00});
    b.insert(b.end(), 16, 0x00);
    return b;
}

class DictionaryTest : public OrvDbTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the classes are registered before any test runs, since
        // casting and reading by class name depend on the registration.
        OrvDbTest::SetUp();
        VyDbDictionary::rxInit();
        VyDbXrecord::rxInit();
        VyDbDictionaryIterator::rxInit();
        VyDbImpDictionaryIterator::rxInit();
        VyDbXrecordIterator::rxInit();
        CountingObject::rxInit();
    }

    // The dictionary belongs to the database, so tests fill it but do not delete it.
    VyDbDictionary* named()
    {
        VyDbDictionary* dict = nullptr;
        EXPECT_EQ(db->getNamedObjectsDictionary(dict, WqDb::kForWrite), Ncad::eOk);
        return dict;
    }
};

// ---- entries and ids -----------------------------------------------------------

TEST_F(DictionaryTest, SetAtBindsTheObjectAndGivesTheNextId)
{
    VyDbDictionary* dict = named();
    ASSERT_NE(dict, nullptr);
    // Asking for the counter takes a number as well, so the id given out next is one above the
    // value answered here.
    int32_t before = db->incIdCount();
    CountingObject* object = new CountingObject;
    DbObjectId id;
    EXPECT_EQ(dict->setAt(L"group", object, id), Ncad::eOk);
    EXPECT_EQ(id.asIntId(), before + 1);
    EXPECT_EQ(object->objectId().asIntId(), before + 1);
    EXPECT_EQ(object->objectId().objectPtr(), object);
    EXPECT_EQ(object->database(), db);

    QnDbObject* found = nullptr;
    // Set to the other mode first, so that the check below can see getAt change it to the mode
    // asked for.
    object->setOpenMode(WqDb::kForWrite);
    EXPECT_EQ(dict->getAt(L"group", found, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(found, object);
    EXPECT_EQ(object->openMode(), WqDb::kForRead);
    DbObjectId byKey;
    EXPECT_EQ(dict->getAt(L"group", byKey), Ncad::eOk);
    EXPECT_EQ(byKey.asIntId(), before + 1);
    EXPECT_TRUE(dict->has(L"group"));
    EXPECT_TRUE(dict->has(id));
    std::wstring name;
    EXPECT_EQ(dict->nameAt(id, name), Ncad::eOk);
    EXPECT_EQ(name, L"group");
}

TEST_F(DictionaryTest, SetAtOnATakenKeyIsRefusedAndChangesNothing)
{
    VyDbDictionary* dict = named();
    CountingObject* first = new CountingObject;
    // The id starts at 99, a value setAt would not leave by accident, to show that a refusal does
    // not write to it.
    DbObjectId id1, id2(99);
    ASSERT_EQ(dict->setAt(L"k", first, id1), Ncad::eOk);
    int32_t counter = db->incIdCount();

    int deaths = 0;
    CountingObject* second = new CountingObject;
    second->deaths = &deaths;
    EXPECT_EQ(dict->setAt(L"k", second, id2), Ncad::eDuplicateKey);
    EXPECT_EQ(id2.asIntId(), 99);             // out id untouched
    EXPECT_TRUE(second->objectId().isNull()); // no id consumed
    EXPECT_EQ(second->database(), nullptr);
    // If the refused call had taken a number, this one would be two above the earlier value
    // instead of one.
    EXPECT_EQ(db->incIdCount(), counter + 1);
    QnDbObject* found = nullptr;
    dict->getAt(L"k", found, WqDb::kForRead);
    EXPECT_EQ(found, first);
    delete second; // still the caller's
    EXPECT_EQ(deaths, 1);
}

TEST_F(DictionaryTest, BadArgumentsAreRefused)
{
    // This dictionary belongs to no database, yet it takes entries all the same; the refusals do
    // not depend on one.
    VyDbDictionary dict;
    DbObjectId id;
    CountingObject* object = new CountingObject;
    EXPECT_EQ(dict.setAt(nullptr, object, id), Ncad::eInvalidInput);
    EXPECT_EQ(dict.setAt(L"k", nullptr, id), Ncad::eInvalidInput);
    EXPECT_EQ(dict.setAt(L"self", &dict, id), Ncad::eInvalidInput);
    ASSERT_EQ(dict.setAt(L"k", object, id), Ncad::eOk);
    // The same object under a second key would be owned twice.
    EXPECT_EQ(dict.setAt(L"k2", object, id), Ncad::eInvalidInput);
    EXPECT_EQ(dict.numEntries(), 1);

    // Keys are filed as UTF-16, where a lone surrogate or a value beyond
    // U+10FFFF turns into U+FFFD: such keys would come back as another key
    // (or, two of them, as one), so they are refused; U+FFFD itself and
    // characters beyond the BMP are keys like any other.
    struct KeyCase {
        // In the fourth case the literal is split before the b: a hex escape takes every hex digit
        // that follows, and b is one.
        const wchar_t* key;
        Ncad::ErrorStatus expected;
    } keys[] = {
        {L"\xFFFD", Ncad::eOk},
        {L"\U0001F600", Ncad::eOk},
        {L"a\xD800", Ncad::eInvalidInput},
        {L"\xDC00"
         L"b",
         Ncad::eInvalidInput},
        {L"c\x110000", Ncad::eInvalidInput},
    };
    // An accepted object passes to the dictionary and a refused one stays with the test, hence the
    // delete in one branch only.
    for (const KeyCase& c : keys) {
        CountingObject* o = new CountingObject;
        EXPECT_EQ(dict.setAt(c.key, o, id), c.expected);
        if (c.expected != Ncad::eOk)
            delete o;
    }
    // The entry "k" from above plus the two accepted keys. Renaming follows the same rule as
    // adding, and a refused new name leaves the old one in place.
    EXPECT_EQ(dict.numEntries(), 3);
    EXPECT_FALSE(dict.setName(L"k", L"k\xD800"));
    EXPECT_TRUE(dict.has(L"k"));
}

TEST_F(DictionaryTest, MissingKeysAnswerKeyNotFoundAndTouchNothing)
{
    VyDbDictionary dict;
    // A pointer that is not null and is only compared, never followed. It shows that a failed
    // search leaves the out pointer alone instead of clearing it.
    QnDbObject* sentinel = reinterpret_cast<QnDbObject*>(&dict);
    QnDbObject* found = sentinel;
    DbObjectId id(42);
    EXPECT_EQ(dict.getAt(L"none", found, WqDb::kForRead), Ncad::eKeyNotFound);
    EXPECT_EQ(found, sentinel);
    EXPECT_EQ(dict.getAt(L"none", id), Ncad::eKeyNotFound);
    EXPECT_EQ(id.asIntId(), 42);
    EXPECT_EQ(dict.remove(L"none"), Ncad::eKeyNotFound);
    EXPECT_EQ(dict.remove(L"none", id), Ncad::eKeyNotFound);
    EXPECT_EQ(dict.remove(DbObjectId(42)), Ncad::eKeyNotFound);
    EXPECT_FALSE(dict.has(L"none"));
    EXPECT_FALSE(dict.has(DbObjectId()));
    std::wstring name = L"keep";
    EXPECT_EQ(dict.nameAt(DbObjectId(42), name), Ncad::eKeyNotFound);
    EXPECT_EQ(name, L"keep");
}

TEST_F(DictionaryTest, RemoveHandsTheObjectBackAndDestructionDeletesTheRest)
{
    int deaths = 0;
    CountingObject* kept = new CountingObject;
    CountingObject* taken = new CountingObject;
    kept->deaths = &deaths;
    taken->deaths = &deaths;
    VyDbDictionary* dict = new VyDbDictionary;
    DbObjectId id, removedId;
    dict->setAt(L"kept", kept, id);
    dict->setAt(L"taken", taken, id);
    // Removing ends the ownership but not the object: it still knows its id, and the test has to
    // delete it.
    EXPECT_EQ(dict->remove(L"taken", removedId), Ncad::eOk);
    EXPECT_EQ(removedId, taken->objectId());
    EXPECT_FALSE(dict->has(L"taken"));
    // setName answers true or false, not a status. A key that is not there and an empty new name
    // are both refused.
    EXPECT_TRUE(dict->setName(L"kept", L"renamed"));
    EXPECT_FALSE(dict->setName(L"missing", L"x"));
    EXPECT_FALSE(dict->setName(L"renamed", L""));
    EXPECT_TRUE(dict->has(L"renamed"));
    delete dict;
    EXPECT_EQ(deaths, 1); // only the entry it still held
    delete taken;
    EXPECT_EQ(deaths, 2);
}

TEST_F(DictionaryTest, RelevanceReachesEveryEntry)
{
    VyDbDictionary dict;
    CountingObject* a = new CountingObject;
    CountingObject* b = new CountingObject;
    DbObjectId id;
    dict.setAt(L"a", a, id);
    dict.setAt(L"b", b, id);
    // The call is passed on once to each entry. The objects are freed with the dictionary at the
    // end of the test, after their counters were read.
    EXPECT_EQ(dict.relevance(), Ncad::eOk);
    EXPECT_EQ(a->relevanceCalls, 1);
    EXPECT_EQ(b->relevanceCalls, 1);
}

// ---- key order and iterators -----------------------------------------------------

TEST_F(DictionaryTest, KeysDifferingInCaseAreTwoEntriesInCodeUnitOrder)
{
    VyDbDictionary dict;
    // The iterator hands out objects, so this map leads from each object back to its key and lets
    // the visiting order be compared as texts.
    std::map<QnDbObject*, std::wstring> keyOf;
    // U+FF21 sorts after the surrogate pair of U+1F600 (0xD83D) by UTF-16
    // code units, although it is the smaller character.
    for (const wchar_t* key : {L"c", L"C", L"b", L"\uFF21", L"\U0001F600"}) {
        CountingObject* o = new CountingObject;
        DbObjectId id;
        ASSERT_EQ(dict.setAt(key, o, id), Ncad::eOk);
        keyOf[o] = key;
    }
    EXPECT_EQ(dict.numEntries(), 5);
    std::vector<std::wstring> order;
    // The iterator comes from new and is the caller's to delete.
    VyDbDictionaryIterator* it = dict.newIterator();
    for (; !it->done(); it->next()) {
        QnDbObject* o = nullptr;
        ASSERT_EQ(it->getObject(o, WqDb::kForRead), Ncad::eOk);
        order.push_back(keyOf[o]);
    }
    delete it;
    // As 32-bit characters U+1F600 would come after U+FF21. By UTF-16 units its first half,
    // 0xD83D, is below 0xFF21, so a plain wstring comparison would give another order.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"C", L"b", L"c", L"\U0001F600", L"\uFF21"}));

    // The field stream lists the keys in the same order.
    Bytes bytes = streamOf(dict);
    long posC = find(bytes, stringBytes(u"C"));
    long posb = find(bytes, stringBytes(u"b"));
    long posc = find(bytes, stringBytes(u"c"));
    long posEmoji = find(bytes, stringBytes(u"\U0001F600"));
    long posFF21 = find(bytes, stringBytes(u"\uFF21"));
    // Testing the first position is enough: a later key that is missing would give -1 and fail the
    // comparison with the position before it.
    ASSERT_GE(posC, 0);
    EXPECT_LT(posC, posb);
    EXPECT_LT(posb, posc);
    EXPECT_LT(posc, posEmoji);
    EXPECT_LT(posEmoji, posFF21);
}

TEST_F(DictionaryTest, IteratorOverThreeEntries)
{
    VyDbDictionary dict;
    CountingObject* objects[3];
    const wchar_t* keys[3] = {L"b", L"a", L"c"};
    for (int i = 0; i < 3; ++i) {
        objects[i] = new CountingObject;
        DbObjectId id;
        dict.setAt(keys[i], objects[i], id);
    }
    VyDbDictionaryIterator* it = dict.newIterator(VyRx::kDictCollated);
    QnDbObject* o = nullptr;
    ASSERT_FALSE(it->done());
    // The mode passed to getObject is set on the object, as getAt does.
    it->getObject(o, WqDb::kForWrite);
    EXPECT_EQ(o, objects[1]); // "a"
    EXPECT_EQ(objects[1]->openMode(), WqDb::kForWrite);
    EXPECT_TRUE(it->next());
    it->getObject(o, WqDb::kForRead);
    EXPECT_EQ(o, objects[0]); // "b"
    EXPECT_TRUE(it->next());
    it->getObject(o, WqDb::kForRead);
    EXPECT_EQ(o, objects[2]); // "c"
    // Stepping off the last entry answers false and leaves the iterator done. Further calls stay
    // there: next gives false again, getObject eOutOfRange and name null.
    EXPECT_FALSE(it->next());
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->getObject(o, WqDb::kForRead), Ncad::eOutOfRange);
    EXPECT_FALSE(it->next());
    EXPECT_TRUE(it->done());
    EXPECT_EQ(it->name(), nullptr);
    delete it;

    // The snapshot does not follow later changes.
    VyDbDictionaryIterator* snap = dict.newIterator();
    // Three steps are still counted after the removal. The loop only steps and fetches no objects.
    dict.remove(L"a");
    int n = 0;
    for (; !snap->done(); snap->next())
        ++n;
    EXPECT_EQ(n, 3);
    delete snap;
    // The object was handed back by remove, so deleting the dictionary no longer frees it.
    delete objects[1];
}

TEST_F(DictionaryTest, EmptyDictionaryIteratorAndStream)
{
    VyDbDictionary dict;
    VyDbDictionaryIterator* it = dict.newIterator();
    EXPECT_TRUE(it->done());
    QnDbObject* o = nullptr;
    EXPECT_EQ(it->getObject(o, WqDb::kForRead), Ncad::eOutOfRange);
    // With nothing to point at, the iterator answers a null id, so objectId can be called without
    // asking done first.
    EXPECT_TRUE(it->objectId().isNull());
    delete it;

    // An empty dictionary takes 38 bytes: its version, the 34 of the base fields and a two-byte
    // count of 0.
    Bytes expected = {0x01, 0x00};
    Bytes base = freshBaseFields();
    expected.insert(expected.end(), base.begin(), base.end());
    expected.insert(expected.end(), {0x00, 0x00});
    EXPECT_EQ(streamOf(dict), expected);
}

// ---- field streams ------------------------------------------------------------

TEST_F(DictionaryTest, XrecordStreamHasItsExactBytes)
{
    VyDbXrecord* xr = xrecordWith(acutBuildList(5005, heapText(L"abc"), 5010, 7, 0));
    Bytes expected = {0x01, 0x00};
    Bytes base = freshBaseFields();
    expected.insert(expected.end(), base.begin(), base.end());
    // The length of a text appears twice: as an Int32 that belongs to the node, and as the
    // eight-byte count that starts every string. Both are 4 for "abc". The node data takes 30
    // bytes, the whole stream 66.
    Bytes tail = {
        0x02, 0x00,             // two nodes
        0x8D, 0x13,             // 5005
        0x04, 0x00, 0x00, 0x00, // units with terminator
        0x04, 0,    0,    0,    0, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0x92, 0x13, // 5010
        0x07, 0x00, 0x00, 0x00,
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    Bytes bytes = streamOf(*xr);
    EXPECT_EQ(bytes, expected);

    VyDbXrecord back;
    EXPECT_EQ(readInto(back, bytes), Ncad::eOk);
    resbuf* a = nullptr;
    resbuf* b = nullptr;
    xr->rbChain(a);
    back.rbChain(b);
    // The chains are compared while both records are alive, before xr is deleted.
    EXPECT_TRUE(vyRbChainsEqual(a, b));
    EXPECT_EQ(back.count(), 2);
    delete xr;
}

TEST_F(DictionaryTest, XrecordFilesEveryCodeAndCountsUtf16Units)
{
    resbuf* chain =
        acutBuildList(5003, -2, 5009, 1.5, -2.5, 1e300, 5005, heapText(L"名\U0001F600"), 0);
    // Three nodes were built, so three steps lead to the empty end of the chain and the new node
    // becomes the fourth and last.
    chain->next->next->next = acutNewRb(42); // code without value
    VyDbXrecord* xr = xrecordWith(chain);
    Bytes bytes = streamOf(*xr);
    // 5003 carries the sign-extended Int32.
    EXPECT_GE(find(bytes, {0x8B, 0x13, 0xFE, 0xFF, 0xFF, 0xFF}), 0);
    // The text's announced length counts UTF-16 units: 1 + 2 + terminator.
    EXPECT_GE(find(bytes, {0x8D, 0x13, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00}), 0);
    // The unknown code is its code alone, at the very end.
    EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), (Bytes{42, 0}));

    VyDbXrecord back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    resbuf* a = nullptr;
    resbuf* b = nullptr;
    xr->rbChain(a);
    back.rbChain(b);
    EXPECT_TRUE(vyRbChainsEqual(a, b));
    // The code without a value comes back as a node too, so nodes the filer has no layout for are
    // not dropped from the chain.
    EXPECT_EQ(acutRbLength(b), 4);

    VyDbXrecordIterator it(&back);
    std::vector<int> codes;
    for (; !it.done(); it.next())
        codes.push_back(it.curRestype());
    EXPECT_EQ(codes, (std::vector<int>{5003, 5009, 5005, 42}));
    // Stepping on from the end is reported as a status here, whereas the dictionary's iterator
    // answers false.
    EXPECT_EQ(it.next(), Ncad::eOutOfRange);
    delete xr;
}

TEST_F(DictionaryTest, SetFromRbChainCopiesAndReplaces)
{
    VyDbXrecord xr;
    resbuf* first = acutBuildList(5005, heapText(L"one"), 5010, 1, 0);
    resbuf* second = acutBuildList(5003, 3, 0);
    ASSERT_EQ(xr.setFromRbChain(*first), Ncad::eOk);
    ASSERT_EQ(xr.setFromRbChain(*second), Ncad::eOk);
    // The second chain takes the place of the first and is not appended to it, which would give
    // three nodes.
    EXPECT_EQ(xr.count(), 1);
    resbuf* held = nullptr;
    xr.rbChain(held);
    EXPECT_NE(held, second); // a copy
    EXPECT_TRUE(vyRbChainsEqual(held, second));
    acutRelRb(first);
    acutRelRb(second); // the xrecord keeps its copy
    EXPECT_EQ(held->value.shortValue, 3);
    // Filled beforehand to show that getClassID answers eOk and leaves the first field as the
    // caller had it.
    GUID guid = {1, 2, 3, {4}};
    EXPECT_EQ(xr.getClassID(&guid), Ncad::eOk);
    EXPECT_EQ(guid.Data1, 1u);
    EXPECT_FALSE(xr.isXlateReferences());
}

TEST_F(DictionaryTest, NestedDictionariesAndXrecordsRoundTrip)
{
    // The program's use: group dictionaries under the named dictionary, one
    // xrecord with a text per item.
    VyDbDictionary* dict = named();
    VyDbDictionary* group = new VyDbDictionary;
    DbObjectId id;
    ASSERT_EQ(dict->setAt(L"Group", group, id), Ncad::eOk);
    ASSERT_EQ(group->setAt(L"item 1", xrecordWith(acutBuildList(5005, heapText(L"值 one"), 0)), id),
              Ncad::eOk);
    ASSERT_EQ(
        group->setAt(L"item 2", xrecordWith(acutBuildList(5009, 1.0, 2.0, 3.0, 5010, 9, 0)), id),
        Ncad::eOk);
    ASSERT_EQ(dict->setAt(L"plain", new CountingObject, id), Ncad::eOk);
    Bytes bytes = streamOf(*dict);

    VyDbDictionary back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    // Exactly the two entries put in above; what the group holds counts for the group, not for
    // this dictionary.
    EXPECT_EQ(back.numEntries(), 2);
    QnDbObject* o = nullptr;
    ASSERT_EQ(back.getAt(L"Group", o, WqDb::kForRead), Ncad::eOk);
    VyDbDictionary* backGroup = VyDbDictionary::cast(o);
    ASSERT_NE(backGroup, nullptr);
    ASSERT_EQ(backGroup->getAt(L"item 1", o, WqDb::kForRead), Ncad::eOk);
    VyDbXrecord* item = VyDbXrecord::cast(o);
    ASSERT_NE(item, nullptr);
    resbuf* rb = nullptr;
    item->rbChain(rb);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->type, 5005);
    EXPECT_STREQ(rb->value.text, L"值 one");
    ASSERT_EQ(back.getAt(L"plain", o, WqDb::kForRead), Ncad::eOk);
    EXPECT_NE(CountingObject::cast(o), nullptr);
    // Entries keep the ids they were filed with.
    DbObjectId groupId;
    back.getAt(L"Group", groupId);
    EXPECT_EQ(groupId.asIntId(), group->objectId().asIntId());
    // Filing the copy again gives the same bytes.
    EXPECT_EQ(streamOf(back), bytes);

    // clone goes through the same stream.
    VyRxObject* copy = dict->clone();
    VyDbDictionary* clone = VyDbDictionary::cast(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->has(L"Group"));
    // The copy has the entries but no id of its own, so it does not pass for the dictionary it was
    // made from.
    EXPECT_TRUE(clone->objectId().isNull());
    delete copy;
}

TEST_F(DictionaryTest, ClosingAnXrecordRecordsNothingClosingADictionaryDoes)
{
    VyDbDictionary* dict = named();
    VyDbXrecord* xr = new VyDbXrecord;
    VyDbDictionary* sub = new VyDbDictionary;
    DbObjectId id;
    dict->setAt(L"x", xr, id);
    dict->setAt(L"d", sub, id);
    // Adding the entries may have recorded objects already; clearing the list makes the counts
    // below the work of close alone.
    imp()->pendingModifiedObjects().clear();
    // Both objects are closed from write mode, so the different outcome comes from the class and
    // not from the way they were opened.
    xr->setOpenMode(WqDb::kForWrite);
    EXPECT_EQ(xr->close(), Ncad::eOk);
    EXPECT_EQ(imp()->pendingModifiedObjects().count(xr->objectId()), 0u);
    sub->setOpenMode(WqDb::kForWrite);
    EXPECT_EQ(sub->close(), Ncad::eOk);
    EXPECT_EQ(imp()->pendingModifiedObjects().count(sub->objectId()), 1u);
}

// ---- damaged streams -------------------------------------------------------------

Bytes sampleDictionaryStream()
{
    // The sample brings a record, a plain object and a nested dictionary into one stream, filed in
    // the order "a", "b", "g". The objects die with the dictionary on return; only the bytes
    // leave.
    VyDbDictionary dict;
    VyDbDictionary* group = new VyDbDictionary;
    DbObjectId id;
    dict.setAt(L"a", xrecordWith(acutBuildList(5005, heapText(L"text"), 5003, 4, 0)), id);
    dict.setAt(L"b", new CountingObject, id);
    // The group is put in first and filled afterwards, which works because the dictionary holds
    // the object itself and not a copy.
    dict.setAt(L"g", group, id);
    group->setAt(L"inner", xrecordWith(acutBuildList(5009, 1.0, 2.0, 3.0, 0)), id);
    return streamOf(dict);
}

TEST_F(DictionaryTest, EveryTruncationOfAStreamIsRefused)
{
    Bytes full = sampleDictionaryStream();
    {
        // The whole stream has to read well first; otherwise the failures of the loop could come
        // from something other than the cut.
        VyDbDictionary whole;
        ASSERT_EQ(readInto(whole, full), Ncad::eOk);
    }
    // The longest prefix tried is one byte short of the whole, so even a stream cut in its last
    // field must not pass as complete.
    for (size_t n = 0; n < full.size(); ++n) {
        VyDbDictionary part;
        Bytes prefix(full.begin(), full.begin() + long(n));
        EXPECT_NE(readInto(part, prefix), Ncad::eOk) << "prefix of " << n << " bytes";
    }
}

TEST_F(DictionaryTest, EveryTruncationOfAnXrecordLeavesItsChainAlone)
{
    VyDbXrecord* source = xrecordWith(
        acutBuildList(5005, heapText(L"abc"), 5009, 1.0, 2.0, 3.0, 5003, 1, 5010, 2, 0));
    Bytes full = streamOf(*source);
    delete source;
    for (size_t n = 0; n < full.size(); ++n) {
        VyDbXrecord xr;
        resbuf* mine = acutBuildList(5010, 77, 0);
        // The record holds a value beforehand. After a failed read it must still be this 77 with a
        // count of 1, so the new chain may replace the old one only once it has been read to its
        // end.
        xr.setFromRbChain(*mine);
        acutRelRb(mine);
        Bytes prefix(full.begin(), full.begin() + long(n));
        EXPECT_NE(readInto(xr, prefix), Ncad::eOk) << "prefix of " << n << " bytes";
        resbuf* held = nullptr;
        xr.rbChain(held);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->value.longValue, 77) << n;
        EXPECT_EQ(xr.count(), 1) << n;
    }
}

TEST_F(DictionaryTest, OversizedCountsAreRefused)
{
    Bytes dict = streamOf(VyDbDictionary());
    // The UInt16 entry count is the last word of an empty dictionary.
    dict[dict.size() - 2] = 0xFF;
    // The count now says 65535 entries and no byte follows it, so the reader can refuse it by
    // comparing it with what is left.
    dict[dict.size() - 1] = 0xFF;
    VyDbDictionary d;
    EXPECT_EQ(readInto(d, dict), Ncad::eStreamTooLarge);
    EXPECT_EQ(d.numEntries(), 0);

    VyDbXrecord* source = xrecordWith(acutBuildList(5010, 1, 0));
    Bytes xr = streamOf(*source);
    delete source;
    // The Int16 node count follows the 36 bytes of version and base fields.
    xr[36] = 0xFF;
    // Now 0x7FFF, or 32767 nodes, although only the six bytes of one node follow: a two-byte code
    // and an Int32.
    xr[37] = 0x7F;
    VyDbXrecord x;
    EXPECT_EQ(readInto(x, xr), Ncad::eStreamTooLarge);
    // A negative count reads no node.
    xr[36] = 0xFE;
    xr[37] = 0xFF;
    VyDbXrecord y;
    // The bytes 0xFE 0xFF make -2. The stream is cut right after the count, and reading ends with
    // eOk because no node is asked for; the render data, by contrast, refuses a negative count.
    EXPECT_EQ(readInto(y, Bytes(xr.begin(), xr.begin() + 38)), Ncad::eOk);
    EXPECT_EQ(y.count(), 0);
}

TEST_F(DictionaryTest, VersionsOtherThanOneAreRefused)
{
    Bytes bytes = sampleDictionaryStream();
    struct Case {
        uint8_t version;
        Ncad::ErrorStatus expected;
    } cases[] = {{2, Ncad::eMakeMeProxy}, {0, Ncad::eBadVersion}};
    for (const Case& c : cases) {
        Bytes b = bytes;
        // Only the low byte is changed, as the high byte of the version is 0 anyway. The record
        // can be given a dictionary's bytes because the version is judged before the rest is read.
        b[0] = c.version;
        VyDbDictionary d;
        EXPECT_EQ(readInto(d, b), c.expected) << int(c.version);
        VyDbXrecord x;
        EXPECT_EQ(readInto(x, b), c.expected) << int(c.version);
    }
    // A nested entry of a newer version stops the dictionary: what follows
    // it cannot be located.
    Bytes nested = bytes;
    long xrStart = find(nested, stringBytes(u"VyDbXrecord"));
    ASSERT_GE(xrStart, 0);
    // An object's own version follows directly after its class name. The string takes 8 + 12 * 2 =
    // 32 bytes, so this hits the version of entry "a", the first one, and nothing is kept.
    nested[size_t(xrStart) + stringBytes(u"VyDbXrecord").size()] = 9;
    VyDbDictionary d;
    EXPECT_EQ(readInto(d, nested), Ncad::eMakeMeProxy);
    EXPECT_EQ(d.numEntries(), 0);
}

TEST_F(DictionaryTest, UnregisteredClassStopsTheReadKeepingEarlierEntries)
{
    Bytes bytes = sampleDictionaryStream();
    // "CountingObject" -> "CountingObjecX": same length, not registered.
    Bytes name = stringBytes(u"CountingObject");
    long at = find(bytes, name);
    ASSERT_GE(at, 0);
    // Eight bytes of count and thirteen units of two bytes lead to the low byte of the fourteenth
    // unit, the final 't'.
    bytes[size_t(at) + 8 + 13 * 2] = 'X';
    VyDbDictionary d;
    EXPECT_EQ(readInto(d, bytes), Ncad::eUnknownClass);
    // A dictionary keeps what it read before the failure, unlike a record, which keeps its old
    // chain. Whoever reads one must look at the status and not at whether it has entries.
    EXPECT_TRUE(d.has(L"a"));
    EXPECT_FALSE(d.has(L"b"));
    EXPECT_FALSE(d.has(L"g"));
}

TEST_F(DictionaryTest, AKeyFiledTwiceKeepsItsFirstObject)
{
    VyDbDictionary dict;
    DbObjectId id;
    dict.setAt(L"k1", xrecordWith(acutBuildList(5010, 1, 0)), id);
    dict.setAt(L"k2", xrecordWith(acutBuildList(5010, 2, 0)), id);
    Bytes bytes = streamOf(dict);
    // Rename the second key to the first (same length).
    long second = find(bytes, stringBytes(u"k2"));
    ASSERT_GE(second, 0);
    // Past the eight count bytes and the unit 'k' stands the low byte of '2'; changing it to '1'
    // makes both keys "k1".
    bytes[size_t(second) + 8 + 2] = '1';
    VyDbDictionary back;
    EXPECT_EQ(readInto(back, bytes), Ncad::eOk); // ASan: the second is freed
    EXPECT_EQ(back.numEntries(), 1);
    QnDbObject* o = nullptr;
    back.getAt(L"k1", o, WqDb::kForRead);
    resbuf* rb = nullptr;
    VyDbXrecord::cast(o)->rbChain(rb);
    EXPECT_EQ(rb->value.longValue, 1);
}

TEST_F(DictionaryTest, OwnershipCyclesAreRefused)
{
    VyDbDictionary* outer = new VyDbDictionary;
    VyDbDictionary* inner = new VyDbDictionary;
    CountingObject* leaf = new CountingObject;
    DbObjectId id;
    ASSERT_EQ(outer->setAt(L"inner", inner, id), Ncad::eOk);
    ASSERT_EQ(inner->setAt(L"leaf", leaf, id), Ncad::eOk);
    // The outer dictionary inside the inner one would own itself.
    EXPECT_EQ(inner->setAt(L"outer", outer, id), Ncad::eInvalidInput);
    // An object already held one level down would be owned twice.
    EXPECT_EQ(outer->setAt(L"leaf again", leaf, id), Ncad::eInvalidInput);
    EXPECT_TRUE(outer->holds(leaf));
    // The depth counts dictionaries with the outer one included, so outer and inner give 2 and the
    // leaf adds nothing. holds looks into nested dictionaries as well, which is how both refusals
    // above are found.
    EXPECT_EQ(outer->nestingDepth(), 2);
    delete outer; // ASan: each freed once
}

// A chain of dictionaries, each holding the next under "k".
VyDbDictionary* chainOf(int levels)
{
    // The count includes the top, so one level is a single empty dictionary. Each new dictionary
    // passes to the one above it, and deleting the top frees the whole chain.
    VyDbDictionary* top = new VyDbDictionary;
    VyDbDictionary* at = top;
    for (int i = 1; i < levels; ++i) {
        VyDbDictionary* next = new VyDbDictionary;
        DbObjectId id;
        EXPECT_EQ(at->setAt(L"k", next, id), Ncad::eOk);
        at = next;
    }
    return top;
}

TEST_F(DictionaryTest, NestingIsBoundedWhenWritingAndReading)
{
    const int limit = VyDbDictionary::kMaxNestingDepth;
    VyDbDictionary* deepest = chainOf(limit);
    Bytes bytes = streamOf(*deepest);
    VyDbDictionary back;
    EXPECT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.nestingDepth(), limit);
    delete deepest;

    VyDbDictionary* tooDeep = chainOf(limit + 1);
    QnDbFileMemFiler f;
    // The depth is measured before anything is written. One level more than the limit is refused,
    // where the chain of exactly the limit was filed and read back.
    EXPECT_EQ(tooDeep->fileOutFields(&f), Ncad::eInvalidInput);
    EXPECT_EQ(f.tell(), 0); // nothing half written
    delete tooDeep;

    // A stream nesting far deeper than any stack would hold.
    Bytes level = {0x01, 0x00};
    Bytes base = freshBaseFields();
    // One level is a dictionary announcing a single entry, then the entry's key and class name.
    // The next level's version follows at once, so repeating the 88 bytes nests the dictionaries.
    level.insert(level.end(), base.begin(), base.end());
    level.insert(level.end(), {0x01, 0x00});
    Bytes key = stringBytes(u"k");
    Bytes cls = stringBytes(u"VyDbDictionary");
    level.insert(level.end(), key.begin(), key.end());
    level.insert(level.end(), cls.begin(), cls.end());
    Bytes hostile;
    for (int i = 0; i < 100000; ++i)
        hostile.insert(hostile.end(), level.begin(), level.end());
    VyDbDictionary d;
    // The counts are plausible at each level, so only a limit on the depth can end this read;
    // following 100000 levels by recursion would exhaust the stack.
    EXPECT_EQ(readInto(d, hostile), Ncad::eStreamTooLarge);
}

TEST_F(DictionaryTest, RegisteredAsCreatableClasses)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* parent;
        uint32_t flags;
        bool creatable;
    } cases[] = {
        {L"VyDbDictionary", L"QnDbObject", 3071u, true},
        {L"VyDbXrecord", L"QnDbObject", 3071u, true},
        {L"VyDbDictionaryIterator", L"VyRxObject", 0u, false},
        {L"VyDbImpDictionaryIterator", L"VyDbDictionaryIterator", 0u, false},
        {L"VyDbXrecordIterator", L"VyRxObject", 0u, false},
    };
    VyRxDictionary* classes = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    for (const Case& c : cases) {
        VyRxClass* cls = VyRxClass::cast(classes->at(c.name));
        ASSERT_NE(cls, nullptr) << c.name;
        EXPECT_STREQ(cls->parent()->name(), c.parent);
        EXPECT_EQ(cls->flags(), c.flags);
        // Starts as null, so the delete at the end does nothing for the classes that cannot be
        // created.
        VyRxObject* made = nullptr;
        // Compares two truth values: creation must succeed for the dictionary and the record and
        // fail for the three iterators, which are registered but not made by name.
        EXPECT_EQ(WqNewObject(made, c.name) == Ncad::eOk, c.creatable) << c.name;
        delete made;
    }
}

} // namespace
