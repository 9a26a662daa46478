// When a loop of the kernel is worth a team of OpenMP threads.
//
// Starting a team costs microseconds, and the team's threads stay awake for
// a while after the loop (unless the process waits passively, see
// GeoParallelWait.cpp), taking processor time from other work on a busy
// machine. A loop over fewer items than its threshold therefore runs on the
// calling thread. Every parallel loop of the kernel writes only its own
// elements, or gathers per-thread results in thread order (= index order
// under a static schedule), so its result is the same bit for bit whether
// it runs on one thread or many.
//
// Each loop names the threshold of its kind of work per item; the
// thresholds stand for some tens of microseconds of work on one thread.
#pragma once

#include <cstddef>

namespace Vask::parallel {

// A few arithmetic operations per item: copies, conversions, transforms.
constexpr std::ptrdiff_t kCopyItems = 16384;
// A search or a small geometric test per item: a face against a line, a
// cell against a region, a point on a circle.
constexpr std::ptrdiff_t kSearchItems = 2048;
// A weighted sum over many samples per item (inverse distance).
constexpr std::ptrdiff_t kInterpolateItems = 256;
// A small linear system per item (kriging).
constexpr std::ptrdiff_t kSolveItems = 64;

// Whether `items` iterations of a loop whose kind has `threshold` go to a
// team of threads. Used as the loop's clause: `if (parallel::worth(n, t))`.
constexpr bool worth(std::ptrdiff_t items, std::ptrdiff_t threshold = kCopyItems)
{
    return items >= threshold;
}

} // namespace Vask::parallel
