// A plane cut of a closed body of about 10^5 and 10^6 triangles into two
// closed pieces, and the sections of a body of about 10^6 triangles by a
// 10 x 10 grid of upright planes, each timed in turns with CGAL on the same
// mesh: Polygon_mesh_processing::split by the same plane, and
// Polygon_mesh_slicer by the same planes. Ours goes from the body entity to
// new piece entities in the database (conversion, checks, cut, caps);
// CGAL's side builds its mesh from the same arrays and splits or slices it.
// The results are compared before any figure is given: the pieces' surface
// is that of CGAL's two closed clips, CGAL's split keeps the body's surface,
// and both sides find the same number of section loops. The plane cut is
// also set against CGAL's self-intersection test followed by its split, the
// grid against the test followed by the slicer ("ratio_to_checked"): the
// cuts check the body they take, the split and the slicer do not.
//
// That CGAL is compiled with NDEBUG, its preconditions off, while the adapter
// keeps them on. The same split and slices compiled with the adapter's
// settings, bare ("cgal_checked_*", "ratio_checked_*") and after the same
// self-intersection test ("cgal_checked_check_*", "ratio_to_checked_check_*",
// the floor of a checked cut), are timed in the same turns; their results
// are compared with bare CGAL's as well. The plane cut gives two closed
// pieces, which CGAL's split does not: the check followed by both closed
// sides from one corefinement with the adapter's settings
// ("cgal_checked_check_closed_split", "ratio_to_checked_check_closed") is
// the floor of a checked cut into closed pieces. The grid cut also
// triangulates the face each closed section bounds: the check and slices
// with the adapter's settings followed by a constrained Delaunay
// triangulation of every loop in its plane ("cgal_checked_check_slicer_fill",
// "ratio_to_checked_check_fill") is the floor of a checked grid cut; its
// faces and ours must cover the sections' area.
//
// The cut checks its body with a crossing search spread over the machine's
// threads, so a floor that checks on one thread is no floor. The same closed
// split ("cgal_threads_check_closed_split", "ratio_to_threads_check_closed")
// and the same slices and faces ("cgal_threads_check_slicer_fill",
// "ratio_to_threads_check_fill") after the check done plainly on as many
// threads as the cut's search uses (`checkedOnThreads`; its share
// "threads_check_ms") are the floors of both cuts now; before any run its
// verdict is set against the cut's own on a clean body and on bodies failing
// each test. "*_over_split" and "*_over_slicer" give each floor over bare
// CGAL.
//
// Each adapter entry the cut calls is handed the body as a triangle soup of
// unshared corners and builds its own mesh from it, the check as well as the
// split: the floors above build one mesh from shared points. The plane
// cut's floor with both builds from the soup ("cgal_threads_soup_check_
// closed_split", "ratio_to_threads_soup_check_closed": the soup's mesh
// built plainly, a hash of exact coordinates and add_face, then checked on
// threads; again, then the same closed split) and the grid's floor with the
// check's build from the soup ("cgal_threads_soup_check_slicer_fill",
// "ratio_to_threads_soup_check_fill"; its slices from the shared points as
// above) are timed beside them; "threads_soup_check_ms" is the build and
// check.
//
// Every side runs once per repetition, in their order on even repetitions
// and in reverse on odd ones, so that no side always goes first.
//
// ORV_CUT_BENCH_SMALL=1 cuts bodies of some 10^4 triangles (the smoke run).
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "GeoCuts.h"
#include "GeoModelLoader.h"
#include "ShapeLoadHost.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "VySpTriMesh.h"
#include "CgalCheckedPeer.h"
#include "SoupMesh.h"
#include "bench_pairs.h"
#include "geo_cut_bench_registry.h"
#include "cgal_threads_check.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using Clock = std::chrono::steady_clock;

using geocutbench::ensureRegistry;
using geocutbench::small;

