// Section sweeps and driving paths.
#include "VySpPaths.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"

#include <cmath>
#include <vector>

// ---- section sweep ----------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpSectPline, VyShapeSymbol, 1u);
const int16_t VySpSectPline::kStreamVersion = 1;

// One table serves copying, writing and reading: operator=, fileOutFields and fileInFields all
// hand the object to formwell helpers and name no member themselves. A new persistent member
// therefore has to be listed here.
template <> struct formwell::FieldTable<VySpSectPline> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpSectPline::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpSectPline"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpSectPline::m_sect, Points16()),
                               field(&VySpSectPline::m_path, Points16()),
                               field(&VySpSectPline::m_ratioFine, ReadAsInitial(), 1, 12));
    }
};

VySpSectPline::VySpSectPline() = default;
// The base is default-constructed rather than copied, so whatever the new object takes from the
// source arrives through operator=.
VySpSectPline::VySpSectPline(const VySpSectPline& other) : VyShapeSymbol() { *this = other; }
VySpSectPline& VySpSectPline::operator=(const VySpSectPline& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpSectPline::~VySpSectPline() = default;

// Both lists are checked before either is assigned, so a refused call returns 0 and leaves the old
// section and path in place. An empty path is refused, an empty section is accepted, and a list of
// exactly kMaxPoints still passes.
int VySpSectPline::SetSectPloyGonAndPline(const WqArray<QnGePoint>& sect,
                                          const WqArray<QnGePoint>& path)
{
    assertWriteEnabled();
    if (path.isEmpty() || sect.length() > kMaxPoints || path.length() > kMaxPoints)
        return 0;
    m_sect = sect;
    m_path = path;
    return 1;
}

// Turns the circle into a polygon in the plane x = 0, using the m_ratioFine value held at the time
// of the call. The radius is not kept, so changing m_ratioFine later does not reshape a stored
// section. With radius 2 and m_ratioFine 4 the corners are (0,2,0), (0,0,2), (0,-2,0) and
// (0,0,-2), up to rounding; the first is not repeated at the end.
int VySpSectPline::SetSectCircleAndPline(double radius, const WqArray<QnGePoint>& path)
{
    WqArray<QnGePoint> sect;
    // With the corner count capped here, only the path can make the final call return 0.
    const int n = m_ratioFine > kMaxPoints ? kMaxPoints : m_ratioFine;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i)
        sect.append(QnGePoint(0.0, radius * std::cos(i * 2.0 * pi / n),
                              radius * std::sin(i * 2.0 * pi / n)));
    return SetSectPloyGonAndPline(sect, path);
}

// Centres the rectangle on the origin of the plane x = 0, width along y and height along z. Width
// 4 and height 2 give corners at y = -2 or 2 and z = -1 or 1.
int VySpSectPline::SetSectRectAndPline(double width, double height, const WqArray<QnGePoint>& path)
{
    WqArray<QnGePoint> sect;
    sect.append(QnGePoint(0.0, -width / 2, -height / 2));
    sect.append(QnGePoint(0.0, -width / 2, height / 2));
    sect.append(QnGePoint(0.0, width / 2, height / 2));
    sect.append(QnGePoint(0.0, width / 2, -height / 2));
    return SetSectPloyGonAndPline(sect, path);
}

// Reports 1 even when there is no geometry to draw into.
int VySpSectPline::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw)) {
        g->sweepSection(m_sect.asArrayPtr(), m_sect.length(), m_path.asArrayPtr(), m_path.length());
        formwell::drawEntityLabel(g, *this);
    }
    return 1;
}

Ncad::ErrorStatus VySpSectPline::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpSectPline::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- driving path --------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyDriverPathLine, VyShapeSymbol, 1u);
const int16_t VyDriverPathLine::kStreamVersion = 1;

// The points are held by pointer and deleted in the destructor, so two objects must never share an
// element.
template <> struct formwell::FieldTable<VyDriverPathLine> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VyDriverPathLine::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VyDriverPathLine"; }
    static auto fields()
    {
        return std::make_tuple(
            field(&VyDriverPathLine::m_points, OwnedList16<QnGeDriverPathPoint>()));
    }
};

VyDriverPathLine::VyDriverPathLine() = default;
VyDriverPathLine::VyDriverPathLine(const VyDriverPathLine& other) : VyShapeSymbol()
{
    *this = other;
}
VyDriverPathLine& VyDriverPathLine::operator=(const VyDriverPathLine& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VyDriverPathLine::~VyDriverPathLine() { pointerRelease(); }

// Resetting the length matters as much as the deletes: the destructor would otherwise delete the
// same points again, and PointArray would append behind dangling pointers. A second call finds an
// empty list and does nothing.
void VyDriverPathLine::pointerRelease()
{
    for (int i = 0; i < m_points.length(); ++i)
        delete m_points[i];
    m_points.setLogicalLength(0);
}

// Stores its own copies, so the caller keeps ownership of the points passed in. Nulls are skipped:
// three entries with one null leave two points. The old points are deleted before copying, so the
// argument must not refer to them. A list over kMaxPoints changes nothing.
void VyDriverPathLine::PointArray(const WqArray<QnGeDriverPathPoint*>& points)
{
    if (points.length() > kMaxPoints)
        return;
    pointerRelease();
    for (int i = 0; i < points.length(); ++i)
        if (points[i])
            m_points.append(new QnGeDriverPathPoint(*points[i]));
}

void VyDriverPathLine::PointArray(const WqArray<QnGeDriverPathPoint>& points)
{
    // Runs before the length check, so it happens for a refused list as well.
    ChangeAttribute(1);
    if (points.length() > kMaxPoints)
        return;
    pointerRelease();
    for (int i = 0; i < points.length(); ++i)
        m_points.append(new QnGeDriverPathPoint(points[i]));
}

// Draws nothing itself and reports 1.
int VyDriverPathLine::subWorldDraw(QnGiWorldDraw*) { return 1; }

Ncad::ErrorStatus VyDriverPathLine::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VyDriverPathLine::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
