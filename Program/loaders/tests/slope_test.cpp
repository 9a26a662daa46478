// Slope files: the text read into surface, strips, attributes and sliding
// surface, and the load that makes a slope entity and a sliding-surface mesh
// on the slope layer, moved by the file's offset.
#include "CDbGeoSlope.h"
#include "ColorScheme.h"
#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/LoadFile.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/SlopeReader.h"

#include <gtest/gtest.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <clocale>
#include <cstdio>
#include <string>

using namespace orvista;
using namespace orvista::slope;

namespace {

using Tri = std::array<int32_t, 3>;

// Four vertices, one strip of four triangles whose count line is given, one
// attribute with the given value lines.
std::string oneStrip(const std::string& offset, const std::string& countLine,
                     const std::string& values = "1.5\n")
{
    return offset + "\n4\n0,0,0\n10,0,0\n10,10,0\n0,10,0\n1,7,9\n3,4\n" + countLine +
           "\n0,1,2\n0,2,3\n1,2,3\n0,1,3\n1\n安全系数\n5\n" + values;
}

// The text in the files' code page.
std::string gbk(const std::string& utf8) { return vyplat::wideToAnsi(vyplat::utf8ToWide(utf8)); }

SlopeFile read(const std::string& text, bool expectModel = true)
{
    SlopeFile file;
    std::wstring error;
    EXPECT_EQ(ReadSlope(gbk(text), file, error), expectModel) << vyplat::wideToUtf8(error);
    return file;
}

} // namespace

TEST(SlopeReader, LinesOfTheFileBecomeTheModel)
{
    const SlopeFile f = read(oneStrip("100,200,0", "4,0,2"));
    EXPECT_TRUE(f.hasOffset);
    EXPECT_EQ(f.offset, (std::array<double, 3>{{100, 200, 0}}));
    ASSERT_EQ(f.model.surface.points.size(), 4u);
    EXPECT_EQ(f.model.surface.points[2].x, 10);
    EXPECT_EQ(f.model.surface.points[2].y, 10);
    EXPECT_EQ(f.model.surface.triangles,
              (std::vector<Tri>{{{0, 1, 2}}, {{0, 2, 3}}, {{1, 2, 3}}, {{0, 1, 3}}}));
    EXPECT_EQ(f.model.countA, 7);
    EXPECT_EQ(f.model.countB, 9);
    ASSERT_EQ(f.model.strips.size(), 1u);
    EXPECT_EQ(f.model.strips[0], (std::array<double, 3>{{3, 4, 4}}));
    // The first and the third triangle of the strip form the sliding surface.
    EXPECT_EQ(f.sliding, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(f.model.names, std::vector<std::wstring>{L"安全系数"});
    EXPECT_EQ(f.model.codes, std::vector<int32_t>{5});
    EXPECT_EQ(f.model.values, (std::vector<std::vector<double>>{{1.5}}));
    EXPECT_TRUE(f.stoppedAt.empty());
}

TEST(SlopeReader, VariantsOfTheLines)
{
    // A position listed twice goes into the sliding surface twice.
    EXPECT_EQ(read(oneStrip("0,0,0", "4,2,2")).sliding, (std::vector<int32_t>{2, 2}));
    // Two numbers on the first line move nothing.
    EXPECT_FALSE(read(oneStrip("100,200", "4")).hasOffset);
    EXPECT_TRUE(read(oneStrip("100,200", "4")).sliding.empty());
    // Blanks around the fields and doubled commas read the same.
    const std::string spaced =
        " 1 , 2 ,, 3 \n 4 \n0 ,0,,0\n10, 0 ,0\n10,10,0\n0,10,0\n1,,7,9\n"
        "3,4\n4 , 0,,2\n 0 ,1 ,2\n0,,2,3\n1,2,3\n0,1,3\n1\n安全系数\n5\n1.5\n";
    const SlopeFile a = read(spaced), b = read(oneStrip("1,2,3", "4,0,2"));
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.model.surface.triangles, b.model.surface.triangles);
    EXPECT_EQ(a.model.strips, b.model.strips);
    EXPECT_EQ(a.sliding, b.sliding);
    ASSERT_EQ(a.model.surface.points.size(), 4u);
    EXPECT_EQ(a.model.surface.points[1].x, 10);
    // Windows line ends.
    std::string crlf;
    for (char c : oneStrip("1,2,3", "4,0,2")) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const SlopeFile c = read(crlf);
    EXPECT_EQ(c.model.names, b.model.names);
    EXPECT_EQ(c.model.values, b.model.values);
    EXPECT_EQ(c.sliding, b.sliding);
}

