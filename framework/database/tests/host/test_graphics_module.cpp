// A graphics module for the start-up and hand-over tests, built as the real
// module file name. It implements the graphics-system interfaces with
// objects that record every call into the shared test log; the view keeps
// its camera so that callers can read it back.
#include <cstdio>
#include <vector>
#include <mutex>
#include <string>

#include "CStatusControl.h"
#include "QnGsClassFactory.h"
#include "QnGsDevice.h"
#include "QnGsModel.h"
#include "QnGsUtils.h"
#include "QnGsView.h"
#include "VyRxClient.h"
#include "host_test_log.h"

// Gives a loader C-named entry points, kept visible so that a lookup by name finds them even in a
// build that hides symbols by default. The loader takes a factory from CreateClassFactory, makes
// models, views, devices and utils through it, and returns them to its matching delete methods
// before DeleteClassFactory ends the factory. The factory keeps no list of what it made, so
// releasing it frees none of those objects. The objects meet mainly in the shared log, where the
// order of entries shows the order of calls.
#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Seventeen significant digits identify a double exactly, so two finite coordinates that differ at
// all give different log texts: 0.1 is written as 0.10000000000000001.
std::string point(const char* name, double x, double y, double z)
{
    // A number takes at most 24 characters in this format, so three of them with the longest label
    // used here, "target", need 83 and fit.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s=(%.17g,%.17g,%.17g)", name, x, y, z);
    return buf;
}

class TestModel : public QnGsModel {
public:
    TestModel() { orvhost::record("model.created"); }
    ~TestModel() override { orvhost::record("model.deleted"); }
    bool addSceneGraphRoot(QnGiDrawable*) override { return false; }
    bool add(QnGiDrawable*) override { return true; }
    bool modi(QnGiDrawable*) override { return true; }
    bool erase(QnGiDrawable*) override { return true; }
    bool onadd(QnGiDrawable*) override
    {
        orvhost::record("model.onadd");
        return true;
    }
    // An empty list returns false and leaves no entry. Otherwise the count is logged before the
    // caller's vector is emptied, so three objects give "model.objects:3"; the objects themselves
    // are not deleted.
    bool DealEntArrRelation(std::vector<QnDbObject*>& objects) override
    {
        if (objects.empty())
            return false;
        orvhost::record("model.objects:" + std::to_string(objects.size()));
        objects.clear();
        return true;
    }
    bool DealEntArrRelation(std::vector<QnDbEntity*>& entities) override
    {
        if (entities.empty())
            return false;
        // The hand-over runs inside the document mutex and critical section.
        std::recursive_mutex* mutex = acedGetCurrentMutex();
        const bool owned = mutex && mutex->try_lock();
        // A successful try_lock adds one level to the recursive mutex. Undoing it at once leaves
        // any level the caller holds as it was.
        if (owned)
            mutex->unlock();
        orvhost::record("model.entities:" + std::to_string(entities.size()) +
                        (owned ? ":mutex" : ":nomutex"));
        entities.clear();
        return true;
    }
    bool DealSingleEntRelation(QnDbEntity*) override { return true; }
    bool StartingMySelf() override { return true; }
    bool EndingMySelf() override { return true; }
};

class TestView : public QnGsView {
public:
    TestView() { orvhost::record("view.created"); }
    ~TestView() override { orvhost::record("view.deleted"); }
    void pauseRendering() override { orvhost::record("view.pause"); }
    void resumeRendering() override { orvhost::record("view.resume"); }
    void setRenderingEnabled(int enabled) override
    {
        orvhost::record("view.enabled:" + std::to_string(enabled));
    }
    void deleteRenderThread() override { orvhost::record("view.deleteThread"); }
    void update() override { orvhost::record("view.update"); }
    void setModel(QnGsModel* model) override
    {
        orvhost::record(model ? "view.setModel" : "view.setModel:null");
    }
    // The two unnamed doubles are neither stored nor logged, so a change in them alone gives the
    // same entry.
    void setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up, double,
                 double) override
    {
        m_eye = eye;
        m_target = target;
        m_up = up;
        orvhost::record("view.setView " + point("eye", eye.x, eye.y, eye.z) + " " +
                        point("target", target.x, target.y, target.z) + " " +
                        point("up", up.x, up.y, up.z));
    }
    QnGePoint position() const override { return m_eye; }
    QnGePoint target() const override { return m_target; }
    QnGeVector upVector() const override { return m_up; }
    QnGePoint pivotPoint() const override { return m_pivot; }
    void setPivotPoint(const QnGePoint& p) override { m_pivot = p; }
    bool saveScreenImage(const std::wstring&) override
    {
        orvhost::record("view.saveScreenImage");
        return false;
    }
    void checkCollision() override { orvhost::record("view.checkCollision"); }

