// Cutting bodies by a plane and by a grid: closed pieces whose volumes CGAL
// confirms, section faces with areas worked out by hand, pieces of a placed
// body where it is drawn, and the result tree.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "CGeoMeshTrangular3d.h"
#include "CgalReference.h"
#include "adapter_required.h"
#include "VyDbLayerTable.h"
#include "geo_cut_support.h"
#include "vyplat/Text.h"

using namespace geocut;

namespace {

using CMesh = CgalReference::Mesh;
using CgalReference::Plane;

const wchar_t* const kStart = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>";

class CuttingTest : public CutTest {
protected:
    // The entity as CGAL sees it, at its drawn place.
    static CMesh cgalMesh(const DbObjectId& id)
    {
        std::vector<CgalReference::Point> points;
        for (const QnGePoint& p : worldPoints(id))
            points.push_back({p.x, p.y, p.z});
        return CMesh::indexed(points, faceIndices(id));
    }
    // CGAL's volume of the part of the body on the negative side of the
    // plane a x + b y + c z + d = 0.
    static double cgalClippedVolume(const DbObjectId& body, const Plane& plane)
    {
        CMesh m = cgalMesh(body);
        m.clip(plane, true);
        return m.volume();
    }
    static double area(const DbObjectId& id) { return cgalMesh(id).area(); }
    static unsigned long colourOf(const DbObjectId& id)
    {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return 0;
        const unsigned long c = static_cast<VyDbEntity*>(e)->GetEntColor();
        e->close();
        return c;
    }
    static CString textOf(const DbObjectId& id, bool guid)
    {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return CString();
        auto* v = static_cast<VyDbEntity*>(e);
        const CString t = guid ? v->GetEntGUID() : v->GetEntName();
        e->close();
        return t;
    }
    // Names of the layers whose name starts "GeoCut,".
    std::vector<CString> cutLayers()
    {
        std::vector<CString> out;
        VyDbLayerTable* table = nullptr;
        if (db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk)
            return out;
        VyDbLayerTableIterator* raw = nullptr;
        table->newIterator(raw, true, true);
        std::unique_ptr<VyDbLayerTableIterator> it(raw);
        for (it->start(true, true); !it->done(); it->step(true, true)) {
            VyDbLayerTableRecord* r = nullptr;
            if (it->getRecord(r, WqDb::kForRead) != Ncad::eOk)
                continue;
            const CString name(r->name());
            if (name.Find(L"GeoCut,") == 0)
                out.push_back(name);
            r->close();
        }
        table->close();
        return out;
    }
    // The result tree: root attributes and its items' (Name, LayerName).
    struct Tree {
        std::string rootId, rootType, rootName;
        std::vector<std::pair<std::string, std::string>> items;
        bool itemsOk = true;
    };
    static Tree parse(const std::wstring& xml)
    {
        Tree t;
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(vyplat::wideToUtf8(xml).c_str()));
        pugi::xml_node root = doc.child("root");
        t.rootId = root.attribute("ID").value();
        t.rootType = root.attribute("Type").value();
        t.rootName = root.attribute("Name").value();
        for (pugi::xml_node item : root.children("Item")) {
            t.items.emplace_back(item.attribute("Name").value(),
                                 item.attribute("LayerName").value());
            t.itemsOk = t.itemsOk && std::string(item.attribute("Type").value()) == "1" &&
                        std::string(item.attribute("ParentID").value()) == t.rootId &&
                        std::string(item.attribute("ID").value()).size() == 36;
        }
        return t;
    }
    static std::string u8(const CString& s) { return vyplat::wideToUtf8(s.GetString()); }
};

