// A closed mesh cut by a plane on exact side tests: both closed sides, or
// the mesh's section by the plane, each checked before it is given out.
#pragma once

#include "QuorrinSoup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorrin {

// Points and triangles over them (three numbers a face).
struct IndexedMesh {
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    bool empty() const { return idx.empty(); }
};

// The oriented plane through three points (its normal by the right hand).
struct PlanePoints {
    Point p0, p1, p2;
};

enum class PlaneCutResult {
    Done,     // both sides made, each closed, not self-crossing, outward
    AllAbove, // the plane leaves the mesh on one side (it may touch it)
    AllBelow,
    Unsound, // the sides would not be sound; nothing is given
};

// Splits the closed, outward, not self-crossing mesh given by welded points
// and faces. Vertices on the plane stay where they are; an edge crossing it
// is cut once for both its faces; faces lying in the plane go to the side
// they bound; each side is closed by the section, its holes kept. `above`
// takes the side the plane's normal faces.
PlaneCutResult splitByPlane(const std::vector<Point>& points,
                            const std::vector<std::array<std::size_t, 3>>& faces,
                            const PlanePoints& plane, IndexedMesh& above, IndexedMesh& below);

// The section of the same kind of mesh by the plane: the region of the plane
// inside the solid or bounded by its faces lying in the plane, outer
// boundaries with their holes, facing along the plane's normal. `region`
// numbers each face's connected region (0, 1, ...). False when the section
// could not be made soundly.
bool sectionByPlane(const std::vector<Point>& points,
                    const std::vector<std::array<std::size_t, 3>>& faces, const PlanePoints& plane,
                    IndexedMesh& section, std::vector<uint32_t>& region);

} // namespace quorrin
