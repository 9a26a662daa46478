// Frame time of the view against osgviewer, and two in-process pairs.
//
// BM_ViewFrame: 10^6 triangles in 1000 mesh entities of the program's own
// kind, handed over by the framework to the graphics model and drawn by the
// view on its widget, against osgviewer drawing the same meshes (the same
// points, colours and smooth normals, written as .osgb) in a window of the
// same size. Each side runs in a process of its own, the runs taking turns
// (ours first in even runs, the peer first in odd ones), both following the
// same camera path file (an orbit around the scene, played by time from the
// first frame) at the same 30-degree field of view. A swap clock preloaded
// into both processes stamps every buffer swap: after the warm-up frames, N
// frames are timed from swap to swap inside each process. A ratio is taken
// per pair of runs; its median and the ratio of the best runs are reported. Both sides then
// draw one picture from the same still pose, read from the back buffer at
// the swap: the pixels covered by the scene must be the same on both (the
// shading is not compared: the view lights the scene its own way), else the
// run stops with an error. Needs an X display (Xvfb) and osgviewer.
// LUMEVAR_BENCH_RUNS and LUMEVAR_BENCH_FRAMES set the runs and the frames
// timed in each.
//
// In-process pairs: the view's frame with the colour legend, and with the
// move dragger of entity dragging, shown against the same frame with it
// hidden (`ratio`, shown over hidden), and an image
// export at 1920 x 1080 against a bare scene-graph camera drawing the same
// scene into an image of that size and writing it with osgDB::writeImageFile
// (`ratio`, the view's over the camera's); the two sides of each take turns
// within one run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>
#include <osg/AnimationPath>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osgDB/WriteFile>
#include <osgGA/TrackballManipulator>
#include <osgViewer/Viewer>

#include <lumevarqt/HostGLWidget.h>

#include "CustomManipulator.h"
#include "DragHandler.h"
#include "DraggerContainer.h"
#include "DbHostApplicationServices.h"
#include "LumevarViewServices.h"
#include "OrvPending.h"
#include "OrvTesting.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "QnGpColorHudObject.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgModel.h"
#include "QnGsOsgUtils.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbGouJian.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VydbRibbonColor.h"
#include "bench_pairs.h"

extern char** environ;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kEntities = 1000;

