#include "CCimCoordinate.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

struct Ellipsoid {
    double a;
    double inverseFlattening;
};

const Ellipsoid kEllipsoids[48] = {
    {6377563.396, 299.3249646}, {6377340.189, 299.3249646}, {6378160.0, 298.25},
    {6377397.155, 299.1528128}, {6377492.018, 299.15281},   {6377483.865, 299.1528128},
    {6378137.0, 298.257222101}, {6378293.639, 294.26068},   {6378206.4, 294.9786982},
    {6378450.047, 294.9786982}, {6378249.145, 293.456},     {6378249.145, 293.4663076},
    {6378249.2, 293.4660213},   {6378249.136, 293.46631},   {6378249.2, 293.45698},
    {6378300.79, 293.46623},    {6377276.345, 300.8017},    {6377301.243, 300.80174},
    {6377304.063, 300.8017},    {6377298.556, 300.8017},    {6378166.0, 298.3},
    {6378155.0, 298.3},         {6378150.0, 298.3},         {6378160.0, 298.2471647},
    {6378137.0, 298.2572221},   {6378388.0, 297},           {6378200.0, 298.3},
    {6378270.0, 297},           {6378140.0, 298.257},       {6378388.0, 297},
    {6378160.0, 298.247},       {6378245.0, 298.3},         {6378137.0, 298.257},
    {6378157.5, 298.25},        {6378145.0, 298.25},        {6378135.0, 298.26},
    {6378136.2, 298.25722},     {6378136.3, 298.25722},     {6376523.0, 308.64},
    {6370997.0, 298.257},       {6378297.0, 294.73},        {6378160.0, 298.25},
    {6376896.0, 302.78},        {6378300.583, 296},         {6378165.0, 298.3},
    {6378145.0, 298.25},        {6378135.0, 298.26},        {6378137.0, 298.257223563},
};

// The further fields of the rows that list them.
struct Derived {
    int value;
    double semiMinor;
    double axisFlattening;
    double e2;
    double ep2;
};

const Derived kDerived[] = {
    {6, 6356755.2881575, 0.003352344398136897, 0.00669438499959, 0.00673950181947},
    {28, 6356755.2881575, 0.003352813177901343, 0.00669438499959, 0.00673950181947},
    {31, 6356863.018773, 0.0033523298692665843, 0.006693421622966, 0.006738525414683},
    {47, 6356752.3142, 0.0033528106718309896, 0.0066943799013, 0.00673949674223},
};

// Degrees to radians in the plane and transformation formulas.
const double kRadian = 0.0174532925199433;

bool inTable(int value) { return value >= 0 && value < 48; }

CCimCoordinate withShape(const CCimCoordinate& self, int value)
{
    CCimCoordinate c = self;
    if (inTable(value))
        c.set(static_cast<tagGeodeticCoord>(value), 0.0, 0.0);
    return c;
}

} // namespace

CCimCoordinate::CCimCoordinate(tagGeodeticCoord value)
{
    set(eGeodeticWgs84, -1.0, -1.0);
    set(value, -1.0, -1.0);
}

void CCimCoordinate::set(tagGeodeticCoord value, double a, double f)
{
    const int v = static_cast<int>(value);
    if (v == eGeodeticCustom) {
        semiMajorAxis = a;
        flattening = f;
        return;
    }
    if (!inTable(v))
        return;
    semiMajorAxis = kEllipsoids[v].a;
    flattening = 1.0 / kEllipsoids[v].inverseFlattening;
    for (const Derived& d : kDerived) {
        if (d.value == v) {
            semiMinorAxis = d.semiMinor;
            axisFlattening = d.axisFlattening;
            eccentricitySquared = d.e2;
            secondEccentricitySquared = d.ep2;
            return;
        }
    }
    // The other rows derive them from the axis and the flattening.
    semiMinorAxis = semiMajorAxis * (1.0 - flattening);
    axisFlattening = (semiMajorAxis - semiMinorAxis) / semiMajorAxis;
    eccentricitySquared = 2.0 * flattening - flattening * flattening;
    secondEccentricitySquared = eccentricitySquared / (1.0 - eccentricitySquared);
}

CGeoPoint3d CCimCoordinate::blh2xyz(const CGeoPoint3d& blh) const
{
    const double a = semiMajorAxis;
    const double e2 = 2.0 * flattening - flattening * flattening;
    const double b = blh.x / 180.0 * M_PI;
    const double l = blh.y / 180.0 * M_PI;
    const double sb = std::sin(b);
    const double n = a / std::sqrt(1.0 - e2 * sb * sb);
    return CGeoPoint3d((n + blh.z) * std::cos(b) * std::cos(l),
                       (n + blh.z) * std::cos(b) * std::sin(l), (n * (1.0 - e2) + blh.z) * sb);
}

