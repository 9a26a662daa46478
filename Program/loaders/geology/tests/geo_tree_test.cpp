// The classification tree's data and the properties pane's groups: item
// trees read from and written to XML, records, entity links, and the
// property rows of an entity with their edits.
#include <pugixml.hpp>

#include <mutex>

#include "ClassTreeCommands.h"
#include "EntityPropertyData.h"
#include "ViewTreeData.h"
#include "OrvTesting.h"
#include "geo_test_support.h"

namespace {

class GeoTreeTest : public GeoTest {
protected:
    void SetUp() override
    {
        GeoTest::SetUp();
        previous = vydbSetDocumentLink(&document);
    }
    void TearDown() override
    {
        vydbSetDocumentLink(previous);
        GeoTest::TearDown();
    }
    GeoTestMesh* addMesh(const CString& guid, const CString& name)
    {
        auto* e = new GeoTestMesh();
        e->SetBaseProperties(guid, L"N-" + name, name, name, L"T");
        DbObjectId id;
        EXPECT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
        e->close();
        byGuid[guid] = id;
        return e;
    }
    void link(CViewTreeData& tree)
    {
        tree.findEntity = [this](const CString& guid) {
            auto it = byGuid.find(guid);
            return it == byGuid.end() ? DbObjectId() : it->second;
        };
    }
    // The entities of three models: a geology body G1 and two parts S1, S2.
    void addThreeModelsEntities()
    {
        addMesh(L"G1", L"体");
        addMesh(L"S1", L"零件");
        addMesh(L"S2", L"零件二");
    }
    // The three models' texts loaded one after the other: the geology model
    // "工程" (its category GM holding G1), then the parts "零件" (S, S1) and
    // "零件二" (T, S2), which join it.
    static void loadThreeModels(CViewTreeData& tree)
    {
        tree.LoadTreeXml(L"<root ID='G' Type='Node' Name='工程'><Item ID='GM' ParentID='G' "
                         L"Type='Node' Name='工程地质模型'><Item ID='G1' ParentID='GM' "
                         L"Type='Entity' Name='体'/></Item></root>");
        tree.LoadTreeXml(L"<root ID='S' Type='Node' Name='零件' Layer=''><Item ID='S1' "
                         L"ParentID='S' Type='Entity' Name='零件' Layer=''/></root>");
        tree.LoadTreeXml(L"<root ID='T' Type='Node' Name='零件二' Layer=''><Item ID='S2' "
                         L"ParentID='T' Type='Entity' Name='零件二' Layer=''/></root>");
    }

    TestDocumentLink document; // opening entities needs a current document
    VyDbDocumentLink* previous = nullptr;
    std::map<CString, DbObjectId> byGuid;
};

const wchar_t* const kCommon =
    L"<?xml version=\"1.0\"?><root Category='CommonTree' ID='R' Name='工程'>"
    L"<Item ID='E1' Name='粉质黏土' Type='Entity' Number='Q4' ParentID='R'/>"
    L"<Item Name='无编号'><Item ID='N2' Name='内层' Type='Node' IsHide='1'/></Item>"
    L"<Item ID='N3' Name='显示' Type='Node' IsHide='yes'/></root>";

TEST_F(GeoTreeTest, CommonTreeIsReadWithImagesChecksAndRecords)
{
    CViewTreeData tree;
    link(tree);
    addMesh(L"E1", L"old");
    tree.LoadTreeXml(L"<root ID='X' Name='先前'/>"); // no children: nothing added
    EXPECT_TRUE(tree.topItems().empty());
    tree.LoadTreeXml(L"<root Category='CommonTree' ID='A' Name='A'><Item ID='B' Name='B'/></root>");
    tree.LoadTreeXml(kCommon); // a Category empties the tree first
    ASSERT_EQ(tree.topItems().size(), 1u);
    const ViewTreeItem* root = tree.topItems()[0].get();
    EXPECT_EQ(root->text, CString(L"工程"));
    EXPECT_EQ(root->image, 0);
    EXPECT_TRUE(root->expanded);
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(root->children[0]->image, 1);
    EXPECT_TRUE(root->children[0]->checked);
    EXPECT_EQ(root->children[0]->common->m_bEntity, 1);
    // An item without ID is not shown; its child hangs under the root.
    EXPECT_EQ(root->children[1]->text, CString(L"内层"));
    EXPECT_FALSE(root->children[1]->checked);
    EXPECT_EQ(root->children[1]->image, 0);
    EXPECT_TRUE(root->children[2]->checked); // IsHide other than "1"
    EXPECT_EQ(tree.commonRecords().size(), 4u);
    // The entity named by an item takes its number and name.
    GeoTestMesh* e = dynamic_cast<GeoTestMesh*>(byGuid[L"E1"].objectPtr());
    EXPECT_EQ(e->GetEntNumber(), CString(L"Q4"));
    EXPECT_EQ(e->GetEntName(), CString(L"粉质黏土"));
    EXPECT_EQ(e->GetEntTypeCode(), CString(L"T"));
    // Without Category the text is merged below the first top item.
    tree.LoadTreeXml(L"<root ID='M' Name='合并'><Item ID='M1' Name='子'/></root>");
    EXPECT_EQ(tree.topItems().size(), 1u);
    EXPECT_EQ(root->children.back()->text, CString(L"合并"));
    EXPECT_EQ(tree.FindItemById(L"M1")->text, CString(L"子"));
    EXPECT_EQ(tree.FindItemById(L""), nullptr);
    EXPECT_EQ(tree.FindItemById(L"none"), nullptr);
}

TEST_F(GeoTreeTest, CommonTreeIsWrittenWithEntityAttributesAndCheckState)
{
    CViewTreeData tree;
    EXPECT_NE(tree.GetCommonTreeXml().Find(L"<root Category=\"CommonTree\"/>"), -1);
    link(tree);
    GeoTestMesh* e = addMesh(L"E1", L"体");
    e->SetEntColor(0x0000FFul);
    e->setTransparency(30, 1);
    tree.LoadTreeXml(kCommon);
    tree.FindItemById(L"N3")->checked = false;
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(u(tree.GetCommonTreeXml()).c_str()));
    pugi::xml_node root = d.child("root");
    EXPECT_STREQ(root.attribute("Category").value(), "CommonTree");
    EXPECT_STREQ(root.attribute("ID").value(), "R");
    pugi::xml_node entity = root.find_child_by_attribute("Item", "ID", "E1");
    EXPECT_STREQ(entity.attribute("Type").value(), "Entity");
    EXPECT_STREQ(entity.attribute("Name").value(), "粉质黏土");
    EXPECT_EQ(entity.attribute("Color").as_uint(), 255u);
    EXPECT_EQ(entity.attribute("Transparency").as_uint(), 30u);
    EXPECT_STREQ(root.find_child_by_attribute("Item", "ID", "N3").attribute("IsHide").value(), "1");
    // The written text reads back into the same shape.
    CViewTreeData again;
    again.LoadTreeXml(tree.GetCommonTreeXml());
    ASSERT_EQ(again.topItems().size(), 1u);
    EXPECT_EQ(again.topItems()[0]->children.size(), 3u);
    EXPECT_FALSE(again.FindItemById(L"N3")->checked);
}

