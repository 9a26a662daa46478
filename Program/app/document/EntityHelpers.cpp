/*
 * Helpers that work on the working database's layers and entities by id: collecting them, reading
 * their properties and extents, and changing visibility, colour, transform, pictures and
 * materials. The usual pattern is to open the object by id, cast it to the kind needed, act and
 * close it again; bulk operations pass over ids that cannot be opened. Since helpers open objects
 * themselves, a caller closes its own pointer before handing the id to another one. Pictures take
 * two steps: a path and zoom are stored on the entity, and a later switch to render mode 4 reads
 * them, builds a material record and applies it.
 */
#include "EntityHelpers.h"

#include "VySelectionSets.h"

#include <DbHostApplicationServices.h>
#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <VyDbOpen.h>
#include <QnDbDictionary.h>
#include <QnDbXrecord.h>
#include <CDbGeoSlope.h>
#include <ColorScheme.h>
#include <VyMulSpTriMesh.h>
#include <VySpTriMesh.h>
#include <resbuf.h>
#include <QnDbTextureTypes.h>
#include <QnDbTextureUnit.h>
#include <QnImage.h>
#include <VyDbTextureTable.h>
#include <QnGePoint2d.h>
#include <QnGeContext.h>
#include <QnGeMatrix.h>
#include "GraphicsModule.h"

#include "GeoModelLoader.h"
#include "orvista/GeoImageMapping.h"

#include <vyplat/System.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include <cwchar>
#include <memory>

namespace {

// Visits every layer record (opened for read) with its id until the visitor
// answers false; false when the table cannot be opened.
template <class Visit> bool forEachLayer(Visit visit)
{
    // The table stays open for read during the whole walk, and each record during its visit, so a
    // visitor should collect ids and leave changes for afterwards. A record that cannot be opened
    // is still visited, as null. Stopping early also counts as success.
    VyDbDatabase* db = WorkingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return false;
    VyDbLayerTableIterator* raw = nullptr;
    if (table->newIterator(raw, true, true) != Ncad::eOk || !raw) {
        table->close();
        return false;
    }
    // The iterator is the caller's to delete, and the unique_ptr does so on return.
    std::unique_ptr<VyDbLayerTableIterator> it(raw);
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        DbObjectId id;
        it->getRecordId(id);
        VyDbLayerTableRecord* record = nullptr;
        if (it->getRecord(record, WqDb::kForRead) != Ncad::eOk)
            record = nullptr;
        const bool more = visit(id, record);
        if (record)
            record->close();
        if (!more)
            break;
    }
    table->close();
    return true;
}

} // namespace

// Appends without clearing, so a caller can gather several sets in one vector.
void CollectAllEntityIds(std::vector<DbObjectId>& ids)
{
    DbObjectIdArray all;
    vyedDbGet(all);
    ids.reserve(ids.size() + static_cast<size_t>(all.length()));
    for (int i = 0; i < all.length(); ++i)
        ids.push_back(all[i]);
}

namespace {

// Appends the model entities (opened for read) that the test accepts.
template <class Test> void collectEntitiesWhere(std::vector<DbObjectId>& ids, Test test)
{
    // The ids are gathered before the first open, so the walk does not depend on the selection
    // array, and one entity at a time is open. The test sees it open for read only and must not
    // keep the pointer.
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    for (const DbObjectId& id : all) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        if (test(*entity))
            ids.push_back(id);
        entity->close();
    }
}

} // namespace

void CollectVisibleEntityIds(std::vector<DbObjectId>& ids)
{
    collectEntitiesWhere(ids, [](const QnDbEntity& e) { return e.visibility() == WqDb::kVisible; });
}

DbObjectId GetOrCreateLayer(const CString& name)
{
    return GetOrCreateLayer(WorkingDatabase(), name);
}

