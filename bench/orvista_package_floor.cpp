// The floor of opening a package to its first frame: the work the package
// reader cannot leave out, done the plainest fast way, then a first frame of
// the meshes drawn as osgviewer draws them from .osgb (the same scene: the
// points as stored, in floats, under their placement, with per-point
// normals, white, one geometry per mesh).
//   1. The package is unpacked and every mesh decoded (the reader's
//      package class does both before anything else is read).
//   2. Every mesh without normals of its own gets one per point: the unit
//      sum of the area-weighted normals of the triangles around it.
//   3. Every mesh is kept as the triangle-mesh entity keeps it: one object
//      per point, per normal and per triangle, the triangles once more as
//      drawn and once more as normal triples, each list an array of
//      pointers.
// Usage: OrvistaPackageFloor <package.vnp>; the points and triangles kept go
// to the error output.
#include "ElementGeometry.h"
#include "PackageWriter.h"
#include "QnGePoint.h"
#include "tagGeIndex3.h"
#include "vyplat/Text.h"

#include <openctm.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgGA/TrackballManipulator>
#include <osgViewer/Viewer>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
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

// The mesh under its placement as osgviewer's scene holds it.
osg::ref_ptr<osg::Node> drawn(CTMcontext context, const KeptMesh& kept, const std::string& trs)
{
    const CTMuint n = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMuint t = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    const CTMuint* idx = ctmGetIntegerArray(context, CTM_INDICES);
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array(n);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(n);
    for (CTMuint i = 0; i < n; ++i) {
        (*points)[i].set(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        const QnGePoint& k = *kept.normals[i];
        (*normals)[i].set(float(k.x), float(k.y), float(k.z));
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setUseDisplayList(false);
    g->setUseVertexBufferObjects(true);
    g->setVertexArray(points.get());
    g->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back(osg::Vec4(1, 1, 1, 1));
    g->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawElementsUInt(GL_TRIANGLES, 3 * t, idx));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    PackageMatrix m = PackageIdentity();
    ParsePackageMatrixText(trs, m);
    osg::Matrixd placement;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            placement(c, r) = m[r * 4 + c];
    osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(placement);
    place->addChild(geode.get());
    return place;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s package.vnp\n", argv[0]);
        return 1;
    }
    auto package = std::make_unique<CqnPublishVNP>(vyplat::utf8ToWide(argv[1]), 1);
    if (package->ReadPackage() != PackageStatus::eOk) {
        std::fprintf(stderr, "package not read: %s\n", argv[1]);
        return 1;
    }
    std::vector<KeptMesh> kept;
    kept.reserve(1024);
    size_t points = 0, triangles = 0;
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (const Json::Value& group : package->geometryMetadata)
        for (const Json::Value& materials : group["Group"])
            for (const Json::Value& element : materials["Eles"]) {
                const Json::Value& parts = element["Subcid"];
                if (!parts.isObject())
                    continue;
                for (const std::string& name : parts.getMemberNames()) {
                    const size_t dash = name.find('-'), kindDash = name.rfind('-');
                    if (dash == std::string::npos || kindDash == dash ||
                        name.substr(kindDash) == "-1")
                        continue;
                    void* context = package->FindCtmContext(
                        name.substr(0, dash),
                        uint32_t(std::stoul(name.substr(dash + 1, kindDash - dash - 1))));
                    const Json::Value& trs = parts[name]["Trs"];
                    if (!context || !trs.isArray() || trs.empty())
                        continue;
                    kept.emplace_back();
                    keep(static_cast<CTMcontext>(context), kept.back());
                    points += kept.back().points.size();
                    triangles += kept.back().faces.size();
                    root->addChild(
                        drawn(static_cast<CTMcontext>(context), kept.back(), trs[0].asString()));
                }
            }
    std::fprintf(stderr, "floor kept %zu points and %zu triangles\n", points, triangles);
    std::fflush(stderr);
    osgViewer::Viewer viewer;
    viewer.setUpViewInWindow(0, 0, 1024, 768);
    viewer.setSceneData(root.get());
    viewer.setCameraManipulator(new osgGA::TrackballManipulator);
    viewer.realize();
    // osgviewer's first frame comes with its second: both are drawn.
    viewer.frame();
    viewer.frame();
    // The package's work folder goes as the reader's does.
    package.reset();
    return 0;
}
