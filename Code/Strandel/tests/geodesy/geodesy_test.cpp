// Geodetic conversions against reference values computed by PROJ 9.1
// (cct with +proj=tmerc per zone, +proj=cart and +proj=helmert with
// +convention=coordinate_frame, the scale in ppm).
#include "CCimCoordinate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vask;

namespace {

// Latitude, longitude, height; easting with zone prefix and northing.
struct GaussCase {
    double b, l, h, easting, northing;
};

const GaussCase kWgs84Gauss[] = {
    {18.25, 109.5, 0, 37341353.216072, 2019302.837083},
    {23.1, 113.26, 12.5, 38424187.856275, 2555804.134613},
    {30.0, 117.0, 0, 39500000.000000, 3320113.397940},
    {31.23, 121.47, 4, 40640060.337694, 3457406.435596},
    {39.9, 116.4, 50, 39448688.855735, 4418598.001372},
    {45.75, 126.65, 150, 42550577.401073, 5068504.212474},
    {53.4, 122.3, 300, 41453439.764691, 5919364.730478},
    {29.65, 91.1, 3650, 30606508.728790, 3281821.899172},
    {36.06, 103.8, 1520, 35391883.142860, 3992866.748099},
    {43.8, 87.6, 800, 29548285.115077, 4851775.302866},
    {35.0, 73.6, 4000, 25372192.174884, 3875488.627784},
    {47.0, 134.9, 60, 45492394.400434, 5207251.863053},
    {25.0, 118.4999, 0, 39651426.235921, 2766891.940312},
    {25.0, 118.5001, 0, 40348573.764079, 2766891.940312},
    {40.0, 101.49999, 0, 34457302.122219, 4429648.788723},
};

const GaussCase kKrassovskyGauss[] = {
    {18.25, 109.5, 0, 37341350.537206, 2019338.881041},
    {23.1, 113.26, 12.5, 38424186.578159, 2555849.684508},
    {30.0, 117.0, 0, 39500000.000000, 3320172.406720},
    {31.23, 121.47, 4, 40640062.691231, 3457467.849651},
    {39.9, 116.4, 50, 39448687.997036, 4418676.149582},
    {45.75, 126.65, 150, 42550578.245013, 5068593.559347},
    {53.4, 122.3, 300, 41453438.990737, 5919468.594421},
    {29.65, 91.1, 3650, 30606510.519771, 3281880.235894},
    {36.06, 103.8, 1520, 35391881.330130, 3992937.508841},
    {43.8, 87.6, 800, 29548285.921561, 4851860.925886},
    {35.0, 73.6, 4000, 25372190.030933, 3875557.344705},
    {47.0, 134.9, 60, 45492394.273606, 5207343.588398},
    {25.0, 118.4999, 0, 39651428.787011, 2766941.217190},
    {25.0, 118.5001, 0, 40348571.212989, 2766941.217190},
    {40.0, 101.49999, 0, 34457301.407700, 4429727.128177},
};

struct CartCase {
    double b, l, h, x, y, z;
};

const CartCase kWgs84Cart[] = {
    {18.25, 109.5, 0, -2022636.073587, 5711748.071083, 1984681.902420},
    {23.1, 113.26, 12.5, -2318002.439926, 5392701.525053, 2486914.557160},
    {30.0, 117.0, 0, -2509775.994361, 4925712.732998, 3170373.735384},
    {31.23, 121.47, 4, -2849786.640843, 4655899.449097, 3287727.307201},
    {39.9, 116.4, 50, -2178657.082725, 4388876.233551, 4069505.747982},
    {45.75, 126.65, 150, -2661314.202513, 3576937.119005, 4546008.815395},
    {53.4, 122.3, 300, -2036530.781042, 3221473.141012, 5097450.434867},
    {29.65, 91.1, 3650, -106559.716565, 5549701.709380, 3138520.882751},
    {89.99, 10, 100, 1099.988153, 193.957590, 6356852.216772},
    {-33.9, 151.2, 20, -4643960.574324, 2553038.930334, -3537256.502807},
};

// +x=-15.415 +y=157.025 +z=94.074 +rx=0.312 +ry=0.007 +rz=0.012 +s=-1.0.
const CartCase kHelmert[] = {
    {-2148744.0, 4426641.0, 4044655.0, -2148757.145988, 4426799.841382, 4044738.260610},
    {-1334000.0, 5336000.0, 3230000.0, -1334013.880181, 5336156.652362, 3230082.727403},
};

void expectGauss(const CCimCoordinate& c, const GaussCase& g)
{
    SCOPED_TRACE(testing::Message() << g.b << ", " << g.l);
    const CGeoPoint3d en = c.gaussForward(CGeoPoint3d(g.b, g.l, g.h));
    EXPECT_NEAR(en.x, g.easting, 1e-3);
    EXPECT_NEAR(en.y, g.northing, 1e-3);
    EXPECT_EQ(en.z, g.h);
    const CGeoPoint3d back = c.gaussInverse(en);
    EXPECT_NEAR(back.x, g.b, 1e-9);
    EXPECT_NEAR(back.y, g.l, 1e-9);
    EXPECT_EQ(back.z, g.h);
}

} // namespace