// Replaces the contents of `ids`, unlike the entity collectors, which append. When the layer table
// cannot be opened the result is 0 and the vector is empty.
int CollectLayerIds(std::vector<DbObjectId>& ids)
{
    ids.clear();
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord*) {
        ids.push_back(id);
        return true;
    });
    return static_cast<int>(ids.size());
}

// The result is 0 when the layer table cannot be opened for write and 1 otherwise; it does not
// tell whether the layer's own record was changed.
int SetLayerOff(const DbObjectId& layer, bool off)
{
    VyDbDatabase* db = WorkingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForWrite) != Ncad::eOk || !table)
        return 0;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layer, WqDb::kForWrite) == Ncad::eOk && object) {
        if (VyDbLayerTableRecord* record = VyDbLayerTableRecord::cast(object))
            record->setIsOff(off);
        object->close();
    }
    table->close();
    return 1;
}

// A null id, a failed open or an object that is not a layer counts as off, so callers leave alone
// what sits on a layer they cannot read.
int IsLayerOff(const DbObjectId& layer)
{
    QnDbObject* object = nullptr;
    if (layer.isNull() || vydbOpenQnDbObject(object, layer, WqDb::kForRead) != Ncad::eOk || !object)
        return 1;
    const VyDbLayerTableRecord* record = VyDbLayerTableRecord::cast(object);
    const int off = record ? (record->isOff() ? 1 : 0) : 1;
    object->close();
    return off;
}

void SetEntitiesVisibility(const std::vector<DbObjectId>& ids, bool shown)
{
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        // Entities on a layer that is off keep their own flag, so when the layer comes back on
        // they have the visibility they had before.
        if (!IsLayerOff(entity->layerId())) {
            entity->setVisibility(shown ? WqDb::kVisible : WqDb::kInvisible, 1);
            // Slopes take the slope ramp again whenever they are shown or hidden.
            if (CDbGeoSlope* slope = CDbGeoSlope::cast(entity))
                slope->SetColors(Chromaven::GetColourbarByIndex(17));
        }
        entity->close();
    }
}

// Works in two passes. forEachLayer holds the table and the record open for read, while
// SetLayerOff opens both for write, so the changes wait until the walk is over. The two vectors
// run in parallel: geology[i] describes layers[i].
void SetLayersOffExceptGeology(bool off)
{
    std::vector<DbObjectId> layers;
    std::vector<bool> geology;
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord* record) {
        layers.push_back(id);
        // An unreadable or nameless record counts as not geology and is therefore switched with
        // the rest.
        geology.push_back(record && record->name() &&
                          std::wcscmp(record->name(), L"工程地质模型") == 0);
        return true;
    });
    for (size_t i = 0; i < layers.size(); ++i)
        if (!geology[i])
            SetLayerOff(layers[i], off);
}

std::vector<DbObjectId> FrameworkSelection()
{
    DbObjectIdArray set;
    vyedSSGet(set);
    std::vector<DbObjectId> ids;
    for (int i = 0; i < set.length(); ++i)
        ids.push_back(set[i]);
    return ids;
}

int IsAnyEntityHighlighted(const std::vector<DbObjectId>& ids)
{
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        const bool on = entity->isHighlight() != 0;
        // Closed before the early return, so a hit does not leave the entity open.
        entity->close();
        if (on)
            return 1;
    }
    return 0;
}

// Returns the default-constructed box when the id is null, the open fails or the entity reports no
// bounds; callers tell by isValidExtends.
QnDbExtents GetEntityExtents(const DbObjectId& id)
{
    QnDbExtents box;
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return box;
    QnDbExtents bounds;
    if (entity->bounds(bounds))
        box = bounds;
    entity->close();
    return box;
}

