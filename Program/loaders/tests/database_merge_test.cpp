// Object-database files merged into the open model: entities copied with
// their layers, GUIDs kept or replaced, the file's trees added once per
// merge with their items following replaced GUIDs.
#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/LoadFile.h"
#include "orvista/Utilities.h"

#include <VyDbDatabase.h>
#include <VyDbLayerTable.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace orvista;

namespace {

// The entity items of a tree, in order.
void entityItems(const std::vector<TreeItem>& items, std::vector<const TreeItem*>& out)
{
    for (const TreeItem& item : items) {
        if (item.type == L"Entity")
            out.push_back(&item);
        entityItems(item.children, out);
    }
}

int layersNamed(VyDbDatabase* db, const wchar_t* name)
{
    VyDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return -1;
    int n = 0;
    for (int i = 0; i < table->records().length(); ++i)
        if (!table->records()[i]->isErased() && CString(table->records()[i]->name()) == name)
            ++n;
    table->close();
    return n;
}

} // namespace

class DatabaseMerge : public LoadTest {
protected:
    // A file of two meshes on two layers whose construction tree names the
    // layer LayerName and the extension text ExAttribute (as the writers
    // of such files do) and holds the geology model's own entry.
    std::wstring writeSource()
    {
        const std::wstring path =
            L"/tmp/orv-merge-" + std::to_wstring(getpid()) + L"-" + std::to_wstring(++s_count);
        LoadMeshData mesh;
        mesh.points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}};
        mesh.triangles = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
        LoadResult r;
        a = AddMeshEntity(host, mesh, {L"甲", L"A1", L"构筑物模型", 0x0000FF, L""}, r);
        mesh.points[1].x = 9;
        b = AddMeshEntity(host, mesh, {L"乙", L"B1", L"其他模型", 0x00FF00, L""}, r);
        guidA = guidOf(a);
        guidB = guidOf(b);
        // One entity is placed by its matrix, as placed models are.
        QnDbEntity* placed = nullptr;
        EXPECT_EQ(vydbOpenQnDbEntity(placed, b, WqDb::kForWrite), Ncad::eOk);
        if (placed) {
            placed->transformBy(QnGeMatrix::translation(QnGeVector(500000.0, 3500000.0, 20.0)));
            placed->close();
        }
        placement = ShapeTest::mesh(b)->GetVyDbShapeEntityMartix();
        const std::wstring construct =
            L"<root><Item ID=\"N1\" Type=\"Node\" Name=\"构筑物\" LayerName=\"构筑物模型\" "
            L"ExAttribute=\"附加\"><Item ID=\"" +
            guidA + L"\" ParentID=\"N1\" Type=\"Entity\" Name=\"甲\"/><Item ID=\"" + guidB +
            L"\" ParentID=\"N1\" Type=\"Entity\" Name=\"乙\"/></Item>"
            L"<Item ID=\"G\" Type=\"Node\" Name=\"地质BIM模型\"/></root>";
        EXPECT_TRUE(
            SetNamedObjectText(host.database(), CString(construct), L"QnTavrel", L"Construct"));
        EXPECT_EQ(host.database()->saveAs((path + L".vyb").c_str()), Ncad::eOk);
        eraseAll();
        host.clearIndex();
        return path + L".vyb";
    }

    static int s_count;
    DbObjectId a, b;
    std::wstring guidA, guidB;
    QnGeMatrix placement;
};

int DatabaseMerge::s_count = 0;

TEST_F(DatabaseMerge, MergingOneFileTwiceReplacesGuidsAndAddsEachTreeOnce)
{
    const std::wstring file = writeSource();
    ASSERT_TRUE(ModelSpaceEntities().empty());
    ASSERT_FALSE(placement == QnGeMatrix());
    BimLoadFile loader;
    std::vector<std::wstring> firstGuids;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const LoadResult r = loader.LoadFile(host, file);
        ASSERT_TRUE(r.error.empty()) << vyplat::wideToUtf8(r.error);
        ASSERT_EQ(r.ids.size(), 2u);
        EXPECT_EQ(ModelSpaceEntities().size(), 2u * (round + 1));
        const std::wstring guids[2] = {guidOf(r.ids[0]), guidOf(r.ids[1])};
        if (round == 0) {
            // Into a model without them the GUIDs stay.
            EXPECT_EQ(guids[0], guidA);
            EXPECT_EQ(guids[1], guidB);
        } else {
            EXPECT_NE(guids[0], guidA);
            EXPECT_NE(guids[1], guidB);
            EXPECT_NE(guids[0], guids[1]);
        }
        // The file's group holds its construction tree once, without the
        // geology model's entry; its items reach this merge's copies.
        std::vector<TreeItem> items;
        ASSERT_TRUE(ParseItemTree(r.xml, items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, GetFileTitle(file));
        ASSERT_EQ(items[0].children.size(), 1u) << vyplat::wideToUtf8(r.xml);
        EXPECT_EQ(items[0].children[0].name, L"构筑物");
        EXPECT_EQ(items[0].children[0].layer, L"构筑物模型");
        EXPECT_EQ(items[0].children[0].extAttribute, L"附加");
        std::vector<const TreeItem*> entities;
        entityItems(items, entities);
        ASSERT_EQ(entities.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(entities[k]->id, guids[k]);
            EXPECT_EQ(host.findEntity(CString(entities[k]->id)), r.ids[k]);
        }
        EXPECT_EQ(r.xml.find(L"地质BIM模型"), std::wstring::npos);
        // The copies stand where the file's entities stood.
        EXPECT_TRUE(mesh(r.ids[1])->GetVyDbShapeEntityMartix() == placement);
        EXPECT_TRUE(mesh(r.ids[0])->GetVyDbShapeEntityMartix() == QnGeMatrix());
    }
    // Layers are matched by name, not added twice.
    EXPECT_EQ(layersNamed(host.database(), L"构筑物模型"), 1);
    EXPECT_EQ(layersNamed(host.database(), L"其他模型"), 1);
    std::remove(vyplat::toFsPath(file).c_str());
}

TEST_F(DatabaseMerge, AFileThatDoesNotReadLeavesTheModel)
{
    const std::wstring file = writeSource();
    BimLoadFile loader;
    ASSERT_TRUE(loader.LoadFile(host, file).error.empty());
    std::string bytes;
    {
        FILE* f = std::fopen(vyplat::toFsPath(file).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    const std::wstring bad = file + L".bad.vyb";
    for (const std::string& damaged :
         {bytes.substr(0, bytes.size() / 2), std::string("not a database"), std::string()}) {
        ASSERT_TRUE(vyplat::writeFileAtomically(bad, damaged));
        const LoadResult r = loader.LoadFile(host, bad);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.ids.empty());
        EXPECT_TRUE(r.xml.empty());
        EXPECT_EQ(ModelSpaceEntities().size(), 2u);
    }
    std::remove(vyplat::toFsPath(bad).c_str());
    std::remove(vyplat::toFsPath(file).c_str());
}
