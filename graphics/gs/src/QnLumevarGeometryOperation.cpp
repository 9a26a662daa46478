// What later operations do with the entity's operation geometry: move it
// under a transform of its own.
#include <osg/Geode>
#include <osg/MatrixTransform>

#include "EntityAppearance.h"
#include "QnGeMatrix.h"
#include "QnLumevarGeometry.h"

int QnLumevarGeometry::setTransform(const QnGeMatrix& matrix)
{
    osg::Geometry* geometry = m_operationGeometry.get();
    if (!geometry)
        return 1; // nothing to move
    if (geometry->getNumParents() == 0)
        return 0;
    osg::Geode* geode = geometry->getParent(geometry->getNumParents() - 1)->asGeode();
    if (!geode)
        return 0;
    osg::MatrixTransform* transform = nullptr;
    if (geode->getName() == "QnTransGeo") {
        // Moved before: only the matrix changes.
        transform = geode->getNumParents() > 0
                        ? dynamic_cast<osg::MatrixTransform*>(geode->getParent(0))
                        : nullptr;
        if (!transform || transform->getName() != "QnTransForm")
            return 0;
    } else {
        transform = addOperationTransform(geode);
        if (!transform)
            return 0;
        const osg::ref_ptr<osg::Geometry> keep = geometry;
        transform->getChild(0)->asGeode()->addDrawable(geometry);
        geode->removeDrawable(geometry);
    }
    transform->setMatrix(localMatrix(osg::Matrixd(static_cast<const double*>(matrix))));
    return 1;
}
