#pragma once
// An axis-aligned box in double precision, as placement measures models.
#include <algorithm>
#include <array>

namespace orvista {

struct Box3 {
    std::array<double, 3> min{{0, 0, 0}}, max{{1, 1, 1}};
    bool valid = false; // false: nothing was added yet
    std::array<double, 3> centre() const
    {
        return {{(min[0] + max[0]) * 0.5, (min[1] + max[1]) * 0.5, (min[2] + max[2]) * 0.5}};
    }
    void add(const double* p)
    {
        for (int k = 0; k < 3; ++k) {
            min[k] = valid ? std::min(min[k], p[k]) : p[k];
            max[k] = valid ? std::max(max[k], p[k]) : p[k];
        }
        valid = true;
    }
    void add(const Box3& other)
    {
        if (!other.valid)
            return;
        add(other.min.data());
        add(other.max.data());
    }
};

} // namespace orvista
