// Boreholes, stratum and zone objects, property rows and point data.
#include <cmath>

#include "CGeoPolyline3d.h"
#include "GeoCompare.h"
#include "GeoModelDb.h"
#include "LocalData.h"

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace {

// The position in this table is the object kind that ReadObjectProperties receives: 0 gives
// m_o_DC, 5 gives m_o_ZK. The same number is compared with DZLX in m_o_Property, so the order must
// not change.
const wchar_t* const kKindTables[] = {L"m_o_DC", L"m_o_GZ", L"m_o_SW",
                                      L"m_o_HP", L"m_o_JL", L"m_o_ZK"};

} // namespace

// ---- boreholes -------------------------------------------------------------------------

bool GeoModelDb::ReadBoreholeIds(std::vector<CString>& ids)
{
    ids.clear();
    RESLOC rows;
    if (!select(L"select ZKBH from m_o_ZK", {}, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        ids.push_back(rows._str(r, 0));
    return true;
}

// All or nothing: if one borehole cannot be read, the list is emptied and the result is false. A
// file with an empty m_o_ZK gives true and an empty list.
bool GeoModelDb::ReadAllBoreholes(std::vector<GeoBorehole>& boreholes)
{
    boreholes.clear();
    std::vector<CString> ids;
    if (!ReadBoreholeIds(ids))
        return false;
    boreholes.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ReadBorehole(ids[i], boreholes[i])) {
            boreholes.clear();
            return false;
        }
    }
    return true;
}

// Succeeds only if m_o_zk holds exactly one row for the code. BuildTrajectory must come last,
// because it works from the collar, strata and readings that the earlier steps put into the hole.
bool GeoModelDb::ReadBorehole(const CString& code, GeoBorehole& hole)
{
    double baseX = 0.0, baseY = 0.0;
    // Files before kCollarAbsolute need the model's base taken off the stored collar: ZKX 500120
    // with GcBaseX 500000 becomes x = 120. For later files the base stays 0 and the values pass
    // through unchanged.
    if (GetCurVer() < GeoVersion::kCollarAbsolute) {
        RESLOC model;
        if (!select(L"select MXMC, GcBaseX, GcBaseY from m_x_Model", {}, model) ||
            model.GetRecordCount() != 1)
            return false;
        baseX = model._dabl(0, L"GcBaseX");
        baseY = model._dabl(0, L"GcBaseY");
    }
    RESLOC rows;
    if (!select(L"select ZKLX, ZKX, ZKY, ZKBG from m_o_zk where ZKBH = ?", {LocalSqlValue(code)},
                rows) ||
        rows.GetRecordCount() != 1)
        return false;
    hole.code = code;
    hole.type = rows._str(0, 0);
    hole.x = rows._dabl(0, 1) - baseX;
    hole.y = rows._dabl(0, 2) - baseY;
    hole.z = rows._dabl(0, 3);
    // Kind 5 is the borehole entry of kKindTables. The properties are appended, so a hole that
    // already holds some would keep them as well.
    if (!ReadObjectProperties(5, code, hole.propNames, hole.propValues))
        return false;
    // The results of the next three reads are ignored on purpose of the flow: a hole without
    // strata, readings or depth is still returned as read. Its trajectory is then built from
    // whatever is there.
    ReadBoreholeStrata(code, hole.strata);
    ReadBoreholeInclination(code, hole.readings);
    double depth = 0.0;
    ReadBoreholeDepth(code, depth);
    hole.BuildTrajectory(depth);
    return true;
}

