/*
 * Tests points, segments, triangles and quads against a convex polytope and records a hit for
 * those that touch or enter it. setPolytope comes first and copies the active planes; operator()
 * then takes one primitive per call. A segment or triangle that is neither wholly inside nor
 * wholly behind one plane yields candidate points on the planes, and checkCandidates strikes out
 * those that lie behind another plane. Bit i of the masks stands for planes[i], so the plane order
 * has to stay fixed between setPolytope and the tests.
 */
#include <cmath>

#include "PickIntersectors.h"

namespace ChangePolytopeIntersectorUtils {

namespace {

constexpr std::uint32_t kPoints = 1;
constexpr std::uint32_t kSegments = 2;
constexpr std::uint32_t kTriangles = 4;

// Positive on the inner side, zero on the plane. It is a true length only for a unit normal, but
// its callers use its sign or a ratio, which a scaled plane leaves unchanged.
double distanceTo(const osg::Plane& plane, const osg::Vec3d& p)
{
    return plane[0] * p.x() + plane[1] * p.y() + plane[2] * p.z() + plane[3];
}

osg::Vec3d normalOf(const osg::Plane& plane) { return osg::Vec3d(plane[0], plane[1], plane[2]); }

// Where the edge from a (distance da) to b (distance db) crosses the plane;
// the two distances have opposite signs.
osg::Vec3d crossing(const osg::Vec3d& a, const osg::Vec3d& b, double da, double db)
{
    // Distances -1 and 3 give a + (b - a) * 0.25; distances 3 and -1 give a + (b - a) * 0.75. The
    // divisor is not zero as long as just one of the two is negative.
    if (da < 0.0)
        return a - (b - a) * (da / (db - da));
    return a + (b - a) * (da / (da - db));
}

} // namespace

PolytopePrimitiveIntersector::PolytopePrimitiveIntersector() { candidates.reserve(20); }

void PolytopePrimitiveIntersector::setPolytope(const osg::Polytope& polytope)
{
    const osg::Polytope::ClippingMask mask = polytope.getCurrentMask();
    const osg::Polytope::PlaneList& all = polytope.getPlaneList();
    unsigned active = 0;
    // The masks hold 32 bits, so planes after the 32nd are left out.
    for (unsigned i = 0; i < all.size() && i < 32; ++i)
        if (mask & (1u << i))
            ++active;
    planes.clear();
    planes.reserve(active);
    // The cached lines belong to the old planes; emptying the list makes triangleMeets build them
    // again when it needs them.
    polytopeLines.clear();
    planeMask = 0;
    for (unsigned i = 0; i < all.size() && i < 32; ++i)
        if (mask & (1u << i)) {
            planes.push_back(all[i]);
            // One low bit per kept plane: active planes 0, 2 and 5 become planes 0, 1 and 2 here,
            // with planeMask 7.
            planeMask = planeMask * 2 + 1;
        }
}

bool PolytopePrimitiveIntersector::skip(std::uint32_t dimensionBit) const
{
    // With limitOne set, the first hit makes later primitives return before any geometry is
    // computed.
    return (dimensionMask & dimensionBit) == 0 || (limitOne && !intersections.empty());
}

void PolytopePrimitiveIntersector::operator()(const osg::Vec3& a, bool)
{
    if (skip(kPoints))
        return;
    const osg::Vec3d p(a);
    for (const osg::Plane& plane : planes)
        if (distanceTo(plane, p) < 0.0)
            return;
    // A point on a plane counts as inside. The stored number is 1 for a point, 2 for a segment and
    // 3 for a triangle.
    intersections.push_back({1});
}

void PolytopePrimitiveIntersector::operator()(const osg::Vec3& a3, const osg::Vec3& b3, bool)
{
    if (skip(kSegments))
        return;
    const osg::Vec3d a(a3), b(b3);
    candidates.clear();
    std::uint32_t insideMask = 0;
    std::uint32_t bit = 1;
    for (const osg::Plane& plane : planes) {
        const double da = distanceTo(plane, a), db = distanceTo(plane, b);
        const std::uint32_t s = bit;
        bit <<= 1;
        // Both ends behind one plane put the whole segment outside, whatever the other planes say.
        if (da < 0.0 && db < 0.0)
            return;
        if (da >= 0.0 && db >= 0.0) {
            insideMask |= s;
            continue;
        }
        // An end on the plane is used as it is, without a division. The candidate carries this
        // plane's bit so that it is not tested again against the plane it was made on, where
        // rounding could make it slightly negative.
        if (da == 0.0)
            candidates.push_back({s, a});
        else if (db == 0.0)
            candidates.push_back({s, b});
        else
            candidates.push_back({s, crossing(a, b, da, db)});
    }
    // A hit is either a segment inside all planes or one with a crossing on the polytope's
    // surface. Without planes both masks are 0, which counts as inside.
    if (insideMask == planeMask || checkCandidates(insideMask) > 0)
        intersections.push_back({2});
}

void PolytopePrimitiveIntersector::operator()(const osg::Vec3& a, const osg::Vec3& b,
                                              const osg::Vec3& c, bool)
{
    if (skip(kTriangles))
        return;
    if (triangleMeets(osg::Vec3d(a), osg::Vec3d(b), osg::Vec3d(c)))
        intersections.push_back({3});
}

// A quad can record two hits, one per half, unless limitOne stops the second.
void PolytopePrimitiveIntersector::operator()(const osg::Vec3& a, const osg::Vec3& b,
                                              const osg::Vec3& c, const osg::Vec3& d, bool)
{
    // Two triangles: corners 1 2 3 and 1 3 4.
    (*this)(a, b, c, false);
    (*this)(a, c, d, false);
}

// Runs from cheap to costly: corner distances first, then the edge crossings, and last the
// polytope's own edges against the triangle's inner area.
bool PolytopePrimitiveIntersector::triangleMeets(const osg::Vec3d& a, const osg::Vec3d& b,
                                                 const osg::Vec3d& c)
{
    candidates.clear();
    std::uint32_t insideMask = 0;
    std::uint32_t bit = 1;
    for (const osg::Plane& plane : planes) {
        const double da = distanceTo(plane, a), db = distanceTo(plane, b),
                     dc = distanceTo(plane, c);
        const std::uint32_t s = bit;
        bit <<= 1;
        if (da < 0.0 && db < 0.0 && dc < 0.0)
            return false;
        if (da >= 0.0 && db >= 0.0 && dc >= 0.0) {
            insideMask |= s;
            continue;
        }
        // Edge a b.
        if (da == 0.0)
            candidates.push_back({s, a});
        else if (db == 0.0)
            candidates.push_back({s, b});
        else if ((da < 0.0) != (db < 0.0))
            candidates.push_back({s, crossing(a, b, da, db)});
        // Edge a c.
        if (dc == 0.0)
            candidates.push_back({s, c});
        else if ((da < 0.0) != (dc < 0.0))
            candidates.push_back({s, crossing(a, c, da, dc)});
        // Edge b c.
        if ((db < 0.0) != (dc < 0.0))
            candidates.push_back({s, crossing(b, c, db, dc)});
    }
    if (insideMask == planeMask)
        return true;
    if (candidates.empty() && planes.size() < 3)
        return false;
    if (checkCandidates(insideMask) > 0)
        return true;

    // No corner and no edge crossing lies inside: an edge of the polytope
    // may still pierce the triangle (a triangle larger than the box).
    candidates.clear();
    if (polytopeLines.empty())
        buildPolytopeLines();
    const osg::Vec3d e1 = b - a, e2 = c - a;
    for (const PolytopeLine& line : polytopeLines) {
        // Solves for the meeting point as a + u * e1 + w * e2, which is in the triangle when u and
        // w are not negative and u + w is at most 1. A k near zero means the line runs almost
        // parallel to the triangle. t has no limits here: checkCandidates cuts the endless line
        // down to the polytope's edge.
        const osg::Vec3d h = line.direction ^ e2;
        const double k = e1 * h;
        if (std::fabs(k) < 1e-6)
            continue;
        const double f = 1.0 / k;
        const osg::Vec3d s = line.point - a;
        const double u = f * (s * h);
        if (u < 0.0 || u > 1.0)
            continue;
        const osg::Vec3d q = s ^ e1;
        const double w = f * (line.direction * q);
        if (w < 0.0 || u + w > 1.0)
            continue;
        const double t = f * (e2 * q);
        candidates.push_back({line.mask, line.point + line.direction * t});
    }
    return checkCandidates(insideMask) > 0;
}

// Returns how many candidates survive. Planes in insideMask have the whole primitive on their
// inner side, so its points need no test there. A mask of 0 marks a struck-out candidate, which is
// why new ones must carry at least one bit.
unsigned PolytopePrimitiveIntersector::checkCandidates(std::uint32_t insideMask)
{
    unsigned n = static_cast<unsigned>(candidates.size());
    std::uint32_t bit = 1;
    for (const osg::Plane& plane : planes) {
        const std::uint32_t s = bit;
        bit <<= 1;
        if (n == 0)
            break;
        if (insideMask & s)
            continue;
        for (Candidate& candidate : candidates) {
            if (candidate.mask == 0 || (candidate.mask & s))
                continue;
            if (distanceTo(plane, candidate.point) < 0.0) {
                candidate.mask = 0;
                if (--n == 0)
                    return 0;
            }
        }
    }
    return n;
}

void PolytopePrimitiveIntersector::buildPolytopeLines()
{
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const osg::Vec3d ni = normalOf(planes[i]);
        for (std::size_t j = i + 1; j < planes.size(); ++j) {
            const osg::Vec3d nj = normalOf(planes[j]);
            // Planes carried into a model frame keep the length their
            // transform gave their normals: the tests below do not rely on
            // unit normals.
            const double lengths = ni.length() * nj.length();
            // Parallel planes share no single line. The negated comparison also turns away a
            // length that is not a number.
            if (!(lengths > 0.0) || std::fabs(ni * nj) > (1.0 - 1e-6) * lengths)
                continue;
            const osg::Vec3d direction = ni ^ nj;
            // p0 is the point of plane i nearest the origin, and search runs inside plane i
            // towards plane j. For x = 2 and y = 3, p0 is (2, 0, 0), search is (0, 1, 0) and g is
            // 3, so the line passes through (2, 3, 0).
            const osg::Vec3d p0 = ni * (-planes[i][3] / ni.length2());
            const osg::Vec3d search = direction ^ ni;
            const double g = -distanceTo(planes[j], p0) / (search * nj);
            if (std::isnan(g))
                continue;
            polytopeLines.push_back({(1u << i) | (1u << j), p0 + search * g, direction});
        }
    }
}

} // namespace ChangePolytopeIntersectorUtils
