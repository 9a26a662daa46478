/*
 * Copies a mesh record's points and index triples into flat vectors and hands them to the kernel
 * mesh in one call at the end, so a null entry met on the way returns before the mesh is touched.
 */
#include "DataTriMesh.h"

#include "CGeDataTriMesh.h"
#include "CGeoMeshTrangular3d.h"

#include <vector>

bool DataTriMeshToGeoMesh(const CGeDataTriMesh& data, Vask::CGeoMeshTrangular3d& mesh)
{
    std::vector<Vask::CGeoPoint3d> points;
    points.reserve(static_cast<size_t>(data.points.length()));
    for (int i = 0; i < data.points.length(); ++i) {
        const CGeDataPoint3D* p = data.points[i];
        if (!p)
            return false;
        points.emplace_back(p->x, p->y, p->z);
    }
    std::vector<int> triples;
    triples.reserve(3 * static_cast<size_t>(data.indexes.length()));
    for (int i = 0; i < data.indexes.length(); ++i) {
        const CGeDataIndex3* t = data.indexes[i];
        if (!t)
            return false;
        // Three entries in a row make one face, so face i starts at 3 * i.
        triples.insert(triples.end(), {t->a, t->b, t->c});
    }
    // The kernel refuses faces that name no point and changes nothing then.
    return mesh.set(points, triples, false);
}
