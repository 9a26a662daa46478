/*
 * Builds a Delaunay triangulation of points in the plane, forces segments into it as constraint
 * edges and numbers the regions those edges separate. triangulate sorts the points along a Hilbert
 * curve, seeds one triangle ringed by ghost triangles, then locates and inserts the other points
 * one by one; insertConstraint, finiteTriangles and regions work on the mesh it leaves. The
 * callers' point numbers and the curve-ordered corner numbers are two separate numberings, tied
 * together by m_ext and m_int. Triangles live in slots of m_tris that are reused through m_free,
 * and an epoch stamp marks those the current step has visited.
 */
#include "DelaunayCore.h"

#include "GeoPredicatesExact.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QmdTriMesh {

namespace {

// The ghost stands in for a corner beyond the hull. Each hull edge carries a triangle with it, so
// edges have a neighbour on both sides and the fan round a corner closes.
constexpr int G = DelaunayCore::kGhost;

// The Hilbert curve over a grid of side 2^16, digit by digit from the top.
// The rotations of the quadrants are carried as two flags (coordinates
// exchanged, coordinates complemented) instead of being applied to x and y.
// One digit: the quadrant's number and the flags after it.
constexpr void hilbertDigit(uint32_t bx, uint32_t by, uint32_t& swap, uint32_t& flip,
                            uint32_t& digit)
{
    // Exchange first, complement second: the flags describe the turns made so far, so the raw bits
    // are brought into the current quadrant's frame before they are read.
    const uint32_t rx = (swap ? by : bx) ^ flip;
    const uint32_t ry = (swap ? bx : by) ^ flip;
    // (rx, ry) of (0,0), (0,1), (1,1), (1,0) give 0, 1, 2, 3, so successive quadrants share a
    // side.
    digit = (3u * rx) ^ ry;
    const uint32_t turn = ry ^ 1u;
    // Quadrants with ry = 0 exchange the axes, and the one with rx = 1 also complements them. With
    // both flags clear, bx = 1 and by = 0 give digit 3 and leave both flags set.
    flip ^= turn & rx;
    swap ^= turn;
}

// Four digits at a time: for each of the four flag states and each pair of
// four-bit pieces of x and y, the eight bits of position they give and the
// flag state after them (swap in bit 0, flip in bit 1).
struct HilbertTable {
    uint8_t position[4][256]{};
    uint8_t state[4][256]{};
    constexpr HilbertTable()
    {
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t xy = 0; xy < 256; ++xy) {
                // The byte xy holds x's four bits above y's. They are taken from the high bit
                // down, since the flags for a digit depend on the digits before it.
                uint32_t swap = s & 1u, flip = s >> 1, bits = 0;
                for (int k = 3; k >= 0; --k) {
                    uint32_t digit = 0;
                    hilbertDigit(((xy >> 4) >> k) & 1u, (xy >> k) & 1u, swap, flip, digit);
                    bits = (bits << 2) | digit;
                }
                position[s][xy] = static_cast<uint8_t>(bits);
                state[s][xy] = static_cast<uint8_t>(swap | (flip << 1));
            }
    }
};

// Position of cell (x, y) along the curve.
uint64_t hilbertIndex(uint32_t x, uint32_t y)
{
    // Made by the compiler: read-only data, no state set up at run time.
    static constexpr HilbertTable table{};
    uint64_t d = 0;
    uint32_t s = 0;
    // Four rounds of four bits cover the 16 bits of each coordinate and append eight bits each, so
    // the result fits in 32 bits. Higher bits of x or y are ignored.
    for (int k = 12; k >= 0; k -= 4) {
        const uint32_t xy = (((x >> k) & 0xFu) << 4) | ((y >> k) & 0xFu);
        d = (d << 8) | table.position[s][xy];
        s = table.state[s][xy];
    }
    return d;
}

uint64_t edgeKey(int u, int v)
{
    // Both numbers pass through uint32_t so that a negative one, such as a ghost, is not
    // sign-extended over the other half of the key.
    return (static_cast<uint64_t>(static_cast<uint32_t>(u)) << 32) | static_cast<uint32_t>(v);
}

} // namespace

