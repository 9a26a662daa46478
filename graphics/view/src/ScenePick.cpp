/*
 * Finds the world points under a window position, leaving out hits on marker geometry.
 * pickScenePoints() sends a window-space segment through the view's camera and drops each hit
 * whose node path contains a listed name or a second camera. windowPointOf() turns a mouse event
 * into the upward-growing y that such a pick expects.
 */
#include <algorithm>
#include <cstring>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "CustomManipulator.h"
#include "PickInternal.h"

namespace lumevar {

osg::Vec2d windowPointOf(const osgGA::GUIEventAdapter& ea)
{
    double y = ea.getY();
    // Mirrors y within the event's range: with limits 0 and 599, a y of 10 becomes 589.
    if (ea.getMouseYOrientation() == osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS)
        y = ea.getYmax() + ea.getYmin() - y;
    return osg::Vec2d(ea.getX(), y);
}

bool onAuxiliaryNode(const osg::NodePath& path)
{
    static const char* const kNames[] = {"IconRotatePoint", "axesballs", "hudAxes",
                                         "BlkCamera",       "BlkRect",   "skybox"};
    for (const osg::Node* node : path) {
        const std::string& name = node->getName();
        for (const char* aux : kNames)
            if (name == aux)
                return true;
    }
    return false;
}

namespace {

// Geometry that only marks things in the view, or lies under a camera of its
// own: never a pick result.
bool isAuxiliary(const osg::NodePath& path, const osg::Camera* mainCamera)
{
    if (onAuxiliaryNode(path))
        return true;
    for (const osg::Node* node : path) {
        const osg::Camera* camera = node->asCamera();
        // The traversal starts at the main camera, so it is part of each path; without the
        // exception every hit would be rejected.
        if (camera && camera != mainCamera)
            return true;
    }
    return false;
}

} // namespace

bool pickScenePoints(osgViewer::View* view, double x, double y, std::vector<osg::Vec3d>& hits)
{
    hits.clear();
    if (!view)
        return false;
    osg::Camera* camera = view->getCamera();
    if (!camera || !camera->getViewport())
        return false;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::WINDOW, x, y);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    camera->accept(visitor);
    for (const auto& hit : intersector->getIntersections()) {
        if (isAuxiliary(hit.nodePath, camera))
            continue;
        // OSG keeps intersections sorted along the segment, so hits is filled from near to far.
        hits.push_back(hit.getWorldIntersectPoint());
    }
    return !hits.empty();
}

} // namespace lumevar
