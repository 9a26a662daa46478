#include <VyApDocManager.h>
#include <VyApDocument.h>
#include <VyDbDatabase.h>
#include <VyDbOpen.h>
#include <VyEdCommand.h>
#include <VyFramework.h>
#include <VyRxClient.h>
#include <VySelectionSets.h>

#include <DbHostApplicationServices.h>
#include <QnDbExtents.h>

#include "LumevarViewServices.h"

namespace lumevar {

namespace {

// The current document's mutex as a frame lock; the document mutex is
// recursive, so a frame inside a hand-over takes it again.
class CurrentDocumentLock : public FrameLock {
public:
    void lock() override
    {
        mutex_ = acedGetCurrentMutex();
        if (mutex_)
            mutex_->lock();
    }
    void unlock() override
    {
        if (mutex_)
            mutex_->unlock();
        mutex_ = nullptr;
    }

private:
    std::recursive_mutex* mutex_ = nullptr;
};

VyApDocument* currentDocument()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    return manager ? manager->curDocument() : nullptr;
}

} // namespace

void bindViewToFramework()
{
    ViewServices& s = viewServices();
    if (!s.documentLock) {
        s.documentLock = []() -> FrameLock* {
            // One lock object per thread: frames on different threads each
            // remember the mutex they took.
            thread_local CurrentDocumentLock lock;
            return acedGetCurrentMutex() ? &lock : nullptr;
        };
    }
    if (!s.lastPickedPoint) {
        s.lastPickedPoint = [](osg::Vec3d& point) {
            double p[3] = {0, 0, 0};
            if (acedGetPoint(nullptr, nullptr, p) != 1)
                return false;
            point.set(p[0], p[1], p[2]);
            return true;
        };
    }
    if (!s.modelExtents) {
        s.modelExtents = [](osg::BoundingBoxd& box) {
            DbObjectIdArray ids;
            if (vyedDbGet(ids) != Ncad::eOk || ids.isEmpty())
                return false;
            QnDbExtents extents;
            GloGetGroupIdQnExtendsBaseUI(ids, extents);
            const QnGePoint lo = extents.minPoint(), hi = extents.maxPoint();
            box.set(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
            return true;
        };
    }
    if (!s.clearSelection) {
        s.clearSelection = [] {
            DbObjectIdArray ids;
            acedGetCurrentSelectionSet(ids);
            vyedSSFree(ids);
            if (VyDbDatabase* db = dbHostApplicationServices()->workingDatabase())
                VyUpdateElementEffect1(db);
            vyedCommand(L"EscapeKey");
        };
    }
    if (!s.framesAllowed) {
        s.framesAllowed = [] {
            VyApDocument* doc = currentDocument();
            return !doc || doc->myLockMode() != VyAp::kWrite;
        };
    }
    if (!s.haveCurrentDocument)
        s.haveCurrentDocument = [] { return currentDocument() != nullptr; };
}

} // namespace lumevar
