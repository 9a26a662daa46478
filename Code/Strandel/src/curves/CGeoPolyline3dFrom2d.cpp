// Members of the 3D polyline that work through the 2D polyline or in plan:
// conversion both ways, plan offsets and draping onto a mesh.
#include "CGeoMeshTrangular3d.h"
#include "CGeoLine2d.h"
#include "CGeoPlane.h"
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "GeoCompare.h"
#include "GeoCurveOffset.h"
#include "GeoPredicates.h"
#include "GeoSegmentLink.h"

#include <algorithm>
#include <cmath>

namespace Vask {

CGeoPolyline3d::CGeoPolyline3d(const CGeoPolyline2d& p)
{
    pointsTo3D(p.controlPoints(), m_controlPoints);
}

CGeoPolyline2d CGeoPolyline3d::convert2d() const { return CGeoPolyline2d(*this); }

CGeoPolyline2d CGeoPolyline3d::convert2d(const CGeoPlane& plane) const
{
    std::vector<CGeoPoint2d> pts;
    pointsTo2D(m_controlPoints, plane, pts);
    return CGeoPolyline2d(pts);
}

namespace {

CGeoPoint2d plan(const CGeoPoint3d& p) { return CGeoPoint2d(p.x, p.y); }

// The trimmed per-vertex offset in plan; heights are kept. False for fewer
// than two points, a closed two-point list and a distance list of another
// size.
bool planTrimmedOffset(const std::vector<CGeoPoint3d>& p, bool left, const std::vector<double>& ds,
                       std::vector<CGeoPoint3d>& out)
{
    const size_t n = p.size();
    if (n < 2 || ds.size() != n)
        return false;
    const bool closed = p.front().isEqualTo(p.back(), CGeoContext::gTol);
    if (closed && n == 2)
        return false;
    std::vector<CGeoPoint3d> o(n);
    for (size_t i = 1; i + 1 < n; ++i) {
        const CGeoPoint2d q =
            curves::cornerOffset(left, plan(p[i - 1]), plan(p[i]), plan(p[i + 1]), ds[i]);
        o[i] = CGeoPoint3d(q.x, q.y, p[i].z);
    }
    const CGeoPoint2d s = curves::endOffset(left, plan(p[0]), plan(p[1]), plan(p[0]), ds[0]);
    const CGeoPoint2d e =
        curves::endOffset(left, plan(p[n - 2]), plan(p[n - 1]), plan(p[n - 1]), ds[n - 1]);
    o[0] = CGeoPoint3d(s.x, s.y, p[0].z);
    o[n - 1] = CGeoPoint3d(e.x, e.y, p[n - 1].z);
    // Each end was offset from its own segment alone, so on a closed line the two ends can part;
    // the point where the first and last offset edges meet becomes their shared corner. Without
    // such a point the two end offsets stay as they are.
    if (closed && n >= 3) {
        const CGeoLine3d first(o[0], o[1]);
        const CGeoLine3d last(o[n - 1], o[n - 2]);
        CGeoPoint3d x;
        if (first.intersectWith(last, x, CGeoContext::gTol)) {
            o[0] = x;
            o[n - 1] = x;
        }
    }
    // When the paths from two neighbouring points to their offsets cross, the offset edge between
    // them would run backwards, so it is collapsed to one point. The loop reads o[i - 1] after its
    // own correction, which lets a collapse carry on along several short edges.
    for (size_t i = 1; i < n; ++i) {
        CGeoPoint3d x;
        if (CGeoLineSeg3d(p[i - 1], o[i - 1])
                .intersectWith(CGeoLineSeg3d(p[i], o[i]), x, CGeoContext::gTol)) {
            if (i == 1)
                o[0] = o[1];
            else
                o[i] = o[i - 1];
        }
    }
    // Collapsed edges vanish here, so out may hold fewer points than p and its indices need not
    // match.
    out.clear();
    for (const CGeoPoint3d& q : o)
        if (out.empty() || !out.back().isEqualTo(q, CGeoContext::gTol))
            out.push_back(q);
    return true;
}

// ---- Ring offset with collapsing edges ------------------------------------

constexpr double kNoCollapse = 1.7976931348623157e308;

double planLength(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Unit plan direction from a to b: zero below the point tolerance, left as
// it is when its length is within the tolerance of 1.
CGeoVector2d unitEdge(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const double eq = CGeoContext::gTol.equalPoint();
    const CGeoVector2d v(b.x - a.x, b.y - a.y);
    const double len = std::hypot(v.x, v.y);
    if (len < eq)
        return CGeoVector2d(0.0, 0.0);
    if (std::fabs(len - 1.0) <= eq)
        return v;
    return CGeoVector2d(v.x / len, v.y / len);
}

// Positive when b points to the left of a: (1,0) and (0,1) give 1. For unit vectors it is the sine
// of the turn from a to b.
double cross2(const CGeoVector2d& a, const CGeoVector2d& b) { return a.x * b.y - b.x * a.y; }

// Drops coincident neighbours (the last of a run stays) and collinear
// points until a pass changes nothing.
void cleanRing(std::vector<CGeoPoint3d>& ring)
{
    const double eq = CGeoContext::gTol.equalPoint();
    const double ev = CGeoContext::gTol.equalVector();
    bool changed = true;
    while (changed && !ring.empty()) {
        changed = false;
        std::vector<CGeoPoint3d> kept;
        const size_t n = ring.size();
        // The index wraps, so a closing point that repeats the first one is dropped as well.
        for (size_t i = 0; i < n; ++i)
            if (n == 1 || planLength(ring[i], ring[(i + 1) % n]) >= eq)
                kept.push_back(ring[i]);
        if (kept.size() == 1)
            kept.clear();
        changed = kept.size() != n;
        ring.swap(kept);
        const size_t m = ring.size();
        kept.clear();
        for (size_t i = 0; i < m; ++i) {
            const CGeoPoint3d& a = ring[(i + m - 1) % m];
            const CGeoPoint3d& b = ring[i];
            const CGeoPoint3d& c = ring[(i + 1) % m];
            const CGeoVector2d u(a.x - b.x, a.y - b.y), w(c.x - b.x, c.y - b.y);
            // A zero cross product also catches folds straight back and a ring of two points,
            // where a and c are the same point. Together with the single-point rule above, this
            // leaves either an empty ring or one of at least three points.
            if (std::hypot(u.x, u.y) < ev || std::hypot(w.x, w.y) < ev ||
                std::fabs(cross2(u, w)) < 1e-12)
                continue;
            kept.push_back(b);
        }
        changed = changed || kept.size() != m;
        ring.swap(kept);
    }
}

// The offset of every point of the ring by x along its corner bisector.
std::vector<CGeoPoint3d> directOffset(const std::vector<CGeoPoint3d>& ring, double x)
{
    const size_t n = ring.size();
    std::vector<CGeoVector2d> e(n);
    for (size_t i = 0; i < n; ++i)
        e[i] = unitEdge(ring[i], ring[(i + 1) % n]);
    std::vector<CGeoPoint3d> out(n);
    for (size_t i = 0; i < n; ++i) {
        const CGeoVector2d& prev = e[(i + n - 1) % n];
        const CGeoVector2d& cur = e[i];
        // Moving by (cur - prev) / sin(turn) shifts both edges at the corner by x, to the left for
        // positive x. At the corner (0,0) of a counter-clockwise square, prev = (0,-1) and cur =
        // (1,0) give c = 1 and a move of (x, x), which is inwards.
        const double c = cross2(prev, cur);
        // Guards the division; on a straight run cur - prev is zero as well, so the point stays
        // where it is.
        const double f = c == 0.0 ? x : x / c;
        out[i] = CGeoPoint3d(ring[i].x + f * (cur.x - prev.x), ring[i].y + f * (cur.y - prev.y),
                             ring[i].z);
    }
    return out;
}

} // namespace

// Offsets the corner at i1 in plan, using i0 and i2 as its neighbours, and keeps the height of i1.
// An index out of range leaves p untouched without telling the caller.
void CGeoPolyline3d::CalPtByAnlge(bool left, unsigned i0, unsigned i1, unsigned i2, double d,
                                  CGeoPoint3d& p) const
{
    const size_t n = m_controlPoints.size();
    if (i0 >= n || i1 >= n || i2 >= n)
        return;
    const CGeoPoint2d q = curves::cornerOffset(
        left, plan(m_controlPoints[i0]), plan(m_controlPoints[i1]), plan(m_controlPoints[i2]), d);
    p = CGeoPoint3d(q.x, q.y, m_controlPoints[i1].z);
}

void CGeoPolyline3d::CalPtByMove(bool left, bool atStart, double d, CGeoPoint3d& p) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return;
    const CGeoPoint3d& at = atStart ? m_controlPoints[0] : m_controlPoints[n - 1];
    const CGeoPoint2d q = atStart ? curves::endOffset(left, plan(m_controlPoints[0]),
                                                      plan(m_controlPoints[1]), plan(at), d)
                                  : curves::endOffset(left, plan(m_controlPoints[n - 2]),
                                                      plan(m_controlPoints[n - 1]), plan(at), d);
    p = CGeoPoint3d(q.x, q.y, at.z);
}

// The result is built aside and swapped in, so out keeps its points on failure and may even be
// this polyline. ds needs one distance for each point.
bool CGeoPolyline3d::GetTrimmedOffset(bool left, const std::vector<double>& ds,
                                      CGeoPolyline3d& out) const
{
    std::vector<CGeoPoint3d> pts;
    if (!planTrimmedOffset(m_controlPoints, left, ds, pts))
        return false;
    out.m_controlPoints.swap(pts);
    return true;
}

CGeoPolyline3d& CGeoPolyline3d::offset(const CGeoVector3d& v)
{
    for (CGeoPoint3d& p : m_controlPoints)
        p = p + v;
    return *this;
}

CGeoPolyline3d& CGeoPolyline3d::offset(const std::vector<CGeoVector3d>& vs)
{
    if (vs.size() != m_controlPoints.size())
        return *this;
    for (size_t i = 0; i < vs.size(); ++i)
        m_controlPoints[i] = m_controlPoints[i] + vs[i];
    return *this;
}

CGeoPolyline3d& CGeoPolyline3d::offset(double d, bool left)
{
    return offset(std::vector<double>(m_controlPoints.size(), d), left);
}

CGeoPolyline3d& CGeoPolyline3d::offset(const std::vector<double>& ds, bool left)
{
    // A refused offset leaves the polyline as it is rather than emptying it.
    CGeoPolyline3d work;
    if (GetTrimmedOffset(left, ds, work))
        m_controlPoints.swap(work.m_controlPoints);
    return *this;
}

bool CGeoPolyline3d::GetOffset2D_Temp(double d, CGeoPolyline3d& out, bool left) const
{
    return GetTrimmedOffset(left, std::vector<double>(m_controlPoints.size(), d), out);
}

// The callbacks all go to c, the copy whose points are handed to the helper, so this polyline is
// changed only if it is also the target. The last callback takes the distances for the points and
// writes target through GetTrimmedOffset. useFitPoint picks how a point at a given length is
// looked up.
bool CGeoPolyline3d::taperedOffset(double rampLen, double d, bool left, bool taperStart,
                                   bool taperEnd, bool useFitPoint, CGeoPolyline3d& target) const
{
    CGeoPolyline3d c(*this);
    const double eq = CGeoContext::gTol.equalPoint();
    return curves::taperedOffset(
        c.m_controlPoints, rampLen, d, taperStart, taperEnd,
        [&](int from, int to) { return c.length(from, to); },
        [&](double len, bool fromStart) { return c.PtNumInLen(len, fromStart); },
        [&](double len, CGeoPoint3d& p) {
            return useFitPoint ? c.fitPoint(len, p, CGeoContext::gTol) : c.GetPoint(len, p, eq);
        },
        [&](const std::vector<double>& D) { return c.GetTrimmedOffset(left, D, target); });
}

// Without a taper at either end this is the uniform offset. The tapered one goes through a
// separate result, so a failure keeps the points; it looks points up with fitPoint, while the
// GetOffset2D_Temp overload uses GetPoint.
CGeoPolyline3d& CGeoPolyline3d::offset(double rampLen, double d, bool left, bool taperStart,
                                       bool taperEnd)
{
    if (!taperStart && !taperEnd)
        return offset(d, left);
    CGeoPolyline3d result;
    if (taperedOffset(rampLen, d, left, taperStart, taperEnd, true, result))
        m_controlPoints.swap(result.m_controlPoints);
    return *this;
}

bool CGeoPolyline3d::GetOffset2D_Temp(double rampLen, double d, CGeoPolyline3d& out, bool left,
                                      bool taperStart, bool taperEnd) const
{
    if (!taperStart && !taperEnd)
        return GetOffset2D_Temp(d, out, left);
    return taperedOffset(rampLen, d, left, taperStart, taperEnd, false, out);
}

// Finds how far the ring can be offset before edge i shrinks to a point: the corner bisectors at
// the two ends of the edge meet there, and the result is the distance of that meeting point from
// the edge. In a 10 by 4 rectangle the short edges give 2 and the long ones 5. The value is
// absolute and does not tell the side.
double CGeoPolyline3d::getOffsetVestigial(const std::vector<CGeoPoint3d>& ring, int i)
{
    const int n = static_cast<int>(ring.size());
    if (n < 2)
        return kNoCollapse;
    // Wraps in both directions: with n = 4, index -1 gives 3 and index 5 gives 1. Adding n is
    // needed because % keeps the sign of a negative k.
    auto at = [&](int k) -> const CGeoPoint3d& {
        return ring[static_cast<size_t>(((k % n) + n) % n)];
    };
    const CGeoVector2d uIn = unitEdge(at(i - 1), at(i));
    const CGeoVector2d uOut = unitEdge(at(i), at(i + 1));
    const CGeoVector2d uNext = unitEdge(at(i + 1), at(i + 2));
    const CGeoPoint2d p(at(i).x, at(i).y), q(at(i + 1).x, at(i + 1).y);
    const CGeoVector2d d1(uOut.x - uIn.x, uOut.y - uIn.y);
    const CGeoVector2d d2(uNext.x - uOut.x, uNext.y - uOut.y);
    const CGeoLine2d l1(p, CGeoPoint2d(p.x + d1.x, p.y + d1.y));
    const CGeoLine2d l2(q, CGeoPoint2d(q.x + d2.x, q.y + d2.y));
    CGeoPoint2d meet;
    // A straight corner has no bisector here, and parallel bisectors do not meet, so in both cases
    // the edge sets no limit.
    if (!(std::hypot(d1.x, d1.y) > 0.0) || !(std::hypot(d2.x, d2.y) > 0.0) ||
        !l1.intersectWith(l2, meet, CGeoContext::gTol))
        return kNoCollapse;
    const CGeoVector2d edge(q.x - p.x, q.y - p.y);
    const double len = std::hypot(edge.x, edge.y);
    if (!(len > 0.0))
        return 0.0;
    return std::fabs(cross2(edge, CGeoVector2d(meet.x - p.x, meet.y - p.y))) / len;
}

void CGeoPolyline3d::getOffsetVestigialExtents(const std::vector<CGeoPoint3d>& ring, double& lo,
                                               double& hi)
{
    // An empty ring keeps these seeds, with lo above hi, and offsetVestigial depends on that to
    // refuse an ordinary positive x. A single edge without a limit lifts hi to kNoCollapse.
    lo = kNoCollapse;
    hi = 2.2250738585072014e-308;
    for (size_t i = 0; i < ring.size(); ++i) {
        const double v = getOffsetVestigial(ring, static_cast<int>(i));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Offsets the ring by x to its left, level by level. A counter-clockwise 10 by 4 rectangle with x
// = 3 has lo = 2 and hi = 5: the first level offsets by 2, the long edges fall onto each other,
// cleaning empties the ring and the next level returns false. With x = 1 the first level answers
// directly.
bool CGeoPolyline3d::offsetVestigial(std::vector<CGeoPoint3d> ring, double x,
                                     std::vector<CGeoPoint3d>& out)
{
    out.clear();
    // Each level offsets by the smallest collapse distance, which brings at
    // least one edge down to a point that the next level's cleaning removes;
    // the levels are bounded so that an edge that rounding keeps just above
    // the tolerance cannot make the offset run on.
    cleanRing(ring);
    const size_t maxLevels = 4 * ring.size() + 16;
    for (size_t level = 0; level < maxLevels; ++level) {
        double lo = 0.0, hi = 0.0;
        getOffsetVestigialExtents(ring, lo, hi);
        if (x >= hi)
            return false;
        // No edge closes up before x, so one step is enough. A negative x always ends here,
        // because lo is not below zero.
        if (x <= lo) {
            out = directOffset(ring, x);
            cleanRing(out);
            return !out.empty();
        }
        ring = directOffset(ring, lo);
        // The limits are measured afresh on the reduced ring, so x must hold just the distance
        // still to go.
        x -= lo;
        cleanRing(ring);
    }
    return false;
}

CGeoPolyline3d& CGeoPolyline3d::offsetV(double d)
{
    if (std::fabs(d) < CGeoContext::gTol.equalPoint() || m_controlPoints.empty())
        return *this;
    // Worked relative to the centre of the extents (the horizontal frame
    // through it), which keeps survey coordinates exact enough.
    const CGeoExtents3d box = extents();
    const CGeoPoint3d centre((box.minPoint().x + box.maxPoint().x) * 0.5,
                             (box.minPoint().y + box.maxPoint().y) * 0.5,
                             (box.minPoint().z + box.maxPoint().z) * 0.5);
    std::vector<CGeoPoint3d> local;
    local.reserve(m_controlPoints.size());
    for (const CGeoPoint3d& p : m_controlPoints)
        local.emplace_back(p.x - centre.x, p.y - centre.y, p.z - centre.z);
    std::vector<double> xs(local.size()), ys(local.size());
    for (size_t k = 0; k < local.size(); ++k) {
        xs[k] = local[k].x;
        ys[k] = local[k].y;
    }
    // Positive d shrinks the ring whichever way it runs.
    const bool negated = local.size() < 3 || !(signedArea2d(static_cast<int>(local.size()),
                                                            xs.data(), ys.data()) > 0.0);
    // directOffset goes left for positive x, which is inwards only on a counter-clockwise ring, so
    // the sign flips for the other direction.
    const double x = negated ? -d : d;
    const bool closed = isClosed();
    std::vector<CGeoPoint3d> out;
    // An open polyline is treated here as a ring closed by the chord between its ends. When the
    // ring shrinks away, the polyline keeps its points.
    if (!offsetVestigial(local, x, out) || out.size() < 3)
        return *this;
    if (!closed) {
        // The ends of an open polyline move square to their own segments,
        // to the side the edges moved.
        const size_t n = local.size();
        const CGeoVector2d u0 = unitEdge(local[0], local[1]);
        const CGeoVector2d u1 = unitEdge(local[n - 2], local[n - 1]);
        out.front() = CGeoPoint3d(local[0].x - x * u0.y, local[0].y + x * u0.x, local[0].z);
        out.back() =
            CGeoPoint3d(local[n - 1].x - x * u1.y, local[n - 1].y + x * u1.x, local[n - 1].z);
    }
    CGeoPolyline3d result(out);
    // cleanRing took out a repeated closing point, and this restores the closed state.
    result.setClosed(closed);
    // The offset still runs the way the input did, so a negated result is turned round here and
    // comes back in the opposite vertex order.
    if (negated)
        result.reverse();
    for (CGeoPoint3d& p : result.m_controlPoints) {
        p.x += centre.x;
        p.y += centre.y;
        p.z += centre.z;
    }
    m_controlPoints.swap(result.m_controlPoints);
    return *this;
}

} // namespace Vask
