// Monitoring and inflow points: fields, copies, drawing and field streams.
#include "VySpSitePoints.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "VyDbCmColor.h"

#include <cfloat>
#include <cstring>
#include <string>

namespace {

const char* const kLabelFont = "fonts/simsun.ttc";
// Stream labels are read through a buffer of this many UTF-16 units.
constexpr size_t kTextUnits = 256;
// The symbols stand along +Z in the entity's own coordinates.
const QnGeVector kUp(0.0, 0.0, 1.0);

} // namespace

using formwell::geometryOf;

// ---- monitoring point ---------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpMonitoringPoint, VyShapeSymbol, 1u);
const int16_t VySpMonitoringPoint::kStreamVersion = 1;

VySpMonitoringPoint::VySpMonitoringPoint() = default;
VySpMonitoringPoint::VySpMonitoringPoint(const VySpMonitoringPoint& other) : VyShapeSymbol()
{
    *this = other;
}

VySpMonitoringPoint& VySpMonitoringPoint::operator=(const VySpMonitoringPoint& other)
{
    if (this == &other)
        return *this;
    formwell::copyShapePart(this, other);
    m_isInc = other.m_isInc;
    m_center = other.m_center;
    m_radius = other.m_radius;
    m_depth = other.m_depth;
    m_displayText = other.m_displayText;
    std::memcpy(m_text, other.m_text, sizeof m_text);
    return *this;
}

VySpMonitoringPoint::~VySpMonitoringPoint() = default;

void VySpMonitoringPoint::text(const char* value)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, value);
}

int VySpMonitoringPoint::subWorldDraw(QnGiWorldDraw* draw)
{
    const double r = m_radius;
    const VyDbCmColor colour = color();
    QnGePoint p = m_center;
    QnGePoint top = m_center;
    top.z += 3.0 * r;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->cylinder(top, kUp, 0.78 * r, 0.4 * r);
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->cylinderMarker(p, r);
    p.z += 3.0 * r;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->autoTransformText(p, m_text, colour, 4.0 * r, 5, false, kLabelFont, 0.0f, FLT_MAX);
    return 1;
}

Ncad::ErrorStatus VySpMonitoringPoint::fileOutFields(QnDbFiler* filer) const
{
    assertReadEnabled();
    filer->writeInt16(kStreamVersion);
    const Ncad::ErrorStatus es = VyShapeSymbol::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    filer->writeDouble(m_radius);
    filer->writeDouble(m_depth);
    filer->writeBool(m_isInc);
    filer->writeBool(m_displayText);
    formwell::writeAnsiField(filer, m_text);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpMonitoringPoint::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    int16_t version = 0;
    const Ncad::ErrorStatus head = formwell::readVersionFirst(this, filer, kStreamVersion, version);
    if (head != Ncad::eOk || version < 1)
        return head;
    QnGePoint center;
    double radius = 0.0, depth = 0.0;
    bool isInc = false, display = true;
    filer->readPoint3d(&center);
    filer->readDouble(&radius);
    filer->readDouble(&depth);
    filer->readBool(&isInc);
    filer->readBool(&display);
    const std::wstring label = formwell::readWideField(filer, kTextUnits);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_radius = radius;
    m_depth = depth;
    m_isInc = isInc;
    m_displayText = display;
    formwell::copyGbkBounded(m_text, sizeof m_text, label);
    return filer->filerStatus();
}

// ---- inflow point -------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpInflowPoint, VyShapeSymbol, 1u);
const int16_t VySpInflowPoint::kStreamVersion = 1;

VySpInflowPoint::VySpInflowPoint() = default;
VySpInflowPoint::VySpInflowPoint(const VySpInflowPoint& other) : VyShapeSymbol() { *this = other; }

VySpInflowPoint& VySpInflowPoint::operator=(const VySpInflowPoint& other)
{
    if (this == &other)
        return *this;
    formwell::copyShapePart(this, other);
    m_center = other.m_center;
    m_radius = other.m_radius;
    m_direction = other.m_direction;
    m_displayText = other.m_displayText;
    std::memcpy(m_text, other.m_text, sizeof m_text);
    return *this;
}

VySpInflowPoint::~VySpInflowPoint() = default;

void VySpInflowPoint::text(const char* value)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, value);
}

int VySpInflowPoint::subWorldDraw(QnGiWorldDraw* draw)
{
    const double r = m_radius;
    const VyDbCmColor colour = color();
    QnGePoint p = m_center;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->cylinder(p, kUp, r, 2.0 * r);
    p.z += r;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->cone(p, kUp, 2.0 * r, 4.0 * r);
    p.z += 4.0 * r + 2.2;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->autoTransformText(p, m_text, colour, 2.0, 3, false, kLabelFont, 0.0f, FLT_MAX);
    return 1;
}

Ncad::ErrorStatus VySpInflowPoint::fileOutFields(QnDbFiler* filer) const
{
    assertReadEnabled();
    formwell::RecordExtras extras(L"VySpInflowPoint", 2);
    formwell::writeVectorDoubles(extras.filer(), m_direction);
    const formwell::RecordExtras::OnRecord carried(this, extras);
    filer->writeInt16(kStreamVersion);
    const Ncad::ErrorStatus es = VyShapeSymbol::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    filer->writeDouble(m_radius);
    filer->writeVector3d(m_direction);
    filer->writeBool(m_displayText);
    formwell::writeAnsiField(filer, m_text);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpInflowPoint::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    int16_t version = 0;
    const Ncad::ErrorStatus head = formwell::readVersionFirst(this, filer, 2, version);
    if (head != Ncad::eOk || version < 1)
        return head;
    formwell::RecordExtras extras(L"VySpInflowPoint", 2);
    const bool extended = extras.takeFrom(this);
    QnGePoint center;
    double radius = 0.0;
    QnGeVector direction;
    bool display = true;
    filer->readPoint3d(&center);
    filer->readDouble(&radius);
    if (version >= 2)
        formwell::readVectorDoubles(filer, direction);
    else
        formwell::readOldVector(filer, direction, kUp);
    if (version == 1 && extended)
        formwell::readVectorDoubles(extras.filer(), direction);
    filer->readBool(&display);
    const std::wstring label = formwell::readWideField(filer, kTextUnits);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_radius = radius;
    m_direction = direction;
    m_displayText = display;
    formwell::copyGbkBounded(m_text, sizeof m_text, label);
    return filer->filerStatus();
}
