// Swept, revolved and constructive solids: revolutions (tapered too),
// tapered extrusions, swept disks, areas swept along a directrix (surface
// curve, fixed reference and directrix curve sweeps), the CSG primitives
// and the union and intersection of two solids. Every solid is made closed
// with its faces turned outwards, so that openings and booleans can cut it.
//
// Round solids follow the circle-segment setting n: a swept disk's circle
// has n - 1 sides (at least 3); a revolution through the angle a gets
// ceil(n a / 2 pi) steps (at least 3), a full turn n; cones and spheres use
// at least 12 around, a sphere half as many from pole to pole.
#include "IfcTessellate.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvista::ifc {

namespace {

// The most points one solid may hold: a hostile count (segments, path
// points) is refused before anything is allocated for it.
constexpr size_t kMaxPoints = size_t(1) << 22;

using P2 = std::array<double, 2>;
using V3 = std::array<double, 3>;

V3 operator+(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 operator-(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 operator*(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 crossV(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
// The unit vector along `a`; false (and `a` unchanged) for a null vector.
bool unit(V3& a)
{
    const double l = norm(a);
    if (!(l > 1e-15) || !std::isfinite(l))
        return false;
    a = a * (1 / l);
    return true;
}
bool finite(double v) { return std::isfinite(v); }

// Any unit vector at right angles to the unit vector `t`.
V3 perpendicular(const V3& t)
{
    V3 x = crossV(std::fabs(t[2]) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0}, t);
    unit(x);
    return x;
}

// Rotates `v` about the unit axis `k` by `angle` (right hand).
V3 rotate(const V3& v, const V3& k, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + crossV(k, v) * s + k * (dot(k, v) * (1 - c));
}

// Rotates `v` by the turn that takes the unit vector `from` to `to`.
V3 turn(const V3& v, const V3& from, const V3& to)
{
    V3 k = crossV(from, to);
    const double s = norm(k), c = dot(from, to);
    if (s < 1e-12)
        return v; // no turn, or a reversal that has no one axis
    k = k * (1 / s);
    return rotate(v, k, std::atan2(s, c));
}

double signedArea2(const std::vector<P2>& ring)
{
    double a = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i)
        a += ring[i][0] * ring[(i + 1) % n][1] - ring[(i + 1) % n][0] * ring[i][1];
    return a / 2;
}

// The outer ring counter-clockwise and the holes clockwise, so that the
// sides made from them all face the same way.
void orientRings(std::vector<std::vector<P2>>& rings)
{
    for (size_t r = 0; r < rings.size(); ++r)
        if ((signedArea2(rings[r]) < 0) == (r == 0))
            std::reverse(rings[r].begin(), rings[r].end());
}

// A solid swept through sections that all hold the same rings (a profile's
// outer ring, then its holes) as 3D points. Consecutive sections are joined
// side by side; the first and the last are capped with the profile's
// triangulation unless the sweep comes round to its start.
struct SectionSweep {
    std::vector<uint32_t> ringSizes;
    std::vector<std::array<uint32_t, 3>> cap; // one section's point numbers
    std::vector<std::vector<V3>> sections;
    bool closed = false;

    bool build(ItemMesh& out) const;
};

bool SectionSweep::build(ItemMesh& out) const
{
    if (sections.size() < 2 || ringSizes.empty())
        return false;
    const auto per = static_cast<uint32_t>(sections[0].size());
    for (const auto& s : sections)
        if (s.size() != per)
            return false;
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    const size_t firstTriangle = out.triangles.size();
    double extent = 0;
    for (const auto& s : sections)
        for (const V3& p : s) {
            for (double v : p)
                if (!finite(v))
                    return false;
            extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
        }
    for (const auto& s : sections)
        for (const V3& p : s)
            out.points.insert(out.points.end(), p.begin(), p.end());
    // Triangles of no area (a profile corner on a revolution's axis) are
    // left out.
    const double tiny = 1e-12 * (1 + extent) * (1 + extent);
    auto point = [&](uint32_t i) {
        const double* p = &out.points[3 * size_t(base + i)];
        return V3{p[0], p[1], p[2]};
    };
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        const V3 n = crossV(point(b) - point(a), point(c) - point(a));
        if (dot(n, n) > tiny * tiny)
            out.triangles.push_back({base + a, base + b, base + c});
    };
    const size_t count = sections.size();
    const size_t joins = closed ? count : count - 1;
    for (size_t s = 0; s < joins; ++s) {
        const auto lo = static_cast<uint32_t>(s * per);
        const auto hi = static_cast<uint32_t>(((s + 1) % count) * per);
        uint32_t start = 0;
        for (uint32_t k : ringSizes) {
            for (uint32_t i = 0; i < k; ++i) {
                const uint32_t a = start + i, b = start + (i + 1) % k;
                tri(lo + a, lo + b, hi + b);
                tri(lo + a, hi + b, hi + a);
            }
            start += k;
        }
    }
    if (!closed) {
        const auto last = static_cast<uint32_t>((count - 1) * per);
        for (const auto& t : cap) {
            tri(t[0], t[2], t[1]);
            tri(last + t[0], last + t[1], last + t[2]);
        }
    }
    // The sections may run against the profile's normal: then every face
    // was made inside out, and the whole is turned round.
    double volume = 0;
    for (size_t i = firstTriangle; i < out.triangles.size(); ++i) {
        const auto& t = out.triangles[i];
        const V3 a = point(t[0] - base), b = point(t[1] - base), c = point(t[2] - base);
        volume += dot(a, crossV(b, c));
    }
    if (volume < 0)
        for (size_t i = firstTriangle; i < out.triangles.size(); ++i)
            std::swap(out.triangles[i][1], out.triangles[i][2]);
    return out.triangles.size() > firstTriangle;
}

// The rings' point counts and the triangulation of a profile whose rings
// are already oriented; false when it cannot be triangulated.
bool prepareSweep(const std::vector<std::vector<P2>>& rings, SectionSweep& sweep)
{
    sweep.ringSizes.clear();
    for (const auto& r : rings)
        sweep.ringSizes.push_back(static_cast<uint32_t>(r.size()));
    return TriangulatePolygon(rings, sweep.cap);
}

// A path's points with repeated points dropped; `closed` when it ends where
// it starts (the end point is dropped then).
std::vector<V3> cleanPath(const std::vector<V3>& in, bool& closed)
{
    std::vector<V3> out;
    double extent = 0;
    for (const V3& p : in)
        extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    const double tiny = 1e-9 * (1 + extent);
    for (const V3& p : in)
        if (out.empty() || norm(p - out.back()) > tiny)
            out.push_back(p);
    closed = out.size() > 3 && norm(out.back() - out.front()) <= tiny;
    if (closed)
        out.pop_back();
    return out;
}

// How the profile's x axis is chosen at a point of the path with the
// tangent t: from the tangent and x axis at the point before (none at the
// first point), or by the solid's own rule.
using FrameRule = std::function<V3(const V3& t, const V3* previousT, const V3& previousX)>;

// Places the profile at every point of the path. The profile's x axis is
// the rule's, its y axis t x X; where the path turns, the section lies in
// the plane that halves the turn and is stretched across it (a mitre), so
// that each straight piece stays a true prism.
bool placeSections(const std::vector<V3>& path, bool closed,
                   const std::vector<std::vector<P2>>& rings, const FrameRule& rule,
                   SectionSweep& sweep)
{
    const size_t n = path.size();
    if (n < 2)
        return false;
    size_t points = 0;
    for (const auto& r : rings)
        points += r.size();
    if (points == 0 || n > kMaxPoints / points)
        return false;
    const size_t pieces = closed ? n : n - 1;
    std::vector<V3> dir(pieces);
    for (size_t i = 0; i < pieces; ++i) {
        dir[i] = path[(i + 1) % n] - path[i];
        if (!unit(dir[i]))
            return false;
    }
    V3 x{0, 0, 0}, previousT{0, 0, 0};
    sweep.closed = closed;
    sweep.sections.clear();
    sweep.sections.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const bool hasIn = closed || i > 0, hasOut = closed || i + 1 < n;
        const V3 in = hasIn ? dir[(i + pieces - 1) % pieces] : dir[i];
        const V3 out = hasOut ? dir[i] : in;
        V3 t = in + out;
        if (!unit(t))
            t = in; // the path doubles back: no mitre
        x = i == 0 ? rule(t, nullptr, perpendicular(t)) : rule(t, &previousT, x);
        previousT = t;
        V3 y = crossV(t, x);
        unit(y);
        // The mitre: across the turn the section widens by 1 / cos(half
        // the turn).
        V3 w = out - in;
        const bool turns = unit(w);
        const double stretch = turns ? 1 / std::max(dot(t, in), 0.1) : 1;
        std::vector<V3> section;
        section.reserve(points);
        for (const auto& r : rings)
            for (const P2& q : r) {
                V3 off = x * q[0] + y * q[1];
                if (turns)
                    off = off + w * (dot(off, w) * (stretch - 1));
                section.push_back(path[i] + off);
            }
        sweep.sections.push_back(std::move(section));
    }
    return true;
}

// A regular polygon of `sides` around the origin.
std::vector<P2> polygon(double radius, int sides)
{
    std::vector<P2> ring;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * M_PI * i / sides;
        ring.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return ring;
}

void appendMesh(const ItemMesh& m, ItemMesh& out)
{
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    out.points.insert(out.points.end(), m.points.begin(), m.points.end());
    for (const auto& t : m.triangles)
        out.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    for (const ItemMesh& c : m.children)
        appendMesh(c, out);
}

} // namespace

