/*
 * Exercises MaterialBrowser on a small catalogue in a temporary folder: its menus and list, edits
 * to a material, adding pictures, and stored settings. The browser works on the fixture's
 * catalogue itself, so the tests make a change through the browser and check it in the catalogue's
 * Json, in the files on disk or in a second browser. The fixture fills the catalogue in memory,
 * and its file first appears when a browser call saves it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MaterialBrowser.h"
#include "test_files.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

using namespace Matterel;

namespace {

std::string u8(const std::wstring& w) { return vyplat::wideToUtf8(w); }

// Gives each test its own folder tree and seven materials with fixed IDs, so that expected rows
// can be written as K1 to K7.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"matbrowser-");
        ASSERT_FALSE(m_dir.empty());
        m_root = m_dir + L"/Materials/";
        for (const wchar_t* sub : {L"2.0", L"Photo/1/Mats", L"Textures/1/Mats"})
            ASSERT_TRUE(vyplat::makeFolderPath(m_root + sub));
        m_catalogue.reset(new MaterialCatalogue(m_root));
        // No catalogue file exists yet, so this yields an empty object that the loop can fill by
        // key.
        m_catalogue->Load();
        // K6 has only two pieces, K5 holds Latin letters for the case test, and K4 and K7 share a
        // category, which gives it two subcategories.
        for (const auto& [key, name] :
             std::vector<std::pair<std::string, std::wstring>>{{"K1", L"通用.木材.橡木"},
                                                               {"K2", L"通用.石材.花岗岩"},
                                                               {"K3", L"地质.岩石.砂岩"},
                                                               {"K4", L"建筑.墙.砖"},
                                                               {"K5", L"装饰.面.Oak"},
                                                               {"K6", L"两段.名称"},
                                                               {"K7", L"建筑.门.木门"}}) {
            Json::Value m(Json::objectValue);
            m["ID"] = key;
            m[u8(L"名称")] = u8(name);
            m[u8(L"贴图")] = key + ".jpg";
            m_catalogue->Materials()[key] = m;
        }
    }
    void TearDown() override { vyplat::removeFolderTree(m_dir); }

    static void write(const std::wstring& p, const std::string& bytes)
    {
        testfiles::write(p, bytes);
    }
    static std::string read(const std::wstring& p) { return testfiles::read(p); }
    static std::vector<std::string> ids(const std::vector<MaterialRow>& rows)
    {
        std::vector<std::string> out;
        for (const MaterialRow& r : rows)
            out.push_back(r.id);
        return out;
    }
    // Copies bytes; the window layer re-encodes through its image classes.
    static bool copyBytes(const std::wstring& from, const std::wstring& to)
    {
        return vyplat::writeFileAtomically(to, read(from));
    }

    std::wstring m_dir, m_root;
    std::unique_ptr<MaterialCatalogue> m_catalogue;
};

using Ids = std::vector<std::string>;

} // namespace

TEST_F(BrowserTest, MenusAndTheListFollowCategorySubcategoryAndSearch)
{
    // The browser refers to the fixture's catalogue, so later changes to m_catalogue show in its
    // rows.
    MaterialBrowser browser(*m_catalogue);
    std::vector<std::pair<int, std::wstring>> menu;
    for (const MaterialMenuItem& i : browser.CategoryMenu())
        menu.emplace_back(i.id, i.text);
    // 通用 and 地质 count up from 37121, while 建筑 and 装饰, first seen at K4 and K5, count down from
    // 37374.
    EXPECT_EQ(menu, (std::vector<std::pair<int, std::wstring>>{{37120, L"<所有>"},
                                                               {37121, L"通用"},
                                                               {37122, L"地质"},
                                                               {37374, L"建筑"},
                                                               {37373, L"装饰"}}));

    // Two-piece names are never listed.
    EXPECT_EQ(ids(browser.Rows()), (Ids{"K1", "K2", "K3", "K4", "K5", "K7"}));
    const MaterialRow first = browser.Rows().front();
    EXPECT_EQ(first.category, L"通用");
    EXPECT_EQ(first.subcategory, L"木材");
    EXPECT_EQ(first.display, L"橡木");

    ASSERT_TRUE(browser.ChooseCategory(37374));
    EXPECT_EQ(ids(browser.Rows()), (Ids{"K4", "K7"}));
    const auto sub = browser.SubcategoryMenu();
    ASSERT_EQ(sub.size(), 3u);
    // Subcategory IDs count down as well: 墙 from K4 has 37294 and 门 from K7 has 37293.
    EXPECT_EQ(sub[1].id, 37294);
    EXPECT_EQ(sub[1].text, L"墙");
    EXPECT_EQ(sub[2].id, 37293);
    ASSERT_TRUE(browser.ChooseSubcategory(37293));
    EXPECT_EQ(ids(browser.Rows()), Ids{"K7"});
    // An ID that stands for nothing is refused and leaves the earlier choice, 门, in place.
    EXPECT_FALSE(browser.ChooseSubcategory(37000));
    EXPECT_EQ(browser.Subcategory(), L"门");

    // Back to every category: the subcategory chosen before no longer counts.
    ASSERT_TRUE(browser.ChooseCategory(37120));
    // Were 门 still applied, only K7 would be left; six is the seven materials less two-piece K6.
    EXPECT_EQ(browser.Rows().size(), 6u);

    // The search looks anywhere in the whole name, case-sensitively.
    const struct {
        const wchar_t* text;
        Ids expected;
    } searches[] = {
        {L"木", {"K1", "K7"}}, {L"通用.石", {"K2"}}, {L"oak", {}}, {L"Oak", {"K5"}}, {L"名称", {}}};
    // "木" is found in K1's subcategory and in K7's last piece, and "通用.石" runs across a full stop,
    // so the full name is searched and not just the displayed part. "名称" occurs only in K6, which
    // is not listed.
    for (const auto& s : searches) {
        browser.SetSearchText(s.text);
        EXPECT_EQ(ids(browser.Rows()), s.expected) << u8(s.text);
    }
    browser.SetSearchText(L"");

    // A new name with fewer than three pieces leaves the list at once.
    ASSERT_TRUE(browser.Rename("K2", L"花岗岩"));
    EXPECT_TRUE(m_catalogue->Modified());
    EXPECT_EQ(ids(browser.Rows()), (Ids{"K1", "K3", "K4", "K5", "K7"}));
    EXPECT_FALSE(browser.Rename("nope", L"a.b.c"));
}

TEST_F(BrowserTest, ColourAndPictureEdits)
{
    MaterialBrowser browser(*m_catalogue);
    ASSERT_TRUE(browser.SetColour("K1", 0x123456));
    // The lowest byte comes first: 0x56 is 86, 0x34 is 52 and 0x12 is 18.
    EXPECT_EQ((*m_catalogue).Materials()["K1"][u8(L"颜色")].asString(), "86,52,18");
    // Looks the value up anew at each call, so it sees what SetPicture has just stored.
    auto picture = [&] {
        return vyplat::utf8ToWide(m_catalogue->Materials()["K1"][u8(L"贴图")].asString());
    };
    const struct {
        int imageType;
        const wchar_t* value;
        bool changed;
        const wchar_t* stored;
    } cases[] = {
        {0, L"K1.jpg  ", false, L"K1.jpg"}, // the same name, trailing blanks aside
        {0, L"new.jpg ", true, L"new.jpg"},    {0, L"", true, L"默认贴图.jpg"},
        {1, L"wood.png", true, L"wood-T.png"}, // textures shown: the texture's name
        {1, L"noext", true, L"noext-T."},
    };
    // The cases build on each other, as each starts from the picture that the one before stored.
    // The first must therefore run while K1 still has "K1.jpg", or it would count as a change.
    for (const auto& c : cases) {
        m_catalogue->SetImageType(c.imageType);
        EXPECT_EQ(browser.SetPicture("K1", c.value), c.changed) << u8(c.value);
        EXPECT_EQ(picture(), c.stored) << u8(c.value);
    }
    EXPECT_FALSE(browser.SetPicture("none", L"x.jpg"));
    EXPECT_FALSE(browser.SetColour("none", 0));
}

TEST_F(BrowserTest, AddingPicturesNamesThemAndAsksAboutDuplicates)
{
    MaterialBrowser browser(*m_catalogue);
    const std::wstring photos = m_catalogue->PhotoFolder();
    write(m_dir + L"/plain.jpg", "plain");
    write(m_dir + L"/地质.岩石.页岩.jpg", "shale");
    int asked = 0;
    std::wstring question;
    // The inner lambda takes yes by value because that parameter is gone by the time the browser
    // asks; the counter and the question outlive it and are held by reference.
    auto answer = [&](bool yes) {
        return [&, yes](const std::wstring& text, const std::wstring& caption) {
            ++asked;
            question = text;
            EXPECT_EQ(caption, L"提示");
            return yes;
        };
    };

    // "plain" has too few pieces for the list, so it gets the prefix 通用.自定义., while the second
    // name already has three and is kept. The file that does not exist is passed over without a
    // question.
    const auto added = browser.AddPictures(
        {m_dir + L"/plain.jpg", m_dir + L"/地质.岩石.页岩.jpg", m_dir + L"/gone.jpg"},
        answer(false), copyBytes);
    EXPECT_EQ(added, (std::vector<std::wstring>{photos + L"通用.自定义.plain.jpg",
                                                photos + L"地质.岩石.页岩.jpg"}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(read(photos + L"通用.自定义.plain.jpg"), "plain");
    Json::Value m;
    ASSERT_TRUE(m_catalogue->FindByName(u8(L"通用.自定义.plain"), m));
    EXPECT_EQ(m[u8(L"贴图")].asString(), u8(L"通用.自定义.plain.jpg"));
    // Seven from the fixture and two added.
    EXPECT_EQ(m_catalogue->Materials().size(), 9u);
    EXPECT_FALSE(m_catalogue->Modified()); // saved
    // A second catalogue reads the file independently, which shows that the whole content was
    // saved and not just that the mark was cleared.
    MaterialCatalogue onDisk(m_root);
    ASSERT_EQ(onDisk.Load(), CatalogueStatus::eOk);
    EXPECT_EQ(onDisk.Materials(), m_catalogue->Materials());

    // With a category and subcategory chosen, those name the picture.
    ASSERT_TRUE(browser.ChooseCategory(37374));
    ASSERT_TRUE(browser.ChooseSubcategory(37294));
    write(m_dir + L"/brick.jpg", "brick");
    EXPECT_EQ(browser.AddPictures({m_dir + L"/brick.jpg"}, answer(false), copyBytes),
              std::vector<std::wstring>{photos + L"建筑.墙.brick.jpg"});

    // The same picture again: one question for both; No changes nothing.
    write(m_dir + L"/plain.jpg", "plain, newer");
    // With 建筑.墙 still chosen, plain.jpg would be named after that category and would not clash.
    // Going back to all categories brings the same target name as the first time.
    browser.ChooseCategory(37120);
    // A copy, so the comparisons below see whether anything in the catalogue changed.
    const Json::Value before = m_catalogue->Materials();
    EXPECT_TRUE(browser
                    .AddPictures({m_dir + L"/plain.jpg", m_dir + L"/地质.岩石.页岩.jpg"},
                                 answer(false), copyBytes)
                    .empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, L"发现2个重名文件，点击‘是’降覆盖这些文件，点击‘否’忽略这些文件。");
    EXPECT_EQ(m_catalogue->Materials(), before);
    EXPECT_EQ(read(photos + L"通用.自定义.plain.jpg"), "plain");
    // Yes copies over the old pictures and adds no material.
    EXPECT_EQ(browser.AddPictures({m_dir + L"/plain.jpg"}, answer(true), copyBytes).size(), 1u);
    EXPECT_EQ(read(photos + L"通用.自定义.plain.jpg"), "plain, newer");
    EXPECT_EQ(m_catalogue->Materials(), before);

    // A picture already in the folder under its own name is left alone.
    EXPECT_TRUE(
        browser.AddPictures({photos + L"通用.自定义.plain.jpg"}, answer(true), copyBytes).empty());
    // One question for the No run and one for the Yes run; the last call, whose source is its own
    // target, asked nothing.
    EXPECT_EQ(asked, 2);
}

TEST_F(BrowserTest, SettingsPersistAndStaleIdsChooseNothing)
{
    {
        MaterialBrowser browser(*m_catalogue);
        ASSERT_TRUE(browser.ChooseCategory(37374));
        ASSERT_TRUE(browser.ChooseSubcategory(37293));
        // The line break is there to test the ini file: written as it stands, "[PARA]" would begin
        // a line and read as a section heading. Both characters come back as blanks.
        browser.SetSearchText(L"木\r\n[PARA]");
        browser.SetViewStyle(1);
        browser.SetCurrentIndex(5);
        m_catalogue->SetImageType(1);
        ASSERT_TRUE(browser.SaveSettings());
    }
    // Put back to 0 so that the 1 expected below can only come from the stored settings.
    m_catalogue->SetImageType(0);
    MaterialBrowser back(*m_catalogue);
    back.LoadSettings();
    EXPECT_EQ(back.Category(), L"建筑");
    EXPECT_EQ(back.Subcategory(), L"门");
    EXPECT_EQ(back.SearchText(), L"木  [PARA]");
    EXPECT_EQ(back.ViewStyle(), 1);
    EXPECT_EQ(m_catalogue->ImageType(), 1);
    EXPECT_EQ(m_catalogue->PictureFolder(-1), m_root + L"Textures/1/Mats/");
    // A stored row past the list selects the first row.
    EXPECT_EQ(back.ClampedIndex(2), 0);
    // The argument is the number of rows: the stored index 5 is the last of six, but lies outside
    // two.
    EXPECT_EQ(back.ClampedIndex(6), 5);
    // With no rows there is nothing to select, hence -1 and not 0.
    EXPECT_EQ(back.ClampedIndex(0), -1);

    // Categories changed since: a stored id names whatever category now
    // stands at its place, or nothing.
    m_catalogue->Materials().removeMember("K4");
    m_catalogue->Materials().removeMember("K7");
    MaterialBrowser moved(*m_catalogue);
    moved.LoadSettings();
    // With 建筑 gone, 装饰 is the first to count down and takes 37374, the stored category ID. Its
    // only subcategory has 37294, so the stored 37293 matches nothing and falls back to all.
    EXPECT_EQ(moved.Category(), L"装饰");
    EXPECT_EQ(moved.Subcategory(), L"<所有>");
    // K5 was the last material in a category numbered downwards, so 37374 now names nothing.
    m_catalogue->Materials().removeMember("K5");
    MaterialBrowser stale(*m_catalogue);
    stale.LoadSettings();
    EXPECT_EQ(stale.Category(), L"<所有>");
    EXPECT_EQ(stale.Rows().size(), 0u); // the stored search text "木  [PARA]" still applies
    // No settings file: the defaults.
    vyplat::removeFile(m_catalogue->SettingsPath());
    MaterialBrowser fresh(*m_catalogue);
    fresh.LoadSettings();
    EXPECT_EQ(fresh.CategoryId(), 37120);
    EXPECT_EQ(fresh.SubcategoryId(), 37123);
    EXPECT_EQ(fresh.SearchText(), L"");
    EXPECT_EQ(fresh.CurrentIndex(), 0);
}
