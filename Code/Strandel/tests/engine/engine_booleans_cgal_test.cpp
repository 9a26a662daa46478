// The engine's operations between two meshes checked against CGAL:
// intersection lines against surface_intersection, solid booleans against
// corefinement (volumes, closedness, self-intersection). Every body is also
// checked moved to survey coordinates.
#include "CGeoMeshTrangular3d.h"
#include "CGeoSegment3d.h"
#include "CQnMeshBoolean.h"
#include "MeshEngineBridge.h"
#include "engine_bodies.h"

#include "CgalReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <set>

using namespace QmdTriMesh;
using bodies::Body;
using Vask::CGeoPoint3d;

namespace {

using CgalReference::Mesh;

// Near 3.5e6 neighbouring doubles are about 4.7e-10 apart, so a corner at 0.2 is rounded when
// moved while one at 0.5 stays exact. The tests label a run as moved when s.x is not 0, so a
// further shift needs a nonzero x.
const CGeoPoint3d kShifts[] = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(5e5, 3.5e6, 1e3)};

// Corner indices are carried over unchanged. Triangles that share a corner in the body therefore
// share it in the CGAL mesh, which the closedness of a solid depends on.
Mesh toCgal(const Body& b)
{
    std::vector<CgalReference::Point> points;
    for (const CGeoPoint3d& p : b.points)
        points.push_back({p.x, p.y, p.z});
    std::vector<std::array<int, 3>> faces;
    for (const auto& t : b.tris)
        faces.push_back({t[0], t[1], t[2]});
    return Mesh::indexed(points, faces);
}

// Total length of the lines in which the two surfaces meet, whatever number of pieces CGAL returns
// them in.
double cgalIntersectionLength(const Body& a, const Body& b)
{
    return CgalReference::length(CgalReference::surfaceIntersection(toCgal(a), toCgal(b)));
}

} // namespace

TEST(EngineMeshBooleanCgal, IntersectionLinesHaveTheLengthCgalFinds)
{
    struct Case {
        const char* name;
        Body a, b;
    };
    // For the two cubes the line is a closed hexagon of six pieces of 0.5, length 3. The sheet is
    // an open surface, so the lines are also tested where one operand encloses no volume.
    const Case cases[] = {
        {"offset icospheres", bodies::icosphere({0, 0, 0}, 1.0, 3),
         bodies::icosphere({0.5, 0.3, 0.2}, 0.8, 3)},
        {"cubes offset by half", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5)},
        {"sphere through a sheet", bodies::icosphere({0, 0, 0.1}, 1.0, 3),
         bodies::sheet(-2, -2, 2, 2, 0, 7)},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Body a = c.a.moved(s.x, s.y, s.z), b = c.b.moved(s.x, s.y, s.z);
            CQnMeshData sa, sb;
            a.load(sa);
            b.load(sb);
            std::vector<Vask::CGeoLineSeg3d> segs;
            CQnMeshBoolean::intersectLines(sa, sb, segs);
            // The sum does not depend on the order, direction or subdivision of the segments, but
            // a piece that is missing or reported twice changes it.
            double l = 0;
            for (Vask::CGeoLineSeg3d& g : segs)
                l += (g.endPoint() - g.startPoint()).length();
            // CGAL gets the moved bodies as well, so both lengths come from the same rounded
            // coordinates.
            const double expected = cgalIntersectionLength(a, b);
            // The tolerance below is relative. With an expected length of 0, an engine that finds
            // nothing would pass.
            ASSERT_GT(expected, 0.0);
            EXPECT_NEAR(l, expected, 1e-7 * expected);
        }
}