namespace {

// Sorts the indices 0 .. n-1 by the curve position of their points, so that neighbours in the
// order lie close together in the plane. The coordinates come through xs and ys, which lets
// callers keep them in separate arrays or in one array of points.
template <class X, class Y, class Order> void hilbertOrderOf(size_t n, X xs, Y ys, Order& order)
{
    order.resize(n);
    if (n == 0)
        return;
    double x0 = xs(0), x1 = xs(0), y0 = ys(0), y1 = ys(0);
    for (size_t i = 1; i < n; ++i) {
        x0 = std::min(x0, xs(i));
        x1 = std::max(x1, xs(i));
        y0 = std::min(y0, ys(i));
        y1 = std::max(y1, ys(i));
    }
    const uint32_t side = 1u << 16;
    const double span = std::max(x1 - x0, y1 - y0);
    // One scale for both axes keeps the shape of the point set. A span of 10 gives 6553.5, which
    // puts the far end at cell 65535; with all points equal the scale is 0 and they share cell 0.
    const double scale = span > 0 ? (side - 1) / span : 0.0;
    // Points by curve position, ties in input order: (position, index)
    // words sorted by a stable radix sort on the position, a byte at a time.
    LargeVector<uint64_t> from(n), to(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t gx = static_cast<uint32_t>((xs(i) - x0) * scale);
        const uint32_t gy = static_cast<uint32_t>((ys(i) - y0) * scale);
        // Position in the high half, index in the low half: the passes below sort on bits 32 to
        // 63, and the index rides along. The clamp keeps rounding from leaving the grid.
        from[i] = (hilbertIndex(std::min(gx, side - 1), std::min(gy, side - 1)) << 32) | i;
    }
    for (int shift = 32; shift < 64; shift += 8) {
        size_t count[257] = {};
        for (size_t i = 0; i < n; ++i)
            ++count[((from[i] >> shift) & 0xFFu) + 1];
        if (count[((from[0] >> shift) & 0xFFu) + 1] == n)
            continue; // every position has this byte
        // Counts were stored one place up, so after this sum count[b] is the first free place for
        // byte b.
        for (int b = 0; b < 256; ++b)
            count[b + 1] += count[b];
        for (size_t i = 0; i < n; ++i)
            to[count[(from[i] >> shift) & 0xFFu]++] = from[i];
        // The swap leaves the newest order in `from`, which therefore holds the result whatever
        // passes were skipped.
        from.swap(to);
    }
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(from[i] & 0xFFFFFFFFu);
}

} // namespace

void hilbertOrder(const std::vector<double>& xs, const std::vector<double>& ys,
                  std::vector<int>& order)
{
    hilbertOrderOf(
        xs.size(), [&xs](size_t i) { return xs[i]; }, [&ys](size_t i) { return ys[i]; }, order);
}

void DelaunayCore::clear()
{
    m_p.clear();
    m_ext.clear();
    m_int.clear();
    m_tris.clear();
    m_free.clear();
    m_vertexTri.clear();
    m_mergedInto.clear();
    m_startAt.clear();
    m_last = -1;
    m_lost = 0;
    m_failedCorridors = 0;
}

void DelaunayCore::reserve(size_t points)
{
    m_p.reserve(points);
    // With the ghost triangles counted, n points make 2n - 2 triangles (3 points: one triangle and
    // three ghosts). Slots are freed before new ones are taken, so this room suffices.
    m_tris.reserve(2 * points + 8);
}

int DelaunayCore::addPoint(double x, double y)
{
    m_p.push_back({x, y});
    return static_cast<int>(m_p.size()) - 1;
}

// Sign of the turn a, b, c, for real corners only: the ghost has no coordinates. The finite
// triangles are built with a positive sign.
int DelaunayCore::orient(int a, int b, int c) const
{
    return Vask::exact::orient2d(m_p[a].x, m_p[a].y, m_p[b].x, m_p[b].y, m_p[c].x, m_p[c].y);
}

int DelaunayCore::inCircle(int a, int b, int c, int d) const
{
    return Vask::exact::inCircleDet(m_p[a].x, m_p[a].y, m_p[b].x, m_p[b].y, m_p[c].x, m_p[c].y,
                                    m_p[d].x, m_p[d].y);
}

