#pragma once
// How the object model reaches the current document's client record.
//
// Opening objects by id runs inside the critical section of the current
// document's client record and refuses (status 3) when there is none; the
// database's model reset empties that record's selection state. The
// document layer installs its link here when documents come and go; without
// a link there is no current document record.
#include <mutex>

#include "OrvandelixExport.h"

class ORVANDELIX_API VyDbDocumentLink {
public:
    virtual ~VyDbDocumentLink();
    // The critical section of the current document's client record, or null
    // when there is no current document or no record for it.
    virtual std::recursive_mutex* currentClientLock() = 0;
    // Empties the current record's selection, hide and wink sets.
    virtual void resetCurrentClient() = 0;
};

// Installs the link (not owned; null removes it) and answers the previous one.
ORVANDELIX_API VyDbDocumentLink* vydbSetDocumentLink(VyDbDocumentLink* link);
ORVANDELIX_API VyDbDocumentLink* vydbDocumentLink();
