// Construction chambers: tree items, records in the project's construction
// database and one chamber entity per record of that database.
#include "CGeoPolyline3d.h"
#include "GeoLoaderImpl.h"
#include "VyDbEntity.h"

namespace {

// The line with collinear runs merged.
Vask::CGeoPolyline3d mergedPoints(const CGeDataPLine3D& line)
{
    return geoPolyline(line).mergeConllinear();
}

} // namespace

void GeoModelLoader::Impl::LoadChambers(const CString& modelName)
{
    chambersOn = true;
    std::vector<GeoLayerType> types;
    if (!db.ReadChamberLayerType(types) || types.empty())
        return;
    pugi::xml_node rootNode = root();
    const CString rootId = attr(rootNode, "ID");
    for (const GeoLayerType& type : types) {
        if (type.layType == 0)
            continue;
        pugi::xml_node group = addItem(rootNode, {{"ID", host.sink.newGuid()},
                                                  {"ParentID", rootId},
                                                  {"Layer", modelName},
                                                  {"Type", L"Node"},
                                                  {"Name", type.name},
                                                  {"IsHide", L"0"}});
        const CString groupId = attr(group, "ID");
        std::vector<CString> names;
        if (!db.ReadLayerNames(type.layType, names))
            continue;
        for (const CString& layName : names) {
            pugi::xml_node layer = addItem(group, {{"ID", host.sink.newGuid()},
                                                   {"ParentID", groupId},
                                                   {"Layer", modelName},
                                                   {"Type", L"Node"},
                                                   {"Name", layName},
                                                   {"IsHide", L"0"}});
            const CString layerId = attr(layer, "ID");
            std::vector<GeoLayerKey> keys;
            if (!db.ReadLayerMeshes(type.layType, layName, keys))
                continue;
            for (const GeoLayerKey& key : keys) {
                const CString id = host.sink.newGuid();
                addItem(layer, {{"ID", id},
                                {"ParentID", layerId},
                                {"Layer", modelName},
                                {"Type", L"Entity"},
                                {"Number", key.layName},
                                {"Name", key.meshName},
                                {"IsHide", L"0"}});
                CGeDataPLine3D axis, section;
                CString crown;
                double mileage = 0.0;
                if (!db.ReadStructureSection(key, axis, section, crown, mileage))
                    continue;
                // The centre line goes where the model's bodies are: the
                // model's transform (its rotation and base point) takes it
                // from the geology database's coordinates into the world's,
                // as it takes every mesh, borehole and route of the model.
                // The section outline is in the profile's own plane.
                for (int i = 0; i < axis.points.length(); ++i)
                    if (CGeDataPoint3D* p = axis.points[i]) {
                        QnGePoint q(p->x, p->y, p->z);
                        q.transformBy(transform);
                        p->x = q.x;
                        p->y = q.y;
                        p->z = q.z;
                    }
                ChamberRecord c;
                c.id = id;
                c.code = key.layName;
                c.name = key.meshName;
                c.initial = crown.IsEmpty() ? CString(L"K") : crown;
                c.start = mileage;
                c.axis = mergedPoints(axis);
                c.section = mergedPoints(section);
                chambers.push_back(c);
            }
        }
    }
}

// Writes the chamber records into the construction database (created with
// its schema when missing or empty) and, when records were written, stages
// one chamber entity per chamber the database holds. The file is changed
// only as a whole. Without a construction-database path the records of this
// load alone become entities.
void GeoModelLoader::Impl::writeConstructionDb()
{
    const CString path = host.port<GeologyPort>().constructionDbPath();
    std::vector<ChamberRecord> all;
    if (path.IsEmpty()) {
        all = chambers;
    } else {
        // Every chamber of the database becomes an entity once records
        // were written.
        const ConstructionDbStatus status = WriteChamberRecords(
            chambers, path, host.context.sqlStepBudget(), chambers.empty() ? nullptr : &all);
        if (status != ConstructionDbStatus::kOk) {
            host.context.message(ConstructionDbMessage(status), L"提示");
            return;
        }
        report.chamberRecords = static_cast<int>(chambers.size());
    }
    for (const ChamberRecord& c : all) {
        VyDbEntity* e = MakeChamberEntity(host, c);
        if (!e) {
            ++report.missingClasses[L"VySpChamber"];
            continue;
        }
        stage(e, c.id, GeoLayers::kChambers, 2, false);
    }
}
