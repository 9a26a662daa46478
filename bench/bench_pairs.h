// Paired timings of two sides of a benchmark, taken in turns within one run:
// each repetition times ours and the peer on the same data. The median ratio
// is the median of the ratios of the repetitions, so a load that changes
// during the run weighs on both sides alike; the minimum ratio is that of
// each side's best time, which a pass cut short by another program cannot
// spoil. A result check that fails stops the program with a message
// and a failing exit status: a ratio of two different results means nothing.
//
// A paired benchmark registered with VY_PAIRED_BENCHMARK runs twice: on all
// the processors the process may use, and again in a row named
// "<name>/cores:2/..." with every thread of the process held to the first two
// of them and OpenMP teams of two threads, as on a machine with two cores.
#pragma once

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vybench {

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

inline double minOf(const std::vector<double>& values)
{
    return values.empty() ? -1.0 : *std::min_element(values.begin(), values.end());
}

// Seconds of ours and of the peer, one pair per repetition.
class Pairs {
public:
    void add(double ours, double peer)
    {
        ours_.push_back(ours);
        peer_.push_back(peer);
        if (ours > 0.0 && peer > 0.0)
            ratios_.push_back(ours / peer);
    }
    size_t size() const { return ratios_.size(); }
    double ratioMin() const
    {
        return oursMin() > 0.0 && peerMin() > 0.0 ? oursMin() / peerMin() : -1.0;
    }
    double ratioMedian() const { return medianOf(ratios_); }
    double oursMedian() const { return medianOf(ours_); }
    double peerMedian() const { return medianOf(peer_); }
    double oursMin() const { return minOf(ours_); }
    double peerMin() const { return minOf(peer_); }

    // Counters "<name>_ms" (ours, median), "<peer>_ms" (median) and
    // "<ratio>_min", "<ratio>_median" over the repetitions; `scale` turns
    // seconds into the unit named by `unit`.
    void report(benchmark::State& state, const std::string& name, const std::string& peer,
                const std::string& ratio = "ratio", double scale = 1e3,
                const std::string& unit = "_ms") const
    {
        state.counters[name + unit] = scale * oursMedian();
        state.counters[peer + unit] = scale * peerMedian();
        state.counters[ratio + "_min"] = ratioMin();
        state.counters[ratio + "_median"] = ratioMedian();
    }

private:
    std::vector<double> ours_, peer_, ratios_;
};

// Runs the sides of one repetition in turns: in their order on even
// repetitions and in reverse on odd ones, so no side always goes first.
template <typename Side, typename Times>
void runInTurns(const std::vector<Side>& sides, int rep, Times& times)
{
    if (rep % 2 == 0)
        for (const Side& side : sides)
            side(times);
    else
        for (auto it = sides.rbegin(); it != sides.rend(); ++it)
            (*it)(times);
}

// Stops the run: the two sides' results differ (or one side failed), so no
// figure of this benchmark may be read.
[[noreturn]] inline void failLoudly(const std::string& what)
{
    std::fprintf(stderr, "\n*** BENCHMARK RESULTS DIFFER: %s\n", what.c_str());
    std::fflush(stderr);
    std::exit(2);
}

// A generated input kept in /tmp between runs under a name that says what
// it holds: written when missing, to a name of this process's own and then
// renamed into place, so that runs side by side never read one another's
// half-written file. write(path) answers whether it wrote the file.
template <typename Write> bool cachedInput(const std::string& path, Write write)
{
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    const std::string part = path + "." + std::to_string(::getpid()) + ".part";
    if (!write(part) || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

// R's gstat as a peer, run only with VY_BENCH_GSTAT=1 and gstat installed
// (the benchmark is skipped with a message otherwise). write(dir) puts the
// data into a fresh temporary folder and answers the R lines that work on it
// and leave the timed part in `el`; the seconds R measured become the
// counter. The folder is removed afterwards.
template <typename Write>
void runGstatPeer(benchmark::State& state, const char* counter, Write write)
{
    const char* on = std::getenv("VY_BENCH_GSTAT");
    if (!on || std::string(on) != "1" ||
        std::system("Rscript -e 'suppressMessages(library(gstat))' >/dev/null 2>&1") != 0) {
        state.SkipWithError("set VY_BENCH_GSTAT=1 with R's gstat installed to time the peer");
        for (auto _ : state) {
        }
        return;
    }
    char dir[] = "/tmp/gstat_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string d = dir;
    const std::string body = write(d);
    if (FILE* f = std::fopen((d + "/run.R").c_str(), "w")) {
        std::fprintf(f,
                     "suppressMessages({library(gstat); library(sp)})\n%s\n"
                     "cat(el, file = '%s/time.txt')\n",
                     body.c_str(), d.c_str());
        std::fclose(f);
    }
    double seconds = 0;
    for (auto _ : state) {
        std::system(("Rscript '" + d + "/run.R' >/dev/null 2>&1").c_str());
        if (FILE* f = std::fopen((d + "/time.txt").c_str(), "r")) {
            if (std::fscanf(f, "%lf", &seconds) != 1)
                seconds = 0;
            std::fclose(f);
        }
    }
    state.counters[counter] = seconds;
    std::system(("rm -rf '" + d + "'").c_str());
}

// The ids of the process's threads.
inline std::vector<pid_t> threadsOfThisProcess()
{
    std::vector<pid_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
        closedir(dir);
    }
    return ids;
}

// While it lives, every thread of the process (those there now and those
// they start) runs on the first two processors the process may use, and
// OpenMP loops started from this thread use teams of two. The destructor
// gives every thread the processors the process had before, and OpenMP its
// former team size. The OpenMP run time is looked up when the program runs,
// so programs without it hold their threads all the same.
class TwoCores {
public:
    // Whether a TwoCores lives now: figures one row leaves for another to
    // compare with are kept apart for the two passes.
    static bool& held()
    {
        static bool now = false;
        return now;
    }

    TwoCores()
    {
        held() = true;
        CPU_ZERO(&before_);
        if (sched_getaffinity(0, sizeof(before_), &before_) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0; cpu < CPU_SETSIZE && count_ < 2; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &two);
                ++count_;
            }
        held_ = true;
        holdAll(two);
        if (auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_threads")))
            ompBefore_ = get();
        setOmpThreads(count_);
    }
    ~TwoCores()
    {
        held() = false;
        if (!held_)
            return;
        holdAll(before_);
        if (ompBefore_ > 0)
            setOmpThreads(ompBefore_);
    }
    TwoCores(const TwoCores&) = delete;
    TwoCores& operator=(const TwoCores&) = delete;

    // The processors the threads are held to: 2, or 1 on a one-processor
    // allowance, 0 when the allowance could not be read (nothing is held).
    int processors() const { return count_; }

private:
    static void holdAll(const cpu_set_t& set)
    {
        // Twice: a thread started while the first pass ran took its
        // creator's processors, which the second pass sets as well.
        for (int pass = 0; pass < 2; ++pass)
            for (pid_t id : threadsOfThisProcess())
                sched_setaffinity(id, sizeof(set), &set);
    }
    static void setOmpThreads(int n)
    {
        if (auto set = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
            set(n);
    }

    cpu_set_t before_;
    int count_ = 0;
    int ompBefore_ = 0;
    bool held_ = false;
};

// Runs `fn(state)` with the process held to two processors; counter
// "cores" gives how many it had.
template <typename Fn> void runOnTwoCores(benchmark::State& state, const Fn& fn)
{
    TwoCores held;
    fn(state);
    state.counters["cores"] = held.processors();
}

template <void (*Fn)(benchmark::State&)> void onTwoCores(benchmark::State& state)
{
    runOnTwoCores(state, Fn);
}

// VY_PAIRED_BENCHMARK for a benchmark registered while the program runs
// (a name or a function made then): `name` on all processors and
// "<name>/cores:2" on two, each given the same settings by
// `settings(benchmark::internal::Benchmark*)`.
template <typename Fn, typename Settings>
void registerPaired(const std::string& name, Fn fn, Settings settings)
{
    settings(benchmark::RegisterBenchmark(name.c_str(), fn));
    settings(benchmark::RegisterBenchmark(
        (name + "/cores:2").c_str(), [fn](benchmark::State& state) { runOnTwoCores(state, fn); }));
}

// A reproducible shuffle: the same permutation of 0 .. n-1 for the same n and
// seed on every machine and library (splitmix64 drives a Fisher-Yates shuffle).
inline std::vector<uint32_t> shuffledOrder(size_t n, uint64_t seed = 0x5eed)
{
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    uint64_t state = seed;
    auto next = [&state] {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    for (size_t i = n; i > 1; --i)
        std::swap(order[i - 1], order[static_cast<size_t>(next() % i)]);
    return order;
}

// A triangle soup (three corners a triangle, in order) with its triangles
// in a shuffled order and each triangle's corners turned by 0, 1 or 2 places
// (which keeps its facing): the same triangles as a file written in another
// order gives them.
template <class Corner> void shuffleSoup(std::vector<Corner>& corners, uint64_t seed = 0x5eed)
{
    const size_t triangles = corners.size() / 3;
    const std::vector<uint32_t> order = shuffledOrder(triangles, seed);
    std::vector<Corner> out;
    out.reserve(corners.size());
    for (size_t t = 0; t < triangles; ++t) {
        const size_t from = 3 * static_cast<size_t>(order[t]);
        const size_t turn = order[t] % 3;
        for (size_t k = 0; k < 3; ++k)
            out.push_back(corners[from + (k + turn) % 3]);
    }
    corners.swap(out);
}

// An indexed mesh with its points and its triangles each in a shuffled
// order (corner indices follow the points; each triangle's corners are
// turned as in shuffleSoup). `corner(triangle, k)` gives a reference to
// corner k (0 .. 2) of a triangle.
template <class Point, class Triangle, class CornerOf>
void shuffleMesh(std::vector<Point>& points, std::vector<Triangle>& triangles, CornerOf corner,
                 uint64_t seed = 0x5eed)
{
    const std::vector<uint32_t> pointOrder = shuffledOrder(points.size(), seed ^ 0x9017);
    std::vector<uint32_t> newIndex(points.size());
    std::vector<Point> movedPoints;
    movedPoints.reserve(points.size());
    for (size_t i = 0; i < pointOrder.size(); ++i) {
        movedPoints.push_back(points[pointOrder[i]]);
        newIndex[pointOrder[i]] = static_cast<uint32_t>(i);
    }
    points.swap(movedPoints);
    const std::vector<uint32_t> order = shuffledOrder(triangles.size(), seed);
    std::vector<Triangle> moved;
    moved.reserve(triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        Triangle from = triangles[order[t]];
        Triangle to = from;
        const size_t turn = order[t] % 3;
        for (size_t k = 0; k < 3; ++k)
            corner(to, k) = static_cast<std::decay_t<decltype(corner(to, k))>>(
                newIndex[static_cast<size_t>(corner(from, (k + turn) % 3))]);
        moved.push_back(to);
    }
    triangles.swap(moved);
}

} // namespace vybench

// Registers a paired benchmark twice, on all processors and on two (the
// row "<fn>/cores:2/..."), with the same settings, given as the chain that
// would follow BENCHMARK(fn):
//   VY_PAIRED_BENCHMARK(BM_Weld, ->Arg(708)->UseManualTime());
#define VY_PAIRED_BENCHMARK(fn, ...)                                                               \
    BENCHMARK(fn) __VA_ARGS__;                                                                     \
    BENCHMARK_PRIVATE_DECLARE(_vy_two_cores_) =                                                    \
        ::benchmark::RegisterBenchmark(#fn "/cores:2", &::vybench::onTwoCores<fn>) __VA_ARGS__
