// Object ids: ordering by integer id alone, own storage per id, null rules.
#include "orv_support.h"

namespace {

// One row of the comparison table. The six expected answers are written out rather than derived
// from each other, so each operator is checked on its own: 9 against 4 expects only ne, gt and ge
// to be true.
struct CompareCase {
    long left;
    long right;
    bool eq, ne, lt, gt, le, ge;
};

class IdCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(IdCompare, ComparesIntegerIdsAsSignedNumbersIgnoringPointers)
{
    const CompareCase c = GetParam();
    int a = 0, b = 0; // two distinct pointers the comparison must ignore
    DbObjectId left(c.left);
    DbObjectId right(c.right);
    // Each side gets a different non-null pointer, so the 5 and 5 row can only come out equal if
    // the pointers play no part.
    left.bind(c.left, reinterpret_cast<VyRxObject*>(&a));
    right.bind(c.right, reinterpret_cast<VyRxObject*>(&b));
    EXPECT_EQ(left == right, c.eq);
    EXPECT_EQ(left != right, c.ne);
    EXPECT_EQ(left < right, c.lt);
    EXPECT_EQ(left > right, c.gt);
    EXPECT_EQ(left <= right, c.le);
    EXPECT_EQ(left >= right, c.ge);
}

// The row -1 against 1 would flip if the ids were compared as unsigned numbers. The last row pairs
// the two ends of the 32-bit range, where ordering by a 32-bit subtraction would overflow.
INSTANTIATE_TEST_SUITE_P(Table, IdCompare,
                         ::testing::Values(CompareCase{5, 5, true, false, false, false, true, true},
                                           CompareCase{9, 4, false, true, false, true, false, true},
                                           CompareCase{-1, 1, false, true, true, false, true,
                                                       false},
                                           CompareCase{0, 0, true, false, false, false, true, true},
                                           CompareCase{-2147483647 - 1, 2147483647, false, true,
                                                       true, false, true, false}));

TEST(DbObjectIdTest, ComparingWithAnyStubPointerAnswersTrue)
{
    DbObjectId id(3);
    DbStub stub;
    const DbStub* none = nullptr;
    // Covers a null pointer, an unrelated stub and the id's own storage; the answers are the same
    // for all three, so they say nothing about whether the ids match.
    const DbStub* stubs[] = {none, &stub, id.asDbStub()};
    for (const DbStub* s : stubs) {
        EXPECT_TRUE(id == s);
        EXPECT_TRUE(id != s);
        EXPECT_TRUE(id < s);
        EXPECT_TRUE(id > s);
        EXPECT_TRUE(id <= s);
        EXPECT_TRUE(id >= s);
    }
}

TEST(DbObjectIdTest, NullAndValidAnswerAlikeAndPointerIsIndependentOfNumber)
{
    DbObjectId fresh;
    EXPECT_TRUE(fresh.isNull());
    // isValid gives the same answer as isNull: true for a fresh id, false once the number is 12.
    EXPECT_TRUE(fresh.isValid());
    EXPECT_TRUE(fresh.isPtNULL());
    EXPECT_EQ(fresh.asIntId(), 0);

    int target = 0;
    DbObjectId bound;
    bound.bind(12, reinterpret_cast<VyRxObject*>(&target));
    EXPECT_FALSE(bound.isNull());
    EXPECT_FALSE(bound.isValid());
    EXPECT_FALSE(bound.isPtNULL());

    DbObjectId numberOnly(12);
    EXPECT_FALSE(numberOnly.isNull());
    EXPECT_TRUE(numberOnly.isPtNULL());

    // Only the number changes from 12 to 7; the bound pointer stays.
    bound.setFromIntId(7);
    EXPECT_EQ(bound.asIntId(), 7);
    EXPECT_EQ(bound.objectPtr(), reinterpret_cast<VyRxObject*>(&target));
}

TEST(DbObjectIdTest, CopiesOwnTheirStorage)
{
    int target = 0;
    DbObjectId source;
    source.bind(4, reinterpret_cast<VyRxObject*>(&target));
    {
        DbObjectId copy(source);
        EXPECT_NE(copy.asDbStub(), source.asDbStub());
        copy.setFromIntId(99);
        // The temporary dies at the end of this statement, so the copy must not keep pointing into
        // its storage.
        copy = DbObjectId(55);
        EXPECT_EQ(source.asIntId(), 4);
    }
    // The copy is gone; the source still works.
    EXPECT_EQ(source.asIntId(), 4);
    EXPECT_EQ(source.objectPtr(), reinterpret_cast<VyRxObject*>(&target));

    DbObjectId assigned;
    assigned = source.asDbStub();
    EXPECT_EQ(assigned.asIntId(), 4);
    // The cast gives the null the stub pointer type; assigning it resets the id from 4 to null.
    assigned = static_cast<const DbStub*>(nullptr);
    EXPECT_TRUE(assigned.isNull());
    assigned = assigned.asDbStub(); // its own storage: nothing happens
    EXPECT_TRUE(assigned.isNull());
}

TEST(DbObjectIdTest, CopiesOfTheNullConstantAreNullAndAssignable)
{
    // Writing 8 through this copy must leave the shared constant null.
    DbObjectId a(DbObjectId::kNull);
    EXPECT_TRUE(a.isNull());
    EXPECT_NE(a.asDbStub(), DbObjectId::kNull.asDbStub());
    a.setFromIntId(8);
    EXPECT_EQ(a.asIntId(), 8);
    EXPECT_TRUE(DbObjectId::kNull.isNull());
}

class DbObjectIdErased : public OrvDbTest {};

TEST_F(DbObjectIdErased, OnlyErasedEntitiesReportErased)
{
    TestEntity* entity = addEntity();
    // Taken before the erase, yet this same id reports it afterwards, so the state is looked up at
    // call time.
    DbObjectId entityId = entity->objectId();
    EXPECT_FALSE(entityId.isErased());
    entity->erase(1);
    EXPECT_TRUE(entityId.isErased());

    // An erased object that is not an entity, and an unbound id.
    VyDbLayerTableRecord* layer = addLayer(L"walls");
    layer->erase(1);
    EXPECT_FALSE(layer->objectId().isErased());
    // Rebuilt from the number alone, the id has no object pointer and answers false although the
    // entity is erased.
    EXPECT_FALSE(DbObjectId(entityId.asIntId()).isErased());
}

} // namespace
