// Thinning, simplification, resampling and local deformation of the 2D
// polyline.
#include "CGeoPolyline2d.h"
#include "GeoCompare.h"
#include "GeoCurveHelpers.h"

#include <algorithm>
#include <cmath>

namespace Vask {

// Writes a thinned copy of the polyline to out; x is a minimum spacing when byDistance is set and
// otherwise a turning angle in radians. The first and last points survive in both modes, and with
// fewer than three points or an x under the point tolerance the points are copied through.
void CGeoPolyline2d::Sample2D_Temp(double x, CGeoPolyline2d& out, bool byDistance) const
{
    const size_t n = m_controlPoints.size();
    if (n < 3 || x < CGeoContext::gTol.equalPoint()) {
        out.SetVertex_Temp(m_controlPoints);
        return;
    }
    std::vector<CGeoPoint2d> t = m_controlPoints;
    if (byDistance) {
        const double x2 = x * x;
        long long segCount = static_cast<long long>(n) - 1;
        long long k = 0;
        // With x = 2, points at 0, 1, 5 lose the 1 and points at 0, 5, 6 lose the 5. k stays put
        // after an erase inside the line, because the next point has slid into place and must be
        // measured against the same kept one.
        while (k < segCount && t.size() >= 3) {
            if (x2 > t[k].distanceToSqrd(t[k + 1])) {
                --segCount;
                if (k == segCount) {
                    // On the last segment the earlier point goes, so the end of the line is kept;
                    // k steps back because the segment before now ends at a different point.
                    t.erase(t.begin() + k);
                    --k;
                    if (k < 0)
                        k = 0;
                } else {
                    t.erase(t.begin() + k + 1);
                }
            } else {
                ++k;
            }
        }
    } else {
        size_t j = 1;
        while (t.size() >= 3 && j < t.size() - 1) {
            const CGeoVector2d in = t[j] - t[j - 1];
            const CGeoVector2d out2 = t[j + 1] - t[j];
            double turn = curves::angleAtVertex2d(in.x, in.y, 0.0, 0.0, out2.x, out2.y);
            if (turn > M_PI)
                turn = 2.0 * M_PI - turn;
            if (turn > x)
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
    out.SetVertex_Temp(t);
}

// Edits pts in place and repeats the pass until it drops nothing, since each removal makes new
// neighbours. The list may already be changed when false is returned.
bool CGeoPolyline2d::Simply_Temp(std::vector<CGeoPoint2d>& pts, double tol, bool closed, bool)
{
    if (pts.size() < 2)
        return false;
    const double tol2 = tol * tol;
    for (;;) {
        const size_t m = pts.size();
        std::vector<char> marks(m, 0);
        if (m >= 4) {
            for (size_t i = m - 2; i >= 2; --i) {
                const double d2 = pts[i].distanceToSqrd(pts[i - 1]);
                if (d2 < tol2 || d2 == 0.0) {
                    const double a1 = curves::angleAtVertex2d(
                        pts[i - 2].x, pts[i - 2].y, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
                    const double a2 = curves::angleAtVertex2d(pts[i - 1].x, pts[i - 1].y, pts[i].x,
                                                              pts[i].y, pts[i + 1].x, pts[i + 1].y);
                    // The point whose angle is nearer to pi, the flatter one, is dropped and the
                    // sharper corner stays; on a tie the earlier point goes. With a1 = 3.0 and a2
                    // = 2.0, point i - 1 is marked.
                    if (std::fabs(M_PI - a2) >= std::fabs(M_PI - a1))
                        marks[i - 1] = 1;
                    else
                        marks[i] = 1;
                }
            }
        }
        std::vector<CGeoPoint2d> kept;
        kept.reserve(m);
        for (size_t i = 0; i < m; ++i)
            if (!marks[i] || i == 0)
                kept.push_back(pts[i]);
        if (kept.size() == m)
            break;
        pts.swap(kept);
    }
    const double eq = CGeoContext::gTol.equalPoint();
    if (pts.size() >= 3) {
        if (pts[1].distanceToSqrd(pts[0]) < eq)
            pts.erase(pts.begin() + 1);
        const size_t last = pts.size() - 1;
        if (pts.size() >= 2 && pts[last].distanceToSqrd(pts[last - 1]) < eq && last >= 1 &&
            pts.size() >= 3)
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(last - 1));
    }
    if (pts.size() < 2)
        return false;
    if (!closed)
        return true;
    const double d2 = pts.front().distanceToSqrd(pts.back());
    // Ends this close count as a repeated closing point, which is removed; at least three points
    // must remain after that.
    if (d2 <= tol2 || std::fabs(d2 - tol2) < eq) {
        if (pts.size() <= 3)
            return false;
        pts.pop_back();
    }
    return true;
}

// Splits each segment through CGeoLineSeg2d::average and joins the pieces into out. The target
// must be a different polyline, since it is cleared before m_controlPoints is read, and it stays
// empty on a false return.
bool CGeoPolyline2d::Average(double parts, CGeoPolyline2d& out, bool, double minGap,
                             bool thin) const
{
    out.clear();
    const size_t n = m_controlPoints.size();
    if (n < 2 || !(parts > CGeoContext::gTol.equalPoint()) || !(parts > minGap))
        return false;
    const std::vector<CGeoPoint2d> k =
        thin ? curves::keyPoints(m_controlPoints, minGap) : m_controlPoints;
    const bool closed = m_controlPoints.front() == m_controlPoints.back();
    std::vector<CGeoPoint2d> result{k[0]};
    // Converting a double beyond the int range is undefined, so large values are capped first.
    const int c = parts >= 2147483647.0 ? 2147483647 : static_cast<int>(parts);
    const size_t segs = closed ? k.size() : k.size() - 1;
    for (size_t s = 0; s < segs; ++s) {
        std::vector<CGeoPoint2d> list;
        if (!CGeoLineSeg2d(k[s], k[(s + 1) % k.size()]).average(c, list))
            continue;
        for (size_t i = list.size(); i-- > 1;)
            if (list[i] == list[i - 1])
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (list.size() >= 2)
            result.insert(result.end(), list.begin() + 1, list.end());
    }
    if (closed) {
        // The trip round the ring ends back at the start; that last point is taken off and
        // closeList puts back one closing copy.
        result.pop_back();
        closeList(result, true);
        if (result.size() < 3)
            return false;
    } else if (result.size() < 2) {
        return false;
    }
    out.setControlPoints(result);
    return true;
}

// Moves the vertex equal to pt and lets the vertices around it follow with a falloff, range1 on
// one side and range2 on the other. Type -1 moves the vertex alone. A true result does not tell
// whether a vertex matched pt.
bool CGeoPolyline2d::DiverseTypeMove(const CGeoPoint2d& pt, std::vector<double> move, double range1,
                                     double range2, int type, bool verticalOnly)
{
    auto moveVertex = [&]() {
        for (CGeoPoint2d& v : m_controlPoints)
            if (v == pt) {
                if (!verticalOnly)
                    v.x += move[0];
                v.y += move[1];
                break;
            }
    };
    if (type == -1) {
        // The displacement must hold x and y.
        if (move.size() < 2)
            return false;
        moveVertex();
        return true;
    }
    if (move.size() != 3)
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    if ((compareDouble(move[0], 0.0, eq) == 0 && compareDouble(move[1], 0.0, eq) == 0 &&
         compareDouble(move[2], 0.0, eq) == 0) ||
        (compareDouble(range1, 0.0, eq) != 1 && compareDouble(range2, 0.0, eq) != 1))
        return false;
    if (m_controlPoints.empty())
        return true;
    // Makes the polyline run from low to high x, so that range1 acts on the stretch leading up to
    // pt from the low end. The polyline stays in this order afterwards.
    if (compareDouble(m_controlPoints.front().x, m_controlPoints.back().x, eq) == 1)
        reverse();
    CGeoPolyline2d ref = verticalOnly ? CGeoPolyline2d() : CGeoPolyline2d(*this);
    ComputeMovePos(pt, move, ref, range1, type, verticalOnly);
    reverse();
    ref.SetVertex_Temp(m_controlPoints);
    ComputeMovePos(pt, move, ref, range2, type, verticalOnly);
    reverse();
    // The vertex itself moves last, because both passes look for it by its old position.
    moveVertex();
    return true;
}

// Walks from the start towards pt and shifts the vertices in range by a weight. With range 10 and
// vertices 12, 8, 4 and 0 away from pt, the vertex at 12 stretches f to 12, so the weights at 8
// and 4 are 1/3 and 2/3 for type 0, and 5/9 and 8/9 for type 1.
void CGeoPolyline2d::ComputeMovePos(const CGeoPoint2d& pt, std::vector<double> move,
                                    CGeoPolyline2d& ref, double range, int type, bool verticalOnly)
{
    if (move.size() < 3)
        return;
    std::vector<double> d = move;
    if (verticalOnly) {
        d[0] = 0.0;
        d[2] = 0.0;
    }
    const double eq = CGeoContext::gTol.equalPoint();
    // Distances are measured on ref, whose points hold still while the loop shifts
    // m_controlPoints.
    const double sPt = verticalOnly ? 0.0 : ref.length(pt, CGeoContext::gTol);
    double f = range;
    const size_t n = m_controlPoints.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        double b, c;
        if (verticalOnly) {
            b = std::fabs(pt.x - m_controlPoints[i].x);
            c = std::fabs(pt.x - m_controlPoints[i + 1].x);
        } else {
            b = sPt - ref.length(0, static_cast<int>(i));
            c = compareDouble(f, range, eq) != 0 ? 0.0
                                                 : sPt - ref.length(0, static_cast<int>(i + 1));
        }
        if (compareDouble(f, b, eq) == 1) {
            if (m_controlPoints[i] == pt)
                break;
            double w = 0.0;
            if (f != 0.0) {
                if (type == 0)
                    w = (f - b) / f;
                else if (type == 1)
                    w = 1.0 - b * b / (f * f);
                else if (type == 2)
                    w = std::exp(-(b / f) * (b / f) / 2.0);
            }
            // The first vertex takes no falloff, which over the two passes holds both ends of the
            // polyline.
            if (i != 0) {
                m_controlPoints[i].x += w * d[0];
                m_controlPoints[i].y += w * d[1];
            }
        } else if (compareDouble(f, c, eq) == 1) {
            f = b;
        }
    }
}

} // namespace Vask