TEST_F(CuttingTest, HorizontalCutOfABoxGivesTwoClosedPieces)
{
    REQUIRE_ADAPTER();
    const DbObjectId body = addBox({0, 0, 0}, {4, 3, 2}, 0x3366CCul);
    const CutResult r = CutModelsByPlane(
        host, {body}, Vask::CGeoPlane(Vask::CGeoPoint3d(0, 0, 0.7), Vask::CGeoVector3d(0, 0, 1)));
    ASSERT_EQ(r.pieces.size(), 2u);
    EXPECT_TRUE(r.skipped.empty());
    double sum = 0.0;
    std::vector<double> volumes;
    for (const DbObjectId& piece : r.pieces) {
        const CMesh m = cgalMesh(piece);
        EXPECT_TRUE(m.closed());
        EXPECT_TRUE(m.outwardOriented());
        volumes.push_back(m.volume());
        sum += volumes.back();
        // Colour and properties of the body, under a GUID of its own.
        EXPECT_EQ(colourOf(piece), 0x3366CCul);
        EXPECT_EQ(textOf(piece, false), CString(L"粉质黏土"));
        const CString guid = textOf(piece, true);
        EXPECT_NE(guid, textOf(body, true));
        EXPECT_EQ(host.findEntity(guid), piece);
    }
    EXPECT_NEAR(sum, 24.0, 1e-9 * 24.0);
    std::sort(volumes.begin(), volumes.end());
    // CGAL clipping the same box gives the same two parts.
    const double below = cgalClippedVolume(body, Plane{0, 0, 1, -0.7});
    const double above = cgalClippedVolume(body, Plane{0, 0, -1, 0.7});
    EXPECT_NEAR(volumes[0], std::min(below, above), 1e-9);
    EXPECT_NEAR(volumes[1], std::max(below, above), 1e-9);
    EXPECT_NEAR(below, 4 * 3 * 0.7, 1e-9);

    // The tree: one item per side, each naming the layer its piece is on.
    const Tree t = parse(r.xml);
    EXPECT_EQ(t.rootName, "竖直剖切1");
    EXPECT_EQ(t.rootType, "0");
    EXPECT_EQ(t.rootId.size(), 36u);
    EXPECT_TRUE(t.itemsOk);
    ASSERT_EQ(t.items.size(), 2u);
    EXPECT_EQ(t.items[0].first, "模型1");
    EXPECT_EQ(t.items[1].first, "模型2");
    EXPECT_EQ(t.items[0].second, u8(layerNameOf(r.pieces[0])));
    EXPECT_EQ(t.items[1].second, u8(layerNameOf(r.pieces[1])));
    for (const auto& item : t.items) {
        EXPECT_EQ(item.second.rfind("GeoCut,", 0), 0u);
        EXPECT_EQ(item.second.size(), 7u + 36u);
    }
    EXPECT_NE(t.items[0].second, t.items[1].second);
    // The body is not changed.
    QnDbEntity* e = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(e, body, WqDb::kForRead), Ncad::eOk);
    EXPECT_EQ(VySpTriMesh::cast(e)->GetFaceIndexCount(), 12);
    e->close();
}

TEST_F(CuttingTest, UprightAndInclinedCutsOfALayeredBody)
{
    REQUIRE_ADAPTER();
    // Three layers over 10 x 6: 0..1, 1..3, 3..4 high, each its colour.
    const double tops[] = {1, 3, 4};
    const unsigned long colours[] = {0x0000FFul, 0x00FF00ul, 0xFF0000ul};
    std::vector<DbObjectId> layers;
    for (int i = 0; i < 3; ++i)
        layers.push_back(addBox({0, 0, i ? tops[i - 1] : 0.0}, {10, 6, tops[i]}, colours[i]));
    const QnDbExtents model = box({0, 0, 0}, {10, 6, 4});
    struct Case {
        const char* name;
        int mode;
    };
    for (const Case& c : {Case{"upright", kVertical}, Case{"inclined", kInclined}}) {
        SCOPED_TRACE(c.name);
        DbObjectId planeId = CreateCutPlane(host, model, c.mode, 0);
        const Vask::CGeoPlane plane = GetCutPlane(planeId);
        EraseCutPlane(planeId);
        const CutResult r = CutModelsByPlane(host, layers, plane);
        ASSERT_EQ(r.pieces.size(), 6u);
        const Vask::CGeoVector3d& n = plane.normal();
        const Vask::CGeoPoint3d& o = plane.pointOnPlane();
        const Plane negative{n.x, n.y, n.z, -(n.x * o.x + n.y * o.y + n.z * o.z)};
        // Each layer's two pieces: closed, its colour, and the two parts CGAL
        // clips off the layer.
        for (size_t i = 0; i < 3; ++i) {
            std::vector<double> mine;
            for (const DbObjectId& piece : r.pieces) {
                if (colourOf(piece) != colours[i])
                    continue;
                const CMesh m = cgalMesh(piece);
                EXPECT_TRUE(m.closed());
                mine.push_back(m.volume());
            }
            ASSERT_EQ(mine.size(), 2u);
            std::sort(mine.begin(), mine.end());
            const double whole = 60.0 * (tops[i] - (i ? tops[i - 1] : 0.0));
            EXPECT_NEAR(mine[0] + mine[1], whole, 1e-9 * whole);
            const double a = cgalClippedVolume(layers[i], negative);
            const double b = cgalClippedVolume(layers[i], negative.opposite());
            EXPECT_NEAR(mine[0], std::min(a, b), 1e-9 * whole);
            EXPECT_NEAR(mine[1], std::max(a, b), 1e-9 * whole);
        }
        const Tree t = parse(r.xml);
        EXPECT_EQ(t.rootName, "竖直剖切1");
        EXPECT_EQ(t.items.size(), 2u);
    }
}

