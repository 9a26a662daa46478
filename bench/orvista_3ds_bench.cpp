// Importing a 3DS file against assimp reading it. The file: 100 meshes
// (ORV_3DS_BENCH_MESHES sets another number) of 10^4 triangles each, a
// wavy grid with its own material, each placed by a node; written once with
// lib3ds to /tmp. Ours: the loader's 3DS row, from the file to triangle-mesh
// entities in a working database (lib3ds reading, per-corner normals with
// smoothing groups, entities, layer, GUIDs, item tree). The peer: assimp
// reading the file into its scene (it computes the normals of the smoothing
// groups too). Both sides must give the same number of triangles.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "ShapeLoadHost.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "VySpTriMesh.h"
#include "bench_pairs.h"
#include "orvista/FormatTable.h"
#include "vyplat/Text.h"

namespace {

// The grid has 101 x 51 = 5151 points, so the highest point index, 5150, fits the 16-bit
// Lib3dsWord that faces store. Larger values here must keep (kColumns + 1) * (kRows + 1) within
// 65536.
constexpr int kColumns = 100, kRows = 50; // 10^4 triangles, 5151 points

// Text that is no number reads as 0 through atoi, so it falls back to 100 just as zero, a negative
// value or an unset variable does.
int meshCount()
{
    const char* n = std::getenv("ORV_3DS_BENCH_MESHES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hands out one recursive mutex for the whole process, so a thread that already holds it can lock
// it again.
class OneDocument : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};
// Lives at namespace scope because vydbSetDocumentLink is given its address, which must outlast
// ensureRegistry.
OneDocument gDocument;

// The initializer of the local static runs on the first call only, so the benchmark function may
// be entered repeatedly without registering the classes again.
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

bool writeModelTo(const std::string& path, int meshes)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (int m = 0; m < meshes; ++m) {
        const std::string name = "M" + std::to_string(m);
        Lib3dsMaterial* material = lib3ds_material_new();
        std::snprintf(material->name, sizeof material->name, "C%d", m);
        material->diffuse[0] = float(m % 7) / 7.0f;
        material->diffuse[1] = 0.5f;
        material->diffuse[2] = 0.25f;
        lib3ds_file_insert_material(file, material);

        Lib3dsMesh* mesh = lib3ds_mesh_new(name.c_str());
        lib3ds_mesh_new_point_list(mesh, (kColumns + 1) * (kRows + 1));
        // Ten meshes stand in a row, then the next row begins: m = 23 gives x0 = 360 and y0 = 120.
        // A mesh is 100 wide and 50 deep, so the steps of 120 and 60 leave gaps between
        // neighbours.
        const float x0 = float(m % 10) * 120.0f, y0 = float(m / 10) * 60.0f;
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c) {
                // Points lie row by row, and the face indices below rely on the same formula.
                float* p = mesh->pointL[r * (kColumns + 1) + c].pos;
                p[0] = x0 + float(c);
                p[1] = y0 + float(r);
                p[2] = 3.0f * std::sin(0.3f * float(c)) * std::cos(0.2f * float(r));
            }
        lib3ds_mesh_new_face_list(mesh, 2 * kColumns * kRows);
        Lib3dsFace* face = mesh->faceL;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // The four corners of a cell: for r = 0, c = 0 they are a = 0, b = 1, d = 101, e =
                // 102. The two triangles 0-1-102 and 0-102-101 share the diagonal a-e and wind the
                // same way, so their normals point to the same side.
                const auto a = Lib3dsWord(r * (kColumns + 1) + c), b = Lib3dsWord(a + 1),
                           d = Lib3dsWord(a + kColumns + 1), e = Lib3dsWord(d + 1);
                const Lib3dsWord corners[2][3] = {{a, b, e}, {a, e, d}};
                for (const auto& t : corners) {
                    std::memcpy(face->points, t, sizeof t);
                    std::strcpy(face->material, material->name);
                    // All faces share one smoothing group, so normals are to be averaged across
                    // cell edges instead of staying flat per triangle.
                    face->smoothing = 1;
                    ++face;
                }
            }
        lib3ds_file_insert_mesh(file, mesh);

