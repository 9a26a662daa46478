/*
 * Reads and changes the entities, layers, extended data and material records of the working
 * database, addressed by id. The usual path is to open an object through an Opened holder, cast it
 * to the class that offers the wanted feature, act on it and let the holder close it. Batch
 * functions gather ids before they open or change the objects, so a walk and a change do not
 * overlap. Pictures take two steps: CreateMaterialTexture makes a record and returns its id, and
 * the mesh functions then assign that id to a mesh or to the parts of a multi-mesh. An object open
 * for read has to be closed before another function here opens it for write.
 */
#include "EntityHelpers.h"

#include "VySelectionSets.h"

#include <DbHostApplicationServices.h>
#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbEntityTexture.h>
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

#include "ModelSink.h"
#include "OpenedObject.h"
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
    VyDbDatabase* db = WorkingDatabase();
    VyDbLayerTable* opened = nullptr;
    if (!db || db->getLayerTable(opened, WqDb::kForRead) != Ncad::eOk || !opened)
        return false;
    const Opened<VyDbLayerTable> table(opened);
    VyDbLayerTableIterator* raw = nullptr;
    if (table->newIterator(raw, true, true) != Ncad::eOk || !raw)
        return false;
    std::unique_ptr<VyDbLayerTableIterator> it(raw);
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        DbObjectId id;
        it->getRecordId(id);
        VyDbLayerTableRecord* read = nullptr;
        // A record that does not open is still visited, with a null pointer, so that its id is not
        // lost. Visitors that read the record must test it first.
        if (it->getRecord(read, WqDb::kForRead) != Ncad::eOk)
            read = nullptr;
        const Opened<VyDbLayerTableRecord> record(read);
        if (!visit(id, record.get()))
            break;
    }
    // True also after a visitor stopped early: the result tells only whether the table could be
    // walked.
    return true;
}

} // namespace

void CollectAllEntityIds(std::vector<DbObjectId>& ids)
{
    DbObjectIdArray all;
    vyedDbGet(all);
    // The new ids go behind those already in the list, whereas CollectLayerIds empties its list
    // first.
    ids.reserve(ids.size() + static_cast<size_t>(all.length()));
    for (int i = 0; i < all.length(); ++i)
        ids.push_back(all[i]);
}

namespace {

// Appends the model entities (opened for read) that the test accepts.
template <class Test> void collectEntitiesWhere(std::vector<DbObjectId>& ids, Test test)
{
    // The candidates go into a list of their own, so ids the caller already had are neither tested
    // nor dropped. One entity is open at a time, and one that does not open is left out.
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    for (const DbObjectId& id : all)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
            entity && test(*entity))
            ids.push_back(id);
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

int CollectLayerIds(std::vector<DbObjectId>& ids)
{
    ids.clear();
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord*) {
        ids.push_back(id);
        return true;
    });
    return static_cast<int>(ids.size());
}

int SetLayerOff(const DbObjectId& layer, bool off)
{
    VyDbDatabase* db = WorkingDatabase();
    VyDbLayerTable* opened = nullptr;
    if (!db || db->getLayerTable(opened, WqDb::kForWrite) != Ncad::eOk || !opened)
        return 0;
    const Opened<VyDbLayerTable> table(opened);
    if (const Opened<QnDbObject> object = OpenObject(layer, WqDb::kForWrite))
        if (VyDbLayerTableRecord* record = VyDbLayerTableRecord::cast(object.get()))
            record->setIsOff(off);
    return 1;
}

// An unreadable layer counts as off, which makes SetEntitiesVisibility leave the entities on it
// alone.
int IsLayerOff(const DbObjectId& layer)
{
    const Opened<QnDbObject> object = OpenObject(layer, WqDb::kForRead);
    const VyDbLayerTableRecord* record =
        object ? VyDbLayerTableRecord::cast(object.get()) : nullptr;
    return record ? (record->isOff() ? 1 : 0) : 1;
}

void SetEntitiesVisibility(const std::vector<DbObjectId>& ids, bool shown)
{
    for (const DbObjectId& id : ids) {
        const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite);
        // The layer's state wins over the request: an entity on a switched-off layer keeps its own
        // visibility flag unchanged.
        if (!entity || IsLayerOff(entity->layerId()))
            continue;
        entity->setVisibility(shown ? WqDb::kVisible : WqDb::kInvisible, 1);
        // Slopes take the slope ramp again whenever they are shown or hidden.
        if (CDbGeoSlope* slope = CDbGeoSlope::cast(entity.get()))
            slope->SetColors(Chromaven::GetColourbarByIndex(17));
    }
}

