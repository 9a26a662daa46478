// Circles, ellipses, arcs, polylines, point sets and triangles.
#include "VySpCurves.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"

#include <cmath>
#include <vector>

namespace {

// The upper limit is what the uint16_t in the stream can hold: 65535 survives a save, while 65536
// would come back as 0.
bool validSegments(int v) { return v >= 1 && v <= 65535; }
// The finite test comes on top of the sign test because infinity is also greater than zero; NaN
// fails both.
bool validStep(double v) { return std::isfinite(v) && v > 0.0; }

// Makes one block of values from the list of pointers, because the drawing calls take a data
// pointer and a count. Null entries are left out, so a list of four with one null draws three
// points, and in a polyline the neighbours of the gap follow each other directly.
std::vector<QnGePoint>
drawnPoints(const WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>& a)
{
    std::vector<QnGePoint> out;
    for (int i = 0; i < a.length(); ++i)
        if (a[i])
            out.push_back(*a[i]);
    return out;
}

// The pointers must come from new and belong to this array alone. Setting the length to 0 keeps
// the dead pointers out of reach, so a second call does nothing.
template <class A> void releasePoints(A& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

} // namespace

// ---- circle ---------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpCircle, VyShapeSymbol, 1u);
const int16_t VySpCircle::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpCircle> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpCircle::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpCircle"; }
    static auto fields()
    {
        // One list serves writing, reading and copying. The line mode and the segment count are
        // filed as 16-bit values although their setters take int, which is why Num limits its
        // range.
        return std::make_tuple(field(&VySpCircle::m_center, As<QnGePoint>()),
                               field(&VySpCircle::m_normal, Direction{QnGeVector()}, 2),
                               field(&VySpCircle::m_radius, As<double>()),
                               field(&VySpCircle::m_lineMode, As<uint16_t>()),
                               field(&VySpCircle::m_num, As<uint16_t>()));
    }
    static void afterRead(VySpCircle& c)
    {
        // A loaded count has not been through Num. Having been read as 16 bits, it can fail the
        // test just by being 0, and is then replaced by 3600.
        if (!validSegments(c.m_num))
            c.m_num = 3600;
    }
};

VySpCircle::VySpCircle() = default;
VySpCircle::VySpCircle(const VySpCircle& other) : VyShapeSymbol() { *this = other; }
VySpCircle& VySpCircle::operator=(const VySpCircle& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpCircle::~VySpCircle() = default;

void VySpCircle::Center(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpCircle::m_center, value);
}
void VySpCircle::Normal(const QnGeVector& value)
{
    formwell::setMarked(this, &VySpCircle::m_normal, value);
}
void VySpCircle::Radius(double value) { formwell::setMarked(this, &VySpCircle::m_radius, value); }
void VySpCircle::IsLineMode(int v)
{
    assertWriteEnabled(1, 1);
    // Any nonzero value becomes 1, so the flag kept here is 0 or 1: a 5 is stored as 1.
    m_lineMode = v != 0;
}
void VySpCircle::Num(int v)
{
    assertWriteEnabled(1, 1);
    // An out-of-range count leaves the old one in place, though the entity has been marked by
    // then.
    if (validSegments(v))
        m_num = v;
}

int VySpCircle::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    // The call takes the opposite of the line mode flag, so a line mode of 1 passes false. Without
    // a geometry the result is 0, otherwise it is whatever circle() answers.
    return g ? g->circle(m_center, m_normal, m_radius, !m_lineMode, m_num) : 0;
}

Ncad::ErrorStatus VySpCircle::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpCircle::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- ellipse --------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpEllipse, VyShapeSymbol, 1u);
const int16_t VySpEllipse::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpEllipse> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpEllipse::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpEllipse"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpEllipse::m_center, As<QnGePoint>()),
                               field(&VySpEllipse::m_normal, Direction{QnGeVector()}, 2),
                               field(&VySpEllipse::m_a, As<double>()),
                               field(&VySpEllipse::m_b, As<double>()),
                               field(&VySpEllipse::m_lineMode, As<uint16_t>()),
                               field(&VySpEllipse::m_num, As<uint16_t>()));
    }
    static void afterRead(VySpEllipse& c)
    {
        // Same repair as for the circle: Num is not on the load path, so a count of 0 is replaced
        // here.
        if (!validSegments(c.m_num))
            c.m_num = 3600;
    }
};

VySpEllipse::VySpEllipse() = default;
VySpEllipse::VySpEllipse(const VySpEllipse& other) : VyShapeSymbol() { *this = other; }
VySpEllipse& VySpEllipse::operator=(const VySpEllipse& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpEllipse::~VySpEllipse() = default;

void VySpEllipse::Center(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpEllipse::m_center, value);
}
void VySpEllipse::Normal(const QnGeVector& value)
{
    formwell::setMarked(this, &VySpEllipse::m_normal, value);
}
void VySpEllipse::Axis(double a, double b)
{
    // Both values are stored as given under one write mark, with no check of sign or order.
    assertWriteEnabled(1, 1);
    m_a = a;
    m_b = b;
}
void VySpEllipse::IsLineMode(int v)
{
    assertWriteEnabled(1, 1);
    m_lineMode = v != 0;
}
void VySpEllipse::Num(int v)
{
    assertWriteEnabled(1, 1);
    if (validSegments(v))
        m_num = v;
}