int Tessellator::arcSteps(double angle) const
{
    const double steps = std::ceil(m_segments * std::fabs(angle) / (2 * M_PI) - 1e-9);
    return static_cast<int>(std::clamp(steps, 3.0, double(std::max(m_segments, 3))));
}

namespace {

// The part of a polyline between the parameters (each segment spans one
// unit, the first point at 0); the whole path when they name all of it or
// nothing sensible. Files write 0 and 1 for the whole path of any length,
// and are read so.
std::vector<V3> trimPolyline(const std::vector<V3>& path, double start, double end)
{
    const double last = double(path.size() - 1);
    if (!finite(start) || !finite(end) || end <= start || (start <= 0 && end >= last) ||
        (start == 0 && end == 1))
        return path;
    start = std::max(start, 0.0);
    end = std::min(end, last);
    if (end <= start)
        return path;
    auto at = [&](double u) {
        const auto i = static_cast<size_t>(std::min(std::floor(u), last - 1));
        const double f = u - double(i);
        return path[i] + (path[i + 1] - path[i]) * f;
    };
    std::vector<V3> out{at(start)};
    for (size_t i = static_cast<size_t>(std::floor(start)) + 1; double(i) < end; ++i)
        out.push_back(path[i]);
    out.push_back(at(end));
    return out;
}

} // namespace

