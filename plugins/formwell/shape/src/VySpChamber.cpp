// Construction chambers and mileage lines: shared fields with their stream
// and drawing, and the two classes' setters.
#include "VySpChamber.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "vyplat/Text.h"

#include <cfloat>
#include <string>
#include <vector>

namespace {

// The pattern is read through a buffer of this many UTF-16 units.
constexpr size_t kPatternUnits = 128;

VyDbCmColor packedColor(unsigned long rgb) { return VyDbCmColor(rgb); }

// An array of exactly kMaxPoints still fits. The section setters test both arrays with this before
// storing either one.
bool fitsCount(const WqArray<QnGePoint>& a) { return a.length() <= VySpMileageFields::kMaxPoints; }

} // namespace

// ---- shared fields ----------------------------------------------------------------

void VySpMileageFields::setPattern(const char* pattern)
{
    // The pattern is checked after it is cut to length, since a cut can split a conversion: if
    // only the "%0" of "%05d" is left at the end, the check fails and the label pattern is emptied
    // rather than kept in part.
    char bounded[kPatternBytes];
    formwell::copyGbkBounded(bounded, sizeof bounded, pattern);
    if (formwell::isSafeMileagePattern(bounded))
        formwell::copyGbkBounded(labelPattern, sizeof labelPattern, bounded);
    else
        labelPattern[0] = '\0';
}

// Works on a copy of the path, so the stored one keeps its place. The shift is half the section's
// extent in y or z, wherever the section lies. Say y runs from -3 to 3 and z from 0 to 5: the
// halves are 3 and 2.5, and alignment 6 moves each path point by -3 in y and -2.5 in z. Alignment
// 2 or 3 shifts y alone, 4 or 5 shifts z alone, and 0, 1 or an unknown value leaves the path as it
// is.
WqArray<QnGePoint> VySpMileageFields::mileagePath() const
{
    WqArray<QnGePoint> path = pathPline;
    // Without a section there are no extents: the limits would keep their DBL_MAX start values and
    // the halves would overflow to minus infinity.
    if (alignment == 0 || sectPolygon.isEmpty())
        return path;
    // The limits start inverted, so the first point sets all four.
    double ymin = DBL_MAX, ymax = -DBL_MAX, zmin = DBL_MAX, zmax = -DBL_MAX;
    for (int i = 0; i < sectPolygon.length(); ++i) {
        const QnGePoint& p = sectPolygon[i];
        ymin = p.y < ymin ? p.y : ymin;
        ymax = p.y > ymax ? p.y : ymax;
        zmin = p.z < zmin ? p.z : zmin;
        zmax = p.z > zmax ? p.z : zmax;
    }
    const double halfWidth = (ymax - ymin) / 2.0;
    const double halfHeight = (zmax - zmin) / 2.0;
    double dy = 0.0, dz = 0.0;
    switch (alignment) {
    case 2:
        dy = -halfWidth;
        break;
    case 3:
        dy = halfWidth;
        break;
    case 4:
        dz = halfHeight;
        break;
    case 5:
        dz = -halfHeight;
        break;
    case 6:
        dy = -halfWidth;
        dz = -halfHeight;
        break;
    case 7:
        dy = halfWidth;
        dz = -halfHeight;
        break;
    default:
        break;
    }
    for (int i = 0; i < path.length(); ++i) {
        path[i].y += dy;
        path[i].z += dz;
    }
    return path;
}

// The chainage fields, declared once for both classes that carry them.
template <> struct formwell::FieldTable<VySpMileageFields> {
    using F = VySpMileageFields;
    static auto fields()
    {
        // One list serves writing through putPart and reading through takePart, so both sides work
        // from the same fields. Moving an entry or changing its type here changes the record of
        // both classes that nest this struct.
        return std::make_tuple(
            field(&F::sectPolygon, Points16()), field(&F::pathPline, Points16()),
            field(&F::mileageShown, As<bool>()), field(&F::lineColor, Colour()),
            field(&F::lineWidth, As<double>()), field(&F::labelColor, Colour()),
            field(&F::labelSize, As<double>()), field(&F::interval, As<double>()),
            field(&F::labelPattern, Ansi{kPatternUnits}),
            field(&F::mileageStartCount, As<uint32_t>()),
            field(&F::mileageStartValue, As<double>()), field(&F::alignment, As<uint32_t>()),
            field(&F::offsetA, As<double>()), field(&F::offsetB, As<double>()));
    }
    // Only a pattern the label formatting can take is kept.
    static void afterRead(F& f)
    {
        // Loaded text does not pass through setPattern, so the same check has to be made here.
        if (!formwell::isSafeMileagePattern(f.labelPattern))
            f.labelPattern[0] = '\0';
    }
};

