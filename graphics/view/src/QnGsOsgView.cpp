/*
 * Connects a framework view to an OSG view kernel: it creates or adopts the kernel, draws or
 * requests frames, and mirrors the camera into plain fields. setView() posts a camera event and
 * then calls update(), which draws on the GUI thread and only asks for a frame from any other
 * thread. syncCamera() copies viewport size, eye, centre, up and frustum out of the kernel. For an
 * update from another thread that copy waits for the kernel's after-paint callback, signalled
 * through cameraSyncPending_. setViewRect() or attachViewer() has to supply the kernel first;
 * until then the calls that need it do nothing or return an empty result.
 */
#include "QnGsOsgView.h"

#include <osg/CullFace>
#include <osg/DisplaySettings>
#include <osg/PolygonMode>
#include <osg/PolygonOffset>

#include <VyEdCommand.h>

#include "CustomManipulator.h"
#include "LumevarViewServices.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgDevice.h"

namespace {

// An unset callback counts as permission: without haveCurrentDocument the document test is
// skipped, and without framesAllowed the answer is true.
bool framesAllowed()
{
    const auto& services = lumevar::viewServices();
    if (services.haveCurrentDocument && !services.haveCurrentDocument())
        return false;
    return !services.framesAllowed || services.framesAllowed();
}

} // namespace

// The constructing thread is taken as the GUI thread. drawFrameNow() and update() compare against
// this id, so the view must be built on the thread that owns the window's context.
QnGsOsgView::QnGsOsgView() : guiThread_(std::this_thread::get_id()) {}

QnGsOsgView::~QnGsOsgView()
{
    // The callback installed by followPaints() captures this, so it is cleared before the
    // reference is dropped; a kernel still held elsewhere would otherwise call into a destroyed
    // view.
    deleteRenderThread();
    if (kernel_)
        kernel_->setAfterPaint(nullptr);
    kernel_ = nullptr;
}

// Needs a non-null kernel_; both callers assign it just before.
void QnGsOsgView::followPaints()
{
    kernel_->setAfterPaint([this] {
        // exchange() tests and clears the flag in one step, so a request that arrives while
        // syncCamera() runs sets it again and is served after the next paint.
        if (cameraSyncPending_.exchange(false))
            syncCamera();
    });
}

QnGpOsgViewKernelGs* QnGsOsgView::kernel() const { return kernel_.get(); }

void QnGsOsgView::pauseRendering()
{
    renderingEnabled_ = false;
    if (kernel_)
        kernel_->setContinuousFrames(false);
}

void QnGsOsgView::resumeRendering()
{
    // pauseRendering() clears renderingEnabled_, so after a pause setRenderingEnabled() must be
    // called with a non-zero value before this has an effect.
    if (!renderingEnabled_ || !kernel_)
        return;
    kernel_->setContinuousFrames(true);
}

void QnGsOsgView::setRenderingEnabled(int enabled) { renderingEnabled_ = enabled != 0; }

// Only turns continuous frames off. Unlike pauseRendering() it leaves renderingEnabled_ alone, so
// resumeRendering() can switch them on again.
void QnGsOsgView::deleteRenderThread()
{
    if (kernel_)
        kernel_->setContinuousFrames(false);
}

bool QnGsOsgView::isRendering() const { return kernel_ && kernel_->continuousFrames(); }

int QnGsOsgView::startRendering()
{
    if (kernel_)
        kernel_->setContinuousFrames(true);
    return syncCamera();
}

void QnGsOsgView::drawFrameNow()
{
    if (!kernel_ || kernel_->done())
        return;
    // A view sharing another view's window is drawn in that view's frames.
    if (QnGpOsgViewKernelGs* owner = kernel_->windowOwner()) {
        // On another thread the short circuit skips the drawing and a frame is requested; on the
        // GUI thread the request follows only if the owner reports that it did not draw.
        if (std::this_thread::get_id() != guiThread_ || !owner->drawFrameNow())
            owner->requestFrame();
        return;
    }
    // host stays null for a kernel without a host window; such a kernel skips the readiness test
    // and is drawn through its camera's own graphics context below.
    vyplat::HostWindow* host = kernel_->hostWindow() ? kernel_->hostWindow()->host() : nullptr;
    // Frames are drawn on the thread that owns the window's context; from
    // any other thread, and before the context exists, a frame is asked for.
    if (std::this_thread::get_id() != guiThread_ || (host && !kernel_->hostReady())) {
        kernel_->requestFrame();
        return;
    }
    if (host) {
        host->makeCurrent();
        kernel_->frame();
        // The window shows the new frame on its next paint.
        host->requestFrame();
    } else if (kernel_->getCamera()->getGraphicsContext()) {
        kernel_->frame();
    }
}

