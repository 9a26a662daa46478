#pragma once
// One triangle of a mesh: the indices of its three corners, in corner order.
// Mesh entities and the mesh-building functions keep triangles as separately
// allocated triples. A mesh holds them by the million, so they are carved
// from shared blocks (QnGeSlotPool.h): a triple freed goes back to
// the blocks for the next one, and the blocks stay for the life of the
// process. Use ::new for placement forms.
#include <cstddef>
#include <cstdint>

#include "OrvandelixExport.h"

struct tagGeIndex3 {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;

    ORVANDELIX_API static void* operator new(std::size_t size);
    ORVANDELIX_API static void operator delete(void* p, std::size_t size) noexcept;

    // Room for n triples at one go (construct each with ::new); each is
    // freed by delete as any other.
    ORVANDELIX_API static void allocateMany(std::size_t n, void** slots);
    // Makes room for n more triples at one go before many are made
    // (QnGeSlotPool::reserve).
    ORVANDELIX_API static void reserveSlots(std::size_t n);
    // Deletes the n triples (null ones passed over) at one go.
    ORVANDELIX_API static void deleteMany(tagGeIndex3* const* triples, std::size_t n) noexcept;
};
