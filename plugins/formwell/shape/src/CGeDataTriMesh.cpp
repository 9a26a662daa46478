/*
 * Copies and frees a triangle mesh that owns its points and triangles by pointer. Copies are deep
 * and keep null entries in place, so that positions in the lists do not shift.
 */
#include "CGeDataTriMesh.h"

CGeDataTriMesh::CGeDataTriMesh(const CGeDataTriMesh& other) { *this = other; }

CGeDataTriMesh& CGeDataTriMesh::operator=(const CGeDataTriMesh& other)
{
    // Without this test, self-assignment would free the source before copying it.
    if (this == &other)
        return *this;
    clear();
    for (int i = 0; i < other.points.length(); ++i)
        points.append(other.points[i] ? new CGeDataPoint3D(*other.points[i]) : nullptr);
    for (int i = 0; i < other.indexes.length(); ++i)
        indexes.append(other.indexes[i] ? new CGeDataIndex3(*other.indexes[i]) : nullptr);
    return *this;
}

CGeDataTriMesh::~CGeDataTriMesh() { clear(); }

void CGeDataTriMesh::clear()
{
    for (int i = 0; i < points.length(); ++i)
        delete points[i];
    for (int i = 0; i < indexes.length(); ++i)
        delete indexes[i];
    points.setLogicalLength(0);
    indexes.setLogicalLength(0);
}
