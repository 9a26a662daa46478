// Cold start to first frame: the viewer started on an STL file until it has
// drawn the model and quit, against osgviewer drawing one frame of the same
// file. Both are timed the same way: from the moment the process is started
// to its last buffer swap (the frame with the model), stamped inside the
// process by the preloaded swap clock on the same monotonic clock; the two
// take turns at going first. Counters: both times in milliseconds (medians)
// and the ratio (viewer / osgviewer): the median of each pair of runs' and
// that of the best runs. A run that fails or swaps no frame stops the benchmark. Needs an
// X server (the test run provides Xvfb).
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double runMs(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Milliseconds from starting the program to its last swap; -1 when it
// failed or swapped nothing.
double runToLastSwapMs(const std::vector<std::string>& args, std::vector<std::string> extraEnv)
{
    const std::string stamps = "/tmp/orvista-bench-" + std::to_string(getpid()) + "-swaps.txt";
    std::remove(stamps.c_str());
    extraEnv.push_back("LD_PRELOAD=" LUMEVAR_SWAP_CLOCK);
    extraEnv.push_back("LUMEVAR_SWAP_STAMPS=" + stamps);
    extraEnv.push_back("vblank_mode=0");
    const double start = monotonicSeconds();
    if (runMs(args, extraEnv) < 0)
        return -1;
    double last = -1;
    if (FILE* f = std::fopen(stamps.c_str(), "r")) {
        for (double s; std::fscanf(f, "%lf", &s) == 1;)
            last = s;
        std::fclose(f);
    }
    std::remove(stamps.c_str());
    return last < 0 ? -1 : 1000.0 * (last - start);
}

double runMs(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const auto& e : extraEnv)
        envStore.push_back(e);
    std::vector<char*> env;
    for (auto& e : envStore)
        env.push_back(&e[0]);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A run that takes longer than two minutes counts as failed.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(2000);
    }
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

const std::string& sampleFile(int segments)
{
    static std::string files[2];
    std::string& f = files[segments > 100];
    if (f.empty() || access(f.c_str(), R_OK) != 0) {
        f = "/tmp/orvista-bench-" + std::to_string(getpid()) + "-" + std::to_string(segments) +
            ".stl";
        runMs({SAMPLE_EXE, f, std::to_string(segments)});
    }
    return f;
}

void StartToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    // 96 segments: 9024 facets; 1000 segments: 998000 facets.
    const int segments = state.range(0) ? 1000 : 96;
    const std::string& file = sampleFile(segments);
    vybench::Pairs pairs;
    int turn = 0;
    for (auto _ : state) {
        double a = -1, b = -1;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (turn % 2 == 0))
                a = runToLastSwapMs(
                    {ORVISTA_EXE, file, "--quit-after-first-frame", "--size", "1024x768"},
                    {"XDG_CONFIG_HOME=/tmp/orvista-bench-config"});
            else
                // osgviewer without its triangle stripping and scene
                // optimiser, which take minutes on 10^6 facets; both programs
                // then draw the facets as read. Started on this file with a
                // frame count of 1, osgviewer ends without swapping a frame:
                // 2 lets it show its first one.
                b = runToLastSwapMs({"osgviewer", file, "-O", "noTriStripPolygons", "--window", "0",
                                     "0", "1024", "768"},
                                    {"OSG_RUN_FRAME_COUNT=2", "OSG_OPTIMIZER=OFF"});
        }
        ++turn;
        if (a < 0)
            vybench::failLoudly("Orvista failed or drew no frame");
        if (b < 0)
            vybench::failLoudly("osgviewer failed, is missing or drew no frame");
        pairs.add(a / 1000.0, b / 1000.0);
        state.SetIterationTime(a / 1000.0);
    }
    pairs.report(state, "orvista", "osgviewer");
    state.counters["facets"] = segments == 96 ? 9024 : 998000;
    // The model files are 0.5 and 50 MB: none is left behind.
    std::remove(file.c_str());
}

} // namespace

BENCHMARK(StartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
