/*
 * Handles straight entities in space given by a start and an end point, where the runtime class
 * decides whether the pair means a line, a segment or a ray. Distances and predicates build on the
 * two points and branch on that kind where the extent matters; the meeting point and the mutual
 * position rest on the predicates. Assignment, reversal, transformation, reading and overlap all
 * change points through setPoints, which keeps a ray's stored vector in step for its box test. The
 * points can also be written to and read from a text record of two lines.
 */
#include "CGeoLine3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoLinearCommon.h"
#include "GeoPath.h"
#include "GeoPrecision.h"

#include "vyplat/Locale.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoLine3d, CObject)
VASK_IMPLEMENT_DYNCREATE(CGeoLineSeg3d, CObject)
VASK_IMPLEMENT_DYNCREATE(CGeoRay3d, CObject)

const CGeoLine3d CGeoLine3d::kXAxis(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0));
const CGeoLine3d CGeoLine3d::kYAxis(CGeoPoint3d(0, 0, 0), CGeoPoint3d(0, 1, 0));
const CGeoLine3d CGeoLine3d::kZAxis(CGeoPoint3d(0, 0, 0), CGeoPoint3d(0, 0, 1));

namespace {

// Appends x, y, z with 15 decimals in the C locale, then CR LF.
void appendPointLine(std::string& out, const CGeoPoint3d& p)
{
    const double c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, c[i], std::chars_format::fixed, 15);
        if (r.ec == std::errc())
            out.append(buf, r.ptr);
        else
            out += "0.000000000000000";
        out += i < 2 ? "," : "\r\n";
    }
}

// Three fields of at most ~330 characters each ("%.15f" of the largest double).
constexpr size_t kMaxRecordLine = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits a record line at commas (runs of commas count as one), trims each
// field and converts it like the C library does (longest valid prefix, 0 for
// none), always in the C locale. True when the line has exactly three fields.
bool parsePointLine(const std::string& line, CGeoPoint3d& p)
{
    double v[3];
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        // Empty fields vanish with the run of commas: "1,,2, 3 " yields 1, 2 and 3. A field of
        // blanks still counts and converts to 0, so "1, ,2" is read as (1, 0, 2).
        while (i < line.size() && line[i] == ',')
            ++i;
        if (i >= line.size())
            break;
        size_t j = line.find(',', i);
        if (j == std::string::npos)
            j = line.size();
        size_t b = i, e = j;
        while (b < e && isBlank(line[b]))
            ++b;
        while (e > b && isBlank(line[e - 1]))
            --e;
        // Counting goes on past three so that a longer line is rejected, while this test keeps the
        // writes inside `v`.
        if (count < 3) {
            std::string field = line.substr(b, e - b);
            v[count] = vyplat::c_strtod(field.c_str(), nullptr);
        }
        ++count;
        i = j;
    }
    if (count != 3)
        return false;
    p.set(v[0], v[1], v[2]);
    return true;
}

std::string nativePath(const CString& path)
{
    return vyplat::wideToUtf8(vyplat::forwardSlashes(path.str()));
}

} // namespace

// ---------------------------------------------------------------------------
// Kind, points and simple changes

CGeoLinearEnt3d::Kind CGeoLinearEnt3d::kind() const
{
    if (IsKindOf(CGeoLine3d::GetThisClass()))
        return kLine;
    if (IsKindOf(CGeoLineSeg3d::GetThisClass()))
        return kSegment;
    if (IsKindOf(CGeoRay3d::GetThisClass()))
        return kRay;
    return kOther;
}

// Taken by value because reverse() passes the entity's own points crossed over; with references
// the first assignment would overwrite the value needed by the second.
void CGeoLinearEnt3d::setPoints(CGeoPoint3d s, CGeoPoint3d e)
{
    m_start = s;
    m_end = e;
    if (kind() == kRay)
        static_cast<CGeoRay3d*>(this)->m_vector = m_end - m_start;
}

CGeoVector3d CGeoLinearEnt3d::unitDirection() const { return linear::normalized(m_end - m_start); }

