#include "QnGpOsgViewKernelGs.h"

#include <osg/DisplaySettings>
#include <osgDB/DatabasePager>
#include <osgDB/Registry>
#include <osgViewer/ViewerEventHandlers>

#include "BaseHandler.h"
#include "PickHandlers.h"
#include "CustomManipulator.h"
#include "GuardedRead.h"
#include "LumevarViewServices.h"
#include "QnGpOsgModelObject.h"
#include "DragClipHandler.h"
#include "DragHandler.h"
#include "MeasureHandler.h"
#include "TravelFollowHandler.h"
#include "vyplat/System.h"

UserDefineExtendsEventReference::~UserDefineExtendsEventReference() = default;

namespace {

const osg::Vec4 kContextClearColour(0.50222224f, 0.5686275f, 0.7607843f, 1.0f);

} // namespace

QnGpOsgViewKernelGs::QnGpOsgViewKernelGs()
{
    setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    // Realizing leaves the calling thread on the processors it was given.
    // The library would tie it (the program's main thread) to the first
    // one, and with it every thread and program started from it later: the
    // threads writing pictures, the video encoder; and even without that it
    // sets the thread free to run on every processor (each realize keeps
    // the thread's own set around it).
    setUseConfigureAffinity(false);
    // The tiles the pager reads keep to the guarded kinds.
    lumevar::guardSceneGraphReads();
    cameraEvent_ = new UserDefineExtendsEventReference;
    cameraEvent_->isCameraEvent = true;
    valueEvent_ = new UserDefineExtendsEventReference;
    valueEvent_->isCameraEvent = false;
}

QnGpOsgViewKernelGs::~QnGpOsgViewKernelGs()
{
    // The base viewer closes its contexts: a view drawn on another view's
    // window lets go of that window's context first.
    if (windowContext_ && !hostWindow_) {
        osg::ref_ptr<QnGpOsgViewKernelGs> owner;
        if (owner_.lock(owner))
            owner->removeWindowSharer(this);
        else
            getCamera()->setGraphicsContext(nullptr);
        windowContext_ = nullptr;
    }
    if (hostWindow_ && hostWindow_->host() && hostWindow_->host()->client() == this)
        hostWindow_->host()->setClient(nullptr);
}

void QnGpOsgViewKernelGs::setupWindowContext(vyplat::HostWindow* host)
{
    setKeyEventSetsDone(0);
    const int width = host ? host->pixelWidth() : 0;
    const int height = host ? host->pixelHeight() : 0;
    traits_ = new osg::GraphicsContext::Traits;
    traits_->x = 0;
    traits_->y = 0;
    traits_->width = width;
    traits_->height = height;
    traits_->windowDecoration = false;
    traits_->doubleBuffer = true;
    traits_->sharedContext = nullptr;
    traits_->setInheritedWindowPixelFormat = true;
    traits_->stencil = 1;
    // The host's context decides the samples; multisampling that the display
    // refused shows here as 0 and the view draws without it.
    const int samples = host ? host->samples() : 0;
    traits_->sampleBuffers = samples > 0 ? 1 : 0;
    traits_->samples = samples > 0 ? samples : 0;
    viewRect_[0] = traits_->x;
    viewRect_[1] = traits_->height;
    viewRect_[2] = traits_->width;
    viewRect_[3] = traits_->y;
    hostWindow_ = new lumevar::HostGraphicsWindow(traits_.get(), host);
    windowContext_ = hostWindow_;
    hostWindow_->getEventQueue()->windowResize(0, 0, width, height);
    // The frame's first clear takes the stencil with the depth: they share
    // one buffer, and a clear of the depth alone has to keep every stencil
    // value in it, which a software driver does pixel by pixel and sample
    // by sample. The cameras' depth clears that follow before anything is
    // drawn join this one. Nothing in the view keeps stencil values from
    // frame to frame.
    windowContext_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    windowContext_->setClearColor(kContextClearColour);
    if (host)
        host->setClient(this);
}

void QnGpOsgViewKernelGs::initMainCamera()
{
    setKeyEventSetsDone(0);
    if (osg::Light* light = getLight()) {
        light->setAmbient(osg::Vec4(0, 0, 0, 1));
        light->setDiffuse(osg::Vec4(0.8f, 0.8f, 0.8f, 1));
        light->setSpecular(osg::Vec4(1, 1, 1, 1));
    }
    osg::Camera* camera = getCamera();
    camera->setGraphicsContext(windowContext_.get());
    camera->setViewport(new osg::Viewport(viewRect_[0], viewRect_[3], viewRect_[2], viewRect_[1]));
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    const double aspect = viewRect_[1] > 0 ? static_cast<double>(viewRect_[2]) / viewRect_[1] : 1.0;
    camera->setProjectionMatrixAsPerspective(30.0, aspect, 1.0, 10000.0);
    // A resize keeps the vertical field of view of 30 degrees: the library
    // widens or narrows the horizontal one with the window.
    camera->setProjectionResizePolicy(osg::Camera::HORIZONTAL);
    camera->setName("MainCamera");
    addEventHandler(new osgViewer::StatsHandler);
}

