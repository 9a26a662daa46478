// Rebuilding a body's surface as the program's command does it, against
// CGAL's isotropic_remeshing on the same triangles, all sides timed alike
// in one run (processor time of the thread; the adapter works on it) and
// taking turns going first: a closed body of about 2 x 10^5 triangles (a
// sphere of stacks and slices, at survey coordinates) is remeshed to its
// mean edge length in three passes with one relaxation step each. Ours
// builds the kernel's solid with its self-check and remeshes through the
// adapter, which self-checks the remeshed mesh while it holds it and hands
// it back as lists; the peer builds a surface mesh and remeshes it.
// "rebuild_ratio" = ours over bare CGAL. Two more CGAL sides make the
// checks before and after that the command must make (the body and its
// result free of crossing faces, closed, bounding a volume outwards):
// "checked_cgal_ms" compiled as this benchmark is (CGAL's preconditions
// off; "over_checked_ratio_median" = ours over it), and
// "checked_pre_cgal_ms" from a library compiled with the adapter's own
// definitions (CGAL's preconditions on, as the adapter must keep them;
// "over_checked_pre_ratio" = ours over it), which is the floor for the
// command's work. Every run compares the results: triangle counts within
// 5 %, every result closed, volumes within 0.5 % of bare CGAL's.
// A smoke run (--benchmark_min_time given) uses a fiftieth of the size.
#include "bench_pairs.h"
#include "orvista_surface_rebuild_cgal.h"

#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangle3d.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using rebuildbench::Outcome;
using rebuildbench::Soup;

int gSlices = 400, gStacks = 250; // 2 * 400 * 249 = 199,200 triangles

// A closed sphere of radius 50 about (500100, 3500100, 80), faces outward.
Soup sphere()
{
    Soup s;
    const double cx = 500100, cy = 3500100, cz = 80, r = 50, pi = std::acos(-1.0);
    s.points.push_back({cx, cy, cz + r});
    for (int i = 1; i < gStacks; ++i) {
        const double phi = pi * i / gStacks;
        for (int j = 0; j < gSlices; ++j) {
            const double theta = 2 * pi * j / gSlices;
            s.points.push_back({cx + r * std::sin(phi) * std::cos(theta),
                                cy + r * std::sin(phi) * std::sin(theta), cz + r * std::cos(phi)});
        }
    }
    s.points.push_back({cx, cy, cz - r});
    const size_t bottom = s.points.size() - 1;
    auto at = [](int ring, int j) { return 1 + static_cast<size_t>(ring) * gSlices + j % gSlices; };
    for (int j = 0; j < gSlices; ++j)
        s.faces.push_back({0, at(0, j), at(0, j + 1)});
    for (int i = 0; i + 1 < gStacks - 1; ++i)
        for (int j = 0; j < gSlices; ++j) {
            s.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (int j = 0; j < gSlices; ++j)
        s.faces.push_back({bottom, at(gStacks - 2, j + 1), at(gStacks - 2, j)});
    return s;
}

double meanEdge(const Soup& s)
{
    double sum = 0;
    for (const auto& f : s.faces)
        for (int k = 0; k < 3; ++k) {
            const auto& a = s.points[f[k]];
            const auto& b = s.points[f[(k + 1) % 3]];
            sum += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                             (a[2] - b[2]) * (a[2] - b[2]));
        }
    return sum / (3.0 * s.faces.size());
}

// The command's steps on one body, timed into `seconds`; the outcome's
// triangle count is 0 when the body kept its mesh.
Outcome ours(const Soup& s, double target, double& seconds)
{
    const double t0 = rebuildbench::cpuSeconds();
    std::vector<Vask::CGeoTriangle3d> tris;
    tris.reserve(s.faces.size());
    for (const auto& f : s.faces) {
        const auto &a = s.points[f[0]], &b = s.points[f[1]], &c = s.points[f[2]];
        tris.emplace_back(Vask::CGeoPoint3d(a[0], a[1], a[2]), Vask::CGeoPoint3d(b[0], b[1], b[2]),
                          Vask::CGeoPoint3d(c[0], c[1], c[2]));
    }
    Vask::CGeoMeshTinSolid3d solid(tris, true);
    std::vector<double> coords;
    std::vector<uint64_t> corners;
    if (!solid.isValid() || !solid.isotropicRemeshing(target, {}, {}, {}, 3.0, 1.0, std::sqrt(2.0),
                                                      false, coords, corners)) {
        seconds = rebuildbench::cpuSeconds() - t0;
        return Outcome();
    }
    // The entity's points: every triangle with corners of its own.
    std::vector<std::array<double, 3>> points;
    points.reserve(corners.size());
    for (uint64_t c : corners)
        points.push_back({coords[3 * c], coords[3 * c + 1], coords[3 * c + 2]});
    seconds = rebuildbench::cpuSeconds() - t0;
    // Compared on the remeshed lists, whose corners are shared.
    std::vector<std::array<double, 3>> shared(coords.size() / 3);
    for (size_t i = 0; i < shared.size(); ++i)
        shared[i] = {coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]};
    std::vector<std::array<uint64_t, 3>> triples(corners.size() / 3);
    for (size_t i = 0; i < triples.size(); ++i)
        triples[i] = {corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]};
    return rebuildbench::outcomeOf(shared, triples);
}

