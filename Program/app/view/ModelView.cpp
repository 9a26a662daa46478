#include "ModelView.h"
#include "StartupTrace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRubberBand>

#include <CustomManipulator.h>
#include <PickSelect.h>
#include <QnGpOsgViewKernelGs.h>

#include <QnDbEntity.h>
#include <QnGePoint.h>
#include <QnGeVector.h>
#include <QnGsManager.h>
#include <QnGsOsgNode.h>
#include <QnGsOsgView.h>
#include <VyDbOpen.h>
#include <VyEdCommand.h>
#include <VyEditor.h>
#include <VyRxDictionary.h>
#include <VySelectionSets.h>

#include <osg/Quat>
#include <osgGA/AnimationPathManipulator>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgUtil/PolytopeIntersector>

#include <algorithm>
#include <cmath>
#include <vector>
#include <iterator>

ModelView::ModelView(QWidget* parent) : lumevarqt::HostGLWidget(parent)
{
    m_pathClock = new QTimer(this);
    m_pathClock->setInterval(30);
    connect(m_pathClock, &QTimer::timeout, this, [this] {
        if (isPlayingPath())
            update();
        else
            m_pathClock->stop();
    });
    // The graphics view made on this window reads the navigation codes here.
    lumevar::viewServices().statusTable = [this]() -> lumevar::ViewStatus* { return &m_status; };
    setMode(Mode::EngageRotate);
    m_hoverClock.start();
}

ModelView::~ModelView() { lumevar::viewServices().statusTable = nullptr; }

QnGsOsgView* ModelView::graphicsView() const
{
    return dynamic_cast<QnGsOsgView*>(vygsGetGsView(0));
}

void ModelView::setBackgroundColor(int r, int g, int b)
{
    if (QnGsOsgView* view = graphicsView()) {
        view->setBackgroundColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
        view->update();
    }
}

bool ModelView::standardView(const QString& name)
{
    static const char* const kNames[] = {"left",     "front",    "right",     "back",
                                         "top",      "bottom",   "leftfront", "rightfront",
                                         "leftback", "rightback"};
    const std::string key = name.trimmed().toStdString();
    if (std::find(std::begin(kNames), std::end(kNames), key) == std::end(kNames))
        return false;
    const std::wstring command = L"operView " + name.trimmed().toStdWString();
    vyedCommand(command.c_str());
    if (QnGsOsgView* view = graphicsView())
        view->update();
    return true;
}

void ModelView::setMode(Mode mode)
{
    // A navigation mode ends a path that plays or was paused.
    stopPath();
    m_mode = mode;
    // The main manipulator's left button; window zoom and picking leave the
    // camera alone (the window zoom is drawn here).
    switch (mode) {
    case Mode::EngageRotate:
        m_status.operationMode = lumevar::kOperationTurnVertical;
        break;
    case Mode::DynamicRotate:
        m_status.operationMode = lumevar::kOperationOrbit;
        break;
    case Mode::Pan:
        m_status.operationMode = lumevar::kOperationPan;
        break;
    case Mode::Zoom:
        m_status.operationMode = lumevar::kOperationDolly;
        break;
    case Mode::FrameScale:
    case Mode::FrameSelect:
    case Mode::Pick:
    case Mode::Walk:
        m_status.operationMode = lumevar::kOperationNone;
        break;
    }
}

namespace {

QnGpOsgViewKernelGs* kernelOf(const ModelView* view)
{
    QnGsOsgView* graphics = view->graphicsView();
    return graphics ? graphics->kernel() : nullptr;
}

// The framework's editor, which tells its reactors of mouse events.
VyEditor* editor()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEditor::cast(registry->at(L"VyEditor")) : nullptr;
}

