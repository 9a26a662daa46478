/*
 * Holds a dragger and rescales it during the cull traversal, so that it keeps about the same size
 * on screen at any zoom.
 */
#include "DraggerContainer.h"

#include <osgUtil/CullVisitor>

DraggerContainer::~DraggerContainer() = default;

void DraggerContainer::setDragger(osgManipulator::Dragger* d)
{
    dragger = d;
    if (d && !containsNode(d))
        addChild(d);
}

void DraggerContainer::traverse(osg::NodeVisitor& nv)
{
    if (dragger.valid() && active && nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
        auto* cv = static_cast<osgUtil::CullVisitor*>(&nv);
        const osg::Vec3d centre = dragger->getBound().center();
        const float pixelSize = cv->pixelSize(centre, 0.48f);
        if (pixelSize != draggerSize) {
            // The measured size belongs to a fixed radius of 0.48, not to the current matrix, so
            // the scale is absolute: half of draggerSize gives 2. A size of zero or less falls
            // back to 1.
            const double scale = pixelSize > 0.0f ? draggerSize / pixelSize : 1.0;
            // The position keeps double precision: a dragger at survey
            // coordinates stays where it was put.
            const osg::Vec3d trans = dragger->getMatrix().getTrans();
            dragger->setMatrix(osg::Matrixd::scale(scale, scale, scale) *
                               osg::Matrixd::translate(trans));
        }
    }
    osg::Group::traverse(nv);
}
