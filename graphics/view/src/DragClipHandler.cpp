/*
 * Cuts the model with a box or an axis plane that the user moves with a dragger. The constructor
 * puts clippedGroup_ between the model root and the scene, so clipping reaches the scene and not
 * the draggers beside it. Events serve handle as a prompt to compare the operation mode with
 * currentKind_; on a change it calls removeClip and createClip. Each kind has its own entry in
 * cuts_, whose nodes are built once, then hidden and shown through their masks.
 */
#include "DragClipHandler.h"

#include <osg/BoundingBox>
#include <osg/Drawable>
#include <osg/Transform>
#include <osgManipulator/TabBoxTrackballDragger>

#include "ClipPlaneDraggers.h"

#include "HandlerSupport.h"
#include "LumevarViewStatus.h"
#include "QnGpOsgViewKernelGs.h"

namespace {

// Bounds of a subgraph in double precision: drawables' own boxes (small,
// under their local origin) carried into the world with double matrices, so
// a scene at survey coordinates keeps its centimetres.
class WorldBounds : public osg::NodeVisitor {
public:
    WorldBounds() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}
    osg::BoundingBoxd box;

    void apply(osg::Transform& transform) override
    {
        // computeLocalToWorldMatrix changes matrix_ in place; without the saved copy the siblings
        // that follow would inherit this transform.
        const osg::Matrixd saved = matrix_;
        transform.computeLocalToWorldMatrix(matrix_, this);
        traverse(transform);
        matrix_ = saved;
    }
    void apply(osg::Drawable& drawable) override
    {
        const osg::BoundingBox local = drawable.getBoundingBox();
        if (!local.valid())
            return;
        for (unsigned i = 0; i < 8; ++i)
            box.expandBy(osg::Vec3d(local.corner(i)) * matrix_);
    }

private:
    osg::Matrixd matrix_;
};

bool isClipKind(int mode)
{
    // Needs the clip modes to be consecutive from kOperationClipBox to kOperationClipZ; cutOf uses
    // the offset from the first as its index into cuts_.
    return mode >= lumevar::kOperationClipBox && mode <= lumevar::kOperationClipZ;
}

} // namespace

DragCliphandler::DragCliphandler(QnGpOsgViewKernelGs* kernel, osg::Group* modelRoot,
                                 osg::Node* sceneData)
    : BaseHandler(kernel),
      clippedGroup_(new osg::Group),
      sceneData_(sceneData),
      modelRoot_(modelRoot)
{
    clippedGroup_->setName("clipped_subgraph");
    if (sceneData)
        clippedGroup_->addChild(sceneData);
    if (modelRoot)
        modelRoot->addChild(clippedGroup_.get());
}

DragCliphandler::~DragCliphandler() = default;

DragCliphandler::Cut* DragCliphandler::cutOf(int kind)
{
    return isClipKind(kind) ? &cuts_[kind - lumevar::kOperationClipBox] : nullptr;
}

const DragCliphandler::Cut* DragCliphandler::cutOf(int kind) const
{
    return isClipKind(kind) ? &cuts_[kind - lumevar::kOperationClipBox] : nullptr;
}

osg::ClipNode* DragCliphandler::clipNode(int kind) const
{
    const Cut* cut = cutOf(kind);
    return cut ? cut->clip.get() : nullptr;
}

osg::MatrixTransform* DragCliphandler::clipTransform(int kind) const
{
    const Cut* cut = cutOf(kind);
    return cut ? cut->transform.get() : nullptr;
}

osgManipulator::Dragger* DragCliphandler::dragger(int kind) const
{
    const Cut* cut = cutOf(kind);
    return cut ? cut->dragger.get() : nullptr;
}

bool DragCliphandler::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&)
{
    osg::ref_ptr<osg::Group> root;
    if (!enabled || !sceneData_ || !viewKernel || !statusControl || !modelRoot_.lock(root))
        return false;
    const int mode = lumevar::operationModeOf(statusControl);
    if (active_ && mode == currentKind_)
        return false;
    const int drag = statusControl->dragMode();
    if (drag == 3) {
        removeClip();
        return false;
    }
    if (!isClipKind(mode))
        return false;
    // Must precede the new currentKind_, since removeClip finds its cut through it.
    if (currentKind_ != kNoKind)
        removeClip();
    currentKind_ = mode;
    if (drag == 1)
        createClip();
    // False in every case, so the event goes on to the camera and other handlers.
    return false;
}

