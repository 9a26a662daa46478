#pragma once
// A group that holds one dragger and, on every cull traversal, rescales it so
// that it keeps a fixed size on the screen however far the camera is: 0.48
// dragger units come to span draggerSize pixels.
#include <osg/Group>
#include <osgManipulator/Dragger>

#include "LumevarExport.h"

class LUMEVAR_API DraggerContainer : public osg::Group {
public:
    DraggerContainer() = default;
    DraggerContainer(const DraggerContainer& copy,
                     const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY)
        : osg::Group(copy, copyop),
          dragger(copy.dragger),
          draggerSize(copy.draggerSize),
          active(copy.active)
    {
    }
    META_Node(osgManipulator, DraggerContainer);

    // Keeps the dragger and adds it as a child unless it is one already.
    void setDragger(osgManipulator::Dragger* d);

    void traverse(osg::NodeVisitor& nv) override;

    osg::ref_ptr<osgManipulator::Dragger> dragger;
    float draggerSize = 240.0f;
    bool active = true;

protected:
    ~DraggerContainer() override;
};
