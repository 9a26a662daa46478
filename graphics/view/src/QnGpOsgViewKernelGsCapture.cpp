// The view kernel's images (off-window renders at any size, continuous
// capture, frame recording of a camera path), its orthographic projection
// and its camera-path player.
#include <cstring>
#include <deque>
#include <future>

#include <osgGA/AnimationPathManipulator>

#include "CameraPathHandler.h"
#include "TravelFollowHandler.h"
#include "CustomManipulator.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGpColorHudObject.h"
#include "ViewFiles.h"

#include <vyplat/Folders.h>
#include <vyplat/Text.h>

namespace {

const osg::Vec4 kDefaultBackground(0.50222224f, 0.5686275f, 0.7607843f, 1.0f);

// Rewrites the capture file after every frame that the capture camera drew.
class CaptureFileWriter : public osg::Camera::DrawCallback {
public:
    std::string file;
    osg::ref_ptr<osg::Image> image;
    bool lastWriteOk = false;

    void operator()(osg::RenderInfo&) const override
    {
        if (!file.empty() && image)
            const_cast<CaptureFileWriter*>(this)->lastWriteOk =
                lumevar::writeImageReplacing(*image, file);
    }
};

// The scene below "mRoot" that images show: the clipped subgraph (with the
// model) and a sky box, without the window's overlays and background quad.
osg::Node* clippedScene(QnGpOsgModelObject* scene)
{
    osg::Group* root = scene->root();
    for (unsigned i = 0; i < root->getNumChildren(); ++i)
        if (root->getChild(i)->getName() == "clipped_subgraph")
            return root->getChild(i);
    return scene->sceneRoot();
}

// While the kernel renders an image off the window, the main camera culls
// below the root only the lights, the clip planes (which the capture camera
// takes over from it) and the capture camera itself; the window's scene,
// background and overlays wait for the next frame of the window.
class ImageOnlyCull : public osg::NodeCallback {
public:
    ImageOnlyCull(const bool& on, std::initializer_list<osg::Node*> culled) : on_(on)
    {
        for (osg::Node* node : culled)
            culled_.emplace_back(node);
    }

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override
    {
        if (!on_) {
            traverse(node, nv);
            return;
        }
        for (const osg::observer_ptr<osg::Node>& weak : culled_) {
            osg::ref_ptr<osg::Node> culled;
            if (weak.lock(culled))
                culled->accept(*nv);
        }
    }

private:
    const bool& on_;
    std::vector<osg::observer_ptr<osg::Node>> culled_;
};

// Encodes and writes one picture on a thread of its own.
std::future<bool> writeLater(osg::ref_ptr<osg::Image> image, std::string file)
{
    return std::async(std::launch::async, [image, file = std::move(file)] {
        return lumevar::writeImageReplacing(*image, file);
    });
}

} // namespace

// Turns the main camera's perspective into the orthographic projection of the
// same view at the pivot's depth, before the manipulator places the camera.
class OrthographicProjectionCallback : public osg::NodeCallback {
public:
    explicit OrthographicProjectionCallback(QnGpOsgViewKernelGs* kernel) : kernel_(kernel) {}

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override
    {
        auto* camera = dynamic_cast<osg::Camera*>(node);
        if (camera && kernel_->orthographic_)
            apply(*camera);
        traverse(node, nv);
    }

    void apply(osg::Camera& camera)
    {
        const osg::Matrixd& p = camera.getProjectionMatrix();
        // A perspective written since (zoom extents, a frustum request, a
        // resize) becomes the one that the orthographic view follows.
        if (p(3, 3) == 0.0)
            kernel_->perspective_ = p;
        double l, r, b, t, n, f;
        if (!kernel_->perspective_.getFrustum(l, r, b, t, n, f) || n <= 0.0)
            return;
        // The scale is that of the perspective at the depth of the pivot
        // (where dolly and wheel move the eye to), or of the orbit's centre
        // when the pivot lies behind the eye.
        const CustomManipulator* main = kernel_->mainManipulator();
        double distance = main ? main->orbitDistance() : n;
        if (main) {
            osg::Vec3d eye, centre, up;
            main->getInverseMatrix().getLookAt(eye, centre, up, 1.0);
            const double depth = (main->getPivotPoint() - eye) * (centre - eye);
            if (depth > 0.0)
                distance = depth;
        }
        const osg::Viewport* vp = camera.getViewport();
        const double aspect =
            vp && vp->height() > 0 ? vp->width() / vp->height() : (r - l) / (t - b);
        const double s = distance / n;
        const double halfH = (t - b) / 2 * s, cy = (t + b) / 2 * s, cx = (r + l) / 2 * s;
        const double halfW = halfH * aspect;
        camera.setProjectionMatrixAsOrtho(cx - halfW, cx + halfW, cy - halfH, cy + halfH, -f, f);
    }

private:
    QnGpOsgViewKernelGs* kernel_;
};

