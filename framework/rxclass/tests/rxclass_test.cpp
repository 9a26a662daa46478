// Class descriptors, checked casts, registration, creation by name, the
// start-up and shutdown of the registry and the heap operators.

#include <cstdint>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "RxTestSupport.h"

// --- a small class hierarchy of the tests ------------------------------------

class TestAnimal : public VyRxObject {
public:
    // The macro supplies the static members the tests use on the class: rxInit() to register it,
    // desc() and cast() to look it up, and gpDesc, the cached descriptor pointer.
    VYRX_DECLARE_MEMBERS(TestAnimal);
};
class TestDog : public TestAnimal {
public:
    VYRX_DECLARE_MEMBERS(TestDog);
};
class TestPuppy : public TestDog {
public:
    VYRX_DECLARE_MEMBERS(TestPuppy);
};
class TestCat : public TestAnimal {
public:
    VYRX_DECLARE_MEMBERS(TestCat);
};
// A class that does not take part in the pattern.
class TestNoClass : public VyRxObject {};

// A descriptor class of the tests' own, not the library's implementation.
class TestFakeDescriptor : public VyRxClass {
public:
    VyRx::Ordering comparedTo(const VyRxObject*) override { return VyRx::eEqual; }
    VyRxObject* create() override { return nullptr; }
    const wchar_t* ownerName() override { return L""; }
    const wchar_t* registrationName() override { return L""; }
    const wchar_t* name() override { return L"TestFakeDescriptor"; }
    void getClassVersion(int32_t& v, int32_t& m) override { v = m = 0; }
    uint32_t flags() override { return 0; }
    // Answers true for itself alone and follows no parent, so nothing here depends on the
    // registered hierarchy.
    bool isDerivedFrom(const VyRxClass* cls) const override { return cls == this; }
    VyRxClass* parent() override { return nullptr; }
};

// Allocated on the framework heap.
class TestHeapThing : public VyRxObject, public VyHeapOperators {
public:
    VYRX_DECLARE_MEMBERS(TestHeapThing);
    int payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// The form picked for a class decides what RegistrationValuesOfTheForms expects of it. The short
// form registers flags 29 and a create function, with version 0.0.
VYRX_DEFINE_SHORT_MEMBERS(TestAnimal, VyRxObject);
VYRX_DEFINE_SHORT_MEMBERS(TestDog, TestAnimal);
// The bare form also makes the class creatable, but with flags 0.
VYRX_DEFINE_BARE_MEMBERS(TestPuppy, TestDog);
// This form registers no create function, so TestCat serves as the class that cannot be made by
// name.
VYRX_DEFINE_MEMBERS(TestCat, TestAnimal);
// The full form takes its flags from the last argument and also fills in version 29.6, a
// registration name and an owner.
VYRX_DEFINE_FULL_MEMBERS(TestHeapThing, VyRxObject, 1u);

namespace {

// Turns a class list into its names so that a whole list, order included, is compared in one step.
// A null element becomes "(null)" and shows up as a mismatch instead of being dereferenced.
std::vector<std::wstring> names(const VyRxClassArray& arr)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < arr.logicalLength(); ++i)
        out.push_back(arr[i] ? arr[i]->name() : L"(null)");
    return out;
}

// The fixture registers the test hierarchy and removes it again.
class VyRxClassHierarchyTest : public VyRxStartedTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: without the "ClassDictionary" entry rxInit()
        // registers nothing. After it, parents go before children, because a class whose parent is
        // not registered is refused.
        VyRxStartedTest::SetUp();
        TestAnimal::rxInit();
        TestDog::rxInit();
        TestPuppy::rxInit();
        TestCat::rxInit();
        TestHeapThing::rxInit();
    }
    void TearDown() override
    {
        // Children are deleted before their parents, the reverse of SetUp. desc() is asked again
        // here, so a test may have deleted a class already (a null argument does nothing) or put
        // another descriptor under its name, which is then the one removed.
        deleteVyRxClass(TestHeapThing::desc());
        deleteVyRxClass(TestCat::desc());
        deleteVyRxClass(TestPuppy::desc());
        deleteVyRxClass(TestDog::desc());
        deleteVyRxClass(TestAnimal::desc());
        VyRxStartedTest::TearDown();
    }
};

using VyRxClassRegistryTest = VyRxStartedTest;

} // namespace

