// Appending entities to another database with the records they refer to,
// and the shared byte buffers.
#include "VyDbAppend.h"

#include <cstdio>
#include <cstdlib>

#include "QnDbEntity.h"
#include "QnDbImpObject.h"
#include "QnDbTextureUnit.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbImpDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "vyplat/Locale.h"
#include "vyplat/Text.h"

namespace {

// The first record of the table named name (ignoring case) that is not
// erased, or null.
VyDbSymbolTableRecord* liveRecordNamed(const VyDbSymbolTable* table, const wchar_t* name)
{
    const WqArray<VyDbSymbolTableRecord*>& records = table->records();
    for (int i = 0; i < records.length(); ++i) {
        VyDbSymbolTableRecord* r = records[i];
        if (r && r->isErased() == 0 && _wcsicmp(r->name(), name) == 0)
            return r;
    }
    return nullptr;
}

// Opens the object the id names for read and closes it at once, as the
// callers only read its name and contents; null when it does not open or
// is not a T.
template <class T> T* peek(const DbObjectId& id)
{
    if (id.isNull())
        return nullptr;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, id, WqDb::kForRead, false) != Ncad::eOk || !object)
        return nullptr;
    object->close();
    return T::cast(object);
}

// A clone of the record, or null.
template <class T> T* cloneOf(const T* record)
{
    VyRxObject* made = record->clone();
    T* copy = T::cast(made);
    if (!copy)
        delete made;
    return copy;
}

// The id of the target's record named like the source record; the record
// is cloned into the table when there is none. A texture table that holds
// the clone's image already answers the record holding it. Null when the
// clone cannot be added (it is then deleted).
template <class Table, class Record> DbObjectId carryRecord(Table* table, const Record* source)
{
    if (VyDbSymbolTableRecord* found = liveRecordNamed(table, source->name()))
        return found->objectId();
    Record* copy = cloneOf(source);
    if (!copy)
        return DbObjectId();
    DbObjectId id;
    const Ncad::ErrorStatus es = table->add(id, copy);
    if (es == Ncad::eOk)
        return id;
    delete copy;
    if (es == Ncad::eDuplicateImage)
        return id;
    return DbObjectId();
}

// A moved entity leaves the block record that listed it; one that comes
// from another database also leaves that database and is given a new id
// by the target record.
void detachForMove(QnDbEntity* entity, VyDbBlockTableRecord* from, VyDbBlockTableRecord* to)
{
    from->detachDbEntity(entity);
    VyDbDatabase* source = entity->database();
    if (source && source != to->database()) {
        source->ImpDb()->forgetEntity(entity);
        entity->objectId().setNull();
    } else {
        entity->ImpObject()->ownerId() = to->objectId();
    }
}

} // namespace

bool AppendEntSinglePtrToDb(QnDbEntity*& entity, VyDbBlockTable* blocks, VyDbLayerTable* layers,
                            VyDbMaterialTextureTable* materials, VyDbTextureTable* textures,
                            bool copy)
{
    QnDbEntity* source = entity;
    if (!source || !blocks || !layers)
        return false;
    QnDbEntity* appended = source;
    if (copy) {
        VyRxObject* made = source->clone();
        appended = QnDbEntity::cast(made);
        if (!appended) {
            delete made;
            return false;
        }
    }
    // A clone that does not reach the target is not kept.
    auto fail = [&]() {
        if (appended != source)
            delete appended;
        return false;
    };

    VyDbLayerTableRecord* layer = peek<VyDbLayerTableRecord>(source->layerId());
    if (!layer)
        return fail();
    const DbObjectId layerId = carryRecord(layers, layer);

    VyDbBlockTableRecord* owner = peek<VyDbBlockTableRecord>(source->ownerId());
    if (!owner)
        return fail();
    if (!liveRecordNamed(blocks, owner->name())) {
        auto* record = new VyDbBlockTableRecord();
        record->setName(owner->name());
        if (blocks->add(record) != Ncad::eOk)
            delete record;
    }
    auto* target = VyDbBlockTableRecord::cast(liveRecordNamed(blocks, owner->name()));
    if (!target)
        return fail();

    appended->setLayer(layerId, 1, false);
    if (!copy && owner != target)
        detachForMove(appended, owner, target);
    if (copy || owner != target) {
        // The appended entity takes its open mode from the record.
        target->setOpenMode(WqDb::kForRead);
        const Ncad::ErrorStatus es = target->appendDbEntity(appended);
        target->subClose();
        if (es != Ncad::eOk)
            return fail();
    }

    appendEntptrArrToDbDealMaterialInAPI(source, appended, materials, textures);
    if (VyDbEntity* mesh = VyDbEntity::cast(source))
        mesh->appendEntptrArrToDbDealMaterial(appended, materials, textures);
    entity = appended;
    return true;
}

