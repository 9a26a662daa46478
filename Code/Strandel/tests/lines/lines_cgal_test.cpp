// Plane and polyline relations and the plan predicates checked against
// CGAL's exact kernel, near the world origin and at survey coordinates. The
// exact answers decide wherever they lie clearly on one side of the kernel's
// tolerance; cases inside the tolerance band are not judged.
#include "CGeoLine3d.h"
#include "CGeoPlane.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "GeoPlanPredicates.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Vask;
using K = CGAL::Exact_predicates_exact_constructions_kernel;
using EP = K::Point_3;
using P = CGeoPoint3d;

namespace {

// A double converts to the exact number type without rounding, so the reference side works on the
// very coordinates handed to the kernel. Any error made in building a test point is therefore
// shared by both sides and does not count against the kernel.
EP ex(const P& p) { return EP(p.x, p.y, p.z); }

// Unsigned distance to the plane. The squared distance is computed exactly; rounding enters only
// in the conversion to double and the square root, so even a distance far below the coordinates'
// own rounding comes out with nearly full relative accuracy.
double exactDistance(const K::Plane_3& pl, const P& p)
{
    return std::sqrt(CGAL::to_double(CGAL::squared_distance(pl, ex(p))));
}

struct Place {
    const char* name;
    double ox, oy, oz;
    // Point tolerance that the coordinates' rounding allows at this place.
    double tol;
};

// Doubles near 3456789 are about 4.7e-10 apart, so a tolerance of 1e-10 could not be met at the
// survey place; 1e-6 leaves some two thousand steps of room. Around the origin, coordinates up to
// 100 are spaced about 1.4e-14 or finer.
const Place kPlaces[] = {{"origin", 0.0, 0.0, 0.0, 1e-10},
                         {"survey", 512345.678, 3456789.123, 210.5, 1e-6}};

CGeoTol tolerance(double pointTol)
{
    CGeoTol t;
    t.setEqualPoint(pointTol);
    // The direction tolerance is the same at both places, because moving the coordinates away from
    // the origin does not change the size of a direction vector. Only the point tolerance follows
    // the place.
    t.setEqualVector(1e-12);
    return t;
}

} // namespace

