// Packages written by the publisher open again through the package row of
// the format table: placements at survey coordinates, materials, textures,
// outlines, type codes, property groups, GUID clashes and the coordinate
// system question.
#include "orvista/PackageImport.h"
#include "orvista/ItemTreeXml.h"
#include "load_test_support.h"

#include <ElementGeometry.h>
#include <PackagePublish.h>
#include <PackageWriter.h>
#include <QnEntityGraphInfo.h>
#include <VyMulSpTriMesh.h>
#include <ViewPointRecord.h>
#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <json/json.h>
#include <lzma.h>
#include <openctm.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace orvista;

namespace {

constexpr double kX = 512345.678, kY = 3456789.123, kZ = 87.5; // survey coordinates

class FakeSource : public PublishSource {
public:
    std::map<std::wstring, PublishedEntity> entities;
    bool entity(const std::wstring& guid, PublishedEntity& out) override
    {
        const auto it = entities.find(guid);
        if (it == entities.end())
            return false;
        out = it->second;
        return true;
    }
    bool captureView(ViewPointRecord&) override { return false; }
    bool modelBounds(std::array<double, 6>& bounds) override
    {
        bounds = {kX - 10, kY - 10, 0, kX + 10, kY + 10, 100};
        return true;
    }
};

// A host that answers the coordinate-system question as told.
class PackageHost : public ShapeLoadHost {
public:
    CString coordName() override { return current; }
    void setCoordName(const CString& name) override { current = name; }
    bool confirm(const CString& text, const CString& caption) override
    {
        questions.push_back(std::wstring(caption.GetString()) + L"|" + text.GetString());
        return answer;
    }
    void message(const CString& text, const CString&) override
    {
        messages.push_back(text.GetString());
    }

    void progress(int step, int count, const CString& text) override
    {
        if (step > 0)
            steps.emplace_back(step, text.GetString());
        if (step > 0 && !watched.empty() && besideDuringLoad < 0) {
            besideDuringLoad = int(vyplat::listFolder(watched).size());
            inWorkDuringLoad = int(vyplat::listFolder(work).size());
        }
        (void)count;
    }
    std::wstring workFolder() override { return work; }

    void expectTriMeshes(std::size_t points, std::size_t triangles) override
    {
        expected.emplace_back(points, triangles);
        ShapeLoadHost::expectTriMeshes(points, triangles);
    }

    CString current = L"未知";
    bool answer = false;
    // What each load said it would make.
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    std::vector<std::wstring> questions, messages;
    std::vector<std::pair<int, std::wstring>> steps;
    // The work folder the load is given, and a folder whose entries are
    // counted, with the work folder's, at the load's first step.
    std::wstring work, watched;
    int besideDuringLoad = -1, inWorkDuringLoad = -1;
};

// Two triangles of a square of side 2 around (x, y, z).
PackageTriMesh square(double x, double y, double z)
{
    PackageTriMesh m;
    m.vertices = {x - 1, y - 1, z, x + 1, y - 1, z, x + 1, y + 1, z, x - 1, y + 1, z};
    m.faces = {0, 1, 2, 0, 2, 3};
    return m;
}

PublishedEntity entityOf(const std::string& guid, std::vector<PackageTriMesh> meshes)
{
    PublishedEntity e;
    e.name = guid;
    e.geometry.guid = guid;
    e.geometry.meshes = std::move(meshes);
    return e;
}

std::string treeXml(const std::vector<std::string>& guids)
{
    std::string xml = "<root ID=\"R\" Name=\"工程\" Type=\"Node\"><Item ID=\"G\" Name=\"模型\" "
                      "Type=\"Node\" ParentID=\"R\">";
    for (const std::string& g : guids)
        xml += "<Item ID=\"" + g + "\" ParentID=\"G\" Type=\"Entity\" Name=\"" + g + "\"/>";
    return xml + "</Item></root>";
}

// World points of a triangle mesh: its points moved by its placement.
std::vector<QnGePoint> worldPoints(VySpTriMesh& m, const QnGeMatrix& placement)
{
    std::vector<QnGePoint> out;
    const VyDbPointPtrArray& points = *m.Get3dPtrArrayOriginal();
    for (int i = 0; i < points.length(); ++i) {
        QnGePoint p = *points[i];
        p.transformBy(placement);
        out.push_back(p);
    }
    return out;
}

// The largest distance from any of `got` to the nearest of `want`.
double farthest(const std::vector<QnGePoint>& got, const std::vector<std::array<double, 3>>& want)
{
    double worst = got.empty() ? 1e300 : 0.0;
    for (const QnGePoint& p : got) {
        double best = 1e300;
        for (const auto& w : want)
            best =
                std::min(best, std::sqrt((p.x - w[0]) * (p.x - w[0]) + (p.y - w[1]) * (p.y - w[1]) +
                                         (p.z - w[2]) * (p.z - w[2])));
        worst = std::max(worst, best);
    }
    return worst;
}

std::vector<std::array<double, 3>> cornersOf(const PackageTriMesh& m, double dx = 0, double dy = 0,
                                             double dz = 0)
{
    std::vector<std::array<double, 3>> out;
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3)
        out.push_back({m.vertices[i] + dx, m.vertices[i + 1] + dy, m.vertices[i + 2] + dz});
    return out;
}

std::string gbk(const wchar_t* text) { return vyplat::wideToAnsi(text); }
std::wstring ws(const CString& text) { return text.GetString(); }

std::string styled(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}

