// Quadric solids: closed-form measures (the ellipsoid against exact spheroid
// formulas, a direct surface integral and Thomsen's approximation), point
// queries, and the text records in their current and older forms.
#include "CGeoQuadricSurfacEnt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace Vask;

namespace {

// Surface area of the ellipsoid by the midpoint rule over its parameter
// rectangle: an independent numerical reference.
double integratedArea(double a, double b, double c)
{
    // Midpoints keep u off the poles, where sin u is 0. The grid takes 4.5 million samples per
    // shape, which holds the error within the 2e-5 relative tolerance used below.
    const int nu = 1500, nv = 3000;
    double s = 0.0;
    for (int i = 0; i < nu; ++i) {
        const double u = (i + 0.5) * M_PI / nu; // polar angle
        for (int j = 0; j < nv; ++j) {
            const double v = (j + 0.5) * 2 * M_PI / nv;
            const double su = std::sin(u), cu = std::cos(u), sv = std::sin(v), cv = std::cos(v);
            // |r_u x r_v| for r = (a su cv, b su sv, c cu)
            const double x = b * c * su * su * cv, y = a * c * su * su * sv, z = a * b * su * cu;
            // The sum gathers bare lengths of the normal vector. The constant cell size, pi / nu
            // by 2 pi / nv, is multiplied in once after the loops.
            s += std::sqrt(x * x + y * y + z * z);
        }
    }
    return s * (M_PI / nu) * (2 * M_PI / nv);
}

// A power mean of the three products of semi-axes. It is exact for a sphere: with a = b = c = r
// each product is r^2, the mean gives r^2 back and the result is 4 pi r^2.
double thomsen(double a, double b, double c)
{
    const double p = 1.6075;
    return 4 * M_PI *
           std::pow((std::pow(a * b, p) + std::pow(a * c, p) + std::pow(b * c, p)) / 3.0, 1.0 / p);
}

} // namespace

TEST(QuadricMeasures, ClosedForms)
{
    const CGeoSphere s(2.0, CGeoPoint3d(1, 2, 3));
    EXPECT_DOUBLE_EQ(s.area(), 16 * M_PI);
    EXPECT_DOUBLE_EQ(s.volume(), 32 * M_PI / 3);
    // The argument is a depth through the sphere: 0 gives nothing and 4, the full diameter, gives
    // the whole volume. The area at depth 1 agrees with a cap, 2 pi * 2 * 1 = 4 pi.
    EXPECT_EQ(s.volume(0.0), 0.0);
    EXPECT_DOUBLE_EQ(s.volume(4.0), s.volume());
    EXPECT_DOUBLE_EQ(s.area(1.0), 4 * M_PI);

    // Radius 3 and height 4 give a slant of 5, so the side is pi * 3 * 5 = 15 pi, the base adds 9
    // pi, and the volume is 9 pi * 4 / 3 = 12 pi.
    const CGeoCone cone(CGeoPoint3d(0, 0, 0), 3.0, 4.0, CGeoVector3d(0, 0, 2));
    EXPECT_DOUBLE_EQ(cone.areaLateral(), 15 * M_PI);
    EXPECT_DOUBLE_EQ(cone.area(), 24 * M_PI);
    EXPECT_DOUBLE_EQ(cone.volume(), 12 * M_PI);
    EXPECT_EQ(cone.normal().z, 2.0); // stored unchanged

    const CGeoCylinder cyl(CGeoPoint3d(0, 0, 0), CGeoPoint3d(0, 0, 5), 2.0);
    // The height 5 comes from the distance between the end centres: side 2 pi * 2 * 5 = 20 pi,
    // plus two caps of 4 pi each. The volume at height 1 is pi * 4 * 1.
    EXPECT_DOUBLE_EQ(cyl.area(), 28 * M_PI);
    EXPECT_DOUBLE_EQ(cyl.areaLateral(), 20 * M_PI);
    EXPECT_DOUBLE_EQ(cyl.volume(), 20 * M_PI);
    EXPECT_DOUBLE_EQ(cyl.volume(1.0), 4 * M_PI);
    EXPECT_EQ(cyl.centralAxis().z, 1.0);

    const CGeoCuboid box(CGeoPoint3d(0, 0, 0), 2, 3, 4);
    EXPECT_EQ(box.area(), 52.0);
    EXPECT_EQ(box.volume(), 24.0);
}

