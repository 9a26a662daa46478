// The cut-plane entities: corners per mode, the grid's spacing, where a
// moved plane stands, and the sweep of the plane layer.
#include <gtest/gtest.h>

#include "geo_cut_support.h"

using namespace geocut;

namespace {

class CutPlaneTest : public CutTest {
protected:
    static std::vector<QnGePoint> corners(const DbObjectId& id) { return worldPoints(id); }
    // The x (columns) or y (rows) at which the grid's parts stand.
    std::vector<double> gridPositions(const DbObjectId& grid, bool columns)
    {
        std::vector<double> out;
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, grid, WqDb::kForRead) != Ncad::eOk)
            return out;
        VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(e);
        for (int i = 0; multi && i < multi->GetSubNum(); ++i) {
            VySpTriMesh* sub = multi->GetSubMesh(i);
            QnGePoint a = *sub->PointByIndex(0), b = *sub->PointByIndex(1);
            // A column runs along y from its first corner to its second.
            const bool column = a.y != b.y;
            a.transformBy(sub->GetVyDbShapeMartix());
            if (column == columns)
                out.push_back(columns ? a.x : a.y);
        }
        e->close();
        return out;
    }
};

TEST_F(CutPlaneTest, SinglePlaneCornersFollowTheMode)
{
    // Box 0..10 x 0..6 x -4..0: centre (5, 3, -2), size (10, 6, 4).
    const QnDbExtents b = box({0, 0, -4}, {10, 6, 0});
    struct Case {
        int mode;
        double elevation;
        std::array<std::array<double, 3>, 4> p;
    };
    const Case cases[] = {
        // Horizontal at the elevation, whatever the box's height.
        {0, 7.5, {{{-5, -3, 7.5}, {15, -3, 7.5}, {15, 9, 7.5}, {-5, 9, 7.5}}}},
        // Upright x = 5; the elevation is not used.
        {1, 7.5, {{{5, -3, -6}, {5, -3, 2}, {5, 9, 2}, {5, 9, -6}}}},
        // Rising along x over the box's diagonal.
        {2, 7.5, {{{-5, -3, -6}, {15, -3, 2}, {15, 9, 2}, {-5, 9, -6}}}},
        // Any other mode: horizontal through the centre.
        {9, 7.5, {{{-5, -3, -2}, {15, -3, -2}, {15, 9, -2}, {-5, 9, -2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const DbObjectId id = CreateCutPlane(host, b, c.mode, c.elevation);
        ASSERT_FALSE(id.isNull());
        const std::vector<QnGePoint> p = corners(id);
        ASSERT_EQ(p.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(p[k].x, c.p[k][0]) << k;
            EXPECT_DOUBLE_EQ(p[k].y, c.p[k][1]) << k;
            EXPECT_DOUBLE_EQ(p[k].z, c.p[k][2]) << k;
        }
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForRead), Ncad::eOk);
        auto* m = VySpTriMesh::cast(e);
        EXPECT_EQ(m->GetFaceIndexCount(), 2);
        EXPECT_EQ(m->GetEntName(), CString(L"剖面"));
        EXPECT_EQ(m->GetEntColor(), kPlaneColour);
        EXPECT_EQ(m->transparency(), 38);
        EXPECT_TRUE(m->isHighlight());
        EXPECT_EQ(m->GetEntGUID().GetLength(), 36);
        // The single plane is not in the GUID index.
        EXPECT_TRUE(host.findEntity(m->GetEntGUID()).isNull());
        e->close();
        EXPECT_EQ(layerNameOf(id), CString(kPlaneLayer));
    }
}

TEST_F(CutPlaneTest, GridPlanesLieSymmetricallyOneCellApart)
{
    // Box 10 wide along x centred at 5, 6 deep along y centred at 3.
    const QnDbExtents b = box({0, 0, 0}, {10, 6, 2});
    struct Case {
        double length;
        std::vector<double> columns;
    };
    const Case cases[] = {
        {3, {2, 5, 8}}, // three cells and a bit: three columns
        {4, {3, 7}},    // two and a half cells: two columns
        {5, {5}},       // a whole number of cells: one column at the centre
        {12, {11}},     // one column, outside the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const DbObjectId grid = CreateGridCutPlane(host, b, c.length, 2.5);
        ASSERT_FALSE(grid.isNull());
        const std::vector<double> xs = gridPositions(grid, true);
        ASSERT_EQ(xs.size(), c.columns.size());
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.columns[i], 1e-12);
        // Rows: 6 / 2.5 = 2.4 cells give two rows at 3 -/+ 1.25.
        const std::vector<double> ys = gridPositions(grid, false);
        ASSERT_EQ(ys.size(), 2u);
        EXPECT_NEAR(ys[0], 1.75, 1e-12);
        EXPECT_NEAR(ys[1], 4.25, 1e-12);
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, grid, WqDb::kForRead), Ncad::eOk);
        auto* m = VyMulSpTriMesh::cast(e);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetEntName(), CString(L"栅格剖面"));
        const CString guid = m->GetEntGUID();
        e->close();
        // The grid is in the GUID index.
        EXPECT_EQ(host.findEntity(guid), grid);
    }
    // A box without extent along x still gets one column, at its centre.
    const DbObjectId flat = CreateGridCutPlane(host, box({4, 0, 0}, {4, 6, 2}), 3, 2.5);
    EXPECT_EQ(gridPositions(flat, true), std::vector<double>{4});
}

