// Saves an object-database file holding one mesh entity of a survey-like
// terrain (vertices, normals, faces and normal triples) and reads it back,
// against OpenSceneGraph writing and reading the same arrays as .osgb. The
// terrain is irregular: points jittered off the grid, heights with
// millimetre noise, each cell's diagonal drawn at random and normals from
// the noisy faces, so neither side gains from a pattern a real survey lacks
// (the compression each file reaches is reported as "raw_per_file").
//
// BM_VybAgainstOsgb: each repetition saves and reads both, taking turns on
// which goes first; the median of the repetitions' ratios and the ratio of
// the best times of each side are reported:
//   ratio         wall time of save + read, ours over the peer's (the goal:
//                 at most 1); the save's fsync is timed apart ("fsync_ms")
//                 and left out, as the peer does not sync
//   cpu_ratio     processor time of every thread over the same span
//   save_ratio, read_ratio  the two halves apart (medians)
// The arrays read back are compared with the ones saved, on both sides,
// after every repetition; any difference stops the run with an error.
// The figure is meant on two cores as well as on all of them:
//   taskset -c 0,1 OrvandelixVybMeshBench --benchmark_filter=Against
// (the label names the cores the process may use).
//
// BM_VybMeshScaling gives the time per triangle of save + read from 10^4 to
// 4 x 10^6 triangles (flat: linear growth), with the pages touched for the
// first time per triangle. VYB_BENCH_REPS sets the repetitions (default 7).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "DbHostApplicationServices.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "bench_pairs.h"
#include "vyplat/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds spent in fsync since the last reset.
double gFsyncSeconds = 0.0;

} // namespace

// The save syncs its file before renaming it into place; the time that takes
// depends on the disk, not on the code, so it is counted here and reported
// apart.
extern "C" int fsync(int fd)
{
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
    const auto t0 = Clock::now();
    const int r = real ? real(fd) : 0;
    gFsyncSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

class BenchTerrainMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(BenchTerrainMesh);
    BenchTerrainMesh() = default;
};
VYRX_DEFINE_FULL_MEMBERS(BenchTerrainMesh, VyDbEntity, 1u);

namespace {

class OneDocument : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};

OneDocument gDocument;

void ensureRegistry()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    vydbRxInitObjectModel();
    BenchTerrainMesh::rxInit();
    vydbSetDocumentLink(&gDocument);
}

// The terrain both sides store: n x n points, two triangles a cell.
struct Terrain {
    std::vector<double> xyz, normals; // 3 per point
    std::vector<int32_t> faces;       // 3 per triangle; normals share them

    size_t points() const { return xyz.size() / 3; }
    size_t triangles() const { return faces.size() / 3; }
    // Bytes of the arrays as both sides hold them: doubles and 32-bit
    // indices, the face triples three times.
    double rawBytes() const { return 8.0 * (xyz.size() + normals.size()) + 3 * 4.0 * faces.size(); }
};

Terrain makeTerrain(int n)
{
    Terrain t;
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> jitter(-0.6, 0.6), noise(-0.05, 0.05);
    std::bernoulli_distribution flip(0.5);
    t.xyz.reserve(3 * size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = 2.0 * i + jitter(random), y = 2.0 * j + jitter(random);
            const double z = 180.0 + 25.0 * std::sin(x * 0.013) * std::cos(y * 0.021) +
                             4.0 * std::sin(x * 0.11 + y * 0.07) + noise(random);
            // Survey coordinates to the millimetre.
            t.xyz.push_back(std::round((5e5 + x) * 1e3) / 1e3);
            t.xyz.push_back(std::round((3.2e6 + y) * 1e3) / 1e3);
            t.xyz.push_back(std::round(z * 1e3) / 1e3);
        }
    t.faces.reserve(6 * size_t(n - 1) * (n - 1));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            const int cell[2][6] = {{a, b, d, a, d, c}, {a, b, c, b, d, c}};
            for (int v : cell[flip(random) ? 1 : 0])
                t.faces.push_back(v);
        }
    // Area-weighted vertex normals of the noisy faces.
    t.normals.assign(t.xyz.size(), 0.0);
    for (size_t f = 0; f < t.faces.size(); f += 3) {
        const double* p[3] = {&t.xyz[3 * size_t(t.faces[f])], &t.xyz[3 * size_t(t.faces[f + 1])],
                              &t.xyz[3 * size_t(t.faces[f + 2])]};
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 3; ++m)
                t.normals[3 * size_t(t.faces[f + k]) + m] += c[m];
    }
    for (size_t i = 0; i < t.normals.size(); i += 3) {
        const double l =
            std::sqrt(t.normals[i] * t.normals[i] + t.normals[i + 1] * t.normals[i + 1] +
                      t.normals[i + 2] * t.normals[i + 2]);
        for (int m = 0; m < 3; ++m)
            t.normals[i + m] /= l;
    }
    return t;
}

