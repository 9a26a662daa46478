// One VySpRevit entity holding a terrain patch at survey coordinates of
// 10^6 triangles (vertices, normals, triangle indices) written and read,
// against OpenSceneGraph writing and reading the same mesh (float vertices
// and normals, 32-bit indices) as an .osgb scene, and against the floor the
// record's own layout sets: the same bytes (doubles, 8 bytes per index)
// laid into a buffer and taken out of it with plain copies.
//
// Two routes, each with its own floor:
//   memory  the record alone through the memory filer every record passes
//           (fileOutFields, then fileInFields into a new entity); the floor
//           lays the layout into a fresh buffer and reads it into new arrays.
//   file    the entity saved to a .vyb file and read back into a new
//           database; the floor deflates its buffer as the file deflates a
//           large record (level 1, in chunks on several threads), writes it
//           through a file that replaces its target only when complete
//           (flushed and synced, as the save is), reads the file, inflates
//           it with plain zlib and reads it into new arrays.
// The scene file is written and read once per repetition, and its time
// stands beside both routes. Every repetition runs the five sides, in
// reverse order every other time; the ratios ("mem_ours_osgb",
// "mem_floor_osgb", "mem_ours_floor", "file_..." likewise) are reported as
// the median of the repetitions' ratios and the ratio of the best times.
// After every repetition the arrays each side read back are compared with
// the ones written, and the floor's bytes with the record's own: any
// difference stops the run. MESHVANE_BENCH_REPS sets the repetitions
// (default 5); a smoke run (--benchmark_min_time given) uses 2 x 10^4
// triangles and one repetition.
#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <zlib.h>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "QnDbMemoryFiler.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VySpMeshEntities.h"
#include "bench_pairs.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int gCells = 707; // 2 x 707^2 ~ 10^6 triangles
int gReps = 5;

struct Grid {
    WqArray<QnGePoint> vertices, normals;
    WqArray<int> indices;
};

Grid makeGrid()
{
    Grid g;
    const int n = gCells + 1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            g.vertices.append(QnGePoint(500000.0 + i * 2.0, 3400000.0 + j * 2.0,
                                        100.0 + 0.1 * ((i * 7 + j * 3) % 11)));
            g.normals.append(QnGePoint(0, 0, 1));
        }
    for (int i = 0; i < gCells; ++i)
        for (int j = 0; j < gCells; ++j) {
            const int a = i * n + j + 1, b = a + 1, c = a + n, d = c + 1; // 1-based
            for (int v : {a, c, b, b, c, d})
                g.indices.append(v);
        }
    return g;
}

osg::ref_ptr<osg::Geode> makeScene(const Grid& g)
{
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    const QnGePoint origin = g.vertices[0];
    for (int i = 0; i < g.vertices.length(); ++i) {
        points->push_back(osg::Vec3(float(g.vertices[i].x - origin.x),
                                    float(g.vertices[i].y - origin.y),
                                    float(g.vertices[i].z - origin.z)));
        normals->push_back(
            osg::Vec3(float(g.normals[i].x), float(g.normals[i].y), float(g.normals[i].z)));
    }
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int i = 0; i < g.indices.length(); ++i)
        triangles->push_back(unsigned(g.indices[i] - 1));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(points);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(triangles);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

// The scene read back holds the arrays written.
bool sameScene(const osg::Node* node, const osg::Geode& written)
{
    const osg::Geode* geode = node ? node->asGeode() : nullptr;
    if (!geode || geode->getNumDrawables() != 1)
        return false;
    const osg::Geometry* got = geode->getDrawable(0)->asGeometry();
    const osg::Geometry* want = written.getDrawable(0)->asGeometry();
    if (!got || got->getNumPrimitiveSets() != 1)
        return false;
    auto sameArray = [](const osg::Array* a, const osg::Array* b) {
        return a && b && a->getTotalDataSize() == b->getTotalDataSize() &&
               std::memcmp(a->getDataPointer(), b->getDataPointer(), a->getTotalDataSize()) == 0;
    };
    const auto* gotTriangles = dynamic_cast<const osg::DrawElementsUInt*>(got->getPrimitiveSet(0));
    const auto* wantTriangles = static_cast<const osg::DrawElementsUInt*>(want->getPrimitiveSet(0));
    return sameArray(got->getVertexArray(), want->getVertexArray()) &&
           sameArray(got->getNormalArray(), want->getNormalArray()) && gotTriangles &&
           gotTriangles->size() == wantTriangles->size() &&
           std::memcmp(gotTriangles->getDataPointer(), wantTriangles->getDataPointer(),
                       wantTriangles->getTotalDataSize()) == 0;
}

