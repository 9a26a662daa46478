// Polylines against a closed bound and against each other, side offsets,
// ring offsets with collapsing edges, and draping through the kernel's
// polyline. Each case runs at the origin and moved to survey coordinates.
#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline3d.h"
#include "GeoMeshEngine.h"
#include "PolylineClip.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;
using Vask::CGeoVector3d;
using Pts = std::vector<CGeoPoint3d>;

namespace Vask {
struct CGeoPolyline3dTestAccess {
    static double vestigial(const Pts& ring, int i)
    {
        return CGeoPolyline3d::getOffsetVestigial(ring, i);
    }
};
} // namespace Vask

namespace {

const CGeoVector3d kShifts[] = {CGeoVector3d(0, 0, 0), CGeoVector3d(5e5, 3.5e6, 1e3)};

Pts moved(Pts pts, const CGeoVector3d& s)
{
    for (CGeoPoint3d& p : pts)
        p = CGeoPoint3d(p.x + s.x, p.y + s.y, p.z + s.z);
    return pts;
}

void expectPoints(const Pts& got, const Pts& want, double tol = 1e-7)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, tol) << "vertex " << k;
        EXPECT_NEAR(got[k].y, want[k].y, tol) << "vertex " << k;
        EXPECT_NEAR(got[k].z, want[k].z, tol) << "vertex " << k;
    }
}

CGeoPolyline3d square(double x0, double y0, double x1, double y1, const CGeoVector3d& s)
{
    return CGeoPolyline3d(
        moved({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}}, s));
}

} // namespace

TEST(EnginePolylineClip, PiecesInsideAndOutsideABound)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        const CGeoPolyline3d bound = square(0, 0, 10, 10, s);
        // A line crossing the square, rising from z 0 to z 20.
        const CGeoPolyline3d line(moved({{-5, 5, 0}, {15, 5, 20}}, s));
        std::vector<CGeoPolyline3d> in, out;
        ASSERT_TRUE(line.getInBound(bound, in, false));
        ASSERT_EQ(in.size(), 1u);
        expectPoints(in[0].controlPoints(), moved({{0, 5, 5}, {10, 5, 15}}, s));
        ASSERT_TRUE(line.getOutBound(bound, out, false));
        ASSERT_EQ(out.size(), 2u);
        expectPoints(out[0].controlPoints(), moved({{-5, 5, 0}, {0, 5, 5}}, s));
        expectPoints(out[1].controlPoints(), moved({{10, 5, 15}, {15, 5, 20}}, s));

        // Wholly inside: the whole polyline, nothing inserted; wholly outside:
        // nothing, and still true.
        const CGeoPolyline3d inner(moved({{2, 2, 1}, {8, 3, 1}, {7, 7, 1}}, s));
        ASSERT_TRUE(inner.getInBound(bound, in, false));
        ASSERT_EQ(in.size(), 1u);
        expectPoints(in[0].controlPoints(), inner.controlPoints());
        const CGeoPolyline3d far(moved({{20, 2, 1}, {28, 3, 1}}, s));
        EXPECT_TRUE(far.getInBound(bound, in, false));
        EXPECT_TRUE(in.empty());

        // Along an edge of the bound: kept only with keepOnBound, either way.
        const CGeoPolyline3d along(moved({{2, 0, 0}, {8, 0, 0}}, s));
        for (bool inside : {true, false}) {
            std::vector<CGeoPolyline3d> kept;
            ASSERT_TRUE(inside ? along.getInBound(bound, kept, false)
                               : along.getOutBound(bound, kept, false));
            EXPECT_TRUE(kept.empty()) << inside;
            ASSERT_TRUE(inside ? along.getInBound(bound, kept, true)
                               : along.getOutBound(bound, kept, true));
            EXPECT_EQ(kept.size(), 1u) << inside;
        }

        // Too few vertices: false, the list untouched.
        std::vector<CGeoPolyline3d> untouched{line};
        EXPECT_FALSE(CGeoPolyline3d(moved({{1, 1, 0}}, s)).getInBound(bound, untouched, false));
        EXPECT_FALSE(
            line.getInBound(CGeoPolyline3d(moved({{0, 0, 0}, {1, 0, 0}}, s)), untouched, false));
        EXPECT_EQ(untouched.size(), 1u);
    }
}

