/*
 * Works small containers, a rectangle and an index iterator through short edits and compares the
 * results with values worked out by hand. Each test builds its own objects, so the tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vyplat/Collections.h"
#include "vyplat/IndexIterator.h"
#include "vyplat/WinTypes.h"

TEST(VyPlatformCollections, ArrayEditing)
{
    CArray<int> a;
    for (int i = 0; i < 5; ++i)
        a.Add(i * 10);
    // 0 10 20 30 40 becomes 0 5 10 20 30 40; taking two entries out from index 3 then drops 20 and
    // 30.
    a.InsertAt(1, 5);
    a.RemoveAt(3, 2);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 5);
    EXPECT_EQ(a[2], 10);
    EXPECT_EQ(a[3], 40);
    // Writing at index 6 of a four-entry array stretches it to seven entries.
    a.SetAtGrow(6, 7);
    EXPECT_EQ(a.GetSize(), 7);
    a.RemoveAt(10); // out of range: ignored
    EXPECT_EQ(a.GetSize(), 7);
}

TEST(VyPlatformCollections, PtrListOrderAndRemoval)
{
    int v[4] = {0, 1, 2, 3};
    CPtrList list;
    list.AddTail(&v[1]);
    list.AddTail(&v[2]);
    list.AddHead(&v[0]);
    list.AddTail(&v[3]);
    list.RemoveAt(list.Find(&v[2]));
    std::vector<int> seen;
    // GetNext gives the entry at p and moves p on, so the loop needs no step and ends when p is
    // null.
    for (POSITION p = list.GetHeadPosition(); p;)
        seen.push_back(*static_cast<int*>(list.GetNext(p)));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(list.RemoveHead(), &v[0]);
    EXPECT_EQ(list.RemoveTail(), &v[3]);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(VyPlatformCollections, RectHelpers)
{
    CRect r(10, 20, 0, 5);
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    EXPECT_EQ(r.Width(), 10);
    EXPECT_TRUE(r.PtInRect(CPoint(0, 5)));
    // The left and top edges belong to the rectangle, the right edge does not: x = 10 is already
    // outside.
    EXPECT_FALSE(r.PtInRect(CPoint(10, 5)));
    static_assert(sizeof(RECT) == 16, "RECT is four 32-bit integers");
}

// A container made from an index range holds f(0) ... f(n - 1), each
// computed once, for empty, single and longer ranges and for entries that
// are not trivially copied.
TEST(VyPlatformCollections, IndexRangeGivesEachEntryOnce)
{
    for (size_t n : {size_t(0), size_t(1), size_t(1000)}) {
        SCOPED_TRACE(n);
        // One counter per index shows an entry computed twice, which the values alone would hide.
        std::vector<int> calls(n, 0);
        const auto square = [&calls](size_t i) {
            ++calls[i];
            return int64_t(i) * int64_t(i) - 7;
        };
        const std::vector<int64_t> squares(vyplat::IndexIterator(square, 0),
                                           vyplat::IndexIterator(square, n));
        ASSERT_EQ(squares.size(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(squares[i], int64_t(i) * int64_t(i) - 7);
            EXPECT_EQ(calls[i], 1) << i;
        }
        // Index 28 gives "ccc": 28 % 5 is 3 and 28 % 26 is 2.
        const auto text = [](size_t i) { return std::string(i % 5, char('a' + i % 26)); };
        const std::vector<std::string> texts(vyplat::IndexIterator(text, 0),
                                             vyplat::IndexIterator(text, n));
        ASSERT_EQ(texts.size(), n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(texts[i], text(i));
    }
}