void SetLayersOffExceptGeology(bool off)
{
    // The two lists run in step, geology[i] belonging to layers[i]. The switching waits until the
    // walk is over, because forEachLayer holds the layer table open for read while SetLayerOff
    // opens it for write.
    std::vector<DbObjectId> layers;
    std::vector<bool> geology;
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord* record) {
        layers.push_back(id);
        // A record that cannot be read or has no name counts as not geology, so its layer is
        // switched with the others.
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
    // Stops at the first highlighted entity; ids that do not open count as not highlighted.
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
            entity && entity->isHighlight() != 0)
            return 1;
    return 0;
}

QnDbExtents GetEntityExtents(const DbObjectId& id)
{
    QnDbExtents box;
    const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
    if (!entity)
        return box;
    // The bounds go into a box of their own, so a failed call cannot leave partial values in the
    // result.
    QnDbExtents bounds;
    if (entity->bounds(bounds))
        box = bounds;
    return box;
}

QnDbExtents GetEntitiesExtents(const std::vector<DbObjectId>& ids)
{
    QnDbExtents result;
    const QnGePoint origin(0, 0, 0), unit(1, 1, 1);
    for (size_t i = 0; i < ids.size(); ++i) {
        const QnDbExtents box = GetEntityExtents(ids[i]);
        // With boxes (5,5,5)-(9,9,9), (0,0,0)-(1,1,1) and (8,8,8)-(12,12,12) the result is
        // (5,5,5)-(12,12,12). Merging the middle one would have pulled the minimum down to the
        // origin.
        if (i == 0)
            result = box;
        else if (!(box.minPoint() == origin && box.maxPoint() == unit))
            result.addExt(box);
    }
    return result;
}

QnDbExtents GetModelExtents()
{
    std::vector<DbObjectId> ids;
    CollectAllEntityIds(ids);
    QnDbExtents box = GetEntitiesExtents(ids);
    return box.isValidExtends() ? box : QnDbExtents();
}

int GetEntityBaseProperties(const DbObjectId& id, CString& guid, CString& code, CString& name,
                            CString& showName, CString& typeCode)
{
    Ncad::ErrorStatus open = Ncad::eOk;
    Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead, &open);
    // An open that reports eOk yet yields no entity becomes eInvalidInput, so callers never take a
    // missing entity for success.
    if (!entity)
        return open != Ncad::eOk ? open : Ncad::eInvalidInput;
    // An entity of another class leaves the five texts as the caller passed them and can still
    // return eOk. The two getters below start from empty strings and so return "" for it.
    if (const VyDbEntity* e = VyDbEntity::cast(entity.get()))
        e->GetBaseProperties(guid, code, name, showName, typeCode);
    return entity.close();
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
    const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
    if (!entity)
        return CString();
    CString found;
    if (const VyDbEntity* e = VyDbEntity::cast(entity.get())) {
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        e->GetExtProperties(groups, keys, values);
        // One flag ends both loops, so a later group with the same property name cannot replace
        // the first match.
        bool done = false;
        for (size_t g = 0; g < keys.size() && !done; ++g)
            for (size_t k = 0; k < keys[g].size() && !done; ++k)
                if (keys[g][k] == name) {
                    // The lists may differ in length. A matching name without a value still ends
                    // the search, and the result is "".
                    if (g < values.size() && k < values[g].size())
                        found = values[g][k];
                    done = true;
                }
    }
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
    // The order matters: with a quarter turn about z, scale 2 and both centres at the origin,
    // (1,0,0) turns to (0,1,0), scales to (0,2,0) and, moved by (10,0,0), ends at (10,2,0). The
    // translation itself is not scaled.
    return r * s * t;
}

QnGeMatrix MatrixFromRows(const std::array<double, 16>& rows)
{
    // An outside array carries its translation in elements 12-14 whatever
    // the layout: the rows go in as columns.
    double columns[16];
    // The translation sits in rows[3], rows[7] and rows[11]; with c = 3 these land in columns[12],
    // columns[13] and columns[14].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            columns[4 * c + r] = rows[size_t(4 * r + c)];
    return QnGeMatrix(columns, 16, QnGeContext::gMatrixForm);
}