void QnGsOsgView::update()
{
    // The permission test sits here and not in drawFrameNow(), so a direct call to drawFrameNow()
    // does not pass through it.
    if (!framesAllowed() || !kernel_)
        return;
    // The render loop, when it runs, goes on: one update does not end it.
    drawFrameNow();
    // The window's thread moves the camera between frames: another thread
    // (the document's worker) only asks for the camera to be read back
    // after the frame it asked for.
    if (std::this_thread::get_id() != guiThread_) {
        cameraSyncPending_ = true;
        return;
    }
    // The camera is read back right here, which also satisfies a request left pending by another
    // thread.
    cameraSyncPending_ = false;
    syncCamera();
    // The manipulator is not swapped while the kernel is inside a frame.
    if (std::this_thread::get_id() == guiThread_ && !kernel_->inFrame())
        kernel_->restoreMainManipulator();
}

void QnGsOsgView::setModel(QnGsModel* model)
{
    if (!kernel_ || !kernel_->sceneObject())
        return;
    // The callback decides how the model is joined to the scene; model is passed on unchecked,
    // null included.
    const auto& give = lumevar::viewServices().giveModelSceneRoot;
    if (give)
        give(model, kernel_->sceneObject()->sceneRoot());
}

bool QnGsOsgView::addModelRoot(osg::Group* root)
{
    if (!root || !kernel_ || !kernel_->sceneObject())
        return false;
    osg::Switch* scene = kernel_->sceneObject()->sceneRoot();
    // A root is accepted only while the scene has exactly one child. After a successful call there
    // are two, so the next call returns false.
    if (scene->getNumChildren() != 1)
        return false;
    return scene->addChild(root);
}

void QnGsOsgView::setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up,
                          double, double)
{
    if (!kernel_)
        return;
    // Here the vectors carry the view and the matrix stays identity; setViewMatrix() posts the
    // same event with zero vectors and a real matrix.
    kernel_->postCameraEvent(osg::Vec3d(eye.x, eye.y, eye.z),
                             osg::Vec3d(target.x, target.y, target.z), osg::Vec3d(up.x, up.y, up.z),
                             nullptr, nullptr, osg::Matrixd::identity());
    update();
}

QnGePoint QnGsOsgView::pivotPoint() const
{
    // Without a kernel the origin is returned, which a caller cannot tell from a pivot that lies
    // there.
    if (!kernel_)
        return QnGePoint(0, 0, 0);
    const osg::Vec3d& p = kernel_->pivotPoint();
    return QnGePoint(p.x(), p.y(), p.z());
}

void QnGsOsgView::setPivotPoint(const QnGePoint& point)
{
    if (kernel_)
        kernel_->setPivotPoint(osg::Vec3d(point.x, point.y, point.z));
}

void QnGsOsgView::attachViewer(osgViewer::View* viewer)
{
    if (auto* kernel = dynamic_cast<QnGpOsgViewKernelGs*>(viewer)) {
        // A replaced kernel must lose its callback, or its paints would go on using up
        // cameraSyncPending_ for a camera that is no longer its own.
        if (kernel_ && kernel_ != kernel)
            kernel_->setAfterPaint(nullptr);
        kernel_ = kernel;
        followPaints();
    }
}

