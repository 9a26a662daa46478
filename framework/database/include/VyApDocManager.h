/*
 * Keeps the list of framework documents and says which one is current and which is active, so that
 * other modules can find a document, its view and its graphics manager from one place. Callers
 * work against an abstract interface; one concrete manager holds the list, two pointers to single
 * documents, the default save format and the application pointer. The application object has to be
 * set before a file is opened through a prompt or a program document is made from a template.
 * Opening, creating and closing change the list, and a closed document's pointer is dead
 * afterwards. A base class with empty event handlers is declared for listeners.
 */
#pragma once
// The document manager: the framework documents beside the program's
// documents, the current and the active one, and the program's application
// object through which it makes program documents and asks for files.
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "VyApDocument.h"
#include "VyRxObject.h"
#include "WqArray.h"
#include "vyplat/Host.h"

class QnGsManager;

// The handlers have empty bodies instead of being pure, so a derived class overrides just the
// events it needs and a newly added event does not break existing listeners.
class ORVANDELIX_API VyApDocManagerReactor : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyApDocManagerReactor);

    VyApDocManagerReactor();
    VyApDocManagerReactor(const VyApDocManagerReactor&);
    VyApDocManagerReactor& operator=(const VyApDocManagerReactor&);
    ~VyApDocManagerReactor() override;

    virtual void documentCreateStarted(VyApDocument*) {}
    virtual void documentCreated(VyApDocument*) {}
    virtual void documentToBeDestroyed(VyApDocument*) {}
    // Takes text where the neighbouring events take a document pointer, so a handler that needs
    // the document object itself has to use documentToBeDestroyed.
    virtual void documentDestroyed(const wchar_t*) {}
    virtual void documentCreateCanceled(VyApDocument*) {}
    virtual void documentLockModeWillChange(VyApDocument*, VyAp::DocLockMode, VyAp::DocLockMode,
                                            VyAp::DocLockMode, const wchar_t*)
    {
    }
    virtual void documentLockModeChangeVetoed(VyApDocument*, const wchar_t*) {}
    virtual void documentLockModeChanged(VyApDocument*, VyAp::DocLockMode, VyAp::DocLockMode,
                                         VyAp::DocLockMode, const wchar_t*)
    {
    }
    virtual void documentBecameCurrent(VyApDocument*) {}
    virtual void documentToBeActivated(VyApDocument*) {}
    virtual void documentToBeDeactivated(VyApDocument*) {}
    virtual void documentActivationModified(bool) {}
    virtual void documentActivated(VyApDocument*) {}
    int veto() { return 0; }

private:
    bool m_veto = false;
};

