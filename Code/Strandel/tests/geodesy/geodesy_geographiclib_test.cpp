// Geodetic conversions against GeographicLib, a second oracle beside the
// PROJ reference values: Gauss-Krueger zones through its transverse Mercator
// (scale 1 on the meridian, the zone's false easting added here) and
// geocentric coordinates through its Geocentric class, on a grid over
// China's extent with points beside zone edges, on the table's ellipsoids.
#include "CCimCoordinate.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vask;

namespace {

struct Sample {
    double b, l, h;
};

// 18-54 degrees north, 73-135 east, with points 1e-4 degrees either side of
// each zone edge crossed.
std::vector<Sample> chinaGrid()
{
    std::vector<Sample> out;
    for (double b = 18.0; b <= 54.0; b += 4.5)
        for (double l = 73.5; l <= 135.0; l += 2.35)
            out.push_back({b, l, 100.0 * (b - 18.0)});
    for (double b : {20.0, 35.0, 50.0})
        for (double edge = 76.5; edge < 135.0; edge += 3.0) {
            out.push_back({b, edge - 1e-4, 10.0});
            out.push_back({b, edge + 1e-4, 10.0});
        }
    return out;
}

struct Ellipsoid {
    tagGeodeticCoord value;
    const char* name;
};

const Ellipsoid kEllipsoids[] = {{eGeodeticWgs84, "WGS 84"},
                                 {eGeodeticKrassovsky1940, "Krassovsky 1940"},
                                 {eGeodeticIag1975, "IAG 1975"}};

} // namespace

TEST(GeodesyAgainstGeographicLib, GaussKruegerWithinAMillimetreAndGeocentricWithinAMicron)
{
    const std::vector<Sample> grid = chinaGrid();
    for (const Ellipsoid& e : kEllipsoids) {
        SCOPED_TRACE(e.name);
        const CCimCoordinate c(e.value);
        const double a = c.semiMajorAxis;
        // The conversions work from the axis and the flattening; the table's
        // minor axis is rounded and would not give the same ellipsoid.
        const double f = c.flattening;
        ASSERT_GT(a, 6.3e6);
        ASSERT_GT(f, 0.003);
        const GeographicLib::TransverseMercatorExact tm(a, f, 1.0);
        const GeographicLib::Geocentric earth(a, f);
        double worstPlane = 0, worstCart = 0, worstBack = 0;
        for (const Sample& s : grid) {
            SCOPED_TRACE(testing::Message() << s.b << ", " << s.l);
            const double zone = std::floor((s.l + 1.5) / 3.0);
            double x = 0, y = 0;
            tm.Forward(3.0 * zone, s.b, s.l, x, y);
            const CGeoPoint3d en = c.gaussForward(CGeoPoint3d(s.b, s.l, s.h));
            worstPlane = std::max(
                {worstPlane, std::fabs(en.x - (zone * 1e6 + 5e5 + x)), std::fabs(en.y - y)});

            double X = 0, Y = 0, Z = 0;
            earth.Forward(s.b, s.l, s.h, X, Y, Z);
            const CGeoPoint3d xyz = c.blh2xyz(CGeoPoint3d(s.b, s.l, s.h));
            worstCart = std::max(
                {worstCart, std::fabs(xyz.x - X), std::fabs(xyz.y - Y), std::fabs(xyz.z - Z)});
            const CGeoPoint3d blh = c.xyz2blh(CGeoPoint3d(X, Y, Z));
            double lat = 0, lon = 0, h = 0;
            earth.Reverse(X, Y, Z, lat, lon, h);
            worstBack = std::max({worstBack, std::fabs(blh.x - lat), std::fabs(blh.y - lon)});
            EXPECT_NEAR(blh.z, h, 1e-6);
        }
        EXPECT_LT(worstPlane, 1e-3) << "Gauss-Krueger plane coordinates, metres";
        EXPECT_LT(worstCart, 1e-6) << "geocentric coordinates, metres";
        EXPECT_LT(worstBack, 1e-9) << "geodetic coordinates from geocentric, degrees";
    }
}