TEST(EnginePolylineClip, ClosedRingsAndRepeatedPointsComeOutAsOnePiece)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        const CGeoPolyline3d bound = square(0, 0, 10, 10, s);
        // A closed ring starting inside the bound and leaving it on the right:
        // the kept part runs through vertex 0 and comes out as one piece.
        const CGeoPolyline3d ring(
            moved({{5, 5, 0}, {5, 2, 0}, {15, 2, 0}, {15, 8, 0}, {5, 8, 0}, {5, 5, 0}}, s));
        std::vector<CGeoPolyline3d> in;
        ASSERT_TRUE(ring.getInBound(bound, in, false));
        ASSERT_EQ(in.size(), 1u);
        expectPoints(in[0].controlPoints(),
                     moved({{10, 8, 0}, {5, 8, 0}, {5, 5, 0}, {5, 2, 0}, {10, 2, 0}}, s));
        // A path that leaves the bound and comes back to the point where it
        // left: the two inside pieces share that point and are joined.
        const CGeoPolyline3d loop(
            moved({{5, 5, 0}, {10, 5, 0}, {14, 3, 0}, {14, 7, 0}, {10, 5, 0}, {5, 9, 0}}, s));
        ASSERT_TRUE(loop.getInBound(bound, in, false));
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0].controlPoints().size(), 3u);
    }
}

TEST(EnginePolylineClip, SharedVerticesAlongTouchingPolylines)
{
    const double t = 1e-10;
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        // Boxes farther apart than 2t + equalPoint: both unchanged.
        CGeoPolyline3d a(moved({{0, 0, 0}, {10, 0, 0}}, s));
        CGeoPolyline3d b(moved({{0, 1, 0}, {10, 1, 0}}, s));
        const CGeoPolyline3d a0 = a, b0 = b;
        a.addPointWithPolyline(b, Vask::CGeoTol(t, 0.01, 0.0019198621771937625));
        EXPECT_EQ(a.controlPoints().size(), 2u);
        EXPECT_EQ(b.controlPoints().size(), 2u);

        // A vertex of this on a segment of other: other gains it.
        CGeoPolyline3d tee(moved({{5, 0, 0}, {5, 5, 0}}, s));
        CGeoPolyline3d base(moved({{0, 0, 0}, {10, 0, 0}}, s));
        QmdTriMesh::insertCrossPoints(tee, base, t);
        expectPoints(base.controlPoints(), moved({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, s));
        EXPECT_EQ(tee.controlPoints().size(), 2u);

        // Two polylines sharing the stretch x 2..8 of y = 0 with different
        // vertices: afterwards both carry the same vertices along it.
        CGeoPolyline3d p(moved({{0, -3, 0}, {2, 0, 0}, {5, 0, 0}, {8, 0, 0}, {10, -3, 0}}, s));
        CGeoPolyline3d q(
            moved({{0, 3, 0}, {2, 0, 0}, {3.5, 0, 0}, {6, 0, 0}, {8, 0, 0}, {10, 3, 0}}, s));
        QmdTriMesh::insertCrossPoints(p, q, t);
        const Pts shared = moved({{2, 0, 0}, {3.5, 0, 0}, {5, 0, 0}, {6, 0, 0}, {8, 0, 0}}, s);
        const Pts pv = p.controlPoints(), qv = q.controlPoints();
        expectPoints(Pts(pv.begin() + 1, pv.end() - 1), shared);
        expectPoints(Pts(qv.begin() + 1, qv.end() - 1), shared);

        // The Ex form also adds the proper crossing of two segments to both.
        CGeoPolyline3d x1(moved({{0, 0, 0}, {10, 10, 0}}, s));
        CGeoPolyline3d x2(moved({{0, 10, 0}, {10, 0, 0}}, s));
        x1.addPointWithPolylineEx(x2, Vask::CGeoTol(t, 0.01, 0.0019198621771937625));
        expectPoints(x1.controlPoints(), moved({{0, 0, 0}, {5, 5, 0}, {10, 10, 0}}, s), 1e-6);
        expectPoints(x2.controlPoints(), moved({{0, 10, 0}, {5, 5, 0}, {10, 0, 0}}, s), 1e-6);
    }
}

