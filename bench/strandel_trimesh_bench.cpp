// Triangle meshes of 10^6 faces: binary and ASCII STL written and read by the
// kernel and by assimp on the same mesh ("ratio" is kernel time over assimp
// time; for reads the median of rounds taking turns, and the minimum), and
// 10^6 vertical projections on a terrain against CGAL's AABB tree ray queries
// ("ratio" kernel over CGAL, tree and index building excluded), and the
// search for faces crossing their own mesh against CGAL's self-intersection
// search on the same terrain with three crossing faces.
#include "CGeoMeshTrangular3d.h"
#include "GeoMeshFile.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <cstring>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Vask;

namespace {

// Cells along each side, not points. It has to be final before the first call of mesh(), which
// keeps the terrain it builds for the rest of the run.
int gGrid = 708;        // 2 * 708^2 = 1,002,528 triangles (70 in a smoke run)
int gQueries = 1000000; // vertical projections (10^4 in a smoke run)
constexpr double kX0 = 500000.0, kY0 = 3000000.0;

// Takes grid positions without the kX0, kY0 offset. The result stays between -5 and 5, which the
// query heights and the piercing triangles below rely on.
double height(double x, double y) { return 3.0 * std::sin(0.013 * x) + 2.0 * std::cos(0.007 * y); }

std::vector<CGeoTriangle3d> terrain()
{
    std::vector<CGeoTriangle3d> tris;
    tris.reserve(2 * gGrid * gGrid);
    // A corner shared by several triangles is computed from the same i and j each time, so its
    // coordinates come out identical. The search for crossings below depends on this when it
    // merges equal points.
    auto at = [](int i, int j) { return CGeoPoint3d(kX0 + i, kY0 + j, height(i, j)); };
    for (int j = 0; j < gGrid; ++j)
        for (int i = 0; i < gGrid; ++i) {
            // Both halves of a cell run counterclockwise in plan, so the normals point upwards.
            tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return tris;
}

// Built once on the first call and shared by the STL and projection cases, which call it ahead of
// their timed sections.
const CGeoMeshTinSurface3d& mesh()
{
    static const CGeoMeshTinSurface3d m = [] {
        CGeoMeshTinSurface3d s;
        s.set(terrain(), true);
        return s;
    }();
    return m;
}

// The same triangles as an assimp scene (three points per face, as STL has).
std::unique_ptr<aiScene> sceneOf(const CGeoMeshTrangular3d& m)
{
    // The scene's destructor deletes the node, material and mesh and their arrays, so everything
    // attached here must come from new and must not be freed elsewhere.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode();
    scene->mRootNode->mNumMeshes = 1;
    // The node refers to the mesh by its index in the scene's mesh list.
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { new aiMesh() };
    aiMesh* mesh = scene->mMeshes[0];
    const unsigned n = static_cast<unsigned>(m.numTriangles());
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    // Corners are not shared: 1,002,528 faces give 3,007,584 vertices, and face i owns vertices 3i
    // to 3i + 2.
    mesh->mNumVertices = 3 * n;
    mesh->mVertices = new aiVector3D[3 * n];
    mesh->mNormals = new aiVector3D[3 * n];
    mesh->mNumFaces = n;
    mesh->mFaces = new aiFace[n];
    for (unsigned i = 0; i < n; ++i) {
        const CGeoTriangleFace& f = m.faces()[i];
        aiFace& face = mesh->mFaces[i];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (unsigned k = 0; k < 3; ++k) {
            // The offset is taken off in double precision before narrowing. Near 3,000,000
            // neighbouring floats are 0.25 apart, whereas the shifted x and y, at most 708, are
            // whole numbers that a float holds exactly.
            mesh->mVertices[3 * i + k] =
                aiVector3D(static_cast<float>(f[k].x - kX0), static_cast<float>(f[k].y - kY0),
                           static_cast<float>(f[k].z));
            // The face's normal is repeated at its three corners, which gives flat shading.
            mesh->mNormals[3 * i + k] =
                aiVector3D(static_cast<float>(f.normal().x), static_cast<float>(f.normal().y),
                           static_cast<float>(f.normal().z));
            face.mIndices[k] = 3 * i + k;
        }
    }
    return scene;
}

std::string tempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Takes a copy, so the caller's order is kept. With an even count it returns the upper of the two
// middle values: for four values, the third. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Coordinates of the kernel's read of its file that assimp's read of the same
// file does not match (a different count counts as all of them): assimp keeps
// floats, so each may differ by float rounding.
size_t disagreements(const std::vector<CGeoPoint3d>& ours, const aiScene* read)
{
    // The null test must come first, and the mesh count before the first mesh is touched.
    // Returning one more than the size keeps the result non-zero even when the kernel's list is
    // empty.
    if (read == nullptr || read->mNumMeshes != 1 || read->mMeshes[0]->mNumVertices != ours.size())
        return ours.size() + 1;
    const aiVector3D* v = read->mMeshes[0]->mVertices;
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double d[3] = {ours[i].x - v[i].x, ours[i].y - v[i].y, ours[i].z - v[i].z};
        const double c[3] = {ours[i].x, ours[i].y, ours[i].z};
        // A relative part for large coordinates and an absolute part for those near zero: the
        // allowance is about 3 at 3,000,000 and 0.000006 at 5.
        for (int k = 0; k < 3; ++k)
            if (std::fabs(d[k]) > 1e-6 * std::fabs(c[k]) + 1e-6)
                ++differ;
    }
    return differ;
}

// An odd number, so the median is the middle one of the measured times.
constexpr int kReadRounds = 5;

// One write of each format by each side; then each side reads the kernel's
// file once untimed and kReadRounds times timed, the two taking turns going
// first; the reads' points are compared.
void runStl(benchmark::State& state, bool binary)
{
    // The mesh and its assimp copy are prepared before the loop, so the write times cover neither
    // of them.
    const CGeoMeshTinSurface3d& m = mesh();
    const std::unique_ptr<aiScene> scene = sceneOf(m);
    const std::string ours =
        tempPath(binary ? "trimesh_bench_ours_binary.stl" : "trimesh_bench_ours_ascii.stl");
    const std::string theirs =
        tempPath(binary ? "trimesh_bench_assimp_binary.stl" : "trimesh_bench_assimp_ascii.stl");
    const std::wstring oursW(ours.begin(), ours.end());
    double kernelWrite = 0, assimpWrite = 0;
    std::vector<double> kernelReads, assimpReads;
    size_t kernelFaces = 0, assimpFaces = 0, differ = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok =
            binary ? m.exportBinaryFile(oursW.c_str(), 0x00336699u) : m.exportFile(oursW.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        Assimp::Exporter exporter;
        const aiReturn exported = exporter.Export(scene.get(), binary ? "stlb" : "stl", theirs);
        const auto t2 = std::chrono::steady_clock::now();
        // Leaves the loop but not the function, so the files are still removed and the counters
        // still set below.
        if (!ok || exported != aiReturn_SUCCESS) {
            state.SkipWithError("a file could not be written");
            break;
        }
        kernelWrite += seconds(t0, t1);
        assimpWrite += seconds(t1, t2);
        std::vector<CGeoPoint3d> pts;
        std::vector<CGeoVector3d> normals;
        // Stays false once any of the reads, the untimed one included, has failed.
        bool kernelOk = true;
        // Each read into new lists, as a caller reads a file, the lists of
        // the read before freed outside the time.
        auto kernelRead = [&] {
            std::vector<CGeoPoint3d> p;
            std::vector<CGeoVector3d> n;
            uint32_t colour = 0;
            const auto a = std::chrono::steady_clock::now();
            // The read stands to the left of &&, so it is carried out even after an earlier
            // failure and each round measures a real read.
            kernelOk = readStlFile(oursW.c_str(), p, n, colour) && kernelOk;
            const double s = seconds(a, std::chrono::steady_clock::now());
            pts = std::move(p);
            normals = std::move(n);
            return s;
        };
        std::unique_ptr<Assimp::Importer> importer;
        auto assimpRead = [&] {
            // Replacing the importer frees the scene of the previous read, and this happens before
            // the clock starts.
            importer = std::make_unique<Assimp::Importer>();
            const auto a = std::chrono::steady_clock::now();
            // Without post-processing flags assimp does not join equal vertices, so the result
            // keeps three per face in file order and can be compared index by index with the
            // kernel's points.
            importer->ReadFile(ours, 0);
            return seconds(a, std::chrono::steady_clock::now());
        };
        kernelRead();
        assimpRead();
        for (int r = 0; r < kReadRounds; ++r) {
            // With five rounds the kernel goes first in rounds 0, 2 and 4 and assimp in rounds 1
            // and 3.
            if (r % 2 == 0) {
                kernelReads.push_back(kernelRead());
                assimpReads.push_back(assimpRead());
            } else {
                assimpReads.push_back(assimpRead());
                kernelReads.push_back(kernelRead());
            }
        }
        // The importer owns the scene, so this pointer is valid only while the importer from the
        // last round lives.
        const aiScene* read = importer->GetScene();
        // A failed kernel read counts as disagreement whatever the lists hold, and stops the run
        // through the test below.
        differ = kernelOk ? disagreements(pts, read) : pts.size() + 1;
        kernelFaces = pts.size() / 3;
        assimpFaces = read ? read->mMeshes[0]->mNumFaces : 0;
        if (differ != 0) {
            state.SkipWithError("the kernel's and assimp's reads differ");
            break;
        }
    }
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    // At least 1, so the averages do not divide by zero when the loop was left before an iteration
    // was complete.
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double kernelRead = median(kernelReads), assimpRead = median(assimpReads);
    // If writing failed there are no reads, and the smallest element of an empty list must not be
    // dereferenced.
    const double kernelMin =
        kernelReads.empty() ? 0.0 : *std::min_element(kernelReads.begin(), kernelReads.end());
    const double assimpMin =
        assimpReads.empty() ? 0.0 : *std::min_element(assimpReads.begin(), assimpReads.end());
    state.counters["kernel_write_s"] = kernelWrite / it;
    state.counters["assimp_write_s"] = assimpWrite / it;
    state.counters["kernel_read_s"] = kernelRead;
    state.counters["assimp_read_s"] = assimpRead;
    state.counters["kernel_read_min_s"] = kernelMin;
    state.counters["assimp_read_min_s"] = assimpMin;
    // A ratio of 0 means that there was no time to compare with.
    state.counters["write_ratio"] = assimpWrite > 0 ? kernelWrite / assimpWrite : 0.0;
    state.counters["read_ratio"] = assimpRead > 0 ? kernelRead / assimpRead : 0.0;
    state.counters["read_ratio_min"] = assimpMin > 0 ? kernelMin / assimpMin : 0.0;
    state.counters["faces"] = static_cast<double>(kernelFaces);
    state.counters["assimp_faces"] = static_cast<double>(assimpFaces);
    state.counters["disagree"] = static_cast<double>(differ);
}

void BM_BinaryStlKernelOverAssimp(benchmark::State& state) { runStl(state, true); }
void BM_AsciiStlKernelOverAssimp(benchmark::State& state) { runStl(state, false); }

using K = CGAL::Simple_cartesian<double>;
using Triangle = K::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<Triangle>::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// 10^6 vertical projections; the AABB tree answers each with the first hit
// of an upward and a downward ray, the nearer of the two.
void BM_VerticalProjectionKernelOverCgal(benchmark::State& state)
{
    const CGeoMeshTinSurface3d& m = mesh();
    std::vector<Triangle> tris;
    tris.reserve(m.numTriangles());
    for (const CGeoTriangleFace& f : m.faces())
        tris.emplace_back(K::Point_3(f.A().x, f.A().y, f.A().z),
                          K::Point_3(f.B().x, f.B().y, f.B().z),
                          K::Point_3(f.C().x, f.C().y, f.C().z));
    // The tree's primitives keep iterators into tris, so the vector must not grow from here on and
    // must outlive the tree. Being declared first, it is destroyed last.
    Tree tree(tris.begin(), tris.end());
    tree.accelerate_distance_queries();
    // The tree is otherwise built on the first query, which would put that work into the timed
    // loop.
    tree.build();
    std::mt19937 rng(11);
    // The range reaches 5 units past the terrain on each side, so about 3 % of the queries on the
    // full grid have nothing above or below them and exercise the miss. Heights run from -10 to 10
    // against a surface within 5 of zero, so queries start on both sides of it.
    std::uniform_real_distribution<double> u(-5.0, gGrid + 5.0), uz(-10.0, 10.0);
    const int kQueries = gQueries;
    std::vector<CGeoPoint3d> queries(kQueries);
    for (CGeoPoint3d& q : queries)
        q.set(kX0 + u(rng), kY0 + u(rng), uz(rng));
    double kernelS = 0, cgalS = 0;
    size_t kernelHits = 0, cgalHits = 0, disagree = 0;
    for (auto _ : state) {
        kernelHits = cgalHits = disagree = 0;
        // NaN stands for "no hit", which no real height can be confused with.
        std::vector<double> kz(kQueries, NAN);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kQueries; ++i) {
            CGeoPoint3d out;
            if (m.verticalProjection(queries[i], out)) {
                kz[i] = out.z;
                ++kernelHits;
            }
        }
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<double> cz(kQueries, NAN);
        for (int i = 0; i < kQueries; ++i) {
            const K::Point_3 p(queries[i].x, queries[i].y, queries[i].z);
            double best = 0.0;
            bool found = false;
            // A ray sees one side only, so a query needs one upwards and one downwards. On this
            // terrain only one of them hits, unless the query lies on the surface itself.
            for (double dir : {1.0, -1.0}) {
                const auto hit = tree.first_intersection(K::Ray_3(p, K::Vector_3(0, 0, dir)));
                if (!hit)
                    continue;
                // The intersection is either a point or, where the ray lies in a triangle's plane,
                // a segment; only points are used.
                if (const K::Point_3* q = boost::get<K::Point_3>(&hit->first)) {
                    const double d = std::fabs(q->z() - p.z());
                    // found is tested first because best means nothing until a hit has been
                    // stored.
                    if (!found || d < best) {
                        found = true;
                        best = d;
                        cz[i] = q->z();
                    }
                }
            }
            cgalHits += found ? 1 : 0;
        }
        const auto t2 = std::chrono::steady_clock::now();
        kernelS += seconds(t0, t1);
        cgalS += seconds(t1, t2);
        // Counts queries where only one side found a hit, or where the heights differ by more than
        // 1e-6. NaN has to be tested for explicitly, since any ordered comparison with it is
        // false.
        for (int i = 0; i < kQueries; ++i)
            if (std::isnan(kz[i]) != std::isnan(cz[i]) ||
                (!std::isnan(kz[i]) && std::fabs(kz[i] - cz[i]) > 1e-6))
                ++disagree;
    }
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["kernel_s"] = kernelS / it;
    state.counters["cgal_s"] = cgalS / it;
    state.counters["ratio"] = cgalS > 0 ? kernelS / cgalS : 0.0;
    state.counters["kernel_hits"] = static_cast<double>(kernelHits);
    state.counters["cgal_hits"] = static_cast<double>(cgalHits);
    // Reported for the reader; unlike in the STL cases, a non-zero count does not stop the run.
    state.counters["disagree"] = static_cast<double>(disagree);
}

} // namespace