TEST(LinesAgainstExact, PointOnPlane)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-50, 50);
        std::uniform_real_distribution<double> h(-4, 4);
        const CGeoTol tol = tolerance(pl.tol);
        int judged = 0;
        for (int k = 0; k < 400; ++k) {
            const P a(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const P b(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const P c(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const CGeoPlane plane(a, b, c);
            // Three points in a line give no plane. They must be skipped here, before the exact
            // plane is built from the same points.
            if (!plane.isValid())
                continue;
            const K::Plane_3 exact(ex(a), ex(b), ex(c));
            // A point on the plane (up to rounding) moved off it by a height
            // spread over many orders of magnitude.
            const double s = u(rng) / 50, t = u(rng) / 50;
            // The exponent runs from -12 to 12, so the offset spans 1e-12 to 1e12, on the positive
            // side of the normal for odd k and the negative side for even k. The verdict below
            // rests on d, measured from the finished q, and not on this nominal offset, which
            // rounding can swallow.
            const double off = std::pow(10.0, h(rng) * 3) * (k % 2 ? 1 : -1);
            const CGeoVector3d n = plane.normal() * (1.0 / plane.normal().length());
            const P q = a + (b - a) * s + (c - a) * t + n * off;
            const double d = exactDistance(exact, q);
            if (d < pl.tol / 4) {
                ++judged;
                EXPECT_TRUE(plane.isOn(q, tol)) << d;
            } else if (d > pl.tol * 4) {
                ++judged;
                EXPECT_FALSE(plane.isOn(q, tol)) << d;
                // Since d is unsigned, distanceTo must give a positive value on both sides of the
                // plane. The bound is absolute for small distances and relative for large ones:
                // 2e-9 at d = 1, about 1e3 at d = 1e12.
                EXPECT_NEAR(plane.distanceTo(q), d, 1e-9 * (1 + d));
            }
        }
        // The unjudged band, from a quarter of the tolerance to four times it, covers about 1.2 of
        // the 24 decades of offsets, so roughly 380 of 400 points should count. The floor keeps
        // the test from passing because nearly everything was skipped.
        EXPECT_GT(judged, 300);
    }
}

TEST(LinesAgainstExact, SegmentCrossesPlane)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(-100, 100);
        const CGeoTol tol = tolerance(pl.tol);
        int hits = 0, misses = 0;
        for (int k = 0; k < 500; ++k) {
            const P a(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const P b(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const P c(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const CGeoPlane plane(a, b, c);
            const K::Plane_3 exact(ex(a), ex(b), ex(c));
            const P s(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const P e(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const K::Segment_3 seg(ex(s), ex(e));
            // Judge only segments whose ends lie clearly away from the plane
            // and that are not nearly parallel to it.
            const double ds = exactDistance(exact, s), de = exactDistance(exact, e);
            const double lenS = s.distanceTo(e);
            // Ends at least 1e-3 off the plane are far outside either place's tolerance, so the
            // kernel's tolerant answer and the exact one have no touching case to differ on.
            if (ds < 1e-3 || de < 1e-3 || std::fabs(ds - de) < 1e-3 * lenS)
                continue;
            P got;
            const bool crossed = plane.intersectWith(CGeoLineSeg3d(s, e), got, tol);
            const bool exactCross = CGAL::do_intersect(exact, seg);
            EXPECT_EQ(crossed, exactCross);
            if (exactCross) {
                ++hits;
                const auto x = CGAL::intersection(exact, seg);
                ASSERT_TRUE(x);
                // The exact intersection holds either a point or, for a segment lying in the
                // plane, the whole segment. The pointer form of get yields null for the second,
                // which the assertion then reports instead of reading a wrong type.
                const EP* xp = boost::get<EP>(&*x);
                ASSERT_NE(xp, nullptr);
                const P want(CGAL::to_double(xp->x()), CGAL::to_double(xp->y()),
                             CGAL::to_double(xp->z()));
                // The second term allows for coordinate size: it is zero at the origin, leaving
                // 1e-8, and about 3.5e-6 at the survey place.
                EXPECT_LT(got.distanceTo(want), 1e-8 + 1e-14 * std::fabs(pl.oy) * 100);
            } else {
                ++misses;
            }
        }
        EXPECT_GT(hits, 50);
        EXPECT_GT(misses, 50);
    }
}

TEST(LinesAgainstExact, PolylineCrossingsCountEachPlaceOnce)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        // The horizontal plane z = oz, exact at every place.
        const CGeoPlane plane(P(pl.ox, pl.oy, pl.oz), CGeoVector3d(0, 0, 1));
        const K::Plane_3 exact(EP(pl.ox, pl.oy, pl.oz), K::Vector_3(0, 0, 1));
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-20, 20);
        std::uniform_int_distribution<int> level(-2, 2);
        const CGeoTol tol = tolerance(pl.tol);
        for (int k = 0; k < 200; ++k) {
            // Vertex heights on a coarse lattice, so that vertices often lie
            // exactly in the plane.
            std::vector<P> v;
            // Heights are oz plus -3, -1.5, 0, 1.5 or 3. These sums are exact in double at both
            // places, so a vertex at level 0, one in five on average, lies in the plane exactly
            // and not just within tolerance.
            for (int i = 0; i < 8; ++i)
                v.emplace_back(pl.ox + u(rng), pl.oy + u(rng), pl.oz + level(rng) * 1.5);
            const CGeoPolyline3d line(v);
            std::vector<P> got;
            plane.intersectWith(line, got, tol);
            // Exact reference: the distinct places where the chain meets the
            // plane, segments lying in the plane left out.
            std::vector<EP> want;
            for (size_t i = 0; i + 1 < v.size(); ++i) {
                const K::Segment_3 seg(ex(v[i]), ex(v[i + 1]));
                // Exact comparison is enough because the heights are exact. An in-plane segment
                // would intersect as a segment and trip the point assertion below; its ends are
                // still found through sloping neighbours. Heights 1.5, 0, 0, -1.5 give two places,
                // while 0, 0, 1.5 give one, the middle vertex.
                if (seg.source().z() == seg.target().z())
                    continue; // in the plane or parallel to it
                const auto x = CGAL::intersection(exact, seg);
                if (!x)
                    continue;
                const EP* xp = boost::get<EP>(&*x);
                ASSERT_NE(xp, nullptr);
                // A vertex in the plane is met by both segments that share it. With heights 1.5,
                // 0, -1.5 the second hit equals the last place stored and is dropped, leaving one.
                // Comparing with the last entry suffices, as the repeated hit comes from the very
                // next segment.
                if (want.empty() || want.back() != *xp)
                    want.push_back(*xp);
            }
            // This has to stop the test on a mismatch, since the loop below indexes both lists by
            // i. It also compares them pairwise, so the kernel must return its places in order
            // along the chain.
            ASSERT_EQ(got.size(), want.size()) << "polyline " << k;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_LT(
                    got[i].distanceTo(P(CGAL::to_double(want[i].x()), CGAL::to_double(want[i].y()),
                                        CGAL::to_double(want[i].z()))),
                    1e-8);
        }
    }
}

TEST(LinesAgainstExact, PlanePairs)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> u(-1, 1);
        const CGeoTol tol = tolerance(pl.tol);
        for (int k = 0; k < 200; ++k) {
            const P o(pl.ox + 30 * u(rng), pl.oy + 30 * u(rng), pl.oz + 30 * u(rng));
            const CGeoVector3d n1(u(rng), u(rng), u(rng));
            const CGeoVector3d n2(u(rng), u(rng), u(rng));
            const CGeoPlane a(o, n1);
            // A parallel copy at an exactly known offset along n1 (scaled so
            // the offset is exact in double).
            const CGeoPlane para(o + n1 * 4.0, n1 * -2.0);
            // The copy's normal is reversed and twice as long, so these checks also require that
            // parallelism ignore the normal's sense and length. The plane named same does likewise
            // with a factor of -3, but through the same point.
            EXPECT_TRUE(a.isParallelTo(para, tol));
            EXPECT_FALSE(a.isCoplanarTo(para, tol));
            EXPECT_EQ(a.ubietyAbout(para, tol), GEO_UBIETY_PARALLEL);
            const CGeoPlane same(o, n1 * -3.0);
            EXPECT_EQ(a.ubietyAbout(same, tol), GEO_UBIETY_COPLANAR);

            const CGeoPlane b(o + CGeoVector3d(5 * u(rng), 5 * u(rng), 5 * u(rng)), n2);
            const K::Vector_3 en1(n1.x, n1.y, n1.z), en2(n2.x, n2.y, n2.z);
            const K::Vector_3 dir = CGAL::cross_product(en1, en2);
            const double sinAngle = std::sqrt(CGAL::to_double(dir.squared_length()) /
                                              CGAL::to_double(en1.squared_length()) /
                                              CGAL::to_double(en2.squared_length()));
            // The sine is the length of the cross product over the product of both normal lengths.
            // As it nears zero, small rounding errors move the common line far, so pairs closer
            // than about 0.06 degrees are left out.
            if (sinAngle < 1e-3)
                continue;
            CGeoLine3d line;
            ASSERT_TRUE(a.intersectWith(b, line, tol));
            EXPECT_EQ(a.ubietyAbout(b, tol), GEO_UBIETY_INTERSECT);
            const K::Plane_3 ea(ex(a.pointOnPlane()), en1);
            const K::Plane_3 eb(ex(b.pointOnPlane()), en2);
            // The line may be returned with any base point and either direction, so it is not
            // compared with an expected line. Both of its points must instead lie on both exact
            // planes.
            for (const P& q : {line.startPoint(), line.endPoint()}) {
                EXPECT_LT(exactDistance(ea, q), 1e-7);
                EXPECT_LT(exactDistance(eb, q), 1e-7);
            }
        }
    }
}

