// Primitive solid shapes: fields, drawing, bounds and field streams.
#include "VySpSolids.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The axis a solid stands along: a zero vector means +Z.
QnGeVector uprightAxis(const QnGeVector& v)
{
    // The squares can overflow to infinity or underflow to zero for extreme components, and both
    // cases fall back to +Z below, as does a NaN component. A vector such as (0, 3, 4) has n = 5
    // and comes back as (0, 0.6, 0.8).
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Testing before the division keeps NaN out of the bounds and draw calls that use this axis.
    if (n == 0.0 || !std::isfinite(n))
        return QnGeVector(0.0, 0.0, 1.0);
    return QnGeVector(v.x / n, v.y / n, v.z / n);
}

void cubeMap(QnGiWorldGeometry* g, const char* imagePath)
{
    if (!imagePath[0])
        return;
    // Kept in a named local because the six face pointers refer to its buffer and must stay valid
    // until cubeMapTexture returns.
    const std::wstring path = vyplat::ansiToWide(imagePath);
    const wchar_t* const faces[6] = {path.c_str(), path.c_str(), path.c_str(),
                                     path.c_str(), path.c_str(), path.c_str()};
    g->cubeMapTexture(faces);
}

} // namespace

// ---- box ----------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpBox, VyShapeSymbol, 1u);
// Has to come before the field table, whose constexpr kWrite needs this value as a compile-time
// constant.
const int16_t VySpBox::kStreamVersion = 1;

// The table drives copying as well as the stream. The face ids and their flag are listed as
// NotFiled, so they take part as members without being written to or read from the file. Leaving
// them out altogether would make copies lose them.
template <> struct formwell::FieldTable<VySpBox> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpBox::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpBox"; }
    static auto fields()
    {
        return std::make_tuple(
            field(&VySpBox::m_center, As<QnGePoint>()), field(&VySpBox::m_length, EachAs<double>()),
            field(&VySpBox::m_imagePath, Ansi()), field(&VySpBox::m_faceIds, NotFiled()),
            field(&VySpBox::m_faceTexturesSet, NotFiled()));
    }
};

VySpBox::VySpBox() = default;
VySpBox::VySpBox(const VySpBox& other) : VyShapeSymbol() { *this = other; }
VySpBox& VySpBox::operator=(const VySpBox& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpBox::~VySpBox() = default;

void VySpBox::Center(QnGePoint value) { formwell::setMarked(this, &VySpBox::m_center, value); }
// An element of m_length cannot be named by a pointer to member, so the three length setters mark
// the entity and store the value themselves instead of going through setMarked.
void VySpBox::LengthX(double value)
{
    assertWriteEnabled(1, 1);
    m_length[0] = value;
}
void VySpBox::LengthY(double value)
{
    assertWriteEnabled(1, 1);
    m_length[1] = value;
}
void VySpBox::LengthZ(double value)
{
    assertWriteEnabled(1, 1);
    m_length[2] = value;
}
void VySpBox::ImagePath(const char* path)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_imagePath, sizeof m_imagePath, path);
}

void VySpBox::ImagePath(DbObjectId& f1, DbObjectId& f2, DbObjectId& f3, DbObjectId& f4,
                        DbObjectId& f5, DbObjectId& f6)
{
    assertWriteEnabled(1, 1);
    // The pointers let one loop run over six separate parameters: f1 lands in m_faceIds[0] and f6
    // in m_faceIds[5].
    DbObjectId* ids[6] = {&f1, &f2, &f3, &f4, &f5, &f6};
    for (int i = 0; i < 6; ++i)
        m_faceIds[i] = *ids[i];
    m_faceTexturesSet = 1;
}

// The box holds a centre and three lengths but no orientation, so the matrix moves the centre and
// only its scale reaches the lengths.
Ncad::ErrorStatus VySpBox::transformBy(const QnGeMatrix& matrix)
{
    assertWriteEnabled(1, 1);
    m_center.transformBy(matrix);
    for (int c = 0; c < 3; ++c) {
        const QnGeVector axis = matrix.getRotData(c);
        // The length of each rotation vector is the scale along it: (0, 2, 0) has length 2 and
        // turns a side of 3 into 6, while a unit vector leaves the side as it is. The square root
        // is never negative, so mirroring does not flip a length's sign.
        m_length[c] *= std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    }
    return Ncad::eOk;
}

