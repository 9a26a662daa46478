/*
 * Turns window points and boxes into selection changes and camera framing. A point becomes a
 * world-space line from the near to the far plane, a box becomes a polytope; the node paths they
 * hit are mapped to entity nodes, the pick action is applied, and the host's "SelectedCmds"
 * command runs once if the selection changed. Point picks use window pixels with y upwards, while
 * box picks use normalized coordinates from -1 to 1. Zooming reuses the point pick to find the
 * depth at which the framed rectangle lies.
 */
#include "PickSelect.h"

#include <algorithm>
#include <cmath>

#include <osgViewer/View>

#include "CustomManipulator.h"
#include "PickInternal.h"
#include "QnGpOsgModelObject.h"
#include "LumevarViewServices.h"
#include "NodeAppearance.h"
#include "QnGpOsgViewKernelGs.h"
#include "QnGsOsgNode.h"
#include "VySelectionSets.h"

namespace lumevar {

namespace {

// Goes through the host's hook; when none is set the command is dropped silently.
void runCommand(const wchar_t* text)
{
    const auto& command = viewServices().runCommand;
    if (command)
        command(text);
}

// Whether the entity behind an entity group is selected now.
bool entitySelected(osg::Node* node)
{
    auto* data = node ? dynamic_cast<OsgNodeUserData*>(node->getUserData()) : nullptr;
    QnGsOsgNode* gsNode = data ? data->GetQnGsOsgNode() : nullptr;
    return gsNode && gsNode->selected() != 0;
}

// The user data is what marks a node as an entity's; its class plays no part.
bool entityGroup(osg::Node* node)
{
    return node && dynamic_cast<OsgNodeUserData*>(node->getUserData()) != nullptr;
}

enum class PickResult {
    Refused,   // no entity, or its layer is locked: the pick looks further
    Unchanged, // the entity takes the pick but its selection stays
    Changed,
};

// Applies the action to the entity behind the node.
PickResult applyPick(osg::Node* node, PickAction action)
{
    if (!entityGroup(node))
        return PickResult::Refused;
    const bool was = entitySelected(node);
    // Settled before selectEntityNode() is called, so these cases never touch the entity or its
    // highlight.
    if ((action == PickAction::Add && was) || (action == PickAction::Remove && !was))
        return PickResult::Unchanged;
    // Toggle and Remove share this flag. A Remove gets this far only when the entity is selected,
    // so it cannot select one by mistake.
    const bool deselect = action != PickAction::Add;
    if (!selectEntityNode(node, gHighlightColor.red(), gHighlightColor.green(),
                          gHighlightColor.blue(), deselect))
        return PickResult::Refused;
    // The outcome is read back from the entity instead of being assumed: an Add on an unselected
    // entity is Changed only if it is selected afterwards.
    return entitySelected(node) != was ? PickResult::Changed : PickResult::Unchanged;
}

// Where a mouse-ray pick starts: the model's switch, when the view has its
// scene roots (the groups above it hold no transform), so that the pick
// passes over the overlays, draggers, icons and drawings the view keeps
// beside the model; else the view's scene data.
osg::Group* pickRoot(QnGpOsgViewKernelGs* kernel)
{
    if (CQnGpOsgModelObjectBase* roots = kernel->sceneObject())
        if (osg::Group* model = roots->sceneRoot())
            return model;
    // Scene data that is not a group gives null, which pickLineAt() treats as nothing to pick in.
    return kernel->getSceneData() ? kernel->getSceneData()->asGroup() : nullptr;
}

} // namespace

// Gives the centre of the pixel under the cursor, with y growing upwards as in the viewport. With
// Ymin 0 and Ymax 600, a y-down event at y = 100 becomes 100.5 and then 499.5.
osg::Vec2d pickPointOf(const osgGA::GUIEventAdapter& ea)
{
    const double x = std::floor(ea.getX()) + 0.5;
    double y = std::floor(ea.getY()) + 0.5;
    if (ea.getMouseYOrientation() == osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS)
        y = ea.getYmax() + ea.getYmin() - y;
    return osg::Vec2d(x, y);
}

// Window z runs from 0 at the near plane to 1 at the far plane. Without a viewport, or when the
// matrix has no inverse, the input comes back unchanged, so callers that need a real world point
// must check the camera first.
osg::Vec3d windowToWorld(const osg::Camera* camera, const osg::Vec3d& window)
{
    if (!camera || !camera->getViewport())
        return window;
    // Vectors are multiplied from the left, so the matrices stand in the order they apply: view,
    // projection, window.
    const osg::Matrixd toWindow = camera->getViewMatrix() * camera->getProjectionMatrix() *
                                  camera->getViewport()->computeWindowMatrix();
    osg::Matrixd fromWindow;
    if (!fromWindow.invert(toWindow))
        return window;
    return window * fromWindow;
}

// The reverse of windowToWorld(), with the same fallback: without a viewport the world point
// itself is returned.
osg::Vec3d worldToWindow(const osg::Camera* camera, const osg::Vec3d& world)
{
    if (!camera || !camera->getViewport())
        return world;
    return world * camera->getViewMatrix() * camera->getProjectionMatrix() *
           camera->getViewport()->computeWindowMatrix();
}

// Null means that no pick could be made (no view, camera, viewport or scene). A line without hits
// means that the pick was made and met nothing. pickMisses() and pickReplaceAt() depend on this
// difference.
osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> pickLineAt(QnGpOsgViewKernelGs* kernel,
                                                                   double x, double y)
{
    if (!kernel)
        return nullptr;
    osg::Camera* camera = kernel->getCamera();
    osg::Group* scene = pickRoot(kernel);
    if (!camera || !camera->getViewport() || !scene)
        return nullptr;
    const osg::Vec3d nearPoint = windowToWorld(camera, osg::Vec3d(x, y, 0.0));
    const osg::Vec3d farPoint = windowToWorld(camera, osg::Vec3d(x, y, 1.0));
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line =
        new osgUtil::ChangeLineLineSegmentIntersector(nearPoint, farPoint);
    osg::ref_ptr<ChangeInterSectionVisitor> visitor = new ChangeInterSectionVisitor(line.get());
    scene->accept(*visitor);
    // Marker geometry is removed from the line's own hit set, so the first hit left is the nearest
    // real one and a set left empty counts as a miss.
    auto& hits = line->getIntersections();
    for (auto it = hits.begin(); it != hits.end();)
        it = onAuxiliaryNode(it->nodePath) ? hits.erase(it) : std::next(it);
    return line;
}

osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector>
pickLineAtEvent(QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea)
{
    const osg::Vec2d at = pickPointOf(ea);
    return pickLineAt(kernel, at.x(), at.y());
}

// The corners may come in any order; they are sorted into minimum and maximum.
osg::ref_ptr<osgUtil::ChangePolytopeIntersector> pickBox(double x0, double y0, double x1, double y1,
                                                         QnGpOsgViewKernelGs* kernel)
{
    if (!kernel || !kernel->getCamera())
        return nullptr;
    // Rounds to float precision, the precision of normalized mouse positions, so a box given in
    // doubles gets the same edges as one dragged with those values.
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    osg::ref_ptr<osgUtil::ChangePolytopeIntersector> box =
        new osgUtil::ChangePolytopeIntersector(single(std::min(x0, x1)), single(std::min(y0, y1)),
                                               single(std::max(x0, x1)), single(std::max(y0, y1)));
    // The library's visitor is needed here: the walk starts at the camera, which supplies the view
    // and projection matrices for the box, and ChangeInterSectionVisitor would stop there at once.
    osgUtil::IntersectionVisitor visitor(box.get());
    kernel->getCamera()->accept(visitor);
    return box;
}

osg::ref_ptr<osgUtil::ChangePolytopeIntersector>
pickBoxAtEvent(double x0, double y0, QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea)
{
    return pickBox(x0, y0, ea.getXnormalized(), ea.getYnormalized(), kernel);
}

// Walks the path from the root down and stops at the first match. On success node is the entity's
// node and group its companion group, which may be null. On failure node is null and group keeps
// the value the caller gave it, so callers set it beforehand.
bool findEntityNode(const osg::NodePath& path, osg::Node*& node, osg::Group*& group)
{
    for (osg::Node* n : path) {
        node = n;
        if (!n || n->getNumParents() == 0)
            continue;
        osg::Group* first = n->getParent(0);
        // A node shared by two parents, the second named "layerRdscribe": the entity is the first
        // parent, not the node itself.
        if (n->getNumParents() == 2 && n->getParent(1)->getName() == "layerRdscribe") {
            group = n->getParent(1);
            node = first;
            return true;
        }
        // A direct child of "layerSecondGroup" is the entity's node. Its companion is the first
        // child of the layer above; a missing layer, or a first child that is no group, leaves it
        // null but still counts as found.
        if (first->getName() == "layerSecondGroup") {
            group = nullptr;
            osg::Group* layer = first->getNumParents() > 0 ? first->getParent(0) : nullptr;
            if (layer && layer->getNumChildren() > 0)
                group = layer->getChild(0)->asGroup();
            return true;
        }
    }
    node = nullptr;
    return false;
}

// Writes three floats to point, and only when something is hit; on false the array is untouched.
bool pickFirstPoint(const osgGA::GUIEventAdapter& ea, QnGpOsgViewKernelGs* kernel, float point[3])
{
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line = pickLineAtEvent(kernel, ea);
    if (!line || !line->containsIntersections())
        return false;
    const osg::Vec3d p = line->getFirstIntersection().getWorldIntersectPoint();
    point[0] = static_cast<float>(p.x());
    point[1] = static_cast<float>(p.y());
    point[2] = static_cast<float>(p.z());
    return true;
}

namespace {

// The action on the nearest hit entity that takes it: Refused when none does.
PickResult applyToNearest(osgUtil::ChangeLineLineSegmentIntersector& line, PickAction action)
{
    // Hits come in order from near to far. If the nearest entity is on a locked layer it refuses,
    // and the one behind it gets the pick. An Unchanged result also ends the search, so adding an
    // already selected entity does not reach through to the next.
    for (const auto& hit : line.getIntersections()) {
        osg::Node* node = nullptr;
        osg::Group* outline = nullptr;
        if (!findEntityNode(hit.nodePath, node, outline))
            continue;
        const PickResult result = applyPick(node, action);
        if (result != PickResult::Refused)
            return result;
    }
    return PickResult::Refused;
}

bool selectionEmpty()
{
    DbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    return ids.isEmpty();
}

} // namespace

// The result tells whether the line met anything, even if no entity took the pick; the command
// runs only on a real change.
bool pickSelectAt(QnGpOsgViewKernelGs* kernel, double x, double y, PickAction action)
{
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line = pickLineAt(kernel, x, y);
    if (!line || !line->containsIntersections())
        return false;
    if (applyToNearest(*line, action) == PickResult::Changed)
        runCommand(L"SelectedCmds");
    return true;
}

bool pickReplaceAt(QnGpOsgViewKernelGs* kernel, double x, double y, bool clearOnMiss)
{
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line = pickLineAt(kernel, x, y);
    if (!line)
        return false;
    const bool hit = line->containsIntersections();
    // Leaves before anything is cleared, so a miss without clearOnMiss keeps the selection.
    if (!hit && !clearOnMiss)
        return false;
    // Has to be read before the clearing below, since it decides afterwards whether a command is
    // due. With two entities selected and a click on empty space, the result is Refused, yet one
    // command still reports the cleared selection.
    const bool hadSelection = !selectionEmpty();
    if (hadSelection && viewServices().deselectAll)
        viewServices().deselectAll();
    // One "SelectedCmds" for the whole change: the one of the new entity's
    // selection, else one for the cleared selection (the entity under the
    // cursor may be on a locked layer).
    const PickResult result = hit ? applyToNearest(*line, PickAction::Add) : PickResult::Refused;
    if (result == PickResult::Changed || hadSelection)
        runCommand(L"SelectedCmds");
    return hit;
}

bool pickSelect(QnGpOsgViewKernelGs* kernel, const osgGA::GUIEventAdapter& ea, bool deselect)
{
    const osg::Vec2d at = pickPointOf(ea);
    return pickSelectAt(kernel, at.x(), at.y(), deselect ? PickAction::Toggle : PickAction::Add);
}

// Adds to the selection and never removes from it. One drawable wholly inside the box is enough to
// select its entity, even if other parts stick out. Returns the number of newly selected entities.
int selectInBoxBetween(double x0, double y0, double x1, double y1, QnGpOsgViewKernelGs* kernel)
{
    osg::ref_ptr<osgUtil::ChangePolytopeIntersector> box = pickBox(x0, y0, x1, y1, kernel);
    if (!box || !box->containsIntersections())
        return 0;
    int selected = 0;
    for (const auto& hit : box->getIntersections()) {
        osg::Node* node = nullptr;
        osg::Group* outline = nullptr;
        // An entity with three drawables in the box gives three hits. The first selects it and the
        // others return Unchanged, so it counts once.
        if (findEntityNode(hit.nodePath, node, outline) &&
            applyPick(node, PickAction::Add) == PickResult::Changed)
            ++selected;
    }
    if (selected > 0)
        runCommand(L"SelectedCmds");
    return selected;
}

void selectInBox(double x0, double y0, QnGpOsgViewKernelGs* kernel,
                 const osgGA::GUIEventAdapter& ea)
{
    selectInBoxBetween(x0, y0, ea.getXnormalized(), ea.getYnormalized(), kernel);
}

// A pick that could not be made is not reported as a miss, so false does not prove that something
// was hit.
bool pickMisses(const osgGA::GUIEventAdapter& ea, QnGpOsgViewKernelGs* kernel)
{
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line = pickLineAtEvent(kernel, ea);
    return line && !line->containsIntersections();
}

// Frames the world box spanned by two window points, whose z is a window depth. Returns null if
// the view's manipulator is not a CustomManipulator.
osgGA::CameraManipulator* zoomToWindowBox(const osg::Vec3d& a, const osg::Vec3d& b,
                                          QnGpOsgViewKernelGs* kernel)
{
    if (!kernel)
        return nullptr;
    auto* manipulator = dynamic_cast<CustomManipulator*>(kernel->getCameraManipulator());
    if (!manipulator)
        return nullptr;
    const osg::Vec3d pa = windowToWorld(kernel->getCamera(), a);
    const osg::Vec3d pb = windowToWorld(kernel->getCamera(), b);
    // The minimum and maximum are taken again in world space, because the view direction can
    // reverse an axis: x values 5 and 2 must give the extents 2 to 5.
    QnDbExtents extents;
    extents.set(
        QnGePoint(std::min(pa.x(), pb.x()), std::min(pa.y(), pb.y()), std::min(pa.z(), pb.z())),
        QnGePoint(std::max(pa.x(), pb.x()), std::max(pa.y(), pb.y()), std::max(pa.z(), pb.z())));
    manipulator->zoomToExtents(extents);
    return manipulator;
}

osgGA::CameraManipulator* zoomToWindowRect(double x0, double y0, double x1, double y1,
                                           QnGpOsgViewKernelGs* kernel)
{
    if (!kernel)
        return nullptr;
    auto* manipulator = dynamic_cast<CustomManipulator*>(kernel->getCameraManipulator());
    osg::Camera* camera = kernel->getCamera();
    // Without a viewport worldToWindow() would hand back the world point, and its z would be
    // mistaken for a depth.
    if (!manipulator || !camera || !camera->getViewport())
        return nullptr;
    // The box lies at the depth of what the user framed, not on the near
    // plane, where framing it would hardly move the camera.
    double depth = worldToWindow(camera, manipulator->getCenter()).z();
    // Probes the middle of the rectangle: corners (100, 100) and (300, 200) give (200, 150). A hit
    // there takes precedence over the depth of the manipulator's centre.
    osg::ref_ptr<osgUtil::ChangeLineLineSegmentIntersector> line =
        pickLineAt(kernel, (x0 + x1) / 2, (y0 + y1) / 2);
    if (line && line->containsIntersections())
        depth = worldToWindow(camera, line->getFirstIntersection().getWorldIntersectPoint()).z();
    // A centre outside the clip range gives a depth beyond 0 to 1. Written in the negated form,
    // the test also catches NaN; both fall back to the middle of the depth range.
    if (!(depth > 0.0 && depth < 1.0))
        depth = 0.5;
    return zoomToWindowBox(osg::Vec3d(std::min(x0, x1), std::min(y0, y1), depth),
                           osg::Vec3d(std::max(x0, x1), std::max(y0, y1), depth), kernel);
}

} // namespace lumevar
