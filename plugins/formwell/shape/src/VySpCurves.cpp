// Circles, ellipses, arcs, polylines, point sets and triangles.
#include "VySpCurves.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"

#include <cmath>
#include <vector>

namespace {

bool validSegments(int v) { return v >= 1 && v <= 65535; }
bool validStep(double v) { return std::isfinite(v) && v > 0.0; }

std::vector<QnGePoint>
drawnPoints(const WqArray<QnGePoint*, WqArrayObjectCopyReallocator<QnGePoint*>>& a)
{
    std::vector<QnGePoint> out;
    for (int i = 0; i < a.length(); ++i)
        if (a[i])
            out.push_back(*a[i]);
    return out;
}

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

VySpCircle::VySpCircle() = default;
VySpCircle::VySpCircle(const VySpCircle& other) : VyShapeSymbol() { *this = other; }
VySpCircle& VySpCircle::operator=(const VySpCircle& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_center = other.m_center;
        m_normal = other.m_normal;
        m_radius = other.m_radius;
        m_lineMode = other.m_lineMode;
        m_num = other.m_num;
    }
    return *this;
}
VySpCircle::~VySpCircle() = default;

FORMWELL_MARKED_SETTER(VySpCircle, Center, const QnGePoint&, m_center)
FORMWELL_MARKED_SETTER(VySpCircle, Normal, const QnGeVector&, m_normal)
FORMWELL_MARKED_SETTER(VySpCircle, Radius, double, m_radius)
void VySpCircle::IsLineMode(int v)
{
    assertWriteEnabled(1, 1);
    m_lineMode = v != 0;
}
void VySpCircle::Num(int v)
{
    assertWriteEnabled(1, 1);
    if (validSegments(v))
        m_num = v;
}

int VySpCircle::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    return g ? g->circle(m_center, m_normal, m_radius, !m_lineMode, m_num) : 0;
}

Ncad::ErrorStatus VySpCircle::fileOutFields(QnDbFiler* filer) const
{
    formwell::RecordExtras extras(L"VySpCircle", 2);
    formwell::writeVectorDoubles(extras.filer(), m_normal);
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_radius);
    filer->writeUInt16(m_lineMode ? 1 : 0);
    filer->writeUInt16(static_cast<uint16_t>(m_num));
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpCircle::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, 2, version, head))
        return head;
    formwell::RecordExtras extras(L"VySpCircle", 2);
    const bool extended = extras.takeFrom(this);
    QnGePoint center;
    QnGeVector normal;
    double radius = 0.0;
    uint16_t lineMode = 0, num = 0;
    filer->readPoint3d(&center);
    if (version >= 2)
        formwell::readVectorDoubles(filer, normal);
    else
        formwell::readOldVector(filer, normal, QnGeVector());
    if (version == 1 && extended)
        formwell::readVectorDoubles(extras.filer(), normal);
    filer->readDouble(&radius);
    filer->readUInt16(&lineMode);
    filer->readUInt16(&num);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_normal = normal;
    m_radius = radius;
    m_lineMode = lineMode != 0;
    m_num = validSegments(num) ? num : 3600;
    return Ncad::eOk;
}

// ---- ellipse --------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpEllipse, VyShapeSymbol, 1u);
const int16_t VySpEllipse::kStreamVersion = 1;

VySpEllipse::VySpEllipse() = default;
VySpEllipse::VySpEllipse(const VySpEllipse& other) : VyShapeSymbol() { *this = other; }
VySpEllipse& VySpEllipse::operator=(const VySpEllipse& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_center = other.m_center;
        m_normal = other.m_normal;
        m_a = other.m_a;
        m_b = other.m_b;
        m_lineMode = other.m_lineMode;
        m_num = other.m_num;
    }
    return *this;
}
VySpEllipse::~VySpEllipse() = default;