QApplication* app()
{
    static QApplication* instance = [] {
        lumevarqt::applyDefaultSurfaceFormat();
        static int argc = 1;
        static char name[] = "LumevarViewBench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

double secondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames drawn before any timing, by both viewers; frames timed in a run;
// runs of each viewer. The timed frames of a run last about two seconds
// (as the warm-up frames went), so that osgviewer's start-up, which its
// runs cancel out, varies little against them. The smoke run under CTest
// (no peer) draws a few frames only.
struct Plan {
    int warmUp = 5;
    int frames = 20;
    int runs = 5;
    bool fitFrames = true;

    void fitFramesTo(double frameMs)
    {
        if (fitFrames && frameMs > 0)
            frames = std::clamp(static_cast<int>(std::ceil(2000.0 / frameMs)), 20, 200);
    }
};

Plan planOfThisRun()
{
    Plan plan;
    if (std::getenv("LUMEVAR_BENCH_SMOKE")) {
        plan.frames = 2;
        plan.runs = 1;
        plan.fitFrames = false;
    }
    if (const char* runs = std::getenv("LUMEVAR_BENCH_RUNS"))
        plan.runs = std::max(1, std::atoi(runs));
    return plan;
}

// Wall and processor time (all threads, the renderer's included) of a run.
struct RunTime {
    double wall = -1;
    double cpu = -1;
};

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Processor time of this process so far, every thread counted.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Per-frame times of several runs: median and spread, (max - min) / median
// in percent.
struct FrameTimes {
    std::vector<double> wallMs, cpuMs;
    void add(const RunTime& perFrame)
    {
        wallMs.push_back(perFrame.wall);
        cpuMs.push_back(perFrame.cpu);
    }
    double wall() const { return median(wallMs); }
    double cpu() const { return median(cpuMs); }
    double spreadPercent() const
    {
        if (wallMs.empty() || wall() <= 0)
            return -1;
        const auto [lo, hi] = std::minmax_element(wallMs.begin(), wallMs.end());
        return (*hi - *lo) * 100.0 / wall();
    }
};

// Milliseconds per frame of `draw`, wall and processor, over `frames`
// frames.
template <typename Draw> RunTime timeFrames(int frames, Draw draw)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (int i = 0; i < frames; ++i)
        draw();
    return {secondsOf(start) * 1000.0 / frames, (processCpuSeconds() - cpuStart) * 1000.0 / frames};
}

// ---- The view against osgviewer, each in a process of its own ----

// A mesh entity of the program's kind, drawn as an indexed mesh in its
// colour (the model gives it smooth normals).
class ViewBenchMesh : public VyDbGouJian {
public:
    VYRX_DECLARE_MEMBERS(ViewBenchMesh);
    int subWorldDraw(QnGiWorldDraw* draw) override
    {
        return draw->worldGeometry()->indexedMesh(points.asArrayPtr(), points.length(),
                                                  indices.asArrayPtr(), indices.length(), color());
    }
    WqArray<QnGePoint> points;
    WqArray<int32_t> indices;
};

VYRX_DEFINE_FULL_MEMBERS(ViewBenchMesh, VyDbGouJian, 1u);

// The meshes both sides draw: 1000 entities on a 10 x 10 x 10 grid, each a
// wavy grid of about triangles / 1000 triangles with its own colour. The
// first point of the first is the world origin, so the model's local origin
// and the peer's coordinates agree.
struct EntityMesh {
    std::vector<osg::Vec3> points;
    std::vector<int32_t> indices;
    osg::Vec3ub colour;
};

std::vector<EntityMesh> entityMeshes(int triangles)
{
    std::vector<EntityMesh> meshes(kEntities);
    const int perEntity = triangles / kEntities;
    const int cells = std::max(1, static_cast<int>(std::lround(std::sqrt(perEntity / 2.0))));
    const int columns = std::max(1, perEntity / (2 * cells));
    for (int e = 0; e < kEntities; ++e) {
        EntityMesh& m = meshes[size_t(e)];
        const osg::Vec3 origin((e % 10) * 12.0f, ((e / 10) % 10) * 12.0f, (e / 100) * 12.0f);
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= columns; ++i) {
                const float x = 10.0f * i / columns, y = 10.0f * j / cells;
                m.points.push_back(origin +
                                   osg::Vec3(x, y, std::sin(x * 0.7f) * std::cos(y * 0.5f)));
            }
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < columns; ++i) {
                const int a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
                for (int index : {a, b, d, a, d, c})
                    m.indices.push_back(index);
            }
        m.colour = osg::Vec3ub(static_cast<unsigned char>(80 + 175 * (e % 7) / 6),
                               static_cast<unsigned char>(80 + 175 * (e % 5) / 4),
                               static_cast<unsigned char>(80 + 175 * (e % 3) / 2));
    }
    return meshes;
}

// The peer's scene: each mesh as plain geometry with the smooth normals the
// model gives it (each triangle's area-weighted normal added to its corners,
// then normalised) and its colour, lit with the colour as material.
osg::ref_ptr<osg::Group> peerScene(const std::vector<EntityMesh>& meshes)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (const EntityMesh& m : meshes) {
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(m.points.begin(), m.points.end());
        osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array(v->size());
        osg::ref_ptr<osg::DrawElementsUInt> tris = new osg::DrawElementsUInt(GL_TRIANGLES);
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const unsigned a = unsigned(m.indices[t]), b = unsigned(m.indices[t + 1]),
                           c = unsigned(m.indices[t + 2]);
            const osg::Vec3 normal = ((*v)[b] - (*v)[a]) ^ ((*v)[c] - (*v)[a]);
            (*n)[a] += normal;
            (*n)[b] += normal;
            (*n)[c] += normal;
            tris->push_back(a);
            tris->push_back(b);
            tris->push_back(c);
        }
        for (osg::Vec3& normal : *n)
            normal.normalize();
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setUseDisplayList(false);
        g->setUseVertexBufferObjects(true);
        g->setVertexArray(v.get());
        g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
        osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
        colour->push_back(
            osg::Vec4(m.colour.r() / 255.0f, m.colour.g() / 255.0f, m.colour.b() / 255.0f, 1.0f));
        g->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
        g->addPrimitiveSet(tris.get());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(g.get());
        root->addChild(geode.get());
    }
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    root->getOrCreateStateSet()->setAttributeAndModes(material.get());
    return root;
}

