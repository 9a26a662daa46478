// A geology model of 4x10^6 triangles (the synthetic survey model and 200
// bodies of 2x10^4 triangles each) opened in the program's window, as
// 文件 > 打开 opens it, until the view has drawn its first frame with the
// model. The goal: the first frame within 8 s on two cores, and a window
// that never freezes meanwhile.
//
// Each run is a fresh process (this program started again as a probe) so
// that no run inherits the heap or the caches of the one before: the probe
// starts the program, opens the model and reports
//   open_ms   from the open until the first frame with the model,
//   read_ms   from the open until the open returned (the model is in the
//             database and the tree, the scene is not drawn yet),
//   gap_ms    the longest time between two turns of the window's event
//             loop during the open (a heartbeat timer of 5 ms notes every
//             turn, also those of loops nested in the load),
//   turns     the heartbeats during the open,
//   next_ms   one more frame of the same scene, drawn after the first: what
//             a frame costs once the scene is on the graphics side. The view
//             draws on the window's thread, so no load can keep its event
//             loop turning while a frame of the whole model is drawn: this
//             is the floor of gap_ms, and gap_over_frame (gap_ms / next_ms
//             of each run) is how far the longest gap lies above it.
// The probes run on the processors the benchmark runs on: the row
// OpenToFirstFrame on all of them, the row OpenToFirstFrame/cores:2 on the
// first two (run the benchmark under taskset -c X,Y to choose them); the
// counters give min and median of each figure ("<name>_min", "_median").
// Needs an X display (Xvfb).
// ORV_GEO_OPEN_SMALL opens a small model (the smoke run);
// ORV_GEO_OPEN_BODIES and ORV_GEO_OPEN_TRIANGLES set another size.
#include "bench_pairs.h"

#include "Document.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "orvista_bench_program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

bool small() { return std::getenv("ORV_GEO_OPEN_SMALL") != nullptr; }

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

GeoFixtureOptions modelOptions()
{
    GeoFixtureOptions o;
    o.extraBodies = envInt("ORV_GEO_OPEN_BODIES", small() ? 8 : 200);
    o.bodyTriangles = envInt("ORV_GEO_OPEN_TRIANGLES", small() ? 2000 : 20000);
    return o;
}

// ---- the probe: one open in a fresh process ------------------------------------------

void Probe(benchmark::State& state)
{
    const char* model = std::getenv("ORV_GEO_OPEN_PROBE");
    const char* out = std::getenv("ORV_GEO_OPEN_OUT");
    OrvistaApp* app = orvbench::startBareProgram("OrvistaGeologyOpenBench", "geo-open");
    if (!app || !model || !out) {
        state.SkipWithError("the program did not start");
        return;
    }
    ModelView* view = app->mainFrame()->view();
    for (auto _ : state) {
        QElapsedTimer clock, tick;
        qint64 gap = 0;
        long turns = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 since = tick.restart();
            // Long gaps go to the error output with the time they ended, to
            // be set beside the program's trace (ORVISTA_TRACE=1).
            if (since >= 100)
                std::fprintf(stderr, "gap %lld ms ending at %lld ms\n",
                             static_cast<long long>(since),
                             static_cast<long long>(clock.elapsed()));
            gap = std::max(gap, since);
            ++turns;
        });
        // Settle the window first: the open starts from an idle loop.
        orvbench::drawnAfter(app, [] {});
        clock.start();
        tick.start();
        heartbeat.start();
        const bool opened = app->document()->open(QString::fromLocal8Bit(model));
        const qint64 read = clock.elapsed();
        bool drawn = false;
        while (opened && !drawn && clock.elapsed() < 120000) {
            const int before = view->framesDrawn();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            drawn = view->framesDrawn() > before && view->modelInScene();
        }
        const qint64 first = clock.elapsed();
        gap = std::max(gap, tick.elapsed());
        heartbeat.stop();
        QElapsedTimer next;
        next.start();
        const bool again = orvbench::drawnAfter(app, [] {});
        const qint64 nextMs = next.elapsed();
        std::ofstream f(out);
        if (opened && drawn && again)
            f << "open_ms " << first << "\nread_ms " << read << "\ngap_ms " << gap << "\nturns "
              << turns << "\nnext_ms " << nextMs << "\n";
    }
}

// Registered only in a probe, so that it never runs on its own.
const bool probeRegistered = std::getenv("ORV_GEO_OPEN_PROBE") &&
                             benchmark::RegisterBenchmark("Probe", Probe)->Iterations(1);

// ---- the benchmark ------------------------------------------------------------------------

// Runs the probe (on this process's processors); its figures, empty when it
// failed.
std::map<std::string, double> runProbe(const std::string& model)
{
    const std::string out = "/tmp/orv-geo-open-" + std::to_string(getpid()) + ".txt";
    std::remove(out.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("ORV_GEO_OPEN_PROBE", model.c_str(), 1);
        setenv("ORV_GEO_OPEN_OUT", out.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl("/proc/self/exe", "OrvistaGeologyOpenBench", "--benchmark_filter=^Probe/",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::map<std::string, double> figures;
    std::ifstream in(out);
    std::string name;
    for (double v; in >> name >> v;)
        figures[name] = v;
    std::remove(out.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        figures.clear();
    return figures;
}

void OpenToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    const GeoFixtureOptions options = modelOptions();
    const std::string model = "/tmp/orv-geo-open-" + std::to_string(getpid()) + ".qnqmd";
    if (!WriteGeoFixture(model, options))
        vybench::failLoudly("the model was not written");
    std::map<std::string, std::vector<double>> figures;
    for (auto _ : state) {
        const std::map<std::string, double> run = runProbe(model);
        if (!run.count("open_ms"))
            vybench::failLoudly("the program failed to open the model or to draw it");
        for (const auto& f : run)
            figures[f.first].push_back(f.second);
        if (run.at("next_ms") > 0)
            figures["gap_over_frame"].push_back(run.at("gap_ms") / run.at("next_ms"));
        state.SetIterationTime(run.at("open_ms") / 1000.0);
    }
    std::remove(model.c_str());
    for (const auto& f : figures) {
        state.counters[f.first + "_min"] = vybench::minOf(f.second);
        state.counters[f.first + "_median"] = vybench::medianOf(f.second);
    }
    state.counters["triangles"] = double(options.extraBodies) * double(options.bodyTriangles);
}

VY_PAIRED_BENCHMARK(OpenToFirstFrame, ->UseManualTime()
                                          ->Iterations(small() ? 1 : 5)
                                          ->Unit(benchmark::kMillisecond));

} // namespace
