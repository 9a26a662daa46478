#pragma once
// VySpTriMesh: the shape entity of an arbitrary triangle mesh (geology
// bodies, published meshes). The mesh (points, normals, triangles) lives in
// the geometry arrays of the entity base; this class adds the line mode, the
// texture image path and scale, the edge lists of older records, constraint
// polylines, per-point field values and a vertical assembly offset.
//
// Field stream, after the shape-symbol part: Int16 version (7), UInt16 line
// mode, String image path, Double texture scale, UInt32 number of constraint
// polylines with UInt32 k and k Point3d each, Double assembly offset.
// Versions 1 to 6 are read as older files hold them. Every triangle read must
// name existing points; a record that breaks this is refused whole.
#include "CGeDataTriMesh.h"
#include "FormwellExport.h"
#include "QnGePoint.h"
#include "QnGePoint2d.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"
#include "vyplat/CString.h"
#include "tagGeIndex3.h"

#include <cstdint>

class QnEntityGraphInfo;

// An edge: two point indices.
struct tagGeIndex2 {
    int32_t a = 0;
    int32_t b = 0;
};

enum OptimizeLevel : int32_t { kOptimizeNone = 0 };

class FORMWELL_API VySpTriMesh : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpTriMesh);

    // The record's layout as every reader of the file knows it; version 7,
    // which filed the constraint polylines and the assembly offset in the
    // record, is still read (those fields now travel in extended data).
    static constexpr int16_t kStreamVersion = 6;
    static constexpr int16_t kNewestReadVersion = 7;
    static constexpr int kImagePathBytes = 253; // terminator included

    using PointArray_t = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;
    using Index3Array_t = WqArray<tagGeIndex3*>;
    using Index2Array_t = WqArray<tagGeIndex2*>;

    VySpTriMesh();
    VySpTriMesh(const CGeDataTriMesh& mesh, bool flag);
    VySpTriMesh(const VySpTriMesh& other);
    VySpTriMesh& operator=(const VySpTriMesh& other);
    ~VySpTriMesh() override;

    // Vertical offset the assembly mode has added to every point's z; the
    // program subtracts it from point heights.
    double assemblyOffsetZ = 0.0;

    // ---- data -----------------------------------------------------------------
    void InitData();
    void ResetData(const CGeDataTriMesh& mesh, bool flag);
    void PointArray(const WqArray<QnGePoint>& points);
    void PointArray(const WqArray<QnGePoint*>& points);
    void FaceIndexArray(const WqArray<int>& indices);
    void FaceIndexArray(const WqArray<tagGeIndex3*>& triangles);
    void NormalIndexArray(const WqArray<QnGePoint>& normals);
    void NormalIndexArray(const WqArray<QnGePoint*>& normals);
    void EdgeIndexArray(const WqArray<int>& triples);
    void EdgeIndexArray(const WqArray<tagGeIndex3*>& triples);
    void PointIndexArray(const WqArray<int>& pairs);
    void PointIndexArray(const WqArray<tagGeIndex2*>& pairs);
    // Appends a copy of a non-empty polyline (null entries are skipped).
    void ConstraintEdge(const WqArray<QnGePoint*>& polyline);
    void SetFieldGraphData(const WqArray<double>& values);
    void SwitchMode(RenderEntityMode mode, const WqArray<double>& values, DbObjectId materialId,
                    unsigned long color);
    bool GetGeDataTriMesh(CGeDataTriMesh& out);
    WqArray<int32_t>& GetFaceIndexArray();
    WqArray<int32_t>& GetPointIndexArray();
    WqArray<int32_t>& GetEdgeIndexArray();
    int GetFaceIndexCount();
    int GetPoint3dCount();
    // Null for an index outside the points.
    QnGePoint* PointByIndex(int i);

    const PointArray_t& PointArray();
    const PointArray_t& NormalArray();
    const Index3Array_t& FaceIndexArray();
    const Index3Array_t& NormalIndexArray();
    const Index2Array_t& PointIndexArray() const { return m_pointIndexArray; }
    const Index3Array_t& EdgeIndexArray() const { return m_edgeIndexArray; }
    const WqArray<PointArray_t*>& ConstraintEdges() const { return m_constraintEdges; }
    const WqArray<double>& FieldGraphData() const { return m_fieldGraphData; }

    void IsLineMode(int mode) { m_lineMode = mode; }
    int IsLineMode() const { return m_lineMode; }
    void TextureScale(double scale) { m_textureScale = scale; }
    double TextureScale() const { return m_textureScale; }
    // Keeps at most 252 bytes, cut at the last whole GBK character.
    void ImagePath(const char* path);
    const char* ImagePath() const { return m_imagePath; }
    void SetAssemblyeMode(int pending, int raise, QnGePoint point);
    bool assemblyPending() const { return m_assemblyPending != 0; }
    void Optimize(OptimizeLevel) {}
    void PretreatmentData(double) {}
    void DealThisDataToEntInfo(QnEntityGraphInfo* info);
    // Gives the mesh the image as texture unit 0 of its material-texture
    // record (made and bound when the entity has none that opens) and the
    // texture scale; nothing without a working database.
    void ResetImagePath(CString& path, double scale);
    // The texture coordinates of texture unit 0 of the record; both answer
    // false, and change nothing without a record, unit 0 or its texture.
    bool SetCoords(WqArray<QnGePoint2d>& coords);
    bool GetCoords(WqArray<QnGePoint2d>& coords);

    Ncad::ErrorStatus transformBy(const QnGeMatrix& matrix) override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    struct StreamRecord;
    void copyOwnFields(const VySpTriMesh& other);
    void releaseLists();
    void copyFacesToDrawn();
    // Replaces the normals by the `count` normals at(i) (null ones kept as
    // null) and gives every drawn face its corners' normals.
    template <class At> void setNormals(int count, const At& at);
    void applyAssembly();
    static Ncad::ErrorStatus readVersion7Fields(QnDbFiler* filer, StreamRecord& in);
    Ncad::ErrorStatus readRecord(QnDbFiler* filer, int16_t version, StreamRecord& in);
    void takeRecord(int16_t version, StreamRecord& in);

    QnGePoint m_assemblyPoint;
    uint8_t m_assemblyPending = 0;
    uint8_t m_assemblyRaised = 0;
    int32_t m_lineMode = 0;
    WqArray<PointArray_t*> m_constraintEdges;
    char m_imagePath[kImagePathBytes] = {};
    Index2Array_t m_pointIndexArray;
    Index3Array_t m_edgeIndexArray;
    double m_textureScale = 0.0;
    WqArray<int32_t> m_faceIndexCache;
    WqArray<int32_t> m_pointIndexCache;
    WqArray<int32_t> m_edgeIndexCache;
    WqArray<double> m_fieldGraphData;
};
