// A closed, star-shaped solid of 10^4 triangles filled with tetrahedra by
// the kernel (CGeoMeshTetrahedron3d::set on library 0: the faces kept, no
// point added on them) against the tetgen program run with the same
// switches (-pYQ) on the same surface written as a .smesh file beforehand.
// Each repetition times both sides in turn; the program's time includes
// reading its input and writing its .node, .ele and .face files, ours the
// conversion into the kernel's tetrahedra. Both must fill the same volume
// (1e-9 relative); the tetrahedron counts are reported.
#include "CGeoMeshTetrahedron3d.h"
#include "CGeoMeshTrangular3d.h"

#include "bench_pairs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawn so that the
// child runs with the same environment.
extern char** environ;

using namespace Vask;

namespace {

// Poles plus rings of `around` points; 2 * around * (rings - 1) faces,
// turned outward.
struct Surface {
    std::vector<CGeoPoint3d> points;
    // Three consecutive zero-based indices into points per face, with no separators.
    std::vector<int> idx;
};

// Point 0 is the north pole, then come rings - 1 rings from north to south, and the south pole is
// last. With 51 and 100 this gives 1 + 50 * 100 + 1 = 5002 points and 2 * 100 * 50 = 10,000 faces.
Surface starShaped(int rings, int around)
{
    Surface s;
    auto radius = [](double th, double ph) {
        // The radius stays between 80 and 120, so each direction from the origin meets the surface
        // once. At both poles sin(3 th) vanishes, so the radius there does not depend on ph.
        return 100.0 * (1.0 + 0.2 * std::sin(3.0 * th) * std::cos(2.0 * ph));
    };
    auto at = [&](double th, double ph) {
        const double r = radius(th, ph);
        return CGeoPoint3d(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph),
                           r * std::cos(th));
    };
    s.points.push_back(at(0.0, 0.0));
    // The poles are left out of the rings, since there all points of a ring would coincide.
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < around; ++j)
            s.points.push_back(at(M_PI * i / rings, 2.0 * M_PI * j / around));
    s.points.push_back(at(M_PI, 0.0));
    const int south = static_cast<int>(s.points.size()) - 1;
    // Index of point j on ring i, counted from 1. The remainder closes the seam: with 100 points
    // around, ring(1, 100) is 1 again, the same as ring(1, 0).
    auto ring = [&](int i, int j) { return 1 + (i - 1) * around + (j % around); };
    for (int j = 0; j < around; ++j)
        s.idx.insert(s.idx.end(), {0, ring(1, j), ring(1, j + 1)});
    // Each four-sided patch between two rings is split along the same diagonal, so the two halves
    // share that edge and run along it in opposite directions, as a closed, consistently turned
    // surface needs.
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < around; ++j) {
            s.idx.insert(s.idx.end(), {ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            s.idx.insert(s.idx.end(), {ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
    // Here j + 1 comes before j, the reverse of the north cap, because outward is now downward.
    for (int j = 0; j < around; ++j)
        s.idx.insert(s.idx.end(), {south, ring(rings - 1, j + 1), ring(rings - 1, j)});
    return s;
}

void writeSmesh(const Surface& s, const std::string& path)
{
    std::ofstream out(path);
    // 17 significant digits bring a double back unchanged, so the program works on exactly the
    // kernel's points.
    out.precision(17);
    // Number of points, dimension, then no attributes and no boundary markers.
    out << s.points.size() << " 3 0 0\n";
    for (size_t i = 0; i < s.points.size(); ++i)
        out << i << ' ' << s.points[i].x << ' ' << s.points[i].y << ' ' << s.points[i].z << '\n';
    out << s.idx.size() / 3 << " 0\n";
    for (size_t f = 0; f < s.idx.size(); f += 3)
        out << "3 " << s.idx[f] << ' ' << s.idx[f + 1] << ' ' << s.idx[f + 2] << '\n';
    // No holes and no regions; the format expects both counts even when they are zero.
    out << "0\n0\n";
}

// The program's tetrahedra from its .ele and .node files: count and volume.
bool readResult(const std::string& stem, size_t& count, double& volume)
{
    std::ifstream nodes(stem + ".node"), ele(stem + ".ele");
    size_t np = 0, dim = 0, attrs = 0, marks = 0;
    if (!(nodes >> np >> dim >> attrs >> marks))
        return false;
    std::vector<double> xyz(3 * np);
    // Number of the first node in the file, subtracted from the corner numbers below, so files
    // counting from 0 or from 1 both work. Counting from 1, corner 5 starts at xyz[12].
    int first = 0;
    for (size_t i = 0; i < np; ++i) {
        int id = 0;
        nodes >> id >> xyz[3 * i] >> xyz[3 * i + 1] >> xyz[3 * i + 2];
        if (i == 0)
            first = id;
        // Attributes and markers have to be read past, or the next node's number would be taken
        // from the wrong column.
        for (size_t a = 0; a < attrs + marks; ++a) {
            double skip;
            nodes >> skip;
        }
    }
    size_t nt = 0, corners = 0, regions = 0;
    if (!(ele >> nt >> corners >> regions))
        return false;
    volume = 0.0;
    for (size_t t = 0; t < nt; ++t) {
        long id = 0;
        long v[4] = {0, 0, 0, 0};
        ele >> id >> v[0] >> v[1] >> v[2] >> v[3];
        // Passes over corners beyond the first four and the region attributes; with 4 corners and
        // no attributes it does nothing.
        for (size_t a = 4; a < corners + regions; ++a) {
            long skip;
            ele >> skip;
        }
        const double* p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = &xyz[3 * static_cast<size_t>(v[k] - first)];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double d[3] = {p[3][0] - p[0][0], p[3][1] - p[0][1], p[3][2] - p[0][2]};
        // A sixth of the triple product of the three edges from the first corner. The absolute
        // value makes the sum independent of the order in which corners are listed. Edges of
        // length 1 along the axes give 1/6.
        volume +=
            std::fabs(u[0] * (w[1] * d[2] - w[2] * d[1]) - u[1] * (w[0] * d[2] - w[2] * d[0]) +
                      u[2] * (w[0] * d[1] - w[1] * d[0])) /
            6.0;
    }
    count = nt;
    // A failed read leaves the stream in its failed state, so one test at the end catches an .ele
    // file that stops early or holds something other than numbers.
    return static_cast<bool>(ele);
}

// Returns elapsed seconds, or -1 when the program could not be started, was ended by a signal or
// gave a non-zero exit code. It uses wall time because a child's work does not show on this
// thread's processor clock.
double runProgram(const std::string& program, const std::string& input)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::string sw = "-pYQ";
    // posix_spawn takes pointers to non-const characters but leaves the strings unchanged. The
    // list must end with a null pointer.
    char* argv[] = {const_cast<char*>(program.c_str()), sw.data(), const_cast<char*>(input.c_str()),
                    nullptr};
    // Its progress lines go nowhere.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    // Waiting also collects the finished child, so no zombie processes pile up over the
    // repetitions.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void tetrahedralise(benchmark::State& state)
{
#ifndef VY_TETGEN_PROGRAM
    state.SkipWithError("the tetgen program was not found when this was built");
    for (auto _ : state) {
    }
#else
    const Surface s = starShaped(51, 100);
    const CGeoMeshTinSolid3d solid(s.points, s.idx, true);
    if (!solid.isValid()) {
        state.SkipWithError("the solid did not pass the self-check (no adapter?)");
        for (auto _ : state) {
        }
        return;
    }
    // mkdtemp writes the chosen name over the X characters, so this must be a modifiable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/tetra_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string input = std::string(dir) + "/solid.smesh";
    // Written once, before the loop: every repetition of the program reads the same file, and
    // writing it is not timed.
    writeSmesh(s, input);
    // The settings are global and shared with other kernel calls, so they are saved here and put
    // back after the loop.
    const CGeoTal saved = CGeoContext::gTal;
    CGeoContext::gTal.setAlgorithmLibrary(0);
    vybench::Pairs pairs;
    size_t ours = 0, peer = 0;
    double ourVolume = 0.0, peerVolume = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A new object per iteration, so each fill starts from nothing.
        CGeoMeshTetrahedron3d tets;
        const bool ok = tets.set(solid);
        const double mine =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Checks and volume sums come after the clock has been read, so they do not count against
        // the kernel.
        if (!ok)
            vybench::failLoudly("the kernel could not fill the solid");
        ours = tets.tetrahedra().size();
        ourVolume = tets.volume();
        const double theirs = runProgram(VY_TETGEN_PROGRAM, input);
        // Tetgen puts an iteration number into its output names, so solid.smesh yields
        // solid.1.node and solid.1.ele. The next repetition overwrites them.
        if (theirs < 0.0 || !readResult(std::string(dir) + "/solid.1", peer, peerVolume))
            vybench::failLoudly("the tetgen program failed");
        pairs.add(mine, theirs);
        // Written as "not within tolerance" so that a NaN volume fails as well. A volume of
        // 4,000,000 allows a difference of 0.004. The second test holds the kernel's result
        // against the volume enclosed by the input surface itself.
        if (!(std::fabs(ourVolume - peerVolume) <= 1e-9 * peerVolume) ||
            !(std::fabs(ourVolume - solid.volume()) <= 1e-9 * peerVolume))
            vybench::failLoudly("the volumes differ: " + std::to_string(ourVolume) + " and " +
                                std::to_string(peerVolume));
    }
    CGeoContext::gTal = saved;
    pairs.report(state, "ours", "tetgen", "ratio");
    state.counters["faces"] = static_cast<double>(s.idx.size() / 3);
    state.counters["ours_tets"] = static_cast<double>(ours);
    state.counters["tetgen_tets"] = static_cast<double>(peer);
    // With an error code remove_all reports failure without throwing, so a leftover folder does
    // not end the benchmark.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
#endif
}

} // namespace

VY_PAIRED_BENCHMARK(tetrahedralise, ->Iterations(5)->Unit(benchmark::kMillisecond));
