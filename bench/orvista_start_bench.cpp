// Cold start to first frame: the viewer started on a model file until it has
// drawn the model and quit, against osgviewer drawing one frame of the same
// meshes: an STL file both open, or a package of 10^6 triangles in 10^3
// entities against the same meshes (the same points at the same place, as
// .osgb with their smooth normals) for osgviewer. Both are timed the same way: from the moment the
// process is started to its last buffer swap (the frame with the model), stamped inside the process
// by the preloaded swap clock on the same monotonic clock; the two take turns at going first.
// Counters: both times in milliseconds (medians) and the ratio (viewer / osgviewer): the median of
// each pair of runs' and that of the best runs. On the STL files a third side, the floor, starts
// on the same file: a bare Qt 6 program with one main window whose one widget hosts an
// OpenSceneGraph viewer of the file (orvista_start_floor.cpp), and a fourth side, the same floor
// drawn as the viewer's view draws, multisampled in its own host widget (counters msaa_floor_ms,
// msaa_floor_ratio_* over osgviewer and over_msaa_floor_* of the viewer over it); on the package
// the floor is what
// the package reader cannot leave out, then a first frame of the same meshes
// (orvista_package_floor.cpp), in a Qt program started as the STL's floor. Each floor is timed the
// same way; its time and its ratios to osgviewer and of the viewer to it are counters too. A run
// that fails, swaps no frame or (the viewer) does not report a frame with the model stops the
// benchmark. Needs an X server (the test run provides Xvfb). Both programs run on the processors
// this benchmark was started on (run it under taskset -c X,Y for two cores): osgviewer ties its
// threads to chosen processors when its view is realized, some of them outside such a set, so the
// swap clock turns every such request of either program into a no-op and the run stops when a
// program's drawing thread may use other processors than the benchmark's.
// ORVISTA_START_BENCH_OWN_AFFINITY=1 lets both programs pin their threads as they would by
// themselves (the check is then left out). The package also takes turns with its floor
// (orvista_package_floor.cpp): a bare Qt program of the viewer's window that unpacks and decodes
// the package while its window comes up (as the viewer reads the package it starts on), computes
// normals, keeps the meshes as the entities keep them, adds the entities, indexes their GUIDs, runs
// the property queries and fills its tree from the item-tree XML, then draws a first frame of the
// meshes as osgviewer draws the .osgb, but multisampled as the view's graphics context asks for (8
// samples a pixel, as many as the driver grants, in the viewer's own host widget: the viewer pays
// for them on every frame), timed the same way; counters floor_ms, floor_ratio_* (floor /
// osgviewer) and over_floor_* (viewer / floor). A floor that keeps other triangles than the
// package's, or whose scene's bounding sphere is not the .osgb's, stops the benchmark.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include "package_grid.h"

#include <PackagePublish.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>
#include <osgUtil/SmoothingVisitor>
#include <vyplat/Text.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <functional>
#include <cwchar>
#include <sstream>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double runMs(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
             const std::string& errorFile = "/dev/null");

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

bool ownAffinity() { return std::getenv("ORVISTA_START_BENCH_OWN_AFFINITY") != nullptr; }

// The processors this process may run on, as the swap clock writes them.
std::string processorsOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return "?";
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            list += (list.empty() ? "" : ",") + std::to_string(cpu);
    return list;
}

// Milliseconds from starting the program to its last swap; -1 when it
// failed or swapped nothing. Unless the programs keep their own pinning, a
// program whose drawing thread could run on other processors than this
// process stops the benchmark.
double runToLastSwapMs(const std::vector<std::string>& args, std::vector<std::string> extraEnv,
                       const std::string& errorFile = "/dev/null")
{
    const std::string base = "/tmp/orvista-bench-" + std::to_string(getpid());
    const std::string stamps = base + "-swaps.txt", processors = base + "-processors.txt";
    std::remove(stamps.c_str());
    std::remove(processors.c_str());
    extraEnv.push_back("LD_PRELOAD=" + LUMEVAR_SWAP_CLOCK);
    extraEnv.push_back("LUMEVAR_SWAP_STAMPS=" + stamps);
    extraEnv.push_back("LUMEVAR_SWAP_AFFINITY=" + processors);
    if (!ownAffinity())
        extraEnv.push_back("LUMEVAR_KEEP_AFFINITY=1");
    extraEnv.push_back("vblank_mode=0");
    const double start = monotonicSeconds();
    if (runMs(args, extraEnv, errorFile) < 0)
        return -1;
    std::string drawnOn;
    if (std::ifstream in{processors})
        std::getline(in, drawnOn);
    std::remove(processors.c_str());
    if (!ownAffinity() && drawnOn != processorsOfThisProcess())
        vybench::failLoudly(args[0] + " drew on processors " + drawnOn +
                            ", the benchmark runs on " + processorsOfThisProcess());
    double last = -1;
    if (FILE* f = std::fopen(stamps.c_str(), "r")) {
        for (double s; std::fscanf(f, "%lf", &s) == 1;)
            last = s;
        std::fclose(f);
    }
    std::remove(stamps.c_str());
    return last < 0 ? -1 : 1000.0 * (last - start);
}

