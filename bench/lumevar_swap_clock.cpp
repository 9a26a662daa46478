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
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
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

} // namespace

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