// The camera path both sides play, by time from their first frame: an
// orbit of the scene around its vertical axis in `seconds`, looping, from
// a trackball's home position through a 30-degree camera; or that home
// position held still (seconds <= 0).
void writeCameraPath(osg::Node* scene, double seconds, const std::string& file)
{
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setProjectionMatrixAsPerspective(30.0, double(kWidth) / kHeight, 1.0, 10000.0);
    osg::ref_ptr<osgGA::TrackballManipulator> home = new osgGA::TrackballManipulator;
    home->setNode(scene);
    home->computeHomePosition(camera.get(), false);
    osg::Vec3d eye, centre, up;
    home->getHomePosition(eye, centre, up);
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    const int steps = seconds > 0 ? 72 : 1;
    for (int k = 0; k <= steps; ++k) {
        const double angle = seconds > 0 ? 2.0 * osg::PI * k / steps : 0.0;
        const osg::Vec3d at = centre + osg::Quat(angle, up) * (eye - centre);
        const osg::Matrixd pose = osg::Matrixd::inverse(osg::Matrixd::lookAt(at, centre, up));
        path->insert(seconds > 0 ? seconds * k / steps : 1e6 * k,
                     osg::AnimationPath::ControlPoint(pose.getTrans(), pose.getRotate()));
    }
    std::ofstream out(file);
    path->write(out);
}

// The files of a frame-time run, removed when the benchmark leaves (also
// after an error) unless LUMEVAR_BENCH_KEEP_SCENE is set.
struct RunFiles {
    std::string stem;
    explicit RunFiles(const std::string& s) : stem(s) {}
    std::string scene() const { return stem + ".osgb"; }
    std::string orbit() const { return stem + "_orbit.path"; }
    std::string still() const { return stem + "_still.path"; }
    std::string stamps(const char* side) const { return stem + "_" + side + ".stamps"; }
    std::string picture(const char* side) const { return stem + "_" + side + ".rgb"; }
    ~RunFiles()
    {
        if (std::getenv("LUMEVAR_BENCH_KEEP_SCENE"))
            return;
        for (const std::string& f : {scene(), orbit(), still(), stamps("view"), stamps("peer"),
                                     picture("view"), picture("peer")})
            std::remove(f.c_str());
    }
};

