// Property rows and colours of one layer mesh.
#include <algorithm>

#include "GeoCompare.h"
#include "CGeoTol.h"
#include "GeoModelDb.h"
#include "LocalData.h"

namespace {

// Members that ReadLayerAttrProperties removes from the general list. Several have readers of
// their own: ATTR_TMD and ATTR_BH in ReadLayerAttr, ATTR_MC in ReadLayerObjectKey and WYFJ_DJ in
// ReadRockClassGrade.
const wchar_t* const kReservedKeys[] = {L"ATTR_COLOR", L"ATTR_TMD",    L"ATTR_BH",
                                        L"ATTR_MC",    L"ATTR_ISREAL", L"WYFJ_DJ"};

// The names must equal those in the data character by character, including the blank before the
// unit in some of them. A name that differs is not lost but ends up behind the ordered ones.
const wchar_t* const kStratumOrder[] = {
    L"地层编号",
    L"岩性名称",
    L"地质时代",
    L"地质成因",
    L"颜色",
    L"密实度",
    L"湿度",
    L"黏性土的状态",
    L"岩体完整程度",
    L"岩石坚硬程度",
    L"岩石风化程度",
    L"天然重度γ(kN/m3)",
    L"饱和重度γsat(kN/m3)",
    L"直剪粘聚力Cq(kPa)",
    L"直剪内摩擦角Φq(°)",
    L"固快剪粘聚力Ccq (kPa)",
    L"固快剪内摩擦角Φcq(°)",
    L"慢剪粘聚力Cs(kPa)",
    L"慢剪内摩擦角Φs(°)",
    L"三轴不固结不排水剪粘聚力Cuu(kPa)",
    L"三轴不固结不排水剪内摩擦角Φuu(°)",
    L"三轴固结不排水剪粘聚力Ccu(kPa)",
    L"三轴固结不排水剪内摩擦角Φcu(°)",
    L"三轴固结排水剪粘聚力Ccd(kPa)",
    L"三轴固结排水剪内摩擦角Φcd(°)",
    L"有效粘聚力C’(kPa)",
    L"有效内摩擦角Φ’(°)",
    L"岩石饱和单轴抗压强度R(kPa)",
    L"无侧限抗压强度-原状土qu(kPa)",
    L"压缩系数α0.1-0.2(1/MPa)",
    L"压缩模量Es0.1-0.2(MPa)",
    L"桩侧阻(kPa)",
    L"桩端阻(kPa)",
    L"地基承载力标准值(kPa)",
};

// Six decimals are written, so 12.5 becomes "12.500000". The depth windows below send their bounds
// through this text and back, so a change of format also changes which rows they find.
CString num(double v)
{
    CString s;
    s.Format(L"%lf", v);
    return s;
}

// Names and values are parallel lists: entry i of one belongs to entry i of the other. Adding
// through this function keeps them the same length.
void append(std::vector<CString>& names, std::vector<CString>& values, const CString& name,
            const CString& value)
{
    names.push_back(name);
    values.push_back(value);
}

void appendAll(std::vector<CString>& names, std::vector<CString>& values,
               const std::vector<CString>& moreNames, const std::vector<CString>& moreValues)
{
    names.insert(names.end(), moreNames.begin(), moreNames.end());
    values.insert(values.end(), moreValues.begin(), moreValues.end());
}

// Moves the known stratum properties to the front in the order of kStratumOrder and leaves the
// rest behind them in their old order. For example X, 颜色, 地层编号 becomes 地层编号, 颜色, X.
void standardOrder(std::vector<CString>& names, std::vector<CString>& values)
{
    std::vector<CString> restNames = names, restValues = values;
    names.clear();
    values.clear();
    for (const wchar_t* wanted : kStratumOrder) {
        for (size_t i = 0; i < restNames.size(); ++i) {
            // Name and value are erased together to keep the lists parallel. The break ends the
            // search after one match, so a second property of the same name stays among the rest.
            if (restNames[i] == wanted) {
                append(names, values, restNames[i], restValues[i]);
                restNames.erase(restNames.begin() + static_cast<long>(i));
                restValues.erase(restValues.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    appendAll(names, values, restNames, restValues);
}

// Used by ReadLayerColor for layers without a usable attribute text. Types 2, 3, 102 and 103 are
// not listed because their colour comes from the stratum record; a type that is not listed gives
// 0.
int defaultColor(int layType)
{
    switch (layType) {
    case 1:
        return 0x00FF00;
    case 4:
    case 5:
    case 108:
        return 0x0000FF;
    case 7:
    case 10:
        return 0xFF00FF;
    case 11:
    case 19:
    case 114:
        return 0xFF0000;
    case 14:
    case 15:
    case 106:
        return 0xFFFFFF;
    case 109:
        return 0x80FFFF;
    case 110:
        return 0x2D09AA;
    case 111:
        return 0x4C264C;
    case 11000:
        return 0x00FFFF;
    case 11001:
    case 11002:
    case 11004:
        return 0x80FFFF;
    case 11003:
    case 12000:
        return 0xFFFF80;
    case 12001:
        return 0x008080;
    case 13000:
        return 0x808080;
    default:
        return 0;
    }
}

} // namespace

// Finds the code and name under which the object tables know the layer. Files below the
// kLayerLists version, and type 14000 in any version, use the layer's own two names. Otherwise the
// attribute text supplies them, and there must be exactly one row.
bool GeoModelDb::ReadLayerObjectKey(const GeoLayerKey& key, CString& code, CString& name)
{
    if (GetCurVer() < GeoVersion::kLayerLists) {
        code = key.layName;
        name = key.meshName;
        return true;
    }
    if (key.layType < 0)
        return false;
    if (key.layType == 14000) {
        code = key.layName;
        name = key.meshName;
        return true;
    }
    std::vector<CString> rows;
    if (!readLayerAttrText(key, rows) || rows.size() != 1)
        return false;
    const CString& attr = rows[0];
    JsonAttrGetString(code, attr, L"ATTR_BH");
    JsonAttrGetString(name, attr, L"ATTR_MC");
    // The layer names step in only when both fields are empty. A code without a name, or the
    // reverse, is kept as it is.
    if (code.IsEmpty() && name.IsEmpty()) {
        code = key.layName;
        name = key.meshName;
    }
    return true;
}

// Returns false before touching the outputs if there is not exactly one row. Callers that ignore
// the result depend on this: the values they preset then serve as defaults.
bool GeoModelDb::ReadLayerAttr(const GeoLayerKey& key, int& color, double& transparency,
                               CString& code)
{
    if (key.layType <= 0)
        return false;
    std::vector<CString> rows;
    if (!readLayerAttrText(key, rows) || rows.size() != 1)
        return false;
    const CString& attr = rows[0];
    JsonAttrGetColor(color, attr);
    JsonAttrGetNumber(transparency, attr, L"ATTR_TMD");
    JsonAttrGetString(code, attr, L"ATTR_BH");
    return true;
}

bool GeoModelDb::ReadLayerAttrProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                         std::vector<CString>& values)
{
    std::vector<CString> rows;
    if (!readLayerAttrText(key, rows) || rows.size() != 1)
        return false;
    JsonAttrGetMembers(rows[0], names, values);
    // Runs from the end because erasing moves later entries down. Going backwards, those have
    // already been checked, so none is skipped.
    for (size_t i = names.size(); i-- > 0;) {
        for (const wchar_t* reserved : kReservedKeys) {
            if (names[i] == reserved) {
                names.erase(names.begin() + static_cast<long>(i));
                values.erase(values.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    return true;
}

// Puts the WYFJ_DJ member, which ReadLayerAttrProperties strips, back into the list under a
// readable label.
bool GeoModelDb::ReadRockClassGrade(const CString& code, const CString& name,
                                    std::vector<CString>& names, std::vector<CString>& values)
{
    std::vector<CString> rows;
    if (!readLayerAttrText({13000, code, name}, rows) || rows.size() != 1)
        return false;
    CString grade;
    JsonAttrGetString(grade, rows[0], L"WYFJ_DJ");
    append(names, values, L"围岩等级", grade);
    return true;
}

// Builds the property list in two steps: first the free members of the attribute text, then what
// the tables hold for the layer type. For most object types a missing record gives false, possibly
// with the lists partly filled. For borehole types 201 to 212 the result of the second step is
// ignored and the call succeeds with what was found.
bool GeoModelDb::ReadLayerProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                     std::vector<CString>& values)
{
    CString code, name;
    if (!ReadLayerObjectKey(key, code, name))
        return false;
    if (!ReadLayerAttrProperties(key, names, values))
        return false;
    switch (key.layType) {
    case 2:
    case 3:
    case 102:
    case 103:
        if (!ReadObjectProperties(0, code, names, values))
            return false;
        // Sorted after both sources are in the list, so members of the attribute text take part in
        // the ordering too.
        standardOrder(names, values);
        break;
    case 4:
    case 5: {
        GeoFaultRecord fault;
        if (!ReadFault(code, fault))
            return false;
        appendAll(names, values, fault.propNames, fault.propValues);
        break;
    }
    case 7: {
        GeoJointRecord joint;
        if (!ReadJoint(code, joint))
            return false;
        appendAll(names, values, joint.propNames, joint.propValues);
        break;
    }
    case 10: {
        int color = -1;
        double transparency = 0.0;
        // This preset is shown when the attribute row cannot be read, since the result of
        // ReadLayerAttr is not checked.
        CString grade = L"无效";
        ReadLayerAttr(key, color, transparency, grade);
        append(names, values, L"风化程度", grade);
        break;
    }
    case 11:
        if (!ReadObjectProperties(2, code, names, values))
            return false;
        break;
    case 106:
        if (!ReadObjectProperties(3, code, names, values))
            return false;
        break;
    case 108:
    case 109:
    case 110:
    case 111: {
        GeoObjectRecord rec;
        // The four zone types have separate tables but fill the same record, so only the reader
        // differs.
        const bool ok = key.layType == 108   ? ReadBrokenZone(code, rec)
                        : key.layType == 109 ? ReadAlterationZone(code, rec)
                        : key.layType == 110 ? ReadFissureZone(code, rec)
                                             : ReadDyke(code, rec);
        if (!ok)
            return false;
        appendAll(names, values, rec.propNames, rec.propValues);
        break;
    }
    case 200:
        if (!ReadObjectProperties(5, code, names, values))
            return false;
        break;
    case 201:
        ReadBoreholeStratumProperties(key, names, values);
        standardOrder(names, values);
        break;
    case 202:
        ReadBoreholeWeatheringProperties(key, names, values);
        break;
    case 203: {
        int color = -1;
        double transparency = 0.0;
        CString waterCode;
        ReadLayerAttr(key, color, transparency, waterCode);
        // The water surface is looked up by the code from the borehole layer's ATTR_BH. The
        // recursion ends after one level, because type 11 does not call this method again. Its
        // result is not checked, so the depth is appended in either case.
        ReadLayerProperties({11, waterCode, CString()}, names, values);
        append(names, values, L"底深度", num(GeoTextToDouble(key.meshName)));
        break;
    }
    case 204:
        ReadBoreholeFaultProperties(key, names, values);
        break;
    case 205:
        ReadBoreholeBrokenZoneProperties(key, names, values);
        break;
    case 206:
        ReadBoreholeFissureZoneProperties(key, names, values);
        break;
    case 207:
        ReadBoreholeAlterationZoneProperties(key, names, values);
        break;
    case 208:
        ReadBoreholeDykeProperties(key, names, values);
        break;
    case 209:
        ReadBoreholeJointProperties(key, names, values);
        break;
    case 210:
        ReadBoreholeSeepageZoneProperties(key, names, values);
        break;
    case 211:
        ReadBoreholePermeabilityProperties(key, names, values);
        break;
    case 212:
        ReadBoreholeLoggedJointProperties(key, names, values);
        break;
    case 11001: {
        GeoObjectRecord rec;
        if (!ReadConductiveFissure(code, rec))
            return false;
        appendAll(names, values, rec.propNames, rec.propValues);
        break;
    }
    case 11002: {
        GeoObjectRecord rec;
        if (!ReadSeepageZone(code, rec))
            return false;
        appendAll(names, values, rec.propNames, rec.propValues);
        break;
    }
    case 13000:
        if (!ReadRockClassGrade(code, name, names, values))
            return false;
        break;
    // Types without a branch, such as 1, 14 or 12000, keep just the members of their attribute
    // text.
    default:
        break;
    }
    return true;
}

// Tries the sources in turn: a fixed colour for type 14000, then the attribute text, then a
// default for the type. Unlike ReadLayerAttr, a missing or ambiguous row is not a failure here; a
// layer of type 4 without a row gets 0x0000FF and transparency 0. False is left for a closed file,
// a negative type or a failed query.
bool GeoModelDb::ReadLayerColor(const GeoLayerKey& key, GeoLayerColor& out)
{
    if (!m_opened || key.layType < 0)
        return false;
    if (key.layType == 14000) {
        out.color = 0xFF0000;
        out.transparency = 0.0;
        return true;
    }
    std::vector<CString> rows;
    if (!readLayerAttrText(key, rows))
        return false;
    // No row, several rows or an empty text all lead to the default below.
    if (rows.size() == 1 && !rows[0].IsEmpty()) {
        const CString& attr = rows[0];
        JsonAttrGetColor(out.color, attr);
        JsonAttrGetNumber(out.transparency, attr, L"ATTR_TMD");
        return true;
    }
    int color = defaultColor(key.layType);
    if (key.layType == 2 || key.layType == 3 || key.layType == 102 || key.layType == 103) {
        GeoStratum s;
        // The layer name serves as the stratum code here. If there is no such stratum the colour
        // is 0.
        color = ReadStratum(key.layName, s) ? s.color : 0;
    }
    out.color = color;
    out.transparency = 0.0;
    return true;
}

// ---- borehole layer rows ---------------------------------------------------------------

bool GeoModelDb::ReadBoreholeStratumProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                               std::vector<CString>& values)
{
    std::vector<GeoStratum> strata;
    if (!ReadBoreholeStrata(key.layName, strata))
        return false;
    const double depth = GeoTextToDouble(key.meshName);
    const double tol = Vask::CGeoContext::gTol.equalPoint();
    const GeoStratum* hit = nullptr;
    for (const GeoStratum& s : strata) {
        // The depth comes from text and the other side from the database, so they are compared
        // with the tolerance and not for equality. The first match is taken.
        if (Vask::CompDouble(s.bottomDepth, depth, tol) == 0) {
            // Points into strata, which therefore must not change until the last use of hit below.
            hit = &s;
            break;
        }
    }
    if (!hit)
        return false;
    CString code, name;
    ReadLayerObjectKey(key, code, name);
    if (!ReadObjectProperties(0, code, names, values))
        return false;
    append(names, values, L"层底深度", num(hit->bottomDepth));
    append(names, values, L"地层厚度", num(hit->thickness));
    append(names, values, L"倾向(度)", num(hit->dipDirection));
    append(names, values, L"倾角(度)", num(hit->dipAngle));
    return true;
}

// Always succeeds. The preset code remains when the attribute row cannot be read, and the depth
// comes from the key alone.
bool GeoModelDb::ReadBoreholeWeatheringProperties(const GeoLayerKey& key,
                                                  std::vector<CString>& names,
                                                  std::vector<CString>& values)
{
    CString code = L"无效";
    int color = -1;
    double transparency = 0.0;
    ReadLayerAttr(key, color, transparency, code);
    append(names, values, L"风化程度", code);
    append(names, values, L"底深度", num(GeoTextToDouble(key.meshName)));
    return true;
}

// Joins the properties of a zone object with the interval where the borehole meets it. The type
// picks the object reader, the interval table and the label. The statements all return number,
// start, end, dip direction and dip angle as their first five columns, so one block can read them
// by position; a new statement has to keep that order.
bool GeoModelDb::readZoneInterval(const GeoLayerKey& key, int layType, std::vector<CString>& names,
                                  std::vector<CString>& values)
{
    CString code, name;
    ReadLayerObjectKey(key, code, name);
    const wchar_t* sql = nullptr;
    const wchar_t* label = nullptr;
    GeoObjectRecord rec;
    bool ok = true;
    switch (layType) {
    case 204: {
        GeoFaultRecord fault;
        ok = ReadFault(code, fault);
        // The fault has a record type of its own, so its lists are copied into rec for the common
        // code below.
        rec.propNames = fault.propNames;
        rec.propValues = fault.propValues;
        // The only statement with four parameters: the fault number stands between the borehole
        // and the depth bounds. The argument list below has to follow the same order.
        sql =
            L"select GZBH, QSKS, ZZKS, GZQX, GZQJ, ZZPOS, QSPOS, GZBZ from m_o_zk_GZ where ZKBH = "
            L"? and GZBH=? and ZZKS>? and ZZKS<?";
        label = L"断层编号";
        break;
    }
    case 205:
        ok = ReadBrokenZone(code, rec);
        sql = L"select PSBH, QSKS, ZZKS, PSQX, PSQJ, ZZPOS, QSPOS, PSBZ from m_o_ZK_PSD where ZKBH "
              L"= ? and ZZKS>? and ZZKS<?";
        label = L"破碎编号";
        break;
    case 206:
        ok = ReadFissureZone(code, rec);
        sql = L"select LXBH, QSKS, ZZKS, LXQX, LXQJ, ZZPOS, QSPOS, LXBZ from m_o_ZK_lxd where ZKBH "
              L"= ? and ZZKS>? and ZZKS<?";
        label = L"裂隙编号";
        break;
    case 207:
        ok = ReadAlterationZone(code, rec);
        sql = L"select SBBH, QSKS, ZZKS, SBQX, SBQJ, ZZPOS, QSPOS, SBBZ from m_o_ZK_SBD where ZKBH "
              L"= ? and ZZKS>? and ZZKS<?";
        label = L"蚀变编号";
        break;
    case 208:
        ok = ReadDyke(code, rec);
        sql =
            L"select YMBH, QSKS, ZZKS, YMQX, YMQJ, ZZPOS, QSPOS, YMBZ from m_o_ZK_YM where ZKBH = "
            L"? and ZZKS>? and ZZKS<?";
        label = L"岩脉编号";
        break;
    // Type 210 arrives here, as would any type without a case of its own.
    default:
        ok = ReadSeepageZone(code, rec);
        sql = L"select SLBH, QSKS, ZZKS, SLQX, SLQJ, ZZPOS, QSPOS, SLBZ from m_o_ZK_SLD where ZKBH "
              L"= ? and ZZKS>? and ZZKS<?";
        label = L"渗流编号";
        break;
    }
    // A missing object leaves the caller's lists as they were.
    if (!ok)
        return false;
    // Assigned and not appended: whatever the caller had gathered in the lists is replaced by the
    // properties of the object.
    names = rec.propNames;
    values = rec.propValues;
    const double depth = GeoTextToDouble(key.meshName);
    // The bounds as the "%lf" text gives them.
    const double lo = GeoTextToDouble(num(depth - 0.001));
    // The layer is matched by the end depth ZZKS within a window, since a depth written as text
    // need not equal the stored number exactly. For 12.5 the bounds are 12.499 and 12.501, both
    // exclusive.
    const double hi = GeoTextToDouble(num(depth + 0.001));
    std::vector<LocalSqlValue> args{LocalSqlValue(key.layName)};
    // Has to be added between the borehole and the bounds, because parameters are bound by
    // position.
    if (layType == 204)
        args.emplace_back(code);
    args.emplace_back(lo);
    args.emplace_back(hi);
    RESLOC rows;
    // With no interval or more than one in the window, the interval lines are left out and the
    // call still succeeds with the object's properties.
    if (select(sql, args, rows) && rows.GetRecordCount() == 1) {
        append(names, values, label, rows._str(0, 0));
        append(names, values, L"起始深度", num(rows._dabl(0, 1)));
        append(names, values, L"终止深度", num(rows._dabl(0, 2)));
        // A null angle is shown as -1.000000, which keeps it apart from a true angle of 0.
        append(names, values, L"倾向(度)", num(rows.FieldIsNull(0, 3) ? -1.0 : rows._dabl(0, 3)));
        append(names, values, L"倾角(度)", num(rows.FieldIsNull(0, 4) ? -1.0 : rows._dabl(0, 4)));
    }
    return true;
}

bool GeoModelDb::ReadBoreholeFaultProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                             std::vector<CString>& values)
{
    return readZoneInterval(key, 204, names, values);
}

bool GeoModelDb::ReadBoreholeBrokenZoneProperties(const GeoLayerKey& key,
                                                  std::vector<CString>& names,
                                                  std::vector<CString>& values)
{
    return readZoneInterval(key, 205, names, values);
}

bool GeoModelDb::ReadBoreholeFissureZoneProperties(const GeoLayerKey& key,
                                                   std::vector<CString>& names,
                                                   std::vector<CString>& values)
{
    return readZoneInterval(key, 206, names, values);
}

bool GeoModelDb::ReadBoreholeAlterationZoneProperties(const GeoLayerKey& key,
                                                      std::vector<CString>& names,
                                                      std::vector<CString>& values)
{
    return readZoneInterval(key, 207, names, values);
}

bool GeoModelDb::ReadBoreholeDykeProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                            std::vector<CString>& values)
{
    return readZoneInterval(key, 208, names, values);
}

// Handled by the default branch of readZoneInterval.
bool GeoModelDb::ReadBoreholeSeepageZoneProperties(const GeoLayerKey& key,
                                                   std::vector<CString>& names,
                                                   std::vector<CString>& values)
{
    return readZoneInterval(key, 210, names, values);
}

// Reads the joint at one depth of a borehole. Logged joints are found by depth alone in their own
// table; the others must also match the joint group, taken from the layer's object name. Lines are
// appended to the lists, and the result is true even if no single row was found.
bool GeoModelDb::readJointInterval(const GeoLayerKey& key, bool logged, std::vector<CString>& names,
                                   std::vector<CString>& values)
{
    CString code, name;
    // The object name is needed only for the grouped query, so logged joints skip the lookup.
    if (!logged)
        ReadLayerObjectKey(key, code, name);
    const double depth = GeoTextToDouble(key.meshName);
    const double lo = GeoTextToDouble(num(depth - 0.001));
    const double hi = GeoTextToDouble(num(depth + 0.001));
    RESLOC rows;
    bool ok;
    if (logged)
        ok = select(L"select JLSD, JLBH, JLQX, JLQJ, JLBZ from m_o_ZK_JL_YS where ZKBH = ? and "
                    L"JLSD>? and JLSD<?",
                    {LocalSqlValue(key.layName), lo, hi}, rows);
    else
        ok = select(L"select JLSD, JLBH, JLQX, JLQJ, JLBZ from m_o_ZK_JL where ZKBH = ? and JLBH=? "
                    L"and JLSD>? and JLSD<?",
                    {LocalSqlValue(key.layName), LocalSqlValue(name), lo, hi}, rows);
    // Both statements return their columns in the same order, so one block serves both and only
    // the label of the number differs.
    if (ok && rows.GetRecordCount() == 1) {
        append(names, values, L"深度", num(rows._dabl(0, 0)));
        append(names, values, logged ? L"节理编号" : L"节理组号", rows._str(0, 1));
        append(names, values, L"倾向(度)", num(rows.FieldIsNull(0, 2) ? -1.0 : rows._dabl(0, 2)));
        append(names, values, L"倾角(度)", num(rows.FieldIsNull(0, 3) ? -1.0 : rows._dabl(0, 3)));
    }
    return true;
}

bool GeoModelDb::ReadBoreholeJointProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                             std::vector<CString>& values)
{
    return readJointInterval(key, false, names, values);
}

bool GeoModelDb::ReadBoreholeLoggedJointProperties(const GeoLayerKey& key,
                                                   std::vector<CString>& names,
                                                   std::vector<CString>& values)
{
    return readJointInterval(key, true, names, values);
}

// Uses the same window of 0.001 on either side of the depth, here against TSSD. Always returns
// true; without exactly one matching row the lists stay as they were.
bool GeoModelDb::ReadBoreholePermeabilityProperties(const GeoLayerKey& key,
                                                    std::vector<CString>& names,
                                                    std::vector<CString>& values)
{
    const double depth = GeoTextToDouble(key.meshName);
    const double lo = GeoTextToDouble(num(depth - 0.001));
    const double hi = GeoTextToDouble(num(depth + 0.001));
    RESLOC rows;
    if (select(L"select TSBH, TSSD, TSDJ, TSBZ from m_o_ZK_TS where ZKBH = ? and TSSD>? and TSSD<?",
               {LocalSqlValue(key.layName), lo, hi}, rows) &&
        rows.GetRecordCount() == 1) {
        append(names, values, L"透水编号", rows._str(0, 0));
        append(names, values, L"透水深度", num(rows._dabl(0, 1)));
        append(names, values, L"透水等级", rows._str(0, 2));
        // Read into separate lists and then appended, so the three fixed lines stay in front of
        // the members stored in TSBZ.
        std::vector<CString> more, moreValues;
        JsonAttrGetMembers(rows._str(0, 3), more, moreValues);
        appendAll(names, values, more, moreValues);
    }
    return true;
}
