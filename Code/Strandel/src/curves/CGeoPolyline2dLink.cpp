// Extension, chaining, intersection, overlap and draping of the 2D polyline.
#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "GeoCompare.h"
#include "GeoCurveHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vask {

// Edits and queries the vertex list of the 2D polyline: it lengthens the ends, joins parts, finds
// crossings, compares shapes and drapes the line on a mesh. Extension and joining replace stored
// points, while the crossing and similarity tests leave this polyline alone. The similarity test
// copies both polylines, lets GetOverLapX trim the copies with cuts found by
// IntersectWithPolyLine, then measures vertex distances both ways.
bool CGeoPolyline2d::extend(double len, bool tangent, int which, bool)
{
    const double e = CGeoContext::gTol.equalPoint();
    const size_t n = m_controlPoints.size();
    if (compareDouble(len, e, e) == -1 || n < 2)
        return false;
    // Both ends are copied before the insertions below, which shift the vertices and may
    // reallocate the vector.
    const CGeoPoint2d first = m_controlPoints.front(), last = m_controlPoints.back();
    // For (0,0), (10,0), (10,10) the tangent form extends the start along (-1,0); the other form
    // follows the chord between the ends, about (-0.71,-0.71).
    const CGeoVector2d ds = curves::unit2d(tangent ? first - m_controlPoints[1] : first - last);
    const CGeoVector2d de = curves::unit2d(tangent ? last - m_controlPoints[n - 2] : last - first);
    // A value of 0 extends the start, 1 the end and 2 both.
    if (which != 1)
        m_controlPoints.insert(m_controlPoints.begin(), first + ds * len);
    if (which != 0)
        m_controlPoints.push_back(last + de * len);
    return true;
}

bool CGeoPolyline2d::ExtendS(double len, bool tangent) { return extend(len, tangent, 0); }
bool CGeoPolyline2d::ExtendE(double len, bool tangent) { return extend(len, tangent, 1); }
bool CGeoPolyline2d::Extend(double len, bool tangent) { return extend(len, tangent, 2); }

CGeoPolyline2d& CGeoPolyline2d::link(const std::vector<CGeoPolyline2d>& parts)
{
    BuildPLine(parts);
    return *this;
}

// Greedy chaining: starting from the first part with vertices, each round attaches the unused part
// whose end lies nearest to either end of the chain, reversing it if needed. There is no distance
// limit, so distant parts are joined too, and meeting vertices are not merged.
bool CGeoPolyline2d::BuildPLine(const std::vector<CGeoPolyline2d>& parts)
{
    if (parts.empty())
        return false;
    // Parts without vertices have no ends to join at: they are left out.
    std::vector<const CGeoPolyline2d*> use;
    for (const CGeoPolyline2d& p : parts)
        if (!p.m_controlPoints.empty())
            use.push_back(&p);
    if (use.empty())
        return true;
    std::vector<CGeoPoint2d> r = use[0]->m_controlPoints;
    std::vector<char> taken(use.size(), 0);
    taken[0] = 1;
    for (;;) {
        const CGeoPoint2d S = r.front(), E = r.back();
        long long best = -1;
        double bestD = DBL_MAX;
        bool bestAtStart = false, bestReversed = false;
        for (size_t j = 0; j < use.size(); ++j) {
            if (taken[j])
                continue;
            const CGeoPoint2d A = use[j]->m_controlPoints.front();
            const CGeoPoint2d B = use[j]->m_controlPoints.back();
            const double dSA = S.distanceToSqrd(A), dSB = S.distanceToSqrd(B);
            const double dEA = E.distanceToSqrd(A), dEB = E.distanceToSqrd(B);
            bool atStart, reversed;
            double cand;
            // With the chain ending at E=(10,0) and a part running (20,0) to (12,0), dEA is 100
            // and dEB is 4, so the part is appended reversed with cand 4. Equal distances to both
            // chain ends favour appending.
            if (std::min(dEA, dEB) > std::min(dSA, dSB)) {
                atStart = true;
                reversed = !(dSB <= dSA);
                cand = reversed ? dSA : dSB;
            } else {
                atStart = false;
                reversed = !(dEA <= dEB);
                cand = reversed ? dEB : dEA;
            }
            // The strict comparison lets the earlier part win a tie.
            if (best < 0 || cand < bestD) {
                best = static_cast<long long>(j);
                bestD = cand;
                bestAtStart = atStart;
                bestReversed = reversed;
            }
        }
        if (best < 0)
            break;
        std::vector<CGeoPoint2d> piece = use[static_cast<size_t>(best)]->m_controlPoints;
        if (bestReversed)
            std::reverse(piece.begin(), piece.end());
        if (bestAtStart)
            r.insert(r.begin(), piece.begin(), piece.end());
        else
            r.insert(r.end(), piece.begin(), piece.end());
        taken[static_cast<size_t>(best)] = 1;
    }
    // The chain is stored only now, so this polyline may itself be among the parts.
    m_controlPoints.swap(r);
    return true;
}

// Returns the first crossing in walking order of this polyline, then of other, which need not be
// the nearest to anything. The unnamed tolerance is ignored in favour of gTol.
bool CGeoPolyline2d::IntersectWithPolyLine(const CGeoPolyline2d& other, CGeoPoint2d& p,
                                           double) const
{
    const size_t n = m_controlPoints.size(), m = other.m_controlPoints.size();
    if (n < 2 || m < 2)
        return false;
    const size_t ns = walkCount(), ms = other.walkCount();
    for (size_t i = 0; i < ns; ++i) {
        const CGeoLineSeg2d a(m_controlPoints[i], m_controlPoints[(i + 1) % n]);
        for (size_t j = 0; j < ms; ++j) {
            const CGeoLineSeg2d b(other.m_controlPoints[j], other.m_controlPoints[(j + 1) % m]);
            if (a.intersectWith(b, p, CGeoContext::gTol))
                return true;
        }
    }
    return false;
}

