#include "ModelView.h"
#include "GraphicsModule.h"
#include "StartupTrace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <VyDbOpen.h>
#include <VyEdCommand.h>
#include <VyEditor.h>
#include <VyFramework.h>
#include <VyRxDictionary.h>
#include <VySelectionSets.h>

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
    if (lumevar::ViewControl* control = graphicsControl())
        control->setStatusTable(&m_status);
    setMode(Mode::EngageRotate);
    m_hoverClock.start();
}

ModelView::~ModelView()
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->setStatusTable(nullptr);
}

bool ModelView::hasGraphicsView() const
{
    lumevar::ViewControl* control = graphicsControl();
    return control && control->hasView();
}

void ModelView::setBackgroundColor(int r, int g, int b)
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->setBackgroundColor(r, g, b);
}

bool ModelView::standardView(const QString& name)
{
    // The kernel's names of the standard views.
    const std::wstring key = name.trimmed().toStdWString();
    if (vyStandardViewIndex(key.c_str()) < 0)
        return false;
    const std::wstring command = L"operView " + key;
    vyedCommand(command.c_str());
    if (lumevar::ViewControl* control = graphicsControl())
        control->redraw();
    return true;
}

void ModelView::setMode(Mode mode)
{
    // A navigation mode ends a path that plays or was paused.
    stopPath();
    if (mode == Mode::DragEntities && m_mode != Mode::DragEntities)
        m_modeBeforeDrag = m_mode;
    m_mode = mode;
    // Walking is the view's walk manipulator (keys w, s, a, d, q, e, the
    // wheel and left drags); every other mode orbits with the main one.
    m_status.navigation = mode == Mode::Walk ? lumevar::kNavigationWalk : lumevar::kNavigationOrbit;
    // The main manipulator's left button, or the view's handler of the
    // mode: the rubber bands of window selection and window zoom are the
    // view's own; picking leaves the camera alone.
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
    case Mode::Measure:
        m_status.operationMode = lumevar::kOperationMeasure;
        break;
    case Mode::DragEntities:
        // The drag handler puts its dragger over the selection at the next
        // event.
        m_status.operationMode = lumevar::kOperationDragEntities;
        m_status.drag = 4;
        break;
    case Mode::FrameScale:
        m_status.operationMode = lumevar::kOperationZoomWindow;
        break;
    case Mode::FrameSelect:
        m_status.operationMode = lumevar::kOperationBoxSelect;
        break;
    case Mode::Pick:
        m_status.operationMode = lumevar::kOperationPickReplace;
        break;
    case Mode::Walk:
        m_status.operationMode = lumevar::kOperationNone;
        break;
    }
    if (mode != Mode::DragEntities && m_status.drag == 4)
        m_status.drag = 6;
    update();
}

void ModelView::stopEntityDrag()
{
    if (m_mode != Mode::DragEntities)
        return;
    m_status.drag = 6;
    setMode(m_modeBeforeDrag);
}

namespace {

// The framework's editor, which tells its reactors of mouse events.
VyEditor* editor()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEditor::cast(registry->at(L"VyEditor")) : nullptr;
}

} // namespace

bool ModelView::cameraPose(lumevar::Point3& eye, lumevar::Point3& centre, lumevar::Point3& up) const
{
    lumevar::ViewControl* control = graphicsControl();
    return control && control->cameraPose(eye, centre, up);
}

void ModelView::setPathRecordingFile(const QString& file)
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->setPathFile(file.toStdWString());
}

bool ModelView::startPathRecording()
{
    lumevar::ViewControl* control = graphicsControl();
    if (!control)
        return false;
    const bool ok = control->startPathRecording();
    update();
    return ok;
}

void ModelView::stopPathRecording()
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->stopPathRecording();
}

bool ModelView::isRecordingPath() const
{
    lumevar::ViewControl* control = graphicsControl();
    return control && control->isRecordingPath();
}

bool ModelView::loadPath(const QString& file)
{
    lumevar::ViewControl* control = graphicsControl();
    if (!control || !control->loadPath(file.toStdWString()))
        return false;
    m_pathLoaded = true;
    m_pathHandedOver = false;
    return true;
}

void ModelView::runPathCommand(int command)
{
    m_status.playback = command;
    // The view's route handler carries the command out in this frame, at
    // the path clock's time now.
    if (lumevar::ViewControl* control = graphicsControl())
        control->redraw();
    update();
}

bool ModelView::restartPath()
{
    if (!m_pathLoaded || !hasGraphicsView())
        return false;
    m_status.navigation = lumevar::kNavigationRoute;
    m_pathPaused = false;
    // A path loaded since the last play is handed to the player by a start;
    // the one it holds plays again from its beginning on a restart.
    runPathCommand(m_pathHandedOver ? lumevar::kPlaybackRestart : lumevar::kPlaybackStart);
    m_pathHandedOver = true;
    m_pathClock->start();
    return true;
}

