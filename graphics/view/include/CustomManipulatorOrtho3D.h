#pragma once
// Navigation with an orthographic projection: the camera stands at a stored
// look-at pose and zooming (the wheel, about the point under the cursor),
// panning (the middle button) and resizing change the orthographic volume of
// the camera, which the manipulator writes itself. Window points are pixels
// from the window's top left corner; world rectangles lie in the view plane.
#include <osg/Camera>
#include <osg/observer_ptr>

#include "CustomManipulator.h"
#include "LumevarExport.h"

class QnGpOsgViewKernelGs;

class LUMEVAR_API CustomManipulatorOrtho3D : public CustomManipulatorBase {
public:
    struct Volume {
        double left, right, bottom, top, zNear, zFar;
    };
    struct WorldRect {
        double x0, y0, x1, y1;
    };
    struct WindowRect {
        int left, top, right, bottom;
    };

    CustomManipulatorOrtho3D();

    // The camera whose projection the manipulator writes.
    void setViewer(QnGpOsgViewKernelGs* viewer);
    void setCamera(osg::Camera* camera) { camera_ = camera; }
    // The window's client size and its position on the screen.
    void setWindow(int width, int height, int screenX = 0, int screenY = 0);

    osg::Matrixd getMatrix() const override;
    osg::Matrixd getInverseMatrix() const override;
    void setViewByDirection(const osg::Vec3d& eye, const osg::Vec3d& direction,
                            const osg::Vec3d& up) override;
    void setViewByLookAt(const osg::Vec3d& eye, const osg::Vec3d& center,
                         const osg::Vec3d& up) override;

    // Volume (-w/2, -h/2, 1) to (w/2, h/2, 1000); nothing unless both are
    // above 0.
    void setOrthoSize(double width, double height);
    WindowRect worldRectToWindowRect(const WorldRect& rect) const;
    void worldToWindow(double x, double y, int& wx, int& wy) const;
    WorldRect windowRectToWorldRect(const WindowRect& rect) const;
    double pixelsToWorldLength(int pixels) const;
    osg::Vec3d windowToWorld(double x, double y) const;
    void zoomToWorldRect(const WorldRect& rect);
    void zoomToWindowRect(const WindowRect& rect);
    void fitRectToWindowAspect(WorldRect& rect) const;
    // Zooms about a window point by a factor (below 1 zooms in).
    void zoomAbout(double x, double y, double factor);

    const Volume& orthoVolume() const { return volume_; }

protected:
    ~CustomManipulatorOrtho3D() override;

    bool handleResize(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    bool handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    bool performMovement() override;

private:
    bool hasWindow() const { return width_ > 0 && height_ > 0; }
    void writeVolume(const Volume& volume);
    // The window point of an event: pixels from the top left.
    static osg::Vec2d windowPointOf(const osgGA::GUIEventAdapter& ea);

    osg::Vec3d eye_{0, 0, 50000}, center_{0, 0, 0}, up_{0, 1, 0};
    Volume volume_{-50000, 50000, -50000, 50000, -50000, 50000};
    int width_ = 0, height_ = 0, screenX_ = 0, screenY_ = 0;
    osg::observer_ptr<osg::Camera> camera_;
};
