// The graphics view's matrices, projections, images, scene files and camera
// paths: thin forwarding to the view kernel in the framework's types.
#include <osg/Viewport>
#include <vyplat/Paths.h>

#include "CustomManipulator.h"
#include "LumevarViewServices.h"
#include "QnGpOsgModelObject.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgView.h"
#include "ViewFiles.h"

namespace {

// Hands over the sixteen values in OSG's storage order, with gMatrixForm naming the layout.
QnGeMatrix toFramework(const osg::Matrixd& m)
{
    return QnGeMatrix(m.ptr(), 16, QnGeContext::gMatrixForm);
}

// The inverse of toFramework: the scene graph's row-vector storage.
osg::Matrixd fromFramework(const QnGeMatrix& m)
{
    osg::Matrixd out;
    // Column form swaps the indices: a translation held in m(0, 3) lands in out(3, 0), the row
    // where OSG keeps it. Otherwise the elements are copied in place.
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out(r, c) = QnGeContext::gMatrixForm == kMatrixFormColumn ? m(c, r) : m(r, c);
    return out;
}

// Edges may come in either order: 10 and 110, or 110 and 10, both give 100.
int rectSide(int a, int b) { return b > a ? b - a : a - b; }

} // namespace

QnGeMatrix QnGsOsgView::viewMatrix()
{
    // The cached matrix is refreshed from the camera on each call; without a kernel it is returned
    // as it stands.
    if (kernel_)
        viewMatrixCache_ = toFramework(kernel_->getCamera()->getViewMatrix());
    return viewMatrixCache_;
}

QnGeMatrix QnGsOsgView::projectionMatrix()
{
    if (kernel_)
        projectionMatrixCache_ = toFramework(kernel_->getCamera()->getProjectionMatrix());
    return projectionMatrixCache_;
}

QnGeMatrix QnGsOsgView::windowMatrix()
{
    // A camera without a viewport has no window matrix, so the last computed one is returned in
    // that case too.
    if (kernel_ && kernel_->getCamera()->getViewport())
        windowMatrixCache_ =
            toFramework(kernel_->getCamera()->getViewport()->computeWindowMatrix());
    return windowMatrixCache_;
}

void QnGsOsgView::setViewMatrix(const QnGeMatrix& matrix)
{
    if (!kernel_)
        return;
    // Goes through the kernel's events like setView(), but no update() follows here.
    kernel_->postCameraEvent(osg::Vec3d(), osg::Vec3d(), osg::Vec3d(), nullptr, nullptr,
                             fromFramework(matrix));
}

void QnGsOsgView::setProjectionMatrix(const QnGeMatrix& matrix)
{
    // Written straight to the camera, without an event; frustum_ keeps its old values until a
    // later syncCamera().
    if (kernel_)
        kernel_->getCamera()->setProjectionMatrix(fromFramework(matrix));
}

// Pans the main manipulator so that the given world point comes to the middle of the viewport.
// Returns 1 when the centre was moved and 0 when a precondition fails.
int QnGsOsgView::centerOn(double x, double y, double z)
{
    if (!device_ || !kernel_)
        return 0;
    CustomManipulator* main = kernel_->mainManipulator();
    osg::Camera* camera = kernel_->getCamera();
    const osg::Viewport* vp = camera->getViewport();
    // The main manipulator must be the one in control, since moving its centre would not move a
    // camera driven by another.
    if (!main || kernel_->getCameraManipulator() != main || !vp)
        return 0;
    // OSG multiplies row vectors from the left, so the product runs from world to eye, to clip and
    // then to window coordinates.
    const osg::Matrixd m =
        camera->getViewMatrix() * camera->getProjectionMatrix() * vp->computeWindowMatrix();
    const osg::Vec3d point(x, y, z);
    const osg::Vec3d w = point * m;
    // The centre of the view's own viewport in window coordinates, so that a
    // view in one part of a shared window centres in that part.
    const osg::Vec3d c(vp->x() + vp->width() / 2.0, vp->y() + vp->height() / 2.0, w.z());
    // Using the point's own depth w.z() makes the shift run sideways at that depth. In an 800 by
    // 600 viewport at 0, 0 the target is 400, 300; a point already shown there gives world equal
    // to point and no shift.
    const osg::Vec3d world = c * osg::Matrixd::inverse(m);
    main->setCenter(main->getCenter() + (point - world));
    update();
    return 1;
}