BenchTerrainMesh* terrainEntity(const Terrain& t)
{
    auto* mesh = new BenchTerrainMesh();
    const int points = int(t.points()), triangles = int(t.triangles());
    mesh->Get3dPtrArrayOriginal()->setPhysicalLength(points);
    mesh->GetGeNormal3dPtrArray()->setPhysicalLength(points);
    mesh->GetGeFaceIndexArrayOriginal()->setPhysicalLength(triangles);
    mesh->GetGeFaceIndexArray()->setPhysicalLength(triangles);
    mesh->GetGeNormaIndexArray()->setPhysicalLength(triangles);
    for (size_t i = 0; i < t.xyz.size(); i += 3) {
        mesh->Get3dPtrArrayOriginal()->append(new QnGePoint(t.xyz[i], t.xyz[i + 1], t.xyz[i + 2]));
        mesh->GetGeNormal3dPtrArray()->append(
            new QnGePoint(t.normals[i], t.normals[i + 1], t.normals[i + 2]));
    }
    for (size_t f = 0; f < t.faces.size(); f += 3) {
        const tagGeIndex3 tri{t.faces[f], t.faces[f + 1], t.faces[f + 2]};
        mesh->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3(tri));
        mesh->GetGeFaceIndexArray()->append(new tagGeIndex3(tri));
        mesh->GetGeNormaIndexArray()->append(new tagGeIndex3(tri));
    }
    return mesh;
}