class PackageLoadTest : public LoadTest {
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        folder = vyplat::makeUniqueFolder(L"/tmp/pkgload");
        ASSERT_FALSE(folder.empty());
        folder += L"/";
        packageHost.keptImageFolder = folder + L"kept";
    }
    void TearDown() override
    {
        vyplat::removeFolderTree(folder);
        LoadTest::TearDown();
    }

    std::wstring publish(const std::vector<PublishedEntity>& entities, const std::wstring& name)
    {
        FakeSource source;
        std::vector<std::string> guids;
        for (const PublishedEntity& e : entities) {
            source.entities[vyplat::ansiToWide(e.geometry.guid)] = e;
            guids.push_back(e.geometry.guid);
        }
        std::wstring message;
        const std::wstring path = folder + name;
        EXPECT_EQ(
            PublishVnpFile(vyplat::utf8ToWide(treeXml(guids)), L"", path, source, nullptr, message),
            PublishResult::ePublished)
            << vyplat::wideToUtf8(message);
        return path;
    }

    // A package written member by member: the base information as given,
    // the entities in one geometry file, type-code rows.
    std::wstring writePackage(const std::wstring& name, const std::string& baseInfo,
                              const std::vector<PackageEntity>& entities,
                              const std::vector<std::pair<std::string, std::string>>& types = {},
                              const std::string& materialsGroupMid = std::string())
    {
        const std::wstring path = folder + name;
        CqnPublishVNP writer(path, 0);
        EXPECT_TRUE(writer.ok());
        Json::Value group, tree;
        uint32_t counter = 0;
        int64_t bytes = 0;
        for (const PackageEntity& e : entities)
            EXPECT_EQ(WriteElementGeometry(writer, e, "0", group, counter, bytes),
                      PackageStatus::eOk);
        if (!materialsGroupMid.empty())
            group["Mid"] = materialsGroupMid;
        Json::Value groups(Json::arrayValue), entry;
        entry["Gfn"] = "0";
        entry["Group"].append(group);
        groups.append(entry);
        writer.geometryMetadataText = styled(groups);
        writer.baseInfoText = baseInfo;
        tree["Id"] = "T";
        tree["Txt"] = "包";
        tree["IsE"] = 0;
        for (const PackageEntity& e : entities) {
            Json::Value child;
            child["Id"] = e.guid;
            child["Txt"] = e.guid;
            child["IsE"] = 1;
            tree["Cid"].append(child);
        }
        writer.elementsTreeText = styled(tree);
        for (const auto& t : types)
            writer.AddStdProperty(t.first, "StdClass", "EntType", t.second);
        EXPECT_EQ(writer.PublishVNP(), PackageStatus::eOk);
        return path;
    }

    LoadResult load(const std::wstring& path)
    {
        LoadResult result;
        ImportPackage(packageHost, path, result);
        return result;
    }

    static VyMulSpTriMesh* multiOf(const DbObjectId& id)
    {
        return VyMulSpTriMesh::cast(id.objectPtr());
    }

    std::wstring folder;
    PackageHost packageHost;
};

std::string baseInfoWith(const std::string& extra, const std::string& matrix)
{
    return "{\"Basematrix\":[" + matrix + "]" + extra + "}";
}
const char* kIdentity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";

} // namespace

TEST(PackageNames, SubGeometryNamesSplitAtTheFirstDash)
{
    const struct {
        const char* name;
        const char* file;
        int index, kind;
    } cases[] = {
        {"0-3-0", "0", 3, 0},
        {"12-0-1", "12", 0, 1},
        {"Wall-2-1", "Wall", 2, 1},
        {"7-4", "7", 4, -1},
        {"7", "7", -1, -1},
        {"-1-0", "", -1, -1},
        {"7-x-1", "7", -1, -1},
        {"7-2-x", "7", 2, -1},
        {"7-2-0-9", "7", 2, 0},
        {"7--3-1", "7", -3, 1},
        {"7-99999999999-0", "7", -1, -1},
    };
    for (const auto& c : cases) {
        const SubGeometryName n = SplitSubGeometryName(c.name);
        EXPECT_EQ(n.file, c.file) << c.name;
        EXPECT_EQ(n.index, c.index) << c.name;
        EXPECT_EQ(n.kind, c.kind) << c.name;
    }
}

TEST(PackageNames, ImageNamesStayInTheImagesFolder)
{
    EXPECT_EQ(PackageImageFile(L"/w/Images/", "wood.png"), L"/w/Images/wood.png");
    EXPECT_EQ(PackageImageFile(L"/w/Images/", vyplat::wideToAnsi(L"木纹.jpg")),
              L"/w/Images/木纹.jpg");
    for (const char* bad :
         {"", ".", "..", "../x.png", "a/b.png", "a\\b.png", "/etc/passwd", "C:x.png", "a\nb.png"})
        EXPECT_EQ(PackageImageFile(L"/w/Images/", bad), L"") << bad;
}

