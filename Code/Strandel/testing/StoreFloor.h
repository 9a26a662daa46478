#pragma once
// The least a run into the mesh engine's store can cost, for the engine's
// benchmark: CGAL's constrained Delaunay triangulation of the points with
// their heights, then the store's own vertex, edge and triangle records
// (each kind in one block of the right size, backed at once) filled from it
// in one pass over its vertices and one over its faces, the ends of each
// edge in the store's tolerant order, each vertex's triangle set filled. It
// leaves out what the store does beyond that (merging near points, the
// vertex and triangle orders).
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "CGeoPoint3d.h"

namespace strandeltest {

class StoreFloor {
public:
    StoreFloor();
    ~StoreFloor();
    StoreFloor(const StoreFloor&) = delete;
    StoreFloor& operator=(const StoreFloor&) = delete;

    // Triangulates the points and fills the records from the triangulation,
    // calling `filling` between the two steps. False when a block ran out.
    // The triangulation and its input stay until dropTriangulation(), so
    // that a caller timing the run does not time their release.
    bool run(const std::vector<Vask::CGeoPoint3d>& points, const std::function<void()>& filling);
    void dropTriangulation();

    size_t vertices() const;
    size_t triangles() const;
    size_t edges() const;
    // The records are linked as the store links them: every triangle is in
    // its corners' triangle sets and named by each of its edges, which join
    // its corners in the tolerant order; every edge is used.
    bool linksHold() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace strandeltest