// A project's index is the written tree read back: every attribute written
// for a category comes back, the type code included, and is written again
// as it was.
TEST_F(GeoTreeTest, EveryCategoryAttributeSurvivesAWriteAndARead)
{
    const wchar_t* const text =
        L"<root Category='CommonTree' ID='R' Name='工程' Layer='L0' Number='P-1' "
        L"TypeCode='GC' ExtAttribute='&lt;Ext a=&quot;1&quot;/&gt;'>"
        L"<Item ID='C1' Name='地层' Type='Node' Layer='岩层' Number='7' IsHide='1' "
        L"TypeCode='010203' ExtAttribute='x'/>"
        L"<Item ID='C2' Name='钻孔' Type='Node' TypeCode=''/></root>";
    CViewTreeData first;
    first.LoadTreeXml(text);
    const std::string written = u(first.GetCommonTreeXml());
    CViewTreeData second;
    second.LoadTreeXml(first.GetCommonTreeXml());
    EXPECT_EQ(u(second.GetCommonTreeXml()), written);

    const struct {
        const char* id;
        const char* typeCode;
        const char* number;
        const char* layer;
        const char* isHide;
    } expected[] = {
        {"R", "GC", "P-1", "L0", "0"}, {"C1", "010203", "7", "岩层", "1"}, {"C2", "", "", "", "0"}};
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(written.c_str()));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const ViewTreeItem* item = second.FindItemById(CString(vyplat::utf8ToWide(e.id).c_str()));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->common, nullptr);
        EXPECT_EQ(u(item->common->m_strTypeCode), e.typeCode);
        EXPECT_EQ(u(item->common->m_strNumber), e.number);
        EXPECT_EQ(u(item->common->m_strLayer), e.layer);
        pugi::xml_node node = std::string(e.id) == "R"
                                  ? d.child("root")
                                  : d.child("root").find_child_by_attribute("Item", "ID", e.id);
        ASSERT_TRUE(node);
        EXPECT_STREQ(node.attribute("TypeCode").value(), e.typeCode);
        EXPECT_STREQ(node.attribute("Number").value(), e.number);
        EXPECT_STREQ(node.attribute("IsHide").value(), e.isHide);
    }
    EXPECT_EQ(u(second.FindItemById(L"R")->common->m_strExtAttribute), "<Ext a=\"1\"/>");
}

// Trees of object-database files name the layer LayerName and the
// extension text ExAttribute: the classification reads either name.
TEST_F(GeoTreeTest, EitherNameOfTheLayerAndTheExtensionTextReads)
{
    CViewTreeData tree;
    tree.LoadTreeXml(L"<root ID='R' Name='文件' Type='Node' ExAttribute='&lt;a/&gt;'>"
                     L"<root><Item ID='N' Name='构筑物' Type='Node' LayerName='构筑物模型' "
                     L"ExAttribute='附加'/><Item ID='M' Name='其他' Type='Node' Layer='甲' "
                     L"LayerName='乙' ExtAttribute='丙' ExAttribute='丁'/></root></root>");
    const struct {
        const wchar_t* id;
        const char* layer;
        const char* ext;
    } expected[] = {{L"R", "", "<a/>"}, {L"N", "构筑物模型", "附加"}, {L"M", "甲", "丙"}};
    for (const auto& e : expected) {
        const ViewTreeItem* item = tree.FindItemById(e.id);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->common, nullptr);
        EXPECT_EQ(u(item->common->m_strLayer), e.layer);
        EXPECT_EQ(u(item->common->m_strExtAttribute), e.ext);
    }
}

