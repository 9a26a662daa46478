#pragma once
// The graphics view of a document: one camera on the scene, drawn by a view
// kernel into the device's window. Frames are drawn on the window's (GUI)
// thread: what the framework knows as the view's render thread is a loop of
// frame requests to the host window, and a frame asked for on another thread
// (the document's worker) becomes a request too.
#include <thread>

#include <QnGsView.h>
#include <osg/ref_ptr>

#include "LumevarExport.h"

class QnGpOsgViewKernelGs;
class QnGsOsgDevice;
class QnGsModel;
namespace osg {
class Group;
}
namespace osgViewer {
class View;
}

class LUMEVAR_API QnGsOsgView : public QnGsView {
public:
    QnGsOsgView();
    ~QnGsOsgView() override;
    QnGsOsgView(const QnGsOsgView&) = delete;
    QnGsOsgView& operator=(const QnGsOsgView&) = delete;

    // --- QnGsView ------------------------------------------------------------
    // Stops the render loop and disables rendering.
    void pauseRendering() override;
    // When rendering is enabled, (re)starts the render loop.
    void resumeRendering() override;
    void setRenderingEnabled(int enabled) override;
    // Ends the render loop.
    void deleteRenderThread() override;
    // One frame now (on the GUI thread; elsewhere a frame request); the
    // render loop, when running, goes on.
    void update() override;
    void setModel(QnGsModel* model) override;
    void setView(const QnGePoint& eye, const QnGePoint& target, const QnGeVector& up,
                 double fieldWidth, double fieldHeight) override;
    QnGePoint position() const override { return eye_; }
    QnGePoint target() const override { return centre_; }
    QnGeVector upVector() const override { return up_; }
    QnGePoint pivotPoint() const override;
    void setPivotPoint(const QnGePoint& point) override;

    // --- further operations --------------------------------------------------
    // Starts the render loop (also when rendering is disabled); 1 when the
    // camera could be read back.
    int startRendering();
    int invalidate() { return startRendering(); }
    bool isRendering() const;
    bool renderingEnabled() const { return renderingEnabled_; }

    void setDevice(QnGsOsgDevice* device) { device_ = device; }
    QnGsOsgDevice* device() const { return device_; }
    // Makes the viewer (when it is a view kernel) this view's kernel.
    void attachViewer(osgViewer::View* viewer);
    // The view's rectangle in the window; makes a kernel when there is none.
    void setViewRect(double left, double bottom, double right, double top);
    // Applies the rectangle to the kernel's camera: viewport and a 30-degree
    // perspective of its aspect (a rectangle without height keeps the
    // camera).
    void applyViewRect();
    QnGpOsgViewKernelGs* kernel() const;
    // Reads eye, target, up and the frustum back from the kernel; 1 when the
    // main manipulator is current.
    int syncCamera();
    void frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                 double& zFar) const;
    double width() const { return width_; }
    double height() const { return height_; }

    // Scene root of the model under the kernel's scene switch, while the
    // switch holds only its outline effect; true when added.
    bool addModelRoot(osg::Group* root);
    void setBackgroundColor(int rgb);
    int backgroundColor() const { return backgroundColor_; }
    void setLightingMode(unsigned char value, int mode);
    void zoomAll();
    void zoomExtents(const QnGePoint& minPoint, const QnGePoint& maxPoint);
    // 2 wireframe, 8 points, 10 filled; others are only kept.
    void setRenderMode(int mode);
    int renderMode() const { return renderMode_; }
    void setFrontFaceCulling(bool on);
    void setBackFaceCulling(bool on);
    int frontFaceCulling() const { return frontCulling_ ? 1 : 0; }
    int backFaceCulling() const { return backCulling_ ? 1 : 0; }

private:
    void drawFrameNow();

    osg::ref_ptr<QnGpOsgViewKernelGs> kernel_;
    QnGsOsgDevice* device_ = nullptr;
    bool renderingEnabled_ = false;
    std::thread::id guiThread_;
    int viewRect_[4] = {0, 0, 0, 0}; // left, top, right, bottom
    double width_ = 0.0, height_ = 0.0;
    QnGePoint eye_{0, 0, 1};
    QnGePoint centre_{0, 0, 0};
    QnGeVector up_{0, 1, 0};
    double frustum_[6] = {0, 0, 0, 0, 0, 0};
    int backgroundColor_ = 0;
    unsigned char lightingValue_ = 0;
    int lightingMode_ = 0;
    int renderMode_ = 0;
    bool frontCulling_ = false;
    bool backCulling_ = false;
};
