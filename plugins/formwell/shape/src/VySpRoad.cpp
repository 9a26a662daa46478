// The road entity: lanes and width, road points from an edge polyline,
// the lane texture name, drawing and field stream.
#include "VySpRoad.h"

#include "FormwellDraw.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "vyplat/Text.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kTextUnits = 256;

template <class A> void releasePoints(A& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

template <class A, class B> void copyPoints(A& to, const B& from)
{
    releasePoints(to);
    for (int i = 0; i < from.length(); ++i)
        if (from[i])
            to.append(new QnGePoint(*from[i]));
}

} // namespace

VYRX_DEFINE_FULL_MEMBERS(VySpRoad, VyShapeSymbol, 1u);
const int16_t VySpRoad::kStreamVersion = 1;

VySpRoad::VySpRoad() = default;
VySpRoad::VySpRoad(const VySpRoad& other) : VyShapeSymbol() { *this = other; }
VySpRoad& VySpRoad::operator=(const VySpRoad& other)
{
    if (this == &other)
        return *this;
    formwell::copyShapePart(this, other);
    m_point1 = other.m_point1;
    m_point2 = other.m_point2;
    m_lineMode = other.m_lineMode;
    m_roadWidth = other.m_roadWidth;
    m_laneWidth = other.m_laneWidth;
    m_laneCount = other.m_laneCount;
    std::memcpy(m_roadImage, other.m_roadImage, sizeof m_roadImage);
    std::memcpy(m_sideImage, other.m_sideImage, sizeof m_sideImage);
    std::memcpy(m_mainImage, other.m_mainImage, sizeof m_mainImage);
    copyPoints(m_roadPoints, other.m_roadPoints);
    copyPoints(m_inputPolyline, other.m_inputPolyline);
    return *this;
}
VySpRoad::~VySpRoad()
{
    releasePoints(m_roadPoints);
    releasePoints(m_inputPolyline);
}

void VySpRoad::points(QnGePoint p1, QnGePoint p2)
{
    m_point1 = p1;
    m_point2 = p2;
}

void VySpRoad::points(int i, QnGePoint p)
{
    if (i == 0)
        m_point1 = p;
    else if (i == 1)
        m_point2 = p;
}

void VySpRoad::Wide(double w)
{
    m_roadWidth = w;
    if (w > 0.0001 && m_laneWidth > 0.0001)
        m_laneCount = static_cast<int32_t>(w / m_laneWidth);
}

void VySpRoad::Row(int n)
{
    m_laneCount = n;
    if (std::fabs(m_roadWidth) < 0.0001)
        m_roadWidth = n * m_laneWidth;
}

void VySpRoad::ImagePath_Road(const char* path)
{
    formwell::copyGbkBounded(m_roadImage, sizeof m_roadImage, path);
}
void VySpRoad::ImagePath_railingSide(const char* path)
{
    formwell::copyGbkBounded(m_sideImage, sizeof m_sideImage, path);
}
void VySpRoad::ImagePath_railingMain(const char* path)
{
    formwell::copyGbkBounded(m_mainImage, sizeof m_mainImage, path);
}

void VySpRoad::PointArray(const WqArray<QnGePoint*>& points)
{
    if (points.length() <= kMaxPoints)
        copyPoints(m_roadPoints, points);
}

void VySpRoad::PointArray_polyline(const WqArray<QnGePoint*>& points)
{
    if (points.length() <= kMaxPoints)
        copyPoints(m_inputPolyline, points);
}

