/*
 * Tests the colour scheme store and the class in front of it: the built-in defaults, reading and
 * writing the XML file, edits in memory, and the choice between an installed file and the user's
 * copy. The file tests work in a temporary folder of their own, where they put raw bytes or let
 * the store write, then compare the schemes in memory with what is on disk. A store carries its
 * schemes, its path and its last status from call to call, so the steps inside a test build on
 * each other and their order matters.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ColorScheme.h"
#include "ColorSchemeStore.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

using Chromaven::CColorSchemeStore;
using Chromaven::ColourList;
using Chromaven::SchemeFileStatus;

namespace {

class SchemeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes to a path built
        // on an empty folder name.
        m_dir = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"chromaven-");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override { vyplat::removeFolderTree(m_dir); }

    std::wstring path(const wchar_t* name) const { return m_dir + L"/" + name; }
    void write(const std::wstring& p, const std::string& bytes) const
    {
        // The temporary stream is destroyed at the end of the statement, so the bytes are flushed
        // and the file closed before a store opens it. Binary mode keeps the bytes as given.
        std::ofstream(vyplat::toFsPath(p), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string read(const std::wstring& p) const
    {
        std::ifstream in(vyplat::toFsPath(p), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::wstring m_dir;
};

// Keeps the store's order, so comparing the result checks the position of the schemes as well as
// their names.
std::vector<std::wstring> names(const CColorSchemeStore& store)
{
    std::vector<std::wstring> out;
    for (const auto& s : store.Schemes())
        out.push_back(s.name.GetString());
    return out;
}

} // namespace

TEST(ChromavenStore, HoldsTheFourteenDefaultSchemes)
{
    CColorSchemeStore store;
    const std::vector<std::wstring> expected = {
        L"红色系（鲜艳）", L"红色系（标准）", L"蓝色系（鲜艳）", L"蓝色系（标准）",
        L"绿色系（鲜艳）", L"绿色系（标准）", L"黄色系（鲜艳）", L"黄色系（标准）",
        L"青色系（鲜艳）", L"青色系（标准）", L"紫色系（鲜艳）", L"紫色系（标准）",
        L"橙色系（鲜艳）", L"橙色系（标准）"};
    EXPECT_EQ(names(store), expected);
    ASSERT_EQ(store.Schemes().size(), 14u);
    for (const auto& s : store.Schemes())
        EXPECT_EQ(s.colours.size(), 30u) << vyplat::wideToUtf8(s.name.GetString());
    EXPECT_EQ(store.Schemes()[0].colours.front(), 0x8A49DDu);
    EXPECT_EQ(store.Schemes()[0].colours[27], 0xFFFFFFu);
    EXPECT_EQ(store.Schemes()[13].colours.back(), 0x2C359Eu);
    // The repeated run of scheme 3 is data and stays.
    const ColourList& blue = store.Schemes()[2].colours;
    // The end iterators are exclusive: colours 11 to 14 are compared with colours 16 to 19.
    EXPECT_EQ(ColourList(blue.begin() + 11, blue.begin() + 15),
              ColourList(blue.begin() + 16, blue.begin() + 20));
    // Holding the defaults binds the store to no file; a path comes only with an open or a save.
    EXPECT_TRUE(store.Path().IsEmpty());

    Chromaven::CGeoColorScheme front;
    EXPECT_EQ(front.GetSchemeContent(L"红色系（鲜艳）").front(), 0x8A49DDu);
}

TEST_F(SchemeFileTest, OpeningAMissingFileWritesTheDefaults)
{
    const std::wstring file = path(L"ColorSchemeFile.xml");
    CColorSchemeStore store;
    // This extra scheme must be gone after the open, which shows that the new file is made from
    // the defaults and not from what the store held.
    store.SetScheme(L"mine", {1, 2});
    ASSERT_TRUE(store.OpenOrCreate(file.c_str()));
    EXPECT_EQ(store.Schemes().size(), 14u); // reset to the defaults first
    const std::string text = read(file);
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    int schemes = 0;
    for (pugi::xml_node s : doc.child("root").children("colorccheme")) {
        EXPECT_EQ(std::distance(s.children("item").begin(), s.children("item").end()), 30);
        ++schemes;
    }
    EXPECT_EQ(schemes, 14);
    const pugi::xml_node first = doc.child("root").child("colorccheme");
    EXPECT_EQ(vyplat::utf8ToWide(first.attribute("name").value()), L"红色系（鲜艳）");
    // Colours are written in decimal: 0x8A49DD is 9062877, and the 16777215 looked for below is
    // 0xFFFFFF.
    EXPECT_STREQ(first.child("item").text().get(), "9062877");
    EXPECT_NE(text.find("<item>16777215</item>"), std::string::npos);
}

TEST_F(SchemeFileTest, LoadKeepsWhatTheFileAllowsAndDropsTheRest)
{
    const std::wstring file = path(L"s.xml");
    // The first scheme mixes what a reader may meet: blanks and trailing letters around a number,
    // no number at all, a child of another element name, a negative value and loose text.
    write(file, "<?xml version=\"1.0\"?>\n<root>\n"
                "  <!-- a comment -->\n"
                "  <colorccheme name=\"A\"><item> 42x</item><item>abc</item><other>7</other>"
                "<item>-1</item>text</colorccheme>\n"
                "  <colorccheme><item>5</item></colorccheme>\n"            // nameless
                "  <colorccheme name=\"empty\"></colorccheme>\n"           // no colours
                "  <colorccheme name=\"A\"><item>3</item></colorccheme>\n" // duplicate name
                "  <colorccheme name=\"&quot;中&amp;\"><item>+16777215</item></colorccheme>\n"
                "  <notascheme name=\"B\"><item>1</item></notascheme>\n"
                "</root>\n");
    CColorSchemeStore store;
    store.OpenOrCreate(file.c_str());
    ASSERT_EQ(store.LastStatus(), SchemeFileStatus::eOk);
    EXPECT_EQ(names(store), (std::vector<std::wstring>{L"A", L"A", L"\"中&"}));
    // " 42x" gives 42, "abc" gives 0, the child named "other" counts like an item and gives 7, and
    // -1 wraps to 0xFFFFFFFF. The loose text adds no colour.
    EXPECT_EQ(store.Schemes()[0].colours, (ColourList{42, 0, 7, 0xFFFFFFFFu}));
    EXPECT_EQ(store.Schemes()[1].colours, ColourList{3});
    EXPECT_EQ(store.Schemes()[2].colours, ColourList{0xFFFFFF});

    // Two schemes of one name: delete takes the first, rename takes both.
    store.RemoveScheme(L"A");
    EXPECT_EQ(store.Schemes()[0].colours, ColourList{3});
    // X is a new name and goes to the front. A is still there, so setting it adds no entry and
    // leaves its place; the list is X, A, "中& when the rename turns A into Y.
    store.SetScheme(L"X", {9});
    store.SetScheme(L"A", {4});
    store.RenameSchemes(L"A", L"Y");
    EXPECT_EQ(names(store), (std::vector<std::wstring>{L"X", L"Y", L"\"中&"}));
}

// An item's text is every text below it, however deep its elements nest.
TEST_F(SchemeFileTest, AnItemsTextIsGatheredAtAnyDepth)
{
    // With 200000 open elements, a walk that calls itself once per level could exhaust the stack.
    // The texts "4" at the bottom and "2" after the last closing tag must join to 42.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    deep += "4";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    const std::wstring file = path(L"deep.xml");
    // The second item joins its pieces in document order: 1, the nested 2, nothing from the empty
    // element, 3, and 4 from the CDATA section, giving 1234.
    write(file, "<root><colorccheme name=\"D\"><item>" + deep +
                    "2</item><item><a>1<b>2</b></a><c/>3<![CDATA[4]]></item></colorccheme></root>");
    CColorSchemeStore store;
    EXPECT_TRUE(store.OpenOrCreate(file.c_str()));
    EXPECT_EQ(names(store), std::vector<std::wstring>{L"D"});
    EXPECT_EQ(store.Schemes()[0].colours, (ColourList{42, 1234}));
}

TEST_F(SchemeFileTest, ABadFileAnswersFalseAndLosesNothing)
{
    const std::string bad =
        "<root><colorccheme name=\"A\"><item>1</item></colorccheme>"; // cut short
    const std::wstring file = path(L"bad.xml");
    write(file, bad);
    CColorSchemeStore store;
    store.SetScheme(L"kept", {1});
    EXPECT_FALSE(store.OpenOrCreate(file.c_str()));
    EXPECT_EQ(store.LastStatus(), SchemeFileStatus::eMalformed);
    // The 14 defaults of a new store plus "kept", which stands first because new names go to the
    // front.
    EXPECT_EQ(store.Schemes().size(), 15u);
    EXPECT_EQ(store.Schemes()[0].name, L"kept");
    EXPECT_EQ(read(file), bad); // never replaced by the defaults

    // A well-formed file of another root loads as an empty store.
    const std::wstring other = path(L"other.xml");
    write(other, "<schemes><colorccheme name=\"A\"><item>1</item></colorccheme></schemes>");
    // Unlike the malformed file, this one counts as loaded, so its empty result replaces the 15
    // schemes held until now.
    EXPECT_TRUE(store.OpenOrCreate(other.c_str()));
    EXPECT_TRUE(store.Schemes().empty());

    // A folder in place of the file is no file to load.
    EXPECT_FALSE(store.OpenOrCreate(m_dir.c_str()));
}

TEST_F(SchemeFileTest, SavedSchemesReadBackExactly)
{
    CColorSchemeStore store;
    // The name needs escaping in an XML attribute, and the colours include both ends of the 32-bit
    // range.
    store.SetScheme(L"新方案 <&>\"'", {0, 0xFFFFFFFFu, 0x123456});
    const std::wstring file = path(L"round.xml");
    ASSERT_TRUE(store.SaveFile(file.c_str()));
    // A save to a given path also makes it the store's own path, which the later save with an
    // empty path relies on.
    EXPECT_EQ(store.Path(), file.c_str());

    CColorSchemeStore back;
    back.ResetDefaults();
    // Gives the second store a scheme the file lacks, so a load that merged instead of replacing
    // would show in the count.
    back.SetScheme(L"stale", {1});
    ASSERT_TRUE(back.OpenOrCreate(file.c_str()));
    ASSERT_EQ(back.Schemes().size(), store.Schemes().size());
    for (size_t i = 0; i < back.Schemes().size(); ++i) {
        EXPECT_EQ(back.Schemes()[i].name, store.Schemes()[i].name);
        EXPECT_EQ(back.Schemes()[i].colours, store.Schemes()[i].colours);
    }
    // Values are written as signed decimals, so 0xFFFFFFFF appears as -1 and wraps back when read.
    EXPECT_NE(read(file).find("<item>-1</item>"), std::string::npos);

    // A scheme without colours is written but not read back.
    store.SetScheme(L"empty", {});
    ASSERT_TRUE(store.SaveFile(CString()));
    // Takes no path: it reads again the file this store opened above, which the other store has
    // just rewritten.
    ASSERT_TRUE(back.LoadFile());
    EXPECT_EQ(back.Schemes().size(), store.Schemes().size() - 1);
}

TEST_F(SchemeFileTest, SaveWithoutAPathAsksForOne)
{
    CColorSchemeStore store;
    EXPECT_FALSE(store.SaveFile(CString()));
    EXPECT_EQ(store.LastStatus(), SchemeFileStatus::eNoPath);

    // An empty answer from the asker means no file was chosen: the save fails and the store stays
    // without a path.
    store.SetPathAsker([] { return CString(); }); // cancelled
    EXPECT_FALSE(store.SaveFile(CString()));
    EXPECT_TRUE(store.Path().IsEmpty());

    const std::wstring chosen = path(L"chosen.xml");
    store.SetPathAsker([&] { return CString(chosen.c_str()); });
    EXPECT_TRUE(store.SaveFile(CString()));
    EXPECT_EQ(store.Path(), chosen.c_str());
    EXPECT_FALSE(read(chosen).empty());
}

TEST_F(SchemeFileTest, AFailedSaveLeavesTheOldFile)
{
    const std::wstring file = path(L"keep.xml");
    CColorSchemeStore store;
    ASSERT_TRUE(store.SaveFile(file.c_str()));
    const std::string before = read(file);
    // The parent folders do not exist, so the write fails. The schemes in memory and the file
    // saved before must both be untouched.
    EXPECT_FALSE(store.SaveFile((m_dir + L"/no/such/folder.xml").c_str()));
    EXPECT_EQ(store.LastStatus(), SchemeFileStatus::eWriteFailed);
    EXPECT_EQ(store.Schemes().size(), 14u);
    EXPECT_EQ(read(file), before);
}

TEST_F(SchemeFileTest, TheSchemeClassIsAFrontToOneStore)
{
    const std::wstring file = path(L"front.xml");
    Chromaven::CGeoColorScheme a, b;
    ASSERT_TRUE(a.OpenXmlFile(file.c_str()));
    // Set through b and read through a below: both objects work on the same schemes.
    EXPECT_TRUE(b.SetSchemeContent(L"新", {1, 2, 3}));
    b = a; // changes nothing
    CStringArray list;
    // The list must be replaced, not added to: 14 defaults and the new scheme make 15, and a kept
    // entry would make 16.
    list.Add(L"left over");
    a.GetSchemeNames(list);
    ASSERT_EQ(list.GetSize(), 15);
    EXPECT_EQ(list.GetAt(0), L"新");
    EXPECT_EQ(a.GetSchemeContent(L"新"), (ColourList{1, 2, 3}));
    EXPECT_TRUE(a.GetSchemeContent(L"none").empty());
    a.ModifySchemeName(L"新", L"旧");
    b.DeleteScheme(L"红色系（鲜艳）");
    a.GetSchemeNames(list);
    // The rename keeps the scheme's place at the front, and with the first default deleted the
    // second one moves up to index 1.
    EXPECT_EQ(list.GetAt(0), L"旧");
    EXPECT_EQ(list.GetAt(1), L"红色系（标准）");
    // Nothing of this reached the file.
    EXPECT_TRUE(a.OpenXmlFile(file.c_str()));
    a.GetSchemeNames(list);
    EXPECT_EQ(list.GetSize(), 14);
}

TEST_F(SchemeFileTest, AnInstalledFileIsReadAndTheUsersCopyWritten)
{
    // An unset variable and an empty one both end up as an empty string here, and both are unset
    // again at the end. Pointing the variable into the test's folder keeps the real user settings
    // out of the test.
    const std::string oldConfig =
        std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", vyplat::toFsPath(path(L"config")).c_str(), 1);
    const std::wstring installed = path(L"ColorSchemeFile.xml");
    const std::wstring user = path(L"config/Orvista/ColorSchemeFile.xml");
    EXPECT_EQ(Chromaven::UserSchemeFile(installed.c_str()), user.c_str());

    // Nothing installed, no copy: the defaults go to the user's copy.
    CColorSchemeStore store;
    ASSERT_TRUE(store.OpenInstalled(installed.c_str()));
    EXPECT_EQ(store.Path(), user.c_str());
    EXPECT_EQ(vyplat::pathKind(installed), vyplat::PathKind::None);
    EXPECT_EQ(vyplat::pathKind(user), vyplat::PathKind::File);
    // Takes the copy away again, because an existing user's copy would be opened in place of the
    // installed file in the next step.
    vyplat::removeFile(user);

    // An installed file is read; the first save makes the user's copy.
    write(installed, "<root><colorccheme name=\"shipped\"><item>5</item></colorccheme></root>");
    const std::string shipped = read(installed);
    ASSERT_TRUE(store.OpenInstalled(installed.c_str()));
    ASSERT_EQ(store.Schemes().size(), 1u);
    EXPECT_EQ(store.Schemes()[0].name, L"shipped");
    // Reading alone makes no copy; only the save below does.
    EXPECT_EQ(vyplat::pathKind(user), vyplat::PathKind::None);
    store.SetScheme(L"mine", {7});
    // The empty path means the store's own path, which is the user's copy even though the schemes
    // were read from the installed file.
    ASSERT_TRUE(store.SaveFile(CString()));
    EXPECT_EQ(read(installed), shipped);

    // From then on the user's copy is what opens.
    CColorSchemeStore again;
    ASSERT_TRUE(again.OpenInstalled(installed.c_str()));
    EXPECT_EQ(names(again), (std::vector<std::wstring>{L"mine", L"shipped"}));
    if (oldConfig.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

TEST(ChromavenStore, ItemTextsParseLikeTheRunTime)
{
    // Leading blanks and one sign are taken, then digits up to the first other character. In "- 5"
    // the blank after the sign ends the number, so it is 0, and 99999999999 is held at the largest
    // 32-bit value. The last value is written as a subtraction because 2147483648 does not fit a
    // 32-bit long before the minus applies.
    const struct {
        const wchar_t* text;
        long value;
    } cases[] = {{L"42", 42},
                 {L" 42x", 42},
                 {L"\t-7", -7},
                 {L"+8", 8},
                 {L"abc", 0},
                 {L"", 0},
                 {L"- 5", 0},
                 {L"2147483647", 2147483647},
                 {L"99999999999", 2147483647},
                 {L"-2147483648", -2147483647L - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Chromaven::ParseItemValue(c.text), c.value) << vyplat::wideToUtf8(c.text);
}
