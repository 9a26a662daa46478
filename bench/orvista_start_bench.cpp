// Cold start to first frame: the viewer started on an STL file until it has
// drawn the model and quit, against osgviewer drawing one frame of the same
// file. Needs an X server (the test run provides Xvfb). Counters: both times
// in milliseconds and their ratio (viewer / osgviewer, goal <= 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double runMs(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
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
    double orvistaTotal = 0, osgTotal = 0;
    for (auto _ : state) {
        double a = runMs({ORVISTA_EXE, file, "--quit-after-first-frame", "--size", "1024x768"},
                         {"XDG_CONFIG_HOME=/tmp/orvista-bench-config"});
        // osgviewer without its triangle stripping and scene optimiser, which
        // take minutes on 10^6 facets; both programs then draw the facets as read.
        double b = runMs(
            {"osgviewer", file, "-O", "noTriStripPolygons", "--window", "0", "0", "1024", "768"},
            {"OSG_RUN_FRAME_COUNT=1", "OSG_OPTIMIZER=OFF"});
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "Orvista failed" : "osgviewer failed or missing");
            return;
        }
        orvistaTotal += a;
        osgTotal += b;
        state.SetIterationTime(a / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["orvista_ms"] = orvistaTotal / n;
    state.counters["osgviewer_ms"] = osgTotal / n;
    state.counters["ratio"] = orvistaTotal / osgTotal;
    state.counters["facets"] = segments == 96 ? 9024 : 998000;
    // The model files are 0.5 and 50 MB: none is left behind.
    std::remove(file.c_str());
}

} // namespace

BENCHMARK(StartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
