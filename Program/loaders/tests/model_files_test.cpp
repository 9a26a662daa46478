// Model files drawn by the graphics module: DXF and FBX files become one
// entity keeping the path, oblique-photography folders one entity per tile
// file; paths the entity cannot keep are refused.
#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/LoadFile.h"

#include <GeoModelLoader.h>
#include <VySpModelFiles.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <resbuf.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <cstdio>
#include <set>
#include <string>

using namespace orvista;

namespace {

// Samples installed on the system, not part of the tests; the test that needs them is skipped when
// they are absent.
const std::wstring kSamples = L"/usr/share/assimp/models/";

class MessageHost : public ShapeLoadHost {
public:
    // Stored as caption, colon, text, the reverse of the parameter order, so expected strings must
    // start with the caption.
    void message(const CString& text, const CString& caption) override
    {
        messages.push_back(std::wstring(caption.GetString()) + L":" + text.GetString());
    }
    std::vector<std::wstring> messages;
};

// Each test gets an empty model and a folder of its own from the base class, which erases the
// entities and removes the folder afterwards.
class ModelFiles : public ScratchLoadTest {
protected:
    ModelFiles() : ScratchLoadTest(L"/tmp/orv_model_files_") {}
    // Writes the same few bytes whatever the extension, enough for tests that check paths and
    // entities rather than geometry.
    static bool touch(const std::wstring& path)
    {
        FILE* f = std::fopen(vyplat::wideToUtf8(path).c_str(), "wb");
        if (!f)
            return false;
        std::fputs("0\nEOF\n", f);
        // Buffered text may reach the disk only on closing, so a failed write can show up here.
        return std::fclose(f) == 0;
    }
    // Goes through VyDbEntity because these entities are not the triangle meshes that the base
    // class's guidOf reads. If the cast fails, the GUID and the name come back empty.
    static std::wstring baseGuid(const DbObjectId& id, std::wstring* name = nullptr)
    {
        CString p[5];
        // The order is GUID, code, name, shown name, type code, hence index 0 for the GUID and 2
        // for the name.
        if (auto* e = VyDbEntity::cast(id.objectPtr()))
            e->GetBaseProperties(p[0], p[1], p[2], p[3], p[4]);
        if (name)
            *name = p[2].GetString();
        return p[0].GetString();
    }
    static std::wstring xdataText(const DbObjectId& id, const wchar_t* application)
    {
        auto* e = VyDbEntity::cast(id.objectPtr());
        const resbuf* value = e ? e->xData(application) : nullptr;
        // The type is checked before the text is read. A missing entity, missing data, another
        // type and null text all give an empty string.
        return value && value->type == kResbufText && value->value.text ? value->value.text : L"";
    }
    static std::wstring layerName(const DbObjectId& id)
    {
        auto* e = VyDbEntity::cast(id.objectPtr());
        return e && e->layer() ? e->layer() : L"";
    }

    MessageHost messages;
};

// The attributes of the item tree's elements: root first, then its items.
std::vector<std::map<std::string, std::string>> treeAttributes(const std::wstring& xml)
{
    std::vector<std::map<std::string, std::string>> out;
    pugi::xml_document doc;
    // XML that does not parse gives an empty list, so callers check the size before indexing.
    if (!doc.load_string(vyplat::wideToUtf8(xml).c_str()))
        return out;
    const auto take = [&out](const pugi::xml_node& n) {
        std::map<std::string, std::string> a;
        for (const pugi::xml_attribute& x : n.attributes())
            a[x.name()] = x.value();
        out.push_back(a);
    };
    // The root takes index 0, so item i of the tree is at i + 1. Only direct Item children follow;
    // deeper ones are not collected.
    take(doc.child("root"));
    for (const pugi::xml_node& item : doc.child("root").children("Item"))
        take(item);
    return out;
}

} // namespace