TEST(SlopeReader, ASecondLineOfTwoFieldsHoldsNoModel)
{
    for (const char* text : {"0,0,0\n4,4\n0,0,0\n", "0,0,0\n\n", "0,0,0", ""}) {
        SlopeFile f;
        std::wstring error;
        EXPECT_FALSE(ReadSlope(text, f, error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(f.model.surface.points.empty());
    }
}

TEST(SlopeReader, CountsAndIndicesAreBoundedByTheFile)
{
    // An attribute whose value lines end early keeps 0 for the missing
    // strips; one with all its lines keeps them.
    const std::string twoStrips = "0,0,0\n3\n0,0,0\n1,0,0\n0,1,0\n2,0,0\n1,1\n1\n0,1,2\n"
                                  "2,2\n1\n0,2,1\n2\nA\n1\n0.5\n0.25\nB\n2\n7\n";
    const SlopeFile shortValues = read(twoStrips);
    EXPECT_EQ(shortValues.model.values, (std::vector<std::vector<double>>{{0.5, 0.25}, {7, 0}}));

    // Counts far above what the file holds end where the file ends.
    const SlopeFile huge = read("0,0,0\n2000000000\n1,2,3\n4,5,6\n");
    EXPECT_EQ(huge.model.surface.points.size(), 2u);
    const SlopeFile manyStrips =
        read("0,0,0\n3\n0,0,0\n1,0,0\n0,1,0\n2000000000,0,0\n1,1\n2000000000,0\n0,1,2\n");
    ASSERT_EQ(manyStrips.model.strips.size(), 1u);
    EXPECT_EQ(manyStrips.model.strips[0][2], 1);
    EXPECT_EQ(manyStrips.sliding, std::vector<int32_t>{0});
    EXPECT_FALSE(manyStrips.stoppedAt.empty());

    // Triangles naming a missing vertex are left out, the strip owning only
    // those kept; sliding positions at or beyond the count, or naming a
    // triangle left out, are ignored.
    const SlopeFile bad = read("0,0,0\n3\n0,0,0\n1,0,0\n0,1,0\n2,0,0\n1,1\n"
                               "4,0,1,3,4,-1\n0,1,2\n0,1,3\n2,-1,0\n1,2,0\n"
                               "1,1\n2,1\n0,2,1\n0,1\n");
    EXPECT_EQ(bad.model.surface.triangles,
              (std::vector<Tri>{{{0, 1, 2}}, {{1, 2, 0}}, {{0, 2, 1}}}));
    ASSERT_EQ(bad.model.strips.size(), 2u);
    EXPECT_EQ(bad.model.strips[0][2], 2);
    EXPECT_EQ(bad.model.strips[1][2], 1);
    // Strip 1: position 0 is triangle 0, position 3 the second kept one;
    // positions 1 (dropped), 4 and -1 are ignored. Strip 2: position 1 is a
    // line of two fields, left out.
    EXPECT_EQ(bad.sliding, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(bad.skippedTriangles, 3);
    EXPECT_EQ(bad.skippedSlidingRefs, 4);

    // A strip header with one value stops the reading; what was read stays.
    const SlopeFile stopped = read("0,0,0\n3\n0,0,0\n1,0,0\n0,1,0\n2,0,0\n1,1\n1,0\n0,1,2\n7\n");
    EXPECT_EQ(stopped.model.strips.size(), 1u);
    EXPECT_EQ(stopped.model.surface.triangles.size(), 1u);
    EXPECT_FALSE(stopped.stoppedAt.empty());
    // A vertex line without three fields leaves its vertex at the origin.
    const SlopeFile vertex = read("0,0,0\n2\n5,5\n1,2,3\n");
    ASSERT_EQ(vertex.model.surface.points.size(), 2u);
    EXPECT_EQ(vertex.model.surface.points[0].x, 0);
    EXPECT_EQ(vertex.badVertexLines, 1);
}

TEST(SlopeReader, LeadingNumbersOfFields)
{
    const struct {
        const char* text;
        int32_t integer;
        double number;
    } cases[] = {
        {"12", 12, 12},
        {" -7 ", -7, -7},
        {"4.75", 4, 4.75},
        {"3abc", 3, 3},
        {"abc", 0, 0},
        {"", 0, 0},
        {"+5", 5, 5},
        {"1e3", 1, 1000},
        {"nan", 0, 0},
        {"inf", 0, 0},
        {"1e999", 1, 0},
        {".5", 0, 0.5},
        {"99999999999", INT32_MAX, 99999999999.0},
        {"-99999999999", INT32_MIN, -99999999999.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingInt(c.text), c.integer) << c.text;
        EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
    }
}

namespace {

class SlopeLoad : public ScratchLoadTest {
protected:
    SlopeLoad() : ScratchLoadTest(L"/tmp/orv_slope_") {}
    std::wstring write(const std::wstring& name, const std::string& text)
    {
        const std::wstring path = folder + L"/" + name;
        FILE* f = std::fopen(vyplat::wideToUtf8(path).c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    static std::wstring nameOf(const DbObjectId& id) { return property(id, 2); }
    static std::wstring guidAny(const DbObjectId& id) { return property(id, 0); }
    // Base property n: GUID, number, name, show name, type code.
    static std::wstring property(const DbObjectId& id, int n)
    {
        CString p[5];
        if (auto* e = VyDbEntity::cast(id.objectPtr()))
            e->GetBaseProperties(p[0], p[1], p[2], p[3], p[4]);
        return p[n].GetString();
    }
};

} // namespace

TEST_F(SlopeLoad, SlopeAndSlidingSurfaceOnTheSlopeLayerMovedByTheOffset)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The attribute name in the file's code page.
    const std::wstring path = write(L"坡体.slp", gbk(oneStrip("100,200,0", "4,0,2")));
    const LoadResult r = BimLoadFile().LoadFile(host, path);
    ASSERT_TRUE(r.error.empty()) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 2u);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);

    auto* slope = CDbGeoSlope::cast(r.ids[0].objectPtr());
    ASSERT_NE(slope, nullptr);
    EXPECT_EQ(nameOf(r.ids[0]), L"坡体");
    EXPECT_EQ(std::wstring(slope->layer()), L"边皮-滑坡");
    EXPECT_EQ(slope->GetVyDbShapeEntityMartix().translation(), QnGeVector(100, 200, 0));
    std::wstring name;
    int code = 0;
    std::vector<double> values;
    ASSERT_TRUE(slope->GetIndexAttributes(name, code, values));
    EXPECT_EQ(name, L"安全系数");
    EXPECT_EQ(code, 5);
    EXPECT_EQ(values, std::vector<double>{1.5});
    std::vector<unsigned long> colours;
    slope->GetColors(colours);
    EXPECT_EQ(colours, Chromaven::GetColourbarByIndex(16));
    std::vector<Vask::CGeoPoint3d> strips;
    size_t a = 0, b = 0;
    slope->GetSoilStrips(strips, a, b);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].z, 4);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 9u);

    VySpTriMesh* sliding = mesh(r.ids[1]);
    ASSERT_NE(sliding, nullptr);
    EXPECT_EQ(nameOf(r.ids[1]), L"坡体(滑床面)");
    EXPECT_EQ(sliding->GetEntColor(), 0x00FFFFul);
    EXPECT_EQ(layerOf(r.ids[1]), L"边皮-滑坡");
    EXPECT_EQ(sliding->FaceIndexArray().length(), 2);
    EXPECT_EQ(sliding->GetPoint3dCount(), 4);
    EXPECT_EQ(sliding->GetVyDbShapeEntityMartix().translation(), QnGeVector(100, 200, 0));

    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(r.xml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"坡体");
    EXPECT_EQ(items[0].layer, L"边皮-滑坡");
    ASSERT_EQ(items[0].children.size(), 2u);
    EXPECT_EQ(items[0].children[0].id, guidAny(r.ids[0]));
    EXPECT_EQ(items[0].children[0].name, L"坡体");
    EXPECT_EQ(items[0].children[1].name, L"坡体(滑床面)");
    EXPECT_EQ(items[0].children[1].id, guidAny(r.ids[1]));
    EXPECT_EQ(items[0].children[0].parentId, items[0].id);
    EXPECT_EQ(items[0].children[1].layer, L"边皮-滑坡");
}

TEST_F(SlopeLoad, WithoutSlidingTrianglesOnlyTheSlopeAndNoModelNothing)
{
    const LoadResult one = BimLoadFile().LoadFile(host, write(L"a.slp", oneStrip("0,0,0", "4")));
    ASSERT_EQ(one.ids.size(), 1u);
    EXPECT_NE(CDbGeoSlope::cast(one.ids[0].objectPtr()), nullptr);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(one.xml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].children.size(), 1u);

    const size_t count = ModelSpaceEntities().size();
    for (const std::wstring& path :
         {write(L"b.slp", "0,0,0\n4,4\n0,0,0\n"), folder + L"/missing.slp", folder}) {
        const LoadResult none = BimLoadFile().LoadFile(host, path);
        EXPECT_TRUE(none.ids.empty());
        EXPECT_TRUE(none.xml.empty());
        EXPECT_FALSE(none.error.empty());
    }
    EXPECT_EQ(ModelSpaceEntities().size(), count);
}
