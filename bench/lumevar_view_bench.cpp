// Frame time of the view (hosted on a QOpenGLWidget) for 10^5 and 10^6
// triangles in 1000 entities, against osgviewer drawing the same scene
// written as .osgb in a window of the same size, from the same camera pose
// and field of view. Both draw the same number of warm-up frames before any
// timing; each then draws several runs of timed frames, and the counters are
// the medians over the runs with their spread ((max - min) / median).
// `ratio` compares the view's frame into the widget's buffer, `shown_ratio`
// the frame as the window shows it (composed and put on the screen, as
// osgviewer's frames are swapped onto it), `cpu_ratio` processor time of
// every thread. Needs an X display (Xvfb). LUMEVAR_BENCH_RUNS sets the
// number of runs.
//
// In the same way: the view's frame with the colour legend shown against
// the same frame with it hidden (`ratio`, shown over hidden), and an image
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
#include <string>
#include <vector>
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
#include <osgViewer/Viewer>

#include <lumevarqt/HostGLWidget.h>

#include "CustomManipulator.h"
#include "QnGpColorHudObject.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "VydbRibbonColor.h"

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
    if (std::getenv("LUMEVAR_BENCH_NO_PEER")) {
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

// The scene file and its camera path, removed when the benchmark leaves
// (also after an error) unless LUMEVAR_BENCH_KEEP_SCENE is set.
struct SceneFiles {
    std::string scene, path;
    explicit SceneFiles(const std::string& file) : scene(file), path(file + ".path") {}
    ~SceneFiles()
    {
        if (std::getenv("LUMEVAR_BENCH_KEEP_SCENE"))
            return;
        std::remove(scene.c_str());
        std::remove(path.c_str());
    }
};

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

// Milliseconds per osgviewer frame, wall and processor, over the runs of
// the plan. A run is a pair: the warm-up frames alone, and the warm-up
// frames followed by the timed ones; their difference leaves the timed
// frames, with start-up, file loading and the warm-up cancelled out.
FrameTimes osgviewerFrames(const std::string& file, const std::string& pathFile, const Plan& plan)
{
    FrameTimes times;
    for (int run = 0; run < plan.runs; ++run) {
        const RunTime a = runOsgviewer(file, pathFile, plan.warmUp);
        const RunTime b = runOsgviewer(file, pathFile, plan.warmUp + plan.frames);
        if (a.wall < 0 || b.wall < 0)
            return FrameTimes();
        times.add(
            {(b.wall - a.wall) * 1000.0 / plan.frames, (b.cpu - a.cpu) * 1000.0 / plan.frames});
    }
    return times;
}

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

void BM_ViewFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    const int triangles = static_cast<int>(state.range(0));
    Plan plan = planOfThisRun();
    app();
    osg::ref_ptr<osg::Group> scene = buildScene(triangles);
    // One file per process: runs side by side (the test run's smoke run)
    // must not remove each other's scene.
    const SceneFiles files("/tmp/lumevar_view_bench_" + std::to_string(::getpid()) + "_" +
                           std::to_string(triangles) + ".osgb");
    const std::string& file = files.scene;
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
    const std::string& pathFile = files.path;
    {
        const osg::Matrixd pose = peerHome->getMatrix();
        osg::ref_ptr<osg::AnimationPath> still = new osg::AnimationPath;
        const osg::AnimationPath::ControlPoint at(pose.getTrans(), pose.getRotate());
        still->insert(0.0, at);
        still->insert(1e6, at);
        std::ofstream out(pathFile);
        still->write(out);
    }
    // A frame as the widget draws it when painted: the kernel's frame into
    // the widget's framebuffer, finished.
    widget.makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    auto drawFrame = [&] {
        kernel->hostPaint();
        gl->glFinish();
    };
    // A frame as the window shows it: painted, composed into the window and
    // put on the screen, as osgviewer's frames are swapped onto it.
    auto showFrame = [&] {
        const unsigned before = kernel->getFrameStamp()->getFrameNumber();
        widget.update();
        const auto asked = std::chrono::steady_clock::now();
        while (kernel->getFrameStamp()->getFrameNumber() == before && secondsOf(asked) < 5.0)
            QApplication::processEvents();
    };
    FrameTimes drawn, shown;
    unsigned timedFrames = 0;
    for (auto _ : state) {
        // The buffers are uploaded and the window's composition set up in
        // the first warm-up frame.
        showFrame();
        plan.fitFramesTo(timeFrames(plan.warmUp - 1, showFrame).wall);
        const unsigned firstFrame = kernel->getFrameStamp()->getFrameNumber();
        for (int run = 0; run < plan.runs; ++run) {
            widget.makeCurrent();
            drawn.add(timeFrames(plan.frames, drawFrame));
            shown.add(timeFrames(plan.frames, showFrame));
        }
        timedFrames += kernel->getFrameStamp()->getFrameNumber() - firstFrame;
        state.SetIterationTime(drawn.wall() / 1000.0);
    }
    if (timedFrames != state.iterations() * 2 * plan.runs * plan.frames) {
        state.SkipWithError("frames were not drawn");
        return;
    }
    // The smoke run under CTest leaves the peer out.
    const FrameTimes peer =
        std::getenv("LUMEVAR_BENCH_NO_PEER") ? FrameTimes() : osgviewerFrames(file, pathFile, plan);
    auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; };
    state.counters["view_ms"] = drawn.wall();
    state.counters["view_spread_pct"] = drawn.spreadPercent();
    state.counters["shown_ms"] = shown.wall();
    state.counters["osgviewer_ms"] = peer.wall();
    state.counters["osgviewer_spread_pct"] = peer.spreadPercent();
    state.counters["ratio"] = ratio(drawn.wall(), peer.wall());
    state.counters["shown_ratio"] = ratio(shown.wall(), peer.wall());
    // Processor time of every thread (the software renderer's included):
    // steadier than wall time while other programs load the machine.
    state.counters["view_cpu_ms"] = drawn.cpu();
    state.counters["osgviewer_cpu_ms"] = peer.cpu();
    state.counters["cpu_ratio"] = ratio(drawn.cpu(), peer.cpu());
    state.SetLabel(std::to_string(triangles) + " triangles in 1000 entities, 800x600, medians of " +
                   std::to_string(plan.runs) + " runs of " + std::to_string(plan.frames) +
                   " frames after " + std::to_string(plan.warmUp));
    kernel->release();
}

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

