// Faces of advanced B-reps and face surfaces: bounds made of edge loops
// (each edge a curve between two vertices) or poly loops, on planes,
// cylinders and B-spline surfaces. A curved face is meshed in its surface's
// parameters, where its bounds are carried: on a cylinder, strips one circle
// segment wide are cut to the bounds and triangulated; on a B-spline
// surface the bounds are triangulated and each triangle split in four three
// times over. The parameter points are then put back on the surface.
#include "IfcTessellate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace orvista::ifc {

// A surface in its parameters (u, v).
struct Tessellator::Surface {
    virtual ~Surface() = default;
    virtual std::array<double, 3> at(double u, double v) const = 0;
    // The parameters of a point on (or near) the surface.
    virtual std::array<double, 2> parameters(const std::array<double, 3>& p) const = 0;
    // Whether u turns around (the loops' u is unwrapped).
    virtual bool periodicU() const { return false; }
};

namespace {

// Sizes the fixed arrays in at() and basis(). splineSurface refuses higher degrees before a
// surface exists, so those two index without checks.
constexpr int kMaxDegree = 16;
// Bound points of one B-spline face: each is found on the surface by a
// search, and each bound triangle becomes 64.
constexpr size_t kMaxSplineBound = 20000;
constexpr size_t kMaxControl = 1u << 20; // control points of one surface

using P2 = std::array<double, 2>;
using P3 = std::array<double, 3>;

// The squared distance, so tolerances compared with it are squares too: 1e-18 stands for a
// distance of 1e-9.
double dist2(const P3& a, const P3& b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
           (a[2] - b[2]) * (a[2] - b[2]);
}

// A missing argument, or one that is not an enumeration, answers false. Callers test for "F" and
// negate, so a flag left out of the file counts as true.
bool enumIs(const StepValue* v, const char* text)
{
    return v && v->kind == StepValue::Enum && v->text == text;
}

// The part of a polygon inside an axis-aligned rectangle.
std::vector<P2> clipToCell(std::vector<P2> poly, const double lo[2], const double hi[2])
{
    // Clips against the four sides in turn, each side working on what the one before left. The
    // parts of a concave ring stay one ring, joined along the cell's side.
    for (int axis = 0; axis < 2 && !poly.empty(); ++axis)
        for (int side = 0; side < 2 && !poly.empty(); ++side) {
            const double limit = side ? hi[axis] : lo[axis];
            // Points exactly on the limit count as inside, so two cells that share a side both
            // keep the points on it.
            auto inside = [&](const P2& p) { return side ? p[axis] <= limit : p[axis] >= limit; };
            std::vector<P2> out;
            for (size_t i = 0, n = poly.size(); i < n; ++i) {
                const P2& a = poly[i];
                const P2& b = poly[(i + 1) % n];
                const bool ia = inside(a), ib = inside(b);
                if (ia)
                    out.push_back(a);
                if (ia != ib) {
                    // The ends lie on different sides of the limit, so they differ along this axis
                    // and the division is sound. From (0, 0) to (4, 2) with limit 1 on axis 0, t
                    // is 0.25 and the cut point (1, 0.5).
                    const double t = (limit - a[axis]) / (b[axis] - a[axis]);
                    P2 c;
                    // Set to the limit itself rather than interpolated, so neighbouring cells cut
                    // an edge at exactly the same coordinate.
                    c[axis] = limit;
                    c[1 - axis] = a[1 - axis] + t * (b[1 - axis] - a[1 - axis]);
                    out.push_back(c);
                }
            }
            poly.swap(out);
        }
    return poly;
}

// Drops repeated points and points on a straight line between their
// neighbours (what clipping leaves along the cell's sides).
void dropStraight(std::vector<P2>& r, double tolerance)
{
    bool changed = true;
    // Dropping a point gives its neighbours new neighbours, which may make them droppable in turn,
    // so passes repeat until one drops nothing. A ring that falls below three points is left for
    // the caller to reject.
    while (changed && r.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < r.size() && r.size() >= 3; ++i) {
            const P2& a = r[(i + r.size() - 1) % r.size()];
            const P2& b = r[i];
            const P2& c = r[(i + 1) % r.size()];
            const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            const double dot = (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]);
            const bool same = std::fabs(b[0] - c[0]) + std::fabs(b[1] - c[1]) <= tolerance;
            // The cross product is an area, hence the squared tolerance. The dot product keeps the
            // tip of a spike that runs back on itself: (0,0), (1,0), (2,0) gives 1 and drops the
            // middle point, (0,0), (1,0), (0.5,0) gives -0.5 and keeps it.
            if (same || (std::fabs(cross) <= tolerance * tolerance && dot >= 0)) {
                r.erase(r.begin() + long(i));
                changed = true;
                // Looks at the same index again, now holding the next point. At index 0 the
                // unsigned value wraps round and the loop's increment brings it back to 0.
                --i;
            }
        }
    }
}

