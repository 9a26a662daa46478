// The scene file: record layouts against bytes built by hand, round trips
// (blank frames included) and damaged or foreign files.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "chronobar_support.h"

namespace {

using Bytes = std::string;

// Little-endian values as the scene file stores them.
struct Builder {
    // Grows in call order, so the order of calls in a test is the field order it expects in the
    // file.
    Bytes out;
    void i16(int16_t v) { raw(&v, 2); }
    void i32(int32_t v) { raw(&v, 4); }
    void b(bool v) { out.push_back(v ? 1 : 0); }
    // A string is an 8-byte count that includes the terminator, then one 16-bit unit per
    // character, then a 16-bit zero. L"A" therefore takes 12 bytes: the count 2, one unit and the
    // zero. The cast keeps only the low 16 bits, so a character that needs two UTF-16 units must
    // not be passed here.
    void str(const std::wstring& s)
    {
        uint64_t n = s.size() + 1;
        raw(&n, 8);
        for (wchar_t c : s) {
            uint16_t u = static_cast<uint16_t>(c);
            raw(&u, 2);
        }
        out.append(2, '\0');
    }
    // A record starts with its own 16-bit version and then its tag, which lets one record type
    // move to a new version while the others stay. The text at the very start of the file has no
    // version before it.
    void head(int16_t version, const std::wstring& tag)
    {
        i16(version);
        str(tag);
    }
    // Copies the bytes as they lie in memory, so the result is little-endian only on a
    // little-endian machine.
    void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class SceneFile : public ChronobarTest {
protected:
    // Widens byte by byte, and read() and write() narrow the same way, so the round trip holds for
    // ASCII paths. Tests that use the same name share one file.
    std::wstring path(const char* name) const
    {
        const std::string p = ::testing::TempDir() + "chronobar_" + name;
        return std::wstring(p.begin(), p.end());
    }
    // A file that cannot be opened gives an empty string, not an error, so a comparison with
    // expected bytes still fails.
    static Bytes read(const std::wstring& p)
    {
        std::ifstream in(std::string(p.begin(), p.end()), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the earlier content. The stream closes on return, so the bytes are on file before a
    // test opens it.
    static void write(const std::wstring& p, const Bytes& bytes)
    {
        std::ofstream out(std::string(p.begin(), p.end()), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};

TEST_F(SceneFile, AnEmptySceneIsTheHeaderAndAnEmptySceneManagerRecord)
{
    VySceneManager manager;
    const std::wstring file = path("empty");
    ASSERT_TRUE(manager.Save(file));
    Builder expected;
    expected.str(L"RURORUZOZOZI VIR02");
    expected.head(1, L"SceneManager");
    expected.i32(0);
    // 46 bytes for the header text (8 + 18 * 2 + 2), 36 for the version and tag (2 + 8 + 12 * 2 +
    // 2) and 4 for the count make 86. NamesOfAnyLengthReadBack relies on this offset.
    EXPECT_EQ(read(file).size(), 86u);
    EXPECT_EQ(read(file), expected.out);
}

TEST_F(SceneFile, RecordsAreLaidOutFieldByField)
{
    TestEntity* e = addEntity();
    e->setTransparency(12);
    DbObjectIdArray ids;
    ids.append(e->objectId());
    // The file holds entity ids as 32-bit numbers, so the expected value is narrowed in the same
    // way.
    const int32_t number = static_cast<int32_t>(e->objectId().asIntId());

    VySceneManager manager;
    auto* axis = new VyTimeAxis();
    axis->SetName(L"A");
    auto* action = new VyAction();
    action->SetName(L"Go");
    // A key frame at index 1 of an empty action covers indexes 0 and 1, hence the length 2 and the
    // two SingleFrame records below.
    action->InsertCrucial(1);
    // The flags arrive as visible = false and wink = true, but the record stores wink first.
    // Giving them different values makes a swap of the two show up.
    action->BindFrameData(1, ids, false, true, 33);
    action->BindDefaultId(ids);
    axis->Insert(action);
    manager.AddTimeAxis(axis);
    const std::wstring file = path("layout");
    ASSERT_TRUE(manager.Save(file));

    Builder x;
    x.str(L"RURORUZOZOZI VIR02");
    x.head(1, L"SceneManager");
    x.i32(1);
    x.head(1, L"TimeAxis");
    x.i32(1);   // action count
    x.b(false); // current
    x.b(false); // lock
    x.str(L"A");
    x.i32(1);
    x.head(1, L"Action");
    x.b(false);
    x.b(false);
    x.b(true); // visible
    x.str(L"Go");
    x.i32(1);
    x.head(1, L"Frame");
    x.b(true);  // key frame
    x.i32(2);   // length
    x.b(false); // gradient
    x.b(false); // current
    x.i32(0);
    x.i32(1);
    // Each index of the frame has its own record. The two flags that depend on i are set on the
    // first and on the last index respectively; the other fields repeat the values given to
    // BindFrameData.
    for (int i = 0; i < 2; ++i) {
        x.head(1, L"SingleFrame");
        x.i32(33);
        x.b(true);  // wink
        x.b(false); // visible
        x.b(i == 0);
        x.b(i == 1);
        x.b(true); // refers to a list
    }
    // The bound list is written once, after the single frames, which only carry a flag that they
    // refer to one. Its 12 is the transparency set on the entity itself, not the 33 given for the
    // frames.
    x.b(true);
    x.i32(1);
    x.i32(number);
    x.i32(12);
    x.b(false);
    x.b(true);
    x.i32(1); // default entities
    x.i32(number);
    EXPECT_EQ(read(file), x.out);
}

TEST_F(SceneFile, ScenesReadBackWithBlankFramesAndResolvedIds)
{
    const DbObjectIdArray ids = addEntities(3);
    VySceneManager manager;
    auto* axis = new VyTimeAxis();
    axis->SetName(L"Demo");
    auto* action = new VyAction();
    // The edits that follow depend on the frames built here, so their order matters: each one
    // splits or extends what the previous one left.
    buildDemoAction(*action, ids);
    action->InsertBlank(250);                         // blank 241..250
    action->InsertCrucial(260);                       // key frame never bound
    action->InsertBlank(20);                          // 0..19 re-made, blank 20..60
    action->GetFrameByIndex(0)->RemoveSingleFrame(5); // fewer than its length
    axis->Insert(action);
    manager.AddTimeAxis(axis);
    const std::wstring file = path("roundtrip");
    ASSERT_TRUE(manager.Save(file));

    VySceneManager copy;
    ASSERT_TRUE(copy.Open(file));
    ASSERT_EQ(copy.GetTimeAxisSize(), 1);
    VyTimeAxis* readAxis = copy.GetTimeAxis(0);
    EXPECT_EQ(readAxis->GetName(), L"Demo");
    ASSERT_EQ(readAxis->GetSize(), 1);
    // This local hides the fixture's read() for the rest of the test.
    VyAction* read = readAxis->GetAction(0);
    // Must stop the test on a mismatch, since the loop uses the same index on both actions.
    ASSERT_EQ(read->GetSize(), action->GetSize());
    for (int i = 0; i < action->GetSize(); ++i) {
        const VyFrame* a = action->GetFrameByIndex(i);
        const VyFrame* b = read->GetFrameByIndex(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(b->StartIndex(), a->StartIndex());
        EXPECT_EQ(b->EndIndex(), a->EndIndex());
        EXPECT_EQ(b->Length(), a->Length());
        EXPECT_EQ(b->IsCrucial(), a->IsCrucial());
        EXPECT_FALSE(b->Rendering());
        ASSERT_EQ(b->SingleCount(), a->SingleCount());
        // Counts from each frame's own start up to SingleCount() and not Length(), because frame 0
        // has lost one of its single frames.
        for (int k = 0; k < a->SingleCount(); ++k) {
            const VySingleFrame* sa = a->GetSingle(a->StartIndex() + k);
            const VySingleFrame* sb = b->GetSingle(b->StartIndex() + k);
            EXPECT_EQ(sb->Transparency(), sa->Transparency());
            EXPECT_EQ(sb->Visible(), sa->Visible());
            EXPECT_EQ(sb->IsStart(), sa->IsStart());
            // Compares addresses, not contents: after reading, the single frames must share the
            // list of their frame again, although the file gives them only a flag.
            EXPECT_EQ(sb->GetBindData(), b->GetBindData());
        }
        // Blank and unbound frames have no list. Both sides must agree on that before either list
        // is dereferenced.
        ASSERT_EQ(b->GetBindData() != nullptr, a->GetBindData() != nullptr);
        if (a->GetBindData()) {
            ASSERT_EQ(b->GetBindData()->size(), a->GetBindData()->size());
            for (size_t k = 0; k < a->GetBindData()->size(); ++k) {
                // The stored number must resolve to the very same entity in the database, and the
                // entries must keep the order in which they were bound.
                EXPECT_EQ((*b->GetBindData())[k].entity.objectPtr(), ids[int(k)].objectPtr());
                EXPECT_EQ((*b->GetBindData())[k].visible, (*a->GetBindData())[k].visible);
            }
        }
    }
    // Opening again appends the axes once more.
    ASSERT_TRUE(copy.Open(file));
    EXPECT_EQ(copy.GetTimeAxisSize(), 2);
}

// A name that a version-1 reader's 128-unit buffer cannot take (counted in
// UTF-16 units) makes its record version 2, which reads it back at any
// length; shorter names keep the layout of version 1.
TEST_F(SceneFile, NamesOfAnyLengthReadBack)
{
    // The terminator counts towards the 128 units: 127 + 1 fits, 128 + 1 does not. The 100
    // characters of the third row become 200 units, so the length of the wide string alone does
    // not decide the version.
    const struct {
        const char* what;
        std::wstring name;
        int16_t version;
    } rows[] = {
        {"127 units", std::wstring(127, L'a'), 1},
        {"128 units", std::wstring(128, L'a'), 2},
        {"100 characters of two units each", std::wstring(100, wchar_t(0x1F600)), 2},
        {"5000 Chinese characters", std::wstring(5000, L'时'), 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VySceneManager source;
        auto* axis = new VyTimeAxis();
        axis->SetName(row.name);
        auto* action = new VyAction();
        // One unit longer than the axis name, so in the first row the action name has 128 units
        // and passes the limit while the axis name stays below it.
        action->SetName(row.name + L"!");
        axis->Insert(action);
        source.AddTimeAxis(axis);
        // A short record behind the long one: it reads back only if the reader stops exactly at
        // the end of the long names.
        auto* plain = new VyTimeAxis();
        plain->SetName(L"B");
        source.AddTimeAxis(plain);
        const std::wstring file = path("names");
        ASSERT_TRUE(source.Save(file));
        // The time axis record follows the 86 bytes of an empty scene.
        const Bytes bytes = read(file);
        ASSERT_GT(bytes.size(), 88u);
        // The low byte comes first; the shift binds tighter than the bitwise or.
        EXPECT_EQ(bytes[86] | bytes[87] << 8, row.version);

        VySceneManager copy;
        ASSERT_TRUE(copy.Open(file));
        ASSERT_EQ(copy.GetTimeAxisSize(), 2);
        // EXPECT_TRUE keeps a failure from printing names of up to 5000 characters.
        EXPECT_TRUE(copy.GetTimeAxis(0)->GetName() == row.name);
        ASSERT_EQ(copy.GetTimeAxis(0)->GetSize(), 1);
        EXPECT_TRUE(copy.GetTimeAxis(0)->GetAction(0)->GetName() == row.name + L"!");
        EXPECT_EQ(copy.GetTimeAxis(1)->GetName(), L"B");
    }
}

TEST_F(SceneFile, ForeignDamagedOrNewerFilesLeaveTheSceneAsItWas)
{
    const DbObjectIdArray ids = addEntities(1);
    VySceneManager source;
    auto* axis = new VyTimeAxis();
    auto* action = new VyAction();
    action->InsertCrucial(3);
    action->BindFrameData(3, ids, true, false, 1);
    axis->Insert(action);
    source.AddTimeAxis(axis);
    const std::wstring good = path("good");
    ASSERT_TRUE(source.Save(good));
    const Bytes bytes = read(good);

    Bytes foreign = bytes;
    // Has 18 characters like the real header, so the count and the position of all later records
    // stay valid and only the text differs. The loop skips the 8-byte count and replaces the low
    // byte of each unit.
    const std::wstring other = L"RADUDAVERIZU VER01";
    for (size_t i = 0; i < other.size(); ++i)
        foreign[8 + 2 * i] = static_cast<char>(other[i]);

    // The first SingleFrame record's version word, raised to 2.
    Builder single;
    single.str(L"SingleFrame");
    Bytes newer = bytes;
    // Searches for the 11 characters alone, 22 bytes without count and terminator. The count lies
    // 8 bytes before the match and the version 2 bytes before that, so tag - 10 is its low byte.
    const size_t tag = newer.find(single.out.substr(8, 22));
    ASSERT_NE(tag, Bytes::npos);
    newer[tag - 8 - 2] = 2;

    Builder longName;
    longName.str(L"RURORUZOZOZI VIR02");
    longName.head(1, L"SceneManager");
    longName.i32(1);
    longName.head(1, L"TimeAxis");
    longName.i32(0);
    longName.b(false);
    longName.b(false);
    // The axis record says version 1, where this length is refused; the same length in a version 2
    // record is read.
    longName.str(std::wstring(128, L'n')); // one more than a name may hold
    longName.i32(0);

    Builder hugeCount;
    hugeCount.str(L"RURORUZOZOZI VIR02");
    hugeCount.head(1, L"SceneManager");
    // Announces 2147483647 axes with no byte behind the count, so Open has to fail on the missing
    // data.
    hugeCount.i32(0x7FFFFFFF);

    const struct {
        const char* what;
        Bytes content;
    } rows[] = {
        {"foreign header", foreign},
        {"newer single frame", newer},
        {"name too long", longName.out},
        {"count beyond the file", hugeCount.out},
        {"cut in the header", bytes.substr(0, 20)},
        {"cut in a frame", bytes.substr(0, bytes.size() / 2)},
        {"cut before the last byte", bytes.substr(0, bytes.size() - 1)},
    };
    for (const auto& row : rows) {
        const std::wstring file = path("bad");
        write(file, row.content);
        VySceneManager target;
        // The axis already present shows that a failed Open neither clears the list nor appends a
        // part of the file, even when just the last byte is missing.
        target.AddTimeAxis(new VyTimeAxis());
        EXPECT_FALSE(target.Open(file)) << row.what;
        EXPECT_EQ(target.GetTimeAxisSize(), 1) << row.what;
    }
    VySceneManager missing;
    EXPECT_FALSE(missing.Open(path("absent")));
    // The folder part of this path does not exist, so the file cannot be created.
    EXPECT_FALSE(source.Save(path("no_such_folder/x")));
    // None of the refused calls may have changed the valid file.
    EXPECT_EQ(read(good), bytes);
}

} // namespace
