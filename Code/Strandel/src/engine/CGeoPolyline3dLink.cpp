// Thinning in plan, dividing into equal parts and chaining of polylines.
#include "CGeoPolyline3d.h"

#include "GeoCompare.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vask {

namespace {

// Thins a polyline by spacing or by turn, cuts its segments into equal parts, and joins loose
// parts end to end. Sample2D_Temp and Average fill a separate result polyline, while link and
// BuildPLine replace this object's own vertices. Sampling and the choice of the next part to chain
// measure in plan, ignoring z.
double planDist2(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Plan turn at b between a -> b and b -> c, in [0, pi].
double turnAt(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, wx = c.x - b.x, wy = c.y - b.y;
    // The cross and dot products need no unit vectors, and a repeated point gives atan2(0, 0) = 0,
    // so it counts as no turn.
    return std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy);
}

} // namespace

// x is a plan distance when bySpacing is set, else a turn in radians. The work runs on a copy, so
// out may be this polyline.
void CGeoPolyline3d::Sample2D_Temp(double x, CGeoPolyline3d& out, bool bySpacing) const
{
    std::vector<CGeoPoint3d> w = m_controlPoints;
    if (w.size() < 3 || x < CGeoContext::gTol.equalPoint()) {
        out.SetVertex_Temp(w);
        return;
    }
    if (bySpacing) {
        const double x2 = x * x;
        size_t c = 0;
        while (w.size() > 2 && c + 1 < w.size()) {
            const size_t next = c + 1;
            // c is the last point kept. With x = 1 and points at 0, 0.4, 1.2 and 1.9 on a line,
            // 0.4 is erased and 1.2 kept; then 1.9 is too close to 1.2, so 1.2 goes and 0 and 1.9
            // remain.
            if (!(planDist2(w[c], w[next]) < x2)) {
                c = next;
            } else if (next + 1 < w.size()) {
                w.erase(w.begin() + static_cast<std::ptrdiff_t>(next));
            } else if (c > 0) {
                // The last point stays: the current one goes and the walk
                // steps back to the point kept before it.
                w.erase(w.begin() + static_cast<std::ptrdiff_t>(c));
                --c;
            } else {
                break;
            }
        }
    } else {
        size_t k = 1;
        while (w.size() > 2 && k + 1 < w.size()) {
            // k stays put after an erase, so the next point is measured from the same predecessor.
            // With x = 1, the path (0,0), (1,0), (1,1), (2,1) loses (1,0), whose turn is 1.57, and
            // keeps (1,1), whose turn is by then 0.79.
            if (turnAt(w[k - 1], w[k], w[k + 1]) > x)
                w.erase(w.begin() + static_cast<std::ptrdiff_t>(k));
            else
                ++k;
        }
    }
    out.SetVertex_Temp(w);
}

bool CGeoPolyline3d::Average(double parts, CGeoPolyline3d& out, bool, double minSpacing,
                             bool thin) const
{
    // Emptied before this polyline is read, so out must be a different object.
    out.m_controlPoints.clear();
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const size_t n = v.size();
    // The number of parts is a count: it is not compared with the spacing.
    if (n < 2 || !(parts > CGeoContext::gTol.equalPoint()))
        return false;
    std::vector<CGeoPoint3d> w;
    if (!thin) {
        w = v;
    } else {
        const double min2 = minSpacing * minSpacing;
        auto farEnough = [min2](const CGeoPoint3d& p, const CGeoPoint3d& c) {
            const double d2 = p.distanceToSqrd(c);
            // The test against zero drops exact repeats even when minSpacing is 0.
            return d2 > 0.0 && !(d2 < min2);
        };
        w.push_back(v[0]);
        for (size_t k = 1; k + 1 < n; ++k)
            if (farEnough(v[k], w.back()))
                w.push_back(v[k]);
        // The true end point survives. With minSpacing 1, points at 0, 2 and 2.5 give 0 and 2.5;
        // if only the start was kept so far, the end is added however close it is.
        if (farEnough(v[n - 1], w.back()) || w.size() < 2)
            w.push_back(v[n - 1]);
        else
            w.back() = v[n - 1];
    }
    // Clamped first because converting a double beyond the range of int is undefined; a fraction
    // is cut off, so 2.9 means 2 parts.
    const int count = static_cast<int>(std::min(parts, static_cast<double>(INT32_MAX)));
    const bool closed = isClosed();
    std::vector<CGeoPoint3d>& o = out.m_controlPoints;
    o.push_back(w[0]);
    const size_t m = w.size();
    const size_t segs = m - 1 + (closed ? 1 : 0);
    for (size_t s = 0; s < segs; ++s) {
        std::vector<CGeoPoint3d> cut;
        if (!CGeoLineSeg3d(w[s], w[(s + 1) % m]).average(count, cut))
            continue;
        CGeoPolyline3d piece;
        piece.SetVertex_Temp(cut);
        // A piece shares its first point with the end of the segment before it, so that point is
        // left out.
        if (piece.m_controlPoints.size() > 1)
            o.insert(o.end(), piece.m_controlPoints.begin() + 1, piece.m_controlPoints.end());
    }
    if (closed) {
        // The closing segment leads back to w[0], which is already stored. A square with each side
        // cut in two collects 1 + 4 * 2 = 9 points and keeps 8.
        o.pop_back();
        out.setClosed(true);
        if (o.size() < 3) {
            o.clear();
            return false;
        }
    } else if (o.size() < 2) {
        o.clear();
        return false;
    }
    return true;
}

