// The pool of mesh triangles.
#include "tagGeIndex3.h"

#include <new>

#include "QnGeSlotPool.h"

namespace {

// Never destroyed: triples may still be freed while the process ends.
QnGeSlotPool& triplePool()
{
    static QnGeSlotPool* const pool = new QnGeSlotPool(sizeof(tagGeIndex3));
    return *pool;
}

} // namespace

void* tagGeIndex3::operator new(std::size_t size) { return triplePool().takeSized(size); }

void tagGeIndex3::operator delete(void* p, std::size_t size) noexcept
{
    triplePool().giveSized(p, size);
}

void tagGeIndex3::allocateMany(std::size_t n, void** slots) { triplePool().takeMany(n, slots); }

void tagGeIndex3::reserveSlots(std::size_t n) { triplePool().reserve(n); }

void tagGeIndex3::deleteMany(tagGeIndex3* const* triples, std::size_t n) noexcept
{
    triplePool().giveMany(n, [triples](std::size_t i) { return static_cast<void*>(triples[i]); });
}
