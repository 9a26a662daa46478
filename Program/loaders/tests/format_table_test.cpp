#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/LoadFile.h"
#include "TriReader.h"
#include "orvista/StlReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace orvista;

namespace {

std::string tempName(const char* name, const char* ext)
{
    return std::string("/tmp/") + name + std::to_string(getpid()) + ext;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Two facets spanning x0..x0+size in X and 0..size in Y, in the stand-in
// text format.
std::wstring writeTri(const char* name, double x0, double size)
{
    const std::string path = tempName(name, ".tri");
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "%g 0 0\n%g 0 0\n%g %g 0\n", x0, x0 + size, x0 + size, size);
    std::fprintf(f, "%g 0 0\n%g %g 0\n%g %g 1\n", x0, x0 + size, size, x0, size);
    std::fclose(f);
    return wide(path);
}

void registerStandIn()
{
    static const bool once = [] {
        FormatTable::Instance().add(standin::TriFormat());
        return true;
    }();
    (void)once;
}

} // namespace

TEST(FormatTable, DialogFiltersListTheRowsThatOfferThem)
{
    const FormatTable& table = FormatTable::Instance();
    // The built-in rows only (the stand-in row is added by later tests).
    if (table.find(L"a.tri"))
        GTEST_SKIP() << "the stand-in row is already in the table";
    EXPECT_EQ(table.loadFilter(), L"BIM模型文件(*.qnqmd;*.vnp;*.3ds;*.dxf;*.ifc;*.fbx;*.stl;) | "
                                  L"*.qnqmd;*.vnp;*.3ds;*.dxf;*.ifc;*.fbx;*.stl;||");
    EXPECT_EQ(table.openFilter(), L"BIM模型工程文件(*.vypx;*.qnqmd;*.vnp;*.3ds;*.stl;) | "
                                  L"*.vypx;*.qnqmd;*.vnp;*.3ds;*.stl;||");
    EXPECT_EQ(table.projectSuffix(), L".vypx");
    ASSERT_NE(table.firstOf(OpenAs::Geology), nullptr);
    EXPECT_EQ(table.firstOf(OpenAs::Geology)->filter, L"地质模型文件(*.QNQMD)|*.QNQMD;||");
    // Every row the document opens is found by its own extensions.
    for (const FileFormat& row : table.rows())
        for (const std::wstring& ext : row.extensions)
            EXPECT_EQ(table.find(L"/d/x." + ext), &row);
}