namespace {

// Reads a mesh back into the plain form that the checks below work on. Each index list must have
// at least three entries; only the first three are used.
Body bodyOf(const Vask::CGeoMeshTrangular3d& mesh)
{
    Vask::CGeoTriangleTopology topo;
    mesh.get(topo);
    Body b;
    b.points = topo.points();
    for (const std::vector<int>& t : topo.indexs())
        b.tris.push_back({t[0], t[1], t[2]});
    return b;
}

// Two triangles on every edge, each directed edge once.
bool closedOnce(const Body& b)
{
    // Edges are ordered pairs of point indices. Two neighbours facing the same way store (i, j)
    // and (j, i), so a pair that turns up twice means a third triangle on the edge or a neighbour
    // that is turned over. Coordinates play no part: coincident points with different indices
    // leave the body open.
    std::set<std::pair<int, int>> directed;
    for (const auto& t : b.tris)
        for (int i = 0; i < 3; ++i)
            if (!directed.insert({t[i], t[(i + 1) % 3]}).second)
                return false;
    // An edge whose reverse is absent has a triangle on one side only, so it is a border.
    for (const auto& d : directed)
        if (!directed.count({d.second, d.first}))
            return false;
    // An empty body passes both loops without a single test, so it has to be turned down here.
    return !b.tris.empty();
}

// Sums the signed tetrahedra between one reference point and each triangle; every term is a
// determinant, six times a volume. The result is positive for triangles that are counter-clockwise
// seen from outside, and 0 for a body without triangles. For the unit box the three faces through
// the first corner add nothing and the other six triangles add 1 each, giving 6 / 6 = 1.
double volumeOf(const Body& b)
{
    double v = 0;
    for (const auto& t : b.tris) {
        const CGeoPoint3d& p = b.points[t[0]];
        const CGeoPoint3d& q = b.points[t[1]];
        const CGeoPoint3d& r = b.points[t[2]];
        // About the first point, so large coordinates cancel.
        const CGeoPoint3d& o = b.points[0];
        const double ax = p.x - o.x, ay = p.y - o.y, az = p.z - o.z;
        const double bx = q.x - o.x, by = q.y - o.y, bz = q.z - o.z;
        const double cx = r.x - o.x, cy = r.y - o.y, cz = r.z - o.z;
        v += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    }
    return v / 6.0;
}

// CGAL's corefinement result volume for op 0 union, 1 intersection, 2
// difference.
double cgalVolume(const Body& a, const Body& b, int op)
{
    using CgalReference::Boolean;
    Mesh out;
    const bool ok = CgalReference::corefine(toCgal(a), toCgal(b),
                                            op == 0   ? Boolean::Union
                                            : op == 1 ? Boolean::Intersection
                                                      : Boolean::Difference,
                                            out);
    // ASSERT_TRUE returns without a value and so does not compile in a function that returns a
    // double.
    EXPECT_TRUE(ok);
    // An empty result is a valid answer of volume 0, and the mesh is then not asked for its
    // volume.
    return out.numberOfFaces() == 0 ? 0.0 : out.volume();
}

} // namespace

