// Section sweeps and driving paths.
#include "VySpPaths.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"

#include <cmath>
#include <vector>

// ---- section sweep ----------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpSectPline, VyShapeSymbol, 1u);
const int16_t VySpSectPline::kStreamVersion = 1;

VySpSectPline::VySpSectPline() = default;
VySpSectPline::VySpSectPline(const VySpSectPline& other) : VyShapeSymbol() { *this = other; }
VySpSectPline& VySpSectPline::operator=(const VySpSectPline& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_sect = other.m_sect;
        m_path = other.m_path;
        m_ratioFine = other.m_ratioFine;
    }
    return *this;
}
VySpSectPline::~VySpSectPline() = default;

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

int VySpSectPline::SetSectCircleAndPline(double radius, const WqArray<QnGePoint>& path)
{
    WqArray<QnGePoint> sect;
    const int n = m_ratioFine > kMaxPoints ? kMaxPoints : m_ratioFine;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < n; ++i)
        sect.append(QnGePoint(0.0, radius * std::cos(i * 2.0 * pi / n),
                              radius * std::sin(i * 2.0 * pi / n)));
    return SetSectPloyGonAndPline(sect, path);
}

int VySpSectPline::SetSectRectAndPline(double width, double height, const WqArray<QnGePoint>& path)
{
    WqArray<QnGePoint> sect;
    sect.append(QnGePoint(0.0, -width / 2, -height / 2));
    sect.append(QnGePoint(0.0, -width / 2, height / 2));
    sect.append(QnGePoint(0.0, width / 2, height / 2));
    sect.append(QnGePoint(0.0, width / 2, -height / 2));
    return SetSectPloyGonAndPline(sect, path);
}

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
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    formwell::writePoints16(filer, m_sect);
    formwell::writePoints16(filer, m_path);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpSectPline::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    WqArray<QnGePoint> sect, path;
    if (!formwell::readPoints16(filer, sect) || !formwell::readPoints16(filer, path))
        return filer->filerStatus();
    m_sect = sect;
    m_path = path;
    m_ratioFine = 12;
    return Ncad::eOk;
}

// ---- driving path --------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyDriverPathLine, VyShapeSymbol, 1u);
const int16_t VyDriverPathLine::kStreamVersion = 1;

VyDriverPathLine::VyDriverPathLine() = default;
VyDriverPathLine::VyDriverPathLine(const VyDriverPathLine& other) : VyShapeSymbol()
{
    *this = other;
}
VyDriverPathLine& VyDriverPathLine::operator=(const VyDriverPathLine& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        PointArray(other.m_points);
    }
    return *this;
}
VyDriverPathLine::~VyDriverPathLine() { pointerRelease(); }

void VyDriverPathLine::pointerRelease()
{
    for (int i = 0; i < m_points.length(); ++i)
        delete m_points[i];
    m_points.setLogicalLength(0);
}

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
    ChangeAttribute(1);
    if (points.length() > kMaxPoints)
        return;
    pointerRelease();
    for (int i = 0; i < points.length(); ++i)
        m_points.append(new QnGeDriverPathPoint(points[i]));
}

int VyDriverPathLine::subWorldDraw(QnGiWorldDraw*) { return 1; }

Ncad::ErrorStatus VyDriverPathLine::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writeUInt16(static_cast<uint16_t>(m_points.length()));
    for (int i = 0; i < m_points.length(); ++i)
        filer->writeDriverPathPoint(*m_points[i]);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDriverPathLine::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    uint16_t n = 0;
    if (filer->readUInt16(&n) != Ncad::eOk || !filer->checkCount(n, 64, kMaxPoints))
        return filer->filerStatus();
    std::vector<QnGeDriverPathPoint> points(n);
    for (QnGeDriverPathPoint& p : points)
        filer->readDriverPathPoint(&p);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    pointerRelease();
    for (const QnGeDriverPathPoint& p : points)
        m_points.append(new QnGeDriverPathPoint(p));
    return Ncad::eOk;
}
