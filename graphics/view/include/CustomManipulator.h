#pragma once
// The main orbit manipulator of a 3D view: the library trackball's orbit
// (centre, rotation, distance) with a pivot about which rotations and wheel
// zooms act, zooming by moving the eye a fifth of its distance to the pivot,
// a left-button drag chosen by the live operation code, a pan that keeps the
// picked point under the cursor, a fixed view matrix that overrides the orbit
// while set, and zoom to the extents of the model.
#include <functional>
#include <vector>

#include <osg/BoundingBox>
#include <osgGA/TrackballManipulator>
#include <osgViewer/View>

#include "LumevarExport.h"
#include "QnDbExtents.h"
#include "QnGePoint.h"

namespace lumevar {
class ViewStatus;
}

// The interface that the main and the orthographic manipulator share.
class LUMEVAR_API CustomManipulatorBase : public osgGA::TrackballManipulator {
public:
    CustomManipulatorBase();

    osg::Matrixd getMatrix() const override;
    osg::Matrixd getInverseMatrix() const override;

    virtual void setPivotPoint(const osg::Vec3d& point);
    virtual osg::Vec3d getPivotPoint() const;
    // Camera placements keep double precision: a scene at survey
    // coordinates (hundreds of kilometres from the origin) would otherwise
    // see its eye and target rounded to a quarter of a metre.
    virtual void setViewByDirection(const osg::Vec3d& eye, const osg::Vec3d& direction,
                                    const osg::Vec3d& up);
    virtual void setViewByLookAt(const osg::Vec3d& eye, const osg::Vec3d& center,
                                 const osg::Vec3d& up);
    virtual void setProjectionAsFrustum(double left, double right, double bottom, double top,
                                        double zNear, double zFar);
    virtual void setProjectionAsPerspective(double fovy, double aspect, double zNear, double zFar);
    // Fits the perspective frustum to a box given by its view-space corners.
    virtual void fitFrustumToBox(const QnGePoint& viewMin, const QnGePoint& viewMax);
    virtual void zoomAll();
    virtual float getLookDirection(osg::Vec3d& eye, osg::Vec3d& direction, osg::Vec3d& up);
    virtual void getViewMatrix(osg::Matrixd& matrix);
    virtual bool getProjectionAsPerspective(double& fovy, double& aspect, double& zNear,
                                            double& zFar);
    virtual void getProjectionMatrix(osg::Matrixd& matrix);
    // Freezes the camera on this view matrix until the fixed matrix is
    // cleared.
    virtual void setFixedViewMatrix(const osg::Matrixd& view);

    bool usesFixedMatrix() const { return useFixedMatrix; }
    void clearFixedMatrix() { useFixedMatrix = false; }

protected:
    ~CustomManipulatorBase() override;

    osg::Matrixd fixedMatrix;
    bool useFixedMatrix = false;
};

class LUMEVAR_API CustomManipulator : public CustomManipulatorBase {
public:
    CustomManipulator();

    void setPivotPoint(const osg::Vec3d& point) override { pivotPoint = point; }
    osg::Vec3d getPivotPoint() const override { return pivotPoint; }
    void setViewByDirection(const osg::Vec3d& eye, const osg::Vec3d& direction,
                            const osg::Vec3d& up) override;
    void setViewByLookAt(const osg::Vec3d& eye, const osg::Vec3d& center,
                         const osg::Vec3d& up) override;
    void setProjectionAsFrustum(double left, double right, double bottom, double top, double zNear,
                                double zFar) override;
    void setProjectionAsPerspective(double fovy, double aspect, double zNear, double zFar) override;
    void fitFrustumToBox(const QnGePoint& viewMin, const QnGePoint& viewMax) override;
    void zoomAll() override;
    float getLookDirection(osg::Vec3d& eye, osg::Vec3d& direction, osg::Vec3d& up) override;
    void getViewMatrix(osg::Matrixd& matrix) override;
    bool getProjectionAsPerspective(double& fovy, double& aspect, double& zNear,
                                    double& zFar) override;
    void getProjectionMatrix(osg::Matrixd& matrix) override;

    // The library trackball's rotation for a mouse move from p2 to p1 in
    // normalised coordinates; returns the angle.
    virtual float trackballRotation(osg::Vec3d& axis, float& angle, float p1x, float p1y, float p2x,
                                    float p2y);
    virtual void zoomToExtents(const QnDbExtents& extents);
    virtual bool getProjectionAsFrustum(double& left, double& right, double& bottom, double& top,
                                        double& zNear, double& zFar);

    void setViewer(osgViewer::View* view) { viewer = view; }
    osgViewer::View* getViewer() const { return viewer; }
    void setStatusControl(lumevar::ViewStatus* status);
    lumevar::ViewStatus* getStatusControl() const { return statusControl; }

    // Orbit state, for callers that keep the view where it is.
    const osg::Vec3d& orbitCentre() const { return _center; }
    double orbitDistance() const { return _distance; }
    const osg::Quat& orbitRotation() const { return _rotation; }
    const std::vector<osg::Vec3d>& lastPickHits() const { return pickHits; }
    int currentPickHitIndex() const { return pickHitIndex; }
    // The closest a surface may come to the eye, along the view, before the
    // near clipping plane cuts it away: twice the nearest the near plane
    // gets (the far plane's distance times the camera's near/far ratio).
    // Zooms toward a point stop short of it. 0 without a viewer.
    double closestApproach() const;

protected:
    ~CustomManipulator() override;

    bool performMovement() override;
    bool performMovementRightMouseButton(const double eventTimeDelta, const double dx,
                                         const double dy) override;
    void rotateTrackball(const float px0, const float py0, const float px1, const float py1,
                         const float scale) override;
    void rotateWithFixedVertical(const float dx, const float dy) override;
    bool handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;

    // view x projection x window matrix of the viewer's camera.
    bool screenMatrix(osg::Matrixd& m) const;

    osgViewer::View* viewer = nullptr;
    lumevar::ViewStatus* statusControl = nullptr;
    const int* operationCode = nullptr;
    osg::Vec3d pivotPoint;
    std::vector<osg::Vec3d> pickHits;
    int pickHitIndex = 0;
    double lastWheelTick = 0.0;
};

// A plain trackball for the off-screen viewer.
class LUMEVAR_API OffScreenManipulator : public osgGA::TrackballManipulator {
public:
    OffScreenManipulator() = default;

protected:
    ~OffScreenManipulator() override;
};

namespace lumevar {

// Window coordinates of an event with y growing upwards, as the viewport's
// window matrix has them.
LUMEVAR_API osg::Vec2d windowPointOf(const osgGA::GUIEventAdapter& ea);

// Picks the scene of the view under the window point (y upwards) along the
// camera's ray: `hits` is refilled with the world points of real geometry,
// nearest first. Auxiliary geometry (pivot marker, axes overlay, background
// quad and every other overlay camera) is passed over. True when real
// geometry was hit.
LUMEVAR_API bool pickScenePoints(osgViewer::View* view, double x, double y,
                                 std::vector<osg::Vec3d>& hits);

} // namespace lumevar
