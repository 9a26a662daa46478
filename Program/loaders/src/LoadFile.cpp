#include "orvista/LoadFile.h"

#include "../stl/StlReader.h"
#include "orvista/EntityGuidIndex.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <vyplat/System.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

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

// A file whose facets do not fit in memory.
constexpr const wchar_t* kTooLarge = L"文件太大，内存不足，无法读取。";
constexpr const wchar_t* kNotAFile = L"这不是一个普通文件，无法读取。";

bool ImportStl(ModelStore& store, const std::wstring& path, LoadResult& result,
               const LoadHooks& hooks)
{
    const std::wstring title = GetFileTitle(path);
    const std::string fsPath = vyplat::toFsPath(path);
    const vyplat::PathKind kind = vyplat::pathKind(path);
    if (kind == vyplat::PathKind::None) {
        result.error = L"无法打开文件：" + vyplat::utf8ToWide(std::strerror(errno));
        return false;
    }
    if (kind == vyplat::PathKind::Folder) {
        result.error = L"这是一个文件夹，不是 STL 文件。";
        return false;
    }
    // A pipe, socket or device is never waited on: reading one may never end.
    if (kind != vyplat::PathKind::File) {
        result.error = kNotAFile;
        return false;
    }
    // A file that cannot be opened is named with the system's reason, not
    // taken for a damaged one.
    if (FILE* probe = std::fopen(fsPath.c_str(), "rb"))
        std::fclose(probe);
    else {
        result.error = L"无法打开文件：" + vyplat::utf8ToWide(std::strerror(errno));
        return false;
    }
    stl::StlData data;
    if (!stl::ReadStl(fsPath, data, hooks.progress)) {
        result.error = data.tooLarge ? kTooLarge : L"文件不是可读的 STL 文件（太短或被截断）。";
        return false;
    }
    const size_t facets = data.vertices.size() / 9;
    if (facets == 0) {
        result.error = L"文件中没有三角面。";
        return false;
    }
    MeshEntity entity;
    try {
        entity.name = title;
        entity.code = title;
        entity.layer = L"其他模型";
        entity.colour = data.colour;
        // Every facet keeps three points of its own, with the file's facet
        // normal at each of them.
        const size_t vertexValues = data.vertices.size();
        entity.vertices = std::move(data.vertices);
        entity.vertices.resize(9 * facets);
        entity.triangles.resize(3 * facets);
        for (size_t i = 0; i < 3 * facets; ++i)
            entity.triangles[i] = static_cast<uint32_t>(i);
        // One normal per vertex or none: a partial set would pair normals with
        // the wrong vertices.
        if (data.normals.size() >= 9 * facets && data.normals.size() == vertexValues) {
            entity.normals = std::move(data.normals);
            entity.normals.resize(9 * facets);
        }
    } catch (const std::bad_alloc&) {
        result.error = kTooLarge;
        return false;
    }
    entity.guid = vyplat::newGuidText();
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
    const size_t earlierCount = store.count() + hooks.otherEntities;
    Box3 current = store.extents();
    if (hooks.otherEntities > 0 && hooks.otherExtents.valid) {
        current.add(hooks.otherExtents.min.data());
        current.add(hooks.otherExtents.max.data());
    }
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

std::wstring BimLoadFile::LoadFolder(const std::wstring& folder, int kind) const
{
    // Oblique-photography tiles (kind 0) have no reader here.
    return kind == 1 ? BuildDeliveryFolderTree(folder) : std::wstring();
}

} // namespace orvista
