// Inverse-distance weighting (power 2) over every sample.
#pragma once

#include "CInterpolationBase.h"

namespace Vask {

class STRANDEL_API CInterpolationIDW : public CInterpolationBase {
public:
    CInterpolationIDW() = default;
    explicit CInterpolationIDW(const std::vector<CGeoPoint3d>& samples);
    explicit CInterpolationIDW(const std::vector<CGeoAttributePoint3d>& samples);
    CInterpolationIDW(const CInterpolationIDW& other) = default;
    CInterpolationIDW& operator=(const CInterpolationIDW& other) = default;
    ~CInterpolationIDW() override;

    // The attribute at the point's position. With no samples the point is
    // left as it was (there is nothing to weight).
    void calculation(CGeoAttributePoint3d& p) const;
    // Interpolates with the point's z as attribute and writes the result to z.
    void calculation(CGeoPoint3d& p) const;
    // Every point of a list, side by side on OpenMP threads; each point is
    // computed alone over the samples in their stored order, so the results
    // are the same bits on any thread count.
    void calculation(std::vector<CGeoAttributePoint3d>& points) const;
    void calculation(std::vector<CGeoPoint3d>& points) const;
};

} // namespace Vask
