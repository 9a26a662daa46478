#pragma once
// Graphics-system manager: the graphics objects of one framework document,
// made through the class factory of the first loaded graphics module.
#include <atomic>

#include "OrvandelixExport.h"
#include "QnGsClassFactory.h"

class CDocument;
class CView;
class QnGsSysInfo;
class VyApDocument;

class ORVANDELIX_API QnGsManager {
public:
    // No factory: null. Deletes the model held, then makes and holds one.
    virtual QnGsModel* createModel() = 0;
    // No factory or no model held: null. The view is not held; the
    // draw-graph entry points of the first module that has all four go to
    // the utilities.
    virtual QnGsView* createView() = 0;
    // No factory: null. Deletes the device held, then makes and holds one.
    virtual QnGsDevice* createDevice(void* window) = 0;
    virtual QnGsDevice* createDevice() = 0;
    // Each clears the manager's own pointer when it is that object.
    virtual void deleteModel(QnGsModel* model) = 0;
    virtual void deleteView(QnGsView* view) = 0;
    virtual void deleteDevice(QnGsDevice* device) = 0;
    virtual QnGsClassFactory* classFactory() const = 0;
    virtual QnGsModel* gsModel() const = 0;
    // The window device held.
    virtual QnGsDevice* gsDevice() const = 0;
    virtual QnGsUtils* gsUtils() const = 0;
    virtual QnGsDevice* windowlessDevice() const = 0;
    // Releases nothing: the document releases each object explicitly.
    virtual ~QnGsManager();

protected:
    QnGsManager() = default;
};

class ORVANDELIX_API QnGsImpManager : public QnGsManager {
public:
    QnGsImpManager() = default;
    ~QnGsImpManager() override;
    QnGsImpManager(const QnGsImpManager&) = delete;
    QnGsImpManager& operator=(const QnGsImpManager&) = delete;

    QnGsModel* createModel() override;
    QnGsView* createView() override;
    QnGsDevice* createDevice(void* window) override;
    QnGsDevice* createDevice() override;
    void deleteModel(QnGsModel* model) override;
    void deleteView(QnGsView* view) override;
    void deleteDevice(QnGsDevice* device) override;
    QnGsClassFactory* classFactory() const override { return m_factory; }
    QnGsModel* gsModel() const override { return m_model; }
    QnGsDevice* gsDevice() const override { return m_device.load(std::memory_order_acquire); }
    QnGsUtils* gsUtils() const override { return m_utils; }
    QnGsDevice* windowlessDevice() const override { return m_windowless; }

    // Binds the manager to a module record: its factory from
    // CreateClassFactory, utilities from the factory. False for a null
    // record or a module without factory.
    bool attachModule(QnGsSysInfo* record);
    // Deletes the utilities and hands the factory back to its module.
    void detachModule();
    QnGsSysInfo* moduleRecord() const { return m_record; }

private:
    QnGsClassFactory* m_factory = nullptr;
    QnGsModel* m_model = nullptr;
    // The document's worker thread asks for the device while the UI thread
    // makes or deletes it: the pointer is handed over whole.
    std::atomic<QnGsDevice*> m_device{nullptr};
    QnGsDevice* m_windowless = nullptr;
    QnGsSysInfo* m_record = nullptr;
    QnGsUtils* m_utils = nullptr;
};

// Lookups of the graphics objects; all answer null when the framework is not
// started.
// The manager of the document whose view is `view`; for null, the current
// document's manager.
ORVANDELIX_API QnGsManager* vygsGetGsManager(CView* view = nullptr);
// The window device of the current document's manager.
ORVANDELIX_API QnGsDevice* vygsGetGsDevice();
// view(index) of that device (the graphics module answers its first view).
ORVANDELIX_API QnGsView* vygsGetGsView(unsigned index = 0);
// The utilities of vygsGetGsManager(view); without a manager, those
// registered with the working database.
ORVANDELIX_API QnGsUtils* vygsGetGsUtils(CView* view = nullptr);
// The framework document bound to a program document.
ORVANDELIX_API VyApDocument* vygsGetApDocument(CDocument* document);