// Runs a program with extra environment entries, waits for it at most
// `limit` seconds and answers whether it ended well.
bool runChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
              double limit)
{
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp, args;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore(argv);
    for (std::string& a : argStore)
        args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (secondsOf(start) > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        usleep(2000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<double> readStamps(const std::string& file)
{
    std::vector<double> stamps;
    std::ifstream in(file);
    for (double s; in >> s;)
        stamps.push_back(s);
    return stamps;
}

std::vector<unsigned char> readPicture(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// One process of either side drawing `frames` frames along `path`: the
// stamps of its swaps (empty when it failed) and its last picture.
struct SideRun {
    std::vector<double> stamps;
    std::vector<unsigned char> picture;
};

SideRun runSide(bool ours, int triangles, int frames, const std::string& path,
                const RunFiles& files)
{
    const char* side = ours ? "view" : "peer";
    std::remove(files.stamps(side).c_str());
    std::remove(files.picture(side).c_str());
    std::vector<std::string> env = {
        "LD_PRELOAD=" + LUMEVAR_SWAP_CLOCK,
        "LUMEVAR_SWAP_LAST=" + std::to_string(frames),
        "LUMEVAR_SWAP_WIDTH=" + std::to_string(kWidth),
        "LUMEVAR_SWAP_HEIGHT=" + std::to_string(kHeight),
        "LUMEVAR_SWAP_STAMPS=" + files.stamps(side),
        "LUMEVAR_SWAP_PICTURE=" + files.picture(side),
        "vblank_mode=0",
        "OSG_NOTIFY_LEVEL=FATAL",
    };
    std::vector<std::string> argv;
    if (ours) {
        env.push_back("LUMEVAR_VIEW_CHILD=" + std::to_string(triangles));
        env.push_back("LUMEVAR_VIEW_PATH=" + path);
        argv = {"/proc/self/exe"};
    } else {
        env.push_back("OSG_RUN_FRAME_COUNT=" + std::to_string(frames));
        env.push_back("OSG_SYNC_TO_VBLANK=OFF");
        // The peer's field of view is that of a screen of this height seen
        // from this distance: 30 degrees, as the view's.
        env.push_back("OSG_SCREEN_DISTANCE=0.5");
        env.push_back("OSG_SCREEN_HEIGHT=" + std::to_string(std::tan(osg::DegreesToRadians(15.0))));
        argv = {"osgviewer",
                "--SingleThreaded",
                "--window",
                "0",
                "0",
                std::to_string(kWidth),
                std::to_string(kHeight),
                "-p",
                path,
                files.scene()};
    }
    SideRun run;
    if (!runChild(argv, env, 170.0))
        return run;
    run.stamps = readStamps(files.stamps(side));
    run.picture = readPicture(files.picture(side));
    if (run.stamps.size() != size_t(frames))
        run.stamps.clear();
    return run;
}

// Milliseconds per frame of the `timed` frames after the warm-up, from
// swap to swap.
double msPerFrame(const std::vector<double>& stamps, int warmUp, int timed)
{
    return 1000.0 * (stamps[size_t(warmUp + timed - 1)] - stamps[size_t(warmUp - 1)]) / timed;
}

// How two pictures' scene pixels (those not of the picture's background,
// the colour of its corner) agree: the share of pixels covered in one but
// not the other among those covered in either, and the share covered.
struct Coverage {
    double differingPct = 100.0, coveredPct = 0.0;
};

Coverage compareCoverage(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    Coverage c;
    const size_t pixels = size_t(kWidth) * kHeight;
    if (a.size() != 3 * pixels || b.size() != 3 * pixels)
        return c;
    auto covered = [](const std::vector<unsigned char>& p, size_t i) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(p[3 * i + k]) - int(p[size_t(k)])) > 6)
                return true;
        return false;
    };
    size_t either = 0, differing = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const bool inA = covered(a, i), inB = covered(b, i);
        either += inA || inB;
        differing += inA != inB;
    }
    c.coveredPct = 100.0 * double(either) / double(pixels);
    c.differingPct = either ? 100.0 * double(differing) / double(either) : 100.0;
    return c;
}

bool smokeRun() { return std::getenv("LUMEVAR_BENCH_SMOKE") != nullptr; }

void BM_ViewFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    const int triangles = smokeRun() ? 10 * kEntities : static_cast<int>(state.range(0));
    const int warmUp = smokeRun() ? 2 : 5;
    int frames = smokeRun() ? 3 : 30, runs = smokeRun() ? 1 : 5;
    if (const char* v = std::getenv("LUMEVAR_BENCH_FRAMES"))
        frames = std::max(2, std::atoi(v));
    if (const char* v = std::getenv("LUMEVAR_BENCH_RUNS"))
        runs = std::max(1, std::atoi(v));
    // One set of files per process: runs side by side (the test run's smoke
    // run) must not remove each other's.
    const RunFiles files("/tmp/lumevar_view_bench_" + std::to_string(::getpid()) + "_" +
                         std::to_string(triangles));
    {
        osg::ref_ptr<osg::Group> scene = peerScene(entityMeshes(triangles));
        if (!osgDB::writeNodeFile(*scene, files.scene())) {
            state.SkipWithError("cannot write the scene file");
            return;
        }
        writeCameraPath(scene.get(), 8.0, files.orbit());
        writeCameraPath(scene.get(), 0.0, files.still());
    }
    vybench::Pairs pairs;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            SideRun ours, peer;
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (turn == 0) == (run % 2 == 0);
                (oursNow ? ours : peer) =
                    runSide(oursNow, triangles, warmUp + frames, files.orbit(), files);
            }
            if (ours.stamps.empty())
                vybench::failLoudly("the view's process did not draw its frames");
            if (peer.stamps.empty())
                vybench::failLoudly("osgviewer did not draw its frames");
            pairs.add(msPerFrame(ours.stamps, warmUp, frames) / 1000.0,
                      msPerFrame(peer.stamps, warmUp, frames) / 1000.0);
        }
        state.SetIterationTime(pairs.oursMedian());
    }
    // The same picture: both sides from the still pose, a few frames each.
    const SideRun ours = runSide(true, triangles, warmUp + 2, files.still(), files);
    const SideRun peer = runSide(false, triangles, warmUp + 2, files.still(), files);
    const Coverage coverage = compareCoverage(ours.picture, peer.picture);
    if (coverage.coveredPct < 1.0 || coverage.differingPct > 2.0) {
        std::ostringstream what;
        what << "the view's picture and osgviewer's cover different pixels ("
             << coverage.differingPct << "% of the " << coverage.coveredPct
             << "% covered; pictures in " << files.stem
             << "_*.rgb when LUMEVAR_BENCH_KEEP_SCENE is set)";
        vybench::failLoudly(what.str());
    }
    pairs.report(state, "view", "osgviewer");
    state.counters["picture_differing_pct"] = coverage.differingPct;
    state.counters["picture_covered_pct"] = coverage.coveredPct;
    state.SetLabel(std::to_string(triangles) + " triangles in 1000 entities, 800x600, " +
                   std::to_string(pairs.size()) + " paired runs of " + std::to_string(frames) +
                   " frames after " + std::to_string(warmUp) + ", swap to swap");
}