CGeoPoint3d CCimCoordinate::xyz2blh(const CGeoPoint3d& xyz) const
{
    const double a = semiMajorAxis;
    const double e2 = 2.0 * flattening - flattening * flattening;
    const double d = std::hypot(xyz.x, xyz.y);
    if (d == 0.0) {
        // On the polar axis: the pole, or the centre.
        const double b = a * (1.0 - flattening);
        if (xyz.z == 0.0)
            return CGeoPoint3d(0.0, 0.0, -a);
        return CGeoPoint3d(xyz.z > 0.0 ? 90.0 : -90.0, 0.0, std::fabs(xyz.z) - b);
    }
    // t = tan B by fixed-point iteration; it converges fast away from the
    // axis, and the count bound ends a correction that alternates in its
    // last bits.
    double t = xyz.z / d;
    for (int i = 0; i < 30; ++i) {
        const double h = a * e2 * t / (d * std::sqrt(1.0 + (1.0 - e2) * t * t)) + xyz.z / d - t;
        t += h;
        if (std::fabs(h) <= 1e-15 * std::max(1.0, std::fabs(t)))
            break;
    }
    const double b = std::atan(t);
    double l = std::atan2(xyz.y, xyz.x) * 180.0 / M_PI;
    if (l < 0.0)
        l += 360.0;
    if (l >= 360.0)
        l -= 360.0;
    const double sb = std::sin(b);
    const double n = a / std::sqrt(1.0 - e2 * sb * sb);
    // Near the poles d / cos B loses its digits: the height along the normal
    // from the axial part instead.
    const double h = std::fabs(b) < M_PI / 4 ? d / std::cos(b) - n : xyz.z / sb - n * (1.0 - e2);
    return CGeoPoint3d(b * 180.0 / M_PI, l, h);
}

CGeoPoint3d CCimCoordinate::gaussForward(const CGeoPoint3d& blh) const
{
    return gaussForward(blh, std::floor((blh.y + 1.5) / 3.0));
}

namespace {

// The constants of the Gauss-Krueger series for one ellipsoid.
struct GaussSeries {
    double a, e2, ep2;
    double m0, m2, m4, m6; // meridian arc a (m0 B - m2 sin 2B + m4 sin 4B - m6 sin 6B)

    GaussSeries(double axis, double f) : a(axis)
    {
        e2 = 2.0 * f - f * f;
        const double e4 = e2 * e2, e6 = e4 * e2;
        ep2 = e2 / (1.0 - e2);
        m0 = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
        m2 = 3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0;
        m4 = 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0;
        m6 = 35.0 * e6 / 3072.0;
    }
};

// Easting (without the false easting) and northing of latitude b and
// longitude dl from the central meridian (radians); sb, cb and the
// prime-vertical radius n are handed out for the inverse's corrections. The
// multiple angles come from sin B and cos B, so that one sine and one
// cosine serve the whole series.
void gaussPlane(const GaussSeries& g, double b, double dl, double& x, double& y, double& sb,
                double& cb, double& n)
{
    sb = std::sin(b);
    cb = std::cos(b);
    const double tb = sb / cb;
    const double t = tb * tb;
    const double c = g.ep2 * cb * cb;
    n = g.a / std::sqrt(1.0 - g.e2 * sb * sb);
    const double s2 = 2.0 * sb * cb, c2 = 1.0 - 2.0 * sb * sb;
    const double s4 = 2.0 * s2 * c2, c4 = 1.0 - 2.0 * s2 * s2;
    const double s6 = s4 * c2 + c4 * s2;
    const double m = g.a * (g.m0 * b - g.m2 * s2 + g.m4 * s4 - g.m6 * s6);
    const double A = dl * cb;
    const double A2 = A * A;
    const double A3 = A2 * A;
    const double A4 = A2 * A2;
    const double A5 = A4 * A;
    const double A6 = A4 * A2;
    x = n * (A + (1.0 - t + c) * A3 / 6.0 +
             (5.0 - 18.0 * t + t * t + 72.0 * c - 58.0 * g.ep2) * A5 / 120.0);
    y = m + n * tb *
                (A2 / 2.0 + (5.0 - t + 9.0 * c + 4.0 * c * c) * A4 / 24.0 +
                 (61.0 - 58.0 * t + t * t + 600.0 * c - 330.0 * g.ep2) * A6 / 720.0);
}

} // namespace

