#include "orvista/LoadFile.h"

#include "../modelfiles/ModelFileImport.h"
#include "orvista/ItemTreeXml.h"

#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <QnGeMatrix.h>
#include <VyDbOpen.h>

namespace orvista {

std::array<double, 3> PlacementTranslation(int mode, const Box3& current, const Box3& added)
{
    auto target = current.centre();
    auto source = added.centre();
    if (mode == 1)
        target[0] += ((current.max[0] - current.min[0]) + (added.max[0] - added.min[0])) * 0.5;
    return {{target[0] - source[0], target[1] - source[1], target[2] - source[2]}};
}

std::vector<DbObjectId> ModelSpaceEntities()
{
    DbObjectIdArray all;
    vyedDbGet(all);
    std::vector<DbObjectId> ids;
    ids.reserve(static_cast<size_t>(all.length()));
    for (int i = 0; i < all.length(); ++i)
        ids.push_back(all[i]);
    return ids;
}

Box3 EntitiesBox(LoadHost host, const std::vector<DbObjectId>& ids)
{
    Box3 box;
    for (const DbObjectId& id : ids) {
        QnDbExtents e;
        if (!id.isNull() && host.sink.entityBox(id, e) && e.isValidExtends()) {
            const QnGePoint lo = e.minPoint(), hi = e.maxPoint();
            const double a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
            box.add(a);
            box.add(b);
        }
    }
    return box;
}

void MoveEntities(const std::vector<DbObjectId>& ids, const std::array<double, 3>& t)
{
    const QnGeMatrix move = QnGeMatrix::translation(QnGeVector(t[0], t[1], t[2]));
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        entity->transformBy(move);
        entity->close();
    }
}

namespace {

// The box of the model before a load, measured only when the placement
// needs it (invalid when the database held no entity, which the result
// notes, or when it was not measured).
Box3 modelBefore(LoadHost host, LoadResult& result, bool measure)
{
    const std::vector<DbObjectId> earlier = ModelSpaceEntities();
    result.firstModel = earlier.empty();
    return measure ? EntitiesBox(host, earlier) : Box3();
}

// Measures the new entities against the model before them and, in modes 1
// and 2, moves them; without both boxes only when `withoutBoxes` lets the
// default box stand in.
void placeAdded(LoadHost host, int mode, const Box3& current, bool withoutBoxes, LoadResult& result)
{
    result.current = current;
    result.added = EntitiesBox(host, result.ids);
    if ((mode == 1 || mode == 2) && (withoutBoxes || (result.current.valid && result.added.valid)))
        MoveEntities(result.ids, PlacementTranslation(mode, result.current, result.added));
}

} // namespace

LoadResult BimLoadFile::LoadFile(LoadHost host, const std::wstring& path) const
{
    LoadResult result;
    // Every placement but none (mode 0) measures the model beside the new
    // entities.
    const Box3 current = modelBefore(host, result, m_nPlacementMode != 0);
    // The reader of the file's row; the project container stands in no row
    // of the dispatch.
    const FileFormat* format = FormatTable::Instance().find(path);
    if (!format || format->openAs == OpenAs::Project)
        result.error = L"不支持的文件格式。";
    else if (!format->reader)
        result.error = L"这种文件格式的读取程序尚未提供。";
    else if (!format->reader(host, path, result))
        result.ids.clear();
    if (!result.firstModel && m_nPlacementMode != 0 && !result.ids.empty()) {
        placeAdded(host, m_nPlacementMode, current, false, result);
        if (m_nPlacementMode != 1 && m_nPlacementMode != 2) {
            result.placeByHand = true;
            result.singlePoint = m_nPlacementMode == 3;
        }
    }
    return result;
}

std::wstring BimLoadFile::LoadFolder(const std::wstring& folder, int kind) const
{
    // Oblique-photography tiles (kind 0) need a host to read into.
    return kind == 1 ? BuildDeliveryFolderTree(folder) : std::wstring();
}

LoadResult BimLoadFile::LoadFolder(LoadHost host, const std::wstring& folder, int kind) const
{
    LoadResult result;
    if (kind == 1) {
        result.xml = BuildDeliveryFolderTree(folder);
        return result;
    }
    if (kind != 0) {
        result.error = L"不支持的文件夹类型。";
        return result;
    }
    const Box3 current = modelBefore(host, result, m_nPlacementMode == 2);
    if (!ImportTiles(host, folder, result)) {
        result.ids.clear();
        return result;
    }
    if (m_nPlacementMode == 2) {
        placeAdded(host, 2, current, true, result);
    } else if (m_nPlacementMode != 0) {
        host.context.message(m_nPlacementMode == 3 ? L"手动-单点-旋转-比例" : L"手动-两点",
                             L"模型定位方式");
    }
    return result;
}

} // namespace orvista
