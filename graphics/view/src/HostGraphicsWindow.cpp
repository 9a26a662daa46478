/*
 * Connects a window owned by the host application to OSG, in both directions. Context, redraw and
 * framebuffer requests from the viewer are passed on to host_, and the window operations do
 * nothing or report failure when there is no host. Input goes the other way: pushInput translates
 * a host event's buttons and modifiers and places it in the event queue, from which the viewer's
 * handlers are served.
 */
#include "HostGraphicsWindow.h"

#include <osgGA/EventQueue>
#include <vyplat/HostWindow.h>

namespace lumevar {

namespace {

int toOsgButton(int button)
{
    switch (button) {
    case vyplat::HostInputEvent::LeftButton:
        return osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON;
    case vyplat::HostInputEvent::MiddleButton:
        return osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON;
    case vyplat::HostInputEvent::RightButton:
        return osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON;
    default:
        return 0;
    }
}

// The event queue's press and release calls take a button number, not the mask bit that
// toOsgButton returns. The two differ for the right button: number 3, mask bit 4. An unknown
// button gives 0, which the queue maps to no button.
unsigned osgButtonNumber(int button)
{
    switch (button) {
    case vyplat::HostInputEvent::LeftButton:
        return 1;
    case vyplat::HostInputEvent::MiddleButton:
        return 2;
    case vyplat::HostInputEvent::RightButton:
        return 3;
    default:
        return 0;
    }
}

// A held modifier of a known side sets that side's bit; one whose side the
// host cannot tell sets both, as the scene-graph library's own masks do.
int sidedModifier(int modifiers, int held, int left, int right, int osgLeft, int osgRight)
{
    // The side bits count only while the general modifier is reported as held.
    if (!(modifiers & held))
        return 0;
    int mask = 0;
    if (modifiers & left)
        mask |= osgLeft;
    if (modifiers & right)
        mask |= osgRight;
    // Shift with the left bit gives the left mask alone; Shift with no side bit leaves mask at 0
    // and gives both.
    return mask ? mask : osgLeft | osgRight;
}

} // namespace

int toOsgModifiers(int modifiers)
{
    using E = vyplat::HostInputEvent;
    using G = osgGA::GUIEventAdapter;
    int mask = sidedModifier(modifiers, E::ShiftModifier, E::LeftShiftModifier,
                             E::RightShiftModifier, G::MODKEY_LEFT_SHIFT, G::MODKEY_RIGHT_SHIFT);
    mask |= sidedModifier(modifiers, E::ControlModifier, E::LeftControlModifier,
                          E::RightControlModifier, G::MODKEY_LEFT_CTRL, G::MODKEY_RIGHT_CTRL);
    if (modifiers & E::AltModifier)
        mask |= G::MODKEY_ALT;
    return mask;
}

HostGraphicsWindow::HostGraphicsWindow(osg::GraphicsContext::Traits* traits,
                                       vyplat::HostWindow* host)
    : osgViewer::GraphicsWindowEmbedded(traits),
      host_(host)
{
    // Window coordinates of events run downwards, as the host reports them.
    getEventQueue()->getCurrentEventState()->setMouseYOrientation(
        osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS);
}

HostGraphicsWindow::~HostGraphicsWindow() = default;

// False tells OSG that the context could not be made current. With a host the answer is true,
// whatever came of the host's own call.
bool HostGraphicsWindow::makeCurrentImplementation()
{
    if (!host_)
        return false;
    host_->makeCurrent();
    return true;
}

bool HostGraphicsWindow::releaseContextImplementation()
{
    if (!host_)
        return false;
    host_->doneCurrent();
    return true;
}

void HostGraphicsWindow::requestRedraw()
{
    if (host_)
        host_->requestFrame();
}

// Asks for one frame to get drawing started; continuous_ keeps the wish for the frames after it.
void HostGraphicsWindow::requestContinuousUpdate(bool needed)
{
    continuous_ = needed;
    if (needed && host_)
        host_->requestFrame();
}

void HostGraphicsWindow::clearBeforeFrame()
{
    // Clearing issues OpenGL calls, which need a realized context.
    if (host_ && isRealized())
        osgViewer::GraphicsWindowEmbedded::clear();
}

void HostGraphicsWindow::syncDefaultFramebuffer()
{
    // A host may draw its window into a framebuffer object other than 0, and may replace it, for
    // example on a resize. OSG has to return to the host's current one after rendering to a
    // texture.
    if (host_)
        setDefaultFboId(host_->defaultFramebufferObject());
}

void HostGraphicsWindow::pushInput(const vyplat::HostInputEvent& e)
{
    osgGA::EventQueue* queue = getEventQueue();
    const float x = static_cast<float>(e.x);
    const float y = static_cast<float>(e.y);
    osgGA::GUIEventAdapter* state = queue->getCurrentEventState();
    // Set before the switch, because the queue copies its current state into the events it
    // creates.
    state->setModKeyMask(toOsgModifiers(e.modifiers));
    switch (e.type) {
    case vyplat::HostInputEvent::MousePress:
        queue->mouseButtonPress(x, y, osgButtonNumber(e.button));
        break;
    case vyplat::HostInputEvent::MouseRelease:
        queue->mouseButtonRelease(x, y, osgButtonNumber(e.button));
        break;
    case vyplat::HostInputEvent::MouseDoubleClick:
        queue->mouseDoubleButtonPress(x, y, osgButtonNumber(e.button));
        break;
    case vyplat::HostInputEvent::MouseMove: {
        int mask = 0;
        for (int b : {vyplat::HostInputEvent::LeftButton, vyplat::HostInputEvent::MiddleButton,
                      vyplat::HostInputEvent::RightButton})
            if (e.buttons & b)
                mask |= toOsgButton(b);
        // The mask comes from the buttons the host reports as held, so a release that was not
        // delivered here does not leave a button stuck. It must be set before mouseMotion, which
        // queues a DRAG when a button is down and a MOVE otherwise.
        state->setButtonMask(mask);
        queue->mouseMotion(x, y);
        break;
    }
    case vyplat::HostInputEvent::Wheel:
        // mouseScroll takes no position, so the pointer is moved first and the scroll event
        // carries the place where the wheel was turned.
        queue->mouseMotion(x, y);
        queue->mouseScroll(e.wheelDelta > 0 ? osgGA::GUIEventAdapter::SCROLL_UP
                                            : osgGA::GUIEventAdapter::SCROLL_DOWN);
        break;
    case vyplat::HostInputEvent::KeyPress:
        queue->keyPress(e.key);
        break;
    case vyplat::HostInputEvent::KeyRelease:
        queue->keyRelease(e.key);
        break;
    }
}

} // namespace lumevar
