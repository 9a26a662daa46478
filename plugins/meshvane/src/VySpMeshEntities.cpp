// The mesh entities' fields, setters and record.
#include "VySpMeshEntities.h"

#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "QnDbVybFiler.h"
#include "VyDbCmColor.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <climits>
#include <typeinfo>
#include <cstdlib>
#include <cstring>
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

// The binary filers encode numbers as little-endian bytes through the same
// byte stream as writeBytes, so on a little-endian machine a run of values
// laid out in memory is byte for byte what the calls per value write. The
// memory filer every record passes through lends its own bytes, so the values
// go straight into the record and out of it; the file filer takes a run at a
// time through a buffer; other filers get one call per value.
QnDbFileMemFiler* memoryFiler(QnDbFiler* filer)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The memory filer itself only: a class derived from it may file bytes
    // its own way.
    return filer && typeid(*filer) == typeid(QnDbFileMemFiler)
               ? static_cast<QnDbFileMemFiler*>(filer)
               : nullptr;
#else
    (void)filer;
    return nullptr;
#endif
}

bool takesRuns(QnDbFiler* filer)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return dynamic_cast<QnDbVybFiler*>(filer) != nullptr;
#else
    (void)filer;
    return false;
#endif
}

// Items per run: 192 KiB of points or 64 KiB of 64-bit integers.
constexpr size_t kRun = 8192;

// Writes n items of `size` bytes each, fill(bytes, first, count) laying out
// `count` items from item `first`. False (nothing written) when the filer
// takes values one at a time.
template <class Fill> bool writeRuns(QnDbFiler* filer, size_t n, size_t size, Fill fill)
{
    QnDbFileMemFiler* mem = memoryFiler(filer);
    if (!mem && !takesRuns(filer))
        return false;
    std::vector<uint8_t> buffer(mem ? 0 : size * std::min(kRun, n));
    for (size_t at = 0; at < n;) {
        const size_t k = std::min(n - at, kRun);
        uint8_t* bytes = mem ? mem->writeInPlace(k * size) : buffer.data();
        if (!bytes)
            return true; // the filer has failed
        fill(bytes, at, k);
        if (!mem)
            filer->writeBytes(bytes, static_cast<uint32_t>(k * size));
        at += k;
    }
    return true;
}

// Reads n items of `size` bytes each, take(bytes, first, count) taking
// `count` items from item `first`; take answers false to stop. False when
// the filer gives values one at a time (nothing read); otherwise whether
// every item was read and taken.
template <class Take> bool readRuns(QnDbFiler* filer, size_t n, size_t size, Take take, bool& done)
{
    QnDbFileMemFiler* mem = memoryFiler(filer);
    if (!mem && !takesRuns(filer))
        return false;
    done = false;
    std::vector<uint8_t> buffer(mem ? 0 : size * std::min(kRun, n));
    for (size_t at = 0; at < n;) {
        const size_t k = std::min(n - at, kRun);
        const uint8_t* bytes = nullptr;
        if (mem) {
            bytes = mem->readInPlace(k * size);
        } else if (filer->readBytes(buffer.data(), static_cast<uint32_t>(k * size)) == Ncad::eOk) {
            bytes = buffer.data();
        }
        if (!bytes || !take(bytes, at, k))
            return true;
        at += k;
    }
    done = filer->filerStatus() == Ncad::eOk;
    return true;
}

void writePoints(QnDbFiler* filer, const WqArray<QnGePoint>& points)
{
    const int n = points.length();
    filer->writeUInt64(static_cast<uint64_t>(n));
    const QnGePoint* p = points.asArrayPtr();
    if (writeRuns(filer, static_cast<size_t>(n), 24, [p](uint8_t* out, size_t at, size_t k) {
            for (size_t i = 0; i < k; ++i) {
                const QnGePoint& q = p[at + i];
                const double xyz[3] = {q.x, q.y, q.z};
                std::memcpy(out + 24 * i, xyz, 24);
            }
        }))
        return;
    for (int i = 0; i < n; ++i)
        filer->writePoint3d(points[i]);
}