TEST(Geodesy, GaussKruegerZonesAgreeWithProj)
{
    const CCimCoordinate wgs84;
    for (const GaussCase& g : kWgs84Gauss)
        expectGauss(wgs84, g);
    const CCimCoordinate krassovsky(eGeodeticKrassovsky1940);
    for (const GaussCase& g : kKrassovskyGauss)
        expectGauss(krassovsky, g);
}

TEST(Geodesy, GaussKruegerZoneNumbering)
{
    const CCimCoordinate c;
    // 117 degrees lies on the meridian of zone 39: easting exactly the false
    // easting, northing 0 on the equator.
    const CGeoPoint3d onMeridian = c.gaussForward(CGeoPoint3d(0, 117, 0));
    EXPECT_EQ(onMeridian.x, 39500000.0);
    EXPECT_NEAR(onMeridian.y, 0.0, 1e-9);
    // Across a zone edge the prefix steps and the easting jumps to the other
    // side of the new meridian; west of Greenwich the zone is negative.
    EXPECT_LT(c.gaussForward(CGeoPoint3d(30, 118.49, 0)).x, 40000000.0);
    EXPECT_GT(c.gaussForward(CGeoPoint3d(30, 118.51, 0)).x, 40000000.0);
    const CGeoPoint3d west = c.gaussForward(CGeoPoint3d(40, -3.7, 0));
    const CGeoPoint3d westBack = c.gaussInverse(west);
    EXPECT_NEAR(westBack.x, 40, 1e-9);
    EXPECT_NEAR(westBack.y, -3.7, 1e-9);
    // Round trips across one zone, edge to edge.
    for (double b = 0; b <= 60; b += 15)
        for (double l = 109.5; l <= 112.5; l += 0.25) {
            const CGeoPoint3d back = c.gaussInverse(c.gaussForward(CGeoPoint3d(b, l, 7)));
            EXPECT_NEAR(back.x, b, 1e-9);
            EXPECT_NEAR(back.y, l, 1e-9);
        }
}

TEST(Geodesy, GeocentricAgreesWithProjBothWays)
{
    const CCimCoordinate c;
    for (const CartCase& k : kWgs84Cart) {
        SCOPED_TRACE(testing::Message() << k.b << ", " << k.l);
        const CGeoPoint3d xyz = c.blh2xyz(CGeoPoint3d(k.b, k.l, k.h));
        EXPECT_NEAR(xyz.x, k.x, 1e-3);
        EXPECT_NEAR(xyz.y, k.y, 1e-3);
        EXPECT_NEAR(xyz.z, k.z, 1e-3);
        // The reference holds micrometres: within 1 mm on the ground.
        const CGeoPoint3d blh = c.xyz2blh(CGeoPoint3d(k.x, k.y, k.z));
        const double metresPerDegree = 6378137.0 * 3.141592653589793 / 180.0;
        EXPECT_NEAR(blh.x, k.b, 1e-3 / metresPerDegree);
        EXPECT_NEAR((blh.y - (k.l < 0 ? k.l + 360 : k.l)) * std::cos(k.b * 3.141592653589793 / 180),
                    0.0, 1e-3 / metresPerDegree);
        EXPECT_NEAR(blh.z, k.h, 1e-3);
        // Our own round trip to 1e-9 degrees.
        const CGeoPoint3d back = c.xyz2blh(xyz);
        EXPECT_NEAR(back.x, k.b, 1e-9);
        EXPECT_NEAR(back.y, k.l < 0 ? k.l + 360 : k.l, 1e-9);
        EXPECT_NEAR(back.z, k.h, 1e-6);
    }
}

TEST(Geodesy, GeocentricSpecialPlaces)
{
    const CCimCoordinate c;
    const double a = 6378137.0;
    const double b = a * (1 - 1 / 298.257223563);
    const CGeoPoint3d origin = c.blh2xyz(CGeoPoint3d(0, 0, 0));
    EXPECT_NEAR(origin.x, a, 1e-6);
    EXPECT_NEAR(origin.y, 0, 1e-6);
    EXPECT_NEAR(origin.z, 0, 1e-6);
    struct Case {
        CGeoPoint3d xyz;
        double b, l, h;
    };
    const Case cases[] = {
        {CGeoPoint3d(0, -a, 0), 0, 270, 0},
        {CGeoPoint3d(-a, 0, 0), 0, 180, 0},
        // On the polar axis: the poles with their heights, no division by 0.
        {CGeoPoint3d(0, 0, b + 25), 90, 0, 25},
        {CGeoPoint3d(0, 0, -b + 10), -90, 0, -10},
        // A hair off the axis still converges.
        {CGeoPoint3d(1e-9, 0, b), 90, 0, 0},
    };
    for (const Case& k : cases) {
        const CGeoPoint3d blh = c.xyz2blh(k.xyz);
        EXPECT_NEAR(blh.x, k.b, 1e-9);
        EXPECT_NEAR(blh.y, k.l, 1e-9);
        EXPECT_NEAR(blh.z, k.h, 1e-6);
    }
}

