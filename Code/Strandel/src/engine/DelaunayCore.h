// The triangulation kernel behind CQnDelaunay: a plan Delaunay triangulation
// over an indexed point array with exact orientation and in-circle tests,
// an infinite vertex closing the convex hull (so the border is the hull),
// Bowyer-Watson insertion in space-filling-curve order with walks from the
// last created triangle, and constraint edges recovered by re-triangulating
// the corridor of triangles they cross. Vertices are the indices of the
// input points; z is not looked at.
#pragma once

#include "LargeArray.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QmdTriMesh {

class DelaunayCore {
public:
    static constexpr int kGhost = -1;

    struct Tri {
        int v[3];          // counter-clockwise; kGhost marks a triangle outside the hull
        int n[3];          // n[i]: triangle across the edge v[i] -> v[(i + 1) % 3]
        uint8_t fixedEdge; // bit i: edge i is a constraint
        uint8_t alive;
        uint32_t stamp;
    };

    DelaunayCore() = default;

    void clear();
    void reserve(size_t points);
    // Adds a point; answers its point number (the order of adding).
    int addPoint(double x, double y);
    size_t pointCount() const { return m_p.size(); }

    // Triangulates every added point. False when fewer than three points are
    // not collinear (nothing is built then). Points at exactly the plan
    // position of an earlier one are not inserted: duplicateOf() names the
    // point that stands for them. Inside, the points are numbered anew in
    // their order along a space-filling curve (corner numbers), so that
    // points near each other lie near each other in memory.
    bool triangulate();
    // The point a point was merged into (itself when it was inserted; -1
    // when it could not be placed); point numbers.
    int duplicateOf(int v) const;
    bool isInserted(int v) const;

    // Makes the segment between points a and b a union of triangulation
    // edges and marks them as constraints. A vertex lying exactly on the
    // segment splits it there; a constraint edge the segment crosses is given
    // up (counted in lostConstraintEdges). Answers false when a piece could
    // not be enforced.
    bool insertConstraint(int a, int b);
    size_t lostConstraintEdges() const { return m_lost; }
    size_t failedCorridors() const { return m_failedCorridors; }

    // Finite triangles (counter-clockwise point-number triples).
    void finiteTriangles(std::vector<std::array<int, 3>>& out) const;
    // The triangle records; their corners are corner numbers.
    const LargeVector<Tri>& triangles() const { return m_tris; }
    // The point number of a corner number, and its plan position.
    int pointOf(int corner) const { return m_ext.empty() ? corner : m_ext[corner]; }
    double x(int corner) const { return m_p[corner].x; }
    double y(int corner) const { return m_p[corner].y; }
    bool isFinite(int t) const
    {
        const Tri& T = m_tris[static_cast<size_t>(t)];
        return T.alive && T.v[0] != kGhost && T.v[1] != kGhost && T.v[2] != kGhost;
    }
    // Flood fill of the finite triangles over edges that are not
    // constraints: region number per triangle (-1 for ghosts and dead slots).
    int regions(std::vector<int>& regionOf) const;

    // Whether the edge between corners u and v exists and is a constraint.
    bool isConstrainedEdge(int u, int v) const;
    // One triangle around corner v (finite or not), -1 when v has none.
    int triangleAt(int v) const { return m_vertexTri[v]; }

private:
    int orient(int a, int b, int c) const;
    int inCircle(int a, int b, int c, int d) const;
    bool conflicts(int t, int p) const;
    int locate(int p, int start);
    void insertPoint(int p, int start);
    int newTri(int a, int b, int c);
    void freeTri(int t);
    int edgeIndex(int t, int u, int v) const;
    int cornerOf(int point) const { return m_int.empty() ? point : m_int[point]; }
    void link(int t1, int i1, int t2, int i2);
    bool enforceSegment(int a, int b, int& reached);
    bool triangulatePseudoPolygon(int s, int t, const std::vector<int>& chain,
                                  std::vector<int>& created);
    void stitch(const std::vector<int>& created,
                const std::vector<std::array<int, 4>>& outer); // u, v, tri, edge
    void markConstraint(int t, int i);

    struct Plan {
        double x, y;
    };
    LargeVector<Plan> m_p;  // by point number until triangulate(), then by corner number
    LargeVector<int> m_ext; // corner number -> point number (empty: the same)
    LargeVector<int> m_int; // point number -> corner number (empty: the same)
    LargeVector<Tri> m_tris;
    std::vector<int> m_free;
    LargeVector<int> m_vertexTri;
    LargeVector<int> m_mergedInto;
    LargeVector<int> m_startAt; // scratch per vertex (+1 for the ghost)
    std::vector<int> m_stack, m_cavity;
    std::vector<std::array<int, 4>> m_border;
    uint32_t m_epoch = 0;
    int m_last = -1;
    size_t m_lost = 0;
    size_t m_failedCorridors = 0;
};

// Hilbert-curve order of plan points (indices into xs/ys).
void hilbertOrder(const std::vector<double>& xs, const std::vector<double>& ys,
                  std::vector<int>& order);

} // namespace QmdTriMesh