// Integers filed as UInt64 (sign-extended).
void writeInts(QnDbFiler* filer, const WqArray<int>& values)
{
    const int n = values.length();
    filer->writeUInt64(static_cast<uint64_t>(n));
    const int* v = values.asArrayPtr();
    if (writeRuns(filer, static_cast<size_t>(n), 8, [v](uint8_t* out, size_t at, size_t k) {
            for (size_t i = 0; i < k; ++i) {
                const int64_t wide = v[at + i];
                std::memcpy(out + 8 * i, &wide, 8);
            }
        }))
        return;
    for (int i = 0; i < n; ++i)
        filer->writeUInt64(static_cast<uint64_t>(static_cast<int64_t>(values[i])));
}

// Reads an array's UInt64 count and sizes the array to it; false (the filer
// failed) when the data left cannot hold that many items or memory lacks.
template <class T> bool readCount(QnDbFiler* filer, WqArray<T>& out, uint64_t itemBytes)
{
    uint64_t count = 0;
    filer->readUInt64(&count);
    if (!filer->checkCount(count, itemBytes, kMaxItems))
        return false;
    out.setLogicalLength(static_cast<int>(count));
    if (static_cast<uint64_t>(out.length()) != count) {
        filer->setFilerStatus(Ncad::eStreamTooLarge);
        return false;
    }
    return true;
}

bool readPoints(QnDbFiler* filer, WqArray<QnGePoint>& out)
{
    if (!readCount(filer, out, 24))
        return false;
    const size_t count = static_cast<size_t>(out.length());
    QnGePoint* p = out.asArrayPtr();
    bool done = false;
    if (readRuns(
            filer, count, 24,
            [p](const uint8_t* in, size_t at, size_t k) {
                for (size_t i = 0; i < k; ++i) {
                    double xyz[3];
                    std::memcpy(xyz, in + 24 * i, 24);
                    p[at + i].set(xyz[0], xyz[1], xyz[2]);
                }
                return true;
            },
            done))
        return done;
    for (int i = 0; i < out.length(); ++i)
        filer->readPoint3d(&out[i]);
    return filer->filerStatus() == Ncad::eOk;
}

// Integers filed as UInt64 (sign-extended); a value outside int is refused.
bool readInts(QnDbFiler* filer, WqArray<int>& out)
{
    if (!readCount(filer, out, 8))
        return false;
    const size_t count = static_cast<size_t>(out.length());
    int* v = out.asArrayPtr();
    bool done = false;
    if (readRuns(
            filer, count, 8,
            [filer, v](const uint8_t* in, size_t at, size_t k) {
                // Checked a run at a time without a branch per value: a value
                // lies within int exactly when value + 2^31 fits 32 bits. The
                // array is the caller's staging copy, so values taken before
                // a bad one are dropped with it.
                uint64_t outside = 0;
                for (size_t i = 0; i < k; ++i) {
                    int64_t value;
                    std::memcpy(&value, in + 8 * i, 8);
                    outside |= (static_cast<uint64_t>(value) + 0x80000000u) >> 32;
                    v[at + i] = static_cast<int>(value);
                }
                if (outside != 0) {
                    filer->setFilerStatus(Ncad::eInvalidInput);
                    return false;
                }
                return true;
            },
            done))
        return done;
    for (int i = 0; i < out.length(); ++i) {
        uint64_t raw = 0;
        filer->readUInt64(&raw);
        const int64_t value = static_cast<int64_t>(raw);
        if (value < INT_MIN || value > INT_MAX) {
            filer->setFilerStatus(Ncad::eInvalidInput);
            return false;
        }
        out[i] = static_cast<int>(value);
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
    writePoints(filer, m_vertices);
    writePoints(filer, m_normals);
    writeInts(filer, m_partCounts);
    writeTextBytes(filer, m_geomNum, kFiledGeomNumBytes);
    writeTextBytes(filer, m_name, kFiledNameBytes);
    writeInts(filer, m_indices);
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

    // Read aside, so a refused record leaves the entity as it was.
    WqArray<QnGePoint> vertices, normals;
    WqArray<int> parts, indices;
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
    for (int i = 0; i < parts.length(); ++i) {
        const int count = parts[i];
        if (count < 0)
            return Ncad::eInvalidInput;
        partVertices += count;
    }
    if (partVertices > static_cast<int64_t>(vertices.length()))
        return Ncad::eInvalidInput;

    m_vertices.swap(vertices);
    m_normals.swap(normals);
    m_partCounts.swap(parts);
    m_indices.swap(indices);
    assign(m_matrices, matrices);
    m_geomNum = std::move(geomNum);
    m_name = std::move(name);
    m_path.clear();
    return filer->filerStatus();
}