TEST_F(CuttingTest, PiecesOfAPlacedBodyStayWhereItIsDrawn)
{
    REQUIRE_ADAPTER();
    const DbObjectId body = addBox({0, 0, 0}, {1, 1, 1});
    moveEntity(body, 100, 50, 0);
    // The plane where the user sees the body: a quarter in along x.
    const CutResult r = CutModelsByPlane(
        host, {body},
        Vask::CGeoPlane(Vask::CGeoPoint3d(100.25, 0, 0), Vask::CGeoVector3d(1, 0, 0)));
    ASSERT_EQ(r.pieces.size(), 2u);
    std::vector<double> volumes;
    for (const DbObjectId& piece : r.pieces) {
        for (const QnGePoint& p : worldPoints(piece)) {
            EXPECT_GE(p.x, 100 - 1e-9);
            EXPECT_LE(p.x, 101 + 1e-9);
            EXPECT_GE(p.y, 50 - 1e-9);
            EXPECT_LE(p.y, 51 + 1e-9);
        }
        volumes.push_back(cgalMesh(piece).volume());
    }
    std::sort(volumes.begin(), volumes.end());
    EXPECT_NEAR(volumes[0], 0.25, 1e-9);
    EXPECT_NEAR(volumes[1], 0.75, 1e-9);
}

TEST_F(CuttingTest, GridSectionsOfALayeredModelHaveTheirAreas)
{
    REQUIRE_ADAPTER();
    // Two layers over 10 x 6: 0..2 and 2..5 high.
    const DbObjectId low = addBox({0, 0, 0}, {10, 6, 2}, 0x0000FFul);
    const DbObjectId high = addBox({0, 0, 2}, {10, 6, 5}, 0x00FF00ul);
    // Columns 3 apart: x = 2, 5, 8; rows 2.5 apart: y = 1.75, 4.25.
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {10, 6, 5}), 3, 2.5);
    const CutResult r = CutModelsByGrid(host, {low, high}, grid);
    ASSERT_EQ(r.pieces.size(), 10u);
    EXPECT_TRUE(r.skipped.empty());
    // By hand: a column section is 6 wide, a row section 10, each as high
    // as its layer.
    std::map<std::pair<unsigned long, std::string>, int> seen;
    for (const DbObjectId& piece : r.pieces) {
        const unsigned long colour = colourOf(piece);
        const double height = colour == 0x0000FFul ? 2.0 : 3.0;
        const std::vector<QnGePoint> pts = worldPoints(piece);
        ASSERT_FALSE(pts.empty());
        const bool column = std::all_of(pts.begin(), pts.end(),
                                        [&](const QnGePoint& p) { return p.x == pts[0].x; });
        const double at = column ? pts[0].x : pts[0].y;
        for (const QnGePoint& p : pts)
            EXPECT_NEAR(column ? p.x : p.y, at, 1e-9);
        EXPECT_NEAR(area(piece), (column ? 6.0 : 10.0) * height, 1e-9) << at;
        ++seen[{colour, (column ? "x" : "y") + std::to_string(at)}];
        EXPECT_EQ(layerNameOf(piece), layerNameOf(r.pieces[0]));
    }
    EXPECT_EQ(seen.size(), 10u);
    const Tree t = parse(r.xml);
    EXPECT_EQ(t.rootName, "栅格剖切1");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].first, "模型1");
    EXPECT_EQ(t.items[0].second, u8(layerNameOf(r.pieces[0])));
}