double runMs(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
             const std::string& errorFile)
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
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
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

// Milliseconds of the viewer's own clock at which its trace on `said` marks
// `phase` ("[trace]   1234.5 ms  event loop running (processor ...)"); -1
// when the phase is not marked.
double phaseMs(const std::string& said, const std::string& phase)
{
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        double ms = 0;
        char name[128] = {};
        if (std::sscanf(line.c_str(), "[trace] %lf ms %127[^(]", &ms, name) == 2) {
            std::string n = name;
            while (!n.empty() && n.back() == ' ')
                n.pop_back();
            if (n == phase)
                return ms;
        }
    }
    return -1;
}

// A floor side of a start: the program and its arguments, its environment,
// and what its error output must say for its run to count.
struct FloorSide {
    std::vector<std::string> args, env;
    std::string mustSay;
};

// The viewer's start on `ours` and osgviewer's on `peer`, in turns, one
// pair per iteration; with a floor given, the floor's start as a third side,
// the three taking turns at going first. The viewer's run counts only when
// it reports a frame with the model on its error output (a file it could not
// open also ends the run, with an empty view), the floor's only when it says
// what it must. The viewer's own phase marks (its clock starts as the
// program is loaded) give the medians "loop_ms" (event loop running),
// "opened_ms" (start-up file opened) and "model_frame_ms" (first frame with
// the model).
void pairedStarts(benchmark::State& state, const std::string& ours, const std::string& peer,
                  const FloorSide* floor = nullptr, const FloorSide* msaaFloor = nullptr)
{
    const std::string base = "/tmp/orvista-bench-" + std::to_string(getpid());
    const std::string errors = base + "-errors.txt", floorErrors = base + "-floor.txt";
    vybench::Pairs pairs, floorPairs, oursOverFloor, msaaFloorPairs, oursOverMsaaFloor;
    std::vector<double> loop, opened, modelFrame;
    // osgviewer without its triangle stripping and scene optimiser, which
    // take minutes on 10^6 facets; both programs then draw the facets as
    // read. Started on this file with a frame count of 1, osgviewer ends
    // without swapping a frame: 2 lets it show its first one.
    const std::vector<std::string> peerArgs = {
        "osgviewer", peer, "-O", "noTriStripPolygons", "--window", "0", "0", "1024", "768"};
    const std::vector<std::string> peerEnv = {"OSG_RUN_FRAME_COUNT=2", "OSG_OPTIMIZER=OFF"};
    int turn = 0;
    for (auto _ : state) {
        double a = -1, b = -1, c = -1, d = -1;
        std::vector<std::function<void(int)>> sides = {
            [&](int) {
                a = runToLastSwapMs(
                    {ORVISTA_EXE, ours, "--quit-after-first-frame", "--size", "1024x768"},
                    {"XDG_CONFIG_HOME=/tmp/orvista-bench-config", "ORVISTA_TRACE=1"}, errors);
            },
            [&](int) { b = runToLastSwapMs(peerArgs, peerEnv); }};
        if (floor)
            sides.push_back(
                [&](int) { c = runToLastSwapMs(floor->args, floor->env, floorErrors); });
        if (msaaFloor)
            sides.push_back([&](int) {
                d = runToLastSwapMs(msaaFloor->args, msaaFloor->env, floorErrors + ".msaa");
            });
        int unused = 0;
        vybench::runInTurns(sides, turn, unused);
        ++turn;
        std::ifstream in(errors);
        std::stringstream said;
        said << in.rdbuf();
        if (a < 0)
            vybench::failLoudly("Orvista failed or drew no frame");
        if (said.str().find("first frame with the model") == std::string::npos)
            vybench::failLoudly("Orvista drew no frame with the model:\n" + said.str());
        if (b < 0)
            vybench::failLoudly("osgviewer failed, is missing or drew no frame");
        if (floor) {
            std::ifstream floorIn(floorErrors);
            std::stringstream floorSaid;
            floorSaid << floorIn.rdbuf();
            if (c < 0 || floorSaid.str().find(floor->mustSay) == std::string::npos)
                vybench::failLoudly("the floor failed or did not say \"" + floor->mustSay +
                                    "\":\n" + floorSaid.str());
            floorPairs.add(c / 1000.0, b / 1000.0);
            oursOverFloor.add(a / 1000.0, c / 1000.0);
        }
        if (msaaFloor) {
            std::ifstream floorIn(floorErrors + ".msaa");
            std::stringstream floorSaid;
            floorSaid << floorIn.rdbuf();
            if (d < 0 || floorSaid.str().find(msaaFloor->mustSay) == std::string::npos)
                vybench::failLoudly("the multisampled floor failed or did not say \"" +
                                    msaaFloor->mustSay + "\":\n" + floorSaid.str());
            msaaFloorPairs.add(d / 1000.0, b / 1000.0);
            oursOverMsaaFloor.add(a / 1000.0, d / 1000.0);
        }
        pairs.add(a / 1000.0, b / 1000.0);
        loop.push_back(phaseMs(said.str(), "event loop running"));
        opened.push_back(phaseMs(said.str(), "start-up file opened"));
        modelFrame.push_back(phaseMs(said.str(), "first frame with the model"));
        state.SetIterationTime(a / 1000.0);
    }
    std::remove(errors.c_str());
    std::remove(floorErrors.c_str());
    std::remove((floorErrors + ".msaa").c_str());
    pairs.report(state, "orvista", "osgviewer");
    if (floor) {
        // floor / osgviewer and orvista / floor, each pair from one turn.
        floorPairs.report(state, "floor", "osgviewer", "floor_ratio");
        oursOverFloor.report(state, "orvista", "floor", "over_floor");
    }
    if (msaaFloor) {
        msaaFloorPairs.report(state, "msaa_floor", "osgviewer", "msaa_floor_ratio");
        oursOverMsaaFloor.report(state, "orvista", "msaa_floor", "over_msaa_floor");
    }
    state.counters["loop_ms"] = vybench::medianOf(loop);
    state.counters["opened_ms"] = vybench::medianOf(opened);
    state.counters["model_frame_ms"] = vybench::medianOf(modelFrame);
    state.SetLabel("processors " + processorsOfThisProcess() +
                   (ownAffinity() ? ", programs pin their threads" : ""));
}