// The view's side of BM_ViewFrame, in a process of its own: the meshes as
// the program's entities in a database, handed over to the graphics model
// whose root the view shows, drawn along the camera path until the swap
// clock has counted its last swap.
int runViewProcess(int triangles, const std::string& pathFile)
{
    using SwapCount = long (*)();
    const auto swapCount = reinterpret_cast<SwapCount>(dlsym(RTLD_DEFAULT, "lumevar_swap_count"));
    const char* lastSwap = std::getenv("LUMEVAR_SWAP_LAST");
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    {
        std::ifstream in(pathFile);
        path->read(in);
    }
    if (!swapCount || !lastSwap || path->empty())
        return 3;
    const long last = std::atol(lastSwap);
    app();
    orvtest::registerClasses();
    ViewBenchMesh::rxInit();
    vydbSetDocumentLink(&orvtest::sharedDocument());
    auto* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);
    db->setGsUtil(new QnGsOsgUtils);
    auto* model = new QnGsOsgModel;
    db->setGsModel(model);

    auto* widget = new lumevarqt::HostGLWidget(nullptr, 0);
    widget->resize(kWidth, kHeight);
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    kernel->setupForWindow(widget);
    if (!lumevar::giveModelRootGroup(model, kernel->sceneObject()->sceneRoot()))
        return 4;
    for (const EntityMesh& m : entityMeshes(triangles)) {
        auto* mesh = new ViewBenchMesh;
        mesh->points.setPhysicalLength(int(m.points.size()));
        for (const osg::Vec3& p : m.points)
            mesh->points.append(QnGePoint(p.x(), p.y(), p.z()));
        mesh->indices.setPhysicalLength(int(m.indices.size()));
        for (int32_t i : m.indices)
            mesh->indices.append(i);
        mesh->setColor(VyDbCmColor(m.colour.r(), m.colour.g(), m.colour.b()));
        db->addWqDbEntity(mesh);
    }
    orvtest::handOverPending(db);
    widget->show();
    bool started = false;
    std::chrono::steady_clock::time_point first;
    while (swapCount() < last) {
        // The pose of this frame's time on the path, as osgviewer's path
        // manipulator takes it at the start of each frame.
        if (!started)
            first = std::chrono::steady_clock::now();
        started = true;
        osg::Matrixd pose;
        path->getMatrix(secondsOf(first), pose);
        kernel->mainManipulator()->setByMatrix(pose);
        const long before = swapCount();
        widget->update();
        const auto asked = std::chrono::steady_clock::now();
        while (swapCount() == before && secondsOf(asked) < 60.0)
            QApplication::processEvents();
        if (swapCount() == before)
            return 5;
    }
    return 0;
}