// Point i faces point n-1-i across the road: the midpoints of the pairs
// from the first end to the far end form the road's middle line.
void VySpRoad::CreateRoad_by_polyline()
{
    releasePoints(m_roadPoints);
    const int n = m_inputPolyline.length();
    if (n == 0)
        return;
    for (int i = 0; i <= n - 1 - i; ++i) {
        const QnGePoint& a = *m_inputPolyline[i];
        const QnGePoint& b = *m_inputPolyline[n - 1 - i];
        m_roadPoints.append(new QnGePoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    }
    const QnGePoint& first = *m_inputPolyline[0];
    const QnGePoint& last = *m_inputPolyline[n - 1];
    m_roadWidth = std::sqrt((first.x - last.x) * (first.x - last.x) +
                            (first.y - last.y) * (first.y - last.y) +
                            (first.z - last.z) * (first.z - last.z));
}

std::string VySpRoad::GetRoadImagePath(const char* path, int lanes)
{
    const std::wstring wide = vyplat::ansiToWide(path ? path : "");
    const size_t cut = wide.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? L"" : wide.substr(0, cut + 1);
    const std::wstring name = folder + L"road" + std::to_wstring(lanes) + L".jpeg";
    char out[256];
    formwell::copyGbkBounded(out, sizeof out, name);
    return out;
}

int VySpRoad::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    if (!m_inputPolyline.isEmpty())
        CreateRoad_by_polyline();
    std::vector<QnGePoint> line;
    for (int i = 0; i < m_roadPoints.length(); ++i)
        line.push_back(*m_roadPoints[i]);
    const std::wstring road = vyplat::ansiToWide(GetRoadImagePath(m_roadImage, m_laneCount));
    const std::wstring main = vyplat::ansiToWide(m_mainImage);
    const std::wstring side = vyplat::ansiToWide(m_sideImage);
    g->road(line.data(), static_cast<int32_t>(line.size()), m_roadWidth, road.c_str(), main.c_str(),
            side.c_str());
    return 1;
}

Ncad::ErrorStatus VySpRoad::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    formwell::writePointPtrs16(filer, m_roadPoints);
    formwell::writePointPtrs16(filer, m_inputPolyline);
    filer->writePoint3d(m_point1);
    filer->writePoint3d(m_point2);
    filer->writeUInt16(static_cast<uint16_t>(m_lineMode));
    filer->writeUInt16(static_cast<uint16_t>(m_laneCount));
    filer->writeDouble(m_roadWidth);
    filer->writeDouble(m_laneWidth);
    formwell::writeAnsiField(filer, m_roadImage);
    formwell::writeAnsiField(filer, m_sideImage);
    formwell::writeAnsiField(filer, m_mainImage);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySpRoad::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    WqArray<QnGePoint> road, input;
    if (!formwell::readPoints16(filer, road) || !formwell::readPoints16(filer, input))
        return filer->filerStatus();
    QnGePoint p1, p2;
    uint16_t lineMode = 0, lanes = 0;
    double width = 0.0, laneWidth = 0.0;
    filer->readPoint3d(&p1);
    filer->readPoint3d(&p2);
    filer->readUInt16(&lineMode);
    filer->readUInt16(&lanes);
    filer->readDouble(&width);
    filer->readDouble(&laneWidth);
    const std::wstring roadImage = formwell::readWideField(filer, kTextUnits);
    const std::wstring sideImage = formwell::readWideField(filer, kTextUnits);
    const std::wstring mainImage = formwell::readWideField(filer, kTextUnits);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    releasePoints(m_roadPoints);
    for (int i = 0; i < road.length(); ++i)
        m_roadPoints.append(new QnGePoint(road[i]));
    releasePoints(m_inputPolyline);
    for (int i = 0; i < input.length(); ++i)
        m_inputPolyline.append(new QnGePoint(input[i]));
    m_point1 = p1;
    m_point2 = p2;
    m_lineMode = lineMode;
    m_laneCount = lanes;
    m_roadWidth = width;
    m_laneWidth = laneWidth;
    formwell::copyGbkBounded(m_roadImage, sizeof m_roadImage, roadImage);
    formwell::copyGbkBounded(m_sideImage, sizeof m_sideImage, sideImage);
    formwell::copyGbkBounded(m_mainImage, sizeof m_mainImage, mainImage);
    return Ncad::eOk;
}