class ORVANDELIX_API VyApDocManager : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyApDocManager);
    ~VyApDocManager() override;

    virtual VyApDocument* curDocument() const = 0;
    virtual VyApDocument* mdiActiveDocument() const = 0;
    virtual bool isApplicationContext() const = 0;
    virtual VyApDocument* document(HWND window) const = 0;
    virtual VyApDocument* document(const VyDbDatabase* database) const = 0;
    virtual Ncad::ErrorStatus lockDocument(VyApDocument* document, VyAp::DocLockMode mode,
                                           const wchar_t* globalCmd = nullptr,
                                           const wchar_t* localCmd = nullptr,
                                           bool prompt = true) = 0;
    virtual Ncad::ErrorStatus unlockDocument(VyApDocument* document) = 0;
    virtual void* newVyApDocumentIterator() = 0;
    virtual void addReactor(VyApDocManagerReactor* reactor) = 0;
    virtual void removeReactor(VyApDocManagerReactor* reactor) = 0;
    virtual Ncad::ErrorStatus setDefaultFormatForSave(VyApDocument::SaveFormat format) = 0;
    // The default mode kNone (0) is not the unlocked mode: that is kNotLocked (2), the value a new
    // VyApImpDocument starts with.
    virtual Ncad::ErrorStatus setCurDocument(VyApDocument* document,
                                             VyAp::DocLockMode mode = VyAp::kNone,
                                             bool activate = false) = 0;
    virtual Ncad::ErrorStatus activateDocument(VyApDocument* document, bool bPassive = false) = 0;
    virtual Ncad::ErrorStatus sendStringToExecute(VyApDocument* document, const wchar_t* text,
                                                  bool activate = true, bool wrapUp = false,
                                                  bool echo = true) = 0;
    virtual Ncad::ErrorStatus appContextNewDocument(const wchar_t* templateName) = 0;
    virtual Ncad::ErrorStatus appContextOpenDocument(const wchar_t* path) = 0;
    virtual Ncad::ErrorStatus newDocument(VyApDocument* document, CDocument* cDocument) = 0;
    virtual Ncad::ErrorStatus newDocument(CDocument* cDocument = nullptr) = 0;
    virtual Ncad::ErrorStatus openDocument() = 0;
    virtual Ncad::ErrorStatus closeDocument(VyApDocument* document) = 0;
    virtual int inputPending(VyApDocument* document) = 0;
    virtual Ncad::ErrorStatus disableDocumentActivation() = 0;
    virtual Ncad::ErrorStatus enableDocumentActivation() = 0;
    virtual bool isDocumentActivationEnabled() = 0;
    virtual void executeInApplicationContext(void (*function)(void*), void* data) = 0;
    virtual int documentCount() const = 0;
    virtual void pushResourceHandle(HINSTANCE module) = 0;
    virtual void pushNcadResourceHandle() = 0;
    virtual void popResourceHandle() = 0;
    virtual Ncad::ErrorStatus sendModelessInterrupt(VyApDocument* document) = 0;
    virtual void Release() = 0;
    virtual void* getViewClass() = 0;
    virtual VyApDocument* GetOrCreateDocument() = 0;

protected:
    VyApDocManager();
};

class ORVANDELIX_API VyApDocImpManager : public VyApDocManager {
public:
    VYRX_DECLARE_MEMBERS(VyApDocImpManager);

    VyApDocImpManager();
    // Deletes every document (each releases its graphics objects and
    // document client); no program document is closed.
    ~VyApDocImpManager() override;
    // The destructor deletes the listed documents, so a copied manager would delete the same
    // documents a second time.
    VyApDocImpManager(const VyApDocImpManager&) = delete;
    VyApDocImpManager& operator=(const VyApDocImpManager&) = delete;