private:
    QnGePoint m_eye, m_target, m_pivot;
    // Until the first setView, upVector() returns the z axis.
    QnGeVector m_up{0, 0, 1};
};

class TestDevice : public QnGsDevice {
public:
    explicit TestDevice(void* window)
    {
        orvhost::record(window ? "device.created:window" : "device.created");
    }
    ~TestDevice() override { orvhost::record("device.deleted"); }
    void update() override
    {
        // One frame inside the document mutex, like the real device.
        std::recursive_mutex* mutex = acedGetCurrentMutex();
        // Without a mutex the frame is still logged. With one, the call waits for any other thread
        // to let go, while a thread that already holds it can enter again because it is recursive.
        if (mutex)
            mutex->lock();
        orvhost::record("device.update");
        if (mutex)
            mutex->unlock();
    }
    bool add(QnGsView* view) override
    {
        // The device remembers one view, so a second add replaces the first. It does not own the
        // view: its destructor leaves it alone.
        m_view = view;
        orvhost::record("device.add");
        return true;
    }
    bool erase(QnGsView* view) override
    {
        // Erasing a view other than the remembered one keeps the pointer, yet is logged and
        // returns true all the same.
        if (m_view == view)
            m_view = nullptr;
        orvhost::record("device.erase");
        return true;
    }
    QnGsView* view(unsigned) const override { return m_view; }
    void pauseRendering() override { orvhost::record("device.pause"); }
    void resumeRendering() override { orvhost::record("device.resume"); }
    void regenAll() override { orvhost::record("device.regenAll"); }

private:
    QnGsView* m_view = nullptr;
};

class TestStatus : public CStatusControl {
public:
    int continuousRendering() const override
    {
        // Asked afresh on each call and not cached here.
        return static_cast<int>(orvhost::value("continuous"));
    }
};

class TestUtils : public QnGsUtils {
public:
    TestUtils() { orvhost::record("utils.created"); }
    ~TestUtils() override { orvhost::record("utils.deleted"); }
    // The control is a member of this object, so the pointer ends with the utils and must not be
    // deleted by the caller.
    CStatusControl* GetStatusHandlesControl() override { return &m_status; }
    void SetDrawGraphInterFace(void* create, void*, void*, void*) override
    {
        orvhost::record(create ? "utils.drawGraph:set" : "utils.drawGraph:null");
    }
    int GetFileVersion() override { return m_version; }
    void SetFileVersion(int version) override { m_version = version; }
    CQnGpViewBaseUtils* GetGpViewBaseUtils() override { return nullptr; }
    QnGiImageOperate* GetImageOperate() override { return nullptr; }

private:
    TestStatus m_status;
    int m_version = 0;
};

class TestFactory : public QnGsClassFactory {
public:
    TestFactory() { orvhost::record("factory.created"); }
    ~TestFactory() override { orvhost::record("factory.deleted"); }
    QnGsModel* createModel() override { return new TestModel; }
    QnGsView* createView() override { return new TestView; }
    QnGsUtils* createUtils() override { return new TestUtils; }
    QnGsDevice* createDevice(void* window) override { return new TestDevice(window); }
    QnGsDevice* createDevice() override { return new TestDevice(nullptr); }
    // The base destructors are virtual, as the overrides show, so deleting through the interface
    // pointer runs the destructor that logs. A null pointer does nothing and logs nothing.
    void deleteModel(QnGsModel* model) override { delete model; }
    void deleteView(QnGsView* view) override { delete view; }
    void deleteDevice(QnGsDevice* device) override { delete device; }
    void deleteUtils(QnGsUtils* utils) override { delete utils; }
};

// The static instance ties the log to the library's own life: its constructor runs while the
// module loads, before an export can be looked up, and its destructor at unload or process exit.
struct ModuleLife {
    ModuleLife() { orvhost::record("lumevar:loaded"); }
    ~ModuleLife() { orvhost::record("lumevar:freed"); }
} gLife;

} // namespace

// Each call makes a new factory, which the caller owns and hands back to DeleteClassFactory.
ORV_EXPORT QnGsClassFactory* CreateClassFactory() { return new TestFactory; }

ORV_EXPORT void DeleteClassFactory(QnGsClassFactory* factory) { delete factory; }

ORV_EXPORT void* GetRunClassView() { return nullptr; }
