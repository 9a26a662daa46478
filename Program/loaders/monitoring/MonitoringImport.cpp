#include "MonitoringImport.h"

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

// The entities of the monitoring layer go before the new ones come.
void eraseMonitoringEntities()
{
    for (const DbObjectId& id : ModelSpaceEntities()) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        const wchar_t* layer = entity->layer();
        if (layer && std::wstring(layer) == kLayer)
            entity->erase();
        entity->close();
    }
}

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

// A template's facets, read once per type (empty when it cannot be read).
const std::vector<double>& templateFacets(const std::wstring& path,
                                          std::map<std::wstring, std::vector<double>>& cache)
{
    auto found = cache.find(path);
    if (found == cache.end()) {
        stl::StlData data;
        if (!stl::ReadStl(vyplat::wideToUtf8(path), data) || data.vertices.size() / 9 > 1000000)
            data.vertices.clear();
        found = cache.emplace(path, std::move(data.vertices)).first;
    }
    return found->second;
}

} // namespace

bool ImportMonitoring(LoadHost& host, const std::wstring& path, LoadResult& result)
{
    SiteDataHostUi ui(host);
    const std::wstring database = host.monitorDbPath();
    std::wstring xml;
    if (ToUpper(GetFileExtension(path)) == L"DB") {
        if (!database.empty())
            xml = BuildMonitorModelTree(database, kLayer, &ui);
    } else {
        ExcelReadReport report;
        std::vector<MonitorPointRecord> points = ReadMonitorPointsFromExcel(path, &ui, &report);
        if (!report.error.empty()) {
            result.error = L"打开文件失败。" + report.error;
            return false;
        }
        if (!database.empty())
            xml = host.importMonitorPoints(points);
    }
    if (xml.empty()) {
        result.error = database.empty() ? L"没有可用的监测模型数据文件。" : L"没有导入监测点。";
        return false;
    }
    VyDbDatabase* db = host.database();
    if (!db) {
        result.error = L"没有可用的模型数据库。";
        return false;
    }
    eraseMonitoringEntities();
    const DbObjectId layer = GetOrCreateLayer(db, CString(kLayer));
    double radius = 5.0;
    const std::string radiusText =
        vyplat::wideToUtf8(host.configText(L"MON", L"monRadius", L"5.0").GetString());
    if (!vyplat::parseDouble(radiusText, radius) || !std::isfinite(radius) || radius <= 0)
        radius = 5.0;
    const std::map<std::wstring, std::wstring> templates =
        listTemplates(host.monitorTemplateFolder());
    std::map<std::wstring, std::vector<double>> facets;
    for (const MonitorPointRecord& p : ReadMonitorPoints(database, &ui)) {
        VyDbEntity* entity = nullptr;
        // A type with a template: its mesh placed at the point.
        const auto shape = templates.find(ToLower(p.type));
        const std::vector<double>* mesh =
            shape == templates.end() ? nullptr : &templateFacets(shape->second, facets);
        if (mesh && !mesh->empty()) {
            LoadMeshData data;
            for (size_t i = 0; i + 2 < mesh->size(); i += 3)
                data.points.push_back(
                    CGeDataPoint3D{(*mesh)[i] + p.x, (*mesh)[i + 1] + p.y, (*mesh)[i + 2] + p.z});
            for (int32_t f = 0; f < static_cast<int32_t>(data.points.size() / 3); ++f)
                data.triangles.push_back({3 * f, 3 * f + 1, 3 * f + 2});
            entity = host.createTriMesh(data);
        } else {
            entity = host.createMonitoringPoint(QnGePoint(p.x, p.y, p.z), radius, CString(p.code),
                                                p.inclinometer, p.depth);
        }
        if (!entity) {
            result.error = L"无法创建监测点实体（缺少形体模块）。";
            break;
        }
        // Colours by type: [MON] <type name> in the configuration.
        entity->SetEntColor(
            static_cast<unsigned long>(host.configInt(L"MON", CString(p.type), 65280)));
        CString guid(p.id);
        entity->SetBaseProperties(guid, CString(p.code), CString(p.code), CString(L""),
                                  CString(L""));
        if (!layer.isNull())
            entity->setLayer(layer, 1, false);
        DbObjectId id;
        if (db->addWqDbEntity(id, entity) != Ncad::eOk || id.isNull()) {
            delete entity;
            continue;
        }
        host.registerGuid(id, guid);
        entity->close();
        result.ids.push_back(id);
    }
    result.xml = xml;
    return true;
}

} // namespace orvista