void TransformEntities(const std::vector<DbObjectId>& ids, const QnGeMatrix& matrix)
{
    // An id listed twice is transformed twice, so the list should hold no duplicates.
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite))
            entity->transformBy(matrix);
}

void EraseEntitiesOnLayer(const CString& layerName)
{
    const DbObjectId layer = FindLayerByName(layerName);
    if (layer.isNull())
        return;
    // The ids are collected in full before the first erase, so the search does not run over
    // entities that are being erased. The layer itself stays.
    std::vector<DbObjectId> ids;
    CollectEntityIdsOnLayer(ids, layer);
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite))
            entity->erase(true);
}

namespace {

// Runs `apply` on the entity and, for a multi-mesh, on each of its parts.
template <class Apply> void onEntityAndParts(QnDbEntity* entity, Apply apply)
{
    if (!entity)
        return;
    // The entity comes first, then its parts. The parts are not opened by id: they are reached
    // through the multi-mesh, which the caller must already hold open for write.
    apply(entity);
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity))
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                apply(part);
}

} // namespace

void SetEntityTransparency(QnDbEntity* entity, unsigned value)
{
    // Too large a value is refused, not clamped: 95 leaves the present transparency, while 90 is
    // still applied. The limit also ensures that the narrowing to unsigned short loses nothing.
    if (value > 90)
        return;
    const unsigned short v = static_cast<unsigned short>(value);
    onEntityAndParts(entity, [v](QnDbEntity* e) { e->setTransparency(v, 1); });
}

void SetEntityColor(QnDbEntity* entity, unsigned long rgb)
{
    onEntityAndParts(entity, [rgb](QnDbEntity* e) {
        // The cast is made for the entity and for each part separately, so one that is not a
        // VyDbEntity is skipped without stopping the rest.
        if (VyDbEntity* v = VyDbEntity::cast(e))
            v->SetEntColor(rgb);
    });
}

void SwitchEntityRenderMode(const DbObjectId& id, int mode, const std::vector<double>& values,
                            const DbObjectId& material)
{
    const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite);
    if (!entity)
        return;
    WqArray<double> list;
    for (double v : values)
        list.append(v);
    const auto render = static_cast<RenderEntityMode>(mode);
    // Parts of a multi-mesh share the values and the material, but each passes its own colour, so
    // differently coloured parts stay distinct.
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity.get())) {
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                part->SwitchMode(render, list, material, part->GetEntColor());
        multi->assertWriteEnabled();
    } else if (VySpTriMesh* mesh = VySpTriMesh::cast(entity.get())) {
        mesh->SwitchMode(render, list, material, mesh->GetEntColor());
    }
}

void ApplyRenderModeToEntities(const std::vector<DbObjectId>& ids, int mode, int imageKind)
{
    // Works on a copy, so the loop does not depend on the caller's list staying unchanged while
    // entities are switched.
    const std::vector<DbObjectId> list(ids);
    for (const DbObjectId& id : list) {
        // Only mode 4 needs something read from the entity first; the other modes go straight to
        // the switch, which passes over ids that do not open.
        if (mode != 4) {
            SwitchEntityRenderMode(id, mode, {}, DbObjectId());
            continue;
        }
        Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
        if (!entity)
            continue;
        CString path;
        double zoom = 0;
        // Kind 2 reads the texture, any other kind the photo. An entity that is not a VyDbEntity
        // leaves the path empty and is skipped below.
        if (const VyDbEntity* e = VyDbEntity::cast(entity.get()))
            imageKind == 2 ? e->GetTextureProperties(path, zoom)
                           : e->GetPhotoProperties(path, zoom);
        // Closed before the render mode opens it for write.
        entity.close();
        if (path.IsEmpty())
            continue;
        // A picture whose file is gone would leave the entity white and
        // bare: it keeps its look instead.
        const DbObjectId material = CreateMaterialTexture(4, path, zoom > 0 ? zoom : 1.0);
        // The record is made anew for each entity, so two entities showing the same file get a
        // record each, with their own zoom.
        if (!material.isNull())
            SwitchEntityRenderMode(id, 4, {}, material);
    }
}

