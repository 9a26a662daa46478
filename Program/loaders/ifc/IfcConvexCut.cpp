// A closed mesh less a convex closed mesh in doubles, for the cuts that
// openings and half-spaces make most often (a box or a prism through a
// wall, a plane through a beam). Every point the cut makes is named by how
// it arises (a corner of either mesh, an edge of the first on a plane of the
// second, a triangle of the first on two planes of the second) and computed
// once, so that the faces on both sides of a seam share it: the result is
// closed by construction, and is checked to be closed and of a volume
// between the first mesh's and that less the cutter's before it replaces
// the first. What it cannot do (a cutter that is not convex, a seam it
// cannot follow, faces that meet in ways the tolerances cannot settle) it
// answers as Failed, and the exact boolean takes over.
#include "IfcTessellate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace orvista::ifc {

namespace {

using V3 = std::array<double, 3>;
using P2 = std::array<double, 2>;

V3 operator-(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 operator+(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 operator*(const V3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const V3& a) { return std::sqrt(dot(a, a)); }

constexpr size_t kMaxPlanes = 256;
constexpr uint32_t kNoPoint = UINT32_MAX;

struct Plane {
    V3 n{0, 0, 0}; // unit, outwards of the cutter
    double d = 0;
    double area = 0; // of the largest triangle that set it
};

// A point of the result by how it arises.
struct Key {
    enum Kind : uint8_t { LeafPoint, CutterPoint, LeafEdge, LeafTriangle } kind;
    uint32_t a, b, c; // point; point; edge a < b, plane c; triangle a, planes b < c
    bool operator<(const Key& o) const
    {
        return std::tie(kind, a, b, c) < std::tie(o.kind, o.a, o.b, o.c);
    }
};

// A convex piece of one triangle of the first mesh: its corners (points of
// the result) and, per side, the line it lies on: one of the triangle's
// edges (-1 - edge) or a cutter plane.
struct Piece {
    uint32_t triangle = 0;
    std::vector<uint32_t> v;
    std::vector<int> line;
    enum State : uint8_t { Open, Kept, Removed } state = Open;
};

uint64_t EdgeId(uint32_t a, uint32_t b) { return uint64_t(a) << 32 | b; }

// Each directed edge once and its reverse once.
bool Closes(const std::vector<std::array<uint32_t, 3>>& tris)
{
    std::unordered_map<uint64_t, int> edges;
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k)
            if (++edges[EdgeId(t[k], t[(k + 1) % 3])] > 1)
                return false;
    for (const auto& [e, n] : edges)
        if (!edges.count(e >> 32 | (e & 0xFFFFFFFFull) << 32))
            return false;
    return !tris.empty();
}

// Welds coinciding points and answers whether the triangles close up: each
// directed edge once and its reverse once.
bool WeldClosed(const ItemMesh& m, std::vector<V3>& pts, std::vector<std::array<uint32_t, 3>>& tris)
{
    const size_t count = m.points.size() / 3;
    std::map<V3, uint32_t> weld;
    std::vector<uint32_t> id(count);
    for (size_t i = 0; i < count; ++i) {
        const V3 p{m.points[3 * i], m.points[3 * i + 1], m.points[3 * i + 2]};
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return false;
        auto [it, added] = weld.emplace(p, uint32_t(pts.size()));
        if (added)
            pts.push_back(p);
        id[i] = it->second;
    }
    for (const auto& t : m.triangles) {
        if (t[0] >= count || t[1] >= count || t[2] >= count)
            return false;
        const std::array<uint32_t, 3> w{id[t[0]], id[t[1]], id[t[2]]};
        if (w[0] == w[1] || w[1] == w[2] || w[2] == w[0])
            return false;
        tris.push_back(w);
    }
    return Closes(tris);
}

double SignedVolume(const std::vector<V3>& pts, const std::vector<std::array<uint32_t, 3>>& tris)
{
    double v = 0;
    for (const auto& t : tris)
        v += dot(pts[t[0]], cross(pts[t[1]], pts[t[2]]));
    return v / 6;
}

double SignedArea(const std::vector<P2>& ring)
{
    double a = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i)
        a += ring[i][0] * ring[(i + 1) % n][1] - ring[(i + 1) % n][0] * ring[i][1];
    return a / 2;
}

class ConvexCut {
public:
    CutOutcome run(ItemMesh& leaf, const ItemMesh& cutter);

private:
    bool readCutter(const ItemMesh& cutter);
    int side(uint32_t v, size_t plane) const;
    double distance(const V3& p, size_t plane) const
    {
        return dot(m_planes[plane].n, p) - m_planes[plane].d;
    }
    uint32_t point(const Key& key, const V3& local);
    bool cutTriangle(uint32_t f);
    bool splitPoint(uint32_t f, const Piece& p, size_t k, size_t plane, uint32_t& out);
    bool mendSides();
    void weld(double within);
    bool holeFaces();
    bool emitPolygon(size_t plane, const std::vector<std::vector<uint32_t>>& rings);