bool Tessellator::sweepPath(Instance curve, const StepValue* startParam, const StepValue* endParam,
                            const Affine& m, std::vector<std::array<double, 3>>& out)
{
    std::vector<V3> path;
    if (!this->curve(curve, path))
        return false;
    // A whole circle or ellipse comes round to its start.
    const std::string& type = m_file.typeName(curve);
    if ((type == "IFCCIRCLE" || type == "IFCELLIPSE") && path.size() > 2)
        path.push_back(path.front());
    if (path.size() > kMaxPoints)
        return false;
    double start = 0, end = 0;
    // Parameters are read on polylines, whose parameter counts segments.
    if (type == "IFCPOLYLINE" && Number(startParam, start) && Number(endParam, end))
        path = trimPolyline(path, start, end);
    out.clear();
    for (const V3& p : path) {
        double o[3];
        m.apply(p.data(), o);
        out.push_back({o[0], o[1], o[2]});
    }
    return out.size() >= 2;
}

namespace {

// Whether the end profile's areas match the start's ring for ring and
// point for point.
bool sameShape(const std::vector<Tessellator::ProfileArea>& a,
               const std::vector<Tessellator::ProfileArea>& b)
{
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i) {
        same = a[i].size() == b[i].size();
        for (size_t r = 0; same && r < a[i].size(); ++r)
            same = a[i][r].size() == b[i][r].size();
    }
    return same;
}

// The outer ring counter-clockwise and the holes clockwise; the end
// profile's rings are turned with the start's, point for point.
void orientPair(Tessellator::ProfileArea& rings, Tessellator::ProfileArea* endRings)
{
    for (size_t r = 0; r < rings.size(); ++r)
        if ((signedArea2(rings[r]) < 0) == (r == 0)) {
            std::reverse(rings[r].begin(), rings[r].end());
            if (endRings)
                std::reverse((*endRings)[r].begin(), (*endRings)[r].end());
        }
}

} // namespace

bool Tessellator::revolution(Instance item, const Affine& at, ItemMesh& out)
{
    // Each area of the profile (a composite one has several) turns on its
    // own.
    std::vector<ProfileArea> areas, endAreas;
    if (!profileAreas(Ref(m_file.argument(item, 0)), areas))
        return false;
    const bool tapered = m_file.typeName(item) == "IFCREVOLVEDAREASOLIDTAPERED";
    if (tapered) {
        if (!profileAreas(Ref(m_file.argument(item, 4)), endAreas))
            return false;
        if (!sameShape(areas, endAreas)) {
            if (log)
                log("revolution #" + std::to_string(item) +
                    ": its end profile does not match its start profile");
            return false;
        }
    }
    Affine position;
    axis3(Ref(m_file.argument(item, 1)), position);
    const Instance axis = Ref(m_file.argument(item, 2));
    double origin[3] = {0, 0, 0}, dir[3] = {0, 0, 1};
    if (!m_file.exists(axis))
        return false;
    point(Ref(m_file.argument(axis, 0)), origin);
    if (Instance d = Ref(m_file.argument(axis, 1)))
        direction(d, dir);
    double angle = 0;
    if (!Number(m_file.argument(item, 3), angle) || !finite(angle))
        return false;
    angle *= angleUnit();
    V3 k{dir[0], dir[1], dir[2]};
    if (!unit(k) || std::fabs(angle) < 1e-9)
        return false;
    const bool full = std::fabs(angle) >= 2 * M_PI - 1e-6;
    if (full)
        angle = angle < 0 ? -(2 * M_PI) : (2 * M_PI);
    const int steps = full ? std::max(m_segments, 3) : arcSteps(angle);
    const Affine m = at * position;
    const V3 o{origin[0], origin[1], origin[2]};
    bool made = false;
    for (size_t a = 0; a < areas.size(); ++a) {
        ProfileArea& rings = areas[a];
        orientPair(rings, tapered ? &endAreas[a] : nullptr);
        SectionSweep sweep;
        if (!prepareSweep(rings, sweep))
            continue;
        sweep.closed = full && !tapered;
        const int sections = sweep.closed ? steps : steps + 1;
        for (int j = 0; j < sections; ++j) {
            const double f = double(j) / steps;
            std::vector<V3> section;
            for (size_t r = 0; r < rings.size(); ++r)
                for (size_t i = 0; i < rings[r].size(); ++i) {
                    P2 q = rings[r][i];
                    if (tapered)
                        for (int c = 0; c < 2; ++c)
                            q[c] += (endAreas[a][r][i][c] - q[c]) * f;
                    const V3 p = o + rotate(V3{q[0], q[1], 0} - o, k, angle * f);
                    double w[3];
                    m.apply(p.data(), w);
                    section.push_back({w[0], w[1], w[2]});
                }
            sweep.sections.push_back(std::move(section));
        }
        made = sweep.build(out) || made;
    }
    return made;
}