CGeoPolyline3d& CGeoPolyline3d::link(const std::vector<CGeoPolyline3d>& parts)
{
    // The result is dropped, so a caller cannot tell that an empty list left the polyline as it
    // was.
    BuildPLine(parts);
    return *this;
}

// Starts from the first usable part and in each round joins the part whose end is nearest to
// either end of the chain. No gap is too wide: the parts are all joined in the end.
bool CGeoPolyline3d::BuildPLine(const std::vector<CGeoPolyline3d>& parts)
{
    if (parts.empty())
        return false;
    // Parts without vertices have no ends to join at: they are left out.
    std::vector<const std::vector<CGeoPoint3d>*> use;
    for (const CGeoPolyline3d& p : parts)
        if (!p.m_controlPoints.empty())
            use.push_back(&p.m_controlPoints);
    if (use.empty())
        return true;
    std::vector<CGeoPoint3d> chain = *use[0];
    std::vector<char> joined(use.size(), 0);
    joined[0] = 1;
    for (;;) {
        const CGeoPoint3d S = chain.front(), E = chain.back();
        long long best = -1;
        double bestD = DBL_MAX;
        bool bestAtStart = false, bestReversed = false;
        for (size_t k = 0; k < use.size(); ++k) {
            if (joined[k])
                continue;
            const CGeoPoint3d &s = use[k]->front(), &e = use[k]->back();
            const double d1 = planDist2(S, s), d2 = planDist2(S, e);
            const double d3 = planDist2(E, s), d4 = planDist2(E, e);
            bool atStart, reversed;
            double d;
            // A part added at the end must begin with its near point, one added at the start must
            // finish with it. For a chain from 0 to 10 and a part from 20 to 11, d4 = 1 is
            // smallest, so the part is reversed and appended.
            if (std::min(d3, d4) <= std::min(d1, d2)) {
                atStart = false;
                reversed = d4 < d3;
                d = reversed ? d4 : d3;
            } else {
                atStart = true;
                reversed = d1 < d2;
                d = reversed ? d1 : d2;
            }
            // The strict comparison lets the earlier part win a tie.
            if (best < 0 || d < bestD) {
                best = static_cast<long long>(k);
                bestD = d;
                bestAtStart = atStart;
                bestReversed = reversed;
            }
        }
        if (best < 0)
            break;
        std::vector<CGeoPoint3d> piece = *use[static_cast<size_t>(best)];
        if (bestReversed)
            std::reverse(piece.begin(), piece.end());
        // Where the joined ends coincide the chain runs once through them.
        if (bestAtStart) {
            if (piece.back().isEqualTo(chain.front(), CGeoContext::gTol))
                piece.pop_back();
            chain.insert(chain.begin(), piece.begin(), piece.end());
        } else {
            auto from = piece.begin();
            if (from != piece.end() && from->isEqualTo(chain.back(), CGeoContext::gTol))
                ++from;
            chain.insert(chain.end(), from, piece.end());
        }
        joined[static_cast<size_t>(best)] = 1;
    }
    // The old vertices are replaced only here, so this polyline may itself be among the parts.
    m_controlPoints.swap(chain);
    return true;
}

} // namespace Vask
