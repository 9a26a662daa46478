// The command registry (groups, names, limits) and the command line
// (lookup order, results, reactors, redraw, argument fields).

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "RxTestSupport.h"

namespace {

// What the command functions of the tests saw, in order.
std::vector<std::wstring> gRuns;
// The body of runScript, set by each test that needs one. It usually refers to locals of that
// test.
std::function<void()> gScript;

void runA() { gRuns.push_back(L"A"); }
void runB() { gRuns.push_back(L"B"); }
void runC() { gRuns.push_back(L"C"); }
void runScript()
{
    gRuns.push_back(L"script");
    // A copy: the script may replace itself while it runs.
    std::function<void()> script = gScript;
    if (script)
        script();
}
// Logs the number it was given as its first argument; -1 in the log would mean that no number
// could be read.
void runRedraw()
{
    int full = -1;
    vyedGetInt(0, &full);
    gRuns.push_back(L"redrawall " + std::to_wstring(full));
}

// Both notices go into one list, so a test checks their order along with their text.
class RecordingReactor : public VyRxEventReactor {
public:
    void commandWillStart(const wchar_t* text) override
    {
        log.push_back(L"start " + std::wstring(text));
    }
    void commandEnded(const wchar_t* text) override { log.push_back(L"end " + std::wstring(text)); }
    std::vector<std::wstring> log;
};

class VyRxClassCommandTest : public VyRxStartedTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because commandStack() looks the stack up in the registry
        // that it starts.
        VyRxStartedTest::SetUp();
        gRuns.clear();
        gScript = nullptr;
        stack = commandStack();
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override
    {
        // The script may refer to locals of a test body that has already ended, so it is dropped
        // before the shutdown.
        gScript = nullptr;
        VyRxStartedTest::TearDown();
    }
    VyEdCommandStack* stack = nullptr;
};

std::wstring repeat(wchar_t c, size_t n) { return std::wstring(n, c); }

} // namespace

// --- the registry --------------------------------------------------------------

TEST_F(VyRxClassCommandTest, NameLimitsCreateNothingWhenRefused)
{
    // The rows sit on both sides of each limit: global and local names may have 30 characters but
    // not 31, group names 31 but not 32.
    struct Case {
        std::wstring group, global, local;
        Ncad::ErrorStatus status;
    } cases[] = {
        {L"G1", repeat(L'g', 30), L"l1", Ncad::eOk},
        {L"G2", repeat(L'g', 31), L"l2", Ncad::eInvalidInput},
        {L"G3", L"g3", repeat(L'l', 30), Ncad::eOk},
        {L"G4", L"g4", repeat(L'l', 31), Ncad::eInvalidInput},
        {repeat(L'G', 31), L"g5", L"l5", Ncad::eOk},
        {repeat(L'H', 32), L"g6", L"l6", Ncad::eInvalidInput},
        {repeat(L'H', 500), L"g7", L"l7", Ncad::eInvalidInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.size());
        EXPECT_EQ(stack->addCommand(c.group.c_str(), c.global.c_str(), c.local.c_str(), 1, &runA),
                  c.status);
        VyRxDictionary* byGlobal = nullptr;
        VyRxDictionary* byLocal = nullptr;
        // getGroup answers true when it had to create the group. After a refused command it must
        // therefore create one, and after an accepted command it must find the one already there.
        // Either way a group exists afterwards, which removeGroup clears away.
        const bool created = stack->getGroup(c.group.c_str(), byGlobal, byLocal);
        EXPECT_EQ(created, c.status != Ncad::eOk) << "a refused command leaves no group behind";
        stack->removeGroup(c.group.c_str());
    }
    EXPECT_EQ(stack->addCommand(L"G", nullptr, L"l", 1, &runA), Ncad::eInvalidInput);
    EXPECT_EQ(stack->addCommand(L"G", L"g", nullptr, 1, &runA), Ncad::eInvalidInput);
    EXPECT_EQ(stack->addCommand(nullptr, L"g", L"l", 1, &runA), Ncad::eInvalidInput);
}