bool Tessellator::taperedExtrusion(Instance item, const Affine& at, ItemMesh& out)
{
    std::vector<ProfileArea> areas, endAreas;
    if (!profileAreas(Ref(m_file.argument(item, 0)), areas) ||
        !profileAreas(Ref(m_file.argument(item, 4)), endAreas))
        return false;
    if (!sameShape(areas, endAreas)) {
        // Profiles that cannot be matched point for point: the start
        // profile straight through, and the reason in the log.
        if (log)
            log("tapered extrusion #" + std::to_string(item) +
                " made without its taper: its end profile does not match its start profile");
        return extrusion(item, at, out);
    }
    Affine position;
    axis3(Ref(m_file.argument(item, 1)), position);
    double dir[3] = {0, 0, 1}, depth = 0;
    direction(Ref(m_file.argument(item, 2)), dir);
    if (!Number(m_file.argument(item, 3), depth) || !finite(depth) || depth == 0)
        return false;
    const Affine m = at * position;
    bool made = false;
    for (size_t a = 0; a < areas.size(); ++a) {
        orientPair(areas[a], &endAreas[a]);
        SectionSweep sweep;
        if (!prepareSweep(areas[a], sweep))
            continue;
        for (int level = 0; level < 2; ++level) {
            std::vector<V3> section;
            for (const auto& r : level ? endAreas[a] : areas[a])
                for (const P2& q : r) {
                    const double in[3] = {q[0] + level * depth * dir[0],
                                          q[1] + level * depth * dir[1], level * depth * dir[2]};
                    double o[3];
                    m.apply(in, o);
                    section.push_back({o[0], o[1], o[2]});
                }
            sweep.sections.push_back(std::move(section));
        }
        made = sweep.build(out) || made;
    }
    return made;
}

bool Tessellator::sweptDisk(Instance item, const Affine& at, ItemMesh& out)
{
    double radius = 0, inner = 0;
    if (!Number(m_file.argument(item, 1), radius) || !finite(radius) || radius <= 0)
        return false;
    if (Number(m_file.argument(item, 2), inner) && !(finite(inner) && inner > 0 && inner < radius))
        inner = 0;
    std::vector<V3> raw;
    if (!sweepPath(Ref(m_file.argument(item, 0)), m_file.argument(item, 3),
                   m_file.argument(item, 4), at, raw))
        return false;
    bool closed = false;
    std::vector<V3> path = cleanPath(raw, closed);
    if (m_file.typeName(item) == "IFCSWEPTDISKSOLIDPOLYGONAL") {
        double fillet = 0;
        if (Number(m_file.argument(item, 5), fillet) && finite(fillet) && fillet > 0)
            path = filletCorners(path, closed, fillet);
    }
    const int sides = std::max(m_segments - 1, 3);
    std::vector<std::vector<P2>> rings{polygon(radius, sides)};
    if (inner > 0)
        rings.push_back(polygon(inner, sides));
    orientRings(rings);
    SectionSweep sweep;
    if (!prepareSweep(rings, sweep))
        return false;
    // A disk's sections turn with the path, never about it. The first
    // section's x axis is (t x s) x t for s = t x a, a being t with two of
    // its coordinates swapped (x and y, else y and z, else x and z), which
    // puts the polygon's corners where other readers put them.
    const FrameRule carried = [](const V3& t, const V3* previousT, const V3& previous) {
        if (!previousT) {
            for (const V3& a : {V3{t[1], t[0], t[2]}, V3{t[0], t[2], t[1]}, V3{t[2], t[1], t[0]}}) {
                V3 side = crossV(t, a);
                if (!unit(side))
                    continue;
                V3 x = crossV(crossV(t, side), t);
                if (unit(x))
                    return x;
            }
            return perpendicular(t);
        }
        V3 x = turn(previous, *previousT, t);
        x = x - t * dot(x, t);
        return unit(x) ? x : perpendicular(t);
    };
    if (!placeSections(path, closed, rings, carried, sweep))
        return false;
    return sweep.build(out);
}

std::vector<std::array<double, 3>>
Tessellator::filletCorners(const std::vector<std::array<double, 3>>& path, bool closed,
                           double radius) const
{
    // Every corner becomes an arc of the radius tangent to both of its
    // legs, as far as the legs (half of each) leave room for it.
    const size_t n = path.size();
    if (n < 3)
        return path;
    std::vector<V3> out;
    for (size_t i = 0; i < n; ++i) {
        const bool corner = closed || (i > 0 && i + 1 < n);
        if (!corner) {
            out.push_back(path[i]);
            continue;
        }
        const V3& p = path[i];
        V3 a = path[(i + n - 1) % n] - p, b = path[(i + 1) % n] - p;
        const double la = norm(a), lb = norm(b);
        if (!unit(a) || !unit(b)) {
            out.push_back(p);
            continue;
        }
        const double cosTurn = std::clamp(dot(a, b), -1.0, 1.0);
        const double opening = std::acos(cosTurn); // angle between the legs
        if (opening < 1e-6 || opening > M_PI - 1e-6) {
            out.push_back(p);
            continue;
        }
        double r = radius;
        double setback = r / std::tan(opening / 2);
        const double room = std::min(la, lb) / 2;
        if (setback > room) {
            setback = room;
            r = setback * std::tan(opening / 2);
        }
        V3 bis = a + b;
        unit(bis);
        const V3 centre = p + bis * (r / std::sin(opening / 2));
        const V3 from = p + a * setback - centre, to = p + b * setback - centre;
        V3 axis = crossV(from, to);
        if (!unit(axis)) {
            out.push_back(p);
            continue;
        }
        const double sweepAngle = M_PI - opening;
        const int steps = arcSteps(sweepAngle);
        for (int s = 0; s <= steps; ++s)
            out.push_back(centre + rotate(from, axis, sweepAngle * s / steps));
    }
    if (closed)
        out.push_back(out.front());
    bool again = false;
    std::vector<V3> clean = cleanPath(out, again);
    return clean;
}

