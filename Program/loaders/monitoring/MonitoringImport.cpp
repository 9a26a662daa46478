#include "MonitoringImport.h"

#include "MonitorDb.h"
#include "MonitorExcel.h"
#include "MonitorQueries.h"
#include "orvista/LoadFile.h"
#include "orvista/SiteDataHostUi.h"
#include "orvista/Utilities.h"

#include <GeoModelLoader.h>
#include <QnDbEntity.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbOpen.h>
#include <vyplat/Locale.h>
#include <vyplat/Text.h>

#include <cmath>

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
    for (const MonitorPointRecord& p : ReadMonitorPoints(database, &ui)) {
        VyDbEntity* entity = host.createMonitoringPoint(QnGePoint(p.x, p.y, p.z), radius,
                                                        CString(p.code), p.inclinometer, p.depth);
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