int VySpEllipse::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    return g ? g->ellipse(m_center, m_normal, m_a, m_b, !m_lineMode, m_num) : 0;
}

Ncad::ErrorStatus VySpEllipse::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpEllipse::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- arc ----------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpArc, VyShapeSymbol, 1u);
const int16_t VySpArc::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpArc> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpArc::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpArc"; }
    static auto fields()
    {
        return std::make_tuple(
            field(&VySpArc::m_center, As<QnGePoint>()), field(&VySpArc::m_start, As<double>()),
            field(&VySpArc::m_end, As<double>()), field(&VySpArc::m_radius, As<double>()),
            field(&VySpArc::m_step, As<double>()), field(&VySpArc::m_lineMode, As<uint16_t>()));
    }
    static void afterRead(VySpArc& c)
    {
        // A stored step that is zero, negative, infinite or NaN falls back to the default, so the
        // arc is drawn with a finite positive step.
        if (!validStep(c.m_step))
            c.m_step = VySpArc::kDefaultStep;
    }
};

// This is pi/36, or 5 degrees in radians. A quarter circle of pi/2 is covered in 18 such steps.
const double VySpArc::kDefaultStep = 0.08726646259971647;

VySpArc::VySpArc() : m_step(kDefaultStep) {}
VySpArc::VySpArc(const VySpArc& other) : VyShapeSymbol(), m_step(kDefaultStep) { *this = other; }
VySpArc& VySpArc::operator=(const VySpArc& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpArc::~VySpArc() = default;

void VySpArc::ArcCenter(const QnGePoint& value)
{
    formwell::setMarked(this, &VySpArc::m_center, value);
}
void VySpArc::StartAngle(double value) { formwell::setMarked(this, &VySpArc::m_start, value); }
void VySpArc::EndAngle(double value) { formwell::setMarked(this, &VySpArc::m_end, value); }
void VySpArc::Radius(double value) { formwell::setMarked(this, &VySpArc::m_radius, value); }
void VySpArc::Delta_Angle(double v)
{
    assertWriteEnabled(1, 1);
    if (validStep(v))
        m_step = v;
}
void VySpArc::IsLineMode(int v)
{
    assertWriteEnabled(1, 1);
    m_lineMode = v != 0;
}

// The arc lies in the XY plane of the entity.
int VySpArc::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    // Here the flag goes in as 1 or 0 and is not negated, unlike for the circle and the ellipse.
    return g ? g->arcStepped(m_center, m_start, m_end, m_radius, m_step, m_lineMode ? 1 : 0) : 0;
}

Ncad::ErrorStatus VySpArc::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpArc::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- polyline -----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpPolyline, VyShapeSymbol, 1u);
const int16_t VySpPolyline::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpPolyline> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpPolyline::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpPolyline"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpPolyline::m_points, PointPtrs16()),
                               field(&VySpPolyline::m_close, As<uint16_t>()),
                               field(&VySpPolyline::m_lineMode, As<uint16_t>()));
    }
};

VySpPolyline::VySpPolyline() { m_points.setGrowLength(8); }
VySpPolyline::VySpPolyline(const VySpPolyline& other) : VyShapeSymbol()
{
    // The copy constructor does not run the default one, so the grow length is set again, before
    // operator= brings in the points.
    m_points.setGrowLength(8);
    *this = other;
}
VySpPolyline& VySpPolyline::operator=(const VySpPolyline& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpPolyline::~VySpPolyline() { pointerRelease(); }

void VySpPolyline::pointerRelease() { releasePoints(m_points); }

QnGePoint* VySpPolyline::PointByIndex(int i) const
{
    // The pointer stays owned by the polyline and goes stale as soon as the points are replaced or
    // released. Null means either an index out of range or an entry that is itself null.
    return i >= 0 && i < m_points.length() ? m_points[i] : nullptr;
}

void VySpPolyline::PointArray(const WqArray<QnGePoint*>& points)
{
    assertWriteEnabled(1, 1);
    // Too many points are refused before the old ones are deleted, so the polyline is unchanged
    // apart from the write mark.
    if (points.length() > kMaxPoints)
        return;
    // The old points go first, so the argument must not hold this polyline's own pointers: they
    // would be read after being deleted.
    pointerRelease();
    // Null entries are kept as null, so the indices match the caller's array; drawing skips them.
    for (int i = 0; i < points.length(); ++i)
        m_points.append(points[i] ? new QnGePoint(*points[i]) : nullptr);
}

void VySpPolyline::PointArray(const WqArray<QnGePoint>& points)
{
    assertWriteEnabled(1, 1);
    if (points.length() > kMaxPoints)
        return;
    pointerRelease();
    for (int i = 0; i < points.length(); ++i)
        m_points.append(new QnGePoint(points[i]));
}

int VySpPolyline::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw)) {
        const std::vector<QnGePoint> line = drawnPoints(m_points);
        g->polyline(line.data(), static_cast<int32_t>(line.size()), 5.0, m_close != 0, m_lineMode);
    }
    // The answer is 1 even without a geometry, where the circle, ellipse and arc answer 0.
    return 1;
}

