// The 2D polyline: construction, conversion, editing, text export, lengths,
// positions along the line and point queries.
#include "CGeoPolyline2d.h"
#include "CGeoLine3d.h"
#include "CGeoPlane.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "GeoCompare.h"
#include "GeoCurveHelpers.h"
#include "GeoPath.h"
#include "GeoPredicates.h"

#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoPolyline2d, CObject)

CGeoPolyline2d::CGeoPolyline2d(const CGeoPolyline3d& other)
{
    pointsTo2D(other.controlPoints(), m_controlPoints);
}

CGeoPolyline3d CGeoPolyline2d::convert3d() const { return CGeoPolyline3d(*this); }

void CGeoPolyline2d::convert3d(CGeoPolyline3d& out) const
{
    std::vector<CGeoPoint3d> pts;
    pointsTo3D(m_controlPoints, pts);
    out.setControlPoints(pts);
}

// Returns false for an index past the end and leaves p as it was.
bool CGeoPolyline2d::GetVertex_Temp(unsigned int i, CGeoPoint2d& p) const
{
    if (i >= m_controlPoints.size())
        return false;
    p = m_controlPoints[i];
    return true;
}

// An index at or past the end appends, so there is no failure to report.
void CGeoPolyline2d::InsertVertex_Temp(unsigned int i, const CGeoPoint2d& p)
{
    // The copy is taken because p may refer to a point of this very polyline, and inserting can
    // move those.
    const CGeoPoint2d copy = p;
    if (i < m_controlPoints.size())
        m_controlPoints.insert(m_controlPoints.begin() + i, copy);
    else
        m_controlPoints.push_back(copy);
}

// An index past the end is ignored without notice. The index is unsigned, so a caller's -1 arrives
// as a huge number and is ignored too.
void CGeoPolyline2d::DelVertex_Temp(unsigned int i)
{
    if (i < m_controlPoints.size())
        m_controlPoints.erase(m_controlPoints.begin() + i);
}

void CGeoPolyline2d::SetVertex_Temp(unsigned int i, const CGeoPoint2d& p)
{
    if (i < m_controlPoints.size())
        m_controlPoints[i] = p;
}

// Replaces all points and reduces each run of equal neighbours to its first point: A A B B A
// becomes A B A. The first and last points are not compared with each other, so a repeated closing
// point survives.
void CGeoPolyline2d::SetVertex_Temp(const std::vector<CGeoPoint2d>& pts)
{
    std::vector<CGeoPoint2d> list = pts;
    // From the end: each point is compared with its stored predecessor at the
    // moment of the test. Erasing from the back is collected into one pass.
    std::vector<char> drop(list.size(), 0);
    // The index is lowered after the test, so the loop runs from the last point down to 1 and does
    // nothing for a list of no points or one.
    for (size_t k = list.size(); k-- > 1;)
        if (list[k] == list[k - 1])
            drop[k] = 1;
    // A dropped point never changes its predecessor, so the marks above are
    // the same as removing one by one from the end.
    std::vector<CGeoPoint2d> kept;
    kept.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k)
        if (!drop[k])
            kept.push_back(list[k]);
    m_controlPoints.swap(kept);
}

void CGeoPolyline2d::Offset(const CGeoPoint2d& d, bool add)
{
    for (CGeoPoint2d& p : m_controlPoints) {
        if (add) {
            p.x += d.x;
            p.y += d.y;
        } else {
            p.x -= d.x;
            p.y -= d.y;
        }
    }
}

CGeoPolyline2d& CGeoPolyline2d::offset(const CGeoVector2d& v)
{
    for (CGeoPoint2d& p : m_controlPoints)
        p += v;
    return *this;
}

// The vectors belong to the points one to one. If the counts differ nothing is moved, and the
// caller is not told.
CGeoPolyline2d& CGeoPolyline2d::offset(const std::vector<CGeoVector2d>& vs)
{
    if (vs.size() == m_controlPoints.size())
        for (size_t i = 0; i < vs.size(); ++i)
            m_controlPoints[i] += vs[i];
    return *this;
}