CGeoLinearEnt3d& CGeoLinearEnt3d::operator=(const CGeoLinearEnt3d& other)
{
    if (this != &other)
        setPoints(other.m_start, other.m_end);
    return *this;
}

CGeoVector3d CGeoLinearEnt3d::direction() { return unitDirection(); }

void CGeoLinearEnt3d::reverse() { setPoints(m_end, m_start); }

CGeoLinearEnt3d& CGeoLinearEnt3d::transformBy(const CGeoMatrix3d& m)
{
    CGeoPoint3d s, e;
    s.setToProduct(m, m_start);
    e.setToProduct(m, m_end);
    setPoints(s, e);
    return *this;
}

// ---------------------------------------------------------------------------
// Text record

bool CGeoLinearEnt3d::exportFile(const CString& path) const
{
    CString folder = folderOfPath(path);
    if (!folder.IsEmpty())
        createDirectories(folder);
    FILE* f = std::fopen(nativePath(path).c_str(), "w+b");
    if (!f)
        return false;
    std::string text;
    appendPointLine(text, m_start);
    appendPointLine(text, m_end);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
}

bool CGeoLinearEnt3d::fromFile(const CString& path)
{
    FILE* f = std::fopen(nativePath(path).c_str(), "rb");
    if (!f)
        return true;
    // Starting from the present points means that a missing or malformed line leaves its point as
    // it was: a good first line and a bad second one give a new start with the old end.
    CGeoPoint3d s = m_start, e = m_end;
    for (int line = 0; line < 2; ++line) {
        // One line; a line longer than any record line can be is malformed
        // and its excess is skipped, not stored.
        std::string text;
        bool tooLong = false;
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
            if (text.size() < kMaxRecordLine)
                text.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        if (!text.empty() && text.back() == '\r') // CR LF line end, as text mode reads it
            text.pop_back();
        CGeoPoint3d p;
        if (!tooLong && parsePointLine(text, p))
            (line == 0 ? s : e) = p;
        // Tested after parsing, so that a last line without a line end still counts.
        if (c == EOF)
            break;
    }
    std::fclose(f);
    setPoints(s, e);
    return true;
}

// ---------------------------------------------------------------------------
// Predicates

bool CGeoLinearEnt3d::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double eqP = tol.equalPoint();
    switch (kind()) {
    case kLine:
        return std::fabs(distanceTo(p)) < eqP;
    case kSegment: {
        const double d1 = m_start.distanceTo(p);
        const double d2 = m_end.distanceTo(p);
        const double len = m_start.distanceTo(m_end);
        if (!(std::fabs(d1 + d2 - len) < eqP))
            return false;
        CGeoExtents3d box(std::fmin(m_start.x, m_end.x), std::fmin(m_start.y, m_end.y),
                          std::fmin(m_start.z, m_end.z), std::fmax(m_start.x, m_end.x),
                          std::fmax(m_start.y, m_end.y), std::fmax(m_start.z, m_end.z));
        if (box.isOutside(p, tol))
            return false;
        return std::fabs(distanceTo(p)) < eqP;
    }
    case kRay:
        return std::fabs(distanceTo(p)) < eqP && linear::aheadOnRay(m_start, m_end, p);
    default:
        return false;
    }
}

bool CGeoLinearEnt3d::isOnEndpoint(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return m_start.isEqualTo(p, tol) || m_end.isEqualTo(p, tol);
}

bool CGeoLinearEnt3d::isParallelTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    return linear::parallelDirections(unitDirection(), e.unitDirection(), tol.equalVector());
}

bool CGeoLinearEnt3d::isPerpendicularTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    return linear::perpendicularDirections(unitDirection(), e.unitDirection(), tol.equalVector());
}

bool CGeoLinearEnt3d::isColinearTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    if (!isParallelTo(e, tol))
        return false;
    // The line through both points stands in for this entity, so its extent does not matter:
    // (0,0,0)-(1,0,0) and (2,0,0)-(3,0,0) are colinear though apart.
    return CGeoLine3d(m_start, m_end).isOn(e.m_start, tol);
}

