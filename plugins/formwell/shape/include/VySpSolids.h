#pragma once
// Primitive solid shapes: VySpBox, VySpCylinder, VySpSphere, VySpCone,
// VySpEllipsoid and VySpComboX (an upright cylinder with a square box on
// top of it).
//
// Records (after the shape-symbol part unless said):
//   VySpBox       Int16 1; Point3d centre; Double length x, y, z; String
//                 image path
//   VySpCylinder  Int16 2; Point3d centre; Double axis x, y, z; Double
//                 radius; Double height; String image path
//   VySpSphere    Int16 1 before the shape-symbol part; Point3d centre;
//                 Double radius
//   VySpCone      Int16 1 before the shape-symbol part; Point3d centre;
//                 Double radius; Double height
//   VySpEllipsoid Int16 2; Point3d centre; Double axis x, y, z; Double
//                 semi-axes a, b, c; UInt16 line mode; Double precision
//   VySpComboX    Int16 1; Point3d centre; Double radius; Double height;
//                 Double box side; Double box height
// Version 1 of the cylinder and the ellipsoid filed the axis as a Vector3d,
// which the memory filer leaves out: such a record reads with the zero axis.
// Sphere and cone refuse version 0 with Ncad::eBadVersion before their
// shape-symbol part. Image paths hold at most 252 bytes of GBK text. A zero
// axis stands for +Z, the direction the symbols are laid out in.
#include "DbObjectId.h"
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyShapeSymbol.h"

#include <cstdint>

class FORMWELL_API VySpBox : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpBox);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253; // terminator included

    VySpBox();
    VySpBox(const VySpBox& other);
    VySpBox& operator=(const VySpBox& other);
    ~VySpBox() override;

    QnGePoint Center() const { return m_center; }
    void Center(QnGePoint p);
    double LengthX() const { return m_length[0]; }
    void LengthX(double v);
    double LengthY() const { return m_length[1]; }
    void LengthY(double v);
    double LengthZ() const { return m_length[2]; }
    void LengthZ(double v);
    const char* ImagePath() const { return m_imagePath; }
    void ImagePath(const char* path);
    // Texture records of the six faces; from then on the box draws nothing
    // itself (a textured entity built on it does).
    void ImagePath(DbObjectId& f1, DbObjectId& f2, DbObjectId& f3, DbObjectId& f4, DbObjectId& f5,
                   DbObjectId& f6);
    const DbObjectId& faceTextureId(int i) const { return m_faceIds[i]; }
    bool faceTexturesSet() const { return m_faceTexturesSet != 0; }

    // Moves the centre and scales the lengths by the scale of the matrix
    // along each axis.
    Ncad::ErrorStatus transformBy(const QnGeMatrix& matrix) override;
    bool subGetBounds(QnDbExtents& box) const override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpBox>;
    QnGePoint m_center;
    double m_length[3] = {0.0, 0.0, 0.0};
    char m_imagePath[kTextBytes] = {};
    DbObjectId m_faceIds[6];
    int32_t m_faceTexturesSet = 0;
};

class FORMWELL_API VySpCylinder : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpCylinder);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253;

    VySpCylinder();
    VySpCylinder(const VySpCylinder& other);
    VySpCylinder& operator=(const VySpCylinder& other);
    ~VySpCylinder() override;

    QnGePoint Center() const { return m_center; }
    void Center(QnGePoint p);
    QnGeVector Normal() const { return m_normal; }
    void Normal(const QnGeVector& v);
    double Radius() const { return m_radius; }
    void Radius(double v);
    double Height() const { return m_height; }
    void Height(double v);
    const char* ImagePath() const { return m_imagePath; }
    void ImagePath(const char* path);

    // The box around the cylinder along its axis.
    bool subGetBounds(QnDbExtents& box) const override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpCylinder>;
    QnGePoint m_center;
    QnGeVector m_normal;
    double m_radius = 0.0;
    double m_height = 0.0;
    char m_imagePath[kTextBytes] = {};
};

class FORMWELL_API VySpSphere : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpSphere);
    static const int16_t kStreamVersion;

    VySpSphere();
    VySpSphere(const VySpSphere& other);
    VySpSphere& operator=(const VySpSphere& other);
    ~VySpSphere() override;

    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& p);
    double Radius() const { return m_radius; }
    void Radius(double v) { m_radius = v; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpSphere>;
    QnGePoint m_center;
    double m_radius = 0.0;
};

class FORMWELL_API VySpCone : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpCone);
    static const int16_t kStreamVersion;

    VySpCone();
    VySpCone(const VySpCone& other);
    VySpCone& operator=(const VySpCone& other);
    ~VySpCone() override;

    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& p);
    double Radius() const { return m_radius; }
    void Radius(double v);
    double Height() const { return m_height; }
    void Height(double v);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpCone>;
    QnGePoint m_center;
    double m_radius = 0.0;
    double m_height = 0.0;
};

class FORMWELL_API VySpEllipsoid : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpEllipsoid);
    static const int16_t kStreamVersion;

    VySpEllipsoid();
    VySpEllipsoid(const VySpEllipsoid& other);
    VySpEllipsoid& operator=(const VySpEllipsoid& other);
    ~VySpEllipsoid() override;

    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& p);
    QnGeVector Normal() const { return m_normal; }
    void Normal(const QnGeVector& v);
    double AxisA() const { return m_axis[0]; }
    double AxisB() const { return m_axis[1]; }
    double AxisC() const { return m_axis[2]; }
    void Axis(double a, double b, double c);
    int IsLineMode() const { return m_lineMode ? 1 : 0; }
    void IsLineMode(int v);
    // The stored precision truncated toward zero.
    int Precision() const { return static_cast<int>(m_precision); }
    void Precision(double v);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpEllipsoid>;
    QnGePoint m_center;
    QnGeVector m_normal;
    double m_axis[3] = {0.0, 0.0, 0.0};
    bool m_lineMode = false;
    double m_precision = 1.0;
};

class FORMWELL_API VySpComboX : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpComboX);
    static const int16_t kStreamVersion;

    VySpComboX();
    VySpComboX(const VySpComboX& other);
    VySpComboX& operator=(const VySpComboX& other);
    ~VySpComboX() override;

    QnGePoint Center() const { return m_center; }
    void Center(QnGePoint p);
    double Radius() const { return m_radius; }
    void Radius(double v);
    double Height() const { return m_height; }
    void Height(double v);
    double LengthX() const { return m_lengthX; }
    void LengthX(double v);
    double LengthZ() const { return m_lengthZ; }
    void LengthZ(double v);

    bool subGetBounds(QnDbExtents& box) const override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpComboX>;
    QnGePoint m_center;
    double m_radius = 0.0;
    double m_height = 0.0;
    double m_lengthX = 0.0;
    double m_lengthZ = 0.0;
};
