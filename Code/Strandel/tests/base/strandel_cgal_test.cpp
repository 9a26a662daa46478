// Boxes and colinearity checked against CGAL's exact kernel.
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"

#include <CGAL/Aff_transformation_3.h>
#include <CGAL/Bbox_3.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Vask;
using Epick = CGAL::Exact_predicates_inexact_constructions_kernel;
using Epeck = CGAL::Exact_predicates_exact_constructions_kernel;

namespace {
// A point tolerance of zero takes the slack out of the box checks below, so their answers can be
// compared one to one with CGAL, which compares the doubles themselves.
CGeoTol zeroTol()
{
    CGeoTol t;
    t.setEqualPoint(0.0);
    return t;
}
} // namespace

TEST(StrandelExtentsCgal, SeparationAgreesWithBboxOverlap)
{
    std::mt19937_64 gen(31);
    // Sides of at least 0.1 keep the boxes from being flat, and corners within 6 of the origin
    // give both separate and meeting pairs in large numbers.
    std::uniform_real_distribution<double> c(-6, 6), s(0.1, 6);
    const CGeoTol exact = zeroTol();
    int apart = 0, meeting = 0;
    for (int i = 0; i < 2000; ++i) {
        const double ax = c(gen), ay = c(gen), az = c(gen), bx = c(gen), by = c(gen), bz = c(gen);
        const double aw = s(gen), ah = s(gen), ad = s(gen), bw = s(gen), bh = s(gen), bd = s(gen);
        const CGeoExtents3d a(ax, ay, az, ax + aw, ay + ah, az + ad);
        const CGeoExtents3d b(bx, by, bz, bx + bw, by + bh, bz + bd);
        const CGAL::Bbox_3 ca(ax, ay, az, ax + aw, ay + ah, az + ad);
        const CGAL::Bbox_3 cb(bx, by, bz, bx + bw, by + bh, bz + bd);
        const bool overlap = CGAL::do_overlap(ca, cb);
        EXPECT_EQ(a.isSeparation(b, exact), !overlap);
        // The flag true counts mere contact as meeting. This matches do_overlap, which treats
        // boxes as closed; with false, a pair sharing just a face could give 0 while CGAL reports
        // an overlap.
        const int code = a.intersectWith(b, true, exact);
        if (overlap) {
            EXPECT_NE(code, 0);
            ++meeting;
        } else {
            EXPECT_EQ(code, 0);
            ++apart;
        }
    }
    // Guards against a run in which one of the two branches was hardly tested, for instance after
    // a change of the ranges above.
    EXPECT_GT(apart, 100);
    EXPECT_GT(meeting, 100);
}

TEST(StrandelExtentsCgal, TransformedBoxEnclosesTheTransformedCorners)
{
    std::mt19937_64 gen(32);
    std::uniform_real_distribution<double> c(-5, 5), s(0.5, 3), ang(-3.1, 3.1);
    for (int i = 0; i < 300; ++i) {
        const double x = c(gen), y = c(gen), z = c(gen);
        // The draws inside one argument list may happen in any order, depending on the compiler.
        // This does no harm, because CGAL's side is computed from the finished box and matrix, not
        // from the draws.
        CGeoExtents3d box(x, y, z, x + s(gen), y + s(gen), z + s(gen));
        const CGeoVector3d axis(c(gen), c(gen), c(gen));
        // In row form the product reads from left to right: a point is first rotated, then scaled,
        // then moved.
        const CGeoMatrix3d m =
            CGeoMatrix3d::rotation(ang(gen), axis, CGeoPoint3d(c(gen), c(gen), c(gen))) *
            CGeoMatrix3d::scaling(s(gen)) *
            CGeoMatrix3d::translation(CGeoVector3d(c(gen), c(gen), c(gen)));
        // CGAL applies the same affine map (row form: p' = p R + t).
        const CGAL::Aff_transformation_3<Epick> aff(m(0, 0), m(1, 0), m(2, 0), m(3, 0), m(0, 1),
                                                    m(1, 1), m(2, 1), m(3, 1), m(0, 2), m(1, 2),
                                                    m(2, 2), m(3, 2));
        // Taken before transformBy overwrites the box. The whole set of corners is needed, since
        // after a rotation any of them can supply an extreme value.
        std::vector<CGeoPoint3d> corners;
        box.get(corners);
        std::vector<Epick::Point_3> moved;
        for (const CGeoPoint3d& p : corners)
            moved.push_back(aff.transform(Epick::Point_3(p.x, p.y, p.z)));
        const CGAL::Bbox_3 expected = CGAL::bbox_3(moved.begin(), moved.end());

        box.transformBy(m);
        ASSERT_TRUE(box.isValid());
        EXPECT_NEAR(box.minPoint().x, expected.xmin(), 1e-12);
        EXPECT_NEAR(box.minPoint().y, expected.ymin(), 1e-12);
        EXPECT_NEAR(box.minPoint().z, expected.zmin(), 1e-12);
        EXPECT_NEAR(box.maxPoint().x, expected.xmax(), 1e-12);
        EXPECT_NEAR(box.maxPoint().y, expected.ymax(), 1e-12);
        EXPECT_NEAR(box.maxPoint().z, expected.zmax(), 1e-12);
    }
}

TEST(StrandelPointCgal, ColinearityOfExactlyConstructedTriples)
{
    // Triples built exactly on a line are colinear for the kernel; triples
    // off the line by more than the tolerance are not, as CGAL confirms.
    std::mt19937_64 gen(33);
    std::uniform_real_distribution<double> c(-100, 100);
    std::uniform_int_distribution<int> k(-8, 8);
    for (int i = 0; i < 500; ++i) {
        const Epeck::Point_3 p(k(gen), k(gen), k(gen));
        // The added 0.5 keeps the z component away from zero, so p, q and r are three distinct
        // points.
        const Epeck::Vector_3 d(k(gen), k(gen), k(gen) + 0.5);
        // For p = (1, 2, 3) and d = (1, 0, 0.5) this gives q = (3, 2, 4) and r = (-2, 2, 1.5).
        const Epeck::Point_3 q = p + d * 2, r = p + d * -3;
        ASSERT_TRUE(CGAL::collinear(p, q, r));
        // The coordinates are small multiples of 0.5, which a double holds exactly, so the
        // conversion cannot push a point off the line.
        auto toGeo = [](const Epeck::Point_3& e) {
            return CGeoPoint3d(CGAL::to_double(e.x()), CGAL::to_double(e.y()),
                               CGAL::to_double(e.z()));
        };
        EXPECT_TRUE(toGeo(p).isConllinear(toGeo(q), toGeo(r)));

        const CGeoPoint3d a(c(gen), c(gen), c(gen)), b(c(gen), c(gen), c(gen)),
            e(c(gen), c(gen), c(gen));
        // The kernel decides first that the random triple is off the line; the tolerant check
        // below is then held to the same answer.
        const bool exactCollinear =
            CGAL::collinear(Epeck::Point_3(a.x, a.y, a.z), Epeck::Point_3(b.x, b.y, b.z),
                            Epeck::Point_3(e.x, e.y, e.z));
        EXPECT_FALSE(exactCollinear);
        EXPECT_FALSE(a.isConllinear(b, e));
    }
}
