/*
 * Opens a geological model stored in an SQLite file and reads its version, its general data, the
 * lists of layer types and layers, and the triangle meshes. Open sets up the connection and has to
 * succeed before the readers return data; Close drops it together with the cached attribute texts.
 * Queries pass through select, which collects a whole record set, or selectRows, which hands rows
 * to a callback one at a time. Both refuse to read once the file is known to be damaged. The
 * version found in DbVer decides which columns and layer types are read.
 */
#include "GeoModelDb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <unordered_map>

#include "LocalData.h"
#include "vyplat/Locale.h"
#include "vyplat/Text.h"

// What lives as long as one open file: the path, which CloseDB needs again, two handles opened on
// that path, and the attribute index. The queries of select and selectRows run on localData.
// Because the index sits here, a new Open starts with an unread one.
struct GeoModelDb::Connection {
    CString path;
    std::unique_ptr<CLocalData> localData;
    std::unique_ptr<CLocalDataX> localDataX;
    // The attribute texts of m_Res_Lay by layer, read in one pass: the
    // table has no index, and a model of thousands of layers would scan it
    // whole for each of them. Used only where a lookup in the map finds
    // what the query would (see attrIndexUsable).
    enum class AttrIndex { kUnread, kBuilt, kUnusable } attrIndex = AttrIndex::kUnread;
    // One key can hold several texts when several rows share type and names. Readers that need a
    // single layer test for exactly one text, so duplicates must be kept and not overwritten.
    std::unordered_map<std::string, std::vector<CString>> attrTexts;
};

namespace {

struct TypeName {
    int code;
    const wchar_t* name;
};

// Searched in both directions, by code in LayerTypeName and by name in GeoLayerTypeShape, so codes
// and names both have to stay unique. The first match wins.
const TypeName kTypeNames[] = {
    {1, L"地表地形面"},     {2, L"岩层面"},       {3, L"土层面"},         {4, L"断层面"},
    {5, L"断层带"},         {7, L"节理面"},       {10, L"风化面"},        {11, L"地下水位面"},
    {14, L"空洞"},          {15, L"充填物"},      {19, L"地表水体"},      {102, L"岩层体"},
    {103, L"土层体"},       {106, L"滑坡体"},     {108, L"破碎带"},       {109, L"蚀变带"},
    {110, L"裂隙带"},       {111, L"岩脉"},       {114, L"综合水面"},     {200, L"钻孔体"},
    {201, L"钻孔地层"},     {202, L"钻孔风化"},   {203, L"钻孔水位"},     {204, L"钻孔断层"},
    {205, L"钻孔破碎带"},   {206, L"钻孔裂隙带"}, {207, L"钻孔蚀变带"},   {208, L"钻孔岩脉"},
    {209, L"钻孔优势节理"}, {210, L"钻孔渗流带"}, {211, L"钻孔渗透等级"}, {212, L"钻孔原始节理"},
    {11000, L"渗透等级"},   {11001, L"导水裂隙"}, {11002, L"集中渗流带"}, {11004, L"渗透性分区"},
    {12000, L"构筑物"},     {12001, L"施工硐室"}, {13000, L"围岩分级"},
};

// These lists filter the codes found in the file. A code added here also needs an entry in
// kTypeNames, or its list entry gets an empty name.
const std::vector<int> kEngineeringTypes = {2,   3,   4,   5,   7,   10,  14, 15,
                                            102, 103, 106, 108, 109, 110, 111};
const std::vector<int> kHydroTypes = {11000, 11001, 11002, 11004, 11, 114, 19};
const std::vector<int> kBoreholeTypes = {201, 202, 203, 204, 205, 206,
                                         207, 208, 209, 210, 211, 212};

// Type 14000 has its own table. The result is pasted into SQL text as a table name, so it must
// remain one of these constants and not come from input.
const wchar_t* layerTable(int layType)
{
    return layType == 14000 ? L"m_jc_lay_Main" : L"m_Res_Lay";
}

} // namespace

