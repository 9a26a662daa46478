/*
 * Ties a document to its database and to the graphics objects that show it. OnPreCreateGs supplies
 * the graphics manager, and initGS then uses it to make a model, device and view for the first
 * view's window; OnCreateAssociated links the three. Database changes go through setDatabase,
 * which takes the model off the old database and deletes that database if the document owns it.
 * releaseGS undoes all this and is run by the destructor.
 */
#include "VyApDocument.h"

#include "DbHostApplicationServices.h"
#include "HostInternal.h"
#include "QnGsClient.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyRxClass.h"
#include "VyRxClient.h"

VYRX_DEFINE_MEMBERS(VyApDocument, VyRxObject);
VYRX_DEFINE_MEMBERS(VyApImpDocument, VyApDocument);

VyApDocument::VyApDocument() = default;
VyApDocument::~VyApDocument() = default;

VyApImpDocument::VyApImpDocument() : m_database(dbHostApplicationServices()->workingDatabase()) {}

VyApImpDocument::~VyApImpDocument() { releaseGS(); }

Ncad::ErrorStatus VyApImpDocument::SetLockMode(VyAp::DocLockMode mode)
{
    m_lockMode = mode;
    return Ncad::eOk;
}

void VyApImpDocument::OnPreCreateGs()
{
    // Without a module record the current manager stays in place.
    QnGsSysInfo* record = GetOrCreateVyRxClient()->gsClient()->moduleRecord(0);
    if (!record)
        return;
    QnGsImpManager* manager = new QnGsImpManager;
    manager->attachModule(record);
    delete m_gsManager;
    m_gsManager = manager;
}

bool VyApImpDocument::initGS()
{
    // False means only that there is no m_cDoc. A missing view, window or manager still gives
    // true, with no graphics objects made.
    if (!m_cDoc)
        return false;
    m_cView = m_cDoc->GetFirstView();
    if (!m_cView || !m_cView->GetSafeHwnd() || !m_gsManager)
        return true;
    OnCreateGs(m_cView->GetSafeHwnd());
    return true;
}

void VyApImpDocument::OnCreateGs(void* window)
{
    if (!window || !m_gsManager)
        return;
    m_model = m_gsManager->createModel();
    m_device = m_gsManager->createDevice(window);
    m_view = m_gsManager->createView();
}

// Passing the database already held deletes nothing and only updates the ownership flag.
void VyApImpDocument::setDatabase(VyDbDatabase* database, bool owned)
{
    if (m_database && m_database != database && m_model)
        m_database->removeGsModel(m_model);
    if (m_ownsDatabase && m_database && m_database != database) {
        // The working database is cleared before the delete so that the host services do not keep
        // a pointer to a dead object.
        if (dbHostApplicationServices()->workingDatabase() == m_database)
            dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete m_database;
    }
    m_database = database;
    m_ownsDatabase = owned ? 1 : 0;
}

void VyApImpDocument::SetCurDbForDocument(VyDbDatabase* database)
{
    if (m_cDoc) {
        m_fileName = m_cDoc->GetPathName();
        if (m_fileName.size() > kFileNameChars)
            m_fileName.resize(kFileNameChars);
        m_title = m_cDoc->GetTitle();
        if (m_title.size() > kTitleChars)
            m_title.resize(kTitleChars);
    }
    if (database) {
        setDatabase(database, false);
    } else {
        // A null argument means a new, owned database; it is built with defaults true when there
        // is no m_cDoc or its path is still empty.
        const bool defaults = !m_cDoc || m_cDoc->GetPathName().empty();
        VyDbDatabase* fresh = new VyDbDatabase(defaults);
        setDatabase(fresh, true);
        dbHostApplicationServices()->setWorkingDatabase(fresh);
    }
    if (m_database && m_model)
        m_database->setGsModel(m_model);
}

void VyApImpDocument::adoptDatabase(VyDbDatabase* database)
{
    SetCurDbForDocument(database);
    // SetCurDbForDocument takes a given database as not owned, so ownership is set after that
    // call.
    m_ownsDatabase = database ? 1 : 0;
    if (database)
        dbHostApplicationServices()->setWorkingDatabase(database);
}

// Lets go of the database without deleting it; a database other than the current one is ignored.
void VyApImpDocument::dropDatabase(VyDbDatabase* database)
{
    if (!database || m_database != database)
        return;
    if (m_model)
        m_database->removeGsModel(m_model);
    m_database = nullptr;
    m_ownsDatabase = 0;
}

void VyApImpDocument::OnCreateAssociated()
{
    if (m_device && m_view)
        m_device->add(m_view);
    if (m_view)
        m_view->setModel(m_model);
}

// The model is set again between the regeneration and the update, so the update runs with the view
// on the current model.
void VyApImpDocument::OnRepGenAssociated()
{
    if (!m_device)
        return;
    m_device->regenAll();
    if (m_view)
        m_view->setModel(m_model);
    m_device->update();
}

void VyApImpDocument::releaseGS()
{
    {
        // No document worker may use these objects while they go.
        std::lock_guard<std::recursive_mutex> guard(orv::workerDocumentLockRecursive());
        m_cView = nullptr;
        if (m_model && m_database)
            m_database->removeGsModel(m_model); // the database forgets the model first
        if (m_ownsDatabase && m_database) {
            if (dbHostApplicationServices()->workingDatabase() == m_database)
                dbHostApplicationServices()->setWorkingDatabase(nullptr);
            delete m_database;
        }
        // A database that is not owned stays in m_database; only its link to the model has been
        // cut.
        if (m_ownsDatabase)
            m_database = nullptr;
        m_ownsDatabase = 0;
        if (m_gsManager) {
            // The view leaves the device before either is deleted, and all three objects go before
            // the manager that made them.
            if (m_device && m_view)
                m_device->erase(m_view);
            m_gsManager->deleteView(m_view);
            m_view = nullptr;
            m_gsManager->deleteDevice(m_device);
            m_device = nullptr;
            m_gsManager->deleteModel(m_model);
            m_model = nullptr;
            if (QnGsImpManager* imp = dynamic_cast<QnGsImpManager*>(m_gsManager))
                imp->detachModule();
            delete m_gsManager;
            m_gsManager = nullptr;
        }
    }
    // This runs after the block above has released the worker lock.
    GetOrCreateVyRxClient()->removeDocumentClient(this);
}
