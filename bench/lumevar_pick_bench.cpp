// Picking without a window, both sides timed alike in one run on the same
// scene and the same pick positions:
// - the mouse-ray pick of the view (its visitor, kd-trees on or off) on
//   10^6 triangles in 10^3 entities, against a plain
//   osgUtil::LineSegmentIntersector with the library's visitor on a copy of
//   the scene without kd-trees; counters: median and 95th percentile per
//   pick (ms) of each side and `ratio` = view / plain of the medians;
// - box selection of the view over 10^4 entities against
//   osgUtil::PolytopeIntersector over the same camera and boxes.
// - the hover pick of the distance measure (operation mode 18, one mouse
//   move event through its handler) on the 10^6-triangle scene against a
//   bare osgUtil::LineSegmentIntersector with the library's visitor and the
//   same kd-trees; counters: median and 95th percentile per move (ms) and
//   `ratio` = measure / bare of the medians; `pick_ratio` = the view's
//   mouse-ray pick alone (the hover's pick without the handler) / bare.
// LUMEVAR_PICK_BENCH_SMALL=1 shrinks the scenes (the smoke run).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgUtil/PolytopeIntersector>

#include "CustomManipulator.h"
#include "LumevarViewStatus.h"
#include "MeasureHandler.h"
#include "PickSelect.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

bool small() { return std::getenv("LUMEVAR_PICK_BENCH_SMALL") != nullptr; }

// `entities` wavy grids of about triangles / entities triangles each, on a
// square grid of cells 12 units apart in the plane z = 0.
osg::ref_ptr<osg::Group> buildScene(int triangles, int entities)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    const int side = static_cast<int>(std::ceil(std::sqrt(entities)));
    const int perEntity = std::max(2, triangles / entities);
    const int cells = std::max(1, static_cast<int>(std::lround(std::sqrt(perEntity / 2.0))));
    const int columns = std::max(1, perEntity / (2 * cells));
    for (int e = 0; e < entities; ++e) {
        const osg::Vec3 origin((e % side) * 12.0f, (e / side) * 12.0f, 0.0f);
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= columns; ++i) {
                const float x = 10.0f * i / columns, y = 10.0f * j / cells;
                v->push_back(origin + osg::Vec3(x, y, std::sin(x * 0.7f) * std::cos(y * 0.5f)));
            }
        osg::ref_ptr<osg::DrawElementsUInt> tris = new osg::DrawElementsUInt(GL_TRIANGLES);
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < columns; ++i) {
                const unsigned a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
                for (unsigned index : {a, b, d, a, d, c})
                    tris->push_back(index);
            }
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setVertexArray(v.get());
        g->addPrimitiveSet(tris.get());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(g.get());
        root->addChild(geode.get());
    }
    return root;
}

// A view kernel without a window looking down at the whole grid.
osg::ref_ptr<QnGpOsgViewKernelGs> kernelOver(osg::Group* scene, double extent)
{
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = new QnGpOsgViewKernelGs;
    kernel->setupForWindow(nullptr);
    kernel->getCamera()->setViewport(0, 0, 800, 600);
    kernel->getCamera()->setProjectionMatrixAsPerspective(30, 800.0 / 600.0, 1, 10 * extent);
    const osg::Vec3d centre(extent / 2, extent / 2, 0);
    kernel->getCamera()->setViewMatrixAsLookAt(centre + osg::Vec3d(0, -0.3 * extent, 2 * extent),
                                               centre, osg::Vec3d(0, 1, 0));
    kernel->sceneObject()->sceneRoot()->addChild(scene);
    return kernel;
}

double msSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t i =
        std::min(values.size() - 1, static_cast<std::size_t>(std::lround(p * (values.size() - 1))));
    return values[i];
}

// Pick positions spread over the window (pixels, y up).
std::vector<osg::Vec2d> pickPositions(int n)
{
    std::vector<osg::Vec2d> out;
    unsigned seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = 100 + (seed >> 8) % 600;
        seed = seed * 1103515245u + 12345u;
        const double y = 80 + (seed >> 8) % 440;
        out.emplace_back(x, y);
    }
    return out;
}