void QnGpOsgViewKernelGs::setupWindowCamera()
{
    osg::Camera* camera = getCamera();
    camera->setGraphicsContext(windowContext_.get());
    if (traits_)
        camera->setViewport(
            new osg::Viewport(traits_->x, traits_->y, traits_->width, traits_->height));
    setLightingMode(osg::View::NO_LIGHT);
    camera->setClearMask(camera->getClearMask() | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                         GL_STENCIL_BUFFER_BIT);
}

void QnGpOsgViewKernelGs::setupWindowCameraWithManipulator()
{
    setupWindowCamera();
    if (workModeOneManipulator_)
        setCameraManipulator(workModeOneManipulator_.get(), true);
}

void QnGpOsgViewKernelGs::initOffscreenViewer()
{
    createScene();
    createManipulators();
    setKeyEventSetsDone(0);
    auto makeTraits = [](int samples) {
        osg::ref_ptr<osg::GraphicsContext::Traits> traits =
            new osg::GraphicsContext::Traits(osg::DisplaySettings::instance().get());
        traits->width = 100;
        traits->height = 100;
        traits->pbuffer = true;
        traits->samples = samples;
        traits->sampleBuffers = samples > 0 ? 1 : 0;
        traits->readDISPLAY();
        traits->setUndefinedScreenDetailsToDefaultScreen();
        return traits;
    };
    traits_ = makeTraits(8);
    offscreenContext_ = osg::GraphicsContext::createGraphicsContext(traits_.get());
    if (!offscreenContext_) {
        // The display refused multisampling: the same buffer without it.
        traits_ = makeTraits(0);
        offscreenContext_ = osg::GraphicsContext::createGraphicsContext(traits_.get());
    }
    if (offscreenContext_) {
        osg::Camera* camera = getCamera();
        camera->setGraphicsContext(offscreenContext_.get());
        camera->setViewport(new osg::Viewport(0, 0, 100, 100));
        const GLenum buffer = offscreenContext_->getTraits()->doubleBuffer ? GL_BACK : GL_FRONT;
        camera->setDrawBuffer(buffer);
        camera->setReadBuffer(buffer);
        camera->setProjectionMatrixAsPerspective(30.0, 1.0, 1.0, 10000.0);
    }
    viewOperHandler_ = new ViewOperHandles(this);
    viewOperHandler_->enabled = true;
    viewOperHandler_->statusControl = statusControl_;
    addEventHandler(viewOperHandler_.get());
    if (manipulators_.size() > 6)
        setCameraManipulator(manipulators_[6].get(), true);
    if (getDatabasePager())
        getDatabasePager()->setDoPreCompile(false);
    setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    if (!offscreenContext_)
        return;
    {
        const vyplat::KeptThreadProcessors kept;
        realize();
    }
    frame();
    while (!done() && getDatabasePager() && getDatabasePager()->getRequestsInProgress()) {
        updateTraversal();
        renderingTraversals();
    }
}

void QnGpOsgViewKernelGs::setupForWindow(vyplat::HostWindow* host)
{
    osgDB::Registry::instance()->setBuildKdTreesHint(osgDB::Options::BUILD_KDTREES);
    setupWindowContext(host);
    setupOnWindowContext();
}

void QnGpOsgViewKernelGs::setupOnWindowContext()
{
    initMainCamera();
    createScene();
    createManipulators();
    createPagedPickHandler();
    installHandlers(0);
    createBackgroundCamera();
    createHudAxes();
}

void QnGpOsgViewKernelGs::frame(double simulationTime)
{
    // A view that shares another view's window is drawn in that view's
    // frames.
    osg::ref_ptr<QnGpOsgViewKernelGs> owner;
    if (owner_.lock(owner)) {
        owner->frame(simulationTime);
        return;
    }
    if (inFrame_) {
        requestFrame();
        return;
    }
    lumevar::DocumentLockGuard guard;
    inFrame_ = true;
    if (!framesDrawn_ && !done() && sharers_.empty()) {
        if (_firstFrame) {
            viewerInit();
            if (!isRealized()) {
                const vyplat::KeptThreadProcessors kept;
                realize();
            }
            _firstFrame = false;
        }
        advance(simulationTime);
        eventTraversal();
        updateTraversal();
        inFrame_ = false;
        return;
    }
    if (hostWindow_) {
        hostWindow_->syncDefaultFramebuffer();
        hostWindow_->clearBeforeFrame();
    }
    std::vector<osg::ref_ptr<QnGpOsgViewKernelGs>> sharers;
    for (auto& weak : sharers_) {
        osg::ref_ptr<QnGpOsgViewKernelGs> sharer;
        if (weak.lock(sharer) && !sharer->done())
            sharers.push_back(sharer);
    }
    if (!sharers.empty()) {
        distributeSharedInput();
        // The sharers' events and updates first: the rendering below draws
        // every camera on the window's context, theirs included.
        for (auto& sharer : sharers) {
            sharer->inFrame_ = true;
            sharer->advance(simulationTime);
            sharer->eventTraversal();
            sharer->updateTraversal();
        }
    }
    osgViewer::ViewerBase::frame(simulationTime);
    for (auto& sharer : sharers)
        sharer->inFrame_ = false;
    inFrame_ = false;
}