TEST_F(PackageLoadTest, PublishedModelReopensAtSurveyCoordinates)
{
    PackageTriMesh plain = square(kX, kY, kZ);
    plain.red = 255;
    plain.green = 128;
    plain.transparency = 70;
    PackageTriMesh textured = square(kX + 20, kY, kZ);
    textured.hasTextureUnit = true;
    textured.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    textured.textureName = "wood.png";
    textured.textureBytes = "image bytes";
    PublishedEntity a = entityOf("A-1", {plain});
    a.properties = {{gbk(L"尺寸"), {{gbk(L"长'度"), "2"}, {gbk(L"宽"), "2"}}},
                    {gbk(L"材料"), {{gbk(L"名称"), gbk(L"混凝土")}}}};
    PublishedEntity b = entityOf("B-1", {textured});
    PublishedEntity c = entityOf("C-1", {square(kX, kY + 20, kZ), square(kX, kY + 30, kZ)});
    // An entity placed by its matrix: turned a quarter about z, then moved.
    PublishedEntity d = entityOf("D-1", {square(0, 0, 0)});
    d.geometry.entityMatrix = {0, -1, 0, kX + 50, 1, 0, 0, kY, 0, 0, 1, kZ, 0, 0, 0, 1};
    d.geometry.outlines.push_back({{-1, -1, 0, 1, -1, 0}, PackageIdentity()});

    const LoadResult r = load(publish({a, b, c, d}, L"model.vnp"));
    ASSERT_EQ(r.ids.size(), 4u) << vyplat::wideToUtf8(r.error);
    EXPECT_TRUE(r.error.empty());

    VySpTriMesh* ma = mesh(r.ids[0]);
    ASSERT_NE(ma, nullptr);
    EXPECT_LT(farthest(worldPoints(*ma, ma->GetVyDbShapeEntityMartix()), cornersOf(plain)), 1e-3);
    EXPECT_EQ(ma->GetEntColor(), 0xFF80FFul); // blue stays 255
    EXPECT_EQ(ma->transparency(), 70);
    EXPECT_EQ(layerOf(r.ids[0]), L"其他模型");
    EXPECT_EQ(guidOf(r.ids[0]), L"A-1");
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    ma->GetExtProperties(groups, keys, values);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(ws(groups[0]), L"尺寸");
    EXPECT_EQ(ws(keys[0][0]), L"长'度");
    EXPECT_EQ(ws(values[1][0]), L"混凝土");

    VySpTriMesh* mb = mesh(r.ids[1]);
    ASSERT_NE(mb, nullptr);
    EXPECT_LT(farthest(worldPoints(*mb, mb->GetVyDbShapeEntityMartix()), cornersOf(textured)),
              1e-3);
    WqArray<QnGePoint2d> coords;
    mb->GetCoords(coords);
    ASSERT_EQ(coords.length(), 6); // one pair per written corner
    EXPECT_EQ(coords[2].x, 1.0);
    EXPECT_EQ(coords[2].y, 1.0);
    EXPECT_EQ(coords[5].x, 0.0);
    EXPECT_EQ(coords[5].y, 1.0);
    CString image;
    double scale = 0;
    mb->GetPhotoProperties(image, scale);
    ASSERT_FALSE(image.IsEmpty());
    // The image outlives the package's work folder.
    FILE* f = std::fopen(vyplat::wideToUtf8(image.GetString()).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char bytes[32] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 11u);
    std::fclose(f);

    VyMulSpTriMesh* mc = multiOf(r.ids[2]);
    ASSERT_NE(mc, nullptr);
    ASSERT_EQ(mc->GetSubNum(), 2);
    for (int i = 0; i < 2; ++i) {
        VySpTriMesh* part = mc->GetSubMesh(i);
        EXPECT_LT(farthest(worldPoints(*part, part->GetVyDbShapeMartix()),
                           cornersOf(square(kX, kY + 20 + 10 * i, kZ))),
                  1e-3);
    }

    // The placed entity and its outline.
    VyMulSpTriMesh* md = multiOf(r.ids[3]);
    ASSERT_NE(md, nullptr);
    ASSERT_EQ(md->GetSubNum(), 1);
    VySpTriMesh* part = md->GetSubMesh(0);
    const std::vector<std::array<double, 3>> turned = {
        {kX + 51, kY - 1, kZ}, {kX + 51, kY + 1, kZ}, {kX + 49, kY + 1, kZ}, {kX + 49, kY - 1, kZ}};
    EXPECT_LT(farthest(worldPoints(*part, part->GetVyDbShapeMartix()), turned), 1e-3);
    QnEntityGraphInfo* info = md->GetEntityGeoInfo();
    ASSERT_EQ(info->GetSubOutLineNumGeo(), 1);
    WqArray<QnGePoint> outline;
    QnGeMatrix matrix;
    info->GetGeoOutLineData(1, outline, matrix);
    ASSERT_EQ(outline.length(), 2);
    std::vector<QnGePoint> ends;
    for (int i = 0; i < 2; ++i) {
        QnGePoint p = outline[i];
        p.transformBy(matrix);
        ends.push_back(p);
    }
    EXPECT_LT(farthest(ends, {{kX + 51, kY - 1, kZ}, {kX + 51, kY + 1, kZ}}), 1e-3);

    // The element tree names every entity.
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(r.xml, items));
    ASSERT_EQ(items.size(), 1u) << vyplat::wideToUtf8(r.xml);
    std::string xml = vyplat::wideToUtf8(r.xml);
    for (const char* g : {"A-1", "B-1", "C-1", "D-1"})
        EXPECT_NE(xml.find(std::string("ID=\"") + g + "\""), std::string::npos) << g;
}