void BM_LinePick(benchmark::State& state)
{
    const int triangles = small() ? 10000 : 1000000;
    const int entities = small() ? 100 : 1000;
    osg::ref_ptr<osg::Group> ours = buildScene(triangles, entities);
    osg::ref_ptr<osg::Group> plain = buildScene(triangles, entities);
    const double extent = 12.0 * std::ceil(std::sqrt(entities));
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = kernelOver(ours.get(), extent);
    osg::Camera* camera = kernel->getCamera();
    const std::vector<osg::Vec2d> at = pickPositions(small() ? 10 : 200);

    const auto viewPick = [&](const osg::Vec2d& p, bool kdTrees) {
        const osg::Vec3d nearPoint = lumevar::windowToWorld(camera, osg::Vec3d(p.x(), p.y(), 0));
        const osg::Vec3d farPoint = lumevar::windowToWorld(camera, osg::Vec3d(p.x(), p.y(), 1));
        osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line =
            new osgUtil::ChangeLineLineSegmentIntersector(nearPoint, farPoint);
        osg::ref_ptr<ChangeInterSectionVisitor> visitor = new ChangeInterSectionVisitor(line.get());
        visitor->setUseKdTreeWhenAvailable(kdTrees);
        kernel->getSceneData()->accept(*visitor);
        return line->getIntersections().size();
    };
    const auto plainPick = [&](const osg::Vec2d& p) {
        const osg::Vec3d nearPoint = lumevar::windowToWorld(camera, osg::Vec3d(p.x(), p.y(), 0));
        const osg::Vec3d farPoint = lumevar::windowToWorld(camera, osg::Vec3d(p.x(), p.y(), 1));
        osg::ref_ptr<osgUtil::LineSegmentIntersector> line =
            new osgUtil::LineSegmentIntersector(nearPoint, farPoint);
        osgUtil::IntersectionVisitor visitor(line.get());
        visitor.setUseKdTreeWhenAvailable(false);
        plain->accept(visitor);
        return line->getIntersections().size();
    };
    // Warm-up: the view's kd-trees are built on the first pick.
    std::size_t hits = 0, plainHits = 0;
    for (const osg::Vec2d& p : at) {
        hits += viewPick(p, true);
        plainHits += plainPick(p);
    }
    std::vector<double> kdOn, kdOff, library;
    for (auto _ : state) {
        for (const osg::Vec2d& p : at) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(viewPick(p, true));
            kdOn.push_back(msSince(start));
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(viewPick(p, false));
            kdOff.push_back(msSince(start));
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(plainPick(p));
            library.push_back(msSince(start));
        }
    }
    const double plainMedian = percentile(library, 0.5);
    state.counters["kd_median_ms"] = percentile(kdOn, 0.5);
    state.counters["kd_p95_ms"] = percentile(kdOn, 0.95);
    state.counters["nokd_median_ms"] = percentile(kdOff, 0.5);
    state.counters["nokd_p95_ms"] = percentile(kdOff, 0.95);
    state.counters["plain_median_ms"] = plainMedian;
    state.counters["plain_p95_ms"] = percentile(library, 0.95);
    state.counters["ratio_kd"] = plainMedian > 0 ? percentile(kdOn, 0.5) / plainMedian : 0;
    state.counters["ratio_nokd"] = plainMedian > 0 ? percentile(kdOff, 0.5) / plainMedian : 0;
    state.counters["same_hits"] = hits == plainHits ? 1 : 0;
}

void BM_BoxSelect(benchmark::State& state)
{
    const int entities = small() ? 400 : 10000;
    osg::ref_ptr<osg::Group> scene = buildScene(entities * 50, entities);
    const double extent = 12.0 * std::ceil(std::sqrt(entities));
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = kernelOver(scene.get(), extent);
    osg::Camera* camera = kernel->getCamera();
    // Boxes of a quarter to a tenth of the window, in normalised coordinates.
    struct Box {
        double x0, y0, x1, y1;
    };
    const std::vector<Box> boxes = {{-0.5, -0.5, 0.5, 0.5},
                                    {-0.9, -0.2, -0.3, 0.4},
                                    {0.1, -0.8, 0.6, -0.3},
                                    {-0.2, 0.3, 0.4, 0.9}};
    const auto viewBox = [&](const Box& b) {
        auto box = lumevar::pickBox(b.x0, b.y0, b.x1, b.y1, kernel.get());
        return box->getIntersections().size();
    };
    const auto plainBox = [&](const Box& b) {
        osg::ref_ptr<osgUtil::PolytopeIntersector> box = new osgUtil::PolytopeIntersector(
            osgUtil::Intersector::PROJECTION, b.x0, b.y0, b.x1, b.y1);
        osgUtil::IntersectionVisitor visitor(box.get());
        camera->accept(visitor);
        return box->getIntersections().size();
    };
    std::vector<double> ours, library;
    std::size_t selected = 0;
    for (auto _ : state) {
        for (const Box& b : boxes) {
            auto start = std::chrono::steady_clock::now();
            selected += viewBox(b);
            ours.push_back(msSince(start));
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(plainBox(b));
            library.push_back(msSince(start));
        }
    }
    const double plainMedian = percentile(library, 0.5);
    state.counters["view_median_ms"] = percentile(ours, 0.5);
    state.counters["plain_median_ms"] = plainMedian;
    state.counters["ratio"] = plainMedian > 0 ? percentile(ours, 0.5) / plainMedian : 0;
    state.counters["selected"] = static_cast<double>(selected);
}

