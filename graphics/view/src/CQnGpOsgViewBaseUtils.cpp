/*
 * Drives an OpenSceneGraph viewer, the kernel, for one window view. initViewer() creates the
 * kernel and sets up its window context, camera, scene and manipulators in that order; until then,
 * calls that need the kernel do nothing or return null, false or 0. The window view's work mode
 * (1, 2 or 3) selects both the camera setup and the manipulator. Window messages can lead to a
 * device update, while renderFrame() draws through the kernel with the host window's context
 * current. release() shuts the kernel down and unregisters this object from the window view.
 */
#include "CQnGpOsgViewBaseUtils.h"

#include <CQNGPViewKernelBase.h>
#include <CStatusControl.h>
#include <QnGsDevice.h>
#include <QnGsManager.h>
#include <QnGsUtils.h>
#include <QnGsView.h>
#include <VyEdCommand.h>
#include <VyApDocManager.h>
#include <VyApDocument.h>
#include <osgDB/Registry>
#include <vyplat/Host.h>

#include <GL/gl.h>

#include "CustomManipulator.h"
#include "ImGuiHandler.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgView.h"

CQnGpOsgViewBaseUtils::CQnGpOsgViewBaseUtils() : imguiHandler_(new ImGuiHandler) {}

// The body runs while the members still exist, so the kernel is shut down before its reference
// goes and the window view keeps no pointer to a destroyed object.
CQnGpOsgViewBaseUtils::~CQnGpOsgViewBaseUtils() { release(); }

QnGpOsgViewKernelGs* CQnGpOsgViewBaseUtils::kernel() const { return kernel_.get(); }

// The void pointer is that of a QnGpOsgViewKernelGs: cast it back to exactly that type first, and
// only then convert to a base class.
void* CQnGpOsgViewBaseUtils::getOsgViewer() { return kernel_.get(); }

// Null for a work mode other than 1, 2 or 3; applyWorkMode() and initViewer() then leave the
// kernel's manipulator as it is.
osgGA::CameraManipulator* CQnGpOsgViewBaseUtils::currentManipulator()
{
    if (!kernel_ || !windowView_)
        return nullptr;
    switch (windowView_->getWorkMode()) {
    case 3:
        return kernel_->mainManipulator();
    case 1:
        return kernel_->workModeOneManipulator();
    case 2:
        return kernel_->workModeTwoManipulator();
    default:
        return nullptr;
    }
}

osgGA::CameraManipulator* CQnGpOsgViewBaseUtils::modeOneManipulator() const
{
    return kernel_ ? kernel_->workModeOneManipulator() : nullptr;
}

osgGA::CameraManipulator* CQnGpOsgViewBaseUtils::modeTwoManipulator() const
{
    return kernel_ ? kernel_->workModeTwoManipulator() : nullptr;
}

// A call made before initViewer() is dropped, not remembered for the kernel created later.
void CQnGpOsgViewBaseUtils::setModeOneManipulator(osgGA::CameraManipulator* manipulator)
{
    if (kernel_)
        kernel_->setWorkModeOneManipulator(manipulator);
}

void CQnGpOsgViewBaseUtils::setModeTwoManipulator(osgGA::CameraManipulator* manipulator)
{
    if (kernel_)
        kernel_->setWorkModeTwoManipulator(manipulator);
}

void CQnGpOsgViewBaseUtils::installMainManipulator()
{
    if (kernel_)
        kernel_->installMainManipulator();
}

void CQnGpOsgViewBaseUtils::applyWorkMode()
{
    if (!kernel_ || !windowView_)
        return;
    switch (windowView_->getWorkMode()) {
    case 3:
        kernel_->initMainCamera();
        break;
    case 1:
        kernel_->setupWindowCameraWithManipulator();
        break;
    case 2:
        kernel_->setupWindowCamera();
        break;
    default:
        break;
    }
    if (osgGA::CameraManipulator* manipulator = currentManipulator())
        kernel_->setCameraManipulator(manipulator, true);
}

