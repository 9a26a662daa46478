#pragma once
// What the viewer asks of the framework around it: the active document's
// mutex, the last picked point, the extents of the model, clearing the
// selection, and the interaction status table. The framework binding fills
// these in when the module loads; tests fill them with their own.
#include <functional>

#include <osg/BoundingBox>
#include <osg/Vec3d>

#include "LumevarExport.h"
#include "LumevarViewStatus.h"

class QnGsModel;
namespace osg {
class Group;
}

namespace lumevar {

// A lock that a frame holds for its whole length. The document's mutex is
// recursive: a frame drawn inside a hand-over takes it again.
class LUMEVAR_API FrameLock {
public:
    virtual ~FrameLock() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

struct LUMEVAR_API ViewServices {
    // The active document's mutex; null when there is no active document.
    std::function<FrameLock*()> documentLock;
    // The framework's last picked world point; false when there is none.
    std::function<bool(osg::Vec3d&)> lastPickedPoint;
    // Union box of all entities of the working database; false when the
    // database holds none.
    std::function<bool(osg::BoundingBoxd&)> modelExtents;
    // Deselects every selected entity, hands the changes to the graphics side
    // and runs "EscapeKey".
    std::function<void()> clearSelection;
    // Deselects every selected entity and hands the changes to the graphics
    // side, without a command (a pick that replaces the selection).
    std::function<void()> deselectAll;
    // Runs a command line of the framework ("SelectedCmds" after a pick).
    std::function<void(const wchar_t*)> runCommand;
    // The interaction status table of the graphics utilities; null without.
    std::function<ViewStatus*()> statusTable;
    // Milliseconds of a monotonic clock (the wheel's gesture detection).
    std::function<double()> tickMilliseconds;
    // False while the current document's own lock mode is 4: no frames.
    std::function<bool()> framesAllowed;
    // Whether a document manager with a current document exists.
    std::function<bool()> haveCurrentDocument;
    // Hands a view's scene root to the graphics model (its
    // addSceneGraphRoot); false when the model takes none.
    std::function<bool(QnGsModel*, osg::Group*)> giveModelSceneRoot;
};

// Fills the services from the framework (document mutex, last picked point,
// extents of the working database, selection clearing, lock mode). Called
// once when the module loads and again by every graphics device; leaves
// services that a caller set already.
LUMEVAR_API void bindViewToFramework();

// Name of the group below a view's scene root under which a document's
// graphics model builds its scene.
inline constexpr const char* kModelRootName = "GsModelRoot";
// What giveModelSceneRoot does once the module is bound to the framework:
// the model's scene goes under that group of the view's scene root (made
// when missing; handing the same root again changes nothing).
LUMEVAR_API bool giveModelRootGroup(QnGsModel* model, osg::Group* sceneRoot);

// The module's one set of services.
LUMEVAR_API ViewServices& viewServices();
// Milliseconds of the monotonic clock that tickMilliseconds defaults to.
LUMEVAR_API double monotonicMilliseconds();

// Holds the active document's mutex for a scope; nothing when there is none.
class LUMEVAR_API DocumentLockGuard {
public:
    DocumentLockGuard();
    ~DocumentLockGuard();
    DocumentLockGuard(const DocumentLockGuard&) = delete;
    DocumentLockGuard& operator=(const DocumentLockGuard&) = delete;

private:
    FrameLock* lock_ = nullptr;
};

} // namespace lumevar
