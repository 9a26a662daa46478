#pragma once
// How many processors the calling thread may run on: the size that work
// spread over threads is dealt into. A machine's processor count is not it
// when the process is held to fewer (taskset, a container's processor set):
// more parts than processors only add the parts' own overhead.
#include "vyplat/Export.h"

namespace vyplat {

// The processors in the calling thread's affinity set; the machine's count
// when the set cannot be read; at least 1.
VYPLAT_API unsigned usableProcessors();

} // namespace vyplat
