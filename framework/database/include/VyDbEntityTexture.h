#pragma once
// An entity's texture image, kept in texture unit 0 of the entity's own
// material-texture record in the working database.
#include "OrvandelixExport.h"

#include "DbObjectId.h"

class QnDbEntity;
class VyDbDatabase;
class VyDbMaterialTextureTable;
class VyDbMaterialTextureTableRecord;

// The material-texture record the id names, opened for write; null (with
// nothing left open) for a null id, an object that does not open, or one of
// another kind.
ORVANDELIX_API VyDbMaterialTextureTableRecord* vydbOpenMaterialTextureRecord(const DbObjectId& id);

// Makes a material-texture record named "<n>_VyDbMaterialTextureTableRecord"
// (n: the database's next id count) and adds it to the table, which is open
// for write. Answers the record, open for write, or null (nothing added)
// when the table refuses it.
ORVANDELIX_API VyDbMaterialTextureTableRecord*
vydbAddMaterialTextureRecord(VyDbDatabase* db, VyDbMaterialTextureTable* materials);

// What differs between the entity kinds that take their image this way.
struct VyDbTextureImageRules {
    // The image loads its picture (QnImage::InitData) before the texture
    // table takes it.
    bool loadImage = false;
    // A texture unit made here gets the image's size (SetOrginImageST with
    // its S and T) when the table kept the image.
    bool newUnitTakesImageSize = false;
    // A null texture id (the table refused the image) leaves unit 0 as it
    // was; otherwise unit 0 is loaded with whatever id the table gave.
    bool nullTextureLeavesUnit = false;
};

// With a working database: opens the entity's material-texture record for
// write, or, when the entity names none (or names an object of another
// kind), makes one (vydbAddMaterialTextureRecord) and binds it to the
// entity. Then adds an image of `path` to the texture table and
// loads its texture id into unit 0 of the record, appending a new unit when
// the record has none. Every table and record opened is closed again.
// False, with nothing changed, without a working database, without its two
// tables, or when the new record cannot be added.
ORVANDELIX_API bool vydbSetEntityTextureImage(QnDbEntity* entity, const wchar_t* path,
                                              const VyDbTextureImageRules& rules);
