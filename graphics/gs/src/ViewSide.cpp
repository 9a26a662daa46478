#include "ViewSide.h"

#include <atomic>

namespace lumevar {

namespace {
// Set while the module is loaded, read from any thread that draws.
std::atomic<ViewSide*> registered{nullptr};
} // namespace

ViewSide* viewSide() { return registered.load(std::memory_order_acquire); }

void setViewSide(ViewSide* side) { registered.store(side, std::memory_order_release); }

} // namespace lumevar
