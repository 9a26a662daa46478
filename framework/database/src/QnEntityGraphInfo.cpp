// Geometry pools of an entity as the graphics scene shows it.
#include "QnEntityGraphInfo.h"

#include <cwchar>

#include "VyMeshBuild.h"

namespace {

// Where slice n (from 1) of a pool of poolLength entries lies, by a count
// array: it starts at the sum of the first n - 1 counts and holds the n-th
// count of entries. Counts below 0 count as 0, and the slice is cut to the
// entries the pool holds. False when there is no n-th count.
bool sliceOf(const WqArray<int32_t>& counts, int n, int poolLength, int& start, int& length)
{
    if (n < 1 || n > counts.length())
        return false;
    // Summed in 64 bits, as many large counts could overflow an int. With counts 4, -1, 3 and a
    // pool of 6, slice 3 starts at 4 + 0 = 4 and its 3 entries are cut to 6 - 4 = 2.
    int64_t first = 0;
    for (int i = 0; i < n - 1; ++i)
        first += counts[i] > 0 ? counts[i] : 0;
    int64_t count = counts[n - 1] > 0 ? counts[n - 1] : 0;
    // A slice that begins at or past the end of the pool is empty but still counts as found.
    if (first >= poolLength) {
        start = poolLength;
        length = 0;
        return true;
    }
    if (first + count > poolLength)
        count = poolLength - first;
    start = static_cast<int>(first);
    length = static_cast<int>(count);
    return true;
}

// Empties out and appends slice n of pool.
template <class T>
void copySlice(const WqArray<T>& pool, const WqArray<int32_t>& counts, int n, WqArray<T>& out)
{
    int start = 0, length = 0;
    // Emptied before the lookup, so a number without a count gives an empty result rather than old
    // entries.
    out.setLogicalLength(0);
    if (!sliceOf(counts, n, pool.length(), start, length))
        return;
    for (int i = 0; i < length; ++i)
        out.append(pool[start + i]);
}

// The sub-geometry readers: out stays as it was unless 1 <= n <= subNumGeo
// and both the pool and its counts hold entries.
template <class T>
void readSlice(int n, int subNumGeo, const WqArray<T>& pool, const WqArray<int32_t>& counts,
               WqArray<T>& out)
{
    // Because out is left alone here, a caller that reuses one array has to empty it before each
    // call, as GetOrCreateOutLine and CreateMesh do.
    if (n < 1 || n > subNumGeo || counts.isEmpty() || pool.isEmpty())
        return;
    copySlice(pool, counts, n, out);
}

// The caller owns the copy and must free it with delete[], as Release does for the image names. A
// null text gives null.
wchar_t* duplicateText(const wchar_t* text)
{
    if (!text)
        return nullptr;
    size_t n = std::wcslen(text);
    wchar_t* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, text, n + 1);
    return copy;
}

} // namespace

QnEntityGraphInfo::QnEntityGraphInfo() = default;

QnEntityGraphInfo::QnEntityGraphInfo(const QnEntityGraphInfo& other)
    : subNumGeo(other.subNumGeo),
      meshPoints(other.meshPoints),
      vertices(other.vertices),
      vertexCounts(other.vertexCounts),
      textureCoords(other.textureCoords),
      normals(other.normals),
      indices(other.indices),
      indexCounts(other.indexCounts),
      matrices(other.matrices),
      outlinePoints(other.outlinePoints),
      outlineCounts(other.outlineCounts),
      outlineMatrices(other.outlineMatrices),
      outlinePool(other.outlinePool),
      tempIndexNum(other.tempIndexNum),
      tempArrayNum(other.tempArrayNum),
      tempOutLineIndexNum(other.tempOutLineIndexNum)
{
    // The names are raw buffers that each object frees itself, so they are duplicated here rather
    // than copied with the other members.
    for (const auto& entry : other.imageNames)
        imageNames.emplace(entry.first, duplicateText(entry.second));
}

QnEntityGraphInfo& QnEntityGraphInfo::operator=(const QnEntityGraphInfo& other)
{
    if (this == &other)
        return *this;
    subNumGeo = other.subNumGeo;
    normals.append(other.normals);
    vertices.append(other.vertices);
    textureCoords.append(other.textureCoords);
    indices.append(other.indices);
    indexCounts.append(other.indexCounts);
    meshPoints.append(other.meshPoints);
    vertexCounts.append(other.vertexCounts);
    for (const auto& entry : other.imageNames)
        if (imageNames.find(entry.first) == imageNames.end())
            imageNames.emplace(entry.first, duplicateText(entry.second));
    matrices.append(other.matrices);
    outlinePoints.append(other.outlinePoints);
    outlineCounts.append(other.outlineCounts);
    return *this;
}

QnEntityGraphInfo::~QnEntityGraphInfo() { Release(); }

