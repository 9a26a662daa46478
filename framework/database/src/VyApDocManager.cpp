/*
 * Keeps the list of framework documents with its current and active entries, and creates, opens
 * and closes them. Most paths that open a document end in bindNewDocument, which joins a document
 * to its CDocument, graphics and database in a fixed order; closeDocument takes them apart again.
 * Other threads read the current document too, so setCurDocument changes it under a small lock,
 * and closing also takes the recursive worker lock while it clears the pointer. In single-document
 * mode the open documents are closed before another is made.
 */
#include "VyApDocManager.h"

#include "DbHostApplicationServices.h"
#include "HostInternal.h"
#include "QnGsClient.h"
#include "QnGsManager.h"
#include "VyDbDatabase.h"
#include "VyRxClass.h"
#include "VyRxClient.h"

VYRX_DEFINE_MEMBERS(VyApDocManager, VyRxObject);
VYRX_DEFINE_MEMBERS(VyApDocManagerReactor, VyRxObject);
// Registered with VyRxObject as its parent, like the interface.
VYRX_DEFINE_MEMBERS(VyApDocImpManager, VyRxObject);

namespace {

// Guards the current-document pointer for threads other than the UI thread
// (workers, render threads); a leaf lock: nothing is taken while it is held.
std::mutex& currentDocumentLock()
{
    // A static inside the function is built on first use, so the lock is ready whatever the order
    // of static initialisation.
    static std::mutex lock;
    return lock;
}

} // namespace

// A thread that holds this lock while it uses the current document keeps closeDocument from
// getting as far as deleting it. It is recursive so that the holder may itself close a document.
std::recursive_mutex& orv::workerDocumentLockRecursive()
{
    static std::recursive_mutex lock;
    return lock;
}

VyApImpDocument* orv::currentImpDocumentShared()
{
    // The manager is fetched before the lock is taken, since fetching it may create the client.
    // The lock covers only the read: the returned pointer is not protected once this function
    // ends.
    VyApDocImpManager* manager = vyDocManagerPtr();
    if (!manager)
        return nullptr;
    std::lock_guard<std::mutex> lock(currentDocumentLock());
    // Not through the class registry: other threads get here while shutdown
    // removes the class descriptors.
    return dynamic_cast<VyApImpDocument*>(manager->curDocument());
}

bool orv::currentDocumentFrozen()
{
    VyApImpDocument* doc = currentImpDocumentShared();
    // No current document counts as not frozen.
    return doc && doc->myLockMode() == VyAp::kWrite;
}

VyApDocManagerReactor::VyApDocManagerReactor() = default;
VyApDocManagerReactor::VyApDocManagerReactor(const VyApDocManagerReactor&) = default;
VyApDocManagerReactor& VyApDocManagerReactor::operator=(const VyApDocManagerReactor&) = default;
VyApDocManagerReactor::~VyApDocManagerReactor() = default;

VyApDocManager::VyApDocManager() = default;
VyApDocManager::~VyApDocManager() = default;

VyApDocImpManager::VyApDocImpManager() = default;

VyApDocImpManager::~VyApDocImpManager() { Release(); }

VyApDocImpManager* vyDocManagerPtr() { return GetOrCreateVyRxClient()->gsClient()->docManager(); }

VyApDocument* VyApDocImpManager::document(HWND window) const
{
    // Only the first view of each document is compared, so the window of a further view gives
    // null.
    for (int i = 0; i < m_documents.length(); ++i) {
        CDocument* cDoc = m_documents[i]->cDoc();
        CView* view = cDoc ? cDoc->GetFirstView() : nullptr;
        if (view && view->GetSafeHwnd() == window)
            return m_documents[i];
    }
    return nullptr;
}