TEST_F(CuttingTest, SectionsFollowAMovedGridAndAPlacedBody)
{
    REQUIRE_ADAPTER();
    // A body drawn 10 higher than stored, and a grid moved by 1 along x:
    // one column at x = 6 (5 + 1) and one row at y = 3.
    const DbObjectId body = addBox({0, 0, 0}, {10, 6, 2});
    moveEntity(body, 0, 0, 10);
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 10}, {10, 6, 12}), 6, 4);
    moveEntity(grid, 1, 0, 0);
    const CutResult r = CutModelsByGrid(host, {body}, grid);
    ASSERT_EQ(r.pieces.size(), 2u);
    int columns = 0;
    for (const DbObjectId& piece : r.pieces) {
        const std::vector<QnGePoint> pts = worldPoints(piece);
        ASSERT_FALSE(pts.empty());
        const bool column = std::fabs(pts[0].x - 6) < 1e-9;
        columns += column;
        for (const QnGePoint& p : pts) {
            EXPECT_NEAR(column ? p.x : p.y, column ? 6.0 : 3.0, 1e-9);
            EXPECT_GE(p.z, 10 - 1e-9);
            EXPECT_LE(p.z, 12 + 1e-9);
        }
        EXPECT_NEAR(area(piece), column ? 12.0 : 20.0, 1e-9);
    }
    EXPECT_EQ(columns, 1);
}

TEST_F(CuttingTest, CutsThatMakeNothing)
{
    REQUIRE_ADAPTER();
    const DbObjectId body = addBox({0, 0, 0}, {1, 1, 1}, 0x0000FFul, CString(L"砂岩"));
    // A plane beside the body: no piece, both layers gone, the body named.
    const CutResult beside = CutModelsByPlane(
        host, {body}, Vask::CGeoPlane(Vask::CGeoPoint3d(0, 0, 9), Vask::CGeoVector3d(0, 0, 1)));
    EXPECT_EQ(beside.xml, kStart);
    EXPECT_TRUE(beside.pieces.empty());
    EXPECT_EQ(beside.skipped, std::vector<DbObjectId>{body});
    ASSERT_EQ(beside.skippedNames.size(), 1u);
    EXPECT_EQ(beside.skippedNames[0], CString(L"砂岩"));
    EXPECT_TRUE(cutLayers().empty());

    // No bodies: the plane cut answers the start text; the grid cut a root
    // without items, its layer left.
    EXPECT_EQ(CutModelsByPlane(host, {}, Vask::CGeoPlane()).xml, kStart);
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {1, 1, 1}), 0.4, 0.4);
    const Tree t = parse(CutModelsByGrid(host, {}, grid).xml);
    EXPECT_EQ(t.rootName, "栅格剖切1");
    EXPECT_EQ(t.rootType, "0");
    EXPECT_TRUE(t.items.empty());
    // A null grid: a root without items too.
    EXPECT_EQ(parse(CutModelsByGrid(host, {body}, DbObjectId()).xml).items.size(), 0u);
}

