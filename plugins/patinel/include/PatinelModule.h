#pragma once
// The texture plug-in module: its entry, its command group "ZOZAR_TEXTURETEST"
// and the images it takes from the system textures.
#include "PatinelExport.h"

#include <cstdint>

class QnImage;

// Message 1 registers the service "Patinol", the command group and the five
// textured entity classes; message 2 removes them and frees the images the
// commands took. Answers 0.
extern "C" PATINEL_API int vyrxEntryPoint(int32_t message, void* module);

namespace patinel {

struct CommandRow {
    const wchar_t* globalName;
    const wchar_t* localName;
    uint32_t flags;
};

// The commands in registration order.
PATINEL_API const CommandRow* commandRows(int& count);

// The image slots of the module, each filled on demand from one system
// texture and kept for later commands.
enum Slot { kRectSlot, kCircleSlot, kTriangleSlot, kBoxSlot, kCylinderSideSlot, kCylinderEndSlot };

// The slot's image, filled from its system texture when empty; null when the
// library does not have it. The module keeps the image.
PATINEL_API QnImage* slotImage(Slot slot);
// Frees the slot's image and empties the slot.
PATINEL_API void releaseSlot(Slot slot);
// True when the slot holds an image.
PATINEL_API bool slotFilled(Slot slot);

} // namespace patinel
