// What the association pane and the small dialogs keep and check, without a
// window: viewpoint names and folders, the viewpoint and roam sections of
// the project index, roam point files, the attached-document records and
// their texts on the entities, opening a document, the texture picker's
// tests and its configuration, and the sky box list.
#include "AssociationRecords.h"
#include "DialogRules.h"

#include "orvista/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace association;

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test.
fs::path scratch(const std::string& name)
{
    const fs::path dir =
        fs::temp_directory_path() / ("orv_assoc_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::wstring> labels(const ViewpointTree& tree, const ViewpointNode* parent)
{
    return tree.labelsUnder(parent);
}

} // namespace

TEST(ViewpointNames, TheFirstFreeNumberedNameAmongTheSiblings)
{
    const struct {
        std::vector<std::wstring> siblings;
        std::wstring expected;
    } cases[] = {
        {{}, L"视点"},
        {{L"视点"}, L"视点(1)"},
        {{L"视点", L"视点(1)"}, L"视点(2)"},
        // Found again from the first label after every match.
        {{L"视点(1)", L"视点"}, L"视点(2)"},
        {{L"视点(2)", L"视点(1)", L"视点"}, L"视点(3)"},
        // A gap is filled; a renamed item frees its name.
        {{L"视点", L"视点(2)"}, L"视点(1)"},
        {{L"入口", L"视点(1)"}, L"视点"},
        {{L"视点 ", L"视点(1) "}, L"视点"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(MakeUniqueName(L"视点", cases[i].siblings), cases[i].expected) << i;
}

TEST(ViewpointTree, NewItemsGoIntoTheCaretItemsFolderWithNamesOfTheirOwn)
{
    ViewpointTree tree;
    ViewpointNode* a = tree.add(ViewPointRecord(), false, nullptr);
    ViewpointNode* b = tree.add(ViewPointRecord(), false, a);
    ViewpointNode* c = tree.add(ViewPointRecord(), false, nullptr);
    EXPECT_EQ(labels(tree, nullptr), (std::vector<std::wstring>{L"视点", L"视点(1)", L"视点(2)"}));
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_TRUE(a->record.parentid.empty());
    EXPECT_NE(a->record.id, b->record.id);

    // A rename frees the name; the next viewpoint takes it.
    a->record.name = L"南门";
    EXPECT_EQ(tree.add(ViewPointRecord(), false, c)->record.name, L"视点");
    // Folders count their own names; a folder caret takes the new item in.
    ViewpointNode* folder = tree.add(ViewPointRecord(), true, b);
    EXPECT_TRUE(folder->isFolder());
    EXPECT_EQ(folder->record.name, L"文件夹");
    ViewpointNode* inside = tree.add(ViewPointRecord(), false, folder);
    EXPECT_EQ(inside->parent, folder);
    EXPECT_EQ(inside->record.parentid, folder->record.id);
    EXPECT_EQ(inside->record.name, L"视点");
    // With a viewpoint inside the folder as caret: the same folder.
    ViewpointNode* second = tree.add(ViewPointRecord(), false, inside);
    EXPECT_EQ(second->parent, folder);
    EXPECT_EQ(second->record.parentid, folder->record.id);
    EXPECT_EQ(second->record.name, L"视点(1)");
    EXPECT_EQ(tree.add(ViewPointRecord(), true, nullptr)->record.name, L"文件夹(1)");
    EXPECT_EQ(tree.size(), 8u);

    // Deleting the folder takes its items with it.
    tree.remove(folder);
    EXPECT_EQ(tree.size(), 5u);
    EXPECT_EQ(labels(tree, nullptr),
              (std::vector<std::wstring>{L"南门", L"视点(1)", L"视点(2)", L"视点", L"文件夹(1)"}));
}

TEST(ViewpointTree, TheSectionKeepsFoldersNamesAndIdsAndABadTextEmptiesTheTree)
{
    ViewpointTree tree;
    ViewPointRecord captured;
    captured.Org = QnGePoint(500100.25, 3500100.5, 12.0);
    captured.Hext = 30.0;
    ViewpointNode* top = tree.add(captured, false, nullptr);
    ViewpointNode* folder = tree.add(ViewPointRecord(), true, nullptr);
    ViewpointNode* inner = tree.add(ViewPointRecord(), true, folder);
    ViewpointNode* deep = tree.add(captured, false, inner);
    folder->record.name = L"隧道 & <出口>";
    const std::wstring text = tree.sectionXml();
    EXPECT_EQ(text.find(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"), 0u);
    EXPECT_NE(text.find(L"<root Category=\"ViewPoint\"><viewpoints><view "), std::wstring::npos);

    ViewpointTree back;
    ASSERT_TRUE(back.loadSectionXml(text));
    ASSERT_EQ(back.topLevel().size(), 2u);
    const ViewpointNode& t = *back.topLevel()[0];
    EXPECT_EQ(t.record.id, top->record.id);
    EXPECT_EQ(t.record.name, L"视点");
    EXPECT_DOUBLE_EQ(t.record.Org.x, 500100.25);
    EXPECT_DOUBLE_EQ(t.record.Hext, 30.0);
    const ViewpointNode& f = *back.topLevel()[1];
    EXPECT_EQ(f.record.name, L"隧道 & <出口>");
    EXPECT_TRUE(f.isFolder());
    ASSERT_EQ(f.children.size(), 1u);
    const ViewpointNode& i = *f.children[0];
    EXPECT_EQ(i.parent, &f);
    ASSERT_EQ(i.children.size(), 1u);
    EXPECT_EQ(i.children[0]->record.id, deep->record.id);
    EXPECT_EQ(i.children[0]->record.parentid, inner->record.id);
    EXPECT_EQ(i.children[0]->parent, &i);
    EXPECT_EQ(back.size(), 4u);
    // Written again: the same text.
    EXPECT_EQ(back.sectionXml(), text);

    // An empty tree writes the empty section; a text that does not parse
    // leaves the tree empty.
    EXPECT_NE(ViewpointTree().sectionXml().find(L"<viewpoints/></root>"), std::wstring::npos);
    EXPECT_FALSE(back.loadSectionXml(L"<root><viewpoints>"));
    EXPECT_EQ(back.size(), 0u);

    // Folders nested as deep as a user goes come back; a section nested
    // deeper than any tree is refused whole, without exhausting the stack.
    const auto nested = [](int levels) {
        std::wstring text = L"<root Category='ViewPoint'><viewpoints>";
        for (int i = 0; i < levels; ++i)
            text += L"<view id='F" + std::to_wstring(i) + L"' type='1' name='g'><Scale value='2'/>";
        for (int i = 0; i < levels; ++i)
            text += L"</view>";
        return text + L"</viewpoints></root>";
    };
    ASSERT_TRUE(back.loadSectionXml(nested(200)));
    EXPECT_EQ(back.size(), 200u);
    const ViewpointNode* last = back.topLevel()[0].get();
    while (!last->children.empty())
        last = last->children[0].get();
    EXPECT_EQ(last->record.id, L"F199");
    EXPECT_DOUBLE_EQ(last->record.Scale, 2.0);
    EXPECT_FALSE(back.loadSectionXml(nested(100000)));
    EXPECT_EQ(back.size(), 0u);
}

TEST(RoamFiles, PointFilesAreCheckedLineByLineAndNamedAfterTheFile)
{
    const fs::path dir = scratch("roam");
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"three points", "1,2,3\n4,5,6\n7,8,9\n", true},
        {"without a final line break", "1,2,3\n4,5,6", true},
        {"Windows line ends", "1,2,3\r\n4,5,6\r\n", true},
        {"empty pieces dropped", "1,,2,3,\n", true},
        {"an empty file", "", true},
        {"an empty line", "1,2,3\n\n4,5,6\n", false},
        {"a trailing empty line", "1,2,3\n\n", false},
        {"two pieces", "1,2\n", false},
        {"four pieces", "1,2,3,4\n", false},
        {"a camera path", "0 0 -200 30 0.5 0 0 0.86\n", false},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "route.txt";
        writeFile(file, c.bytes);
        EXPECT_EQ(IsRoamPointFile(file.wstring()), c.accepted) << c.what;
    }
    EXPECT_FALSE(IsRoamPointFile((dir / "missing.txt").wstring()));

    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } names[] = {{L"/a/walk.path", L"walk"},
                 {L"C:\\roams\\walk.path", L"walk"},
                 {L"/a/南门.入口.txt", L"南门.入口"},
                 {L"/a/noextension", L"noextension"},
                 {L"/a/.path", L".path"}};
    for (const auto& n : names)
        EXPECT_EQ(RoamNameOfFile(n.path), n.name);
}

TEST(RoamFiles, TheRoamsSectionKeepsEveryRoamAndSkipsNamelessOnes)
{
    CQnRoamOperate a(L"南门漫游", L" 0 1 2 3 0 0 0 1", L"备注 \"一\"");
    CQnRoamOperate b(L"walk", L" 0 0 0 0 0 0 0 1 1 1 1 1 0 0 0 1", L"");
    const std::wstring text = RoamsSectionXml({&a, &b});
    EXPECT_NE(text.find(L"<root Category=\"Roams\"><Roams><roam "), std::wstring::npos);
    const auto back = ReadRoamsSection(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->id, a.id);
    EXPECT_EQ(back[0]->name, a.name);
    EXPECT_EQ(back[0]->data, a.data);
    EXPECT_EQ(back[0]->remarks, a.remarks);
    EXPECT_EQ(back[1]->name, L"walk");
    EXPECT_NE(RoamsSectionXml({}).find(L"<Roams/></root>"), std::wstring::npos);

    // A roam without a name adds nothing; a text that is no XML adds none.
    const std::wstring nameless =
        L"<root Category='Roams'><Roams><roam name='' id='' data=' 0 0 0 0 0 0 0 1' "
        L"remarks=''/><roam name='x' id='' data='' remarks=''/></Roams></root>";
    const auto kept = ReadRoamsSection(nameless);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->name, L"x");
    EXPECT_TRUE(ReadRoamsSection(L"<root Category='Roams'><Roams>").empty());
}

namespace {

// Entities by number: their DocumentLink texts, how often each was
// written, and which are highlighted.
struct FakeEntities : DocumentEntities {
    std::map<long, std::wstring> texts;
    std::map<long, int> writes;
    std::set<long> lit;
    std::wstring linkText(const DbObjectId& id) override { return texts[id.asIntId()]; }
    bool writeLinkText(const DbObjectId& id, const std::wstring& text) override
    {
        texts[id.asIntId()] = text;
        ++writes[id.asIntId()];
        return true;
    }
    bool highlighted(const DbObjectId& id) override { return lit.count(id.asIntId()) > 0; }
    std::vector<DocumentLink> docs(long id)
    {
        std::vector<DocumentLink> d;
        EXPECT_TRUE(ParseDocumentLinks(texts[id], d)) << id;
        return d;
    }
};

DocumentLink doc(const wchar_t* code, const wchar_t* name, const wchar_t* link, int type)
{
    DocumentLink d;
    d.code = code;
    d.name = name;
    d.filelink = link;
    d.type = type;
    return d;
}

} // namespace

TEST(DocumentRecords, AttachingKeepsOneRecordPerDocumentAndOneElementPerEntity)
{
    FakeEntities e;
    DocumentRecords records;
    // One document on three entities: one record with the three.
    const std::wstring first = records.attach({DbObjectId(1), DbObjectId(2), DbObjectId(3)},
                                              doc(L"D-01", L"设计说明", L"/docs/说明.pdf", 0), e);
    ASSERT_EQ(records.records().size(), 1u);
    EXPECT_EQ(records.records()[0].link.id, first);
    EXPECT_EQ(records.records()[0].entities,
              (std::vector<DbObjectId>{DbObjectId(1), DbObjectId(2), DbObjectId(3)}));
    for (long id : {1L, 2L, 3L}) {
        const auto d = e.docs(id);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].id, first);
        EXPECT_EQ(d[0].name, L"设计说明");
        EXPECT_EQ(d[0].filelink, L"/docs/说明.pdf");
    }
    // The styled form: tab indentation, keys in byte order, a final line
    // break, characters as they are.
    EXPECT_EQ(e.texts[1].substr(0, 10), L"{\n\t\"docs\" ");
    EXPECT_EQ(e.texts[1].back(), L'\n');
    EXPECT_LT(e.texts[1].find(L"\"ID\""), e.texts[1].find(L"\"code\""));
    EXPECT_NE(e.texts[1].find(L"设计说明"), std::wstring::npos);

    // The same code, name, link and type again on entity 1: its text keeps
    // one element, the records gain the second document.
    const std::wstring second =
        records.attach({DbObjectId(1)}, doc(L"D-01", L"设计说明", L"/docs/说明.pdf", 0), e);
    EXPECT_NE(second, first);
    EXPECT_EQ(e.docs(1).size(), 1u);
    EXPECT_EQ(e.writes[1], 1);
    ASSERT_EQ(records.records().size(), 2u);
    EXPECT_EQ(records.records()[1].entities, std::vector<DbObjectId>{DbObjectId(1)});
    // A link is a different document.
    records.attach({DbObjectId(1)}, doc(L"D-01", L"设计说明", L"https://x.example/a", 1), e);
    EXPECT_EQ(e.docs(1).size(), 2u);

    // A text that does not parse is never written over.
    e.texts[4] = L"{\"docs\": [";
    records.attach({DbObjectId(4)}, doc(L"D-02", L"图纸", L"/b.dwg", 0), e);
    EXPECT_EQ(e.texts[4], L"{\"docs\": [");
    EXPECT_EQ(e.writes[4], 0);

    // Loading gives the records again, one per ID, in entity order.
    DocumentRecords loaded;
    loaded.load({DbObjectId(1), DbObjectId(2), DbObjectId(3), DbObjectId(4), DbObjectId(5)}, e);
    ASSERT_EQ(loaded.records().size(), 2u);
    EXPECT_EQ(loaded.records()[0].link.id, first);
    EXPECT_EQ(loaded.records()[0].entities.size(), 3u);
    EXPECT_EQ(loaded.records()[1].link.type, 1);
}

