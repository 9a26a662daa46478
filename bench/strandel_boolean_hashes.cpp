// Prints, for a fixed set of solid pairs, a hash of what the engine's solid
// booleans write back (every point's bits and every index triple, in order)
// with the answer and the mesh's validity flag: one line per pair and
// operation. Run on two builds and compare the output to see that a change
// left the results bit for bit as they were. With "large" it adds the
// benchmark's pairs of about 3 x 10^5 triangles each.
#include "CGeoMeshTrangular3d.h"
#include "StrandelTesting.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using strandeltest::TestMesh;
using Vask::CGeoPoint3d;

uint64_t mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0x100000001b3ULL;
}

uint64_t bitsOf(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

uint64_t hashOf(const Vask::CGeoMeshTrangular3d& mesh, size_t& triangles)
{
    Vask::CGeoTriangleTopology topo;
    mesh.get(topo);
    uint64_t h = 14695981039346656037ULL;
    for (const CGeoPoint3d& p : topo.points())
        h = mix(mix(mix(h, bitsOf(p.x)), bitsOf(p.y)), bitsOf(p.z));
    for (const std::vector<int>& t : topo.indexs())
        for (int i : t)
            h = mix(h, static_cast<uint64_t>(static_cast<int64_t>(i)));
    triangles = topo.indexs().size();
    return h;
}

struct Pair {
    std::string name;
    TestMesh a, b;
};

} // namespace

int main(int argc, char** argv)
{
    const bool large = argc > 1 && std::strcmp(argv[1], "large") == 0;
    const double e = 5e5, n = 3e6;
    std::vector<Pair> pairs;
    const TestMesh s1 = strandeltest::icosphere({0, 0, 0}, 1.0, 4);
    const TestMesh s2 = strandeltest::icosphere({0.5, 0.3, 0.2}, 0.8, 4);
    const TestMesh b1 = strandeltest::gridBox({0, 0, 0}, {1, 1, 1}, 20);
    const TestMesh b2 = strandeltest::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, 20);
    pairs.push_back({"spheres", s1, s2});
    pairs.push_back({"layered boxes", b1, b2});
    pairs.push_back({"spheres at survey coordinates", s1.moved(e, n, 100), s2.moved(e, n, 100)});
    pairs.push_back(
        {"layered boxes at survey coordinates", b1.moved(e, n, 100), b2.moved(e, n, 100)});
    pairs.push_back(
        {"boxes on one base plane", b1, strandeltest::gridBox({0.4, 0.2, 0}, {1.5, 0.8, 0.6}, 13)});
    pairs.push_back(
        {"boxes face to face", b1, strandeltest::gridBox({1, 0.2, 0.1}, {2, 0.7, 0.9}, 9)});
    pairs.push_back({"sphere inside sphere", s1, strandeltest::icosphere({0.1, 0, 0}, 0.5, 3)});
    pairs.push_back({"disjoint spheres", s1, strandeltest::icosphere({3, 0, 0}, 1.0, 3)});
    if (large) {
        pairs.push_back({"large spheres", strandeltest::icosphere({0, 0, 0}, 1.0, 7),
                         strandeltest::icosphere({0.5, 0.3, 0.2}, 0.8, 7)});
        pairs.push_back({"large layered boxes", strandeltest::gridBox({0, 0, 0}, {1, 1, 1}, 160),
                         strandeltest::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, 160)});
    }
    static const char* kOps[3] = {"union", "intersection", "difference"};
    for (const Pair& p : pairs) {
        const Vask::CGeoMeshTinSolid3d ma(p.a.topology(), true), mb(p.b.topology(), true);
        for (int op = 0; op < 3; ++op) {
            Vask::CGeoMeshTinSolid3d work(ma);
            const bool ok = strandeltest::engineSolidBoolean(work, mb, op);
            size_t triangles = 0;
            const uint64_t h = hashOf(work, triangles);
            std::printf("%-36s %-12s ok %d valid %d triangles %zu hash %016llx\n", p.name.c_str(),
                        kOps[op], ok ? 1 : 0, work.isValid() ? 1 : 0, triangles,
                        static_cast<unsigned long long>(h));
        }
    }
    return 0;
}
