// Reading a string into a caller's buffer of given capacity, the same rules
// on every filer: whole text when it fits, else cut and terminated and
// refused; the stream stays in step either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "QnDbMemoryFiler.h"
#include "QnDbStreamFiler.h"

namespace {

// A filer holding one written string followed by Int16 77, ready to read.
struct Source {
    const char* name;
    std::function<std::shared_ptr<QnDbFiler>(const std::wstring&)> make;
};

std::shared_ptr<QnDbFiler> memoryWith(const std::wstring& text)
{
    auto f = std::make_shared<QnDbFileMemFiler>();
    f->writeString(text.c_str());
    f->writeInt16(77);
    f->seek(0, 0);
    return f;
}

std::shared_ptr<QnDbFiler> streamWith(const std::wstring& text)
{
    struct Owned : QnDbStreamFiler {
        std::wstringstream s;
    };
    auto f = std::make_shared<Owned>();
    f->controller()->stream = &f->s;
    f->writeString(text.c_str());
    f->writeInt16(77);
    return f;
}

struct Case {
    size_t capacity;
    bool nullBuffer;
    Ncad::ErrorStatus status;
    const wchar_t* stored; // buffer contents afterwards (from "????")
};

// For the text "abc" (three units, four with the terminator).
const Case kCases[] = {
    {8, false, Ncad::eOk, L"abc"},              // room to spare
    {4, false, Ncad::eOk, L"abc"},              // exact fit, terminator included
    {3, false, Ncad::eStreamTooLarge, L"ab"},   // one unit short
    {1, false, Ncad::eStreamTooLarge, L""},     // room for the terminator only
    {0, false, Ncad::eStreamTooLarge, L"????"}, // no capacity: buffer untouched
    {4, true, Ncad::eStreamTooLarge, nullptr},  // no buffer
};

TEST(FilerBufferRead, WideTextFitsOrIsCutTerminatedAndRefusedOnEveryFiler)
{
    const Source sources[] = {{"memory", memoryWith}, {"stream", streamWith}};
    for (const Source& src : sources) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(src.name) + " capacity " + std::to_string(c.capacity) +
                         (c.nullBuffer ? " null buffer" : ""));
            auto f = src.make(L"abc");
            wchar_t buf[9] = L"????";
            EXPECT_EQ(f->readString(c.nullBuffer ? nullptr : buf, c.capacity), c.status);
            EXPECT_EQ(f->filerStatus(), c.status);
            if (c.stored) {
                EXPECT_EQ(std::wstring(buf), c.stored);
            }
            f->resetFilerStatus();
            int16_t next = 0;
            EXPECT_EQ(f->readInt16(&next), Ncad::eOk);
            EXPECT_EQ(next, 77);
        }
    }
}

TEST(FilerBufferRead, NarrowTextOfTheMemoryFilerFollowsTheSameRules)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) +
                     (c.nullBuffer ? " null buffer" : ""));
        QnDbFileMemFiler f;
        f.writestring("abc");
        f.writeInt16(77);
        f.seek(0, 0);
        char buf[9] = "????";
        EXPECT_EQ(f.readstring(c.nullBuffer ? nullptr : buf, c.capacity), c.status);
        if (c.stored) {
            EXPECT_EQ(std::string(buf), std::string(c.stored, c.stored + std::wcslen(c.stored)));
        }
        f.resetFilerStatus();
        int16_t next = 0;
        EXPECT_EQ(f.readInt16(&next), Ncad::eOk);
        EXPECT_EQ(next, 77);
    }
}

TEST(FilerBufferRead, AFailedReadLeavesAnEmptyTerminatedBufferAndKeepsItsStatus)
{
    // Count says four units, only one is there.
    QnDbFileMemFiler f;
    const uint8_t data[] = {4, 0, 0, 0, 0, 0, 0, 0, 'a', 0};
    ASSERT_TRUE(f.MemFile()->assign(data, sizeof data));
    wchar_t buf[8] = L"????";
    EXPECT_EQ(f.readString(buf, 8), Ncad::eStreamTooLarge);
    EXPECT_EQ(std::wstring(buf), L"");

    std::wstringstream text(L"9ab");
    QnDbStreamFiler s;
    s.controller()->stream = &text;
    wchar_t sbuf[8] = L"????";
    EXPECT_EQ(s.readString(sbuf, 2), Ncad::eStreamTruncated);
    EXPECT_EQ(std::wstring(sbuf), L"");
}

} // namespace