// Triangulates rings in parameter space, scaled to the unit square over
// [lo, hi] so that the triangulation's tolerances keep their meaning; `uv`
// gets the rings' points in the triangles' numbering.
bool triangulateIn(const std::vector<std::vector<P2>>& rings, const double lo[2],
                   const double hi[2], std::vector<std::array<uint32_t, 3>>& tris,
                   std::vector<P2>& uv)
{
    // Only this copy is scaled; the caller gets the points as they were, free of the rounding. The
    // box must have an extent on both axes, as it is divided by here.
    std::vector<std::vector<P2>> unit = rings;
    for (auto& r : unit)
        for (P2& q : r)
            q = {(q[0] - lo[0]) / (hi[0] - lo[0]), (q[1] - lo[1]) / (hi[1] - lo[1])};
    if (!TriangulatePolygon(unit, tris))
        return false;
    for (const auto& r : rings)
        uv.insert(uv.end(), r.begin(), r.end());
    return true;
}

// The signed area by the shoelace formula, positive for a counter-clockwise ring: the unit square
// from (0,0) by (1,0) gives 1. The ring is closed implicitly from its last point to its first.
double areaOf(const std::vector<P2>& r)
{
    double a = 0;
    for (size_t i = 0, n = r.size(); i < n; ++i)
        a += r[i][0] * r[(i + 1) % n][1] - r[(i + 1) % n][0] * r[i][1];
    return a / 2;
}

// Here u is the angle in radians about the frame's third axis and v the length along it. The
// radius plays no part in parameters(), so a point slightly off the surface is carried to it
// straight outwards or inwards.
class Cylinder : public Tessellator::Surface {
public:
    Cylinder(const Affine& frame, double radius) : m_frame(frame), m_r(radius) {}
    P3 at(double u, double v) const override
    {
        const double in[3] = {m_r * std::cos(u), m_r * std::sin(u), v};
        double o[3];
        m_frame.apply(in, o);
        return {o[0], o[1], o[2]};
    }
    P2 parameters(const P3& p) const override
    {
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = p[k] - m_frame.m[k][3];
        // Multiplies by the transpose of the frame's rotation, which is its inverse as long as the
        // axes are perpendicular and of unit length. The angle comes back between -pi and pi, so a
        // loop crossing that seam jumps by a full turn until advancedFace unwraps it.
        double q[3];
        for (int c = 0; c < 3; ++c)
            q[c] = m_frame.m[0][c] * d[0] + m_frame.m[1][c] * d[1] + m_frame.m[2][c] * d[2];
        return {std::atan2(q[1], q[0]), q[2]};
    }
    bool periodicU() const override { return true; }

private:
    Affine m_frame;
    double m_r;
};

// A (rational) B-spline surface with its knots expanded.
class SplineSurface : public Tessellator::Surface {
public:
    // Degrees p and q, and nu by nv control points. at() relies on ku holding nu + p + 1 ascending
    // knots, kv holding nv + q + 1, and ctrl and weights holding nu * nv entries; splineSurface
    // checks this before it hands a surface out.
    int p = 0, q = 0;
    size_t nu = 0, nv = 0;
    std::vector<double> ku, kv;
    std::vector<P3> ctrl;        // row-major: [i * nv + j]
    std::vector<double> weights; // the same

