// The road entity: lanes and width, road points from an edge polyline,
// the lane texture name, drawing and field stream.
#include "VySpRoad.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "FormwellText.h"
#include "vyplat/Text.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Leaves the array empty after deleting its elements, so it can be refilled or released again
// without a double delete.
template <class A> void releasePoints(A& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

// Deep copy that replaces the target's points and drops null entries. The target is emptied first,
// so both arguments must not be the same array.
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

template <> struct formwell::FieldTable<VySpRoad> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpRoad::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpRoad"; }
    static auto fields()
    {
        // Both the input polyline and the middle line derived from it are listed. The lane count
        // goes through the stream as a uint16_t, so it should stay within 0 to 65535.
        return std::make_tuple(
            field(&VySpRoad::m_roadPoints, PointPtrs16()),
            field(&VySpRoad::m_inputPolyline, PointPtrs16()),
            field(&VySpRoad::m_point1, As<QnGePoint>()),
            field(&VySpRoad::m_point2, As<QnGePoint>()),
            field(&VySpRoad::m_lineMode, As<uint16_t>()),
            field(&VySpRoad::m_laneCount, As<uint16_t>()),
            field(&VySpRoad::m_roadWidth, As<double>()),
            field(&VySpRoad::m_laneWidth, As<double>()), field(&VySpRoad::m_roadImage, Ansi()),
            field(&VySpRoad::m_sideImage, Ansi()), field(&VySpRoad::m_mainImage, Ansi()));
    }
};

VySpRoad::VySpRoad() = default;
VySpRoad::VySpRoad(const VySpRoad& other) : VyShapeSymbol() { *this = other; }
VySpRoad& VySpRoad::operator=(const VySpRoad& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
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

// Index 0 sets the first point and 1 the second; other indexes are ignored.
void VySpRoad::points(int i, QnGePoint p)
{
    if (i == 0)
        m_point1 = p;
    else if (i == 1)
        m_point2 = p;
}

// The width is stored whatever its value, but the lane count follows only when both widths exceed
// 0.0001, which also keeps the division away from zero. The cast drops the fraction: width 12 with
// lanes of 3.5 gives 3.43, so 3 lanes.
void VySpRoad::Wide(double w)
{
    m_roadWidth = w;
    if (w > 0.0001 && m_laneWidth > 0.0001)
        m_laneCount = static_cast<int32_t>(w / m_laneWidth);
}

// Fills in the width only while it is still practically zero. With lanes of 3.5, Row(4) on a zero
// width sets 14; a following Row(2) changes the count but leaves 14.
void VySpRoad::Row(int n)
{
    m_laneCount = n;
    if (std::fabs(m_roadWidth) < 0.0001)
        m_roadWidth = n * m_laneWidth;
}

void VySpRoad::ImagePath_Road(const char* path)
{
    // The limit is the size of the member's own array, so these members must remain arrays: on a
    // pointer, sizeof would give the pointer's size.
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

// Points set here last only while the input polyline is empty, since drawing otherwise rebuilds
// them from it. A list over kMaxPoints is ignored and the old points stay.
void VySpRoad::PointArray(const WqArray<QnGePoint*>& points)
{
    if (points.length() <= kMaxPoints)
        copyPoints(m_roadPoints, points);
}

// Only stores the edge; the middle line and width are worked out at drawing. Passing an empty list
// clears the edge, so later drawing uses the road points as they stand.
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
    // Stops where the two indexes meet. Four points give the pairs 0-3 and 1-2; five give 0-4, 1-3
    // and 2-2, where the middle point is paired with itself. Entries are dereferenced unchecked
    // and rely on copyPoints having dropped nulls.
    for (int i = 0; i <= n - 1 - i; ++i) {
        const QnGePoint& a = *m_inputPolyline[i];
        const QnGePoint& b = *m_inputPolyline[n - 1 - i];
        m_roadPoints.append(new QnGePoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    }
    const QnGePoint& first = *m_inputPolyline[0];
    const QnGePoint& last = *m_inputPolyline[n - 1];
    // The gap between the two ends replaces any width set through Wide or Row, while the lane
    // count stays as it was. Ends at (0,0,0) and (3,4,0) give 5; a single point gives 0.
    m_roadWidth = std::sqrt((first.x - last.x) * (first.x - last.x) +
                            (first.y - last.y) * (first.y - last.y) +
                            (first.z - last.z) * (first.z - last.z));
}

// Keeps only the folder of the path and puts a lane-specific file name behind it: "img/a.png" with
// 4 lanes becomes "img/road4.jpeg". Without a separator, or with a null path, the bare file name
// is returned.
std::string VySpRoad::GetRoadImagePath(const char* path, int lanes)
{
    const std::wstring wide = vyplat::ansiToWide(path ? path : "");
    // The search runs on wide text because the second byte of a GBK character can equal the
    // backslash code, and a byte search could cut through such a character.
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
    // Drawing changes the entity here: road points and width are recomputed each time an edge
    // polyline is present.
    if (!m_inputPolyline.isEmpty())
        CreateRoad_by_polyline();
    // The member holds pointers, while the draw call takes one contiguous run of points, so the
    // values are copied out first.
    std::vector<QnGePoint> line;
    for (int i = 0; i < m_roadPoints.length(); ++i)
        line.push_back(*m_roadPoints[i]);
    // The stored road image supplies just the folder; the file is chosen by lane count.
    const std::wstring road = vyplat::ansiToWide(GetRoadImagePath(m_roadImage, m_laneCount));
    const std::wstring main = vyplat::ansiToWide(m_mainImage);
    const std::wstring side = vyplat::ansiToWide(m_sideImage);
    g->road(line.data(), static_cast<int32_t>(line.size()), m_roadWidth, road.c_str(), main.c_str(),
            side.c_str());
    return 1;
}

Ncad::ErrorStatus VySpRoad::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpRoad::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
