#include "StlImport.h"

#include "orvista/StlReader.h"
#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace orvista {

// A file whose facets do not fit in memory.
constexpr const wchar_t* kTooLarge = L"文件太大，内存不足，无法读取。";
constexpr const wchar_t* kNotAFile = L"这不是一个普通文件，无法读取。";

bool ImportStl(LoadHost host, const std::wstring& path, LoadResult& result)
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
    const auto progress = [&host](int64_t step, int64_t total, const std::wstring& text) {
        host.context.progress(static_cast<int>(std::min<int64_t>(step, INT32_MAX)),
                              static_cast<int>(std::min<int64_t>(total, INT32_MAX)), CString(text));
    };
    if (!stl::ReadStl(fsPath, data, progress)) {
        result.error = data.tooLarge ? kTooLarge : L"文件不是可读的 STL 文件（太短或被截断）。";
        return false;
    }
    const size_t facets = data.vertices.size() / 9;
    if (facets == 0) {
        result.error = L"文件中没有三角面。";
        return false;
    }
    // Triangles number their points in 32 bits.
    if (3 * facets > size_t(INT32_MAX)) {
        result.error = kTooLarge;
        return false;
    }
    // Every facet keeps three points of its own.
    LoadMeshData mesh;
    try {
        mesh.points.resize(3 * facets);
        mesh.triangles.resize(facets);
    } catch (const std::bad_alloc&) {
        result.error = kTooLarge;
        return false;
    }
    for (size_t i = 0; i < 3 * facets; ++i) {
        mesh.points[i].x = data.vertices[3 * i];
        mesh.points[i].y = data.vertices[3 * i + 1];
        mesh.points[i].z = data.vertices[3 * i + 2];
    }
    for (size_t f = 0; f < facets; ++f) {
        const auto first = static_cast<int32_t>(3 * f);
        mesh.triangles[f] = {first, first + 1, first + 2};
    }
    const MeshLook look{title, title, L"其他模型", data.colour, {}};
    // The file's own facet records go before the entity is made.
    data = stl::StlData();
    return !AddMeshEntity(host, mesh, look, result).isNull();
}

} // namespace orvista
