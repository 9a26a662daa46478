// Frame time of the view (hosted on a QOpenGLWidget) for 10^5 and 10^6
// triangles in 1000 entities, against osgviewer drawing the same scene
// written as .osgb in a window of the same size, from the same camera pose
// and field of view. Ratios of wall time and of processor time (every
// thread). Needs an X display (Xvfb).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>
#include <osg/AnimationPath>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osgDB/WriteFile>
#include <osgGA/TrackballManipulator>

#include <lumevarqt/HostGLWidget.h>

#include "CustomManipulator.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kEntities = 1000;

// 1000 entities on a 10 x 10 x 10 grid, each a wavy grid of about
// triangles / 1000 triangles with its own colour.
osg::ref_ptr<osg::Group> buildScene(int triangles)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    const int perEntity = triangles / kEntities;
    const int cells = std::max(1, static_cast<int>(std::lround(std::sqrt(perEntity / 2.0))));
    const int columns = std::max(1, perEntity / (2 * cells));
    for (int e = 0; e < kEntities; ++e) {
        const osg::Vec3 origin((e % 10) * 12.0f, ((e / 10) % 10) * 12.0f, (e / 100) * 12.0f);
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= columns; ++i) {
                const float x = 10.0f * i / columns, y = 10.0f * j / cells;
                const float z = std::sin(x * 0.7f) * std::cos(y * 0.5f);
                v->push_back(origin + osg::Vec3(x, y, z));
                osg::Vec3 normal(-0.7f * std::cos(x * 0.7f) * std::cos(y * 0.5f),
                                 0.5f * std::sin(x * 0.7f) * std::sin(y * 0.5f), 1.0f);
                normal.normalize();
                n->push_back(normal);
            }
        osg::ref_ptr<osg::DrawElementsUInt> tris = new osg::DrawElementsUInt(GL_TRIANGLES);
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < columns; ++i) {
                const unsigned a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
                for (unsigned index : {a, b, d, a, d, c})
                    tris->push_back(index);
            }
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setUseDisplayList(false);
        g->setUseVertexBufferObjects(true);
        g->setVertexArray(v.get());
        g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
        osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
        colour->push_back(osg::Vec4(0.3f + 0.7f * (e % 7) / 6.0f, 0.3f + 0.7f * (e % 5) / 4.0f,
                                    0.3f + 0.7f * (e % 3) / 2.0f, 1.0f));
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

