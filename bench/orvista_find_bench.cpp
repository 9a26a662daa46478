// Finding an entity by its name among 10^5 (the synthetic survey model and
// 10^5 one-triangle entities "构件000000" ... added to it), from "查找下一个"
// of the find dialog until the frame with the found entity highlighted and
// zoomed to is drawn: the walk over the database reading every entity's
// name and code, the selection, the zoom and the frame. The peer chooses
// the same entity directly (selection and zoom, no search) and waits for
// the same frame, so "find_ratio" is what the search adds. Two targets near
// the end take turns, so every search starts again at the first entity and
// walks almost all of them. The goal: the found entity on the screen within
// 50 ms ("find_ms"). Both sides are timed by the wall clock (the frame is
// drawn by the view's render thread). "find_any_case_cmd" is the command
// in the dialog's default (part of a name or code, case not counting) with
// a target's code in small letters, against the same direct selection.
// Needs an X display (Xvfb).
#include "bench_pairs.h"

#include "Document.h"
#include "EntityHelpers.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "ProgramLoadHost.h"
#include "ViewCommands.h"
#include "orvista/FormatTable.h"
#include "orvista_bench_program.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int entityCount() { return std::getenv("ORV_FIND_BENCH_SMALL") ? 1000 : 100000; }

std::wstring codeOf(int i, const wchar_t* format)
{
    wchar_t text[32];
    std::swprintf(text, 32, format, i);
    return text;
}

std::wstring nameOf(int i) { return codeOf(i, L"构件%06d"); }

// The program with the model and the added entities: a grid of small
// triangles over the model's ground, one entity each. Null when it did not
// start.
OrvistaApp* program()
{
    return orvbench::startProgram(
        "OrvistaFindBench", "orv-find", GeoFixtureOptions(), [](OrvistaApp* a) {
            const int n = entityCount();
            for (int i = 0; i < n; ++i) {
                const double x = kGeoFixtureBaseX + (i % 400) * 0.5;
                const double y = kGeoFixtureBaseY + (i / 400) * 0.5;
                LoadMeshData mesh;
                mesh.points = {{x, y, 110.0}, {x + 0.4, y, 110.0}, {x, y + 0.4, 110.0}};
                mesh.triangles = {{0, 1, 2}};
                orvista::LoadResult result;
                if (orvista::AddMeshEntity(
                        a->document()->host(), mesh,
                        {nameOf(i), codeOf(i, L"GJ-%06d"), L"构件", 0x808080, L""}, result)
                        .isNull())
                    return false;
            }
            return true;
        });
}

// Runs the work and waits (at most 60 s) for the view's next frame; the
// wall-clock seconds, or -1 when no frame came. The work's own seconds go
// to `workSeconds` when given.
template <class Work> double toNextFrame(OrvistaApp* app, Work work, double* workSeconds = nullptr)
{
    ModelView* view = app->mainFrame()->view();
    const int target = view->framesDrawn() + 1;
    QElapsedTimer clock;
    clock.start();
    work();
    if (workSeconds)
        *workSeconds = 1e-9 * double(clock.nsecsElapsed());
    while (view->framesDrawn() < target && clock.elapsed() < 60000) {
        view->update();
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return view->framesDrawn() >= target ? 1e-9 * double(clock.nsecsElapsed()) : -1.0;
}

void BM_FindByNameToHighlightedFrame(benchmark::State& state)
{
    OrvistaApp* app = program();
    if (!app) {
        state.SkipWithError("the program or the model did not start");
        return;
    }
    MainFrame* frame = app->mainFrame();
    frame->runCommand("select.find");
    FindEntityDialog* dialog = frame->findDialog();
    if (!dialog) {
        state.SkipWithError("no find dialog");
        return;
    }
    const int n = entityCount();
    // The entities' ids by name, for the peer and the check.
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    auto idOf = [&all](const std::wstring& name) {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (GetEntityName(*it) == CString(name.c_str()))
                return *it;
        return DbObjectId();
    };
    const std::wstring names[2] = {nameOf(n - 1), nameOf(n - 2)};
    // The dialog's default (part of a name or code, any case): the targets'
    // codes in small letters, folded on every entity's texts.
    const std::wstring anyCase[2] = {codeOf(n - 1, L"gj-%06d"), codeOf(n - 2, L"gj-%06d")};
    const DbObjectId targets[2] = {idOf(names[0]), idOf(names[1])};
    if (targets[0].isNull() || targets[1].isNull()) {
        state.SkipWithError("the targets are not in the model");
        return;
    }
    // The whole (to the frame) and the command alone (walk, selection and
    // zoom, without the frame).
    vybench::Pairs pairs, commands, anyCaseCommands;
    int turn = 0;
    for (auto _ : state) {
        const int t = turn++ % 2;
        frame->setSelection({});
        toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
        double search = 0, choose = 0;
        const double found = toNextFrame(
            app, [&] { emit dialog->findNext(QString::fromStdWString(names[t]), true, true); },
            &search);
        if (FrameworkSelection() != std::vector<DbObjectId>{targets[t]})
            vybench::failLoudly("the search did not choose the entity");
        frame->setSelection({});
        toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
        const double chosen = toNextFrame(
            app,
            [&] {
                frame->setSelection({targets[t]});
                frame->runCommand("view.zoomSelection");
            },
            &choose);
        if (found < 0 || chosen < 0) {
            state.SkipWithError("no frame");
            break;
        }
        frame->setSelection({});
        toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
        double searchAnyCase = 0;
        toNextFrame(
            app, [&] { emit dialog->findNext(QString::fromStdWString(anyCase[t]), false, false); },
            &searchAnyCase);
        if (FrameworkSelection() != std::vector<DbObjectId>{targets[t]})
            vybench::failLoudly("the search in any case did not choose the entity");
        pairs.add(found, chosen);
        commands.add(search, choose);
        anyCaseCommands.add(searchAnyCase, choose);
    }
    state.counters["entities"] = double(all.size());
    pairs.report(state, "find", "select", "find_ratio");
    commands.report(state, "find_cmd", "select_cmd", "find_cmd_ratio");
    anyCaseCommands.report(state, "find_any_case_cmd", "select_cmd", "find_any_case_cmd_ratio");
}
BENCHMARK(BM_FindByNameToHighlightedFrame)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