        Lib3dsNode* node = lib3ds_node_new_object();
        node->node_id = Lib3dsWord(m);
        node->parent_id = LIB3DS_NO_PARENT;
        // A node finds its mesh by name, so this must equal the name given to lib3ds_mesh_new.
        std::strcpy(node->name, name.c_str());
        Lib3dsObjectData& d = node->data.object;
        // The points already hold their final coordinates, so the position key stays at zero; an
        // offset here would move the mesh twice.
        lib3ds_lin3_track_insert(&d.pos_track, lib3ds_lin3_key_new());
        Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
        // A new key starts at zero, and a zero scale would collapse the mesh to a point.
        scale->value[0] = scale->value[1] = scale->value[2] = 1.0f;
        lib3ds_lin3_track_insert(&d.scl_track, scale);
        Lib3dsQuatKey* rot = lib3ds_quat_key_new();
        rot->axis[2] = 1.0f;
        lib3ds_quat_track_insert(&d.rot_track, rot);
        lib3ds_file_insert_node(file, node);
    }
    const bool saved = lib3ds_file_save(file, path.c_str());
    // Frees the inserted materials, meshes and nodes along with the file, so none of them is
    // released separately.
    lib3ds_file_free(file);
    return saved;
}

std::string writeModel(int meshes)
{
    // The mesh count is part of the name, so runs with different counts keep separate files.
    const std::string path = "/tmp/orv_3ds_bench_" + std::to_string(meshes) + ".3ds";
    if (!vybench::cachedInput(path,
                              [&](const std::string& part) { return writeModelTo(part, meshes); }))
        vybench::failLoudly("cannot write " + path);
    return path;
}

// Counts through the node tree, so a mesh used by two nodes counts twice, as it would when placed
// twice in the scene.
size_t assimpTriangles(const aiScene* scene, const aiNode* node)
{
    size_t n = 0;
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        n += scene->mMeshes[node->mMeshes[i]]->mNumFaces;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        n += assimpTriangles(scene, node->mChildren[i]);
    return n;
}

void BM_3dsImportOverAssimp(benchmark::State& state)
{
    ensureRegistry();
    const std::string path = writeModel(meshCount());
    vybench::Pairs pairs;
    size_t ourTriangles = 0, peerTriangles = 0;
    for (auto _ : state) {
        // The benchmark runs a single iteration, so the five pairs of times come from this loop.
        for (int repetition = 0; repetition < 5; ++repetition) {
            // Each repetition imports into an empty database, so entities of earlier ones cannot
            // add to the work. It has to be the working database before the reader runs.
            auto* db = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(db);
            ShapeLoadHost host;
            orvista::LoadResult result;
            auto start = std::chrono::steady_clock::now();
            const bool read = orvista::FormatTable::Instance().findExtension(L"3DS")->reader(
                host, vyplat::utf8ToWide(path), result);
            // The clock is read before the result is checked and counted, which keeps both out of
            // our time.
            const double ours = seconds(start);
            if (!read)
                vybench::failLoudly("the 3DS import failed: " + vyplat::wideToUtf8(result.error));
            ourTriangles = 0;
            // Ids that are not triangle meshes give a null cast and add nothing.
            for (const DbObjectId& id : result.ids)
                if (VySpTriMesh* m = VySpTriMesh::cast(id.objectPtr()))
                    ourTriangles += size_t(m->FaceIndexArray().length());
            // Unset first, so that the host does not keep a pointer to the deleted database.
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete db;

            start = std::chrono::steady_clock::now();
            double peer = 0;
            {
                // The importer owns the scene, so the triangles are counted inside this block. Its
                // destruction at the end of the block falls outside the peer's time, as the
                // deletion of our database does on our side.
                Assimp::Importer importer;
                // Flag 0 asks for no post-processing steps, leaving only the reading itself.
                const aiScene* scene = importer.ReadFile(path, 0);
                peer = seconds(start);
                if (!scene)
                    vybench::failLoudly("assimp cannot read " + path);
                peerTriangles = assimpTriangles(scene, scene->mRootNode);
            }
            if (ourTriangles != peerTriangles)
                vybench::failLoudly("triangles: ours " + std::to_string(ourTriangles) +
                                    ", assimp " + std::to_string(peerTriangles));
            pairs.add(ours, peer);
        }
    }
    pairs.report(state, "ours", "assimp");
    state.counters["triangles"] = double(ourTriangles);
}

VY_PAIRED_BENCHMARK(
    BM_3dsImportOverAssimp, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1));

} // namespace
