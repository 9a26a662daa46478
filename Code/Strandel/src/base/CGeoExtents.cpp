/*
 * Implements axis-aligned boxes in two and three dimensions, held as a minimum and a maximum
 * corner, with growing, splitting and tolerance-based tests against points and other boxes. A
 * reset box is inverted, its minimum above its maximum, so the first point or box added defines
 * it. Many tests rest on below and above, which treat coordinates closer than the tolerance as
 * equal. The coded box-against-box test asks for inclusion first and then calls meetingCode, which
 * tries separation, contact and a corner probe in that order.
 */
#include "CGeoExtents2d.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vask {

namespace {

// Coordinates equal within t: u == v or |u - v| < t.
inline bool equalWithin(double u, double v, double t) { return u == v || std::fabs(u - v) < t; }
// Strictly less by at least the tolerance. With t = 0.01, 1.995 is not below 2 but 1.98 is. The
// equality test's u == v part keeps identical values equal even when t is 0.
inline bool below(double u, double v, double t) { return !equalWithin(u, v, t) && u < v; }
inline bool above(double u, double v, double t) { return !equalWithin(u, v, t) && u > v; }

// One axis of the contact test: a face of one range lies on the opposite face
// of the other.
inline bool facesMeet(double thisMin, double thisMax, double otherMin, double otherMax, double t)
{
    // Only opposite faces count: the other's maximum on this minimum, or its minimum on this
    // maximum. Two ranges that start at the same value don't meet in this sense.
    return equalWithin(otherMax, thisMin, t) || equalWithin(otherMin, thisMax, t);
}

// The ranges overlap or touch along an axis.
inline bool rangesMeet(double thisMin, double thisMax, double otherMin, double otherMax, double t)
{
    return !below(otherMax, thisMin, t) && !above(otherMin, thisMax, t);
}

// Contact needs one axis where opposite faces coincide and an overlap or touch on each remaining
// axis. [0,1] x [0,1] and [1,2] x [0.5,3] touch through x; moving the second to y from 2 to 3
// breaks it, as the y ranges no longer meet. The arrays must hold N values.
template <int N>
bool contactTest(const double* thisMin, const double* thisMax, const double* otherMin,
                 const double* otherMax, double t)
{
    for (int a = 0; a < N; ++a) {
        if (!facesMeet(thisMin[a], thisMax[a], otherMin[a], otherMax[a], t))
            continue;
        bool others = true;
        for (int b = 0; b < N && others; ++b) {
            if (b != a)
                others = rangesMeet(thisMin[b], thisMax[b], otherMin[b], otherMax[b], t);
        }
        if (others)
            return true;
    }
    return false;
}

// Box against box once neither holds the other: 0 apart (touching counts as
// apart unless `touching`), 1 when they meet, -1 when they are not apart yet
// the corner probe finds no meeting.
template <class Box> int meetingCode(const Box& a, const Box& b, bool touching, const CGeoTol& tol)
{
    // The order matters: contact is asked only of boxes that aren't apart, and the corner probe
    // only of boxes that don't merely touch. A touching pair would pass the probe too, since
    // corners on a face aren't outside, so testing it first would bypass the `touching` flag.
    if (a.isSeparation(b, tol))
        return 0;
    if (a.isContact(b, tol))
        return touching ? 1 : 0;
    if (!a.intersectWith(b, tol))
        return -1;
    return 1;
}

} // namespace

// ---- CGeoExtents2d -----------------------------------------------------------

CGeoExtents2d::CGeoExtents2d() { reset(); }

// The corners are stored as given, without sorting, so the caller has to pass the smaller values
// first.
CGeoExtents2d::CGeoExtents2d(double minX, double minY, double maxX, double maxY)
    : m_min(minX, minY),
      m_max(maxX, maxY)
{
}

CGeoExtents2d::CGeoExtents2d(CGeoPoint2d minPt, CGeoPoint2d maxPt) : m_min(minPt), m_max(maxPt) {}

CGeoExtents2d& CGeoExtents2d::reset()
{
    // These extremes are neutral for min and max: adding (2, 3) to a reset box gives both corners
    // (2, 3).
    m_min.set(DBL_MAX, DBL_MAX);
    m_max.set(-DBL_MAX, -DBL_MAX);
    return *this;
}

CGeoExtents2d& CGeoExtents2d::set(double minX, double minY, double maxX, double maxY)
{
    m_min.set(minX, minY);
    m_max.set(maxX, maxY);
    return *this;
}

