#pragma once
// Framework documents: a VyApImpDocument stands beside one program document
// (CDocument) and holds the database it shows, its file name, title and
// lock mode, and the graphics objects that draw the database into the
// document's first view.
#include <atomic>
#include <cstdint>
#include <string>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "VyRxObject.h"
#include "vyplat/Host.h"

class QnGsDevice;
class QnGsManager;
class QnGsModel;
class QnGsView;
class VyDbDatabase;

namespace VyAp {
// 2 is the unlocked mode; while the current document's lock mode is 4 all
// graphics activity stops.
enum DocLockMode : int32_t {
    kNone = 0,
    kAutoWrite = 1,
    kNotLocked = 2,
    kWrite = 4,
    kProtectedAutoWrite = 20,
    kRead = 32,
    kXWrite = 64,
};
} // namespace VyAp

class ORVANDELIX_API VyApDocument : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyApDocument);

    enum SaveFormat : int32_t { kUnknown = -1, kVyb = 1 };

    ~VyApDocument() override;

    virtual const wchar_t* fileName() const = 0;
    virtual CDocument* cDoc() const = 0;
    virtual VyDbDatabase* database() const = 0;
    virtual SaveFormat formatForSave() const = 0;
    virtual VyAp::DocLockMode lockMode(bool includeMyLocks = false) const = 0;
    virtual VyAp::DocLockMode myLockMode() const = 0;
    virtual bool isQuiescent() const = 0;
    virtual void* contextPtr() const = 0;
    virtual const wchar_t* docTitle() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual QnGsManager* gsManager() const { return nullptr; }
    virtual void SetCurDbForDocument(VyDbDatabase*) {}
    virtual void OnCreateAssociated() {}
    virtual void OnRepGenAssociated() {}
    virtual void OnPreCreateGs() {}

    int downgradeDocOpen(bool) { return 0; }
    int upgradeDocOpen() { return 0; }
    void pushDbmod() {}
    int popDbmod() { return 0; }

protected:
    VyApDocument();
    VyApDocument(const VyApDocument&) = default;
    VyApDocument& operator=(const VyApDocument&) = default;
};

class ORVANDELIX_API VyApImpDocument : public VyApDocument {
public:
    VYRX_DECLARE_MEMBERS(VyApImpDocument);

    static constexpr size_t kFileNameChars = 511;
    static constexpr size_t kTitleChars = 127;

    // The working database is the document's database until
    // SetCurDbForDocument.
    VyApImpDocument();
    // releaseGS().
    ~VyApImpDocument() override;
    VyApImpDocument(const VyApImpDocument&) = delete;
    VyApImpDocument& operator=(const VyApImpDocument&) = delete;

    const wchar_t* fileName() const override { return m_fileName.c_str(); }
    CDocument* cDoc() const override { return m_cDoc; }
    VyDbDatabase* database() const override { return m_database; }
    SaveFormat formatForSave() const override { return m_saveFormat; }
    VyAp::DocLockMode lockMode(bool = false) const override { return m_lockMode.load(); }
    VyAp::DocLockMode myLockMode() const override { return m_lockMode.load(); }
    bool isQuiescent() const override { return false; }
    void* contextPtr() const override { return nullptr; }
    const wchar_t* docTitle() const override { return m_title.c_str(); }
    bool isReadOnly() const override { return false; }
    QnGsManager* gsManager() const override { return m_gsManager; }

    CView* cView() const { return m_cView; }
    QnGsDevice* gsDevice() const { return m_device; }
    QnGsView* gsView() const { return m_view; }
    QnGsModel* gsModel() const { return m_model; }
    bool ownsDatabase() const { return m_ownsDatabase != 0; }

    Ncad::ErrorStatus SetLockMode(VyAp::DocLockMode mode);
    void setCDocument(CDocument* document) { m_cDoc = document; }

    // The graphics manager from the first loaded graphics module; none
    // without a module.
    void OnPreCreateGs() override;
    // Model, window device and view on the program document's first view.
    // False without a program document; true (and nothing made) without a
    // view, a window or a graphics manager.
    bool initGS();
    // Model, window device and view on the given window.
    void OnCreateGs(void* window);
    // Null: a new database of the document's own (with the default records
    // when the program document has no path), which becomes the working
    // database. The document's model is registered with the database.
    void SetCurDbForDocument(VyDbDatabase* database) override;
    // Takes a database the caller made: the document owns it from now on,
    // and it becomes the working database.
    void adoptDatabase(VyDbDatabase* database);
    // The database is about to be deleted by its owner: the document lets it
    // go (its model unregistered) and shows no database.
    void dropDatabase(VyDbDatabase* database);
    void OnCreateAssociated() override;
    void OnRepGenAssociated() override;
    // Deletes the graphics objects (the model is first unregistered from
    // the database), an owned database and the document client.
    void releaseGS();

private:
    void setDatabase(VyDbDatabase* database, bool owned);

    std::wstring m_fileName;
    CDocument* m_cDoc = nullptr;
    VyDbDatabase* m_database = nullptr;
    int32_t m_ownsDatabase = 0;
    SaveFormat m_saveFormat = kVyb;
    // Read by the document workers and the graphics module's render threads.
    std::atomic<VyAp::DocLockMode> m_lockMode{VyAp::kNotLocked};
    std::wstring m_title;
    CView* m_cView = nullptr;
    QnGsManager* m_gsManager = nullptr;
    QnGsDevice* m_device = nullptr;
    QnGsView* m_view = nullptr;
    QnGsModel* m_model = nullptr;
};