void QnGsOsgView::setViewRect(double left, double bottom, double right, double top)
{
    // Stored as left, top, right, bottom, with fractions cut off and y growing upwards. Left 0,
    // bottom 0, right 800, top 600 is kept as 0, 600, 800, 0 and gives width 800 and height 600.
    viewRect_[0] = static_cast<int>(left);
    viewRect_[1] = static_cast<int>(top);
    viewRect_[2] = static_cast<int>(right);
    viewRect_[3] = static_cast<int>(bottom);
    width_ = viewRect_[2] - viewRect_[0];
    height_ = viewRect_[1] - viewRect_[3];
    if (!kernel_) {
        kernel_ = new QnGpOsgViewKernelGs;
        followPaints();
    }
}

void QnGsOsgView::applyViewRect()
{
    if (!kernel_)
        return;
    const int w = viewRect_[2] - viewRect_[0];
    const int h = viewRect_[1] - viewRect_[3];
    // An empty or inverted rectangle leaves the camera as it was and keeps a zero height out of
    // the division below.
    if (w <= 0 || h <= 0)
        return;
    osg::Camera* camera = kernel_->getCamera();
    // An OSG viewport starts at its lower left corner, hence the bottom edge in viewRect_[3]. For
    // 800 by 600 the aspect ratio is 1.333, with a vertical field of view of 30 degrees.
    camera->setViewport(viewRect_[0], viewRect_[3], w, h);
    camera->setProjectionMatrixAsPerspective(30.0, static_cast<double>(w) / h, 1.0, 1000.0);
}

int QnGsOsgView::syncCamera()
{
    if (!kernel_)
        return 0;
    if (const osg::Viewport* viewport = kernel_->getCamera()->getViewport()) {
        width_ = viewport->width();
        height_ = viewport->height();
    }
    // With any other manipulator in charge only the size is refreshed; eye, centre, up and frustum
    // keep their last values and the result is 0.
    auto* main = dynamic_cast<CustomManipulator*>(kernel_->getCameraManipulator());
    if (!main)
        return 0;
    osg::Vec3d e, c, u;
    // The look distance of 1.0 puts c one unit in front of the eye, so centre_ gives the viewing
    // direction and not the point the camera turns around.
    main->getInverseMatrix().getLookAt(e, c, u, 1.0);
    eye_ = QnGePoint(e.x(), e.y(), e.z());
    centre_ = QnGePoint(c.x(), c.y(), c.z());
    up_ = QnGeVector(u.x(), u.y(), u.z());
    // OSG reports failure for a projection that is not a perspective one, so an orthographic
    // camera gives 0 although eye, centre and up were updated.
    return kernel_->getCamera()->getProjectionMatrixAsFrustum(frustum_[0], frustum_[1], frustum_[2],
                                                              frustum_[3], frustum_[4], frustum_[5])
               ? 1
               : 0;
}

void QnGsOsgView::frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                          double& zFar) const
{
    left = frustum_[0];
    right = frustum_[1];
    bottom = frustum_[2];
    top = frustum_[3];
    zNear = frustum_[4];
    zFar = frustum_[5];
}

void QnGsOsgView::setBackgroundColor(int rgb)
{
    backgroundColor_ = rgb;
    // The lowest byte goes first: 0x204080 reaches the kernel as 0x80, 0x40, 0x20.
    if (kernel_)
        kernel_->setBackgroundColor(static_cast<unsigned char>(rgb & 0xFF),
                                    static_cast<unsigned char>((rgb >> 8) & 0xFF),
                                    static_cast<unsigned char>((rgb >> 16) & 0xFF));
}

void QnGsOsgView::setLightingMode(unsigned char value, int mode)
{
    lightingValue_ = value;
    lightingMode_ = mode;
    if (kernel_ && kernel_->sceneObject())
        kernel_->sceneObject()->setLightingMode(value, mode);
}

void QnGsOsgView::zoomAll()
{
    if (kernel_ && kernel_->mainManipulator())
        kernel_->mainManipulator()->zoomAll();
}

