// Planar rectangles of doubles, checked against interval arithmetic written
// out here, Eigen rotations and sampled stroke outlines.
#include "QnGeRect.h"
#include "QnGeShape.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

void expectRect(const QnGeRect& r, double x0, double y0, double x1, double y1, double eps = 0.0)
{
    EXPECT_NEAR(r.xmin, x0, eps);
    EXPECT_NEAR(r.ymin, y0, eps);
    EXPECT_NEAR(r.xmax, x1, eps);
    EXPECT_NEAR(r.ymax, y1, eps);
}

} // namespace

TEST(VennickRect, FieldsConstructionAndMeasures)
{
    // Other libraries address the four doubles directly, in this order.
    QnGeRect r(5, 1, 2, 4);
    EXPECT_EQ(&r.ymin, &r.xmin + 1);
    EXPECT_EQ(&r.xmax, &r.xmin + 2);
    EXPECT_EQ(&r.ymax, &r.xmin + 3);
    expectRect(r, 2, 1, 5, 4);
    EXPECT_EQ(r.Area(), 9.0);
    EXPECT_EQ(r.Width(), 3.0);
    EXPECT_EQ(r.Height(), 3.0);
    expectRect(QnGeRect(), 0, 0, 0, 0);
    expectRect(QnGeRect(QnGePoint(3, -1, 7), QnGePoint(-2, 6, 0)), -2, -1, 3, 6);
    QnGeRect s;
    s.Init(1, 1, -1, -1);
    expectRect(s, -1, -1, 1, 1);
    s.SetFRect(QnGePoint(0, 9, 0), QnGePoint(4, 8, 0));
    expectRect(s, 0, 8, 4, 9);
    s.SetFRect(9, 9, 8, 8);
    expectRect(s, 8, 8, 9, 9);
    const QnGeRect copy(s);
    expectRect(copy, 8, 8, 9, 9);
    EXPECT_EQ(copy.Nearest().x, 8.0);
    EXPECT_EQ(copy.Furthest().y, 9.0);
    // Unordered fields (after a negative growth) are used as they are.
    QnGeRect inv(0, 0, 2, 2);
    inv.Inflect(-2, -3, -1, 0);
    expectRect(inv, 2, 3, 1, 2);
    EXPECT_EQ(inv.Width(), -1.0);
    EXPECT_EQ(inv.Area(), 1.0);
}

TEST(VennickRect, PointTestsAndEmptiness)
{
    const QnGeRect r(0, 0, 4, 2);
    EXPECT_EQ(r.FpInFRect(4, 2, 0), 1); // border, tol 0
    EXPECT_EQ(r.FpInFRect(2, 1, 0), 1);
    EXPECT_EQ(r.FpInFRect(4.1, 1, 0), 0);
    EXPECT_EQ(r.FpInFRect(4.1, 1, 0.1 + 1e-12), 1);
    EXPECT_EQ(r.FpInFRect(QnGePoint(-0.05, -0.05, 0), 0.1), 1);
    EXPECT_EQ(r.FpInFRect(QnGePoint(-0.2, 1, 0), 0.1), 0);

    EXPECT_EQ(QnGeRect(1, 0, 1, 7).IsFRectEmpty(1e-6), 1);
    EXPECT_EQ(QnGeRect(1, 3, 5, 3).IsFRectEmpty(1e-6), 1);
    EXPECT_EQ(r.IsFRectEmpty(1e-6), 0);
    EXPECT_EQ(QnGeRect(-1e-7, 0, 1e-7, 5e-8).IsFRectNull(1e-6), 1);
    EXPECT_EQ(QnGeRect(-1e-7, 0, 1e-7, 2e-6).IsFRectNull(1e-6), 0);
}

