/*
 * Turns the triangle meshes and line outlines of an entity into 32-bit float meshes, each with a
 * placement matrix as text that puts it back in model coordinates. Every mesh passes the same
 * stages: its input is checked, its points are moved near zero, the writer takes it, and only then
 * is its sub-element recorded. The running counter and byte estimate belong to the caller and move
 * only for accepted meshes, so recorded indices match the positions in the geometry file. Reading
 * a placement back and applying it to a loaded mesh is the reverse path.
 */
#include "ElementGeometry.h"

#include <openctm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

PackageMatrix PackageIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// With column vectors the product applies b first, then a. The sums accumulate into r, so it has
// to start at zero. Translations of 10 and 5 along x give r[3] = 1 * 5 + 10 * 1 = 15.
PackageMatrix PackageMultiply(const PackageMatrix& a, const PackageMatrix& b)
{
    PackageMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}

std::string PackageMatrixText(const PackageMatrix& m)
{
    // No fixed buffer: a far placement gives a long text.
    std::string text;
    for (int i = 0; i < 16; ++i) {
        // The framework's matrix (rows act on row vectors) transposed, in
        // storage order: this matrix row by row, the translation 4th, 8th
        // and 12th.
        if (i)
            text += ',';
        // "%lf" keeps six decimals, so finer parts of a matrix element are lost. The decimal sign
        // must be a point, since the parser splits the text at commas.
        text += vyplat::c_format("%lf", m[i]);
    }
    return text;
}

