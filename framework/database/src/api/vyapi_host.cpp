// Exported functions of the host framework: graphics-object lookups, the
// windowing hook and the selection, hide and wink sets.
#include "CStatusControl.h"
#include "DbHostApplicationServices.h"
#include "HostInternal.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsUtils.h"
#include "QnGsView.h"
#include "VyApDocManager.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "VyRxClass.h"
#include "VyRxClient.h"
#include "VySelectionSets.h"
#include "vyplat/Host.h"

#include <atomic>

// ---- graphics-object lookups -----------------------------------------------------

QnGsManager* vygsGetGsManager(CView* view)
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    return manager ? manager->gsManager(view) : nullptr;
}

// Passing a null view asks the manager for its graphics manager without naming a view. Null comes
// back when either the manager or the device is absent.
QnGsDevice* vygsGetGsDevice()
{
    QnGsManager* gs = vygsGetGsManager(nullptr);
    return gs ? gs->gsDevice() : nullptr;
}

QnGsView* vygsGetGsView(unsigned index)
{
    QnGsDevice* device = vygsGetGsDevice();
    return device ? device->view(index) : nullptr;
}

// The database's utilities are a fallback for a missing graphics manager only. When a manager
// exists, its answer is final, even if that answer is null.
QnGsUtils* vygsGetGsUtils(CView* view)
{
    if (QnGsManager* gs = vygsGetGsManager(view))
        return gs->gsUtils();
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    return db ? db->gsUtil() : nullptr;
}

VyApDocument* vygsGetApDocument(CDocument* document)
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    return manager ? manager->apDocument(document) : nullptr;
}

// ---- windowing hook ------------------------------------------------------------------

bool handleWindowingProc(UINT message)
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    VyApDocument* doc = manager ? manager->curDocument() : nullptr;
    // A document locked for writing is left alone: neither its view nor its device is touched
    // while the lock is held.
    if (!doc || doc->myLockMode() == VyAp::kWrite)
        return false;
    QnGsManager* gs = manager->gsManager(nullptr);
    QnGsDevice* device = gs ? gs->gsDevice() : nullptr;
    if (!device)
        return false;
    // The view may be null without ending the call. Both rendering modes test it again, and the
    // single-frame update below needs only the device.
    QnGsView* view = device->view(0);
    QnGsUtils* utils = vygsGetGsUtils(nullptr);
    CStatusControl* status = utils ? utils->GetStatusHandlesControl() : nullptr;
    if (!status)
        return false;
    // True is returned in this mode alone; the other path answers false even after it has drawn a
    // frame.
    if (status->continuousRendering()) {
        if (view) {
            view->setRenderingEnabled(1);
            view->resumeRendering();
        }
        return true;
    }
    if (view) {
        // Rendering is paused before its thread is deleted, and both happen before the device
        // draws a frame from this thread.
        view->pauseRendering();
        view->deleteRenderThread();
    }
    if (vyplat::drawsOneFrame(message, true))
        device->update();
    return false;
}

// False means only that no document was passed. A missing manager or a document unknown to it
// still gives true, and the current document then stays as it was.
bool handleDocumentActive(CDocument* document)
{
    if (!document)
        return false;
    VyApDocImpManager* manager = vyDocManagerPtr();
    if (!manager)
        return true;
    if (VyApDocument* doc = manager->apDocument(document))
        manager->setCurDocument(doc);
    return true;
}

bool handleDocumentClose(CDocument* document)
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    VyApDocument* doc = document && manager ? manager->apDocument(document) : nullptr;
    if (!doc)
        return false;
    // The command text names no document, so the one to be closed is made current before the
    // command is issued.
    manager->setCurDocument(doc);
    vyedCommand(L"_close");
    return true;
}

bool handleDocumentNew() { return true; }

// ---- selection, hide and wink sets ---------------------------------------------------------

namespace {

// Gives a pointer into the client's own field, not a copy: changes made through it change the
// client's set, and it must not outlive the client. Null means there is no current client.
template <class T> T* currentField(T VyRxDocClient::*field)
{
    VyRxDocClient* client = vyCurrentDocClient();
    return client ? &(client->*field) : nullptr;
}

// The output is emptied first, so it holds no old ids even on failure. Ids whose object pointer is
// null are dropped: a set of three with one such id yields two ids and eOk. An empty set is also
// eOk.
Ncad::ErrorStatus copySet(std::set<DbObjectId> VyRxDocClient::*field, DbObjectIdArray& ids)
{
    ids.setLogicalLength(0);
    std::set<DbObjectId>* set = currentField(field);
    if (!set)
        return Ncad::eInvalidInput;
    for (const DbObjectId& id : *set)
        if (id.objectPtr())
            ids.append(id);
    return Ncad::eOk;
}

// Entities that cannot be opened for writing are skipped without a report, which is why the
// callers' fixed return values say nothing about how many were changed. The action must leave the
// entity open, since it is closed here.
template <class Action> void actOnEntities(const DbObjectIdArray& ids, Action action)
{
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite, false) != Ncad::eOk)
            continue;
        action(entity);
        entity->subClose();
    }
}

} // namespace