bool Tessellator::areaSweep(Instance item, const Affine& at, ItemMesh& out)
{
    std::vector<ProfileArea> areas;
    if (!profileAreas(Ref(m_file.argument(item, 0)), areas))
        return false;
    Affine position;
    axis3(Ref(m_file.argument(item, 1)), position);
    const Affine m = at * position;
    std::vector<V3> raw;
    if (!sweepPath(Ref(m_file.argument(item, 2)), m_file.argument(item, 3),
                   m_file.argument(item, 4), m, raw))
        return false;
    bool closed = false;
    const std::vector<V3> path = cleanPath(raw, closed);
    const std::string& type = m_file.typeName(item);
    FrameRule rule;
    // The rules keep the previous x axis where theirs has no answer (the
    // path runs along their reference direction).
    auto across = [](const V3& ref) {
        return [ref](const V3& t, const V3*, const V3& previous) {
            V3 x = ref - t * dot(ref, t);
            if (unit(x))
                return x;
            x = previous - t * dot(previous, t);
            return unit(x) ? x : perpendicular(t);
        };
    };
    if (type == "IFCFIXEDREFERENCESWEPTAREASOLID") {
        // The profile's x axis follows the fixed reference.
        double f[3] = {1, 0, 0};
        if (!direction(Ref(m_file.argument(item, 5)), f))
            return false;
        double w[3];
        m.applyVector(f, w);
        rule = across(V3{w[0], w[1], w[2]});
    } else if (type == "IFCSURFACECURVESWEPTAREASOLID") {
        // The profile's x axis along the reference surface's normal: a
        // plane's, or for a surface swept from a curve in a straight line
        // the normal across that line.
        const Instance surface = Ref(m_file.argument(item, 5));
        const std::string& kind = m_file.typeName(surface);
        if (kind == "IFCPLANE") {
            Affine plane;
            axis3(Ref(m_file.argument(surface, 0)), plane);
            const double z[3] = {0, 0, 1};
            double w[3];
            (m * plane).applyVector(z, w);
            rule = across(V3{w[0], w[1], w[2]});
        } else if (kind == "IFCSURFACEOFLINEAREXTRUSION") {
            Affine sp;
            axis3(Ref(m_file.argument(surface, 1)), sp);
            double d[3] = {0, 0, 1}, w[3];
            direction(Ref(m_file.argument(surface, 2)), d);
            (m * sp).applyVector(d, w);
            const V3 e{w[0], w[1], w[2]};
            rule = [e, across](const V3& t, const V3* previousT, const V3& previous) {
                return across(crossV(t, e))(t, previousT, previous);
            };
        } else {
            if (log)
                log("swept area #" + std::to_string(item) + ": reference surface " + kind +
                    " is not read");
            return false;
        }
    } else {
        // A directrix curve sweep keeps the profile upright: its x axis
        // level, across the path.
        const double zUp[3] = {0, 0, 1};
        double w[3];
        m.applyVector(zUp, w);
        const V3 up{w[0], w[1], w[2]};
        rule = [up](const V3& t, const V3*, const V3& previous) {
            V3 x = crossV(up, t);
            if (unit(x))
                return x;
            x = previous - t * dot(previous, t);
            return unit(x) ? x : perpendicular(t);
        };
    }
    // Each area of the profile (a composite one has several) is swept on
    // its own.
    bool made = false;
    for (ProfileArea& rings : areas) {
        orientRings(rings);
        SectionSweep sweep;
        if (prepareSweep(rings, sweep) && placeSections(path, closed, rings, rule, sweep))
            made = sweep.build(out) || made;
    }
    return made;
}