bool QnGpOsgViewKernelGs::drawFrameNow()
{
    osg::ref_ptr<QnGpOsgViewKernelGs> owner;
    if (owner_.lock(owner))
        return owner->drawFrameNow();
    if (done() || inFrame_)
        return false;
    if (hostWindow_ && hostWindow_->host()) {
        if (!hostReady_ || viewRect_[1] <= 0 || viewRect_[2] <= 0)
            return false;
        hostWindow_->host()->makeCurrent();
        frame();
        hostWindow_->host()->requestFrame();
        return true;
    }
    if (!getCamera()->getGraphicsContext())
        return false;
    frame();
    return true;
}

void QnGpOsgViewKernelGs::ensureCaptureCamera()
{
    if (captureCamera_ || !sceneObject_)
        return;
    captureCamera_ = new osg::Camera;
    captureCamera_->setName("CaptureCamera");
    captureCamera_->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    captureCamera_->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    captureCamera_->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    captureCamera_->setAllowEventFocus(false);
    captureCamera_->setNodeMask(0);
    captureCamera_->addChild(clippedScene(sceneObject_.get()));
    // Pictures show the colour legend too, laid out for their own size.
    if (sceneObject_->colorLegend())
        captureCamera_->addChild(sceneObject_->colorLegend());
    captureImage_ = new osg::Image;
    auto* writer = new CaptureFileWriter;
    writer->image = captureImage_;
    captureWriter_ = writer;
    captureCamera_->setFinalDrawCallback(captureWriter_.get());
    sceneObject_->root()->addChild(captureCamera_.get());
    sceneObject_->root()->addCullCallback(
        new ImageOnlyCull(imageOnlyFrame_, {sceneObject_->lightGroup(), sceneObject_->reserved10(),
                                            captureCamera_.get()}));
}

osg::Matrixd QnGpOsgViewKernelGs::aspectFit(double aspect) const
{
    const osg::Viewport* vp = getCamera()->getViewport();
    const double mainAspect = vp && vp->height() > 0 ? vp->width() / vp->height() : 1.0;
    return osg::Matrixd::scale(mainAspect / aspect, 1.0, 1.0);
}

osg::Vec4 QnGpOsgViewKernelGs::backgroundColour() const
{
    osg::Vec4 background = kDefaultBackground;
    if (backgroundCamera_ && backgroundCamera_->getNumChildren() > 0)
        if (const osg::Geode* geode = backgroundCamera_->getChild(0)->asGeode())
            if (geode->getNumDrawables() > 0)
                if (const osg::Geometry* quad = geode->getDrawable(0)->asGeometry())
                    if (auto* colours = dynamic_cast<const osg::Vec4Array*>(quad->getColorArray()))
                        if (!colours->empty())
                            background = (*colours)[0];
    background.a() = 1.0f;
    return background;
}

void QnGpOsgViewKernelGs::fitCaptureCamera(int width, int height, const osg::Matrixd* view)
{
    const osg::Matrixd toAspect = aspectFit(static_cast<double>(width) / height);
    if (view) {
        captureCamera_->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
        captureCamera_->setViewMatrix(*view);
        captureCamera_->setProjectionMatrix(getCamera()->getProjectionMatrix() * toAspect);
    } else {
        // Relative to the main camera: the image follows it frame by frame.
        captureCamera_->setReferenceFrame(osg::Transform::RELATIVE_RF);
        captureCamera_->setTransformOrder(osg::Camera::POST_MULTIPLY);
        captureCamera_->setViewMatrix(osg::Matrixd::identity());
        captureCamera_->setProjectionMatrix(toAspect);
    }
    captureCamera_->setViewport(0, 0, width, height);
    captureCamera_->setClearColor(backgroundColour());
    if (captureImage_->s() != width || captureImage_->t() != height) {
        captureImage_->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
        // A new size needs a new frame-buffer object.
        captureCamera_->detach(osg::Camera::COLOR_BUFFER);
        captureCamera_->attach(osg::Camera::COLOR_BUFFER, captureImage_.get());
        captureCamera_->setRenderingCache(nullptr);
    }
    captureCamera_->setNodeMask(~0u);
}

