// The 3D polyline: the direct vertex-list interface and its measures
// (lengths along the polyline, plan area, bounds, vertex look-up, normal and
// vertex counts within a length of either end).
#include "CGeoPolyline3d.h"
#include "CGeoLine3d.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"

#include <algorithm>
#include <cmath>

namespace Vask {

bool CGeoPolyline3d::GetVertex_Temp(unsigned i, CGeoPoint3d& p) const
{
    if (i >= m_controlPoints.size())
        return false;
    p = m_controlPoints[i];
    return true;
}

void CGeoPolyline3d::InsertVertex_Temp(unsigned i, const CGeoPoint3d& p)
{
    // An index at or past the end appends, so inserting never fails and an empty list accepts any
    // index.
    if (i >= m_controlPoints.size())
        m_controlPoints.push_back(p);
    else
        m_controlPoints.insert(m_controlPoints.begin() + i, p);
}

void CGeoPolyline3d::DelVertex_Temp(unsigned i)
{
    if (i < m_controlPoints.size())
        m_controlPoints.erase(m_controlPoints.begin() + i);
}

void CGeoPolyline3d::SetVertex_Temp(unsigned i, const CGeoPoint3d& p)
{
    if (i < m_controlPoints.size())
        m_controlPoints[i] = p;
}

void CGeoPolyline3d::SetVertex_Temp(const std::vector<CGeoPoint3d>& points)
{
    std::vector<CGeoPoint3d> kept;
    kept.reserve(points.size());
    for (const CGeoPoint3d& p : points) {
        // Each point is compared with the last one kept, not with its predecessor in the input, so
        // a run of tiny steps is not lost as a whole: a point is kept again once it has moved
        // beyond the tolerance. A closing vertex equal to the first stays, as only neighbours are
        // compared.
        if (kept.empty() || !p.isEqualTo(kept.back(), CGeoContext::gTol))
            kept.push_back(p);
    }
    m_controlPoints.swap(kept);
}

void CGeoPolyline3d::Offset(const CGeoPoint3d& v, bool add)
{
    const CGeoVector3d d(v.x, v.y, v.z);
    for (CGeoPoint3d& p : m_controlPoints)
        p = add ? p + d : p - d;
}

// Length from vertex 0 to vertex k, in plan or in space. A negative k asks for the whole polyline,
// and a k past the end is cut back to the last vertex.
double CGeoPolyline3d::summedLength(bool plan, long long k) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return 0.0;
    auto dist = [plan](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        return plan ? std::hypot(b.x - a.x, b.y - a.y) : a.distanceTo(b);
    };
    const size_t end = k < 0 ? n - 1 : std::min(static_cast<size_t>(k), n - 1);
    double s = 0.0;
    for (size_t i = 0; i < end; ++i)
        s += dist(m_controlPoints[i], m_controlPoints[i + 1]);
    // Only the whole length includes the closing edge. Where the last vertex repeats the first,
    // this edge is 0 and changes nothing.
    if (k < 0 && isClosed())
        s += dist(m_controlPoints[n - 1], m_controlPoints[0]);
    return s;
}

double CGeoPolyline3d::GetLength() const { return summedLength(false, -1); }

double CGeoPolyline3d::GetLength(int k) const
{
    // An index outside the list gives -1, which cannot be confused with the valid length 0 of
    // vertex 0.
    if (k < 0 || static_cast<size_t>(k) >= m_controlPoints.size())
        return -1.0;
    return summedLength(false, k);
}

double CGeoPolyline3d::GetLength(const CGeoPoint3d& p, double) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return -1.0;
    const size_t segs = segmentCount();
    double s = 0.0;
    for (size_t k = 0; k < segs; ++k) {
        const CGeoPoint3d& a = m_controlPoints[k];
        const CGeoPoint3d& b = m_controlPoints[(k + 1) % n];
        // The first segment that holds the point decides, so the start of a ring gives 0 and not
        // the full length. For (0,0,0), (10,0,0), (10,5,0) the point (10,2,0) gives 10 + 2 = 12. A
        // point on no segment gives -1.
        if (p.isEqualTo(a, CGeoContext::gTol) || p.isEqualTo(b, CGeoContext::gTol) ||
            CGeoLineSeg3d(a, b).isOn(p, CGeoContext::gTol))
            return s + a.distanceTo(p);
        s += a.distanceTo(b);
    }
    return -1.0;
}

// The result is signed: positive for a ring that runs counter-clockwise in plan, negative for a
// clockwise one. An open polyline has area 0.
double CGeoPolyline3d::GetArea_Temp() const
{
    const size_t n = m_controlPoints.size();
    if (n == 0 || !isClosed())
        return 0.0;
    // Measured from vertex 0, so that survey coordinates keep their digits.
    const double ox = m_controlPoints[0].x, oy = m_controlPoints[0].y;
    double a2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CGeoPoint3d& p = m_controlPoints[i];
        const CGeoPoint3d& q = m_controlPoints[(i + 1) % n];
        a2 += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
    }
    return 0.5 * a2;
}