// Whether inserting p must remove triangle t: p lies inside its circle or, for a ghost triangle,
// beyond its hull edge.
bool DelaunayCore::conflicts(int t, int p) const
{
    const Tri& T = m_tris[t];
    int g = -1;
    for (int i = 0; i < 3; ++i)
        if (T.v[i] == G)
            g = i;
    // Strictly inside: a point on the circle itself removes nothing, so cocircular points keep the
    // triangles already there.
    if (g < 0)
        return inCircle(T.v[0], T.v[1], T.v[2], p) > 0;
    // A ghost triangle holds its hull edge in the reverse of the inner triangle's direction, so a
    // positive turn means p is outside the hull.
    const int a = T.v[(g + 1) % 3], b = T.v[(g + 2) % 3];
    const int o = orient(a, b, p);
    if (o != 0)
        return o > 0;
    // On the hull line: only a point strictly inside the hull edge.
    if (m_p[a].x != m_p[b].x)
        return (m_p[p].x > std::min(m_p[a].x, m_p[b].x)) &&
               (m_p[p].x < std::max(m_p[a].x, m_p[b].x));
    // A vertical edge has no extent in x, so y decides here.
    return (m_p[p].y > std::min(m_p[a].y, m_p[b].y)) && (m_p[p].y < std::max(m_p[a].y, m_p[b].y));
}

int DelaunayCore::newTri(int a, int b, int c)
{
    int t;
    if (!m_free.empty()) {
        t = m_free.back();
        m_free.pop_back();
    } else {
        t = static_cast<int>(m_tris.size());
        m_tris.push_back(Tri{});
    }
    // Taken after the push_back, which may move the array; a reference to a triangle held across a
    // call of newTri may dangle for the same reason.
    Tri& T = m_tris[t];
    T.v[0] = a;
    T.v[1] = b;
    T.v[2] = c;
    // The links stay -1 until the caller sets them, and constraint flags start clear, so callers
    // that replace triangles must carry the flags over.
    T.n[0] = T.n[1] = T.n[2] = -1;
    T.fixedEdge = 0;
    T.alive = 1;
    T.stamp = 0;
    return t;
}

void DelaunayCore::freeTri(int t)
{
    m_tris[t].alive = 0;
    m_free.push_back(t);
}

// Edge i runs from v[i] to v[i + 1], and n[i] is the triangle across it. The match is directed:
// the neighbour holds the same edge as (v, u), so asking it for (u, v) gives -1.
int DelaunayCore::edgeIndex(int t, int u, int v) const
{
    const Tri& T = m_tris[t];
    for (int i = 0; i < 3; ++i)
        if (T.v[i] == u && T.v[(i + 1) % 3] == v)
            return i;
    return -1;
}

// Sets both directions at once; the searches for a back link elsewhere run without a bound and
// rely on this. Constraint flags are not copied.
void DelaunayCore::link(int t1, int i1, int t2, int i2)
{
    m_tris[t1].n[i1] = t2;
    m_tris[t2].n[i2] = t1;
}

