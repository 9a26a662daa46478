// Operations between two meshes in the engine: intersection lines, the
// crossing test and the relative position. Every case also runs moved to
// survey coordinates.
#include "CGeoMeshTrangular3d.h"
#include "CGeoSegment3d.h"
#include "CQnMeshBoolean.h"
#include "CQnMeshQuery.h"
#include "CQnMeshTrans.h"
#include "CQnSolidBoolean.h"
#include "GeoMeshEngine.h"
#include "MeshEngineBridge.h"
#include "engine_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <tuple>
#include <unordered_set>

using namespace QmdTriMesh;
using bodies::Body;
using Vask::CGeoPoint3d;

namespace {

// Each test that loops over these runs once at the origin and once far from it, where a double has
// fewer digits left for the fraction. Expected coordinates are therefore written locally and the
// shift is added or subtracted in the check, as in startPoint().z - s.z against 0.5.
const CGeoPoint3d kShifts[] = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(5e5, 3.5e6, 1e3)};

// Two stores filled from two bodies under one common shift, so their relative position is the same
// at both places. The operations change their operands, so each case builds a fresh Pair instead
// of reusing one.
struct Pair {
    CQnMeshData a, b;
    Pair(const Body& ba, const Body& bb, const CGeoPoint3d& s)
    {
        ba.moved(s.x, s.y, s.z).load(a);
        bb.moved(s.x, s.y, s.z).load(b);
    }
};

// Sum of the segment lengths. The vector is taken by value, so the non-const references in the
// loop touch only a copy.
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
            // The list starts with one default segment on purpose: it can only be empty afterwards
            // if intersectLines clears what the caller passed in, even when it finds nothing.
            std::vector<Vask::CGeoLineSeg3d> segs{Vask::CGeoLineSeg3d()};
            CQnMeshBoolean::intersectLines(p.a, p.b, segs);
            EXPECT_TRUE(segs.empty());
            EXPECT_FALSE(CQnMeshBoolean::intersects(p.a, p.b));
            // The octrees are back whole.
            std::vector<void*> all;
            // Collecting from the index and comparing with the triangle count shows that the query
            // left no triangle out of the octree. Both operands are checked, since either index
            // could have been changed.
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
        // The plane z = 0.5 cuts the unit box in a square of side 1, so the loop is 4 long. A
        // segment reported twice or left out would change the sum.
        EXPECT_NEAR(length(segs), 4.0, 1e-9);
        for (size_t k = 0; k < segs.size(); ++k) {
            // The modulo pairs the last segment with the first, so the same check that proves the
            // order also proves that the loop closes. It relies on segs not being empty, which the
            // ASSERT above guarantees.
            Vask::CGeoLineSeg3d& next = segs[(k + 1) % segs.size()];
            // A segment of no length would still pass the chaining check below, so it is ruled out
            // separately.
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
            // The accepted answers, of which one must come back. Only the crossing pair allows
            // two, 3 or 4; the other cases allow a single code.
            std::vector<int> codes;
        };
        // The codes read from the first mesh towards the second: 0 when the plans do not overlap,
        // 1 above, 2 below. Level sheets count as below, so 2 does not mean strictly lower.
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
    // The bridge answers with codes of its own: 32 for the pair that the engine calls 1, 31 with
    // the arguments swapped, and 255 where the engine gives 0 for plans that do not overlap.
    EXPECT_EQ(meshUbietyAbout(high, low), 32);
    EXPECT_EQ(meshUbietyAbout(low, high), 31);
    EXPECT_EQ(meshUbietyAbout(high, away), 255);
}