// The database entity whose scene group lies on a hit's node path: the
// innermost group with a graphics node (overlays such as the axes, the
// pivot marker and the sky carry none); null when none or erased.
DbObjectId entityOnPath(const osg::NodePath& path)
{
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const auto* data = dynamic_cast<const OsgNodeUserData*>((*it)->getUserData());
        QnGsOsgNode* node = data ? data->GetQnGsOsgNode() : nullptr;
        QnDbEntity* entity = node ? QnDbEntity::cast(node->drawable()) : nullptr;
        // An erased entity's group may stay in the scene until the next
        // hand-over: it is not there to be picked.
        if (entity)
            return entity->isErased() ? DbObjectId() : entity->objectId();
    }
    return DbObjectId();
}

void addOnce(std::vector<DbObjectId>& ids, const DbObjectId& id)
{
    if (!id.isNull() && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

osgGA::AnimationPathManipulator* pathPlayer(QnGpOsgViewKernelGs* kernel)
{
    return kernel && kernel->cameraPathPlaying()
               ? dynamic_cast<osgGA::AnimationPathManipulator*>(kernel->getCameraManipulator())
               : nullptr;
}

} // namespace

bool ModelView::cameraPose(osg::Vec3d& eye, osg::Vec3d& centre, osg::Vec3d& up) const
{
    QnGpOsgViewKernelGs* kernel = kernelOf(this);
    if (!kernel || !kernel->getCameraManipulator())
        return false;
    kernel->getCameraManipulator()->getInverseMatrix().getLookAt(eye, centre, up, 1.0);
    return true;
}

double ModelView::walkStep() const
{
    QnGpOsgViewKernelGs* kernel = kernelOf(this);
    osg::Node* scene = kernel ? kernel->getSceneData() : nullptr;
    const double radius = scene ? scene->getBound().radius() : 0.0;
    return radius > 0.0 ? radius / 50.0 : 1.0;
}

bool ModelView::walk(double forward, double right, double up, double yaw, double pitch)
{
    QnGpOsgViewKernelGs* kernel = kernelOf(this);
    CustomManipulator* manipulator = kernel ? kernel->mainManipulator() : nullptr;
    if (!manipulator || kernel->cameraPathPlaying())
        return false;
    kernel->restoreMainManipulator();
    osg::Vec3d eye, centre, upVector;
    manipulator->getInverseMatrix().getLookAt(eye, centre, upVector, 1.0);
    const osg::Vec3d vertical(0.0, 0.0, 1.0);
    osg::Vec3d direction = centre - eye;
    if (direction.normalize() <= 0.0)
        return false;
    const double pi = 3.14159265358979323846;
    // Turn: yaw about the vertical, then pitch about the level right axis.
    direction = osg::Quat(yaw * pi / 180.0, vertical) * direction;
    osg::Vec3d level(direction.x(), direction.y(), 0.0);
    if (level.normalize() <= 1e-9) {
        // Looking straight up or down: the up vector gives the heading.
        level = osg::Vec3d(upVector.x(), upVector.y(), 0.0);
        if (level.normalize() <= 1e-9)
            level = osg::Vec3d(0.0, 1.0, 0.0);
    }
    const osg::Vec3d side = level ^ vertical;
    double elevation = std::asin(std::max(-1.0, std::min(1.0, direction.z()))) + pitch * pi / 180.0;
    const double limit = 85.0 * pi / 180.0;
    elevation = std::max(-limit, std::min(limit, elevation));
    direction = level * std::cos(elevation) + vertical * std::sin(elevation);
    const double step = walkStep();
    eye += level * (forward * step) + side * (right * step) + vertical * (up * step);
    manipulator->setTransformation(eye, eye + direction * step, vertical);
    kernel->requestFrame();
    update();
    return true;
}

void ModelView::setPathRecordingFile(const QString& file)
{
    if (QnGsOsgView* view = graphicsView())
        view->setCameraPathFile(file.toStdWString());
}

bool ModelView::startPathRecording()
{
    QnGsOsgView* view = graphicsView();
    if (!view)
        return false;
    const bool ok = view->startCameraPathRecording();
    update();
    return ok;
}

void ModelView::stopPathRecording()
{
    if (QnGsOsgView* view = graphicsView())
        view->stopCameraPathRecording();
}

bool ModelView::isRecordingPath() const
{
    QnGsOsgView* view = graphicsView();
    return view && view->isRecordingCameraPath();
}

bool ModelView::loadPath(const QString& file)
{
    QnGsOsgView* view = graphicsView();
    return view && view->loadCameraPath(file.toStdWString());
}

bool ModelView::restartPath()
{
    QnGsOsgView* view = graphicsView();
    m_pausedAt = -1.0;
    if (!view || !view->playCameraPath(false))
        return false;
    m_pathClock->start();
    update();
    return true;
}

bool ModelView::pausePath()
{
    QnGpOsgViewKernelGs* kernel = kernelOf(this);
    osgGA::AnimationPathManipulator* player = pathPlayer(kernel);
    if (!player || !kernel->getFrameStamp())
        return false;
    // The path's time shown by the last frame; the camera stays there.
    m_pausedAt = kernel->cameraPathFrameTime() + player->getTimeOffset();
    kernel->stopCameraPath();
    m_pathClock->stop();
    update();
    return true;
}

bool ModelView::continuePath()
{
    QnGpOsgViewKernelGs* kernel = kernelOf(this);
    if (!kernel || m_pausedAt < 0.0 || !kernel->playCameraPath(false))
        return false;
    // Played from its start now: shift the clock to where it paused.
    if (osgGA::AnimationPathManipulator* player = pathPlayer(kernel)) {
        const osg::AnimationPath* path = player->getAnimationPath();
        player->setTimeOffset(player->getTimeOffset() + (m_pausedAt - path->getFirstTime()));
    }
    m_pausedAt = -1.0;
    m_pathClock->start();
    update();
    return true;
}

void ModelView::stopPath()
{
    m_pausedAt = -1.0;
    if (QnGsOsgView* view = graphicsView(); view && view->cameraPathPlaying()) {
        view->stopCameraPath();
        update();
    }
}

void ModelView::setPathTimeSource(std::function<double()> source)
{
    if (QnGpOsgViewKernelGs* kernel = kernelOf(this))
        kernel->setPathTimeSource(std::move(source));
}

bool ModelView::isPlayingPath() const
{
    QnGsOsgView* view = graphicsView();
    return view && view->cameraPathPlaying();
}

void ModelView::keyPressEvent(QKeyEvent* e)
{
    if (m_mode != Mode::Walk) {
        lumevarqt::HostGLWidget::keyPressEvent(e);
        return;
    }
    // Walking: forward and back, turning, sideways with Shift, up and down.
    const bool side = e->modifiers().testFlag(Qt::ShiftModifier);
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_W:
        walk(1, 0, 0, 0, 0);
        break;
    case Qt::Key_Down:
    case Qt::Key_S:
        walk(-1, 0, 0, 0, 0);
        break;
    case Qt::Key_Left:
    case Qt::Key_A:
        side ? walk(0, -1, 0, 0, 0) : walk(0, 0, 0, 5, 0);
        break;
    case Qt::Key_Right:
    case Qt::Key_D:
        side ? walk(0, 1, 0, 0, 0) : walk(0, 0, 0, -5, 0);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Q:
        walk(0, 0, 1, 0, 0);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_E:
        walk(0, 0, -1, 0, 0);
        break;
    default:
        lumevarqt::HostGLWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

bool ModelView::zoomToWindow(const QRect& rect)
{
    QnGsOsgView* view = graphicsView();
    QnGpOsgViewKernelGs* kernel = view ? view->kernel() : nullptr;
    CustomManipulator* manipulator = kernel ? kernel->mainManipulator() : nullptr;
    if (!manipulator || rect.width() < 3 || rect.height() < 3)
        return false;
    osg::Camera* camera = kernel->getCamera();
    const osg::Viewport* viewport = camera->getViewport();
    if (!viewport || viewport->width() <= 0 || viewport->height() <= 0)
        return false;
    // The view keeps its direction; a standard view's fixed matrix ends.
    kernel->restoreMainManipulator();
    const double ratio = devicePixelRatioF();
    const double x = (rect.x() + rect.width() * 0.5) * ratio;
    const double y = viewport->height() - (rect.y() + rect.height() * 0.5) * ratio;
    osg::Vec3d eye, centre, up;
    manipulator->getInverseMatrix().getLookAt(eye, centre, up, 1.0);
    osg::Vec3d direction = centre - eye;
    if (direction.normalize() <= 0.0)
        return false;
    // The new centre: the model's surface under the rectangle's centre, or,
    // where there is none, the point there at the depth of the pivot (a
    // point of the model: the centre of what the camera was last fitted to,
    // or the surface last zoomed to). The orbit's centre may lie far behind
    // the model, and a zoom toward it would fly past the model.
    osg::Vec3d target;
    std::vector<osg::Vec3d> hits;
    if (lumevar::pickScenePoints(kernel, x, y, hits)) {
        target = hits.front();
    } else {
        const osg::Matrixd toWindow = camera->getViewMatrix() * camera->getProjectionMatrix() *
                                      viewport->computeWindowMatrix();
        const osg::Matrixd fromWindow = osg::Matrixd::inverse(toWindow);
        const osg::Vec3d nearPoint = osg::Vec3d(x, y, 0.0) * fromWindow;
        const osg::Vec3d ray = osg::Vec3d(x, y, 1.0) * fromWindow - nearPoint;
        const double along = ray * direction;
        if (std::abs(along) < 1e-12)
            return false;
        osg::Vec3d depthOf = manipulator->getPivotPoint();
        if ((depthOf - eye) * direction <= 0.0)
            depthOf = manipulator->orbitCentre();
        target = nearPoint + ray * (((depthOf - nearPoint) * direction) / along);
    }
    const double scale = std::max(rect.width() * ratio / viewport->width(),
                                  rect.height() * ratio / viewport->height());
    // Not so close that the near clipping plane would cut the place away.
    const double distance =
        std::max((target - eye).length() * scale, manipulator->closestApproach());
    if (!(distance > 0.0))
        return false;
    // The camera keeps its direction and up; the view takes the new place
    // on its next frame, as the standard views do.
    const osg::Vec3d newEye = target - direction * distance;
    // Orbits and wheel zooms turn about the place zoomed to, not about a
    // point that may now lie far outside the view.
    manipulator->setPivotPoint(target);
    view->setView(QnGePoint(newEye.x(), newEye.y(), newEye.z()),
                  QnGePoint(target.x(), target.y(), target.z()), QnGeVector(up.x(), up.y(), up.z()),
                  0.0, 0.0);
    update();
    return true;
}

bool ModelView::pickWorld(const QPointF& point, double& x, double& y, double& z)
{
    QnGsOsgView* view = graphicsView();
    QnGpOsgViewKernelGs* kernel = view ? view->kernel() : nullptr;
    const osg::Viewport* viewport = kernel ? kernel->getCamera()->getViewport() : nullptr;
    if (!viewport || viewport->height() <= 0)
        return false;
    const osg::Vec2d at = pixelCentre(point, viewport->height());
    std::vector<osg::Vec3d> hits;
    {
        // The scene is not changed by a hand-over while it is searched.
        lumevar::DocumentLockGuard lock;
        if (!lumevar::pickScenePoints(kernel, at.x(), at.y(), hits))
            return false;
    }
    x = hits.front().x();
    y = hits.front().y();
    z = hits.front().z();
    return true;
}

std::vector<DbObjectId> ModelView::entitiesHitBy(osgUtil::Intersector* intersector)
{
    std::vector<DbObjectId> ids;
    QnGsOsgView* view = graphicsView();
    QnGpOsgViewKernelGs* kernel = view ? view->kernel() : nullptr;
    osg::Camera* camera = kernel ? kernel->getCamera() : nullptr;
    if (!camera)
        return ids;
    osgUtil::IntersectionVisitor visitor(intersector);
    // The scene is not changed by a hand-over while it is searched.
    lumevar::DocumentLockGuard lock;
    camera->accept(visitor);
    if (auto* polytope = dynamic_cast<osgUtil::PolytopeIntersector*>(intersector))
        for (const auto& hit : polytope->getIntersections())
            addOnce(ids, entityOnPath(hit.nodePath));
    return ids;
}

double ModelView::viewportHeight() const
{
    QnGsOsgView* view = graphicsView();
    QnGpOsgViewKernelGs* kernel = view ? view->kernel() : nullptr;
    osg::Camera* camera = kernel ? kernel->getCamera() : nullptr;
    const osg::Viewport* viewport = camera ? camera->getViewport() : nullptr;
    return viewport ? viewport->height() : 0.0;
}

osg::Vec2d ModelView::pixelCentre(const QPointF& point, double viewportHeight) const
{
    // A window point names the pixel it lies in; a ray through the pixel's
    // corner would miss the edge pixels of a body and meet the background
    // pixels just outside it.
    const double ratio = devicePixelRatioF();
    return osg::Vec2d(std::floor(point.x() * ratio) + 0.5,
                      viewportHeight - (std::floor(point.y() * ratio) + 0.5));
}

std::vector<DbObjectId> ModelView::pickEntities(const QPointF& point)
{
    const double h = viewportHeight();
    if (h <= 0)
        return {};
    const osg::Vec2d at = pixelCentre(point, h);
    // The view's own mouse ray: the model's geometry alone, nearest first.
    std::vector<DbObjectId> ids;
    lumevar::DocumentLockGuard lock;
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line =
        lumevar::pickLineAt(kernelOf(this), at.x(), at.y());
    if (line)
        for (const auto& hit : line->getIntersections())
            addOnce(ids, entityOnPath(hit.nodePath));
    return ids;
}

std::vector<DbObjectId> ModelView::pickEntitiesInRect(const QRect& rect)
{
    const double h = viewportHeight();
    if (h <= 0 || rect.width() < 1 || rect.height() < 1)
        return {};
    const double ratio = devicePixelRatioF();
    osg::ref_ptr<osgUtil::PolytopeIntersector> intersector = new osgUtil::PolytopeIntersector(
        osgUtil::Intersector::WINDOW, rect.left() * ratio, h - (rect.bottom() + 1) * ratio,
        (rect.right() + 1) * ratio, h - rect.top() * ratio);
    // One hit per drawable is enough to know its entity.
    intersector->setIntersectionLimit(osgUtil::Intersector::LIMIT_ONE_PER_DRAWABLE);
    const std::vector<DbObjectId> hit = entitiesHitBy(intersector.get());
    // The scene gives them in no particular order: database order.
    DbObjectIdArray all;
    vyedDbGet(all);
    std::vector<DbObjectId> ids;
    for (int i = 0; i < all.length(); ++i)
        if (std::find(hit.begin(), hit.end(), all[i]) != hit.end())
            ids.push_back(all[i]);
    return ids;
}

void ModelView::mousePressEvent(QMouseEvent* e)
{
    m_pressPos = e->position();
    m_lookFrom = e->position();
    if ((m_mode == Mode::FrameScale || m_mode == Mode::FrameSelect) &&
        e->button() == Qt::LeftButton) {
        m_bandOrigin = e->position().toPoint();
        if (!m_band)
            m_band = new QRubberBand(QRubberBand::Rectangle, this);
        m_band->setGeometry(QRect(m_bandOrigin, QSize()));
        m_band->show();
        e->accept();
        return;
    }
    lumevarqt::HostGLWidget::mousePressEvent(e);
}

void ModelView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_band && m_band->isVisible()) {
        m_band->setGeometry(QRect(m_bandOrigin, e->position().toPoint()).normalized());
        e->accept();
        return;
    }
    if (m_mode == Mode::Walk && (e->buttons() & Qt::LeftButton)) {
        // Looking around: a quarter degree per pixel dragged.
        const QPointF delta = e->position() - m_lookFrom;
        m_lookFrom = e->position();
        walk(0, 0, 0, -delta.x() * 0.25, -delta.y() * 0.25);
        e->accept();
        return;
    }
    lumevarqt::HostGLWidget::mouseMoveEvent(e);
    // The coordinates under the resting cursor, at most ten times a second.
    if (e->buttons() == Qt::NoButton && m_hoverClock.elapsed() > 100) {
        m_hoverClock.restart();
        double x = 0, y = 0, z = 0;
        if (!pickWorld(e->position(), x, y, z))
            emit cursorOffModel();
        else if (VyEditor* ed = editor())
            ed->fireMouseMoving(x, y, z);
    }
}

