// Dictionaries: keys without regard to case, ids, positions, ownership, and
// the linking of class descriptors to their parents.

#include <cstdint>
#include <memory>
#include <string>

#include "RxTestSupport.h"

namespace {

struct DictDeleter {
    void operator()(VyRxDictionary* d) const { delete d; }
};
using DictPtr = std::unique_ptr<VyRxDictionary, DictDeleter>;

DictPtr makeDict(bool owns) { return DictPtr(vyrxNewDictionary(owns)); }

class Marker : public VyRxObject {};

} // namespace

TEST(VyRxClassDictionary, KeysMatchWithoutRegardToCaseAndTheFirstEntryAnswers)
{
    auto d = makeDict(false);
    Marker a, b, c;
    EXPECT_FALSE(d->has(L"Alpha"));
    EXPECT_EQ(d->atPut(L"Alpha", &a), &a);
    EXPECT_EQ(d->atPut(L"Beta", &b), &b);

    // A key that differs only in case hands back the stored object and adds nothing.
    uint32_t id = 99;
    EXPECT_EQ(d->atPut(L"ALPHA", &c, id), &a);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(d->numEntries(), 2);

    struct Case {
        const wchar_t* key;
        VyRxObject* expected;
    } cases[] = {{L"alpha", &a}, {L"AlPhA", &a},     {L"beta", &b},      {L"Gamma", nullptr},
                 {L"", nullptr}, {nullptr, nullptr}, {L"Alph", nullptr}, {L"Alphas", nullptr}};
    for (const Case& k : cases) {
        EXPECT_EQ(d->at(k.key), k.expected);
        EXPECT_EQ(d->has(k.key), k.expected != nullptr);
    }
    // Both entries made by atPut have id 0: the earlier one answers.
    EXPECT_TRUE(d->has(0u));
    EXPECT_EQ(d->at(0u), &a);
    EXPECT_STREQ(d->keyAt(0u), L"Alpha");
    EXPECT_EQ(d->keyAt(5u), nullptr);
}

TEST(VyRxClassDictionary, InsertIdsAndKeys)
{
    auto d = makeDict(false);
    Marker a, b, c;
    EXPECT_TRUE(d->insert(L"one", 11, &a));
    EXPECT_TRUE(d->insert(L"two", 22, &b));
    EXPECT_FALSE(d->insert(L"ONE", 33, &c));
    EXPECT_EQ(d->numEntries(), 2);
    EXPECT_EQ(d->idAt(L"one"), 11u);
    EXPECT_EQ(d->idAt(L"TWO"), 22u);
    EXPECT_EQ(d->idAt(L"three"), 0u);
    EXPECT_EQ(d->at(22u), &b);
    EXPECT_FALSE(d->has(33u));

    // atPut by key of a present key writes that entry's id.
    uint32_t id = 0;
    EXPECT_EQ(d->atPut(L"two", &c, id), &b);
    EXPECT_EQ(id, 22u);

    // setKey to a key that another entry has: both stay, the earlier answers.
    EXPECT_TRUE(d->setKey(22u, L"One"));
    EXPECT_EQ(d->numEntries(), 2);
    EXPECT_EQ(d->at(L"one"), &a);
    EXPECT_TRUE(d->setKey(L"one", L"first"));
    EXPECT_EQ(d->at(L"ONE"), &b);
    EXPECT_FALSE(d->setKey(L"missing", L"x"));
    EXPECT_FALSE(d->setKey(99u, L"x"));
    EXPECT_FALSE(d->setKey(11u, nullptr));

    // The key text handed out stays at its address while entries come and go.
    const wchar_t* key = d->keyAt(22u);
    for (int i = 0; i < 50; ++i)
        d->insert((L"k" + std::to_wstring(i)).c_str(), 1000 + i, nullptr);
    d->remove(11u);
    EXPECT_EQ(d->keyAt(22u), key);
    EXPECT_STREQ(key, L"One");
}

TEST(VyRxClassDictionary, NullKeysAreNeverStored)
{
    auto d = makeDict(false);
    Marker a;
    EXPECT_EQ(d->atPut(nullptr, &a), nullptr);
    EXPECT_FALSE(d->insert(nullptr, 1, &a));
    EXPECT_EQ(d->numEntries(), 0);
    EXPECT_EQ(d->remove(static_cast<const wchar_t*>(nullptr)), nullptr);
}

TEST(VyRxClassDictionary, PositionsFollowTheOrderOfAdding)
{
    auto d = makeDict(false);
    Marker a, b, c;
    d->atPut(L"a", &a);
    d->atPut(L"b", &b);
    d->atPut(L"c", &c);
    struct Case {
        int32_t pos;
        VyRxObject* expected;
    } cases[] = {{-1, nullptr}, {0, &a}, {1, &b}, {2, &c}, {3, nullptr}, {INT32_MIN, nullptr}};
    for (const Case& k : cases)
        EXPECT_EQ(d->getAt(k.pos), k.expected) << k.pos;
    EXPECT_EQ(d->remove(L"A"), &a);
    EXPECT_EQ(d->getAt(0), &b);
    EXPECT_EQ(d->getAt(1), &c);
    EXPECT_EQ(d->numEntries(), 2);
    EXPECT_EQ(d->remove(L"a"), nullptr);
}

