// Result-buffer chains and the registered application name.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "resbuf.h"

namespace {

// Copies the text with its terminator into a new[] buffer. A 5005 node takes over the pointer it
// is given, and acutRelRb frees it together with the chain, so a string literal could not be
// passed there. After handing the buffer on, the test must not delete it.
wchar_t* heapText(const wchar_t* text)
{
    size_t n = std::wcslen(text);
    wchar_t* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, text, n + 1);
    return copy;
}

TEST(ResbufBuild, ShortAndPointGiveTwoNodes)
{
    // The list is read as a code followed by its value: 5003 takes one integer, 5009 takes three
    // doubles, and the closing 0 ends the list. Seven arguments therefore make two nodes.
    resbuf* rb = acutBuildList(5003, 12, 5009, 1.0, 2.0, 3.0, 0);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(acutRbLength(rb), 2);
    EXPECT_EQ(rb->type, 5003);
    EXPECT_EQ(rb->value.shortValue, 12);
    ASSERT_NE(rb->next, nullptr);
    EXPECT_EQ(rb->next->type, 5009);
    EXPECT_EQ(rb->next->value.point[0], 1.0);
    EXPECT_EQ(rb->next->value.point[1], 2.0);
    EXPECT_EQ(rb->next->value.point[2], 3.0);
    EXPECT_EQ(rb->next->next, nullptr);
    EXPECT_EQ(acutRelRb(rb), 1);
}

TEST(ResbufBuild, ValuesAreCutToTheirWidthAndTextIsTakenOver)
{
    wchar_t* text = heapText(L"名字");
    resbuf* rb = acutBuildList(5003, 0x12345, 5005, text, 5010, -7, 0);
    ASSERT_EQ(acutRbLength(rb), 3);
    EXPECT_EQ(rb->value.shortValue, 0x2345); // low 16 bits
    EXPECT_EQ(rb->next->value.text, text);   // the same buffer, not a copy
    EXPECT_EQ(rb->next->next->value.longValue, -7);
    acutRelRb(rb); // frees the text (ASan checks)
}

TEST(ResbufBuild, UnknownCodeInTheListTakesOnlyItsOwnPosition)
{
    // 77 is not a value code: the argument after it is the next code.
    resbuf* rb = acutBuildList(5010, 5, 77, 5003, 9, 0);
    // Trace: 5010 takes 5, 77 makes no node, 5003 is read as a code and takes 9, and 0 ends the
    // list. Had 77 used up a value, 5003 would be lost and 9 read as a code.
    ASSERT_EQ(acutRbLength(rb), 2);
    EXPECT_EQ(rb->type, 5010);
    EXPECT_EQ(rb->value.longValue, 5);
    EXPECT_EQ(rb->next->type, 5003);
    EXPECT_EQ(rb->next->value.shortValue, 9);
    acutRelRb(rb);
}

TEST(ResbufBuild, FirstCodeMustBeAValueCode)
{
    EXPECT_EQ(acutBuildList(0), nullptr);
    // The same 77 that is passed over inside a list makes the whole call fail in first place,
    // although a valid pair follows it.
    EXPECT_EQ(acutBuildList(77, 5003, 1, 0), nullptr);
}

TEST(ResbufBasics, NewNodeNullChainsAndLength)
{
    resbuf* rb = acutNewRb(5005);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->next, nullptr);
    EXPECT_EQ(rb->type, 5005);
    EXPECT_EQ(rb->value.text, nullptr);
    acutRelRb(rb); // a 5005 node without text
    resbuf* n = acutNewRb(5010);
    EXPECT_EQ(n->value.longValue, 0);
    acutRelRb(n);
    EXPECT_EQ(acutRelRb(nullptr), 1);
    EXPECT_EQ(acutRbLength(nullptr), 0);
}

TEST(ResbufBasics, DeepCopyIsEqualAndIndependent)
{
    resbuf* rb = acutBuildList(5005, heapText(L"abc"), 5009, 1.5, -2.0, 0.0, 5003, -4, 0);
    resbuf* tail = rb;
    // Finds the last node, so that the extra one can be linked behind it. The chain then has four
    // nodes, which the length of the copy confirms below.
    while (tail->next)
        tail = tail->next;
    tail->next = acutNewRb(42); // a code without value
    resbuf* copy = vyCopyRbChain(rb);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(vyRbChainsEqual(rb, copy));
    EXPECT_NE(copy->value.text, rb->value.text);
    copy->value.text[0] = L'x';
    EXPECT_FALSE(vyRbChainsEqual(rb, copy));
    EXPECT_STREQ(rb->value.text, L"abc");
    // The source goes first, so the copy is measured and released after it. A text buffer shared
    // by the two chains would be freed twice here.
    acutRelRb(rb);
    EXPECT_EQ(acutRbLength(copy), 4);
    acutRelRb(copy);
    EXPECT_EQ(vyCopyRbChain(nullptr), nullptr);
    EXPECT_TRUE(vyRbChainsEqual(nullptr, nullptr));
}

// ---- registered application name -------------------------------------------

wchar_t gField[kRegAppNameChars];
wchar_t* testField() { return gField; }
wchar_t* noDocument() { return nullptr; }

// The field provider outlives a single test, so the fixture installs its own and puts back the one
// the setter returned.
class RegAppTest : public ::testing::Test {
protected:
    void SetUp() override { previous = vySetAppNameFieldProvider(&testField); }
    void TearDown() override { vySetAppNameFieldProvider(previous); }
    VyAppNameFieldProvider previous = nullptr;
};

TEST_F(RegAppTest, WithoutACurrentDocumentNothingIsStored)
{
    std::wmemset(gField, L'q', kRegAppNameChars);
    vySetAppNameFieldProvider(&noDocument);
    EXPECT_EQ(acdbRegApp(L"APP"), 1);
    EXPECT_EQ(acedGetAppName(), nullptr);
    // A null provider must act like a provider that finds no document.
    vySetAppNameFieldProvider(nullptr);
    EXPECT_EQ(acdbRegApp(L"APP"), 1);
    EXPECT_EQ(acedGetAppName(), nullptr);
    EXPECT_EQ(gField[0], L'q');
}

TEST_F(RegAppTest, NameIsStoredClearedAndCut)
{
    EXPECT_EQ(acdbRegApp(L"LONGER_NAME"), 1);
    EXPECT_EQ(acdbRegApp(L"AB"), 1);
    ASSERT_EQ(acedGetAppName(), gField);
    EXPECT_STREQ(gField, L"AB");
    // LONGER_NAME had a G at index 3. The string comparison stops at the terminator at index 2, so
    // this check is what shows that the rest of the field was cleared too.
    EXPECT_EQ(gField[3], 0); // the older, longer name is gone

    // 200 characters are more than the field takes. The stored name stops at kRegAppNameChars - 1,
    // which leaves the last element for the terminator.
    std::wstring longName(200, L'n');
    EXPECT_EQ(acdbRegApp(longName.c_str()), 1);
    EXPECT_EQ(std::wcslen(gField), size_t(kRegAppNameChars - 1));
    EXPECT_EQ(gField[kRegAppNameChars - 1], 0);
}

} // namespace
