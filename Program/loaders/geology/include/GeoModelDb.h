#pragma once
// GeoModelDb: the reader of one geology model file (.qnqmd), a local SQL
// database written by the survey software. It opens the file read-only,
// checks and caches the model version (DbVer.CurVer, accepted from 0 to
// 1.215) and answers the loaders' questions with fixed statements whose
// results it copies into plain records. No operation throws or shows a
// message: failures answer false (the version reads -1.0) and leave the
// reader open.
//
// Codes and names from the file reach the statements as bound values.
#include <functional>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "CGeData.h"
#include "EntityRecords.h"
#include "OrvGeologyExport.h"
#include "vyplat/CString.h"

class CLocalData;
class CLocalDataX;
class RESLOC;
struct LocalSqlValue;
class LocalRow;

namespace Vask {
class CGeoSplineEnt3d;
}

// The project record of table m_x_Model with the outline of m_x_Bound.
struct ORVGEOLOGY_API GeoModelInfo {
    CString modelName;    // MXMC
    double maxZ = 0.0;    // GcMaxZ
    double minZ = 0.0;    // GcMinZ
    CString projectCode;  // GCBH
    CString coordName;    // ZBXMC
    double baseX = 0.0;   // GcBaseX
    double baseY = 0.0;   // GcBaseY
    double offsetX = 0.0; // ZbxX
    double offsetY = 0.0; // ZbxY
    double offsetZ = 0.0; // ZbxZ (GcBaseZ in older files)
    double angle = 0.0;   // ZbxAng (GcBaseAng in older files)
    std::vector<CGeDataPoint3D> outline;
};

struct ORVGEOLOGY_API GeoLayerType {
    int layType = 0;
    CString name;
};

// Names one layer mesh: (LayType, LayName, MeshName).
struct ORVGEOLOGY_API GeoLayerKey {
    int layType = 0;
    CString layName;
    CString meshName;
};

// Triangle mesh data: vertices and triangles as vertex numbers.
using GeoMeshData = LoadMeshData;

// Colour (0x00BBGGRR, -1 when the attributes hold none) and transparency of
// one layer mesh as the file stores it.
struct ORVGEOLOGY_API GeoLayerColor {
    int color = -1;
    double transparency = 0.0;
};

struct ORVGEOLOGY_API GeoInclination {
    double depth = 0.0;       // QXSD, along the hole
    double azimuth = 0.0;     // QXFW, degrees from +Y toward +X
    double inclination = 0.0; // QXQJ, degrees below the horizontal
};

struct ORVGEOLOGY_API GeoStratum {
    CString code;
    bool kind = false;
    CString name;
    int color = 0; // 0x00BBGGRR
    CString remark;
    std::vector<CString> propNames;
    std::vector<CString> propValues;
    double bottomDepth = 0.0;
    double thickness = 0.0;
    double dipAngle = 0.0;
    double dipDirection = 0.0;
};

struct ORVGEOLOGY_API GeoBorehole {
    CString code;
    CString type;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool inclined = false;
    std::vector<CString> propNames;
    std::vector<CString> propValues;
    std::vector<GeoStratum> strata;
    std::vector<GeoInclination> readings;
    CGeDataPLine3D trajectory; // flag: closed

    // The axis from the collar: along the inclination readings, else
    // straight down to the given depth; false without readings and strata.
    bool BuildTrajectory(double depth);
    // The part of the axis between two depths along it.
    bool GetSubTrajectory(double from, double to, CGeDataPLine3D& out) const;
};

struct ORVGEOLOGY_API GeoObjectRecord {
    CString code;
    std::vector<CString> propNames;
    std::vector<CString> propValues;
};

struct ORVGEOLOGY_API GeoFaultRecord {
    CString code;
    int kind = 0;
    std::vector<CString> propNames;
    std::vector<CString> propValues;
};

struct ORVGEOLOGY_API GeoJointRecord {
    CString code;
    double x = 0.0;
    double y = 0.0;
    std::vector<CString> propNames;
    std::vector<CString> propValues;
};

struct ORVGEOLOGY_API GeoInflowPoint {
    CString code;
    double x = 0.0, y = 0.0, z = 0.0;
    double dx = 0.0, dy = 0.0, dz = 1.0;
    std::vector<CString> propNames;
    std::vector<CString> propValues;
};

// Version gates.
namespace GeoVersion {
constexpr double kMaxAccepted = 1.215;
constexpr double kModelInfoExtra = 1.105; // greater: ZBXMC, GCBH, offsets
constexpr double kZbxColumns = 1.145;     // greater: Zbx columns
constexpr double kPropertyNames = 1.115;  // greater: ZDMS names
constexpr double kCollarAbsolute = 1.145; // less: collars relative to base
constexpr double kSamples = 1.155;        // at least
constexpr double kLayerLists = 1.185;     // at least
constexpr double kChambers = 1.195;       // at least
} // namespace GeoVersion