TEST(EngineSolidBooleanCgal, BooleansOfSolidsAreClosedAndHaveCgalsVolumes)
{
    struct Case {
        const char* name;
        Body a, b;
    };
    // The order of the operands matters for the difference: the large nested box minus the small
    // one is 27 - 1 = 26 with a cavity inside, while the small one minus the large one is empty.
    // Boxes that are disjoint or only touch have an empty intersection.
    const Case cases[] = {
        {"unit cubes offset by half", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5)},
        {"nested", bodies::box(0, 0, 0, 3, 3, 3), bodies::box(1, 1, 1, 2, 2, 2)},
        {"inside the other", bodies::box(1, 1, 1, 2, 2, 2), bodies::box(0, 0, 0, 3, 3, 3)},
        {"disjoint", bodies::box(0, 0, 0, 1, 1, 1), bodies::box(2, 0, 0, 3, 1, 1)},
        {"touching face to face", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(1, 0.25, 0.25, 2, 0.75, 0.75)},
        // Moved, the rounded corners of the smaller box leave slivers of
        // 2e-10 between its face's edges and the larger face's diagonal.
        {"touching face to face, rounded when moved", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(1, 0.2, 0.2, 2, 0.8, 0.8)},
        {"inside, sharing faces", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0, 0, 0, 0.5, 0.5, 0.5)},
        {"inside, sharing faces, rounded when moved", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0, 0, 0, 0.3, 0.7, 0.6)},
        {"on one base plane", bodies::box(0, 0, 0, 1, 1, 1), bodies::box(0.5, 0.5, 0, 1.5, 1.5, 1)},
        {"on one base plane, rounded when moved", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.3, 0.1, 0, 1.3, 0.7, 0.9)},
        {"nested, rounded when moved", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.1, 0.2, 0.3, 0.7, 0.9, 0.6)},
        {"icospheres", bodies::icosphere({0, 0, 0}, 1.0, 2),
         bodies::icosphere({0.5, 0.3, 0.2}, 0.8, 2)},
        // 20,480 triangles each: the cut passes within microns of the
        // spheres' edges.
        {"fine icospheres", bodies::icosphere({0, 0, 0}, 1.0, 5),
         bodies::icosphere({0.5, 0.3, 0.2}, 0.8, 5)},
        {"stacked prisms, 5 mm layer", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.3, 0.3, 0.995, 1.3, 1.3, 1.995)},
        // Gridded faces: the layer's faces cross the other box's grid
        // lines 5 mm from its edges, in rows of cells.
        {"stacked gridded boxes, 5 mm layer, 6 cells", bodies::gridBox({0, 0, 0}, {1, 1, 1}, 6),
         bodies::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, 6)},
        {"stacked gridded boxes, 5 mm layer, 20 cells", bodies::gridBox({0, 0, 0}, {1, 1, 1}, 20),
         bodies::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, 20)},
        {"stacked gridded boxes, 5 mm layer, 40 cells", bodies::gridBox({0, 0, 0}, {1, 1, 1}, 40),
         bodies::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, 40)},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s.x != 0 ? " moved" : ""));
            const Body a = c.a.moved(s.x, s.y, s.z), b = c.b.moved(s.x, s.y, s.z);
            // Kept for the identities after the loop. Each pass fills its entry, also when the
            // result is empty, and a failed ASSERT leaves the whole test.
            double v[3];
            // op is cast to SolidOperation and also handed to cgalVolume(), so the enumerators
            // must keep the order union, intersection, difference.
            for (int op = 0; op < 3; ++op) {
                SCOPED_TRACE(op);
                // solidBoolean() writes its result into the first operand, so that one has to be
                // built anew for each operation.
                Vask::CGeoMeshTinSolid3d ma(a.topology(), false);
                const Vask::CGeoMeshTinSolid3d mb(b.topology(), false);
                // CGAL's corefinement with inexact constructions loses digits
                // at survey coordinates; volumes do not depend on the place.
                const double expected = cgalVolume(c.a, c.b, op);
                const bool ok = solidBoolean(ma, mb, static_cast<SolidOperation>(op));
                ASSERT_TRUE(ok);
                // An empty result still returns true. What tells it apart is the mesh itself: no
                // triangles, not valid, and an error code and message saying that the result is
                // empty.
                if (std::fabs(expected) < 1e-12) {
                    // Nothing is left: an empty result, not a failure.
                    EXPECT_EQ(ma.numTriangles(), 0u);
                    EXPECT_FALSE(ma.isValid());
                    EXPECT_EQ(ma.getLastError(), Vask::eMeshInvalidResult);
                    EXPECT_EQ(ma.getLastErrorMsg().str(), L"布尔运算结果为空");
                    v[op] = 0.0;
                    continue;
                }
                const Body r = bodyOf(ma);
                // The volume alone does not prove a good result: a small crack or a fold barely
                // changes it. Closedness and self-intersection are therefore checked separately.
                EXPECT_TRUE(closedOnce(r));
                EXPECT_FALSE(toCgal(r).selfIntersects());
                v[op] = volumeOf(r);
                // The tolerance is absolute up to a volume of 1 and relative above it: 1e-9 for
                // the unit cubes, 2.6e-8 for a volume of 26.
                EXPECT_NEAR(v[op], expected, 1e-9 * std::max(1.0, expected));
            }
            // These identities need no CGAL and use the volumes of the bodies where they actually
            // are. For the cubes offset by half the intersection is 0.125, so the union is 1 + 1 -
            // 0.125 = 1.875 and the difference 1 - 0.125 = 0.875.
            const double va = volumeOf(a), vb = volumeOf(b);
            EXPECT_NEAR(v[0], va + vb - v[1], 1e-9 * (va + vb));
            EXPECT_NEAR(v[2], va - v[1], 1e-9 * (va + vb));
        }
}