void ModelView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_band && m_band->isVisible() && e->button() == Qt::LeftButton) {
        m_band->hide();
        const QRect rect = QRect(m_bandOrigin, e->position().toPoint()).normalized();
        if (m_mode == Mode::FrameScale) {
            zoomToWindow(rect);
            e->accept();
            return;
        }
        // Selection by window; a window of under 3 pixels is a click.
        if (rect.width() >= 3 && rect.height() >= 3) {
            emit entitiesFramed(pickEntitiesInRect(rect),
                                e->modifiers().testFlag(Qt::ControlModifier));
            e->accept();
            return;
        }
    }
    lumevarqt::HostGLWidget::mouseReleaseEvent(e);
    // A left click that did not drag picks the point under it.
    if (e->button() == Qt::LeftButton && (e->position() - m_pressPos).manhattanLength() < 4) {
        double x = 0, y = 0, z = 0;
        if (pickWorld(e->position(), x, y, z)) {
            if (VyEditor* ed = editor())
                ed->fireLeftMouseClick(x, y, z);
            emit pointPicked(x, y, z);
        }
        const std::vector<DbObjectId> ids = pickEntities(e->position());
        if (std::vector<DbObjectId>* under = GetCurrentSortIntersectEnt())
            *under = ids;
        emit entityPicked(ids.empty() ? DbObjectId() : ids.front(),
                          e->modifiers().testFlag(Qt::ControlModifier));
    }
}