// The root class answers null for its own descriptor even though a class named "VyRxObject" is
// registered at start-up. Code that needs the root descriptor has to fetch it by name, as
// classNamed() does in the tests below.
TEST(VyRxClassRoot, RootAnswersNullAndObjectsOutsideThePatternAreOfNoClass)
{
    TestNoClass plain;
    EXPECT_EQ(VyRxObject::desc(), nullptr);
    EXPECT_EQ(VyRxObject::cast(&plain), nullptr);
    EXPECT_EQ(VyRxObject::cast(nullptr), nullptr);
    EXPECT_EQ(plain.queryX(nullptr), nullptr);
    EXPECT_EQ(plain.isA(), nullptr);
    EXPECT_EQ(plain.clone(), nullptr);
    EXPECT_EQ(plain.copyFrom(&plain), Ncad::eOk);
    // isEqualTo() gives 0 even for the object itself, while comparedTo() gives eEqual, so at the
    // root neither one tells whether two objects are the same.
    EXPECT_EQ(plain.isEqualTo(&plain), 0);
    EXPECT_EQ(plain.comparedTo(&plain), VyRx::eEqual);
}

TEST(VyRxClassRoot, WithoutStartUpEverythingFailsSoftly)
{
    // No "ClassDictionary" yet: registration and lookups give null.
    ASSERT_EQ(vyrxSysRegistry()->numEntries(), 0);
    // Repeated calls hand out one and the same registry, which exists even before start-up.
    EXPECT_EQ(vyrxSysRegistry(), vyrxSysRegistry());
    EXPECT_EQ(newVyRxClass(L"TestAnimal", L"VyRxObject", 0, 0, 0, nullptr, nullptr, nullptr),
              nullptr);
    // With no dictionary to enter the class in, rxInit() leaves the cache null, and the casts
    // below then have no descriptor to compare with.
    TestAnimal::rxInit();
    EXPECT_EQ(TestAnimal::gpDesc, nullptr);
    EXPECT_EQ(TestAnimal::desc(), nullptr);
    TestDog dog;
    EXPECT_EQ(TestAnimal::cast(&dog), nullptr);
    // Starts at a live stack object, to show that a failed WqNewObject() overwrites the pointer
    // with null and does not keep or delete what it pointed to.
    VyRxObject* obj = &dog;
    EXPECT_EQ(WqNewObject(obj, L"TestDog"), Ncad::eNotApplicable);
    EXPECT_EQ(obj, nullptr);
    // The failed calls must not have created a dictionary or any other entry on the way.
    EXPECT_EQ(vyrxSysRegistry()->numEntries(), 0);
}

TEST_F(VyRxClassHierarchyTest, CheckedCastsFollowTheParentChain)
{
    TestAnimal animal;
    TestDog dog;
    TestPuppy puppy;
    TestCat cat;
    TestNoClass plain;
    // Each row gives an object and the casts that must succeed. The puppy passes three of them
    // because the walk goes TestPuppy, TestDog, TestAnimal; the cat shares only TestAnimal with
    // the dogs.
    struct Case {
        const char* what;
        const VyRxObject* obj;
        bool asAnimal, asDog, asPuppy, asCat;
    } cases[] = {
        {"animal", &animal, true, false, false, false},
        {"dog", &dog, true, true, false, false},
        {"puppy", &puppy, true, true, true, false},
        {"cat", &cat, true, false, false, true},
        {"object of no class", &plain, false, false, false, false},
        {"null", nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TestAnimal::cast(c.obj) != nullptr, c.asAnimal);
        EXPECT_EQ(TestDog::cast(c.obj) != nullptr, c.asDog);
        EXPECT_EQ(TestPuppy::cast(c.obj) != nullptr, c.asPuppy);
        EXPECT_EQ(TestCat::cast(c.obj) != nullptr, c.asCat);
        // Null even for objects that are part of the pattern, since VyRxObject::desc() is null and
        // there is nothing to match against.
        EXPECT_EQ(VyRxObject::cast(c.obj), nullptr);
        // The null row is for the static casts only; the member calls below need an object.
        if (c.obj) {
            EXPECT_EQ(c.obj->isKindOf(TestAnimal::desc()), c.asAnimal);
            EXPECT_EQ(c.obj->isKindOf(TestCat::desc()), c.asCat);
            // asAnimal can stand for "derives from the root" because the rows that belong to the
            // pattern are all animals. The object of no class fails even here, although in C++ it
            // is a VyRxObject.
            EXPECT_EQ(c.obj->isKindOf(classNamed(L"VyRxObject")), c.asAnimal);
        }
    }
    // A cast hands back the same object.
    EXPECT_EQ(TestAnimal::cast(&puppy), static_cast<TestAnimal*>(&puppy));
    // isA() names the most derived class, not the one through which the object is reached.
    EXPECT_EQ(puppy.isA(), TestPuppy::desc());
    EXPECT_FALSE(plain.isKindOf(TestAnimal::desc()));
}