TEST(VyRxClassDictionary, OwnershipDecidesWhatRemovalAndDestructionDo)
{
    int deaths = 0;
    {
        auto keeper = makeDict(false);
        EXPECT_FALSE(keeper->deletesObjects());
        auto* x = new CountedObject(&deaths);
        auto* y = new CountedObject(&deaths);
        keeper->atPut(L"x", x);
        keeper->insert(L"y", 7, y);
        EXPECT_EQ(keeper->remove(L"x"), x); // handed back alive
        EXPECT_EQ(deaths, 0);
        delete x;
        keeper.reset(); // leaves y alive
        EXPECT_EQ(deaths, 1);
        delete y;
        EXPECT_EQ(deaths, 2);
    }
    deaths = 0;
    {
        auto owner = makeDict(true);
        EXPECT_TRUE(owner->deletesObjects());
        owner->atPut(L"x", new CountedObject(&deaths));
        owner->insert(L"y", 7, new CountedObject(&deaths));
        owner->insert(L"z", 8, new CountedObject(&deaths));
        owner->insert(L"empty", 9, nullptr);
        EXPECT_EQ(owner->remove(L"x"), nullptr);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(owner->remove(9u), nullptr);
        EXPECT_EQ(deaths, 1);

        // Replacing by id disposes of the object that is no longer held.
        auto* fresh = new CountedObject(&deaths);
        EXPECT_EQ(owner->atPut(7u, fresh), fresh);
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(owner->at(L"y"), fresh);
        EXPECT_EQ(owner->atPut(7u, fresh), fresh); // the same object again: kept
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(owner->atPut(99u, fresh), nullptr);
        owner.reset(); // deletes y's replacement and z
        EXPECT_EQ(deaths, 4);
    }
}

TEST(VyRxClassDictionary, ReplacingByIdInADictionaryThatDoesNotOwnKeepsTheOldObject)
{
    auto d = makeDict(false);
    Marker a, b;
    d->insert(L"k", 3, &a);
    EXPECT_EQ(d->atPut(3u, &b), &b);
    EXPECT_EQ(d->at(L"k"), &b);
    EXPECT_EQ(d->idAt(L"k"), 3u);
}

TEST(VyRxClassDictionary, SystemRegistryIsOneDictionary)
{
    VyRxDictionary* reg = vyrxSysRegistry();
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(vyrxSysRegistry(), reg);
    EXPECT_FALSE(reg->deletesObjects());
}

using VyRxClassDictionaryLinking = VyRxStartedTest;

TEST_F(VyRxClassDictionaryLinking, StoringADescriptorInAnyDictionaryLinksItToItsParent)
{
    VyRxClass* probe =
        newVyRxClass(L"TestLinkProbe", L"VyEdCommand", 0, 0, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    VyRxClassArray kids;
    vyedGetDerivedClassArr(kids, classNamed(L"VyEdCommand"));
    ASSERT_EQ(kids.logicalLength(), 2);
    EXPECT_EQ(kids[1], probe);

    auto other = makeDict(false);
    other->atPut(L"anything", probe);
    vyedGetDerivedClassArr(kids, classNamed(L"VyEdCommand"));
    EXPECT_EQ(kids.logicalLength(), 3);
    // Stored again by id (the entry's id is 0), even as the same object: linked again.
    EXPECT_EQ(other->atPut(0u, probe), probe);
    vyedGetDerivedClassArr(kids, classNamed(L"VyEdCommand"));
    ASSERT_EQ(kids.logicalLength(), 4);
    EXPECT_EQ(kids[3], probe);
    other->remove(L"anything");

    // Deleting the descriptor takes every occurrence out of its parent's list.
    deleteVyRxClass(probe);
    vyedGetDerivedClassArr(kids, classNamed(L"VyEdCommand"));
    ASSERT_EQ(kids.logicalLength(), 1);
    EXPECT_STREQ(kids[0]->name(), L"VyEdImpCommand");
}

TEST_F(VyRxClassDictionaryLinking, AnOwningDictionaryUnlinksTheDescriptorsItDeletes)
{
    auto owner = makeDict(true);
    VyRxObject* obj = nullptr;
    ASSERT_EQ(WqNewObject(obj, L"VyRxImpClass"), Ncad::eOk);
    // An empty descriptor has no parent: storing and removing it links nothing.
    owner->atPut(L"empty", obj);
    EXPECT_EQ(owner->remove(L"empty"), nullptr);
    VyRxClassArray kids;
    vyedGetDerivedClassArr(kids, classNamed(L"VyRxObject"));
    EXPECT_EQ(kids.logicalLength(), 7);
}