Ncad::ErrorStatus VyApDocImpManager::lockDocument(VyApDocument* document, VyAp::DocLockMode mode,
                                                  const wchar_t*, const wchar_t*, bool)
{
    VyApImpDocument* doc = VyApImpDocument::cast(document);
    if (!doc)
        return Ncad::eInvalidInput;
    // The strings and the flag have no effect. Setting kWrite on the current document is what
    // makes currentDocumentFrozen return true.
    doc->SetLockMode(mode);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::unlockDocument(VyApDocument* document)
{
    VyApImpDocument* doc = VyApImpDocument::cast(document);
    if (!doc)
        return Ncad::eInvalidInput;
    doc->SetLockMode(VyAp::kNotLocked);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::setDefaultFormatForSave(VyApDocument::SaveFormat format)
{
    m_defaultFormat = format;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::setCurDocument(VyApDocument* document, VyAp::DocLockMode, bool)
{
    // Null is allowed and means no current document. The mutex is not recursive, so this must not
    // be called while currentDocumentLock is held.
    std::lock_guard<std::mutex> lock(currentDocumentLock());
    m_current = document;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::activateDocument(VyApDocument* document, bool)
{
    m_active = document;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::disableDocumentActivation()
{
    m_activationEnabled = false;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::enableDocumentActivation()
{
    m_activationEnabled = true;
    return Ncad::eOk;
}

void VyApDocImpManager::applySingleDocumentRule()
{
    if (GetOrCreateVyRxClient()->singleDocument() != 1)
        return;
    while (m_documents.length() > 0) {
        // Comparing the lengths makes each pass shorten the list, so the loop ends even when
        // closeDocument leaves an entry in it.
        const int before = m_documents.length();
        closeDocument(m_documents[0]);
        if (m_documents.length() == before) // not a framework document: drop it
            m_documents.removeAt(0);
    }
}

VyApDocument* VyApDocImpManager::GetOrCreateDocument()
{
    // A new document is made on each call. It is not yet in m_documents; the caller has to append
    // it, or Release will not delete it.
    VyApImpDocument* doc = new VyApImpDocument;
    setCurDocument(doc);
    GetOrCreateVyRxClient()->createDocumentClient(doc);
    return doc;
}

Ncad::ErrorStatus VyApDocImpManager::bindNewDocument(CDocument* cDocument,
                                                     VyDbDatabase* ownDatabase)
{
    // The cast holds because GetOrCreateDocument creates exactly this type.
    VyApImpDocument* doc = static_cast<VyApImpDocument*>(GetOrCreateDocument());
    doc->OnPreCreateGs();
    setCurDocument(doc);
    doc->setCDocument(cDocument);
    doc->initGS();
    m_documents.append(doc);
    // Set again after initGS, so the new document is current even if the graphics set-up changed
    // that.
    setCurDocument(doc);
    activateDocument(doc);
    // A database given by the caller is adopted by the document; otherwise the document works on
    // the host's working database.
    if (ownDatabase)
        doc->adoptDatabase(ownDatabase);
    else
        doc->SetCurDbForDocument(dbHostApplicationServices()->workingDatabase());
    // Called last, when the document is listed, active and has its database.
    doc->OnCreateAssociated();
    return Ncad::eOk;
}

// The pointer is passed by reference: a given CDocument stays as it is, while null is replaced by
// a new one, opened without a file name from the template.
Ncad::ErrorStatus VyApDocImpManager::programDocument(CDocument*& cDocument)
{
    applySingleDocumentRule();
    if (!m_app)
        return Ncad::eNoApplication;
    if (!cDocument) {
        if (!m_app->HasDocTemplate())
            return Ncad::eNoApplication;
        cDocument = m_app->OpenDocumentFile(nullptr);
    }
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::newDocument(CDocument* cDocument)
{
    const Ncad::ErrorStatus es = programDocument(cDocument);
    return es != Ncad::eOk ? es : bindNewDocument(cDocument, nullptr);
}

Ncad::ErrorStatus VyApDocImpManager::newDocument(VyApDocument* document, CDocument* cDocument)
{
    const Ncad::ErrorStatus es = programDocument(cDocument);
    if (es != Ncad::eOk)
        return es;
    VyApImpDocument* doc = VyApImpDocument::cast(document);
    if (!doc)
        return Ncad::eInvalidInput;
    setCurDocument(doc);
    doc->setCDocument(cDocument);
    doc->initGS();
    // From here on the manager owns the caller's document: closeDocument or Release deletes it.
    m_documents.append(doc);
    setCurDocument(doc);
    activateDocument(doc);
    doc->SetCurDbForDocument(dbHostApplicationServices()->workingDatabase());
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::openDocument()
{
    applySingleDocumentRule();
    if (!m_app || !m_app->HasDocTemplate())
        return Ncad::eNoApplication;
    VyFileDialogRequest request;
    request.open = true;
    request.mustExist = true;
    std::wstring path;
    if (!m_app->PromptFileName(request, path))
        return Ncad::eUserCancelled;
    return bindNewDocument(m_app->OpenDocumentFile(path.c_str()), nullptr);
}

Ncad::ErrorStatus VyApDocImpManager::openDocumentFile(const wchar_t* path, VyDbDatabase* database)
{
    applySingleDocumentRule();
    if (!m_app || !m_app->HasDocTemplate())
        return Ncad::eNoApplication;
    // With a null database the new document falls back on the working database.
    return bindNewDocument(m_app->OpenDocumentFile(path), database);
}

Ncad::ErrorStatus VyApDocImpManager::closeDocument(VyApDocument* document)
{
    if (!document)
        return Ncad::eNullDocument;
    // Fetched now because the document is deleted before OnCloseDocument needs it.
    CDocument* cDoc = document->cDoc();
    if (VyApImpDocument* doc = VyApImpDocument::cast(document)) {
        {
            // No worker may meet the document while it goes.
            std::lock_guard<std::recursive_mutex> guard(orv::workerDocumentLockRecursive());
            setCurDocument(nullptr);
        }
        // Graphics are released while the CDocument is still attached. The list entry and m_active
        // are cleared before the delete, so no lookup can return a freed document.
        doc->releaseGS();
        doc->setCDocument(nullptr);
        for (int i = 0; i < m_documents.length(); ++i) {
            if (m_documents[i] == doc) {
                m_documents.removeAt(i);
                break;
            }
        }
        if (m_active == doc)
            m_active = nullptr;
        delete doc;
    }
    setCurDocument(nullptr);
    // This comes last, since OnCloseDocument may delete the CDocument.
    if (cDoc)
        cDoc->OnCloseDocument();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyApDocImpManager::CloseAllDocument()
{
    while (m_documents.length() > 0) {
        const int before = m_documents.length();
        // Closing from the end means the remaining entries need not move.
        closeDocument(m_documents[m_documents.length() - 1]);
        if (m_documents.length() == before)
            m_documents.removeAt(m_documents.length() - 1);
    }
    return Ncad::eOk;
}

void VyApDocImpManager::Release()
{
    {
        // Workers lose sight of the current document before any document is deleted.
        std::lock_guard<std::recursive_mutex> guard(orv::workerDocumentLockRecursive());
        setCurDocument(nullptr);
        m_active = nullptr;
    }
    for (int i = 0; i < m_documents.length(); ++i)
        delete m_documents[i]; // each releases its graphics objects and record
    // With the list empty, the destructor's call after an earlier Release deletes nothing twice.
    m_documents.setLogicalLength(0);
}

void* VyApDocImpManager::getViewClass()
{
    // Record 0 is the first module bound; without it there is no view class and null is returned.
    QnGsSysInfo* record = GetOrCreateVyRxClient()->gsClient()->moduleRecord(0);
    return record ? record->GetRunClassView() : nullptr;
}

QnGsManager* VyApDocImpManager::gsManager(CView* view) const
{
    // A null view asks for the current document's manager.
    if (!view) {
        if (VyApImpDocument* doc = VyApImpDocument::cast(m_current))
            return doc->gsManager();
    }
    for (int i = 0; i < m_documents.length(); ++i) {
        VyApImpDocument* doc = VyApImpDocument::cast(m_documents[i]);
        if (doc && doc->cView() == view)
            return doc->gsManager();
    }
    return nullptr;
}

VyApDocument* VyApDocImpManager::apDocument(CDocument* document) const
{
    // Without this test, null would match a document that has no CDocument attached.
    if (!document)
        return nullptr;
    for (int i = 0; i < m_documents.length(); ++i)
        if (m_documents[i]->cDoc() == document)
            return m_documents[i];
    return nullptr;
}