// Walks from `start` towards p and returns the finite triangle that holds it, border included, or
// a ghost triangle when p lies outside the hull. At least one live triangle must exist.
int DelaunayCore::locate(int p, int start)
{
    int t = start;
    if (t < 0 || !m_tris[t].alive) {
        t = -1;
        for (size_t i = 0; i < m_tris.size() && t < 0; ++i)
            if (m_tris[i].alive)
                t = static_cast<int>(i);
    }
    {
        // A ghost start is left through its hull edge, because the walk tests turns and cannot do
        // so with a ghost corner.
        const Tri& T = m_tris[t];
        for (int i = 0; i < 3; ++i)
            if (T.v[i] != G && T.v[(i + 1) % 3] != G) {
                if (T.v[(i + 2) % 3] == G)
                    t = T.n[i];
                break;
            }
    }
    const size_t limit = 4 * m_tris.size() + 16;
    // Shifts which edge is tried first at each step, so that the walk does not favour one edge
    // when two lead towards p.
    int rot = 0;
    for (size_t step = 0; step < limit; ++step) {
        const Tri& T = m_tris[t];
        bool moved = false;
        for (int j = 0; j < 3; ++j) {
            const int i = (j + rot) % 3;
            if (orient(T.v[i], T.v[(i + 1) % 3], p) < 0) {
                const int nb = T.n[i];
                // The walk left the hull: this ghost triangle has p strictly outside its edge and
                // so conflicts with it, which makes it a valid seed for insertPoint.
                if (!isFinite(nb))
                    return nb;
                t = nb;
                moved = true;
                break;
            }
        }
        rot = (rot + 1) % 3;
        if (!moved)
            return t;
    }
    // A walk that does not end (it cannot on a Delaunay triangulation): look
    // at every triangle instead.
    for (size_t i = 0; i < m_tris.size(); ++i) {
        const int c = static_cast<int>(i);
        if (!isFinite(c))
            continue;
        const Tri& T = m_tris[c];
        if (orient(T.v[0], T.v[1], p) >= 0 && orient(T.v[1], T.v[2], p) >= 0 &&
            orient(T.v[2], T.v[0], p) >= 0)
            return c;
    }
    for (size_t i = 0; i < m_tris.size(); ++i)
        if (m_tris[i].alive && !isFinite(static_cast<int>(i)) && conflicts(static_cast<int>(i), p))
            return static_cast<int>(i);
    return -1;
}

// Inserts corner p, with t0 the triangle locate found for it: removes the connected set of
// triangles in conflict with p and joins p to each edge of the hole. With t0 negative, p stays
// uninserted and its m_mergedInto entry stays -1.
void DelaunayCore::insertPoint(int p, int t0)
{
    if (t0 < 0)
        return;
    if (isFinite(t0)) {
        const Tri& T = m_tris[t0];
        for (int i = 0; i < 3; ++i)
            if (m_p[T.v[i]].x == m_p[p].x && m_p[T.v[i]].y == m_p[p].y) {
                // The corner named here is itself an inserted one, so a single lookup in
                // m_mergedInto reaches the final corner.
                m_mergedInto[p] = T.v[i];
                return;
            }
    }
    ++m_epoch;
    m_stack.clear();
    m_cavity.clear();
    m_border.clear();
    m_tris[t0].stamp = m_epoch;
    m_stack.push_back(t0);
    m_cavity.push_back(t0);
    while (!m_stack.empty()) {
        const int t = m_stack.back();
        m_stack.pop_back();
        for (int i = 0; i < 3; ++i) {
            const int nb = m_tris[t].n[i];
            if (m_tris[nb].stamp == m_epoch)
                continue;
            // The cavity never opens across a constraint edge.
            if (!(m_tris[t].fixedEdge & (1u << i)) && conflicts(nb, p)) {
                m_tris[nb].stamp = m_epoch;
                m_stack.push_back(nb);
                m_cavity.push_back(nb);
            } else {
                int j = 0;
                while (m_tris[nb].n[j] != t)
                    ++j;
                // A border entry is the edge in the hole's direction, the triangle outside it and
                // that triangle's own index for the edge. It is recorded now because the inner
                // triangle is about to be freed.
                m_border.push_back({m_tris[t].v[i], m_tris[t].v[(i + 1) % 3], nb, j});
            }
        }
    }
    for (int t : m_cavity)
        freeTri(t);
    m_mergedInto[p] = p;
    int made = -1;
    for (const auto& b : m_border) {
        // Edge 0 is the border edge, edge 1 runs from its end to p, edge 2 from p to its start.
        // For p inside a lone triangle a, b, c this gives (a,b,p), (b,c,p) and (c,a,p).
        const int t = newTri(b[0], b[1], p);
        m_tris[t].stamp = m_epoch;
        link(t, 0, b[2], b[3]);
        if (m_tris[b[2]].fixedEdge & (1u << b[3]))
            m_tris[t].fixedEdge |= 1u;
        // Files the triangle under the corner its border edge starts at. The shift by one gives
        // the ghost slot 0.
        m_startAt[b[0] + 1] = t;
        made = t;
    }
    for (const auto& b : m_border) {
        const int t = m_startAt[b[0] + 1];
        const int z = m_startAt[b[1] + 1];
        // The triangle whose border edge starts where this one ends shares the spoke to p, as its
        // edge 2. All triangles must be filed before this pass begins.
        link(t, 1, z, 2);
        // The corner's former triangle may have been in the hole, so its entry is renewed.
        if (b[0] != G)
            m_vertexTri[b[0]] = t;
    }
    m_vertexTri[p] = made;
    // The next point on the curve is usually close by, so the next walk starts here.
    m_last = made;
}

