/*
 * Holds two process-wide access points: the host services object, which knows the working
 * database, and the link to the documents. Both keep plain pointers and delete neither target.
 */
#include "DbHostApplicationServices.h"

#include "VyDbDocumentLink.h"
#include "vyplat/System.h"

VYRX_DEFINE_FULL_MEMBERS(DbHostApplicationServices, VyRxObject, 1u);

DbHostApplicationServices::DbHostApplicationServices() = default;

DbHostApplicationServices::DbHostApplicationServices(const DbHostApplicationServices& other)
    : VyRxObject(other),
      m_workingDatabase(other.m_workingDatabase),
      m_mainThreadId(other.m_mainThreadId)
{
}

DbHostApplicationServices&
DbHostApplicationServices::operator=(const DbHostApplicationServices& other)
{
    m_workingDatabase = other.m_workingDatabase;
    m_mainThreadId = other.m_mainThreadId;
    return *this;
}

DbHostApplicationServices::~DbHostApplicationServices() = default;

void DbHostApplicationServices::setWorkingDatabase(VyDbDatabase* db)
{
    m_workingDatabase = db;
    // The calling thread is recorded as the main thread on every call, even when db is null.
    m_mainThreadId = vyplat::currentThreadId();
}

DbHostApplicationServices* dbHostApplicationServices()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static DbHostApplicationServices services;
    return &services;
}

// ---- document link --------------------------------------------------------------

namespace {
VyDbDocumentLink* gDocumentLink = nullptr;
} // namespace

VyDbDocumentLink::~VyDbDocumentLink() = default;

VyDbDocumentLink* vydbSetDocumentLink(VyDbDocumentLink* link)
{
    // The previous link is handed back so that the caller can restore it later.
    VyDbDocumentLink* previous = gDocumentLink;
    gDocumentLink = link;
    return previous;
}

VyDbDocumentLink* vydbDocumentLink() { return gDocumentLink; }
