#pragma once
// Cutting the model open: a clip box around the whole scene (operation mode
// 19) or one clip plane across x, y or z through the scene's centre (20, 21,
// 22) that cuts away what lies above the centre on that axis, each with a
// dragger that moves the cut. The status table's drag mode shows (1) or
// removes (3) the cut. The nodes of each kind are made once and reused.
#include <osg/ClipNode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgManipulator/Dragger>

#include "BaseHandler.h"
#include "LumevarExport.h"

class LUMEVAR_API DragCliphandler : public BaseHandler {
public:
    static constexpr int kNoKind = 15;

    // Puts the scene data under a new group "clipped_subgraph" in modelRoot;
    // the clip planes act on that group.
    DragCliphandler(QnGpOsgViewKernelGs* kernel, osg::Group* modelRoot, osg::Node* sceneData);

    // Reacts to every event (frames included); always false.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    osg::Group* clippedGroup() const { return clippedGroup_.get(); }
    bool active() const { return active_; }
    int currentKind() const { return currentKind_; }
    // The nodes of a kind (19 to 22); null before that kind was first shown.
    osg::ClipNode* clipNode(int kind) const;
    osg::MatrixTransform* clipTransform(int kind) const;
    osgManipulator::Dragger* dragger(int kind) const;

protected:
    ~DragCliphandler() override;

private:
    struct Cut {
        osg::ref_ptr<osgManipulator::Dragger> dragger;
        osg::ref_ptr<osg::ClipNode> clip;
        osg::ref_ptr<osg::MatrixTransform> transform;
    };
    Cut* cutOf(int kind);
    const Cut* cutOf(int kind) const;
    void createClip();
    void removeClip();

    osg::ref_ptr<osg::Group> clippedGroup_;
    osg::ref_ptr<osg::Node> sceneData_;
    osg::observer_ptr<osg::Group> modelRoot_;
    bool active_ = false;
    int currentKind_ = kNoKind;
    Cut cuts_[4];
};