TEST(LinesAgainstExact, CrossingSegmentsInSpaceAreCoplanar)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> u(-200, 200);
        int crossing = 0, skew = 0;
        for (int k = 0; k < 400; ++k) {
            const P a(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const P b(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            // A second segment through a point of the first (up to rounding),
            // or lifted off it by 0.5 m.
            const double t = 0.2 + 0.6 * (u(rng) + 200) / 400;
            const CGeoVector3d w(u(rng), u(rng), u(rng));
            const P m = a + (b - a) * t +
                        (k % 2 ? CGeoVector3d(0, 0, 0)
                               : CGeoVector3d(0.3, -0.4, 0.5).crossProduct(b - a) *
                                     (1.0 / (b - a).length()));
            const P c = m - w * 0.5, d = m + w * 0.5;
            const K::Line_3 l1(ex(a), ex(b)), l2(ex(c), ex(d));
            // Measured between the infinite lines, as coplanarity concerns the lines. The lift is
            // perpendicular to the first segment, but the gap it leaves also depends on w, so
            // cases are sorted by measured distance; anything between 1e-6 and 1e-2 goes unjudged.
            const double dist = std::sqrt(CGAL::to_double(CGAL::squared_distance(l1, l2)));
            CGeoLineSeg3d s1(a, b), s2(c, d);
            if (dist < 1e-6) {
                ++crossing;
                EXPECT_TRUE(s1.isCoplanarTo(s2)) << dist;
                EXPECT_EQ(s1.ubietyAbout(s2), GEO_UBIETY_INTERSECT) << dist;
            } else if (dist > 1e-2) {
                ++skew;
                EXPECT_FALSE(s1.isCoplanarTo(s2)) << dist;
            }
        }
        EXPECT_GT(crossing, 150);
        EXPECT_GT(skew, 150);
    }
}

