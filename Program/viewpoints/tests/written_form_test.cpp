// The view records a record writes are read back directly, without the DOM:
// that reading must give exactly what the DOM gives, and every text out of
// the written form must be left to the DOM with the record untouched.
#include "ViewPointRecord.h"
#include "ViewPointXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using viewpoints::readViewRecordThroughDom;
using viewpoints::readWrittenViewRecord;

// Every number of a record as its bits, and its texts, so that two records
// compare whole and exactly (-0.0 apart from 0.0).
struct Whole {
    // `bits` has no labels: a value is known only by the position in which `wholeOf` pushes it, so
    // both records must go through that function.
    std::wstring id, name, parentid;
    std::vector<uint64_t> bits;
    bool operator==(const Whole& o) const
    {
        return id == o.id && name == o.name && parentid == o.parentid && bits == o.bits;
    }
};

// Pushes 48 values: 12 single numbers, 7 points and 5 vectors of three each. A field added to the
// record must be added here too, or a difference in it goes unseen by every test below.
Whole wholeOf(const ViewPointRecord& r)
{
    Whole w{r.id, r.name, r.parentid, {}};
    auto add = [&w](double v) {
        uint64_t b;
        // Comparing bits is stricter than `==`: 0.0 and -0.0 are equal as doubles, yet only the
        // second has the sign bit set. `memcpy` takes the bits without breaking the aliasing
        // rules.
        std::memcpy(&b, &v, sizeof b);
        w.bits.push_back(b);
    };
    // A braced list needs one element type, hence the casts. They lose nothing for 32-bit values
    // such as 2147483647, which a double holds exactly.
    for (double v : {double(r.Pers), r.Fd, r.Nd, r.Td, r.Roff, r.Uoff, r.Hext, r.Vext, r.Scale,
                     double(r.Crpatv), double(r.Crpvbl), double(r.type)})
        add(v);
    for (const QnGePoint* p :
         {&r.Org, &r.Vdir, &r.Crpmin, &r.Crpmax, &r.Secmin, &r.Secmax, &r.Secorg})
        add(p->x), add(p->y), add(p->z);
    for (const QnGeVector* p : {&r.Udir, &r.Rdir, &r.Secxdir, &r.Secydir, &r.Seczdir})
        add(p->x), add(p->y), add(p->z);
    return w;
}

// A record every number of which differs from a new record's.
ViewPointRecord filled(double scale)
{
    // `id` is not set here and stays as the constructor leaves it.
    ViewPointRecord r;
    r.name = L"视点 7";
    r.parentid = L"0A1B2C3D-0000-4000-8000-00000000ABCD";
    r.type = 1;
    r.Pers = -2;
    // The tests search the text of `filled(1.0)` for this value as "1234.5678", and likewise for
    // the name, `Pers` -2 and `Td` 2.75. Changing one of them here means changing its search
    // string as well.
    r.Fd = 1234.5678 * scale;
    r.Nd = 0.123456789 * scale;
    r.Td = 2.75;
    r.Roff = -3.5;
    r.Uoff = 1e300;
    r.Hext = 0.8284271247461901 * scale;
    r.Vext = -0.6213203435596426 * scale;
    r.Org = QnGePoint(500123.456789 * scale, 3500456.123456 * scale, -87.654321);
    r.Vdir = QnGePoint(-0.577350269189626, 1e-7 * scale, 1.5e20);
    // The zero must keep its sign, and 4.9e-324 rounds to the smallest subnormal double, so a
    // reader that flushes tiny values to zero would show.
    r.Udir = QnGeVector(0.408248290463863, -0.0, 4.9e-324);
    r.Rdir = QnGeVector(1, 2, 3);
    r.Scale = 0.25 * scale;
    r.Crpatv = 2147483647;
    // Written as a difference because 2147483648 does not fit a 32-bit int, so a plain -2147483648
    // would have a wider type.
    r.Crpvbl = -2147483647 - 1;
    // Doubles near 1e15 lie 0.125 apart here, so 999999999999999.9 is held as 999999999999999.875
    // and needs all its digits to come back.
    r.Crpmin = QnGePoint(-1e-5, 123456789012345.0, 999999999999999.9);
    r.Crpmax = QnGePoint(4, 5, 6);
    r.Secmin = QnGePoint(499000.25, 3499000.5, -120.75);
    r.Secmax = QnGePoint(501000.25, 3501000.5, 230.125);
    r.Secorg = QnGePoint(500000.25, 3500000.5, 54.6875);
    r.Secxdir = QnGeVector(std::numeric_limits<double>::max(), 1e-310, -7);
    r.Secydir = QnGeVector(8, 9, 10);
    r.Seczdir = QnGeVector(11, 12, 13);
    return r;
}