TEST_F(GeoTreeTest, GeologyTreeKeepsTypesLayersAndTheCaret)
{
    CViewTreeData tree;
    tree.InsertTreeXml(L"<root ID='G' Name='地质' Type='4294967295' Layer='GeoCut,岩层'>"
                       L"<Item ID='G1' Name='可见' Type='2'/><Item ID='G2' Name='隐藏' IsHide='1'/>"
                       L"</root>");
    ASSERT_NE(tree.rootItem(), nullptr);
    EXPECT_TRUE(tree.rootItem()->expanded);
    EXPECT_EQ(tree.rootItem()->geo->m_nType, -1);
    EXPECT_EQ(tree.rootItem()->geo->m_strLayer, CString(L"GeoCut,岩层"));
    EXPECT_EQ(tree.caret()->text, CString(L"可见")); // last visible item read
    EXPECT_EQ(tree.FindItemById(L"G1")->geo->m_nType, 2);
    tree.FindItemById(L"G1")->text = L"改名";
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(u(tree.GetGeoTreeXml()).c_str()));
    pugi::xml_node root = d.child("root");
    EXPECT_STREQ(root.attribute("Category").value(), "GeoTree");
    EXPECT_STREQ(root.attribute("Type").value(), "4294967295");
    EXPECT_STREQ(root.attribute("LayerName").value(), "GeoCut,岩层");
    EXPECT_STREQ(root.child("Item").attribute("Name").value(), "改名");
    EXPECT_STREQ(root.last_child().attribute("IsHide").value(), "1");
    // The written tree reads back with its layer lists.
    CViewTreeData again;
    again.InsertTreeXml(tree.GetGeoTreeXml());
    ASSERT_NE(again.FindItemById(L"G"), nullptr);
    EXPECT_EQ(again.FindItemById(L"G")->geo->m_strLayer, CString(L"GeoCut,岩层"));
    tree.ClearGeoTree();
    EXPECT_TRUE(tree.topItems().empty());
    EXPECT_TRUE(tree.geoRecords().empty());
    EXPECT_EQ(tree.rootItem(), nullptr);
}

TEST_F(GeoTreeTest, EntityIdsAreCollectedAndPickedEntitiesSelectTheirItems)
{
    CViewTreeData tree;
    link(tree);
    addMesh(L"E1", L"a");
    addMesh(L"E2", L"b");
    addMesh(L"E3", L"c");
    addMesh(L"E4", L"d");
    tree.LoadTreeXml(L"<root Category='CommonTree' ID='R' Name='工程'>"
                     L"<Item ID='C' Name='类' Type='Node' IsHide='1'>"
                     L"<Item ID='E1' Name='a' Type='Entity'/>"
                     L"<Item ID='E2' Name='b' Type='Entity' IsHide='1'/></Item>"
                     L"<Item ID='E3' Name='c' Type='Entity'/></root>");
    ViewTreeItem* category = tree.FindItemById(L"C");
    ASSERT_NE(category, nullptr);
    // The category's own set comes before the entity its ID would name.
    category->common->m_setEntityIds = {byGuid[L"E4"], byGuid[L"E3"]};
    std::vector<DbObjectId> ids{byGuid[L"E4"]}; // not emptied first
    EXPECT_EQ(tree.CollectCommonEntityIds(ids, category, 0), 5);
    const std::vector<DbObjectId> all{byGuid[L"E4"], std::min(byGuid[L"E3"], byGuid[L"E4"]),
                                      std::max(byGuid[L"E3"], byGuid[L"E4"]), byGuid[L"E1"],
                                      byGuid[L"E2"]};
    EXPECT_EQ(ids, all);
    // Checked only: the unchecked category gives nothing of its own, its
    // checked child still does.
    ids.clear();
    EXPECT_EQ(tree.CollectCommonEntityIds(ids, category, 1), 1);
    EXPECT_EQ(ids, std::vector<DbObjectId>{byGuid[L"E1"]});
    ids.clear();
    EXPECT_EQ(tree.CollectCommonEntityIds(ids, tree.topItems()[0].get(), 1), 2);

    // The first record whose set holds an entity is selected for it; the
    // item's own ID is not looked at.
    tree.FindItemById(L"E3")->common->m_setEntityIds = {byGuid[L"E3"]};
    tree.SelectEntityItems({byGuid[L"E3"]});
    ASSERT_EQ(tree.selection().size(), 1u);
    EXPECT_EQ(tree.selection()[0], category);
    EXPECT_EQ(tree.caret(), category);
    tree.SelectEntityItems({byGuid[L"E1"]});
    EXPECT_TRUE(tree.selection().empty());
    // Picked in the view: an entity no set holds finds the item of its GUID.
    tree.SelectItemsOfEntities({byGuid[L"E1"], byGuid[L"E4"]});
    ASSERT_EQ(tree.selection().size(), 2u);
    EXPECT_EQ(tree.selection()[0], category);
    EXPECT_EQ(tree.selection()[1]->text, CString(L"a"));

    // Geology items link through their own IDs only.
    CViewTreeData geo;
    link(geo);
    geo.InsertTreeXml(L"<root ID='G' Name='地质'><Item ID='E2' Name='b'/>"
                      L"<Item ID='E3' Name='c' IsHide='1'/></root>");
    ids.clear();
    EXPECT_EQ(geo.CollectGeoEntityIds(ids, geo.rootItem(), 0), 2);
    EXPECT_EQ(ids, (std::vector<DbObjectId>{byGuid[L"E2"], byGuid[L"E3"]}));
}

