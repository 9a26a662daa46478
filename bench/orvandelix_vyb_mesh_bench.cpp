// Saves an object-database file holding one mesh entity of a survey-like
// terrain (vertices, normals, faces and normal triples) and reads it back,
// against OpenSceneGraph writing and reading the same arrays as .osgb. The
// terrain is irregular: points jittered off the grid, heights with
// millimetre noise, each cell's diagonal drawn at random and normals from
// the noisy faces, so neither side gains from a pattern a real survey lacks
// (the compression each file reaches is reported as "raw_per_file"). It is
// timed as a grid gives it and with its points and triangles shuffled.
//
// BM_VybAgainstOsgb: each repetition saves and reads ours, the peer and two
// floors of our file (below), ours first on even repetitions and last on odd
// ones with the others in reverse; the median of the repetitions' ratios and
// the ratio of the best times of each side are reported:
//   ratio         wall time of save + read, ours over the peer's (the goal:
//                 at most 1); the save's fsync is timed apart ("fsync_ms")
//                 and left out, as the peer does not sync
//   cpu_ratio     processor time of every thread over the same span
//   save_ratio, read_ratio  the two halves apart (medians)
//   floor_ratio, vyb_per_floor            the floor whose record is one
//                 compress2 call at level 1, over the peer; ours over it
//   chunk_floor_ratio, vyb_per_chunk_floor  the floor whose record is
//                 deflated as ours deflates a large record (1 MiB chunks on
//                 several threads), over the peer; ours over it
//   <side>_save_ms, <side>_read_ms  the halves of each side (medians)
// A floor does only what the file needs: the field stream laid out with
// plain copies, compressed, written in one call; read in one call, inflated
// into exactly n bytes (libdeflate) and copied into plain arrays.
// The arrays read back are compared with the ones saved, on every side,
// after every repetition; the chunk floor's file must be ours byte for byte
// and the one-call floor's must differ only in the record's packed bytes and
// their length. Any difference stops the run with an error.
// The figure is meant on two cores as well as on all of them: the row
// ".../cores:2" runs with the process held to two (the label names the
// cores the process may use).
//
// BM_VybMeshScaling gives the time per triangle of save + read from 10^4 to
// 4 x 10^6 triangles (flat: linear growth), with the pages touched for the
// first time per triangle. VYB_BENCH_REPS sets the repetitions (default 7).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <libdeflate.h>
#include <zlib.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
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

