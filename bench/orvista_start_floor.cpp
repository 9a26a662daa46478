// The floor of opening a package to its first frame: the work the package
// reader cannot leave out and osgviewer does not do, done the plainest fast
// way, then osgviewer itself on the same meshes as .osgb (this process
// becomes osgviewer, so one clock times both parts).
//   1. The package is unpacked and every mesh decoded (the reader's
//      package class does both before anything else is read).
//   2. Every mesh without normals of its own gets one per point: the unit
//      sum of the area-weighted normals of the triangles around it.
//   3. Every mesh is kept as the triangle-mesh entity keeps it: one object
//      per point, per normal and per triangle, the triangles once more as
//      drawn and once more as normal triples, each list an array of
//      pointers.
// Usage: OrvistaStartFloor <package.vnp> <peer arguments...>; the points
// and triangles kept go to the error output before osgviewer starts.
#include "PackageWriter.h"
#include "QnGePoint.h"
#include "tagGeIndex3.h"
#include "vyplat/Text.h"

#include <openctm.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// One mesh as the entity keeps it.
struct KeptMesh {
    std::vector<QnGePoint*> points, normals;
    std::vector<tagGeIndex3*> faces, drawn, normalFaces;
};

template <class T> std::vector<T*> slots(size_t n)
{
    std::vector<T*> out(n);
    T::allocateMany(n, reinterpret_cast<void**>(out.data()));
    return out;
}

void keep(CTMcontext context, KeptMesh& out)
{
    const CTMuint n = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMuint t = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    const CTMuint* idx = ctmGetIntegerArray(context, CTM_INDICES);
    const CTMfloat* given = ctmGetInteger(context, CTM_HAS_NORMALS) == CTM_TRUE
                                ? ctmGetFloatArray(context, CTM_NORMALS)
                                : nullptr;
    out.points = slots<QnGePoint>(n);
    for (CTMuint i = 0; i < n; ++i)
        ::new (out.points[i]) QnGePoint(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
    out.faces = slots<tagGeIndex3>(t);
    out.drawn = slots<tagGeIndex3>(t);
    out.normalFaces = slots<tagGeIndex3>(t);
    for (CTMuint f = 0; f < t; ++f) {
        const tagGeIndex3 face{int32_t(idx[3 * f]), int32_t(idx[3 * f + 1]),
                               int32_t(idx[3 * f + 2])};
        ::new (out.faces[f]) tagGeIndex3(face);
        ::new (out.drawn[f]) tagGeIndex3(face);
        ::new (out.normalFaces[f]) tagGeIndex3(face);
    }
    out.normals = slots<QnGePoint>(n);
    std::vector<double> sum(3 * size_t(n), 0.0);
    if (!given)
        for (CTMuint f = 0; f < t; ++f) {
            const CTMuint* c = idx + 3 * f;
            const CTMfloat *a = v + 3 * c[0], *b = v + 3 * c[1], *d = v + 3 * c[2];
            const double ux = double(b[0]) - a[0], uy = double(b[1]) - a[1],
                         uz = double(b[2]) - a[2];
            const double wx = double(d[0]) - a[0], wy = double(d[1]) - a[1],
                         wz = double(d[2]) - a[2];
            const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
            for (int k = 0; k < 3; ++k) {
                sum[3 * c[k]] += nx;
                sum[3 * c[k] + 1] += ny;
                sum[3 * c[k] + 2] += nz;
            }
        }
    for (CTMuint i = 0; i < n; ++i) {
        double x = given ? given[3 * i] : sum[3 * i], y = given ? given[3 * i + 1] : sum[3 * i + 1],
               z = given ? given[3 * i + 2] : sum[3 * i + 2];
        const double len = std::sqrt(x * x + y * y + z * z);
        if (!given && len > 0) {
            x /= len;
            y /= len;
            z /= len;
        }
        ::new (out.normals[i]) QnGePoint(x, y, z);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s package.vnp peer-program [arguments...]\n", argv[0]);
        return 1;
    }
    auto package = std::make_unique<CqnPublishVNP>(vyplat::utf8ToWide(argv[1]), 1);
    if (package->ReadPackage() != PackageStatus::eOk) {
        std::fprintf(stderr, "package not read: %s\n", argv[1]);
        return 1;
    }
    // Kept until the process becomes the peer.
    std::vector<KeptMesh> kept;
    size_t points = 0, triangles = 0;
    for (const auto& file : package->ctmContexts)
        for (void* context : file.second) {
            kept.emplace_back();
            keep(static_cast<CTMcontext>(context), kept.back());
            points += kept.back().points.size();
            triangles += kept.back().faces.size();
        }
    // The package's work folder goes as the reader's does.
    package.reset();
    std::fprintf(stderr, "floor kept %zu points and %zu triangles\n", points, triangles);
    std::fflush(stderr);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "%s did not start\n", argv[2]);
    return 1;
}