CGeoExtents2d& CGeoExtents2d::set(const CGeoPoint2d& minPt, const CGeoPoint2d& maxPt)
{
    m_min = minPt;
    m_max = maxPt;
    return *this;
}

// Each axis is treated alone, so a point can move the minimum, the maximum, both or neither. On a
// reset box it moves both.
CGeoExtents2d& CGeoExtents2d::addPoint(const CGeoPoint2d& p)
{
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y));
    return *this;
}

// Adding a reset box changes nothing, because its extremes lose every comparison with finite
// coordinates.
CGeoExtents2d& CGeoExtents2d::addExt(const CGeoExtents2d& box)
{
    m_min.set(std::min(m_min.x, box.m_min.x), std::min(m_min.y, box.m_min.y));
    m_max.set(std::max(m_max.x, box.m_max.x), std::max(m_max.y, box.m_max.y));
    return *this;
}

CGeoExtents2d& CGeoExtents2d::expandBy(const CGeoVector2d& v) { return expandBy(v.x, v.y); }

// The amounts are total growth, half of it on each side: dx = 2 turns x from 0..10 into -1..11.
// Negative amounts shrink the box and can invert it.
CGeoExtents2d& CGeoExtents2d::expandBy(double dx, double dy)
{
    m_min.set(m_min.x - dx / 2.0, m_min.y - dy / 2.0);
    m_max.set(m_max.x + dx / 2.0, m_max.y + dy / 2.0);
    return *this;
}

// Makes four boxes anchored at the corners, going clockwise from the lower left. At r = 0 they are
// exact quarters; a positive r makes them overlap. With a width of 10 and r = 0.1, hx is 5.5, so
// the left and right boxes share a strip 1 wide.
void CGeoExtents2d::split(CGeoExtents2d out[4], double r) const
{
    const double hx = (m_max.x - m_min.x) * (r + 1.0) / 2.0;
    const double hy = (m_max.y - m_min.y) * (r + 1.0) / 2.0;
    out[0].set(m_min.x, m_min.y, m_min.x + hx, m_min.y + hy);
    out[1].set(m_min.x, m_max.y - hy, m_min.x + hx, m_max.y);
    out[2].set(m_max.x - hx, m_max.y - hy, m_max.x, m_max.y);
    out[3].set(m_max.x - hx, m_min.y, m_max.x, m_min.y + hy);
}

// A point has to clear each side by the tolerance; closer than that, it counts as on the border.
bool CGeoExtents2d::isInside(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    return above(p.x, m_min.x, t) && below(p.x, m_max.x, t) && above(p.y, m_min.y, t) &&
           below(p.y, m_max.y, t);
}

// One axis beyond the tolerance is enough, so a point slightly past a side still isn't outside.
bool CGeoExtents2d::isOutside(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    return below(p.x, m_min.x, t) || above(p.x, m_max.x, t) || below(p.y, m_min.y, t) ||
           above(p.y, m_max.y, t);
}

// The border is whatever the other two tests leave over, a band around the outline and not an
// exact line.
bool CGeoExtents2d::isOn(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return !isInside(p, tol) && !isOutside(p, tol);
}

// Returns -1 inside, 0 on the border and 1 outside.
int CGeoExtents2d::intersectWith(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    if (isInside(p, tol))
        return -1;
    if (isOutside(p, tol))
        return 1;
    return 0;
}

// Sides may coincide, and the other box may stick out by less than the tolerance. Two equal boxes
// therefore include each other.
bool CGeoExtents2d::isInclusion(const CGeoExtents2d& o, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    return !below(o.m_min.x, m_min.x, t) && !below(o.m_min.y, m_min.y, t) &&
           !above(o.m_max.x, m_max.x, t) && !above(o.m_max.y, m_max.y, t);
}

bool CGeoExtents2d::isInclusionBy(const CGeoExtents2d& other, const CGeoTol& tol) const
{
    return other.isInclusion(*this, tol);
}

// A gap on a single axis is enough. Boxes that touch, or whose gap is smaller than the tolerance,
// aren't separate.
bool CGeoExtents2d::isSeparation(const CGeoExtents2d& o, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    return below(o.m_max.x, m_min.x, t) || above(o.m_min.x, m_max.x, t) ||
           below(o.m_max.y, m_min.y, t) || above(o.m_min.y, m_max.y, t);
}