TEST(DocumentRecords, TextsFromOtherWritersDecodeToTheSameCharacters)
{
    // Escaped ideographs (as a writer that escapes them leaves them), raw
    // characters, an accented letter and a character beyond the BMP.
    std::vector<DocumentLink> d;
    ASSERT_TRUE(ParseDocumentLinks(
        L"{\"docs\":[{\"ID\":\"a\",\"code\":\"\\u4e2d\\u6587\",\"name\":\"中文 \\u00e9\","
        L"\"filelink\":\"\\ud83d\\ude00\",\"type\":1}]}",
        d));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].code, L"中文");
    EXPECT_EQ(d[0].name, L"中文 é");
    EXPECT_EQ(d[0].filelink, std::wstring(1, wchar_t(0x1F600)));
    EXPECT_EQ(d[0].type, 1);
    // Empty or broken texts give nothing.
    EXPECT_FALSE(ParseDocumentLinks(L"", d));
    EXPECT_FALSE(ParseDocumentLinks(L"{\"docs\":", d));
    // Nesting: a few hundred levels read, deeper texts are refused like
    // broken ones (the reader would otherwise throw past its own limit).
    const auto nested = [](size_t levels) {
        return L"{\"docs\":[{\"ID\":\"a\"}],\"x\":" + std::wstring(levels, L'[') +
               std::wstring(levels, L']') + L"}";
    };
    EXPECT_TRUE(ParseDocumentLinks(nested(200), d));
    EXPECT_EQ(d.size(), 1u);
    for (size_t levels : {1001, 100000}) {
        EXPECT_FALSE(ParseDocumentLinks(nested(levels), d)) << levels;
        EXPECT_TRUE(AttachDocumentText(nested(levels), doc(L"B", L"b", L"/b", 0)).empty());
        EXPECT_TRUE(RemoveDocumentText(nested(levels), L"a").empty());
    }
}