// Every result against bare CGAL's; stops the run when one differs.
void compare(const char* side, const Outcome& o, const Outcome& bare)
{
    const std::string who = side;
    if (o.triangles == 0)
        vybench::failLoudly(who + " kept the old mesh (is the adapter beside the program?)");
    if (!o.closed)
        vybench::failLoudly(who + ": the result is not closed");
    if (std::abs(double(o.triangles) - double(bare.triangles)) > 0.05 * double(bare.triangles))
        vybench::failLoudly(who + ": " + std::to_string(o.triangles) + " triangles, bare CGAL " +
                            std::to_string(bare.triangles));
    if (!(std::abs(o.volume - bare.volume) <= 0.005 * std::abs(bare.volume)))
        vybench::failLoudly(who + ": volume " + std::to_string(o.volume) + ", bare CGAL " +
                            std::to_string(bare.volume));
}

void BM_SurfaceRebuildVsCgalRemeshing(benchmark::State& state)
{
    const Soup s = sphere();
    const double target = meanEdge(s);
    vybench::Pairs pairs, floors, preFloors;
    int turn = 0;
    for (auto _ : state) {
        // The four sides in turn, each going first once in four runs.
        double t[4] = {0, 0, 0, 0};
        Outcome o[4];
        for (int k = 0; k < 4; ++k) {
            switch ((turn + k) % 4) {
            case 0:
                o[0] = ours(s, target, t[0]);
                break;
            case 1:
                o[1] = rebuildbench::remeshWithCgal(s, target, false, t[1]);
                break;
            case 2:
                o[2] = rebuildbench::remeshWithCgal(s, target, true, t[2]);
                break;
            default:
                o[3] = rebuildbench::remeshWithPreconditionedCgal(s, target, t[3]);
                break;
            }
        }
        ++turn;
        if (o[1].triangles == 0 || !o[1].closed)
            vybench::failLoudly("bare CGAL gave no closed result");
        // The checks and CGAL's preconditions change nothing of CGAL's
        // result.
        if (o[2].triangles != o[1].triangles || o[3].triangles != o[1].triangles)
            vybench::failLoudly("the checked remeshings gave " + std::to_string(o[2].triangles) +
                                " and " + std::to_string(o[3].triangles) +
                                " triangles, the plain one " + std::to_string(o[1].triangles));
        compare("ours", o[0], o[1]);
        compare("checked CGAL", o[2], o[1]);
        compare("checked CGAL with preconditions", o[3], o[1]);
        pairs.add(t[0], t[1]);
        floors.add(t[0], t[2]);
        preFloors.add(t[0], t[3]);
        state.counters["triangles"] = double(s.faces.size());
        state.counters["result_triangles"] = double(o[0].triangles);
        state.counters["cgal_result_triangles"] = double(o[1].triangles);
        state.counters["result_volume"] = o[0].volume;
        state.counters["cgal_result_volume"] = o[1].volume;
    }
    pairs.report(state, "rebuild", "cgal", "rebuild_ratio");
    state.counters["checked_cgal_ms"] = 1e3 * floors.peerMedian();
    state.counters["over_checked_ratio_median"] = floors.ratioMedian();
    state.counters["checked_pre_cgal_ms"] = 1e3 * preFloors.peerMedian();
    state.counters["over_checked_pre_ratio_min"] = preFloors.ratioMin();
    state.counters["over_checked_pre_ratio_median"] = preFloors.ratioMedian();
}

} // namespace

VY_PAIRED_BENCHMARK(
    BM_SurfaceRebuildVsCgalRemeshing, ->Unit(benchmark::kMillisecond)->Iterations(4));

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gSlices = 56;
            gStacks = 36;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