bool CGeoExtents2d::isContact(const CGeoExtents2d& o, const CGeoTol& tol) const
{
    const double tmin[2] = {m_min.x, m_min.y}, tmax[2] = {m_max.x, m_max.y};
    const double omin[2] = {o.m_min.x, o.m_min.y}, omax[2] = {o.m_max.x, o.m_max.y};
    return contactTest<2>(tmin, tmax, omin, omax, tol.equalPoint());
}

// Probes corners only: the boxes count as meeting when at least one corner of either is not
// outside the other. Crossing bars such as [0,10] x [4,6] and [4,6] x [0,10] have no such corner,
// so the result is false, and the coded overload reports that as -1.
bool CGeoExtents2d::intersectWith(const CGeoExtents2d& o, const CGeoTol& tol) const
{
    auto allOutside = [&tol](const CGeoExtents2d& box, const CGeoExtents2d& of) {
        const CGeoPoint2d corners[4] = {of.m_min, CGeoPoint2d(of.m_max.x, of.m_min.y), of.m_max,
                                        CGeoPoint2d(of.m_min.x, of.m_max.y)};
        for (const CGeoPoint2d& c : corners) {
            if (!box.isOutside(c, tol))
                return false;
        }
        return true;
    };
    return !(allOutside(*this, o) && allOutside(o, *this));
}

// Returns 2 when this box holds the other, 3 when the other holds this one, and meetingCode's
// result otherwise. Equal boxes satisfy both inclusions and give 2, because that test comes first.
int CGeoExtents2d::intersectWith(const CGeoExtents2d& o, bool touching, const CGeoTol& tol) const
{
    if (isInclusion(o, tol))
        return 2;
    if (isInclusionBy(o, tol))
        return 3;
    return meetingCode(*this, o, touching, tol);
}

bool CGeoExtents2d::isEqualTo(const CGeoExtents2d& o, const CGeoTol& tol) const
{
    return m_min.isEqualTo(o.m_min, tol) && m_max.isEqualTo(o.m_max, tol);
}

// ---- CGeoExtents3d -----------------------------------------------------------

CGeoExtents3d::CGeoExtents3d() { reset(); }

CGeoExtents3d::CGeoExtents3d(double minX, double minY, double minZ, double maxX, double maxY,
                             double maxZ)
    : m_min(minX, minY, minZ),
      m_max(maxX, maxY, maxZ)
{
}

CGeoExtents3d::CGeoExtents3d(const CGeoPoint3d& minPt, const CGeoPoint3d& maxPt)
    : m_min(minPt),
      m_max(maxPt)
{
}

// As in the plane, the inverted state is what isValid rejects and what the first added point
// replaces.
CGeoExtents3d& CGeoExtents3d::reset()
{
    m_min.set(DBL_MAX, DBL_MAX, DBL_MAX);
    m_max.set(-DBL_MAX, -DBL_MAX, -DBL_MAX);
    return *this;
}

CGeoExtents3d& CGeoExtents3d::set(double minX, double minY, double minZ, double maxX, double maxY,
                                  double maxZ)
{
    m_min.set(minX, minY, minZ);
    m_max.set(maxX, maxY, maxZ);
    return *this;
}

CGeoExtents3d& CGeoExtents3d::set(const CGeoPoint3d& minPt, const CGeoPoint3d& maxPt)
{
    m_min = minPt;
    m_max = maxPt;
    return *this;
}

// Indices 0 to 2 address the minimum's x, y and z, and 3 to 5 the maximum's; i = 4 writes the
// maximum y. Other indices are ignored without a report.
CGeoExtents3d& CGeoExtents3d::set(int i, double v)
{
    if (i >= 0 && i <= 2)
        m_min[static_cast<unsigned>(i)] = v;
    else if (i >= 3 && i <= 5)
        m_max[static_cast<unsigned>(i - 3)] = v;
    return *this;
}

// The vector is resized to 8 and overwritten. The four corners at the lower z come first,
// counterclockwise seen from above, then the upper four in the same order, so corner i + 4 lies
// directly above corner i.
void CGeoExtents3d::get(std::vector<CGeoPoint3d>& corners) const
{
    corners.resize(8);
    const double zs[2] = {m_min.z, m_max.z};
    for (int layer = 0; layer < 2; ++layer) {
        const double zz = zs[layer];
        corners[4 * layer + 0].set(m_min.x, m_min.y, zz);
        corners[4 * layer + 1].set(m_max.x, m_min.y, zz);
        corners[4 * layer + 2].set(m_max.x, m_max.y, zz);
        corners[4 * layer + 3].set(m_min.x, m_max.y, zz);
    }
}

