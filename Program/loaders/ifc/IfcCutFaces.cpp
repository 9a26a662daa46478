// Faces of a cut mesh drawn again: the kernel's difference leaves corners
// along the edges that a cut's lines crossed, and each face fanned to
// them. Once every cut of a product is made, each connected set of
// triangles in one plane is redrawn from its outline and holes. A corner
// within a straight edge between two plane sets goes from both; every other
// corner of an outline stays, so neighbouring faces still meet corner for
// corner and the mesh stays closed.
#include "IfcTessellate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace orvista::ifc {

namespace {

using V3 = std::array<double, 3>;
using P2 = std::array<double, 2>;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A set's normals may differ by the kernel's rounding; sets whose normals
// part by more than about 0.003 degrees stay apart.
constexpr double kSameNormal = 1e-9; // 1 - cos of the angle
constexpr double kInPlane = 1e-9;    // of the mesh's size
constexpr double kPi = 3.14159265358979323846;

uint64_t EdgeKey(uint32_t a, uint32_t b) { return uint64_t(a) << 32 | b; }

} // namespace

void RedrawCutFaces(ItemMesh& mesh)
{
    const size_t count = mesh.points.size() / 3;
    if (mesh.triangles.size() < 4)
        return;
    // Corners that coincide exactly are one.
    std::map<V3, uint32_t> weld;
    std::vector<V3> pts;
    std::vector<uint32_t> id(count);
    double size = 0;
    for (size_t i = 0; i < count; ++i) {
        const V3 p{mesh.points[3 * i], mesh.points[3 * i + 1], mesh.points[3 * i + 2]};
        for (double c : p)
            size = std::max(size, std::fabs(c));
        auto [it, added] = weld.emplace(p, uint32_t(pts.size()));
        if (added)
            pts.push_back(p);
        id[i] = it->second;
    }
    const double tolerance = kInPlane * (1 + size);
    std::vector<std::array<uint32_t, 3>> tris;
    tris.reserve(mesh.triangles.size());
    for (const auto& t : mesh.triangles) {
        if (t[0] >= count || t[1] >= count || t[2] >= count)
            return;
        tris.push_back({id[t[0]], id[t[1]], id[t[2]]});
    }
    // Each directed edge names its triangle; an edge used twice the same way
    // is no closed surface, which is left as it is.
    std::unordered_map<uint64_t, uint32_t> edge;
    edge.reserve(tris.size() * 3);
    std::vector<V3> normal(tris.size());
    std::vector<bool> flat(tris.size());
    for (uint32_t f = 0; f < tris.size(); ++f) {
        const auto& t = tris[f];
        for (int k = 0; k < 3; ++k)
            if (!edge.emplace(EdgeKey(t[k], t[(k + 1) % 3]), f).second)
                return;
        V3 n = cross(sub(pts[t[1]], pts[t[0]]), sub(pts[t[2]], pts[t[0]]));
        const double length = std::sqrt(dot(n, n));
        flat[f] = length > tolerance * tolerance;
        if (flat[f])
            for (double& c : n)
                c /= length;
        normal[f] = n;
    }
    auto twin = [&](uint32_t a, uint32_t b) {
        auto it = edge.find(EdgeKey(b, a));
        return it == edge.end() ? UINT32_MAX : it->second;
    };
    // Sets: triangles joined edge to edge in the plane of the set's first.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> setOf(tris.size(), kNone);
    std::vector<std::vector<uint32_t>> sets;
    for (uint32_t f = 0; f < tris.size(); ++f) {
        if (setOf[f] != kNone)
            continue;
        const auto s = static_cast<uint32_t>(sets.size());
        sets.push_back({f});
        setOf[f] = s;
        if (!flat[f])
            continue;
        const V3& n = normal[f];
        const double d = dot(n, pts[tris[f][0]]);
        for (size_t i = 0; i < sets[s].size(); ++i) {
            const uint32_t g = sets[s][i];
            for (int k = 0; k < 3; ++k) {
                const uint32_t h = twin(tris[g][k], tris[g][(k + 1) % 3]);
                if (h == kNone || setOf[h] != kNone || !flat[h] ||
                    dot(normal[h], n) < 1 - kSameNormal)
                    continue;
                bool in = true;
                for (uint32_t v : tris[h])
                    in = in && std::fabs(dot(n, pts[v]) - d) <= tolerance;
                if (!in)
                    continue;
                setOf[h] = s;
                sets[s].push_back(h);
            }
        }
    }
    // Each set's outline: its edges whose other side lies in another set,
    // from each corner to the next (a corner where holes touch has two).
    std::vector<std::unordered_multimap<uint32_t, uint32_t>> edgesOut(sets.size());
    std::vector<std::vector<uint32_t>> setsAt(pts.size());
    for (uint32_t s = 0; s < sets.size(); ++s)
        for (uint32_t f : sets[s])
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = tris[f][k], b = tris[f][(k + 1) % 3];
                if (std::find(setsAt[a].begin(), setsAt[a].end(), s) == setsAt[a].end())
                    setsAt[a].push_back(s);
                const uint32_t h = twin(a, b);
                if (h == kNone || setOf[h] != s)
                    edgesOut[s].emplace(a, b);
            }
    // The one corner after v in the set's outline; kNone where it has none
    // or several.
    auto after = [&](uint32_t s, uint32_t v) {
        auto range = edgesOut[s].equal_range(v);
        return range.first == range.second || std::next(range.first) != range.second
                   ? kNone
                   : range.first->second;
    };
    // A corner within a straight edge between two plane sets goes from
    // both, so they still meet corner for corner: the kernel leaves such
    // corners where a cut crossed the edge's line.
    std::vector<bool> drop(pts.size(), false);
    for (uint32_t v = 0; v < pts.size(); ++v) {
        const std::vector<uint32_t>& at = setsAt[v];
        if (at.size() != 2 || !flat[sets[at[0]][0]] || !flat[sets[at[1]][0]])
            continue;
        // In one set the edge runs p -> v -> q, in the other q -> v -> p.
        const uint32_t q = after(at[0], v), p = after(at[1], v);
        if (q == kNone || p == kNone || p == q)
            continue;
        auto runs = [&](uint32_t s, uint32_t from, uint32_t to) {
            auto range = edgesOut[s].equal_range(from);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == to)
                    return true;
            return false;
        };
        if (!runs(at[0], p, v) || !runs(at[1], q, v))
            continue;
        const V3 u = sub(pts[q], pts[v]), w = sub(pts[p], pts[v]);
        const V3 c = cross(u, w);
        const double lu = std::sqrt(dot(u, u)), lw = std::sqrt(dot(w, w));
        drop[v] = lu > 0 && lw > 0 && dot(u, w) < 0 && std::sqrt(dot(c, c)) <= 1e-9 * lu * lw;
    }
    auto area2 = [](const P2& a, const P2& b, const P2& c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    };
    // A set redrawn from its outline without the dropped corners; false
    // when that cannot be done exactly.
    auto redraw = [&](uint32_t s, std::vector<std::array<uint32_t, 3>>& made) {
        const std::vector<uint32_t>& fs = sets[s];
        if (!flat[fs[0]] || edgesOut[s].size() < 3)
            return false;
        // In the set's plane (u x w along its normal) the outline turns
        // counter-clockwise and the holes clockwise.
        const V3& n = normal[fs[0]];
        const V3 hint = std::fabs(n[0]) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
        V3 u = cross(hint, n);
        const double lu = std::sqrt(dot(u, u));
        for (double& c : u)
            c /= lu;
        const V3 w = cross(n, u);
        auto flatten = [&](uint32_t v) { return P2{dot(pts[v], u), dot(pts[v], w)}; };
        // The loops of the outline. Where holes touch at a corner it has
        // several ways on; the loop takes the one turning least to the left
        // of the way back, so that no loop crosses itself.
        std::unordered_multimap<uint32_t, uint32_t> unused = edgesOut[s];
        std::vector<std::vector<uint32_t>> loops;
        while (!unused.empty()) {
            const uint32_t start = unused.begin()->first;
            uint32_t from = start, at = unused.begin()->second;
            unused.erase(unused.begin());
            std::vector<uint32_t> loop;
            if (!drop[start])
                loop.push_back(start);
            while (at != start) {
                if (!drop[at])
                    loop.push_back(at);
                auto range = unused.equal_range(at);
                if (range.first == range.second)
                    return false;
                auto best = range.first;
                if (std::next(best) != range.second) {
                    const P2 p = flatten(at), q = flatten(from);
                    const double back = std::atan2(q[1] - p[1], q[0] - p[0]);
                    double least = 1e300;
                    for (auto it = range.first; it != range.second; ++it) {
                        const P2 o = flatten(it->second);
                        double turn = std::atan2(o[1] - p[1], o[0] - p[0]) - back;
                        while (turn <= 0)
                            turn += 2 * kPi;
                        while (turn > 2 * kPi)
                            turn -= 2 * kPi;
                        if (turn < least) {
                            least = turn;
                            best = it;
                        }
                    }
                }
                from = at;
                at = best->second;
                unused.erase(best);
            }
            if (loop.size() < 3)
                return false;
            loops.push_back(std::move(loop));
        }
        std::vector<std::vector<P2>> rings;
        int outer = -1;
        for (size_t l = 0; l < loops.size(); ++l) {
            std::vector<P2> ring;
            for (uint32_t v : loops[l])
                ring.push_back(flatten(v));
            double a = 0;
            for (size_t i = 0; i < ring.size(); ++i) {
                const P2& p = ring[i];
                const P2& q = ring[(i + 1) % ring.size()];
                a += p[0] * q[1] - q[0] * p[1];
            }
            if (a > 0) {
                if (outer >= 0)
                    return false;
                outer = int(l);
            }
            rings.push_back(std::move(ring));
        }
        if (outer < 0)
            return false;
        std::swap(rings[0], rings[size_t(outer)]);
        std::swap(loops[0], loops[size_t(outer)]);
        std::vector<uint32_t> order;
        for (const auto& loop : loops)
            order.insert(order.end(), loop.begin(), loop.end());
        std::vector<std::array<uint32_t, 3>> flatMade;
        if (!TriangulatePolygon(rings, flatMade))
            return false;
        // The new triangles cover what the old ones did, each turning with
        // the set's normal.
        double before = 0, after = 0;
        for (uint32_t f : fs)
            before += area2(flatten(tris[f][0]), flatten(tris[f][1]), flatten(tris[f][2]));
        made.clear();
        for (const auto& t : flatMade) {
            const std::array<uint32_t, 3> m{order[t[0]], order[t[1]], order[t[2]]};
            const double a = area2(flatten(m[0]), flatten(m[1]), flatten(m[2]));
            if (!(a > 0))
                return false;
            after += a;
            made.push_back(m);
        }
        return std::fabs(after - before) <= 1e-9 * std::max(before, tolerance * tolerance);
    };
    // A set that loses a corner must be redrawn, or its neighbour keeps a
    // corner the set does not: where one cannot be, its corners stay in
    // both and the sets are drawn again.
    std::vector<std::array<uint32_t, 3>> out;
    for (bool again = true; again;) {
        again = false;
        out.clear();
        for (uint32_t s = 0; s < sets.size() && !again; ++s) {
            const std::vector<uint32_t>& fs = sets[s];
            bool loses = false;
            for (const auto& e : edgesOut[s])
                loses = loses || drop[e.first];
            std::vector<std::array<uint32_t, 3>> made;
            if ((loses || fs.size() > 1) && redraw(s, made) && made.size() <= fs.size()) {
                out.insert(out.end(), made.begin(), made.end());
                continue;
            }
            if (loses) {
                for (const auto& e : edgesOut[s])
                    drop[e.first] = false;
                again = true;
                continue;
            }
            for (uint32_t f : fs)
                out.push_back(tris[f]);
        }
    }
    // The corners still in use, in order of first use.
    std::vector<uint32_t> number(pts.size(), kNone);
    std::vector<double> points;
    for (auto& t : out)
        for (uint32_t& v : t) {
            if (number[v] == kNone) {
                number[v] = static_cast<uint32_t>(points.size() / 3);
                points.insert(points.end(), pts[v].begin(), pts[v].end());
            }
            v = number[v];
        }
    mesh.points = std::move(points);
    mesh.triangles = std::move(out);
}

} // namespace orvista::ifc
