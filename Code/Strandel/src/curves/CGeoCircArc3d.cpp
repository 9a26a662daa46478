/*
 * Keeps a circle in space as centre, normal and radius, samples it as a polyline, meets it with
 * lines and stores it as one text line of seven numbers; a plan circle of centre and radius
 * follows at the end. The normal is held as given and need not have unit length, so the code
 * divides by its length or normalizes a copy where a distance is wanted. Both convert methods go
 * through sample, which gets its axes from circleFrame. The setters check nothing, so isValid is
 * the place to ask whether the circle can be used.
 */
#include "CGeoCircArc3d.h"
#include "CGeoPlane.h"
#include "CGeoPolyline3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoPath.h"

#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"
#include "GeoParallel.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Vask {

CGeoCircArc3d::CGeoCircArc3d(const CGeoPoint3d& centre, const CGeoVector3d& normal, double radius)
    : m_normal(normal),
      m_radius(radius)
{
    m_origin = centre;
}

CGeoCircArc3d::CGeoCircArc3d(const CGeoCircArc3d& other)
    : CGeoCurve3d(),
      m_normal(other.m_normal),
      m_radius(other.m_radius)
{
    m_origin = other.m_origin;
}

CGeoCircArc3d& CGeoCircArc3d::operator=(const CGeoCircArc3d& other)
{
    if (this != &other) {
        m_origin = other.m_origin;
        m_normal = other.m_normal;
        m_radius = other.m_radius;
    }
    return *this;
}

CGeoCircArc3d& CGeoCircArc3d::setCenter(const CGeoPoint3d& c)
{
    m_origin = c;
    return *this;
}

CGeoCircArc3d& CGeoCircArc3d::setNormal(const CGeoVector3d& n)
{
    m_normal = n;
    return *this;
}

CGeoCircArc3d& CGeoCircArc3d::setRadius(double r)
{
    m_radius = r;
    return *this;
}

CGeoCircArc3d& CGeoCircArc3d::set(const CGeoPoint3d& centre, const CGeoVector3d& normal,
                                  double radius)
{
    m_origin = centre;
    m_normal = normal;
    m_radius = radius;
    return *this;
}

// A negative radius fails as well, and so does a NaN, since every comparison with NaN is false.
bool CGeoCircArc3d::isValid() const
{
    const double eq = CGeoContext::gTol.equalPoint();
    return m_radius >= eq && m_normal.length() >= eq;
}

// Tests the distance to the circle's plane only; how far the point is from the centre does not
// matter. A zero normal gives 0/0, a NaN, and the answer is false.
bool CGeoCircArc3d::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return std::fabs((p - m_origin).dotProduct(m_normal)) / m_normal.length() < tol.equalPoint();
}

// This is the signed distance to the plane, positive on the side the normal points to. With the
// centre at the origin and normal (0, 0, 2), the point (3, 4, 5) gives 10 / 2 = 5.
double CGeoCircArc3d::distanceTo(const CGeoPoint3d& p) const
{
    return (p - m_origin).dotProduct(m_normal) / m_normal.length();
}

namespace {

// The circle's frame: z along the normal, x and y by the arbitrary-axis rule.
bool circleFrame(const CGeoVector3d& normal, CGeoVector3d& X, CGeoVector3d& Y)
{
    const double eq = CGeoContext::gTol.equalPoint();
    const double len = normal.length();
    if (len == 0.0 || len < eq)
        return false;
    CGeoVector3d z = normal;
    z.normalize(CGeoContext::gTol);
    // For a normal close to the world z axis the cross product with that axis would nearly vanish,
    // so the y axis takes its place. The normal (0, 0, 1) gives X = (1, 0, 0) and Y = (0, 1, 0).
    if (std::fabs(z.x) < 0.015625 && std::fabs(z.y) < 0.015625)
        X = CGeoVector3d(0, 1, 0).crossProduct(z);
    else
        X = CGeoVector3d(0, 0, 1).crossProduct(z);
    X.normalize(CGeoContext::gTol);
    // The order of this product makes X, Y and the normal right-handed, so samples run
    // counterclockwise seen from the tip of the normal. Reversing the normal reverses the run.
    Y = z.crossProduct(X);
    Y.normalize(CGeoContext::gTol);
    return true;
}

// Here n counts the points before closing. An n of zero or less, or a normal too short for a
// frame, gives an empty polyline; the radius is not checked.
CGeoPolyline3d sample(const CGeoPoint3d& c, const CGeoVector3d& normal, double r, int n,
                      double start)
{
    CGeoVector3d X, Y;
    if (n <= 0 || !circleFrame(normal, X, Y))
        return CGeoPolyline3d();
    // The points go straight into the polyline, with room for the closing
    // point, so that a large sampling is neither copied nor grown.
    CGeoPolyline3d result(static_cast<size_t>(n) + 1);
    // A full turn is divided by n, so the last sample stops one step short of the first: n = 4
    // gives 0, 90, 180 and 270 degrees.
    const double step = 6.283185307179586 / n;
#pragma omp parallel for schedule(static) if (parallel::worth(n, parallel::kSearchItems))
    // Each angle is worked out from i instead of being added up, so the passes do not depend on
    // each other and rounding does not accumulate.
    for (int i = 0; i < n; ++i) {
        const double a = start + i * step;
        const double x = r * std::cos(a), y = r * std::sin(a);
        result[static_cast<unsigned>(i)] = c + X * x + Y * y;
    }
    // Closing as setClosed(true) does: a copy of the first point when there
    // are at least three points and the ends differ.
    const CGeoPoint3d first = result[0];
    const CGeoPoint3d last = result[static_cast<unsigned>(n - 1)];
    // The polyline was made one slot longer than n. Four samples fill it with the closing point
    // and give five points; two samples, or a radius of zero where all points coincide, lose the
    // spare slot again.
    if (n >= 3 && !first.isEqualTo(last, CGeoContext::gTol))
        result[static_cast<unsigned>(n)] = first;
    else
        result.removeControlPointAt(static_cast<uint64_t>(n));
    return result;
}

} // namespace

