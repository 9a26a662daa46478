// A stratum of the shared test models (its contacts sampled on its own
// grids), of about 5 x 10^5 triangles, cut by an upright and by an inclined
// plane into its two closed pieces, timed in turns with CGAL's clip of the
// same body by the same plane (one clip, "cgal_clip", and the two that give
// both pieces, "cgal_two_clips"). Ours goes from the body entity to the two
// piece entities: the split, each piece's check, the entities, and the
// body's check where no earlier step made it. Each round cuts a body of its
// own (the stratum moved along x by half a metre more each round), either sorted
// first as the cut command sorts a model's bodies (the sort untimed: it has
// its own figure below), so that the cut takes the sort's check of the
// body, or not seen before, so that the cut checks it. The pieces' volumes
// must be CGAL's clips' before any figure is given.
//
// The bodies of a model of about 10^6 triangles sorted before a cut (each
// checked: closed, not self-crossing, outward) against CGAL's tests of the
// same bodies (is_closed, does_self_intersect, is_outward_oriented, one body
// after the other); both must find every body sound.
//
// ORV_CUT_BENCH_SMALL=1 takes the models as drawn (the smoke run).
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "GeoCuts.h"
#include "GeoModelLoader.h"
#include "ShapeLoadHost.h"
#include "LayeredSolids.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "VySpTriMesh.h"
#include "bench_pairs.h"
#include "geo_cut_bench_registry.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using Clock = std::chrono::steady_clock;

using geocutbench::ensureRegistry;
using geocutbench::small;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The strata model with grids dense enough that its largest stratum has at
// least `triangles` triangles (as drawn for the smoke run).
layeredsolids::Model strata(size_t triangles)
{
    layeredsolids::Options o;
    for (o.density = 1;; ++o.density) {
        layeredsolids::Model m = layeredsolids::make(layeredsolids::Kind::Strata, o);
        size_t most = 0;
        for (const layeredsolids::Body& b : m.solids)
            most = std::max(most, b.triangles.size());
        if (small() || most >= triangles || o.density >= 64)
            return m;
    }
}

GeoMeshData dataOf(const layeredsolids::Body& b)
{
    GeoMeshData m;
    for (const layeredsolids::Point& p : b.points)
        m.points.push_back({p.x, p.y, p.z});
    for (const auto& t : b.triangles)
        m.triangles.push_back({t[0], t[1], t[2]});
    return m;
}

CMesh cgalMesh(const layeredsolids::Body& b)
{
    CMesh out;
    std::vector<CMesh::Vertex_index> v;
    v.reserve(b.points.size());
    for (const layeredsolids::Point& p : b.points)
        v.push_back(out.add_vertex(K::Point_3(p.x, p.y, p.z)));
    for (const auto& t : b.triangles)
        out.add_face(v[size_t(t[0])], v[size_t(t[1])], v[size_t(t[2])]);
    return out;
}

// A working database holding the bodies as shape-library meshes.
struct Scene {
    VyDbDatabase* db = new VyDbDatabase(true);
    ShapeLoadHost host;
    std::vector<DbObjectId> bodies;
    explicit Scene(const std::vector<const layeredsolids::Body*>& given)
    {
        dbHostApplicationServices()->setWorkingDatabase(db);
        for (const layeredsolids::Body* b : given) {
            VyDbEntity* e = MakeTriMeshEntity(dataOf(*b));
            DbObjectId id;
            db->addWqDbEntity(id, e);
            e->close();
            bodies.push_back(id);
        }
    }
    ~Scene()
    {
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    // The signed volume of an entity's triangles.
    static double volume(const DbObjectId& id)
    {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, id, WqDb::kForRead) != Ncad::eOk)
            return -1;
        VySpTriMesh* m = VySpTriMesh::cast(e);
        const auto& faces = m->FaceIndexArray();
        const QnGePoint o = *m->PointByIndex(0);
        double six = 0;
        for (int i = 0; i < faces.length(); ++i) {
            const QnGePoint& a = *m->PointByIndex(faces[i]->a);
            const QnGePoint& b = *m->PointByIndex(faces[i]->b);
            const QnGePoint& c = *m->PointByIndex(faces[i]->c);
            const double ax = a.x - o.x, ay = a.y - o.y, az = a.z - o.z;
            const double bx = b.x - o.x, by = b.y - o.y, bz = b.z - o.z;
            const double cx = c.x - o.x, cy = c.y - o.y, cz = c.z - o.z;
            six += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
        }
        e->close();
        return six / 6;
    }
};