// The rows must come in order of DCDSD, because a missing thickness is worked out from the row
// before. When the query fails or finds nothing, the vector is left as it was passed in.
bool GeoModelDb::ReadBoreholeStrata(const CString& code, std::vector<GeoStratum>& strata)
{
    RESLOC rows;
    if (!select(L"select DCDSD, DCHD, DCBH from m_o_zk_dc where ZKBH = ? order by DCDSD",
                {LocalSqlValue(code)}, rows) ||
        rows.GetRecordCount() == 0)
        return false;
    const int n = rows.GetRecordCount();
    strata.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        GeoStratum& s = strata[static_cast<size_t>(r)];
        s.bottomDepth = rows._dabl(r, 0);
        const double thickness = rows._dabl(r, 1);
        // A thickness that is zero or negative counts as not given and is replaced by the distance
        // to the bottom of the layer above. Bottom depths 3.0 and 7.5 without thicknesses give 3.0
        // and 4.5.
        if (thickness > 0.0)
            s.thickness = thickness;
        else
            s.thickness = r == 0 ? s.bottomDepth : s.bottomDepth - rows._dabl(r - 1, 0);
        // A failed lookup does not end the loop: the layer keeps its depth and thickness even if
        // its stratum record cannot be read.
        ReadStratum(rows._str(r, 2), s);
    }
    return true;
}

