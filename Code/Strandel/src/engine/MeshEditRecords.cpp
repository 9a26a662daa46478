/*
 * Collects the points and segments that lines leave on a mesh's edges and triangles, then rewrites
 * each triangle's segments as cleaned chains. Loose points get a shared vertex record from a
 * tolerance grid, and the two tables are keyed by coordinates. Reconciliation drops edge entries
 * that hold just the edge's own ends, links each triangle's segments, snaps chain ends to nearby
 * edges and joins recorded corners along the edges. The steps talk through the vertices' index
 * field, where 0 means the point lies on a boundary, so marking has to finish before chains are
 * built. Identity is by pointer: two records at one position stay different points until a step
 * merges them.
 */
#include "MeshEditRecords.h"

#include "CGeoTol.h"
#include "GeoPlaneFrame.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace QmdTriMesh {

namespace {

// Within 0.01: at a corner, between chain ends, between chain points.
constexpr double kNearSquared = 1e-4;
// How close a chain end must be to an edge's line to be recorded on it.
constexpr double kEdgeReach = 0.01;

double squared(const MeshVertex* a, const MeshVertex* b)
{
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

double squared(const MeshVertex* a, const CGeoPoint3d& b)
{
    const double dx = a->x - b.x, dy = a->y - b.y, dz = a->z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool equalGlobal(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return a.isEqualTo(b, Vask::CGeoContext::gTol);
}

} // namespace

// ---------------------------------------------------------------- points

TracePoints::TracePoints(double tol) : m_tol(tol > 0.0 ? tol : 0.0), m_cell(tol > 0.0 ? tol : 1.0)
{
}

size_t TracePoints::CellHash::operator()(const Cell& c) const
{
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : c) {
        h ^= static_cast<uint64_t>(v);
        h *= 1099511628211ull;
        // Multiplication carries differences upward only, so this shift brings high bits back
        // down. With exact cells, values such as 1.0 and 2.0 differ only in their top bits, and
        // the low bits of the hash would otherwise be the same for both.
        h ^= h >> 29;
    }
    return static_cast<size_t>(h);
}

// Answers false when p has no usable cell, which can happen only with a positive tolerance. Floor
// rather than truncation keeps cells equally wide across zero: with tolerance 0.01, -0.005 falls
// in cell -1 and 0.005 in cell 0.
bool TracePoints::cellOf(const CGeoPoint3d& p, Cell& c) const
{
    const double q[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        if (m_tol == 0.0) {
            // Exact positions: the coordinates' bits are the cell (-0 as 0).
            const double v = q[k] == 0.0 ? 0.0 : q[k];
            std::memcpy(&c[k], &v, sizeof v);
            continue;
        }
        const double f = std::floor(q[k] / m_cell);
        // Written as a negated comparison so that NaN fails too. The bound keeps the cast within
        // int64_t and leaves room for the neighbour offsets of one that find() adds.
        if (!(std::fabs(f) < 4e18))
            return false;
        c[k] = static_cast<int64_t>(f);
    }
    return true;
}

bool TracePoints::matches(const MeshVertex& v, const CGeoPoint3d& p) const
{
    // Exact comparison treats -0 and 0 as equal, which is why cellOf() gives both the same cell.
    // With a tolerance the test is strict: a point exactly m_tol away is a different point.
    if (m_tol == 0.0)
        return v.x == p.x && v.y == p.y && v.z == p.z;
    return std::sqrt(squared(&v, p)) < m_tol;
}

MeshVertex* TracePoints::find(const CGeoPoint3d& p) const
{
    // Serials follow the order of creation, so keeping the lowest match makes the earliest point
    // win, whatever order the cells are visited in. The test i < best comes first and spares the
    // distance computation.
    uint32_t best = UINT32_MAX;
    for (uint32_t i : m_far)
        if (i < best && matches(m_points[i], p))
            best = i;
    Cell c;
    if (cellOf(p, c)) {
        // Points closer than one cell width differ by at most one cell per axis, so 27 cells
        // suffice. With tolerance 0.01, x = 0.0199 is in cell 1 and x = 0.0201 in cell 2, yet they
        // match. Exact mode needs just the one cell.
        const int reach = m_tol == 0.0 ? 0 : 1;
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dz = -reach; dz <= reach; ++dz) {
                    const auto it = m_grid.find(Cell{c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == m_grid.end())
                        continue;
                    for (uint32_t i : it->second)
                        if (i < best && matches(m_points[i], p))
                            best = i;
                }
    }
    return best == UINT32_MAX ? nullptr : const_cast<MeshVertex*>(&m_points[best]);
}

MeshVertex* TracePoints::findOrAdd(const CGeoPoint3d& p)
{
    if (MeshVertex* v = find(p))
        return v;
    // A deque keeps its elements in place when it grows at the end, so vertex pointers handed out
    // earlier stay valid. A vector would break them.
    m_points.emplace_back();
    MeshVertex& v = m_points.back();
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.index = -1;
    const uint32_t serial = static_cast<uint32_t>(m_points.size() - 1);
    Cell c;
    if (cellOf(p, c))
        m_grid[c].push_back(serial);
    else
        m_far.push_back(serial);
    return &v;
}

// ------------------------------------------------------------ edge table

MeshVertex* EdgePoints::addPoint(MeshVertex* p, double t)
{
    if (points.empty()) {
        points.push_back(p);
        return p;
    }
    // Finds the nearest recorded point; on a tie the earlier one stays. Both bestD and t are
    // squared distances.
    size_t best = 0;
    double bestD = squared(points[0], p);
    for (size_t i = 1; i < points.size(); ++i) {
        const double d = squared(points[i], p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (bestD <= t)
        return points[best];
    const MeshVertex* s = edge->end0;
    const auto at = points.begin() + static_cast<long>(best);
    // The nearest point is a neighbour of p in the order, so only the side has to be chosen. With
    // points 2 and 6 from end0 and p at 5, the nearest is 6; 25 is not above 36, so p goes before
    // it, giving 2, 5, 6.
    if (squared(p, s) > squared(points[best], s))
        points.insert(at + 1, p);
    else
        points.insert(at, p);
    return p;
}

// The ends are not sorted, so the same edge with its ends swapped has another key. The coordinates
// are read at each call: moving a vertex while its edge is in the table makes the entry impossible
// to find.
EdgeKey edgeKeyOf(const MeshEdge* e)
{
    return EdgeKey{{e->end0->x, e->end0->y, e->end0->z, e->end1->x, e->end1->y, e->end1->z}};
}

bool lessEdgeKey(const EdgePoints& a, const EdgePoints& b)
{
    return edgeKeyOf(a.edge) < edgeKeyOf(b.edge);
}

EdgePoints* EdgePointTable::find(const MeshEdge* e)
{
    const auto it = m_entries.find(edgeKeyOf(e));
    return it == m_entries.end() ? nullptr : &it->second;
}

MeshVertex* EdgePointTable::recordPointOnEdge(MeshEdge* e, MeshVertex* p, double t)
{
    const auto ins = m_entries.emplace(edgeKeyOf(e), EdgePoints());
    EdgePoints& entry = ins.first->second;
    // A new entry takes p without any distance test and keeps this edge pointer. A later edge
    // record with equal coordinates shares the entry but does not replace the pointer.
    if (ins.second) {
        entry.edge = e;
        entry.points.push_back(p);
        return p;
    }
    return entry.addPoint(p, t);
}

// ----------------------------------------------------------- trace table

void TriangleTrace::addSegment(MeshVertex* p, MeshVertex* q)
{
    for (const TraceSegment& s : segments)
        if ((s.first == p && s.second == q) || (s.first == q && s.second == p))
            return;
    segments.emplace_back(p, q);
}

TriangleKey triangleKeyOf(const MeshTriangle* t)
{
    const CGeoPoint3d c = t->center();
    // Starting from the smallest corner makes the corner part of the key independent of which
    // corner the record stores first. Stepping cyclically keeps the winding: with first = 2 the
    // order is v[2], v[0], v[1].
    int first = 0;
    for (int i = 1; i < 3; ++i)
        if (lessPoint3d(t->v[i]->point(), t->v[first]->point()))
            first = i;
    TriangleKey k;
    k.c[0] = c.x;
    k.c[1] = c.y;
    k.c[2] = c.z;
    for (int i = 0; i < 3; ++i) {
        const MeshVertex* v = t->v[(first + i) % 3];
        k.c[3 + 3 * i] = v->x;
        k.c[4 + 3 * i] = v->y;
        k.c[5 + 3 * i] = v->z;
    }
    return k;
}

TriangleTrace* TraceTable::find(const MeshTriangle* t)
{
    const auto it = m_entries.find(triangleKeyOf(t));
    return it == m_entries.end() ? nullptr : &it->second;
}

TriangleTrace& TraceTable::entry(MeshTriangle* t)
{
    TriangleTrace& e = m_entries[triangleKeyOf(t)];
    // Set on every call, so the entry refers to the triangle record passed last.
    e.triangle = t;
    return e;
}

// -------------------------------------------------------- reconciliation

namespace {

// Links the work list's segments into chains running from boundary point to
// boundary point (index 0 marks a point on the triangle's boundary).
std::vector<MeshVertex*> nextChain(std::vector<TraceSegment>& work)
{
    // Needs a non-empty list, and each call removes at least one segment, so the caller's loop
    // ends. A segment touching the boundary is preferred and turned so that its boundary point
    // comes first and the chain grows from the other end.
    size_t start = work.size();
    for (size_t i = 0; i < work.size(); ++i)
        if (work[i].first->index == 0 || work[i].second->index == 0) {
            start = i;
            break;
        }
    std::vector<MeshVertex*> chain;
    if (start == work.size()) {
        start = 0;
        chain = {work[0].first, work[0].second};
    } else if (work[start].first->index == 0) {
        chain = {work[start].first, work[start].second};
    } else {
        chain = {work[start].second, work[start].first};
    }
    work.erase(work.begin() + static_cast<long>(start));
    if (chain.back()->index == 0)
        return chain;
    bool reversed = false;
    for (;;) {
        MeshVertex* g = chain.back();
        MeshVertex* appended = nullptr;
        // A segment sharing the very same vertex record is taken before any that is merely close.
        for (size_t i = work.size(); i-- > 0;) {
            if (work[i].first == g || work[i].second == g) {
                appended = work[i].first == g ? work[i].second : work[i].first;
                work.erase(work.begin() + static_cast<long>(i));
                break;
            }
        }
        if (!appended && !work.empty()) {
            size_t best = 0;
            bool bestFirst = true;
            double bestD = -1.0;
            for (size_t i = work.size(); i-- > 0;) {
                const double d1 = squared(work[i].first, g);
                if (bestD < 0.0 || d1 < bestD) {
                    bestD = d1;
                    best = i;
                    bestFirst = true;
                }
                const double d2 = squared(work[i].second, g);
                if (d2 < bestD) {
                    bestD = d2;
                    best = i;
                    bestFirst = false;
                }
            }
            // Bridges a gap below 0.01: with the chain ending at x = 1 and a segment end at x =
            // 1.004, the squared distance 1.6e-5 is under 1e-4. The near end is dropped in favour
            // of the chain's own point, unless it is marked as boundary; then it replaces that
            // point so the mark is not lost.
            if (bestD < kNearSquared) {
                MeshVertex* near = bestFirst ? work[best].first : work[best].second;
                if (near->index == 0)
                    chain.back() = near;
                appended = bestFirst ? work[best].second : work[best].first;
                work.erase(work.begin() + static_cast<long>(best));
            }
        }
        if (appended) {
            chain.push_back(appended);
            if (appended->index == 0)
                break;
            continue;
        }
        if (reversed)
            break;
        // The growing end is stuck, so the chain is turned round once and extended from its other
        // end.
        std::reverse(chain.begin(), chain.end());
        reversed = true;
    }
    return chain;
}

// Drops repeated records and inner points within 0.01 of a neighbour, while the first and last
// points survive. For x = 0, 0.005, 1, 1.005 the loop removes 1 and the final test removes 0.005,
// leaving 0 and 1.005. A chain of two different points is kept however short it is.
void cleanChain(std::vector<MeshVertex*>& chain)
{
    chain.erase(std::unique(chain.begin(), chain.end()), chain.end());
    for (size_t j = chain.size(); j-- > 2;)
        if (j < chain.size() && squared(chain[j - 1], chain[j]) < kNearSquared)
            chain.erase(chain.begin() + static_cast<long>(j - 1));
    if (chain.size() >= 3 && squared(chain[0], chain[1]) < kNearSquared)
        chain.erase(chain.begin() + 1);
}

// Records an inside chain end that lies within reach of one of the
// triangle's edge lines on the nearest such edge.
void snapEndToEdge(MeshVertex*& p, MeshTriangle* t, EdgePointTable& table)
{
    if (p->index == 0)
        return;
    int best = -1;
    double bestD = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d =
            distancePointLine3d(p->point(), t->v[i]->point(), t->v[(i + 1) % 3]->point());
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    // The edge may already hold a point close by, so p is replaced by whichever record now stands
    // for it. The caller passes the chain's own slot, which makes the chain and the edge table
    // share one vertex.
    if (bestD <= kEdgeReach) {
        p = table.recordPointOnEdge(t->e[best], p, kNearSquared);
        p->index = 0;
    }
}

// Joins traced points recorded at a corner along the edge to the first
// recorded point a chain reaches.
void joinCornerRuns(TriangleTrace& trace, EdgePointTable& table)
{
    MeshTriangle* t = trace.triangle;
    for (int i = 0; i < 3; ++i) {
        EdgePoints* entry = table.find(t->e[i]);
        if (!entry || entry->points.empty())
            continue;
        // Rebuilt for each edge so that segments added along the previous edges count as well.
        std::unordered_set<const MeshVertex*> ends;
        for (const TraceSegment& s : trace.segments) {
            ends.insert(s.first);
            ends.insert(s.second);
        }
        const std::vector<MeshVertex*>& pts = entry->points;
        const MeshEdge* e = entry->edge;
        // Applies when the edge's first recorded point sits on its corner but no segment ends
        // there. Segments then run from point to point up to the first one that a segment uses, or
        // along all recorded points if there is none. The second run does the same from end1, and
        // addSegment() drops pairs both runs cover.
        if (equalGlobal(e->end0->point(), pts.front()->point()) && !ends.count(pts.front()))
            for (size_t k = 1; k < pts.size(); ++k) {
                trace.addSegment(pts[k - 1], pts[k]);
                if (ends.count(pts[k]))
                    break;
            }
        if (equalGlobal(e->end1->point(), pts.back()->point()) && !ends.count(pts.back()))
            for (size_t k = pts.size() - 1; k-- > 0;) {
                trace.addSegment(pts[k + 1], pts[k]);
                if (ends.count(pts[k]))
                    break;
            }
    }
}

} // namespace

void reconcileTraces(EdgePointTable& table, TraceTable& traces)
{
    for (auto& kv : table.entries())
        for (MeshVertex* p : kv.second.points)
            p->index = 0;
    // Points within 0.01 of a corner count as boundary even if no edge entry holds them.
    for (auto& kv : traces.entries()) {
        const MeshTriangle* t = kv.second.triangle;
        for (const TraceSegment& s : kv.second.segments)
            for (MeshVertex* p : {s.first, s.second})
                for (int i = 0; i < 3; ++i)
                    if (squared(p, t->v[i]) <= kNearSquared)
                        p->index = 0;
    }
    // An entry with just the edge's two ends does not divide the edge. Left in, it could make
    // joinCornerRuns() add the whole edge as a segment.
    for (auto it = table.entries().begin(); it != table.entries().end();) {
        const EdgePoints& e = it->second;
        const CGeoPoint3d a = e.edge->end0->point(), b = e.edge->end1->point();
        const bool bare =
            e.points.size() == 2 &&
            ((equalGlobal(e.points[0]->point(), a) && equalGlobal(e.points[1]->point(), b)) ||
             (equalGlobal(e.points[0]->point(), b) && equalGlobal(e.points[1]->point(), a)));
        it = bare ? table.entries().erase(it) : std::next(it);
    }
    for (auto& kv : traces.entries()) {
        TriangleTrace& trace = kv.second;
        std::vector<TraceSegment> work;
        // The old segments become the work list, and the trace is refilled from the finished
        // chains.
        work.swap(trace.segments);
        while (!work.empty()) {
            std::vector<MeshVertex*> chain = nextChain(work);
            cleanChain(chain);
            // A segment whose two ends are the same record shrinks to one point here and vanishes.
            if (chain.size() < 2)
                continue;
            snapEndToEdge(chain.front(), trace.triangle, table);
            snapEndToEdge(chain.back(), trace.triangle, table);
            // The size test above keeps size() - 1 at one or more. Snapping can turn neighbouring
            // points into the same record, and such empty segments are skipped.
            for (size_t k = chain.size() - 1; k >= 1; --k)
                if (chain[k - 1] != chain[k])
                    trace.segments.emplace_back(chain[k - 1], chain[k]);
        }
        // Runs after all chains of the triangle are stored, because it looks for the points where
        // their segments end, including those just snapped to an edge.
        joinCornerRuns(trace, table);
    }
}

} // namespace QmdTriMesh