CGeoPolyline3d CGeoCircArc3d::convert(int n) const
{
    return sample(m_origin, m_normal, m_radius, n, 0.0);
}

CGeoPolyline3d CGeoCircArc3d::convert(int n, const CGeoPolyline3d& ref) const
{
    // Only the first point of the reference counts, and only its x and y. An empty reference is
    // replaced by a default point.
    const CGeoPoint3d r0 = ref.numControlPoints() > 0 ? ref.controlPointAt(0) : CGeoPoint3d();
    const CGeoVector2d v(m_origin.x - r0.x, m_origin.y - r0.y);
    const double theta0 = v.angleTo(CGeoVector2d(m_radius, 0.0), CGeoContext::gTol);
    return sample(m_origin, m_normal, m_radius, n, theta0);
}

// Two cases: a line that crosses the circle's plane gives at most one point, anywhere within the
// radius, and a line parallel to the plane gives up to two points at the radius. The first case
// appends to the list, the second empties it first.
bool CGeoCircArc3d::intersectWith(const CGeoLinearEnt3d& e, std::vector<CGeoPoint3d>& points,
                                  const CGeoTol& tol) const
{
    CGeoLinearEnt3d& ent = const_cast<CGeoLinearEnt3d&>(e);
    const CGeoPoint3d s = ent.startPoint(), t = ent.endPoint();
    CGeoVector3d u = t - s;
    u.normalize(CGeoContext::gTol);
    CGeoVector3d m = m_normal;
    m.normalize(CGeoContext::gTol);
    const CGeoPoint3d& C = m_origin;
    if (std::fabs(u.dotProduct(m)) >= CGeoContext::gTol.equalVector()) {
        const double v = m_normal.dotProduct(u);
        if (std::fabs(v) <= tol.equalPoint())
            return false;
        // Puts s + u * k into the plane equation and solves for k. With s = (0, 0, 4), u = (0, 0,
        // -1), the centre at the origin and normal (0, 0, 2), k is -8 / -2 = 4 and P is the
        // origin. The length of the normal cancels out.
        const CGeoPoint3d P = s + u * ((C - s).dotProduct(m_normal) / v);
        // P was found on the endless line, so the entity itself has to say whether it reaches that
        // far.
        if (!e.isOn(P, tol))
            return false;
        if (C.distanceTo(P) > m_radius)
            return false;
        if (!(std::fabs((P - C).dotProduct(m_normal)) / m_normal.length() <
              CGeoContext::gTol.equalPoint()))
            return false;
        points.push_back(P);
        return true;
    }
    points.clear();
    const CGeoLine3d L(s, t);
    const double h = L.distanceTo(C);
    const CGeoVector3d w = u;
    // F is the foot of the perpendicular from the centre to the line, the middle of the chord.
    const CGeoPoint3d F =
        s + w * ((w.dotProduct(C.asVector()) - w.dotProduct(s.asVector())) / w.lengthSqrd());
    const CGeoVector3d uh = (t - s) / (t - s).length();
    // The square of half the chord, by Pythagoras: radius 5 and distance 3 give 25 - 9 = 16, so
    // the points lie 4 to either side of F. A value near zero is set to zero, which makes a
    // touching line meet at F itself.
    double q = m_radius * m_radius - h * h;
    if (std::fabs(q) < tol.equalPoint())
        q = 0.0;
    else if (q < 0.0)
        return false;
    const CGeoPoint3d X1 = F - uh * std::sqrt(q);
    const CGeoPoint3d X2 = F + uh * std::sqrt(q);
    // A segment limits the hits to its own length; an entity of another kind is taken as an
    // endless line.
    const bool isSeg = e.IsKindOf(CGeoLineSeg3d::GetThisClass());
    const CGeoLineSeg3d seg(s, t);
    const CGeoLinearEnt3d& on =
        isSeg ? static_cast<const CGeoLinearEnt3d&>(seg) : static_cast<const CGeoLinearEnt3d&>(L);
    if (on.isOn(X1, CGeoContext::gTol))
        points.push_back(X1);
    // For a touching line both points equal F, and the comparison keeps it from being listed
    // twice.
    if (on.isOn(X2, CGeoContext::gTol) && (X2.x != X1.x || X2.y != X1.y))
        points.push_back(X2);
    return !points.empty();
}