// Arg 0: the upright plane x = the stratum's middle; 1: an inclined plane
// through its middle. Arg 1: 0, the body sorted before the cut; 1, not.
void BM_StratumCutOverCgalClip(benchmark::State& state)
{
    ensureRegistry();
    const layeredsolids::Model model = strata(500000);
    const layeredsolids::Body* body = &model.solids[0];
    for (const layeredsolids::Body& b : model.solids)
        if (b.triangles.size() > body->triangles.size())
            body = &b;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const layeredsolids::Point& p : body->points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    const double mid[3] = {(lo[0] + hi[0]) / 2 + 0.123, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const bool upright = state.range(0) == 0;
    const bool sortedFirst = state.range(1) == 0;
    const double n[3] = {upright ? 1.0 : 0.6, upright ? 0.0 : 0.3, upright ? 0.0 : 0.74};
    vybench::Pairs one, two;
    int rep = 0;
    for (auto _ : state) {
        // This round's body and plane, moved along x, a place no round of
        // any case has had.
        static int rounds = 0;
        const double shift = 0.5 * ++rounds;
        layeredsolids::Body movedBody = *body;
        for (layeredsolids::Point& p : movedBody.points)
            p.x += shift;
        const layeredsolids::Body* const roundBody = &movedBody;
        const double at[3] = {mid[0] + shift, mid[1], mid[2]};
        const Vask::CGeoPlane plane(Vask::CGeoPoint3d(at[0], at[1], at[2]),
                                    Vask::CGeoVector3d(n[0], n[1], n[2]));
        const K::Plane_3 cgalPlane(n[0], n[1], n[2], -(n[0] * at[0] + n[1] * at[1] + n[2] * at[2]));
        Scene scene({roundBody});
        if (sortedFirst && geocut::SortCutBodies(scene.bodies).solids.size() != 1)
            vybench::failLoudly("the sort did not find the stratum sound");
        geocut::CutResult ours;
        double oursSeconds = 0, clipSeconds = 0, twoSeconds = 0;
        double clipped[2] = {0, 0};
        const std::vector<std::function<void(int)>> sides = {
            [&](int) {
                const auto t = Clock::now();
                ours = geocut::CutModelsByPlane(scene.host, scene.bodies, plane);
                oursSeconds = seconds(t);
            },
            [&](int) {
                const auto t = Clock::now();
                CMesh m = cgalMesh(*roundBody);
                PMP::clip(m, cgalPlane, CGAL::parameters::clip_volume(true));
                clipSeconds = seconds(t);
                clipped[1] = CGAL::to_double(PMP::volume(m));
            },
            [&](int) {
                const auto t = Clock::now();
                CMesh below = cgalMesh(*roundBody);
                CMesh above = below;
                PMP::clip(below, cgalPlane, CGAL::parameters::clip_volume(true));
                PMP::clip(above, cgalPlane.opposite(), CGAL::parameters::clip_volume(true));
                twoSeconds = seconds(t);
                clipped[0] = CGAL::to_double(PMP::volume(above));
            },
        };
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        one.add(oursSeconds, clipSeconds);
        two.add(oursSeconds, twoSeconds);
        if (ours.pieces.size() != 2)
            vybench::failLoudly("the cut did not give two pieces");
        const double whole = layeredsolids::volume(*roundBody);
        for (int s = 0; s < 2; ++s) {
            const double v = Scene::volume(ours.pieces[size_t(s)]);
            if (std::fabs(v - clipped[s]) > 1e-6 * whole)
                vybench::failLoudly("piece " + std::to_string(s) + " of volume " +
                                    std::to_string(v) + ", CGAL's clip " +
                                    std::to_string(clipped[s]));
        }
    }
    state.counters["triangles"] = double(body->triangles.size());
    one.report(state, "ours", "cgal_clip", "ratio_to_clip");
    two.report(state, "ours", "cgal_two_clips", "ratio_to_two_clips");
}

void BM_SortBodiesOverCgalChecks(benchmark::State& state)
{
    ensureRegistry();
    // The strata and the fault blocks, some 10^6 triangles in all.
    layeredsolids::Options o;
    layeredsolids::Model model;
    size_t total = 0;
    for (o.density = 1;; ++o.density) {
        model = layeredsolids::make(layeredsolids::Kind::FaultBlocks, o);
        total = 0;
        for (const layeredsolids::Body& b : model.solids)
            total += b.triangles.size();
        if (small() || total >= 1000000 || o.density >= 64)
            break;
    }
    std::vector<const layeredsolids::Body*> given;
    for (const layeredsolids::Body& b : model.solids)
        given.push_back(&b);
    Scene scene(given);
    vybench::Pairs pairs;
    int rep = 0;
    for (auto _ : state) {
        geocut::CutBodies ours;
        bool cgalSound = true;
        double oursSeconds = 0, peerSeconds = 0;
        const std::vector<std::function<void(int)>> sides = {
            [&](int) {
                const auto t = Clock::now();
                ours = geocut::SortCutBodies(scene.bodies);
                oursSeconds = seconds(t);
            },
            [&](int) {
                const auto t = Clock::now();
                cgalSound = true;
                for (const layeredsolids::Body* b : given) {
                    const CMesh m = cgalMesh(*b);
                    cgalSound = cgalSound && CGAL::is_closed(m) && !PMP::does_self_intersect(m) &&
                                PMP::is_outward_oriented(m);
                }
                peerSeconds = seconds(t);
            },
        };
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        pairs.add(oursSeconds, peerSeconds);
        if (!cgalSound || ours.solids.size() != given.size())
            vybench::failLoudly("the bodies were not all found sound: ours " +
                                std::to_string(ours.solids.size()) + " of " +
                                std::to_string(given.size()));
    }
    state.counters["triangles"] = double(total);
    pairs.report(state, "ours", "cgal_checks");
}

} // namespace

VY_PAIRED_BENCHMARK(BM_StratumCutOverCgalClip, ->Args({0, 0})
                                                   ->Args({1, 0})
                                                   ->Args({0, 1})
                                                   ->Args({1, 1})
                                                   ->Unit(benchmark::kMillisecond)
                                                   ->Iterations(5));
VY_PAIRED_BENCHMARK(BM_SortBodiesOverCgalChecks, ->Unit(benchmark::kMillisecond)->Iterations(5));