namespace {

// Stores only the path, the zoom and the white colour. The render mode is not switched here;
// ApplyRenderModeToEntities with mode 4 later reads these values back and shows the picture.
void setEntityPicture(const DbObjectId& id, const CString& imagePath, double zoom, bool texture)
{
    const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite);
    if (VyDbEntity* e = entity ? VyDbEntity::cast(entity.get()) : nullptr) {
        const unsigned long white = 0xFFFFFF;
        e->setColor(white, 1);
        texture ? e->SetTextureProperties(imagePath, zoom) : e->SetPhotoProperties(imagePath, zoom);
    }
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

wchar_t* copyText(const CString& text)
{
    const std::wstring s(text.GetString());
    // One more than the length, for the closing zero: "abc" takes four characters. The buffer
    // belongs to the resbuf it is put into.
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

CString GetNamedObjectText(const CString& group, const CString& key, VyDbDatabase* database)
{
    return GetNamedObjectText(database ? database : WorkingDatabase(), group, key);
}

// Extends a copy of the stored chain and writes the whole chain back. Under "DocumentLink", adding
// "a.pdf" and then "b.pdf" gives the items DocumentLink, a.pdf, b.pdf, and GetEntityXDataText then
// reads "b.pdf".
int AppendEntityXDataText(const DbObjectId& id, const CString& application, const CString& text)
{
    const Opened<QnDbObject> object = OpenObject(id, WqDb::kForWrite);
    if (!object)
        return 0;
    // The object's own buffers: a successful store detaches them, and then
    // they are ours to free; a refused one leaves them in place.
    resbuf* stored = object->xData(application.GetString());
    resbuf* chain = nullptr;
    if (stored) {
        chain = vyCopyRbChain(stored);
    } else {
        // The application name has to be registered before data can be stored under it. An
        // existing chain shows that this was already done.
        acdbRegApp(application.GetString());
        chain = acutNewRb(kResbufText);
        chain->value.text = copyText(application);
    }
    // Finds the last item, since the new text must follow the earlier ones. An empty copy leaves
    // tail null, and the added item becomes the chain itself.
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
    if (kept && stored)
        acutRelRb(stored);
    // The chain built here, with the added item linked in, is released whether or not it was
    // stored.
    acutRelRb(chain);
    return kept ? 1 : 0;
}

bool GetEntityXDataText(const DbObjectId& id, const CString& application, CString& text)
{
    // Emptied first, so a false result never comes with a text left over from the caller.
    text = CString();
    const Opened<QnDbObject> object = OpenObject(id, WqDb::kForRead);
    if (!object)
        return false;
    const resbuf* chain = object->xData(application.GetString());
    // Text items overwrite one another, so the last appended wins; the other
    // codes below 1010 carry no value here and read as "".
    for (const resbuf* p = chain; p; p = p->next) {
        // Items with codes from 1010 upwards pass both tests and leave the text found so far in
        // place.
        if (p->type == kResbufText)
            text = p->value.text ? CString(p->value.text) : CString();
        else if (p->type < 1010)
            text = CString();
    }
    return chain != nullptr;
}

CString GetEntityDocumentLink(const DbObjectId& id)
{
    CString text;
    // The result can be ignored, because the text is "" whenever the call returns false.
    GetEntityXDataText(id, CString(L"DocumentLink"), text);
    return text;
}

DbObjectId CreateMaterialTexture(int mode, const CString& imagePath, double zoom)
{
    std::wstring path(imagePath.GetString());
    // Blanks at the end would make an existing file look missing: "roof.png  " is looked up as
    // "roof.png". Blanks at the start are kept.
    while (!path.empty() && std::iswspace(path.back()))
        path.pop_back();
    // Checked before a table is opened, so a missing picture leaves no record behind and nothing
    // to close.
    if (path.empty() || !vyplat::pathExists(path))
        return DbObjectId();
    VyDbDatabase* db = WorkingDatabase();
    VyDbMaterialTextureTable* materials = nullptr;
    if (!db || db->getSymbolTable(materials, WqDb::kForWrite) != Ncad::eOk || !materials)
        return DbObjectId();
    VyDbTextureTable* textures = nullptr;
    // The texture table is optional: without it the record is still made, but its unit loads a
    // null image id.
    if (db->getSymbolTable(textures, WqDb::kForWrite) != Ncad::eOk)
        textures = nullptr;
    Opened<VyDbMaterialTextureTableRecord> record(vydbAddMaterialTextureRecord(db, materials));
    if (!record) {
        // The two tables are plain pointers, not holders, so each way out from here on has to
        // close them by hand.
        materials->close();
        if (textures)
            textures->close();
        return DbObjectId();
    }
    // Taken while the record is open, because it is returned after the record has been closed.
    const DbObjectId id = record->objectId();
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
    // The record may already have a unit 0, which is then reused; otherwise one is built that
    // repeats the picture in both directions.
    QnDbTextureUnit* unit = record->getTextureUnit(0);
    if (unit) {
        unit->LoadTexture(imageId);
    } else {
        unit = new QnDbTextureUnit;
        unit->LoadTexture(imageId);
        RepeatStruct repeat;
        repeat.repeatS = 1;
        repeat.repeatT = 1;
        repeat.flag = true;
        unit->SetRepeatStruct(repeat);
        // A refused unit still belongs to this function and is deleted. Setting the pointer to
        // null keeps the zoom step below from touching it.
        if (record->appendDbTextureUnit(unit) != Ncad::eOk) {
            delete unit;
            unit = nullptr;
        }
    }
    // A zoom of zero or less leaves the unit's scale as it is.
    if (unit && zoom > 0)
        unit->Zoom(vec2d{zoom, zoom});
    record.close();
    if (textures)
        textures->close();
    materials->close();
    return id;
}

void SetMeshMaterial(QnDbEntity* entity, const DbObjectId& material)
{
    if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity)) {
        for (int i = 0; i < multi->GetSubNum(); ++i)
            if (VySpTriMesh* part = multi->GetSubMesh(i))
                part->MaterialTextureTableRecordId(material);
        // Called once after the loop, so the geometry is rebuilt with the new material on all the
        // parts.
        multi->UpdateGeomData();
    } else if (VySpTriMesh* mesh = VySpTriMesh::cast(entity)) {
        mesh->MaterialTextureTableRecordId(material);
    }
}

