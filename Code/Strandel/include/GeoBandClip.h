// Value-band clipping of a triangle whose corners carry scalar values (the
// colour bands of a value ribbon).
#pragma once

#include "StrandelExport.h"

namespace Vask {

// The point where the value reaches `level` along corner i -> corner j, and
// its parameter t there (0 with the point at corner i when both values are
// equal).
STRANDEL_API double interpolateAtValue(const double x[3], const double y[3], const double z[3],
                                       const double v[3], double level, int i, int j, double& px,
                                       double& py, double& pz);

// The part of the triangle whose interpolated value lies in [lower, upper]
// as a polygon of up to five corners with their values, turning the same way
// as the triangle; answers the corner count (0 when the band misses it). The
// output arrays hold exactly five entries.
STRANDEL_API int clipTriangleToBand(const double x[3], const double y[3], const double z[3],
                                    const double v[3], double lower, double upper,
                                    double (&outX)[5], double (&outY)[5], double (&outZ)[5],
                                    double (&outV)[5]);

} // namespace Vask
