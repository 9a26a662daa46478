// The view kernel's poster printing (a render-to-texture camera that prints
// the view into a file over the next frames) and its off-screen capture of
// the main camera's frames.
#include <cstdint>

#include "PosterPrinter.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

constexpr int kMaxPosterSide = 32768;
// 2^28 is 268435456 pixels. A poster of 16384 by 16384 meets the limit exactly and passes, while
// 32768 by 16384 is refused although both sides are allowed.
constexpr std::int64_t kMaxPosterPixels = std::int64_t(1) << 28;
constexpr int kDefaultTileSide = 4096;
constexpr int kMaxTileSide = 16384;

class SceneRenderInitCallback : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo&) const override {}
};

// Copies the finished frame into the operation's image. OSG calls a final draw callback while the
// graphics context is still current, which readPixels needs.
class SceneRenderPostCallback : public osg::Camera::DrawCallback {
public:
    explicit SceneRenderPostCallback(OffscreenCaptureOperation* operation) : operation_(operation)
    {
    }

    void operator()(osg::RenderInfo& info) const override
    {
        // Drawing may run on another thread, so code that reads the image must hold the same
        // mutex.
        std::lock_guard<std::mutex> lock(operation_->mutex());
        const osg::GraphicsContext* gc =
            info.getState() ? info.getState()->getGraphicsContext() : nullptr;
        const osg::GraphicsContext::Traits* traits = gc ? gc->getTraits() : nullptr;
        // The size is taken anew for each frame, so the image follows a resized window. Without a
        // context or a positive size the last captured frame stays.
        if (traits && traits->width > 0 && traits->height > 0)
            operation_->image()->readPixels(0, 0, traits->width, traits->height, GL_RGBA, GL_FLOAT,
                                            1);
    }

private:
    // A plain pointer, because the operation holds this callback and a counted reference back
    // would keep both alive for ever.
    OffscreenCaptureOperation* operation_;
};

} // namespace

// Allocates the image early if the context's size is known; otherwise the first readPixels does
// it. The camera's previous initial and final draw callbacks are replaced, not chained.
OffscreenCaptureOperation::OffscreenCaptureOperation(osg::Camera* camera) : camera_(camera)
{
    image_ = new osg::Image;
    const osg::GraphicsContext* gc = camera ? camera->getGraphicsContext() : nullptr;
    const osg::GraphicsContext::Traits* traits = gc ? gc->getTraits() : nullptr;
    if (traits && traits->width > 0 && traits->height > 0)
        image_->allocateImage(traits->width, traits->height, 1, GL_RGBA, GL_FLOAT, 1);
    initialCallback_ = new SceneRenderInitCallback;
    finalCallback_ = new SceneRenderPostCallback(this);
    if (camera_) {
        camera_->setFinalDrawCallback(finalCallback_.get());
        camera_->setInitialDrawCallback(initialCallback_.get());
    }
}

// Comparing pointers spares callbacks that were installed later, such as those of a newer
// operation built on the same camera before this one is destroyed.
OffscreenCaptureOperation::~OffscreenCaptureOperation()
{
    // The camera may outlive the operation: it keeps no callback that
    // points back here.
    if (camera_ && camera_->getFinalDrawCallback() == finalCallback_.get())
        camera_->setFinalDrawCallback(nullptr);
    if (camera_ && camera_->getInitialDrawCallback() == initialCallback_.get())
        camera_->setInitialDrawCallback(nullptr);
}

void QnGpOsgViewKernelGs::createOffscreenOperation()
{
    offscreenOperation_ = new OffscreenCaptureOperation(getCamera());
}