bool CGeoLinearEnt3d::isCoplanarTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    // Three edges leaving m_end span a volume that vanishes when the four points share a plane.
    // For (0,0,0)-(1,0,0) and (0,0,1)-(0,1,1) the triple product is -1, so they are not coplanar.
    const CGeoVector3d a = m_end - m_start;
    const CGeoVector3d b = m_end - e.m_start;
    const CGeoVector3d c = m_end - e.m_end;
    // The triple product is a volume: rounding the four points by `slack`
    // each can change it by up to 2 slack times the sum of the pairwise
    // products of the edge lengths, which far from the origin dwarfs the
    // vector tolerance. Near the origin the allowance is negligible.
    const double slack = precision::roundingSlack({m_start, m_end, e.m_start, e.m_end});
    const double la = a.length(), lb = b.length(), lc = c.length();
    const double allowance = 2.0 * slack * (la * lb + lb * lc + lc * la);
    return std::fabs(a.dotProduct(b.crossProduct(c))) < tol.equalVector() + allowance;
}

// ---------------------------------------------------------------------------
// Measures

double CGeoLinearEnt3d::distanceTo(const CGeoPoint3d& p) const
{
    const CGeoVector3d w = p - m_start;
    const Kind k = kind();
    if (k == kSegment || k == kRay) {
        double dist, t;
        if (linear::distanceBeyondEnds(m_start, m_end, p, k == kSegment, dist, t))
            return dist;
        return (w - (m_end - m_start) * t).length();
    }
    return unitDirection().crossProduct(w).length();
}

double CGeoLinearEnt3d::distanceTo(const CGeoLinearEnt3d& e) const
{
    const CGeoVector3d ua = unitDirection();
    const CGeoVector3d ub = e.unitDirection();
    const CGeoVector3d n = ua.crossProduct(ub);
    const double m = n.length();
    if (m <= CGeoContext::gTol.equalPoint())
        return distanceTo(e.m_start);
    // Projects a link between the carriers onto their common normal. Any point of e's carrier
    // would do, as it runs square to n: the x axis and (0,0,1)-(0,1,1) give n = (0,0,1) and a
    // distance of 1.
    return std::fabs((e.m_end - m_start).dotProduct(n)) / m;
}

double CGeoLinearEnt3d::distanceTo(const CGeoLinearEnt3d& e, CGeoPoint3d& p, CGeoPoint3d& q) const
{
    const CGeoVector3d ua = unitDirection();
    const CGeoVector3d ub = e.unitDirection();
    const CGeoVector3d n = ua.crossProduct(ub);
    const double m = n.length();
    // Parallel carriers have no single pair of nearest points; their distance
    // is that of e's start from this entity.
    if (m <= CGeoContext::gTol.equalPoint())
        return distanceTo(e.m_start);
    const double d = std::fabs((e.m_end - m_start).dotProduct(n)) / m;
    // Coplanar entities leave p and q unwritten, as parallel ones do above; a caller can rely on
    // them only for skew entities.
    if (isCoplanarTo(e, CGeoContext::gTol))
        return d;
    const CGeoVector3d w = e.m_start - m_start;
    const double c = ub.dotProduct(ua);
    const double e1 = ub.dotProduct(w);
    const double e2 = ua.dotProduct(w);
    // s and t make the link from p to q square to both directions. The divisor is minus the
    // squared sine of the angle, nonzero once parallels are out. With ua = (1,0,0), ub = (0,1,0)
    // and w = (2,0,1), s = (0 - 2) / -1 = 2 and t = 0, and p and q lie 1 apart in z.
    const double s = (e1 * c - e2) / (c * c - 1.0);
    const double t = s * c - e1;
    p = m_start + ua * s;
    q = e.m_start + ub * t;
    return d;
}