bool QnGpOsgViewKernelGs::renderToImage(osg::Image& image, int width, int height,
                                        const osg::Matrixd* view)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    ensureCaptureCamera();
    if (!captureCamera_)
        return false;
    auto* writer = static_cast<CaptureFileWriter*>(captureWriter_.get());
    const std::string continuing = writer->file;
    const osg::Matrixd oldView = captureCamera_->getViewMatrix();
    const osg::Matrixd oldProjection = captureCamera_->getProjectionMatrix();
    const bool wasOn = captureCamera_->getNodeMask() != 0;
    writer->file.clear();
    fitCaptureCamera(width, height, view);
    // Nothing is drawn into the window in this frame, so its buffer is not
    // cleared either: its next own frame clears it. (A multisampled window
    // buffer costs a software driver more to clear than the picture takes.)
    osg::Camera* main = getCamera();
    osg::GraphicsContext* context = main->getGraphicsContext();
    const GLbitfield mainClear = main->getClearMask();
    const GLbitfield contextClear = context ? context->getClearMask() : 0;
    main->setClearMask(0);
    if (context)
        context->setClearMask(0);
    imageOnlyFrame_ = true;
    const bool drawn = drawFrameNow();
    imageOnlyFrame_ = false;
    main->setClearMask(mainClear);
    if (context)
        context->setClearMask(contextClear);
    if (drawn) {
        image.allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
        std::memcpy(image.data(), captureImage_->data(), captureImage_->getTotalSizeInBytes());
    }
    writer->file = continuing;
    if (!wasOn)
        captureCamera_->setNodeMask(0);
    else {
        captureCamera_->setViewMatrix(oldView);
        captureCamera_->setProjectionMatrix(oldProjection);
    }
    return drawn;
}

bool QnGpOsgViewKernelGs::exportImage(const std::string& file, int width, int height)
{
    endImageCapture();
    osg::ref_ptr<osg::Image> image = new osg::Image;
    if (!renderToImage(*image, width, height))
        return false;
    return lumevar::writeImageReplacing(*image, file);
}

bool QnGpOsgViewKernelGs::saveScreenImage(const std::string& file)
{
    const osg::Viewport* vp = getCamera()->getViewport();
    if (!vp)
        return false;
    return exportImage(file, static_cast<int>(vp->width()), static_cast<int>(vp->height()));
}

bool QnGpOsgViewKernelGs::beginImageCapture(const std::string& file, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || file.empty())
        return false;
    ensureCaptureCamera();
    if (!captureCamera_)
        return false;
    fitCaptureCamera(width, height, nullptr);
    static_cast<CaptureFileWriter*>(captureWriter_.get())->file = file;
    requestFrame();
    return true;
}

void QnGpOsgViewKernelGs::endImageCapture()
{
    if (!captureCamera_)
        return;
    static_cast<CaptureFileWriter*>(captureWriter_.get())->file.clear();
    captureCamera_->setNodeMask(0);
}

bool QnGpOsgViewKernelGs::imageCaptureOn() const
{
    return captureCamera_ && !static_cast<CaptureFileWriter*>(captureWriter_.get())->file.empty();
}

void QnGpOsgViewKernelGs::setOrthographic(bool on)
{
    osg::Camera* camera = getCamera();
    if (on == orthographic_)
        return;
    if (on) {
        if (camera->getProjectionMatrix()(3, 3) != 0.0)
            return; // no perspective to follow
        perspective_ = camera->getProjectionMatrix();
        if (!projectionCallback_) {
            projectionCallback_ = new OrthographicProjectionCallback(this);
            camera->addUpdateCallback(projectionCallback_.get());
        }
        orthographic_ = true;
        dynamic_cast<OrthographicProjectionCallback*>(projectionCallback_.get())->apply(*camera);
    } else {
        orthographic_ = false;
        double fovy, aspect, n, f;
        const osg::Viewport* vp = camera->getViewport();
        if (perspective_.getPerspective(fovy, aspect, n, f) && vp && vp->height() > 0)
            camera->setProjectionMatrixAsPerspective(fovy, vp->width() / vp->height(), n, f);
        else
            camera->setProjectionMatrix(perspective_);
    }
    requestFrame();
}

// --- camera paths ------------------------------------------------------------

bool QnGpOsgViewKernelGs::loadCameraPath(const std::string& file)
{
    osg::ref_ptr<osg::AnimationPath> path = readCameraPath(file);
    if (!path)
        return false;
    setCameraPath(path.get());
    return true;
}

osg::AnimationPath* QnGpOsgViewKernelGs::cameraPath() const
{
    auto* player = dynamic_cast<osgGA::AnimationPathManipulator*>(cameraPathManipulator_.get());
    return player ? player->getAnimationPath() : nullptr;
}

void QnGpOsgViewKernelGs::setCameraPath(osg::AnimationPath* path)
{
    if (auto* player = dynamic_cast<osgGA::AnimationPathManipulator*>(cameraPathManipulator_.get()))
        player->setAnimationPath(path);
}