bool DelaunayCore::triangulate()
{
    // Back to point numbers after an earlier run.
    if (!m_ext.empty()) {
        // m_ext gives the point number of each corner, so this undoes the earlier renumbering;
        // without it the callers' numbers would no longer match the points.
        LargeVector<Plan> byPoint(m_p.size());
        for (size_t c = 0; c < m_p.size(); ++c)
            byPoint[static_cast<size_t>(m_ext[c])] = m_p[c];
        m_p.swap(byPoint);
        m_ext.clear();
        m_int.clear();
    }
    const int n = static_cast<int>(m_p.size());
    m_tris.clear();
    m_free.clear();
    m_vertexTri.assign(n, -1);
    m_mergedInto.assign(n, -1);
    m_startAt.assign(n + 1, -1);
    m_lost = 0;
    m_failedCorridors = 0;
    m_last = -1;
    if (n < 3)
        return false;
    {
        // Corner numbers: the points in curve order.
        LargeVector<int> order;
        hilbertOrderOf(
            m_p.size(), [this](size_t i) { return m_p[i].x; },
            [this](size_t i) { return m_p[i].y; }, order);
        LargeVector<Plan> byCorner(m_p.size());
        m_int.assign(m_p.size(), 0);
        for (size_t c = 0; c < order.size(); ++c) {
            byCorner[c] = m_p[static_cast<size_t>(order[c])];
            // m_int is the inverse of m_ext: with order {2, 0, 1}, corner 0 is point 2 and
            // m_int[2] is 0.
            m_int[static_cast<size_t>(order[c])] = static_cast<int>(c);
        }
        m_p.swap(byCorner);
        m_ext.swap(order);
    }
    // From here on the points are their corner numbers, in curve order.
    const int i0 = 0;
    int i1 = -1, i2 = -1;
    int k = 1;
    // The seed needs three corners not on one line. Points passed over here equal the first one,
    // and those passed over below lie on the line; the main loop inserts them later.
    for (; k < n && i1 < 0; ++k)
        if (m_p[k].x != m_p[i0].x || m_p[k].y != m_p[i0].y)
            i1 = k;
    for (; k < n && i2 < 0; ++k)
        if (orient(i0, i1, k) != 0)
            i2 = k;
    // All points coincide or lie on one line: nothing is triangulated and every entry of
    // m_mergedInto stays -1.
    if (i1 < 0 || i2 < 0)
        return false;
    int a = i0, b = i1, c = i2;
    if (orient(a, b, c) < 0)
        std::swap(b, c);
    const int f = newTri(a, b, c);
    const int g0 = newTri(b, a, G);
    const int g1 = newTri(c, b, G);
    const int g2 = newTri(a, c, G);
    // Each ghost triangle starts with a seed edge reversed, so its edge 0 meets that edge of f.
    link(f, 0, g0, 0);
    link(f, 1, g1, 0);
    link(f, 2, g2, 0);
    link(g0, 1, g2, 2); // a-G / G-a
    link(g0, 2, g1, 1); // G-b / b-G
    link(g1, 2, g2, 1); // G-c / c-G
    m_vertexTri[a] = m_vertexTri[b] = m_vertexTri[c] = f;
    m_mergedInto[a] = a;
    m_mergedInto[b] = b;
    m_mergedInto[c] = c;
    m_last = f;
    for (int p = 0; p < n; ++p) {
        if (p == a || p == b || p == c)
            continue;
        insertPoint(p, locate(p, m_last));
    }
    return true;
}

// Flags the edge in both triangles beside it, because insertPoint, enforceSegment and regions read
// the flag from whichever side they come.
void DelaunayCore::markConstraint(int t, int i)
{
    Tri& T = m_tris[t];
    T.fixedEdge |= static_cast<uint8_t>(1u << i);
    const int nb = T.n[i];
    if (nb >= 0) {
        const int j = edgeIndex(nb, T.v[(i + 1) % 3], T.v[i]);
        if (j >= 0)
            m_tris[nb].fixedEdge |= static_cast<uint8_t>(1u << j);
    }
}