CGeoPoint3d CGeoLinearEnt3d::foot(const CGeoPoint3d& p)
{
    const CGeoVector3d d = m_start - m_end;
    const double eqP = CGeoContext::gTol.equalPoint();
    if (std::fabs(d.x) < eqP && std::fabs(d.y) < eqP && std::fabs(d.z) < eqP)
        return m_start;
    // The foot on the carrier, which can lie beyond the ends. d points from end to start, but it
    // enters twice and its sign cancels: for (0,0,0)-(2,0,0) and p = (1,5,0) the factor is -2/4
    // and the foot is (1,0,0).
    return m_start + d * ((p - m_start).dotProduct(d) / d.lengthSqrd());
}

CGeoPoint3d CGeoLinearEnt3d::closestPointTo(const CGeoPoint3d& p)
{
    switch (kind()) {
    case kSegment:
        return m_end.distanceTo(p) > m_start.distanceTo(p) ? m_start : m_end;
    case kRay:
        return m_start;
    default:
        return CGeoPoint3d(0, 0, 0);
    }
}

bool CGeoLinearEnt3d::intersectWith(const CGeoLinearEnt3d& e, CGeoPoint3d& point,
                                    const CGeoTol& tol) const
{
    const CGeoVector3d ua = unitDirection();
    const CGeoVector3d ub = e.unitDirection();
    const CGeoVector3d n = ua.crossProduct(ub);
    if (n.length() < tol.equalPoint())
        return false;
    const CGeoVector3d m = ub.crossProduct(ua);
    const double n2 = n.lengthSqrd();
    const double m2 = m.lengthSqrd();
    const CGeoPoint3d& a0 = m_start;
    const CGeoPoint3d& a1 = m_end;
    const CGeoPoint3d& b0 = e.m_start;
    const CGeoPoint3d& b1 = e.m_end;
    // Each carrier's crossing is worked out twice, from its start and from its end. For
    // (0,0,0)-(4,0,0) and (1,-1,0)-(1,1,0), t1 = 1 counted forward from a0 and t3 = 3 counted back
    // from a1 both give (1,0,0).
    const double t1 = (b0 - a0).crossProduct(ub).dotProduct(n) / n2;
    const double t2 = (a0 - b0).crossProduct(ua).dotProduct(m) / m2;
    const double t3 = (b1 - a1).crossProduct(-ub).dotProduct(n) / n2;
    const double t4 = (a1 - b1).crossProduct(-ua).dotProduct(m) / m2;
    const CGeoPoint3d p1 = a0 + ua * t1;
    const CGeoPoint3d p2 = b0 + ub * t2;
    const CGeoPoint3d p3 = a1 - ua * t3;
    const CGeoPoint3d p4 = b1 - ub * t4;
    // The average is written before it is tested, so `point` changes even if the result is false.
    // For skew carriers it lies midway between them, and the isOn tests reject it once half the
    // gap reaches the widened tolerance.
    point.set((p1.x + p2.x + p3.x + p4.x) * 0.25, (p1.y + p2.y + p3.y + p4.y) * 0.25,
              (p1.z + p2.z + p3.z + p4.z) * 0.25);
    // Far from the world origin the rounding of the point's coordinates alone
    // can put it off both carriers by more than the point tolerance.
    const double slack = precision::roundingSlack({a0, a1, b0, b1, point});
    const CGeoTol onTol = precision::widened(tol, slack);
    // isOn honours each kind, so carriers crossing outside a segment or behind a ray's start do
    // not count.
    return isOn(point, onTol) && e.isOn(point, onTol);
}

_Geo_Ubiety_Enum CGeoLinearEnt3d::ubietyAbout(const CGeoLinearEnt3d& e, const CGeoTol& tol)
{
    if (!isCoplanarTo(e, tol))
        return GEO_UBIETY_SKEW;
    // Colinear entities are parallel too, so they have to be caught first.
    if (isColinearTo(e, tol))
        return GEO_UBIETY_COINCIDE;
    if (isParallelTo(e, tol))
        return GEO_UBIETY_PARALLEL;
    if (kind() == kLine && e.kind() == kLine && isPerpendicularTo(e, tol))
        return GEO_UBIETY_INTERSECT;
    CGeoPoint3d scratch;
    if (intersectWith(e, scratch, tol))
        return GEO_UBIETY_INTERSECT;
    return GEO_UBIETY_NONE;
}