void QnGpOsgViewKernelGs::setPathTimeSource(PathTimeSource source)
{
    pathTimeSource_ = std::move(source);
    if (cameraPathRecorder_)
        cameraPathRecorder_->setTimeSource(pathTimeSource_);
    if (auto* player = dynamic_cast<CameraPathPlayer*>(cameraPathManipulator_.get()))
        player->setTimeSource(pathTimeSource_);
    if (auto* route =
            dynamic_cast<CustomAnimationPathManipulator*>(animationPathManipulator_.get()))
        route->setTimeSource(pathTimeSource_);
}

double QnGpOsgViewKernelGs::cameraPathFrameTime() const
{
    auto* player = dynamic_cast<CameraPathPlayer*>(cameraPathManipulator_.get());
    if (player && player->lastFrameTime() >= 0.0)
        return player->lastFrameTime();
    return getFrameStamp() ? getFrameStamp()->getReferenceTime() : -1.0;
}

bool QnGpOsgViewKernelGs::playCameraPath(bool loop)
{
    auto* player = dynamic_cast<osgGA::AnimationPathManipulator*>(cameraPathManipulator_.get());
    if (!player || !player->getAnimationPath() || player->getAnimationPath()->empty())
        return false;
    player->getAnimationPath()->setLoopMode(loop ? osg::AnimationPath::LOOP
                                                 : osg::AnimationPath::NO_LOOPING);
    player->setPrintOutTimingInfo(false);
    setCameraManipulator(player, false);
    // From the start at the time the next frame will carry.
    auto* timed = dynamic_cast<CameraPathPlayer*>(player);
    player->home(timed ? timed->now(elapsedTime()) : elapsedTime());
    requestFrame();
    return true;
}

void QnGpOsgViewKernelGs::stopCameraPath()
{
    if (!cameraPathPlaying() || !mainManipulator_)
        return;
    const osg::Matrixd pose = getCameraManipulator()->getMatrix();
    setCameraManipulator(mainManipulator_.get(), false);
    mainManipulator_->setByMatrix(pose);
    requestFrame();
}

bool QnGpOsgViewKernelGs::cameraPathPlaying() const
{
    return cameraPathManipulator_ && getCameraManipulator() == cameraPathManipulator_.get();
}

int QnGpOsgViewKernelGs::recordFrames(const std::string& pathFile, int framesPerSecond, int width,
                                      int height, const std::string& prefix,
                                      const std::function<bool(const std::string&)>& written)
{
    osg::ref_ptr<osg::AnimationPath> path = readCameraPath(pathFile);
    if (!path || framesPerSecond <= 0)
        return 0;
    std::vector<osg::Matrixd> views;
    const double first = path->getFirstTime(), last = path->getLastTime();
    const double step = 1.0 / framesPerSecond;
    for (int k = 0;; ++k) {
        const double t = first + k * step;
        if (!(t < last))
            break;
        osg::AnimationPath::ControlPoint cp;
        path->getInterpolatedControlPoint(t, cp);
        osg::Matrixd camera;
        cp.getMatrix(camera);
        views.push_back(osg::Matrixd::inverse(camera));
    }
    // Pictures are written on threads of their own, several at a time, while
    // the next one renders: writing a file whole (synced, then renamed into
    // place) may take longer than rendering a picture.
    constexpr std::size_t kPictures = 4;
    osg::ref_ptr<osg::Image> images[kPictures];
    for (auto& image : images)
        image = new osg::Image;
    struct Writing {
        std::future<bool> done;
        std::string file;
    };
    std::deque<Writing> writing;
    int count = 0;
    bool going = true;
    // Waits for the oldest picture being written; true when it was written
    // and the listener wants more.
    const auto settle = [&] {
        Writing oldest = std::move(writing.front());
        writing.pop_front();
        if (!oldest.done.get())
            return false;
        ++count;
        return !written || written(oldest.file);
    };
    for (std::size_t k = 0; going && k + 1 < views.size(); ++k) {
        // At most kPictures - 1 pictures are in writing, none in the slot of
        // this one.
        osg::Image& image = *images[k % kPictures];
        if (!renderToImage(image, width, height, &views[k]))
            break;
        // Named in order: all earlier pictures are written or on their way,
        // and a failure among them ends the recording before this one counts.
        std::string file = prefix + "frame" + std::to_string(count + writing.size()) + ".jpeg";
        writing.push_back({writeLater(&image, file), std::move(file)});
        while (going && writing.size() >= kPictures)
            going = settle();
    }
    while (going && !writing.empty())
        going = settle();
    // After a failure or a listener's stop, the pictures still in writing
    // come after the last one counted: they go.
    for (Writing& rest : writing)
        if (rest.done.get())
            vyplat::removeFile(vyplat::utf8ToWide(rest.file));
    return count;
}
