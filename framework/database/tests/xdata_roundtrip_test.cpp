// Extended data of database objects through the memory filer: exact block
// layout, round trips of every value code, and damaged blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "QnDbMemoryFiler.h"
#include "orv_support.h"
#include "resbuf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores [application text, values...] under the application.
void storeXData(QnDbObject& object, const wchar_t* app, resbuf* values)
{
    acdbRegApp(app);
    resbuf* head = acutNewRb(5005);
    head->value.text = heapText(app);
    head->next = values;
    EXPECT_EQ(object.setXData(head), Ncad::eOk);
    acutRelRb(head);
}

class XDataTest : public OrvDbTest {};

TEST_F(XDataTest, BlockHasItsExactBytes)
{
    TestObject object;
    storeXData(object, L"A", acutBuildList(5010, 7, 0));
    Bytes bytes = streamOf(object);
    // version, three ids and the extended-data number come first.
    const size_t block = 2 + 12 + 2;
    Bytes expected = {
        0x01, 0x00,                                             // one application
        0x02, 0,    0,    0,    0,    0,    0, 0, 'A', 0, 0, 0, // its name
        0x02, 0x00,                                             // two entries
        0x8D, 0x13, 0x02, 0x00, 0x00, 0x00,                     // 5005, length 2
        0x02, 0,    0,    0,    0,    0,    0, 0, 'A', 0, 0, 0,
        0x92, 0x13, 0x07, 0x00, 0x00, 0x00, // 5010, 7
    };
    ASSERT_EQ(bytes.size(), block + expected.size() + 16);
    EXPECT_EQ(Bytes(bytes.begin() + block, bytes.begin() + long(block + expected.size())),
              expected);
}

TEST_F(XDataTest, EveryCodeOfSeveralApplicationsRoundTrips)
{
    TestObject object;
    storeXData(object, L"APP_ONE",
               acutBuildList(5003, -3, 5005, heapText(L"中文 \U0001F600"), 5009, 1.0e12, -0.5, 3.25,
                             5010, INT32_MIN, 0));
    storeXData(object, L"APP_TWO", acutBuildList(5005, heapText(L""), 0));
    Bytes bytes = streamOf(object);

    TestObject back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    for (const wchar_t* app : {L"APP_ONE", L"APP_TWO"}) {
        resbuf* a = object.xData(app);
        resbuf* b = back.xData(app);
        ASSERT_NE(b, nullptr) << app;
        EXPECT_TRUE(vyRbChainsEqual(a, b)) << app;
    }
    EXPECT_EQ(acutRbLength(back.xData(L"APP_ONE")), 4);
    EXPECT_EQ(back.xData(L"NEVER"), nullptr);
    EXPECT_EQ(streamOf(back), bytes);
}

TEST_F(XDataTest, EveryTruncationOfAnObjectWithXDataIsRefused)
{
    TestObject object;
    storeXData(object, L"APP", acutBuildList(5005, heapText(L"text"), 5009, 1.0, 2.0, 3.0, 0));
    Bytes full = streamOf(object);
    for (size_t n = 0; n < full.size(); ++n) {
        TestObject part;
        EXPECT_NE(readInto(part, Bytes(full.begin(), full.begin() + long(n))), Ncad::eOk)
            << "prefix of " << n << " bytes";
    }
}

TEST_F(XDataTest, OversizedCountsInTheBlockAreRefused)
{
    TestObject object;
    storeXData(object, L"A", acutBuildList(5005, heapText(L"v"), 0));
    Bytes base = streamOf(object);
    const size_t block = 2 + 12 + 2;
    struct Case {
        const char* name;
        size_t offset;
        Bytes patch;
    } cases[] = {
        {"application count", block, {0xFF, 0x7F}},
        {"entry count", block + 2 + 12, {0xFF, 0x7F}},
        {"name count", block + 2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"text count", 0, {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}},
    };
    // The last case patches the count of the value String.
    Bytes valueString = {0x02, 0, 0, 0, 0, 0, 0, 0, 'v', 0, 0, 0};
    auto it = std::search(base.begin(), base.end(), valueString.begin(), valueString.end());
    ASSERT_NE(it, base.end());
    cases[3].offset = size_t(it - base.begin());
    for (const Case& c : cases) {
        Bytes b = base;
        std::copy(c.patch.begin(), c.patch.end(), b.begin() + long(c.offset));
        TestObject back;
        EXPECT_EQ(readInto(back, b), Ncad::eStreamTooLarge) << c.name;
    }
}

TEST_F(XDataTest, ValueFreeCodesAreFiledAsTheirCodeAloneAndNeverMatchAnUpdate)
{
    TestObject object;
    resbuf* values = acutBuildList(5010, 7, 0);
    values->next = acutNewRb(42);
    storeXData(object, L"A", values);
    Bytes bytes = streamOf(object);
    const size_t block = 2 + 12 + 2;
    // ... 5010 with its Int32, then code 42 with no value, then the tail.
    const Bytes last = {0x92, 0x13, 0x07, 0x00, 0x00, 0x00, 42, 0x00};
    ASSERT_EQ(bytes.size(), block + 2 + 12 + 2 + 6 + 12 + last.size() + 16);
    EXPECT_EQ(Bytes(bytes.end() - 16 - long(last.size()), bytes.end() - 16), last);

    TestObject back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    std::vector<int> codes;
    for (const resbuf* p = back.xData(L"A"); p; p = p->next)
        codes.push_back(p->type);
    EXPECT_EQ(codes, (std::vector<int>{5010, 42}));

    // An update starting at a value-free code finds no node to replace, even
    // though the stored chain holds one of the same code.
    resbuf* update = acutNewRb(42);
    EXPECT_EQ(back.setXData(update), Ncad::eNotApplicable);
    acutRelRb(update);
    // One starting at an equal value replaces the stored nodes from there on;
    // the detached nodes are the caller's, who got them from xData.
    resbuf* detached = back.xData(L"A");
    update = acutBuildList(5010, 7, 5003, 9, 0);
    EXPECT_EQ(back.setXData(update), Ncad::eOk);
    acutRelRb(update);
    acutRelRb(detached);
    codes.clear();
    for (const resbuf* p = back.xData(L"A"); p; p = p->next)
        codes.push_back(p->type);
    EXPECT_EQ(codes, (std::vector<int>{5010, 5003}));
}

} // namespace
