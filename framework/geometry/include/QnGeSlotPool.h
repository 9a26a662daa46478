#pragma once
// Slots of one size carved from shared blocks, for objects that meshes hold
// by the million (points, triangles): a slot freed goes back to the pool for
// the next one, and the blocks stay for the life of the process. The first
// block holds 64 KiB, each further one twice the last up to 2 MiB; blocks of
// 2 MiB are pages of their own that the system backs at once
// (vyplat::backPagesNow), so that a large mesh's slots come without a page
// fault for every 4 KiB. One lock guards a pool; many
// slots are taken or given back under one taking of it. (In the address-sanitised build every slot
// is a heap allocation of its own, so that the checks see each one.)
#include <cstddef>
#include <mutex>

#include "VennickExport.h"

class VENNICK_API QnGeSlotPool {
public:
    // Slots of the given size (at least a pointer's, at most 4 KiB).
    explicit QnGeSlotPool(std::size_t slotBytes);
    QnGeSlotPool(const QnGeSlotPool&) = delete;
    QnGeSlotPool& operator=(const QnGeSlotPool&) = delete;

    // One slot; throws std::bad_alloc without memory.
    void* take();
    // n slots at one go; throws std::bad_alloc (with none taken) without
    // memory.
    void takeMany(std::size_t n, void** slots);
    void give(void* slot) noexcept;
    // Room for at least n more slots, in pages that other threads have the system back
    // while slots are already taken, not at first touch one by one on the taker's thread
    // (a mesh of millions of points is about to be made). Nothing happens when the pool
    // has the room or the system has no pages.
    void reserve(std::size_t n);
    // For a class's own operator new and delete: objects of the size the
    // pool was made for come from it, others (of larger derived classes)
    // from the heap.
    void* takeSized(std::size_t size);
    void giveSized(void* p, std::size_t size) noexcept;
    // Gives back the n slots slot(0) ... slot(n - 1) (null ones passed over)
    // at one go.
    template <class At> void giveMany(std::size_t n, At slot) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < n; ++i)
            if (void* p = slot(i))
                giveLocked(p);
    }

private:
    void* takeLocked();
    void newBlock();
    void giveLocked(void* slot) noexcept;

    struct FreeSlot {
        FreeSlot* next;
    };
    const std::size_t m_objectBytes;
    const std::size_t m_slotBytes;
    std::mutex m_mutex;
    FreeSlot* m_free = nullptr;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
    std::size_t m_blockBytes;
};
