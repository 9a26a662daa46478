// Allocation for the engine's large working arrays (triangulation records,
// sort keys, index triples): from 2 MiB on, a mapping of its own, backed by
// the system in one call rather than a fault per page at first touch, and
// given back whole when released. Smaller arrays come from the heap.
#pragma once

#include "vyplat/System.h"

#include <cstddef>
#include <new>
#include <vector>

namespace QmdTriMesh {

namespace large {

constexpr size_t kOwnMapping = size_t(2) << 20;

inline size_t mappedSize(size_t bytes)
{
    return (bytes + kOwnMapping - 1) / kOwnMapping * kOwnMapping;
}

// backNow false leaves a mapping's pages to come at first touch (or to be
// backed by the caller).
inline void* allocate(size_t bytes, bool backNow = true)
{
    if (bytes < kOwnMapping)
        return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
    void* p = vyplat::mapZeroedPages(size);
    if (!p)
        throw std::bad_alloc();
    if (backNow)
        vyplat::backPagesNow(p, size);
    return p;
}

inline void release(void* p, size_t bytes)
{
    if (!p)
        return;
    if (bytes < kOwnMapping)
        ::operator delete(p);
    else
        vyplat::unmapPages(p, mappedSize(bytes));
}

} // namespace large

template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(large::allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { large::release(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargeAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const LargeAllocator<U>&) const { return false; }
};

template <class T> using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace QmdTriMesh
