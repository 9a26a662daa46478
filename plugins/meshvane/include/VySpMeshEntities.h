#pragma once
// Mesh entities of outside model formats: VySpCtm, named after an OpenCTM
// model, and VySpRevit, a mesh exported from Revit kept as a path to its
// geometry text file or as the geometry itself (vertices, normals, parts with
// placement matrices, triangle indices). Both are component entities with the
// same fields and record; they differ in how they draw.
#include "MeshvaneExport.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyDbGouJian.h"
#include "WqArray.h"

#include <string>

class CString;
class QnGiWorldGeometry;

// The fields and record the two classes share. Not a registered class: the
// registered parent of both is VyDbGouJian.
class MESHVANE_API VyMeshvaneMesh : public VyDbGouJian {
public:
    // Capacities of the texts in UTF-16 units, terminator included; longer
    // values are cut (never in the middle of a surrogate pair).
    static constexpr int kPathUnits = 512;
    static constexpr int kGeomNumUnits = 24;
    static constexpr int kNameUnits = 256;
    // Bytes of the geometry number and the name the record keeps.
    static constexpr int kFiledGeomNumBytes = 24;
    static constexpr int kFiledNameBytes = 256;
    // The record version written; newer ones are refused with eMakeMeProxy.
    static constexpr int16_t kRecordVersion = 3;

    ~VyMeshvaneMesh() override;

    void SetModelInfo(const wchar_t* path);
    void SetModelInfo(const wchar_t* path, QnGePoint& origin, QnGeVector& direction, double first,
                      double second);
    void SetGeomNum(const wchar_t* text);
    // The geometry number as a decimal integer; 0 when it holds none.
    int GeomNum() const;
    void EntityName(const wchar_t* text);
    const wchar_t* EntityName() const { return m_name.c_str(); }
    const wchar_t* ModelPath() const { return m_path.c_str(); }
    // Replaces the vertices by a copy.
    void PointArray(const WqArray<QnGePoint>& points);
    // Makes the image at the path the entity's texture (texture unit 0 of its
    // material-texture record); nothing without a working database.
    void ResetImagePath(CString& path, double);

    void SetNormals(const WqArray<QnGePoint>& normals);
    void SetParts(const WqArray<int>& vertexCounts, const WqArray<QnGeMatrix>& matrices);
    void SetTriangleIndices(const WqArray<int>& indices);

    const WqArray<QnGePoint>& vertices() const { return m_vertices; }
    const WqArray<QnGePoint>& normals() const { return m_normals; }
    const WqArray<int>& partVertexCounts() const { return m_partCounts; }
    const WqArray<QnGeMatrix>& partMatrices() const { return m_matrices; }
    const WqArray<int>& triangleIndices() const { return m_indices; }
    bool modelInfoSet() const { return m_modelInfoSet != 0; }
    QnGePoint modelOrigin() const { return m_origin; }
    double firstModelValue() const { return m_first; }

    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    // Versions 1 to 3; a record read whole replaces the geometry and the two
    // texts, a damaged or hostile one changes nothing of them.
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;

protected:
    VyMeshvaneMesh();
    void copyMeshFields(const VyMeshvaneMesh& other);
    // The geometry drawn from the arrays or the file (the Revit form).
    void drawGeometry(QnGiWorldGeometry* geometry);

private:
    std::wstring m_path;
    std::wstring m_geomNum;
    std::wstring m_name;
    QnGePoint m_origin;
    QnGeVector m_direction;
    double m_first = 0.0;
    double m_second = 0.0;
    int32_t m_modelInfoSet = 0;
    WqArray<QnGePoint> m_vertices;
    WqArray<int> m_partCounts;
    WqArray<QnGePoint> m_normals;
    WqArray<QnGeMatrix> m_matrices;
    WqArray<int> m_indices;
};

class MESHVANE_API VySpCtm : public VyMeshvaneMesh {
public:
    VYRX_DECLARE_MEMBERS(VySpCtm);
    VySpCtm();
    VySpCtm(const VySpCtm& other);
    VySpCtm& operator=(const VySpCtm& other);
    ~VySpCtm() override;
    int subWorldDraw(QnGiWorldDraw* draw) override;
};

class MESHVANE_API VySpRevit : public VyMeshvaneMesh {
public:
    VYRX_DECLARE_MEMBERS(VySpRevit);
    VySpRevit();
    VySpRevit(const VySpRevit& other);
    VySpRevit& operator=(const VySpRevit& other);
    ~VySpRevit() override;
    int subWorldDraw(QnGiWorldDraw* draw) override;
    // The first part matrix; false, with `matrix` untouched, when there is none.
    bool GetFirstMartix(QnGeMatrix& matrix) const;
};
