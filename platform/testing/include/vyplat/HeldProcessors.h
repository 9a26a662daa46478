#pragma once
// Test support: the calling thread held to the first `count` processors of
// its affinity set, as under `taskset` on a small machine, for as long as the
// guard lives; the destructor gives the thread its former set. Threads the
// held thread starts inherit the smaller set.
#include <sched.h>

namespace vyplat_testing {

class HeldProcessors {
public:
    explicit HeldProcessors(int count)
    {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof(m_before), &m_before) != 0)
            return;
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int cpu = 0; cpu < CPU_SETSIZE && m_held < count; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &held);
                ++m_held;
            }
        if (m_held == 0 || sched_setaffinity(0, sizeof(held), &held) != 0)
            m_held = 0;
    }
    ~HeldProcessors()
    {
        if (m_held > 0)
            sched_setaffinity(0, sizeof(m_before), &m_before);
    }
    HeldProcessors(const HeldProcessors&) = delete;
    HeldProcessors& operator=(const HeldProcessors&) = delete;

    // The processors the thread is held to: `count`, fewer when its set had
    // fewer, 0 when the set could not be changed (a test asserts it).
    int processors() const { return m_held; }

private:
    cpu_set_t m_before;
    int m_held = 0;
};

} // namespace vyplat_testing
