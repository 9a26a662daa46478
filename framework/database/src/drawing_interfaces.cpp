// Drawing interfaces (declared here, implemented by the graphics module) and
// the drawing traits.
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"

#include <cmath>

#include "QnDbEntity.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyRxClass.h"

// Registers the drawing classes, gives the geometry interface its fallback operations and supplies
// the traits that carry drawing properties. A fallback calls a shorter operation and drops the
// arguments that one has no place for. The traits form three layers: the lower two ignore what is
// set and answer fixed values, while QnGiNonEntityTraits keeps a material, two entity pointers, a
// geometry pointer and a few plain values. A material is handed on at the moment it is set, so the
// entities and the geometry must be set before it.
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

// The fuller operations fall back on the shorter ones.
int QnGiGeometry::mileageLine(const QnGePoint* path, int32_t count, const VyDbCmColor& lineColor,
                              double, const VyDbCmColor& labelColor, double, const wchar_t* pattern,
                              double interval, int32_t, double startValue)
{
    // The two unnamed doubles and the unnamed integer are dropped; an implementation that needs
    // them has to override this operation.
    return mileageLabels(path, count, lineColor, labelColor, pattern, interval, startValue);
}

int QnGiGeometry::arcFaceStepped(const QnGePoint& centre, double startAngle, double endAngle,
                                 double radius, double height, double, const wchar_t* imagePath)
{
    // Only the sweep is handed on: from 30 to 90 it is 60, in the caller's own unit. An end below
    // the start gives a negative sweep.
    return arcFace(centre, endAngle - startAngle, radius, height, imagePath);
}

int QnGiGeometry::arcStepped(const QnGePoint& centre, double startAngle, double endAngle,
                             double radius, double, int32_t)
{
    // The fixed normal (0, 0, 1) puts the arc in a plane parallel to XY. Both angles go through
    // unchanged.
    return arc(centre, startAngle, endAngle, radius, QnGeVector(0.0, 0.0, 1.0));
}

int QnGiGeometry::ellipsoidDetailed(const QnGeVector& axis, const QnGePoint& centre, double radiusX,
                                    double radiusY, double radiusZ, int32_t, double)
{
    return ellipsoid(axis, centre, radiusX, radiusY, radiusZ);
}

// Packs a rotation into one vector: the direction is the axis, the length the size of the angle.
// The axis need not be a unit vector: (0, 0, 2) with angle 1.5 has n = 2 and gives (0, 0, 1.5). A
// negative angle turns the vector round.
static QnGeVector axisTimesAngle(const QnGeVector& axis, double angle)
{
    const double n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // A zero axis has no direction and would divide by zero. A NaN component, or one so large that
    // its square overflows, makes n non-finite; these cases answer a default vector too.
    if (n == 0.0 || !std::isfinite(n))
        return QnGeVector();
    return QnGeVector(axis.x * angle / n, axis.y * angle / n, axis.z * angle / n);
}

void* QnGiGeometry::loadDxfAxisAngle(const wchar_t* path, const QnGePoint& position,
                                     const QnGeVector& axis, double angle, double scale)
{
    // The single scale is used for all three axes, so the model keeps its proportions. The result
    // of loadDxfWithPose goes back unchanged, as its counterpart does in loadIveAxisAngle.
    return loadDxfWithPose(path, position, axisTimesAngle(axis, angle),
                           QnGeVector(scale, scale, scale));
}

void* QnGiGeometry::loadIveAxisAngle(const wchar_t* path, const QnGePoint& position,
                                     const QnGeVector& axis, double angle, double scale)
{
    return loadIveWithPose(path, position, axisTimesAngle(axis, angle),
                           QnGeVector(scale, scale, scale));
}

int QnGiGeometry::numberedLight(const QnGiLightRecord& record, const QnGeMatrix& matrix, int32_t*,
                                int32_t showGeometry)
{
    // The light is built before its marker, and only the light's result is returned. The marker
    // stands at the record's position with a fixed last argument of 1.0; the unnamed pointer is
    // not written.
    const int built = light(record, matrix);
    lightMarker(QnGePoint(record.position[0], record.position[1], record.position[2]), record.type,
                showGeometry, 1.0);
    return built;
}

int QnGiGeometry::collectTextureFilesBounded(int32_t, int32_t& count, unsigned char** fileData,
                                             size_t* dataSizes, wchar_t** fileNames,
                                             size_t* nameSizes)
{
    return collectTextureFiles(count, fileData, dataSizes, fileNames, nameSizes);
}

// ---------------------------------------------------------------------------
// QnGiSubEntityTraits

VYRX_DEFINE_FULL_MEMBERS(QnGiSubEntityTraits, VyRxObject, 3071u);

QnGiSubEntityTraits::QnGiSubEntityTraits() = default;
QnGiSubEntityTraits::~QnGiSubEntityTraits() = default;

// These setters keep nothing, and the getters below answer the same value whatever was set. A
// derived class that wants a property to last must override both its setter and its getter.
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
// The one getter here whose fixed answer names a behaviour: shadows are both cast and received
// unless a derived class says otherwise.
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

// Lights and layer flags are accepted and ignored, so callers can pass them to any drawable traits
// without asking first.
void QnGiDrawableTraits::addLight(const DbObjectId&) {}
void QnGiDrawableTraits::setLayerFlags(unsigned char) {}

// ---------------------------------------------------------------------------
// QnGiNonEntityTraits

VYRX_DEFINE_FULL_MEMBERS(QnGiNonEntityTraits, QnGiDrawableTraits, 3071u);

QnGiNonEntityTraits::QnGiNonEntityTraits() = default;
QnGiNonEntityTraits::~QnGiNonEntityTraits() = default;

// Again without effect: of the inherited properties, only the material is stored in this class.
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
    // Stored before the call below, which passes the entities but not the id: geometry code that
    // asks for it through materialId() must find the new one.
    m_material = materialId;
    // Without a geometry object there is nothing to apply the material to.
    if (m_geometry)
        m_geometry->applyEntityMaterial(m_currentEntity, m_parentEntity);
}

DbObjectId QnGiNonEntityTraits::materialId() { return m_material; }

// Keeps the bare pointer and does not apply the material again. The entity must stay alive until
// another one, or null, is set, because curEntityId reads through it.
void QnGiNonEntityTraits::setupForEntity(QnDbEntity* entity) { m_currentEntity = entity; }

bool QnGiNonEntityTraits::ApplyColorAndTrans() const { return m_colorAndTransFlag; }

// Shares its name with the getter above; the argument decides which one is called. The flag is
// only stored, and nothing in this class acts on it.
void QnGiNonEntityTraits::ApplyColorAndTrans(bool apply) { m_colorAndTransFlag = apply; }

// Null is allowed and stops setMaterial from handing the material on. A material set earlier is
// not applied to the new geometry until setMaterial is called again.
void QnGiNonEntityTraits::setLumevarGeometry(QnGiGeometry* geometry) { m_geometry = geometry; }

// The parent set here is the second argument of applyEntityMaterial, so this call belongs before
// setMaterial. The pointer is not owned.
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
    // The id is asked of the entity at each call, so a change of id shows at once. Without an
    // entity the answer is a default id.
    return m_currentEntity ? DbObjectId(m_currentEntity->objectId()) : DbObjectId();
}

DbObjectId QnGiNonEntityTraits::ParentEntityId() const
{
    return m_parentEntity ? DbObjectId(m_parentEntity->objectId()) : DbObjectId();
}
