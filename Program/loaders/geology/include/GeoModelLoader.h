#pragma once
// The geology model load: opens a .qnqmd file through GeoModelDb and turns
// it into entities of the working database and the item-tree XML of the
// classification pane, reader by reader in a fixed order: the survey model
// (boreholes, then terrain), the four body models (engineering geology,
// hydrogeology with its inflow points, rock classification, structures),
// construction chambers (when switched on), sample indicators and route
// lines.
//
// Entities are built first and enter the working database only when the
// whole model was read: a file that cannot be opened, has no version table,
// carries a version outside 0..1.215, or turns out damaged (corrupt pages,
// a view or trigger in place of a table, a statement that does not end)
// adds nothing and is reported with a message that names the model and
// what is wrong. A missing table leaves out what it holds. A mesh whose
// geometry is damaged (vertex numbers that name no vertex, coordinates that
// are no finite numbers) is left out with its item kept, and the meshes
// left out are named in one message once the rest of the model is in.
//
// What the loader needs of the program it asks of its LoadHost: messages,
// progress and configuration of the context, the GUID index, layers and the
// entities of its records of the sink, and the construction database, the
// project name and the route lines of its port (GeologyPort); GeoLoadHost
// works without a program.
#include <cstdint>
#include <map>
#include <vector>

#include "DbObjectId.h"
#include "GeoModelDb.h"
#include "GeologyPort.h"
#include "LoadHost.h"
#include "OrvGeologyExport.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "vyplat/CString.h"

class VyDbDatabase;
class VyDbEntity;

namespace Vask {
class CGeoPolyline3d;
}

// Layer names of the model kinds.
namespace GeoLayers {
constexpr const wchar_t* kEngineering = L"工程地质模型";
constexpr const wchar_t* kHydro = L"水文地质模型";
constexpr const wchar_t* kRockClass = L"围岩分级模型";
constexpr const wchar_t* kStructure = L"构筑物模型";
constexpr const wchar_t* kSurvey = L"勘察模型";
constexpr const wchar_t* kBoreholes = L"勘察-钻孔";
constexpr const wchar_t* kTerrain = L"勘察-地表地形面";
constexpr const wchar_t* kInflow = L"水文地质-涌水点";
constexpr const wchar_t* kChambers = L"施工模型-硐室";
} // namespace GeoLayers

// The host of a load without a program: entities go to the working
// database, GUIDs to its own index, named texts to the database's
// named-objects dictionary; nothing is shown, logged or configured, and no
// entity class can be made.
class ORVGEOLOGY_API GeoLoadHost : public LoadContext, public WorkingModelSink {};

// What one load did, for the program and the tests.
struct ORVGEOLOGY_API GeoLoadReport {
    bool ok = false;
    bool cancelled = false;   // the user stopped the load; nothing was added
    CString error;            // the message shown when the model was refused
    int meshEntities = 0;     // triangle meshes added
    int inflowPoints = 0;     // inflow points added
    int chambers = 0;         // chamber entities added
    int chamberRecords = 0;   // chamber records written
    int sampleIndicators = 0; // indicators written to the sampling text
    int routeLines = 0;       // route lines handed over
    std::map<CString, int> entitiesByLayer;
    // Meshes left out for damaged geometry ("layer / mesh").
    std::vector<CString> damagedMeshes;
    // Entity classes a reader needed that the host could not make, with the
    // number of entities that are missing because of it.
    std::map<CString, int> missingClasses;
    // Rock grade to the colour of its rock-class bodies, built when the
    // load read a body model.
    std::map<CString, unsigned long> rockGradeColors;
    double sqlSeconds = 0.0;      // database reads
    double geometrySeconds = 0.0; // entity building
    double commitSeconds = 0.0;   // adding to the database
};

class ORVGEOLOGY_API GeoModelLoader {
public:
    explicit GeoModelLoader(LoadHost host);
    ~GeoModelLoader();
    GeoModelLoader(const GeoModelLoader&) = delete;
    GeoModelLoader& operator=(const GeoModelLoader&) = delete;

    // Loads the file; returns the item-tree XML text (the bare starting
    // document when the model was refused) and appends the new entity ids.
    CString LoadGeologyModel(const CString& path, std::vector<DbObjectId>& newIds);
    const GeoLoadReport& Report() const { return m_report; }

    // The starting document of the item tree.
    static const wchar_t* EmptyTreeXml();

private:
    struct Impl;
    LoadHost m_host;
    GeoLoadReport m_report;
};

// ---- helpers of the readers -----------------------------------------------------------

// The model transform of a project record: translation to the base point,
// then rotation by the angle about Z and the offset (offsets and angles of
// magnitude at most 1e-10 count as 0).
ORVGEOLOGY_API QnGeMatrix MakeGeoModelTransform(const GeoModelInfo& info);

// Sorts property rows into the groups "基本属性", "物理性质指标", "界限含水率",
// "固 结" and "其他", leaving out empty groups.
ORVGEOLOGY_API void GroupLayerProperties(const std::vector<CString>& names,
                                         const std::vector<CString>& values,
                                         std::vector<CString>& groupNames,
                                         std::vector<std::vector<CString>>& groupPropertyNames,
                                         std::vector<std::vector<CString>>& groupPropertyValues);

// Where a mesh's label goes: the highest hit of the vertical line through
// the centre of its box, else the centre of the box's top face.
ORVGEOLOGY_API QnGePoint MeshLabelPoint(const GeoMeshData& mesh);

// A tube of 18-sided rings around the polyline (no shared vertices); false
// below two points, the output untouched.
ORVGEOLOGY_API bool BuildTubeMesh(GeoMeshData& out, const Vask::CGeoPolyline3d& polyline,
                                  double radius);

// Appends the layer's property rows; the number of names afterwards.
ORVGEOLOGY_API int AppendLayerProperties(GeoModelDb& db, GeoLayerKey key,
                                         std::vector<CString>& names, std::vector<CString>& values);

ORVGEOLOGY_API CString BoreholeInfoGroupName(int layType);

// Transparency as the entity takes it: the stored value (a fraction) times
// 100, truncated, held to 0..100.
ORVGEOLOGY_API unsigned short GeoTransparencyPercent(double stored);

// (The working database and its layer look-ups, FindLayerByName and the
// rest, are the loaders' host's: ModelSink.h, through LoadHost.h.)

// Empties the map and fills it from the entities of the rock-class layer
// that carry the property "围岩等级": grade to entity colour, the first
// entity of a grade deciding.
ORVGEOLOGY_API void BuildRockGradeColorMap(VyDbDatabase* db,
                                           std::map<CString, unsigned long>& colors);

// Cuts a text so that its GBK form fits `bytes` bytes with the terminator,
// at a character boundary.
ORVGEOLOGY_API CString GeoCutToAnsiBytes(const CString& text, int bytes);
