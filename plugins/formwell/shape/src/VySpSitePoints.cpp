// Monitoring and inflow points: fields, copies, drawing and field streams.
#include "VySpSitePoints.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "VyDbCmColor.h"

#include <cfloat>
#include <cstring>
#include <string>

namespace {

// Draws two kinds of upright site symbol and copies, saves and loads their fields. Each class
// describes its members once, in a FieldTable, and the formwell helpers called by assignment,
// fileOutFields and fileInFields work from that description rather than from code written per
// member. Drawing reads the centre, radius, text and entity colour and stacks the parts above the
// centre in Z. A label set through text() is what the next draw shows.
const char* const kLabelFont = "fonts/simsun.ttc";
// Stream labels are read through a buffer of this many UTF-16 units.
constexpr size_t kTextUnits = 256;
// The symbols stand along +Z in the entity's own coordinates.
const QnGeVector kUp(0.0, 0.0, 1.0);

} // namespace

using formwell::geometryOf;

// ---- monitoring point ---------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpMonitoringPoint, VyShapeSymbol, 1u);
// Must stay above the field table: kWrite is constexpr, and a static const member counts as a
// constant expression there only once its initialiser has been seen.
const int16_t VySpMonitoringPoint::kStreamVersion = 1;

// A member added to the class has to be added here too, or copies and streams pass it by.
template <> struct formwell::FieldTable<VySpMonitoringPoint> {
    static constexpr Head kHead = Head::kVersionFirst;
    static constexpr int16_t kWrite = VySpMonitoringPoint::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpMonitoringPoint"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpMonitoringPoint::m_center, As<QnGePoint>()),
                               field(&VySpMonitoringPoint::m_radius, As<double>()),
                               field(&VySpMonitoringPoint::m_depth, As<double>()),
                               field(&VySpMonitoringPoint::m_isInc, As<bool>()),
                               field(&VySpMonitoringPoint::m_displayText, As<bool>()),
                               field(&VySpMonitoringPoint::m_text, Ansi()));
    }
};

VySpMonitoringPoint::VySpMonitoringPoint() = default;
// The base is default-constructed and the copying is left to operator=, so there is one copying
// path to maintain.
VySpMonitoringPoint::VySpMonitoringPoint(const VySpMonitoringPoint& other) : VyShapeSymbol()
{
    *this = other;
}

VySpMonitoringPoint& VySpMonitoringPoint::operator=(const VySpMonitoringPoint& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}

VySpMonitoringPoint::~VySpMonitoringPoint() = default;

void VySpMonitoringPoint::text(const char* value)
{
    assertWriteEnabled(1, 1);
    // The bound is sizeof the member, which gives the buffer size only while m_text is an array,
    // not a pointer.
    formwell::copyGbkBounded(m_text, sizeof m_text, value);
}

int VySpMonitoringPoint::subWorldDraw(QnGiWorldDraw* draw)
{
    const double r = m_radius;
    const VyDbCmColor colour = color();
    QnGePoint p = m_center;
    QnGePoint top = m_center;
    // With r = 2 and a centre at z = 10, the upper disc starts at z = 16, with radius 1.56 and
    // height 0.8.
    top.z += 3.0 * r;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->cylinder(top, kUp, 0.78 * r, 0.4 * r);
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->cylinderMarker(p, r);
    // The label is anchored at the same height as the disc, and p moves only now because the
    // marker just drawn needs the unraised centre.
    p.z += 3.0 * r;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->autoTransformText(p, m_text, colour, 4.0 * r, 5, false, kLabelFont, 0.0f, FLT_MAX);
    return 1;
}

Ncad::ErrorStatus VySpMonitoringPoint::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpMonitoringPoint::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- inflow point -------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpInflowPoint, VyShapeSymbol, 1u);
const int16_t VySpInflowPoint::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpInflowPoint> {
    static constexpr Head kHead = Head::kVersionFirst;
    static constexpr int16_t kWrite = VySpInflowPoint::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpInflowPoint"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpInflowPoint::m_center, As<QnGePoint>()),
                               field(&VySpInflowPoint::m_radius, As<double>()),
                               field(&VySpInflowPoint::m_direction, Direction{kUp}, 2),
                               field(&VySpInflowPoint::m_displayText, As<bool>()),
                               field(&VySpInflowPoint::m_text, Ansi()));
    }
};

VySpInflowPoint::VySpInflowPoint() = default;
VySpInflowPoint::VySpInflowPoint(const VySpInflowPoint& other) : VyShapeSymbol() { *this = other; }

VySpInflowPoint& VySpInflowPoint::operator=(const VySpInflowPoint& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}

VySpInflowPoint::~VySpInflowPoint() = default;

void VySpInflowPoint::text(const char* value)
{
    assertWriteEnabled(1, 1);
    formwell::copyGbkBounded(m_text, sizeof m_text, value);
}

// p climbs from part to part, so the order of the steps fixes the stack. With r = 1 and a centre
// at z = 0, the cylinder is placed at 0 with height 2, the cone at 1 with height 4 and the label
// at 7.2.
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
    // The 2.2 is a fixed gap that does not grow with r, just as the label call's 2.0 stands where
    // the monitoring point passes 4.0 * r.
    p.z += 4.0 * r + 2.2;
    if (QnGiWorldGeometry* g = geometryOf(draw))
        g->autoTransformText(p, m_text, colour, 2.0, 3, false, kLabelFont, 0.0f, FLT_MAX);
    return 1;
}

Ncad::ErrorStatus VySpInflowPoint::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpInflowPoint::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
