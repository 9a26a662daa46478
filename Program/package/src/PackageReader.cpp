// Read mode of the package: the archive is extracted into the private work
// folder and every geometry file is split into its OpenCTM meshes.
#include <openctm.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <json/json.h>

#include "PackageWriter.h"
#include "vyplat/Folders.h"
#include "vyplat/JsonText.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {

struct MemoryStream {
    const std::string* bytes;
    size_t offset;
};

CTMuint CTMCALL readFromMemory(void* buffer, CTMuint count, void* user)
{
    MemoryStream* stream = static_cast<MemoryStream*>(user);
    const size_t left = stream->bytes->size() - stream->offset;
    const size_t n = count < left ? count : left;
    std::memcpy(buffer, stream->bytes->data() + stream->offset, n);
    stream->offset += n;
    return CTMuint(n);
}

// A member's value of the expected kind, or the default: a value of another
// JSON type never throws.
const Json::Value& memberOf(const Json::Value& item, const char* key)
{
    return item.isObject() ? item[key] : Json::Value::nullSingleton();
}

double numberOf(const Json::Value& item, const char* key)
{
    const Json::Value& v = memberOf(item, key);
    return v.isNumeric() ? v.asDouble() : 0.0;
}

std::string textOf(const Json::Value& item, const char* key)
{
    const Json::Value& v = memberOf(item, key);
    return v.isString() ? vyplat::wideToAnsi(vyplat::utf8ToWide(v.asString())) : std::string();
}

} // namespace

bool ParsePackageJson(const std::string& bytes, Json::Value& root)
{
    std::string utf8;
    if (!vyplat::decodeJsonText(bytes, utf8))
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, nullptr);
    } catch (const std::exception&) {
        return false; // nesting beyond the reader's limit
    }
}

bool ReadPackageJson(const std::wstring& path, Json::Value& root)
{
    std::string bytes;
    return vyplat::readFileBytes(path, bytes) && ParsePackageJson(bytes, root);
}

void CqnPublishVNP::LoadGeometryFiles(const Json::Value& geometryMetadata, int& meshCount)
{
    meshCount = 0;
    if (!geometryMetadata.isArray())
        return;
    struct GeometryFile {
        std::string name;
        bool read = false;
        std::vector<void*> contexts;
    };
    std::vector<GeometryFile> files;
    std::set<std::string> named;
    for (const Json::Value& group : geometryMetadata) {
        const Json::Value& gfn = memberOf(group, "Gfn");
        if (!gfn.isString())
            continue;
        // Geometry files are named by their group number: digits only.
        const std::string name = gfn.asString();
        if (name.empty() || name.size() > 9 ||
            name.find_first_not_of("0123456789") != std::string::npos || ctmContexts.count(name) ||
            !named.insert(name).second)
            continue;
        files.push_back({name, false, {}});
    }
    // The meshes of one file follow each other, so a file is read by one
    // thread; the files go to as many threads as the machine has.
    std::atomic<size_t> next{0};
    auto load = [this, &files, &next]() {
        for (size_t i = next++; i < files.size(); i = next++) {
            GeometryFile& file = files[i];
            std::string bytes;
            file.read =
                vyplat::readFileBytes(geometryFolder + vyplat::utf8ToWide(file.name), bytes);
            MemoryStream stream{&bytes, 0};
            while (file.read && stream.offset < bytes.size()) {
                // A context that cannot be made, or a mesh that does not
                // load, ends this file; the meshes before it stay.
                CTMcontext context = ctmNewContext(CTM_IMPORT);
                if (!context)
                    break;
                const size_t before = stream.offset;
                ctmLoadCustom(context, readFromMemory, &stream);
                if (ctmGetError(context) != CTM_NONE || stream.offset == before) {
                    ctmFreeContext(context);
                    break;
                }
                file.contexts.push_back(context);
            }
        }
    };
    const size_t threads =
        std::min<size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(load);
    load();
    for (std::thread& w : workers)
        w.join();
    for (GeometryFile& file : files)
        if (file.read) {
            meshCount += int(file.contexts.size());
            ctmContexts[file.name] = std::move(file.contexts);
        }
}

PackageStatus CqnPublishVNP::ReadPackage()
{
    if (!m_ok || mode != 1)
        return PackageStatus::eBadArchive;
    PackageStatus status = package_zip::ExtractAll(packagePath, workFolder);
    if (status != PackageStatus::eOk)
        return status;
    if (!ReadPackageJson(geometryMetadataPath, geometryMetadata))
        return PackageStatus::eBadMember;
    int meshCount = 0;
    LoadGeometryFiles(geometryMetadata, meshCount);
    if (meshCount == 0)
        return PackageStatus::eBadMember;
    Json::Value root;
    if (!ReadPackageJson(materialsPath, root))
        return PackageStatus::eBadMember;
    ReadMaterials(root);
    return PackageStatus::eOk;
}

void CqnPublishVNP::ReadMaterials(const Json::Value& root)
{
    // Each material stays under the id the package gives it ("Mid" names
    // it so), whether or not that id is the hash of its values; it is also
    // found under the id its values give, as the publisher registers it,
    // unless the package names another material so. A package whose names
    // are not the hashes of their values (written where numbers read
    // otherwise) thus keeps its colours either way.
    if (!root.isObject())
        return;
    const std::vector<std::string> names = root.getMemberNames();
    std::vector<PackageMaterial> read;
    read.reserve(names.size());
    for (const std::string& id : names) {
        const Json::Value& item = root[id];
        const Json::Value& shi = memberOf(item, "Shi");
        const bool fits = shi.isInt() && shi.asInt() >= 0;
        read.push_back(PackageMaterial{
            textOf(item, "Col"), textOf(item, "Imp"), fits ? uint32_t(shi.asInt()) : 0u,
            float(numberOf(item, "Tra")), float(numberOf(item, "Uf")), float(numberOf(item, "Us")),
            float(numberOf(item, "Vf")), float(numberOf(item, "Vs")), numberOf(item, "Ang")});
        materials[id] = read.back();
    }
    for (const PackageMaterial& m : read)
        RegisterMaterial(m.colour, m.image, int32_t(m.shininess), m.transparency, m.uOffset,
                         m.uScale, m.vOffset, m.vScale, m.angle);
}

void* CqnPublishVNP::FindCtmContext(const std::string& fileName, uint32_t index) const
{
    const auto it = ctmContexts.find(fileName);
    if (it == ctmContexts.end() || index >= it->second.size())
        return nullptr;
    return it->second[index];
}

bool CqnPublishVNP::ParseSubElementId(const std::string& id, std::string& fileName, uint32_t& index,
                                      int& kind)
{
    const size_t kindDash = id.rfind('-');
    if (kindDash == std::string::npos || kindDash == 0 || kindDash + 2 != id.size())
        return false;
    const size_t indexDash = id.rfind('-', kindDash - 1);
    if (indexDash == std::string::npos || indexDash == 0 || indexDash + 1 == kindDash)
        return false;
    const char k = id[kindDash + 1];
    if (k != '0' && k != '1')
        return false;
    const std::string digits = id.substr(indexDash + 1, kindDash - indexDash - 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    fileName = id.substr(0, indexDash);
    index = uint32_t(std::strtoul(digits.c_str(), nullptr, 10));
    kind = k - '0';
    return true;
}