std::set<DbObjectId>* GetCurrentSelectionSet()
{
    return currentField(&VyRxDocClient::selectionSet);
}
std::set<DbObjectId>* GetCurrentUnSelectionSet()
{
    return currentField(&VyRxDocClient::unselectionSet);
}
std::set<DbObjectId>* GetCurrentHideSet() { return currentField(&VyRxDocClient::hideSet); }
std::set<DbObjectId>* GetCurrentUnHideSet() { return currentField(&VyRxDocClient::unhideSet); }
std::set<DbObjectId>* GetCurrentWinkSet() { return currentField(&VyRxDocClient::winkSet); }
std::set<DbObjectId>* GetCurrentUnWinkSet() { return currentField(&VyRxDocClient::unwinkSet); }
std::vector<DbObjectId>* GetCurrentSortIntersectEnt()
{
    return currentField(&VyRxDocClient::pickList);
}

Ncad::ErrorStatus acedGetCurrentSelectionSet(DbObjectIdArray& ids)
{
    return copySet(&VyRxDocClient::selectionSet, ids);
}
Ncad::ErrorStatus acedGetCurrentUnSelectionSet(DbObjectIdArray& ids)
{
    return copySet(&VyRxDocClient::unselectionSet, ids);
}
Ncad::ErrorStatus acedGetCurrentHideSet(DbObjectIdArray& ids)
{
    return copySet(&VyRxDocClient::hideSet, ids);
}
Ncad::ErrorStatus acedGetCurrentUnHideSet(DbObjectIdArray& ids)
{
    return copySet(&VyRxDocClient::unhideSet, ids);
}
Ncad::ErrorStatus acedGetCurrentWinkSet(DbObjectIdArray& ids)
{
    // The status can be ignored because copySet empties ids before it can fail. No client and an
    // empty set therefore both end as eInvalidInput, whereas the other set getters accept an empty
    // set.
    copySet(&VyRxDocClient::winkSet, ids);
    return ids.length() > 0 ? Ncad::eOk : Ncad::eInvalidInput;
}
Ncad::ErrorStatus acedGetCurrentWinkSetValid()
{
    return vyCurrentDocClient() ? Ncad::eOk : Ncad::eInvalidInput;
}

// The first two arguments are ignored. The result is the point last stored in the current client,
// and it is left untouched when -1 is returned.
int acedGetPoint(const void*, const void*, double result[3])
{
    VyRxDocClient* client = vyCurrentDocClient();
    if (!client)
        return -1;
    for (int i = 0; i < 3; ++i)
        result[i] = client->point[i];
    return 1;
}

int acedSetPoint(double x, double y, double z)
{
    VyRxDocClient* client = vyCurrentDocClient();
    if (!client)
        return -1;
    client->point[0] = x;
    client->point[1] = y;
    client->point[2] = z;
    return 1;
}

int vyedSSel(const DbObjectIdArray& ids)
{
    actOnEntities(ids, [](QnDbEntity* e) { e->highlight(); });
    return 1;
}

int vyedSHide(const DbObjectIdArray& ids)
{
    actOnEntities(ids, [](QnDbEntity* e) { e->setVisibility(WqDb::kInvisible, 1); });
    return 1;
}

int vyedSShow(const DbObjectIdArray& ids)
{
    actOnEntities(ids, [](QnDbEntity* e) { e->setVisibility(WqDb::kVisible, 1); });
    return 1;
}

int vyedSSFree(const DbObjectIdArray& ids)
{
    actOnEntities(ids, [](QnDbEntity* e) {
        e->unhighlight();
        e->modified(e);
    });
    return 0;
}

// Found ids are appended without clearing the array, so a caller wanting only the highlighted
// entities passes an empty one. Every path returns 0; the outcome is read from ids.
int vyedSSGet(DbObjectIdArray& ids)
{
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (!db || !db->ImpDb())
        return 0;
    VyDbImpDatabase* imp = db->ImpDb();
    imp->collectEntities();
    WqArray<QnDbEntity*>& entities = imp->modelEntities();
    for (int i = 0; i < entities.length(); ++i) {
        QnDbEntity* e = entities[i];
        if (!e || e->isErased())
            continue;
        e->setOpenMode(WqDb::kForRead);
        if (e->isHighlight() && !e->isErased())
            ids.append(e->objectId());
        e->subClose();
    }
    return 0;
}

