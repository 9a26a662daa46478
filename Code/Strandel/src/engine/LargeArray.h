// Allocation for the engine's large working arrays (triangulation records,
// sort keys, index triples) and the store's record blocks: from 2 MiB on, a
// mapping of its own, on large pages where the system gives them, backed by
// the system in one call rather than a fault per page at first touch, and
// given back when released. Smaller arrays come from the heap. Large pages
// matter beyond the look-ups' address translations: under a hypervisor that
// shadows the page tables, the first touch of every small page costs a trip
// to the host even once the system has backed it (a run of 10^6 points
// touches some 10^5 of them), while a large page costs one.
//
// While a ReuseScope is open on the thread (one triangulation run), released
// mappings are kept and handed out again to the next large arrays of the
// run, so the pages one step has touched serve the next step instead of new
// ones; the scope gives back what is left when it closes.
#pragma once

#include "vyplat/System.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace QmdTriMesh {

namespace large {

constexpr size_t kOwnMapping = size_t(2) << 20;

inline size_t mappedSize(size_t bytes)
{
    return (bytes + kOwnMapping - 1) / kOwnMapping * kOwnMapping;
}

// Released mappings kept for reuse on this thread: address ranges in whole
// 2 MiB steps, in address order, neighbours joined.
struct Kept {
    int scopes = 0;
    std::vector<std::pair<char*, size_t>> ranges;
};

inline Kept& kept()
{
    static thread_local Kept k;
    return k;
}

// The front of the smallest kept range that holds `size` bytes, or null.
inline void* takeKept(size_t size)
{
    Kept& k = kept();
    size_t best = k.ranges.size();
    for (size_t i = 0; i < k.ranges.size(); ++i)
        if (k.ranges[i].second >= size &&
            (best == k.ranges.size() || k.ranges[i].second < k.ranges[best].second))
            best = i;
    if (best == k.ranges.size())
        return nullptr;
    char* p = k.ranges[best].first;
    if (k.ranges[best].second == size) {
        k.ranges.erase(k.ranges.begin() + static_cast<std::ptrdiff_t>(best));
    } else {
        k.ranges[best].first += size;
        k.ranges[best].second -= size;
    }
    return p;
}

inline void keep(char* p, size_t size)
{
    auto& r = kept().ranges;
    auto at = std::lower_bound(r.begin(), r.end(), std::make_pair(p, size_t(0)));
    at = r.insert(at, {p, size});
    if (at + 1 != r.end() && at->first + at->second == (at + 1)->first) {
        at->second += (at + 1)->second;
        r.erase(at + 1);
    }
    if (at != r.begin() && (at - 1)->first + (at - 1)->second == at->first) {
        (at - 1)->second += at->second;
        r.erase(at);
    }
}

// backNow false leaves a new mapping's pages to come at first touch (or to
// be backed by the caller); zeroed false allows a reused mapping to keep
// what it held.
inline void* allocate(size_t bytes, bool backNow = true, bool zeroed = true)
{
    if (bytes < kOwnMapping)
        return ::operator new(bytes);
    const size_t size = mappedSize(bytes);
    if (kept().scopes > 0)
        if (void* p = takeKept(size)) {
            if (zeroed)
                std::memset(p, 0, size);
            return p;
        }
    void* p = vyplat::mapZeroedLargePages(size);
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
    else if (kept().scopes > 0)
        keep(static_cast<char*>(p), mappedSize(bytes));
    else
        vyplat::unmapPages(p, mappedSize(bytes));
}

// Keeps released mappings for reuse while it is open (scopes nest).
class ReuseScope {
public:
    ReuseScope() { ++kept().scopes; }
    ~ReuseScope()
    {
        Kept& k = kept();
        if (--k.scopes > 0)
            return;
        for (const auto& r : k.ranges)
            vyplat::unmapPages(r.first, r.second);
        k.ranges.clear();
        k.ranges.shrink_to_fit();
    }
    ReuseScope(const ReuseScope&) = delete;
    ReuseScope& operator=(const ReuseScope&) = delete;
};

} // namespace large

template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(large::allocate(n * sizeof(T), true, false)); }
    void deallocate(T* p, size_t n) { large::release(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargeAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const LargeAllocator<U>&) const { return false; }
};

template <class T> using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace QmdTriMesh