// Takes the window from windowView_, not from the two arguments. A second call keeps the existing
// kernel but repeats the whole setup on it.
void CQnGpOsgViewBaseUtils::initViewer(void*, void*)
{
    // The hint acts on models as they are loaded, so it is set before the scene is created;
    // KdTrees speed up intersection tests on large geometry.
    osgDB::Registry::instance()->setBuildKdTreesHint(osgDB::Options::BUILD_KDTREES);
    if (!kernel_)
        kernel_ = new QnGpOsgViewKernelGs;
    auto* window =
        windowView_ ? static_cast<vyplat::HostWindow*>(windowView_->GetSafeHwnd()) : nullptr;
    kernel_->setupWindowContext(window);
    // Without a window view the mode counts as 0, and no mode-specific camera is set up.
    switch (windowView_ ? windowView_->getWorkMode() : 0) {
    case 3:
        kernel_->initMainCamera();
        break;
    case 1:
        kernel_->setupWindowCameraWithManipulator();
        break;
    case 2:
        kernel_->setupWindowCamera();
        break;
    default:
        break;
    }
    kernel_->createScene();
    kernel_->createBackgroundCamera();
    kernel_->createHudAxes();
    kernel_->createManipulators();
    // Has to follow createManipulators(), because currentManipulator() returns what the kernel
    // holds at this moment.
    if (osgGA::CameraManipulator* manipulator = currentManipulator())
        kernel_->setCameraManipulator(manipulator, true);
    kernel_->createPagedPickHandler();
    kernel_->installHandlers(0);
}

// Returns 1 when the message led to drawing or to resumed continuous rendering, and 0 otherwise.
int CQnGpOsgViewBaseUtils::onWindowMessage(UINT message, WPARAM, LPARAM, LRESULT*)
{
    if (!kernel_)
        return 0;
    VyApDocImpManager* manager = vyDocManagerPtr();
    VyApDocument* document = manager ? manager->curDocument() : nullptr;
    QnGsManager* gs = vygsGetGsManager();
    QnGsDevice* device = gs ? gs->gsDevice() : nullptr;
    QnGsView* view = device ? device->view(0) : nullptr;
    QnGsUtils* utils = vygsGetGsUtils();
    CStatusControl* status = utils ? utils->GetStatusHandlesControl() : nullptr;
    // With continuous rendering on, the view's own rendering is resumed and no update is made
    // here. With it off, that rendering is paused and its thread deleted before the code below may
    // update the device from this call. A document locked for writing skips both branches, so the
    // render thread is left as it is.
    if (document && document->myLockMode() != VyAp::kWrite && view && status) {
        if (status->continuousRendering() != 0) {
            view->setRenderingEnabled(1);
            view->resumeRendering();
            return 1;
        }
        view->pauseRendering();
        view->deleteRenderThread();
    }
    // Only the registered instance updates the device. A missing utils object or an empty
    // registration counts as registered, so a lone instance still draws.
    const bool registered =
        !utils || !utils->GetGpViewBaseUtils() || utils->GetGpViewBaseUtils() == this;
    if (vyplat::drawsOneFrame(message, false) && registered && device) {
        device->update();
        return 1;
    }
    return 0;
}

CQnGpOsgModelObjectBase* CQnGpOsgViewBaseUtils::getOsgModel()
{
    return kernel_ ? kernel_->sceneObject() : nullptr;
}

void CQnGpOsgViewBaseUtils::zoomAll()
{
    if (kernel_ && kernel_->mainManipulator())
        kernel_->mainManipulator()->zoomAll();
}

// Draws one frame now, or only requests one if the host window is not ready yet. After drawing it
// asks the host for another frame. Without a host window the kernel draws with whatever context it
// manages itself.
void CQnGpOsgViewBaseUtils::renderFrame()
{
    if (!kernel_)
        return;
    vyplat::HostWindow* host = kernel_->hostWindow() ? kernel_->hostWindow()->host() : nullptr;
    if (host && !kernel_->hostReady()) {
        kernel_->requestFrame();
        return;
    }
    if (host)
        host->makeCurrent();
    // The kernel's frame takes the document mutex.
    kernel_->frame();
    if (host)
        host->requestFrame();
}

void CQnGpOsgViewBaseUtils::invalidate(int) { renderFrame(); }

bool CQnGpOsgViewBaseUtils::isRealized() const { return kernel_ && kernel_->isRealized(); }

bool CQnGpOsgViewBaseUtils::isViewerReady() const
{
    // Frame number 2 still answers false and 3 is the first to pass. isRealized() comes first
    // because it also guards the kernel pointer used after it.
    return isRealized() && kernel_->getFrameStamp() &&
           kernel_->getFrameStamp()->getFrameNumber() > 2;
}

