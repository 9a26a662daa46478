/*
 * Keeps a list of views and connects each OSG view to a rendering kernel: one the current document
 * already has, an off-screen one, or one drawing in the host window. In the window, the front
 * view's kernel owns the context and up to three more share it in a split layout. Adding a view
 * sets up the sharing and the layout; erasing undoes them and gives the whole window back to an
 * owner left alone. Drawing, pausing and resuming are passed on to the listed views. The list
 * holds plain pointers and deletes nothing, so a view must be erased before it is destroyed.
 */
#include "QnGsOsgDevice.h"

#include <algorithm>

#include <CQNGPViewKernelBase.h>
#include <VyApDocManager.h>
#include <VyApDocument.h>
#include <osgDB/Registry>
#include <vyplat/HostWindow.h>

#include "LumevarViewServices.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgView.h"

// A null window makes the device windowless. The kernel is looked up step by step, and a missing
// manager, document or matching first view means that add sets up kernels itself.
QnGsOsgDevice::QnGsOsgDevice(void* window)
    : window_(static_cast<vyplat::HostWindow*>(window)),
      windowless_(window == nullptr)
{
    lumevar::bindViewToFramework();
    // A framework window view as the current document's first view has a
    // kernel of its own (through its view utilities): the views bind to it.
    VyApDocImpManager* manager = vyDocManagerPtr();
    VyApDocument* document = manager ? manager->curDocument() : nullptr;
    CDocument* cDocument = document ? document->cDoc() : nullptr;
    if (cDocument)
        viewKernel_ = dynamic_cast<CQNGPViewKernelBase*>(cDocument->GetFirstView());
}

QnGsOsgDevice::~QnGsOsgDevice() { eraseAll(); }

// Does nothing without a current document or while frames are not allowed; a service that is not
// set does not block. ready_ is false only while the views draw.
void QnGsOsgDevice::update()
{
    const auto& services = lumevar::viewServices();
    if (services.haveCurrentDocument && !services.haveCurrentDocument())
        return;
    if (services.framesAllowed && !services.framesAllowed())
        return;
    ready_ = false;
    // Every view draws one frame (under the document mutex, which each
    // frame takes); a running render loop keeps running.
    for (QnGsView* view : views_)
        view->update();
    ready_ = true;
}

// Refuses null and duplicates, which eraseAll relies on. A view that is not a QnGsOsgView is
// listed and gets the forwarded calls, but no kernel.
bool QnGsOsgDevice::add(QnGsView* view)
{
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return false;
    auto* osgView = dynamic_cast<QnGsOsgView*>(view);
    views_.push_back(view);
    if (!osgView)
        return true;
    osgView->setDevice(this);
    // The document's kernel already has its window, so the set-up below is skipped for this view.
    if (viewKernel_) {
        if (CQnGpViewBaseUtils* utils = viewKernel_->GetGpViewBaseUtils())
            osgView->attachViewer(static_cast<QnGpOsgViewKernelGs*>(utils->getOsgViewer()));
        return true;
    }
    // The kernel is used without a test from here on, so it must exist once the rectangle is set.
    if (!osgView->kernel())
        osgView->setViewRect(0, 0, window_ ? window_->pixelWidth() : 0,
                             window_ ? window_->pixelHeight() : 0);
    QnGpOsgViewKernelGs* kernel = osgView->kernel();
    if (windowless_) {
        kernel->initOffscreenViewer();
        return true;
    }
    // The first view's kernel owns the window; a second to fourth view
    // draws on the same window in its part of the layout.
    QnGpOsgViewKernelGs* owner = ownerKernel();
    // The view is already in the list, so a size of 1 means that it is the first. Without a usable
    // owner the kernel also takes the window itself.
    if (views_.size() == 1 || !owner) {
        kernel->setupForWindow(window_);
        kernel->requestFrame();
        return true;
    }
    // A fifth view stays listed but neither shares the window nor gets a place in the layout.
    if (kernel == owner || views_.size() > 4)
        return true;
    kernel->setupSharingWindow(owner);
    // The callback captures this device, so erase removes it when the owner goes or fewer than two
    // views remain.
    owner->setWindowLayout([this](int w, int h) { layoutViews(w, h); });
    layoutViews(window_ ? window_->pixelWidth() : 0, window_ ? window_->pixelHeight() : 0);
    owner->requestFrame();
    return true;
}

// Only the front view can be the owner, and only once its kernel has a host window. A non-null
// result also proves that window_ is set.
QnGpOsgViewKernelGs* QnGsOsgDevice::ownerKernel() const
{
    if (views_.empty() || !window_)
        return nullptr;
    auto* first = dynamic_cast<QnGsOsgView*>(views_.front());
    QnGpOsgViewKernelGs* kernel = first ? first->kernel() : nullptr;
    return kernel && kernel->hostWindow() ? kernel : nullptr;
}

