// Members of the 3D polyline that work through the 2D polyline or in plan:
// conversion both ways, plan offsets and draping onto a mesh.
#include "CGeoMeshTrangular3d.h"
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

// The trimmed constant-distance offset in plan; heights are kept. False for
// fewer than two points and for a closed two-point list.
bool planTrimmedOffset(const std::vector<CGeoPoint3d>& p, bool left, double d,
                       std::vector<CGeoPoint3d>& out)
{
    const size_t n = p.size();
    if (n < 2)
        return false;
    const bool closed = p.front().isEqualTo(p.back(), CGeoContext::gTol);
    if (closed && n == 2)
        return false;
    std::vector<CGeoPoint3d> o(n);
    for (size_t i = 1; i + 1 < n; ++i) {
        const CGeoPoint2d q =
            curves::cornerOffset(left, plan(p[i - 1]), plan(p[i]), plan(p[i + 1]), d);
        o[i] = CGeoPoint3d(q.x, q.y, p[i].z);
    }
    const CGeoPoint2d s = curves::endOffset(left, plan(p[0]), plan(p[1]), plan(p[0]), d);
    const CGeoPoint2d e =
        curves::endOffset(left, plan(p[n - 2]), plan(p[n - 1]), plan(p[n - 1]), d);
    o[0] = CGeoPoint3d(s.x, s.y, p[0].z);
    o[n - 1] = CGeoPoint3d(e.x, e.y, p[n - 1].z);
    if (closed && n >= 3) {
        const CGeoLine3d first(o[0], o[1]);
        const CGeoLine3d last(o[n - 1], o[n - 2]);
        CGeoPoint3d x;
        if (first.intersectWith(last, x, CGeoContext::gTol)) {
            o[0] = x;
            o[n - 1] = x;
        }
    }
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
    out.clear();
    for (const CGeoPoint3d& q : o)
        if (out.empty() || !out.back().isEqualTo(q, CGeoContext::gTol))
            out.push_back(q);
    return true;
}

} // namespace

CGeoPolyline3d& CGeoPolyline3d::offset(double d, bool left)
{
    std::vector<CGeoPoint3d> out;
    if (planTrimmedOffset(m_controlPoints, left, d, out))
        m_controlPoints.swap(out);
    return *this;
}

CGeoPolyline3d& CGeoPolyline3d::offsetV(double d)
{
    if (std::fabs(d) < CGeoContext::gTol.equalPoint() || m_controlPoints.size() < 2)
        return *this;
    const bool closed = isClosed();
    // The horizontal frame through the centre of the extents: the plan
    // coordinates relative to that centre, which keeps survey coordinates
    // exact enough for the corner rules.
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
    const bool reversed =
        !(signedArea2d(static_cast<int>(local.size()), xs.data(), ys.data()) > 0.0);
    if (reversed) {
        std::reverse(local.begin(), local.end());
        d = -d;
    }
    // Counter-clockwise now: the outside lies on the right.
    std::vector<CGeoPoint3d> out;
    if (!planTrimmedOffset(local, false, d, out) || out.size() < 3)
        return *this;
    CGeoPolyline3d result(out);
    result.setClosed(closed);
    if (reversed)
        result.reverse();
    for (CGeoPoint3d& p : result.m_controlPoints) {
        p.x += centre.x;
        p.y += centre.y;
        p.z += centre.z;
    }
    m_controlPoints.swap(result.m_controlPoints);
    return *this;
}

std::vector<CGeoPolyline3d> CGeoPolyline3d::project(const CGeoMeshTrangular3d& mesh, const CGeoTal&,
                                                    const CGeoTol& tol) const
{
    std::vector<CGeoPolyline3d> result;
    const size_t n = m_controlPoints.size();
    if (n < 2 || mesh.faceCount() == 0)
        return result;
    const CGeoExtents3d meshBox = mesh.extents();
    std::vector<CGeoLineSeg3d> pieces;
    std::vector<const CGeoTriangleFace*> faces;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoPoint3d& a3 = m_controlPoints[k];
        const CGeoPoint3d& b3 = m_controlPoints[k + 1];
        const double ax = a3.x, ay = a3.y;
        const double dx = b3.x - ax, dy = b3.y - ay;
        const double len2 = dx * dx + dy * dy;
        if (!(len2 > 0.0))
            continue;
        const double eq = tol.equalPoint();
        CGeoExtents3d box(std::min(ax, b3.x) - eq, std::min(ay, b3.y) - eq,
                          meshBox.minPoint().z - 10.0, std::max(ax, b3.x) + eq,
                          std::max(ay, b3.y) + eq, meshBox.maxPoint().z + 10.0);
        faces.clear();
        mesh.facesInBox(box, faces);
        for (const CGeoTriangleFace* f : faces) {
            // Signed plan distances of the corners from the curtain's line.
            double s[3];
            CGeoPoint3d v[3];
            for (unsigned i = 0; i < 3; ++i) {
                v[i] = (*f)[i];
                s[i] = dx * (v[i].y - ay) - dy * (v[i].x - ax);
            }
            // The points where the triangle's edges cross the curtain's plane.
            std::vector<CGeoPoint3d> cut;
            for (unsigned i = 0; i < 3; ++i) {
                const unsigned j = (i + 1) % 3;
                if (s[i] == 0.0)
                    cut.push_back(v[i]);
                if ((s[i] < 0.0 && s[j] > 0.0) || (s[i] > 0.0 && s[j] < 0.0)) {
                    const double t = s[i] / (s[i] - s[j]);
                    cut.push_back(v[i] + (v[j] - v[i]) * t);
                }
            }
            if (cut.size() < 2)
                continue;
            // Position along the segment in plan (0 at a, 1 at b), clipped.
            auto param = [&](const CGeoPoint3d& p) {
                return ((p.x - ax) * dx + (p.y - ay) * dy) / len2;
            };
            CGeoPoint3d p = cut[0], q = cut[1];
            for (size_t c = 2; c < cut.size(); ++c)
                if (p.distanceToSqrd(cut[c]) > p.distanceToSqrd(q))
                    q = cut[c];
            double tp = param(p), tq = param(q);
            if (tp > tq) {
                std::swap(p, q);
                std::swap(tp, tq);
            }
            if (tq < 0.0 || tp > 1.0 || !(tq > tp))
                continue;
            const CGeoPoint3d pp = p, qq = q;
            if (tp < 0.0)
                p = pp + (qq - pp) * ((0.0 - tp) / (tq - tp));
            if (tq > 1.0)
                q = pp + (qq - pp) * ((1.0 - tp) / (tq - tp));
            if (!p.isEqualTo(q, tol))
                pieces.emplace_back(p, q);
        }
    }
    LinkSeg(pieces, result);
    return result;
}

} // namespace Vask
