// What the geology load reads back from the working database: the map from
// rock grade to the colour of its rock-class bodies.
#include <algorithm>
#include <memory>

#include "GeoModelLoader.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "resbuf.h"

void BuildRockGradeColorMap(VyDbDatabase* db, std::map<CString, unsigned long>& colors)
{
    colors.clear();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return;
    DbObjectId layer;
    const bool found = table->getAt(GeoLayers::kRockClass, layer, false) == Ncad::eOk;
    table->close();
    if (!found || layer.isNull())
        return;
    VyDbBlockTableRecordIterator* raw = nullptr;
    if (db->newEntityIterator(raw, true, true) != Ncad::eOk || !raw)
        return;
    std::unique_ptr<VyDbBlockTableRecordIterator> it(raw);
    for (it->start(); !it->done(); it->step()) {
        QnDbEntity* object = nullptr;
        if (it->getEntity(object, WqDb::kForRead) != Ncad::eOk || !object)
            continue;
        VyDbEntity* e = VyDbEntity::cast(object);
        if (e && e->layerId() == layer) {
            std::vector<CString> groups;
            std::vector<std::vector<CString>> names, values;
            e->GetExtProperties(groups, names, values);
            // The first grade of each group counts; an earlier entity's
            // colour for a grade is kept.
            for (size_t g = 0; g < names.size() && g < values.size(); ++g)
                for (size_t k = 0; k < names[g].size() && k < values[g].size(); ++k)
                    if (names[g][k] == L"围岩等级" && !values[g][k].IsEmpty()) {
                        colors.emplace(values[g][k], e->GetEntColor());
                        break;
                    }
        }
        object->close();
    }
}
