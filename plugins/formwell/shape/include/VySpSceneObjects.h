#pragma once
// VySpClipBox (its drawing sets or removes the scene's clipping: a box or a
// single plane, placed by a matrix), VySpSignBase (a screen-facing sign at
// an insert point) and VySpEyePoint (a saved eye point; a plain database
// object, never drawn).
//
// Records:
//   VySpClipBox  after the shape-symbol part: Int16 2; Point3d minimum;
//                Point3d maximum; 16 Doubles, the matrix in storage order;
//                Bool delete flag; Int32 clip type. Version 1 ends after
//                the delete flag and reads as a box clip.
//   VySpSignBase after the shape-symbol part: Int16 1; Point3d insert point.
//   VySpEyePoint after the object part: Int16 1; Point3d position; Point3d
//                target; Point3d up vector.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnDbObject.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyShapeSymbol.h"

#include <cstdint>

class FORMWELL_API VySpClipBox : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpClipBox);
    static const int16_t kStreamVersion;

    // 0 clips by a box, any other value by one plane.
    enum CLIPTYPE : int32_t { kClipBox = 0, kClipPlane = 1 };

    VySpClipBox();
    VySpClipBox(const VySpClipBox& other);
    VySpClipBox& operator=(const VySpClipBox& other);
    ~VySpClipBox() override;

    CLIPTYPE GetClipType() const { return m_type; }
    void SetClipType(CLIPTYPE t) { m_type = t; }
    QnGePoint GetMinPoint() const { return m_min; }
    void SetMinPoint(const QnGePoint& p) { m_min = p; }
    QnGePoint GetMaxPoint() const { return m_max; }
    void SetMaxPoint(const QnGePoint& p) { m_max = p; }
    QnGeMatrix GetMat() const { return m_matrix; }
    void SetMat(const QnGeMatrix& m) { m_matrix = m; }
    bool GetDelFlag() const { return m_delete; }
    void SetDelFlag(bool v) { m_delete = v; }
    void SetClipAllParamter(QnDbExtents& extents, QnGeMatrix matrix);
    void SetClipAllParamter(QnGePoint& minimum, QnGePoint& maximum, QnGeMatrix matrix);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    // Removes the clipping (delete flag), draws nothing for a degenerate
    // box (answer 0), else sets a box or a plane clip.
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpClipBox>;
    CLIPTYPE m_type = kClipBox;
    QnGePoint m_min;
    QnGePoint m_max;
    QnGeMatrix m_matrix;
    bool m_delete = false;
};

class FORMWELL_API VySpSignBase : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpSignBase);
    static const int16_t kStreamVersion;

    VySpSignBase();
    VySpSignBase(const VySpSignBase& other);
    VySpSignBase& operator=(const VySpSignBase& other);
    ~VySpSignBase() override;

    QnGePoint MartixInsert() const { return m_insert; }
    void MartixInsert(const QnGePoint& p);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpSignBase>;
    QnGePoint m_insert;
};

class FORMWELL_API VySpEyePoint : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(VySpEyePoint);
    static const int16_t kStreamVersion;

    VySpEyePoint();
    VySpEyePoint(const VySpEyePoint& other);
    VySpEyePoint& operator=(const VySpEyePoint& other);
    ~VySpEyePoint() override;

    void setView(const QnGePoint& position, const QnGePoint& target, const QnGeVector& up);
    QnGePoint position() const { return m_position; }
    QnGePoint target() const { return m_target; }
    QnGeVector upVector() const { return m_up; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

private:
    friend struct formwell::FieldTable<VySpEyePoint>;
    QnGePoint m_position;
    QnGePoint m_target;
    QnGeVector m_up;
};
