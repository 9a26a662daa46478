// The 3D polyline: moving one vertex and dragging its neighbours along with
// a falloff (warping).
#include "CGeoPolyline3d.h"
#include "GeoCompare.h"

#include <cmath>

namespace Vask {

namespace {

// Fraction of the move that a vertex at distance d receives within radius r.
double falloff(double d, double r, int type)
{
    if (!(r > 0.0))
        return 0.0;
    switch (type) {
    case 0:
        return (r - d) / r;
    case 1:
        return 1.0 - (d * d) / (r * r);
    case 2: {
        const double k = 0.3989422804014327; // 1 / sqrt(2 pi)
        const double x = d / r;
        return (k * std::exp(-0.5 * x * x)) / (k * std::exp(0.0));
    }
    default:
        return 0.0;
    }
}

CGeoPolyline3d planCopy(const std::vector<CGeoPoint3d>& v)
{
    std::vector<CGeoPoint3d> p;
    p.reserve(v.size());
    for (const CGeoPoint3d& q : v)
        p.emplace_back(q.x, q.y, 0.0);
    return CGeoPolyline3d(p);
}

} // namespace

void CGeoPolyline3d::ComputeMovePos(const CGeoPoint3d& pt, const std::vector<double>& move,
                                    const CGeoPolyline3d& ref, double r, int type, bool yOnly)
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return;
    const CGeoTol& tol = CGeoContext::gTol;
    const double t = tol.equalPoint();
    CGeoVector3d w(move[0], move[1], move[2]);
    if (yOnly) {
        w.x = 0.0;
        w.z = 0.0;
    }
    const double l0 = yOnly ? 0.0 : ref.length(CGeoPoint3d(pt.x, pt.y, 0.0), tol);
    auto along = [&ref, &tol](const CGeoPoint3d& v) {
        return ref.length(CGeoPoint3d(v.x, v.y, 0.0), tol);
    };
    double radius = r;
    for (size_t i = 0; i + 1 < n; ++i) {
        CGeoPoint3d& v = m_controlPoints[i];
        const CGeoPoint3d& next = m_controlPoints[i + 1];
        double d, e;
        if (yOnly) {
            d = std::fabs(pt.x - v.x);
            e = pt.x - next.x;
        } else {
            d = l0 - along(v);
            e = compareDouble(radius, r, t) == 0 ? l0 - along(next) : 0.0;
        }
        if (v.isEqualTo(pt, tol))
            return;
        if (compareDouble(radius, d, t) > 0) {
            const double f = falloff(d, radius, type);
            if (i != 0)
                v += w * f;
        } else if (compareDouble(radius, e, t) > 0) {
            // Stretch the radius to the last vertex outside it, so that the
            // falloff reaches 0 exactly there.
            radius = d;
        }
    }
}

bool CGeoPolyline3d::warping(const CGeoPoint3d& pt, std::vector<double> move, double r1, double r2,
                             int type, bool yOnly)
{
    if (move.size() != 3)
        return false;
    const CGeoTol& tol = CGeoContext::gTol;
    const double t = tol.equalPoint();
    auto moveVertex = [&]() {
        for (CGeoPoint3d& v : m_controlPoints) {
            if (v.isEqualTo(pt, tol)) {
                if (yOnly)
                    v.y += move[1];
                else
                    v += CGeoVector3d(move[0], move[1], move[2]);
                return true;
            }
        }
        return false;
    };
    if (type == -1) {
        moveVertex();
        return true;
    }
    if ((compareDouble(move[0], 0.0, t) == 0 && compareDouble(move[1], 0.0, t) == 0 &&
         compareDouble(move[2], 0.0, t) == 0) ||
        (compareDouble(r1, 0.0, t) <= 0 && compareDouble(r2, 0.0, t) <= 0))
        return false;
    // The falloff is measured from the vertex at pt: without one there is
    // nothing to drag, and the polyline stays as it was.
    if (indexAt(pt) < 0)
        return false;
    const size_t n = m_controlPoints.size();
    if (compareDouble(m_controlPoints[0].x, m_controlPoints[n - 1].x, t) > 0)
        reverse();
    CGeoPolyline3d ref;
    if (!yOnly)
        ref = planCopy(m_controlPoints);
    ComputeMovePos(pt, move, ref, r1, type, yOnly);
    reverse();
    if (!yOnly)
        ref = planCopy(m_controlPoints);
    ComputeMovePos(pt, move, ref, r2, type, yOnly);
    reverse();
    moveVertex();
    return true;
}

} // namespace Vask