void BM_MeasureHover(benchmark::State& state)
{
    const int triangles = small() ? 10000 : 1000000;
    const int entities = small() ? 100 : 1000;
    osg::ref_ptr<osg::Group> scene = buildScene(triangles, entities);
    const double extent = 12.0 * std::ceil(std::sqrt(entities));
    osg::ref_ptr<QnGpOsgViewKernelGs> kernel = kernelOver(scene.get(), extent);
    lumevar::LocalViewStatus status;
    status.operationMode = lumevar::kOperationMeasure;
    kernel->setStatusControl(&status);
    measureHandler* measure = kernel->distanceMeasurer();
    osg::Camera* camera = kernel->getCamera();
    const std::vector<osg::Vec2d> at = pickPositions(small() ? 10 : 200);

    // The events come made, as the window hands them over.
    std::vector<osg::ref_ptr<osgGA::GUIEventAdapter>> moves;
    for (const osg::Vec2d& p : at) {
        osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
        ea->setEventType(osgGA::GUIEventAdapter::MOVE);
        ea->setInputRange(0, 0, 800, 600);
        ea->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
        ea->setX(static_cast<float>(p.x()));
        ea->setY(static_cast<float>(p.y()));
        moves.push_back(ea);
    }
    const auto hover = [&](std::size_t i) {
        measure->handle(*moves[i], *kernel);
        return measure->hover;
    };
    const auto bare = [&](const osg::Vec2d& p) {
        const osg::Vec3d nearPoint = lumevar::windowToWorld(camera, osg::Vec3d(p.x(), p.y(), 0));
        const osg::Vec3d farPoint = lumevar::windowToWorld(camera, osg::Vec3d(p.x(), p.y(), 1));
        osg::ref_ptr<osgUtil::LineSegmentIntersector> line =
            new osgUtil::LineSegmentIntersector(nearPoint, farPoint);
        osgUtil::IntersectionVisitor visitor(line.get());
        visitor.setUseKdTreeWhenAvailable(true);
        scene->accept(visitor);
        return line->getIntersections().size();
    };
    // The view's mouse-ray pick alone, as the hover runs it.
    const auto viewPick = [&](std::size_t i) {
        return lumevar::pickLineAtEvent(kernel.get(), *moves[i])->getIntersections().size();
    };
    // Warm-up: the kd-trees are built on the first picks.
    for (std::size_t i = 0; i < at.size(); ++i) {
        hover(i);
        bare(at[i]);
    }
    std::vector<double> ours, library, picks;
    for (auto _ : state) {
        for (std::size_t i = 0; i < at.size(); ++i) {
            // The first side on a ray meets its geometry out of the caches
            // and the others in them: the sides take turns at going first.
            for (std::size_t turn = 0; turn < 3; ++turn) {
                const auto start = std::chrono::steady_clock::now();
                switch ((i + turn) % 3) {
                case 0:
                    benchmark::DoNotOptimize(hover(i));
                    ours.push_back(msSince(start));
                    break;
                case 1:
                    benchmark::DoNotOptimize(bare(at[i]));
                    library.push_back(msSince(start));
                    break;
                default:
                    benchmark::DoNotOptimize(viewPick(i));
                    picks.push_back(msSince(start));
                    break;
                }
            }
        }
    }
    const double plainMedian = percentile(library, 0.5);
    state.counters["pick_median_ms"] = percentile(picks, 0.5);
    state.counters["pick_ratio"] = plainMedian > 0 ? percentile(picks, 0.5) / plainMedian : 0;
    state.counters["hover_median_ms"] = percentile(ours, 0.5);
    state.counters["hover_p95_ms"] = percentile(ours, 0.95);
    state.counters["bare_median_ms"] = plainMedian;
    state.counters["bare_p95_ms"] = percentile(library, 0.95);
    state.counters["ratio"] = plainMedian > 0 ? percentile(ours, 0.5) / plainMedian : 0;
    state.counters["has_hover"] = measure->hasHover ? 1 : 0;
}

} // namespace

BENCHMARK(BM_LinePick)->Unit(benchmark::kMillisecond)->Iterations(small() ? 1 : 5);
BENCHMARK(BM_BoxSelect)->Unit(benchmark::kMillisecond)->Iterations(small() ? 1 : 10);
BENCHMARK(BM_MeasureHover)->Unit(benchmark::kMillisecond)->Iterations(small() ? 1 : 200);