TEST(LinesAgainstExact, PointOnPolylineSegments)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        std::mt19937 rng(29);
        std::uniform_real_distribution<double> u(-100, 100);
        std::uniform_real_distribution<double> f(0.05, 0.95);
        const CGeoTol tol = tolerance(pl.tol);
        for (int k = 0; k < 200; ++k) {
            std::vector<P> v;
            for (int i = 0; i < 5; ++i)
                v.emplace_back(pl.ox + u(rng), pl.oy + u(rng), pl.oz + u(rng));
            const CGeoPolyline3d line(v);
            const int seg = k % 4;
            // The fraction stays within 0.05 to 0.95, away from the vertices, so the expected
            // answer is an edge with end indices seg and seg + 1. Taking k modulo 4 visits the
            // four segments in turn.
            const P on = v[seg] + (v[seg + 1] - v[seg]) * f(rng);
            const P off = on + CGeoVector3d(0.01, -0.02, 0.015);
            const K::Segment_3 es(ex(v[seg]), ex(v[seg + 1]));
            int i = -1, j = -1;
            if (std::sqrt(CGAL::to_double(CGAL::squared_distance(es, ex(on)))) < pl.tol / 4) {
                EXPECT_EQ(line.ubietyAbout(on, i, j, tol), Geo_Ubiety_OnEdge);
                EXPECT_EQ(i, seg);
                EXPECT_EQ(j, seg + 1);
            }
            // The shift is about 0.027 long but may run partly along its own segment or toward
            // another one. The point is judged off only if it is at least 1e-3 (squared, 1e-6)
            // from all four.
            bool nearAny = false;
            for (int s = 0; s < 4; ++s)
                nearAny = nearAny || CGAL::squared_distance(K::Segment_3(ex(v[s]), ex(v[s + 1])),
                                                            ex(off)) < 1e-6;
            if (!nearAny) {
                EXPECT_EQ(line.ubietyAbout(off, i, j, tol), Geo_Ubiety_Off);
            }
        }
    }
}

