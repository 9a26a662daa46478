#pragma once
// Opening objects by id and the entity list functions of the working
// database. Opening reads the object pointer the id carries and checks the
// object's class, its erased state and, for entities, its layer's lock.
#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "WqArray.h"
#include "WqDb.h"

class QnDbEntity;
class QnDbObject;

// 0, 3 (no document record, null id, not an entity), 80 (erased) or 87
// (locked layer). The output and the open mode are set before the erased
// and lock tests.
ORVANDELIX_API Ncad::ErrorStatus vydbOpenQnDbEntity(QnDbEntity*& entity, DbObjectId id,
                                                    WqDb::OpenMode mode, bool openErased = false);
// 0, 3 or 80.
ORVANDELIX_API Ncad::ErrorStatus vydbOpenQnDbObject(QnDbObject*& object, DbObjectId id,
                                                    WqDb::OpenMode mode, bool openErased = false);
// The ids of all entities of the working database that are not erased.
ORVANDELIX_API Ncad::ErrorStatus vyedDbGet(DbObjectIdArray& ids);
// Answers whether an entity is the one looked for; context is the caller's.
using VyedEntityTest = bool (*)(const QnDbEntity& entity, void* context);
// Walks the working database's entities in the order vyedDbGet lists them,
// under the document's lock once, each opened for read and tested as
// vydbOpenQnDbEntity opens it (erased entities and those on locked layers
// are passed over). The walk starts after `after` (at the first entity when
// it is null or no longer listed) and stops at the first entity the test
// accepts: its id in `found`, null when none is. 0, or 3 (no document
// record, no test). The test reads the entity and changes no layer.
ORVANDELIX_API Ncad::ErrorStatus vyedDbFindEntity(DbObjectId& found, const DbObjectId& after,
                                                  VyedEntityTest test, void* context);
// Completes an id that carries only a number from the working database.
ORVANDELIX_API Ncad::ErrorStatus cDbIDGet(DbObjectId& id);
// Erases every entity named in the array.
ORVANDELIX_API Ncad::ErrorStatus cDeldDbGet(DbObjectIdArray& ids);

// Registers (and removes) the descriptors of the object model's classes:
// the logger front, drawable, object, entity, reactors, symbol tables and
// records, layer and block tables, block reference, filers, dictionaries,
// xrecords and the drawing interfaces, in parent order. The database class is not among
// them. Run after the run-time class registry is initialised.
ORVANDELIX_API void vydbRxInitObjectModel();
ORVANDELIX_API void vydbRxUninitObjectModel();
