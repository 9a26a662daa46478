#pragma once
// The scene-graph viewer of one 3D view. It draws into a window that the
// program owns (through the platform's host-window interface) or into a
// pixel buffer, owns the cameras, the scene roots, the camera manipulators
// and the interaction handlers, and draws every frame inside the active
// document's mutex.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/AnimationPath>
#include <osg/Image>
#include <osg/observer_ptr>
#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventHandler>
#include <osgViewer/Viewer>
#include <vyplat/HostWindow.h>

#include <DbObjectId.h>

#include "CameraPathHandler.h"
#include "HostGraphicsWindow.h"
#include "LumevarExport.h"
#include "PosterPrinter.h"

class QnGpOsgModelObject;
class CustomManipulator;
class BaseOperHandler;
class ViewOperHandles;
class CFPickHandler;
class CFrameSawHandler;
class CFrameScaleHandler;
class TravelFollowHandler;
class measureHandler;
class DragCliphandler;
class DragHandler;
namespace lumevar {
class ViewStatus;
}

// What the view utilities ask of an outline handler installed on a kernel:
// outlines of single entities and of the selection. The module installs
// none; the kernel's slot stays empty until a caller sets one.
class LUMEVAR_API OutlineHandler : public osgGA::GUIEventHandler {
public:
    virtual bool addOutline(const DbObjectId& id) = 0;
    virtual bool removeOutline(const DbObjectId& id) = 0;
    virtual void outlineSelection() = 0;
    virtual void clearSelectionOutline() = 0;
};

// Reads the main camera's frame into an image after each of its frames, for
// callers that upload it as a texture (the view utilities' uploadTexture).
class LUMEVAR_API OffscreenCaptureOperation : public osg::Referenced {
public:
    explicit OffscreenCaptureOperation(osg::Camera* camera);

    osg::Camera* camera() const { return camera_.get(); }
    // RGBA, one float a channel, of the size of the camera's context.
    osg::Image* image() const { return image_.get(); }
    // Held while the image is written (after a frame) or read.
    std::mutex& mutex() { return mutex_; }
    // The texture made from the image (0 until made), kept for the next
    // upload.
    unsigned textureName = 0;

protected:
    ~OffscreenCaptureOperation() override;

private:
    osg::ref_ptr<osg::Camera> camera_;
    osg::ref_ptr<osg::Image> image_;
    osg::ref_ptr<osg::Camera::DrawCallback> initialCallback_;
    osg::ref_ptr<osg::Camera::DrawCallback> finalCallback_;
    std::mutex mutex_;
};

// Payload of the kernel's camera and value user events.
class LUMEVAR_API UserDefineExtendsEventReference : public osg::Referenced {
public:
    osg::Vec3d eye;
    osg::Vec3d center;
    osg::Vec3d up;
    osg::Vec3d pivot;
    void* valueP1 = nullptr;
    void* valueP2 = nullptr;
    osg::Matrixd matrix;
    double valueA = 0, valueB = 0, valueC = 0, valueD = 0, valueE = 0, valueF = 0;
    bool isCameraEvent = false;

protected:
    ~UserDefineExtendsEventReference() override;
};

class LUMEVAR_API QnGpOsgViewKernelGs : public osgViewer::Viewer, public vyplat::HostWindowClient {
public:
    QnGpOsgViewKernelGs();

    // --- set-up ----------------------------------------------------------
    // Window-bound graphics context on the host window (null: no window).
    void setupWindowContext(vyplat::HostWindow* host);
    // Main camera on the window context: viewport of the window, depth-only
    // clear, perspective 30 degrees, near 1, far 10000.
    void initMainCamera();
    void setupWindowCamera();
    void setupWindowCameraWithManipulator();
    // A complete viewer on a 100 x 100 pixel buffer.
    void initOffscreenViewer();
    // The usual order for a window view: context, main camera, scene,
    // manipulators, handlers, background and axes overlay.
    void setupForWindow(vyplat::HostWindow* host);