TEST_F(VyRxClassCommandTest, NamesAreUniqueWithinAGroupOnly)
{
    // This command stays registered for the whole table, and the first three rows are measured
    // against it. The third row swaps its two names, global "zoom" and local "GRP1_ZOOM", and is
    // accepted because global names are compared only with global names and local names only with
    // local ones.
    ASSERT_EQ(stack->addCommand(L"GRP1", L"GRP1_ZOOM", L"zoom", 1, &runA), Ncad::eOk);
    struct Case {
        const wchar_t* group;
        const wchar_t* global;
        const wchar_t* local;
        Ncad::ErrorStatus status;
    } cases[] = {
        {L"GRP1", L"grp1_zoom", L"other", Ncad::eDuplicateKey}, // global name, other case
        {L"grp1", L"GRP1_OTHER", L"ZOOM",
         Ncad::eDuplicateKey},                       // local name, group name in other case
        {L"GRP1", L"zoom", L"GRP1_ZOOM", Ncad::eOk}, // a global may equal a local name
        {L"GRP2", L"GRP1_ZOOM", L"zoom", Ncad::eOk}, // another group: no conflict
    };
    for (const Case& c : cases)
        EXPECT_EQ(stack->addCommand(c.group, c.global, c.local, 1, &runB), c.status) << c.global;
}

TEST_F(VyRxClassCommandTest, LookupsSearchGroupsInCreationOrder)
{
    VyEdCommand* first = nullptr;
    VyEdCommand* second = nullptr;
    ASSERT_EQ(stack->addCommand(L"ONE", L"SHARED", L"one", 1, &runA, 0, -1, 0, &first), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"TWO", L"SHARED", L"two", 1, &runB, 0, -1, 0, &second), Ncad::eOk);
    // Both groups hold SHARED; ONE was created first, so its command is the answer. Case does not
    // matter.
    EXPECT_EQ(stack->lookupGlobalCmd(L"shared"), first);
    // The second argument picks the kind of name: true looks among the global names, false among
    // the local ones.
    EXPECT_EQ(stack->lookupCmd(L"SHARED", true), first);
    // Each name is found only by its own kind of lookup.
    EXPECT_EQ(stack->lookupLocalCmd(L"SHARED"), nullptr);
    EXPECT_EQ(stack->lookupGlobalCmd(L"one"), nullptr);
    EXPECT_EQ(stack->lookupLocalCmd(L"ONE"), first);
    EXPECT_EQ(stack->lookupCmd(L"two", false), second);

    // The group is named in another case here and is still found. With ONE gone, the search for
    // SHARED reaches TWO.
    EXPECT_EQ(stack->removeGroup(L"one"), Ncad::eOk);
    EXPECT_EQ(stack->lookupGlobalCmd(L"SHARED"), second);
    EXPECT_EQ(stack->lookupLocalCmd(L"one"), nullptr);
    // The command of the removed group is still alive, out of reach.
    EXPECT_STREQ(first->globalName(), L"SHARED");

    // The same names can be added again and are found again.
    VyEdCommand* again = nullptr;
    ASSERT_EQ(stack->addCommand(L"ONE", L"SHARED", L"one", 1, &runC, 0, -1, 0, &again), Ncad::eOk);
    EXPECT_NE(again, first);
    EXPECT_EQ(stack->lookupLocalCmd(L"one"), again);
    EXPECT_EQ(stack->lookupGlobalCmd(L"SHARED"), second) << "the re-created group comes after TWO";

    // Removing an unknown group, or passing null, counts as success, so callers need not check
    // first.
    EXPECT_EQ(stack->removeGroup(L"NEVER_ADDED"), Ncad::eOk);
    EXPECT_EQ(stack->removeGroup(nullptr), Ncad::eOk);
}

