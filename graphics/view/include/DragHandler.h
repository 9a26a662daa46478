#pragma once
// Moving, turning and scaling the selected entities with a dragger
// (operation mode 15, drag mode 4, the dragger of the status table's dragger
// type): a preview copy of the selection follows the dragger, and each mouse
// release writes the dragger's transform into the entities' heft matrices,
// redraws and tells the editor's reactors ("LeftMouseRelease"). Leaving the
// mode or drag mode 6 removes dragger and preview.
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgManipulator/Dragger>

#include <DbObjectId.h>

#include "BaseHandler.h"
#include "LumevarExport.h"

class DraggerContainer;

namespace lumevar {

// Puts copies of the entities' scene nodes (each at its place in the world,
// by-layer entities in their layer's colour) under `transform` as one new
// group, sizes the dragger to 1.6 times the bounding radius of `transform`,
// centres it on the entities' extents and lets it move `transform`. False
// for no ids.
LUMEVAR_API bool attachDragCopies(osg::MatrixTransform* transform, osgManipulator::Dragger* dragger,
                                  const DbObjectIdArray& ids);

// The dragger of a dragger type (1 to 14), with its default geometry; null
// for any other type.
LUMEVAR_API osg::ref_ptr<osgManipulator::Dragger> makeDragger(int type);

} // namespace lumevar

class LUMEVAR_API DragHandler : public BaseHandler {
public:
    static constexpr int kNoDragger = 15;

    DragHandler(QnGpOsgViewKernelGs* kernel, osg::Group* modelRoot,
                osg::MatrixTransform* transformRoot);

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    osgManipulator::Dragger* dragger() const { return dragger_.get(); }
    bool attached() const { return attached_; }
    int currentDraggerType() const { return currentDraggerType_; }
    const DbObjectIdArray& selection() const { return selection_; }
    const osg::Matrixd& lastMatrix() const { return lastMatrix_; }

protected:
    ~DragHandler() override;

private:
    // Removes dragger and preview and folds the parked matrices back.
    void detach();
    bool attach();
    void release();

    osg::observer_ptr<osg::Group> modelRoot_;
    osg::ref_ptr<osg::MatrixTransform> transformRoot_;
    osg::ref_ptr<osgManipulator::Dragger> dragger_;
    osg::ref_ptr<DraggerContainer> container_;
    bool attached_ = false;
    osg::Matrixd lastMatrix_;
    DbObjectIdArray selection_;
    int currentDraggerType_ = kNoDragger;
    bool draggerChangedFlag_ = false;
};