TEST(EngineSolidBoolean, AnInputThatCrossesItselfIsRefusedAndLeftAlone)
{
    // Two overlapping boxes in one closed soup cross each other's faces.
    Body twin = bodies::box(0, 0, 0, 1, 1, 1);
    const Body other = bodies::box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5);
    // The 8 is the number of points a box has: the second box's points are appended behind the
    // first one's, so its indices move up by that much. The boxes share no index, so every edge is
    // still properly paired and only the crossing of the faces makes the soup unfit.
    for (const auto& t : other.tris)
        twin.tris.push_back({t[0] + 8, t[1] + 8, t[2] + 8});
    twin.points.insert(twin.points.end(), other.points.begin(), other.points.end());
    for (int op = 0; op < 3; ++op) {
        Vask::CGeoMeshTinSolid3d a(twin.topology(), false);
        // This column is sound in itself and runs right through the soup, so a refusal can only
        // come from the first operand.
        const Vask::CGeoMeshTinSolid3d b(bodies::box(0.2, 0.2, -1, 0.8, 0.8, 2).topology(), false);
        // The points and index lists are compared exactly, so even a mere reordering of the
        // refused operand would be noticed.
        Vask::CGeoTriangleTopology before, after;
        a.get(before);
        EXPECT_FALSE(solidBoolean(a, b, static_cast<SolidOperation>(op)));
        a.get(after);
        EXPECT_EQ(after.points(), before.points());
        EXPECT_EQ(after.indexs(), before.indexs());
    }
}

TEST(EngineImprintCgal, ACutMeshKeepsItsShapeAndItsSeamRunsWhereCgalFindsIt)
{
    struct Case {
        const char* name;
        Body a, b;
    };
    const Case cases[] = {
        {"offset icospheres", bodies::icosphere({0, 0, 0}, 1.0, 3),
         bodies::icosphere({0.5, 0.3, 0.2}, 0.8, 2)},
        {"sphere and box", bodies::icosphere({0, 0, 0}, 1.0, 2), bodies::box(0.3, -2, -2, 3, 2, 2)},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s.x != 0 ? " moved" : ""));
            const Body a = c.a.moved(s.x, s.y, s.z), b = c.b.moved(s.x, s.y, s.z);
            CQnMeshData sa, sb;
            a.load(sa);
            b.load(sb);
            TriangleList out, in, same, opp, und;
            // The second store is the one that gets cut, and in place: sa holds the split
            // triangles afterwards, and the five lists point into it. Swapping the first two
            // arguments would split B instead.
            ASSERT_TRUE(CQnMeshBoolean::splitAndClassify(sb, sa, out, in, same, opp, und, false));
            EXPECT_TRUE(isClosedOriented(sa));
            // Euler characteristic of a sphere, area unchanged.
            const long chi = static_cast<long>(sa.vertices().size()) -
                             static_cast<long>(sa.edges().size()) +
                             static_cast<long>(sa.triangles().size());
            // Vertices minus edges plus triangles; an uncut box has 8 - 18 + 12 = 2. Splitting
            // edges and faces keeps the value, whereas a crack along the seam or a doubled vertex
            // changes it. The counts are cast because the difference goes below zero on the way.
            EXPECT_EQ(chi, 2);
            auto area = [](const TriangleList& l) {
                double r = 0;
                for (const MeshTriangle* t : l)
                    r += (t->v[1]->point() - t->v[0]->point())
                             .crossProduct(t->v[2]->point() - t->v[0]->point())
                             .length() /
                         2;
                return r;
            };
            const TriangleList all(sa.triangles().begin(), sa.triangles().end());
            // sa has already been split, so the area to compare with must come from a fresh load
            // of the same body.
            CQnMeshData original;
            a.load(original);
            const TriangleList before(original.triangles().begin(), original.triangles().end());
            EXPECT_NEAR(area(all), area(before), 1e-9 * area(before));
            EXPECT_NEAR(area(out) + area(in) + area(same) + area(opp) + area(und), area(before),
                        1e-9 * area(before));
            // Area alone would not reveal a lost sliver; the count shows that the five lists
            // together hold as many triangles as the mesh.
            EXPECT_EQ(out.size() + in.size() + same.size() + opp.size() + und.size(), all.size());
            // The seam between the outside and the inside part runs along B.
            std::set<const MeshTriangle*> outside(out.begin(), out.end());
            // An edge belongs to the seam when one of its two triangles is in the outside list and
            // the other in the inside list, whichever way round they are stored.
            std::set<const MeshTriangle*> inside(in.begin(), in.end());
            double seam = 0;
            for (const MeshEdge* e : sa.edges())
                if ((outside.count(e->t0) && inside.count(e->t1)) ||
                    (outside.count(e->t1) && inside.count(e->t0)))
                    seam += (e->end1->point() - e->end0->point()).length();
            // Taken from the bodies at the origin, since a length does not depend on the place.
            const double expected = cgalIntersectionLength(c.a, c.b);
            EXPECT_NEAR(seam, expected, 1e-7 * expected);
        }
}