TEST_F(GeoTreeTest, CategoriesAreAddedRenamedAndGiveTheGeologyRoot)
{
    CViewTreeData tree;
    int guids = 0;
    tree.newGuid = [&guids] { return CString(L"NEW-") + CString(std::to_wstring(++guids)); };
    // No caret: a top-level category of the layer "其他模型".
    ViewTreeItem* top = tree.AddCategory();
    EXPECT_EQ(top->parent, nullptr);
    EXPECT_EQ(top->common->m_strLayer, CString(L"其他模型"));
    EXPECT_TRUE(top->common->m_strParentID.IsEmpty());
    tree.LoadTreeXml(L"<root ID='R' Name='交付'><Item ID='D' Name='成果' Type='Node' "
                     L"Layer='数字化交付成果'/></root>");
    tree.setCaret(tree.FindItemById(L"D"));
    ViewTreeItem* added = tree.AddCategory();
    EXPECT_EQ(added->parent, tree.FindItemById(L"D"));
    EXPECT_EQ(added->text, CString(L"新建类别"));
    EXPECT_EQ(added->common->m_strLayer, CString(L"数字化交付成果"));
    EXPECT_EQ(added->common->m_strParentID, CString(L"D"));
    EXPECT_EQ(added->common->m_strID, CString(L"NEW-2"));
    EXPECT_EQ(added->common->m_bEntity, 0);
    EXPECT_TRUE(added->checked);
    EXPECT_EQ(tree.caret(), added);
    // Renaming: empty keeps the label, a text reaches the written tree.
    EXPECT_FALSE(tree.EndLabelEdit(added, L""));
    EXPECT_EQ(added->text, CString(L"新建类别"));
    EXPECT_TRUE(tree.EndLabelEdit(added, L"断层"));
    EXPECT_EQ(added->common->m_strName, CString(L"断层"));
    EXPECT_NE(tree.GetCommonTreeXml().Find(L"Name=\"断层\""), -1);

    // The geology root repeats the common root; without Layer the list
    // names the engineering-geology model, whose subtree is the detail.
    CViewTreeData geo;
    geo.CreateGeoRootItem(L"<root ID='P' Name='工程'><Item ID='X' Layer='其他模型'/>"
                          L"<Item ID='Y' Layer='工程地质模型' Name='工'/></root>");
    ASSERT_EQ(geo.topItems().size(), 1u);
    const GeoTreeNodeData* r = geo.topItems()[0]->geo;
    EXPECT_EQ(r->m_strLayer, CString(L"GeoCut,工程地质模型"));
    EXPECT_EQ(r->m_nType, -1);
    EXPECT_TRUE(geo.topItems()[0]->checked);
    EXPECT_NE(r->m_strSubXml.Find(L"ID=\"Y\""), -1);
    EXPECT_EQ(r->m_strSubXml.Find(L"ID=\"X\""), -1);
    EXPECT_EQ(geo.rootItem(), nullptr);
    geo.CreateGeoRootItem(L"<root Name='无编号'/>"); // no ID: nothing
    geo.CreateGeoRootItem(L"<root");                 // no XML: nothing
    EXPECT_EQ(geo.topItems().size(), 1u);
}

