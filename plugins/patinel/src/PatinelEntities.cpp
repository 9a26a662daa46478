// The textured entities: their material-texture records, texture units and
// the rectangle's drawing.
#include "PatinelEntities.h"

#include "DbHostApplicationServices.h"
#include "QnDbTextureUnit.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "QnImage.h"
#include "VyDbDatabase.h"
#include "VyDbEntityTexture.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"

// Gives five entity types an image texture by way of a material-texture record in the working
// database. Each constructor here makes such a record and gives its id to the entity.
// AttachTexture then goes through attachImage, which puts a copy of the image into the texture
// table and appends a texture unit to that record. Reading an entity may bring in the id of
// another record, so fileInFields ends with dropUnusedRecord, which erases the constructor's
// record if it is no longer the entity's. The database and the id of the made record travel
// between these steps in m_fields.
VYRX_DEFINE_FULL_MEMBERS(CRectTexture, QnDbEntity, 1u);
VYRX_DEFINE_FULL_MEMBERS(CBoxTexture, VySpBox, 1u);
VYRX_DEFINE_FULL_MEMBERS(CCircleTexture, VySpCircle, 1u);
VYRX_DEFINE_FULL_MEMBERS(CCylinder, VySpCylinder, 1u);
VYRX_DEFINE_FULL_MEMBERS(CTriangle, VySpTriangle, 1u);

namespace patinel {

// Null when there is no host or the host has no working database, so callers test the result.
VyDbDatabase* workingDatabase()
{
    DbHostApplicationServices* host = dbHostApplicationServices();
    return host ? host->workingDatabase() : nullptr;
}

// Takes over the entity in either outcome: it is closed once the database has it and deleted when
// there is no database or the adding fails. The caller must finish every change first and must not
// use the pointer afterwards.
void appendToWorkingDatabase(QnDbEntity* entity)
{
    VyDbDatabase* db = workingDatabase();
    DbObjectId id;
    if (db && db->addWqDbEntity(id, entity) == Ncad::eOk)
        entity->close();
    else
        delete entity;
}

// The id of the new record is kept twice: on the entity, where a later read may replace it, and in
// madeRecord, which remembers what the constructor made. If a step fails, the entity simply stays
// without a record of its own, and attachImage checks for that.
void makeMaterialRecord(QnDbEntity* entity, TextureFields& fields)
{
    fields.database = workingDatabase();
    if (!fields.database)
        return;
    VyDbMaterialTextureTable* materials = nullptr;
    if (fields.database->getSymbolTable(materials, WqDb::kForWrite) != Ncad::eOk || !materials)
        return;
    if (VyDbMaterialTextureTableRecord* record =
            vydbAddMaterialTextureRecord(fields.database, materials)) {
        entity->MaterialTextureTableRecordId(record->objectId());
        fields.madeRecord = record->objectId();
        // attachImage opens this same record for write later, so it must not stay open here.
        record->close();
    }
    materials->close();
}

// Runs after the fields are read. If the constructor made record A and the read set record B, A is
// erased; if the entity still refers to A, nothing happens.
void dropUnusedRecord(QnDbEntity* entity, TextureFields& fields)
{
    const DbObjectId made = fields.madeRecord;
    // Forgetting the id before any return means a second read of the same entity cannot erase the
    // record again.
    fields.madeRecord.setNull();
    if (made.isNull() || made == entity->MaterialTextureTableRecordId())
        return;
    QnDbObject* record = nullptr;
    if (vydbOpenQnDbObject(record, made, WqDb::kForWrite) != Ncad::eOk || !record)
        return;
    record->erase();
    record->close();
}

// Fails silently: a null image, a missing database or record, or a table that cannot be opened
// leaves the entity as it was. A serial of 0 or more is set on the unit as its serial number; a
// negative one leaves the unit's own number alone.
void attachImage(QnDbEntity* entity, const TextureFields& fields, QnImage* image,
                 TextureUseMode use, TextureLocationXMode x, TextureLocationYMode y, int serial)
{
    if (!image || !fields.database)
        return;
    const DbObjectId recordId = entity->MaterialTextureTableRecordId();
    if (recordId.isNull())
        return;
    VyDbTextureTable* textures = nullptr;
    if (fields.database->getSymbolTable(textures, WqDb::kForWrite) != Ncad::eOk || !textures)
        return;
    // The table takes over what it is given; the caller's image stays its own,
    // so a slot image reused by later commands is freed once, by its owner.
    QnImage* copy = image->CopyImage();
    // When no copy can be made, a fresh image that carries only the path stands in for it.
    if (!copy) {
        copy = new QnImage;
        copy->SetImagePath(image->GetImagePath());
    }
    DbObjectId textureId;
    const Ncad::ErrorStatus added = textures->add(copy, textureId);
    // A duplicate counts as success here: the texture id is used and the copy is left alone. Any
    // other error means the table did not take the copy, so it is freed here.
    if (added != Ncad::eOk && added != Ncad::eDuplicateImage)
        delete copy;
    textures->close();

    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, recordId, WqDb::kForWrite) != Ncad::eOk || !object)
        return;
    // The cast is null if the id leads to an object of another class; the object still has to be
    // closed below.
    auto* record = VyDbMaterialTextureTableRecord::cast(object);
    bool attached = false;
    if (record) {
        auto* unit = new QnDbTextureUnit;
        unit->LoadTexture(textureId);
        unit->USE_MODE(use);
        unit->LOCATION_X(x);
        unit->LOCATION_Y(y);
        if (serial >= 0)
            unit->SerialNumber(serial);
        DbObjectId unitId;
        // The record owns the unit once it is appended; a refused unit still belongs to this
        // function and is deleted.
        attached = record->appendDbTextureUnit(unitId, unit) == Ncad::eOk;
        if (!attached)
            delete unit;
    }
    object->close();
    // The image is drawn modulated by the entity's colour: a textured entity
    // is white, as textured displays are elsewhere in the system, so that the
    // image shows its own colours rather than those of its layer (black for
    // a new database's layer "0").
    if (attached)
        entity->setColor(VyDbCmColor(255, 255, 255));
}

} // namespace patinel