bool DelaunayCore::isConstrainedEdge(int u, int v) const
{
    // Takes corner numbers: u indexes m_vertexTri without conversion.
    const int t0 = (u >= 0 && u < static_cast<int>(m_vertexTri.size())) ? m_vertexTri[u] : -1;
    if (t0 < 0)
        return false;
    int t = t0;
    do {
        const Tri& T = m_tris[t];
        int i = 0;
        while (T.v[i] != u)
            ++i;
        if (T.v[(i + 1) % 3] == v)
            return (T.fixedEdge >> i) & 1u;
        // Crosses the edge that comes into u, which goes out of u in the next triangle. The full
        // turn thus meets every edge at u in outgoing form, and the ghosts close it at the hull.
        t = T.n[(i + 2) % 3];
    } while (t != t0);
    return false;
}

// Fills the area between edge s-t and `chain`, the corners from s to t on its positive side. Each
// step picks the corner whose circle with the edge holds no other candidate, then does the same
// for the two edges this opens. On false, `triples` may be partly filled.
bool DelaunayCore::triangulatePseudoPolygon(int s, int t, const std::vector<int>& chain,
                                            std::vector<int>& triples)
{
    struct Job {
        int s, t, lo, hi;
    };
    std::vector<Job> jobs{{s, t, 0, static_cast<int>(chain.size())}};
    while (!jobs.empty()) {
        const Job j = jobs.back();
        jobs.pop_back();
        if (j.lo >= j.hi)
            continue;
        int best = -1;
        for (int k = j.lo; k < j.hi; ++k) {
            if (orient(j.s, j.t, chain[k]) <= 0)
                continue;
            if (best < 0 || inCircle(j.s, j.t, chain[best], chain[k]) > 0)
                best = k;
        }
        if (best < 0)
            return false;
        triples.push_back(j.s);
        triples.push_back(j.t);
        triples.push_back(chain[best]);
        // The chain splits at the chosen corner: with three entries and best = 1, entry 0 goes to
        // edge s-chain[1] and entry 2 to edge chain[1]-t.
        jobs.push_back({j.s, chain[best], j.lo, best});
        jobs.push_back({chain[best], j.t, best + 1, j.hi});
    }
    return true;
}

// Links the new triangles to each other and to the triangles round the hole. An edge's partner is
// the one stored under the reversed key.
void DelaunayCore::stitch(const std::vector<int>& created,
                          const std::vector<std::array<int, 4>>& outer)
{
    std::vector<std::pair<uint64_t, int>> halves; // key(u, v) -> tri * 3 + edge
    halves.reserve(created.size() * 3);
    // Triangle and edge share one number: triangle 7, edge 2 is 23, and 23 / 3 and 23 % 3 give
    // them back.
    for (int t : created)
        for (int i = 0; i < 3; ++i)
            halves.push_back({edgeKey(m_tris[t].v[i], m_tris[t].v[(i + 1) % 3]), t * 3 + i});
    std::sort(halves.begin(), halves.end());
    auto find = [&halves](uint64_t key) {
        auto it = std::lower_bound(halves.begin(), halves.end(),
                                   std::make_pair(key, std::numeric_limits<int>::min()));
        return (it != halves.end() && it->first == key) ? it->second : -1;
    };
    for (int t : created)
        for (int i = 0; i < 3; ++i) {
            const int u = m_tris[t].v[i], v = m_tris[t].v[(i + 1) % 3];
            const int twin = find(edgeKey(v, u));
            if (twin >= 0)
                link(t, i, twin / 3, twin % 3);
        }
    for (const auto& o : outer) {
        const int h = find(edgeKey(o[0], o[1]));
        if (h < 0)
            continue;
        link(h / 3, h % 3, o[2], o[3]);
        // The new triangle started with clear flags, so a constraint on the rim is taken over from
        // the outside.
        if (m_tris[o[2]].fixedEdge & (1u << o[3]))
            m_tris[h / 3].fixedEdge |= static_cast<uint8_t>(1u << (h % 3));
    }
}