void QnGsOsgView::setOrthoProjection(double left, double right, double bottom, double top,
                                     double zNear, double zFar)
{
    // The same array is filled by syncCamera(), so applyOrthoProjection() called on its own posts
    // whatever was stored last, be it from here or from the camera.
    frustum_[0] = left;
    frustum_[1] = right;
    frustum_[2] = bottom;
    frustum_[3] = top;
    frustum_[4] = zNear;
    frustum_[5] = zFar;
    applyOrthoProjection();
}

void QnGsOsgView::applyOrthoProjection()
{
    if (!kernel_)
        return;
    kernel_->postValueEvent(frustum_[0], frustum_[1], frustum_[2], frustum_[3], frustum_[4],
                            frustum_[5]);
    update();
}

void QnGsOsgView::setOrthographic(bool on)
{
    if (kernel_)
        kernel_->setOrthographic(on);
}

bool QnGsOsgView::orthographic() const { return kernel_ && kernel_->orthographic(); }

void QnGsOsgView::attachSceneToOffscreenCamera()
{
    if (kernel_)
        kernel_->attachSceneToPoster();
}

bool QnGsOsgView::setOffscreenImage(const std::wstring& file, int width, int height)
{
    return kernel_ && kernel_->setOffscreenImage(vyplat::toFsPath(file), width, height);
}

// False without a kernel, so a caller that loops until idle must make sure there is one.
bool QnGsOsgView::isOffscreenIdle() const { return kernel_ && kernel_->isPosterIdle(); }

bool QnGsOsgView::exportImage(const std::wstring& file, int left, int top, int right, int bottom)
{
    // Away from the GUI thread the call fails at once and nothing is queued. saveScreenImage()
    // keeps the same rule.
    if (!kernel_ || std::this_thread::get_id() != guiThread_)
        return false;
    // Only the size of the rectangle is passed on; its position is dropped.
    return kernel_->exportImage(vyplat::toFsPath(file), rectSide(left, right),
                                rectSide(top, bottom));
}

bool QnGsOsgView::saveScreenImage(const std::wstring& file)
{
    if (!kernel_ || std::this_thread::get_id() != guiThread_)
        return false;
    return kernel_->saveScreenImage(vyplat::toFsPath(file));
}

bool QnGsOsgView::beginImageCapture(const std::wstring& file, int left, int top, int right,
                                    int bottom)
{
    if (!kernel_)
        return false;
    return kernel_->beginImageCapture(vyplat::toFsPath(file), rectSide(left, right),
                                      rectSide(top, bottom));
}

bool QnGsOsgView::writeSceneFile(const std::wstring& file)
{
    if (!kernel_ || !kernel_->sceneObject())
        return false;
    // The guard lives until the return, so the document lock is held for the whole write.
    lumevar::DocumentLockGuard guard;
    return lumevar::writeNodeReplacing(*kernel_->sceneObject()->sceneRoot(),
                                       vyplat::toFsPath(file));
}

bool QnGsOsgView::writeModelFile(const std::wstring& file)
{
    if (!kernel_ || !kernel_->sceneObject())
        return false;
    lumevar::DocumentLockGuard guard;
    // Writes from root(), whereas writeSceneFile() starts at sceneRoot().
    return lumevar::writeNodeReplacing(*kernel_->sceneObject()->root(), vyplat::toFsPath(file));
}

int QnGsOsgView::exportPagedLod(const std::wstring& folder, int count)
{
    // Does not use kernel_, so a view without one can call it. The namespace prefix selects the
    // free function; without it the name would resolve to this method.
    return lumevar::exportPagedLod(vyplat::toFsPath(folder), count);
}