TEST(DocumentRecords, TheListShowsHighlightedRecordsAndDeletingFollowsTheFlag)
{
    FakeEntities e;
    DocumentRecords records;
    records.attach({DbObjectId(1)}, doc(L"A", L"a", L"/a", 0), e);
    const std::wstring b = records.attach({DbObjectId(2)}, doc(L"B", L"b", L"/b", 0), e);
    records.attach({DbObjectId(3), DbObjectId(4)}, doc(L"C", L"c", L"/c", 0), e);
    e.lit = {2, 4};

    // Show all: the highlighted records inserted at the top (so the later
    // stands first), numbered as they were added.
    const auto all = records.rows(true, e);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].record, 2u);
    EXPECT_EQ(all[0].number, L"3");
    EXPECT_TRUE(all[0].highlighted);
    EXPECT_EQ(all[1].record, 1u);
    EXPECT_EQ(all[1].number, L"2");
    EXPECT_TRUE(all[1].highlighted);
    EXPECT_EQ(all[2].record, 0u);
    EXPECT_EQ(all[2].number, L"1");
    EXPECT_FALSE(all[2].highlighted);
    // Only the highlighted: a record none of whose entities is lit is left
    // out.
    const auto lit = records.rows(false, e);
    ASSERT_EQ(lit.size(), 2u);
    EXPECT_EQ(lit[0].record, 1u);
    EXPECT_EQ(lit[0].number, L"1");
    EXPECT_EQ(lit[1].record, 2u);
    EXPECT_EQ(lit[1].number, L"2");

    // Deleting C from the selected entity 3 only: entity 4 keeps it and so
    // does the record.
    records.remove({2}, false, {DbObjectId(3)}, e);
    ASSERT_EQ(records.records().size(), 3u);
    EXPECT_EQ(records.records()[2].entities, std::vector<DbObjectId>{DbObjectId(4)});
    EXPECT_TRUE(e.docs(3).empty());
    EXPECT_EQ(e.docs(4).size(), 1u);
    // The only document of the only entity that carries it: the record goes.
    records.remove({2}, false, {DbObjectId(4)}, e);
    ASSERT_EQ(records.records().size(), 2u);
    EXPECT_TRUE(e.docs(4).empty());

    // An element without an ID goes at the next delete on its entity.
    e.texts[2] = L"{\"docs\":[{\"ID\":\"\",\"code\":\"X\",\"name\":\"x\",\"filelink\":\"/x\","
                 L"\"type\":0},{\"ID\":\"" +
                 b + L"\",\"code\":\"B\",\"name\":\"b\",\"filelink\":\"/b\",\"type\":0}]}";
    records.remove({0}, true, {}, e);
    ASSERT_EQ(records.records().size(), 1u);
    EXPECT_EQ(records.records()[0].link.id, b);
    EXPECT_TRUE(e.docs(1).empty());
    records.remove({0}, true, {}, e);
    EXPECT_TRUE(records.records().empty());
    EXPECT_TRUE(e.docs(2).empty());
}

