#pragma once
// The graphics view of a document: one camera on the scene, drawn by a view
// kernel into the device's window. Frames are drawn on the window's (GUI)
// thread: what the framework knows as the view's render thread is a loop of
// frame requests to the host window, and a frame asked for on another thread
// (the document's worker) becomes a request too.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <DbObjectId.h>
#include <QnGeMatrix.h>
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
    // Puts the kernel's flight manipulator (the second of its list) in place
    // of the current one at the same camera pose, once (the manipulator
    // state becomes 2), and starts the camera-path recorder, or stops it
    // when it is recording.
    void resetManipulator();
    int manipulatorState() const { return manipulatorState_; }
    // Collision of the camera with the scene is not checked; the view is
    // left as it is.
    void checkCollision() override {}
    // 2 wireframe, 8 points, 10 filled; others are only kept.
    void setRenderMode(int mode);
    int renderMode() const { return renderMode_; }
    void setFrontFaceCulling(bool on);
    void setBackFaceCulling(bool on);
    int frontFaceCulling() const { return frontCulling_ ? 1 : 0; }
    int backFaceCulling() const { return backCulling_ ? 1 : 0; }

    // --- stored values: kept and given back, never used by the module ------
    void setIntOptionA(int v) { intOptionA_ = v; }
    int intOptionA() const { return intOptionA_; }
    void setIntOptionB(int v) { intOptionB_ = v; }
    int intOptionB() const { return intOptionB_; }
    void setIntOptionC(int v) { intOptionC_ = v; }
    int intOptionC() const { return intOptionC_; }
    void setDoubleOptionA(double v) { doubleOptionA_ = v; }
    double doubleOptionA() const { return doubleOptionA_; }
    void setDoubleOptionB(double v) { doubleOptionB_ = v; }
    double doubleOptionB() const { return doubleOptionB_; }
    void setFlagA() { flagA_ = 1; }
    void clearFlagA() { flagA_ = 0; }
    int flagA() const { return flagA_; }
    void setFlagB() { flagB_ = 1; }
    void clearFlagB() { flagB_ = 0; }
    int flagB() const { return flagB_; }
    void setByteOptionD(unsigned char v) { byteOptionD_ = v; }
    unsigned char byteOptionD() const { return byteOptionD_; }
    void setValuePair(double a, double b) { valuePair_[0] = a, valuePair_[1] = b; }
    void valuePair(double& a, double& b) const { a = valuePair_[0], b = valuePair_[1]; }
    void setObjectIdA(const DbObjectId& id) { objectIdA_ = id; }
    DbObjectId objectIdA() const { return objectIdA_; }
    void setObjectIdB(const DbObjectId& id) { objectIdB_ = id; }
    DbObjectId objectIdB() const { return objectIdB_; }
    void setWidth(double w) { width_ = w; }
    void setHeight(double h) { height_ = h; }
    int projectionFlag() const { return projectionFlag_; }
    const QnGeMatrix& storedMatrixA() const { return storedMatrixA_; }
    const QnGeMatrix& storedMatrixB() const { return storedMatrixB_; }

    // --- matrices in the framework's form (QnGeContext::gMatrixForm) -------
    // The main camera's view, projection and viewport window matrices; the
    // identity without a kernel.
    QnGeMatrix viewMatrix();
    QnGeMatrix projectionMatrix();
    QnGeMatrix windowMatrix();
    // Freezes the camera on the view matrix (applied in the next frame).
    void setViewMatrix(const QnGeMatrix& matrix);
    void setProjectionMatrix(const QnGeMatrix& matrix);
    // Moves the orbit's centre so that the world point is drawn at the
    // centre of the view; 0 without a device or the main manipulator.
    int centerOn(double x, double y, double z);

    // --- projection ----------------------------------------------------------
    // Stores the six frustum values (left, right, bottom, top, near, far)
    // and has the main manipulator take them as its frustum.
    void setOrthoProjection(double left, double right, double bottom, double top, double zNear,
                            double zFar);
    void orthoProjection(double& left, double& right, double& bottom, double& top, double& zNear,
                         double& zFar) const
    {
        frustum(left, right, bottom, top, zNear, zFar);
    }
    void applyOrthoProjection();
    // Orthographic (parallel) projection on or off: see the kernel's
    // setOrthographic.
    void setOrthographic(bool on);
    bool orthographic() const;

    // --- images and scene files ------------------------------------------
    // The view as an image of the rectangle's size (left, top, right,
    // bottom); the file's extension chooses the format. False when nothing
    // was written.
    bool exportImage(const std::wstring& file, int left, int top, int right, int bottom);
    // The view at its own size.
    bool saveScreenImage(const std::wstring& file) override;
    // Every later frame rewrites the file until the next export.
    bool beginImageCapture(const std::wstring& file, int left, int top, int right, int bottom);
    // The render-to-texture poster of the view: the scene goes under the
    // kernel's poster camera; then a poster of width x height is written to
    // the file over the next frames (false while one is in progress);
    // idle when no poster is pending.
    void attachSceneToOffscreenCamera();
    bool setOffscreenImage(const std::wstring& file, int width, int height);
    bool isOffscreenIdle() const;
    // Every entity of the working database erased through the command
    // "_earseall" (their scene nodes leave the scene at the hand-over that
    // follows); the command's result.
    int eraseAll();
    // The scene switch with the model, or the whole root group "mRoot" with
    // the view's cameras; the extension chooses the format. False when
    // nothing was written (an existing file is then left as it was).
    bool writeSceneFile(const std::wstring& file);
    bool writeModelFile(const std::wstring& file);
    // Paged level-of-detail export of the folder's levels (lumevar::exportPagedLod);
    // answers the number of files written.
    int exportPagedLod(const std::wstring& folder, int count);

    // Sky box of the folder's six images; false when it has none.
    bool setSkyBox(const std::wstring& folder);
    void removeSkyBox();

    // --- camera paths ----------------------------------------------------------
    // Recording: name the file (empty: in memory only), start, stop. The
    // camera is sampled 25 times a second while the view draws frames.
    void setCameraPathFile(const std::wstring& file);
    bool startCameraPathRecording();
    void stopCameraPathRecording();
    bool isRecordingCameraPath() const;
    // Eye, centre and up of each recorded pose (three points per pose);
    // false when nothing was recorded.
    bool getCameraPathPoints(std::vector<QnGePoint>& points) const;
    // Playback: load a path file, play it from its start, stop where it
    // is (the main manipulator takes over at that pose).
    bool loadCameraPath(const std::wstring& file);
    // Writes the recorded path (or, with none, the loaded one).
    bool saveCameraPath(const std::wstring& file);
    bool playCameraPath(bool loop = false);
    void stopCameraPath();
    bool cameraPathPlaying() const;
    // Renders the path file at `framesPerSecond` into prefix + "frame%d.jpeg"
    // images of width x height; answers the number written. `written` hears
    // of each complete file (UTF-8) in order; false ends the recording.
    int recordFrames(const std::wstring& pathFile, int framesPerSecond, int width, int height,
                     const std::wstring& prefix,
                     const std::function<bool(const std::string& file)>& written = {});

private:
    void drawFrameNow();
    // The kernel reads the camera back after its paints from now on.
    void followPaints();

    osg::ref_ptr<QnGpOsgViewKernelGs> kernel_;
    QnGsOsgDevice* device_ = nullptr;
    bool renderingEnabled_ = false;
    std::thread::id guiThread_;
    // An update from another thread asked for the camera to be read back:
    // the window's thread does it after its next paint.
    std::atomic<bool> cameraSyncPending_{false};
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
    int intOptionA_ = 0, intOptionB_ = 0, intOptionC_ = 0;
    double doubleOptionA_ = 0.0, doubleOptionB_ = 0.0;
    int flagA_ = 0, flagB_ = 0;
    unsigned char byteOptionD_ = 0;
    double valuePair_[2] = {0.0, 0.0};
    DbObjectId objectIdA_, objectIdB_;
    int projectionFlag_ = 1;
    int manipulatorState_ = 1;
    QnGeMatrix storedMatrixA_, storedMatrixB_;
    QnGeMatrix viewMatrixCache_, projectionMatrixCache_, windowMatrixCache_;
};
