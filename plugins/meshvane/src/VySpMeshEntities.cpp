// The mesh entities' fields, setters and record.
#include "VySpMeshEntities.h"

#include "QnDbFiler.h"
#include "VyDbCmColor.h"
#include "vyplat/Text.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The most items an array of the record may hold (the arrays count in int).
constexpr uint64_t kMaxItems = INT32_MAX / 2;

// The text cut to at most units - 1 UTF-16 units, a surrogate pair kept whole.
std::wstring bounded(const wchar_t* text, int units)
{
    std::u16string utf16 = vyplat::wideToUtf16(text ? std::wstring(text) : std::wstring());
    const size_t room = static_cast<size_t>(units - 1);
    if (utf16.size() > room) {
        utf16.resize(room);
        if (!utf16.empty() && utf16.back() >= 0xD800 && utf16.back() <= 0xDBFF)
            utf16.pop_back();
    }
    return vyplat::utf16ToWide(utf16);
}

void writeTextBytes(QnDbFiler* filer, const std::wstring& text, int bytes)
{
    std::string le = vyplat::wideToUtf16le(text);
    le.resize(static_cast<size_t>(bytes), '\0');
    filer->writeBytes(le.data(), static_cast<uint32_t>(bytes));
}

// The units up to the first zero unit of the field.
std::wstring readTextBytes(QnDbFiler* filer, int bytes)
{
    std::vector<char> raw(static_cast<size_t>(bytes), '\0');
    if (filer->readBytes(raw.data(), static_cast<uint32_t>(bytes)) != Ncad::eOk)
        return std::wstring();
    size_t units = 0;
    while (2 * units + 1 < raw.size() && (raw[2 * units] != 0 || raw[2 * units + 1] != 0))
        ++units;
    std::u16string utf16;
    for (size_t i = 0; i < units; ++i)
        utf16.push_back(static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                              static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    // A surrogate cut off at the field's end is dropped.
    if (!utf16.empty() && utf16.back() >= 0xD800 && utf16.back() <= 0xDBFF)
        utf16.pop_back();
    return vyplat::utf16ToWide(utf16);
}

bool readPoints(QnDbFiler* filer, std::vector<QnGePoint>& out)
{
    uint64_t count = 0;
    filer->readUInt64(&count);
    if (!filer->checkCount(count, 24, kMaxItems))
        return false;
    out.resize(static_cast<size_t>(count));
    for (QnGePoint& p : out)
        filer->readPoint3d(&p);
    return filer->filerStatus() == Ncad::eOk;
}

// Integers filed as UInt64 (sign-extended); a value outside int is refused.
bool readInts(QnDbFiler* filer, std::vector<int>& out)
{
    uint64_t count = 0;
    filer->readUInt64(&count);
    if (!filer->checkCount(count, 8, kMaxItems))
        return false;
    out.resize(static_cast<size_t>(count));
    for (int& v : out) {
        uint64_t raw = 0;
        filer->readUInt64(&raw);
        const int64_t value = static_cast<int64_t>(raw);
        if (value < INT_MIN || value > INT_MAX) {
            filer->setFilerStatus(Ncad::eInvalidInput);
            return false;
        }
        v = static_cast<int>(value);
    }
    return filer->filerStatus() == Ncad::eOk;
}

template <class T> void assign(WqArray<T>& array, const std::vector<T>& values)
{
    array.setLogicalLength(0);
    array.setLogicalLength(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        array[static_cast<int>(i)] = values[i];
}

template <class T> void copyArray(WqArray<T>& array, const WqArray<T>& from)
{
    array.setLogicalLength(0);
    array.append(from);
}

} // namespace

VyMeshvaneMesh::VyMeshvaneMesh() { setColor(VyDbCmColor(204, 204, 204), 1); }

VyMeshvaneMesh::~VyMeshvaneMesh() = default;

void VyMeshvaneMesh::copyMeshFields(const VyMeshvaneMesh& other)
{
    m_path = other.m_path;
    m_geomNum = other.m_geomNum;
    m_name = other.m_name;
    m_origin = other.m_origin;
    m_direction = other.m_direction;
    m_first = other.m_first;
    m_second = other.m_second;
    m_modelInfoSet = other.m_modelInfoSet;
    copyArray(m_vertices, other.m_vertices);
    copyArray(m_partCounts, other.m_partCounts);
    copyArray(m_normals, other.m_normals);
    copyArray(m_matrices, other.m_matrices);
    copyArray(m_indices, other.m_indices);
}

// ---- setters ----------------------------------------------------------------------

void VyMeshvaneMesh::SetModelInfo(const wchar_t* path)
{
    assertWriteEnabled();
    m_path = bounded(path, kPathUnits);
}

void VyMeshvaneMesh::SetModelInfo(const wchar_t* path, QnGePoint& origin, QnGeVector& direction,
                                  double first, double second)
{
    assertWriteEnabled();
    m_modelInfoSet = 1;
    m_path = bounded(path, kPathUnits);
    m_origin = origin;
    m_direction = direction;
    m_first = first;
    m_second = second;
}

void VyMeshvaneMesh::SetGeomNum(const wchar_t* text)
{
    assertWriteEnabled();
    m_geomNum = bounded(text, kGeomNumUnits);
}

int VyMeshvaneMesh::GeomNum() const
{
    const long value = std::wcstol(m_geomNum.c_str(), nullptr, 10);
    return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

void VyMeshvaneMesh::EntityName(const wchar_t* text)
{
    assertWriteEnabled();
    m_name = bounded(text, kNameUnits);
}

void VyMeshvaneMesh::PointArray(const WqArray<QnGePoint>& points)
{
    assertWriteEnabled();
    copyArray(m_vertices, points);
}

void VyMeshvaneMesh::SetNormals(const WqArray<QnGePoint>& normals)
{
    assertWriteEnabled();
    copyArray(m_normals, normals);
}

void VyMeshvaneMesh::SetParts(const WqArray<int>& vertexCounts, const WqArray<QnGeMatrix>& matrices)
{
    assertWriteEnabled();
    copyArray(m_partCounts, vertexCounts);
    copyArray(m_matrices, matrices);
}

void VyMeshvaneMesh::SetTriangleIndices(const WqArray<int>& indices)
{
    assertWriteEnabled();
    copyArray(m_indices, indices);
}

// ---- record -----------------------------------------------------------------------

Ncad::ErrorStatus VyMeshvaneMesh::fileOutFields(QnDbFiler* filer) const
{
    assertReadEnabled();
    const Ncad::ErrorStatus base = VyDbGouJian::fileOutFields(filer);
    if (base != Ncad::eOk)
        return base;
    filer->writeInt16(kRecordVersion);
    filer->writeUInt64(static_cast<uint64_t>(m_vertices.length()));
    for (int i = 0; i < m_vertices.length(); ++i)
        filer->writePoint3d(m_vertices[i]);
    filer->writeUInt64(static_cast<uint64_t>(m_normals.length()));
    for (int i = 0; i < m_normals.length(); ++i)
        filer->writePoint3d(m_normals[i]);
    filer->writeUInt64(static_cast<uint64_t>(m_partCounts.length()));
    for (int i = 0; i < m_partCounts.length(); ++i)
        filer->writeUInt64(static_cast<uint64_t>(static_cast<int64_t>(m_partCounts[i])));
    writeTextBytes(filer, m_geomNum, kFiledGeomNumBytes);
    writeTextBytes(filer, m_name, kFiledNameBytes);
    filer->writeUInt64(static_cast<uint64_t>(m_indices.length()));
    for (int i = 0; i < m_indices.length(); ++i)
        filer->writeUInt64(static_cast<uint64_t>(static_cast<int64_t>(m_indices[i])));
    filer->writeUInt64(static_cast<uint64_t>(m_matrices.length()));
    for (int i = 0; i < m_matrices.length(); ++i) {
        const double* values = m_matrices[i];
        for (int k = 0; k < 16; ++k)
            filer->writeDouble(values[k]);
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VyMeshvaneMesh::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    const Ncad::ErrorStatus base = VyDbGouJian::fileInFields(filer);
    if (base != Ncad::eOk)
        return base;
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (version > kRecordVersion)
        return Ncad::eMakeMeProxy;
    if (version <= 0)
        return filer->filerStatus();

    std::vector<QnGePoint> vertices, normals;
    std::vector<int> parts, indices;
    std::vector<QnGeMatrix> matrices;
    if (!readPoints(filer, vertices) || !readPoints(filer, normals) || !readInts(filer, parts))
        return filer->filerStatus();
    std::wstring geomNum = readTextBytes(filer, kFiledGeomNumBytes);
    std::wstring name = readTextBytes(filer, kFiledNameBytes);
    if (version >= 2 && !readInts(filer, indices))
        return filer->filerStatus();
    if (version >= 3) {
        uint64_t count = 0;
        filer->readUInt64(&count);
        if (!filer->checkCount(count, 16 * 8, kMaxItems))
            return filer->filerStatus();
        matrices.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            double values[16] = {};
            for (double& v : values)
                filer->readDouble(&v);
            matrices.emplace_back(values, 16, QnGeContext::gMatrixForm);
        }
    }
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // Part counts must lie within the vertices: the drawing walks them.
    int64_t partVertices = 0;
    for (int count : parts) {
        if (count < 0)
            return Ncad::eInvalidInput;
        partVertices += count;
    }
    if (partVertices > static_cast<int64_t>(vertices.size()))
        return Ncad::eInvalidInput;

    assign(m_vertices, vertices);
    assign(m_normals, normals);
    assign(m_partCounts, parts);
    assign(m_indices, indices);
    assign(m_matrices, matrices);
    m_geomNum = std::move(geomNum);
    m_name = std::move(name);
    m_path.clear();
    return filer->filerStatus();
}