QnDbExtents GetEntitiesExtents(const std::vector<DbObjectId>& ids)
{
    QnDbExtents result;
    const QnGePoint origin(0, 0, 0), unit(1, 1, 1);
    for (size_t i = 0; i < ids.size(); ++i) {
        const QnDbExtents box = GetEntityExtents(ids[i]);
        // The first box starts the result as it is. Later boxes that are exactly (0,0,0) to
        // (1,1,1) are passed over: (2,2,2)-(5,5,5), then the unit box, then (4,4,4)-(9,9,9) gives
        // (2,2,2)-(9,9,9), with the origin not pulled in.
        if (i == 0)
            result = box;
        else if (!(box.minPoint() == origin && box.maxPoint() == unit))
            result.addExt(box);
    }
    return result;
}

// Covers hidden entities as well, in contrast to the box made from CollectVisibleEntityIds.
QnDbExtents GetModelExtents()
{
    std::vector<DbObjectId> ids;
    CollectAllEntityIds(ids);
    QnDbExtents box = GetEntitiesExtents(ids);
    return box.isValidExtends() ? box : QnDbExtents();
}

// Returns the open status when opening fails, eInvalidInput when it succeeds without an entity,
// and otherwise the status of the close. An entity that is not a VyDbEntity leaves the five
// strings as they came in, so success alone does not mean they were filled.
int GetEntityBaseProperties(const DbObjectId& id, CString& guid, CString& code, CString& name,
                            CString& showName, CString& typeCode)
{
    QnDbEntity* entity = nullptr;
    const Ncad::ErrorStatus open = vydbOpenQnDbEntity(entity, id, WqDb::kForRead);
    if (open != Ncad::eOk || !entity)
        return open != Ncad::eOk ? open : Ncad::eInvalidInput;
    if (const VyDbEntity* e = VyDbEntity::cast(entity))
        e->GetBaseProperties(guid, code, name, showName, typeCode);
    return entity->close();
}

CString GetEntityCode(const DbObjectId& id)
{
    CString guid, code, name, showName, typeCode;
    if (GetEntityBaseProperties(id, guid, code, name, showName, typeCode) != Ncad::eOk)
        return CString();
    return code;
}

CString GetEntityName(const DbObjectId& id)
{
    CString guid, code, name, showName, typeCode;
    if (GetEntityBaseProperties(id, guid, code, name, showName, typeCode) != Ncad::eOk)
        return CString();
    return name;
}

CString GetEntityExtPropertyValue(const DbObjectId& id, const CString& name)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return CString();
    CString found;
    if (const VyDbEntity* e = VyDbEntity::cast(entity)) {
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        e->GetExtProperties(groups, keys, values);
        bool done = false;
        // Groups are searched in order and the first key that matches ends the search, even when
        // it has no value beside it; the result is then empty and a same-named key in a later
        // group is not tried.
        for (size_t g = 0; g < keys.size() && !done; ++g)
            for (size_t k = 0; k < keys[g].size() && !done; ++k)
                if (keys[g][k] == name) {
                    if (g < values.size() && k < values[g].size())
                        found = values[g][k];
                    done = true;
                }
    }
    entity->close();
    return found;
}

QnGeMatrix MakeTransformMatrix(const QnGeVector& translation, double angle, const QnGeVector& axis,
                               const QnGePoint& rotationCentre, double scale,
                               const QnGePoint& scalingCentre)
{
    QnGeMatrix r, s, t;
    r.setToRotation(angle, axis, rotationCentre);
    s.setToScaling(scale, scalingCentre);
    t.setToTranslation(translation);
    // The order of the factors is part of the result: rotation and scaling have their own centres
    // and matrix products do not commute, so swapping factors can move the entity.
    return r * s * t;
}

QnGeMatrix MatrixFromRows(const std::array<double, 16>& rows)
{
    // An outside array carries its translation in elements 12-14 whatever
    // the layout: the rows go in as columns.
    double columns[16];
    // Transposes the array: rows[12], the X shift, is r = 3, c = 0 and goes to columns[3];
    // rows[13] goes to columns[7] and rows[14] to columns[11]. The diagonal stays where it is.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            columns[4 * c + r] = rows[size_t(4 * r + c)];
    return QnGeMatrix(columns, 16, QnGeContext::gMatrixForm);
}