bool AppendEntPtrArrToDb(const WqArray<QnDbEntity*>& entities, VyDbDatabase* target, bool copy)
{
    if (!target || entities.isEmpty())
        return false;
    VyDbBlockTable* blocks = nullptr;
    VyDbLayerTable* layers = nullptr;
    VyDbMaterialTextureTable* materials = nullptr;
    VyDbTextureTable* textures = nullptr;
    target->getBlockTable(blocks, WqDb::kForWrite);
    target->getLayerTable(layers, WqDb::kForWrite);
    target->getSymbolTable(materials, WqDb::kForWrite);
    target->getSymbolTable(textures, WqDb::kForWrite);
    for (int i = 0; i < entities.length(); ++i) {
        QnDbEntity* entity = entities[i];
        AppendEntSinglePtrToDb(entity, blocks, layers, materials, textures, copy);
    }
    return true;
}

bool AppendEntIdArrToDb(const WqArray<DbObjectId>& ids, VyDbDatabase* target)
{
    if (ids.isEmpty())
        return false;
    WqArray<QnDbEntity*> entities;
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite, false) != Ncad::eOk || !entity)
            continue;
        entities.append(entity);
        entity->subClose();
    }
    return AppendEntPtrArrToDb(entities, target, true);
}

bool appendEntptrArrToDbDealMaterialInAPI(QnDbEntity* source, QnDbEntity* target,
                                          VyDbMaterialTextureTable* materials,
                                          VyDbTextureTable* textures)
{
    if (!source || !target || !materials || !textures)
        return false;
    auto* material = peek<VyDbMaterialTextureTableRecord>(source->MaterialTextureTableRecordId());
    if (!material)
        return false;

    const bool nameTaken = liveRecordNamed(materials, material->name()) != nullptr;
    if (nameTaken) {
        auto* found =
            VyDbMaterialTextureTableRecord::cast(liveRecordNamed(materials, material->name()));
        QnDbTextureUnit* foundUnit = found ? found->getTextureUnit(0) : nullptr;
        QnDbTextureUnit* sourceUnit = material->getTextureUnit(0);
        if (foundUnit && sourceUnit &&
            foundUnit->TextureCoordArrayNum() == sourceUnit->TextureCoordArrayNum()) {
            target->MaterialTextureTableRecordId(found->objectId());
            return true;
        }
    }

    VyDbMaterialTextureTableRecord* copy = cloneOf(material);
    if (!copy)
        return false;
    if (nameTaken) {
        VyDbDatabase* db = materials->database();
        if (!db) {
            delete copy;
            return false;
        }
        wchar_t name[VyDbSymbolTableRecord::kNameUnits] = {};
        vyplat::c_swprintf(name, VyDbSymbolTableRecord::kNameUnits,
                           L"%d_VyDbMaterialTextureTableRecord", db->incIdCount());
        copy->setName(name);
    }
    DbObjectId materialId;
    if (materials->add(materialId, copy) != Ncad::eOk) {
        delete copy;
        return false;
    }
    target->MaterialTextureTableRecordId(materialId);

    QnDbTextureUnit* sourceUnit = material->getTextureUnit(0);
    if (!sourceUnit)
        return false;
    auto* texture = peek<VyDbTextureTableRecord>(sourceUnit->GetTextureTdId());
    if (!texture)
        return false;
    const DbObjectId textureId = carryRecord(textures, texture);
    if (textureId.isNull())
        return false;

    auto* placed = peek<VyDbMaterialTextureTableRecord>(target->MaterialTextureTableRecordId());
    QnDbTextureUnit* unit = placed ? placed->getTextureUnit(0) : nullptr;
    if (!unit)
        return false;
    return unit->LoadTexture(textureId);
}

void* acdbAlloc(size_t size) { return std::malloc(size); }

void acdbFree(void* block) { std::free(block); }
