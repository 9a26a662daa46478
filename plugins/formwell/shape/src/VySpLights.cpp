// Placed shapes, lights and the shadow switch.
#include "VySpLights.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "QnDbExtents.h"
#include "QnGeContext.h"
#include "QnGeMatrix.h"

// ---- placed shape --------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpShape, VyShapeSymbol, 1u);
// Version 2 is the head alone; version 1 had the sixteen numbers of the placement matrix after it.
const int16_t VySpShape::kStreamVersion = 2;

// Starts from the identity, which is also the placement a new shape keeps after reading a version
// 2 record, as that record brings no matrix.
VySpShape::VySpShape() { SetVyDbEntityMartix(QnGeMatrix::kIdentity); }
VySpShape::~VySpShape() = default;

// The placement matrix is not written. A derived class that needs its placement after loading has
// to recover it from fields of its own.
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
    // Leaves with an error from the head, or with success for a version that has nothing more to
    // read. Only version 1 goes on to the matrix.
    if (head != Ncad::eOk || version != 1)
        return head;
    double values[16];
    for (double& v : values)
        filer->readDouble(&v);
    // The numbers are checked as a whole before the matrix is built, so a record that ends early
    // leaves the old placement untouched.
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    SetVyDbEntityMartix(QnGeMatrix(values, 16, QnGeContext::gMatrixForm));
    return Ncad::eOk;
}

// ---- light -----------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpLight, VySpShape, 1u);
const int16_t VySpLight::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpLight> {
    using L = VySpLight;
    // The record of the parent class comes first and the light's own fields follow it, so the two
    // versions count independently: the shape writes 2 and the light 1.
    static constexpr Head kHead = Head::kAfterParent;
    using Parent = VySpShape;
    static constexpr int16_t kWrite = L::kStreamVersion;
    // Version 2 (written before) left the light number out.
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpLight"; }
    static auto fields()
    {
        return std::make_tuple(
            field(&L::m_position, As<QnGePoint>()), field(&L::m_luminance, As<double>()),
            field(&L::m_type, As<uint8_t>()), field(&L::m_constant, As<double>()),
            field(&L::m_linear, As<double>()), field(&L::m_quadratic, As<double>()),
            field(&L::m_cutoff, As<double>()), field(&L::m_exponent, As<double>()),
            field(&L::m_direction, As<QnGePoint>()), field(&L::m_ambient, As<QnGePoint>()),
            field(&L::m_diffuse, As<QnGePoint>()), field(&L::m_specular, As<QnGePoint>()),
            // The graphics module's number of the light: filed for the
            // record's layout, never taken back (a light read gets a number
            // of its own).
            fieldUntil(&L::m_lightNumber, FiledOnly(), 1), field(&L::m_showGeometry, Boolean32()),
            field(&L::m_simulate, NotFiled()));
    }
    // The shape part and the placement matrix, which the placed shape's
    // record no longer carries.
    static void copyBase(L& to, const L& from)
    {
        formwell::copyShapePart(&to, from);
        // Without this line a copied light would keep the identity matrix from its constructor,
        // although its position field had been copied.
        to.SetVyDbEntityMartix(from.GetVyDbShapeMartix());
    }
};

VySpLight::VySpLight() = default;
VySpLight::VySpLight(const VySpLight& other) : VySpShape() { *this = other; }
VySpLight& VySpLight::operator=(const VySpLight& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpLight::~VySpLight() = default;

// The position is held twice, as a field and as the translation of the placement matrix, and this
// setter keeps the two in step. For (1, 2, 3) both receive these numbers.
void VySpLight::SetPosition(const QnGePoint& p)
{
    assertWriteEnabled(1, 1);
    m_position = p;
    // Works on a copy of the matrix and hands it back. Only the translation is replaced, so a
    // rotation or scale set earlier stays.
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

// The box is one default point wherever the light stands, so neither its position nor its reach
// shows in the extents.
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
    // The braces zero the whole record, so a member not filled below goes over as zero and not as
    // stack contents.
    QnGiLightRecord light{};
    light.type = m_type;
    // The two arrays run in parallel: entry i of the sources fills entry i of the targets, so
    // ambient, diffuse and specular must keep the same order in both.
    const QnGePoint* colours[3] = {&m_ambient, &m_diffuse, &m_specular};
    double* targets[3] = {light.ambient, light.diffuse, light.specular};
    for (int i = 0; i < 3; ++i) {
        targets[i][0] = colours[i]->x;
        targets[i][1] = colours[i]->y;
        targets[i][2] = colours[i]->z;
        // A point has three coordinates, used here as the colour's three components; the fourth is
        // fixed at 1.0.
        targets[i][3] = 1.0;
    }
    light.position[0] = m_position.x;
    light.position[1] = m_position.y;
    light.position[2] = m_position.z;
    // The fourth coordinate follows the homogeneous convention of OpenGL: with 0.0 the first three
    // give a direction and the light is infinitely far away, with 1.0 they give a place. A light
    // at (0, 0, 5) thus shines from that point unless its type is directional.
    light.position[3] = m_type == kDirectional ? 0.0 : 1.0;
    light.direction[0] = m_direction.x;
    light.direction[1] = m_direction.y;
    light.direction[2] = m_direction.z;
    light.spotCutoff = m_cutoff;
    light.spotExponent = m_exponent;
    light.constantAttenuation = m_constant;
    light.linearAttenuation = m_linear;
    light.quadraticAttenuation = m_quadratic;
    // The number is passed by address, so the graphics module can store the one it assigns and
    // recognise the light at the next draw. The geometry flag goes over with it, and a light
    // without its symbol is still sent.
    g->numberedLight(light, GetVyDbShapeEntityMartix(), &m_lightNumber, m_showGeometry);
    return 1;
}

Ncad::ErrorStatus VySpLight::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpLight::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- shadow ------------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpShadow, VyShapeSymbol, 1u);
VySpShadow::VySpShadow() = default;
VySpShadow::~VySpShadow() = default;

// The entity contributes no geometry of its own; drawing it is what asks the graphics module for
// the scene's shadows. It has no filing methods here either, so the base class files it.
int VySpShadow::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->shadowScene();
    return 1;
}
