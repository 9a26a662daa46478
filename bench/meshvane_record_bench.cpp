// One VySpRevit entity holding a terrain patch at survey coordinates of
// 10^6 triangles (vertices, normals, triangle indices) saved to a .vyb file
// and read back into a new database, against OpenSceneGraph writing and
// reading the same mesh (float vertices and normals, 32-bit indices) as an
// .osgb scene, in one run ("ratio" = object-database time over scene-file
// time, save and read together; "save_ratio" and "read_ratio" each way). A
// smoke run (--benchmark_min_time given) uses 2 x 10^4 triangles.
// "record_ratio" times the record alone through the memory filer (written
// and read, no file and no compression) against the same scene-file times.
#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "QnDbMemoryFiler.h"
#include "VySpMeshEntities.h"
#include "vyplat/Text.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int gCells = 707; // 2 x 707^2 ~ 10^6 triangles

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
        normals->push_back(osg::Vec3(0, 0, 1));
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

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_RevitRecordOverOsgb(benchmark::State& state)
{
    orvtest::startForProgram();
    VySpRevit::rxInit();
    const Grid grid = makeGrid();
    const std::string base = "/tmp/meshvane_record_bench_" + std::to_string(::getpid());
    const std::wstring vyb = vyplat::utf8ToWide(base + ".vyb");
    const std::string osgb = base + ".osgb";
    double save = 0, read = 0, osgWrite = 0, osgRead = 0, recordOut = 0, recordIn = 0;
    int readTriangles = 0;
    for (auto _ : state) {
        {
            auto* db = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(db);
            auto* mesh = new VySpRevit;
            mesh->PointArray(grid.vertices);
            mesh->SetNormals(grid.normals);
            mesh->SetTriangleIndices(grid.indices);
            db->addWqDbEntity(mesh);
            mesh->close();
            const auto t0 = std::chrono::steady_clock::now();
            const Ncad::ErrorStatus es = db->saveAs(vyb.c_str());
            const auto t1 = std::chrono::steady_clock::now();
            save += seconds(t0, t1);
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete db;
            if (es != Ncad::eOk) {
                state.SkipWithError("saving the .vyb failed");
                break;
            }
        }
        {
            auto* db = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(db);
            const auto t0 = std::chrono::steady_clock::now();
            const Ncad::ErrorStatus es = db->readFile(vyb.c_str());
            const auto t1 = std::chrono::steady_clock::now();
            read += seconds(t0, t1);
            DbObjectIdArray ids;
            vyedDbGet(ids);
            for (int i = 0; i < ids.length(); ++i)
                if (auto* m = VySpRevit::cast(ids[i].objectPtr()))
                    readTriangles = m->triangleIndices().length() / 3;
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete db;
            if (es != Ncad::eOk) {
                state.SkipWithError("reading the .vyb failed");
                break;
            }
        }
        {
            // The record alone, through the memory filer every record passes
            // (no file, no compression).
            VySpRevit mesh;
            mesh.PointArray(grid.vertices);
            mesh.SetNormals(grid.normals);
            mesh.SetTriangleIndices(grid.indices);
            QnDbFileMemFiler out;
            const auto t0 = std::chrono::steady_clock::now();
            mesh.fileOutFields(&out);
            const auto t1 = std::chrono::steady_clock::now();
            out.seek(0, 0);
            VySpRevit back;
            back.fileInFields(&out);
            const auto t2 = std::chrono::steady_clock::now();
            recordOut += seconds(t0, t1);
            recordIn += seconds(t1, t2);
        }
        {
            osg::ref_ptr<osg::Geode> scene = makeScene(grid);
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = osgDB::writeNodeFile(*scene, osgb);
            const auto t1 = std::chrono::steady_clock::now();
            osgWrite += seconds(t0, t1);
            if (!ok) {
                state.SkipWithError("writing the .osgb failed");
                break;
            }
        }
        {
            const auto t0 = std::chrono::steady_clock::now();
            osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(osgb);
            const auto t1 = std::chrono::steady_clock::now();
            osgRead += seconds(t0, t1);
            if (!node) {
                state.SkipWithError("reading the .osgb failed");
                break;
            }
        }
    }
    struct stat vybInfo {
    }, osgbInfo{};
    ::stat(vyplat::wideToUtf8(vyb).c_str(), &vybInfo);
    ::stat(osgb.c_str(), &osgbInfo);
    std::remove(vyplat::wideToUtf8(vyb).c_str());
    std::remove(osgb.c_str());
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["triangles"] = grid.indices.length() / 3;
    state.counters["read_triangles"] = readTriangles;
    state.counters["vyb_MiB"] = static_cast<double>(vybInfo.st_size) / (1024.0 * 1024.0);
    state.counters["osgb_MiB"] = static_cast<double>(osgbInfo.st_size) / (1024.0 * 1024.0);
    state.counters["vyb_save_s"] = save / it;
    state.counters["vyb_read_s"] = read / it;
    state.counters["osgb_write_s"] = osgWrite / it;
    state.counters["osgb_read_s"] = osgRead / it;
    state.counters["save_ratio"] = osgWrite > 0 ? save / osgWrite : 0.0;
    state.counters["read_ratio"] = osgRead > 0 ? read / osgRead : 0.0;
    state.counters["ratio"] = osgWrite + osgRead > 0 ? (save + read) / (osgWrite + osgRead) : 0.0;
    state.counters["record_write_s"] = recordOut / it;
    state.counters["record_read_s"] = recordIn / it;
    state.counters["record_ratio"] =
        osgWrite + osgRead > 0 ? (recordOut + recordIn) / (osgWrite + osgRead) : 0.0;
}

BENCHMARK(BM_RevitRecordOverOsgb)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0)
            gCells = 100;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
