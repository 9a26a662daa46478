#pragma once
// Flat and linear shapes: VySpCircle, VySpEllipse and VySpArc (tessellated
// by the graphics module), VySpPolyline and VySpPoint (owned point lists
// drawn as a line or as points) and VySpTriangle (three corners).
//
// Records (after the shape-symbol part, then Int16 1, for the circle and
// the ellipse Int16 2):
//   circle    Point3d centre; Double normal x, y, z; Double radius; UInt16
//             line mode; UInt16 segments
//   ellipse   Point3d centre; Double normal x, y, z; Double a; Double b;
//             UInt16 line mode; UInt16 segments
//   arc       Point3d centre; Double start; Double end; Double radius;
//             Double step; UInt16 line mode
//   polyline  UInt16 n; n Point3d; UInt16 closed; UInt16 line mode
//   point set UInt16 n; n Point3d; UInt16 n again
//   triangle  Point3d p1, p2, p3; UInt16 line mode
// Version 1 of the circle and the ellipse filed the normal as a Vector3d,
// which the memory filer leaves out: such a record reads with the zero
// normal. A null slot of a point list is filed as the point before it (the origin
// for the first). Point lists hold at most 65,535 points and segment counts
// lie in 1..65,535: setters refuse other values. An arc step must be
// positive: the setter refuses others and a record's is replaced by 5
// degrees.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

#include <cstdint>

class FORMWELL_API VySpCircle : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpCircle);
    static const int16_t kStreamVersion;

    VySpCircle();
    VySpCircle(const VySpCircle& other);
    VySpCircle& operator=(const VySpCircle& other);
    ~VySpCircle() override;

    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& p);
    QnGeVector Normal() const { return m_normal; }
    void Normal(const QnGeVector& v);
    double Radius() const { return m_radius; }
    void Radius(double v);
    int IsLineMode() const { return m_lineMode ? 1 : 0; }
    void IsLineMode(int v);
    int Num() const { return m_num; }
    void Num(int v);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpCircle>;
    QnGePoint m_center;
    QnGeVector m_normal;
    double m_radius = 0.0;
    bool m_lineMode = false;
    int32_t m_num = 3600;
};

class FORMWELL_API VySpEllipse : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpEllipse);
    static const int16_t kStreamVersion;

    VySpEllipse();
    VySpEllipse(const VySpEllipse& other);
    VySpEllipse& operator=(const VySpEllipse& other);
    ~VySpEllipse() override;

    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& p);
    QnGeVector Normal() const { return m_normal; }
    void Normal(const QnGeVector& v);
    double AxisA() const { return m_a; }
    double AxisB() const { return m_b; }
    void Axis(double a, double b);
    int IsLineMode() const { return m_lineMode ? 1 : 0; }
    void IsLineMode(int v);
    int Num() const { return m_num; }
    void Num(int v);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpEllipse>;
    QnGePoint m_center;
    QnGeVector m_normal;
    double m_a = 0.0;
    double m_b = 0.0;
    bool m_lineMode = false;
    int32_t m_num = 3600;
};

class FORMWELL_API VySpArc : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpArc);
    static const int16_t kStreamVersion;
    static const double kDefaultStep; // 5 degrees

    VySpArc();
    VySpArc(const VySpArc& other);
    VySpArc& operator=(const VySpArc& other);
    ~VySpArc() override;

    QnGePoint ArcCenter() const { return m_center; }
    void ArcCenter(const QnGePoint& p);
    double StartAngle() const { return m_start; }
    void StartAngle(double v);
    double EndAngle() const { return m_end; }
    void EndAngle(double v);
    double Radius() const { return m_radius; }
    void Radius(double v);
    double Delta_Angle() const { return m_step; }
    // A step that is not a positive finite number is refused.
    void Delta_Angle(double v);
    int IsLineMode() const { return m_lineMode ? 1 : 0; }
    void IsLineMode(int v);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpArc>;
    QnGePoint m_center;
    double m_start = 0.0;
    double m_end = 0.0;
    double m_radius = 0.0;
    double m_step;
    bool m_lineMode = false;
};

class FORMWELL_API VySpPolyline : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpPolyline);
    static const int16_t kStreamVersion;
    static constexpr int kMaxPoints = 65535;
    using PointArray_t = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;

    VySpPolyline();
    VySpPolyline(const VySpPolyline& other);
    VySpPolyline& operator=(const VySpPolyline& other);
    ~VySpPolyline() override;

    const PointArray_t* PointArray() const { return &m_points; }
    // Null for an index outside the points (a slot may hold null itself).
    QnGePoint* PointByIndex(int i) const;
    // More than 65,535 points are refused and the line stays as it was.
    void PointArray(const WqArray<QnGePoint*>& points);
    void PointArray(const WqArray<QnGePoint>& points);
    int IsClose() const { return m_close; }
    void IsClose(int v) { m_close = v; }
    int IsLineMode() const { return m_lineMode; }
    void IsLineMode(int v) { m_lineMode = v; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpPolyline>;
    void pointerRelease();

    PointArray_t m_points;
    int32_t m_close = 0;
    int32_t m_lineMode = 1;
};

class FORMWELL_API VySpPoint : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpPoint);
    static const int16_t kStreamVersion;
    static constexpr int kMaxPoints = 65535;
    using PointArray_t = WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>;

    VySpPoint();
    VySpPoint(const VySpPoint& other);
    VySpPoint& operator=(const VySpPoint& other);
    ~VySpPoint() override;

    const PointArray_t* pointArray() const { return &m_points; }
    // Null entries are skipped; more than 65,535 points are refused.
    void pointArray(const WqArray<QnGePoint*>& points);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpPoint>;
    void pointRelease();

    PointArray_t m_points;
};

class FORMWELL_API VySpTriangle : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpTriangle);
    static const int16_t kStreamVersion;

    VySpTriangle();
    VySpTriangle(const VySpTriangle& other);
    VySpTriangle& operator=(const VySpTriangle& other);
    ~VySpTriangle() override;

    // i in 0..2; other indexes read the origin and change nothing.
    QnGePoint points(int i) const;
    void points(int i, QnGePoint p);
    void points(QnGePoint p1, QnGePoint p2, QnGePoint p3);
    int IsLineMode() const { return m_lineMode; }
    void IsLineMode(int v);
    // Heron's formula.
    double GetArea() const;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpTriangle>;
    QnGePoint m_points[3];
    int32_t m_lineMode = 0;
};
