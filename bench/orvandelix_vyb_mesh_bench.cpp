// Saves an object-database file holding one mesh entity of a terrain grid
// (vertices, normals, faces and normal triples) and reads it back, against
// OpenSceneGraph writing and reading the same arrays as .osgb. The save's
// fsync is timed apart ("fsync_ms") and left out of the ratios:
//   vs_osgb       (save + read) / (osgb write + read), the goal: at most 1
//   save_vs_osgb  save / osgb write
//   read_vs_osgb  read / osgb read
//   read_cpu_vs_osgb  the processor time of all threads while reading, to
//                 the peer's (what the machine spent, whoever else runs)
// A second family gives the time per triangle of save + read from 10^4 to
// 4 x 10^6 triangles (flat: linear growth), with the save and the read
// apart and the pages touched for the first time per triangle (the memory
// a size cannot take over from the round before). Every size runs one
// untimed round first, the peer too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "DbHostApplicationServices.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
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

class BenchGridMesh : public VyDbEntity {
public:
    VYRX_DECLARE_MEMBERS(BenchGridMesh);
    BenchGridMesh() = default;
};
VYRX_DEFINE_FULL_MEMBERS(BenchGridMesh, VyDbEntity, 1u);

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
    BenchGridMesh::rxInit();
    vydbSetDocumentLink(&gDocument);
}

double height(int i, int j) { return 100.0 + 0.01 * (i ^ j); }

// An n x n grid of survey coordinates, two triangles a cell.
BenchGridMesh* gridEntity(int n)
{
    auto* mesh = new BenchGridMesh();
    const int vertices = n * n, triangles = 2 * (n - 1) * (n - 1);
    mesh->Get3dPtrArrayOriginal()->setPhysicalLength(vertices);
    mesh->GetGeNormal3dPtrArray()->setPhysicalLength(vertices);
    mesh->GetGeFaceIndexArrayOriginal()->setPhysicalLength(triangles);
    mesh->GetGeFaceIndexArray()->setPhysicalLength(triangles);
    mesh->GetGeNormaIndexArray()->setPhysicalLength(triangles);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            mesh->Get3dPtrArrayOriginal()->append(
                new QnGePoint(5e5 + i * 2.0, 3.2e6 + j * 2.0, height(i, j)));
            mesh->GetGeNormal3dPtrArray()->append(new QnGePoint(0, 0, 1));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            for (const tagGeIndex3& t : {tagGeIndex3{a, b, d}, tagGeIndex3{a, d, c}}) {
                mesh->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3(t));
                mesh->GetGeFaceIndexArray()->append(new tagGeIndex3(t));
                mesh->GetGeNormaIndexArray()->append(new tagGeIndex3(t));
            }
        }
    return mesh;
}

// The same arrays as OpenSceneGraph geometry: double vertices and normals,
// and the three index lists as three triangle sets.
osg::ref_ptr<osg::Geode> gridGeode(int n)
{
    osg::ref_ptr<osg::Vec3dArray> vertices = new osg::Vec3dArray;
    osg::ref_ptr<osg::Vec3dArray> normals = new osg::Vec3dArray;
    vertices->reserve(static_cast<size_t>(n) * n);
    normals->reserve(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            vertices->push_back(osg::Vec3d(5e5 + i * 2.0, 3.2e6 + j * 2.0, height(i, j)));
            normals->push_back(osg::Vec3d(0, 0, 1));
        }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    for (int set = 0; set < 3; ++set) {
        osg::ref_ptr<osg::DrawElementsUInt> triangles =
            new osg::DrawElementsUInt(osg::PrimitiveSet::TRIANGLES);
        triangles->reserve(static_cast<size_t>(6) * (n - 1) * (n - 1));
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const unsigned a = j * n + i, b = a + 1, c = a + n, d = c + 1;
                for (unsigned v : {a, b, d, a, d, c})
                    triangles->push_back(v);
            }
        geometry->addPrimitiveSet(triangles);
    }
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

std::string tempPath(const char* ext)
{
    return "/tmp/orvandelix_vyb_mesh_bench_" + std::to_string(::getpid()) + ext;
}

double fileMiB(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return static_cast<double>(info.st_size) / (1024.0 * 1024.0);
}

// Processor time of the whole process so far (every thread), in seconds:
// on a busy machine it shows the work done where wall time shows the wait.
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

struct VybTimes {
    double save = 0.0, fsync = 0.0, read = 0.0, readWork = 0.0;
};