void GloGetGroupIdQnExtendsBaseUI(const DbObjectIdArray& ids, QnDbExtents& extents)
{
    extents.set(QnGePoint(0, 0, 0), QnGePoint(0, 0, 0));
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForRead, false) != Ncad::eOk)
            continue;
        VyRxClass* cls = entity->isA();
        const bool light = cls && std::wcscmp(cls->name(), L"VySpLight") == 0;
        QnDbExtents box;
        if (!entity->isErased() && entity->visibility() != 1 && !light && entity->bounds(box) &&
            box.isValidExtends()) {
            // The first accepted box replaces the starting zero box instead of being merged with
            // it. Otherwise a model spanning 5 to 8 would be measured as 0 to 8. This relies on
            // the zero box counting as not valid.
            if (!extents.isValidExtends())
                extents = box;
            else
                extents.addExt(box);
        }
        entity->close();
    }
}

namespace {

// The box the innermost VyModelExtentsOnce of this thread measured.
struct ExtentsOnce {
    // Number of live VyModelExtentsOnce objects on this thread. Nested ones share a single
    // measurement, which lasts until the outermost is destroyed.
    int depth = 0;
    // Kept apart from `any` so that an empty model is remembered too and not searched again.
    bool known = false;
    bool any = false;
    VyDbDatabase* database = nullptr;
    QnDbExtents box;
};
thread_local ExtentsOnce tOnce;
std::atomic<unsigned long> gExtentsMeasured{0};

} // namespace

// Inside a VyModelExtentsOnce scope the first call measures and later ones return the stored box,
// so entities changed meanwhile do not show. A different working database forces a new
// measurement. True means ids were found; the box can still be zero if every entity was skipped.
bool vyModelExtents(QnDbExtents& extents)
{
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (tOnce.depth > 0 && tOnce.known && tOnce.database == db) {
        extents = tOnce.box;
        return tOnce.any;
    }
    DbObjectIdArray ids;
    const bool any = vyedDbGet(ids) == Ncad::eOk && !ids.isEmpty();
    extents.set(QnGePoint(0, 0, 0), QnGePoint(0, 0, 0));
    if (any) {
        GloGetGroupIdQnExtendsBaseUI(ids, extents);
        ++gExtentsMeasured;
    }
    if (tOnce.depth > 0) {
        tOnce.known = true;
        tOnce.any = any;
        tOnce.database = db;
        tOnce.box = extents;
    }
    return any;
}

VyModelExtentsOnce::VyModelExtentsOnce() { ++tOnce.depth; }

VyModelExtentsOnce::~VyModelExtentsOnce()
{
    // Going from 2 to 1 keeps the box; going from 1 to 0 discards it. Clearing `known` is enough,
    // as the other fields are read only when it is set.
    if (--tOnce.depth == 0)
        tOnce.known = false;
}

unsigned long vyModelExtentsMeasured() { return gExtentsMeasured.load(); }

void GetPointEyeTargeUpQnExtendsAPI(const QnGePoint box[3], int view, QnGePoint& eye,
                                    QnGePoint& target, QnGePoint& up)
{
    target = box[2];
    // The longest edge sets the distance: corners (0,0,0) and (10,4,2) give a side of 10 and d of
    // about 31.
    const double side =
        std::max(box[1].x - box[0].x, std::max(box[1].y - box[0].y, box[1].z - box[0].z));
    const double d = 2.0 * static_cast<double>(1.55f) * side;
    const QnGePoint& t = target;
    switch (view) {
    case 0:
        eye.set(t.x - d, t.y, t.z);
        up.set(0, 0, 1);
        break;
    case 1:
        eye.set(t.x, t.y - d, t.z);
        up.set(0, 0, 1);
        break;
    case 2:
        eye.set(t.x + d, t.y, t.z);
        up.set(0, 0, 1);
        break;
    case 3:
        eye.set(t.x, t.y + d, t.z);
        up.set(0, 0, 1);
        break;
    // Looking straight along z, an up vector of (0,0,1) would be parallel to the line of sight, so
    // the y axis is used for this view and the next.
    case 4:
        eye.set(t.x, t.y, t.z + d);
        up.set(0, 1, 0);
        break;
    case 5:
        eye.set(t.x, t.y, t.z - d);
        up.set(0, -1, 0);
        break;
    // The corner views move by d along each axis, so the eye is d times the square root of 3 away.
    // With target (5,2,1) and d of 31, this one puts it at (-26,-29,32).
    case 6:
        eye.set(t.x - d, t.y - d, t.z + d);
        up.set(0, 0, 1);
        break;
    case 7:
        eye.set(t.x + d, t.y - d, t.z + d);
        up.set(0, 0, 1);
        break;
    case 8:
        eye.set(t.x - d, t.y + d, t.z + d);
        up.set(0, 0, 1);
        break;
    case 9:
        eye.set(t.x + d, t.y + d, t.z + d);
        up.set(0, 0, 1);
        break;
    // An unlisted view number still sets the target, but eye and up keep the values the caller
    // passed in.
    default:
        break;
    }
}