TEST_F(PackageLoadTest, BaseMatrixOffsetAndTheCoordinateSystem)
{
    PackageEntity e;
    e.guid = "E-1";
    e.meshes.push_back(square(10, 20, 0));
    const std::string offset =
        ",\"CoordStrParam\":{\"BaseCoordName\":\"CGCS2000\"},\"OffsetParam\":{\"BaseCoordX\":" +
        std::to_string(kX) + ",\"BaseCoordY\":" + std::to_string(kY) +
        ",\"BaseLevel\":5,\"BaseCoordAngle\":1.5707963267948966}";
    // Identity base: the offset turns (10, 20) a quarter to (-20, 10) and
    // moves it; an unknown current system takes the package's silently.
    const std::wstring turned = writePackage(L"turned.vnp", baseInfoWith(offset, kIdentity), {e});
    LoadResult r = load(turned);
    ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
    EXPECT_TRUE(packageHost.questions.empty());
    EXPECT_EQ(ws(packageHost.current), L"CGCS2000");
    VySpTriMesh* m = mesh(r.ids[0]);
    EXPECT_LT(farthest(worldPoints(*m, m->GetVyDbShapeEntityMartix()),
                       cornersOf(square(kX - 20, kY + 10, 5))),
              1e-3);

    // Another system: asked; no keeps the model out, yes reads it and keeps
    // the current name.
    packageHost.current = L"Xian80";
    r = load(turned);
    EXPECT_TRUE(r.ids.empty());
    ASSERT_EQ(packageHost.questions.size(), 1u);
    EXPECT_EQ(packageHost.questions[0],
              L"坐标系不一致|当前坐标系名称：Xian80\nVNP文件坐标系名称：CGCS2000");
    packageHost.answer = true;
    r = load(turned);
    EXPECT_EQ(r.ids.size(), 1u);
    EXPECT_EQ(ws(packageHost.current), L"Xian80");
    // An empty current name counts as unknown.
    packageHost.current = L"";
    packageHost.questions.clear();
    EXPECT_EQ(load(turned).ids.size(), 1u);
    EXPECT_TRUE(packageHost.questions.empty());

    // A base matrix of its own: no question, the offset is not read.
    packageHost.current = L"Xian80";
    packageHost.answer = false;
    // Column by column: the translation is the fourth number of each of the
    // first three columns.
    const std::string moved =
        "1,0,0," + std::to_string(kX) + ",0,1,0," + std::to_string(kY) + ",0,0,1,0,0,0,0,1";
    r = load(writePackage(L"moved.vnp", baseInfoWith(offset, moved), {e}));
    ASSERT_EQ(r.ids.size(), 1u);
    EXPECT_TRUE(packageHost.questions.empty());
    m = mesh(r.ids[0]);
    EXPECT_LT(farthest(worldPoints(*m, m->GetVyDbShapeEntityMartix()),
                       cornersOf(square(kX + 10, kY + 20, 0))),
              1e-3);
    // A singular base counts as the identity.
    r = load(writePackage(L"flat.vnp", baseInfoWith("", "1,0,0,0,0,1,0,0,0,0,0,0,0,0,0,1"), {e}));
    ASSERT_EQ(r.ids.size(), 1u);
    m = mesh(r.ids[0]);
    EXPECT_LT(
        farthest(worldPoints(*m, m->GetVyDbShapeEntityMartix()), cornersOf(square(10, 20, 0))),
        1e-3);
}

TEST_F(PackageLoadTest, LayerPackageComesBackToTheModelsPlace)
{
    // The per-layer publish writes geometry relative to the model's centre
    // and the centre as its base matrix.
    FakeSource source;
    PackageTriMesh m = square(kX + 3, kY - 4, kZ);
    source.entities[L"L-1"] = entityOf("L-1", {m});
    const std::string tree = "<root ID=\"R\" Name=\"工程\" Type=\"Node\"><Item ID=\"G\" "
                             "Name=\"地层\" Layer=\"地层\" Type=\"Node\"><Item ID=\"L-1\" "
                             "ParentID=\"G\" Type=\"Entity\" Name=\"L-1\" TypeCode=\"Rock\"/>"
                             "</Item></root>";
    std::wstring message;
    ASSERT_EQ(PublishVnpForCim(vyplat::utf8ToWide(tree), L"地层", folder + L"layer.vnp", source,
                               nullptr, message),
              PublishResult::ePublished);
    const LoadResult r = load(folder + L"layer.vnp");
    ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
    VySpTriMesh* back = mesh(r.ids[0]);
    EXPECT_LT(farthest(worldPoints(*back, back->GetVyDbShapeEntityMartix()), cornersOf(m)), 1e-3);
    CString guid, code, name, show, type;
    back->GetBaseProperties(guid, code, name, show, type);
    EXPECT_EQ(ws(type), L"Rock");
}