void VySpMileageFields::fileOut(QnDbFiler* filer) const { formwell::putPart(*this, filer); }

Ncad::ErrorStatus VySpMileageFields::fileIn(QnDbFiler* filer)
{
    // The outcome is read back from the filer, so an error that was already set on it before the
    // call is reported too.
    formwell::takePart(*this, filer);
    return filer->filerStatus();
}

int VySpMileageFields::draw(QnGiWorldGeometry* geometry, const VyDbEntity& entity) const
{
    if (!geometry)
        return 1;
    // The section is swept along the stored path; the mileage line below uses the shifted one.
    // Alignment therefore moves the line and leaves the swept shape where it is.
    geometry->sweepSection(sectPolygon.asArrayPtr(), sectPolygon.length(), pathPline.asArrayPtr(),
                           pathPline.length());
    formwell::drawEntityLabel(geometry, entity);
    if (!mileageShown)
        return 1;
    const WqArray<QnGePoint> path = mileagePath();
    const std::wstring pattern = vyplat::ansiToWide(labelPattern);
    geometry->mileageLine(path.asArrayPtr(), path.length(), lineColor, lineWidth, labelColor,
                          labelSize, pattern.c_str(), interval,
                          static_cast<int32_t>(mileageStartCount), mileageStartValue);
    return 1;
}

// ---- the two classes ------------------------------------------------------------
// Everything but the write marking is the same for both; the marking
// differs per operation as each class's setters say.

namespace {

// Line and label both start in the entity's own colour. They are separate fields from then on: a
// later change of the entity colour is not carried over to them here.
template <class C> void initColors(C* self, VySpMileageFields& f)
{
    const unsigned long rgb = self->GetEntColor();
    f.lineColor = packedColor(rgb);
    f.labelColor = packedColor(rgb);
}

int setArrays(VySpMileageFields& f, const WqArray<QnGePoint>& sect, const WqArray<QnGePoint>& path)
{
    f.sectPolygon = sect;
    f.pathPline = path;
    return 1;
}

// Stores the values without marking the entity for writing, which is left to the calling setter.
// The numbers are taken as given. The pattern alone is vetted, through setPattern, and one that it
// refuses ends up empty while the other values are still stored.
void setMileage(VySpMileageFields& f, unsigned long lineColor, double lineWidth,
                unsigned long labelColor, double labelSize, double interval, const CString& pattern,
                unsigned long startCount, double startValue, int32_t alignment, double offsetA,
                double offsetB)
{
    f.lineColor = packedColor(lineColor);
    f.lineWidth = lineWidth;
    f.labelColor = packedColor(labelColor);
    f.labelSize = labelSize;
    f.interval = interval;
    f.setPattern(vyplat::wideToAnsi(pattern.GetString()).c_str());
    f.mileageStartCount = static_cast<uint32_t>(startCount);
    f.mileageStartValue = startValue;
    f.alignment = alignment;
    f.offsetA = offsetA;
    f.offsetB = offsetB;
}

} // namespace

VYRX_DEFINE_FULL_MEMBERS(VySpChamber, VyShapeSymbol, 1u);
const int16_t VySpChamber::kStreamVersion = 1;

// The chamber files no field beyond the nested chainage struct, so the layout of its record is
// governed by that struct's table.
template <> struct formwell::FieldTable<VySpChamber> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpChamber::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpChamber"; }
    static auto fields() { return std::make_tuple(field(&VySpChamber::m_fields, Nested())); }
};