// Safe to repeat: an existing camera is kept. Without a scene object nothing is created, and
// posterPrinter then returns null.
void QnGpOsgViewKernelGs::createPosterCamera()
{
    if (posterCamera_ || !sceneObject_)
        return;
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setName("PosterCamera");
    camera->setClearColor(getCamera()->getClearColor());
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The absolute frame keeps the main camera's matrices from being combined with the poster's
    // own, although the camera hangs under the scene root.
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    camera->setViewport(0, 0, 640, 360);
    // Keeps mouse and keyboard events from being directed to this camera.
    camera->setAllowEventFocus(false);
    // It draws only while a job needs it.
    camera->setNodeMask(0);
    sceneObject_->root()->addChild(camera.get());
    osg::ref_ptr<PosterPrinter> printer = new PosterPrinter;
    printer->setCamera(camera.get());
    posterHandler_ = new PrintPosterHandler(printer.get());
    addEventHandler(posterHandler_.get());
    posterCamera_ = camera;
}

PosterPrinter* QnGpOsgViewKernelGs::posterPrinter() const
{
    return posterHandler_ ? posterHandler_->printer() : nullptr;
}

PrintPosterHandler* QnGpOsgViewKernelGs::posterHandler() const { return posterHandler_.get(); }

// Both the handler and the printer must be at rest. With no handler there can be no job, so that
// counts as idle too.
bool QnGpOsgViewKernelGs::isPosterIdle() const
{
    PosterPrinter* printer = posterPrinter();
    return !posterHandler_ || (!posterHandler_->isPrinting() && (!printer || printer->idle()));
}

// A null node empties the poster camera. Otherwise the node is added once: getChildIndex returns
// the number of children for a node that is not among them.
void QnGpOsgViewKernelGs::attachNodeToPoster(osg::Node* node)
{
    if (!posterCamera_)
        return;
    if (!node) {
        posterCamera_->removeChildren(0, posterCamera_->getNumChildren());
        return;
    }
    if (posterCamera_->getChildIndex(node) == posterCamera_->getNumChildren())
        posterCamera_->addChild(node);
}

void QnGpOsgViewKernelGs::attachSceneToPoster()
{
    if (sceneObject_)
        attachNodeToPoster(sceneObject_->sceneRoot());
}

// Starts a job and returns at once; the file is written as later frames are drawn. It refuses a
// busy printer, an empty path, a camera with nothing attached and sizes beyond the limits.
bool QnGpOsgViewKernelGs::setOffscreenImage(const std::string& path, int width, int height,
                                            int tileWidth, int tileHeight)
{
    PosterPrinter* printer = posterPrinter();
    if (!printer || !posterCamera_ || !isPosterIdle() || path.empty() ||
        posterCamera_->getNumChildren() == 0)
        return false;
    if (width <= 0 || height <= 0 || width > kMaxPosterSide || height > kMaxPosterSide ||
        std::int64_t(width) * height > kMaxPosterPixels)
        return false;
    // Zero is allowed and asks for the default tile size.
    if (tileWidth < 0 || tileHeight < 0 || tileWidth > kMaxTileSide || tileHeight > kMaxTileSide)
        return false;
    // With no tile size given, a 6000 by 3000 poster gets tiles of 4096 by 3000, as a default tile
    // never exceeds the poster.
    printer->setTileSize(tileWidth > 0 ? tileWidth : std::min(width, kDefaultTileSide),
                         tileHeight > 0 ? tileHeight : std::min(height, kDefaultTileSide));
    printer->setPosterSize(width, height);
    printer->setOutputPosterName(path);
    // Set for each job, since the background may have changed after the camera was created.
    posterCamera_->setClearColor(backgroundColour());
    const osg::Camera* main = getCamera();
    // The cast keeps the fraction: 1920 by 1080 gives about 1.78, where integer division would
    // give 1. OSG multiplies row vectors, so the aspect correction acts after the projection.
    printer->init(main->getViewMatrix(),
                  main->getProjectionMatrix() * aspectFit(static_cast<double>(width) / height));
    // Still idle after init means that no job began, so the handler must not be marked as started.
    if (printer->idle())
        return false;
    posterHandler_->setStarted(true);
    requestFrame();
    return true;
}