bool ModelView::pausePath()
{
    if (!isPlayingPath() || m_pathPaused)
        return false;
    m_pathPaused = true;
    m_pathClock->stop();
    runPathCommand(lumevar::kPlaybackPause);
    return true;
}

bool ModelView::continuePath()
{
    if (!isPlayingPath() || !m_pathPaused)
        return false;
    m_pathPaused = false;
    runPathCommand(lumevar::kPlaybackResume);
    m_pathClock->start();
    return true;
}

void ModelView::stopPath()
{
    m_pathPaused = false;
    if (!isPlayingPath())
        return;
    // The orbit takes the camera over where the path left it.
    m_status.navigation = lumevar::kNavigationOrbit;
    m_pathClock->stop();
    if (lumevar::ViewControl* control = graphicsControl())
        control->redraw();
    update();
}

void ModelView::setPathTimeSource(std::function<double()> source)
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->setPathTimeSource(std::move(source));
}

bool ModelView::isPlayingPath() const { return m_status.navigation == lumevar::kNavigationRoute; }

QPointF ModelView::pixelCentre(const QPointF& point) const
{
    // A window point names the pixel it lies in; a ray through the pixel's
    // corner would miss the edge pixels of a body and meet the background
    // pixels just outside it.
    const double ratio = devicePixelRatioF();
    return QPointF(std::floor(point.x() * ratio) + 0.5, std::floor(point.y() * ratio) + 0.5);
}

bool ModelView::pickWorld(const QPointF& point, double& x, double& y, double& z)
{
    lumevar::ViewControl* control = graphicsControl();
    const QPointF at = pixelCentre(point);
    lumevar::Point3 hit;
    if (!control || !control->pickPoint(at.x(), at.y(), hit))
        return false;
    x = hit.x;
    y = hit.y;
    z = hit.z;
    return true;
}

std::vector<DbObjectId> ModelView::pickEntities(const QPointF& point)
{
    lumevar::ViewControl* control = graphicsControl();
    if (!control)
        return {};
    const QPointF at = pixelCentre(point);
    return control->pickEntities(at.x(), at.y());
}

void ModelView::mousePressEvent(QMouseEvent* e)
{
    m_pressPos = e->position();
    lumevarqt::HostGLWidget::mousePressEvent(e);
}

void ModelView::mouseMoveEvent(QMouseEvent* e)
{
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
    lumevarqt::HostGLWidget::mouseReleaseEvent(e);
    // The window zoom's clicks are the view's alone.
    if (m_mode == Mode::FrameScale)
        return;
    // A left click that did not drag tells the point under it. The view's
    // pick handler selects by clicks; the entities under the click are the
    // framework's list of them (while measuring or dragging entities the
    // list stays).
    if (e->button() == Qt::LeftButton && (e->position() - m_pressPos).manhattanLength() < 4) {
        double x = 0, y = 0, z = 0;
        if (pickWorld(e->position(), x, y, z)) {
            if (VyEditor* ed = editor())
                ed->fireLeftMouseClick(x, y, z);
            emit pointPicked(x, y, z);
        }
        if (m_mode == Mode::Measure || m_mode == Mode::DragEntities)
            return;
        if (std::vector<DbObjectId>* under = GetCurrentSortIntersectEnt())
            *under = pickEntities(e->position());
    }
}

void ModelView::zoomAll(double)
{
    if (lumevar::ViewControl* control = graphicsControl())
        control->zoomAll();
}

void ModelView::placeCameraUndrawn(const std::function<void()>& work)
{
    lumevar::ViewControl* control = graphicsControl();
    if (!control || !control->hasView()) {
        work();
        return;
    }
    // Each placement runs a frame to take the camera event: those frames
    // draw nothing, and only the window's next paint draws the model.
    const bool drawn = control->framesDrawn();
    control->setFramesDrawn(false);
    work();
    control->setFramesDrawn(drawn);
    update();
}

void ModelView::zoomExtents(const orvista::Box3& box)
{
    if (!box.valid)
        return;
    if (lumevar::ViewControl* control = graphicsControl())
        control->zoomExtents({box.min[0], box.min[1], box.min[2]},
                             {box.max[0], box.max[1], box.max[2]});
}

void ModelView::setWireframe(bool wire)
{
    m_wireframe = wire;
    if (lumevar::ViewControl* control = graphicsControl())
        control->setRenderMode(wire ? 2 : 10);
}

bool ModelView::hasGeometry() const
{
    DbObjectIdArray ids;
    return vyedDbGet(ids) == Ncad::eOk && !ids.isEmpty();
}

bool ModelView::modelInScene() const
{
    lumevar::ViewControl* control = graphicsControl();
    return control && control->modelInScene();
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