TEST(EngineMeshBoolean, ImprintingOneTrianglePair)
{
    for (const CGeoPoint3d& s : kShifts) {
        // Adds the shift to local coordinates, so the three triangles below can be read as if they
        // lay at the origin.
        auto P = [&s](double x, double y, double z) {
            return CGeoPoint3d(x + s.x, y + s.y, z + s.z);
        };
        CQnMeshData a, b, flat;
        MeshTriangle* ta = a.addTriangle(a.addVertex(P(0, 0, 0)), a.addVertex(P(4, 0, 0)),
                                         a.addVertex(P(0, 4, 0)));
        // A wall whose lower edge ends 5 mm above a's plane.
        MeshTriangle* tb = b.addTriangle(b.addVertex(P(1, -1, 0.005)), b.addVertex(P(1, 5, 0.005)),
                                         b.addVertex(P(1, 2, 3)));
        MeshTriangle* tf = flat.addTriangle(
            flat.addVertex(P(1, 1, 0)), flat.addVertex(P(3, 0.5, 0)), flat.addVertex(P(1, 2, 0)));
        // The set passed to imprintTrianglePair decides which corners get the wider 0.01
        // tolerance; the empty one gives it to none.
        std::unordered_set<const MeshVertex*> border, none;
        CQnMeshBoolean::borderVertexSet(b, border);
        // In a store with a single triangle each edge has one side only, so all three corners are
        // border vertices.
        EXPECT_EQ(border.size(), 3u);
        // The point, edge and trace tables are shared by the three calls below and are not cleared
        // between them. The trace counts therefore add up, and the order of the calls matters.
        TracePoints points(1e-10);
        EdgePointTable edges;
        TraceTable traces;
        // Apart from B's border the wall's corners are off a's plane: no cut.
        EXPECT_EQ(CQnMeshBoolean::imprintTrianglePair(ta, tb, points, edges, traces, none, 1e-20,
                                                      1e-10, 0.01),
                  0);
        // The wall's corners lie 0.005, 0.005 and 3 above the plane. All are on one side by more
        // than 1e-10, so the pair counts as apart and the result is 0.
        EXPECT_TRUE(traces.empty());
        // As border corners they count as on it within 0.01: the cut runs
        // along x = 1 across a.
        EXPECT_EQ(CQnMeshBoolean::imprintTrianglePair(ta, tb, points, edges, traces, border, 1e-20,
                                                      1e-10, 0.01),
                  2);
        ASSERT_EQ(traces.size(), 1u);
        const TraceSegment seg = traces.entries().begin()->second.segments.at(0);
        // Triangle a is bounded by y = 0 and x + y = 4. At x = 1 the cut runs from y = 0 to y = 3,
        // although the wall's edge goes from -1 to 5. The absolute value leaves the direction of
        // the segment open.
        EXPECT_NEAR(std::fabs(seg.first->y - seg.second->y), 3.0, 1e-9);
        // Compared without a tolerance: the wall stands at x = 1 exactly, and the cut has to keep
        // that value at survey coordinates too.
        EXPECT_EQ(seg.first->x - s.x, 1.0);
        // A triangle in a's own plane: coplanar, nothing recorded.
        EXPECT_EQ(CQnMeshBoolean::imprintTrianglePair(ta, tf, points, edges, traces, none, 1e-20,
                                                      1e-10, 0.01),
                  1);
        // Still the one trace from the second call, so the coplanar pair added none.
        EXPECT_EQ(traces.size(), 1u);
    }
}

TEST(EngineMeshBoolean, AMeshThatIsNotCutGoesWholeToOneList)
{
    struct Case {
        const char* name;
        Body a, b;
        // Passed on to splitAndClassify. When set, an uncut mesh goes to the outside list without
        // regard to where it lies, which is why the box within the other gives 12 outside instead
        // of 12 inside.
        bool assumeOutside;
        size_t outside, inside;
    };
    const Case cases[] = {
        {"apart", bodies::box(0, 0, 0, 1, 1, 1), bodies::box(3, 3, 3, 4, 4, 4), false, 12, 0},
        {"apart, taken as outside", bodies::box(0, 0, 0, 1, 1, 1), bodies::box(3, 3, 3, 4, 4, 4),
         true, 12, 0},
        {"within", bodies::box(1, 1, 1, 2, 2, 2), bodies::box(0, 0, 0, 3, 3, 3), false, 0, 12},
        {"within, taken as outside", bodies::box(1, 1, 1, 2, 2, 2), bodies::box(0, 0, 0, 3, 3, 3),
         true, 12, 0},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Pair p(c.a, c.b, s);
            TriangleList out, in, same, opp, und;
            // The cutter comes first and the mesh to be sorted second. The counts below refer to
            // p.a, whose box has 12 triangles, two on each of six faces.
            EXPECT_TRUE(CQnMeshBoolean::splitAndClassify(p.b, p.a, out, in, same, opp, und,
                                                         c.assumeOutside));
            EXPECT_EQ(out.size(), c.outside);
            EXPECT_EQ(in.size(), c.inside);
            EXPECT_TRUE(same.empty() && opp.empty() && und.empty());
        }
    CQnMeshData empty, b;
    bodies::box(0, 0, 0, 1, 1, 1).load(b);
    // The null entry is a marker. With an empty mesh to sort nothing is added, and a size of 1
    // afterwards shows that the list was not cleared either.
    TriangleList out{nullptr}, in, same, opp, und;
    EXPECT_TRUE(CQnMeshBoolean::splitAndClassify(b, empty, out, in, same, opp, und, false));
    EXPECT_EQ(out.size(), 1u);
}