bool Tessellator::primitive(Instance item, const Affine& at, ItemMesh& out)
{
    const std::string& type = m_file.typeName(item);
    Affine position;
    axis3(Ref(m_file.argument(item, 0)), position);
    const Affine m = at * position;
    double a = 0, b = 0, c = 0;
    const bool hasA = Number(m_file.argument(item, 1), a) && finite(a) && a > 0;
    const bool hasB = Number(m_file.argument(item, 2), b) && finite(b) && b > 0;
    const bool hasC = Number(m_file.argument(item, 3), c) && finite(c) && c > 0;
    SectionSweep sweep;
    auto place = [&](const V3& p) {
        double o[3];
        m.apply(p.data(), o);
        return V3{o[0], o[1], o[2]};
    };
    // A ring raised straight up by the height.
    auto prism = [&](const std::vector<P2>& ring, double height) {
        const std::vector<std::vector<P2>> rings{ring};
        if (!prepareSweep(rings, sweep))
            return false;
        for (double z : {0.0, height}) {
            std::vector<V3> section;
            for (const P2& q : ring)
                section.push_back(place({q[0], q[1], z}));
            sweep.sections.push_back(std::move(section));
        }
        return sweep.build(out);
    };
    if (type == "IFCBLOCK") // from its corner at the position along x, y and z
        return hasA && hasB && hasC && prism({{0, 0}, {a, 0}, {a, b}, {0, b}}, c);
    if (type == "IFCRIGHTCIRCULARCYLINDER") // height, then radius, the base centred
        return hasA && hasB && prism(polygon(b, std::max(m_segments - 1, 3)), a);
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    auto add = [&](const V3& p) {
        const V3 w = place(p);
        out.points.insert(out.points.end(), w.begin(), w.end());
    };
    if (type == "IFCRECTANGULARPYRAMID") {
        // Base from the position along x and y, apex over its middle.
        if (!hasA || !hasB || !hasC)
            return false;
        for (const V3& p :
             {V3{0, 0, 0}, V3{a, 0, 0}, V3{a, b, 0}, V3{0, b, 0}, V3{a / 2, b / 2, c}})
            add(p);
        const uint32_t faces[6][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4},
                                      {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
        for (const auto& f : faces)
            out.triangles.push_back({base + f[0], base + f[1], base + f[2]});
        return true;
    }
    const int around = std::max(m_segments, 12);
    if (type == "IFCRIGHTCIRCULARCONE") {
        // Height, then the base radius: the base centred on the position,
        // the apex over it.
        if (!hasA || !hasB)
            return false;
        const auto n = static_cast<uint32_t>(around);
        for (const P2& q : polygon(b, around))
            add({q[0], q[1], 0});
        add({0, 0, 0});
        add({0, 0, a});
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = (i + 1) % n;
            out.triangles.push_back({base + i, base + n, base + j});     // base, facing down
            out.triangles.push_back({base + i, base + j, base + n + 1}); // side
        }
        return true;
    }
    if (type == "IFCSPHERE") {
        // Rings of latitude between the poles, the poles closed by fans.
        if (!hasA)
            return false;
        const int rows = std::max(around / 2, 4);
        const auto n = static_cast<uint32_t>(around);
        add({0, 0, a});
        for (int r = 1; r < rows; ++r) {
            const double theta = M_PI * r / rows;
            for (const P2& q : polygon(a * std::sin(theta), around))
                add({q[0], q[1], a * std::cos(theta)});
        }
        add({0, 0, -a});
        const auto south = static_cast<uint32_t>(1 + (rows - 1) * around);
        auto ring = [&](int r, uint32_t i) { return base + 1 + uint32_t(r - 1) * n + i % n; };
        for (uint32_t i = 0; i < n; ++i) {
            out.triangles.push_back({base, ring(1, i), ring(1, i + 1)});
            out.triangles.push_back({base + south, ring(rows - 1, i + 1), ring(rows - 1, i)});
            for (int r = 1; r + 1 < rows; ++r) {
                out.triangles.push_back({ring(r, i), ring(r + 1, i), ring(r + 1, i + 1)});
                out.triangles.push_back({ring(r, i), ring(r + 1, i + 1), ring(r, i + 1)});
            }
        }
        return true;
    }
    return false;
}

bool Tessellator::setOperation(Instance item, bool unite, Instance second, const Affine& at,
                               ItemMesh& out, int depth)
{
    ItemMesh other;
    if (!this->item(second, at, other, depth + 1)) {
        // Nothing to join: the first operand alone; nothing to meet it:
        // nothing at all.
        if (log)
            log("boolean #" + std::to_string(item) + ": its second operand #" +
                std::to_string(second) + " gives no solid");
        if (!unite) {
            out.points.clear();
            out.triangles.clear();
            out.children.clear();
            return false;
        }
        return true;
    }
    // Both operands as one mesh each.
    ItemMesh a, b;
    appendMesh(out, a);
    appendMesh(other, b);
    out.points.clear();
    out.triangles.clear();
    out.children.clear();
    if (combine && combine(a, b, unite ? SetOperation::Union : SetOperation::Intersection)) {
        out.points = std::move(a.points);
        out.triangles = std::move(a.triangles);
        out.cut = true;
        return !out.triangles.empty();
    }
    if (log)
        log("boolean #" + std::to_string(item) +
            (unite ? " shown as both of its operands: the union failed"
                   : " shown as its first operand: the intersection failed"));
    appendMesh(unite ? b : ItemMesh(), a);
    out.points = std::move(a.points);
    out.triangles = std::move(a.triangles);
    return !out.triangles.empty();
}

} // namespace orvista::ifc