bool CGeoLinearEnt3d::overlap(const CGeoLinearEnt3d& e, CGeoLinearEnt3d& common,
                              const CGeoTol& tol) const
{
    const CGeoPoint3d &as = m_start, &ae = m_end, &bs = e.m_start, &be = e.m_end;
    linear::EndContacts k;
    if (!linear::collinearContacts(*this, as, ae, e, bs, be, tol, k) || (!k.contained && !k.shared))
        return false;

    CGeoPoint3d s = common.m_start, t = common.m_end;
    if (k.aStartOnB && k.aEndOnB) {
        s = as;
        t = ae;
    } else if (k.bStartOnA && k.bEndOnA) {
        s = bs;
        t = be;
    }
    // An end of this entity on e, paired with an end of e on this entity at
    // another point: the stretch between them (the end of this entity last
    // found wins).
    const CGeoTol& g = CGeoContext::gTol;
    auto pairWithEndOfE = [&](const CGeoPoint3d& x) {
        // With this entity (0,0,0)-(2,0,0) and e (1,0,0)-(3,0,0), the end of this one lies on e
        // and e's start on this one, giving s = (2,0,0) and t = (1,0,0). Ends at the same point
        // are passed over, since the stretch between them would have no length.
        if (k.bStartOnA && !x.isEqualTo(bs, g)) {
            s = x;
            t = bs;
        } else if (k.bEndOnA && !x.isEqualTo(be, g)) {
            s = x;
            t = be;
        }
    };
    if (k.aStartOnB)
        pairWithEndOfE(as);
    if (k.aEndOnB)
        pairWithEndOfE(ae);
    // Unit vectors of the same direction differ by about 0, opposite ones by 2. The swap makes the
    // common stretch run the way this entity does: in the case above, from (1,0,0) to (2,0,0).
    if ((linear::normalized(t - s) - linear::normalized(ae - as)).length() >= tol.equalVector())
        std::swap(s, t);
    common.setPoints(s, t);
    return true;
}

// ---------------------------------------------------------------------------
// Ray

bool CGeoRay3d::isIntersectWith(const CGeoExtents3d& box) const
{
    const double o[3] = {m_start.x, m_start.y, m_start.z};
    const double v[3] = {m_vector.x, m_vector.y, m_vector.z};
    const CGeoPoint3d& lo = box.minPoint();
    const CGeoPoint3d& hi = box.maxPoint();
    const double l[3] = {lo.x, lo.y, lo.z};
    const double h[3] = {hi.x, hi.y, hi.z};
    double tmin = -DBL_MAX, tmax = DBL_MAX;
    const double eqP = CGeoContext::gTol.equalPoint();
    for (int k = 0; k < 3; ++k) {
        // A box with a minimum above its maximum (the empty box among them)
        // holds no point for the ray to meet.
        if (l[k] > h[k])
            return false;
        if (std::fabs(v[k]) < eqP && (o[k] < l[k] || o[k] > h[k]))
            return false;
        // With v[k] = 0 and a start between the faces the quotients are infinite and set no bound.
        // A start on a face gives 0/0, a NaN, which fmax and fmin pass over in favour of the other
        // operand.
        double t1 = (l[k] - o[k]) / v[k];
        double t2 = (h[k] - o[k]) / v[k];
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::fmax(tmin, t1);
        tmax = std::fmin(tmax, t2);
        // The ray is inside the box where the ranges of t for the three axes overlap, and a range
        // wholly below zero lies behind the start. From the origin along (1,1,0), a box from
        // (2,1,-1) to (4,3,1) gives 2..4 and 1..3, hence 2..3: a hit.
        if (tmin > tmax || tmax < 0.0)
            return false;
    }
    return true;
}

} // namespace Vask
