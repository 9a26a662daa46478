// Several views in one window: further kernels draw on the window owner's
// context, each in its own viewport, and the owner hands the window's input
// to the view under the cursor.
#include <osgViewer/ViewerEventHandlers>

#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

// Joins this kernel to the owner's window. The owner must already have its context; a null owner,
// or the kernel itself, is ignored. The state is copied before setupOnWindowContext so that it is
// in place for that step.
void QnGpOsgViewKernelGs::setupSharingWindow(QnGpOsgViewKernelGs* owner)
{
    if (!owner || owner == this || !owner->windowContext_)
        return;
    owner_ = owner;
    owner->sharers_.push_back(this);
    traits_ = owner->traits_;
    windowContext_ = owner->windowContext_;
    // Starts with the owner's rectangle; a layout has to give the view its own part.
    for (int i = 0; i < 4; ++i)
        viewRect_[i] = owner->viewRect_[i];
    hostReady_ = owner->hostReady_;
    setupOnWindowContext();
}

// Drops the kernel and, in the same pass, entries whose view has been destroyed. Clearing the
// camera's context stops the kernel from drawing on this window, and it is done only if this
// kernel is its owner.
void QnGpOsgViewKernelGs::removeWindowSharer(QnGpOsgViewKernelGs* kernel)
{
    for (auto it = sharers_.begin(); it != sharers_.end();)
        if (!it->valid() || it->get() == kernel)
            it = sharers_.erase(it);
        else
            ++it;
    if (kernel && kernel->owner_.get() == this) {
        kernel->getCamera()->setGraphicsContext(nullptr);
        kernel->owner_ = nullptr;
    }
}

// Empties the window's queue and refills the queues of the views. The owner comes first in the
// list, then the living sharers in the order they joined.
void QnGpOsgViewKernelGs::distributeSharedInput()
{
    if (!hostWindow_)
        return;
    osgGA::EventQueue::Events events;
    hostWindow_->getEventQueue()->takeEvents(events);
    std::vector<QnGpOsgViewKernelGs*> views{this};
    for (auto& weak : sharers_)
        if (weak.valid())
            views.push_back(weak.get());
    const double height = traits_ ? traits_->height : 0;
    osg::ref_ptr<QnGpOsgViewKernelGs> keyTarget;
    // The member is a weak reference; the lock keeps the view alive for the whole loop and yields
    // null if it is gone.
    keyTarget_.lock(keyTarget);
    for (auto& event : events) {
        osgGA::GUIEventAdapter* ea = event->asGUIEventAdapter();
        if (!ea) {
            getEventQueue()->addEvent(event.get());
            continue;
        }
        using E = osgGA::GUIEventAdapter;
        const E::EventType type = ea->getEventType();
        const bool pointer = type == E::PUSH || type == E::RELEASE || type == E::DOUBLECLICK ||
                             type == E::DRAG || type == E::MOVE || type == E::SCROLL;
        if (!pointer) {
            // Keys go to the view pressed last, or to the owner before any press. Other
            // non-pointer events, such as resizes, concern all views.
            if (type == E::KEYDOWN || type == E::KEYUP)
                (keyTarget ? keyTarget.get() : this)->getEventQueue()->addEvent(ea);
            else
                for (QnGpOsgViewKernelGs* view : views)
                    view->getEventQueue()->addEvent(ea);
            continue;
        }
        const double x = ea->getX();
        // Viewports count y from the bottom. In a window 600 high, a downward y of 100 becomes
        // 500.
        const double yUp = ea->getMouseYOrientation() == E::Y_INCREASING_DOWNWARDS
                               ? height - ea->getY()
                               : ea->getY();
        // A drag and its release stay with the view that took the press.
        QnGpOsgViewKernelGs* target = nullptr;
        if ((type == E::DRAG || type == E::RELEASE) && keyTarget)
            target = keyTarget.get();
        // The upper bounds are exclusive, so neighbours do not both claim an edge: with a split at
        // 400, x = 400 belongs to the right view.
        for (std::size_t i = 0; !target && i < views.size(); ++i) {
            const osg::Viewport* vp = views[i]->getCamera()->getViewport();
            if (vp && x >= vp->x() && x < vp->x() + vp->width() && yUp >= vp->y() &&
                yUp < vp->y() + vp->height())
                target = views[i];
        }
        // Outside all viewports the event goes to the view pressed last, else to the owner.
        if (!target)
            target = keyTarget ? keyTarget.get() : this;
        // A press also moves the keyboard focus. The local copy is updated too, so drags and keys
        // later in this batch follow it.
        if (type == E::PUSH || type == E::DOUBLECLICK) {
            keyTarget_ = target;
            keyTarget = target;
        }
        // Coordinates stay the window's (picking works in them); the
        // manipulators' normalised coordinates are those of the view.
        if (const osg::Viewport* vp = target->getCamera()->getViewport())
            ea->addPointerData(new osgGA::PointerData(target->getCamera(), x - vp->x(), 0,
                                                      vp->width(), yUp - vp->y(), 0, vp->height()));
        target->getEventQueue()->addEvent(ea);
    }
}