// The box [0, 100] x [0, 60] x [0, 40] with every face split into n x n
// cells (12 n^2 triangles), outward facing, its faces sharing their edge
// vertices.
GeoMeshData gridBox(int n)
{
    GeoMeshData m;
    std::map<std::array<double, 3>, int> known;
    const double size[3] = {100, 60, 40};
    auto face = [&](int axis, bool high) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        std::vector<int> index;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                std::array<double, 3> p;
                p[size_t(axis)] = high ? size[axis] : 0.0;
                p[size_t(u)] = size[u] * i / n;
                p[size_t(v)] = size[v] * j / n;
                const auto found = known.emplace(p, static_cast<int>(m.points.size()));
                if (found.second)
                    m.points.push_back({p[0], p[1], p[2]});
                index.push_back(found.first->second);
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int k = i * (n + 1) + j;
                const int a = index[size_t(k)], b = index[size_t(k + n + 1)],
                          c = index[size_t(k + n + 2)], d = index[size_t(k + 1)];
                if (high) {
                    m.triangles.push_back({a, b, c});
                    m.triangles.push_back({a, c, d});
                } else {
                    m.triangles.push_back({a, c, b});
                    m.triangles.push_back({a, d, c});
                }
            }
    };
    for (int axis = 0; axis < 3; ++axis) {
        face(axis, false);
        face(axis, true);
    }
    return m;
}

CMesh cgalMesh(const GeoMeshData& m)
{
    CMesh out;
    std::vector<CMesh::Vertex_index> v;
    v.reserve(m.points.size());
    for (const CGeDataPoint3D& p : m.points)
        v.push_back(out.add_vertex(K::Point_3(p.x, p.y, p.z)));
    for (const auto& t : m.triangles)
        out.add_face(v[size_t(t[0])], v[size_t(t[1])], v[size_t(t[2])]);
    return out;
}

cgalchecked::FlatMesh flatOf(const GeoMeshData& m)
{
    cgalchecked::FlatMesh out;
    for (const CGeDataPoint3D& p : m.points)
        out.points.insert(out.points.end(), {p.x, p.y, p.z});
    for (const auto& t : m.triangles)
        out.triangles.insert(out.triangles.end(), {uint64_t(t[0]), uint64_t(t[1]), uint64_t(t[2])});
    return out;
}

// The body as a triangle soup: three unshared corners per triangle, the
// indices 3t, 3t + 1, 3t + 2.
cgalchecked::FlatMesh soupOf(const GeoMeshData& m)
{
    cgalchecked::FlatMesh out;
    out.points.reserve(9 * m.triangles.size());
    out.triangles.reserve(3 * m.triangles.size());
    for (const auto& t : m.triangles)
        for (const int v : t) {
            const CGeDataPoint3D& p = m.points[size_t(v)];
            out.triangles.push_back(out.points.size() / 3);
            out.points.insert(out.points.end(), {p.x, p.y, p.z});
        }
    return out;
}

// A working database holding the body as a shape-library mesh.
struct Scene {
    VyDbDatabase* db = new VyDbDatabase(true);
    ShapeLoadHost host;
    DbObjectId body;
    explicit Scene(const GeoMeshData& m)
    {
        dbHostApplicationServices()->setWorkingDatabase(db);
        VyDbEntity* e = MakeTriMeshEntity(m);
        db->addWqDbEntity(body, e);
        e->close();
    }
    ~Scene()
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    double area(const DbObjectId& id) const
    {
        QnDbEntity* e = nullptr;
        double sum = 0;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return -1;
        VySpTriMesh* m = VySpTriMesh::cast(e);
        const auto& faces = m->FaceIndexArray();
        for (int i = 0; i < faces.length(); ++i) {
            const QnGePoint& a = *m->PointByIndex(faces[i]->a);
            const QnGePoint& b = *m->PointByIndex(faces[i]->b);
            const QnGePoint& c = *m->PointByIndex(faces[i]->c);
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            sum += 0.5 * std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) +
                                   std::pow(ux * vy - uy * vx, 2));
        }
        e->close();
        return sum;
    }
};

// The checks the cut makes of a body before it takes it, done the plain
// way on the machine's threads, in as many parts as the cut's search.
bool checkedOnThreads(const CMesh& m, size_t parts)
{
    return cgalthreads::checkedOnThreads(m, parts, true);
}

using cgalthreads::partsFor;