CGeoPoint3d CGeoExtents3d::centrePoint() const
{
    return CGeoPoint3d((m_min.x + m_max.x) / 2.0, (m_min.y + m_max.y) / 2.0,
                       (m_min.z + m_max.z) / 2.0);
}

// A box of zero thickness, such as one made from a single point, is valid; a reset box isn't.
bool CGeoExtents3d::isValid() const
{
    return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z;
}

CGeoExtents3d& CGeoExtents3d::addPoint(const CGeoPoint3d& p)
{
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
    return *this;
}

CGeoExtents3d& CGeoExtents3d::addExt(const CGeoExtents3d& box)
{
    m_min.set(std::min(m_min.x, box.m_min.x), std::min(m_min.y, box.m_min.y),
              std::min(m_min.z, box.m_min.z));
    m_max.set(std::max(m_max.x, box.m_max.x), std::max(m_max.y, box.m_max.y),
              std::max(m_max.z, box.m_max.z));
    return *this;
}

CGeoExtents3d& CGeoExtents3d::expandBy(const CGeoVector3d& v) { return expandBy(v.x, v.y, v.z); }

CGeoExtents3d& CGeoExtents3d::expandBy(double dx, double dy, double dz)
{
    m_min.set(m_min.x - dx / 2.0, m_min.y - dy / 2.0, m_min.z - dz / 2.0);
    m_max.set(m_max.x + dx / 2.0, m_max.y + dy / 2.0, m_max.z + dz / 2.0);
    return *this;
}

// Works like the planar split with a third axis. The layers run from the top down: out[0] to
// out[3] have the higher z range, out[4] to out[7] the lower one.
void CGeoExtents3d::split(CGeoExtents3d out[8], double r) const
{
    const double hx = (m_max.x - m_min.x) * (r + 1.0) / 2.0;
    const double hy = (m_max.y - m_min.y) * (r + 1.0) / 2.0;
    const double hz = (m_max.z - m_min.z) * (r + 1.0) / 2.0;
    const double zLow[2] = {m_max.z - hz, m_min.z};
    const double zHigh[2] = {m_max.z, m_min.z + hz};
    for (int layer = 0; layer < 2; ++layer) {
        CGeoExtents3d* o = out + 4 * layer;
        o[0].set(m_min.x, m_min.y, zLow[layer], m_min.x + hx, m_min.y + hy, zHigh[layer]);
        o[1].set(m_min.x, m_max.y - hy, zLow[layer], m_min.x + hx, m_max.y, zHigh[layer]);
        o[2].set(m_max.x - hx, m_max.y - hy, zLow[layer], m_max.x, m_max.y, zHigh[layer]);
        o[3].set(m_max.x - hx, m_min.y, zLow[layer], m_max.x, m_min.y + hy, zHigh[layer]);
    }
}

// Each side moves out by half the difference of the half sizes, so the centre stays in place. A
// size of 4 against 8 gives h = |2 - 4| / 2 = 1 and a new size of 6. The other box's position has
// no influence.
CGeoExtents3d& CGeoExtents3d::average(const CGeoExtents3d& other)
{
    for (unsigned a = 0; a < 3; ++a) {
        const double size = m_max[a] - m_min[a];
        const double otherSize = other.m_max[a] - other.m_min[a];
        const double h = std::fabs(size / 2.0 - otherSize / 2.0) / 2.0;
        m_min[a] -= h;
        m_max[a] += h;
    }
    return *this;
}

// Only x and y are treated as in average; along z the result spans both boxes, so the other's
// height range does count here.
CGeoExtents3d& CGeoExtents3d::average2D(const CGeoExtents3d& other)
{
    for (unsigned a = 0; a < 2; ++a) {
        const double size = m_max[a] - m_min[a];
        const double otherSize = other.m_max[a] - other.m_min[a];
        const double h = std::fabs(size / 2.0 - otherSize / 2.0) / 2.0;
        m_min[a] -= h;
        m_max[a] += h;
    }
    m_min.z = std::min(m_min.z, other.m_min.z);
    m_max.z = std::max(m_max.z, other.m_max.z);
    return *this;
}

