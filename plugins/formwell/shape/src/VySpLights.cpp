// Placed shapes, lights and the shadow switch.
#include "VySpLights.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "QnDbExtents.h"
#include "QnGeContext.h"
#include "QnGeMatrix.h"

// ---- placed shape --------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpShape, VyShapeSymbol, 1u);
const int16_t VySpShape::kStreamVersion = 2;

VySpShape::VySpShape() { SetVyDbEntityMartix(QnGeMatrix::kIdentity); }
VySpShape::~VySpShape() = default;

Ncad::ErrorStatus VySpShape::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpShape::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    int16_t version = 0;
    const Ncad::ErrorStatus head = formwell::readShapeHead(this, filer, kStreamVersion, version);
    if (head != Ncad::eOk || version != 1)
        return head;
    double values[16];
    for (double& v : values)
        filer->readDouble(&v);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    SetVyDbEntityMartix(QnGeMatrix(values, 16, QnGeContext::gMatrixForm));
    return Ncad::eOk;
}

// ---- light -----------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpLight, VySpShape, 1u);
const int16_t VySpLight::kStreamVersion = 1;

VySpLight::VySpLight() = default;
VySpLight::VySpLight(const VySpLight& other) : VySpShape() { *this = other; }
VySpLight& VySpLight::operator=(const VySpLight& other)
{
    if (this == &other)
        return *this;
    formwell::copyShapePart(this, other);
    SetVyDbEntityMartix(other.GetVyDbShapeMartix());
    m_position = other.m_position;
    m_luminance = other.m_luminance;
    m_type = other.m_type;
    m_constant = other.m_constant;
    m_linear = other.m_linear;
    m_quadratic = other.m_quadratic;
    m_cutoff = other.m_cutoff;
    m_exponent = other.m_exponent;
    m_direction = other.m_direction;
    m_simulate = other.m_simulate;
    m_ambient = other.m_ambient;
    m_diffuse = other.m_diffuse;
    m_specular = other.m_specular;
    m_showGeometry = other.m_showGeometry;
    return *this;
}
VySpLight::~VySpLight() = default;

void VySpLight::SetPosition(const QnGePoint& p)
{
    assertWriteEnabled(1, 1);
    m_position = p;
    QnGeMatrix m = GetVyDbShapeMartix();
    m.setTranslation(QnGeVector(p.x, p.y, p.z));
    SetVyDbEntityMartix(m);
}

void VySpLight::SetLightType(LightType value)
{
    formwell::setMarked(this, &VySpLight::m_type, value);
}
void VySpLight::SetDirection(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpLight::m_direction, value);
}
void VySpLight::SetLightAmbint(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpLight::m_ambient, value);
}
void VySpLight::SetLightDiffuse(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpLight::m_diffuse, value);
}
void VySpLight::SetLightSpe(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpLight::m_specular, value);
}
void VySpLight::SetSpotCutoff(double value)
{
    formwell::setMarked(this, &VySpLight::m_cutoff, value);
}
void VySpLight::SetSpotExponent(double value)
{
    formwell::setMarked(this, &VySpLight::m_exponent, value);
}
void VySpLight::SetIsShowGeo(int value)
{
    formwell::setMarked(this, &VySpLight::m_showGeometry, value);
}
void VySpLight::SetConstantAttenuation(double value)
{
    formwell::setMarked(this, &VySpLight::m_constant, value);
}
void VySpLight::SetLinearAttenuation(double value)
{
    formwell::setMarked(this, &VySpLight::m_linear, value);
}
void VySpLight::SetQuadraticAttenuation(double value)
{
    formwell::setMarked(this, &VySpLight::m_quadratic, value);
}
void VySpLight::SetLuminance(double value)
{
    formwell::setMarked(this, &VySpLight::m_luminance, value);
}
void VySpLight::SetSimulate(int value) { formwell::setMarked(this, &VySpLight::m_simulate, value); }

bool VySpLight::subGetBounds(QnDbExtents& box) const
{
    box.set(QnGePoint(), QnGePoint());
    return true;
}