// The words a command box offers: every group's local names in order, then
// the global names that run their own command, and none of a removed group.
TEST_F(VyRxClassCommandTest, CommandWordsListEveryWordTheCommandLineRuns)
{
    // Words that are listed already are kept as the start of the expected list and compared again
    // at the end.
    const std::vector<std::wstring> before = vyedCommandWords();
    ASSERT_EQ(stack->addCommand(L"WORDS_A", L"WA_FIRST", L"alpha", 1, &runA), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"WORDS_B", L"WB_FIRST", L"beta", 1, &runB), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"WORDS_A", L"WA_SECOND", L"gamma", 1, &runC), Ncad::eOk);
    // A global name spelled as a local name runs the local command; one
    // with a leading underscore is read without it; a global name a later
    // group repeats runs the first group's command.
    ASSERT_EQ(stack->addCommand(L"WORDS_B", L"ALPHA", L"delta", 1, &runC), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"WORDS_B", L"_WB_HIDDEN", L"epsilon", 1, &runC), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"WORDS_C", L"wa_first", L"zeta", 1, &runC), Ncad::eOk);
    const std::vector<std::wstring> words = vyedCommandWords();
    std::vector<std::wstring> expected = before;
    // The order follows the creation of the groups, then the order within each group: gamma was
    // added after beta but stands before it, because WORDS_A was created before WORDS_B.
    expected.insert(expected.end(), {L"alpha", L"gamma", L"beta", L"delta", L"epsilon", L"zeta"});
    const std::vector<std::wstring> ours(words.begin(), words.begin() + long(expected.size()));
    EXPECT_EQ(ours, expected);
    // What follows the local names are the global names. They are only counted, so their order is
    // not checked.
    std::vector<std::wstring> globals(words.begin() + long(expected.size()), words.end());
    for (const wchar_t* w : {L"WA_FIRST", L"WA_SECOND", L"WB_FIRST"})
        EXPECT_EQ(std::count(globals.begin(), globals.end(), std::wstring(w)), 1);
    for (const wchar_t* w : {L"ALPHA", L"_WB_HIDDEN", L"wa_first"})
        EXPECT_EQ(std::count(globals.begin(), globals.end(), std::wstring(w)), 0);
    // Every word listed runs the command it names.
    gRuns.clear();
    EXPECT_EQ(vyedCommand(L"gamma"), kVyCmdRan);
    EXPECT_EQ(vyedCommand(L"WB_FIRST"), kVyCmdRan);
    EXPECT_EQ(vyedCommand(L"WA_FIRST"), kVyCmdRan);
    // gamma is a local name and gives C, and WB_FIRST gives B. WA_FIRST gives A, the command in
    // WORDS_A, and not the C that WORDS_C registered as wa_first.
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"C", L"B", L"A"}));

    ASSERT_EQ(stack->removeGroup(L"WORDS_A"), Ncad::eOk);
    ASSERT_EQ(stack->removeGroup(L"WORDS_C"), Ncad::eOk);
    const std::vector<std::wstring> left = vyedCommandWords();
    EXPECT_EQ(std::count(left.begin(), left.end(), L"WA_FIRST"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), L"alpha"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), L"ALPHA"), 1); // no local name takes it now
    stack->removeGroup(L"WORDS_B");
    EXPECT_EQ(vyedCommandWords(), before);
}

TEST_F(VyRxClassCommandTest, GetGroupCreatesOnce)
{
    VyRxDictionary* g1 = nullptr;
    VyRxDictionary* l1 = nullptr;
    EXPECT_TRUE(stack->getGroup(L"Fresh", g1, l1));
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(l1, nullptr);
    EXPECT_NE(g1, l1);
    VyRxDictionary* g2 = nullptr;
    VyRxDictionary* l2 = nullptr;
    // The second call spells the name in another case and gets the same two dictionaries back,
    // with false because nothing was created.
    EXPECT_FALSE(stack->getGroup(L"FRESH", g2, l2));
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(l1, l2);
    // The dictionaries do not own the commands, which agrees with a command staying alive after
    // its group is removed.
    EXPECT_FALSE(g1->deletesObjects());
}

