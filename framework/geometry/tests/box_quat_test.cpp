// Boxes and quaternions.
#include <atomic>
#include <cmath>
#include <thread>

#include "QnGeBox.h"
#include "QnGeQuaternion.h"
#include "test_support.h"

namespace {

void expectBox(const QnGeBox& b, double x0, double y0, double z0, double x1, double y1, double z1)
{
    EXPECT_VEC3_NEAR(b.Nearest(), x0, y0, z0, 0);
    EXPECT_VEC3_NEAR(b.Furthest(), x1, y1, z1, 0);
}
} // namespace

using BoxTest = GeContextTest;
using QuatFormTest = GeFormTest;
using QuatTest = GeContextTest;

TEST_F(BoxTest, CornersEdgesAndFaces)
{
    expectBox(QnGeBox(3, 0, 5, 1, 2, 4), 1, 0, 4, 3, 2, 5);
    QnGePointArray corners;
    corners.append(QnGePoint(9, 9, 9));
    QnGeBox(QnGePoint(1, 2, 3), QnGePoint(0, 0, 0)).GetCornerPointArray(corners);
    ASSERT_EQ(corners.logicalLength(), 8);
    const double expected[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0},
                                   {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    for (int i = 0; i < 8; ++i)
        EXPECT_VEC3_NEAR(corners[i], expected[i][0], expected[i][1], expected[i][2], 0);

    QnGeLineArray lines;
    lines.append(QnGeLine());
    QnGeBox(0, 0, 0, 1, 1, 1).GetBorderLineArray(lines, 1.0);
    ASSERT_EQ(lines.logicalLength(), 13);
    EXPECT_VEC3_NEAR(lines[1].startPoint(), -1, -1, -1, 0);
    EXPECT_VEC3_NEAR(lines[1].endPoint(), 2, -1, -1, 0);
    EXPECT_VEC3_NEAR(lines[12].endPoint(), -1, 2, 2, 0); // corner 3 -> 7

    // Each face: its corners lie on it, the plane's normal points outwards.
    const QnGeBox box(0, 0, 0, 2, 4, 6);
    const double normals[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1},
                                  {1, 0, 0},  {0, 1, 0},  {0, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        QnGePlane plane;
        const QnGeBox::BoxFace face = static_cast<QnGeBox::BoxFace>(f);
        ASSERT_TRUE(box.GetFacePlane(face, plane));
        EXPECT_VEC3_NEAR(plane.normal(), normals[f][0], normals[f][1], normals[f][2], 1e-15);
        QnGePointArray fc;
        box.GetPlaneCornerPoints(face, fc);
        ASSERT_EQ(fc.logicalLength(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(plane.signedDistanceTo(fc[i]), 0.0, 1e-15);
    }
    QnGePlane top;
    QnGeBox(0, 0, 0, 2, 2, 2).GetFacePlane(QnGeBox::kMaxZFace, top);
    EXPECT_VEC3_NEAR(top.pointOnPlane(), 1, 1, 2, 0);
    QnGePlane untouched(QnGePoint(5, 5, 5), QnGeVector(1, 0, 0));
    EXPECT_FALSE(box.GetFacePlane(static_cast<QnGeBox::BoxFace>(6), untouched));
    EXPECT_VEC3_NEAR(untouched.pointOnPlane(), 5, 5, 5, 0);
    QnGePointArray none;
    box.GetPlaneCornerPoints(static_cast<QnGeBox::BoxFace>(7), none);
    EXPECT_EQ(none.logicalLength(), 0);

    EXPECT_VEC3_NEAR(box.GetCenter(), 1, 2, 3, 0);
    EXPECT_EQ(box.GetVolumn(), 48.0);
    EXPECT_TRUE(QnGeBox().IsBoxNull());
    EXPECT_TRUE(QnGeBox(0, 0, 0, 1, 1, 0).IsBoxEmpty());
    QnGeBox inv(0, 0, 0, 1, 1, 1);
    inv.Inflect(-1, 0, 0); // min above max, a copy sorts again
    expectBox(QnGeBox(inv), 0, 0, 0, 1, 1, 1);
    expectBox(QnGeBox().getUnionBox(QnGeBox(1, 1, 1, 2, 2, 2)), 0, 0, 0, 2, 2, 2);
    expectBox(box.getOffSet(1, -1, 2), 1, -1, 2, 3, 3, 8);
}

TEST_F(BoxTest, PointTestsAndContainment)
{
    const QnGeBox unit(0, 0, 0, 1, 1, 1);
    // In: at least e inside the minimum faces, up to e beyond the maximum ones.
    EXPECT_FALSE(unit.FpInBox(0.0, 0.5, 0.5));
    EXPECT_TRUE(unit.FpInBox(1.0, 0.5, 0.5));
    EXPECT_TRUE(unit.FpInBox(QnGePoint(0.5, 0.5, 0.5)));

    // On: within e of a face, and inside that face.
    struct Case {
        QnGePoint p;
        bool on;
    };
    const Case cases[] = {
        {{0.5, 0.5, 1}, true},
        {{0, 0.3, 0.7}, true},
        {{1, 1, 1}, true},
        {{0.5, 0.5, 1 + 5e-11}, true},
        {{5, 7, 1}, false},       // in the plane of the top face, far
                                  // outside the box
        {{0.5, 0.5, 0.5}, false}, // inside, off every face
        {{1 + 1e-9, 0.5, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit.FpOnBox(c.p), c.on) << c.p.x << "," << c.p.y << "," << c.p.z;

    EXPECT_TRUE(unit.Contains(unit));
    EXPECT_TRUE(unit.Contains(QnGeBox(0.2, 0.2, 0.2, 0.8, 0.8, 1)));
    // A box beside this one whose corners lie in face planes is not contained.
    EXPECT_FALSE(unit.Contains(QnGeBox(5, 5, 0, 6, 6, 1)));
    EXPECT_FALSE(unit.Contains(QnGeBox(0.5, 0.5, 0.5, 2, 2, 2)));
}

TEST_F(BoxTest, FlatAndLineBoxesBoundTheirPointsOnEveryAxis)
{
    // A flat box has faces with zero normals; a point must still lie within
    // the box's own extent (widened by e) on all three axes to be on it.
    struct Case {
        QnGeBox box;
        QnGePoint p;
        bool on;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 1, 0}, {0.5, 0.5, 0}, true},
        {{0, 0, 0, 1, 1, 0}, {1, 0, 0}, true},
        {{0, 0, 0, 1, 1, 0}, {5, 0.5, 0}, false},  // 4 units beyond x = 1, y inside
        {{0, 0, 0, 1, 1, 0}, {0.5, -3, 0}, false}, // 3 units before y = 0, x inside
        {{0, 0, 0, 1, 1, 0}, {0.5, 0.5, 1e-9}, false},
        {{2, 0, 0, 2, 1, 1}, {2, 7, 0.5}, false}, // flat in x
        {{0, 0, 0, 1, 0, 0}, {0.5, 0, 0}, true},  // a segment along x
        {{0, 0, 0, 1, 0, 0}, {3, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.box.FpOnBox(c.p), c.on) << c.p.x << "," << c.p.y << "," << c.p.z;

    const QnGeBox flat(0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(flat.Contains(QnGeBox(0.2, 0.2, 0, 0.8, 0.8, 0)));
    EXPECT_FALSE(flat.Contains(QnGeBox(5, 0.2, 0, 6, 0.8, 0)));
}

TEST_F(BoxTest, OverlapsAndLineCrossing)
{
    const QnGeBox unit(0, 0, 0, 1, 1, 1);
    expectBox(unit.getIntersectBox(QnGeBox(1, 0, 0, 2, 1, 1)), 0, 0, 0, 0, 0, 0); // touching faces
    expectBox(unit.getIntersectBox(QnGeBox(0.5, 0.5, 0.5, 2, 2, 2)), 0.5, 0.5, 0.5, 1, 1, 1);
    expectBox(unit.getIntersectBox(QnGeBox(3, 3, 3, 4, 4, 4)), 0, 0, 0, 0, 0, 0);
    expectBox(unit.getIntersectBox(QnGeBox(-1, 0.25, -1, 2, 0.75, 0.5)), 0, 0.25, 0, 1, 0.75, 0.5);
    EXPECT_TRUE(unit.IntersectWith(QnGeBox(0.5, 0.5, 0.5, 2, 2, 2)));
    EXPECT_FALSE(unit.IntersectWith(QnGeBox(1, 0, 0, 2, 1, 1)));
    EXPECT_FALSE(unit.IntersectWith(QnGeBox(3, 3, 3, 4, 4, 4)));

    // The whole line through the point is tested.
    EXPECT_TRUE(unit.IntersectWith(QnGePoint(0.5, 0.5, 5), QnGeVector(0, 0, 1)));
    EXPECT_TRUE(unit.IntersectWith(QnGePoint(0.2, 0.9, 5), QnGeVector(0, 0, -1)));
    EXPECT_FALSE(unit.IntersectWith(QnGePoint(3, 3, 5), QnGeVector(0, 0, -1)));
    EXPECT_TRUE(unit.IntersectWith(QnGePoint(-1, -1, -1), QnGePoint(2, 2, 2)));
    EXPECT_FALSE(unit.IntersectWith(QnGePoint(-1, 2, 0.5), QnGePoint(2, 2, 0.5)));
}

TEST_F(BoxTest, OverlapTestLeavesTheSharedToleranceAlone)
{
    // A reader of the context tolerance never sees it change while another
    // thread runs overlap tests.
    QnGeContext::gTol = QnGeTol();
    std::atomic<bool> stop{false};
    std::atomic<long> changed{0};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_relaxed))
            if (QnGeContext::gTol.equalPoint() != 1e-10)
                changed.fetch_add(1);
    });
    const QnGeBox a(0, 0, 0, 1, 1, 1), b(0.5, 0.5, 0.5, 2, 2, 2);
    int hits = 0;
    for (int i = 0; i < 200000; ++i)
        hits += a.IntersectWith(b) ? 1 : 0;
    stop = true;
    reader.join();
    EXPECT_EQ(hits, 200000);
    EXPECT_EQ(changed.load(), 0);
    EXPECT_EQ(QnGeContext::gTol.equalPoint(), 1e-10);
}

TEST_P(QuatFormTest, MatricesAgreeWithEigen)
{
    QnGeQuaternion qz;
    qz.setToRotateAboutZ(M_PI / 2);
    QnGePoint p(1, 0, 0);
    p.transformBy(qz.ToMatrix());
    EXPECT_VEC3_NEAR(p, 0, 1, 0, 1e-15);

    // Order of products: qx * qz is qx first, then qz.
    QnGeQuaternion qx;
    qx.setToRotateAboutX(M_PI / 2);
    QnGeVector y1(0, 1, 0), y2(0, 1, 0);
    y1.transformBy((qx * qz).ToMatrix());
    y2.transformBy((qz * qx).ToMatrix());
    EXPECT_VEC3_NEAR(y1, 0, 0, 1, 1e-15);
    EXPECT_VEC3_NEAR(y2, -1, 0, 0, 1e-15);

    struct Case {
        Eigen::Vector3d axis;
        double angle;
    };
    const Case cases[] = {{{1, 2, 3}, 0.7},  {{0, 0, 1}, 3.0},      {{-1, 0.5, 0}, M_PI},
                          {{1, 0, 0}, M_PI}, {{0.2, -1, 0.3}, 2.9}, {{0, 1, 0}, -1.3}};
    for (const Case& c : cases) {
        QnGeQuaternion q;
        q.setToRotateAboutAxis(QnGeVector(c.axis.x(), c.axis.y(), c.axis.z()), c.angle);
        const Eigen::Matrix3d r =
            Eigen::AngleAxisd(c.angle, c.axis.normalized()).toRotationMatrix();
        const QnGeMatrix m = q.ToMatrix();
        EXPECT_EIGEN_NEAR(Eigen::Matrix3d(asColumn(m, GetParam()).topLeftCorner<3, 3>()), r, 1e-15);
        // Back from the matrix: the same rotation (possibly the negated quaternion).
        const QnGeQuaternion back(m);
        const double s = dotProduct(back, q) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(back.w, s * q.w, 1e-14);
        EXPECT_NEAR(back.x, s * q.x, 1e-14);
        EXPECT_NEAR(back.y, s * q.y, 1e-14);
        EXPECT_NEAR(back.z, s * q.z, 1e-14);
    }
    // Half turn about x: the x branch, (0, 1, 0, 0).
    const QnGeQuaternion hx(QnGeMatrix::rotation(M_PI, QnGeVector::kXAxis));
    EXPECT_NEAR(hx.w, 0.0, 1e-15);
    EXPECT_NEAR(hx.x, 1.0, 1e-15);

    // Rotation of a point about a vertical line.
    QnGePoint r(2, 1, 5);
    r.Rotate(QnGePoint(1, 1, 0), M_PI / 2, QnGePoint(100, 100, 100));
    EXPECT_VEC3_NEAR(r, 1, 2, 5, 1e-15);
}

TEST_F(QuatTest, ConstructionNormalisationAndAngles)
{
    const QnGeQuaternion raw(QnGeVector(0, 0, 2), M_PI);
    EXPECT_NEAR(raw.w, 0.0, 1e-16);
    EXPECT_EQ(raw.z, 2.0);
    QnGeQuaternion unit;
    unit.setToRotateAboutAxis(QnGeVector(0, 0, 2), M_PI);
    EXPECT_EQ(unit.z, 1.0);
    // A zero axis: no rotation but a non-unit quaternion.
    unit.setToRotateAboutAxis(QnGeVector(0, 0, 0), 1.0);
    EXPECT_EQ(unit.x, 0.0);
    EXPECT_DOUBLE_EQ(unit.w, std::cos(0.5));

    QnGeQuaternion z(0, 0, 0, 0), two(2, 0, 0, 0);
    z.normalize();
    two.normalize();
    EXPECT_EQ(z.w, 1.0);
    EXPECT_EQ(two.w, 1.0);
    EXPECT_DOUBLE_EQ(QnGeQuaternion(-1, 0, 0, 0).getRotationAngle(), 2 * M_PI);
    EXPECT_VEC3_NEAR(QnGeQuaternion().getRotationAxis(), 1, 0, 0, 0);
    QnGeQuaternion r;
    r.setToRotateAboutAxis(QnGeVector(0, 3, 4), 1.2);
    EXPECT_DOUBLE_EQ(r.getRotationAngle(), 1.2);
    EXPECT_VEC3_NEAR(r.getRotationAxis(), 0, 0.6, 0.8, 1e-15);

    const QnGeQuaternion c = conjugate(QnGeQuaternion(0.5, 0.5, 0.5, 0.5));
    EXPECT_EQ(c.x, -0.5);
    EXPECT_EQ(c.w, 0.5);
}

TEST_F(QuatTest, SlerpAndPowerAgreeWithEigen)
{
    QnGeQuaternion a, b;
    a.setToRotateAboutAxis(QnGeVector(1, 0, 0), 0.3);
    b.setToRotateAboutAxis(QnGeVector(0, 1, 1), 2.0);
    const Eigen::Quaterniond ea(a.w, a.x, a.y, a.z), eb(b.w, b.x, b.y, b.z);
    for (double t : {0.1, 0.25, 0.5, 0.9}) {
        const QnGeQuaternion s = slerp(a, b, t);
        const Eigen::Quaterniond es = ea.slerp(t, eb);
        EXPECT_NEAR(s.w, es.w(), 1e-14);
        EXPECT_NEAR(s.x, es.x(), 1e-14);
        EXPECT_NEAR(s.y, es.y(), 1e-14);
        EXPECT_NEAR(s.z, es.z(), 1e-14);
    }
    EXPECT_EQ(slerp(a, b, -0.5).x, a.x);
    EXPECT_EQ(slerp(a, b, 2.0).y, b.y);
    // q and -q are one rotation: the shorter arc gives q itself.
    const QnGeQuaternion nq(-a.w, -a.x, -a.y, -a.z);
    const QnGeQuaternion half = slerp(a, nq, 0.5);
    EXPECT_NEAR(half.w, a.w, 1e-15);
    EXPECT_NEAR(half.x, a.x, 1e-15);
    // Nearly equal rotations blend linearly.
    QnGeQuaternion c;
    c.setToRotateAboutAxis(QnGeVector(1, 0, 0), 0.30001);
    const QnGeQuaternion lin = slerp(a, c, 0.5);
    EXPECT_DOUBLE_EQ(lin.x, 0.5 * a.x + 0.5 * c.x);

    QnGeQuaternion qz;
    qz.setToRotateAboutZ(M_PI / 2);
    const QnGeQuaternion sq = pow(qz, 2.0);
    EXPECT_NEAR(sq.w, 0.0, 1e-15);
    EXPECT_NEAR(sq.z, 1.0, 1e-15);
    const QnGeQuaternion id = pow(QnGeQuaternion(), 3.0);
    EXPECT_EQ(id.w, 1.0);
}

INSTANTIATE_TEST_SUITE_P(BothForms, QuatFormTest,
                         ::testing::Values(kMatrixFormColumn, kMatrixFormRow), formName);