// m_center is the middle of the bottom face, not of the volume. With the centre at the origin and
// lengths 4, 2 and 3 the bounds run from (-2, -1, 0) to (2, 1, 3). VySpComboX relies on this when
// it stacks a box on a cylinder.
bool VySpBox::subGetBounds(QnDbExtents& box) const
{
    box.set(QnGePoint(m_center.x - m_length[0] / 2, m_center.y - m_length[1] / 2, m_center.z),
            QnGePoint(m_center.x + m_length[0] / 2, m_center.y + m_length[1] / 2,
                      m_center.z + m_length[2]));
    return true;
}

int VySpBox::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g || m_faceTexturesSet)
        return 1;
    g->box(m_center, m_length[0], m_length[1], m_length[2]);
    cubeMap(g, m_imagePath);
    return 1;
}

Ncad::ErrorStatus VySpBox::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpBox::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- cylinder -----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpCylinder, VyShapeSymbol, 1u);
const int16_t VySpCylinder::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpCylinder> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpCylinder::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpCylinder"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpCylinder::m_center, As<QnGePoint>()),
                               field(&VySpCylinder::m_normal, Direction{QnGeVector()}, 2),
                               field(&VySpCylinder::m_radius, As<double>()),
                               field(&VySpCylinder::m_height, As<double>()),
                               field(&VySpCylinder::m_imagePath, Ansi()));
    }
};

VySpCylinder::VySpCylinder() = default;
VySpCylinder::VySpCylinder(const VySpCylinder& other) : VyShapeSymbol() { *this = other; }
VySpCylinder& VySpCylinder::operator=(const VySpCylinder& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpCylinder::~VySpCylinder() = default;

void VySpCylinder::Center(QnGePoint value)
{
    formwell::setMarked(this, &VySpCylinder::m_center, value);
}
void VySpCylinder::Normal(const QnGeVector& value)
{
    formwell::setMarked(this, &VySpCylinder::m_normal, value);
}
void VySpCylinder::Radius(double value)
{
    formwell::setMarked(this, &VySpCylinder::m_radius, value);
}
void VySpCylinder::Height(double value)
{
    formwell::setMarked(this, &VySpCylinder::m_height, value);
}
void VySpCylinder::ImagePath(const char* path)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_imagePath, sizeof m_imagePath, path);
}

// The end discs of radius r around the axis reach r * sqrt(1 - n_i^2) along
// each world axis i.
bool VySpCylinder::subGetBounds(QnDbExtents& box) const
{
    // Uses the same helper as subWorldDraw, so the bounds and the drawn cylinder agree on the axis
    // even when m_normal is zero or not of unit length.
    const QnGeVector n = uprightAxis(m_normal);
    const double axis[3] = {n.x, n.y, n.z};
    const double base[3] = {m_center.x, m_center.y, m_center.z};
    // A negative radius would otherwise shrink the box instead of widening it.
    const double r = std::fabs(m_radius);
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        // m_center is the middle of one end disc, and the other disc lies m_height further along
        // the axis.
        const double top = base[i] + axis[i] * m_height;
        // Rounding can leave a component just past 1, and max stops the square root from receiving
        // a negative number and yielding NaN. With axis (0.6, 0, 0.8) and r = 1 the reach is 0.8
        // in x, 1 in y and 0.6 in z.
        const double reach = r * std::sqrt(std::max(0.0, 1.0 - axis[i] * axis[i]));
        // Taking min and max of both ends also covers an axis that points down or a negative
        // height. For the same axis with height 10 and the centre at the origin, x runs from -0.8
        // to 6.8 and z from -0.6 to 8.6.
        lo[i] = std::min(base[i], top) - reach;
        hi[i] = std::max(base[i], top) + reach;
    }
    box.set(QnGePoint(lo[0], lo[1], lo[2]), QnGePoint(hi[0], hi[1], hi[2]));
    return true;
}

