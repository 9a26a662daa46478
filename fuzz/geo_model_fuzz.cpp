// Fuzz entry point of the geology model reader and its row and blob readers.
//
// An input that starts with the SQLite file header is the model file itself.
// Any other input is an SQL script run on a freshly written synthetic model
// (the fuzzer's way to put hostile counts, numbers and texts into the
// tables). The model is then loaded. A refused model must have added
// nothing and said why; an accepted one may only have built meshes whose
// triangles name existing vertices and whose coordinates are numbers.
#include <sqlite3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "GeoFixture.h"
#include "GeoModelLoader.h"
#include "VyDbEntity.h"
#include "vyplat/Text.h"

namespace {

// Checks every mesh it is asked to build and builds none.
class CheckingHost : public GeoLoadHost {
public:
    CheckingHost()
    {
        checks.define<GeoMeshData>([this](const GeoMeshData& mesh) -> VyDbEntity* {
            const size_t n = mesh.points.size();
            for (const auto& t : mesh.triangles)
                for (int32_t v : t)
                    if (v < 0 || static_cast<size_t>(v) >= n)
                        std::abort();
            for (const CGeDataPoint3D& p : mesh.points)
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    std::abort();
            ++meshes;
            return nullptr;
        });
    }
    CheckingHost(const CheckingHost&) = delete;
    CheckingHost& operator=(const CheckingHost&) = delete;
    VyDbDatabase* database() override { return nullptr; }
    const EntityFactory& entities() const override { return checks; }
    void message(const CString&, const CString&) override { ++messages; }
    int configInt(const CString&, const CString&, int) override { return 1; }
    EntityFactory checks;
    int meshes = 0;
    int messages = 0;
};

std::string tempPath()
{
    static const std::string path =
        "/tmp/geo_model_fuzz_" + std::to_string(static_cast<long>(getpid())) + ".qnqmd";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tempPath();
    static const char kHeader[] = "SQLite format 3";
    if (size >= sizeof kHeader && std::memcmp(data, kHeader, sizeof kHeader) == 0) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    } else {
        GeoFixtureOptions options;
        if (!WriteGeoFixture(path, options))
            std::abort();
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
            const std::string script(reinterpret_cast<const char*>(data), size);
            sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
    CheckingHost host;
    std::vector<DbObjectId> ids;
    GeoModelLoader loader(host);
    const CString xml = loader.LoadGeologyModel(CString(vyplat::utf8ToWide(path)), ids);
    const GeoLoadReport& report = loader.Report();
    if (!report.ok) {
        if (host.messages != 1 || report.error.IsEmpty() ||
            xml != CString(GeoModelLoader::EmptyTreeXml()) || !ids.empty())
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
