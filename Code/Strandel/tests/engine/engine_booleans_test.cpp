// Operations between two meshes in the engine: intersection lines, the
// crossing test and the relative position. Every case also runs moved to
// survey coordinates.
#include "CGeoMeshTrangular3d.h"
#include "CGeoSegment3d.h"
#include "CQnMeshBoolean.h"
#include "MeshEngineBridge.h"
#include "engine_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace QmdTriMesh;
using bodies::Body;
using Vask::CGeoPoint3d;

namespace {

const CGeoPoint3d kShifts[] = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(5e5, 3.5e6, 1e3)};

struct Pair {
    CQnMeshData a, b;
    Pair(const Body& ba, const Body& bb, const CGeoPoint3d& s)
    {
        ba.moved(s.x, s.y, s.z).load(a);
        bb.moved(s.x, s.y, s.z).load(b);
    }
};

double length(std::vector<Vask::CGeoLineSeg3d> segs)
{
    double l = 0;
    for (Vask::CGeoLineSeg3d& s : segs)
        l += (s.endPoint() - s.startPoint()).length();
    return l;
}

} // namespace

TEST(EngineMeshBoolean, TouchingAndCoplanarMeshesHaveNoIntersectionLines)
{
    for (const CGeoPoint3d& s : kShifts) {
        struct Case {
            const char* name;
            Body a, b;
        };
        const Case cases[] = {
            {"boxes sharing a corner", bodies::box(0, 0, 0, 1, 1, 1),
             bodies::box(1, 1, 1, 2, 2, 2)},
            {"overlapping sheets in one plane", bodies::sheet(0, 0, 2, 2, 0, 2),
             bodies::sheet(1, 1, 3, 3, 0, 3)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Pair p(c.a, c.b, s);
            std::vector<Vask::CGeoLineSeg3d> segs{Vask::CGeoLineSeg3d()};
            CQnMeshBoolean::intersectLines(p.a, p.b, segs);
            EXPECT_TRUE(segs.empty());
            EXPECT_FALSE(CQnMeshBoolean::intersects(p.a, p.b));
            // The octrees are back whole.
            std::vector<void*> all;
            p.a.triangleIndex()->collectAll(all);
            EXPECT_EQ(all.size(), p.a.triangles().size());
            all.clear();
            p.b.triangleIndex()->collectAll(all);
            EXPECT_EQ(all.size(), p.b.triangles().size());
        }
    }
}

TEST(EngineMeshBoolean, AClosedIntersectionLoopRunsSegmentAfterSegment)
{
    for (const CGeoPoint3d& s : kShifts) {
        // The sheet's grid lines cross the box's faces, so the loop is cut
        // into many segments, and two of them cross the box's edges.
        Pair p(bodies::box(0, 0, 0, 1, 1, 1), bodies::sheet(-1, -1, 2, 2, 0.5, 3), s);
        EXPECT_TRUE(CQnMeshBoolean::intersects(p.a, p.b));
        std::vector<Vask::CGeoLineSeg3d> segs;
        CQnMeshBoolean::intersectLines(p.a, p.b, segs);
        ASSERT_GE(segs.size(), 4u);
        EXPECT_NEAR(length(segs), 4.0, 1e-9);
        for (size_t k = 0; k < segs.size(); ++k) {
            Vask::CGeoLineSeg3d& next = segs[(k + 1) % segs.size()];
            EXPECT_GT((segs[k].endPoint() - segs[k].startPoint()).length(), 1e-9);
            EXPECT_TRUE(segs[k].endPoint().isEqualTo(next.startPoint()));
            EXPECT_NEAR(segs[k].startPoint().z - s.z, 0.5, 1e-9);
        }
        // The bridge links them into one closed line.
        Vask::CGeoMeshTinSolid3d box(bodies::box(0, 0, 0, 1, 1, 1).moved(s.x, s.y, s.z).topology(),
                                     false);
        Vask::CGeoMeshTinSurface3d sheet(
            bodies::sheet(-1, -1, 2, 2, 0.5, 3).moved(s.x, s.y, s.z).topology(), false);
        std::vector<Vask::CGeoPolyline3d> lines;
        EXPECT_TRUE(meshIntersectLines(box, sheet, lines));
        EXPECT_EQ(lines.size(), 1u);
    }
}

TEST(EngineMeshBoolean, RelativePositionOfTwoMeshes)
{
    for (const CGeoPoint3d& s : kShifts) {
        struct Case {
            const char* name;
            Body a, b;
            std::vector<int> codes;
        };
        const Case cases[] = {
            {"above, plans apart",
             bodies::sheet(0, 0, 1, 1, 2, 1),
             bodies::sheet(5, 5, 6, 6, 0, 1),
             {0}},
            {"above", bodies::sheet(0, 0, 1, 1, 2, 2), bodies::sheet(-1, -1, 2, 2, 0, 2), {1}},
            {"below", bodies::sheet(0, 0, 1, 1, -2, 2), bodies::sheet(-1, -1, 2, 2, 0, 2), {2}},
            {"level", bodies::sheet(0, 0, 1, 1, 0, 2), bodies::sheet(-1, -1, 2, 2, 0, 2), {2}},
            {"crossing", bodies::box(0, 0, -1, 1, 1, 1), bodies::sheet(-1, -1, 2, 2, 0, 2), {3, 4}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Pair p(c.a, c.b, s);
            const int code = CQnMeshBoolean::ubietyAbout(p.a, p.b);
            EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), code), c.codes.end()) << code;
        }
    }
    Vask::CGeoMeshTinSurface3d high(bodies::sheet(0, 0, 1, 1, 2, 2).topology(), false);
    Vask::CGeoMeshTinSurface3d low(bodies::sheet(-1, -1, 2, 2, 0, 2).topology(), false);
    Vask::CGeoMeshTinSurface3d away(bodies::sheet(5, 5, 6, 6, 0, 1).topology(), false);
    EXPECT_EQ(meshUbietyAbout(high, low), 32);
    EXPECT_EQ(meshUbietyAbout(low, high), 31);
    EXPECT_EQ(meshUbietyAbout(high, away), 255);
}
