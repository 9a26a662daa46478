// Two pieces of work of the kernel on two threads.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace Vask::parallel {

// Two pieces of work side by side are worth a thread when each has at
// least this many items (triangles of a mesh, say): starting a thread costs
// some tens of microseconds.
constexpr size_t kSideBySideItems = 16384;

// Runs `first` on the calling thread and, when `together` is set, `second`
// beside it on a thread of its own, and returns when both are done: for two
// pieces of work that share nothing (two meshes' stores, say), each of which
// may start its own team of threads. What either throws reaches the caller
// once both have ended, the first's when both throw. Without `together`, or
// without a thread to be had, the second runs after the first.
template <class First, class Second> void sideBySide(bool together, First&& first, Second&& second)
{
    if (!together) {
        first();
        second();
        return;
    }
    std::exception_ptr secondFault;
    std::thread beside;
    try {
        beside = std::thread([&second, &secondFault] {
            try {
                second();
            } catch (...) {
                secondFault = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    std::exception_ptr firstFault;
    try {
        first();
    } catch (...) {
        firstFault = std::current_exception();
    }
    beside.join();
    if (firstFault)
        std::rethrow_exception(firstFault);
    if (secondFault)
        std::rethrow_exception(secondFault);
}

} // namespace Vask::parallel