// A code without an entry, such as 14000, gives an empty string.
CString GeoModelDb::LayerTypeName(int layType)
{
    for (const TypeName& t : kTypeNames)
        if (t.code == layType)
            return CString(t.name);
    return CString();
}

// Returns 1 for a body, 2 for a surface and 0 for anything else. For example 断层带 has code 5 and
// gives 1, while 断层面 has code 4 and gives 2. A known type in neither list, such as 钻孔体 with code
// 200, gives 0 just as an unknown name does.
int GeoLayerTypeShape(const CString& typeName)
{
    static const int kBodies[] = {5, 14, 15, 102, 103, 106, 108, 109, 110, 111};
    static const int kSurfaces[] = {1, 2, 3, 4, 7, 10, 11, 19, 114};
    for (const TypeName& t : kTypeNames) {
        if (typeName != t.name)
            continue;
        if (std::find(std::begin(kBodies), std::end(kBodies), t.code) != std::end(kBodies))
            return 1;
        if (std::find(std::begin(kSurfaces), std::end(kSurfaces), t.code) != std::end(kSurfaces))
            return 2;
        return 0;
    }
    return 0;
}

// Reads the number at the start of a text by trying ever shorter prefixes until one parses. With
// "12.5m" the full text is refused and "12.5" is the next try. Text without a leading number gives
// 0.0, which the caller cannot tell from a real zero.
double GeoTextToDouble(const CString& text)
{
    std::wstring s = text.GetString();
    size_t start = 0;
    while (start < s.size() &&
           (s[start] == L' ' || s[start] == L'\t' || s[start] == L'\n' || s[start] == L'\r'))
        ++start;
    // The cut to 64 characters bounds the number of prefixes tried on a long text. If only blanks
    // were found, start equals the size and substr gives an empty string, so the loop is skipped.
    s = s.substr(start, 64);
    double value = 0.0;
    for (size_t n = s.size(); n > 0; --n)
        if (vyplat::parseDoubleW(s.substr(0, n), value))
            return value;
    return 0.0;
}

// ---- lifecycle -------------------------------------------------------------------------

GeoModelDb::GeoModelDb() = default;

GeoModelDb::~GeoModelDb() { Close(); }

// The new connection is kept in a local variable until both handles are open, so a failure there
// leaves the object without a connection. A file that was open before is closed first and does not
// come back if the new one fails.
bool GeoModelDb::Open(const CString& path)
{
    Close();
    auto connection = std::make_unique<Connection>();
    connection->path = path;
    connection->localData = std::make_unique<CLocalData>();
    connection->localDataX = std::make_unique<CLocalDataX>();
    if (connection->localData->OpenDB(path) != LocalDB::eOk ||
        connection->localDataX->OpenDB(path) != LocalDB::eOk)
        return false;
    // Set before the first query so that the limit covers the version check as well. A budget of
    // zero or less is not passed on.
    if (m_stepBudget > 0)
        connection->localData->SetStepBudget(m_stepBudget);
    // SQLite keeps this setting per connection, so it has to be issued at each opening.
    connection->localData->ExecuteSQL(L"PRAGMA foreign_keys = ON;", path);
    // The connection and m_opened must both be in place before HasTable and GetCurVer, which
    // report nothing for a database that is not open.
    m_connection = std::move(connection);
    m_opened = true;
    // The version is read only from a table of that name.
    if (HasTable(L"DbVer"))
        GetCurVer();
    // The member is tested, not the result of GetCurVer. That method returns -1 for a version it
    // cannot read but leaves m_curVer alone, so a missing version does not refuse the file by
    // itself, while a stored negative one does.
    if (m_curVer > GeoVersion::kMaxAccepted || m_curVer < 0.0) {
        Close();
        return false;
    }
    return true;
}

