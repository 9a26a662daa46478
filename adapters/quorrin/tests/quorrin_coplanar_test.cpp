// The self-check's coplanar orientation in doubles against CGAL's exact
// predicate: it must give CGAL's sign on every input, decide in doubles the
// flat grids meshes are made of, and leave to CGAL what doubles cannot tell.
#include "QuorrinCoplanar.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P = K::Point_3;
using InDoubles = quorrin::CoplanarOrientationInDoubles<K::Coplanar_orientation_3, P>;

struct Quad {
    P p, q, r, s;
    // s lies on the line pq only as far as rounding lets it: a near tie.
    bool nearTie = false;
};

// Whether doubles decide the quadruple, and the answer agrees with CGAL's.
bool decidedInDoubles(const Quad& c)
{
    const double p[3] = {c.p.x(), c.p.y(), c.p.z()}, q[3] = {c.q.x(), c.q.y(), c.q.z()},
                 r[3] = {c.r.x(), c.r.y(), c.r.z()}, s[3] = {c.s.x(), c.s.y(), c.s.z()};
    CGAL::Orientation o = CGAL::COLLINEAR;
    return quorrin::coplanarOrientationSure(p, q, r, s, o);
}

void expectCgalsSign(const Quad& c, const char* what)
{
    const InDoubles ours(K().coplanar_orientation_3_object());
    EXPECT_EQ(ours(c.p, c.q, c.r, c.s), CGAL::coplanar_orientation(c.p, c.q, c.r, c.s))
        << what << ": " << c.p << " | " << c.q << " | " << c.r << " | " << c.s;
}

// Cells of the faces of a box split n x n, as a solid's flat sides are: the
// corners of two triangles sharing the cell's diagonal (folded when s is
// on r's side) at coordinates no double holds exactly.
std::vector<Quad> gridCells(int n)
{
    std::vector<Quad> out;
    const double size[3] = {100, 60, 40};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int i = 0; i + 1 < n; i += 7)
            for (int j = 0; j + 1 < n; j += 5) {
                auto at = [&](int a, int b) {
                    double c[3];
                    c[axis] = size[axis];
                    c[u] = size[u] * a / n;
                    c[v] = size[v] * b / n;
                    return P(c[0], c[1], c[2]);
                };
                const P a = at(i, j), b = at(i + 1, j + 1), c = at(i + 1, j), d = at(i, j + 1);
                out.push_back({a, b, c, d});            // opposite sides of the diagonal
                out.push_back({a, b, c, at(i + 1, j)}); // s is r
                out.push_back({a, c, d, b});
                out.push_back({a, b, c, at(i + 2, j + 1)});       // folded over the diagonal
                out.push_back({a, b, c, at(i + 2, j + 2), true}); // s on the line through a, b
            }
    }
    return out;
}

TEST(QuorrinCoplanar, GivesCgalsSignOnHandCases)
{
    const struct {
        const char* what;
        Quad quad;
    } cases[] = {
        {"xy plane, opposite sides", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"xy plane, same side", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {2, 1, 0}}},
        {"xy plane, s on the line", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {3, 3, 0}}},
        {"upright x plane (xy collinear)", {{5, 0, 0}, {5, 1, 1}, {5, 1, 0}, {5, 0, 1}}},
        {"upright y plane (xy and yz collinear)", {{0, 7, 0}, {1, 7, 1}, {1, 7, 0}, {2, 7, 1}}},
        {"p, q, r on one line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}}},
        {"all four equal", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"inclined plane", {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}}},
        {"far from the origin",
         {{5e5, 3e6, 10}, {5e5 + 0.1, 3e6 + 0.1, 10}, {5e5 + 0.1, 3e6, 10}, {5e5, 3e6 + 0.1, 10}}},
        {"tiny cell", {{0, 0, 0}, {1e-160, 1e-160, 0}, {1e-160, 0, 0}, {0, 1e-160, 0}}},
        {"huge cell", {{0, 0, 0}, {1e160, 1e160, 0}, {1e160, 0, 0}, {0, 1e160, 0}}},
        {"s one unit in the last place off the line",
         {{0.1, 0.1, 0}, {0.7, 0.7, 0}, {1, 0, 0}, {0.3, std::nextafter(0.3, 1.0), 0}}},
    };
    for (const auto& c : cases)
        expectCgalsSign(c.quad, c.what);
}

TEST(QuorrinCoplanar, DecidesFlatGridsInDoublesAndAgrees)
{
    const std::vector<Quad> cells = gridCells(289);
    size_t decided = 0, faces = 0;
    for (const Quad& c : cells) {
        expectCgalsSign(c, "grid cell");
        if (!c.nearTie) {
            ++faces;
            decided += decidedInDoubles(c) ? 1 : 0;
        }
    }
    // Two faces of the grid beside one edge are never near enough to a tie
    // for doubles to doubt.
    EXPECT_EQ(decided, faces);
}

