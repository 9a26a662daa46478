#pragma once
// The kernel surface of a triangle-mesh record.
class CGeDataTriMesh;
namespace Vask {
class CGeoMeshTrangular3d;
}

// Sets the kernel mesh from the record's points and index triples, in their
// order, without the kernel's self-check. False, leaving the mesh as it was,
// when the record holds no face, a missing record or an index that names no
// point.
bool DataTriMeshToGeoMesh(const CGeDataTriMesh& data, Vask::CGeoMeshTrangular3d& mesh);