class ORVGEOLOGY_API GeoModelDb {
public:
    GeoModelDb();
    ~GeoModelDb();
    GeoModelDb(const GeoModelDb&) = delete;
    GeoModelDb& operator=(const GeoModelDb&) = delete;

    // ---- lifecycle and versions ----------------------------------------------
    bool Open(const CString& path);
    void Close();
    bool IsOpen() const { return m_opened; }
    double GetCurVer();
    double GetSoftVer();
    // True once a statement met a damaged file, read through a view or a
    // trigger of the file, or ran out of its steps; no further statement
    // runs then (each answers its failure value).
    bool IsDamaged() const;
    // True once a statement ran out of its steps.
    bool TooComplex() const;
    // The view or trigger that a statement was refused for ("" when none).
    CString RefusedObject() const;
    // The step budget of every statement of the next Open's connection (0
    // keeps the connection's own).
    void SetStepBudget(int64_t steps) { m_stepBudget = steps; }
    // Whether the schema lists the table (without regard to case).
    bool HasTable(const wchar_t* name) const;
    // SQLite's words for the last failed statement.
    CString LastError() const;

    bool ReadModelInfo(GeoModelInfo& info);

    // ---- layer-type lists -------------------------------------------------------
    bool ReadTerrainLayerType(GeoLayerType& type);
    bool ReadEngineeringLayerTypes(std::vector<GeoLayerType>& types);
    bool ReadHydroLayerTypes(std::vector<GeoLayerType>& types);
    bool ReadStructureLayerType(std::vector<GeoLayerType>& types);
    bool ReadRockClassLayerType(std::vector<GeoLayerType>& types);
    bool ReadChamberLayerType(std::vector<GeoLayerType>& types);
    bool ReadBoreholeLayerTypes(std::vector<GeoLayerType>& types);
    // The display name of a layer type, "" for a code without one.
    static CString LayerTypeName(int layType);

    // ---- layers and meshes --------------------------------------------------------
    bool ReadLayers(int layType, std::vector<GeoLayerKey>& keys);
    bool ReadLayerNames(int layType, std::vector<CString>& names);
    bool ReadLayerMeshes(int layType, const CString& layName, std::vector<GeoLayerKey>& keys);
    // Vertices numbered 0, 1, ... by XH and triangles by TriID. A triangle
    // naming a vertex that does not exist, or a coordinate that is no finite
    // number, marks the mesh damaged (and answers false).
    bool ReadLayerMesh(const GeoLayerKey& key, GeoMeshData& mesh);
    // Whether the last ReadLayerMesh refused damaged geometry.
    bool LastMeshDamaged() const { return m_meshDamaged; }

    // ---- trajectories and sections ----------------------------------------------
    bool ReadPolyline(int id, Vask::CGeoSplineEnt3d& polyline);
    bool ReadStructureSection(const GeoLayerKey& key, CGeDataPLine3D& centreLine,
                              CGeDataPLine3D& section, CString& crownNumber, double& mileage);

    // ---- boreholes ------------------------------------------------------------------
    bool ReadBoreholeIds(std::vector<CString>& ids);
    bool ReadAllBoreholes(std::vector<GeoBorehole>& boreholes);
    bool ReadBorehole(const CString& code, GeoBorehole& borehole);
    bool ReadBoreholeStrata(const CString& code, std::vector<GeoStratum>& strata);
    bool ReadBoreholeInclination(const CString& code, std::vector<GeoInclination>& readings);
    bool ReadBoreholeDepth(const CString& code, double& depth);

    // ---- objects and properties ------------------------------------------------------
    bool ReadStratum(const CString& code, GeoStratum& stratum);
    bool ReadObjectProperties(int kind, const CString& code, std::vector<CString>& names,
                              std::vector<CString>& values);
    bool ReadPropertyName(const CString& table, const CString& propertyCode, CString& name);
    bool ReadFault(const CString& code, GeoFaultRecord& fault);
    bool ReadJoint(const CString& code, GeoJointRecord& joint);
    bool ReadBrokenZone(const CString& code, GeoObjectRecord& record);
    bool ReadAlterationZone(const CString& code, GeoObjectRecord& record);
    bool ReadFissureZone(const CString& code, GeoObjectRecord& record);
    bool ReadDyke(const CString& code, GeoObjectRecord& record);
    bool ReadConductiveFissure(const CString& code, GeoObjectRecord& record);
    bool ReadSeepageZone(const CString& code, GeoObjectRecord& record);

    // ---- point data ---------------------------------------------------------------------
    bool ReadInflowPoints(std::vector<GeoInflowPoint>& points);
    bool ReadRouteIds(std::vector<CString>& ids);
    bool ReadRoutePoints(const CString& code, CGeDataPLine3D& points);
    bool ReadSampleIndicators(std::vector<CString>& names);
    bool ReadSamples(const CString& indicator, std::vector<CGeDataPoint3D>& points,
                     std::vector<double>& values);

