// Read mode of the package: the archive is extracted into the private work
// folder and every geometry file is split into its OpenCTM meshes.
#include <openctm.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <set>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <json/json.h>

#include "PackageThreads.h"
#include "PackageWriter.h"
#include "vyplat/Folders.h"
#include "vyplat/JsonText.h"
#include "vyplat/Paths.h"
#include "vyplat/Processors.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

// The bytes of one mesh handed to OpenCTM: a read past them is a short
// read, which the library does not report itself.
struct MemoryStream {
    const char* data;
    size_t size;
    size_t offset;
    bool shortRead;
};

CTMuint CTMCALL readFromMemory(void* buffer, CTMuint count, void* user)
{
    MemoryStream* stream = static_cast<MemoryStream*>(user);
    const size_t left = stream->size - stream->offset;
    size_t n = count;
    if (n > left) {
        n = left;
        stream->shortRead = true;
    }
    std::memcpy(buffer, stream->data + stream->offset, n);
    stream->offset += n;
    return CTMuint(n);
}

// An LZMA stream comes out at most this many times larger than it is (runs
// of one byte, its best case, reach about 7100 : 1).
constexpr uint64_t kMaxLzmaExpansion = 8192;

// Walks one OpenCTM file (format version 5) section by section, so that no
// count is taken before the bytes that must hold it are there.
class CtmScan {
public:
    CtmScan(const char* data, size_t size) : m_data(data), m_size(size) {}

    // The counts of the header and the bytes of the arrays' data, known
    // once extent() has walked the mesh.
    const CtmMeshCounts& counts() const { return m_counts; }