VySpChamber::VySpChamber() { initColors(this, m_fields); }
// The base is built by default and the rest is left to operator=, so construction and assignment
// copy through the same table.
VySpChamber::VySpChamber(const VySpChamber& other) : VyShapeSymbol() { *this = other; }
VySpChamber& VySpChamber::operator=(const VySpChamber& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpChamber::~VySpChamber() = default;

int VySpChamber::SetSectPloyGonAndPline(const WqArray<QnGePoint>& sect,
                                        const WqArray<QnGePoint>& path)
{
    assertWriteEnabled();
    // The mark is set before this test, so a refused call also counts as a write. An empty path or
    // an array over the limit returns 0 and keeps both old arrays. An empty section is accepted,
    // in which case mileagePath applies no alignment shift.
    if (path.isEmpty() || !fitsCount(sect) || !fitsCount(path))
        return 0;
    return setArrays(m_fields, sect, path);
}

int VySpChamber::GetSectPloyGonAndPline(WqArray<QnGePoint>& sect, WqArray<QnGePoint>& path)
{
    sect = m_fields.sectPolygon;
    path = m_fields.pathPline;
    return 1;
}

void VySpChamber::SetMileageLine(unsigned long lineColor, double lineWidth,
                                 unsigned long labelColor, double labelSize, double interval,
                                 CString pattern, unsigned long startCount, double startValue,
                                 AlignmentType alignment, double offsetA, double offsetB)
{
    assertWriteEnabled();
    setMileage(m_fields, lineColor, lineWidth, labelColor, labelSize, interval, pattern, startCount,
               startValue, alignment, offsetA, offsetB);
}

void VySpChamber::SetMileageLineColor(unsigned long lineColor, unsigned long labelColor)
{
    assertWriteEnabled();
    m_fields.lineColor = packedColor(lineColor);
    m_fields.labelColor = packedColor(labelColor);
}

void VySpChamber::ShowMileageLine(bool show)
{
    // An unchanged value returns before the write mark, so repeated calls with the same flag do
    // not mark the entity.
    if (show == m_fields.mileageShown)
        return;
    assertWriteEnabled();
    m_fields.mileageShown = show;
}

void VySpChamber::SetOffset(double a, double b)
{
    assertWriteEnabled();
    m_fields.offsetA = a;
    m_fields.offsetB = b;
}

void VySpChamber::SetAlignment(AlignmentType a)
{
    assertWriteEnabled();
    m_fields.alignment = a;
}

void VySpChamber::SetInterval(double v)
{
    assertWriteEnabled();
    m_fields.interval = v;
}

void VySpChamber::SetMileageStart(unsigned long count, double value)
{
    assertWriteEnabled();
    // The count is cut to 32 bits, the width at which it is filed; where unsigned long has 64
    // bits, the upper ones are lost.
    m_fields.mileageStartCount = static_cast<uint32_t>(count);
    m_fields.mileageStartValue = value;
}

int VySpChamber::subWorldDraw(QnGiWorldDraw* draw)
{
    return m_fields.draw(formwell::geometryOf(draw), *this);
}

Ncad::ErrorStatus VySpChamber::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpChamber::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

VYRX_DEFINE_FULL_MEMBERS(VySpMileageLine, VyShapeSymbol, 1u);
const int16_t VySpMileageLine::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpMileageLine> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpMileageLine::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpMileageLine"; }
    static auto fields() { return std::make_tuple(field(&VySpMileageLine::m_fields, Nested())); }
};

VySpMileageLine::VySpMileageLine() { initColors(this, m_fields); }
VySpMileageLine::VySpMileageLine(const VySpMileageLine& other) : VyShapeSymbol() { *this = other; }
VySpMileageLine& VySpMileageLine::operator=(const VySpMileageLine& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpMileageLine::~VySpMileageLine() = default;

int VySpMileageLine::SetSectPloyGonAndPline(const WqArray<QnGePoint>& sect,
                                            const WqArray<QnGePoint>& path)
{
    assertWriteEnabled();
    if (path.isEmpty() || !fitsCount(sect) || !fitsCount(path))
        return 0;
    return setArrays(m_fields, sect, path);
}

void VySpMileageLine::SetMileageLine(unsigned long lineColor, double lineWidth,
                                     unsigned long labelColor, double labelSize, double interval,
                                     CString pattern, unsigned long startCount, double startValue,
                                     AlignmentType alignment, double offsetA, double offsetB)
{
    // There is no assertWriteEnabled here, while the chamber's version has it. The offset,
    // alignment, interval and start setters below also store without it, whereas the section
    // setter and ShowMileageLine do mark. Merging the two classes' setters would change which
    // calls mark the entity.
    setMileage(m_fields, lineColor, lineWidth, labelColor, labelSize, interval, pattern, startCount,
               startValue, alignment, offsetA, offsetB);
}

void VySpMileageLine::ShowMileageLine(bool show)
{
    // Tested first for the same reason as in the chamber: an unchanged flag causes no write mark.
    if (show == m_fields.mileageShown)
        return;
    assertWriteEnabled();
    m_fields.mileageShown = show;
}

void VySpMileageLine::SetOffset(double a, double b)
{
    m_fields.offsetA = a;
    m_fields.offsetB = b;
}

void VySpMileageLine::SetAlignment(AlignmentType a) { m_fields.alignment = a; }
void VySpMileageLine::SetInterval(double v) { m_fields.interval = v; }

void VySpMileageLine::SetMileageStart(unsigned long count, double value)
{
    m_fields.mileageStartCount = static_cast<uint32_t>(count);
    m_fields.mileageStartValue = value;
}

int VySpMileageLine::subWorldDraw(QnGiWorldDraw* draw)
{
    return m_fields.draw(formwell::geometryOf(draw), *this);
}

Ncad::ErrorStatus VySpMileageLine::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpMileageLine::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