void ModelView::zoomAll(double)
{
    if (QnGsOsgView* view = graphicsView()) {
        view->zoomAll();
        view->update();
    }
}

void ModelView::placeCameraUndrawn(const std::function<void()>& work)
{
    QnGpOsgViewKernelGs* kernel = kernelOf(this);
    if (!kernel) {
        work();
        return;
    }
    // Each placement runs a frame to take the camera event: those frames
    // draw nothing, and only the window's next paint draws the model.
    const bool drawn = kernel->framesDrawn();
    kernel->setFramesDrawn(false);
    work();
    kernel->setFramesDrawn(drawn);
    update();
}

void ModelView::zoomExtents(const orvista::Box3& box)
{
    if (!box.valid)
        return;
    if (QnGsOsgView* view = graphicsView())
        view->zoomExtents(QnGePoint(box.min[0], box.min[1], box.min[2]),
                          QnGePoint(box.max[0], box.max[1], box.max[2]));
}

void ModelView::setWireframe(bool wire)
{
    m_wireframe = wire;
    if (QnGsOsgView* view = graphicsView()) {
        view->setRenderMode(wire ? 2 : 10);
        view->update();
    }
}

bool ModelView::hasGeometry() const
{
    DbObjectIdArray ids;
    return vyedDbGet(ids) == Ncad::eOk && !ids.isEmpty();
}

void ModelView::initializeGL()
{
    startupTrace::mark("view's GL context ready");
    lumevarqt::HostGLWidget::initializeGL();
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        const auto* text = context->functions()->glGetString(GL_RENDERER);
        m_renderer = text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
    }
}

void ModelView::paintGL()
{
    if (m_paintsSkipped)
        return;
    lumevarqt::HostGLWidget::paintGL();
    if (m_frames == 0)
        startupTrace::mark("first frame drawn");
    ++m_frames;
    emit frameRendered(hasGeometry());
}