TEST_F(CuttingTest, ValidityAndConversions)
{
    REQUIRE_ADAPTER();
    const DbObjectId closed = addBox({0, 0, 0}, {1, 1, 1});
    GeoMeshData open;
    open.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    open.triangles = {{0, 2, 1}, {0, 1, 3}};
    VyDbEntity* sheet = MakeTriMeshEntity(open);
    DbObjectId sheetId;
    ASSERT_EQ(db->addWqDbEntity(sheetId, sheet), Ncad::eOk);
    sheet->close();
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {1, 1, 1}), 0.4, 0.4);
    EXPECT_TRUE(AreCutSolidsValid({}));
    EXPECT_TRUE(AreCutSolidsValid({closed, grid, DbObjectId()}));
    EXPECT_FALSE(AreCutSolidsValid({closed, sheetId}));

    // Entity to kernel mesh and back keeps the triangles.
    QnDbEntity* e = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(e, closed, WqDb::kForRead), Ncad::eOk);
    Vask::CGeoMeshTinSolid3d solid;
    EXPECT_TRUE(TriMeshToGeoMesh(VySpTriMesh::cast(e), solid));
    e->close();
    EXPECT_NEAR(solid.volume(), 1.0, 1e-12);
    VySpTriMesh copy;
    GeoMeshToTriMesh(solid, &copy);
    EXPECT_EQ(copy.GetFaceIndexCount(), 12);
    EXPECT_EQ(copy.GetPoint3dCount(), 8);
}

} // namespace

// A model as users have it holds open surfaces beside its bodies: the cut
// takes the valid solids, passes the surfaces over, and refuses only for a
// body meant as a solid that is none.
TEST_F(CuttingTest, TheModelsEntitiesAreSortedIntoSolidsSurfacesAndBrokenBodies)
{
    REQUIRE_ADAPTER();
    auto addMesh = [&](GeoMeshData m, const wchar_t* name) {
        VyDbEntity* e = MakeTriMeshEntity(m);
        CString guid = host.newGuid();
        e->SetBaseProperties(guid, CString(L"F1"), CString(name), CString(name), CString());
        DbObjectId id;
        EXPECT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
        e->close();
        host.registerGuid(id, guid);
        return id;
    };
    GeoMeshData sheet;
    sheet.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    sheet.triangles = {{0, 1, 2}, {0, 2, 3}};
    // Two boxes overlapping in one mesh: closed, but crossing itself.
    GeoMeshData crossing;
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 8; ++i)
            crossing.points.push_back(
                {(i & 1 ? 1.0 : 0.0) + 0.5 * b, (i & 2 ? 1.0 : 0.0) + 0.5 * b, i & 4 ? 1.0 : 0.0});
    const std::array<int, 3> boxFaces[12] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                             {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                             {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (int b = 0; b < 2; ++b)
        for (const auto& t : boxFaces)
            crossing.triangles.push_back({t[0] + 8 * b, t[1] + 8 * b, t[2] + 8 * b});
    // A box that lost a triangle (the reader leaves out one naming a corner
    // the box does not have).
    GeoMeshData damaged;
    for (int i = 0; i < 8; ++i)
        damaged.points.push_back({i & 1 ? 3.0 : 2.0, i & 2 ? 1.0 : 0.0, i & 4 ? 1.0 : 0.0});
    for (const auto& t : boxFaces)
        damaged.triangles.push_back({t[0], t[1], t[2]});
    damaged.triangles[5] = {0, 5, 1000000};

    const DbObjectId body = addBox({0, 0, 0}, {1, 1, 1}, 0xFFul, CString(L"灰岩"));
    const DbObjectId fault = addMesh(sheet, L"F1断层面");
    const DbObjectId saidSolid = addMesh(sheet, L"破碎带");
    const DbObjectId saidSurface = addBox({5, 0, 0}, {6, 1, 1}, 0xFFul, CString(L"风化面"));
    const DbObjectId selfCrossing = addMesh(crossing, L"砂岩");
    const DbObjectId holed = addMesh(damaged, L"砂岩上段");
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {1, 1, 1}), 0.4, 0.4);

    auto said = [&](const CString& guid) {
        const DbObjectId id = host.findEntity(guid);
        if (id == saidSolid || id == holed)
            return BodyKind::kSolid;
        if (id == saidSurface)
            return BodyKind::kSurface;
        return BodyKind::kNotSaid;
    };
    const CutBodies sorted = SortCutBodies(
        {body, fault, saidSolid, saidSurface, selfCrossing, holed, grid, DbObjectId()}, said);
    EXPECT_EQ(sorted.solids, std::vector<DbObjectId>{body});
    EXPECT_EQ(sorted.surfaces, (std::vector<DbObjectId>{fault, saidSurface}));
    ASSERT_EQ(sorted.surfaceNames.size(), 2u);
    EXPECT_EQ(sorted.surfaceNames[0], CString(L"F1断层面"));
    EXPECT_EQ(sorted.broken, (std::vector<DbObjectId>{saidSolid, selfCrossing, holed}));
    ASSERT_EQ(sorted.brokenNames.size(), 3u);
    EXPECT_EQ(sorted.brokenNames[2], CString(L"砂岩上段"));

    // Without a word from the model the meshes alone tell: a mesh with a
    // border is a surface, a closed one that is no valid solid is broken.
    const CutBodies alone = SortCutBodies({body, fault, selfCrossing, holed});
    EXPECT_EQ(alone.solids, std::vector<DbObjectId>{body});
    EXPECT_EQ(alone.surfaces, (std::vector<DbObjectId>{fault, holed}));
    EXPECT_EQ(alone.broken, std::vector<DbObjectId>{selfCrossing});
    EXPECT_TRUE(SortCutBodies({}).solids.empty());
}