// The test run's smoke pass (ORVISTA_START_BENCH_SMOKE set) starts on small
// models only: each pair of starts is timed alike, at a size that fits its
// time limit.
bool smoke() { return std::getenv("ORVISTA_START_BENCH_SMOKE") != nullptr; }

void StartToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    // 96 segments: 9024 facets; 1000 segments: 998000 facets.
    const int segments = state.range(0) && !smoke() ? 1000 : 96;
    const std::string& file = sampleFile(segments);
    const long long facets = segments == 96 ? 9024 : 998000;
    const FloorSide floor = {{FLOOR_EXE, file, "1024", "768"},
                             {"OSG_OPTIMIZER=OFF"},
                             "floor: " + std::to_string(facets) + " triangles"};
    // The same floor drawing as the viewer's view draws: multisampled, with
    // the samples the driver grants the view.
    const FloorSide msaaFloor = {{FLOOR_EXE, file, "1024", "768", "multisampled"},
                                 {"OSG_OPTIMIZER=OFF"},
                                 "floor: " + std::to_string(facets) + " triangles, "};
    pairedStarts(state, file, file, &floor, &msaaFloor);
    state.counters["facets"] = double(facets);
    // The model files are 0.5 and 50 MB: none is left behind.
    std::remove(file.c_str());
}

// The package's entities, made when the publisher asks for them by the
// GUID that names their grid ("{E<n>}").
class GridSource : public PublishSource {
public:
    explicit GridSource(int trianglesEach) : m_trianglesEach(trianglesEach) {}
    bool entity(const std::wstring& guid, PublishedEntity& out) override
    {
        int e = -1;
        if (std::swscanf(guid.c_str(), L"{E%d}", &e) != 1 || e < 0)
            return false;
        out = PublishedEntity();
        out.geometry = vybench::gridEntity(e, m_trianglesEach);
        out.name = out.geometry.guid;
        return true;
    }
    bool captureView(ViewPointRecord&) override { return false; }
    bool modelBounds(std::array<double, 6>& bounds) override
    {
        bounds = {vybench::kGridX,        vybench::kGridY,        99,
                  vybench::kGridX + 3200, vybench::kGridY + 3200, 101};
        return true;
    }

private:
    int m_trianglesEach;
};