// Takes the first view whose context has a positive size. On false, width and height are left
// untouched.
bool QnGsOsgDevice::contextSize(int& width, int& height) const
{
    for (QnGsView* view : views_) {
        auto* osgView = dynamic_cast<QnGsOsgView*>(view);
        QnGpOsgViewKernelGs* kernel = osgView ? osgView->kernel() : nullptr;
        const osg::GraphicsContext* context =
            kernel ? kernel->getCamera()->getGraphicsContext() : nullptr;
        const osg::GraphicsContext::Traits* traits = context ? context->getTraits() : nullptr;
        if (traits && traits->width > 0 && traits->height > 0) {
            width = traits->width;
            height = traits->height;
            return true;
        }
    }
    return false;
}

// Two views stand side by side; with three, the first two are stacked on the left and the third
// fills the right; four form a grid. A single view is left alone.
void QnGsOsgDevice::layoutViews(int width, int height)
{
    std::vector<QnGsOsgView*> views;
    for (QnGsView* view : views_)
        if (auto* osgView = dynamic_cast<QnGsOsgView*>(view))
            if (osgView->kernel() && views.size() < 4)
                views.push_back(osgView);
    if (views.size() < 2 || width <= 0 || height <= 0)
        return;
    // The halves are integer divisions, and the right and upper parts take the remainder: a width
    // of 801 splits into 400 and 401, with no gap.
    const double w = width, h = height, hw = width / 2, hh = height / 2;
    struct Rect {
        double left, bottom, right, top;
    };
    std::vector<Rect> rects;
    if (views.size() == 2)
        rects = {{0, 0, hw, h}, {hw, 0, w, h}};
    else if (views.size() == 3)
        rects = {{0, 0, hw, hh}, {0, hh, hw, h}, {hw, 0, w, h}};
    else
        rects = {{0, 0, hw, hh}, {0, hh, hw, h}, {hw, 0, w, hh}, {hw, hh, w, h}};
    for (std::size_t i = 0; i < views.size(); ++i) {
        views[i]->setViewRect(rects[i].left, rects[i].bottom, rects[i].right, rects[i].top);
        views[i]->applyViewRect();
    }
}

bool QnGsOsgDevice::erase(QnGsView* view)
{
    auto found = std::find(views_.begin(), views_.end(), view);
    if (!view || found == views_.end())
        return false;
    // Looked up before the view leaves the list, since the owner is found through the front entry.
    QnGpOsgViewKernelGs* owner = ownerKernel();
    if (auto* osgView = dynamic_cast<QnGsOsgView*>(view)) {
        // The render thread is ended first, so it does not draw while the kernel is being
        // detached.
        osgView->deleteRenderThread();
        if (QnGpOsgViewKernelGs* kernel = osgView->kernel()) {
            if (window_ && window_->client() == kernel)
                window_->setClient(nullptr);
            // The loop runs over a copy of the sharer list, because removeWindowSharer erases from
            // the original and would invalidate the iterators.
            if (owner && kernel == owner) {
                // The window's owner goes: the views drawn on its window
                // stop drawing with it.
                for (auto& sharer :
                     std::vector<osg::observer_ptr<QnGpOsgViewKernelGs>>(owner->windowSharers()))
                    if (sharer.valid())
                        owner->removeWindowSharer(sharer.get());
                owner->setWindowLayout(nullptr);
                // Null skips the new layout below, which is meant for an owner that stays.
                owner = nullptr;
            } else if (owner && kernel->windowOwner() == owner) {
                owner->removeWindowSharer(kernel);
            }
        }
        osgView->setDevice(nullptr);
    }
    views_.erase(found);
    if (owner) {
        // An owner left alone gets the full window and a 30 degree perspective. The lower bound of
        // 1 on the height prevents a division by zero.
        if (views_.size() < 2) {
            owner->setWindowLayout(nullptr);
            owner->resize(window_->pixelWidth(), window_->pixelHeight());
            if (osg::Viewport* vp = owner->getCamera()->getViewport())
                owner->getCamera()->setProjectionMatrixAsPerspective(
                    30.0, vp->width() / std::max(1.0, vp->height()), 1.0, 10000.0);
        } else {
            layoutViews(window_->pixelWidth(), window_->pixelHeight());
        }
        owner->requestFrame();
    }
    return true;
}

// Ends because erase always finds and removes the front entry.
void QnGsOsgDevice::eraseAll()
{
    while (!views_.empty())
        erase(views_.front());
}

QnGsView* QnGsOsgDevice::view(unsigned) const { return views_.empty() ? nullptr : views_.front(); }

void QnGsOsgDevice::pauseRendering()
{
    for (QnGsView* view : views_)
        view->pauseRendering();
}

void QnGsOsgDevice::resumeRendering()
{
    for (QnGsView* view : views_)
        view->resumeRendering();
}

void QnGsOsgDevice::regenAll()
{
    // The scene groups of blocks and layers are rebuilt by the graphics
    // model as it draws; the views only need a frame.
    for (QnGsView* view : views_)
        if (auto* osgView = dynamic_cast<QnGsOsgView*>(view))
            if (QnGpOsgViewKernelGs* kernel = osgView->kernel())
                kernel->requestFrame();
}