Ncad::ErrorStatus VySpPolyline::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpPolyline::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- point set ----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpPoint, VyShapeSymbol, 1u);
const int16_t VySpPoint::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpPoint> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpPoint::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpPoint"; }
    static auto fields()
    {
        // The point list appears twice, once for the points themselves and once through
        // CountAgain16. The second entry brings in no further member, so both depend on the same
        // array.
        return std::make_tuple(field(&VySpPoint::m_points, PointPtrs16()),
                               field(&VySpPoint::m_points, CountAgain16()));
    }
};

VySpPoint::VySpPoint() { m_points.setGrowLength(8); }
VySpPoint::VySpPoint(const VySpPoint& other) : VyShapeSymbol()
{
    m_points.setGrowLength(8);
    *this = other;
}
VySpPoint& VySpPoint::operator=(const VySpPoint& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpPoint::~VySpPoint() { pointRelease(); }

void VySpPoint::pointRelease() { releasePoints(m_points); }

void VySpPoint::pointArray(const WqArray<QnGePoint*>& points)
{
    assertWriteEnabled(1, 1);
    if (points.length() > kMaxPoints)
        return;
    pointRelease();
    // Unlike in the polyline, null entries are dropped, so indices can shift: point, null, point
    // gives two entries. The order is kept. The argument must not hold this object's own points,
    // which have just been deleted.
    for (int i = 0; i < points.length(); ++i)
        if (points[i])
            m_points.append(new QnGePoint(*points[i]));
}

int VySpPoint::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw)) {
        const std::vector<QnGePoint> set = drawnPoints(m_points);
        g->points(set.data(), static_cast<int32_t>(set.size()));
    }
    return 1;
}

Ncad::ErrorStatus VySpPoint::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpPoint::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- triangle -----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpTriangle, VyShapeSymbol, 1u);
const int16_t VySpTriangle::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpTriangle> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpTriangle::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpTriangle"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpTriangle::m_points, EachAs<QnGePoint>()),
                               field(&VySpTriangle::m_lineMode, As<uint16_t>()));
    }
};

VySpTriangle::VySpTriangle() = default;
VySpTriangle::VySpTriangle(const VySpTriangle& other) : VyShapeSymbol() { *this = other; }
VySpTriangle& VySpTriangle::operator=(const VySpTriangle& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpTriangle::~VySpTriangle() = default;

// An index outside 0 to 2 gives a default point and no error, so a caller cannot tell it from a
// real corner with the same coordinates.
QnGePoint VySpTriangle::points(int i) const { return i >= 0 && i < 3 ? m_points[i] : QnGePoint(); }

void VySpTriangle::points(int i, QnGePoint p)
{
    assertWriteEnabled(1, 1);
    if (i >= 0 && i < 3)
        m_points[i] = p;
}

void VySpTriangle::points(QnGePoint p1, QnGePoint p2, QnGePoint p3)
{
    assertWriteEnabled(1, 1);
    m_points[0] = p1;
    m_points[1] = p2;
    m_points[2] = p3;
}

void VySpTriangle::IsLineMode(int value)
{
    // The value is kept as given and later handed to triangle() unchanged, whereas the circle,
    // ellipse and arc setters reduce it to 0 or 1.
    formwell::setMarked(this, &VySpTriangle::m_lineMode, value);
}

// Uses Heron's formula on the three side lengths, so it works for a triangle in any plane and
// gives no sign. Sides of 3, 4 and 5 give s = 6 and q = 6 * 3 * 2 * 1 = 36, hence an area of 6.
double VySpTriangle::GetArea() const
{
    auto dist = [](const QnGePoint& p, const QnGePoint& q) {
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                         (p.z - q.z) * (p.z - q.z));
    };
    const double a = dist(m_points[1], m_points[0]);
    const double b = dist(m_points[2], m_points[0]);
    const double c = dist(m_points[2], m_points[1]);
    const double s = (a + b + c) / 2;
    const double q = s * (s - a) * (s - b) * (s - c);
    // For corners nearly in a line, rounding can push q slightly below zero, where sqrt would give
    // NaN. The test turns that into 0, and a NaN q from NaN coordinates also ends as 0.
    return q > 0.0 ? std::sqrt(q) : 0.0;
}

int VySpTriangle::subWorldDraw(QnGiWorldDraw* draw)
{
    // The entity's colour is passed along with the corners, which the other shapes here do not do.
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->triangle(m_points[0], m_points[1], m_points[2], color(), m_lineMode);
    return 1;
}

Ncad::ErrorStatus VySpTriangle::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpTriangle::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
