// Plain geometry records: the polyline's ownership of its point records,
// and the framework polyline and triangle mesh built on the same layout.
#include "CGeData.h"

#include "OwnedArray.h"
#include "QnGePolyline3d.h"
#include "QnGeTriMesh.h"

namespace {

// Appends to dst a new record per record of src (null stays null).
template <class Record, class Array> void appendCopies(const Array& src, Array& dst)
{
    // dst is not emptied first, so an assignment must free its own records before calling this.
    // Null slots are copied as null slots, so into an empty dst record i keeps index i; the corner
    // indices of a mesh's triangles depend on that.
    for (int i = 0; i < src.length(); ++i) {
        const Record* record = src[i];
        dst.append(record ? new Record(*record) : nullptr);
    }
}

// A null record reads as a default point, so callers may pass an array slot without testing it.
QnGePoint pointOf(const CGeDataPoint3D* record)
{
    return record ? QnGePoint(record->x, record->y, record->z) : QnGePoint();
}

} // namespace

// --- CGeDataPLine3D -----------------------------------------------------------

CGeDataPLine3D::CGeDataPLine3D() = default;

CGeDataPLine3D::CGeDataPLine3D(const CGeDataPLine3D& other) : flag(other.flag)
{
    appendCopies<CGeDataPoint3D>(other.points, points);
}

CGeDataPLine3D& CGeDataPLine3D::operator=(const CGeDataPLine3D& other)
{
    // Without this test, freePoints would delete the very records that are about to be copied.
    if (this == &other)
        return *this;
    // The old records go first because appendCopies adds behind whatever the array still holds.
    freePoints();
    appendCopies<CGeDataPoint3D>(other.points, points);
    flag = other.flag;
    return *this;
}

CGeDataPLine3D::~CGeDataPLine3D() { freePoints(); }

void CGeDataPLine3D::freePoints() { freeElements(points); }

// --- QnGePolyline3d -----------------------------------------------------------

QnGePolyline3d::QnGePolyline3d() = default;

QnGePolyline3d::QnGePolyline3d(const WqArray<QnGePoint>& list) { setCurveList(list); }

QnGePolyline3d::QnGePolyline3d(const QnGePolyline3d& other) = default;

// The base copy constructor duplicates each point record, so the two polylines never share one.
QnGePolyline3d::QnGePolyline3d(const CGeDataPLine3D& other) : CGeDataPLine3D(other) {}

QnGePolyline3d& QnGePolyline3d::operator=(const QnGePolyline3d& other)
{
    CGeDataPLine3D::operator=(other);
    return *this;
}

QnGePolyline3d& QnGePolyline3d::operator=(const CGeDataPLine3D& other)
{
    CGeDataPLine3D::operator=(other);
    return *this;
}

QnGePolyline3d::~QnGePolyline3d() = default;

QnGePolyline3d& QnGePolyline3d::setCurveList(const WqArray<QnGePoint>& list)
{
    freePoints();
    // The new list replaces the flag as well as the points; only x, y and z of each point are
    // kept.
    flag = 0;
    for (int i = 0; i < list.length(); ++i)
        points.append(new CGeDataPoint3D{list[i].x, list[i].y, list[i].z});
    return *this;
}

void QnGePolyline3d::getCurveList(WqArray<QnGePoint>& list) const
{
    const int count = points.length();
    list.setLogicalLength(0);
    list.setLogicalLength(count);
    // If the list did not reach count, say 5 points wanted but a length of 0, the caller gets an
    // empty list instead of a partly filled one.
    if (list.length() != count) {
        list.setLogicalLength(0);
        return;
    }
    for (int i = 0; i < count; ++i)
        list[i] = pointOf(points[i]); // assignment: w becomes 1.0 as well
}

QnGePoint QnGePolyline3d::fitPointAt(int i) const
{
    // An index out of range answers the same default point as a null slot, so the result does not
    // tell the two apart.
    if (i < 0 || i >= points.length())
        return QnGePoint();
    return pointOf(points[i]);
}

CGeDataPLine3D& QnGePolyline3d::setFitPointAt(int i, const QnGePoint& p)
{
    // The polyline never grows here: a negative index, or one equal to the length, changes
    // nothing.
    if (i < 0 || i >= points.length())
        return *this;
    // A null slot gets its own record, which the polyline then owns and frees with the others.
    if (!points[i])
        points[i] = new CGeDataPoint3D;
    points[i]->x = p.x;
    points[i]->y = p.y;
    points[i]->z = p.z;
    return *this;
}

// --- QnGeTriMesh --------------------------------------------------------------

QnGeTriMesh::QnGeTriMesh() = default;

QnGeTriMesh::QnGeTriMesh(const QnGeTriMesh& other)
{
    appendCopies<CGeDataPoint3D>(other.points, points);
    appendCopies<tagGeIndex3>(other.triangles, triangles);
}

QnGeTriMesh& QnGeTriMesh::operator=(const QnGeTriMesh& other)
{
    if (this == &other)
        return *this;
    // Points and triangles are both freed before copying, since the copies are appended to the
    // same arrays.
    freeRecords();
    appendCopies<CGeDataPoint3D>(other.points, points);
    appendCopies<tagGeIndex3>(other.triangles, triangles);
    return *this;
}

QnGeTriMesh::~QnGeTriMesh() { freeRecords(); }

void QnGeTriMesh::freeRecords()
{
    freeElements(points);
    freeElements(triangles);
}
