// The segment's own operations: measures, equality, containment, merging and
// subdivision.
#include "CGeoSegment3d.h"
#include "GeoLinearCommon.h"

#include <cmath>

namespace Vask {

CGeoLineSeg3d::CGeoLineSeg3d(const CGeoLine3d& line)
    : CGeoLinearEnt3d(static_cast<const CGeoLinearEnt3d&>(line))
{
}

double CGeoLineSeg3d::length() const { return (m_end - m_start).length(); }

CGeoPoint3d CGeoLineSeg3d::midPoint()
{
    return CGeoPoint3d((m_start.x + m_end.x) * 0.5, (m_start.y + m_end.y) * 0.5,
                       (m_start.z + m_end.z) * 0.5);
}

CGeoExtents3d CGeoLineSeg3d::extents()
{
    // Taking the lesser and greater value per coordinate makes the box independent of the
    // segment's direction.
    return CGeoExtents3d(std::fmin(m_start.x, m_end.x), std::fmin(m_start.y, m_end.y),
                         std::fmin(m_start.z, m_end.z), std::fmax(m_start.x, m_end.x),
                         std::fmax(m_start.y, m_end.y), std::fmax(m_start.z, m_end.z));
}

bool CGeoLineSeg3d::operator==(const CGeoLineSeg3d& other) const
{
    return isEqualTo(other, CGeoContext::gTol);
}

// Direction counts here: a segment and its reverse are unequal. isCoincidenceTo accepts both
// orders.
bool CGeoLineSeg3d::isEqualTo(const CGeoLineSeg3d& other, const CGeoTol& tol) const
{
    return m_start.isEqualTo(other.m_start, tol) && m_end.isEqualTo(other.m_end, tol);
}

bool CGeoLineSeg3d::isCoincidenceTo(const CGeoLineSeg3d& other, const CGeoTol& tol) const
{
    return (m_start.isEqualTo(other.m_start, tol) && m_end.isEqualTo(other.m_end, tol)) ||
           (m_start.isEqualTo(other.m_end, tol) && m_end.isEqualTo(other.m_start, tol));
}

bool CGeoLineSeg3d::isCanLinkTo(const CGeoLineSeg3d& other, const CGeoTol& tol) const
{
    return m_end.isEqualTo(other.m_start, tol) || m_end.isEqualTo(other.m_end, tol) ||
           m_start.isEqualTo(other.m_start, tol) || m_start.isEqualTo(other.m_end, tol);
}

bool CGeoLineSeg3d::isContainTo(const CGeoLineSeg3d& other, const CGeoTol& tol) const
{
    CGeoLineSeg3d common;
    if (!overlap(other, common, tol))
        return false;
    // An overlap shrunk to a point is no containment. This check uses the global tolerance, not
    // tol.
    if (common.m_start.isEqualTo(common.m_end, CGeoContext::gTol))
        return false;
    return (common.m_end - common.m_start).length() < length();
}

bool CGeoLineSeg3d::merge(const CGeoLineSeg3d& other, const CGeoTol& tol)
{
    // Copies of the four ends, so the cases below work on fixed values until setPoints stores the
    // result.
    const CGeoPoint3d as = m_start, ae = m_end, bs = other.m_start, be = other.m_end;
    linear::EndContacts k;
    if (!linear::collinearContacts(*this, as, ae, other, bs, be, tol, k))
        return false;
    const bool a = k.aStartOnB, b = k.aEndOnB, c = k.bStartOnA, d = k.bEndOnA;
    const CGeoTol& g = CGeoContext::gTol;

    CGeoPoint3d p, q;
    // With no contact beyond a common tip, the union runs between the two ends that do not touch.
    // Which pair touches is decided with the global tolerance, and if none does the merge is
    // refused.
    if (!k.contained && !k.shared) {
        // Only end to end.
        if (as.isEqualTo(bs, g)) {
            p = be;
            q = ae;
        } else if (as.isEqualTo(be, g)) {
            p = bs;
            q = ae;
        } else if (ae.isEqualTo(bs, g)) {
            p = as;
            q = be;
        } else if (ae.isEqualTo(be, g)) {
            p = as;
            q = bs;
        } else {
            return false;
        }
    } else if (a && c && !as.isEqualTo(bs, g)) {
        // Each branch here handles one end of either segment lying on the other, so the two
        // remaining ends bound the union. With this running 4 to 10 and other 6 to 0, both starts
        // are inside, leaving p = 10 and q = 0.
        p = ae;
        q = be;
    } else if (a && d && !as.isEqualTo(be, g)) {
        p = bs;
        q = ae;
    } else if (b && c && !ae.isEqualTo(bs, g)) {
        p = as;
        q = be;
    } else if (b && d && !ae.isEqualTo(be, g)) {
        p = as;
        q = bs;
    } else {
        return false;
    }

    // The merged segment must keep this segment's direction. Equal unit vectors differ by about 0
    // and opposite ones by 2, so in the case of p = 10, q = 0 against a direction from 4 to 10 the
    // ends are swapped and 0 to 10 is stored.
    CGeoVector3d dq = q - p;
    dq.normalize(g);
    CGeoVector3d da = ae - as;
    da.normalize(g);
    if ((dq - da).length() < g.equalVector())
        setPoints(p, q);
    else
        setPoints(q, p);
    return true;
}

bool CGeoLineSeg3d::average(int n, std::vector<CGeoPoint3d>& points) const
{
    return linear::cutEvenly(m_start, m_end, n, points);
}

bool CGeoLineSeg3d::average(double step, std::vector<CGeoPoint3d>& points) const
{
    // Zero, negative and tiny steps are refused before any cutting, as they give no usable number
    // of parts.
    if (step < CGeoContext::gTol.equalPoint())
        return false;
    return linear::cutByStep(m_start, m_end, step, points);
}

} // namespace Vask