TEST(VennickRect, IntersectionAndUnion)
{
    struct Case {
        double a[4], b[4];
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, {2, 1, 6, 3}},    // overlapping
        {{0, 0, 4, 4}, {5, 5, 6, 6}},    // disjoint
        {{0, 0, 4, 4}, {0, 0, 4, 4}},    // equal
        {{0, 0, 4, 4}, {4, 0, 6, 4}},    // sharing an edge
        {{0, 0, 4, 4}, {4, 4, 6, 6}},    // sharing a corner
        {{0, 0, 10, 10}, {2, 3, 4, 5}},  // nested
        {{-3, 1, 3, 2}, {-1, -5, 1, 5}}, // crossing like a plus sign
        {{0, 0, 4, 4}, {1, 4.5, 3, 6}},  // x overlaps, y apart
    };
    for (const Case& c : cases) {
        const QnGeRect a(c.a[0], c.a[1], c.a[2], c.a[3]), b(c.b[0], c.b[1], c.b[2], c.b[3]);
        // Closed intervals: [max of mins, min of maxes] on each axis.
        const double lx = std::max(c.a[0], c.b[0]), hx = std::min(c.a[2], c.b[2]);
        const double ly = std::max(c.a[1], c.b[1]), hy = std::min(c.a[3], c.b[3]);
        const bool meet = lx <= hx && ly <= hy;
        const QnGeRect i = a.IntersectFRect(b);
        if (meet)
            expectRect(i, lx, ly, hx, hy);
        else
            expectRect(i, 0, 0, 0, 0);
        const QnGeRect j = b & a;
        expectRect(j, i.xmin, i.ymin, i.xmax, i.ymax);

        const QnGeRect u = a.UnionFRect(b);
        expectRect(u, std::min(c.a[0], c.b[0]), std::min(c.a[1], c.b[1]), std::max(c.a[2], c.b[2]),
                   std::max(c.a[3], c.b[3]));
        const QnGeRect v = b | a;
        expectRect(v, u.xmin, u.ymin, u.xmax, u.ymax);
    }
    // The common part of two equal rectangles is the rectangle itself.
    expectRect(QnGeRect(1, 2, 3, 4).IntersectFRect(QnGeRect(1, 2, 3, 4)), 1, 2, 3, 4);
}

TEST(VennickRect, CornerTestsAndContainment)
{
    QnGeRect tall(-1, -5, 1, 5), wide(-3, 1, 3, 2);
    EXPECT_EQ(tall.IntersectWith(wide), 0); // plus sign: no corner inside the other
    expectRect(tall.IntersectFRect(wide), -1, 1, 1, 2);
    QnGeRect a(0, 0, 4, 4), b(3, 3, 6, 6), c(1, 1, 2, 2), d(5, 0, 6, 1);
    EXPECT_EQ(a.IntersectWith(b), 1);
    EXPECT_EQ(a.IntersectWith(c), 1); // c's corners in a
    EXPECT_EQ(c.IntersectWith(a), 1);
    EXPECT_EQ(a.IntersectWith(d), 0);
    EXPECT_EQ(a.Contains(c), 1);
    EXPECT_EQ(a.Contains(a), 1); // border included
    EXPECT_EQ(a.Contains(b), 0);
    EXPECT_EQ(c.Contains(a), 0);
}

TEST(VennickRect, MovingGrowingAndConverting)
{
    QnGeRect r(0, 0, 10, 10);
    r.OffSet(CSize(2, 3));
    expectRect(r, -2, -3, 12, 13);
    r += QnGePoint(1, 1, 0);
    expectRect(r, -1, -2, 13, 14);
    r -= QnGePoint(1, 2, 0);
    expectRect(r, -2, -4, 12, 12);
    r.Inflect(1, 2, 3, 4);
    expectRect(r, -3, -6, 15, 16);

    const CRect ir = QnGeRect(-1.7, 0.5, 2.9, 3.99);
    EXPECT_EQ(ir.left, -1);
    EXPECT_EQ(ir.top, 0);
    EXPECT_EQ(ir.right, 2);
    EXPECT_EQ(ir.bottom, 3);
    // Values beyond the integer range saturate; NaN gives 0.
    QnGeRect huge(0, 0, 0, 0);
    huge.xmin = -1e12;
    huge.xmax = 1e300;
    huge.ymin = std::numeric_limits<double>::quiet_NaN();
    huge.ymax = 2147483647.9;
    const CRect hr = huge;
    EXPECT_EQ(hr.left, INT32_MIN);
    EXPECT_EQ(hr.right, INT32_MAX);
    EXPECT_EQ(hr.top, 0);
    EXPECT_EQ(hr.bottom, INT32_MAX);
}