namespace {

// Half the length of the cross product of two edge vectors, summed over the triangles. The result
// has no sign, so triangles that face opposite ways do not cancel, and overlapping ones count
// twice.
double storeArea(const CQnMeshData& m)
{
    double r = 0;
    for (const MeshTriangle* t : m.triangles())
        r += (t->v[1]->point() - t->v[0]->point())
                 .crossProduct(t->v[2]->point() - t->v[0]->point())
                 .length() /
             2;
    return r;
}

// The number of border lines, which tells a joined seam from an open one: two sheets that merely
// lie side by side do not share a single outline.
size_t borderCount(const CQnMeshData& m)
{
    CQnMeshQuery q(&m);
    q.buildBorders();
    return q.borders().size();
}

} // namespace

TEST(EngineMeshBoolean, TrimmingASheetByABoxAndByAPoint)
{
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        const Body sheet = bodies::sheet(-2, -2, 2, 2, 0, 4);
        const Body box = bodies::box(-1, -1, -1, 1, 1, 1);
        // Both points lie in the sheet's plane. The first falls in the square that the box cuts
        // out, the second in the frame around it, so they pick different pieces.
        const CGeoPoint3d inBox(s.x + 0.3, s.y + 0.2, s.z), outBox(s.x + 1.5, s.y - 1.7, s.z);
        struct Case {
            const char* name;
            std::function<bool(CQnMeshData& b, CQnMeshData& a)> run;
            // The sheet covers 4 x 4 = 16 and the box cuts out 2 x 2 = 4 of it, so the remaining
            // frame is 12.
            double area;
        };
        // The last argument means different things in the two calls. For trimBy, 1 keeps what is
        // outside the box and 0 what is inside. For trimByPoint, 1 removes the piece at the point
        // and 0 keeps only that piece, wherever it lies.
        const Case cases[] = {
            {"keep outside",
             [](CQnMeshData& b, CQnMeshData& a) { return CQnMeshBoolean::trimBy(b, a, 1); }, 12},
            {"keep inside",
             [](CQnMeshData& b, CQnMeshData& a) { return CQnMeshBoolean::trimBy(b, a, 0); }, 4},
            {"remove the piece at a point inside",
             [&](CQnMeshData& b, CQnMeshData& a) {
                 return CQnMeshBoolean::trimByPoint(b, a, inBox, 1);
             },
             12},
            {"keep only the piece at a point inside",
             [&](CQnMeshData& b, CQnMeshData& a) {
                 return CQnMeshBoolean::trimByPoint(b, a, inBox, 0);
             },
             4},
            {"keep only the piece at a point outside",
             [&](CQnMeshData& b, CQnMeshData& a) {
                 return CQnMeshBoolean::trimByPoint(b, a, outBox, 0);
             },
             12},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Pair p(sheet, box, s);
            EXPECT_TRUE(c.run(p.b, p.a));
            EXPECT_NEAR(storeArea(p.a), c.area, 1e-9);
            // The triangles left in the store must carry the mark -1 again, so that no working
            // value of the trim is left behind for a later operation.
            for (const MeshTriangle* t : p.a.triangles())
                EXPECT_EQ(t->mark, -1);
        }
        // A point off the sheet, and a box that does not reach it.
        Pair off(sheet, box, s);
        // A point that hits no piece makes the call fail, unlike the box below that misses the
        // sheet.
        EXPECT_FALSE(CQnMeshBoolean::trimByPoint(off.b, off.a, CGeoPoint3d(s.x + 9, s.y, s.z), 1));
        Pair far(sheet, bodies::box(5, 5, 5, 6, 6, 6), s);
        // Without a cut the call succeeds and leaves the sheet as it was, even though the flag
        // asks for the piece at the point to be removed: 4 x 4 cells of two triangles make the 32.
        EXPECT_TRUE(CQnMeshBoolean::trimByPoint(far.b, far.a, inBox, 1));
        EXPECT_EQ(far.a.triangles().size(), 32u);
    }
}