// The matrix is applied on top of the present position, so calling this twice moves the entities
// twice.
void TransformEntities(const std::vector<DbObjectId>& ids, const QnGeMatrix& matrix)
{
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        entity->transformBy(matrix);
        entity->close();
    }
}

// Erases the entities and keeps the layer itself. An unknown layer name does nothing.
void EraseEntitiesOnLayer(const CString& layerName)
{
    const DbObjectId layer = FindLayerByName(layerName);
    if (layer.isNull())
        return;
    std::vector<DbObjectId> ids;
    CollectEntityIdsOnLayer(ids, layer);
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        entity->erase(true);
        entity->close();
    }
}

namespace {

// Runs `apply` on the entity and, for a multi-mesh, on each of its parts.
template <class Apply> void onEntityAndParts(QnDbEntity* entity, Apply apply)
{
    // The caller owns the open entity and has to hold it open for write; nothing is opened or
    // closed here. A null entity is accepted and ignored.
    if (!entity)
        return;
    apply(entity);
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity))
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                apply(part);
}

} // namespace

void SetEntityTransparency(QnDbEntity* entity, unsigned value)
{
    // Values above 90 are refused as a whole, not clamped: 90 is set, 91 changes nothing. A
    // negative number passed by a caller turns into a huge unsigned one and is refused too, which
    // also keeps the narrowing below lossless.
    if (value > 90)
        return;
    const unsigned short v = static_cast<unsigned short>(value);
    onEntityAndParts(entity, [v](QnDbEntity* e) { e->setTransparency(v, 1); });
}

void SetEntityColor(QnDbEntity* entity, unsigned long rgb)
{
    onEntityAndParts(entity, [rgb](QnDbEntity* e) {
        if (VyDbEntity* v = VyDbEntity::cast(e))
            v->SetEntColor(rgb);
    });
}

// Switches the mesh or each part of a multi-mesh; other kinds of entity are only opened and
// closed. Every part passes its own colour back in, so differently coloured parts keep their
// colours.
void SwitchEntityRenderMode(const DbObjectId& id, int mode, const std::vector<double>& values,
                            const DbObjectId& material)
{
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return;
    WqArray<double> list;
    for (double v : values)
        list.append(v);
    const auto render = static_cast<RenderEntityMode>(mode);
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity)) {
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                part->SwitchMode(render, list, material, part->GetEntColor());
        // The switch went to the parts, so the container is told separately that it is being
        // written.
        multi->assertWriteEnabled();
    } else if (VySpTriMesh* mesh = VySpTriMesh::cast(entity)) {
        mesh->SwitchMode(render, list, material, mesh->GetEntColor());
    }
    entity->close();
}

void ApplyRenderModeToEntities(const std::vector<DbObjectId>& ids, int mode, int imageKind)
{
    // A copy, so a change to the caller's vector during the loop cannot disturb the iteration.
    const std::vector<DbObjectId> list(ids);
    for (const DbObjectId& id : list) {
        // Only mode 4 needs a picture; the other modes are switched with no values and no
        // material.
        if (mode != 4) {
            SwitchEntityRenderMode(id, mode, {}, DbObjectId());
            continue;
        }
        QnDbEntity* entity = nullptr;
        if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        CString path;
        double zoom = 0;
        // Kind 2 takes the texture picture, anything else the photo. An entity that is not a
        // VyDbEntity leaves the path empty and is skipped below.
        if (const VyDbEntity* e = VyDbEntity::cast(entity))
            imageKind == 2 ? e->GetTextureProperties(path, zoom)
                           : e->GetPhotoProperties(path, zoom);
        // Opened for read just to fetch the path, and closed before SwitchEntityRenderMode opens
        // the same entity for write.
        entity->close();
        if (path.IsEmpty())
            continue;
        // A picture whose file is gone would leave the entity white and
        // bare: it keeps its look instead.
        const DbObjectId material = CreateMaterialTexture(4, path, zoom > 0 ? zoom : 1.0);
        if (!material.isNull())
            SwitchEntityRenderMode(id, 4, {}, material);
    }
}