    size_t extent()
    {
        uint32_t version = 0, vertices = 0, triangles = 0, uvMaps = 0, attribMaps = 0, flags = 0;
        char method[4];
        if (!tag("OCTM") || !u32(version) || version != 5 || !bytes(method, 4) || !u32(vertices) ||
            !u32(triangles) || !u32(uvMaps) || !u32(attribMaps) || !u32(flags) || !text())
            return 0;
        m_counts = CtmMeshCounts{vertices, triangles, uvMaps, attribMaps, (flags & 1u) != 0, 0};
        // The library holds at most eight maps of each kind; a mesh has at
        // least one vertex and one triangle.
        if (vertices == 0 || triangles == 0 || uvMaps > 8 || attribMaps > 8)
            return 0;
        const uint64_t v = vertices, t = triangles;
        const bool normals = (flags & 1u) != 0;
        bool ok = false;
        if (std::memcmp(method, "RAW", 4) == 0) {
            ok = tag("INDX") && raw(t * 12) && tag("VERT") && raw(v * 12) &&
                 (!normals || (tag("NORM") && raw(v * 12)));
            for (uint32_t i = 0; ok && i < uvMaps; ++i)
                ok = tag("TEXC") && text() && text() && raw(v * 8);
            for (uint32_t i = 0; ok && i < attribMaps; ++i)
                ok = tag("ATTR") && text() && raw(v * 16);
        } else if (std::memcmp(method, "MG1", 4) == 0) {
            ok = tag("INDX") && packed(t * 12) && tag("VERT") && packed(v * 12) &&
                 (!normals || (tag("NORM") && packed(v * 12)));
            for (uint32_t i = 0; ok && i < uvMaps; ++i)
                ok = tag("TEXC") && text() && text() && packed(v * 8);
            for (uint32_t i = 0; ok && i < attribMaps; ++i)
                ok = tag("ATTR") && text() && packed(v * 16);
        } else if (std::memcmp(method, "MG2", 4) == 0) {
            float vertexPrecision = 0, normalPrecision = 0, box[6];
            uint32_t divisions[3];
            ok = tag("MG2H") && f32(vertexPrecision) && f32(normalPrecision);
            for (float& b : box)
                ok = ok && f32(b) && std::isfinite(b);
            for (uint32_t& d : divisions)
                ok = ok && u32(d) && d >= 1;
            ok = ok && vertexPrecision > 0 && std::isfinite(vertexPrecision) &&
                 (!normals || (normalPrecision > 0 && std::isfinite(normalPrecision))) &&
                 uint64_t(divisions[0]) * divisions[1] * divisions[2] <= 0xFFFFFFFFull;
            ok = ok && tag("VERT") && packed(v * 12) && tag("GIDX") && packed(v * 4) &&
                 tag("INDX") && packed(t * 12) && (!normals || (tag("NORM") && packed(v * 12)));
            float precision = 0;
            for (uint32_t i = 0; ok && i < uvMaps; ++i)
                ok = tag("TEXC") && text() && text() && f32(precision) && precision > 0 &&
                     packed(v * 8);
            for (uint32_t i = 0; ok && i < attribMaps; ++i)
                ok = tag("ATTR") && text() && f32(precision) && precision > 0 && packed(v * 16);
        }
        return ok ? m_at : 0;
    }

private:
    bool bytes(char* out, size_t n)
    {
        if (m_size - m_at < n)
            return false;
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    bool skip(uint64_t n)
    {
        if (m_size - m_at < n)
            return false;
        m_at += size_t(n);
        return true;
    }
    // An array stored as it is.
    bool raw(uint64_t n)
    {
        m_counts.dataBytes += n;
        return skip(n);
    }
    bool tag(const char* fourcc)
    {
        char b[4];
        return bytes(b, 4) && std::memcmp(b, fourcc, 4) == 0;
    }
    bool u32(uint32_t& value)
    {
        unsigned char b[4];
        if (!bytes(reinterpret_cast<char*>(b), 4))
            return false;
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool f32(float& value)
    {
        uint32_t bits = 0;
        if (!u32(bits))
            return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // A length and that many bytes.
    bool text()
    {
        uint32_t length = 0;
        return u32(length) && skip(length);
    }
    // LZMA data: its length, five bytes of coder settings and the stream,
    // which must be long enough to give `unpacked` bytes.
    bool packed(uint64_t unpacked)
    {
        uint32_t length = 0;
        if (!u32(length) || !skip(5) || unpacked > uint64_t(length) * kMaxLzmaExpansion ||
            !skip(length))
            return false;
        m_counts.dataBytes += length;
        return true;
    }

    const char* m_data;
    size_t m_size;
    size_t m_at = 0;
    CtmMeshCounts m_counts;
};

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

size_t CtmMeshExtent(const char* data, size_t size, CtmMeshCounts* counts)
{
    if (!data)
        return 0;
    CtmScan scan(data, size);
    const size_t extent = scan.extent();
    if (extent != 0 && counts)
        *counts = scan.counts();
    return extent;
}

uint64_t CtmMeshArrayBytes(const CtmMeshCounts& c)
{
    const uint64_t v = c.vertices, t = c.triangles;
    return t * 12 + v * 12 + (c.normals ? v * 12 : 0) + v * 8 * c.uvMaps + v * 16 * c.attribMaps;
}

uint64_t PackageMeshBudget()
{
    const int64_t memory = vyplat::physicalMemoryBytes();
    // Unknown memory: as much as a small machine has.
    return memory > 0 ? uint64_t(memory) / kMeshBudgetShare : (4ull << 30) / kMeshBudgetShare;
}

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
    refusedMesh = RefusedMesh();
    if (!geometryMetadata.isArray())
        return;
    struct Mesh {
        size_t offset, extent;
        uint64_t arrays, data;
    };
    struct GeometryFile {
        std::string name;
        bool read = false;
        vyplat::MappedFile bytes;
        std::vector<Mesh> meshes;
        std::vector<void*> contexts;
    };
    std::deque<GeometryFile> files;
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
        files.emplace_back();
        files.back().name = name;
    }
    // The files go to as many threads as this thread may run on; the
    // meshes of one file follow each other, so a file is walked by one.
    const auto onThreads = [this, &files](const std::function<void(GeometryFile&)>& work) {
        m_workers = RunPackageWork(files.size(), [&files, &work](size_t i) { work(files[i]); });
    };

    // First the headers only: every mesh's extent and counts. A mesh whose
    // sections do not fit the bytes left ends its file; the meshes before
    // it stay.
    onThreads([this](GeometryFile& file) {
        file.read = file.bytes.open(geometryFolder + vyplat::utf8ToWide(file.name)) ==
                    vyplat::MappedFile::eOk;
        size_t offset = 0;
        while (file.read && offset < file.bytes.size()) {
            CtmMeshCounts counts;
            const size_t extent =
                CtmMeshExtent(file.bytes.data() + offset, file.bytes.size() - offset, &counts);
            if (extent == 0)
                break;
            file.meshes.push_back({offset, extent, CtmMeshArrayBytes(counts), counts.dataBytes});
            offset += extent;
        }
    });

    // What the meshes ask for, before the library allocates any of it: no
    // mesh more than its data can hold for a model (a model's arrays pack
    // to a hundredth of their size at best), and all of them no more than
    // the budget. One mesh over either refuses the package whole.
    const uint64_t budget = meshBudget ? meshBudget : PackageMeshBudget();
    uint64_t total = 0;
    for (const GeometryFile& file : files)
        for (size_t k = 0; k < file.meshes.size(); ++k) {
            const Mesh& mesh = file.meshes[k];
            const uint64_t allowed = mesh.data * kMaxMeshExpansion + kMeshAllowance;
            total += mesh.arrays;
            if (mesh.arrays > allowed || total > budget) {
                refusedMesh.member = "Geometry/" + file.name;
                refusedMesh.index = uint32_t(k);
                refusedMesh.overBudget = mesh.arrays <= allowed;
                refusedMesh.asked = refusedMesh.overBudget ? total : mesh.arrays;
                refusedMesh.allowed = refusedMesh.overBudget ? budget : allowed;
                return;
            }
        }

    // Then the meshes: a context that cannot be made, or a mesh that does
    // not load whole from its own bytes, ends its file.
    onThreads([](GeometryFile& file) {
        for (const Mesh& mesh : file.meshes) {
            CTMcontext context = ctmNewContext(CTM_IMPORT);
            if (!context)
                break;
            MemoryStream stream{file.bytes.data() + mesh.offset, mesh.extent, 0, false};
            ctmLoadCustom(context, readFromMemory, &stream);
            if (ctmGetError(context) != CTM_NONE || stream.shortRead ||
                stream.offset != mesh.extent) {
                ctmFreeContext(context);
                break;
            }
            file.contexts.push_back(context);
        }
        file.bytes.close();
    });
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
    if (!refusedMesh.member.empty())
        return PackageStatus::eTooLarge;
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