TEST(QuadricMeasures, EllipsoidAreaForRoundLongAndFlatShapes)
{
    // The round case has eccentricity 0, where the spheroid formulas below would divide by zero,
    // so it is checked on its own.
    EXPECT_NEAR(CGeoEllipsoid(CGeoPoint3d(), 3, 3, 3).area(), 36 * M_PI, 1e-9);
    {
        // Oblate spheroid: 2 pi a^2 (1 + (1 - e^2) / e atanh e).
        const double a = 5, c = 2, e = std::sqrt(1 - c * c / (a * a));
        const double want = 2 * M_PI * a * a * (1 + (1 - e * e) / e * std::atanh(e));
        EXPECT_NEAR(CGeoEllipsoid(CGeoPoint3d(), a, a, c).area(), want, 1e-9 * want);
        // The same solid with its short axis along x instead of z: the area must not depend on the
        // order in which the semi-axes are given.
        EXPECT_NEAR(CGeoEllipsoid(CGeoPoint3d(), c, a, a).area(), want, 1e-9 * want);
    }
    {
        // Prolate spheroid: 2 pi b^2 (1 + a / (b e) asin e).
        const double a = 5, b = 2, e = std::sqrt(1 - b * b / (a * a));
        const double want = 2 * M_PI * b * b * (1 + a / (b * e) * std::asin(e));
        EXPECT_NEAR(CGeoEllipsoid(CGeoPoint3d(), a, b, b).area(), want, 1e-9 * want);
    }
    // Three unequal semi-axes have no elementary area formula, so these shapes are held tightly to
    // the integral and loosely to Thomsen's value.
    for (const auto& abc : {std::array<double, 3>{10, 6, 0.1}, std::array<double, 3>{7, 3, 1},
                            std::array<double, 3>{4, 1, 0.01}}) {
        const double a = abc[0], b = abc[1], c = abc[2];
        SCOPED_TRACE(c);
        const double got = CGeoEllipsoid(CGeoPoint3d(), a, b, c).area();
        EXPECT_NEAR(got, integratedArea(a, b, c), 2e-5 * got);
        EXPECT_NEAR(got, thomsen(a, b, c), 0.0107 * got); // Thomsen's worst case
    }
    // With c = 0 the solid collapses to a flat ellipse counted on both faces: 2 * pi * 10 * 6 =
    // 120 pi.
    EXPECT_DOUBLE_EQ(CGeoEllipsoid(CGeoPoint3d(), 10, 6, 0).area(), 120 * M_PI);
    EXPECT_DOUBLE_EQ(CGeoEllipsoid(CGeoPoint3d(), 2, 3, 4).volume(), 32 * M_PI);
}

TEST(QuadricSolids, AxesAnglesAndCopies)
{
    CGeoEllipsoid e(CGeoPoint3d(1, 1, 1), 3, 2, 1);
    // The angle is measured from the y axis, counter-clockwise in plan. A quarter turn therefore
    // takes the axis from (0, 1, 0) to (-1, 0, 0), and the opposite direction reads as pi.
    e.set(CGeoVector3d(0, 1, 0));
    EXPECT_EQ(e.angle(), 0.0);
    e.set(CGeoVector3d(0, -1, 0));
    EXPECT_NEAR(e.angle(), M_PI, 1e-12);
    e.set(M_PI / 2);
    EXPECT_NEAR(e.getAxis().x, -1.0, 1e-12);
    // Copy construction does not carry the rotation over: e stands at pi / 2, but the copy starts
    // again at angle 0 with its axis along y.
    const CGeoEllipsoid copy(e);
    EXPECT_EQ(copy.angle(), 0.0);
    EXPECT_EQ(copy.getAxis().y, 1.0);
    CGeoEllipsoid target;
    target.set(0.25);
    target = e;
    EXPECT_EQ(target.angle(), 0.25); // keeps its own rotation
    double a, b, c;
    CGeoPoint3d centre;
    target.get(centre, a, b, c);
    // Assignment does take over the semi-axes, even though the rotation stays behind.
    EXPECT_EQ(a, 3.0);

    // Coincident end centres define no direction. The axis must come out as the zero vector, not
    // as the NaN of a division by zero length.
    const CGeoCylinder same(CGeoPoint3d(1, 1, 1), CGeoPoint3d(1, 1, 1), 1.0);
    EXPECT_EQ(same.centralAxis().length(), 0.0);
    CGeoCone cone;
    cone.setNomal(CGeoVector3d(0, 3, 4));
    const CGeoCone coneCopy(cone);
    EXPECT_EQ(coneCopy.normal().y, 3.0);
}

