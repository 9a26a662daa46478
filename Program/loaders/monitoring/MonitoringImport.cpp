#include "MonitoringImport.h"

#include "MonitoringPort.h"

#include "MonitorDb.h"
#include "MonitorExcel.h"
#include "MonitorQueries.h"
#include "orvista/LoadFile.h"
#include "orvista/SiteDataHostUi.h"
#include "orvista/StlReader.h"
#include "orvista/Utilities.h"

#include <GeoModelLoader.h>
#include <QnDbEntity.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <vyplat/Folders.h>
#include <vyplat/Locale.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cmath>
#include <map>

namespace orvista {

namespace {

const wchar_t* const kLayer = L"监测模型";

// The entities of the monitoring layer go before the new ones come; their
// GUIDs are given up, so that the points' IDs name the new entities.
void eraseMonitoringEntities(LoadHost host)
{
    for (const DbObjectId& id : ModelSpaceEntities()) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        const wchar_t* layer = entity->layer();
        if (layer && std::wstring(layer) == kLayer && entity->erase() == Ncad::eOk) {
            CString guid, code, name, showName, typeCode;
            if (auto* e = VyDbEntity::cast(entity))
                e->GetBaseProperties(guid, code, name, showName, typeCode);
            host.sink.unregisterGuid(id, guid);
        }
        entity->close();
    }
}

// The tree of a monitoring database names its root; a database that cannot
// be read gives only the bare starting text.
bool isMonitorTree(const std::wstring& xml) { return xml.find(L" ID=\"") != std::wstring::npos; }

// The STL templates of the folder by their file title in lower case: names
// come from the folder's listing, never from the workbook's texts.
std::map<std::wstring, std::wstring> listTemplates(const std::wstring& folder)
{
    std::map<std::wstring, std::wstring> templates;
    if (folder.empty())
        return templates;
    for (const auto& entry : vyplat::listFolder(folder)) {
        if (entry.second)
            continue;
        const std::wstring name = GetFileName(vyplat::forwardSlashes(entry.first));
        if (ToUpper(GetFileExtension(name)) == L"STL")
            templates.emplace(ToLower(GetFileTitle(name)), entry.first);
    }
    return templates;
}

// A template's facets and normals, read once per type (empty when it
// cannot be read).
const stl::StlData& templateFacets(const std::wstring& path,
                                   std::map<std::wstring, stl::StlData>& cache)
{
    auto found = cache.find(path);
    if (found == cache.end()) {
        stl::StlData data;
        if (!stl::ReadStl(vyplat::wideToUtf8(path), data) || data.vertices.size() / 9 > 1000000)
            data = stl::StlData();
        found = cache.emplace(path, std::move(data)).first;
    }
    return found->second;
}

// The template's facets at the point, each with three vertices of its own;
// vertices after the last whole facet are left out.
LoadMeshData placedTemplate(const stl::StlData& facets, const MonitorPointRecord& p,
                            QnGePoint& label)
{
    LoadMeshData data;
    const size_t vertices = facets.vertices.size() / 9 * 3;
    for (size_t i = 0; i < vertices; ++i)
        data.points.push_back(CGeDataPoint3D{facets.vertices[3 * i], facets.vertices[3 * i + 1],
                                             facets.vertices[3 * i + 2]});
    for (int32_t f = 0; f < static_cast<int32_t>(vertices / 3); ++f)
        data.triangles.push_back({3 * f, 3 * f + 1, 3 * f + 2});
    if (facets.normals.size() >= 3 * vertices)
        for (size_t i = 0; i < vertices; ++i)
            data.normals.push_back(
                {{facets.normals[3 * i], facets.normals[3 * i + 1], facets.normals[3 * i + 2]}});
    // The label stands where it would on the template, moved with it.
    label = MeshLabelPoint(data);
    label = QnGePoint(label.x + p.x, label.y + p.y, label.z + p.z);
    for (CGeDataPoint3D& v : data.points) {
        v.x += p.x;
        v.y += p.y;
        v.z += p.z;
    }
    return data;
}

} // namespace

bool ImportMonitoring(LoadHost host, const std::wstring& path, LoadResult& result)
{
    SiteDataHostUi ui(host.context);
    // A chosen database is read itself; a workbook's points go into the
    // project's monitoring database, which is then read.
    std::wstring database = host.port<MonitoringPort>().monitorDbPath();
    std::wstring xml;
    if (ToUpper(GetFileExtension(path)) == L"DB") {
        database = path;
        xml = BuildMonitorModelTree(database, kLayer, &ui);
    } else {
        ExcelReadReport report;
        std::vector<MonitorPointRecord> points = ReadMonitorPointsFromExcel(path, &ui, &report);
        if (!report.error.empty()) {
            result.error = L"打开文件失败。" + report.error;
            return false;
        }
        if (database.empty()) {
            result.error = L"没有可用的监测模型数据文件。";
            return false;
        }
        xml = host.port<MonitoringPort>().importMonitorPoints(points);
        if (xml.empty()) {
            result.error = L"没有导入监测点。";
            return false;
        }
    }
    // Nothing shown before is touched until the database was read.
    std::vector<MonitorPointRecord> points;
    if (!isMonitorTree(xml) || !ReadMonitorPoints(database, points, &ui)) {
        result.error = L"打开监测模型数据文件失败：" + database;
        return false;
    }
    VyDbDatabase* db = host.sink.database();
    if (!db) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    eraseMonitoringEntities(host);
    const DbObjectId layer = host.sink.layer(CString(kLayer));
    double radius = 5.0;
    const std::string radiusText =
        vyplat::wideToUtf8(host.context.configText(L"MON", L"monRadius", L"5.0").GetString());
    if (!vyplat::parseDouble(radiusText, radius) || !std::isfinite(radius) || radius <= 0)
        radius = 5.0;
    const double labelSize = host.context.configInt(L"MON", L"mltSize", 16);
    const std::map<std::wstring, std::wstring> templates =
        listTemplates(host.port<MonitoringPort>().monitorTemplateFolder());
    std::map<std::wstring, stl::StlData> facets;
    for (const MonitorPointRecord& p : points) {
        VyDbEntity* entity = nullptr;
        // Colours by type: [MON] <type name> in the configuration.
        const auto colour =
            static_cast<unsigned long>(host.context.configInt(L"MON", CString(p.type), 65280));
        // A type with a template: its mesh placed at the point, labelled.
        const auto shape = templates.find(ToLower(p.type));
        const stl::StlData* mesh =
            shape == templates.end() ? nullptr : &templateFacets(shape->second, facets);
        if (mesh && mesh->vertices.size() >= 9) {
            QnGePoint label;
            entity = host.sink.make(placedTemplate(*mesh, p, label));
            if (entity)
                entity->SetEntLable(CString(p.code), label, colour, true, labelSize, 5,
                                    CString(L"fonts/simsun.ttc"), false, 0.0,
                                    3.4028234663852886e38);
        } else {
            entity = host.sink.make(MonitoringPointRecord{
                QnGePoint(p.x, p.y, p.z), radius, CString(p.code), p.inclinometer, p.depth});
        }
        if (!entity) {
            result.error = L"无法创建监测点实体（缺少形体模块）。";
            break;
        }
        entity->SetEntColor(colour);
        // The index may give the point another GUID when its ID is taken;
        // the entity carries the one the index knows.
        EntityExtras extras;
        extras.showName = p.code;
        extras.typeCode = L"QNMON";
        std::wstring guid = p.id;
        host.sink.add(entity, layer, p.code, p.code, guid, result.ids, extras);
    }
    result.xml = xml;
    return true;
}

} // namespace orvista