// ---- the rectangle -------------------------------------------------------------

CRectTexture::CRectTexture() { patinel::makeMaterialRecord(this, m_fields); }
CRectTexture::~CRectTexture() = default;

// The corners go to polygonFace in the order given, so they must follow the outline around, not
// cross it.
void CRectTexture::SetCorners(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c,
                              const QnGePoint& d)
{
    const QnGePoint corners[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        assertWriteEnabled();
        m_corners[i] = corners[i];
    }
}

void CRectTexture::AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                                 TextureLocationYMode y)
{
    patinel::attachImage(this, m_fields, image, use, x, y, -1);
}

int CRectTexture::subWorldDraw(QnGiWorldDraw* draw)
{
    if (!draw)
        return 0;
    if (QnGiWorldGeometry* geometry = draw->worldGeometry())
        geometry->polygonFace(m_corners, 4);
    // The result is 1 even when the draw object offers no geometry; only a null draw gives 0.
    return 1;
}

// ---- the shapes ----------------------------------------------------------------

CBoxTexture::CBoxTexture() { patinel::makeMaterialRecord(this, m_fields); }
CBoxTexture::~CBoxTexture() = default;
void CBoxTexture::AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                                TextureLocationYMode y)
{
    patinel::attachImage(this, m_fields, image, use, x, y, 0);
}

CCircleTexture::CCircleTexture() { patinel::makeMaterialRecord(this, m_fields); }
CCircleTexture::~CCircleTexture() = default;
void CCircleTexture::AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                                   TextureLocationYMode y)
{
    patinel::attachImage(this, m_fields, image, use, x, y, -1);
}

CCylinder::CCylinder() { patinel::makeMaterialRecord(this, m_fields); }
CCylinder::~CCylinder() = default;
// The face number becomes the serial number of the texture unit, so each call adds a unit for one
// face. The cylinder command passes 0 and 1 with the side image and 2 with the end image.
void CCylinder::AttachTexture(int face, QnImage* image, TextureUseMode use, TextureLocationXMode x,
                              TextureLocationYMode y)
{
    patinel::attachImage(this, m_fields, image, use, x, y, face);
}

CTriangle::CTriangle() { patinel::makeMaterialRecord(this, m_fields); }
CTriangle::~CTriangle() = default;
void CTriangle::AttachTexture(QnImage* image, TextureUseMode use, TextureLocationXMode x,
                              TextureLocationYMode y)
{
    patinel::attachImage(this, m_fields, image, use, x, y, -1);
}

// ---- reading -------------------------------------------------------------------

Ncad::ErrorStatus CRectTexture::fileInFields(QnDbFiler* filer)
{
    // The base class must read first, because the comparison in dropUnusedRecord needs the record
    // id as it stands after the read. The clean-up runs whatever the status, and the status of the
    // read is what the caller gets.
    const Ncad::ErrorStatus status = QnDbEntity::fileInFields(filer);
    patinel::dropUnusedRecord(this, m_fields);
    return status;
}

Ncad::ErrorStatus CBoxTexture::fileInFields(QnDbFiler* filer)
{
    const Ncad::ErrorStatus status = VySpBox::fileInFields(filer);
    patinel::dropUnusedRecord(this, m_fields);
    return status;
}

Ncad::ErrorStatus CCircleTexture::fileInFields(QnDbFiler* filer)
{
    const Ncad::ErrorStatus status = VySpCircle::fileInFields(filer);
    patinel::dropUnusedRecord(this, m_fields);
    return status;
}

Ncad::ErrorStatus CCylinder::fileInFields(QnDbFiler* filer)
{
    const Ncad::ErrorStatus status = VySpCylinder::fileInFields(filer);
    patinel::dropUnusedRecord(this, m_fields);
    return status;
}

Ncad::ErrorStatus CTriangle::fileInFields(QnDbFiler* filer)
{
    const Ncad::ErrorStatus status = VySpTriangle::fileInFields(filer);
    patinel::dropUnusedRecord(this, m_fields);
    return status;
}