// One save (fsync taken out) and one read of the grid's file.
VybTimes saveAndRead(VyDbDatabase* db, const std::wstring& path, benchmark::State& state)
{
    VybTimes t;
    gFsyncSeconds = 0.0;
    dbHostApplicationServices()->setWorkingDatabase(db);
    auto t0 = Clock::now();
    if (db->saveAs(path.c_str()) != Ncad::eOk)
        state.SkipWithError("saving failed");
    t.save = seconds(t0) - gFsyncSeconds;
    t.fsync = gFsyncSeconds;
    auto* copy = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(copy);
    t0 = Clock::now();
    const double work = processSeconds();
    if (copy->readFile(path.c_str()) != Ncad::eOk)
        state.SkipWithError("reading failed");
    t.read = seconds(t0);
    t.readWork = processSeconds() - work;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete copy;
    return t;
}

double gOsgbTotal = 0.0, gOsgbWrite = 0.0, gOsgbRead = 0.0, gOsgbReadWork = 0.0;

void BM_OsgbMesh(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    osg::ref_ptr<osg::Geode> geode = gridGeode(n);
    const std::string path = tempPath(".osgb");
    // One untimed round first, as for the .vyb: both are timed warm.
    osgDB::writeNodeFile(*geode, path);
    osgDB::readNodeFile(path);
    double write = 0.0, read = 0.0, readWork = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!osgDB::writeNodeFile(*geode, path))
            state.SkipWithError("OpenSceneGraph could not write .osgb");
        write += seconds(t0);
        t0 = Clock::now();
        const double work = processSeconds();
        osg::ref_ptr<osg::Node> back = osgDB::readNodeFile(path);
        read += seconds(t0);
        readWork += processSeconds() - work;
        if (!back)
            state.SkipWithError("OpenSceneGraph could not read .osgb");
    }
    const double runs = static_cast<double>(state.iterations());
    gOsgbTotal = (write + read) / runs;
    gOsgbWrite = write / runs;
    gOsgbRead = read / runs;
    gOsgbReadWork = readWork / runs;
    state.counters["write_ms"] = 1e3 * write / runs;
    state.counters["read_ms"] = 1e3 * read / runs;
    state.counters["read_cpu_ms"] = 1e3 * readWork / runs;
    state.counters["file_MiB"] = fileMiB(path);
    std::remove(path.c_str());
}

void BM_VybMesh(benchmark::State& state)
{
    ensureRegistry();
    const int n = static_cast<int>(state.range(0));
    auto* db = new VyDbDatabase(true);
    db->addWqDbEntity(gridEntity(n));
    const std::string path = tempPath(".vyb");
    const std::wstring wide = vyplat::utf8ToWide(path);
    // One untimed round first: the first touch of the memory a size needs
    // is not counted against one size only.
    saveAndRead(db, wide, state);
    VybTimes sum;
    for (auto _ : state) {
        const VybTimes t = saveAndRead(db, wide, state);
        sum.save += t.save;
        sum.fsync += t.fsync;
        sum.read += t.read;
        sum.readWork += t.readWork;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["save_ms"] = 1e3 * sum.save / runs;
    state.counters["fsync_ms"] = 1e3 * sum.fsync / runs;
    state.counters["read_ms"] = 1e3 * sum.read / runs;
    state.counters["read_cpu_ms"] = 1e3 * sum.readWork / runs;
    state.counters["file_MiB"] = fileMiB(path);
    if (gOsgbTotal > 0.0) {
        state.counters["vs_osgb"] = (sum.save + sum.read) / runs / gOsgbTotal;
        state.counters["save_vs_osgb"] = sum.save / runs / gOsgbWrite;
        state.counters["read_vs_osgb"] = sum.read / runs / gOsgbRead;
        state.counters["read_cpu_vs_osgb"] = sum.readWork / runs / gOsgbReadWork;
    }
    dbHostApplicationServices()->setWorkingDatabase(db);
    delete db;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    std::remove(path.c_str());
}

void BM_VybMeshScaling(benchmark::State& state)
{
    ensureRegistry();
    const int n = static_cast<int>(state.range(0));
    auto* db = new VyDbDatabase(true);
    db->addWqDbEntity(gridEntity(n));
    const std::string path = tempPath(".vyb");
    const std::wstring wide = vyplat::utf8ToWide(path);
    saveAndRead(db, wide, state); // untimed, as above
    VybTimes sum;
    const double faults = pageFaults();
    for (auto _ : state) {
        const VybTimes t = saveAndRead(db, wide, state);
        sum.save += t.save;
        sum.read += t.read;
    }
    const double perTriangle =
        1.0 / static_cast<double>(state.iterations()) / (2.0 * (n - 1) * (n - 1));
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

// 708 x 708 vertices: about 10^6 triangles. The peer first: the file
// reports its ratios to it.
BENCHMARK(BM_OsgbMesh)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VybMesh)->Arg(708)->Unit(benchmark::kMillisecond);
// 10^4, 10^5, 10^6 and 4 x 10^6 triangles.
BENCHMARK(BM_VybMeshScaling)->Arg(72)->Arg(225)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond);