// The light under the entity's shape-entity matrix; its symbol (spot or
// point icon) follows the show-geometry flag.
int VySpLight::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    QnGiLightRecord light{};
    light.type = m_type;
    const QnGePoint* colours[3] = {&m_ambient, &m_diffuse, &m_specular};
    double* targets[3] = {light.ambient, light.diffuse, light.specular};
    for (int i = 0; i < 3; ++i) {
        targets[i][0] = colours[i]->x;
        targets[i][1] = colours[i]->y;
        targets[i][2] = colours[i]->z;
        targets[i][3] = 1.0;
    }
    light.position[0] = m_position.x;
    light.position[1] = m_position.y;
    light.position[2] = m_position.z;
    light.position[3] = m_type == kDirectional ? 0.0 : 1.0;
    light.direction[0] = m_direction.x;
    light.direction[1] = m_direction.y;
    light.direction[2] = m_direction.z;
    light.spotCutoff = m_cutoff;
    light.spotExponent = m_exponent;
    light.constantAttenuation = m_constant;
    light.linearAttenuation = m_linear;
    light.quadraticAttenuation = m_quadratic;
    g->numberedLight(light, GetVyDbShapeEntityMartix(), &m_lightNumber, m_showGeometry);
    return 1;
}

Ncad::ErrorStatus VySpLight::fileOutFields(QnDbFiler* filer) const
{
    assertReadEnabled();
    const Ncad::ErrorStatus es = VySpShape::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writeInt16(kStreamVersion);
    filer->writePoint3d(m_position);
    filer->writeDouble(m_luminance);
    filer->writeUInt8(static_cast<uint8_t>(m_type));
    for (double v : {m_constant, m_linear, m_quadratic, m_cutoff, m_exponent})
        filer->writeDouble(v);
    for (const QnGePoint* p : {&m_direction, &m_ambient, &m_diffuse, &m_specular})
        filer->writePoint3d(*p);
    // The graphics module's number of the light: filed for the record's
    // layout, never taken back (a light read gets a number of its own).
    filer->writeInt32(m_lightNumber);
    filer->writeBoolean(m_showGeometry != 0 ? 1 : 0);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpLight::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    const Ncad::ErrorStatus base = VySpShape::fileInFields(filer);
    if (base != Ncad::eOk)
        return base;
    int16_t version = 0;
    if (filer->readInt16(&version) != Ncad::eOk)
        return filer->filerStatus();
    // Version 2 (written before) left the light number out.
    if (version > 2)
        return Ncad::eMakeMeProxy;
    if (version <= 0)
        return filer->filerStatus();
    VySpLight in;
    uint8_t type = 0;
    filer->readPoint3d(&in.m_position);
    filer->readDouble(&in.m_luminance);
    filer->readUInt8(&type);
    for (double* v : {&in.m_constant, &in.m_linear, &in.m_quadratic, &in.m_cutoff, &in.m_exponent})
        filer->readDouble(v);
    for (QnGePoint* p : {&in.m_direction, &in.m_ambient, &in.m_diffuse, &in.m_specular})
        filer->readPoint3d(p);
    if (version == 1) {
        int32_t formerNumber = 0;
        filer->readInt32(&formerNumber);
    }
    int32_t show = 1;
    filer->readBoolean(&show);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_position = in.m_position;
    m_luminance = in.m_luminance;
    m_type = static_cast<LightType>(type);
    m_constant = in.m_constant;
    m_linear = in.m_linear;
    m_quadratic = in.m_quadratic;
    m_cutoff = in.m_cutoff;
    m_exponent = in.m_exponent;
    m_direction = in.m_direction;
    m_ambient = in.m_ambient;
    m_diffuse = in.m_diffuse;
    m_specular = in.m_specular;
    m_showGeometry = show != 0 ? 1 : 0;
    return Ncad::eOk;
}

// ---- shadow ------------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpShadow, VyShapeSymbol, 1u);
VySpShadow::VySpShadow() = default;
VySpShadow::~VySpShadow() = default;

int VySpShadow::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->shadowScene();
    return 1;
}
