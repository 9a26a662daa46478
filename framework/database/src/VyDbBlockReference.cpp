/*
 * Holds a placed reference to a block record: a position, the record's id and a transform. Drawing
 * hands all three to the world geometry, and filing stores the position and id after the base
 * entity's fields. The modifying calls mark the object changed before they touch a member.
 */
#include "VyDbBlockReference.h"

#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"

VYRX_DEFINE_MEMBERS(VyDbBlockReference, QnDbEntity);

namespace {
constexpr int16_t kBlockReferenceVersion = 1;
} // namespace

VyDbBlockReference::VyDbBlockReference() = default;

VyDbBlockReference::VyDbBlockReference(const QnGePoint& position, DbObjectId record)
{
    mark();
    m_position = position;
    m_record = record;
    // The transform starts as a pure move to the position: a reference at (5, 2, 0) gets the
    // translation (5, 2, 0).
    m_transform.setTranslation(QnGeVector(position.x, position.y, position.z));
}

VyDbBlockReference::~VyDbBlockReference() = default;

void VyDbBlockReference::mark() { ImpObject()->markChanged(); }

int VyDbBlockReference::subWorldDraw(QnGiWorldDraw* draw)
{
    // Returns 0 when there is nothing to draw on; otherwise the geometry's own result is passed
    // back.
    if (!draw || !draw->worldGeometry())
        return 0;
    return draw->worldGeometry()->blockReference(m_transform, m_position, m_record);
}

Ncad::ErrorStatus VyDbBlockReference::setBlockTableRecord(DbObjectId record)
{
    mark();
    m_record = record;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockReference::setPosition(const QnGePoint& position)
{
    mark();
    m_position = position;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockReference::setRotation(double)
{
    mark();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockReference::setNormal(const QnGeVector&)
{
    mark();
    return Ncad::eOk;
}

int VyDbBlockReference::isPlanar() const { return 1; }

Ncad::ErrorStatus VyDbBlockReference::setBlockTransform(const QnGeMatrix& transform)
{
    mark();
    m_transform = transform;
    return Ncad::eOk;
}

int VyDbBlockReference::treatAsWqDbBlockRefForExplode() const { return 1; }

int VyDbBlockReference::worldDraw(QnGiWorldDraw*) { return 1; }

QnGeMatrix VyDbBlockReference::nonAnnotationBlockTransform() const { return QnGeMatrix::kIdentity; }

Ncad::ErrorStatus VyDbBlockReference::fileOutFields(QnDbFiler* filer) const
{
    Ncad::ErrorStatus es = QnDbEntity::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    // The version word follows the base fields, so fileInFields must read the base part first and
    // then the same three values in this order.
    filer->writeInt16(kBlockReferenceVersion);
    filer->writePoint3d(m_position);
    filer->writeObjectId(m_record);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbBlockReference::fileInFields(QnDbFiler* filer)
{
    mark();
    Ncad::ErrorStatus es = QnDbEntity::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    int16_t version = 0;
    filer->readInt16(&version);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    // A stream newer than this code is refused before its fields are read; version 2, for example,
    // gives eMakeMeProxy.
    if (version > kBlockReferenceVersion)
        return Ncad::eMakeMeProxy;
    // With a version of zero or less no further field is read, and position and record keep their
    // values.
    if (version <= 0)
        return filer->filerStatus();
    // Values go into locals first, so a failed read leaves the position and record as they were.
    QnGePoint position;
    DbObjectId record(m_record);
    filer->readPoint3d(&position);
    filer->readObjectId(&record);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    m_position = position;
    m_record.setFromIntId(record.asIntId());
    return Ncad::eOk;
}