CGeoPoint3d CCimCoordinate::gaussForward(const CGeoPoint3d& blh, double zone) const
{
    const GaussSeries g(semiMajorAxis, flattening);
    double x, y, sb, cb, n;
    gaussPlane(g, blh.x * kRadian, (blh.y - 3.0 * zone) * kRadian, x, y, sb, cb, n);
    return CGeoPoint3d(x + zone * 1000000.0 + 500000.0, y, blh.z);
}

CGeoPoint3d CCimCoordinate::gaussInverse(const CGeoPoint3d& en) const
{
    const GaussSeries g(semiMajorAxis, flattening);
    const double a = g.a, e2 = g.e2, ep2 = g.ep2;
    const double zone = std::floor(en.x / 1000000.0);
    const double x = en.x - (zone * 1000000.0 + 500000.0);
    const double l0 = 3.0 * zone;
    const double mu = en.y / (a * g.m0);
    const double r = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - r) / (1.0 + r);
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_2 * e1_2;
    // sin 2k mu from sin 2 mu and cos 2 mu.
    const double s2 = std::sin(2.0 * mu), c2 = std::cos(2.0 * mu);
    const double s4 = 2.0 * s2 * c2, c4 = 1.0 - 2.0 * s2 * s2;
    const double s6 = s4 * c2 + c4 * s2, s8 = 2.0 * s4 * c4;
    const double phi = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * s2 +
                       (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * s4 + (151.0 * e1_3 / 96.0) * s6 +
                       (1097.0 * e1_4 / 512.0) * s8;
    const double sp = std::sin(phi);
    const double cp = std::cos(phi);
    const double tp = sp / cp;
    const double c1 = ep2 * cp * cp;
    const double t1 = tp * tp;
    const double w = 1.0 - e2 * sp * sp;
    const double sw = std::sqrt(w);
    const double n1 = a / sw;
    const double r1 = a * (1.0 - e2) / (w * sw);
    const double d = x / n1;
    const double d2 = d * d;
    const double d3 = d2 * d;
    const double d4 = d2 * d2;
    const double d5 = d4 * d;
    const double d6 = d4 * d2;
    double b =
        phi - (n1 * tp / r1) *
                  (d2 / 2.0 - (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - 9.0 * ep2) * d4 / 24.0 +
                   (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - 256.0 * ep2 - 3.0 * c1 * c1) *
                       d6 / 720.0);
    double l =
        (d - (1.0 + 2.0 * t1 + c1) * d3 / 6.0 +
         (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + 8.0 * ep2 + 24.0 * t1 * t1) * d5 / 120.0) /
        cp;
    // The series leaves about 1e-9 degrees; two steps against the forward
    // projection (the scale is 1 near the meridian, the radii of curvature
    // turn metres into angles) take it to the forward's own precision.
    for (int step = 0; step < 2; ++step) {
        double px, py, sb, cb, n;
        gaussPlane(g, b, l, px, py, sb, cb, n);
        // 1 - e2 sin^2 B = (a / n)^2.
        const double q = a / n;
        const double meridianRadius = a * (1.0 - e2) / (q * q * q);
        const double parallelRadius = n * cb;
        if (parallelRadius <= 0.0)
            break;
        b += (en.y - py) / meridianRadius;
        l += (x - px) / parallelRadius;
    }
    return CGeoPoint3d(b / kRadian, l / kRadian + l0, en.z);
}

CGeoPoint3d CCimCoordinate::transformation(const CGeoPoint3d& xyz, tagCoodParams7 p) const
{
    const double toRadians = kRadian / 60.0 / 60.0;
    const double rx = std::sin(p.rx * toRadians);
    const double ry = std::sin(p.ry * toRadians);
    const double rz = std::sin(p.rz * toRadians);
    const double k = 1.0 + p.scale;
    return CGeoPoint3d(k * xyz.x + p.dx + rz * xyz.y - ry * xyz.z,
                       k * xyz.y + p.dy - rz * xyz.x + rx * xyz.z,
                       k * xyz.z + p.dz + ry * xyz.x - rx * xyz.y);
}

CGeoPoint3d CCimCoordinate::transformation(const CGeoPoint3d& blh, tagGeodeticCoord source,
                                           tagGeodeticCoord target, tagCoodParams7 params) const
{
    const CCimCoordinate from = withShape(*this, source);
    const CCimCoordinate to = withShape(*this, target);
    return to.xyz2blh(transformation(from.blh2xyz(blh), params));
}

} // namespace Vask
