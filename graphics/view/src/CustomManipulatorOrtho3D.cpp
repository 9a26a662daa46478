/*
 * Shows a flat drawing through an orthographic camera whose visible rectangle, volume_, is given
 * in world units. Wheel zooms, middle-button drags and window resizes each compute a new volume
 * and pass it to writeVolume, which keeps volume_ and the camera's projection in step. Window
 * positions are pixels from the top left with rows growing downwards, turned into world units by
 * windowToWorld. That mapping needs the size given to setWindow and takes no account of eye_,
 * center_ and up_.
 */
#include "CustomManipulatorOrtho3D.h"

#include <cmath>

#include "QnGpOsgViewKernelGs.h"

CustomManipulatorOrtho3D::CustomManipulatorOrtho3D() { setAllowThrow(false); }

CustomManipulatorOrtho3D::~CustomManipulatorOrtho3D() = default;

void CustomManipulatorOrtho3D::setViewer(QnGpOsgViewKernelGs* viewer)
{
    camera_ = viewer ? viewer->getCamera() : nullptr;
}

void CustomManipulatorOrtho3D::setWindow(int width, int height, int screenX, int screenY)
{
    width_ = width;
    height_ = height;
    screenX_ = screenX;
    screenY_ = screenY;
}

osg::Matrixd CustomManipulatorOrtho3D::getMatrix() const
{
    if (useFixedMatrix)
        return fixedMatrix;
    return osg::Matrixd::inverse(osg::Matrixd::lookAt(eye_, center_, up_));
}

osg::Matrixd CustomManipulatorOrtho3D::getInverseMatrix() const
{
    if (useFixedMatrix)
        return osg::Matrixd::inverse(fixedMatrix);
    return osg::Matrixd::lookAt(eye_, center_, up_);
}

void CustomManipulatorOrtho3D::setViewByDirection(const osg::Vec3d& eye,
                                                  const osg::Vec3d& direction, const osg::Vec3d& up)
{
    setViewByLookAt(eye, eye + direction, up);
}

void CustomManipulatorOrtho3D::setViewByLookAt(const osg::Vec3d& eye, const osg::Vec3d& center,
                                               const osg::Vec3d& up)
{
    eye_ = eye;
    center_ = center;
    up_ = up;
}

void CustomManipulatorOrtho3D::writeVolume(const Volume& volume)
{
    volume_ = volume;
    osg::ref_ptr<osg::Camera> camera;
    // The camera is not kept alive from here; if it has gone, volume_ alone is updated.
    if (camera_.lock(camera))
        camera->setProjectionMatrixAsOrtho(volume.left, volume.right, volume.bottom, volume.top,
                                           volume.zNear, volume.zFar);
}

void CustomManipulatorOrtho3D::setOrthoSize(double width, double height)
{
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(width > 0.0) || !(height > 0.0))
        return;
    writeVolume({-width / 2, width / 2, -height / 2, height / 2, 1.0, 1000.0});
}

osg::Vec3d CustomManipulatorOrtho3D::windowToWorld(double x, double y) const
{
    // A minimised window (no pixels) maps everything to the volume's centre.
    if (!hasWindow())
        return osg::Vec3d((volume_.left + volume_.right) / 2, (volume_.bottom + volume_.top) / 2,
                          0.0);
    // With a volume from 0 to 200 in x and 0 to 100 in y and a 400 by 200 window, pixel (100, 150)
    // gives (50, 25); height_ - y turns the downward rows into upward y.
    return osg::Vec3d(volume_.left + (volume_.right - volume_.left) * x / width_,
                      volume_.bottom + (volume_.top - volume_.bottom) * (height_ - y) / height_,
                      0.0);
}

void CustomManipulatorOrtho3D::worldToWindow(double x, double y, int& wx, int& wy) const
{
    const double w = volume_.right - volume_.left, h = volume_.top - volume_.bottom;
    if (!hasWindow() || w == 0.0 || h == 0.0) {
        wx = wy = 0;
        return;
    }
    wx = static_cast<int>((x - volume_.left) / w * width_);
    wy = static_cast<int>(height_ - (y - volume_.bottom) / h * height_);
}

CustomManipulatorOrtho3D::WindowRect
CustomManipulatorOrtho3D::worldRectToWindowRect(const WorldRect& rect) const
{
    WindowRect out{};
    worldToWindow(rect.x0, rect.y0, out.left, out.top);
    worldToWindow(rect.x1, rect.y1, out.right, out.bottom);
    return out;
}

CustomManipulatorOrtho3D::WorldRect
CustomManipulatorOrtho3D::windowRectToWorldRect(const WindowRect& rect) const
{
    // The bottom left pixel becomes the lower corner, as rows grow downwards, so a rect with its
    // top above its bottom gives y0 below y1.
    const osg::Vec3d a = windowToWorld(rect.left, rect.bottom);
    const osg::Vec3d b = windowToWorld(rect.right, rect.top);
    return {a.x(), a.y(), b.x(), b.y()};
}

double CustomManipulatorOrtho3D::pixelsToWorldLength(int pixels) const
{
    if (pixels == 0)
        return 0.0;
    // length() drops the sign, so it is put back below. The measure runs along x, and
    // performMovement uses it for y too, which relies on both axes having the same scale.
    const double length = (windowToWorld(pixels, 0) - windowToWorld(0, 0)).length();
    return pixels > 0 ? length : -length;
}