TEST(EnginePolylineClip, MergeCoincideConvergesAndExtract)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        const CGeoPolyline3d self(moved({{0, 0, 0}, {10, 0, 0}}, s));
        CGeoPolyline3d other(moved({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 5, 0}}, s));
        self.mergeCoincide(other);
        expectPoints(other.controlPoints(), moved({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, s));

        const CGeoPolyline3d post(moved({{5, 0, 0}, {5, 5, 0}}, s));
        CGeoPolyline3d line(moved({{0, 0, 0}, {10, 0, 0}}, s));
        post.mergeCoincide(line);
        expectPoints(line.controlPoints(), moved({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, s));

        // converges: z copied only to vertices within 0.01 of a vertex of this.
        const CGeoPolyline3d high(moved({{0, 0, 7}, {10, 0, 9}}, s));
        CGeoPolyline3d low(moved({{0.005, 0, 0}, {5, 0, 0}, {10, 0.02, 0}}, s));
        high.converges(low);
        ASSERT_EQ(low.controlPoints().size(), 3u);
        EXPECT_EQ(low.controlPoints()[0].z, 7 + s.z);
        EXPECT_EQ(low.controlPoints()[1].z, s.z);
        EXPECT_EQ(low.controlPoints()[2].z, s.z);

        // extract: the boundary of a 10 x 10 square against a polyline along
        // its bottom edge; the piece away from it runs over the other three
        // sides.
        const CGeoPolyline3d boundary(moved({{0, 0, 0},
                                             {5, 0, 0},
                                             {10, 0, 0},
                                             {10, 5, 0},
                                             {10, 10, 0},
                                             {0, 10, 0},
                                             {0, 5, 0},
                                             {0, 0, 0}},
                                            s));
        const CGeoPolyline3d bottom(moved({{-1, 0, 0}, {11, 0, 0}}, s));
        std::vector<CGeoPolyline3d> pieces;
        ASSERT_TRUE(bottom.extract(boundary, pieces, 1.0, 1.0));
        ASSERT_EQ(pieces.size(), 1u);
        expectPoints(
            pieces[0].controlPoints(),
            moved({{10, 0, 0}, {10, 5, 0}, {10, 10, 0}, {0, 10, 0}, {0, 5, 0}, {0, 0, 0}}, s));
        // One near vertex only: the whole boundary; everything between the
        // two distances: no piece, true.
        const CGeoPolyline3d corner(moved({{-3, -3, 0}, {0.5, 0.5, 0}}, s));
        ASSERT_TRUE(corner.extract(boundary, pieces, 1.0, 3.0));
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].controlPoints().size(), boundary.controlPoints().size());
        const CGeoPolyline3d centre(moved({{5, 5, 0}, {5.001, 5, 0}}, s));
        ASSERT_TRUE(centre.extract(boundary, pieces, 1.0, 100.0));
        EXPECT_TRUE(pieces.empty());
        EXPECT_FALSE(centre.extract(CGeoPolyline3d(moved({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, s)),
                                    pieces, 1.0, 2.0));
    }
}

