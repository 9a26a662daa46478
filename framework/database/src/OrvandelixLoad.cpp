// Process-wide settings that hold from the moment the framework library is
// loaded: the framework works with row vectors, so matrices carry their
// translation in elements 12-14.
#include "QnGeContext.h"

namespace {
struct FrameworkLoad {
    FrameworkLoad() { QnGeContext::gMatrixForm = kMatrixFormRow; }
};
const FrameworkLoad kFrameworkLoad;
} // namespace