void RecalcEntityNormals(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return;
    // The pointer's type is only a test here: entities outside the VyDbEntity family are left
    // alone. Without a graphics control the normals are not recalculated, but the entity is still
    // flagged for regeneration.
    if (VyDbEntity::cast(entity)) {
        entity->SetRegenButNoAllCreateGeometry(true);
        if (lumevar::ViewControl* control = graphicsControl())
            control->recalcNormals(entity->gsNode());
        entity->assertWriteEnabled();
    }
    entity->close();
}

namespace {

// Stores path and zoom on the entity and makes no material, so the render mode has to be switched
// separately. `texture` picks which of the two picture slots is written; the path is not checked
// here.
void setEntityPicture(const DbObjectId& id, const CString& imagePath, double zoom, bool texture)
{
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return;
    if (VyDbEntity* e = VyDbEntity::cast(entity)) {
        const unsigned long white = 0xFFFFFF;
        e->setColor(white, 1);
        texture ? e->SetTextureProperties(imagePath, zoom) : e->SetPhotoProperties(imagePath, zoom);
    }
    entity->close();
}

} // namespace

void SetEntityTextureImage(const DbObjectId& id, const CString& imagePath, double zoom)
{
    setEntityPicture(id, imagePath, zoom, true);
}

void SetEntityPhotoImage(const DbObjectId& id, const CString& imagePath, double zoom)
{
    setEntityPicture(id, imagePath, zoom, false);
}

namespace {

// Makes a separate copy because the buffer chain owns its strings and releases them along with
// itself. Building the wstring from a C string stops at the first null, so size() + 1 is exactly
// what wcscpy writes.
wchar_t* copyText(const CString& text)
{
    const std::wstring s(text.GetString());
    auto* copy = new wchar_t[s.size() + 1];
    std::wcscpy(copy, s.c_str());
    return copy;
}

} // namespace

int SetNamedObjectText(const CString& text, const CString& group, const CString& key)
{
    SetNamedObjectText(WorkingDatabase(), text, group, key);
    return 1;
}

// A null database stands for the working one.
CString GetNamedObjectText(const CString& group, const CString& key, VyDbDatabase* database)
{
    return GetNamedObjectText(database ? database : WorkingDatabase(), group, key);
}

// Adds one text item at the end of the application's chain. The first call stores the application
// name followed by the text; the next one gives name, first text, second text. Returns 1 only if
// the object accepted the new chain.
int AppendEntityXDataText(const DbObjectId& id, const CString& application, const CString& text)
{
    QnDbObject* object = nullptr;
    if (id.isNull() || vydbOpenQnDbObject(object, id, WqDb::kForWrite) != Ncad::eOk || !object)
        return 0;
    // The object's own buffers: a successful store detaches them, and then
    // they are ours to free; a refused one leaves them in place.
    resbuf* stored = object->xData(application.GetString());
    resbuf* chain = nullptr;
    if (stored) {
        // Extended as a copy, so the object's present data stays intact if the store is refused.
        chain = vyCopyRbChain(stored);
    } else {
        // With no data yet, the application is registered before anything is stored under its
        // name, and the chain starts with that name.
        acdbRegApp(application.GetString());
        chain = acutNewRb(kResbufText);
        chain->value.text = copyText(application);
    }
    resbuf* tail = chain;
    while (tail && tail->next)
        tail = tail->next;
    resbuf* added = acutNewRb(kResbufText);
    added->value.text = copyText(text);
    if (tail)
        tail->next = added;
    else
        chain = added;
    object->upgradeOpen();
    const bool kept = object->setXData(chain) == Ncad::eOk;
    // Only after a successful store do the old buffers belong to this function; releasing them
    // after a refusal would free data the object still uses.
    if (kept && stored)
        acutRelRb(stored);
    acutRelRb(chain);
    object->close();
    return kept ? 1 : 0;
}

