// A plain library the graphics module's list names: records that it loaded.
#include "host_test_log.h"

namespace {
struct Loaded {
    Loaded() { orvhost::record("plain:loaded"); }
    ~Loaded() { orvhost::record("plain:freed"); }
} gLoaded;
} // namespace