bool CGeoPolyline2d::append(const CGeoPolyline2d&) const { return false; }
bool CGeoPolyline2d::controlPointIndex(double, int&, CGeoPoint2d&) { return false; }
bool CGeoPolyline2d::controlPointIndex(int, double, int&, CGeoPoint2d&) { return false; }
bool CGeoPolyline2d::fitPoint(int, double, CGeoPoint2d&, const CGeoTol&) const { return false; }

// Writes each point as x,y,0.0, one per line or all on one line with $ between them. The file ends
// with a newline in both forms, and an empty polyline gives a file with just that newline.
bool CGeoPolyline2d::exportFile(const CString& path, bool onePerLine) const
{
    const CString folder = folderOfPath(path);
    if (!folder.IsEmpty())
        createDirectories(folder);
    std::string text;
    // Forty characters a point is only a first guess at the size; the string grows if the numbers
    // are longer.
    text.reserve(m_controlPoints.size() * 40 + 1);
    char buf[160];
    for (const CGeoPoint2d& p : m_controlPoints) {
        const int len = vyplat::c_snprintf(buf, sizeof buf, "%.15f,%.15f,0.0%c", p.x, p.y,
                                           onePerLine ? '\n' : '$');
        if (len < 0)
            return false;
        // The length returned is what the whole text needs, even when the buffer cut it short. A
        // coordinate of 1e200 alone has 201 digits before the decimal point, more than the buffer
        // holds.
        if (static_cast<size_t>(len) < sizeof buf) {
            text.append(buf, static_cast<size_t>(len));
        } else { // a huge magnitude: format once more at full size
            text += vyplat::c_format("%.15f,%.15f,0.0%c", p.x, p.y, onePerLine ? '\n' : '$');
        }
    }
    // Takes off the separator after the last point, so that the newline put on next ends the text.
    if (!text.empty())
        text.pop_back();
    text.push_back('\n');
    return vyplat::writeFileAtomically(vyplat::forwardSlashes(path.str()), text);
}

// ---------------------------------------------------------------------------
// Positions along the line

size_t CGeoPolyline2d::walkCount() const
{
    // The number of segments a walk along the line visits. Four points give 3 segments when open
    // and 4 when closed, the last one leading from the final point back to the first. This is why
    // the walks take their second index modulo n.
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return 0;
    return isClosed() ? n : n - 1;
}

// GetPoint does the work; what follows handles a distance it did not reach. With a length of 10
// and a tolerance of 0.1, a distance of 10.05 still gives the last point, while 10.2 is refused.
// For a closed line too, it is the last stored point that is returned at the end, not the first.
bool CGeoPolyline2d::fitPoint(double dist, CGeoPoint2d& p, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2 || dist < 0.0)
        return false;
    int i0 = 0, i1 = 0;
    if (GetPoint(dist, p, i0, i1))
        return true;
    // Past the end of the walk.
    const double s =
        length(0, static_cast<int>(n) - 1) +
        (isClosed() ? m_controlPoints.back().distanceTo(m_controlPoints.front()) : 0.0);
    const double t = tol.equalPoint();
    if (dist == 0.0 || std::fabs(dist) < t) {
        p = m_controlPoints.front();
        return true;
    }
    if (dist == s || std::fabs(dist - s) < t) {
        p = m_controlPoints.back();
        return true;
    }
    if (dist > s)
        return false;
    p = m_controlPoints.back();
    return true;
}

// Adds up segment lengths until the sum reaches the distance. On failure p and both indices stay
// untouched. On the closing segment i1 is 0.
bool CGeoPolyline2d::GetPoint(double dist, CGeoPoint2d& p, int& i0, int& i1) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2 || dist < 0.0)
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    const size_t m = walkCount();
    double s = 0.0;
    for (size_t i = 0; i < m; ++i) {
        const CGeoPoint2d& a = m_controlPoints[i];
        const CGeoPoint2d& q = m_controlPoints[(i + 1) % n];
        const double len = a.distanceTo(q);
        s += len;
        if (compareDouble(s, dist, eq) != -1) {
            // The sum already includes this segment, so the surplus is measured back from its end
            // q. With segments of 3 and 4 and a distance of 5, the sum is 7 and the surplus 2, so
            // p lies 2/4 of the way back from q. A segment no longer than the tolerance gives its
            // start, which avoids dividing by a length near zero.
            p = len <= eq ? a : q - (q - a) * ((s - dist) / len);
            i0 = static_cast<int>(i);
            i1 = static_cast<int>((i + 1) % n);
            return true;
        }
    }
    return false;
}