// The cut takes the sort's check of a body only while the body is, point
// for point, the one the sort checked: two boxes in one mesh, apart when
// sorted and then moved into each other far above the plane, where the
// split's own checks of the pieces do not look, are refused as a body that
// was never sorted would be.
TEST_F(CuttingTest, ABodyChangedAfterTheSortIsCheckedAgain)
{
    REQUIRE_ADAPTER();
    const std::array<int, 3> boxFaces[12] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                             {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                             {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    // A tall box and a small one beside its top; `over` moves the small one
    // into the tall one.
    auto twoBoxes = [&](double over) {
        GeoMeshData m;
        const double lo[2][3] = {{10, 20, 0}, {12.5 - over, 20.25, 3.25}};
        const double hi[2][3] = {{11, 21, 4}, {13.5 - over, 20.75, 3.75}};
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 8; ++i)
                m.points.push_back({i & 1 ? hi[b][0] : lo[b][0], i & 2 ? hi[b][1] : lo[b][1],
                                    i & 4 ? hi[b][2] : lo[b][2]});
        for (int b = 0; b < 2; ++b)
            for (const auto& t : boxFaces)
                m.triangles.push_back({t[0] + 8 * b, t[1] + 8 * b, t[2] + 8 * b});
        return m;
    };
    auto add = [&](const GeoMeshData& m) {
        VyDbEntity* e = MakeTriMeshEntity(m);
        DbObjectId id;
        EXPECT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
        e->close();
        return id;
    };
    const Vask::CGeoPlane plane(Vask::CGeoPoint3d(0, 0, 0.5), Vask::CGeoVector3d(0, 0, 1));
    const DbObjectId body = add(twoBoxes(0));
    ASSERT_EQ(SortCutBodies({body}).solids, std::vector<DbObjectId>{body});
    const CutResult sound = CutModelsByPlane(host, {body}, plane);
    ASSERT_EQ(sound.pieces.size(), 2u);
    double sum = 0;
    for (const DbObjectId& piece : sound.pieces)
        sum += cgalMesh(piece).volume();
    EXPECT_NEAR(sum, 4.0 + 0.25, 1e-9);

    // The small box moved half into the tall one.
    const GeoMeshData moved = twoBoxes(2.0);
    QnDbEntity* e = nullptr;
    ASSERT_EQ(vydbOpenQnDbEntity(e, body, WqDb::kForWrite), Ncad::eOk);
    WqArray<QnGePoint> points;
    for (const auto& p : moved.points)
        points.append(QnGePoint(p.x, p.y, p.z));
    VySpTriMesh::cast(e)->PointArray(points);
    e->close();
    const CutResult changed = CutModelsByPlane(host, {body}, plane);
    EXPECT_TRUE(changed.pieces.empty());
    EXPECT_EQ(changed.skipped, std::vector<DbObjectId>{body});
    // As a copy never sorted is.
    const DbObjectId fresh = add(moved);
    const CutResult unsorted = CutModelsByPlane(host, {fresh}, plane);
    EXPECT_TRUE(unsorted.pieces.empty());
    EXPECT_EQ(unsorted.skipped, std::vector<DbObjectId>{fresh});
    EXPECT_TRUE(SortCutBodies({body}).solids.empty());
}
