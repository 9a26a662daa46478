// The framework dynamic array: growth rule, lengths, copies and both
// reallocation policies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VyRxObject.h"
#include "WqArray.h"

namespace {

// A 32-byte element whose default constructor gives a recognisable value.
struct Point4 {
    double x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Point4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
static_assert(sizeof(Point4) == 32, "a 32-byte element");

Point4 pt(double v) { return Point4{v, v, v, 1}; }

template <class A> std::vector<double> xs(const A& a)
{
    std::vector<double> out;
    for (int i = 0; i < a.logicalLength(); ++i)
        out.push_back(a[i].x);
    return out;
}

TEST(VyRxClassWqArray, GrowthOfPointArrayDoublesThenGrowsByHalf)
{
    // Hand computation for 32-byte elements, grow length 8: the storage grows
    // by max(8, L) while L * 32 < 65536 (L < 2048), then by the larger of
    // 65536 / 32 = 2048 and L / 2.
    // 0 -> 8 -> 16 -> ... -> 2048 -> 4096 -> 6144 -> 9216 -> 13824.
    struct Case {
        int appends;
        int physical;
    } cases[] = {{1, 8},       {8, 8},       {9, 16},      {17, 32},     {2048, 2048},
                 {2049, 4096}, {4096, 4096}, {4097, 6144}, {6145, 9216}, {9217, 13824}};
    for (const Case& c : cases) {
        WqArray<Point4> a;
        for (int i = 0; i < c.appends; ++i)
            a.append(pt(i));
        EXPECT_EQ(a.physicalLength(), c.physical) << c.appends << " appends";
        EXPECT_EQ(a.logicalLength(), c.appends);
        EXPECT_EQ(a[c.appends - 1].x, c.appends - 1);
        EXPECT_EQ(a[0].x, 0);
    }
}

TEST(VyRxClassWqArray, GrowthOfIntArrayPast64KiB)
{
    // 4-byte ints: doubling up to 16384 (16384 * 4 = 65536 is no longer below
    // 64 KiB), then by max(16384, L / 2): 32768, 49152, 73728.
    WqArray<int> a;
    for (int i = 0; i < 16384; ++i)
        a.append(i);
    EXPECT_EQ(a.physicalLength(), 16384);
    a.append(16384);
    EXPECT_EQ(a.physicalLength(), 32768);
    for (int i = a.logicalLength(); i < 32769; ++i)
        a.append(i);
    EXPECT_EQ(a.physicalLength(), 49152);
    for (int i = a.logicalLength(); i < 49153; ++i)
        a.append(i);
    EXPECT_EQ(a.physicalLength(), 73728);
    for (int i = 0; i < a.logicalLength(); ++i)
        ASSERT_EQ(a[i], i);

    // Raising the logical length grows by the same rule on the physical
    // length: 73728 + 36864, or the length asked when that is more.
    a.setLogicalLength(73729);
    EXPECT_EQ(a.physicalLength(), 110592);
    EXPECT_EQ(a[49152], 49152);
    a.setLogicalLength(500000);
    EXPECT_EQ(a.physicalLength(), 500000);
}

TEST(VyRxClassWqArray, AMillionAppendsReallocateLogarithmicallyOften)
{
    // Filling by appends must not copy the array once per 64 KiB: count the
    // times the storage is replaced, for small and large elements.
    auto fill = [](auto& a, int n, auto make) {
        int changes = 0, physical = a.physicalLength(), firstSmallStep = -1;
        for (int i = 0; i < n; ++i) {
            a.append(make(i));
            if (a.physicalLength() != physical) {
                ++changes;
                // Geometric: each new storage is at least 1.5 times the last.
                if (a.physicalLength() < physical + physical / 2 && firstSmallStep < 0)
                    firstSmallStep = i;
                physical = a.physicalLength();
            }
        }
        EXPECT_EQ(firstSmallStep, -1) << "the storage grew by less than half at that append";
        return changes;
    };
    const int n = 1000000;
    WqArray<int> ints;
    const int intChanges = fill(ints, n, [](int i) { return i * 7; });
    // 8 .. 16384 doubling (12 sizes), then by half: about 11 more.
    EXPECT_LE(intChanges, 30);
    ASSERT_EQ(ints.logicalLength(), n);
    EXPECT_LE(ints.physicalLength(), n + n / 2);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(ints[i], i * 7) << "element " << i;

    WqArray<Point4> points;
    const int pointChanges = fill(points, n, [](int i) { return pt(i); });
    EXPECT_LE(pointChanges, 30); // steps of 2048 points would make 496
    ASSERT_EQ(points.logicalLength(), n);
    EXPECT_LE(points.physicalLength(), n + n / 2);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(points[i], pt(i)) << "element " << i;
}

TEST(VyRxClassWqArray, GrowLengthIsTheSmallestStep)
{
    WqArray<int> a(0, 100);
    a.append(1);
    EXPECT_EQ(a.physicalLength(), 100);
    WqArray<int> b(0, 0); // a grow length below 1 is taken as 1
    b.append(1);
    b.append(2);
    b.append(3);
    EXPECT_EQ(b.growLength(), 1);
    EXPECT_EQ(b.physicalLength(), 4); // 0 -> 1 -> 2 -> 4
}

TEST(VyRxClassWqArray, SetLogicalLength)
{
    WqArray<Point4> a;
    a.setLogicalLength(3);
    EXPECT_EQ(a.physicalLength(), 8);
    ASSERT_EQ(a.logicalLength(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i], Point4{}) << "element " << i << " is default-constructed";

    a.setLogicalLength(-5);
    EXPECT_EQ(a.logicalLength(), 0);
    EXPECT_EQ(a.physicalLength(), 8);
    EXPECT_NE(a.asArrayPtr(), nullptr);

    // Growth computed on the physical length: 10 -> max(11, 10 + max(8, 10)).
    WqArray<int> b(10);
    b.setLogicalLength(11);
    EXPECT_EQ(b.physicalLength(), 20);
    WqArray<int> c(10);
    c.setLogicalLength(100);
    EXPECT_EQ(c.physicalLength(), 100);
}

TEST(VyRxClassWqArray, InsertAtAndAppend)
{
    WqArray<Point4> a;
    EXPECT_EQ(a.append(pt(1)), 0);
    EXPECT_EQ(a.append(pt(2)), 1);
    a.insertAt(0, pt(9));
    EXPECT_EQ(xs(a), (std::vector<double>{9, 1, 2}));
    a.insertAt(3, pt(7));
    a.insertAt(2, pt(5));
    EXPECT_EQ(xs(a), (std::vector<double>{9, 1, 5, 2, 7}));
}

TEST(VyRxClassWqArray, InsertingOwnElementIntoFullArrayKeepsItsValue)
{
    // The value lives in the storage that the insertion replaces.
    WqArray<Point4> a;
    for (int i = 0; i < 8; ++i)
        a.append(pt(i));
    ASSERT_EQ(a.physicalLength(), a.logicalLength());
    a.insertAt(0, a[7]);
    EXPECT_EQ(xs(a), (std::vector<double>{7, 0, 1, 2, 3, 4, 5, 6, 7}));
    a.append(a[0]);
    EXPECT_EQ(a[9].x, 7);
}

TEST(VyRxClassWqArray, SetPhysicalLength)
{
    WqArray<int> a;
    a.append(1);
    a.append(2);
    a.append(3);
    a.setPhysicalLength(1);
    EXPECT_EQ(a.physicalLength(), 1);
    ASSERT_EQ(a.logicalLength(), 1);
    EXPECT_EQ(a[0], 1);
    a.setPhysicalLength(0);
    EXPECT_EQ(a.physicalLength(), 0);
    EXPECT_EQ(a.logicalLength(), 0);
    EXPECT_EQ(a.asArrayPtr(), nullptr);
    a.append(4); // usable again
    EXPECT_EQ(a.physicalLength(), 8);
    EXPECT_EQ(a[0], 4);
}

TEST(VyRxClassWqArray, AssignmentReallocatesOnlyWhenTooSmall)
{
    WqArray<int> target(10, 5);
    WqArray<int> three;
    for (int i = 0; i < 3; ++i)
        three.append(i + 1);
    target = three;
    EXPECT_EQ(target.physicalLength(), 10);
    EXPECT_EQ(target.logicalLength(), 3);
    EXPECT_EQ(target.growLength(), 5);
    EXPECT_EQ(target[2], 3);

    WqArray<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(100 + i);
    target = twenty;
    EXPECT_EQ(target.physicalLength(), 20);
    EXPECT_EQ(target.logicalLength(), 20);
    EXPECT_EQ(target[19], 119);
    EXPECT_EQ(target.growLength(), 5);

    target = target; // self-assignment changes nothing
    EXPECT_EQ(target.logicalLength(), 20);
    EXPECT_EQ(target[0], 100);
}

TEST(VyRxClassWqArray, CopyConstructorTakesOverAllLengths)
{
    WqArray<int> a(0, 3);
    for (int i = 0; i < 5; ++i)
        a.append(i);
    WqArray<int> b(a);
    EXPECT_EQ(b.physicalLength(), a.physicalLength());
    EXPECT_EQ(b.logicalLength(), 5);
    EXPECT_EQ(b.growLength(), 3);
    EXPECT_NE(b.asArrayPtr(), a.asArrayPtr());
    b[0] = 42;
    EXPECT_EQ(a[0], 0);
}

TEST(VyRxClassWqArray, AppendArrayGrowsToExactlyTheSum)
{
    WqArray<int> full;
    for (int i = 0; i < 8; ++i)
        full.append(i);
    WqArray<int> five;
    for (int i = 0; i < 5; ++i)
        five.append(10 + i);
    full.append(five);
    EXPECT_EQ(full.physicalLength(), 13);
    EXPECT_EQ(full.logicalLength(), 13);
    EXPECT_EQ(full[8], 10);
    EXPECT_EQ(full[12], 14);

    WqArray<int> empty;
    full.append(empty);
    EXPECT_EQ(full.physicalLength(), 13);

    full.append(full); // appending an array to itself doubles its content
    ASSERT_EQ(full.logicalLength(), 26);
    EXPECT_EQ(full[13], 0);
    EXPECT_EQ(full[25], 14);
}

TEST(VyRxClassWqArray, SwapExchangesStorageAndLengthsWithoutCopying)
{
    WqArray<std::string, WqArrayObjectCopyReallocator<std::string>> a(10, 3), b(0, 7);
    a.append("one");
    a.append("two");
    b.append("three");
    const std::string* aStorage = a.asArrayPtr();
    const std::string* bStorage = b.asArrayPtr();
    const int bPhysical = b.physicalLength();
    a.swap(b);
    EXPECT_EQ(a.asArrayPtr(), bStorage);
    EXPECT_EQ(b.asArrayPtr(), aStorage);
    EXPECT_EQ(a.logicalLength(), 1);
    EXPECT_EQ(a.physicalLength(), bPhysical);
    EXPECT_EQ(a.growLength(), 7);
    EXPECT_EQ(a[0], "three");
    EXPECT_EQ(b.logicalLength(), 2);
    EXPECT_EQ(b.physicalLength(), 10);
    EXPECT_EQ(b.growLength(), 3);
    EXPECT_EQ(b[1], "two");

    // With an empty array: each owns what the other had, freed once.
    WqArray<std::string, WqArrayObjectCopyReallocator<std::string>> empty;
    empty.swap(b);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.asArrayPtr(), nullptr);
    EXPECT_EQ(empty.asArrayPtr(), aStorage);
    EXPECT_EQ(empty[0], "one");
}

TEST(VyRxClassWqArray, ObjectCopyPolicyKeepsClassElementsIntact)
{
    // std::string may not be moved as raw bytes: the object policy assigns.
    WqArray<std::string, WqArrayObjectCopyReallocator<std::string>> a;
    for (int i = 0; i < 40; ++i)
        a.append(std::string(30, static_cast<char>('a' + i % 26)) + std::to_string(i));
    ASSERT_EQ(a.logicalLength(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(a[i], std::string(30, static_cast<char>('a' + i % 26)) + std::to_string(i));
    a.insertAt(0, a[39]);
    EXPECT_EQ(a[0], a[40]);
    auto copy = a;
    a.removeAll();
    EXPECT_EQ(copy.logicalLength(), 41);
    EXPECT_EQ(copy[1], std::string(30, 'a') + "0");
}

TEST(VyRxClassWqArray, FindAndRemove)
{
    WqArray<int> a;
    for (int v : {4, 5, 4, 6})
        a.append(v);
    EXPECT_EQ(a.find(4), 0);
    EXPECT_EQ(a.find(4, 1), 2);
    EXPECT_EQ(a.find(7), -1);
    EXPECT_TRUE(a.remove(4));
    ASSERT_EQ(a.logicalLength(), 3);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[1], 4);
    a.removeAt(2);
    EXPECT_EQ(a.logicalLength(), 2);
    EXPECT_FALSE(a.remove(6));
}

// A framework object that counts its destructions and, by its index, which
// one went.
struct Owned : VyRxObject {
    Owned(int i, std::vector<int>& gone) : index(i), log(gone) {}
    ~Owned() override { log.push_back(index); }
    int index;
    std::vector<int>& log;
};

TEST(VyRxClassWqArray, DeleteElementsFreesTheOwnedPointersAndKeepsTheStorage)
{
    std::vector<int> gone;
    WqArray<VyRxObject*> a(0, 4);
    for (int i = 0; i < 6; ++i)
        a.append(i == 2 ? nullptr : new Owned(i, gone));
    // An element past the logical length is not the array's any more: it
    // stays alive.
    Owned* beyond = static_cast<Owned*>(a[5]);
    a.setLogicalLength(5);
    const int physical = a.physicalLength();
    VyRxObject** storage = a.asArrayPtr();

    a.deleteElements();
    EXPECT_EQ(gone, (std::vector<int>{0, 1, 3, 4})); // through the base, nulls skipped
    EXPECT_EQ(a.logicalLength(), 0);
    EXPECT_EQ(a.physicalLength(), physical);
    EXPECT_EQ(a.asArrayPtr(), storage);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(storage[i], nullptr) << i;
    EXPECT_EQ(storage[5], beyond);

    // Emptied, a second call deletes nothing; the array takes new elements.
    a.deleteElements();
    EXPECT_EQ(gone.size(), 4u);
    a.append(beyond);
    a.deleteElements();
    EXPECT_EQ(gone, (std::vector<int>{0, 1, 3, 4, 5}));
}

} // namespace
