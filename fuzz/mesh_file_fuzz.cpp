// Arbitrary bytes through the kernel's mesh file readers. Every reader must
// answer without reading out of bounds; a mesh whose file read fails keeps
// its faces; what a reader accepts builds a mesh whose faces are finite or
// refused by the self-check.
#include "CGeoMeshTetrahedron3d.h"
#include "CGeoMeshTrangular3d.h"
#include "GeoMeshFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vask;

namespace {

std::wstring tempFile()
{
    static std::string path;
    if (path.empty()) {
        char tmpl[] = "/tmp/mesh_file_fuzz-XXXXXX";
        const int fd = ::mkstemp(tmpl);
        if (fd >= 0)
            ::close(fd);
        path = tmpl;
        std::atexit([] { std::remove(path.c_str()); });
    }
    return std::wstring(path.begin(), path.end());
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<CGeoPoint3d> pts;
    std::vector<CGeoVector3d> normals;
    uint32_t colour = 0;
    // The bytes in a block of their own size: the sanitizer sees any read
    // past their end (the replaying driver's buffer may be larger).
    const std::vector<char> exact(bytes, bytes + size);
    if (!readStlBytes(exact.data(), size, pts, normals, colour))
        check(colour == 0);
    const std::string text(bytes, size);
    readTriangleListText(text, pts);
    check(pts.size() % 3 == 0);
    readTopologyText(text, pts);
    check(pts.size() % 3 == 0);
    readTetrahedronListText(text, pts);
    check(pts.size() % 4 == 0);
    readTetrahedronTopologyText(text, pts);
    check(pts.size() % 4 == 0);
    readTetrahedronStlText(text, pts);
    check(pts.size() % 4 == 0);

    const std::wstring path = tempFile();
    FILE* f = std::fopen(std::string(path.begin(), path.end()).c_str(), "wb");
    if (f == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    const std::vector<CGeoTriangle3d> start = {CGeoTriangle3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
    for (int reader = 0; reader < 4; ++reader) {
        CGeoMeshTinSolid3d mesh;
        mesh.set(start, false);
        uint32_t c = 0;
        bool ok = false;
        switch (reader) {
        case 0:
            ok = mesh.fromStlFile(path.c_str());
            break;
        case 1:
            ok = mesh.fromStlFile(path.c_str(), c);
            break;
        case 2:
            ok = mesh.fromTxtFile(path.c_str());
            break;
        default:
            ok = mesh.fromTopoFile(path.c_str());
            break;
        }
        if (!ok) {
            check(mesh.numTriangles() == 1 && mesh.faces()[0].B().x == 1.0);
            continue;
        }
        check(mesh.numTriangles() > 0);
        if (mesh.isValid())
            mesh.volume();
        mesh.isSelfIntersection();
        CGeoPoint3d out;
        mesh.verticalProjection(CGeoPoint3d(0.25, 0.25, 0.0), out);
        std::vector<CGeoPolyline3d> lines;
        mesh.get(lines, eTinBoundaryAll);
    }

    // The tetrahedral mesh's readers: a failed read keeps the tetrahedra.
    const CGeoTetrahedron unit(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, 1, 0),
                               CGeoPoint3d(0, 0, 1));
    for (int reader = 0; reader < 3; ++reader) {
        CGeoMeshTetrahedron3d mesh;
        mesh.set(std::vector<CGeoTetrahedron>{unit});
        const bool ok = reader == 0   ? mesh.fromStlFile(path.c_str())
                        : reader == 1 ? mesh.fromTxtFile(path.c_str())
                                      : mesh.fromTopoFile(path.c_str());
        if (!ok) {
            check(mesh.tetrahedra().size() == 1 && mesh.tetrahedra()[0][1].x == 1.0);
            continue;
        }
        mesh.volume();
        mesh.topology();
    }
    return 0;
}
