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
// "floor" is the least any find must do to reach that frame: the direct
// selection and frame plus a walk over the same entities in database order,
// each read, its name and then its code read into one kept buffer and
// compared with the search text as they are, the walk stopping at the
// first entity that matches. Its walk is the database's own entity walk
// (vyedDbFindEntity, the fastest there is), so that the floor leaves out
// only what the find adds to it ("find_floor_ratio" = find over floor,
// "floor_select_ratio" = floor over the direct selection). "plain_walk" is
// the same with a plain loop over a fresh entity iterator in place of the
// database's walk. The four sides to the frame take turns going first; each
// is also timed without the frame ("..._cmd": walk, selection and zoom).
// Needs an X display (Xvfb).
#include "bench_pairs.h"

#include "DbHostApplicationServices.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "ProgramLoadHost.h"
#include "ViewCommands.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "orvista/FormatTable.h"
#include "orvista_bench_program.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

// What a find by whole name or code with case counting compares: an
// entity's name, then its code, each with the text as it stands.
struct PlainTest {
    const std::wstring& text;
    std::wstring& buffer;

    bool operator()(const QnDbEntity& entity) const
    {
        const VyDbEntity* e = VyDbEntity::cast(&entity);
        if (!e)
            return false;
        e->readEntName(buffer);
        if (buffer == text)
            return true;
        e->readEntNumber(buffer);
        return buffer == text;
    }
    static bool test(const QnDbEntity& entity, void* context)
    {
        return (*static_cast<const PlainTest*>(context))(entity);
    }
};

// The first entity of the working database that matches `text` by the
// database's own walk; null when none does.
DbObjectId walkFind(const std::wstring& text, std::wstring& buffer)
{
    PlainTest test{text, buffer};
    DbObjectId found;
    vyedDbFindEntity(found, DbObjectId(), &PlainTest::test, &test);
    return found;
}

// The same by a plain loop over a fresh entity iterator.
DbObjectId plainFind(const std::wstring& text, std::wstring& buffer)
{
    const PlainTest test{text, buffer};
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    VyDbBlockTableRecordIterator* raw = nullptr;
    if (!db || db->newEntityIterator(raw, true, true) != Ncad::eOk || !raw)
        return DbObjectId();
    std::unique_ptr<VyDbBlockTableRecordIterator> it(raw);
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        QnDbEntity* entity = nullptr;
        if (it->getEntity(entity, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        const bool hit = test(*entity);
        const DbObjectId id = entity->objectId();
        entity->close();
        if (hit)
            return id;
    }
    return DbObjectId();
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
    FindEntityDialog* dialog = frame->search().dialog();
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
    vybench::Pairs pairs, commands, anyCaseCommands, overFloor, floorOverSelect, plainOverFloor;
    vybench::Pairs commandOverFloor, plainCommandOverFloor;
    std::wstring buffer;
    buffer.reserve(256);
    int turn = 0;
    for (auto _ : state) {
        const int rep = turn++;
        const int t = rep % 2;
        double found = -1, chosen = -1, floor = -1, plain = -1;
        double search = 0, choose = 0, floorCmd = 0, plainCmd = 0;
        // Chooses by a walk to the frame; the seconds, checked to have found
        // the same entity as the find.
        auto walkToFrame = [&](DbObjectId (*walk)(const std::wstring&, std::wstring&),
                               double* workSeconds) {
            frame->trees().setSelection({});
            toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
            DbObjectId hit;
            const double seconds = toNextFrame(
                app,
                [&] {
                    hit = walk(names[t], buffer);
                    frame->trees().setSelection({hit});
                    frame->runCommand("view.zoomSelection");
                },
                workSeconds);
            if (hit != targets[t] || FrameworkSelection() != std::vector<DbObjectId>{targets[t]})
                vybench::failLoudly("a walk did not choose the entity the find chose");
            return seconds;
        };
        const std::vector<std::function<void(int)>> sides = {
            [&](int) {
                frame->trees().setSelection({});
                toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
                found = toNextFrame(
                    app,
                    [&] { emit dialog->findNext(QString::fromStdWString(names[t]), true, true); },
                    &search);
                if (FrameworkSelection() != std::vector<DbObjectId>{targets[t]})
                    vybench::failLoudly("the search did not choose the entity");
            },
            [&](int) {
                frame->trees().setSelection({});
                toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
                chosen = toNextFrame(
                    app,
                    [&] {
                        frame->trees().setSelection({targets[t]});
                        frame->runCommand("view.zoomSelection");
                    },
                    &choose);
            },
            [&](int) { floor = walkToFrame(&walkFind, &floorCmd); },
            [&](int) { plain = walkToFrame(&plainFind, &plainCmd); },
        };
        int unused = 0;
        vybench::runInTurns(sides, rep, unused);
        if (found < 0 || chosen < 0 || floor < 0 || plain < 0) {
            state.SkipWithError("no frame");
            break;
        }
        frame->trees().setSelection({});
        toNextFrame(app, [&] { app->command(QStringLiteral("redrawall")); });
        double searchAnyCase = 0;
        toNextFrame(
            app, [&] { emit dialog->findNext(QString::fromStdWString(anyCase[t]), false, false); },
            &searchAnyCase);
        if (FrameworkSelection() != std::vector<DbObjectId>{targets[t]})
            vybench::failLoudly("the search in any case did not choose the entity");
        pairs.add(found, chosen);
        overFloor.add(found, floor);
        floorOverSelect.add(floor, chosen);
        plainOverFloor.add(plain, floor);
        commands.add(search, choose);
        commandOverFloor.add(search, floorCmd);
        plainCommandOverFloor.add(plainCmd, floorCmd);
        anyCaseCommands.add(searchAnyCase, choose);
    }
    state.counters["entities"] = double(all.size());
    pairs.report(state, "find", "select", "find_ratio");
    overFloor.report(state, "find", "floor", "find_floor_ratio");
    floorOverSelect.report(state, "floor", "select", "floor_select_ratio");
    plainOverFloor.report(state, "plain_walk", "floor", "plain_walk_floor_ratio");
    commands.report(state, "find_cmd", "select_cmd", "find_cmd_ratio");
    commandOverFloor.report(state, "find_cmd", "floor_cmd", "find_cmd_floor_cmd_ratio");
    plainCommandOverFloor.report(state, "plain_walk_cmd", "floor_cmd",
                                 "plain_walk_cmd_floor_cmd_ratio");
    anyCaseCommands.report(state, "find_any_case_cmd", "select_cmd", "find_any_case_cmd_ratio");
}
VY_PAIRED_BENCHMARK(
    BM_FindByNameToHighlightedFrame, ->Unit(benchmark::kMillisecond)->Iterations(6));

} // namespace
