// An entity's texture image through its material-texture record.
#include "VyDbEntityTexture.h"

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnDbTextureUnit.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"

#include <string>

VyDbMaterialTextureTableRecord* vydbOpenMaterialTextureRecord(const DbObjectId& id)
{
    // A null id is the ordinary case of an entity without a record, so it ends here before any
    // open is tried.
    if (id.isNull())
        return nullptr;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, id, WqDb::kForWrite) != Ncad::eOk || !object)
        return nullptr;
    // On success the record is returned still open for write, and the caller has to close it.
    if (auto* record = VyDbMaterialTextureTableRecord::cast(object))
        return record;
    // The open succeeded but the cast did not, so the object is closed here; the caller gets null
    // and would have no pointer to close it with.
    object->close(); // another kind of object
    return nullptr;
}

VyDbMaterialTextureTableRecord* vydbAddMaterialTextureRecord(VyDbDatabase* db,
                                                             VyDbMaterialTextureTable* materials)
{
    if (!db || !materials)
        return nullptr;
    auto* record = new VyDbMaterialTextureTableRecord;
    // The database counter goes in front of a fixed suffix, so a count of 42 gives
    // "42_VyDbMaterialTextureTableRecord". The name is set before add so that the table receives a
    // record that already has one.
    const std::wstring name =
        std::to_wstring(db->incIdCount()) + L"_VyDbMaterialTextureTableRecord";
    record->setName(name.c_str());
    if (materials->add(record) != Ncad::eOk) {
        delete record;
        return nullptr;
    }
    return record;
}

// Both tables and the record stay open for write until the end, so each early return closes what
// has been opened by then. The result tells whether the record could be had, not whether the image
// was accepted.
bool vydbSetEntityTextureImage(QnDbEntity* entity, const wchar_t* path,
                               const VyDbTextureImageRules& rules)
{
    DbHostApplicationServices* host = dbHostApplicationServices();
    VyDbDatabase* db = host ? host->workingDatabase() : nullptr;
    if (!entity || !db)
        return false;
    VyDbMaterialTextureTable* materials = nullptr;
    VyDbTextureTable* textures = nullptr;
    if (db->getSymbolTable(materials, WqDb::kForWrite) != Ncad::eOk || !materials)
        return false;
    if (db->getSymbolTable(textures, WqDb::kForWrite) != Ncad::eOk || !textures) {
        materials->close();
        return false;
    }
    VyDbMaterialTextureTableRecord* record =
        vydbOpenMaterialTextureRecord(entity->MaterialTextureTableRecordId());
    if (!record) {
        record = vydbAddMaterialTextureRecord(db, materials);
        if (!record) {
            textures->close();
            materials->close();
            return false;
        }
        // The entity is pointed at the new record only once the table has taken it; before that
        // there is no table entry for the id to lead to.
        entity->MaterialTextureTableRecordId(record->objectId());
    }
    auto* image = new QnImage;
    image->SetImagePath(path ? path : L"");
    if (rules.loadImage)
        image->InitData();
    DbObjectId textureId;
    const Ncad::ErrorStatus added = textures->add(image, textureId);
    // A duplicate image counts as success here: the image object is kept, and its size can still
    // be used for a new unit below.
    if (added != Ncad::eOk && added != Ncad::eDuplicateImage) {
        delete image; // the table did not take it
        image = nullptr;
    }
    // With nullTextureLeavesUnit set, a null texture id leaves unit 0 as it was. Without it, the
    // null id is loaded into the unit and replaces the texture it had.
    if (!rules.nullTextureLeavesUnit || !textureId.isNull()) {
        if (QnDbTextureUnit* unit = record->getTextureUnit(0)) {
            unit->LoadTexture(textureId);
        } else {
            unit = new QnDbTextureUnit;
            unit->LoadTexture(textureId);
            // Only a unit created here takes the image size; an existing unit keeps its own. The
            // image pointer is null after a refused add, hence the second test.
            if (rules.newUnitTakesImageSize && image)
                unit->SetOrginImageST(image->S(), image->T());
            DbObjectId unitId;
            if (record->appendDbTextureUnit(unitId, unit) != Ncad::eOk)
                delete unit;
        }
    }
    record->close();
    textures->close();
    materials->close();
    return true;
}