namespace orvista::ifc {

namespace {

// Plane tolerances of the face merging, relative to the mesh's size.
constexpr double kPlaneAngle = 1e-9; // 1 - cos of the angle between normals
constexpr double kPlaneOffset = 1e-9;

struct Face {
    V3 n{0, 0, 0};
    double d = 0;
    bool flat = false; // has an area, so a plane
};

} // namespace

void MergeCoplanarFaces(ItemMesh& mesh)
{
    const size_t count = mesh.points.size() / 3;
    if (mesh.triangles.size() < 4 || count < 4)
        return;
    // Corners welded where they coincide exactly.
    std::map<V3, uint32_t> weld;
    std::vector<V3> pts;
    std::vector<uint32_t> id(count);
    double extent = 0;
    for (size_t i = 0; i < count; ++i) {
        const V3 p{mesh.points[3 * i], mesh.points[3 * i + 1], mesh.points[3 * i + 2]};
        extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
        auto [it, added] = weld.emplace(p, uint32_t(pts.size()));
        if (added)
            pts.push_back(p);
        id[i] = it->second;
    }
    const double scale = 1 + extent;
    std::vector<std::array<uint32_t, 3>> tris;
    for (const auto& t : mesh.triangles) {
        if (t[0] >= count || t[1] >= count || t[2] >= count)
            return;
        tris.push_back({id[t[0]], id[t[1]], id[t[2]]});
    }
    std::vector<Face> faces(tris.size());
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
    for (uint32_t f = 0; f < tris.size(); ++f) {
        const auto& t = tris[f];
        V3 n = crossV(pts[t[1]] - pts[t[0]], pts[t[2]] - pts[t[0]]);
        const double area2 = norm(n);
        faces[f].flat = area2 > 1e-12 * scale * scale && unit(n);
        faces[f].n = n;
        faces[f].d = dot(n, pts[t[0]]);
        for (int k = 0; k < 3; ++k)
            if (!edges.emplace(std::make_pair(t[k], t[(k + 1) % 3]), f).second)
                return; // not a manifold: left as it is
    }
    auto twin = [&](uint32_t a, uint32_t b) {
        auto it = edges.find({b, a});
        return it == edges.end() ? UINT32_MAX : it->second;
    };
    // A face joins the region of the plane face `seed` when it lies in the
    // same plane; a face of no area (its corners in a line, as booleans
    // leave them) joins when its corners lie in that plane.
    auto joins = [&](uint32_t seed, uint32_t h) {
        const Face& a = faces[seed];
        const Face& b = faces[h];
        if (b.flat)
            return dot(a.n, b.n) > 1 - kPlaneAngle && std::fabs(a.d - b.d) <= kPlaneOffset * scale;
        for (uint32_t v : tris[h])
            if (std::fabs(dot(a.n, pts[v]) - a.d) > kPlaneOffset * scale)
                return false;
        return true;
    };
    // Regions: faces joined edge to edge in one plane, grown from plane
    // faces first; a face of no area left over is a region of its own.
    std::vector<uint32_t> region(tris.size(), UINT32_MAX);
    std::vector<std::vector<uint32_t>> regions;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t f = 0; f < tris.size(); ++f) {
            if (region[f] != UINT32_MAX || (pass == 0 && !faces[f].flat))
                continue;
            const auto r = static_cast<uint32_t>(regions.size());
            regions.push_back({f});
            region[f] = r;
            if (!faces[f].flat)
                continue;
            for (size_t i = 0; i < regions[r].size(); ++i) {
                const uint32_t g = regions[r][i];
                for (int k = 0; k < 3; ++k) {
                    const uint32_t h = twin(tris[g][k], tris[g][(k + 1) % 3]);
                    if (h != UINT32_MAX && region[h] == UINT32_MAX && joins(f, h)) {
                        region[h] = r;
                        regions[r].push_back(h);
                    }
                }
            }
        }
    // Each region's boundary edges, from each corner to the next.
    std::vector<std::multimap<uint32_t, uint32_t>> next(regions.size());
    std::vector<std::vector<uint32_t>> regionsOf(pts.size());
    for (uint32_t r = 0; r < regions.size(); ++r)
        for (uint32_t f : regions[r])
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = tris[f][k], b = tris[f][(k + 1) % 3];
                if (std::find(regionsOf[a].begin(), regionsOf[a].end(), r) == regionsOf[a].end())
                    regionsOf[a].push_back(r);
                const uint32_t h = twin(a, b);
                if (h == UINT32_MAX || region[h] != r)
                    next[r].emplace(a, b);
            }
    std::vector<std::multimap<uint32_t, uint32_t>> prev(regions.size());
    for (uint32_t r = 0; r < regions.size(); ++r)
        for (const auto& [a, b] : next[r])
            prev[r].emplace(b, a);
    // The one edge into and out of the corner in the region; false where
    // the corner has none or several.
    auto only = [&](uint32_t r, uint32_t v, uint32_t& in, uint32_t& out) {
        if (next[r].count(v) != 1 || prev[r].count(v) != 1)
            return false;
        out = next[r].find(v)->second;
        in = prev[r].find(v)->second;
        return true;
    };
    // A corner goes when it lies within a straight edge between two plane
    // regions, which both lose it: the mesh stays closed.
    std::vector<bool> drop(pts.size(), false);
    for (uint32_t v = 0; v < pts.size(); ++v) {
        const auto& rs = regionsOf[v];
        if (rs.size() != 2 || !faces[regions[rs[0]][0]].flat || !faces[regions[rs[1]][0]].flat)
            continue;
        uint32_t in0 = 0, out0 = 0, in1 = 0, out1 = 0;
        if (!only(rs[0], v, in0, out0) || !only(rs[1], v, in1, out1) || out0 != in1 || in0 != out1)
            continue;
        const V3 u = pts[out0] - pts[v], w = pts[in0] - pts[v];
        const double lu = norm(u), lw = norm(w);
        if (lu <= 0 || lw <= 0 || dot(u, w) >= 0 || norm(crossV(u, w)) > 1e-9 * lu * lw)
            continue;
        drop[v] = true;
    }
    std::vector<std::array<uint32_t, 3>> out;
    for (uint32_t r = 0; r < regions.size(); ++r) {
        const auto& fs = regions[r];
        auto keep = [&] {
            for (uint32_t f : fs)
                out.push_back(tris[f]);
        };
        bool touched = fs.size() > 1;
        for (const auto& [a, b] : next[r])
            touched = touched || drop[a] || drop[b];
        if (!touched || !faces[fs[0]].flat) {
            keep();
            continue;
        }
        const V3 n = faces[fs[0]].n;
        const V3 ax = perpendicular(n), ay = crossV(n, ax);
        auto flat = [&](uint32_t v) { return P2{dot(pts[v], ax), dot(pts[v], ay)}; };
        // The boundary loops without the dropped corners. Where a corner
        // has several ways on, the loop takes the one turning least to the
        // left, which joins loops that touch into one.
        std::multimap<uint32_t, uint32_t> unused = next[r];
        std::vector<std::vector<uint32_t>> loops;
        bool ok = true;
        while (ok && !unused.empty()) {
            const uint32_t start = unused.begin()->first;
            uint32_t from = start, at = unused.begin()->second;
            unused.erase(unused.begin());
            std::vector<uint32_t> loop{start};
            for (size_t guard = 0; guard <= next[r].size(); ++guard) {
                auto range = unused.equal_range(at);
                if (range.first == range.second)
                    break;
                // The way on that turns least to the left of coming back.
                const P2 p = flat(at), q = flat(from);
                const double back = std::atan2(q[1] - p[1], q[0] - p[0]);
                auto best = range.first;
                double bestTurn = 1e300;
                for (auto it = range.first; it != range.second; ++it) {
                    const P2 o = flat(it->second);
                    double turn = std::atan2(o[1] - p[1], o[0] - p[0]) - back;
                    while (turn <= 0)
                        turn += 2 * M_PI;
                    while (turn > 2 * M_PI)
                        turn -= 2 * M_PI;
                    if (turn < bestTurn) {
                        bestTurn = turn;
                        best = it;
                    }
                }
                loop.push_back(at);
                from = at;
                at = best->second;
                unused.erase(best);
            }
            if (at != start) {
                ok = false;
                break;
            }
            std::vector<uint32_t> kept;
            for (uint32_t v : loop)
                if (!drop[v])
                    kept.push_back(v);
            if (kept.size() < 3) {
                ok = false;
                break;
            }
            loops.push_back(std::move(kept));
        }
        // In the region's plane: the one loop turning with the normal is
        // the outline, the others are holes.
        std::vector<std::vector<P2>> rings;
        std::vector<uint32_t> order;
        int outer = -1;
        for (size_t l = 0; ok && l < loops.size(); ++l) {
            std::vector<P2> ring;
            for (uint32_t v : loops[l])
                ring.push_back(flat(v));
            if (signedArea2(ring) > 0) {
                ok = outer < 0;
                outer = int(l);
            }
            rings.push_back(std::move(ring));
        }
        if (!ok || outer < 0) {
            keep();
            continue;
        }
        std::swap(rings[0], rings[size_t(outer)]);
        std::swap(loops[0], loops[size_t(outer)]);
        for (const auto& loop : loops)
            order.insert(order.end(), loop.begin(), loop.end());
        std::vector<std::array<uint32_t, 3>> made;
        double before = 0, after = 0;
        for (uint32_t f : fs)
            before += dot(
                crossV(pts[tris[f][1]] - pts[tris[f][0]], pts[tris[f][2]] - pts[tris[f][0]]), n);
        if (!TriangulatePolygon(rings, made)) {
            keep();
            continue;
        }
        std::vector<std::array<uint32_t, 3>> mapped;
        for (const auto& t : made) {
            const std::array<uint32_t, 3> m{order[t[0]], order[t[1]], order[t[2]]};
            const double a = dot(crossV(pts[m[1]] - pts[m[0]], pts[m[2]] - pts[m[0]]), n);
            ok = ok && a > 0;
            after += a;
            mapped.push_back(m);
        }
        // The new triangles must cover the region just as the old did.
        if (!ok || std::fabs(after - before) > 1e-9 * std::max(1.0, std::fabs(before))) {
            keep();
            continue;
        }
        out.insert(out.end(), mapped.begin(), mapped.end());
    }
    // Points in use, in order of first use.
    std::vector<uint32_t> number(pts.size(), UINT32_MAX);
    std::vector<double> points;
    for (auto& t : out)
        for (uint32_t& v : t) {
            if (number[v] == UINT32_MAX) {
                number[v] = static_cast<uint32_t>(points.size() / 3);
                points.insert(points.end(), pts[v].begin(), pts[v].end());
            }
            v = number[v];
        }
    mesh.points = std::move(points);
    mesh.triangles = std::move(out);
}

} // namespace orvista::ifc

