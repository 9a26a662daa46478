// Idle OpenMP threads sleep instead of spinning.
//
// The geometry kernel runs its long loops on OpenMP thread teams. By
// default the run time keeps a team's threads spinning for a while after
// every loop in case another follows; on a machine busy with other work
// those spinning threads take processor time from it. The run time reads
// its wait policy from the environment once, while the loader initialises
// it, so the policy has to be in the environment before that.
//
// This library does only that, in its initialiser. It needs nothing of
// the OpenMP run time, and the kernel names it right after the OpenMP run time
// (Code/Strandel/CMakeLists.txt): the loader loads it after the run time
// and initialises libraries that do not depend on each other in the
// reverse of their loading order, so this runs first. A policy the user
// gives (OMP_WAIT_POLICY or GOMP_SPINCOUNT in the environment) is left as
// it is.
#include <stdlib.h>

namespace {

__attribute__((constructor)) void threadsWaitPassivelyUnlessTold()
{
    if (!getenv("OMP_WAIT_POLICY") && !getenv("GOMP_SPINCOUNT"))
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
}

} // namespace