CGeoExtents3d& CGeoExtents3d::transformBy(const CGeoMatrix3d& m)
{
    // An inverted box has no meaningful corners: transforming its extremes would turn an empty box
    // into a huge one.
    if (!isValid())
        return *this;
    std::vector<CGeoPoint3d> corners;
    get(corners);
    // The corners have to be taken before this reset. All eight are needed, as a rotation can make
    // any of them the new extreme. The result stays axis-aligned and can grow: a unit cube turned
    // 45 degrees about z becomes about 1.414 wide in x and y.
    reset();
    for (CGeoPoint3d& c : corners)
        addPoint(c.transformBy(m));
    return *this;
}

// Uses the global tolerance, as no tolerance parameter is offered, and the point has to clear each
// face by more than it.
bool CGeoExtents3d::isInside(const CGeoPoint3d& p) const
{
    const double t = CGeoContext::gTol.equalPoint();
    return p.x - m_min.x > t && p.y - m_min.y > t && p.z - m_min.z > t && m_max.x - p.x > t &&
           m_max.y - p.y > t && m_max.z - p.z > t;
}

bool CGeoExtents3d::isOutside(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    return below(p.x, m_min.x, t) || above(p.x, m_max.x, t) || below(p.y, m_min.y, t) ||
           above(p.y, m_max.y, t) || below(p.z, m_min.z, t) || above(p.z, m_max.z, t);
}

bool CGeoExtents3d::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return !isInside(p) && !isOutside(p, tol);
}

// Uses the planar codes: -1 inside, 0 on the surface, 1 outside.
int CGeoExtents3d::intersectWith(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    if (isInside(p))
        return -1;
    if (isOutside(p, tol))
        return 1;
    return 0;
}

// Both corners must be strictly inside, so a box that shares a face with this one isn't included.
// This is stricter than the planar version, which lets sides coincide.
bool CGeoExtents3d::isInclusion(const CGeoExtents3d& other) const
{
    return isInside(other.m_min) && isInside(other.m_max);
}

bool CGeoExtents3d::isInclusionBy(const CGeoExtents3d& other) const
{
    return other.isInside(m_min) && other.isInside(m_max);
}

// The first axis with a gap settles it; the boxes have to overlap or touch on all three to give
// false.
bool CGeoExtents3d::isSeparation(const CGeoExtents3d& o, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    for (unsigned a = 0; a < 3; ++a) {
        if (below(o.m_max[a], m_min[a], t) || above(o.m_min[a], m_max[a], t))
            return true;
    }
    return false;
}

bool CGeoExtents3d::isContact(const CGeoExtents3d& o, const CGeoTol& tol) const
{
    const double tmin[3] = {m_min.x, m_min.y, m_min.z}, tmax[3] = {m_max.x, m_max.y, m_max.z};
    const double omin[3] = {o.m_min.x, o.m_min.y, o.m_min.z};
    const double omax[3] = {o.m_max.x, o.m_max.y, o.m_max.z};
    return contactTest<3>(tmin, tmax, omin, omax, tol.equalPoint());
}

// Probes four corners of each box, two at the lower z and two at the upper, and calls the boxes
// meeting when one of them isn't outside the other box.
bool CGeoExtents3d::intersectWith(const CGeoExtents3d& o, const CGeoTol& tol) const
{
    auto allOutside = [&tol](const CGeoExtents3d& box, const CGeoExtents3d& of) {
        const CGeoPoint3d corners[4] = {of.m_min, CGeoPoint3d(of.m_max.x, of.m_min.y, of.m_min.z),
                                        of.m_max, CGeoPoint3d(of.m_min.x, of.m_max.y, of.m_max.z)};
        for (const CGeoPoint3d& c : corners) {
            if (!box.isOutside(c, tol))
                return false;
        }
        return true;
    };
    return !(allOutside(*this, o) && allOutside(o, *this));
}

// Uses the planar codes, but equal boxes differ: with the strict inclusion tests, two identical
// unit cubes pass neither and reach meetingCode, which gives 1.
int CGeoExtents3d::intersectWith(const CGeoExtents3d& o, bool touching, const CGeoTol& tol) const
{
    if (isInclusion(o))
        return 2;
    if (isInclusionBy(o))
        return 3;
    return meetingCode(*this, o, touching, tol);
}

// Compares corner with corner, so two reset boxes are judged by their stored extremes like any
// other pair.
bool CGeoExtents3d::isEqualTo(const CGeoExtents3d& o, const CGeoTol& tol) const
{
    return m_min.isEqualTo(o.m_min, tol) && m_max.isEqualTo(o.m_max, tol);
}

} // namespace Vask