    // --- frames ----------------------------------------------------------
    bool checkNeedToDoFrame() override { return true; }
    // One frame inside the active document's mutex. A frame asked for while
    // one is being drawn on this kernel (a command run from an event handler
    // that redraws) is not nested: a further frame is requested instead.
    void frame(double simulationTime = USE_REFERENCE_TIME) override;
    bool inFrame() const { return inFrame_; }
    // Off: frames other than the host's paints run the events and the
    // update (camera events reach the manipulators, the manipulator places
    // the camera) but draw nothing, for a host that places the camera in
    // several steps and shows only the result. On by default.
    void setFramesDrawn(bool on) { framesDrawn_ = on; }
    bool framesDrawn() const { return framesDrawn_; }
    // Continuous drawing: after every frame on the host the next one is
    // requested at once (the render loop); off, frames come one per request.
    void setContinuousFrames(bool on);
    bool continuousFrames() const { return continuousFrames_; }
    // The host's context exists: frames may be drawn on it.
    bool hostReady() const { return hostReady_; }
    // Asks the host for a frame soon; false without a host.
    bool requestFrame();

    // --- scene -------------------------------------------------------------
    void createScene();
    QnGpOsgModelObject* sceneObject() const { return sceneObject_.get(); }

    void setPivotPoint(const osg::Vec3d& point) { pivotPoint_ = point; }
    const osg::Vec3d& pivotPoint() const { return pivotPoint_; }
    UserDefineExtendsEventReference* postCameraEvent(const osg::Vec3d& eye,
                                                     const osg::Vec3d& center, const osg::Vec3d& up,
                                                     void* a, void* b, const osg::Matrixd& matrix);
    UserDefineExtendsEventReference* postValueEvent(double a, double b, double c, double d,
                                                    double e, double f);

    // --- manipulators and handlers ---------------------------------------
    void createManipulators();
    void installMainManipulator();
    bool switchToFlightManipulator();
    void restoreMainManipulator();
    void createPagedPickHandler();
    void installHandlers(int unused = 0);
    CustomManipulator* mainManipulator() const;
    const std::vector<osg::ref_ptr<osgGA::CameraManipulator>>& manipulatorList() const
    {
        return manipulators_;
    }
    BaseOperHandler* baseOperHandler() const;
    // Click pick, rubber-band selection and zoom window.
    CFPickHandler* pickHandler() const;
    CFrameSawHandler* frameSawHandler() const;
    CFrameScaleHandler* frameScaleHandler() const;
    // Route playback (the route navigation mode); null before installHandlers.
    TravelFollowHandler* travelFollowHandler() const { return travelFollowHandler_.get(); }
    // Distance measuring (operation mode 18); null before installHandlers.
    measureHandler* distanceMeasurer() const { return measureHandler_.get(); }
    // Clip box and planes (operation modes 19 to 22); null before
    // installHandlers or without a scene.
    DragCliphandler* clipHandler() const { return clipHandler_.get(); }
    // Entity dragging (operation mode 15); null before installHandlers or
    // without a scene.
    DragHandler* dragHandler() const { return dragHandler_.get(); }
    // The outline handler slot: empty unless a caller sets a handler.
    OutlineHandler* outlineHandler() const { return outlineHandler_.get(); }
    void setOutlineHandler(OutlineHandler* handler) { outlineHandler_ = handler; }
    int navigationState() const { return navigationState_; }

    // Manipulators of the window view's work modes 1 and 2.
    osgGA::CameraManipulator* workModeOneManipulator() const
    {
        return workModeOneManipulator_.get();
    }
    osgGA::CameraManipulator* workModeTwoManipulator() const
    {
        return workModeTwoManipulator_.get();
    }
    void setWorkModeOneManipulator(osgGA::CameraManipulator* m) { workModeOneManipulator_ = m; }
    void setWorkModeTwoManipulator(osgGA::CameraManipulator* m) { workModeTwoManipulator_ = m; }