// The parallel check agrees with the cut's own on a clean body and on
// bodies each failing one of its tests (pierced, pierced from end to end,
// open, turned inwards);
// at about 10^5 faces, so that the search is dealt into parts.
void compareCheckVerdicts()
{
    const GeoMeshData clean = gridBox(91);
    GeoMeshData pierced = clean, through = clean, open = clean, turned = clean;
    // The point of the side where axis `a` is `at` nearest to (u, v) on
    // the other two axes.
    auto nearest = [&](int a, double at, double u, double v) {
        size_t found = 0;
        double best = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < clean.points.size(); ++i) {
            const CGeDataPoint3D& p = clean.points[i];
            const double c[3] = {p.x, p.y, p.z};
            const double d = std::hypot(c[(a + 1) % 3] - u, c[(a + 2) % 3] - v);
            if (c[a] == at && d < best) {
                best = d;
                found = i;
            }
        }
        return found;
    };
    // A vertex inside the top face pushed through the bottom one.
    pierced.points[nearest(2, 40, 50, 30)].z = -10;
    // A vertex in the middle of the end at x = 0 pulled out through the far
    // end: its faces, first along x, cross only faces of the last run.
    through.points[nearest(0, 0, 30, 20)].x = 150;
    open.triangles.pop_back();
    for (auto& t : turned.triangles)
        std::swap(t[1], t[2]);
    const std::pair<const char*, const GeoMeshData*> cases[] = {
        {"clean", &clean},
        {"pierced", &pierced},
        {"pierced from end to end", &through},
        {"open", &open},
        {"turned", &turned}};
    for (const auto& c : cases) {
        const bool floorSays =
            checkedOnThreads(cgalMesh(*c.second), partsFor(c.second->triangles.size()));
        Scene scene(*c.second);
        const bool oursSays = geocut::AreCutSolidsValid({scene.body});
        if (floorSays != oursSays || floorSays != (c.second == &clean))
            vybench::failLoudly(std::string("the parallel check and the cut's disagree on the ") +
                                c.first + " body");
    }
}

