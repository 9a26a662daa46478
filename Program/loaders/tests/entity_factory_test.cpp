// A format that brings an entity kind of its own: its reader hands neutral
// records to the model sink, one entry of the sink's factory makes their
// entities, and one row of the format table makes the program know it.
#include "SphereReader.h"
#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/LoadFile.h"

#include <VySpSolids.h>
#include <gtest/gtest.h>
#include <vyplat/Text.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace orvista;

namespace {

// The program's sink with the one entry the new kind needs added to the
// shape library's factory; what the context is told is kept.
class SphereHost : public ShapeLoadHost {
public:
    SphereHost()
    {
        factory = ShapeEntityFactory();
        factory.define<standin::SphereRecord>([](const standin::SphereRecord& r) -> VyDbEntity* {
            auto* sphere = new VySpSphere();
            sphere->Center(r.centre);
            sphere->Radius(r.radius);
            return sphere;
        });
    }
    const EntityFactory& entities() const override { return factory; }
    void progress(int step, int, const CString&) override { steps.push_back(step); }
    void log(const CString& line) override { logged.push_back(line.GetString()); }

    EntityFactory factory;
    std::vector<int> steps;
    std::vector<std::wstring> logged;
};

void registerSpheres()
{
    static const bool once = [] {
        FormatTable::Instance().add(standin::SphereFormat());
        return true;
    }();
    (void)once;
}

class SphereLoad : public ScratchLoadTest {
protected:
    SphereLoad() : ScratchLoadTest(L"/tmp/orv_spheres_") {}
    std::wstring write(const char* name, const char* text)
    {
        const std::wstring path = folder + L"/" + vyplat::utf8ToWide(name);
        FILE* f = std::fopen(vyplat::wideToUtf8(path).c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        return path;
    }
};

using EntityFactoryTest = LoadTest;

TEST_F(EntityFactoryTest, MakesEachRecordTypeByItsOwnEntry)
{
    struct Plain {
        int n = 0;
    };
    struct Other {};
    EntityFactory factory;
    EXPECT_FALSE(factory.makes<Plain>());
    EXPECT_EQ(factory.make(Plain{}), nullptr);

    std::vector<int> seen;
    factory.define<Plain>([&seen](const Plain& p) -> VyDbEntity* {
        seen.push_back(p.n);
        return p.n > 0 ? new GeoTestMesh() : nullptr;
    });
    EXPECT_TRUE(factory.makes<Plain>());
    EXPECT_FALSE(factory.makes<Other>());
    // A record of another type never reaches the entry.
    EXPECT_EQ(factory.make(Other{}), nullptr);
    EXPECT_TRUE(seen.empty());
    // The entry sees the record and may refuse it.
    VyDbEntity* made = factory.make(Plain{7});
    EXPECT_NE(made, nullptr);
    delete made;
    EXPECT_EQ(factory.make(Plain{-1}), nullptr);
    EXPECT_EQ(seen, (std::vector<int>{7, -1}));

    // A copy keeps the entries and takes new ones of its own.
    EntityFactory more = factory;
    more.define<Other>([](const Other&) -> VyDbEntity* { return nullptr; });
    EXPECT_TRUE(more.makes<Plain>());
    EXPECT_TRUE(more.makes<Other>());
    EXPECT_FALSE(factory.makes<Other>());
}

TEST_F(SphereLoad, ANewEntityKindLoadsThroughItsRowAndOneFactoryEntry)
{
    registerSpheres();
    const FileFormat* row = FormatTable::Instance().find(L"/m/balls.SPH");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, L"SPHERES");
    EXPECT_NE(FormatTable::Instance().loadFilter().find(L"*.sph;"), std::wstring::npos);

    // Lines 2 and 4 are no spheres (a word, a radius below zero).
    const std::wstring path =
        write("balls.sph", "0 0 0 1\nnot a sphere\n10.5 -4 2.25 2.5\n1 2 3 -1\n\n-7 8 9 0.125\n");
    SphereHost sink;
    const LoadResult loaded = BimLoadFile().LoadFile(sink, path);
    ASSERT_TRUE(loaded.error.empty()) << vyplat::wideToUtf8(loaded.error);
    ASSERT_EQ(loaded.ids.size(), 3u);
    EXPECT_TRUE(loaded.firstModel);

    // Each sphere where the file puts it, named after the file and its line.
    const struct {
        double x, y, z, radius;
        const wchar_t* name;
    } expected[] = {
        {0, 0, 0, 1, L"balls-1"}, {10.5, -4, 2.25, 2.5, L"balls-3"}, {-7, 8, 9, 0.125, L"balls-6"}};
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(loaded.xml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"balls");
    ASSERT_EQ(items[0].children.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* sphere = VySpSphere::cast(loaded.ids[i].objectPtr());
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->Center().x, expected[i].x);
        EXPECT_EQ(sphere->Center().y, expected[i].y);
        EXPECT_EQ(sphere->Center().z, expected[i].z);
        EXPECT_EQ(sphere->Radius(), expected[i].radius);
        EXPECT_EQ(std::wstring(sphere->layer()), standin::kSphereLayer);
        CString guid, code, name, showName, typeCode;
        sphere->GetBaseProperties(guid, code, name, showName, typeCode);
        EXPECT_EQ(std::wstring(name.GetString()), expected[i].name);
        // Found by its GUID, which is the id of its tree item.
        EXPECT_EQ(sink.findEntity(guid), loaded.ids[i]);
        EXPECT_EQ(items[0].children[i].id, std::wstring(guid.GetString()));
    }
    // The context saw the run of steps and the lines left out.
    EXPECT_EQ(sink.steps, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(sink.logged.size(), 1u);
    EXPECT_NE(sink.logged[0].find(L" 2 "), std::wstring::npos)
        << vyplat::wideToUtf8(sink.logged[0]);
}

TEST_F(SphereLoad, WithoutItsEntryOrWithoutSpheresNothingIsAdded)
{
    registerSpheres();
    const std::wstring balls = write("balls.sph", "0 0 0 1\n5 5 5 2\n");
    const std::wstring none = write("none.sph", "1 2 3\nx y z r\n");
    ShapeLoadHost shapesOnly; // the shape library's factory, without a sphere entry
    SphereHost spheres;
    const struct {
        LoadHost host;
        std::wstring path;
        const wchar_t* error;
    } cases[] = {
        {shapesOnly, balls, L"无法创建球实体（缺少形体模块）。"},
        {spheres, none, L"文件中没有球。"},
        {spheres, folder + L"/missing.sph", L"无法打开文件。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.path));
        const LoadResult result = BimLoadFile().LoadFile(c.host, c.path);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.ids.empty());
        EXPECT_TRUE(result.xml.empty());
        EXPECT_TRUE(ModelSpaceEntities().empty());
    }
    // The refused load made no layer either.
    EXPECT_TRUE(FindLayerByName(CString(standin::kSphereLayer)).isNull());
    // The sink with the entry reads the same file.
    EXPECT_EQ(BimLoadFile().LoadFile(spheres, balls).ids.size(), 2u);
}

} // namespace