// Points on a line or a plane through random points, and points moved off
// by a unit in the last place: doubles cannot tell some of these, CGAL must.
TEST(QuorrinCoplanar, LeavesNearTiesToCgalAndAgreesOnRandomInput)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0), t(-2.0, 2.0);
    size_t undecided = 0, total = 0;
    auto off = [&rng](double x) {
        switch (rng() % 3) {
        case 0:
            return x;
        case 1:
            return std::nextafter(x, std::numeric_limits<double>::infinity());
        default:
            return std::nextafter(x, -std::numeric_limits<double>::infinity());
        }
    };
    for (int k = 0; k < 20000; ++k) {
        const P p(u(rng), u(rng), u(rng)), q(u(rng), u(rng), u(rng)), r(u(rng), u(rng), u(rng));
        const double a = t(rng), b = t(rng);
        // s near the line pq, or anywhere in the plane pqr.
        const double bb = k % 2 ? 0.0 : b;
        const P s(off(p.x() + a * (q.x() - p.x()) + bb * (r.x() - p.x())),
                  off(p.y() + a * (q.y() - p.y()) + bb * (r.y() - p.y())),
                  off(p.z() + a * (q.z() - p.z()) + bb * (r.z() - p.z())));
        const Quad c{p, q, r, s};
        expectCgalsSign(c, "random");
        undecided += decidedInDoubles(c) ? 0 : 1;
        ++total;
    }
    // Near the line, some must have gone to CGAL, and most not.
    EXPECT_GT(undecided, 0u);
    EXPECT_LT(undecided, total / 2);
}

} // namespace

namespace {

using Meet = quorrin::DoIntersectInDoubles<K>;
using T3 = K::Triangle_3;
using S3 = K::Segment_3;

// Points of one plane: on a small lattice in z = 0, in the slanted plane
// z = x + 2y, upright at x = 3, and at y = 60 on a grid of steps no double
// holds exactly; each exactly in its plane.
std::vector<P> planeLattice(int plane)
{
    std::vector<P> out;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            switch (plane) {
            case 0:
                out.emplace_back(i, j, 0);
                break;
            case 1:
                out.emplace_back(i, j, i + 2 * j);
                break;
            case 2:
                out.emplace_back(3, i, j);
                break;
            default:
                out.emplace_back(100.0 * i / 289, 60, 40.0 * j / 289);
                break;
            }
    return out;
}

// Two figures given by their corners in doubles, for the sure tests.
void cornersOf(const T3& t, quorrin::Corners& c)
{
    for (int i = 0; i < 3; ++i) {
        c[i][0] = t.vertex(i).x();
        c[i][1] = t.vertex(i).y();
        c[i][2] = t.vertex(i).z();
    }
}

TEST(QuorrinCoplanar, TrianglesAndSegmentsOfOnePlaneMeetAsCgalSays)
{
    const K k;
    const Meet meet(k.do_intersect_3_object(), k.orientation_3_object());
    std::mt19937_64 rng(3);
    for (int plane = 0; plane < 4; ++plane) {
        const std::vector<P> pts = planeLattice(plane);
        auto pick = [&] { return pts[rng() % pts.size()]; };
        size_t pairs = 0, decided = 0, met = 0;
        while (pairs < 4000) {
            const T3 a(pick(), pick(), pick()), b(pick(), pick(), pick());
            if (a.is_degenerate() || b.is_degenerate())
                continue;
            ++pairs;
            const bool cgal = CGAL::do_intersect(a, b);
            met += cgal ? 1 : 0;
            EXPECT_EQ(meet(a, b), cgal) << "plane " << plane << ": " << a << " | " << b;
            quorrin::Corners ca, cb;
            cornersOf(a, ca);
            cornersOf(b, cb);
            bool sure = false;
            decided += quorrin::coplanarTrianglesMeetSure(ca, cb, sure) ? 1 : 0;
            // Segments: an edge of b, one from a corner of a (as two faces at
            // one point give) and a's own edge.
            const P far = pick();
            if (far == a.vertex(0))
                continue;
            for (const S3& s :
                 {S3(b.vertex(0), b.vertex(1)), S3(a.vertex(0), far), S3(a.vertex(0), a.vertex(1))})
                EXPECT_EQ(meet(a, s), CGAL::do_intersect(a, s))
                    << "plane " << plane << ": " << a << " | " << s;
        }
        // Both answers occur, and doubles decide most pairs: those left to
        // CGAL have a corner on the line of an edge of the other, where
        // products that cancel exactly cannot be told from a near tie.
        EXPECT_GT(met, pairs / 10) << "plane " << plane;
        EXPECT_LT(met, pairs - pairs / 10) << "plane " << plane;
        EXPECT_GT(decided, pairs * 3 / 4) << "plane " << plane;
    }
}

TEST(QuorrinCoplanar, FiguresOutOfThePlaneGoToCgal)
{
    const K k;
    const Meet meet(k.do_intersect_3_object(), k.orientation_3_object());
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 4.0);
    size_t met = 0;
    for (int n = 0; n < 4000; ++n) {
        auto point = [&] { return P(u(rng), u(rng), u(rng)); };
        const T3 a(point(), point(), point()), b(point(), point(), point());
        const S3 s(point(), point());
        const bool cgal = CGAL::do_intersect(a, b);
        met += cgal ? 1 : 0;
        EXPECT_EQ(meet(a, b), cgal);
        EXPECT_EQ(meet(a, s), CGAL::do_intersect(a, s));
    }
    EXPECT_GT(met, 0u);
}

} // namespace