TEST(EnginePolylineOffset, SideOffsetsMitresAndUTurns)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        CGeoPolyline3d straight(moved({{0, 0, 5}, {10, 0, 5}}, s));
        CGeoPolyline3d right = straight;
        straight.offset(1, true);
        expectPoints(straight.controlPoints(), moved({{0, 1, 5}, {10, 1, 5}}, s));
        right.offset(1, false);
        expectPoints(right.controlPoints(), moved({{0, -1, 5}, {10, -1, 5}}, s));

        CGeoPolyline3d ell(moved({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, s));
        ell.offset(1, true);
        expectPoints(ell.controlPoints(), moved({{0, 1, 0}, {9, 1, 0}, {9, 10, 0}}, s));

        CGeoPolyline3d ring = square(0, 0, 10, 10, s);
        ring.offset(1, true);
        expectPoints(ring.controlPoints(),
                     moved({{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1, 9, 0}, {1, 1, 0}}, s));

        // Into a U narrower than twice the distance: the fold is removed.
        CGeoPolyline3d u(moved({{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, 0}}, s));
        u.offset(2, true);
        EXPECT_EQ(u.controlPoints().size(), 3u);
        EXPECT_NEAR(u.controlPoints()[1].x, 8 + s.x, 1e-7);
        EXPECT_NEAR(u.controlPoints()[1].y, 2 + s.y, 1e-7);

        // A distance list of the wrong size leaves the polyline as it was,
        // and the form with a result answers false.
        CGeoPolyline3d keep(moved({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, s));
        keep.offset(std::vector<double>{1, 1}, true);
        expectPoints(keep.controlPoints(), moved({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, s));
        CGeoPolyline3d out(moved({{7, 7, 7}}, s));
        EXPECT_FALSE(CGeoPolyline3d(moved({{0, 0, 0}}, s)).GetOffset2D_Temp(1, out, true));
        EXPECT_EQ(out.controlPoints().size(), 1u);

        // Per-vertex distances and translations.
        CGeoPolyline3d per(moved({{0, 0, 0}, {10, 0, 0}}, s));
        per.offset(std::vector<double>{1, 3}, true);
        expectPoints(per.controlPoints(), moved({{0, 1, 0}, {10, 3, 0}}, s));
        per.offset(CGeoVector3d(1, 2, 3));
        expectPoints(per.controlPoints(), moved({{1, 3, 3}, {11, 5, 3}}, s));
        per.offset(std::vector<CGeoVector3d>{CGeoVector3d(1, 0, 0)});
        expectPoints(per.controlPoints(), moved({{1, 3, 3}, {11, 5, 3}}, s));

        // Tapered at both ends over 2 of a 10 long line: 0, d, d, 0.
        CGeoPolyline3d taper(moved({{0, 0, 0}, {10, 0, 0}}, s));
        taper.offset(2, 1, true, true, true);
        expectPoints(taper.controlPoints(),
                     moved({{0, 0, 0}, {2, 1, 0}, {8, 1, 0}, {10, 0, 0}}, s));
    }
}

TEST(EnginePolylineOffset, RingOffsetWithCollapsingEdges)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(clockwise);
            Pts sq{{0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {0, 10, 3}, {0, 0, 3}};
            if (clockwise)
                std::reverse(sq.begin(), sq.end());
            CGeoPolyline3d p(moved(sq, s));
            p.offsetV(1);
            // Inwards whichever way the ring runs; the result runs
            // counter-clockwise and stays closed.
            ASSERT_EQ(p.controlPoints().size(), 5u);
            EXPECT_TRUE(p.isClosed());
            EXPECT_GT(p.GetArea_Temp(), 0.0);
            EXPECT_NEAR(p.GetArea_Temp(), 64.0, 1e-6);
            for (const CGeoPoint3d& v : p.controlPoints()) {
                EXPECT_NEAR(std::fabs(v.x - s.x - 5), 4, 1e-7);
                EXPECT_NEAR(std::fabs(v.y - s.y - 5), 4, 1e-7);
                EXPECT_EQ(v.z, 3 + s.z);
            }
            // Growing: the negative distance.
            CGeoPolyline3d g(moved(sq, s));
            g.offsetV(-2);
            EXPECT_NEAR(g.GetArea_Temp(), 196.0, 1e-6);
            // Every edge collapses at 5: unchanged.
            CGeoPolyline3d c(moved(sq, s));
            c.offsetV(5);
            expectPoints(c.controlPoints(), moved(sq, s));
        }
        // A 10 x 4 rectangle by 3: the short edges collapse at 2, the ring
        // becomes a doubled segment and vanishes: unchanged.
        const Pts rect{{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}, {0, 0, 0}};
        CGeoPolyline3d r(moved(rect, s));
        r.offsetV(3);
        expectPoints(r.controlPoints(), moved(rect, s));
        // By 1.5 the ring stays a rectangle of 7 x 1.
        r.offsetV(1.5);
        EXPECT_NEAR(r.GetArea_Temp(), 7.0, 1e-6);
        // A notch whose short edges collapse first: the offset goes on from
        // the reduced ring.
        const Pts notch{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0}, {6, 9, 0},
                        {4, 9, 0}, {4, 10, 0}, {0, 10, 0},  {0, 0, 0}};
        CGeoPolyline3d n(moved(notch, s));
        n.offsetV(2);
        ASSERT_EQ(n.controlPoints().size(), 5u);
        EXPECT_NEAR(n.GetArea_Temp(), 6.0 * 5.0, 1e-6);
        // Repeated closing point and a collinear midpoint are cleaned away.
        CGeoPolyline3d m(
            moved({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, s));
        m.offsetV(1);
        EXPECT_EQ(m.controlPoints().size(), 5u);
        // Below the point tolerance: nothing changes.
        for (double d : {0.0, 1e-11}) {
            CGeoPolyline3d z(moved(rect, s));
            z.offsetV(d);
            expectPoints(z.controlPoints(), moved(rect, s), 0.0);
        }
        // An open polyline: its ends move square to their own segments.
        CGeoPolyline3d open(moved({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, s));
        open.offsetV(1);
        expectPoints(open.controlPoints(), moved({{0, 1, 0}, {9, 1, 0}, {9, 9, 0}, {0, 9, 0}}, s));
    }
    // The edge between a right and a left turn never collapses.
    const Pts step{{0, -1, 0}, {0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {20, 1, 0}, {20, -1, 0}};
    EXPECT_EQ(Vask::CGeoPolyline3dTestAccess::vestigial(step, 1), DBL_MAX);
}

namespace {

// The plane z = x / 10 over [0, 20]^2 in two triangles, moved by s.
std::vector<Vask::CGeoTriangle3d> tiltedSquare(const CGeoVector3d& s)
{
    const Pts c = moved({{0, 0, 0}, {20, 0, 2}, {20, 20, 2}, {0, 20, 0}}, s);
    return {Vask::CGeoTriangle3d(c[0], c[1], c[2]), Vask::CGeoTriangle3d(c[0], c[2], c[3])};
}

} // namespace

TEST(EnginePolylineDrape, ProjectTakesTheEngineUnlessTheAdapterIsAskedOnAValidMesh)
{
    Vask::installInHouseMeshEngine();
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        const std::vector<Vask::CGeoTriangle3d> tris = tiltedSquare(s);
        Vask::CGeoMeshTinSurface3d mesh(tris, false); // not self-checked: not valid
        ASSERT_FALSE(mesh.isValid());
        // A closed ring partly off the mesh: its closing segment has no
        // length and adds nothing.
        const CGeoPolyline3d path(
            moved({{5, 5, 0}, {25, 5, 0}, {25, 15, 0}, {5, 15, 0}, {5, 5, 0}}, s));
        for (int library : {0, 2}) {
            const std::vector<CGeoPolyline3d> draped =
                path.project(mesh, Vask::CGeoTal(library, 1, 1), Vask::CGeoContext::gTol);
            ASSERT_EQ(draped.size(), 1u) << library;
            const Pts& got = draped[0].controlPoints();
            // z = x / 10 over the mesh.
            for (const CGeoPoint3d& p : got) {
                EXPECT_NEAR(p.z - s.z, (p.x - s.x) / 10.0, 1e-9);
                EXPECT_LE(p.x - s.x, 20.0 + 1e-9);
            }
            EXPECT_EQ(got.size(), 5u);
        }
        const CGeoPolyline3d off(moved({{30, 30, 0}, {40, 40, 0}}, s));
        EXPECT_TRUE(off.project(mesh, Vask::CGeoTal(0, 1, 1), Vask::CGeoContext::gTol).empty());
    }
}

