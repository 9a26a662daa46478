// Pools of equal slots for mesh elements.
#include "QnGeSlotPool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>

#include "vyplat/System.h"

#if defined(__SANITIZE_ADDRESS__)
#define QNGE_SLOTS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QNGE_SLOTS_FROM_HEAP 1
#endif
#endif

namespace {

constexpr std::size_t kFirstBlockBytes = std::size_t(64) << 10;
constexpr std::size_t kLargestBlockBytes = std::size_t(2) << 20;

#ifndef QNGE_SLOTS_FROM_HEAP
// Has the pages of the reserved blocks backed on a thread of its own (with
// helpers), one block after the other, while slots are already taken from
// them: a page touched before its turn comes at first touch as any other,
// and backing leaves what a page holds as it is. The process's end waits for
// the last block.
class BlockBacking {
public:
    ~BlockBacking() { wait(); }

    void start(void* block, std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable())
            m_thread.join();
        try {
            m_thread = std::thread([block, bytes] { back(block, bytes); });
        } catch (...) {
            back(block, bytes);
        }
    }

private:
    static void back(void* block, std::size_t bytes)
    {
        // A few threads take pieces of the block in turn, as the kernel
        // fills pages on several at once.
        vyplat::backPagesInPieces(block, bytes, std::size_t(8) << 20, 4);
    }
    void wait()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable())
            m_thread.join();
    }

    std::mutex m_mutex;
    std::thread m_thread;
};

BlockBacking& blockBacking()
{
    static BlockBacking backing;
    return backing;
}
#endif

} // namespace

QnGeSlotPool::QnGeSlotPool(std::size_t slotBytes)
    : m_objectBytes(slotBytes),
      m_slotBytes((slotBytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                  alignof(std::max_align_t)),
      m_blockBytes(kFirstBlockBytes)
{
}

void QnGeSlotPool::newBlock()
{
    // Each block is twice the last up to the largest: a pool of few slots
    // stays small, and a mesh of millions of points takes its slots from
    // blocks of pages the system backs in one call, not in one page fault
    // per 4 KiB at first touch.
    const std::size_t bytes = m_blockBytes;
    void* block = nullptr;
    if (bytes == kLargestBlockBytes && (block = vyplat::mapZeroedPages(bytes)))
        vyplat::backPagesNow(block, bytes);
    if (!block)
        block = ::operator new(bytes);
    m_next = static_cast<unsigned char*>(block);
    m_end = m_next + bytes / m_slotBytes * m_slotBytes;
    m_blockBytes = std::min(2 * bytes, kLargestBlockBytes);
}

void QnGeSlotPool::reserve(std::size_t n)
{
#ifndef QNGE_SLOTS_FROM_HEAP
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n <= std::size_t(m_end - m_next) / m_slotBytes)
            return;
    }
    if (n > (SIZE_MAX - kLargestBlockBytes) / m_slotBytes)
        return;
    const std::size_t bytes =
        (n * m_slotBytes + kLargestBlockBytes - 1) / kLargestBlockBytes * kLargestBlockBytes;
    auto* block = static_cast<unsigned char*>(vyplat::mapZeroedPages(bytes));
    if (!block)
        return;
    blockBacking().start(block, bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The rest of the block in use is kept as free slots.
    for (; m_next != m_end; m_next += m_slotBytes)
        giveLocked(m_next);
    m_next = block;
    m_end = block + bytes / m_slotBytes * m_slotBytes;
#else
    (void)n;
#endif
}

void* QnGeSlotPool::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return takeLocked();
}

void QnGeSlotPool::takeMany(std::size_t n, void** slots)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t i = 0;
    try {
#ifdef QNGE_SLOTS_FROM_HEAP
        for (; i < n; ++i)
            slots[i] = takeLocked();
#else
        // The slots given back first, as one by one, then runs of fresh
        // slots, each run as much of the block in use as the rest needs.
        for (; i < n && m_free; ++i) {
            slots[i] = m_free;
            m_free = m_free->next;
        }
        while (i < n) {
            if (m_next == m_end)
                newBlock();
            const std::size_t run =
                std::min(n - i, static_cast<std::size_t>(m_end - m_next) / m_slotBytes);
            unsigned char* p = m_next;
            for (std::size_t k = 0; k < run; ++k, p += m_slotBytes)
                slots[i + k] = p;
            m_next = p;
            i += run;
        }
#endif
    } catch (...) {
        while (i > 0)
            giveLocked(slots[--i]);
        throw;
    }
}

void QnGeSlotPool::give(void* slot) noexcept
{
    if (!slot)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    giveLocked(slot);
}

void* QnGeSlotPool::takeSized(std::size_t size)
{
    return size == m_objectBytes ? take() : ::operator new(size);
}

void QnGeSlotPool::giveSized(void* p, std::size_t size) noexcept
{
    if (size == m_objectBytes)
        give(p);
    else
        ::operator delete(p);
}

void* QnGeSlotPool::takeLocked()
{
#ifdef QNGE_SLOTS_FROM_HEAP
    return ::operator new(m_slotBytes);
#else
    if (FreeSlot* s = m_free) {
        m_free = s->next;
        return s;
    }
    if (m_next == m_end)
        newBlock();
    void* p = m_next;
    m_next += m_slotBytes;
    return p;
#endif
}

void QnGeSlotPool::giveLocked(void* slot) noexcept
{
#ifdef QNGE_SLOTS_FROM_HEAP
    ::operator delete(slot);
#else
    auto* s = static_cast<FreeSlot*>(slot);
    s->next = m_free;
    m_free = s;
#endif
}
