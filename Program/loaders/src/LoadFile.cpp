#include "orvista/LoadFile.h"

#include "../stl/StlReader.h"
#include "orvista/EntityGuidIndex.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

namespace orvista {

ReaderKind ReaderForPath(const std::wstring& path)
{
    const std::wstring ext = ToUpper(GetFileExtension(path));
    if (ext == L"QNQMD")
        return ReaderKind::Geology;
    if (ext == L"VNP" || ext == L"VNPX")
        return ReaderKind::Package;
    if (ext == L"VYB" || ext == L"VYP")
        return ReaderKind::Database;
    if (ext == L"3DS")
        return ReaderKind::ThreeDS;
    if (ext == L"DXF")
        return ReaderKind::Dxf;
    if (ext == L"IFC")
        return ReaderKind::Ifc;
    if (ext == L"FBX")
        return ReaderKind::Fbx;
    if (ext == L"STL")
        return ReaderKind::Stl;
    if (ext == L"DB" || ext == L"XLS" || ext == L"XLSX")
        return ReaderKind::Monitoring;
    if (ext == L"SLP")
        return ReaderKind::Slope;
    return ReaderKind::None;
}

namespace {

// A point's three coordinates as bits: equal points (and only they) meet.
struct PointKey {
    uint64_t x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PointKeyHash {
    size_t operator()(const PointKey& k) const
    {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (k.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        h ^= (k.z + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2));
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

PointKey keyOf(const double* p)
{
    PointKey k{};
    // -0.0 and 0.0 are the same point.
    const double v[3] = {p[0] + 0.0, p[1] + 0.0, p[2] + 0.0};
    std::memcpy(&k.x, &v[0], 8);
    std::memcpy(&k.y, &v[1], 8);
    std::memcpy(&k.z, &v[2], 8);
    return k;
}

} // namespace

void WeldFacets(const std::vector<double>& corners, size_t facets, MeshEntity& entity)
{
    // Facets that meet share their points, each point once, with the mean
    // of the normals of the facets round it (weighted by their areas).
    std::unordered_map<PointKey, uint32_t, PointKeyHash> index;
    index.reserve(facets * 3 / 4 + 16);
    entity.vertices.clear();
    entity.vertices.reserve(facets * 3 / 2 + 16);
    entity.triangles.resize(3 * facets);
    for (size_t c = 0; c < 3 * facets; ++c) {
        const double* p = &corners[3 * c];
        auto found = index.emplace(keyOf(p), static_cast<uint32_t>(entity.vertices.size() / 3));
        if (found.second)
            entity.vertices.insert(entity.vertices.end(), p, p + 3);
        entity.triangles[c] = found.first->second;
    }
    std::vector<double> sums(entity.vertices.size(), 0.0);
    for (size_t f = 0; f < facets; ++f) {
        const double* a = &corners[9 * f];
        const double u[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
        const double v[3] = {a[6] - a[0], a[7] - a[1], a[8] - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        for (int k = 0; k < 3; ++k) {
            const size_t at = 3 * size_t(entity.triangles[3 * f + k]);
            sums[at] += n[0];
            sums[at + 1] += n[1];
            sums[at + 2] += n[2];
        }
    }
    entity.normals.resize(sums.size());
    for (size_t i = 0; i + 2 < sums.size(); i += 3) {
        const double len =
            std::sqrt(sums[i] * sums[i] + sums[i + 1] * sums[i + 1] + sums[i + 2] * sums[i + 2]);
        for (int k = 0; k < 3; ++k)
            entity.normals[i + k] = len > 0 ? static_cast<float>(sums[i + k] / len) : 0.0f;
    }
}

bool ImportStl(ModelStore& store, const std::wstring& path, LoadResult& result,
               const LoadHooks& hooks)
{
    const std::wstring title = GetFileTitle(path);
    const std::string fsPath = vyplat::toFsPath(path);
    struct stat st;
    if (::stat(fsPath.c_str(), &st) != 0) {
        result.error = L"无法打开文件：" + vyplat::utf8ToWide(std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        result.error = L"这是一个文件夹，不是 STL 文件。";
        return false;
    }
    stl::StlData data;
    if (!stl::ReadStl(fsPath, data, hooks.progress)) {
        result.error = L"文件不是可读的 STL 文件（太短或被截断）。";
        return false;
    }
    const size_t facets = data.vertices.size() / 9;
    if (facets == 0) {
        result.error = L"文件中没有三角面。";
        return false;
    }
    MeshEntity entity;
    entity.name = title;
    entity.code = title;
    entity.layer = L"其他模型";
    entity.colour = data.colour;
    WeldFacets(data.vertices, facets, entity);
    entity.guid = NewGuidString();
    std::wstring guid = entity.guid;
    const uint64_t id = store.add(std::move(entity));
    EntityGuidIndex::Instance().AddEntity(id, guid);
    store.find(id)->guid = guid;
    result.ids.push_back(id);
    result.xml = BuildSingleEntityTree(guid, title, L"");
    return true;
}

std::array<double, 3> PlacementTranslation(int mode, const Box3& current, const Box3& added)
{
    auto target = current.centre();
    auto source = added.centre();
    if (mode == 1)
        target[0] += ((current.max[0] - current.min[0]) + (added.max[0] - added.min[0])) * 0.5;
    return {{target[0] - source[0], target[1] - source[1], target[2] - source[2]}};
}

LoadResult BimLoadFile::LoadFile(ModelStore& store, const std::wstring& path,
                                 const LoadHooks& hooks) const
{
    auto send = [&](const wchar_t* word) {
        if (hooks.command)
            hooks.command(word);
    };
    const size_t earlierCount = store.count();
    const Box3 current = store.extents();
    LoadResult result;
    switch (ReaderForPath(path)) {
    case ReaderKind::Stl:
        ImportStl(store, path, result, hooks);
        break;
    case ReaderKind::None:
        result.error = L"不支持的文件格式。";
        break;
    default:
        result.error = L"这种文件格式的读取程序尚未提供。";
        break;
    }
    if (earlierCount > 0 && m_nPlacementMode != 0) {
        send(L"redrawall");
        const Box3 added = store.extents(result.ids);
        if (m_nPlacementMode == 1 || m_nPlacementMode == 2) {
            store.translate(result.ids, PlacementTranslation(m_nPlacementMode, current, added));
        } else if (hooks.manualPlacement) {
            hooks.manualPlacement(current, added, result.ids, m_nPlacementMode == 3);
        }
    }
    send(L"redrawall");
    if (hooks.progress)
        hooks.progress(-1, 0, std::wstring());
    if (earlierCount == 0)
        send(L"operView leftfront");
    return result;
}

} // namespace orvista