TEST(FormatTable, DialogFiltersBecomeNameFilters)
{
    const struct {
        const wchar_t* filter;
        const wchar_t* names;
    } cases[] = {
        {L"地质模型文件(*.QNQMD)|*.QNQMD;||", L"地质模型文件(*.QNQMD)"},
        {L"3DS模型文件(*.3DS) | *.3DS;||", L"3DS模型文件(*.3DS)"},
        {L"监测点模型文件(*.xls;*.xlsx)|*.xls;*.xlsx||", L"监测点模型文件(*.xls *.xlsx)"},
        {L"A(*.a)|*.a|B (*.b;*.c)| *.b ; *.c;||", L"A(*.a);;B(*.b *.c)"},
        {L"", L""},
        {L"no bar at all", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogFilterToNameFilter(c.filter), c.names);
}

using FormatTableLoad = LoadTest;

TEST_F(FormatTableLoad, AStandInFormatLoadsThroughTheDispatchLikeStl)
{
    registerStandIn();
    const FormatTable& table = FormatTable::Instance();
    const FileFormat* row = table.find(L"/m/model.TRI");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, L"TRI");
    EXPECT_NE(table.loadFilter().find(L"*.tri;"), std::wstring::npos);
    EXPECT_NE(table.openFilter().find(L"*.tri;"), std::wstring::npos);

    // Into an empty model: read by the row's reader into the database,
    // indexed, its tree returned, the view to turn.
    const std::wstring first = writeTri("orv-standin-a", 0, 10);
    const std::wstring second = writeTri("orv-standin-b", 100, 4);
    BimLoadFile loader;
    const LoadResult a = loader.LoadFile(host, first);
    ASSERT_TRUE(a.error.empty()) << std::string(a.error.begin(), a.error.end());
    ASSERT_EQ(a.ids.size(), 1u);
    VySpTriMesh* e = mesh(a.ids[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetFaceIndexCount(), 2);
    EXPECT_EQ(layerOf(a.ids[0]), L"其他模型");
    const std::wstring guid = guidOf(a.ids[0]);
    EXPECT_EQ(host.findEntity(CString(guid)), a.ids[0]);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(a.xml, items));
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].children.size(), 1u);
    EXPECT_EQ(items[0].children[0].id, guid);
    EXPECT_TRUE(a.firstModel);

    // Added with centring placement: only the new model moves, onto the
    // centre of the one before.
    loader.m_nPlacementMode = 2;
    const LoadResult b = loader.LoadFile(host, second);
    ASSERT_EQ(b.ids.size(), 1u);
    EXPECT_EQ(EntitiesBox(host, a.ids).min[0], 0.0);
    EXPECT_NEAR(EntitiesBox(host, b.ids).centre()[0], 5.0, 1e-9);
    EXPECT_NEAR(EntitiesBox(host, b.ids).centre()[1], 5.0, 1e-9);
    EXPECT_FALSE(b.firstModel);

    // A file of the format that holds no facet adds nothing and says why.
    const std::string empty = tempName("orv-standin-empty", ".tri");
    std::fclose(std::fopen(empty.c_str(), "w"));
    const LoadResult none = loader.LoadFile(host, wide(empty));
    EXPECT_TRUE(none.xml.empty());
    EXPECT_EQ(none.error, L"文件中没有三角面。");
    EXPECT_EQ(ModelSpaceEntities().size(), 2u);
    std::remove(empty.c_str());
    std::remove(std::string(first.begin(), first.end()).c_str());
    std::remove(std::string(second.begin(), second.end()).c_str());
}

TEST_F(FormatTableLoad, GeologyModelsLoadThroughTheDispatchLikeStl)
{
    // The geology row's reader puts the model's entities into the database
    // and gives its classification, as every row does; a damaged model adds
    // nothing and says why.
    const std::string path = model(1.215);
    const FileFormat* row = FormatTable::Instance().find(wide(path));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->openAs, OpenAs::Geology);
    BimLoadFile loader;
    const LoadResult r = loader.LoadFile(host, wide(path));
    ASSERT_TRUE(r.error.empty()) << std::string(r.error.begin(), r.error.end());
    EXPECT_EQ(r.ids.size(), 15u); // the meshes and the inflow point
    EXPECT_GE(ModelSpaceEntities().size(), r.ids.size());
    EXPECT_NE(r.xml.find(L"Entity"), std::wstring::npos);
    EXPECT_TRUE(EntitiesBox(host, r.ids).valid);

    const std::string damaged = dir + "/damaged.qnqmd";
    FILE* f = std::fopen(damaged.c_str(), "wb");
    std::fputs("not a model", f);
    std::fclose(f);
    const size_t before = ModelSpaceEntities().size();
    const LoadResult bad = loader.LoadFile(host, wide(damaged));
    EXPECT_TRUE(bad.ids.empty());
    EXPECT_FALSE(bad.error.empty());
    EXPECT_EQ(ModelSpaceEntities().size(), before);
}

TEST(FormatTable, AnAddedRowNeverTakesAnExtensionFromAnEarlierOne)
{
    FormatTable::Instance().add(
        {L"LATE-STL", {L"stl"}, L"", OpenAs::Model, &standin::ImportTri, kOpenable});
    const FileFormat* row = FormatTable::Instance().find(L"x.stl");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, L"STL");
}