// The terrain with its points and its triangles in shuffled orders (the
// same surface, as a file written in another order gives it).
Terrain shuffledTerrain(Terrain t)
{
    struct Point {
        double xyz[3], normal[3];
    };
    struct Triangle {
        int32_t v[3];
    };
    std::vector<Point> points(t.points());
    for (size_t i = 0; i < points.size(); ++i)
        for (int m = 0; m < 3; ++m) {
            points[i].xyz[m] = t.xyz[3 * i + size_t(m)];
            points[i].normal[m] = t.normals[3 * i + size_t(m)];
        }
    std::vector<Triangle> triangles(t.triangles());
    for (size_t f = 0; f < triangles.size(); ++f)
        for (int k = 0; k < 3; ++k)
            triangles[f].v[k] = t.faces[3 * f + size_t(k)];
    vybench::shuffleMesh(points, triangles,
                         [](Triangle& tri, size_t k) -> int32_t& { return tri.v[k]; });
    for (size_t i = 0; i < points.size(); ++i)
        for (int m = 0; m < 3; ++m) {
            t.xyz[3 * i + size_t(m)] = points[i].xyz[m];
            t.normals[3 * i + size_t(m)] = points[i].normal[m];
        }
    for (size_t f = 0; f < triangles.size(); ++f)
        for (int k = 0; k < 3; ++k)
            t.faces[3 * f + size_t(k)] = triangles[f].v[k];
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

// ---- the floor: the same file the plainest way ----------------------------
//
// A database file holding the mesh must carry the mesh entity's field stream
// deflated at level 1: the floor does only that. It lays the field stream out
// with plain copies of the arrays (the small fields before and after them are
// taken from a file of ours once, untimed), compresses it, writes the file in
// one call and reads it back: one read, one inflation into exactly n bytes,
// plain copies into plain arrays. Two floors differ only in the compression:
//   one_call  compress2 at level 1 over the whole stream, one call;
//   chunks    the compression ours gives a large record (1 MiB chunks joined
//             into one zlib stream on several threads); its file is checked
//             to be ours byte for byte.

// The bytes around the record and around the five arrays, from a file of ours.
struct FloorShape {
    std::vector<uint8_t> prefix; // the file up to the record's packed bytes
    size_t nAt = 0;              // the record's Int32 n in prefix; Int16 kind and Int32 m follow
    std::vector<uint8_t> suffix; // the header variables after the record
    std::vector<uint8_t> head;   // the field stream up to and with the five lengths
    std::vector<uint8_t> tail;   // the field stream after the arrays
};

enum class FloorPack { kOneCall, kChunks };

// What a floor read back.
struct FloorArrays {
    std::unique_ptr<double[]> xyz, normals;
    std::unique_ptr<int32_t[]> faces[3];
    std::unique_ptr<uint8_t[]> plain; // the inflated field stream
    size_t n = 0;
    uint32_t lengths[5] = {};
};

std::vector<uint8_t> fileContent(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

size_t arrayBytes(const Terrain& t)
{
    return 8 * (t.xyz.size() + t.normals.size()) + 12 * t.faces.size();
}

// The floor's shape from a file of ours holding the terrain as its one
// record; stops the run when the file is not laid out so.
FloorShape floorShapeOf(const std::vector<uint8_t>& file, const Terrain& t)
{
    const std::wstring name = L"BenchTerrainMesh";
    std::vector<uint8_t> key;
    for (wchar_t c : name + L'\0') {
        key.push_back(uint8_t(c));
        key.push_back(uint8_t(c >> 8));
    }
    const auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
    if (at == file.end())
        vybench::failLoudly("no mesh record in the .vyb file");
    FloorShape s;
    s.nAt = size_t(at - file.begin()) + key.size();
    const size_t bodyAt = s.nAt + 10;
    if (bodyAt > file.size())
        vybench::failLoudly("the mesh record is cut short");
    const uint32_t n = le32(&file[s.nAt]), m = le32(&file[s.nAt + 6]);
    if (file[s.nAt + 4] != 2 || file[s.nAt + 5] != 0 || bodyAt + m > file.size())
        vybench::failLoudly("the mesh record is no compressed record");
    s.prefix.assign(file.begin(), file.begin() + long(bodyAt));
    s.suffix.assign(file.begin() + long(bodyAt + m), file.end());
    std::vector<uint8_t> stream(n);
    uLongf got = n;
    if (uncompress(stream.data(), &got, &file[bodyAt], m) != Z_OK || got != n)
        vybench::failLoudly("the mesh record does not inflate");
    // The five lengths, followed by the first point.
    std::vector<uint8_t> lengths(20 + 24);
    const uint32_t points = uint32_t(t.points()), triangles = uint32_t(t.triangles());
    const uint32_t ls[5] = {points, points, triangles, triangles, triangles};
    for (int i = 0; i < 5; ++i)
        putLe32(&lengths[4 * size_t(i)], ls[i]);
    std::memcpy(&lengths[20], t.xyz.data(), 24);
    const auto l = std::search(stream.begin(), stream.end(), lengths.begin(), lengths.end());
    if (l == stream.end())
        vybench::failLoudly("no arrays in the mesh's field stream");
    const size_t arraysAt = size_t(l - stream.begin()) + 20;
    if (arraysAt + arrayBytes(t) > n)
        vybench::failLoudly("the mesh's arrays are cut short");
    s.head.assign(stream.begin(), stream.begin() + long(arraysAt));
    s.tail.assign(stream.begin() + long(arraysAt + arrayBytes(t)), stream.end());
    return s;
}

uint8_t* copyOut(uint8_t* to, const void* from, size_t bytes)
{
    std::memcpy(to, from, bytes);
    return to + bytes;
}

void floorSave(const FloorShape& s, const Terrain& t, const std::string& path, FloorPack how)
{
    static_assert(sizeof(double) == 8 && sizeof(int32_t) == 4, "the stream's widths");
    const size_t n = s.head.size() + arrayBytes(t) + s.tail.size();
    std::unique_ptr<uint8_t[]> plain(new uint8_t[n]);
    uint8_t* p = copyOut(plain.get(), s.head.data(), s.head.size());
    p = copyOut(p, t.xyz.data(), 8 * t.xyz.size());
    p = copyOut(p, t.normals.data(), 8 * t.normals.size());
    for (int set = 0; set < 3; ++set)
        p = copyOut(p, t.faces.data(), 4 * t.faces.size());
    copyOut(p, s.tail.data(), s.tail.size());

    orvtest::PackedRecord packed;
    if (how == FloorPack::kOneCall) {
        // The destination's capacity: (n + 12) * 1.001 + 1, or zlib's bound.
        uLongf m = std::max<uLongf>(uLongf(std::trunc((double(n) + 12.0) * 1.001 + 1.0)),
                                    compressBound(uLong(n)));
        packed.data.reset(new uint8_t[m]);
        if (compress2(packed.data.get(), &m, plain.get(), uLong(n), 1) != Z_OK)
            vybench::failLoudly("compress2 failed");
        packed.size = m;
    } else if (!orvtest::packAsRecord(plain.get(), n, packed)) {
        vybench::failLoudly("the chunked compression failed");
    }
    uint8_t record[10];
    std::memcpy(record, &s.prefix[s.nAt], 10);
    putLe32(record, uint32_t(n));
    putLe32(record + 6, uint32_t(packed.size));
    const iovec parts[4] = {{const_cast<uint8_t*>(s.prefix.data()), s.nAt},
                            {record, sizeof record},
                            {packed.data.get(), packed.size},
                            {const_cast<uint8_t*>(s.suffix.data()), s.suffix.size()}};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        vybench::failLoudly("the floor cannot create its file");
    size_t total = 0;
    for (const iovec& part : parts)
        total += part.iov_len;
    const ssize_t written = ::writev(fd, parts, 4);
    ::close(fd);
    if (written != ssize_t(total))
        vybench::failLoudly("the floor's file was not written whole");
}

FloorArrays floorRead(const FloorShape& s, const std::string& path,
                      libdeflate_decompressor* inflater)
{
    FloorArrays out;
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        vybench::failLoudly("the floor cannot open its file");
    const size_t size = size_t(info.st_size);
    std::unique_ptr<uint8_t[]> file(new uint8_t[size]);
    for (size_t done = 0; done < size;) {
        const ssize_t r = ::read(fd, file.get() + done, size - done);
        if (r <= 0)
            vybench::failLoudly("the floor's file cannot be read");
        done += size_t(r);
    }
    ::close(fd);
    // The header, the tables and the record's class name as written.
    if (size < s.prefix.size() || std::memcmp(file.get(), s.prefix.data(), s.nAt) != 0)
        vybench::failLoudly("the floor's file does not start as written");
    const uint8_t* record = file.get() + s.nAt;
    out.n = le32(record);
    const size_t m = le32(record + 6);
    if (record[4] != 2 || record[5] != 0 || s.prefix.size() + m > size || out.n < s.head.size())
        vybench::failLoudly("the floor's record is damaged");
    out.plain.reset(new uint8_t[out.n]);
    if (libdeflate_zlib_decompress(inflater, file.get() + s.prefix.size(), m, out.plain.get(),
                                   out.n, nullptr) != LIBDEFLATE_SUCCESS)
        vybench::failLoudly("the floor's record does not inflate to n bytes");
    const uint8_t* p = out.plain.get() + s.head.size() - 20;
    for (uint32_t& l : out.lengths) {
        l = le32(p);
        p += 4;
    }
    const size_t points = out.lengths[0], normals = out.lengths[1];
    if (s.head.size() + 24 * (points + normals) +
            12 * (size_t(out.lengths[2]) + out.lengths[3] + out.lengths[4]) >
        out.n)
        vybench::failLoudly("the floor's arrays are cut short");
    out.xyz.reset(new double[3 * points]);
    std::memcpy(out.xyz.get(), p, 24 * points);
    p += 24 * points;
    out.normals.reset(new double[3 * normals]);
    std::memcpy(out.normals.get(), p, 24 * normals);
    p += 24 * normals;
    for (int set = 0; set < 3; ++set) {
        const size_t count = 3 * size_t(out.lengths[2 + set]);
        out.faces[set].reset(new int32_t[count]);
        std::memcpy(out.faces[set].get(), p, 4 * count);
        p += 4 * count;
    }
    return out;
}

// What differs between the floor's read and the terrain, or between the
// stream the floor read and the one ours wrote around the arrays.
std::string floorDifference(const FloorArrays& back, const FloorShape& s, const Terrain& t)
{
    const uint32_t points = uint32_t(t.points()), triangles = uint32_t(t.triangles());
    const uint32_t expected[5] = {points, points, triangles, triangles, triangles};
    if (!std::equal(std::begin(expected), std::end(expected), back.lengths))
        return "array lengths";
    if (std::memcmp(back.xyz.get(), t.xyz.data(), 8 * t.xyz.size()) != 0 ||
        std::memcmp(back.normals.get(), t.normals.data(), 8 * t.normals.size()) != 0)
        return "points or normals";
    for (int set = 0; set < 3; ++set)
        if (std::memcmp(back.faces[set].get(), t.faces.data(), 4 * t.faces.size()) != 0)
            return "triangles of set " + std::to_string(set);
    if (back.n != s.head.size() + arrayBytes(t) + s.tail.size() ||
        std::memcmp(back.plain.get(), s.head.data(), s.head.size()) != 0 ||
        std::memcmp(back.plain.get() + back.n - s.tail.size(), s.tail.data(), s.tail.size()) != 0)
        return "the fields around the arrays";
    return {};
}

// One save and read of a floor; `ours` is ours' file of the same repetition,
// which the floor's file is compared with (outside the timing): byte for
// byte with the chunks, all but the record's m and packed bytes with one
// call.
RoundTimes floorRound(const FloorShape& s, const Terrain& t, const std::string& path, FloorPack how,
                      libdeflate_decompressor* inflater, const std::string& ours)
{
    RoundTimes times;
    double cpu = processSeconds();
    auto t0 = Clock::now();
    floorSave(s, t, path, how);
    times.save = seconds(t0);
    times.saveCpu = processSeconds() - cpu;
    cpu = processSeconds();
    t0 = Clock::now();
    FloorArrays back = floorRead(s, path, inflater);
    times.read = seconds(t0);
    times.readCpu = processSeconds() - cpu;
    const std::string difference = floorDifference(back, s, t);
    if (!difference.empty())
        vybench::failLoudly("the floor read back differs: " + difference);
    const std::vector<uint8_t> mine = fileContent(path), theirs = fileContent(ours);
    if (how == FloorPack::kChunks) {
        if (mine != theirs)
            vybench::failLoudly("the floor's file is not ours byte for byte");
    } else {
        const size_t mAt = s.nAt + 6, bodyAt = s.prefix.size();
        const bool same = mine.size() > bodyAt + s.suffix.size() &&
                          theirs.size() > bodyAt + s.suffix.size() &&
                          std::equal(mine.begin(), mine.begin() + long(mAt), theirs.begin()) &&
                          std::equal(mine.end() - long(s.suffix.size()), mine.end(),
                                     theirs.end() - long(s.suffix.size()));
        if (!same)
            vybench::failLoudly("the floor's file differs from ours outside the record's body");
        // The body is compress2's own: the stream compress2 gives for the
        // field stream, inflated above to the same arrays.
    }
    return times;
}

// Arguments: points a side; 1 for the terrain's points and triangles in
// shuffled orders.
void BM_VybAgainstOsgb(benchmark::State& state)
{
    ensureRegistry();
    const Terrain terrain = state.range(1) ? shuffledTerrain(makeTerrain(int(state.range(0))))
                                           : makeTerrain(int(state.range(0)));
    auto* db = new VyDbDatabase(true);
    db->addWqDbEntity(terrainEntity(terrain));
    osg::ref_ptr<osg::Geode> geode = terrainGeode(terrain);
    const std::string vyb = tempPath(".vyb"), osgb = tempPath(".osgb");
    const std::string oneCall = tempPath("_one_call.vyb"), chunks = tempPath("_chunks.vyb");
    const std::wstring wide = vyplat::utf8ToWide(vyb);
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    // One checked round of each first: files written, plug-ins loaded and
    // memory touched before any timing.
    vybRound(db, wide, &terrain);
    const FloorShape shape = floorShapeOf(fileContent(vyb), terrain);
    osgbRound(*geode, osgb, &terrain);
    floorRound(shape, terrain, oneCall, FloorPack::kOneCall, inflater.get(), vyb);
    floorRound(shape, terrain, chunks, FloorPack::kChunks, inflater.get(), vyb);
    struct Rep {
        RoundTimes ours, peer, one, chunked;
    };
    const std::vector<std::function<void(Rep&)>> sides = {
        [&](Rep& r) { r.ours = vybRound(db, wide, &terrain); },
        [&](Rep& r) { r.peer = osgbRound(*geode, osgb, &terrain); },
        [&](Rep& r) {
            r.one = floorRound(shape, terrain, oneCall, FloorPack::kOneCall, inflater.get(), vyb);
        },
        [&](Rep& r) {
            r.chunked = floorRound(shape, terrain, chunks, FloorPack::kChunks, inflater.get(), vyb);
        },
    };
    vybench::Pairs wall, cpu, save, read, floorWall, floorCpu, oursFloor, oursFloorCpu, chunkWall,
        oursChunk, oursChunkCpu;
    double fsync = 0.0;
    // Seconds of the save and of the read of each side, in the order of Rep.
    std::vector<double> halves[4][2];
    const int reps = repetitions();
    for (auto _ : state) {
        for (int rep = 0; rep < reps; ++rep) {
            Rep r;
            // Ours runs first or last in turn, so the floors are checked
            // against this repetition's file of ours.
            if (rep % 2 == 0) {
                for (const auto& side : sides)
                    side(r);
            } else {
                sides[0](r);
                for (size_t i = sides.size() - 1; i > 0; --i)
                    sides[i](r);
            }
            wall.add(r.ours.wall(), r.peer.wall());
            cpu.add(r.ours.cpu(), r.peer.cpu());
            save.add(r.ours.save, r.peer.save);
            read.add(r.ours.read, r.peer.read);
            floorWall.add(r.one.wall(), r.peer.wall());
            floorCpu.add(r.one.cpu(), r.peer.cpu());
            oursFloor.add(r.ours.wall(), r.one.wall());
            oursFloorCpu.add(r.ours.cpu(), r.one.cpu());
            chunkWall.add(r.chunked.wall(), r.peer.wall());
            oursChunk.add(r.ours.wall(), r.chunked.wall());
            oursChunkCpu.add(r.ours.cpu(), r.chunked.cpu());
            fsync += r.ours.fsync;
            const RoundTimes* each[4] = {&r.ours, &r.peer, &r.one, &r.chunked};
            for (size_t k = 0; k < 4; ++k) {
                halves[k][0].push_back(each[k]->save);
                halves[k][1].push_back(each[k]->read);
            }
        }
        state.SetIterationTime(wall.oursMedian());
    }
    wall.report(state, "vyb", "osgb");
    cpu.report(state, "vyb_cpu", "osgb_cpu", "cpu_ratio");
    floorWall.report(state, "floor", "osgb", "floor_ratio");
    floorCpu.report(state, "floor_cpu", "osgb_cpu", "floor_cpu_ratio");
    oursFloor.report(state, "vyb", "floor", "vyb_per_floor");
    oursFloorCpu.report(state, "vyb_cpu", "floor_cpu", "vyb_per_floor_cpu");
    chunkWall.report(state, "chunk_floor", "osgb", "chunk_floor_ratio");
    oursChunk.report(state, "vyb", "chunk_floor", "vyb_per_chunk_floor");
    oursChunkCpu.report(state, "vyb_cpu", "chunk_floor_cpu", "vyb_per_chunk_floor_cpu");
    const char* names[4] = {"vyb", "osgb", "floor", "chunk_floor"};
    for (size_t k = 0; k < 4; ++k) {
        state.counters[std::string(names[k]) + "_save_ms"] = 1e3 * vybench::medianOf(halves[k][0]);
        state.counters[std::string(names[k]) + "_read_ms"] = 1e3 * vybench::medianOf(halves[k][1]);
    }
    state.counters["save_ratio"] = save.ratioMedian();
    state.counters["read_ratio"] = read.ratioMedian();
    state.counters["fsync_ms"] = 1e3 * fsync / double(wall.size());
    state.counters["vyb_raw_per_file"] = terrain.rawBytes() / fileBytes(vyb);
    state.counters["osgb_raw_per_file"] = terrain.rawBytes() / fileBytes(osgb);
    state.counters["floor_raw_per_file"] = terrain.rawBytes() / fileBytes(oneCall);
    state.SetLabel(std::to_string(terrain.triangles()) + " triangles, " +
                   std::to_string(wall.size()) + " paired repetitions, " +
                   std::to_string(coresOfThisProcess()) + " cores");
    dbHostApplicationServices()->setWorkingDatabase(db);
    delete db;
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    for (const std::string& path : {vyb, osgb, oneCall, chunks})
        std::remove(path.c_str());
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

// 708 x 708 points: about 10^6 triangles, in grid order and shuffled.
VY_PAIRED_BENCHMARK(BM_VybAgainstOsgb, ->Args({708, 0})
                                           ->Args({708, 1})
                                           ->ArgNames({"side", "shuffled"})
                                           ->Iterations(1)
                                           ->UseManualTime()
                                           ->Unit(benchmark::kMillisecond));
// 10^4, 10^5, 10^6 and 4 x 10^6 triangles.
BENCHMARK(BM_VybMeshScaling)->Arg(72)->Arg(225)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond);
