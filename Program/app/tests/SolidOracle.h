#pragma once
// An independent check of solid booleans: CGAL's corefinement on the same
// triangles, kept in a translation unit of its own so that the window tests
// need not compile CGAL's headers.
#include <cstdint>
#include <vector>

namespace oracle {

// Triangles over points (x, y, z triples); coordinates are taken relative
// to `origin` so that survey coordinates keep their precision.
struct Soup {
    std::vector<double> xyz;
    std::vector<uint32_t> triangles;
};

enum class Boolean { Union, Difference, Intersection };

// The volume CGAL's corefine_and_compute_* gives for a op b; false when
// either soup is no closed, outward, non-crossing solid or CGAL cannot
// form the result.
bool BooleanVolume(const Soup& a, const Soup& b, Boolean op, const double origin[3],
                   double& volume);

// Whether the soup (duplicate points merged) is a closed solid bounding a
// positive volume without crossing itself; its volume when it is.
bool ClosedSolidVolume(const Soup& s, const double origin[3], double& volume);

} // namespace oracle