    // ---- layer properties and colours --------------------------------------------------
    bool ReadLayerObjectKey(const GeoLayerKey& key, CString& code, CString& name);
    bool ReadLayerAttr(const GeoLayerKey& key, int& color, double& transparency, CString& code);
    bool ReadLayerAttrProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                 std::vector<CString>& values);
    bool ReadRockClassGrade(const CString& code, const CString& name, std::vector<CString>& names,
                            std::vector<CString>& values);
    bool ReadLayerProperties(const GeoLayerKey& key, std::vector<CString>& names,
                             std::vector<CString>& values);
    bool ReadLayerColor(const GeoLayerKey& key, GeoLayerColor& color);
    bool ReadBoreholeStratumProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                       std::vector<CString>& values);
    bool ReadBoreholeWeatheringProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                          std::vector<CString>& values);
    bool ReadBoreholeFaultProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                     std::vector<CString>& values);
    bool ReadBoreholeBrokenZoneProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                          std::vector<CString>& values);
    bool ReadBoreholeFissureZoneProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                           std::vector<CString>& values);
    bool ReadBoreholeAlterationZoneProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                              std::vector<CString>& values);
    bool ReadBoreholeDykeProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                    std::vector<CString>& values);
    bool ReadBoreholeJointProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                     std::vector<CString>& values);
    bool ReadBoreholeSeepageZoneProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                           std::vector<CString>& values);
    bool ReadBoreholePermeabilityProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                            std::vector<CString>& values);
    bool ReadBoreholeLoggedJointProperties(const GeoLayerKey& key, std::vector<CString>& names,
                                           std::vector<CString>& values);

private:
    struct Connection;
    // Runs one SELECT with bound values; false when it fails.
    bool select(const wchar_t* sql, const std::vector<LocalSqlValue>& values, RESLOC& rows) const;
    // Runs one SELECT handing its rows to "row" one at a time.
    bool selectRows(const wchar_t* sql, const std::vector<LocalSqlValue>& values,
                    const std::function<bool(const LocalRow&)>& row) const;
    bool readLayerTypeList(double minVer, const wchar_t* sql,
                           const std::vector<LocalSqlValue>& args, const std::vector<int>& accepted,
                           std::vector<GeoLayerType>& types);
    bool readObject(const wchar_t* sql, const CString& code, GeoObjectRecord& record);
    bool readSingleObject(const wchar_t* sql, const CString& code, GeoObjectRecord& record);
    // The LayAttr texts of a layer's rows in m_Res_Lay (a null field gives
    // an empty text); false when the query fails.
    bool readLayerAttrText(const GeoLayerKey& key, std::vector<CString>& texts);
    bool attrIndexUsable() const;
    bool readZoneInterval(const GeoLayerKey& key, int layType, std::vector<CString>& names,
                          std::vector<CString>& values);
    bool readJointInterval(const GeoLayerKey& key, bool logged, std::vector<CString>& names,
                           std::vector<CString>& values);

    std::unique_ptr<Connection> m_connection;
    bool m_opened = false;
    double m_curVer = -1.0;
    bool m_meshDamaged = false;
    int64_t m_stepBudget = 0; // 0: the connection's own
};

// ---- free functions ------------------------------------------------------------------

// Decimal value of a borehole layer's mesh name (its depth): the mesh of a
// is shallower than that of b.
ORVGEOLOGY_API bool CompareLayerDepth(const GeoLayerKey& a, const GeoLayerKey& b);

// What the meshes of a layer type are, by the type's name as the tree shows
// it: 1 closed bodies (strata, fault zones, cavities and fillings, slides,
// broken, altered and fissure zones, dykes), 2 open surfaces (the terrain,
// stratum, fault, joint and weathering surfaces, water tables, surface
// water), 0 a name of neither kind.
ORVGEOLOGY_API int GeoLayerTypeShape(const CString& typeName);

// The text-to-number conversion of the program: leading blanks skipped, the
// longest leading decimal number taken, 0.0 when there is none.
ORVGEOLOGY_API double GeoTextToDouble(const CString& text);

// JSON attribute accessors over a text holding one JSON object.
ORVGEOLOGY_API bool JsonAttrGetColor(int& out, const CString& text);
ORVGEOLOGY_API bool JsonAttrGetNumber(double& out, const CString& text, const CString& key);
ORVGEOLOGY_API bool JsonAttrGetString(CString& out, const CString& text, const CString& key);
ORVGEOLOGY_API void JsonAttrGetMembers(const CString& text, std::vector<CString>& names,
                                       std::vector<CString>& values);

ORVGEOLOGY_API void DataPLineToGeoSpline(const CGeDataPLine3D& line, Vask::CGeoSplineEnt3d& spline);
ORVGEOLOGY_API void GeoSplineToDataPLine(const Vask::CGeoSplineEnt3d& spline, CGeDataPLine3D& line);
