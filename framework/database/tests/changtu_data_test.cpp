// Render field data: property records by name, their copies, and the field
// stream with its refusal of damaged streams.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "QnDbMemoryFiler.h"
#include "VydbChangTuData.h"
#include "orv_support.h"

namespace {

// The record comes from new and has no owner yet. A PushBack that answers 0 passes it to the data
// object; after a refusal, or once another record replaces it, it is the test's to delete. An
// empty list gives a record without values, not a null pointer.
propertyData* recordOf(std::initializer_list<double> values)
{
    propertyData* p = new propertyData;
    for (double v : values)
        p->values.append(v);
    return p;
}

std::vector<double> valuesOf(const propertyData& p)
{
    return std::vector<double>(p.values.asArrayPtr(), p.values.asArrayPtr() + p.values.length());
}

// The keys come out in the map's own order, not the order of pushing, so comparing two results
// checks both which keys are held and how they sort.
std::vector<std::wstring> keysOf(const VydbChangTuData& data)
{
    std::vector<std::wstring> keys;
    for (const auto& entry : data.properties())
        keys.push_back(entry.first.GetString());
    return keys;
}

// Elevations, an attribute with a tag and a colour, and an empty property;
// answers the attribute's record.
propertyData* fillSample(VydbChangTuData& data)
{
    // The tag and the colour are set only on this record: copies must carry them and the field
    // stream must not, so the same sample tells the two ways of duplicating apart.
    propertyData* fe = recordOf({1.0, 2.0, 3.0});
    fe->tag = 7;
    fe->colors.append(VyDbCmColor(1, 2, 3));
    // Pushed first, yet last in map order, because 0x9AD8 sorts after the Latin letters of "Fe"
    // and "Zn". The stream tests rely on that difference.
    data.PushBack(L"高程", recordOf({10.5, -2.25, 0.0}));
    data.PushBack(L"Fe", fe);
    data.PushBack(L"Zn", recordOf({}));
    return fe;
}

TEST(ChangTuData, NewObjectIsEmptyAndRendersTheRawData)
{
    VydbChangTuData data;
    EXPECT_TRUE(data.properties().empty());
    EXPECT_EQ(data.GetRenderChangType(), CString(L"原始数据"));
    data.SetRenderChangType(L"Fe");
    EXPECT_EQ(data.GetRenderChangType(), CString(L"Fe"));
}

TEST(ChangTuData, PushBackUnderAHeldKeyGivesTheOldRecordUp)
{
    VydbChangTuData data;
    propertyData* first = recordOf({1.0});
    propertyData* second = recordOf({2.0});
    EXPECT_EQ(data.PushBack(L"k", first), 0);
    // Replacing a record answers 0 just as inserting one does, so the return value does not tell a
    // caller that an older record has come back into its care.
    EXPECT_EQ(data.PushBack(L"k", second), 0);
    ASSERT_EQ(data.properties().size(), 1u);
    propertyData* found = nullptr;
    ASSERT_EQ(data.FindKeyType(L"k", found), 1);
    EXPECT_EQ(found, second);
    // The first record was not deleted: it is still the pusher's.
    EXPECT_EQ(valuesOf(*first), std::vector<double>{1.0});
    delete first;

    // A null record changes nothing.
    EXPECT_EQ(data.PushBack(L"k", nullptr), -1);
    // Tried under a new key as well, since a null record stored there would be handed out later by
    // FindKeyType as if it were found.
    EXPECT_EQ(data.PushBack(L"other", nullptr), -1);
    // Nor does a record the object already holds under another key (it would
    // be freed twice); under its own key it stays as it is.
    EXPECT_EQ(data.PushBack(L"other", second), -1);
    EXPECT_EQ(data.PushBack(L"k", second), 0);
    ASSERT_EQ(data.FindKeyType(L"k", found), 1);
    EXPECT_EQ(found, second);
    EXPECT_EQ(data.properties().size(), 1u);
}

TEST(ChangTuData, FindKeyTypeIsCaseSensitiveAndLeavesOutAloneWhenAbsent)
{
    VydbChangTuData data;
    propertyData* lower = recordOf({1.0});
    propertyData* upper = recordOf({2.0});
    data.PushBack(L"fe", lower);
    data.PushBack(L"FE", upper);
    EXPECT_EQ(data.properties().size(), 2u);

    propertyData* out = nullptr;
    EXPECT_EQ(data.FindKeyType(L"fe", out), 1);
    EXPECT_EQ(out, lower);
    EXPECT_EQ(data.FindKeyType(L"FE", out), 1);
    EXPECT_EQ(out, upper);
    // "Fe" matches neither "fe" nor "FE". The out pointer still holds the result of the search
    // before, so callers must look at the 0 or 1 answered and not at the pointer.
    EXPECT_EQ(data.FindKeyType(L"Fe", out), 0);
    EXPECT_EQ(out, upper);
}

TEST(ChangTuData, GetAllKeyLeavesOutTheElevationsAndAppends)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> keys;
        std::vector<std::wstring> expected; // after a key "x" already held
    };
    // The number answered is the size of the whole array, not of what was added: with "x" already
    // in it, the elevation key and "Cu" give 2. In the last case "C" (0x43) comes before "a"
    // (0x61) and "b" (0x62), as keys sort by code and not by alphabet.
    const std::vector<Case> cases = {
        {"elevation and one other", {L"高程", L"Cu"}, {L"x", L"Cu"}},
        {"elevation only", {L"高程"}, {L"x"}},
        {"nothing", {}, {L"x"}},
        {"map order", {L"b", L"a", L"高程", L"C"}, {L"x", L"C", L"a", L"b"}},
    };
    for (const Case& c : cases) {
        VydbChangTuData data;
        for (const std::wstring& k : c.keys)
            data.PushBack(k.c_str(), recordOf({}));
        CStringArray keys;
        keys.Add(L"x");
        EXPECT_EQ(data.GetAllKey(keys), int(c.expected.size())) << c.name;
        std::vector<std::wstring> got;
        for (int i = 0; i < keys.GetSize(); ++i)
            got.push_back(keys[i].GetString());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ChangTuData, CopiesOwnTheirRecords)
{
    VydbChangTuData source;
    propertyData* fe = fillSample(source);
    source.SetRenderChangType(L"Fe");

    VydbChangTuData copy(source);
    VydbChangTuData assigned;
    // The target holds a record of its own beforehand, so the key comparison below also shows that
    // assignment drops the old contents instead of merging into them.
    assigned.PushBack(L"old", recordOf({9.0}));
    assigned = source;
    // Assigning an object to itself must keep its records; releasing the target before copying
    // from the source would leave both empty here.
    assigned = assigned;

    for (VydbChangTuData* target : {&copy, &assigned}) {
        EXPECT_EQ(keysOf(*target), keysOf(source));
        EXPECT_EQ(target->GetRenderChangType(), CString(L"Fe"));
        propertyData* mine = nullptr;
        ASSERT_EQ(target->FindKeyType(L"Fe", mine), 1);
        EXPECT_NE(mine, fe);
        EXPECT_EQ(valuesOf(*mine), valuesOf(*fe));
        EXPECT_EQ(mine->tag, 7);
        ASSERT_EQ(mine->colors.length(), 1);
        EXPECT_EQ(mine->colors[0], VyDbCmColor(1, 2, 3));
        // Writing through the copy's record shows up in the source if the two share storage. The
        // check after the loop finds fe still at 1, 2, 3, and the second target is compared with
        // fe after the first was changed.
        mine->values[0] = 100.0;
    }
    EXPECT_EQ(valuesOf(*fe), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(ChangTuData, ReleaseEmptiesTheMap)
{
    VydbChangTuData data;
    fillSample(data);
    data.Release();
    EXPECT_TRUE(data.properties().empty());
    // A second release finds an empty map and must not free the records again.
    data.Release();
    EXPECT_TRUE(data.properties().empty());
}

// ---- field stream -----------------------------------------------------------

HandBytes sampleStream()
{
    // Keys in map order: "Fe", "Zn", "高程" (U+9AD8 U+7A0B).
    HandBytes b;
    // Version and property count are Int16. Each property then has its key, an Int32 value count
    // and that many doubles; there is no place for the tag, the colours or the render type.
    b.i16(1).i16(3);
    b.str(L"Fe").i32(3).dbl(1.0).dbl(2.0).dbl(3.0);
    b.str(L"Zn").i32(0);
    b.str(L"\x9AD8\x7A0B").i32(3).dbl(10.5).dbl(-2.25).dbl(0.0);
    return b;
}

TEST(ChangTuDataStream, LayoutIsExact)
{
    VydbChangTuData data;
    fillSample(data);
    data.SetRenderChangType(L"Fe");
    EXPECT_EQ(streamOf(data), sampleStream().b);

    // Values are filed as the bytes of the doubles, written out by hand:
    // 1.0 = 3FF0000000000000, -2.5 = C004000000000000.
    VydbChangTuData one;
    one.PushBack(L"A", recordOf({1.0, -2.5}));
    // A key is filed as an eight-byte count that includes the terminator, then UTF-16 units with
    // the low byte first: "A" gives 2, then 'A' and a zero unit. In all 2 + 2 + 12 + 4 + 16 = 36
    // bytes.
    const ByteVector expected = {
        0x01, 0x00,                                             // version
        0x01, 0x00,                                             // one property
        0x02, 0,    0,    0,    0, 0, 0,    0,    'A', 0, 0, 0, // "A"
        0x02, 0x00, 0x00, 0x00,                                 // two values
        0,    0,    0,    0,    0, 0, 0xF0, 0x3F, 0,   0, 0, 0, 0, 0, 0x04, 0xC0,
    };
    EXPECT_EQ(streamOf(one), expected);

    VydbChangTuData empty;
    EXPECT_EQ(streamOf(empty), (ByteVector{0x01, 0x00, 0x00, 0x00}));
}

TEST(ChangTuDataStream, RoundTripBringsKeysAndValuesButNotTheRest)
{
    VydbChangTuData source;
    fillSample(source);
    source.SetRenderChangType(L"Zn");

    VydbChangTuData back;
    ASSERT_EQ(readInto(back, streamOf(source)), Ncad::eOk);
    EXPECT_EQ(keysOf(back), keysOf(source));
    // The source renders "Zn", but the name is not in the stream, so the reading object keeps the
    // default it was built with.
    EXPECT_EQ(back.GetRenderChangType(), CString(L"原始数据"));
    for (const auto& entry : source.properties()) {
        propertyData* got = nullptr;
        ASSERT_EQ(back.FindKeyType(entry.first, got), 1);
        EXPECT_EQ(valuesOf(*got), valuesOf(*entry.second));
        EXPECT_TRUE(got->colors.isEmpty());
        EXPECT_EQ(got->tag, 0);
    }
    // A property without values still comes back as a record of its own, so an empty property is
    // not lost on filing.
    propertyData* zn = nullptr;
    back.FindKeyType(L"Zn", zn);
    EXPECT_TRUE(zn->values.isEmpty());
}

TEST(ChangTuDataStream, ReadingAddsToTheMapAndKeepsHeldKeys)
{
    VydbChangTuData data;
    propertyData* mine = recordOf({42.0});
    data.PushBack(L"Fe", mine);
    data.PushBack(L"own", recordOf({}));
    ASSERT_EQ(readInto(data, sampleStream().b), Ncad::eOk);
    // Two of the stream's three keys are new. "own" sorts between "Zn" and the elevations because
    // 'o' (0x6F) lies between 'Z' (0x5A) and 0x9AD8.
    EXPECT_EQ(keysOf(data), (std::vector<std::wstring>{L"Fe", L"Zn", L"own", L"高程"}));
    propertyData* fe = nullptr;
    data.FindKeyType(L"Fe", fe);
    EXPECT_EQ(fe, mine);
    EXPECT_EQ(valuesOf(*fe), std::vector<double>{42.0});

    // A key twice in one stream: the first record read stays.
    HandBytes twice;
    twice.i16(1).i16(2).str(L"k").i32(1).dbl(1.0).str(L"k").i32(1).dbl(2.0);
    VydbChangTuData fresh;
    ASSERT_EQ(readInto(fresh, twice.b), Ncad::eOk);
    ASSERT_EQ(fresh.properties().size(), 1u);
    EXPECT_EQ(valuesOf(*fresh.properties().begin()->second), std::vector<double>{1.0});
}

TEST(ChangTuDataStream, VersionsOtherThanOneReadNothingMore)
{
    struct Case {
        int16_t version;
        Ncad::ErrorStatus expected;
    };
    // A newer version is reported, while 0 and -1 end the read with eOk and no data. The version
    // is compared as a signed number, so -1 counts as older than 1.
    for (const Case& c : {Case{2, Ncad::eMakeMeProxy}, Case{0x7FFF, Ncad::eMakeMeProxy},
                          Case{0, Ncad::eOk}, Case{-1, Ncad::eOk}}) {
        HandBytes b;
        b.i16(c.version).i16(1).str(L"k").i32(0);
        QnDbFileMemFiler f;
        f.MemFile()->assign(b.b.data(), b.b.size());
        VydbChangTuData data;
        EXPECT_EQ(data.fileInFields(&f), c.expected) << c.version;
        EXPECT_TRUE(data.properties().empty()) << c.version;
        // Only the two version bytes may be consumed: the stream has 2 + 2 + 12 + 4 = 20 bytes, so
        // 18 remain.
        EXPECT_EQ(f.bytesRemaining(), int64_t(b.b.size() - 2)) << c.version;
    }
}

TEST(ChangTuDataStream, EveryTruncationLeavesTheObjectAsItWas)
{
    const ByteVector full = sampleStream().b;
    for (size_t n = 0; n < full.size(); ++n) {
        VydbChangTuData data;
        data.PushBack(L"held", recordOf({7.0}));
        ByteVector prefix(full.begin(), full.begin() + long(n));
        Ncad::ErrorStatus es = readInto(data, prefix);
        // Both answers are possible, because a cut may fall inside a field or leave a whole count
        // that asks for more than the bytes still there.
        EXPECT_TRUE(es == Ncad::eStreamTruncated || es == Ncad::eStreamTooLarge)
            << "prefix of " << n << " bytes: " << es;
        // Reading is all or nothing. A prefix of 64 bytes holds "Fe" and "Zn" complete (4 + 42 +
        // 18), yet neither may appear in the map.
        EXPECT_EQ(keysOf(data), std::vector<std::wstring>{L"held"}) << n;
    }
}

TEST(ChangTuDataStream, OversizedCountsAreRefused)
{
    struct Case {
        const char* name;
        HandBytes bytes;
    };
    const std::wstring longKey(VydbChangTuData::kMaxStreamKeyChars + 1, L'k');
    std::vector<Case> cases;
    cases.push_back(
        {"property count beyond the data", HandBytes().i16(1).i16(0x7FFF).str(L"a").i32(0)});
    cases.push_back({"negative property count", HandBytes().i16(1).i16(-1).str(L"a").i32(0)});
    cases.push_back({"negative value count", HandBytes().i16(1).i16(1).str(L"a").i32(-1).dbl(1.0)});
    cases.push_back(
        {"value count beyond the data", HandBytes().i16(1).i16(1).str(L"a").i32(2).dbl(1.0)});
    // This count times eight bytes needs more than 32 bits: cut to a signed Int32 the product
    // would be -8 and seem to fit, so the size has to be judged in a wider type.
    cases.push_back(
        {"largest value count", HandBytes().i16(1).i16(1).str(L"a").i32(0x7FFFFFFF).dbl(1.0)});
    cases.push_back({"key too long", HandBytes().i16(1).i16(1).str(longKey).i32(0)});
    for (const Case& c : cases) {
        VydbChangTuData data;
        data.PushBack(L"held", recordOf({7.0}));
        EXPECT_EQ(readInto(data, c.bytes.b), Ncad::eStreamTooLarge) << c.name;
        EXPECT_EQ(keysOf(data), std::vector<std::wstring>{L"held"}) << c.name;
    }

    // The longest key accepted reads back.
    const std::wstring longest(VydbChangTuData::kMaxStreamKeyChars, L'k');
    VydbChangTuData data;
    ASSERT_EQ(readInto(data, HandBytes().i16(1).i16(1).str(longest).i32(0).b), Ncad::eOk);
    EXPECT_EQ(keysOf(data), std::vector<std::wstring>{longest});
}

TEST(ChangTuDataStream, WriterRefusesWhatCouldNotBeReadBack)
{
    QnDbFileMemFiler f;
    VydbChangTuData data;
    EXPECT_EQ(data.fileOutFields(nullptr), Ncad::eInvalidInput);
    EXPECT_EQ(data.fileInFields(nullptr), Ncad::eInvalidInput);

    data.PushBack(std::wstring(VydbChangTuData::kMaxStreamKeyChars + 1, L'k'), recordOf({}));
    EXPECT_EQ(data.fileOutFields(&f), Ncad::eInvalidInput);
    // The check comes before the first byte is written. A length of 0 shows that a refused object
    // leaves no lone version number in the file.
    EXPECT_EQ(f.MemFile()->length(), 0u);
    data.Release();

    // The count is filed as a signed Int16.
    for (int i = 0; i <= VydbChangTuData::kMaxStreamProperties; ++i)
        data.PushBack(std::to_wstring(i).c_str(), new propertyData);
    EXPECT_EQ(data.fileOutFields(&f), Ncad::eInvalidInput);
    EXPECT_EQ(f.MemFile()->length(), 0u);

    // The map has to go back to empty so that the next loop files exactly the largest count
    // accepted, one less than the loop before.
    data.Release();
    for (int i = 0; i < VydbChangTuData::kMaxStreamProperties; ++i)
        data.PushBack(std::to_wstring(i).c_str(), new propertyData);
    ASSERT_EQ(data.fileOutFields(&f), Ncad::eOk);
    VydbChangTuData back;
    // Writing leaves the filer at the end of its data, so it is rewound before the same filer is
    // read. The refusals above wrote nothing, so the stream starts at 0.
    f.seek(0, 0);
    ASSERT_EQ(back.fileInFields(&f), Ncad::eOk);
    EXPECT_EQ(back.properties().size(), size_t(VydbChangTuData::kMaxStreamProperties));
}

} // namespace
