#pragma once
// The window a graphics view draws into, as the program gives it.
//
// The program owns the window and its OpenGL context (a compatibility-profile
// context: the scene-graph library draws with the fixed-function pipeline);
// the graphics module draws into it on the window's thread. Both sides see
// only these two small interfaces, so neither the graphics module nor the
// framework links the program's toolkit.
//
// Sizes and positions are in device pixels, y growing downwards from the
// window's top-left corner.

namespace vyplat {

// One input event of the window, already in device pixels.
struct HostInputEvent {
    enum Type {
        MousePress,
        MouseRelease,
        MouseDoubleClick,
        MouseMove,
        Wheel,
        KeyPress,
        KeyRelease,
    };
    // Mouse buttons, or-ed together in `buttons`; `button` names the one
    // pressed or released.
    enum Button { LeftButton = 1, MiddleButton = 2, RightButton = 4 };
    // Modifier keys, or-ed together. With Shift or Control held, the side
    // bits say which of the two keys is down where the host can tell it (from
    // the key symbols of its key events); neither side bit: the host cannot
    // tell.
    enum Modifier {
        ShiftModifier = 1,
        ControlModifier = 2,
        AltModifier = 4,
        LeftShiftModifier = 8,
        RightShiftModifier = 16,
        LeftControlModifier = 32,
        RightControlModifier = 64,
    };
    // Key symbols other than printable characters (which are their lower-case
    // character code).
    enum Key {
        KeyEscape = 0xFF1B,
        KeyReturn = 0xFF0D,
        KeyTab = 0xFF09,
        KeyBackSpace = 0xFF08,
        KeyDelete = 0xFFFF,
        KeyLeft = 0xFF51,
        KeyUp = 0xFF52,
        KeyRight = 0xFF53,
        KeyDown = 0xFF54,
        KeyPageUp = 0xFF55,
        KeyPageDown = 0xFF56,
        KeyHome = 0xFF50,
        KeyEnd = 0xFF57,
        KeyShift = 0xFFE1, // the left one, or a Shift of unknown side
        KeyRightShift = 0xFFE2,
        KeyControl = 0xFFE3, // the left one, or a Control of unknown side
        KeyRightControl = 0xFFE4,
        KeyAlt = 0xFFE9,
        KeyF1 = 0xFFBE,
    };

    Type type = MouseMove;
    double x = 0.0; // device pixels from the left edge
    double y = 0.0; // device pixels from the top edge
    int button = 0;
    int buttons = 0;
    int modifiers = 0;
    int key = 0;             // lower-case character code or a Key value
    double wheelDelta = 0.0; // positive: away from the user (scroll up)
};

// What the graphics module hands the window: it is told when the context is
// ready, when to draw, the new size and every input event.
class HostWindowClient {
public:
    virtual ~HostWindowClient() = default;
    // The OpenGL context exists and is current.
    virtual void hostInitialized() {}
    // Draw one frame now; the context is current and its default framebuffer
    // is bound.
    virtual void hostPaint() = 0;
    // The drawable is now width x height device pixels (0 when minimised).
    virtual void hostResized(int width, int height) = 0;
    virtual void hostInput(const HostInputEvent& event) = 0;
    // The window is going away; the context is current one last time.
    virtual void hostClosing() {}
};

// What the program gives the graphics module.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    // Size of the drawable in device pixels.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // Device pixels per logical pixel.
    virtual double devicePixelRatio() const { return 1.0; }
    // Makes the window's OpenGL context current on the calling thread.
    virtual void makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    // The framebuffer object the window draws into (0: the window itself).
    virtual unsigned defaultFramebufferObject() const { return 0; }
    // Samples per pixel of the context the window got (0: no multisampling),
    // which may be fewer than were asked for.
    virtual int samples() const { return 0; }
    // Asks for a frame soon: the window calls hostPaint on its own thread.
    virtual void requestFrame() = 0;
    // Cursor position in device pixels; false when unknown.
    virtual bool cursorPosition(double& x, double& y) const = 0;
    // The client that draws into the window and receives its events; null
    // detaches it.
    virtual void setClient(HostWindowClient* client) = 0;
    virtual HostWindowClient* client() const = 0;
};

} // namespace vyplat