TEST_F(VyRxClassCommandTest, CommandFields)
{
    VyEdCommand* cmd = nullptr;
    // Each number is different, so two fields mixed up on the way into the command would show in
    // the checks below.
    ASSERT_EQ(stack->addCommand(L"G", L"G_FIELDS", L"fields", 5, &runA, 0x1122334455667788ull, 17,
                                0x99ull, &cmd),
              Ncad::eOk);
    ASSERT_NE(cmd, nullptr);
    EXPECT_NE(VyEdCommand::cast(cmd), nullptr);
    EXPECT_STREQ(cmd->globalName(), L"G_FIELDS");
    EXPECT_STREQ(cmd->localName(), L"fields");
    EXPECT_EQ(cmd->commandFlags(), 5u);
    EXPECT_EQ(cmd->functionAddr(), &runA);
    EXPECT_EQ(cmd->context(), 0x1122334455667788ull);
    EXPECT_EQ(cmd->extraData(), 0x99ull);
    EXPECT_EQ(cmd->userData(), 0ull);
    EXPECT_EQ(cmd->functionCode(), 17);
    // The undefined state is one bit, 0x200, kept beside the other flags: 5 becomes 0x205, and
    // clearing it must give back exactly 5.
    cmd->setUndefined(true);
    EXPECT_EQ(cmd->commandFlags(), 5u | 0x200u);
    cmd->setUndefined(false);
    EXPECT_EQ(cmd->commandFlags(), 5u);
    cmd->setFunctionCode(-3);
    EXPECT_EQ(cmd->functionCode(), -3);
    // Swapping the function takes effect on the registered command at once: the next run logs B,
    // although the command was added with runA.
    cmd->setFunctionAddr(&runB);
    EXPECT_EQ(vyedCommand(L"fields"), 5100);
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"B"}));

    VyRxObject* obj = nullptr;
    // A command made through its class name, without addCommand, starts with empty names, no
    // function and zero numbers. It is in no group, so the test deletes it itself.
    ASSERT_EQ(WqNewObject(obj, L"VyEdImpCommand"), Ncad::eOk);
    VyEdCommand* empty = VyEdCommand::cast(obj);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->globalName(), L"");
    EXPECT_EQ(empty->functionAddr(), nullptr);
    EXPECT_EQ(empty->commandFlags(), 0u);
    EXPECT_EQ(empty->functionCode(), 0);
    WqDeleteObject(obj);
}

// --- the command line ------------------------------------------------------------

TEST_F(VyRxClassCommandTest, CommandWordsAndResults)
{
    // In the table 5100 means that a command ran, -5001 that none could be run, and 0 that the
    // text was null or empty. One leading dot or underscore is dropped, a second one is not. For
    // "_k_redrawall 1,2" the underscore goes, the word ends at the space, and k_redrawall matches
    // the global name in any case.
    ASSERT_EQ(stack->addCommand(L"K", L"K_REDRAWALL", L"redrawall", 1, &runA), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"K", L"K_NOFN", L"nofn", 1, nullptr), Ncad::eOk);
    struct Case {
        const wchar_t* text;
        int result;
        bool ran;
    } cases[] = {
        {nullptr, 0, false},
        {L"", 0, false},
        {L"redrawall", 5100, true},
        {L".redrawall", 5100, true},
        {L"_redrawall", 5100, true},
        {L"REDRAWALL", 5100, true},
        {L"K_REDRAWALL", 5100, true},
        {L"_k_redrawall 1,2", 5100, true},
        {L"..redrawall", -5001, false},
        {L"__redrawall", -5001, false},
        {L"redrawall\t1", -5001, false}, // a tab does not end the word
        {L" redrawall", -5001, false},   // the word is empty
        {L"nosuchcommand", -5001, false},
        {L"nofn", -5001, false}, // a command without function
        {L".", -5001, false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the size below counts only the runs of this text.
        gRuns.clear();
        EXPECT_EQ(vyedCommand(c.text), c.result) << (c.text ? c.text[0] : L'0');
        EXPECT_EQ(gRuns.size(), c.ran ? 1u : 0u);
    }
    // A word of 50 or more characters is refused whatever is registered.
    EXPECT_EQ(vyedCommand(repeat(L'x', 50).c_str()), -5001);
    EXPECT_EQ(vyedCommand(repeat(L'x', 5000).c_str()), -5001);
}

