#pragma once
// The module entry of the shape library and the names it registers.
#include "FormwellExport.h"

#include <cstdint>

// Message 1 registers the 38 shape classes and the service "Formwell";
// message 2 removes them again. Any other message does nothing. Answers 0.
extern "C" FORMWELL_API int vyrxEntryPoint(int32_t message, void* module);

namespace formwell {

struct ShapeClassName {
    const wchar_t* name;
    const wchar_t* parent;
};

// The 38 classes in registration order, with their parents.
FORMWELL_API const ShapeClassName* shapeClassNames(int& count);

} // namespace formwell