bool ApplyImageTexture(int mode, const DbObjectId& id, const CString& imagePath)
{
    // An empty path or a missing file gives a null id. In modes other than 5 that id is still
    // assigned, which takes the present picture off.
    const DbObjectId material = CreateMaterialTexture(mode, imagePath, 0.1);
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return false;
    bool draped = false;
    VySpTriMesh* mesh = VySpTriMesh::cast(entity);
    // Mode 5 drapes only a single triangle mesh. A multi-mesh asked for mode 5 gets the plain
    // material like the other modes, and the result is false.
    if (!mesh || mode != 5) {
        SetMeshMaterial(entity, material);
    } else if (imagePath.IsEmpty()) {
        mesh->MaterialTextureTableRecordId(DbObjectId());
        // Taking the picture off counts as success for the draped case, so the result is true.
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
            // The shape matrix carries the mesh's own points into the system in which they are
            // compared with the reference points.
            const QnGeMatrix shape = mesh->GetVyDbShapeEntityMartix();
            std::vector<std::array<double, 2>> points;
            double lo = 0, hi = 0;
            for (int i = 0; i < mesh->GetPoint3dCount(); ++i) {
                const QnGePoint* p = mesh->PointByIndex(i);
                // Height plays no part, so z is set to 0 before the transform. A null point stands
                // in as a default one instead of being skipped, which keeps the list in step with
                // the mesh's point indices.
                QnGePoint q = p ? QnGePoint(p->x, p->y, 0.0) : QnGePoint();
                q.transformBy(shape);
                points.push_back({q.x, q.y});
                // The first point sets both ends of the x range. For x values 500, 520 and 510 the
                // width is 520 - 500 = 20; starting from the initial 0 would give 520.
                lo = points.size() == 1 ? q.x : std::min(lo, q.x);
                hi = points.size() == 1 ? q.x : std::max(hi, q.x);
            }
            const auto coords = orvista::ComputeGeoImageTexCoords(ref, points, hi - lo);
            // An empty result means no coordinates could be computed, and the mesh then keeps
            // those it has.
            if (!coords.empty()) {
                WqArray<QnGePoint2d> uv;
                for (const auto& c : coords)
                    uv.append(QnGePoint2d(c[0], c[1]));
                mesh->SetCoords(uv);
            }
        }
        // True also when the side-car file gave no usable placement, since the picture's path has
        // been set by then.
        draped = true;
    }
    // The entity is held by a plain pointer and this is its only close, so a return added between
    // the open and here must close it too.
    entity->close();
    return draped;
}
