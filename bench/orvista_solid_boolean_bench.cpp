// The union of two selected bodies as the program's command does it, against
// the kernel doing the same alone, both sides timed alike (wall clock) in
// one run: two closed spheres of 10^5 triangles each (stacks and slices, at
// survey coordinates, the second moved by half a radius) are added to the
// model and selected; ours is "实体并集" from the command to the first body
// holding the union (the selection read, both bodies made kernel solids with
// their self-check, the union, the first body written back), the peer the
// kernel building the two solids from the same triangles (with the
// self-check a boolean's operands need) and its "+=". "union_ratio" = ours
// over the peer (the goal: at most 1.1); "union_call_ratio" = ours over the
// "+=" alone. The sides take turns going first, eight rounds. The two
// results' triangle counts must agree. Needs an X display (Xvfb).
#include "bench_pairs.h"
#include "orvista_bench_program.h"

#include "CommandTable.h"
#include "Document.h"
#include "EntityHelpers.h"
#include "GeoFixture.h"
#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"
#include "ProgramLoadHost.h"
#include "orvista/FormatTable.h"

#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangle3d.h"
#include "VyDbOpen.h"
#include "VySpTriMesh.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

OrvistaApp* program()
{
    return orvbench::startProgram("OrvistaSolidBooleanBench", "orv-solid-boolean",
                                  GeoFixtureOptions());
}

// A closed sphere of radius 50 about (cx, 3500100, 80), faces outward:
// 2 * slices * (stacks - 1) triangles.
LoadMeshData sphere(double cx, int slices, int stacks)
{
    LoadMeshData s;
    const double cy = 3500100, cz = 80, r = 50, pi = std::acos(-1.0);
    s.points.push_back({cx, cy, cz + r});
    for (int i = 1; i < stacks; ++i) {
        const double phi = pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double theta = 2 * pi * j / slices;
            s.points.push_back({cx + r * std::sin(phi) * std::cos(theta),
                                cy + r * std::sin(phi) * std::sin(theta), cz + r * std::cos(phi)});
        }
    }
    s.points.push_back({cx, cy, cz - r});
    const int bottom = static_cast<int>(s.points.size()) - 1;
    auto at = [slices](int ring, int j) { return 1 + ring * slices + j % slices; };
    for (int j = 0; j < slices; ++j)
        s.triangles.push_back({0, at(0, j), at(0, j + 1)});
    for (int i = 0; i + 1 < stacks - 1; ++i)
        for (int j = 0; j < slices; ++j) {
            s.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            s.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (int j = 0; j < slices; ++j)
        s.triangles.push_back({bottom, at(stacks - 2, j + 1), at(stacks - 2, j)});
    return s;
}

Vask::CGeoMeshTinSolid3d solidOf(const LoadMeshData& m)
{
    std::vector<Vask::CGeoTriangleFace> faces;
    faces.reserve(m.triangles.size());
    auto p = [&m](int i) {
        const CGeDataPoint3D& q = m.points[static_cast<size_t>(i)];
        return Vask::CGeoPoint3d(q.x, q.y, q.z);
    };
    for (const auto& t : m.triangles)
        faces.emplace_back(Vask::CGeoTriangle3d(p(t[0]), p(t[1]), p(t[2])));
    return Vask::CGeoMeshTinSolid3d(faces, true);
}

int trianglesOf(const DbObjectId& id)
{
    QnDbEntity* e = nullptr;
    if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk || !e)
        return -1;
    VySpTriMesh* mesh = VySpTriMesh::cast(e);
    const int n = mesh ? mesh->GetFaceIndexCount() : -1;
    e->close();
    return n;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_UnionCommandVsKernelCall(benchmark::State& state)
{
    OrvistaApp* app = program();
    if (!app) {
        state.SkipWithError("the program or the model did not start");
        return;
    }
    const bool small = std::getenv("ORV_BOOLEAN_BENCH_SMALL") != nullptr;
    const int slices = small ? 40 : 250, stacks = small ? 26 : 201;
    const LoadMeshData first = sphere(500100, slices, stacks),
                       second = sphere(500125, slices, stacks);
    MainFrame* frame = app->mainFrame();
    ProgramLoadHost& host = app->document()->host();
    vybench::Pairs pairs, unionOnly;
    for (auto _ : state) {
        for (int rep = 0; rep < 8; ++rep) {
            orvista::LoadResult added;
            const DbObjectId a =
                orvista::AddMeshEntity(host, first, {L"球A", L"A", L"体", 0xFFF8F8, L""}, added);
            const DbObjectId b =
                orvista::AddMeshEntity(host, second, {L"球B", L"B", L"体", 0xFFF8F8, L""}, added);
            if (a.isNull() || b.isNull())
                vybench::failLoudly("the bodies were not added");
            // Both sides start once the view has drawn the new bodies, so
            // that neither shares the machine with that first frame.
            if (!orvbench::drawnAfter(app, [&] { frame->trees().setSelection({a, b}); }))
                vybench::failLoudly("the view drew no frame with the bodies");

            double ours = 0, build = 0, unite = 0;
            const auto command = [&] {
                const auto start = std::chrono::steady_clock::now();
                frame->runCommand("solid.union");
                ours = seconds(start);
            };
            // The kernel: the two solids built from the same triangles with
            // the self-check that makes them valid operands, then united;
            // as the command does, it ends when both solids are gone again.
            bool valid = false;
            size_t kernelTriangles = 0;
            const auto kernel = [&] {
                auto start = std::chrono::steady_clock::now();
                {
                    Vask::CGeoMeshTinSolid3d solid = solidOf(first);
                    const Vask::CGeoMeshTinSolid3d other = solidOf(second);
                    build = seconds(start);
                    start = std::chrono::steady_clock::now();
                    solid += other;
                    unite = seconds(start);
                    valid = solid.isValid();
                    kernelTriangles = solid.numTriangles();
                    start = std::chrono::steady_clock::now();
                }
                build += seconds(start);
            };
            // Each side goes first in turn: the side that runs second finds
            // the memory the first has just given back already mapped, which
            // alone saves it a fifth of its time.
            if (rep % 2 == 1) {
                kernel();
                command();
            } else {
                command();
                kernel();
            }
            const int oursTriangles = trianglesOf(a);
            const double peer = build + unite;
            unionOnly.add(ours, unite);
            if (!valid || oursTriangles != static_cast<int>(kernelTriangles))
                vybench::failLoudly("the command's union has " + std::to_string(oursTriangles) +
                                    " triangles, the kernel's " + std::to_string(kernelTriangles));
            pairs.add(ours, peer);

            frame->trees().setSelection({});
            DbObjectIdArray gone;
            gone.append(a);
            gone.append(b);
            cDeldDbGet(gone);
        }
    }
    state.counters["triangles_each"] = double(first.triangles.size());
    pairs.report(state, "command", "kernel_build_and_union", "union_ratio");
    // Against the union call alone, the operands' self-check left out.
    unionOnly.report(state, "command_again", "kernel_union_call", "union_call_ratio");
}
VY_PAIRED_BENCHMARK(BM_UnionCommandVsKernelCall, ->Unit(benchmark::kMillisecond)->Iterations(1));

} // namespace