// Reads a text both ways into copies of `start`: directly (answering whether
// that reading took it) and through the DOM.
struct BothWays {
    // When false, `directly` is expected to still equal the start record.
    bool direct;
    ViewPointRecord directly, throughDom;
};

// Both copies begin from the same `start`, so a field that neither reading sets cannot make them
// differ.
BothWays readBothWays(const std::wstring& text, const ViewPointRecord& start)
{
    BothWays b{false, start, start};
    b.direct = readWrittenViewRecord(text, b.directly);
    readViewRecordThroughDom(text, b.throughDom);
    return b;
}

} // namespace

TEST(ViewPointWrittenForm, WhatARecordWritesIsReadDirectlyAsTheDomReadsIt)
{
    const struct {
        const char* what;
        ViewPointRecord record;
    } cases[] = {
        {"a new record", ViewPointRecord()},
        {"every field set", filled(1.0)},
        {"every field set, other magnitudes", filled(-3.0e-3)},
        {"names of other characters",
         [] {
             ViewPointRecord r = filled(7.0);
             // Holds `>` and an apostrophe but no `&`, `<` or double quote, which the next test
             // expects to be left to the DOM. U+FFFD is the last character XML allows in the basic
             // plane.
             r.name = L"a>b'c 分类 \u00e9\uFFFD";
             // An empty id must come back empty, replacing whatever id the start record holds.
             r.id = L"";
             r.parentid = L" spaced ";
             return r;
         }()},
    };
    for (const auto& c : cases) {
        const std::wstring text = c.record.ToXml();
        const ViewPointRecord start; // another id and name, the defaults
        const BothWays b = readBothWays(text, start);
        EXPECT_TRUE(b.direct) << c.what;
        EXPECT_TRUE(wholeOf(b.directly) == wholeOf(b.throughDom)) << c.what;
        // And the record reads back its own identity.
        EXPECT_EQ(b.directly.id, c.record.id) << c.what;
        // Only `id` and `name` are held against the source record; the numbers and `parentid` are
        // compared between the two readings.
        EXPECT_EQ(b.directly.name, c.record.name) << c.what;
        // `FromXml` must end with the DOM's result here, where the direct reading succeeds, and in
        // the next test, where it declines.
        ViewPointRecord viaFromXml = start;
        viaFromXml.FromXml(text);
        EXPECT_TRUE(wholeOf(viaFromXml) == wholeOf(b.throughDom)) << c.what;
    }
}

TEST(ViewPointWrittenForm, TextsOutOfTheWrittenFormAreLeftToTheDomAndChangeNothingFirst)
{
    const ViewPointRecord source = filled(1.0);
    const std::wstring written = source.ToXml();
    // Changes the first occurrence only. A search string that is not found fails the test at once,
    // since the case would otherwise run on the unedited text.
    auto replaced = [&written](const std::wstring& from, const std::wstring& to) {
        std::wstring t = written;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::wstring::npos) << std::string(from.begin(), from.end());
        return at == std::wstring::npos ? t : t.replace(at, from.size(), to);
    };
    // The written text with Fd's number text replaced.
    auto withFd = [&replaced](const std::wstring& number) {
        return replaced(L"<Fd value=\"1234.5678\"/>", L"<Fd value=\"" + number + L"\"/>");
    };
    // These names pass through `ToXml`, so its escaping applies. The lone surrogate and the
    // noncharacter are put in with `replaced` instead, past the writer.
    auto withName = [](const std::wstring& name) {
        ViewPointRecord r = filled(2.0);
        r.name = name;
        return r.ToXml();
    };
    // Several texts still mean the same number, such as "&#49;234.5678" or 1234.5678 with 70 zeros
    // added (79 characters). They are declined for their spelling, not their value.
    const struct {
        const char* what;
        // For the cut inside a number, `<Nd value="` is 11 characters long, so an offset of 14
        // keeps the first three characters of the number.
        std::wstring text;
    } cases[] = {
        {"the template's own spelling", ViewPointRecord::Template()},
        {"a line break after the record", written + L"\n"},
        {"a NUL after the record", written + std::wstring(1, L'\0')},
        {"cut short", written.substr(0, written.size() - 3)},
        {"cut inside a number", written.substr(0, written.find(L"<Nd value=\"") + 14)},
        {"a group's member inside",
         replaced(L"</view>",
                  L"<view name=\"m\" id=\"M\" type=\"0\"><Fd value=\"99\"/></view></view>")},
        {"a field missing", replaced(L"<Td value=\"2.75\"/>", L"")},
        {"an attribute more",
         replaced(L"<Pers value=\"-2\"/>", L"<Pers value=\"-2\" extra=\"1\"/>")},
        {"a number with a character reference", withFd(L"&#49;234.5678")},
        {"a number of other characters", withFd(L"1234.5678\u00b5")},
        {"a number longer than the room for it", withFd(L"1234.5678" + std::wstring(70, L'0'))},
        {"a blank before a number", withFd(L" 1234.5678")},
        {"a markup character inside a number", withFd(L"12<34.5678")},
        {"a tab inside a number", withFd(L"\t1234.5678")},
        {"the declaration's blank encoding", replaced(L"utf-8", L"utf - 8")},
        {"a name with markup escaped", withName(L"a&b<c\"d")},
        {"a name with a tab", withName(L"a\tb")},
        {"a name beyond the basic plane", withName(L"\U0001F600")},
        {"a name with a lone surrogate",
         replaced(L"视点 7", L"a" + std::wstring(1, wchar_t(0xD800)) + L"b")},
        {"a name with a noncharacter", replaced(L"视点 7", L"a\uFFFFb")},
    };
    for (const auto& c : cases) {
        ViewPointRecord start;
        // Values unlike those in the texts, so that a reading that stores some fields before
        // giving up is caught by the comparison with `start`.
        start.Fd = 42.0;
        start.Org = QnGePoint(1, 2, 3);
        const BothWays b = readBothWays(c.text, start);
        EXPECT_FALSE(b.direct) << c.what;
        EXPECT_TRUE(wholeOf(b.directly) == wholeOf(start)) << c.what;
        ViewPointRecord viaFromXml = start;
        viaFromXml.FromXml(c.text);
        EXPECT_TRUE(wholeOf(viaFromXml) == wholeOf(b.throughDom)) << c.what;
    }
}

