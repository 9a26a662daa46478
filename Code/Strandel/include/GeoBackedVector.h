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

#include <cstddef>
#include <cstdint>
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
