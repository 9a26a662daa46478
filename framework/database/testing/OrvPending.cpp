#include "OrvPending.h"

#include "OrvandelixTestSurface.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"

namespace orvtest {

void handOverPending(VyDbDatabase* db)
{
    vydbimp::announceAdded(*db->ImpDb());
    vydbimp::passPendingLists(*db->ImpDb());
}

void addPendingModified(VyDbDatabase* db, QnDbEntity* entity)
{
    vydbimp::addPendingModifiedEntity(*db->ImpDb(), entity);
}

bool hasPending(VyDbDatabase* db) { return vydbimp::hasPending(*db->ImpDb()); }

WqArray<QnDbEntity*> collectModelEntities(VyDbDatabase* db)
{
    vydbimp::collectEntities(*db->ImpDb());
    return db->ImpDb()->modelEntities();
}

} // namespace orvtest