bool QnGsOsgView::setSkyBox(const std::wstring& folder)
{
    return kernel_ && kernel_->setSkyBox(vyplat::toFsPath(folder));
}

void QnGsOsgView::removeSkyBox()
{
    if (kernel_) {
        kernel_->removeSkyBox();
        // Asks for a frame so that the removal shows without waiting for another update.
        kernel_->requestFrame();
    }
}

void QnGsOsgView::setCameraPathFile(const std::wstring& file)
{
    if (kernel_ && kernel_->cameraPathRecorder())
        kernel_->cameraPathRecorder()->setFileName(vyplat::toFsPath(file));
}

bool QnGsOsgView::startCameraPathRecording()
{
    if (!kernel_ || !kernel_->cameraPathRecorder())
        return false;
    const bool ok = kernel_->cameraPathRecorder()->startRecording();
    // The frame is requested whether or not the recorder started; the result tells the caller
    // which.
    kernel_->requestFrame();
    return ok;
}

void QnGsOsgView::stopCameraPathRecording()
{
    if (!kernel_ || !kernel_->cameraPathRecorder())
        return;
    // The current camera matrix is handed to finishRecording() to end the path; with no
    // manipulator there is no matrix to give, and recording just stops.
    if (osgGA::CameraManipulator* manipulator = kernel_->getCameraManipulator())
        kernel_->cameraPathRecorder()->finishRecording(manipulator->getInverseMatrix());
    else
        kernel_->cameraPathRecorder()->stopRecording();
}

bool QnGsOsgView::isRecordingCameraPath() const
{
    return kernel_ && kernel_->cameraPathRecorder() && kernel_->cameraPathRecorder()->isRecording();
}

bool QnGsOsgView::getCameraPathPoints(std::vector<QnGePoint>& points) const
{
    if (!kernel_ || !kernel_->cameraPathRecorder())
        return false;
    // Collected apart first, so a failed read leaves the caller's vector untouched. On success the
    // points are appended to what it already holds.
    std::vector<osg::Vec3d> found;
    if (!kernel_->cameraPathRecorder()->pathPoints(found))
        return false;
    for (const osg::Vec3d& p : found)
        points.emplace_back(p.x(), p.y(), p.z());
    return true;
}

bool QnGsOsgView::loadCameraPath(const std::wstring& file)
{
    return kernel_ && kernel_->loadCameraPath(vyplat::toFsPath(file));
}

bool QnGsOsgView::saveCameraPath(const std::wstring& file)
{
    if (!kernel_)
        return false;
    const osg::AnimationPath* path =
        kernel_->cameraPathRecorder() ? kernel_->cameraPathRecorder()->path() : nullptr;
    // The recorder's path comes first; the kernel's own path is used when there is no recorder or
    // nothing was recorded. If both are empty, no file is written.
    if (!path || path->empty())
        path = kernel_->cameraPath();
    if (!path || path->empty())
        return false;
    return writeCameraPath(*path, vyplat::toFsPath(file));
}

bool QnGsOsgView::playCameraPath(bool loop) { return kernel_ && kernel_->playCameraPath(loop); }

void QnGsOsgView::stopCameraPath()
{
    if (kernel_)
        kernel_->stopCameraPath();
}

bool QnGsOsgView::cameraPathPlaying() const { return kernel_ && kernel_->cameraPathPlaying(); }

int QnGsOsgView::recordFrames(const std::wstring& pathFile, int framesPerSecond, int width,
                              int height, const std::wstring& prefix,
                              const std::function<bool(const std::string&)>& written)
{
    // Returns 0 before written is called even once.
    if (!kernel_ || std::this_thread::get_id() != guiThread_)
        return 0;
    return kernel_->recordFrames(vyplat::toFsPath(pathFile), framesPerSecond, width, height,
                                 vyplat::toFsPath(prefix), written);
}
