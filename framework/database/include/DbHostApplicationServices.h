#pragma once
// Host services: the process-wide object through which every library reads
// the working database.
#include <cstdint>

#include "OrvandelixExport.h"
#include "VyRxObject.h"

class VyDbDatabase;

class ORVANDELIX_API DbHostApplicationServices : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(DbHostApplicationServices);

    DbHostApplicationServices();
    DbHostApplicationServices(const DbHostApplicationServices& other);
    DbHostApplicationServices& operator=(const DbHostApplicationServices& other);
    ~DbHostApplicationServices() override;

    VyDbDatabase* workingDatabase() const { return m_workingDatabase; }
    // Stores the database and records the calling thread as main thread.
    void setWorkingDatabase(VyDbDatabase* db);
    uint32_t MainThreadId() const { return m_mainThreadId; }

private:
    VyDbDatabase* m_workingDatabase = nullptr;
    uint32_t m_mainThreadId = 0;
};

// The static host services object.
ORVANDELIX_API DbHostApplicationServices* dbHostApplicationServices();
