// Publishing and reading a package against ctmconv on the same triangles.
// Ours: the element geometry writer for every entity, then the members, the
// property database and the archive; reading extracts the archive and loads
// every mesh. The peer: ctmconv converting one raw OpenCTM file of all the
// de-indexed triangles to MG1 (writing), and that MG1 file back to raw
// (reading; writing raw is a plain copy). Sizes: our geometry files against
// ctmconv's MG1 file. The floor: the same per-mesh compressions through
// the OpenCTM API, one context per entity as the format holds them.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <openctm.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ElementGeometry.h"
#include "package_grid.h"
#include "PackageWriter.h"
#include "vyplat/Folders.h"
#include "vyplat/Text.h"

namespace {

bool small() { return std::getenv("ORV_PACKAGE_BENCH_SMALL") != nullptr; }

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int64_t folderBytes(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    vyplat::collectFiles(files, folder);
    int64_t total = 0;
    for (const std::wstring& f : files)
        total += vyplat::regularFileSize(f);
    return total;
}

// One raw OpenCTM file of every entity's de-indexed triangles, relative to
// the first entity's origin (as our writer stores them per entity).
bool writeRaw(const std::vector<PackageEntity>& entities, const std::string& path)
{
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (const PackageEntity& e : entities) {
        const PackageTriMesh& m = e.meshes[0];
        for (uint32_t index : m.faces) {
            for (int c = 0; c < 3; ++c)
                vertices.push_back(float(m.vertices[index * 3 + c] - (c == 0   ? vybench::kGridX
                                                                      : c == 1 ? vybench::kGridY
                                                                               : 0.0)));
            indices.push_back(uint32_t(indices.size()));
        }
    }
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    ctmDefineMesh(context, vertices.data(), CTMuint(vertices.size() / 3), indices.data(),
                  CTMuint(indices.size() / 3), nullptr);
    ctmCompressionMethod(context, CTM_METHOD_RAW);
    ctmSave(context, path.c_str());
    const bool ok = ctmGetError(context) == CTM_NONE;
    ctmFreeContext(context);
    return ok;
}

CTMuint CTMCALL writeToFile(const void* buffer, CTMuint count, void* file)
{
    return CTMuint(std::fwrite(buffer, 1, count, static_cast<FILE*>(file)));
}

// Every entity's de-indexed triangles relative to its own grid corner, as
// the package stores them.
struct FloorMesh {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};
std::vector<FloorMesh> floorMeshes(const std::vector<PackageEntity>& entities)
{
    std::vector<FloorMesh> out;
    for (size_t e = 0; e < entities.size(); ++e) {
        const PackageTriMesh& m = entities[e].meshes[0];
        double x0 = 0, y0 = 0;
        vybench::gridOrigin(int(e), x0, y0);
        FloorMesh f;
        for (uint32_t index : m.faces) {
            for (int c = 0; c < 3; ++c)
                f.vertices.push_back(float(m.vertices[index * 3 + c] - (c == 0   ? x0
                                                                        : c == 1 ? y0
                                                                                 : 0.0)));
            f.indices.push_back(uint32_t(f.indices.size()));
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The floor under our writing: what ctmconv does for one mesh (a context,
// the mesh, MG1 compression, the save), done through the OpenCTM API for
// every entity's mesh in turn and appended to one file, without a process
// start. The format holds one compressed mesh per entity, so this is the
// least a writer of these meshes can take.
double compressEach(const std::vector<FloorMesh>& meshes, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    bool ok = true;
    for (const FloorMesh& m : meshes) {
        CTMcontext context = ctmNewContext(CTM_EXPORT);
        ctmDefineMesh(context, m.vertices.data(), CTMuint(m.vertices.size() / 3), m.indices.data(),
                      CTMuint(m.indices.size() / 3), nullptr);
        ctmCompressionMethod(context, CTM_METHOD_MG1);
        ctmSaveCustom(context, writeToFile, file);
        ok = ok && ctmGetError(context) == CTM_NONE;
        ctmFreeContext(context);
    }
    ok = std::fclose(file) == 0 && ok;
    return ok ? seconds(start) : 0;
}

void BM_PublishAndRead(benchmark::State& state)
{
    if (std::system("ctmconv >/dev/null 2>&1; command -v ctmconv >/dev/null") != 0) {
        state.SkipWithError("ctmconv is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const int entityCount = small() ? 10 : 1000;
    const int trianglesEach = 1000;
    std::vector<PackageEntity> entities;
    for (int e = 0; e < entityCount; ++e)
        entities.push_back(vybench::gridEntity(e, trianglesEach));
    const std::wstring folder = vyplat::makeUniqueFolder(L"/tmp/orv_package_bench_");
    const std::string narrowFolder = vyplat::wideToUtf8(folder);
    const std::string raw = narrowFolder + "/raw.ctm", mg1 = narrowFolder + "/mg1.ctm",
                      back = narrowFolder + "/back.ctm";
    if (!writeRaw(entities, raw))
        state.SkipWithError("raw file not written");
    const std::vector<FloorMesh> meshes = floorMeshes(entities);
    double writeOurs = 0, writePeer = 0, readOurs = 0, readPeer = 0, writeGeometry = 0,
           writeFloor = 0;
    int64_t ourBytes = 0, peerBytes = 0;
    for (auto _ : state) {
        const std::wstring package = folder + L"/p.vnp";
        auto start = std::chrono::steady_clock::now();
        {
            CqnPublishVNP writer(package, 0);
            Json::Value group;
            uint32_t counter = 0;
            int64_t bytes = 0;
            for (const PackageEntity& e : entities)
                WriteElementGeometry(writer, e, "0", group, counter, bytes);
            if (writer.FinishGeometry() != PackageStatus::eOk)
                state.SkipWithError("geometry not written");
            writeGeometry += seconds(start);
            ourBytes = folderBytes(writer.geometryFolder);
            Json::Value groups;
            groups[0]["Gfn"] = "0";
            groups[0]["Cdn"] = "0";
            groups[0]["Group"].append(group);
            writer.geometryMetadataText = groups.toStyledString();
            writer.baseInfoText = "{}";
            if (writer.PublishVNP() != PackageStatus::eOk)
                state.SkipWithError("publish failed");
        }
        writeOurs += seconds(start);

        const double floor = compressEach(meshes, narrowFolder + "/floor.ctm");
        if (floor <= 0)
            state.SkipWithError("the meshes could not be compressed one by one");
        writeFloor += floor;

        start = std::chrono::steady_clock::now();
        if (std::system(("ctmconv '" + raw + "' '" + mg1 + "' --method MG1 >/dev/null").c_str()) !=
            0)
            state.SkipWithError("ctmconv failed");
        writePeer += seconds(start);
        peerBytes = vyplat::regularFileSize(vyplat::utf8ToWide(mg1));

        start = std::chrono::steady_clock::now();
        {
            CqnPublishVNP reader(package, 1);
            if (reader.ReadPackage() != PackageStatus::eOk ||
                reader.ctmContexts["0"].size() != entities.size())
                state.SkipWithError("read failed");
        }
        readOurs += seconds(start);

        start = std::chrono::steady_clock::now();
        if (std::system(("ctmconv '" + mg1 + "' '" + back + "' --method RAW >/dev/null").c_str()) !=
            0)
            state.SkipWithError("ctmconv failed");
        readPeer += seconds(start);
    }
    // The same meshes one by one: every entity's de-indexed triangles as a
    // file of its own, converted to MG1 (sizes only; the conversion of one
    // file of all of them is what the time compares).
    int64_t peerEachBytes = 0;
    for (size_t e = 0; e < entities.size(); ++e) {
        const std::string one = narrowFolder + "/one.ctm", oneMg1 = narrowFolder + "/one_mg1.ctm";
        if (!writeRaw({entities[e]}, one) ||
            std::system(
                ("ctmconv '" + one + "' '" + oneMg1 + "' --method MG1 >/dev/null").c_str()) != 0) {
            peerEachBytes = 0;
            break;
        }
        peerEachBytes += vyplat::regularFileSize(vyplat::utf8ToWide(oneMg1));
    }
    vyplat::removeFolderTree(folder);
    const double n = double(state.iterations());
    state.counters["write_geometry_s"] = writeGeometry / n;
    state.counters["size_ratio_each"] =
        peerEachBytes > 0 ? double(ourBytes) / double(peerEachBytes) : 0;
    state.counters["triangles"] = double(entityCount) * trianglesEach;
    state.counters["write_ours_s"] = writeOurs / n;
    state.counters["write_ctmconv_s"] = writePeer / n;
    state.counters["write_ratio"] = writePeer > 0 ? writeOurs / writePeer : 0;
    // Against the per-mesh compression floor: the whole publish, and the
    // element geometry writing alone.
    state.counters["write_floor_s"] = writeFloor / n;
    state.counters["write_floor_ratio"] = writeFloor > 0 ? writeOurs / writeFloor : 0;
    state.counters["geometry_floor_ratio"] = writeFloor > 0 ? writeGeometry / writeFloor : 0;
    state.counters["floor_ctmconv_ratio"] = writePeer > 0 ? writeFloor / writePeer : 0;
    state.counters["read_ours_s"] = readOurs / n;
    state.counters["read_ctmconv_s"] = readPeer / n;
    state.counters["read_ratio"] = readPeer > 0 ? readOurs / readPeer : 0;
    state.counters["size_ratio"] = peerBytes > 0 ? double(ourBytes) / double(peerBytes) : 0;
}
VY_PAIRED_BENCHMARK(
    BM_PublishAndRead, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2));

} // namespace
