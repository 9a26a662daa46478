#pragma once
// Scene lighting: VySpShape (a shape that carries only the entity's shape
// matrix; base of the light), VySpLight (a directional, spot or point light)
// and VySpShadow (its drawing turns on shadows for the scene).
//
// Records (after the shape-symbol part):
//   VySpShape  Int16 2. Version 1 records carry 16 Doubles, the shape matrix.
//   VySpLight  the VySpShape part; Int16 2; Point3d position; Double
//              luminance; UInt8 type; Double constant, linear and quadratic
//              attenuation; Double spot cut-off; Double spot exponent;
//              Point3d direction, ambient, diffuse, specular; Boolean show
//              geometry. Version 1 also held the graphics light number (an
//              Int32 before the show flag), which is read and dropped: the
//              number belongs to the running graphics module.
//   VySpShadow the shape-symbol part only.
// Colours are QnGePoint values (x red, y green, z blue, 0..1).
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "VyShapeSymbol.h"

#include <cstdint>

class FORMWELL_API VySpShape : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpShape);
    static const int16_t kStreamVersion;

    VySpShape();
    ~VySpShape() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
};

class FORMWELL_API VySpLight : public VySpShape {
public:
    VYRX_DECLARE_MEMBERS(VySpLight);
    static const int16_t kStreamVersion;

    enum LightType : int32_t { kDirectional = 0, kSpot = 1, kPoint = 2 };

    VySpLight();
    VySpLight(const VySpLight& other);
    VySpLight& operator=(const VySpLight& other);
    ~VySpLight() override;

    const QnGePoint& GetPosition() const { return m_position; }
    // Also moves the translation of the shape matrix to the position.
    void SetPosition(const QnGePoint& p);
    LightType GetLightType() const { return m_type; }
    void SetLightType(LightType t);
    const QnGePoint& GetDirection() const { return m_direction; }
    void SetDirection(const QnGePoint& d);
    const QnGePoint& GetLightAmbint() const { return m_ambient; }
    void SetLightAmbint(const QnGePoint& c);
    const QnGePoint& GetLightDiffuse() const { return m_diffuse; }
    void SetLightDiffuse(const QnGePoint& c);
    const QnGePoint& GetLightSpe() const { return m_specular; }
    void SetLightSpe(const QnGePoint& c);
    double GetCutOff() const { return m_cutoff; }
    void SetSpotCutoff(double v);
    double GetExponent() const { return m_exponent; }
    void SetSpotExponent(double v);
    int GetIsShowGeo() const { return m_showGeometry; }
    void SetIsShowGeo(int v);
    void SetConstantAttenuation(double v);
    void SetLinearAttenuation(double v);
    void SetQuadraticAttenuation(double v);
    double constantAttenuation() const { return m_constant; }
    double linearAttenuation() const { return m_linear; }
    double quadraticAttenuation() const { return m_quadratic; }
    void SetLuminance(double v);
    double luminance() const { return m_luminance; }
    void SetSimulate(int v);
    // The graphics light this entity drives in the running program; -1
    // until the graphics module assigns one. Neither filed nor copied.
    int lightNumber() const { return m_lightNumber; }
    void setLightNumber(int n) { m_lightNumber = n; }

    // The single point at the origin.
    bool subGetBounds(QnDbExtents& box) const override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpLight>;
    QnGePoint m_position;
    double m_luminance = 0.0;
    LightType m_type = kDirectional;
    double m_constant = 0.0;
    double m_linear = 0.0;
    double m_quadratic = 0.0;
    double m_cutoff = 0.0;
    double m_exponent = 0.0;
    QnGePoint m_direction;
    int32_t m_simulate = 0;
    QnGePoint m_ambient;
    QnGePoint m_diffuse;
    QnGePoint m_specular;
    int32_t m_lightNumber = -1;
    int32_t m_showGeometry = 1;
};

class FORMWELL_API VySpShadow : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpShadow);
    VySpShadow();
    ~VySpShadow() override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;
};