bool CGeoPolyline2d::getPointAndIndexs(double dist, CGeoPoint2d& p, int& i0, int& i1) const
{
    return GetPoint(dist, p, i0, i1);
}

bool CGeoPolyline2d::GetPoint(double dist, CGeoPoint2d& p, double tol) const
{
    // As fitPoint with the number tol, without its last case: short of the
    // end by more than tol is refused.
    if (m_controlPoints.size() < 2 || dist < 0.0)
        return false;
    // The length is compared first because fitPoint alone works with the kernel's tolerance before
    // it looks at tol.
    const double s = GetLength();
    if (dist > s && !(std::fabs(dist - s) < tol))
        return false;
    CGeoTol t;
    t.setEqualPoint(tol);
    return fitPoint(dist, p, t);
}

double CGeoPolyline2d::GetLength() const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return 0.0;
    double sum = length(0, static_cast<int>(n) - 1);
    if (m_controlPoints.back() == m_controlPoints.front())
        sum += m_controlPoints.back().distanceTo(m_controlPoints.front());
    return sum;
}

// The length from the first point to point i along the stored order, without a closing segment. An
// index out of range gives -1, which cannot be mistaken for a length.
double CGeoPolyline2d::GetLength(int i) const
{
    // The count is widened to a signed type so that comparing it with i does not turn a negative
    // index into a large one.
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (i < 0 || i >= n)
        return -1.0;
    if (i == 0)
        return 0.0;
    return length(0, i);
}

// The length along the line up to p, or -1 when p lies on no segment. Where the line crosses
// itself the earliest segment counts, so the shorter length is returned.
double CGeoPolyline2d::GetLength(const CGeoPoint2d& p, double) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return -1.0;
    const size_t m = walkCount();
    // The segment test works in space, so the points are put at height zero.
    const CGeoPoint3d q(p.x, p.y, 0.0);
    double s = 0.0;
    for (size_t i = 0; i < m; ++i) {
        const CGeoPoint2d& a = m_controlPoints[i];
        const CGeoPoint2d& b = m_controlPoints[(i + 1) % n];
        if (CGeoLineSeg3d(CGeoPoint3d(a.x, a.y, 0.0), CGeoPoint3d(b.x, b.y, 0.0))
                .isOn(q, CGeoContext::gTol))
            return s + a.distanceTo(p);
        s += a.distanceTo(b);
    }
    return -1.0;
}

namespace {

double signedArea(const std::vector<CGeoPoint2d>& pts)
{
    // signedArea2d takes x and y as separate arrays, so the coordinates are split up first.
    std::vector<double> xs(pts.size()), ys(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) {
        xs[k] = pts[k].x;
        ys[k] = pts[k].y;
    }
    return signedArea2d(static_cast<int>(pts.size()), xs.data(), ys.data());
}

} // namespace

// The sign is kept, so a caller who wants a size must take the absolute value. The area is 0
// unless the last point repeats the first.
double CGeoPolyline2d::GetArea_Temp() const
{
    if (m_controlPoints.empty() || !(m_controlPoints.front() == m_controlPoints.back()))
        return 0.0;
    return signedArea(m_controlPoints);
}

// The return value says only that there are at least three points; whether the ends meet is not
// tested. A positive area means counterclockwise, and an area of exactly zero is reported as
// clockwise. With fewer points the flag is left alone.
bool CGeoPolyline2d::isClosedAndClockwise(bool& clockwise)
{
    if (m_controlPoints.size() < 3)
        return false;
    clockwise = !(signedArea(m_controlPoints) > 0.0);
    return true;
}

