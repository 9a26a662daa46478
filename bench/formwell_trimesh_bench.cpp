// 10^4 triangle-mesh shapes of 10^3 triangles each (a terrain patch at survey
// coordinates) saved to a .vyb file and read back into a new database,
// against OpenSceneGraph writing and reading the same meshes as one .osgb
// scene ("ratio" is object-database time over scene-file time, each way and
// in all). Memory: the rise of the process's peak resident size during each
// step (freed heap is given back first, but a fragmented heap may still
// serve a step without growing), and for the reads the heap the read data
// holds afterwards. A smoke run (--benchmark_min_time given) uses
// 10^2 meshes.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <sys/stat.h>
#include <unistd.h>

#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "VySpTriMesh.h"
#include "vyplat/Text.h"

namespace {

// Set in main before the benchmarks run. Both the database and the scene are filled by this count,
// so the two sides stay comparable.
int gMeshes = 10000;
// 25 x 20 cells of two triangles each; the grid has one more point than cells each way, 26 x 21 =
// 546 points.
constexpr int kCellsX = 25, kCellsY = 20; // 1000 triangles

// Hands out the same mutex on each call. It is recursive, so a thread that already holds it can
// lock it again.
class OneDocument : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};
OneDocument gDocument;

// The link registered last is a global object, so the pointer stays valid while the benchmarks
// run.
void ensureRegistry()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    vydbRxInitObjectModel();
    vyrxEntryPoint(1, nullptr);
    vydbSetDocumentLink(&gDocument);
}

// Heights step by 0.1 from 100.0 to 101.0. For m = 0, i = 3, j = 2 the sum is 27, the remainder 5
// and the height 100.5. Both makeMesh and makeScene call this, so their surfaces agree.
double height(int m, int i, int j) { return 100.0 + 0.1 * ((i * 7 + j * 3 + m) % 11); }

// Resets the peak resident size to the current one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Declared ahead because peakMiB needs it as its lower bound.
double currentMiB();

// The peak resident size in MiB since the last reset (at least the current
// size, where the kernel keeps no reset peak).
double peakMiB()
{
    const double now = currentMiB();
    std::ifstream in("/proc/self/status");
    std::string line;
    // The match at position 0 picks the line by its label. The label is six characters long, and
    // stod skips the blanks after it and stops at the unit. The kernel gives kB, so 2048 becomes 2
    // MiB.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::max(now, std::stod(line.substr(6)) / 1024.0);
    return now;
}