    lumevar::ViewStatus* statusControl() const { return statusControl_; }
    // Replaces the status table (the graphics utilities' table by default).
    void setStatusControl(lumevar::ViewStatus* status);

    // --- background, overlay, scene files --------------------------------
    void createBackgroundCamera();
    bool createHudAxes();
    void setBackgroundColor(unsigned char r, unsigned char g, unsigned char b);
    // The image (or the scene object's shared image when null) as texture of
    // the background quad.
    void setBackgroundImage(osg::Image* image);
    // Adds a ready sky-box node under the root; true when added.
    bool setSkyBoxNode(osg::Node* node);
    // The sky box of the six images of the folder (SkyBox::createSkyBox);
    // false, with nothing changed, when an image is missing.
    bool setSkyBox(const std::string& folder);
    void removeSkyBox();
    int skyBoxIndex() const { return skyBoxIndex_; }
    // Replaces the model by the scene file; the camera goes home in any case.
    bool importSceneFile(const std::string& path);
    osg::Camera* backgroundCamera() const { return backgroundCamera_.get(); }
    osg::Camera* hudAxesCamera() const { return hudAxesCamera_.get(); }

    // --- images, projection and camera paths -----------------------------
    // Draws one frame now on the calling (window's) thread; false when no
    // frame could be drawn: no context yet, kernel done, or inside a frame.
    bool drawFrameNow();
    // Renders what the main camera sees (or, with `view`, what a camera with
    // that view matrix sees) into `image` at width x height pixels, off the
    // window: the main camera's vertical field of view (or, orthographic,
    // its vertical extent) at the image's aspect, over the background colour.
    bool renderToImage(osg::Image& image, int width, int height,
                       const osg::Matrixd* view = nullptr);
    // The view as an image file of width x height pixels; the extension
    // chooses the format (png, jpg, ...). False when nothing was written.
    bool exportImage(const std::string& file, int width, int height);
    // The same at the size of the view.
    bool saveScreenImage(const std::string& file);
    // Every later frame also rewrites the file at width x height, until
    // endImageCapture (or the next export).
    bool beginImageCapture(const std::string& file, int width, int height);
    void endImageCapture();
    bool imageCaptureOn() const;
    // Orthographic projection: the main camera shows, without perspective,
    // what its perspective showed at the depth of the main manipulator's
    // pivot (or of the orbit's centre when the pivot lies behind the eye);
    // dolly and wheel zoom scale the view. Off returns to that perspective.
    void setOrthographic(bool on);
    bool orthographic() const { return orthographic_; }

    // Camera-path recorder (sampling the camera while it is on) and player.
    CameraPathHandler* cameraPathRecorder() const { return cameraPathRecorder_.get(); }
    // Reads a camera-path file into the player; false when it cannot be read
    // or holds no pose.
    bool loadCameraPath(const std::string& file);
    // The player's path (null before a path was loaded or handed over).
    osg::AnimationPath* cameraPath() const;
    void setCameraPath(osg::AnimationPath* path);
    // The clock the recorder and the player go by (empty: the frames' own
    // time, the viewer's steady clock).
    void setPathTimeSource(PathTimeSource source);
    // The path time of the last frame the player drew: on the time source
    // when there is one, else the frame's time (-1 before any frame).
    double cameraPathFrameTime() const;
    // Plays the player's path from its start (looping or stopping at its end
    // pose); false without a path.
    bool playCameraPath(bool loop = false);
    // Back to the main manipulator, where the path left the camera.
    void stopCameraPath();
    bool cameraPathPlaying() const;
    // Renders the path file at `framesPerSecond` into prefix + "frame%d.jpeg"
    // images of width x height, one per sample but the last, counted from 0;
    // answers the number written (0 for a path without a time span).
    // `written`, when given, hears of each picture on this thread as soon as
    // its file is complete, in order; answering false ends the recording.
    // Pictures are encoded and written while the next one renders.
    int recordFrames(const std::string& pathFile, int framesPerSecond, int width, int height,
                     const std::string& prefix,
                     const std::function<bool(const std::string& file)>& written = {});