TEST(EnginePolylineDrape, TheWallRouteGivesTheEnginePiecesRunningAsThePath)
{
    Vask::installInHouseMeshEngine();
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        const std::vector<Vask::CGeoTriangle3d> tris = tiltedSquare(s);
        Vask::CGeoMeshTinSurface3d mesh(tris, true);
        ASSERT_TRUE(mesh.isValid());
        // A clockwise path, partly off the mesh.
        const CGeoPolyline3d path(moved({{5, 15, 0}, {15, 15, 0}, {15, 5, 0}, {25, 5, 0}}, s));
        const auto wall = path.project(mesh, Vask::CGeoTal(2, 1, 1), Vask::CGeoContext::gTol);
        const auto engine = path.project(mesh, Vask::CGeoTal(0, 1, 1), Vask::CGeoContext::gTol);
        ASSERT_EQ(wall.size(), 1u);
        ASSERT_EQ(engine.size(), 1u);
        EXPECT_NEAR(wall[0].length(), engine[0].length(), 1e-6);
        const Pts w = wall[0].controlPoints();
        ASSERT_GE(w.size(), 3u);
        // Runs as the path does: from (5, 15) towards (20, 5).
        EXPECT_NEAR(w.front().x - s.x, 5, 1e-6);
        EXPECT_NEAR(w.back().x - s.x, 20, 1e-6);
        for (const CGeoPoint3d& p : w)
            EXPECT_NEAR(p.z - s.z, (p.x - s.x) / 10.0, 1e-6);
    }
}

TEST(EnginePolylineDrape, BoundaryOfSamplesKeepsRealZeroHeights)
{
    // A square outline; samples on the plane z = 100 + x inside it, and one
    // sample on the outline at height 0, which keeps its height.
    const CGeoPolyline3d outline(Pts{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    Pts samples;
    for (int j = 1; j < 10; j += 2)
        for (int i = 1; i < 10; i += 2)
            samples.emplace_back(i, j, 100 + i);
    samples.emplace_back(10, 5, 0);
    CGeoPolyline3d out;
    ASSERT_TRUE(outline.convert2Boundary(samples, out));
    EXPECT_TRUE(out.isClosed());
    bool sawSample = false;
    for (const CGeoPoint3d& p : out.controlPoints()) {
        if (p.x == 10 && p.y == 5) {
            sawSample = true;
            EXPECT_EQ(p.z, 0);
        } else {
            EXPECT_GT(p.z, 80.0) << p.x << " " << p.y;
            EXPECT_LT(p.z, 120.0) << p.x << " " << p.y;
        }
    }
    EXPECT_TRUE(sawSample);
    // A triangle outline with no samples inside: at most four vertices.
    const CGeoPolyline3d tri(Pts{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}});
    CGeoPolyline3d none;
    EXPECT_FALSE(tri.convert2Boundary({{20, 20, 1}}, none));
}