TEST(EngineMeshBoolean, SplittingASheetByAWallGivesBothSides)
{
    for (const CGeoPoint3d& s : kShifts) {
        // A vertical wall x = 1.5 across the whole sheet, facing +x.
        Body wall;
        wall.points = {{1.5, -1, -1}, {1.5, 5, -1}, {1.5, 5, 1}, {1.5, -1, 1}};
        // The winding sets the facing: for the first triangle the edge vectors (0, 6, 0) and (0,
        // 6, 2) have the cross product (12, 0, 0), which points to +x. Reversing the triples would
        // turn the wall round.
        wall.tris = {{0, 1, 2}, {0, 2, 3}};
        Pair p(bodies::sheet(0, 0, 4, 4, 0, 4), wall, s);
        CQnMeshData out, in;
        EXPECT_TRUE(CQnMeshBoolean::split(p.a, p.b, out, in));
        // The out store takes the side that the wall faces: (4 - 1.5) x 4 = 10. The other side is
        // 1.5 x 4 = 6, and together they make the whole sheet of 16.
        EXPECT_NEAR(storeArea(out), 10.0, 1e-9);
        EXPECT_NEAR(storeArea(in), 6.0, 1e-9);
        for (const MeshVertex* v : out.vertices())
            EXPECT_GE(v->x - s.x, 1.5);
    }
}

TEST(EngineMeshBoolean, MergingSheetsThatMeetAlongTheirBorders)
{
    for (const CGeoPoint3d& s : kShifts) {
        // Along x = 2 the two sheets have their border points at different
        // places: thirds on one side, halves on the other.
        Pair p(bodies::sheet(0, 0, 2, 2, 0, 2), bodies::sheet(2, 0, 5, 2, 0, 3), s);
        // The second argument receives the triangles of the first. The areas 2 x 2 and 3 x 2 add
        // up to the 10 checked below.
        CQnMeshBoolean::merge(p.b, p.a, Vask::CGeoContext::gTol);
        EXPECT_NEAR(storeArea(p.a), 10.0, 1e-9);
        // One outline is left only if the seam was joined along its whole length, although the
        // points of the two sides do not match there. An open gap would show up as a further
        // border.
        EXPECT_EQ(borderCount(p.a), 1u);
        // Into an empty store: a copy; a closed mesh adds nothing.
        CQnMeshData empty;
        CQnMeshBoolean::merge(p.b, empty, Vask::CGeoContext::gTol);
        EXPECT_EQ(empty.triangles().size(), p.b.triangles().size());
        CQnMeshData closed;
        bodies::box(0, 0, 0, 1, 1, 1).load(closed);
        // Counted after the first merge, because p.a already holds both sheets by now.
        const size_t before = p.a.triangles().size();
        CQnMeshBoolean::merge(closed, p.a, Vask::CGeoContext::gTol);
        EXPECT_EQ(p.a.triangles().size(), before);
    }
}