// The same arrays as OpenSceneGraph geometry: double vertices and normals,
// and the three index lists as three triangle sets.
osg::ref_ptr<osg::Geode> terrainGeode(const Terrain& t)
{
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    osg::ref_ptr<osg::Vec3dArray> normals = new osg::Vec3dArray;
    vertices->reserve(t.points());
    normals->reserve(t.points());
    for (size_t i = 0; i < t.xyz.size(); i += 3) {
        vertices->push_back(osg::Vec3d(t.xyz[i], t.xyz[i + 1], t.xyz[i + 2]));
        normals->push_back(osg::Vec3d(t.normals[i], t.normals[i + 1], t.normals[i + 2]));
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    for (int set = 0; set < 3; ++set)
        geometry->addPrimitiveSet(new osg::DrawElementsUInt(osg::PrimitiveSet::TRIANGLES,
                                                            t.faces.begin(), t.faces.end()));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

// What differs between a mesh entity read back and the terrain; empty when
// every array holds the same values.
std::string entityDifference(VyDbEntity& mesh, const Terrain& t)
{
    VyDbPointPtrArray& points = *mesh.Get3dPtrArrayOriginal();
    VyDbPointPtrArray& normals = *mesh.GetGeNormal3dPtrArray();
    if (size_t(points.length()) != t.points() || size_t(normals.length()) != t.points())
        return "point or normal count";
    for (size_t i = 0; i < t.points(); ++i) {
        const QnGePoint* p = points[int(i)];
        const QnGePoint* q = normals[int(i)];
        if (!p || !q || p->x != t.xyz[3 * i] || p->y != t.xyz[3 * i + 1] ||
            p->z != t.xyz[3 * i + 2] || q->x != t.normals[3 * i] || q->y != t.normals[3 * i + 1] ||
            q->z != t.normals[3 * i + 2])
            return "point or normal " + std::to_string(i);
    }
    for (VyDbIndexPtrArray* list : {mesh.GetGeFaceIndexArrayOriginal(), mesh.GetGeFaceIndexArray(),
                                    mesh.GetGeNormaIndexArray()}) {
        if (size_t(list->length()) != t.triangles())
            return "triangle count";
        for (size_t f = 0; f < t.triangles(); ++f) {
            const tagGeIndex3* tri = (*list)[int(f)];
            if (!tri || tri->a != t.faces[3 * f] || tri->b != t.faces[3 * f + 1] ||
                tri->c != t.faces[3 * f + 2])
                return "triangle " + std::to_string(f);
        }
    }
    return {};
}

std::string databaseDifference(VyDbDatabase& db, const Terrain& t)
{
    VyDbBlockTableRecordIterator* it = nullptr;
    if (db.newEntityIterator(it) != Ncad::eOk || !it)
        return "no entities";
    std::string difference = "no mesh entity";
    int entities = 0;
    for (it->start(); !it->done(); it->step()) {
        QnDbEntity* e = nullptr;
        it->getEntity(e, WqDb::kForRead);
        ++entities;
        if (auto* mesh = dynamic_cast<VyDbEntity*>(e))
            difference = entityDifference(*mesh, t);
    }
    delete it;
    return entities == 1 ? difference : "entity count";
}

std::string geodeDifference(osg::Node* node, const Terrain& t)
{
    osg::Geode* geode = node ? node->asGeode() : nullptr;
    osg::Geometry* g =
        geode && geode->getNumDrawables() == 1 ? geode->getDrawable(0)->asGeometry() : nullptr;
    if (!g)
        return "no geometry";
    const auto* v = dynamic_cast<const osg::Vec3dArray*>(g->getVertexArray());
    const auto* n = dynamic_cast<const osg::Vec3dArray*>(g->getNormalArray());
    if (!v || !n || v->size() != t.points() || n->size() != t.points())
        return "point or normal count";
    for (size_t i = 0; i < t.points(); ++i)
        for (int m = 0; m < 3; ++m)
            if ((*v)[i][m] != t.xyz[3 * i + m] || (*n)[i][m] != t.normals[3 * i + m])
                return "point or normal " + std::to_string(i);
    if (g->getNumPrimitiveSets() != 3)
        return "triangle set count";
    for (unsigned s = 0; s < 3; ++s) {
        const auto* e = dynamic_cast<const osg::DrawElementsUInt*>(g->getPrimitiveSet(s));
        if (!e || e->size() != t.faces.size() ||
            !std::equal(e->begin(), e->end(), t.faces.begin(),
                        [](unsigned a, int32_t b) { return a == unsigned(b); }))
            return "triangles of set " + std::to_string(s);
    }
    return {};
}

std::string tempPath(const char* ext)
{
    return "/tmp/orvandelix_vyb_mesh_bench_" + std::to_string(::getpid()) + ext;
}

double fileBytes(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<double>(info.st_size);
}

// Processor time of the whole process so far (every thread), in seconds.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Page faults of the process so far.
double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

double seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int coresOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : -1;
}

int repetitions()
{
    const char* reps = std::getenv("VYB_BENCH_REPS");
    return reps ? std::max(1, std::atoi(reps)) : 7;
}

// One save and one read of either side: wall (fsync left out) and
// processor time of each half.
struct RoundTimes {
    double save = 0.0, read = 0.0, saveCpu = 0.0, readCpu = 0.0, fsync = 0.0;
    double wall() const { return save + read; }
    double cpu() const { return saveCpu + readCpu; }
};

// The .vyb side: saves the database, reads it into a fresh one and, when
// `terrain` is given, compares what came back (outside the timing).
RoundTimes vybRound(VyDbDatabase* db, const std::wstring& path, const Terrain* terrain)
{
    RoundTimes t;
    gFsyncSeconds = 0.0;
    dbHostApplicationServices()->setWorkingDatabase(db);
    double cpu = processSeconds();
    auto t0 = Clock::now();
    if (db->saveAs(path.c_str()) != Ncad::eOk)
        vybench::failLoudly("the .vyb save failed");
    t.save = seconds(t0) - gFsyncSeconds;
    t.saveCpu = processSeconds() - cpu;
    t.fsync = gFsyncSeconds;
    auto* copy = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(copy);
    cpu = processSeconds();
    t0 = Clock::now();
    if (copy->readFile(path.c_str()) != Ncad::eOk)
        vybench::failLoudly("the .vyb read failed");
    t.read = seconds(t0);
    t.readCpu = processSeconds() - cpu;
    if (terrain) {
        const std::string difference = databaseDifference(*copy, *terrain);
        if (!difference.empty())
            vybench::failLoudly("the mesh read back from .vyb differs: " + difference);
    }
    delete copy;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    return t;
}

RoundTimes osgbRound(osg::Geode& geode, const std::string& path, const Terrain* terrain)
{
    RoundTimes t;
    double cpu = processSeconds();
    auto t0 = Clock::now();
    if (!osgDB::writeNodeFile(geode, path))
        vybench::failLoudly("OpenSceneGraph could not write .osgb");
    t.save = seconds(t0);
    t.saveCpu = processSeconds() - cpu;
    cpu = processSeconds();
    t0 = Clock::now();
    osg::ref_ptr<osg::Node> back = osgDB::readNodeFile(path);
    t.read = seconds(t0);
    t.readCpu = processSeconds() - cpu;
    if (!back)
        vybench::failLoudly("OpenSceneGraph could not read .osgb");
    if (terrain) {
        const std::string difference = geodeDifference(back.get(), *terrain);
        if (!difference.empty())
            vybench::failLoudly("the mesh read back from .osgb differs: " + difference);
    }
    return t;
}

void BM_VybAgainstOsgb(benchmark::State& state)
{
    ensureRegistry();
    const Terrain terrain = makeTerrain(static_cast<int>(state.range(0)));
    auto* db = new VyDbDatabase(true);
    db->addWqDbEntity(terrainEntity(terrain));
    osg::ref_ptr<osg::Geode> geode = terrainGeode(terrain);
    const std::string vyb = tempPath(".vyb"), osgb = tempPath(".osgb");
    const std::wstring wide = vyplat::utf8ToWide(vyb);
    // One checked round of each first: files written, plug-ins loaded and
    // memory touched before any timing.
    vybRound(db, wide, &terrain);
    osgbRound(*geode, osgb, &terrain);
    vybench::Pairs wall, cpu, save, read;
    double fsync = 0.0;
    const int reps = repetitions();
    for (auto _ : state) {
        for (int rep = 0; rep < reps; ++rep) {
            RoundTimes ours, peer;
            if (rep % 2 == 0) {
                ours = vybRound(db, wide, &terrain);
                peer = osgbRound(*geode, osgb, &terrain);
            } else {
                peer = osgbRound(*geode, osgb, &terrain);
                ours = vybRound(db, wide, &terrain);
            }
            wall.add(ours.wall(), peer.wall());
            cpu.add(ours.cpu(), peer.cpu());
            save.add(ours.save, peer.save);
            read.add(ours.read, peer.read);
            fsync += ours.fsync;
        }
        state.SetIterationTime(wall.oursMedian());
    }
    wall.report(state, "vyb", "osgb");
    cpu.report(state, "vyb_cpu", "osgb_cpu", "cpu_ratio");
    state.counters["save_ratio"] = save.ratioMedian();
    state.counters["read_ratio"] = read.ratioMedian();
    state.counters["fsync_ms"] = 1e3 * fsync / double(wall.size());
    state.counters["vyb_raw_per_file"] = terrain.rawBytes() / fileBytes(vyb);
    state.counters["osgb_raw_per_file"] = terrain.rawBytes() / fileBytes(osgb);
    state.SetLabel(std::to_string(terrain.triangles()) + " triangles, " +
                   std::to_string(wall.size()) + " paired repetitions, " +
                   std::to_string(coresOfThisProcess()) + " cores");
    dbHostApplicationServices()->setWorkingDatabase(db);
    delete db;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    std::remove(vyb.c_str());
    std::remove(osgb.c_str());
}

void BM_VybMeshScaling(benchmark::State& state)
{
    ensureRegistry();
    const Terrain terrain = makeTerrain(static_cast<int>(state.range(0)));
    auto* db = new VyDbDatabase(true);
    db->addWqDbEntity(terrainEntity(terrain));
    const std::string path = tempPath(".vyb");
    const std::wstring wide = vyplat::utf8ToWide(path);
    vybRound(db, wide, &terrain); // untimed and checked
    RoundTimes sum;
    const double faults = pageFaults();
    for (auto _ : state) {
        const RoundTimes t = vybRound(db, wide, nullptr);
        sum.save += t.save;
        sum.read += t.read;
    }
    const double perTriangle =
        1.0 / static_cast<double>(state.iterations()) / double(terrain.triangles());
    state.counters["ns_per_triangle"] = 1e9 * (sum.save + sum.read) * perTriangle;
    state.counters["save_ns"] = 1e9 * sum.save * perTriangle;
    state.counters["read_ns"] = 1e9 * sum.read * perTriangle;
    state.counters["faults_per_triangle"] = (pageFaults() - faults) * perTriangle;
    dbHostApplicationServices()->setWorkingDatabase(db);
    delete db;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    std::remove(path.c_str());
}

} // namespace

// 708 x 708 points: about 10^6 triangles.
BENCHMARK(BM_VybAgainstOsgb)
    ->Arg(708)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// 10^4, 10^5, 10^6 and 4 x 10^6 triangles.
BENCHMARK(BM_VybMeshScaling)->Arg(72)->Arg(225)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond);
