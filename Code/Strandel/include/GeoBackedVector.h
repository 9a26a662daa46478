// Large lists of the kernel sized with their pages backed first.
//
// A list of hundreds of megabytes (the faces of a mesh of millions of
// triangles, the flat lists handed to the algorithm adapter) usually comes
// from fresh pages of the system, each backed by a page fault at its first
// touch: for a face list of 10^6 faces that is some 50,000 faults, which
// cost more than writing the faces. Backing the pages in a few calls, one
// piece per thread, before the list is filled leaves only the writing.
#pragma once

#include "vyplat/System.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace Vask::backed {

// Below this many bytes the pages are left to their first touch.
constexpr size_t kBackedBytes = size_t(4) << 20;
// Threads that back the pieces of a list at most.
constexpr unsigned kBackingThreads = 4;

// Has the system back the pages of [data, data + bytes), in pieces of 8 MiB
// that a few threads take in turn. Nothing changes where the system cannot
// (the pages then come at first touch).
inline void backPages(void* data, size_t bytes)
{
    if (bytes >= kBackedBytes)
        vyplat::backPagesInPieces(data, bytes, size_t(8) << 20, kBackingThreads);
}

// Writes a zero byte into every page of [data, data + bytes), in pieces of
// 8 MiB that up to kBackingThreads threads take in turn: for memory not yet
// in use (the room a list has reserved), whose first write is what costs,
// where backing the pages without writing them does not spare it. Nothing
// is done below kBackedBytes.
inline void touchPages(void* data, size_t bytes)
{
    if (bytes < kBackedBytes)
        return;
    unsigned char* const first = static_cast<unsigned char*>(data);
    constexpr size_t kPage = 4096, kPiece = size_t(8) << 20;
    const size_t pieces = (bytes + kPiece - 1) / kPiece;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            const size_t to = std::min(bytes, (piece + 1) * kPiece);
            for (size_t at = piece * kPiece; at < to; at += kPage)
                first[at] = 0;
        }
    };
    std::vector<std::thread> started;
    try {
        const size_t helpers = std::min<size_t>(kBackingThreads - 1, pieces - 1);
        started.reserve(helpers);
        for (size_t h = 0; h < helpers; ++h)
            started.emplace_back(work);
    } catch (...) {
        // Without a thread (or room to note one) the pieces left are this
        // thread's.
    }
    work();
    for (std::thread& t : started)
        t.join();
}

// `list` resized to `n` elements (default ones, or value-initialised for
// plain types), its storage backed before the elements are made.
template <class T> void resize(std::vector<T>& list, size_t n)
{
    list.clear();
    list.reserve(n);
    backPages(list.data(), n * sizeof(T));
    list.resize(n);
}

} // namespace Vask::backed