FORMWELL_MARKED_SETTER(VySpEllipse, Center, const QnGePoint&, m_center)
FORMWELL_MARKED_SETTER(VySpEllipse, Normal, const QnGeVector&, m_normal)
void VySpEllipse::Axis(double a, double b)
{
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
    formwell::RecordExtras extras(L"VySpEllipse", 2);
    formwell::writeVectorDoubles(extras.filer(), m_normal);
    const formwell::RecordExtras::OnRecord carried(this, extras);
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_a);
    filer->writeDouble(m_b);
    filer->writeUInt16(m_lineMode ? 1 : 0);
    filer->writeUInt16(static_cast<uint16_t>(m_num));
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpEllipse::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, 2, version, head))
        return head;
    formwell::RecordExtras extras(L"VySpEllipse", 2);
    const bool extended = extras.takeFrom(this);
    QnGePoint center;
    QnGeVector normal;
    double a = 0.0, b = 0.0;
    uint16_t lineMode = 0, num = 0;
    filer->readPoint3d(&center);
    if (version >= 2)
        formwell::readVectorDoubles(filer, normal);
    else
        formwell::readOldVector(filer, normal, QnGeVector());
    if (version == 1 && extended)
        formwell::readVectorDoubles(extras.filer(), normal);
    filer->readDouble(&a);
    filer->readDouble(&b);
    filer->readUInt16(&lineMode);
    filer->readUInt16(&num);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_normal = normal;
    m_a = a;
    m_b = b;
    m_lineMode = lineMode != 0;
    m_num = validSegments(num) ? num : 3600;
    return Ncad::eOk;
}

// ---- arc ----------------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpArc, VyShapeSymbol, 1u);
const int16_t VySpArc::kStreamVersion = 1;
const double VySpArc::kDefaultStep = 0.08726646259971647;

VySpArc::VySpArc() : m_step(kDefaultStep) {}
VySpArc::VySpArc(const VySpArc& other) : VyShapeSymbol(), m_step(kDefaultStep) { *this = other; }
VySpArc& VySpArc::operator=(const VySpArc& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_center = other.m_center;
        m_start = other.m_start;
        m_end = other.m_end;
        m_radius = other.m_radius;
        m_step = other.m_step;
        m_lineMode = other.m_lineMode;
    }
    return *this;
}
VySpArc::~VySpArc() = default;

FORMWELL_MARKED_SETTER(VySpArc, ArcCenter, const QnGePoint&, m_center)
FORMWELL_MARKED_SETTER(VySpArc, StartAngle, double, m_start)
FORMWELL_MARKED_SETTER(VySpArc, EndAngle, double, m_end)
FORMWELL_MARKED_SETTER(VySpArc, Radius, double, m_radius)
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
    return g ? g->arcStepped(m_center, m_start, m_end, m_radius, m_step, m_lineMode ? 1 : 0) : 0;
}

Ncad::ErrorStatus VySpArc::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_center);
    for (double v : {m_start, m_end, m_radius, m_step})
        filer->writeDouble(v);
    filer->writeUInt16(m_lineMode ? 1 : 0);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpArc::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    QnGePoint center;
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    uint16_t lineMode = 0;
    filer->readPoint3d(&center);
    for (double& d : v)
        filer->readDouble(&d);
    filer->readUInt16(&lineMode);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_center = center;
    m_start = v[0];
    m_end = v[1];
    m_radius = v[2];
    m_step = validStep(v[3]) ? v[3] : kDefaultStep;
    m_lineMode = lineMode != 0;
    return Ncad::eOk;
}

// ---- polyline -----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpPolyline, VyShapeSymbol, 1u);
const int16_t VySpPolyline::kStreamVersion = 1;

VySpPolyline::VySpPolyline() { m_points.setGrowLength(8); }
VySpPolyline::VySpPolyline(const VySpPolyline& other) : VyShapeSymbol()
{
    m_points.setGrowLength(8);
    *this = other;
}
VySpPolyline& VySpPolyline::operator=(const VySpPolyline& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        pointerRelease();
        for (int i = 0; i < other.m_points.length(); ++i)
            m_points.append(other.m_points[i] ? new QnGePoint(*other.m_points[i]) : nullptr);
        m_close = other.m_close;
        m_lineMode = other.m_lineMode;
    }
    return *this;
}
VySpPolyline::~VySpPolyline() { pointerRelease(); }

