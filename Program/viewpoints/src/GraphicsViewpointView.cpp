/*
 * Reads and sets the camera and projection volume of the current graphics view and measures the
 * model. The camera is read from the view control first and from view 0 of the graphics system
 * second, but it is set on view 0 alone; the volume goes through the control both ways. position,
 * target and upVector each take a pose of their own, so a camera that moves between the calls
 * yields parts of different poses.
 */
#include "ViewpointView.h"

#include <LumevarViewControl.h>

#include <DbObjectId.h>
#include <QnDbExtents.h>
#include <QnGsManager.h>
#include <QnGsView.h>
#include <VyDbOpen.h>
#include <VyEdCommand.h>
#include <VySelectionSets.h>

namespace {

QnGePoint pointOf(const lumevar::Point3& p) { return QnGePoint(p.x, p.y, p.z); }

} // namespace

bool GraphicsViewpointView::hasView() { return m_control && m_control->hasView(); }

namespace {

struct Pose {
    QnGePoint eye, centre;
    QnGeVector up;
};

// The camera as it is now: the view's own values are those of its last
// synchronisation, which a drag of the mouse may have left behind.
Pose currentPose(lumevar::ViewControl* control)
{
    lumevar::Point3 eye, centre, up;
    if (control && control->cameraPose(eye, centre, up))
        return {pointOf(eye), pointOf(centre), QnGeVector(up.x, up.y, up.z)};
    if (QnGsView* view = vygsGetGsView(0))
        return {view->position(), view->target(), view->upVector()};
    // Default-built values carry no sign that both sources failed.
    return {};
}

} // namespace

QnGePoint GraphicsViewpointView::position() { return currentPose(m_control).eye; }
QnGePoint GraphicsViewpointView::target() { return currentPose(m_control).centre; }
QnGeVector GraphicsViewpointView::upVector() { return currentPose(m_control).up; }

int GraphicsViewpointView::projectionFlag() { return m_control ? m_control->projectionFlag() : 0; }

void GraphicsViewpointView::frustum(double& left, double& right, double& bottom, double& top,
                                    double& zNear, double& zFar)
{
    // A failed read sets all six to zero, so the caller gets a volume of no size instead of unset
    // or half-filled values.
    if (!m_control || !m_control->frustum(left, right, bottom, top, zNear, zFar))
        left = right = bottom = top = zNear = zFar = 0.0;
}

void GraphicsViewpointView::setFrustum(double left, double right, double bottom, double top,
                                       double zNear, double zFar)
{
    if (m_control)
        m_control->setFrustum(left, right, bottom, top, zNear, zFar);
}

void GraphicsViewpointView::setView(const QnGePoint& eye, const QnGePoint& target,
                                    const QnGeVector& up)
{
    if (QnGsView* view = vygsGetGsView(0))
        view->setView(eye, target, up, 0.0, 0.0);
}

void GraphicsViewpointView::redrawAll() { vyedCommand(L"redrawall"); }

bool GraphicsViewpointView::modelExtents(QnGePoint& minPoint, QnGePoint& maxPoint)
{
    DbObjectIdArray ids;
    vyedDbGet(ids);
    // Without entities the two points stay untouched, so the caller may use them only after true.
    if (ids.length() == 0)
        return false;
    QnDbExtents extents;
    GloGetGroupIdQnExtendsBaseUI(ids, extents);
    minPoint = extents.minPoint();
    maxPoint = extents.maxPoint();
    return true;
}
