// The segment's own operations: measures, equality, containment, merging and
// subdivision.
#include "CGeoSegment3d.h"

#include <cmath>

namespace Vask {

CGeoLineSeg3d::CGeoLineSeg3d(const CGeoLine3d& line)
    : CGeoLinearEnt3d(static_cast<const CGeoLinearEnt3d&>(line))
{
}

double CGeoLineSeg3d::length() const { return (m_end - m_start).length(); }

CGeoPoint3d CGeoLineSeg3d::midPoint()
{
    return CGeoPoint3d((m_start.x + m_end.x) * 0.5, (m_start.y + m_end.y) * 0.5, (m_start.z + m_end.z) * 0.5);
}

CGeoExtents3d CGeoLineSeg3d::extents()
{
    // fmin and fmax pass over a NaN, so a coordinate missing at one end takes the other end's
    // value and the box stays usable.
    return CGeoExtents3d(std::fmin(m_start.x, m_end.x), std::fmin(m_start.y, m_end.y),
                         std::fmin(m_start.z, m_end.z), std::fmax(m_start.x, m_end.x),
                         std::fmax(m_start.y, m_end.y), std::fmax(m_start.z, m_end.z));
}

bool CGeoLineSeg3d::operator==(const CGeoLineSeg3d& other) const { return isEqualTo(other, CGeoContext::gTol); }

bool CGeoLineSeg3d::isEqualTo(const CGeoLineSeg3d& other, const CGeoTol& tol) const
{
    // Direction counts here: a segment from 0 to 10 is not equal to the one from 10 to 0.
    // isCoincidenceTo is the test that accepts either direction.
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
    // The part shared with `other` must be more than a point and strictly shorter than this
    // segment, so two identical segments give false. The point test uses the global tolerance,
    // whatever `tol` is.
    CGeoLineSeg3d common;
    if (!overlap(other, common, tol))
        return false;
    if (common.m_start.isEqualTo(common.m_end, CGeoContext::gTol))
        return false;
    return (common.m_end - common.m_start).length() < length();
}

bool CGeoLineSeg3d::merge(const CGeoLineSeg3d& other, const CGeoTol& tol)
{
    const CGeoLine3d lineA(m_start, m_end);
    const CGeoLine3d lineB(other.m_start, other.m_end);
    // Parallel directions plus one point of `other` on this line put both segments on one line;
    // the later cases rely on that and look at the ends alone.
    if (!lineA.isParallelTo(lineB, tol) || !lineA.isOn(other.m_start, tol))
        return false;
    const CGeoPoint3d as = m_start, ae = m_end, bs = other.m_start, be = other.m_end;
    const bool a = other.isOn(as, tol);
    const bool b = other.isOn(ae, tol);
    const bool c = isOn(bs, tol);
    const bool d = isOn(be, tol);
    const CGeoTol& g = CGeoContext::gTol;
    // `contained` means that one segment has both ends on the other. `shared` means that an end of
    // each lies on the other and the two ends are different points, so the overlap is longer than
    // a touch.
    const bool contained = (a && b) || (c && d);
    const bool shared = (a && c && !as.isEqualTo(bs, g)) || (a && d && !as.isEqualTo(be, g)) ||
                        (b && c && !ae.isEqualTo(bs, g)) || (b && d && !ae.isEqualTo(be, g));

    CGeoPoint3d p, q;
    if (!contained && !shared) {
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
        // Each case takes the two ends that do not lie in the overlap. With 0 to 10 here and 4 to
        // -6 in `other`, both starts are inside the overlap, so p = 10 and q = -6, and the
        // direction step below turns that into -6 to 10.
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
        // Reached when one segment lies inside the other without a common end, such as 2 to 5 in 0
        // to 10. This segment is then left unchanged.
        return false;
    }

    CGeoVector3d dq = q - p;
    dq.normalize(g);
    CGeoVector3d da = ae - as;
    da.normalize(g);
    // The unit vectors either agree or are opposite, with a difference of length 0 or 2. The
    // merged segment thereby keeps the direction this one had.
    if ((dq - da).length() < g.equalVector())
        setPoints(p, q);
    else
        setPoints(q, p);
    return true;
}

bool CGeoLineSeg3d::average(int n, std::vector<CGeoPoint3d>& points) const
{
    // A refused count leaves the caller's list as it was, whereas a failure further down empties
    // it. Success gives n + 1 points: 0 to 10 in 4 parts gives 0, 2.5, 5, 7.5 and 10.
    if (n <= 0)
        return false;
    std::vector<CGeoPoint3d>().swap(points);
    points.push_back(m_start);
    const CGeoVector3d d = m_end - m_start;
    for (int i = 1; i < n; ++i) {
        // Interpolated from both ends so the points stay on the segment to
        // the last bit, also far from the origin.
        const double t = static_cast<double>(i) / n;
        const CGeoPoint3d pi = m_start + d * t;
        if (!std::isfinite(pi.x) || !std::isfinite(pi.y) || !std::isfinite(pi.z)) {
            std::vector<CGeoPoint3d>().swap(points);
            return false;
        }
        points.push_back(pi);
    }
    points.push_back(m_end);
    return true;
}

bool CGeoLineSeg3d::average(double step, std::vector<CGeoPoint3d>& points) const
{
    if (step < CGeoContext::gTol.equalPoint())
        return false;
    std::vector<CGeoPoint3d>().swap(points);
    const double parts = length() / step;
    double whole = std::floor(parts);
    // The number of parts is rounded to the nearest, halves upwards. A length of 10 gives 3 parts
    // for step 4 (2.5) but 1 part for step 7 (1.43), which leaves just the two ends.
    if (parts - whole >= 0.5)
        whole += 1.0;
    if (whole >= 2.0) {
        // Converting a value past the int range is undefined, so it is refused first; the list is
        // already empty by then.
        if (whole > 2147483647.0)
            return false;
        return average(static_cast<int>(whole), points);
    }
    points.push_back(m_start);
    points.push_back(m_end);
    return true;
}

} // namespace Vask