// The pane's tree commands: where each may run and what it says otherwise.
TEST(ClassTreeCommands, RunOnlyWhereThePaneAllowsThemWithTheirWarnings)
{
    const CString none, onlyIntegrated(L"您只能在'集成展示'模型目录下进行此操作。"),
        choose(L"请选择要删除的目录。");
    const struct {
        int command, kind;
        bool selection;
        CString warning;
    } cases[] = {
        {kCmdNewItem, kTreeIntegrated, false, none}, // top level without a chosen item
        {kCmdNewItem, kTreeIntegrated, true, none},
        {kCmdNewItem, kTreeGeology, true, onlyIntegrated},
        {kCmdNewItem, kTreeMonitoring, true, onlyIntegrated},
        {kCmdDeleteDirectory, kTreeIntegrated, true, none},
        {kCmdDeleteDirectory, kTreeIntegrated, false, choose},
        {kCmdDeleteDirectory, kTreeGeology, false, onlyIntegrated}, // the kind is told first
        {kCmdDeleteDirectory, kTreeMonitoring, true, onlyIntegrated},
        {kCmdMoveTop, kTreeGeology, true, none},
        {kCmdMoveDown, kTreeMonitoring, false, none},
        {kCmdRename, kTreeIntegrated, true, none},
        {kCmdHide, kTreeIntegrated, true, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassTreeCommandWarning(c.command, c.kind, c.selection), c.warning)
            << c.command << " in " << c.kind << (c.selection ? " with" : " without")
            << " a selection";
    EXPECT_EQ(CString(kClassTreeConfirmDelete),
              CString(L"您确定要删除目录吗？（不可恢复）。确定请点击'是'。"));
    EXPECT_EQ(CString(kClassTreeWarningCaption), CString(L"警告"));
    EXPECT_EQ(CString(kClassTreeParentIntoChild), CString(L"父目录不能拖拽到子目录下。"));
    // Moves work in the geology tree while it is shown, else in the
    // integrated tree, with the keys of the tree's own reordering.
    EXPECT_TRUE(ClassTreeMovesGeologyTree(kTreeGeology));
    EXPECT_FALSE(ClassTreeMovesGeologyTree(kTreeIntegrated));
    EXPECT_FALSE(ClassTreeMovesGeologyTree(kTreeMonitoring));
    EXPECT_EQ(ClassTreeMoveKey(kCmdMoveTop), 36u);
    EXPECT_EQ(ClassTreeMoveKey(kCmdMoveUp), 38u);
    EXPECT_EQ(ClassTreeMoveKey(kCmdMoveDown), 40u);
    EXPECT_EQ(ClassTreeMoveKey(kCmdMoveBottom), 35u);
    EXPECT_EQ(ClassTreeMoveKey(kCmdNewItem), 0u);
}

namespace {

const wchar_t* const kEditTree =
    L"<root Category='CommonTree' ID='R' Name='工程'>"
    L"<Item ID='A' Name='甲' Type='Node'><Item ID='A1' Name='甲一' Type='Node'>"
    L"<Item ID='E1' Name='体1' Type='Entity' ParentID='A1'/></Item></Item>"
    L"<Item ID='B' Name='乙' Type='Node'><Item ID='E2' Name='体2' Type='Entity' ParentID='B' "
    L"IsHide='1'/></Item>"
    L"<Item ID='C' Name='丙' Type='Node'/></root>";

std::wstring labels(const ViewTreeItem* parent)
{
    std::wstring out;
    for (const auto& child : parent->children)
        out += child->text.GetString();
    return out;
}

} // namespace

TEST_F(GeoTreeTest, MovesReorderSiblingsWithTheirBranches)
{
    const struct {
        const wchar_t* item;
        unsigned key;
        bool moved;
        const wchar_t* order;
    } cases[] = {
        {L"B", CViewTreeData::kKeyHome, true, L"乙甲丙"},
        {L"B", CViewTreeData::kKeyEnd, true, L"甲丙乙"},
        {L"B", CViewTreeData::kKeyUp, true, L"乙甲丙"},
        {L"B", CViewTreeData::kKeyDown, true, L"甲丙乙"},
        {L"A", CViewTreeData::kKeyUp, true, L"甲乙丙"},   // the first stays first
        {L"C", CViewTreeData::kKeyDown, true, L"甲乙丙"}, // the last stays last
        {L"A", CViewTreeData::kKeyEnd, true, L"乙丙甲"},
        {L"C", CViewTreeData::kKeyHome, true, L"丙甲乙"},
        {L"B", 13u, false, L"甲乙丙"}, // not a move key
        {L"", CViewTreeData::kKeyUp, false, L"甲乙丙"},
    };
    for (const auto& c : cases) {
        CViewTreeData tree;
        tree.LoadTreeXml(kEditTree);
        ViewTreeItem* item = tree.FindItemById(c.item);
        EXPECT_EQ(tree.MoveItem(item, c.key), c.moved) << c.item << " " << c.key;
        const ViewTreeItem* root = tree.topItems()[0].get();
        EXPECT_EQ(labels(root), c.order) << c.item << " " << c.key;
        if (c.moved) {
            EXPECT_EQ(tree.caret(), item);
        }
        // The branch moves with its item, and the written tree follows.
        ViewTreeItem* a = tree.FindItemById(L"A");
        ASSERT_EQ(labels(a), L"甲一");
        ASSERT_EQ(labels(a->children[0].get()), L"体1");
        CViewTreeData again;
        again.LoadTreeXml(tree.GetCommonTreeXml());
        EXPECT_EQ(labels(again.topItems()[0].get()), c.order);
    }
    // A geology tree reorders the same way.
    CViewTreeData geo;
    geo.InsertTreeXml(L"<root ID='G' Name='地质'><Item ID='G1' Name='一'/><Item ID='G2' "
                      L"Name='二'/></root>");
    EXPECT_TRUE(geo.MoveItem(geo.FindItemById(L"G2"), CViewTreeData::kKeyUp));
    EXPECT_EQ(labels(geo.rootItem()), L"二一");
}

TEST_F(GeoTreeTest, DropsMoveOrMergeBranchesAndRefuseAFolderIntoItsOwnBranch)
{
    using Drop = CViewTreeData::DropResult;
    const struct {
        const wchar_t* source;
        const wchar_t* target;
        Drop result;
        const wchar_t* rootOrder;
    } cases[] = {
        {L"A", L"A", Drop::kNothing, L"甲乙丙"},
        {L"A1", L"A", Drop::kNothing, L"甲乙丙"}, // onto its own parent
        {L"A", L"", Drop::kNothing, L"甲乙丙"},   // onto no item
        {L"A", L"A1", Drop::kIntoDescendant, L"甲乙丙"},
        {L"A", L"E1", Drop::kIntoDescendant, L"甲乙丙"},
        {L"B", L"C", Drop::kMoved, L"甲丙"},
        {L"A1", L"R", Drop::kMoved, L"甲乙丙甲一"},
    };
    for (const auto& c : cases) {
        CViewTreeData tree;
        tree.LoadTreeXml(kEditTree);
        const size_t records = tree.commonRecords().size();
        EXPECT_EQ(tree.DropItem(tree.FindItemById(c.source), tree.FindItemById(c.target)), c.result)
            << c.source << " onto " << c.target;
        EXPECT_EQ(labels(tree.topItems()[0].get()), c.rootOrder)
            << c.source << " onto " << c.target;
        EXPECT_EQ(tree.commonRecords().size(), records);
    }

    // An entity dropped on another group belongs to it in the written tree:
    // its ParentID names the group now holding it.
    CViewTreeData tree;
    link(tree);
    addMesh(L"E2", L"体2");
    tree.LoadTreeXml(kEditTree);
    ASSERT_EQ(tree.DropItem(tree.FindItemById(L"E2"), tree.FindItemById(L"C")), Drop::kMoved);
    EXPECT_EQ(labels(tree.FindItemById(L"C")), L"体2");
    EXPECT_TRUE(tree.FindItemById(L"C")->expanded);
    EXPECT_FALSE(tree.FindItemById(L"E2")->checked); // the check state travels with it
    pugi::xml_document d;
    ASSERT_TRUE(d.load_string(u(tree.GetCommonTreeXml()).c_str()));
    pugi::xml_node entity = d.select_node("//Item[@ID='E2']").node();
    ASSERT_TRUE(entity);
    EXPECT_STREQ(entity.parent().attribute("ID").value(), "C");
    EXPECT_STREQ(entity.attribute("ParentID").value(), "C");

    // A folder with children onto a folder of the same label: the children
    // join the target and the dragged folder goes with its record.
    CViewTreeData merge;
    merge.LoadTreeXml(kEditTree);
    merge.LoadTreeXml(L"<root ID='A2' Name='甲' Type='Node'><Item ID='E3' Name='体3' "
                      L"Type='Entity' ParentID='A2'/></root>");
    ViewTreeItem* root = merge.topItems()[0].get();
    ASSERT_EQ(labels(root), L"甲乙丙甲");
    const size_t records = merge.commonRecords().size();
    merge.setSelection({merge.FindItemById(L"A2")});
    ASSERT_EQ(merge.DropItem(merge.FindItemById(L"A2"), merge.FindItemById(L"A")), Drop::kMerged);
    EXPECT_EQ(labels(root), L"甲乙丙");
    EXPECT_EQ(labels(merge.FindItemById(L"A")), L"甲一体3");
    EXPECT_EQ(merge.FindItemById(L"A2"), nullptr);
    EXPECT_EQ(merge.FindItemById(L"E3")->common->m_strParentID, CString(L"A"));
    EXPECT_EQ(merge.commonRecords().size(), records - 1);
    EXPECT_TRUE(merge.selection().empty());
    // A folder without children onto one of the same label simply moves.
    merge.LoadTreeXml(L"<root><Item ID='C2' Name='丙' Type='Node'/></root>");
    EXPECT_EQ(merge.DropItem(merge.FindItemById(L"C2"), merge.FindItemById(L"C")), Drop::kMoved);
    EXPECT_EQ(labels(merge.FindItemById(L"C")), L"丙");
}

TEST_F(GeoTreeTest, DeletingABranchAnswersAllItsEntitiesAndDropsItsRecords)
{
    CViewTreeData tree;
    link(tree);
    addMesh(L"E1", L"体1");
    addMesh(L"E2", L"体2");
    tree.LoadTreeXml(kEditTree);
    ViewTreeItem* b = tree.FindItemById(L"B");
    b->common->m_setEntityIds = {byGuid[L"E1"]};
    tree.setSelection({tree.FindItemById(L"E2"), tree.FindItemById(L"C")});
    const size_t records = tree.commonRecords().size();
    // The hidden entity of the branch is answered too.
    EXPECT_EQ(tree.DeleteBranch(b), (std::vector<DbObjectId>{byGuid[L"E1"], byGuid[L"E2"]}));
    EXPECT_EQ(tree.commonRecords().size(), records - 2);
    EXPECT_EQ(labels(tree.topItems()[0].get()), L"甲丙");
    EXPECT_EQ(tree.FindItemById(L"E2"), nullptr);
    ASSERT_EQ(tree.selection().size(), 1u); // what was chosen elsewhere stays chosen
    EXPECT_EQ(tree.selection()[0]->text, CString(L"丙"));
    // The entity of the deleted item no longer selects anything.
    tree.SelectItemsOfEntities({byGuid[L"E2"]});
    EXPECT_TRUE(tree.selection().empty());
    EXPECT_EQ(tree.GetCommonTreeXml().Find(L"乙"), -1);
    // A group without entities goes without answering any; a null item
    // does nothing.
    EXPECT_TRUE(tree.DeleteBranch(tree.FindItemById(L"C")).empty());
    EXPECT_TRUE(tree.DeleteBranch(nullptr).empty());
    EXPECT_EQ(labels(tree.topItems()[0].get()), L"甲");
    // The whole tree: the caret and the geology root go with it.
    CViewTreeData geo;
    geo.InsertTreeXml(L"<root ID='G' Name='地质'><Item ID='G1' Name='一'/></root>");
    ASSERT_NE(geo.caret(), nullptr);
    geo.DeleteBranch(geo.rootItem());
    EXPECT_TRUE(geo.topItems().empty());
    EXPECT_TRUE(geo.geoRecords().empty());
    EXPECT_EQ(geo.caret(), nullptr);
    EXPECT_EQ(geo.rootItem(), nullptr);
}

// The loaders' texts: the first model's root becomes the top item and later
// models join it. Unloading takes the first model out with its entities and
// keeps the models loaded after it, the first of them as the new top item.
TEST_F(GeoTreeTest, UnloadingTakesTheFirstModelAndKeepsTheLaterOnes)
{
    CViewTreeData tree;
    link(tree);
    addThreeModelsEntities();
    EXPECT_TRUE(tree.UnloadFirstModel().empty()); // nothing loaded
    loadThreeModels(tree);
    ASSERT_EQ(tree.topItems().size(), 1u);
    const ViewTreeItem* top = tree.topItems()[0].get();
    EXPECT_EQ(top->text, CString(L"工程"));
    EXPECT_TRUE(top->modelRoot);
    EXPECT_EQ(labels(top), L"工程地质模型零件零件二");
    EXPECT_TRUE(top->children[1]->modelRoot);
    EXPECT_FALSE(top->children[0]->modelRoot);

    EXPECT_EQ(tree.UnloadFirstModel(), (std::vector<DbObjectId>{byGuid[L"G1"]}));
    ASSERT_EQ(tree.topItems().size(), 1u);
    top = tree.topItems()[0].get();
    EXPECT_EQ(top->text, CString(L"零件"));
    EXPECT_EQ(labels(top), L"零件零件二");
    EXPECT_EQ(tree.FindItemById(L"S2")->parent->parent, top);
    EXPECT_EQ(tree.FindItemById(L"G1"), nullptr);
    EXPECT_EQ(tree.commonRecords().size(), 4u);
    // The written tree starts at the new top item.
    EXPECT_NE(tree.GetCommonTreeXml().Find(L"零件二"), -1);
    EXPECT_EQ(tree.GetCommonTreeXml().Find(L"工程"), -1);

    EXPECT_EQ(tree.UnloadFirstModel(), (std::vector<DbObjectId>{byGuid[L"S1"]}));
    EXPECT_EQ(tree.topItems()[0]->text, CString(L"零件二"));
    EXPECT_EQ(tree.UnloadFirstModel(), (std::vector<DbObjectId>{byGuid[L"S2"]}));
    EXPECT_TRUE(tree.topItems().empty());
    EXPECT_TRUE(tree.commonRecords().empty());
}

// Unloading the model of a chosen item: a later model goes alone, whether
// its group or one of its items is chosen; an item of the first model takes
// the first model, the later ones staying.
TEST_F(GeoTreeTest, UnloadingAChosenItemTakesItsModelOnly)
{
    CViewTreeData tree;
    link(tree);
    addThreeModelsEntities();
    loadThreeModels(tree);
    EXPECT_EQ(tree.ModelOf(nullptr), nullptr);
    EXPECT_TRUE(tree.UnloadModel(nullptr).empty());
    // The second model's group chosen: it goes, the first and third stay.
    EXPECT_EQ(tree.ModelOf(tree.FindItemById(L"S1")), tree.FindItemById(L"S"));
    EXPECT_EQ(tree.UnloadModel(tree.FindItemById(L"S")), (std::vector<DbObjectId>{byGuid[L"S1"]}));
    ASSERT_EQ(tree.topItems().size(), 1u);
    EXPECT_EQ(labels(tree.topItems()[0].get()), L"工程地质模型零件二");
    EXPECT_NE(tree.FindItemById(L"G1"), nullptr);
    // The third model's entity item chosen: its model goes.
    EXPECT_EQ(tree.UnloadModel(tree.FindItemById(L"S2")), (std::vector<DbObjectId>{byGuid[L"S2"]}));
    EXPECT_EQ(labels(tree.topItems()[0].get()), L"工程地质模型");
    // A category of the first model chosen: the first model goes.
    EXPECT_EQ(tree.ModelOf(tree.FindItemById(L"GM")), tree.topItems()[0].get());
    EXPECT_EQ(tree.UnloadModel(tree.FindItemById(L"GM")), (std::vector<DbObjectId>{byGuid[L"G1"]}));
    EXPECT_TRUE(tree.topItems().empty());

    // With all three loaded again, the first model's category chosen: the
    // later models stay, the first of them the new top item.
    loadThreeModels(tree);
    EXPECT_EQ(tree.UnloadModel(tree.FindItemById(L"GM")), (std::vector<DbObjectId>{byGuid[L"G1"]}));
    ASSERT_EQ(tree.topItems().size(), 1u);
    EXPECT_EQ(tree.topItems()[0]->text, CString(L"零件"));
}

// A project's index keeps the tree as written: read back into an empty tree,
// the models that had joined the first one are still models of their own, so
// unloading the first model keeps them and each goes alone.
TEST_F(GeoTreeTest, AWrittenTreeReadBackKeepsItsLaterModels)
{
    CViewTreeData tree;
    link(tree);
    addThreeModelsEntities();
    loadThreeModels(tree);
    const CString written = tree.GetCommonTreeXml();

    CViewTreeData reopened;
    link(reopened);
    reopened.LoadTreeXml(written);
    ASSERT_EQ(reopened.topItems().size(), 1u);
    const ViewTreeItem* top = reopened.topItems()[0].get();
    EXPECT_TRUE(top->modelRoot);
    EXPECT_FALSE(reopened.FindItemById(L"GM")->modelRoot);
    EXPECT_TRUE(reopened.FindItemById(L"S")->modelRoot);
    EXPECT_TRUE(reopened.FindItemById(L"T")->modelRoot);
    // Written again, the text is the same.
    EXPECT_EQ(reopened.GetCommonTreeXml(), written);

    EXPECT_EQ(reopened.ModelOf(reopened.FindItemById(L"S2")), reopened.FindItemById(L"T"));
    EXPECT_EQ(reopened.UnloadModel(reopened.FindItemById(L"GM")),
              (std::vector<DbObjectId>{byGuid[L"G1"]}));
    ASSERT_EQ(reopened.topItems().size(), 1u);
    EXPECT_EQ(reopened.topItems()[0]->text, CString(L"零件"));
    EXPECT_EQ(labels(reopened.topItems()[0].get()), L"零件零件二");
    EXPECT_EQ(reopened.UnloadModel(reopened.FindItemById(L"S2")),
              (std::vector<DbObjectId>{byGuid[L"S2"]}));
    EXPECT_EQ(labels(reopened.topItems()[0].get()), L"零件");
}

TEST_F(GeoTreeTest, CheckOperationsReachBranchesAncestorsOrOneItem)
{
    CViewTreeData tree;
    tree.LoadTreeXml(kEditTree);
    ViewTreeItem* root = tree.topItems()[0].get();
    tree.CheckBranch(root, false);
    EXPECT_FALSE(tree.FindItemById(L"E1")->checked);
    tree.CheckWithParents(tree.FindItemById(L"A1"));
    EXPECT_TRUE(root->checked);
    EXPECT_TRUE(tree.FindItemById(L"A")->checked);
    EXPECT_TRUE(tree.FindItemById(L"A1")->checked);
    EXPECT_FALSE(tree.FindItemById(L"E1")->checked); // below is left alone
    EXPECT_FALSE(tree.FindItemById(L"B")->checked);
    tree.CheckBranch(tree.FindItemById(L"B"), true);
    EXPECT_TRUE(tree.FindItemById(L"E2")->checked);
    tree.CheckOnly(tree.FindItemById(L"E2"));
    EXPECT_FALSE(root->checked);
    EXPECT_FALSE(tree.FindItemById(L"B")->checked);
    EXPECT_TRUE(tree.FindItemById(L"E2")->checked);
    EXPECT_EQ(tree.caret(), tree.FindItemById(L"E2"));
    tree.CheckBranch(nullptr, true);
    tree.CheckOnly(nullptr);
    EXPECT_EQ(tree.caret(), tree.FindItemById(L"E2"));
}

TEST_F(GeoTreeTest, LoadedModelTreeShowsItsEntities)
{
    // The loader's text merged into a tree: every entity item finds its
    // entity through the GUID index.
    GeoTestHost host;
    std::vector<DbObjectId> ids;
    GeoModelLoader loader(host);
    const CString xml = loader.LoadGeologyModel(w(model(1.215)), ids);
    CViewTreeData tree;
    tree.findEntity = [&](const CString& guid) {
        auto it = host.guids.find(guid);
        return it == host.guids.end() ? DbObjectId() : it->second;
    };
    tree.LoadTreeXml(L"<root Category='CommonTree' ID='P' Name='项目'><Item ID='S' Name='模型' "
                     L"Type='Node'/></root>");
    tree.LoadTreeXml(xml);
    ViewTreeItem* project = tree.topItems()[0]->children.back().get();
    EXPECT_EQ(project->text, CString(L"KC-2026-01"));
    int linked = 0;
    for (const auto& r : tree.commonRecords())
        if (!tree.findEntity(r->m_strID).isNull())
            ++linked;
    EXPECT_EQ(linked, 14);
    // The terrain item starts unchecked.
    ViewTreeItem* survey = project->children[0].get();
    EXPECT_EQ(survey->text, CString(L"勘察模型"));
    EXPECT_FALSE(survey->children.back()->checked);
}

TEST_F(GeoTreeTest, PropertyGroupsAndEdits)
{
    GeoTestMesh* e = addMesh(L"E1", L"体");
    e->SetExtProperties({L"基本属性", L"其他", L"其他"},
                        {{L"地层编号"}, {L"颜色"}, {L"颜色", L"x"}},
                        {{L"Q4"}, {L"黄"}, {L"灰", L"1"}});
    const DbObjectId id = byGuid[L"E1"];
    std::vector<PropertyGroup> groups;
    ASSERT_TRUE(EntityPropertyGroups(id, groups));
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, CString(L"常规"));
    EXPECT_EQ(groups[0].rows[0].value, CString(L"N-体"));
    EXPECT_EQ(groups[0].rows[2].itemData, 105);
    EXPECT_EQ(groups[1].rows[0].value, CString(L"Q4"));
    EXPECT_FALSE(EntityPropertyGroups(DbObjectId(), groups));
    EXPECT_TRUE(groups.empty());

    // An edit reaches every group of that name; the row name decides first.
    ASSERT_TRUE(ApplyPropertyEdit(id, L"其他", L"x", L"2"));
    ASSERT_TRUE(ApplyPropertyEdit(id, L"基本属性", L"名称", L"新名"));
    ASSERT_TRUE(ApplyPropertyEdit(id, L"常规", L"透明度", L"95")); // refused
    ASSERT_TRUE(ApplyPropertyEdit(id, L"常规", L"透明度", L"40"));
    EXPECT_EQ(e->GetEntName(), CString(L"新名"));
    EXPECT_EQ(e->GetEntShowName(), CString(L"新名"));
    EXPECT_EQ(e->transparency(), 40);
    EXPECT_EQ(AddPropertyGroup(id, L"其他"), PropertyChange::kDuplicate);
    EXPECT_EQ(AddPropertyGroup(id, L"新组"), PropertyChange::kDone);
    EXPECT_EQ(AddPropertyItem(id, L"常规", L"a", L"b"), PropertyChange::kNotFound);
    EXPECT_EQ(AddPropertyItem(id, L"其他", L"颜色", L"黄"), PropertyChange::kDone);
    EXPECT_EQ(DeletePropertyItem(id, L"其他", L"颜色", L"黄"), PropertyChange::kDone);
    EXPECT_EQ(DeletePropertyGroup(id, L"其他"), PropertyChange::kDone); // the last one
    std::vector<CString> names;
    std::vector<std::vector<CString>> keys, values;
    e->GetExtProperties(names, keys, values);
    EXPECT_EQ(names, (std::vector<CString>{L"基本属性", L"其他", L"新组"}));
    EXPECT_TRUE(keys[1].empty()); // both 黄 rows gone from the first 其他
    (void)values;

    // Extension attributes of a tree item; unnamed groups are numbered even
    // when they give no group.
    const std::vector<PropertyGroup> ext = ExtAttributeGroups(
        L"<root><Attribute CUN=''/><Attribute><Param KeyName='k' KeyVal='v'/><Param KeyVal='w'/>"
        L"</Attribute><Attribute CUN='地层属性'><Param KeyName='坐标' "
        L"KeyVal='1'/></Attribute></root>");
    ASSERT_EQ(ext.size(), 2u);
    EXPECT_EQ(ext[0].name, CString(L"未定义2"));
    EXPECT_EQ(ext[0].rows.size(), 1u);
    EXPECT_EQ(ext[1].name, CString(L"地层属性"));
    EXPECT_TRUE(ExtAttributeGroups(L"<broken").empty());

    addMesh(L"A", L"甲");
    addMesh(L"B", L"乙");
    const auto sorted = SortEntitiesByName({byGuid[L"A"], byGuid[L"B"]});
    EXPECT_EQ(sorted[0], CString(L"乙") < CString(L"甲") ? byGuid[L"B"] : byGuid[L"A"]);
}

} // namespace