// The entity is passed on as the segment between its two points, so hits beyond them are not
// reported, even for an endless line.
bool CGeoLinearEnt3d::intersectWith(const CGeoCircArc3d& circle,
                                    std::vector<CGeoPoint3d>& points) const
{
    return circle.intersectWith(CGeoLineSeg3d(m_start, m_end), points, CGeoContext::gTol);
}

bool CGeoCircArc3d::intersectWith(const CGeoPlanarEnt&, CGeoLineSeg3d&) const { return false; }

bool CGeoCircArc3d::intersectWith(const std::vector<CGeoPlane>&, CGeoPolyline3d&) const
{
    // The meeting points with the lines of neighbouring planes are not handed
    // back by this interface; nothing is computed.
    return false;
}

// The order of the fields, centre then normal then radius, is the one fromFile reads. Fifteen
// decimals are written, so a value like 1e-17 comes back as zero.
bool CGeoCircArc3d::exportFile(const CString& path) const
{
    const CString folder = folderOfPath(path);
    if (!folder.IsEmpty())
        createDirectories(folder);
    const std::string line =
        vyplat::c_format("%.15f,%.15f,%.15f,%.15f,%.15f,%.15f,%.15f\n", m_origin.x, m_origin.y,
                         m_origin.z, m_normal.x, m_normal.y, m_normal.z, m_radius);
    return vyplat::writeFileAtomically(vyplat::forwardSlashes(path.str()), line);
}

namespace {

// Bounds the memory a single line can take. A longer line is read to its end but not used.
constexpr size_t kMaxRecordLine = 4096;

// Seven comma-separated finite numbers, each field whole.
bool parseCircleLine(const std::string& line, double (&v)[7])
{
    // Runs of commas count as one separator, so "1,,2" holds two fields, and leading or trailing
    // commas do no harm. An eighth field fails the line. On failure v may be partly filled.
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ',')
            ++i;
        if (i >= line.size())
            break;
        size_t j = line.find(',', i);
        if (j == std::string::npos)
            j = line.size();
        const std::string field = line.substr(i, j - i);
        double value;
        if (count >= 7 || !vyplat::parseDouble(field, value) || !std::isfinite(value))
            return false;
        v[count++] = value;
        i = j;
    }
    return count == 7;
}

} // namespace

// The last line that parses wins, and other lines are passed over. The circle is changed only at
// the very end, so a missing file, a read error or a file without a usable line leaves it as it
// was. The numbers are finite but otherwise unchecked.
bool CGeoCircArc3d::fromFile(const CString& path)
{
    const std::string native = vyplat::wideToUtf8(vyplat::forwardSlashes(path.str()));
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return false;
    double best[7];
    bool found = false;
    for (;;) {
        std::string text;
        bool tooLong = false;
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
            if (text.size() < kMaxRecordLine)
                text.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        double v[7];
        // Parsing goes into v and not into best, because a bad line may overwrite some values
        // before it is refused.
        if (!tooLong && parseCircleLine(text, v)) {
            for (int k = 0; k < 7; ++k)
                best[k] = v[k];
            found = true;
        }
        // Tested after the parsing, so a last line without a newline still counts.
        if (c == EOF)
            break;
    }
    // The error flag must be read while the stream is still open.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (!found || readError)
        return false;
    set(CGeoPoint3d(best[0], best[1], best[2]), CGeoVector3d(best[3], best[4], best[5]), best[6]);
    return true;
}

// ---------------------------------------------------------------------------
// The plan circle

CGeoCircArc2d::CGeoCircArc2d(const CGeoPoint2d& centre, double radius) : m_radius(radius)
{
    m_origin = centre;
}

// The height and the normal are dropped and the radius is kept in full, also for a tilted circle.
CGeoCircArc2d::CGeoCircArc2d(const CGeoCircArc3d& circle) : m_radius(circle.radius())
{
    m_origin = CGeoPoint2d(circle.center().x, circle.center().y);
}

CGeoCircArc2d::CGeoCircArc2d(const CGeoCircArc2d& other) : CGeoCurve2d(), m_radius(other.m_radius)
{
    m_origin = other.m_origin;
}

CGeoCircArc2d& CGeoCircArc2d::operator=(const CGeoCircArc2d& other)
{
    if (this != &other) {
        m_origin = other.m_origin;
        m_radius = other.m_radius;
    }
    return *this;
}

CGeoCircArc2d& CGeoCircArc2d::setCenter(const CGeoPoint2d& c)
{
    m_origin = c;
    return *this;
}

CGeoCircArc2d& CGeoCircArc2d::setRadius(double r)
{
    m_radius = r;
    return *this;
}

CGeoCircArc2d& CGeoCircArc2d::set(const CGeoPoint2d& centre, double radius)
{
    m_origin = centre;
    m_radius = radius;
    return *this;
}

} // namespace Vask