TEST(Geodesy, SevenParametersAgreeWithProjHelmert)
{
    const CCimCoordinate c;
    tagCoodParams7 p;
    p.dx = -15.415;
    p.dy = 157.025;
    p.dz = 94.074;
    p.rx = 0.312;
    p.ry = 0.007;
    p.rz = 0.012;
    p.scale = -1.0e-6;
    for (const CartCase& k : kHelmert) {
        const CGeoPoint3d out = c.transformation(CGeoPoint3d(k.b, k.l, k.h), p);
        EXPECT_NEAR(out.x, k.x, 1e-3);
        EXPECT_NEAR(out.y, k.y, 1e-3);
        EXPECT_NEAR(out.z, k.z, 1e-3);
    }
    // Zero parameters leave a point as it is.
    const CGeoPoint3d q(-2148744.0, 4426641.0, 4044655.0);
    const CGeoPoint3d same = c.transformation(q, tagCoodParams7());
    EXPECT_EQ(same.x, q.x);
    EXPECT_EQ(same.y, q.y);
    EXPECT_EQ(same.z, q.z);
}

TEST(Geodesy, GeodeticTransformationUsesBothEllipsoids)
{
    // With zero parameters the geocentric point is kept: a point moved from
    // Krassovsky to WGS 84 equals the Krassovsky geocentric point read on
    // WGS 84.
    const CCimCoordinate wgs84;
    const CCimCoordinate krassovsky(eGeodeticKrassovsky1940);
    const CGeoPoint3d blh(31.23, 121.47, 4);
    const CGeoPoint3d moved =
        wgs84.transformation(blh, eGeodeticKrassovsky1940, eGeodeticWgs84, tagCoodParams7());
    const CGeoPoint3d expected = wgs84.xyz2blh(krassovsky.blh2xyz(blh));
    EXPECT_NEAR(moved.x, expected.x, 1e-12);
    EXPECT_NEAR(moved.y, expected.y, 1e-12);
    EXPECT_NEAR(moved.z, expected.z, 1e-6);
    // The two ellipsoids differ by about a hundred metres in height here.
    EXPECT_GT(std::fabs(moved.z - blh.z), 10.0);
    // Custom (-1) stands for the object's own ellipsoid: nothing moves.
    const CGeoPoint3d kept =
        wgs84.transformation(blh, eGeodeticCustom, eGeodeticCustom, tagCoodParams7());
    EXPECT_NEAR(kept.x, blh.x, 1e-12);
    EXPECT_NEAR(kept.y, blh.y, 1e-12);
    EXPECT_NEAR(kept.z, blh.z, 1e-6);
}

TEST(Geodesy, EllipsoidTableAndSetter)
{
    const CCimCoordinate c;
    EXPECT_EQ(c.semiMajorAxis, 6378137.0);
    EXPECT_EQ(c.flattening, 1 / 298.257223563);
    EXPECT_EQ(c.semiMinorAxis, 6356752.3142);
    EXPECT_EQ(c.axisFlattening, 0.0033528106718309896);
    EXPECT_EQ(c.eccentricitySquared, 0.0066943799013);
    EXPECT_EQ(c.secondEccentricitySquared, 0.00673949674223);

    CCimCoordinate d;
    d.set(eGeodeticCustom, 6400000.0, 0.004);
    EXPECT_EQ(d.semiMajorAxis, 6400000.0);
    EXPECT_EQ(d.flattening, 0.004);
    EXPECT_EQ(d.semiMinorAxis, 6356752.3142);
    for (int bad : {48, -2}) {
        CCimCoordinate e = d;
        e.set(static_cast<tagGeodeticCoord>(bad), 1.0, 1.0);
        EXPECT_EQ(e.semiMajorAxis, 6400000.0);
        EXPECT_EQ(e.flattening, 0.004);
    }
    // A row without listed further fields derives them from a and f.
    CCimCoordinate bessel(static_cast<tagGeodeticCoord>(3));
    EXPECT_EQ(bessel.semiMajorAxis, 6377397.155);
    EXPECT_EQ(bessel.flattening, 1 / 299.1528128);
    EXPECT_NEAR(bessel.semiMinorAxis, 6356078.963, 1e-3);
    EXPECT_NEAR(bessel.eccentricitySquared, 0.006674372, 1e-9);
    EXPECT_NEAR(bessel.secondEccentricitySquared, 0.006719219, 1e-9);
}
