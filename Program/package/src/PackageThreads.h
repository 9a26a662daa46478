#pragma once
// Work of the package spread over threads: items taken one by one, in
// order, by as many threads as the calling thread may run on.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "vyplat/Processors.h"

// Runs work(i) for every i below count, the calling thread among the
// workers; answers the threads used (no more than the items).
inline unsigned RunPackageWork(size_t count, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    auto each = [&next, count, &work]() {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    const size_t threads = std::min<size_t>(count, vyplat::usableProcessors());
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(each);
    each();
    for (std::thread& w : workers)
        w.join();
    return unsigned(threads);
}