void CGeoPolyline3d::GetBound_Temp(CGeoPoint3d& min, CGeoPoint3d& max) const
{
    // An empty polyline has no bounds, so min and max keep the caller's values.
    if (m_controlPoints.empty())
        return;
    CGeoPoint3d lo = m_controlPoints[0], hi = m_controlPoints[0];
    for (const CGeoPoint3d& p : m_controlPoints) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
        hi.z = std::max(hi.z, p.z);
    }
    min = lo;
    max = hi;
}

int CGeoPolyline3d::GetIndex_Temp(const CGeoPoint3d& p, double tol) const
{
    for (size_t i = 0; i < m_controlPoints.size(); ++i) {
        const CGeoPoint3d& v = m_controlPoints[i];
        // A tolerance of exactly 0 asks for identical coordinates, because no distance is less
        // than 0 and the other test could never succeed.
        const bool hit =
            tol == 0.0 ? (v.x == p.x && v.y == p.y && v.z == p.z) : v.distanceTo(p) < tol;
        if (hit)
            return static_cast<int>(i);
    }
    return -1;
}

// Finds a normal from three vertices that lie far apart, chosen among the extremes of two axes at
// a time, since close or collinear vertices give no reliable plane. n is written only on success.
bool CGeoPolyline3d::GetNor(CGeoVector3d& n) const
{
    const size_t count = m_controlPoints.size();
    if (count < 3)
        return false;
    // Indexes of the smallest and largest x, y and z.
    size_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 1; i < count; ++i) {
        for (unsigned k = 0; k < 3; ++k) {
            if (m_controlPoints[i][k] < m_controlPoints[lo[k]][k])
                lo[k] = i;
            if (m_controlPoints[i][k] > m_controlPoints[hi[k]][k])
                hi[k] = i;
        }
    }
    // Axis pairs in the order tried: x with y, x with z, y with z.
    const unsigned sets[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (unsigned s = 0; s < 3; ++s) {
        std::vector<size_t> idx = {lo[sets[s][0]], hi[sets[s][0]], lo[sets[s][1]], hi[sets[s][1]]};
        // One vertex can be extreme in several ways, so repeats are removed: 2, 0, 3, 0 becomes 0,
        // 2, 3. The sorting also keeps the triangle in vertex order, on which the side of the
        // normal depends.
        std::sort(idx.begin(), idx.end());
        idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
        if (idx.size() >= 3) {
            CGeoVector3d normal;
            CGeoPoint3d origin;
            if (planeOfTriangle(m_controlPoints[idx[0]], m_controlPoints[idx[1]],
                                m_controlPoints[idx[2]], normal, origin)) {
                n = normal;
                return true;
            }
            // A triangle that gives no plane leads on to the next axis pair; after the last pair
            // there is none left to try.
            if (s == 2)
                return false;
        } else if (s == 2 && idx.size() == 2) {
            // When the last pair yields only two different extremes, the first three vertices are
            // the final attempt.
            CGeoVector3d normal;
            CGeoPoint3d origin;
            if (!planeOfTriangle(m_controlPoints[0], m_controlPoints[1], m_controlPoints[2], normal,
                                 origin))
                return false;
            n = normal;
            return true;
        }
    }
    return false;
}

// Counts the vertices whose distance along the polyline from the chosen end is at most len. The
// end vertex itself counts, hence the starting value of 1.
int CGeoPolyline3d::PtNumInLen(double len, bool fromStart) const
{
    const size_t n = m_controlPoints.size();
    if (!(len > 0.0) || n == 0)
        return 0;
    const double t = CGeoContext::gTol.equalPoint();
    const double total = n < 2 ? 0.0 : length(0, static_cast<int>(n) - 1);
    if (len >= total)
        return static_cast<int>(n);
    int count = 1;
    double sum = 0.0;
    if (fromStart) {
        for (size_t k = 0; k + 1 < n; ++k) {
            sum += m_controlPoints[k].distanceTo(m_controlPoints[k + 1]);
            // A vertex at len itself, within the tolerance, still counts. With segments of 10 and
            // a len of 20, the sums 10 and 20 pass and 30 stops the loop, which gives 3.
            if (compareDouble(sum, len, t) == 1)
                break;
            ++count;
        }
        return count;
    }
    if (isClosed() && n >= 2) {
        sum = m_controlPoints[n - 1].distanceTo(m_controlPoints[0]);
        if (compareDouble(sum, len, t) == 1)
            return 1;
        count = 2;
    }
    // k is unsigned, so the loop ends at 1 and reads k - 1 without running below zero.
    for (size_t k = n - 1; k >= 1; --k) {
        sum += m_controlPoints[k - 1].distanceTo(m_controlPoints[k]);
        if (compareDouble(sum, len, t) == 1)
            break;
        ++count;
    }
    // On a closed polyline the count starts at 2 and the loop can add n - 1 more, so the result is
    // capped at the number of vertices.
    return std::min(count, static_cast<int>(n));
}

} // namespace Vask
