// Drawing interfaces (declared here, implemented by the graphics module) and
// the drawing traits.
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"

#include "QnDbEntity.h"
#include "VyRxClass.h"

VYRX_DEFINE_MEMBERS(QnGiCommonDraw, VyRxObject);
VYRX_DEFINE_MEMBERS(QnGiWorldDraw, QnGiCommonDraw);
VYRX_DEFINE_MEMBERS(QnGiGeometry, VyRxObject);
VYRX_DEFINE_MEMBERS(QnGiWorldGeometry, QnGiGeometry);

QnGiCommonDraw::QnGiCommonDraw() = default;
QnGiCommonDraw::~QnGiCommonDraw() = default;
QnGiWorldDraw::QnGiWorldDraw() = default;
QnGiWorldDraw::~QnGiWorldDraw() = default;
QnGiGeometry::QnGiGeometry() = default;
QnGiGeometry::~QnGiGeometry() = default;
QnGiWorldGeometry::QnGiWorldGeometry() = default;
QnGiWorldGeometry::~QnGiWorldGeometry() = default;

// ---------------------------------------------------------------------------
// QnGiSubEntityTraits

VYRX_DEFINE_FULL_MEMBERS(QnGiSubEntityTraits, VyRxObject, 3071u);

QnGiSubEntityTraits::QnGiSubEntityTraits() = default;
QnGiSubEntityTraits::~QnGiSubEntityTraits() = default;

void QnGiSubEntityTraits::setColor(unsigned short) {}
void QnGiSubEntityTraits::setLayer(DbObjectId) {}
void QnGiSubEntityTraits::setLineType(DbObjectId) {}
void QnGiSubEntityTraits::setLineTypeScale(double) {}
void QnGiSubEntityTraits::setThickness(double) {}
void QnGiSubEntityTraits::setVisualStyle(DbObjectId) {}
void QnGiSubEntityTraits::setMaterial(DbObjectId) {}
void QnGiSubEntityTraits::setSectionable(bool) {}
void QnGiSubEntityTraits::setSelectionGeom(bool) {}
unsigned short QnGiSubEntityTraits::color() const { return 0; }
DbObjectId QnGiSubEntityTraits::layerId() { return DbObjectId(); }
DbObjectId QnGiSubEntityTraits::lineTypeId() { return DbObjectId(); }
double QnGiSubEntityTraits::lineTypeScale() const { return 0.0; }
double QnGiSubEntityTraits::thickness() const { return 0.0; }
DbObjectId QnGiSubEntityTraits::visualStyle() { return DbObjectId(); }
DbObjectId QnGiSubEntityTraits::materialId() { return DbObjectId(); }
bool QnGiSubEntityTraits::sectionable() const { return false; }
QnGiSubEntityTraits::ShadowFlags QnGiSubEntityTraits::shadowFlags()
{
    return kShadowsCastAndReceive;
}
bool QnGiSubEntityTraits::selectionGeom() const { return false; }

// ---------------------------------------------------------------------------
// QnGiDrawableTraits

VYRX_DEFINE_FULL_MEMBERS(QnGiDrawableTraits, QnGiSubEntityTraits, 3071u);

QnGiDrawableTraits::QnGiDrawableTraits() = default;
QnGiDrawableTraits::~QnGiDrawableTraits() = default;

void QnGiDrawableTraits::addLight(const DbObjectId&) {}
void QnGiDrawableTraits::setLayerFlags(unsigned char) {}

// ---------------------------------------------------------------------------
// QnGiNonEntityTraits

VYRX_DEFINE_FULL_MEMBERS(QnGiNonEntityTraits, QnGiDrawableTraits, 3071u);

QnGiNonEntityTraits::QnGiNonEntityTraits() = default;
QnGiNonEntityTraits::~QnGiNonEntityTraits() = default;

void QnGiNonEntityTraits::setColor(unsigned short) {}
void QnGiNonEntityTraits::setLayer(DbObjectId) {}
void QnGiNonEntityTraits::setLineType(DbObjectId) {}
void QnGiNonEntityTraits::setLineTypeScale(double) {}
void QnGiNonEntityTraits::setThickness(double) {}
void QnGiNonEntityTraits::setSelectionGeom(bool) {}
void QnGiNonEntityTraits::addLight(const DbObjectId&) {}
unsigned short QnGiNonEntityTraits::color() const { return 0; }
DbObjectId QnGiNonEntityTraits::layerId() { return DbObjectId(); }
DbObjectId QnGiNonEntityTraits::lineTypeId() { return DbObjectId(); }
double QnGiNonEntityTraits::lineTypeScale() const { return 0.0; }
double QnGiNonEntityTraits::thickness() const { return 0.0; }
bool QnGiNonEntityTraits::selectionGeom() const { return false; }

void QnGiNonEntityTraits::setMaterial(DbObjectId materialId)
{
    m_material = materialId;
    // Without a geometry object there is nothing to apply the material to.
    if (m_geometry)
        m_geometry->applyEntityMaterial(m_currentEntity, m_parentEntity);
}

DbObjectId QnGiNonEntityTraits::materialId() { return m_material; }

void QnGiNonEntityTraits::setupForEntity(QnDbEntity* entity) { m_currentEntity = entity; }

bool QnGiNonEntityTraits::ApplyColorAndTrans() const { return m_colorAndTransFlag; }

void QnGiNonEntityTraits::ApplyColorAndTrans(bool apply) { m_colorAndTransFlag = apply; }

void QnGiNonEntityTraits::setLumevarGeometry(QnGiGeometry* geometry) { m_geometry = geometry; }

void QnGiNonEntityTraits::setGeomNumAndparentEntity(int number, QnDbEntity* parent, int count)
{
    m_geometryNumber = number;
    m_parentEntity = parent;
    m_geometryCount = count;
}

void QnGiNonEntityTraits::getGeomNumAndparentEntity(int& number, QnDbEntity*& parent,
                                                    int& count) const
{
    number = m_geometryNumber;
    parent = m_parentEntity;
    count = m_geometryCount;
}

DbObjectId QnGiNonEntityTraits::curEntityId() const
{
    return m_currentEntity ? DbObjectId(m_currentEntity->objectId()) : DbObjectId();
}

DbObjectId QnGiNonEntityTraits::ParentEntityId() const
{
    return m_parentEntity ? DbObjectId(m_parentEntity->objectId()) : DbObjectId();
}