TEST(QuadricQueries, OnSurfaceAndTangentPlanes)
{
    const CGeoSphere s(2.0, CGeoPoint3d(1, 0, 0));
    EXPECT_TRUE(s.isOn(CGeoPoint3d(3, 0, 0)));
    EXPECT_FALSE(s.isOn(CGeoPoint3d(3.001, 0, 0)));
    const CGeoPlane tp = s.tangentPlane(CGeoPoint3d(1, 2, 0));
    // The normal is of unit length and points away from the centre: (1, 2, 0) less (1, 0, 0) is
    // (0, 2, 0), scaled to (0, 1, 0).
    EXPECT_NEAR(tp.normal().y, 1.0, 1e-15);

    const CGeoCylinder cyl(CGeoPoint3d(0, 0, 0), CGeoPoint3d(0, 0, 1), 2.0);
    EXPECT_TRUE(cyl.isOn(CGeoPoint3d(2, 0, 50))); // the axis runs on beyond the ends
    // Only the offset from the axis counts, so the height 7, beyond the end at z = 1, adds nothing
    // to the normal.
    EXPECT_NEAR(cyl.tangentPlane(CGeoPoint3d(0, -2, 7)).normal().y, -1.0, 1e-15);

    CGeoEllipsoid e(CGeoPoint3d(10, 0, 0), 3, 1, 1);
    e.set(M_PI / 2); // the long axis now runs along y
    EXPECT_TRUE(e.isOn(CGeoPoint3d(10, 3, 0)));
    // This point lay on the surface before the turn, so a query that ignored the rotation would
    // accept it.
    EXPECT_FALSE(e.isOn(CGeoPoint3d(13, 0, 0)));
    const CGeoVector3d n = e.tangentPlane(CGeoPoint3d(10, 3, 0)).normal();
    EXPECT_NEAR(n.y, 1.0, 1e-12);

    const CGeoCone cone;
    EXPECT_FALSE(cone.isOn(CGeoPoint3d(0, 0, 0)));
    // For the cone and the cuboid a zero-length normal is the expected answer, so callers must not
    // normalise it unchecked.
    EXPECT_EQ(cone.tangentPlane(CGeoPoint3d(0, 0, 1)).normal().length(), 0.0);
    EXPECT_EQ(CGeoCuboid().tangentPlane(CGeoPoint3d(0, 0, 1)).normal().length(), 0.0);
}

namespace {

class QuadricRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/strandel_quadric_XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        // A failure here leaves SetUp with dir_ still empty. TearDown runs all the same and relies
        // on that to skip the removal.
        ASSERT_NE(d, nullptr);
        dir_ = d;
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    CString path(const std::string& name) const
    {
        // Widens byte by byte, which is correct only for ASCII names such as those used here.
        const std::string s = dir_ + "/" + name;
        return CString(std::wstring(s.begin(), s.end()));
    }
    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end
        // of the statement, so the text is on disk before a test reads it.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_;
};

} // namespace

TEST_F(QuadricRecords, CurrentRecordsRoundTrip)
{
    const CGeoCone cone(CGeoPoint3d(1.5, -2, 3), 4, 5, CGeoVector3d(0.6, 0, 0.8));
    ASSERT_TRUE(cone.exportFile(path("sub/dir/cone.txt"))); // folders are created
    // The fields run position, radius, height, normal, with fifteen decimals each, and the line
    // ends in CR LF. That is precise enough for 0.6 to come back as the same double, so exact
    // comparisons hold.
    EXPECT_EQ(read("sub/dir/cone.txt"),
              "1.500000000000000,-2.000000000000000,3.000000000000000,4.000000000000000,"
              "5.000000000000000,0.600000000000000,0.000000000000000,0.800000000000000\r\n");
    CGeoCone cone2;
    ASSERT_TRUE(cone2.fromFile(path("sub/dir/cone.txt")));
    EXPECT_EQ(cone2.position().x, 1.5);
    EXPECT_EQ(cone2.radius(), 4.0);
    EXPECT_EQ(cone2.normal().x, 0.6);

    CGeoEllipsoid e(CGeoPoint3d(1, 2, 3), 4, 5, 6);
    e.set(0.75);
    ASSERT_TRUE(e.exportFile(path("e.txt")));
    CGeoEllipsoid e2;
    ASSERT_TRUE(e2.fromFile(path("e.txt")));
    // The current ellipsoid record carries the angle as well, and the axis has to follow from it
    // after reading.
    EXPECT_EQ(e2.angle(), 0.75);
    EXPECT_NEAR(e2.getAxis().x, e.getAxis().x, 1e-15);
    EXPECT_EQ(e2.center().z, 3.0);

    const CGeoCylinder cyl(CGeoPoint3d(0.1, 0.2, 0.3), CGeoPoint3d(4, 5, 6), 0.7);
    ASSERT_TRUE(cyl.exportFile(path("c.txt")));
    CGeoCylinder cyl2;
    ASSERT_TRUE(cyl2.fromFile(path("c.txt")));
    EXPECT_EQ(cyl2.center1().y, 0.2);
    EXPECT_EQ(cyl2.center2().z, 6.0);
    EXPECT_EQ(cyl2.radius(), 0.7);
    // The axis is not among the values compared above; it must fit the centres just read, whose
    // difference (3.9, 4.8, 5.7) is scaled to unit length.
    EXPECT_NEAR(cyl2.centralAxis().length(), 1.0, 1e-15);

    const CGeoCuboid box(CGeoPoint3d(1, 2, 3), 4, 5, 6);
    ASSERT_TRUE(box.exportFile(path("b.txt")));
    CGeoCuboid box2;
    ASSERT_TRUE(box2.fromFile(path("b.txt")));
    EXPECT_EQ(box2.volume(), 120.0);

    const CGeoSphere s(2.5, CGeoPoint3d(-1, -2, -3));
    ASSERT_TRUE(s.exportFile(path("s.txt")));
    CGeoSphere s2;
    ASSERT_TRUE(s2.fromFile(path("s.txt")));
    EXPECT_EQ(s2.radius(), 2.5);
    EXPECT_EQ(s2.center().y, -2.0);
}