// Entity e's grid for osgviewer: its points relative to the grid's corner
// in floats, placed at the corner by a (double) transform, with smooth
// normals; white, as the package's meshes.
osg::ref_ptr<osg::Node> peerEntity(int e, const PackageTriMesh& m)
{
    double x0 = 0, y0 = 0;
    vybench::gridOrigin(e, x0, y0);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3)
        v->push_back(osg::Vec3(float(m.vertices[i] - x0), float(m.vertices[i + 1] - y0),
                               float(m.vertices[i + 2])));
    osg::ref_ptr<osg::DrawElementsUInt> tris =
        new osg::DrawElementsUInt(GL_TRIANGLES, m.faces.begin(), m.faces.end());
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setUseDisplayList(false);
    g->setUseVertexBufferObjects(true);
    g->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back(osg::Vec4(1, 1, 1, 1));
    g->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(tris.get());
    osgUtil::SmoothingVisitor::smooth(*g);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    osg::ref_ptr<osg::MatrixTransform> place =
        new osg::MatrixTransform(osg::Matrixd::translate(x0, y0, 0));
    place->addChild(geode.get());
    return place;
}

// Writes the package (`vnp`) and the osgviewer scene (`osgb`) of
// `entityCount` grids of `trianglesEach` triangles, and gives the scene's
// bounding sphere as "<x> <y> <z> <r>"; false on failure.
bool writePackageAndPeer(int entityCount, int trianglesEach, const std::string& vnp,
                         const std::string& osgb, std::string& sphere)
{
    GridSource source(trianglesEach);
    std::string tree = "<root ID=\"R\" Name=\"R\" Type=\"Node\"><Item ID=\"G\" Name=\"G\" "
                       "Type=\"Node\" ParentID=\"R\">";
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (int e = 0; e < entityCount; ++e) {
        const PackageEntity entity = vybench::gridEntity(e, trianglesEach);
        tree += "<Item ID=\"" + entity.guid + "\" ParentID=\"G\" Type=\"Entity\" Name=\"" +
                entity.guid + "\"/>";
        root->addChild(peerEntity(e, entity.meshes[0]).get());
    }
    tree += "</Item></root>";
    std::wstring message;
    std::remove(vnp.c_str());
    if (PublishVnpFile(vyplat::utf8ToWide(tree), L"", vyplat::utf8ToWide(vnp), source, nullptr,
                       message) != PublishResult::ePublished) {
        std::fprintf(stderr, "package not written: %s\n", vyplat::wideToUtf8(message).c_str());
        return false;
    }
    const osg::BoundingSphere bound = root->getBound();
    char text[160];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", bound.center().x(), bound.center().y(),
                  bound.center().z(), bound.radius());
    sphere = text;
    return osgDB::writeNodeFile(*root, osgb);
}

// A package of 10^6 triangles in 10^3 entities against osgviewer on the
// same meshes as .osgb.
void PackageToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    const int entityCount = smoke() ? 10 : 1000, trianglesEach = 1000;
    const std::string base = "/tmp/orvista-bench-" + std::to_string(getpid());
    const std::string vnp = base + ".vnp", osgb = base + ".osgb";
    std::string sphere;
    if (!writePackageAndPeer(entityCount, trianglesEach, vnp, osgb, sphere))
        vybench::failLoudly("the package or the .osgb file was not written");
    // The floor's scene must hold the package's triangles exactly and lie
    // where osgviewer's does.
    const FloorSide floor = {{PACKAGE_FLOOR_EXE, vnp, "1024", "768"},
                             {"OSG_OPTIMIZER=OFF"},
                             "and " + std::to_string(int64_t(entityCount) * trianglesEach) +
                                 " triangles, sphere " + sphere};
    pairedStarts(state, vnp, osgb, &floor);
    state.counters["triangles"] = double(entityCount) * trianglesEach;
    std::remove(vnp.c_str());
    std::remove(osgb.c_str());
}

} // namespace

VY_PAIRED_BENCHMARK(StartToFirstFrame, ->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(
                                           benchmark::kMillisecond));

VY_PAIRED_BENCHMARK(
    PackageToFirstFrame, ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond));