void QnGpOsgViewKernelGs::setContinuousFrames(bool on)
{
    continuousFrames_ = on;
    if (on)
        requestFrame();
}

bool QnGpOsgViewKernelGs::requestFrame()
{
    osg::ref_ptr<QnGpOsgViewKernelGs> owner;
    if (owner_.lock(owner))
        return owner->requestFrame();
    if (!hostWindow_ || !hostWindow_->host())
        return false;
    hostWindow_->host()->requestFrame();
    return true;
}

void QnGpOsgViewKernelGs::createScene()
{
    if (!sceneObject_)
        sceneObject_ = std::make_unique<QnGpOsgModelObject>(this);
    setSceneData(sceneObject_->root());
}

UserDefineExtendsEventReference* QnGpOsgViewKernelGs::postCameraEvent(const osg::Vec3d& eye,
                                                                      const osg::Vec3d& center,
                                                                      const osg::Vec3d& up, void* a,
                                                                      void* b,
                                                                      const osg::Matrixd& matrix)
{
    cameraEvent_->eye = eye;
    cameraEvent_->center = center;
    cameraEvent_->up = up;
    cameraEvent_->valueP1 = a;
    cameraEvent_->valueP2 = b;
    cameraEvent_->matrix = matrix;
    cameraEvent_->pivot = pivotPoint_;
    getEventQueue()->userEvent(cameraEvent_.get());
    if (hostWindow_)
        hostWindow_->requestRedraw();
    else
        requestFrame();
    return cameraEvent_.get();
}

UserDefineExtendsEventReference* QnGpOsgViewKernelGs::postValueEvent(double a, double b, double c,
                                                                     double d, double e, double f)
{
    valueEvent_->valueA = a;
    valueEvent_->valueB = b;
    valueEvent_->valueC = c;
    valueEvent_->valueD = d;
    valueEvent_->valueE = e;
    valueEvent_->valueF = f;
    getEventQueue()->userEvent(valueEvent_.get());
    if (hostWindow_)
        hostWindow_->requestRedraw();
    else
        requestFrame();
    return valueEvent_.get();
}

void QnGpOsgViewKernelGs::resize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    viewRect_[1] = height;
    viewRect_[2] = width;
    if (hostWindow_) {
        lumevar::DocumentLockGuard guard;
        hostWindow_->resized(0, 0, width, height);
        hostWindow_->getEventQueue()->windowResize(0, 0, width, height);
    }
    if (layout_) {
        layout_(width, height);
        return;
    }
    osg::Camera* camera = getCamera();
    if (osg::Viewport* viewport = camera->getViewport())
        viewport->setViewport(0, 0, width, height);
}

void QnGpOsgViewKernelGs::hostInitialized() { hostReady_ = true; }

void QnGpOsgViewKernelGs::hostPaint()
{
    hostReady_ = true;
    if (viewRect_[1] <= 0 || viewRect_[2] <= 0 || done())
        return;
    const auto& allowed = lumevar::viewServices().framesAllowed;
    if (allowed && !allowed())
        return;
    // A paint shows the frame it draws: it is drawn even while the frames
    // asked for elsewhere are not.
    const bool drawn = framesDrawn_;
    framesDrawn_ = true;
    frame();
    framesDrawn_ = drawn;
    if (afterPaint_)
        afterPaint_();
    if (continuousFrames_)
        requestFrame();
}

void QnGpOsgViewKernelGs::hostResized(int width, int height) { resize(width, height); }

void QnGpOsgViewKernelGs::hostInput(const vyplat::HostInputEvent& event)
{
    if (!hostWindow_)
        return;
    hostWindow_->pushInput(event);
    hostWindow_->requestRedraw();
}

void QnGpOsgViewKernelGs::hostClosing() { release(); }

void QnGpOsgViewKernelGs::release()
{
    continuousFrames_ = false;
    hostReady_ = false;
    setDone(true);
    stopThreading();
    if (hostWindow_ && hostWindow_->host()) {
        // The host's context is current: the scene's GL objects go with it.
        lumevar::DocumentLockGuard guard;
        if (getSceneData())
            getSceneData()->releaseGLObjects(hostWindow_->getState());
        hostWindow_->close(false);
        if (hostWindow_->host()->client() == this)
            hostWindow_->host()->setClient(nullptr);
        hostWindow_->detachHost();
    }
}