    // The first mesh, welded, in coordinates about its middle.
    std::vector<V3> m_a;
    std::vector<std::array<uint32_t, 3>> m_aTris;
    std::vector<V3> m_aNormal; // per triangle, not unit
    // The cutter, welded, in the same coordinates.
    std::vector<V3> m_c;
    std::vector<std::array<uint32_t, 3>> m_cTris;
    std::vector<Plane> m_planes;
    std::vector<std::vector<uint32_t>> m_faceLoop; // per plane, its corners counter-clockwise
    V3 m_origin{0, 0, 0};
    double m_eps = 0;
    std::vector<signed char> m_aSide; // per first-mesh point and plane

    // The result's points.
    std::vector<V3> m_pts;
    std::vector<Key> m_keys;
    std::map<Key, uint32_t> m_ids;
    std::vector<uint32_t> m_leafId, m_cutterId;
    std::vector<Piece> m_pieces;
    std::vector<std::array<uint32_t, 3>> m_out;
};

CutOutcome ConvexCut::run(ItemMesh& leaf, const ItemMesh& cutter)
{
    if (!WeldClosed(leaf, m_a, m_aTris))
        return CutOutcome::Failed;
    // Coordinates about the first mesh's middle, so that a model far from
    // its origin keeps its precision.
    V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const V3& p : m_a)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    double far = 0;
    for (int k = 0; k < 3; ++k) {
        m_origin[k] = 0.5 * (lo[k] + hi[k]);
        far = std::max({far, std::fabs(lo[k]), std::fabs(hi[k])});
    }
    double size = 0;
    for (V3& p : m_a) {
        p = p - m_origin;
        size = std::max({size, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    }
    // Points closer to a plane than this lie in it: far above the error of
    // the arithmetic, far below any feature a model draws.
    m_eps = 1e-9 * (1 + size) + 4e-16 * far;
    for (const auto& t : m_aTris)
        m_aNormal.push_back(cross(m_a[t[1]] - m_a[t[0]], m_a[t[2]] - m_a[t[0]]));
    if (!readCutter(cutter))
        return CutOutcome::Failed;
    const size_t planes = m_planes.size();
    m_aSide.resize(m_a.size() * planes);
    for (size_t v = 0; v < m_a.size(); ++v)
        for (size_t i = 0; i < planes; ++i) {
            const double d = distance(m_a[v], i);
            m_aSide[v * planes + i] = d > m_eps ? 1 : d < -m_eps ? -1 : 0;
        }
    // Wholly on the outer side of one plane (touching at most): nothing to cut.
    for (size_t i = 0; i < planes; ++i) {
        bool outside = true;
        for (size_t v = 0; v < m_a.size() && outside; ++v)
            outside = m_aSide[v * planes + i] >= 0;
        if (outside)
            return CutOutcome::Unchanged;
    }
    m_leafId.assign(m_a.size(), kNoPoint);
    m_cutterId.assign(m_c.size(), kNoPoint);
    for (uint32_t f = 0; f < m_aTris.size(); ++f)
        if (!cutTriangle(f))
            return CutOutcome::Failed;
    bool removed = false, kept = false;
    for (const Piece& p : m_pieces) {
        removed = removed || p.state == Piece::Removed;
        kept = kept || p.state == Piece::Kept;
    }
    // Nothing of the surface inside the cutter: it lies apart or wholly
    // within; nothing outside: the whole mesh goes. The exact boolean
    // answers both.
    if (!removed || !kept)
        return CutOutcome::Failed;
    if (!mendSides())
        return CutOutcome::Failed;
    // The pieces must tile the surface: each side of a piece meets one
    // other piece along the same two points.
    std::unordered_map<uint64_t, uint32_t> edges;
    for (uint32_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& p = m_pieces[i];
        for (size_t k = 0; k < p.v.size(); ++k)
            if (!edges.emplace(EdgeId(p.v[k], p.v[(k + 1) % p.v.size()]), i).second)
                return CutOutcome::Failed;
    }
    for (const auto& [e, piece] : edges)
        if (!edges.count(e >> 32 | (e & 0xFFFFFFFFull) << 32))
            return CutOutcome::Failed;
    // The kept pieces, each a convex polygon that may hold points within
    // its sides, cut into triangles of some area: corners next to such a
    // point go first, so that the points never end up in a line alone.
    for (const Piece& p : m_pieces) {
        if (p.state != Piece::Kept)
            continue;
        std::vector<uint32_t> v = p.v;
        const V3& nrm = m_aNormal[p.triangle];
        const double tiny = 1e-12 * dot(nrm, nrm);
        while (v.size() > 3) {
            const size_t n = v.size();
            std::vector<bool> turns(n);
            for (size_t k = 0; k < n; ++k) {
                const V3 a = m_pts[v[(k + n - 1) % n]], b = m_pts[v[k]], c = m_pts[v[(k + 1) % n]];
                turns[k] = dot(cross(b - a, c - b), nrm) > tiny;
            }
            size_t ear = n;
            for (size_t k = 0; k < n && ear == n; ++k)
                if (turns[k] && (!turns[(k + 1) % n] || !turns[(k + n - 1) % n]))
                    ear = k;
            for (size_t k = 0; k < n && ear == n; ++k)
                if (turns[k])
                    ear = k;
            if (ear == n)
                return CutOutcome::Failed;
            m_out.push_back({v[(ear + n - 1) % n], v[ear], v[(ear + 1) % n]});
            v.erase(v.begin() + long(ear));
        }
        m_out.push_back({v[0], v[1], v[2]});
    }
    const size_t keptTriangles = m_out.size();
    if (!holeFaces())
        return CutOutcome::Failed;
    if (m_out.size() == keptTriangles)
        return CutOutcome::Failed;
    // Points the cut made a hair's breadth apart (a cutter's edge through a
    // corner of the mesh, slivers an earlier cut left) become one, and the
    // triangles that lose their area with it go.
    if (!Closes(m_out))
        return CutOutcome::Failed;
    weld(1e-7 * (1 + size));
    // The result must close up and hold less than the first mesh, but no
    // less than the first mesh without the whole cutter.
    if (!Closes(m_out))
        return CutOutcome::Failed;
    const double before = SignedVolume(m_a, m_aTris), cutterVolume = SignedVolume(m_c, m_cTris);
    const double after = SignedVolume(m_pts, m_out);
    const double slack = 1e-9 * (1 + size) * (1 + size) * (1 + size);
    if (!(before > 0) || !(after > slack) || after > before + slack ||
        after < before - cutterVolume - slack)
        return CutOutcome::Failed;
    // Points in use, back in the model's coordinates; corners of either
    // mesh keep their very coordinates.
    std::vector<uint32_t> number(m_pts.size(), kNoPoint);
    leaf.points.clear();
    leaf.triangles.clear();
    for (auto& t : m_out) {
        for (uint32_t& v : t) {
            if (number[v] == kNoPoint) {
                number[v] = static_cast<uint32_t>(leaf.points.size() / 3);
                const V3 p = m_pts[v] + m_origin;
                leaf.points.insert(leaf.points.end(), p.begin(), p.end());
            }
            v = number[v];
        }
        leaf.triangles.push_back(t);
    }
    leaf.cut = true;
    return CutOutcome::Cut;
}

bool ConvexCut::readCutter(const ItemMesh& cutter)
{
    std::vector<V3> pts;
    if (!WeldClosed(cutter, pts, m_cTris))
        return false;
    double size = 0;
    for (V3& p : pts) {
        p = p - m_origin;
        size = std::max({size, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    }
    m_c = std::move(pts);
    const double eps = 1e-9 * (1 + size);
    // Triangles grouped by the plane they lie in.
    std::vector<uint32_t> planeOf(m_cTris.size());
    for (uint32_t f = 0; f < m_cTris.size(); ++f) {
        const auto& t = m_cTris[f];
        V3 n = cross(m_c[t[1]] - m_c[t[0]], m_c[t[2]] - m_c[t[0]]);
        const double area = length(n);
        if (!(area > 1e-18 * (1 + size) * (1 + size)))
            return false;
        n = n * (1 / area);
        const double d = dot(n, m_c[t[0]]);
        uint32_t found = kNoPoint;
        for (uint32_t i = 0; i < m_planes.size() && found == kNoPoint; ++i)
            if (dot(n, m_planes[i].n) > 1 - 1e-10 && std::fabs(d - m_planes[i].d) <= eps)
                found = i;
        if (found == kNoPoint) {
            if (m_planes.size() >= kMaxPlanes)
                return false;
            found = static_cast<uint32_t>(m_planes.size());
            m_planes.emplace_back();
        }
        Plane& p = m_planes[found];
        if (area > p.area) {
            p.n = n;
            p.d = d;
            p.area = area;
        }
        planeOf[f] = found;
    }
    // Convex: every corner on the inner side of every plane.
    for (const Plane& p : m_planes)
        for (const V3& c : m_c)
            if (dot(p.n, c) - p.d > eps)
                return false;
    // Each plane's triangles make one face with one outline.
    std::vector<std::unordered_map<uint32_t, uint32_t>> next(m_planes.size());
    std::unordered_map<uint64_t, uint32_t> edgePlane;
    for (uint32_t f = 0; f < m_cTris.size(); ++f)
        for (int k = 0; k < 3; ++k)
            edgePlane[EdgeId(m_cTris[f][k], m_cTris[f][(k + 1) % 3])] = planeOf[f];
    for (uint32_t f = 0; f < m_cTris.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = m_cTris[f][k], b = m_cTris[f][(k + 1) % 3];
            if (edgePlane[EdgeId(b, a)] == planeOf[f])
                continue;
            if (!next[planeOf[f]].emplace(a, b).second)
                return false;
        }
    m_faceLoop.resize(m_planes.size());
    for (size_t i = 0; i < m_planes.size(); ++i) {
        if (next[i].size() < 3)
            return false;
        const uint32_t start = next[i].begin()->first;
        uint32_t at = start;
        do {
            m_faceLoop[i].push_back(at);
            auto it = next[i].find(at);
            if (it == next[i].end() || m_faceLoop[i].size() > next[i].size())
                return false;
            at = it->second;
        } while (at != start);
        if (m_faceLoop[i].size() != next[i].size())
            return false;
    }
    return true;
}

uint32_t ConvexCut::point(const Key& key, const V3& local)
{
    auto [it, added] = m_ids.emplace(key, uint32_t(m_pts.size()));
    if (added) {
        m_pts.push_back(local);
        m_keys.push_back(key);
    }
    return it->second;
}

// -1 inside the plane, 1 outside, 0 in it.
int ConvexCut::side(uint32_t v, size_t plane) const
{
    const Key& k = m_keys[v];
    const auto i = static_cast<uint32_t>(plane);
    if (k.kind == Key::LeafPoint)
        return m_aSide[size_t(k.a) * m_planes.size() + plane];
    if ((k.kind == Key::LeafEdge && k.c == i) ||
        (k.kind == Key::LeafTriangle && (k.b == i || k.c == i)))
        return 0;
    const double d = distance(m_pts[v], plane);
    return d > m_eps ? 1 : d < -m_eps ? -1 : 0;
}

// The point where side k of the piece crosses the plane.
bool ConvexCut::splitPoint(uint32_t f, const Piece& p, size_t k, size_t plane, uint32_t& out)
{
    const int line = p.line[k];
    const auto i = static_cast<uint32_t>(plane);
    if (line < 0) {
        // On an edge of the triangle: from the edge's own ends, in one
        // order, so the triangle across it finds the very same point.
        const int e = -1 - line;
        uint32_t a = m_aTris[f][size_t(e)], b = m_aTris[f][size_t(e + 1) % 3];
        if (a > b)
            std::swap(a, b);
        const double da = distance(m_a[a], plane), db = distance(m_a[b], plane);
        if (!((da > 0) != (db > 0)) || da == db)
            return false;
        const double t = da / (da - db);
        out = point({Key::LeafEdge, a, b, i}, m_a[a] + (m_a[b] - m_a[a]) * t);
        return true;
    }
    // On a line where an earlier plane cut the triangle: the meeting point
    // of the triangle's plane and the two cutter planes.
    const auto j = static_cast<uint32_t>(line);
    const uint32_t lo = std::min(i, j), hi = std::max(i, j);
    const Key key{Key::LeafTriangle, f, lo, hi};
    if (auto it = m_ids.find(key); it != m_ids.end()) {
        out = it->second;
        return true;
    }
    V3 nt = m_aNormal[f];
    const double l = length(nt);
    if (!(l > 0))
        return false;
    nt = nt * (1 / l);
    const double dt = dot(nt, m_a[m_aTris[f][0]]);
    const Plane& p1 = m_planes[lo];
    const Plane& p2 = m_planes[hi];
    const V3 c12 = cross(p1.n, p2.n), c2t = cross(p2.n, nt), ct1 = cross(nt, p1.n);
    const double det = dot(nt, c12);
    if (std::fabs(det) < 1e-9)
        return false;
    out = point(key, (c12 * dt + c2t * p1.d + ct1 * p2.d) * (1 / det));
    return true;
}

bool ConvexCut::cutTriangle(uint32_t f)
{
    const auto& t = m_aTris[f];
    for (uint32_t v : t)
        if (m_leafId[v] == kNoPoint)
            m_leafId[v] = point({Key::LeafPoint, v, 0, 0}, m_a[v]);
    const size_t first = m_pieces.size();
    Piece whole;
    whole.triangle = f;
    whole.v = {m_leafId[t[0]], m_leafId[t[1]], m_leafId[t[2]]};
    whole.line = {-1, -2, -3};
    m_pieces.push_back(std::move(whole));
    const V3& nt = m_aNormal[f];
    for (size_t plane = 0; plane < m_planes.size(); ++plane) {
        bool open = false;
        for (size_t p = first, n = m_pieces.size(); p < n; ++p) {
            if (m_pieces[p].state != Piece::Open)
                continue;
            const size_t count = m_pieces[p].v.size();
            std::vector<int> s(count);
            bool pos = false, neg = false;
            for (size_t k = 0; k < count; ++k) {
                s[k] = side(m_pieces[p].v[k], plane);
                pos = pos || s[k] > 0;
                neg = neg || s[k] < 0;
            }
            if (!pos && !neg) {
                // In the plane: inside when it faces the way the plane
                // does (the cutter's face on the mesh's own face).
                if (dot(nt, m_planes[plane].n) < 0)
                    m_pieces[p].state = Piece::Kept;
                else
                    open = true;
                continue;
            }
            if (!pos) {
                open = true;
                continue;
            }
            if (!neg) {
                m_pieces[p].state = Piece::Kept;
                continue;
            }
            // Split: the outer part is kept, the inner part goes on.
            std::vector<uint32_t> cutAt(count, kNoPoint);
            for (size_t k = 0; k < count; ++k)
                if (s[k] * s[(k + 1) % count] < 0 &&
                    !splitPoint(f, m_pieces[p], k, plane, cutAt[k]))
                    return false;
            Piece parts[2];
            for (int part = 0; part < 2; ++part) {
                const int want = part == 0 ? 1 : -1;
                Piece& q = parts[part];
                q.triangle = f;
                for (size_t k = 0; k < count; ++k) {
                    const size_t k1 = (k + 1) % count;
                    const bool here = s[k] == 0 || s[k] == want;
                    const bool there = s[k1] == 0 || s[k1] == want;
                    const int line = m_pieces[p].line[k];
                    if (here) {
                        q.v.push_back(m_pieces[p].v[k]);
                        if (there) {
                            q.line.push_back(line);
                        } else if (s[k] == 0) {
                            // Leaving from the plane: the part comes back
                            // to it elsewhere, along the plane.
                            q.line.push_back(int(plane));
                        } else {
                            q.line.push_back(line);
                            q.v.push_back(cutAt[k]);
                            q.line.push_back(int(plane));
                        }
                    } else if (there && s[k1] != 0) {
                        q.v.push_back(cutAt[k]);
                        q.line.push_back(line);
                    }
                }
            }
            // The other pieces of the triangle that share a side just cut
            // get its new point as well.
            for (size_t k = 0; k < count; ++k) {
                if (cutAt[k] == kNoPoint)
                    continue;
                const uint32_t a = m_pieces[p].v[k], b = m_pieces[p].v[(k + 1) % count];
                for (size_t o = first; o < m_pieces.size(); ++o) {
                    if (o == p)
                        continue;
                    Piece& q = m_pieces[o];
                    for (size_t m = 0; m < q.v.size(); ++m)
                        if (q.v[m] == b && q.v[(m + 1) % q.v.size()] == a) {
                            q.v.insert(q.v.begin() + long(m) + 1, cutAt[k]);
                            q.line.insert(q.line.begin() + long(m) + 1, q.line[m]);
                            break;
                        }
                }
            }
            if (parts[0].v.size() < 3 || parts[1].v.size() < 3)
                return false;
            parts[0].state = Piece::Kept;
            m_pieces[p] = std::move(parts[1]);
            m_pieces.push_back(std::move(parts[0]));
            open = true;
        }
        if (!open)
            break;
    }
    for (size_t p = first; p < m_pieces.size(); ++p)
        if (m_pieces[p].state == Piece::Open)
            m_pieces[p].state = Piece::Removed;
    return true;
}

void ConvexCut::weld(double within)
{
    // Points in cells of the distance; each joins the first point found
    // near it in its cell or the cells around.
    std::vector<uint32_t> to(m_pts.size(), kNoPoint);
    std::vector<bool> used(m_pts.size(), false);
    for (const auto& t : m_out)
        for (uint32_t v : t)
            used[v] = true;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    auto cell = [&](const V3& p, int dx, int dy, int dz) {
        const auto c = [&](double x, int d) {
            return uint64_t(int64_t(std::floor(x / within)) + d) & 0x1FFFFF;
        };
        return c(p[0], dx) << 42 | c(p[1], dy) << 21 | c(p[2], dz);
    };
    for (uint32_t v = 0; v < m_pts.size(); ++v) {
        if (!used[v])
            continue;
        uint32_t found = kNoPoint;
        for (int dx = -1; dx <= 1 && found == kNoPoint; ++dx)
            for (int dy = -1; dy <= 1 && found == kNoPoint; ++dy)
                for (int dz = -1; dz <= 1 && found == kNoPoint; ++dz) {
                    auto it = cells.find(cell(m_pts[v], dx, dy, dz));
                    if (it == cells.end())
                        continue;
                    for (uint32_t w : it->second)
                        if (length(m_pts[w] - m_pts[v]) <= within) {
                            found = w;
                            break;
                        }
                }
        if (found == kNoPoint) {
            to[v] = v;
            cells[cell(m_pts[v], 0, 0, 0)].push_back(v);
        } else
            to[v] = found;
    }
    std::vector<std::array<uint32_t, 3>> out;
    for (auto t : m_out) {
        for (uint32_t& v : t)
            v = to[v];
        if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
            out.push_back(t);
    }
    m_out.swap(out);
}

// A side of the mesh that lies in a cutter plane between a piece outside
// and one inside it is cut on the inner side only, by the planes that
// follow: the outer piece takes the points the inner side got.
bool ConvexCut::mendSides()
{
    std::unordered_map<uint64_t, uint32_t> edges;
    for (uint32_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& p = m_pieces[i];
        for (size_t k = 0; k < p.v.size(); ++k)
            if (!edges.emplace(EdgeId(p.v[k], p.v[(k + 1) % p.v.size()]), i).second)
                return false;
    }
    std::unordered_map<uint32_t, std::vector<uint32_t>> loose; // from -> to, sides without a twin
    std::vector<std::pair<uint32_t, uint32_t>> lonely;
    for (const auto& [e, piece] : edges) {
        const auto a = static_cast<uint32_t>(e >> 32), b = static_cast<uint32_t>(e);
        if (!edges.count(EdgeId(b, a))) {
            loose[a].push_back(b);
            lonely.emplace_back(a, b);
        }
    }
    std::unordered_map<uint64_t, bool> taken;
    for (const auto& [a, b] : lonely) {
        if (taken[EdgeId(a, b)])
            continue;
        // A way from b back to a along the same line, nearer to a at each
        // step.
        const V3 pa = m_pts[a], pb = m_pts[b];
        const V3 ab = pa - pb;
        const double l2 = dot(ab, ab);
        std::vector<uint32_t> way;
        uint32_t at = b;
        double reached = 0;
        for (size_t guard = 0; at != a && guard < 64; ++guard) {
            uint32_t step = kNoPoint;
            double best = 2;
            for (uint32_t to : loose[at]) {
                if (taken[EdgeId(at, to)])
                    continue;
                const V3 q = m_pts[to] - pb;
                const double t = dot(q, ab) / l2;
                if (!(t > reached && t <= 1 + 1e-12) || length(q - ab * t) > 10 * m_eps)
                    continue;
                if (t < best) {
                    best = t;
                    step = to;
                }
            }
            if (step == kNoPoint)
                break;
            way.push_back(step);
            taken[EdgeId(at, step)] = true;
            reached = best;
            at = step;
        }
        if (at != a || way.size() < 2)
            continue; // left for the tiling check to refuse
        taken[EdgeId(a, b)] = true;
        way.pop_back(); // a itself
        Piece& p = m_pieces[edges.at(EdgeId(a, b))];
        for (size_t k = 0; k < p.v.size(); ++k)
            if (p.v[k] == a && p.v[(k + 1) % p.v.size()] == b) {
                // a, then the way's points from a's end, then b.
                p.v.insert(p.v.begin() + long(k) + 1, way.rbegin(), way.rend());
                p.line.insert(p.line.begin() + long(k) + 1, way.size(), p.line[k]);
                break;
            }
    }
    return true;
}

bool ConvexCut::emitPolygon(size_t plane, const std::vector<std::vector<uint32_t>>& rings)
{
    // The plane's frame turned so that counter-clockwise faces into the
    // cutter (the hole's faces look out of the remaining solid).
    const V3 n = m_planes[plane].n * -1.0;
    V3 u = cross(std::fabs(n[2]) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0}, n);
    u = u * (1 / length(u));
    const V3 w = cross(n, u);
    std::vector<std::vector<P2>> flat;
    std::vector<uint32_t> order;
    for (const auto& r : rings) {
        if (r.size() < 3)
            return false;
        flat.emplace_back();
        for (uint32_t v : r) {
            flat.back().push_back({dot(m_pts[v], u), dot(m_pts[v], w)});
            order.push_back(v);
        }
    }
    if (!(SignedArea(flat[0]) > 0))
        return false;
    for (size_t r = 1; r < flat.size(); ++r)
        if (!(SignedArea(flat[r]) < 0))
            return false;
    std::vector<std::array<uint32_t, 3>> tris;
    if (!TriangulatePolygon(flat, tris))
        return false;
    for (const auto& t : tris)
        m_out.push_back({order[t[0]], order[t[1]], order[t[2]]});
    return true;
}

bool ConvexCut::holeFaces()
{
    const size_t planes = m_planes.size();
    // The seam: sides of kept pieces whose other side was removed, each
    // given to the cutter plane it lies in (not counting planes that the
    // pieces on either side lie in: there the cutter's face meets the
    // mesh's own face and makes none).
    std::unordered_map<uint64_t, uint32_t> pieceOf;
    for (uint32_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& p = m_pieces[i];
        for (size_t k = 0; k < p.v.size(); ++k)
            pieceOf[EdgeId(p.v[k], p.v[(k + 1) % p.v.size()])] = i;
    }
    auto inPlane = [&](uint32_t triangle, size_t plane) {
        for (uint32_t v : m_aTris[triangle])
            if (m_aSide[size_t(v) * planes + plane] != 0)
                return false;
        return true;
    };
    // Per plane: the seam turned round, from each point to the next.
    std::vector<std::map<uint32_t, uint32_t>> seam(planes);
    for (const Piece& p : m_pieces) {
        if (p.state != Piece::Kept)
            continue;
        for (size_t k = 0; k < p.v.size(); ++k) {
            const uint32_t a = p.v[k], b = p.v[(k + 1) % p.v.size()];
            const Piece& other = m_pieces[pieceOf.at(EdgeId(b, a))];
            if (other.state != Piece::Removed)
                continue;
            size_t found = planes;
            for (size_t i = 0; i < planes; ++i) {
                if (side(a, i) != 0 || side(b, i) != 0 || inPlane(other.triangle, i))
                    continue;
                if (found != planes)
                    return false;
                found = i;
            }
            if (found == planes || !seam[found].emplace(b, a).second)
                return false;
        }
    }
    // Faces without a seam lie wholly in or out of the mesh; runs along the
    // cutter's edges tell which.
    std::map<std::pair<uint32_t, uint32_t>, int> edgeInside; // cutter edge (a < b): 1 in, -1 out
    enum { Unknown, Inside, Outside, Seamed };
    std::vector<int> status(planes, Unknown);
    for (size_t i = 0; i < planes; ++i) {
        if (seam[i].empty())
            continue;
        status[i] = Seamed;
        // The face's outline turned round (counter-clockwise seen against
        // the plane's normal), with each seam end placed on it.
        std::vector<uint32_t> ring(m_faceLoop[i].rbegin(), m_faceLoop[i].rend());
        const size_t m = ring.size();
        std::map<uint32_t, uint32_t> into; // seam point -> the point before it
        for (const auto& [a, b] : seam[i])
            if (!into.emplace(b, a).second)
                return false;
        struct End {
            double s;
            uint32_t v;
            bool start;
        };
        std::vector<End> ends;
        auto place = [&](uint32_t v, double& s) {
            const V3& p = m_pts[v];
            double best = 1e300;
            for (size_t k = 0; k < m; ++k) {
                const V3& a = m_c[ring[k]];
                const V3& b = m_c[ring[(k + 1) % m]];
                const V3 ab = b - a;
                const double l2 = dot(ab, ab);
                double t = l2 > 0 ? dot(p - a, ab) / l2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double d = length(a + ab * t - p);
                if (d < best) {
                    best = d;
                    const double l = std::sqrt(l2);
                    if (t * l <= 100 * m_eps)
                        t = 0;
                    else if ((1 - t) * l <= 100 * m_eps)
                        t = 1;
                    s = double(k) + t;
                    if (s >= double(m))
                        s -= double(m);
                }
            }
            return best <= 100 * m_eps;
        };
        bool closed = true;
        for (const auto& [a, b] : seam[i]) {
            if (!into.count(a)) { // a chain starts here
                closed = false;
                double s;
                if (!place(a, s))
                    return false;
                ends.push_back({s, a, true});
            }
            if (!seam[i].count(b)) { // a chain ends here
                double s;
                if (!place(b, s))
                    return false;
                ends.push_back({s, b, false});
            }
        }
        std::vector<std::vector<uint32_t>> loops;
        if (closed) {
            // Only closed seams: each an outline of its own, or one
            // outline with holes.
            std::map<uint32_t, uint32_t> left = seam[i];
            while (!left.empty()) {
                std::vector<uint32_t> loop;
                uint32_t at = left.begin()->first;
                while (left.count(at)) {
                    loop.push_back(at);
                    const uint32_t to = left[at];
                    left.erase(at);
                    at = to;
                }
                if (at != loop.front())
                    return false;
                loops.push_back(std::move(loop));
            }
            const V3 n = m_planes[i].n * -1.0;
            std::vector<std::vector<uint32_t>> outer, holes;
            for (auto& l : loops) {
                V3 a{0, 0, 0};
                for (size_t k = 0; k < l.size(); ++k)
                    a = a + cross(m_pts[l[k]], m_pts[l[(k + 1) % l.size()]]);
                (dot(a, n) > 0 ? outer : holes).push_back(std::move(l));
            }
            if (outer.size() == 1) {
                outer.insert(outer.end(), holes.begin(), holes.end());
                if (!emitPolygon(i, outer))
                    return false;
            } else {
                if (!holes.empty())
                    return false;
                for (auto& o : outer)
                    if (!emitPolygon(i, {o}))
                        return false;
            }
            for (size_t k = 0; k < m; ++k)
                edgeInside[std::minmax(ring[k], ring[(k + 1) % m])] = -1;
            continue;
        }
        // Chains joined along the outline: from a chain's end forward to
        // the next place where a chain starts.
        std::sort(ends.begin(), ends.end(), [](const End& x, const End& y) { return x.s < y.s; });
        std::map<uint32_t, size_t> endAt;
        for (size_t e = 0; e < ends.size(); ++e)
            if (!ends[e].start)
                endAt[ends[e].v] = e;
        std::vector<bool> runOn(m, false);
        std::map<uint32_t, bool> used;
        for (const auto& [a, b] : seam[i]) {
            if (into.count(a) || used[a])
                continue;
            std::vector<uint32_t> loop;
            uint32_t chain = a;
            for (size_t guard = 0; guard <= ends.size(); ++guard) {
                if (used[chain])
                    break;
                used[chain] = true;
                uint32_t at = chain;
                if (loop.empty() || loop.back() != at)
                    loop.push_back(at);
                while (seam[i].count(at)) {
                    at = seam[i][at];
                    loop.push_back(at);
                }
                // From the end at `at` along the outline.
                const size_t e = endAt.at(at);
                const double s0 = ends[e].s;
                size_t best = ends.size();
                double bestGap = 1e300;
                for (size_t o = 0; o < ends.size(); ++o) {
                    if (o == e)
                        continue;
                    double gap = ends[o].s - s0;
                    if (gap < 0)
                        gap += double(m);
                    if (gap < bestGap || (gap == bestGap && ends[o].start)) {
                        bestGap = gap;
                        best = o;
                    }
                }
                if (best == ends.size() || !ends[best].start)
                    return false;
                // The outline's corners passed on the way, and the edges
                // the run goes along.
                const double s1 = s0 + bestGap;
                for (double x = s0; x < s1 - 1e-12;) {
                    const double e = std::floor(x + 1e-12);
                    runOn[size_t(e) % m] = true;
                    if (e + 1 < s1 - 1e-12) {
                        const uint32_t c = ring[size_t(e + 1) % m];
                        if (m_cutterId[c] == kNoPoint)
                            m_cutterId[c] = point({Key::CutterPoint, c, 0, 0}, m_c[c]);
                        loop.push_back(m_cutterId[c]);
                    }
                    x = e + 1;
                }
                chain = ends[best].v;
                if (chain == a)
                    break;
            }
            if (chain != a)
                return false;
            // A chain's first point stands at its end too when it closes.
            if (loop.size() > 1 && loop.back() == loop.front())
                loop.pop_back();
            loops.push_back(std::move(loop));
        }
        for (const auto& l : loops)
            if (!emitPolygon(i, {l}))
                return false;
        for (size_t k = 0; k < m; ++k) {
            auto key = std::minmax(ring[k], ring[(k + 1) % m]);
            if (runOn[k])
                edgeInside[key] = 1;
            else if (!edgeInside.count(key))
                edgeInside[key] = -1;
        }
    }
    // The other faces take the side of the edges they share.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < planes; ++i) {
            if (status[i] != Unknown)
                continue;
            const auto& loop = m_faceLoop[i];
            int found = 0;
            for (size_t k = 0; k < loop.size() && !found; ++k) {
                auto it = edgeInside.find(std::minmax(loop[k], loop[(k + 1) % loop.size()]));
                if (it != edgeInside.end())
                    found = it->second;
            }
            if (!found)
                continue;
            status[i] = found > 0 ? Inside : Outside;
            for (size_t k = 0; k < loop.size(); ++k)
                edgeInside[std::minmax(loop[k], loop[(k + 1) % loop.size()])] = found;
            changed = true;
            if (found > 0) {
                std::vector<uint32_t> ring;
                for (auto it = loop.rbegin(); it != loop.rend(); ++it) {
                    if (m_cutterId[*it] == kNoPoint)
                        m_cutterId[*it] = point({Key::CutterPoint, *it, 0, 0}, m_c[*it]);
                    ring.push_back(m_cutterId[*it]);
                }
                if (!emitPolygon(i, {ring}))
                    return false;
            }
        }
    }
    for (int s : status)
        if (s == Unknown)
            return false;
    return true;
}

} // namespace

CutOutcome SubtractConvex(ItemMesh& leaf, const ItemMesh& cutter)
{
    // The leaf's own triangles; its children are cut on their own.
    if (leaf.triangles.empty() || cutter.triangles.empty())
        return CutOutcome::Failed;
    ConvexCut cut;
    return cut.run(leaf, cutter);
}

} // namespace orvista::ifc