// Ordered by depth because BuildTrajectory subtracts each reading's depth from the next. The three
// columns are passed on by position, so the select list and the fields of GeoInclination must keep
// the same order.
bool GeoModelDb::ReadBoreholeInclination(const CString& code, std::vector<GeoInclination>& list)
{
    list.clear();
    RESLOC rows;
    if (!select(L"select QXSD,QXFW,QXQJ from m_o_zk_qx where ZKBH = ? order by QXSD",
                {LocalSqlValue(code)}, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        list.push_back({rows._dabl(r, 0), rows._dabl(r, 1), rows._dabl(r, 2)});
    return true;
}

// An SQL max() without group by returns one row even when no stratum matches, so a true result
// does not prove that the hole has strata.
bool GeoModelDb::ReadBoreholeDepth(const CString& code, double& depth)
{
    depth = 0.0;
    RESLOC rows;
    if (!select(L"select max(DCDSD)  from m_o_zk_dc where ZKBH = ?", {LocalSqlValue(code)}, rows) ||
        rows.GetRecordCount() == 0)
        return false;
    depth = GeoTextToDouble(rows._str(0, 0));
    return true;
}

// With readings, the path is a chain with one segment per reading, and the depth argument is not
// used. Without readings but with strata, it is a vertical line of length depth. With neither, it
// returns false and leaves the trajectory empty.
bool GeoBorehole::BuildTrajectory(double depth)
{
    CGeDataPLine3D empty;
    trajectory = empty;
    std::vector<CGeoPoint3d> pts;
    if (!readings.empty()) {
        constexpr double kDeg = 0.017453292519943295;
        const double tol = Vask::CGeoContext::gTol.equalPoint();
        CGeoPoint3d p(x, y, z);
        pts.push_back(p);
        double previous = 0.0;
        for (const GeoInclination& r : readings) {
            // Each reading's angles apply to the segment that ends at it, and the first segment
            // starts at the collar. Inclination is measured from the horizontal: 10 m at
            // inclination 60 and azimuth 90 moves x by 5 and z by about -8.66.
            const double len = r.depth - previous;
            previous = r.depth;
            const double incl = r.inclination * kDeg;
            const double h = len * std::cos(incl);
            double dx, dy;
            // Azimuth runs clockwise from +y, so 90 points along +x. The four axis directions are
            // handled apart to get an exact zero in the other coordinate, where sin or cos of the
            // converted angle would leave a tiny remainder.
            if (Vask::CompDouble(r.azimuth, 0.0, tol) == 0) {
                dx = 0.0;
                dy = h;
            } else if (Vask::CompDouble(r.azimuth, 90.0, tol) == 0) {
                dx = h;
                dy = 0.0;
            } else if (Vask::CompDouble(r.azimuth, 180.0, tol) == 0) {
                dx = 0.0;
                dy = -h;
            } else if (Vask::CompDouble(r.azimuth, 270.0, tol) == 0) {
                dx = -h;
                dy = 0.0;
            } else {
                dx = h * std::sin(r.azimuth * kDeg);
                dy = h * std::cos(r.azimuth * kDeg);
            }
            p = CGeoPoint3d(p.x + dx, p.y + dy, p.z - len * std::sin(incl));
            pts.push_back(p);
        }
        inclined = true;
    } else if (strata.empty()) {
        return false;
    } else {
        pts.push_back(CGeoPoint3d(x, y, z));
        pts.push_back(CGeoPoint3d(x, y, z - depth));
        inclined = false;
    }
    // A flag of 0 keeps the path open; DataPLineToGeoSpline closes a line only when its flag is
    // set.
    trajectory.flag = 0;
    for (const CGeoPoint3d& q : pts)
        trajectory.points.append(new CGeDataPoint3D{q.x, q.y, q.z});
    return true;
}

// Replaces whatever the spline held. Null entries in the point list are skipped, so the spline can
// end up with fewer points than the line has entries.
void DataPLineToGeoSpline(const CGeDataPLine3D& line, Vask::CGeoSplineEnt3d& spline)
{
    spline.clear();
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < line.points.length(); ++i) {
        const CGeDataPoint3D* p = line.points[i];
        if (p)
            pts.push_back(CGeoPoint3d(p->x, p->y, p->z));
    }
    spline.setControlPoints(pts);
    if (line.flag)
        spline.setClosed(true);
}

void GeoSplineToDataPLine(const Vask::CGeoSplineEnt3d& spline, CGeDataPLine3D& line)
{
    CGeDataPLine3D empty;
    line = empty;
    // A closed spline with a single control point is written as open, since closing needs at least
    // two points.
    line.flag = spline.isClosed() && spline.numControlPoints() > 1 ? 1 : 0;
    for (const CGeoPoint3d& p : spline.controlPoints())
        line.points.append(new CGeDataPoint3D{p.x, p.y, p.z});
}

// ---- stratum objects and properties ------------------------------------------------------

bool GeoModelDb::ReadStratum(const CString& code, GeoStratum& s)
{
    // A blank code is not an error: the stratum is left as it was and the result is true.
    if (code.IsEmpty())
        return true;
    RESLOC rows;
    if (!select(L"select DCBH, DCLX, DCMC, DCYS, DCBZ from m_o_DC where DCBH = ?",
                {LocalSqlValue(code)}, rows))
        return false;
    // A code without a record is treated the same way, so callers cannot tell from the result
    // whether the stratum was found.
    if (rows.GetRecordCount() == 0)
        return true;
    s.code = rows._str(0, L"DCBH");
    s.kind = rows._int(0, L"DCLX") != 0;
    s.name = rows._str(0, L"DCMC");
    s.color = rows._int(0, L"DCYS");
    s.remark = rows._str(0, L"DCBZ");
    return ReadObjectProperties(0, s.code, s.propNames, s.propValues);
}

// Appends one name and one value per row, so both vectors stay parallel if they were so on entry.
// They are not cleared here.
bool GeoModelDb::ReadObjectProperties(int kind, const CString& code, std::vector<CString>& names,
                                      std::vector<CString>& values)
{
    // The range check protects the kKindTables lookup below, which has six entries.
    if (kind < 0 || kind > 5)
        return false;
    // Files newer than kPropertyNames store the property name in the row itself. Up to and
    // including that version the row holds only a code, which costs one more query per property
    // through ReadPropertyName.
    const bool named = GetCurVer() > GeoVersion::kPropertyNames;
    RESLOC rows;
    const wchar_t* sql = named
                             ? L"select ZDMS, ZDVAL from m_o_Property where DZLX = ? and DZBH = ?"
                             : L"select ZDBH, ZDVAL from m_o_Property where DZLX = ? and DZBH = ?";
    if (!select(sql, {kind, LocalSqlValue(code)}, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r) {
        CString name;
        if (named) {
            name = rows._str(r, L"ZDMS");
        } else if (!ReadPropertyName(kKindTables[kind], rows._str(r, L"ZDBH"), name)) {
            // Properties appended before the failed lookup stay in the vectors.
            return false;
        }
        names.push_back(name);
        values.push_back(rows._str(r, L"ZDVAL"));
    }
    return true;
}

// A code that is not in the dictionary still returns true and leaves name unchanged.
// ReadObjectProperties passes a fresh string, so such a property ends up with an empty name but
// keeps its value.
bool GeoModelDb::ReadPropertyName(const CString& table, const CString& propertyCode, CString& name)
{
    RESLOC rows;
    if (!select(L"select BLMS from m_p_DiCeng where TableName = ? and BLBH = ?",
                {LocalSqlValue(table), LocalSqlValue(propertyCode)}, rows))
        return false;
    if (rows.GetRecordCount() > 0)
        name = rows._str(0, L"BLMS");
    return true;
}

// Fault properties are not rows of m_o_Property but members packed into the GZBZ text. An unknown
// code returns true with the record untouched, so success alone does not mean that the fault
// exists.
bool GeoModelDb::ReadFault(const CString& code, GeoFaultRecord& fault)
{
    RESLOC rows;
    if (!select(L"select GZBH, GZLX, GZBZ from m_o_GZ where GZBH = ?", {LocalSqlValue(code)}, rows))
        return false;
    if (rows.GetRecordCount() == 0)
        return true;
    fault.code = rows._str(0, L"GZBH");
    fault.kind = rows._int(0, L"GZLX");
    JsonAttrGetMembers(rows._str(0, L"GZBZ"), fault.propNames, fault.propValues);
    return true;
}

// Keeps the same contract as ReadFault: an unknown code gives true and changes nothing.
bool GeoModelDb::ReadJoint(const CString& code, GeoJointRecord& joint)
{
    RESLOC rows;
    if (!select(L"select JLBH, PX, PY, JLBZ from m_o_JL where JLBH = ?", {LocalSqlValue(code)},
                rows))
        return false;
    if (rows.GetRecordCount() == 0)
        return true;
    joint.code = rows._str(0, L"JLBH");
    joint.x = rows._dabl(0, L"PX");
    joint.y = rows._dabl(0, L"PY");
    JsonAttrGetMembers(rows._str(0, L"JLBZ"), joint.propNames, joint.propValues);
    return true;
}

// Columns are read by position, so the statement must select the code first and the packed
// properties second, and take the code as its one parameter. No row gives true and an untouched
// record; of several rows the first is used.
bool GeoModelDb::readObject(const wchar_t* sql, const CString& code, GeoObjectRecord& record)
{
    RESLOC rows;
    if (!select(sql, {LocalSqlValue(code)}, rows))
        return false;
    if (rows.GetRecordCount() == 0)
        return true;
    record.code = rows._str(0, 0);
    JsonAttrGetMembers(rows._str(0, 1), record.propNames, record.propValues);
    return true;
}

// Stricter than readObject: a code with no row, or with more than one, is a failure. The record
// takes the code the caller asked for, not the stored text.
bool GeoModelDb::readSingleObject(const wchar_t* sql, const CString& code, GeoObjectRecord& record)
{
    RESLOC rows;
    if (!select(sql, {LocalSqlValue(code)}, rows) || rows.GetRecordCount() != 1)
        return false;
    record.code = code;
    JsonAttrGetMembers(rows._str(0, 1), record.propNames, record.propValues);
    return true;
}

bool GeoModelDb::ReadBrokenZone(const CString& code, GeoObjectRecord& record)
{
    return readObject(L"select PSBH, PSBZ from m_o_PS where PSBH = ?", code, record);
}

bool GeoModelDb::ReadAlterationZone(const CString& code, GeoObjectRecord& record)
{
    return readObject(L"select SBBH, SBBZ from m_o_SB where SBBH = ?", code, record);
}

bool GeoModelDb::ReadFissureZone(const CString& code, GeoObjectRecord& record)
{
    return readObject(L"select LXBH, LXBZ from m_o_LX where LXBH = ?", code, record);
}

bool GeoModelDb::ReadDyke(const CString& code, GeoObjectRecord& record)
{
    return readObject(L"select YMBH, YMBZ from m_o_YM where YMBH = ?", code, record);
}

// This reader and ReadSeepageZone use the strict lookup, so a missing record is reported as false,
// unlike in the four zone readers above.
bool GeoModelDb::ReadConductiveFissure(const CString& code, GeoObjectRecord& record)
{
    return readSingleObject(L"select LXBH, LXBZ from m_o_SW_DSLX where LXBH = ?", code, record);
}

bool GeoModelDb::ReadSeepageZone(const CString& code, GeoObjectRecord& record)
{
    return readSingleObject(L"select SLBH, SLBZ from m_o_SW_SLD where SLBH = ?", code, record);
}

// ---- point data --------------------------------------------------------------------------

bool GeoModelDb::ReadInflowPoints(std::vector<GeoInflowPoint>& points)
{
    // Older files are turned away before the query. Points are appended below without clearing, so
    // the caller decides what the vector holds at the start.
    if (GetCurVer() < GeoVersion::kLayerLists)
        return false;
    RESLOC rows;
    if (!select(L"select YSBH, PX, PY, PZ, YSBZ from m_o_SW_YSD order by YSBH", {}, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r) {
        GeoInflowPoint p;
        p.code = rows._str(r, 0);
        p.x = rows._dabl(r, 1);
        p.y = rows._dabl(r, 2);
        p.z = rows._dabl(r, 3);
        JsonAttrGetMembers(rows._str(r, 4), p.propNames, p.propValues);
        points.push_back(std::move(p));
    }
    return true;
}

// The table holds one row per route point, so the same XLBH repeats; distinct reduces it to one
// entry per route.
bool GeoModelDb::ReadRouteIds(std::vector<CString>& ids)
{
    ids.clear();
    RESLOC rows;
    if (!select(L"select distinct XLBH from m_o_XianLU order by XLBH", {}, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        ids.push_back(rows._str(r, 0));
    return true;
}

bool GeoModelDb::ReadRoutePoints(const CString& code, CGeDataPLine3D& points)
{
    if (code.IsEmpty())
        return false;
    // The old points are dropped only after the code has passed the check above. From here on, a
    // failed query or a route without rows returns false with an empty line.
    CGeDataPLine3D empty;
    points = empty;
    RESLOC rows;
    if (!select(L"select PX, PY, PZ from m_o_XianLU where XLBH = ? order by XH",
                {LocalSqlValue(code)}, rows) ||
        rows.GetRecordCount() == 0)
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        points.points.append(
            new CGeDataPoint3D{rows._dabl(r, 0), rows._dabl(r, 1), rows._dabl(r, 2)});
    return true;
}

// False covers three cases alike: a file older than kSamples, a failed query and a file without
// indicators. The list is empty in each of them.
bool GeoModelDb::ReadSampleIndicators(std::vector<CString>& names)
{
    names.clear();
    if (GetCurVer() < GeoVersion::kSamples)
        return false;
    RESLOC rows;
    if (!select(L"select distinct QYZBMC from m_o_ZK_QY order by QYZBMC", {}, rows) ||
        rows.GetRecordCount() == 0)
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        names.push_back(rows._str(r, 0));
    return true;
}

// Joins each sample to its borehole for the position. Both vectors are filled in step, so
// values[i] belongs to points[i], and both are empty when the result is false.
bool GeoModelDb::ReadSamples(const CString& indicator, std::vector<CGeDataPoint3D>& points,
                             std::vector<double>& values)
{
    points.clear();
    values.clear();
    if (GetCurVer() < GeoVersion::kSamples)
        return false;
    RESLOC rows;
    if (!select(L"select ZKX, ZKY, ZKBG, QYDSD, QYZBVAL from m_o_ZK, m_o_ZK_QY where m_o_ZK.ZKBH = "
                L"m_o_ZK_QY.ZKBH and QYZBMC = ? order by QYZBMC",
                {LocalSqlValue(indicator)}, rows) ||
        rows.GetRecordCount() == 0)
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r) {
        // The sample's elevation is the collar elevation less its depth in the hole: a collar at
        // 52.0 and a depth of 12.5 give 39.5.
        points.push_back({rows._dabl(r, 0), rows._dabl(r, 1), rows._dabl(r, 2) - rows._dabl(r, 3)});
        values.push_back(rows._dabl(r, 4));
    }
    return true;
}