TEST_F(PackageLoadTest, EveryTrsEntryIsOnePlacedCopy)
{
    PackageEntity e;
    e.guid = "T-1";
    e.meshes.push_back(square(0, 0, 0));
    const std::wstring path = writePackage(L"trs.vnp", baseInfoWith("", kIdentity), {e});
    // Rewrite the element's placements: two entries on the lone mesh.
    CqnPublishVNP reader(path, 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    Json::Value metadata;
    ASSERT_TRUE(ReadPackageJson(reader.geometryMetadataPath, metadata));
    PackagePlan plan;
    ASSERT_TRUE(ReadPackageElements(metadata, plan));
    ASSERT_EQ(plan.elements.size(), 1u);
    ASSERT_EQ(plan.elements[0].parts.size(), 1u);
    ASSERT_EQ(plan.elements[0].parts[0].trs.size(), 1u);

    Json::Value& sub = metadata[0]["Group"][0]["Eles"][0]["Subcid"]["0-0-0"];
    ASSERT_TRUE(sub.isObject());
    sub["Trs"] = Json::Value(Json::arrayValue);
    // As texts: the second places the copy 5 further along x.
    sub["Trs"].append("1,0,0," + std::to_string(kX) + ",0,1,0," + std::to_string(kY) +
                      ",0,0,1,0,0,0,0,1");
    sub["Trs"].append(PackageMatrixText({1, 0, 0, kX + 5, 0, 1, 0, kY, 0, 0, 1, 0, 0, 0, 0, 1}));
    {
        // The same mesh in a package whose element carries both placements.
        CqnPublishVNP w(folder + L"two.vnp", 0);
        ASSERT_TRUE(w.ok());
        uint32_t counter = 0;
        int64_t bytes = 0;
        Json::Value group;
        ASSERT_EQ(WriteElementGeometry(w, e, "0", group, counter, bytes), PackageStatus::eOk);
        w.geometryMetadataText = styled(metadata);
        w.baseInfoText = baseInfoWith("", kIdentity);
        w.elementsTreeText = "{\"Id\":\"T\",\"Txt\":\"t\",\"IsE\":0}";
        ASSERT_EQ(w.PublishVNP(), PackageStatus::eOk);
    }
    const LoadResult r = load(folder + L"two.vnp");
    ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
    VyMulSpTriMesh* multi = multiOf(r.ids[0]);
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->GetSubNum(), 2);
    std::size_t points = 0, triangles = 0;
    for (int i = 0; i < 2; ++i) {
        VySpTriMesh* part = multi->GetSubMesh(i);
        EXPECT_LT(farthest(worldPoints(*part, part->GetVyDbShapeMartix()),
                           cornersOf(square(kX + 5 * i, kY, 0))),
                  1e-3);
        points += std::size_t(part->GetPoint3dCount());
        triangles += std::size_t(part->GetFaceIndexCount());
    }
    // The host was told beforehand of every placed copy's points and
    // triangles.
    ASSERT_FALSE(packageHost.expected.empty());
    EXPECT_EQ(packageHost.expected.back(), std::make_pair(points, triangles));
}

TEST_F(PackageLoadTest, MeshesKeepTheNormalsTheyCarryAndGetThemOtherwise)
{
    // Counter-clockwise seen from +z: normals computed from the triangles
    // point up; the package's own point down.
    PackageEntity own, plain;
    own.guid = "N-1";
    own.meshes.push_back(square(0, 0, 0));
    own.meshes[0].normals = {0, 0, -1};
    own.meshes[0].normalFaces = {0, 0, 0, 0, 0, 0};
    plain.guid = "N-2";
    plain.meshes.push_back(square(5, 0, 0));
    const LoadResult r =
        load(writePackage(L"normals.vnp", baseInfoWith("", kIdentity), {own, plain}));
    ASSERT_EQ(r.ids.size(), 2u) << vyplat::wideToUtf8(r.error);
    for (size_t i = 0; i < 2; ++i) {
        VySpTriMesh* m = mesh(r.ids[i]);
        ASSERT_NE(m, nullptr);
        const auto& normals = m->NormalArray();
        ASSERT_EQ(normals.length(), m->GetPoint3dCount()) << i;
        for (int k = 0; k < normals.length(); ++k)
            EXPECT_NEAR(normals[k]->z, i == 0 ? -1.0 : 1.0, 1e-6) << i << " " << k;
    }
}

TEST_F(PackageLoadTest, ProgressIsShownOncePerPercent)
{
    // 250 elements: a step for each percentage, not one per element.
    std::vector<PackageEntity> entities(250);
    for (size_t i = 0; i < entities.size(); ++i) {
        entities[i].guid = "P-" + std::to_string(i);
        entities[i].meshes.push_back(square(double(i) * 3, 0, 0));
    }
    const LoadResult r = load(writePackage(L"progress.vnp", baseInfoWith("", kIdentity), entities));
    ASSERT_EQ(r.ids.size(), entities.size()) << vyplat::wideToUtf8(r.error);
    const auto& steps = packageHost.steps;
    ASSERT_EQ(steps.size(), 100u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].second, L"读取轻量化文件（" + std::to_wstring(i) + L"%）") << i;
        if (i > 0) {
            EXPECT_GT(steps[i].first, steps[i - 1].first) << i;
        }
    }
}

// The package is unpacked into the program's work folder, not beside
// itself, and nothing of it stays there after the load.
TEST_F(PackageLoadTest, PackagesAreUnpackedInTheProgramsWorkFolder)
{
    PackageEntity a;
    a.guid = "W-1";
    a.meshes.push_back(square(0, 0, 0));
    const std::wstring package = writePackage(L"work.vnp", baseInfoWith("", kIdentity), {a});
    packageHost.work = folder + L"instance";
    ASSERT_TRUE(vyplat::makeFolderPath(packageHost.work));
    packageHost.watched = folder;
    const int before = int(vyplat::listFolder(folder).size());
    const LoadResult r = load(package);
    ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
    EXPECT_EQ(packageHost.besideDuringLoad, before) << "something was unpacked beside the package";
    EXPECT_EQ(packageHost.inWorkDuringLoad, 1);
    EXPECT_TRUE(vyplat::listFolder(packageHost.work).empty());
}