void CustomManipulatorOrtho3D::fitRectToWindowAspect(WorldRect& rect) const
{
    if (!hasWindow())
        return;
    const double minX = std::min(rect.x0, rect.x1), maxX = std::max(rect.x0, rect.x1);
    const double minY = std::min(rect.y0, rect.y1), maxY = std::max(rect.y0, rect.y1);
    const double w = width_, h = height_;
    double halfW, halfH;
    // The window's shorter side decides which extent is kept; the other is derived from it about
    // the same centre. In an 800 by 400 window a rect from (0, 0) to (10, 10) keeps its height and
    // becomes (-5, 0) to (15, 10).
    if (w > h) {
        halfH = (maxY - minY) / 2;
        halfW = (w / h) * (maxY - minY) / 2;
    } else {
        halfW = (maxX - minX) / 2;
        halfH = (h / w) * (maxX - minX) / 2;
    }
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    rect = {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

void CustomManipulatorOrtho3D::zoomToWorldRect(const WorldRect& rect)
{
    if (!hasWindow())
        return;
    WorldRect fitted = rect;
    fitRectToWindowAspect(fitted);
    // A click without a drag has no extent and must not collapse the volume to nothing.
    if (!(fitted.x1 > fitted.x0) || !(fitted.y1 > fitted.y0))
        return;
    writeVolume({fitted.x0, fitted.x1, fitted.y0, fitted.y1, 0.0, 10000.0});
}

void CustomManipulatorOrtho3D::zoomToWindowRect(const WindowRect& rect)
{
    zoomToWorldRect(windowRectToWorldRect(rect));
}

void CustomManipulatorOrtho3D::zoomAbout(double x, double y, double factor)
{
    if (!hasWindow())
        return;
    const osg::Vec3d p = windowToWorld(x, y);
    Volume v = volume_;
    // Scaling the edges' distances from p keeps p under the cursor. For edges 0 and 100, p at 25
    // and factor 0.9, the new edges are 2.5 and 92.5, with p still a quarter of the way across.
    v.left = p.x() + (volume_.left - p.x()) * factor;
    v.right = v.left + (volume_.right - volume_.left) * factor;
    v.bottom = p.y() + (volume_.bottom - p.y()) * factor;
    v.top = v.bottom + (volume_.top - volume_.bottom) * factor;
    v.zNear = 0.0;
    v.zFar = 10000.0;
    writeVolume(v);
}

osg::Vec2d CustomManipulatorOrtho3D::windowPointOf(const osgGA::GUIEventAdapter& ea)
{
    const double x = ea.getX() - ea.getXmin();
    const double y = ea.getMouseYOrientation() == osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS
                         ? ea.getYmax() - ea.getY()
                         : ea.getY() - ea.getYmin();
    return osg::Vec2d(x, y);
}

bool CustomManipulatorOrtho3D::handleMouseWheel(const osgGA::GUIEventAdapter& ea,
                                                osgGA::GUIActionAdapter& aa)
{
    const auto motion = ea.getScrollingMotion();
    if (motion != osgGA::GUIEventAdapter::SCROLL_UP &&
        motion != osgGA::GUIEventAdapter::SCROLL_DOWN)
        return false;
    const osg::Vec2d at = windowPointOf(ea);
    zoomAbout(at.x(), at.y(), motion == osgGA::GUIEventAdapter::SCROLL_UP ? 0.9 : 1.1);
    aa.requestRedraw();
    return true;
}

bool CustomManipulatorOrtho3D::performMovement()
{
    if (!_ga_t0.valid() || !_ga_t1.valid() ||
        _ga_t1->getButtonMask() != osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON)
        return false;
    const osg::Vec2d now = windowPointOf(*_ga_t0), before = windowPointOf(*_ga_t1);
    const int x0 = int(before.x()), y0 = int(before.y()), x1 = int(now.x()), y1 = int(now.y());
    if (x0 == x1 && y0 == y1)
        return false;
    // The volume moves against the cursor, so the drawing follows it: 10 pixels to the right lower
    // left and right by 10 pixels' worth of world.
    const double dx = pixelsToWorldLength(x0 - x1);
    // Window rows grow downwards, the world's y upwards.
    const double dy = pixelsToWorldLength(y1 - y0);
    Volume v = volume_;
    v.left += dx;
    v.right += dx;
    v.bottom += dy;
    v.top += dy;
    writeVolume(v);
    return true;
}

bool CustomManipulatorOrtho3D::handleResize(const osgGA::GUIEventAdapter& ea,
                                            osgGA::GUIActionAdapter& aa)
{
    const int width = ea.getWindowWidth(), height = ea.getWindowHeight();
    const int screenX = ea.getWindowX(), screenY = ea.getWindowY();
    // A minimised window keeps the volume for when it comes back.
    if (width <= 0 || height <= 0)
        return true;
    if (hasWindow()) {
        // The new client area in the old window's pixels: the world stays
        // where it was on the screen and keeps its scale.
        const double left = screenX - screenX_, top = screenY - screenY_;
        // Must run before setWindow, because windowToWorld divides by the old size. If a 400 pixel
        // window over 0 to 200 grows by 40 pixels on its left, left is -40 and the new volume runs
        // from -20 to 200.
        const osg::Vec3d p1 = windowToWorld(left, top);
        const osg::Vec3d p2 = windowToWorld(left + width, top + height);
        writeVolume({p1.x(), p2.x(), p2.y(), p1.y(), 0.0, 10000.0});
    }
    setWindow(width, height, screenX, screenY);
    aa.requestRedraw();
    return true;
}
