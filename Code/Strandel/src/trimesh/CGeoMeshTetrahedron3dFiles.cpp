// The tetrahedral mesh's files: ASCII STL of the tetrahedra's faces, 3dFace
// and topology files, and the STL, tetrahedron-list and topology readers.
#include "CGeoMeshTetrahedron3d.h"

#include "GeoMeshFile.h"
#include "MeshFileIo.h"

namespace Vask {

using namespace meshfile;

namespace {

// The four faces of tetrahedron A, B, C, D in writing order.
constexpr unsigned kFaces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};

// Unit normal by the right-hand rule: (0,0,0), (1,0,0), (0,1,0) give (0,0,1). Swapping two corners
// turns it round.
CGeoVector3d facetNormal(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    CGeoVector3d n = (b - a).crossProduct(c - a);
    n.normalize(CGeoContext::gTol);
    return n;
}

std::vector<CGeoTetrahedron> tetrahedraOf(const std::vector<CGeoPoint3d>& pts)
{
    std::vector<CGeoTetrahedron> tets;
    tets.reserve(pts.size() / 4);
    // Four consecutive points make one tetrahedron. Testing i + 3 avoids an unsigned wrap on short
    // lists and drops an incomplete tail: 9 points give two tetrahedra, and the last point is
    // unused.
    for (size_t i = 0; i + 3 < pts.size(); i += 4)
        tets.emplace_back(pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
    return tets;
}

} // namespace

bool CGeoMeshTetrahedron3d::exportFile(const CString& path) const
{
    // The corners are written as topology() returns them, without the placedTopology step the
    // other two exports take.
    const CGeoTriangleTopology topo = topology();
    FileWriter w(path);
    if (!w.ok())
        return false;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    w.line("solid");
    for (const std::vector<int>& l : topo.indexs()) {
        // kFaces reads entries 0 to 3, so lists of another length are passed over.
        if (l.size() != 4)
            continue;
        // The four faces wind consistently: when D lies on the side the normal of A, B, C points
        // to, all four normals point into the tetrahedron, otherwise all point out.
        for (const auto& face : kFaces) {
            const CGeoPoint3d& a = pts[static_cast<size_t>(l[face[0]])];
            const CGeoPoint3d& b = pts[static_cast<size_t>(l[face[1]])];
            const CGeoPoint3d& c = pts[static_cast<size_t>(l[face[2]])];
            const CGeoVector3d n = facetNormal(a, b, c);
            w.put("  facet normal - ");
            w.triple(CGeoPoint3d(n.x, n.y, n.z), ' ');
            w.put("\r\n     outer loop\r\n");
            for (const CGeoPoint3d* p : {&a, &b, &c}) {
                w.put("      vertex ");
                w.triple(*p, ' ');
                w.put("\r\n");
            }
            w.put("     endloop\r\n  endfacet\r\n");
        }
    }
    w.line("endsolid");
    return w.commit();
}

bool CGeoMeshTetrahedron3d::export3dFaceFile(const CString& path) const
{
    // m_matrix is applied here, to a copy of the topology, so the mesh itself does not change.
    const CGeoTriangleTopology topo = placedTopology(topology(), m_matrix);
    FileWriter w(path);
    if (!w.ok())
        return false;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    for (const std::vector<int>& l : topo.indexs()) {
        if (l.size() != 4)
            continue;
        for (const auto& face : kFaces)
            write3dFace(w, pts[static_cast<size_t>(l[face[0]])],
                        pts[static_cast<size_t>(l[face[1]])], pts[static_cast<size_t>(l[face[2]])]);
    }
    // The result is commit's, so a caller must test it even though the file opened.
    return w.commit();
}

bool CGeoMeshTetrahedron3d::export3dTopoFile(const CString& path) const
{
    return writeTopologyFile(path, placedTopology(topology(), m_matrix), ' ', 4);
}

bool CGeoMeshTetrahedron3d::fromStlFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    // Parsing goes into a local list, and the mesh is replaced only once both steps succeed.
    if (!readText(path, text) || !readTetrahedronStlText(text, pts))
        return false;
    // Only the list changes: the valid flag, status and matrix keep their earlier values.
    m_tetrahedra = tetrahedraOf(pts);
    return true;
}

bool CGeoMeshTetrahedron3d::fromTxtFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    // A missing file or one without tetrahedra is a failure here as for the
    // other readers; the list is then left as it was.
    if (!readText(path, text) || !readTetrahedronListText(text, pts))
        return false;
    m_tetrahedra = tetrahedraOf(pts);
    return true;
}

bool CGeoMeshTetrahedron3d::fromTopoFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    // This reader too delivers corner points in fours rather than indexes, so all three readers
    // share tetrahedraOf.
    if (!readText(path, text) || !readTetrahedronTopologyText(text, pts))
        return false;
    m_tetrahedra = tetrahedraOf(pts);
    return true;
}

} // namespace Vask