// May be called at any time and repeatedly; without a connection it does nothing. Both handles are
// closed by path before the connection that owns the path is released.
void GeoModelDb::Close()
{
    if (!m_connection)
        return;
    m_connection->localData->CloseDB(m_connection->path);
    m_connection->localDataX->CloseDB(m_connection->path);
    m_connection.reset();
    m_opened = false;
}

// The values are bound to the question marks of the statement in order. The record set is emptied
// first, so a refused query does not leave the rows of an earlier one behind.
bool GeoModelDb::select(const wchar_t* sql, const std::vector<LocalSqlValue>& values,
                        RESLOC& rows) const
{
    rows = RESLOC();
    // A file found damaged is refused whole: nothing more is read of it.
    if (!m_opened || !m_connection || m_connection->localData->IsDamaged())
        return false;
    return m_connection->localData->SelectSQL(sql, values, &rows) == LocalDB::eOk;
}

namespace {

// The map key of a layer: its type and both names as the file's UTF-8
// bytes, the first name preceded by its length.
std::string attrKey(int64_t layType, const std::string& layName, const std::string& meshName)
{
    std::string key = std::to_string(layType);
    key += ':';
    // The length marks where the first name ends. Without it the names "a" and "bc" would give the
    // same key as "ab" and "c"; with it type 2 yields "2:1:abc" and "2:2:abc".
    key += std::to_string(layName.size());
    key += ':';
    key += layName;
    key += meshName;
    return key;
}

} // namespace

// Tells whether the map may replace the query of readLayerAttrText. A check that fails or cannot
// be made gives false, which costs only speed because the reader then asks the database for each
// layer.
bool GeoModelDb::attrIndexUsable() const
{
    // "LayType = ?" with an integer and "Name = ?" with a text match exactly
    // the rows whose integer is equal and whose texts have the same bytes
    // when every key field is stored as a 32-bit integer or a text, the texts
    // are UTF-8 and no column of the table compares by another collation.
    RESLOC rows;
    if (!select(L"pragma encoding", {}, rows) || rows.GetRecordCount() != 1 ||
        rows._str(0, 0) != L"UTF-8")
        return false;
    // The name is compared with its exact case here. A table stored with other capitals is not
    // found, and the index is then not used.
    if (!select(L"select sql from sqlite_master where type = 'table' and name = 'm_Res_Lay'", {},
                rows) ||
        rows.GetRecordCount() != 1)
        return false;
    std::wstring schema = rows._str(0, 0).GetString();
    // Lower case lets one search find the keyword in any spelling. A column name that merely
    // contains the word also rules the index out, which does no harm.
    for (wchar_t& ch : schema)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    if (schema.find(L"collate") != std::wstring::npos)
        return false;
    // A null key field has typeof 'null' and is therefore counted too. An empty table counts zero
    // rows and passes, giving an empty index.
    return select(L"select count(*) from m_Res_Lay where typeof(LayType) <> 'integer' or "
                  L"LayType not between -2147483648 and 2147483647 or "
                  L"typeof(LayName) <> 'text' or typeof(MeshName) <> 'text'",
                  {}, rows) &&
           rows.GetRecordCount() == 1 && rows._int(0, 0) == 0;
}

// The result tells only whether the statement ran well. Why a callback stopped is not reported, so
// callers keep their own flags for that.
bool GeoModelDb::selectRows(const wchar_t* sql, const std::vector<LocalSqlValue>& values,
                            const std::function<bool(const LocalRow&)>& row) const
{
    if (!m_opened || !m_connection || m_connection->localData->IsDamaged())
        return false;
    return m_connection->localData->SelectRows(sql, values, row) == LocalDB::eOk;
}

