#pragma once
// The geometry of one entity as the graphics scene shows it, split into
// sub-geometries (one per drawable of the entity's scene node, numbered from
// 1): vertices, triangle indices, normals, texture coordinates, texture image
// names and transforms, and for the whole entity its outlines (line segments,
// two points each, with a matrix per outline), references to pooled outline
// geometry and, on demand, a flat triangle list.
//
// The graphics module fills the pools directly (under the document mutex):
// for each drawable it raises subNumGeo by one, appends the drawable's
// indices and (indices length - tempIndexNum) to indexCounts, then sets
// tempIndexNum to the indices length; the same with vertices, vertexCounts
// and tempArrayNum; it appends the drawable's transform to matrices and, when
// asked, its normals, texture coordinates and image name (under the current
// subNumGeo).
//
// Invariants the readers rely on: the sum of vertexCounts is the length of
// vertices, the sum of indexCounts that of indices, the sum of outlineCounts
// that of outlinePoints; normals and textureCoords follow vertices entry for
// entry as far as they are filled; vertexCounts, indexCounts and matrices
// (when not empty) have subNumGeo entries. The readers below never read
// outside a pool when the invariants are broken: a slice is cut to what the
// pool holds.
//
// Emptying a pool keeps its storage, so a refill allocates only when it grows.
#include <cstdint>
#include <map>
#include <string>

#include "OrvandelixExport.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGePoint2d.h"
#include "WqArray.h"

// A reference to a shared geometry in the graphics module's geometry pool.
struct ORVANDELIX_API indexPoolData {
    std::string poolKey;
    short poolIndex = 0;
};

class ORVANDELIX_API QnEntityGraphInfo {
public:
    // Capacity, in wide characters with the terminator, of the buffer that
    // GetGeoImageNamebyNum hands out; longer names are cut to fit.
    static constexpr int kImageNameBufferChars = 260;

    // Every pool empty, every counter 0.
    QnEntityGraphInfo();
    // A copy of every pool, map and counter; the image-name texts are
    // duplicated.
    QnEntityGraphInfo(const QnEntityGraphInfo& other);
    // Takes other's subNumGeo and appends other's normals, vertices, texture
    // coordinates, indices, index counts, mesh points, vertex counts, image
    // names (duplicated; a number this info already has keeps its own name),
    // matrices, outline points and outline counts. outlineMatrices,
    // outlinePool and the counters stay as they are. Assigning an info to
    // itself changes nothing.
    QnEntityGraphInfo& operator=(const QnEntityGraphInfo& other);
    // Release, then every pool is freed.
    ~QnEntityGraphInfo();

    // ---- sub-geometry readers (n counts from 1) --------------------------
    // When the guard fails the output is left exactly as it was; otherwise
    // it is emptied and receives the slice of sub-geometry n.
    // Guard: 1 <= n <= subNumGeo, vertexCounts and vertices not empty.
    void GetGeoPointsArrbyNum(int n, WqArray<QnGePoint>& points) const;
    // Guard: 1 <= n <= subNumGeo, indexCounts and indices not empty. The
    // indices count from 0 within sub-geometry n.
    void GetGeoVertexIndexListbyNum(int n, WqArray<int>& list) const;
    // Guard: 1 <= n <= subNumGeo, vertexCounts and normals not empty.
    void GetGeoNormalArraybyNum(int n, WqArray<QnGePoint>& normals) const;
    // Guard: 1 <= n <= subNumGeo, vertexCounts and textureCoords not empty.
    void GetGeoTextureArraybyNum(int n, WqArray<QnGePoint2d>& coords) const;
    // Guard: 1 <= n <= subNumGeo and matrices holds an n-th matrix.
    void GetGeoMatrixArrbyNum(int n, QnGeMatrix& matrix) const;
    // False (name untouched) when sub-geometry n has no image name; else true
    // and name is a new buffer of kImageNameBufferChars wide characters with
    // a copy of the name, which the caller frees with delete[].
    bool GetGeoImageNamebyNum(int n, wchar_t*& name) const;