namespace orvista::ifc {

bool Tessellator::boundedPlane(Instance item, const Affine& at, ItemMesh& out)
{
    // A plane cut out by a curve in the plane's own coordinates, less the
    // inner curves: one flat face turned along the plane's normal.
    const Instance plane = Ref(m_file.argument(item, 0));
    Affine frame;
    if (m_file.typeName(plane) != "IFCPLANE" || !axis3(Ref(m_file.argument(plane, 0)), frame)) {
        if (log)
            log("bounded plane #" + std::to_string(item) + ": its surface is not a plane");
        return false;
    }
    std::vector<std::vector<P2>> rings(1);
    if (!curve2d(Ref(m_file.argument(item, 1)), rings[0]))
        return false;
    for (Instance inner : Instances(m_file.argument(item, 2))) {
        std::vector<P2> ring;
        if (curve2d(inner, ring))
            rings.push_back(std::move(ring));
    }
    for (auto& ring : rings)
        if (ring.size() > 1 && ring.front() == ring.back())
            ring.pop_back();
    if (rings[0].size() < 3)
        return false;
    orientRings(rings);
    std::vector<std::array<uint32_t, 3>> tris;
    if (!TriangulatePolygon(rings, tris))
        return false;
    const Affine m = at * frame;
    const auto base = static_cast<uint32_t>(out.points.size() / 3);
    for (const auto& ring : rings)
        for (const P2& q : ring) {
            const double in[3] = {q[0], q[1], 0};
            double o[3];
            m.apply(in, o);
            out.points.insert(out.points.end(), o, o + 3);
        }
    for (const auto& t : tris)
        out.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    return !tris.empty();
}

} // namespace orvista::ifc