    // --- poster printing and the off-screen capture ----------------------
    // The render-to-texture camera under the root that prints posters, its
    // printer and the event handler that drives the printer frame by frame.
    osg::Camera* posterCamera() const { return posterCamera_.get(); }
    PosterPrinter* posterPrinter() const;
    PrintPosterHandler* posterHandler() const;
    // No poster job is pending or running.
    bool isPosterIdle() const;
    // Puts the node under the poster camera (once); null takes every child
    // away.
    void attachNodeToPoster(osg::Node* node);
    // The scene switch with the model under the poster camera.
    void attachSceneToPoster();
    // Starts a poster job: what the main camera shows now (its vertical
    // field at the poster's aspect), width x height pixels over the
    // background colour, written to the file (its extension chooses the
    // format) over the next frames, rendered in tiles of at most
    // tileWidth x tileHeight (0: up to 4096 pixels a side). False, with
    // nothing started, while a job is in progress, without a scene under the
    // poster camera, or for a size out of range.
    bool setOffscreenImage(const std::string& path, int width, int height, int tileWidth = 0,
                           int tileHeight = 0);
    // Replaces the off-screen capture operation on the main camera.
    void createOffscreenOperation();
    OffscreenCaptureOperation* offscreenOperation() const { return offscreenOperation_.get(); }

    // --- several views in one window ----------------------------------------
    // Makes this kernel a further view in the window of `owner` (a kernel
    // set up for a window): same context, its own camera, scene, manipulators
    // and handlers; the owner draws it in each of its frames, and window
    // input reaches the view under the cursor (keys the view last clicked).
    void setupSharingWindow(QnGpOsgViewKernelGs* owner);
    QnGpOsgViewKernelGs* windowOwner() const { return owner_.get(); }
    const std::vector<osg::observer_ptr<QnGpOsgViewKernelGs>>& windowSharers() const
    {
        return sharers_;
    }
    void removeWindowSharer(QnGpOsgViewKernelGs* kernel);
    // Called with the window's new size instead of the whole-window viewport
    // when the window holds several views (the device lays them out).
    void setWindowLayout(std::function<void(int, int)> layout) { layout_ = std::move(layout); }
    // Called on the window's thread after every frame a paint draws (the
    // view reads its camera back there; set and cleared on that thread).
    void setAfterPaint(std::function<void()> after) { afterPaint_ = std::move(after); }

    // --- window ----------------------------------------------------------
    lumevar::HostGraphicsWindow* hostWindow() const { return hostWindow_.get(); }
    // The drawable is now width x height device pixels; a minimised window
    // (either side 0) keeps the last size and draws nothing.
    void resize(int width, int height);
    int viewWidth() const { return viewRect_[2]; }
    int viewHeight() const { return viewRect_[1]; }

    // vyplat::HostWindowClient
    void hostInitialized() override;
    void hostPaint() override;
    void hostResized(int width, int height) override;
    void hostInput(const vyplat::HostInputEvent& event) override;
    void hostClosing() override;

    // Ends the kernel: done flag set, threads stopped, the host forgotten.
    void release();

protected:
    ~QnGpOsgViewKernelGs() override;

private:
    osg::ref_ptr<osg::GraphicsContext::Traits> traits_;
    osg::ref_ptr<osg::GraphicsContext> windowContext_;
    osg::ref_ptr<osg::GraphicsContext> offscreenContext_;
    osg::ref_ptr<lumevar::HostGraphicsWindow> hostWindow_;
    osg::ref_ptr<osgGA::CameraManipulator> workModeOneManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> workModeTwoManipulator_;
    std::unique_ptr<QnGpOsgModelObject> sceneObject_;
    osg::Vec3d pivotPoint_;
    lumevar::ViewStatus* statusControl_ = nullptr;
    std::unique_ptr<lumevar::ViewStatus> ownStatus_;