// Tells through its return value whether the points span a plane, that is, do not all lie on one
// line. It tries triangles of far-apart points, since neighbours may be too close together or in
// line.
bool CGeoPolyline2d::GetNor(CGeoVector2d&) const
{
    const size_t n = m_controlPoints.size();
    if (n < 3)
        return false;
    size_t iMinX = 0, iMaxX = 0, iMinY = 0, iMaxY = 0;
    // Strict comparisons keep the first of several equal extremes. All four indices start at point
    // 0, so a point that sets a new minimum cannot also set a new maximum.
    for (size_t i = 1; i < n; ++i) {
        const CGeoPoint2d& p = m_controlPoints[i];
        if (p.x < m_controlPoints[iMinX].x)
            iMinX = i;
        else if (p.x > m_controlPoints[iMaxX].x)
            iMaxX = i;
        if (p.y < m_controlPoints[iMinY].y)
            iMinY = i;
        else if (p.y > m_controlPoints[iMaxY].y)
            iMaxY = i;
    }
    auto spans = [&](size_t a, size_t b, size_t c) {
        CGeoVector3d normal;
        CGeoPoint3d origin;
        return planeOfTriangle(m_controlPoints[a].convert3d(CGeoPlane::kXYPlane),
                               m_controlPoints[b].convert3d(CGeoPlane::kXYPlane),
                               m_controlPoints[c].convert3d(CGeoPlane::kXYPlane), normal,
                               origin) != 0;
    };
    // Sorting and dropping repeats leaves only different indices, so a size of three or more means
    // three separate points. The square (0,0), (1,0), (1,1), (0,1) has its extremes at 0, 1, 0 and
    // 2, which leaves 0, 1 and 2 for the test.
    auto unique = [](std::vector<size_t> s) {
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    };
    const std::vector<size_t> sets[2] = {unique({iMinX, iMaxX, iMinY, iMaxY}),
                                         unique({iMinX, iMaxX, 0})};
    for (const std::vector<size_t>& s : sets)
        if (s.size() >= 3 && spans(s[0], s[1], s[2]))
            return true;
    const std::vector<size_t> last = unique({iMinY, iMaxY, 0});
    if (last.size() >= 3)
        return spans(last[0], last[1], last[2]);
    // Two indices are left when point 0 is itself an extreme in y, and the first three points are
    // tried instead. A single index means that every y is equal, so the points lie on one line and
    // the answer is false.
    if (last.size() == 2)
        return spans(0, 1, 2);
    return false;
}

void CGeoPolyline2d::GetBound_Temp(CGeoPoint2d& lo, CGeoPoint2d& hi) const
{
    // An empty polyline leaves lo and hi as the caller set them.
    if (m_controlPoints.empty())
        return;
    // Starting from a real point means the caller does not have to preset the corners.
    lo = hi = m_controlPoints.front();
    for (const CGeoPoint2d& p : m_controlPoints) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
}

// Gives the first match, so the shared end of a closed line is reported as 0, or -1 when nothing
// matches.
int CGeoPolyline2d::GetIndex(const CGeoPoint2d& p, double tol) const
{
    for (size_t i = 0; i < m_controlPoints.size(); ++i) {
        const CGeoPoint2d& v = m_controlPoints[i];
        // A distance is never below zero, so a tolerance of 0 needs its own test, which asks for
        // exactly equal coordinates. With another tolerance the distance must be strictly smaller.
        if (tol != 0.0 ? p.distanceTo(v) < tol : (p.x == v.x && p.y == v.y))
            return static_cast<int>(i);
    }
    return -1;
}

// Vertices are tried before segments because a vertex also lies on the segments that meet there.
// For a vertex only i0 is set; i1 is written only for a segment.
_Geo_Ubiety_Enum CGeoPolyline2d::ubietyAbout(const CGeoPoint2d& p, int& i0, int& i1,
                                             const CGeoTol& tol)
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return GEO_UBIETY_OFF;
    for (size_t i = 0; i < n; ++i)
        if (p.isEqualTo(m_controlPoints[i], tol)) {
            i0 = static_cast<int>(i);
            return GEO_UBIETY_ON_VERTEX;
        }
    const size_t m = walkCount();
    for (size_t i = 0; i < m; ++i)
        if (CGeoLineSeg2d(m_controlPoints[i], m_controlPoints[(i + 1) % n]).isOn(p, tol)) {
            i0 = static_cast<int>(i);
            i1 = static_cast<int>((i + 1) % n);
            return GEO_UBIETY_ON_SEGMENT;
        }
    return GEO_UBIETY_OFF;
}

