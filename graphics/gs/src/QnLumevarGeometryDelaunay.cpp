// Delaunay meshes of point sets, optionally with polylines that must stay
// edges of the mesh, triangulated in the plan by the kernel's mesh engine
// (exact predicates) and drawn as one geometry in the entity's colour.
#include <vector>

#include <osg/Geometry>

#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoTriangleTopology.h"
#include "GeoMeshEngine.h"
#include "QnGePoint.h"
#include "QnLumevarGeometry.h"

namespace {

Vask::CGeoPoint3d kernelPoint(const QnGePoint& p) { return Vask::CGeoPoint3d(p.x, p.y, p.z); }

} // namespace

int QnLumevarGeometry::addTopology(const Vask::CGeoTriangleTopology& mesh, const VyDbCmColor& color)
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (const Vask::CGeoPoint3d& p : mesh.points())
        vertices->push_back(toLocal(QnGePoint(p.x, p.y, p.z)));
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    const int n = int(mesh.pointSize());
    for (const std::vector<int>& t : mesh.indexs()) {
        if (t.size() < 3 || t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        for (int k = 0; k < 3; ++k)
            elements->push_back(unsigned(t[size_t(k)]));
    }
    return addTriangles(vertices.get(), elements.get(), &color);
}

int QnLumevarGeometry::delaunayTriangulate(const QnGePoint* points, int32_t pointCount,
                                           const VyDbCmColor& color, int32_t wireframe)
{
    if (!points || pointCount < 2 || !m_geode)
        return 0;
    std::vector<Vask::CGeoPoint3d> input;
    input.reserve(size_t(pointCount));
    for (int32_t i = 0; i < pointCount; ++i)
        input.push_back(kernelPoint(points[i]));
    Vask::CGeoTriangleTopology mesh;
    if (!Vask::meshEngine().triangulatePoints(input, mesh))
        return 0;
    const unsigned before = m_geode->getNumDrawables();
    return withProjectedImages(wired(addTopology(mesh, color), before, wireframe), before);
}

int QnLumevarGeometry::delaunayMesh(const QnGePoint* points, int32_t pointCount,
                                    const int32_t* loopSizes, int32_t loopCount,
                                    const VyDbCmColor& color, int32_t wireframe)
{
    // The free points come first, then the points of each constraint
    // polyline in turn; the loop sizes tell the polylines apart.
    if (!points || pointCount < 0 || loopCount < 0 || (loopCount > 0 && !loopSizes) || !m_geode)
        return 0;
    int64_t inLoops = 0;
    for (int32_t k = 0; k < loopCount; ++k) {
        if (loopSizes[k] < 0)
            return 0;
        inLoops += loopSizes[k];
    }
    if (inLoops > pointCount)
        return 0;
    if (loopCount == 0 && pointCount < 2)
        return 0;
    const int64_t freeCount = pointCount - inLoops;
    std::vector<Vask::CGeoPoint3d> free;
    for (int64_t i = 0; i < freeCount; ++i)
        free.push_back(kernelPoint(points[i]));
    std::vector<Vask::CGeoPolyline3d> constraints;
    int64_t at = freeCount;
    for (int32_t k = 0; k < loopCount; ++k) {
        std::vector<Vask::CGeoPoint3d> line;
        for (int32_t i = 0; i < loopSizes[k]; ++i)
            line.push_back(kernelPoint(points[at + i]));
        at += loopSizes[k];
        // A polyline of one point constrains nothing; its point still counts.
        if (line.size() >= 2)
            constraints.emplace_back(line);
        else
            free.insert(free.end(), line.begin(), line.end());
    }
    Vask::CGeoMeshTrangular3d result;
    if (!Vask::meshEngine().refresh(result, Vask::CGeoPolyline3d(), {}, constraints, free))
        return 0;
    Vask::CGeoTriangleTopology mesh;
    result.get(mesh);
    const unsigned before = m_geode->getNumDrawables();
    return wired(addTopology(mesh, color), before, wireframe);
}

int QnLumevarGeometry::constrainedMesh(const QnGePoint* points, int32_t pointCount,
                                       const int32_t* constraints, int32_t constraintCount,
                                       const VyDbCmColor& color, int32_t wireframe)
{
    // The triangles are given: each index triple of the list is one.
    if (pointCount < 2)
        return 0;
    const unsigned before = drawableCount();
    return wired(addIndexedMesh(points, pointCount, constraints, constraintCount, 0, &color),
                 before, wireframe);
}
