#include <cmath>

#include "CustomManipulator.h"
#include "LumevarViewServices.h"

namespace {
// The window holds the fitted box and 4 % more on each side.
constexpr double kFrameMargin = 1.08;
} // namespace

void CustomManipulator::zoomAll()
{
    QnDbExtents extents; // (0, 0, 0) to (1, 1, 1) without a model
    const auto& modelExtents = lumevar::viewServices().modelExtents;
    osg::BoundingBoxd model;
    if (modelExtents && modelExtents(model) && model.valid())
        extents.set(QnGePoint(model.xMin(), model.yMin(), model.zMin()),
                    QnGePoint(model.xMax(), model.yMax(), model.zMax()));
    zoomToExtents(extents);
}

void CustomManipulator::zoomToExtents(const QnDbExtents& extents)
{
    const QnGePoint lower = extents.minPoint(), upper = extents.maxPoint();
    const osg::BoundingBoxd box(lower.x, lower.y, lower.z, upper.x, upper.y, upper.z);
    osg::Vec3d corners[8];
    for (unsigned i = 0; i < 8; ++i)
        corners[i] = box.corner(i);
    const QnGePoint mid = extents.mcenter();
    const osg::Vec3d centre(mid.x, mid.y, mid.z);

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
        fitFrustumToBox(QnGePoint(lo.x(), lo.y(), lo.z()), QnGePoint(hi.x(), hi.y(), hi.z()));
        pivotPoint = centre;
    }
}

void CustomManipulator::fitFrustumToBox(const QnGePoint& lo, const QnGePoint& hi)
{
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    if (!getProjectionAsPerspective(fovy, aspect, zNear, zFar))
        return;
    // A minimised window has no aspect to fit to: the projection stays.
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        return;
    const double t = std::tan(fovy * 0.5 / 180.0 * 3.1415926);
    const double w = hi.x - lo.x;
    const double h = hi.y - lo.y;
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
    // A box held exactly touches the window's edges, where rounding cuts
    // its outermost pixels off: it is framed with a margin of its own.
    H *= kFrameMargin;
    const double n = (H / 2) / t;
    const double f = n + (zFar - zNear);
    setProjectionAsFrustum(-aspect * H / 2, aspect * H / 2, -H / 2, H / 2, n, f);
    _distance = n;
}