TEST_F(ModelFiles, DxfAndFbxFilesBecomeOneEntityKeepingThePath)
{
    const std::wstring dxf = kSamples + L"DXF/wuson.dxf", fbx = kSamples + L"FBX/box.fbx";
    if (!vyplat::pathExists(dxf) || !vyplat::pathExists(fbx))
        GTEST_SKIP() << "the public DXF and FBX samples (assimp-testmodels) are not installed";
    std::set<std::wstring> guids;
    // The same path is loaded twice so that the set of GUIDs shows whether each load makes a new
    // one.
    for (int round = 0; round < 2; ++round) {
        const LoadResult d = BimLoadFile().LoadFile(host, dxf);
        ASSERT_EQ(d.ids.size(), 1u) << vyplat::wideToUtf8(d.error);
        auto* entity = VySpDxf::cast(d.ids[0].objectPtr());
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->model().modelPath, dxf);
        EXPECT_EQ(entity->GetEntColor(), 0xFFF8F8ul);
        std::wstring name;
        const std::wstring guid = baseGuid(d.ids[0], &name);
        EXPECT_EQ(name, L"wuson");
        guids.insert(guid);
        // A group named after the file with one entity item, both without a
        // layer.
        const auto tree = treeAttributes(d.xml);
        ASSERT_EQ(tree.size(), 2u);
        EXPECT_EQ(tree[0].at("Name"), "wuson");
        // at() throws when the attribute is missing, so this requires Layer to be present and
        // empty.
        EXPECT_EQ(tree[0].at("Layer"), "");
        EXPECT_EQ(tree[1].at("Layer"), "");
        EXPECT_EQ(vyplat::utf8ToWide(tree[1].at("ID")), guid);
    }
    // The same file twice: two entities, two GUIDs.
    EXPECT_EQ(guids.size(), 2u);

    const LoadResult f = BimLoadFile().LoadFile(host, fbx);
    ASSERT_EQ(f.ids.size(), 1u) << vyplat::wideToUtf8(f.error);
    auto* entity = VySpFbx::cast(f.ids[0].objectPtr());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->model().modelPath, fbx);
    // Compared with a freshly constructed entity: loading must leave the FBX default colour as it
    // is.
    EXPECT_EQ(entity->GetEntColor(), VySpFbx().GetEntColor());
    // Two entities from the DXF rounds and one from the FBX file.
    EXPECT_EQ(ModelSpaceEntities().size(), 3u);
}

TEST_F(ModelFiles, PathsTheEntityCannotKeepAreRefused)
{
    // Paths of 255 UTF-16 units fit; one more, or characters outside the
    // basic plane counting twice, do not.
    const std::wstring dir = folder + L"/" + std::wstring(200, L'd');
    ASSERT_TRUE(vyplat::makeFolderPath(dir));
    const auto named = [&dir](size_t units, const std::wstring& ext) {
        // Takes off the folder, the slash and the extension. For a folder of 230 units, 255 - 230
        // - 1 - 4 leaves a stem of 20. The total must exceed those parts, or the unsigned
        // subtraction wraps.
        const size_t stem = units - dir.size() - 1 - ext.size();
        return dir + L"/" + std::wstring(stem, L'x') + ext;
    };
    const std::wstring fits = named(255, L".dxf"), over = named(256, L".dxf");
    const std::wstring wide = dir + L"/" + std::wstring(20, L'\U0001F600') + L".fbx";
    // 1 for the slash, 20 characters of two units each, and 4 for the extension make 45.
    ASSERT_EQ(vyplat::wideToUtf16(wide).size(), dir.size() + 45);
    // All three files exist, so a refusal of the last two comes from the path's length and not
    // from a missing file.
    for (const std::wstring& p : {fits, over, wide})
        ASSERT_TRUE(touch(p));
    const LoadResult ok = BimLoadFile().LoadFile(host, fits);
    ASSERT_EQ(ok.ids.size(), 1u) << vyplat::wideToUtf8(ok.error);
    EXPECT_EQ(VySpDxf::cast(ok.ids[0].objectPtr())->model().modelPath, fits);
    // The last two were never created: a missing file, and a path ending in a slash.
    for (const std::wstring& p : {over, wide, folder + L"/missing.fbx", folder + L"/a.dxf/"}) {
        const LoadResult r = BimLoadFile().LoadFile(host, p);
        EXPECT_TRUE(r.ids.empty());
        EXPECT_TRUE(r.xml.empty());
        EXPECT_FALSE(r.error.empty());
    }
    // Only the path that fits has left an entity.
    EXPECT_EQ(ModelSpaceEntities().size(), 1u);
}

