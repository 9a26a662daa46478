// The kernel's volume mesh: a list of tetrahedra filling a closed body, made
// from a closed solid, a topology, a list of tetrahedra or flat arrays.
#pragma once

#include "StrandelExport.h"
#include "CGeoMesh3d.h"

#include "vyplat/CString.h"

#include <cstdint>
#include <vector>

namespace Vask {

class CGeoMeshTinSolid3d;

class STRANDEL_API CGeoMeshTetrahedron3d : public CGeoMesh3d {
    VASK_DECLARE_DYNCREATE(CGeoMeshTetrahedron3d)
public:
    CGeoMeshTetrahedron3d() = default;
    // Copies the tetrahedra only: valid flag, status and matrix start afresh.
    CGeoMeshTetrahedron3d(const CGeoMeshTetrahedron3d& other);
    explicit CGeoMeshTetrahedron3d(const CGeoMeshTinSolid3d& solid) { set(solid); }
    ~CGeoMeshTetrahedron3d() override = default;
    // Replaces the tetrahedra by copies of the other's; nothing else changes.
    CGeoMeshTetrahedron3d& operator=(const CGeoMeshTetrahedron3d& other);
    CGeoMeshTetrahedron3d& operator=(const CGeoMeshTinSolid3d& solid)
    {
        set(solid);
        return *this;
    }

    const std::vector<CGeoTetrahedron>& tetrahedra() const { return m_tetrahedra; }
    // Sum of base area times apex distance over three (0 when empty).
    double volume() const;
    void get(std::vector<CGeoTetrahedron>& out) const { out = m_tetrahedra; }
    // Points four per tetrahedron merged at gTol, one index quadruple each.
    void get(CGeoTriangleTopology& topo) const { CGeoMesh3d::get(topo); }

    // Own tetrahedra emptied; false when the other has none, else copies.
    bool set(const CGeoMeshTetrahedron3d& other);
    // Tetrahedralises a valid solid on the library CGeoContext::gTal names:
    // 2 the algorithm adapter (a volume mesh whose boundary follows the
    // solid's faces within a small fraction of its size), 0 the kernel's own
    // mesher (tetrahedra on the solid's own corners, no points added on its
    // faces). False with nothing changed for an invalid solid; status
    // eMeshLibraryUnsupported for any other library; status
    // eMeshInvalidResult (tetrahedra kept) when the solid cannot be filled,
    // eMeshAdapterLoadFailed without the adapter.
    bool set(const CGeoMeshTinSolid3d& solid);
    // The list is replaced by copies (an empty input empties it); true.
    bool set(const std::vector<CGeoTetrahedron>& tets);
    // One tetrahedron per index list (its first four indexes); a triangle
    // topology is taken as the closed surface of a solid and tetrahedralised.
    // False (tetrahedra emptied) without lists, or when a list has fewer than
    // four entries or names a point that does not exist.
    bool set(const CGeoTriangleTopology& topo);
    // An adapter-style result: twelve indexes per tetrahedron (the corners of
    // its four faces); corners merged at gTol and, when exactly four remain,
    // they are the tetrahedron in sorted order, else it stays a default one.
    // Valid flag, status (0 or eMeshInvalidResult) and message are taken over;
    // an index naming no point leaves that tetrahedron a default one.
    void set(const std::vector<double>& coords, const std::vector<uint64_t>& idx, bool valid,
             const CString& message);

    // Files. Writers answer false when the file cannot be written (a good file
    // of that name is then left as it was); readers answer false and leave the
    // mesh unchanged for a missing or unreadable file or one without any
    // tetrahedron (the topology reader excepted: a topology or tetrahedron
    // list without tetrahedra empties the mesh and answers true).
    bool exportFile(const CString& path) const;
    bool export3dFaceFile(const CString& path) const;
    bool export3dTopoFile(const CString& path) const;
    bool fromStlFile(const CString& path);
    bool fromTxtFile(const CString& path);
    bool fromTopoFile(const CString& path);
};

} // namespace Vask