void QnEntityGraphInfo::GetGeoPointsArrbyNum(int n, WqArray<QnGePoint>& points) const
{
    readSlice(n, subNumGeo, vertices, vertexCounts, points);
}

// The indices count from 0 within the points of the same sub-geometry, not within the whole vertex
// pool; CreateMesh uses them that way.
void QnEntityGraphInfo::GetGeoVertexIndexListbyNum(int n, WqArray<int>& list) const
{
    readSlice(n, subNumGeo, indices, indexCounts, list);
}

// Cut by vertexCounts, as are the texture coordinates, so both pools must run parallel to
// vertices, one entry per vertex in the same order.
void QnEntityGraphInfo::GetGeoNormalArraybyNum(int n, WqArray<QnGePoint>& result) const
{
    readSlice(n, subNumGeo, normals, vertexCounts, result);
}

void QnEntityGraphInfo::GetGeoTextureArraybyNum(int n, WqArray<QnGePoint2d>& coords) const
{
    readSlice(n, subNumGeo, textureCoords, vertexCounts, coords);
}

// The matrix keeps its value when n has none, so the caller should set a default beforehand.
void QnEntityGraphInfo::GetGeoMatrixArrbyNum(int n, QnGeMatrix& matrix) const
{
    if (n < 1 || n > subNumGeo || n > matrices.length())
        return;
    matrix = matrices[n - 1];
}

// On success name receives a new buffer that the caller frees with delete[]; on false it is
// unchanged. Longer names are cut to kImageNameBufferChars - 1 characters.
bool QnEntityGraphInfo::GetGeoImageNamebyNum(int n, wchar_t*& name) const
{
    auto it = imageNames.find(n);
    if (it == imageNames.end() || !it->second)
        return false;
    wchar_t* buffer = new wchar_t[kImageNameBufferChars];
    std::wcsncpy(buffer, it->second, kImageNameBufferChars - 1);
    // wcsncpy writes no terminator when the source fills the whole limit, so it is set here.
    buffer[kImageNameBufferChars - 1] = L'\0';
    name = buffer;
    return true;
}

// The number is an outline number, checked against outlineCounts and not against subNumGeo. The
// matrix stays as it was when the outline has none.
void QnEntityGraphInfo::GetGeoOutLineData(int n, WqArray<QnGePoint>& points,
                                          QnGeMatrix& matrix) const
{
    if (n < 1 || n > outlineCounts.length())
        return;
    copySlice(outlinePoints, outlineCounts, n, points);
    if (n <= outlineMatrices.length())
        matrix = outlineMatrices[n - 1];
}

void QnEntityGraphInfo::AddGeoOutlineData(const QnGeMatrix& matrix,
                                          const WqArray<QnGePoint>& points)
{
    const int before = outlinePoints.length();
    outlinePoints.append(points);
    // The length is compared because append may add fewer points than asked. Rolling back keeps
    // the sum of outlineCounts equal to the pool, on which the start of later slices depends.
    if (outlinePoints.length() - before != points.length()) {
        // The pool cannot hold them: no outline is recorded.
        outlinePoints.setLogicalLength(before);
        return;
    }
    outlineCounts.append(points.length());
    outlineMatrices.append(matrix);
}

void QnEntityGraphInfo::AddGeoOutlineData(const QnGeMatrix& matrix, const std::string& key,
                                          const short& index)
{
    // The key is the position the matrix is about to take, so this has to run before the append:
    // with two matrices stored, the key is 2 and the new matrix lands at index 2.
    outlinePool.emplace(outlineMatrices.length(), indexPoolData{key, index});
    outlineMatrices.append(matrix);
}