// The view's process is this program started again with
// LUMEVAR_VIEW_CHILD set: it draws and leaves before any benchmark runs.
const bool gViewProcess = [] {
    if (const char* triangles = std::getenv("LUMEVAR_VIEW_CHILD")) {
        const char* path = std::getenv("LUMEVAR_VIEW_PATH");
        std::fflush(stdout);
        std::_Exit(runViewProcess(std::atoi(triangles), path ? path : ""));
    }
    return false;
}();

// A view of the scene on a shown widget, looking at it from a trackball's
// home position; released when it goes.
struct BenchView {
    explicit BenchView(osg::Group* scene)
    {
        widget.resize(kWidth, kHeight);
        kernel = new QnGpOsgViewKernelGs;
        kernel->setupForWindow(&widget);
        kernel->sceneObject()->sceneRoot()->addChild(scene);
        widget.show();
        QApplication::processEvents();
        home = new osgGA::TrackballManipulator;
        home->setNode(scene);
        home->computeHomePosition(kernel->getCamera(), false);
        home->home(0.0);
        kernel->mainManipulator()->setByMatrix(home->getMatrix());
    }
    ~BenchView() { kernel->release(); }
    BenchView(const BenchView&) = delete;
    BenchView& operator=(const BenchView&) = delete;

    lumevarqt::HostGLWidget widget{nullptr, 0};
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel;
    osg::ref_ptr<osgGA::TrackballManipulator> home;
};

double ratioOf(double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; }

// The view's frame (into the widget's buffer, finished) with `overlay`
// shown against the same frame with it hidden; runs of the two take turns.
// The two must differ in their pixels, else the run stops.
void timeShownAgainstHidden(benchmark::State& state, Plan& plan, BenchView& view,
                            osg::Node* overlay, const std::string& what)
{
    view.widget.makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    auto drawFrame = [&] {
        view.kernel->hostPaint();
        gl->glFinish();
    };
    auto picture = [&](unsigned mask) {
        overlay->setNodeMask(mask);
        drawFrame();
        drawFrame();
        return view.widget.grabFramebuffer();
    };
    if (picture(~0u) == picture(0u))
        vybench::failLoudly(what + " drew nothing that can be seen");
    view.widget.makeCurrent();
    FrameTimes shown, hidden;
    for (auto _ : state) {
        plan.fitFramesTo(timeFrames(plan.warmUp, drawFrame).wall);
        for (int run = 0; run < plan.runs; ++run) {
            overlay->setNodeMask(~0u);
            drawFrame(); // what is built again, when it must be, is not timed
            shown.add(timeFrames(plan.frames, drawFrame));
            overlay->setNodeMask(0u);
            drawFrame();
            hidden.add(timeFrames(plan.frames, drawFrame));
        }
        state.SetIterationTime(shown.wall() / 1000.0);
    }
    state.counters["shown_ms"] = shown.wall();
    state.counters["shown_spread_pct"] = shown.spreadPercent();
    state.counters["hidden_ms"] = hidden.wall();
    state.counters["hidden_spread_pct"] = hidden.spreadPercent();
    state.counters["ratio"] = ratioOf(shown.wall(), hidden.wall());
    state.counters["cpu_ratio"] = ratioOf(shown.cpu(), hidden.cpu());
    state.SetLabel(std::to_string(state.range(0)) + " triangles, 800x600, medians of " +
                   std::to_string(plan.runs) + " runs of " + std::to_string(plan.frames) +
                   " frames");
}

// The ramp of the legend's runs: eleven values 0, 100, ..., 1000.
void fillLegendRamp()
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->Clear();
    for (int i = 0; i <= 10; ++i)
        ramp->AddToColorMap(100.0 * i, VyDbCmColor(25 * i, 120, 250 - 25 * i));
}

// The legend of the view, its labels drawn as texts in every frame instead
// of shown from their image when LUMEVAR_LEGEND_TEXTS is set (to count or
// time the two ways on one binary).
QnGpColorHudObject* legendOf(BenchView& view)
{
    QnGpColorHudObject* legend = view.kernel->sceneObject()->colorLegend();
    if (legend && std::getenv("LUMEVAR_LEGEND_TEXTS"))
        legend->setLabelImage(false);
    return legend;
}