TEST_F(VyRxClassCommandTest, LocalNamesOfAllGroupsComeBeforeGlobalNames)
{
    // "zap" is the global name of a command in the first group and the local
    // name of a command in the second: the local name wins.
    ASSERT_EQ(stack->addCommand(L"FIRST", L"zap", L"first_local", 1, &runA), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"SECOND", L"SECOND_ZAP", L"zap", 1, &runB), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"THIRD", L"THIRD_ZAP", L"zap", 1, &runC), Ncad::eOk);
    struct Case {
        const wchar_t* text;
        const wchar_t* ran;
    } cases[] = {{L"zap", L"B"}, {L"ZAP", L"B"}, {L"first_local", L"A"}, {L"third_zap", L"C"}};
    for (const Case& c : cases) {
        gRuns.clear();
        EXPECT_EQ(vyedCommand(c.text), 5100);
        EXPECT_EQ(gRuns, (std::vector<std::wstring>{c.ran})) << c.text;
    }
    // Without SECOND the local name in THIRD is next, which gives C. Once THIRD is gone too, no
    // local "zap" is left and the global name in FIRST gives A.
    stack->removeGroup(L"SECOND");
    gRuns.clear();
    vyedCommand(L"zap");
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"C"}));
    stack->removeGroup(L"THIRD");
    gRuns.clear();
    vyedCommand(L"zap");
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"A"}));
}

TEST_F(VyRxClassCommandTest, ReactorsHearTheWholeTextAroundACommand)
{
    auto* reactor = new RecordingReactor;
    editor()->addReactor(reactor);
    ASSERT_EQ(stack->addCommand(L"V", L"V_OPERVIEW", L"operView", 1, &runA), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"V", L"V_UNHIGHLIGHTALL", L"UnHighlightAll", 1, &runA), Ncad::eOk);

    vyedCommand(L"operView leftfront");
    vyedCommand(L"_UnHighlightAll");
    vyedCommand(L"notACommand x");
    vyedCommand(L"");
    // Both notices carry the text as it was typed, with arguments and leading underscore. The
    // unknown word and the empty text give no notice.
    EXPECT_EQ(reactor->log,
              (std::vector<std::wstring>{L"start operView leftfront", L"end operView leftfront",
                                         L"start _UnHighlightAll", L"end _UnHighlightAll"}));
    // The test owns the reactor, so it is taken off the editor before it is deleted.
    editor()->removeReactor(reactor);
    delete reactor;
}

TEST_F(VyRxClassCommandTest, AReactorAddedByTheCommandHearsOnlyItsEnd)
{
    RecordingReactor late;
    // The script runs between the two notices: the start has already gone out when late is added,
    // and the end is still to come.
    gScript = [&] { editor()->addReactor(&late); };
    ASSERT_EQ(stack->addCommand(L"S", L"S_ADD", L"addReactor", 1, &runScript), Ncad::eOk);
    EXPECT_EQ(vyedCommand(L"addReactor now"), 5100);
    EXPECT_EQ(late.log, (std::vector<std::wstring>{L"end addReactor now"}));
    // late is a local variable and must leave the editor's list before it goes out of scope.
    editor()->removeReactor(&late);
}

TEST_F(VyRxClassCommandTest, RedrawFlagsAddARedrawCommand)
{
    // The extra redraw is itself a command, looked up as redrawall, so it has to be registered
    // here to be seen. Bit 0x4 asks for it, and bit 0x20000000 only turns its argument from 0 to
    // 1. Flags 5 contain 0x4 and thus give "redrawall 0".
    ASSERT_EQ(stack->addCommand(L"K", L"K_REDRAWALL", L"redrawall", 1, &runRedraw), Ncad::eOk);
    struct Case {
        uint32_t flags;
        std::vector<std::wstring> runs;
    } cases[] = {
        {1u, {L"A"}},
        {5u, {L"A", L"redrawall 0"}},
        {0x4u | 0x20000000u, {L"A", L"redrawall 1"}},
        {0x20000000u, {L"A"}}, // the full-redraw bit alone asks for nothing
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row gets its own names, paint0 to paint3, because all of them go into group P,
        // where a repeated name would be refused.
        const std::wstring local = L"paint" + std::to_wstring(n++);
        ASSERT_EQ(stack->addCommand(L"P", (L"P_" + local).c_str(), local.c_str(), c.flags, &runA),
                  Ncad::eOk);
        gRuns.clear();
        EXPECT_EQ(vyedCommand(local.c_str()), 5100);
        EXPECT_EQ(gRuns, c.runs) << c.flags;
    }
}

