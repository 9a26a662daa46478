/*
 * Forwards each call to the database's implementation object; the hand-over announces added
 * entities before it passes the lists, and the model list is collected before it is read.
 */
#include "OrvPending.h"

#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"

namespace orvtest {

void handOverPending(VyDbDatabase* db)
{
    db->ImpDb()->announceAdded();
    db->ImpDb()->passPendingLists();
}

void addPendingModified(VyDbDatabase* db, QnDbEntity* entity)
{
    db->ImpDb()->addPendingModifiedEntity(entity);
}

bool hasPending(VyDbDatabase* db) { return db->ImpDb()->hasPending(); }

WqArray<QnDbEntity*> collectModelEntities(VyDbDatabase* db)
{
    db->ImpDb()->collectEntities();
    return db->ImpDb()->modelEntities();
}

} // namespace orvtest