// A package read ahead (the start-up file, while the window comes up) is
// taken by the load of the same file in the same work folder as long as the
// file is the one that was read; anything else lets the read go with its
// work folder, and the load reads the file as it is.
TEST_F(PackageLoadTest, AReadAheadIsTakenOnlyForTheSameFileAsItIsNow)
{
    const std::wstring work = folder + L"instance";
    ASSERT_TRUE(vyplat::makeFolderPath(work));
    packageHost.work = work;
    const std::wstring first = publish({entityOf("R-1", {square(kX, kY, kZ)})}, L"first.vnp");
    const std::wstring second = publish({entityOf("R-2", {square(kX, kY, kZ)})}, L"second.vnp");

    ReadPackageAhead(first, work);
    PackageStatus status = PackageStatus::eBadArchive;
    std::unique_ptr<CqnPublishVNP> taken = TakePackageReadAhead(first, work, status);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(status, PackageStatus::eOk);
    EXPECT_EQ(taken->workFolder.rfind(work, 0), 0u) << vyplat::wideToUtf8(taken->workFolder);
    EXPECT_FALSE(taken->ctmContexts.empty()) << "the meshes were not decoded";
    EXPECT_EQ(TakePackageReadAhead(first, work, status), nullptr) << "taken twice";
    taken.reset();
    EXPECT_TRUE(vyplat::listFolder(work).empty());

    // Asked for another file or another work folder: let go.
    const std::pair<std::wstring, std::wstring> others[] = {{second, work}, {first, folder}};
    for (const auto& [path, base] : others) {
        ReadPackageAhead(first, work);
        EXPECT_EQ(TakePackageReadAhead(path, base, status), nullptr) << vyplat::wideToUtf8(path);
        EXPECT_TRUE(vyplat::listFolder(work).empty());
    }

    // The load of the file read ahead takes the read; nothing stays ahead.
    ReadPackageAhead(first, work);
    LoadResult r = load(first);
    ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
    EXPECT_EQ(guidOf(r.ids[0]), L"R-1");
    EXPECT_EQ(TakePackageReadAhead(first, work, status), nullptr);
    EXPECT_TRUE(vyplat::listFolder(work).empty());

    // The file written anew after it was read ahead loads as it is now.
    ReadPackageAhead(first, work);
    WaitForPackageReadAhead();
    std::string bytes;
    ASSERT_TRUE(vyplat::readFileBytes(second, bytes));
    ASSERT_TRUE(vyplat::writeFileAtomically(first, bytes));
    r = load(first);
    ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
    EXPECT_EQ(guidOf(r.ids[0]), L"R-2");
    EXPECT_TRUE(vyplat::listFolder(work).empty());

    // A read ahead of a file that is gone, or that is no package, leaves
    // nothing to take and the load's error as without it.
    ReadPackageAhead(folder + L"missing.vnp", work);
    EXPECT_EQ(TakePackageReadAhead(folder + L"missing.vnp", work, status), nullptr);
    const std::wstring junk = folder + L"junk.vnp";
    ASSERT_TRUE(vyplat::writeFileAtomically(junk, "PK\x03\x04 not an archive"));
    ReadPackageAhead(junk, work);
    r = load(junk);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_NE(r.error.find(L"无法解压"), std::wstring::npos) << vyplat::wideToUtf8(r.error);

    // Dropped: the read is waited for and its work folder goes.
    ReadPackageAhead(first, work);
    DropPackageReadAhead();
    EXPECT_TRUE(vyplat::listFolder(work).empty());
    EXPECT_EQ(TakePackageReadAhead(first, work, status), nullptr);
}

