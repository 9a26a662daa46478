// The section of a mesh under a circular or elliptic arc: the mesh's line
// in the arc's plane, kept between the two places where it crosses the arc
// (for an arc whose centre lies below the line, from the arc's side at the
// centre's height).
#include "CGeoMeshTrangular3d.h"

#include "CGeoCircArc3d.h"
#include "CGeoEllipArc3d.h"
#include "CGeoSegment3d.h"

#include <algorithm>
#include <functional>

namespace Vask {

namespace {

struct ArcShape {
    CGeoPoint3d centre;
    CGeoVector3d normal;
    // The offset from the centre to the arc's side.
    double reach;
    std::function<bool(const CGeoPoint3d&)> inside;
    std::function<void(const CGeoLineSeg3d&, std::vector<CGeoPoint3d>&)> crossings;
};

bool sectionUnderArc(const CGeoMeshTrangular3d& mesh, const ArcShape& arc, CGeoPolyline3d& out)
{
    if (!mesh.isValid())
        return false;
    std::vector<CGeoPolyline3d> lines;
    if (!mesh.intersectWith(CGeoPlane(arc.centre, arc.normal), lines) || lines.size() != 1)
        return false;
    std::vector<CGeoPoint3d> v = lines.front().controlPoints();
    out.setControlPoints(v);
    if (v.size() < 2)
        return false;
    if (v.back().z > v.front().z)
        std::reverse(v.begin(), v.end());
    if (arc.inside(v.front()) || arc.inside(v.back())) {
        out.setControlPoints({});
        return false;
    }
    // The crossings with the arc, inserted after the segment they lie on.
    long first = -1, last = -1;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        std::vector<CGeoPoint3d> hits;
        arc.crossings(CGeoLineSeg3d(v[i], v[i + 1]), hits);
        for (size_t k = 0; k < hits.size(); ++k) {
            const size_t at = i + 1 + k;
            v.insert(v.begin() + static_cast<long>(at), hits[k]);
            if (first < 0)
                first = static_cast<long>(at);
            else
                last = static_cast<long>(at);
        }
        i += hits.size();
    }
    if (first < 0 || last < 0) {
        out.setControlPoints({});
        return false;
    }
    long from = first;
    if (arc.centre.z < v.front().z) {
        // From the arc's side at the centre's height, on the side the line
        // comes from.
        CGeoVector3d d(v[0].x - v[1].x, v[0].y - v[1].y, 0.0);
        d.normalize(CGeoContext::gTol);
        const CGeoPoint3d side(arc.centre.x + arc.reach * d.x, arc.centre.y + arc.reach * d.y,
                               arc.centre.z);
        const CGeoLine3d upright(side, CGeoVector3d::kZAxis);
        bool found = false;
        for (size_t i = 0; i + 1 < v.size() && !found; ++i) {
            CGeoPoint3d hit;
            if (upright.intersectWith(CGeoLineSeg3d(v[i], v[i + 1]), hit, CGeoContext::gTol)) {
                v.insert(v.begin() + static_cast<long>(i + 1), hit);
                from = static_cast<long>(i + 1);
                ++last;
                found = true;
            }
        }
        if (!found) {
            CGeoPoint3d hit;
            if (upright.intersectWith(CGeoLine3d(v[0], v[1]), hit, CGeoContext::gTol)) {
                v.insert(v.begin(), hit);
                from = 0;
                ++last;
            }
        }
    }
    CGeoPolyline3d kept(std::vector<CGeoPoint3d>(v.begin() + from, v.begin() + last + 1));
    kept = kept.mergeCoincidencePnt(CGeoContext::gTol);
    std::vector<CGeoPoint3d> k = kept.controlPoints();
    if (!k.empty() && k.front().x > k.back().x)
        std::reverse(k.begin(), k.end());
    out = CGeoPolyline3d(k).mergeConllinear(CGeoContext::gTol);
    return true;
}

} // namespace

bool CGeoMeshTrangular3d::intersectWith(const CGeoCircArc3d& arc, CGeoPolyline3d& out) const
{
    ArcShape shape;
    shape.centre = arc.center();
    shape.normal = arc.normal();
    shape.reach = arc.radius();
    shape.inside = [&](const CGeoPoint3d& p) { return p.distanceTo(arc.center()) < arc.radius(); };
    shape.crossings = [&](const CGeoLineSeg3d& s, std::vector<CGeoPoint3d>& hits) {
        s.intersectWith(arc, hits);
    };
    return sectionUnderArc(*this, shape, out);
}

bool CGeoMeshTrangular3d::intersectWith(const CGeoEllipArc3d& arc, CGeoPolyline3d& out) const
{
    ArcShape shape;
    shape.centre = arc.center();
    shape.normal = arc.normal();
    double r1 = 0.0, r2 = 0.0;
    arc.getParameter(r1, r2);
    shape.reach = r1;
    shape.inside = [&](const CGeoPoint3d& p) { return arc.isInEllip(p) != 0; };
    shape.crossings = [&](const CGeoLineSeg3d& s, std::vector<CGeoPoint3d>& hits) {
        arc.intersectWith(s, hits);
    };
    return sectionUnderArc(*this, shape, out);
}

} // namespace Vask