TEST(EngineMeshBoolean, SeparatingASurfaceFromAnotherAlongSharedChords)
{
    for (const CGeoPoint3d& s : kShifts) {
        // Cell (0, 1) of the sheet is split along (0, 1)-(1, 2), a chord of
        // the sheet; the quad over that cell is split along the same line or
        // along the other diagonal.
        Body quad;
        quad.points = {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
        quad.tris = {{0, 1, 2}, {0, 2, 3}};
        Body across = quad;
        across.tris = {{0, 1, 3}, {1, 2, 3}};
        struct Case {
            const char* name;
            Body b;
            // How far the midpoint of the shared chord is lowered. A negative value raises it:
            // -0.1 puts the new vertex at z = 0.1.
            double offset;
            // The sheet starts with 2 x 2 x 2 = 8 triangles. Splitting the chord at its midpoint
            // turns the two triangles beside it into four, so 8 - 2 + 4 = 10; without a shared
            // chord the 8 remain.
            size_t triangles;
        };
        const Case cases[] = {{"shared chord", quad, 0.1, 10},
                              {"shared chord, no offset", quad, 0.0, 10},
                              {"shared chord, raised", quad, -0.1, 10},
                              {"no shared chord", across, 0.1, 8}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Pair p(bodies::sheet(0, 0, 2, 2, 0, 2), c.b, s);
            CQnMeshBoolean::separate(p.a, p.b, c.offset, 1e-6);
            EXPECT_EQ(p.a.triangles().size(), c.triangles);
            if (c.triangles == 8)
                continue;
            // One new vertex, the lowered midpoint, shared by both sides.
            const MeshVertex* m =
                p.a.vertices().at(CGeoPoint3d(s.x + 0.5, s.y + 1.5, s.z - c.offset));
            ASSERT_NE(m, nullptr);
            // Both sides of the chord use the same vertex, two triangles each. Separate copies per
            // side would give 2 here and 11 vertices below instead of 9 + 1 = 10.
            EXPECT_EQ(m->triangles.size(), 4u);
            EXPECT_EQ(p.a.vertices().size(), 10u);
            // Only a midpoint left in the plane keeps the area at 4; once it is moved, the four
            // triangles around it tilt and grow.
            if (c.offset == 0.0) {
                EXPECT_NEAR(storeArea(p.a), 4.0, 1e-9);
            }
        }
    }
    // Through the surface class, with the engine installed.
    Vask::installInHouseMeshEngine();
    Body quad;
    quad.points = {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    quad.tris = {{0, 1, 2}, {0, 2, 3}};
    Vask::CGeoMeshTinSurface3d a(bodies::sheet(0, 0, 2, 2, 0, 2).topology(), true);
    const Vask::CGeoMeshTinSurface3d b(quad.topology(), true);
    EXPECT_TRUE(a.separate(b, 0.1, 1e-6));
    EXPECT_EQ(a.faceCount(), 10u);
    // Takes the engine out again, so that tests running later do not find it installed by this
    // one. The checks since the installation are all EXPECTs, which do not return early, so this
    // line is reached.
    Vask::setMeshEngine(nullptr);
}

TEST(EngineSolidBoolean, TwoRunsGiveTheSameMeshWhateverTheLoadOrder)
{
    // Builds both bodies anew, subtracts the box from the sphere and returns points and index
    // triples. Comparing these pairs is exact in both values and order, so a mesh of the same
    // shape with its vertices numbered differently would fail.
    auto run = [](bool reversed) {
        Body a = bodies::icosphere({0, 0, 0}, 1.0, 2).moved(5e5, 3.5e6, 1e3);
        const Body b = bodies::box(0.2, -0.5, -0.4, 2, 0.5, 0.3).moved(5e5, 3.5e6, 1e3);
        if (reversed)
            std::reverse(a.tris.begin(), a.tris.end());
        Vask::CGeoMeshTinSolid3d ma(a.topology(), false);
        const Vask::CGeoMeshTinSolid3d mb(b.topology(), false);
        EXPECT_TRUE(solidBoolean(ma, mb, SolidOperation::Difference));
        Vask::CGeoTriangleTopology topo;
        ma.get(topo);
        return std::make_pair(topo.points(), topo.indexs());
    };
    const auto first = run(false);
    // The same input twice catches a result that depends on something outside the input, such as
    // the order of addresses in memory. The reversed run then catches dependence on the order of
    // the triangles.
    EXPECT_EQ(run(false), first);
    EXPECT_EQ(run(true), first);
}

// Stores given up to the cut are cut in place, the others in copies moved
// to a local origin: the parts of every boolean come out the same, point
// for point and triple for triple, near zero and at survey coordinates,
// for solids and for a sheet that cuts a solid.
TEST(EngineSolidBoolean, CutInPlaceOrInCopiesGivesTheSameParts)
{
    const struct {
        const char* name;
        Body a, b;
    } cases[] = {
        {"sphere and box", bodies::icosphere({0, 0, 0}, 1.0, 3),
         bodies::box(0.2, -0.5, -0.4, 2, 0.5, 0.3)},
        {"layered boxes", bodies::gridBox({0, 0, 0}, {1, 1, 1}, 6),
         bodies::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, 6)},
        {"boxes on one base plane", bodies::gridBox({0, 0, 0}, {1, 1, 1}, 5),
         bodies::gridBox({0.4, 0.2, 0}, {1.5, 0.8, 0.6}, 4)},
        {"sphere inside sphere", bodies::icosphere({0, 0, 0}, 1.0, 2),
         bodies::icosphere({0.1, 0, 0}, 0.5, 2)},
        {"disjoint spheres", bodies::icosphere({0, 0, 0}, 1.0, 2),
         bodies::icosphere({3, 0, 0}, 1.0, 2)},
        {"a sheet through a sphere", bodies::icosphere({0, 0, 0}, 1.0, 3),
         bodies::sheet(-2, -2, 2, 2, 0.1, 8)},
    };
    // union, intersection (second against first), difference.
    const int kParts[3][4] = {{1, 3, 1, 0}, {2, 3, 2, 0}, {1, 4, 2, 1}};
    int filled = 0;
    for (const auto& c : cases)
        for (const CGeoPoint3d& s : kShifts)
            for (int op = 0; op < 3; ++op) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << s.x << " op " << op);
                // Loads new stores on each call, because a run with GivenUp may cut its operands
                // in place and the next run must not start from the pieces.
                auto parts = [&](CQnSolidBoolean::Operands operands) {
                    Pair p(c.a, c.b, s);
                    // For the intersection the operands change places, as the codes of that row in
                    // kParts expect; union and difference take them as given.
                    CQnMeshData& first = op == 1 ? p.b : p.a;
                    CQnMeshData& second = op == 1 ? p.a : p.b;
                    const CQnSolidBoolean split(first, second, false, CQnSolidBoolean::Path::Engine,
                                                operands);
                    const int* k = kParts[op];
                    // The first three entries of the row select the parts, and the fourth is a
                    // flag that only the difference sets.
                    const CQnSolidBoolean::Parts made = split.parts(k[0], k[1], k[2], k[3] != 0);
                    return std::make_tuple(made.ok, made.first.points(), made.first.indexs(),
                                           made.second.points(), made.second.indexs());
                };
                const auto copied = parts(CQnSolidBoolean::Operands::Kept);
                EXPECT_TRUE(std::get<0>(copied));
                // Counts the runs whose first part has triangles. Six cases, two shifts and three
                // operations make 36 runs, and the empty intersections take away two. Without this
                // count, equal but empty results would pass the comparison unnoticed.
                filled += std::get<2>(copied).empty() ? 0 : 1;
                EXPECT_EQ(parts(CQnSolidBoolean::Operands::GivenUp), copied);
            }
    // Only the intersections of the disjoint spheres are empty.
    EXPECT_EQ(filled, 34);
}

