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

// Has the system back the whole pages of [data, data + bytes), a piece per
// thread. Nothing changes where the system cannot (the pages then come at
// first touch).
inline void backPages(void* data, size_t bytes)
{
    constexpr uintptr_t kPage = 4096;
    constexpr std::ptrdiff_t kPiece = std::ptrdiff_t(8) << 20;
    if (bytes < kBackedBytes)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (to <= from)
        return;
    const std::ptrdiff_t pieces = static_cast<std::ptrdiff_t>((to - from + kPiece - 1) / kPiece);
#pragma omp parallel for schedule(static) if (pieces > 1)
    for (std::ptrdiff_t i = 0; i < pieces; ++i) {
        const uintptr_t at = from + static_cast<uintptr_t>(i * kPiece);
        const uintptr_t end = at + kPiece < to ? at + kPiece : to;
        vyplat::backPagesNow(reinterpret_cast<void*>(at), end - at);
    }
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