// The result tells whether the application has data at all, so true can come with an empty text.
bool GetEntityXDataText(const DbObjectId& id, const CString& application, CString& text)
{
    text = CString();
    QnDbObject* object = nullptr;
    if (id.isNull() || vydbOpenQnDbObject(object, id, WqDb::kForRead) != Ncad::eOk || !object)
        return false;
    const resbuf* chain = object->xData(application.GetString());
    // Text items overwrite one another, so the last appended wins; the other
    // codes below 1010 carry no value here and read as "".
    for (const resbuf* p = chain; p; p = p->next) {
        // Text "a" then text "b" gives "b"; a following non-text item with a code below 1010 makes
        // it empty again, while one of 1010 or above leaves "b" standing.
        if (p->type == kResbufText)
            text = p->value.text ? CString(p->value.text) : CString();
        else if (p->type < 1010)
            text = CString();
    }
    object->close();
    return chain != nullptr;
}

CString GetEntityDocumentLink(const DbObjectId& id)
{
    CString text;
    GetEntityXDataText(id, CString(L"DocumentLink"), text);
    return text;
}

void BuildRockGradeColorMap(std::map<std::wstring, unsigned long>& grades)
{
    std::map<CString, unsigned long> colours;
    BuildRockGradeColorMap(WorkingDatabase(), colours);
    // Cleared so that grades from an earlier call do not survive; emplace would not replace them.
    grades.clear();
    for (const auto& grade : colours)
        grades.emplace(std::wstring(grade.first.GetString()), grade.second);
}

// Builds a material record with one texture unit for the picture and returns its id. The path is
// trimmed of trailing blanks and checked first, so an empty or missing file returns a null id
// before any table is opened.
DbObjectId CreateMaterialTexture(int mode, const CString& imagePath, double zoom)
{
    std::wstring path(imagePath.GetString());
    while (!path.empty() && std::iswspace(path.back()))
        path.pop_back();
    if (path.empty() || !vyplat::pathExists(path))
        return DbObjectId();
    VyDbDatabase* db = WorkingDatabase();
    VyDbMaterialTextureTable* materials = nullptr;
    if (!db || db->getSymbolTable(materials, WqDb::kForWrite) != Ncad::eOk || !materials)
        return DbObjectId();
    // The texture table is optional: without it the material is still made, and its unit is loaded
    // with a null image id.
    VyDbTextureTable* textures = nullptr;
    if (db->getSymbolTable(textures, WqDb::kForWrite) != Ncad::eOk)
        textures = nullptr;
    auto* record = new VyDbMaterialTextureTableRecord;
    const std::wstring name =
        std::to_wstring(db->incIdCount()) + L"_VyDbMaterialTextureTableRecord";
    record->setName(name.c_str());
    DbObjectId id;
    if (materials->add(id, record) != Ncad::eOk) {
        // The table did not take the record, so it is still ours to delete. After a successful add
        // it must not be deleted here.
        delete record;
        materials->close();
        if (textures)
            textures->close();
        return DbObjectId();
    }
    record->TriMeshTyp(TriMeshType(mode));
    DbObjectId imageId;
    if (textures) {
        auto* image = new QnImage;
        image->SetImagePath(path.c_str());
        image->InitData();
        const Ncad::ErrorStatus added = textures->add(image, imageId);
        if (added != Ncad::eOk && added != Ncad::eDuplicateImage)
            delete image;
    }
    QnDbTextureUnit* unit = record->getTextureUnit(0);
    if (unit) {
        unit->LoadTexture(imageId);
    } else {
        unit = new QnDbTextureUnit;
        unit->LoadTexture(imageId);
        // A new unit is set to repeat in both directions, so coordinates beyond 0 to 1 tile the
        // picture.
        RepeatStruct repeat;
        repeat.repeatS = 1;
        repeat.repeatT = 1;
        repeat.flag = true;
        unit->SetRepeatStruct(repeat);
        if (record->appendDbTextureUnit(unit) != Ncad::eOk) {
            // The record refused the unit, so it is freed, and the null keeps the zoom step below
            // from touching it.
            delete unit;
            unit = nullptr;
        }
    }
    if (unit && zoom > 0)
        unit->Zoom(vec2d{zoom, zoom});
    if (textures)
        textures->close();
    materials->close();
    return id;
}