    P3 at(double u, double v) const override
    {
        // The surface is defined between knot p and knot nu; outside that range fewer than p + 1
        // basis functions would carry the point. Parameters beyond the edge therefore give the
        // edge.
        u = std::clamp(u, ku[size_t(p)], ku[nu]);
        v = std::clamp(v, kv[size_t(q)], kv[nv]);
        double bu[kMaxDegree + 1], bv[kMaxDegree + 1];
        const size_t su = basis(ku, p, nu, u, bu), sv = basis(kv, q, nv, v, bv);
        double s[4] = {0, 0, 0, 0};
        for (int i = 0; i <= p; ++i)
            for (int j = 0; j <= q; ++j) {
                // basis() answers a span of at least the degree and below the point count, so
                // these indices stay inside the control grid.
                const size_t k = (su - size_t(p) + size_t(i)) * nv + (sv - size_t(q) + size_t(j));
                const double w = bu[i] * bv[j] * weights[k];
                for (int c = 0; c < 3; ++c)
                    s[c] += w * ctrl[k][c];
                s[3] += w;
            }
        // The fourth sum is the total weight. Dividing by it makes the surface rational; when the
        // weights are all 1 it is about 1 and changes nothing.
        return {s[0] / s[3], s[1] / s[3], s[2] / s[3]};
    }
    P2 parameters(const P3& pt) const override
    {
        // The nearest of a grid, then a pattern search around it.
        const double u0 = ku[size_t(p)], u1 = ku[nu], v0 = kv[size_t(q)], v1 = kv[nv];
        // The grid of 25 by 25 points picks the region to search, since the pattern search alone
        // could settle in a nearer but wrong dip of the distance.
        const int n = 24;
        double best = 1e300, bu = u0, bv = v0;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double u = u0 + (u1 - u0) * i / n, v = v0 + (v1 - v0) * j / n;
                const double d = dist2(at(u, v), pt);
                if (d < best) {
                    best = d;
                    bu = u;
                    bv = v;
                }
            }
        // Starts with steps of one grid spacing and halves both when none of the four directions
        // comes closer. From 1/24 of the range it takes 36 halvings to get below 1e-12 of it,
        // which leaves 24 of the 60 rounds for moves.
        double du = (u1 - u0) / n, dv = (v1 - v0) / n;
        for (int it = 0; it < 60 && (du > 1e-12 * (u1 - u0) || dv > 1e-12 * (v1 - v0)); ++it) {
            bool moved = false;
            const double tries[4][2] = {{du, 0}, {-du, 0}, {0, dv}, {0, -dv}};
            // A successful try moves the centre at once, so the later tries of the same round
            // start from the new place and one round can move along both axes.
            for (const auto& t : tries) {
                const double u = std::clamp(bu + t[0], u0, u1), v = std::clamp(bv + t[1], v0, v1);
                const double d = dist2(at(u, v), pt);
                if (d < best) {
                    best = d;
                    bu = u;
                    bv = v;
                    moved = true;
                }
            }
            if (!moved) {
                du /= 2;
                dv /= 2;
            }
        }
        return {bu, bv};
    }

private:
    // The span holding t and the degree + 1 basis functions not zero there.
    static size_t basis(const std::vector<double>& k, int d, size_t n, double t, double* out)
    {
        // Stops at n - 1 even when t is the end of the range, so the end belongs to the last span.
        // With degree 2, four points and knots 0 0 0 1 2 2 2, t = 0.5 gives span 2 and t = 2 gives
        // span 3.
        size_t s = size_t(d);
        while (s + 1 < n && k[s + 1] <= t)
            ++s;
        double left[kMaxDegree + 1], right[kMaxDegree + 1];
        out[0] = 1;
        // The Cox-de Boor recurrence, raising the degree by one per pass and overwriting out in
        // place; saved carries the part that belongs to the next function. For degree 1 with knots
        // 0 0 1 1 and t = 0.25 the result is 0.75 and 0.25.
        for (int j = 1; j <= d; ++j) {
            left[j] = t - k[s + 1 - size_t(j)];
            right[j] = k[s + size_t(j)] - t;
            double saved = 0;
            for (int r = 0; r < j; ++r) {
                const double den = right[r + 1] + left[j - r];
                // Repeated knots can make the interval empty; such a term counts as 0 instead of
                // dividing by zero.
                const double tmp = den != 0 ? out[r] / den : 0;
                out[r] = saved + right[r + 1] * tmp;
                saved = left[j - r] * tmp;
            }
            out[j] = saved;
        }
        return s;
    }
};

} // namespace

