#pragma once
// The element geometry writer: one published entity's triangle meshes and
// outlines become OpenCTM meshes of the current geometry file, materials of
// the package and one element record of the geometry group. Callers fill the
// plain descriptions below from their entities.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "PackageWriter.h"

// Row-major 4x4 matrix, translation in the last column.
using PackageMatrix = std::array<double, 16>;
PackageMatrix PackageIdentity();
PackageMatrix PackageMultiply(const PackageMatrix& a, const PackageMatrix& b);

struct PackageTriMesh {
    std::vector<double> vertices;      // x, y, z per vertex
    std::vector<uint32_t> faces;       // three vertex indices per triangle
    std::vector<double> normals;       // x, y, z per normal
    std::vector<uint32_t> normalFaces; // three normal indices per triangle
    PackageMatrix placement = PackageIdentity();
    uint8_t red = 255, green = 255, blue = 255;
    uint16_t shininess = 0;
    uint16_t transparency = 0; // percent; 0xFFFF counts as 0
    // Texture unit, when the mesh has one: its coordinates (u, v pairs) and,
    // optionally, three coordinate indices per triangle.
    bool hasTextureUnit = false;
    std::vector<double> texCoords;
    std::vector<uint32_t> texFaces;
    std::string textureName;  // ANSI file name of the image; empty when the image is missing
    std::string textureBytes; // the image file's bytes, saved to the package's images
};

struct PackageOutline {
    std::vector<double> points; // x, y, z; taken in pairs
    PackageMatrix matrix = PackageIdentity();
};

struct PackageEntity {
    std::string guid;     // ANSI
    std::string typeCode; // ANSI
    PackageMatrix entityMatrix = PackageIdentity();
    std::vector<PackageTriMesh> meshes;
    std::vector<PackageOutline> outlines;
};

// Writes one entity into geometry file `fileName`; appends its element record
// (null when nothing was stored) to group["Eles"]. Only meshes that were
// stored take a context index from `counter` and add to `meshBytes`. With
// `cim` the entity matrix is the identity. Vertices are written relative to a
// local origin that the placement text carries, so survey coordinates keep
// their precision in 32-bit floats. Answers the first failure; a refused mesh
// does not stop the rest. `offset` goes before every placement (the
// per-layer publish writes its geometry relative to the model's centre).
PackageStatus WriteElementGeometry(CqnPublishVNP& writer, const PackageEntity& entity,
                                   const std::string& fileName, Json::Value& group,
                                   uint32_t& counter, int64_t& meshBytes, bool cim = false,
                                   const PackageMatrix& offset = PackageIdentity());

// The placement text: 16 values "%lf" joined by ",", the matrix row by row
// (translation at the 4th, 8th and 12th place), which is the framework's
// row-vector matrix column by column, as "Basematrix" holds its numbers.
std::string PackageMatrixText(const PackageMatrix& rowMajor);
// Reads a placement text back (row-major); false when it is malformed.
bool ParsePackageMatrixText(const std::string& text, PackageMatrix& rowMajor);
// The vertices of a loaded mesh placed by a placement text, in doubles.
bool PackageMeshWorldVertices(const void* ctmContext, const std::string& placementText,
                              std::vector<double>& out);
