#pragma once
// What a program asks of the graphics module's view: the looks, the camera,
// picking, camera paths and their video frames. The module exports one
// object of this kind under kViewControlEntry; a program takes it from the
// module the framework loaded (never linking the module) and every call goes
// to the graphics view of the framework's active document, or does nothing
// (answering false, zero or empty) while there is none.
//
// Window points are in device pixels, x to the right and y downwards from
// the window's top left corner, as the host window reports them.
#include <functional>
#include <string>
#include <vector>

#include <DbObjectId.h>

#include "LumevarViewStatus.h"

class QnGsNode;

namespace lumevar {

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class LUMEVAR_INTERFACE_VISIBLE ViewControl {
public:
    // Whether the active document has a graphics view.
    virtual bool hasView() = 0;
    // The status table every view made from now on reads (and the current
    // view too); null: the views keep a table of their own.
    virtual void setStatusTable(ViewStatus* table) = 0;
    // Geometries made from now on hand their arrays to the driver as buffer
    // objects instead of display lists.
    virtual void preferBufferObjects() = 0;
    // Asks the view for a frame.
    virtual void redraw() = 0;
    // While false, the frames the view runs on the spot draw nothing.
    virtual bool framesDrawn() = 0;
    virtual void setFramesDrawn(bool drawn) = 0;
    // Whether the scene the view draws holds geometry of the model (the
    // database's entities handed to it and drawn into nodes), not only its
    // overlays; false without a view.
    virtual bool modelInScene() = 0;

    // Looks. Render modes are the view's own (2 wire, 10 shaded, ...).
    virtual void setBackgroundColor(int r, int g, int b) = 0;
    virtual void setRenderMode(int mode) = 0;
    virtual void setLightingMode(unsigned char value, int mode) = 0;
    // False when the folder has no six sky pictures.
    virtual bool setSkyBox(const std::wstring& folder) = 0;
    virtual void removeSkyBox() = 0;

    // Camera.
    virtual void zoomAll() = 0;
    virtual void zoomExtents(const Point3& lo, const Point3& hi) = 0;
    // Centres the view on a point, which the orbits then turn about.
    virtual bool centreOn(const Point3& point) = 0;
    virtual bool cameraPose(Point3& eye, Point3& centre, Point3& up) = 0;
    // Radius of the scene's bound; 0 without a scene.
    virtual double sceneRadius() = 0;
    // Size of the view's viewport; false without one.
    virtual bool viewportSize(double& width, double& height) = 0;
    // The projection volume the camera draws with (left, right, bottom and
    // top on the near plane, near and far), read from its projection; false
    // without a view. The view's projection flag (1 for the graphics view,
    // 0 without one). Setting a volume hands it to the camera for the next
    // frame, drawing none itself.
    virtual bool frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                         double& zFar) = 0;
    virtual void setFrustum(double left, double right, double bottom, double top, double zNear,
                            double zFar) = 0;
    virtual int projectionFlag() = 0;

    // Picking. The surface point drawn at a window point.
    virtual bool pickPoint(double x, double y, Point3& hit) = 0;
    // The entities drawn at a window point, nearest first, each once (erased
    // ones left out).
    virtual std::vector<DbObjectId> pickEntities(double x, double y) = 0;

    // Camera paths: recorded into a file while the camera moves.
    virtual void setPathFile(const std::wstring& file) = 0;
    virtual bool startPathRecording() = 0;
    virtual void stopPathRecording() = 0;
    virtual bool isRecordingPath() = 0;
    // Hands the camera path of a file to the view's route player, which
    // plays it in the route navigation mode (kNavigationRoute) by the status
    // table's playback command: the next start plays it from its beginning
    // (it stops on its last pose), pause holds the camera, resume goes on
    // from there, restart plays it again. False, changing nothing, when the
    // file holds no path or there is no view.
    virtual bool loadPath(const std::wstring& file) = 0;
    // The clock (seconds) recording and playing go by; empty for the
    // frames' own time.
    virtual void setPathTimeSource(std::function<double()> source) = 0;
    // The text of a camera path along route points, built by the view's
    // route follower: one pose per point with a horizontal leg after it, the
    // eye on the point looking level along that leg, and a last pose on the
    // last point keeping the last leg's heading; times go by the legs'
    // horizontal lengths at the follower's speed (50 units a second). Legs
    // without a horizontal length are skipped. Empty when no leg is left.
    virtual std::string cameraPathAlong(const std::vector<Point3>& points) = 0;
    // Renders a path file to numbered JPEG frames in a folder; the number
    // of frames written. `written`, when given, hears of each frame's file
    // (UTF-8) as soon as it is complete, in order; answering false ends the
    // recording.
    virtual int recordFrames(const std::wstring& pathFile, int framesPerSecond, int width,
                             int height, const std::wstring& folder,
                             const std::function<bool(const std::string& file)>& written = {}) = 0;

    // Recalculates the smooth normals of an entity's drawn geometry.
    virtual void recalcNormals(QnGsNode* node) = 0;
    // Works out the frame lines of an entity's drawn geometry again into
    // its graph info (the lines where neighbouring faces meet at an angle);
    // false without a drawn node or graph info.
    virtual bool readOutline(QnGsNode* node) = 0;
    // Lets the graphics utilities' section requests find the view's scene,
    // unless a view of their own was registered.
    virtual void shareViewScene() = 0;

protected:
    ~ViewControl() = default;
};

// The module's export answering its one ViewControl.
using GetViewControlFn = ViewControl* (*)();
inline constexpr const char* kViewControlEntry = "GetViewControl";

} // namespace lumevar