TEST_F(PackageLoadTest, TypeCodesAndForeignMaterialIds)
{
    PackageEntity a, b;
    a.guid = "Q-1";
    a.meshes.push_back(square(0, 0, 0));
    a.meshes[0].hasTextureUnit = true;
    a.meshes[0].texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    a.meshes[0].textureName = "q.png";
    a.meshes[0].textureBytes = "q";
    b.guid = "S-1";
    b.meshes.push_back(square(5, 0, 0));
    const std::wstring path = writePackage(L"types.vnp", baseInfoWith("", kIdentity), {a, b},
                                           {{"Q-1", "QNQmd"}, {"S-1", "Slope"}, {"X-9", "Gone"}});
    LoadResult r = load(path);
    ASSERT_EQ(r.ids.size(), 2u);
    CString guid, code, name, show, type;
    mesh(r.ids[0])->GetBaseProperties(guid, code, name, show, type);
    EXPECT_EQ(ws(type), L"QNQmd");
    WqArray<QnGePoint2d> coords;
    mesh(r.ids[0])->GetCoords(coords);
    EXPECT_EQ(coords.length(), 0); // this kind keeps no texture coordinates
    mesh(r.ids[1])->GetBaseProperties(guid, code, name, show, type);
    EXPECT_EQ(ws(type), L"Slope");

    // A material found by the id the package gives it, hash or not; a
    // missing one gives the default colour and transparency.
    CqnPublishVNP reader(path, 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    Json::Value materials(Json::objectValue);
    materials["ABC"]["Col"] = "FF8000";
    materials["ABC"]["Tra"] = 0.25;
    materials["ABC"]["Us"] = 0;
    reader.ReadMaterials(materials);
    ASSERT_EQ(reader.materials.count("ABC"), 1u);
    EXPECT_EQ(reader.materials["ABC"].colour, "FF8000");
}

TEST_F(PackageLoadTest, ASecondCopyIsIndexedAnewWithItsProperties)
{
    PackageTriMesh m = square(kX, kY, kZ);
    PublishedEntity a = entityOf("D'1", {m});
    a.properties = {{gbk(L"自定义属性"), {{gbk(L"构件ID"), "D'1"}, {gbk(L"名"), gbk(L"甲")}}}};
    const std::wstring path = publish({a}, L"twice.vnp");
    const LoadResult first = load(path);
    ASSERT_EQ(first.ids.size(), 1u);
    const LoadResult second = load(path);
    ASSERT_EQ(second.ids.size(), 1u);
    const std::wstring renamed = guidOf(second.ids[0]);
    EXPECT_NE(renamed, L"D'1");
    EXPECT_EQ(packageHost.findEntity(CString(renamed.c_str())), second.ids[0]);
    EXPECT_EQ(packageHost.findEntity(CString(L"D'1")), first.ids[0]);
    // Its properties follow it, the element id property names the new GUID,
    // and the tree names it by the new GUID.
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    mesh(second.ids[0])->GetExtProperties(groups, keys, values);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(values[0].size(), 2u);
    EXPECT_EQ(std::wstring(values[0][0].GetString()), renamed);
    EXPECT_EQ(ws(values[0][1]), L"甲");
    EXPECT_NE(second.xml.find(L"ID=\"" + renamed + L"\""), std::wstring::npos);
    EXPECT_EQ(second.xml.find(L"ID=\"D'1\""), std::wstring::npos);
    mesh(first.ids[0])->GetExtProperties(groups, keys, values);
    EXPECT_EQ(ws(values[0][0]), L"D'1");
}

TEST_F(PackageLoadTest, BrokenPackagesAddNothing)
{
    const std::wstring missing = folder + L"missing.vnp";
    LoadResult r = load(missing);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_FALSE(r.error.empty());

    const std::wstring junk = folder + L"junk.vnp";
    vyplat::writeFileAtomically(junk, "PK\x03\x04 not an archive");
    r = load(junk);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_FALSE(r.error.empty());

    PackageEntity e;
    e.guid = "B-1";
    e.meshes.push_back(square(0, 0, 0));
    r = load(writePackage(L"nobase.vnp", "[1,2]", {e}));
    EXPECT_TRUE(r.ids.empty());
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(ModelSpaceEntities().size(), 0u);

    // Through the format table: the row has its reader, and the dispatch
    // opens a package under either extension.
    const FileFormat* row = FormatTable::Instance().find(L"x.VnPx");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->reader, &ImportPackage);
    const LoadResult viaTable = BimLoadFile().LoadFile(
        packageHost, publish({entityOf("V-1", {square(kX, kY, kZ)})}, L"model.VNPX"));
    ASSERT_EQ(viaTable.ids.size(), 1u) << vyplat::wideToUtf8(viaTable.error);
    EXPECT_EQ(guidOf(viaTable.ids[0]), L"V-1");
}

// The property database travels inside the package, so it may hold views
// or triggers where its tables belong: they are refused, never run (a view
// over an endless query cannot hold the load), the user is told once, and
// the meshes load without what the database holds.
TEST_F(PackageLoadTest, ViewsOfThePropertyDatabaseAreRefusedAndTheMeshesStillLoad)
{
    PackageEntity e;
    e.guid = "H-1";
    e.meshes.push_back(square(0, 0, 0));
    const std::wstring good =
        writePackage(L"good.vnp", baseInfoWith("", kIdentity), {e}, {{"H-1", "QNQmd"}});
    const char* endless = " AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                          "SELECT x AS Tag, 'H-1' AS ElementID, 'G' AS PropertyGroup, "
                          "'EntType' AS PropertyName, 'V' AS PropertyValue FROM c WHERE x < 0;";
    const struct {
        const char* table;
        const wchar_t* type; // the type code the mesh gets
    } rows[] = {{"ElementProperty", L"QNQmd"}, {"stdProperty", L""}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.table);
        const std::wstring work = folder + L"x" + std::to_wstring(n) + L"/";
        ASSERT_EQ(package_zip::ExtractAll(good, work), PackageStatus::eOk);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(vyplat::wideToUtf8(work + L"Data/ElementProperty.db").c_str(), &db),
                  SQLITE_OK);
        const std::string sql =
            std::string("DROP TABLE ") + row.table + "; CREATE VIEW " + row.table + endless;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::wstring bad = folder + L"bad" + std::to_wstring(n++) + L".vnp";
        ASSERT_EQ(package_zip::CompressFolder(bad, work), PackageStatus::eOk);

        packageHost.messages.clear();
        const LoadResult r = load(bad);
        ASSERT_EQ(r.ids.size(), 1u) << vyplat::wideToUtf8(r.error);
        EXPECT_EQ(packageHost.messages, std::vector<std::wstring>{L"读取VNP数据库失败"});
        CString guid, code, name, show, type;
        mesh(r.ids[0])->GetBaseProperties(guid, code, name, show, type);
        EXPECT_EQ(ws(type), row.type);
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        mesh(r.ids[0])->GetExtProperties(groups, keys, values);
        EXPECT_TRUE(groups.empty());
    }
}

namespace {

// The LZMA data of `n` zero bytes as OpenCTM keeps a packed array: its
// length, five bytes of coder settings and the stream, made by the xz
// library's encoder.
std::string packedZeros(uint64_t n)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 0))
        return std::string();
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t settings[5];
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_properties_encode(&filters[0], settings) != LZMA_OK ||
        lzma_raw_encoder(&z, filters) != LZMA_OK)
        return std::string();
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> out(1 << 16);
    std::string stream;
    uint64_t left = n;
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            const size_t k = size_t(std::min<uint64_t>(left, zeros.size()));
            z.next_in = zeros.data();
            z.avail_in = k;
            left -= k;
        }
        z.next_out = out.data();
        z.avail_out = out.size();
        const lzma_ret r = lzma_code(&z, left > 0 || z.avail_in > 0 ? LZMA_RUN : LZMA_FINISH);
        stream.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        if (r == LZMA_STREAM_END)
            break;
        if (r != LZMA_OK) {
            lzma_end(&z);
            return std::string();
        }
    }
    lzma_end(&z);
    std::string packed;
    for (int i = 0; i < 4; ++i)
        packed += char((stream.size() >> (8 * i)) & 0xFF);
    packed.append(reinterpret_cast<const char*>(settings), 5);
    return packed + stream;
}

