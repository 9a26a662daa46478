#pragma once
// The interaction status table a view reads on every event: the operation
// mode of the left button, the camera manipulator, what Escape does and
// whether frames go on being drawn. Header-only: the graphics module and
// the program that hosts its view share it without linking each other.

// The classes are seen alike on both sides of the module boundary.
#if defined(__GNUC__)
#define LUMEVAR_INTERFACE_VISIBLE __attribute__((visibility("default")))
#else
#define LUMEVAR_INTERFACE_VISIBLE
#endif

namespace lumevar {

// Values of the status table's operation mode and who acts on them. The
// main manipulator moves the camera with the left button in the first five
// (any other value leaves the camera alone); the handlers act only while the
// mode holds their value.
enum OperationMode : int {
    kOperationNone = 0,          // the camera stays; no handler acts
    kOperationPan = 1,           // main manipulator: pan
    kOperationPick = 3,          // pick handler: a click adds to the selection
    kOperationBoxSelect = 4,     // box-selection handler
    kOperationDolly = 5,         // main manipulator: dolly
    kOperationOrbit = 11,        // main manipulator: free orbit (the default)
    kOperationZoomWindow = 13,   // zoom-window handler
    kOperationTurnVertical = 14, // main manipulator: orbit about the fixed up axis
    kOperationDragEntities = 15, // entity drag handler
    kOperationPickReplace = 16,  // pick handler: a click replaces the selection
    kOperationMeasure = 18,      // measure handler
    kOperationClipBox = 19,      // clip handler: a box, then planes across x, y, z
    kOperationClipX = 20,
    kOperationClipY = 21,
    kOperationClipZ = 22,
};

// Values of the status table's navigation mode: which camera manipulator
// the view runs.
enum NavigationMode : int {
    kNavigationOrbit = 0, // the main manipulator
    kNavigationDrive = 1,
    kNavigationFlight = 2,
    kNavigationCameraPath = 3,
    kNavigationRoute = 4, // a route's path, played by the route handler
    kNavigationWalk = 5,  // the walk manipulator: w, s, a, d, q, e and the wheel
};

// Values of the status table's playback command, which the route handler
// carries out in the route navigation mode on every event: a restart plays
// the path handed to the player from its beginning and turns into a start;
// a start hands the route's path to the player once and plays it; pause and
// resume act once each.
enum PlaybackCommand : int {
    kPlaybackRestart = 0,
    kPlaybackPause = 1,
    kPlaybackResume = 2,
    kPlaybackStart = 3,
};

// The interaction codes the viewer's handlers and main manipulator read on
// every event.
class LUMEVAR_INTERFACE_VISIBLE ViewStatus {
public:
    virtual ~ViewStatus() = default;
    // Live address of the operation mode (an OperationMode value).
    virtual const int* operationModeAddress() = 0;
    // Camera manipulator: 0 main orbit, 1 drive, 2 flight, 3 camera path,
    // 4 animation path, 5 first person.
    virtual int navigationMode() = 0;
    // 8: Escape clears the selection.
    virtual int escapeAction() = 0;
    // Non-zero: the view keeps drawing frames.
    virtual int continuousRendering() = 0;
    // Route playback in navigation mode 4: 0 restart from the beginning,
    // 1 pause, 2 resume, 3 play from the start once; the route handler
    // turns a carried-out restart into 3. A table without playback answers
    // -1, which nothing acts on.
    virtual int playbackCommand() { return -1; }
    virtual void setPlaybackCommand(int) {}
    // Clip planes: 1 show, 3 remove; entity dragging: 4 active, 6 ended.
    virtual int dragMode() { return 0; }
    virtual void setDragMode(int) {}
    // The dragger the entity drag handler builds: 1 to 14, others none.
    virtual int draggerType() { return 0; }
};

// A status table of its own, with the defaults of a fresh table; for views
// that run without the framework's graphics utilities.
class LUMEVAR_INTERFACE_VISIBLE LocalViewStatus : public ViewStatus {
public:
    int operationMode = kOperationOrbit;
    int navigation = 0;
    int escape = 8;
    int continuous = 0;
    int playback = 0;
    int drag = 0;
    int dragger = 0;

    const int* operationModeAddress() override { return &operationMode; }
    int navigationMode() override { return navigation; }
    int escapeAction() override { return escape; }
    int continuousRendering() override { return continuous; }
    int playbackCommand() override { return playback; }
    void setPlaybackCommand(int command) override { playback = command; }
    int dragMode() override { return drag; }
    void setDragMode(int mode) override { drag = mode; }
    int draggerType() override { return dragger; }
};

} // namespace lumevar