// Puts the kernel into flight navigation and then toggles camera path recording, so two calls in a
// row start and stop an idle recorder.
void QnGsOsgView::resetManipulator()
{
    if (!kernel_)
        return;
    if (manipulatorState_ != 2 && kernel_->switchToFlightManipulator())
        manipulatorState_ = 2;
    // Covers a manipulatorState_ of 2 left from an earlier call after the kernel has moved on to
    // another navigation state.
    if (kernel_->navigationState() != lumevar::kNavigationFlight)
        kernel_->switchToFlightManipulator();
    if (CameraPathHandler* recorder = kernel_->cameraPathRecorder()) {
        if (recorder->isRecording())
            recorder->stopRecording();
        else
            recorder->startRecording();
    }
}

void QnGsOsgView::zoomExtents(const QnGePoint& lo, const QnGePoint& hi)
{
    if (!kernel_ || !kernel_->mainManipulator())
        return;
    kernel_->mainManipulator()->zoomToExtents(QnDbExtents(lo, hi));
    update();
}

// Mode 2 draws lines, 8 points and 10 filled faces, while 9 turns stereo on and leaves the polygon
// state alone. Other values are stored without changing the scene.
void QnGsOsgView::setRenderMode(int mode)
{
    renderMode_ = mode;
    if (!kernel_ || !kernel_->sceneObject())
        return;
    osg::StateSet* ss = kernel_->sceneObject()->sceneRoot()->getOrCreateStateSet();
    // OVERRIDE lets the state on the scene root win over polygon modes set deeper in the graph,
    // unless those are protected.
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    if (mode == 2 || mode == 8) {
        osg::DisplaySettings::instance()->setStereo(false);
        auto* offset =
            dynamic_cast<osg::PolygonOffset*>(ss->getAttribute(osg::StateAttribute::POLYGONOFFSET));
        if (!offset)
            offset = new osg::PolygonOffset;
        auto* polygon =
            dynamic_cast<osg::PolygonMode*>(ss->getAttribute(osg::StateAttribute::POLYGONMODE));
        if (!polygon)
            polygon = new osg::PolygonMode;
        offset->setFactor(1.0f);
        offset->setUnits(1.0f);
        polygon->setMode(osg::PolygonMode::FRONT_AND_BACK,
                         mode == 2 ? osg::PolygonMode::LINE : osg::PolygonMode::POINT);
        ss->setAttributeAndModes(offset, onOverride);
        ss->setAttributeAndModes(polygon, onOverride);
    } else if (mode == 10) {
        osg::DisplaySettings::instance()->setStereo(false);
        if (auto* polygon = dynamic_cast<osg::PolygonMode*>(
                ss->getAttribute(osg::StateAttribute::POLYGONMODE))) {
            // FILL has to be set explicitly: PolygonMode has no GL mode that OFF could disable, so
            // OFF alone would leave lines or points in force.
            polygon->setMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL);
            ss->setAttributeAndModes(polygon, osg::StateAttribute::OFF);
        }
        if (auto* offset = ss->getAttribute(osg::StateAttribute::POLYGONOFFSET))
            ss->setAttributeAndModes(offset, osg::StateAttribute::OFF);
    } else if (mode == 9) {
        osg::DisplaySettings::instance()->setStereo(true);
        kernel_->setDisplaySettings(osg::DisplaySettings::instance().get());
    }
}

namespace {

void setCulling(QnGpOsgViewKernelGs* kernel, osg::CullFace::Mode face, bool on)
{
    if (!kernel || !kernel->sceneObject())
        return;
    osg::StateSet* ss = kernel->sceneObject()->sceneRoot()->getOrCreateStateSet();
    auto* cull = dynamic_cast<osg::CullFace*>(ss->getAttribute(osg::StateAttribute::CULLFACE));
    if (!cull) {
        cull = new osg::CullFace(face);
        ss->setAttributeAndModes(cull, osg::StateAttribute::ON);
    }
    ss->setAttributeAndModes(cull, on ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
}

} // namespace

void QnGsOsgView::setFrontFaceCulling(bool on)
{
    frontCulling_ = on;
    setCulling(kernel_.get(), osg::CullFace::FRONT, on);
}

void QnGsOsgView::setBackFaceCulling(bool on)
{
    backCulling_ = on;
    setCulling(kernel_.get(), osg::CullFace::BACK, on);
}

int QnGsOsgView::eraseAll() { return vyedCommand(L"_earseall"); }
