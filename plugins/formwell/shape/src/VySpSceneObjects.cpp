// Clip boxes, sign bases and eye points.
#include "VySpSceneObjects.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "QnDbExtents.h"

// ---- clip box --------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpClipBox, VyShapeSymbol, 1u);
const int16_t VySpClipBox::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpClipBox> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpClipBox::kStreamVersion;
    // Reading reaches one version further than writing, so records that hold the clip type as a
    // regular field are accepted too.
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpClipBox"; }
    static auto fields()
    {
        return std::make_tuple(
            field(&VySpClipBox::m_min, As<QnGePoint>()),
            field(&VySpClipBox::m_max, As<QnGePoint>()), field(&VySpClipBox::m_matrix, Matrix16()),
            field(&VySpClipBox::m_delete, As<bool>()),
            field(&VySpClipBox::m_type, As<int32_t>(), 2, VySpClipBox::kClipBox));
    }
    // A box needs nothing beside the record, because kClipBox is already the fallback given for
    // the type field.
    static bool carryBeside(const VySpClipBox& c) { return c.m_type != VySpClipBox::kClipBox; }
};

VySpClipBox::VySpClipBox() = default;
VySpClipBox::VySpClipBox(const VySpClipBox& other) : VyShapeSymbol() { *this = other; }
VySpClipBox& VySpClipBox::operator=(const VySpClipBox& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpClipBox::~VySpClipBox() = default;

// Takes over the corners and matrix only; m_type and m_delete keep their values, so a clip marked
// for removal still removes when drawn.
void VySpClipBox::SetClipAllParamter(QnDbExtents& extents, QnGeMatrix matrix)
{
    m_min = extents.minPoint();
    m_max = extents.maxPoint();
    m_matrix = matrix;
}

// The corners are stored as given, with no sorting into lower and upper.
void VySpClipBox::SetClipAllParamter(QnGePoint& minimum, QnGePoint& maximum, QnGeMatrix matrix)
{
    m_min = minimum;
    m_max = maximum;
    m_matrix = matrix;
}

// Returns 0 when nothing was issued, either for lack of geometry or because the corners coincide,
// and 1 once a clip was set or removed.
int VySpClipBox::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 0;
    // Tested before the corners, so removal also works on an object whose box was never filled in.
    if (m_delete) {
        g->removeClip();
        return 1;
    }
    // This applies to planes as well, although a plane uses only the minimum: its maximum must
    // differ from the minimum or no clip is issued.
    if (m_min == m_max)
        return 0;
    if (m_type == kClipBox) {
        g->clipBox(m_min, m_max, m_matrix);
    } else {
        // One plane keeping what lies at or below the minimum's x.
        const double h = m_min.x;
        // For a plane the maximum has no effect beyond the equality test above. A minimum of
        // (5,0,0) with a maximum of (9,0,0) passes 5 and the matrix. The pointer refers to a local
        // and is valid only until this branch ends.
        g->clipPlane(&h, m_matrix);
    }
    return 1;
}

// Version 1 has no clip type (a clip read back is a box): a plane's type
// travels beside the record, as the Int32 of version 2.
Ncad::ErrorStatus VySpClipBox::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpClipBox::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- sign base -------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpSignBase, VyShapeSymbol, 1u);
const int16_t VySpSignBase::kStreamVersion = 1;

// The insertion point is the one member listed, so any further sign data needs its own entry here
// to be copied and streamed.
template <> struct formwell::FieldTable<VySpSignBase> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpSignBase::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpSignBase"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpSignBase::m_insert, As<QnGePoint>()));
    }
};

VySpSignBase::VySpSignBase() = default;
VySpSignBase::VySpSignBase(const VySpSignBase& other) : VyShapeSymbol() { *this = other; }
VySpSignBase& VySpSignBase::operator=(const VySpSignBase& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpSignBase::~VySpSignBase() = default;

// The assignment is left to the helper, which receives the object, the member and the new value,
// instead of writing m_insert directly.
void VySpSignBase::MartixInsert(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpSignBase::m_insert, value);
}

// Returns 0 without geometry; otherwise the result of signBase is passed on unchanged.
int VySpSignBase::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 0;
    // The empty braces zero the whole record, so any member not filled in below reaches signBase
    // as zero instead of as an indeterminate value.
    QnGiSignRecord sign{};
    sign.position[0] = m_insert.x;
    sign.position[1] = m_insert.y;
    sign.position[2] = m_insert.z;
    return g->signBase(sign);
}

Ncad::ErrorStatus VySpSignBase::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpSignBase::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- eye point -------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpEyePoint, QnDbObject, 1u);
const int16_t VySpEyePoint::kStreamVersion = 1;

// This class derives directly from QnDbObject, not from VyShapeSymbol like the other two, so its
// table uses a different head kind and names the parent type.
template <> struct formwell::FieldTable<VySpEyePoint> {
    static constexpr Head kHead = Head::kAfterParent;
    using Parent = QnDbObject;
    static constexpr int16_t kWrite = VySpEyePoint::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpEyePoint"; }
    static auto fields()
    {
        // The up direction is a vector, not a point, and so needs a different codec from the two
        // entries before it.
        return std::make_tuple(field(&VySpEyePoint::m_position, As<QnGePoint>()),
                               field(&VySpEyePoint::m_target, As<QnGePoint>()),
                               field(&VySpEyePoint::m_up, VectorAsPoint()));
    }
};

VySpEyePoint::VySpEyePoint() = default;
// The base begins as a new QnDbObject instead of a copy of the source's base; the view values
// follow through the assignment.
VySpEyePoint::VySpEyePoint(const VySpEyePoint& other) : QnDbObject() { *this = other; }
VySpEyePoint& VySpEyePoint::operator=(const VySpEyePoint& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpEyePoint::~VySpEyePoint() = default;

// Stores the three values unchecked. The up vector is not normalised, and a target equal to the
// position is accepted, so code that derives a viewing direction must handle a zero length itself.
void VySpEyePoint::setView(const QnGePoint& position, const QnGePoint& target, const QnGeVector& up)
{
    m_position = position;
    m_target = target;
    m_up = up;
}

// The helper's status is returned as it is, so a failed write reaches the caller.
Ncad::ErrorStatus VySpEyePoint::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

// Uses the same table as writing, which keeps the two directions in step when a field is added.
Ncad::ErrorStatus VySpEyePoint::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