// Makes one constraint edge from a towards b and sets `reached` to its far end: b, or an earlier
// corner lying exactly on the segment. Turns round a for an existing edge, else replaces the
// triangles the segment crosses. On false no triangle has been replaced.
bool DelaunayCore::enforceSegment(int a, int b, int& reached)
{
    const int t0 = m_vertexTri[a];
    if (t0 < 0)
        return false;
    const double dx = m_p[b].x - m_p[a].x, dy = m_p[b].y - m_p[a].y;
    // Tells corners on the line in front of a from those behind it: with a (0,0) and b (4,0),
    // (2,0) gives 8 and (-1,0) gives -4.
    auto ahead = [&](int v) { return (m_p[v].x - m_p[a].x) * dx + (m_p[v].y - m_p[a].y) * dy > 0; };
    int t = t0, start = -1, eu = -1, ew = -1;
    size_t guard = 0;
    do {
        const Tri& T = m_tris[t];
        int i = 0;
        while (T.v[i] != a)
            ++i;
        const int u = T.v[(i + 1) % 3], w = T.v[(i + 2) % 3];
        if (u == b || w == b) {
            markConstraint(t, u == b ? i : (i + 2) % 3);
            reached = b;
            return true;
        }
        if (u != G && w != G) {
            const int ou = orient(a, b, u), ow = orient(a, b, w);
            if (ou == 0 && ahead(u)) {
                markConstraint(t, i);
                reached = u;
                return true;
            }
            if (ow == 0 && ahead(w)) {
                markConstraint(t, (i + 2) % 3);
                reached = w;
                return true;
            }
            // The segment leaves a between u on its negative side and w on its positive side.
            // Behind a the signs are the other way round, so that triangle is not taken.
            if (ou < 0 && ow > 0 && start < 0) {
                start = t;
                eu = u;
                ew = w;
            }
        }
        t = T.n[(i + 2) % 3];
        if (++guard > m_tris.size())
            return false;
    } while (t != t0);
    if (start < 0)
        return false;

    // Walk the corridor of triangles the segment crosses.
    std::vector<int> corridor{start}, right{eu}, left{ew};
    ++m_epoch;
    m_tris[start].stamp = m_epoch;
    int cur = start, end = -1;
    size_t lostHere = 0;
    while (true) {
        const int k = edgeIndex(cur, eu, ew);
        if (k < 0)
            return false;
        // The segment crosses an earlier constraint, which the rebuild removes. It is added to
        // m_lost only once the rebuild is certain.
        if (m_tris[cur].fixedEdge & (1u << k))
            ++lostHere;
        const int nb = m_tris[cur].n[k];
        if (nb < 0 || !isFinite(nb))
            return false;
        const Tri& N = m_tris[nb];
        int h = N.v[0];
        for (int i = 0; i < 3; ++i)
            if (N.v[i] != eu && N.v[i] != ew)
                h = N.v[i];
        corridor.push_back(nb);
        m_tris[nb].stamp = m_epoch;
        if (h == b) {
            end = b;
            break;
        }
        const int oh = orient(a, b, h);
        if (oh == 0) {
            end = h;
            break;
        }
        // The new corner replaces the end of the crossed edge on its own side, so eu-ew is the
        // next edge to cross, again in this triangle's direction.
        if (oh < 0) {
            right.push_back(h);
            eu = h;
        } else {
            left.push_back(h);
            ew = h;
        }
        cur = nb;
        if (corridor.size() > m_tris.size())
            return false;
    }

    // New triangles of both sides, worked out before anything is removed so
    // that a side that cannot be triangulated leaves the mesh as it was.
    std::vector<int> triples;
    // The second side is seen from the reversed edge end-a, which puts it on the positive side and
    // needs its corners in reverse order. For two crossed triangles the two calls give (a,end,w)
    // and (end,a,u), the other diagonal.
    std::vector<int> rightBack(right.rbegin(), right.rend());
    if (!triangulatePseudoPolygon(a, end, left, triples) ||
        !triangulatePseudoPolygon(end, a, rightBack, triples)) {
        ++m_failedCorridors;
        return false;
    }
    m_lost += lostHere;
    std::vector<std::array<int, 4>> outer;
    for (int c : corridor)
        for (int i = 0; i < 3; ++i) {
            const int nb = m_tris[c].n[i];
            // The stamp tells corridor triangles from those outside; it must be read before the
            // slots are freed and reused.
            if (m_tris[nb].stamp == m_epoch && m_tris[nb].alive)
                continue;
            int j = 0;
            while (m_tris[nb].n[j] != c)
                ++j;
            outer.push_back({m_tris[c].v[i], m_tris[c].v[(i + 1) % 3], nb, j});
        }
    for (int c : corridor)
        freeTri(c);
    std::vector<int> created;
    for (size_t i = 0; i < triples.size(); i += 3)
        created.push_back(newTri(triples[i], triples[i + 1], triples[i + 2]));
    stitch(created, outer);
    // Every corner of the corridor may have pointed at a freed triangle, and each of them is in a
    // new one.
    for (int c : created)
        for (int i = 0; i < 3; ++i)
            m_vertexTri[m_tris[c].v[i]] = c;
    m_last = created.back();
    // The first triple begins with a and end, so the first triangle holds the new edge.
    const int first = created.front();
    markConstraint(first, edgeIndex(first, a, end));
    reached = end;
    return true;
}