bool samePoints(const WqArray<QnGePoint>& a, const WqArray<QnGePoint>& b)
{
    if (a.length() != b.length())
        return false;
    for (int i = 0; i < a.length(); ++i)
        if (std::memcmp(&a[i].x, &b[i].x, 8) != 0 || std::memcmp(&a[i].y, &b[i].y, 8) != 0 ||
            std::memcmp(&a[i].z, &b[i].z, 8) != 0)
            return false;
    return true;
}

bool sameInts(const WqArray<int>& a, const WqArray<int>& b)
{
    return a.length() == b.length() &&
           std::memcmp(a.asArrayPtr(), b.asArrayPtr(), sizeof(int) * size_t(a.length())) == 0;
}

bool sameMesh(const WqArray<QnGePoint>& vertices, const WqArray<QnGePoint>& normals,
              const WqArray<int>& indices, const Grid& g)
{
    return samePoints(vertices, g.vertices) && samePoints(normals, g.normals) &&
           sameInts(indices, g.indices);
}

// ---- the floor: the record's layout by plain copies -------------------------

// The record after the base fields: Int16 version, the vertices, the normals
// (UInt64 count, x y z doubles), no part counts, the 24 and 256 text bytes,
// the indices (UInt64 count, UInt64 each) and no matrices.
size_t layoutBytes(const Grid& g)
{
    return 2 + 8 + 24 * size_t(g.vertices.length()) + 8 + 24 * size_t(g.normals.length()) + 8 + 24 +
           256 + 8 + 8 * size_t(g.indices.length()) + 8;
}

uint8_t* put64(uint8_t* at, uint64_t v)
{
    std::memcpy(at, &v, 8);
    return at + 8;
}

uint8_t* putPoints(uint8_t* at, const WqArray<QnGePoint>& points)
{
    at = put64(at, uint64_t(points.length()));
    for (int i = 0; i < points.length(); ++i, at += 24)
        std::memcpy(at, &points[i].x, 24);
    return at;
}

void layOut(const Grid& g, uint8_t* at)
{
    const int16_t version = 3;
    std::memcpy(at, &version, 2);
    at = putPoints(at + 2, g.vertices);
    at = putPoints(at, g.normals);
    at = put64(at, 0);
    std::memset(at, 0, 24 + 256);
    at = put64(at + 24 + 256, uint64_t(g.indices.length()));
    for (int i = 0; i < g.indices.length(); ++i)
        at = put64(at, uint64_t(int64_t(g.indices[i])));
    put64(at, 0);
}

struct Mesh {
    WqArray<QnGePoint> vertices, normals;
    WqArray<int> indices;
};

const uint8_t* takePoints(const uint8_t* at, WqArray<QnGePoint>& points)
{
    uint64_t n;
    std::memcpy(&n, at, 8);
    at += 8;
    points.setLogicalLength(int(n));
    for (int i = 0; i < points.length(); ++i, at += 24)
        std::memcpy(&points[i].x, at, 24);
    return at;
}