TEST(DocumentRecords, OnlyWebLinksAndHarmlessExistingFilesAreOpened)
{
    const struct {
        DocumentLink link;
        bool exists, executable;
        OpenDecision expected;
    } cases[] = {
        {doc(L"", L"", L"", 0), true, false, OpenDecision::eNothing},
        {doc(L"", L"", L"https://x.example/a?b=1", 1), false, false, OpenDecision::eBrowser},
        {doc(L"", L"", L"HTTP://x.example/", 1), false, false, OpenDecision::eBrowser},
        {doc(L"", L"", L"file:///etc/passwd", 1), true, false, OpenDecision::eRefused},
        {doc(L"", L"", L"javascript:alert(1)", 1), false, false, OpenDecision::eRefused},
        {doc(L"", L"", L"/docs/a.pdf", 1), true, false, OpenDecision::eRefused},
        {doc(L"", L"", L"/docs/a.pdf", 0), true, false, OpenDecision::eAskFirst},
        {doc(L"", L"", L"/docs/a.pdf", 0), false, false, OpenDecision::eMissing},
        {doc(L"", L"", L"/docs/run", 0), true, true, OpenDecision::eRefused},
        {doc(L"", L"", L"/docs/setup.EXE", 0), true, false, OpenDecision::eRefused},
        {doc(L"", L"", L"/docs/start.desktop", 0), true, false, OpenDecision::eRefused},
        {doc(L"", L"", L"/docs/a.sh", 0), true, false, OpenDecision::eRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideOpen(c.link, c.exists, c.executable), c.expected)
            << std::string(c.link.filelink.begin(), c.link.filelink.end());
}

TEST(TexturePicker, RefusalsComeInTheirOrderAndNothingIsWrittenUntilAllPass)
{
    const fs::path dir = scratch("texture");
    const std::wstring config = (dir / "Config.ini").wstring();
    writeFile(dir / "Config.ini", "[MATERIAL]\r\nScale=12\r\n");
    const std::string before = readFile(dir / "Config.ini");
    using dialogs::TextureVerdict;
    const struct {
        std::wstring path, scale;
        TextureVerdict expected;
    } cases[] = {
        {dir.wstring(), L"abc", TextureVerdict::eCancel},
        {L"/" + std::wstring(126, L'a') + L".jpg", L"30", TextureVerdict::eTooLong},
        {std::wstring(L"/p/").append(120, L'b') + L".jpg", L"30", TextureVerdict::eAccept},
        {L"/p/noext", L"30", TextureVerdict::eNoExtension},
        {L"/p/a.", L"30", TextureVerdict::eNoExtension},
        {L"/p/a.jpeg", L"30", TextureVerdict::eNotPicture},
        {L"/p/a.bmp", L"30", TextureVerdict::eNotPicture},
        {L"/p/a.bmp", L"0", TextureVerdict::eNotPicture},
        {L"/p/a.PNG", L"30", TextureVerdict::eAccept},
        {L"/p/A.Jpg", L"2.5", TextureVerdict::eAccept},
        {L"/p/a.jpg", L"0", TextureVerdict::eBadScale},
        {L"/p/a.jpg", L"-3", TextureVerdict::eBadScale},
        {L"/p/a.jpg", L"abc", TextureVerdict::eBadScale},
        {L"/p/a.jpg", L"", TextureVerdict::eBadScale},
        {L"/p/a.jpg", L"4abc", TextureVerdict::eAccept},
    };
    for (const auto& c : cases) {
        dialogs::TextureChoice choice;
        choice.path = c.path;
        choice.scale = c.scale;
        const TextureVerdict v = dialogs::CheckTextureChoice(choice, c.path == dir.wstring());
        EXPECT_EQ(v, c.expected) << c.path.size();
        if (v == TextureVerdict::eAccept)
            continue;
        // A refusal writes nothing.
        EXPECT_EQ(dialogs::ConfirmTextureChoice(config, choice), c.expected);
        EXPECT_EQ(readFile(dir / "Config.ini"), before);
    }
    // Exactly 127 characters pass; 128 do not.
    dialogs::TextureChoice edge;
    edge.path = L"/" + std::wstring(122, L'c') + L".jpg";
    ASSERT_EQ(edge.path.size(), 127u);
    EXPECT_EQ(dialogs::CheckTextureChoice(edge, false), TextureVerdict::eAccept);
    edge.path.insert(1, L"c");
    EXPECT_EQ(dialogs::CheckTextureChoice(edge, false), TextureVerdict::eTooLong);
    EXPECT_EQ(dialogs::TextureRefusalText(TextureVerdict::eNotPicture), L"请选择jpg格式文件.");

    // Defaults before anything was chosen, the choice after an accepted OK.
    const dialogs::TextureChoice start = dialogs::ReadTextureChoice(config, L"/prog/");
    EXPECT_EQ(start.scale, L"12");
    EXPECT_EQ(start.type, 0);
    EXPECT_EQ(start.path, L"/prog/Materials/地质图片/地质.残积土.残积土.jpg");
    dialogs::TextureChoice chosen;
    chosen.path = L"/图片/砂岩.jpg";
    chosen.scale = L"45";
    chosen.type = 1;
    EXPECT_EQ(dialogs::ConfirmTextureChoice(config, chosen), TextureVerdict::eAccept);
    const dialogs::TextureChoice back = dialogs::ReadTextureChoice(config, L"/prog/");
    EXPECT_EQ(back.path, chosen.path);
    EXPECT_EQ(back.scale, L"45");
    EXPECT_EQ(back.type, 1);
    fs::remove_all(dir);
}

TEST(SkyBoxes, OnlyFoldersAreListedAndAVanishedOneGivesNoFolder)
{
    const fs::path dir = scratch("sky");
    const fs::path boxes = dir / "resources" / "SkyBox";
    fs::create_directories(boxes / "晴天");
    fs::create_directories(boxes / "Dusk");
    writeFile(boxes / "readme.txt", "x");
    const std::wstring program = dir.wstring() + L"/";
    EXPECT_EQ(dialogs::ListSkyBoxes(program), (std::vector<std::wstring>{L"Dusk", L"晴天"}));
    EXPECT_EQ(dialogs::SkyBoxFolder(program, L"晴天"), program + L"resources/SkyBox/晴天/");
    EXPECT_EQ(dialogs::SkyBoxFolder(program, L"readme.txt"), L"");
    EXPECT_EQ(dialogs::SkyBoxFolder(program, L".."), L"");
    fs::remove_all(boxes / "Dusk");
    EXPECT_EQ(dialogs::SkyBoxFolder(program, L"Dusk"), L"");
    // No sky box folder at all: an empty list.
    EXPECT_TRUE(dialogs::ListSkyBoxes(program + L"nothing/").empty());
    fs::remove_all(dir);
}