TEST_F(QuadricRecords, OlderRecordsStillRead)
{
    write("cone.txt", "1,2,3,4,5\n");
    CGeoCone cone(CGeoPoint3d(), 1, 1, CGeoVector3d(1, 0, 0));
    ASSERT_TRUE(cone.fromFile(path("cone.txt")));
    EXPECT_EQ(cone.position().z, 3.0);
    EXPECT_EQ(cone.radius(), 4.0);
    EXPECT_EQ(cone.height(), 5.0);
    // Five fields carry no normal. The cone then takes the z direction and does not keep the (1,
    // 0, 0) it held before.
    EXPECT_EQ(cone.normal().z, 1.0);
    EXPECT_EQ(cone.normal().x, 0.0);

    write("e.txt", "1.0,2.0,3.0,4.0,5.0,6.0\r\n");
    CGeoEllipsoid e;
    e.set(0.5);
    ASSERT_TRUE(e.fromFile(path("e.txt")));
    // Unlike the cone's normal, an angle missing from the record leaves the held rotation as it
    // was.
    EXPECT_EQ(e.angle(), 0.5);
    EXPECT_EQ(e.center().x, 1.0);

    // Blanks around numbers and empty fields are skipped, so this reads as 1, 2, 3, 4: centre (1,
    // 2, 3) and radius 4.
    write("s.txt", " 1 ,, 2,3 , 4,\n");
    CGeoSphere s;
    ASSERT_TRUE(s.fromFile(path("s.txt")));
    EXPECT_EQ(s.radius(), 4.0);
}

TEST_F(QuadricRecords, BadRecordsChangeNothing)
{
    const CGeoSphere before(7.0, CGeoPoint3d(1, 1, 1));
    const struct {
        const char* name;
        // A sphere needs exactly four finite numbers. Trailing letters after a valid number and
        // the word nan are refused too, although a plain strtod would accept both.
        const char* text;
    } cases[] = {{"few.txt", "1,2,3\n"},      {"many.txt", "1,2,3,4,5\n"},
                 {"word.txt", "1,2,3,abc\n"}, {"prefix.txt", "1,2,3,4abc\n"},
                 {"nan.txt", "1,2,3,nan\n"},  {"empty.txt", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.text);
        // Each case starts from a fresh copy, so a change made by one record cannot hide in the
        // next. Radius 7 occurs in none of the texts.
        CGeoSphere s = before;
        EXPECT_FALSE(s.fromFile(path(c.name)));
        EXPECT_EQ(s.radius(), 7.0);
        EXPECT_EQ(s.center().x, 1.0);
    }
    CGeoSphere s = before;
    EXPECT_FALSE(s.fromFile(path("missing.txt")));
    EXPECT_EQ(s.radius(), 7.0);
    // A record that cannot be written leaves no file behind.
    EXPECT_FALSE(CGeoSphere(1.0, CGeoPoint3d(HUGE_VAL, 0, 0)).exportFile(path("inf.txt")));
    EXPECT_EQ(read("inf.txt"), "");
}
