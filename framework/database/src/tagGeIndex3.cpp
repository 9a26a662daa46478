// The pool of mesh triangles.
#include "tagGeIndex3.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_TRIPLES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_TRIPLES_FROM_HEAP 1
#endif
#endif

namespace {

#ifndef ORV_TRIPLES_FROM_HEAP

constexpr std::size_t kSlotBytes = 16;
constexpr std::size_t kBlockBytes = std::size_t(64) << 10;
static_assert(sizeof(tagGeIndex3) <= kSlotBytes, "a triple fits its slot");

struct FreeSlot {
    FreeSlot* next;
};

// Free slots and the unused end of the newest block, behind one lock.
class Pool {
public:
    void* take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return takeLocked();
    }
    void takeMany(std::size_t n, void** slots)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t i = 0;
        try {
            for (; i < n; ++i)
                slots[i] = takeLocked();
        } catch (...) {
            while (i > 0)
                giveLocked(slots[--i]);
            throw;
        }
    }
    void give(void* p) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        giveLocked(p);
    }
    void giveMany(tagGeIndex3* const* triples, std::size_t n) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < n; ++i)
            if (triples[i])
                giveLocked(triples[i]);
    }

private:
    void* takeLocked()
    {
        if (FreeSlot* s = m_free) {
            m_free = s->next;
            return s;
        }
        if (m_next == m_end) {
            m_next = static_cast<unsigned char*>(::operator new(kBlockBytes));
            m_end = m_next + kBlockBytes;
        }
        void* p = m_next;
        m_next += kSlotBytes;
        return p;
    }
    void giveLocked(void* p) noexcept
    {
        auto* s = static_cast<FreeSlot*>(p);
        s->next = m_free;
        m_free = s;
    }

    std::mutex m_mutex;
    FreeSlot* m_free = nullptr;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
};

// Never destroyed: triples may still be freed while the process ends.
Pool& pool()
{
    static Pool* const p = new Pool;
    return *p;
}

#endif

} // namespace

void* tagGeIndex3::operator new(std::size_t size)
{
#ifndef ORV_TRIPLES_FROM_HEAP
    if (size == sizeof(tagGeIndex3))
        return pool().take();
#endif
    return ::operator new(size);
}

void tagGeIndex3::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
#ifndef ORV_TRIPLES_FROM_HEAP
    if (size == sizeof(tagGeIndex3)) {
        pool().give(p);
        return;
    }
#endif
    ::operator delete(p);
}

void tagGeIndex3::allocateMany(std::size_t n, void** slots)
{
#ifndef ORV_TRIPLES_FROM_HEAP
    pool().takeMany(n, slots);
#else
    std::size_t i = 0;
    try {
        for (; i < n; ++i)
            slots[i] = ::operator new(sizeof(tagGeIndex3));
    } catch (...) {
        while (i > 0)
            ::operator delete(slots[--i]);
        throw;
    }
#endif
}

void tagGeIndex3::deleteMany(tagGeIndex3* const* triples, std::size_t n) noexcept
{
#ifndef ORV_TRIPLES_FROM_HEAP
    pool().giveMany(triples, n);
#else
    for (std::size_t i = 0; i < n; ++i)
        delete triples[i];
#endif
}
