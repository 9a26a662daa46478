// Preloaded into a viewer process (the view's own or osgviewer), this
// library stamps every buffer swap of the process with the monotonic clock,
// so both viewers' frames are timed the same way: swap to swap, inside the
// process. At swap number LUMEVAR_SWAP_LAST it reads the back buffer (the
// picture about to be shown) into LUMEVAR_SWAP_PICTURE as raw RGB rows of
// LUMEVAR_SWAP_WIDTH x LUMEVAR_SWAP_HEIGHT pixels, bottom row first, and
// writes every stamp so far, in seconds, one a line, to LUMEVAR_SWAP_STAMPS.
// Without LUMEVAR_SWAP_LAST each stamp is added to that file as it is taken
// (a process may end without running its destructors). The view's process
// reads the swap count through lumevar_swap_count().
//
// With LUMEVAR_KEEP_AFFINITY set, a request of the process to tie one of its
// threads to chosen processors is answered as done and changes nothing: every
// thread keeps the processors the process was started on (taskset), so two
// viewers timed alike also run on the same processors, whichever of them would
// pin its threads by itself. LUMEVAR_SWAP_AFFINITY names a file that receives,
// at the first swap, the processors the swapping thread may run on ("2,3").
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct SwapClock {
    std::vector<double> stamps;
    long last = -1;
    int width = 0, height = 0;
    const char* picture = nullptr;
    const char* stampFile = nullptr;

    SwapClock()
    {
        auto number = [](const char* name) {
            const char* v = std::getenv(name);
            return v ? std::atol(v) : -1L;
        };
        last = number("LUMEVAR_SWAP_LAST");
        width = static_cast<int>(number("LUMEVAR_SWAP_WIDTH"));
        height = static_cast<int>(number("LUMEVAR_SWAP_HEIGHT"));
        picture = std::getenv("LUMEVAR_SWAP_PICTURE");
        stampFile = std::getenv("LUMEVAR_SWAP_STAMPS");
        stamps.reserve(last > 0 ? static_cast<size_t>(last) : 1024);
    }

    void readPicture() const
    {
        if (!picture || width <= 0 || height <= 0)
            return;
        std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        if (FILE* f = std::fopen(picture, "wb")) {
            std::fwrite(rgb.data(), 1, rgb.size(), f);
            std::fclose(f);
        }
    }

    void addStamp(double stamp) const
    {
        if (!stampFile)
            return;
        if (FILE* f = std::fopen(stampFile, "a")) {
            std::fprintf(f, "%.9f\n", stamp);
            std::fclose(f);
        }
    }

    void writeStamps() const
    {
        if (!stampFile)
            return;
        if (FILE* f = std::fopen(stampFile, "w")) {
            for (double s : stamps)
                std::fprintf(f, "%.9f\n", s);
            std::fclose(f);
        }
    }
};

SwapClock& swapClock()
{
    static SwapClock clock;
    return clock;
}

std::atomic<long> gSwaps{0};

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

bool keepAffinity()
{
    static const bool keep = std::getenv("LUMEVAR_KEEP_AFFINITY") != nullptr;
    return keep;
}

// The processors the calling thread may run on, as "0,1,5", to the file
// LUMEVAR_SWAP_AFFINITY names.
void writeAffinity()
{
    const char* file = std::getenv("LUMEVAR_SWAP_AFFINITY");
    if (!file)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return;
    if (FILE* f = std::fopen(file, "w")) {
        const char* separator = "";
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) {
                std::fprintf(f, "%s%d", separator, cpu);
                separator = ",";
            }
        std::fputc('\n', f);
        std::fclose(f);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* set)
{
    if (keepAffinity())
        return 0;
    using Set = int (*)(pthread_t, size_t, const cpu_set_t*);
    static const Set real = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "pthread_setaffinity_np"));
    return real ? real(thread, size, set) : ENOSYS;
}

extern "C" __attribute__((visibility("default"))) int sched_setaffinity(pid_t pid, size_t size,
                                                                        const cpu_set_t* set)
{
    if (keepAffinity())
        return 0;
    using Set = int (*)(pid_t, size_t, const cpu_set_t*);
    static const Set real = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "sched_setaffinity"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(pid, size, set);
}

extern "C" __attribute__((visibility("default"))) long lumevar_swap_count()
{
    return gSwaps.load();
}

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* display,
                                                                      GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    SwapClock& clock = swapClock();
    const long number = gSwaps.load() + 1;
    if (number == 1)
        writeAffinity();
    if (number == clock.last)
        clock.readPicture();
    if (real)
        real(display, drawable);
    clock.stamps.push_back(now());
    gSwaps.store(number);
    if (number == clock.last)
        clock.writeStamps();
    else if (clock.last <= 0)
        clock.addStamp(clock.stamps.back());
}