void VySpPolyline::pointerRelease() { releasePoints(m_points); }

QnGePoint* VySpPolyline::PointByIndex(int i) const
{
    return i >= 0 && i < m_points.length() ? m_points[i] : nullptr;
}

void VySpPolyline::PointArray(const WqArray<QnGePoint*>& points)
{
    assertWriteEnabled(1, 1);
    if (points.length() > kMaxPoints)
        return;
    pointerRelease();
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
    return 1;
}

Ncad::ErrorStatus VySpPolyline::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    formwell::writePointPtrs16(filer, m_points);
    filer->writeUInt16(static_cast<uint16_t>(m_close));
    filer->writeUInt16(static_cast<uint16_t>(m_lineMode));
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpPolyline::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    WqArray<QnGePoint> points;
    uint16_t close = 0, lineMode = 0;
    if (!formwell::readPoints16(filer, points))
        return filer->filerStatus();
    filer->readUInt16(&close);
    filer->readUInt16(&lineMode);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    pointerRelease();
    m_points.setPhysicalLength(points.length());
    for (int i = 0; i < points.length(); ++i)
        m_points.append(new QnGePoint(points[i]));
    m_close = close;
    m_lineMode = lineMode;
    return Ncad::eOk;
}

// ---- point set ----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpPoint, VyShapeSymbol, 1u);
const int16_t VySpPoint::kStreamVersion = 1;

VySpPoint::VySpPoint() { m_points.setGrowLength(8); }
VySpPoint::VySpPoint(const VySpPoint& other) : VyShapeSymbol()
{
    m_points.setGrowLength(8);
    *this = other;
}
VySpPoint& VySpPoint::operator=(const VySpPoint& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        pointRelease();
        for (int i = 0; i < other.m_points.length(); ++i)
            m_points.append(other.m_points[i] ? new QnGePoint(*other.m_points[i]) : nullptr);
    }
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
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    formwell::writePointPtrs16(filer, m_points);
    filer->writeUInt16(static_cast<uint16_t>(m_points.length()));
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpPoint::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    WqArray<QnGePoint> points;
    if (!formwell::readPoints16(filer, points))
        return filer->filerStatus();
    uint16_t again = 0;
    if (filer->readUInt16(&again) != Ncad::eOk)
        return filer->filerStatus();
    pointRelease();
    for (int i = 0; i < points.length(); ++i)
        m_points.append(new QnGePoint(points[i]));
    return Ncad::eOk;
}

// ---- triangle -----------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpTriangle, VyShapeSymbol, 1u);
const int16_t VySpTriangle::kStreamVersion = 1;

VySpTriangle::VySpTriangle() = default;
VySpTriangle::VySpTriangle(const VySpTriangle& other) : VyShapeSymbol() { *this = other; }
VySpTriangle& VySpTriangle::operator=(const VySpTriangle& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        for (int i = 0; i < 3; ++i)
            m_points[i] = other.m_points[i];
        m_lineMode = other.m_lineMode;
    }
    return *this;
}
VySpTriangle::~VySpTriangle() = default;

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

FORMWELL_MARKED_SETTER(VySpTriangle, IsLineMode, int, m_lineMode)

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
    return q > 0.0 ? std::sqrt(q) : 0.0;
}

int VySpTriangle::subWorldDraw(QnGiWorldDraw* draw)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw))
        g->triangle(m_points[0], m_points[1], m_points[2], color(), m_lineMode);
    return 1;
}

Ncad::ErrorStatus VySpTriangle::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    for (const QnGePoint& p : m_points)
        filer->writePoint3d(p);
    filer->writeUInt16(static_cast<uint16_t>(m_lineMode));
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpTriangle::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    QnGePoint p[3];
    uint16_t lineMode = 0;
    for (QnGePoint& q : p)
        filer->readPoint3d(&q);
    filer->readUInt16(&lineMode);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    for (int i = 0; i < 3; ++i)
        m_points[i] = p[i];
    m_lineMode = lineMode;
    return Ncad::eOk;
}
