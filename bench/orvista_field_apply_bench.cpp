// Colouring a geology model of 10^6 triangles (50 bodies of 20000 on top of
// the synthetic survey model) from "应用(&A)" to the next frame: the band
// into the colour ramp, one value per vertex of every visible body, the
// bodies switched to field display, "redrawall" and the frame drawn. Two
// sides by elevation and by inverse distance from 10^3 samples, on two
// OpenMP threads, against a plain "redrawall" to the next frame of the same
// view. The goal: each colouring under 2 s. Needs an X display (Xvfb).
#include <benchmark/benchmark.h>

#include "Document.h"
#include "EntityHelpers.h"
#include "FieldGraphApply.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "orvista_bench_program.h"

#include <QApplication>
#include <QElapsedTimer>

#include <VydbRibbonColor.h>

#include <omp.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// The program with 50 bodies of 20000 triangles (2 in the smoke run).
OrvistaApp* program()
{
    GeoFixtureOptions o;
    o.extraBodies = std::getenv("ORV_FIELD_BENCH_SMALL") ? 2 : 50;
    o.bodyTriangles = 20000;
    return orvbench::startProgram("OrvistaFieldApplyBench", "orv-field", o);
}

// Runs "redrawall" and waits (at most 60 s) for the view's next frame.
bool redrawAndWait(OrvistaApp* app)
{
    return orvbench::drawnAfter(app, [app] { app->command(QStringLiteral("redrawall")); });
}

FieldGraphApplyState stateFor(orvista::FieldMode mode)
{
    FieldGraphApplyState s;
    s.mode = mode;
    CollectVisibleEntityIds(s.bodies);
    s.colors = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
    FieldGraphElevationRange(s.bodies, s.maximum, s.minimum);
    if (mode == orvista::FieldMode::PhysicalIndex) {
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0, 1);
        for (int i = 0; i < 1000; ++i)
            s.samples.push_back({u(rng) * 400, u(rng) * 400, s.minimum + u(rng) * 100, u(rng)});
        s.maximum = 1;
        s.minimum = 0;
    }
    s.interval = orvista::BandInterval(s.maximum, s.minimum, s.colors.size(), -1);
    return s;
}

void colourToFrame(benchmark::State& state, orvista::FieldMode mode)
{
    OrvistaApp* app = program();
    if (!app) {
        state.SkipWithError("the program or the model did not start");
        return;
    }
    const FieldGraphApplyState s = stateFor(mode);
    const int teamBefore = omp_get_max_threads();
    omp_set_num_threads(2);
    for (auto _ : state) {
        if (ApplyFieldGraph(s) <= 0 || !redrawAndWait(app)) {
            state.SkipWithError("nothing coloured or no frame");
            break;
        }
    }
    omp_set_num_threads(teamBefore);
    state.counters["bodies"] = double(s.bodies.size());
}

void BM_ElevationColouredToNextFrame(benchmark::State& state)
{
    colourToFrame(state, orvista::FieldMode::Elevation);
}
BENCHMARK(BM_ElevationColouredToNextFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexColouredToNextFrame(benchmark::State& state)
{
    colourToFrame(state, orvista::FieldMode::PhysicalIndex);
}
BENCHMARK(BM_IndexColouredToNextFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: the same view redrawn without colouring.
void BM_PlainRedrawToNextFrame(benchmark::State& state)
{
    OrvistaApp* app = program();
    if (!app) {
        state.SkipWithError("the program or the model did not start");
        return;
    }
    for (auto _ : state)
        if (!redrawAndWait(app)) {
            state.SkipWithError("no frame");
            break;
        }
}
BENCHMARK(BM_PlainRedrawToNextFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
