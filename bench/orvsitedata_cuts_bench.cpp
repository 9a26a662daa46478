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
// Every side runs once per repetition, in their order on even repetitions
// and in reverse on odd ones, so that no side always goes first.
//
// ORV_CUT_BENCH_SMALL=1 cuts bodies of some 10^4 triangles (the smoke run).
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "GeoCuts.h"
#include "GeoShapeHost.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "VySpTriMesh.h"
#include "CgalCheckedPeer.h"
#include "bench_pairs.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using Clock = std::chrono::steady_clock;

class OneDocument : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};
OneDocument gDocument;

void ensureRegistry()
{
    static const bool done = [] {
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        vydbRxInitObjectModel();
        vyrxEntryPoint(1, nullptr);
        vydbSetDocumentLink(&gDocument);
        return true;
    }();
    (void)done;
}

bool small() { return std::getenv("ORV_CUT_BENCH_SMALL") != nullptr; }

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

// A working database holding the body as a shape-library mesh.
struct Scene {
    VyDbDatabase* db = new VyDbDatabase(true);
    GeoShapeHost host;
    DbObjectId body;
    explicit Scene(const GeoMeshData& m)
    {
        dbHostApplicationServices()->setWorkingDatabase(db);
        VyDbEntity* e = MakeGeoTriMeshEntity(m);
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

double seconds(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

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
    vybench::Pairs pairs, floor, sameSettings, sameSettingsFloor, closedFloor;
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
        };
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        pairs.add(oursSeconds, peerSeconds);
        floor.add(oursSeconds, floorSeconds);
        sameSettings.add(oursSeconds, sameSeconds);
        sameSettingsFloor.add(oursSeconds, sameFloorSeconds);
        closedFloor.add(oursSeconds, closedSeconds);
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
        if (std::fabs(closedArea - clipped) > 1e-6 * clipped)
            vybench::failLoudly("the closed split's surface " + std::to_string(closedArea) +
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
}

void BM_GridSectionsOverCgalSlicer(benchmark::State& state)
{
    ensureRegistry();
    const int n = small() ? 30 : static_cast<int>(state.range(0));
    const GeoMeshData body = gridBox(n);
    const cgalchecked::FlatMesh flat = flatOf(body);
    vybench::Pairs pairs, floor, sameSettings, sameSettingsFloor, filledFloor;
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
        };
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        pairs.add(oursSeconds, peerSeconds);
        floor.add(oursSeconds, floorSeconds);
        sameSettings.add(oursSeconds, sameSeconds);
        sameSettingsFloor.add(oursSeconds, sameFloorSeconds);
        filledFloor.add(oursSeconds, filledSeconds);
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

        if (filledLoops != loops)
            vybench::failLoudly("the filled slices found " + std::to_string(filledLoops) +
                                " loops, the slicer " + std::to_string(loops));
        // Ten sections of 60 x 40 and ten of 100 x 40.
        const double sections = 10 * 60 * 40 + 10 * 100 * 40;
        double oursArea = 0;
        for (const DbObjectId& piece : ours.pieces)
            oursArea += scene.area(piece);
        for (const double a : {oursArea, filledArea})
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
}

} // namespace

// 12 n^2 triangles: n = 91 gives 99372, n = 289 gives 1002252.
BENCHMARK(BM_PlaneCutOverCgalSplit)
    ->Arg(91)
    ->Arg(289)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_GridSectionsOverCgalSlicer)->Arg(289)->Unit(benchmark::kMillisecond)->Iterations(2);
