// CGAL's checked remeshing of the surface rebuild benchmark, built as a
// library of its own with the algorithm adapter's compile definitions
// (CGAL's preconditions on, its assertions off) and hidden symbols, so that
// its CGAL code is never merged with the benchmark's, which is compiled
// with CGAL's checks off.
#include "orvista_surface_rebuild_cgal.h"

#ifndef CGAL_DEBUG
#error "the reference must be compiled as the adapter is, with CGAL's preconditions on"
#endif

namespace rebuildbench {

Outcome remeshWithPreconditionedCgal(const Soup& s, double target, double& seconds)
{
    return remeshWithCgal(s, target, true, seconds);
}

} // namespace rebuildbench
