#pragma once
// Site markers with a screen-facing label: VySpMonitoringPoint (a marker
// symbol with a small cylinder above it) and VySpInflowPoint (an upright
// cylinder with a cone on top). Every dimension of a symbol is a multiple of
// its radius; creators place and orient it through the entity transform.
//
// Both streams put their Int16 version before the shape-symbol part:
//   monitoring point: Int16 1; base; Point3d centre; Double radius;
//                     Double depth; Bool IsInc; Bool display flag; String text
//   inflow point:     Int16 2; base; Point3d centre; Double radius;
//                     Double direction x, y, z; Bool display flag; String
//                     text
// Version 1 of the inflow point filed the direction as a Vector3d, which the
// memory filer leaves out: such a record reads with the direction (0, 0, 1).
// Version 0 is refused with Ncad::eBadVersion and a newer one with
// Ncad::eMakeMeProxy before the base part is read; a negative version reads
// the base part only. Labels hold at most 252 bytes of GBK text; a stream
// label of more than 255 UTF-16 units is refused. Own fields are taken over
// only when the whole record has been read.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyShapeSymbol.h"

#include <cstdint>

class FORMWELL_API VySpMonitoringPoint : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpMonitoringPoint);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253; // terminator included

    VySpMonitoringPoint();
    VySpMonitoringPoint(const VySpMonitoringPoint& other);
    VySpMonitoringPoint& operator=(const VySpMonitoringPoint& other);
    ~VySpMonitoringPoint() override;

    bool IsInc() const { return m_isInc; }
    void IsInc(bool value) { m_isInc = value; }
    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& value) { m_center = value; }
    double Radius() const { return m_radius; }
    void Radius(double value) { m_radius = value; }
    double Depth() const { return m_depth; }
    void Depth(const double& value) { m_depth = value; }
    bool isDisPlayText() const { return m_displayText; }
    void isDisPlayText(bool value) { m_displayText = value; }
    const char* text() const { return m_text; }
    // Opens the entity for write and keeps at most 252 bytes (whole GBK
    // characters).
    void text(const char* value);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpMonitoringPoint>;
    bool m_isInc = false;
    QnGePoint m_center;
    double m_radius = 0.0;
    double m_depth = 0.0;
    bool m_displayText = true;
    char m_text[kTextBytes] = {};
};

class FORMWELL_API VySpInflowPoint : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpInflowPoint);
    static const int16_t kStreamVersion;
    static constexpr int kTextBytes = 253; // terminator included

    VySpInflowPoint();
    VySpInflowPoint(const VySpInflowPoint& other);
    VySpInflowPoint& operator=(const VySpInflowPoint& other);
    ~VySpInflowPoint() override;

    QnGePoint Center() const { return m_center; }
    void Center(const QnGePoint& value) { m_center = value; }
    double Radius() const { return m_radius; }
    void Radius(double value) { m_radius = value; }
    QnGeVector Direction() const { return m_direction; }
    void Direction(const QnGeVector& value) { m_direction = value; }
    bool isDisPlayText() const { return m_displayText; }
    void isDisPlayText(bool value) { m_displayText = value; }
    const char* text() const { return m_text; }
    void text(const char* value);

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpInflowPoint>;
    QnGePoint m_center;
    double m_radius = 0.0;
    QnGeVector m_direction{0.0, 0.0, 1.0};
    bool m_displayText = true;
    char m_text[kTextBytes] = {};
};
