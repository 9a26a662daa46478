#pragma once
// Pictures of the document's view, rendered off screen with the view's own
// scene and camera.
#include <memory>

#include "VideoDerive.h"

namespace chronoplay {

// A source that renders the graphics module's current view into a pixel
// buffer of the asked size (the view's camera, the projection widened or
// narrowed to the picture's aspect). Capture answers false while there is
// no view or no pixel buffer can be made (no display).
std::unique_ptr<FrameSource> makeOsgFrameSource();

} // namespace chronoplay
