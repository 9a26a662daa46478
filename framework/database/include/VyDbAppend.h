#pragma once
// Carrying entities from one database into another, and the byte buffers
// that libraries hand to each other.
//
// An entity is appended together with what it refers to, matched by name
// (ignoring case) in the target's tables: its layer, the block record that
// owns it, its material-texture record and the texture record of that
// record's first texture unit. Records the target lacks are copied into its
// tables; records it has under the same name are reused. A name matches the
// first record of that name that is not erased.
#include <cstddef>

#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "WqArray.h"

class QnDbEntity;
class VyDbBlockTable;
class VyDbDatabase;
class VyDbLayerTable;
class VyDbMaterialTextureTable;
class VyDbTextureTable;

// Appends one entity to the target database whose four tables are given.
// With copy a clone of the entity is appended and the source is left as it
// was; without copy the entity itself moves: it leaves the block record that
// listed it (and, coming from another database, that database's pending
// lists and its id) and joins the target record. On success entity names
// the appended entity. False, with entity unchanged, for a null entity, a
// clone that is no entity, a layer or owner that cannot be opened or is of
// the wrong class, or a target block record that cannot take the entity; a
// clone that was not appended is deleted. Records added before a failure
// stay in the target.
ORVANDELIX_API bool AppendEntSinglePtrToDb(QnDbEntity*& entity, VyDbBlockTable* blocks,
                                           VyDbLayerTable* layers,
                                           VyDbMaterialTextureTable* materials,
                                           VyDbTextureTable* textures, bool copy);

// Appends every entity of the array in order (the array keeps its
// pointers); failures of single entities are not reported. False only for a
// null target or an empty array. The target's four tables are left in
// write mode.
ORVANDELIX_API bool AppendEntPtrArrToDb(const WqArray<QnDbEntity*>& entities, VyDbDatabase* target,
                                        bool copy);

// Copies the entities named by the ids (erased ones and ids that do not
// open are skipped; each opened entity is closed again, which records it as
// modified in its own database). False for an empty array or when no id
// opens.
ORVANDELIX_API bool AppendEntIdArrToDb(const WqArray<DbObjectId>& ids, VyDbDatabase* target);

// Gives target the material-texture record of source, carried into the
// target's tables: a record of the same name is reused when both have a
// first texture unit with the same number of texture coordinates;
// otherwise a clone is added, renamed "<n>_VyDbMaterialTextureTableRecord"
// (n the target database's next id count) when the name is taken. Then the
// texture record of source's first unit is found by name or cloned into the
// texture table, and the first unit of target's record is pointed at it.
// True when the record was reused or the texture was loaded.
ORVANDELIX_API bool appendEntptrArrToDbDealMaterialInAPI(QnDbEntity* source, QnDbEntity* target,
                                                         VyDbMaterialTextureTable* materials,
                                                         VyDbTextureTable* textures);

// Byte buffers that one library allocates and another frees.
extern "C" ORVANDELIX_API void* acdbAlloc(size_t size);
extern "C" ORVANDELIX_API void acdbFree(void* block);