    osg::ref_ptr<CustomManipulator> mainManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> driveManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> flightManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> cameraPathManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> animationPathManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> offscreenManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> trackballManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> keySwitchManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> orthoManipulator_;
    osg::ref_ptr<osgGA::CameraManipulator> firstPersonManipulator_;
    std::vector<osg::ref_ptr<osgGA::CameraManipulator>> manipulators_;

    osg::ref_ptr<BaseOperHandler> baseOperHandler_;
    osg::ref_ptr<ViewOperHandles> viewOperHandler_;
    osg::ref_ptr<CFPickHandler> pickHandler_;
    osg::ref_ptr<CFrameSawHandler> frameSawHandler_;
    osg::ref_ptr<CFrameScaleHandler> frameScaleHandler_;
    osg::ref_ptr<TravelFollowHandler> travelFollowHandler_;
    osg::ref_ptr<measureHandler> measureHandler_;
    osg::ref_ptr<DragCliphandler> clipHandler_;
    osg::ref_ptr<DragHandler> dragHandler_;
    osg::ref_ptr<osgGA::GUIEventHandler> pagedPickHandler_;
    osg::ref_ptr<OutlineHandler> outlineHandler_;

    bool inFrame_ = false;
    bool framesDrawn_ = true;
    bool continuousFrames_ = false;
    bool hostReady_ = false;
    int skyBoxIndex_ = -1;
    // left = x, top = height, right = width, bottom = y
    int viewRect_[4] = {0, 0, 0, 0};
    int navigationState_ = -1;
    osg::ref_ptr<osg::Camera> hudAxesCamera_;
    osg::ref_ptr<osg::Node> axesNode_;
    osg::ref_ptr<osg::Camera> backgroundCamera_;
    osg::ref_ptr<UserDefineExtendsEventReference> cameraEvent_;
    osg::ref_ptr<UserDefineExtendsEventReference> valueEvent_;

    osg::ref_ptr<osg::Camera> posterCamera_;
    osg::ref_ptr<PrintPosterHandler> posterHandler_;
    osg::ref_ptr<OffscreenCaptureOperation> offscreenOperation_;
    osg::ref_ptr<osg::Camera> captureCamera_;
    osg::ref_ptr<osg::Image> captureImage_;
    osg::ref_ptr<osg::Camera::DrawCallback> captureWriter_;
    // While an image renders off the window, the main camera culls only the
    // capture camera below the root: the window's own picture is not drawn.
    bool imageOnlyFrame_ = false;
    bool orthographic_ = false;
    osg::Matrixd perspective_;
    osg::ref_ptr<CameraPathHandler> cameraPathRecorder_;
    PathTimeSource pathTimeSource_;
    osg::ref_ptr<osg::Callback> projectionCallback_;
    osg::observer_ptr<QnGpOsgViewKernelGs> owner_;
    std::vector<osg::observer_ptr<QnGpOsgViewKernelGs>> sharers_;
    osg::observer_ptr<QnGpOsgViewKernelGs> keyTarget_;
    std::function<void(int, int)> layout_;
    std::function<void()> afterPaint_;
    void distributeSharedInput();
    // Main camera, scene, manipulators, handlers and overlays on the window
    // context already set.
    void setupOnWindowContext();
    void ensureCaptureCamera();
    void createPosterCamera();
    // What turns the main projection into one of another aspect: the same
    // vertical field (or, orthographic, vertical extent), the horizontal one
    // widened or narrowed.
    osg::Matrixd aspectFit(double aspect) const;
    // The colour of the background quad, opaque.
    osg::Vec4 backgroundColour() const;
    void fitCaptureCamera(int width, int height, const osg::Matrixd* view);
    friend class OrthographicProjectionCallback;
    // The colour legend reads the background its text stands on.
    friend class QnGpOsgModelObject;
};
