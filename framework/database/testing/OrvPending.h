#pragma once
// The database's pending lists and model entity list as the framework's
// redraw sees them, for the tests and benchmarks of the graphics module and
// the host: they hand changes over without reaching into the database's
// implementation.
#include "WqArray.h"

class QnDbEntity;
class VyDbDatabase;

namespace orvtest {

// Announces the entities added since the last hand-over and passes every
// pending list to the database's graphics model, as a redraw does.
void handOverPending(VyDbDatabase* db);

// Marks an entity modified for the next hand-over.
void addPendingModified(VyDbDatabase* db, QnDbEntity* entity);

// True while any pending list holds something.
bool hasPending(VyDbDatabase* db);

// Gathers the entities of the database's model space anew and answers them.
WqArray<QnDbEntity*> collectModelEntities(VyDbDatabase* db);

} // namespace orvtest