// Appends the loop's points in loop order, without repeating the first at the end. The ring must
// come in empty, because the closing test compares with its front; false means that it may be
// partly filled and is not to be used.
bool Tessellator::edgeLoop(Instance loop, std::vector<P3>& out)
{
    const std::string& type = m_file.typeName(loop);
    auto finite = [](const P3& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    };
    if (type == "IFCPOLYLOOP") {
        // A point that cannot be read is skipped, and the loop still stands if three remain. An
        // edge loop is stricter: one unreadable vertex or curve refuses it.
        for (Instance p : Instances(m_file.argument(loop, 0))) {
            double v[3];
            if (point(p, v))
                out.push_back({v[0], v[1], v[2]});
        }
        return out.size() >= 3 && std::all_of(out.begin(), out.end(), finite);
    }
    if (type != "IFCEDGELOOP")
        return false;
    for (Instance oriented : Instances(m_file.argument(loop, 0))) {
        const Instance edge = Ref(m_file.argument(oriented, 2));
        const bool forward = !enumIs(m_file.argument(oriented, 3), "F");
        // Two references deep: the edge names a vertex, and the vertex's first argument names the
        // point.
        auto vertex = [&](size_t i, P3& p) {
            double v[3];
            if (!point(Ref(m_file.argument(Ref(m_file.argument(edge, i)), 0)), v))
                return false;
            p = {v[0], v[1], v[2]};
            return true;
        };
        P3 start{}, end{};
        if (!vertex(0, start) || !vertex(1, end) || !finite(start) || !finite(end))
            return false;
        const Instance geometry = Ref(m_file.argument(edge, 2));
        // Two senses combine here: this one tells whether the edge runs with its curve, forward
        // whether the loop runs with the edge. The points are first brought into the order start
        // to end, and only then turned for the loop.
        const bool same = !enumIs(m_file.argument(edge, 3), "F");
        const std::string& g = m_file.typeName(geometry);
        std::vector<P3> pts;
        // The tolerance grows with the distance from the origin, as rounding does: about 1e-9 near
        // it, about 1e-6 at a distance of 1,000. A closed edge has one place for both ends, which
        // cannot tell an arc, so its conic goes through curve() untrimmed.
        const bool closed = dist2(start, end) <= 1e-18 * (1 + dist2(start, {0, 0, 0}));
        if (g == "IFCLINE") {
            pts = {start, end};
        } else if ((g == "IFCCIRCLE" || g == "IFCELLIPSE") && !closed) {
            // The conic between the edge's vertices, in the edge's sense.
            CurveTrim trim;
            // For an edge that runs against its curve the trim points are swapped and the result
            // turned round afterwards, so pts run from start to end either way.
            trim.hasPoint[0] = trim.hasPoint[1] = true;
            trim.point[0] = same ? start : end;
            trim.point[1] = same ? end : start;
            trim.preferPoint = true;
            if (!conic(geometry, &trim, pts))
                return false;
            if (!same)
                std::reverse(pts.begin(), pts.end());
        } else {
            if (!curve(geometry, pts))
                return false;
            if (!same)
                std::reverse(pts.begin(), pts.end());
            // An open curve runs from the vertex nearer its start.
            if (!closed && pts.size() > 1 && dist2(pts.back(), start) < dist2(pts.front(), start))
                std::reverse(pts.begin(), pts.end());
        }
        if (!forward)
            std::reverse(pts.begin(), pts.end());
        // Consecutive edges share a vertex, which would otherwise enter twice and leave an edge of
        // no length in the ring.
        for (const P3& p : pts)
            if (out.empty() || dist2(out.back(), p) > 1e-24 * (1 + dist2(p, {0, 0, 0})))
                out.push_back(p);
    }
    // The last edge ends where the first began. Three lines give A, B, C, A; the second A goes,
    // and three points remain, just enough.
    while (out.size() > 1 &&
           dist2(out.back(), out.front()) <= 1e-24 * (1 + dist2(out[0], {0, 0, 0})))
        out.pop_back();
    return out.size() >= 3;
}

