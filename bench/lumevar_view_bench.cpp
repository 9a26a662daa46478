// Frame time of the view (hosted on a QOpenGLWidget) for 10^5 and 10^6
// triangles in 1000 entities, against osgviewer drawing the same scene
// written as .osgb in a window of the same size. Needs an X display (Xvfb).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osgDB/WriteFile>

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

// Wall time of osgviewer drawing `frames` frames of the file.
double runOsgviewer(const std::string& file, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string count = std::to_string(frames);
        setenv("OSG_RUN_FRAME_COUNT", count.c_str(), 1);
        setenv("OSG_SYNC_TO_VBLANK", "OFF", 1);
        setenv("OSG_NOTIFY_LEVEL", "FATAL", 1);
        execlp("osgviewer", "osgviewer", "--SingleThreaded", "--window", "0", "0",
               std::to_string(kWidth).c_str(), std::to_string(kHeight).c_str(), file.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return secondsOf(start);
}

// Milliseconds per osgviewer frame: the difference of a long and a short
// run, so that start-up and file loading cancel out.
double osgviewerFrameMs(const std::string& file)
{
    static std::map<std::string, double> cache;
    auto found = cache.find(file);
    if (found != cache.end())
        return found->second;
    // The machine is shared: the fastest of two pairs.
    const int shortRun = 5, longRun = 45;
    double ms = -1;
    for (int pair = 0; pair < 2; ++pair) {
        const double a = runOsgviewer(file, shortRun);
        const double b = runOsgviewer(file, longRun);
        if (a < 0 || b < 0)
            return cache[file] = -1;
        const double each = (b - a) * 1000.0 / (longRun - shortRun);
        ms = ms < 0 ? each : std::min(ms, each);
    }
    cache[file] = ms;
    return ms;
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
    const std::string file = "/tmp/lumevar_view_bench_" + std::to_string(triangles) + ".osgb";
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
    kernel->getCameraManipulator()->computeHomePosition(kernel->getCamera(), true);
    kernel->home();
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
    for (auto _ : state) {
        kernel->hostPaint();
        gl->glFinish();
    }
    if (kernel->getFrameStamp()->getFrameNumber() - firstFrame != state.iterations()) {
        state.SkipWithError("frames were not drawn");
        return;
    }
    const double viewMs = secondsOf(start) * 1000.0 / std::max<int64_t>(1, state.iterations());
    // The smoke run under CTest leaves the peer out.
    const double reference = std::getenv("LUMEVAR_BENCH_NO_PEER") ? -1.0 : osgviewerFrameMs(file);
    state.counters["view_ms"] = viewMs;
    state.counters["osgviewer_ms"] = reference;
    state.counters["ratio"] = reference > 0 ? viewMs / reference : -1.0;
    state.SetLabel(std::to_string(triangles) + " triangles in 1000 entities, 800x600");
    kernel->release();
    if (!std::getenv("LUMEVAR_BENCH_KEEP_SCENE"))
        std::remove(file.c_str());
}

} // namespace

BENCHMARK(BM_ViewFrame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