// Fields are separated by commas, and empty ones are passed over. A number field holds digits
// only: "007" gives 7, while "1 2" and "-5" are refused. Quotes do not hold a field together, and
// only the first space after the command word is dropped, so a second one belongs to the field.
TEST_F(VyRxClassCommandTest, ArgumentFields)
{
    ASSERT_EQ(stack->addCommand(L"S", L"S_ARGS", L"args", 1, &runScript), Ncad::eOk);
    // Each step: 's' reads a text field, 'i' a number; the expected answer and
    // the expected value ("-" when the preset must stay).
    struct Step {
        char kind;
        // 1 when a comma ended the field, -1 when the field ran to the end of the text or nothing
        // was read. The last field therefore answers -1 although its value is delivered.
        int answer;
        std::wstring value;
    };
    // With "12,,abc,7" the reads give 12, then abc past the empty field, then 7 with -1, and after
    // that nothing. A refused field is not used up: in "-5,3" two number reads fail on "-5", a
    // text read then takes it, and the next number read gets 3. The same happens with 2147483648,
    // one more than an int holds. Text fields may have 133 characters; one of 134 is refused on
    // each attempt and blocks the field behind it.
    struct Case {
        std::wstring text;
        std::vector<Step> steps;
    } cases[] = {
        {L"args 12,,abc,7",
         {{'i', 1, L"12"}, {'s', 1, L"abc"}, {'i', -1, L"7"}, {'i', -1, L"-"}, {'s', -1, L"-"}}},
        {L"args  a,b", {{'s', 1, L" a"}, {'s', -1, L"b"}, {'s', -1, L"-"}}},
        {L"args a,,b,", {{'s', 1, L"a"}, {'s', 1, L"b"}, {'s', -1, L"-"}}},
        {L"args ,,,", {{'s', -1, L"-"}, {'i', -1, L"-"}}},
        {L"args \"q, r\"\t", {{'s', 1, L"\"q"}, {'s', -1, L" r\"\t"}}},
        {L"args -5,3", {{'i', -1, L"-"}, {'i', -1, L"-"}, {'s', 1, L"-5"}, {'i', -1, L"3"}}},
        {L"args 007", {{'i', -1, L"7"}}},
        {L"args 1 2", {{'i', -1, L"-"}}},
        {L"args 2147483647,2147483648,9",
         {{'i', 1, L"2147483647"}, {'i', -1, L"-"}, {'s', 1, L"2147483648"}}},
        {L"args " + repeat(L'9', 100) + L",5", {{'i', -1, L"-"}}},
        {L"args " + repeat(L'0', 97) + L"42", {{'i', -1, L"42"}}}, // 99 digits
        {L"args " + repeat(L'w', 133) + L",x", {{'s', 1, repeat(L'w', 133)}, {'s', -1, L"x"}}},
        {L"args " + repeat(L'w', 134) + L",x", {{'s', -1, L"-"}, {'s', -1, L"-"}}},
        {L"args", {{'s', -1, L"-"}, {'i', -1, L"-"}}},
        {L"args ", {{'s', -1, L"-"}}},
    };
    for (const Case& c : cases) {
        // Some texts are over 100 characters long, so only the first 40 label the row.
        SCOPED_TRACE(
            std::string(c.text.begin(), c.text.begin() + std::min<size_t>(c.text.size(), 40)));
        std::vector<std::pair<int, std::wstring>> seen;
        gScript = [&] {
            for (const Step& s : c.steps) {
                if (s.kind == 's') {
                    // Starts as null so that a refused read, which leaves it alone, can be told
                    // from a field and is recorded as "-".
                    wchar_t* field = nullptr;
                    const int r = vyedGetString(nullptr, 0, &field);
                    seen.emplace_back(r, field ? std::wstring(field) : L"-");
                } else {
                    // INT_MIN marks an untouched value; no row expects it as a number.
                    int value = INT_MIN;
                    const int r = vyedGetInt(0, &value);
                    seen.emplace_back(r, value == INT_MIN ? L"-" : std::to_wstring(value));
                }
            }
        };
        ASSERT_EQ(vyedCommand(c.text.c_str()), 5100);
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(seen.size(), c.steps.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, c.steps[i].answer) << "step " << i;
            EXPECT_EQ(seen[i].second, c.steps[i].value) << "step " << i;
        }
    }
}