bool ParsePackageMatrixText(const std::string& text, PackageMatrix& m)
{
    const char* p = text.c_str();
    PackageMatrix r{};
    for (int i = 0; i < 16; ++i) {
        char* end = nullptr;
        const double v = vyplat::c_strtod(p, &end);
        // strtod also accepts "inf" and "nan", which would spoil every vertex placed by the
        // matrix. The output m is assigned only after the whole text has passed.
        if (end == p || !std::isfinite(v))
            return false;
        r[i] = v;
        p = end;
        if (i < 15) {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    if (*p)
        return false;
    m = r;
    return true;
}

bool PackageMeshWorldVertices(const void* ctmContext, const std::string& placementText,
                              std::vector<double>& out)
{
    PackageMatrix m;
    if (!ctmContext || !ParsePackageMatrixText(placementText, m))
        return false;
    CTMcontext context = static_cast<CTMcontext>(const_cast<void*>(ctmContext));
    const CTMuint count = ctmGetInteger(context, CTM_VERTEX_COUNT);
    const CTMfloat* v = ctmGetFloatArray(context, CTM_VERTICES);
    if (!v && count)
        return false;
    out.resize(size_t(count) * 3);
    // The sum is formed in doubles, so a small float offset survives a large translation: 1.5 with
    // a translation of 500000 gives 500001.5. The bottom row is taken as 0, 0, 0, 1 and not read.
    for (CTMuint i = 0; i < count; ++i)
        for (int r = 0; r < 3; ++r)
            out[i * 3 + r] = m[r * 4] * v[i * 3] + m[r * 4 + 1] * v[i * 3 + 1] +
                             m[r * 4 + 2] * v[i * 3 + 2] + m[r * 4 + 3];
    return true;
}

namespace {

// Coordinates of smaller size than this are written as they are: a 32-bit
// float holds them to 0.12 mm.
constexpr double kWrittenAsTheyAre = 4096.0;

// A translation to the middle of the bounding box, so the vertices written in
// 32-bit floats stay small. An axis whose coordinates are small already keeps
// them: taken relative to a middle they would carry bits of precision no
// drawing needs, and those compress worse.
PackageMatrix localOrigin(const std::vector<double>& xyz, std::array<double, 3>& origin)
{
    origin = {0, 0, 0};
    if (xyz.empty())
        return PackageIdentity();
    for (int c = 0; c < 3; ++c) {
        double lo = xyz[c], hi = xyz[c];
        for (size_t i = c; i < xyz.size(); i += 3) {
            lo = std::min(lo, xyz[i]);
            hi = std::max(hi, xyz[i]);
        }
        // Decided per axis. An x range of 500000 to 500011 gets the origin 500006 and is stored as
        // -6 to 5; a z range of 10 to 20 keeps the origin 0. The origin is a whole number, which
        // the six decimals of the placement text hold exactly.
        if (std::max(std::fabs(lo), std::fabs(hi)) >= kWrittenAsTheyAre)
            origin[c] = std::round((lo + hi) / 2);
    }
    PackageMatrix t = PackageIdentity();
    t[3] = origin[0];
    t[7] = origin[1];
    t[11] = origin[2];
    return t;
}

std::string subElementId(const std::string& fileName, uint32_t index, int kind)
{
    return fileName + "-" + std::to_string(index) + "-" + std::to_string(kind);
}

Json::Value subElement(const std::string& mid, const std::string& trs, const std::string& typeCode)
{
    Json::Value record(Json::objectValue);
    record["Mid"] = mid;
    record["Trs"].append(trs);
    record["Etp"] = vyplat::wideToUtf8(vyplat::ansiToWide(typeCode));
    record["Stp"] = "";
    return record;
}

// The texture's file name as one bare component of the images folder.
std::string bareImageName(const std::string& name)
{
    const std::wstring wide = vyplat::fileNamePart(vyplat::ansiToWide(name));
    if (wide.empty() || wide == L"." || wide == L".." || wide.find(L'\\') != std::wstring::npos)
        return std::string();
    return vyplat::wideToAnsi(wide);
}

// Gives every triangle corner a vertex of its own, because positions, normals and texture
// coordinates may each have their own index list while OpenCTM has one index per corner. A cube of
// 8 vertices and 12 triangles is written with 36 vertices.
PackageStatus writeTriMesh(CqnPublishVNP& writer, const PackageTriMesh& mesh,
                           const PackageMatrix& placement, const PackageMatrix& offset,
                           const PackageEntity& entity, const std::string& fileName,
                           Json::Value& element, uint32_t& counter, int64_t& meshBytes)
{
    const size_t vertexCount = mesh.vertices.size() / 3;
    const size_t t = mesh.faces.size() / 3;
    const size_t v = t * 3;
    // The upper limit keeps 3 * t within 32 bits, as the vertex count and indices are narrowed to
    // uint32_t below.
    if (t == 0 || t > 0x3FFFFFFF)
        return PackageStatus::eBadMesh;
    for (uint32_t index : mesh.faces)
        if (index >= vertexCount)
            return PackageStatus::eBadMesh;
    std::array<double, 3> origin;
    std::vector<double> corners(v * 3);
    for (size_t k = 0; k < v; ++k)
        for (int c = 0; c < 3; ++c)
            corners[k * 3 + c] = mesh.vertices[size_t(mesh.faces[k]) * 3 + c];
    const PackageMatrix shift = localOrigin(corners, origin);
    std::vector<float> vertices(v * 3);
    // Subtracted in double before narrowing: near 500000 a float has steps of 1/32, so narrowing
    // first would already have lost the detail.
    for (size_t k = 0; k < v * 3; ++k)
        vertices[k] = float(corners[k] - origin[k % 3]);
    std::vector<uint32_t> indices(v);
    for (size_t k = 0; k < v; ++k)
        indices[k] = uint32_t(k);

    std::vector<float> normals;
    // Normals are optional: without one index per corner, or with a single index out of range, the
    // mesh is written with none at all.
    if (mesh.normalFaces.size() == mesh.faces.size()) {
        const size_t normalCount = mesh.normals.size() / 3;
        normals.resize(v * 3);
        for (size_t k = 0; k < v && !normals.empty(); ++k) {
            if (mesh.normalFaces[k] >= normalCount) {
                normals.clear();
                break;
            }
            for (int c = 0; c < 3; ++c)
                normals[k * 3 + c] = float(mesh.normals[size_t(mesh.normalFaces[k]) * 3 + c]);
        }
    }

    std::vector<float> uv;
    std::string image;
    if (mesh.hasTextureUnit) {
        uv.assign(v * 2, 0.0f);
        const size_t pairs = mesh.texCoords.size() / 2;
        auto take = [&](size_t k, size_t pair) {
            if (pair < pairs) {
                uv[k * 2] = float(mesh.texCoords[pair * 2]);
                uv[k * 2 + 1] = float(mesh.texCoords[pair * 2 + 1]);
            }
        };
        // For 4 vertices and 2 triangles (v = 6), 4 pairs are looked up through the faces and 6
        // pairs are taken corner by corner. A pair that does not exist leaves the corner at (0,
        // 0).
        for (size_t k = 0; k < v; ++k) {
            if (mesh.texFaces.size() == mesh.faces.size())
                take(k, mesh.texFaces[k]); // own coordinate triangles
            else if (pairs == vertexCount && pairs != v)
                take(k, mesh.faces[k]); // one pair per vertex: through the faces
            else
                take(k, k); // one pair per corner
        }
        if (!mesh.textureName.empty()) {
            image = bareImageName(mesh.textureName);
            // A picture that cannot be saved does not fail the mesh; it goes on without an image
            // name.
            if (!image.empty() &&
                !vyplat::writeFileAtomically(writer.imagesFolder + vyplat::ansiToWide(image),
                                             mesh.textureBytes))
                image.clear();
        }
    }

    const PackageStatus status = writer.WriteCtmMesh(
        fileName, uint32_t(v), vertices.data(), indices.data(), uint32_t(t),
        normals.empty() ? nullptr : normals.data(), uv.empty() ? nullptr : uv.data(), image);
    if (status != PackageStatus::eOk)
        return status;

    char colour[8];
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", mesh.red, mesh.green, mesh.blue);
    const unsigned transparency = mesh.transparency == 0xFFFF ? 0u : mesh.transparency;
    const std::string mid = writer.RegisterMaterial(
        colour, image, mesh.shininess, float(1.0 - transparency / 100.0), 0, 0, 0, 0, 0);
    element["Id"] = vyplat::wideToUtf8(vyplat::ansiToWide(entity.guid));
    // Read from the right: shift undoes the local origin, placement puts the mesh in the model,
    // and offset comes last. The counter advances only here, after the writer accepted the mesh.
    element["Subcid"][subElementId(fileName, counter++, 0)] = subElement(
        mid, PackageMatrixText(PackageMultiply(offset, PackageMultiply(placement, shift))),
        entity.typeCode);
    // An estimate before compression, without texture coordinates: one triangle with normals
    // counts 36 + 12 + 36 = 84 bytes.
    meshBytes += int64_t(12) * int64_t(v) + int64_t(12) * int64_t(t) +
                 (normals.empty() ? 0 : int64_t(12) * v);
    return PackageStatus::eOk;
}

PackageStatus writeOutline(CqnPublishVNP& writer, const PackageOutline& outline,
                           const PackageMatrix& entityMatrix, const PackageMatrix& offset,
                           const PackageEntity& entity, const std::string& fileName,
                           Json::Value& element, uint32_t& counter, int64_t& meshBytes)
{
    // Six numbers make one segment and a remainder is dropped, so a line through A, B and C has to
    // come as A, B, B, C.
    const size_t s = outline.points.size() / 6;
    if (s == 0)
        return PackageStatus::eBadMesh;
    std::vector<double> points(outline.points.begin(), outline.points.begin() + long(s * 6));
    std::array<double, 3> origin;
    const PackageMatrix shift = localOrigin(points, origin);
    std::vector<float> vertices(s * 6);
    for (size_t k = 0; k < s * 6; ++k)
        vertices[k] = float(points[k] - origin[k % 3]);
    std::vector<uint32_t> indices(s * 3);
    // A segment is stored as a triangle with its end point repeated, since OpenCTM holds only
    // triangles; segment 1 becomes 2, 3, 3.
    for (size_t i = 0; i < s; ++i) {
        indices[i * 3] = uint32_t(2 * i);
        indices[i * 3 + 1] = indices[i * 3 + 2] = uint32_t(2 * i + 1);
    }
    const PackageStatus status =
        writer.WriteCtmMesh(fileName, uint32_t(s * 2), vertices.data(), indices.data(), uint32_t(s),
                            nullptr, nullptr, std::string());
    if (status != PackageStatus::eOk)
        return status;
    const PackageMatrix placement = PackageMultiply(
        offset, PackageMultiply(PackageMultiply(outline.matrix, entityMatrix), shift));
    element["Subcid"][subElementId(fileName, counter++, 1)] =
        subElement("", PackageMatrixText(placement), entity.typeCode);
    meshBytes += int64_t(32) * int64_t(s * 2) + int64_t(12) * int64_t(s);
    return PackageStatus::eOk;
}

} // namespace

PackageStatus WriteElementGeometry(CqnPublishVNP& writer, const PackageEntity& entity,
                                   const std::string& fileName, Json::Value& group,
                                   uint32_t& counter, int64_t& meshBytes, bool cim,
                                   const PackageMatrix& offset)
{
    const PackageMatrix entityMatrix = cim ? PackageIdentity() : entity.entityMatrix;
    Json::Value element;
    PackageStatus first = PackageStatus::eOk;
    // Keeps the first failure while the loops go on. Outlines follow the meshes on the same
    // counter: from 4, two stored meshes and one outline take 4, 5 and 6.
    auto note = [&](PackageStatus s) {
        if (first == PackageStatus::eOk && s != PackageStatus::eOk)
            first = s;
    };
    for (const PackageTriMesh& mesh : entity.meshes)
        note(writeTriMesh(writer, mesh,
                          cim ? mesh.placement : PackageMultiply(mesh.placement, entityMatrix),
                          offset, entity, fileName, element, counter, meshBytes));
    for (const PackageOutline& outline : entity.outlines)
        note(writeOutline(writer, outline, entityMatrix, offset, entity, fileName, element, counter,
                          meshBytes));
    group["Eles"].append(element);
    return first;
}
