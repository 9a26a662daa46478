#pragma once
// What drawing asks of the view it draws for: the clip state of the view's
// scene, the scene's hand-over of a drawing object's events and the size of a
// device's drawing context. The view part of the module answers it and
// registers its answers when the module is loaded, so that drawing needs none
// of the view's classes; until then drawing sees no view.
class CQnGpViewBaseUtils;
class QnGsDevice;
namespace osg {
class ClipNode;
class MatrixTransform;
class Switch;
} // namespace osg

namespace lumevar {

// The clip state of one view's scene: the clip node whose planes cut the
// scene, the transform above it that places the planes, and the switch that
// holds the model, in whose state set the planes are switched on. A member
// is null when the scene has no such node.
struct ClipState {
    osg::ClipNode* clip = nullptr;
    osg::MatrixTransform* place = nullptr;
    osg::Switch* clipped = nullptr;
};

class ViewSide {
public:
    virtual ~ViewSide() = default;

    // The clip state of the scene the view utilities show; all null without
    // utilities or a scene.
    virtual ClipState clipState(CQnGpViewBaseUtils* utils) = 0;
    // Installs a drawing object's event handler on the scene the view
    // utilities show; nothing without utilities or a scene.
    virtual void addEventHandler(CQnGpViewBaseUtils* utils, void* drawingObject) = 0;
    // Width and height in pixels of the context that the device's first view
    // draws into; false when the device is none of the view's or no view has
    // a context yet.
    virtual bool contextSize(QnGsDevice* device, int& width, int& height) = 0;

protected:
    ViewSide() = default;
    ViewSide(const ViewSide&) = default;
    ViewSide& operator=(const ViewSide&) = default;
};

// The answers the view part registered; null before it did and after it
// withdrew them.
ViewSide* viewSide();
// Registers the view part's answers; null withdraws them.
void setViewSide(ViewSide* side);

} // namespace lumevar