// osgviewer drawing `frames` frames of the file, the camera held by the
// path file at the pose and vertical field of view of the view.
RunTime runOsgviewer(const std::string& file, const std::string& pathFile, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string count = std::to_string(frames);
        setenv("OSG_RUN_FRAME_COUNT", count.c_str(), 1);
        setenv("OSG_SYNC_TO_VBLANK", "OFF", 1);
        setenv("OSG_NOTIFY_LEVEL", "FATAL", 1);
        // The peer's field of view is that of a screen of this height seen
        // from this distance: 30 degrees, as the view's.
        setenv("OSG_SCREEN_DISTANCE", "0.5", 1);
        setenv("OSG_SCREEN_HEIGHT", std::to_string(std::tan(osg::DegreesToRadians(15.0))).c_str(),
               1);
        execlp("osgviewer", "osgviewer", "--SingleThreaded", "--window", "0", "0",
               std::to_string(kWidth).c_str(), std::to_string(kHeight).c_str(), "-p",
               pathFile.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    RunTime run;
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wall = secondsOf(start);
    run.cpu = cpuSeconds(usage);
    return run;
}

// Milliseconds per osgviewer frame, wall and processor: the difference of a
// long and a short run, so that start-up and file loading cancel out.
RunTime osgviewerFrameMs(const std::string& file, const std::string& pathFile)
{
    static std::map<std::string, RunTime> cache;
    auto found = cache.find(file);
    if (found != cache.end())
        return found->second;
    // The machine is shared: the fastest of three pairs.
    const int shortRun = 5, longRun = 45;
    RunTime best;
    for (int pair = 0; pair < 3; ++pair) {
        const RunTime a = runOsgviewer(file, pathFile, shortRun);
        const RunTime b = runOsgviewer(file, pathFile, longRun);
        if (a.wall < 0 || b.wall < 0)
            return cache[file] = RunTime();
        const double wall = (b.wall - a.wall) * 1000.0 / (longRun - shortRun);
        const double cpu = (b.cpu - a.cpu) * 1000.0 / (longRun - shortRun);
        best.wall = best.wall < 0 ? wall : std::min(best.wall, wall);
        best.cpu = best.cpu < 0 ? cpu : std::min(best.cpu, cpu);
    }
    cache[file] = best;
    return best;
}

void BM_ViewFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    const int triangles = static_cast<int>(state.range(0));
    app();
    osg::ref_ptr<osg::Group> scene = buildScene(triangles);
    // One file per process: runs side by side (the test run's smoke run)
    // must not remove each other's scene.
    const std::string file = "/tmp/lumevar_view_bench_" + std::to_string(::getpid()) + "_" +
                             std::to_string(triangles) + ".osgb";
    if (!osgDB::writeNodeFile(*scene, file)) {
        state.SkipWithError("cannot write the scene file");
        return;
    }
    lumevarqt::HostGLWidget widget(nullptr, 0);
    widget.resize(kWidth, kHeight);
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    kernel->setupForWindow(&widget);
    kernel->sceneObject()->sceneRoot()->addChild(scene.get());
    widget.show();
    QApplication::processEvents();
    // Both viewers look from one pose: a trackball's home position on the
    // model's bounding sphere through this view's 30-degree camera.
    osg::ref_ptr<osgGA::TrackballManipulator> peerHome = new osgGA::TrackballManipulator;
    peerHome->setNode(scene.get());
    peerHome->computeHomePosition(kernel->getCamera(), false);
    peerHome->home(0.0);
    kernel->mainManipulator()->setByMatrix(peerHome->getMatrix());
    // The same pose for osgviewer, as a camera path that stands still.
    const std::string pathFile = file + ".path";
    {
        const osg::Matrixd pose = peerHome->getMatrix();
        osg::ref_ptr<osg::AnimationPath> still = new osg::AnimationPath;
        const osg::AnimationPath::ControlPoint at(pose.getTrans(), pose.getRotate());
        still->insert(0.0, at);
        still->insert(1e6, at);
        std::ofstream out(pathFile);
        still->write(out);
    }
    // One frame as the widget draws it when painted: the kernel's frame into
    // the widget's framebuffer, finished.
    widget.makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    for (int i = 0; i < 3; ++i) { // upload the buffers before timing
        kernel->hostPaint();
        gl->glFinish();
    }
    const unsigned firstFrame = kernel->getFrameStamp()->getFrameNumber();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        kernel->hostPaint();
        gl->glFinish();
    }
    if (kernel->getFrameStamp()->getFrameNumber() - firstFrame != state.iterations()) {
        state.SkipWithError("frames were not drawn");
        return;
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    const double viewMs = secondsOf(start) * 1000.0 / frames;
    const double viewCpuMs = (processCpuSeconds() - cpuStart) * 1000.0 / frames;
    // The smoke run under CTest leaves the peer out.
    const RunTime reference =
        std::getenv("LUMEVAR_BENCH_NO_PEER") ? RunTime() : osgviewerFrameMs(file, pathFile);
    state.counters["view_ms"] = viewMs;
    state.counters["osgviewer_ms"] = reference.wall;
    state.counters["ratio"] = reference.wall > 0 ? viewMs / reference.wall : -1.0;
    // Processor time of every thread (the software renderer's included):
    // steadier than wall time while other programs load the machine.
    state.counters["view_cpu_ms"] = viewCpuMs;
    state.counters["osgviewer_cpu_ms"] = reference.cpu;
    state.counters["cpu_ratio"] = reference.cpu > 0 ? viewCpuMs / reference.cpu : -1.0;
    state.SetLabel(std::to_string(triangles) + " triangles in 1000 entities, 800x600");
    kernel->release();
    if (!std::getenv("LUMEVAR_BENCH_KEEP_SCENE")) {
        std::remove(file.c_str());
        std::remove(pathFile.c_str());
    }
}

} // namespace

BENCHMARK(BM_ViewFrame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