// Heap in use (small and mapped blocks) in MiB: what a step keeps.
double heapMiB()
{
    // The fields of mallinfo2 are size_t, so heaps beyond 2 GiB do not overflow as they would in
    // the int fields of mallinfo.
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Answers 0 when the status file cannot be read or has no such line.
double currentMiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Patches lie 100 to a row at a spacing of 30 both ways, and each covers 25 x 20, so neighbours do
// not touch. Mesh 250 starts at x = 501500, y = 3200060.
VySpTriMesh* makeMesh(int m)
{
    auto* mesh = new VySpTriMesh();
    const double x0 = 5e5 + (m % 100) * 30.0, y0 = 3.2e6 + (m / 100) * 30.0;
    WqArray<QnGePoint> pts;
    // Row by row with x running fastest, so point (i, j) has the number j * 26 + i; the face
    // indices below rely on this order.
    for (int j = 0; j <= kCellsY; ++j)
        for (int i = 0; i <= kCellsX; ++i)
            pts.append(QnGePoint(x0 + i, y0 + j, height(m, i, j)));
    mesh->PointArray(pts);
    WqArray<int> idx;
    for (int j = 0; j < kCellsY; ++j)
        for (int i = 0; i < kCellsX; ++i) {
            // The cell's corners, counterclockwise seen from above. The first cell has a = 0, b =
            // 1, c = 27, d = 26 and gives the triangles 0 1 27 and 0 27 26, both facing up.
            const int a = j * (kCellsX + 1) + i, b = a + 1, c = a + kCellsX + 2,
                      d = a + kCellsX + 1;
            for (int k : {a, b, c, a, c, d})
                idx.append(k);
        }
    mesh->FaceIndexArray(idx);
    return mesh;
}

// The same meshes as scene geometry, coordinates relative to a local origin.
osg::ref_ptr<osg::Group> makeScene()
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (int m = 0; m < gMeshes; ++m) {
        const double x0 = (m % 100) * 30.0, y0 = (m / 100) * 30.0;
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (int j = 0; j <= kCellsY; ++j)
            for (int i = 0; i <= kCellsX; ++i)
                v->push_back(osg::Vec3(float(x0 + i), float(y0 + j), float(height(m, i, j))));
        osg::ref_ptr<osg::DrawElementsUInt> tris = new osg::DrawElementsUInt(GL_TRIANGLES);
        for (int j = 0; j < kCellsY; ++j)
            for (int i = 0; i < kCellsX; ++i) {
                // The same corner numbering and split as in makeMesh, so both files hold the same
                // triangles.
                const unsigned a = j * (kCellsX + 1) + i, b = a + 1, c = a + kCellsX + 2,
                               d = a + kCellsX + 1;
                for (unsigned k : {a, b, c, a, c, d})
                    tris->push_back(k);
            }
        // A geometry and a geode for each mesh, so the scene holds as many separate objects as the
        // database holds entities.
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setVertexArray(v);
        g->addPrimitiveSet(tris);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(g);
        root->addChild(geode);
    }
    return root;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Four steps in blocks of their own: save, read back, write the scene, read it back. Each read
// needs the file of the write before it, so the order matters, and a failing step ends the loop.
// The blocks also end the life of each step's data before the next step takes its memory baseline.
void BM_VybOverOsgb(benchmark::State& state)
{
    ensureRegistry();
    // The process number keeps runs going on at the same time from overwriting each other's files.
    const std::string base = "/tmp/formwell_trimesh_bench_" + std::to_string(::getpid());
    const std::wstring vyb = vyplat::utf8ToWide(base + ".vyb");
    const std::string osgb = base + ".osgb";
    // Times add up over the passes and are averaged at the end; the memory figures below are
    // overwritten, so they show the last pass.
    double vybSave = 0, vybRead = 0, osgWrite = 0, osgRead = 0;
    double vybSavePeak = 0, vybReadPeak = 0, osgWritePeak = 0, osgReadPeak = 0;
    double vybReadHeld = 0, osgReadHeld = 0;
    for (auto _ : state) {
        {
            auto* db = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(db);
            for (int m = 0; m < gMeshes; ++m)
                db->addWqDbEntity(makeMesh(m));
            // Reset only after the meshes are built, so the peak shows what saving adds to a
            // database already in memory.
            resetPeak();
            const double before = currentMiB();
            const auto t0 = std::chrono::steady_clock::now();
            const Ncad::ErrorStatus es = db->saveAs(vyb.c_str());
            const auto t1 = std::chrono::steady_clock::now();
            // Read after the clock has stopped, so parsing the status file is not timed, and
            // before the database is deleted.
            vybSavePeak = peakMiB() - before;
            vybSave += seconds(t0, t1);
            // Cleared before the delete, so the host services are not left pointing at a destroyed
            // database. The status is looked at only afterwards, so a failed save frees the
            // database too.
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete db;
            if (es != Ncad::eOk) {
                state.SkipWithError("saving the .vyb failed");
                break;
            }
        }
        {
            auto* db = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(db);
            resetPeak();
            const double before = currentMiB();
            const double heapBefore = heapMiB();
            const auto t0 = std::chrono::steady_clock::now();
            const Ncad::ErrorStatus es = db->readFile(vyb.c_str());
            const auto t1 = std::chrono::steady_clock::now();
            vybReadPeak = peakMiB() - before;
            // Must come before the delete: the difference is the heap kept by the data read, which
            // is still alive here.
            vybReadHeld = heapMiB() - heapBefore;
            vybRead += seconds(t0, t1);
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete db;
            if (es != Ncad::eOk) {
                state.SkipWithError("reading the .vyb failed");
                break;
            }
        }
        {
            // Building the scene is not timed. The reference is dropped at the end of the block,
            // so the scene is gone before the read step measures its heap.
            osg::ref_ptr<osg::Group> scene = makeScene();
            resetPeak();
            const double before = currentMiB();
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = osgDB::writeNodeFile(*scene, osgb);
            const auto t1 = std::chrono::steady_clock::now();
            osgWritePeak = peakMiB() - before;
            osgWrite += seconds(t0, t1);
            if (!ok) {
                state.SkipWithError("writing the .osgb failed");
                break;
            }
        }
        {
            resetPeak();
            const double before = currentMiB();
            const double heapBefore = heapMiB();
            const auto t0 = std::chrono::steady_clock::now();
            // Held by a reference until the block ends, so the heap figure below still includes
            // the loaded scene.
            osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(osgb);
            const auto t1 = std::chrono::steady_clock::now();
            osgReadPeak = peakMiB() - before;
            osgReadHeld = heapMiB() - heapBefore;
            osgRead += seconds(t0, t1);
            if (!node) {
                state.SkipWithError("reading the .osgb failed");
                break;
            }
        }
    }
    // Both structures start zeroed, so a file missing after an early break is reported with size
    // 0.
    struct stat vybInfo {
    }, osgbInfo{};
    ::stat(vyplat::wideToUtf8(vyb).c_str(), &vybInfo);
    ::stat(osgb.c_str(), &osgbInfo);
    // The files are removed only after their sizes are taken; the loop's early exits come through
    // here too.
    std::remove(vyplat::wideToUtf8(vyb).c_str());
    std::remove(osgb.c_str());
    state.counters["vyb_MiB"] = static_cast<double>(vybInfo.st_size) / (1024.0 * 1024.0);
    state.counters["osgb_MiB"] = static_cast<double>(osgbInfo.st_size) / (1024.0 * 1024.0);
    // At least 1, so the averages never divide by zero.
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["meshes"] = gMeshes;
    state.counters["vyb_save_s"] = vybSave / it;
    state.counters["vyb_read_s"] = vybRead / it;
    state.counters["osgb_write_s"] = osgWrite / it;
    state.counters["osgb_read_s"] = osgRead / it;
    // The ratios use the summed times, and 0 stands for a scene step that did not run. With saves
    // of 2 s against 1 s and reads of 1 s against 2 s, the ratios are 2 and 0.5, and the overall
    // one is 3 / 3 = 1.
    state.counters["save_ratio"] = osgWrite > 0 ? vybSave / osgWrite : 0.0;
    state.counters["read_ratio"] = osgRead > 0 ? vybRead / osgRead : 0.0;
    state.counters["ratio"] =
        osgWrite + osgRead > 0 ? (vybSave + vybRead) / (osgWrite + osgRead) : 0.0;
    state.counters["vyb_save_peak_MiB"] = vybSavePeak;
    state.counters["vyb_read_peak_MiB"] = vybReadPeak;
    state.counters["osgb_write_peak_MiB"] = osgWritePeak;
    state.counters["osgb_read_peak_MiB"] = osgReadPeak;
    state.counters["vyb_read_held_MiB"] = vybReadHeld;
    state.counters["osgb_read_held_MiB"] = osgReadHeld;
}

VY_PAIRED_BENCHMARK(BM_VybOverOsgb, ->Unit(benchmark::kSecond)->Iterations(1));

} // namespace

int main(int argc, char** argv)
{
    // Done before Initialize, which takes the flags it knows out of argv. Comparing the first 20
    // characters, the length of the flag's name, matches it whatever value follows.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0)
            gMeshes = 100;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
