// The look of a large selection changed through the ribbon, as a user
// changes it: 10^4 box entities (12 triangles each) selected, then a
// palette colour of the colour button, or the transparency slider moved,
// until the view has drawn its next frame. The yardstick is a plain
// "redrawall" to the next frame of the same view and selection, timed in
// turns with each change. The goal: each change under 1 s. Needs an X
// display (Xvfb).
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include "orvista_bench_program.h"

#include "CommandTable.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "ProgramLoadHost.h"
#include "Ribbon.h"
#include "orvista/FormatTable.h"

#include <QnDbEntity.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QToolButton>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

int entityCount() { return std::getenv("ORV_SELECTION_LOOK_SMALL") ? 1000 : 10000; }

// The program with the boxes in a 100 x 100 grid, all selected.
OrvistaApp* program()
{
    return orvbench::startBareProgram("OrvistaSelectionLookBench", "orv-look", [](OrvistaApp* a) {
        std::vector<DbObjectId> ids;
        for (int i = 0; i < entityCount(); ++i) {
            LoadMeshData box;
            const double x = (i % 100) * 3.0, y = (i / 100) * 3.0;
            for (int c = 0; c < 8; ++c)
                box.points.push_back(
                    {x + (c & 1) * 2.0, y + (c >> 1 & 1) * 2.0, (c >> 2 & 1) * 2.0});
            const std::array<int32_t, 3> faces[] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                                    {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                                    {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
            for (const auto& f : faces)
                box.triangles.push_back(f);
            orvista::LoadResult result;
            const DbObjectId id = orvista::AddMeshEntity(
                a->document()->host(), box, {L"块", L"", L"其他模型", 0xFFF8F8, L""}, result);
            if (id.isNull())
                return false;
            ids.push_back(id);
        }
        a->command(QStringLiteral("redrawall"));
        a->mainFrame()->trees().setSelection(ids);
        return true;
    });
}

// The colour and transparency of the last selected entity.
std::pair<unsigned long, unsigned> lookOfLast(OrvistaApp* app)
{
    const DbObjectId id = app->mainFrame()->trees().selection().back();
    QnDbEntity* e = nullptr;
    if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk || !e)
        return {0, 0};
    const auto* v = VyDbEntity::cast(e);
    const std::pair<unsigned long, unsigned> look{v ? v->GetEntColor() : 0, e->transparency()};
    e->close();
    return look;
}

// Times a change to the next frame against a plain redraw, in turns; the
// check after each change stops the run when it was not applied.
void changeToFrame(benchmark::State& state,
                   const std::function<bool(OrvistaApp*, int round)>& changeAndCheck)
{
    OrvistaApp* app = program();
    if (!app) {
        state.SkipWithError("the program or the model did not start");
        return;
    }
    vybench::Pairs pairs;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bool ok = false;
        if (!orvbench::drawnAfter(app, [&] { ok = changeAndCheck(app, round++); }) || !ok) {
            state.SkipWithError("not applied, or no frame");
            break;
        }
        const double ours = clock.nsecsElapsed() * 1e-9;
        clock.restart();
        if (!orvbench::drawnAfter(app, [app] { app->command(QStringLiteral("redrawall")); })) {
            state.SkipWithError("no frame");
            break;
        }
        pairs.add(ours, clock.nsecsElapsed() * 1e-9);
    }
    pairs.report(state, "change", "redraw");
    state.counters["entities"] = double(app->mainFrame()->trees().selection().size());
}

void BM_ColourOfTheSelectionToNextFrame(benchmark::State& state)
{
    changeToFrame(state, [](OrvistaApp* app, int round) {
        // Red and blue in turns, from the colour button's palette.
        const char* swatch = round % 2 ? "swatch-0000ff" : "swatch-ff0000";
        auto* b = app->mainFrame()->ribbon()->findChild<QToolButton*>(QString::fromLatin1(swatch));
        if (!b)
            return false;
        b->click();
        return lookOfLast(app).first == (round % 2 ? 0xFF0000ul : 0x0000FFul);
    });
}
VY_PAIRED_BENCHMARK(
    BM_ColourOfTheSelectionToNextFrame, ->Unit(benchmark::kMillisecond)->Iterations(4));

void BM_TransparencyOfTheSelectionToNextFrame(benchmark::State& state)
{
    changeToFrame(state, [](OrvistaApp* app, int round) {
        auto* slider = app->mainFrame()->ribbon()->findChild<QSlider*>(
            QStringLiteral("slider-%1").arg(commandId("entity.transparency")));
        if (!slider)
            return false;
        const int value = round % 2 ? 30 : 60;
        slider->setValue(value);
        return lookOfLast(app).second == unsigned(value);
    });
}
VY_PAIRED_BENCHMARK(
    BM_TransparencyOfTheSelectionToNextFrame, ->Unit(benchmark::kMillisecond)->Iterations(4));

} // namespace