TEST_F(CutPlaneTest, GridRefusesCellsThatAreNotPositive)
{
    const QnDbExtents b = box({0, 0, 0}, {10, 6, 2});
    const double nan = std::nan("");
    for (auto cells :
         {std::array<double, 2>{0, 2}, {3, 0}, {-3, 2}, {3, -1}, {nan, 2}, {3, HUGE_VAL}}) {
        SCOPED_TRACE(cells[0]);
        EXPECT_TRUE(CreateGridCutPlane(host, b, cells[0], cells[1]).isNull());
    }
    EXPECT_TRUE(liveEntities().empty());
}

TEST_F(CutPlaneTest, PlaneIsTakenWhereItWasMoved)
{
    const DbObjectId id = CreateCutPlane(host, box({0, 0, 0}, {10, 6, 4}), kHorizontal, 1.0);
    Vask::CGeoPlane plane = GetCutPlane(id);
    EXPECT_NEAR(plane.distanceTo(Vask::CGeoPoint3d(3, 4, 1)), 0.0, 1e-12);
    // The user lifts the plane by 2.5 in the view.
    moveEntity(id, 0, 0, 2.5);
    plane = GetCutPlane(id);
    EXPECT_NEAR(plane.distanceTo(Vask::CGeoPoint3d(-20, 40, 3.5)), 0.0, 1e-12);
    EXPECT_NEAR(plane.distanceTo(Vask::CGeoPoint3d(0, 0, 1)), 2.5, 1e-12);

    // What is no triangle mesh answers the x-y plane.
    const DbObjectId grid = CreateGridCutPlane(host, box({0, 0, 0}, {10, 6, 4}), 3, 3);
    for (const DbObjectId& other : {DbObjectId(), grid}) {
        const Vask::CGeoPlane xy = GetCutPlane(other);
        EXPECT_NEAR(xy.distanceTo(Vask::CGeoPoint3d(7, -3, 0)), 0.0, 1e-12);
        EXPECT_NEAR(xy.distanceTo(Vask::CGeoPoint3d(7, -3, 2)), 2.0, 1e-12);
    }
}

TEST_F(CutPlaneTest, EraseSweepsThePlaneLayer)
{
    const QnDbExtents b = box({0, 0, 0}, {10, 6, 4});
    const DbObjectId body = addBox({0, 0, 0}, {1, 1, 1});
    DbObjectId plane = CreateCutPlane(host, b, kVertical, 0);
    // A grid whose id the caller lost.
    CreateGridCutPlane(host, b, 3, 3);
    ASSERT_TRUE(layerExists(kPlaneLayer));
    EraseCutPlane(plane);
    EXPECT_TRUE(plane.isNull());
    EXPECT_EQ(liveEntities(), std::vector<DbObjectId>{body});
    EXPECT_FALSE(layerExists(kPlaneLayer));

    // A null id still sweeps the layer.
    CreateGridCutPlane(host, b, 3, 3);
    DbObjectId none;
    EraseCutPlane(none);
    EXPECT_EQ(liveEntities(), std::vector<DbObjectId>{body});
    EXPECT_FALSE(layerExists(kPlaneLayer));
}

} // namespace