int VySpCylinder::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    // The axis is brought to unit length at draw time, and m_normal itself is not changed.
    g->cylinder(m_center, uprightAxis(m_normal), m_radius, m_height);
    cubeMap(g, m_imagePath);
    return 1;
}

Ncad::ErrorStatus VySpCylinder::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpCylinder::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- sphere and cone (version before the shape-symbol part) ------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpSphere, VyShapeSymbol, 1u);
const int16_t VySpSphere::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpSphere> {
    static constexpr Head kHead = Head::kVersionFirst;
    static constexpr int16_t kWrite = VySpSphere::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpSphere"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpSphere::m_center, As<QnGePoint>()),
                               field(&VySpSphere::m_radius, As<double>()));
    }
};

VySpSphere::VySpSphere() = default;
VySpSphere::VySpSphere(const VySpSphere& other) : VyShapeSymbol() { *this = other; }
VySpSphere& VySpSphere::operator=(const VySpSphere& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpSphere::~VySpSphere() = default;

void VySpSphere::Center(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpSphere::m_center, value);
}

int VySpSphere::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->sphere(m_center, m_radius);
    return 1;
}

Ncad::ErrorStatus VySpSphere::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpSphere::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

VYRX_DEFINE_FULL_MEMBERS(VySpCone, VyShapeSymbol, 1u);
const int16_t VySpCone::kStreamVersion = 1;

// The cone has no direction field; subWorldDraw supplies the +Z axis itself, so a stored tilt
// would need a new table entry and a new stream version.
template <> struct formwell::FieldTable<VySpCone> {
    static constexpr Head kHead = Head::kVersionFirst;
    static constexpr int16_t kWrite = VySpCone::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpCone"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpCone::m_center, As<QnGePoint>()),
                               field(&VySpCone::m_radius, As<double>()),
                               field(&VySpCone::m_height, As<double>()));
    }
};

VySpCone::VySpCone() = default;
VySpCone::VySpCone(const VySpCone& other) : VyShapeSymbol() { *this = other; }
VySpCone& VySpCone::operator=(const VySpCone& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpCone::~VySpCone() = default;

void VySpCone::Center(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpCone::m_center, value);
}
void VySpCone::Radius(double value) { formwell::setMarked(this, &VySpCone::m_radius, value); }
void VySpCone::Height(double value) { formwell::setMarked(this, &VySpCone::m_height, value); }

int VySpCone::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->cone(m_center, QnGeVector(0.0, 0.0, 1.0), m_radius, m_height);
    return 1;
}

Ncad::ErrorStatus VySpCone::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpCone::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- ellipsoid ------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpEllipsoid, VyShapeSymbol, 1u);
const int16_t VySpEllipsoid::kStreamVersion = 1;

// m_axis is an array, hence EachAs in place of As, and m_lineMode travels as a 16-bit unsigned
// number.
template <> struct formwell::FieldTable<VySpEllipsoid> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpEllipsoid::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpEllipsoid"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpEllipsoid::m_center, As<QnGePoint>()),
                               field(&VySpEllipsoid::m_normal, Direction{QnGeVector()}, 2),
                               field(&VySpEllipsoid::m_axis, EachAs<double>()),
                               field(&VySpEllipsoid::m_lineMode, As<uint16_t>()),
                               field(&VySpEllipsoid::m_precision, As<double>()));
    }
};

VySpEllipsoid::VySpEllipsoid() = default;
VySpEllipsoid::VySpEllipsoid(const VySpEllipsoid& other) : VyShapeSymbol() { *this = other; }
VySpEllipsoid& VySpEllipsoid::operator=(const VySpEllipsoid& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpEllipsoid::~VySpEllipsoid() = default;

void VySpEllipsoid::Center(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpEllipsoid::m_center, value);
}
void VySpEllipsoid::Normal(const QnGeVector& value)
{
    formwell::setMarked(this, &VySpEllipsoid::m_normal, value);
}
void VySpEllipsoid::Axis(double a, double b, double c)
{
    assertWriteEnabled(1, 1);
    m_axis[0] = a;
    m_axis[1] = b;
    m_axis[2] = c;
}
void VySpEllipsoid::IsLineMode(int v)
{
    assertWriteEnabled(1, 1);
    // Any non-zero argument is stored as 1, since the comparison yields a bool.
    m_lineMode = v != 0;
}
void VySpEllipsoid::Precision(double value)
{
    formwell::setMarked(this, &VySpEllipsoid::m_precision, value);
}

