/*
 * Drives SchemeEditor against a real store and real files in a temporary folder, with a recording
 * function in place of message boxes. Each test starts from the saved schemes A, B and C.
 * Comparing the editor's rows, the store and the file's bytes shows how far an action has reached:
 * the working copy, memory or disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SchemeEditor.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

using namespace Chromaven;

namespace {

struct Shown {
    std::wstring text, caption;
    MessageKind kind;
};

class SchemeEditorTest : public ::testing::Test {
protected:
    // The file is written before an editor exists, and m_saved keeps its bytes so that a test can
    // tell whether something was written later.
    void SetUp() override
    {
        m_dir = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"schemeedit-");
        ASSERT_FALSE(m_dir.empty());
        m_file = m_dir + L"/ColorSchemeFile.xml";
        m_store.ReplaceSchemes({{L"A", {1, 2}}, {L"B", {3}}, {L"C", {4, 5, 6}}});
        ASSERT_TRUE(m_store.SaveFile(m_file.c_str()));
        m_saved = read(m_file);
    }
    void TearDown() override { vyplat::removeFolderTree(m_dir); }

    SchemeEditor editor()
    {
        // The function refers to the fixture, so setting m_answer later also affects an editor
        // already made, and that editor must not outlive the fixture.
        return SchemeEditor(m_store,
                            [this](const CString& text, const CString& caption, MessageKind kind) {
                                m_shown.push_back({text.GetString(), caption.GetString(), kind});
                                return m_answer;
                            });
    }
    std::vector<std::wstring> names() const
    {
        std::vector<std::wstring> out;
        for (const auto& s : m_store.Schemes())
            out.push_back(s.name.GetString());
        return out;
    }
    static std::string read(const std::wstring& p)
    {
        // Binary mode keeps line ends untouched, so the contents can be compared byte for byte.
        std::ifstream in(vyplat::toFsPath(p), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::wstring lastText() const { return m_shown.empty() ? L"" : m_shown.back().text; }

    std::wstring m_dir, m_file;
    std::string m_saved;
    CColorSchemeStore m_store;
    std::vector<Shown> m_shown;
    bool m_answer = false;
};

using Names = std::vector<std::wstring>;
using Colours = std::vector<unsigned long>;

} // namespace

TEST_F(SchemeEditorTest, OpeningShowsTheFirstSchemeAndWritesNothing)
{
    SchemeEditor e = editor();
    e.Open();
    EXPECT_EQ(e.Selected(), 0);
    EXPECT_EQ(e.Rows(), (Colours{1, 2}));
    // Opening runs through Select, which may update the store but must not write the file.
    EXPECT_EQ(read(m_file), m_saved);
    // Colours edited in the list reach the store when another scheme is chosen.
    e.SetRowColour(1, 0x00FF00);
    e.Select(2);
    EXPECT_EQ(e.Rows(), (Colours{4, 5, 6}));
    EXPECT_EQ(m_store.Find(L"A")->colours, (Colours{1, 0x00FF00}));
}

TEST_F(SchemeEditorTest, AddRenameAndDeleteRefuseWithTheirMessages)
{
    SchemeEditor e = editor();
    e.Open();
    // The cases run in order on one editor: the first two need the item chosen by Open, the others
    // call SetTyping first. A refusal changes nothing, so each case finds the same three names.
    const struct {
        const char* what;
        std::function<bool()> run;
        const wchar_t* message;
    } refusals[] = {
        {"add while an item is chosen", [&] { return e.Add(L"New"); }, L"请输入新方案的名称。"},
        {"rename while an item is chosen", [&] { return e.Rename(L"New"); },
         L"请输入新方案的名称。"},
        {"add without a name",
         [&] {
             e.SetTyping();
             return e.Add(L"");
         },
         L"方案名称不能为空。"},
        {"add a taken name",
         [&] {
             e.SetTyping();
             return e.Add(L"B");
         },
         L"方案名称不能重复。"},
        {"rename to the current name",
         [&] {
             e.SetTyping();
             // The expected text also shows that A is still the current name; otherwise this would
             // be refused as a taken name.
             return e.Rename(L"A");
         },
         L"方案名称不能为空。"},
        {"rename to a taken name",
         [&] {
             e.SetTyping();
             return e.Rename(L"C");
         },
         L"方案名称不能重复。"},
        {"delete with nothing chosen",
         [&] {
             e.SetTyping();
             return e.Delete();
         },
         L"请选择一个方案。"},
    };
    for (const auto& r : refusals) {
        // Clearing before each case lets the size check prove exactly one message per refusal.
        m_shown.clear();
        EXPECT_FALSE(r.run()) << r.what;
        ASSERT_EQ(m_shown.size(), 1u) << r.what;
        EXPECT_EQ(m_shown[0].text, r.message) << r.what;
        EXPECT_EQ(m_shown[0].caption, L"警告") << r.what;
        EXPECT_EQ(names(), (Names{L"A", L"B", L"C"})) << r.what;
    }
    m_shown.clear();

    // Add: the new, empty scheme goes first; the rows of A were kept.
    e.Select(0);
    e.SetRowColour(0, 9);
    e.SetTyping();
    // Add selects the new scheme, and that step saves the edited rows of A, turning {1, 2} into
    // {9, 2}.
    ASSERT_TRUE(e.Add(L"新方案"));
    EXPECT_EQ(names(), (Names{L"新方案", L"A", L"B", L"C"}));
    EXPECT_EQ(e.Selected(), 0);
    EXPECT_TRUE(e.Rows().empty());
    EXPECT_EQ(m_store.Find(L"A")->colours, (Colours{9, 2}));

    // Rename keeps the rows under the new name and leaves no scheme behind.
    e.Select(2); // B
    // B held the single colour 3. The 7 is only in the working rows when the rename starts, so it
    // must be carried over to B2.
    e.SetRowColour(0, 7);
    e.SetTyping();
    ASSERT_TRUE(e.Rename(L"B2"));
    EXPECT_EQ(names(), (Names{L"新方案", L"A", L"B2", L"C"}));
    EXPECT_EQ(e.Selected(), 2);
    EXPECT_EQ(e.CurrentName(), L"B2");
    e.Select(3);
    EXPECT_EQ(m_store.Find(L"B2")->colours, Colours{7});

    // Delete without asking; the item at the old place follows, or the first.
    ASSERT_TRUE(e.Delete()); // C, the last
    EXPECT_EQ(names(), (Names{L"新方案", L"A", L"B2"}));
    EXPECT_EQ(e.Selected(), 0);
    // Each round deletes item 0; the third empties the list and must leave neither rows nor a
    // choice.
    while (!e.Names().empty())
        ASSERT_TRUE(e.Delete());
    EXPECT_TRUE(m_store.Schemes().empty());
    EXPECT_TRUE(e.Rows().empty());
    EXPECT_EQ(e.Selected(), -1);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(SchemeEditorTest, RowsAreAddedDeletedAndReordered)
{
    SchemeEditor e = editor();
    e.Open();
    e.Select(2); // 4 5 6
    EXPECT_EQ(e.AddRow({}), 0);
    EXPECT_EQ(e.Rows(), (Colours{0xFFFFFF, 4, 5, 6}));
    // The set is sorted, so the first selected row is 1 and the new one goes in at 2.
    EXPECT_EQ(e.AddRow({3, 1}), 2);
    EXPECT_EQ(e.Rows(), (Colours{0xFFFFFF, 4, 0xFFFFFF, 5, 6}));
    // Index 9 is beyond the five rows and skipped; removing 2 and then 0 takes out both white
    // rows.
    e.DeleteRows({0, 2, 9});
    EXPECT_EQ(e.Rows(), (Colours{4, 5, 6}));
    e.ReorderRows({2, 1, 0});
    EXPECT_EQ(e.Rows(), (Colours{6, 5, 4}));
    e.ReorderRows({0}); // not a full order: ignored
    EXPECT_EQ(e.Rows(), (Colours{6, 5, 4}));
    ASSERT_TRUE(e.Accept());
    // A second store reads the file again, so the check covers what reached the disk, not what is
    // in memory.
    CColorSchemeStore back;
    ASSERT_TRUE(back.OpenExisting(m_file.c_str()));
    EXPECT_EQ(back.Find(L"C")->colours, (Colours{6, 5, 4}));
}

TEST_F(SchemeEditorTest, ImportAsksOnceAboutNamesTheStoreHas)
{
    SchemeEditor e = editor();
    e.Open();
    // A missing file imports nothing and is not created.
    const std::wstring missing = m_dir + L"/missing.xml";
    EXPECT_FALSE(e.Import(missing.c_str()));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"方案导入失败。");
    EXPECT_EQ(m_shown[0].caption, L"错误");
    EXPECT_EQ(vyplat::pathKind(missing), vyplat::PathKind::None);
    EXPECT_EQ(names(), (Names{L"A", L"B", L"C"}));
    m_shown.clear();

    CColorSchemeStore other;
    other.ReplaceSchemes({{L"X", {10}}, {L"Y", {11}}, {L"A", {12}}});
    const std::wstring file = m_dir + L"/import.xml";
    ASSERT_TRUE(other.SaveFile(file.c_str()));

    m_answer = false;
    ASSERT_TRUE(e.Import(file.c_str()));
    // The file is taken backwards: A clashes and is kept on No, then Y and X are each inserted at
    // the front.
    EXPECT_EQ(names(), (Names{L"X", L"Y", L"A", L"B", L"C"}));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"发现重名方案，覆盖吗？");
    EXPECT_EQ(m_shown[0].kind, MessageKind::eQuestion);
    EXPECT_EQ(m_store.Find(L"A")->colours, (Colours{1, 2}));

    // Again with Yes: one question for all three, each replaced.
    m_shown.clear();
    // X, Y and A are all in the store now, so all three clash. Replacing happens in place, which
    // keeps the order of names.
    m_answer = true;
    ASSERT_TRUE(e.Import(file.c_str()));
    EXPECT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(names(), (Names{L"X", L"Y", L"A", L"B", L"C"}));
    EXPECT_EQ(m_store.Find(L"A")->colours, Colours{12});
    EXPECT_EQ(e.Rows(), Colours{12}); // A is shown and shows what was imported
    EXPECT_EQ(read(m_file), m_saved); // nothing written yet
}

TEST_F(SchemeEditorTest, ExportWritesACopyAndOkWritesTheOwnFile)
{
    SchemeEditor e = editor();
    e.Open();
    e.SetTyping();
    ASSERT_TRUE(e.Add(L"Empty"));
    const std::wstring exported = m_dir + L"/export.xml";
    ASSERT_TRUE(e.Export(exported.c_str()));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"方案导出成功。");
    EXPECT_EQ(m_shown[0].caption, L"提示");
    // Exporting must leave the store's own path alone, since Accept below saves to it.
    EXPECT_EQ(m_store.Path(), m_file.c_str());
    const std::string copy = read(exported);

    // The folder in this path does not exist, so the write fails and the error message is
    // expected.
    EXPECT_FALSE(e.Export((m_dir + L"/no/folder.xml").c_str()));
    EXPECT_EQ(m_shown.back().text, L"方案导出失败。");
    EXPECT_EQ(m_shown.back().caption, L"错误");
    EXPECT_EQ(m_shown.back().kind, MessageKind::eError);

    // The scheme Empty went to the front, so A is item 1 here.
    e.Select(1);
    e.SetRowColour(0, 0x42);
    ASSERT_TRUE(e.Accept());
    // The export was made before this edit and must still hold its earlier bytes.
    EXPECT_EQ(read(exported), copy);
    EXPECT_NE(read(m_file), m_saved);
    // The scheme without rows is written, and the next load drops it.
    EXPECT_NE(read(m_file).find("name=\"Empty\""), std::string::npos);
    CColorSchemeStore back;
    ASSERT_TRUE(back.OpenExisting(m_file.c_str()));
    EXPECT_EQ(back.Find(L"Empty"), nullptr);
    EXPECT_EQ(back.Find(L"A")->colours, (Colours{0x42, 2}));
}