void DragCliphandler::createClip()
{
    osg::ref_ptr<osg::Group> root;
    Cut* cut = cutOf(currentKind_);
    if (!cut || !modelRoot_.lock(root))
        return;
    WorldBounds bounds;
    sceneData_->accept(bounds);
    const osg::BoundingBoxd box = bounds.box;
    // Nothing to cut yet: an empty scene would give a box of infinite size.
    // The next event tries again.
    if (!box.valid())
        return;
    active_ = true;
    const bool isBox = currentKind_ == lumevar::kOperationClipBox;
    const int axis = currentKind_ - lumevar::kOperationClipX;
    if (!cut->clip) {
        cut->clip = new osg::ClipNode;
        cut->transform = new osg::MatrixTransform;
        cut->transform->addChild(cut->clip.get());
        root->addChild(cut->transform.get());
        if (isBox) {
            osg::ref_ptr<osgManipulator::TabBoxTrackballDragger> box =
                new osgManipulator::TabBoxTrackballDragger;
            // The box reacts only with Ctrl or the a key held, leaving plain drags to the camera.
            box->setActivationModKeyMask(osgGA::GUIEventAdapter::MODKEY_CTRL);
            box->setActivationKeyEvent('a');
            cut->dragger = box;
        } else {
            // Moves the plane along its normal and turns it about the two
            // other axes.
            osg::ref_ptr<lumevar::PlaneWithTAndRDragger> plane = new lumevar::PlaneWithTAndRDragger;
            plane->setPlaneType(axis);
            cut->dragger = plane;
        }
        cut->dragger->setupDefaultGeometry();
        // Dragging writes into transform, the parent of the clip node, and so carries the planes
        // along.
        cut->dragger->addTransformUpdating(cut->transform.get());
        cut->dragger->setHandleEvents(true);
        cut->dragger->setNodeMask(0);
        root->addChild(cut->dragger.get());
    }
    // The clip node's state set holds the modes that switch its planes on; sharing it makes them
    // act on the model, which is not below that node.
    clippedGroup_->setStateSet(cut->clip->getOrCreateStateSet());
    const osg::Vec3d extent(box.xMax() - box.xMin(), box.yMax() - box.yMin(),
                            box.zMax() - box.zMin());
    // A flat scene still gets a dragger of some size.
    osg::Vec3d scale = extent;
    const double largest = std::max(extent.x(), std::max(extent.y(), extent.z()));
    // A zero scale would make the dragger's matrix singular. An extent of (10, 5, 0) becomes (10,
    // 5, 10).
    for (int i = 0; i < 3; ++i)
        if (!(scale[i] > 0.0))
            scale[i] = largest > 0.0 ? largest : 1.0;
    cut->dragger->setMatrix(osg::Matrixd::scale(scale) * osg::Matrixd::translate(box.center()));
    while (cut->clip->getNumClipPlanes() > 0)
        cut->clip->removeClipPlane(0u);
    // The planes of the box, numbered from 0: x from below and above, then
    // y, then z; a plane cut keeps the one bounding its axis from above,
    // at the centre.
    for (int i = 0; i < 3; ++i) {
        if (!isBox && i != axis)
            continue;
        // A point is kept where the plane's equation is not negative. For x from 10 to 30 the box
        // gets (1, 0, 0, -10) and (-1, 0, 0, 30), while an x cut gets (-1, 0, 0, 20) and keeps x
        // up to 20.
        osg::Vec4d lower, upper;
        lower[i] = 1.0;
        lower[3] = -box._min[i];
        upper[i] = -1.0;
        upper[3] = isBox ? box._max[i] : box.center()[i];
        if (isBox)
            cut->clip->addClipPlane(new osg::ClipPlane(unsigned(2 * i), lower));
        cut->clip->addClipPlane(new osg::ClipPlane(unsigned(2 * i + 1), upper));
    }
    // The node has no geometry of its own to be in view, yet its planes must be applied in every
    // frame.
    cut->clip->setCullingActive(false);
    cut->clip->setNodeMask(~0u);
    cut->dragger->setNodeMask(~0u);
}

void DragCliphandler::removeClip()
{
    Cut* cut = cutOf(currentKind_);
    if (!active_ || !cut || !cut->dragger || cut->dragger->getNodeMask() == 0)
        return;
    // Drags have accumulated in transform; the next createClip places its planes in world
    // coordinates and would find them shifted by the old drag.
    cut->transform->setMatrix(osg::Matrixd::identity());
    cut->dragger->setNodeMask(0);
    while (cut->clip->getNumClipPlanes() > 0)
        cut->clip->removeClipPlane(0u);
    active_ = false;
}