TEST(EngineMeshBoolean, TrimAndMergeThroughTheMeshes)
{
    const Body sheet = bodies::sheet(-2, -2, 2, 2, 0, 4);
    const Vask::CGeoMeshTinSolid3d box(bodies::box(-1, -1, -1, 1, 1, 1).topology(), false);
    // Reads the mesh's topology into a temporary store so that storeArea can measure it.
    auto area = [](const Vask::CGeoMeshTrangular3d& m) {
        CQnMeshData s;
        Vask::CGeoTriangleTopology topo;
        m.get(topo);
        s.setTopology(topo, true, 0.0);
        return storeArea(s);
    };
    Vask::CGeoMeshTinSurface3d outside(sheet.topology(), false);
    // The bridge names the mesh to change first and the cutter second, the reverse of
    // CQnMeshBoolean::trimBy. Its flag is reversed as well: false keeps the outside, 16 - 4 = 12,
    // and true the inside.
    EXPECT_TRUE(meshTrimBy(outside, box, false));
    EXPECT_NEAR(area(outside), 12.0, 1e-9);
    Vask::CGeoMeshTinSurface3d inside(sheet.topology(), false);
    EXPECT_TRUE(meshTrimBy(inside, box, true));
    EXPECT_NEAR(area(inside), 4.0, 1e-9);
    Vask::CGeoMeshTinSurface3d piece(sheet.topology(), false);
    // Here false keeps the piece at the point, the same sense as 0 in CQnMeshBoolean::trimByPoint.
    // The point lies within the box, so 4 remains.
    EXPECT_TRUE(meshTrimByPoint(piece, box, CGeoPoint3d(0.1, 0.1, 0), false));
    EXPECT_NEAR(area(piece), 4.0, 1e-9);
    Vask::CGeoMeshTinSurface3d left(bodies::sheet(0, 0, 2, 2, 0, 2).topology(), false);
    const Vask::CGeoMeshTinSurface3d right(bodies::sheet(2, 0, 5, 2, 0, 3).topology(), false);
    // The result goes into the first argument, while CQnMeshBoolean::merge writes into its second.
    EXPECT_TRUE(meshMerge(left, right, Vask::CGeoContext::gTol));
    EXPECT_NEAR(area(left), 10.0, 1e-9);
}