// An MG1 mesh of `vertices` vertices at the origin and `triangles`
// triangles (0, 0, 0): sound for the library, and next to nothing packed.
std::string zeroMesh(uint32_t vertices, uint32_t triangles)
{
    std::string m = "OCTM";
    const auto put32 = [&m](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m += char((v >> (8 * i)) & 0xFF);
    };
    put32(5);
    m.append("MG1\0", 4);
    for (uint32_t v : {vertices, triangles, 0u, 0u, 0u, 0u}) // no maps, no normals, no comment
        put32(v);
    return m + "INDX" + packedZeros(uint64_t(triangles) * 12) + "VERT" +
           packedZeros(uint64_t(vertices) * 12);
}

// Whether the library loads the mesh whole from its bytes.
bool libraryLoads(const std::string& mesh)
{
    struct Source {
        const std::string* bytes;
        size_t at;
    } source{&mesh, 0};
    const auto read = [](void* buffer, CTMuint count, void* user) -> CTMuint {
        Source& s = *static_cast<Source*>(user);
        const size_t n = std::min<size_t>(count, s.bytes->size() - s.at);
        std::memcpy(buffer, s.bytes->data() + s.at, n);
        s.at += n;
        return CTMuint(n);
    };
    CTMcontext context = ctmNewContext(CTM_IMPORT);
    ctmLoadCustom(context, read, &source);
    const bool ok = ctmGetError(context) == CTM_NONE && source.at == mesh.size();
    ctmFreeContext(context);
    return ok;
}

// A package whose one element places the first mesh of geometry file 0,
// which holds the bytes given.
std::wstring packageOfGeometry(const std::wstring& path, const std::string& geometry)
{
    CqnPublishVNP writer(path, 0);
    EXPECT_TRUE(writer.ok());
    Json::Value groups(Json::arrayValue), entry, group, element;
    element["Id"] = "Z-1";
    element["Subcid"]["0-0-0"]["Trs"].append(kIdentity);
    element["Subcid"]["0-0-0"]["Mid"] = "";
    group["Eles"].append(element);
    entry["Gfn"] = "0";
    entry["Group"].append(group);
    groups.append(entry);
    writer.geometryMetadataText = styled(groups);
    writer.baseInfoText = baseInfoWith("", kIdentity);
    writer.elementsTreeText = "{\"Id\":\"T\",\"Txt\":\"T\",\"IsE\":0}";
    EXPECT_TRUE(vyplat::writeFileAtomically(writer.geometryFolder + L"0", geometry));
    EXPECT_EQ(writer.PublishVNP(), PackageStatus::eOk);
    return path;
}

// A number of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 without it.
long long statusKb(const char* key)
{
    long long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
                kb = std::atoll(line + n + 1);
                break;
            }
        std::fclose(f);
    }
    return kb;
}

} // namespace

// A package of a few kilobytes whose one mesh is sound LZMA data unpacking
// to 400 MB of triangle indices, within what LZMA can pack: its counts are
// refused before the library allocates anything, the user is told which
// member, and the whole open, in a process of its own, stays far below
// 512 MB of memory.
TEST_F(PackageLoadTest, AMeshAskingForFarMoreThanItsBytesHoldIsRefusedBeforeItIsUnpacked)
{
    // Made the same way, a small one is a mesh the library loads.
    ASSERT_TRUE(libraryLoads(zeroMesh(3, 1000)));
    const std::string hostile = zeroMesh(3, 33333334); // 400 MB of indices
    ASSERT_GT(hostile.size(), 100u);
    ASSERT_LT(hostile.size(), 64u * 1024);
    const std::wstring path = packageOfGeometry(folder + L"hostile.vnp", hostile);
    std::string packageBytes;
    ASSERT_TRUE(vyplat::readFileBytes(path, packageBytes));
    EXPECT_LT(packageBytes.size(), 16u * 1024);

    std::string report;
    ASSERT_TRUE(vyplat::runInChildProcess(
        [&](std::string& out) {
            // The peak is counted from here: what the open adds.
            if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", f);
                std::fclose(f);
            }
            const long long before = statusKb("VmRSS");
            const LoadResult r = load(path);
            const long long peak = statusKb("VmHWM");
            out = std::to_string(before) + " " + std::to_string(peak) + " " +
                  std::to_string(r.ids.size()) + " " + vyplat::wideToUtf8(r.error);
            return before > 0 && peak > 0;
        },
        report));
    long long before = 0, peak = 0;
    size_t ids = 1;
    int used = 0;
    ASSERT_EQ(std::sscanf(report.c_str(), "%lld %lld %zu %n", &before, &peak, &ids, &used), 3)
        << report;
    const std::string error = report.substr(size_t(used));
    EXPECT_LT(peak - before, 512 * 1024) << "kB added by the open";
    EXPECT_EQ(ids, 0u);
    EXPECT_NE(error.find("Geometry/0"), std::string::npos) << error;
    EXPECT_NE(error.find("第 1 个网格"), std::string::npos) << error;
    EXPECT_EQ(ModelSpaceEntities().size(), 0u);
}
