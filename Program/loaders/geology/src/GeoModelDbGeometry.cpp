// Pieces of borehole axes, polylines by id and the placed centre line and
// section of a construction chamber.
#include "CGeoPlane.h"
#include "CGeoPoint2d.h"
#include "CGeoPolyline3d.h"
#include "GeoCompare.h"
#include "GeoModelDb.h"
#include "LocalData.h"

using Vask::CGeoPoint2d;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;
using Vask::CGeoVector3d;

// Cuts the piece between two distances out of the borehole axis: the start point, the vertices in
// between and the end point. The output is emptied first and stays empty on failure.
bool GeoBorehole::GetSubTrajectory(double from, double to, CGeDataPLine3D& out) const
{
    CGeDataPLine3D empty;
    out = empty;
    CGeoPolyline3d t;
    DataPLineToGeoSpline(trajectory, t);
    const double tol = Vask::CGeoContext::gTol.equalPoint();
    if (Vask::CompDouble(to, from, tol) < 0 || Vask::CompDouble(from, 0.0, tol) < 0 ||
        t.numControlPoints() < 2)
        return false;
    CGeoPoint3d start, end;
    int i0 = 0, i1 = 1, j0 = 0, j1 = 0;
    // A start within the tolerance of zero takes the first vertex directly, and i1 keeps its
    // preset 1, the next vertex.
    if (Vask::CompDouble(from, 0.0, tol) == 0) {
        start = t.controlPointAt(0);
    } else if (!t.getPointAndIndexs(from, start, i0, i1)) {
        return false;
    }
    if (!t.getPointAndIndexs(to, end, j0, j1))
        return false;
    std::vector<CGeoPoint3d> pts{start};
    // With the start between vertices 1 and 2 and the end between 4 and 5, i1 is 2 and j1 is 5, so
    // vertices 2, 3 and 4 are added. Within one segment nothing is.
    for (int k = i1; k < j1; ++k)
        pts.push_back(t.controlPointAt(static_cast<uint64_t>(k)));
    // Avoids a doubled last point when the end falls on the point before it.
    if (!end.isEqualTo(pts.back()))
        pts.push_back(end);
    CGeoPolyline3d s(pts);
    GeoSplineToDataPLine(s, out);
    out.flag = 0;
    return true;
}

// Success guarantees at least two points, which ReadStructureSection relies on. The closed mark is
// taken from the first row only.
bool GeoModelDb::ReadPolyline(int id, Vask::CGeoSplineEnt3d& polyline)
{
    polyline.clear();
    RESLOC rows;
    if (!select(L"select PX,PY,PZ,PLCLOSE from m_o_PLine where PLID = ? ORDER BY XH", {id}, rows) ||
        rows.GetRecordCount() < 2)
        return false;
    std::vector<CGeoPoint3d> pts;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        pts.push_back(CGeoPoint3d(rows._dabl(r, 0), rows._dabl(r, 1), rows._dabl(r, 2)));
    polyline.setControlPoints(pts);
    if (rows._int(0, 3) == 1)
        polyline.setClosed(true);
    return true;
}

// The crown number and mileage are read before the polylines, so they may be set even if the
// result is false.
bool GeoModelDb::ReadStructureSection(const GeoLayerKey& key, CGeDataPLine3D& centreLine,
                                      CGeDataPLine3D& section, CString& crownNumber,
                                      double& mileage)
{
    if (GetCurVer() < GeoVersion::kChambers)
        return false;
    RESLOC rows;
    if (!select(L"select PLZXID, PLJMID, BZ from m_gzw_sggl where LayName = ? and MeshName = ?",
                {LocalSqlValue(key.layName), LocalSqlValue(key.meshName)}, rows) ||
        rows.GetRecordCount() != 1)
        return false;
    const int lineId = rows._int(0, 0);
    const int sectionId = rows._int(0, 1);
    const CString attr = rows._str(0, 2);
    JsonAttrGetString(crownNumber, attr, L"冠号");
    JsonAttrGetNumber(mileage, attr, L"里程");
    CGeoPolyline3d c, x;
    if (!ReadPolyline(lineId, c) || !ReadPolyline(sectionId, x))
        return false;
    // Area centroid of the section outline in plan (shoelace).
    std::vector<CGeoPoint3d> xs = x.controlPoints();
    // Stays at the origin for fewer than three points or zero area. For the square (0,0), (2,0),
    // (2,2), (0,2), a2 is 8 and sx is 24, so cx = 24 / 24 = 1. The direction of the outline
    // cancels out.
    double cx = 0.0, cy = 0.0;
    if (xs.size() >= 3) {
        double a2 = 0.0, sx = 0.0, sy = 0.0;
        for (size_t i = 0; i < xs.size(); ++i) {
            const CGeoPoint3d& p = xs[i];
            const CGeoPoint3d& q = xs[(i + 1) % xs.size()];
            const double cross = p.x * q.y - q.x * p.y;
            a2 += cross;
            sx += (p.x + q.x) * cross;
            sy += (p.y + q.y) * cross;
        }
        if (a2 != 0.0) {
            cx = sx / (3.0 * a2);
            cy = sy / (3.0 * a2);
        }
    }
    x.transformBy(CGeoVector3d(-cx, -cy, 0.0));
    // The centre line starts at the centroid's place in the plane normal to
    // its first segment.
    std::vector<CGeoPoint3d> cs = c.controlPoints();
    const CGeoVector3d t = cs[1] - cs[0];
    const Vask::CGeoPlane plane(cs[0], t);
    const CGeoPoint3d q = CGeoPoint2d(cx, cy).convert3d(plane);
    // The section has just been moved to the origin, so the centre line takes over its offset.
    c.transformBy(q - cs[0]);
    GeoSplineToDataPLine(c, centreLine);
    GeoSplineToDataPLine(x, section);
    return true;
}