bool CGeoPolyline2d::HitTest_Temp(const CGeoPoint2d& p, int& where, double tol) const
{
    // True means that the test could be made, not that the point is inside; the position is
    // reported through where.
    if (m_controlPoints.size() < 3)
        return false;
    where = isPointInPolygon2d(m_controlPoints, p, tol);
    return true;
}

// Returns 1 for a vertex, 2 for a segment and 0 for neither. As in ubietyAbout, vertices go first
// and i1 is set only for a segment.
int CGeoPolyline2d::HitTest2D_Temp(const CGeoPoint2d& p, int& i0, int& i1, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return 0;
    for (size_t i = 0; i < n; ++i)
        if (compareDouble(p.distanceTo(m_controlPoints[i]), 0.0, tol.equalPoint()) == 0) {
            i0 = static_cast<int>(i);
            return 1;
        }
    const size_t m = walkCount();
    for (size_t j = 0; j < m; ++j) {
        const CGeoPoint2d& a = m_controlPoints[j];
        const CGeoPoint2d& b = m_controlPoints[(j + 1) % n];
        // The tolerance applies to the vertices alone; along the segments the test is made with
        // 0.0.
        if (isPointOnSegmentBox2d(p.x, p.y, a.x, a.y, b.x, b.y, 0.0)) {
            i0 = static_cast<int>(j);
            i1 = static_cast<int>((j + 1) % n);
            return 2;
        }
    }
    return 0;
}

bool CGeoPolyline2d::IsSegOnPLine2D(const CGeoPoint2d& a, const CGeoPoint2d& b,
                                    const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2 || (n == 2 && isClosed()))
        return false;
    int ia = 0, ib = 0, dummy = 0;
    // Both ends must be found on the line first. The indices then hold the vertex hit or the start
    // of the segment hit, and the second index is not needed.
    if (HitTest2D_Temp(a, ia, dummy, tol) == 0 || HitTest2D_Temp(b, ib, dummy, tol) == 0)
        return false;
    if (ia == ib)
        return true;
    auto check = [&](size_t from, size_t to) {
        for (size_t k = (from + 1) % n; k != to; k = (k + 1) % n) {
            const CGeoPoint2d& v = m_controlPoints[k];
            if (!isPointOnSegmentBox2d(v.x, v.y, a.x, a.y, b.x, b.y, tol.equalPoint()))
                return false;
        }
        return true;
    };
    return check(static_cast<size_t>(ia), static_cast<size_t>(ib)) ||
           check(static_cast<size_t>(ib), static_cast<size_t>(ia));
}