// Picks the hit nearest to a among those on the side of b; p stays untouched when there is none.
bool CGeoPolyline2d::IntersectWithLine2D_Temp(const CGeoPoint2d& a, const CGeoPoint2d& b,
                                              CGeoPoint3d& p) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const CGeoPoint3d qa(a.x, a.y, 0.0), qb(b.x, b.y, 0.0);
    const CGeoVector2d ab = b - a;
    bool found = false;
    double best = DBL_MAX;
    CGeoPoint3d winner;
    const size_t segs = isClosed() ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const CGeoPoint2d& u = m_controlPoints[i];
        const CGeoPoint2d& v = m_controlPoints[(i + 1) % n];
        CGeoPoint3d x;
        if (curves::intersectSegments2dZ(CGeoPoint3d(u.x, u.y, 0.0), CGeoPoint3d(v.x, v.y, 0.0), qa,
                                         qb, x) != 1)
            continue;
        const CGeoVector2d w(x.x - a.x, x.y - a.y);
        // For a=(0,0) and b=(10,0), a hit at x=-2 gives -20 and is dropped, as is a hit exactly at
        // a, which gives 0.
        if (!(w.dotProduct(ab) > 0.0))
            continue;
        const double d = w.length();
        if (d < best) {
            best = d;
            winner = x;
            found = true;
        }
    }
    if (!found)
        return false;
    p = CGeoPoint3d(winner.x, winner.y, 0.0);
    return true;
}

// Trims A and B in place to their common x range and may reverse them, so callers who need the
// originals must pass copies. The cuts expect x to grow along each polyline, since they use the
// first crossing and the first vertex beyond x.
bool CGeoPolyline2d::GetOverLapX(CGeoPolyline2d& A, CGeoPolyline2d& B) const
{
    auto usable = [](const CGeoPolyline2d& p) {
        const size_t n = p.m_controlPoints.size();
        return n >= 2 && !(n == 2 && p.m_controlPoints[0] == p.m_controlPoints[1]);
    };
    if (!usable(A) || !usable(B))
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    // Both must run towards growing x, because the range below takes front as the low end and back
    // as the high end.
    for (CGeoPolyline2d* p : {&A, &B})
        if (p->m_controlPoints.front().x - p->m_controlPoints.back().x > eq)
            p->reverse();
    const double a0 = A.m_controlPoints.front().x, a1 = A.m_controlPoints.back().x;
    const double b0 = B.m_controlPoints.front().x, b1 = B.m_controlPoints.back().x;
    // With A spanning 0 to 10 and B spanning 4 to 15, x0 is 4 and x1 is 10.
    const double x0 = std::fabs(a0 - b0) < eq ? b0 : std::max(a0, b0);
    const double x1 = std::fabs(a1 - b1) < eq ? a1 : std::min(a1, b1);
    // The cutting lines reach over both polylines whatever their coordinates.
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (const CGeoPolyline2d* p : {&A, &B})
        for (const CGeoPoint2d& v : p->m_controlPoints) {
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
        }
    // The added 1.0 keeps the cutting line from shrinking to a point on flat input: with every y
    // at 5 it runs from 4 to 6.
    const double pad = 1.0 + (hi - lo);
    lo -= pad;
    hi += pad;
    // Cuts each polyline where the vertical line at x crosses it: before the
    // first vertex beyond x (atStart) or from it on.
    auto cutAt = [&](double x, bool atStart) {
        const CGeoPolyline2d cut(std::vector<CGeoPoint2d>{{x, lo}, {x, hi}});
        for (CGeoPolyline2d* p : {&A, &B}) {
            CGeoPoint2d q;
            if (!p->IntersectWithPolyLine(cut, q))
                continue;
            auto& v = p->m_controlPoints;
            size_t k = 0;
            // A vertex within eq of x does not count as beyond it, so a start cut drops that
            // vertex and puts q in its place.
            while (k < v.size() && !(v[k].x - x > eq))
                ++k;
            if (k == v.size())
                continue;
            if (atStart) {
                v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k));
                v.insert(v.begin(), q);
            } else {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
                v.push_back(q);
            }
        }
    };
    cutAt(x0, true);
    cutAt(x1, false);
    return true;
}

bool CGeoPolyline2d::isSimilarTo(const CGeoPolyline2d& other, const CGeoTol& tol) const
{
    // GetOverLapX reverses and trims its arguments, hence the copies.
    CGeoPolyline2d a(*this), b(other);
    if (!GetOverLapX(a, b))
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    auto within = [&](const CGeoPolyline2d& ref, const CGeoPolyline2d& pts) {
        for (const CGeoPoint2d& v : pts.m_controlPoints) {
            CGeoPoint2d f;
            int i1 = 0, i2 = 0;
            if (ref.closestSegmentTo(v, f, i1, i2)) {
                const double d = f.distanceTo(v);
                if (compareDouble(d, tol.equalPoint(), eq) == 1)
                    return false;
            }
        }
        return true;
    };
    // Both directions are needed: the ends of a straight line from (0,0) to (10,0) lie on a
    // polyline that peaks at (5,3), and only checking that peak against the line shows the gap of
    // 3.
    return within(a, b) && within(b, a);
}

std::vector<CGeoPolyline3d> CGeoPolyline2d::project(const CGeoMeshTrangular3d& mesh)
{
    return CGeoPolyline3d(*this).project(mesh, CGeoContext::gTal, CGeoContext::gTol);
}

} // namespace Vask
