// A saved viewpoint applied to the 3D view (projection volume and camera
// handed to the view, which draws them) until the frame is finished, at
// survey coordinates, against the same view moved to the same pose by a
// plain camera change and drawn. The goal: the applied viewpoint on the
// screen within one frame of a 60 Hz display (16.7 ms). Two viewpoints take
// turns, so every application moves the camera. Needs an X display (Xvfb).
#include <ViewPointRecord.h>
#include <ViewpointView.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <lumevarqt/HostGLWidget.h>

#include "CustomManipulator.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgView.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

QApplication* app()
{
    static QApplication* instance = [] {
        lumevarqt::applyDefaultSurfaceFormat();
        static int argc = 1;
        static char name[] = "OrvistaViewpointApplyBench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

// 400 boxes on a 20 x 20 grid about (500000, 3500000), placed by a matrix
// so that the vertices stay near their own origin.
osg::ref_ptr<osg::Node> buildScene()
{
    osg::ref_ptr<osg::MatrixTransform> place =
        new osg::MatrixTransform(osg::Matrixd::translate(500000.0, 3500000.0, 0.0));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (int i = 0; i < 400; ++i)
        geode->addDrawable(new osg::ShapeDrawable(
            new osg::Box(osg::Vec3((i % 20) * 10.0f, (i / 20) * 10.0f, 0.0f), 6.0f)));
    place->addChild(geode.get());
    return place;
}

// The graphics view as capture and apply see it.
class BenchViewpointView : public ViewpointView {
public:
    explicit BenchViewpointView(QnGsOsgView& view) : m_view(view) {}
    bool hasView() override { return true; }
    QnGePoint position() override { return m_view.position(); }
    QnGePoint target() override { return m_view.target(); }
    QnGeVector upVector() override { return m_view.upVector(); }
    int projectionFlag() override { return m_view.projectionFlag(); }
    void frustum(double& l, double& r, double& b, double& t, double& n, double& f) override
    {
        m_view.kernel()->getCamera()->getProjectionMatrixAsFrustum(l, r, b, t, n, f);
    }
    void setFrustum(double l, double r, double b, double t, double n, double f) override
    {
        // As the module's view control hands it over: for the next frame.
        m_view.kernel()->postValueEvent(l, r, b, t, n, f);
    }
    void setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up) override
    {
        m_view.setView(eye, target, up, 0.0, 0.0);
    }
    // "redrawall" wakes the document, which asks for a frame.
    void redrawAll() override { m_view.kernel()->requestFrame(); }
    bool modelExtents(QnGePoint&, QnGePoint&) override { return false; }

private:
    QnGsOsgView& m_view;
};

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_ViewpointAppliedToTheNextFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display");
        return;
    }
    app();
    lumevarqt::HostGLWidget widget(nullptr, 0);
    widget.resize(800, 600);
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    kernel->setupForWindow(&widget);
    kernel->sceneObject()->sceneRoot()->addChild(buildScene().get());
    widget.show();
    for (int i = 0; i < 20 && !kernel->hostReady(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QnGsOsgView view;
    view.attachViewer(kernel.get());
    BenchViewpointView camera(view);
    widget.makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();

    // Two viewpoints of the model.
    ViewPointRecord records[2];
    const QnGePoint eyes[2] = {QnGePoint(499900, 3499900, 150), QnGePoint(500300, 3500250, 90)};
    for (int k = 0; k < 2; ++k) {
        view.setView(eyes[k], QnGePoint(500100, 3500100, 0), QnGeVector(0, 0, 1), 0, 0);
        view.update();
        ViewPointRecord::CaptureFromView(records[k], camera);
    }

    double applyMs = 0.0, moveMs = 0.0;
    long applied = 0;
    bool moved = true;
    for (auto _ : state) {
        const ViewPointRecord& r = records[applied % 2];
        auto start = std::chrono::steady_clock::now();
        ViewPointRecord::ApplyToView(r, camera);
        gl->glFinish();
        applyMs += msSince(start);
        moved = moved && std::fabs(view.position().x - r.Org.x) < 1e-6;

        // The same pose by a plain camera change, drawn.
        const ViewPointRecord& other = records[(applied + 1) % 2];
        start = std::chrono::steady_clock::now();
        view.setView(other.Org, other.Org - other.Vdir.asVector(), other.Udir, 0, 0);
        gl->glFinish();
        moveMs += msSince(start);
        ++applied;
    }
    if (!moved) {
        state.SkipWithError("the applied viewpoint did not reach the view");
        return;
    }
    state.counters["apply_ms"] = applyMs / applied;
    state.counters["camera_move_ms"] = moveMs / applied;
    state.counters["ratio"] = applyMs / moveMs;
    state.counters["budget_ms"] = 1000.0 / 60.0;
    kernel->release();
}
VY_PAIRED_BENCHMARK(BM_ViewpointAppliedToTheNextFrame, ->Unit(benchmark::kMillisecond));

} // namespace