// The legend of a ramp of eleven values shown against hidden.
void BM_LegendFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    Plan plan = planOfThisRun();
    app();
    fillLegendRamp();
    osg::ref_ptr<osg::Group> scene = peerScene(entityMeshes(static_cast<int>(state.range(0))));
    BenchView view(scene.get());
    QnGpColorHudObject* legend = legendOf(view);
    if (!legend) {
        state.SkipWithError("the view has no legend");
        return;
    }
    timeShownAgainstHidden(state, plan, view, legend, "the legend");
    vygsGetOrCreateRibbonColorData()->Clear();
}

// Frames of the view, finished as the timed frames are.
void drawFinishedFrames(BenchView& view, QOpenGLFunctions* gl, int frames)
{
    for (int i = 0; i < frames; ++i) {
        view.kernel->hostPaint();
        gl->glFinish();
    }
}

// The same, kept out of line under two names so that an instruction counter
// can be told to count inside each of them only.
__attribute__((noipa)) void countedFramesLegendShown(BenchView& view, QOpenGLFunctions* gl,
                                                     int frames)
{
    drawFinishedFrames(view, gl, frames);
}
__attribute__((noipa)) void countedFramesLegendHidden(BenchView& view, QOpenGLFunctions* gl,
                                                      int frames)
{
    drawFinishedFrames(view, gl, frames);
}

// With LUMEVAR_LEGEND_FRAMES=N this program draws the legend's scene (the
// ramp and triangles of BM_LegendFrame) N frames with the legend shown,
// then N with it hidden, each after two frames not counted, and leaves
// (LUMEVAR_LEGEND_TEXTS as in BM_LegendFrame).
// Under valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*countedFramesLegend*' (software GL, LP_NUM_THREADS=0,
// so that all drawing happens on this thread) the two functions' inclusive
// counts are the instructions of those frames, the same under any load.
int runLegendCount(int frames)
{
    app();
    fillLegendRamp();
    osg::ref_ptr<osg::Group> scene = peerScene(entityMeshes(100000));
    BenchView view(scene.get());
    QnGpColorHudObject* legend = legendOf(view);
    if (!legend)
        return 3;
    view.widget.makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    legend->setNodeMask(~0u);
    for (int i = 0; i < 2; ++i)
        view.kernel->hostPaint();
    countedFramesLegendShown(view, gl, frames);
    legend->setNodeMask(0u);
    for (int i = 0; i < 2; ++i)
        view.kernel->hostPaint();
    countedFramesLegendHidden(view, gl, frames);
    return 0;
}

const bool gLegendCountProcess = [] {
    if (const char* frames = std::getenv("LUMEVAR_LEGEND_FRAMES")) {
        std::fflush(stdout);
        std::_Exit(runLegendCount(std::max(1, std::atoi(frames))));
    }
    return false;
}();

// The move dragger of entity dragging, in its container at the middle of
// the scene, shown against hidden.
void BM_DraggerFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    Plan plan = planOfThisRun();
    app();
    osg::ref_ptr<osg::Group> scene = peerScene(entityMeshes(static_cast<int>(state.range(0))));
    BenchView view(scene.get());
    osg::ref_ptr<osgManipulator::Dragger> dragger = lumevar::makeDragger(12);
    const osg::BoundingSphere bound = scene->getBound();
    dragger->setMatrix(osg::Matrixd::scale(osg::Vec3d(1, 1, 1) * bound.radius() * 0.5) *
                       osg::Matrixd::translate(bound.center()));
    dragger->getOrCreateStateSet()->setAttributeAndModes(
        new osg::Depth(osg::Depth::ALWAYS, 0.0, 0.0, true), osg::StateAttribute::ON);
    osg::ref_ptr<DraggerContainer> container = new DraggerContainer;
    container->setDragger(dragger.get());
    view.kernel->sceneObject()->root()->addChild(container.get());
    timeShownAgainstHidden(state, plan, view, container.get(), "the dragger");
}