void takeIn(const uint8_t* at, Mesh& m)
{
    at = takePoints(at + 2, m.vertices);
    at = takePoints(at, m.normals);
    at += 8 + 24 + 256;
    uint64_t n;
    std::memcpy(&n, at, 8);
    at += 8;
    m.indices.setLogicalLength(int(n));
    for (int i = 0; i < m.indices.length(); ++i, at += 8) {
        int64_t v;
        std::memcpy(&v, at, 8);
        m.indices[i] = int(v);
    }
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Times {
    double oursMem = 0, floorMem = 0, oursFile = 0, floorFile = 0, osgb = 0;
    double oursSave = 0; // the part of oursFile that saves
};

void BM_RevitRecordAgainstFloorAndOsgb(benchmark::State& state)
{
    orvtest::startForProgram();
    VySpRevit::rxInit();
    const Grid grid = makeGrid();
    const size_t layout = layoutBytes(grid);
    const std::string base = "/tmp/meshvane_record_bench_" + std::to_string(::getpid());
    const std::wstring vyb = vyplat::utf8ToWide(base + ".vyb");
    const std::string floorFile = base + ".floor";
    const std::string osgb = base + ".osgb";
    const osg::ref_ptr<osg::Geode> scene = makeScene(grid);

    // The record alone through the memory filer.
    auto oursMem = [&](Times& t) {
        VySpRevit mesh;
        mesh.PointArray(grid.vertices);
        mesh.SetNormals(grid.normals);
        mesh.SetTriangleIndices(grid.indices);
        auto out = std::make_unique<QnDbFileMemFiler>();
        auto back = std::make_unique<VySpRevit>();
        const auto t0 = Clock::now();
        const Ncad::ErrorStatus written = mesh.fileOutFields(out.get());
        out->seek(0, 0);
        const Ncad::ErrorStatus read = back->fileInFields(out.get());
        t.oursMem = since(t0);
        const QnDbMemFile* file = out->MemFile();
        if (written != Ncad::eOk || read != Ncad::eOk || file->length() < layout)
            vybench::failLoudly("the record did not go through the memory filer");
        if (!sameMesh(back->vertices(), back->normals(), back->triangleIndices(), grid))
            vybench::failLoudly("the record read back differs from the mesh written");
        // The floor lays out the same bytes as the record's own fields.
        std::unique_ptr<uint8_t[]> floorBytes(new uint8_t[layout]);
        layOut(grid, floorBytes.get());
        if (std::memcmp(file->data() + (file->length() - layout), floorBytes.get(), layout) != 0)
            vybench::failLoudly("the floor's bytes differ from the record's");
    };
    auto floorMem = [&](Times& t) {
        Mesh back;
        const auto t0 = Clock::now();
        uint8_t* bytes = static_cast<uint8_t*>(std::malloc(layout));
        layOut(grid, bytes);
        takeIn(bytes, back);
        t.floorMem = since(t0);
        std::free(bytes);
        if (!sameMesh(back.vertices, back.normals, back.indices, grid))
            vybench::failLoudly("the floor's arrays differ from the mesh written");
    };
    auto oursFile = [&](Times& t) {
        double seconds = 0;
        {
            auto* db = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(db);
            auto* mesh = new VySpRevit;
            mesh->PointArray(grid.vertices);
            mesh->SetNormals(grid.normals);
            mesh->SetTriangleIndices(grid.indices);
            db->addWqDbEntity(mesh);
            mesh->close();
            const auto t0 = Clock::now();
            const Ncad::ErrorStatus es = db->saveAs(vyb.c_str());
            seconds += since(t0);
            t.oursSave = seconds;
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete db;
            if (es != Ncad::eOk)
                vybench::failLoudly("saving the .vyb failed");
        }
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        const auto t0 = Clock::now();
        const Ncad::ErrorStatus es = db->readFile(vyb.c_str());
        seconds += since(t0);
        bool same = false;
        DbObjectIdArray ids;
        vyedDbGet(ids);
        for (int i = 0; i < ids.length(); ++i)
            if (auto* m = VySpRevit::cast(ids[i].objectPtr()))
                same = sameMesh(m->vertices(), m->normals(), m->triangleIndices(), grid);
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        if (es != Ncad::eOk || !same)
            vybench::failLoudly("the .vyb read back differs from the mesh saved");
        t.oursFile = seconds;
    };
    auto floorFileSide = [&](Times& t) {
        Mesh back;
        const auto t0 = Clock::now();
        {
            uint8_t* bytes = static_cast<uint8_t*>(std::malloc(layout));
            layOut(grid, bytes);
            vyplat::ReplacingFile out(vyplat::utf8ToWide(floorFile));
            const bool ok = out.file() && orvtest::writePackedAsRecords(bytes, layout, out.file());
            std::free(bytes);
            if (!ok || !out.commit())
                vybench::failLoudly("writing the floor's file failed");
        }
        {
            FILE* in = std::fopen(floorFile.c_str(), "rb");
            struct stat info {};
            if (!in || ::fstat(fileno(in), &info) != 0)
                vybench::failLoudly("reading the floor's file failed");
            std::unique_ptr<uint8_t[]> packed(new uint8_t[size_t(info.st_size)]);
            const size_t got = std::fread(packed.get(), 1, size_t(info.st_size), in);
            std::fclose(in);
            uint8_t* plain = static_cast<uint8_t*>(std::malloc(layout));
            uLongf plainSize = uLongf(layout);
            if (got != size_t(info.st_size) ||
                uncompress(plain, &plainSize, packed.get(), uLong(got)) != Z_OK ||
                plainSize != layout)
                vybench::failLoudly("inflating the floor's file failed");
            takeIn(plain, back);
            std::free(plain);
        }
        t.floorFile = since(t0);
        if (!sameMesh(back.vertices, back.normals, back.indices, grid))
            vybench::failLoudly("the floor's file read back differs from the mesh written");
    };
    auto osgbSide = [&](Times& t) {
        const auto t0 = Clock::now();
        if (!osgDB::writeNodeFile(*scene, osgb))
            vybench::failLoudly("writing the .osgb failed");
        osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(osgb);
        t.osgb = since(t0);
        if (!sameScene(node.get(), *scene))
            vybench::failLoudly("the .osgb read back differs from the scene written");
    };

    using Side = std::function<void(Times&)>;
    const std::vector<Side> sides = {oursMem, floorMem, oursFile, floorFileSide, osgbSide};
    // Everything once untimed: files, caches and the allocator in the same
    // state for all sides.
    {
        Times warm;
        for (const Side& side : sides)
            side(warm);
    }
    vybench::Pairs memOsgb, memFloorOsgb, memOursFloor, fileOsgb, fileFloorOsgb, fileOursFloor;
    std::vector<double> saves, reads;
    for (auto _ : state) {
        for (int rep = 0; rep < gReps; ++rep) {
            Times t;
            vybench::runInTurns(sides, rep, t);
            memOsgb.add(t.oursMem, t.osgb);
            memFloorOsgb.add(t.floorMem, t.osgb);
            memOursFloor.add(t.oursMem, t.floorMem);
            fileOsgb.add(t.oursFile, t.osgb);
            fileFloorOsgb.add(t.floorFile, t.osgb);
            fileOursFloor.add(t.oursFile, t.floorFile);
            saves.push_back(t.oursSave);
            reads.push_back(t.oursFile - t.oursSave);
        }
    }
    struct stat vybInfo {
    }, osgbInfo{};
    ::stat(vyplat::wideToUtf8(vyb).c_str(), &vybInfo);
    ::stat(osgb.c_str(), &osgbInfo);
    std::remove(vyplat::wideToUtf8(vyb).c_str());
    std::remove(floorFile.c_str());
    std::remove(osgb.c_str());
    state.counters["triangles"] = grid.indices.length() / 3;
    state.counters["layout_MiB"] = double(layout) / (1024.0 * 1024.0);
    state.counters["vyb_MiB"] = double(vybInfo.st_size) / (1024.0 * 1024.0);
    state.counters["osgb_MiB"] = double(osgbInfo.st_size) / (1024.0 * 1024.0);
    memOsgb.report(state, "mem_ours", "osgb", "mem_ours_osgb");
    memFloorOsgb.report(state, "mem_floor", "osgb", "mem_floor_osgb");
    memOursFloor.report(state, "mem_ours", "mem_floor", "mem_ours_floor");
    fileOsgb.report(state, "file_ours", "osgb", "file_ours_osgb");
    fileFloorOsgb.report(state, "file_floor", "osgb", "file_floor_osgb");
    fileOursFloor.report(state, "file_ours", "file_floor", "file_ours_floor");
    state.counters["file_ours_save_ms"] = 1e3 * vybench::medianOf(saves);
    state.counters["file_ours_read_ms"] = 1e3 * vybench::medianOf(reads);
}

VY_PAIRED_BENCHMARK(BM_RevitRecordAgainstFloorAndOsgb, ->Unit(benchmark::kSecond)->Iterations(1));

} // namespace

int main(int argc, char** argv)
{
    if (const char* reps = std::getenv("MESHVANE_BENCH_REPS"))
        gReps = std::max(1, std::atoi(reps));
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gCells = 100;
            gReps = 1;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