namespace {

// A sheet tilted by z += sx x + sy y, so that no cut runs along its grid.
Body tilted(Body b, double sx, double sy)
{
    // Only z changes, by a linear amount, so a flat sheet stays flat and still faces up. Height h
    // becomes the plane z = h + sx x + sy y, from which the clip planes in the tests below are
    // derived.
    for (CGeoPoint3d& p : b.points)
        p.z += sx * p.x + sy * p.y;
    return b;
}

// Unlike the volume, this needs neither a closed body nor a particular orientation.
double areaOf(const Body& b)
{
    double s = 0;
    for (const auto& t : b.tris)
        s += (b.points[t[1]] - b.points[t[0]])
                 .crossProduct(b.points[t[2]] - b.points[t[0]])
                 .length() /
             2;
    return s;
}

// A clip may leave nothing, which counts as area 0.
double cgalArea(const Mesh& m) { return m.numberOfFaces() ? m.area() : 0.0; }

} // namespace

TEST(EngineCuttingCgal, ASolidCutByASolidGivesCgalsDifferenceAndIntersection)
{
    struct Case {
        const char* name;
        Body a, b;
    };
    const Case cases[] = {
        {"cubes offset by half", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.5, 0.5, 0.5, 1.5, 1.5, 1.5)},
        {"icospheres", bodies::icosphere({0, 0, 0}, 1.0, 3),
         bodies::icosphere({0.5, 0.3, 0.2}, 0.8, 3)},
        {"on one base plane", bodies::box(0, 0, 0, 1, 1, 1),
         bodies::box(0.3, 0.1, 0, 1.3, 0.7, 0.9)},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s.x != 0 ? " moved" : ""));
            const Vask::CGeoMeshTinSolid3d a(c.a.moved(s.x, s.y, s.z).topology(), false);
            const Vask::CGeoMeshTinSolid3d b(c.b.moved(s.x, s.y, s.z).topology(), false);
            Vask::CGeoMeshTinSolid3d first, second;
            ASSERT_TRUE(meshCutting(a, b, first, second));
            // meshCutting() puts the part of a outside b into first and the part inside b into
            // second, hence the difference (2) before the intersection (1).
            const double expected[2] = {cgalVolume(c.a, c.b, 2), cgalVolume(c.a, c.b, 1)};
            const Body parts[2] = {bodyOf(first), bodyOf(second)};
            for (int k = 0; k < 2; ++k) {
                EXPECT_TRUE(closedOnce(parts[k]));
                EXPECT_FALSE(toCgal(parts[k]).selfIntersects());
                // The tolerance is relative, which works because neither part is ever empty here:
                // the smallest, from the cubes offset by half, is 0.125.
                EXPECT_NEAR(volumeOf(parts[k]), expected[k], 1e-9 * expected[k]);
            }
        }
}

TEST(EngineCuttingCgal, ASolidCutByASheetSplitsAtTheSheetLikeCgalsClip)
{
    // The sheet reaches to 2 while the solids end at 1, so it cuts them right through. Within the
    // box its height stays between -0.2 and 0.4, so only the four side faces are cut; the tilt
    // averages out and the part below has the volume 4 x 1.1 = 4.4 of 8.
    const Body sheet = tilted(bodies::sheet(-2, -2, 2, 2, 0.1, 9), 0.2, -0.1);
    const Body solids[] = {bodies::icosphere({0, 0, 0}, 1.0, 3), bodies::box(-1, -1, -1, 1, 1, 1)};
    for (const CGeoPoint3d& s : kShifts)
        for (const Body& solid : solids) {
            SCOPED_TRACE(s.x != 0 ? "moved" : "at the origin");
            const Vask::CGeoMeshTinSolid3d a(solid.moved(s.x, s.y, s.z).topology(), false);
            const Vask::CGeoMeshTinSurface3d b(sheet.moved(s.x, s.y, s.z).topology(), false);
            Vask::CGeoMeshTinSolid3d first, second;
            ASSERT_TRUE(meshCutting(a, b, first, second));
            // The part below the sheet (inside it, against its upward
            // facing) is what CGAL keeps on the plane's negative side.
            Mesh below = toCgal(solid);
            // The sheet z = 0.1 + 0.2 x - 0.1 y written as a plane: -0.2 x + 0.1 y + z - 0.1 = 0,
            // negative below. The volume taken next needs a closed mesh, hence the true; the area
            // checks of the next test pass false.
            below.clip(CgalReference::Plane{-0.2, 0.1, 1.0, -0.1}, true);
            const double vBelow = below.volume();
            const Body above = bodyOf(first), under = bodyOf(second);
            EXPECT_TRUE(closedOnce(above));
            EXPECT_TRUE(closedOnce(under));
            EXPECT_NEAR(volumeOf(under), vBelow, 1e-9);
            // CGAL is asked only for the lower part; the upper one is checked through the sum with
            // it.
            EXPECT_NEAR(volumeOf(above) + volumeOf(under), volumeOf(solid), 1e-9);
        }
}