    int GetSubNumGeo() const { return subNumGeo; }
    void ResetGeoNum(int n) { subNumGeo = n; }

    // ---- outlines -----------------------------------------------------------
    // The number of outlines (entries of outlineCounts).
    int GetSubOutLineNumGeo() const { return outlineCounts.length(); }
    // For n in 1..GetSubOutLineNumGeo(): empties points, appends the points
    // of outline n and copies the n-th matrix of outlineMatrices (the matrix
    // stays as it was when there is none). Any other n leaves both untouched.
    void GetGeoOutLineData(int n, WqArray<QnGePoint>& points, QnGeMatrix& matrix) const;
    WqArray<QnGeMatrix>* GetGeoOutLineMatrixData() { return &outlineMatrices; }
    std::map<int32_t, indexPoolData>* GetGeoLinePooldata() { return &outlinePool; }
    // Appends the points to outlinePoints, their number to outlineCounts and
    // the matrix to outlineMatrices (nothing when the points cannot be held).
    void AddGeoOutlineData(const QnGeMatrix& matrix, const WqArray<QnGePoint>& points);
    // Records {key, index} under the number the matrix is about to get in
    // outlineMatrices (an entry already under that number stays), then
    // appends the matrix.
    void AddGeoOutlineData(const QnGeMatrix& matrix, const std::string& key, const short& index);
    // Computes the outlines from the sub-geometries when there are none.
    void GetOrCreateOutLine();

    // ---- flat mesh -----------------------------------------------------------
    // Appends three points per triangle of every sub-geometry to meshPoints
    // (not emptied first). A triangle with a corner outside its
    // sub-geometry's vertices, and a last incomplete triangle, are skipped.
    void CreateMesh();
    // Appends meshPoints to mesh.
    void GetMesh(WqArray<QnGePoint>& mesh) const;

    // True when outlineCounts, outlineMatrices and matrices have one length.
    bool CheckDataValid() const;

    // subNumGeo 0, ClearVerts, normals emptied, ClearOutLine, texture
    // coordinates emptied; the image names and the counters stay.
    void init();
    // Empties vertices, indices, indexCounts, meshPoints, vertexCounts and
    // matrices.
    void ClearVerts();
    void ClearNormals();
    void ClearTextCoords();
    // Empties outlinePoints, outlineCounts, outlineMatrices and outlinePool.
    void ClearOutLine();
    // Frees every image-name text and empties imageNames.
    void Release();

    void ResetICountGeomery();
    int GetTempIndexNum() const { return tempIndexNum; }
    void SetTempIndexNum(int n) { tempIndexNum = n; }
    int GetTempArrayNum() const { return tempArrayNum; }
    void SetTempArrayNum(int n) { tempArrayNum = n; }
    int GetTempOutLineIndexNum() const { return tempOutLineIndexNum; }
    void SetTempOutLineIndexNum(int n) { tempOutLineIndexNum = n; }

    // ---- the pools, filled by the graphics module ------------------------
    int32_t subNumGeo = 0;
    WqArray<QnGePoint> meshPoints;
    WqArray<QnGePoint> vertices;
    WqArray<int32_t> vertexCounts;
    WqArray<QnGePoint2d> textureCoords;
    WqArray<QnGePoint> normals;
    WqArray<int32_t> indices;
    WqArray<int32_t> indexCounts;
    // Texture image file name by sub-geometry number; the texts are owned
    // (allocated with new[], freed by Release).
    std::map<int32_t, wchar_t*> imageNames;
    WqArray<QnGeMatrix> matrices;
    WqArray<QnGePoint> outlinePoints;
    WqArray<int32_t> outlineCounts;
    WqArray<QnGeMatrix> outlineMatrices;
    // Pooled outlines by the index of their matrix in outlineMatrices.
    std::map<int32_t, indexPoolData> outlinePool;
    int32_t tempIndexNum = 0;
    int32_t tempArrayNum = 0;
    int32_t tempOutLineIndexNum = 0;
};