// Expects an entity the caller has open for write. A null id takes the material off.
void SetMeshMaterial(QnDbEntity* entity, const DbObjectId& material)
{
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity)) {
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                part->MaterialTextureTableRecordId(material);
        // Called once after the loop, when all parts have their material.
        multi->UpdateGeomData();
    } else if (VySpTriMesh* mesh = VySpTriMesh::cast(entity)) {
        mesh->MaterialTextureTableRecordId(material);
    }
}

// Returns true only for mode 5 on a single mesh. The other cases set the material through
// SetMeshMaterial and return false, and there an empty or missing picture gives a null id, which
// clears the material.
bool ApplyImageTexture(int mode, const DbObjectId& id, const CString& imagePath)
{
    const DbObjectId material = CreateMaterialTexture(mode, imagePath, 0.1);
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return false;
    bool draped = false;
    VySpTriMesh* mesh = VySpTriMesh::cast(entity);
    if (!mesh || mode != 5) {
        SetMeshMaterial(entity, material);
    } else if (imagePath.IsEmpty()) {
        // No picture in mode 5 means removing the material, which counts as handled.
        mesh->MaterialTextureTableRecordId(DbObjectId());
        draped = true;
    } else {
        CString path = imagePath;
        mesh->ResetImagePath(path, 40.0);
        // The picture's reference points from its side-car file; the
        // mesh keeps its coordinates when they cannot place it.
        orvista::GeoImageReference ref;
        if (orvista::ReadGeoImageReference(
                orvista::GeoImageSideCarPath(std::wstring(imagePath.GetString())), ref) &&
            orvista::GeoImageReferenceUsable(ref)) {
            // The points are moved by the entity's matrix before they are compared with the
            // reference, because the mesh stores them in its own coordinates. Height is set to 0
            // first, since only X and Y are used.
            const QnGeMatrix shape = mesh->GetVyDbShapeEntityMartix();
            std::vector<std::array<double, 2>> points;
            double lo = 0, hi = 0;
            for (int i = 0; i < mesh->GetPoint3dCount(); ++i) {
                const QnGePoint* p = mesh->PointByIndex(i);
                // A null point still yields an entry, so positions in `points` match the mesh's
                // point numbers.
                QnGePoint q = p ? QnGePoint(p->x, p->y, 0.0) : QnGePoint();
                q.transformBy(shape);
                points.push_back({q.x, q.y});
                // The first point sets both limits, so the starting 0 does not count: X values 10,
                // 25 and 18 give 10 and 25, a width of 15.
                lo = points.size() == 1 ? q.x : std::min(lo, q.x);
                hi = points.size() == 1 ? q.x : std::max(hi, q.x);
            }
            const auto coords = orvista::ComputeGeoImageTexCoords(ref, points, hi - lo);
            // An empty result leaves the mesh's present coordinates in place instead of
            // overwriting them with nothing.
            if (!coords.empty()) {
                WqArray<QnGePoint2d> uv;
                for (const auto& c : coords)
                    uv.append(QnGePoint2d(c[0], c[1]));
                mesh->SetCoords(uv);
            }
        }
        draped = true;
    }
    entity->close();
    return draped;
}