// The relation holds for the class itself and upwards only: a sibling (TestCat), a child
// (TestPuppy), an unrelated class and null all give false.
TEST_F(VyRxClassHierarchyTest, IsDerivedFrom)
{
    VyRxClass* dog = TestDog::desc();
    ASSERT_NE(dog, nullptr);
    struct Case {
        VyRxClass* other;
        bool expected;
    } cases[] = {
        {dog, true},
        {TestAnimal::desc(), true},
        {classNamed(L"VyRxObject"), true},
        {nullptr, false},
        {TestCat::desc(), false},
        {TestPuppy::desc(), false},
        {classNamed(L"VyEdCommand"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dog->isDerivedFrom(c.other), c.expected) << (c.other ? c.other->name() : L"null");
}

TEST_F(VyRxClassHierarchyTest, RegistrationValuesOfTheForms)
{
    // One row per registered class, mixing the tests' own classes with those of the library, so
    // that the values each form of the macros writes can be read side by side.
    struct Case {
        VyRxClass* cls;
        const wchar_t* name;
        const wchar_t* parent;
        int32_t version, maintenance;
        uint32_t flags;
        const wchar_t* registration;
        const wchar_t* owner;
        bool creatable;
    } cases[] = {
        {TestCat::desc(), L"TestCat", L"TestAnimal", 0, 0, 0, L"", L"", false},
        {TestPuppy::desc(), L"TestPuppy", L"TestDog", 0, 0, 0, L"", L"", true},
        {TestDog::desc(), L"TestDog", L"TestAnimal", 0, 0, 29, L"", L"", true},
        {TestHeapThing::desc(), L"TestHeapThing", L"VyRxObject", 29, 6, 1, L"TestHeapThing",
         L"\"\"", true},
        {classNamed(L"VyRxImpDictionary"), L"VyRxImpDictionary", L"VyRxDictionary", 29, 6, 1,
         L"VyRxImpDictionary", L"\"\"", true},
        {classNamed(L"VyRxEventReactor"), L"VyRxEventReactor", L"VyRxObject", 29, 6, 3071,
         L"VyRxEventReactor", L"\"\"", true},
        {classNamed(L"VyEdImpCommandStack"), L"VyEdImpCommandStack", L"VyEdCommandStack", 0, 0, 29,
         L"", L"", true},
        {classNamed(L"VyRxImpDynamicLinker"), L"VyRxImpDynamicLinker", L"VyRxDynamicLinker", 29, 6,
         1, L"VyRxImpDynamicLinker", L"\"\"", true},
        {classNamed(L"VyEditor"), L"VyEditor", L"VyRxEvent", 0, 0, 0, L"", L"", false},
        {classNamed(L"VyRxDictionary"), L"VyRxDictionary", L"VyRxObject", 0, 0, 0, L"", L"", false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.cls, nullptr) << c.name;
        // Narrows the wide name character by character, which is enough for these plain ASCII
        // class names.
        SCOPED_TRACE(std::string(c.cls->name(), c.cls->name() + wcslen(c.cls->name())));
        EXPECT_STREQ(c.cls->name(), c.name);
        ASSERT_NE(c.cls->parent(), nullptr);
        EXPECT_STREQ(c.cls->parent()->name(), c.parent);
        // Starting at -1 proves that both values are written: with 0 the rows expecting version
        // 0.0 would pass even if getClassVersion() did nothing.
        int32_t v = -1, m = -1;
        c.cls->getClassVersion(v, m);
        EXPECT_EQ(v, c.version);
        EXPECT_EQ(m, c.maintenance);
        EXPECT_EQ(c.cls->flags(), c.flags);
        EXPECT_STREQ(c.cls->registrationName(), c.registration);
        EXPECT_STREQ(c.cls->ownerName(), c.owner);
        // A descriptor without a create function returns null here. The caller owns what it does
        // return, and the delete below accepts null.
        VyRxObject* made = c.cls->create();
        EXPECT_EQ(made != nullptr, c.creatable);
        if (made) {
            EXPECT_TRUE(made->isKindOf(c.cls));
            // The object must report exactly this class; isKindOf() alone would also accept an
            // object of a derived class.
            EXPECT_EQ(made->isA(), c.cls);
        }
        delete made;
    }
    // The loop requires a parent of its rows, so the root, which has none, is checked apart.
    EXPECT_EQ(classNamed(L"VyRxObject")->parent(), nullptr);
}

TEST_F(VyRxClassHierarchyTest, RepeatedAndConflictingRegistrationKeepsTheFirstDescriptor)
{
    VyRxDictionary* dict = classes();
    // Taken before the attempts, so that any entry a repeated or refused registration might add
    // shows as a changed count.
    const int entries = dict->numEntries();
    VyRxClass* dog = TestDog::desc();

    TestDog::rxInit();
    EXPECT_EQ(TestDog::gpDesc, dog);
    EXPECT_EQ(dict->numEntries(), entries);

    // Another parent, other values, another spelling: the first one answers.
    struct Case {
        const wchar_t* name;
        const wchar_t* parent;
    } cases[] = {
        {L"TestDog", L"VyRxObject"}, {L"TestDog", L"TestCat"}, {L"TESTDOG", L"VyRxObject"}};
    for (const Case& c : cases) {
        // The parent, the three 7s, the null create function and both texts are dropped: an
        // existing name wins whatever comes with it. "TESTDOG" finds "TestDog" because names are
        // matched without regard to case.
        VyRxClass* again = newVyRxClass(c.name, c.parent, 7, 7, 7, nullptr, L"x", L"y");
        EXPECT_EQ(again, dog);
    }
    EXPECT_EQ(dict->numEntries(), entries);
    EXPECT_STREQ(dog->parent()->name(), L"TestAnimal");
    EXPECT_EQ(dog->flags(), 29u);
    // The later calls passed a null create function, so a working create() shows that the first
    // one was kept.
    VyRxObject* made = dog->create();
    EXPECT_NE(TestDog::cast(made), nullptr);
    delete made;

    // A class whose parent is not registered is not registered either.
    EXPECT_EQ(newVyRxClass(L"TestOrphan", L"NoSuchParent", 0, 0, 0, nullptr, nullptr, nullptr),
              nullptr);
    // A null parent name is refused as well; it does not make a second root.
    EXPECT_EQ(newVyRxClass(L"TestOrphan", nullptr, 0, 0, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(dict->numEntries(), entries);
    EXPECT_FALSE(dict->has(L"TestOrphan"));
}

TEST_F(VyRxClassHierarchyTest, RxInitAfterAForeignDescriptorTookTheNamePointsAtIt)
{
    // The cache holds a descriptor that is not the registered one.
    VyRxClass* registered = TestCat::desc();
    // Clears TestCat's cache and frees the name. The local pointer must not be used after this
    // call.
    deleteVyRxClass(registered);
    EXPECT_EQ(TestCat::gpDesc, nullptr);
    VyRxClass* foreign =
        newVyRxClass(L"TestCat", L"VyRxObject", 1, 2, 3, nullptr, nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    // The name is taken, so rxInit() adopts the descriptor it finds and does not register its own
    // values. The class now hangs under VyRxObject, no longer under TestAnimal.
    TestCat::rxInit();
    EXPECT_EQ(TestCat::gpDesc, foreign);
    EXPECT_STREQ(TestCat::desc()->parent()->name(), L"VyRxObject");
}

TEST_F(VyRxClassHierarchyTest, AnEmptyCacheIsFilledFromTheDictionaryAtTheFirstLookUp)
{
    // Deleted, the class leaves its cache empty; a descriptor entered under
    // its name by someone else is then what desc(), isA() and cast() find.
    deleteVyRxClass(TestCat::desc());
    ASSERT_EQ(TestCat::gpDesc, nullptr);
    TestCat cat;
    // A look-up that finds nothing is not remembered: the same call further down succeeds once a
    // descriptor has been entered.
    EXPECT_EQ(cat.isA(), nullptr);
    EXPECT_EQ(TestCat::cast(&cat), nullptr);
    // Registering by name alone does not touch the cache of the C++ class, which is why gpDesc is
    // still null afterwards.
    VyRxClass* entered =
        newVyRxClass(L"TestCat", L"TestAnimal", 0, 0, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(TestCat::gpDesc, nullptr); // not looked up yet
    EXPECT_EQ(cat.isA(), entered);
    EXPECT_EQ(TestCat::gpDesc, entered); // looked up once, kept
    EXPECT_EQ(TestCat::desc(), entered);
    EXPECT_EQ(TestCat::cast(&cat), &cat);
    // Succeeds through the parent given to the entered descriptor, "TestAnimal", so the chain
    // comes from the registration and not from the C++ base class.
    EXPECT_EQ(TestAnimal::cast(&cat), &cat);
    EXPECT_EQ(TestDog::cast(&cat), nullptr);
}

TEST_F(VyRxClassHierarchyTest, NewVyRxClass2EntersTheFlagsAsId)
{
    // The fifth argument, 4711, becomes the key number of the entry, and the descriptor is then
    // found by name and by number alike.
    VyRxClass* cls =
        newVyRxClass2(L"TestById", L"TestAnimal", 0, 0, 4711, nullptr, nullptr, nullptr);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(classes()->idAt(L"TestById"), 4711u);
    EXPECT_EQ(classes()->at(4711u), cls);
    // As with newVyRxClass(), a repeated name returns the existing descriptor, even when the
    // number differs.
    EXPECT_EQ(newVyRxClass2(L"TestById", L"TestAnimal", 0, 0, 1, nullptr, nullptr, nullptr), cls);
    // No C++ class stands behind this name, so the fixture's TearDown does not cover it and the
    // test removes it itself.
    deleteVyRxClass(cls);
    EXPECT_FALSE(classes()->has(L"TestById"));
}

TEST_F(VyRxClassHierarchyTest, CreationByName)
{
    // A dictionary is a VyRxObject but not a descriptor, so WqNewObject() finds an entry under the
    // name and still has to refuse it.
    VyRxDictionary* notAClass = vyrxNewDictionary(false);
    classes()->atPut(L"TestNotAClass", notAClass);
    struct Case {
        const wchar_t* name;
        Ncad::ErrorStatus status;
        VyRxClass* (*expectedClass)();
    } cases[] = {
        {L"TestDog", Ncad::eOk, &TestDog::desc},
        {L"testdog", Ncad::eOk, &TestDog::desc},
        {L"TestPuppy", Ncad::eOk, &TestPuppy::desc},
        {L"TestHeapThing", Ncad::eOk, &TestHeapThing::desc},
        {L"TestCat", Ncad::eNotApplicable, nullptr},  // no create function
        {L"VyEditor", Ncad::eNotApplicable, nullptr}, // abstract, not creatable
        {L"NoSuchClass", Ncad::eNotApplicable, nullptr},
        {L"", Ncad::eNotApplicable, nullptr},
        {nullptr, Ncad::eNotApplicable, nullptr},
        {L"TestNotAClass", Ncad::eNotApplicable, nullptr}, // entry is no descriptor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name, c.name + wcslen(c.name)) : "null");
        TestAnimal dummy;
        // Points at a stack object on purpose: WqNewObject() must replace the pointer in both
        // outcomes without deleting the old target.
        VyRxObject* obj = &dummy;
        EXPECT_EQ(WqNewObject(obj, c.name), c.status);
        if (c.status == Ncad::eOk) {
            ASSERT_NE(obj, nullptr);
            EXPECT_EQ(obj->isA(), c.expectedClass());
            WqDeleteObject(obj);
        }
        // Holds on both paths: a failed creation sets the pointer to null, and after a successful
        // one WqDeleteObject() does.
        EXPECT_EQ(obj, nullptr);
    }
    // Taken out before it is deleted, so that the class dictionary is not left with a dangling
    // pointer.
    classes()->remove(L"TestNotAClass");
    delete notAClass;

    // Classes of this library made by name.
    VyRxObject* obj = nullptr;
    ASSERT_EQ(WqNewObject(obj, L"VyRxImpDictionary"), Ncad::eOk);
    VyRxDictionary* dict = VyRxDictionary::cast(obj);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->numEntries(), 0);
    // Made by name, a dictionary does not own its entries; whoever puts objects in has to delete
    // them.
    EXPECT_FALSE(dict->deletesObjects());
    WqDeleteObject(obj);
    for (const wchar_t* name :
         {L"VyRxSysInfo", L"VyRxImpClass", L"VyEdImpCommand", L"VyEdImpCommandStack",
          L"VyImpEditor", L"VyRxEventReactor", L"VyRxImpDynamicLinker"}) {
        ASSERT_EQ(WqNewObject(obj, name), Ncad::eOk) << std::string(name, name + wcslen(name));
        EXPECT_STREQ(obj->isA()->name(), name);
        WqDeleteObject(obj);
    }
    VyRxObject* none = nullptr;
    WqDeleteObject(none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(VyRxClassRegistryTest, StartUpFillsTheRegistryAndTheClassDictionaryInOrder)
{
    VyRxDictionary* reg = registry();
    ASSERT_EQ(reg->numEntries(), 5);
    const wchar_t* keys[] = {L"ServiceDictionary", L"DynamicLinker", L"CAD_REGISTERED_COMMANDS",
                             L"VyEditor", L"ClassDictionary"};
    // Comparing access by index with access by key checks the order of insertion as well as the
    // presence of the five entries.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reg->getAt(i), reg->at(keys[i])) << i;
    EXPECT_NE(VyRxDictionary::cast(reg->at(L"ServiceDictionary")), nullptr);
    EXPECT_NE(VyRxDynamicLinker::cast(reg->at(L"DynamicLinker")), nullptr);
    EXPECT_NE(VyEdCommandStack::cast(reg->at(L"CAD_REGISTERED_COMMANDS")), nullptr);
    EXPECT_NE(VyEditor::cast(reg->at(L"VyEditor")), nullptr);
    EXPECT_EQ(reg->at(L"classdictionary"), reg->at(L"ClassDictionary"));

    // Parents stand before their children throughout, as registration demands: VyRxEvent, for
    // instance, has to be there before VyEditor, and VyEditor before VyImpEditor.
    const std::vector<std::wstring> expected = {L"VyRxObject",
                                                L"VyRxDictionary",
                                                L"VyRxImpDictionary",
                                                L"VyRxClass",
                                                L"VyRxImpClass",
                                                L"VyRxDynamicLinker",
                                                L"VyRxImpDynamicLinker",
                                                L"VyRxSysInfo",
                                                L"VyEdCommand",
                                                L"VyEdImpCommand",
                                                L"VyEdCommandStack",
                                                L"VyEdImpCommandStack",
                                                L"VyEdImpCommandGroup",
                                                L"VyRxEvent",
                                                L"VyEditor",
                                                L"VyImpEditor",
                                                L"VyRxEventReactor"};
    VyRxDictionary* dict = classes();
    ASSERT_EQ(dict->numEntries(), static_cast<int>(expected.size()));
    for (int i = 0; i < dict->numEntries(); ++i) {
        // The cast returns null for an entry that is not a descriptor, so the class dictionary is
        // also shown to hold nothing else after start-up.
        VyRxClass* cls = VyRxClass::cast(dict->getAt(i));
        ASSERT_NE(cls, nullptr) << i;
        EXPECT_EQ(std::wstring(cls->name()), expected[i]);
        EXPECT_EQ(dict->at(expected[i].c_str()), cls);
    }
    // The caches of the classes registered by rxInit hold their descriptors.
    EXPECT_EQ(VyEdCommand::gpDesc, classNamed(L"VyEdCommand"));
    EXPECT_EQ(VyRxEventReactor::gpDesc, classNamed(L"VyRxEventReactor"));
    EXPECT_EQ(VyRxClass::gpDesc, classNamed(L"VyRxClass"));
}

TEST_F(VyRxClassRegistryTest, ChildrenListsAfterStartUp)
{
    VyRxClassArray result;
    ASSERT_EQ(vyedGetDerivedClassArr(result, classNamed(L"VyRxObject")), Ncad::eOk);
    // "VyRxDictionary" and "VyRxClass" were stored before descriptors could be
    // recognised, so they are not linked.
    EXPECT_EQ(names(result),
              (std::vector<std::wstring>{L"VyRxDynamicLinker", L"VyRxSysInfo", L"VyEdCommand",
                                         L"VyEdCommandStack", L"VyEdImpCommandGroup", L"VyRxEvent",
                                         L"VyRxEventReactor"}));
    // The same array is passed again without clearing; a successful call replaces its content.
    ASSERT_EQ(vyedGetDerivedClassArr(result, classNamed(L"VyRxClass")), Ncad::eOk);
    EXPECT_EQ(names(result), (std::vector<std::wstring>{L"VyRxImpClass"}));
    // VyRxImpDictionary names this class as its parent, yet is missing from the list of children.
    // parent() and the children lists can therefore disagree for the earliest classes.
    ASSERT_EQ(vyedGetDerivedClassArr(result, classNamed(L"VyRxDictionary")), Ncad::eOk);
    EXPECT_TRUE(result.isEmpty());

    // Level by level: children, then grandchildren in the order of their parents.
    ASSERT_EQ(vyedGetAllDerivedClassArr(result, classNamed(L"VyRxObject")), Ncad::eOk);
    // The numbers add up: 17 registered classes less the root itself and the unlinked
    // VyRxDictionary and VyRxClass with their two implementations leave 12, that is 7 children, 4
    // grandchildren and VyImpEditor.
    EXPECT_EQ(names(result), (std::vector<std::wstring>{
                                 L"VyRxDynamicLinker", L"VyRxSysInfo", L"VyEdCommand",
                                 L"VyEdCommandStack", L"VyEdImpCommandGroup", L"VyRxEvent",
                                 L"VyRxEventReactor", L"VyRxImpDynamicLinker", L"VyEdImpCommand",
                                 L"VyEdImpCommandStack", L"VyEditor", L"VyImpEditor"}));
    // A class without descendants is a valid question: the status is eOk and the list is empty.
    ASSERT_EQ(vyedGetAllDerivedClassArr(result, classNamed(L"VyImpEditor")), Ncad::eOk);
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(VyRxClassRegistryTest, ClassListsRefuseWhatIsNoDescriptor)
{
    VyRxClassArray result;
    // One element is put in first, so that a refused call which cleared or refilled the array
    // would change the length of 1.
    result.append(nullptr);
    TestFakeDescriptor fake; // a descriptor of no registered implementation
    for (const VyRxClass* arg :
         {static_cast<const VyRxClass*>(nullptr), static_cast<const VyRxClass*>(&fake)}) {
        EXPECT_EQ(vyedGetDerivedClassArr(result, arg), Ncad::eInvalidInput);
        EXPECT_EQ(vyedGetAllDerivedClassArr(result, arg), Ncad::eInvalidInput);
        EXPECT_EQ(result.logicalLength(), 1) << "result unchanged";
    }
}

TEST_F(VyRxClassHierarchyTest, DerivedClassListsOfTheTestHierarchy)
{
    VyRxClassArray result(2); // too small: replaced by storage for all children
    ASSERT_EQ(vyedGetDerivedClassArr(result, TestAnimal::desc()), Ncad::eOk);
    // Children appear in the order of registration, and TestPuppy is left out because it is only a
    // grandchild.
    EXPECT_EQ(names(result), (std::vector<std::wstring>{L"TestDog", L"TestCat"}));
    ASSERT_EQ(vyedGetAllDerivedClassArr(result, TestAnimal::desc()), Ncad::eOk);
    // TestPuppy comes after TestCat although its parent is first in the list; a depth-first walk
    // would give TestDog, TestPuppy, TestCat.
    EXPECT_EQ(names(result), (std::vector<std::wstring>{L"TestDog", L"TestCat", L"TestPuppy"}));
    ASSERT_EQ(vyedGetAllDerivedClassArr(result, TestPuppy::desc()), Ncad::eOk);
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(VyRxClassHierarchyTest, DeletingADescriptorClearsEveryCacheAndItsPlaceInTheHierarchy)
{
    TestPuppy puppy;
    VyRxClass* dog = TestDog::desc();
    ASSERT_NE(TestPuppy::cast(&puppy), nullptr);
    ASSERT_EQ(TestDog::gpDesc, dog);

    deleteVyRxClass(dog);
    EXPECT_EQ(TestDog::gpDesc, nullptr);
    // desc() with an empty cache asks the dictionary again, so the null also shows that the entry
    // is gone from there.
    EXPECT_EQ(TestDog::desc(), nullptr);
    EXPECT_EQ(TestDog::cast(&puppy), nullptr);
    // The child of the deleted class lost its parent instead of keeping a
    // dangling pointer; the walk up the chain stays safe.
    EXPECT_EQ(TestPuppy::desc()->parent(), nullptr);
    // The puppy's chain now ends at TestPuppy itself, so casts to any class above it fail although
    // the C++ object has not changed.
    EXPECT_EQ(TestAnimal::cast(&puppy), nullptr);
    VyRxClassArray result;
    vyedGetDerivedClassArr(result, TestAnimal::desc());
    // TestDog is gone from its parent's list, and TestPuppy does not move up to take its place.
    EXPECT_EQ(names(result), (std::vector<std::wstring>{L"TestCat"}));

    // Registered again, the class works again.
    TestDog::rxInit();
    ASSERT_NE(TestDog::gpDesc, nullptr);
    TestDog dog2;
    EXPECT_NE(TestAnimal::cast(&dog2), nullptr);

    deleteVyRxClass(nullptr); // nothing happens
}

TEST_F(VyRxClassHierarchyTest, DeleteLeavesADescriptorThatIsNotTheRegisteredOne)
{
    VyRxObject* obj = nullptr;
    ASSERT_EQ(WqNewObject(obj, L"VyRxImpClass"), Ncad::eOk); // an empty descriptor
    VyRxClass* stray = VyRxClass::cast(obj);
    ASSERT_NE(stray, nullptr);
    const int before = classes()->numEntries();
    deleteVyRxClass(stray); // its name "" is registered under nothing
    EXPECT_EQ(classes()->numEntries(), before);
    // The call above left the descriptor alive, so the test still owns it and frees it here; had
    // it been deleted there, this would free it twice.
    WqDeleteObject(obj);
}

TEST(VyRxClassLifecycle, ShutdownRemovesTheFiveEntriesAndLeavesForeignOnes)
{
    vyRxClassInitialize();
    int deaths = 0;
    // Counts its own destruction in deaths, which is how the test sees whether shutdown deleted an
    // object it did not create.
    auto* foreign = new CountedObject(&deaths);
    vyrxSysRegistry()->atPut(L"TestForeignEntry", foreign);
    vyRxClassUninitialize();

    VyRxDictionary* reg = vyrxSysRegistry();
    for (const wchar_t* key : {L"ServiceDictionary", L"DynamicLinker", L"CAD_REGISTERED_COMMANDS",
                               L"VyEditor", L"ClassDictionary"})
        EXPECT_FALSE(reg->has(key));
    EXPECT_EQ(reg->at(L"TestForeignEntry"), foreign);
    EXPECT_EQ(deaths, 0);
    // Every cache of the library is cleared: casts answer null, not garbage.
    EXPECT_EQ(VyRxClass::gpDesc, nullptr);
    EXPECT_EQ(VyRxEventReactor::gpDesc, nullptr);
    EXPECT_EQ(VyEdCommandStack::gpDesc, nullptr);
    EXPECT_EQ(VyEditor::gpDesc, nullptr);
    EXPECT_EQ(VyEditor::cast(foreign), nullptr);
    // The registry outlives the shutdown, so the entry has to go before its object does. Left in,
    // it would also upset tests that expect an empty registry, such as
    // WithoutStartUpEverythingFailsSoftly.
    reg->remove(L"TestForeignEntry");
    delete foreign;
}

TEST(VyRxClassLifecycle, ClassesLeftByAnotherLibrarySurviveShutdownSafely)
{
    vyRxClassInitialize();
    TestAnimal::rxInit();
    TestDog::rxInit();
    VyRxClass* animal = TestAnimal::gpDesc;
    VyRxClass* dog = TestDog::gpDesc;
    ASSERT_NE(dog, nullptr);
    vyRxClassUninitialize();

    // Left behind: alive, its parent chain ends at a live descriptor.
    EXPECT_EQ(TestDog::gpDesc, dog);
    EXPECT_EQ(dog->parent(), animal);
    // Shutdown deletes the root and resets the parent of the classes below it, so a walk up from
    // the dog stops at TestAnimal.
    EXPECT_EQ(animal->parent(), nullptr); // the root was deleted
    EXPECT_TRUE(dog->isDerivedFrom(animal));
    TestDog obj;
    // Casting still works with no class dictionary, because the cached descriptors and their
    // parent links are all it needs.
    EXPECT_NE(TestAnimal::cast(&obj), nullptr);

    // With the dictionary gone the descriptors are deleted directly, child first. Their
    // destruction must clear the caches, or later tests would see stale pointers.
    delete dog;
    EXPECT_EQ(TestDog::gpDesc, nullptr);
    delete animal;
    EXPECT_EQ(TestAnimal::gpDesc, nullptr);
}

TEST(VyRxClassLifecycle, StartUpTwiceKeepsTheFirstObjectsAndRestartWorks)
{
    vyRxClassInitialize();
    VyRxObject* editor = vyrxSysRegistry()->at(L"VyEditor");
    VyRxObject* classDict = vyrxSysRegistry()->at(L"ClassDictionary");
    vyRxClassInitialize();
    EXPECT_EQ(vyrxSysRegistry()->numEntries(), 5);
    EXPECT_EQ(vyrxSysRegistry()->at(L"VyEditor"), editor);
    EXPECT_EQ(vyrxSysRegistry()->at(L"ClassDictionary"), classDict);
    // The 17 classes listed in the start-up test; the second start-up adds no duplicates.
    EXPECT_EQ(VyRxDictionary::cast(classDict)->numEntries(), 17);
    vyRxClassUninitialize();

    // A second run in the same process starts afresh.
    vyRxClassInitialize();
    // Again 17, so nothing of the first run is left over or missing.
    EXPECT_EQ(VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"))->numEntries(), 17);
    EXPECT_NE(VyEditor::cast(vyrxSysRegistry()->at(L"VyEditor")), nullptr);
    vyRxClassUninitialize();
}

TEST(VyRxClassHeap, OperatorsUseTheMallocHeapAndNeverThrow)
{
    // noexcept matters beyond the promise itself: only for an allocation function that cannot
    // throw does a new expression test for null and skip the constructor. The operand is not
    // evaluated, so these checks allocate nothing.
    static_assert(noexcept(VyHeapOperators::operator new(size_t(1))), "null on failure, no throw");
    static_assert(noexcept(VyHeapOperators::operator new[](size_t(1))),
                  "null on failure, no throw");
    static_assert(noexcept(VyHeapOperators::operator new(size_t(1), "f", 1)),
                  "null on failure, no throw");

    auto* thing = new TestHeapThing;
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->payload[7], 8);
    delete thing;
    // The array form goes through operator new[] and must be matched by delete[]. The payload
    // check shows that the elements were constructed and not merely allocated.
    auto* many = new TestHeapThing[3];
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many[2].payload[0], 1);
    delete[] many;

    void* block = VyHeapOperators::operator new(64, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    // The form with file and line is called by hand to pair it with the matching new; an ordinary
    // delete expression would not choose it.
    VyHeapOperators::operator delete(block, __FILE__, __LINE__);
    VyHeapOperators::operator delete(nullptr);
    VyHeapOperators::operator delete[](nullptr);

    VyHeapOperators a, b;
    a = b; // copies nothing
}