// Appends the face's mesh to out, placed by at. Bounds are read in the item's own coordinates
// because the surface is given in them too; at is applied last, when points are written.
void Tessellator::advancedFace(Instance f, const Affine& at, ItemMesh& out)
{
    // The bounds in the item's own coordinates, the outer first.
    std::vector<std::vector<P3>> loops;
    for (Instance bound : Instances(m_file.argument(f, 0))) {
        std::vector<P3> ring;
        if (!edgeLoop(Ref(m_file.argument(bound, 0)), ring)) {
            if (log)
                log("face #" + std::to_string(f) + " has a bound that cannot be read");
            continue;
        }
        if (enumIs(m_file.argument(bound, 1), "F"))
            std::reverse(ring.begin(), ring.end());
        // The rest of the method takes the first loop as the outline and the others as holes. When
        // no bound is marked as outer, the first one read has that place.
        if (m_file.typeName(bound) == "IFCFACEOUTERBOUND")
            loops.insert(loops.begin(), std::move(ring));
        else
            loops.push_back(std::move(ring));
    }
    if (loops.empty())
        return;
    const Instance surface = Ref(m_file.argument(f, 1));
    const std::string& type = m_file.typeName(surface);
    const bool sameSense = !enumIs(m_file.argument(f, 2), "F");
    // Left null, it sends the face to the flat branch below. A cylinder without a usable frame or
    // radius goes there as well, while a refused spline surface, already logged, drops the face.
    std::unique_ptr<Surface> s;
    if (type == "IFCCYLINDRICALSURFACE") {
        Affine frame;
        double r = 0;
        Number(m_file.argument(surface, 1), r);
        if (axis3(Ref(m_file.argument(surface, 0)), frame) && r > 0 && std::isfinite(r))
            s = std::make_unique<Cylinder>(frame, r);
    } else if (type == "IFCBSPLINESURFACEWITHKNOTS" ||
               type == "IFCRATIONALBSPLINESURFACEWITHKNOTS") {
        s = splineSurface(surface);
        if (!s)
            return;
    }
    if (!s) {
        // Planes, and surfaces not read, take the bounds' plane.
        std::vector<P3> outer = loops[0];
        std::vector<std::vector<P3>> holes(loops.begin() + 1, loops.end());
        auto place = [&](std::vector<P3>& ring) {
            for (P3& p : ring) {
                double o[3];
                at.apply(p.data(), o);
                p = {o[0], o[1], o[2]};
            }
        };
        place(outer);
        for (auto& h : holes)
            place(h);
        addPolygon(outer, holes, out);
        return;
    }
    // Counted before a point is projected, since a spline surface evaluates 625 grid points for
    // each and up to 240 more in the search. Cylinders solve theirs directly and have no such
    // limit.
    size_t points = 0;
    for (const auto& loop : loops)
        points += loop.size();
    if (!s->periodicU() && points > kMaxSplineBound) {
        if (log)
            log("face #" + std::to_string(f) + " is refused: its bounds have too many points");
        return;
    }
    // The bounds in parameter space; u unwrapped along each loop on a
    // periodic surface.
    std::vector<std::vector<P2>> rings;
    for (const auto& loop : loops) {
        std::vector<P2> r;
        for (const P3& p : loop) {
            // On a periodic surface the angle is moved by whole turns to lie within half a turn of
            // the point before. After 3.1 an angle of -3.1 differs by -6.2, which rounds to -1
            // turn, and becomes about 3.18.
            P2 uv = s->parameters(p);
            if (s->periodicU() && !r.empty())
                uv[0] -= 2 * M_PI * std::round((uv[0] - r.back()[0]) / (2 * M_PI));
            r.push_back(uv);
        }
        rings.push_back(std::move(r));
    }
    // Loops that go once around a cylinder bound a band: two of them make
    // one ring from the lower to the upper.
    if (s->periodicU()) {
        // Indices of the loops that go around. A circle in 36 steps ends 350 degrees from its
        // start and counts; a window in the side ends near where it began and does not.
        std::vector<size_t> around;
        for (size_t i = 0; i < rings.size(); ++i) {
            const auto& r = rings[i];
            // A loop that comes back turns by about nothing; one around the
            // cylinder by all but its last step.
            if (std::fabs(r.back()[0] - r.front()[0]) > M_PI)
                around.push_back(i);
        }
        if (around.size() == 2) {
            // The first loop is made to run up in u and the second down, each with its closing
            // point one turn on. Circles at v = 0 and v = 3 give (0, 0) to (2 pi, 0), then (2 pi,
            // 3) back to (0, 3): the unrolled side as one ring.
            std::vector<P2> band;
            for (int k = 0; k < 2; ++k) {
                std::vector<P2> r = rings[around[size_t(k)]];
                if ((r.back()[0] < r.front()[0]) == (k == 0))
                    std::reverse(r.begin(), r.end());
                // Start both at the same angle and close the turn.
                const double base = k == 0 ? r.front()[0] : band.back()[0];
                // Whole turns leave the points where they are on the cylinder, and bring the
                // second loop's start beside the first one's end so that the joining edge does not
                // cross the band.
                const double shift = 2 * M_PI * std::round((base - r.front()[0]) / (2 * M_PI));
                for (P2& q : r)
                    q[0] += shift;
                P2 closing = r.front();
                closing[0] += k == 0 ? 2 * M_PI : -2 * M_PI;
                r.push_back(closing);
                band.insert(band.end(), r.begin(), r.end());
            }
            // The band goes first, as the outline; the remaining loops follow as its holes.
            std::vector<std::vector<P2>> rest{band};
            for (size_t i = 0; i < rings.size(); ++i)
                if (i != around[0] && i != around[1])
                    rest.push_back(rings[i]);
            rings.swap(rest);
        }
    }
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const P2& q : rings[0])
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    // A face without extent in u or v has no area, and scaling to the unit square would divide by
    // zero.
    if (!(hi[0] > lo[0] && hi[1] > lo[1]))
        return;
    const auto emit = [&](const std::vector<P2>& uv,
                          const std::vector<std::array<uint32_t, 3>>& tris) {
        // Triangles count from zero within their own points, so they are shifted by the points
        // already in out, three numbers to a point. With 12 numbers present, triangle 0, 1, 2
        // becomes 4, 5, 6. This must be taken before the points are added.
        const auto base = static_cast<uint32_t>(out.points.size() / 3);
        for (const P2& q : uv) {
            const P3 p = s->at(q[0], q[1]);
            double o[3];
            at.apply(p.data(), o);
            out.points.insert(out.points.end(), o, o + 3);
        }
        // Counter-clockwise in (u, v) faces along the surface's normal.
        for (const auto& t : tris)
            out.triangles.push_back(
                sameSense ? std::array<uint32_t, 3>{base + t[0], base + t[1], base + t[2]}
                          : std::array<uint32_t, 3>{base + t[0], base + t[2], base + t[1]});
    };
    if (!s->periodicU()) {
        // A B-spline face: its bounds triangulated in parameter space, each
        // triangle then split in four three times over, edge midpoints
        // shared between neighbours.
        std::vector<std::array<uint32_t, 3>> tris;
        std::vector<P2> uv;
        if (!triangulateIn(rings, lo, hi, tris, uv))
            return;
        for (int level = 0; level < 3; ++level) {
            // Begun anew at each level, since splitting replaces the edges of the level before.
            std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
            auto middle = [&](uint32_t a, uint32_t b) {
                // The smaller index goes first, so two triangles that run along their common edge
                // in opposite directions find the same midpoint and no crack opens between them.
                const auto key = std::minmax(a, b);
                auto it = mid.find(key);
                if (it != mid.end())
                    return it->second;
                uv.push_back({(uv[a][0] + uv[b][0]) / 2, (uv[a][1] + uv[b][1]) / 2});
                const auto n = static_cast<uint32_t>(uv.size() - 1);
                mid.emplace(key, n);
                return n;
            };
            std::vector<std::array<uint32_t, 3>> finer;
            for (const auto& t : tris) {
                const uint32_t ab = middle(t[0], t[1]), bc = middle(t[1], t[2]),
                               ca = middle(t[2], t[0]);
                // Three corner triangles and the middle one, turning the same way as their parent,
                // so that emit can orient them alike.
                finer.push_back({t[0], ab, ca});
                finer.push_back({ab, t[1], bc});
                finer.push_back({ca, bc, t[2]});
                finer.push_back({ab, bc, ca});
            }
            tris.swap(finer);
        }
        // Points are put on the surface only now. The midpoints were taken in the parameters, so
        // they follow the curvature instead of lying on the chords.
        emit(uv, tris);
        return;
    }
    // Strips run through every bound point's angle and are no wider than
    // one circle segment, so the side meets its neighbours' edges point
    // for point (past 2,048 angles, even strips only).
    const double step = 2 * M_PI / m_segments, span = hi[0] - lo[0];
    std::vector<double> angles;
    for (const auto& r : rings)
        for (const P2& q : r)
            angles.push_back(q[0]);
    // Sorting comes first because unique compares neighbours only. Angles that nearly coincide are
    // merged, which keeps out strips of almost no width.
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end(),
                             [&](double a, double b) { return b - a <= 1e-9 * span; }),
                 angles.end());
    if (angles.size() > 2048)
        angles = {lo[0], hi[0]};
    std::vector<double> cu;
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        const double gap = angles[i + 1] - angles[i];
        // With 36 segments a step is 10 degrees, and a gap of 25 degrees is cut in three. The
        // small deduction keeps a gap of exactly one step, rounded slightly up, from becoming two
        // strips.
        const int n = std::clamp(int(std::ceil(gap / step - 1e-9)), 1, 2048);
        for (int k = 0; k < n; ++k)
            cu.push_back(angles[i] + gap * k / n);
    }
    // The loop pushes the left end of each gap, so the last angle is still to be added.
    cu.push_back(angles.back());
    // A cylinder is straight along v, so one row of cells over the full height is enough.
    const std::vector<double> cv = {lo[1], hi[1]};
    const double cellArea = (hi[0] - lo[0]) * (hi[1] - lo[1]) / double(cu.size() * cv.size());
    for (size_t i = 0; i + 1 < cu.size(); ++i)
        for (size_t j = 0; j + 1 < cv.size(); ++j) {
            const double clo[2] = {cu[i], cv[j]}, chi[2] = {cu[i + 1], cv[j + 1]};
            std::vector<std::vector<P2>> cell;
            // The outline is clipped first. If it leaves nothing in this strip the holes are not
            // tried and the cell stays empty; a hole that misses the strip is merely passed over.
            for (size_t r = 0; r < rings.size(); ++r) {
                std::vector<P2> piece = clipToCell(rings[r], clo, chi);
                dropStraight(piece, 1e-9 * std::max(chi[0] - clo[0], chi[1] - clo[1]));
                // Slivers along a strip's edge are judged against the average cell, so the
                // threshold follows the size of the face.
                if (piece.size() >= 3 && std::fabs(areaOf(piece)) > 1e-12 * cellArea)
                    cell.push_back(std::move(piece));
                else if (r == 0)
                    break;
            }
            if (cell.empty())
                continue;
            std::vector<std::array<uint32_t, 3>> tris;
            std::vector<P2> uv;
            if (triangulateIn(cell, clo, chi, tris, uv))
                emit(uv, tris);
        }
}

