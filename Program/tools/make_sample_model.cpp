// Writes the sample model the run script opens: a closed, rounded block of
// ground (a squashed sphere with a wavy top) as a coloured binary STL.
//   OrvistaSampleModel <out.stl> [facets-per-ring]
#include "orvista/StlReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.stl> [segments]\n", argv[0]);
        return 2;
    }
    const int segments = argc > 2 ? std::max(8, std::atoi(argv[2])) : 96;
    const int rings = segments / 2;
    const double pi = 3.14159265358979323846;
    auto point = [&](int ring, int seg, float* out) {
        double theta = pi * ring / rings; // 0 at the top pole
        double phi = 2.0 * pi * (seg % segments) / segments;
        double r = 40.0 * (1.0 + 0.08 * std::sin(3 * phi) * std::sin(theta) * std::sin(theta));
        double z = 18.0 * std::cos(theta);
        if (z > 0)
            z *= 1.0 + 0.15 * std::cos(2 * phi);
        out[0] = static_cast<float>(r * std::sin(theta) * std::cos(phi));
        out[1] = static_cast<float>(r * std::sin(theta) * std::sin(phi) * 0.8);
        out[2] = static_cast<float>(z);
    };
    std::vector<float> v;
    v.reserve(static_cast<size_t>(rings) * segments * 18);
    for (int ring = 0; ring < rings; ++ring) {
        for (int seg = 0; seg < segments; ++seg) {
            float a[3], b[3], c[3], d[3];
            point(ring, seg, a);
            point(ring + 1, seg, b);
            point(ring + 1, seg + 1, c);
            point(ring, seg + 1, d);
            if (ring != 0)
                v.insert(v.end(), {a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]});
            if (ring != rings - 1)
                v.insert(v.end(), {d[0], d[1], d[2], b[0], b[1], b[2], c[0], c[1], c[2]});
        }
    }
    // Clay orange: red 230, green 120, blue 40 (red in the low byte).
    const uint32_t colour = 230u | 120u << 8 | 40u << 16;
    if (!orvista::stl::WriteStlBinary(argv[1], v, colour)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu facets\n", argv[1], v.size() / 9);
    return 0;
}