double seconds(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// "<name>_min" and "<name>_median" of a floor over bare CGAL.
void reportOverBare(benchmark::State& state, const vybench::Pairs& floorAndBare,
                    const std::string& name)
{
    state.counters[name + "_min"] = floorAndBare.ratioMin();
    state.counters[name + "_median"] = floorAndBare.ratioMedian();
}

// Once per run: the parallel check gives the cut's verdicts.
void ensureVerdictsCompared()
{
    static const bool done = [] {
        compareCheckVerdicts();
        return true;
    }();
    (void)done;
}

// The check on the machine's threads as the floors run it: on the body
// built once, before the runs (the split or slicer after it builds its own
// mesh, timed, as the single-threaded floors build theirs once).
struct ThreadsCheck {
    explicit ThreadsCheck(const GeoMeshData& body)
        : mesh(cgalMesh(body)),
          soup(soupOf(body)),
          parts(partsFor(body.triangles.size()))
    {
        ensureVerdictsCompared();
        // The soup's corners join into the body's points again.
        const CMesh joined = cgalchecked::soupMesh<CMesh>(soup);
        if (joined.number_of_vertices() != mesh.number_of_vertices() ||
            joined.number_of_faces() != mesh.number_of_faces() ||
            !CGAL::is_valid_polygon_mesh(joined))
            vybench::failLoudly("the soup's mesh is not the body's");
    }
    // Seconds of one check; `passed` its verdict.
    double run(bool& passed)
    {
        const auto t = Clock::now();
        passed = checkedOnThreads(mesh, parts);
        times.push_back(seconds(t));
        return times.back();
    }
    // Seconds of the soup's mesh built as an adapter entry must build it
    // and checked.
    double runFromSoup(bool& passed)
    {
        const auto t = Clock::now();
        const CMesh built = cgalchecked::soupMesh<CMesh>(soup);
        passed = checkedOnThreads(built, parts);
        soupTimes.push_back(seconds(t));
        return soupTimes.back();
    }
    void report(benchmark::State& state) const
    {
        state.counters["threads_check_ms"] = 1e3 * vybench::medianOf(times);
        state.counters["threads_soup_check_ms"] = 1e3 * vybench::medianOf(soupTimes);
        state.counters["threads_check_parts"] = double(parts);
    }

    const CMesh mesh;
    const cgalchecked::FlatMesh soup;
    const size_t parts;
    std::vector<double> times, soupTimes;
};

void BM_PlaneCutOverCgalSplit(benchmark::State& state)
{
    ensureRegistry();
    const int n = small() ? 30 : static_cast<int>(state.range(0));
    const GeoMeshData body = gridBox(n);
    // An inclined plane through the middle: it meets no vertex row.
    const Vask::CGeoPlane plane(Vask::CGeoPoint3d(50.3, 30, 20), Vask::CGeoVector3d(1, 0.2, 0.7));
    const K::Plane_3 cgalPlane(1, 0.2, 0.7, -(50.3 + 0.2 * 30 + 0.7 * 20));
    const cgalchecked::Plane peerPlane{1, 0.2, 0.7, -(50.3 + 0.2 * 30 + 0.7 * 20)};
    const cgalchecked::FlatMesh flat = flatOf(body);
    vybench::Pairs pairs, floor, sameSettings, sameSettingsFloor, closedFloor, threadsFloor;
    vybench::Pairs closedOverBare, threadsOverBare, soupFloor, soupOverBare;
    ThreadsCheck threadsCheck(body);
    int rep = 0;
    for (auto _ : state) {
        Scene scene(body);
        geocut::CutResult ours;
        CMesh peer;
        double oursSeconds = 0, peerSeconds = 0, floorSeconds = 0, sameSeconds = 0,
               sameFloorSeconds = 0, closedSeconds = 0;
        bool crossing = false, peerCrossing = false, floorCrossing = false;
        bool closedCrossing = false, closedSides = false;
        double peerArea = 0, floorArea = 0, closedArea = 0;
        double threadsSeconds = 0, threadsArea = 0;
        bool threadsPassed = false, threadsSides = false;
        double soupSeconds = 0, soupArea = 0;
        bool soupPassed = false, soupSides = false;
        const std::vector<std::function<void(int)>> sides = {
            [&](int) {
                const auto t = Clock::now();
                ours = geocut::CutModelsByPlane(scene.host, {scene.body}, plane);
                oursSeconds = seconds(t);
            },
            [&](int) {
                const auto t = Clock::now();
                peer = cgalMesh(body);
                PMP::split(peer, cgalPlane);
                peerSeconds = seconds(t);
            },
            // The cut takes a body only after checking it for self-crossings;
            // CGAL's split checks nothing. The same check before the split is
            // the floor a checked cut can reach.
            [&](int) {
                const auto t = Clock::now();
                CMesh checked = cgalMesh(body);
                crossing = PMP::does_self_intersect(checked);
                PMP::split(checked, cgalPlane);
                floorSeconds = seconds(t);
            },
            // The same two with the adapter's CGAL settings.
            [&](int) {
                sameSeconds = cgalchecked::split(flat, peerPlane, false, peerCrossing, peerArea);
            },
            [&](int) {
                sameFloorSeconds =
                    cgalchecked::split(flat, peerPlane, true, floorCrossing, floorArea);
            },
            // The cut makes two closed pieces, not one mesh split open along
            // the plane: the same check, then both closed sides from one
            // corefinement with the box part below the plane.
            [&](int) {
                closedSeconds = cgalchecked::splitClosed(flat, peerPlane, true, closedCrossing,
                                                         closedSides, closedArea);
            },
            // The same closed split after the check done on the machine's
            // threads.
            [&](int) {
                const double check = threadsCheck.run(threadsPassed);
                bool unused = false;
                threadsSeconds = check + cgalchecked::splitClosed(flat, peerPlane, false, unused,
                                                                  threadsSides, threadsArea);
            },
            // The same with each mesh built from the soup the entries get.
            [&](int) {
                const double check = threadsCheck.runFromSoup(soupPassed);
                soupSeconds = check + cgalchecked::splitClosedSoup(threadsCheck.soup, peerPlane,
                                                                   soupSides, soupArea);
            },
        };
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        pairs.add(oursSeconds, peerSeconds);
        floor.add(oursSeconds, floorSeconds);
        sameSettings.add(oursSeconds, sameSeconds);
        sameSettingsFloor.add(oursSeconds, sameFloorSeconds);
        closedFloor.add(oursSeconds, closedSeconds);
        threadsFloor.add(oursSeconds, threadsSeconds);
        closedOverBare.add(closedSeconds, peerSeconds);
        threadsOverBare.add(threadsSeconds, peerSeconds);
        soupFloor.add(oursSeconds, soupSeconds);
        soupOverBare.add(soupSeconds, peerSeconds);
        if (!threadsPassed || !threadsSides)
            vybench::failLoudly(
                "the check on threads refuses the body, or its closed split failed");
        if (!soupPassed || !soupSides)
            vybench::failLoudly(
                "the check of the soup's mesh refuses the body, or its closed split failed");
        if (crossing)
            vybench::failLoudly("CGAL finds the body self-crossing");
        if (floorCrossing)
            vybench::failLoudly("CGAL with the adapter's settings finds the body self-crossing");
        if (closedCrossing || !closedSides)
            vybench::failLoudly("the closed split with the adapter's settings failed");

        if (ours.pieces.size() != 2)
            vybench::failLoudly("the plane cut did not give two pieces");
        // The two pieces are CGAL's two closed clips of the body.
        double clipped = 0;
        for (const K::Plane_3& side : {cgalPlane, cgalPlane.opposite()}) {
            CMesh part = cgalMesh(body);
            PMP::clip(part, side, CGAL::parameters::clip_volume(true));
            clipped += CGAL::to_double(PMP::area(part));
        }
        const double oursSurface = scene.area(ours.pieces[0]) + scene.area(ours.pieces[1]);
        if (std::fabs(oursSurface - clipped) > 1e-6 * clipped)
            vybench::failLoudly("the pieces' surface " + std::to_string(oursSurface) +
                                " is not CGAL's " + std::to_string(clipped));
        for (const double a : {closedArea, threadsArea, soupArea})
            if (std::fabs(a - clipped) > 1e-6 * clipped)
                vybench::failLoudly("the closed split's surface " + std::to_string(a) +
                                    " is not CGAL's clips' " + std::to_string(clipped));
        // CGAL's split keeps the body's surface.
        const double peerSurface = CGAL::to_double(PMP::area(peer));
        if (std::fabs(peerSurface - 24800.0) > 1e-6 * 24800.0)
            vybench::failLoudly("CGAL's split surface " + std::to_string(peerSurface));
        for (const double a : {peerArea, floorArea})
            if (std::fabs(a - peerSurface) > 1e-9 * peerSurface)
                vybench::failLoudly("the split with the adapter's settings has surface " +
                                    std::to_string(a) + ", bare CGAL's " +
                                    std::to_string(peerSurface));
    }
    state.counters["triangles"] = double(body.triangles.size());
    pairs.report(state, "ours", "cgal_split");
    floor.report(state, "ours", "cgal_check_split", "ratio_to_checked");
    sameSettings.report(state, "ours", "cgal_checked_split", "ratio_checked");
    sameSettingsFloor.report(state, "ours", "cgal_checked_check_split", "ratio_to_checked_check");
    closedFloor.report(state, "ours", "cgal_checked_check_closed_split",
                       "ratio_to_checked_check_closed");
    threadsFloor.report(state, "ours", "cgal_threads_check_closed_split",
                        "ratio_to_threads_check_closed");
    reportOverBare(state, closedOverBare, "checked_check_closed_over_split");
    reportOverBare(state, threadsOverBare, "threads_check_closed_over_split");
    soupFloor.report(state, "ours", "cgal_threads_soup_check_closed_split",
                     "ratio_to_threads_soup_check_closed");
    reportOverBare(state, soupOverBare, "threads_soup_check_closed_over_split");
    threadsCheck.report(state);
}

void BM_GridSectionsOverCgalSlicer(benchmark::State& state)
{
    ensureRegistry();
    const int n = small() ? 30 : static_cast<int>(state.range(0));
    const GeoMeshData body = gridBox(n);
    const cgalchecked::FlatMesh flat = flatOf(body);
    vybench::Pairs pairs, floor, sameSettings, sameSettingsFloor, filledFloor, threadsFloor;
    vybench::Pairs filledOverBare, threadsOverBare, soupFloor, soupOverBare;
    ThreadsCheck threadsCheck(body);
    // The same planes: x and y where the grid put them.
    std::vector<K::Plane_3> planes;
    for (int i = 0; i < 10; ++i) {
        planes.emplace_back(1, 0, 0, -(50 + (i - 4.5) * (100 / 10.5)));
        planes.emplace_back(0, 1, 0, -(30 + (i - 4.5) * (60 / 10.5)));
    }
    std::vector<cgalchecked::Plane> peerPlanes;
    for (const K::Plane_3& p : planes)
        peerPlanes.push_back({p.a(), p.b(), p.c(), p.d()});
    int rep = 0;
    for (auto _ : state) {
        Scene scene(body);
        // Ten columns and ten rows over the box.
        QnDbExtents box;
        box.set(QnGePoint(0, 0, 0), QnGePoint(100, 60, 40));
        const DbObjectId grid = geocut::CreateGridCutPlane(scene.host, box, 100 / 10.5, 60 / 10.5);
        geocut::CutResult ours;
        double oursSeconds = 0, peerSeconds = 0, floorSeconds = 0, sameSeconds = 0,
               sameFloorSeconds = 0, filledSeconds = 0;
        size_t loops = 0, peerLoops = 0, floorLoops = 0, filledLoops = 0, filledTriangles = 0;
        bool crossing = false, peerCrossing = false, floorCrossing = false, filledCrossing = false;
        double filledArea = 0;
        double threadsSeconds = 0, threadsArea = 0;
        size_t threadsLoops = 0, threadsTriangles = 0;
        bool threadsPassed = false;
        double soupSeconds = 0, soupArea = 0;
        size_t soupLoops = 0, soupTriangles = 0;
        bool soupPassed = false;
        const std::vector<std::function<void(int)>> sides = {
            [&](int) {
                const auto t = Clock::now();
                ours = geocut::CutModelsByGrid(scene.host, {scene.body}, grid);
                oursSeconds = seconds(t);
            },
            [&](int) {
                const auto t = Clock::now();
                CMesh peer = cgalMesh(body);
                CGAL::Polygon_mesh_slicer<CMesh, K> slicer(peer);
                loops = 0;
                for (const K::Plane_3& p : planes) {
                    std::vector<std::vector<K::Point_3>> lines;
                    slicer(p, std::back_inserter(lines));
                    loops += lines.size();
                }
                peerSeconds = seconds(t);
            },
            // The same slices after CGAL's self-intersection test of the
            // body, which the cut makes before it takes a body.
            [&](int) {
                const auto t = Clock::now();
                CMesh checked = cgalMesh(body);
                crossing = PMP::does_self_intersect(checked);
                CGAL::Polygon_mesh_slicer<CMesh, K> checkedSlicer(checked);
                for (const K::Plane_3& p : planes) {
                    std::vector<std::vector<K::Point_3>> lines;
                    checkedSlicer(p, std::back_inserter(lines));
                }
                floorSeconds = seconds(t);
            },
            // The same slices with the adapter's CGAL settings.
            [&](int) {
                sameSeconds = cgalchecked::slice(flat, peerPlanes, false, peerCrossing, peerLoops);
            },
            [&](int) {
                sameFloorSeconds =
                    cgalchecked::slice(flat, peerPlanes, true, floorCrossing, floorLoops);
            },
            // The cut also makes the face each closed section bounds: the
            // same check and slices, then a constrained Delaunay
            // triangulation of every loop in its plane.
            [&](int) {
                filledSeconds = cgalchecked::sliceAndFill(flat, peerPlanes, true, filledCrossing,
                                                          filledLoops, filledTriangles, filledArea);
            },
            // The same slices and faces after the check done on the
            // machine's threads.
            [&](int) {
                const double check = threadsCheck.run(threadsPassed);
                bool unused = false;
                threadsSeconds =
                    check + cgalchecked::sliceAndFill(flat, peerPlanes, false, unused, threadsLoops,
                                                      threadsTriangles, threadsArea);
            },
            // The same with the checked mesh built from the soup the check
            // entry gets.
            [&](int) {
                const double check = threadsCheck.runFromSoup(soupPassed);
                bool unused = false;
                soupSeconds = check + cgalchecked::sliceAndFill(flat, peerPlanes, false, unused,
                                                                soupLoops, soupTriangles, soupArea);
            },
        };
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        pairs.add(oursSeconds, peerSeconds);
        floor.add(oursSeconds, floorSeconds);
        sameSettings.add(oursSeconds, sameSeconds);
        sameSettingsFloor.add(oursSeconds, sameFloorSeconds);
        filledFloor.add(oursSeconds, filledSeconds);
        threadsFloor.add(oursSeconds, threadsSeconds);
        filledOverBare.add(filledSeconds, peerSeconds);
        threadsOverBare.add(threadsSeconds, peerSeconds);
        soupFloor.add(oursSeconds, soupSeconds);
        soupOverBare.add(soupSeconds, peerSeconds);
        if (!threadsPassed || !soupPassed)
            vybench::failLoudly("the check on threads refuses the body the cut took");
        if (crossing)
            vybench::failLoudly("CGAL finds the body self-crossing");
        if (floorCrossing || filledCrossing)
            vybench::failLoudly("CGAL with the adapter's settings finds the body self-crossing");
        if (peerLoops != loops || floorLoops != loops)
            vybench::failLoudly("slices with the adapter's settings: " + std::to_string(peerLoops) +
                                " and " + std::to_string(floorLoops) + " loops, bare CGAL's " +
                                std::to_string(loops));
        if (ours.pieces.size() != loops || loops != 20)
            vybench::failLoudly("sections: ours " + std::to_string(ours.pieces.size()) +
                                ", CGAL's loops " + std::to_string(loops));

        if (filledLoops != loops || threadsLoops != loops || soupLoops != loops)
            vybench::failLoudly("the filled slices found " + std::to_string(filledLoops) + " and " +
                                std::to_string(threadsLoops) + " loops, the slicer " +
                                std::to_string(loops));
        // Ten sections of 60 x 40 and ten of 100 x 40.
        const double sections = 10 * 60 * 40 + 10 * 100 * 40;
        double oursArea = 0;
        for (const DbObjectId& piece : ours.pieces)
            oursArea += scene.area(piece);
        for (const double a : {oursArea, filledArea, threadsArea, soupArea})
            if (std::fabs(a - sections) > 1e-6 * sections)
                vybench::failLoudly("section faces of area " + std::to_string(a) + ", not " +
                                    std::to_string(sections));
    }
    state.counters["triangles"] = double(body.triangles.size());
    pairs.report(state, "ours", "cgal_slicer");
    floor.report(state, "ours", "cgal_check_slicer", "ratio_to_checked");
    sameSettings.report(state, "ours", "cgal_checked_slicer", "ratio_checked");
    sameSettingsFloor.report(state, "ours", "cgal_checked_check_slicer", "ratio_to_checked_check");
    filledFloor.report(state, "ours", "cgal_checked_check_slicer_fill",
                       "ratio_to_checked_check_fill");
    threadsFloor.report(state, "ours", "cgal_threads_check_slicer_fill",
                        "ratio_to_threads_check_fill");
    reportOverBare(state, filledOverBare, "checked_check_fill_over_slicer");
    reportOverBare(state, threadsOverBare, "threads_check_fill_over_slicer");
    soupFloor.report(state, "ours", "cgal_threads_soup_check_slicer_fill",
                     "ratio_to_threads_soup_check_fill");
    reportOverBare(state, soupOverBare, "threads_soup_check_fill_over_slicer");
    threadsCheck.report(state);
}

} // namespace

// 12 n^2 triangles: n = 91 gives 99372, n = 289 gives 1002252.
VY_PAIRED_BENCHMARK(
    BM_PlaneCutOverCgalSplit, ->Arg(91)->Arg(289)->Unit(benchmark::kMillisecond)->Iterations(5));
VY_PAIRED_BENCHMARK(
    BM_GridSectionsOverCgalSlicer, ->Arg(289)->Unit(benchmark::kMillisecond)->Iterations(2));
