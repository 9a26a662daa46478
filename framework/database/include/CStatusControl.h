#pragma once
// Interaction state of the graphics module, as the windowing hook reads it.
#include "OrvandelixExport.h"

class ORVANDELIX_API CStatusControl {
public:
    virtual ~CStatusControl();
    // Non-zero when every window message should keep the render thread
    // running; zero when each input, size or move message draws one frame.
    virtual int continuousRendering() const = 0;

protected:
    CStatusControl() = default;
};