// The terrain with three extra triangles standing through it: the kernel's
// crossing pairs (grid candidates, OpenMP) against CGAL's box-intersection
// search, each from the finished mesh (CGAL's surface mesh built beforehand).
void BM_SelfIntersectionKernelOverCgal(benchmark::State& state)
{
    // A separate copy of the terrain, because triangles are added to it and the shared mesh must
    // stay as it is.
    std::vector<CGeoTriangle3d> tris = terrain();
    for (int k = 0; k < 3; ++k) {
        // At 100, 300 and 500 of 708 cells (scaled to a smaller terrain).
        const double f = gGrid / 708.0;
        const double x = kX0 + std::floor((100 + 200 * k) * f) + 0.5,
                     y = kY0 + std::floor(300 * f) + 0.5;
        // Two corners at -20 and one at 20 lie well beyond the terrain's range of -5 to 5, so the
        // triangle is certain to pass through it. It shares no corner with the terrain.
        tris.emplace_back(CGeoPoint3d(x, y, -20), CGeoPoint3d(x + 3, y + 1, -20),
                          CGeoPoint3d(x + 1, y + 2, 20));
    }
    CGeoMeshTinSurface3d m;
    m.set(tris, false);
    using Mesh = CGAL::Surface_mesh<K::Point_3>;
    Mesh sm;
    // Equal coordinates map to one vertex. Neighbouring triangles thereby share vertices and edges
    // in CGAL's mesh; with separate copies, their mere contact would be reported as intersection.
    std::map<std::array<double, 3>, Mesh::Vertex_index> vertices;
    auto vertex = [&](const CGeoPoint3d& p) {
        // The vertex is added only when the point is new, so the mesh gets no unused vertices.
        auto it = vertices.find({p.x, p.y, p.z});
        if (it == vertices.end())
            it = vertices
                     .emplace(std::array<double, 3>{p.x, p.y, p.z},
                              sm.add_vertex(K::Point_3(p.x, p.y, p.z)))
                     .first;
        return it->second;
    };
    for (const CGeoTriangle3d& t : tris)
        sm.add_face(vertex(t.A()), vertex(t.B()), vertex(t.C()));
    double kernelS = 0, cgalS = 0;
    size_t kernelPairs = 0, cgalPairs = 0;
    for (auto _ : state) {
        std::vector<tagSelfIntersectionData> records;
        // Built anew in each iteration but before the clock starts, so the conversion from the
        // surface is not part of the kernel's time.
        CGeoMeshTinSolid3d solid(m);
        const auto t0 = std::chrono::steady_clock::now();
        kernelPairs = static_cast<size_t>(solid.getSelfIntersectionTriangleFace(records));
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> found;
        CGAL::Polygon_mesh_processing::self_intersections(sm, std::back_inserter(found));
        const auto t2 = std::chrono::steady_clock::now();
        // The two numbers of pairs go out side by side as counters; the run does not fail when
        // they differ.
        cgalPairs = found.size();
        kernelS += seconds(t0, t1);
        cgalS += seconds(t1, t2);
    }
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["kernel_s"] = kernelS / it;
    state.counters["cgal_s"] = cgalS / it;
    state.counters["ratio"] = cgalS > 0 ? kernelS / cgalS : 0.0;
    state.counters["kernel_pairs"] = static_cast<double>(kernelPairs);
    state.counters["cgal_pairs"] = static_cast<double>(cgalPairs);
}

// One iteration is enough here, because the STL cases repeat their reads in rounds of their own.
VY_PAIRED_BENCHMARK(BM_BinaryStlKernelOverAssimp, ->Unit(benchmark::kSecond)->Iterations(1));
VY_PAIRED_BENCHMARK(BM_AsciiStlKernelOverAssimp, ->Unit(benchmark::kSecond)->Iterations(1));
VY_PAIRED_BENCHMARK(BM_VerticalProjectionKernelOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));
VY_PAIRED_BENCHMARK(BM_SelfIntersectionKernelOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));

// A smoke run (--benchmark_min_time given, as CTest's) checks that every
// comparison still runs, on a small terrain.
int main(int argc, char** argv)
{
    // Runs before Initialize, which removes the flags it recognises from argv, and before any
    // benchmark has built the terrain. Only the first 20 characters, the flag's name, are
    // compared, so its value does not matter.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            // Gives 2 * 70 * 70 = 9,800 triangles.
            gGrid = 70;
            gQueries = 10000;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