TEST_F(VyRxClassCommandTest, TextFieldsShareOneBufferWhoseAddressStays)
{
    // A short field, then the longest one: the second lands where the first
    // was, and the first address is still readable memory afterwards.
    ASSERT_EQ(stack->addCommand(L"S", L"S_ARGS", L"args", 1, &runScript), Ncad::eOk);
    wchar_t* first = nullptr;
    wchar_t* second = nullptr;
    gScript = [&] {
        vyedGetString(nullptr, 0, &first);
        vyedGetString(nullptr, 0, &second);
    };
    ASSERT_EQ(vyedCommand((L"args 0123456789," + repeat(L'z', 133)).c_str()), 5100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The first address now reads 133 times z instead of 0123456789. A caller that needs a field
    // later must copy it before reading the next one.
    EXPECT_EQ(std::wstring(first), repeat(L'z', 133));
}

TEST_F(VyRxClassCommandTest, ACommandWithoutArgumentsEmptiesTheEarlierArgumentText)
{
    ASSERT_EQ(stack->addCommand(L"S", L"S_ARGS", L"args", 1, &runScript), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"S", L"S_SDI", L"SDI", 1, &runScript), Ncad::eOk);
    // answer starts at 0, which is neither of the reader's two answers, so an unchanged 0 would
    // show that the script never ran.
    int value = -1;
    int answer = 0;
    // This script reads nothing, so "5,6" is still unread when the next command comes. A leftover
    // would show up as value 5.
    gScript = [] {};
    vyedCommand(L"args 5,6");
    gScript = [&] { answer = vyedGetInt(0, &value); };
    vyedCommand(L"SDI");
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(value, -1);

    // A failed lookup replaces the argument text too, and every command starts
    // reading at the first field.
    vyedCommand(L"nosuch 9,9");
    gScript = [&] { answer = vyedGetInt(0, &value); };
    vyedCommand(L"args 8");
    // 8 is the first field of the new text; the 9 of the failed command is gone.
    EXPECT_EQ(value, 8);
}

TEST_F(VyRxClassCommandTest, ACommandMayRunCommandsItself)
{
    ASSERT_EQ(stack->addCommand(L"S", L"S_OUTER", L"outer", 1, &runScript), Ncad::eOk);
    ASSERT_EQ(stack->addCommand(L"S", L"S_INNER", L"inner", 1, &runA), Ncad::eOk);
    std::wstring before, after;
    gScript = [&] {
        wchar_t* f = nullptr;
        vyedGetString(nullptr, 0, &f);
        // Copied at once, because f points into the buffer shared by the text fields.
        before = f ? f : L"";
        // Clears the script while it is running. That works because runScript calls its own copy,
        // which keeps this function and its captures alive until it returns.
        gScript = nullptr;
        // Text handed out by the field reader passed back as command text.
        vyedCommand(f);
        // Reset so that a second read that finds nothing leaves null, which is recorded as "-".
        // After the nested command, which had no arguments, nothing is left to read.
        f = nullptr;
        vyedGetString(nullptr, 0, &f);
        after = f ? f : L"-";
    };
    EXPECT_EQ(vyedCommand(L"outer inner"), 5100);
    EXPECT_EQ(before, L"inner");
    EXPECT_EQ(after, L"-");
    // The outer command logs itself before it calls the script, so its entry comes before that of
    // the command it runs.
    EXPECT_EQ(gRuns, (std::vector<std::wstring>{L"script", L"A"}));
}

// A plain TEST without the fixture, so no start-up has been done for it. The command line must
// then answer as it does for an unknown word, and a number read must leave the preset 3 alone.
TEST(VyRxClassCommandLine, WithoutRegistryNothingRuns)
{
    EXPECT_EQ(vyedCommand(L"redrawall"), -5001); // also empties the argument text
    int value = 3;
    EXPECT_EQ(vyedGetInt(0, &value), -1);
    EXPECT_EQ(value, 3);
}