// A folder counts as a tile when it holds an .osgb file bearing the folder's own name, and the
// search goes on below a tile.
TEST_F(ModelFiles, TileFoldersAtAnyDepthBecomeTileEntities)
{
    const std::wstring site = folder + L"/site";
    for (const wchar_t* sub : {L"/A/B", L"/C", L"/D"})
        ASSERT_TRUE(vyplat::makeFolderPath(site + sub));
    // The folder itself and A and B are tiles; C holds a tile file of
    // another name, D nothing.
    for (const wchar_t* file : {L"/site.osgb", L"/A/A.osgb", L"/A/B/B.osgb", L"/C/other.osgb"})
        ASSERT_TRUE(touch(site + file));

    // Without the layer the tiles keep the default one.
    const LoadResult plain = BimLoadFile().LoadFolder(messages, site, 0);
    ASSERT_EQ(plain.ids.size(), 3u) << vyplat::wideToUtf8(plain.error);
    for (const DbObjectId& id : plain.ids)
        EXPECT_NE(layerName(id), L"倾斜影像");
    // Clears the first load's tiles before the folder is loaded again.
    eraseAll();

    // The layer is made through one host and the tiles are loaded through the other, so both must
    // work on the same database.
    ASSERT_FALSE(GetOrCreateLayer(host.database(), L"倾斜影像").isNull());
    // The trailing slash must change neither the name "site" nor the stored paths, which are
    // compared below with a single slash.
    const LoadResult r = BimLoadFile().LoadFolder(messages, site + L"/", 0);
    ASSERT_EQ(r.ids.size(), 3u) << vyplat::wideToUtf8(r.error);
    std::set<std::wstring> names, paths;
    const auto tree = treeAttributes(r.xml);
    // The root and three tiles.
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0].at("Name"), "倾斜影像");
    for (size_t i = 0; i < r.ids.size(); ++i) {
        // Tiles use the same entity class as DXF files.
        auto* tile = VySpDxf::cast(r.ids[i].objectPtr());
        ASSERT_NE(tile, nullptr);
        paths.insert(tile->model().modelPath);
        EXPECT_EQ(layerName(r.ids[i]), L"倾斜影像");
        // The GUID is found in the index and the extended data, not in the
        // entity's own GUID property.
        const std::wstring guid = xdataText(r.ids[i], L"ID");
        EXPECT_EQ(messages.findEntity(CString(guid)), r.ids[i]);
        EXPECT_TRUE(baseGuid(r.ids[i]).empty());
        names.insert(xdataText(r.ids[i], L"名称"));
        // The tree's items must come in the same order as the returned ids.
        EXPECT_EQ(vyplat::utf8ToWide(tree[i + 1].at("ID")), guid);
        EXPECT_EQ(vyplat::utf8ToWide(tree[i + 1].at("Name")), xdataText(r.ids[i], L"名称"));
        EXPECT_EQ(tree[i + 1].at("Type"), "Entity");
    }
    // Compared as sets, so the order in which folders are visited is left open.
    EXPECT_EQ(names, (std::set<std::wstring>{L"site", L"A", L"B"}));
    EXPECT_EQ(paths, (std::set<std::wstring>{site + L"/site.osgb", site + L"/A/A.osgb",
                                             site + L"/A/B/B.osgb"}));
    // Loads without manual placement must not show the user a message.
    EXPECT_TRUE(messages.messages.empty());

    // Placed by hand: the user is told, the tiles stay.
    BimLoadFile byHand;
    byHand.m_nPlacementMode = 3;
    // Starting at A finds A and B only.
    const LoadResult manual = byHand.LoadFolder(messages, site + L"/A", 0);
    EXPECT_EQ(manual.ids.size(), 2u);
    EXPECT_EQ(messages.messages, std::vector<std::wstring>{L"模型定位方式:手动-单点-旋转-比例"});

    // A folder without tiles adds nothing and says why.
    const LoadResult none = BimLoadFile().LoadFolder(messages, site + L"/C", 0);
    EXPECT_TRUE(none.ids.empty());
    EXPECT_FALSE(none.error.empty());
}
