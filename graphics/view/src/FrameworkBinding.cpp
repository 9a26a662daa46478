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

#include <osg/Group>

#include "LumevarViewServices.h"
#include "QnGsOsgModel.h"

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

bool giveModelRootGroup(QnGsModel* model, osg::Group* sceneRoot)
{
    auto* osgModel = dynamic_cast<QnGsOsgModel*>(model);
    if (!osgModel || !sceneRoot)
        return false;
    // The model builds its scene under a group of its own below the view's
    // scene root; the root's other children (the outline effect) stay.
    osg::ref_ptr<osg::Group> group;
    for (unsigned i = 0; i < sceneRoot->getNumChildren() && !group; ++i) {
        osg::Group* child = sceneRoot->getChild(i)->asGroup();
        if (child && child->getName() == kModelRootName)
            group = child;
    }
    // Handing the same root again keeps the scene the model has built.
    if (group && osgModel->GetGsModelRoot() == group.get())
        return true;
    if (!group) {
        group = new osg::Group;
        group->setName(kModelRootName);
        sceneRoot->addChild(group.get());
    }
    return osgModel->addSceneGraphRoot(group.get());
}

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
            QnDbExtents extents;
            if (!vyModelExtents(extents))
                return false;
            const QnGePoint lo = extents.minPoint(), hi = extents.maxPoint();
            box.set(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
            return true;
        };
    }
    if (!s.deselectAll) {
        s.deselectAll = [] {
            DbObjectIdArray ids;
            acedGetCurrentSelectionSet(ids);
            vyedSSFree(ids);
            if (VyDbDatabase* db = dbHostApplicationServices()->workingDatabase())
                VyUpdateElementEffect1(db);
        };
    }
    if (!s.clearSelection) {
        s.clearSelection = [] {
            if (viewServices().deselectAll)
                viewServices().deselectAll();
            vyedCommand(L"EscapeKey");
        };
    }
    if (!s.runCommand)
        s.runCommand = [](const wchar_t* text) { vyedCommand(text); };
    if (!s.framesAllowed) {
        s.framesAllowed = [] {
            VyApDocument* doc = currentDocument();
            return !doc || doc->myLockMode() != VyAp::kWrite;
        };
    }
    if (!s.haveCurrentDocument)
        s.haveCurrentDocument = [] { return currentDocument() != nullptr; };
    if (!s.giveModelSceneRoot)
        s.giveModelSceneRoot = &giveModelRootGroup;
}

} // namespace lumevar