// Answers null, with the reason logged, unless degrees, control points, knots and weights all fit
// together. SplineSurface does no checking of its own, so a new way of filling one must keep the
// same rules.
std::unique_ptr<Tessellator::Surface> Tessellator::splineSurface(Instance s)
{
    auto refuse = [&](const char* why) {
        if (log)
            log("surface #" + std::to_string(s) + " is refused: " + why);
        return std::unique_ptr<Surface>();
    };
    auto spline = std::make_unique<SplineSurface>();
    double du = 0, dv = 0;
    Number(m_file.argument(s, 0), du);
    Number(m_file.argument(s, 1), dv);
    if (!(du >= 1 && du <= kMaxDegree && dv >= 1 && dv <= kMaxDegree))
        return refuse("its degree is out of range");
    spline->p = int(du);
    spline->q = int(dv);
    const StepValue* rows = m_file.argument(s, 2);
    if (!rows || rows->kind != StepValue::List || rows->list.empty())
        return refuse("it has no control points");
    spline->nu = rows->list.size();
    spline->nv = rows->list[0].list.size();
    // The counts are held to the limit one by one before they are multiplied, which bounds the
    // product as well. A direction needs at least degree + 1 points, the number that one span
    // uses.
    if (spline->nu > kMaxControl || spline->nv > kMaxControl ||
        spline->nu * spline->nv > kMaxControl || spline->nu < size_t(spline->p) + 1 ||
        spline->nv < size_t(spline->q) + 1)
        return refuse("its control points do not fit its degrees");
    for (const StepValue& row : rows->list) {
        if (row.kind != StepValue::List || row.list.size() != spline->nv)
            return refuse("its control point rows differ in length");
        for (const StepValue& c : row.list) {
            double v[3];
            if (c.plain().kind != StepValue::Ref || !point(c.plain().ref, v) ||
                !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
                return refuse("a control point is missing");
            spline->ctrl.push_back({v[0], v[1], v[2]});
        }
    }
    // The file gives knot values with their multiplicities; this writes them out. Multiplicities
    // 3, 1, 3 for 0, 1, 2 become 0 0 0 1 2 2 2, the 7 knots that 4 points of degree 2 need.
    auto knots = [&](size_t multIndex, size_t knotIndex, int degree, size_t n,
                     std::vector<double>& out) {
        const StepValue* mult = m_file.argument(s, multIndex);
        const StepValue* distinct = m_file.argument(s, knotIndex);
        if (!mult || !distinct || mult->kind != StepValue::List ||
            distinct->kind != StepValue::List || mult->list.size() != distinct->list.size())
            return false;
        for (size_t i = 0; i < mult->list.size(); ++i) {
            const double m = mult->list[i].plain().number;
            const double u = distinct->list[i].plain().number;
            // The total is checked before the knots are inserted, so a wrong multiplicity cannot
            // grow the vector past its due length. Values may repeat but not descend, as basis()
            // walks them upwards.
            if (!(m >= 1 && m <= degree + 1) || !std::isfinite(u) ||
                out.size() + size_t(m) > n + size_t(degree) + 1 || (!out.empty() && u < out.back()))
                return false;
            out.insert(out.end(), size_t(m), u);
        }
        // Besides the exact count, the range between knot degree and knot n must not be empty, or
        // the surface would have no parameters to search.
        return out.size() == n + size_t(degree) + 1 && out[n] > out[size_t(degree)];
    };
    if (!knots(7, 9, spline->p, spline->nu, spline->ku) ||
        !knots(8, 10, spline->q, spline->nv, spline->kv))
        return refuse("its knot vectors do not fit its control points");
    // A surface without weights gets 1 everywhere, so at() needs no second formula.
    spline->weights.assign(spline->ctrl.size(), 1.0);
    if (m_file.typeName(s) == "IFCRATIONALBSPLINESURFACEWITHKNOTS") {
        const StepValue* w = m_file.argument(s, 12);
        if (!w || w->kind != StepValue::List || w->list.size() != spline->nu)
            return refuse("its weights do not match its control points");
        size_t k = 0;
        for (const StepValue& row : w->list) {
            if (row.kind != StepValue::List || row.list.size() != spline->nv)
                return refuse("its weights do not match its control points");
            for (const StepValue& x : row.list) {
                const double value = x.plain().number;
                // Positive weights keep the sum that at() divides by above zero. The negated test
                // also refuses a value that is not a number.
                if (!(value > 0) || !std::isfinite(value))
                    return refuse("a weight is not positive");
                // Rows and columns come in the same order as the control points, so the running
                // index pairs each weight with its point; the length checks above keep it in
                // range.
                spline->weights[k++] = value;
            }
        }
    }
    return spline;
}

} // namespace orvista::ifc