// A bare scene-graph camera on a pixel buffer of the image's size, drawing
// the scene from the pose into an image that it writes to the file.
class BareCameraExport {
public:
    BareCameraExport(osg::Group* scene, int width, int height) : width_(width), height_(height)
    {
        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->width = width;
        traits->height = height;
        traits->red = traits->green = traits->blue = traits->alpha = 8;
        traits->depth = 24;
        traits->doubleBuffer = false;
        traits->pbuffer = true;
        traits->readDISPLAY();
        traits->setUndefinedScreenDetailsToDefaultScreen();
        osg::ref_ptr<osg::GraphicsContext> context =
            osg::GraphicsContext::createGraphicsContext(traits.get());
        if (!context)
            return;
        viewer_ = new osgViewer::Viewer;
        viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_->getCamera();
        camera->setGraphicsContext(context.get());
        camera->setViewport(0, 0, width, height);
        camera->setDrawBuffer(GL_FRONT);
        camera->setReadBuffer(GL_FRONT);
        camera->setProjectionMatrixAsPerspective(30.0, double(width) / height, 1.0, 10000.0);
        viewer_->setSceneData(scene);
        viewer_->realize();
    }
    bool ready() const { return viewer_ && viewer_->isRealized(); }
    bool write(const osg::Matrixd& pose, const std::string& file)
    {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(width_, height_, 1, GL_RGB, GL_UNSIGNED_BYTE);
        osg::Camera* camera = viewer_->getCamera();
        camera->attach(osg::Camera::COLOR_BUFFER, image.get());
        camera->setViewMatrix(osg::Matrixd::inverse(pose));
        viewer_->frame();
        camera->detach(osg::Camera::COLOR_BUFFER);
        return osgDB::writeImageFile(*image, file);
    }

private:
    int width_, height_;
    osg::ref_ptr<osgViewer::Viewer> viewer_;
};

// The view's image export at 1920 x 1080 against the bare camera's, both
// written as PNG files; the two take turns.
void BM_ExportImage(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    constexpr int kImageWidth = 1920, kImageHeight = 1080;
    Plan plan = planOfThisRun();
    const int exports = std::getenv("LUMEVAR_BENCH_SMOKE") ? 1 : 5;
    app();
    osg::ref_ptr<osg::Group> scene = peerScene(entityMeshes(static_cast<int>(state.range(0))));
    BenchView view(scene.get());
    BareCameraExport bare(scene.get(), kImageWidth, kImageHeight);
    if (!bare.ready()) {
        state.SkipWithError("no pixel buffer for the bare camera");
        return;
    }
    const std::string stem = "/tmp/lumevar_export_bench_" + std::to_string(::getpid());
    const std::string viewFile = stem + "_view.png", bareFile = stem + "_bare.png";
    const osg::Matrixd pose = view.home->getMatrix();
    // Both draw once before any timing (buffers uploaded, writers loaded).
    bool written =
        view.kernel->exportImage(viewFile, kImageWidth, kImageHeight) && bare.write(pose, bareFile);
    FrameTimes viewed, bared;
    for (auto _ : state) {
        for (int run = 0; run < plan.runs && written; ++run) {
            viewed.add(timeFrames(exports, [&] {
                written &= view.kernel->exportImage(viewFile, kImageWidth, kImageHeight);
            }));
            bared.add(timeFrames(exports, [&] { written &= bare.write(pose, bareFile); }));
        }
        state.SetIterationTime(viewed.wall() / 1000.0);
    }
    std::remove(viewFile.c_str());
    std::remove(bareFile.c_str());
    if (!written) {
        state.SkipWithError("an image was not written");
        return;
    }
    state.counters["view_ms"] = viewed.wall();
    state.counters["view_spread_pct"] = viewed.spreadPercent();
    state.counters["camera_ms"] = bared.wall();
    state.counters["camera_spread_pct"] = bared.spreadPercent();
    state.counters["ratio"] = ratioOf(viewed.wall(), bared.wall());
    state.counters["cpu_ratio"] = ratioOf(viewed.cpu(), bared.cpu());
    state.SetLabel(std::to_string(state.range(0)) + " triangles, 1920x1080 PNG, medians of " +
                   std::to_string(plan.runs) + " runs of " + std::to_string(exports) + " exports");
}

} // namespace

BENCHMARK(BM_LegendFrame)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraggerFrame)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportImage)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

VY_PAIRED_BENCHMARK(
    BM_ViewFrame, ->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond));
