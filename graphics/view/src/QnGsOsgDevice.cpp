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

bool QnGsOsgDevice::add(QnGsView* view)
{
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return false;
    auto* osgView = dynamic_cast<QnGsOsgView*>(view);
    views_.push_back(view);
    if (!osgView)
        return true;
    osgView->setDevice(this);
    if (viewKernel_) {
        if (CQnGpViewBaseUtils* utils = viewKernel_->GetGpViewBaseUtils())
            osgView->attachViewer(static_cast<QnGpOsgViewKernelGs*>(utils->getOsgViewer()));
        return true;
    }
    if (!osgView->kernel())
        osgView->setViewRect(0, 0, window_ ? window_->pixelWidth() : 0,
                             window_ ? window_->pixelHeight() : 0);
    QnGpOsgViewKernelGs* kernel = osgView->kernel();
    if (windowless_) {
        kernel->initOffscreenViewer();
        return true;
    }
    // One window holds one view: its kernel draws the whole window. Further
    // views share the device but not the window.
    if (views_.size() == 1) {
        kernel->setupForWindow(window_);
        kernel->requestFrame();
    }
    return true;
}

bool QnGsOsgDevice::erase(QnGsView* view)
{
    auto found = std::find(views_.begin(), views_.end(), view);
    if (!view || found == views_.end())
        return false;
    if (auto* osgView = dynamic_cast<QnGsOsgView*>(view)) {
        osgView->deleteRenderThread();
        if (QnGpOsgViewKernelGs* kernel = osgView->kernel()) {
            if (window_ && window_->client() == kernel)
                window_->setClient(nullptr);
        }
        osgView->setDevice(nullptr);
    }
    views_.erase(found);
    return true;
}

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
