/*
 * Reads vertices from a text file, one a line, and hands them to AddMeshEntity as a single mesh.
 * Each three points in file order form a facet, with no points shared between facets.
 */
#include "TriReader.h"

#include "orvista/Utilities.h"

#include <vyplat/Paths.h>

#include <fstream>
#include <sstream>

namespace standin {

using namespace orvista;

bool ImportTri(LoadHost host, const std::wstring& path, LoadResult& result)
{
    std::ifstream in(vyplat::toFsPath(path));
    if (!in) {
        result.error = L"无法打开文件。";
        return false;
    }
    LoadMeshData mesh;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CGeDataPoint3D p;
        // A line that does not begin with three numbers is passed over; text after the third is
        // ignored.
        if (fields >> p.x >> p.y >> p.z)
            mesh.points.push_back(p);
    }
    const size_t facets = mesh.points.size() / 3;
    if (facets == 0) {
        result.error = L"文件中没有三角面。";
        return false;
    }
    host.context.progress(0, 1, CString());
    // Drops points that fill no facet: seven points give two facets and keep six.
    mesh.points.resize(3 * facets);
    for (size_t f = 0; f < facets; ++f) {
        const auto first = static_cast<int32_t>(3 * f);
        mesh.triangles.push_back({first, first + 1, first + 2});
    }
    const std::wstring title = GetFileTitle(path);
    MeshLook look;
    look.name = look.code = title;
    look.layer = L"其他模型";
    return !AddMeshEntity(host, mesh, look, result).isNull();
}

FileFormat TriFormat()
{
    return {L"TRI",        {L"tri"},   L"三角形文件(*.TRI) | *.TRI;||",
            OpenAs::Model, &ImportTri, kOpenable | kInOpenFilter | kInLoadFilter};
}

} // namespace standin