// The view's frame (into the widget's buffer, finished) with the legend of
// a ramp of eleven values shown, against the same frame with the legend
// hidden; runs of the two take turns.
void BM_LegendFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    Plan plan = planOfThisRun();
    app();
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ramp->Clear();
    for (int i = 0; i <= 10; ++i)
        ramp->AddToColorMap(100.0 * i, VyDbCmColor(25 * i, 120, 250 - 25 * i));
    osg::ref_ptr<osg::Group> scene = buildScene(static_cast<int>(state.range(0)));
    BenchView view(scene.get());
    QnGpColorHudObject* legend = view.kernel->sceneObject()->colorLegend();
    if (!legend) {
        state.SkipWithError("the view has no legend");
        return;
    }
    view.widget.makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    auto drawFrame = [&] {
        view.kernel->hostPaint();
        gl->glFinish();
    };
    FrameTimes shown, hidden;
    for (auto _ : state) {
        plan.fitFramesTo(timeFrames(plan.warmUp, drawFrame).wall);
        for (int run = 0; run < plan.runs; ++run) {
            legend->setNodeMask(~0u);
            drawFrame(); // a legend built again, when it must be, is not timed
            shown.add(timeFrames(plan.frames, drawFrame));
            legend->setNodeMask(0u);
            drawFrame();
            hidden.add(timeFrames(plan.frames, drawFrame));
        }
        state.SetIterationTime(shown.wall() / 1000.0);
    }
    ramp->Clear();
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
    const int exports = std::getenv("LUMEVAR_BENCH_NO_PEER") ? 1 : 5;
    app();
    osg::ref_ptr<osg::Group> scene = buildScene(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_ExportImage)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ViewFrame)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