    // Can be null, for example after closeDocument, so callers must test the pointer before using
    // it.
    VyApDocument* curDocument() const override { return m_current; }
    VyApDocument* mdiActiveDocument() const override { return m_active; }
    bool isApplicationContext() const override { return false; }
    VyApDocument* document(HWND window) const override;
    // The database is not searched for: the answer is null for any argument. To find the document
    // of a database, walk the list and compare VyApDocument::database().
    VyApDocument* document(const VyDbDatabase*) const override { return nullptr; }
    // Default arguments are taken from the static type of the caller's pointer, not from the
    // object. Keep the defaults here and in the overrides below equal to those in VyApDocManager,
    // or the same short call would mean different things through the two types.
    Ncad::ErrorStatus lockDocument(VyApDocument* document, VyAp::DocLockMode mode,
                                   const wchar_t* = nullptr, const wchar_t* = nullptr,
                                   bool = true) override;
    // A document stores one lock mode and no count of locks, so nested lockDocument calls cannot
    // be told apart. A kWrite (4) lock on the current document also keeps QnGsView::update from
    // drawing until the mode changes.
    Ncad::ErrorStatus unlockDocument(VyApDocument* document) override;
    // Gives no iterator; walk the documents with documentCount and documentAt instead.
    void* newVyApDocumentIterator() override { return nullptr; }
    // The pointer is not kept, so the reactor stays entirely the caller's and may be deleted
    // without calling removeReactor.
    void addReactor(VyApDocManagerReactor*) override {}
    void removeReactor(VyApDocManagerReactor*) override {}
    Ncad::ErrorStatus setDefaultFormatForSave(VyApDocument::SaveFormat format) override;
    Ncad::ErrorStatus setCurDocument(VyApDocument* document, VyAp::DocLockMode = VyAp::kNone,
                                     bool = false) override;
    Ncad::ErrorStatus activateDocument(VyApDocument* document, bool = false) override;
    // The text is ignored, so eOk here does not mean that a command ran.
    Ncad::ErrorStatus sendStringToExecute(VyApDocument*, const wchar_t*, bool = true, bool = false,
                                          bool = true) override
    {
        return Ncad::eOk;
    }
    Ncad::ErrorStatus appContextNewDocument(const wchar_t*) override { return Ncad::eOk; }
    Ncad::ErrorStatus appContextOpenDocument(const wchar_t*) override { return Ncad::eOk; }
    Ncad::ErrorStatus newDocument(VyApDocument* document, CDocument* cDocument) override;
    Ncad::ErrorStatus newDocument(CDocument* cDocument = nullptr) override;
    // Prompts for a file; 430 when cancelled, 337 without application or
    // document template.
    Ncad::ErrorStatus openDocument() override;
    // 15 for null; releases and deletes a framework document; no document is
    // current afterwards; the program document is closed.
    Ncad::ErrorStatus closeDocument(VyApDocument* document) override;
    int inputPending(VyApDocument*) override { return 0; }
    Ncad::ErrorStatus disableDocumentActivation() override;
    Ncad::ErrorStatus enableDocumentActivation() override;
    bool isDocumentActivationEnabled() override { return m_activationEnabled; }
    // The function is not called, so a caller must not count on it to fill or free what data
    // points to.
    void executeInApplicationContext(void (*)(void*), void*) override {}
    int documentCount() const override { return m_documents.length(); }
    void pushResourceHandle(HINSTANCE) override {}
    void pushNcadResourceHandle() override {}
    void popResourceHandle() override {}
    Ncad::ErrorStatus sendModelessInterrupt(VyApDocument*) override { return Ncad::eOk; }
    void Release() override;
    void* getViewClass() override;
    VyApDocument* GetOrCreateDocument() override;

    // Until this is called the application pointer is null and openDocument answers 337. The
    // pointer is stored as given, without a check.
    void setGsAppSystemID(CWinApp* app) { m_app = app; }
    CWinApp* application() const { return m_app; }
    Ncad::ErrorStatus CloseAllDocument();
    // Null view: the current document's manager; else the manager of the
    // first document whose view is `view`.
    QnGsManager* gsManager(CView* view) const;
    // The reverse of VyApDocument::cDoc(): from a program document to the framework document
    // beside it.
    VyApDocument* apDocument(CDocument* document) const;
    // The index is not checked here against the list: with a documentCount of 3, the valid values
    // are 0 to 2. Closing a document changes the count, so do not keep an index across
    // closeDocument.
    VyApDocument* documentAt(int i) const { return m_documents[i]; }
    // Makes, binds and lists a framework document for a program document
    // opened from a file (after the file was chosen); the database is the
    // caller's and becomes the document's own.
    Ncad::ErrorStatus openDocumentFile(const wchar_t* path, VyDbDatabase* database);

private:
    void applySingleDocumentRule();
    // The single-document rule, then an empty program document from the
    // template when none is given: 337 without application or template.
    Ncad::ErrorStatus programDocument(CDocument*& cDocument);
    Ncad::ErrorStatus bindNewDocument(CDocument* cDocument, VyDbDatabase* ownDatabase);

    // The manager owns these documents through raw pointers and deletes them in its destructor.
    WqArray<VyApDocument*> m_documents;
    // Points at a document owned through m_documents and must never be deleted through this
    // member; it has to be reset when that document goes. The same holds for m_active.
    VyApDocument* m_current = nullptr;
    VyApDocument* m_active = nullptr;
    // Separate from the save format that a VyApImpDocument holds for itself; both start as kVyb.
    VyApDocument::SaveFormat m_defaultFormat = VyApDocument::kVyb;
    // A plain flag, not a counter: two disable calls in a row leave the same state as one.
    bool m_activationEnabled = true;
    CWinApp* m_app = nullptr;
};

// The document manager; null before start-up and after shutdown.
ORVANDELIX_API VyApDocImpManager* vyDocManagerPtr();
