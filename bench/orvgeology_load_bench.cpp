// Opening a geology model of 200 bodies of 2x10^4 triangles each (plus the
// small synthetic model around them) and turning it into mesh entities of a
// database, with the time of each phase: database reads (SQL), entity
// building (geometry) and adding to the database (commit). The scene and
// first frame belong to the program and are not part of this library.
//
// The model is written once to /tmp and kept there. ORV_GEO_BENCH_BODIES
// sets another number of bodies.
//
// A second measure opens models of many small bodies (a layer each, 500
// triangles) at n and 2n bodies, n = 1000 or ORV_GEO_BENCH_MANY: the time
// per body of the two sizes should be alike; a work per layer that grows
// with the number of layers shows as a larger one at 2n.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "DbHostApplicationServices.h"
#include "GeoFixture.h"
#include "GeoModelLoader.h"
#include "QnDbDictionary.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "vyplat/Text.h"

// A mesh entity that keeps its geometry the way the shape library's
// triangle mesh does: one point record per vertex, one index record per
// triangle.
class BenchMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(BenchMesh);
    BenchMesh() = default;
    ~BenchMesh() override { freeGeometryArrays(); }
    void take(const GeoMeshData& mesh)
    {
        VyDbPointPtrArray* points = Get3dPtrArrayOriginal();
        VyDbIndexPtrArray* faces = GetGeFaceIndexArrayOriginal();
        points->setPhysicalLength(static_cast<int>(mesh.points.size()));
        faces->setPhysicalLength(static_cast<int>(mesh.triangles.size()));
        for (const CGeDataPoint3D& p : mesh.points)
            points->append(new QnGePoint(p.x, p.y, p.z));
        for (const auto& t : mesh.triangles) {
            auto* f = new tagGeIndex3();
            f->a = t[0];
            f->b = t[1];
            f->c = t[2];
            faces->append(f);
        }
    }
};
VYRX_DEFINE_FULL_MEMBERS(BenchMesh, VyDbEntity, 1u);

namespace {

class BenchHost : public GeoLoadHost {
public:
    const EntityFactory& entities() const override
    {
        static const EntityFactory benchMeshes = [] {
            EntityFactory f;
            f.define<GeoMeshData>([](const GeoMeshData& mesh) -> VyDbEntity* {
                auto* e = new BenchMesh();
                e->take(mesh);
                return e;
            });
            return f;
        }();
        return benchMeshes;
    }
};

int bodies()
{
    const char* env = std::getenv("ORV_GEO_BENCH_BODIES");
    return env ? std::atoi(env) : 200;
}

int manyBodies()
{
    const char* env = std::getenv("ORV_GEO_BENCH_MANY");
    return env ? std::atoi(env) : 1000;
}

std::string modelPath(int n = bodies(), int triangles = 20000)
{
    const std::string path =
        "/tmp/orv_geo_bench_" + std::to_string(n) + "x" + std::to_string(triangles) + ".qnqmd";
    GeoFixtureOptions o;
    o.extraBodies = n;
    o.bodyTriangles = triangles;
    if (!vybench::cachedInput(path,
                              [&](const std::string& part) { return WriteGeoFixture(part, o); }))
        return std::string();
    return path;
}

void initClasses()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    vydbRxInitObjectModel();
    VyDbDictionary::rxInit();
    BenchMesh::rxInit();
}

// Opens the model into a fresh database per iteration; the phases' times
// and the loads' own (without the databases' deletion) add up.
bool openModel(benchmark::State& state, const std::string& path, GeoLoadReport& total,
               double& seconds)
{
    if (path.empty()) {
        state.SkipWithError("cannot write the model");
        return false;
    }
    for (auto _ : state) {
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        BenchHost host;
        GeoModelLoader loader(host);
        std::vector<DbObjectId> ids;
        const auto start = std::chrono::steady_clock::now();
        loader.LoadGeologyModel(CString(vyplat::utf8ToWide(path)), ids);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const GeoLoadReport& r = loader.Report();
        if (!r.ok) {
            state.SkipWithError("model refused");
            return false;
        }
        total.sqlSeconds += r.sqlSeconds;
        total.geometrySeconds += r.geometrySeconds;
        total.commitSeconds += r.commitSeconds;
        total.meshEntities = r.meshEntities;
        state.PauseTiming();
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        state.ResumeTiming();
    }
    return true;
}

void BM_OpenToEntities(benchmark::State& state)
{
    initClasses();
    const std::string path = modelPath();
    GeoLoadReport total;
    double seconds = 0;
    if (!openModel(state, path, total, seconds))
        return;
    const double n = static_cast<double>(state.iterations());
    state.counters["sql_s"] = total.sqlSeconds / n;
    state.counters["geometry_s"] = total.geometrySeconds / n;
    state.counters["commit_s"] = total.commitSeconds / n;
    state.counters["meshes"] = static_cast<double>(total.meshEntities);
    state.counters["bodies"] = bodies();
}
BENCHMARK(BM_OpenToEntities)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// state.range(0): 1 for n bodies, 2 for 2n.
void BM_OpenManyBodies(benchmark::State& state)
{
    initClasses();
    const int n = manyBodies() * static_cast<int>(state.range(0));
    const std::string path = modelPath(n, 500);
    GeoLoadReport total;
    double seconds = 0;
    if (!openModel(state, path, total, seconds))
        return;
    state.counters["bodies"] = n;
    state.counters["meshes"] = static_cast<double>(total.meshEntities);
    state.counters["us_per_body"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * n);
}
BENCHMARK(BM_OpenManyBodies)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
