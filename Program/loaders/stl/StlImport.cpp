#include "StlImport.h"

#include "orvista/StlReader.h"
#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace orvista {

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
    AddModelEntity(store, std::move(entity), result);
    return true;
}

} // namespace orvista
