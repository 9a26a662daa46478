// Opening a geology model of 200 bodies of 2x10^4 triangles each (plus the
// small synthetic model around them) and turning it into mesh entities of a
// database, with the time of each phase: database reads (SQL), entity
// building (geometry) and adding to the database (commit). The scene and
// first frame belong to the program and are not part of this library.
//
// The model is written once to /tmp and kept there. ORV_GEO_BENCH_BODIES
// sets another number of bodies.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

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
    VyDbEntity* createTriMesh(const GeoMeshData& mesh) override
    {
        auto* e = new BenchMesh();
        e->take(mesh);
        return e;
    }
};

int bodies()
{
    const char* env = std::getenv("ORV_GEO_BENCH_BODIES");
    return env ? std::atoi(env) : 200;
}

std::string modelPath()
{
    const int n = bodies();
    const std::string path = "/tmp/orv_geo_bench_" + std::to_string(n) + "x20000.qnqmd";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        GeoFixtureOptions o;
        o.extraBodies = n;
        o.bodyTriangles = 20000;
        const std::string part = path + ".part";
        if (!WriteGeoFixture(part, o) || std::rename(part.c_str(), path.c_str()) != 0)
            return std::string();
    }
    return path;
}

void BM_OpenToEntities(benchmark::State& state)
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    vydbRxInitObjectModel();
    VyDbDictionary::rxInit();
    BenchMesh::rxInit();
    const std::string path = modelPath();
    if (path.empty()) {
        state.SkipWithError("cannot write the model");
        return;
    }
    double sql = 0, geometry = 0, commit = 0;
    int64_t meshes = 0;
    for (auto _ : state) {
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        BenchHost host;
        GeoModelLoader loader(host);
        std::vector<DbObjectId> ids;
        loader.LoadGeologyModel(CString(vyplat::utf8ToWide(path)), ids);
        const GeoLoadReport& r = loader.Report();
        if (!r.ok) {
            state.SkipWithError("model refused");
            break;
        }
        sql += r.sqlSeconds;
        geometry += r.geometrySeconds;
        commit += r.commitSeconds;
        meshes = r.meshEntities;
        state.PauseTiming();
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sql_s"] = sql / n;
    state.counters["geometry_s"] = geometry / n;
    state.counters["commit_s"] = commit / n;
    state.counters["meshes"] = static_cast<double>(meshes);
    state.counters["bodies"] = bodies();
}
BENCHMARK(BM_OpenToEntities)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
