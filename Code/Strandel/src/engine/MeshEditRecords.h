// Records of one editing run that lays lines onto a mesh store: the points
// the lines leave on the store's edges (edge-point table), the segments they
// leave inside each triangle (trace table) and the loose points met while
// tracing (trace points), with the reconciliation that makes the two tables
// agree before the crossed triangles are rebuilt. Tables are ordered by
// exact keys taken from coordinates, so two runs over the same store visit
// their entries in the same order whatever the records' addresses.
#pragma once

#include "CQnMeshData.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QmdTriMesh {

using Vask::CGeoPoint3d;

// The loose points of one run, each a vertex record (index -1, no
// triangles) owned by the list. A point within the tolerance of an earlier
// one is that earlier point (the first made wins), found through a grid of
// cells one tolerance wide.
class TracePoints {
public:
    explicit TracePoints(double tol);
    TracePoints(const TracePoints&) = delete;
    TracePoints& operator=(const TracePoints&) = delete;

    // The first point made within the tolerance of p (exactly at p when the
    // tolerance is 0), or a new one.
    MeshVertex* findOrAdd(const CGeoPoint3d& p);
    // The first point within the tolerance, or null.
    MeshVertex* find(const CGeoPoint3d& p) const;
    size_t size() const { return m_points.size(); }
    MeshVertex* at(size_t i) { return &m_points[i]; }
    double tolerance() const { return m_tol; }

private:
    using Cell = std::array<int64_t, 3>;
    struct CellHash {
        size_t operator()(const Cell& c) const;
    };
    bool cellOf(const CGeoPoint3d& p, Cell& c) const;
    bool matches(const MeshVertex& v, const CGeoPoint3d& p) const;

    double m_tol;
    double m_cell;
    std::deque<MeshVertex> m_points;
    std::unordered_map<Cell, std::vector<uint32_t>, CellHash> m_grid;
    std::vector<uint32_t> m_far; // points too far out for the grid
};

// An edge of the store and the points recorded on it, ordered by their
// distance from the edge's first end.
struct EdgePoints {
    MeshEdge* edge = nullptr;
    std::vector<MeshVertex*> points;

    // The recorded point nearest p when its squared distance is at most t
    // (p is then not recorded), else p, inserted next to that nearest point
    // on the side that keeps the distance order.
    MeshVertex* addPoint(MeshVertex* p, double t);
};

// Exact key of an edge: its first end, then its second end, by coordinates.
struct EdgeKey {
    std::array<double, 6> c;
    bool operator<(const EdgeKey& o) const { return c < o.c; }
};
EdgeKey edgeKeyOf(const MeshEdge* e);
// Table order of two entries.
bool lessEdgeKey(const EdgePoints& a, const EdgePoints& b);

class EdgePointTable {
public:
    using Map = std::map<EdgeKey, EdgePoints>;

    // The entry of this edge, or null.
    EdgePoints* find(const MeshEdge* e);
    // The point standing for p on the edge: one recorded within squared
    // distance t, or p itself, now recorded.
    MeshVertex* recordPointOnEdge(MeshEdge* e, MeshVertex* p, double t);
    void erase(const MeshEdge* e) { m_entries.erase(edgeKeyOf(e)); }
    Map& entries() { return m_entries; }
    const Map& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    Map m_entries;
};

using TraceSegment = std::pair<MeshVertex*, MeshVertex*>;

struct TriangleTrace {
    MeshTriangle* triangle = nullptr;
    std::vector<TraceSegment> segments;

    // Appends (p, q) unless it, or (q, p), is there already.
    void addSegment(MeshVertex* p, MeshVertex* q);
};

// Exact key of a triangle: its centroid, then its corners from the
// lexicographically smallest one on (a face and its reverse differ).
struct TriangleKey {
    std::array<double, 12> c;
    bool operator<(const TriangleKey& o) const { return c < o.c; }
};
TriangleKey triangleKeyOf(const MeshTriangle* t);

class TraceTable {
public:
    using Map = std::map<TriangleKey, TriangleTrace>;

    TriangleTrace* find(const MeshTriangle* t);
    // The entry of t, made empty when it has none.
    TriangleTrace& entry(MeshTriangle* t);
    Map& entries() { return m_entries; }
    const Map& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    Map m_entries;
};

// Puts the two tables in agreement: points on triangle boundaries are marked
// (index 0), each triangle's loose segments are linked into chains running
// from boundary to boundary, chain ends close to an edge are recorded on it,
// and traced corners are joined along their edges to the chains.
// The distances of the reconciliation: points within sqrt(nearSquared) are
// one (at a corner, between chain ends and chain points, on an edge), and
// a chain end within edgeReach of an edge's line is recorded on the edge.
struct ReconcileReach {
    double nearSquared = 1e-4;
    double edgeReach = 0.01;
};
void reconcileTraces(EdgePointTable& table, TraceTable& traces,
                     const ReconcileReach& reach = ReconcileReach());

} // namespace QmdTriMesh
