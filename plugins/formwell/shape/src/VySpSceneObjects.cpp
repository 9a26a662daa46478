// Clip boxes, sign bases and eye points.
#include "VySpSceneObjects.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "QnDbExtents.h"

// ---- clip box --------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpClipBox, VyShapeSymbol, 1u);
const int16_t VySpClipBox::kStreamVersion = 1;

VySpClipBox::VySpClipBox() = default;
VySpClipBox::VySpClipBox(const VySpClipBox& other) : VyShapeSymbol() { *this = other; }
VySpClipBox& VySpClipBox::operator=(const VySpClipBox& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_type = other.m_type;
        m_min = other.m_min;
        m_max = other.m_max;
        m_matrix = other.m_matrix;
        m_delete = other.m_delete;
    }
    return *this;
}
VySpClipBox::~VySpClipBox() = default;

void VySpClipBox::SetClipAllParamter(QnDbExtents& extents, QnGeMatrix matrix)
{
    m_min = extents.minPoint();
    m_max = extents.maxPoint();
    m_matrix = matrix;
}

void VySpClipBox::SetClipAllParamter(QnGePoint& minimum, QnGePoint& maximum, QnGeMatrix matrix)
{
    m_min = minimum;
    m_max = maximum;
    m_matrix = matrix;
}

int VySpClipBox::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 0;
    if (m_delete) {
        g->removeClip();
        return 1;
    }
    if (m_min == m_max)
        return 0;
    if (m_type == kClipBox) {
        g->clipBox(m_min, m_max, m_matrix);
    } else {
        // One plane keeping what lies at or below the minimum's x.
        const double h = m_min.x;
        g->clipPlane(&h, m_matrix);
    }
    return 1;
}

// Version 1 has no clip type (a clip read back is a box): a plane's type
// travels beside the record, as the Int32 of version 2.
Ncad::ErrorStatus VySpClipBox::fileOutFields(QnDbFiler* filer) const
{
    formwell::RecordExtras extras(L"VySpClipBox", 2);
    if (m_type != kClipBox)
        extras.filer()->writeInt32(m_type);
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_min);
    filer->writePoint3d(m_max);
    const double* values = m_matrix;
    for (int i = 0; i < 16; ++i)
        filer->writeDouble(values[i]);
    filer->writeBool(m_delete);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpClipBox::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, 2, version, head))
        return head;
    formwell::RecordExtras extras(L"VySpClipBox", 2);
    const bool extended = extras.takeFrom(this);
    QnGePoint lo, hi;
    QnGeMatrix matrix;
    double* values = matrix;
    bool erase = false;
    int32_t type = kClipBox;
    filer->readPoint3d(&lo);
    filer->readPoint3d(&hi);
    for (int i = 0; i < 16; ++i)
        filer->readDouble(&values[i]);
    filer->readBool(&erase);
    if (version >= 2)
        filer->readInt32(&type);
    else if (extended && extras.filer()->readInt32(&type) != Ncad::eOk)
        type = kClipBox;
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_min = lo;
    m_max = hi;
    m_matrix = matrix;
    m_delete = erase;
    m_type = static_cast<CLIPTYPE>(type);
    return Ncad::eOk;
}

// ---- sign base -------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpSignBase, VyShapeSymbol, 1u);
const int16_t VySpSignBase::kStreamVersion = 1;

VySpSignBase::VySpSignBase() = default;
VySpSignBase::VySpSignBase(const VySpSignBase& other) : VyShapeSymbol() { *this = other; }
VySpSignBase& VySpSignBase::operator=(const VySpSignBase& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_insert = other.m_insert;
    }
    return *this;
}
VySpSignBase::~VySpSignBase() = default;

FORMWELL_MARKED_SETTER(VySpSignBase, MartixInsert, const QnGePoint&, m_insert)

int VySpSignBase::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 0;
    QnGiSignRecord sign{};
    sign.position[0] = m_insert.x;
    sign.position[1] = m_insert.y;
    sign.position[2] = m_insert.z;
    return g->signBase(sign);
}

Ncad::ErrorStatus VySpSignBase::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_insert);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpSignBase::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    QnGePoint p;
    if (filer->readPoint3d(&p) != Ncad::eOk)
        return filer->filerStatus();
    m_insert = p;
    return Ncad::eOk;
}

// ---- eye point -------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpEyePoint, QnDbObject, 1u);
const int16_t VySpEyePoint::kStreamVersion = 1;

VySpEyePoint::VySpEyePoint() = default;
VySpEyePoint::VySpEyePoint(const VySpEyePoint& other) : QnDbObject() { *this = other; }
VySpEyePoint& VySpEyePoint::operator=(const VySpEyePoint& other)
{
    if (this != &other) {
        QnDbFileMemFiler filer;
        other.QnDbObject::fileOutFields(&filer);
        filer.seek(0, 0);
        QnDbObject::fileInFields(&filer);
        m_position = other.m_position;
        m_target = other.m_target;
        m_up = other.m_up;
    }
    return *this;
}
VySpEyePoint::~VySpEyePoint() = default;

void VySpEyePoint::setView(const QnGePoint& position, const QnGePoint& target, const QnGeVector& up)
{
    m_position = position;
    m_target = target;
    m_up = up;
}

Ncad::ErrorStatus VySpEyePoint::fileOutFields(QnDbFiler* filer) const
{
    assertReadEnabled();
    const Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writeInt16(kStreamVersion);
    filer->writePoint3d(m_position);
    filer->writePoint3d(m_target);
    filer->writePoint3d(QnGePoint(m_up.x, m_up.y, m_up.z));
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpEyePoint::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    const Ncad::ErrorStatus base = QnDbObject::fileInFields(filer);
    if (base != Ncad::eOk)
        return base;
    int16_t version = 0;
    if (filer->readInt16(&version) != Ncad::eOk)
        return filer->filerStatus();
    if (version > kStreamVersion)
        return Ncad::eMakeMeProxy;
    if (version <= 0)
        return filer->filerStatus();
    QnGePoint position, target, up;
    filer->readPoint3d(&position);
    filer->readPoint3d(&target);
    filer->readPoint3d(&up);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_position = position;
    m_target = target;
    m_up = QnGeVector(up.x, up.y, up.z);
    return Ncad::eOk;
}
