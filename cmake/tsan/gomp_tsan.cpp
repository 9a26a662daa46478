// The OpenMP run time as ThreadSanitizer must see it. libgomp is not built
// with the sanitizer and waits on futexes, so the sanitizer sees none of the
// order it makes: every hand-over at a fork, a join, a barrier or a critical
// section would be reported as a race. In the thread-sanitised tree the
// program's calls into libgomp are redirected here (the linker's --wrap),
// and these functions tell the sanitizer of the order each call makes
// before and after calling the real one. Nothing else changes: the loops
// still run on libgomp's team of threads, whose own data races show as in
// any other code.
#include <sanitizer/tsan_interface.h>

extern "C" {
void __real_GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags);
void __real_GOMP_parallel_loop_dynamic(void (*fn)(void*), void* data, unsigned threads, long start,
                                       long end, long incr, long chunk, unsigned flags);
void __real_GOMP_parallel_loop_nonmonotonic_dynamic(void (*fn)(void*), void* data, unsigned threads,
                                                    long start, long end, long incr, long chunk,
                                                    unsigned flags);
void __real_GOMP_parallel_loop_guided(void (*fn)(void*), void* data, unsigned threads, long start,
                                      long end, long incr, long chunk, unsigned flags);
void __real_GOMP_parallel_loop_static(void (*fn)(void*), void* data, unsigned threads, long start,
                                      long end, long incr, long chunk, unsigned flags);
void __real_GOMP_barrier();
bool __real_GOMP_barrier_cancel();
void __real_GOMP_loop_end();
bool __real_GOMP_loop_end_cancel();
void __real_GOMP_critical_start();
void __real_GOMP_critical_end();
void __real_GOMP_critical_name_start(void** name);
void __real_GOMP_critical_name_end(void** name);
void __real_GOMP_atomic_start();
void __real_GOMP_atomic_end();
}

namespace {

// One parallel region: the addresses the sanitizer keys its order on (the
// fork is keyed on the region record itself, which the team reads first).
struct Team {
    char join = 0;
    // Barriers alternate between two addresses: a thread that has passed a
    // barrier and reached the next one must not hand its later work to a
    // thread still leaving the first.
    char barrier[2] = {0, 0};
};

// What each thread of a region knows of it.
struct Member {
    Team* team = nullptr;
    unsigned barriers = 0;
};

thread_local Member tMember;

struct Region {
    void (*fn)(void*);
    void* data;
    Team* team;
};

// The region's body as every thread of the team (the calling one too) runs
// it: it starts after the fork and ends before the join.
void body(void* p)
{
    __tsan_acquire(p);
    const Region* region = static_cast<const Region*>(p);
    const Member outer = tMember;
    tMember = Member{region->team, 0};
    region->fn(region->data);
    __tsan_release(&region->team->join);
    tMember = outer;
}

template <class Run> void parallel(void (*fn)(void*), void* data, Run run)
{
    Team team;
    Region region{fn, data, &team};
    __tsan_release(&region);
    run(&body, static_cast<void*>(&region));
    __tsan_acquire(&team.join);
}

// Every thread of the team reaches the barrier before any leaves it.
template <class Wait> auto barrier(Wait wait)
{
    Team* team = tMember.team;
    char* at = team ? &team->barrier[tMember.barriers++ % 2] : nullptr;
    if (at)
        __tsan_release(at);
    auto result = wait();
    if (at)
        __tsan_acquire(at);
    return result;
}

char gUnnamedCritical;
char gAtomic;

} // namespace

extern "C" {

void __wrap_GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags)
{
    parallel(fn, data,
             [&](void (*f)(void*), void* d) { __real_GOMP_parallel(f, d, threads, flags); });
}

#define VY_WRAP_PARALLEL_LOOP(kind)                                                                \
    void __wrap_GOMP_parallel_loop_##kind(void (*fn)(void*), void* data, unsigned threads,         \
                                          long start, long end, long incr, long chunk,             \
                                          unsigned flags)                                          \
    {                                                                                              \
        parallel(fn, data, [&](void (*f)(void*), void* d) {                                        \
            __real_GOMP_parallel_loop_##kind(f, d, threads, start, end, incr, chunk, flags);       \
        });                                                                                        \
    }
VY_WRAP_PARALLEL_LOOP(dynamic)
VY_WRAP_PARALLEL_LOOP(nonmonotonic_dynamic)
VY_WRAP_PARALLEL_LOOP(guided)
VY_WRAP_PARALLEL_LOOP(static)
#undef VY_WRAP_PARALLEL_LOOP

void __wrap_GOMP_barrier()
{
    barrier([] {
        __real_GOMP_barrier();
        return 0;
    });
}

bool __wrap_GOMP_barrier_cancel()
{
    return barrier([] { return __real_GOMP_barrier_cancel(); });
}

void __wrap_GOMP_loop_end()
{
    barrier([] {
        __real_GOMP_loop_end();
        return 0;
    });
}

bool __wrap_GOMP_loop_end_cancel()
{
    return barrier([] { return __real_GOMP_loop_end_cancel(); });
}

void __wrap_GOMP_critical_start()
{
    __real_GOMP_critical_start();
    __tsan_acquire(&gUnnamedCritical);
}

void __wrap_GOMP_critical_end()
{
    __tsan_release(&gUnnamedCritical);
    __real_GOMP_critical_end();
}

void __wrap_GOMP_critical_name_start(void** name)
{
    __real_GOMP_critical_name_start(name);
    __tsan_acquire(name);
}

void __wrap_GOMP_critical_name_end(void** name)
{
    __tsan_release(name);
    __real_GOMP_critical_name_end(name);
}

void __wrap_GOMP_atomic_start()
{
    __real_GOMP_atomic_start();
    __tsan_acquire(&gAtomic);
}

void __wrap_GOMP_atomic_end()
{
    __tsan_release(&gAtomic);
    __real_GOMP_atomic_end();
}

} // extern "C"