// Collects the vertices passed on the way from a to b that leads through c, in that order. It
// needs a closed line and three different points that all lie on it; otherwise it returns false
// with an empty list.
bool CGeoPolyline2d::GetPtsInPtA_PtB(const CGeoPoint2d& a, const CGeoPoint2d& b,
                                     const CGeoPoint2d& c, std::vector<CGeoPoint2d>& out) const
{
    out.clear();
    const size_t n = m_controlPoints.size();
    if (n < 3 || a == b || a == c || b == c || !isClosed())
        return false;
    const CGeoPoint2d pts[3] = {a, b, c};
    // For each point, sums adds up whole segments until the point is found; pos is then its
    // distance along the line and idx the segment it lies on.
    double pos[3] = {0, 0, 0}, sums[3] = {0, 0, 0};
    bool found[3] = {false, false, false};
    size_t idx[3] = {0, 0, 0};
    size_t last = 0;
    bool all = false;
    for (size_t i = 0; i < n && !all; ++i) {
        const CGeoPoint2d& v = m_controlPoints[i];
        const CGeoPoint2d& w = m_controlPoints[(i + 1) % n];
        const CGeoLineSeg3d seg(CGeoPoint3d(v.x, v.y, 0.0), CGeoPoint3d(w.x, w.y, 0.0));
        for (int k = 0; k < 3; ++k) {
            if (found[k])
                continue;
            if (seg.isOn(CGeoPoint3d(pts[k].x, pts[k].y, 0.0), CGeoContext::gTol)) {
                found[k] = true;
                idx[k] = i;
                pos[k] = sums[k] + v.distanceTo(pts[k]);
            } else {
                sums[k] += v.distanceTo(w);
            }
        }
        last = i;
        all = found[0] && found[1] && found[2];
    }
    if (!all)
        return false;
    const double sA = pos[0], sB = pos[1], sC = pos[2];
    const size_t iA = idx[0], iB = idx[1];
    // If c lies between a and b in stored order, the direct stretch is the right one. If not, c
    // must be on the other way round, past the end and on from the start.
    const bool between = (sA < sC && sC < sB) || (sB < sC && sC < sA);
    size_t start, count;
    bool forwards;
    if (between) {
        forwards = sB > sA;
        start = forwards ? iA : iB;
        // With a on segment 0, b on segment 2 and c on segment 1 the count is 2, which gives
        // vertices 1 and 2.
        count = forwards ? iB - iA : iA - iB;
    } else {
        forwards = !(sB > sA);
        start = forwards ? iA : iB;
        // With four points, a on segment 0, b on segment 2 and c on segment 3, the walk starts at
        // b and takes 4 - 2 + 0 = 2 vertices, 3 and 0.
        count = forwards ? n - iA + iB : n - iB + iA;
    }
    const CGeoPoint2d& lastFirst = m_controlPoints[last];
    const CGeoPoint2d& lastSecond = m_controlPoints[(last + 1) % n];
    std::vector<CGeoPoint2d> front;
    for (size_t j = 0; j < count; ++j) {
        const CGeoPoint2d& v = m_controlPoints[(start + 1 + j) % n];
        if (j == 0 && v == (forwards ? lastFirst : lastSecond))
            continue;
        if (forwards)
            out.push_back(v);
        else
            front.push_back(v);
    }
    // A backward way was gathered from b to a, so it is turned round to run from a to b: 3, 0
    // becomes 0, 3.
    if (!forwards)
        out.assign(front.rbegin(), front.rend());
    return true;
}

// Splits the vertices into those between a and b in stored order and the rest. The order of a and
// b does not matter, and the closing segment is not searched.
bool CGeoPolyline2d::GetPtsByPtA_PtB(const CGeoPoint2d& a, const CGeoPoint2d& b,
                                     std::vector<CGeoPoint2d>& between,
                                     std::vector<CGeoPoint2d>& outside) const
{
    between.clear();
    outside.clear();
    const size_t n = m_controlPoints.size();
    if (a == b || n < 2)
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    // Positions are counted in vertices: vertex j is at j, and a point inside segment i is at i +
    // 0.5, wherever on it. A negative value marks a point not yet found.
    double t[2] = {-1.0, -1.0};
    const CGeoPoint2d pts[2] = {a, b};
    for (size_t i = 0; i + 1 < n && (t[0] < 0.0 || t[1] < 0.0); ++i) {
        const CGeoPoint2d& v = m_controlPoints[i];
        const CGeoPoint2d& w = m_controlPoints[i + 1];
        for (int k = 0; k < 2; ++k) {
            if (t[k] >= 0.0)
                continue;
            // Later segments test only their end point, so the very first vertex needs this test
            // of its own.
            if (i == 0 && v == pts[k])
                t[k] = 0.0;
            else if (w == pts[k])
                t[k] = static_cast<double>(i + 1);
            else if (curves::isPointOnSegment2d(pts[k].x, pts[k].y, v.x, v.y, w.x, w.y, eq))
                t[k] = static_cast<double>(i) + 0.5;
        }
    }
    if (t[0] < 0.0 || t[1] < 0.0)
        return false;
    const double lo = std::min(t[0], t[1]), hi = std::max(t[0], t[1]);
    for (size_t j = 0; j < n; ++j) {
        const double dj = static_cast<double>(j);
        // A vertex that coincides with a or b goes into neither list. With five points, a at 0.5
        // and b at vertex 3, vertices 1 and 2 are between, 0 and 4 outside, and 3 is left out.
        if (dj < lo || dj > hi)
            outside.push_back(m_controlPoints[j]);
        else if (dj > lo && dj < hi)
            between.push_back(m_controlPoints[j]);
    }
    return true;
}

} // namespace Vask