TEST(LinesAgainstExact, PlanPredicatesAgreeWithExactOrientation)
{
    for (const Place& pl : kPlaces) {
        SCOPED_TRACE(pl.name);
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> u(-100, 100);
        int judged = 0;
        for (int k = 0; k < 2000; ++k) {
            const K::Point_2 p1(pl.ox + u(rng), pl.oy + u(rng)), p2(pl.ox + u(rng), pl.oy + u(rng));
            const K::Point_2 q1(pl.ox + u(rng), pl.oy + u(rng)), q2(pl.ox + u(rng), pl.oy + u(rng));
            // Skip configurations within a hair of touching.
            auto margin = [](const K::Point_2& a, const K::Point_2& b, const K::Point_2& c) {
                return std::fabs(CGAL::to_double(CGAL::area(a, b, c)));
            };
            // Each area is zero when an end of one segment lies on the line of the other. With all
            // four clear of zero there is no touching or collinear case, so the strict and the
            // tolerant test must both give the exact answer.
            if (std::min({margin(p1, p2, q1), margin(p1, p2, q2), margin(q1, q2, p1),
                          margin(q1, q2, p2)}) < 1e-3)
                continue;
            ++judged;
            const bool want = CGAL::do_intersect(K::Segment_2(p1, p2), K::Segment_2(q1, q2));
            auto d = [](const K::FT& v) { return CGAL::to_double(v); };
            EXPECT_EQ(QmdTriMesh::segmentsCrossStrict2d(d(p1.x()), d(p1.y()), d(p2.x()), d(p2.y()),
                                                        d(q1.x()), d(q1.y()), d(q2.x()), d(q2.y()),
                                                        1e-9),
                      want);
            EXPECT_EQ(QmdTriMesh::segmentsCross2d(d(p1.x()), d(p1.y()), d(p2.x()), d(p2.y()),
                                                  d(q1.x()), d(q1.y()), d(q2.x()), d(q2.y()), 1e-9),
                      want);
            double x = 0, y = 0;
            const int r = QmdTriMesh::intersectSegments2d(d(p1.x()), d(p1.y()), d(p2.x()),
                                                          d(p2.y()), d(q1.x()), d(q1.y()),
                                                          d(q2.x()), d(q2.y()), x, y, 1e-9);
            EXPECT_EQ(r == 1, want);
            // Needs both answers: without an exact crossing there is no intersection to
            // dereference, and without r == 1 there is no reported point to compare.
            if (want && r == 1) {
                const auto xi = CGAL::intersection(K::Segment_2(p1, p2), K::Segment_2(q1, q2));
                const K::Point_2* xp = boost::get<K::Point_2>(&*xi);
                ASSERT_NE(xp, nullptr);
                EXPECT_NEAR(x, d(xp->x()), 1e-6);
                EXPECT_NEAR(y, d(xp->y()), 1e-6);
            }
        }
        EXPECT_GT(judged, 1800);

        // Point in polygon against CGAL's exact bounded side on a random
        // star-shaped ring.
        std::vector<K::Point_2> ring;
        std::vector<P> ringPts;
        const int n = 30;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * 3.14159265358979323846 * i / n;
            // Radii from 40 to 60 at steps of 12 degrees keep the angles increasing around the
            // centre, so the ring cannot cross itself, which the exact side test requires.
            const double r = 40 + 20 * ((u(rng) + 100) / 200);
            ring.emplace_back(pl.ox + r * std::cos(a), pl.oy + r * std::sin(a));
            ringPts.emplace_back(CGAL::to_double(ring.back().x()), CGAL::to_double(ring.back().y()),
                                 0);
        }
        for (int k = 0; k < 2000; ++k) {
            // Queries fill a square reaching 70 either way from the centre, wider than the largest
            // radius, so points fall both inside and outside the ring.
            const K::Point_2 q(pl.ox + 0.7 * u(rng), pl.oy + 0.7 * u(rng));
            bool nearEdge = false;
            for (int i = 0; i < n && !nearEdge; ++i)
                nearEdge =
                    CGAL::squared_distance(K::Segment_2(ring[i], ring[(i + 1) % n]), q) < 1e-6;
            // With points within 1e-3 of an edge gone, none lies on the boundary, so the
            // comparison below needs only inside (1) and outside (0).
            if (nearEdge)
                continue;
            const auto side = CGAL::bounded_side_2(ring.begin(), ring.end(), q, K());
            EXPECT_EQ(QmdTriMesh::pointInPolygon2d(ringPts, CGAL::to_double(q.x()),
                                                   CGAL::to_double(q.y()), 1e-9),
                      side == CGAL::ON_BOUNDED_SIDE ? 1 : 0);
        }
    }
}