// The point that stands for v in the mesh: v itself when it was inserted, the earlier equal point
// when it was merged, -1 when it was neither.
int DelaunayCore::duplicateOf(int v) const
{
    const int m = m_mergedInto[static_cast<size_t>(cornerOf(v))];
    return m < 0 ? -1 : pointOf(m);
}

bool DelaunayCore::isInserted(int v) const
{
    const int c = cornerOf(v);
    return m_mergedInto[static_cast<size_t>(c)] == c;
}

// Forces the segment between points a and b into the mesh, piece by piece where corners lie on it.
// Needs triangulate first. On false, pieces already made stay marked.
bool DelaunayCore::insertConstraint(int a, int b)
{
    if (a < 0 || b < 0 || a >= static_cast<int>(m_mergedInto.size()) ||
        b >= static_cast<int>(m_mergedInto.size()))
        return false;
    a = m_mergedInto[static_cast<size_t>(cornerOf(a))];
    b = m_mergedInto[static_cast<size_t>(cornerOf(b))];
    if (a < 0 || b < 0)
        return false;
    // Two points merged into one corner end here at once: the result is true and no edge is
    // marked.
    int cur = a;
    size_t guard = 0;
    while (cur != b) {
        int next = -1;
        if (!enforceSegment(cur, b, next))
            return false;
        cur = next;
        if (++guard > m_p.size())
            return false;
    }
    return true;
}

void DelaunayCore::finiteTriangles(std::vector<std::array<int, 3>>& out) const
{
    out.clear();
    for (size_t t = 0; t < m_tris.size(); ++t)
        if (isFinite(static_cast<int>(t)))
            out.push_back(
                {pointOf(m_tris[t].v[0]), pointOf(m_tris[t].v[1]), pointOf(m_tris[t].v[2])});
}

// Numbers the groups of finite triangles connected without crossing a constraint edge and returns
// their count. regionOf is indexed by slot in m_tris, not by position in finiteTriangles' output;
// the other slots keep -1.
int DelaunayCore::regions(std::vector<int>& regionOf) const
{
    regionOf.assign(m_tris.size(), -1);
    int count = 0;
    std::vector<int> stack;
    for (size_t s = 0; s < m_tris.size(); ++s) {
        if (regionOf[s] >= 0 || !isFinite(static_cast<int>(s)))
            continue;
        regionOf[s] = count;
        stack.push_back(static_cast<int>(s));
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                const int nb = m_tris[t].n[i];
                if ((m_tris[t].fixedEdge >> i) & 1u)
                    continue;
                if (nb < 0 || regionOf[nb] >= 0 || !isFinite(nb))
                    continue;
                // Numbered when pushed rather than when popped, so that no triangle enters the
                // stack twice.
                regionOf[nb] = count;
                stack.push_back(nb);
            }
        }
        ++count;
    }
    return count;
}

} // namespace QmdTriMesh