// Outlines of every sub-geometry that has vertices: coincident vertices are
// welded first, then the boundary edges and the creases of 20 degrees or more
// become line segments. A sub-geometry without vertices adds no outline, so
// outline numbers can then differ from sub-geometry numbers.
void QnEntityGraphInfo::GetOrCreateOutLine()
{
    // Existing counts mean the outlines are already built; ClearOutLine has to run before they can
    // be built again.
    if (subNumGeo <= 0 || !outlineCounts.isEmpty())
        return;
    // The counter has to start at 0 along with the emptied pool, since the counts below are
    // differences from it.
    ResetICountGeomery();
    ClearOutLine();
    // Lives across the loop, so a sub-geometry without its own matrix takes the one before it:
    // with two matrices and three sub-geometries, the third uses the second matrix.
    QnGeMatrix current;
    WqArray<QnGePoint> points, welded, lines;
    WqArray<int32_t> corners, triangles, weldedCorners;
    WqArray<QnGePoint2d*> noCoords, noCoordsOut;
    for (int n = 1; n <= subNumGeo; ++n) {
        points.setLogicalLength(0);
        corners.setLogicalLength(0);
        GetGeoPointsArrbyNum(n, points);
        GetGeoVertexIndexListbyNum(n, corners);
        if (!matrices.isEmpty())
            GetGeoMatrixArrbyNum(n, current);
        if (points.isEmpty())
            continue;
        // Only whole triangles whose corners exist take part.
        triangles.setLogicalLength(0);
        const int count = points.length();
        // Indices left over after the last whole group of three are ignored: of 7 indices, only
        // those at 0 to 5 are used.
        for (int t = 0; t + 2 < corners.length(); t += 3) {
            const int32_t a = corners[t], b = corners[t + 1], c = corners[t + 2];
            if (a < 0 || a >= count || b < 0 || b >= count || c < 0 || c >= count)
                continue;
            triangles.append(a);
            triangles.append(b);
            triangles.append(c);
        }
        welded.setLogicalLength(0);
        weldedCorners.setLogicalLength(0);
        lines.setLogicalLength(0);
        // Without a whole triangle the outline stays empty (welding would
        // otherwise take every three vertices as a triangle).
        if (!triangles.isEmpty()) {
            MerageVertsByIntArr(points, triangles, noCoords, weldedCorners, welded, noCoordsOut);
            getOutLineArithmetic(20.0, welded, weldedCorners, lines);
        }
        // The count is the growth of the pool. If the first outline adds 8 points and the second
        // 6, the counts are 8 and 14 - 8 = 6. An empty outline is recorded with count 0, so counts
        // and matrices stay paired.
        outlinePoints.append(lines);
        outlineCounts.append(outlinePoints.length() - tempOutLineIndexNum);
        tempOutLineIndexNum = outlinePoints.length();
        outlineMatrices.append(current);
    }
}

// Expands the indexed triangles into meshPoints, three points for each, so corners 0, 1, 2, 0, 2,
// 3 give six points. The matrices are not applied.
void QnEntityGraphInfo::CreateMesh()
{
    if (vertexCounts.isEmpty() || vertices.isEmpty() || subNumGeo <= 0)
        return;
    WqArray<QnGePoint> points;
    WqArray<int> corners;
    for (int n = 1; n <= subNumGeo; ++n) {
        points.setLogicalLength(0);
        corners.setLogicalLength(0);
        GetGeoPointsArrbyNum(n, points);
        GetGeoVertexIndexListbyNum(n, corners);
        const int count = points.length();
        for (int t = 0; t + 2 < corners.length(); t += 3) {
            const int a = corners[t], b = corners[t + 1], c = corners[t + 2];
            // One bad index drops the whole triangle, which keeps the points in groups of three.
            if (a < 0 || a >= count || b < 0 || b >= count || c < 0 || c >= count)
                continue;
            meshPoints.append(points[a]);
            meshPoints.append(points[b]);
            meshPoints.append(points[c]);
        }
    }
}

// Adds to what mesh already holds; it does not empty it.
void QnEntityGraphInfo::GetMesh(WqArray<QnGePoint>& mesh) const
{
    if (!meshPoints.isEmpty())
        mesh.append(meshPoints);
}

// Holds when every matrix has one outline. It is false after GetOrCreateOutLine has passed over a
// sub-geometry without vertices, and true when all three arrays are empty.
bool QnEntityGraphInfo::CheckDataValid() const
{
    return outlineCounts.length() == outlineMatrices.length() &&
           outlineMatrices.length() == matrices.length();
}

// Leaves the image names and the temporary counters alone; Release and ResetICountGeomery deal
// with those.
void QnEntityGraphInfo::init()
{
    subNumGeo = 0;
    ClearVerts();
    normals.setLogicalLength(0);
    ClearOutLine();
    textureCoords.setLogicalLength(0);
}

// Pools and their counts are emptied together, as a count without its entries would give wrong
// slices. Normals and texture coordinates stay stored but cannot be read by number until
// vertexCounts is filled again.
void QnEntityGraphInfo::ClearVerts()
{
    vertices.setLogicalLength(0);
    indices.setLogicalLength(0);
    indexCounts.setLogicalLength(0);
    meshPoints.setLogicalLength(0);
    vertexCounts.setLogicalLength(0);
    matrices.setLogicalLength(0);
}

void QnEntityGraphInfo::ClearNormals() { normals.setLogicalLength(0); }

void QnEntityGraphInfo::ClearTextCoords() { textureCoords.setLogicalLength(0); }

void QnEntityGraphInfo::ClearOutLine()
{
    outlinePoints.setLogicalLength(0);
    outlineCounts.setLogicalLength(0);
    outlineMatrices.setLogicalLength(0);
    outlinePool.clear();
}

// Frees only the image names. Clearing the map lets the destructor call this again after an
// explicit call without freeing a buffer twice.
void QnEntityGraphInfo::Release()
{
    for (auto& entry : imageNames)
        delete[] entry.second;
    imageNames.clear();
}

void QnEntityGraphInfo::ResetICountGeomery()
{
    tempIndexNum = 0;
    tempArrayNum = 0;
    tempOutLineIndexNum = 0;
}
