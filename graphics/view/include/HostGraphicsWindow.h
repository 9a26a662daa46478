#pragma once
// The scene-graph library's window on a program-owned host window: the
// embedded graphics window whose context is the host's, made current through
// the host and drawing into the host's framebuffer object.
#include <osgViewer/GraphicsWindow>

#include "LumevarExport.h"

namespace vyplat {
class HostWindow;
struct HostInputEvent;
} // namespace vyplat

namespace lumevar {

// The scene-graph library's modifier mask of a host event's modifiers: the
// side of a Shift or Control key where the host tells it, both sides where
// it cannot.
LUMEVAR_API int toOsgModifiers(int hostModifiers);

class LUMEVAR_API HostGraphicsWindow : public osgViewer::GraphicsWindowEmbedded {
public:
    HostGraphicsWindow(osg::GraphicsContext::Traits* traits, vyplat::HostWindow* host);

    vyplat::HostWindow* host() const { return host_; }
    // Forgets the host (it is going away); the window then draws nothing.
    void detachHost() { host_ = nullptr; }

    bool valid() const override { return host_ != nullptr; }
    bool makeCurrentImplementation() override;
    bool releaseContextImplementation() override;
    void requestRedraw() override;
    void requestContinuousUpdate(bool needed) override;
    bool isContinuousUpdate() const { return continuous_; }

    // The library clears a window's buffer after swapping it, ready for the
    // next frame; the host's framebuffer is shown after the frame instead, so
    // the clear must come before the frame: clear() does nothing and the
    // kernel calls clearBeforeFrame() instead.
    void clear() override {}
    void clearBeforeFrame();

    // Binds the host's framebuffer object as the default one of every camera
    // drawing into this window; called before each frame.
    void syncDefaultFramebuffer();

    // Puts one host input event on the window's event queue, as the
    // scene-graph library's event with y growing downwards.
    void pushInput(const vyplat::HostInputEvent& event);

protected:
    ~HostGraphicsWindow() override;

private:
    vyplat::HostWindow* host_;
    bool continuous_ = false;
};

} // namespace lumevar
