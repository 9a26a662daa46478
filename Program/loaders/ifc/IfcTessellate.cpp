/*
 * Turns representation items of a STEP file into triangle meshes and joins them into one product
 * geometry. Tessellator::item picks a method by the entity's type and hands down an affine
 * placement, which points pass through before they are stored. Flat areas, such as prism caps and
 * shell faces, go through TriangulatePolygon. Booleans mesh their first operand, build a cutter
 * with halfSpace or item, and pass both to the subtract callbacks. Items made of parts keep them
 * as child meshes. FlattenItems then lays the meshes end to end and records each one's triangle
 * range under its item number.
 */
#include "IfcTessellate.h"

#include <algorithm>
#include <cmath>

namespace orvista::ifc {

namespace {

constexpr int kMaxDepth = 64; // nesting of placements, maps and booleans

using P2 = std::array<double, 2>;
using P3 = std::array<double, 3>;

// A 1-based index as the file gives it (fractions cut off); 0, which names
// nothing, for a number below 1, one past what a 32-bit count can reach, or
// no number at all.
size_t indexOf(const StepValue& v)
{
    const double n = v.plain().number;
    return n >= 1 && n < 4294967296.0 ? static_cast<size_t>(n) : 0;
}

void normalize(double v[3])
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}

void cross(const double a[3], const double b[3], double out[3])
{
    // The result is written while the inputs are still being read, so out must not be one of them.
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// An affine matrix from a z axis, an x hint and an origin.
Affine frame(const double zIn[3], const double xIn[3], const double origin[3])
{
    double z[3] = {zIn[0], zIn[1], zIn[2]}, x[3] = {xIn[0], xIn[1], xIn[2]}, y[3];
    normalize(z);
    const double d = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
    // Takes the part along z out of the hint, which leaves it perpendicular: z (0,0,1) with hint
    // (1,0,1) has d = 1 and gives x (1,0,0).
    for (int i = 0; i < 3; ++i)
        x[i] -= d * z[i];
    if (std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) < 1e-12) {
        // The hint runs along z: take any perpendicular.
        const double other[3] = {std::fabs(z[0]) < 0.9 ? 1.0 : 0.0,
                                 std::fabs(z[0]) < 0.9 ? 0.0 : 1.0, 0};
        cross(other, z, y);
        cross(y, z, x);
    }
    normalize(x);
    // y is computed afresh from z and x, so the frame is right-handed in both branches. The axes
    // become the columns of the matrix and the origin its last column, so it takes local points to
    // the parent's frame.
    cross(z, x, y);
    Affine a;
    for (int r = 0; r < 3; ++r) {
        a.m[r][0] = x[r];
        a.m[r][1] = y[r];
        a.m[r][2] = z[r];
        a.m[r][3] = origin[r];
    }
    return a;
}

double signedArea(const std::vector<P2>& ring)
{
    // The shoelace sum: positive for a counter-clockwise ring, so the unit square from (0,0) over
    // (1,0) gives 1 and its reverse -1. Rings of fewer than three points give 0.
    double a = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const P2& p = ring[i];
        const P2& q = ring[(i + 1) % n];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

// Drops a closing point equal to the first and repeated points.
void tidy(std::vector<P2>& ring)
{
    std::vector<P2> out;
    for (const P2& p : ring)
        if (out.empty() ||
            std::fabs(out.back()[0] - p[0]) + std::fabs(out.back()[1] - p[1]) > 1e-12)
            out.push_back(p);
    while (out.size() > 1 &&
           std::fabs(out.back()[0] - out[0][0]) + std::fabs(out.back()[1] - out[0][1]) <= 1e-12)
        out.pop_back();
    ring.swap(out);
}

double cross2(const P2& a, const P2& b, const P2& c)
{
    // Twice the signed area of a, b, c: positive when the path turns left at b, 0 when the three
    // are in line.
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool inTriangle(const P2& p, const P2& a, const P2& b, const P2& c)
{
    // Needs a, b, c counter-clockwise. Points on the border count as inside, so a corner touching
    // a would-be ear blocks it.
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

bool segmentsCross(const P2& a, const P2& b, const P2& c, const P2& d)
{
    const double d1 = cross2(a, b, c), d2 = cross2(a, b, d), d3 = cross2(c, d, a),
                 d4 = cross2(c, d, b);
    // Strict on both sides: segments that only touch or share an end do not cross. Bridges depend
    // on this, since they start and end on corners of the very edges they are tested against.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether p lies on the segment from a to b, short of both ends.
bool within(const P2& p, const P2& a, const P2& b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l2 = dx * dx + dy * dy;
    const double along = (p[0] - a[0]) * dx + (p[1] - a[1]) * dy;
    // cross2 is the distance from the line times the length, so the limit allows a distance of
    // 1e-12 of the segment's length.
    return along > 0 && along < l2 && std::fabs(cross2(a, b, p)) <= 1e-12 * l2 && p != a && p != b;
}

} // namespace

void Affine::apply(const double in[3], double out[3]) const
{
    // Collected in r first, so in and out may be the same array.
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2] + m[i][3];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void Affine::applyVector(const double in[3], double out[3]) const
{
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

Affine operator*(const Affine& a, const Affine& b)
{
    // The product applies b first and a second. The matrices have an implied last row 0 0 0 1,
    // which is why the fourth column starts from a's translation.
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = j == 3 ? a.m[i][3] : 0;
            for (int k = 0; k < 3; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

bool TriangulatePolygon(const std::vector<std::vector<P2>>& rings,
                        std::vector<std::array<uint32_t, 3>>& out)
{
    if (rings.empty() || rings[0].size() < 3)
        return false;
    // Triangles name points by their position in all rings laid end to end, as the caller gave
    // them: rings of 4 and 3 points have offsets 0 and 4. Callers must store their points in that
    // same order.
    std::vector<P2> pts;
    std::vector<uint32_t> offset;
    for (const auto& r : rings) {
        offset.push_back(static_cast<uint32_t>(pts.size()));
        pts.insert(pts.end(), r.begin(), r.end());
    }
    // The outer ring counter-clockwise, holes clockwise, as point numbers.
    // A "hole" larger than the outer ring (a frame whose bounds a file
    // gives the other way round) is the outline.
    size_t first = 0;
    for (size_t k = 1; k < rings.size(); ++k)
        if (rings[k].size() >= 3 &&
            std::fabs(signedArea(rings[k])) > std::fabs(signedArea(rings[first])))
            first = k;
    const size_t begin = out.size();
    std::vector<uint32_t> poly;
    for (uint32_t i = 0; i < rings[first].size(); ++i)
        poly.push_back(offset[first] + i);
    if (signedArea(rings[first]) < 0)
        std::reverse(poly.begin(), poly.end());
    // An outline with no area is refused before anything is added to out.
    if (std::fabs(signedArea(rings[first])) < 1e-18)
        return false;
    // Holes are bridged to the outer ring, rightmost hole first.
    std::vector<size_t> holes;
    for (size_t h = 0; h < rings.size(); ++h)
        if (h != first && rings[h].size() >= 3)
            holes.push_back(h);
    auto maxX = [&](size_t h) {
        double m = -1e300;
        for (const P2& p : rings[h])
            m = std::max(m, p[0]);
        return m;
    };
    std::sort(holes.begin(), holes.end(), [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
    for (size_t h : holes) {
        std::vector<uint32_t> ring;
        for (uint32_t i = 0; i < rings[h].size(); ++i)
            ring.push_back(offset[h] + i);
        // Running against the outline, a hole keeps the polygon's inside on its left once it is
        // spliced in.
        if (signedArea(rings[h]) > 0)
            std::reverse(ring.begin(), ring.end());
        size_t right = 0;
        for (size_t i = 1; i < ring.size(); ++i)
            if (pts[ring[i]][0] > pts[ring[right]][0])
                right = i;
        const P2& hp = pts[ring[right]];
        // The nearest polygon vertex whose bridge crosses no edge.
        size_t best = SIZE_MAX;
        double bestD = 1e300;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P2& v = pts[poly[i]];
            const double d = (v[0] - hp[0]) * (v[0] - hp[0]) + (v[1] - hp[1]) * (v[1] - hp[1]);
            if (d >= bestD)
                continue;
            // A corner the polygon passes more than once (a bridge made
            // before ends there) takes the bridge in the pass whose inside
            // it enters.
            const P2& before = pts[poly[(i + poly.size() - 1) % poly.size()]];
            const P2& after = pts[poly[(i + 1) % poly.size()]];
            // The counter-clockwise angle from one direction to another around v, above 0 and up
            // to a full turn. The inside at v spans from the next corner round to the previous
            // one: with v at the origin, next (1,0) and previous (0,1) it spans 90 degrees, so hp
            // at (1,1) passes with 45 and hp at (-1,0) fails with 180. A bridge along either edge
            // fails as well: it measures a full turn on one and exactly the inside angle on the
            // other.
            auto turn = [&v](const P2& from, const P2& to) {
                double a = std::atan2(to[1] - v[1], to[0] - v[0]) -
                           std::atan2(from[1] - v[1], from[0] - v[0]);
                while (a <= 0)
                    a += 2 * M_PI;
                while (a > 2 * M_PI)
                    a -= 2 * M_PI;
                return a;
            };
            if (turn(after, hp) >= turn(after, before))
                continue;
            bool clear = true;
            for (size_t j = 0; j < poly.size() && clear; ++j)
                clear = !segmentsCross(hp, v, pts[poly[j]], pts[poly[(j + 1) % poly.size()]]);
            // Nor may it cross a hole still to come, nor run through a
            // corner: holes in a row (windows of one height) offer bridges
            // along their sides, which leave no polygon to clip.
            for (size_t k = 0; k < rings.size() && clear; ++k)
                for (size_t j = 0, n = rings[k].size(); j < n && clear; ++j)
                    clear = !segmentsCross(hp, v, rings[k][j], rings[k][(j + 1) % n]);
            for (size_t j = 0; j < pts.size() && clear; ++j)
                clear = !within(pts[j], hp, v);
            if (clear) {
                best = i;
                bestD = d;
            }
        }
        if (best == SIZE_MAX)
            continue; // a hole we cannot reach is left filled
        // Splices the hole in as a detour: up to the bridge corner, once round the hole and back
        // to its start, then on from the bridge corner again. Both ends of the bridge appear
        // twice, so the polygon grows by the hole's corners plus 2; a square with a square hole
        // becomes 4 + 4 + 2 = 10 corners, which clip into 8 triangles.
        std::vector<uint32_t> merged(poly.begin(), poly.begin() + long(best) + 1);
        for (size_t k = 0; k <= ring.size(); ++k)
            merged.push_back(ring[(right + k) % ring.size()]);
        merged.insert(merged.end(), poly.begin() + long(best), poly.end());
        poly.swap(merged);
    }
    // Ear clipping.
    // A budget fixed at the start: one bound by the shrinking polygon ran
    // out on large ones and left their last corners untriangulated.
    const size_t budget = poly.size() * poly.size() + 16;
    size_t guard = 0;
    while (poly.size() > 3 && guard < budget) {
        ++guard;
        const size_t n = poly.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
            // Reflex and straight corners cannot be ears; the polygon runs counter-clockwise, so
            // an ear turns left.
            if (cross2(pts[a], pts[b], pts[c]) <= 1e-18)
                continue;
            bool ear = true;
            for (size_t j = 0; j < n && ear; ++j) {
                const uint32_t q = poly[j];
                if (q == a || q == b || q == c)
                    continue;
                const P2& p = pts[q];
                // Bridge corners stand in the polygon twice, and separate points may coincide; no
                // copy of the ear's own corners may block it.
                if ((p == pts[a]) || (p == pts[b]) || (p == pts[c]))
                    continue;
                ear = !inTriangle(p, pts[a], pts[b], pts[c]);
            }
            if (!ear)
                continue;
            out.push_back({a, b, c});
            poly.erase(poly.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Degenerate rest: a fan keeps the area covered.
            for (size_t i = 1; i + 1 < poly.size(); ++i)
                out.push_back({poly[0], poly[i], poly[i + 1]});
            // Emptying the polygon ends the loop; otherwise the same fan would be added again on
            // the next pass.
            poly.clear();
        }
    }
    if (poly.size() == 3 && cross2(pts[poly[0]], pts[poly[1]], pts[poly[2]]) > 0)
        out.push_back({poly[0], poly[1], poly[2]});
    // The outline taken from a hole turns as that hole ran: against the
    // first ring when the two ran opposite ways.
    if (first != 0 && signedArea(rings[first]) * signedArea(rings[0]) < 0)
        for (size_t t = begin; t < out.size(); ++t)
            std::swap(out[t][1], out[t][2]);
    return true;
}

bool Tessellator::point(Instance p, double out[3])
{
    // out is only written once a coordinate list is found, so on false the caller's preset values
    // stand. Absent coordinates are 0, so a 2D point lies at z = 0, and coordinates past the third
    // are ignored.
    const StepValue* c = m_file.argument(p, 0);
    if (!c || c->kind != StepValue::List || c->list.empty())
        return false;
    out[0] = out[1] = out[2] = 0;
    for (size_t i = 0; i < c->list.size() && i < 3; ++i)
        out[i] = c->list[i].plain().number;
    return true;
}

bool Tessellator::direction(Instance d, double out[3])
{
    if (!point(d, out))
        return false;
    normalize(out);
    return true;
}

bool Tessellator::axis3(Instance a, Affine& out)
{
    // Defaults for what the file omits: the origin, z up and x along X. point and direction leave
    // them untouched when there is nothing to read.
    double loc[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    // A 2D placement has its x direction in the slot where a 3D one has its z axis, so it must
    // take the other path.
    if (m_file.typeName(a) == "IFCAXIS2PLACEMENT2D")
        return axis2(a, out);
    // Returns with out untouched, so callers that ignore the result keep the matrix they passed
    // in.
    if (!m_file.exists(a))
        return false;
    point(Ref(m_file.argument(a, 0)), loc);
    if (Instance d = Ref(m_file.argument(a, 1)))
        direction(d, z);
    if (Instance d = Ref(m_file.argument(a, 2)))
        direction(d, x);
    out = frame(z, x, loc);
    return true;
}

bool Tessellator::axis2(Instance a, Affine& out)
{
    double loc[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    if (!m_file.exists(a))
        return false;
    point(Ref(m_file.argument(a, 0)), loc);
    if (Instance d = Ref(m_file.argument(a, 1)))
        direction(d, x);
    // Flattening both keeps the frame in the z = 0 plane with z straight up.
    x[2] = 0;
    loc[2] = 0;
    out = frame(z, x, loc);
    return true;
}

bool Tessellator::placement(Instance p, Affine& out, int depth)
{
    out = Affine();
    // No placement is a success with the default matrix; a chain deeper than the limit, as a loop
    // of placements makes, is a failure that the recursion passes on.
    if (!p || depth > kMaxDepth)
        return depth <= kMaxDepth;
    if (m_file.typeName(p) != "IFCLOCALPLACEMENT")
        return true; // grid placements and the like: at the origin
    Affine parent, rel;
    if (Instance up = Ref(m_file.argument(p, 0)))
        if (!placement(up, parent, depth + 1))
            return false;
    axis3(Ref(m_file.argument(p, 1)), rel);
    // rel maps into the parent's frame and parent from there outwards, so the parent stands on the
    // left.
    out = parent * rel;
    return true;
}

bool Tessellator::transformOperator(Instance t, Affine& out)
{
    out = Affine();
    if (!m_file.exists(t))
        return true;
    const bool twoD = m_file.typeName(t).find("2D") != std::string::npos;
    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    if (Instance d = Ref(m_file.argument(t, 0)))
        direction(d, x);
    if (Instance d = Ref(m_file.argument(t, 1)))
        direction(d, y);
    point(Ref(m_file.argument(t, 2)), o);
    double s = 1, s2, s3;
    Number(m_file.argument(t, 3), s);
    s2 = s3 = s;
    if (!twoD) {
        if (Instance d = Ref(m_file.argument(t, 4)))
            direction(d, z);
        // The non-uniform operator carries its own scales.
        Number(m_file.argument(t, 5), s2);
        Number(m_file.argument(t, 6), s3);
    }
    Affine f = frame(z, x, o);
    (void)y;
    for (int r = 0; r < 3; ++r) {
        // Scales the axis columns and not the origin column: with s = 2, s2 = 3 and the default
        // axes, local (1,1,0) lands at the origin plus (2,3,0).
        f.m[r][0] *= s;
        f.m[r][1] *= s2;
        f.m[r][2] *= s3;
    }
    out = f;
    return true;
}

bool Tessellator::extrusion(Instance item, const Affine& at, ItemMesh& out)
{
    // Each area of the profile (a composite one has several) is its own
    // prism.
    std::vector<ProfileArea> areas;
    if (!profileAreas(Ref(m_file.argument(item, 0)), areas))
        return false;
    bool any = false;
    // The call stands before any in the condition: the other way round, the first success would
    // keep the remaining areas from being extruded.
    for (ProfileArea& rings : areas)
        any = extrudeArea(item, rings, at, out) || any;
    return any;
}

bool Tessellator::extrudeArea(Instance item, ProfileArea& rings, const Affine& at, ItemMesh& out)
{
    Affine position;
    axis3(Ref(m_file.argument(item, 1)), position);
    const Affine m = at * position;
    double dir[3] = {0, 0, 1}, depth = 0;
    direction(Ref(m_file.argument(item, 2)), dir);
    Number(m_file.argument(item, 3), depth);
    // The outer ring counter-clockwise seen from +z, holes clockwise, so
    // that the sides face outwards.
    for (size_t r = 0; r < rings.size(); ++r)
        if ((signedArea(rings[r]) < 0) == (r == 0))
            std::reverse(rings[r].begin(), rings[r].end());
    // The rings must be turned before this, because cap numbers the points in the order they have
    // now.
    std::vector<std::array<uint32_t, 3>> cap;
    if (!TriangulatePolygon(rings, cap))
        return false;
    std::vector<P2> flat;
    for (const auto& r : rings)
        flat.insert(flat.end(), r.begin(), r.end());
    // The mesh may already hold another area's prism, so this one's numbers start after its
    // points.
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    const auto n = static_cast<uint32_t>(flat.size());
    const bool flip = dir[2] < 0; // extruded below its profile plane
    // Points go in as n at the profile and n at the far end, so point i has its partner at n + i.
    // direction makes dir a unit vector, so depth is the length along it: depth 3 along (0,0,1)
    // takes (1,2) to (1,2,0) and (1,2,3).
    for (int level = 0; level < 2; ++level)
        for (const P2& q : flat) {
            const double in[3] = {q[0] + level * depth * dir[0], q[1] + level * depth * dir[1],
                                  level * depth * dir[2]};
            double o[3];
            m.apply(in, o);
            out.points.insert(out.points.end(), o, o + 3);
        }
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        // Below its plane the prism would come out inside out, so two corners trade places to keep
        // the faces outward.
        if (flip)
            std::swap(b, c);
        out.triangles.push_back({base + a, base + b, base + c});
    };
    for (const auto& t : cap) {
        tri(t[0], t[2], t[1]);             // bottom faces down
        tri(n + t[0], n + t[1], n + t[2]); // top faces up
    }
    uint32_t start = 0;
    for (const auto& r : rings) {
        const auto k = static_cast<uint32_t>(r.size());
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t a = start + i, b = start + (i + 1) % k;
            // Two triangles for each side. A square profile makes 2 x 2 cap and 4 x 2 side
            // triangles, 12 in all on 8 points.
            tri(a, b, n + b);
            tri(a, n + b, n + a);
        }
        start += k;
    }
    return !out.triangles.empty();
}

void Tessellator::addPolygon(const std::vector<P3>& outer,
                             const std::vector<std::vector<P3>>& holes, ItemMesh& out)
{
    if (outer.size() < 3)
        return;
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    if (outer.size() == 3 && holes.empty()) {
        for (const P3& p : outer)
            out.points.insert(out.points.end(), p.begin(), p.end());
        out.triangles.push_back({base, base + 1, base + 2});
        return;
    }
    // Newell's normal, then the plane's own 2D frame.
    double nrm[3] = {0, 0, 0};
    // Sums over every edge, so concave and slightly bent outlines still give a usable direction,
    // which follows the ring's winding. For the counter-clockwise unit square in x and y only the
    // edge from (1,1) to (0,1) counts, with 1 * 2, giving (0,0,2): twice the area, pointing up.
    for (size_t i = 0; i < outer.size(); ++i) {
        const P3& a = outer[i];
        const P3& b = outer[(i + 1) % outer.size()];
        nrm[0] += (a[1] - b[1]) * (a[2] + b[2]);
        nrm[1] += (a[2] - b[2]) * (a[0] + b[0]);
        nrm[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    normalize(nrm);
    double u[3], v[3];
    const double hint[3] = {std::fabs(nrm[0]) < 0.9 ? 1.0 : 0.0,
                            std::fabs(nrm[0]) < 0.9 ? 0.0 : 1.0, 0};
    cross(nrm, hint, u);
    normalize(u);
    cross(nrm, u, v);
    std::vector<std::vector<P2>> rings;
    // The projection only serves to find the triangles; the mesh gets the original 3D points, so a
    // bent face keeps its shape.
    auto flatten = [&](const std::vector<P3>& ring) {
        std::vector<P2> r;
        for (const P3& p : ring)
            r.push_back(
                {p[0] * u[0] + p[1] * u[1] + p[2] * u[2], p[0] * v[0] + p[1] * v[1] + p[2] * v[2]});
        return r;
    };
    rings.push_back(flatten(outer));
    for (const auto& h : holes)
        rings.push_back(flatten(h));
    std::vector<std::array<uint32_t, 3>> tris;
    // On failure nothing has been added to out, so a degenerate face just disappears.
    if (!TriangulatePolygon(rings, tris))
        return;
    // The triangulation turns the outer ring counter-clockwise in (u, v),
    // which is the face's own orientation (u x v = normal).
    for (const P3& p : outer)
        out.points.insert(out.points.end(), p.begin(), p.end());
    for (const auto& h : holes)
        for (const P3& p : h)
            out.points.insert(out.points.end(), p.begin(), p.end());
    for (const auto& t : tris)
        out.triangles.push_back({base + t[0], base + t[1], base + t[2]});
}

void Tessellator::face(Instance f, const Affine& at, ItemMesh& out)
{
    const std::string& type = m_file.typeName(f);
    if (type == "IFCADVANCEDFACE" || type == "IFCFACESURFACE")
        return advancedFace(f, at, out);
    std::vector<P3> outer;
    std::vector<std::vector<P3>> holes;
    // Each bound has its loop in slot 0 and its orientation in slot 1, and the loop has its points
    // in slot 0.
    for (Instance bound : Instances(m_file.argument(f, 0))) {
        std::vector<P3> ring;
        for (Instance p : Instances(m_file.argument(Ref(m_file.argument(bound, 0)), 0))) {
            double in[3], o[3];
            if (!point(p, in))
                continue;
            at.apply(in, o);
            ring.push_back({o[0], o[1], o[2]});
        }
        const StepValue* orient = m_file.argument(bound, 1);
        if (orient && orient->kind == StepValue::Enum && orient->text == "F")
            std::reverse(ring.begin(), ring.end());
        // The first bound with points becomes the outer ring whatever its type. A later outer
        // bound joins the holes, and TriangulatePolygon still takes it for the outline when it is
        // the largest ring.
        if (outer.empty() && (m_file.typeName(bound) == "IFCFACEOUTERBOUND" || holes.empty()))
            outer.swap(ring);
        else
            holes.push_back(ring);
    }
    addPolygon(outer, holes, out);
}

bool Tessellator::faceSet(Instance shell, const Affine& at, ItemMesh& out)
{
    for (Instance f : Instances(m_file.argument(shell, 0)))
        face(f, at, out);
    return !out.triangles.empty();
}

namespace {

bool pointList(StepFile& file, Instance list, const Affine& at, std::vector<double>& out)
{
    const StepValue* coords = file.argument(list, 0);
    if (!coords || coords->kind != StepValue::List)
        return false;
    out.reserve(out.size() + 3 * coords->list.size());
    for (const StepValue& p : coords->list) {
        // Every entry makes exactly one point, with 0 for absent coordinates, because the indices
        // count entries.
        double in[3] = {0, 0, 0}, o[3];
        for (size_t i = 0; i < p.list.size() && i < 3; ++i)
            in[i] = p.list[i].plain().number;
        at.apply(in, o);
        out.insert(out.end(), o, o + 3);
    }
    return true;
}

} // namespace

bool Tessellator::triangulated(Instance item, const Affine& at, ItemMesh& out)
{
    std::vector<double> pts;
    if (!pointList(m_file, Ref(m_file.argument(item, 0)), at, pts))
        return false;
    const size_t count = pts.size() / 3;
    const StepValue* index = m_file.argument(item, 3);
    const StepValue* pn = m_file.argument(item, 4);
    if (!index || index->kind != StepValue::List)
        return false;
    // Entries that name nothing go in as 0 rather than being left out, so the others keep their
    // place.
    std::vector<size_t> remap;
    if (pn && pn->kind == StepValue::List)
        for (const StepValue& v : pn->list)
            remap.push_back(indexOf(v));
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    if (out.points.empty())
        out.points.swap(pts); // a big network's points are not copied
    else
        out.points.insert(out.points.end(), pts.begin(), pts.end());
    pts = std::vector<double>();
    out.triangles.reserve(out.triangles.size() + index->list.size());
    for (const StepValue& t : index->list) {
        if (t.list.size() < 3)
            continue;
        std::array<uint32_t, 3> tri{};
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            size_t i = indexOf(t.list[k]);
            // With a remap the index picks an entry of that list, and the entry is the point's
            // number: index 2 in (5,7,9) gives 7, stored as base + 6.
            if (!remap.empty())
                i = i >= 1 && i <= remap.size() ? remap[i - 1] : 0;
            ok = ok && i >= 1 && i <= count;
            tri[k] = base + static_cast<uint32_t>(ok ? i - 1 : 0);
        }
        // One bad index drops the whole triangle; the 0 put in its place above never reaches the
        // mesh.
        if (ok)
            out.triangles.push_back(tri);
    }
    return !out.triangles.empty();
}

bool Tessellator::polygonal(Instance item, const Affine& at, ItemMesh& out)
{
    std::vector<double> pts;
    if (!pointList(m_file, Ref(m_file.argument(item, 0)), at, pts))
        return false;
    std::vector<size_t> remap;
    if (const StepValue* pn = m_file.argument(item, 3); pn && pn->kind == StepValue::List)
        for (const StepValue& v : pn->list)
            remap.push_back(indexOf(v));
    // Bad indices are left out of the ring singly, unlike in triangulated, where they drop the
    // triangle. Corners are copied, so faces share no points with each other.
    auto ring = [&](const StepValue* list) {
        std::vector<P3> r;
        if (!list)
            return r;
        for (const StepValue& v : list->plain().list) {
            size_t i = indexOf(v);
            if (!remap.empty())
                i = i >= 1 && i <= remap.size() ? remap[i - 1] : 0;
            if (i >= 1 && i <= pts.size() / 3)
                r.push_back({pts[3 * i - 3], pts[3 * i - 2], pts[3 * i - 1]});
        }
        return r;
    };
    for (Instance f : Instances(m_file.argument(item, 2))) {
        std::vector<std::vector<P3>> holes;
        if (const StepValue* inner = m_file.argument(f, 1); inner && inner->kind == StepValue::List)
            for (const StepValue& h : inner->list)
                holes.push_back(ring(&h));
        addPolygon(ring(m_file.argument(f, 0)), holes, out);
    }
    return !out.triangles.empty();
}

// Builds the part of the half-space that can meet the first operand as a closed cutter mesh. False
// means that no cutter can be made from this entity; true with an empty cutter means that there is
// nothing to cut. The cutter must come in empty, because its triangles are numbered from point 0.
bool Tessellator::halfSpace(Instance solid, const Affine& at, const ItemMesh& first,
                            ItemMesh& cutter, bool widen)
{
    const std::string& type = m_file.typeName(solid);
    if (type != "IFCHALFSPACESOLID" && type != "IFCPOLYGONALBOUNDEDHALFSPACE" &&
        type != "IFCBOXEDHALFSPACE")
        return false;
    const Instance plane = Ref(m_file.argument(solid, 0));
    Affine planeAt;
    if (m_file.typeName(plane) != "IFCPLANE" || !axis3(Ref(m_file.argument(plane, 0)), planeAt))
        return false;
    planeAt = at * planeAt;
    const StepValue* agree = m_file.argument(solid, 1);
    // AgreementFlag true: the plane's normal points away from the solid, so
    // the solid (what is cut away) lies below the plane; false: above it.
    const bool along = agree && agree->kind == StepValue::Enum && agree->text == "F";
    // The extent of the first operand in the plane's frame bounds the cutter.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    double inv[3][4];
    // The inverse of the plane's frame: the transposed axes, and the origin taken through them
    // with the sign turned. This holds while the axes are perpendicular unit vectors. Row 2 then
    // gives a point's height above the plane.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            inv[r][c] = planeAt.m[c][r];
        inv[r][3] = -(inv[r][0] * planeAt.m[0][3] + inv[r][1] * planeAt.m[1][3] +
                      inv[r][2] * planeAt.m[2][3]);
    }
    for (size_t i = 0; i + 2 < first.points.size(); i += 3)
        for (int r = 0; r < 3; ++r) {
            const double v = inv[r][0] * first.points[i] + inv[r][1] * first.points[i + 1] +
                             inv[r][2] * first.points[i + 2] + inv[r][3];
            lo[r] = std::min(lo[r], v);
            hi[r] = std::max(hi[r], v);
        }
    if (lo[0] > hi[0])
        return false;
    // More than the operand's extents added up, so the cutter's outer faces stay well clear of it.
    // Extents of 4, 0.2 and 3 give 8.2.
    const double pad = 1 + (hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]);
    // A half-space wholly beyond the first operand cuts nothing: files clip
    // a wall by a plane on its own end face, where a boolean of faces in
    // one plane would fail.
    if ((along ? hi[2] : -lo[2]) <= 1e-9 * pad)
        return true;
    if (type == "IFCPOLYGONALBOUNDEDHALFSPACE") {
        // The boundary prism stands in its own position along its z.
        Affine pos;
        axis3(Ref(m_file.argument(solid, 2)), pos);
        std::vector<P2> ring;
        if (!curve2d(Ref(m_file.argument(solid, 3)), ring))
            return false;
        tidy(ring);
        if (ring.size() < 3)
            return false;
        // Boundaries are often drawn on the very faces of the solid they
        // clip; widened by a millionth of their size they no longer share
        // those faces, which the booleans cannot always take.
        double cx = 0, cy = 0;
        for (const P2& q : ring) {
            cx += q[0] / double(ring.size());
            cy += q[1] / double(ring.size());
        }
        // Corners move away from their mean: at 1 + 1e-6 a corner 10 units out moves by 0.00001.
        const double grow = widen ? 1 + 1e-6 : 1;
        for (P2& q : ring)
            q = {cx + (q[0] - cx) * grow, cy + (q[1] - cy) * grow};
        // The boundary extruded through the first operand along the
        // position's z, then kept on the solid's side of the plane.
        const Affine m = at * pos;
        double zlo = 1e300, zhi = -1e300;
        double pinv[3][4];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                pinv[r][c] = m.m[c][r];
            pinv[r][3] =
                -(pinv[r][0] * m.m[0][3] + pinv[r][1] * m.m[1][3] + pinv[r][2] * m.m[2][3]);
        }
        for (size_t i = 0; i + 2 < first.points.size(); i += 3) {
            const double z = pinv[2][0] * first.points[i] + pinv[2][1] * first.points[i + 1] +
                             pinv[2][2] * first.points[i + 2] + pinv[2][3];
            zlo = std::min(zlo, z);
            zhi = std::max(zhi, z);
        }
        std::vector<std::vector<P2>> rings{ring};
        std::vector<std::array<uint32_t, 3>> cap;
        if (signedArea(rings[0]) < 0)
            std::reverse(rings[0].begin(), rings[0].end());
        if (!TriangulatePolygon(rings, cap))
            return false;
        const auto n = static_cast<uint32_t>(rings[0].size());
        // Both ends lie beyond the first operand, so only the sides and the plane shape the cut.
        const double z0 = zlo - pad, z1 = zhi + pad;
        for (int level = 0; level < 2; ++level)
            for (const P2& q : rings[0]) {
                const double in[3] = {q[0], q[1], level ? z1 : z0};
                double o[3];
                m.apply(in, o);
                cutter.points.insert(cutter.points.end(), o, o + 3);
            }
        for (const auto& t : cap) {
            cutter.triangles.push_back({t[0], t[2], t[1]});
            cutter.triangles.push_back({n + t[0], n + t[1], n + t[2]});
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t a = i, b = (i + 1) % n;
            cutter.triangles.push_back({a, b, n + b});
            cutter.triangles.push_back({a, n + b, n + a});
        }
        // Each edge of the prism along its axis is cut where it crosses the
        // plane, and its end on the far side moves there: the prism cut by
        // the plane, however the plane leans. An edge that does not cross
        // it has its far corners moved onto the plane along its normal.
        auto height = [&](const double* p) {
            return inv[2][0] * p[0] + inv[2][1] * p[1] + inv[2][2] * p[2] + inv[2][3];
        };
        for (uint32_t i = 0; i < n; ++i) {
            double* b = &cutter.points[3 * i];
            double* t = &cutter.points[3 * (n + i)];
            const double zb = height(b), zt = height(t);
            const bool wrongB = along ? zb < 0 : zb > 0, wrongT = along ? zt < 0 : zt > 0;
            if (wrongB != wrongT && zb != zt) {
                double* far = wrongB ? b : t;
                // The heights vary evenly along the edge, so the crossing is at this fraction from
                // b: zb = -1 and zt = 3 give 0.25. cut is complete before it is copied, since far
                // is b or t itself.
                const double f = zb / (zb - zt);
                double cut[3];
                for (int k = 0; k < 3; ++k)
                    cut[k] = b[k] + f * (t[k] - b[k]);
                for (int k = 0; k < 3; ++k)
                    far[k] = cut[k];
                continue;
            }
            // Reached when both ends are on the same side. Ends on the wrong side go onto the
            // plane, where the cutter has no thickness along this edge; the others stay.
            for (double* p : {b, t}) {
                const double z = height(p);
                if (along ? z < 0 : z > 0)
                    for (int k = 0; k < 3; ++k)
                        p[k] -= z * planeAt.m[k][2];
            }
        }
        return true;
    }
    // A plain half-space: a box on the solid's side of the plane.
    const double x0 = lo[0] - pad, x1 = hi[0] + pad, y0 = lo[1] - pad, y1 = hi[1] + pad;
    // Far enough to pass the operand on either side: heights from -2 to 1 with a pad of 5 give 7,
    // so the box below the plane runs from -7 to 0.
    const double zFar = (std::max(std::fabs(lo[2]), std::fabs(hi[2])) + pad);
    const double z0 = along ? 0 : -zFar, z1 = along ? zFar : 0;
    const double corners[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                  {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    for (const auto& c : corners) {
        double o[3];
        planeAt.apply(c, o);
        cutter.points.insert(cutter.points.end(), o, o + 3);
    }
    // Two outward triangles per side of the box; corners 0 to 3 are at z0, and 4 to 7 above them
    // at z1.
    const uint32_t faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7},
                                   {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                   {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& f : faces)
        cutter.triangles.push_back({f[0], f[1], f[2]});
    return true;
}

bool Tessellator::boolean(Instance item, const Affine& at, ItemMesh& out, int depth)
{
    const StepValue* op = m_file.argument(item, 0);
    const Instance firstOp = Ref(m_file.argument(item, 1));
    const Instance second = Ref(m_file.argument(item, 2));
    ItemMesh first;
    if (!this->item(firstOp, at, first, depth + 1))
        return false;
    // The operand's item number is not taken along: the mesh stays under the boolean's number, by
    // which the styles look it up.
    out.points = std::move(first.points);
    out.triangles = std::move(first.triangles);
    out.children = std::move(first.children);
    out.cut = first.cut;
    if (op && op->kind == StepValue::Enum && (op->text == "UNION" || op->text == "INTERSECTION"))
        return setOperation(item, op->text == "UNION", second, at, out, depth);
    if (!op || op->kind != StepValue::Enum || op->text != "DIFFERENCE" || !subtract)
        return true;
    ItemMesh cutter;
    if (subtractBounded && m_file.typeName(second) == "IFCPOLYGONALBOUNDEDHALFSPACE") {
        ItemMesh asDrawn;
        if (halfSpace(second, at, out, asDrawn, false) && halfSpace(second, at, out, cutter)) {
            if (cutter.triangles.empty())
                return true;
            // A failed subtraction is logged, and the item still counts as made, so it is not lost
            // from the product.
            if (!subtractBounded(out, asDrawn, cutter) && log)
                log("boolean #" + std::to_string(item) + " kept whole: the subtraction failed");
            return true;
        }
        cutter = ItemMesh();
    }
    // A second operand that is no half-space is meshed like any item; if that fails, the first one
    // stays whole.
    if (halfSpace(second, at, out, cutter)) {
        if (cutter.triangles.empty())
            return true; // the half-space misses the first operand
    } else if (!this->item(second, at, cutter, depth + 1))
        return true;
    if (!subtract(out, cutter) && log)
        log("boolean #" + std::to_string(item) + " kept whole: the subtraction failed");
    return true;
}

bool Tessellator::item(Instance it, const Affine& at, ItemMesh& out, int depth)
{
    out.item = it;
    if (depth > kMaxDepth || !m_file.exists(it))
        return false;
    const std::string& type = m_file.typeName(it);
    if (type == "IFCEXTRUDEDAREASOLID")
        return extrusion(it, at, out);
    if (type == "IFCEXTRUDEDAREASOLIDTAPERED")
        return taperedExtrusion(it, at, out);
    if (type == "IFCREVOLVEDAREASOLID" || type == "IFCREVOLVEDAREASOLIDTAPERED")
        return revolution(it, at, out);
    if (type == "IFCSWEPTDISKSOLID" || type == "IFCSWEPTDISKSOLIDPOLYGONAL")
        return sweptDisk(it, at, out);
    if (type == "IFCSURFACECURVESWEPTAREASOLID" || type == "IFCFIXEDREFERENCESWEPTAREASOLID" ||
        type == "IFCDIRECTRIXCURVESWEPTAREASOLID")
        return areaSweep(it, at, out);
    if (type == "IFCBLOCK" || type == "IFCRECTANGULARPYRAMID" ||
        type == "IFCRIGHTCIRCULARCYLINDER" || type == "IFCRIGHTCIRCULARCONE" || type == "IFCSPHERE")
        return primitive(it, at, out);
    if (type == "IFCCURVEBOUNDEDPLANE")
        return boundedPlane(it, at, out);
    if (type == "IFCCSGSOLID") {
        const bool made = item(Ref(m_file.argument(it, 0)), at, out, depth + 1);
        // The inner call wrote its own number over this one; the styles know the solid by the
        // outer one.
        out.item = it;
        return made;
    }
    if (type == "IFCFACETEDBREP" || type == "IFCFACETEDBREPWITHVOIDS" ||
        type == "IFCADVANCEDBREP" || type == "IFCADVANCEDBREPWITHVOIDS")
        return faceSet(Ref(m_file.argument(it, 0)), at, out);
    if (type == "IFCCLOSEDSHELL" || type == "IFCOPENSHELL" || type == "IFCCONNECTEDFACESET")
        return faceSet(it, at, out);
    if (type == "IFCTRIANGULATEDFACESET" || type == "IFCTRIANGULATEDIRREGULARNETWORK")
        return triangulated(it, at, out);
    if (type == "IFCPOLYGONALFACESET")
        return polygonal(it, at, out);
    if (type == "IFCSHELLBASEDSURFACEMODEL" || type == "IFCFACEBASEDSURFACEMODEL") {
        // One child per shell, so shells can be coloured separately: the style tree of
        // IfcStyles.cpp has a node for each shell of a shell-based model and matches it by number.
        for (Instance shell : Instances(m_file.argument(it, 0))) {
            ItemMesh child;
            child.item = shell;
            if (faceSet(shell, at, child))
                out.children.push_back(std::move(child));
        }
        return !out.children.empty();
    }
    if (type == "IFCBOOLEANRESULT" || type == "IFCBOOLEANCLIPPINGRESULT")
        return boolean(it, at, out, depth);
    if (type == "IFCMAPPEDITEM") {
        const Instance source = Ref(m_file.argument(it, 0));
        Affine origin, target;
        axis3(Ref(m_file.argument(source, 0)), origin);
        transformOperator(Ref(m_file.argument(it, 1)), target);
        // Read from the right: a point goes through the map's origin frame, then the target
        // operator, then the item's placement.
        const Affine m = at * target * origin;
        const Instance rep = Ref(m_file.argument(source, 1));
        for (Instance sub : Instances(m_file.argument(rep, 3))) {
            ItemMesh child;
            if (item(sub, m, child, depth + 1))
                out.children.push_back(std::move(child));
        }
        return !out.children.empty();
    }
    if (log)
        log("representation item " + type + " #" + std::to_string(it) + " is not read");
    return false;
}

namespace {

// Adds the mesh's own triangles and then its children's, so each range is one unbroken run that
// spans its children. Under a mesh with no triangles of its own that starts at triangle 20,
// children of 12 and 8 get first 20 with count 12 and first 32 with count 8, and the parent gets
// first 20 with count 20.
void flatten(ItemMesh& mesh, ProductGeometry& out, GeometryRange& range)
{
    range.item = mesh.item;
    range.first = static_cast<uint32_t>(out.triangles.size());
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    if (out.points.empty() && out.triangles.empty()) {
        // The first mesh is taken over, not copied: a big one would stand
        // twice in memory.
        out.points = std::move(mesh.points);
        out.triangles = std::move(mesh.triangles);
    } else {
        out.points.insert(out.points.end(), mesh.points.begin(), mesh.points.end());
        out.triangles.reserve(out.triangles.size() + mesh.triangles.size());
        for (const auto& t : mesh.triangles)
            out.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    }
    mesh.points = std::vector<double>();
    mesh.triangles = std::vector<std::array<uint32_t, 3>>();
    for (ItemMesh& child : mesh.children) {
        range.children.emplace_back();
        // The recursion adds only to the child's own list, so the reference to the last child
        // holds.
        flatten(child, out, range.children.back());
    }
    range.count = static_cast<uint32_t>(out.triangles.size()) - range.first;
}

} // namespace

void FlattenItems(std::vector<ItemMesh>& items, ProductGeometry& out)
{
    for (ItemMesh& m : items) {
        out.items.emplace_back();
        flatten(m, out, out.items.back());
    }
}

} // namespace orvista::ifc
