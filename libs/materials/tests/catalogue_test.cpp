/*
 * Checks the catalogue from name splitting up to the exported functions, mostly against real files
 * in a temporary folder. The name tests need no disk. The others write a catalogue file or
 * pictures, run a MaterialCatalogue on them, and compare its status, its Json and the bytes left
 * behind. Much of the weight lies on what must not happen: a file that failed to load is not
 * overwritten, a failed save keeps its mark, and a deletion does not reach outside the photo
 * folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "MaterialCatalogue.h"
#include "test_files.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

using namespace Matterel;

namespace {

// The same text in two encodings: gbk for bytes in the catalogue file, u8 for values held in the
// Json.
std::string gbk(const std::wstring& w) { return vyplat::wideToAnsi(w); }
std::string u8(const std::wstring& w) { return vyplat::wideToUtf8(w); }

// SetUp creates only the outer folder. The library's own folders are left to makeFolders, because
// some tests need them to be absent.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"matterel-");
        ASSERT_FALSE(m_dir.empty());
        m_root = m_dir + L"/Materials/";
    }
    void TearDown() override { vyplat::removeFolderTree(m_dir); }

    // The library's folders as an installation has them.
    void makeFolders() const
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(vyplat::makeFolderPath(m_root + L"2.0"));
        ASSERT_TRUE(vyplat::makeFolderPath(m_root + L"Photo/1/Mats"));
        ASSERT_TRUE(vyplat::makeFolderPath(m_root + L"Textures/1/Mats"));
    }
    static void write(const std::wstring& p, const std::string& bytes)
    {
        testfiles::write(p, bytes);
    }
    static std::string read(const std::wstring& p) { return testfiles::read(p); }
    static bool exists(const std::wstring& p)
    {
        // A folder of the same name does not count as existing.
        return vyplat::pathKind(p) == vyplat::PathKind::File;
    }

    std::wstring m_dir, m_root;
};

} // namespace

// Only the last full stop of the file name counts, so a name made of several pieces keeps its
// inner ones. The folder "dir.d" shows that a full stop in a folder's name is not taken for an
// extension, and the "C:" path shows that backslashes separate too.
TEST(MatterelNames, PicturesStemsExtensionsAndTextures)
{
    const struct {
        const wchar_t *path, *ext, *stem, *texture;
    } cases[] = {
        {L"a.b.c.jpg", L"jpg", L"a.b.c", L"a.b.c-T.jpg"},
        {L"通用.自定义.x.jpg", L"jpg", L"通用.自定义.x", L"通用.自定义.x-T.jpg"},
        {L"abc", L"", L"abc", L"abc-T."},
        {L"x.abcdefgh", L"abcdefgh", L"x", L"x-T.abcdefgh"},      // 8 characters: an extension
        {L"x.abcdefghi", L"", L"x.abcdefghi", L"x.abcdefghi-T."}, // 9: none
        {L"/some/dir.d/b.png", L"png", L"b", L"b-T.png"},
        {L"C:\\pics\\c.jpg", L"jpg", L"c", L"c-T.jpg"},
        {L"/some/dir.d/file", L"", L"/some/dir.d/file", L"/some/dir.d/file-T."}, // whole path kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileExtension(c.path), c.ext) << u8(c.path);
        EXPECT_EQ(GetFileStem(c.path), c.stem) << u8(c.path);
        EXPECT_EQ(TextureName(c.path), c.texture) << u8(c.path);
    }
}

// The failing rows expect empty parts because a fresh structure is passed in and must stay as it
// was.
TEST(MatterelNames, MaterialNamesSplitIntoTheirParts)
{
    const struct {
        const wchar_t* name;
        bool ok;
        const wchar_t *category, *subcategory, *display;
    } cases[] = {
        {L"通用.木材.橡木", true, L"通用", L"木材", L"橡木"},
        {L"通用.木材.橡木.深色", true, L"通用", L"木材", L"橡木.深色"},
        {L"地质.岩石.地质.岩石.砂岩", true, L"地质", L"岩石", L"砂岩"}, // every occurrence goes
        {L"a..b...c", true, L"a", L"b", L"a..b...c"},                   // no empty pieces
        {L" a . b .c", true, L"a", L"b", L" a . b .c"},                 // trimmed pieces
        {L"通用.橡木", false, L"", L"", L""},
        {L"橡木", false, L"", L"", L""},
        {L"..", false, L"", L"", L""},
    };
    for (const auto& c : cases) {
        MaterialNameParts parts;
        EXPECT_EQ(SplitMaterialName(c.name, parts), c.ok) << u8(c.name);
        EXPECT_EQ(parts.category, c.category) << u8(c.name);
        EXPECT_EQ(parts.subcategory, c.subcategory) << u8(c.name);
        EXPECT_EQ(parts.display, c.display) << u8(c.name);
    }
    // Both kinds of slash are refused, as a stored name may come from either kind of system.
    for (const wchar_t* bad : {L"", L".", L"..", L"a/b.jpg", L"..\\b.jpg", L"../b.jpg"})
        EXPECT_FALSE(IsPlainFileName(bad)) << u8(bad);
    // Begins with two full stops but is an ordinary name: only a name that is exactly ".." is
    // refused.
    EXPECT_TRUE(IsPlainFileName(L"..jpg"));
    EXPECT_TRUE(IsPlainFileName(L"通用.自定义.plain.jpg"));
}

TEST_F(CatalogueTest, AGbkCatalogueReadsWritesAndReadsBackTheSame)
{
    makeFolders();
    // Two-piece names, two equal names, a name written as "\u" escapes by
    // another tool, a picture whose extension is too long to count.
    const std::string file =
        "// materials\r\n{\r\n"
        "   \"B0000000-0000-0000-0000-000000000000\" : { \"ID\" : "
        "\"B0000000-0000-0000-0000-000000000000\", " +
        gbk(L"\"名称\" : \"通用.木材.橡木\", \"贴图\" : \"通用.木材.橡木.jpg\", \"颜色\" : "
            L"\"1,2,3\", \"其他\" : [1, 2] },\r\n") +
        "   \"A0000000-0000-0000-0000-000000000000\" : { \"ID\" : "
        "\"A0000000-0000-0000-0000-000000000000\", " +
        gbk(L"\"名称\" : \"通用.木材.橡木\", \"贴图\" : \"oak2.jpg\" },\r\n") +
        "   \"C0000000-0000-0000-0000-000000000000\" : { \"ID\" : "
        "\"C0000000-0000-0000-0000-000000000000\", " +
        gbk(L"\"名称\" : \"\\u5730\\u8d28.\\u5ca9\\u77f3.\\u7802\\u5ca9\", \"贴图\" : "
            L"\"sand.abcdefghi\" },\r\n") +
        "   \"D0000000-0000-0000-0000-000000000000\" : { \"ID\" : "
        "\"D0000000-0000-0000-0000-000000000000\", " +
        gbk(L"\"名称\" : \"两段.名称\", \"贴图\" : \"two.jpg\" }\r\n}\r\n");
    // The file holds B before A, so that file order and ID order differ in the name lookup below.
    write(m_root + L"2.0/QnPhysicalMaterial.json", file);

    MaterialCatalogue catalogue(m_root);
    ASSERT_EQ(catalogue.Load(), CatalogueStatus::eOk);
    ASSERT_EQ(catalogue.Materials().size(), 4u);
    Json::Value found;
    // Equal names: the ID that sorts first.
    ASSERT_TRUE(catalogue.FindByName(u8(L"通用.木材.橡木"), found));
    // A stands second in the file; it is found first because Json objects iterate in key order.
    EXPECT_EQ(found["ID"].asString(), "A0000000-0000-0000-0000-000000000000");
    // The escaped name reads as the same characters.
    ASSERT_TRUE(catalogue.FindByName(u8(L"地质.岩石.砂岩"), found));
    EXPECT_EQ(found["ID"].asString(), "C0000000-0000-0000-0000-000000000000");
    // Lookup by name also accepts a name of two pieces, which SplitMaterialName would refuse.
    ASSERT_TRUE(catalogue.FindByName(u8(L"两段.名称"), found));
    ASSERT_TRUE(catalogue.FindByPicture("sand.abcdefghi", found));
    // "abcdefghi" has nine characters and so is no extension: the whole name becomes the stem, and
    // nothing follows the last full stop.
    EXPECT_EQ(catalogue.PicturePath(found, 1), m_root + L"Textures/1/Mats/sand.abcdefghi-T.");
    // Exact comparison: case and trailing blanks matter; a miss leaves the output.
    Json::Value untouched("kept");
    EXPECT_FALSE(catalogue.FindByPicture("OAK2.JPG", untouched));
    EXPECT_FALSE(catalogue.FindByName(u8(L"通用.木材.橡木 "), untouched));
    EXPECT_FALSE(catalogue.FindById("a0000000-0000-0000-0000-000000000000", untouched));
    EXPECT_EQ(untouched.asString(), "kept");

    // Copied before saving, to be compared with what a second catalogue reads back.
    const Json::Value before = catalogue.Materials();
    // Nothing was edited, and without the mark Save would return eOk and leave the file unwritten.
    catalogue.SetModified();
    ASSERT_EQ(catalogue.Save(), CatalogueStatus::eOk);
    EXPECT_FALSE(catalogue.Modified());
    const std::string written = read(catalogue.CataloguePath());
    // GBK bytes, not escapes; lines end in CR LF; other members kept.
    EXPECT_NE(written.find(gbk(L"地质.岩石.砂岩")), std::string::npos);
    EXPECT_EQ(written.find("\\u"), std::string::npos);
    EXPECT_NE(written.find("}\r\n"), std::string::npos);
    // With a carriage return before each line feed, two line feeds can never be neighbours.
    EXPECT_EQ(written.find("\n\n"), std::string::npos);
    EXPECT_NE(written.find(gbk(L"\"其他\"")), std::string::npos);

    MaterialCatalogue back(m_root);
    ASSERT_EQ(back.Load(), CatalogueStatus::eOk);
    // Equality of Json values does not take comments into account, so the "// materials" line is
    // not covered by this check.
    EXPECT_EQ(back.Materials(), before);
}

// Load gives different reasons for refusing these files, but Save answers eMalformed to each,
// since it looks only at the refusal mark.
TEST_F(CatalogueTest, AFileThatDoesNotParseIsNeverSavedOver)
{
    makeFolders();
    const std::wstring path = m_root + L"2.0/QnPhysicalMaterial.json";
    // The third case ends in 0xD6, the first byte of a two-byte GBK character whose second byte is
    // absent. The fourth opens 100000 arrays, which a reader without a depth limit might follow
    // until the stack ran out.
    const struct {
        const char* what;
        std::string bytes;
        CatalogueStatus status;
    } cases[] = {
        {"cut short", "{ \"A\" : { \"ID\" : \"A\", \"", CatalogueStatus::eMalformed},
        {"not an object", "[1, 2]", CatalogueStatus::eMalformed},
        {"cut double-byte character", "{ \"A\" : \"\xD6", CatalogueStatus::eBadEncoding},
        {"nested past the reader's bound",
         "{ \"A\" : " + std::string(100000, '[') + std::string(100000, ']') + " }",
         CatalogueStatus::eMalformed},
    };
    for (const auto& c : cases) {
        write(path, c.bytes);
        MaterialCatalogue catalogue(m_root);
        EXPECT_EQ(catalogue.Load(), c.status) << c.what;
        EXPECT_EQ(catalogue.Materials().size(), 0u) << c.what; // nothing half-read
        // Sets the change mark; without it Save would return eOk before it came to the refusal.
        catalogue.AddMaterial(L"通用.自定义.x.jpg");
        EXPECT_EQ(catalogue.Save(), CatalogueStatus::eMalformed) << c.what;
        EXPECT_TRUE(catalogue.Modified()) << c.what; // the change is not lost
        EXPECT_EQ(read(path), c.bytes) << c.what;
    }
}

TEST_F(CatalogueTest, SavesOnlyWhatChangedAndKeepsTheMarkWhenItCannot)
{
    // The constructor creates the root but not "2.0", which is what the eNoFolder case needs.
    MaterialCatalogue catalogue(m_root);
    EXPECT_EQ(catalogue.Load(), CatalogueStatus::eMissing);
    EXPECT_EQ(catalogue.Materials().size(), 0u);
    // Nothing changed: nothing written.
    EXPECT_EQ(catalogue.Save(), CatalogueStatus::eOk);
    EXPECT_FALSE(exists(catalogue.CataloguePath()));
    // No "2.0" folder: not written, still marked.
    const std::string id = catalogue.AddMaterial(L"通用.自定义.plain.jpg");
    // The length of a GUID as text: 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(catalogue.Save(), CatalogueStatus::eNoFolder);
    EXPECT_TRUE(catalogue.Modified());
    makeFolders();
    // Succeeds without a further edit, because the failed attempt left the mark set.
    EXPECT_EQ(catalogue.Save(), CatalogueStatus::eOk);
    EXPECT_FALSE(catalogue.Modified());
    MaterialCatalogue back(m_root);
    ASSERT_EQ(back.Load(), CatalogueStatus::eOk);
    Json::Value m;
    ASSERT_TRUE(back.FindById(id, m));
    EXPECT_EQ(m[u8(L"名称")].asString(), u8(L"通用.自定义.plain"));
    EXPECT_EQ(m[u8(L"贴图")].asString(), u8(L"通用.自定义.plain.jpg"));
    EXPECT_EQ(m["ID"].asString(), id);
}

// A plain file stands where the path needs a folder, so the root can't be created and m_root stays
// empty. From then on the catalogue works in memory only.
TEST_F(CatalogueTest, ARootThatCannotBeMadeIsRefused)
{
    write(m_dir + L"/file", "x");
    MaterialCatalogue catalogue(m_dir + L"/file/Materials");
    EXPECT_EQ(catalogue.LastStatus(), CatalogueStatus::eNoRoot);
    EXPECT_TRUE(catalogue.Root().empty());
    EXPECT_TRUE(catalogue.CataloguePath().empty());
    EXPECT_EQ(catalogue.Load(), CatalogueStatus::eNoRoot);
    // Adding still works without a root; it marks a change, so that Save gets as far as its root
    // check.
    catalogue.AddMaterial(L"a.b.c.jpg");
    EXPECT_EQ(catalogue.Save(), CatalogueStatus::eNoRoot);
    // Nothing went to the drive's root or the working folder.
    EXPECT_FALSE(exists(L"2.0/QnPhysicalMaterial.json"));
    // An empty root is refused before any attempt to create a folder.
    EXPECT_EQ(MaterialCatalogue(L"").LastStatus(), CatalogueStatus::eNoRoot);
}

TEST_F(CatalogueTest, DeletingRemovesOnlyThePicturesItOwnsInThePhotoFolder)
{
    makeFolders();
    MaterialCatalogue catalogue(m_root);
    const std::wstring photos = catalogue.PhotoFolder();
    write(photos + L"own.jpg", "1");
    write(photos + L"shared.jpg", "2");
    // Both files lie outside the photo folder and are the targets that the stored names further
    // down try to reach.
    write(m_root + L"escape.jpg", "3");
    write(m_dir + L"/outside.jpg", "4");
    const std::string own = catalogue.AddMaterial(L"own.jpg");
    const std::string s1 = catalogue.AddMaterial(L"shared.jpg");
    const std::string s2 = catalogue.AddMaterial(L"shared.jpg");
    const std::string up = catalogue.AddMaterial(L"x");
    // Written straight into the Json because AddMaterial keeps only the file name and would drop
    // the folders. From Photo/1/Mats, three steps up lead to the root, where escape.jpg lies.
    catalogue.Materials()[up][u8(L"贴图")] = "../../../escape.jpg";
    const std::string abs = catalogue.AddMaterial(L"y");
    catalogue.Materials()[abs][u8(L"贴图")] = u8(m_dir + L"/outside.jpg");

    EXPECT_TRUE(catalogue.IsPictureShared(s1, "shared.jpg"));
    // The material's own entry is left out of the search, so a picture used by it alone is not
    // shared.
    EXPECT_FALSE(catalogue.IsPictureShared(own, "own.jpg"));
    EXPECT_TRUE(catalogue.RemoveMaterial(own));
    EXPECT_FALSE(exists(photos + L"own.jpg"));
    EXPECT_TRUE(catalogue.RemoveMaterial(s1));
    EXPECT_TRUE(exists(photos + L"shared.jpg")); // still used by s2
    // s2 is now the last material to name the picture, so this time the file goes as well.
    EXPECT_TRUE(catalogue.RemoveMaterial(s2));
    EXPECT_FALSE(exists(photos + L"shared.jpg"));
    // Names that lead out of the folder delete nothing; the material goes.
    EXPECT_TRUE(catalogue.RemoveMaterial(up));
    EXPECT_TRUE(catalogue.RemoveMaterial(abs));
    EXPECT_TRUE(exists(m_root + L"escape.jpg"));
    EXPECT_TRUE(exists(m_dir + L"/outside.jpg"));
    // Its entry went with the first removal, so there is nothing left to remove.
    EXPECT_FALSE(catalogue.RemoveMaterial(own));
    EXPECT_EQ(catalogue.Materials().size(), 0u);
}

// The process catalogue is created once and keeps its root, so the variable must be set and the
// file written before anything calls Instance. The fixture's root is moved to the path that
// DefaultRoot builds from that variable.
TEST_F(CatalogueTest, TheExportsWorkOnTheProcessCatalogue)
{
    ::setenv("CommonProgramFiles", vyplat::toFsPath(m_dir).c_str(), 1);
    m_root = m_dir + L"/Ostrel Shared/QnTavrel/Materials/";
    makeFolders();
    write(m_root + L"2.0/QnPhysicalMaterial.json",
          gbk(L"{ \"K1\" : { \"ID\" : \"K1\", \"名称\" : \"通用.石材.花岗岩\", \"贴图\" : "
              L"\"a.b.c.jpg  \" },"
              L"  \"K2\" : { \"ID\" : \"K2\", \"名称\" : \"通用.石材.无后缀\", \"贴图\" : \"abc\" "
              L"} }"));
    // First use: this call creates the catalogue and loads the file written above.
    MaterialCatalogue& catalogue = MaterialCatalogue::Instance();
    ASSERT_EQ(catalogue.Root(), m_root);

    CString folder;
    GetMaterialsFilePath(folder, 0);
    EXPECT_EQ(folder, CString((m_root + L"Photo/1/Mats/").c_str()));
    catalogue.SetImageType(1);
    // Type -1 stands for the type set on the catalogue, here 1, hence the texture folder.
    GetMaterialsFilePath(folder, -1);
    EXPECT_EQ(folder, CString((m_root + L"Textures/1/Mats/").c_str()));

    const struct {
        int type;
        const wchar_t* key;
        int kind;
        std::wstring expected;
    } cases[] = {
        {0, L"K1", 0, m_root + L"Photo/1/Mats/a.b.c.jpg"}, // trailing blanks dropped
        {1, L"K1", 0, m_root + L"Textures/1/Mats/a.b.c-T.jpg"},
        {-1, L"通用.石材.无后缀", 1, m_root + L"Textures/1/Mats/abc-T."},
        {0, L"K1", 2, L"unchanged"},
        {0, L"none", 0, L"unchanged"},
        {0, L"通用.石材.花岗岩", 0, L"unchanged"}, // a name is no ID
    };
    // The path starts as "unchanged" so that a miss or an unknown search kind can be told from an
    // empty result.
    for (const auto& c : cases) {
        CString path(L"unchanged");
        GetMaterialsFile(path, c.type, CString(c.key), c.kind);
        EXPECT_EQ(path, CString(c.expected.c_str())) << u8(c.key) << " " << c.kind;
    }
    // One value serves all four lookups. The last finds nothing, so it must still hold K2 from the
    // lookup before it.
    Json::Value m;
    FindMaterialByID("K2", m);
    EXPECT_EQ(m["ID"].asString(), "K2");
    FindMaterialByName(u8(L"通用.石材.花岗岩"), m);
    EXPECT_EQ(m["ID"].asString(), "K1");
    FindMaterialByFileName("abc", m);
    EXPECT_EQ(m["ID"].asString(), "K2");
    FindMaterialByFileName("missing", m);
    EXPECT_EQ(m["ID"].asString(), "K2");
}