TEST(VennickRect, RotateBoundsTheTurnedCorners)
{
    const double angles[] = {0.0, 0.3, M_PI / 2, -2.0, M_PI};
    for (double a : angles) {
        QnGeRect r(1, 2, 4, 3);
        const Eigen::Vector2d c(0.5, -1);
        r.Rotate(QnGePoint(c.x(), c.y(), 0), a);
        const Eigen::Rotation2Dd rot(a);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Eigen::Vector2d& p : {Eigen::Vector2d(1, 2), Eigen::Vector2d(4, 2),
                                         Eigen::Vector2d(4, 3), Eigen::Vector2d(1, 3)}) {
            const Eigen::Vector2d q = c + rot * (p - c);
            x0 = std::min(x0, q.x());
            y0 = std::min(y0, q.y());
            x1 = std::max(x1, q.x());
            y1 = std::max(y1, q.y());
        }
        expectRect(r, x0, y0, x1, y1, 1e-12);
    }
}

TEST(VennickRect, StrokedOutlines)
{
    // Documented values.
    QnGeShape seg(QnGePoint(0, 0, 0), QnGePoint(10, 0, 0));
    expectRect(QnGeRect(2.0, seg), 0, -1, 10, 1, 1e-12);
    QnGeShape circle(QnGePoint(0, 0, 0), 5, 0, 2 * M_PI);
    expectRect(QnGeRect(2.0, circle), -6, -6, 6, 6, 1e-12);
    QnGeShape point(3.0, 4.0);
    expectRect(QnGeRect(2.0, point), 3, 4, 3, 4);
    // A slanted segment: the stroke's sides, no end caps.
    QnGeShape slant(QnGePoint(0, 0, 0), QnGePoint(3, 4, 0));
    expectRect(QnGeRect(1.0, slant), -0.4, -0.3, 3.4, 4.3, 1e-12);

    // Arcs: the rectangle of the sampled stroke band (inner and outer border
    // and the two ends); arcs stored clockwise and counter-clockwise alike.
    const double w = 0.4, h = w / 2;
    QnGeShape arcs[] = {
        QnGeShape(QnGePoint(1, 1, 0), 2, 0.3, 2.0),  // counter-clockwise over the top
        QnGeShape(QnGePoint(1, 1, 0), 2, 2.3, -2.0), // the same arc, clockwise
        QnGeShape(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), M_PI / 2), // clockwise upper half
        QnGeShape(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0),
                  -M_PI / 2),                          // counter-clockwise lower half
        QnGeShape(QnGePoint(-1, 2, 0), 3, 5.5, 1.5),   // passes angle 0
        QnGeShape(QnGePoint(-1, 2, 0), -3, 2.0, -1.0), // negative radius, clockwise
    };
    for (QnGeShape& s : arcs) {
        const QnGeRect r(w, s);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        const int n = 200000;
        for (int i = 0; i <= n; ++i) {
            const double t = s.A + s.B * i / n;
            for (double rr : {std::fabs(s.R) - h, std::fabs(s.R) + h}) {
                const double dir = s.R < 0 ? -1.0 : 1.0;
                const double px = s.x + dir * rr * std::cos(t), py = s.y + dir * rr * std::sin(t);
                x0 = std::min(x0, px);
                y0 = std::min(y0, py);
                x1 = std::max(x1, px);
                y1 = std::max(y1, py);
            }
        }
        expectRect(r, x0, y0, x1, y1, 1e-6);
    }
}
