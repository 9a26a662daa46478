// Readers of STL files (the kernel's own and those of other programs) and the
// byte layout of the kernel's binary STL header.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include "vyplat/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vask {

// The 30 bytes that open a binary STL written by the kernel: "Create By ",
// the product name in GBK and one zero byte. The colour word follows.
STRANDEL_API const unsigned char* binaryStlSignature();
constexpr size_t kBinaryStlSignatureSize = 30;

// ASCII or binary STL: lists emptied first, then three points per triangle
// and one normal per facet; `colour` is written only for a binary STL that
// carries the kernel's signature. False for a missing or unreadable file, a
// file that is neither "solid"-led text with vertices nor a complete binary
// STL (a binary face count the file cannot hold is refused).
STRANDEL_API bool readStlFile(const CString& path, std::vector<CGeoPoint3d>& points,
                              std::vector<CGeoVector3d>& normals, uint32_t& colour);
STRANDEL_API bool readAsciiStl(const CString& path, std::vector<CGeoPoint3d>& points,
                               std::vector<CGeoVector3d>& normals);
STRANDEL_API bool readBinaryStl(const CString& path, std::vector<CGeoPoint3d>& points,
                                std::vector<CGeoVector3d>& normals, uint32_t& colour);
// The same over bytes in memory.
STRANDEL_API bool readStlBytes(const char* data, size_t size, std::vector<CGeoPoint3d>& points,
                               std::vector<CGeoVector3d>& normals, uint32_t& colour);

// Outcome of readStlMesh.
enum class StlReadStatus : int32_t {
    eOk = 0,
    eFileMissing = 1,    // no such file
    eFileUnreadable = 2, // the file could not be opened or read
    eNotStl = 3,         // neither ASCII nor a complete binary STL
    eNoTriangles = 4,    // an STL without a single triangle
};

// A triangle mesh read from STL for import: points shared where their
// coordinates are identical, three point indexes per triangle in file order,
// and the colour word when the file carries the kernel's signature.
struct STRANDEL_API StlMeshData {
    std::vector<CGeoPoint3d> points;
    std::vector<int32_t> triangles;
    bool hasColour = false;
    uint32_t colour = 0; // 0x00BBGGRR
};

// Reads an ASCII or binary STL file into `out` (emptied first).
STRANDEL_API StlReadStatus readStlMesh(const CString& path, StlMeshData& out);

// Readers of the kernel's text mesh files over bytes in memory (what the
// file operations use): a triangle-list file (nine comma-separated numbers
// per line) and a topology file (point count, points, triangle count, index
// triples), or a triangle list given to the topology reader. False when the
// text holds no triangle or is neither kind. A topology triangle whose
// indexes name one point twice is left out; `repeated` receives how many.
STRANDEL_API bool readTriangleListText(const std::string& text, std::vector<CGeoPoint3d>& points);
STRANDEL_API bool readTopologyText(const std::string& text, std::vector<CGeoPoint3d>& points,
                                   size_t* repeated = nullptr);
// The same for tetrahedra, four points each: a tetrahedron-list file (twelve
// comma-separated numbers per line), and a topology file with index
// quadruples or a tetrahedron list given to the topology reader (true for
// either kind, also without any tetrahedron; false for any other first line).
STRANDEL_API bool readTetrahedronListText(const std::string& text,
                                          std::vector<CGeoPoint3d>& points);
STRANDEL_API bool readTetrahedronTopologyText(const std::string& text,
                                              std::vector<CGeoPoint3d>& points);
// A text STL read in groups of four lines, each group starting at a line
// with "vertex" after its first character; a line of the group that is not
// four blank-separated fields gives the origin. False without any group.
STRANDEL_API bool readTetrahedronStlText(const std::string& text, std::vector<CGeoPoint3d>& points);

} // namespace Vask
