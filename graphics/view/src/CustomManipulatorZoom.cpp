#include <cmath>

#include "CustomManipulator.h"
#include "LumevarViewServices.h"

void CustomManipulator::zoomAll()
{
    osg::BoundingBoxd extents(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 1, 1));
    const auto& modelExtents = lumevar::viewServices().modelExtents;
    osg::BoundingBoxd model;
    if (modelExtents && modelExtents(model) && model.valid())
        extents = model;
    zoomToExtents(extents);
}

void CustomManipulator::zoomToExtents(const osg::BoundingBoxd& extents)
{
    osg::Vec3d corners[8];
    for (unsigned i = 0; i < 8; ++i)
        corners[i] = extents.corner(i);
    const osg::Vec3d centre = extents.center();

    auto viewBox = [&](osg::Vec3d& lo, osg::Vec3d& hi) {
        osg::Matrixd view;
        getViewMatrix(view);
        lo = hi = corners[0] * view;
        for (const osg::Vec3d& c : corners) {
            const osg::Vec3d p = c * view;
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
    };
    osg::Vec3d lo, hi;
    viewBox(lo, hi);
    // The orbit centre moves onto the front face of the box as the camera
    // sees it.
    const osg::Vec3d front((lo.x() + hi.x()) / 2, (lo.y() + hi.y()) / 2, hi.z());
    _center = front * getMatrix();
    viewBox(lo, hi);
    if (std::fabs(hi.x() - lo.x()) > 1e-4) {
        fitFrustumToBox(lo, hi);
        pivotPoint = centre;
    }
}

void CustomManipulator::fitFrustumToBox(const osg::Vec3d& lo, const osg::Vec3d& hi)
{
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    if (!getProjectionAsPerspective(fovy, aspect, zNear, zFar))
        return;
    // A minimised window has no aspect to fit to: the projection stays.
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        return;
    const double t = std::tan(fovy * 0.5 / 180.0 * 3.1415926);
    const double w = hi.x() - lo.x();
    const double h = hi.y() - lo.y();
    double s = std::max(w, h);
    double H = 0.0;
    if (h > 0.0 && w / h < 1.0) {
        H = s;
        while (w > H * aspect)
            H += h / 10;
    } else {
        H = s / aspect;
        while (h > H) {
            s += w / 10;
            H = s / aspect;
        }
    }
    if (!(t > 0.0) || !(H > 0.0))
        return;
    const double n = (H / 2) / t;
    const double f = n + (zFar - zNear);
    setProjectionAsFrustum(-aspect * H / 2, aspect * H / 2, -H / 2, H / 2, n, f);
    _distance = n;
}