// Collects the attribute texts of the rows with this type and both names. True with an empty list
// means that no such row exists; false means that the file is not open or the query failed.
bool GeoModelDb::readLayerAttrText(const GeoLayerKey& key, std::vector<CString>& texts)
{
    texts.clear();
    if (!m_opened || !m_connection)
        return false;
    Connection& c = *m_connection;
    if (c.attrIndex == Connection::AttrIndex::kUnread) {
        // Set before the attempt, so a failed one is not repeated for each layer. Only a complete
        // read turns the state into kBuilt.
        c.attrIndex = Connection::AttrIndex::kUnusable;
        RESLOC rows;
        if (attrIndexUsable() &&
            select(L"select LayType, LayName, MeshName, LayAttr from m_Res_Lay", {}, rows)) {
            for (int r = 0; r < rows.GetRecordCount(); ++r)
                c.attrTexts[attrKey(rows._int(r, 0), rows._bytes(r, 1), rows._bytes(r, 2))]
                    .push_back(rows._str(r, 3));
            c.attrIndex = Connection::AttrIndex::kBuilt;
        } else {
            c.attrTexts.clear();
        }
    }
    if (c.attrIndex == Connection::AttrIndex::kBuilt) {
        // The wide names are turned into UTF-8 because the keys were built from the bytes in the
        // file. A layer that is not found leaves the list empty and still counts as success, as a
        // query without rows does.
        const auto it =
            c.attrTexts.find(attrKey(key.layType, vyplat::wideToUtf8(key.layName.GetString()),
                                     vyplat::wideToUtf8(key.meshName.GetString())));
        if (it != c.attrTexts.end())
            texts = it->second;
        return true;
    }
    RESLOC rows;
    if (!select(L"select LayAttr from m_Res_Lay where LayType = ? and LayName = ? and MeshName = ?",
                {key.layType, LocalSqlValue(key.layName), LocalSqlValue(key.meshName)}, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        texts.push_back(rows._str(r, 0));
    return true;
}

bool GeoModelDb::IsDamaged() const { return m_connection && m_connection->localData->IsDamaged(); }

bool GeoModelDb::HasTable(const wchar_t* name) const
{
    return m_opened && m_connection && m_connection->localData->HasTable(name);
}

bool GeoModelDb::TooComplex() const
{
    return m_connection && m_connection->localData->TooComplex();
}

CString GeoModelDb::RefusedObject() const
{
    return m_connection ? m_connection->localData->RefusedObject() : CString();
}

// After a failed Open there is no connection left, so no error text can be fetched here.
CString GeoModelDb::LastError() const
{
    return m_connection ? CString(m_connection->localData->LastError()) : CString();
}

// Returns -1 when the database is closed or the version is missing, null, ambiguous or not finite.
// Only a positive version is answered from m_curVer; otherwise the table is read again. Callers
// compare the result with version limits, so -1 acts as a very old file.
double GeoModelDb::GetCurVer()
{
    if (!m_opened)
        return -1.0;
    if (m_curVer > 0.0)
        return m_curVer;
    RESLOC rows;
    // Rows without a SoftVer are passed over. If more than one row remains, none is preferred and
    // the version counts as unknown.
    if (!select(L"select CurVer from DbVer where SoftVer is not null", {}, rows) ||
        rows.GetRecordCount() != 1 || rows.FieldIsNull(0, 0))
        return -1.0;
    const double v = rows._dabl(0, 0);
    if (!std::isfinite(v))
        return -1.0;
    m_curVer = v;
    return m_curVer;
}

// Unlike GetCurVer this counts all rows of DbVer. A table of two rows gives -1 here even if only
// one of them has a SoftVer and GetCurVer succeeds.
double GeoModelDb::GetSoftVer()
{
    if (!m_opened)
        return -1.0;
    RESLOC rows;
    if (!select(L"select SoftVer from DbVer", {}, rows) || rows.GetRecordCount() != 1)
        return -1.0;
    return rows._dabl(0, 0);
}

// Needs exactly one row in m_x_Model. Fields that the file's version lacks are not touched, so the
// caller has to initialise info. If the outline query fails the result is false although the other
// fields are already filled.
bool GeoModelDb::ReadModelInfo(GeoModelInfo& info)
{
    if (!m_opened)
        return false;
    RESLOC rows;
    if (!select(L"select * from m_x_Model", {}, rows) || rows.GetRecordCount() != 1)
        return false;
    const double ver = GetCurVer();
    info.modelName = rows._str(0, L"MXMC");
    info.maxZ = rows._dabl(0, L"GcMaxZ");
    info.minZ = rows._dabl(0, L"GcMinZ");
    info.baseX = rows._dabl(0, L"GcBaseX");
    info.baseY = rows._dabl(0, L"GcBaseY");
    // There are three levels: older files give only name, heights and base point, the middle level
    // adds names, angle and a height offset, and newer files have the Zbx columns. The middle
    // level leaves offsetX and offsetY as they were.
    if (ver > GeoVersion::kModelInfoExtra) {
        info.coordName = rows._str(0, L"ZBXMC");
        info.projectCode = rows._str(0, L"GCBH");
        if (ver > GeoVersion::kZbxColumns) {
            info.angle = rows._dabl(0, L"ZbxAng");
            info.offsetX = rows._dabl(0, L"ZbxX");
            info.offsetY = rows._dabl(0, L"ZbxY");
            info.offsetZ = rows._dabl(0, L"ZbxZ");
        } else {
            info.angle = rows._dabl(0, L"GcBaseAng");
            info.offsetZ = rows._dabl(0, L"GcBaseZ");
        }
    }
    RESLOC bound;
    // XH gives the order of the corners, without which the outline could cross itself. The table
    // has no height, so z is set to 0.
    if (!select(L"select PX, PY from m_x_Bound order by XH", {}, bound))
        return false;
    info.outline.clear();
    for (int r = 0; r < bound.GetRecordCount(); ++r)
        info.outline.push_back({bound._dabl(r, 0), bound._dabl(r, 1), 0.0});
    return true;
}

// ---- layer-type lists ------------------------------------------------------------------

bool GeoModelDb::readLayerTypeList(double minVer, const wchar_t* sql,
                                   const std::vector<LocalSqlValue>& args,
                                   const std::vector<int>& accepted,
                                   std::vector<GeoLayerType>& types)
{
    types.clear();
    if (!m_opened || GetCurVer() < minVer)
        return false;
    RESLOC rows;
    if (!select(sql, args, rows))
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r) {
        const int code = rows._int(r, 0);
        if (std::find(accepted.begin(), accepted.end(), code) != accepted.end())
            types.push_back({code, LayerTypeName(code)});
    }
    return true;
}

// Only the presence of a row matters, since the code is known beforehand. The argument is left
// unchanged when there is no terrain layer.
bool GeoModelDb::ReadTerrainLayerType(GeoLayerType& type)
{
    if (!m_opened)
        return false;
    RESLOC rows;
    if (!select(L"select distinct LayType from m_Res_Lay where LayType=?", {1}, rows) ||
        rows.GetRecordCount() < 1)
        return false;
    type.layType = 1;
    type.name = LayerTypeName(1);
    return true;
}

// The limit of -1e300 lets every version pass, even the -1 of a file without a readable version.
bool GeoModelDb::ReadEngineeringLayerTypes(std::vector<GeoLayerType>& types)
{
    return readLayerTypeList(-1e300, L"select distinct LayType from m_Res_Lay", {},
                             kEngineeringTypes, types);
}

bool GeoModelDb::ReadHydroLayerTypes(std::vector<GeoLayerType>& types)
{
    return readLayerTypeList(GeoVersion::kLayerLists, L"select distinct LayType from m_Res_Lay", {},
                             kHydroTypes, types);
}

bool GeoModelDb::ReadStructureLayerType(std::vector<GeoLayerType>& types)
{
    return readLayerTypeList(GeoVersion::kLayerLists,
                             L"select distinct LayType from m_Res_Lay where LayType=?", {12000},
                             {12000}, types);
}

bool GeoModelDb::ReadRockClassLayerType(std::vector<GeoLayerType>& types)
{
    return readLayerTypeList(GeoVersion::kLayerLists,
                             L"select distinct LayType from m_Res_Lay where LayType=?", {13000},
                             {13000}, types);
}

bool GeoModelDb::ReadChamberLayerType(std::vector<GeoLayerType>& types)
{
    return readLayerTypeList(GeoVersion::kChambers,
                             L"select distinct LayType from m_Res_Lay where LayType=?", {12001},
                             {12001}, types);
}

// Both bounds are exclusive, so codes 201 to 212 are found and 200, the borehole body itself, is
// not.
bool GeoModelDb::ReadBoreholeLayerTypes(std::vector<GeoLayerType>& types)
{
    return readLayerTypeList(
        GeoVersion::kLayerLists,
        L"select distinct LayType from m_Res_Lay where LayType<? and LayType>? order by LayType",
        {213, 200}, kBoreholeTypes, types);
}

// ---- layers and meshes -------------------------------------------------------------------

bool GeoModelDb::ReadLayers(int layType, std::vector<GeoLayerKey>& keys)
{
    if (!m_opened || layType < 0)
        return false;
    const CString table = layerTable(layType);
    CString sql;
    RESLOC rows;
    bool ok;
    if (layType != 0) {
        // A table name cannot be bound as a parameter and is formatted in; the type is bound.
        // Since LayAttr takes part in the distinct, two rows that differ only in that text give
        // the same key twice.
        sql.Format(L"select distinct LayType,LayName,MeshName,LayAttr from %ls where LayType = ? "
                   L"order by LayType, LayName, MeshName",
                   table.GetString());
        ok = select(sql, {layType}, rows);
    } else {
        sql.Format(L"select distinct LayType,LayName,MeshName,LayAttr from %ls order by LayName, "
                   L"MeshName",
                   table.GetString());
        ok = select(sql, {}, rows);
    }
    if (!ok)
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        keys.push_back(
            {rows._int(r, L"LayType"), rows._str(r, L"LayName"), rows._str(r, L"MeshName")});
    return true;
}

// In contrast to ReadLayers, a query without rows gives false here. Names are appended to what the
// vector holds.
bool GeoModelDb::ReadLayerNames(int layType, std::vector<CString>& names)
{
    if (!m_opened || layType < 0)
        return false;
    const CString table = layerTable(layType);
    CString sql;
    RESLOC rows;
    bool ok;
    if (layType != 0) {
        sql.Format(L"select distinct LayName from %ls where LayType = ? order by LayName",
                   table.GetString());
        ok = select(sql, {layType}, rows);
    } else {
        sql.Format(L"select distinct LayName from %ls order by LayName", table.GetString());
        ok = select(sql, {}, rows);
    }
    if (!ok || rows.GetRecordCount() == 0)
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        names.push_back(rows._str(r, 0));
    return true;
}

// Compares mesh names as numbers. As text "10.0" would come before "9.5"; here 9.5 is the smaller.
bool CompareLayerDepth(const GeoLayerKey& a, const GeoLayerKey& b)
{
    return GeoTextToDouble(a.meshName) < GeoTextToDouble(b.meshName);
}

bool GeoModelDb::ReadLayerMeshes(int layType, const CString& layName,
                                 std::vector<GeoLayerKey>& keys)
{
    if (!m_opened || layType < 0)
        return false;
    const CString table = layerTable(layType);
    CString sql;
    RESLOC rows;
    bool ok;
    if (layType != 0) {
        sql.Format(L"select distinct LayType, MeshName from %ls where LayType = ? and LayName = ? "
                   L"order by LayName, MeshName",
                   table.GetString());
        ok = select(sql, {layType, LocalSqlValue(layName)}, rows);
    } else {
        sql.Format(L"select distinct LayType, MeshName from %ls where LayName = ? order by "
                   L"LayType, LayName, MeshName",
                   table.GetString());
        ok = select(sql, {LocalSqlValue(layName)}, rows);
    }
    if (!ok)
        return false;
    for (int r = 0; r < rows.GetRecordCount(); ++r)
        keys.push_back({rows._int(r, L"LayType"), layName, rows._str(r, L"MeshName")});
    // For these borehole types the mesh name is a depth, and the query ordered it as text. The
    // sort covers the whole vector, including keys that were in it before the call; equal depths
    // keep their order.
    if (layType >= 201 && layType <= 211)
        std::stable_sort(keys.begin(), keys.end(), CompareLayerDepth);
    return true;
}

// Points are read first because the triangles are checked against their number. False does not
// always mean an empty mesh: if the triangles are absent or their query fails, the points stay.
// m_meshDamaged tells bad stored values apart from missing data.
bool GeoModelDb::ReadLayerMesh(const GeoLayerKey& key, GeoMeshData& mesh)
{
    mesh.clear();
    m_meshDamaged = false;
    if (!m_opened || key.layType <= 0 || key.layType == 14000)
        return false;
    const std::vector<LocalSqlValue> args = {key.layType, LocalSqlValue(key.layName),
                                             LocalSqlValue(key.meshName)};
    // Rows are read as they come: a body of a million triangles is not
    // copied into a record set first. A row that fails a check ends the
    // reading; the statement still runs to its end, and its failure counts
    // before the check's, as when the rows were read first.
    bool valid = true, damaged = false;
    const bool pointsRead = selectRows(
        L"select XH, PX, PY, PZ from m_Res_Mesh_Pts where LayType = ? and LayName = ? and "
        L"MeshName = ? order by XH",
        args, [&](const LocalRow& row) {
            // Triangles refer to points by position, so XH must run 0, 1, 2 without a gap.
            // Comparing the double as well refuses a number such as 2.5, whose integer part alone
            // could match.
            const int r = static_cast<int>(mesh.points.size());
            if (row._int(0) != r || row._dabl(0) != static_cast<double>(r)) {
                valid = false;
                return false;
            }
            const CGeDataPoint3D p{row._dabl(1), row._dabl(2), row._dabl(3)};
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                valid = false;
                damaged = true;
                return false;
            }
            mesh.points.push_back(p);
            return true;
        });
    if (!pointsRead || !valid || mesh.points.empty()) {
        mesh.clear();
        // The flag is raised only for coordinates that are not finite, and only if the statement
        // itself succeeded. A gap in the numbering gives false without it.
        m_meshDamaged = pointsRead && damaged;
        return false;
    }
    const double n = static_cast<double>(mesh.points.size());
    const bool trianglesRead =
        selectRows(L"select P0ID, P1ID, P2ID from m_res_Mesh where LayType = ? and LayName = ? and "
                   L"MeshName = ? order by TriID",
                   args, [&](const LocalRow& row) {
                       std::array<int32_t, 3> t{};
                       for (int k = 0; k < 3; ++k) {
                           // The range is tested on the double because converting a value that
                           // does not fit is undefined, and the negated form also refuses NaN.
                           // With four points 3.9 becomes 3 and -0.5 becomes 0, while 4 and -1 are
                           // refused.
                           const double v = row._dabl(k);
                           // A vertex number that names no vertex is damage, not a mesh.
                           if (!(v > -1.0 && v < n)) {
                               valid = false;
                               return false;
                           }
                           t[k] = static_cast<int32_t>(v);
                       }
                       mesh.triangles.push_back(t);
                       return true;
                   });
    // A mesh without its triangles keeps its points.
    if (!trianglesRead) {
        mesh.triangles.clear();
        return false;
    }
    if (!valid) {
        mesh.clear();
        m_meshDamaged = true;
        return false;
    }
    if (mesh.triangles.empty())
        return false;
    return true;
}