// May run more than once: the second time there is no kernel left to release.
void CQnGpOsgViewBaseUtils::release()
{
    if (kernel_) {
        kernel_->release();
        kernel_ = nullptr;
    }
    // Another instance may have registered itself since; its registration must stay.
    if (windowView_ && windowView_->GetGpViewBaseUtils() == this)
        windowView_->SetGpViewBaseUtils(nullptr);
}

void CQnGpOsgViewBaseUtils::createOffscreenOperation()
{
    if (kernel_)
        kernel_->createOffscreenOperation();
}

// Copies the offscreen image into a texture and returns its name, or 0 if there is no operation or
// image. An image without pixels returns the existing name, which is 0 before the first upload.
unsigned CQnGpOsgViewBaseUtils::uploadTexture()
{
    OffscreenCaptureOperation* operation = kernel_ ? kernel_->offscreenOperation() : nullptr;
    if (!operation)
        return 0;
    // Held until return, so that code taking the same mutex cannot change the image while
    // glTexImage2D reads it.
    std::lock_guard<std::mutex> lock(operation->mutex());
    osg::Image* image = operation->image();
    if (!image)
        return 0;
    if (!image->data() || image->s() <= 0 || image->t() <= 0)
        return operation->textureName;
    vyplat::HostWindow* host = kernel_->hostWindow() ? kernel_->hostWindow()->host() : nullptr;
    if (host)
        host->makeCurrent();
    GLuint name = operation->textureName;
    // The name is generated once and kept in the operation; later uploads refill the same texture.
    if (name == 0) {
        glGenTextures(1, &name);
        operation->textureName = name;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Reads four floats per pixel, so the image must hold RGBA float data: 800 by 600 takes 800 *
    // 600 * 16 = 7,680,000 bytes. The GL_RGB internal format drops alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image->s(), image->t(), 0, GL_RGBA, GL_FLOAT,
                 image->data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return name;
}

// Returns false for another kind of view, a capture still in progress or a refused image. True
// means that the request was accepted and four updates were made.
bool CQnGpOsgViewBaseUtils::saveSnapshot(const std::wstring& file)
{
    auto* view = dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
    if (!view || !view->isOffscreenIdle())
        return false;
    view->attachSceneToOffscreenCamera();
    if (!view->setOffscreenImage(file, 800, 600))
        return false;
    for (int i = 0; i < 4; ++i)
        view->update();
    return true;
}

// Leaves the object without kernel or window view, and with a fresh handler for later
// addEventHandler() calls.
void CQnGpOsgViewBaseUtils::createEventHandler()
{
    kernel_ = nullptr;
    windowView_ = nullptr;
    imguiHandler_ = new ImGuiHandler;
}

// The one handler is shared, so the latest draw object applies to each viewer it was added to. A
// null viewer leaves the draw object unchanged.
void CQnGpOsgViewBaseUtils::addEventHandler(CQnGsImguiDrawBase* drawObject, osgViewer::View* viewer)
{
    if (!viewer)
        return;
    imguiHandler_->setDrawObject(drawObject);
    viewer->addEventHandler(imguiHandler_.get());
}

bool CQnGpOsgViewBaseUtils::removeOutline(const DbObjectId& id)
{
    OutlineHandler* handler = kernel_ ? kernel_->outlineHandler() : nullptr;
    return handler && handler->removeOutline(id);
}

bool CQnGpOsgViewBaseUtils::addOutline(const DbObjectId& id)
{
    OutlineHandler* handler = kernel_ ? kernel_->outlineHandler() : nullptr;
    return handler && handler->addOutline(id);
}

void CQnGpOsgViewBaseUtils::outlineSelection()
{
    OutlineHandler* handler = kernel_ ? kernel_->outlineHandler() : nullptr;
    if (!handler)
        return;
    handler->outlineSelection();
    // Sent only after the handler has outlined the selection; without a handler no command is
    // issued.
    vyedCommand(L"SelectedCmds");
}

void CQnGpOsgViewBaseUtils::clearSelectionOutline()
{
    if (OutlineHandler* handler = kernel_ ? kernel_->outlineHandler() : nullptr)
        handler->clearSelectionOutline();
}