TEST(EngineCuttingCgal, ASurfaceIsSplitByASurfaceOrTrimmedByASolidWithoutLosingArea)
{
    const Body sheet = tilted(bodies::sheet(-2, -2, 2, 2, 0.0, 8), 0.1, 0.05);
    const Body cutter = tilted(bodies::sheet(-3, -3, 3, 3, 0.2, 5), -0.3, 0.25);
    // Lies well within the sheet's extent, so the cut is a closed loop and the part outside keeps
    // a hole.
    const Body sphere = bodies::icosphere({0.2, 0.1, 0}, 1.0, 3);
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x != 0 ? "moved" : "at the origin");
        const Vask::CGeoMeshTinSurface3d a(sheet.moved(s.x, s.y, s.z).topology(), false);
        // By a sheet: the part under the cutter's plane is CGAL's clip.
        {
            const Vask::CGeoMeshTinSurface3d b(cutter.moved(s.x, s.y, s.z).topology(), false);
            Vask::CGeoMeshTinSurface3d first, second;
            ASSERT_TRUE(meshCutting(a, b, first, second));
            Mesh under = toCgal(sheet);
            // The cutter z = 0.2 - 0.3 x + 0.25 y as a plane; its negative side is the part below,
            // which meshCutting() returns as second.
            under.clip(CgalReference::Plane{0.3, -0.25, 1.0, -0.2}, false);
            EXPECT_NEAR(areaOf(bodyOf(second)), cgalArea(under), 1e-9);
            EXPECT_NEAR(areaOf(bodyOf(first)) + areaOf(bodyOf(second)), areaOf(sheet), 1e-9);
        }
        // By a solid: the part inside is CGAL's clip by the closed sphere.
        {
            const Vask::CGeoMeshTinSolid3d b(sphere.moved(s.x, s.y, s.z).topology(), false);
            Vask::CGeoMeshTinSurface3d first, second;
            ASSERT_TRUE(meshCutting(a, b, first, second));
            Mesh inside = toCgal(sheet);
            inside.clip(toCgal(sphere), false);
            EXPECT_NEAR(areaOf(bodyOf(second)), cgalArea(inside), 1e-9);
            EXPECT_NEAR(areaOf(bodyOf(first)) + areaOf(bodyOf(second)), areaOf(sheet), 1e-9);
        }
    }
}

TEST(EngineCutting, AMeshThatIsNeitherSurfaceNorSolidIsNotCut)
{
    // The shape is a closed box, but it is held in the general mesh type, so it is the type and
    // not the geometry that gets the cut refused.
    Vask::CGeoMeshTrangular3d a;
    a.set(bodies::box(0, 0, 0, 1, 1, 1).topology(), false);
    const Vask::CGeoMeshTinSolid3d b(bodies::box(0.5, 0.5, 0.5, 2, 2, 2).topology(), false);
    // first starts out with a box in it, so a face count of 0 shows that a refused cut empties its
    // outputs instead of leaving old contents behind.
    Vask::CGeoMeshTinSolid3d first(bodies::box(5, 5, 5, 6, 6, 6).topology(), false), second;
    EXPECT_FALSE(meshCutting(a, b, first, second));
    EXPECT_EQ(first.faceCount(), 0u);
    EXPECT_EQ(second.faceCount(), 0u);
}
