// Multiquadric radial-basis interpolation, phi(r) = sqrt(r^2 + 1), over the
// neighbours of each query point, in plan.
#pragma once

#include "CInterpolationBase.h"

namespace Vask {

class STRANDEL_API CInterpolationRBF : public CInterpolationBase {
public:
    CInterpolationRBF();
    explicit CInterpolationRBF(const std::vector<CGeoPoint3d>& samples);
    explicit CInterpolationRBF(const std::vector<CGeoAttributePoint3d>& samples);
    CInterpolationRBF(const CInterpolationRBF& other) = default;
    CInterpolationRBF& operator=(const CInterpolationRBF& other) = default;
    ~CInterpolationRBF() override;

    // No samples, or a singular system: the point is left as it was.
    void calculation(CGeoAttributePoint3d& p) const;
    void calculation(CGeoPoint3d& p) const;
    void calculation(std::vector<CGeoAttributePoint3d>& points) const;
    void calculation(std::vector<CGeoPoint3d>& points) const;

private:
    bool calculationMatrix(const std::vector<CGeoAttributePoint3d>& neighbours,
                           double* weights) const;
};

} // namespace Vask