// Unlike its neighbours this one returns 0 without geometry, and otherwise passes on the result of
// ellipsoidDetailed. The axis comes before the centre in that call, the reverse of cylinder and
// cone.
int VySpEllipsoid::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 0;
    // The flag is reduced to 0 or 1 once more because a value read from a stream can be any 16-bit
    // number.
    return g->ellipsoidDetailed(uprightAxis(m_normal), m_center, m_axis[0], m_axis[1], m_axis[2],
                                m_lineMode ? 1 : 0, m_precision);
}

Ncad::ErrorStatus VySpEllipsoid::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpEllipsoid::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- combo shape ----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpComboX, VyShapeSymbol, 1u);
const int16_t VySpComboX::kStreamVersion = 1;

// Only a centre and dimensions are kept. The cylinder and box are built from them at each draw, so
// nothing of those two entities is copied or filed.
template <> struct formwell::FieldTable<VySpComboX> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpComboX::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpComboX"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpComboX::m_center, As<QnGePoint>()),
                               field(&VySpComboX::m_radius, As<double>()),
                               field(&VySpComboX::m_height, As<double>()),
                               field(&VySpComboX::m_lengthX, As<double>()),
                               field(&VySpComboX::m_lengthZ, As<double>()));
    }
};

VySpComboX::VySpComboX() = default;
VySpComboX::VySpComboX(const VySpComboX& other) : VyShapeSymbol() { *this = other; }
VySpComboX& VySpComboX::operator=(const VySpComboX& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpComboX::~VySpComboX() = default;

void VySpComboX::Center(QnGePoint value)
{
    formwell::setMarked(this, &VySpComboX::m_center, value);
}
void VySpComboX::Radius(double value) { formwell::setMarked(this, &VySpComboX::m_radius, value); }
void VySpComboX::Height(double value) { formwell::setMarked(this, &VySpComboX::m_height, value); }
void VySpComboX::LengthX(double value) { formwell::setMarked(this, &VySpComboX::m_lengthX, value); }
void VySpComboX::LengthZ(double value) { formwell::setMarked(this, &VySpComboX::m_lengthZ, value); }

bool VySpComboX::subGetBounds(QnDbExtents& box) const
{
    // The footprint must hold both the round cylinder and the square box. With radius 1, lengthX
    // 4, height 3 and lengthZ 2, h is 2 and the bounds rise from the centre's z to 5 above it.
    const double h = std::max(m_radius, m_lengthX / 2);
    box.set(QnGePoint(m_center.x - h, m_center.y - h, m_center.z),
            QnGePoint(m_center.x + h, m_center.y + h, m_center.z + m_height + m_lengthZ));
    return true;
}

// A half-transparent cylinder in colour index 5 with the box on top, drawn
// through two entities that never enter a database.
int VySpComboX::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGePoint p = m_center;
    {
        // The block ends the cylinder's life before the box is built, so the two share no state
        // beyond p.
        VySpCylinder cylinder;
        // The typed variable passes an unsigned short where a bare 50 would be an int.
        const unsigned short transparency = 50;
        cylinder.setTransparency(transparency, 1);
        cylinder.setColorIndex(5, 1);
        cylinder.Center(p);
        cylinder.Radius(m_radius);
        cylinder.Height(m_height);
        cylinder.worldDraw(draw);
    }
    // Both parts are placed by the middle of their base, so raising p by the cylinder's height
    // sets the box exactly on its top face.
    p.z += m_height;
    {
        VySpBox box;
        box.Center(p);
        box.LengthX(m_lengthX);
        // The box is square in plan, so lengthX serves for Y as well; subGetBounds counts on this
        // by using one half-width for both directions.
        box.LengthY(m_lengthX);
        box.LengthZ(m_lengthZ);
        box.worldDraw(draw);
    }
    return 1;
}

Ncad::ErrorStatus VySpComboX::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpComboX::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
