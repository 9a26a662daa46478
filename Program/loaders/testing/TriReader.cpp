#include "TriReader.h"

#include "orvista/Utilities.h"

#include <vyplat/Paths.h>

#include <fstream>
#include <sstream>

namespace standin {

using namespace orvista;

bool ImportTri(ModelStore& store, const std::wstring& path, LoadResult& result,
               const LoadHooks& hooks)
{
    std::ifstream in(vyplat::toFsPath(path));
    if (!in) {
        result.error = L"无法打开文件。";
        return false;
    }
    MeshEntity entity;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double x, y, z;
        if (fields >> x >> y >> z)
            entity.vertices.insert(entity.vertices.end(), {x, y, z});
    }
    const size_t facets = entity.vertices.size() / 9;
    if (facets == 0) {
        result.error = L"文件中没有三角面。";
        return false;
    }
    if (hooks.progress)
        hooks.progress(0, 1, std::wstring());
    entity.vertices.resize(9 * facets);
    for (uint32_t i = 0; i < 3 * facets; ++i)
        entity.triangles.push_back(i);
    entity.name = entity.code = GetFileTitle(path);
    entity.layer = L"其他模型";
    AddModelEntity(store, std::move(entity), result);
    return true;
}

FileFormat TriFormat()
{
    return {L"TRI",        {L"tri"},   L"三角形文件(*.TRI) | *.TRI;||",
            OpenAs::Model, &ImportTri, kOpenable | kInOpenFilter | kInLoadFilter};
}

} // namespace standin
