// Entity geometry pools: sub-geometry slices and their guards, image names,
// outlines and pooled outlines, the flat mesh, emptying, copies.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "QnEntityGraphInfo.h"
#include "QnGeVector.h"
#include "orv_support.h"

namespace {

QnGeMatrix translation(double x, double y, double z)
{
    QnGeMatrix m;
    m.setTranslation(QnGeVector(x, y, z));
    return m;
}

QnGePoint p(double x) { return QnGePoint(x, 0.0, 0.0); }

template <class T> std::vector<T> items(const WqArray<T>& a)
{
    return std::vector<T>(a.asArrayPtr(), a.asArrayPtr() + a.length());
}

std::vector<double> xsOf(const WqArray<QnGePoint>& a)
{
    std::vector<double> xs;
    for (int i = 0; i < a.length(); ++i)
        xs.push_back(a[i].x);
    return xs;
}

// Adds one drawable the way the graphics module fills the pools: vertex i
// of the whole info lies at x = first + i, its normal at x = 100 + that, its
// texture coordinate at (that, -that).
void addDrawable(QnEntityGraphInfo& info, int vertexCount, const std::vector<int>& corners,
                 const QnGeMatrix& matrix = QnGeMatrix::kIdentity)
{
    ++info.subNumGeo;
    for (int c : corners)
        info.indices.append(c);
    info.indexCounts.append(info.indices.length() - info.tempIndexNum);
    info.tempIndexNum = info.indices.length();
    for (int i = 0; i < vertexCount; ++i) {
        double x = info.vertices.length();
        info.vertices.append(p(x));
        info.normals.append(p(100.0 + x));
        info.textureCoords.append(QnGePoint2d(x, -x));
    }
    info.vertexCounts.append(info.vertices.length() - info.tempArrayNum);
    info.tempArrayNum = info.vertices.length();
    info.matrices.append(matrix);
}

// Two drawables of 3 and 4 vertices.
void fillTwo(QnEntityGraphInfo& info)
{
    addDrawable(info, 3, {0, 1, 2}, translation(1, 0, 0));
    addDrawable(info, 4, {0, 1, 2, 2, 3, 0}, translation(2, 0, 0));
}

TEST(EntityGraphInfo, SubGeometriesAreSlicedByTheirCounts)
{
    QnEntityGraphInfo info;
    info.init();
    fillTwo(info);
    ASSERT_EQ(info.GetSubNumGeo(), 2);

    WqArray<QnGePoint> points, normals;
    WqArray<int> corners;
    WqArray<QnGePoint2d> coords;
    QnGeMatrix matrix;
    info.GetGeoPointsArrbyNum(2, points);
    EXPECT_EQ(xsOf(points), (std::vector<double>{3, 4, 5, 6}));
    info.GetGeoNormalArraybyNum(2, normals);
    EXPECT_EQ(xsOf(normals), (std::vector<double>{103, 104, 105, 106}));
    info.GetGeoTextureArraybyNum(2, coords);
    ASSERT_EQ(coords.length(), 4);
    EXPECT_EQ(coords[3].x, 6.0);
    EXPECT_EQ(coords[3].y, -6.0);
    info.GetGeoVertexIndexListbyNum(2, corners);
    EXPECT_EQ(items(corners), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    info.GetGeoMatrixArrbyNum(2, matrix);
    EXPECT_EQ(matrix, translation(2, 0, 0));

    // The output is emptied before the slice goes in.
    info.GetGeoPointsArrbyNum(1, points);
    EXPECT_EQ(xsOf(points), (std::vector<double>{0, 1, 2}));
    info.GetGeoVertexIndexListbyNum(1, corners);
    EXPECT_EQ(items(corners), (std::vector<int>{0, 1, 2}));
    info.GetGeoMatrixArrbyNum(1, matrix);
    EXPECT_EQ(matrix, translation(1, 0, 0));
}

// Runs an array reader on an output that holds one sentinel: the output's
// length when the sentinel is still its first entry, else -1.
template <class T>
std::function<int(const QnEntityGraphInfo&, int)>
arrayReader(T sentinel, void (QnEntityGraphInfo::*read)(int, WqArray<T>&) const)
{
    return [sentinel, read](const QnEntityGraphInfo& info, int n) {
        WqArray<T> out;
        out.append(sentinel);
        (info.*read)(n, out);
        return std::memcmp(&out[0], &sentinel, sizeof(T)) == 0 ? out.length() : -1;
    };
}

TEST(EntityGraphInfo, FailedGuardsLeaveTheOutputAlone)
{
    // Each reader with a number and an info; the output starts with one
    // sentinel entry and must keep it.
    struct Reader {
        const char* name;
        std::function<int(const QnEntityGraphInfo&, int)> lengthAfter;
    };
    const std::vector<Reader> readers = {
        {"points", arrayReader(p(-9), &QnEntityGraphInfo::GetGeoPointsArrbyNum)},
        {"indices", arrayReader(-9, &QnEntityGraphInfo::GetGeoVertexIndexListbyNum)},
        {"normals", arrayReader(p(-9), &QnEntityGraphInfo::GetGeoNormalArraybyNum)},
        {"texture", arrayReader(QnGePoint2d(-9, -9), &QnEntityGraphInfo::GetGeoTextureArraybyNum)},
        {"matrix",
         [](const QnEntityGraphInfo& info, int n) {
             QnGeMatrix out = translation(-9, 0, 0);
             info.GetGeoMatrixArrbyNum(n, out);
             return out == translation(-9, 0, 0) ? 1 : -1;
         }},
        {"outline",
         [](const QnEntityGraphInfo& info, int n) {
             WqArray<QnGePoint> out;
             out.append(p(-9));
             QnGeMatrix m = translation(-9, 0, 0);
             info.GetGeoOutLineData(n, out, m);
             return out[0].x == -9 && m == translation(-9, 0, 0) ? out.length() : -1;
         }},
    };

    QnEntityGraphInfo filled;
    fillTwo(filled);
    WqArray<QnGePoint> segment;
    segment.append(p(0));
    segment.append(p(1));
    filled.AddGeoOutlineData(QnGeMatrix::kIdentity, segment);
    filled.AddGeoOutlineData(QnGeMatrix::kIdentity, segment);
    QnEntityGraphInfo empty;
    QnEntityGraphInfo countedButEmpty; // a sub-geometry count without pools
    countedButEmpty.ResetGeoNum(2);

    for (const Reader& r : readers) {
        for (int n : {0, -1, 3})
            EXPECT_EQ(r.lengthAfter(filled, n), 1) << r.name << " n=" << n;
        EXPECT_EQ(r.lengthAfter(empty, 1), 1) << r.name;
        EXPECT_EQ(r.lengthAfter(countedButEmpty, 1), 1) << r.name;
    }

    // Matrices are optional: with none, the matrix reader does nothing.
    QnEntityGraphInfo noMatrices;
    fillTwo(noMatrices);
    noMatrices.matrices.removeAll();
    QnGeMatrix m = translation(-9, 0, 0);
    noMatrices.GetGeoMatrixArrbyNum(1, m);
    EXPECT_EQ(m, translation(-9, 0, 0));
}

TEST(EntityGraphInfo, BrokenCountsNeverReadOutsideThePools)
{
    QnEntityGraphInfo info;
    fillTwo(info);
    info.normals.setLogicalLength(5);  // normals filled only partly
    info.vertexCounts[1] = 40;         // the counts promise more than there is
    info.ResetGeoNum(3);               // a third sub-geometry without counts
    info.matrices.setLogicalLength(1); // fewer matrices than sub-geometries

    WqArray<QnGePoint> points, normals;
    info.GetGeoPointsArrbyNum(2, points);
    EXPECT_EQ(xsOf(points), (std::vector<double>{3, 4, 5, 6}));
    info.GetGeoNormalArraybyNum(2, normals);
    EXPECT_EQ(xsOf(normals), (std::vector<double>{103, 104}));
    info.GetGeoPointsArrbyNum(3, points);
    EXPECT_TRUE(points.isEmpty());
    QnGeMatrix m = translation(-9, 0, 0);
    info.GetGeoMatrixArrbyNum(2, m);
    EXPECT_EQ(m, translation(-9, 0, 0));

    info.vertexCounts[0] = -5; // a negative count counts as none
    info.GetGeoPointsArrbyNum(1, points);
    EXPECT_TRUE(points.isEmpty());
    info.GetGeoPointsArrbyNum(2, points);
    EXPECT_EQ(xsOf(points), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(EntityGraphInfo, ImageNamesAreHandedOutAsCopies)
{
    QnEntityGraphInfo info;
    info.imageNames[1] = heapText(L"a.png");
    info.imageNames[3] = heapText(L"纹理\\c.jpg");
    const std::wstring longName(400, L'n');
    info.imageNames[4] = heapText(longName.c_str());

    wchar_t* untouched = reinterpret_cast<wchar_t*>(0x1);
    wchar_t* name = untouched;
    EXPECT_FALSE(info.GetGeoImageNamebyNum(2, name));
    EXPECT_EQ(name, untouched);
    EXPECT_FALSE(info.GetGeoImageNamebyNum(0, name));
    EXPECT_EQ(name, untouched);

    ASSERT_TRUE(info.GetGeoImageNamebyNum(3, name));
    EXPECT_NE(name, info.imageNames[3]);
    EXPECT_STREQ(name, L"纹理\\c.jpg");
    name[QnEntityGraphInfo::kImageNameBufferChars - 1] = L'x'; // the whole buffer is ours
    delete[] name;

    // A name too long for the buffer is cut to fit it.
    ASSERT_TRUE(info.GetGeoImageNamebyNum(4, name));
    EXPECT_EQ(std::wstring(name), longName.substr(0, QnEntityGraphInfo::kImageNameBufferChars - 1));
    delete[] name;

    QnEntityGraphInfo none;
    name = untouched;
    EXPECT_FALSE(none.GetGeoImageNamebyNum(1, name));
    EXPECT_EQ(name, untouched);
}

TEST(EntityGraphInfo, CreateMeshAppendsThreePointsPerTriangle)
{
    QnEntityGraphInfo info;
    addDrawable(info, 4, {0, 1, 2, 2, 3, 0}); // a, b, c, d at x = 0..3
    info.CreateMesh();
    EXPECT_EQ(xsOf(info.meshPoints), (std::vector<double>{0, 1, 2, 2, 3, 0}));
    info.CreateMesh();
    EXPECT_EQ(xsOf(info.meshPoints), (std::vector<double>{0, 1, 2, 2, 3, 0, 0, 1, 2, 2, 3, 0}));

    WqArray<QnGePoint> mesh;
    mesh.append(p(-1));
    info.GetMesh(mesh);
    EXPECT_EQ(mesh.length(), 13);
    EXPECT_EQ(mesh[0].x, -1.0);

    // Indices count within their own sub-geometry; a triangle with a corner
    // outside it and a last incomplete triangle are skipped.
    QnEntityGraphInfo two;
    fillTwo(two);
    two.indices.append(0);
    two.indexCounts[1] += 1;
    two.indices[6] = 7; // triangle (2, 7, 0) of the second
    two.CreateMesh();
    EXPECT_EQ(xsOf(two.meshPoints), (std::vector<double>{0, 1, 2, 3, 4, 5}));

    // Nothing without vertices or sub-geometries; ClearVerts empties the mesh.
    QnEntityGraphInfo bare;
    bare.CreateMesh();
    EXPECT_TRUE(bare.meshPoints.isEmpty());
    mesh.removeAll();
    bare.GetMesh(mesh);
    EXPECT_TRUE(mesh.isEmpty());
    info.ResetGeoNum(0);
    info.CreateMesh();
    EXPECT_EQ(info.meshPoints.length(), 12);
    info.ClearVerts();
    EXPECT_TRUE(info.meshPoints.isEmpty());
}

TEST(EntityGraphInfo, OutlinesAndPooledOutlines)
{
    QnEntityGraphInfo info;
    WqArray<QnGePoint> first, second;
    for (int i = 0; i < 4; ++i)
        first.append(p(i));
    second.append(p(10));
    second.append(p(11));
    info.AddGeoOutlineData(translation(1, 0, 0), first);
    info.AddGeoOutlineData(translation(2, 0, 0), second);
    ASSERT_EQ(info.GetSubOutLineNumGeo(), 2);

    WqArray<QnGePoint> out;
    out.append(p(-1));
    QnGeMatrix m;
    info.GetGeoOutLineData(2, out, m);
    EXPECT_EQ(xsOf(out), (std::vector<double>{10, 11}));
    EXPECT_EQ(m, translation(2, 0, 0));
    info.GetGeoOutLineData(1, out, m);
    EXPECT_EQ(xsOf(out), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(m, translation(1, 0, 0));

    // A pooled outline is recorded under the number its matrix gets.
    std::string key = "pool/geom";
    short index = 3;
    info.AddGeoOutlineData(translation(3, 0, 0), key, index);
    ASSERT_EQ(info.GetGeoOutLineMatrixData()->length(), 3);
    EXPECT_EQ((*info.GetGeoOutLineMatrixData())[2], translation(3, 0, 0));
    ASSERT_EQ(info.GetGeoLinePooldata()->size(), 1u);
    const indexPoolData& pooled = info.GetGeoLinePooldata()->at(2);
    EXPECT_EQ(pooled.poolKey, "pool/geom");
    EXPECT_EQ(pooled.poolIndex, 3);
    EXPECT_EQ(info.GetSubOutLineNumGeo(), 2);

    // Two point outlines, three outline matrices: not consistent, whatever
    // the sub-geometry matrices.
    EXPECT_FALSE(info.CheckDataValid());
    info.matrices.append(QnGeMatrix::kIdentity);
    info.matrices.append(QnGeMatrix::kIdentity);
    EXPECT_FALSE(info.CheckDataValid());

    // An entry already under a number stays.
    info.GetGeoLinePooldata()->emplace(3, indexPoolData{"kept", 1});
    std::string other = "other";
    info.AddGeoOutlineData(QnGeMatrix::kIdentity, other, index);
    EXPECT_EQ(info.GetGeoLinePooldata()->at(3).poolKey, "kept");
    EXPECT_EQ(info.GetGeoOutLineMatrixData()->length(), 4);

    info.ClearOutLine();
    EXPECT_EQ(info.GetSubOutLineNumGeo(), 0);
    EXPECT_TRUE(info.outlinePoints.isEmpty());
    EXPECT_TRUE(info.outlineMatrices.isEmpty());
    EXPECT_TRUE(info.outlinePool.empty());
}

TEST(EntityGraphInfo, CheckDataValidComparesThreeLengths)
{
    struct Case {
        int outlines, outlineMatrices, matrices;
        bool valid;
    };
    for (const Case& c : {Case{0, 0, 0, true}, Case{2, 2, 2, true}, Case{2, 2, 0, false},
                          Case{1, 2, 1, false}, Case{2, 1, 2, false}}) {
        QnEntityGraphInfo info;
        info.outlineCounts.setLogicalLength(c.outlines);
        info.outlineMatrices.setLogicalLength(c.outlineMatrices);
        info.matrices.setLogicalLength(c.matrices);
        EXPECT_EQ(info.CheckDataValid(), c.valid)
            << c.outlines << " " << c.outlineMatrices << " " << c.matrices;
    }
}

TEST(EntityGraphInfo, InitEmptiesThePoolsAndKeepsNamesAndStorage)
{
    QnEntityGraphInfo info;
    fillTwo(info);
    info.CreateMesh();
    WqArray<QnGePoint> segment;
    segment.append(p(0));
    segment.append(p(1));
    info.AddGeoOutlineData(QnGeMatrix::kIdentity, segment);
    info.imageNames[1] = heapText(L"a.png");
    const int storage = info.vertices.physicalLength();

    info.init();
    EXPECT_EQ(info.GetSubNumGeo(), 0);
    for (int length :
         {info.vertices.length(), info.indices.length(), info.indexCounts.length(),
          info.meshPoints.length(), info.vertexCounts.length(), info.matrices.length(),
          info.normals.length(), info.textureCoords.length(), info.outlinePoints.length(),
          info.outlineCounts.length(), info.outlineMatrices.length()})
        EXPECT_EQ(length, 0);
    EXPECT_EQ(info.vertices.physicalLength(), storage);
    // The counters belong to the filler.
    EXPECT_EQ(info.GetTempArrayNum(), 7);
    EXPECT_EQ(info.GetTempIndexNum(), 9);
    ASSERT_EQ(info.imageNames.size(), 1u);

    info.Release();
    EXPECT_TRUE(info.imageNames.empty());
    wchar_t* name = nullptr;
    EXPECT_FALSE(info.GetGeoImageNamebyNum(1, name));

    info.SetTempOutLineIndexNum(4);
    info.ResetICountGeomery();
    EXPECT_EQ(info.GetTempArrayNum(), 0);
    EXPECT_EQ(info.GetTempIndexNum(), 0);
    EXPECT_EQ(info.GetTempOutLineIndexNum(), 0);
}

TEST(EntityGraphInfo, SingleClearsEmptyOnlyTheirPools)
{
    QnEntityGraphInfo info;
    fillTwo(info);
    info.ClearNormals();
    EXPECT_TRUE(info.normals.isEmpty());
    EXPECT_EQ(info.textureCoords.length(), 7);
    info.ClearTextCoords();
    EXPECT_TRUE(info.textureCoords.isEmpty());
    EXPECT_EQ(info.vertices.length(), 7);
    EXPECT_EQ(info.GetSubNumGeo(), 2);
}

TEST(EntityGraphInfo, CopyConstructionDuplicatesEverything)
{
    auto* source = new QnEntityGraphInfo;
    fillTwo(*source);
    source->CreateMesh();
    WqArray<QnGePoint> segment;
    segment.append(p(0));
    segment.append(p(1));
    source->AddGeoOutlineData(translation(5, 0, 0), segment);
    std::string key = "k";
    short index = 2;
    source->AddGeoOutlineData(QnGeMatrix::kIdentity, key, index);
    source->imageNames[2] = heapText(L"b.png");
    source->SetTempOutLineIndexNum(2);

    QnEntityGraphInfo copy(*source);
    EXPECT_NE(copy.imageNames[2], source->imageNames[2]);
    delete source; // the copy shares nothing with it

    EXPECT_EQ(copy.GetSubNumGeo(), 2);
    EXPECT_EQ(xsOf(copy.vertices), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(items(copy.indexCounts), (std::vector<int>{3, 6}));
    EXPECT_EQ(copy.meshPoints.length(), 9);
    EXPECT_EQ(copy.normals.length(), 7);
    EXPECT_EQ(copy.textureCoords.length(), 7);
    EXPECT_EQ(copy.matrices.length(), 2);
    EXPECT_EQ(copy.outlineMatrices.length(), 2);
    EXPECT_EQ(copy.outlinePool.at(1).poolKey, "k");
    EXPECT_EQ(copy.GetTempArrayNum(), 7);
    EXPECT_EQ(copy.GetTempIndexNum(), 9);
    EXPECT_EQ(copy.GetTempOutLineIndexNum(), 2);
    wchar_t* name = nullptr;
    ASSERT_TRUE(copy.GetGeoImageNamebyNum(2, name));
    EXPECT_STREQ(name, L"b.png");
    delete[] name;
}

TEST(EntityGraphInfo, AssignmentAppendsTheOthersPools)
{
    QnEntityGraphInfo target;
    addDrawable(target, 3, {0, 1, 2});
    target.imageNames[1] = heapText(L"mine.png");
    WqArray<QnGePoint> segment;
    segment.append(p(0));
    segment.append(p(1));
    target.AddGeoOutlineData(translation(7, 0, 0), segment);
    target.SetTempOutLineIndexNum(2);

    QnEntityGraphInfo other;
    fillTwo(other);
    other.CreateMesh();
    other.imageNames[1] = heapText(L"theirs.png");
    other.imageNames[2] = heapText(L"second.png");
    other.AddGeoOutlineData(translation(8, 0, 0), segment);
    std::string key = "pooled";
    short index = 1;
    other.AddGeoOutlineData(QnGeMatrix::kIdentity, key, index);

    target = other;
    EXPECT_EQ(target.GetSubNumGeo(), 2);
    EXPECT_EQ(xsOf(target.vertices), (std::vector<double>{0, 1, 2, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(items(target.vertexCounts), (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(items(target.indexCounts), (std::vector<int>{3, 3, 6}));
    EXPECT_EQ(target.indices.length(), 12);
    EXPECT_EQ(target.normals.length(), 10);
    EXPECT_EQ(target.textureCoords.length(), 10);
    EXPECT_EQ(target.matrices.length(), 3);
    EXPECT_EQ(target.meshPoints.length(), 9);
    EXPECT_EQ(target.outlinePoints.length(), 4);
    EXPECT_EQ(items(target.outlineCounts), (std::vector<int>{2, 2}));
    // Outline matrices, the pool and the counters stay this info's own.
    ASSERT_EQ(target.outlineMatrices.length(), 1);
    EXPECT_EQ(target.outlineMatrices[0], translation(7, 0, 0));
    EXPECT_TRUE(target.outlinePool.empty());
    EXPECT_EQ(target.GetTempArrayNum(), 3);
    EXPECT_EQ(target.GetTempOutLineIndexNum(), 2);
    // Names: a number already held keeps its own, others are duplicated.
    EXPECT_STREQ(target.imageNames[1], L"mine.png");
    EXPECT_STREQ(target.imageNames[2], L"second.png");
    EXPECT_NE(target.imageNames[2], other.imageNames[2]);

    // Assigning an info to itself changes nothing.
    QnEntityGraphInfo& same = target;
    target = same;
    EXPECT_EQ(target.vertices.length(), 10);
    EXPECT_EQ(target.imageNames.size(), 2u);
}

// A drawable of real 3D points, filled as the graphics module fills them.
void addSolid(QnEntityGraphInfo& info, const std::vector<QnGePoint>& points,
              const std::vector<int>& corners, const QnGeMatrix* matrix = nullptr)
{
    ++info.subNumGeo;
    for (int c : corners)
        info.indices.append(c);
    info.indexCounts.append(info.indices.length() - info.tempIndexNum);
    info.tempIndexNum = info.indices.length();
    for (const QnGePoint& q : points)
        info.vertices.append(q);
    info.vertexCounts.append(info.vertices.length() - info.tempArrayNum);
    info.tempArrayNum = info.vertices.length();
    if (matrix)
        info.matrices.append(*matrix);
}

std::vector<QnGePoint> outlineOf(const QnEntityGraphInfo& info, int n, QnGeMatrix* matrix = nullptr)
{
    WqArray<QnGePoint> points;
    QnGeMatrix m;
    info.GetGeoOutLineData(n, points, m);
    if (matrix)
        *matrix = m;
    return items(points);
}

TEST(EntityGraphInfo, OutlinesAreComputedOnceFromTheSubGeometries)
{
    const QnGePoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    {
        // One triangle: its three edges, in the order 0-1, 0-2, 1-2, with
        // the identity matrix.
        QnEntityGraphInfo info;
        addSolid(info, {a, b, c}, {0, 1, 2});
        info.GetOrCreateOutLine();
        ASSERT_EQ(info.GetSubOutLineNumGeo(), 1);
        QnGeMatrix m = translation(5, 5, 5);
        EXPECT_EQ(outlineOf(info, 1, &m), (std::vector<QnGePoint>{a, b, a, c, b, c}));
        EXPECT_EQ(m, QnGeMatrix::kIdentity);
        // Existing outlines are never recomputed.
        info.vertices[1] = QnGePoint(7, 7, 7);
        info.GetOrCreateOutLine();
        EXPECT_EQ(info.GetSubOutLineNumGeo(), 1);
        EXPECT_EQ(outlineOf(info, 1)[1], b);
    }
    {
        // Two coplanar triangles with their shared corners given twice: the
        // corners are welded, the shared edge drops out and the four
        // boundary edges remain. A drawable without vertices adds no
        // outline; each outline takes its drawable's matrix.
        const QnGeMatrix first = translation(1, 2, 3), third = translation(-4, 0, 0);
        QnEntityGraphInfo info;
        addSolid(info, {a, b, d, a, d, c}, {0, 1, 2, 3, 4, 5}, &first);
        addSolid(info, {}, {}, &QnGeMatrix::kIdentity);
        // A fold of 90 degrees keeps its crease.
        const QnGePoint e(0, 1, 1);
        addSolid(info, {a, b, c, b, c, e}, {0, 1, 2, 3, 5, 4}, &third);
        info.GetOrCreateOutLine();
        ASSERT_EQ(info.GetSubOutLineNumGeo(), 2);
        QnGeMatrix m;
        EXPECT_EQ(outlineOf(info, 1, &m).size(), 8u);
        EXPECT_EQ(m, first);
        const std::vector<QnGePoint> fold = outlineOf(info, 2, &m);
        EXPECT_EQ(fold.size(), 10u); // four boundary edges and the crease b-c
        EXPECT_EQ(m, third);
        EXPECT_FALSE(info.CheckDataValid()); // three matrices, two outlines
        EXPECT_EQ(info.GetTempOutLineIndexNum(), info.outlinePoints.length());
    }
    {
        // Corners outside their drawable and an incomplete triangle are left
        // out; nothing is read outside the pools.
        QnEntityGraphInfo info;
        addSolid(info, {a, b, c}, {0, 1, 9, 0, 1, 2, 2, 1});
        // No whole triangle at all: an empty outline, not one made up from
        // the vertices in a row.
        addSolid(info, {a, b, c}, {0, 1, 9});
        addSolid(info, {a, b, c}, {0, 1});
        info.GetOrCreateOutLine();
        ASSERT_EQ(info.GetSubOutLineNumGeo(), 3);
        EXPECT_EQ(outlineOf(info, 1).size(), 6u);
        EXPECT_EQ(outlineOf(info, 2).size(), 0u);
        EXPECT_EQ(outlineOf(info, 3).size(), 0u);
    }
    {
        // Nothing to outline.
        QnEntityGraphInfo info;
        info.GetOrCreateOutLine();
        EXPECT_EQ(info.GetSubOutLineNumGeo(), 0);
    }
}

} // namespace