TEST(ViewPointWrittenForm, EditedTextsAreReadDirectlyOnlyAsTheDomReadsThem)
{
    // Written texts edited at random places, one character replaced,
    // inserted or removed, with characters that matter to either reading.
    const std::wstring written[] = {filled(1.0).ToXml(), filled(-3.0e-3).ToXml(),
                                    ViewPointRecord().ToXml()};
    // An array rather than a string literal, so the NUL counts as a mark like the others and
    // `std::size` gives their exact number.
    const wchar_t marks[] = {
        L'0',           L'5', L'9', L'.',  L'-', L'+', L'E', L'e',  L'"',          L'&',
        L'<',           L'>', L' ', L'\t', L'x', L'/', L'=', L'\0', wchar_t(0xE9), wchar_t(0x4E2D),
        wchar_t(0xD800)};
    // The fixed seed gives the same sequence of draws on each run. It must not be zero, as shifts
    // and xors would then yield zero forever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    // Answers 0 to `below` - 1; `below` must not be zero.
    auto next = [&state](uint64_t below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % below;
    };
    size_t direct = 0, edits = 0;
    // Each edit takes four draws in a fixed order: text, position, mark, kind. The mark is drawn
    // even for a removal, and reordering the draws changes every later edit.
    for (int i = 0; i < 6000; ++i) {
        std::wstring text = written[next(std::size(written))];
        const size_t at = next(text.size());
        const wchar_t mark = marks[next(std::size(marks))];
        switch (next(3)) {
        case 0:
            // The mark may equal the character already there, which leaves the text as written.
            text[at] = mark;
            break;
        case 1:
            // `at` is below the text's size, so the mark goes before an existing character and
            // never after the last one.
            text.insert(text.begin() + static_cast<ptrdiff_t>(at), mark);
            break;
        default:
            text.erase(at, 1);
            break;
        }
        ViewPointRecord start;
        start.Fd = 42.0;
        const BothWays b = readBothWays(text, start);
        ++edits;
        // Which edits are read directly is not fixed one by one; only the outcome of each choice
        // is checked, and the totals after the loop.
        if (b.direct) {
            ++direct;
            EXPECT_TRUE(wholeOf(b.directly) == wholeOf(b.throughDom))
                << std::string(text.begin(), text.end());
        } else {
            EXPECT_TRUE(wholeOf(b.directly) == wholeOf(start));
        }
    }
    // Most edits of a number or a name keep the written form: both ways are
    // exercised.
    EXPECT_GT(direct, edits / 10);
    // With 6000 edits, more than 600 must be read directly and at least one must be declined.
    EXPECT_LT(direct, edits);
}
