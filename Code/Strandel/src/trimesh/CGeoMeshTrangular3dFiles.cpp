// The triangle mesh's files: ASCII and binary STL, 3dFace, topology and
// triangle-list files.
#include "CGeoMeshTrangular3d.h"

#include "GeoMeshFile.h"
#include "MeshFileIo.h"

#include <cstring>

namespace Vask {

using namespace meshfile;

// Writes a mesh's triangles to STL, 3dFace and topology files and rebuilds a mesh from STL,
// triangle-list or topology files. Exporters open a FileWriter or hand over to writeTopologyFile,
// and the result of commit() or of that call is what the caller gets, since single writes are not
// checked here. Both STL exporters write the corners as m_faces holds them, while the 3dFace and
// topology ones pass m_matrix to placedTopology first. Importers gather a flat point list, take
// each three consecutive points as a triangle and install the result through set(), whose failure
// fails the import.
bool CGeoMeshTrangular3d::exportFile(const CString& path) const
{
    FileWriter w(path);
    if (!w.ok())
        return false;
    w.line("solid Strandel2.1");
    for (const CGeoTriangleFace& f : m_faces) {
        w.put("  facet normal ");
        w.triple(CGeoPoint3d(f.normal().x, f.normal().y, f.normal().z), ' ');
        w.put("\r\n     outer loop\r\n");
        for (unsigned k = 0; k < 3; ++k) {
            w.put("      vertex ");
            w.triple(f[k], ' ');
            w.put("\r\n");
        }
        w.put("     endloop\r\n  endfacet\r\n");
    }
    w.line("endsolid");
    return w.commit();
}

bool CGeoMeshTrangular3d::exportBinaryFile(const CString& path, uint32_t colour) const
{
    // The count field has 32 bits, so a larger mesh is refused before the file is opened.
    if (m_faces.size() > 0xFFFFFFFFull)
        return false;
    FileWriter w(path);
    if (!w.ok())
        return false;
    // 80 header bytes plus the 4-byte face count. The signature is copied first, so the fields
    // written after it win where they overlap: colour at 30 to 33, version at 34 to 51, count at
    // 80 to 83.
    char header[84] = {};
    std::memcpy(header, binaryStlSignature(), kBinaryStlSignatureSize);
    putU32(header + 30, colour);
    // "算法库2, 1, 9, 173" in GBK, then zeros up to the count.
    static const unsigned char kVersion[18] = {0xcb, 0xe3, 0xb7, 0xa8, 0xbf, 0xe2,
                                               0x32, 0x2c, 0x20, 0x31, 0x2c, 0x20,
                                               0x39, 0x2c, 0x20, 0x31, 0x37, 0x33};
    std::memcpy(header + 34, kVersion, sizeof kVersion);
    putU32(header + 80, static_cast<uint32_t>(m_faces.size()));
    w.put(header, sizeof header);
    // Reused for each face: 12 bytes of normal, 36 of corners and 2 trailing bytes that stay zero.
    // For k = 2 the corner fills bytes 36 to 47.
    char rec[50] = {};
    for (const CGeoTriangleFace& f : m_faces) {
        putFloat(rec, f.normal().x);
        putFloat(rec + 4, f.normal().y);
        putFloat(rec + 8, f.normal().z);
        for (unsigned k = 0; k < 3; ++k) {
            putFloat(rec + 12 + 12 * k, f[k].x);
            putFloat(rec + 16 + 12 * k, f[k].y);
            putFloat(rec + 20 + 12 * k, f[k].z);
        }
        w.put(rec, sizeof rec);
    }
    return w.commit();
}

bool CGeoMeshTrangular3d::export3dFaceFile(const CString& path) const
{
    const CGeoTriangleTopology topo = placedTopology(topology(), m_matrix);
    FileWriter w(path);
    if (!w.ok())
        return false;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    for (const std::vector<int>& l : topo.indexs()) {
        // A 3dFace is written from exactly three corners; index lists of another length are left
        // out without failing the export.
        if (l.size() != 3)
            continue;
        write3dFace(w, pts[static_cast<size_t>(l[0])], pts[static_cast<size_t>(l[1])],
                    pts[static_cast<size_t>(l[2])]);
    }
    return w.commit();
}

bool CGeoMeshTrangular3d::export3dTopoFile(const CString& path) const
{
    return writeTopologyFile(path, placedTopology(topology(), m_matrix), ',', 3);
}

bool CGeoMeshTrangular3d::fromStlFile(const CString& path)
{
    if (!fileExists(path))
        return false;
    std::vector<CGeoPoint3d> pts;
    std::vector<CGeoVector3d> normals;
    uint32_t colour = 0;
    if (!readStlFile(path, pts, normals, colour) || pts.size() < 3)
        return false;
    // Integer division drops an incomplete last triangle: 7 points give 2 faces.
    const size_t n = pts.size() / 3;
    std::vector<CGeoTriangleFace> faces(n);
    // Normals are matched to faces by index, so they count only when there is one per face.
    const bool useNormals = normals.size() == n;
    const double tol = CGeoContext::gTol.equalVector();
    for (size_t i = 0; i < n; ++i) {
        faces[i] = CGeoTriangleFace(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
        // The normal computed from the corners stays when the file's agrees within the tolerance;
        // otherwise the file's normal replaces it on the face and its three corners.
        if (useNormals && !((faces[i].normal() - normals[i]).length() < tol)) {
            const CGeoVector3d corners[3] = {normals[i], normals[i], normals[i]};
            faces[i].setAllNormals(corners, normals[i]);
        }
    }
    return set(std::move(faces), true);
}

// Unlike the overload without a colour, this one ignores the normals read from the file.
bool CGeoMeshTrangular3d::fromStlFile(const CString& path, uint32_t& colour)
{
    if (!fileExists(path))
        return false;
    std::vector<CGeoPoint3d> pts;
    std::vector<CGeoVector3d> normals;
    // Works on a copy, so the caller's colour changes only once set() has accepted the faces.
    uint32_t read = colour;
    if (!readStlFile(path, pts, normals, read) || pts.size() < 3)
        return false;
    std::vector<CGeoTriangleFace> faces(pts.size() / 3);
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = CGeoTriangle3d(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
    if (!set(std::move(faces), true))
        return false;
    colour = read;
    return true;
}

bool CGeoMeshTrangular3d::fromTxtFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    if (!readText(path, text) || !readTriangleListText(text, pts))
        return false;
    std::vector<CGeoTriangle3d> tris;
    // Adding 2 to i, rather than subtracting from size(), keeps the unsigned test right for lists
    // shorter than three points.
    for (size_t i = 0; i + 2 < pts.size(); i += 3)
        tris.emplace_back(pts[i], pts[i + 1], pts[i + 2]);
    return set(tris, true);
}

bool CGeoMeshTrangular3d::fromTopoFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    size_t repeated = 0;
    if (!readText(path, text) || !readTopologyText(text, pts, &repeated))
        return false;
    std::vector<CGeoTriangle3d> tris;
    for (size_t i = 0; i + 2 < pts.size(); i += 3)
        tris.emplace_back(pts[i], pts[i + 1], pts[i + 2]);
    if (!set(tris, true))
        return false;
    // Repeats do not fail the load: the message goes into m_status and the method still returns
    // true.
    if (repeated > 0)
        setLastError(m_status, droppedFacesText(repeated));
    return true;
}

} // namespace Vask
